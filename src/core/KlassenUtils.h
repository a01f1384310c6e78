#pragma once
// Questions about a competition and its file, both passed by the caller: the class of a
// participant, the name of a category, and the switches that decide how lists and fields behave.
#include "core/DM1Unit.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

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
// year, on the competition's file `db`; 0 when the competition does not evaluate classes, no
// class fits, or the database fails (logged). The first match of: a class of the category with
// the lowest latest birth year not before the participant's, the same among the classes open to
// every category, the category's class without a year limit, the class open to everybody. A
// search reads inside the transaction open on `db`, so it sees classes just written.
class TKlassenSuche {
public:
    // `currentYear` completes a typed birth year (CompleteBirthYear); without it, today's.
    TKlassenSuche(const QSqlDatabase &db, const TBewerb &bewerb, int currentYear);
    TKlassenSuche(const QSqlDatabase &db, const TBewerb &bewerb);
    TKlassenSuche(const TKlassenSuche &) = delete;
    TKlassenSuche &operator=(const TKlassenSuche &) = delete;

    // Participant after participant: the queries are prepared on the first search and kept.
    int Find(const QString &kategorie, int jahrgang);

private:
    bool FirstId(std::optional<TDbStatement> &statement, const QString &sql, const QVariantList &binds, int &id);
    bool KategorieBekannt(const QString &code);

    QSqlDatabase m_db;
    const TBewerb &m_bewerb;
    int m_currentYear;
    std::optional<TDbStatement> m_kategorie, m_kategorieJahrgang, m_offenJahrgang, m_kategorieOhneJahrgang,
        m_offenOhneJahrgang;
};
// One search.
int FindKlasse(const QSqlDatabase &db, const TBewerb &bewerb, const QString &kategorie, int jahrgang);
int FindKlasse(const QSqlDatabase &db, const TBewerb &bewerb, const QString &kategorie, int jahrgang, int currentYear);

// kname of the category code (case-insensitive, as every code) on the competition's file `db`;
// "???" when there is no such category or it cannot be read.
QString KategorieName(const QSqlDatabase &db, const QString &code);
inline const QString KategorieUnbekannt = QStringLiteral("???");

// German schoolchildren's names in the competition's file `db`: in every category name "Damen"
// becomes "Mädchen"; in a name without "Damen", "Herren" becomes "Buben". No transaction of its
// own; throws EDatabaseError.
void RenameSchuelerCategories(const QSqlDatabase &db);

// Type 4 to 7 outside the Austrian variant.
bool IsSchuelerGerman(const TBewerb &bewerb);
bool IsAustrian();
// The competition ranks teams where clubs would stand: team evaluation on, club field off, not a
// FIS competition. False without a competition.
bool MannschaftStattVerein(const TBewerb *bewerb);
// The flag, or an Austrian schoolchildren's competition (types 4 and 5), whose points sort
// downwards.
bool PunkteAbsteigend(const TBefehlsKontext &c, bool flag);
// " DESC " when PunkteAbsteigend(flag), else empty; goes behind the points column of ORDER BY.
QString PunkteSortSuffix(const TBefehlsKontext &c, bool flag);
