#pragma once
// The runners on course of online capture as the competition file keeps them (tblAufDerStrecke),
// one set per discipline and run, so that online capture started after a crash, or after time
// capture was closed for classement reception, takes them back with their start and split times.
// The table is written with the commits that store runs, at the stop and at the reopen; between
// them a small file beside the competition file carries the changes, written without a sync (see
// StreckenDateiPfad). Main thread only; errors go to the caller.
#include "timing/TimingStore.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

// One runner as the file keeps him.
struct TStreckenEintrag {
    int startnr = 0;
    int teilnehmer = 0;
    TLaufZeiten zeiten;
    double pcStart = 0; // his start on the PC's date-and-time clock (day number)
    int meldung = 0;    // the kind of the last report
    bool ausscheiden = false;
    bool neuerStart = false;
    QString zeile; // his stored run when he went on course, as ZeilenStand wrote it

    bool operator==(const TStreckenEintrag &) const = default;
};

// Replaces the runners of that discipline and run by these, in their order, in one transaction
// (a savepoint inside the caller's).
void WriteAufDerStrecke(const QSqlDatabase &db, int disziplin, int durchgang,
                        const std::vector<TStreckenEintrag> &runners);
// The runners of that discipline and run in their order.
std::vector<TStreckenEintrag> ReadAufDerStrecke(const QSqlDatabase &db, int disziplin, int durchgang);

// A stored run as a text that changes whenever the row changes; empty for none. A runner is taken
// back only while his row still reads as it did when he went on course: otherwise his run was
// stored, or eliminated, meanwhile.
QString ZeilenStand(const std::optional<TZeitRow> &row);

// The file beside the competition file that holds the runners on course of one discipline and
// run between two commits of the table: a start must outlive a killed program, but a synced
// commit for it would hold the window on a slow medium for most of a second. It is replaced by
// write and rename, never synced: a killed program leaves what reached the system, and a power
// loss can only lose or spoil this file, never the competition file. It names the competition
// file and the table rows it continues, so a restart takes it only while the table still holds
// those rows; any other is stale or foreign and counts for nothing.
QString StreckenDateiPfad(const QString &bewerbDatei, int disziplin, int durchgang);
// The file an open connection reads; empty for one in memory.
QString DateiDerVerbindung(const QSqlDatabase &db);
QByteArray StreckenDateiText(const QString &bewerbDatei, int disziplin, int durchgang,
                             const std::vector<TStreckenEintrag> &tabelle,
                             const std::vector<TStreckenEintrag> &runners);
// The runners of such a text when it is whole, is of that file, discipline and run, and continues
// exactly these table rows; nothing otherwise.
std::optional<std::vector<TStreckenEintrag>> StreckenDateiRunners(QByteArrayView text, const QString &bewerbDatei,
                                                                  int disziplin, int durchgang,
                                                                  const std::vector<TStreckenEintrag> &tabelle);
// False when a file there could not be removed.
bool RemoveStreckenDatei(const QString &pfad);

// What a restart takes back: the table's rows, and the runners of the file beside where it
// continues them and is not older than the competition file, else the table's.
struct TStreckenStand {
    std::vector<TStreckenEintrag> tabelle;
    std::vector<TStreckenEintrag> runners;
    bool ausDateiDaneben = false;
};
TStreckenStand ReadStreckenStand(const QSqlDatabase &db, int disziplin, int durchgang);
