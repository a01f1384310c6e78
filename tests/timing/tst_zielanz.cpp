// The scoreboard: its bytes, the display's timing pass by pass on a simulated clock, the finish
// worked out from the stored runs, the hooks of time capture, and the driver on a pseudo-terminal
// (start, run and finish as the board receives them, a stop during output, a port that does not
// open, a board unplugged and plugged in again).
#include "core/BefehlsKontext.h"
#include "core/GlobalVars.h"
#include "core/Settings.h"
#include "core/ui/Main.h"
#include "core/ui/MainCommands.h"
#include "core/ui/SubsystemRegistrar.h"
#include "timing/TimingSubsystem.h"
#include "timing/ZeitParameter.h"
#include "timing/Zeiterfassung.h"
#include "timing/ZielanzQuelle.h"
#include "timing/devices/ComProt.h"
#include "timing/devices/ProtZielanz.h"
#include "timing/devices/ZielanzAnzeige.h"

#include "../registration/TeilnehmerFixture.h"
#include "PtyFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

QByteArray Hex(const char *hex) { return QByteArray::fromHex(hex); }

// The text inside a frame; the frame itself when it is not one.
QByteArray Inner(const QByteArray &frame)
{
    if (frame.size() < 11
        || !frame.startsWith("\x10"
                             "00\x02")
        || !frame.endsWith("\x03\x01     "))
        return "<" + frame.toHex() + ">";
    return frame.mid(4, frame.size() - 11);
}

// The display on a clock of its own, one pass every 10 ms.
struct Sim {
    explicit Sim(TZielanzEinstellungen e) : anzeige(std::move(e)) { }

    void until(qint64 end)
    {
        for (; t <= end; t += 10)
            for (const QByteArray &f : anzeige.Pass(t, QTime(12, 0, 0).addMSecs(int(t)), s).frames)
                log.append({t, Inner(f)});
    }
    QStringList shown() const
    {
        QStringList out;
        for (const auto &[at, text] : log)
            out << QStringLiteral("%1 %2").arg(at).arg(QString::fromLatin1(text.toHex(' ')));
        return out;
    }

    TZielanzAnzeige anzeige;
    TZielanzStand s;
    qint64 t = 0;
    QList<std::pair<qint64, QByteArray>> log;
};

QString Entry(qint64 at, const QByteArray &text)
{
    return QStringLiteral("%1 %2").arg(at).arg(QString::fromLatin1(text.toHex(' ')));
}

TZielanzEinstellungen FinishSettings()
{
    TZielanzEinstellungen e;
    e.finishDisplay = true;
    e.finishDelayS = 10;
    e.runTimeDelayS = 4;
    e.staticDelayS = 3;
    return e;
}

// A finish with all its pages: start number `nr`, rank `nr` - 6.
TZielMeldung WithSpeed(int nr)
{
    return {QString::number(nr), QString::number(nr - 6), QStringLiteral("0:4%1.20").arg(nr - 6),
            QStringLiteral("6%1.0").arg(nr - 7), QStringLiteral("1:2%1.45").arg(nr - 4)};
}

// What the main thread answers, as the tests set it.
struct FakeQuelle {
    TZielanzQuelle::TErfassung erfassung{true, true, 2};
    QString name = QStringLiteral("Muster Max");
    QString laufzeit = QStringLiteral("0:12.3");

    TZielanzQuelle make()
    {
        TZielanzQuelle q;
        q.erfassung = [this] { return erfassung; };
        q.name = [this](const QString &nr) { return nr == u"7" ? name : QString(); };
        q.laufzeit = [this](const QString &) { return laufzeit; };
        return q;
    }
};

class FakeBoard : public TZielanzDriverBase {
public:
    void SetRunning(const QString &nr, bool restart) override
    {
        calls << QStringLiteral("set %1 %2").arg(nr).arg(int(restart));
    }
    void ClearRunning(const QString &nr) override { calls << QStringLiteral("clear %1").arg(nr); }
    QStringList calls;
};

} // namespace

class TestZielanz : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void encode_data();
    void encode();
    void texts_data();
    void texts();
    void staticLineScrollsBackAndForth();
    void staticTimeLineOncePerSecond();
    void finishPages_data();
    void finishPages();
    void runDisplayNameThenRunningTime();
    void leavingCaptureWithoutStaticTextClearsTheBoard();
    void finishFromStoredRuns_data();
    void finishFromStoredRuns();
    void runningTimeHookFollowsSettings();
    void sourcesAnswerFromTheContextOfTheQuestion();
    void boardBytesOnPty_data();
    void boardBytesOnPty();
    void stopDuringOutput();
    void scrollDelayZeroKeepsAPausePerStep();
    void portThatCannotBeOpened();
    void unpluggedBoardIsReportedAndReopened();
    void boardBackShowsThePageDueThen_data();
    void boardBackShowsThePageDueThen();
    void finishOfTheSameRunnerIsCompletedNotRepeated();
    void aRunnerTimedThroughTheMainWindowShowsOnTheBoard();
};

void TestZielanz::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("visible");
    QTest::newRow("finish line") << QStringLiteral("  7:  3. 1:23.45") << Hex("20209f37 2020ef33 209f3132 ef333435")
                                 << 12;
    QTest::newRow("comma like point") << QStringLiteral("60,0") << Hex("36ef3030") << 3;
    QTest::newRow("leading point kept") << QStringLiteral(".5") << Hex("2e35") << 2;
    QTest::newRow("leading colon kept") << QStringLiteral(":1:2") << Hex("3a9f3132") << 3;
    QTest::newRow("beyond latin-1") << QStringLiteral("Ł1") << Hex("3f31") << 2;
}

void TestZielanz::encode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(int, visible);
    QCOMPARE(ZielanzEncode(text).toHex(' '), bytes.toHex(' '));
    QCOMPARE(ZielanzVisibleLength(ZielanzEncode(text)), visible);
}

void TestZielanz::texts_data()
{
    QTest::addColumn<QByteArray>("made");
    QTest::addColumn<QByteArray>("expected");
    const TZielMeldung m{QStringLiteral("7"), QStringLiteral("3"), QStringLiteral("0:41.20"), QStringLiteral("60.0"),
                         QStringLiteral("1:23.45")};
    QTest::newRow("frame") << ZielanzFrame("AB") << Hex("10303002 4142 0301 2020202020");
    QTest::newRow("blank frame") << ZielanzBlankFrame() << Hex("10303002 0301 2020202020");
    QTest::newRow("run 7") << ZielanzRunText(QStringLiteral("7"), QStringLiteral("0:12.3"))
                           << QByteArray("  \x9f"
                                         "7   0:12.3");
    QTest::newRow("run 123, hours") << ZielanzRunText(QStringLiteral("123"), QStringLiteral("1:02:03.4"))
                                    << QByteArray("12\x9f"
                                                  "31:02:03.4");
    // Four digits keep every digit; the time gives up a blank.
    QTest::newRow("run 1234") << ZielanzRunText(QStringLiteral("1234"), QStringLiteral("0:12.3"))
                              << QByteArray("123\x9f"
                                            "4  0:12.3");
    QTest::newRow("run 1234, hours") << ZielanzRunText(QStringLiteral("1234"), QStringLiteral("1:02:03.4"))
                                     << QByteArray("123\x9f"
                                                   "4:02:03.4");
    QTest::newRow("page 1") << ZielanzFinishText(m, 1) << Hex("20209f37 204c5a3d 9f3034ef 313230");
    QTest::newRow("page 2") << ZielanzFinishText(m, 2) << Hex("20209f37 202036ef 30306b6d 2f68");
    QTest::newRow("page 3") << ZielanzFinishText(m, 3) << Hex("20209f37 2020ef33 209f3132 ef333435");
    TZielMeldung ohne = m;
    ohne.Rank.clear();
    ohne.Speed.clear();
    ohne.StartNr = QStringLiteral("1234");
    QTest::newRow("page 3 without rank, 4 digits")
        << ZielanzFinishText(ohne, 3) << Hex("32339f34 20202020 9f3132ef 333435");
    QTest::newRow("page 2 without speed") << ZielanzFinishText(ohne, 2) << QByteArray();
    QTest::newRow("static time alone") << ZielanzStaticLine(QStringLiteral("$$TIME$$"), QTime(9, 5, 7)).toLatin1()
                                       << QByteArray("  09:05:07  ");
    QTest::newRow("static time in text")
        << ZielanzStaticLine(QStringLiteral("Zeit $$TIME$$"), QTime(23, 59, 0)).toLatin1()
        << QByteArray("Zeit 23:59:00");
}

void TestZielanz::texts()
{
    QFETCH(QByteArray, made);
    QFETCH(QByteArray, expected);
    QCOMPARE(made.toHex(' '), expected.toHex(' '));
}

void TestZielanz::staticLineScrollsBackAndForth()
{
    TZielanzEinstellungen e;
    e.staticDisplay = true;
    e.staticDelayS = 60;
    e.staticScrollDelayMs = 200;
    const QString line = QStringLiteral("ABCDEFGHIJKLMNOPQRST");
    e.staticLines = {line};
    Sim sim(e);
    sim.until(4700);
    QList<std::pair<qint64, int>> positions;
    for (const auto &[at, text] : sim.log)
        if (!text.isEmpty())
            positions.append({at, int(line.indexOf(QChar::fromLatin1(text.at(0))))});
    QCOMPARE(sim.log.first(), (std::pair<qint64, QByteArray>(0, QByteArray()))); // cleared first
    // From the line's beginning to where its end reaches the edge and back, each turn held longer.
    const QList<std::pair<qint64, int>> expected = {{0, 0},    {600, 1},  {800, 2},  {1000, 3}, {1200, 4}, {1400, 5},
                                                    {1600, 6}, {1800, 7}, {2000, 8}, {2600, 7}, {2800, 6}, {3000, 5},
                                                    {3200, 4}, {3400, 3}, {3600, 2}, {3800, 1}, {4000, 0}, {4600, 1}};
    QCOMPARE(positions, expected);
    QCOMPARE(sim.log.at(1).second, QByteArray("ABCDEFGHIJKL"));
    QCOMPARE(sim.log.at(9).second, QByteArray("IJKLMNOPQRST"));
}

void TestZielanz::staticTimeLineOncePerSecond()
{
    TZielanzEinstellungen e;
    e.staticDisplay = true;
    e.staticDelayS = 5;
    e.staticLines = {QStringLiteral("Willkommen"), QStringLiteral("$$TIME$$")};
    Sim sim(e);
    sim.until(7500);
    const QStringList expected = {Entry(0, ""), Entry(0, "Willkommen  "), Entry(5000, "  12:00:05  "),
                                  Entry(6000, "  12:00:06  "), Entry(7000, "  12:00:07  ")};
    QCOMPARE(sim.shown(), expected);
}

void TestZielanz::finishPages_data()
{
    QTest::addColumn<int>("run");
    QTest::addColumn<bool>("speedDisplay");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QStringList>("expected");
    const TZielMeldung a{
        QStringLiteral("7"), QStringLiteral("1"), QStringLiteral("0:41.20"), {}, QStringLiteral("1:23.45")};
    const TZielMeldung b{
        QStringLiteral("8"), QStringLiteral("2"), QStringLiteral("0:42.00"), {}, QStringLiteral("1:24.00")};
    auto with = [](TZielMeldung m, const QString &speed) {
        m.Speed = speed;
        return m;
    };
    const QString v = QStringLiteral("60.0");
    // Run time 4 s, speed 4 s, then rank and total; the waiting message 10 s after the first page.
    QTest::newRow("run 2 with speed") << 2 << true << v
                                      << QStringList{Entry(0, ""),
                                                     Entry(0, ""),
                                                     Entry(1000, ZielanzFinishText(with(a, v), 1)),
                                                     Entry(5000, ZielanzFinishText(with(a, v), 2)),
                                                     Entry(9000, ZielanzFinishText(with(a, v), 3)),
                                                     Entry(11000, ZielanzFinishText(with(b, v), 1)),
                                                     Entry(15000, ZielanzFinishText(with(b, v), 2)),
                                                     Entry(19000, ZielanzFinishText(with(b, v), 3))};
    // Run 1 has no run-time page; a message without speed skips the speed page at once.
    QTest::newRow("run 1 without distance")
        << 1 << true << QString()
        << QStringList{Entry(0, ""), Entry(0, ""), Entry(1010, ZielanzFinishText(a, 3)),
                       Entry(11020, ZielanzFinishText(b, 3))};
    QTest::newRow("run 1, speed off") << 1 << false << v
                                      << QStringList{Entry(0, ""), Entry(0, ""),
                                                     Entry(1000, ZielanzFinishText(with(a, v), 3)),
                                                     Entry(11000, ZielanzFinishText(with(b, v), 3))};
}

void TestZielanz::finishPages()
{
    QFETCH(int, run);
    QFETCH(bool, speedDisplay);
    QFETCH(QString, speed);
    QFETCH(QStringList, expected);
    TZielanzEinstellungen e = FinishSettings();
    e.speedDisplay = speedDisplay;
    Sim sim(e);
    sim.s.captureOpen = sim.s.onlineActive = true;
    sim.s.run = run;
    sim.until(990);
    sim.s.finishList.push_back(
        {QStringLiteral("7"), QStringLiteral("1"), QStringLiteral("0:41.20"), speed, QStringLiteral("1:23.45")});
    sim.until(2990);
    sim.s.finishList.push_back(
        {QStringLiteral("8"), QStringLiteral("2"), QStringLiteral("0:42.00"), speed, QStringLiteral("1:24.00")});
    sim.until(25000);
    QCOMPARE(sim.shown(), expected);
}

void TestZielanz::runDisplayNameThenRunningTime()
{
    Sim sim(FinishSettings());
    sim.s.captureOpen = sim.s.onlineActive = true;
    sim.until(90);
    sim.s.runningStartnr = QStringLiteral("7");
    sim.s.runningName = QStringLiteral("Mustermann Maximilian");
    sim.s.laufzeitNr = QStringLiteral("7");
    sim.s.laufzeitText = QStringLiteral("0:12.3");
    sim.until(3490);
    sim.s.laufzeitText = QStringLiteral("0:12.7");
    sim.until(3990);
    sim.s.laufzeitText.clear(); // no longer on course, and no finish from the stored runs
    sim.until(4500);
    // A runner without a name: his running time at once.
    sim.s.runningStartnr = QStringLiteral("12");
    sim.s.runningName.clear();
    sim.s.laufzeitNr = QStringLiteral("12");
    sim.s.laufzeitText = QStringLiteral("0:00.4");
    sim.until(4700);
    const QStringList expected = {Entry(0, ""),
                                  Entry(0, ""),
                                  Entry(100, "Mustermann M"),
                                  Entry(3100, ZielanzRunText(QStringLiteral("7"), QStringLiteral("0:12.3"))),
                                  Entry(3500, ZielanzRunText(QStringLiteral("7"), QStringLiteral("0:12.7"))),
                                  Entry(4000, ZielanzRunText(QStringLiteral("7"), QStringLiteral("0:00.0"))),
                                  Entry(4510, ZielanzRunText(QStringLiteral("12"), QStringLiteral("0:00.4")))};
    QCOMPARE(sim.shown(), expected);
}

void TestZielanz::leavingCaptureWithoutStaticTextClearsTheBoard()
{
    Sim sim(FinishSettings());
    sim.s.captureOpen = true;
    sim.until(90);
    const TZielMeldung m{QStringLiteral("7"), QStringLiteral("1"), {}, {}, QStringLiteral("1:23.45")};
    sim.s.finishList.push_back(m);
    sim.until(1000);
    sim.s.captureOpen = false;
    sim.until(2000);
    sim.s.captureOpen = true;
    sim.until(2500);
    const QStringList expected = {Entry(0, ""),    Entry(0, ""),    Entry(100, ZielanzFinishText(m, 3)),
                                  Entry(1010, ""), Entry(2010, ""), Entry(2010, "")};
    QCOMPARE(sim.shown(), expected);
    QVERIFY(sim.s.finishList.empty()); // the old message is not shown again
}

void TestZielanz::finishFromStoredRuns_data()
{
    QTest::addColumn<int>("typ");
    QTest::addColumn<int>("startnr");
    QTest::addColumn<int>("ergcode2");
    QTest::addColumn<QString>("expected"); // run time | speed | total; empty: none
    QTest::newRow("valid") << 2 << 7 << 0 << QStringLiteral("0:30,00|60.0|1:10,00");
    QTest::newRow("disqualified") << 2 << 7 << 2 << QString();
    QTest::newRow("best run counts the valid one") << 6 << 7 << 2 << QStringLiteral("||0:40,00");
    QTest::newRow("unknown start number") << 2 << 99 << 0 << QString();
    QTest::newRow("no start number") << 2 << 0 << 0 << QString();
}

void TestZielanz::finishFromStoredRuns()
{
    QFETCH(int, typ);
    QFETCH(int, startnr);
    QFETCH(int, ergcode2);
    QFETCH(QString, expected);
    TTeilnehmerFixture f(typ);
    f.add(1, QStringLiteral("Muster"), QStringLiteral("Max"), 7);
    f.add(2, QStringLiteral("Andere"), QStringLiteral("Eva"), 8);
    const auto sec = [](double s) { return s / 86400.0; };
    f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) VALUES "
                          "(1, 0, 1, 0, ?), (1, 0, 2, ?, ?), (2, 0, 2, 0, ?)"),
           {sec(40), ergcode2, ergcode2 == 0 ? QVariant(sec(30)) : QVariant(), sec(50)});
    TZielanzFinishFrage frage;
    frage.genauigkeit = TZeitGenauigkeit{2};
    frage.durchgang = 2;
    frage.typ = typ;
    frage.speed = true;
    frage.distanzMetres = 500;
    const std::optional<TZielMeldung> m = ZielanzFinishAusDb(f.db(), frage, startnr);
    const QString got = m ? QStringList{m->RunTime, m->Speed, m->Total}.join(u'|') : QString();
    QCOMPARE(got, expected);
    if (m)
        QCOMPARE(m->StartNr, QString::number(startnr));
    QCOMPARE(ZielanzName(f.db(), 0, 7), QStringLiteral("Muster Max"));
    QCOMPARE(ZielanzName(f.db(), 0, 99), QString());
    QCOMPARE(ZielanzName(f.db(), 9, 7), QString()); // no such discipline
}

// The hook follows the live settings it was given, whatever the program's say.
void TestZielanz::runningTimeHookFollowsSettings()
{
    FakeBoard board;
    const TSettings saved = Settings;
    Settings.ZielanzActive = Settings.ZielanzRunDisplay = true;
    TSettings settings;
    settings.ZielanzActive = true;
    settings.ZielanzRunDisplay = false;
    TZielanzLaufzeitHook hook(&settings);
    ZielanzDriver = &board;
    hook.SetRunning(QStringLiteral("3"), true);
    settings.ZielanzRunDisplay = true;
    hook.SetRunning(QStringLiteral("4"), true);
    hook.ClearRunning(QStringLiteral("4"));
    TZielanzLaufzeitHook(nullptr).SetRunning(QStringLiteral("6"), true); // no settings: nothing
    ZielanzDriver = nullptr;
    hook.SetRunning(QStringLiteral("5"), true); // no driver: nothing, no crash
    Settings = saved;
    QCOMPARE(board.calls, (QStringList{QStringLiteral("set 4 1"), QStringLiteral("clear 4")}));
    QCOMPARE(ZielanzLaufzeitText(12.34 / 86400.0, TZeitGenauigkeit{}), QStringLiteral("0:12.3"));
    QCOMPARE(ZielanzLaufzeitText(0, TZeitGenauigkeit{}), QString());
}

// The board's questions read the context and the time capture they are given when they come, not
// the program's globals.
void TestZielanz::sourcesAnswerFromTheContextOfTheQuestion()
{
    TTeilnehmerFixture f(2);
    f.add(1, QStringLiteral("Muster"), QStringLiteral("Max"), 7);
    f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) VALUES "
                          "(1, 0, 1, 0, ?)"),
           {30 / 86400.0});
    TSettings settings = Settings;
    settings.ZielanzSpeedDisplay = true;
    settings.ZielanzDistance = 500;
    TBefehlsKontext c{f.bewerb.get(), f.dm.get(), 0, &settings, false};
    TFrameContext fc = f.context();
    fc.settings = &settings;
    const TSettings saved = Settings;
    Settings.ZielanzSpeedDisplay = false;
    const TPointTo noCompetition(Bewerb, static_cast<TBewerb *>(nullptr));
    const TPointTo noData(DM1, static_cast<TDM1 *>(nullptr));
    TFrameZeiterfassung *shown = nullptr;
    const TZielanzQuelle q = ZielanzQuelleDerErfassung([&c] { return c; }, [&shown] { return shown; });

    QCOMPARE(q.name(QStringLiteral("7")), QStringLiteral("Muster Max"));
    QVERIFY(!q.erfassung().open);
    QVERIFY(!q.finish(QStringLiteral("7"))); // no time capture shown
    TFrameZeiterfassung frame(fc, TZeiterfassungParameter{});
    shown = &frame;
    QVERIFY(q.erfassung().open);
    QCOMPARE(q.erfassung().run, 1);
    const std::optional<TZielMeldung> m = q.finish(QStringLiteral("7"));
    QVERIFY(m);
    QCOMPARE(m->RunTime, QStringLiteral("0:30,00"));
    QCOMPARE(m->Speed, QStringLiteral("60.0"));
    // The next question reads the context afresh.
    c.dm = nullptr;
    QCOMPARE(q.name(QStringLiteral("7")), QString());
    QVERIFY(!q.finish(QStringLiteral("7")));
    Settings = saved;
}

void TestZielanz::boardBytesOnPty_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QByteArray>("expected");
    // Written out byte for byte: DLE "00" STX, the text, ETX SOH and five blanks.
    QTest::newRow("static text at start")
        << QStringLiteral("static") << Hex("10303002 57696c6c6b6f6d6d656e2020 0301 2020202020");
    QTest::newRow("start: the runner's name")
        << QStringLiteral("start") << Hex("10303002 4d7573746572204d6178 0301 2020202020");
    QTest::newRow("run: his running time")
        << QStringLiteral("run") << Hex("10303002 20209f37 2020 20303a31322e33 0301 2020202020");
    QTest::newRow("finish: rank and total")
        << QStringLiteral("finish") << Hex("10303002 20209f37 2020ef33 209f3132 ef333435 0301 2020202020");
}

void TestZielanz::boardBytesOnPty()
{
    QFETCH(QString, step);
    QFETCH(QByteArray, expected);
    PtyFixture pty;
    QVERIFY(pty.isValid());
    FakeQuelle quelle;
    quelle.erfassung.open = step != u"static";
    quelle.erfassung.run = 1;
    TZielanzKonfig k;
    k.line.port = pty.portName();
    k.einstellungen = FinishSettings();
    k.einstellungen.staticDisplay = true;
    k.einstellungen.staticLines = {QStringLiteral("Willkommen")};
    k.einstellungen.staticDelayS = step == u"start" ? 30 : 0;
    TProt_Zielanz driver(k, quelle.make());
    QCOMPARE(pty.baudRate(), 19200);
    QCOMPARE(pty.stopBits(), 2);
    // Opening time capture clears the board first; what comes after that is what counts.
    pty.read(200ms, 1 << 16);
    if (step == u"start" || step == u"run")
        driver.SetRunning(QStringLiteral("7"), true);
    if (step == u"finish")
        driver.QueueFinish(QStringLiteral("7"), QStringLiteral("3"), QStringLiteral("0:41.20"), QString(),
                           QStringLiteral("1:23.45"));
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (!got.contains(expected) && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(); // the feed runs in this thread
        got += pty.read(20ms);
    }
    QVERIFY2(got.contains(expected), got.toHex(' ').constData());
}

void TestZielanz::stopDuringOutput()
{
    PtyFixture pty;
    QVERIFY(pty.isValid());
    TZielanzKonfig k;
    k.line.port = pty.portName();
    k.einstellungen.staticDisplay = true;
    k.einstellungen.staticScrollDelayMs = 0; // a frame every pass
    k.einstellungen.staticDelayS = 60;
    k.einstellungen.staticLines = {QString(400, u'x')};
    k.idlePause = 5ms;
    auto driver = std::make_unique<TProt_Zielanz>(k, TZielanzQuelle{});
    QByteArray got = pty.read(300ms, 4096);
    QVERIFY(got.size() > 100);
    QElapsedTimer clock;
    clock.start();
    driver.reset();
    QVERIFY2(clock.elapsed() < 1500, QByteArray::number(clock.elapsed()).constData());
    // Whatever was still going out, the board is left blank.
    got += pty.read(500ms, 1 << 20);
    QVERIFY2(got.endsWith(ZielanzBlankFrame()), got.right(40).toHex(' ').constData());
}

// A hand-edited scroll delay of 0: each scroll step still waits its pause, the board gets a
// frame per pause and not as many as the port takes.
void TestZielanz::scrollDelayZeroKeepsAPausePerStep()
{
    PtyFixture pty;
    QVERIFY(pty.isValid());
    TZielanzKonfig k;
    k.line.port = pty.portName();
    k.einstellungen.staticDisplay = true;
    k.einstellungen.staticScrollDelayMs = 0;
    k.einstellungen.staticDelayS = 60;
    k.einstellungen.staticLines = {QString(400, u'x')};
    k.idlePause = 50ms;
    auto driver = std::make_unique<TProt_Zielanz>(k, TZielanzQuelle{});
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1000)
        got += pty.read(100ms, 1 << 20);
    const qsizetype frames = got.count(ZielanzFrame("xxxxxxxxxxxx"));
    QVERIFY2(frames >= 3 && frames <= 1000 / 50 + 2, QByteArray::number(frames).constData());
}

void TestZielanz::portThatCannotBeOpened()
{
    TZielanzKonfig k;
    k.line.port = QStringLiteral("/dev/torvana-no-such-board");
    k.einstellungen.staticDisplay = true;
    try {
        TProt_Zielanz driver(k, TZielanzQuelle{});
        QFAIL("opened a port that does not exist");
    } catch (const EPortOpenError &e) {
        QCOMPARE(e.port, k.line.port);
        QVERIFY(!e.reason.isEmpty());
    }
    // As the main window creates it: the same error, which it reports once and goes on.
    QVERIFY_THROWS_EXCEPTION(EPortOpenError, CreateZielanzDriverFor(k.line.port, TSettings{}, TZielanzQuelle{}));
}

void TestZielanz::unpluggedBoardIsReportedAndReopened()
{
    PtyFixture pty;
    QVERIFY(pty.useLink());
    TZielanzKonfig k;
    k.line.port = pty.portName();
    k.einstellungen.staticDisplay = true;
    k.einstellungen.staticDelayS = 60;
    k.einstellungen.staticLines = {QStringLiteral("Willkommen")};
    k.reconnectInterval = 200ms;
    TProt_Zielanz driver(k, TZielanzQuelle{});
    QSignalSpy lost(&driver, &TProt_Zielanz::linkLost);
    QSignalSpy restored(&driver, &TProt_Zielanz::linkRestored);
    const QByteArray welcome = ZielanzFrame("Willkommen  ");
    QVERIFY(pty.read(2s, welcome.size() * 2).contains(welcome));
    pty.unplug();
    // The static line is not written again for a minute: the driver sees the loss while it waits.
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 5000);
    QCOMPARE(lost.first().at(0).toString(), k.line.port);
    QVERIFY(!driver.IsWriting());
    QVERIFY(pty.replug());
    QTRY_COMPARE_WITH_TIMEOUT(restored.count(), 1, 5000);
    // The new board gets its text without waiting for the next line.
    QVERIFY(pty.read(2s, welcome.size()).contains(welcome));
    QCOMPARE(lost.count(), 1);
}

// The finish pages run on their schedule while the board is away: when it is back it shows the
// page due then, not the one the link was lost on, and the next runner waits for the first's
// pages. Run time 1 s, speed 1 s, then rank and total until 5 s after the first page.
void TestZielanz::boardBackShowsThePageDueThen_data()
{
    QTest::addColumn<int>("backAfterMs");
    QTest::addColumn<QList<QByteArray>>("expected"); // the finish pages from the return on
    const TZielMeldung a = WithSpeed(7), b = WithSpeed(8);
    QTest::newRow("rank and total still due")
        << 3000 << QList<QByteArray>{ZielanzFinishText(a, 3), ZielanzFinishText(b, 1), ZielanzFinishText(b, 2)};
    // The second runner's pages began when the first's were over, 5 s after his first page.
    QTest::newRow("the first runner's pages over") << 8500 << QList<QByteArray>{ZielanzFinishText(b, 3)};
}

void TestZielanz::boardBackShowsThePageDueThen()
{
    QFETCH(int, backAfterMs);
    QFETCH(QList<QByteArray>, expected);
    PtyFixture pty;
    QVERIFY(pty.useLink());
    FakeQuelle quelle;
    TZielanzKonfig k;
    k.line.port = pty.portName();
    k.einstellungen = FinishSettings();
    k.einstellungen.finishDelayS = 5;
    k.einstellungen.runTimeDelayS = 1;
    k.einstellungen.speedDisplay = true;
    k.reconnectInterval = 100ms;
    TProt_Zielanz driver(k, quelle.make());
    QSignalSpy lost(&driver, &TProt_Zielanz::linkLost);
    QSignalSpy restored(&driver, &TProt_Zielanz::linkRestored);
    pty.read(200ms, 1 << 16); // capture opened: the board cleared
    driver.QueueFinish(WithSpeed(7));
    const QByteArray first = ZielanzFrame(ZielanzFinishText(WithSpeed(7), 1));
    QVERIFY(pty.read(2s, first.size()).contains(first));
    QElapsedTimer sinceFirstPage;
    sinceFirstPage.start();
    pty.unplug();
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 2000);
    driver.QueueFinish(WithSpeed(8));
    QVERIFY(sinceFirstPage.elapsed() < backAfterMs - 300);
    QTest::qWait(int(backAfterMs - sinceFirstPage.elapsed()));
    QVERIFY(pty.replug());
    QTRY_COMPARE_WITH_TIMEOUT(restored.count(), 1, 2000);

    // The texts of the frames that came, blank ones left out (a frame's text holds no DLE).
    const auto pages = [](const QByteArray &bytes) {
        QList<QByteArray> out;
        for (const QByteArray &frame : bytes.split('\x10'))
            if (const QByteArray text = Inner('\x10' + frame); !frame.isEmpty() && !text.isEmpty())
                out << text;
        return out;
    };
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (pages(got).size() < expected.size() && clock.elapsed() < 6000) {
        QCoreApplication::processEvents();
        got += pty.read(20ms);
    }
    QCOMPARE(pages(got), expected);
}

void TestZielanz::finishOfTheSameRunnerIsCompletedNotRepeated()
{
    PtyFixture pty;
    TZielanzKonfig k;
    k.line.port = pty.portName();
    k.einstellungen = FinishSettings();
    TProt_Zielanz driver(k, TZielanzQuelle{});
    // Worked out from the stored run first, then sent by the ranking with the rank.
    driver.QueueFinish(QStringLiteral("7"), QString(), QStringLiteral("0:41.20"), QString(), QStringLiteral("1:23.45"));
    driver.QueueFinish(QStringLiteral("7"), QStringLiteral("3"), QStringLiteral("0:41.20"), QString(),
                       QStringLiteral("1:23.45"));
    driver.QueueFinish(QStringLiteral("8"), QStringLiteral("1"), QStringLiteral("0:40.00"), QString(),
                       QStringLiteral("1:20.00"));
    const TZielanzStand s = driver.Stand();
    QCOMPARE(s.finishList.size(), size_t(2));
    QCOMPARE(s.finishList.front().Rank, QStringLiteral("3"));
    QCOMPARE(s.finishList.back().StartNr, QStringLiteral("8"));
}

// As a race office runs it: the settings name the TdC 8000 on one port and the board on another;
// time capture is opened from the main window and goes online; the device announces runner 1,
// starts him and stops him. The board shows his name, his running time, then rank and total.
void TestZielanz::aRunnerTimedThroughTheMainWindowShowsOnTheBoard()
{
    TTeilnehmerFixture f(2);
    f.bewerb->disziplin[0].durchgaenge = 1;
    f.add(1, QStringLiteral("Huber"), QStringLiteral("Anna"), 1);
    f.add(2, QStringLiteral("Moser"), QStringLiteral("Lena"), 2);
    PtyFixture device, board;
    const TSettings saved = Settings;
    Settings.TimeDevice = QStringLiteral("Alge TdC 8000/8001");
    Settings.TimeInterface = device.portName();
    Settings.TimeMaxTime = 0;
    Settings.TimeDecimals = 2;
    Settings.ZielanzActive = true;
    Settings.ZielanzInterface = board.portName();
    Settings.ZielanzRunDisplay = Settings.ZielanzFinishDisplay = Settings.ZielanzStaticDisplay = true;
    Settings.ZielanzStaticText = QStringLiteral("Willkommen");
    Settings.ZielanzStaticDelay = 1;
    Settings.ZielanzFinishDelay = 10;
    Settings.ZielanzRunTimeDelay = 2;
    Settings.ZielanzSpeedDisplay = false;
    TSubsystemRegistrar registrar;
    RegisterTiming(registrar);
    MainForm = new TMainForm;
    MainForm->Timer1->stop();
    MainForm->FMode = ModeBewerb;
    MainForm->ShowTitle(Bewerb);
    MainForm->StartZielanz();
    QVERIFY(ZielanzDriver);

    QByteArray got;
    const auto waitFor = [&](const QByteArray &bytes, int ms) {
        QElapsedTimer clock;
        clock.start();
        while (!got.contains(bytes) && clock.elapsed() < ms) {
            QCoreApplication::processEvents();
            got += board.read(20ms);
        }
        return got.contains(bytes);
    };
    QVERIFY(waitFor(ZielanzFrame("Willkommen  "), 3000));

    QTimer::singleShot(100, [] {
        if (auto *d = qobject_cast<TZeiterfassungVormaske *>(QApplication::activeModalWidget()))
            d->btnSave->click();
    });
    MainCommands::Zeiterfassung1(*MainForm);
    auto *frame = dynamic_cast<TFrameZeiterfassung *>(CurrentFrame);
    QVERIFY(frame);
    frame->Online();
    QVERIFY(frame->OnlineFrame);
    // Opening time capture clears the board and the display on its next pass.
    QVERIFY(waitFor(ZielanzBlankFrame(), 2000));
    waitFor("-", 300);
    got.clear();

    QVERIFY(device.write("n   1\r    1 C0  10:00:00.0000   \r"));
    QVERIFY2(waitFor(ZielanzFrame("Huber Anna"), 3000), got.toHex(' ').constData());
    // After the name (1 s), the running time with one decimal.
    QVERIFY2(waitFor(QByteArray("\x10"
                                "00\x02  \x9f"
                                "1   0:0"),
                     4000),
             got.toHex(' ').constData());
    QVERIFY(device.write("    1 C1  10:01:01.0100   \r"));
    // Stored on the next second, ranked, and sent with rank 1.
    const QByteArray finish = ZielanzFrame(
        ZielanzFinishText({QStringLiteral("1"), QStringLiteral("1"), {}, {}, QStringLiteral("1:01,01")}, 3));
    QVERIFY2(waitFor(finish, 5000), got.toHex(' ').constData());
    QCOMPARE(f.rows(QStringLiteral("SELECT teilnehmer, ergcode FROM tblZeit")), QStringList{"1|0"});

    delete MainForm; // stops the board, which it leaves blank
    MainForm = nullptr;
    QVERIFY(!ZielanzDriver);
    got += board.read(500ms, 1 << 16);
    QVERIFY(got.endsWith(ZielanzBlankFrame()));
    Settings = saved;
}

QTEST_MAIN(TestZielanz)
#include "tst_zielanz.moc"
