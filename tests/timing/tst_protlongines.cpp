// The Longines TL 5005: its online and stored-result lines read alone, its line settings, the
// stored-results printout on a pseudo-terminal ending at the end line, and five runners timed
// through online capture into the file, every line begun again after an STX.
#include "DamagedLines.h"
#include "DeviceLinesSupport.h"
#include "TestSupport.h"
#include "timing/devices/DeviceRegistry.h"
#include "timing/devices/ProtLonginesTL5005.h"

#include <QTest>

using namespace std::chrono_literals;

// Literal protocol lines go through two parse functions, then through the driver on a
// pseudo-terminal, and the resulting reports are compared with expected ones by way of Describe. A
// table row pairs raw input with its reports; an empty list means that nothing may come out.
// Online lines are parsed one by one without shared state, while stored results need one
// TLonginesClassement passed from line to line, as it carries the run of the last heading and the
// end mark. The driver tests write bytes and then poll, because reports reach the queue or the
// file some time after the write.
class TestProtLongines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlineLines_data();
    void onlineLines();
    void classementLines_data();
    void classementLines();
    void lineSettings();
    void printoutOnThePtyEndsAtTheEndLine();
    void damagedLinesGiveNoReport_data();
    void damagedLinesGiveNoReport();
    void fiveRunnersThroughOnlineCapture();
};

// Counted from 0, characters 1 to 3 hold the start number, 4 to 11 the time to hundredths, 13 the
// status and 14 the channel. F012101552340030 is number 12 at 10:15:52.34, status 0, channel 3: a
// finish. Channel 1 is the start and 2 the intermediate.
void TestProtLongines::onlineLines_data()
{
    QTest::addColumn<bool>("sze");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<Items>("expected");

    // The values are streamed in the order of the columns above. Special timing defaults to off,
    // so the rows that need it name it last.
    auto row = [](const char *name, const QByteArray &line, const Items &expected, bool sze = false) {
        QTest::newRow(name) << sze << line << expected;
    };
    row("start", "F012101500000010", {M(12, Zeit, Start, Tod(10, 15, 0))});
    row("finish", "F012101552340030", {M(12, Zeit, Ziel, Tod(10, 15, 52.34))});
    row("intermediate, status 1", "F012101530000120", {M(12, Zeit, Z1, Tod(10, 15, 30))});
    row("longer line", "F012101552340030 xyz", {M(12, Zeit, Ziel, Tod(10, 15, 52.34))});
    // Blanks stand for leading zeros: "  5" is start number 5 and an hour of two blanks is 0.
    row("blank hour", "F  5  1552340030", {M(5, Zeit, Ziel, Tod(0, 15, 52.34))});
    row("disqualified with its time", "F012101552340230", {M(12, Disq, Ziel, Tod(10, 15, 52.34))});
    // Status 3 and status 4 stand without a time and report 0. The same zeros under status 0, in
    // the row "time 0", give nothing.
    row("not finished without a time", "F012000000000330", {M(12, Dnf, Ziel, 0)});
    row("cancel of the start", "F012000000000410", {M(12, Storno, Start, 0)});
    row("status 5", "F012101552340530", {});
    row("status 9", "F012101552340930", {});
    row("channel 4", "F012101552340040", {});
    row("time 0", "F012000000000030", {});
    row("start number 0", "F000101552340030", {});
    // "1 2" must be read neither as 12 nor as 1: a blank is accepted before the digits, not
    // between them.
    row("start number with a gap", "F1 2101552340030", {});
    row("hour 24", "F012241552340030", {});
    row("minute 60", "F012106052340030", {});
    row("second 60", "F012101560000030", {});
    // A wholly blank hour counts as 0, but "1 " is refused, since it could be 1 or a damaged 10 to
    // 19.
    row("blank after an hour digit", "F0121 1552340030", {});
    // Status 3 excuses a missing time, not an impossible one: hour 25 and minute 60 show that the
    // line is damaged, so its status is not believed either.
    row("garbled time, status 3: no report", "F012256052340330", {});
    row("15 characters", "F01210155234003", {});
    row("special timing: start number 0", "F000101552340030", {M(0, Zeit, Ziel, Tod(10, 15, 52.34))}, true);

    // A state line has five characters: letter, start number, one digit. A and B report at the
    // finish, C at the start, and D takes its channel from the last digit.
    row("not finished", "A0120", {M(12, Dnf, Ziel, 0)});
    row("disqualified", "B0120", {M(12, Disq, Ziel, 0)});
    row("not started", "C0120", {M(12, Dns, Start, 0)});
    row("cancel start", "D0121", {M(12, Storno, Start, 0)});
    row("cancel intermediate", "D0122", {M(12, Storno, Z1, 0)});
    row("cancel finish", "D0123", {M(12, Storno, Ziel, 0)});
    row("cancel of channel 4", "D0124", {});
    row("state line start number 0", "A0000", {});
    row("state line, special timing", "A0000", {M(0, Dnf, Ziel, 0)}, true);
    row("state line cut short", "A012", {});
    row("state line with a character added", "A01203", {});
    // The first five characters would pass as a disqualification of number 12. State lines
    // therefore need their exact length, unlike the F lines, which may carry a tail as in "longer
    // line".
    row("noise beginning like a state line", "B0123xq7", {});
    row("state line of another letter", "E0120", {});
}

void TestProtLongines::onlineLines()
{
    QFETCH(bool, sze);
    QFETCH(QByteArray, line);
    QFETCH(Items, expected);
    const TLonginesZeile z = ParseLonginesOnlineLine(line, sze);
    QCOMPARE(Describe(z.items), Describe(expected));
    // Reports and a reason for ignoring the line exclude each other. A line without reports may
    // leave the reason empty here.
    QVERIFY(z.items.empty() || z.ignored.isEmpty());
}

// A record has 19 characters between and including its two N: a three-digit field that becomes the
// first value of C, the start number in 4 to 6, the time in 7 to 14, the status in 16 and the
// channel in 17, counted from 0.
void TestProtLongines::classementLines_data()
{
    QTest::addColumn<bool>("sze");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<Items>("expected");
    QTest::addColumn<bool>("ended");

    // Seven lines give three results: the first record comes before a heading and has no run yet,
    // and the last comes after T1, which closes the printout.
    QTest::newRow("records between heading and end line")
        << false << QList<QByteArray>{"N00101200005234003N", "K   0002", "N00101200005234003N", "N00201300005300013N",
                                      "N  301400005400003N", "T1",       "N00401500005500003N"}
        << Items{C(1, 12, 2, Tod(0, 0, 52.34)), C(2, 13, 2, Tod(0, 0, 53)), C(3, 14, 2, Tod(0, 0, 54))} << true;
    // The second heading replaces the run, so number 12 gets 52.34 in run 1 and 51.34 in run 2.
    // Without T1 the printout stays open.
    QTest::newRow("a heading per run") << false
                                       << QList<QByteArray>{"K   0001", "N00101200005234003N", "K   0002",
                                                            "N00101200005134003N"}
                                       << Items{C(1, 12, 1, Tod(0, 0, 52.34)), C(1, 12, 2, Tod(0, 0, 51.34))} << false;
    // Before, a record without a time was taken as a run of no time at all.
    QTest::newRow("time 0 refused") << false << QList<QByteArray>{"K   0001", "N00101200000000003N"} << Items{}
                                    << false;
    // Status 2 is a record the device keeps from the ranking; the others are garbled records,
    // listed as refused.
    QTest::newRow("refused records") << false
                                     << QList<QByteArray>{"K   0001",
                                                          "N00101200005234023N",
                                                          "N0011 200005234003N",
                                                          "N00101225005234003N",
                                                          "N00101200006034003N",
                                                          "N00101200005234004N",
                                                          "N001012000052340",
                                                          "N0010120000523403N",
                                                          "N001012000052340003N"}
                                     << Items{Refused("N0011 200005234003N"), Refused("N00101225005234003N"),
                                              Refused("N00101200006034003N"), Refused("N00101200005234004N"),
                                              Refused("N001012000052340"),    Refused("N0010120000523403N"),
                                              Refused("N001012000052340003N")}
                                     << false;
    // Blanks after a record move no field; anything else there is a character added.
    QTest::newRow("records padded with blanks")
        << false
        << QList<QByteArray>{"K   0001", "N00101200005234003N   ", "N00201300005300013N x", "N0030140000540003N "}
        << Items{C(1, 12, 1, Tod(0, 0, 52.34)), Refused("N00201300005300013N x"), Refused("N0030140000540003N ")}
        << false;
    // A stored record may have start number 0 without special timing, where an online F line with
    // 000 gives nothing.
    QTest::newRow("start number 000 taken") << false << QList<QByteArray>{"K   0001", "N00100000005234003N"}
                                            << Items{C(1, 0, 1, Tod(0, 0, 52.34))} << false;
    // The heading decides the kind of report: the same record is a finish under run 0 and a stored
    // result under run 1, there with 0 instead of 1 as its first value.
    QTest::newRow("special timing: run 0 is a finish report")
        << true << QList<QByteArray>{"K   0000", "N00101200005234003N", "K   0001", "N00101200005234003N"}
        << Items{M(12, Zeit, Ziel, Tod(0, 0, 52.34)), C(0, 12, 1, Tod(0, 0, 52.34))} << false;
}

void TestProtLongines::classementLines()
{
    QFETCH(bool, sze);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(Items, expected);
    QFETCH(bool, ended);
    // One state for the whole row: made anew inside the loop, it would lose the heading before the
    // next record is read.
    TLonginesClassement c;
    Items got;
    for (const QByteArray &line : lines) {
        const TLonginesZeile z = ParseLonginesClassementLine(line, sze, c);
        got.insert(got.end(), z.items.begin(), z.items.end());
    }
    QCOMPARE(Describe(got), Describe(expected));
    QCOMPARE(c.ended, ended);
}

void TestProtLongines::lineSettings()
{
    for (const TDeviceTypeRow &row : TimingDeviceTypes()) {
        if (row.name != u"Longines TL 5005")
            continue;
        // Made from an empty configuration, so the values checked below come from the driver
        // itself.
        const TComProtPtr driver = row.type->Make({});
        QCOMPARE(driver->Config().line.baudRate, 9600);
        QCOMPARE(driver->Config().line.dataBits, 7);
        QVERIFY(driver->Config().line.stopBits == TSerialPortSettings::StopBits::Two);
        QVERIFY(row.type->Capabilities().ClassementHasRun);
        return;
    }
    // Reached when no registry row has the name; without it a renamed device would let the test
    // pass unchecked.
    QFAIL("not listed");
}

void TestProtLongines::printoutOnThePtyEndsAtTheEndLine()
{
    TempProgramDir programDir;
    TLogFile log(programDir.file(QStringLiteral("LOG.txt")));
    AppLog = &log;
    PtyFixture pty;
    QVERIFY(pty.isValid());
    TDeviceTypeList types;
    for (const TDeviceTypeRow &row : TimingDeviceTypes())
        types.Add(row.name, row.type);
    // The test keeps its own share of the queue, so it can read the reports that the driver puts
    // there.
    auto queue = std::make_shared<TTimeQueue>();
    TDriverConfig c;
    c.line.port = pty.portName();
    c.classementMode = true;
    c.timeGaz = true; // the pseudo-terminal runs 8 data bits only
    c.timeQueue = queue;
    c.idlePause = 10ms;
    c.receiveTimeout = 60000ms; // only the end line can complete the transfer here
    TComProtPtr driver = CreateDriver(types, QStringLiteral("Longines TL 5005"), c);
    driver->StartClassement();
    // Three records are begun but two arrive: N002013 is dropped at the STX, and the blanks after
    // the first record do no harm.
    QVERIFY(pty.write("K   0002\rN00101200005234003N  \rN002013\x02N00201300005300013N\r"));
    QTRY_COMPARE(queue->Count(), size_t(2));
    // Both records are in, yet the transfer must stay open until T1 comes.
    QVERIFY(!driver->ClassementComplete());
    QVERIFY(pty.write("T1\r"));
    QTRY_VERIFY_WITH_TIMEOUT(driver->ClassementComplete(), 3000);
    QCOMPARE(Describe(queue->TakeAll()), Describe({C(1, 12, 2, Tod(0, 0, 52.34)), C(2, 13, 2, Tod(0, 0, 53))}));
    // A new request waits for the next printout.
    driver->StartClassement();
    QVERIFY(!driver->ClassementComplete());
    // The first record precedes the heading and must not count, so run 2 of the earlier printout
    // has to be forgotten. Only the record after K   0001 makes the count 1.
    QVERIFY(pty.write("N00301400005400003N\rK   0001\rN00301400005400003N\r"));
    QTRY_COMPARE(queue->Count(), size_t(1));
    QVERIFY(!driver->ClassementComplete());
    // The driver goes while the log it may write to is still set; the pointer is cleared before
    // the log leaves scope.
    driver.reset();
    AppLog = nullptr;
}

// One character lost, changed or added: the damaged line gives no time (a stored record is
// listed as refused, with its text), the line as the device sent it gives its report. The
// device's 7N2 frame is refused by a pseudo-terminal: the GAZ4 board's 8N1 stands in.
void TestProtLongines::damagedLinesGiveNoReport_data()
{
    QTest::addColumn<bool>("stored");
    // Sent ahead of the line under test: stored records need a heading for their run, online lines
    // need nothing.
    QTest::addColumn<QByteArray>("lead");
    QTest::addColumn<QByteArray>("damaged");
    QTest::addColumn<QByteArray>("intact");
    QTest::addColumn<Items>("expected"); // of the intact line

    // Read as a leading zero, the blank would turn 52.34 seconds into a believable 2.34, so the
    // seconds must have both digits.
    QTest::newRow("time line: blank for a seconds digit")
        << false << QByteArray() << QByteArray("F0121015 2340030") << QByteArray("F012101552340030")
        << Items{M(12, Zeit, Ziel, Tod(10, 15, 52.34))};
    QTest::newRow("state line: a character added")
        << false << QByteArray() << QByteArray("A01203") << QByteArray("A0120") << Items{M(12, Dnf, Ziel, 0)};
    // The missing decimal leaves 18 characters and moves the status and channel one place forward.
    QTest::newRow("stored: a decimal lost")
        << true << QByteArray("K   0001\r") << QByteArray("N0010120000523403N") << QByteArray("N00101200005234003N")
        << Items{C(1, 12, 1, Tod(0, 0, 52.34))};
    QTest::newRow("stored: blank for a seconds digit")
        << true << QByteArray("K   0001\r") << QByteArray("N0010120000 234003N") << QByteArray("N00101200005234003N")
        << Items{C(1, 12, 1, Tod(0, 0, 52.34))};
}

void TestProtLongines::damagedLinesGiveNoReport()
{
    QFETCH(bool, stored);
    QFETCH(QByteArray, lead);
    QFETCH(QByteArray, damaged);
    QFETCH(QByteArray, intact);
    QFETCH(Items, expected);

    CheckDamagedLine(QStringLiteral("Longines TL 5005"), stored, lead, damaged, intact, expected, &Describe, true);
}

void TestProtLongines::fiveRunnersThroughOnlineCapture()
{
    TFiveRunnersRig rig;
    QVERIFY(rig.pty.isValid());
    // The pseudo-terminal runs 8 data bits only: the device is read through the board's settings.
    rig.start(QStringLiteral("Longines TL 5005"), false, true);
    QVERIFY(rig.frame->Driver());
    QByteArray bytes;
    // The STX ends its own literal because a hex escape takes in every hex digit after it: "\x02F"
    // would be the single character 0x2F.
    for (int i = 1; i <= 5; ++i) {
        // Runner 1 gets 52.11 seconds and runner 5 gets 5211 + 404, that is 56.15. The value must
        // stay below 6000 to remain valid seconds. Runner i starts at 10:0i:00, so this is also
        // the run time.
        const int hundredths = 5211 + (i - 1) * 101;
        const QByteArray nr = QByteArray::number(10 + i).rightJustified(3, '0');
        const QByteArray finish =
            "100" + QByteArray::number(i) + QByteArray::number(hundredths).rightJustified(4, '0') + "0030";
        // A line broken off and sent again after STX; the finish repeated.
        bytes += "F" + nr + "10\x02" + "F" + nr + "100" + QByteArray::number(i) + "00000010\r";
        bytes += "F" + nr + finish + "\rF" + nr + finish + "\r";
    }
    QVERIFY(rig.pty.write(bytes));
    // Polled for up to 8 seconds, as the times pass through driver and capture first. The repeated
    // finishes and broken starts must leave five plain run times.
    QTRY_COMPARE_WITH_TIMEOUT(rig.runTimes(), FiveRunTimes(), 8000);
}

// Supplies main and runs the private slots in order of declaration, each once per row of its _data
// slot. The moc include below is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestProtLongines)
#include "tst_protlongines.moc"
