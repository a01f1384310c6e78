// The ALGE TdC 8000/8001, mass-start and Timy drivers: their lines read alone (online and stored
// results), then each driver from the registry on a pseudo-terminal, with the classement request,
// the next-start-number line for the scoreboard and a device unplugged mid-run.
#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "core/Settings.h"
#include "core/TimeUtils.h"
#include "PtyFixture.h"
#include "TestSupport.h"
#include "timing/devices/DeviceRegistry.h"
#include "timing/TimingStore.h"
#include "timing/devices/ProtAlgeTdC8000.h"

#include "../registration/TeilnehmerFixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <utility>

using namespace std::chrono_literals;

using Items = std::vector<TTimeQueueItem>;
// Registering both types lets QTest::addColumn and QFETCH carry them in a QVariant. The macro has
// to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(Items)
Q_DECLARE_METATYPE(TAlgeGeraet)

namespace {

// Times are fractions of a day, the unit of the reports and stored records: Tod(0, 1, 23.45) is
// 83.45 / 86400. Nothing is range checked, so the caller must pass a time that fits the clock.
double Tod(int h, int m, double s) { return (h * 3600.0 + m * 60.0 + s) / 86400.0; }

// Expected online report. Start number 0 stands for a report without a usable number, as special
// timing gives it.
TTimeQueueItem M(int startNr, quint8 kind, quint8 channel, double time)
{
    return TZeitmeldung{startNr, kind, channel, time};
}

// Expected stored record. Sequence 0 stands for a record that carries none, and Run keeps its
// default. The channel defaults to the finish; rows for stored intermediate times pass Z1 or Z2.
TTimeQueueItem C(int sequence, int startNr, double time, quint8 channel = TZeitmeldung::Ziel)
{
    TClassementSatz r;
    r.Sequence = sequence;
    r.StartNr = startNr;
    r.Time = time;
    r.FinishFlag = 1;
    r.Channel = channel;
    return r;
}

// A stored-result line refused as garbled, as the dialog lists it.
TTimeQueueItem Refused(const QByteArray &line)
{
    // Number, time and sequence keep their defaults, because nothing of a garbled record may be
    // used. Latin-1 turns each byte into one character, so the text keeps the length and blanks of
    // the line.
    TClassementSatz r;
    r.Unlesbar = QString::fromLatin1(line);
    return r;
}

constexpr quint8 Zeit = TZeitmeldung::Zeit, Storno = TZeitmeldung::Storno, Disq = TZeitmeldung::Disqualifiziert;
constexpr quint8 Start = TZeitmeldung::Start, Z1 = TZeitmeldung::Zwischenzeit1, Z2 = TZeitmeldung::Zwischenzeit2,
                 Ziel = TZeitmeldung::Ziel;

QString Describe(const Items &items)
{
    QStringList out;
    for (const TTimeQueueItem &item : items) {
        if (const auto *m = std::get_if<TZeitmeldung>(&item))
            out << QStringLiteral("M(%1,%2,%3,%4)")
                       .arg(m->StartNr)
                       .arg(m->Kind)
                       .arg(m->Channel)
                       .arg(m->Time * 86400.0, 0, 'f', 4);
        else if (const auto *r = std::get_if<TClassementSatz>(&item))
            out << QStringLiteral("C(%1,%2,%3,%4,%5,%6)")
                        .arg(r->Sequence)
                        .arg(r->StartNr)
                        .arg(r->Run)
                        .arg(r->Time * 86400.0, 0, 'f', 4)
                        .arg(r->FinishFlag)
                        .arg(r->Channel)
                    + (r->Unlesbar.isEmpty() ? QString() : QStringLiteral(" unlesbar '%1'").arg(r->Unlesbar));
    }
    return out.join(u' ');
}

// Stands in for the scoreboard: records what it is told.
class FakeScoreboard : public TZielanzDriverBase {
public:
    // Keeps the calls in order with both arguments, so a test can check their number, their
    // sequence and the restart flag.
    void SetRunning(const QString &startNr, bool restart) override { running.append({startNr, restart}); }
    QList<std::pair<QString, bool>> running;
};

// Everything one driver needs to run on a pseudo-terminal. Members are destroyed in reverse order,
// so the program directory outlives the log file inside it. The queue is shared with the driver's
// config; the rig must live as long as the driver, which reads from its pty.
struct Rig {
    TempProgramDir programDir;
    ScriptedAnswerer answers;
    std::unique_ptr<TLogFile> log;
    PtyFixture pty;
    std::shared_ptr<TTimeQueue> queue = std::make_shared<TTimeQueue>();
    TDeviceTypeList types;
    TComProtPtr driver;

    Rig()
    {
        // The global log pointer is set before a driver can start, so the refusals written during
        // a test end up in the file that logText() reads back.
        log = std::make_unique<TLogFile>(programDir.file(QStringLiteral("LOG.txt")));
        AppLog = log.get();
        for (const TDeviceTypeRow &row : TimingDeviceTypes())
            types.Add(row.name, row.type);
    }
    ~Rig()
    {
        // The driver goes first, while the log, the pty and the queue still exist. The global
        // pointer is cleared next, before the log member it refers to is destroyed.
        driver.reset();
        AppLog = nullptr;
    }
    // Goes through the same settings conversion as the other tests, with the pty as the port. The
    // two flags select the stored-results mode and special timing; tests that need another receive
    // timeout change it in the returned copy.
    TDriverConfig config(bool classementMode = false, bool szeMode = false) const
    {
        TSettings settings;
        settings.TimeInterface = pty.portName();
        TDriverConfig c = DriverConfigFromSettings(settings, classementMode, szeMode, queue);
        c.idlePause = 10ms;
        return c;
    }
    // CreateDriver runs before the assignment releases the old driver. A second start on the same
    // pty therefore needs driver.reset() first, or two drivers would hold the port at once.
    void start(const QString &device, TDriverConfig c) { driver = CreateDriver(types, device, std::move(c)); }
    // Everything queued until `count` items came or the time is up.
    Items take(size_t count, std::chrono::milliseconds limit = 3000ms)
    {
        // The result can be longer than count, because TakeAll empties the whole queue, or shorter
        // when the limit runs out. Callers therefore compare the content and not just the size.
        // The 20 ms waits let the deadline be checked again while nothing arrives.
        Items out;
        QDeadlineTimer deadline(limit);
        while (out.size() < count && !deadline.hasExpired()) {
            queue->WaitForItems(20ms);
            for (auto &item : queue->TakeAll())
                out.push_back(std::move(item));
        }
        return out;
    }
    // Reads the file anew on each call, so a check sees what has been written up to that moment.
    QString logText() const { return QString::fromUtf8(ReadFile(log->fileName())); }
};

// These names are looked up in the list that the rig fills from TimingDeviceTypes(), so they have
// to match the registry's names exactly.
const QString TdC8000 = QStringLiteral("Alge TdC 8000/8001");
const QString Netto = QStringLiteral("Alge TdC 8000/8001 Massenstart");
const QString Timy = QStringLiteral("Alge Timy");

} // namespace

// Qt Test pairs a slot with its _data slot by name, and the table runs first. The parser tests
// need no device; the others build their own pty and driver, so no received line carries over from
// one row or test to the next.
class TestProtAlge : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlineLines_data();
    void onlineLines();
    void classementLines_data();
    void classementLines();
    void eachDriverOnTheLine_data();
    void eachDriverOnTheLine();
    void damagedLinesGiveNoReport_data();
    void damagedLinesGiveNoReport();
    void timyIsAskedForItsStoredResults_data();
    void timyIsAskedForItsStoredResults();
    void tdc8000StoredResultsArePrintedByTheUser();
    void paddedStoredResultsOnTheLine_data();
    void paddedStoredResultsOnTheLine();
    void nextStartNumberReachesTheScoreboard();
    void unpluggedMidRunEndsReceptionCleanly();
    void aRunOfThirtyFromTheConfiguredTdC8000();
};

// The lines follow a fixed layout of 26 characters: the status, four for the start number, a
// blank, two for the channel, two blanks, thirteen for the time and three more at the end. The
// next-number lines have five characters. Values must be streamed in the order in which the
// columns are declared.
void TestProtAlge::onlineLines_data()
{
    QTest::addColumn<TAlgeGeraet>("geraet");
    QTest::addColumn<bool>("sze");
    QTest::addColumn<bool>("runDisplay");
    QTest::addColumn<QByteArray>("last");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<Items>("expected");
    QTest::addColumn<QString>("running");
    QTest::addColumn<bool>("logged");

    const auto T = TAlgeGeraet::TdC8000, N = TAlgeGeraet::TdC8000Netto, Y = TAlgeGeraet::Timy;
    const QByteArray first = "   12 C1  10:15:23.4567   ";
    // Shortcut for time lines: the running display is off and no next number is expected. The
    // previous line comes last in the parameters since few rows need it, but it is streamed before
    // the line itself.
    auto row = [](const char *name, TAlgeGeraet g, bool sze, const QByteArray &line, const Items &expected,
                  bool logged = false, const QByteArray &last = {}) {
        QTest::newRow(name) << g << sze << false << last << line << expected << QString() << logged;
    };

    row("finish", T, false, first, {M(12, Zeit, Ziel, Tod(10, 15, 23.4567))});
    row("i: start", T, false, "i   7 C0  10:14:05.1200   ", {M(7, Zeit, Start, Tod(10, 14, 5.12))});
    row("p: intermediate 1", T, false, "p   7 C2  10:14:35.0000   ", {M(7, Zeit, Z1, Tod(10, 14, 35.0))});
    // A blank in front of the first digit of the time counts as zero, so this is 9:05:01, or 32701
    // s. A blank after a digit is another matter and is refused further down.
    row("c: cancel, blank hour digit", T, false, "c  12 C2   9:05:01.0000   ", {M(12, Storno, Z1, Tod(9, 5, 1.0))});
    // A tenth of a millisecond after the hour: the fourth decimal has to survive the conversion.
    row("d: intermediate 2", T, false, "d  12 C3  10:00:00.0001   ", {M(12, Disq, Z2, Tod(10, 0, 0.0001))});
    row("after midnight", T, false, "   12 C1  00:00:03.1200   ", {M(12, Zeit, Ziel, Tod(0, 0, 3.12))});
    // Leading blanks may replace hours, minutes and their colons, which leaves 52.34 s. The
    // characters behind the time, here xy, do not belong to it.
    row("only seconds, colons blank", T, false, "    5 C1        52.3400xy ", {M(5, Zeit, Ziel, Tod(0, 0, 52.34))});
    row("Timy reads the same layout", Y, false, first, {M(12, Zeit, Ziel, Tod(10, 15, 23.4567))});

    row("status x", T, false, "x  12 C1  10:15:23.4567   ", {}, true);
    row("channel 4", T, false, "   12 C4  10:15:23.4567   ", {}, true);
    row("start number 0", T, false, "    0 C1  10:15:23.4567   ", {}, true);
    row("start number with a gap", T, false, " 1 23 C1  10:15:23.4567   ", {}, true);
    row("no blank after the number", T, false, "   12-C1  10:15:23.4567   ", {}, true);
    // Zero is refused as a time, while 00:00:03.12 just after midnight is taken.
    row("time zero", T, false, "   12 C1  00:00:00.0000   ", {}, true);
    row("25 characters", T, false, first.left(25), {}, true);
    row("27 characters", T, false, first + ' ', {}, true);
    row("truncated", T, false, "   12 C1  10:1", {}, true);
    row("garbage", T, false, "ALGE TIMING  TdC 8001     ", {}, true);
    // The device's repeat is recognised by the first 24 characters, which reach just past the last
    // decimal. The line gives no second report although its end differs, and it is logged as
    // ignored.
    row("repeat differing in 25-26", T, false, "   12 C1  10:15:23.4567 xy", {}, true, first);
    // Counterpart to the row above: the last decimal is character 23 and so lies inside the
    // compared part. One changed digit makes this a new report and not a repeat.
    row("same number, new time", T, false, "   12 C1  10:15:23.4568   ", {M(12, Zeit, Ziel, Tod(10, 15, 23.4568))},
        false, first);
    row("status ? outside special timing", Y, false, "?  12 C1  10:15:23.4567   ", {}, true);
    row("mass-start line on a TdC 8000", T, false, "  101 RT  00:01:23.4500   ", {}, true);
    // A changed character in the time must not become a time of day beyond the clock.
    row("finish at hour 25", T, false, "   12 C1  25:61:61.0000   ", {}, true);
    // Hour 24 is out of range even with minutes and seconds at zero, since it would give exactly
    // 1.0, a whole day.
    row("start at hour 24", T, false, "i  12 C0  24:00:00.0000   ", {}, true);
    row("minute 60", T, false, "   12 C1  10:60:23.4567   ", {}, true);
    row("second 60", T, false, "   12 C1  10:15:60.0000   ", {}, true);
    row("blank after an hour digit", T, false, "   12 C1  1 :15:23.4567   ", {}, true);
    row("blank inside the seconds", T, false, "   12 C1  10:15:2 .4567   ", {}, true);
    // The limit of the clock holds for net times as well, so a net time of 24 hours or more is
    // refused.
    row("mass start: net time of a day", N, false, "  101 RT  24:01:23.4500   ", {}, true);

    // Special timing pairs times without numbers later.
    row("special timing: number 0 taken", T, true, "    0 C0  10:15:23.4567   ",
        {M(0, Zeit, Start, Tod(10, 15, 23.4567))});
    // The same gap in the number refuses the line in normal timing. Here the time is kept and the
    // number becomes 0, because the pairing does not depend on it.
    row("special timing: no number is 0, not -1", T, true, " 1 23 C0  10:15:23.4567   ",
        {M(0, Zeit, Start, Tod(10, 15, 23.4567))});
    // Number 12 is kept here, whereas the Timy rows below give 0 for the same number in special
    // timing.
    row("special timing: TdC 8000 keeps the number", T, true, first, {M(12, Zeit, Ziel, Tod(10, 15, 23.4567))});
    row("special timing: status ? only on the Timy", T, true, "?  12 C1  10:15:23.4567   ", {}, true);
    row("Timy special timing: status ?", Y, true, "?  12 C1  10:15:23.4567   ",
        {M(0, Zeit, Ziel, Tod(10, 15, 23.4567))});
    row("Timy special timing: numbers dropped", Y, true, "c  12 C0  10:15:23.4567   ",
        {M(0, Storno, Start, Tod(10, 15, 23.4567))});

    // Mass start: the net time becomes a run from zero.
    row("mass start: net time", N, false, "  101 RT  00:01:23.4500   ",
        {M(101, Zeit, Start, 0), M(101, Zeit, Ziel, Tod(0, 1, 23.45))});
    row("mass start: p", N, false, "p 101 RT  00:01:23.4500   ",
        {M(101, Zeit, Start, 0), M(101, Zeit, Ziel, Tod(0, 1, 23.45))});
    // A cancel takes back the run with a single report on its start at time zero; the net time in
    // the line is not passed on. The disqualification below gives a single report too, but on the
    // finish and with the net time of 83.45 s.
    row("mass start: cancel", N, false, "c 101 RT  00:01:23.4500   ", {M(101, Storno, Start, 0)});
    row("mass start: disqualified", N, false, "d 101 RT  00:01:23.4500   ", {M(101, Disq, Ziel, Tod(0, 1, 23.45))});
    row("mass start: status x", N, false, "x 101 RT  00:01:23.4500   ", {}, true);
    row("mass start: channel line", N, false, first, {}, true);

    // Shortcut for next-number lines, which never give a time report. With the display off or the
    // number 0, the line is understood but has no effect, so it yields no number and no log entry.
    auto next = [](const char *name, TAlgeGeraet g, bool runDisplay, const QByteArray &line, const QString &running,
                   bool logged = false) {
        QTest::newRow(name) << g << false << runDisplay << QByteArray() << line << Items{} << running << logged;
    };
    next("next number", T, true, "n  13", QStringLiteral("13"));
    next("next number without leading zeros", Y, true, "n0013", QStringLiteral("13"));
    next("next number, mass start", N, true, "n 101", QStringLiteral("101"));
    next("next number, display off", T, false, "n  13", QString());
    next("next number 0", T, true, "n   0", QString());
    next("5 characters not n", T, true, "x  13", QString(), true);
}

void TestProtAlge::onlineLines()
{
    QFETCH(TAlgeGeraet, geraet);
    QFETCH(bool, sze);
    QFETCH(bool, runDisplay);
    QFETCH(QByteArray, last);
    QFETCH(QByteArray, line);
    QFETCH(Items, expected);
    QFETCH(QString, running);
    QFETCH(bool, logged);

    TAlgeKontext kontext;
    kontext.szeMode = sze;
    kontext.runDisplay = runDisplay;
    const TAlgeZeile z = ParseAlgeOnlineLine(geraet, line, last, kontext);
    // The text comparison comes first because its failure message shows both sides; the comparison
    // of the items then covers what the text leaves out.
    QCOMPARE(Describe(z.items), Describe(expected));
    QVERIFY(z.items == expected);
    QCOMPARE(z.running, running);
    // A reason for ignoring the line must be there exactly when the row expects one. This catches
    // silently dropped lines as well as accepted lines that are reported as ignored.
    QVERIFY2(z.ignored.isEmpty() != logged, qPrintable(z.ignored));
}

void TestProtAlge::classementLines_data()
{
    QTest::addColumn<TAlgeGeraet>("geraet");
    QTest::addColumn<bool>("sze");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<Items>("expected");

    // The heading opens the printout and ALGE TIMING closes it, so the records for 11 and 17 fall
    // outside. Inside, status x, the C1 record and the record with a two-digit number are dropped
    // without being listed as refused. Four records remain, among them the MT record with number
    // 0.
    const QList<QByteArray> printout = {
        " 0011 RT  00:00:51.0000", // before the heading
        "CLASSEMENT  RUN 1",       " 0012 RT  00:00:52.3400", "i0000 MT  00:00:50.0000",
        " 0013 C2  00:00:20.5000", "i0014 C3  00:00:30.5000", "x0015 RT  00:00:53.0000",
        " 0016 C1  10:00:00.0000", " 12 RT  00:00:52.34",     "ALGE TIMING",
        " 0017 RT  00:00:54.0000",
    };
    // Intermediate times keep their channel: they are never offered as run times.
    QTest::newRow("TdC 8000: only inside the printout")
        << TAlgeGeraet::TdC8000 << false << printout
        << Items{C(0, 12, Tod(0, 0, 52.34)), C(0, 0, Tod(0, 0, 50.0)), C(0, 13, Tod(0, 0, 20.5), Z1),
                 C(0, 14, Tod(0, 0, 30.5), Z2)};
    // The same record stands before and after the heading, and only the second one counts. A
    // driver that ignored the heading would return it twice.
    QTest::newRow("mass start: the same printout")
        << TAlgeGeraet::TdC8000Netto << false
        << QList<QByteArray>{" 0012 RT  00:00:52.3400", "CLASSEMENT", " 0012 RT  00:00:52.3400"}
        << Items{C(0, 12, Tod(0, 0, 52.34))};
    // Special timing takes every record the device stores as a run time as a finish.
    QTest::newRow("TdC 8000 special timing: finish reports")
        << TAlgeGeraet::TdC8000 << true
        << QList<QByteArray>{"CLASSEMENT", " 0012 RT  00:00:52.3400", " 0013 C2  00:00:20.5000",
                             "i0014 C3  00:00:30.5000", " 0015 MT  00:00:53.0000"}
        << Items{M(12, Zeit, Ziel, Tod(0, 0, 52.34)), M(13, Zeit, Ziel, Tod(0, 0, 20.5)),
                 M(14, Zeit, Ziel, Tod(0, 0, 30.5)), M(15, Zeit, Ziel, Tod(0, 0, 53.0))};
    // The Timy needs no heading. Sequence 3 is read, a missing or blank one becomes 0, and abcd
    // makes the whole record refused. Outside special timing the C0, MT and status ? records are
    // dropped without a refusal, unlike the garbled sequence.
    QTest::newRow("Timy: sequence, none, not a number")
        << TAlgeGeraet::Timy << false
        << QList<QByteArray>{" 0012 RT  00:00:52.3400       3", " 0013 RT  00:00:53.0000",
                             " 0014 RT  00:00:54.0000        ", "i0015 RT  00:00:54.0000    abcd",
                             " 0015 C0  10:00:00.0000",         "?0016 RT  00:00:55.0000",
                             " 0017 MT  00:00:56.0000",         "ALGE TIMING"}
        << Items{C(3, 12, Tod(0, 0, 52.34)), C(0, 13, Tod(0, 0, 53.0)), C(0, 14, Tod(0, 0, 54.0)),
                 Refused("i0015 RT  00:00:54.0000    abcd")};
    // The device prints no sign: a sequence with one is a garbled record.
    QTest::newRow("Timy: signed sequence")
        << TAlgeGeraet::Timy << false
        << QList<QByteArray>{" 0018 RT  00:00:57.0000      -5", " 0019 RT  00:00:58.0000      +7"}
        << Items{Refused(" 0018 RT  00:00:57.0000      -5"), Refused(" 0019 RT  00:00:58.0000      +7")};
    // Blanks a device pads a record with move no field; anything else after it, or a record cut
    // short, is refused.
    QTest::newRow("TdC 8000: padded records") << TAlgeGeraet::TdC8000 << false
                                              << QList<QByteArray>{"CLASSEMENT",
                                                                   " 0012 RT  00:01:23.45   ",
                                                                   " 0013 RT  00:00:53.0000       ",
                                                                   " 0014 C2  00:00:20.5000 xy",
                                                                   " 0015 RT  00:00:55.0000 xy  ",
                                                                   " 0016 RT  00:00:56.0000 x5",
                                                                   " 0017 RT  00:00:57.0000   7",
                                                                   " 0018 RT  00:00:58.00  x",
                                                                   " 0019 RT  00:00:5"}
                                              << Items{C(0, 12, Tod(0, 1, 23.45)),
                                                       C(0, 13, Tod(0, 0, 53.0)),
                                                       C(0, 14, Tod(0, 0, 20.5), Z1),
                                                       C(0, 15, Tod(0, 0, 55.0)),
                                                       Refused(" 0016 RT  00:00:56.0000 x5"),
                                                       Refused(" 0017 RT  00:00:57.0000   7"),
                                                       Refused(" 0018 RT  00:00:58.00  x"),
                                                       Refused(" 0019 RT  00:00:5")};
    // In special timing a stored net time gives the finish alone. The online line of the same
    // driver adds a start at zero.
    QTest::newRow("mass start: padded record")
        << TAlgeGeraet::TdC8000Netto << true << QList<QByteArray>{"CLASSEMENT", "i0101 RT  00:01:23.45    "}
        << Items{M(101, Zeit, Ziel, Tod(0, 1, 23.45))};
    // The sequence stands at the end: one that is not is a character lost before the padding.
    QTest::newRow("Timy: padded records")
        << TAlgeGeraet::Timy << false
        << QList<QByteArray>{" 0012 RT  00:00:52.3400       3   ", " 0013 RT  00:00:53.00      ",
                             " 0014 RT  00:00:54.0000      4 ", " 0015 RT  00:00:55.0000      5",
                             " 0016 RT  00:00:56.0000  x    6"}
        << Items{C(3, 12, Tod(0, 0, 52.34)), C(0, 13, Tod(0, 0, 53.0)), Refused(" 0014 RT  00:00:54.0000      4 "),
                 Refused(" 0015 RT  00:00:55.0000      5"), Refused(" 0016 RT  00:00:56.0000  x    6")};
    // Status ? is accepted here, and C0 and C1 keep their own channels, so number 13 gets a start
    // and a finish. The disqualified record and the C2 record give nothing.
    QTest::newRow("Timy special timing: start and finish impulses")
        << TAlgeGeraet::Timy << true
        << QList<QByteArray>{" 0012 RT  00:00:52.3400       3", "?0013 C0  10:00:00.0000", "i0013 C1  10:00:52.0000",
                             "d0014 C1  10:00:53.0000", " 0015 C2  10:00:40.0000"}
        << Items{M(12, Zeit, Ziel, Tod(0, 0, 52.34)), M(13, Zeit, Start, Tod(10, 0, 0.0)),
                 M(13, Zeit, Ziel, Tod(10, 0, 52.0))};
}

void TestProtAlge::classementLines()
{
    QFETCH(TAlgeGeraet, geraet);
    QFETCH(bool, sze);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(Items, expected);

    // The parser keeps its position in the printout here, so one variable has to last through the
    // whole list. Reset for each line, it would forget the heading and the TdC 8000 rows would
    // return nothing.
    int stand = AusserhalbClassement;
    Items got;
    for (const QByteArray &line : lines) {
        const TAlgeZeile z = ParseAlgeClassementLine(geraet, line, sze, stand);
        got.insert(got.end(), z.items.begin(), z.items.end());
        QVERIFY(z.running.isEmpty());
    }
    QCOMPARE(Describe(got), Describe(expected));
    QVERIFY(got == expected);
}

void TestProtAlge::eachDriverOnTheLine_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Items>("expected");

    // Noise, CR LF, a line split across writes' worth of bytes, the device repeating itself whole
    // and in its first 24 characters, a line of another layout.
    const QByteArray channels = "\x01   12 C0  10:15:00.1200   \r\n"
                                "   12 C0  10:15:00.1200   \r"
                                "   12 C0  10:15:00.1200 xy\r"
                                "   12 C3  10:15:40.0000   \r"
                                "  101 RT  00:01:23.4500   \r"
                                "\x7f   12 C1  10:15:52.3400   \r";
    QTest::newRow("TdC 8000/8001") << TdC8000 << channels
                                   << Items{M(12, Zeit, Start, Tod(10, 15, 0.12)), M(12, Zeit, Z2, Tod(10, 15, 40.0)),
                                            M(12, Zeit, Ziel, Tod(10, 15, 52.34))};
    QTest::newRow("Timy") << Timy << channels
                          << Items{M(12, Zeit, Start, Tod(10, 15, 0.12)), M(12, Zeit, Z2, Tod(10, 15, 40.0)),
                                   M(12, Zeit, Ziel, Tod(10, 15, 52.34))};
    // The net time for 101 gives two reports and its repeat none. The channel line is foreign to
    // this driver and is refused, and the disqualification of 102 gives only a finish, at 90 s.
    QTest::newRow("mass start") << Netto
                                << QByteArray("  101 RT  00:01:23.4500   \r\n"
                                              "  101 RT  00:01:23.4500   \r"
                                              "   12 C1  10:15:52.3400   \r"
                                              "d 102 RT  00:01:30.0000   \r")
                                << Items{M(101, Zeit, Start, 0), M(101, Zeit, Ziel, Tod(0, 1, 23.45)),
                                         M(102, Disq, Ziel, Tod(0, 1, 30.0))};
}

void TestProtAlge::eachDriverOnTheLine()
{
    QFETCH(QString, device);
    QFETCH(QByteArray, bytes);
    QFETCH(Items, expected);

    Rig rig;
    QVERIFY(rig.pty.isValid());
    rig.start(device, rig.config());
    // Both values are read from the pty directly after start(), so the port must already be open
    // and configured when the driver has been created.
    QCOMPARE(rig.pty.baudRate(), 9600);
    QCOMPARE(rig.pty.stopBits(), 1);
    // Half a line, a pause well inside the silence limit, the rest.
    QVERIFY(rig.pty.write(bytes.left(10)));
    // The pause lets the driver read the first ten bytes by themselves. It has to keep the partial
    // line and join it to the rest, or the first start would be lost.
    QTest::qWait(100);
    QVERIFY(rig.pty.write(bytes.mid(10)));

    const Items got = rig.take(expected.size());
    QTest::qWait(100); // nothing further trickles in
    // Late items are added to the text without a separating blank, so any extra report makes the
    // comparison fail.
    Items late = rig.queue->TakeAll();
    QCOMPARE(Describe(got) + Describe(late), Describe(expected));
    QVERIFY(got == expected);
    // Refused lines are part of normal operation: they must neither end the reception nor count as
    // errors of the handler.
    QVERIFY(rig.driver->IsReceiving());
    QCOMPARE(rig.driver->HandlerErrors(), 0);
    // Lines of another layout are logged, the plain repeat is not even handled.
    QVERIFY2(rig.logText().contains(u"not read: "), qPrintable(rig.logText()));
}

// One character lost, changed or added: the damaged line gives no time (a stored record is
// listed as refused, with its text), the line as the device sent it gives its report.
void TestProtAlge::damagedLinesGiveNoReport_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QByteArray>("damaged");
    QTest::addColumn<QByteArray>("intact");
    QTest::addColumn<Items>("expected"); // of the intact line

    const auto online = [](const char *name, const QString &device, const QByteArray &damaged, const QByteArray &intact,
                           const Items &expected) {
        QTest::newRow(name) << device << false << damaged << intact << expected;
    };
    const auto stored = [](const char *name, const QString &device, const QByteArray &damaged, const QByteArray &intact,
                           const Items &expected) {
        QTest::newRow(name) << device << true << damaged << intact << expected;
    };
    // If a blank counted as zero here, the line would read 10:01:03.45 and the runner would be 20
    // s too fast. The 00 after the time is outside the time field and does no harm in the intact
    // line.
    online("blank for a seconds digit", TdC8000, "i  12 C1  10:01: 3.4500 00", "i  12 C1  10:01:23.4500 00",
           {M(12, Zeit, Ziel, Tod(10, 1, 23.45))});
    // Here the blank replaces a zero, so the value would even be right. It is still refused,
    // because the line does not show which digit was lost.
    online("blank for a minutes digit", TdC8000, "c  12 C2  09: 9:59.99   00", "c  12 C2  09:09:59.99   00",
           {M(12, Storno, Z1, Tod(9, 9, 59.99))});
    online("blank for a colon after a digit", TdC8000, "   12 C0  10 15:23.4567   ", "   12 C0  10:15:23.4567   ",
           {M(12, Zeit, Start, Tod(10, 15, 23.4567))});
    online("blank inside the decimals", TdC8000, "   12 C1  10:15:23.45 7   ", "   12 C1  10:15:23.4567   ",
           {M(12, Zeit, Ziel, Tod(10, 15, 23.4567))});
    online("Timy: blank for an hours digit", Timy, "   12 C1  1 :15:23.4567   ", "   12 C1  10:15:23.4567   ",
           {M(12, Zeit, Ziel, Tod(10, 15, 23.4567))});
    online("mass start: blank for a seconds digit", Netto, "  101 RT  00:01: 3.4500   ", "  101 RT  00:01:23.4500   ",
           {M(101, Zeit, Start, 0), M(101, Zeit, Ziel, Tod(0, 1, 23.45))});

    // The stored times taken in these tables have two or four decimals. One, as here, or three or
    // five, as in other rows, means that a character was lost or added, and rounding would hide
    // it.
    stored("decimal lost", TdC8000, " 0012 RT  00:01:23.5", " 0012 RT  00:01:23.4500", {C(0, 12, Tod(0, 1, 23.45))});
    stored("digit added", TdC8000, " 0012 RT  00:01:23.04500", " 0012 RT  00:01:23.4500", {C(0, 12, Tod(0, 1, 23.45))});
    // With its two blanks the damaged record has 26 characters, the length of a proper online time
    // line. The length alone therefore cannot show that it is damaged.
    stored("digit added, printed as long as a time line", TdC8000, " 0012 RT  00:01:23.04500  ",
           " 0012 RT  00:01:23.4500   ", {C(0, 12, Tod(0, 1, 23.45))});
    stored("seconds digit lost, printed as long as a time line", TdC8000, " 0012 RT  00:01:3.4500   ",
           " 0012 RT  00:01:23.4500   ", {C(0, 12, Tod(0, 1, 23.45))});
    stored("blank for a seconds digit", TdC8000, " 0012 RT  00:01: 3.4500", " 0012 RT  00:01:23.4500",
           {C(0, 12, Tod(0, 1, 23.45))});
    // The sequence of an intact record ends at character 31. One lost decimal moves it to 30, and
    // the added digit in the next row moves it to 32, so the shift gives the damage away.
    stored("Timy: decimal lost before the sequence", Timy, " 0012 RT  00:01:23.5         3",
           " 0012 RT  00:01:23.45         3", {C(3, 12, Tod(0, 1, 23.45))});
    stored("Timy: digit added before the sequence", Timy, " 0012 RT  00:01:23.450         3",
           " 0012 RT  00:01:23.45         3", {C(3, 12, Tod(0, 1, 23.45))});
    // The length is right and the 3 stands in its proper place, but the x at character 28 lies in
    // front of it. Reading only the last digit would accept the record as number 3.
    stored("Timy: letter in the sequence", Timy, " 0012 RT  00:01:23.45      x  3", " 0012 RT  00:01:23.45         3",
           {C(3, 12, Tod(0, 1, 23.45))});
}

void TestProtAlge::damagedLinesGiveNoReport()
{
    QFETCH(QString, device);
    QFETCH(bool, stored);
    QFETCH(QByteArray, damaged);
    QFETCH(QByteArray, intact);
    QFETCH(Items, expected);

    Rig rig;
    QVERIFY(rig.pty.isValid());
    rig.start(device, rig.config(stored));
    // The TdC 8000 and mass-start drivers read stored records only after a heading. Without it the
    // damaged record would be dropped unlisted and the test could not tell a refusal from a line
    // outside the printout.
    const QByteArray heading = stored && device != Timy ? QByteArray("CLASSEMENT  RUN 1\r") : QByteArray();
    QVERIFY(rig.pty.write(heading + damaged + "\r" + intact + "\r"));
    // A damaged online line adds nothing, while a damaged stored record comes first as a refusal
    // because it is sent first. The mass-start row then expects two items from its one intact
    // line.
    Items want;
    if (stored)
        want.push_back(Refused(damaged));
    want.insert(want.end(), expected.begin(), expected.end());
    const Items got = rig.take(want.size());
    QTest::qWait(100);
    QCOMPARE(Describe(got) + Describe(rig.queue->TakeAll()), Describe(want));
    // The log has to quote the damaged line in full, so that an operator can find the lost time by
    // hand.
    QVERIFY2(rig.logText().contains(QStringLiteral("\"%1\" not read: ").arg(QString::fromLatin1(damaged))),
             qPrintable(rig.logText()));
}

void TestProtAlge::timyIsAskedForItsStoredResults_data()
{
    QTest::addColumn<bool>("sze");
    QTest::addColumn<Items>("expected");
    QTest::newRow("stored-results dialog") << false << Items{C(3, 12, Tod(0, 0, 52.34))};
    QTest::newRow("special timing") << true << Items{M(12, Zeit, Ziel, Tod(0, 0, 52.34))};
}

void TestProtAlge::timyIsAskedForItsStoredResults()
{
    QFETCH(bool, sze);
    QFETCH(Items, expected);
    Rig rig;
    TDriverConfig c = rig.config(true, sze);
    // After the record the test sends nothing more, so the driver has to finish the request by
    // itself. With this timeout of one second, the 5000 ms allowed at the end leave ample room.
    c.receiveTimeout = 1000ms;
    rig.start(Timy, c);
    rig.driver->StartClassement();
    // The request has to arrive before the device has sent anything, and the stored results must
    // not count as complete until a reply has had its chance.
    QCOMPARE(rig.pty.read(1000ms, 4), QByteArray("\x52\x53\x4d\x0d"));
    QVERIFY(!rig.driver->ClassementComplete());

    QVERIFY(rig.pty.write(" 0012 RT  00:00:52.3400       3\r"));
    const Items got = rig.take(1);
    QCOMPARE(Describe(got), Describe(expected));
    QVERIFY(got == expected);
    QTRY_VERIFY_WITH_TIMEOUT(rig.driver->ClassementComplete(), 5000);
}

void TestProtAlge::tdc8000StoredResultsArePrintedByTheUser()
{
    Rig rig;
    TDriverConfig c = rig.config(true, false);
    c.receiveTimeout = 300ms;
    rig.start(TdC8000, c);
    rig.driver->StartClassement();
    // This device is not asked for its results: the line stays silent after StartClassement(), and
    // the driver just waits for the printout that the user starts.
    QVERIFY(rig.pty.read(200ms).isEmpty());
    QVERIFY(rig.pty.write(" 0011 RT  00:00:51.0000\rCLASSEMENT\r 0012 RT  00:00:52.3400\rALGE TIMING\r"
                          " 0013 RT  00:00:53.0000\r"));
    const Items got = rig.take(1);
    QTest::qWait(100);
    QCOMPARE(Describe(got) + Describe(rig.queue->TakeAll()), Describe(Items{C(0, 12, Tod(0, 0, 52.34))}));

    // A new driver waits for a new heading.
    rig.driver.reset();
    rig.start(TdC8000, c);
    QVERIFY(rig.pty.write(" 0014 RT  00:00:54.0000\r"));
    QTest::qWait(200);
    // The absence of a report cannot be waited for, hence the fixed pause before the check. The
    // queue was emptied by the TakeAll above, so a count of zero speaks for the new driver alone.
    QCOMPARE(rig.queue->Count(), size_t(0));
}

// A device that pads its printout with blanks: every record is taken, and one with a character
// added before the padding is listed as refused.
void TestProtAlge::paddedStoredResultsOnTheLine_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Items>("expected");

    // The heading is padded too and must still be recognised. The single 0 behind 25.45 is
    // separated by a blank and could be a stray digit, so the record is refused with its full
    // text, padding included.
    QTest::newRow("TdC 8000/8001") << TdC8000
                                   << QByteArray("CLASSEMENT  RUN 1   \r 0012 RT  00:01:23.45   \r"
                                                 " 0013 RT  00:01:24.4500      \r 0014 RT  00:01:25.45 0  \r")
                                   << Items{C(0, 12, Tod(0, 1, 23.45)), C(0, 13, Tod(0, 1, 24.45)),
                                            Refused(" 0014 RT  00:01:25.45 0  ")};
    QTest::newRow("mass start") << Netto << QByteArray("CLASSEMENT\r 0101 RT  00:01:23.45          \r")
                                << Items{C(0, 101, Tod(0, 1, 23.45))};
    // In the first record the sequence stands at character 31 with blanks after it and is read as
    // 1. The second has none and gets 0. In the third the 3 stands at character 30, so a character
    // is missing before it and the record is refused.
    QTest::newRow("Timy") << Timy
                          << QByteArray(" 0012 RT  00:01:23.45         1   \r 0013 RT  00:01:24.45     \r"
                                        " 0014 RT  00:01:25.45        3 \r")
                          << Items{C(1, 12, Tod(0, 1, 23.45)), C(0, 13, Tod(0, 1, 24.45)),
                                   Refused(" 0014 RT  00:01:25.45        3 ")};
}

void TestProtAlge::paddedStoredResultsOnTheLine()
{
    QFETCH(QString, device);
    QFETCH(QByteArray, bytes);
    QFETCH(Items, expected);
    Rig rig;
    QVERIFY(rig.pty.isValid());
    rig.start(device, rig.config(true));
    rig.driver->StartClassement();
    QVERIFY(rig.pty.write(bytes));
    const Items got = rig.take(expected.size());
    QTest::qWait(100);
    QCOMPARE(Describe(got) + Describe(rig.queue->TakeAll()), Describe(expected));
}

void TestProtAlge::nextStartNumberReachesTheScoreboard()
{
    Rig rig;
    FakeScoreboard board;
    // Puts the fake in place of the global scoreboard. The guard is declared after board and
    // therefore ends before the object it refers to.
    const TPointTo scoreboard(ZielanzDriver, &board);
    TSettings settings;
    settings.TimeInterface = rig.pty.portName();
    settings.ZielanzActive = true;
    settings.ZielanzRunDisplay = true;
    rig.start(TdC8000, DriverConfigFromSettings(settings, false, false, rig.queue));
    QVERIFY(rig.pty.write("n  13\r   13 C0  10:15:00.0000   \rn0014\r"));
    // Two next-number lines enclose a start, so a time line in between must not disturb the
    // display. The numbers arrive without blanks or leading zeros: n0014 becomes 14.
    QTRY_COMPARE(board.running.size(), 2);
    QCOMPARE(board.running[0], std::make_pair(QStringLiteral("13"), false));
    QCOMPARE(board.running[1], std::make_pair(QStringLiteral("14"), false));
    QCOMPARE(rig.take(1).size(), size_t(1));

    // With the scoreboard gone the line changes nothing.
    ZielanzDriver = nullptr;
    // The driver keeps running while the global pointer is null, so the line must be handled
    // without a scoreboard to receive it.
    QVERIFY(rig.pty.write("n  15\r"));
    QTest::qWait(200);
    QCOMPARE(board.running.size(), 2);

    // Its running-time display off: the driver does not pass the line on.
    rig.driver.reset();
    // The changed setting reaches the driver through a new config. The old driver is therefore
    // dropped first, which also frees the port for the second start.
    ZielanzDriver = &board;
    settings.ZielanzRunDisplay = false;
    rig.start(TdC8000, DriverConfigFromSettings(settings, false, false, rig.queue));
    QSignalSpy next(rig.driver.get(), &TComProt::nextStartNumber);
    QVERIFY(rig.pty.write("n  16\r   16 C0  10:16:00.0000   \r"));
    // The start line follows the n line on the same connection. Once its report is here, the n
    // line has been dealt with, and a missing signal means that it was held back and not merely
    // late.
    QCOMPARE(rig.take(1).size(), size_t(1));
    // Runs the event loop for a moment, so that a signal still waiting for delivery would be
    // counted.
    QTest::qWait(50);
    QCOMPARE(next.count(), 0);
    QCOMPARE(board.running.size(), 2);
}

void TestProtAlge::unpluggedMidRunEndsReceptionCleanly()
{
    Rig rig;
    rig.start(Netto, rig.config());
    QVERIFY(rig.pty.write("  101 RT  00:01:23.4500   \r  102 RT  00:01"));
    // Both reports of the complete line are collected before the device is unplugged. This way the
    // queue is empty, and a report made from the half line would show up in the last count.
    QCOMPARE(rig.take(2).size(), size_t(2));
    rig.pty.unplug();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.driver->IsReceiving(), 3000);
    // Stopping must still succeed quickly when the reception has already ended by itself.
    QVERIFY(rig.driver->Stop(500ms));
    // The user is told once about the lost link. QTRY_COMPARE keeps the event loop running while
    // it waits for the notice.
    QTRY_COMPARE(rig.answers.notices.size(), 1);
    QCOMPARE(rig.queue->Count(), size_t(0)); // the half line is not read
    QVERIFY(rig.logText().contains(u"link lost"));
}

// As a race office would run it: the settings name the TdC 8000 and its port; the device prints,
// for each of 30 runners, the next start number, the start, an intermediate time and the finish,
// repeating the odd finish line; each finished runner is stored as his run.
void TestProtAlge::aRunOfThirtyFromTheConfiguredTdC8000()
{
    TTeilnehmerFixture f(2);
    // Each participant gets the same value as id and start number, so a report's number can be
    // handed to TimingStore without a lookup.
    for (int i = 1; i <= 30; ++i)
        f.add(i, QStringLiteral("T%1").arg(i), QStringLiteral("V"), i);
    TDeviceTypeList types;
    for (const TDeviceTypeRow &row : TimingDeviceTypes())
        types.Add(row.name, row.type);
    PtyFixture pty;
    TSettings settings;
    settings.TimeDevice = TdC8000;
    settings.TimeInterface = pty.portName();
    auto queue = std::make_shared<TTimeQueue>();
    // Unlike the rig, this path takes the device name from the settings too, so it covers the
    // choice of the driver as well as its work on the line.
    TComProtPtr driver = CreateConfiguredDriver(types, settings, false, false, queue);

    // Builds a line in the device's layout, ending in a carriage return. For runner 1, 36061010 ms
    // becomes 10:01:01.0100: the 10 ms left over are multiplied by ten to fill four decimals.
    auto line = [](char status, int nr, int channel, int ms) {
        return QStringLiteral("%1%2 C%3  %4:%5:%6.%7   \r")
            .arg(QChar::fromLatin1(status))
            .arg(nr, 4)
            .arg(channel)
            .arg(ms / 3600000, 2, 10, QChar(u'0'))
            .arg(ms / 60000 % 60, 2, 10, QChar(u'0'))
            .arg(ms / 1000 % 60, 2, 10, QChar(u'0'))
            .arg(ms % 1000 * 10, 4, 10, QChar(u'0'))
            .toLatin1();
    };
    // Starts every 20 s from 10:00; runner n needs 60 s + n * 1.01 s.
    QByteArray stream;
    // The lines are grouped by runner and not by clock: runner 1 finishes at 10:01:01.01, before
    // the line for runner 2's start at 10:00:20 is sent. That works because the reports are
    // matched by start number.
    for (int nr = 1; nr <= 30; ++nr) {
        const int start = (10 * 3600 + (nr - 1) * 20) * 1000;
        stream += QStringLiteral("n%1\r").arg(nr, 4).toLatin1();
        stream += line(' ', nr, 0, start);
        stream += line('i', nr, 2, start + 30000);
        const QByteArray finish = line(' ', nr, 1, start + 60000 + nr * 1010);
        stream += finish;
        // Runners 7, 14, 21 and 28 have their finish repeated with the same first 24 characters.
        // If a repeat were taken, the count of stored runs would no longer be one per runner.
        if (nr % 7 == 0)
            stream += finish.left(24) + "xy\r";
    }
    // Pieces of 11 bytes match neither the 6 bytes of a next-number line nor the 27 of a time
    // line. The cuts therefore fall at changing places, and the driver has to put the lines
    // together again.
    for (qsizetype at = 0; at < stream.size(); at += 11)
        QVERIFY(pty.write(stream.mid(at, 11)));

    // The participant id is the start number here.
    std::map<int, double> start;
    int stored = 0, intermediates = 0;
    QDeadlineTimer deadline(5000);
    while (stored < 30 && !deadline.hasExpired()) {
        queue->WaitForItems(50ms);
        for (const auto &item : queue->TakeAll()) {
            // This driver runs without the stored-results mode, so only time reports are expected;
            // std::get would throw on anything else.
            const auto &m = std::get<TZeitmeldung>(item);
            if (m.Channel == TZeitmeldung::Start) {
                start[m.StartNr] = m.Time;
            } else if (m.Channel == TZeitmeldung::Zwischenzeit1) {
                ++intermediates;
            } else {
                QCOMPARE(m.Channel, quint8(TZeitmeldung::Ziel));
                // The start must have been seen before the finish, because the map would otherwise
                // supply 0 as the start time. The stream sends it first for each runner.
                QVERIFY(TimingStore(f.db(), m.StartNr, 0, 1, start[m.StartNr], 0, 0, m.Time, 4));
                ++stored;
            }
        }
    }
    QCOMPARE(stored, 30);
    QCOMPARE(intermediates, 30);
    QStringList got, expected;
    // The rows are compared in the order in which they are read, so the stored runs have to come
    // back sorted by start number.
    for (const TZeitRow &r : ReadZeiten(f.db(), 0, 1))
        got << QStringLiteral("%1|%2").arg(r.teilnehmer).arg(FormatZeit(r.netto, TZeitGenauigkeit{}, 0, 0, 2));
    for (int nr = 1; nr <= 30; ++nr) {
        // Runner 1 needs 6101 hundredths, shown as 1:01,01, and runner 30 needs 9030, shown as
        // 1:30,30. All runs lie between one and two minutes, which is why the minute can be
        // written as a fixed 1. More runners or a larger step would break that.
        const int hundredths = 6000 + nr * 101;
        expected << QStringLiteral("%1|1:%2,%3")
                        .arg(nr)
                        .arg(hundredths / 100 - 60, 2, 10, QChar(u'0'))
                        .arg(hundredths % 100, 2, 10, QChar(u'0'));
    }
    QCOMPARE(got, expected);
    // The next-number lines and the repeated finishes must not leave anything behind in the queue.
    QCOMPARE(queue->Count(), size_t(0));
}

// Creates an application with an event loop but no display, which is enough for the signals and
// timers used here. The include below pulls in the moc output that a Q_OBJECT class defined in a
// source file needs.
QTEST_GUILESS_MAIN(TestProtAlge)
#include "tst_protalge.moc"
