// Prints on two PCs while one of them times: this process times a run of 40 from a TdC 8000 on a
// pseudo-terminal and prints the start list and the result list with race points twice meanwhile;
// a child program on the same file prints both lists four times. Every print succeeds, neither PC
// shows an error, and the timing loses nothing.
#include "AndererRechner.h"
#include "DeviceRaceRun.h"
#include "ZweiRechnerDruck.h"
#include "results/output/UebersichtForm.h"

#include <QTest>

#include <map>

class TstZweiRechnerDruck : public QObject {
    Q_OBJECT
private slots:
    void bothPrintWhileOneTimes();
    void anOverviewAtRestLetsTheOtherCommit();
};

void TstZweiRechnerDruck::bothPrintWhileOneTimes()
{
    TTeilnehmerFixture f{2};
    constexpr int Runners = 40;
    DruckVorbereiten();
    TBewerb &b = *f.bewerb;
    b.datei = f.datei;
    b.bname = QStringLiteral("Bezirkscup");
    b.neu = false;
    b.disziplin[0].durchgaenge = 1;
    b.disziplin[0].SetListenkopfItem(0, QStringLiteral("M. Auswerter"));
    b.disziplin[0].SetListenkopfItem(LkDisziplinName, QStringLiteral("Abfahrt"));
    b.WriteData(CurrentBefehlsKontext());
    {
        TDbTransaction tx(f.db());
        for (int i = 1; i <= Runners; ++i) {
            f.add(i, QStringLiteral("LÄUFER%1").arg(i), QStringLiteral("Max"), i);
            f.exec(QStringLiteral("UPDATE tblTeilnehmer SET sex='M', pktedh=? WHERE id=?"), {20.0 + i, i});
        }
        tx.Commit();
    }
    PtyFixture pty;
    QVERIFY(pty.isValid());
    TZeitnehmung z(f, pty);
    QVERIFY(z.frame->OnlineFrame);

    const QString pdf = f.dir.file(QStringLiteral("TEMP"));
    TAndererRechner pc1(QStringLiteral(ZWEIRECHNER_DRUCKCHILD),
                        {f.datei, f.dir.file(QStringLiteral("LOGS/andere.txt")), QStringLiteral("4"), pdf});
    const auto start = [](int n) { return 36000.0 + 30 * n; };
    const auto ziel = [&](int n) { return start(n) + 70 + n / 100.0; };
    QStringList printed;
    for (int n = 1; n <= Runners + 2; ++n) {
        QByteArray lines;
        if (n <= Runners)
            lines += AlgeLine(n, 0, start(n));
        if (n > 2)
            lines += AlgeLine(n - 2, 1, ziel(n - 2));
        QVERIFY(pty.write(lines));
        QTest::qWait(100);
        if (n == 15 || n == 30)
            printed << DruckeListen(CurrentBefehlsKontext(), pdf + QStringLiteral("/pc2-%1").arg(n));
    }
    QVERIFY2(pc1.WaitForEnd(120000), qPrintable(pc1.Errors()));
    QTRY_COMPARE_WITH_TIMEOUT(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit WHERE ergcode=0")).toInt(), Runners,
                              10000);

    QCOMPARE(printed, (QStringList{QString(), QString()}));
    QCOMPARE(pc1.Boxes(), QStringList());
    QVERIFY(pc1.Lines().contains(QStringLiteral("gedruckt 4")));
    QCOMPARE(f.answers.texts(), QStringList());
    for (const QString &t : f.answers.noticeTexts())
        QVERIFY2(!t.contains(QStringLiteral("DB-Fehler")), qPrintable(t));
    for (const QString &r :
         f.rows(QStringLiteral("SELECT teilnehmer, ROUND(netto*8640000) FROM tblZeit ORDER BY teilnehmer")))
        QCOMPARE(r.section(u'|', 1, 1).toDouble(), 7000.0 + r.section(u'|', 0, 0).toInt());
    // The result list after the run stores every runner's race points, the fastest none.
    QCOMPARE(DruckeListen(CurrentBefehlsKontext(), pdf + QStringLiteral("/pc2-ende")), QString());
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE rpktedh IS NOT NULL")).toInt(), Runners);
    QCOMPARE(f.scalar(QStringLiteral("SELECT rpktedh FROM tblTeilnehmer WHERE id=1")).toDouble(), 0.0);
    QCOMPARE(f.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

// The overview ranked what it shows and waits: the other PC's saves commit meanwhile.
void TstZweiRechnerDruck::anOverviewAtRestLetsTheOtherCommit()
{
    TTeilnehmerFixture f{2};
    f.bewerb->disziplin[0].durchgaenge = 1;
    for (int i = 1; i <= 10; ++i) {
        f.add(i, QStringLiteral("LÄUFER%1").arg(i), QStringLiteral("Max"), i);
        f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) VALUES (?, 0, 1, "
                              "0, ?)"),
               {i, (60.0 + i) / 86400});
    }
    TUebersichtAufruf a;
    a.befehl = {f.bewerb.get(), DM1, 0, &Settings};
    a.iniFile = f.dir.file(QStringLiteral("Torvana.ini"));
    a.dataDir = f.dir.path();
    TUebersicht overview(a);
    overview.show();
    QTest::qWait(50);
    TAndererRechner pc1(
        QStringLiteral(ZWEIRECHNER_CHILD),
        {QStringLiteral("eintragen"), f.datei, f.dir.file(QStringLiteral("LOGS/andere.txt")), QStringLiteral("6")});
    QVERIFY2(pc1.WaitForEnd(20000), "the other PC's saves waited for the overview");
    QCOMPARE(pc1.Boxes(), QStringList());
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer")).toInt(), 16);
    QCOMPARE(f.answers.texts(), QStringList());
}

QTEST_MAIN(TstZweiRechnerDruck)
#include "tst_zweirechnerdruck.moc"
