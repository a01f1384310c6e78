#include "platform/Dbf.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <shapefil.h>

namespace {

struct Row {
    const char *name;       // raw bytes in the file's code page
    int fiscode;            // 0: left blank
    double points;
    char active;            // 'T', 'F' or ' '
    const char *born;       // "YYYYMMDD" or ""
    bool deleted;
};

// Writes a small points-list file the way the old lists came.
QString writeDbf(const QString &dir, const char *codePage, const QList<Row> &rows)
{
    // shapelib writes the extension in lower case whatever it is given
    const QString path = dir + QStringLiteral("/ALARL0910.dbf");
    QFile::remove(path);
    QFile::remove(dir + QStringLiteral("/ALARL0910.cpg"));   // a code page file would outrank the header byte
    DBFHandle h = DBFCreateEx(QFile::encodeName(path).constData(), codePage);
    if (!h)
        return {};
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
        char active = r.active;
        DBFWriteAttributeDirectly(h, i, 3, &active);
        if (*r.born)
            DBFWriteAttributeDirectly(h, i, 4, const_cast<char *>(r.born));   // as the bytes stand
        else
            DBFWriteNULLAttribute(h, i, 4);
        if (r.deleted)
            DBFMarkRecordDeleted(h, i, 1);
    }
    DBFClose(h);
    return path;
}

} // namespace

class TestDbf : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void readsLiveRecordsTyped()
    {
        const QString path = writeDbf(m_dir.path(), "LDID/87", {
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
        QCOMPARE(dbf.FieldIndex(QStringLiteral("fiscode")), 1);
        QCOMPARE(dbf.FieldIndex(QStringLiteral("SCPOINTS")), -1);
        QCOMPARE(dbf.FieldType(4), 'D');
        QCOMPARE(dbf.RecordCount(), 3);

        QVERIFY(dbf.Next());
        QCOMPARE(dbf.RecordNumber(), 0);
        QCOMPARE(dbf.Value(QStringLiteral("NAME")), QVariant(QStringLiteral("MüLLER Anna")));
        QCOMPARE(dbf.Value(1), QVariant(qlonglong(100001)));
        QCOMPARE(dbf.Value(2).toDouble(), 12.5);
        QCOMPARE(dbf.Value(3), QVariant(true));
        QCOMPARE(dbf.Value(4), QVariant(QDate(1990, 3, 21)));
        QCOMPARE(dbf.Text(4), QStringLiteral("21.03.1990"));

        QVERIFY(dbf.Next());   // the deleted record is passed over
        QCOMPARE(dbf.RecordNumber(), 2);
        QVERIFY(dbf.IsNull(0));
        QVERIFY(dbf.IsNull(1));
        QVERIFY(dbf.Value(1).isNull());
        QCOMPARE(dbf.Text(1), QString());
        QCOMPARE(dbf.Value(2).toDouble(), 9999.99);
        QCOMPARE(dbf.Value(3), QVariant(false));
        QVERIFY(dbf.IsNull(4));

        QVERIFY(dbf.Next());
        QCOMPARE(dbf.Value(0).toString(), QStringLiteral("ÄRGER Eva"));
        QVERIFY(dbf.IsNull(3));   // '?' or blank logical
        QCOMPARE(dbf.Value(4), QVariant(QDate(2000, 2, 29)));

        QVERIFY(!dbf.Next());
        QVERIFY(dbf.Value(0).isNull());
        dbf.Rewind();
        QVERIFY(dbf.Next());
        QCOMPARE(dbf.RecordNumber(), 0);
    }

    void decodesTheFilesCodePage_data()
    {
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("expected");
        QTest::newRow("windows") << QByteArray("LDID/87") << QByteArray("Gr\xFC\xDF") << QStringLiteral("Grüß");
        QTest::newRow("dos 850") << QByteArray("LDID/2") << QByteArray("Gr\x81\xE1") << QStringLiteral("Grüß");
        QTest::newRow("dos 437") << QByteArray("LDID/1") << QByteArray("\x8E") << QStringLiteral("Ä");
        QTest::newRow("german dos 850") << QByteArray("LDID/16") << QByteArray("Gr\x81\xE1") << QStringLiteral("Grüß");
        QTest::newRow("german dos 437") << QByteArray("LDID/15") << QByteArray("\x99") << QStringLiteral("Ö");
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

    void refusesMissingAndForeignFiles()
    {
        TDbfReader dbf;
        QString error;
        QVERIFY(!dbf.Open(m_dir.filePath(QStringLiteral("fehlt.dbf")), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("fehlt.dbf"))));

        const QString text = m_dir.filePath(QStringLiteral("kein.dbf"));
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("das ist keine Tabelle");
        f.close();
        QVERIFY(!dbf.Open(text, &error));
        QVERIFY(!dbf.IsOpen());
        QVERIFY(!dbf.Next());
    }
};

QTEST_MAIN(TestDbf)
#include "tst_dbf.moc"
