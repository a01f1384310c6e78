/*
 * Tests TDbfReader on small dBase files that shapelib writes into a temporary directory. The first
 * tests read sound files back and check types, blanks, deleted records and code pages. For the
 * damage tests a sound file is read as bytes, cut or patched at known header offsets and written
 * out again, and the reader has to refuse it with a message naming the damage. One test shortens a
 * file while it is open, to see the cursor stop there. The field order and widths set in writeDbf
 * fix the indexes and byte counts that the tests expect.
 */
#include "platform/Dbf.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <shapefil.h>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// One record to be written. The strings are borrowed pointers and need to live only until writeDbf
// returns.
struct Row {
    const char *name; // raw bytes in the file's code page
    int fiscode;      // 0: left blank
    double points;
    char active;      // 'T', 'F' or ' '
    const char *born; // "YYYYMMDD" or ""
    bool deleted;
};

// Writes a small points-list file the way the old lists came.
QString writeDbf(const QString &dir, const char *codePage, const QList<Row> &rows)
{
    // shapelib writes the extension in lower case whatever it is given
    const QString path = dir + QStringLiteral("/ALARL0910.dbf");
    // The tests share one directory and one file name, so a call replaces the file of the call
    // before.
    QFile::remove(path);
    QFile::remove(dir + QStringLiteral("/ALARL0910.cpg")); // a code page file would outrank the header byte
    // A code page given as "LDID/87" goes into the header as a number; any other text, such as
    // "850", is written to a .cpg file beside the table.
    DBFHandle h = DBFCreateEx(QFile::encodeName(path).constData(), codePage);
    if (!h)
        return {};
    // The order here sets the field indexes 0 to 4. The widths 20, 7, 7, 1 and 8 and the deletion
    // flag make a record of 44 bytes.
    DBFAddField(h, "NAME", FTString, 20, 0);
    DBFAddField(h, "FISCODE", FTInteger, 7, 0);
    DBFAddField(h, "DHPOINTS", FTDouble, 7, 2);
    DBFAddNativeFieldType(h, "ACTIVE", 'L', 1, 0);
    DBFAddNativeFieldType(h, "BIRTHDATE", 'D', 8, 0);
    for (int i = 0; i < rows.size(); ++i) {
        const Row &r = rows[i];
        DBFWriteStringAttribute(h, i, 0, r.name);
        if (r.fiscode)
            DBFWriteIntegerAttribute(h, i, 1, r.fiscode);
        else
            DBFWriteNULLAttribute(h, i, 1);
        DBFWriteDoubleAttribute(h, i, 2, r.points);
        char active[2] = {r.active, '\0'}; // shapelib measures the value with strlen
        DBFWriteAttributeDirectly(h, i, 3, active);
        if (*r.born)
            DBFWriteAttributeDirectly(h, i, 4, const_cast<char *>(r.born)); // as the bytes stand
        else
            DBFWriteNULLAttribute(h, i, 4);
        // Deleting only sets the record's flag; its data stays in the file and it still counts as
        // a record.
        if (r.deleted)
            DBFMarkRecordDeleted(h, i, 1);
    }
    // shapelib still holds the last record and the record count in memory, so the file is complete
    // only after this.
    DBFClose(h);
    return path;
}

// Four records, of which three are live. The deleted one stands third, so the record count is 4
// while a reading loop yields three names.
QList<Row> threeLiveRows()
{
    return {{"EINS", 1, 1.0, 'T', "19900101", false},
            {"ZWEI", 2, 2.0, 'T', "19900102", false},
            {"WEG", 3, 3.0, 'T', "", true},
            {"DREI", 4, 4.0, 'F', "19900104", false}};
}

// A file that cannot be opened gives an empty array, which the callers must tell from real content
// themselves.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Bytes 8 and 9 hold the length, low byte first. The cast to uchar matters: 193 is 0xC1, which a
// signed char would turn into a negative number. The array must hold at least the first 12 bytes
// for this and recordLength.
int headerLength(const QByteArray &b) { return uchar(b[8]) | uchar(b[9]) << 8; }
int recordLength(const QByteArray &b) { return uchar(b[10]) | uchar(b[11]) << 8; }

// Changes its own copy, so the sound file can serve for row after row. The value goes in low byte
// first: 1000000 becomes 40 42 0F 00. The caller keeps at + bytes within the array.
QByteArray patched(QByteArray b, int at, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[at + i] = char((value >> (8 * i)) & 0xFF);
    return b;
}

#ifdef Q_OS_UNIX
// What the process writes to stderr while it lives.
class TStderrCapture {
public:
    // Redirects descriptor 2 itself, so output of C libraries is caught as well as Qt's.
    explicit TStderrCapture(const QString &file) : m_file(file)
    {
        // Text buffered earlier must still go to the old stderr, so it is flushed before the
        // switch.
        fflush(stderr);
        m_saved = dup(2);
        const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Descriptor 2 now refers to the file on its own, so fd can be closed.
        dup2(fd, 2);
        ::close(fd);
    }
    // Puts stderr back even when a failed check leaves the test early.
    ~TStderrCapture() { restore(); }
    // Ends the capture: restoring flushes what is still buffered into the file, and only then is
    // it read. Later output is no longer caught.
    QByteArray text()
    {
        restore();
        return readAll(m_file);
    }

private:
    void restore()
    {
        // Makes a second call do nothing, as when the destructor runs after text().
        if (m_saved < 0)
            return;
        // The flush comes before the switch back; otherwise the buffered text would reach the real
        // stderr and be absent from the file.
        fflush(stderr);
        dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }
    QString m_file;
    int m_saved = -1;
};
#endif

} // namespace

class TestDbf : public QObject {
    Q_OBJECT

private:
    // Shared by all tests of the class and deleted with its content when the object goes.
    QTemporaryDir m_dir;

private slots:
    void readsLiveRecordsTyped()
    {
        const QString path = writeDbf(m_dir.path(), "LDID/87",
                                      {
                                          {"M\xFCLLER Anna", 100001, 12.5, 'T', "19900321", false},
                                          {"GEL\xD6SCHT", 100002, 1.0, 'T', "19910101", true},
                                          {"", 0, 9999.99, 'F', "", false},
                                          {"\xC4RGER Eva", 100004, 0.0, ' ', "20000229", false},
                                      });
        QVERIFY(!path.isEmpty());

        TDbfReader dbf;
        QString error;
        QVERIFY2(dbf.Open(path, &error), qPrintable(error));
        QCOMPARE(dbf.Encoding(), QByteArray("CP1252"));
        QCOMPARE(dbf.FieldCount(), 5);
        // Field names are found whatever their case; an unknown name gives -1.
        QCOMPARE(dbf.FieldIndex(QStringLiteral("fiscode")), 1);
        QCOMPARE(dbf.FieldIndex(QStringLiteral("SCPOINTS")), -1);
        QCOMPARE(dbf.FieldType(4), 'D');
        QCOMPARE(dbf.RecordCount(), 4); // the deleted one too

        QVERIFY(dbf.Next());
        QCOMPARE(dbf.RecordNumber(), 0);
        // The name has a small ü because the byte written is 0xFC; the reader decodes and leaves
        // the case alone.
        QCOMPARE(dbf.Value(QStringLiteral("NAME")), QVariant(QStringLiteral("MüLLER Anna")));
        QCOMPARE(dbf.Value(1), QVariant(qlonglong(100001)));
        QCOMPARE(dbf.Value(2).toDouble(), 12.5);
        QCOMPARE(dbf.Value(3), QVariant(true));
        QCOMPARE(dbf.Value(4), QVariant(QDate(1990, 3, 21)));
        // Text gives a date in the German form, while Value gives a QDate.
        QCOMPARE(dbf.Text(4), QStringLiteral("21.03.1990"));

        QVERIFY(dbf.Next()); // the deleted record is passed over
        // The number is the record's place in the file, counted from 0 with deleted records
        // included, so it jumps from 0 to 2.
        QCOMPARE(dbf.RecordNumber(), 2);
        QVERIFY(dbf.IsNull(0));
        // A fiscode of 0 was written as blanks, and blanks must come back as null and not as the
        // number 0.
        QVERIFY(dbf.IsNull(1));
        QVERIFY(dbf.Value(1).isNull());
        QCOMPARE(dbf.Text(1), QString());
        QCOMPARE(dbf.Value(2).toDouble(), 9999.99);
        QCOMPARE(dbf.Value(3), QVariant(false));
        QVERIFY(dbf.IsNull(4));

        QVERIFY(dbf.Next());
        QCOMPARE(dbf.Value(0).toString(), QStringLiteral("ÄRGER Eva"));
        QVERIFY(dbf.IsNull(3)); // '?' or blank logical
        QCOMPARE(dbf.Value(4), QVariant(QDate(2000, 2, 29)));

        QVERIFY(!dbf.Next());
        // Behind the last record there is no current one, and values read as null.
        QVERIFY(dbf.Value(0).isNull());
        // Rewind goes to before the first record, so Next is needed to reach it.
        dbf.Rewind();
        QVERIFY(dbf.Next());
        QCOMPARE(dbf.RecordNumber(), 0);
    }

    void decodesTheFilesCodePage_data()
    {
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("expected");
        // The bytes are chosen to show a wrong page: read as Windows-1252, the DOS bytes 0x8E,
        // 0x99 and 0x84 would be Ž, ™ and „.
        QTest::newRow("windows") << QByteArray("LDID/87") << QByteArray("Gr\xFC\xDF") << QStringLiteral("Grüß");
        QTest::newRow("dos 850") << QByteArray("LDID/2") << QByteArray("Gr\x81\xE1") << QStringLiteral("Grüß");
        QTest::newRow("dos 437") << QByteArray("LDID/1") << QByteArray("\x8E") << QStringLiteral("Ä");
        QTest::newRow("german dos 850") << QByteArray("LDID/16") << QByteArray("Gr\x81\xE1") << QStringLiteral("Grüß");
        QTest::newRow("german dos 437") << QByteArray("LDID/15") << QByteArray("\x99") << QStringLiteral("Ö");
        // Without the LDID prefix the page is named in a .cpg file, which the reader has to find
        // beside the table.
        QTest::newRow("cpg file, oem") << QByteArray("850") << QByteArray("\x84") << QStringLiteral("ä");
        QTest::newRow("cpg file, ansi") << QByteArray("ANSI 1252") << QByteArray("\xE4") << QStringLiteral("ä");
    }

    void decodesTheFilesCodePage()
    {
        QFETCH(QByteArray, codePage);
        QFETCH(QByteArray, raw);
        QFETCH(QString, expected);
        const QString path = writeDbf(m_dir.path(), codePage.constData(), {{raw.constData(), 1, 1.0, 'T', "", false}});
        TDbfReader dbf;
        QVERIFY(dbf.Open(path));
        QVERIFY(dbf.Next());
        QCOMPARE(dbf.Value(0).toString(), expected);
    }

    // Every damage shapelib would take on trust; the sound rows show what is still accepted.
    void refusesDamagedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("damage"); // empty: opens and reads all records

        // The sound file is 370 bytes long: a header of 193 (32, five descriptors of 32, one end
        // byte), four records of 44 and the end mark. The figures in the messages below follow
        // from these.
        const QByteArray good = readAll(writeDbf(m_dir.path(), "LDID/87", threeLiveRows()));
        QVERIFY(!good.isEmpty());
        const int hl = headerLength(good);
        const int rl = recordLength(good);
        QCOMPARE(good.size(), hl + 4 * rl + 1); // the end mark 0x1A behind the records

        QTest::newRow("as written") << good << QString();
        QTest::newRow("without end mark") << good.left(good.size() - 1) << QString();
        QTest::newRow("bytes after the end mark") << good + "junk" << QString();

        QTest::newRow("empty") << QByteArray() << "sie ist leer";
        QTest::newRow("cut in the file header") << good.left(20) << "nach 20 von 32 Bytes";
        QTest::newRow("cut in the field descriptors") << good.left(100) << "Länge mit 193 Bytes an, die Datei hat 100";
        QTest::newRow("cut behind the header") << good.left(hl) << "nennt 4 Datensätze, die Datei enthält nur 0";
        // 193 + 132 + 10 bytes: three whole records and a part of the fourth, which does not
        // count.
        QTest::newRow("cut in the last record")
            << good.left(hl + 3 * rl + 10) << "nennt 4 Datensätze, die Datei enthält nur 3";
        QTest::newRow("count raised") << patched(good, 4, 1000000, 4)
                                      << "nennt 1000000 Datensätze, die Datei enthält nur 4";
        QTest::newRow("count 0x7FFFFFFF") << patched(good, 4, 0x7FFFFFFF, 4) << "nennt 2147483647 Datensätze";
        // 0x80000002 must be taken as unsigned, 2147483650; as a signed number it would be
        // negative and pass a plain upper limit.
        QTest::newRow("count with the top bit") << patched(good, 4, 0x80000002, 4) << "nennt 2147483650 Datensätze";
        QTest::newRow("header length one short") << patched(good, 8, hl - 1, 2) << "Länge des Dateikopfs (192 Bytes)";
        // A header of 281 bytes leaves 89 of the 370, room for two records of 44.
        QTest::newRow("header length two records long")
            << patched(good, 8, hl + 2 * rl, 2) << "nennt 4 Datensätze, die Datei enthält nur 2";
        QTest::newRow("header length beyond the file") << patched(good, 8, 0xFFFF, 2) << "Länge mit 65535 Bytes";
        QTest::newRow("header length without descriptors") << patched(good, 8, 32, 2) << "Länge mit 32 Bytes";
        // The last byte of the header is the mark that ends the field descriptors.
        QTest::newRow("descriptors without end") << patched(good, hl - 1, 'X', 1) << "Feldbeschreibungen passen nicht";
        // The fields and the deletion flag need 44 bytes, so with 39 the last field would reach
        // into the next record.
        QTest::newRow("record length short of the fields")
            << patched(good, 10, rl - 5, 2) << "Felder sind zusammen 44 Bytes lang, ein Datensatz nur 39";
        QTest::newRow("record length zero") << patched(good, 10, 0, 2) << "ein Datensatz nur 0";
        // With 54 bytes to a record, the 177 bytes behind the header hold only three.
        QTest::newRow("record length raised") << patched(good, 10, rl + 10, 2) << "die Datei enthält nur 3";
    }

    void refusesDamagedFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, damage);
        const QString path = m_dir.filePath(QStringLiteral("alarl0910.dbf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        // Closed first, so that all the bytes are in the file when the reader opens it.
        f.close();

        TDbfReader dbf;
        QString error;
        const bool opened = dbf.Open(path, &error);
        // Rows without a damage text must open and yield the live records, and the reader must
        // report no damage.
        if (damage.isEmpty()) {
            QVERIFY2(opened, qPrintable(error));
            QCOMPARE(dbf.RecordCount(), 4);
            QStringList names;
            while (dbf.Next())
                names << dbf.Text(0);
            QCOMPARE(names, (QStringList{"EINS", "ZWEI", "DREI"}));
            QCOMPARE(dbf.Damage(), QString());
            return;
        }
        QVERIFY(!opened);
        QVERIFY(!dbf.IsOpen());
        // The table holds only a telling part of the message, so containing it is enough.
        QVERIFY2(dbf.Damage().contains(damage), qPrintable(dbf.Damage()));
        // The caller's error is the path and the damage text set into one fixed sentence.
        QCOMPARE(error,
                 QStringLiteral("Die Datei \"%1\" ist unvollständig oder beschädigt: %2").arg(path, dbf.Damage()));
        // After a refusal the reader acts like one with no records.
        QVERIFY(!dbf.Next());
        QCOMPARE(dbf.RecordCount(), 0);
    }

    // Records are read as the cursor reaches them: a file cut while open reads up to the cut, then
    // the cursor stops with the damage named, without a word on stderr.
    void recordThatDoesNotReadStopsTheCursor()
    {
        const QString path = writeDbf(m_dir.path(), "LDID/87", threeLiveRows());
        const QByteArray good = readAll(path);
        TDbfReader dbf;
        QVERIFY(dbf.Open(path));
        // The cut comes after Open, whose checks saw a whole file. 193 + 44 + 10 bytes leave the
        // first record complete and 10 bytes of the second.
        QVERIFY(QFile::resize(path, headerLength(good) + recordLength(good) + 10));
#ifdef Q_OS_UNIX
        TStderrCapture capture(m_dir.filePath(QStringLiteral("stderr.txt")));
#endif
        QVERIFY(dbf.Next());
        QCOMPARE(dbf.Text(0), QStringLiteral("EINS"));
        QVERIFY(!dbf.Next());
        // The message counts records from 1, unlike RecordNumber, so index 1 is called 2.
        QCOMPARE(dbf.Damage(), QStringLiteral("Datensatz 2 lässt sich nicht lesen"));
        QCOMPARE(dbf.RecordNumber(), -1);
        // The stop is final: another Next does not try the records behind the damage.
        QVERIFY(!dbf.Next());
#ifdef Q_OS_UNIX
        QCOMPARE(capture.text(), QByteArray());
#endif
    }

    void refusesMissingAndForeignFiles()
    {
        TDbfReader dbf;
        QString error;
        QVERIFY(!dbf.Open(m_dir.filePath(QStringLiteral("fehlt.dbf")), &error));
        QVERIFY(!error.isEmpty());
        // A failed attempt to open must not create the file.
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("fehlt.dbf"))));

        const QString text = m_dir.filePath(QStringLiteral("kein.dbf"));
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // These 21 bytes are fewer than the 32 of a file header, yet the file is to be called
        // foreign and not damaged, so Damage stays empty.
        f.write("das ist keine Tabelle");
        f.close();
        // The same reader is used again after a failed Open, and the new error must replace the
        // old text.
        QVERIFY(!dbf.Open(text, &error));
        QCOMPARE(error, QStringLiteral("Die Datei \"%1\" ist keine dBase-Datei").arg(text));
        QCOMPARE(dbf.Damage(), QString());
        QVERIFY(!dbf.IsOpen());
        QVERIFY(!dbf.Next());
    }
};

QTEST_MAIN(TestDbf)
#include "tst_dbf.moc"
