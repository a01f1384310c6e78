// The Microgate REI2, RACETIME2 and REI drivers: their lines read alone (online and stored
// results), then each driver from the registry on a pseudo-terminal, and five runners timed
// through online capture by each.
#include "DeviceRaceRun.h"
#include "DamagedLines.h"
#include "DeviceTestRig.h"
#include "timing/devices/ProtMicrogate.h"

#include <QTest>

using namespace std::chrono_literals;

// Small builders put together lines in the layout of each of three devices, and tables state which
// reports the parsers must make of them. The device type is itself a table column, which is why it
// is declared to the meta-type system here, ahead of its first use and outside the unnamed
// namespace. The parsers take the device, the line and a context with the special timing flag and
// the number of decimals, so the table tests need no port. The later tests name a driver by its
// registry text, write bytes to a pseudo-terminal and collect reports from a queue or finished run
// times.
Q_DECLARE_METATYPE(TMicrogateGeraet)

namespace {

// Short names keep the table rows readable; they are the values of the device column.
constexpr auto REI2 = TMicrogateGeraet::REI2;
constexpr auto RT2 = TMicrogateGeraet::RT2;
constexpr auto REI = TMicrogateGeraet::REI;

// "R  SO", 17 digits with the start number in 12 to 16 (the run in 20 to 22), 3 any, the channel,
// the status, hhmmss and four decimals, 10 any: 49 characters.
QByteArray Rei2(int nr, const char *channel, char status, const char *time, int run = 0)
{
    // The padding only fills up: a start number above 99999 or a run above 999 would lengthen the
    // line and shift the fields behind it. Channel and time go in as given, so that rows can pass
    // impossible ones.
    return "R  SO000000" + QByteArray::number(nr).rightJustified(5, '0') + "000"
        + QByteArray::number(run).rightJustified(3, '0') + "   " + channel + status + time + "          ";
}

// The REI2's stored record: 23 digits (the channel in 26 to 28), the status "1", the time.
QByteArray Rei2Stored(int nr, int run, const char *channel, char status, const char *time)
{
    // Differs from the online line in three places: zeros where that has blanks before the
    // channel, which makes 17 + 3 + 3 = 23 digits in a row.
    return "R  SO000000" + QByteArray::number(nr).rightJustified(5, '0') + "000"
        + QByteArray::number(run).rightJustified(3, '0') + "000" + channel + status + time + "          ";
}

QByteArray Rt2(const char *nr, char status, const char *channel, const char *time)
{
    // With a three-character number and channel and a time such as 10:15:23.456 the line has 3 + 1
    // + 1 + 3 + 12 + 2 = 22 characters. The number comes as text so that rows can try "1 2" or
    // "x12".
    return QByteArray(nr) + status + ' ' + channel + time + "  ";
}

// Start number, run, start time of day, run time to the intermediate and to the finish.
QByteArray Rei(const char *nr, const char *run, const char *start, const char *zw, const char *ziel, char sep = ' ')
{
    // Times are nine digits, hhmmss and three decimals: 000052340 is 52.34 seconds. The separator
    // is a parameter because the device's fields may stand apart by a blank or a TAB.
    return QByteArray(nr) + sep + run + sep + start + sep + zw + sep + ziel + "          ";
}

// These texts are the keys by which the rig finds a driver, so they must match the registry letter
// for letter.
const QString DevREI2 = QStringLiteral("Microgate REI2");
const QString DevRT2 = QStringLiteral("Microgate RACETIME2");
const QString DevREI = QStringLiteral("Microgate REI");

} // namespace

class TestProtMicrogate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlineLines_data();
    void onlineLines();
    void storedResults_data();
    void storedResults();
    void eachDriverOnTheLine_data();
    void eachDriverOnTheLine();
    void racetime2StoredResultsOnTheLine();
    void damagedLinesGiveNoReport_data();
    void damagedLinesGiveNoReport();
    void fiveRunnersThroughOnlineCapture_data();
    void fiveRunnersThroughOnlineCapture();
};

// Rows come in three blocks, one for each device, and mix accepted lines with near misses that
// differ in a single field, so that a failing row points at the rule concerned.
void TestProtMicrogate::onlineLines_data()
{
    QTest::addColumn<TMicrogateGeraet>("geraet");
    QTest::addColumn<bool>("sze");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<Items>("expected");

    const double t = Tod(10, 15, 23.4567);
    QTest::newRow("REI2 finish") << REI2 << false << 4 << Rei2(12, "255", '0', "1015234567")
                                 << Items{M(12, Zeit, Ziel, t)};
    // Surplus decimals are cut, not rounded: 23.4567 with two decimals is 23.45, where rounding
    // would give 23.46.
    QTest::newRow("REI2 finish, 2 decimals")
        << REI2 << false << 2 << Rei2(12, "255", '0', "1015234567") << Items{M(12, Zeit, Ziel, Tod(10, 15, 23.45))};
    QTest::newRow("REI2 start") << REI2 << false << 4 << Rei2(7, "000", '0', "1014051200")
                                << Items{M(7, Zeit, Start, Tod(10, 14, 5.12))};
    QTest::newRow("REI2 intermediate 1") << REI2 << false << 4 << Rei2(7, "001", '0', "1014351200")
                                         << Items{M(7, Zeit, Z1, Tod(10, 14, 35.12))};
    QTest::newRow("REI2 intermediate 2") << REI2 << false << 4 << Rei2(7, "002", '0', "1014451200")
                                         << Items{M(7, Zeit, Z2, Tod(10, 14, 45.12))};
    // Channels 000, 001, 002 and 255 are start, two intermediates and finish; 003 lies between
    // known values and must not be taken for either neighbour.
    QTest::newRow("REI2 channel 003") << REI2 << false << 4 << Rei2(7, "003", '0', "1014451200") << Items{};
    // A correction gives two reports, and their order matters: the cancel clears the old time
    // before the new one is entered. Reversed, the cancel would remove the corrected time.
    QTest::newRow("REI2 correction: cancel, then the time") << REI2 << false << 4 << Rei2(12, "255", 'C', "1015234567")
                                                            << Items{M(12, Storno, Ziel, t), M(12, Zeit, Ziel, t)};
    // Unlike the Longines state lines, these states keep the time that came with them.
    QTest::newRow("REI2 not finished") << REI2 << false << 4 << Rei2(12, "255", 'A', "1015234567")
                                       << Items{M(12, NichtImZiel, Ziel, t)};
    QTest::newRow("REI2 not started") << REI2 << false << 4 << Rei2(12, "000", 'P', "1015234567")
                                      << Items{M(12, NichtGestartet, Start, t)};
    QTest::newRow("REI2 disqualified") << REI2 << false << 4 << Rei2(12, "255", 'Q', "1015234567")
                                       << Items{M(12, Disq, Ziel, t)};
    // Letters count by case: small a is a cancel, capital A means not finished.
    QTest::newRow("REI2 cancel") << REI2 << false << 4 << Rei2(12, "255", 'a', "1015234567")
                                 << Items{M(12, Storno, Ziel, t)};
    QTest::newRow("REI2 knows no K") << REI2 << false << 4 << Rei2(12, "255", 'K', "1015234567") << Items{};
    QTest::newRow("REI2 knows no r") << REI2 << false << 4 << Rei2(12, "255", 'r', "1015234567") << Items{};
    QTest::newRow("REI2 start number 0") << REI2 << false << 4 << Rei2(0, "255", '0', "1015234567") << Items{};
    // The same line as in the row above; only the special timing flag makes start number 0
    // acceptable.
    QTest::newRow("REI2 start number 0, special timing")
        << REI2 << true << 4 << Rei2(0, "255", '0', "1015234567") << Items{M(0, Zeit, Ziel, t)};
    QTest::newRow("REI2 time 0") << REI2 << false << 4 << Rei2(12, "255", '0', "0000000000") << Items{};
    QTest::newRow("REI2 hour 24") << REI2 << false << 4 << Rei2(12, "255", '0', "2415234567") << Items{};
    QTest::newRow("REI2 minute 60") << REI2 << false << 4 << Rei2(12, "255", '0', "1060234567") << Items{};
    QTest::newRow("REI2 second 60") << REI2 << false << 4 << Rei2(12, "255", '0', "1015604567") << Items{};
    // A blank hour digit is refused rather than read as 0, since "10 5" could have been any minute
    // from 05 to 55.
    QTest::newRow("REI2 blank in the time") << REI2 << false << 4 << Rei2(12, "255", '0', "10 5234567") << Items{};
    QTest::newRow("REI2 48 characters") << REI2 << false << 4 << Rei2(12, "255", '0', "1015234567").left(48) << Items{};
    // Each layout belongs to its device: a line that is good for the REI2 gives nothing when
    // parsed as RACETIME2.
    QTest::newRow("REI2 line on a RACETIME2") << RT2 << false << 4 << Rei2(12, "255", '0', "1015234567") << Items{};

    const double r = Tod(10, 15, 23.456);
    QTest::newRow("RT2 finish") << RT2 << false << 4 << Rt2(" 12", '0', "255", "10:15:23.456")
                                << Items{M(12, Zeit, Ziel, r)};
    // The decimals setting has no effect here: with 2 asked for, the third decimal of 23.456
    // stays.
    QTest::newRow("RT2 keeps three decimals")
        << RT2 << false << 2 << Rt2(" 12", '0', "255", "10:15:23.456") << Items{M(12, Zeit, Ziel, r)};
    QTest::newRow("RT2 K is a time") << RT2 << false << 4 << Rt2("  5", 'K', "000", "10:15:23.456")
                                     << Items{M(5, Zeit, Start, r)};
    // The small r does for this device what C does for the REI2; the two rows below show that the
    // letters of one are unknown to the other.
    QTest::newRow("RT2 correction") << RT2 << false << 4 << Rt2(" 12", 'r', "255", "10:15:24.100")
                                    << Items{M(12, Storno, Ziel, Tod(10, 15, 24.1)),
                                             M(12, Zeit, Ziel, Tod(10, 15, 24.1))};
    QTest::newRow("RT2 knows no Q") << RT2 << false << 4 << Rt2(" 12", 'Q', "255", "10:15:24.100") << Items{};
    QTest::newRow("RT2 knows no C") << RT2 << false << 4 << Rt2(" 12", 'C', "255", "10:15:24.100") << Items{};
    QTest::newRow("RT2 not finished") << RT2 << false << 4 << Rt2("123", 'A', "001", "10:15:23.456")
                                      << Items{M(123, NichtImZiel, Z1, r)};
    QTest::newRow("RT2 start number 1 2") << RT2 << false << 4 << Rt2("1 2", '0', "255", "10:15:23.456") << Items{};
    // Special timing does without the start number, so an unreadable "1 2" becomes 0 instead of
    // costing the time.
    QTest::newRow("RT2 start number 1 2, special timing")
        << RT2 << true << 4 << Rt2("1 2", '0', "255", "10:15:23.456") << Items{M(0, Zeit, Ziel, r)};
    QTest::newRow("RT2 hour 24") << RT2 << false << 4 << Rt2(" 12", '0', "255", "24:15:23.456") << Items{};
    QTest::newRow("RT2 second 61") << RT2 << false << 4 << Rt2(" 12", '0', "255", "10:15:61.456") << Items{};
    QTest::newRow("RT2 21 characters") << RT2 << false << 4 << Rt2(" 12", '0', "255", "10:15:23.456").left(21)
                                       << Items{};

    // One line gives up to three reports. The later fields are run times and are added to the
    // start: 10:15:00 + 21.5 is 10:15:21.5, and + 52.34 is 10:15:52.34.
    QTest::newRow("REI start, intermediate and finish")
        << REI << false << 4 << Rei("0012", "001", "101500000", "000021500", "000052340")
        << Items{M(12, Zeit, Start, Tod(10, 15, 0)), M(12, Zeit, Z1, Tod(10, 15, 21.5)),
                 M(12, Zeit, Ziel, Tod(10, 15, 52.34))};
    // An intermediate of all zeros means that there is none, so it is left out and not reported at
    // the start time.
    QTest::newRow("REI fields apart by TAB")
        << REI << false << 4 << Rei("0012", "001", "101500000", "000000000", "000052340", '\t')
        << Items{M(12, Zeit, Start, Tod(10, 15, 0)), M(12, Zeit, Ziel, Tod(10, 15, 52.34))};
    QTest::newRow("REI still on course") << REI << false << 4
                                         << Rei("0012", "001", "101500000", "000021500", "000000000")
                                         << Items{M(12, Zeit, Start, Tod(10, 15, 0)),
                                                  M(12, Zeit, Z1, Tod(10, 15, 21.5))};
    // The times of day stay times of day: past midnight they begin again at 0.
    QTest::newRow("REI finish past midnight")
        << REI << false << 4 << Rei("0012", "001", "235930000", "000021500", "000052340")
        << Items{M(12, Zeit, Start, Tod(23, 59, 30)), M(12, Zeit, Z1, Tod(23, 59, 51.5)),
                 M(12, Zeit, Ziel, Tod(0, 0, 22.34))};
    // Without a start there is nothing to add the run times to, so both are dropped although they
    // are well formed.
    QTest::newRow("REI without start time")
        << REI << false << 4 << Rei("0012", "001", "000000000", "000021500", "000052340") << Items{};
    QTest::newRow("REI start number 0") << REI << false << 4
                                        << Rei("0000", "001", "101500000", "000021500", "000052340") << Items{};
    // Minute 60 in the finish field discards the whole line, including the valid start and
    // intermediate: one damaged field puts the others in doubt.
    QTest::newRow("REI garbled finish") << REI << false << 4
                                        << Rei("0012", "001", "101500000", "000021500", "006052340") << Items{};
    QTest::newRow("REI hour 25") << REI << false << 4 << Rei("0012", "001", "251500000", "000021500", "000052340")
                                 << Items{};
}

void TestProtMicrogate::onlineLines()
{
    QFETCH(TMicrogateGeraet, geraet);
    QFETCH(bool, sze);
    QFETCH(int, decimals);
    QFETCH(QByteArray, line);
    QFETCH(Items, expected);
    TZeilenKontext k;
    k.szeMode = sze;
    k.timeDecimals = decimals;
    const TZeilenErgebnis z = ParseMicrogateOnlineLine(geraet, line, k);
    // Compared in order, so a cancel that came after its new time would fail here.
    QCOMPARE(Describe(z.items), Describe(expected));
    // A line that gives nothing says why, for the log.
    QCOMPARE(z.ignored.isEmpty(), !expected.empty());
}

// The expected time is a run time, 52.34 seconds, and not a time of day. Two outcomes must be told
// apart: an empty list for a line that is passed over silently, and Refused for a garbled one that
// is listed with its text.
void TestProtMicrogate::storedResults_data()
{
    QTest::addColumn<TMicrogateGeraet>("geraet");
    QTest::addColumn<bool>("sze");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<Items>("expected");

    const double t = Tod(0, 0, 52.34);
    // Rei2Stored puts the run in its own field, so 12 and 2 come back as start number and run. The
    // first value of C is 0, as it is for each stored result in this table.
    QTest::newRow("REI2 finish of run 2")
        << REI2 << false << Rei2Stored(12, 2, "255", '1', "0000523400") << Items{C(0, 12, 2, t)};
    // Stored records need status 1, while 0 is the plain time of an online line.
    QTest::newRow("REI2 status 0") << REI2 << false << Rei2Stored(12, 2, "255", '0', "0000523400") << Items{};
    QTest::newRow("REI2 intermediate") << REI2 << false << Rei2Stored(12, 2, "001", '1', "0000523400") << Items{};
    QTest::newRow("REI2 time 0") << REI2 << false << Rei2Stored(12, 2, "255", '1', "0000000000") << Items{};
    QTest::newRow("REI2 start number 0") << REI2 << false << Rei2Stored(0, 2, "255", '1', "0000523400") << Items{};
    QTest::newRow("REI2 special timing keeps the run")
        << REI2 << true << Rei2Stored(12, 2, "255", '1', "0000523400") << Items{C(0, 12, 2, t)};
    // Run 0 under special timing turns the stored record into an ordinary finish report; the row
    // before shows that run 2 leaves it a stored result.
    QTest::newRow("REI2 special timing, run 0: a finish")
        << REI2 << true << Rei2Stored(12, 0, "255", '1', "0000523400") << Items{M(12, Zeit, Ziel, t)};

    // 29 characters: four digits, start number 0012, run 001, three digits, channel 255, status 1,
    // two blanks and the nine-digit time.
    const QByteArray rt2 = "000100120010002551  000052340";
    QTest::newRow("RT2 record") << RT2 << false << rt2 << Items{C(0, 12, 1, t)};
    // Fields are counted from the end of the line, so the six characters of the head do not
    // matter.
    QTest::newRow("RT2 record on its last 29 characters") << RT2 << false << "CLS   " + rt2 << Items{C(0, 12, 1, t)};
    // A record with a character lost or added is listed as refused.
    QTest::newRow("RT2 28 characters") << RT2 << false << rt2.mid(1) << Items{Refused(rt2.mid(1))};
    QTest::newRow("RT2 record padded with blanks") << RT2 << false << "CLS   " + rt2 + "    " << Items{C(0, 12, 1, t)};
    // The head may end in digits right against the record. Of 35 characters the first six, "RT2
    // 01", are dropped, and what follows gives number 12, run 2 and 000123450, that is 1:23.45.
    QTest::newRow("RT2 record after a head with digits")
        << RT2 << false << QByteArray("RT2 01000000120020002551  000123450") << Items{C(0, 12, 2, Tod(0, 1, 23.45))};
    // Trailing blanks are set aside before counting. Counted along, they would make up for the
    // lost digit; the refused text still shows the line with its blanks.
    QTest::newRow("RT2 padded, a character short")
        << RT2 << false << rt2.mid(1) + "   " << Items{Refused(rt2.mid(1) + "   ")};
    QTest::newRow("RT2 digit after the record") << RT2 << false << rt2 + "5 " << Items{Refused(rt2 + "5 ")};
    // The extra digit pushes the last 29 characters one place to the right, so each field would be
    // read shifted. The text listed as refused includes the head.
    QTest::newRow("RT2 digit added in the time") << RT2 << false << QByteArray("CLS   000100120010002551  0000523400")
                                                 << Items{Refused("CLS   000100120010002551  0000523400")};
    QTest::newRow("RT2 digit lost in the start number")
        << RT2 << false << QByteArray("CLS   00010120010002551  000052340")
        << Items{Refused("CLS   00010120010002551  000052340")};
    QTest::newRow("RT2 intermediate") << RT2 << false << QByteArray("000100120010001") + "1  000052340" << Items{};
    // A well-formed record with another status is passed over without being listed; minute 60 in
    // the next row is damage and is listed.
    QTest::newRow("RT2 status 0") << RT2 << false << QByteArray("000100120010002550  000052340") << Items{};
    QTest::newRow("RT2 minute 60") << RT2 << false << QByteArray("000100120010002551  006052340")
                                   << Items{Refused("000100120010002551  006052340")};

    const QByteArray rei = Rei("0012", "001", "101500000", "000021500", "000052340");
    QTest::newRow("REI run time of run 1") << REI << false << rei << Items{C(0, 12, 1, t)};
    // Special timing wants times of day, so the line gives two results, told apart by the last
    // value of C: 0 for the start at 10:15:00 and 1 for the finish at 10:15:52.34. The
    // intermediate is in neither form.
    QTest::newRow("REI special timing: start and finish")
        << REI << true << rei << Items{C(0, 12, 1, Tod(10, 15, 0), 0), C(0, 12, 1, Tod(10, 15, 52.34), 1)};
    QTest::newRow("REI not in the finish")
        << REI << false << Rei("0012", "001", "101500000", "000021500", "000000000") << Items{};
}

void TestProtMicrogate::storedResults()
{
    QFETCH(TMicrogateGeraet, geraet);
    QFETCH(bool, sze);
    QFETCH(QByteArray, line);
    QFETCH(Items, expected);
    TZeilenKontext k;
    k.szeMode = sze;
    // The number of decimals stays at its default; the expected times have no more than two that
    // matter.
    const TZeilenErgebnis z = ParseMicrogateClassementLine(geraet, line, k);
    QCOMPARE(Describe(z.items), Describe(expected));
}

void TestProtMicrogate::eachDriverOnTheLine_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("baud");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Items>("expected");

    // In the REI2 row number 13 comes three times: cut to 40 characters, whole, and whole again.
    // It must appear once, since the short line is refused and an identical line directly after
    // another is not reported again.
    const double t = Tod(10, 15, 23.4567);
    // Noise, a correction, a line too short, the same correction again (not handled), a finish.
    QTest::newRow("REI2") << DevREI2 << 9600
                          << QByteArray("\x01\x7f\xfe\r") + Rei2(12, "255", 'C', "1015234567") + "\r"
            + Rei2(13, "255", '0', "1015234567").left(40) + "\r" + Rei2(13, "255", '0', "1015234567") + "\r"
            + Rei2(13, "255", '0', "1015234567") + "\r" + Rei2(14, "255", '0', "1015300000") + "\r"
                          << Items{M(12, Storno, Ziel, t), M(12, Zeit, Ziel, t), M(13, Zeit, Ziel, t),
                                   M(14, Zeit, Ziel, Tod(10, 15, 30))};
    // The middle line has "x12" as its start number and is refused without disturbing the lines
    // around it. The correction of number 13 accounts for two of the three reports.
    QTest::newRow("RACETIME2") << DevRT2 << 1200
                               << Rt2(" 12", '0', "255", "10:15:23.456") + "\r" + Rt2("x12", '0', "255", "10:15:23.456")
            + "\r" + Rt2(" 13", 'r', "255", "10:15:24.100") + "\r"
                               << Items{M(12, Zeit, Ziel, Tod(10, 15, 23.456)), M(13, Storno, Ziel, Tod(10, 15, 24.1)),
                                        M(13, Zeit, Ziel, Tod(10, 15, 24.1))};
    // CR LF ends one line; a lone LF ends one too.
    QTest::newRow("REI") << DevREI << 1200
                         << "\r\n" + Rei("0012", "001", "101500000", "000021500", "000052340") + "\r\n"
            + Rei("0012", "001", "101500000", "000021500", "000052340") + "\r\n"
            + Rei("0013", "001", "101600000", "000000000", "000053000", '\t') + "\n"
                         << Items{M(12, Zeit, Start, Tod(10, 15, 0)), M(12, Zeit, Z1, Tod(10, 15, 21.5)),
                                  M(12, Zeit, Ziel, Tod(10, 15, 52.34)), M(13, Zeit, Start, Tod(10, 16, 0)),
                                  M(13, Zeit, Ziel, Tod(10, 16, 53))};
}

void TestProtMicrogate::eachDriverOnTheLine()
{
    QFETCH(QString, device);
    QFETCH(int, baud);
    QFETCH(QByteArray, bytes);
    QFETCH(Items, expected);
    DeviceRig rig;
    QVERIFY(rig.pty.isValid());
    rig.start(device, rig.config());
    // Read back from the terminal, so this shows that the driver has set up the port and not
    // merely holds the right configuration.
    QCOMPARE(rig.pty.baudRate(), baud);
    QCOMPARE(rig.pty.stopBits(), 1);
    // The first ten bytes end inside a line in all three rows, and the pause makes it likely that
    // the driver reads them apart from the rest. It has to keep the beginning until the end
    // arrives.
    QVERIFY(rig.pty.write(bytes.left(10)));
    QTest::qWait(100);
    QVERIFY(rig.pty.write(bytes.mid(10)));
    const Items got = rig.take(expected.size());
    QCOMPARE(Describe(got), Describe(expected));
    // Noise and refused lines must leave the driver receiving, with no error raised in a handler.
    QVERIFY(rig.driver->IsReceiving());
    QCOMPARE(rig.driver->HandlerErrors(), 0);
}

// The RACETIME2's stored record is read on its last 29 characters before any padding, after
// whatever head, and those are what the next line is compared with: the bare tail right after it
// is the same line.
void TestProtMicrogate::racetime2StoredResultsOnTheLine()
{
    DeviceRig rig;
    TDriverConfig c = rig.config(true, false);
    // No end line is sent here, so the transfer completes by silence; a short timeout keeps the
    // test quick.
    c.receiveTimeout = 300ms;
    rig.start(DevRT2, c);
    rig.driver->StartClassement();
    QVERIFY(rig.pty.read(200ms).isEmpty()); // nothing is asked of the device
    // The second line equals the last 29 characters of the first and counts as its repeat. The
    // third, behind the head "RT2 01", is number 13 in run 2 with 53 seconds, so three lines give
    // two results.
    QVERIFY(rig.pty.write("CLS   000100120010002551  000052340   \r000100120010002551  000052340\r"
                          "RT2 01000100130020002551  000053000\r"));
    const Items got = rig.take(2);
    // Gives a wrongly accepted repeat time to arrive. Joining the late reports to the first two
    // makes any extra one fail the comparison.
    QTest::qWait(100);
    QCOMPARE(Describe(got) + Describe(rig.queue->TakeAll()),
             Describe(Items{C(0, 12, 1, Tod(0, 0, 52.34)), C(0, 13, 2, Tod(0, 0, 53))}));
    QTRY_VERIFY_WITH_TIMEOUT(rig.driver->ClassementComplete(), 3000);
}

// One character lost, changed or added: the damaged line gives no time (a stored record is
// listed as refused, with its text), the line as the device sent it gives its report.
void TestProtMicrogate::damagedLinesGiveNoReport_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QByteArray>("damaged");
    QTest::addColumn<QByteArray>("intact");
    QTest::addColumn<Items>("expected"); // of the intact line

    // Intact form for the two rows below: in the first the damaged copy has one digit more, in the
    // second one digit less.
    const QByteArray rt2 = "CLS   000100120010002551  000052340";
    QTest::newRow("RACETIME2 stored: digit added in the time")
        << DevRT2 << true << QByteArray("CLS   000100120010002551  0000523400") << rt2
        << Items{C(0, 12, 1, Tod(0, 0, 52.34))};
    QTest::newRow("RACETIME2 stored: digit lost in the run")
        << DevRT2 << true << QByteArray("CLS   00010012000002551  000052340") << rt2
        << Items{C(0, 12, 1, Tod(0, 0, 52.34))};
    const QByteArray rei2 = Rei2Stored(12, 2, "255", '1', "0000523400");
    // Character 38, counted from 0, is the last decimal of the time. It is a 0, so the value would
    // not change, yet the line is one short of its 49 characters and must be refused.
    QTest::newRow("REI2 stored: decimal lost")
        << DevREI2 << true << rei2.left(38) + rei2.mid(39) << rei2 << Items{C(0, 12, 2, Tod(0, 0, 52.34))};
    // Taken as a zero, the blank would give 10:15:03.456, a believable time 20 seconds too early.
    QTest::newRow("RACETIME2 online: blank for a seconds digit")
        << DevRT2 << false << Rt2(" 12", '0', "255", "10:15: 3.456") << Rt2(" 12", '0', "255", "10:15:23.456")
        << Items{M(12, Zeit, Ziel, Tod(10, 15, 23.456))};
}

void TestProtMicrogate::damagedLinesGiveNoReport()
{
    QFETCH(QString, device);
    QFETCH(bool, stored);
    QFETCH(QByteArray, damaged);
    QFETCH(QByteArray, intact);
    QFETCH(Items, expected);

    // The empty argument is the lead: these records carry their run themselves and need no heading
    // before them.
    CheckDamagedLine(device, stored, {}, damaged, intact, expected, &Describe);
}

void TestProtMicrogate::fiveRunnersThroughOnlineCapture_data()
{
    QTest::addColumn<QString>("device");
    // Selects the line layout in the test; the numbers have no meaning outside its switch.
    QTest::addColumn<int>("family");
    QTest::newRow("REI2") << DevREI2 << 0;
    QTest::newRow("RACETIME2") << DevRT2 << 1;
    QTest::newRow("REI") << DevREI << 2;
}

void TestProtMicrogate::fiveRunnersThroughOnlineCapture()
{
    QFETCH(QString, device);
    QFETCH(int, family);
    // Writes hour, minute, second and four decimals, then cuts to the length wanted: 10:15:23.4567
    // with 3 decimals is "101523456". The REI2 takes 4, the REI 3.
    const auto digits = [](double sec, int decimals) {
        const TClockParts p = ClockParts(sec);
        QString s = QStringLiteral("%1%2%3%4")
                        .arg(p.h, 2, 10, QChar(u'0'))
                        .arg(p.m, 2, 10, QChar(u'0'))
                        .arg(p.s, 2, 10, QChar(u'0'))
                        .arg(p.ten4, 4, 10, QChar(u'0'));
        return s.left(6 + decimals).toLatin1();
    };
    // The integer division drops the fourth decimal, 4567 / 10 = 456, which gives the three places
    // of the RACETIME2 in "10:15:23.456".
    const auto clock = [](double sec) {
        const TClockParts p = ClockParts(sec);
        return QStringLiteral("%1:%2:%3.%4")
            .arg(p.h, 2, 10, QChar(u'0'))
            .arg(p.m, 2, 10, QChar(u'0'))
            .arg(p.s, 2, 10, QChar(u'0'))
            .arg(p.ten4 / 10, 3, 10, QChar(u'0'))
            .toLatin1();
    };
    // Makes what the device sends for one runner. It captures by reference, which holds because it
    // is used only during the call below, while the family and both formatters still exist.
    const TRaceLines lines = [&](int n, double start, double finish) -> QByteArray {
        const QByteArray nr = QByteArray::number(n).rightJustified(3, ' ');
        switch (family) {
        // Start and finish are two lines here, told apart by the channel, and the start goes
        // first.
        case 0: return Rei2(n, "000", '0', digits(start, 4)) + "\r" + Rei2(n, "255", '0', digits(finish, 4)) + "\r";
        case 1: return Rt2(nr, '0', "000", clock(start)) + "\r" + Rt2(nr, '0', "255", clock(finish)) + "\r";
        default:
            // One line carries the whole run, so the finish goes in as the time since the start,
            // and the intermediate is zeros for none. The number needs four digits here, not
            // three.
            return Rei(QByteArray::number(n).rightJustified(4, '0'), "001", digits(start, 3), "000000000",
                       digits(finish - start, 3))
                + "\r\n";
        }
    };
    // The same expected run times hold for all three families, whether the device sends times of
    // day or a run time.
    QCOMPARE(TimeFiveRunners(device, lines), RaceRunTimes());
}

// Each _data slot is called to fill the table of the slot that shares its name and is not run as a
// test of its own. The moc output is included below because the test class exists only in this
// source file.
QTEST_MAIN(TestProtMicrogate)
#include "tst_protmicrogate.moc"
