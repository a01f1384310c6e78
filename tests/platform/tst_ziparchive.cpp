/*
 * Writes zip archives into temporary folders or builds them in memory, then checks what TZipReader
 * makes of them. TZipWriter supplies the archives where its own output matters, and a writer must
 * go through Open, the Add calls and Commit before a reader can open the path. RawZip supplies the
 * ones whose member names or damage the test chooses itself. A refusal is checked from several
 * sides: the false result, the error text, and that no data or file came out. The tests share no
 * state, so each can run alone.
 */
#include "platform/ZipArchive.h"

#include "RawZip.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Zip;

// Qt Test runs the private slots as tests. A slot ending in _data is not a test: it fills the
// table for the slot of the same name, which then runs once per row and picks up its columns with
// QFETCH.
class TestZipArchive : public QObject {
    Q_OBJECT
private slots:
    void roundTrip();
    void replaceAndAppend();
    void extractStaysInside_data();
    void extractStaysInside();
    void leadingBytes_data();
    void leadingBytes();
    void notAnArchive();
    void damagedMember_data();
    void damagedMember();
};

void TestZipArchive::roundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    const QByteArray big(200000, 'x');
    // The explicit length keeps the zero byte: 15 characters and the terminator make 16. Without
    // it QByteArray would stop at the zero, and the round trip would no longer cover binary
    // content.
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("src.db")), QByteArray("SQLite format 3\0", 16)));

    TZipWriter w;
    QVERIFY(w.Open(path));
    QVERIFY(w.AddData(QStringLiteral("TEMP/B_77.txt"), QByteArray("head\r\n"))); // folder dropped
    QVERIFY(w.AddData(QStringLiteral("C:\\x\\T_77.txt"), big));
    QVERIFY(w.AddFile(QStringLiteral("Bewerb.db"), dir.filePath(QStringLiteral("src.db"))));
    QVERIFY(w.AddData(QStringLiteral("empty.txt"), QByteArray()));
    QVERIFY2(w.Commit(), qPrintable(w.ErrorString()));

    TZipReader r;
    QVERIFY2(r.Open(path), qPrintable(r.ErrorString()));
    QCOMPARE(r.LeadingBytes(), 0);
    const QList<TZipEntry> entries = r.Entries();
    QCOMPARE(entries.size(), 4);
    QCOMPARE(entries[0].name, QStringLiteral("B_77.txt"));
    QCOMPARE(entries[1].name, QStringLiteral("T_77.txt"));
    QCOMPARE(entries[1].size, big.size());
    QVERIFY(entries[1].compressedSize < 2000); // deflated, not stored
    QCOMPARE(entries[2].name, QStringLiteral("Bewerb.db"));
    QCOMPARE(r.IndexOf(QStringLiteral("t_77.TXT"), Qt::CaseInsensitive), 1);
    QCOMPARE(r.IndexOf(QStringLiteral("t_77.TXT")), -1);

    QByteArray data;
    QVERIFY(r.Read(1, data));
    QCOMPARE(data, big);
    QVERIFY(r.Read(QStringLiteral("Bewerb.db"), data));
    QCOMPARE(data, QByteArray("SQLite format 3\0", 16));
    // Entries keep the order of adding, so index 3 is empty.txt. `data` still holds the 16 bytes
    // read before, so the check below also shows that an empty member clears the buffer.
    QVERIFY(r.Read(3, data));
    QVERIFY(data.isEmpty());
    QVERIFY(!r.Read(1, data, 1000)); // over the cap
    QVERIFY(!r.Read(QStringLiteral("missing"), data));
}

void TestZipArchive::replaceAndAppend()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    {
        // The inner scope ends the first writer before the second one opens the same path.
        TZipWriter w;
        QVERIFY(w.Open(path));
        QVERIFY(w.AddData(QStringLiteral("a.txt"), "old"));
        QVERIFY(w.AddData(QStringLiteral("a.txt"), "twice")); // replaced before writing
        QVERIFY(w.Commit());
    }
    {
        TZipWriter w;
        QVERIFY(w.Open(path, false));
        // The folder is dropped before names are compared, so this replaces a.txt. With b.txt that
        // makes two members; a count of three would mean the new a.txt was put beside the old one.
        QVERIFY(w.AddData(QStringLiteral("dir/a.txt"), "new"));
        QVERIFY(w.AddData(QStringLiteral("b.txt"), "b"));
        QVERIFY(w.Commit());
    }
    TZipReader r;
    QVERIFY(r.Open(path));
    QCOMPARE(r.Count(), 2);
    QByteArray data;
    QVERIFY(r.Read(QStringLiteral("a.txt"), data));
    QCOMPARE(data, QByteArray("new"));

    // An archive without members is still a file that opens.
    TZipWriter e;
    QVERIFY(e.Open(dir.filePath(QStringLiteral("empty.zip"))));
    QVERIFY(e.Commit());
    TZipReader re;
    QVERIFY2(re.Open(dir.filePath(QStringLiteral("empty.zip"))), qPrintable(re.ErrorString()));
    QCOMPARE(re.Count(), 0);
}

void TestZipArchive::extractStaysInside_data()
{
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<QString>("landsAs"); // empty: refused
    QTest::newRow("plain") << QByteArray("ok.csv") << "ok.csv";
    QTest::newRow("folder taken off") << QByteArray("sub/ok.csv") << "ok.csv";
    QTest::newRow("parent") << QByteArray("../evil.txt") << QString();
    // Starts harmlessly: into a, back to the target, then one level above it. Looking only at the
    // start of the name would miss this.
    QTest::newRow("parent inside") << QByteArray("a/../../evil.txt") << QString();
    QTest::newRow("backslash parent") << QByteArray("..\\evil.txt") << QString();
    QTest::newRow("absolute") << QByteArray("/abs") << QString();
    // Outside Windows a backslash is an ordinary character in a file name, yet the rows with
    // backslashes expect a refusal on every platform.
    QTest::newRow("absolute backslash") << QByteArray("\\abs") << QString();
    QTest::newRow("drive") << QByteArray("C:\\evil.txt") << QString();
    QTest::newRow("dot dot alone") << QByteArray("..") << QString();
    QTest::newRow("folder entry") << QByteArray("sub/") << QString();
}

void TestZipArchive::extractStaysInside()
{
    QFETCH(QByteArray, member);
    QFETCH(QString, landsAs);
    QTemporaryDir root;
    // The target lies two levels below the root, so a member that climbs out lands in a folder the
    // test owns, where the listings at the end find it.
    const QString target = root.filePath(QStringLiteral("TEMP/inner"));
    QVERIFY(QDir().mkpath(target));
    const QByteArray archive = RawZip({{"first.txt", "1"}, {member, "payload"}});

    TZipReader r;
    QVERIFY(r.OpenData(archive));
    // The reader reports the name as the archive holds it, folder and dots included; only
    // extraction shortens or refuses it.
    QCOMPARE(r.Name(1), QString::fromLatin1(member));
    const int unpacked = r.Extract({0, 1}, target);

    QDir dir(target);
    QStringList expected{QStringLiteral("first.txt")};
    if (!landsAs.isEmpty()) {
        expected << landsAs;
        expected.sort();
        QCOMPARE(unpacked, 2);
        QCOMPARE(ReadFile(dir.filePath(landsAs)), QByteArray("payload"));
    } else {
        // A refused member does not stop the others: first.txt is still unpacked and counted, and
        // the error text names the one left out.
        QCOMPARE(unpacked, 1);
        QVERIFY(r.ErrorString().contains(QString::fromLatin1(member)));
        QVERIFY(r.ExtractPath(QString::fromLatin1(member), target).isEmpty());
    }
    // Folders are listed too, so a "sub" created for "sub/ok.csv" would fail here. entryList sorts
    // by name, hence the sorted expectation.
    QCOMPARE(dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), expected);
    // Nothing appeared beside or above the target folder.
    QCOMPARE(QDir(root.filePath(QStringLiteral("TEMP"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("inner")});
    QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("TEMP")});
    QVERIFY(!QFile::exists(QStringLiteral("/abs")));
}

void TestZipArchive::leadingBytes_data()
{
    QTest::addColumn<QByteArray>("prefix");
    QTest::newRow("status line") << QByteArray("[OK] Meldeliste 4711\r\n");
    // The false signature sits at byte 5, the archive starts at byte 15. A reader that took the
    // first signature for the start would report 5 leading bytes.
    QTest::newRow("prefix holding a local header signature") << QByteArray("junk PK\x03\x04 junk\n");
    QTest::newRow("none") << QByteArray();
}

void TestZipArchive::leadingBytes()
{
    QFETCH(QByteArray, prefix);
    QTemporaryDir dir;
    const QString zipPath = dir.filePath(QStringLiteral("a.zip"));
    TZipWriter w;
    QVERIFY(w.Open(zipPath));
    QVERIFY(w.AddData(QStringLiteral("T_4711.txt"), "participants"));
    QVERIFY(w.Commit());
    // The writer knew nothing of the prefix, so the offsets inside the archive still count from
    // its own first byte and the reader has to shift them.
    const QByteArray withPrefix = prefix + ReadFile(zipPath);
    const QString path = dir.filePath(QStringLiteral("reply.zip"));
    QVERIFY(WriteFile(path, withPrefix));

    TZipReader r;
    QVERIFY2(r.Open(path, TLeadingBytes::Tolerate), qPrintable(r.ErrorString()));
    QCOMPARE(r.LeadingBytes(), prefix.size());
    QByteArray data;
    QVERIFY(r.Read(0, data));
    QCOMPARE(data, QByteArray("participants"));
    QVERIFY(r.OpenData(withPrefix, TLeadingBytes::Tolerate));
    QVERIFY(r.Read(QStringLiteral("T_4711.txt"), data));

    // Without being asked to, an archive with bytes in front is refused.
    QCOMPARE(r.Open(path), prefix.isEmpty());
    QCOMPARE(r.OpenData(withPrefix), prefix.isEmpty());
    if (!prefix.isEmpty()) {
        // `r` was open on these same bytes just before, so a refused open must also let go of the
        // earlier archive.
        QVERIFY(!r.IsOpen());
        QVERIFY(!r.ErrorString().isEmpty());
    }
}

void TestZipArchive::notAnArchive()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.zip"));
    QVERIFY(WriteFile(path, "[ERROR] Wettkampf unbekannt\r\n"));
    TZipReader r;
    QVERIFY(!r.Open(path));
    QCOMPARE(r.ErrorString(), QStringLiteral("Die Datei ist kein Zip-Archiv (Not a zip archive)"));
    // Tolerate allows bytes in front of an archive, not the lack of one.
    QVERIFY(!r.Open(path, TLeadingBytes::Tolerate));
    QVERIFY(!r.Open(dir.filePath(QStringLiteral("missing.zip")), TLeadingBytes::Tolerate));
    QVERIFY(!r.ErrorString().isEmpty());
    QCOMPARE(r.Count(), 0);
    QCOMPARE(FindArchiveStart(QByteArray("no archive here")), -1);
}

namespace {

// Overwrites four bytes, lowest first, as zip stores its numbers: 2652 (0x0A5C) becomes 5C 0A 00
// 00. The array does not grow, so at + 3 must lie inside it.
void PutLe32(QByteArray &data, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        data[at + i] = char((value >> (8 * i)) & 0xff);
}

} // namespace

void TestZipArchive::damagedMember_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("damage");
    for (const bool stored : {true, false}) {
        const char *how = stored ? "stored" : "deflated";
        QTest::addRow("%s, intact", how) << stored << QString();
        QTest::addRow("%s, one byte changed", how) << stored << QStringLiteral("byte");
        QTest::addRow("%s, listed size smaller than the data", how) << stored << QStringLiteral("size");
    }
}

// Every member is read to its end, so that its checksum is checked: a changed byte or a member
// longer than listed is refused, never handed on cut or changed.
void TestZipArchive::damagedMember()
{
    QFETCH(bool, stored);
    QFETCH(QString, damage);
    QByteArray text;
    for (int i = 1; i <= 100; ++i)
        text += "Teilnehmer " + QByteArray::number(i) + ";Verein;2010\r\n";
    QByteArray archive = RawZip({{"nennliste.txt", text}}, stored);
    // The fixed offsets below count from a local header at byte 0.
    QVERIFY(archive.startsWith("PK\3\4"));
    const qsizetype central = archive.indexOf("PK\1\2");
    QVERIFY(central > 0);
    // A local header has 30 fixed bytes, then the name and an extra field, whose two-byte lengths
    // stand at 26 and 28. The 13 characters of nennliste.txt put the data at 43 if there is no
    // extra field. quint8 keeps lengths from turning negative where char is signed.
    const qsizetype data = 30 + qsizetype(quint8(archive[26]) | quint8(archive[27]) << 8)
        + qsizetype(quint8(archive[28]) | quint8(archive[29]) << 8);
    if (damage == u"byte") {
        // XOR with a non-zero value changes the byte whatever it was, and the sizes stay right, so
        // they cannot give the damage away.
        archive[data + (central - data) / 2] = char(archive[data + (central - data) / 2] ^ 0x20);
    } else if (damage == u"size") {
        // The text has 2692 bytes, so 2652 are listed. The plain size stands at 22 in the local
        // header and at 24 in the central one, and both are changed so that they agree.
        const quint32 listed = quint32(text.size() - 40);
        PutLe32(archive, 22, listed);
        PutLe32(archive, central + 24, listed);
        // A stored member has equal plain and compressed sizes, so the compressed ones at 18 and
        // 20 go down as well. A deflated member keeps its true compressed size and unpacks to more
        // than is listed.
        if (stored) {
            PutLe32(archive, 18, listed);
            PutLe32(archive, central + 20, listed);
        }
    }
    TZipReader r;
    // Opening still succeeds; the damage shows only when the member is read.
    QVERIFY2(r.OpenData(archive), qPrintable(r.ErrorString()));
    QByteArray out;
    const bool read = r.Read(0, out);
    if (damage.isEmpty()) {
        QVERIFY2(read, qPrintable(r.ErrorString()));
        QCOMPARE(out, text);
        return;
    }
    QVERIFY2(!read, qPrintable(QStringLiteral("%1 bytes read").arg(out.size())));
    QVERIFY(out.isEmpty());
    QVERIFY2(r.ErrorString().startsWith(QStringLiteral("Das Zip-Archiv ist beschädigt")), qPrintable(r.ErrorString()));

    QTemporaryDir dir;
    QCOMPARE(r.Extract({0}, dir.path()), 0);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("nennliste.txt"))));
}

// Needs no display, as only a QCoreApplication is created. The moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestZipArchive)
#include "tst_ziparchive.moc"
