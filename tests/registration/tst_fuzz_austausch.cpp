// Damaged files that come from other installations: the name-list exchange zip and its text,
// another competition file whose participants are imported, and a competition file opened as
// the competition. None may crash or hang; what a reader refuses changes nothing, and what it
// says it took is what was stored.
#include "core/BewerbFileCommands.h"
#include "platform/CodePage.h"
#include "platform/ZipArchive.h"
#include "registration/NamenslisteAustausch.h"
#include "registration/import/ImportTorvanaUnit.h"

#include "FuzzSupport.h"
#include "TeilnehmerFixture.h"

#include <QRegularExpression>
#include <QTest>

using namespace Fuzz;

namespace {

const QString kNamensliste =
    QStringLiteral("code\tgeschlecht\tnachname\tvorname\tverein\tnvg\tjahrgang\tpunkte\tstrasse\tplz\tort\r\n"
                   "A1\tW\tMÜLLER\tAnna\tSC Hochfeld\tOBB\t2005\t  12,50\t\t83000\tAu\r\n"
                   "\tM\tBERG\tJörg\t\t\t0\t   0,00\tWeg 1\t\t\r\n"
                   "B7\tM\tHUBER\tSepp\tWSV Tal\tSBB\t1999\t 101,25\tGasse 3\t5020\tSalzburg\r\n");

QByteArray Zipped(const QByteArray &member)
{
    QByteArray zip;
    Zip::PackMembers({{QString::fromLatin1(NamenslisteMember), member}}, zip);
    return zip;
}

// The competition's own table as it stands, to compare before and after.
QStringList Teilnehmer(const TTeilnehmerFixture &f)
{
    return f.rows(QStringLiteral("SELECT * FROM tblTeilnehmer ORDER BY id"));
}

// Another competition file of the current version with enough participants to fill some pages.
QByteArray SourceFile(const QString &path)
{
    QFile::remove(path);
    QFile::copy(TeilnehmerTemplate(2), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    {
        TScopedDatabase cxn(path, false);
        const QSqlDatabase db = cxn.db();
        DbExec(db, QStringLiteral("INSERT INTO tblMannschaft (id, mname) VALUES (1, 'Team A')"));
        TDbTransaction tx(db);
        for (int i = 1; i <= 150; ++i)
            DbExec(db,
                   QStringLiteral("INSERT INTO tblTeilnehmer (id, code, sex, nachname, vorname, verein, jahrgang, "
                                  "mannschaft, startnrdh, pktedh, dhaktiv) VALUES (?,?,?,?,?,?,?,?,?,?,1)"),
                   {i, QStringLiteral("C%1").arg(i), i % 2 ? "W" : "M", QStringLiteral("NAME%1").arg(i),
                    QStringLiteral("Vorname"), QStringLiteral("SC Verein %1").arg(i % 7), 1990 + i % 20,
                    i % 3 ? QVariant(1) : QVariant(), i, 10.0 + i});
        tx.Commit();
    }
    return ReadFile(path);
}

} // namespace

class TestFuzzAustausch : public QObject {
    Q_OBJECT
private slots:
    TORVANA_FUZZ_KINDS(namensliste)

    void namensliste(int kind)
    {
        TTeilnehmerFixture f(8);
        const QSqlDatabase stm = DM1->cxnStammdat();
        DbExec(stm, QStringLiteral("PRAGMA synchronous=OFF"));
        const QByteArray text = CodePage::FromUnicode(kNamensliste, CodePage::TEncoding::Windows1252);
        const QByteArray valid = Zipped(text);
        const QString path = f.dir.file(QString::fromLatin1(NamenslisteZip));
        TNoProgress progress;
        for (int i = 0; i < KindInputs(); ++i) {
            const QByteArray recipe = Recipe(60, kind, i);
            TMutator m(Seed(60, kind, i));
            const QByteArray input = m.Below(2) == 0
                ? m.Mutate(valid, TMutation(kind))
                : Zipped(TMutator(Seed(61, kind, i), {}, true).Mutate(text, TMutation(kind)));
            QVERIFY(WriteFile(path, input));
            DbExec(stm, QStringLiteral("DELETE FROM tblVerein"));
            const TInputClock clock;
            QString read, error;
            if (LeseNamenslisteZip(path, read, &error)) {
                const TNamenslisteErgebnis r = ImportNamelistText(stm, read, progress);
                const int rows = DbScalar(stm, QStringLiteral("SELECT COUNT(*) FROM tblVerein")).toInt();
                QVERIFY2(r.uebernommen <= r.gesamt, recipe.constData());
                // A line that finds its person updates it: rows can be fewer than lines taken.
                QVERIFY2(
                    rows <= r.uebernommen,
                    (recipe + " claims " + QByteArray::number(r.uebernommen) + ", stored " + QByteArray::number(rows))
                        .constData());
                QVERIFY2(r.daten || rows == 0, recipe.constData());
            }
            QVERIFY2(clock.ElapsedMs() < kInputLimitMs, (recipe + " took too long").constData());
        }
    }

    TORVANA_FUZZ_KINDS(andererBewerb)

    void andererBewerb(int kind)
    {
        TTeilnehmerFixture f(2);
        f.add(1, QStringLiteral("ALT"), QStringLiteral("Bisher"));
        const QString source = f.dir.file(QStringLiteral("vorjahr.db"));
        const QByteArray valid = SourceFile(source);
        const QStringList before = Teilnehmer(f);
        static const QRegularExpression imported(QStringLiteral("^(\\d+) Teilnehmer importiert\\.$"));
        // A database file is mostly pages: damage within them rather than cutting the head off.
        for (int i = 0; i < KindInputs() / 3 + 1; ++i) {
            const QByteArray recipe = Recipe(62, kind, i);
            QVERIFY(WriteFile(source, TMutator(Seed(62, kind, i)).Mutate(valid, TMutation(kind))));
            const QByteArray input = ReadFile(source);
            f.answers.messages.clear();
            f.answers.messageAnswers = {UserDialogs::Yes};
            const TInputClock clock;
            ImportBewerbsdatei(source, nullptr, 2025);
            QVERIFY2(ReadFile(source) == input, (recipe + " changed the other file").constData());
            const QStringList texts = f.answers.texts();
            QVERIFY2(!texts.isEmpty(), (recipe + " said nothing").constData());
            const QRegularExpressionMatch done = imported.match(texts.last());
            const QStringList after = Teilnehmer(f);
            if (done.hasMatch()) {
                // A file read only in part is refused, never imported as if it were whole; a row
                // the open file does not take is named on its own and left out.
                const int leftOut = int(texts.filter(QRegularExpression(QStringLiteral("\\(#\\d+\\)$"))).size());
                QVERIFY2(done.captured(1).toInt() + leftOut == 150,
                         (recipe + " " + texts.join(u'/').replace(QStringLiteral("\r\n"), QStringLiteral(" ")).toUtf8())
                             .constData());
                QVERIFY2(after.size() == done.captured(1).toInt(),
                         (recipe + " stored " + QByteArray::number(after.size()) + ": " + texts.last().toUtf8())
                             .constData());
                // Back to the participants before, for the next input.
                f.exec(QStringLiteral("DELETE FROM tblTeilnehmer"));
                f.add(1, QStringLiteral("ALT"), QStringLiteral("Bisher"));
            } else if (after != before) {
                // Rows that failed on their own are reported one by one and the rest comes over.
                QVERIFY2(texts.size() >= 2,
                         (recipe + " changed the participants: " + texts.join(u'/').toUtf8()).constData());
                f.exec(QStringLiteral("DELETE FROM tblTeilnehmer"));
                f.add(1, QStringLiteral("ALT"), QStringLiteral("Bisher"));
            }
            QCOMPARE(f.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
            QVERIFY2(clock.ElapsedMs() < kInputLimitMs, (recipe + " took too long").constData());
        }
    }

    TORVANA_FUZZ_KINDS(bewerbOeffnen)

    void bewerbOeffnen(int kind)
    {
        TTeilnehmerFixture f(2);
        const QString file = f.dir.file(QStringLiteral("beschaedigt.db"));
        const QByteArray valid = SourceFile(file);
        for (int i = 0; i < KindInputs() / 3 + 1; ++i) {
            const QByteArray recipe = Recipe(63, kind, i);
            QVERIFY(WriteFile(file, TMutator(Seed(63, kind, i)).Mutate(valid, TMutation(kind))));
            f.answers.messages.clear();
            Bewerb = nullptr; // the opened competition is this test's to free, never the fixture's
            const TInputClock clock;
            if (BewerbFileCommands::OpenFile(file)) {
                QVERIFY2(Bewerb && Bewerb->datei == file, recipe.constData());
                delete Bewerb;
                Bewerb = nullptr;
            } else {
                QVERIFY2(!f.answers.messages.isEmpty(), (recipe + " refused without a word").constData());
                QVERIFY2(!Bewerb, recipe.constData());
            }
            QVERIFY2(clock.ElapsedMs() < kInputLimitMs, (recipe + " took too long").constData());
        }
        Bewerb = f.bewerb.get();
    }
};

QTEST_MAIN(TestFuzzAustausch)
#include "tst_fuzz_austausch.moc"
