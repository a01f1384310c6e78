#include "results/export/ErgebnisExportCommand.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/GlobalVars.h"
#include "results/output/RanglisteDialog.h"
#include "results/points/RanglisteDialoge.h"
#include "results/ranking/ErgebnisText.h"
#include "results/ranking/Rangliste.h"

TErgebnisExportDienste ProgramExportDienste(TBewerb &b, int disziplin)
{
    TErgebnisExportDienste d;
    d.pruefen = [&b, disziplin] {
        TListenPruefKontext k;
        k.db = DM1->cxnBewerb();
        k.typ = b.typ;
        k.disziplin = disziplin;
        k.durchgaenge = b.disziplin.at(size_t(disziplin)).durchgaenge;
        const TListenPruefung p = ListenPruefung(k);
        TExportPruefung out;
        out.ergebnis = p.checksPassed        ? TModalResult::None
            : p.result == TModalResult::None ? TModalResult::No
                                             : p.result;
        out.maxFinishedRun = p.maxFinishedRun;
        return out;
    };
    d.rangliste = [&b, disziplin](const TRanglisteOptions &p) {
        return BuildRangliste(b, disziplin, p, ProgramRanglisteDialoge());
    };
    d.ergebnisText = [&b, disziplin](const QString &file, const TRanglisteErgebnis &r, bool nation) {
        WriteErgebnisText(file, r, b, disziplin, nation);
    };
    d.listenkopfText = [&b, disziplin](const QString &file, const TRanglisteErgebnis &r) {
        WriteListenkopfText(file, r, b, disziplin);
    };
    d.ausscheidung = [] {
        if (TTimingServices *timing = TimingServices())
            timing->ShowAusscheidung();
    };
    d.datenbank = [] { return DM1->cxnBewerb(); };
    return d;
}

bool IsErgebnisExportCommand(TReportCommand command)
{
    return command == TReportCommand::ErgebnisRKB || command == TReportCommand::ErgebnisFIS
        || command == TReportCommand::ErgebnisMasters;
}

void RunErgebnisExportCommand(TReportCommand command)
{
    if (!Bewerb || !DM1)
        return;
    const TErgebnisExportArt art = command == TReportCommand::ErgebnisFIS ? TErgebnisExportArt::FIS
        : command == TReportCommand::ErgebnisMasters                      ? TErgebnisExportArt::Masters
                                                                          : TErgebnisExportArt::Verband;
    RunErgebnisExport(art, Bewerb, CurrentDiscipline, ProgramExportDienste(*Bewerb, CurrentDiscipline));
}
