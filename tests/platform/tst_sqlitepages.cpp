// An SQLite file's pages read from its bytes: records decoded as the engine reads them, and the
// pages of trees and of the free list told apart.
#include "platform/SqlitePages.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace SqlitePages;

namespace {

// Each instance holds a connection of its own to one file. The tests keep it in an inner block, so
// the connection is gone before the file's bytes are read or overwritten directly.
class TDb {
public:
    explicit TDb(const QString &path) : m_name(QStringLiteral("pages%1").arg(++s_count))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.open();
    }
    // removeDatabase needs every handle and query on the connection gone first, which holds
    // because the methods keep theirs in locals and temporaries.
    ~TDb() { QSqlDatabase::removeDatabase(m_name); }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    bool exec(const QString &sql) const
    {
        QSqlQuery q(db());
        if (q.exec(sql))
            return true;
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return false;
    }
    // A failed query and one without rows both give an invalid QVariant, so toInt() on a missing
    // root page yields 0.
    QVariant scalar(const QString &sql) const
    {
        QSqlQuery q(db());
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }

private:
    static inline int s_count = 0;
    QString m_name;
};

} // namespace

class TestSqlitePages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void recordsReadAsTheEngineReadsThem_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("value");
        for (const QString &encoding : {QStringLiteral("UTF-8"), QStringLiteral("UTF-16le")}) {
            const auto row = [&](const char *name, const char *value) {
                QTest::newRow(qPrintable(encoding + u' ' + QLatin1String(name)))
                    << encoding << QString::fromUtf8(value);
            };
            // The values are SQL expressions put into the INSERT as they stand. The integers sit
            // at the ends of SQLite's storage widths: 8388607 is 2^23 - 1, the largest in three
            // bytes, and 140737488355327 is 2^47 - 1, the largest in six.
            row("null", "NULL");
            row("zero", "0");
            row("one", "1");
            row("minus one", "-1");
            row("one byte", "-128");
            row("two bytes", "-32768");
            row("three bytes", "8388607");
            row("four bytes", "-2147483648");
            row("six bytes", "140737488355327");
            row("eight bytes", "-9223372036854775808");
            row("real", "-0.015625");
            row("text", "'Müller-Lüdenscheidt'");
            row("empty text", "''");
            row("blob", "x'00ff10'");
            // The precision repeats the character: 20000 times two bytes, in either encoding,
            // makes 40000 bytes, which spill into a chain of overflow pages.
            row("text over several pages", "printf('%.*c', 20000, 'ü')");
        }
        // The text encoding does not touch blobs, so one encoding is enough here.
        QTest::newRow("blob over a page") << QStringLiteral("UTF-8") << QStringLiteral("zeroblob(5000)");
    }

    void recordsReadAsTheEngineReadsThem()
    {
        QFETCH(QString, encoding);
        QFETCH(QString, value);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.db"));
        QVariant expected;
        int root = 0;
        {
            TDb d(path);
            // The encoding has to be set before the first table is created; afterwards it is fixed
            // for the file.
            QVERIFY(d.exec(QStringLiteral("PRAGMA encoding='%1'").arg(encoding)));
            // Column v has no declared type, so no affinity converts the value before it is
            // stored.
            QVERIFY(d.exec(QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY, a TEXT, v)")));
            QVERIFY(d.exec(QStringLiteral("INSERT INTO t VALUES (42, 'vorher', %1)").arg(value)));
            expected = d.scalar(QStringLiteral("SELECT v FROM t"));
            root = d.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name='t'")).toInt();
        }
        const TPageFile file(path);
        QVERIFY(file.isValid());
        // A single row leaves the root page itself a leaf, so its number can be passed directly.
        const QList<TRow> rows = file.leafRows(quint32(root));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].rowid, 42);
        QCOMPARE(rows[0].values.size(), 3);
        // An INTEGER PRIMARY KEY is an alias of the rowid: the record holds NULL in its place, and
        // the 42 comes from the cell's key.
        QVERIFY(rows[0].values[0].isNull());
        QCOMPARE(rows[0].values[1].toString(), QStringLiteral("vorher"));
        QCOMPARE(rows[0].values[2].isNull(), expected.isNull());
        if (expected.typeId() == QMetaType::QByteArray)
            QCOMPARE(rows[0].values[2].toByteArray(), expected.toByteArray());
        else if (!expected.isNull())
            QCOMPARE(rows[0].values[2], expected);
    }

    // Deleted rows stay in freed pages that still read as leaves; the free list names every one
    // of them, and a damaged interior page tells that its tree is not whole.
    void freedAndDamagedPages()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.db"));
        int root = 0;
        {
            TDb d(path);
            QVERIFY(d.exec(QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT)")));
            QVERIFY(
                d.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                                      "INSERT INTO t SELECT i, printf('Zeile %d mit etwas Text', i) FROM n")));
            // The 1800 deleted rows empty whole leaves, which go to the free list; the 200 left
            // still need more than one leaf, so the root stays an interior page.
            QVERIFY(d.exec(QStringLiteral("DELETE FROM t WHERE k > 200")));
            root = d.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name='t'")).toInt();
        }
        const TPageFile file(path);
        bool whole = false;
        // Page 1 is the root of the schema table, whose pages belong to neither t nor the free
        // list.
        const QSet<quint32> tree = file.treePages(quint32(root), &whole) + file.treePages(1);
        QVERIFY(whole);
        const QSet<quint32> freed = file.freePages();
        QVERIFY(!freed.isEmpty());
        qsizetype live = 0;
        for (const quint32 page : file.tableLeaves()) {
            // The inequality is an exclusive or: a leaf in both sets fails, and so does one in
            // neither.
            QVERIFY2(tree.contains(page) != freed.contains(page), qPrintable(QString::number(page)));
            // Page 1 is left out because its rows describe the schema and would be counted on top
            // of the 200.
            if (tree.contains(page) && page != 1)
                live += file.leafRows(page).size();
        }
        QCOMPARE(live, 200);

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const qint64 pageSize = 4096;
        // Pages are numbered from 1, so a root of 2 starts at byte 4096. The byte 0xA5 is no
        // b-tree page type, so the root can't be read as a tree page.
        QVERIFY(f.seek((root - 1) * pageSize) && f.write(QByteArray(pageSize, char(0xA5))) == pageSize);
        f.close();
        // Opened after close() has flushed the write, so the damaged bytes are in the file. The
        // flag is still true from the first pass, so the check below shows that this call cleared
        // it.
        const TPageFile damaged(path);
        QVERIFY(damaged.treePages(quint32(root), &whole).isEmpty());
        QVERIFY(!whole);
    }
};

QTEST_GUILESS_MAIN(TestSqlitePages)
#include "tst_sqlitepages.moc"
