// Damaged device output: the bytes of an ALGE session changed, cut and repeated, fed in random
// pieces through every line rule and then read as online and stored-result lines by each ALGE
// device. Nothing may crash, and nothing a line gives may be a time no clock shows.
#include "DeviceFuzzSupport.h"
#include "timing/devices/LineAssembler.h"
#include "timing/devices/ProtAlgeTdC8000.h"

#include "FuzzSupport.h"

#include <QTest>

#include <variant>

using namespace Fuzz;

namespace {

const QByteArray kSession = "ALGE TIMING  TdC 8001\r"
                            "i   7 C0  10:14:05.1200   \r"
                            "p   7 C2  10:14:35.0000   \r"
                            "   12 C1  10:15:23.4567   \r"
                            "   12 C1  10:15:23.4567 xy\r"
                            "c  12 C2   9:05:01.0000   \r"
                            "d  12 C3  10:00:00.0001   \r"
                            "   12 C1  00:00:03.1200   \r"
                            "    5 C1        52.3400xy \r"
                            "  101 RT  00:01:23.4500   \r"
                            "n  13\r"
                            "CLASSEMENT  RUN 1\r"
                            " 0012 RT  00:00:52.3400       3\r"
                            "i0000 MT  00:00:50.0000\r"
                            " 0013 C2  00:00:20.5000\r"
                            " 0014 RT  00:00:54.45      \r"
                            " 0015 RT  00:00:55.4500 xy  \r"
                            " 0016 RT  00:00:56.45         4   \r"
                            "?0013 C0  10:00:00.0000\r"
                            "i0013 C1  10:00:52.0000\n"
                            "\x02 0014 RT  00:00:54.0000\r"
                            "ALGE TIMING\r";

struct TRule {
    const char *name;
    TByteRule rule;
    bool tab;            // TAB is text
    uchar lowest = 32;   // the smallest byte a line may hold besides TAB
    bool highOk = false; // bytes above 126 may be kept
};

QList<TRule> Rules()
{
    return {{"standard", StandardByteRule(), false},
            {"CR or LF", CrOrLfByteRule(), true},
            {"STX restart", StxRestartByteRule(), false},
            {"lead byte", LeadByteRule({uchar(' '), uchar('i'), uchar('c')}), false, 32, true}};
}

// What every report of a line must be, whatever the bytes were.
QString Broken(const TAlgeZeile &z)
{
    // A stored record refused as garbled comes alone, with the reason it was refused.
    if (z.items.size() == 1 && std::holds_alternative<TClassementSatz>(z.items[0])
        && !std::get<TClassementSatz>(z.items[0]).Unlesbar.isEmpty())
        return z.ignored.isEmpty() ? QStringLiteral("a refused record without a reason") : QString();
    if (!z.items.empty() && !z.ignored.isEmpty())
        return QStringLiteral("reports and a reason to ignore the line");
    for (const TTimeQueueItem &item : z.items) {
        if (const auto *m = std::get_if<TZeitmeldung>(&item)) {
            if (m->StartNr < 0)
                return QStringLiteral("start number %1").arg(m->StartNr);
            if (!(m->Time >= 0 && m->Time < 1.0))
                return QStringLiteral("time of day %1").arg(m->Time, 0, 'f', 6);
            if (m->Kind > TZeitmeldung::NichtImZiel || m->Channel > TZeitmeldung::Anzeige)
                return QStringLiteral("kind %1, channel %2").arg(m->Kind).arg(m->Channel);
        } else {
            const auto &c = std::get<TClassementSatz>(item);
            if (c.StartNr < 0 || c.Sequence < 0)
                return QStringLiteral("start number %1, sequence %2").arg(c.StartNr).arg(c.Sequence);
            if (!(c.Time >= 0 && c.Time < 1.0))
                return QStringLiteral("stored time %1").arg(c.Time, 0, 'f', 6);
        }
    }
    return {};
}

} // namespace

class TestFuzzDeviceLines : public QObject {
    Q_OBJECT
private slots:
    TORVANA_FUZZ_KINDS(damagedSession)

    void damagedSession(int kind)
    {
        const QList<TRule> rules = Rules();
        const TAlgeGeraet geraete[] = {TAlgeGeraet::TdC8000, TAlgeGeraet::TdC8000Netto, TAlgeGeraet::Timy};
        for (int i = 0; i < KindInputs(); ++i) {
            TMutator m(Seed(70, kind, i));
            const QByteArray input = m.Mutate(kSession, TMutation(kind));
            const QByteArray recipe = Recipe(70, kind, i);
            const TInputClock clock;
            for (const TRule &r : rules) {
                auto now = TDeviceClock::time_point{};
                TLineAssembler assembler(r.rule, std::chrono::milliseconds(500), now);
                QList<QByteArray> lines;
                for (qsizetype at = 0; at < input.size();) {
                    const qsizetype n = std::min<qsizetype>(input.size() - at, m.Below(40) + 1);
                    now += std::chrono::milliseconds(m.Below(8) == 0 ? 700 : 5); // now and then a pause
                    assembler.Idle(now);
                    assembler.Feed(input.constData() + at, n, now, [&](QByteArray &line) { lines << line; });
                    at += n;
                }
                for (qsizetype k = 0; k < lines.size(); ++k) {
                    const QByteArray &line = lines[k];
                    QVERIFY2(line.size() <= TLineAssembler::MaxLineLength, recipe.constData());
                    QVERIFY2(k == 0 || line != lines[k - 1], (recipe + " repeats a line: " + r.name).constData());
                    for (const char ch : line) {
                        const uchar b = uchar(ch);
                        const bool ok = (b >= r.lowest && (b <= 126 || r.highOk)) || (r.tab && b == '\t');
                        QVERIFY2(ok, (recipe + " keeps byte " + QByteArray::number(b) + ": " + r.name).constData());
                    }
                }
                for (const TAlgeGeraet g : geraete) {
                    for (const bool sze : {false, true}) {
                        TAlgeKontext kontext;
                        kontext.szeMode = sze;
                        kontext.runDisplay = true;
                        int stand = AusserhalbClassement;
                        QByteArray last;
                        for (const QByteArray &line : lines) {
                            const QString online = Broken(ParseAlgeOnlineLine(g, line, last, kontext));
                            QVERIFY2(online.isEmpty(),
                                     (recipe + " online: " + line + " -> " + online.toUtf8()).constData());
                            const QString stored = Broken(ParseAlgeClassementLine(g, line, sze, stand));
                            QVERIFY2(stored.isEmpty(),
                                     (recipe + " stored: " + line + " -> " + stored.toUtf8()).constData());
                            QVERIFY2(stand == AusserhalbClassement || stand == InClassement, recipe.constData());
                            last = line;
                        }
                    }
                }
            }
            QVERIFY2(clock.ElapsedMs() < kInputLimitMs, (recipe + " took too long").constData());
        }
    }

    // A device may pad its records with blanks: each of its record forms, padded to any width,
    // gives the record the bare form gives.
    void paddedRecordsReadAsTheBareOnes()
    {
        const struct {
            TAlgeGeraet geraet;
            QByteArray record;
        } records[] = {{TAlgeGeraet::TdC8000, " 0012 RT  00:00:52.3400"},
                       {TAlgeGeraet::TdC8000, "i0013 C2  00:00:20.45  "},
                       {TAlgeGeraet::TdC8000, " 0014 MT  00:00:53.4500 xy"},
                       {TAlgeGeraet::TdC8000Netto, " 0101 RT  00:01:23.4   "},
                       {TAlgeGeraet::Timy, " 0012 RT  00:00:52.34  "},
                       {TAlgeGeraet::Timy, " 0013 RT  00:00:53.3400    1234"}};
        for (const auto &r : records) {
            for (const bool sze : {false, true}) {
                int stand = InClassement;
                const TAlgeZeile bare = ParseAlgeClassementLine(r.geraet, r.record, sze, stand);
                QVERIFY2(bare.ignored.isEmpty() && bare.items.size() == 1 && !DeviceFuzz::IsRefused(bare.items[0]),
                         r.record.constData());
                for (int pad = 1; pad <= 12; ++pad) {
                    const QByteArray padded = r.record + QByteArray(pad, ' ');
                    const TAlgeZeile z = ParseAlgeClassementLine(r.geraet, padded, sze, stand);
                    QVERIFY2(z.ignored.isEmpty() && z.items == bare.items, padded.constData());
                }
            }
        }
    }

    // One character of a valid time line changed at every place to every byte: whatever still
    // reads as a report holds a time of day, and a blank for any character of the time but its
    // first and last gives none (read as a shorter field it would be another, plausible time; the
    // last decimal may be a pad).
    void everyCharacterOfATimeLine()
    {
        const QByteArray valid = "   12 C1  10:15:23.4567   ";
        const qsizetype timeFrom = 10, lastDecimal = 22;
        for (qsizetype at = 0; at < valid.size(); ++at) {
            for (int b = 0; b < 256; ++b) {
                QByteArray line = valid;
                line[at] = char(b);
                const TAlgeZeile z = ParseAlgeOnlineLine(TAlgeGeraet::TdC8000, line, {}, {});
                const QString broken = Broken(z);
                QVERIFY2(broken.isEmpty(), (line + " -> " + broken.toUtf8()).constData());
                if (b == ' ' && at > timeFrom && at < lastDecimal)
                    QVERIFY2(z.items.empty(), line.constData());
            }
        }
    }
};

QTEST_MAIN(TestFuzzDeviceLines)
#include "tst_fuzz_devicelines.moc"
