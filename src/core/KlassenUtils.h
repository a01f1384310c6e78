#pragma once
// Questions about the open competition (the global Bewerb and its file on DM1's competition
// connection): the class of a participant, the name of a category, and the switches that decide
// how lists and fields behave.
#include <QString>
#include <QVariant>

class TBewerb;
struct TBefehlsKontext;

// The language id of German (Austria): selects the Austrian variant.
inline constexpr int LanguageIdAustria = 3079;

// A birth year as typed, completed into the hundred years before currentYear: a two-digit year
// (and the last two digits of a three-digit one) falls into that span, a year not before
// currentYear moves back a century, 0 stands for the year 2000 of the current century. A
// negative year gives 0 (no birth year).
int CompleteBirthYear(int year, int currentYear);
int CompleteBirthYear(int year); // against today's year

// The year FindKlasse takes for a stored birth year: none (NULL, 0, negative, not a number) is
// -1, the classes without a year limit, where a 0 would be completed into 2000.
int KlassenJahrgang(int jahrgang);
int KlassenJahrgang(const QVariant &jahrgang);

// The id of the class (tblKlasse) for a category (its first character is the code) and a birth
// year; 0 when class evaluation is off, no class fits, or the database fails (logged). The
// first match of: a class of the category with the lowest latest birth year not before the
// participant's, the same among the classes open to every category, the category's class
// without a year limit, the class open to everybody.
int FindKlasse(const QString &kategorie, int jahrgang);
int FindKlasse(const QString &kategorie, int jahrgang, int currentYear);

// kname of the category code (case-insensitive, as every code); "???" when there is no such
// category or it cannot be read.
QString KategorieName(const QString &code);
inline const QString KategorieUnbekannt = QStringLiteral("???");

// German schoolchildren's names: in every category name "Damen" becomes "Mädchen"; in a name
// without "Damen", "Herren" becomes "Buben". No transaction of its own; throws EDatabaseError.
void RenameSchuelerCategories();

// Type 4 to 7 outside the Austrian variant.
bool IsSchuelerGerman(const TBewerb &bewerb);
bool IsAustrian();
// The open competition ranks teams where clubs would stand: team evaluation on, club field off,
// not a FIS competition. False without an open competition.
bool MannschaftStattVerein();
// The flag, or an Austrian schoolchildren's competition (types 4 and 5), whose points sort
// downwards.
bool PunkteAbsteigend(bool flag);
bool PunkteAbsteigend(const TBefehlsKontext &c, bool flag);
// " DESC " when PunkteAbsteigend(flag), else empty; goes behind the points column of ORDER BY.
QString PunkteSortSuffix(bool flag);
QString PunkteSortSuffix(const TBefehlsKontext &c, bool flag);
