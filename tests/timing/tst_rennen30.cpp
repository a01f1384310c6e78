// A run of thirty timed as on race day: a TdC 8000 on the line sends start and finish for
// twenty-eight runners, one runner never reaches the finish and is eliminated when his maximum
// time is up, one finish is typed by hand; the frame's ranking and the file agree at the end.
#include "ZeitOnlineRig.h"
#include "timing/ZeitManuell.h"
#include "timing/Zeiterfassung.h"

#include "../registration/TeilnehmerFixture.h"

#include <QLineEdit>
#include <QTest>

class TstRennen30 : public QObject {
    Q_OBJECT
private slots:
    void aRunOfThirty();
    void cablePulledFinishCancelledAndStopAtTheLastFinish();
};

void TstRennen30::aRunOfThirty()
{
    TTeilnehmerFixture f{2};
    f.bewerb->disziplin[0].durchgaenge = 1;
    for (int i = 1; i <= 30; ++i)
        f.add(i, QStringLiteral("Läufer%1").arg(i), QStringLiteral("Max"), i);
    PtyFixture pty;
    TDeviceTypeList types;
    for (const TDeviceTypeRow &row : TimingDeviceTypes())
        types.Add(row.name, row.type);
    double steady = 5000; // days
    TZeiterfassungParameter p;
    p.onlineFactory = [&](QWidget *parent, const TZeitCaptureKontext &k) -> std::unique_ptr<TZeitOnline> {
        TZeitOnlineStart s = TestStart(types, pty.portName(), f.db());
        s.settings.TimeDevice = QStringLiteral("Alge TdC 8000/8001");
        s.settings.TimeMaxTime = 180.0 / 86400.0;
        s.steadyNow = [&steady] { return steady; };
        return std::make_unique<TFrameZeitOnline>(parent, k, s);
    };
    TFrameZeiterfassung frame(f.context(), std::move(p));
    frame.Online();
    QVERIFY(frame.OnlineFrame);

    // Runner n starts at 10:00 + n minutes and takes 60 + n/10 seconds; 29 starts and never
    // finishes; 30's finish cell failed and is typed by hand.
    for (int n = 1; n <= 30; ++n) {
        const double start = 36000 + 60 * n;
        QByteArray lines = AlgeLine(n, 0, start);
        if (n <= 28)
            lines += AlgeLine(n, 1, start + 60 + n / 10.0);
        QVERIFY(pty.write(lines));
    }
    QTRY_COMPARE_WITH_TIMEOUT(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit WHERE ergcode=0")).toInt(), 28,
                              10000);
    QTRY_VERIFY_WITH_TIMEOUT(frame.OnCourse(29) && frame.OnCourse(30), 3000);

    // 30 is taken off the course and his finish typed; the maximum time then ends 29's run.
    QVERIFY(frame.OnlineFrame->RemoveRunner(30) || !frame.OnCourse(30));
    int key = Qt::Key_F3;
    frame.FrameKeyDown(key, {});
    TFrameZeitManuell *m = frame.ManualFrame;
    QVERIFY(m);
    m->edtStartnr->setText(QStringLiteral("30"));
    m->LoadStartnr();
    m->edtZiel->clear();
    QTest::keyClicks(m->edtZiel, QStringLiteral("103,00"));
    int f2 = Qt::Key_F2;
    frame.FrameKeyDown(f2, {});
    steady += 200.0 / 86400.0;
    QTRY_VERIFY_WITH_TIMEOUT(!frame.OnCourse(29), 3000);
    QCoreApplication::processEvents();

    QCOMPARE(f.rows(QStringLiteral("SELECT ergcode, COUNT(*) FROM tblZeit GROUP BY ergcode ORDER BY ergcode")),
             (QStringList{"0|29", "2|1"}));
    QCOMPARE(f.scalar(QStringLiteral("SELECT ergcode FROM tblZeit WHERE teilnehmer=29")).toInt(), 2);
    QCOMPARE(f.rows(QStringLiteral("SELECT teilnehmer, ROUND(netto*86400,2) FROM tblZeit WHERE teilnehmer IN (1,28,30) "
                                   "ORDER BY teilnehmer")),
             (QStringList{"1|60.1", "28|62.8", "30|63"}));
    // The running ranking: 29 runners with a time, the fastest first, 30 among them by his typed time.
    QTRY_COMPARE_WITH_TIMEOUT(frame.model->rowCount(), 29, 3000);
    const std::vector<TZeitRangText> &rows = frame.model->Rows();
    QCOMPARE(rows.front().startnr.trimmed(), QStringLiteral("1"));
    QCOMPARE(rows.back().startnr.trimmed(), QStringLiteral("30"));
    QCOMPARE(f.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

// The cable is pulled and put back with two runners on course, the device cancels a finish it
// had sent, and the operator stops the moment the last runner finishes.
void TstRennen30::cablePulledFinishCancelledAndStopAtTheLastFinish()
{
    TTeilnehmerFixture f{2};
    f.bewerb->disziplin[0].durchgaenge = 1;
    for (int i = 1; i <= 30; ++i)
        f.add(i, QStringLiteral("Läufer%1").arg(i), QStringLiteral("Max"), i);
    PtyFixture pty;
    QVERIFY(pty.useLink());
    TDeviceTypeList types;
    for (const TDeviceTypeRow &row : TimingDeviceTypes())
        types.Add(row.name, row.type);
    TZeiterfassungParameter p;
    p.onlineFactory = [&](QWidget *parent, const TZeitCaptureKontext &k) -> std::unique_ptr<TZeitOnline> {
        TZeitOnlineStart s = TestStart(types, pty.portName(), f.db());
        s.settings.TimeDevice = QStringLiteral("Alge TdC 8000/8001");
        s.settings.TimeMaxTime = 0;
        return std::make_unique<TFrameZeitOnline>(parent, k, s);
    };
    TFrameZeiterfassung frame(f.context(), std::move(p));
    frame.Online();
    QVERIFY(frame.OnlineFrame);
    const auto start = [](int n) { return 36000.0 + 60 * n; };
    const auto finish = [&](int n) { return start(n) + 60 + n / 10.0; };
    const auto valid = [&f] {
        return f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit WHERE ergcode=0")).toInt();
    };

    QByteArray lines;
    for (int n = 1; n <= 10; ++n)
        lines += AlgeLine(n, 0, start(n)) + AlgeLine(n, 1, finish(n));
    QVERIFY(pty.write(lines + AlgeLine(11, 0, start(11)) + AlgeLine(12, 0, start(12))));
    QTRY_COMPARE_WITH_TIMEOUT(valid(), 10, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(frame.OnCourse(11) && frame.OnCourse(12), 3000);

    pty.unplug();
    QTest::qWait(600);
    QVERIFY(pty.replug());
    QTRY_VERIFY_WITH_TIMEOUT(frame.OnlineFrame->Driver()->IsReceiving(), 5000);
    QVERIFY(pty.write(AlgeLine(11, 1, finish(11)) + AlgeLine(12, 1, finish(12))));
    QTRY_COMPARE_WITH_TIMEOUT(valid(), 12, 5000);

    // The finish of 5 was a wrong impulse: the device cancels it.
    QByteArray cancel = AlgeLine(5, 1, finish(5));
    cancel[0] = 'c';
    QVERIFY(pty.write(cancel));
    QTRY_COMPARE_WITH_TIMEOUT(valid(), 11, 5000);

    lines.clear();
    for (int n = 13; n <= 30; ++n)
        lines += AlgeLine(n, 0, start(n)) + (n < 30 ? AlgeLine(n, 1, finish(n)) : QByteArray());
    QVERIFY(pty.write(lines));
    QTRY_VERIFY_WITH_TIMEOUT(frame.OnCourse(30), 10000);
    QVERIFY(pty.write(AlgeLine(30, 1, finish(30))));
    f.answers.messageAnswers << UserDialogs::Yes;
    frame.OnlineFrame->Stop();
    QCoreApplication::processEvents();
    QVERIFY(!frame.OnlineFrame);

    QCOMPARE(
        f.rows(QStringLiteral("SELECT IFNULL(ergcode, -1), COUNT(*) FROM tblZeit GROUP BY ergcode ORDER BY ergcode")),
        (QStringList{"-1|1", "0|29"}));
    QCOMPARE(
        f.rows(QStringLiteral("SELECT teilnehmer, ROUND(netto*86400,2) FROM tblZeit WHERE teilnehmer IN (5,11,12,30) "
                              "ORDER BY teilnehmer")),
        (QStringList{"5|NULL", "11|61.1", "12|61.2", "30|63"}));
    QCoreApplication::processEvents();
    QTRY_COMPARE_WITH_TIMEOUT(frame.model->rowCount(), 29, 3000);
    QCOMPARE(f.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

QTEST_MAIN(TstRennen30)
#include "tst_rennen30.moc"
