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
#include "results/output/PrintKombinationswertung.h"
#include "results/output/PrintMannschaftswertung.h"
#include "results/output/PrintNenngeld.h"
#include "results/output/PrintPerformanceAnalyse.h"
#include "results/output/PrintPreview.h"
#include "results/output/PrintQuotenliste.h"
#include "results/output/PrintRangliste.h"
#include "results/output/PrintSZEProtokoll.h"
#include "results/output/PrintSetup.h"
#include "results/output/PrintStartliste.h"
#include "results/output/PrintTeilnehmerliste.h"
#include "results/output/UrkundenDialog.h"
#include "results/output/UebersichtForm.h"
#include "results/output/Teillisten.h"
#include "results/points/FWertMaxPunkte.h"
#include "results/points/Punktetabelle.h"
#include "results/points/RanglisteDialoge.h"
#include "results/ranking/Mannschaftswertung.h"
#include "results/ranking/Rangliste.h"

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
    TModalResult ShowListenkopf(TListenkopfArt art) override
    {
        return ShowListenkopfDialog(CurrentBefehlsKontext(), art, DialogParent());
    }
    TModalResult ShowFWertMaxPunkte(bool verband) override
    {
        return ShowFWertMaxPunkteDialog(verband ? 1 : 0, DialogParent());
    }
    void ShowPunktetabelle() override { ShowPunktetabelleDialog(CurrentBefehlsKontext().dm, DialogParent()); }
    void ShowUebersicht() override { RunUebersichtCommand(MainForm); }
    QString ListenkopfFeldname(const TBewerb &bewerb, int item) const override
    {
        return ::ListenkopfFeldname(bewerb, item);
    }
    bool PrintSZEProtokoll(bool zielzeiten, const std::vector<TSZEProtokollZeile> &zeilen) override
    {
        const TBefehlsKontext c = CurrentBefehlsKontext();
        if (EnsureListHeader(c))
            return false;
        bool printed = false;
        RunListCommand([&] { printed = ::PrintSZEProtokoll(c, zielzeiten, zeilen); });
        return printed;
    }
};

TSubsystemCommand Teilnehmerliste(TTeilnehmerliste art)
{
    return [art](TMainForm &) { PrintTeilnehmerlisteCommand(CurrentBefehlsKontext(), art); };
}

TSubsystemCommand Liste(std::function<void()> print)
{
    return [print = std::move(print)](TMainForm &) { RunListCommand(print); };
}

TSubsystemCommand Export(TErgebnisExportArt art)
{
    return [art](TMainForm &) { RunErgebnisExportCommand(art); };
}

void RegisterListCommands(TSubsystemRegistrar &r)
{
    using L = TTeilnehmerliste;
    r.Command(TCmd::drucken1, Teilnehmerliste(L::Nennliste));
    r.Command(TCmd::nachIDNummer1, Teilnehmerliste(L::MeldelisteNachIDNummer));
    r.Command(TCmd::nachAlphabet1, Teilnehmerliste(L::MeldelisteNachAlphabet));
    r.Command(TCmd::nachGeschlecht1, Teilnehmerliste(L::MeldelisteNachGeschlecht));
    r.Command(TCmd::nachVereinen1, Teilnehmerliste(L::MeldelisteNachVereinen));
    r.Command(TCmd::nachVerbandNation1, Teilnehmerliste(L::MeldelisteNachVerbandNation));
    r.Command(TCmd::nachPunkten1, Teilnehmerliste(L::MeldelisteNachPunkten));
    r.Command(TCmd::nachKlassen1, Teilnehmerliste(L::MeldelisteNachKlassen));
    r.Command(TCmd::nachStartgruppen1, Teilnehmerliste(L::MeldelisteNachStartgruppen));
    r.Command(TCmd::nachMannschaft1, Teilnehmerliste(L::MeldelisteNachMannschaft));
    r.Command(TCmd::QuotenlisteNachNation, Liste([] { PrintQuotenliste(CurrentBefehlsKontext()); }));
    r.Command(TCmd::Adressliste1, Teilnehmerliste(L::Adressliste));
    r.Command(TCmd::Startliste1, [](TMainForm &f) { RunStartlisteCommand(&f); });
    r.Command(TCmd::Rangliste1, [](TMainForm &f) { RunRanglisteCommand(ProgramRanglisteBuilder(), &f); });
    r.Command(TCmd::Mannschaftswertung1, [](TMainForm &f) {
        TProgramRanglisteDialoge dialoge(CurrentBefehlsKontext());
        RunMannschaftswertungCommand(MannschaftLaeufe(dialoge), dialoge, &f);
    });
    r.Command(TCmd::Kombinationswertung1, [](TMainForm &f) {
        TProgramRanglisteDialoge dialoge(CurrentBefehlsKontext());
        RunKombinationswertungCommand(ProgramRanglisteBuilder(), dialoge, &f);
    });
    r.Command(TCmd::Nenngeldbestaetigung1, [](TMainForm &f) { RunNenngeldCommand(DialogParent(), f.StatusPanel0); });
    r.Command(TCmd::Startkarten1, [](TMainForm &f) { RunEtikettenCommand(true, DialogParent(), f.StatusPanel0); });
    r.Command(TCmd::Etiketten1, [](TMainForm &f) { RunEtikettenCommand(false, DialogParent(), f.StatusPanel0); });
    r.Command(TCmd::Urkunden1, [](TMainForm &f) { RunUrkundenCommand(ProgramRanglisteBuilder(), &f); });
    r.Command(TCmd::GruppenKlassen1, Liste([] { PrintGruppenKlassen(CurrentBefehlsKontext(), true); }));
    r.Command(TCmd::GruppenMannschaften1, Liste([] { PrintGruppenKlassen(CurrentBefehlsKontext(), false); }));
    r.Command(TCmd::Ergebnis1, Export(TErgebnisExportArt::Verband));
    r.Command(TCmd::ErgebnisanFIS1, Export(TErgebnisExportArt::FIS));
    r.Command(TCmd::ErgebnisFuerMasters1, Export(TErgebnisExportArt::Masters));
    r.Command(TCmd::PerformanceAnalyse1, [](TMainForm &f) { RunPerformanceAnalyseCommand(&f); });

    // The class, birth-year and partial lists remember their last run and choice while the program runs.
    auto stand = std::make_shared<TTeillistenStand>();
    r.Command(TCmd::RanglisteFuerKlasse1,
              [stand](TMainForm &f) { RunKlassenlisteCommand(ProgramRanglisteBuilder(), *stand, &f); });
    r.Command(TCmd::ErgebnislisteFuerJahrgang1,
              [stand](TMainForm &f) { RunJahrgangslisteCommand(ProgramRanglisteBuilder(), *stand, &f); });
    r.Command(TCmd::Zwischenergebnisliste1,
              [stand](TMainForm &f) { RunTeillisteCommand(ProgramRanglisteBuilder(), *stand, &f); });
}

} // namespace

void RegisterResults(TSubsystemRegistrar &registrar)
{
    // What an export killed half way left in TEMP goes before anything else runs.
    if (!ProgramDir.isEmpty())
        EntferneExportReste(ProgramFile(QStringLiteral("TEMP")));
    registrar.ResultsServices(std::make_shared<TResultsServicesImpl>());
    // A printed list or export: one line there.
    RegisterListCommands(registrar);
    // Every run asks where its pages go, and the preview is the program's own window. Their file
    // dialogs open in the data folder as it is when they ask.
    ReportSystem1().output.destination = Rpt::Destination::Preview;
    registrar.ReportHooks(
        [](Rpt::ReportSystem &s) {
            return ReportSystemSetup(s, CurrentBefehlsKontext().settings->DataDir, DialogParent());
        },
        [](Rpt::ReportSystem &s, const Rpt::PageStream &pages) {
            ReportSystemPreview(s, pages, CurrentBefehlsKontext().settings->DataDir, DialogParent());
        });
}

// The registrar withdraws the commands and the report system's hooks.
void ShutdownResults() { }
