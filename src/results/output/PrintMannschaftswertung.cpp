/*
 * Prints the team ranking in two stages. A first engine run with the options of TTeamwertVormaske
 * supplies the teams to choose from; each confirmed choice in TTeamwertung then starts a second
 * run, whose result PrintMannschaftswertung prints. The report set-up is shared with the
 * individual ranking and adjusted for teams.
 */
#include "results/output/PrintMannschaftswertung.h"

#include "core/BewerbUnit.h"
#include "core/ErrorText.h"
#include "core/GlobalVars.h"
#include "core/ListUtils.h"
#include "core/Services.h"
#include "core/Settings.h"
#include "core/TimeUtils.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"
#include "results/output/MannschaftswertungDialog.h"
#include "results/output/PrintRangliste.h"
#include "results/output/RanglisteRows.h"

#include <algorithm>

using namespace Rpt;

bool PrintMannschaftswertung(const TBefehlsKontext &c, const TRanglisteErgebnis &r, ReportProject &project)
{
    if (!c.bewerb || !c.settings)
        return false;
    TBewerb &b = *c.bewerb;
    const int d = DisziplinIndex(c.disziplin);
    // Begins with the settings of the individual ranking; the assignments below replace those that
    // do not suit the team report.
    TRanglisteReportWahl wahl = RanglisteReportWahl(b, d, r, {}, ListHeaderBlank(&b, d));
    wahl.report = MannschaftswertungReport;
    wahl.zwischenzeitReport = false;
    wahl.ohneVerein = false;
    wahl.mzAbweichung = false;
    // Team groups break the page themselves (forcepage); one page per team would be too many.
    wahl.seiteProGruppe = false;
    wahl.zuschlagSeite = false;
    // The context is const, so the normalised discipline goes into a copy, which all further steps
    // must use.
    TBefehlsKontext listContext = c;
    listContext.disziplin = d;
    TRanglisteDruck druck = RanglisteDruckAus(listContext, r.options, r);
    druck.teamGewertet = r.options.IsGewertet;

    TReportRun run(wahl.report, project);
    SetRanglisteReportParams(project, listContext, r);
    ApplyRanglisteReport(run, wahl, listContext);
    // The band's own page-break setting is handed over along with the band. A report without this
    // band leaves both fields at their defaults.
    if (Component *band = project.findComponent(wahl.report + QStringLiteral(".Page1.Band1"))) {
        druck.seitenBand = band;
        druck.seitenBandNeueSeite = band->startNewPage;
    }
    // `druck` has to be complete by now, because the connections are built from it.
    TRanglisteVerbindungen verbindungen(r, druck);
    verbindungen.addTo(run);
    run.preparePages(listContext);
    return run.run();
}

void RunMannschaftswertungCommand(const TRanglisteLauf &lauf, TRanglisteDialoge &dialoge, QWidget *parent,
                                  ReportProject &project)
{
    TBefehlsKontext c = CurrentBefehlsKontext();
    if (!c.bewerb || !c.dm || !lauf)
        return;
    c.disziplin = DisziplinIndex(c.disziplin);
    try {
        for (;;) {
            TModalResult res = TModalResult::Cancel;
            TRanglisteOptions p;
            int selektion = 0;
            {
                // The dialog lives only in this block, so its values are copied out before the
                // engine runs. If the checks fail it is not shown, and Result() alone decides how
                // to go on.
                TTeamwertVormaske dlg(RanglisteKontextAus(c), parent);
                if (dlg.ChecksPassed()) {
                    dlg.exec();
                    p = dlg.Options();
                    selektion = dlg.Selektion();
                }
                res = dlg.Result();
            }
            if (res == TModalResult::Retry) {
                if (TTimingServices *timing = TimingServices())
                    timing->ShowAusscheidung();
                continue;
            }
            if (res != TModalResult::Yes || EnsureListHeader(c))
                return;
            // The F-value must be settled before the first run, since `p` is the basis of both
            // runs.
            if (!EnsureFWert(c, c.disziplin, p, dialoge))
                return;
            TDisziplin &dz = c.bewerb->disziplin[size_t(c.disziplin)];
            StampListDate(c, dz.datum_rangliste);
            TRanglisteErgebnis erster;
            {
                WaitCursor wait;
                erster = lauf(c, p);
            }
            if (erster.abgebrochen)
                return;
            // The coarser precision wins: a result with 2 decimals under a setting of 3 is shown
            // with 2.
            TMannschaftAuswahl auswahl = BuildMannschaftAuswahl(
                erster, std::min(erster.zeitDezimalen, c.settings->TimeDecimals), ZeitGenauigkeit(*c.settings));
            if (auswahl.Leer()) {
                UserDialogs::showError(KeineKlassiertenText());
                return;
            }
            auswahl.SelectFirst(selektion);
            TTeamwertung sel(auswahl, parent);
            // The selection comes back after each print, so several lists can be printed from one
            // first run; anything but Yes ends the loop.
            while (sel.exec() == QDialog::Accepted && sel.Result() == TModalResult::Yes) {
                TRanglisteErgebnis r;
                {
                    WaitCursor wait;
                    // Computes afresh from `p` and the selection; `erster` only served to build
                    // the choice.
                    r = lauf(c, MannschaftZweiterLauf(p, auswahl, sel.AlleAusgeben()));
                }
                PrintMannschaftswertung(c, r, project);
            }
            return;
        }
    } catch (const std::exception &e) {
        UserDialogs::showError(MessageOf(e));
    }
}
