#pragma once
// The association's points lists (fixed-width text closed by a trailer line) and the user's
// alternative list of the same layout, imported into the master database. A list replaces the
// rows of its kind and records its version, all in one transaction: a cancel or an error leaves
// the old list as it was.
#include "registration/import/ImportProgress.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

class TProgressForm;

// One data line; a NULL value is a field that was empty or did not convert.
struct TRKBPunkteZeile {
    QVariant code;
    QVariant geschlecht; // "M" (B, H), "W" (D, M) or NULL
    QVariant nachname;
    QVariant vorname;
    QVariant jahrgang; // four digits
    QVariant verein;
    QVariant punkte;
};

// tblRKBPunkte.typ and tblAlternativPunkte.typ.
enum TPunktelistentyp : int { PlAllgemein = 0, PlSchueler = 1, PlAlternativ = 2 };

struct TRKBListe {
    int typ = PlAllgemein; // TPunktelistentyp
    int versionTyp = 3;    // tblListenVersion.typ: 3, 4 or 8
    QString version;       // "<file name without folder and extension>/<trailer version>"
    QList<TRKBPunkteZeile> zeilen;
    // Lines after the trailer that hold more than blanks: left out, but said so.
    int skippedLines = 0;
    QList<int> firstSkipped; // 1-based line numbers of the first few

    QString Tabelle() const;      // tblRKBPunkte or tblAlternativPunkte
    QString ProgressText() const; // "RKB Allgemein", "RKB Schüler", "Alternativliste"
    // The note on the skipped lines; empty when there were none.
    QString SkippedMessage() const;
};

// Two-digit birth year: + 2000, or + 1900 when that would lie after currentYear.
int RKBJahrgang(int zweistellig, int currentYear);

// One data line by its columns.
TRKBPunkteZeile ParseRKBZeile(const QString &line, int currentYear);

// Finds the trailer from the last line up and takes the lines before it that hold more than
// blanks. false when there is no trailer or no such line before it.
bool ParseRKBListe(const QStringList &lines, const QString &fileName, bool alternative, int currentYear,
                   TRKBListe &liste);

enum class TRKBWrite { Ok, Cancelled };

// Deletes the rows of the list's kind, sets its version and appends the lines, in the caller's
// transaction. Throws EDatabaseError.
TRKBWrite WriteRKBListe(const QSqlDatabase &db, const TRKBListe &liste, TImportProgress *progress);

// The command: reads the file, shows "keine gültige RKB-Punkteliste" for a file without trailer,
// writes into DM1's master database; errors are logged and shown as "DB-Fehler [ImportRKB]".
// A list that went in with lines skipped after its trailer closes with SkippedMessage.
void ImportRKB(const QString &fileName, TImportProgress *progress, bool alternative);
void ImportRKB(const QString &fileName, TProgressForm *dialog, bool alternative);
void ImportRKB(const QString &fileName, TImportProgress *progress, bool alternative, int currentYear);
