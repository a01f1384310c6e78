// A capture killed mid-race: the child captures from a pseudo-terminal and is killed with SIGKILL
// while finishes keep coming. Every run it had committed is in the file afterwards, whole, and
// the file is sound.
#include "PtyFixture.h"
#include "ZeitOnlineRig.h"

#include "../registration/TeilnehmerFixture.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <csignal>
#include <map>

namespace {

// Participant id -> run time in hundredths, of every valid run in the file; empty while the file
// is locked by the child.
std::optional<std::map<int, qint64>> ValidRuns(const TTeilnehmerFixture &f)
{
    try {
        std::map<int, qint64> out;
        for (const QString &r : f.rows(QStringLiteral("SELECT teilnehmer, ROUND(netto*8640000) FROM tblZeit "
                                                      "WHERE ergcode=0")))
            out[r.section(u'|', 0, 0).toInt()] = qint64(r.section(u'|', 1, 1).toDouble());
        return out;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

class TstZeitOnlineKill : public QObject {
    Q_OBJECT
private slots:
    void everyCommittedRunSurvivesAKill();
};

void TstZeitOnlineKill::everyCommittedRunSurvivesAKill()
{
    TTeilnehmerFixture f(2);
    constexpr int Runners = 40;
    for (int i = 1; i <= Runners; ++i)
        f.add(100 + i, QStringLiteral("Läufer %1").arg(i), QStringLiteral("Test"), i);
    PtyFixture pty;
    QVERIFY(pty.isValid());

    QProcess child;
    child.setProgram(QStringLiteral(ZEITONLINE_KILLCHILD));
    child.setArguments({f.datei, pty.portName(), f.dir.file(QStringLiteral("LOGS/child.txt"))});
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start();
    QVERIFY(child.waitForStarted(5000));
    // Whatever fails below, the child does not outlive the test.
    const auto guard = qScopeGuard([&child] {
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished(5000);
        }
    });
    QByteArray out;
    QTRY_VERIFY2_WITH_TIMEOUT((out += child.readAllStandardOutput()).contains("ready"),
                              child.readAllStandardError().constData(), 10000);

    // Everyone starts, then they finish one every 60 ms; the child is killed once 8 are stored.
    QByteArray starts;
    for (int i = 1; i <= Runners; ++i)
        starts += TestLine('S', i, 10, 0, i);
    QVERIFY(pty.write(starts));
    std::map<int, qint64> seen;
    int sent = 0;
    QDeadlineTimer limit(30000);
    while (seen.size() < 8 && !limit.hasExpired()) {
        if (sent < Runners) {
            ++sent;
            QVERIFY(pty.write(TestLine('Z', sent, 10, 1, sent + sent / 100.0)));
        }
        QTest::qWait(60);
        if (auto runs = ValidRuns(f))
            seen = *runs;
    }
    QVERIFY2(seen.size() >= 8, "the child stored too few runs");
    QCOMPARE(::kill(pid_t(child.processId()), SIGKILL), 0);
    QVERIFY(child.waitForFinished(5000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QVERIFY(sent < Runners); // killed mid-race

    QCOMPARE(f.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    const auto after = ValidRuns(f);
    QVERIFY(after);
    for (const auto &[id, netto] : seen) {
        QVERIFY2(after->count(id), qPrintable(QStringLiteral("run of %1 lost").arg(id)));
        QCOMPARE(after->at(id), netto);
    }
    // Whatever was stored is a whole run with its right time: 60 s plus the start number's
    // hundredths.
    for (const auto &[id, netto] : *after) {
        const int i = id - 100;
        QCOMPARE(netto, qint64(6000 + i));
    }
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit WHERE ergcode IS NOT 0")).toInt(), 0);
}

QTEST_MAIN(TstZeitOnlineKill)
#include "tst_zeitonlinekill.moc"
