#pragma once
// The participant file of the older DOS race program (a dBase table): its records replace all
// participants of the open competition. Reading the file is free of the database; writing runs
// in the caller's transaction. The command ties both together: a file that cannot be read
// changes nothing, a record that cannot be stored is logged and skipped, a cancel or any other
// error (a full disk among them) leaves the competition's participants exactly as they were.
#include "registration/import/ImportProgress.h"
#include "registration/import/ImportTeilnehmer.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <array>

class TBewerb;
class TProgressForm;

// Start-number fields ASTN, GSTN, RSTN, SSTN, LSTN in this order, and the columns they fill.
inline constexpr int DOSLindraStartnrCount = 5;

// One record as the competition takes it; NULL where the column stays empty.
struct TDOSLindraSatz {
    int nummer = 0; // 1 for the first record read, in file order; becomes the participant's id
    QVariant code, nachname, vorname, sex, verein, nation, jahrgang;
    std::array<QVariant, DOSLindraStartnrCount> startnr;
    QString fehler; // set when a value cannot be taken: the record fails with this text
};

// The category letter of a SEX field: its second character, kept when it is D, H, M or W.
QVariant DOSLindraKategorie(const QString &sex);

// Reads every record not marked deleted. The fields that the competition's switches use must be
// there (NNA, VNA, SEX and the five start numbers always; TCO, VER, NAT, GEB with the code,
// club, nation and birth-year fields). A file without a named code page is read as CP850, the
// DOS program's. false with the reason in *error when the file cannot be read or lacks a field.
bool ReadDOSLindraFile(const QString &path, const TBewerb &bewerb, int currentYear, QList<TDOSLindraSatz> &saetze,
                       QString *error);

// Replaces the participants of db (their run times go with them) by the records, in the
// caller's transaction. A record that cannot be stored is logged, appended to *fehler and
// skipped. false when the user cancelled. Throws EDatabaseError when the deletion fails or the
// file itself does (a full disk): the caller's transaction must then roll back.
bool WriteDOSLindraTeilnehmer(const QSqlDatabase &db, const TBewerb &bewerb, const QList<TDOSLindraSatz> &saetze,
                              int currentYear, TImportProgress *progress, QList<TSatzFehler> *fehler);

// The command on the open competition (Bewerb on DM1's competition connection).
void ImportDOSLindraFile(const QString &path, TImportProgress *progress, int currentYear);
void ImportDOSLindraFile(const QString &path, TImportProgress *progress);
void ImportDOSLindraFile(const QString &path, TProgressForm *dialog);
