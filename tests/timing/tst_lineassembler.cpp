// Line assembly fed with bytes and a clock of the test's own: framing, noise, silence, repeats.
#include "timing/devices/LineAssembler.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// Unscoped so that a value converts to the int of the test's data column; MakeRule casts it back.
enum Rule { Standard, CrOrLf, StxRestart, LeadByte };

// Standard leaves the switch for the return at the end, which also serves any number outside the
// enum. The lead byte 255 is the \xff of the data rows.
TByteRule MakeRule(int rule)
{
    switch (Rule(rule)) {
    case CrOrLf: return CrOrLfByteRule();
    case StxRestart: return StxRestartByteRule();
    case LeadByte: return LeadByteRule({255});
    case Standard: break;
    }
    return StandardByteRule();
}

// Steps: bytes as they arrive together; "+N" lets N ms pass silently before the next bytes,
// "~N" lets N ms pass with the idle check running, as the driver's loop does.
QByteArrayList Run(int rule, const QByteArrayList &steps)
{
    // Time starts at the clock's zero and moves only by the steps, so the results do not depend on
    // the speed of the machine.
    TDeviceClock::time_point now{};
    TLineAssembler a(MakeRule(rule), 2000ms, now);
    QByteArrayList lines;
    for (const QByteArray &s : steps) {
        // A step of one character is fed as data even if it is + or ~. A longer one that starts
        // with either is taken as a pause and cannot be used as data.
        if (s.size() > 1 && (s[0] == '+' || s[0] == '~')) {
            now += std::chrono::milliseconds(s.mid(1).toInt());
            // Without the idle check the assembler learns of the silence only from the time passed
            // with the next Feed, which is the other way a partial line has to be dropped.
            if (s[0] == '~')
                a.Idle(now);
            continue;
        }
        a.Feed(s, now, [&](QByteArray &line) { lines << line; });
        // Each arrival adds 1 ms to the pauses. With the limit of 2000 ms, "~1990" after one piece
        // makes a gap of 1991 ms and keeps the line, while "~2001" makes 2002 ms and drops it.
        now += 1ms;
    }
    return lines;
}

} // namespace

class TestLineAssembler : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void assemblesLines_data();
    void assemblesLines();
    void handlerRewriteIsWhatTheNextLineIsComparedWith();
    void overlongLineIsDroppedWholeAndTheNextOneCounts();
};

void TestLineAssembler::assemblesLines_data()
{
    QTest::addColumn<int>("rule");
    QTest::addColumn<QByteArrayList>("steps");
    QTest::addColumn<QByteArrayList>("lines");

    QTest::newRow("one line") << int(Standard) << QByteArrayList{"S 0001 10:00:00.0000\r"}
                              << QByteArrayList{"S 0001 10:00:00.0000"};
    QTest::newRow("split over many reads")
        << int(Standard) << QByteArrayList{"S 0", "00", "1 10:0", "0:00.00", "00", "\r"}
        << QByteArrayList{"S 0001 10:00:00.0000"};
    QTest::newRow("two lines in one read") << int(Standard) << QByteArrayList{"A\rB\r"} << QByteArrayList{"A", "B"};
    QTest::newRow("CR LF gives one line") << int(Standard) << QByteArrayList{"A\r\nB\r\n"} << QByteArrayList{"A", "B"};
    // An empty line is not delivered, and the second CR after A does not deliver A again.
    QTest::newRow("CR alone does nothing")
        << int(Standard) << QByteArrayList{"\r\r", "A\r", "\r"} << QByteArrayList{"A"};
    // The length of 10 is needed because of the zero byte in the middle. The literals are split so
    // that A, B and C, being hex digits, do not join the escapes before them.
    QTest::newRow("noise dropped") << int(Standard)
                                   << QByteArrayList{QByteArray("\x01"
                                                                "A\x7f\xff"
                                                                "B\x00"
                                                                "C\tD\r",
                                                                10)}
                                   << QByteArrayList{"ABCD"};
    // Only the line directly before counts as a repeat, so the A after B is delivered again.
    QTest::newRow("repeat not handled") << int(Standard) << QByteArrayList{"A\r", "A\r", "B\r", "A\r"}
                                        << QByteArrayList{"A", "B", "A"};
    QTest::newRow("partial line dropped after silence")
        << int(Standard) << QByteArrayList{"XY", "~2001", "A\r"} << QByteArrayList{"A"};
    QTest::newRow("silence noticed when the next bytes come")
        << int(Standard) << QByteArrayList{"XY", "+2001", "A\r"} << QByteArrayList{"A"};
    QTest::newRow("short pause keeps the line")
        << int(Standard) << QByteArrayList{"XY", "~1990", "Z\r"} << QByteArrayList{"XYZ"};
    // Dropping the unfinished A does not clear the memory of the last delivered line, so the next
    // complete A is still a repeat.
    QTest::newRow("repeat after a dropped partial line still not handled")
        << int(Standard) << QByteArrayList{"A\r", "A", "~2500", "A\r"} << QByteArrayList{"A"};
    // This rule keeps the tab that the standard rule drops, and the LF after a CR gives no empty
    // line.
    QTest::newRow("LF ends a line where CR or LF do")
        << int(CrOrLf) << QByteArrayList{"A\nB\r\nC\tD\r"} << QByteArrayList{"A", "B", "C\tD"};
    QTest::newRow("STX restarts the line") << int(StxRestart)
                                           << QByteArrayList{"garb\x02"
                                                             "A\r",
                                                             "B\x02"
                                                             "C\r"}
                                           << QByteArrayList{"A", "C"};
    // Bytes before the lead are dropped, and so is 0x01 inside the record, but 0xfe is kept
    // although the standard rule drops 0xff as noise.
    QTest::newRow("record starts at the lead byte") << int(LeadByte)
                                                    << QByteArrayList{"\r\nxx\xff"
                                                                      "123\x01"
                                                                      "4\xfe\r"}
                                                    << QByteArrayList{"\xff"
                                                                      "1234\xfe"};
    // Unlike STX, a second lead byte does not start the record again.
    QTest::newRow("lead byte inside a record is data") << int(LeadByte)
                                                       << QByteArrayList{"\xff"
                                                                         "1\xff"
                                                                         "2\r"}
                                                       << QByteArrayList{"\xff"
                                                                         "1\xff"
                                                                         "2"};
}

void TestLineAssembler::assemblesLines()
{
    QFETCH(int, rule);
    QFETCH(QByteArrayList, steps);
    QFETCH(QByteArrayList, lines);
    QCOMPARE(Run(rule, steps), lines);
}

void TestLineAssembler::handlerRewriteIsWhatTheNextLineIsComparedWith()
{
    TLineAssembler a(StandardByteRule(), 2000ms, {});
    QByteArrayList seen;
    // The handler takes the line by reference, so what it writes there is what the assembler
    // remembers.
    const auto handler = [&](QByteArray &line) {
        seen << line;
        if (line == "RAW")
            line = "COOKED";
    };
    // RAW is handled and becomes COOKED, the COOKED that follows is then a repeat and is skipped,
    // and the second RAW differs from COOKED and is handled. Comparing with the raw bytes would
    // have let all three through.
    a.Feed("RAW\rCOOKED\rRAW\r", {}, handler);
    QCOMPARE(seen, (QByteArrayList{"RAW", "RAW"}));
    QCOMPARE(a.LastLine(), QByteArray("COOKED"));
}

void TestLineAssembler::overlongLineIsDroppedWholeAndTheNextOneCounts()
{
    TLineAssembler a(StandardByteRule(), 2000ms, {});
    QByteArrayList seen;
    const auto handler = [&](QByteArray &line) { seen << line; };
    // Neither the first part of the long line nor its last ten bytes may appear as a line;
    // assembly starts again only after its CR.
    a.Feed(QByteArray(TLineAssembler::MaxLineLength + 10, 'x') + "\rA\r", {}, handler);
    QCOMPARE(seen, QByteArrayList{"A"});
    // Counts lines, not the bytes beyond the limit.
    QCOMPARE(a.OverlongLines(), 1);
    // A line exactly at the limit is a line.
    seen.clear();
    a.Feed(QByteArray(TLineAssembler::MaxLineLength, 'y') + "\r", {}, handler);
    QCOMPARE(seen, QByteArrayList{QByteArray(TLineAssembler::MaxLineLength, 'y')});
}

// No application object is needed, since the test brings its own clock and uses no event loop.
QTEST_APPLESS_MAIN(TestLineAssembler)
#include "tst_lineassembler.moc"
