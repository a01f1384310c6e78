/*
 * Prints rankings cut down to a part of the participants: one class, a range of birth years, or
 * the members of a chosen group, club or nation. Each Run command takes the current context, shows
 * its dialog, turns the choice into ranking options and hands them to DruckeTeilliste, which has
 * the ranking built and printed. The other functions serve the dialogs: they tell which kinds of
 * division can be offered, which values a kind has and whose ids belong to a value, and they
 * complete typed birth years. Kinds, values and ids rest on the same SQL expressions, so a value
 * shown in a dialog finds its participants again.
 */
#include "results/output/Teillisten.h"

#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ErrorText.h"
#include "core/GlobalVars.h"
#include "core/KlassenUtils.h"
#include "core/ListUtils.h"
#include "core/ListenPruefung.h"
#include "core/ResourceStrings.h"
#include "core/Services.h"
#include "core/TimeUtils.h"
#include "core/WertListe.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"
#include "results/output/RanglisteDialog.h"
#include "results/output/TeillistenDialoge.h"
#include "timing/Startliste.h"
#include "timing/TimingStore.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {

// A result without a value counts as 0.
int teillistenCount(const QSqlDatabase &db, const QString &sql) { return DbScalar(db, sql).toInt(); }

// The value of a kind and its sort key over tblTeilnehmer t with its class k, group g, category
// kg and team m. The texts are fixed here; nothing typed reaches them.
struct TWertAusdruck {
    QString wert;
    QString sortierung;
    QString textSpalte{}; // a club or nation: its groups are the column's (TWertListe), not its texts
};

// None for no division; a kind the partial list does not offer throws.
std::optional<TWertAusdruck> WertAusdruck(TGruppierung art)
{
    // Put between quotes as an SQL literal, so the resource text must not contain an apostrophe.
    const QString ohne = QStringLiteral("'") + LoadStr(Msg::OhneAngabe) + QStringLiteral("'");
    switch (art) {
    case TGruppierung::Gruppe:
        // Both the class and its group have to be set. A class with `gruppe` 0 gives the no-entry
        // text, while a group id without a row in tblGruppe gives an empty text.
        return TWertAusdruck{
            QStringLiteral("CASE WHEN t.klasse > 0 AND k.gruppe > 0 THEN COALESCE(g.grpname, '') ELSE %1 END")
                .arg(ohne),
            QStringLiteral("g.sortpos")};
    case TGruppierung::Klasse:
        return TWertAusdruck{QStringLiteral("CASE WHEN t.klasse > 0 THEN COALESCE(k.klname, '') ELSE %1 END").arg(ohne),
                             QStringLiteral("k.sortpos")};
    case TGruppierung::Mannschaft:
        // Teams sort by their id, with 0 for participants without one, which puts these first.
        return TWertAusdruck{
            QStringLiteral("CASE WHEN t.mannschaft > 0 THEN COALESCE(m.mname, '') ELSE %1 END").arg(ohne),
            QStringLiteral("CASE WHEN t.mannschaft > 0 THEN t.mannschaft ELSE 0 END")};
    case TGruppierung::Kategorie:
        return TWertAusdruck{QStringLiteral("COALESCE(kg.kname, 'unbek.')"), QStringLiteral("kg.sortpos")};
    case TGruppierung::Verein:
        // The NULL sort key goes unused: TeillisteWerte leaves clubs and nations to
        // textGruppenWerte, which orders them by position.
        return TWertAusdruck{QStringLiteral("COALESCE(t.verein, '')"), QStringLiteral("NULL"),
                             QStringLiteral("verein")};
    case TGruppierung::VerbandNation:
        return TWertAusdruck{QStringLiteral("COALESCE(t.nation, '')"), QStringLiteral("NULL"),
                             QStringLiteral("nation")};
    case TGruppierung::Keine: return std::nullopt;
    case TGruppierung::Mannschaftsgruppe: break;
    }
    // Reached by a team group and by any number outside the enum, neither of which has an
    // expression here.
    PruefeGruppierung(TeillisteGruppierungen, art, "Teil-Ergebnisliste");
    return std::nullopt;
}

// Left joins keep participants without a class, group, category or team; inner joins would drop
// them before the CASE expressions could name them. The callers append their WHERE directly, hence
// the blank at the end.
const QString TeilnehmerJoins = QStringLiteral(
    " FROM tblTeilnehmer AS t LEFT JOIN tblKlasse AS k ON t.klasse = k.id LEFT JOIN tblGruppe AS g ON k.gruppe = g.id "
    "LEFT JOIN tblKategorie AS kg ON t.sex = kg.kat LEFT JOIN tblMannschaft AS m ON t.mannschaft = m.id ");

// Called after a read loop, so that a result broken off by an error is not taken for a complete
// one.
void pruefeLesen(const QSqlQuery &q)
{
    if (q.lastError().isValid())
        throw EDatabaseError(q.lastError().text());
}

int completedRuns(const TTeillistenKontext &k)
{
    TLaufZaehlung z;
    z.typ = k.typ;
    z.disziplin = DisziplinIndex(k.disziplin);
    z.durchgaenge = std::max(1, k.durchgaenge);
    z.aktivColumn = AktivColumns[DisziplinSlot(k.disziplin)];
    return CompletedRuns(k.db, z);
}

// Common ground of the class list and the birth-year list. TeillisteOptions starts from the dialog
// fields instead and sets the same print type and the omission of race points itself.
TRanglisteOptions variantenOptions(int durchgang, bool keineNAS)
{
    TRanglisteOptions p;
    p.RennpunkteGruppierung = TGruppierung::Kategorie;
    p.Durchgang = durchgang;
    p.Druckart = 0;
    p.KeineNAS = keineNAS;
    p.OhneRennpunkte = true;
    return p;
}

TBefehlsKontext befehlsKontext()
{
    TBefehlsKontext c = CurrentBefehlsKontext();
    c.disziplin = DisziplinIndex(c.disziplin);
    return c;
}

// Does nothing when no timing services are available; the birth-year dialog opens again all the
// same.
void eliminations()
{
    if (TTimingServices *timing = TimingServices())
        timing->ShowAusscheidung();
}

} // namespace

TTeillistenKontext TeillistenKontextAus(const TBefehlsKontext &c)
{
    // Without a competition the defaults are returned. Otherwise the settings are copied as they
    // stand now, while `bewerb` and `dm` are only pointed to and have to outlive the context.
    TTeillistenKontext k;
    if (!c.bewerb)
        return k;
    const TBewerb &b = *c.bewerb;
    const TDisziplin &dz = b.disziplin[DisziplinSlot(c.disziplin)];
    k.db = c.dm ? c.dm->cxnBewerb() : QSqlDatabase();
    k.typ = b.typ;
    k.disziplin = DisziplinIndex(c.disziplin);
    // Held to the range the lists can show: a stored 0 becomes 1, a stored 5 becomes 3.
    k.durchgaenge = std::clamp(int(dz.durchgaenge), 1, 3);
    k.klassenwertung = b.klassenwertung;
    k.mannschaftswertung = b.mannschaftswertung;
    k.vereinAktiv = b.verein_aktiv;
    k.nationAktiv = b.nation_aktiv;
    k.austrian = c.austrian;
    k.titel = dz.ListenkopfItem(LkTeillisteTitel);
    k.bewerb = c.bewerb;
    k.dm = c.dm;
    return k;
}

TTeillistenPruefung TeillistenPruefung(const TTeillistenKontext &k)
{
    TTeillistenPruefung p;
    if (!PruefeListenTeilnehmer(k.db, k.disziplin, true))
        return p;
    // At least 1, also when no run is complete yet. `checksPassed` is set last, so a failed
    // participant check returns without it.
    p.maxFinishedRun = std::max(1, completedRuns(k));
    p.checksPassed = true;
    return p;
}

QStringList TeillistenDurchgaenge(int durchgaenge)
{
    // The position in the list equals the run number, with the overall list at 0. Two runs give
    // three entries; TeillistenDurchgangVorwahl and JahrgangOffenerDurchgang count on this order.
    QStringList l{GesamtlisteText};
    for (int n = 1; n <= std::clamp(durchgaenge, 1, 3); ++n)
        l << QString::number(n);
    return l;
}

int TeillistenDurchgangVorwahl(int gemerkt, int durchgaenge)
{
    // A remembered run that this competition lacks falls back to the overall list: 3 remembered
    // with two runs gives 0.
    return gemerkt >= 0 && gemerkt <= std::clamp(durchgaenge, 1, 3) ? gemerkt : 0;
}

// Completes a year of up to three digits and brings it below the current year. With 2026 as the
// current year, 12 becomes 2012, 98 becomes first 2098 and then 1998, and 998 also ends as 1998.
int JahrgangErgaenzen(int wert, int aktuellesJahr)
{
    const int y = aktuellesJahr;
    int v = wert;
    if (v < 100)
        v += y - y % 100;
    else if (v < 1000)
        v += y - y % 1000;
    // The current year itself is not accepted either: with 2026, an entry of 26 gives 1926.
    // Four-digit years take this way too, so 2030 becomes 1930.
    if (v >= y) {
        v = v % 100 + y - y % 100;
        if (v >= y)
            v -= 100;
    }
    return v;
}

namespace {
std::optional<int> jahrAus(const QString &text)
{
    // Empty text, anything but a whole number and negative numbers all count as no year.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < 0)
        return std::nullopt;
    return v;
}
} // namespace

// Together with BisJahrgangVerlassen this keeps the first year from exceeding the last, and keeps
// each text in step with its number. An unreadable entry clears the first year and leaves the last
// one alone.
void VonJahrgangVerlassen(TJahrgangFelder &f, int aktuellesJahr)
{
    const std::optional<int> v = jahrAus(f.von);
    if (!v) {
        f.von.clear();
        f.vonJahrgang = 0;
        return;
    }
    const int jahr = JahrgangErgaenzen(*v, aktuellesJahr);
    f.von = QString::asprintf("%4d", jahr);
    f.vonJahrgang = jahr;
    // The last year is pulled up to the first: with 2008 as the last year, entering 2010 makes
    // both 2010. A last year still at 0 is filled in the same way.
    if (jahr >= f.bisJahrgang) {
        f.bis = f.von;
        f.bisJahrgang = jahr;
    }
}

void BisJahrgangVerlassen(TJahrgangFelder &f, int aktuellesJahr)
{
    const std::optional<int> v = jahrAus(f.bis);
    if (!v) {
        // Without a readable last year the range shrinks to the first year alone.
        f.bis = f.von;
        f.bisJahrgang = f.vonJahrgang;
        return;
    }
    const int jahr = JahrgangErgaenzen(*v, aktuellesJahr);
    f.bis = QString::asprintf("%4d", jahr);
    f.bisJahrgang = jahr;
    // Here too the first year wins: after 2010, an entry of 8 is completed to 2008 and then raised
    // to 2010.
    if (f.vonJahrgang >= jahr) {
        f.bis = f.von;
        f.bisJahrgang = f.vonJahrgang;
    }
}

// Returns the first run not yet finished when the chosen position lies at or beyond it, else 0.
// With one finished run and four entries `k` is 2: position 1 gives 0, and positions 2 and 3 both
// give 2. With three finished runs `k` is 4, which no position reaches. Position 0, the overall
// list, gives 0 as well.
int JahrgangOffenerDurchgang(int position, int maxFinishedRun, int eintraege)
{
    const int k = std::min(std::max(1, maxFinishedRun) + 1, eintraege);
    return position > k - 1 ? k : 0;
}

TTeillisteArten TeillisteArten(const TTeillistenKontext &k)
{
    TTeillisteArten a;
    a.arten = {TGruppierung::Keine};
    // Every participant of the competition counts here, active or not.
    if (k.klassenwertung) {
        // TeillisteWerte reads only the active participants, so a class list offered here may hold
        // nothing but the no-entry text there.
        if (teillistenCount(k.db, QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE klasse <> 0")) >= 1)
            a.arten.push_back(TGruppierung::Klasse);
        if (teillistenCount(k.db,
                            QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer AS t INNER JOIN tblKlasse AS k "
                                           "ON t.klasse = k.id WHERE k.gruppe <> 0"))
            >= 1)
            a.arten.push_back(TGruppierung::Gruppe);
    }
    if (teillistenCount(k.db, QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE sex IS NOT NULL")) >= 1)
        a.arten.push_back(TGruppierung::Kategorie);
    if (k.mannschaftswertung)
        a.arten.push_back(TGruppierung::Mannschaft);

    // The preselection has to be among the kinds found above. FIS types that do not take the first
    // branch keep the default, as does a competition where none of the preferred kinds is offered.
    if (IsVerbandsartMitPunkten(k.typ)) {
        if (IsGruppierungIn(a.arten, TGruppierung::Kategorie))
            a.vorwahl = TGruppierung::Kategorie;
    } else if (!IsFISArt(k.typ)) {
        // The first match wins: with both classes and teams on offer, the team is preselected.
        for (TGruppierung art : {TGruppierung::Mannschaft, TGruppierung::Gruppe, TGruppierung::Klasse})
            if (IsGruppierungIn(a.arten, art)) {
                a.vorwahl = art;
                break;
            }
    }
    if (k.vereinAktiv)
        a.arten.push_back(TGruppierung::Verein);
    if (k.nationAktiv)
        a.arten.push_back(TGruppierung::VerbandNation);
    return a;
}

namespace {

// A club's or nation's values: one per group in the list's order and spelling, the group of no
// text (the empty value) first.
QStringList textGruppenWerte(const QSqlDatabase &db, int disziplin, const QString &spalte)
{
    // `Position` maps each spelling to its group, and a negative result means no text. DISTINCT
    // still returns several spellings of one club, and these share a position.
    const TWertListe werte(db, spalte);
    QSqlQuery q = DbExec(db,
                         QStringLiteral("SELECT DISTINCT t.%1 FROM tblTeilnehmer AS t WHERE t.%2 <> 0")
                             .arg(spalte, AktivColumns[DisziplinSlot(disziplin)]));
    std::vector<int> positionen;
    bool ohne = false;
    while (DbNext(q)) {
        const int pos = werte.Position(VarToStrNull(q.value(0)));
        if (pos < 0)
            ohne = true;
        else
            positionen.push_back(pos);
    }
    pruefeLesen(q);
    // std::unique removes only neighbours, so the sort has to come first: 5, 2, 5 becomes 2, 5.
    // The sorted positions also give the order of the list.
    std::sort(positionen.begin(), positionen.end());
    positionen.erase(std::unique(positionen.begin(), positionen.end()), positionen.end());
    QStringList out;
    if (ohne)
        out << QString();
    for (int pos : positionen)
        out << werte.Text(pos);
    return out;
}

} // namespace

QStringList TeillisteWerte(const QSqlDatabase &db, int disziplin, TGruppierung art)
{
    QStringList out;
    const std::optional<TWertAusdruck> a = WertAusdruck(art);
    if (!a)
        return out;
    // Clubs and nations are grouped by TWertListe, which the SQL grouping below could not
    // reproduce.
    if (!a->textSpalte.isEmpty())
        return textGruppenWerte(db, disziplin, a->textSpalte);
    // One entry per value and sort position, as the lists group them; values compare without
    // regard to case.
    QSqlQuery q = DbExec(db,
                         QStringLiteral("SELECT wert FROM (SELECT (%1) COLLATE GERMAN AS wert, %2 AS schluessel")
                                 .arg(a->wert, a->sortierung)
                             + TeilnehmerJoins
                             + QStringLiteral("WHERE t.%1 <> 0) GROUP BY schluessel, wert "
                                              "ORDER BY schluessel, wert")
                                   .arg(AktivColumns[DisziplinSlot(disziplin)]));
    while (DbNext(q))
        out << VarToStrNull(q.value(0));
    pruefeLesen(q);
    return out;
}

// `wert` is compared with the expression that produced the values, so the no-entry text finds the
// participants without a class or team. The ids come in ascending order, as the binary search in
// TeillisteOptions needs them.
std::vector<int> TeillisteIds(const QSqlDatabase &db, int disziplin, TGruppierung art, const QString &wert)
{
    std::vector<int> ids;
    const std::optional<TWertAusdruck> a = WertAusdruck(art);
    if (!a)
        return ids;
    // A club is chosen by its group: every spelling of it, as the list by club gathers them.
    const QString gleich = a->textSpalte.isEmpty() ? QStringLiteral("((%1) COLLATE GERMAN) = ?").arg(a->wert)
                                                   : QStringLiteral("GERMAN_KEY(%1) = GERMAN_KEY(?)").arg(a->wert);
    QSqlQuery q = DbExec(db,
                         QStringLiteral("SELECT t.id") + TeilnehmerJoins
                             + QStringLiteral("WHERE t.%1 <> 0 AND %2 ORDER BY t.id")
                                   .arg(AktivColumns[DisziplinSlot(disziplin)], gleich),
                         {wert});
    while (DbNext(q))
        ids.push_back(VarToIntNull(q.value(0)));
    pruefeLesen(q);
    return ids;
}

QString TeillisteTitelSpeichern(const QString &titel)
{
    // The default title is stored as empty, and so is one of blanks only. TeillisteTitelAnzeige
    // turns empty back into the default text, so the pair has to be changed together.
    const QString t = titel.trimmed();
    return t == TeillisteTitelText() ? QString() : t;
}

QString TeillisteTitelAnzeige(const QString &item93) { return item93.isEmpty() ? TeillisteTitelText() : item93; }

TRanglisteOptions KlassenlisteOptions(const TKlassenlisteWahl &w)
{
    TRanglisteOptions p = variantenOptions(w.durchgang, w.keineNAS);
    // The class appears twice: as the grouping of the list and, with its value, as the selection
    // of who is in it.
    p.Gruppierung = TGruppierung::Klasse;
    p.ModusKlassenliste = true;
    p.TeillisteAuswahl = TGruppierung::Klasse;
    p.TeillisteWert = w.klasse;
    return p;
}

TRanglisteOptions JahrgangslisteOptions(const TJahrgangslisteWahl &w)
{
    TRanglisteOptions p = variantenOptions(w.durchgang, w.keineNAS);
    p.Gruppierung = TGruppierung::Keine;
    p.ModusJahrgangsliste = true;
    p.VonJahrgang = w.vonJahrgang;
    p.BisJahrgang = w.bisJahrgang;
    return p;
}

TRanglisteOptions TeillisteOptions(const TTeillisteWahl &w)
{
    TRanglisteFelder f;
    f.durchgang = w.durchgang;
    f.berechnungsmodus = w.berechnungsmodus;
    f.gruppierung = w.gruppierung;
    f.rennpunkteGruppierung = TGruppierung::Kategorie;
    f.keineNAS = w.keineNAS;
    TRanglisteOptions p = RanglisteOptionsAus(f);
    // Set after the conversion from the dialog fields, so that these values hold whatever
    // RanglisteOptionsAus has put there.
    p.Druckart = 0;
    p.OhneRennpunkte = true;
    p.ModusTeilliste = true;
    p.TeillisteAuswahl = w.art;
    p.TeillisteWert = w.wert;
    if (w.ids) {
        // The ids are copied into the function, which may therefore outlive `w`. They have to be
        // sorted in ascending order, or the binary search would miss members.
        p.ContainsTeilnehmer = [ids = *w.ids](int id) { return std::binary_search(ids.begin(), ids.end(), id); };
    }
    return p;
}

bool DruckeTeilliste(const TBefehlsKontext &c, const TRanglisteBuilder &build, const TRanglisteOptions &p,
                     const TRanglisteZusatz &z, Rpt::ReportProject &project)
{
    // A true result from EnsureListHeader ends the command before any date is stamped or ranking
    // built.
    if (!c.bewerb || !build || EnsureListHeader(c))
        return false;
    TBewerb &b = *c.bewerb;
    TDisziplin &dz = b.disziplin[DisziplinSlot(c.disziplin)];
    StampListDate(c, dz.datum_rangliste);
    TRanglisteErgebnis r;
    {
        // The block ends the wait cursor before printing starts, where the output set-up may still
        // ask the user something.
        WaitCursor wait;
        r = build(c, p);
    }
    if (r.abgebrochen)
        return false;
    return PrintRangliste(c, r, z, project);
}

void RunKlassenlisteCommand(const TRanglisteBuilder &build, TTeillistenStand &stand, QWidget *parent,
                            Rpt::ReportProject &project)
{
    const TBefehlsKontext c = befehlsKontext();
    if (!c.bewerb || !c.dm)
        return;
    try {
        TRangFuerKlasse dlg(TeillistenKontextAus(c), stand, parent);
        // The checks are asked before the dialog is shown, so a failed one ends the command
        // without it. The result of DruckeTeilliste is not used: a cancelled print ends quietly,
        // while exceptions are shown as an error.
        if (!dlg.ChecksPassed() || dlg.exec() != QDialog::Accepted)
            return;
        const TKlassenlisteWahl w = dlg.Wahl();
        TRanglisteZusatz z;
        z.listenDurchgang = w.durchgang;
        DruckeTeilliste(c, build, KlassenlisteOptions(w), z, project);
    } catch (const std::exception &e) {
        UserDialogs::showError(MessageOf(e));
    }
}

void RunJahrgangslisteCommand(const TRanglisteBuilder &build, TTeillistenStand &stand, QWidget *parent,
                              Rpt::ReportProject &project)
{
    const TBefehlsKontext c = befehlsKontext();
    if (!c.bewerb || !c.dm)
        return;
    try {
        // Retry leads to the eliminations and back to a new dialog; every other result leaves the
        // loop, with or without a list.
        for (;;) {
            TJahrgangslisteWahl w;
            // The result and the choice are copied out of the block, so that the dialog is gone
            // before the eliminations open or the list prints.
            TModalResult res = TModalResult::Cancel;
            {
                TRangFuerJG dlg(TeillistenKontextAus(c), stand, parent);
                if (!dlg.ChecksPassed())
                    return;
                dlg.exec();
                res = dlg.Result();
                w = dlg.Wahl();
            }
            if (res == TModalResult::Retry) {
                eliminations();
                continue;
            }
            // Only Yes prints. The loop goes by Result(), as the plain return value of exec is not
            // looked at.
            if (res != TModalResult::Yes)
                return;
            TRanglisteZusatz z;
            // The headings follow the run of this list, not the one a class list left behind.
            z.listenDurchgang = w.durchgang;
            // The year range goes to the print as well as into the ranking options, from the same
            // choice, so both speak of the same years.
            z.vonJahrgang = w.vonJahrgang;
            z.bisJahrgang = w.bisJahrgang;
            DruckeTeilliste(c, build, JahrgangslisteOptions(w), z, project);
            return;
        }
    } catch (const std::exception &e) {
        UserDialogs::showError(MessageOf(e));
    }
}

void RunTeillisteCommand(const TRanglisteBuilder &build, TTeillistenStand &stand, QWidget *parent,
                         Rpt::ReportProject &project)
{
    const TBefehlsKontext c = befehlsKontext();
    if (!c.bewerb || !c.dm)
        return;
    try {
        TZwischenRangliste dlg(TeillistenKontextAus(c), stand, parent);
        if (!dlg.ChecksPassed() || dlg.exec() != QDialog::Accepted)
            return;
        const TTeillisteWahl w = dlg.Wahl();
        TRanglisteZusatz z;
        z.listenDurchgang = w.durchgang;
        // Of the three commands only this one passes on a choice about the list header; the others
        // leave the default of TRanglisteZusatz.
        z.mitListenkopf = w.mitListenkopf;
        DruckeTeilliste(c, build, TeillisteOptions(w), z, project);
    } catch (const std::exception &e) {
        UserDialogs::showError(MessageOf(e));
    }
}
