// The watch on what another process commits to the competition file: the child is a real second
// process on the same file.
#include "core/AenderungsWaechter.h"
#include "core/DM1Unit.h"

#include "FremdSchreiber.h"
#include "TestSupport.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestAenderungsWaechter : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;
    std::unique_ptr<TDM1> m_dm;

    bool Fremd(const QString &sql, const QStringList &binds = {}, const QString &art = QStringLiteral("warten"))
    {
        return FremdSchreiben(QStringLiteral(FREMD_SCHREIBER), m_file, sql, binds, art);
    }

private slots:
    void init()
    {
        m_file = m_dir.filePath(QStringLiteral("%1.db").arg(QTest::currentTestFunction()));
        CreateDatabaseFile(m_file);
        m_dm = std::make_unique<TDM1>();
        m_dm->OpenBewerb(m_file);
        DbExec(m_dm->cxnBewerb(), QStringLiteral("CREATE TABLE t (x INTEGER)"));
        m_dm->Aenderungen().CheckNow();
    }
    void cleanup() { m_dm.reset(); }

    void seesWhatAnotherProcessCommittedAndNotItsOwn()
    {
        TAenderungsWaechter &w = m_dm->Aenderungen();
        QSignalSpy spy(&w, &TAenderungsWaechter::changedElsewhere);
        QVERIFY(RunDbChange(m_dm->cxnBewerb(), QStringLiteral("Test.Eigen"),
                            [&] { DbExec(m_dm->cxnBewerb(), QStringLiteral("INSERT INTO t VALUES (1)")); }));
        QVERIFY(!w.CheckNow());
        QCOMPARE(spy.count(), 0);

        QVERIFY(Fremd(QStringLiteral("INSERT INTO t VALUES (?)"), {QStringLiteral("2")}));
        QVERIFY(w.CheckNow());
        QCOMPARE(spy.count(), 1);
        // Once per change, not once per look.
        QVERIFY(!w.CheckNow());
        QCOMPARE(spy.count(), 1);
        // The connection's own reads meanwhile hide nothing.
        QVERIFY(Fremd(QStringLiteral("INSERT INTO t VALUES (3)")));
        QCOMPARE(DbScalar(m_dm->cxnBewerb(), QStringLiteral("SELECT count(*) FROM t")).toInt(), 3);
        QVERIFY(w.CheckNow());
        QCOMPARE(spy.count(), 2);
    }

    void pollsWhileTheEventLoopRuns()
    {
        QSignalSpy spy(&m_dm->Aenderungen(), &TAenderungsWaechter::changedElsewhere);
        QVERIFY(Fremd(QStringLiteral("INSERT INTO t VALUES (1)")));
        QVERIFY(spy.wait(10000));
    }

    // A look leaves no lock behind: the other process commits without waiting at all.
    void leavesTheFileFreeForTheOtherProcess()
    {
        QVERIFY(Fremd(QStringLiteral("INSERT INTO t VALUES (1)")));
        QVERIFY(m_dm->Aenderungen().CheckNow());
        QVERIFY(Fremd(QStringLiteral("INSERT INTO t VALUES (2)"), {}, QStringLiteral("sofort")));
        QVERIFY(m_dm->Aenderungen().CheckNow());
    }

    // While the other process holds the file, a look is skipped; the change is seen after.
    void skipsALookWhileTheFileIsHeld()
    {
        QProcess halter;
        halter.start(QStringLiteral(FREMD_SCHREIBER),
                     {m_file, QStringLiteral("halten"), QStringLiteral("INSERT INTO t VALUES (1)")});
        QVERIFY(halter.waitForReadyRead(30000));
        QCOMPARE(halter.readLine().trimmed(), QByteArray("gesperrt"));
        QSignalSpy spy(&m_dm->Aenderungen(), &TAenderungsWaechter::changedElsewhere);
        QVERIFY(!m_dm->Aenderungen().CheckNow());
        halter.write("\n");
        halter.closeWriteChannel();
        QVERIFY(halter.waitForFinished(30000));
        QCOMPARE(halter.exitCode(), 0);
        QVERIFY(m_dm->Aenderungen().CheckNow());
        QCOMPARE(spy.count(), 1);
    }

    void aLookInsideATransactionWaitsForItsEnd()
    {
        QVERIFY(Fremd(QStringLiteral("INSERT INTO t VALUES (1)")));
        {
            TDbTransaction t(m_dm->cxnBewerb());
            QVERIFY(!m_dm->Aenderungen().CheckNow());
            t.Commit();
        }
        QVERIFY(m_dm->Aenderungen().CheckNow());
    }

    void theRecordIsStaleUntilReadAgain()
    {
        TAenderungsWaechter &w = m_dm->Aenderungen();
        QVERIFY(!w.RecordStale());
        QVERIFY(Fremd(QStringLiteral("INSERT INTO t VALUES (1)")));
        QVERIFY(!w.RecordStale()); // not seen yet
        QVERIFY(w.CheckNow());
        QVERIFY(w.RecordStale());
        QVERIFY(!w.CheckNow());
        QVERIFY(w.RecordStale());
        w.RecordRead();
        QVERIFY(!w.RecordStale());
    }

    // A file opened anew starts from what it holds then; a closed one is looked at not at all.
    void startsAfreshOnAReopenedFile()
    {
        QVERIFY(Fremd(QStringLiteral("INSERT INTO t VALUES (1)")));
        m_dm->CloseBewerb();
        QVERIFY(!m_dm->Aenderungen().CheckNow());
        m_dm->cxnBewerb();
        QVERIFY(!m_dm->Aenderungen().CheckNow());
        QVERIFY(!m_dm->Aenderungen().RecordStale());
    }
};

QTEST_GUILESS_MAIN(TestAenderungsWaechter)
#include "tst_aenderungswaechter.moc"
