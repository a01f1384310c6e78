#include "registration/TeilnehmerDaten.h"

#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbRohAbfrage.h"
#include "core/DbValues.h"
#include "core/KlassenUtils.h"
#include "core/ResourceStrings.h"
#include "core/TimeUtils.h"
#include "platform/Format.h"

#include <QSqlQuery>
#include <QStringList>

#include <algorithm>

namespace {

bool IstTrenner(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('.'); }

// A capital at the start and after every separator; the other letters are left alone.
QString WortanfaengeGross(QString s)
{
    for (qsizetype i = 0; i < s.size(); ++i)
        if (i == 0 || IstTrenner(s.at(i - 1)))
            s[i] = s.at(i).toUpper();
    return s;
}

QString Startnr(int disziplin) { return StartnrColumns.at(size_t(disziplin)); }

} // namespace

// ---- clean-up -----------------------------------------------------------------------------------

QString GrossBuchstaben(const QString &text)
{
    QString s = text;
    for (QChar &c : s)
        c = c.toUpper();
    return s;
}

QString NachnameBereinigt(const QString &text) { return GrossBuchstaben(text.trimmed()); }

QString VornameBereinigt(const QString &text)
{
    QString s = text.trimmed();
    for (QChar &c : s)
        c = c.toLower();
    return WortanfaengeGross(s);
}

QString VereinBereinigt(const QString &text)
{
    QString s = WortanfaengeGross(text.trimmed());
    const qsizetype blank = s.indexOf(QLatin1Char(' '));
    if (blank >= 0 && blank < 5)
        s = GrossBuchstaben(s.left(blank)) + s.mid(blank);
    return s;
}

QString AdresseBereinigt(const QString &text)
{
    QString s = text.trimmed();
    if (!s.isEmpty())
        s[0] = s.at(0).toUpper();
    return s;
}

QString JahrgangBereinigt(const QString &text, int currentYear)
{
    bool ok = false;
    const int year = text.trimmed().toInt(&ok);
    if (!ok || year < 0)
        return QString();
    return Format(QStringLiteral("%.4d"), {CompleteBirthYear(year, currentYear)});
}

QString JahrgangBereinigt(const QString &text) { return JahrgangBereinigt(text, YearOf(NowDateTime())); }

double PunkteAusText(const QString &text)
{
    QString s = text;
    s.replace(QLatin1Char(':'), QLatin1Char('.')).replace(QLatin1Char(';'), QLatin1Char('.'));
    double d = 0;
    return ParseDecimal(s, d) ? d : KeinePunkte;
}

QString PunkteText(double punkte)
{
    return Format(QStringLiteral("%7.2f"), {punkte}).replace(QLatin1Char('.'), QLatin1Char(',')).trimmed();
}

QString EingabeText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c.unicode() >= 32 && c.unicode() != 0x7F)
            out += c;
    return out.trimmed();
}

int ZahlAusText(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

QString NationAusText(const QString &text)
{
    const QString s = text.left(3).trimmed();
    const qsizetype blank = s.indexOf(QLatin1Char(' '));
    return blank < 0 ? s : s.left(blank);
}

// ---- records ------------------------------------------------------------------------------------

TTeilnehmerDaten NeuerTeilnehmer(const TBewerb &bewerb)
{
    TTeilnehmerDaten rec;
    if (bewerb.typ == BaFISDamen)
        rec.sex = QStringLiteral("W");
    else if (bewerb.typ == BaFISHerren)
        rec.sex = QStringLiteral("M");
    rec.nation = bewerb.nation;
    for (int d = 0; d < DisziplinCount; ++d)
        rec.aktiv[size_t(d)] = bewerb.disziplin[size_t(d)].aktiv;
    return rec;
}

int ZeileVierDisziplin(const TBewerb &bewerb, const TTeilnehmerDaten &rec)
{
    if (rec.aktiv[3])
        return 3;
    if (rec.aktiv[4])
        return 4;
    return bewerb.disziplin[4].aktiv ? 4 : 3;
}

TUebernahme UebernahmeNachSpeichern(const TBewerb &bewerb, const TTeilnehmerDaten &saved, bool austrian,
                                    bool alternativListe)
{
    TUebernahme carry;
    if (bewerb.verein_aktiv && !IsVerbandsartMitPunkten(bewerb.typ))
        carry.verein = saved.verein;
    if (bewerb.code_aktiv) {
        if (IsVerbandsart(bewerb.typ) || (bewerb.typ == BaVereinsBewerb && alternativListe))
            carry.codePrefix = saved.code.left(austrian ? 4 : 5);
        else if (IsFISArt(bewerb.typ))
            carry.codePrefix = saved.code.left(2);
    }
    carry.plz = saved.plz;
    carry.ort = saved.ort;
    if (bewerb.mannschaftswertung)
        carry.mannschaft = saved.mannschaft;
    return carry;
}

TTeilnehmerDaten NaechsterTeilnehmer(const TBewerb &bewerb, const TUebernahme &carry)
{
    TTeilnehmerDaten rec = NeuerTeilnehmer(bewerb);
    if (bewerb.code_aktiv)
        rec.code = carry.codePrefix;
    if (bewerb.verein_aktiv)
        rec.verein = carry.verein;
    if (bewerb.mannschaftswertung)
        rec.mannschaft = carry.mannschaft;
    rec.plz = carry.plz;
    rec.ort = carry.ort;
    return rec;
}

// ---- checks -------------------------------------------------------------------------------------

TPruefErgebnis PruefeTeilnehmer(const QSqlDatabase &db, const TBewerb &bewerb, const TTeilnehmerDaten &rec, bool neu,
                                bool zugewiesen, bool austrian, const TFeldZustand &felder)
{
    auto feldLeer = [](TTeilnehmerFeld f) { return TPruefErgebnis{TPruefung::FeldLeer, f}; };
    if (rec.sex.isEmpty() && felder.kategorie)
        return feldLeer(TTeilnehmerFeld::Kategorie);
    if (neu && IsVerbandsartMitPunkten(bewerb.typ) && !austrian && !zugewiesen)
        return {TPruefung::KeinListeneintrag, TTeilnehmerFeld::Keins};
    if (austrian && IsVerbandsart(bewerb.typ) && !zugewiesen) {
        // 9 although the code field admits 8: a typed-in person with a code field shown must
        // come from the list.
        if (rec.code.size() < 9 && felder.code)
            return feldLeer(TTeilnehmerFeld::Code);
        if (rec.verein.isEmpty() && felder.verein)
            return feldLeer(TTeilnehmerFeld::Verein);
        if (rec.nation.isEmpty() && felder.nation)
            return feldLeer(TTeilnehmerFeld::Nation);
        if (rec.jahrgang == 0 && felder.jahrgang)
            return feldLeer(TTeilnehmerFeld::Jahrgang);
        if (rec.klasse == 0 && felder.klasse)
            return feldLeer(TTeilnehmerFeld::Klasse);
    }
    if (rec.nachname.isEmpty() || rec.vorname.isEmpty())
        return {TPruefung::NameUnvollstaendig, TTeilnehmerFeld::Keins};
    if (neu && IstDuplikat(db, rec, bewerb.verein_aktiv))
        return {TPruefung::Duplikat, TTeilnehmerFeld::Keins};
    return {};
}

bool LeseKlassenGrenzen(const QSqlDatabase &db, int klasse, TKlassenGrenzen &grenzen)
{
    QSqlQuery q =
        DbExec(db, QStringLiteral("SELECT klname, geschlecht, bis_jahrgang FROM tblKlasse WHERE id=?"), {klasse});
    if (!DbNext(q))
        return false;
    grenzen = {};
    grenzen.klname = VarToStrNull(q.value(0));
    grenzen.geschlecht = VarToStrNull(q.value(1)).trimmed();
    grenzen.bisJahrgang = std::max(0, VarToIntNull(q.value(2)));
    q.finish();
    if (grenzen.bisJahrgang == 0)
        return true;
    // The classes FindKlasse weighs against this one: the same category, or likewise none.
    const QString sql = QStringLiteral("SELECT MAX(bis_jahrgang) FROM tblKlasse WHERE bis_jahrgang > 0 AND "
                                       "bis_jahrgang < ? AND ")
        + (grenzen.geschlecht.isEmpty() ? QStringLiteral("(geschlecht IS NULL OR TRIM(geschlecht) = '')")
                                        : QStringLiteral("geschlecht = ?"));
    QVariantList binds{grenzen.bisJahrgang};
    if (!grenzen.geschlecht.isEmpty())
        binds << grenzen.geschlecht;
    const int aelter = VarToIntNull(DbScalar(db, sql, binds));
    grenzen.vonJahrgang = aelter > 0 ? aelter + 1 : 0;
    return true;
}

TKlassenWiderspruch KlassenWiderspruch(const TKlassenGrenzen &klasse, const TTeilnehmerDaten &rec, bool jahrgangAktiv)
{
    // The category by its code's first character, as FindKlasse reads it.
    const QString kategorie = rec.sex.trimmed().left(1);
    if (!klasse.geschlecht.isEmpty() && !kategorie.isEmpty()
        && klasse.geschlecht.left(1).compare(kategorie, Qt::CaseInsensitive) != 0)
        return TKlassenWiderspruch::Kategorie;
    if (jahrgangAktiv && rec.jahrgang > 0 && klasse.bisJahrgang > 0
        && (rec.jahrgang > klasse.bisJahrgang || rec.jahrgang < klasse.vonJahrgang))
        return TKlassenWiderspruch::Jahrgang;
    return TKlassenWiderspruch::Keiner;
}

bool IstDuplikat(const QSqlDatabase &db, const TTeilnehmerDaten &rec, bool vereinAktiv)
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE ");
    QVariantList binds;
    if (!rec.code.isEmpty()) {
        sql += QStringLiteral("(code=?) AND ");
        binds << rec.code;
    }
    sql += QStringLiteral("(nachname=?) AND (vorname=?)");
    binds << rec.nachname << rec.vorname;
    if (rec.jahrgang != 0) {
        sql += QStringLiteral(" AND (jahrgang=?)");
        binds << rec.jahrgang;
    } else {
        sql += QStringLiteral(" AND ((jahrgang IS NULL) OR (jahrgang=0))");
    }
    if (rec.klasse != 0) {
        sql += QStringLiteral(" AND (klasse=?)");
        binds << rec.klasse;
    } else {
        sql += QStringLiteral(" AND ((klasse IS NULL) OR (klasse=0))");
    }
    if (vereinAktiv) {
        if (!rec.verein.isEmpty()) {
            sql += QStringLiteral(" AND (verein=?)");
            binds << rec.verein;
        } else {
            sql += QStringLiteral(" AND ((verein IS NULL) OR (verein=''))");
        }
    }
    return VarToIntNull(DbScalar(db, sql, binds)) > 0;
}

// ---- reading and writing ------------------------------------------------------------------------

int NeueTeilnehmerId(const QSqlDatabase &db)
{
    const QVariant max = DbScalar(db, QStringLiteral("SELECT MAX(id) FROM tblTeilnehmer"));
    return max.isNull() ? 1 : VarToIntNull(max) + 1;
}

bool StartnummernVorhanden(const QSqlDatabase &db, int disziplin)
{
    const QString sql = QStringLiteral("SELECT MAX(") + Startnr(disziplin)
        + QStringLiteral(") FROM tblTeilnehmer WHERE ") + AktivColumns.at(size_t(disziplin)) + QStringLiteral("<>0");
    return VarToIntNull(DbScalar(db, sql)) > 0;
}

bool StartnrVergeben(const QSqlDatabase &db, int disziplin, int startnr, int exceptId)
{
    const QString sql = QStringLiteral("SELECT id FROM tblTeilnehmer WHERE (") + AktivColumns.at(size_t(disziplin))
        + QStringLiteral("<>0) AND (") + Startnr(disziplin) + QStringLiteral("=?) AND (id<>?)");
    return !DbScalar(db, sql, {startnr, exceptId}).isNull();
}

QString TeilnehmerAbfrage(int disziplin, const QString &rest)
{
    QString sql = QStringLiteral("SELECT t.id, t.zugewiesen, t.code, t.sex, t.nachname, t.vorname, t.verein, t.nation, "
                                 "t.jahrgang, t.klasse, t.mannschaft, ");
    for (const QString &c : PunkteColumns)
        sql += QStringLiteral("t.") + c + QStringLiteral(", ");
    for (const QString &c : AktivColumns)
        sql += QStringLiteral("t.") + c + QStringLiteral(", ");
    sql += QStringLiteral("t.strasse, t.plz, t.ort, t.pktesc, m.mname, t.") + Startnr(disziplin)
        + QStringLiteral(" FROM tblTeilnehmer AS t LEFT OUTER JOIN tblMannschaft AS m ON t.mannschaft = m.id ");
    return sql + rest;
}

void TeilnehmerAusZeile(const TDbRohAbfrage &q, TTeilnehmerDaten &rec, bool &zugewiesen, QString &mname)
{
    int i = 0;
    rec.id = q.Ganzzahl(i++);
    zugewiesen = q.Wahr(i++);
    rec.code = q.Text(i++);
    rec.sex = q.Text(i++);
    rec.nachname = q.Text(i++);
    rec.vorname = q.Text(i++);
    rec.verein = q.Text(i++);
    rec.nation = q.Text(i++);
    rec.jahrgang = q.Ganzzahl(i++);
    rec.klasse = q.Ganzzahl(i++);
    rec.mannschaft = q.Ganzzahl(i++);
    for (double &p : rec.punkte)
        p = q.Zahl(i++);
    for (size_t d = 0; d < rec.aktiv.size(); ++d)
        rec.aktiv[d] = q.Wahr(i++);
    rec.strasse = q.Text(i++);
    rec.plz = q.Text(i++);
    rec.ort = q.Text(i++);
    rec.pktesc = q.Zahl(i++);
    mname = q.Text(i++);
    rec.startnr = q.Ganzzahl(i++);
}

bool LadeTeilnehmer(const QSqlDatabase &db, int id, int disziplin, TTeilnehmerDaten &rec, bool *zugewiesen)
{
    TDbRohAbfrage q(db, TeilnehmerAbfrage(disziplin, QStringLiteral("WHERE t.id=?")), {id});
    if (!q.Weiter())
        return false;
    bool zu = false;
    QString mname;
    TeilnehmerAusZeile(q, rec, zu, mname);
    if (zugewiesen)
        *zugewiesen = zu;
    return true;
}

int SchreibeTeilnehmer(const QSqlDatabase &db, const TTeilnehmerDaten &rec, bool neu, bool zugewiesen,
                       bool startnrInUse, int disziplin)
{
    QStringList cols{QStringLiteral("zugewiesen"), QStringLiteral("code"),     QStringLiteral("sex"),
                     QStringLiteral("nachname"),   QStringLiteral("vorname"),  QStringLiteral("verein"),
                     QStringLiteral("nation"),     QStringLiteral("jahrgang"), QStringLiteral("klasse"),
                     QStringLiteral("mannschaft")};
    QVariantList values{zugewiesen ? 1 : 0,
                        StrToVarNull(rec.code),
                        StrToVarNull(rec.sex),
                        StrToVarNull(rec.nachname),
                        StrToVarNull(rec.vorname),
                        StrToVarNull(rec.verein),
                        StrToVarNull(rec.nation),
                        rec.jahrgang,
                        rec.klasse,
                        rec.mannschaft};
    for (int d = 0; d < DisziplinCount; ++d) {
        cols << PunkteColumns.at(size_t(d));
        values << rec.punkte[size_t(d)];
    }
    for (int d = 0; d < DisziplinCount; ++d) {
        cols << AktivColumns.at(size_t(d));
        values << (rec.aktiv[size_t(d)] ? 1 : 0);
    }
    cols << QStringLiteral("strasse") << QStringLiteral("plz") << QStringLiteral("ort") << QStringLiteral("pktesc");
    values << StrToVarNull(rec.strasse) << StrToVarNull(rec.plz) << StrToVarNull(rec.ort) << rec.pktesc;

    // A participant has no start number in a discipline he does not take part in.
    for (int d = 0; d < DisziplinCount; ++d) {
        if (!rec.aktiv[size_t(d)]) {
            cols << Startnr(d);
            values << QVariant();
        } else if (d == disziplin && startnrInUse) {
            cols << Startnr(d);
            values << IntToVarNull(rec.startnr);
        }
    }

    int id = rec.id;
    QSqlQuery q(db);
    if (neu) {
        id = NeueTeilnehmerId(db);
        cols << QStringLiteral("id");
        values << id;
        QStringList marks;
        for (qsizetype i = 0; i < cols.size(); ++i)
            marks << QStringLiteral("?");
        DbExec(q,
               QStringLiteral("INSERT INTO tblTeilnehmer (") + cols.join(QStringLiteral(", "))
                   + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
               values);
    } else {
        DbExec(q,
               QStringLiteral("UPDATE tblTeilnehmer SET ") + cols.join(QStringLiteral("=?, "))
                   + QStringLiteral("=? WHERE id=?"),
               values << id);
        if (q.numRowsAffected() < 1)
            throw EDatabaseError(Format(LoadStr(Msg::TeilnehmerNichtVorhanden), {id}));
    }
    return id;
}

int SpeichereTeilnehmer(const QSqlDatabase &db, const TTeilnehmerDaten &rec, bool neu, bool zugewiesen,
                        bool startnrInUse, int disziplin)
{
    int id = 0;
    DbChangeOptions options;
    options.boxName = QStringLiteral("SaveParticipant");
    if (!RunDbChange(
            db, QStringLiteral("Participant.Save"),
            [&] { id = SchreibeTeilnehmer(db, rec, neu, zugewiesen, startnrInUse, disziplin); }, options))
        return 0;
    return id;
}

void LoescheTeilnehmer(const QSqlDatabase &db, int id)
{
    TDbTransaction t(db);
    DbExec(db, QStringLiteral("DELETE FROM tblZeit WHERE teilnehmer=?"), {id});
    DbExec(db, QStringLiteral("DELETE FROM tblTeilnehmer WHERE id=?"), {id});
    t.Commit();
}

int SucheTeilnehmerStartnr(const QSqlDatabase &db, int disziplin, int startnr)
{
    return VarToIntNull(DbScalar(db,
                                 QStringLiteral("SELECT id FROM tblTeilnehmer WHERE ") + Startnr(disziplin)
                                     + QStringLiteral("=? ORDER BY id"),
                                 {startnr}));
}

int SucheTeilnehmerId(const QSqlDatabase &db, int id)
{
    return VarToIntNull(DbScalar(db, QStringLiteral("SELECT id FROM tblTeilnehmer WHERE id=?"), {id}));
}

QString GruppenName(const QSqlDatabase &db, int gruppe)
{
    if (gruppe == 0)
        return QString();
    return VarToStrNull(DbScalar(db, QStringLiteral("SELECT grpname FROM tblGruppe WHERE id=?"), {gruppe}));
}

int AktiveTeilnehmer(const QSqlDatabase &db, int disziplin)
{
    return VarToIntNull(DbScalar(db,
                                 QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE ")
                                     + AktivColumns[size_t(disziplin)] + QStringLiteral(" <> 0")));
}

TTeilnehmerDaten MergeTeilnehmer(const TTeilnehmerDaten &loaded, const TTeilnehmerDaten &edited,
                                 const TTeilnehmerDaten &stored)
{
    TTeilnehmerDaten out = stored;
    const auto take = [](auto &field, const auto &was, const auto &now) {
        if (now != was)
            field = now;
    };
    take(out.startnr, loaded.startnr, edited.startnr);
    take(out.code, loaded.code, edited.code);
    take(out.sex, loaded.sex, edited.sex);
    take(out.nachname, loaded.nachname, edited.nachname);
    take(out.vorname, loaded.vorname, edited.vorname);
    take(out.verein, loaded.verein, edited.verein);
    take(out.nation, loaded.nation, edited.nation);
    take(out.jahrgang, loaded.jahrgang, edited.jahrgang);
    take(out.klasse, loaded.klasse, edited.klasse);
    take(out.mannschaft, loaded.mannschaft, edited.mannschaft);
    for (size_t d = 0; d < out.aktiv.size(); ++d) {
        take(out.aktiv[d], loaded.aktiv[d], edited.aktiv[d]);
        take(out.punkte[d], loaded.punkte[d], edited.punkte[d]);
    }
    take(out.strasse, loaded.strasse, edited.strasse);
    take(out.plz, loaded.plz, edited.plz);
    take(out.ort, loaded.ort, edited.ort);
    take(out.pktesc, loaded.pktesc, edited.pktesc);
    return out;
}
