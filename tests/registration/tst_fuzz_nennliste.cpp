// Damaged entry lists imported into a club race and into a FIS competition: the archive damaged,
// or the participant member's text. None may crash or hang, and what the closing message claims
// is what was stored.
#include "registration/import/ImportNennlisteUnit.h"

#include "platform/CodePage.h"
#include "platform/ZipArchive.h"
#include "registration/import/ImportProgress.h"

#include "FuzzSupport.h"
#include "TeilnehmerFixture.h"

#include <QTest>

using namespace Fuzz;

namespace {

// The lines differ in shape on purpose: complete, without a code, blank, without birth year and
// points, and one that stops after four of the eleven columns. Undamaged text thus already holds
// short and empty fields.
const QString kText =
    QStringLiteral("code\tnachname\tvorname\tgeschlecht\tverein\tnvg\tjg\tpunkte\tadr_str\tadr_plz\tadr_ort\r\n"
                   "501111\tMÜLLER\tHans\tM\tSC Öd\tGER\t1995\t0012.50\tWeg 1\t83000\tÖdland\r\n"
                   "\tHUBER\tSepp\tM\t\t\t1999\t7,25\t\t\t\r\n"
                   "\r\n"
                   "V3\tBJØRNSTAD\tOla\tW\tSK\tNOR\t\t\t\t\t\r\n"
                   "V4\tKurz\tKai\tH\r\n");

// Packs the text as T_77.txt beside an intact B_77.txt. The 77 in the names matches the
// bewerbsnummer that damagedEntryList gives the competition.
QByteArray Archive(const QByteArray &member)
{
    QByteArray zip;
    Zip::PackMembers(
        {{QStringLiteral("B_77.txt"), QByteArray("bewerbsnr\r\n77\r\n")}, {QStringLiteral("T_77.txt"), member}}, zip);
    return zip;
}

} // namespace

class TestFuzzNennliste : public QObject {
    Q_OBJECT
private slots:
    TORVANA_FUZZ_KINDS(clubRace)
    TORVANA_FUZZ_KINDS(fisRace)

private:
    void clubRace(int kind) { damagedEntryList(8, kind); }
    void fisRace(int kind) { damagedEntryList(1, kind); }

    void damagedEntryList(int typ, int kind)
    {
        TTeilnehmerFixture f(typ);
        f.bewerb->disziplin[0].bewerbsnummer = QStringLiteral("77");
        // The rider exists in the master data under the code of the first sample line, so an input
        // that keeps the line intact has a match to find.
        DbExec(DM1->cxnStammdat(),
               QStringLiteral("INSERT INTO tblFISalarm (FISCODE, SURNAME, NAME, NAT) VALUES "
                              "('501111','MÜLLER','Hans','GER')"));
        const QByteArray member = CodePage::FromUnicode(kText, CodePage::TEncoding::Windows1252);
        const QByteArray valid = Archive(member);
        TNoProgress progress;
        for (int i = 0; i < KindInputs() / 2 + 1; ++i) {
            const QString recipe = QStringLiteral("type %1, kind %2, input %3").arg(typ).arg(kind).arg(i);
            // The seed depends on type, kind and input, so the recipe printed with a failure is
            // enough to repeat it. The bases keep the streams apart: 48 and 41 for the archive, 58
            // and 51 for the text.
            TMutator m(Seed(40 + quint32(typ), kind, i));
            // Half of the draws damage the packed bytes. The others damage the text and pack it
            // afterwards, so the archive stays readable and the damage gets past the unpacking to
            // the line parser.
            const QByteArray input = m.Below(2) == 0
                ? m.Mutate(valid, TMutation(kind))
                : Archive(TMutator(Seed(50 + quint32(typ), kind, i), {}, true).Mutate(member, TMutation(kind)));
            // The row count below is compared with this one import, so riders and messages of the
            // previous input have to go first.
            f.exec(QStringLiteral("DELETE FROM tblTeilnehmer"));
            f.answers.messages.clear();
            const TInputClock clock;
            const TNennlisteImportResult r = ImportNennlisteData(input, QStringLiteral("x.zip"), &progress);
            const int rows = f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer")).toInt();
            // Fewer rows than stored lines is legitimate: two lines for one rider count as two
            // stored but leave one row. More rows would mean a rider the result does not report.
            QVERIFY2(rows <= r.stored, qPrintable(recipe));
            QVERIFY2(r.stored <= r.total, qPrintable(recipe));
            QVERIFY2(f.answers.messages.size() == 1, qPrintable(recipe));
            if (r.completed) {
                // Into an empty competition every line stored either appended a rider or updated one.
                QVERIFY2(rows == r.stored - r.updated, qPrintable(recipe));
                QString box = QStringLiteral("Anzahl übernommener Datensätze: %1 von %2.").arg(r.stored).arg(r.total);
                if (r.updated > 0)
                    box += QStringLiteral("\r\nDavon %1 neu angelegt und %2 bestehende Teilnehmer aktualisiert.")
                               .arg(rows)
                               .arg(r.updated);
                if (!r.hinweis.isEmpty())
                    box += QStringLiteral("\r\n") + r.hinweis;
                QVERIFY2(f.answers.messages.first().text == box + r.meldungen.Text(), qPrintable(recipe));
            }
            // The clock also covers the queries and checks above, which adds a little to the
            // import's own time.
            QVERIFY2(clock.ElapsedMs() < kInputLimitMs, qPrintable(recipe + QStringLiteral(" took too long")));
        }
    }
};

QTEST_MAIN(TestFuzzNennliste)
#include "tst_fuzz_nennliste.moc"
