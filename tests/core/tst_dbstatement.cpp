// The statement prepared once for many rows: each run binds its own row, it is compiled once
// however many rows run, and a failed row throws without spoiling the rows after it.
#include "core/DM1Unit.h"

#include "PrepareCounter.h"
#include "TestSupport.h"

#include <QtTest>

#include <sqlite3.h>

#include <memory>

// Every test works on a new table t in a file of its own, so ids can be reused freely between
// tests and between table rows.
class TestDbStatement : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempProgramDir> m_dir;
    std::unique_ptr<TScopedDatabase> m_db;

    QSqlDatabase db() const { return m_db->db(); }
    // Rows read as "id|name|n", with a missing name written as NULL.
    QStringList rows() const { return DumpRows(db(), QStringLiteral("SELECT id, name, n FROM t ORDER BY id")); }

private slots:
    void init()
    {
        m_dir = std::make_unique<TempProgramDir>();
        const QString path = m_dir->file(QStringLiteral("t.db"));
        CreateDatabaseFile(path);
        m_db = std::make_unique<TScopedDatabase>(path, false);
        DbExec(db(),
               QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n INTEGER NOT NULL DEFAULT 0)"));
    }

    // The database is closed before the directory that holds its file is removed.
    void cleanup()
    {
        m_db.reset();
        m_dir.reset();
    }

    void everyRowRunsWithItsOwnValuesAndOneCompilation()
    {
        // Must exist before the first statement is prepared, or that compilation would go
        // uncounted.
        TPrepareCounter counter(db(), "t");
        QVERIFY(counter.isValid());
        TDbStatement insert(db(), QStringLiteral("INSERT INTO t (id, name, n) VALUES (?, ?, ?)"));
        // Odd ids bind a text and even ids NULL, so the kind of the second value changes with each
        // run.
        for (int id = 1; id <= 200; ++id)
            insert.Run({id, id % 2 ? QVariant(QStringLiteral("Ä%1").arg(id)) : QVariant(), id * 10});
        QCOMPARE(counter.compiled(), 1);
        const QStringList all = rows();
        QCOMPARE(all.size(), 200);
        // A NULL after a value and a value after a NULL: nothing of the row before stays bound.
        QCOMPARE(all.mid(0, 3), (QStringList{"1|Ä1|10", "2|NULL|20", "3|Ä3|30"}));
        QCOMPARE(insert.Query().lastInsertId().toInt(), 200);

        // The values follow the order of the question marks, n first and then id.
        TDbStatement update(db(), QStringLiteral("UPDATE t SET n = ? WHERE id = ?"));
        for (int id = 1; id <= 200; ++id)
            update.Run({-id, id});
        // One more for the update; the rows read from t in between do not add to the count.
        QCOMPARE(counter.compiled(), 2);
        // Each n is now -id, which sums to -20100; a run that kept an earlier row's values would
        // miss that.
        QCOMPARE(DbScalar(db(), QStringLiteral("SELECT sum(n) FROM t")).toInt(), -200 * 201 / 2);
    }

    void aSelectReadsTheRowsOfEachRun()
    {
        DbExec(db(), QStringLiteral("INSERT INTO t (id, name) VALUES (1, 'a'), (2, 'b'), (3, 'c')"));
        TDbStatement select(db(), QStringLiteral("SELECT name FROM t WHERE id >= ? ORDER BY id"));
        // The results shrink from two rows to one to none, so a row left over from the run before
        // would show.
        for (const auto &[von, erwartet] :
             {std::pair{2, QStringList{"b", "c"}}, std::pair{3, QStringList{"c"}}, std::pair{9, QStringList{}}}) {
            select.Run({von});
            QStringList gelesen;
            while (select.Query().next())
                gelesen << select.Query().value(0).toString();
            QCOMPARE(gelesen, erwartet);
        }
    }

    // A row that fails throws and stores nothing of itself; the next row runs as if it had not been.
    void aFailedRowThrowsAndTheNextOneRuns_data()
    {
        // The code is 0 where the number of values is wrong, and SQLite's own code where SQLite
        // refuses the row.
        QTest::addColumn<QVariantList>("binds");
        QTest::addColumn<int>("code");
        // The third place still holds 7 from the first run; without a check, "5|x|7" would be
        // stored.
        QTest::newRow("a value short: the earlier row's stays bound") << QVariantList{5, QStringLiteral("x")} << 0;
        QTest::newRow("a value too many") << QVariantList{5, QStringLiteral("x"), 1, 2} << 0;
        QTest::newRow("a key taken") << QVariantList{1, QStringLiteral("x"), 1} << SQLITE_CONSTRAINT;
        // DEFAULT 0 does not help here: it applies to a column left out, not to an explicit NULL.
        QTest::newRow("NULL in a NOT NULL column")
            << QVariantList{5, QStringLiteral("x"), QVariant()} << SQLITE_CONSTRAINT;
    }
    void aFailedRowThrowsAndTheNextOneRuns()
    {
        QFETCH(QVariantList, binds);
        QFETCH(int, code);
        TDbStatement insert(db(), QStringLiteral("INSERT INTO t (id, name, n) VALUES (?, ?, ?)"));
        // Occupies id 1 for the taken key and leaves values bound for the short row.
        insert.Run({1, QStringLiteral("a"), 7});
        try {
            insert.Run(binds);
            QFAIL("the row ran");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.sqliteCode(), code);
            QVERIFY(!e.message().isEmpty());
        }
        // Uses the same statement object again, which must be ready for use after the exception.
        insert.Run({2, QStringLiteral("b"), 8});
        QCOMPARE(rows(), (QStringList{"1|a|7", "2|b|8"}));
    }

    void aStatementThatCannotBePreparedThrows()
    {
        try {
            TDbStatement bad(db(), QStringLiteral("UPDATE fehlt SET n = ?"));
            QFAIL("prepared");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.message().contains(QLatin1String("fehlt")), qPrintable(e.message()));
        }
        // A default-constructed QSqlDatabase is no valid connection, and this too has to surface
        // as the database exception.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, TDbStatement(QSqlDatabase(), QStringLiteral("SELECT 1")));
    }
};

// Needs no windows, so it runs without a GUI application.
QTEST_GUILESS_MAIN(TestDbStatement)
#include "tst_dbstatement.moc"
