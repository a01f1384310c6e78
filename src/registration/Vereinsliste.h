#pragma once
// The local name list (tblVerein of the master database) as its frame edits it, without a
// widget: reading the list in its order, the checks before a save, saving and deleting persons.
//
// Participant entry keeps the list it read in TNamenslisteCache, which notices every committed
// change of the master database; nothing here has to tell it.
//
// Database functions take the master-database connection and throw EDatabaseError.
#include "core/Disziplinen.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <vector>

// One row of tblVerein.
struct TVereinPerson {
    int id = 0; // 0: a new entry, not stored yet
    QString code;
    QString geschlecht; // "M", "W" or empty
    QString nachname;
    QString vorname;
    QString verein;
    QString nvg; // abbreviation of the regional association (tblVG.abkz)
    int jahrgang = 0;
    double punkte = KeinePunkte;
    QString strasse;
    QString plz;
    QString ort;

    bool operator==(const TVereinPerson &) const = default;
};

// Every person ordered by surname, first name and club (collation GERMAN). NULL texts read as
// empty text, a NULL birth year and NULL points as 0.
std::vector<TVereinPerson> LeseVereinsliste(const QSqlDatabase &stammdat);

// The items of the association field: "abkz (vgname)", or abkz alone without a name; sorted.
QStringList VerbandEintraege(const QSqlDatabase &stammdat);

// Points as the name list shows them: "%7.2f" with the decimal comma ("  12,50").
QString VereinPunkteText(double punkte);
// A typed points text after leaving the field: the number it reads as, KeinePunkte when none.
QString VereinPunkteBereinigt(const QString &text);

// What a new entry starts with after a save: club, association, postcode and town of the person
// just saved, everything else empty (no code, category, names, birth year or points).
TVereinPerson NaechsteVereinPerson(const TVereinPerson &gespeichert);
// A fresh new entry: association "GER", no points.
TVereinPerson NeueVereinPerson();

enum class TVereinPruefung {
    Ok,
    KategorieFehlt,     // the category field gets the focus, no message
    NameUnvollstaendig, // "Name ist nicht komplett. ..."
    PunkteAusserhalb,   // outside the bound the name-list import keeps (PunkteImBereich)
    Doppelt,            // "Person mit diesem Code bzw. Namen/Jahrgang/Klasse existiert bereits. ..."
};

// The checks of a save. Points are refused where the import on another PC would refuse them.
// A new person is a duplicate of a listed one with the same code, or,
// without a code, with the same names and birth year (no birth year matches NULL and 0 alike).
// A changed person is a duplicate only when another row holds its code.
TVereinPruefung PruefeVereinPerson(const QSqlDatabase &stammdat, const TVereinPerson &p);

// Stores the person in one transaction (a savepoint inside the caller's): a new one gets the
// highest id plus 1 (1 in an empty list); empty texts are stored as NULL, the birth year as a
// number (0 stays 0). Returns the id.
int SpeichereVereinPerson(const QSqlDatabase &stammdat, const TVereinPerson &p);

void LoescheVereinPerson(const QSqlDatabase &stammdat, int id);
void LoescheVereinsliste(const QSqlDatabase &stammdat);
