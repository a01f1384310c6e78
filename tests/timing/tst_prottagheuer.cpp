// The TAG Heuer drivers: the text lines of the 520, 705 and 605 and the lead-byte records of the
// 502 and 505 read alone (online and stored results), then each driver from the registry on a
// pseudo-terminal, and five runners timed through online capture by each that gives start numbers.
#include "DeviceRaceRun.h"
#include "DamagedLines.h"
#include "DeviceTestRig.h"
#include "core/GlobalVars.h"
#include "timing/devices/ProtTagHeuer.h"
#include "timing/devices/ProtTagHeuer50x.h"

#include <QTest>

using namespace std::chrono_literals;

// Makes the device enum usable as a type of test data column. The macro specialises a template of
// Qt, so it has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(TTagHeuerGeraet)
Q_DECLARE_METATYPE(TTagHeuer50xGeraet)

namespace {

// Short names for the enum values, so that a data row with five or more columns still fits on a
// line or two.
constexpr auto TH520 = TTagHeuerGeraet::TH520;
constexpr auto TH705 = TTagHeuerGeraet::TH705;
constexpr auto TH605 = TTagHeuerGeraet::TH605;

// "T", the status, a sequence, the start number, the channel digit and hh:mm:ss.ffffff.
QByteArray Th(char status, int nr, char channel, const char *time)
{
    // The pieces add up to 30 characters when the time has its 15: the start number fills
    // positions 6 to 10, right-aligned and padded with blanks, the channel digit stands at 13 and
    // the time begins at 15. Rows below rely on these positions, such as the one that overwrites
    // five characters from position 6. A start number of more than five digits would move
    // everything behind it.
    return QByteArray("T") + status + "001 " + QByteArray::number(nr).rightJustified(5, ' ') + "  " + channel + ' '
        + time;
}

// Builds binary records from numbers. The records of the 505 are full of zero bytes, and a C
// string would end at the first of them. Taking int spares the caller a cast for values above 127,
// such as 0xFA.
QByteArray Bytes(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (const int b : bytes)
        out += char(b);
    return out;
}

// Lead byte, start number, channel, hhmmss and decimals.
QByteArray Record(uchar lead, const char *rest) { return QByteArray(1, char(lead)) + rest; }

// The names under which the rig asks for each driver. They have to match the registry's spelling
// exactly.
const QString Dev520 = QStringLiteral("TAG Heuer 520");
const QString Dev705 = QStringLiteral("TAG Heuer 705");
const QString Dev605 = QStringLiteral("TAG Heuer 605");
const QString Dev502 = QStringLiteral("TAG Heuer 502");
const QString Dev505 = QStringLiteral("TAG Heuer 505");

} // namespace

// QTest runs the private slots in the order of their declaration, and a slot with a partner ending
// in _data once for each row of that partner. The first slots call the parser functions directly,
// without a port. From textDriversOnTheLine on, a whole driver is run, so a failure there with the
// parser slots passing points to framing, timeouts or configuration. Nearly all comparisons go
// through Describe, which gives readable differences.
class TestProtTagHeuer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textLines_data();
    void textLines();
    void printedStoredResults_data();
    void printedStoredResults();
    void onlineRecords_data();
    void onlineRecords();
    void th502StoredResults_data();
    void th502StoredResults();
    void th505StoredResults_data();
    void th505StoredResults();
    void textDriversOnTheLine_data();
    void textDriversOnTheLine();
    void th605AsksForItsTimesUnlessTheBoardListens();
    void driverReadsToThePrecisionOfItsConfig();
    void th520StoredResultsOnTheLine();
    void th502StoredResultsOnTheLine();
    void th505RecordWithADataByte13();
    void leadByteDriversOnlineOnTheLine();
    void damagedLinesGiveNoReport_data();
    void damagedLinesGiveNoReport();
    void fiveRunnersThroughOnlineCapture_data();
    void fiveRunnersThroughOnlineCapture();
};

// Rows for one text line at a time. Most change a single property of a good line, so a failing row
// names the rule that broke. An empty expected list means the line has to be turned down with a
// reason.
void TestProtTagHeuer::textLines_data()
{
    QTest::addColumn<TTagHeuerGeraet>("geraet");
    QTest::addColumn<bool>("sze");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<Items>("expected");

    // The fraction .123456 tells cutting from rounding: with four decimals the result has to be
    // .1234, where rounding would give .1235.
    const QByteArray start = Th(' ', 12, '1', "10:15:00.123456");
    QTest::newRow("520 start") << TH520 << false << 4 << start << Items{M(12, Zeit, Start, Tod(10, 15, 0.1234))};
    QTest::newRow("520 start, six decimals")
        << TH520 << false << 6 << start << Items{M(12, Zeit, Start, Tod(10, 15, 0.123456))};
    QTest::newRow("605 gives no start number")
        << TH605 << false << 4 << start << Items{M(0, Zeit, Start, Tod(10, 15, 0.1234))};
    // The 605's start number is not reported, but it still counts: 0 turns the line down, while 12
    // in the row above is accepted and reported as 0. Special timing lifts that refusal.
    QTest::newRow("605 start number 0") << TH605 << false << 4 << Th(' ', 0, '1', "10:15:00.123456") << Items{};
    QTest::newRow("605 start number 0, special timing")
        << TH605 << true << 4 << Th(' ', 0, '1', "10:15:00.123456") << Items{M(0, Zeit, Start, Tod(10, 15, 0.1234))};
    // The same bytes serve both rows, which shows that the meaning of channel 2 depends on the
    // device alone: finish on the 520, intermediate 1 on the 705.
    const QByteArray two = Th(' ', 12, '2', "10:15:52.340000");
    QTest::newRow("520 channel 2 is the finish")
        << TH520 << false << 4 << two << Items{M(12, Zeit, Ziel, Tod(10, 15, 52.34))};
    QTest::newRow("705 channel 2 is intermediate 1")
        << TH705 << false << 4 << two << Items{M(12, Zeit, Z1, Tod(10, 15, 52.34))};
    QTest::newRow("520 channel 3") << TH520 << false << 4 << Th(' ', 12, '3', "10:15:40.000000") << Items{};
    QTest::newRow("705 channel 3") << TH705 << false << 4 << Th(' ', 12, '3', "10:15:40.000000")
                                   << Items{M(12, Zeit, Z2, Tod(10, 15, 40))};
    // A disqualification keeps the channel and time of its line. The status does not widen the set
    // of channels: the 520 row below turns down the same line, since channel 4 means nothing
    // there.
    QTest::newRow("705 channel 4 disqualified")
        << TH705 << false << 4 << Th('D', 12, '4', "10:15:52.340000") << Items{M(12, Disq, Ziel, Tod(10, 15, 52.34))};
    QTest::newRow("705 channel 5") << TH705 << false << 4 << Th(' ', 12, '5', "10:15:52.340000") << Items{};
    QTest::newRow("520 disqualified on channel 4")
        << TH520 << false << 4 << Th('D', 12, '4', "10:15:52.340000") << Items{};
    // These three status characters change nothing: the line counts as an ordinary time, just as
    // with a blank.
    for (const char s : {'*', '+', '='})
        QTest::newRow(qPrintable(QStringLiteral("status %1").arg(s)))
            << TH705 << false << 4 << Th(s, 12, '4', "10:15:52.340000") << Items{M(12, Zeit, Ziel, Tod(10, 15, 52.34))};
    // Both characters cancel a time. The report still carries the start number, channel and time
    // of the line, as an ordinary one would.
    for (const char s : {'-', 'C'})
        QTest::newRow(qPrintable(QStringLiteral("status %1").arg(s)))
            << TH705 << false << 4 << Th(s, 12, '4', "10:15:52.340000")
            << Items{M(12, Storno, Ziel, Tod(10, 15, 52.34))};
    // A status outside the known set turns the whole line down; it is not taken for an ordinary
    // time.
    QTest::newRow("status x") << TH705 << false << 4 << Th('x', 12, '4', "10:15:52.340000") << Items{};
    // Extra characters in front, such as noise on the line, do no harm because the fields are
    // found by counting from the end: 34 characters less the 4 in front leave the usual 30.
    QTest::newRow("34 characters, read on the last 30")
        << TH705 << false << 4 << "xxxx" + Th(' ', 12, '3', "10:15:40.000000")
        << Items{M(12, Zeit, Z2, Tod(10, 15, 40))};
    // Dropping the leading T leaves all the fields whole, yet the line is refused. The length
    // alone decides here.
    QTest::newRow("29 characters") << TH705 << false << 4 << Th(' ', 12, '3', "10:15:40.000000").mid(1) << Items{};
    QTest::newRow("start number 0") << TH520 << false << 4 << Th(' ', 0, '2', "10:15:52.340000") << Items{};
    QTest::newRow("start number 0, special timing")
        << TH520 << true << 4 << Th(' ', 0, '2', "10:15:52.340000") << Items{M(0, Zeit, Ziel, Tod(10, 15, 52.34))};
    // Overwrites exactly the number field, positions 6 to 10, so the length stays 30. Digits with
    // blanks between them must not be joined to 123 or cut to 1.
    QTest::newRow("blank inside the start number")
        << TH520 << false << 4 << Th(' ', 0, '2', "10:15:52.340000").replace(6, 5, "1 2 3") << Items{};
    // These rows keep the line at 30 characters and spoil just the time: hour and minute one past
    // their highest value, and a blank where a digit belongs.
    QTest::newRow("hour 24") << TH520 << false << 4 << Th(' ', 12, '2', "24:15:52.340000") << Items{};
    QTest::newRow("minute 60") << TH520 << false << 4 << Th(' ', 12, '2', "10:60:52.340000") << Items{};
    QTest::newRow("blank after a digit") << TH520 << false << 4 << Th(' ', 12, '2', "1 :15:52.340000") << Items{};
    // A time of exactly midnight with no fraction is refused too, although each of its fields is
    // in range.
    QTest::newRow("time 0") << TH520 << false << 4 << Th(' ', 12, '2', "00:00:00.000000") << Items{};
}

void TestProtTagHeuer::textLines()
{
    QFETCH(TTagHeuerGeraet, geraet);
    QFETCH(bool, sze);
    QFETCH(int, decimals);
    QFETCH(QByteArray, line);
    QFETCH(Items, expected);
    // The context carries what the parser needs from outside. Fields not set here keep their
    // defaults.
    TZeilenKontext k;
    k.szeMode = sze;
    k.timeDecimals = decimals;
    const TZeilenErgebnis z = ParseTagHeuerOnlineLine(geraet, line, k);
    QCOMPARE(Describe(z.items), Describe(expected));
    // Checks that the parser never stays silent: a line without a report must leave a reason in
    // ignored, and a line with a report must leave none.
    QCOMPARE(z.ignored.isEmpty(), !expected.empty());
}

// Each row is a small printout, given as several lines, because the run of a stored result comes
// from a heading further up and not from the record itself.
void TestProtTagHeuer::printedStoredResults_data()
{
    QTest::addColumn<bool>("sze");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<Items>("expected");

    // Records of 30 characters, like the online lines, but with a run time in place of a time of
    // day.
    const QByteArray r12 = "R 001    12    00:00:52.340000";
    const QByteArray r13 = "R 002    13    00:00:53.000000";
    QTest::newRow("before any run heading: run 0")
        << false << QList<QByteArray>{r12} << Items{C(1, 12, 0, Tod(0, 0, 52.34))};
    // The heading gives no item of its own. Its number holds for all records that follow, so both
    // runners land in run 2.
    QTest::newRow("run heading 2") << false << QList<QByteArray>{"S 002", r12, r13}
                                   << Items{C(1, 12, 2, Tod(0, 0, 52.34)), C(2, 13, 2, Tod(0, 0, 53))};
    QTest::newRow("headings of the printout are no records")
        << false << QList<QByteArray>{"S 001", "TAG HEUER 520  RESULTS", "RANK  BIB   TIME", r12}
        << Items{C(1, 12, 1, Tod(0, 0, 52.34))};
    // Start number 0 is dropped without being listed as refused, unlike the garbled records
    // further down. Special timing keeps it.
    const QByteArray zero = "R 003     0    00:00:54.000000";
    QTest::newRow("start number 0") << false << QList<QByteArray>{"S 002", zero} << Items{};
    QTest::newRow("start number 0, special timing")
        << true << QList<QByteArray>{"S 002", zero} << Items{C(0, 0, 2, Tod(0, 0, 54))};
    // Without a run heading, special timing turns the stored result into an ordinary finish time.
    // With a heading, as in the row above, it stays a stored result of that run.
    QTest::newRow("special timing without run heading: a finish")
        << true << QList<QByteArray>{r12} << Items{M(12, Zeit, Ziel, Tod(0, 0, 52.34))};
    // Garbled records are listed as refused.
    QTest::newRow("minute 60") << false << QList<QByteArray>{"R 001    12    00:60:52.340000"}
                               << Items{Refused("R 001    12    00:60:52.340000")};
    // One digit short, so 29 characters. The time could still be read as 52.34, but a line that
    // lost one character may have lost it anywhere.
    QTest::newRow("a decimal lost") << false << QList<QByteArray>{"R 001    12    00:00:52.34000"}
                                    << Items{Refused("R 001    12    00:00:52.34000")};
}

void TestProtTagHeuer::printedStoredResults()
{
    QFETCH(bool, sze);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(Items, expected);
    TZeilenKontext k;
    k.szeMode = sze;
    // The run number lives outside the loop because the parser both sets it, on a heading, and
    // reads it, on a record. Resetting it for each line would put every result in run 0.
    int run = 0;
    Items got;
    for (const QByteArray &line : lines)
        for (const auto &item : ParseTagHeuerClassementLine(line, k, run).items)
            got.push_back(item);
    QCOMPARE(Describe(got), Describe(expected));
}

// Rows for the 502 and 505 online format. With the lead byte, a record is 11 bytes long without
// decimals, 13 with two and 14 with three; the rows with 10 and 15 bytes mark the lengths just
// outside.
void TestProtTagHeuer::onlineRecords_data()
{
    QTest::addColumn<bool>("sze");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<Items>("expected");

    // Read as 012, 1, 101500 and 123: start number 12, channel 1, 10:15:00 and .123.
    QTest::newRow("start, 3 decimals") << false << Record(255, "0121101500123")
                                       << Items{M(12, Zeit, Start, Tod(10, 15, 0.123))};
    QTest::newRow("finish, 2 decimals") << false << Record(255, "012210155234")
                                        << Items{M(12, Zeit, Ziel, Tod(10, 15, 52.34))};
    QTest::newRow("finish, no decimals") << false << Record(255, "0122101552")
                                         << Items{M(12, Zeit, Ziel, Tod(10, 15, 52))};
    QTest::newRow("10 bytes") << false << Record(255, "012210155") << Items{};
    QTest::newRow("15 bytes") << false << Record(255, "01221015523456") << Items{};
    QTest::newRow("channel 3") << false << Record(255, "0123101500123") << Items{};
    QTest::newRow("start number 000") << false << Record(255, "0002101552340") << Items{};
    QTest::newRow("start number 000, special timing")
        << true << Record(255, "0002101552340") << Items{M(0, Zeit, Ziel, Tod(10, 15, 52.34))};
    QTest::newRow("hour 24") << false << Record(255, "0122241552340") << Items{};
    QTest::newRow("second 60") << false << Record(255, "0122101560340") << Items{};
    // The blank replaces the tens digit of the seconds, so the length stays right and the digit
    // check alone can catch it.
    QTest::newRow("blank in the time") << false << Record(255, "01221015 2340") << Items{};
    // Apart from its lead byte this is a good finish. Stored results must not slip in as live
    // times when the device sends its memory during online capture.
    QTest::newRow("stored-result lead byte") << false << Record(250, "0122101552340") << Items{};
}

void TestProtTagHeuer::onlineRecords()
{
    QFETCH(bool, sze);
    QFETCH(QByteArray, record);
    QFETCH(Items, expected);
    TZeilenKontext k;
    k.szeMode = sze;
    const TZeilenErgebnis z = ParseTagHeuer50xOnlineRecord(record, k);
    QCOMPARE(Describe(z.items), Describe(expected));
    QCOMPARE(z.ignored.isEmpty(), !expected.empty());
}

// The 502 stores starts and finishes, not run times, so the rows give single times and expect the
// runs worked out from them.
void TestProtTagHeuer::th502StoredResults_data()
{
    QTest::addColumn<bool>("sze");
    QTest::addColumn<QList<QByteArray>>("records");
    QTest::addColumn<Items>("expected");

    // Times of day that give easy differences: 12 runs from 10:15:00 to 10:15:52.34, so 52.34
    // seconds, and 13 from 10:16:00 to 10:16:50, so 50 seconds.
    const QByteArray s12 = Record(250, "0121101500000"), f12 = Record(250, "0122101552340");
    const QByteArray s13 = Record(250, "0131101600000"), f13 = Record(250, "0132101650000");
    QTest::newRow("start and finish") << false << QList<QByteArray>{s12, f12} << Items{C(1, 12, 0, Tod(0, 0, 52.34))};
    // Runner 13 finishes later but is faster, so the order of the result has to come from the run
    // times and not from the order of the records.
    QTest::newRow("sorted by run time") << false << QList<QByteArray>{s12, s13, f12, f13}
                                        << Items{C(1, 13, 0, Tod(0, 0, 50)), C(2, 12, 0, Tod(0, 0, 52.34))};
    // A memory not cleared between runs: each runner's n-th run is run n. Runner 12 ran twice,
    // 13 ran once and stands in the start of run 2.
    const QByteArray s12b = Record(250, "0121130000000"), f12b = Record(250, "0122130120000");
    const QByteArray s13b = Record(250, "0131130200000");
    // The second start has no finish and gives no result, yet it matters: it shows that the memory
    // holds more than one run, so the first result is now counted as run 1 instead of run 0.
    QTest::newRow("a start after the finish begins the next run")
        << false << QList<QByteArray>{s12, f12, s12b} << Items{Counted(1, 12, 1, Tod(0, 0, 52.34))};
    // Runner 12's second run, 13:00:00 to 13:01:20, is 1:20. Places are given anew within each
    // run, so he is second in run 1 and first in run 2.
    QTest::newRow("two runs in one memory: counted per runner")
        << false << QList<QByteArray>{s12, f12, s13, f13, s12b, f12b, s13b}
        << Items{Counted(1, 13, 1, Tod(0, 0, 50)), Counted(2, 12, 1, Tod(0, 0, 52.34)),
                 Counted(1, 12, 2, Tod(0, 1, 20))};
    // Runner 13 has two starts before his single finish. The later start gives 13:02:50 less
    // 13:02:00, so 50 seconds, but the memory does not show whether that was his first or second
    // run. The result is therefore listed as unclear, without disturbing those of runner 12.
    QTest::newRow("runs that cannot be told apart are refused")
        << false << QList<QByteArray>{s12, f12, s12b, f12b, s13, s13b, Record(250, "0132130250000")}
        << Items{Counted(1, 12, 1, Tod(0, 0, 52.34)), Counted(1, 12, 2, Tod(0, 1, 20)), Unclear(13, Tod(0, 0, 50))};
    QTest::newRow("a start without finish") << false << QList<QByteArray>{s13} << Items{};
    // From 23:59:50 to 00:00:12.5 the plain difference is negative; across midnight it is 10 plus
    // 12.5, so 22.5 seconds.
    QTest::newRow("a run past midnight") << false
                                         << QList<QByteArray>{Record(250, "0121235950000"),
                                                              Record(250, "0122000012500")}
                                         << Items{C(1, 12, 0, Tod(0, 0, 22.5))};
    // A finish without start keeps its finish time as run time, marked for review.
    TClassementSatz review;
    // Sequence 2 although his record comes first in the memory: entries to be reviewed stand
    // behind the properly timed runs.
    review.Sequence = 2;
    review.StartNr = 12;
    review.FinishFlag = 1;
    review.Time = review.ZielOhneStart = Tod(10, 15, 52.34);
    QTest::newRow("a finish without start")
        << false << QList<QByteArray>{f12, s13, f13} << Items{C(1, 13, 0, Tod(0, 0, 50)), review};
    // The 502 parser takes 250 alone as the mark of a stored result. The 505 parser, by contrast,
    // accepts 210 as well.
    QTest::newRow("lead byte 210") << false
                                   << QList<QByteArray>{Record(210, "0121101500000"), Record(210, "0122101552340")}
                                   << Items{};
    QTest::newRow("start number 000") << false
                                      << QList<QByteArray>{Record(250, "0001101500000"), Record(250, "0002101552340")}
                                      << Items{};
    // Special timing pairs nothing: start and finish come out as separate times of day, in the
    // order of the records.
    QTest::newRow("special timing: each time at once")
        << true << QList<QByteArray>{s12, f12}
        << Items{M(12, Zeit, Start, Tod(10, 15, 0)), M(12, Zeit, Ziel, Tod(10, 15, 52.34))};
}

void TestProtTagHeuer::th502StoredResults()
{
    QFETCH(bool, sze);
    QFETCH(QList<QByteArray>, records);
    QFETCH(Items, expected);
    TZeilenKontext k;
    k.szeMode = sze;
    // Filled by the parser across all records, since a run can only be worked out once both its
    // start and its finish are known.
    std::vector<TSpeicherZeit> buffer;
    Items got;
    for (const QByteArray &r : records)
        for (const auto &item : ParseTagHeuer502ClassementRecord(r, k, buffer).items)
            got.push_back(item);
    // In special timing the times were already reported one by one. Anything left in the buffer
    // would be reported a second time as a run.
    if (sze)
        QVERIFY(buffer.empty());
    // Pairing, counting of runs and sorting happen here, after the last record, because a later
    // record can still change the run number of an earlier one.
    for (const TClassementSatz &r : SpeicherLaeufe(buffer))
        got.emplace_back(r);
    QCOMPARE(Describe(got), Describe(expected));
}

void TestProtTagHeuer::th505StoredResults_data()
{
    QTest::addColumn<bool>("sze");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QList<QByteArray>>("records");
    QTest::addColumn<Items>("expected");

    // Digits are packed two to a byte. After the lead byte, 01 28 holds the start number 012 in
    // its first three half bytes; the fourth, 8, has bit 3 set, which marks the number as valid.
    const QByteArray nr12 = Bytes({0xFA, 0x01, 0x28, 0, 0, 0, 0, 0});
    // After FA DD, the half bytes 001 are the rank. The record ends in 00 52 345, so minute 0,
    // second 52 and 345 thousandths.
    const QByteArray time = Bytes({0xFA, 0xDD, 0x00, 0x10, 0x00, 0x05, 0x23, 0x45});
    const QByteArray timeD2 = Bytes({0xD2, 0xDD, 0x00, 0x20, 0x00, 0x05, 0x30, 0x00});
    QTest::newRow("start number, then its time")
        << false << 4 << QList<QByteArray>{nr12, time} << Items{C(1, 12, 0, Tod(0, 0, 52.345))};
    QTest::newRow("two decimals in use") << false << 2 << QList<QByteArray>{nr12, time}
                                         << Items{C(1, 12, 0, Tod(0, 0, 52.34))};
    // The start number is not used up by a time. Both times belong to runner 12 until another
    // number or a clearing record arrives.
    QTest::newRow("lead bytes 210 and 250 alike") << false << 4 << QList<QByteArray>{nr12, time, timeD2}
                                                  << Items{C(1, 12, 0, Tod(0, 0, 52.345)), C(2, 12, 0, Tod(0, 0, 53))};
    // A time that follows a cleared number has no owner and is dropped; it must not go to runner
    // 12.
    QTest::newRow("FF clears the start number")
        << false << 4 << QList<QByteArray>{nr12, Bytes({0xD2, 0xFF, 0, 0, 0, 0, 0, 0}), time} << Items{};
    // 01 30 would be start number 13, but its last half byte is 0. The record still replaces the
    // number before it, so the time is not given to runner 12 either.
    QTest::newRow("start number without bit 3")
        << false << 4 << QList<QByteArray>{nr12, Bytes({0xFA, 0x01, 0x30, 0, 0, 0, 0, 0}), time} << Items{};
    QTest::newRow("time before any start number") << false << 4 << QList<QByteArray>{time} << Items{};
    QTest::newRow("time before any start number, special timing")
        << true << 4 << QList<QByteArray>{time} << Items{M(0, Zeit, Ziel, Tod(0, 0, 52.345))};
    // A damaged record may have been the next runner's number.
    QTest::newRow("a record cut short clears the start number")
        << false << 4 << QList<QByteArray>{nr12, Bytes({0xFA, 0x01, 0x38, 0, 0, 0, 0}), time} << Items{};
    // The half bytes end in 60 52 345, so minute 60. Each digit is valid by itself; the range
    // check has to refuse it.
    QTest::newRow("minute 60") << false << 4
                               << QList<QByteArray>{nr12, Bytes({0xFA, 0xDD, 0x00, 0x10, 0x06, 0x05, 0x23, 0x45})}
                               << Items{};
    // The half byte A stands where the tens of the seconds belong. A half byte can hold 10 to 15,
    // which no decimal digit may be.
    QTest::newRow("hex digits in the time")
        << false << 4 << QList<QByteArray>{nr12, Bytes({0xFA, 0xDD, 0x00, 0x10, 0x00, 0x0A, 0x23, 0x45})} << Items{};
}

void TestProtTagHeuer::th505StoredResults()
{
    QFETCH(bool, sze);
    QFETCH(int, decimals);
    QFETCH(QList<QByteArray>, records);
    QFETCH(Items, expected);
    TZeilenKontext k;
    k.szeMode = sze;
    k.timeDecimals = decimals;
    // Carried from record to record, because a number and its time arrive in separate records. It
    // begins at 0, which stands for no start number.
    int startNr = 0;
    Items got;
    for (const QByteArray &r : records)
        for (const auto &item : ParseTagHeuer505ClassementRecord(r, k, startNr).items)
            got.push_back(item);
    QCOMPARE(Describe(got), Describe(expected));
}

void TestProtTagHeuer::textDriversOnTheLine_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Items>("expected");

    // Noise, a line of 34 read on its last 30, the bare 30 right after it (the same line now), a
    // line cut short, a finish.
    const QByteArray bytes = QByteArray("\x01\xfe\rxxxx") + Th(' ', 12, '1', "10:15:00.000000") + "\r"
        + Th(' ', 12, '1', "10:15:00.000000") + "\r" + Th(' ', 13, '1', "10:16:00.000000").left(20) + "\r"
        + Th(' ', 12, '2', "10:15:52.340000") + "\r";
    // The four lines that follow the noise give just two reports: the repeated start and the line
    // cut to 20 characters must add nothing.
    QTest::newRow("520") << Dev520 << bytes
                         << Items{M(12, Zeit, Start, Tod(10, 15, 0)), M(12, Zeit, Ziel, Tod(10, 15, 52.34))};
    QTest::newRow("705") << Dev705 << bytes
                         << Items{M(12, Zeit, Start, Tod(10, 15, 0)), M(12, Zeit, Z1, Tod(10, 15, 52.34))};
}

void TestProtTagHeuer::textDriversOnTheLine()
{
    QFETCH(QString, device);
    QFETCH(QByteArray, bytes);
    QFETCH(Items, expected);
    DeviceRig rig;
    rig.start(device, rig.config());
    QCOMPARE(rig.pty.baudRate(), 9600);
    // The first ten bytes end three characters into the first start line. The driver has to keep
    // that beginning until the rest arrives 100 ms later; treating each read as a whole line would
    // lose the start.
    QVERIFY(rig.pty.write(bytes.left(10)));
    QTest::qWait(100);
    QVERIFY(rig.pty.write(bytes.mid(10)));
    QCOMPARE(Describe(rig.take(expected.size())), Describe(expected));
    QVERIFY(rig.driver->IsReceiving());
    QVERIFY(rig.pty.read(100ms).isEmpty()); // only the 605 asks for anything
}

void TestProtTagHeuer::th605AsksForItsTimesUnlessTheBoardListens()
{
    DeviceRig rig;
    rig.start(Dev605, rig.config());
    // The byte 0x11 is the request for times. It has to be read before the pseudo-terminal plays
    // the device's part, or the check for silence further down would find it.
    QCOMPARE(rig.pty.read(1000ms, 1), QByteArray("\x11"));
    QVERIFY(rig.pty.write(Th(' ', 12, '4', "10:15:52.340000") + "\r"));
    QCOMPARE(Describe(rig.take(1)), Describe(Items{M(0, Zeit, Ziel, Tod(10, 15, 52.34))}));
    QVERIFY(rig.pty.read(100ms).isEmpty()); // once, at the start

    // The first driver is destroyed before the next is started on the same rig, so that two
    // drivers never share the line.
    rig.driver.reset();
    TDriverConfig c = rig.config();
    // With a board listening on the line the driver must send nothing, and the port runs at 2400
    // baud.
    c.timeGaz = true;
    rig.start(Dev605, c);
    QCOMPARE(rig.pty.baudRate(), 2400);
    QVERIFY(rig.pty.read(300ms).isEmpty());
}

// The precision comes with the driver's configuration, whatever the program's settings say.
void TestProtTagHeuer::driverReadsToThePrecisionOfItsConfig()
{
    // Settings is global and outlives this slot, so its value is saved here and put back before
    // the comparison, which leaves the function at once when it fails.
    const int saved = Settings.TimeDecimals;
    Settings.TimeDecimals = 4;
    DeviceRig rig;
    TDriverConfig c = rig.config();
    // Differs on purpose from the 4 in the settings: 52.345678 gives 52.34 from the configuration
    // but would give 52.3456 from the settings.
    c.timeDecimals = 2;
    rig.start(Dev520, c);
    QVERIFY(rig.pty.write(Th(' ', 12, '2', "10:15:52.345678") + "\r"));
    const Items got = rig.take(1);
    Settings.TimeDecimals = saved;
    QCOMPARE(Describe(got), Describe(Items{M(12, Zeit, Ziel, Tod(10, 15, 52.34))}));
}

void TestProtTagHeuer::th520StoredResultsOnTheLine()
{
    DeviceRig rig;
    TDriverConfig c = rig.config(true, false);
    // The printout has no end mark, so the transfer counts as complete once the line has been
    // silent for this long. A short value keeps the test quick.
    c.receiveTimeout = 300ms;
    rig.start(Dev520, c);
    rig.driver->StartClassement();
    // The first record stands before any run heading and belongs to run 0; the heading S 002 puts
    // the next two in run 2. The title line must pass without a report.
    QVERIFY(rig.pty.write("TAG HEUER 520\rR 001    11    00:00:51.000000\rS 002\rR 001    12    00:00:52.340000\r"
                          "R 002    13    00:00:53.000000\r"));
    QCOMPARE(Describe(rig.take(3)),
             Describe(Items{C(1, 11, 0, Tod(0, 0, 51)), C(1, 12, 2, Tod(0, 0, 52.34)), C(2, 13, 2, Tod(0, 0, 53))}));
    QTRY_VERIFY_WITH_TIMEOUT(rig.driver->ClassementComplete(), 3000);
    QVERIFY(rig.pty.read(100ms).isEmpty()); // nothing is asked of the device
}

// The 502 keeps a whole transfer and delivers it sorted once the device is silent; a record may
// come before the transfer was started.
void TestProtTagHeuer::th502StoredResultsOnTheLine()
{
    DeviceRig rig;
    TDriverConfig c = rig.config(true, false);
    c.receiveTimeout = 300ms;
    rig.start(Dev502, c);
    QCOMPARE(rig.pty.baudRate(), 2400);
    // Before any StartClassement: kept, not lost, not a crash.
    QVERIFY(rig.pty.write("\r\n" + Record(250, "0121101500000") + "\r" + Record(250, "0122101552340") + "\r"));
    Items got;
    // Delivery needs both the 300 ms of silence and a call of PollClassement after it, so the loop
    // keeps polling. The deadline keeps a driver that delivers nothing from hanging the test.
    QDeadlineTimer deadline(3000);
    while (got.empty() && !deadline.hasExpired()) {
        QTest::qWait(50);
        rig.driver->PollClassement();
        got = rig.queue->TakeAll();
    }
    QCOMPARE(Describe(got), Describe(Items{C(1, 12, 0, Tod(0, 0, 52.34))}));

    // A transfer started waits for its first record, however long that takes.
    rig.driver->StartClassement();
    // Longer than the timeout of 300 ms. Silence must not end a transfer that has not begun, since
    // somebody may still have to start it at the device.
    QTest::qWait(500);
    QVERIFY(!rig.driver->ClassementComplete());
    rig.driver->PollClassement();
    QCOMPARE(rig.queue->Count(), size_t(0));
    // Runner 14 runs from 10:17:00 to 10:17:49, so 49 seconds. The start of 15 carries the lead
    // byte 210, which the 502 does not accept, and that is why he has a finish at 10:18:30 without
    // a start.
    QVERIFY(rig.pty.write(Record(250, "0141101700000") + "\r" + Record(250, "0132101650000") + "\r"
                          + Record(250, "0131101600000") + "\r" + Record(250, "0142101749000") + "\r"
                          + Record(210, "0151101800000") + "\r" + Record(250, "0152101830000") + "\r"));
    // 100 ms is well below the timeout of 300 ms. Delivering now could split a transfer that
    // merely paused, and the sorting needs all of it.
    QTest::qWait(100);
    rig.driver->PollClassement(); // not yet silent long enough
    QCOMPARE(rig.queue->Count(), size_t(0));
    QTRY_VERIFY_WITH_TIMEOUT(rig.driver->ClassementComplete(), 3000);
    rig.driver->PollClassement();
    // 13's start came after his finish: his finish is listed for the office, never stored. 15 has
    // a finish but no start: his finish time as run time, marked for review.
    TClassementSatz review;
    review.Sequence = 2;
    review.StartNr = 15;
    review.FinishFlag = 1;
    review.Time = review.ZielOhneStart = Tod(10, 18, 30);
    QCOMPARE(Describe(rig.queue->TakeAll()),
             Describe(Items{C(1, 14, 0, Tod(0, 0, 49)), review, Unclear(13, Tod(10, 16, 50), Tod(10, 16, 50))}));
    // The finish without a start must also show up in the log, where it can be noticed without
    // opening the results.
    QVERIFY(rig.logText().contains(u"start number 15 finished at"));
    rig.driver->PollClassement(); // delivered once
    QCOMPARE(rig.queue->Count(), size_t(0));
}

// The 505's records are binary: a data byte 13 is no line end. Runner 10's number record holds
// one; read as a line end it would cut the record and leave 12's number for 10's time.
void TestProtTagHeuer::th505RecordWithADataByte13()
{
    DeviceRig rig;
    TDriverConfig c = rig.config(true, false);
    rig.start(Dev505, c);
    QCOMPARE(rig.pty.baudRate(), 1200);
    rig.driver->StartClassement();
    // Each record is eight bytes followed by 13, so the reader has to count bytes after the lead
    // byte. In runner 10's record, 01 0D is the number 010 with D as the last half byte, which has
    // bit 3 set and so makes the number valid.
    const QByteArray stream = Bytes({0x0D, 0x0A, 0xFA, 0x01, 0x28, 0,    0,    0,    0,    0, 0x0D, // 12
                                     0xFA, 0xDD, 0x00, 0x10, 0x00, 0x05, 0x23, 0x45, 0x0D,          // rank 1
                                     0xFA, 0x01, 0x0D, 0,    0,    0,    0,    0,    0x0D,          // 10
                                     0xD2, 0xDD, 0x00, 0x20, 0x00, 0x05, 0x30, 0x00, 0x0D});        // rank 2
    QVERIFY(rig.pty.write(stream));
    QCOMPARE(Describe(rig.take(2)), Describe(Items{C(1, 12, 0, Tod(0, 0, 52.345)), C(2, 10, 0, Tod(0, 0, 53))}));
    QVERIFY(rig.driver->IsReceiving());
}

void TestProtTagHeuer::leadByteDriversOnlineOnTheLine()
{
    // Both devices send the same online records, so one stream serves both. In the literal, the
    // text is split after \x01 because the compiler would otherwise take the digits that follow as
    // part of the hex escape.
    for (const QString &device : {Dev502, Dev505}) {
        DeviceRig rig;
        rig.start(device, rig.config());
        // A stray CR LF, noise before the lead byte, a control byte inside (dropped), the start
        // again (not handled), a record of 15 bytes, a finish.
        const QByteArray stream = "\r\nxy"
            + Record(255,
                     "012\x01"
                     "1101500123")
            + "\r" + Record(255, "0121101500123") + "\r" + Record(255, "01221015523456") + "\r"
            + Record(255, "012210155234") + "\r";
        QVERIFY(rig.pty.write(stream));
        QCOMPARE(Describe(rig.take(2)),
                 Describe(Items{M(12, Zeit, Start, Tod(10, 15, 0.123)), M(12, Zeit, Ziel, Tod(10, 15, 52.34))}));
    }
}

// One character lost, changed or added: the damaged line gives no time (a stored record is
// listed as refused, with its text), the line as the device sent it gives its report.
void TestProtTagHeuer::damagedLinesGiveNoReport_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QByteArray>("lead");
    QTest::addColumn<QByteArray>("damaged");
    QTest::addColumn<QByteArray>("intact");
    QTest::addColumn<Items>("expected"); // of the intact line

    // Online rows need neither stored mode nor a line in front, so the helper fills in those two
    // columns.
    const auto online = [](const char *name, const QString &device, const QByteArray &damaged, const QByteArray &intact,
                           const Items &expected) {
        QTest::newRow(name) << device << false << QByteArray() << damaged << intact << expected;
    };
    // The blanks keep these lines at their full length. A lenient reader could take the first as
    // 10:15:02.34, a believable time that is 50 seconds off.
    online("520: blank for a seconds digit", Dev520, Th(' ', 12, '2', "10:15: 2.340000"),
           Th(' ', 12, '2', "10:15:52.340000"), {M(12, Zeit, Ziel, Tod(10, 15, 52.34))});
    online("705: blank for a minutes digit", Dev705, Th(' ', 12, '1', "10: 5:00.123456"),
           Th(' ', 12, '1', "10:05:00.123456"), {M(12, Zeit, Start, Tod(10, 5, 0.1234))});
    online("605: blank for an hours digit", Dev605, Th(' ', 12, '4', "1 :15:40.000000"),
           Th(' ', 12, '4', "10:15:40.000000"), {M(0, Zeit, Ziel, Tod(10, 15, 40))});
    const QByteArray r12 = "R 001    12    00:00:52.340000";
    // The heading is sent in front so that the intact record has a run to belong to; that is where
    // the run 2 in the expected result comes from.
    QTest::newRow("520 stored: a decimal lost")
        << Dev520 << true << QByteArray("S 002\r") << QByteArray("R 001    12    00:00:52.34000") << r12
        << Items{C(1, 12, 2, Tod(0, 0, 52.34))};
    QTest::newRow("705 stored: blank for a seconds digit")
        << Dev705 << true << QByteArray("S 001\r") << QByteArray("R 001    12    00:00: 2.340000") << r12
        << Items{C(1, 12, 1, Tod(0, 0, 52.34))};
}

void TestProtTagHeuer::damagedLinesGiveNoReport()
{
    QFETCH(QString, device);
    QFETCH(bool, stored);
    QFETCH(QByteArray, lead);
    QFETCH(QByteArray, damaged);
    QFETCH(QByteArray, intact);
    QFETCH(Items, expected);

    // The sequence of sending and checking is shared code. Describe is passed in so that it can
    // compare the items as the other slots do.
    CheckDamagedLine(device, stored, lead, damaged, intact, expected, &Describe);
}

void TestProtTagHeuer::fiveRunnersThroughOnlineCapture_data()
{
    QTest::addColumn<QString>("device");
    // The 605 has no row: it reports every time with start number 0, so its times could not be
    // matched to runners.
    QTest::newRow("520") << Dev520;
    QTest::newRow("705") << Dev705;
    QTest::newRow("502") << Dev502;
    QTest::newRow("505") << Dev505;
}

void TestProtTagHeuer::fiveRunnersThroughOnlineCapture()
{
    QFETCH(QString, device);
    const bool text = device == Dev520 || device == Dev705;
    // Used for the text devices alone: the finish is channel 2 on the 520 but channel 4 on the
    // 705, where 2 is an intermediate time. The lead-byte records further down use 2.
    const char finishChannel = device == Dev520 ? '2' : '4';
    // Turns one runner's start and finish into the bytes the device would send, start first. It
    // captures by reference, which is fine because it is used only within this function.
    const TRaceLines lines = [&](int n, double start, double finish) -> QByteArray {
        QByteArray out;
        for (const double t : {start, finish}) {
            const TClockParts p = ClockParts(t);
            // Comparing doubles for equality is exact here, since t is a copy of one of the two
            // values. Equal start and finish times would both be sent as starts.
            const bool isStart = t == start;
            if (text) {
                // ten4 counts ten-thousandths and the line needs six decimals, hence the factor
                // 100: 3400 becomes 340000. Zero padding matters, as 50 has to become 005000 and
                // blanks in the time are refused.
                const QString time = QStringLiteral("%1:%2:%3.%4")
                                         .arg(p.h, 2, 10, QChar(u'0'))
                                         .arg(p.m, 2, 10, QChar(u'0'))
                                         .arg(p.s, 2, 10, QChar(u'0'))
                                         .arg(p.ten4 * 100, 6, 10, QChar(u'0'));
                out += Th(' ', n, isStart ? '1' : finishChannel, time.toLatin1().constData()) + "\r";
            } else {
                // Three decimals, so ten4 is divided by 10: 3400 becomes 340, and a fourth decimal
                // is cut off. The start number is padded to three digits, so 7 becomes 007; the
                // fixed positions allow none above 999.
                const QString rest = QStringLiteral("%1%2%3%4%5%6")
                                         .arg(n, 3, 10, QChar(u'0'))
                                         .arg(isStart ? 1 : 2)
                                         .arg(p.h, 2, 10, QChar(u'0'))
                                         .arg(p.m, 2, 10, QChar(u'0'))
                                         .arg(p.s, 2, 10, QChar(u'0'))
                                         .arg(p.ten4 / 10, 3, 10, QChar(u'0'));
                out += Record(255, rest.toLatin1().constData()) + "\r";
            }
        }
        return out;
    };
    // The run times have to come out the same for all four devices, whatever their line format.
    QCOMPARE(TimeFiveRunners(device, lines), RaceRunTimes());
}

// Supplies main and runs the slots. The moc file has to be included at the end because the class
// with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestProtTagHeuer)
#include "tst_prottagheuer.moc"
