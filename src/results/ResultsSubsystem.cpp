#include "results/ResultsSubsystem.h"

#include "core/BefehlsKontext.h"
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

// Every list, export and list header starts from the record as the file holds it: another PC
// may have typed a header or activated a discipline since it was read. False when the read
// failed (it said why): nothing is printed from a record that may be behind.
bool FolgeFremdAenderung()
{
    try {
        if (RefreshBewerbNachFremdAenderung(CurrentBefehlsKontext()) && MainForm)
            MainForm->BewerbNeuGelesen();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// What the core opens of results and output; the lists not here yet say so.
class TResultsServicesImpl : public TResultsServices {
public:
    TModalResult ShowListenkopf(TListenkopfArt art) override
    {
        if (!FolgeFremdAenderung())
            return TModalResult::Cancel;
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
        if (!FolgeFremdAenderung())
            return false;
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

void RegisterListCommands(TSubsystemRegistrar &registrar)
{
    const auto r = [&registrar](TCmd cmd, TSubsystemCommand command) {
        registrar.Command(cmd, [command = std::move(command)](TMainForm &f) {
            if (FolgeFremdAenderung())
                command(f);
        });
    };
    using L = TTeilnehmerliste;
    r(TCmd::drucken1, Teilnehmerliste(L::Nennliste));
    r(TCmd::nachIDNummer1, Teilnehmerliste(L::MeldelisteNachIDNummer));
    r(TCmd::nachAlphabet1, Teilnehmerliste(L::MeldelisteNachAlphabet));
    r(TCmd::nachGeschlecht1, Teilnehmerliste(L::MeldelisteNachGeschlecht));
    r(TCmd::nachVereinen1, Teilnehmerliste(L::MeldelisteNachVereinen));
    r(TCmd::nachVerbandNation1, Teilnehmerliste(L::MeldelisteNachVerbandNation));
    r(TCmd::nachPunkten1, Teilnehmerliste(L::MeldelisteNachPunkten));
    r(TCmd::nachKlassen1, Teilnehmerliste(L::MeldelisteNachKlassen));
    r(TCmd::nachStartgruppen1, Teilnehmerliste(L::MeldelisteNachStartgruppen));
    r(TCmd::nachMannschaft1, Teilnehmerliste(L::MeldelisteNachMannschaft));
    r(TCmd::QuotenlisteNachNation, Liste([] { PrintQuotenliste(CurrentBefehlsKontext()); }));
    r(TCmd::Adressliste1, Teilnehmerliste(L::Adressliste));
    r(TCmd::Startliste1, [](TMainForm &f) { RunStartlisteCommand(&f); });
    r(TCmd::Rangliste1, [](TMainForm &f) { RunRanglisteCommand(ProgramRanglisteBuilder(), &f); });
    r(TCmd::Mannschaftswertung1, [](TMainForm &f) {
        TProgramRanglisteDialoge dialoge(CurrentBefehlsKontext());
        RunMannschaftswertungCommand(MannschaftLaeufe(dialoge), dialoge, &f);
    });
    r(TCmd::Kombinationswertung1, [](TMainForm &f) {
        TProgramRanglisteDialoge dialoge(CurrentBefehlsKontext());
        RunKombinationswertungCommand(ProgramRanglisteBuilder(), dialoge, &f);
    });
    r(TCmd::Nenngeldbestaetigung1, [](TMainForm &f) { RunNenngeldCommand(DialogParent(), f.StatusPanel0); });
    r(TCmd::Startkarten1, [](TMainForm &f) { RunEtikettenCommand(true, DialogParent(), f.StatusPanel0); });
    r(TCmd::Etiketten1, [](TMainForm &f) { RunEtikettenCommand(false, DialogParent(), f.StatusPanel0); });
    r(TCmd::Urkunden1, [](TMainForm &f) { RunUrkundenCommand(ProgramRanglisteBuilder(), &f); });
    r(TCmd::GruppenKlassen1, Liste([] { PrintGruppenKlassen(CurrentBefehlsKontext(), true); }));
    r(TCmd::GruppenMannschaften1, Liste([] { PrintGruppenKlassen(CurrentBefehlsKontext(), false); }));
    r(TCmd::Ergebnis1, Export(TErgebnisExportArt::Verband));
    r(TCmd::ErgebnisanFIS1, Export(TErgebnisExportArt::FIS));
    r(TCmd::ErgebnisFuerMasters1, Export(TErgebnisExportArt::Masters));
    r(TCmd::PerformanceAnalyse1, [](TMainForm &f) { RunPerformanceAnalyseCommand(&f); });

    // The class, birth-year and partial lists remember their last run and choice while the program runs.
    auto stand = std::make_shared<TTeillistenStand>();
    r(TCmd::RanglisteFuerKlasse1,
      [stand](TMainForm &f) { RunKlassenlisteCommand(ProgramRanglisteBuilder(), *stand, &f); });
    r(TCmd::ErgebnislisteFuerJahrgang1,
      [stand](TMainForm &f) { RunJahrgangslisteCommand(ProgramRanglisteBuilder(), *stand, &f); });
    r(TCmd::Zwischenergebnisliste1,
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
