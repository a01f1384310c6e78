// Damaged output of the Longines TL 5005: a session of its lines changed, cut and repeated, fed in
// random pieces through its STX line rule and read as online and stored-result lines. Nothing may
// crash, every report must be one a clock can show, and a line of another layout gives nothing.
#include "DeviceFuzzSupport.h"
#include "timing/devices/ProtLonginesTL5005.h"

#include <QTest>

using namespace Fuzz;
using DeviceFuzz::Broken;

namespace {

// The line cut off by 0x02 shows the restart: what came before it is given up and F013 begins a
// new line. The literal is split there because the F is a hex digit and would join the escape. One
// N record ends in blanks, and one comes after T1.
const QByteArray kSession = "F012101500000010\r"
                            "F012101552340030\r"
                            "F012101530000120\r"
                            "F012000000000330\r"
                            "F0121015\x02"
                            "F013101552340230\r"
                            "A0120\rB0130\rC0140\rD0121\rD0153\r"
                            "K   0002\r"
                            "N00101200005234003N\r"
                            "N00201300005300013N\r"
                            "N00301400005400003N   \r"
                            "T1\r"
                            "N00401500005500003N\r";

// The shortest samples set the limits: "F012101500000010" has 16 characters, "A0120" has 5. They
// are minimums, so trailing blanks do not spoil the shape, and they make l[0] valid.
bool OnlineShape(const QByteArray &l)
{
    return (l.size() >= 16 && l[0] == 'F') || (l.size() >= 5 && QByteArrayView("ABCD").contains(l[0]));
}

// In "N00101200005234003N" the 3 stands at index 17 and the closing N at index 18, which is why at
// least 19 characters are needed.
bool RecordShape(const QByteArray &l) { return l.size() >= 19 && l[0] == 'N' && l[17] == '3' && l[18] == 'N'; }

} // namespace

class TestFuzzLongines : public QObject {
    Q_OBJECT
private slots:
    TORVANA_FUZZ_KINDS(damagedSession)

    void damagedSession(int kind)
    {
        for (int i = 0; i < KindInputs(); ++i) {
            TMutator m(Seed(72, kind, i), {}, true);
            const QByteArray input = m.Mutate(kSession, TMutation(kind));
            const QByteArray recipe = Recipe(72, kind, i);
            const TInputClock clock;
            // The lines are assembled once, with the generator that damaged the input, and both
            // settings of sze read the same list.
            const QList<QByteArray> lines = DeviceFuzz::Lines(input, StxRestartByteRule(), m);
            for (const bool sze : {false, true}) {
                // Lives for one pass over the lines: the state of the printout passes from line to
                // line, but the second setting starts afresh.
                TLonginesClassement classement;
                for (const QByteArray &line : lines) {
                    QVERIFY2(!line.contains('\x02'), recipe.constData());
                    const TLonginesZeile online = ParseLonginesOnlineLine(line, sze);
                    QString broken = Broken(online.items, online.ignored);
                    if (broken.isEmpty() && !online.items.empty() && !OnlineShape(line))
                        broken = QStringLiteral("a report from a line of another layout");
                    QVERIFY2(broken.isEmpty(), (recipe + " online: " + line + " -> " + broken.toUtf8()).constData());

                    // Taken before the parser runs, because the parser gets the state by reference
                    // and can change it. A record is judged by the state in which its line
                    // arrived.
                    const bool inPrintout = classement.inPrintout;
                    const TLonginesZeile stored = ParseLonginesClassementLine(line, sze, classement);
                    broken = Broken(stored.items, stored.ignored);
                    if (broken.isEmpty() && DeviceFuzz::Reports(stored.items) && !(inPrintout && RecordShape(line)))
                        broken = QStringLiteral("a record from outside a printout or another layout");
                    // A stored record that was accepted needs a time above zero; a refused one may
                    // lack it.
                    for (const TTimeQueueItem &item : stored.items)
                        if (const auto *r = std::get_if<TClassementSatz>(&item);
                            r && r->Time <= 0 && !DeviceFuzz::IsRefused(item))
                            broken = QStringLiteral("a record without a time");
                    QVERIFY2(broken.isEmpty(), (recipe + " stored: " + line + " -> " + broken.toUtf8()).constData());
                }
            }
            QVERIFY2(clock.ElapsedMs() < kInputLimitMs, (recipe + " took too long").constData());
        }
    }

    // A device may pad its records with blanks: a record padded to any width gives the record
    // the bare one gives.
    void paddedRecordsReadAsTheBareOnes()
    {
        // The second record has blanks in place of leading zeros in its first two numbers, "  3"
        // and "  7".
        for (const QByteArray &record : {QByteArray("N00101200005234003N"), QByteArray("N  3  700005234013N")}) {
            for (const bool sze : {false, true}) {
                TLonginesClassement c;
                // Set by hand because no line that opens a printout is fed here, and a record
                // outside one must give no report.
                c.inPrintout = true;
                c.run = 1;
                const TLonginesZeile bare = ParseLonginesClassementLine(record, sze, c);
                // Makes sure there is a real record to compare with; two empty or refused results
                // would prove nothing.
                QVERIFY2(bare.items.size() == 1 && !DeviceFuzz::IsRefused(bare.items[0]), record.constData());
                for (int pad = 1; pad <= 12; ++pad) {
                    const QByteArray padded = record + QByteArray(pad, ' ');
                    const TLonginesZeile z = ParseLonginesClassementLine(padded, sze, c);
                    // The same state is used for all the widths, so this also shows that reading a
                    // record again does not change its result.
                    QVERIFY2(z.ignored.isEmpty() && z.items == bare.items, padded.constData());
                }
            }
        }
    }
};

QTEST_MAIN(TestFuzzLongines)
#include "tst_fuzz_longines.moc"
