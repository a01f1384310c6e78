/*
 * Connects race timing with the rest of the program: it registers the timing services, the device
 * types and the maker of the scoreboard driver, and stops the drivers at shutdown. Each service
 * takes the command's context, gives up with No, Cancel or null when something it needs is
 * missing, and otherwise fills a parameter object for the dialog or frame that does the work.
 * Callbacks that outlive the call hold no reference to its locals; they own what they use or look
 * it up again when they run.
 */
#include "timing/TimingSubsystem.h"

#include "core/BewerbUnit.h"
#include "core/BefehlsKontext.h"
#include "core/DM1Unit.h"
#include "core/GlobalVars.h"
#include "core/Settings.h"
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
#include <QPointer>

namespace {

// A frame's context from the command's: shown in `owner` and reporting to `host`, working on
// `bewerb`.
TFrameContext FrameKontextAus(const TBefehlsKontext &c, QWidget *owner, TFrameHost *host, TBewerb *bewerb)
{
    TFrameContext f;
    f.owner = owner;
    f.host = host;
    f.bewerb = bewerb;
    // `open` is the command's competition and may differ from `bewerb`, the one the frame works
    // on.
    f.open = c.bewerb;
    f.dm = c.dm;
    f.discipline = c.disziplin;
    f.settings = c.settings;
    return f;
}

// What the core opens of race timing: time capture, the eliminations, the stored device results
// and special timing. Each entry reads the command's context and the main window once.
class TTimingServicesImpl : public TTimingServices {
public:
    TModalResult RunZeiterfassungVormaske(TZeiterfassungWahl &choice) override
    {
        const TBefehlsKontext c = CurrentBefehlsKontext();
        if (!c.bewerb || !c.dm || !c.settings)
            return TModalResult::No;
        TMaxZeitEinstellung maxZeit;
        maxZeit.wert = c.settings->TimeMaxTime;
        maxZeit.genauigkeit = TZeitGenauigkeit{c.settings->TimeDecimals};
        // Captures nothing and writes to the global Settings, so it does not depend on this call's
        // context still being there.
        maxZeit.speichern = [](double t) {
            Settings.TimeMaxTime = t;
            WriteSettings();
        };
        // The leading :: is needed: inside the class the plain name finds this method, which hides
        // the free function.
        return ::RunZeiterfassungVormaske(c.dm->cxnBewerb(), *c.bewerb, c.disziplin, std::move(maxZeit), choice,
                                          MainForm);
    }

    TKeyTarget *CreateZeiterfassungFrame(QWidget *owner, TBewerb *bewerb, const TZeiterfassungWahl &choice) override
    {
        TBefehlsKontext c = CurrentBefehlsKontext();
        TMainForm *const main = MainForm;
        if (!bewerb || !c.dm || !c.settings)
            return nullptr;
        // Built before c.bewerb is replaced below, so that the frame's `open` still is the
        // command's competition.
        const TFrameContext context = FrameKontextAus(c, owner, main, bewerb);
        TZeiterfassungParameter p;
        p.gruppierung = choice.gruppierung;
        p.durchgang = choice.durchgang;
        // The online sub-frame tells the scoreboard whose running time to show.
        auto zielanz = std::make_shared<TZielanzLaufzeitHook>(c.settings);
        // The online factory takes its competition from the context, so it must get the frame's
        // one before ZeitOnlineFactory(c) is called.
        c.bewerb = bewerb;
        // The capture holds a share of the hook, which therefore lives as long as this factory;
        // the sub-frame gets only the bare pointer and must not outlast it.
        p.onlineFactory = [inner = ZeitOnlineFactory(c), zielanz](QWidget *parent, const TZeitCaptureKontext &kontext) {
            TZeitCaptureKontext k = kontext;
            k.zielanz = zielanz.get();
            return inner(parent, k);
        };
        // The driver is looked up at each finish, so a board connected or removed while the frame
        // is open is taken into account.
        p.zielanzFinish = [](const TZielanzFinish &z) {
            if (ZielanzDriver)
                ZielanzDriver->QueueFinish(z.startnr, z.rang, z.laufzeit, z.speed, z.total);
        };
        // The QPointer turns null when the main window is destroyed, and the elimination callback
        // then does nothing.
        QPointer<TMainForm> form = main;
        p.ausscheidung = form ? form->Action(TCmd::Ausscheidung1) : nullptr;
        p.runAusscheidung = [form] {
            if (form)
                TMainForm::RunCommand([&form] { MainCommands::Ausscheidung1(*form); });
        };
        return new TFrameZeiterfassung(context, std::move(p));
    }

    TModalResult ShowAusscheidung() override
    {
        const TBefehlsKontext c = CurrentBefehlsKontext();
        TMainForm *const main = MainForm;
        // Also reached from the list dialogs, past the menu's check.
        if (!c.bewerb || !c.dm || !c.settings || VerweigertNurLesen(c))
            return TModalResult::Cancel;
        // Lives on the stack: the pointer to it in k holds only until RunAusscheidung returns.
        TZielanzLaufzeitHook zielanz(c.settings);
        TAusscheidungDialogKontext k;
        k.store.db = c.dm->cxnBewerb();
        k.store.typ = c.bewerb->typ;
        k.store.disziplin = c.disziplin;
        k.store.durchgaenge = c.bewerb->disziplin[size_t(c.disziplin)].durchgaenge;
        k.store.timeDecimals = c.settings->TimeDecimals;
        k.host = main;
        k.savedMode = main ? main->FMode : quint8(ModeBewerb);
        k.bewerb = c.bewerb;
        // Null when the current frame is not the time capture; the dialog then runs without one.
        k.zeiterfassung = dynamic_cast<TFrameZeiterfassung *>(CurrentFrame);
        k.zielanz = &zielanz;
        return RunAusscheidung(k, main);
    }

    TModalResult ShowClassement() override
    {
        const TBefehlsKontext c = CurrentBefehlsKontext();
        if (!c.bewerb || !c.dm)
            return TModalResult::No;
        return RunClassement(ClassementStartAus(c), MainForm);
    }

    TKeyTarget *CreateSZErfassungFrame(QWidget *owner, bool hidden, TBewerb *bewerb) override
    {
        const TBefehlsKontext c = CurrentBefehlsKontext();
        TMainForm *const main = MainForm;
        if (!bewerb || !c.dm)
            return nullptr;
        // A hidden frame gets neither an owner to be shown in nor a host to report to.
        const TFrameContext context = FrameKontextAus(c, hidden ? nullptr : owner, hidden ? nullptr : main, bewerb);
        return new TFrameSZErfassung(context, ProgramSZEUmgebung(c, bewerb, main), hidden);
    }
};

} // namespace

void RegisterTiming(TSubsystemRegistrar &registrar)
{
    registrar.TimingServices(std::make_shared<TTimingServicesImpl>());
    RegisterDeviceTypes(registrar, TimingDeviceTypes());
    // The board outlives commands: each of its questions reads the context as it is then.
    registrar.Zielanz([](const QString &port) {
        const TBefehlsKontext c = CurrentBefehlsKontext();
        // Takes the function that yields the context, not the context c: c serves only for the
        // settings the driver is made with.
        return CreateZielanzDriverFor(port, *c.settings, ZielanzQuelleDerErfassung(&CurrentBefehlsKontext, [] {
                                          // The current frame is asked for each time, so no
                                          // pointer to a capture frame closed in the meantime is
                                          // kept.
                                          return dynamic_cast<TFrameZeiterfassung *>(CurrentFrame);
                                      }));
    });
}

void ShutdownTiming() { StopAllDrivers(); }
