/*
 * Cleans, checks, loads and stores the participants of a competition. TnSpalten lists the editable
 * fields once, and small switch functions give each its column, database value, label and copy
 * step, so that insert, update, comparison and merge walk the same list. Saving a changed
 * participant weighs three states, as loaded, as edited and as now stored, and then writes the
 * columns that differ from the stored row. TeilnehmerAbfrage and TeilnehmerAusZeile share one
 * column order and must be changed together. The clean-up functions and PruefeTeilnehmer store
 * nothing themselves.
 */
#include "registration/TeilnehmerDaten.h"

#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbRohAbfrage.h"
#include "core/DbValues.h"
#include "core/Feldabgleich.h"
#include "core/KlassenUtils.h"
#include "core/ResourceStrings.h"
#include "core/TimeUtils.h"
#include "platform/Format.h"

#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// These characters start a new word: hans-peter becomes Hans-Peter. An apostrophe is not among
// them, so o'neil becomes O'neil.
bool IstTrenner(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('.'); }

// A capital at the start and after every separator; the other letters are left alone.
QString WortanfaengeGross(QString s)
{
    // The test for i == 0 comes first, because there is no character before the first one to look
    // at.
    for (qsizetype i = 0; i < s.size(); ++i)
        if (i == 0 || IstTrenner(s.at(i - 1)))
            s[i] = s.at(i).toUpper();
    return s;
}

// Start numbers have one column per discipline, so the caller's discipline decides which one is
// meant.
QString Startnr(int disziplin) { return StartnrColumns.at(size_t(disziplin)); }

// ---- the fields of a participant ------------------------------------------------------------------

enum class TTnArt {
    Startnr, // of the current discipline
    Code,
    Sex,
    Nachname,
    Vorname,
    Verein,
    Nation,
    Jahrgang,
    Klasse,
    Mannschaft,
    Punkte,
    Aktiv,
    Pktesc,
    Strasse,
    Plz,
    Ort
};

// `d` is the discipline of a points or participation field; for the other kinds it stays 0 and is
// not read.
struct TTnSpalte {
    TTnArt art;
    int d = 0; // Punkte, Aktiv
};

// In the order of the entry frame.
const std::vector<TTnSpalte> &TnSpalten()
{
    // Built once, at the first call. The order decides both the order of the fields in a conflict
    // question and that of the columns in INSERT and UPDATE.
    static const std::vector<TTnSpalte> spalten = [] {
        std::vector<TTnSpalte> v{{TTnArt::Startnr}, {TTnArt::Code},      {TTnArt::Sex},    {TTnArt::Nachname},
                                 {TTnArt::Vorname}, {TTnArt::Verein},    {TTnArt::Nation}, {TTnArt::Jahrgang},
                                 {TTnArt::Klasse},  {TTnArt::Mannschaft}};
        // Points and participation follow in pairs, discipline by discipline: points 0, active 0,
        // points 1, active 1 and so on.
        for (int d = 0; d < DisziplinCount; ++d) {
            v.push_back({TTnArt::Punkte, d});
            v.push_back({TTnArt::Aktiv, d});
        }
        for (const TTnArt a : {TTnArt::Pktesc, TTnArt::Strasse, TTnArt::Plz, TTnArt::Ort})
            v.push_back({a});
        return v;
    }();
    return spalten;
}

// `disziplin` matters for the start number alone; points and participation take the discipline
// kept in the field itself.
QString TnSpaltenname(const TTnSpalte &s, int disziplin)
{
    // A new TTnArt value needs a case here and in TnWert, TnUebernimm and TnFeldname. Without a
    // default branch the compiler can warn about a forgotten one.
    switch (s.art) {
    case TTnArt::Startnr: return Startnr(disziplin);
    case TTnArt::Code: return QStringLiteral("code");
    case TTnArt::Sex: return QStringLiteral("sex");
    case TTnArt::Nachname: return QStringLiteral("nachname");
    case TTnArt::Vorname: return QStringLiteral("vorname");
    case TTnArt::Verein: return QStringLiteral("verein");
    case TTnArt::Nation: return QStringLiteral("nation");
    case TTnArt::Jahrgang: return QStringLiteral("jahrgang");
    case TTnArt::Klasse: return QStringLiteral("klasse");
    case TTnArt::Mannschaft: return QStringLiteral("mannschaft");
    case TTnArt::Punkte: return PunkteColumns.at(size_t(s.d));
    case TTnArt::Aktiv: return AktivColumns.at(size_t(s.d));
    case TTnArt::Pktesc: return QStringLiteral("pktesc");
    case TTnArt::Strasse: return QStringLiteral("strasse");
    case TTnArt::Plz: return QStringLiteral("plz");
    case TTnArt::Ort: return QStringLiteral("ort");
    }
    return QString();
}

// The value as it is written (empty texts as NULL); what two records are compared by.
QVariant TnWert(const TTeilnehmerDaten &r, const TTnSpalte &s)
{
    switch (s.art) {
    case TTnArt::Startnr: return IntToVarNull(r.startnr);
    case TTnArt::Code: return StrToVarNull(r.code);
    case TTnArt::Sex: return StrToVarNull(r.sex);
    case TTnArt::Nachname: return StrToVarNull(r.nachname);
    case TTnArt::Vorname: return StrToVarNull(r.vorname);
    case TTnArt::Verein: return StrToVarNull(r.verein);
    case TTnArt::Nation: return StrToVarNull(r.nation);
    // Year, class and team are written as they are, 0 included. Queries for a missing value
    // therefore have to look for 0 as well as NULL, as IstDuplikat does.
    case TTnArt::Jahrgang: return r.jahrgang;
    case TTnArt::Klasse: return r.klasse;
    case TTnArt::Mannschaft: return r.mannschaft;
    case TTnArt::Punkte: return r.punkte[size_t(s.d)];
    // Stored as 1 or 0, which fits the "<>0" tests in the queries.
    case TTnArt::Aktiv: return r.aktiv[size_t(s.d)] ? 1 : 0;
    case TTnArt::Pktesc: return r.pktesc;
    case TTnArt::Strasse: return StrToVarNull(r.strasse);
    case TTnArt::Plz: return StrToVarNull(r.plz);
    case TTnArt::Ort: return StrToVarNull(r.ort);
    }
    return QVariant();
}

// Copies one field and leaves the rest of `ziel` alone. The id is not a TTnArt field, so `ziel`
// keeps its own.
void TnUebernimm(TTeilnehmerDaten &ziel, const TTeilnehmerDaten &quelle, const TTnSpalte &s)
{
    switch (s.art) {
    case TTnArt::Startnr: ziel.startnr = quelle.startnr; break;
    case TTnArt::Code: ziel.code = quelle.code; break;
    case TTnArt::Sex: ziel.sex = quelle.sex; break;
    case TTnArt::Nachname: ziel.nachname = quelle.nachname; break;
    case TTnArt::Vorname: ziel.vorname = quelle.vorname; break;
    case TTnArt::Verein: ziel.verein = quelle.verein; break;
    case TTnArt::Nation: ziel.nation = quelle.nation; break;
    case TTnArt::Jahrgang: ziel.jahrgang = quelle.jahrgang; break;
    case TTnArt::Klasse: ziel.klasse = quelle.klasse; break;
    case TTnArt::Mannschaft: ziel.mannschaft = quelle.mannschaft; break;
    case TTnArt::Punkte: ziel.punkte[size_t(s.d)] = quelle.punkte[size_t(s.d)]; break;
    case TTnArt::Aktiv: ziel.aktiv[size_t(s.d)] = quelle.aktiv[size_t(s.d)]; break;
    case TTnArt::Pktesc: ziel.pktesc = quelle.pktesc; break;
    case TTnArt::Strasse: ziel.strasse = quelle.strasse; break;
    case TTnArt::Plz: ziel.plz = quelle.plz; break;
    case TTnArt::Ort: ziel.ort = quelle.ort; break;
    }
}

QString TnFeldname(const TTnSpalte &s)
{
    switch (s.art) {
    case TTnArt::Startnr: return LoadStr(Msg::FeldStartnummer);
    case TTnArt::Code: return LoadStr(Msg::FeldCode);
    case TTnArt::Sex: return LoadStr(Msg::FeldKategorie);
    case TTnArt::Nachname: return LoadStr(Msg::FeldNachname);
    case TTnArt::Vorname: return LoadStr(Msg::FeldVorname);
    case TTnArt::Verein: return LoadStr(Msg::FeldVerein);
    case TTnArt::Nation: return LoadStr(Msg::FeldNation);
    case TTnArt::Jahrgang: return LoadStr(Msg::FeldJahrgang);
    case TTnArt::Klasse: return LoadStr(Msg::FeldKlasse);
    case TTnArt::Mannschaft: return LoadStr(Msg::FeldMannschaft);
    // The label carries the discipline's name, since the same field occurs once per discipline.
    case TTnArt::Punkte: return LoadStrFmt(Msg::FeldPunkte, {LoadStr(DisziplinNamenIds[s.d])});
    case TTnArt::Aktiv: return LoadStrFmt(Msg::FeldNimmtTeil, {LoadStr(DisziplinNamenIds[s.d])});
    case TTnArt::Pktesc: return LoadStrFmt(Msg::FeldPunkte, {LoadStr(Msg::FISSuperCombi)});
    case TTnArt::Strasse: return LoadStr(Msg::FeldStrasse);
    case TTnArt::Plz: return LoadStr(Msg::FeldPlz);
    case TTnArt::Ort: return LoadStr(Msg::FeldOrt);
    }
    return QString();
}

// A class or team by its name, for the three ids of a question; one value per id all the same: a
// name two of them share, or none, is told apart by its number.
std::array<QVariant, 3> NamenDerIds(const QSqlDatabase &db, const QString &sql, const std::array<int, 3> &ids)
{
    // An id of 0 means no class or team; it is not looked up and stays an empty value in the
    // result.
    std::array<QString, 3> namen;
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] != 0)
            namen[i] = VarToStrNull(DbScalar(db, sql, {ids[i]})).trimmed();
    // One doubtful name is enough to number all of them. If ids 3 and 7 are both called Kinder,
    // the ids 3, 7, 3 are all shown with their number; with different names all three appear as
    // plain names.
    bool nummern = false;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] != 0 && namen[i].isEmpty())
            nummern = true;
        // The same id in two records is no clash; two different ids with one name are, because the
        // question would then show two equal values for a real difference.
        for (size_t j = 0; j < ids.size(); ++j)
            if (ids[i] != 0 && ids[j] != 0 && ids[i] != ids[j] && namen[i] == namen[j])
                nummern = true;
    }
    std::array<QVariant, 3> out;
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] != 0)
            out[i] = nummern ? LoadStrFmt(Msg::FeldNummer, {namen[i], ids[i]}) : namen[i];
    return out;
}

// The fields to settle, as the question shows them, and the field each stands for.
std::vector<TFeldStand> TnFelder(const QSqlDatabase &db, const TTeilnehmerDaten &geladen,
                                 const TTeilnehmerDaten &bearbeitet, const TTeilnehmerDaten &gespeichert,
                                 bool startnrInUse, std::vector<TTnSpalte> &spalten)
{
    // Loaded, edited, stored: this order holds for the names below and for the three values of
    // each TFeldStand.
    const std::array<const TTeilnehmerDaten *, 3> recs{&geladen, &bearbeitet, &gespeichert};
    const std::array<QVariant, 3> klassen = NamenDerIds(db, QStringLiteral("SELECT klname FROM tblKlasse WHERE id=?"),
                                                        {geladen.klasse, bearbeitet.klasse, gespeichert.klasse});
    const std::array<QVariant, 3> teams =
        NamenDerIds(db, QStringLiteral("SELECT mname FROM tblMannschaft WHERE id=?"),
                    {geladen.mannschaft, bearbeitet.mannschaft, gespeichert.mannschaft});
    // Missing points become an empty value, so that the question does not show the number that
    // stands for them.
    const auto punkte = [](double p) { return IstKeinePunkte(p) ? QVariant() : QVariant(PunkteText(p)); };
    std::vector<TFeldStand> felder;
    spalten.clear();
    for (const TTnSpalte &s : TnSpalten()) {
        // Without start numbers in use the field is left out, so it can neither raise a question
        // nor be taken over.
        if (s.art == TTnArt::Startnr && !startnrInUse)
            continue;
        std::array<QVariant, 3> v;
        for (size_t i = 0; i < recs.size(); ++i) {
            const TTeilnehmerDaten &r = *recs[i];
            switch (s.art) {
            // A year of 0 is shown as empty here, although TnWert would write it as 0.
            case TTnArt::Jahrgang: v[i] = IntToVarNull(r.jahrgang); break;
            case TTnArt::Klasse: v[i] = klassen[i]; break;
            case TTnArt::Mannschaft: v[i] = teams[i]; break;
            case TTnArt::Punkte: v[i] = punkte(r.punkte[size_t(s.d)]); break;
            case TTnArt::Pktesc: v[i] = punkte(r.pktesc); break;
            case TTnArt::Aktiv: v[i] = r.aktiv[size_t(s.d)]; break;
            default: v[i] = TnWert(r, s); break;
            }
        }
        felder.push_back({TnFeldname(s), v[0], v[1], v[2]});
        // Filled in step with `felder`: an index into one list names the same field in the other,
        // and the caller relies on that.
        spalten.push_back(s);
    }
    return felder;
}

// The columns in which `ziel` differs from the row `jetzt` the file holds. A discipline this save
// takes him out of loses its start number; one he does not take part in gets none.
void SchreibeAenderung(const QSqlDatabase &db, const TTeilnehmerStand &jetzt, const TTeilnehmerStand &ziel,
                       int disziplin)
{
    QStringList sets;
    QVariantList values;
    // The flag is not one of the TnSpalten fields and needs its own comparison.
    if (ziel.zugewiesen != jetzt.zugewiesen) {
        sets << QStringLiteral("zugewiesen=?");
        values << (ziel.zugewiesen ? 1 : 0);
    }
    for (const TTnSpalte &s : TnSpalten()) {
        const QVariant neu = TnWert(ziel.daten, s);
        if (GleicherFeldwert(neu, TnWert(jetzt.daten, s)))
            continue;
        // A number for a discipline he is not in is not written. This also keeps the column from
        // being set twice when the loop below clears it.
        if (s.art == TTnArt::Startnr && !ziel.daten.aktiv[size_t(disziplin)])
            continue;
        sets << TnSpaltenname(s, disziplin) + QStringLiteral("=?");
        values << neu;
    }
    // Goes through all disciplines, not just the open one. If he leaves discipline 1 while 0 is
    // open, his number in 1 is cleared as well. NULL stands in the text itself, so `values` gets
    // no entry for it.
    for (int d = 0; d < DisziplinCount; ++d)
        if (jetzt.daten.aktiv[size_t(d)] && !ziel.daten.aktiv[size_t(d)])
            sets << Startnr(d) + QStringLiteral("=NULL");
    // Nothing differs, so there is nothing to write; an UPDATE with an empty SET list would be an
    // SQL error.
    if (sets.isEmpty())
        return;
    // The id is appended last because its placeholder is the last one in the statement.
    DbExec(db,
           QStringLiteral("UPDATE tblTeilnehmer SET ") + sets.join(QStringLiteral(", "))
               + QStringLiteral(" WHERE id=?"),
           values << jetzt.daten.id);
}

} // namespace

// ---- clean-up -----------------------------------------------------------------------------------

QString GrossBuchstaben(const QString &text)
{
    // Works character by character, so the length stays the same: ß is kept, where
    // QString::toUpper would turn it into SS.
    QString s = text;
    for (QChar &c : s)
        c = c.toUpper();
    return s;
}

QString NachnameBereinigt(const QString &text) { return GrossBuchstaben(text.trimmed()); }

// All letters are made small first, since WortanfaengeGross leaves the others as they are:
// HANS-PETER becomes Hans-Peter.
QString VornameBereinigt(const QString &text)
{
    QString s = text.trimmed();
    for (QChar &c : s)
        c = c.toLower();
    return WortanfaengeGross(s);
}

// A first word of at most four characters is taken for an abbreviation and put in capitals: tsv
// graz becomes TSV Graz, while union graz has its blank at position 5 and becomes Union Graz.
// Without a blank this step is skipped. Capitals already typed are kept.
QString VereinBereinigt(const QString &text)
{
    QString s = WortanfaengeGross(text.trimmed());
    const qsizetype blank = s.indexOf(QLatin1Char(' '));
    if (blank >= 0 && blank < 5)
        s = GrossBuchstaben(s.left(blank)) + s.mid(blank);
    return s;
}

// Raises the first letter alone: am platz 3 becomes Am platz 3.
QString AdresseBereinigt(const QString &text)
{
    QString s = text.trimmed();
    if (!s.isEmpty())
        s[0] = s.at(0).toUpper();
    return s;
}

// Text that is no number, or a negative one, gives an empty string. The current year is a
// parameter, so the result does not hang on the clock; the overload below supplies today's.
QString JahrgangBereinigt(const QString &text, int currentYear)
{
    bool ok = false;
    const int year = text.trimmed().toInt(&ok);
    if (!ok || year < 0)
        return QString();
    return Format(QStringLiteral("%.4d"), {CompleteBirthYear(year, currentYear)});
}

QString JahrgangBereinigt(const QString &text) { return JahrgangBereinigt(text, YearOf(NowDateTime())); }

// A colon or semicolon counts as the decimal point, so 12:5 is read as 12.5. Text that cannot be
// read gives KeinePunkte, the same as a participant without points.
double PunkteAusText(const QString &text)
{
    QString s = text;
    s.replace(QLatin1Char(':'), QLatin1Char('.')).replace(QLatin1Char(';'), QLatin1Char('.'));
    double d = 0;
    return ParseDecimal(s, d) ? d : KeinePunkte;
}

// The format pads to seven places, which the final trimming removes: 12.5 becomes 12,50.
QString PunkteText(double punkte)
{
    return Format(QStringLiteral("%7.2f"), {punkte}).replace(QLatin1Char('.'), QLatin1Char(',')).trimmed();
}

// Control characters, such as tabs and line breaks in pasted text, are dropped without a blank in
// their place: two words parted by a tab alone are joined.
QString EingabeText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c.unicode() >= 32 && c.unicode() != 0x7F)
            out += c;
    return out.trimmed();
}

// 0 stands for no number; text such as 12a and values too large for an int give it too.
int ZahlAusText(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// Keeps at most three characters and cuts at a blank: AUT Austria gives AUT, and A - Wien gives A.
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
    // In the two competitions for one sex the category is settled from the start; for other types
    // this step does not set it.
    if (bewerb.typ == BaFISDamen)
        rec.sex = QStringLiteral("W");
    else if (bewerb.typ == BaFISHerren)
        rec.sex = QStringLiteral("M");
    rec.nation = bewerb.nation;
    // A new participant is entered for each discipline the competition runs.
    for (int d = 0; d < DisziplinCount; ++d)
        rec.aktiv[size_t(d)] = bewerb.disziplin[size_t(d)].aktiv;
    return rec;
}

// Disciplines 3 and 4 share one row of the entry. The participant's own entry decides, 3 before 4;
// if he is in neither, the row shows 4 when the competition runs it and 3 otherwise.
int ZeileVierDisziplin(const TBewerb &bewerb, const TTeilnehmerDaten &rec)
{
    if (rec.aktiv[3])
        return 3;
    if (rec.aktiv[4])
        return 4;
    return bewerb.disziplin[4].aktiv ? 4 : 3;
}

// True when the competition runs at least one discipline and he is in none of those. Being entered
// for a discipline that is not run does not count, and with no discipline running the answer is
// false.
bool NimmtNirgendsTeil(const TBewerb &bewerb, const TTeilnehmerDaten &rec)
{
    bool laeuft = false;
    for (int d = 0; d < DisziplinCount; ++d) {
        if (!bewerb.disziplin[size_t(d)].aktiv)
            continue;
        if (rec.aktiv[size_t(d)])
            return false;
        laeuft = true;
    }
    return laeuft;
}

// Collects what the next entry takes over from the one just saved. The street is not among it,
// while postcode and town go along whatever the competition's settings.
TUebernahme UebernahmeNachSpeichern(const TBewerb &bewerb, const TTeilnehmerDaten &saved, bool austrian,
                                    bool alternativListe)
{
    TUebernahme carry;
    if (bewerb.verein_aktiv && !IsVerbandsartMitPunkten(bewerb.typ))
        carry.verein = saved.verein;
    if (bewerb.code_aktiv) {
        // The part of the code that is kept depends on the type: from 12345678 the next entry
        // starts with 1234 if `austrian` is set, else with 12345, and in a FIS competition with
        // 12.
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

// Starts from a fresh record and checks the competition's settings again, so a carried value does
// not land in a field this competition does not use.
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
    // The checks run in a fixed order and the first objection is returned, with its field where
    // one is to blame. The duplicate test comes last, as it is the one that queries the database.
    auto feldLeer = [](TTeilnehmerFeld f) { return TPruefErgebnis{TPruefung::FeldLeer, f}; };
    if (rec.sex.isEmpty() && felder.kategorie)
        return feldLeer(TTeilnehmerFeld::Kategorie);
    // Here a new participant has to come from the list; `zugewiesen` says that he does.
    if (neu && IsVerbandsartMitPunkten(bewerb.typ) && !austrian && !zugewiesen)
        return {TPruefung::KeinListeneintrag, TTeilnehmerFeld::Keins};
    // A field is demanded if `felder` has it switched on, so the user is not asked to fill in one
    // that is off.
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
    // Both names are required in every competition, whatever `felder` says.
    if (rec.nachname.isEmpty() || rec.vorname.isEmpty())
        return {TPruefung::NameUnvollstaendig, TTeilnehmerFeld::Keins};
    // Tested for new participants alone: one already stored would find his own row.
    if (neu && IstDuplikat(db, rec, bewerb.verein_aktiv))
        return {TPruefung::Duplikat, TTeilnehmerFeld::Keins};
    return {};
}

// A class stores just its last birth year; the first one follows from the next older class. With
// classes up to 1990, 2000 and 2010 in one category, the class up to 2000 covers 1991 to 2000.
// Returns false, with `grenzen` untouched, when the class does not exist.
bool LeseKlassenGrenzen(const QSqlDatabase &db, int klasse, TKlassenGrenzen &grenzen)
{
    QSqlQuery q =
        DbExec(db, QStringLiteral("SELECT klname, geschlecht, bis_jahrgang FROM tblKlasse WHERE id=?"), {klasse});
    if (!DbNext(q))
        return false;
    grenzen = {};
    grenzen.klname = VarToStrNull(q.value(0));
    grenzen.geschlecht = VarToStrNull(q.value(1)).trimmed();
    // A negative year is treated like 0, which means the class has no year limit.
    grenzen.bisJahrgang = std::max(0, VarToIntNull(q.value(2)));
    // Releases the finished read before the next query runs on the same connection.
    q.finish();
    if (grenzen.bisJahrgang == 0)
        return true;
    // The classes FindKlasse weighs against this one: the same category, or likewise none.
    const QString sql = QStringLiteral("SELECT MAX(bis_jahrgang) FROM tblKlasse WHERE bis_jahrgang > 0 AND "
                                       "bis_jahrgang < ? AND ")
        + (grenzen.geschlecht.isEmpty() ? QStringLiteral("(geschlecht IS NULL OR TRIM(geschlecht) = '')")
                                        : QStringLiteral("geschlecht = ?"));
    // The values must follow the placeholders: the year first, then the category, which has a
    // placeholder only when it is not empty.
    QVariantList binds{grenzen.bisJahrgang};
    if (!grenzen.geschlecht.isEmpty())
        binds << grenzen.geschlecht;
    const int aelter = VarToIntNull(DbScalar(db, sql, binds));
    // Without an older class the range is open below, and 0 says so.
    grenzen.vonJahrgang = aelter > 0 ? aelter + 1 : 0;
    return true;
}

// Tells whether category or year speaks against the class; the category is looked at first. A
// value missing on either side is not a contradiction.
TKlassenWiderspruch KlassenWiderspruch(const TKlassenGrenzen &klasse, const TTeilnehmerDaten &rec, bool jahrgangAktiv)
{
    // The category by its code's first character, as FindKlasse reads it.
    const QString kategorie = rec.sex.trimmed().left(1);
    if (!klasse.geschlecht.isEmpty() && !kategorie.isEmpty()
        && klasse.geschlecht.left(1).compare(kategorie, Qt::CaseInsensitive) != 0)
        return TKlassenWiderspruch::Kategorie;
    // Both ends belong to the class: for 1991 to 2000 the years 1991 and 2000 fit, 1990 and 2001
    // do not.
    if (jahrgangAktiv && rec.jahrgang > 0 && klasse.bisJahrgang > 0
        && (rec.jahrgang > klasse.bisJahrgang || rec.jahrgang < klasse.vonJahrgang))
        return TKlassenWiderspruch::Jahrgang;
    return TKlassenWiderspruch::Keiner;
}

// Looks for a stored participant with the same name, year and class, and the same club if clubs
// are in use. SQL's "=" does not match NULL, so a missing value is searched for as NULL or as 0 or
// empty text.
bool IstDuplikat(const QSqlDatabase &db, const TTeilnehmerDaten &rec, bool vereinAktiv)
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE ");
    QVariantList binds;
    // Without a code the codes are not compared, so a typed-in person is also found when his
    // stored row has one.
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
    // MAX over an empty table is NULL, so the first id is 1; with ids 1, 2 and 7 the next is 8.
    // The result holds only as long as nobody else can insert, so it belongs inside the writing
    // transaction.
    const QVariant max = DbScalar(db, QStringLiteral("SELECT MAX(id) FROM tblTeilnehmer"));
    return max.isNull() ? 1 : VarToIntNull(max) + 1;
}

// True once an active participant has a number above 0; numbers left with inactive ones do not
// count.
bool StartnummernVorhanden(const QSqlDatabase &db, int disziplin)
{
    const QString sql = QStringLiteral("SELECT MAX(") + Startnr(disziplin)
        + QStringLiteral(") FROM tblTeilnehmer WHERE ") + AktivColumns.at(size_t(disziplin)) + QStringLiteral("<>0");
    return VarToIntNull(DbScalar(db, sql)) > 0;
}

// `exceptId` leaves out the participant being edited, who would otherwise collide with his own
// number. Holders who are not active in the discipline are ignored.
bool StartnrVergeben(const QSqlDatabase &db, int disziplin, int startnr, int exceptId)
{
    const QString sql = QStringLiteral("SELECT id FROM tblTeilnehmer WHERE (") + AktivColumns.at(size_t(disziplin))
        + QStringLiteral("<>0) AND (") + Startnr(disziplin) + QStringLiteral("=?) AND (id<>?)");
    return !DbScalar(db, sql, {startnr, exceptId}).isNull();
}

// `rest` is appended as it stands and brings its own WHERE or ORDER BY; it can use the aliases t
// and m. The outer join keeps participants without a team.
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

// Reads by position, in the order TeilnehmerAbfrage selects. A column added to one must be added
// at the same place in the other, or the fields after it get the wrong values.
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
    // Takes as many columns as the record has places for points, so that count must equal the
    // number of PunkteColumns; the same holds for `aktiv` and AktivColumns.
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

// False when there is no such id; `rec` is then left as it was. `zugewiesen` may be null if the
// caller does not need it, and the team name is read but not passed on.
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

int SpeichereNeuenTeilnehmer(const QSqlDatabase &db, const TTeilnehmerDaten &rec, bool zugewiesen, bool startnrInUse,
                             int disziplin)
{
    // Declared outside the lambda, because the id is found within the transaction but returned
    // after it.
    int id = 0;
    DbChangeOptions options;
    options.boxName = QStringLiteral("SaveParticipant");
    const auto schreiben = [&] {
        // Both lists grow in pairs, a value for each column. They are local to the lambda, so each
        // run of it starts with fresh ones.
        QStringList cols{QStringLiteral("zugewiesen")};
        QVariantList values{zugewiesen ? 1 : 0};
        for (const TTnSpalte &s : TnSpalten()) {
            // Left out here and added below under its own condition; otherwise the column would
            // appear twice.
            if (s.art == TTnArt::Startnr)
                continue;
            cols << TnSpaltenname(s, disziplin);
            values << TnWert(rec, s);
        }
        // A participant has no start number in a discipline he does not take part in.
        if (startnrInUse && rec.aktiv[size_t(disziplin)]) {
            cols << Startnr(disziplin);
            values << IntToVarNull(rec.startnr);
        }
        // The id is read under the write lock the transaction began with: another PC's new
        // participant cannot take it meanwhile.
        id = NeueTeilnehmerId(db);
        cols << QStringLiteral("id");
        values << id;
        QStringList marks;
        for (qsizetype i = 0; i < cols.size(); ++i)
            marks << QStringLiteral("?");
        DbExec(db,
               QStringLiteral("INSERT INTO tblTeilnehmer (") + cols.join(QStringLiteral(", "))
                   + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
               values);
    };
    // 0 tells the caller that nothing was stored; real ids start at 1.
    if (!RunDbChange(db, QStringLiteral("Participant.Save"), schreiben, options))
        return 0;
    return id;
}

bool SpeichereGeaendertenTeilnehmer(const QSqlDatabase &db, const TTeilnehmerStand &geladen,
                                    const TTeilnehmerStand &bearbeitet, bool startnrInUse, int disziplin,
                                    TTeilnehmerStand &gespeichert)
{
    const QString tag = QStringLiteral("Participant.Save");
    DbChangeOptions schreiben;
    schreiben.boxName = QStringLiteral("SaveParticipant");
    const int id = bearbeitet.daten.id;
    const QString was = LoadStrFmt(
        Msg::KonfliktTeilnehmer, {(bearbeitet.daten.nachname + QLatin1Char(' ') + bearbeitet.daten.vorname).trimmed()});
    // Reads the row as the file holds it now. If it has been deleted meanwhile this throws, so the
    // edit does not go on with an empty record.
    const auto lies = [&db, id, disziplin] {
        TTeilnehmerStand s;
        if (!LadeTeilnehmer(db, id, disziplin, s.daten, &s.zugewiesen))
            throw EDatabaseError(Format(LoadStr(Msg::TeilnehmerNichtVorhanden), {id}));
        return s;
    };
    // Shared by the steps below: `abgleichen` sets both, while `unveraendert` and `schreiben` use
    // them. It therefore has to run before the other two.
    TTeilnehmerStand jetzt;
    TTeilnehmerStand ziel;
    TAbgleichSpeichern a;
    a.abgleichen = [&] {
        jetzt = lies();
        std::vector<TTnSpalte> spalten;
        const std::vector<TFeldStand> felder =
            TnFelder(db, geladen.daten, bearbeitet.daten, jetzt.daten, startnrInUse, spalten);
        // The target starts as the stored row, so a field that FelderZuSchreiben does not pick
        // keeps what another PC may have stored. If he edited the town and the club was changed
        // elsewhere, the club stays unless it is picked too.
        ziel = jetzt;
        for (const size_t i : FelderZuSchreiben(was, felder))
            TnUebernimm(ziel.daten, bearbeitet.daten, spalten[i]);
        // The flag takes no part in the question: a change made in this edit counts, otherwise the
        // stored value stays.
        if (bearbeitet.zugewiesen != geladen.zugewiesen)
            ziel.zugewiesen = bearbeitet.zugewiesen;
    };
    // Compares the row with the one the reconciliation was based on, since it may have changed
    // while a question was open.
    a.unveraendert = [&] { return lies() == jetzt; };
    a.schreiben = [&] {
        SchreibeAenderung(db, jetzt, ziel, disziplin);
        // Read back after the update, so the caller gets the row as stored, with others' changes
        // and with start numbers that were cleared.
        gespeichert = lies();
    };
    a.aufgegeben = [&] { ReportDbError(tag, LoadStrFmt(Msg::LaufendGeaendert, {was}), schreiben); };
    return SpeichereAbgeglichen(db, tag, schreiben, a);
}

// The entries in tblZeit go with him, in one transaction, so that no times stay behind for an id
// that is gone and that NeueTeilnehmerId might give out again.
void LoescheTeilnehmer(const QSqlDatabase &db, int id)
{
    TDbTransaction t(db);
    DbExec(db, QStringLiteral("DELETE FROM tblZeit WHERE teilnehmer=?"), {id});
    DbExec(db, QStringLiteral("DELETE FROM tblTeilnehmer WHERE id=?"), {id});
    t.Commit();
}

// 0 when nobody has the number. If several do, the lowest id is taken. Unlike StartnrVergeben this
// also finds participants who are not active.
int SucheTeilnehmerStartnr(const QSqlDatabase &db, int disziplin, int startnr)
{
    return VarToIntNull(DbScalar(db,
                                 QStringLiteral("SELECT id FROM tblTeilnehmer WHERE ") + Startnr(disziplin)
                                     + QStringLiteral("=? ORDER BY id"),
                                 {startnr}));
}

// Gives the id back if it exists and 0 if not, the same kind of answer as the search by start
// number.
int SucheTeilnehmerId(const QSqlDatabase &db, int id)
{
    return VarToIntNull(DbScalar(db, QStringLiteral("SELECT id FROM tblTeilnehmer WHERE id=?"), {id}));
}

QString GruppenName(const QSqlDatabase &db, int gruppe)
{
    // 0 means no group, which needs no query.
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

namespace {

// Starts from the stored record and replaces just the fields in which `edited` differs from
// `loaded`; `source` says where their values come from. The id is that of `stored`.
TTeilnehmerDaten Merged(const TTeilnehmerDaten &loaded, const TTeilnehmerDaten &edited, const TTeilnehmerDaten &stored,
                        const TTeilnehmerDaten &source)
{
    TTeilnehmerDaten out = stored;
    for (const TTnSpalte &s : TnSpalten())
        if (!GleicherFeldwert(TnWert(edited, s), TnWert(loaded, s)))
            TnUebernimm(out, source, s);
    return out;
}

} // namespace

// Puts the user's changes on top of the stored record. With the town loaded as A, edited to B and
// meanwhile stored as C, the result has B; a field he left alone has the stored value.
TTeilnehmerDaten MergeTeilnehmer(const TTeilnehmerDaten &loaded, const TTeilnehmerDaten &edited,
                                 const TTeilnehmerDaten &stored)
{
    return Merged(loaded, edited, stored, edited);
}

// The counterpart to MergeTeilnehmer: the edited fields go back to their loaded value, so in the
// same example the town is A. Compared with the merged record, this one differs in just the fields
// the user changed.
TTeilnehmerDaten MergeTeilnehmerBasis(const TTeilnehmerDaten &loaded, const TTeilnehmerDaten &edited,
                                      const TTeilnehmerDaten &stored)
{
    return Merged(loaded, edited, stored, loaded);
}
