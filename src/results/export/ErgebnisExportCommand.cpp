/*
 * Wires the export run to the program: the command takes the current context, wraps the program's
 * checks, ranking, text writers and database in lambdas and hands them to RunErgebnisExport.
 * Building the set runs none of them; each does its work when the export calls it.
 */
#include "results/export/ErgebnisExportCommand.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/GlobalVars.h"
#include "core/Settings.h"
#include "results/output/RanglisteDialog.h"
#include "results/points/RanglisteDialoge.h"
#include "results/ranking/ErgebnisText.h"
#include "results/ranking/Rangliste.h"

TErgebnisExportDienste ProgramExportDienste(const TBefehlsKontext &c)
{
    // The lambdas capture the competition object itself through this reference, not the local
    // name, so they stay usable after the return for as long as the competition lives.
    TBewerb &b = *c.bewerb;
    const int disziplin = c.disziplin;
    TErgebnisExportDienste d;
    d.pruefen = [&b, c, disziplin] {
        TListenPruefKontext k;
        k.db = c.dm->cxnBewerb();
        k.typ = b.typ;
        k.disziplin = disziplin;
        k.durchgaenge = b.disziplin.at(size_t(disziplin)).durchgaenge;
        const TListenPruefung p = ListenPruefung(k);
        TExportPruefung out;
        // None means "passed" to the export, so a failed check that left None as its result is
        // reported as No; other results, such as Retry, pass through.
        out.ergebnis = p.checksPassed        ? TModalResult::None
            : p.result == TModalResult::None ? TModalResult::No
                                             : p.result;
        out.maxFinishedRun = p.maxFinishedRun;
        return out;
    };
    d.rangliste = [c](const TRanglisteOptions &p) {
        TProgramRanglisteDialoge dialoge(c);
        return BuildRangliste(c, p, dialoge);
    };
    d.ergebnisText = [&b, c, disziplin](const QString &file, const TRanglisteErgebnis &r, bool nation) {
        WriteErgebnisText(file, r, b, disziplin, nation, ZeitGenauigkeit(*c.settings));
    };
    d.listenkopfText = [&b, c, disziplin](const QString &file, const TRanglisteErgebnis &r) {
        WriteListenkopfText(file, r, b, c, disziplin, ZeitGenauigkeit(*c.settings));
    };
    d.ausscheidung = [] {
        // Without registered timing services the request for the eliminations does nothing.
        if (TTimingServices *timing = TimingServices())
            timing->ShowAusscheidung();
    };
    d.datenbank = [c] { return c.dm->cxnBewerb(); };
    return d;
}

void RunErgebnisExportCommand(TErgebnisExportArt art)
{
    const TBefehlsKontext c = CurrentBefehlsKontext();
    if (!c.bewerb || !c.dm)
        return;
    RunErgebnisExport(art, c, ProgramExportDienste(c));
}
