#include "timing/TimingSubsystem.h"

#include "core/BewerbUnit.h"
#include "core/BefehlsKontext.h"
#include "core/DM1Unit.h"
#include "core/GlobalVars.h"
#include "core/ui/Main.h"
#include "core/ui/MainCommands.h"
#include "core/ui/SubsystemRegistrar.h"
#include "timing/Ausscheidung.h"
#include "timing/ClassementDialog.h"
#include "timing/SZErfassungFrame.h"
#include "timing/ZeitOnlineFrame.h"
#include "timing/ZeitParameter.h"
#include "timing/Zeiterfassung.h"
#include "timing/ZielanzQuelle.h"
#include "timing/devices/ComProt.h"
#include "timing/devices/DeviceRegistry.h"

#include <QAction>

namespace {

// What the core opens of race timing: time capture, the eliminations, the stored device results
// and special timing.
class TTimingServicesImpl : public TTimingServices {
public:
    TModalResult RunZeiterfassungVormaske(TZeiterfassungWahl &choice) override
    {
        if (!Bewerb || !DM1)
            return TModalResult::No;
        return ::RunZeiterfassungVormaske(DM1->cxnBewerb(), *Bewerb, CurrentDiscipline, choice, MainForm);
    }

    TKeyTarget *CreateZeiterfassungFrame(QWidget *owner, TBewerb *bewerb, const TZeiterfassungWahl &choice) override
    {
        if (!bewerb || !DM1)
            return nullptr;
        TFrameContext context;
        context.owner = owner;
        context.host = MainForm;
        context.bewerb = bewerb;
        context.open = Bewerb;
        context.dm = DM1;
        context.discipline = CurrentDiscipline;
        TZeiterfassungParameter p;
        p.gruppierung = choice.gruppierung;
        p.durchgang = choice.durchgang;
        TBefehlsKontext c = CurrentBefehlsKontext();
        c.bewerb = bewerb;
        // The online sub-frame tells the scoreboard whose running time to show.
        p.onlineFactory = [inner = ZeitOnlineFactory(c)](QWidget *parent, const TZeitCaptureKontext &kontext) {
            TZeitCaptureKontext k = kontext;
            k.zielanz = ZielanzLaufzeitHook();
            return inner(parent, k);
        };
        p.zielanzFinish = [](const TZielanzFinish &z) {
            if (ZielanzDriver)
                ZielanzDriver->QueueFinish(z.startnr, z.rang, z.laufzeit, z.speed, z.total);
        };
        p.ausscheidungEnabled = [] {
            QAction *a = MainForm ? MainForm->Action(TCmd::Ausscheidung1) : nullptr;
            return a && a->isEnabled();
        };
        p.runAusscheidung = [] {
            if (MainForm)
                TMainForm::RunCommand([] { MainCommands::Ausscheidung1(*MainForm); });
        };
        return new TFrameZeiterfassung(context, std::move(p));
    }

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
        k.zeiterfassung = dynamic_cast<TFrameZeiterfassung *>(CurrentFrame);
        return RunAusscheidung(k, MainForm);
    }

    TModalResult ShowClassement() override
    {
        if (!Bewerb || !DM1)
            return TModalResult::No;
        return RunClassement(ClassementStartAus(CurrentBefehlsKontext()), MainForm);
    }
    TKeyTarget *CreateSZErfassungFrame(QWidget *owner, bool hidden, TBewerb *bewerb) override
    {
        if (!bewerb || !DM1)
            return nullptr;
        TFrameContext context;
        context.owner = hidden ? nullptr : owner;
        context.host = hidden ? nullptr : MainForm;
        context.bewerb = bewerb;
        context.open = Bewerb;
        context.dm = DM1;
        context.discipline = CurrentDiscipline;
        return new TFrameSZErfassung(context, ProgramSZEUmgebung(bewerb, CurrentDiscipline, MainForm), hidden);
    }
};

} // namespace

void RegisterTiming(TSubsystemRegistrar &registrar)
{
    registrar.TimingServices(std::make_shared<TTimingServicesImpl>());
    RegisterDeviceTypes(registrar, TimingDeviceTypes());
    registrar.Zielanz([](const QString &port) { return CreateZielanzDriverFor(port, ZielanzQuelleDerErfassung()); });
}

void ShutdownTiming() { StopAllDrivers(); }
