// A read on the connection's own handle gives every stored value as the Qt driver and the
// VarTo… conversions give it, a value of the wrong shape refused alike; a statement that fails to
// prepare or to step throws.
#include "core/DbRohAbfrage.h"

#include "UntypedTable.h"

#include <QSqlQuery>
#include <QtTest>

#include <memory>

class TestDbRohAbfrage : public QObject {
    Q_OBJECT

private:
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
        QTest::newRow("negative") << QStringLiteral("-7");
        QTest::newRow("beyond int") << QStringLiteral("3000000000");
        QTest::newRow("fraction, rounds up") << QStringLiteral("2.5");
        QTest::newRow("fraction, rounds down") << QStringLiteral("2.4");
        QTest::newRow("fraction below one") << QStringLiteral("0.5");
        QTest::newRow("huge fraction") << QStringLiteral("1e300");
        QTest::newRow("number as text") << QStringLiteral("'12'");
        QTest::newRow("number with blanks") << QStringLiteral("' 7 '");
        QTest::newRow("decimal comma") << QStringLiteral("'1,5'");
        QTest::newRow("word") << QStringLiteral("'abc'");
        QTest::newRow("umlauts") << QStringLiteral("'Jörg Größ'");
        QTest::newRow("empty text") << QStringLiteral("''");
        QTest::newRow("blob") << QStringLiteral("x'4142'");
    }
    void everyValueReadsAsThroughTheDriver()
    {
        QFETCH(QString, literal);
        DbExec(db(), QStringLiteral("INSERT INTO v (id, x) VALUES (1, %1)").arg(literal));
        QSqlQuery q = DbExec(db(), QStringLiteral("SELECT x FROM v"));
        QVERIFY(DbNext(q));
        const QVariant v = q.value(0);

        TDbRohAbfrage r(db(), QStringLiteral("SELECT x FROM v"));
        QVERIFY(r.Weiter());
        QCOMPARE(r.Null(0), v.isNull());
        QCOMPARE(r.Text(0), VarToStrNull(v));
        QCOMPARE(r.Text(0).isNull(), VarToStrNull(v).isNull());
        TTextVorrat vorrat;
        QCOMPARE(r.Text(0, vorrat), VarToStrNull(v));
        QCOMPARE(r.Text(0, vorrat).isNull(), VarToStrNull(v).isNull());
        QCOMPARE(Gelesen([&] { return r.Ganzzahl(0); }), Gelesen([&] { return VarToIntNull(v); }));
        QCOMPARE(Gelesen([&] { return r.Zahl(0); }), Gelesen([&] { return VarToFloatNull(v); }));
        QCOMPARE(Gelesen([&] { return int(r.Wahr(0)); }), Gelesen([&] { return int(VarToBoolNull(v)); }));
        QVERIFY(!r.Weiter());
    }

    // Texts from the pool: each row its own value, whatever the rows before it held; a value seen
    // before is the string made for it then.
    void pooledTextsKeepEveryRowsValue()
    {
        DbExec(db(),
               QStringLiteral("INSERT INTO v (id, x) VALUES (1, 'Damen'), (2, 'Herren'), (3, 'Damen'), "
                              "(4, 'damen'), (5, ''), (6, NULL), (7, 'Dame'), (8, 'Damen '), (9, 12), "
                              "(10, 'Jörg'), (11, '')"));
        TDbRohAbfrage r(db(), QStringLiteral("SELECT x FROM v ORDER BY id"));
        TTextVorrat vorrat;
        QStringList got;
        std::vector<QString> texte;
        while (r.Weiter()) {
            texte.push_back(r.Text(0, vorrat));
            got << (texte.back().isNull() ? QStringLiteral("<null>") : QStringLiteral("[%1]").arg(texte.back()));
        }
        QCOMPARE(got.join(u' '),
                 QStringLiteral("[Damen] [Herren] [Damen] [damen] [] <null> [Dame] [Damen ] [12] [Jörg] []"));
        QCOMPARE(texte[2].constData(), texte[0].constData());
        QVERIFY(texte[3].constData() != texte[0].constData());
    }

    // A text the row before gave in the same column is its string again; any other bytes, another
    // column or a value that is no text read afresh.
    void repeatedTextsKeepEveryRowsValue()
    {
        DbExec(db(),
               QStringLiteral("INSERT INTO v (id, x) VALUES (1, 'Damen'), (2, 'Damen'), (3, 'Damen '), (4, 'Damen'), "
                              "(5, 'damen'), (6, 'Dame'), (7, ''), (8, NULL), (9, ''), (10, ''), (11, 12), "
                              "(12, '12'), (13, 12.5), (14, 'Jörg'), (15, 'Jörg'), (16, 'Jörgen')"));
        TDbRohAbfrage r(db(), QStringLiteral("SELECT x, substr(x, 2) FROM v ORDER BY id"));
        const auto zeigen = [](const QString &t) {
            return t.isNull() ? QStringLiteral("<null>") : QStringLiteral("[%1]").arg(t);
        };
        QStringList erste, zweite;
        std::vector<QString> texte;
        while (r.Weiter()) {
            texte.push_back(r.Text(0));
            erste << zeigen(texte.back());
            zweite << zeigen(r.Text(1));
            // The caller's own copy: changing it leaves what the next row reads alone.
            QString eigen = r.Text(0);
            eigen.append(u'!');
        }
        QCOMPARE(erste.join(u' '),
                 QStringLiteral("[Damen] [Damen] [Damen ] [Damen] [damen] [Dame] [] <null> [] [] [12] [12] [12.5] "
                                "[Jörg] [Jörg] [Jörgen]"));
        QCOMPARE(zweite.join(u' '),
                 QStringLiteral("[amen] [amen] [amen ] [amen] [amen] [ame] [] <null> [] [] [2] [2] [2.5] "
                                "[örg] [örg] [örgen]"));
        QCOMPARE(texte[1].constData(), texte[0].constData());
        QCOMPARE(texte[14].constData(), texte[13].constData());
    }

    void valuesAreBoundInOrder()
    {
        TDbRohAbfrage r(db(), QStringLiteral("SELECT ? + 1, ? || 'x'"), {41, QStringLiteral("Ä")});
        QVERIFY(r.Weiter());
        QCOMPARE(r.Ganzzahl(0), 42);
        QCOMPARE(r.Text(1), QStringLiteral("Äx"));
    }

    void aStatementThatFailsThrows()
    {
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, TDbRohAbfrage(db(), QStringLiteral("SELECT FROM nowhere")));
        // Fails only while it runs: the sum overflows on the second row.
        DbExec(db(), QStringLiteral("INSERT INTO v (id, x) VALUES (1, 9223372036854775807), (2, 1)"));
        TDbRohAbfrage r(db(), QStringLiteral("SELECT sum(x) FROM v"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, r.Weiter());
    }
};

QTEST_MAIN(TestDbRohAbfrage)
#include "tst_dbrohabfrage.moc"
