// Damaged output of the ALGE TdC 4000, S3, S4 and Comet: a session of each device's lines changed,
// cut and repeated, fed in random pieces through the line assembly and read by every line
// function. Nothing may crash, every report must be one a clock can show, and a line that is not
// of the device's layout gives nothing.
#include "DeviceFuzzSupport.h"
#include "core/TimeUtils.h"
#include "timing/devices/DeviceLineFields.h"
#include "timing/devices/ProtAlgeFamilie.h"

#include <QTest>

#include <algorithm>

using namespace Fuzz;
using DeviceFuzz::Broken;

namespace {

const QByteArray kSession = "012.    00:00:12\r"
                            "012.    00:00:12.3\r"
                            "012C    00:00:52.123\r"
                            "012.    00:00:53.0\r"
                            "  7A    00:00:21.500\r"
                            "  7B    00:00:31.5\r"
                            "013C    00:00:53.123   \r"
                            "013.    00:00:54.0  \r"
                            "  1.\r"
                            " 12 LZ 00:00:52.12\r"
                            "    LZ 00:00:51.80\r"
                            " 14 LZ 00:00:54.00    \r"
                            "  2.\r"
                            " 13 C2 00:00:20.50\r"
                            "ALGE S3\r"
                            "0001 SZ  10:15:00.120\r"
                            "0002 ZZ  10:15:52.340\r"
                            " TA         0:00    \r"
                            " TB        00:52.340\r"
                            "0001 K00 10:15:00.123\r"
                            "0002 K09 10:15:52.456\r"
                            "0003 K01 10:15:53.456   \r"
                            "0005  A  00:00:52.340\r"
                            "0006 SZ  10:16:00.000\r"
                            "0121   010:15:00.123\r"
                            "0124   010:15:52.456\r"
                            "2348   110:16:01.000\r"
                            "0121 L 010:15:00.123\r"
                            "0125   010:15:53.000\r";

bool TdC4000Shape(const QByteArray &l)
{
    return l.size() >= 16 && QByteArrayView(".ABC").contains(l[3]) && l.mid(4, 4) == "    ";
}

bool TdC4000RecordShape(const QByteArray &l)
{
    static const QList<QByteArray> tags = {" *", "LZ", "C2", "C3"};
    return l.size() >= 17 && l[3] == ' ' && l[6] == ' ' && tags.contains(l.mid(4, 2)) && l[15] == '.';
}

bool S3Shape(const QByteArray &l)
{
    static const QList<QByteArray> types = {" TA", " TB", " SZ", " ZZ"};
    return types.contains(l.left(3)) || (l.size() >= 7 && (l.mid(4, 3) == " SZ" || l.mid(4, 3) == " ZZ"));
}

// Up to three decimals, the most the stopwatch sends, then blanks at most: a fourth digit is one
// added, and reading past it would give a wrong time.
bool S4Shape(const QByteArray &l)
{
    if (!(l.size() >= 19 && l[4] == ' ' && l[8] == ' ' && l[17] == '.'))
        return false;
    qsizetype end = 18;
    while (end < l.size() && l[end] >= '0' && l[end] <= '9')
        ++end;
    return end - 18 <= 3 && std::all_of(l.begin() + end, l.end(), [](char c) { return c == ' '; });
}

bool CometShape(const QByteArray &l) { return l.size() == 20 && l[6] == ' ' && l[16] == '.'; }

} // namespace

class TestFuzzAlgeFamilie : public QObject {
    Q_OBJECT
private slots:
    TORVANA_FUZZ_KINDS(damagedSession)

    void damagedSession(int kind)
    {
        const TByteRule rules[] = {StandardByteRule(), CrOrLfByteRule()};
        for (int i = 0; i < KindInputs(); ++i) {
            TMutator m(Seed(71, kind, i), {}, true);
            const QByteArray input = m.Mutate(kSession, TMutation(kind));
            const QByteArray recipe = Recipe(71, kind, i);
            const TInputClock clock;
            for (const TByteRule &rule : rules) {
                const QList<QByteArray> lines = DeviceFuzz::Lines(input, rule, m);
                for (const bool sze : {false, true}) {
                    TTdC4000Stand stand;
                    TTdC4000Classement classement;
                    TS3Stand s3;
                    s3.splitMode = !sze;
                    TCometPuffer puffer;
                    QByteArray last;
                    for (const QByteArray &line : lines) {
                        auto check = [&](const char *what, const TAlgeZeile &z, bool shape) {
                            QString broken = Broken(z.items, z.ignored);
                            if (broken.isEmpty() && DeviceFuzz::Reports(z.items) && !shape)
                                broken = QStringLiteral("a report from a line of another layout");
                            QVERIFY2(broken.isEmpty(),
                                     (recipe + ' ' + what + ": " + line + " -> " + broken.toUtf8()).constData());
                        };
                        check("TdC 4000", ParseTdC4000OnlineLine(line, last, sze, stand), TdC4000Shape(line));
                        QVERIFY(stand.displayDecimals == 0 || stand.displayDecimals == 1);
                        QVERIFY(stand.timeDecimals >= 0 && stand.timeDecimals <= 3);
                        check("TdC 4000 stored", ParseTdC4000ClassementLine(line, sze, classement),
                              TdC4000RecordShape(line));
                        check("S3", ParseS3Line(line, s3), S3Shape(line));
                        check("S4", ParseS4Line(line), S4Shape(line));
                        check("Comet", ParseCometOnlineLine(line, sze), CometShape(line));
                        bool added = false;
                        check("Comet stored", puffer.Add(line, sze, added), CometShape(line));
                        last = line;
                    }
                    const std::vector<TTimeQueueItem> delivered = puffer.Deliver();
                    const QString broken = Broken(delivered, {});
                    QVERIFY2(broken.isEmpty(), (recipe + " Comet delivery: " + broken.toUtf8()).constData());
                }
            }
            QVERIFY2(clock.ElapsedMs() < kInputLimitMs, (recipe + " took too long").constData());
        }
    }

    // One character of a valid line changed at every place to every byte: whatever still reads as
    // a report holds a time of day.
    void everyCharacterOfEachDevicesLine()
    {
        const QByteArray lines[] = {"012C    00:00:52.123", "0002 ZZ  10:15:52.340", "0002 K09 10:15:52.456",
                                    "0124   010:15:52.456"};
        for (const QByteArray &valid : lines) {
            for (qsizetype at = 0; at < valid.size(); ++at) {
                for (int b = 0; b < 256; ++b) {
                    QByteArray line = valid;
                    line[at] = char(b);
                    TTdC4000Stand stand;
                    TS3Stand s3;
                    for (const TAlgeZeile &z : {ParseTdC4000OnlineLine(line, {}, false, stand), ParseS3Line(line, s3),
                                                ParseS4Line(line), ParseCometOnlineLine(line, false)}) {
                        const QString broken = Broken(z.items, z.ignored);
                        QVERIFY2(broken.isEmpty(), (line + " -> " + broken.toUtf8()).constData());
                    }
                }
            }
        }
    }

    // A digit added at any place of a line whose fields stand at fixed places (the S3's, the S4's, the TdC
    // 4000's, the Comet's) moves a field or gives a decimal more than the device sends: no report.
    void aDigitAddedGivesNoReport()
    {
        const QByteArray lines[] = {"0002 K09 10:15:52.456", "0005  A  00:00:52.340  ", "012C    00:00:52.123",
                                    "0124   010:15:52.456",  "0001 SZ  10:15:00.120",   " TB        00:52.340"};
        for (const QByteArray &valid : lines) {
            for (qsizetype at = 0; at <= valid.size(); ++at) {
                for (char digit = '0'; digit <= '9'; ++digit) {
                    QByteArray line = valid;
                    line.insert(at, digit);
                    TTdC4000Stand stand;
                    TS3Stand s3;
                    for (const TAlgeZeile &z : {ParseS4Line(line), ParseTdC4000OnlineLine(line, {}, false, stand),
                                                ParseCometOnlineLine(line, false), ParseS3Line(line, s3)})
                        QVERIFY2(!DeviceFuzz::Reports(z.items), line.constData());
                }
            }
        }
    }

    // The device reading of a time field against the shared parser: what it reads the shared one
    // reads as the same time to the bit; it refuses more (a blank inside the time, anything but
    // digits after the point).
    void timeFieldReadsAsTheSharedParserDoes()
    {
        const QByteArray fields[] = {"10:15:52.456",     "00:00:12.3", " 9:05:01.0000", "      52.34",
                                     "23:59:59.9999999", "10:15:52.",  "  :  :  .12",   "00:00:1"};
        const char alphabet[] = "0123456789 :.-+e,x9";
        for (int i = 0; i < 20 * KindInputs(); ++i) {
            TMutator m(Seed(73, 0, i));
            QByteArray field = fields[size_t(m.Below(int(std::size(fields))))];
            const int changes = m.Below(4);
            for (int k = 0; k < changes && !field.isEmpty(); ++k)
                field[m.Below(int(field.size()))] = alphabet[m.Below(int(sizeof alphabet) - 1)];
            if (m.Below(4) == 0)
                field.truncate(m.Below(int(field.size()) + 1));
            double fast = -1, shared = -1;
            QString why;
            const bool fastOk = ReadDeviceTime(field, fast, why);
            bool sharedOk = true;
            try {
                shared = ParseDeviceTime(QString::fromLatin1(field));
            } catch (const std::exception &) {
                sharedOk = false;
            }
            if (fastOk) {
                QVERIFY2(sharedOk, field.constData());
                QVERIFY2(fast == shared, field.constData());
            }
            // The byte matcher against the shared one, on templates of every rule, on the whole
            // field and on its start.
            for (const QByteArray &templ :
                 {QByteArray("##:##:#\xA7.\xA7"), QByteArray("&0?: \xA7"), QByteArray("##:##:#\xA7.\xA7\xA7\xA7")}) {
                const QString text = QString::fromLatin1(templ);
                const bool whole = MatchTemplate(text, QString::fromLatin1(field));
                QVERIFY2(MatchBytes(templ, field) == whole, field.constData());
                const bool start =
                    field.size() >= templ.size() && MatchTemplate(text, QString::fromLatin1(field.left(templ.size())));
                QVERIFY2(MatchBytes(templ, field, TTemplateFit::LineStart) == start, field.constData());
            }
        }
    }
};

QTEST_MAIN(TestFuzzAlgeFamilie)
#include "tst_fuzz_algefamilie.moc"
