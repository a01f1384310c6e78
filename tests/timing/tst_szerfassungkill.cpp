// Special timing killed mid-race: the child captures finishes from a pseudo-terminal and is
// killed with SIGKILL while they keep coming. Every finish it had shown is in the file
// afterwards, with its number and time.
#include "PtyFixture.h"
#include "ZeitOnlineRig.h"

#include "../registration/TeilnehmerFixture.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <csignal>
#include <set>

// Feeds finishes through a pseudo-terminal to a child process, kills the child once ten distinct
// ones have been printed, then reads the database file in the parent. The child's standard output
// is the record of what was shown, and its lines are compared as text with rows of tblSZEZiel. The
// fixture and the terminal are created before the child, so both outlive it.
class TstSZErfassungKill : public QObject {
    Q_OBJECT
private slots:
    void everyShownFinishSurvivesAKill();
};

void TstSZErfassungKill::everyShownFinishSurvivesAKill()
{
    TTeilnehmerFixture f(2);
    constexpr int Runners = 60;
    for (int i = 1; i <= Runners; ++i)
        f.add(100 + i, QStringLiteral("Läufer %1").arg(i), QStringLiteral("Test"), i);
    PtyFixture pty;
    QVERIFY(pty.isValid());

    QProcess child;
    child.setProgram(QStringLiteral(SZE_KILLCHILD));
    child.setArguments({f.datei, pty.portName(), f.dir.file(QStringLiteral("LOGS/child.txt"))});
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start();
    QVERIFY(child.waitForStarted(5000));
    // A failing QVERIFY returns from the test at once; this guard then still ends the child,
    // before the fixture and terminal it uses are destroyed.
    const auto guard = qScopeGuard([&child] {
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished(5000);
        }
    });
    QByteArray out;
    // The condition is evaluated again on each poll, so output arriving in pieces adds up in out
    // until "ready" is complete.
    QTRY_VERIFY2_WITH_TIMEOUT((out += child.readAllStandardOutput()).contains("ready"),
                              child.readAllStandardError().constData(), 10000);

    // Finishes one every 40 ms, every third without a number; killed once 10 are shown.
    std::set<QString> shown;
    int sent = 0;
    QDeadlineTimer limit(30000);
    while (shown.size() < 10 && !limit.hasExpired()) {
        if (sent < Runners) {
            ++sent;
            QVERIFY(pty.write(TestLine('Z', sent % 3 == 0 ? 0 : sent, 10, 1, sent / 2.0 + sent / 100.0)));
        }
        QTest::qWait(40);
        out += child.readAllStandardOutput();
        // The whole output is split again on each pass; the set keeps repeats from counting twice
        // towards the ten.
        for (const QByteArray &line : out.split('\n'))
            if (line.startsWith("shown "))
                shown.insert(QString::fromLatin1(line.mid(6)));
    }
    QVERIFY2(shown.size() >= 10, "the child showed too few finishes");
    QCOMPARE(::kill(pid_t(child.processId()), SIGKILL), 0);
    QVERIFY(child.waitForFinished(5000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QVERIFY(sent < Runners); // killed mid-race

    QCOMPARE(f.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    std::set<QString> stored;
    // Builds the child's "number hundredths" text: a NULL number becomes 0, and the day fraction
    // is scaled by 86400 * 100, so 0.5 gives 4320000.
    for (const QString &r :
         f.rows(QStringLiteral("SELECT IFNULL(startnr, 0), CAST(ROUND(ziel*8640000) AS INTEGER) FROM tblSZEZiel")))
        stored.insert(QString(r).replace(u'|', u' '));
    // Checked in one direction only: a finish may be stored without having been shown before the
    // kill.
    for (const QString &s : shown)
        QVERIFY2(stored.count(s), qPrintable(QStringLiteral("finish %1 lost").arg(s)));
}

QTEST_MAIN(TstSZErfassungKill)
#include "tst_szerfassungkill.moc"
