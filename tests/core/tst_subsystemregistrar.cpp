// A subsystem's registrations through its registrar, and their withdrawal at its shutdown: after
// it nothing calls into the stopped subsystem, and the core's commands are "not available" again.
#include "core/GlobalVars.h"
#include "core/ListUtils.h"
#include "core/Services.h"
#include "core/ui/Main.h"
#include "core/ui/SubsystemRegistrar.h"

#include "TestSupport.h"

#include <QTest>

#include <stdexcept>

namespace {

// Each dialog answers Cancel or No and the frame makers return null. The tests only ask whether
// TimingServices() is set, so none of these bodies has to do any work.
struct FakeTiming : TTimingServices {
    TModalResult RunZeiterfassungVormaske(TZeiterfassungWahl &) override { return TModalResult::Cancel; }
    TKeyTarget *CreateZeiterfassungFrame(QWidget *, TBewerb *, const TZeiterfassungWahl &) override { return nullptr; }
    TModalResult ShowAusscheidung() override { return TModalResult::Cancel; }
    TModalResult ShowClassement() override { return TModalResult::No; }
    TKeyTarget *CreateSZErfassungFrame(QWidget *, bool, TBewerb *) override { return nullptr; }
};

struct FakeResults : TResultsServices {
    TModalResult ShowListenkopf(TListenkopfArt) override { return TModalResult::Cancel; }
    TModalResult ShowFWertMaxPunkte(bool) override { return TModalResult::Cancel; }
    void ShowPunktetabelle() override { }
    void ShowUebersicht() override { }
};

struct FakeDriverClass : TComProtClass {
    QString ClassName() const override { return QStringLiteral("TProt_Test"); }
};

// Counts the handlers that really ran, so a refused command shows as an unchanged count. init()
// sets it back to zero, as both tests compare it with an absolute number.
int g_commandRuns = 0;
bool g_shutdownThrows = false;

// Makes one registration of each kind the shutdown test checks, and two commands, so that
// withdrawing just one of them would be noticed. A further kind needs a line here and a check both
// before and after the stop.
void RegisterEverything(TSubsystemRegistrar &r)
{
    r.Command(TCmd::Teilnehmer1, [](TMainForm &) { ++g_commandRuns; });
    r.Command(TCmd::FISPunkteliste1, [](TMainForm &) { ++g_commandRuns; });
    r.TimingServices(std::make_shared<FakeTiming>());
    r.ResultsServices(std::make_shared<FakeResults>());
    r.DeviceType(QStringLiteral("Testgerät"), std::make_shared<FakeDriverClass>());
    // The factory may return null because the test asks for its presence through
    // HasZielanzFactory() and does not use a driver.
    r.Zielanz([](const QString &) -> std::unique_ptr<TZielanzDriverBase> { return nullptr; });
    r.ReportHooks([](Rpt::ReportSystem &) { return true; }, [](Rpt::ReportSystem &, const Rpt::PageStream &) {});
}

void Shutdown()
{
    if (g_shutdownThrows)
        throw std::runtime_error("hängt");
}

} // namespace

// Starting a subsystem must make its registrations visible through the global lookups, and ending
// it must remove exactly those. One test goes through the start and stop of a TSubsystem, the
// other through the lifetime of bare registrars.
class TestSubsystemRegistrar : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void shutdownWithdrawsEveryRegistration_data();
    void shutdownWithdrawsEveryRegistration();
    void otherSubsystemsKeepTheirs();

private:
    std::unique_ptr<TempProgramDir> m_dir;
    std::unique_ptr<ScriptedAnswerer> m_answers;
    std::unique_ptr<TMainForm> m_form;
};

void TestSubsystemRegistrar::init()
{
    m_dir = std::make_unique<TempProgramDir>();
    m_answers = std::make_unique<ScriptedAnswerer>();
    g_commandRuns = 0;
    g_shutdownThrows = false;
    m_form = std::make_unique<TMainForm>();
    // The global only borrows the form; m_form owns it, and a fresh one is made for each data row.
    MainForm = m_form.get();
}

// Takes things down in the reverse order of init(), with the form first. Freeing the device types
// keeps a name registered in one run from appearing in the exact list the other test compares.
void TestSubsystemRegistrar::cleanup()
{
    m_form.reset();
    FreeDeviceTypes();
    m_answers.reset();
    m_dir.reset();
}

void TestSubsystemRegistrar::shutdownWithdrawsEveryRegistration_data()
{
    QTest::addColumn<bool>("shutdownThrows");
    QTest::newRow("a clean shutdown") << false;
    QTest::newRow("a shutdown that throws") << true;
}

void TestSubsystemRegistrar::shutdownWithdrawsEveryRegistration()
{
    QFETCH(bool, shutdownThrows);
    g_shutdownThrows = shutdownThrows;
    const TSubsystem s = MakeSubsystem(QStringLiteral("Test"), RegisterEverything, Shutdown);
    s.start();
    QVERIFY(RunSubsystemCommand(TCmd::Teilnehmer1, *m_form));
    QVERIFY(RunSubsystemCommand(TCmd::FISPunkteliste1, *m_form));
    QCOMPARE(g_commandRuns, 2);
    QVERIFY(TimingServices());
    QVERIFY(ResultsServices());
    QVERIFY(HasZielanzFactory());
    QVERIFY(DeviceTypeRegistry().Find(QStringLiteral("Testgerät")));
    QVERIFY(ReportSystem1().OverrideSetup);
    QVERIFY(ReportSystem1().OverridePreview);

    // The exception has to reach the caller of stop(), and the registrations must be gone all the
    // same. That is why the checks below are shared by both rows.
    if (shutdownThrows)
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, s.stop());
    else
        s.stop();
    QVERIFY(!RunSubsystemCommand(TCmd::Teilnehmer1, *m_form));
    QVERIFY(!RunSubsystemCommand(TCmd::FISPunkteliste1, *m_form));
    // Still 2 from before the stop: the refused commands did not reach their handlers.
    QCOMPARE(g_commandRuns, 2);
    QVERIFY(!TimingServices());
    QVERIFY(!ResultsServices());
    QVERIFY(!HasZielanzFactory());
    QVERIFY(!DeviceTypeRegistry().Find(QStringLiteral("Testgerät")));
    QVERIFY(!ReportSystem1().OverrideSetup);
    QVERIFY(!ReportSystem1().OverridePreview);

    // The menu command says so instead of calling into the stopped subsystem.
    m_form->Action(TCmd::FISPunkteliste1)->setEnabled(true);
    // QAction ignores trigger() while disabled, so without the enabling above no message would
    // appear.
    m_form->Action(TCmd::FISPunkteliste1)->trigger();
    // Comparing the whole list also proves that the message came once and that nothing else was
    // asked.
    QCOMPARE(m_answers->texts(), QStringList{"Diese Funktion ist in dieser Version noch nicht verfügbar."});
}

void TestSubsystemRegistrar::otherSubsystemsKeepTheirs()
{
    TSubsystemRegistrar other;
    // Adds 10 where the other handler adds 1, so the final count tells whose handler ran.
    other.Command(TCmd::Teilnehmer1, [](TMainForm &) { g_commandRuns += 10; });
    other.DeviceType(QStringLiteral("Anderes Gerät"), std::make_shared<FakeDriverClass>());
    {
        TSubsystemRegistrar mine;
        mine.Command(TCmd::FISPunkteliste1, [](TMainForm &) { ++g_commandRuns; });
        mine.DeviceType(QStringLiteral("Testgerät"), std::make_shared<FakeDriverClass>());
    } // a registrar that ends withdraws what it registered
    QVERIFY(!RunSubsystemCommand(TCmd::FISPunkteliste1, *m_form));
    QVERIFY(RunSubsystemCommand(TCmd::Teilnehmer1, *m_form));
    QCOMPARE(g_commandRuns, 10);
    // The complete list is compared: the inner registrar's device is gone and the outer one's is
    // still there.
    QCOMPARE(DeviceTypeRegistry().Names(), QStringList{"Anderes Gerät"});
}

QTEST_MAIN(TestSubsystemRegistrar)
#include "tst_subsystemregistrar.moc"
