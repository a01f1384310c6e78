/*
 * Builds the certificates of one discipline, from its ranking or, while runs are still open, from
 * its start list, and prints them or writes them to a text file. LoadUrkundenWahl settles
 * beforehand which source applies and which groupings and sort orders are offered, and small
 * helpers turn typed text into count, offsets and file name. PrintUrkunden takes the answers,
 * builds the rows and leaves through the export or through a report fed by TUrkundenVerbindung.
 * That connection only points at the ranking or list, so the built rows must stay alive until the
 * report run is over.
 */
#include "results/output/PrintUrkunden.h"

#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ErrorText.h"
#include "core/FileUtils.h"
#include "core/ListUtils.h"
#include "core/ResourceStrings.h"
#include "core/Settings.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"
#include "results/output/PrintStartliste.h"
#include "results/ranking/ErgebnisText.h"
#include "results/ranking/RanglisteCore.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

using namespace Rpt;

namespace {

int zaehle(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {})
{
    return DbScalar(db, sql, binds).toInt();
}

// Yes means the user does not want to go on with the unfinished run; LoadUrkundenWahl turns it
// into Retry.
bool fragtAusscheidung(int durchgang)
{
    return UserDialogs::message(LoadStrFmt(Msg::AchtungDurchgangNichtAbgeschlossen, {durchgang}),
                                UserDialogs::Icon::Question, UserDialogs::Yes | UserDialogs::No)
        == UserDialogs::Yes;
}

} // namespace

TUrkundenKontext UrkundenKontextAus(const TBefehlsKontext &c)
{
    TUrkundenKontext k;
    k.rangliste = RanglisteKontextAus(c);
    // Set after the ranking context is built, which leaves it off. It keeps ListenPruefung from
    // asking its own question about run 1 and takes the team grouping out of the offer.
    k.rangliste.pruef.fuerUrkunden = true;
    k.anzahl = c.settings->CertificateCount;
    k.xOffset = c.settings->CertificateXOffset;
    k.yOffset = c.settings->CertificateYOffset;
    k.bewerb = c.bewerb;
    k.datenVerzeichnis = c.settings->DataDir;
    const TDisziplin &dz = c.bewerb->disziplin[DisziplinSlot(c.disziplin)];
    k.unterzeichnet = dz.ListenkopfItem(55);
    k.funktion = dz.ListenkopfItem(56);
    return k;
}

// Walks the runs upwards and stops at the first incomplete one, so a complete run 3 behind an
// incomplete run 2 does not count. Example outside the best-run types: with 10 active and 2 rows
// above ErgGueltig in run 1, run 2 is complete from 10 - 2 = 8 result rows on.
int LetzterKompletterLauf(const QSqlDatabase &db, int typ, int disziplin, int durchgaenge, int aktive)
{
    const bool bestRun = IsBesterDGArt(typ);
    int letzter = -1;
    for (int n = 1; n <= durchgaenge; ++n) {
        // In the best-run types a failed run does not put anyone out, so only those who did not
        // start in run 1 are missing from run 2 on. For run 1 itself nothing is subtracted.
        const int s = bestRun && n > 1
            ? zaehle(db,
                     QStringLiteral("SELECT COUNT(*) FROM tblZeit WHERE disziplin = ? AND durchgang = 1 "
                                    "AND ergcode = ?"),
                     {disziplin, int(ErgNichtAmStart)})
            : 0;
        // Counts the rows of the earlier runs only. For n = 1 there are none, so run 1 needs a
        // result for each active participant.
        const int f = bestRun ? 0
                              : zaehle(db,
                                       QStringLiteral("SELECT COUNT(*) FROM tblZeit WHERE disziplin = ? "
                                                      "AND durchgang < ? AND ergcode > ?"),
                                       {disziplin, n, int(ErgGueltig)});
        const int r = zaehle(db,
                             QStringLiteral("SELECT COUNT(*) FROM tblZeit WHERE disziplin = ? AND durchgang = ? "
                                            "AND ergcode IS NOT NULL"),
                             {disziplin, n});
        if (r < aktive - f - s)
            break;
        letzter = n;
    }
    return letzter;
}

TUrkundenWahl LoadUrkundenWahl(const TUrkundenKontext &k)
{
    TUrkundenWahl w;
    // Preset to No, so an early return without another result means that the dialog does not open.
    w.result = TModalResult::No;
    const TListenPruefKontext &pk = k.rangliste.pruef;
    const int d = DisziplinIndex(pk.disziplin);
    const int aktive =
        zaehle(pk.db, QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE ") + AktivColumns[size_t(d)]);
    if (aktive == 0) {
        UserDialogs::message(LoadStr(Msg::KeineAktivenTeilnehmer), UserDialogs::Icon::Information);
        return w;
    }

    TRanglisteWahl rw = LoadRanglisteWahl(k.rangliste);
    if (!rw.pruefung.checksPassed) {
        if (rw.pruefung.result != TModalResult::No) {
            w.result = rw.pruefung.result;
            return w;
        }
        // No run finished: the groupings are still offered, for the start list.
        w.vonStartliste = true;
        LoadRanglisteGruppierungen(k.rangliste, rw);
    }
    // The sort choices are copied from the unfiltered groupings and therefore keep the club, which
    // is taken out of the certificate groupings below. The first entry gives way to the empty
    // value, meaning the order of the grouping.
    w.sortierungen.assign(rw.gruppierungen.begin(), rw.gruppierungen.end());
    if (!w.sortierungen.empty())
        w.sortierungen[0] = std::nullopt;
    w.sortierung = std::nullopt;
    w.gruppierung = rw.gruppierung;
    w.gruppierungen = rw.gruppierungen;
    std::erase(w.gruppierungen, TGruppierung::Verein);
    // The preselection comes from the unfiltered list, so it can be missing after the removal. The
    // first remaining grouping then takes its place.
    if (!IsGruppierungIn(w.gruppierungen, w.gruppierung))
        w.gruppierung = w.gruppierungen.empty() ? TGruppierung::Keine : w.gruppierungen.front();

    w.letzterKompletterLauf = LetzterKompletterLauf(pk.db, pk.typ, d, std::max(1, pk.durchgaenge), aktive);
    // Also reached when no run is finished, so the question is asked here once for both cases.
    // With 2 runs and run 1 complete it names run 2; with -1 the lower bound makes it run 1. Yes
    // leaves with Retry, No goes on with the start list.
    if (w.letzterKompletterLauf < std::max(1, pk.durchgaenge)) {
        if (fragtAusscheidung(std::max(1, w.letzterKompletterLauf + 1))) {
            w.result = TModalResult::Retry;
            return w;
        }
        w.vonStartliste = true;
    }
    w.ready = true;
    w.result = TModalResult::None;
    return w;
}

bool UrkundenWeiterMoeglich(std::optional<TGruppierung> gruppierung)
{
    return gruppierung != TGruppierung::Mannschaftsgruppe;
}

std::optional<int> UrkundenAnzahlAus(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// Examples: "1,5" gives 1.5, "0,125" gives 12.5, then 12, and so 0.12. A text with both separators
// such as "1.234,5" ends up with two points and is rejected.
std::optional<double> UrkundenVersatzAus(const QString &text)
{
    QString t = text.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    // The default rounding mode rounds halves to the even neighbour.
    return std::nearbyint(v * 100.0) / 100.0;
}

QString UrkundenVersatzText(double cm) { return FormatDecimal(cm, 2); }

QString UrkundenExportDateiname(const QString &bewerbsbezeichnung, const QString &bewerbsdatei)
{
    QString name = EinzeiligeBezeichnung(bewerbsbezeichnung);
    if (name.isEmpty())
        name = QFileInfo(bewerbsdatei).completeBaseName();
    return SafeFileName(name) + QStringLiteral(".txt");
}

// Each grouping other than Gruppe and Keine gets the heading "Klasse", the category included.
// Without a heading both texts are empty, so HDR3 does not print its blanks either.
std::pair<QString, QString> UrkundenGruppenKopf(TGruppierung gruppierung)
{
    QString hdr1;
    if (gruppierung == TGruppierung::Gruppe)
        hdr1 = QStringLiteral("Gruppe");
    else if (gruppierung != TGruppierung::Keine)
        hdr1 = QStringLiteral("Klasse");
    if (hdr1.isEmpty())
        return {};
    return {hdr1 + QStringLiteral(":  "), QString(7, u' ')};
}

// ---------------------------------------------------------------------------------------------

TUrkundenVerbindung::TUrkundenVerbindung(const TRanglisteErgebnis &r, TRanglisteDruck d, int anzahl)
    : ReportConnection(QStringLiteral("rvcxnUrkunden")), m_r(&r), m_d(std::move(d)), m_anzahl(anzahl)
{
    OnGetCols = [](ColumnWriter &w) { DeclareRanglisteColumns(w); };
    // The team anchor goes back together with the row, so that a second pass over the rows starts
    // from the same state as the first.
    OnFirst = [this] {
        Zeile = 0;
        m_teamAnker = 0;
    };
    OnNext = [this] { ++Zeile; };
    // The bounds test must come first, because the second test reads the entry. Everything after
    // the first unclassified entry is cut off, which relies on the classified ones standing in
    // front.
    OnEOF = [this] { return Zeile >= int(m_r->liste.size()) || !m_r->liste[size_t(Zeile)]->status.IsKlassiert(); };
    // Leaves out single rows without ending the pass, unlike OnEOF: after a re-sort, entries
    // within the count can follow others beyond it.
    OnValidateRow = [this] { return ValidateUrkundeRow(*m_r, Zeile, m_anzahl); };
    OnGetRow = [this](RowWriter &w) { WriteRanglisteRow(*m_r, m_d, Zeile, true, m_teamAnker, w); };
}

TUrkundenVerbindung::TUrkundenVerbindung(const TStartlisteList &list)
    : ReportConnection(QStringLiteral("rvcxnUrkunden")), m_list(&list)
{
    // The start list's certificate rows, under this connection's name.
    auto rows = std::make_shared<TStartlisteUrkundenConnection>(name, list);
    // Both handlers hold `rows` by shared pointer, so the inner connection lives as long as they
    // do.
    OnGetCols = [rows](ColumnWriter &w) { rows->OnGetCols(w); };
    OnFirst = [this] { Zeile = 0; };
    OnNext = [this] { ++Zeile; };
    OnEOF = [this] { return Zeile >= int(m_list->size()); };
    OnValidateRow = [this] { return Zeile >= 0 && Zeile < int(m_list->size()); };
    OnGetRow = [this, rows](RowWriter &w) {
        // The inner connection is never stepped itself; it has to be put on this connection's row
        // before each write.
        rows->Zeile = Zeile;
        rows->OnGetRow(w);
    };
}

// ---------------------------------------------------------------------------------------------

TRanglisteErgebnis BuildUrkundenRangliste(const TBefehlsKontext &c, const TUrkundenAuswahl &a,
                                          const TRanglisteBuilder &build)
{
    TRanglisteOptions p;
    p.OhneRennpunkte = true;
    p.RennpunkteGruppierung = TGruppierung::Kategorie;
    p.Durchgang = 0;
    p.Druckart = 0;
    TRanglisteErgebnis sortiert;
    // With a sort order of its own the ranking is built twice: once only to get the order of the
    // groups, once for the ranks that are printed.
    const bool eigeneSortierung = a.sortierung.has_value();
    if (eigeneSortierung) {
        p.Gruppierung = *a.sortierung;
        TRanglisteErgebnis erste = build(c, p);
        sortiert = TakeRangliste(erste);
    }
    p.Gruppierung = a.gruppierung;
    TRanglisteErgebnis r = build(c, p);
    // Tie ranks are filled while the list still stands in the order of its grouping; the re-sort
    // below would tear tied entries apart from their group.
    FillTieRanks(r);
    if (eigeneSortierung) {
        SortRanglisteByList(r, sortiert.liste);
        FreeRangliste(sortiert);
    }
    return r;
}

std::unique_ptr<TStartlisteList> BuildUrkundenStartliste(const TBefehlsKontext &c, const TUrkundenAuswahl &a)
{
    TStartlisteKontext k = StartlisteKontextAus(c.dm->cxnBewerb(), *c.bewerb, c.disziplin, c.settings);
    k.options.StartlisteFuerUrkunden = true;
    auto parameter = [&k](TGruppierung gruppierung) {
        return StartlisteParameterAus(k, gruppierung, 1, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"));
    };
    std::unique_ptr<TStartlisteList> sortiert;
    // As with the ranking, the first list only supplies the order. If either list is missing, the
    // second one keeps the order of its own grouping.
    if (a.sortierung)
        sortiert = BuildStartliste(k.db, parameter(*a.sortierung));
    std::unique_ptr<TStartlisteList> list = BuildStartliste(k.db, parameter(a.gruppierung));
    if (sortiert && list)
        SortStartlisteByList(*list, *sortiert);
    return list;
}

bool PrintUrkunden(const TBefehlsKontext &context, const TUrkundenAuswahl &a, const TRanglisteBuilder &build,
                   ReportProject &project)
{
    if (!context.bewerb || !context.dm)
        return false;
    // Works on a copy so that the discipline can be brought to a valid index once; the builders,
    // the parameters and the array access below all use that same value.
    TBefehlsKontext c = context;
    c.disziplin = DisziplinIndex(c.disziplin);
    TBewerb &b = *c.bewerb;
    const int d = c.disziplin;

    TRanglisteErgebnis r;
    std::unique_ptr<TStartlisteList> list;
    {
        // The wait cursor is confined to the building of the rows and is gone before a message can
        // appear.
        WaitCursor wait;
        if (a.vonStartliste)
            list = BuildUrkundenStartliste(c, a);
        else
            r = BuildUrkundenRangliste(c, a, build);
    }
    // Only the ranking's builder reports a cancelled set-up; `r` stays untouched on the start list
    // path.
    if (!a.vonStartliste && r.abgebrochen)
        return false;

    // The export ends here, before a report run exists, so the offsets and headings have no part
    // in it. Its errors are shown, while those of the report below are passed on to the caller.
    if (!a.exportDatei.isEmpty()) {
        try {
            if (a.vonStartliste)
                ExportStartlisteText(list ? *list : TStartlisteList(), a.exportDatei);
            else
                ExportErgebnisText(a.exportDatei, r, b, d, a.anzahl, ZeitGenauigkeit(*c.settings));
        } catch (const std::exception &e) {
            UserDialogs::message(LoadStrFmt(Msg::FehlerSchreibenDatei, {MessageOf(e)}), UserDialogs::Icon::Error);
            return false;
        }
        UserDialogs::showFileWritten(a.exportDatei);
        return true;
    }

    // The connection outlives the run, which removes it when it goes.
    std::unique_ptr<TUrkundenVerbindung> verbindung;
    const QString report = QStringLiteral("rptUrkunden");
    TReportRun run(report, project);
    TCommonParamOptions common;
    common.which = cpBewerbsbezeichnung | cpDisziplin | cpDatumOrt | cpDruckzeit;
    common.datum = TListDatum::Rangliste;
    common.bezeichnungEinzeilig = true;
    SetCommonReportParams(project, c, common);
    const auto [hdr1, hdr3] = UrkundenGruppenKopf(a.gruppierung);
    const TDisziplin &dz = b.disziplin[size_t(d)];
    project.setParam(QStringLiteral("HDR1"), hdr1);
    project.setParam(QStringLiteral("HDR3"), hdr3);
    project.setParam(QStringLiteral("HDR2"), dz.ListenkopfItem(55));
    project.setParam(QStringLiteral("HDR10"), dz.ListenkopfItem(56));
    if (Component *region = project.findComponent(report + QStringLiteral(".Page1.Region1"))) {
        // The offsets are in centimetres and the region is placed in inches: 2 cm become about
        // 0.787. Without that region in the report they have no effect.
        region->top = a.yOffset / 2.54;
        region->left = a.xOffset / 2.54;
    }

    if (a.vonStartliste) {
        // Static because the connection keeps a pointer to the list; a temporary would be gone
        // before the run reads it.
        static const TStartlisteList leer;
        verbindung = std::make_unique<TUrkundenVerbindung>(list ? *list : leer);
    } else {
        verbindung = std::make_unique<TUrkundenVerbindung>(r, RanglisteDruckAus(c, r.options, r), a.anzahl);
    }
    // The connection must be known to the run before the pages are prepared and printed.
    run.addConnection(verbindung.get());
    run.preparePages(c);
    return run.run();
}
