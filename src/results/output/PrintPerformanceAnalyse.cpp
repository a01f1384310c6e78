/*
 * Prints the split-time analysis of one run and drives the command behind it. The command opens
 * the dialog, repeats it after a visit to the eliminations, and passes the chosen settings on to
 * the print. Printing loads the analysed list, wraps it in a TPerformanceConnection that turns
 * entries into report rows, and collects the header texts. A callback adapts the run's page and
 * gives the connection the bands it switches while writing, so page and rows are tied together
 * through those pointers.
 */
#include "results/output/PrintPerformanceAnalyse.h"

#include "core/ListUtils.h"
#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/ErrorText.h"
#include "core/KlassenUtils.h"
#include "core/Services.h"
#include "core/Settings.h"
#include "core/TimeUtils.h"
#include "platform/SqliteCollation.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"
#include "results/output/PerformanceAnalyseDialog.h"

#include <algorithm>

using namespace Rpt;

namespace {
// "K.Technik" → "K. Technik": the list-header dialogs store names with the initial's dot.
QString mitBlank(const QString &name) { return name.left(2) + u' ' + name.mid(2); }
} // namespace

QString StreckenText(const TStreckenLaengen &l)
{
    QStringList teile;
    // The explicit std::pair in the first entry fixes the element type for the other two.
    for (auto [s, name] :
         {std::pair{AbschnittS1, "Start - Zw1"}, {AbschnittS2, "Start - Zw2"}, {AbschnittSZ, "Start - Ziel"}})
        if (l[size_t(s)] > 0)
            teile << QStringLiteral("%1 %2 m").arg(QLatin1String(name)).arg(l[size_t(s)]);
    return teile.isEmpty() ? QString() : QStringLiteral("Streckenlängen: ") + teile.join(QStringLiteral(",  "));
}

TReportParameter PerformanceParameterWerte(const TBewerb &b, int disziplin, int durchgang, bool austrian)
{
    TReportParameter out;
    auto set = [&out](const QString &name, const QString &v) { out.append({name, v}); };
    const size_t d = DisziplinSlot(disziplin);
    const TDisziplin &dz = b.disziplin[d];
    auto item = [&dz](int n) { return dz.ListenkopfItem(n); };
    // A stored run count of 0 is treated as one run, which keeps the number out of the title and
    // HDR9 empty.
    const int durchgaenge = std::max(1, int(dz.durchgaenge));

    QString titel = QStringLiteral("Zwischenzeit-Analyse nach Rang");
    if (durchgaenge > 1)
        titel += u' ' + QString::number(durchgang);
    set(QStringLiteral("DURCHGANG"), titel);
    set(QStringLiteral("HDR1"), mitBlank(item(5)));
    set(QStringLiteral("HDR20"), QString());
    // With two characters or fewer there is no name after the initial, and mitBlank would add a
    // stray blank. "K.Technik" with "X" in item 4 becomes "K. Technik (X)".
    QString hdr21 = item(3).size() > 2 ? mitBlank(item(3)) : item(3);
    if (!item(4).isEmpty())
        hdr21 += QStringLiteral(" (") + item(4) + u')';
    set(QStringLiteral("HDR21"), hdr21);
    // Two empty items give an empty text and not a lone slash; with one of them set the slash
    // stays, as in "12 / ".
    auto paar = [&item](int a, int c) {
        return item(a).isEmpty() && item(c).isEmpty() ? QString() : QStringLiteral("%1 / %2").arg(item(a), item(c));
    };
    set(QStringLiteral("HDR8"), paar(29, 30));
    set(QStringLiteral("HDR9"), durchgaenge > 1 ? paar(40, 41) : QString());
    // Both branches set HDR10 to HDR16, with empty text where a label does not apply. Outside FIS,
    // HDR12 names the assistant only for the Austrian variant, a competition type within the given
    // range and the first two discipline slots; the homologation label needs a value in item 20.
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
            austrian && b.typ >= BaAllgemeinMitPunkten && b.typ <= BaSchuelerOhnePunkte && d <= 1
                ? QStringLiteral("SR-Assistent")
                : QStringLiteral("Streckenchef"));
        set(QStringLiteral("HDR13"), QStringLiteral("Startrichter"));
        set(QStringLiteral("HDR14"), QStringLiteral("Zielrichter"));
        set(QStringLiteral("HDR15"), QStringLiteral("Chef Zeitnahme"));
        set(QStringLiteral("HDR16"), item(20).isEmpty() ? QString() : QStringLiteral("Homolog Nr."));
    }
    return out;
}

std::vector<TPersonPerformance> LoadPerformance(const TBefehlsKontext &c, const TPerformanceAuswahl &a)
{
    if (!c.bewerb || !c.dm)
        return {};
    const QSqlDatabase db = c.dm->cxnBewerb();
    TPerformanceOptionen o;
    o.zwischenzeiten = c.bewerb->zwischenzeiterfassung;
    o.setzeZw2 = a.setzeZw2;
    o.laengen = a.laengen;
    // Without settings the defaults of the options stay in force. PrintPerformanceAnalyse demands
    // settings before it comes here.
    if (c.settings) {
        o.timeDecimals = c.settings->TimeDecimals;
        o.dezimalen = ZeitDezimalen(c.disziplin, o.timeDecimals);
    }
    return BuildPerformance(ReadPerformanceTeilnehmer(db, c.disziplin, a.gruppierung),
                            ReadPerformanceLaeufe(db, c.disziplin, a.durchgang), o);
}

// Keeps a reference to the list, so the caller's vector must outlive the connection. The lambdas
// capture this, so a copied connection would still call back into the first object.
TPerformanceConnection::TPerformanceConnection(const std::vector<TPersonPerformance> &liste, bool zwischenzeiten,
                                               int dezimalen, TZeitGenauigkeit genauigkeit)
    : TListConnection(QStringLiteral("rvcxnPerformanceAnalyse")), m_liste(liste), m_zwischenzeiten(zwischenzeiten),
      m_dezimalen(dezimalen), m_genauigkeit(genauigkeit)
{
    for (const QString &s : PerformanceSpalten())
        columns.append({s, s == QLatin1String("stn") ? ColumnType::Integer : ColumnType::Text, 4});
    count = [this] { return int(m_liste.size()); };
    writeRow = [this](int i, RowWriter &w) {
        if (i < 0 || i >= int(m_liste.size()))
            return;
        const TPersonPerformance &e = m_liste[size_t(i)];
        if (m_seitenBand)
            m_seitenBand->startNewPage = false;
        // Switched off with the first row of the second group, before that group's headings
        // print: a first group of one row still shows it. Groups are the engine's, by folded text.
        if (m_band4 && i > 0 && SqliteCollation::Compare(m_liste[size_t(i) - 1].grp, e.grp) != 0)
            m_band4->setEmptyBandStyle();
        // The texts come without the start number, which is put in after the second one and so
        // fills the third column; "stn" has to stand there, or the values shift against their
        // types.
        const QStringList texte = PerformanceZeile(e, m_zwischenzeiten, m_dezimalen, m_genauigkeit);
        for (int n = 0; n < texte.size(); ++n) {
            w.writeText(texte[n]);
            if (n == 1)
                w.writeInteger(e.startnr);
        }
    };
}

// Needs the page of the current run, since the bands are kept as raw pointers into it. A missing
// page or band leaves a null pointer, which the row writer skips.
void TPerformanceConnection::setPage(Component *page, bool fis)
{
    m_seitenBand = page ? page->find(fis ? QStringLiteral("Teilnehmer") : QStringLiteral("Band1")) : nullptr;
    m_band4 = page ? page->find(QStringLiteral("Band4")) : nullptr;
}

bool PrintPerformanceAnalyse(const TBefehlsKontext &c, const TPerformanceAuswahl &a, ReportProject &project)
{
    if (!c.bewerb || !c.dm || !c.settings)
        return false;
    TBewerb &b = *c.bewerb;
    // The copy carries the converted discipline index, so loading, decimals and parameters agree
    // on it while the caller's context stays unchanged.
    TBefehlsKontext k = c;
    k.disziplin = DisziplinIndex(c.disziplin);
    std::vector<TPersonPerformance> liste;
    {
        WaitCursor wait;
        liste = LoadPerformance(k, a);
    }
    const bool fis = IsFISArt(b.typ);
    TPerformanceConnection verbindung(liste, b.zwischenzeiterfassung,
                                      ZeitDezimalen(k.disziplin, c.settings->TimeDecimals),
                                      ZeitGenauigkeit(*c.settings));

    TReportAuftrag auftrag;
    auftrag.report = PerformanceReport;
    auftrag.kontext = k;
    TCommonParamOptions common;
    common.datum = TListDatum::Rangliste;
    common.datumNull = TDatumNull::Heute;
    auftrag.common = common;
    for (const auto &p : PerformanceParameterWerte(b, k.disziplin, a.durchgang, k.austrian))
        auftrag.parameter.append(p);
    auftrag.parameter.append({QStringLiteral("STRECKEN"), StreckenText(a.laengen)});
    RereadForPrint(b, c);
    SetListenkopfParams(project, k, true);
    auftrag.connections = {&verbindung};
    auftrag.anpassen = [&verbindung, fis](TReportRun &run) {
        Component *page = run.page();
        if (!page)
            return;
        if (fis) {
            // For FIS the label and the data field both move to HDR21. needs is redirected only
            // where one was set, so a text without a condition gains none.
            if (Component *t = page->find(QStringLiteral("Text23"))) {
                t->text = QStringLiteral("TD-FIS");
                if (!t->needs.isEmpty())
                    t->needs = QStringLiteral("Param.HDR21");
            }
            if (Component *t = page->find(QStringLiteral("DataTextSR")))
                t->dataField = QStringLiteral("Param.HDR21");
        }
        // The officials stand in the result list; the analysis prints without them.
        if (Component *band = page->find(QStringLiteral("Band3")))
            band->setEmptyBandStyle();
        verbindung.setPage(page, fis);
    };
    return RunReport(auftrag, project);
}

void RunPerformanceAnalyseCommand(QWidget *parent, ReportProject &project)
{
    TBefehlsKontext c = CurrentBefehlsKontext();
    if (!c.bewerb || !c.dm)
        return;
    c.disziplin = DisziplinIndex(c.disziplin);
    try {
        for (;;) {
            // Made anew in each round, so a repeated dialog starts from the defaults and not from
            // the choice before.
            TPerformanceAuswahl a;
            const TModalResult res = RunPerformanceAnalyseDialog(PerformanceKontextAus(c), a, parent);
            // Without a timing service nothing is shown and the dialog opens again. Any result
            // other than Retry ends the command, and only Yes prints first.
            if (res == TModalResult::Retry) {
                if (TTimingServices *timing = TimingServices())
                    timing->ShowAusscheidung();
                continue;
            }
            if (res == TModalResult::Yes)
                PrintPerformanceAnalyse(c, a, project);
            return;
        }
    } catch (const std::exception &e) {
        UserDialogs::showError(MessageOf(e));
    }
}
