#include "registration/RegistrationSubsystem.h"

#include "core/ui/SubsystemRegistrar.h"
#include "registration/GruppenKlassen.h"
#include "registration/TeilnehmerFrame.h"
#include "registration/import/ImportFISUnit.h"
#include "registration/import/ImportRKBUnit.h"

void RegisterRegistration(TSubsystemRegistrar &r)
{
    r.Command(TCmd::Teilnehmer1, [](TMainForm &f) { HostTeilnehmerFrame(f); });
    r.Command(TCmd::KlassenGruppen1, [](TMainForm &f) { RunGruppenKlassen(f); });
    r.Command(TCmd::Kategorien1, [](TMainForm &f) { RunKategorien(f); });
    r.Command(TCmd::Mannschaften1, [](TMainForm &f) { RunMannschaften(f); });

    r.Command(TCmd::RKBPunkteliste1, [](TMainForm &f) {
        RunImportCommand(f,
                         {QStringLiteral("RKB-Punkteliste importieren"),
                          QStringLiteral("Punkteliste (*.txt)"),
                          {QStringLiteral("txt")}},
                         [](const QString &file, TProgressForm *p) { ImportRKB(file, p, false); });
    });
    r.Command(TCmd::eigenePunkteliste1, [](TMainForm &f) {
        RunImportCommand(f,
                         {QStringLiteral(" alternative Punkteliste importieren"),
                          QStringLiteral("Punkteliste (*.txt)"),
                          {QStringLiteral("txt")}},
                         [](const QString &file, TProgressForm *p) { ImportRKB(file, p, true); });
    });
    r.Command(TCmd::FISPunkteliste1, [](TMainForm &f) {
        RunImportCommand(f,
                         {QStringLiteral("FIS-Punkteliste importieren"),
                          QStringLiteral("FIS-Punkteliste (ZIP) (*.zip);;FIS-Punkteliste (Einzeln) (*.dbf)"),
                          {QStringLiteral("zip"), QStringLiteral("dbf")}},
                         [](const QString &file, TProgressForm *p) { ImportFISPunkteliste(file, p); });
    });
}

void ShutdownRegistration() { }
