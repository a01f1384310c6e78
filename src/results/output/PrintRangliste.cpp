/*
 * Prints a ranking: from the dialog through the calculation to the finished report.
 * RunRanglisteCommand asks for the options and has a builder compute the result, which
 * PrintRangliste turns into pages. There RanglisteReportWahl decides on the layout without
 * touching the project, SetRanglisteReportParams fills in the texts, and ApplyRanglisteReport
 * carries out the decisions on the report's components. That order has to stay, because the last
 * step empties some parameters the second one has set. The data connections are added after that,
 * and then the run starts.
 */
#include "results/output/PrintRangliste.h"

#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ErrorText.h"
#include "core/GlobalVars.h"
#include "core/GlobalVars.h"
#include "core/KlassenUtils.h"
#include "core/ListUtils.h"
#include "core/ResourceStrings.h"
#include "core/Services.h"
#include "core/Settings.h"
#include "core/TimeUtils.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"
#include "results/output/RanglisteDialog.h"
#include "results/points/RanglisteDialoge.h"
#include "results/ranking/Rangliste.h"
#include "timing/Startliste.h"

#include <algorithm>

using namespace Rpt;

namespace {

// 4 mm in inches, 4 / 25.4, the unit of the component heights.
constexpr double VierMillimeter = 0.15748031496062992126;

bool istVariante(const TRanglisteOptions &p)
{
    return p.ModusKlassenliste || p.ModusTeilliste || p.ModusJahrgangsliste || p.ModusMannschaftswertung
        || p.ModusKombination;
}

// A name with a blank after the initial and its dot: "K.Technik" → "K. Technik".
QString rangMitBlank(const QString &name) { return name.left(2) + u' ' + name.mid(2); }

// Builds the text from items 96 (women) and 97 (men). Items that are empty, zero or no whole
// number are left out: "120" and "0" give "Skalenwert Damen=120", and two zeros give an empty
// text.
QString skalenwertText(const TDisziplin &dz)
{
    QStringList teile;
    if (dz.ListenkopfItem(96).trimmed().toInt() != 0)
        teile << QStringLiteral("Damen=") + dz.ListenkopfItem(96);
    if (dz.ListenkopfItem(97).trimmed().toInt() != 0)
        teile << QStringLiteral("Herren=") + dz.ListenkopfItem(97);
    return teile.isEmpty() ? QString() : QStringLiteral("Skalenwert ") + teile.join(QStringLiteral(", "));
}

int gueltigeLaeufe(const TPersonRang &e, int durchgaenge)
{
    int v = 0;
    // At most three runs are looked at, even if the discipline has more.
    for (int i = 0; i < std::min(durchgaenge, 3); ++i)
        if (e.lauf[size_t(i)].ergcode == ErgGueltig)
            ++v;
    return v;
}

} // namespace

// Collects the header texts as name and value pairs without touching the project. The caller sets
// them in this order, so a name that appears twice ends up with its later value; HDR20 and, for
// combinations, HDR25 depend on that.
TReportParameter RanglisteParameterWerte(const TBewerb &b, int disziplin, const TRanglisteErgebnis &r,
                                         const TRanglisteZusatz &z, bool austrian)
{
    TReportParameter out;
    auto set = [&out](const QString &name, const QString &v) { out.append({name, v}); };
    const size_t d = DisziplinSlot(disziplin);
    const TDisziplin &dz = b.disziplin[d];
    const TRanglisteOptions &p = r.options;
    // A discipline stored with 0 runs counts as one with a single run.
    const int durchgaenge = std::max(1, int(dz.durchgaenge));
    const bool kombi = p.ModusKombination;
    const bool punkte = p.Druckart == 1;
    auto item = [&dz](int n) { return dz.ListenkopfItem(n); };

    set(QStringLiteral("HDR1"), item(5).isEmpty() ? QStringLiteral(" ") : rangMitBlank(item(5)));
    set(QStringLiteral("HDR20"), QString());
    // Up to two characters there is nothing after the initial, so no blank is put in. Item 4
    // follows in brackets when it is filled.
    QString hdr21 = item(3).size() > 2 ? rangMitBlank(item(3)) : item(3);
    if (!item(4).isEmpty())
        hdr21 += QStringLiteral(" (") + item(4) + u')';
    set(QStringLiteral("HDR21"), hdr21);
    set(QStringLiteral("HDR2"), punkte ? (kombi ? QString() : QStringLiteral("Punkte")) : QStringLiteral("Diff"));
    // Names the basis of the points and stays empty for time differences and combinations. The
    // points table comes first, then the scale value, and the F value is used when neither
    // applies.
    QString hdr3;
    if (punkte && !kombi) {
        if (p.Berechnungsschema == 1)
            hdr3 = QStringLiteral("(Punkte nach Tabelle)");
        else if (r.schuelerSkalenwert)
            hdr3 = skalenwertText(dz);
        else
            hdr3 = QStringLiteral("F-Wert = %1").arg(r.fWert);
    }
    set(QStringLiteral("HDR3"), hdr3);
    set(QStringLiteral("HDR4"), kombi ? QString() : QStringLiteral("Zeit-1"));
    set(QStringLiteral("HDR5"),
        durchgaenge < 2 || kombi || (d == DzKOSlalom && durchgaenge == 2) ? QString() : QStringLiteral("Zeit-2"));
    // Heads for the calculation mode, which is clamped to 0..2 before it is used as an index. A KO
    // slalom shows its last run instead: with two runs this is "Zeit-2", and HDR5 is left empty so
    // that the run does not appear twice.
    static const QString modus[3] = {QStringLiteral("Total"), QStringLiteral("MZ-Abw."), QStringLiteral("DG-Abw.")};
    set(QStringLiteral("HDR25"),
        d == DzKOSlalom ? QStringLiteral("Zeit-%1").arg(durchgaenge) : modus[std::clamp(p.Berechnungsmodus, 0, 2)]);
    if (kombi) {
        // The checked disciplines' heads come first, one empty parameter follows per unchecked one.
        int n = 22;
        // With disciplines 0 and 2 checked, HDR22 and HDR23 get their heads and HDR24 to HDR27 are
        // emptied. HDR25 lies in that range, so this has to follow the general value set above.
        for (int i = 0; i < DisziplinCount; ++i)
            if (z.kombiDisziplinen[size_t(i)])
                set(QStringLiteral("HDR%1").arg(n++), DisziplinSpaltenKopf[size_t(i)]);
        for (int i = 0; i < DisziplinCount; ++i)
            if (!z.kombiDisziplinen[size_t(i)])
                set(QStringLiteral("HDR%1").arg(n++), QString());
    }

    // Adds the run to a title. Run 0 stands for the whole race and adds nothing; run 2 of 2 turns
    // "ERGEBNISLISTE" into "ERGEBNISLISTE  2. Durchgang".
    auto laufTeil = [&](const QString &x) {
        if (p.Durchgang == 0)
            return x;
        if (durchgaenge == 1)
            return x + QStringLiteral(" (Durchgang)");
        return x + QStringLiteral("  %1. Durchgang").arg(p.Durchgang);
    };
    QString titel;
    if (p.ModusJahrgangsliste) {
        // The list by year of birth takes precedence over class and partial lists. Equal limits
        // print as one year, "für JG 2008", others as a range, "für JG 2008 - 2010".
        titel = laufTeil(QStringLiteral("Teil-Ergebnisliste")) + QStringLiteral(" für JG ")
            + (z.vonJahrgang == z.bisJahrgang ? QString::number(z.vonJahrgang)
                                              : QStringLiteral("%1 - %2").arg(z.vonJahrgang).arg(z.bisJahrgang));
    } else if (p.ModusKlassenliste || p.ModusTeilliste) {
        // Item 93 of the list header replaces the standard title when it is filled.
        const QString x = item(93).isEmpty() ? QStringLiteral("Teil-Ergebnisliste") : item(93);
        titel = laufTeil(x) + QStringLiteral(" [%1]").arg(GruppierungText(p.TeillisteAuswahl));
    } else {
        titel =
            p.Durchgang == 0 ? QStringLiteral("OFFIZIELLE ERGEBNISLISTE") : laufTeil(QStringLiteral("ERGEBNISLISTE"));
        if (p.ModusMannschaftswertung)
            titel += QStringLiteral(" MANNSCHAFTSWERTUNG");
    }
    set(QStringLiteral("DURCHGANG"), titel);

    set(QStringLiteral("HDR6"), durchgaenge <= 1 ? QString() : QStringLiteral("1. Durchgang"));
    set(QStringLiteral("HDR7"), durchgaenge <= 1 ? QString() : QStringLiteral("2. Durchgang"));
    // Joins two items with a slash. The result is empty only if both are; with one missing the
    // slash stays, so the value can still be told apart by its side.
    auto paar = [&item](int a, int c) {
        return item(a).isEmpty() && item(c).isEmpty() ? QString() : QStringLiteral("%1 / %2").arg(item(a), item(c));
    };
    set(QStringLiteral("HDR8"), paar(29, 30));
    set(QStringLiteral("HDR9"), durchgaenge >= 2 ? paar(40, 41) : QString());
    // Both branches set HDR10 to HDR16 completely, empty ones included, so no head of the other
    // kind of competition can remain in the project.
    if (IsFISArt(b.typ)) {
        set(QStringLiteral("HDR10"), QStringLiteral("TD der FIS"));
        set(QStringLiteral("HDR11"), QStringLiteral("Schiedsrichter"));
        set(QStringLiteral("HDR12"), QStringLiteral("SR. Assistent"));
        set(QStringLiteral("HDR13"), QStringLiteral("Rennleiter"));
        set(QStringLiteral("HDR14"), QString());
        set(QStringLiteral("HDR15"), QString());
        set(QStringLiteral("HDR16"), QStringLiteral("Homolog Nr."));
    } else {
        set(QStringLiteral("HDR10"), QStringLiteral("Wettkampfleiter"));
        set(QStringLiteral("HDR11"), QStringLiteral("Schiedsrichter"));
        set(QStringLiteral("HDR12"),
            austrian && b.typ <= BaSchuelerOhnePunkte && d <= 1 ? QStringLiteral("SR-Assistent")
                                                                : QStringLiteral("Streckenchef"));
        set(QStringLiteral("HDR13"), QStringLiteral("Startrichter"));
        set(QStringLiteral("HDR14"), QStringLiteral("Zielrichter"));
        set(QStringLiteral("HDR15"), QStringLiteral("Chef Zeitnahme"));
        set(QStringLiteral("HDR16"), item(20).isEmpty() ? QString() : QStringLiteral("Homolog Nr."));
    }

    // Surcharges belong to the points of the whole race, so lists of a single run or with time
    // differences keep the empty HDR20 from above. The groups share one line, eight blanks apart.
    if (p.Durchgang == 0 && punkte) {
        QString zeile;
        for (size_t i = 0; i < r.zuschlaege.size(); ++i) {
            if (i > 0)
                zeile += QString(8, u' ');
            zeile += QStringLiteral("Punktezuschlag %1: %2")
                         .arg(r.zuschlaege[i].gruppe, FormatDecimal(r.zuschlaege[i].angewandt, 2));
        }
        set(QStringLiteral("HDR20"), zeile);
    }

    // In these cases one valid run is enough to count as classified; otherwise the overall status
    // decides.
    const bool variante = r.schuelerSkalenwert || (austrian && IsRodelart(b.typ));
    int klassiert = 0;
    for (const auto &e : r.liste)
        if (variante ? gueltigeLaeufe(*e, durchgaenge) > 0 : e->status.IsKlassiert())
            ++klassiert;
    // The three counts always add up: 50 listed with 42 classified leaves 8 for HDR19.
    const int gelistet = int(r.liste.size());
    set(QStringLiteral("HDR17"), FormatZahl(gelistet));
    set(QStringLiteral("HDR18"), FormatZahl(klassiert));
    set(QStringLiteral("HDR19"), FormatZahl(gelistet - klassiert));
    return out;
}

void SetRanglisteReportParams(ReportProject &project, const TBefehlsKontext &c, const TRanglisteErgebnis &r,
                              const TRanglisteZusatz &z)
{
    TBewerb &b = *c.bewerb;
    const TReportParameter werte = RanglisteParameterWerte(b, c.disziplin, r, z, c.austrian);
    TCommonParamOptions common;
    common.datum = TListDatum::Rangliste;
    // The common parameters come first, so that the ranking's own values set below replace them
    // where the names are the same.
    SetCommonReportParams(project, c, common);
    // A combination covers several disciplines, so its title and numbers come from z rather than
    // from the current one.
    if (r.options.ModusKombination) {
        project.setParam(QStringLiteral("BEWERBSBEZEICHNUNG"), b.bname);
        project.setParam(QStringLiteral("DISZIPLIN"), z.kombiTitel);
        project.setParam(QStringLiteral("BEWERBSNUMMER"), z.kombiNummern);
    }
    for (const auto &[name, value] : werte)
        project.setParam(name, value);
    RereadForPrint(b, c);
    SetListenkopfParams(project, c, true);
}

// Turns result and options into a plain list of decisions; ApplyRanglisteReport then acts on them.
// A new layout rule needs its condition here and its effect there.
TRanglisteReportWahl RanglisteReportWahl(const TBewerb &b, int disziplin, const TRanglisteErgebnis &r,
                                         const TRanglisteZusatz &z, bool listHeaderBlank)
{
    TRanglisteReportWahl w;
    const TRanglisteOptions &p = r.options;
    const int durchgaenge = std::max(1, int(b.disziplin[DisziplinSlot(disziplin)].durchgaenge));
    // A list of one run, with a separate report when intermediate times are recorded. Only that
    // report drops the club line.
    if (p.Durchgang != 0) {
        w.report = b.zwischenzeiterfassung ? QStringLiteral("rptRangliste1z") : QStringLiteral("rptRangliste1");
        w.ohneVerein = b.zwischenzeiterfassung && !b.verein_aktiv;
        w.mzAbweichung = p.Berechnungsmodus == 1;
    } else {
        if (p.ModusKombination)
            w.report = QStringLiteral("rptRanglisteKombination");
        else if (durchgaenge > 1 || p.Berechnungsmodus == 1)
            w.report = QStringLiteral("rptRanglisteOffiziell");
        else
            w.report = QStringLiteral("rptRanglisteOffiziell1");
        // The official report for a single run is left out here, so it keeps its layout even
        // without clubs.
        w.ohneVerein = !b.verein_aktiv && w.report != QLatin1String("rptRanglisteOffiziell1");
        w.seiteProGruppe = IsVerbandsartMitPunkten(b.typ) && p.Gruppierung == TGruppierung::Kategorie;
        if (r.zuschlagBerechnet) {
            w.zuschlagSeite = true;
            // Names the band to be emptied, not the one to be shown: FIS races lose BandGF, the
            // others BandGFa.
            w.zuschlagBandAus = !IsFISArt(b.typ) ? QStringLiteral("BandGFa") : QStringLiteral("BandGF");
        }
    }
    w.zwischenzeitReport = w.report == QLatin1String("rptRangliste1z");
    w.fis = IsFISArt(b.typ);
    // With both modes set the partial list wins, and z.mitListenkopf then decides about the
    // header.
    const bool klassenliste = p.ModusKlassenliste && !p.ModusTeilliste;
    w.listenkopfAus = listHeaderBlank || klassenliste || p.ModusJahrgangsliste || p.ModusKombination
        || (p.ModusTeilliste && !z.mitListenkopf);
    w.variante = istVariante(p);
    w.ohneZahlen = p.ModusMannschaftswertung;
    w.laufTexteAus = w.variante && (z.listenDurchgang == 0 || p.ModusKombination);
    w.lauf2TexteAus = durchgaenge < 2;
    w.teamPunkte = p.ModusMannschaftswertung && p.Druckart == 1;
    w.freierListenkopf = b.freien_lk_benutzen;
    return w;
}

// Adapts the loaded report to the decisions in w. One function serves several reports, so a
// component that the current one does not have is skipped.
void ApplyRanglisteReport(TReportRun &run, const TRanglisteReportWahl &w, const TBefehlsKontext &c)
{
    ReportProject &project = run.project();
    const QString page = w.report + QStringLiteral(".Page1.");
    auto find = [&](const QString &name) { return project.findComponent(page + name); };
    auto setText = [&](const QString &name, const QString &text) {
        if (Component *c = find(name))
            c->text = text;
    };
    if (w.ohneVerein) {
        // Takes the club line out of each participant: the bands lose 4 mm, though never going
        // below zero, and the two text fields lose their data.
        for (const QString &band : {QStringLiteral("Teilnehmer"), QStringLiteral("DataBand1")})
            if (Component *c = find(band))
                c->height = std::max(0.0, c->height - VierMillimeter);
        for (const QString &t : {QStringLiteral("DataText6"), QStringLiteral("DataText81")})
            if (Component *c = find(t))
                c->dataField.clear();
        if (!w.zwischenzeitReport)
            setText(QStringLiteral("Text5"), LoadStr(Msg::SpalteTeilnehmer));
    }
    if (w.mzAbweichung)
        setText(QStringLiteral("Text18"), LoadStr(Msg::SpalteMZAbweichung));
    // Reports whose names begin with "rptRangliste1", the one with intermediate times included,
    // keep the page break setting of their layout.
    if (Component *band1 = find(QStringLiteral("Band1")); band1 && !w.report.startsWith(QLatin1String("rptRangliste1")))
        band1->startNewPage = w.seiteProGruppe;
    // The band is looked up only once the surcharge page has been attached.
    if (w.zuschlagSeite && project.attachPage(w.report, QStringLiteral("Zuschlag")))
        if (Component *b = project.findComponent(QStringLiteral("Zuschlag.") + w.zuschlagBandAus))
            b->setEmptyBandStyle();
    if (w.fis) {
        setText(QStringLiteral("Text23"), LoadStr(Msg::KopfTDFIS));
        // The condition is redirected only where the layout has one; a text without a condition
        // stays that way.
        if (Component *c = find(QStringLiteral("Text23")); c && !c->needs.isEmpty())
            c->needs = QStringLiteral("Param.HDR21");
        if (Component *c = find(QStringLiteral("DataTextSR")))
            c->dataField = QStringLiteral("Param.HDR21");
    }
    if (w.listenkopfAus)
        if (Component *c = find(QStringLiteral("Band3")))
            c->setEmptyBandStyle();
    // Overwrites the counts set by SetRanglisteReportParams, which therefore has to run earlier.
    if (w.ohneZahlen)
        for (const char *n : {"HDR17", "HDR18", "HDR19"})
            project.setParam(QLatin1String(n), QString());
    // The runs' lines go as a whole, values with their captions: a one-run discipline has no
    // second run, whatever its header still holds.
    if (w.variante && w.laufTexteAus)
        ClearLaufListenkopfParams(project, 1);
    if ((w.variante && w.laufTexteAus) || w.lauf2TexteAus)
        ClearLaufListenkopfParams(project, 2);
    if (w.teamPunkte) {
        // By race points a team has no gap; its members' column holds their points.
        if (Component *c96 = find(QStringLiteral("DataText96")))
            project.removeComponent(c96);
        setText(QStringLiteral("txtTeamDiff"), QString());
        setText(QStringLiteral("txtWertung"), LoadStr(Msg::SpaltePunkte));
    }
    if (w.freierListenkopf)
        PlaceFreierListenkopf(project, w.report, QStringLiteral("Page1"), QStringLiteral("Band3"), c);
}

bool PrintRangliste(const TBefehlsKontext &c, const TRanglisteErgebnis &r, const TRanglisteZusatz &z,
                    ReportProject &project)
{
    if (!c.bewerb || !c.settings)
        return false;
    TBewerb &b = *c.bewerb;
    const int d = DisziplinIndex(c.disziplin);
    // The helpers below get a copy whose discipline is normalised, so that they all work with the
    // same index as d.
    TBefehlsKontext listContext = c;
    listContext.disziplin = d;
    const TRanglisteReportWahl wahl = RanglisteReportWahl(b, d, r, z, ListHeaderBlank(&b, d));
    TRanglisteDruck druck = RanglisteDruckAus(listContext, r.options, r);
    druck.zwischenzeitReport = wahl.zwischenzeitReport;
    // The user's setting can lower the number of decimals but not raise it: a discipline with 3
    // and a setting of 2 print 2.
    druck.dezimalenMax =
        std::min(ZeitDezimalenKombiMax(d, r.options.ModusKombination, z.kombiDisziplinen), c.settings->TimeDecimals);
    for (int n = 0; n < 3; ++n)
        druck.dezimalenKombi[size_t(n)] =
            std::min(ZeitDezimalenKombi(n + 1, z.kombiDisziplinen), c.settings->TimeDecimals);

    TReportRun run(wahl.report, project);
    SetRanglisteReportParams(project, listContext, r, z);
    ApplyRanglisteReport(run, wahl, listContext);
    // Picks the band that starts a group. A plain FIS ranking uses the participant band instead.
    const bool bandGruppe =
        !IsFISArt(b.typ) || r.options.ModusKlassenliste || r.options.ModusTeilliste || r.options.ModusJahrgangsliste;
    if (Component *band =
            project.findComponent(wahl.report + QStringLiteral(".Page1.")
                                  + (bandGruppe ? QStringLiteral("Band1") : QStringLiteral("Teilnehmer")))) {
        druck.seitenBand = band;
        // Remembers the page break as ApplyRanglisteReport has just set it, so this must not move
        // ahead of that call.
        druck.seitenBandNeueSeite = band->startNewPage;
    }
    // Has to live until run() returns, since the run reads its rows from it.
    TRanglisteVerbindungen verbindungen(r, druck);
    verbindungen.addTo(run);
    run.preparePages(listContext, {QStringLiteral("Zuschlag")});
    return run.run();
}

// Returns the calculation as a function, so that RunRanglisteCommand can be given another one. The
// dialogs object is made anew for each call, with that call's context.
TRanglisteBuilder ProgramRanglisteBuilder()
{
    return [](const TBefehlsKontext &c, const TRanglisteOptions &p) {
        TProgramRanglisteDialoge dialoge(c);
        return BuildRangliste(c, p, dialoge);
    };
}

// Default scale values, women first and men second, both computed from the same loaded rows.
// Without a database or competition both are 0.
std::pair<int, int> SkalenwertVorgaben(const TBefehlsKontext &c)
{
    if (!c.dm || !c.bewerb)
        return {0, 0};
    const std::vector<TPunkteZeile> rows = LoadSkalenPunkte(c.dm->cxnBewerb(), *c.bewerb, c.disziplin);
    return {ScaleValueFromPoints(AverageBestFivePoints(rows, QStringLiteral("W"))),
            ScaleValueFromPoints(AverageBestFivePoints(rows, QStringLiteral("M")))};
}

void RunRanglisteCommand(const TRanglisteBuilder &build, QWidget *parent, ReportProject &project)
{
    TBefehlsKontext c = CurrentBefehlsKontext();
    if (!c.bewerb || !c.dm || !build)
        return;
    c.disziplin = DisziplinIndex(c.disziplin);
    try {
        // Repeats only for Retry: the elimination window is shown if the timing services exist,
        // then the dialog opens again with fresh options.
        for (;;) {
            TRanglisteOptions p;
            const TModalResult res =
                RunRanglisteDialog(RanglisteKontextAus(c), p, parent, [&c] { return SkalenwertVorgaben(c); });
            if (res == TModalResult::Retry) {
                if (TTimingServices *timing = TimingServices())
                    timing->ShowAusscheidung();
                continue;
            }
            if (res != TModalResult::Yes)
                return;
            // True ends the command here, before the list date is stamped or anything is
            // calculated.
            if (EnsureListHeader(c))
                return;
            TBewerb &b = *c.bewerb;
            const int d = DisziplinIndex(c.disziplin);
            StampListDate(c, b.disziplin[size_t(d)].datum_rangliste);
            const int typ = b.typ;
            // Set after the dialog, so for these Austrian competitions it holds whatever the user
            // chose there.
            if (c.austrian && (IsSchuelerOderBesterDG(typ) || IsVereinsart(typ)))
                p.OhneRennpunkte = true;
            TRanglisteErgebnis r;
            {
                // The block gives the normal cursor back before printing begins.
                WaitCursor wait;
                r = build(c, p);
            }
            // A cancelled calculation ends without a message. The empty braces pass default
            // extras, so no combination titles come from this command.
            if (!r.abgebrochen)
                PrintRangliste(c, r, {}, project);
            return;
        }
    } catch (const std::exception &e) {
        // Errors from the dialog, the calculation and the printing all end up here as one message.
        UserDialogs::showError(MessageOf(e));
    }
}
