/*
 * Takes the combination ranking from its dialog to the printed list. RunKombinationswertungCommand
 * loads the options, asks for the disciplines, lets BuildKombinationswertung compute the result
 * and passes it to PrintKombinationswertung. That function adds only the combination's
 * disciplines, title and numbers and leaves the printing to PrintRangliste.
 */
#include "results/output/PrintKombinationswertung.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/ErrorText.h"
#include "core/GlobalVars.h"
#include "core/ListUtils.h"
#include "core/Services.h"
#include "core/TimeUtils.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"
#include "results/output/KombinationswertungDialog.h"
#include "results/output/PrintMannschaftswertung.h"
#include "results/output/PrintRangliste.h"

bool PrintKombinationswertung(const TBefehlsKontext &c, const TRanglisteErgebnis &r,
                              const TKombiDisziplinen &disziplinen, Rpt::ReportProject &project)
{
    if (!c.bewerb)
        return false;
    TRanglisteZusatz z;
    z.kombiDisziplinen = disziplinen;
    z.kombiTitel = KombinationTitel(*c.bewerb, disziplinen);
    z.kombiNummern = KombinationNummern(*c.bewerb, disziplinen);
    return PrintRangliste(c, r, z, project);
}

void RunKombinationswertungCommand(const TRanglisteLauf &lauf, TRanglisteDialoge &dialoge, QWidget *parent,
                                   Rpt::ReportProject &project)
{
    TBefehlsKontext c = CurrentBefehlsKontext();
    if (!c.bewerb || !c.dm || !lauf)
        return;
    // Normalised once in the local copy, so that all later steps use the same index.
    c.disziplin = DisziplinIndex(c.disziplin);
    try {
        for (;;) {
            const TRanglisteKontext k = RanglisteKontextAus(c);
            const TRanglisteWahl wahl = LoadRanglisteWahl(k);
            if (!wahl.pruefung.checksPassed) {
                // The user chose to finish the run first: the eliminations, then the dialog again.
                if (wahl.pruefung.result != TModalResult::Retry)
                    return;
                if (TTimingServices *timing = TimingServices())
                    timing->ShowAusscheidung();
                // Starts over with freshly loaded options, because the eliminations can change
                // what the checks find.
                continue;
            }
            std::array<TKombiEintrag, DisziplinCount> eintraege;
            {
                // The block ends the wait cursor before the dialog opens.
                WaitCursor wait;
                for (int d = 0; d < DisziplinCount; ++d) {
                    eintraege[size_t(d)].name = c.bewerb->disziplin[size_t(d)].ListenkopfItem(LkDisziplinName);
                    eintraege[size_t(d)].komplett = IsDisziplinKomplett(c.dm->cxnBewerb(), *c.bewerb, d);
                }
            }
            TKombinationswertung dlg(eintraege, wahl, parent);
            dlg.exec();
            // The list header is only asked for after Yes; a true result ends the command.
            if (dlg.Result() != TModalResult::Yes || EnsureListHeader(c))
                return;
            const TKombiDisziplinen disziplinen = dlg.Disziplinen();
            TKombinationErgebnis k2;
            {
                WaitCursor wait;
                k2 = BuildKombinationswertung(c, dlg.Options(), disziplinen, lauf, dialoge);
            }
            // Tested before the empty list, so that a cancelled computation does not also report
            // that nobody is classified.
            if (k2.abgebrochen)
                return;
            if (k2.rangliste.liste.empty()) {
                UserDialogs::message(KeineKlassiertenText(), UserDialogs::Icon::Information);
                return;
            }
            PrintKombinationswertung(c, k2.rangliste, disziplinen, project);
            return;
        }
    } catch (const std::exception &e) {
        UserDialogs::showError(MessageOf(e));
    }
}
