// The driver base on a pseudo-terminal: reception end to end, output, line settings, a stop
// under load, a lost link and lines the handler cannot read.
#include "core/LogFile.h"
#include "PtyFixture.h"
#include "TestDriver.h"
#include "TestSupport.h"
#include "timing/devices/DeviceRegistry.h"

#include <QPointer>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

#include <atomic>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Collects until count reports are there or three seconds are over, so the result can be shorter
// than asked. It can also be longer, because TakeAll empties the queue in one go and whatever came
// with the batch is kept. Items of another kind are dropped. Callers therefore check the size
// before they index.
std::vector<TZeitmeldung> Reports(TTimeQueue &queue, size_t count)
{
    std::vector<TZeitmeldung> out;
    QDeadlineTimer deadline(3000);
    while (out.size() < count && !deadline.hasExpired()) {
        queue.WaitForItems(50ms);
        for (auto &item : queue.TakeAll())
            if (auto *m = std::get_if<TZeitmeldung>(&item))
                out.push_back(*m);
    }
    return out;
}

// A time of day as a fraction of the day. The last argument counts ten-thousandths of a second:
// 2345 stands for .2345, and the device's .0100 is written as 100, so Tod(10, 1, 2, 100) is
// 36062.01 / 86400.
double Tod(int h, int m, int s, int tenThousandths)
{
    return (h * 3600.0 + m * 60.0 + s + tenThousandths / 10000.0) / 86400.0;
}

// Everything one driver needs for a test. Members go in reverse order of declaration, so the
// driver stands last: the queue, the terminal and the log it works with must still be there when
// it is taken down.
struct Rig {
    QTemporaryDir dir;
    std::unique_ptr<TLogFile> log;
    PtyFixture pty;
    std::shared_ptr<TTimeQueue> queue = std::make_shared<TTimeQueue>();
    TComProtPtr driver;

    Rig()
    {
        // AppLog is a global pointer that does not own the log, so it is set only once the file
        // object exists, and a second Rig alive at the same time would take it over.
        log = std::make_unique<TLogFile>(dir.filePath(QStringLiteral("LOG.txt")));
        AppLog = log.get();
    }
    ~Rig()
    {
        // The driver goes first, while AppLog still points to a living log: taking a driver down
        // can write a line, as the stuck handler's test expects. Only then is the pointer cleared,
        // before the member it points to is destroyed.
        driver.reset();
        AppLog = nullptr;
    }
    // Reads the port name at the moment of the call. Whatever changes that name on the fixture has
    // to happen before.
    TDriverConfig config() const
    {
        TDriverConfig c;
        c.line.port = pty.portName();
        c.line.baudRate = 9600;
        c.timeQueue = queue;
        c.idlePause = 10ms;
        return c;
    }
    // Start throws EPortOpenError when the port does not open, so a test that gets past this call
    // has an open port.
    void start(TDriverConfig c)
    {
        driver = MakeDriver<TProt_Test>(std::move(c));
        driver->Start();
    }
    QString logText() const { return QString::fromUtf8(ReadFile(log->fileName())); }
};

// A device whose handler does not come back until the test lets it.
class TProt_Stuck : public TProt_Test {
public:
    // Keeps only a reference to the flag. The flag must outlive the driver's thread, which can go
    // on past the driver pointer's reset.
    TProt_Stuck(TDriverConfig config, std::atomic<bool> &release)
        : TProt_Test(std::move(config)), m_release(release) { }

protected:
    // Holds the calling thread by polling every 5 ms, with no limit of its own, and only then
    // gives the line to the normal handler. A test that never sets the flag leaves the thread
    // waiting here.
    void ParseOnlineLine(QByteArray &line) override
    {
        while (!m_release)
            QThread::msleep(5);
        TProt_Test::ParseOnlineLine(line);
    }

private:
    std::atomic<bool> &m_release;
};

} // namespace

class TestComProt : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void splitAndNoisyLinesBecomeReportsInOrder();
    void reportsCarryTheMomentTheirLineWasRead();
    void lineTheHandlerFailsOnIsLoggedAndReceptionGoesOn();
    void sendIsWrittenAlsoWhileTheDeviceTalksWithoutPause();
    void textSentBeforeTheStartGoesOutOnceThePortIsOpen();
    // Qt Test does not run a slot ending in _data as a test of its own. It fills the table for the
    // slot of the same name, which then runs once per row.
    void lineSettings_data();
    void lineSettings();
    void stopDuringAFloodReturns();
    void lostLinkStopsReceptionAndIsReported();
    void failedPortHandsOnWhatCameBeforeTheFailure();
    void portComesBackUnderItsName();
    void stuckHandlerDoesNotHoldTheDeleter();
    void portThatDoesNotOpenLeavesNoThread();
    void specialTimingMapsTimesByRun();
    void classementModeTakesStoredRecords();
};

void TestComProt::splitAndNoisyLinesBecomeReportsInOrder()
{
    Rig rig;
    QVERIFY(rig.pty.isValid());
    rig.start(rig.config());

    // Two control bytes stand in front and the line breaks off inside the time. The 30 ms wait
    // that follows is longer than the rig's idlePause of 10 ms, so the first half is not simply
    // read together with the second.
    QVERIFY(rig.pty.write("\x01\x7fS 0007 10:"));
    QTest::qWait(30);
    QVERIFY(rig.pty.write("00:01.2345\r\n"));
    QVERIFY(rig.pty.write("S 0007 10:00:01.2345\r")); // the device repeats itself
    // The first letter chooses the channel: Z is a finish, C cancels and carries no time, 1 is the
    // first intermediate time. The number may be padded with blanks instead of zeros, as in "
    // 12".
    QVERIFY(rig.pty.write("Z 0007 10:01:02.0100\rC 0007\r1   12 10:00:30.5000\r"));

    // Five lines went out but four reports are expected, since the repeated start gives none. If
    // it gave one, it would sit at index 1 and push the finish out of its place.
    const auto got = Reports(*rig.queue, 4);
    QCOMPARE(got.size(), size_t(4));
    QCOMPARE(got[0], (TZeitmeldung{7, TZeitmeldung::Zeit, TZeitmeldung::Start, Tod(10, 0, 1, 2345)}));
    QCOMPARE(got[1], (TZeitmeldung{7, TZeitmeldung::Zeit, TZeitmeldung::Ziel, Tod(10, 1, 2, 100)}));
    QCOMPARE(got[2], (TZeitmeldung{7, TZeitmeldung::Storno, TZeitmeldung::Start, 0}));
    QCOMPARE(got[3], (TZeitmeldung{12, TZeitmeldung::Zeit, TZeitmeldung::Zwischenzeit1, Tod(10, 0, 30, 5000)}));
    QVERIFY(rig.driver->IsReceiving());
}

// The window may take the reports long after: each keeps the PC's time of day its line was read at.
void TestComProt::reportsCarryTheMomentTheirLineWasRead()
{
    for (const bool sze : {false, true}) {
        Rig rig;
        // Atomic because the test moves the clock while the driver is running and may ask for it.
        // The start value lies 0.15 s after the device's own 10:00:00.0000, so a stamp copied from
        // the line would be noticed.
        std::atomic<double> pc{Tod(10, 0, 0, 1500)};
        TDriverConfig c = rig.config();
        c.szeMode = sze;
        c.timeOfDay = [&pc] { return pc.load(); };
        rig.start(c);
        QVERIFY(rig.pty.write("S 0007 10:00:00.0000\r"));
        // The first report has to be in the queue before the clock moves on. Otherwise its line
        // might be read at 10:00:05 and carry the second stamp.
        QTRY_COMPARE_WITH_TIMEOUT(rig.queue->Count(), size_t(1), 3000);
        pc = Tod(10, 0, 5, 0);
        QVERIFY(rig.pty.write("Z 0007 10:00:04.9000\r"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.queue->Count(), size_t(2), 3000);
        pc = Tod(10, 0, 9, 0); // the window comes late
        const auto got = Reports(*rig.queue, 2);
        QCOMPARE(got.size(), size_t(2));
        QCOMPARE(got[0].Empfangen, Tod(10, 0, 0, 1500));
        QCOMPARE(got[1].Empfangen, Tod(10, 0, 5, 0));
    }

    // Without a seam the machine's clock.
    Rig rig;
    rig.start(rig.config());
    const double before = QTime::currentTime().msecsSinceStartOfDay() / 86400000.0;
    QVERIFY(rig.pty.write("C 0007\r"));
    const auto got = Reports(*rig.queue, 1);
    const double after = QTime::currentTime().msecsSinceStartOfDay() / 86400000.0;
    QCOMPARE(got.size(), size_t(1));
    QVERIFY(got[0].Empfangen >= before && (got[0].Empfangen <= after || after < before)); // midnight
}

void TestComProt::lineTheHandlerFailsOnIsLoggedAndReceptionGoesOn()
{
    Rig rig;
    rig.start(rig.config());
    // The first line makes the handler fail, the second has letters within its time, the third is
    // good. Lines are handled in order, so once the finish report is there both bad ones are done,
    // and the counter and the log can be checked without a further wait.
    QVERIFY(rig.pty.write("!boom\rS 0003 1x:00:0x.0000\rZ 0003 11:00:05.0000\r"));
    const auto got = Reports(*rig.queue, 1);
    QCOMPARE(got.size(), size_t(1));
    QCOMPARE(got[0].Channel, quint8(TZeitmeldung::Ziel));
    // One, though two lines are logged as not read: the unreadable time is logged without counting
    // as a handler error.
    QCOMPARE(rig.driver->HandlerErrors(), 1);
    QVERIFY(rig.driver->IsReceiving());
    const QString log = rig.logText();
    QVERIFY2(log.contains(u"line \"!boom\" not read: test device refuses this line"), qPrintable(log));
    QVERIFY2(log.contains(u"line \"S 0003 1x:00:0x.0000\" not read"), qPrintable(log));
}

void TestComProt::sendIsWrittenAlsoWhileTheDeviceTalksWithoutPause()
{
    Rig rig;
    rig.start(rig.config());
    std::atomic<bool> talking{true};
    // Each burst is 200 lines of 21 bytes, 4200 bytes, written again and again without a gap, so
    // the driver finds more input on pass after pass.
    std::thread device([&] {
        QByteArray burst;
        for (int n = 0; n < 200; ++n)
            burst += QByteArray("S ") + QByteArray::number(1000 + n) + " 10:00:00.0000\r";
        while (talking)
            rig.pty.write(burst, 20ms);
    });
    QTest::qWait(50);
    const QByteArray board = QByteArray(720, 'G');
    // Two calls of 360 bytes against one read of all 720: a second text that replaced the first
    // while it was still waiting would leave the read short.
    rig.driver->Send(board.left(360));
    rig.driver->Send(board.mid(360));
    // Written on the next passes, not after the device falls silent.
    const QByteArray out = rig.pty.read(500ms, board.size());
    // The thread is ended before the comparison. A failing QCOMPARE leaves the function at once,
    // and destroying a std::thread that was not joined ends the whole program.
    talking = false;
    device.join();
    QCOMPARE(out, board);
}

void TestComProt::textSentBeforeTheStartGoesOutOnceThePortIsOpen()
{
    Rig rig;
    auto driver = MakeDriver<TProt_Test>(rig.config());
    // The driver exists but has no open port yet. The text must be kept: nothing may show up on
    // the line within 100 ms, and after Start the same five bytes must come out.
    driver->Send("INIT\r");
    QVERIFY(rig.pty.read(100ms).isEmpty());
    driver->Start();
    QCOMPARE(rig.pty.read(500ms, 5), QByteArray("INIT\r"));
}

void TestComProt::lineSettings_data()
{
    // The last two columns are what the terminal must show afterwards, not what is configured.
    // Both rows ask for 19200 baud and two stop bits, so the second passes only if timeGaz
    // overrides the configuration.
    QTest::addColumn<bool>("timeGaz");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("stopBits");

    QTest::newRow("device's own") << false << 19200 << 2;
    QTest::newRow("GAZ4 on the line: 2400 8N1") << true << 2400 << 1;
}

void TestComProt::lineSettings()
{
    QFETCH(bool, timeGaz);
    QFETCH(int, baud);
    QFETCH(int, stopBits);
    Rig rig;
    TDriverConfig c = rig.config();
    // A pseudo-terminal always runs 8 data bits without parity, so only speed and stop bits show.
    c.line.baudRate = 19200;
    c.line.stopBits = TSerialPortSettings::StopBits::Two;
    c.line.parity = TSerialPortSettings::Parity::Even; // every device runs without parity
    c.timeGaz = timeGaz;
    rig.start(c);
    // Checked without waiting: Start opens the port before it returns, since a port that fails to
    // open comes out of that same call as an exception.
    QCOMPARE(rig.pty.baudRate(), baud);
    QCOMPARE(rig.pty.stopBits(), stopBits);
    QCOMPARE(TComProt::EffectiveLine(c).parity, TSerialPortSettings::Parity::None);
    // The pty has no modem lines; that is logged, not fatal.
    QVERIFY(rig.logText().contains(u"DTR not set"));
}

void TestComProt::stopDuringAFloodReturns()
{
    Rig rig;
    TDriverConfig c = rig.config();
    c.idlePause = 50ms;
    rig.start(c);
    std::atomic<bool> flooding{true};
    // The modulo keeps the numbers at four digits, 1000 to 9999: n = 8999 gives 9999 and n = 9000
    // starts again at 1000.
    std::thread device([&] {
        int n = 0;
        while (flooding)
            rig.pty.write(QByteArray("Z ") + QByteArray::number(1000 + n++ % 9000) + " 10:00:00.0000\r", 20ms);
    });
    // The stop is tried only after a first report has come through, so it meets a driver in full
    // reception and not one still starting up.
    QVERIFY(rig.queue->WaitForItems(2000ms));
    QVERIFY(rig.driver->Stop(500ms));
    flooding = false;
    device.join();
    QVERIFY(!rig.driver->IsReceiving());
}

void TestComProt::lostLinkStopsReceptionAndIsReported()
{
    TempProgramDir dir;
    ScriptedAnswerer answers;
    Rig rig;
    TDeviceTypeList types;
    types.Add(
        QStringLiteral("Testgerät"),
        std::make_shared<const TComProtType>(QStringLiteral("TProt_Test"), TDriverCapabilities{},
                                             [](TDriverConfig c) { return MakeDriver<TProt_Test>(std::move(c)); }));
    // CreateDriver also starts the driver, so there is no Start call here, and the port is open
    // when the spy is attached.
    rig.driver = CreateDriver(types, QStringLiteral("Testgerät"), rig.config());
    QSignalSpy lost(rig.driver.get(), &TComProt::linkLost);
    // Taken before the cable goes, because the text shown to the user is compared with the name
    // the port had while it worked.
    const QString port = rig.pty.portName();

    rig.pty.unplug();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.driver->IsReceiving(), 3000);
    QVERIFY(rig.driver->Stop(500ms));
    // The QTRY macros run the event loop between attempts, which a signal queued from another
    // thread needs to arrive. The count must be exactly one for one lost link.
    QTRY_COMPARE(lost.count(), 1);
    QVERIFY(!rig.driver->LinkError().isEmpty());
    // A notice: no box of its own event loop holds up the window's timers.
    QTRY_COMPARE(answers.notices.size(), 1);
    QVERIFY(answers.messages.isEmpty());
    const UserDialogs::MessageRequest &shown = answers.notices[0].second;
    QCOMPARE(shown.icon, UserDialogs::Icon::Error);
    QVERIFY2(
        shown.text.startsWith(
            QStringLiteral("Die Verbindung zum Zeitmeßgerät an der Schnittstelle \"%1\" ist unterbrochen").arg(port)),
        qPrintable(shown.text));
    QVERIFY(shown.text.endsWith(u"die Schnittstelle wird alle paar Sekunden neu geöffnet."));
    QVERIFY(rig.logText().contains(u"link lost"));
}

// The device sent a finish line, then the cable went: the bytes the port had taken in are the
// device's and give their line; the half line after it waits for the rest.
void TestComProt::failedPortHandsOnWhatCameBeforeTheFailure()
{
    PtyFixture pty;
    QVERIFY(pty.isValid());
    QSerialPort port;
    port.setPortName(pty.portName());
    QVERIFY(port.open(QIODevice::ReadWrite));
    const QByteArray bytes = "   12 C1  10:15:23.4567   \r   13 C1  10:1";
    QVERIFY(pty.write(bytes));
    QDeadlineTimer deadline(3000);
    // The loop goes on until the port object has buffered all 41 bytes. Pulling the cable earlier
    // would lose bytes still on their way and leave the test to chance. Nothing is read out here,
    // so the buffer is still full at the unplug.
    while (port.bytesAvailable() < bytes.size() && !deadline.hasExpired())
        port.waitForReadyRead(50);
    QCOMPARE(port.bytesAvailable(), bytes.size());
    pty.unplug();

    TLineAssembler assembler(StandardByteRule(), 2000ms, TDeviceClock::now());
    QList<QByteArray> lines;
    ReleaseFailedPort(port, assembler, [&lines](QByteArray &line) { lines << line; });
    QVERIFY(!port.isOpen());
    // The finished line comes without its CR but with its trailing blanks. The 14 bytes after the
    // CR make no line, since their own CR never came.
    QCOMPARE(lines, QList<QByteArray>{"   12 C1  10:15:23.4567   "});
}

void TestComProt::portComesBackUnderItsName()
{
    Rig rig;
    // Must come before config(), which copies the port name: the driver has to look for the name
    // that is valid again after the replug.
    QVERIFY(rig.pty.useLink());
    TDriverConfig c = rig.config();
    c.reconnectInterval = 100ms;
    rig.start(c);
    QSignalSpy lost(rig.driver.get(), &TComProt::linkLost);
    QSignalSpy restored(rig.driver.get(), &TComProt::linkRestored);
    QVERIFY(rig.pty.write("S 0007 10:00:01.2345\r"));
    QCOMPARE(Reports(*rig.queue, 1).size(), size_t(1));

    rig.pty.unplug();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.driver->IsReceiving(), 3000);
    // 350 ms leaves room for about three attempts at the 100 ms interval. With the terminal away
    // none of them may be reported as a restored link.
    QTest::qWait(350);
    QCOMPARE(restored.count(), 0);
    QVERIFY(rig.pty.replug());
    QTRY_COMPARE_WITH_TIMEOUT(restored.count(), 1, 3000);
    QVERIFY(rig.driver->IsReceiving());
    QVERIFY(rig.driver->LinkError().isEmpty());
    QVERIFY(rig.pty.write("Z 0007 10:01:01.2345\r"));
    const std::vector<TZeitmeldung> after = Reports(*rig.queue, 1);
    QCOMPARE(after.size(), size_t(1));
    QCOMPARE(after[0].Channel, quint8(TZeitmeldung::Ziel));
    // Still one after the whole absence: the attempts that failed in between are not further
    // losses.
    QCOMPARE(lost.count(), 1);
    // A stop while the port is away ends the thread too.
    rig.pty.unplug();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.driver->IsReceiving(), 3000);
    QVERIFY(rig.driver->Stop(500ms));
}

void TestComProt::stuckHandlerDoesNotHoldTheDeleter()
{
    Rig rig;
    std::atomic<bool> release{false};
    rig.driver = MakeDriver<TProt_Stuck>(rig.config(), release);
    rig.driver->Start();
    QVERIFY(rig.pty.write("S 0007 10:00:01.2345\r"));
    // The line is counted although its handler has not returned, which tells the test that the
    // thread has taken it up and will be held by the flag.
    QTRY_COMPARE(rig.driver->LinesReceived(), quint64(1));
    const QPointer<TComProt> stuck(rig.driver.get());
    // Should the deleter wait without a limit, this lets it go after a while.
    std::atomic<bool> done{false};
    // Up to 400 steps of 10 ms, about four seconds, unless done is set earlier. A deleter that
    // waited for the thread would thus come back in the end and the test would fail instead of
    // hanging.
    std::thread releaser([&] {
        for (int i = 0; i < 400 && !done; ++i)
            std::this_thread::sleep_for(10ms);
        release = true;
    });
    // Must return while the handler still holds the thread. The next line looks at the object
    // before the releaser is told to finish. Had the deleter waited for the release, the driver
    // would be gone by then and stillThere false.
    rig.driver.reset();
    const bool stillThere = !stuck.isNull();
    done = true;
    releaser.join();
    QVERIFY(stillThere);
    // Once the flag is set the handler returns and the driver goes by itself. Waiting for that
    // here also keeps the local flag alive for as long as the thread reads it.
    QTRY_VERIFY(stuck.isNull());
    QVERIFY(rig.logText().contains(u"did not end in time"));
}

void TestComProt::portThatDoesNotOpenLeavesNoThread()
{
    Rig rig;
    TDriverConfig c = rig.config();
    // A name inside the rig's own empty directory, so it cannot meet a real device on the machine
    // running the test.
    c.line.port = rig.dir.filePath(QStringLiteral("ttyNONE"));
    auto driver = MakeDriver<TProt_Test>(c);
    try {
        driver->Start();
        QFAIL("the port opened");
    } catch (const EPortOpenError &e) {
        QCOMPARE(e.port, c.line.port);
        QCOMPARE(DriverStartErrorText(e),
                 QStringLiteral("Schnittstelle \"%1\" konnte nicht geöffnet werden.").arg(c.line.port));
    }
    QVERIFY(!driver->isRunning());
    QVERIFY(!driver->IsReceiving());
}

void TestComProt::specialTimingMapsTimesByRun()
{
    Rig rig;
    TDriverConfig c = rig.config();
    c.szeMode = true;
    auto driver = MakeDriver<TProt_Test>(c);
    // The cast holds because MakeDriver was given exactly this class. The driver is never started:
    // PostTime is called directly and puts its items into the queue without port or thread.
    auto *test = static_cast<TProt_Test *>(driver.get());
    // In szeMode the run, the second argument, chooses the kind of item. Run 0 gives a plain
    // report on the start or finish channel, run 2 a classement record with FinishFlag 0 for the
    // start and 1 for the finish. The last argument is true for a start.
    test->PostTime(5, 0, 0.25, true);
    test->PostTime(5, 0, 0.26, false);
    test->PostTime(6, 2, 0.001, true);
    test->PostTime(6, 2, 0.002, false);
    const auto items = rig.queue->TakeAll();
    QCOMPARE(items.size(), size_t(4));
    QCOMPARE(std::get<TZeitmeldung>(items[0]), (TZeitmeldung{5, TZeitmeldung::Zeit, TZeitmeldung::Start, 0.25}));
    QCOMPARE(std::get<TZeitmeldung>(items[1]), (TZeitmeldung{5, TZeitmeldung::Zeit, TZeitmeldung::Ziel, 0.26}));
    TClassementSatz start;
    start.StartNr = 6;
    start.Run = 2;
    start.Time = 0.001;
    start.FinishFlag = 0;
    QCOMPARE(std::get<TClassementSatz>(items[2]), start);
    QCOMPARE(std::get<TClassementSatz>(items[3]).FinishFlag, quint8(1));
}

void TestComProt::classementModeTakesStoredRecords()
{
    Rig rig;
    TDriverConfig c = rig.config();
    c.classementMode = true;
    c.receiveTimeout = 300ms;
    rig.start(c);
    rig.driver->StartClassement();
    QVERIFY(!rig.driver->ClassementComplete());
    // The start line is one the online mode would report, but here it must give nothing. Only the
    // K line counts: number 4, run 1, and 00:01:02.3400, which is 62.34 s.
    QVERIFY(rig.pty.write("S 0001 10:00:00.0000\rK 0004 1 00:01:02.3400\r"));
    QVERIFY(rig.queue->WaitForItems(2000ms));
    const auto items = rig.queue->TakeAll();
    QCOMPARE(items.size(), size_t(1));
    const auto &r = std::get<TClassementSatz>(items[0]);
    QCOMPARE(r.StartNr, 4);
    QCOMPARE(r.Run, 1);
    QCOMPARE(r.Time, (62.34) / 86400.0);
    // No end mark is sent. With receiveTimeout at 300 ms the classement has to count as complete
    // within two seconds, although it did not right after StartClassement.
    QTRY_VERIFY_WITH_TIMEOUT(rig.driver->ClassementComplete(), 2000);
}

QTEST_GUILESS_MAIN(TestComProt)
#include "tst_comprot.moc"
