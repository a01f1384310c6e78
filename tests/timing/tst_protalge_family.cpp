// The ALGE TdC 4000, S3, S4 and Comet: their lines read alone (online and stored results), the
// Comet's own collection of stored results, each driver's line settings, the Comet's request on a
// pseudo-terminal, and each device timing five runners through online capture into the file.
#include "DamagedLines.h"
#include "DeviceLinesSupport.h"
#include "TestSupport.h"
#include "timing/devices/DeviceRegistry.h"
#include "timing/devices/ProtAlgeFamilie.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The reader gets each line together with the raw line before it, an empty array for the first
// one. Whatever else a device remembers between lines lives in the caller's captured state, so one
// helper serves every driver's parser here. Reports are joined in the order of the lines.
Items Collect(const QList<QByteArray> &lines,
              const std::function<TAlgeZeile(const QByteArray &, const QByteArray &)> &read)
{
    Items got;
    QByteArray last;
    for (const QByteArray &line : lines) {
        // Here `last` is still the line before, because it moves on only at the end of the loop
        // body. A parser that looks for repeats would otherwise compare each line with itself.
        const TAlgeZeile z = read(line, last);
        // A line gives reports or a reason, never both.
        if (!z.items.empty() && !z.ignored.isEmpty())
            qWarning("reports and a reason from %s", line.constData());
        // A line may add no report, one or several: an S4 run time, for example, adds a start at
        // zero and a finish.
        got.insert(got.end(), z.items.begin(), z.items.end());
        // Refused and foreign lines become the previous line too, just as on the real line; the
        // row with "noise" between finish and display relies on that.
        last = line;
    }
    return got;
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name with `_data` first
// to fill its table. The test slot then runs once for each row, and a slot without a table runs
// once.
class TestProtAlgeFamily : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tdc4000OnlineLines_data();
    void tdc4000OnlineLines();
    void tdc4000ClassementLines_data();
    void tdc4000ClassementLines();
    void s3Lines_data();
    void s3Lines();
    void s4Lines_data();
    void s4Lines();
    void cometOnlineLines_data();
    void cometOnlineLines();
    void cometPairsSortsAndMarksItsStoredResults_data();
    void cometPairsSortsAndMarksItsStoredResults();
    void lineSettingsOfEachDriver_data();
    void lineSettingsOfEachDriver();
    void cometAsksForItsStoredResultsOnThePty();
    void cometWithTheBoardOnTheLineLeavesTheTransferToTheUser();
    void damagedLinesGiveNoReport_data();
    void damagedLinesGiveNoReport();
    void fiveRunnersThroughOnlineCapture_data();
    void fiveRunnersThroughOnlineCapture();
};

// A row is a whole session, not a single line: what the parser learns from one line decides how it
// reads the following ones. The order of lines inside a row therefore matters, while the rows are
// independent of each other.
void TestProtAlgeFamily::tdc4000OnlineLines_data()
{
    // Columns are filled by position in `row` and fetched by name and type in the test, so a
    // change here has to be made in all three places.
    QTest::addColumn<bool>("sze");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<Items>("expected");

    auto row = [](const char *name, const QList<QByteArray> &lines, const Items &expected, bool sze = false) {
        QTest::newRow(name) << sze << lines << expected;
    };
    // One driver's session: the templates grow with the decimals the device shows.
    row("display, tenth, finish, display again, intermediate",
        {"012.    00:00:12", "012.    00:00:12.3", "012C    00:00:52.123", "012.    00:00:53.0",
         "  7A    00:00:21.500"},
        {M(12, Zeit, Anz, Tod(0, 0, 12)), M(12, Zeit, Anz, Tod(0, 0, 12.3)), M(12, Zeit, Ziel, Tod(0, 0, 52.123)),
         M(12, Storno, Ziel, 0), M(12, Zeit, Anz, Tod(0, 0, 53.0)), M(7, Zeit, Z1, Tod(0, 0, 21.5))});
    // Channel A gives intermediate 1 and channel B intermediate 2. The start number may be padded
    // with blanks in front.
    row("intermediate 2", {"  7B    00:00:31.5"}, {M(7, Zeit, Z2, Tod(0, 0, 31.5))});
    // A line with three decimals is exactly 20 characters long, so the second one differs from the
    // first only behind its time and still adds no second report.
    row("repeat in the first 20 characters", {"  7A    00:00:21.500", "  7A    00:00:21.500xy"},
        {M(7, Zeit, Z1, Tod(0, 0, 21.5))});
    // The first line fixes three decimals for the session. One line with a single decimal is
    // refused and does not change what was learnt.
    row("three decimals learnt: a tenth no longer matches", {"012C    00:00:52.123", "013C    00:00:53.1"},
        {M(12, Zeit, Ziel, Tod(0, 0, 52.123))});
    // A digit lost in the first time line taught two decimals: two lines in a row with three
    // teach them again, and from then on every good line counts.
    {
        // Trace: runner 12 teaches two decimals and counts. Runner 13 is the first with three and
        // is refused; runner 14 is the second in a row, so three decimals hold from him on and he
        // counts himself.
        QList<QByteArray> lines{"012C    00:00:52.12"};
        Items expected{M(12, Zeit, Ziel, Tod(0, 0, 52.12))};
        for (int nr = 13; nr < 33; ++nr) {
            // Runners 13 to 32 finish at seconds 33 to 52, which keeps the generated seconds at
            // two digits and below 60.
            lines << QByteArray::number(nr).rightJustified(3, '0') + "C    00:00:" + QByteArray::number(nr + 20)
                    + ".123";
            // Only runner 13 is left out. With the first line that makes 20 reports from 21 lines.
            if (nr > 13)
                expected.push_back(M(nr, Zeit, Ziel, Tod(0, 0, nr + 20.123)));
        }
        row("a damaged first line does not lock the decimals", lines, expected);
    }
    // No two lines in a row agree on another number of decimals: 13 is followed by a good line, 15
    // by one with a stray character, and 17 (two decimals) by 18 (one). So three decimals stay in
    // force and only 12 and 14 count.
    row("single lines of other decimals: refused, what was learnt stays",
        {"012C    00:00:52.123", "013C    00:00:53.12", "014C    00:00:54.123", "015C    00:00:55.12",
         "016C    00:00:56.12x", "017C    00:00:57.12", "018C    00:00:58.1"},
        {M(12, Zeit, Ziel, Tod(0, 0, 52.123)), M(14, Zeit, Ziel, Tod(0, 0, 54.123))});
    // The display learns its form as well: once a tenth was shown, a line with whole seconds gives
    // nothing.
    row("display with a tenth learnt: whole seconds no longer match", {"012.    00:00:12.3", "013.    00:00:13"},
        {M(12, Zeit, Anz, Tod(0, 0, 12.3))});
    // In the first row the display goes on past the finish, 53.0 after 52.123, and the finish is
    // cancelled. Here it is back at 2 s after a foreign line, and the start is cancelled instead.
    // In both cases the cancel comes before the display's own time.
    row("display of another line after the finish: cancel of the start",
        {"012C    00:00:52.123", "noise", "012.    00:00:02"},
        {M(12, Zeit, Ziel, Tod(0, 0, 52.123)), M(12, Storno, Start, 0), M(12, Zeit, Anz, Tod(0, 0, 2))});
    row("another runner's display after a finish: no cancel", {"012C    00:00:52.123", "013.    00:00:01"},
        {M(12, Zeit, Ziel, Tod(0, 0, 52.123)), M(13, Zeit, Anz, Tod(0, 0, 1))});
    // A display standing at zero is no running time, so it is dropped even though its form is
    // right.
    row("display at zero: nothing", {"012.    00:00:00"}, {});
    // The shortest display line, with whole seconds, has 16 characters; this one lost its last
    // digit.
    row("15 characters", {"012.    00:00:1"}, {});
    // Without special timing a report needs a real start number, on the display as well as on a
    // time line. The rows with the flag set further down show what changes.
    row("start number 0", {"000.    00:00:12", "000C    00:00:52.123"}, {});
    row("start number with a gap", {"1 2C    00:00:52.123"}, {});
    row("channel D", {"012D    00:00:52.123"}, {});
    row("hour 25", {"012C    25:00:52.123"}, {});
    row("minute 60", {"012C    00:60:52.123"}, {});
    row("second 60 on the display", {"012.    00:00:60"}, {});
    row("blank after an hour digit", {"012C    0 :00:52.123"}, {});
    row("blank inside the seconds", {"012C    00:00:5 .123"}, {});
    // A line is its shape and blanks at most: a character added or lost after the seconds would
    // give another time.
    row("lines padded with blanks", {"012.    00:00:12   ", "012C    00:00:52.123  ", "013.    00:00:05.3 "},
        {M(12, Zeit, Anz, Tod(0, 0, 12)), M(12, Zeit, Ziel, Tod(0, 0, 52.123)), M(13, Zeit, Anz, Tod(0, 0, 5.3))});
    // Cut to the three decimals learnt, the second line would read 30.012 instead of 30.123, a
    // plausible but wrong time. It has to be refused whole.
    row("a digit added to the decimals learnt", {"012C    00:00:52.123", "013A    00:00:30.0123"},
        {M(12, Zeit, Ziel, Tod(0, 0, 52.123))});
    // Before anything is learnt there is no template to measure against, so the line's own shape
    // must rule out four decimals and a letter among them.
    row("a digit added before the decimals are learnt", {"013A    00:00:30.0123", "013A    00:00:30.12x"}, {});
    // A point on the display promises exactly one digit behind it. Reading 5 s from such a line
    // would hide that a character was lost.
    row("display: a point without its tenth", {"014.    00:00:05. ", "015.    00:00:05."}, {});
    row("display: a second decimal", {"014.    00:00:05.34", "015.    00:00:05.3 4"}, {});
    // With the flag set the display may stand without a runner and is reported under number 0. The
    // time line in the row after this one is still refused.
    row("special timing: display without number", {"000.    00:00:12"}, {M(0, Zeit, Anz, Tod(0, 0, 12))}, true);
    row("special timing: a time line still needs its number", {"000C    00:00:52.123"}, {}, true);
}

void TestProtAlgeFamily::tdc4000OnlineLines()
{
    QFETCH(bool, sze);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(Items, expected);
    // A new state for each row: decimals learnt in one session must not reach the next.
    TTdC4000Stand stand;
    const Items got = Collect(lines, [&](const QByteArray &line, const QByteArray &last) {
        return ParseTdC4000OnlineLine(line, last, sze, stand);
    });
    // Both sides are compared as text, so a failure shows the reports themselves. Their number and
    // order count too.
    QCOMPARE(Describe(got), Describe(expected));
}

// Stored results come as a rank heading followed by its records. A record takes its rank from the
// last heading, so these rows test what sets, keeps and ends that rank.
void TestProtAlgeFamily::tdc4000ClassementLines_data()
{
    QTest::addColumn<bool>("sze");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<Items>("expected");

    auto row = [](const char *name, const QList<QByteArray> &lines, const Items &expected, bool sze = false) {
        QTest::newRow(name) << sze << lines << expected;
    };
    // Runner 11 stands before the first heading and is dropped. The record without a number
    // belongs to the runner above it and becomes his run 2, still at rank 1; the next heading
    // starts again with rank 2 and run 1.
    row("ranks with a second run",
        {" 11 LZ 00:00:50.00", "  1.", " 12 LZ 00:00:52.12", "    LZ 00:00:51.80", "  2.", " 13 LZ 00:00:53.00"},
        {C(1, 12, 1, Tod(0, 0, 52.12)), C(1, 12, 2, Tod(0, 0, 51.80)), C(2, 13, 1, Tod(0, 0, 53.0))});
    // The tags `*`, `C2` and `C3` are accepted like `LZ`, and each of these records is run 1
    // because it names its own runner. `ZZ` is no record tag: it gives neither a result nor a
    // refusal.
    row("record tags", {"  1.", " 12  * 00:00:52.12", " 13 C2 00:00:20.50", " 14 C3 00:00:30.50", " 15 ZZ 00:00:40.00"},
        {C(1, 12, 1, Tod(0, 0, 52.12)), C(1, 13, 1, Tod(0, 0, 20.5)), C(1, 14, 1, Tod(0, 0, 30.5))});
    // After the dashes neither rank nor runner is remembered, so the further run has nothing to
    // belong to and is dropped.
    row("a line of another kind ends the rank", {"  1.", " 12 LZ 00:00:52.12", "---------", "    LZ 00:00:51.80"},
        {C(1, 12, 1, Tod(0, 0, 52.12))});
    // Before, such a heading ended reception for good.
    row("rank that is no number: ignored, reading goes on",
        {"1 2.", " 12 LZ 00:00:52.12", "  3.", " 14 LZ 00:00:54.00"}, {C(3, 14, 1, Tod(0, 0, 54.0))});
    // A rank alone is not enough for a record without a number, as there is no runner to give the
    // run to.
    row("further run without a runner", {"  1.", "    LZ 00:00:51.80"}, {});
    // A line with a record's marks that is garbled is listed as refused.
    row("start number with a gap", {"  1.", "1 2 LZ 00:00:52.12", "    LZ 00:00:51.80"},
        {Refused("1 2 LZ 00:00:52.12")});
    // Refused records keep their full text for the list. They do not end the rank: runner 14 still
    // gets rank 1 after two garbled lines.
    row("garbled time", {"  1.", " 12 LZ 25:00:52.12", " 13 LZ 00:0 :52.12", " 14 LZ 00:00:52.12"},
        {Refused(" 12 LZ 25:00:52.12"), Refused(" 13 LZ 00:0 :52.12"), C(1, 14, 1, Tod(0, 0, 52.12))});
    // With the flag set the rank is 0 throughout, while the run is still counted from the records
    // without a number.
    row("special timing: records with their run", {"  1.", " 12 LZ 00:00:52.12", "    LZ 00:00:51.80"},
        {C(0, 12, 1, Tod(0, 0, 52.12)), C(0, 12, 2, Tod(0, 0, 51.80))}, true);
}

void TestProtAlgeFamily::tdc4000ClassementLines()
{
    QFETCH(bool, sze);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(Items, expected);
    // The rank, runner and run that a record without its own depends on are carried in `c` from
    // line to line, so it has to outlive the whole row. The previous raw line is not needed.
    TTdC4000Classement c;
    const Items got = Collect(
        lines, [&](const QByteArray &line, const QByteArray &) { return ParseTdC4000ClassementLine(line, sze, c); });
    QCOMPARE(Describe(got), Describe(expected));
}

// The S3 sends no start number, only a running count in front of times of day. Every report
// therefore has number 0, and that count is not taken for a runner.
void TestProtAlgeFamily::s3Lines_data()
{
    QTest::addColumn<bool>("split");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<Items>("expected");

    auto row = [](const char *name, bool split, const QList<QByteArray> &lines, const Items &expected) {
        QTest::newRow(name) << split << lines << expected;
    };
    row("times of day", false, {"0001 SZ  10:15:00.120", "0002 ZZ  10:15:52.340"},
        {M(0, Zeit, Start, Tod(10, 15, 0.12)), M(0, Zeit, Ziel, Tod(10, 15, 52.34))});
    // Trace: after the start the first `ZZ` time is intermediate 1 and the second the finish. The
    // next `SZ` starts the count again, so 10:16:30 is an intermediate and not another finish.
    row("split mode: first finish-side time is intermediate 1, a start resets", true,
        {"0001 SZ  10:15:00.120", "0002 ZZ  10:15:30.000", "0003 ZZ  10:15:52.340", "0004 SZ  10:16:00.000",
         "0005 ZZ  10:16:30.000"},
        {M(0, Zeit, Start, Tod(10, 15, 0.12)), M(0, Zeit, Z1, Tod(10, 15, 30)), M(0, Zeit, Ziel, Tod(10, 15, 52.34)),
         M(0, Zeit, Start, Tod(10, 16, 0)), M(0, Zeit, Z1, Tod(10, 16, 30))});
    // Running times name the side with `TA` or `TB`. A side standing at 0:00 is the start,
    // reported with time zero, and the other side's time is then the run time.
    row("running times from a start at zero", false, {" TA         0:00    ", " TB        00:52.340"},
        {M(0, Zeit, Start, 0), M(0, Zeit, Ziel, Tod(0, 0, 52.34))});
    // The stray `x` makes the second zero line differ from the first; an identical one would be
    // dropped as a repeat. The last line shows that side A can give a running time as well, here
    // the intermediate after the new start.
    row("split mode: running times, the zero start resets", true,
        {" TA         0:00    ", " TB        00:20.000", " TB        00:52.340", " TA         0:00  x ",
         " TA        00:21.000"},
        {M(0, Zeit, Start, 0), M(0, Zeit, Z1, Tod(0, 0, 20)), M(0, Zeit, Ziel, Tod(0, 0, 52.34)), M(0, Zeit, Start, 0),
         M(0, Zeit, Z1, Tod(0, 0, 21))});
    // Each side remembers its own last line. The second `TB` line is dropped although a `TA` line
    // stands between the two.
    row("a side repeating its line", false, {" TB        00:52.340", " TA         0:00    ", " TB        00:52.340"},
        {M(0, Zeit, Ziel, Tod(0, 0, 52.34)), M(0, Zeit, Start, 0)});
    // Both "ALGE S3" and "PRINTER" clear that memory, so the same line counts three times here.
    row("the device's heading clears what the sides remember", false,
        {" TB        00:52.340", "ALGE S3", " TB        00:52.340", "PRINTER", " TB        00:52.340"},
        {M(0, Zeit, Ziel, Tod(0, 0, 52.34)), M(0, Zeit, Ziel, Tod(0, 0, 52.34)), M(0, Zeit, Ziel, Tod(0, 0, 52.34))});
    // In order: hour 25, a blank in the minutes, second 60, an unknown side, an unknown channel, a
    // running time of zero on the finish side, and a line cut short.
    row("garbled and foreign lines", false,
        {"0001 SZ  25:15:00.120", "0002 ZZ  10:1 :00.120", "0003 ZZ  10:15:60.000", " TC        00:52.340",
         "0004 XZ  10:15:00.000", " TB        00:00.000", "0005 SZ  10:1"},
        {});
}

void TestProtAlgeFamily::s3Lines()
{
    QFETCH(bool, split);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(Items, expected);
    // The state holds both the split mode and what was read so far, so the mode is set before the
    // first line.
    TS3Stand stand;
    stand.splitMode = split;
    const Items got =
        Collect(lines, [&](const QByteArray &line, const QByteArray &) { return ParseS3Line(line, stand); });
    QCOMPARE(Describe(got), Describe(expected));
}

void TestProtAlgeFamily::s4Lines_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<Items>("expected");

    auto row = [](const char *name, int decimals, const QList<QByteArray> &lines, const Items &expected) {
        QTest::newRow(name) << decimals << lines << expected;
    };
    // `K00` and `SZ` are starts, `K01` and `K09` finishes, `K03` is intermediate 1 and `K06`
    // intermediate 2. `K05` is well formed but has no meaning here, which is why seven lines give
    // six reports.
    row("channels", 4,
        {"0001 K00 10:15:00.123", "0002 K09 10:15:52.456", "0003 K01 10:15:53.000", "0004 K05 10:15:30.000",
         "0005 K03 10:15:20.000", "0006 K06 10:15:40.000", "0007 SZ  10:16:00.000"},
        {M(0, Zeit, Start, Tod(10, 15, 0.123)), M(0, Zeit, Ziel, Tod(10, 15, 52.456)),
         M(0, Zeit, Ziel, Tod(10, 15, 53)), M(0, Zeit, Z1, Tod(10, 15, 20)), M(0, Zeit, Z2, Tod(10, 15, 40)),
         M(0, Zeit, Start, Tod(10, 16, 0))});
    // One line gives two reports. The start at zero comes first, so that finish minus start is the
    // run time itself.
    row("run times become a start at zero and the finish", 4, {"0005  A  00:00:52.340", "0006 xBx 00:00:53.000"},
        {M(0, Zeit, Start, 0), M(0, Zeit, Ziel, Tod(0, 0, 52.34)), M(0, Zeit, Start, 0),
         M(0, Zeit, Ziel, Tod(0, 0, 53))});
    // The time is cut, not rounded: 52.456 becomes 52.45, where rounding would give 52.46.
    row("two decimals cut the time", 2, {"0002 K09 10:15:52.456"}, {M(0, Zeit, Ziel, Tod(10, 15, 52.45))});
    // The time runs to the end of the line: blanks may pad it, anything else is a garbled time.
    row("padded with blanks", 4, {"0002 K01 10:01:23.456   ", "0003  B  00:01:23.4  "},
        {M(0, Zeit, Ziel, Tod(10, 1, 23.456)), M(0, Zeit, Start, 0), M(0, Zeit, Ziel, Tod(0, 1, 23.4))});
    row("anything but blanks after the time", 4,
        {"0002 K01 10:01:23.456y", "0003 K01 10:01:23.4 5", "0004 K01 10:01:23.45.6", "0005 K01 10:01:23.456 x"}, {});
    // The stopwatch sends three decimals at most: a fourth is a digit added, which moved the
    // others down a place.
    row("a fourth decimal", 4,
        {"0001 K01 10:00:00.1000", "0002 K09 10:15:52.4567", "0003  A  00:00:52.3400  ", "0004 K00 10:00:00.0001"}, {});
    // Here a channel with a letter, a letter in the running count, a time of day of exactly zero
    // and a short line are refused along with the impossible hours and minutes.
    row("garbled and foreign lines", 4,
        {"0007 K01 10:60:00.000", "0008 K01 24:00:00.000", "0009 K0x 10:15:00.000", "0010 K01 00:00:00.000",
         "0011 X01 10:15:00.000", "001a K01 10:15:00.000", "0012 K01 10:15:0", "0013 K01 1 :15:00.000"},
        {});
}

void TestProtAlgeFamily::s4Lines()
{
    QFETCH(int, decimals);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(Items, expected);
    const Items got =
        Collect(lines, [&](const QByteArray &line, const QByteArray &) { return ParseS4Line(line, decimals); });
    QCOMPARE(Describe(got), Describe(expected));
}

// A line holds three digits of the start number, a code digit, and the thousands digit directly in
// front of the time. "2348   110:16:01.000" is thus runner 1234, code 8, at 10:16:01.
void TestProtAlgeFamily::cometOnlineLines_data()
{
    QTest::addColumn<bool>("sze");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<Items>("expected");

    auto row = [](const char *name, const QByteArray &line, const Items &expected, bool sze = false) {
        QTest::newRow(name) << sze << line << expected;
    };
    row("start", "0121   010:15:00.123", {M(12, Zeit, Start, Tod(10, 15, 0.123))});
    row("start, code 2", "0122   010:15:00.123", {M(12, Zeit, Start, Tod(10, 15, 0.123))});
    row("finish", "0124   010:15:52.456", {M(12, Zeit, Ziel, Tod(10, 15, 52.456))});
    row("thousands digit", "2348   110:16:01.000", {M(1234, Zeit, Ziel, Tod(10, 16, 1))});
    // Codes 1 and 2 are starts, 4 and 8 finishes. Code 3 gives no report although the line is
    // otherwise good.
    row("code 3", "0123   010:15:00.123", {});
    row("no number", "0121 L 010:15:00.123", {});
    // With `L` behind the code the digits in front are not taken as a runner. Normally the line is
    // dropped; in special timing it counts under number 0.
    row("special timing: no number", "0121 L 010:15:00.123", {M(0, Zeit, Start, Tod(10, 15, 0.123))}, true);
    row("start number 0", "0001   010:15:00.123", {});
    // Before, the template cut to the line's length let a line short of decimals through.
    row("one character short", "0121   010:15:00.12", {});
    row("one character long", "0121   010:15:00.1234", {});
    row("thousands digit not a digit", "0121   x10:15:00.123", {});
    row("hour 24", "0124   024:15:52.456", {});
    row("minute 60", "0124   010:60:52.456", {});
    row("blank after an hour digit", "0124   01 :15:52.456", {});
    row("time zero", "0124   000:00:00.000", {});
}

void TestProtAlgeFamily::cometOnlineLines()
{
    QFETCH(bool, sze);
    QFETCH(QByteArray, line);
    QFETCH(Items, expected);
    // The parser has no state and needs no previous line, so one line makes a row and `Collect` is
    // not used.
    const TAlgeZeile z = ParseCometOnlineLine(line, sze);
    QCOMPARE(Describe(z.items), Describe(expected));
}

// `queued` is what the lines report at once, `delivered` what comes at the end of the transfer,
// and `runners` how many start numbers the buffer took in. Normally all results wait for the end,
// since ranks need every run time.
void TestProtAlgeFamily::cometPairsSortsAndMarksItsStoredResults_data()
{
    QTest::addColumn<bool>("sze");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<Items>("queued"); // while the lines come
    QTest::addColumn<Items>("delivered");
    QTest::addColumn<int>("runners");

    // 10:15:52.456 minus 10:15:00.123 gives 52.333.
    QTest::newRow("one runner") << false << QList<QByteArray>{"0121   010:15:00.123", "0124   010:15:52.456"} << Items{}
                                << Items{C(1, 12, 0, Tod(0, 0, 52.333))} << 1;
    // A finish without its start keeps its finish time as run time, marked for review.
    QTest::newRow("sorted; no finish dropped; no start marked")
        << false << QList<QByteArray>{"0121   010:15:00.123", "0131   010:15:20.000", "0144   010:16:00.000",
                                      "0124   010:15:52.456", "0151   010:16:10.000", "0154   010:17:00.000",
                                      "0125   010:15:53.000", "0123   010:15:54.000", "0161   010:18:00.000",
                                      "0164   010:17:59.000"}
        << Items{}
        << Items{C(1, 15, 0, Tod(0, 0, 50)), C(2, 12, 0, Tod(0, 0, 52.333)), WithoutStart(3, 14, Tod(10, 16, 0))} << 5;
    // A start again before the finish (a restart after a fall?): which start the run had, the
    // memory does not tell.
    QTest::newRow("a second start before the finish is the office's decision")
        << false << QList<QByteArray>{"0121   010:15:00.000", "0122   010:15:01.000", "0124   010:15:52.000"} << Items{}
        << Items{Unclear(12, Tod(0, 0, 51))} << 1;
    // 13 ran again within the run: both his pairs are listed for the office, the others are of the
    // run chosen.
    QTest::newRow("a re-run within the run is the office's decision")
        << false << QList<QByteArray>{"0121   010:00:00.000", "0124   010:01:10.000", "0131   010:02:00.000",
                                      "0134   010:03:05.000", "0141   010:04:00.000", "0144   010:05:20.000",
                                      "0131   010:10:00.000", "0134   010:11:02.000"}
        << Items{}
        << Items{C(1, 12, 0, Tod(0, 1, 10)), C(2, 14, 0, Tod(0, 1, 20)), Unclear(13, Tod(0, 1, 5)),
                 Unclear(13, Tod(0, 1, 2))}
        << 3;
    // The send key pressed twice: the whole memory comes again and is still one run each.
    const QList<QByteArray> einLauf{"0121   010:00:00.000", "0131   010:01:00.000", "0124   010:01:10.000",
                                    "0134   010:02:05.000"};
    // The second copy adds no runner and no second run. Runner 13 leads with 65 s against 70 s for
    // runner 12.
    QTest::newRow("a transfer received twice")
        << false << einLauf + einLauf << Items{} << Items{C(1, 13, 0, Tod(0, 1, 5)), C(2, 12, 0, Tod(0, 1, 10))} << 2;
    // A finish earlier in the day than its start can still be a run: 30 s up to midnight and 45.5
    // s after it make 1:15.5. The sorted row has the other case, a finish one second before its
    // start, which is not taken for a run of almost 24 hours.
    QTest::newRow("a run past midnight") << false << QList<QByteArray>{"0121   023:59:30.000", "0124   000:00:45.500"}
                                         << Items{} << Items{C(1, 12, 0, Tod(0, 1, 15.5))} << 1;
    // A memory not cleared between runs: runner 12 ran twice, 13 ran once and stands in the start
    // of run 2. Each runner's n-th run is run n of the memory's two.
    const QList<QByteArray> zweiLaeufe{"0121   010:00:00.000", "0124   010:01:23.450", "0131   010:02:00.000",
                                       "0134   010:03:30.000", "0121   013:00:00.000", "0124   013:01:20.000",
                                       "0131   013:02:00.000"};
    // Ranks are given for each run separately: run 1 has 1:23.45 before 1:30, and run 2 only
    // runner 12 with 1:20. The open start of runner 13 in run 2 gives no result.
    QTest::newRow("two runs in one memory: counted per runner")
        << false << zweiLaeufe << Items{}
        << Items{Counted(1, 12, 1, Tod(0, 1, 23.45)), Counted(2, 13, 1, Tod(0, 1, 30)),
                 Counted(1, 12, 2, Tod(0, 1, 20))}
        << 2;
    // Repeated records must not count as further runs, or runner 12 would come out with four.
    QTest::newRow("two runs in one memory, received twice")
        << false << zweiLaeufe + zweiLaeufe << Items{}
        << Items{Counted(1, 12, 1, Tod(0, 1, 23.45)), Counted(2, 13, 1, Tod(0, 1, 30)),
                 Counted(1, 12, 2, Tod(0, 1, 20))}
        << 2;
    // Most runners show two runs: one who did not start the second stays the office's decision.
    QTest::newRow("two runs in one memory, one runner with one")
        << false << zweiLaeufe + QList<QByteArray>{"0161   010:05:00.000", "0164   010:06:10.000"} << Items{}
        << Items{Counted(1, 12, 1, Tod(0, 1, 23.45)), Counted(2, 13, 1, Tod(0, 1, 30)),
                 Counted(1, 12, 2, Tod(0, 1, 20)), Unclear(16, Tod(0, 1, 10))}
        << 3;
    // Two starts before a finish (a restart, or a run without finish?), a finish before the first
    // start: in a memory of several runs such a runner's times are refused, not guessed.
    QTest::newRow("runs that cannot be told apart are refused")
        << false
        << zweiLaeufe + QList<QByteArray>{"0141   010:04:00.000", "0141   013:04:00.000", "0144   013:05:10.000",
                                          "0154   010:06:00.000", "0151   013:06:00.000", "0154   013:07:05.000"}
        << Items{} << Items{Counted(1, 12, 1, Tod(0, 1, 23.45)),       Counted(2, 13, 1, Tod(0, 1, 30)),
                            Counted(1, 12, 2, Tod(0, 1, 20)),          Unclear(14, Tod(0, 1, 10)),
                            Unclear(15, Tod(10, 6, 0), Tod(10, 6, 0)), Unclear(15, Tod(0, 1, 5))}
        << 4;
    // Special timing goes past the buffer: each line is reported while it arrives, no runner is
    // counted and the delivery is empty.
    QTest::newRow("special timing: reports at once, nothing collected")
        << true << QList<QByteArray>{"0121   010:15:00.123", "0128   010:15:52.456", "0121 L 010:15:53.000"}
        << Items{M(12, Zeit, Start, Tod(10, 15, 0.123)), M(12, Zeit, Ziel, Tod(10, 15, 52.456)),
                 M(0, Zeit, Start, Tod(10, 15, 53))}
        << Items{} << 0;
}

void TestProtAlgeFamily::cometPairsSortsAndMarksItsStoredResults()
{
    QFETCH(bool, sze);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(Items, queued);
    QFETCH(Items, delivered);
    QFETCH(int, runners);
    TCometPuffer puffer;
    int added = 0;
    const Items got = Collect(lines, [&](const QByteArray &line, const QByteArray &) {
        // `Add` tells through this flag whether the line brought a new runner; it is reset for
        // each line, so `added` counts runners and not lines.
        bool isNew = false;
        TAlgeZeile z = puffer.Add(line, sze, isNew);
        added += isNew;
        return z;
    });
    QCOMPARE(Describe(got), Describe(queued));
    // Runners taken in can be more than results. The sorted row takes in 12 to 16 but delivers
    // three: 13 has no finish, and the finish of 16 lies before his start.
    QCOMPARE(added, runners);
    QCOMPARE(Describe(puffer.Deliver()), Describe(delivered));
    // Delivery empties the buffer, so a following transfer starts without the old runners. The
    // check only makes sense after `Deliver`.
    QCOMPARE(puffer.Size(), size_t(0));
}

void TestProtAlgeFamily::lineSettingsOfEachDriver_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("stopBits");
    QTest::newRow("TdC 4000") << "Alge TdC 4000" << 2400 << 8 << 1;
    QTest::newRow("S3") << "Alge S3" << 2400 << 7 << 2;
    QTest::newRow("S4") << "Alge S4" << 4800 << 8 << 1;
    QTest::newRow("Comet") << "Alge Comet" << 2400 << 8 << 1;
}

void TestProtAlgeFamily::lineSettingsOfEachDriver()
{
    QFETCH(QString, device);
    QFETCH(int, baud);
    QFETCH(int, dataBits);
    QFETCH(int, stopBits);
    for (const TDeviceTypeRow &row : TimingDeviceTypes()) {
        if (row.name != device)
            continue;
        // The board's setting overrides the device: with `timeGaz` every driver ends at 2400 baud,
        // 8 data bits and 1 stop bit. For the S4 that means 2400 instead of 4800, for the S3 8 and
        // 1 instead of 7 and 2.
        for (const bool gaz : {false, true}) {
            TDriverConfig c;
            c.timeGaz = gaz;
            // The settings are read from the driver's finished configuration, so no port is needed
            // for this check.
            const TComProtPtr driver = row.type->Make(c);
            const TSerialPortSettings line = TComProt::EffectiveLine(driver->Config());
            QCOMPARE(line.baudRate, gaz ? 2400 : baud);
            QCOMPARE(line.dataBits, gaz ? 8 : dataBits);
            QCOMPARE(int(line.stopBits == TSerialPortSettings::StopBits::Two ? 2 : 1), gaz ? 1 : stopBits);
        }
        // The first row of that name settles the test. Getting past the loop means the name is not
        // registered, which has to fail instead of passing without a check.
        return;
    }
    QFAIL("device not listed");
}

void TestProtAlgeFamily::cometAsksForItsStoredResultsOnThePty()
{
    TempProgramDir programDir;
    TLogFile log(programDir.file(QStringLiteral("LOG.txt")));
    // `AppLog` is a global pointer to a local object here, so it is taken back at the end of the
    // test.
    AppLog = &log;
    PtyFixture pty;
    QVERIFY(pty.isValid());
    TDeviceTypeList types;
    for (const TDeviceTypeRow &row : TimingDeviceTypes())
        types.Add(row.name, row.type);
    auto queue = std::make_shared<TTimeQueue>();
    TDriverConfig c;
    c.line.port = pty.portName();
    c.classementMode = true;
    c.timeQueue = queue;
    // A pause in the transfer longer than `receiveTimeout` ends the collection of stored results.
    // The waits further down are chosen around these 300 ms.
    c.idlePause = 10ms;
    c.receiveTimeout = 300ms;
    TComProtPtr driver = CreateDriver(types, QStringLiteral("Alge Comet"), c);
    // The speed is read back from the terminal itself, which shows that the driver opened the port
    // with the Comet's setting.
    QCOMPARE(pty.baudRate(), 2400);
    QVERIFY(!driver->ClassementNeedsUserSend());

    // A line before the request finds the buffer there; the request drops it.
    QVERIFY(pty.write("0991   010:00:00.000\r"));
    // The old line must have arrived before the request goes out. Left in the buffer, its start of
    // runner 99 at 10:00:00 would pair with his finish at 10:20:00 into a run of 20 minutes.
    QTRY_COMPARE(driver->LinesReceived(), quint64(1));
    driver->StartClassement();
    QCOMPARE(pty.read(1000ms, 5), AlgeCometClassementCommand);
    QTest::qWait(400); // silence past the time-out before the device answers
    // 400 ms without a character are longer than the time-out, yet the transfer is not over:
    // silence counts only once the device has begun to answer.
    QVERIFY(!driver->ClassementComplete());
    driver->PollClassement();
    QCOMPARE(queue->Count(), size_t(0));

    // The signal belongs to the Comet's class and not to the common driver type, so the cast is
    // needed for the spy.
    auto *comet = dynamic_cast<TProt_Alge_Comet *>(driver.get());
    QVERIFY(comet);
    QSignalSpy buffered(comet, &TProt_Alge_Comet::classementRecordBuffered);
    QVERIFY(pty.write("0121   010:15:00.123\r0124   010:15:52.456\r0994   010:20:00.000\r\x01garbage\r"));
    // Three good records arrive but only two runners, 12 and 99, and the signal comes once for
    // each of them. The garbled line adds none.
    QTRY_COMPARE(buffered.count(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(driver->ClassementComplete(), 3000);
    driver->PollClassement();
    const Items got = queue->TakeAll();
    // Runner 99 has only a finish now, since his earlier start was dropped. He is listed behind
    // the runner with a real run time and keeps his time of day.
    QCOMPARE(Describe(got), Describe({C(1, 12, 0, Tod(0, 0, 52.333)), WithoutStart(2, 99, Tod(10, 20, 0))}));
    QVERIFY(QString::fromUtf8(ReadFile(log.fileName())).contains(u"start number 99 finished at"));
    driver->PollClassement(); // delivered once
    QCOMPARE(queue->Count(), size_t(0));
    // Completing the stored results does not stop the driver; it goes on reading the port.
    QVERIFY(driver->IsReceiving());
    // The driver goes first, as it may write to the log while it lives. Only then is the global
    // pointer cleared, and the log object itself ends with the function.
    driver.reset();
    AppLog = nullptr;
}

void TestProtAlgeFamily::cometWithTheBoardOnTheLineLeavesTheTransferToTheUser()
{
    PtyFixture pty;
    TDeviceTypeList types;
    for (const TDeviceTypeRow &row : TimingDeviceTypes())
        types.Add(row.name, row.type);
    auto queue = std::make_shared<TTimeQueue>();
    TDriverConfig c;
    c.line.port = pty.portName();
    c.classementMode = true;
    c.timeGaz = true;
    c.timeQueue = queue;
    c.idlePause = 10ms;
    c.receiveTimeout = 200ms;
    TComProtPtr driver = CreateDriver(types, QStringLiteral("Alge Comet"), c);
    // No request can go out: the receiving dialog is told to ask the user instead of waiting.
    QVERIFY(driver->ClassementNeedsUserSend());
    driver->StartClassement();
    // Nothing may appear on the line within 300 ms after the start of the collection.
    QVERIFY(pty.read(300ms).isEmpty());
    QVERIFY(pty.write("0121   010:15:00.123\r0124   010:15:52.456\r"));
    // The transfer started by hand is read like one that was asked for, and it ends by the same
    // silence, here 200 ms.
    QTRY_VERIFY_WITH_TIMEOUT(driver->ClassementComplete(), 3000);
    driver->PollClassement();
    QCOMPARE(Describe(queue->TakeAll()), Describe({C(1, 12, 0, Tod(0, 0, 52.333))}));
}

// One character lost, changed or added: the damaged line gives no time (a stored record is
// listed as refused, with its text), the line as the device sent it gives its report.
void TestProtAlgeFamily::damagedLinesGiveNoReport_data()
{
    // Each row sets a damaged line against the intact one. Most damaged lines keep the full
    // length, so a check of the length alone would let them through.
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QByteArray>("lead");
    QTest::addColumn<QByteArray>("damaged");
    QTest::addColumn<QByteArray>("intact");
    QTest::addColumn<Items>("expected"); // of the intact line
    QTest::addColumn<bool>("gaz");

    const QString tdc4000 = QStringLiteral("Alge TdC 4000"), s3 = QStringLiteral("Alge S3"),
                  s4 = QStringLiteral("Alge S4"), comet = QStringLiteral("Alge Comet");
    // This helper serves the online rows, with nothing stored and no leading line. The stored row
    // needs both and fills its columns itself.
    const auto row = [](const char *name, const QString &device, const QByteArray &damaged, const QByteArray &intact,
                        const Items &expected, bool gaz = false) {
        QTest::newRow(name) << device << false << QByteArray() << damaged << intact << expected << gaz;
    };
    row("TdC 4000: blank for a seconds digit", tdc4000, "012C    00:00: 2.123", "012C    00:00:52.123",
        {M(12, Zeit, Ziel, Tod(0, 0, 52.123))});
    // Read as a floating-point number, `05.2e1` is 52, almost the true 52.123. The decimals have
    // to be checked as digits before any conversion.
    row("TdC 4000: exponent in the decimals", tdc4000, "012C    00:00:05.2e1", "012C    00:00:52.123",
        {M(12, Zeit, Ziel, Tod(0, 0, 52.123))});
    row("TdC 4000: blank for a minutes digit on the display", tdc4000, "012.    00: 1:12.3", "012.    00:01:12.3",
        {M(12, Zeit, Anz, Tod(0, 1, 12.3))});
    row("TdC 4000: digit added to the decimals", tdc4000, "013A    00:00:30.0123", "013A    00:00:30.123",
        {M(13, Zeit, Z1, Tod(0, 0, 30.123))});
    row("TdC 4000: tenth lost on the display", tdc4000, "014.    00:00:05. ", "014.    00:00:05.3",
        {M(14, Zeit, Anz, Tod(0, 0, 5.3))});
    // The heading goes in front because a record without a rank gives nothing at all, damaged or
    // not, and the row would then prove nothing.
    QTest::newRow("TdC 4000 stored: blank for a seconds digit")
        << tdc4000 << true << QByteArray("  1.\r") << QByteArray(" 12 LZ 00:00: 2.12")
        << QByteArray(" 12 LZ 00:00:52.12") << Items{C(1, 12, 1, Tod(0, 0, 52.12))} << false;
    // The S3 rows set the last flag, which swaps its 7 data bits for the 8 of the board's
    // settings.
    row("S3: blank for a seconds digit", s3, "0001 SZ  10:15: 0.120", "0001 SZ  10:15:00.120",
        {M(0, Zeit, Start, Tod(10, 15, 0.12))}, true);
    row("S3: exponent in the decimals", s3, "0002 ZZ  10:15:05.2e1", "0002 ZZ  10:15:52.340",
        {M(0, Zeit, Ziel, Tod(10, 15, 52.34))}, true);
    row("S4: channel lost a digit", s4, "0002 K0  10:01:23.456", "0002 K01 10:01:23.456",
        {M(0, Zeit, Ziel, Tod(10, 1, 23.456))});
    // As a floating-point number `01.0e1` would be 10 s instead of 1.001 s, so the S4 needs the
    // same check of digits.
    row("S4: exponent in the decimals", s4, "0001 K01 10:00:01.0e1", "0001 K01 10:00:01.001",
        {M(0, Zeit, Ziel, Tod(10, 0, 1.001))});
    // One digit pushed in front of the decimals turns a full second into a tenth: cut to three
    // places the line would read 0.100.
    row("S4: digit added among the decimals", s4, "0001 K01 10:00:00.1000", "0001 K01 10:00:00.000",
        {M(0, Zeit, Ziel, Tod(10, 0, 0))});
    row("S4: blank for a seconds digit", s4, "0003 K03 10:01: 3.456", "0003 K03 10:01:23.456",
        {M(0, Zeit, Z1, Tod(10, 1, 23.456))});
    row("Comet: blank for a seconds digit", comet, "0124   010:15: 2.456", "0124   010:15:52.456",
        {M(12, Zeit, Ziel, Tod(10, 15, 52.456))});
}

void TestProtAlgeFamily::damagedLinesGiveNoReport()
{
    QFETCH(QString, device);
    QFETCH(bool, stored);
    QFETCH(QByteArray, lead);
    QFETCH(QByteArray, damaged);
    QFETCH(QByteArray, intact);
    QFETCH(Items, expected);
    QFETCH(bool, gaz);

    // `Describe` is handed over as a function, so the shared helper can compare the reports
    // without knowing how this family writes them.
    CheckDamagedLine(device, stored, lead, damaged, intact, expected, &Describe, gaz);
}

void TestProtAlgeFamily::fiveRunnersThroughOnlineCapture_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("numbered");
    QTest::addColumn<bool>("gaz");
    QTest::addColumn<QByteArray>("bytes");

    // Runner i starts at 10:0i:00 and needs 52.11 s + (i - 1) * 1.01 s.
    QByteArray tdc4000, s3, s4, comet;
    for (int i = 1; i <= 5; ++i) {
        // The five run times are 52.11, 53.12, 54.13, 55.14 and 56.15 s. Counting in whole
        // hundredths keeps them exact.
        const int hundredths = 5211 + (i - 1) * 101;
        // The remainder runs from 11 to 15 and so has two digits without padding. With other
        // constants a remainder below 10 would lose its leading zero, and 52.05 would come out as
        // 52.50.
        const QByteArray run = QByteArray::number(hundredths / 100) + '.' + QByteArray::number(hundredths % 100) + '0';
        const QByteArray nr = QByteArray::number(10 + i).rightJustified(3, '0');
        const QByteArray startTod = "10:0" + QByteArray::number(i) + ":00.000";
        // Every start is on the full minute, so the seconds of the finish are the run time itself,
        // for example 10:01:52.110 for runner 1.
        const QByteArray finishTod = "10:0" + QByteArray::number(i) + ':' + run;
        // The display board: the runner's running time, then his run time.
        tdc4000 += nr + ".    00:00:01\r" + nr + "C    00:00:" + run + "\r";
        s3 += QByteArray::number(2 * i - 1).rightJustified(4, '0') + " SZ  " + startTod + "\r"
            + QByteArray::number(2 * i).rightJustified(4, '0') + " ZZ  " + finishTod + "\r";
        // The literal is split behind `\x01` because a hex escape takes in all hex digits that
        // follow; joined with "000" it would be another character. The control character ends up
        // in front of the finish line, which must still be read.
        s4 += "000" + QByteArray::number(i) + " K00 " + startTod + "\r\x01" + "000" + QByteArray::number(i) + " K01 "
            + finishTod + "\r";
        // The Comet sends each finish twice here, and the repeat must not give a runner a second
        // run time.
        comet += nr + "1   0" + startTod + "\r" + nr + "4   0" + finishTod + "\r" + nr + "4   0" + finishTod + "\r";
    }
    QTest::newRow("TdC 4000") << "Alge TdC 4000" << false << false << tdc4000;
    // The pseudo-terminal runs 8 data bits only: the S3 is read through the board's line settings.
    QTest::newRow("S3") << "Alge S3" << true << true << s3;
    // The second value is true where the lines carry no start number, for the S3 and S4, whose
    // runners get theirs from the order of the starts. The TdC 4000 and the Comet send the number
    // themselves.
    QTest::newRow("S4") << "Alge S4" << true << false << s4;
    QTest::newRow("Comet") << "Alge Comet" << false << false << comet;
}

void TestProtAlgeFamily::fiveRunnersThroughOnlineCapture()
{
    QFETCH(QString, device);
    QFETCH(bool, numbered);
    QFETCH(bool, gaz);
    QFETCH(QByteArray, bytes);
    TFiveRunnersRig rig;
    QVERIFY(rig.pty.isValid());
    rig.start(device, numbered, gaz);
    QVERIFY(rig.frame->Driver());
    // One runner on course at a time, as the numbering pairs starts and finishes in turn.
    for (const QByteArray &line : bytes.split('\r')) {
        // The bytes end with a carriage return, so the split leaves an empty last piece.
        if (line.isEmpty())
            continue;
        // The split took the carriage return away; the device's line end has to go out again with
        // each line.
        QVERIFY(rig.pty.write(line + '\r'));
        QTest::qWait(30);
    }
    // Capture goes on after the last byte was written, so the comparison is repeated for up to 8 s
    // until all five times are there.
    QTRY_COMPARE_WITH_TIMEOUT(rig.runTimes(), FiveRunTimes(), 8000);
}

// The macro supplies `main` with the Qt application object. The moc output is included behind it
// because the class with `Q_OBJECT` is declared in this source file and not in a header.
QTEST_MAIN(TestProtAlgeFamily)
#include "tst_protalge_family.moc"
