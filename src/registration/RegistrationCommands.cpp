/*
 * Connects the points-list menu commands to their importers. The participant frame is registered
 * first, then one lambda per command, and no import runs until its command is invoked. Each lambda
 * hands RunImportCommand a dialog title, a file filter and the accepted extensions, together with
 * a worker that receives the chosen file and the progress form.
 */
#include "registration/RegistrationCommands.h"

#include "core/ui/SubsystemCommands.h"
#include "registration/TeilnehmerFrame.h"
#include "registration/import/ImportFISUnit.h"
#include "registration/import/ImportRKBUnit.h"

void RegisterRegistrationCommands()
{
    RegisterTeilnehmerFrame();

    RegisterSubsystemCommand(TCmd::RKBPunkteliste1, [](TMainForm &f) {
        RunImportCommand(f,
                         {QStringLiteral("RKB-Punkteliste importieren"), QStringLiteral("Punkteliste (*.txt)"),
                          {QStringLiteral("txt")}},
                         [](const QString &file, TProgressForm *p) { ImportRKB(file, p, false); });
    });
    // Uses the same importer as the RKB list above; apart from the title, only the last argument
    // of ImportRKB (true here, false there) tells the two commands apart.
    RegisterSubsystemCommand(TCmd::eigenePunkteliste1, [](TMainForm &f) {
        RunImportCommand(f,
                         {QStringLiteral(" alternative Punkteliste importieren"), QStringLiteral("Punkteliste (*.txt)"),
                          {QStringLiteral("txt")}},
                         [](const QString &file, TProgressForm *p) { ImportRKB(file, p, true); });
    });
    RegisterSubsystemCommand(TCmd::FISPunkteliste1, [](TMainForm &f) {
        RunImportCommand(f,
                         {QStringLiteral("FIS-Punkteliste importieren"),
                          QStringLiteral("FIS-Punkteliste (ZIP) (*.zip);;FIS-Punkteliste (Einzeln) (*.dbf)"),
                          {QStringLiteral("zip"), QStringLiteral("dbf")}},
                         [](const QString &file, TProgressForm *p) { ImportFISPunkteliste(file, p); });
    });
}
