#include "results/ResultsSubsystem.h"

#include "core/ErrorText.h"
#include "core/GlobalVars.h"
#include "core/ListUtils.h"
#include "core/Settings.h"
#include "core/ui/Main.h"
#include "core/ui/MainCommands.h"
#include "core/ui/SubsystemRegistrar.h"
#include "results/export/ErgebnisExport.h"
#include "results/export/ErgebnisExportCommand.h"
#include "results/output/ListenkopfDialog.h"
#include "results/output/PrintEtiketten.h"
#include "results/output/PrintGruppenKlassen.h"
#include "results/output/PrintNenngeld.h"
#include "results/output/PrintPreview.h"
#include "results/output/PrintQuotenliste.h"
#include "results/output/PrintRangliste.h"
#include "results/output/PrintSetup.h"
#include "results/output/PrintStartliste.h"
#include "results/output/PrintTeilnehmerliste.h"
#include "results/output/PrintUrkunden.h"
#include "results/points/FWertMaxPunkte.h"
#include "results/points/Punktetabelle.h"

#include "platform/UserDialogs.h"

#include <QApplication>

#include <functional>

namespace {

QWidget *DialogParent() { return QApplication::activeWindow(); }

// A list printed straight from the menu: its errors are shown, not thrown into the event loop.
void RunListCommand(const std::function<void()> &print)
{
    try {
        print();
    } catch (const std::exception &e) {
        UserDialogs::showError(MessageOf(e));
    }
}

// What the core opens of results and output; the lists not here yet say so.
class TResultsServicesImpl : public TResultsServices {
public:
    TModalResult ShowListenkopf(TListenkopfArt art) override { return ShowListenkopfDialog(art, DialogParent()); }
    TModalResult ShowFWertMaxPunkte() override { return ShowFWertMaxPunkteDialog(FWertModus, DialogParent()); }
    void ShowPunktetabelle() override { ShowPunktetabelleDialog(DialogParent()); }
    void ShowUebersicht() override { MainCommands::NotAvailable(); }
    void RunReportCommand(TReportCommand command) override
    {
        if (command == TReportCommand::Startliste)
            RunStartlisteCommand(MainForm);
        else if (command == TReportCommand::Rangliste)
            RunRanglisteCommand(ProgramRanglisteBuilder(), MainForm);
        else if (command == TReportCommand::Urkunden)
            RunUrkundenCommand(ProgramRanglisteBuilder(), MainForm);
        else if (IsTeilnehmerlisteCommand(command))
            PrintTeilnehmerlisteCommand(command);
        else if (IsErgebnisExportCommand(command))
            RunErgebnisExportCommand(command);
        else if (command == TReportCommand::Etiketten || command == TReportCommand::Startkarten)
            RunEtikettenCommand(command == TReportCommand::Startkarten, DialogParent());
        else if (command == TReportCommand::Nenngeldbestaetigung)
            RunNenngeldCommand(DialogParent());
        else if (command == TReportCommand::GruppenKlassen || command == TReportCommand::GruppenMannschaften)
            RunListCommand([command] { PrintGruppenKlassen(command == TReportCommand::GruppenKlassen); });
        else if (command == TReportCommand::QuotenlisteNachNation)
            RunListCommand([] { PrintQuotenliste(); });
        else
            MainCommands::NotAvailable();
    }
};

} // namespace

void RegisterResults(TSubsystemRegistrar &registrar)
{
    // What an export killed half way left in TEMP goes before anything else runs.
    if (!ProgramDir.isEmpty())
        EntferneExportReste(ProgramFile(QStringLiteral("TEMP")));
    registrar.ResultsServices(std::make_shared<TResultsServicesImpl>());
    // Every run asks where its pages go, and the preview is the program's own window.
    Rpt::ReportSystem &system = ReportSystem1();
    system.output.destination = Rpt::Destination::Preview;
    system.OverrideSetup = [](Rpt::ReportSystem &s) { return ReportSystemSetup(s, DialogParent()); };
    system.OverridePreview = [](Rpt::ReportSystem &s, const Rpt::PageStream &pages) {
        ReportSystemPreview(s, pages, DialogParent());
    };
}

void ShutdownResults()
{
    Rpt::ReportSystem &system = ReportSystem1();
    system.OverrideSetup = nullptr;
    system.OverridePreview = nullptr;
}
