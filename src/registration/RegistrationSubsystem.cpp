/*
 * Binds the main window's registration menu entries to the code that carries them out.
 * RegisterRegistration only fills the registrar it is given; the lambdas look up the current
 * competition, database module and discipline when they run, so they follow whatever is open at
 * that moment. Commands that read a file pass title, filter and extensions to RunImportCommand
 * along with a worker for the chosen file. The entry list additionally has variants that take a
 * ready file name and a pair that exchanges it online.
 */
#include "registration/RegistrationSubsystem.h"

#include "core/ui/SubsystemRegistrar.h"
#include "core/ui/SubsystemCommands.h"
#include "registration/import/NennlisteUnit.h"
#include "registration/import/ImportNennlisteUnit.h"
#include "core/FileUtils.h"
#include "core/BefehlsKontext.h"
#include "core/ListUtils.h"
#include "core/ui/OnlineExchange.h"
#include "core/DM1Unit.h"
#include "core/GlobalVars.h"
#include "core/ui/Main.h"
#include "registration/DeaktivierenNachID.h"
#include "registration/GruppenKlassen.h"
#include "registration/Nenngeld.h"
#include "registration/StartnrBefehle.h"
#include "registration/Sternchen.h"
#include "registration/NennlisteCommands.h"
#include "registration/TeilnehmerFrame.h"
#include "registration/VereinsFrame.h"
#include "core/ResourceStrings.h"
#include "registration/import/ImportDOSLindraUnit.h"
#include "registration/import/ImportFISUnit.h"
#include "registration/import/ImportRKBUnit.h"
#include "registration/import/ImportTorvanaUnit.h"

void RegisterRegistration(TSubsystemRegistrar &r)
{
    r.Command(TCmd::Teilnehmer1, [](TMainForm &f) { HostTeilnehmerFrame(f); });
    r.Command(TCmd::KlassenGruppen1, [](TMainForm &f) { RunGruppenKlassen(f); });
    r.Command(TCmd::Kategorien1, [](TMainForm &f) { RunKategorien(f); });
    r.Command(TCmd::Mannschaften1, [](TMainForm &f) { RunMannschaften(f); });
    r.Command(TCmd::Vereinsliste1, [](TMainForm &f) { HostVereinsFrame(f); });
    r.Command(TCmd::Nenngeld1, [](TMainForm &f) {
        // The dialog is built from *Bewerb and from DM1's connection, so with either pointer null
        // the command ends quietly before dereferencing it.
        if (!Bewerb || !DM1)
            return;
        TNenngeld dlg(DM1->cxnBewerb(), *Bewerb, CurrentBefehlsKontext(), &f);
        dlg.exec();
    });
    r.Command(TCmd::TeilnehmernachIDNrdeaktivieren1, [](TMainForm &f) {
        if (!Bewerb || !DM1)
            return;
        // The discipline is read here, at the moment of the command, and handed over as a value of
        // the call; the dialog works on the one that is current when it opens.
        TDeaktivierenNachID dlg(DM1->cxnBewerb(), CurrentDiscipline, &f);
        // The constructor can already turn the request down, so Refused() has to be asked between
        // construction and exec(); otherwise a dialog that declined would still be shown.
        if (!dlg.Refused())
            dlg.exec();
    });
    r.Command(TCmd::manuelleVergabe1, [](TMainForm &f) { StartnrManuelleVergabe(f); });
    r.Command(TCmd::nachEingabereihenfolge1, [](TMainForm &f) { StartnrNachEingabereihenfolge(f); });
    r.Command(TCmd::Automatisch1, [](TMainForm &f) { StartnrAutomatisch(f); });
    r.Command(TCmd::Loeschen1, [](TMainForm &f) { StartnrLoeschen(f); });
    r.Command(TCmd::Sternchenfahrer1, [](TMainForm &f) { ShowSternchen(f); });

    // The worker's last argument selects the kind of list for ImportRKB: false here, true for the
    // alternative list below. Both read txt files with the same filter, so swapping the flag would
    // go unnoticed in the dialog.
    r.Command(TCmd::RKBPunkteliste1, [](TMainForm &f) {
        RunImportCommand(f, {LoadStr(Msg::DlgRKBPunkteliste), LoadStr(Msg::FilterPunkteliste), {QStringLiteral("txt")}},
                         [](const QString &file, TProgressForm *p) { ImportRKB(file, p, false); });
    });
    r.Command(TCmd::eigenePunkteliste1, [](TMainForm &f) {
        RunImportCommand(
            f, {LoadStr(Msg::DlgAlternativePunkteliste), LoadStr(Msg::FilterPunkteliste), {QStringLiteral("txt")}},
            [](const QString &file, TProgressForm *p) { ImportRKB(file, p, true); });
    });
    r.Command(TCmd::ausDatei1, [](TMainForm &f) { NennlisteAusDatei(f); });
    // One command id carries two handlers: Command goes through the open dialog, FileCommand gets
    // the file name from its caller and starts the import directly. The export below is paired the
    // same way.
    r.FileCommand(TCmd::ausDatei1, [](TMainForm &f, const QString &file) { NennlisteImportieren(f, file); });
    r.Command(TCmd::Nennliste3, [](TMainForm &f) { NennlisteExportieren(f); });
    // The form stays unnamed because writing to a given file needs no window, and the list header
    // step of the interactive export is not asked for on this path.
    r.FileCommand(TCmd::Nennliste3, [](TMainForm &, const QString &file) { NennlisteSchreiben(file); });
    r.Command(TCmd::FISPunkteliste1, [](TMainForm &f) {
        RunImportCommand(f,
                         {LoadStr(Msg::DlgFISPunkteliste),
                          LoadStr(Msg::FilterFISPunkteliste),
                          {QStringLiteral("zip"), QStringLiteral("dbf")}},
                         [](const QString &file, TProgressForm *p) { ImportFISPunkteliste(file, p); });
    });
    r.Command(TCmd::Online1, [](TMainForm &f) {
        // The first callback negates EnsureListHeader, so it yields true when the header could not
        // be ensured. The second one builds the archive in memory.
        OnlineExchange::SendNennlisteCommand(
            f, [] { return !EnsureListHeader(CurrentBefehlsKontext()); },
            [] {
                QByteArray archive;
                // A failed build returns a fresh empty array instead of whatever was already put
                // into archive, so a partial archive is not passed on as a result.
                return CreateNennlisteData(archive) ? archive : QByteArray();
            });
    });
    r.Command(TCmd::vonWebserver1, [](TMainForm &f) {
        OnlineExchange::FetchNennlisteCommand(f, [&f](const QByteArray &reply) {
            // Named after the number for the messages; no file is made from it.
            const QString name =
                SafeFileName(OnlineExchange::Nennlistennummer(*Bewerb, CurrentDiscipline)) + QStringLiteral(".zip");
            // The reply is captured by reference and belongs to the caller of the outer lambda.
            // The import therefore has to be finished when RunImportFile returns; deferring it
            // would leave the reference dangling, and a deferred version would need its own copy.
            RunImportFile(f, name, [&reply](const QString &shown, TProgressForm *p) {
                // The data import takes its progress through an adapter instead of the form
                // itself. The adapter lives on the stack for the length of this one call, so the
                // importer must not keep its address.
                TProgressFormAdapter adapter(p);
                ImportNennlisteData(reply, shown, &adapter);
            });
        });
    });
    r.Command(TCmd::DOSLindra1, [](TMainForm &f) {
        RunImportCommand(f, {LoadStr(Msg::DlgDOSLindra), LoadStr(Msg::FilterDOSLindra), {QStringLiteral("dbf")}},
                         [](const QString &file, TProgressForm *p) { ImportDOSLindraFile(file, p); });
    });
    r.Command(TCmd::andereBewerbsdatei1, [](TMainForm &f) {
        RunImportCommand(f,
                         {LoadStr(Msg::DlgTeilnehmerAusBewerbsdatei),
                          LoadStr(Msg::FilterTorvanaBewerbsdatei),
                          {QStringLiteral("db")}},
                         [](const QString &file, TProgressForm *p) { ImportBewerbsdatei(file, p); });
    });
}

void ShutdownRegistration() { }
