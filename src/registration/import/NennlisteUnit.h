#pragma once
// The entry-list exchange archive that clubs send to the race office: a zip of two TAB-separated
// texts in Windows-1252 with CR LF after every line, the head file "B_<N>.txt" (one line on the
// discipline and the sender) and the participant file "T_<N>.txt" (one line per rider taking
// part). Peers compare the member names and read the header literals: both stay exactly so.
//
// Everything is built in memory; no local path depends on the competition number.
#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class TBewerb;
struct TSettings;

// The sending installation's club: its name and number (settings NENNLISTE/VEREIN, SERIALNR).
struct TNennlisteAbsender {
    QString verein;
    QString serialnr; // digits; anything else is written as 0
};
// The club typed in the entry-list header of d (item 2) wins; the settings' club stands in for an
// empty one. The number always comes from the settings.
TNennlisteAbsender NennlisteAbsender(const TSettings &settings, const TBewerb &bewerb, int d);

// N of the member names and of `bewerbsnr`: the competition number of discipline d, only its
// first seven characters in the FIS types (0, 1).
QString NennlisteNummer(const TBewerb &bewerb, int d);
// "B_<N>.txt" and "T_<N>.txt".
QString NennlisteKopfName(const TBewerb &bewerb, int d);
QString NennlisteTeilnehmerName(const TBewerb &bewerb, int d);

// Points as the file holds them: "%.2f" with a point, zeros in front up to seven characters
// (7.25 -> "0007.25"); a value the reader refuses (negative, above 9999.99) as no points.
QString NennlistePunkte(double points);
// A value as one field of a line: TAB, CR and LF become a blank, so no value can split a line.
QString NennlisteFeld(const QString &value);

// The bytes of the head file.
QByteArray WriteNennlisteKopf(const TBewerb &bewerb, int d, const TNennlisteAbsender &absender);
// The bytes of the participant file, read from db (the competition file). false when nobody
// takes part in d (out stays empty). *fremd gets "Nachname Vorname" of every line holding a
// character Windows-1252 lacks (written as "?"). Throws EDatabaseError.
bool WriteNennlisteTeilnehmer(const QSqlDatabase &db, const TBewerb &bewerb, int d, const TNennlisteAbsender &absender,
                              QByteArray &out, QStringList *fremd = nullptr);

enum class TNennlisteCreate {
    Ok,
    KeineTeilnehmer, // nobody takes part in the discipline
    KeinVerein,      // no sending club: peers could not tell whose list it is
    Failed,          // the archive could not be packed or written (*error says why)
};

// The whole archive in memory: head member first, participant member second. *fremd as above,
// with "Listenkopf" first when the head line holds such a character.
// Throws EDatabaseError when the participants cannot be read.
TNennlisteCreate CreateNennliste(const QSqlDatabase &db, const TBewerb &bewerb, int d,
                                 const TNennlisteAbsender &absender, QByteArray &archive, QString *error = nullptr,
                                 QStringList *fremd = nullptr);

// The commands' form, on the open competition (Bewerb, CurrentDiscipline, DM1, Settings), with
// the messages: nobody taking part, no sending club, the failure, and before anything goes out
// the persons whose names lose characters. The bytes for the online send; false when
// there is nothing to send (a message was shown).
bool CreateNennlisteData(QByteArray &archive);
// Written to path, replacing a file there only once the archive is complete: when nobody takes
// part or anything fails, a file at the path stays as it was. true when written.
bool CreateNennliste(const QString &path);
