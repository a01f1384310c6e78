// The online sub-frame end to end: device lines on a pseudo-terminal become stored runs through
// the frame's own timers; its creation failures; the number edits; stopping; a device unplugged.
#include "SlowSyncVfs.h"
#include "core/AenderungsWaechter.h"
#include "ZeitOnlineRig.h"
#include "timing/AufDerStrecke.h"
#include "timing/ZeitManuell.h"
#include "timing/ZuPruefen.h"
#include "timing/Zeiterfassung.h"

#include "../registration/TeilnehmerFixture.h"
#include "core/BefehlsKontext.h"
#include "core/GlobalVars.h"
#include "core/Settings.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

namespace {

struct Rig {
    TTeilnehmerFixture f{2};
    PtyFixture pty;
    TDeviceTypeList types;
    TZeitCaptureRequests requests;
    QSignalSpy stored{&requests, &TZeitCaptureRequests::runStored};
    QSignalSpy changed{&requests, &TZeitCaptureRequests::runsChanged};
    QSignalSpy closes{&requests, &TZeitCaptureRequests::onlineCloseRequested};
    QWidget parent;
    std::unique_ptr<TFrameZeitOnline> frame;
    double steady = 5000;

    explicit Rig(bool startNumbers = true)
    {
        f.add(7, QStringLiteral("Huber"), QStringLiteral("Anna"), 12);
        f.add(8, QStringLiteral("Moser"), QStringLiteral("Eva"), 13);
        f.bewerb->disziplin[0].durchgaenge = 2;
        AddTestDevice(types, startNumbers);
    }
    TZeitCaptureKontext kontext()
    {
        TZeitCaptureKontext k;
        k.bewerb = f.bewerb.get();
        k.disziplin = 0;
        k.durchgang = 1;
        k.requests = &requests;
        return k;
    }
    TZeitOnlineStart start() { return TestStart(types, pty.portName(), f.db()); }
    void make(TZeitOnlineStart s)
    {
        frame = std::make_unique<TFrameZeitOnline>(&parent, kontext(), std::move(s));
        CheckModel(&frame->Model());
    }
    QString row(int teilnehmer) const
    {
        const QStringList r = f.rows(QStringLiteral("SELECT ergcode, ROUND(start*86400,2), ROUND(ziel*86400,2), "
                                                    "ROUND(netto*86400,2) FROM tblZeit WHERE teilnehmer=? AND "
                                                    "disziplin=0 AND durchgang=1"),
                                     {teilnehmer});
        return r.isEmpty() ? QStringLiteral("none") : r.join(u';');
    }
    int onCourse() const { return int(frame->Capture().Runners().size()); }
};

} // namespace

class TstZeitOnlineFrame : public QObject {
    Q_OBJECT
private slots:
    void linesOnThePtyBecomeStoredRuns();
    void stalledWindowLeavesTheClock();
    void algeLinesOnThePty_data();
    void algeLinesOnThePty();
    void factoryOnTheProgramsSettings();
    void hostedByTheTimeCaptureFrame();
    void creationFailures_data();
    void creationFailures();
    void numbersTypedIntoTheEdits();
    void timersStartOnlyOnceTheStartListExists();
    void stopAsksAndRemoveTakesTheSelectedRow();
    void unpluggedDeviceIsShownAndCaptureGoesOn();
    void finishesAtTheStopAreStored_data();
    void finishesAtTheStopAreStored();
    void cancelOfAStoredFinish_data();
    void cancelOfAStoredFinish();
    void cancelsOfTwoRunnersShareOneNotice();
    void typedFinishOfARunnerOnCourse_data();
    void typedFinishOfARunnerOnCourse();
    void finishWithoutStartKeepsAStoredRun_data();
    void finishWithoutStartKeepsAStoredRun();
    void restartedRunnerHoldsHisStoredRun_data();
    void restartedRunnerHoldsHisStoredRun();
    void replugKeepsTheRunnersOnCourse();
    void runnersOnCourseOutliveARestart();
    void onlyAStoredRunIsSynced();
    void aCommitOnItsWayLeavesTheWindowFree();
    void aCallDuringTheCommitWaitsForIt();
    void aCommitThatFailsLeavesTheRunnerOnCourse();
    void aPulledStickStopsNoCapture();
    void aLockedFileHoldsNoImpulse_data();
    void aLockedFileHoldsNoImpulse();
    void reopeningIsOneCommit();
    void silentDeviceWarnsOnce();
    void silenceNamesTheRunnersThenOnCourse();
    void prueflisteComesBackWhenCaptureReopens();
    void boxesLeftStandingHoldUpNoTiming_data();
    void boxesLeftStandingHoldUpNoTiming();
    void runDisplaySwitchReachesTheDriver();
    void floodAtTheEndIsNotLoggedLineByLine();
};

void TstZeitOnlineFrame::linesOnThePtyBecomeStoredRuns()
{
    Rig rig;
    QVERIFY(rig.pty.isValid());
    TZeitOnlineStart s = rig.start();
    std::atomic<double> pc{36001.0}; // a second off the device at every start
    s.timeOfDay = [&pc] { return pc.load() / 86400; };
    rig.make(s);
    QVERIFY(rig.frame->Driver());
    QVERIFY(!rig.frame->NumberEditsShown());

    QVERIFY(rig.pty.write(TestLine('S', 12, 10, 0, 0)));
    QTRY_COMPARE_WITH_TIMEOUT(rig.onCourse(), 1, 3000);
    pc = 36006.0;
    QVERIFY(rig.pty.write(TestLine('S', 77, 10, 0, 5)));
    QTRY_COMPARE_WITH_TIMEOUT(rig.onCourse(), 2, 3000);
    QCOMPARE(rig.frame->Model().Text(0, TZeitOnlineModel::Name), QStringLiteral("Huber, Anna"));
    QCOMPARE(rig.frame->Model().Text(1, TZeitOnlineModel::Name), QStringLiteral("???"));
    QVERIFY(
        rig.pty.write(TestLine('1', 12, 10, 0, 20.5) + TestLine('Z', 12, 10, 1, 1.23) + TestLine('Z', 77, 10, 1, 9)));
    QTRY_COMPARE_WITH_TIMEOUT(rig.row(7), QStringLiteral("0|36000|36061.23|61.23"), 4000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.onCourse(), 0, 3000);
    QCOMPARE(rig.f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit")).toInt(), 1);
    QCOMPARE(rig.stored.last().at(0).toInt(), 12);

    // Re-timed and the start cancelled: the stored run is still there.
    pc = 36301.0;
    QVERIFY(rig.pty.write(TestLine('S', 12, 10, 5, 0)));
    QTRY_COMPARE_WITH_TIMEOUT(rig.onCourse(), 1, 3000);
    QCOMPARE(rig.row(7), QStringLiteral("0|36000|36061.23|61.23"));
    QVERIFY(rig.pty.write("C 0012\r"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.onCourse(), 0, 3000);
    QCOMPARE(rig.row(7), QStringLiteral("0|36000|36061.23|61.23"));

    // Lines the device's templates do not match change nothing.
    QVERIFY(rig.pty.write("X 0012 garbage\rS 00xx 10:00:00.0000\r"));
    QTest::qWait(300);
    QCOMPARE(rig.onCourse(), 0);
    // The PC clock could not be set: said once, in a notice.
    QCOMPARE(rig.f.answers.noticeTexts().filter(QStringLiteral("PC-Uhr konnte nicht")).size(), 1);
    QVERIFY(rig.f.answers.messages.isEmpty());
}

// The window gets to the lines a second late (a busy PC): the device was punctual, the clock stays.
void TstZeitOnlineFrame::stalledWindowLeavesTheClock()
{
    Rig rig;
    TZeitOnlineStart s = rig.start();
    std::atomic<double> pc{0};
    s.timeOfDay = [&pc] { return pc.load() / 86400; };
    int sets = 0;
    s.setClock = [&sets](double) {
        ++sets;
        return TUhrErgebnis{true, {}};
    };
    rig.make(s);
    for (int i = 0; i < 4; ++i) {
        const quint64 read = rig.frame->Driver()->LinesReceived();
        pc = 36000.15 + 10 * i;
        QVERIFY(rig.pty.write(TestLine('S', 12 + i % 2, 10, 0, 10 * i)));
        // No event loop meanwhile: the line waits in the queue while the PC's clock runs on.
        QDeadlineTimer deadline(3000);
        while (rig.frame->Driver()->LinesReceived() == read && !deadline.hasExpired())
            QThread::msleep(2);
        pc = pc + 1.2;
        QTRY_VERIFY_WITH_TIMEOUT(rig.frame->Capture().FindRunner(12 + i % 2)
                                     && rig.frame->Capture().FindRunner(12 + i % 2)->Start
                                         == (36000.0 + 10 * i) / 86400,
                                 3000);
    }
    QCOMPARE(sets, 0);
    QVERIFY(rig.f.answers.noticeTexts().filter(QStringLiteral("PC-Uhr")).isEmpty());
}

void TstZeitOnlineFrame::algeLinesOnThePty_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QString>("expected");
    QTest::newRow("TdC 8000: start and finish")
        << "Alge TdC 8000/8001" << QByteArray("   12 C0  10:00:00.0000   \r   12 C1  10:01:02.0100   \r")
        << "0|36000|36062.01|62.01";
    // The device sends the net time alone: a run time, not a finish without start.
    QTest::newRow("mass start: net time")
        << "Alge TdC 8000/8001 Massenstart" << QByteArray("   12 RT  00:01:23.4500   \r") << "0|NULL|83.45|83.45";
}

void TstZeitOnlineFrame::algeLinesOnThePty()
{
    QFETCH(QString, device);
    QFETCH(QByteArray, lines);
    QFETCH(QString, expected);
    Rig rig;
    for (const TDeviceTypeRow &row : TimingDeviceTypes())
        rig.types.Add(row.name, row.type);
    TZeitOnlineStart s = rig.start();
    s.settings.TimeDevice = device;
    rig.make(s);
    QVERIFY(rig.pty.write(lines));
    QTRY_COMPARE_WITH_TIMEOUT(rig.row(7), expected, 4000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.onCourse(), 0, 3000);
}

void TstZeitOnlineFrame::factoryOnTheProgramsSettings()
{
    Rig rig;
    const TSettings saved = Settings;
    const auto restore = qScopeGuard([&] {
        Settings = saved;
        DeviceTypeRegistry().Remove(TestGeraet);
    });
    Settings.TimeDevice = TestGeraet;
    Settings.TimeInterface = rig.pty.portName();
    try {
        CreateZeitOnline(&rig.parent, CurrentBefehlsKontext(), rig.kontext());
        QFAIL("created without the device registered");
    } catch (const std::runtime_error &e) {
        QCOMPARE(QString::fromStdString(e.what()),
                 QStringLiteral("Funktion nicht möglich: Kein Zeitmeßgerät konfiguriert."));
    }
    AddTestDevice(DeviceTypeRegistry());
    const TZeitOnlineFactory factory = ZeitOnlineFactory(CurrentBefehlsKontext());
    std::unique_ptr<TZeitOnline> online = factory(&rig.parent, rig.kontext());
    QVERIFY(online->Widget());
    QVERIFY(online->Driver());
    QVERIFY(rig.pty.write(TestLine('S', 12, 10, 0, 0)));
    QTRY_VERIFY_WITH_TIMEOUT(online->GetRunTime(12) > 0, 3000);
}

void TstZeitOnlineFrame::hostedByTheTimeCaptureFrame()
{
    Rig rig;
    TZeiterfassungParameter p;
    p.onlineFactory = [&rig](QWidget *parent, const TZeitCaptureKontext &k) -> std::unique_ptr<TZeitOnline> {
        return std::make_unique<TFrameZeitOnline>(parent, k, rig.start());
    };
    TFrameZeiterfassung frame(rig.f.context(), std::move(p));
    frame.Online();
    QVERIFY(frame.OnlineFrame);
    QVERIFY(rig.pty.write(TestLine('S', 13, 10, 0, 0) + TestLine('Z', 13, 10, 0, 58.5)));
    // The run is stored, the frame reloads its ranking with him in it.
    QTRY_VERIFY_WITH_TIMEOUT(!frame.Ranking.empty() && frame.Ranking.front().startnr == 13, 5000);
    QVERIFY(!frame.OnCourse(13));

    // "Löschen (F4)" on a runner on course takes him off after the question.
    QVERIFY(rig.pty.write(TestLine('S', 12, 10, 1, 0)));
    QTRY_VERIFY_WITH_TIMEOUT(frame.OnCourse(12), 3000);
    auto *online = dynamic_cast<TFrameZeitOnline *>(frame.OnlineFrame.get());
    QVERIFY(online);
    online->lvOnline->selectRow(0);
    rig.f.answers.messageAnswers << UserDialogs::Yes;
    QVERIFY(frame.OnlineFrame->RemoveRunner(0));
    QVERIFY(!frame.OnCourse(12));

    // Stop: the sub-frame goes once the event loop is back, its driver with it.
    rig.f.answers.messageAnswers << UserDialogs::Yes;
    frame.OnlineFrame->Stop();
    QCoreApplication::processEvents();
    QVERIFY(!frame.OnlineFrame);
}

void TstZeitOnlineFrame::creationFailures_data()
{
    QTest::addColumn<int>("what");
    QTest::addColumn<QString>("message");
    QTest::newRow("no device") << 0 << "Funktion nicht möglich: Kein Zeitmeßgerät konfiguriert.";
    QTest::newRow("port") << 1 << "Schnittstelle \"/nonexistent/ttyX\" konnte nicht geöffnet werden.";
    QTest::newRow("start list refused") << 2 << "Online-Zeiterfassung wurde abgebrochen.";
}

void TstZeitOnlineFrame::creationFailures()
{
    QFETCH(int, what);
    QFETCH(QString, message);
    Rig rig(what != 2);
    TZeitOnlineStart s = rig.start();
    if (what == 0)
        s.settings.TimeDevice = QStringLiteral("Alge TdC 4000");
    if (what == 1)
        s.settings.TimeInterface = QStringLiteral("/nonexistent/ttyX");
    bool asked = false;
    s.startliste = [&](const TZeitCaptureKontext &) -> std::optional<std::vector<int>> {
        asked = true;
        return std::nullopt;
    };
    try {
        rig.make(s);
        QFAIL("created");
    } catch (const std::runtime_error &e) {
        QCOMPARE(QString::fromStdString(e.what()), message);
    }
    QCOMPARE(asked, what == 2);
    QVERIFY(rig.parent.findChildren<TFrameZeitOnline *>().isEmpty());
    // Nothing is left on the port: the next start opens it and receives.
    s = rig.start();
    s.startliste = [](const TZeitCaptureKontext &) { return std::optional<std::vector<int>>(std::vector<int>{12}); };
    rig.make(s);
    QVERIFY(rig.pty.write(TestLine('S', what == 2 ? 0 : 12, 10, 0, 0)));
    QTRY_COMPARE_WITH_TIMEOUT(rig.onCourse(), 1, 3000);
}

void TstZeitOnlineFrame::numbersTypedIntoTheEdits()
{
    Rig rig(false);
    TZeitOnlineStart s = rig.start();
    s.startliste = [](const TZeitCaptureKontext &) {
        return std::optional<std::vector<int>>(std::vector<int>{12, 13});
    };
    s.steadyNow = [&rig] { return rig.steady; };
    rig.make(s);
    rig.parent.show();
    rig.parent.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&rig.parent));
    QVERIFY(rig.frame->NumberEditsShown());
    QVERIFY(rig.frame->edtStart->isVisible());
    QCOMPARE(rig.frame->edtStart->text(), QString());

    // Typed and left alone for 2 s: taken without leaving the edit.
    rig.frame->edtStart->setFocus();
    QTest::keyClicks(rig.frame->edtStart, QStringLiteral("1x2"));
    QCOMPARE(rig.frame->edtStart->text(), QStringLiteral("12"));
    rig.frame->StoreTick();
    QTest::qWait(50);
    QCOMPARE(rig.frame->Capture().NextStartNumber(), 0);
    rig.steady += 2.5 / 86400.0;
    rig.frame->StoreTick();
    QTRY_COMPARE(rig.frame->Capture().NextStartNumber(), 12);

    QVERIFY(rig.pty.write(TestLine('S', 0, 10, 0, 0)));
    QTRY_COMPARE_WITH_TIMEOUT(rig.onCourse(), 1, 3000);
    QCOMPARE(rig.frame->Capture().Runners().front().Startnr, 12);
    QCOMPARE(rig.frame->Capture().NextStartNumber(), 13);
    rig.frame->lvOnline->setFocus();
    QCOMPARE(rig.frame->edtStart->text(), QStringLiteral("13"));

    // An unknown number is refused and the edit keeps its number.
    rig.frame->edtZiel->setFocus();
    QTest::keyClicks(rig.frame->edtZiel, QStringLiteral("99"));
    rig.frame->CommitEdit(rig.frame->edtZiel);
    QCOMPARE(rig.f.answers.texts().last(), QStringLiteral("Ungültige Startnummer"));
    QCOMPARE(rig.frame->edtZiel->text(), QString());
}

void TstZeitOnlineFrame::timersStartOnlyOnceTheStartListExists()
{
    Rig rig(false);
    TZeitOnlineStart s = rig.start();
    int activeTimers = -1;
    // The start-list form is modal from run 2 on: its event loop runs while reports come in.
    s.startliste = [&](const TZeitCaptureKontext &) {
        rig.pty.write(TestLine('S', 0, 10, 0, 0));
        QTest::qWait(400);
        activeTimers = 0;
        for (QTimer *t : rig.parent.findChildren<QTimer *>())
            activeTimers += t->isActive() && t->interval() >= 100;
        return std::optional<std::vector<int>>(std::vector<int>{12, 13});
    };
    rig.make(s);
    QCOMPARE(activeTimers, 0);
    // The impulse that came meanwhile waited in the queue and is applied now.
    QTRY_COMPARE_WITH_TIMEOUT(rig.onCourse(), 1, 3000);
}

void TstZeitOnlineFrame::stopAsksAndRemoveTakesTheSelectedRow()
{
    Rig rig;
    rig.make(rig.start());
    rig.f.answers.messageAnswers << UserDialogs::No;
    rig.frame->Stop();
    QCOMPARE(rig.f.answers.texts().last(), QStringLiteral("Wirklich Online-Zeiterfassung beenden?"));
    QVERIFY(rig.closes.isEmpty());

    QVERIFY(rig.pty.write(TestLine('S', 12, 10, 0, 0) + TestLine('S', 13, 10, 0, 10)));
    QTRY_COMPARE_WITH_TIMEOUT(rig.onCourse(), 2, 3000);
    rig.frame->lvOnline->selectRow(1);
    rig.f.answers.messageAnswers << UserDialogs::Yes;
    QVERIFY(rig.frame->RemoveRunner(0));
    QCOMPARE(rig.f.answers.texts().last(), QStringLiteral("Wirklich Zeit für Startnummer 13 löschen?"));
    QCOMPARE(rig.frame->Capture().Runners().front().Startnr, 12);

    rig.f.answers.messageAnswers << UserDialogs::Yes;
    rig.frame->Stop();
    QVERIFY(rig.f.answers.texts().last().startsWith(QStringLiteral("Achtung: 1 Läufer ohne Zielzeit auf der Strecke")));
    QCOMPARE(rig.closes.size(), 1);
}

void TstZeitOnlineFrame::unpluggedDeviceIsShownAndCaptureGoesOn()
{
    Rig rig;
    rig.make(rig.start());
    QVERIFY(rig.pty.write(TestLine('S', 12, 10, 0, 0)));
    QTRY_COMPARE_WITH_TIMEOUT(rig.onCourse(), 1, 3000);
    rig.pty.unplug();
    QTRY_VERIFY_WITH_TIMEOUT(rig.frame->lblStatus->text().contains(QStringLiteral("unterbrochen")), 5000);
    QVERIFY(rig.f.answers.noticeTexts().join(u' ').contains(QStringLiteral("ist unterbrochen")));
    // The runner on course is still there and a finish typed by hand is stored.
    QCOMPARE(rig.onCourse(), 1);
    rig.frame->SetRunnerTimes(12, {36000.0 / 86400, 0, 0, 36050.0 / 86400});
    QTRY_COMPARE_WITH_TIMEOUT(rig.row(7), QStringLiteral("0|36000|36050|50"), 3000);
}

void TstZeitOnlineFrame::finishesAtTheStopAreStored_data()
{
    QTest::addColumn<bool>("shownFirst");
    QTest::addColumn<bool>("closeFrame");
    QTest::newRow("shown on course, then Stop") << true << false;
    QTest::newRow("written, Stop at once") << false << false;
    QTest::newRow("written, frame closed at once") << false << true;
}

// The last finish and the operator's stop come together at the end of a run.
void TstZeitOnlineFrame::finishesAtTheStopAreStored()
{
    QFETCH(bool, shownFirst);
    QFETCH(bool, closeFrame);
    Rig rig;
    TZeiterfassungParameter p;
    p.onlineFactory = [&rig](QWidget *parent, const TZeitCaptureKontext &k) -> std::unique_ptr<TZeitOnline> {
        return std::make_unique<TFrameZeitOnline>(parent, k, rig.start());
    };
    auto frame = std::make_unique<TFrameZeiterfassung>(rig.f.context(), std::move(p));
    frame->Online();
    auto *online = dynamic_cast<TFrameZeitOnline *>(frame->OnlineFrame.get());
    QVERIFY(online);
    QVERIFY(rig.pty.write(TestLine('S', 12, 10, 0, 0) + TestLine('S', 13, 10, 0, 30)));
    QTRY_COMPARE_WITH_TIMEOUT(int(online->Capture().Runners().size()), 2, 3000);

    QVERIFY(rig.pty.write(TestLine('Z', 12, 10, 1, 5.43)));
    if (shownFirst)
        QTRY_COMPARE_WITH_TIMEOUT(online->Model().Text(0, TZeitOnlineModel::Aktuell), QStringLiteral("1:05,43"), 3000);
    if (closeFrame) {
        frame.reset();
    } else {
        rig.f.answers.messageAnswers << UserDialogs::Yes;
        online->Stop();
        const QString onCourse =
            shownFirst ? QStringLiteral("1 Läufer ohne Zielzeit") : QStringLiteral("Läufer ohne Zielzeit");
        QVERIFY2(rig.f.answers.texts().last().contains(onCourse), qPrintable(rig.f.answers.texts().last()));
        QCoreApplication::processEvents();
        QVERIFY(!frame->OnlineFrame);
    }
    QCOMPARE(rig.row(7), QStringLiteral("0|36000|36065.43|65.43"));
    QCOMPARE(rig.row(8), QStringLiteral("none"));
}

void TstZeitOnlineFrame::cancelOfAStoredFinish_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("cancel");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("overMaximum"); // once the maximum time is up
    // Back on course with his clock running: over the maximum time he did not finish.
    QTest::newRow("TdC 8000: finish cancelled")
        << "Alge TdC 8000/8001" << QByteArray("   12 C0  10:00:00.0000   \r   12 C1  10:01:14.2900   \r")
        << QByteArray("c  12 C1  10:01:14.2900   \r") << "0|36000|36074.29|74.29"
        << "NULL|36000|36074.29|NULL"
        << "2|36000|NULL|NULL";
    QTest::newRow("TdC 8000: cancel of a run not stored")
        << "Alge TdC 8000/8001" << QByteArray("   12 C0  10:00:00.0000   \r   12 C1  10:01:14.2900   \r")
        << QByteArray("c  13 C1  10:01:20.0000   \r") << "0|36000|36074.29|74.29"
        << "0|36000|36074.29|74.29"
        << "0|36000|36074.29|74.29";
    QTest::newRow("TdC 8000: start cancelled after the finish")
        << "Alge TdC 8000/8001" << QByteArray("   12 C0  10:00:00.0000   \r   12 C1  10:01:14.2900   \r")
        << QByteArray("c  12 C0  10:00:00.0000   \r") << "0|36000|36074.29|74.29"
        << "0|36000|36074.29|74.29"
        << "0|36000|36074.29|74.29";
    // No start, no clock: the run waits for review.
    QTest::newRow("mass start: net time cancelled")
        << "Alge TdC 8000/8001 Massenstart" << QByteArray("   12 RT  00:01:23.4500   \r")
        << QByteArray("c  12 RT  00:01:23.4500   \r") << "0|NULL|83.45|83.45"
        << "NULL|NULL|83.45|NULL"
        << "NULL|NULL|83.45|NULL";
}

// The device's cancel of a finish already stored takes the run out of the ranking, for review.
void TstZeitOnlineFrame::cancelOfAStoredFinish()
{
    QFETCH(QString, device);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, cancel);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, overMaximum);
    Rig rig;
    for (const TDeviceTypeRow &row : TimingDeviceTypes())
        rig.types.Add(row.name, row.type);
    TZeitOnlineStart s = rig.start();
    s.settings.TimeDevice = device;
    s.steadyNow = [&rig] { return rig.steady; };
    rig.make(s);
    QVERIFY(rig.pty.write(stored));
    QTRY_COMPARE_WITH_TIMEOUT(rig.row(7), before, 4000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.onCourse(), 0, 3000);
    const qsizetype boxes = rig.f.answers.noticeTexts().size();
    rig.changed.clear();

    QVERIFY(rig.pty.write(cancel));
    const bool cancelled = after != before;
    if (cancelled) {
        QTRY_COMPARE_WITH_TIMEOUT(rig.row(7), after, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(rig.f.answers.noticeTexts().size() > boxes, 3000);
        QVERIFY2(rig.f.answers.noticeTexts().last().contains(QStringLiteral("storniert")),
                 qPrintable(rig.f.answers.noticeTexts().last()));
        QVERIFY(!rig.changed.isEmpty());
    } else {
        QTest::qWait(500);
    }
    QCOMPARE(rig.f.answers.noticeTexts().size(), boxes + (cancelled ? 1 : 0));
    QCOMPARE(rig.f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit")).toInt(), 1);

    rig.steady += 600.0 / 86400;
    rig.frame->StoreTick();
    QCOMPARE(rig.onCourse(), 0);
    QCOMPARE(rig.row(7), overMaximum);
}

// The device cancels one finish after another: one notice of the kind says both, in turn.
void TstZeitOnlineFrame::cancelsOfTwoRunnersShareOneNotice()
{
    Rig rig;
    for (const TDeviceTypeRow &row : TimingDeviceTypes())
        rig.types.Add(row.name, row.type);
    TZeitOnlineStart s = rig.start();
    s.settings.TimeDevice = QStringLiteral("Alge TdC 8000/8001");
    rig.make(s);
    QVERIFY(rig.pty.write("   12 C0  10:00:00.0000   \r   13 C0  10:00:30.0000   \r   12 C1  10:01:14.2900   \r"
                          "   13 C1  10:01:40.0000   \r"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.row(8), QStringLiteral("0|36030|36100|70"), 4000);
    const auto cancelNotices = [&rig] {
        QStringList open;
        for (const QString &text : std::as_const(rig.f.answers.openNotices))
            if (text.contains(QStringLiteral("storniert")))
                open << text;
        return open;
    };
    QVERIFY(rig.pty.write("c  12 C1  10:01:14.2900   \r"));
    QTRY_COMPARE_WITH_TIMEOUT(cancelNotices().size(), 1, 3000);
    QVERIFY(rig.pty.write("c  13 C1  10:01:40.0000   \r"));
    QTRY_VERIFY_WITH_TIMEOUT(cancelNotices().join(u' ').contains(QStringLiteral("Startnummer 13")), 3000);
    QCOMPARE(cancelNotices().size(), 1);
    const QString text = cancelNotices().first();
    QVERIFY2(text.indexOf(QStringLiteral("Startnummer 12")) < text.indexOf(QStringLiteral("Startnummer 13"))
                 && text.contains(QStringLiteral("Startnummer 12")),
             qPrintable(text));
    QCOMPARE(rig.row(7).left(5), QStringLiteral("NULL|"));
    QCOMPARE(rig.row(8).left(5), QStringLiteral("NULL|"));
}

void TstZeitOnlineFrame::typedFinishOfARunnerOnCourse_data()
{
    QTest::addColumn<bool>("tageszeitmodus"); // the manual sub-frame's mode before the number is typed
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("row");     // right after F2 and after the next store tick alike
    QTest::addColumn<QString>("message"); // part of the box shown, empty for none
    QTest::newRow("finish as time of day") << true << "100105,43"
                                           << "0|36000|36065.43|65.43"
                                           << "";
    QTest::newRow("run-time mode switches to the time of day") << false << "100105,43"
                                                               << "0|36000|36065.43|65.43"
                                                               << "";
    // Below his start: the run time since the start, as a stopwatch gives it.
    QTest::newRow("a run time for a runner with a start") << false << "105,43"
                                                          << "0|36000|36065.43|65.43"
                                                          << "";
}

// A missed finish cell, the commonest entry on race day: the finish typed for a runner the device
// started keeps the device's start, and the online store repeats the same run.
void TstZeitOnlineFrame::typedFinishOfARunnerOnCourse()
{
    QFETCH(bool, tageszeitmodus);
    QFETCH(QString, typed);
    QFETCH(QString, row);
    QFETCH(QString, message);
    Rig rig;
    for (const TDeviceTypeRow &r : TimingDeviceTypes())
        rig.types.Add(r.name, r.type);
    TZeiterfassungParameter p;
    p.onlineFactory = [&rig](QWidget *parent, const TZeitCaptureKontext &k) -> std::unique_ptr<TZeitOnline> {
        TZeitOnlineStart s = rig.start();
        s.settings.TimeDevice = QStringLiteral("Alge TdC 8000/8001");
        return std::make_unique<TFrameZeitOnline>(parent, k, s);
    };
    TFrameZeiterfassung frame(rig.f.context(), std::move(p));
    frame.Online();
    QVERIFY(frame.OnlineFrame);
    QVERIFY(rig.pty.write("   12 C0  10:00:00.0000   \r"));
    QTRY_VERIFY_WITH_TIMEOUT(frame.OnCourse(12), 3000);

    ManualTimeOfDayMode = tageszeitmodus;
    int key = Qt::Key_F3;
    frame.FrameKeyDown(key, {});
    TFrameZeitManuell *m = frame.ManualFrame;
    QVERIFY(m);
    m->edtStartnr->setText(QStringLiteral("12"));
    m->LoadStartnr();
    // The entry shows the start the device gave, as a time of day.
    QVERIFY(m->chkTageszeitmodus->isChecked());
    QCOMPARE(m->Entry().zeiten.start, 36000.0 / 86400);
    QCOMPARE(m->edtStart->text(), QStringLiteral("10:00:00,0000"));
    m->edtZiel->clear();
    QTest::keyClicks(m->edtZiel, typed);
    const qsizetype boxes = rig.f.answers.texts().size();
    key = Qt::Key_F2;
    frame.FrameKeyDown(key, {});
    QCOMPARE(rig.row(7), row);

    if (row == QLatin1String("none")) {
        QTest::qWait(1500); // a store tick or two
        QVERIFY(frame.OnCourse(12));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!frame.OnCourse(12), 3000);
    }
    QCOMPARE(rig.row(7), row);
    const QStringList shown = rig.f.answers.texts().mid(boxes);
    if (message.isEmpty())
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join(u'/')));
    else
        QVERIFY2(shown.size() == 1 && shown.front().contains(message), qPrintable(shown.join(u'/')));
    ManualTimeOfDayMode = false;
}

void TstZeitOnlineFrame::finishWithoutStartKeepsAStoredRun_data()
{
    QTest::addColumn<double>("stored"); // run time in seconds stored without a start; 0 none
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("message");
    // A run received from the device's memory, then the finish line held back by the device.
    QTest::newRow("valid run stored") << 61.11 << "0|NULL|61.11|61.11"
                                      << "gespeicherter Lauf 1:01,11 bleibt gültig";
    QTest::newRow("nothing stored") << 0.0 << "NULL|NULL|36074.29|NULL"
                                    << "keine Startzeit";
}

// A finish without a start gives no run time, and so never replaces a valid run.
void TstZeitOnlineFrame::finishWithoutStartKeepsAStoredRun()
{
    QFETCH(double, stored);
    QFETCH(QString, row);
    QFETCH(QString, message);
    Rig rig;
    for (const TDeviceTypeRow &r : TimingDeviceTypes())
        rig.types.Add(r.name, r.type);
    if (stored > 0)
        QVERIFY(TimingStore(rig.f.db(), 7, 0, 1, 0, 0, 0, stored / 86400, 4));
    TZeitOnlineStart s = rig.start();
    s.settings.TimeDevice = QStringLiteral("Alge TdC 8000/8001");
    rig.make(s);
    QVERIFY(rig.pty.write("   12 C1  10:01:14.2900   \r"));
    // Said in a notice: a box during capture holds no timing up.
    QTRY_VERIFY_WITH_TIMEOUT(rig.f.answers.noticeTexts().join(u'/').contains(message), 4000);
    QCOMPARE(rig.onCourse(), 0);
    QCOMPARE(rig.row(7), row);
    QVERIFY(rig.f.answers.noticeTexts().last().contains(QStringLiteral("Startnummer 12")));
}

void TstZeitOnlineFrame::restartedRunnerHoldsHisStoredRun_data()
{
    QTest::addColumn<QByteArray>("then"); // what the device sends after the new start
    QTest::addColumn<int>("stopAnswer");  // to whether his stored run stands; -1: no stop
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("onCourse");
    QTest::newRow("his new finish replaces it")
        << QByteArray("   12 C1  10:06:10.0000   \r") << -1 << "0|36300|36370|70" << 0;
    QTest::newRow("stopped, the stored run stands")
        << QByteArray() << int(UserDialogs::Yes) << "0|36000|36074.29|74.29" << 0;
    QTest::newRow("stopped, the stored run goes") << QByteArray() << int(UserDialogs::No) << "none" << 1;
}

// A new start for a runner whose run is stored may be a stray impulse: the run stays until his new
// finish replaces it; the list marks him, and stopping asks which run counts.
void TstZeitOnlineFrame::restartedRunnerHoldsHisStoredRun()
{
    QFETCH(QByteArray, then);
    QFETCH(int, stopAnswer);
    QFETCH(QString, row);
    QFETCH(int, onCourse);
    Rig rig;
    for (const TDeviceTypeRow &r : TimingDeviceTypes())
        rig.types.Add(r.name, r.type);
    TZeitOnlineStart s = rig.start();
    s.settings.TimeDevice = QStringLiteral("Alge TdC 8000/8001");
    rig.make(s);
    QVERIFY(rig.pty.write("   12 C0  10:00:00.0000   \r   12 C1  10:01:14.2900   \r"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.row(7), QStringLiteral("0|36000|36074.29|74.29"), 4000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.onCourse(), 0, 3000);

    QVERIFY(rig.pty.write("   12 C0  10:05:00.0000   \r"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.onCourse(), 1, 3000);
    QCOMPARE(rig.row(7), QStringLiteral("0|36000|36074.29|74.29"));
    QCOMPARE(rig.frame->Model().Text(0, TZeitOnlineModel::Name), QStringLiteral("Huber, Anna  [gespeichert 1:14,29]"));
    QVERIFY(rig.frame->Model()
                .data(rig.frame->Model().index(0, 0), Qt::ToolTipRole)
                .toString()
                .contains(QStringLiteral("bleibt")));

    if (!then.isEmpty()) {
        QVERIFY(rig.pty.write(then));
        QTRY_COMPARE_WITH_TIMEOUT(rig.row(7), row, 4000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.onCourse(), onCourse, 3000);
        return;
    }
    rig.f.answers.messageAnswers << UserDialogs::Yes << stopAnswer;
    rig.frame->Stop();
    QCOMPARE(rig.closes.size(), 1);
    const QStringList texts = rig.f.answers.texts();
    QVERIFY2(texts.size() >= 2 && texts.last().startsWith(QStringLiteral("Startnummer 12 (Huber, Anna)"))
                 && texts.last().contains(QStringLiteral("1:14,29")),
             qPrintable(texts.join(u'/')));
    QCOMPARE(rig.row(7), row);
    QCOMPARE(rig.onCourse(), onCourse);
}

// The cable is pulled and put back with two runners on course; the device keeps its name.
void TstZeitOnlineFrame::replugKeepsTheRunnersOnCourse()
{
    Rig rig;
    QVERIFY(rig.pty.useLink());
    rig.make(rig.start());
    QVERIFY(rig.pty.write(TestLine('S', 12, 10, 0, 0) + TestLine('S', 13, 10, 0, 30)));
    QTRY_COMPARE_WITH_TIMEOUT(rig.onCourse(), 2, 3000);

    rig.pty.unplug();
    QTRY_VERIFY_WITH_TIMEOUT(rig.frame->lblStatus->text().contains(QStringLiteral("unterbrochen")), 5000);
    QTest::qWait(500); // several attempts at a port that is not there
    QVERIFY(rig.pty.replug());
    QTRY_VERIFY_WITH_TIMEOUT(rig.frame->lblStatus->text().contains(QStringLiteral("wiederhergestellt")), 5000);
    QVERIFY(rig.frame->Driver()->IsReceiving());
    QCOMPARE(rig.onCourse(), 2);
    // The notice still standing says so too.
    const QString link = QStringLiteral("Verbindung zum Zeitmeßgerät: ") + rig.pty.portName();
    QTRY_VERIFY_WITH_TIMEOUT(rig.f.answers.openNotices.value(link).contains(QStringLiteral("besteht wieder")), 3000);

    QVERIFY(rig.pty.write(TestLine('Z', 12, 10, 1, 0.5) + TestLine('Z', 13, 10, 1, 40.25)));
    QTRY_COMPARE_WITH_TIMEOUT(rig.row(7), QStringLiteral("0|36000|36060.5|60.5"), 4000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.row(8), QStringLiteral("0|36030|36100.25|70.25"), 4000);
    QVERIFY(rig.f.logText().contains(QStringLiteral("link restored")));
    // With the capture the notice goes: after the run there is nothing of it to click away.
    rig.frame.reset();
    QVERIFY(!rig.f.answers.openNotices.contains(link));
}

// Stop, then F9 again: the runner still running goes on with his start time.
void TstZeitOnlineFrame::runnersOnCourseOutliveARestart()
{
    Rig rig;
    TZeiterfassungParameter p;
    p.onlineFactory = [&rig](QWidget *parent, const TZeitCaptureKontext &k) -> std::unique_ptr<TZeitOnline> {
        return std::make_unique<TFrameZeitOnline>(parent, k, rig.start());
    };
    auto zeiterfassung = std::make_unique<TFrameZeiterfassung>(rig.f.context(), p);
    TFrameZeiterfassung &frame = *zeiterfassung;
    frame.Online();
    QVERIFY(rig.pty.write(TestLine('S', 12, 10, 0, 0)));
    QTRY_VERIFY_WITH_TIMEOUT(frame.OnCourse(12), 3000);
    rig.f.answers.messageAnswers << UserDialogs::Yes;
    frame.OnlineFrame->Stop();
    QCoreApplication::processEvents();
    QVERIFY(!frame.OnlineFrame);
    QVERIFY(!frame.OnCourse(12));

    frame.Online();
    QVERIFY(frame.OnlineFrame);
    QVERIFY(frame.OnCourse(12));
    QVERIFY(rig.pty.write(TestLine('Z', 12, 10, 1, 2.5)));
    QTRY_COMPARE_WITH_TIMEOUT(rig.row(7), QStringLiteral("0|36000|36062.5|62.5"), 4000);

    // Leaving time capture with a runner still running says so.
    QVERIFY(rig.pty.write(TestLine('S', 13, 10, 2, 0)));
    QTRY_VERIFY_WITH_TIMEOUT(frame.OnCourse(13), 3000);
    rig.f.answers.messageAnswers << UserDialogs::Yes;
    frame.OnlineFrame->Stop();
    QCoreApplication::processEvents();
    rig.f.answers.messageAnswers << UserDialogs::Yes;
    frame.Schliessen();
    QVERIFY2(rig.f.answers.texts().last().startsWith(
                 QStringLiteral("Achtung: 1 Läufer ohne Zielzeit auf der Strecke. Ihre Startzeiten bleiben")),
             qPrintable(rig.f.answers.texts().last()));

    // Time capture closed for classement reception and opened again: he is still running.
    zeiterfassung.reset();
    TFrameZeiterfassung again(rig.f.context(), p);
    again.Online();
    QVERIFY(again.OnCourse(13));
    QVERIFY(rig.pty.write(TestLine('Z', 13, 10, 3, 10.75)));
    QTRY_COMPARE_WITH_TIMEOUT(rig.row(8), QStringLiteral("0|36120|36190.75|70.75"), 4000);
}

namespace {

// The start numbers on course as a restart would take them back, and as the table holds them.
QString OnCourseForARestart(const TTeilnehmerFixture &f)
{
    QStringList out;
    for (const TStreckenEintrag &e : ReadStreckenStand(f.db(), 0, 1).runners)
        out << QString::number(e.startnr);
    return out.join(u' ');
}

QString OnCourseInTheTable(const TTeilnehmerFixture &f)
{
    return f.rows(QStringLiteral("SELECT startnr FROM tblAufDerStrecke ORDER BY pos")).join(u' ');
}

} // namespace

// Each synced commit holds the window, on a USB stick for most of a second: a stored run is
// synced with the store tick that stores it, a start or a split with none. What is on course
// survives a killed program all the same, beside the file.
void TstZeitOnlineFrame::onlyAStoredRunIsSynced()
{
    TSlowSyncVfs disk(300ms);
    QVERIFY(disk.isValid());
    Rig rig;
    rig.make(rig.start());
    rig.frame->Timer2->stop(); // the test ticks, once after each impulse
    disk.resetCount();
    const TZeitOnlineCapture &c = rig.frame->Capture();

    const auto finished = [&c](int startnr) { return c.FindRunner(startnr) && c.FindRunner(startnr)->Ziel != 0; };
    const struct {
        QByteArray line;
        std::function<bool()> arrived;
        int syncs;
        QString restart, table;
    } impulses[] = {
        {TestLine('S', 12, 10, 0, 0), [&c] { return c.FindRunner(12) != nullptr; }, 0, "12", ""},
        {TestLine('S', 13, 10, 0, 30), [&c] { return c.FindRunner(13) != nullptr; }, 0, "12 13", ""},
        {TestLine('1', 12, 10, 0, 20.5), [&c] { return c.FindRunner(12)->Zwischen1 != 0; }, 0, "12 13", ""},
        {TestLine('Z', 12, 10, 1, 1.23), [&] { return finished(12); }, 1, "13", "13"},
        {TestLine('1', 13, 10, 0, 50), [&c] { return c.FindRunner(13)->Zwischen1 != 0; }, 0, "13", "13"},
        {TestLine('Z', 13, 10, 1, 40), [&] { return finished(13); }, 1, "", ""},
    };
    for (const auto &impulse : impulses) {
        const int before = disk.mainSyncs();
        QVERIFY(rig.pty.write(impulse.line));
        QTRY_VERIFY_WITH_TIMEOUT(impulse.arrived(), 3000);
        rig.frame->StoreTick();
        QVERIFY2(disk.mainSyncs() - before == impulse.syncs, impulse.line.constData());
        QCOMPARE(OnCourseForARestart(rig.f), impulse.restart);
        QCOMPARE(OnCourseInTheTable(rig.f), impulse.table);
    }
    QCOMPARE(rig.row(7), QStringLiteral("0|36000|36061.23|61.23"));
    QCOMPARE(rig.row(8), QStringLiteral("0|36030|36100|70"));
    // A tick with nothing new writes nothing.
    const int idle = disk.mainSyncs();
    rig.frame->StoreTick();
    QCOMPARE(disk.mainSyncs(), idle);
}

namespace {

// Start number 12 started and finished, his finish waiting for the store tick.
bool ZwoelfImZiel(Rig &rig)
{
    const TZeitOnlineCapture &c = rig.frame->Capture();
    return rig.pty.write(TestLine('S', 12, 10, 0, 0)) && rig.pty.write(TestLine('Z', 12, 10, 1, 1.23))
        && QTest::qWaitFor([&c] { return c.FindRunner(12) && c.FindRunner(12)->Ziel != 0; }, 3000);
}

// A commit of a connection apart from the capture's, as another PC's would be.
void AndererCommit(const TTeilnehmerFixture &f, const QString &vorname)
{
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("anderer"));
        other.setDatabaseName(f.datei);
        QVERIFY(other.open());
        QSqlQuery q(other);
        QVERIFY(q.exec(QStringLiteral("UPDATE tblTeilnehmer SET vorname='%1' WHERE id=8").arg(vorname)));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("anderer"));
}

} // namespace

// On a slow stick the commit of a stored run takes a second. It runs beside the window: the
// running clocks go on, a report waits in the queue until it is through, and the capture's own
// commit is never taken for another PC's change, while another's still is.
void TstZeitOnlineFrame::aCommitOnItsWayLeavesTheWindowFree()
{
    TSlowSyncVfs disk;
    QVERIFY(disk.isValid());
    std::optional<TAenderungsWaechter> w; // outlives the frame that watches through it
    Rig rig;
    TAenderungsWaechter &waechter = w.emplace(rig.f.db().connectionName(), DbBusyWaitMs, 0);
    QSignalSpy fremd(&waechter, &TAenderungsWaechter::changedElsewhere);
    TZeitOnlineStart s = rig.start();
    s.aenderungen = &waechter;
    rig.make(s);
    rig.frame->Timer2->stop();
    const TZeitOnlineCapture &c = rig.frame->Capture();
    QVERIFY(ZwoelfImZiel(rig));

    disk.hold();
    auto release = qScopeGuard([&disk] { disk.release(); });
    rig.frame->StoreTickImTakt();
    QVERIFY(c.CommitLaeuft());
    QTRY_VERIFY(disk.syncsWaiting() > 0);
    QVERIFY(rig.pty.write(TestLine('S', 13, 10, 0, 30)));
    // The drain timer runs meanwhile; the start waits for the commit.
    QTest::qWait(400);
    QVERIFY(c.CommitLaeuft());
    QVERIFY(!c.FindRunner(13));
    QVERIFY(!waechter.CheckNow());

    disk.release();
    QTRY_VERIFY_WITH_TIMEOUT(!c.CommitLaeuft() && c.FindRunner(13), 3000);
    QCOMPARE(rig.row(7), QStringLiteral("0|36000|36061.23|61.23"));
    QVERIFY(!c.FindRunner(12));
    QVERIFY(!rig.stored.isEmpty());
    QVERIFY(!waechter.CheckNow());
    AndererCommit(rig.f, QStringLiteral("Eva2"));
    QVERIFY(waechter.CheckNow());
    QCOMPARE(fremd.count(), 1);

    // Back on the program's connection once the capture has gone: a commit of it is its own.
    rig.frame.reset();
    rig.f.exec(QStringLiteral("UPDATE tblTeilnehmer SET vorname='Eva3' WHERE id=8"));
    QVERIFY(!waechter.CheckNow());
    AndererCommit(rig.f, QStringLiteral("Eva4"));
    QVERIFY(waechter.CheckNow());
    QCOMPARE(fremd.count(), 2);
}

// The office removes a runner, or the eliminations dialog takes one off, while a commit is on its
// way: the call waits for it and works on what the commit left.
void TstZeitOnlineFrame::aCallDuringTheCommitWaitsForIt()
{
    TSlowSyncVfs disk;
    Rig rig;
    rig.make(rig.start());
    rig.frame->Timer2->stop();
    const TZeitOnlineCapture &c = rig.frame->Capture();
    QVERIFY(rig.pty.write(TestLine('S', 12, 10, 0, 0)));
    QVERIFY(rig.pty.write(TestLine('S', 13, 10, 0, 30)));
    QVERIFY(rig.pty.write(TestLine('Z', 12, 10, 1, 1.23)));
    QTRY_VERIFY_WITH_TIMEOUT(c.FindRunner(13) && c.FindRunner(12) && c.FindRunner(12)->Ziel != 0, 3000);

    disk.hold();
    rig.frame->StoreTickImTakt();
    QVERIFY(c.CommitLaeuft());
    std::thread later([&disk] {
        std::this_thread::sleep_for(200ms);
        disk.release();
    });
    const bool removed = rig.frame->RemoveRunner(13);
    later.join();
    QVERIFY(removed);
    QVERIFY(!c.CommitLaeuft());
    QVERIFY(c.Runners().empty());
    QCOMPARE(rig.row(7), QStringLiteral("0|36000|36061.23|61.23"));
    QCOMPARE(rig.row(8), QStringLiteral("none"));
}

// The medium goes while the commit is on its way: nothing of the tick is in the file, the runner
// stays on course with his finish and the next tick stores him.
void TstZeitOnlineFrame::aCommitThatFailsLeavesTheRunnerOnCourse()
{
    TSlowSyncVfs disk;
    Rig rig;
    rig.make(rig.start());
    rig.frame->Timer2->stop();
    const TZeitOnlineCapture &c = rig.frame->Capture();
    QVERIFY(ZwoelfImZiel(rig));

    disk.setFailing(true);
    rig.frame->StoreTickImTakt();
    QTRY_VERIFY_WITH_TIMEOUT(!c.CommitLaeuft(), 3000);
    QVERIFY(c.FindRunner(12));
    QVERIFY(c.FindRunner(12)->Ziel != 0);
    QVERIFY(rig.stored.isEmpty());
    QCOMPARE(OnCourseForARestart(rig.f), QStringLiteral("12"));

    disk.setFailing(false);
    rig.frame->StoreTick();
    QVERIFY(!c.FindRunner(12));
    QCOMPARE(rig.row(7), QStringLiteral("0|36000|36061.23|61.23"));
    QVERIFY(!rig.stored.isEmpty());
}

// The stick is pulled during a run and plugged in again: the capture's own connection, whose
// handle died with the medium, opens afresh with a tick, and the finish held meanwhile is stored.
void TstZeitOnlineFrame::aPulledStickStopsNoCapture()
{
    TSlowSyncVfs stick;
    Rig rig;
    rig.make(rig.start());
    rig.frame->Timer2->stop();
    const TZeitOnlineCapture &c = rig.frame->Capture();
    QVERIFY(ZwoelfImZiel(rig));

    // Pulled, the file's path is gone with the medium.
    stick.pull();
    const QString folder = QFileInfo(rig.f.datei).absolutePath();
    QVERIFY(QDir().rename(folder, folder + QStringLiteral(".weg")));
    rig.frame->StoreTick();
    rig.frame->StoreTick();
    QVERIFY(c.FindRunner(12));
    QVERIFY(rig.stored.isEmpty());
    QVERIFY2(rig.f.answers.noticeTexts().join(u'|').contains(QStringLiteral("ist nicht erreichbar")),
             qPrintable(rig.f.answers.noticeTexts().join(u'|')));

    QVERIFY(QDir().rename(folder + QStringLiteral(".weg"), folder));
    stick.plugBack();
    for (int tick = 0; tick < 3 && c.FindRunner(12); ++tick)
        rig.frame->StoreTick();
    QVERIFY(!c.FindRunner(12));
    // The program's connection reopens with its next command after a failed one; a fresh one reads.
    const TScopedDatabase lesen(rig.f.datei);
    QCOMPARE(
        DbScalar(lesen.db(), QStringLiteral("SELECT ROUND(netto*86400,2) FROM tblZeit WHERE teilnehmer=7")).toString(),
        QStringLiteral("61.23"));
    QVERIFY(!rig.stored.isEmpty());
}

// Another program holds the file: another PC's change, or a backup reading it. An impulse and the
// ticks after it never wait out the busy time-out: the start is kept beside the file, the finish
// waits on course and is stored with the first tick after the file is free.
void TstZeitOnlineFrame::aLockedFileHoldsNoImpulse_data()
{
    QTest::addColumn<QString>("lock");
    QTest::newRow("another PC's change") << QStringLiteral("BEGIN IMMEDIATE");
    QTest::newRow("a program reading") << QStringLiteral("BEGIN");
}

void TstZeitOnlineFrame::aLockedFileHoldsNoImpulse()
{
    QFETCH(QString, lock);
    TSlowSyncVfs disk;
    Rig rig;
    rig.make(rig.start());
    rig.frame->Timer2->stop();
    const TZeitOnlineCapture &c = rig.frame->Capture();
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("anderes"));
        other.setDatabaseName(rig.f.datei);
        QVERIFY(other.open());
        QSqlQuery q(other);
        QVERIFY(q.exec(lock));
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer")));
        QVERIFY(q.next());
        q.finish();

        // The lock stands all along: a wait for it would last the whole busy time-out.
        QElapsedTimer held;
        held.start();
        QVERIFY(rig.pty.write(TestLine('S', 12, 10, 0, 0)));
        QTRY_VERIFY_WITH_TIMEOUT(c.FindRunner(12), 3000);
        rig.frame->StoreTick();
        QCOMPARE(OnCourseForARestart(rig.f), QStringLiteral("12"));
        QVERIFY(rig.pty.write(TestLine('Z', 12, 10, 1, 1.23)));
        QTRY_VERIFY_WITH_TIMEOUT(c.FindRunner(12)->Ziel != 0, 3000);
        disk.resetCount();
        rig.frame->StoreTick();
        rig.frame->StoreTick();
        QVERIFY2(held.elapsed() < DbBusyWaitMs / 6, qPrintable(QString::number(held.elapsed())));
        QCOMPARE(disk.mainSyncs(), 0);
        QVERIFY(c.FindRunner(12));
        QCOMPARE(rig.row(7), QStringLiteral("none"));
        QVERIFY(rig.f.answers.noticeTexts().filter(QStringLiteral("DB-Fehler")).isEmpty());
        QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("anderes"));
    rig.frame->StoreTick();
    QCOMPARE(disk.mainSyncs(), 1);
    QCOMPARE(rig.row(7), QStringLiteral("0|36000|36061.23|61.23"));
    QVERIFY(!c.FindRunner(12));
    QCOMPARE(OnCourseForARestart(rig.f), QString());
}

// Reopened after classement reception: the lines the classement settled go, the runners it
// stored are named and the others come back, all in one commit.
void TstZeitOnlineFrame::reopeningIsOneCommit()
{
    TSlowSyncVfs disk;
    Rig rig;
    std::vector<TStreckenEintrag> course;
    for (int i = 0; i < 12; ++i) {
        rig.f.add(101 + i, QStringLiteral("Läufer %1").arg(i), QStringLiteral("Test"), 21 + i);
        TStreckenEintrag e;
        e.startnr = 21 + i;
        e.teilnehmer = 101 + i;
        e.zeiten.start = (36000 + 30 * i) / 86400.0;
        e.pcStart = 46000 + e.zeiten.start;
        e.meldung = TZeitmeldung::Zeit;
        e.neuerStart = true;
        course.push_back(e);
    }
    for (int i = 0; i < 6; ++i)
        rig.f.add(113 + i, QStringLiteral("Ohne %1").arg(i), QStringLiteral("Test"), 41 + i);
    WriteAufDerStrecke(rig.f.db(), 0, 1, course);
    // Lines about 101..104 on course and 113..118 not; classement then stored all of them but 118.
    for (int teilnehmer : {101, 102, 103, 104, 113, 114, 115, 116, 117, 118}) {
        TPruefZeile z;
        z.entscheidung = true;
        z.teilnehmer = teilnehmer;
        z.text = QStringLiteral("Teilnehmer %1: prüfen").arg(teilnehmer);
        AddPruefZeile(rig.f.db(), 0, 1, z);
        if (teilnehmer != 118)
            rig.f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, start, ziel, "
                                      "netto) VALUES (?, 0, 1, 0, 0.4, 0.401, 0.001)"),
                       {teilnehmer});
    }

    disk.resetCount();
    rig.make(rig.start());
    QCOMPARE(disk.mainSyncs(), 1);
    QStringList onCourse;
    for (const TLaeufer &r : rig.frame->Capture().Runners())
        onCourse << QString::number(r.Startnr);
    QCOMPARE(onCourse.join(u' '), QStringLiteral("25 26 27 28 29 30 31 32"));
    QCOMPARE(rig.frame->Capture().Pruefliste(), QStringList{"Teilnehmer 118: prüfen"});
    QCOMPARE(rig.frame->Capture().Hinweise(),
             (QStringList{"Startnummer 21: nicht wieder auf der Strecke, Lauf inzwischen gespeichert",
                          "Startnummer 22: nicht wieder auf der Strecke, Lauf inzwischen gespeichert",
                          "Startnummer 23: nicht wieder auf der Strecke, Lauf inzwischen gespeichert",
                          "Startnummer 24: nicht wieder auf der Strecke, Lauf inzwischen gespeichert"}));
    // The file holds what the capture shows.
    QCOMPARE(rig.f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZuPruefen")).toInt(), 5);
    QCOMPARE(OnCourseInTheTable(rig.f), onCourse.join(u' '));
    QCOMPARE(OnCourseForARestart(rig.f), onCourse.join(u' '));
}

// A cable pulled at the device's end gives no error, only silence.
void TstZeitOnlineFrame::silentDeviceWarnsOnce()
{
    Rig rig;
    TZeitOnlineStart s = rig.start();
    s.steadyNow = [&rig] { return rig.steady; };
    s.settings.TimeSilence = 20.0 / 86400;
    rig.make(s);
    const auto warnings = [&rig] {
        return int(rig.f.answers.noticeTexts().filter(QStringLiteral("keine Zeile vom Zeitmeßgerät")).size());
    };
    // Nobody on course: silence is what a quiet course sounds like.
    rig.steady += 30.0 / 86400;
    rig.frame->StoreTick();
    QCOMPARE(warnings(), 0);

    QVERIFY(rig.pty.write(TestLine('S', 12, 10, 0, 0)));
    QTRY_COMPARE_WITH_TIMEOUT(rig.onCourse(), 1, 3000);
    rig.frame->StoreTick();
    QCOMPARE(rig.frame->lblStatus->text(), QStringLiteral("Letzte Zeile vor 0 s"));
    rig.steady += 19.0 / 86400;
    rig.frame->StoreTick();
    QCOMPARE(warnings(), 0);
    rig.steady += 6.0 / 86400;
    rig.frame->StoreTick();
    QCOMPARE(rig.frame->lblStatus->text(), QStringLiteral("Letzte Zeile vor 25 s"));
    QCOMPARE(warnings(), 1);
    QVERIFY2(rig.f.answers.noticeTexts().last().contains(QStringLiteral("1 Läufer ist auf der Strecke")),
             qPrintable(rig.f.answers.noticeTexts().last()));
    rig.steady += 10.0 / 86400;
    rig.frame->StoreTick();
    QCOMPARE(warnings(), 1);

    // A line from the device counts anew.
    QVERIFY(rig.pty.write(TestLine('1', 12, 10, 0, 40)));
    QTRY_COMPARE_WITH_TIMEOUT(rig.frame->Capture().Runners().front().Zwischen1 > 0, true, 3000);
    rig.steady += 25.0 / 86400;
    rig.frame->StoreTick();
    QCOMPARE(warnings(), 2);
    QCOMPARE(rig.f.answers.openNotices.keys().filter(QStringLiteral("Stille")).size(), 1);
    // Once capture ends, the silence it warned of is over too.
    rig.frame.reset();
    QVERIFY(rig.f.answers.openNotices.keys().filter(QStringLiteral("Stille")).isEmpty());
}

static QStringList Zeilen(const QListWidget *l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text().section(u':', 0, 0);
    return out;
}

// The device stops sending with runners on course: the maximum time takes them, and the office is
// told whom, as after a pulled cable.
void TstZeitOnlineFrame::silenceNamesTheRunnersThenOnCourse()
{
    Rig rig;
    TZeitOnlineStart s = rig.start();
    s.steadyNow = [&rig] { return rig.steady; };
    s.settings.TimeSilence = 20.0 / 86400;
    rig.make(s);
    QVERIFY(rig.pty.write(TestLine('S', 12, 10, 0, 0) + TestLine('S', 13, 10, 0, 5)));
    QTRY_COMPARE_WITH_TIMEOUT(rig.onCourse(), 2, 3000);
    rig.steady += 25.0 / 86400;
    rig.frame->StoreTick();
    rig.steady += 100.0 / 86400;
    rig.frame->StoreTick();
    QCOMPARE(rig.onCourse(), 0);
    QCOMPARE(rig.row(7), QStringLiteral("2|36000|NULL|NULL"));
    QCOMPARE(Zeilen(rig.frame->lstPruefen), (QStringList{"Startnummer 12", "Startnummer 13"}));
    QVERIFY(rig.frame->lstPruefen->item(0)->text().contains(QStringLiteral("Classement-Empfang")));
    QVERIFY(rig.frame->lstPruefen->isVisibleTo(&rig.parent));
    const QStringList notices = rig.f.answers.noticeTexts().filter(QStringLiteral("Nach einer Unterbrechung"));
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices.first().contains(QStringLiteral("Startnummer 12, 13.")), qPrintable(notices.first()));

    // The device speaks again: one who starts now is not named.
    QVERIFY(rig.pty.write(TestLine('S', 14, 10, 5, 0)));
    QTRY_COMPARE_WITH_TIMEOUT(rig.onCourse(), 1, 3000);
    rig.steady += 125.0 / 86400;
    rig.frame->StoreTick();
    QCOMPARE(rig.onCourse(), 0);
    QCOMPARE(rig.frame->lstPruefen->count(), 2);

    // Checked with the classement: the office dismisses both lines.
    rig.frame->lstPruefen->selectAll();
    QTest::mouseClick(rig.frame->btnErledigt, Qt::LeftButton);
    QCOMPARE(rig.frame->lstPruefen->count(), 0);
    QVERIFY(!rig.frame->btnErledigt->isVisibleTo(&rig.parent));
    QCOMPARE(rig.f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZuPruefen")).toInt(), 0);
}

// Time capture is closed for classement reception and opened again: what is still to check is
// shown again, the notices apart, and what the reception settled is gone.
void TstZeitOnlineFrame::prueflisteComesBackWhenCaptureReopens()
{
    Rig rig;
    TZeiterfassungParameter p;
    p.onlineFactory = [&rig](QWidget *parent, const TZeitCaptureKontext &k) -> std::unique_ptr<TZeitOnline> {
        return std::make_unique<TFrameZeitOnline>(parent, k, rig.start());
    };
    const auto online = [](TFrameZeiterfassung &z) { return static_cast<TFrameZeitOnline *>(z.OnlineFrame.get()); };
    const auto close = [&rig](std::unique_ptr<TFrameZeiterfassung> &z) {
        rig.f.answers.messageAnswers << UserDialogs::Yes;
        z->OnlineFrame->Stop();
        QCoreApplication::processEvents();
        QVERIFY(!z->OnlineFrame);
        rig.f.answers.messageAnswers << UserDialogs::Yes;
        z->Schliessen();
        z.reset();
    };
    auto zeiterfassung = std::make_unique<TFrameZeiterfassung>(rig.f.context(), p);
    zeiterfassung->Online();
    // A finish without start, and a runner still on course at the close.
    QVERIFY(rig.pty.write(TestLine('Z', 12, 10, 1, 0) + TestLine('S', 13, 10, 2, 0)));
    QTRY_COMPARE_WITH_TIMEOUT(rig.row(7), QStringLiteral("NULL|NULL|36060|NULL"), 4000);
    QTRY_VERIFY_WITH_TIMEOUT(zeiterfassung->OnCourse(13), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(Zeilen(online(*zeiterfassung)->lstPruefen), QStringList{"Startnummer 12"}, 3000);
    close(zeiterfassung);

    // The reception stores the run of 13.
    rig.f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, start, ziel, netto) "
                              "VALUES (8, 0, 1, 0, ?, ?, ?)"),
               {36120.0 / 86400, 36190.0 / 86400, 70.0 / 86400});
    zeiterfassung = std::make_unique<TFrameZeiterfassung>(rig.f.context(), p);
    zeiterfassung->Online();
    TFrameZeitOnline *frame = online(*zeiterfassung);
    QCOMPARE(Zeilen(frame->lstPruefen), QStringList{"Startnummer 12"});
    QVERIFY(frame->lstPruefen->isVisibleTo(zeiterfassung.get()));
    QCOMPARE(Zeilen(frame->lstHinweise), QStringList{"Startnummer 13"});
    QVERIFY(frame->lstHinweise->item(0)->text().contains(QStringLiteral("nicht wieder auf der Strecke")));
    QVERIFY(frame->lstHinweise->isVisibleTo(zeiterfassung.get()));

    // The notice read, Del dismisses it for good.
    frame->lstHinweise->setFocus();
    frame->lstHinweise->item(0)->setSelected(true);
    QTest::keyClick(frame->lstHinweise, Qt::Key_Delete);
    QCOMPARE(frame->lstHinweise->count(), 0);
    QVERIFY(!frame->lblHinweise->isVisibleTo(zeiterfassung.get()));
    QCOMPARE(Zeilen(frame->lstPruefen), QStringList{"Startnummer 12"});
    close(zeiterfassung);

    // The reception gives 12 his start: settled.
    rig.f.exec(QStringLiteral("UPDATE tblZeit SET ergcode=0, start=?, netto=? WHERE teilnehmer=7"),
               {36000.0 / 86400, 60.0 / 86400});
    zeiterfassung = std::make_unique<TFrameZeiterfassung>(rig.f.context(), p);
    zeiterfassung->Online();
    frame = online(*zeiterfassung);
    QCOMPARE(frame->lstPruefen->count(), 0);
    QCOMPARE(frame->lstHinweise->count(), 0);
    QVERIFY(!frame->lblPruefen->isVisibleTo(zeiterfassung.get()));
    QCOMPARE(rig.f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZuPruefen")).toInt(), 0);
    close(zeiterfassung);
}

void TstZeitOnlineFrame::boxesLeftStandingHoldUpNoTiming_data()
{
    QTest::addColumn<double>("pcTime"); // the PC's time of day at the first lines, in seconds
    QTest::addColumn<double>("pace");   // seconds of the capture's steady clock per real second
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("later"); // the PC's clock 30 s on
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("warning");
    // Three starts that agree on the clocks' offset.
    const QByteArray twoStarts = TestLine('S', 12, 10, 0, 0) + TestLine('S', 77, 10, 0, 0.05);
    const QByteArray finishAndNext = TestLine('Z', 12, 10, 1, 1.23) + TestLine('S', 13, 10, 0, 30);
    QTest::newRow("PC clock may not be set") << 36001.0 << 1.0 << twoStarts << finishAndNext << "0|36000|36061.23|61.23"
                                             << "PC-Uhr konnte nicht";
    QTest::newRow("device clock 10 minutes off")
        << 36600.0 << 1.0 << twoStarts << finishAndNext << "0|36000|36061.23|61.23"
        << "mehr als 5 Minuten";
    // Silence past 5 s, then the maximum time of 30 s, on a clock ten times as fast.
    QTest::newRow("silent device, a runner over the maximum time")
        << 36000.0 << 10.0 << TestLine('S', 12, 10, 0, 0) << TestLine('S', 13, 10, 0, 30) << "2|36000|NULL|NULL"
        << "1 Läufer ist auf der Strecke";
}

// A warning comes when a runner is long on course; the operator may leave its box standing while
// impulses go on arriving.
void TstZeitOnlineFrame::boxesLeftStandingHoldUpNoTiming()
{
    QFETCH(double, pcTime);
    QFETCH(double, pace);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, later);
    QFETCH(QString, stored);
    QFETCH(QString, warning);
    Rig rig;
    TZeitOnlineStart s = rig.start();
    QElapsedTimer real;
    real.start();
    s.steadyNow = [&] { return (5000.0 + pace * double(real.elapsed()) / 1000.0) / 86400.0; };
    std::atomic<double> pc{pcTime};
    s.timeOfDay = [&pc] { return pc.load() / 86400.0; };
    s.settings.TimeSilence = 5.0 / 86400;
    s.settings.TimeMaxTime = (pace > 1 ? 30.0 : 120.0) / 86400;
    rig.make(s);

    const auto done = [&] { return rig.row(7) == stored; };
    bool heldUp = false;
    rig.f.answers.whileOpen = [&](const UserDialogs::MessageRequest &) {
        if (!QTest::qWaitFor(done, 8000))
            heldUp = true;
    };
    QVERIFY(rig.pty.write(first));
    QTimer::singleShot(1500, &rig.parent, [&] {
        pc = pcTime + 30;
        rig.pty.write(later);
    });
    QTRY_VERIFY_WITH_TIMEOUT(done(), 10000);
    QVERIFY2(!heldUp, "the timing waited for a box");
    QTRY_VERIFY_WITH_TIMEOUT(rig.frame->Capture().FindRunner(13), 3000);
    const QStringList notices = rig.f.answers.noticeTexts();
    QVERIFY2(notices.join(u' ').contains(warning), qPrintable(notices.join(u'|')));
    // Said once, however many starts the clock refuses.
    QCOMPARE(notices.filter(warning).size(), 1);
}

void TstZeitOnlineFrame::runDisplaySwitchReachesTheDriver()
{
    Rig rig;
    for (const TDeviceTypeRow &row : TimingDeviceTypes())
        rig.types.Add(row.name, row.type);
    TZeitOnlineStart s = rig.start();
    s.settings.TimeDevice = QStringLiteral("Alge TdC 8000/8001");
    s.settings.ZielanzActive = true;
    s.settings.ZielanzRunDisplay = true;
    rig.make(s);
    QSignalSpy running(rig.frame->Driver(), &TComProt::nextStartNumber);
    QVERIFY(rig.pty.write("n  12\r"));
    QTRY_COMPARE_WITH_TIMEOUT(running.count(), 1, 3000);
    QCOMPARE(running.at(0).at(0).toString(), QStringLiteral("12"));
}

void TstZeitOnlineFrame::floodAtTheEndIsNotLoggedLineByLine()
{
    Rig rig;
    rig.make(rig.start());
    std::atomic<bool> flooding{true};
    std::thread device([&] {
        int n = 0;
        while (flooding) {
            ++n;
            rig.pty.write(TestLine('S', 12 + n % 2, 10, (n / 60) % 60, n % 60), 20ms);
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(rig.frame->Driver()->LinesReceived() > 2000, 10000);
    rig.frame.reset();
    flooding = false;
    device.join();
    const QString log = rig.f.logText();
    QVERIFY2(log.count(QStringLiteral("Meldung")) <= 1, qPrintable(log.right(2000)));
}

QTEST_MAIN(TstZeitOnlineFrame)
#include "tst_zeitonlineframe.moc"
