// A capture killed mid-race: the child captures from a pseudo-terminal and is killed with SIGKILL
// while finishes keep coming. Every run it had committed is in the file afterwards, whole, and
// the file is sound; a second child takes the runners still on course back, and their finishes
// become valid runs, and what it gave the office to check is shown again.
#include "PtyFixture.h"
#include "ZeitOnlineRig.h"

#include "../registration/TeilnehmerFixture.h"
#include "timing/AufDerStrecke.h"

#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <map>
#include <memory>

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

// Start number -> start time of day in hundredths of a second, of the runners on course as a
// restart takes them back; empty while the file is locked by the child.
std::optional<std::map<int, qint64>> OnCourseInFile(const TTeilnehmerFixture &f)
{
    try {
        std::map<int, qint64> out;
        for (const TStreckenEintrag &e : ReadStreckenStand(f.db(), 0, 1).runners)
            out[e.startnr] = qRound64(e.zeiten.start * 8640000);
        return out;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

// A child capturing from the port into the file, until it is killed.
struct KillChild {
    QProcess process;

    KillChild(const TTeilnehmerFixture &f, const PtyFixture &pty, const QString &log, int syncMs = 0)
    {
        process.setProgram(QStringLiteral(ZEITONLINE_KILLCHILD));
        process.setArguments({f.datei, pty.portName(), f.dir.file(log), QString::number(syncMs)});
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start();
    }
    // Whatever fails, the child does not outlive the test.
    ~KillChild()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    bool ready()
    {
        if (!process.waitForStarted(5000))
            return false;
        QByteArray out;
        return QTest::qWaitFor([&] { return (out += process.readAllStandardOutput()).contains("ready"); }, 10000);
    }
};

class TstZeitOnlineKill : public QObject {
    Q_OBJECT
private slots:
    void everyCommittedRunSurvivesAKill();
    void prueflisteSurvivesAKill();
    void aKillBetweenTicksLosesOnlyTheLastSecond();
    void aStartAloneSurvivesAKill();
    void aKillDuringTheCommitLosesNoFinish();
};

void TstZeitOnlineKill::everyCommittedRunSurvivesAKill()
{
    TTeilnehmerFixture f(2);
    constexpr int Runners = 40;
    for (int i = 1; i <= Runners; ++i)
        f.add(100 + i, QStringLiteral("Läufer %1").arg(i), QStringLiteral("Test"), i);
    PtyFixture pty;
    QVERIFY(pty.isValid());

    auto first = std::make_unique<KillChild>(f, pty, QStringLiteral("LOGS/child.txt"));
    QProcess &child = first->process;
    QVERIFY2(first->ready(), child.readAllStandardError().constData());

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

    // Started again: those still on course are back with their start times, the rest finish.
    first.reset();
    KillChild second(f, pty, QStringLiteral("LOGS/child2.txt"));
    QVERIFY2(second.ready(), second.process.readAllStandardError().constData());
    const int restart = sent;
    for (int i = restart + 1; i <= Runners; ++i)
        QVERIFY(pty.write(TestLine('Z', i, 10, 1, i + i / 100.0)));
    QTRY_VERIFY_WITH_TIMEOUT(ValidRuns(f) && ValidRuns(f)->size() >= size_t(Runners - restart + seen.size()), 15000);
    QTest::qWait(1500); // a finish of the killed child's last moment, stored late, would be here now
    second.process.kill();
    QVERIFY(second.process.waitForFinished(5000));
    const auto end = ValidRuns(f);
    QVERIFY(end);
    for (int i = restart + 1; i <= Runners; ++i) {
        QVERIFY2(end->count(100 + i), qPrintable(QStringLiteral("runner %1 lost his start").arg(i)));
        QCOMPARE(end->at(100 + i), qint64(6000 + i));
    }
    // A finish the killed child read but never stored is lost with it: that runner is still on
    // course, not a run without a start.
    const auto onCourse = OnCourseInFile(f);
    QVERIFY(onCourse);
    QCOMPARE(int(end->size() + onCourse->size()), Runners);
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit WHERE ergcode IS NOT 0")).toInt(), 0);
}

// A finish without start is stored without result and listed; the child is killed before it is
// checked. Online capture started again shows the line.
void TstZeitOnlineKill::prueflisteSurvivesAKill()
{
    TTeilnehmerFixture f(2);
    f.add(101, QStringLiteral("Huber"), QStringLiteral("Anna"), 1);
    f.add(102, QStringLiteral("Moser"), QStringLiteral("Eva"), 2);
    PtyFixture pty;
    QVERIFY(pty.isValid());
    const auto listed = [&f]() -> int {
        try {
            return f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZuPruefen")).toInt();
        } catch (const std::exception &) {
            return -1; // locked by the child
        }
    };
    {
        KillChild child(f, pty, QStringLiteral("LOGS/child.txt"));
        QVERIFY2(child.ready(), child.process.readAllStandardError().constData());
        QVERIFY(pty.write(TestLine('Z', 1, 10, 1, 0) + TestLine('S', 2, 10, 1, 30)));
        QTRY_COMPARE_WITH_TIMEOUT(listed(), 1, 10000);
        QCOMPARE(::kill(pid_t(child.process.processId()), SIGKILL), 0);
        QVERIFY(child.process.waitForFinished(5000));
    }

    TDeviceTypeList types;
    AddTestDevice(types);
    TZeitCaptureRequests requests;
    TZeitCaptureKontext k;
    k.bewerb = f.bewerb.get();
    k.requests = &requests;
    QWidget parent;
    TFrameZeitOnline frame(&parent, k, TestStart(types, pty.portName(), f.db()));
    QCOMPARE(frame.lstPruefen->count(), 1);
    QVERIFY2(frame.lstPruefen->item(0)->text().startsWith(QStringLiteral("Startnummer 1: Zielzeit 10:01:00,00 ohne "
                                                                         "Startzeit")),
             qPrintable(frame.lstPruefen->item(0)->text()));
    QVERIFY(frame.lstPruefen->isVisibleTo(&parent));
    QVERIFY(frame.Capture().FindRunner(2));
}

// The runners on course are kept with the store tick, once a second: a kill between two
// ticks loses what came since the last one, a start and a finish of that second. What the tick
// wrote is all there: the runner on course before it is back after a restart, and whoever lost
// his start gets no run time from someone else's.
void TstZeitOnlineKill::aKillBetweenTicksLosesOnlyTheLastSecond()
{
    TTeilnehmerFixture f(2);
    for (int i = 1; i <= 2; ++i)
        f.add(100 + i, QStringLiteral("Läufer %1").arg(i), QStringLiteral("Test"), i);
    PtyFixture pty;
    QVERIFY(pty.isValid());
    auto first = std::make_unique<KillChild>(f, pty, QStringLiteral("LOGS/child.txt"));
    QProcess &child = first->process;
    QVERIFY2(first->ready(), child.readAllStandardError().constData());

    // Runner 1 is in the file: a tick has just written him. Runner 2 starts and 1 finishes; the
    // child has read both by the time it dies, most likely before the next tick.
    QVERIFY(pty.write(TestLine('S', 1, 10, 0, 0)));
    QTRY_VERIFY_WITH_TIMEOUT(OnCourseInFile(f) && OnCourseInFile(f)->count(1), 5000);
    QVERIFY(pty.write(TestLine('S', 2, 10, 0, 30) + TestLine('Z', 1, 10, 1, 1.5)));
    QTest::qWait(300);
    QCOMPARE(::kill(pid_t(child.processId()), SIGKILL), 0);
    QVERIFY(child.waitForFinished(5000));
    first.reset();

    QCOMPARE(f.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    const auto runs = ValidRuns(f);
    const auto onCourse = OnCourseInFile(f);
    QVERIFY(runs && onCourse);
    // Runner 1 on course with his start, or his run stored whole.
    QVERIFY(onCourse->count(1) != runs->count(101));
    if (onCourse->count(1))
        QCOMPARE(onCourse->at(1), qint64(3600000));
    else
        QCOMPARE(runs->at(101), qint64(6150));
    // Runner 2 on course with his own start, or not at all.
    if (onCourse->count(2))
        QCOMPARE(onCourse->at(2), qint64(3603000));
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit")).toInt(), int(runs->size()));

    // Started again, the device sends both finishes once more.
    KillChild second(f, pty, QStringLiteral("LOGS/child2.txt"));
    QVERIFY2(second.ready(), second.process.readAllStandardError().constData());
    const bool startOf2Kept = onCourse->count(2) > 0;
    QVERIFY(pty.write(TestLine('Z', 1, 10, 1, 1.5) + TestLine('Z', 2, 10, 1, 42.25)));
    QTRY_VERIFY_WITH_TIMEOUT(
        ValidRuns(f) && ValidRuns(f)->count(101)
            && f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit WHERE teilnehmer=102")).toInt() == 1,
        15000);
    second.process.kill();
    QVERIFY(second.process.waitForFinished(5000));
    QCOMPARE(ValidRuns(f)->at(101), qint64(6150));
    const QString row2 = f.rows(QStringLiteral("SELECT ergcode, ROUND(start*86400,2), ROUND(ziel*86400,2), "
                                               "ROUND(netto*86400,2) FROM tblZeit WHERE teilnehmer=102"))
                             .join(u';');
    // A finish without its start is kept without a result, for the office to check.
    QCOMPARE(row2, startOf2Kept ? QStringLiteral("0|36030|36102.25|72.25") : QStringLiteral("NULL|NULL|36102.25|NULL"));
}

// A start stores no run and costs no synced commit of the competition file, yet a restart after
// a kill has the runner on course with his start: his finish makes his run.
void TstZeitOnlineKill::aStartAloneSurvivesAKill()
{
    TTeilnehmerFixture f(2);
    f.add(101, QStringLiteral("Huber"), QStringLiteral("Anna"), 1);
    PtyFixture pty;
    QVERIFY(pty.isValid());
    {
        KillChild child(f, pty, QStringLiteral("LOGS/child.txt"));
        QVERIFY2(child.ready(), child.process.readAllStandardError().constData());
        QVERIFY(pty.write(TestLine('S', 1, 10, 0, 0)));
        QTRY_VERIFY_WITH_TIMEOUT(OnCourseInFile(f) && OnCourseInFile(f)->count(1), 5000);
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblAufDerStrecke")).toInt(), 0);
        QCOMPARE(::kill(pid_t(child.process.processId()), SIGKILL), 0);
        QVERIFY(child.process.waitForFinished(5000));
    }
    QCOMPARE(OnCourseInFile(f)->at(1), qint64(3600000));

    KillChild second(f, pty, QStringLiteral("LOGS/child2.txt"));
    QVERIFY2(second.ready(), second.process.readAllStandardError().constData());
    QVERIFY(pty.write(TestLine('Z', 1, 10, 1, 1.5)));
    QTRY_VERIFY_WITH_TIMEOUT(ValidRuns(f) && ValidRuns(f)->count(101), 15000);
    QCOMPARE(ValidRuns(f)->at(101), qint64(6150));
    // Stored, he left the course: nothing beside the file brings him back.
    QTRY_VERIFY_WITH_TIMEOUT(OnCourseInFile(f) && OnCourseInFile(f)->empty(), 5000);
}

// On a medium whose syncs take 300 ms the commit of a finish lasts most of a second; the child is
// killed within it. Afterwards the run is stored, or the runner is on course with his finish and
// a restart stores it without the device sending it again; once either way.
void TstZeitOnlineKill::aKillDuringTheCommitLosesNoFinish()
{
    TTeilnehmerFixture f(2);
    for (int i = 1; i <= 2; ++i)
        f.add(100 + i, QStringLiteral("Läufer %1").arg(i), QStringLiteral("Test"), i);
    PtyFixture pty;
    QVERIFY(pty.isValid());
    const auto imZiel = [&f](int startnr) -> std::optional<bool> {
        try {
            for (const TStreckenEintrag &e : ReadStreckenStand(f.db(), 0, 1).runners)
                if (e.startnr == startnr)
                    return e.zeiten.ziel > 0;
            return std::nullopt;
        } catch (const std::exception &) {
            return std::nullopt;
        }
    };
    {
        KillChild child(f, pty, QStringLiteral("LOGS/child.txt"), 300);
        QVERIFY2(child.ready(), child.process.readAllStandardError().constData());
        QVERIFY(pty.write(TestLine('S', 1, 10, 0, 0) + TestLine('S', 2, 10, 0, 30)));
        QTRY_VERIFY_WITH_TIMEOUT(OnCourseInFile(f) && OnCourseInFile(f)->size() == 2, 5000);
        // The journal lives from the tick's first write to the end of its commit.
        const QString journal = f.datei + QStringLiteral("-journal");
        QVERIFY(!QFile::exists(journal));
        QVERIFY(pty.write(TestLine('Z', 1, 10, 1, 1.5)));
        QVERIFY(QTest::qWaitFor([&journal] { return QFile::exists(journal); }, 5000));
        QTest::qWait(100);
        QCOMPARE(::kill(pid_t(child.process.processId()), SIGKILL), 0);
        QVERIFY(child.process.waitForFinished(5000));
    }
    QCOMPARE(f.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    const auto runs = ValidRuns(f);
    QVERIFY(runs);
    if (!runs->count(101))
        QCOMPARE(imZiel(1), std::optional<bool>(true));
    QCOMPARE(imZiel(2), std::optional<bool>(false));

    KillChild second(f, pty, QStringLiteral("LOGS/child2.txt"));
    QVERIFY2(second.ready(), second.process.readAllStandardError().constData());
    QTRY_VERIFY_WITH_TIMEOUT(ValidRuns(f) && ValidRuns(f)->count(101), 15000);
    QCOMPARE(ValidRuns(f)->at(101), qint64(6150));
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit")).toInt(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(OnCourseInFile(f) && OnCourseInFile(f)->size() == 1, 5000);
    QCOMPARE(OnCourseInFile(f)->count(2), size_t(1));
}

QTEST_MAIN(TstZeitOnlineKill)
#include "tst_zeitonlinekill.moc"
