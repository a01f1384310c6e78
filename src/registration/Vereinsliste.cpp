/*
 * Reads, checks and writes the persons of tblVerein and builds the texts for its fields, keeping
 * no state between calls. An id of 0 marks a person without a row, and the id decides between
 * INSERT and UPDATE. PruefeVereinPerson reports the first objection it meets;
 * SpeichereVereinPerson does not repeat those checks, so the check has to run before the save.
 * Empty text in the struct and NULL in the table mean the same and are converted both ways.
 */
#include "registration/Vereinsliste.h"

#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ResourceStrings.h"
#include "platform/Format.h"
#include "registration/TeilnehmerDaten.h"
#include "registration/import/ListFields.h"

#include <QSqlQuery>

#include <algorithm>

namespace {

// Stored as NULL, an absent code does not clash in the unique index, which would admit an empty
// text only once.
QVariant TextOrNull(const QString &s) { return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s); }

} // namespace

std::vector<TVereinPerson> LeseVereinsliste(const QSqlDatabase &stammdat)
{
    std::vector<TVereinPerson> out;
    // The reads below go by position, so a change to this column list must keep value(0) to
    // value(11) in step. The id as last sort key gives namesakes in one club a fixed order.
    QSqlQuery q = DbExec(stammdat,
                         QStringLiteral("SELECT id, code, geschlecht, nachname, vorname, verein, nvg, "
                                        "jahrgang, punkte, strasse, plz, ort FROM tblVerein "
                                        "ORDER BY nachname, vorname, verein, id"));
    while (DbNext(q)) {
        TVereinPerson p;
        p.id = VarToIntNull(q.value(0));
        p.code = VarToStrNull(q.value(1));
        p.geschlecht = VarToStrNull(q.value(2));
        p.nachname = VarToStrNull(q.value(3));
        p.vorname = VarToStrNull(q.value(4));
        p.verein = VarToStrNull(q.value(5));
        p.nvg = VarToStrNull(q.value(6));
        p.jahrgang = VarToIntNull(q.value(7));
        p.punkte = VarToFloatNull(q.value(8));
        p.strasse = VarToStrNull(q.value(9));
        p.plz = VarToStrNull(q.value(10));
        p.ort = VarToStrNull(q.value(11));
        out.push_back(std::move(p));
    }
    return out;
}

QStringList VerbandEintraege(const QSqlDatabase &stammdat)
{
    QStringList items;
    QSqlQuery q = DbExec(stammdat, QStringLiteral("SELECT abkz, vgname FROM tblVG"));
    while (DbNext(q)) {
        if (q.value(0).isNull())
            continue;
        const QString abkz = q.value(0).toString();
        items << (q.value(1).isNull() ? abkz : abkz + QStringLiteral(" (") + q.value(1).toString() + QLatin1Char(')'));
    }
    // The query has no ORDER BY, so the order comes from sorting the finished items here.
    items.sort(Qt::CaseInsensitive);
    return items;
}

QString VereinPunkteText(double punkte)
{
    return Format(QStringLiteral("%7.2f"), {punkte}).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString VereinPunkteBereinigt(const QString &text) { return VereinPunkteText(PunkteAusText(text)); }

TVereinPerson NeueVereinPerson()
{
    TVereinPerson p;
    p.nvg = QStringLiteral("GER");
    return p;
}

TVereinPerson NaechsteVereinPerson(const TVereinPerson &gespeichert)
{
    // Starting from a fresh entry keeps the id at 0, so the next save inserts a row instead of
    // overwriting the one just stored.
    TVereinPerson p = NeueVereinPerson();
    p.verein = gespeichert.verein;
    p.nvg = gespeichert.nvg;
    p.plz = gespeichert.plz;
    p.ort = gespeichert.ort;
    return p;
}

TVereinPruefung PruefeVereinPerson(const QSqlDatabase &stammdat, const TVereinPerson &p)
{
    if (p.geschlecht.isEmpty())
        return TVereinPruefung::KategorieFehlt;
    if (p.nachname.isEmpty() || p.vorname.isEmpty())
        return TVereinPruefung::NameUnvollstaendig;
    if (!PunkteImBereich(p.punkte))
        return TVereinPruefung::PunkteAusserhalb;
    // Any other row with the code is refused here: the unique index would refuse it anyway, with
    // a bare database error.
    if (!p.code.isEmpty()) {
        // Excluding the own id lets a listed person be saved again with its code unchanged. A new
        // person has id 0, which SpeichereVereinPerson never assigns.
        if (VarToIntNull(DbScalar(stammdat, QStringLiteral("SELECT COUNT(*) FROM tblVerein WHERE code=? AND id<>?"),
                                  {p.code, p.id}))
            > 0)
            return TVereinPruefung::Doppelt;
        // A code settles the matter alone: two persons with the same names and birth year pass
        // when their codes differ.
        return TVereinPruefung::Ok;
    }
    if (p.id != 0)
        return TVereinPruefung::Ok;
    // The frame stores "no birth year" as 0 and older lists as NULL: both are the same person.
    const QVariant n = DbScalar(stammdat,
                                QStringLiteral("SELECT COUNT(*) FROM tblVerein WHERE nachname=? AND vorname=? AND "
                                               "(jahrgang=? OR (?=0 AND jahrgang IS NULL))"),
                                {p.nachname, p.vorname, p.jahrgang, p.jahrgang});
    return VarToIntNull(n) > 0 ? TVereinPruefung::Doppelt : TVereinPruefung::Ok;
}

int SpeichereVereinPerson(const QSqlDatabase &stammdat, const TVereinPerson &p)
{
    TDbTransaction tx(stammdat);
    int id = p.id;
    // Same order as the column lists of both statements. The id is appended last because the
    // INSERT names it last and the UPDATE uses it in its WHERE.
    const QVariantList werte = {TextOrNull(p.code),
                                TextOrNull(p.geschlecht),
                                TextOrNull(p.nachname),
                                TextOrNull(p.vorname),
                                TextOrNull(p.verein),
                                TextOrNull(p.nvg),
                                p.jahrgang,
                                p.punkte,
                                TextOrNull(p.strasse),
                                TextOrNull(p.plz),
                                TextOrNull(p.ort)};
    if (id == 0) {
        // MAX over an empty table is NULL, which reads as 0 and is lifted to 1. With ids 3 and 7
        // the new one is 8; gaps are not filled.
        id = std::max(1, VarToIntNull(DbScalar(stammdat, QStringLiteral("SELECT MAX(id)+1 FROM tblVerein"))));
        QVariantList binds = werte;
        binds << id;
        DbExec(stammdat,
               QStringLiteral("INSERT INTO tblVerein (code, geschlecht, nachname, vorname, verein, nvg, jahrgang, "
                              "punkte, strasse, plz, ort, id) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
               binds);
    } else {
        QVariantList binds = werte;
        binds << id;
        // SQLite counts each row the WHERE matches, even when no value differs, so saving an
        // unchanged person is not mistaken for a missing one.
        QSqlQuery q(stammdat);
        DbExec(q,
               QStringLiteral("UPDATE tblVerein SET code=?, geschlecht=?, nachname=?, vorname=?, verein=?, nvg=?, "
                              "jahrgang=?, punkte=?, strasse=?, plz=?, ort=? WHERE id=?"),
               binds);
        // Deleted meanwhile (another window, a cleared list): saving nothing is no success.
        if (q.numRowsAffected() < 1)
            throw EDatabaseError(LoadStrFmt(Msg::PersonNichtInNamensliste, {id}));
    }
    tx.Commit();
    return id;
}

void LoescheVereinPerson(const QSqlDatabase &stammdat, int id)
{
    DbExec(stammdat, QStringLiteral("DELETE FROM tblVerein WHERE id=?"), {id});
}

void LoescheVereinsliste(const QSqlDatabase &stammdat) { DbExec(stammdat, QStringLiteral("DELETE FROM tblVerein")); }
