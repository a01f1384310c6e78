/*
 * Damages a small dBase file in repeatable ways and gives each result first to the reader alone
 * and then to the complete import, with the participants reset to one known row. The reader's
 * verdict decides what is checked: a refusal must come with a reason, and the import must then
 * leave the table unchanged. For a file that was read, only surviving within the time limit
 * counts.
 */
#include "registration/import/ImportDOSLindraUnit.h"

#include "FuzzSupport.h"
#include "TeilnehmerFixture.h"

#include <QTest>

using namespace Fuzz;

namespace {

// The values in ValidFile follow this order, and the number of fields sets how many width bytes
// can be damaged.
const QList<DbfField> kFields{{"TCO", 'C', 8, 0},  {"NNA", 'C', 25, 0}, {"VNA", 'C', 20, 0}, {"SEX", 'C', 2, 0},
                              {"VER", 'C', 30, 0}, {"NAT", 'C', 3, 0},  {"GEB", 'N', 4, 0},  {"ASTN", 'N', 4, 0},
                              {"GSTN", 'N', 4, 0}, {"RSTN", 'N', 4, 0}, {"SSTN", 'N', 4, 0}, {"LSTN", 'N', 4, 0}};

// Umlauts are written as DOS bytes, \x9A for Ü, so decoding is exercised too.
QByteArray ValidFile()
{
    return MakeDbf(kFields,
                   {{"A123", "M\x9ALLER", "J\x81rgen", "1H", "SC Test", "GER", "85", "12", "0", "", "3", "7"},
                    {"B2", "HUBER", "Eva", "W", "", "AUT", "0", "", "", "", "", ""},
                    {"*", "WEG", "X", "1W", "", "", "", "", "", "", "", ""},
                    {"C3", "MAIER", "Max", "1X", "SV", "GER", "", "9999", "-1", "", "", ""}},
                   0x00);
}

} // namespace

// Damaged participant files of the DOS program: the import never crashes or hangs, and a file it
// refuses leaves the participants as they were.
class TestFuzzDOSLindra : public QObject {
    Q_OBJECT

private Q_SLOTS:
    TORVANA_FUZZ_KINDS(damagedFiles)
    void damagedFiles(int kind)
    {
        TTeilnehmerFixture f(8);
        f.bewerb->klassenwertung = true;
        const QByteArray valid = ValidFile();
        // Offset and size of the header's numbers; the width bytes follow at 48, 80, 112 and so
        // on.
        QList<TCountField> counts{{4, 4}, {8, 2}, {10, 2}};
        for (int i = 0; i < kFields.size(); ++i)
            counts << TCountField{32 + 32 * i + 16, 1};
        const QString path = f.dir.file(QStringLiteral("TEILN.DBF"));
        for (int i = 0; i < KindInputs(); ++i) {
            const QByteArray recipe = Recipe(30, kind, i);
            QVERIFY(WriteFile(path, TMutator(Seed(30, kind, i), counts).Mutate(valid, TMutation(kind))));
            // An earlier input may have been imported, so the table starts over each time.
            f.exec(QStringLiteral("DELETE FROM tblTeilnehmer"));
            f.add(1, QStringLiteral("ALT"), QStringLiteral("Bisher"));
            const QStringList before = DumpTable(f.db(), QStringLiteral("tblTeilnehmer"));
            const TInputClock clock;
            QList<TDOSLindraSatz> saetze;
            QString error;
            const bool read = ReadDOSLindraFile(path, *f.bewerb, 2024, saetze, &error);
            QVERIFY2(read || !error.isEmpty(), recipe + ": refused without a reason");
            f.answers.messages.clear();
            ImportDOSLindraFile(path, nullptr, 2024);
            if (!read)
                QVERIFY2(DumpTable(f.db(), QStringLiteral("tblTeilnehmer")) == before,
                         recipe + ": a refused file changed the participants");
            QVERIFY2(clock.ElapsedMs() < kInputLimitMs, recipe + " took too long");
        }
    }
};

QTEST_MAIN(TestFuzzDOSLindra)
#include "tst_fuzz_doslindra.moc"
