#include "results/ResultsSubsystem.h"

#include "core/ui/Main.h"
#include "core/ui/MainCommands.h"
#include "core/ui/SubsystemRegistrar.h"
#include "results/output/PrintStartliste.h"

namespace {

// What the core opens of results and output; the lists not here yet say so.
class TResultsServicesImpl : public TResultsServices {
public:
    TModalResult ShowListenkopf(TListenkopfArt) override
    {
        MainCommands::NotAvailable();
        return TModalResult::Cancel;
    }
    TModalResult ShowFWertMaxPunkte() override
    {
        MainCommands::NotAvailable();
        return TModalResult::Cancel;
    }
    void ShowPunktetabelle() override { MainCommands::NotAvailable(); }
    void ShowUebersicht() override { MainCommands::NotAvailable(); }
    void RunReportCommand(TReportCommand command) override
    {
        switch (command) {
        case TReportCommand::Startliste:
            RunStartlisteCommand(MainForm);
            break;
        default:
            MainCommands::NotAvailable();
        }
    }
};

} // namespace

void RegisterResults(TSubsystemRegistrar &registrar)
{
    registrar.ResultsServices(std::make_shared<TResultsServicesImpl>());
}

void ShutdownResults() { }
