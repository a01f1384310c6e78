// Damaged output of the Microgate and TAG Heuer devices: a session of each family changed, cut and
// repeated, fed in random pieces through the family's line assembly and read by each of its
// devices, online and as stored results, with and without special timing. Nothing may crash, no
// line that does not match its layout may give a report, and nothing may be a time no clock shows.
#include "timing/devices/LineAssembler.h"
#include "timing/devices/ProtMicrogate.h"
#include "timing/devices/ProtTagHeuer.h"
#include "timing/devices/ProtTagHeuer50x.h"

#include "FuzzSupport.h"

#include "core/TimeUtils.h"

#include <QTest>

#include <algorithm>
#include <functional>
#include <variant>

using namespace Fuzz;

namespace {

// The mark is the section sign, given by its code point so that it does not depend on the encoding
// of this source. Counting the columns of each field lets a layout be checked against a sample
// line from left to right.
QString Digits(int n) { return QString(n, QChar(0x00A7)); }
QString Any(int n) { return QString(n, u'?'); }

// The layouts, written down again here so that the check does not lean on the code it checks.
bool Matches(const QString &templ, const QByteArray &line) { return MatchTemplate(templ, QString::fromLatin1(line)); }

// 49 columns, as in the session's first line: the head, 17 digits, three free columns (blank
// there), the digits 255, one free column (0, C or P in the samples), the digits 1015234567 and
// ten free columns.
const QString Rei2Online = QStringLiteral("R  SO") + Digits(17) + Any(3) + Digits(3) + Any(1) + Digits(10) + Any(10);
// Also 49 columns, and stricter than Rei2Online only in the three columns that are free there. An
// online sample with blanks in them cannot pass as stored, but a line that fits here fits the
// online layout too, so the layout alone does not tell the two apart.
const QString Rei2Stored = QStringLiteral("R  SO") + Digits(23) + Any(1) + Digits(10) + Any(10);
// In " 120 25510:15:23.456  " the five digits before the first colon are 25510: a three-digit
// field and the hour stand together without a gap.
const QString Rt2Online =
    QStringLiteral("##\u00A7? ") + Digits(5) + u':' + Digits(2) + u':' + Digits(2) + u'.' + Digits(3) + Any(2);
// 18 + 2 + 9 = 29 columns without any head or padding, so it can only be compared with a line
// already cut to its record.
const QString Rt2Stored = Digits(18) + Any(2) + Digits(9);
const QString ReiLine =
    Digits(4) + Any(1) + Digits(3) + Any(1) + Digits(9) + Any(1) + Digits(9) + Any(1) + Digits(9) + Any(10);
// 30 columns. The free second column takes the blank, the D and the minus sign that the session's
// lines carry after the T.
const QString ThOnline = QStringLiteral("T?### ####\u00A7 ?\u00A7 ##:##:#\u00A7.") + Digits(6);
const QString ThRecord = QStringLiteral("R ### ####\u00A7    ##:##:#\u00A7.") + Digits(6);

bool LeadRecord(const QByteArray &r, uchar lead)
{
    // The length is tested first, so r[0] exists. The cast matters where char is signed: a lead
    // such as 0xFF would otherwise compare as -1. With the lead counted, 11 to 14 bytes are
    // accepted: "0122101552" behind its lead gives 11, "0121101500123" gives 14.
    return r.size() > 10 && r.size() <= 14 && uchar(r[0]) == lead
        && std::all_of(r.begin() + 1, r.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// What every report of a line must be, whatever the bytes were.
QString Broken(const TZeilenErgebnis &z)
{
    // A stored record refused as garbled comes alone, with the reason it was refused.
    if (z.items.size() == 1 && std::holds_alternative<TClassementSatz>(z.items[0])
        && !std::get<TClassementSatz>(z.items[0]).Unlesbar.isEmpty())
        return z.ignored.isEmpty() ? QStringLiteral("a refused record without a reason") : QString();
    // Apart from the lone refused record handled above, reports and a reason exclude each other.
    // Both being empty is fine: a line may be passed over silently.
    if (!z.items.empty() && !z.ignored.isEmpty())
        return QStringLiteral("reports and a reason to ignore the line");
    // An item is either a live report or a stored record. The std::get in the else branch throws
    // for a third alternative, so a new kind of queue item needs its own branch here.
    for (const TTimeQueueItem &item : z.items) {
        if (const auto *m = std::get_if<TZeitmeldung>(&item)) {
            if (m->StartNr < 0)
                return QStringLiteral("start number %1").arg(m->StartNr);
            // Times are fractions of a day, so 10:15:00 is about 0.427 and 23:59:59.999999 still
            // lies below 1. Written as a negated range, the test also catches NaN, for which both
            // comparisons are false.
            if (!(m->Time > 0 && m->Time < 1.0))
                return QStringLiteral("time of day %1").arg(m->Time, 0, 'f', 6);
            // Only the upper ends are compared, so NichtImZiel and Ziel have to stay the highest
            // values of their enums; a value added behind them would be reported as broken.
            if (m->Kind > TZeitmeldung::NichtImZiel || m->Channel > TZeitmeldung::Ziel)
                return QStringLiteral("kind %1, channel %2").arg(m->Kind).arg(m->Channel);
        } else {
            const auto &c = std::get<TClassementSatz>(item);
            if (c.StartNr < 0 || c.Sequence < 0 || c.Run < 0)
                return QStringLiteral("start number %1, sequence %2, run %3").arg(c.StartNr).arg(c.Sequence).arg(c.Run);
            // Unlike the time of day of a live report, zero is allowed here for both times.
            if (!(c.Time >= 0 && c.Time < 1.0) || !(c.ZielOhneStart >= 0 && c.ZielOhneStart < 1.0))
                return QStringLiteral("stored time %1").arg(c.Time, 0, 'f', 6);
        }
    }
    return {};
}

// One family: its session, its line rules and the reading of every line it assembles.
struct TFamily {
    // Goes into the seed of every input and into the recipe shown on a failure. It differs from
    // family to family, and changing it changes which inputs are tried.
    quint32 reader;
    QByteArray session;
    // Run feeds the same damaged input through each rule in turn, with a new assembler for each.
    QList<TByteRule> rules;
    // Reads one line as each device of the family does; gives what went wrong, empty when fine.
    std::function<QString(const QByteArray &line, bool sze)> read;
};

// Tests the values first and the layout second, so a broken value is named even when the line
// should not have reported at all. The layout test works one way only: a report needs a matching
// line, but a matching line may give none, for instance because its time is impossible. The line
// is shown in hex because it can hold unprintable bytes.
QString Check(const TZeilenErgebnis &z, bool matches, const char *what, const QByteArray &line)
{
    QString broken = Broken(z);
    // A live report counts in any case, a stored record only if it was not refused. A refused
    // record may therefore come from a line that fits no layout.
    const bool reports = std::any_of(z.items.begin(), z.items.end(), [](const TTimeQueueItem &item) {
        const auto *r = std::get_if<TClassementSatz>(&item);
        return !r || r->Unlesbar.isEmpty();
    });
    if (broken.isEmpty() && reports && !matches)
        broken = QStringLiteral("a report from a line that does not match");
    return broken.isEmpty() ? QString()
                            : QStringLiteral("%1: %2 -> %3").arg(what, QString::fromLatin1(line.toHex()), broken);
}

// All three devices read every line in both ways, so a REI2 line also reaches the RT2 and REI
// readers and has to fit their own layouts before they may report from it.
TFamily Microgate()
{
    TFamily f;
    f.reader = 81;
    f.session = "R  SO00000000012000000   25501015234567          \r"
                "R  SO00000000012000000   255C1015234567          \r"
                "R  SO00000000013000000   000P1016000000          \r"
                "R  SO0000000001200000200025510000523400          \r"
                " 120 25510:15:23.456  \r"
                " 12r 25510:15:24.100  \r"
                "CLS   000100120010002551  000052340\r"
                "RT2 01000100130020002551  000053000    \r"
                "0012 001 101500000 000021500 000052340          \r\n"
                "0013\t001\t235930000\t000000000\t000052340          \n";
    // Both rules are needed for the session's last line. The standard rule drops tabs and does not
    // end a line at LF, so only the CR-or-LF rule delivers that line with its tabs in place.
    f.rules = {StandardByteRule(), CrOrLfByteRule()};
    f.read = [](const QByteArray &line, bool sze) -> QString {
        TZeilenKontext k;
        k.szeMode = sze;
        // The RACETIME2's record: the last 29 characters before the blanks that pad a line.
        QByteArray unpadded = line;
        while (unpadded.endsWith(' '))
            unpadded.chop(1);
        const QByteArray tail = unpadded.right(MicrogateRT2ClassementLength);
        // The layouts are held by reference, which is sound because they are constants of this
        // file and outlive the call. The tail flag picks what the stored layout is compared with:
        // for "CLS   " and a 29-character record that is the record alone, while the parser itself
        // still gets the whole line.
        const struct {
            TMicrogateGeraet g;
            const QString &online, &stored;
            bool tail;
        } devices[] = {{TMicrogateGeraet::REI2, Rei2Online, Rei2Stored, false},
                       {TMicrogateGeraet::RT2, Rt2Online, Rt2Stored, true},
                       {TMicrogateGeraet::REI, ReiLine, ReiLine, false}};
        for (const auto &d : devices) {
            // The first fault ends the reading of this line, so the stored reading and the later
            // devices are tried only while nothing has gone wrong.
            QString e = Check(ParseMicrogateOnlineLine(d.g, line, k), Matches(d.online, line), "online", line);
            if (e.isEmpty())
                e = Check(ParseMicrogateClassementLine(d.g, line, k), Matches(d.stored, d.tail ? tail : line), "stored",
                          line);
            if (!e.isEmpty())
                return e;
        }
        return {};
    };
    return f;
}

TFamily TagHeuerText()
{
    TFamily f;
    f.reader = 82;
    // 23:59:59.999999 is the last microsecond of a day and must stay below 1.0. The name line and
    // "S 002" fit neither layout, so they must give no report.
    f.session = "T 001    12  1 10:15:00.123456\r"
                "T 002    12  2 10:15:52.340000\r"
                "TD003    12  4 10:15:52.340000\r"
                "xxxxT 004    12  3 10:15:40.000000\r"
                "T-005    13  4 23:59:59.999999\r"
                "TAG HEUER 705\r"
                "S 002\r"
                "R 001    12    00:00:52.340000\r"
                "R 002     0    00:00:53.000000\r";
    f.rules = {StandardByteRule()};
    f.read = [](const QByteArray &line, bool sze) -> QString {
        TZeilenKontext k;
        k.szeMode = sze;
        // Only the end of the line is matched, so "xxxxT 004 ..." counts as an online line in
        // spite of the four characters before it. A stored record below has to match as a whole.
        const bool online = line.size() >= TagHeuerLineLength && Matches(ThOnline, line.right(TagHeuerLineLength));
        for (const TTagHeuerGeraet g : {TTagHeuerGeraet::TH520, TTagHeuerGeraet::TH705, TTagHeuerGeraet::TH605}) {
            const QString e = Check(ParseTagHeuerOnlineLine(g, line, k), online, "online", line);
            if (!e.isEmpty())
                return e;
        }
        // Starts at 0 for each line, so no line depends on an earlier one here. The parser may
        // write to it, and the range is checked even if the line gave no report.
        int run = 0;
        const TZeilenErgebnis z = ParseTagHeuerClassementLine(line, k, run);
        if (run < 0 || run > 999)
            return QStringLiteral("run %1").arg(run);
        return Check(z, Matches(ThRecord, line), "stored", line);
    };
    return f;
}

// The reader of this family has a memory, held by shared pointers: copies of the TFamily share it,
// and it runs on over inputs, rules and both settings of sze. Only another call of this function
// starts with an empty buffer and start number 0.
TFamily TagHeuerLeadByte()
{
    TFamily f;
    f.reader = 83;
    // Builds the binary records from numbers because they contain zero bytes, at which a plain
    // string literal would end when turned into a QByteArray.
    const auto b = [](std::initializer_list<int> bytes) {
        QByteArray out;
        for (const int x : bytes)
            out += char(x);
        return out;
    };
    // A lead byte at the end of one literal belongs to the record in the next. The literals are
    // split there because the digits that follow would otherwise be taken into the hex escape.
    f.session = "\r\n\xFF"
                "0121101500123\r\xFF"
                "012210155234\r\xFF"
                "0122101552\r"
                "\xFA"
                "0121101500000\r\xFA"
                "0122101552340\r\xD2"
                "0131101600000\r"
        + b({0xFA, 0x01, 0x28, 0, 0, 0, 0, 0, 0x0D, 0xFA, 0xDD, 0x00, 0x10, 0x00, 0x05, 0x23, 0x45, 0x0D,
             0xFA, 0x01, 0x0D, 0, 0, 0, 0, 0, 0x0D, 0xD2, 0xFF, 0,    0,    0,    0,    0,    0,    0x0D});
    // The binary records may hold 0x0D as data: the one starting 0xFA, 0x01, 0x0D would be cut
    // short by a rule that ends at the first CR. The fixed-length rule counts bytes instead.
    f.rules = {LeadByteRule({TagHeuerOnlineLead}), LeadByteRule({TagHeuer502ClassementLead, TagHeuer505TimeLead}, 0),
               FixedLengthLeadByteRule({TagHeuer502ClassementLead, TagHeuer505TimeLead}, TagHeuer505RecordLength)};
    // The 502's buffer and the 505's start number last over the lines of a session.
    f.read = [buffer = std::make_shared<std::vector<TSpeicherZeit>>(),
              startNr = std::make_shared<int>(0)](const QByteArray &line, bool sze) -> QString {
        TZeilenKontext k;
        k.szeMode = sze;
        QString e = Check(ParseTagHeuer50xOnlineRecord(line, k), LeadRecord(line, TagHeuerOnlineLead), "online", line);
        if (e.isEmpty())
            e = Check(ParseTagHeuer502ClassementRecord(line, k, *buffer), LeadRecord(line, TagHeuer502ClassementLead),
                      "502", line);
        if (e.isEmpty()) {
            // The length is compared first, which makes line[0] and line[1] valid. A record with
            // 0x01 in second place, such as 0xFA, 0x01, 0x28, may change the start number but must
            // not give a report.
            const bool record = line.size() == TagHeuer505RecordLength && uchar(line[1]) == 0xDD
                && (uchar(line[0]) == TagHeuer505TimeLead || uchar(line[0]) == TagHeuer502ClassementLead);
            e = Check(ParseTagHeuer505ClassementRecord(line, k, *startNr), record, "505", line);
        }
        // Checked after every line, with or without a report, because the number is kept and
        // handed to the parser again with the next line.
        if (*startNr < 0 || *startNr > 999)
            return QStringLiteral("505 start number %1").arg(*startNr);
        if (e.isEmpty()) {
            TZeilenErgebnis delivered;
            for (const TClassementSatz &r : SpeicherLaeufe(*buffer))
                delivered.items.emplace_back(r);
            // The runs come from everything buffered so far and not from this line, so there is no
            // layout to compare with; true leaves only the value checks in force.
            e = Check(delivered, true, "502 delivery", line);
        }
        return e;
    };
    return f;
}

} // namespace

class TestFuzzDeviceLinesMgTag : public QObject {
    Q_OBJECT
private slots:
    TORVANA_FUZZ_KINDS(microgate)
    TORVANA_FUZZ_KINDS(tagHeuerText)
    TORVANA_FUZZ_KINDS(tagHeuerLeadByte)

    void microgate(int kind) { Run(Microgate(), kind); }
    void tagHeuerText(int kind) { Run(TagHeuerText(), kind); }
    void tagHeuerLeadByte(int kind) { Run(TagHeuerLeadByte(), kind); }

    // One byte of a valid line changed at every place to every value: whatever still gives a
    // report matches its layout and holds a time of day.
    // A RACETIME2 may pad its records with blanks and put any head before them: each gives the
    // record the bare one gives.
    void racetime2PaddedRecordsReadAsTheBareOne()
    {
        const QByteArray record = "000100120010002551  000052340";
        for (const bool sze : {false, true}) {
            TZeilenKontext k;
            k.szeMode = sze;
            const TZeilenErgebnis bare = ParseMicrogateClassementLine(TMicrogateGeraet::RT2, record, k);
            // Without this check two empty results would be equal below and the test would pass
            // without having read a record.
            QVERIFY(bare.items.size() == 1 && bare.ignored.isEmpty());
            // The head "9" is a digit directly before the record: the parser must count the
            // record's columns from the end and cannot look for its first digit.
            for (const QByteArray &head : {QByteArray(), QByteArray("CLS   "), QByteArray("RT2 01"), QByteArray("9")}) {
                for (int pad = 0; pad <= 12; ++pad) {
                    const QByteArray line = head + record + QByteArray(pad, ' ');
                    const TZeilenErgebnis z = ParseMicrogateClassementLine(TMicrogateGeraet::RT2, line, k);
                    QVERIFY2(z.ignored.isEmpty() && z.items == bare.items, line.constData());
                }
            }
        }
    }

    void everyByteOfAValidLine_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("REI2") << 0 << QByteArray("R  SO00000000012000000   25501015234567          ");
        QTest::newRow("RACETIME2") << 0 << QByteArray(" 120 25510:15:23.456  ");
        QTest::newRow("REI") << 0 << QByteArray("0012 001 101500000 000021500 000052340          ");
        QTest::newRow("TAG Heuer line") << 1 << QByteArray("T 002    12  2 10:15:52.340000");
        QTest::newRow("TAG Heuer record") << 1 << QByteArray("R 001    12    00:00:52.340000");
        // The lines stand here without their line end, as an assembler delivers them, because they
        // go straight to the reader.
        QTest::newRow("TAG Heuer online record") << 2
                                                 << QByteArray("\xFF"
                                                               "0121101500123");
        // The explicit length of 8 keeps the bytes behind the first zero.
        QTest::newRow("TAG Heuer 505 record") << 2 << QByteArray("\xFA\xDD\x00\x10\x00\x05\x23\x45", 8);
    }
    void everyByteOfAValidLine()
    {
        QFETCH(int, family);
        QFETCH(QByteArray, line);
        // The family column is the index used here. The family is built once for each row, so the
        // lead-byte reader carries its buffer and start number through all the changes of that
        // row.
        const TFamily f = family == 0 ? Microgate() : family == 1 ? TagHeuerText() : TagHeuerLeadByte();
        for (qsizetype at = 0; at < line.size(); ++at) {
            for (int b = 0; b < 256; ++b) {
                QByteArray changed = line;
                changed[at] = char(b);
                for (const bool sze : {false, true}) {
                    // For a line of 30 characters this makes 30 * 256 * 2 = 15360 readings.
                    const QString e = f.read(changed, sze);
                    QVERIFY2(e.isEmpty(), qPrintable(e));
                }
            }
        }
    }

private:
    // Being outside the slots section, this is not run as a test by itself. It takes each damaged
    // input through assembly first and reading afterwards.
    void Run(const TFamily &family, int kind)
    {
        for (int i = 0; i < KindInputs(); ++i) {
            // One generator decides the damage, the piece sizes and the pauses, so a seed replays
            // the whole input. An extra draw anywhere shifts everything drawn after it.
            TMutator m(Seed(family.reader, kind, i));
            const QByteArray input = m.Mutate(family.session, TMutation(kind));
            const QByteArray recipe = Recipe(family.reader, kind, i);
            const TInputClock clock;
            for (const TByteRule &rule : family.rules) {
                auto now = TDeviceClock::time_point{};
                TLineAssembler assembler(rule, std::chrono::milliseconds(500), now);
                QList<QByteArray> lines;
                for (qsizetype at = 0; at < input.size();) {
                    // The + 1 keeps a piece from being empty, which would leave the loop standing
                    // still.
                    const qsizetype n = std::min<qsizetype>(input.size() - at, m.Below(40) + 1);
                    // 700 ms is longer than the 500 ms of silence given to the assembler, 5 ms is
                    // shorter, so a pause may fall inside a line and cost its beginning.
                    now += std::chrono::milliseconds(m.Below(8) == 0 ? 700 : 5); // now and then a pause
                    assembler.Idle(now);
                    assembler.Feed(input.constData() + at, n, now, [&](QByteArray &line) { lines << line; });
                    at += n;
                }
                // The lines are collected before they are read, so each setting of sze gets the
                // whole session in its order, as a reader with a memory needs.
                for (const bool sze : {false, true}) {
                    for (const QByteArray &line : lines) {
                        QVERIFY2(line.size() <= TLineAssembler::MaxLineLength, recipe.constData());
                        const QString e = family.read(line, sze);
                        QVERIFY2(e.isEmpty(), (recipe + ' ' + e.toUtf8()).constData());
                    }
                }
            }
            QVERIFY2(clock.ElapsedMs() < kInputLimitMs, (recipe + " took too long").constData());
        }
    }
};

QTEST_MAIN(TestFuzzDeviceLinesMgTag)
#include "tst_fuzz_devicelines_mgtag.moc"
