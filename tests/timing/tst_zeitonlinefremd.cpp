// Online capture on a pseudo-terminal while another PC enters riders on the same file: the other
// PC is a process of its own.
#include "ZeitOnlineRig.h"
#include "timing/StartlisteWahl.h"
#include "timing/Zeiterfassung.h"

#include "../registration/TeilnehmerFixture.h"
#include "FremdSchreiber.h"
#include "core/AenderungsWaechter.h"

#include <QTest>

namespace {

struct Rig {
    TTeilnehmerFixture f{2};
    PtyFixture pty;
    TDeviceTypeList types;
    TZeitCaptureRequests requests;
    QWidget parent;
    std::unique_ptr<TFrameZeitOnline> frame;

    explicit Rig(bool startNumbers)
    {
        f.add(7, QStringLiteral("Huber"), QStringLiteral("Anna"), 12);
        f.add(8, QStringLiteral("Moser"), QStringLiteral("Eva"), 13);
        f.add(9, QStringLiteral("Pichler"), QStringLiteral("Ida"), 14);
        AddTestDevice(types, startNumbers);
    }
    void make()
    {
        TZeitCaptureKontext k;
        k.bewerb = f.bewerb.get();
        k.requests = &requests;
        TZeitOnlineStart s = TestStart(types, pty.portName(), f.db());
        s.aenderungen = &f.dm->Aenderungen();
        const TStartlisteParameter p = StartlisteParameterAus(StartlisteKontextAus(f.db(), *f.bewerb, 0),
                                                              TGruppierung::Keine, 1, QString(), QString(), QString());
        const QSqlDatabase db = f.db();
        s.startliste = [db, p](const TZeitCaptureKontext &) {
            return std::optional<std::vector<int>>(OnlineStartnummern(db, p));
        };
        s.startlisteNeu = [db, p] { return std::optional<std::vector<int>>(OnlineStartnummern(db, p)); };
        frame = std::make_unique<TFrameZeitOnline>(&parent, k, std::move(s));
        CheckModel(&frame->Model());
    }
    bool fremd(const QString &sql, const QStringList &binds = {}) const
    {
        return FremdSchreiben(QStringLiteral(FREMD_SCHREIBER), f.datei, sql, binds);
    }
    bool enter(int id, const QString &name, int startnr) const
    {
        return fremd(QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname, startnrdh, dhaktiv) "
                                    "VALUES (?, ?, 'X', ?, 1)"),
                     {QString::number(id), name, QString::number(startnr)});
    }
    QString row(int teilnehmer) const
    {
        const QStringList r = f.rows(QStringLiteral("SELECT ergcode, ROUND(start*86400,2), ROUND(ziel*86400,2), "
                                                    "ROUND(netto*86400,2) FROM tblZeit WHERE teilnehmer=? AND "
                                                    "disziplin=0 AND durchgang=1"),
                                     {teilnehmer});
        return r.isEmpty() ? QStringLiteral("none") : r.join(u';');
    }
    QStringList onCourse() const
    {
        QStringList out;
        for (const TLaeufer &r : frame->Capture().Runners())
            out << QStringLiteral("%1 %2").arg(r.Startnr).arg(r.Name);
        return out;
    }
};

} // namespace

class TstZeitOnlineFremd : public QObject {
    Q_OBJECT
private slots:
    // A device that gives start numbers: a rider entered there after his start impulse is timed
    // as him, one entered before it too, and the runner on course meanwhile finishes right.
    void ridersEnteredElsewhereAreTimed()
    {
        Rig rig(true);
        QVERIFY(rig.pty.isValid());
        rig.make();
        QVERIFY(rig.pty.write(TestLine('S', 12, 10, 0, 0) + TestLine('S', 77, 10, 0, 5)));
        QTRY_COMPARE_WITH_TIMEOUT(rig.onCourse(), (QStringList{"12 Huber, Anna", "77 ???"}), 3000);

        QVERIFY(rig.enter(20, QStringLiteral("Spaet"), 77));
        QTRY_COMPARE_WITH_TIMEOUT(rig.onCourse(), (QStringList{"12 Huber, Anna", "77 Spaet, X"}), 5000);
        QVERIFY(rig.enter(21, QStringLiteral("Neu"), 15));
        QVERIFY(rig.pty.write(TestLine('S', 15, 10, 0, 10)));
        QTRY_COMPARE_WITH_TIMEOUT(rig.onCourse().size(), 3, 3000);
        QCOMPARE(rig.onCourse().last(), QStringLiteral("15 Neu, X"));

        QVERIFY(
            rig.pty.write(TestLine('Z', 12, 10, 1, 0) + TestLine('Z', 77, 10, 1, 10) + TestLine('Z', 15, 10, 1, 20)));
        QTRY_COMPARE_WITH_TIMEOUT(rig.onCourse(), QStringList(), 5000);
        QCOMPARE(rig.row(7), QStringLiteral("0|36000|36060|60"));
        QCOMPARE(rig.row(20), QStringLiteral("0|36005|36070|65"));
        QCOMPARE(rig.row(21), QStringLiteral("0|36010|36080|70"));
    }

    // A device of bare impulses numbers them by the start list: a rider the other PC
    // deactivated is skipped, one it entered joins, the runners on course keep their numbers and
    // times, and each finish is stored for its runner.
    void theStartListFollowsTheOtherPc()
    {
        Rig rig(false);
        QVERIFY(rig.pty.isValid());
        rig.make();
        QVERIFY(rig.frame->Capture().CommitStartEdit(QStringLiteral("12")));
        QVERIFY(rig.pty.write(TestLine('S', 0, 10, 0, 0)));
        QTRY_COMPARE_WITH_TIMEOUT(rig.onCourse(), QStringList{"12 Huber, Anna"}, 3000);
        QCOMPARE(rig.frame->Capture().NextStartNumber(), 13);

        QVERIFY(rig.fremd(QStringLiteral("UPDATE tblTeilnehmer SET dhaktiv = 0 WHERE startnrdh = 13")));
        QTRY_COMPARE_WITH_TIMEOUT(rig.frame->Capture().NextStartNumber(), 14, 5000);
        QVERIFY(rig.pty.write(TestLine('S', 0, 10, 0, 10)));
        QTRY_COMPARE_WITH_TIMEOUT(rig.onCourse().size(), 2, 3000);
        QCOMPARE(rig.frame->Capture().NextStartNumber(), 0);

        QVERIFY(rig.enter(21, QStringLiteral("Neu"), 15));
        QTRY_COMPARE_WITH_TIMEOUT(rig.frame->Capture().NextStartNumber(), 15, 5000);
        QVERIFY(rig.pty.write(TestLine('S', 0, 10, 0, 20)));
        QTRY_COMPARE_WITH_TIMEOUT(rig.onCourse(), (QStringList{"12 Huber, Anna", "14 Pichler, Ida", "15 Neu, X"}),
                                  3000);

        QVERIFY(rig.pty.write(TestLine('Z', 0, 10, 1, 0) + TestLine('Z', 0, 10, 1, 10) + TestLine('Z', 0, 10, 1, 20)));
        QTRY_COMPARE_WITH_TIMEOUT(rig.onCourse(), QStringList(), 5000);
        QCOMPARE(rig.row(7), QStringLiteral("0|36000|36060|60"));
        QCOMPARE(rig.row(8), QStringLiteral("none"));
        QCOMPARE(rig.row(9), QStringLiteral("0|36010|36070|60"));
        QCOMPARE(rig.row(21), QStringLiteral("0|36020|36080|60"));
    }

    // A number typed for the next start stays, whatever the other PC changes; the list behind
    // it is the new one.
    void aTypedNextNumberStays()
    {
        Rig rig(false);
        QVERIFY(rig.pty.isValid());
        rig.make();
        QVERIFY(rig.frame->Capture().CommitStartEdit(QStringLiteral("12")));
        QVERIFY(rig.pty.write(TestLine('S', 0, 10, 0, 0)));
        QTRY_COMPARE_WITH_TIMEOUT(rig.onCourse().size(), 1, 3000);
        QVERIFY(rig.frame->Capture().CommitStartEdit(QStringLiteral("14")));
        QVERIFY(rig.enter(21, QStringLiteral("Neu"), 15));
        // The child has ended and no event ran since: this look is the one that takes the change.
        QVERIFY(rig.f.dm->Aenderungen().CheckNow());
        QCOMPARE(rig.frame->Capture().NextStartNumber(), 14);
        QVERIFY(rig.pty.write(TestLine('S', 0, 10, 0, 10)));
        QTRY_COMPARE_WITH_TIMEOUT(rig.onCourse(), (QStringList{"12 Huber, Anna", "14 Pichler, Ida"}), 3000);
        QCOMPARE(rig.frame->Capture().NextStartNumber(), 15);
    }

    // A time the other PC typed by hand for this run shows in the running ranking here.
    void theRankingShowsWhatTheOtherPcStored()
    {
        Rig rig(true);
        TFrameZeiterfassung frame(rig.f.context(), {TGruppierung::Keine, 1, {}, {}, {}, {}});
        CheckModel(frame.model);
        QCOMPARE(frame.model->rowCount(), 0);
        QVERIFY(rig.fremd(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, start, ziel, "
                                         "netto) VALUES (8, 0, 1, 0, ?, ?, ?)"),
                          {QString::number(36000.0 / 86400, 'g', 17), QString::number(36061.5 / 86400, 'g', 17),
                           QString::number(61.5 / 86400, 'g', 17)}));
        QTRY_COMPARE_WITH_TIMEOUT(frame.model->rowCount(), 1, 5000);
        QCOMPARE(frame.Ranking.front().startnr, 13);
    }
};

QTEST_MAIN(TstZeitOnlineFremd)
#include "tst_zeitonlinefremd.moc"
