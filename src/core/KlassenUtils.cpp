/*
 * Finds the class for a category and a birth year, and answers smaller questions about category
 * names and the language variant. A search completes the year, checks that the category has a
 * usable name, then runs up to four queries from the narrowest kind of class to the widest and
 * stops at the first hit. TKlassenSuche keeps its prepared statements between searches, so one
 * object suits a run over many participants; FindKlasse builds one for a single search. Failed
 * lookups end in a neutral value, whereas RenameSchuelerCategories passes database errors on.
 */
#include "core/KlassenUtils.h"

#include "core/BefehlsKontext.h"
#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ErrorText.h"
#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "core/ResourceStrings.h"
#include "core/TimeUtils.h"

#include <QSqlQuery>

// With currentYear 2025: 85 becomes 2085 and then 1985; 10 becomes 2010 and stays; 2025 itself
// becomes 1925.
int CompleteBirthYear(int year, int currentYear)
{
    if (year < 0)
        return 0;
    const int century = currentYear - currentYear % 100;
    const int millennium = currentYear - currentYear % 1000;
    if (year < 100)
        year += century;
    else if (year <= 999)
        year += millennium;
    // A three-digit year can land centuries ahead, so it is first cut to its last two digits: 985
    // gives 2985, then 2085, and the next step makes it 1985.
    if (year >= currentYear)
        year = century + year % 100;
    if (year >= currentYear)
        year -= 100;
    return year;
}

int CompleteBirthYear(int year) { return CompleteBirthYear(year, YearOf(NowDateTime())); }

// The -1 is turned into 0 by CompleteBirthYear, and 0 makes Find skip the two queries with a year
// limit.
int KlassenJahrgang(int jahrgang) { return jahrgang > 0 ? jahrgang : -1; }

int KlassenJahrgang(const QVariant &jahrgang)
{
    if (jahrgang.isNull())
        return -1;
    bool ok = false;
    const int year = jahrgang.toInt(&ok);
    return ok ? KlassenJahrgang(year) : -1;
}

// The competition is held by reference and must outlive this object; a change to its
// klassenwertung takes effect at the next search.
TKlassenSuche::TKlassenSuche(const QSqlDatabase &db, const TBewerb &bewerb, int currentYear)
    : m_db(db), m_bewerb(bewerb), m_currentYear(currentYear)
{ }

TKlassenSuche::TKlassenSuche(const QSqlDatabase &db, const TBewerb &bewerb)
    : TKlassenSuche(db, bewerb, YearOf(NowDateTime()))
{ }

// The first row's id of a class query, or nothing. The rows are let go at once: a query left
// open would hold the file while the caller writes.
bool TKlassenSuche::FirstId(std::optional<TDbStatement> &statement, const QString &sql, const QVariantList &binds,
                            int &id)
{
    // The SQL text counts only on the first call for a statement, so each optional must stay
    // paired with one query. Later calls just bind new values.
    if (!statement)
        statement.emplace(m_db, sql);
    statement->Run(binds);
    QSqlQuery &q = statement->Query();
    const bool found = DbNext(q);
    if (found)
        id = VarToIntNull(q.value(0));
    q.finish();
    return found;
}

// A code with a category of its name; one that cannot be read counts as none.
bool TKlassenSuche::KategorieBekannt(const QString &code)
{
    // The unknown name is the starting value, so a missing row and a failed read both end in the
    // test for a leading question mark. A stored name that begins with "?" or is empty counts as
    // unknown too.
    QString name = KategorieUnbekannt;
    try {
        if (!m_kategorie)
            m_kategorie.emplace(m_db, QStringLiteral("SELECT kname FROM tblKategorie WHERE kat=?"));
        m_kategorie->Run({code});
        QSqlQuery &q = m_kategorie->Query();
        if (DbNext(q))
            name = VarToStrNull(q.value(0));
        q.finish();
    } catch (const std::exception &) {
        name = KategorieUnbekannt;
    }
    return !name.isEmpty() && !name.startsWith(u'?');
}

int TKlassenSuche::Find(const QString &kategorie, int jahrgang)
{
    if (!m_bewerb.klassenwertung)
        return 0;
    // 0 now means "no birth year"; a typed 0 has already become a real year here.
    const int year = CompleteBirthYear(jahrgang, m_currentYear);

    // The code is bound, not spliced: an imported category may hold any character. A code
    // without a category searches only the classes open to every category.
    const QString code = kategorie.left(1);
    const bool bekannt = !code.isEmpty() && KategorieBekannt(code);

    try {
        int id = 0;
        // A year beyond the limits of the dated classes falls through to the classes without a
        // limit below.
        if (year != 0) {
            // Ascending order makes the first row the tightest fit: for 2012 and limits of 2010,
            // 2013 and 2015, the 2013 class wins.
            if (bekannt
                && FirstId(m_kategorieJahrgang,
                           QStringLiteral("SELECT id FROM tblKlasse WHERE (geschlecht=?) AND (bis_jahrgang >= ?) "
                                          "ORDER BY bis_jahrgang"),
                           {code, year}, id))
                return id;
            if (FirstId(m_offenJahrgang,
                        QStringLiteral("SELECT id FROM tblKlasse WHERE (geschlecht IS NULL) AND (bis_jahrgang >= ?) "
                                       "ORDER BY bis_jahrgang"),
                        {year}, id))
                return id;
        }
        if (bekannt
            && FirstId(m_kategorieOhneJahrgang,
                       QStringLiteral("SELECT id FROM tblKlasse WHERE (geschlecht=?) AND (bis_jahrgang IS NULL)"),
                       {code}, id))
            return id;
        if (FirstId(m_offenOhneJahrgang,
                    QStringLiteral("SELECT id FROM tblKlasse WHERE (geschlecht IS NULL) AND (bis_jahrgang IS NULL)"),
                    {}, id))
            return id;
    } catch (const std::exception &e) {
        // Still "no class" to the caller, but the reason is not lost.
        LogLine(QStringLiteral("DB-Error (FindKlasse): %s"), {MessageOf(e)});
    }
    return 0;
}

int FindKlasse(const QSqlDatabase &db, const TBewerb &bewerb, const QString &kategorie, int jahrgang)
{
    return TKlassenSuche(db, bewerb).Find(kategorie, jahrgang);
}

int FindKlasse(const QSqlDatabase &db, const TBewerb &bewerb, const QString &kategorie, int jahrgang, int currentYear)
{
    return TKlassenSuche(db, bewerb, currentYear).Find(kategorie, jahrgang);
}

QString KategorieName(const QSqlDatabase &db, const QString &code)
{
    try {
        QSqlQuery q = DbExec(db, QStringLiteral("SELECT kname FROM tblKategorie WHERE kat=?"), {code});
        if (!DbNext(q))
            return KategorieUnbekannt;
        return VarToStrNull(q.value(0));
    } catch (const std::exception &) {
        return KategorieUnbekannt;
    }
}

void RenameSchuelerCategories(const QSqlDatabase &db)
{
    const QString damen = QStringLiteral("Damen");
    const QString herren = QStringLiteral("Herren");
    // The new names are collected first and written after the block has closed the reading query,
    // so no update runs while the same table is still being read. An update that throws leaves the
    // earlier ones done unless the caller has a transaction open.
    QList<QPair<QString, QString>> changes;
    {
        QSqlQuery q = DbExec(db, QStringLiteral("SELECT kat, kname FROM tblKategorie"));
        while (DbNext(q)) {
            QString name = VarToStrNull(q.value(1));
            if (name.contains(damen))
                name.replace(damen, QStringLiteral("Mädchen"));
            else if (name.contains(herren))
                name.replace(herren, QStringLiteral("Buben"));
            else
                continue;
            changes.append({VarToStrNull(q.value(0)), name});
        }
    }
    for (const auto &change : changes)
        DbExec(db, QStringLiteral("UPDATE tblKategorie SET kname=? WHERE kat=?"), {change.second, change.first});
}

// Reads the global language id, whereas PunkteAbsteigend goes by the austrian flag carried in its
// context.
bool IsAustrian() { return LanguageId == LanguageIdAustria; }

bool IsSchuelerGerman(const TBewerb &bewerb) { return IsSchuelerOderBesterDG(bewerb.typ) && !IsAustrian(); }

bool MannschaftStattVerein(const TBewerb *bewerb)
{
    return bewerb && bewerb->mannschaftswertung && !bewerb->verein_aktiv && !IsFISArt(bewerb->typ);
}

bool PunkteAbsteigend(const TBefehlsKontext &c, bool flag)
{
    return flag || (c.austrian && c.bewerb && IsSchuelerart(c.bewerb->typ));
}

// The blanks on both sides let the suffix be joined straight onto a column name and whatever
// follows it.
QString PunkteSortSuffix(const TBefehlsKontext &c, bool flag)
{
    return PunkteAbsteigend(c, flag) ? QStringLiteral(" DESC ") : QString();
}
