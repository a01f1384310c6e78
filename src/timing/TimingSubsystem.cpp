#include "timing/TimingSubsystem.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/GlobalVars.h"
#include "core/ui/Main.h"
#include "core/ui/MainCommands.h"
#include "core/ui/SubsystemRegistrar.h"
#include "timing/Ausscheidung.h"
#include "timing/devices/ComProt.h"
#include "timing/devices/DeviceRegistry.h"

namespace {

// What the core opens of race timing. The eliminations are here; time capture, special timing
// and the stored device results come with their own windows and say so until then.
class TTimingServicesImpl : public TTimingServices {
public:
    TModalResult RunZeiterfassungVormaske(TZeiterfassungWahl &) override
    {
        MainCommands::NotAvailable();
        return TModalResult::Cancel;
    }
    TKeyTarget *CreateZeiterfassungFrame(QWidget *, TBewerb *, const TZeiterfassungWahl &) override { return nullptr; }

    TModalResult ShowAusscheidung() override
    {
        if (!Bewerb || !DM1)
            return TModalResult::Cancel;
        TAusscheidungDialogKontext k;
        k.store.db = DM1->cxnBewerb();
        k.store.typ = Bewerb->typ;
        k.store.disziplin = CurrentDiscipline;
        k.store.durchgaenge = Bewerb->disziplin[size_t(CurrentDiscipline)].durchgaenge;
        k.store.timeDecimals = Settings.TimeDecimals;
        k.host = MainForm;
        k.savedMode = MainForm ? MainForm->FMode : quint8(ModeBewerb);
        k.bewerb = Bewerb;
        return RunAusscheidung(k, MainForm);
    }

    TModalResult ShowClassement() override
    {
        MainCommands::NotAvailable();
        return TModalResult::No;
    }
    TKeyTarget *CreateSZErfassungFrame(QWidget *, bool, TBewerb *) override { return nullptr; }
};

} // namespace

void RegisterTiming(TSubsystemRegistrar &registrar)
{
    registrar.TimingServices(std::make_shared<TTimingServicesImpl>());
    RegisterDeviceTypes(registrar, TimingDeviceTypes());
}

void ShutdownTiming() { StopAllDrivers(); }
