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

namespace {

// The first row's id of a class query, or nothing.
bool FirstClassId(const QString &sql, const QVariantList &binds, int &id)
{
    QSqlQuery q = DM1->Query("cmdKlasse");
    DbExec(q, sql, binds);
    if (!DbNext(q))
        return false;
    id = VarToIntNull(q.value(0));
    return true;
}

} // namespace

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
    if (year >= currentYear)
        year = century + year % 100;
    if (year >= currentYear)
        year -= 100;
    return year;
}

int CompleteBirthYear(int year) { return CompleteBirthYear(year, YearOf(NowDateTime())); }

int KlassenJahrgang(int jahrgang) { return jahrgang > 0 ? jahrgang : -1; }

int KlassenJahrgang(const QVariant &jahrgang)
{
    if (jahrgang.isNull())
        return -1;
    bool ok = false;
    const int year = jahrgang.toInt(&ok);
    return ok ? KlassenJahrgang(year) : -1;
}

int FindKlasse(const QString &kategorie, int jahrgang)
{
    return FindKlasse(kategorie, jahrgang, YearOf(NowDateTime()));
}

int FindKlasse(const QString &kategorie, int jahrgang, int currentYear)
{
    if (!Bewerb || !Bewerb->klassenwertung || !DM1)
        return 0;
    const int year = CompleteBirthYear(jahrgang, currentYear);

    // The code is bound, not spliced: an imported category may hold any character.
    const QString code = kategorie.left(1);
    QString kategorieSql = QStringLiteral("(geschlecht IS NULL)");
    QVariantList kategorieBinds;
    if (!code.isEmpty()) {
        const QString name = KategorieName(code);
        if (!name.isEmpty() && !name.startsWith(u'?')) {
            kategorieSql = QStringLiteral("(geschlecht=?)");
            kategorieBinds = {code};
        }
    }

    try {
        int id = 0;
        if (year != 0) {
            const QString jahrgangSql = QStringLiteral(" AND (bis_jahrgang >= ?) ORDER BY bis_jahrgang");
            if (FirstClassId(QStringLiteral("SELECT id FROM tblKlasse WHERE ") + kategorieSql + jahrgangSql,
                             kategorieBinds + QVariantList{year}, id))
                return id;
            if (FirstClassId(QStringLiteral("SELECT id FROM tblKlasse WHERE (geschlecht IS NULL)") + jahrgangSql,
                             {year}, id))
                return id;
        }
        if (FirstClassId(QStringLiteral("SELECT id FROM tblKlasse WHERE ") + kategorieSql
                             + QStringLiteral(" AND (bis_jahrgang IS NULL)"),
                         kategorieBinds, id))
            return id;
        if (FirstClassId(
                QStringLiteral("SELECT id FROM tblKlasse WHERE (geschlecht IS NULL) AND (bis_jahrgang IS NULL)"), {},
                id))
            return id;
    } catch (const std::exception &e) {
        // Still "no class" to the caller, but the reason is not lost.
        LogLine(QStringLiteral("DB-Error (FindKlasse): %s"), {MessageOf(e)});
    }
    return 0;
}

QString KategorieName(const QString &code)
{
    if (!DM1)
        return KategorieUnbekannt;
    try {
        QSqlQuery q = DM1->Query("cmdKategorie");
        DbExec(q, QStringLiteral("SELECT kname FROM tblKategorie WHERE kat=?"), {code});
        if (!DbNext(q))
            return KategorieUnbekannt;
        return VarToStrNull(q.value(0));
    } catch (const std::exception &) {
        return KategorieUnbekannt;
    }
}

void RenameSchuelerCategories()
{
    if (!DM1)
        throw EDatabaseError(LoadStr(Msg::KeinDatenmodul));
    const QString damen = QStringLiteral("Damen");
    const QString herren = QStringLiteral("Herren");
    QList<QPair<QString, QString>> changes;
    {
        QSqlQuery q = DM1->Query("dsKategorie");
        DbExec(q, QStringLiteral("SELECT kat, kname FROM tblKategorie"));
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
    for (const auto &change : changes) {
        QSqlQuery q = DM1->Query("dsKategorie");
        DbExec(q, QStringLiteral("UPDATE tblKategorie SET kname=? WHERE kat=?"), {change.second, change.first});
    }
}

bool IsAustrian() { return LanguageId == LanguageIdAustria; }

bool IsSchuelerGerman(const TBewerb &bewerb) { return IsSchuelerOderBesterDG(bewerb.typ) && !IsAustrian(); }

bool MannschaftStattVerein()
{
    return Bewerb && Bewerb->mannschaftswertung && !Bewerb->verein_aktiv && !IsFISArt(Bewerb->typ);
}

bool PunkteAbsteigend(const TBefehlsKontext &c, bool flag)
{
    return flag || (c.austrian && c.bewerb && IsSchuelerart(c.bewerb->typ));
}

bool PunkteAbsteigend(bool flag) { return PunkteAbsteigend(CurrentBefehlsKontext(), flag); }

QString PunkteSortSuffix(const TBefehlsKontext &c, bool flag)
{
    return PunkteAbsteigend(c, flag) ? QStringLiteral(" DESC ") : QString();
}

QString PunkteSortSuffix(bool flag) { return PunkteSortSuffix(CurrentBefehlsKontext(), flag); }
