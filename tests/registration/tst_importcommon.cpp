// The statements an import runs line after line on the connection's own handle: a read gives every
// stored value as the Qt driver and the VarTo… conversions give it, runs again with new values,
// and throws when it fails; a write tells how many rows it changed.
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "registration/import/ImportCommon.h"

#include "UntypedTable.h"

#include <QSqlQuery>
#include <QtTest>

#include <sqlite3.h>

#include <memory>

using ImportCommon::TFastInsert;
using ImportCommon::TFastSelect;

class TestImportCommon : public QObject {
    Q_OBJECT

private:
    // init() builds this anew before each test function and each data row, and cleanup() drops it,
    // so rows with id 1 inserted by one run never meet those of the next. db() dereferences it and
    // may be called only between the two.
    std::unique_ptr<TUntypedTable> m_tabelle;

    QSqlDatabase db() const { return m_tabelle->db(); }

private slots:
    void init() { m_tabelle = std::make_unique<TUntypedTable>(); }
    void cleanup() { m_tabelle.reset(); }

    void everyValueReadsAsThroughTheDriver_data()
    {
        QTest::addColumn<QString>("literal");
        QTest::newRow("null") << QStringLiteral("NULL");
        QTest::newRow("whole number") << QStringLiteral("12");
        QTest::newRow("zero") << QStringLiteral("0");
        QTest::newRow("beyond int") << QStringLiteral("3000000000");
        QTest::newRow("fraction") << QStringLiteral("2.5");
        QTest::newRow("day number") << QStringLiteral("36526.0");
        QTest::newRow("number as text") << QStringLiteral("'12'");
        QTest::newRow("decimal comma") << QStringLiteral("'1,5'");
        QTest::newRow("true as text") << QStringLiteral("' True '");
        QTest::newRow("word") << QStringLiteral("'abc'");
        QTest::newRow("umlauts") << QStringLiteral("'Jörg Größ'");
        QTest::newRow("empty text") << QStringLiteral("''");
        QTest::newRow("blob") << QStringLiteral("x'4142'");
    }
    void everyValueReadsAsThroughTheDriver()
    {
        QFETCH(QString, literal);
        // The literal is spliced into the statement instead of being bound, so SQLite itself picks
        // the kind of value: 12 is an integer, 2.5 a real, '12' a text and x'4142' a blob of two
        // bytes.
        DbExec(db(), QStringLiteral("INSERT INTO v (id, x) VALUES (1, %1)").arg(literal));
        QSqlQuery q = DbExec(db(), QStringLiteral("SELECT x FROM v WHERE id=?"), {1});
        QVERIFY(DbNext(q));
        const QVariant v = q.value(0);

        TFastSelect r(db(), QStringLiteral("SELECT x FROM v WHERE id=?"));
        r.Run({1});
        QVERIFY(r.Next());
        const QVariant w = r.Value(0);
        // Two nulls need only agree in being null; their variants may differ in type, so the
        // values themselves are compared for the rest alone.
        QCOMPARE(w.isNull(), v.isNull());
        if (!v.isNull())
            QCOMPARE(w, v);
        QCOMPARE(VarToStrNull(w), VarToStrNull(v));
        QCOMPARE(Gelesen([&] { return VarToIntNull(w); }), Gelesen([&] { return VarToIntNull(v); }));
        QCOMPARE(Gelesen([&] { return VarToFloatNull(w); }), Gelesen([&] { return VarToFloatNull(v); }));
        QCOMPARE(Gelesen([&] { return VarToBoolNull(w); }), Gelesen([&] { return VarToBoolNull(v); }));
        // Just one row has id 1, so a second step has to report the end before the statement is
        // finished.
        QVERIFY(!r.Next());
        r.Finish();
    }

    // Prepared once, run line after line: each run sees only its own values and the rows written
    // since the last.
    void runsAgainWithNewValues()
    {
        TFastSelect r(db(), QStringLiteral("SELECT ? || x FROM v WHERE id=?"));
        // One complete round on the same prepared statement: bind and start, step to the end,
        // finish. The binds are positional, so the first goes in front of x and the second selects
        // the id.
        auto read = [&](const QVariantList &binds) {
            QStringList out;
            r.Run(binds);
            while (r.Next())
                out << VarToStrNull(r.Value(0));
            r.Finish();
            return out;
        };
        QCOMPARE(read({QStringLiteral("a"), 1}), QStringList());
        DbExec(db(), QStringLiteral("INSERT INTO v (id, x) VALUES (1, 'eins'), (2, 'zwei')"));
        QCOMPARE(read({QStringLiteral("Ä"), 1}), QStringList{"Äeins"});
        // The id comes as a 64-bit integer here and as an int in the other calls; both must select
        // the row.
        QCOMPARE(read({QStringLiteral("b"), qlonglong(2)}), QStringList{"bzwei"});
        QCOMPARE(read({QVariant(), 2}), QStringList{""}); // NULL || text is NULL
        // One value for two placeholders has to throw instead of running with the second one
        // unset.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, r.Run({1}));
    }

    void aStatementThatFailsThrowsWithTheEngineCode()
    {
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, TFastSelect(db(), QStringLiteral("SELECT FROM nowhere")));
        // Fails only while it runs: the sum overflows on the second row.
        DbExec(db(), QStringLiteral("INSERT INTO v (id, x) VALUES (1, 9223372036854775807), (2, 1)"));
        TFastSelect r(db(), QStringLiteral("SELECT sum(x) FROM v"));
        // Run() stands outside the try block because it must succeed: the failure belongs to the
        // first Next(), where sum() meets 9223372036854775807 + 1, one more than a 64-bit integer
        // holds.
        r.Run({});
        try {
            r.Next();
            QFAIL("the overflow was not reported");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.sqliteCode(), SQLITE_ERROR);
        }
    }

    void aWriteCountsTheRowsItChanged_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("changed");
        QTest::newRow("the row there") << 2 << 1;
        QTest::newRow("no such row") << 9 << 0;
    }
    void aWriteCountsTheRowsItChanged()
    {
        QFETCH(int, id);
        QFETCH(int, changed);
        DbExec(db(), QStringLiteral("INSERT INTO v (id, x) VALUES (1, 'a'), (2, 'b'), (3, 'c')"));
        TFastInsert u(db(), QStringLiteral("UPDATE v SET x=? WHERE id=?"));
        // Bind() counts placeholders from 0, so 0 is the new x and 1 the id in the WHERE clause.
        u.Bind(0, QStringLiteral("neu"));
        u.Bind(1, id);
        u.Exec();
        QCOMPARE(u.Changes(), changed);
        // None of the three rows starts out as 'neu', so this count checks Changes() against the
        // table itself: 1 for id 2 and 0 for id 9.
        QCOMPARE(DbScalar(db(), QStringLiteral("SELECT COUNT(*) FROM v WHERE x='neu'")).toInt(), changed);
    }
};

QTEST_MAIN(TestImportCommon)
#include "tst_importcommon.moc"
