/*
 * Carries out the main window's menu and tool bar commands, mostly by passing each on to the
 * module that does the work. Competition files go to BewerbFileCommands and changes across all
 * participants or run times to DataCommands. Many other commands are looked up by their TCmd among
 * the handlers that subsystems registered, or reach the timing and results services through a
 * pointer that may be null. These lookups happen anew on each call, and a missing handler or
 * service ends in the NotAvailable message. Nothing is stored here between calls: the state lies
 * in the window passed in and in the global Bewerb.
 */
#include "core/ui/MainCommands.h"

#include "core/BewerbUnit.h"
#include "core/DataCommands.h"
#include "core/GlobalVars.h"
#include "core/ListUtils.h"
#include "core/ResourceStrings.h"
#include "core/ui/BewerbFileMenu.h"
#include "core/ui/About.h"
#include "core/ui/EinstellungenUnit.h"
#include "core/ui/Main.h"
#include "core/ui/OnlineExchange.h"
#include "core/ui/SubsystemCommands.h"
#include "platform/UserDialogs.h"

namespace MainCommands {

QString NotAvailableText() { return LoadStr(Msg::FunktionNichtVerfuegbar); }

void NotAvailable() { UserDialogs::showInfo(NotAvailableText()); }

// Commands carried out by a later subsystem, when it registered them.
static void RunOrNotAvailable(TCmd cmd, TMainForm &f)
{
    // False leads to the message. After true nothing more is reported here.
    if (!RunSubsystemCommand(cmd, f))
        NotAvailable();
}

// &Datei
void NeuBewerb(TMainForm &f, bool nennliste, int typ) { BewerbFileCommands::NeuBewerb(f, nennliste, typ); }
void Oeffnen1(TMainForm &f) { BewerbFileCommands::Oeffnen(f); }
void KopierenNach(TMainForm &f) { BewerbFileCommands::KopierenNach(f); }
void SaveAs(TMainForm &f) { BewerbFileCommands::SpeichernUnter(f); }
// Deletes through the file commands. Loeschen1 below differs by one letter in its name but is a
// separate command, sent to a subsystem under its own TCmd.
void Lschen1(TMainForm &f) { BewerbFileCommands::Loeschen(f); }
void ausDatei1(TMainForm &f) { RunOrNotAvailable(TCmd::ausDatei1, f); }
void vonWebserver1(TMainForm &f) { RunOrNotAvailable(TCmd::vonWebserver1, f); }
void RKBPunkteliste1(TMainForm &f) { RunOrNotAvailable(TCmd::RKBPunkteliste1, f); }
void FISPunkteliste1(TMainForm &f) { RunOrNotAvailable(TCmd::FISPunkteliste1, f); }
void eigenePunkteliste1(TMainForm &f) { RunOrNotAvailable(TCmd::eigenePunkteliste1, f); }
void DOSLindra1(TMainForm &f) { RunOrNotAvailable(TCmd::DOSLindra1, f); }
void andereBewerbsdatei1(TMainForm &f) { RunOrNotAvailable(TCmd::andereBewerbsdatei1, f); }
void Nennliste3(TMainForm &f) { RunOrNotAvailable(TCmd::Nennliste3, f); }
void Schliessen1(TMainForm &f) { BewerbFileCommands::Schliessen(f); }

// close() sends a close event, so this takes the same path as the window's own close button, and
// closeEvent can still refuse.
void Beenden1(TMainForm &f) { f.close(); }

void ImportDroppedNennliste(TMainForm &f, const QString &fileName)
{
    // Uses the TCmd of ausDatei1, but through the variant that carries a file name.
    if (!RunSubsystemFileCommand(TCmd::ausDatei1, f, fileName))
        NotAvailable();
}

// &Bearbeiten
void Bewerb2(TMainForm &f) { BewerbFileCommands::BewerbBearbeiten(f); }
// From any frame: the frame closes first, as its Esc would close it.
void Teilnehmer1(TMainForm &f)
{
    // When the frame stays, the command ends silently. Without a frame LeaveFrame returns true and
    // the command runs directly.
    if (f.LeaveFrame())
        RunOrNotAvailable(TCmd::Teilnehmer1, f);
}
void KlassenGruppen1(TMainForm &f) { RunOrNotAvailable(TCmd::KlassenGruppen1, f); }
void Kategorien1(TMainForm &f) { RunOrNotAvailable(TCmd::Kategorien1, f); }
void Mannschaften1(TMainForm &f) { RunOrNotAvailable(TCmd::Mannschaften1, f); }
void manuelleVergabe1(TMainForm &f) { RunOrNotAvailable(TCmd::manuelleVergabe1, f); }
void nachEingabereihenfolge1(TMainForm &f) { RunOrNotAvailable(TCmd::nachEingabereihenfolge1, f); }
void Automatisch1(TMainForm &f) { RunOrNotAvailable(TCmd::Automatisch1, f); }
void Loeschen1(TMainForm &f) { RunOrNotAvailable(TCmd::Loeschen1, f); }
void Sternchenfahrer1(TMainForm &f) { RunOrNotAvailable(TCmd::Sternchenfahrer1, f); }
void Listenkopf1(TMainForm &)
{
    // Has no value until ListenkopfArtOf returns true, so it must not be read before that test.
    // The null test on Bewerb has to come first because the pointer is dereferenced.
    TListenkopfArt art;
    if (!Bewerb || !ListenkopfArtOf(*Bewerb, art))
        return;
    if (TResultsServices *results = ResultsServices())
        results->ShowListenkopf(art);
    else
        NotAvailable();
}
void Nenngeld1(TMainForm &f) { RunOrNotAvailable(TCmd::Nenngeld1, f); }
void Punktetabelle1(TMainForm &)
{
    if (TResultsServices *results = ResultsServices())
        results->ShowPunktetabelle();
    else
        NotAvailable();
}
void Vereinsliste1(TMainForm &f) { RunOrNotAvailable(TCmd::Vereinsliste1, f); }

// &Zeiten
void Zeiterfassung1(TMainForm &f)
{
    TTimingServices *timing = TimingServices();
    if (!timing) {
        NotAvailable();
        return;
    }
    // Retry leads to the eliminations, then the question is asked again with a fresh dialog.
    for (;;) {
        // Declared inside the loop so that each round starts with a new choice and keeps nothing
        // from the round before.
        TTimingServices::TZeiterfassungWahl choice;
        const TModalResult r = timing->RunZeiterfassungVormaske(choice);
        if (r == TModalResult::Yes) {
            // `choice` is captured by reference and ends with this loop round, so the factory may
            // run only during the HostFrame call and must not be kept for later.
            f.HostFrame([timing, &choice](const TFrameContext &c) {
                return timing->CreateZeiterfassungFrame(c.owner, c.bewerb, choice);
            });
            return;
        }
        // Any answer but Yes and Retry leaves without reaching HostFrame, so a frame already
        // hosted stays. Retry followed by Yes shows the eliminations once, asks twice and hosts
        // one frame.
        if (r != TModalResult::Retry)
            return;
        timing->ShowAusscheidung();
    }
}
void Ausscheidung1(TMainForm &)
{
    if (TTimingServices *timing = TimingServices())
        timing->ShowAusscheidung();
    else
        NotAvailable();
}
void ClassementEmpfang1(TMainForm &)
{
    if (TTimingServices *timing = TimingServices())
        timing->ShowClassement();
    else
        NotAvailable();
}
void ZeitenLoeschen(TMainForm &, int durchgang) { DataCommands::ZeitenLoeschen(durchgang); }
void Sonderzeiterfassung1(TMainForm &f)
{
    TTimingServices *timing = TimingServices();
    if (!timing) {
        NotAvailable();
        return;
    }
    // No record is handed over as owned, so the context's competition is the open one.
    f.HostFrame([timing](const TFrameContext &c) { return timing->CreateSZErfassungFrame(c.owner, false, c.bewerb); });
}

// &Ausgabe
void Report(TMainForm &f, TCmd cmd) { RunOrNotAvailable(cmd, f); }

void Online1(TMainForm &f) { RunOrNotAvailable(TCmd::Online1, f); }
void Uebersicht1(TMainForm &)
{
    if (TResultsServices *results = ResultsServices())
        results->ShowUebersicht();
    else
        NotAvailable();
}

// &Optionen
void Einstellungen1(TMainForm &f)
{
    // The scoreboard's port may change: its driver stops first and starts again on the new one.
    f.StopZielanz();
    {
        // The inner block destroys the dialog before the caption is refreshed and the driver
        // starts again.
        TEinstellungenForm dialog(&f);
        dialog.exec();
    }
    // The result of exec() is not examined: caption, command states and driver are renewed after a
    // cancelled dialog too, since the driver was stopped in either case.
    f.ShowTitle(Bewerb);
    f.StartZielanz();
}
void Stammdaten1(TMainForm &f) { BewerbFileCommands::KomprimierenStammdaten(f); }
void Andere1(TMainForm &f) { BewerbFileCommands::KomprimierenAndere(f); }
// Shared by RKB3, which passes true, and FIS2, which passes false.
static void FWertMaxPunkte(bool verband)
{
    if (TResultsServices *results = ResultsServices())
        results->ShowFWertMaxPunkte(verband);
    else
        NotAvailable();
}
void RKB3(TMainForm &) { FWertMaxPunkte(true); }
void FIS2(TMainForm &) { FWertMaxPunkte(false); }
void TeilnehmernachIDNrdeaktivieren1(TMainForm &f) { RunOrNotAvailable(TCmd::TeilnehmernachIDNrdeaktivieren1, f); }
void AlleTeilnehmerOhneStartnummerDeaktivieren1(TMainForm &)
{
    DataCommands::AlleTeilnehmerOhneStartnummerDeaktivieren();
}
void AlleTeilnehmerAktivieren1(TMainForm &) { DataCommands::AlleTeilnehmerAktivieren(); }
// Deletes all participants, unlike Teilnehmer1, which runs a subsystem command.
void Teilnehmer2(TMainForm &) { DataCommands::AlleTeilnehmerLoeschen(); }
void Disziplinbenennungen1(TMainForm &f) { BewerbFileCommands::Disziplinbenennungen(f); }
void DateiAnHotline1(TMainForm &f) { OnlineExchange::DateiAnHotlineCommand(f); }

// &?
void Info1(TMainForm &f)
{
    // Lives on the stack although it has a parent: exec() returns only once the dialog is closed,
    // and its destructor then detaches it from the window.
    TAboutForm about(&f);
    about.exec();
}

void HandbuchLesen1(TMainForm &) { OnlineExchange::HandbuchLesenCommand(); }

} // namespace MainCommands
