// Online capture against what the file already holds: TdC 8000 lines on a pseudo-terminal that
// come after an elimination, a finish kept without start, a stored run or a typed finish, or in a
// run the runner may not start in. Nothing is replaced unseen: what is held, and what is replaced,
// stands in the list "Zu prüfen".
#include "ZeitOnlineRig.h"
#include "timing/DisqualStore.h"
#include "timing/ZeitManuell.h"
#include "timing/Zeiterfassung.h"

#include "../registration/TeilnehmerFixture.h"
#include "core/GlobalVars.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <cmath>

namespace {

// Channel "C0" is the start, "C1" the finish.
QByteArray Alge(int startnr, const char *kanal, int h, int m, double s)
{
    // The digit after the "C" is the channel number handed to AlgeLine, and the time goes in as
    // seconds of the day: "C1" at 10:01:21.3001 becomes channel 1 and 36081.3001.
    return AlgeLine(startnr, kanal[1] - '0', h * 3600 + m * 60 + s);
}

// The frame is declared after the pseudo-terminal, the requests and the parent, so it is destroyed
// before them. Its clock functions hold a pointer to this object, which therefore must stay where
// it is while the frame lives.
struct Rig {
    TTeilnehmerFixture f{2};
    PtyFixture pty;
    TDeviceTypeList types;
    TZeitCaptureRequests requests;
    QWidget parent;
    std::unique_ptr<TFrameZeitOnline> frame;
    // Counted in days, like the database times. The starting value is arbitrary; a test lets time
    // pass by adding seconds / 86400.
    double steady = 5000;

    Rig()
    {
        f.add(7, QStringLiteral("Huber"), QStringLiteral("Anna"), 12);
        f.add(8, QStringLiteral("Moser"), QStringLiteral("Eva"), 13);
        f.bewerb->disziplin[0].durchgaenge = 2;
        for (const TDeviceTypeRow &r : TimingDeviceTypes())
            types.Add(r.name, r.type);
    }
    TZeitOnlineStart start()
    {
        TZeitOnlineStart s = TestStart(types, pty.portName(), f.db());
        s.settings.TimeDevice = QStringLiteral("Alge TdC 8000/8001");
        // Both clock functions read the field at every call, so changing it moves the running
        // frame's clocks without waiting. At 5000 the time of day is 10:00:00.15, and 7 seconds
        // later 10:00:07.15.
        s.steadyNow = [this] { return steady; };
        // The PC's time of day moves with the steady clock: it reads the device's 10:00:00 at once.
        s.timeOfDay = [this] { return (10 * 3600 + 0.15) / 86400.0 + (steady - 5000); };
        return s;
    }
    // The port name is read here, and the frame starts on the file as it is now. Records a case
    // needs beforehand, and a switch to the replaceable link, must come first.
    void make(int durchgang)
    {
        TZeitCaptureKontext k;
        k.bewerb = f.bewerb.get();
        k.disziplin = 0;
        k.durchgang = durchgang;
        k.requests = &requests;
        frame = std::make_unique<TFrameZeitOnline>(&parent, k, start());
    }
    // "ergcode|start|ziel|netto" in seconds, or "none".
    QString row(int teilnehmer, int durchgang) const
    {
        // The file holds fractions of a day, so 36081.2345 seconds reads back as 36081.23. Two
        // records for the same run would be joined with ";" and fail the comparison, so duplicates
        // show up too.
        const QStringList r = f.rows(QStringLiteral("SELECT ergcode, ROUND(start*86400,2), ROUND(ziel*86400,2), "
                                                    "ROUND(netto*86400,2) FROM tblZeit WHERE teilnehmer=? AND "
                                                    "disziplin=0 AND durchgang=?"),
                                     {teilnehmer, durchgang});
        return r.isEmpty() ? QStringLiteral("none") : r.join(u';');
    }
    // Runner 7 and start number 12 must match the rider added in the constructor, and the two runs
    // must match the competition there. The function has to return void because QCOMPARE leaves it
    // with a plain return.
    void eliminate(int durchgang, int grund)
    {
        TAusscheidungKontext k;
        k.db = f.db();
        k.typ = 2;
        k.disziplin = 0;
        k.durchgaenge = 2;
        TDisqualAuftrag a;
        a.durchgang = durchgang;
        a.grund = grund;
        a.startnr = 12;
        a.teilnehmer = 7;
        QCOMPARE(DisqualStore(k, a), TDisqualErgebnis::Gespeichert);
    }
};

// The frame drains every 100 ms and stores every second.
void Ticks() { QTest::qWait(1300); }

} // namespace

// The table-driven test covers what device lines do to records already in the file, with a new Rig
// for each row. The other two need steps a table can't express: losing and regaining the link, and
// typing in the manual sub-frame.
class TstZeitOnlineGespeichert : public QObject {
    Q_OBJECT
private slots:
    void deviceLinesAgainstTheFile_data();
    void deviceLinesAgainstTheFile();
    void startSentAgainKeepsTheClock();
    void deviceFinishAfterATypedOne();
};

// Qt Test runs the test function once per row added here. Lines joined with "+" go out in one
// write; separate list entries have a store tick between them, which decides whether the earlier
// line is already in the file when the next one comes.
void TstZeitOnlineGespeichert::deviceLinesAgainstTheFile_data()
{
    QTest::addColumn<int>("durchgang");
    QTest::addColumn<QString>("vorher"); // stored before: "", "ausgeschieden", "lauf 1 gültig", "lauf 1 ausgeschieden"
    QTest::addColumn<QList<QByteArray>>("zeilen"); // sent one after another, a store tick apart
    QTest::addColumn<bool>("maximalzeit");         // the maximum time passes after the last
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("onCourse");
    QTest::addColumn<QString>("pruefen"); // the last line of "Zu prüfen"; empty: none

    // The device gives four decimals; the list shows every time at the competition's two, cut.
    const QByteArray start = Alge(12, "C0", 10, 0, 0), ziel = Alge(12, "C1", 10, 0, 50);
    // These decimals tell cutting from rounding: 50.6789 must read 50,67 and not 50,68, and the
    // run of 50.5555 must read 50,55 and not 50,56.
    const QByteArray startGenau = Alge(12, "C0", 10, 0, 0.1234), zielGenau = Alge(12, "C1", 10, 0, 50.6789);
    QTest::newRow("a run over an elimination is held")
        << 1 << "ausgeschieden" << QList<QByteArray>{startGenau + zielGenau} << false << "2|NULL|NULL|NULL" << 0
        << "Startnummer 12 ist ausgeschieden: Start 10:00:00,12, Ziel 10:00:50,67, Lauf 50,55 vom Zeitmeßgerät "
           "nicht gespeichert";
    QTest::newRow("a start over an elimination leaves it as it is")
        << 1 << "ausgeschieden" << QList<QByteArray>{start} << true << "2|NULL|NULL|NULL" << 0 << "";

    const QByteArray spaetesZiel = Alge(12, "C1", 10, 1, 0);
    // The finish is stored first with no start. The start then completes that record: 36060 -
    // 36000 = 60 seconds.
    QTest::newRow("a late start makes the run of a finish without start")
        << 1 << "" << QList<QByteArray>{spaetesZiel, start} << false << "0|36000|36060|60" << 0
        << "Startnummer 12: Startzeit 10:00:00,00 zur Zielzeit 10:01:00,00 ohne Startzeit nachgetragen, Lauf "
           "1:00,00 gespeichert";
    // The start at 10:05 is later than the stored finish at 10:01, so the two make no run. When
    // the maximum time passes, the record must keep its finish and get no result code.
    QTest::newRow("a start after a finish without start: the maximum time keeps the finish")
        << 1 << "" << QList<QByteArray>{spaetesZiel, Alge(12, "C0", 10, 5, 0)} << true << "NULL|NULL|36060|NULL" << 0
        << "Startnummer 12: über der Maximalzeit, seine Zielzeit 10:01:00,00 ohne Startzeit bleibt gespeichert";

    // The second write puts the runner back on course at 10:05:00.4321 and then sends a finish
    // from before that. He stays on course, hence the 1, and the first run of 60 seconds is
    // untouched.
    QTest::newRow("a finish older than the start is none of it")
        << 1 << ""
        << QList<QByteArray>{start + spaetesZiel, Alge(12, "C0", 10, 5, 0.4321) + Alge(12, "C1", 10, 4, 0.5555)}
        << false << "0|36000|36060|60" << 1
        << "Startnummer 12: Zielzeit 10:04:00,55 vor seiner Startzeit 10:05:00,43, nicht "
           "als Zielzeit genommen";
    // Nobody is on course any more, so the finish is measured against the start in the file.
    QTest::newRow("a finish older than the stored start")
        << 1 << "" << QList<QByteArray>{start + spaetesZiel, Alge(12, "C1", 9, 59, 0.9876)} << false
        << "0|36000|36060|60" << 0
        << "Startnummer 12: Zielzeit 9:59:00,98 vor seiner Startzeit 10:00:00,00, nicht als Zielzeit genommen";
    QTest::newRow("a stray finish rewrites a stored run, said")
        << 1 << "" << QList<QByteArray>{start + spaetesZiel, Alge(12, "C1", 10, 1, 2)} << false << "0|36000|36062|62"
        << 0 << "Startnummer 12: Zielzeit 10:01:02,00 ersetzt 10:01:00,00, Lauf 1:02,00 statt 1:00,00";
    // Another line in between, or the driver would drop the repeat itself.
    QTest::newRow("the same finish again changes nothing")
        << 1 << "" << QList<QByteArray>{start + spaetesZiel, Alge(13, "C0", 10, 0, 30) + spaetesZiel} << false
        << "0|36000|36060|60" << 1 << "";
    // This start equals the stored one, so it opens no new run. The start at 10:05 in an earlier
    // row differs from it and does.
    QTest::newRow("a start sent again leaves the stored run off the course")
        << 1 << "" << QList<QByteArray>{start + spaetesZiel, start} << false << "0|36000|36060|60" << 0 << "";

    QTest::newRow("run 2 after a failed run 1 is held")
        << 2 << "lauf 1 ausgeschieden" << QList<QByteArray>{startGenau + zielGenau} << false << "none" << 0
        << "Startnummer 12 hat keine Startberechtigung in Durchgang 2: Start 10:00:00,12, Ziel 10:00:50,67, Lauf "
           "50,55 vom Zeitmeßgerät nicht gespeichert";
    // With a start only, the maximum time would lead to an elimination in run 2. That is refused
    // as well, so run 2 still has no record.
    QTest::newRow("run 2 after a failed run 1: nor an elimination")
        << 2 << "lauf 1 ausgeschieden" << QList<QByteArray>{start} << true << "none" << 0
        << "Startnummer 12 hat keine Startberechtigung in Durchgang 2: Ausscheidung nicht gespeichert";
    // The counterpart to the two rows above: with a valid run 1 the same runner is stored
    // normally, 36050 - 36000 = 50 seconds, and nothing is listed.
    QTest::newRow("run 2 after a valid run 1")
        << 2 << "lauf 1 gültig" << QList<QByteArray>{start + ziel} << false << "0|36000|36050|50" << 0 << "";
}

void TstZeitOnlineGespeichert::deviceLinesAgainstTheFile()
{
    QFETCH(int, durchgang);
    QFETCH(QString, vorher);
    QFETCH(QList<QByteArray>, zeilen);
    QFETCH(bool, maximalzeit);
    QFETCH(QString, row);
    QFETCH(int, onCourse);
    QFETCH(QString, pruefen);
    Rig rig;
    // The suffix matches both "ausgeschieden" and "lauf 1 ausgeschieden". Each eliminates in run
    // 1; only the captured run differs between them.
    if (vorher.endsWith(QLatin1String("ausgeschieden")))
        rig.eliminate(1, GrundNichtImZiel);
    else if (vorher == QStringLiteral("lauf 1 gültig"))
        QVERIFY(TimingStore(rig.f.db(), 7, 0, 1, 0, 0, 0, 61.0 / 86400, 4));
    rig.make(durchgang);
    for (const QByteArray &z : zeilen) {
        QVERIFY(rig.pty.write(z));
        Ticks();
    }
    // Adds 200 seconds to both clocks instead of waiting for them, then gives the frame a tick to
    // act on it.
    if (maximalzeit) {
        rig.steady += 200.0 / 86400;
        Ticks();
    }
    // A loaded machine may run the store tick late.
    QTRY_COMPARE_WITH_TIMEOUT(rig.row(7, durchgang), row, 10000);
    // Everyone on course counts, including number 13, who in one row is started only to separate
    // two equal finishes.
    QCOMPARE(int(rig.frame->Capture().Runners().size()), onCourse);
    const QStringList &liste = rig.frame->Capture().Pruefliste();
    // With no line expected, the list may still end in a note of a runner without start time and
    // result. Otherwise the last line must match exactly.
    if (pruefen.isEmpty())
        QVERIFY2(liste.isEmpty() || liste.last().contains(QStringLiteral("ohne Startzeit, ohne Ergebnis")),
                 qPrintable(liste.join(u'/')));
    else
        QVERIFY2(!liste.isEmpty() && liste.last() == pruefen, qPrintable(liste.join(u'/')));
    // Capturing run 2 must leave run 1 alone. The valid run was stored from a time of 61 seconds
    // without a start, so its start column is NULL.
    if (durchgang == 2)
        QCOMPARE(rig.row(7, 1), vorher == QStringLiteral("lauf 1 gültig") ? "0|NULL|61|61" : "2|NULL|NULL|NULL");
}

// After a reconnection the device sends its last lines again: the runners' clocks run on.
void TstZeitOnlineGespeichert::startSentAgainKeepsTheClock()
{
    Rig rig;
    QVERIFY(rig.pty.useLink());
    rig.make(1);
    const QByteArray starts = Alge(12, "C0", 10, 0, 0) + Alge(13, "C0", 10, 0, 0.5);
    QVERIFY(rig.pty.write(starts));
    QTRY_COMPARE_WITH_TIMEOUT(int(rig.frame->Capture().Runners().size()), 2, 10000);
    rig.pty.unplug();
    // The loss must have been noticed before the clock moves and the link returns, or the test
    // would not go through a reconnection.
    QTRY_VERIFY_WITH_TIMEOUT(rig.frame->lblStatus->text().contains(QStringLiteral("unterbrochen")), 5000);
    rig.steady += 7.0 / 86400;
    QVERIFY(rig.pty.replug());
    QTRY_VERIFY_WITH_TIMEOUT(rig.frame->lblStatus->text().contains(QStringLiteral("wiederhergestellt")), 5000);
    QVERIFY(rig.pty.write(starts));
    Ticks();
    QVERIFY(rig.f.logText().contains(QStringLiteral("link restored")));
    // The PC clock stood at 10:00:00.15 and moved on 7 seconds, so a start at 10:00:00 gives 7.15.
    const double aktuell = rig.frame->Capture().GetRunTime(12) * 86400;
    QVERIFY2(std::fabs(aktuell - 7.15) < 0.01, qPrintable(QString::number(aktuell)));
    QCOMPARE(rig.frame->Model().Text(0, TZeitOnlineModel::Aktuell), QStringLiteral("7,1"));
    QCOMPARE(rig.frame->Model().Text(1, TZeitOnlineModel::Aktuell), QStringLiteral("7,1"));

    // A different start is a new start.
    QVERIFY(rig.pty.write(Alge(12, "C0", 10, 0, 3)));
    // From the new start at 10:00:03 the run time is 4.15 seconds; the old clock would still read
    // above 7, so the limit of 5 tells them apart.
    QTRY_VERIFY_WITH_TIMEOUT(rig.frame->Capture().GetRunTime(12) * 86400 < 5, 10000);
}

// The finish typed in the manual sub-frame for a runner the device started, then the device's own
// finish line: the device's stands, and the list names both.
void TstZeitOnlineGespeichert::deviceFinishAfterATypedOne()
{
    Rig rig;
    TFrameZeitOnline *online = nullptr;
    TZeiterfassungParameter p;
    // The main frame owns what the factory returns; the test keeps only a plain pointer, valid as
    // long as that frame lives. Using rig.start() gives this frame the same adjustable clocks.
    p.onlineFactory = [&rig, &online](QWidget *parent, const TZeitCaptureKontext &k) -> std::unique_ptr<TZeitOnline> {
        auto f = std::make_unique<TFrameZeitOnline>(parent, k, rig.start());
        online = f.get();
        return f;
    };
    TFrameZeiterfassung frame(rig.f.context(), std::move(p));
    frame.Online();
    QVERIFY(online);
    QVERIFY(rig.pty.write(Alge(12, "C0", 10, 0, 0)));
    QTRY_VERIFY_WITH_TIMEOUT(frame.OnCourse(12), 3000);

    // A global switch, so it is set back once the entry is stored. With it on, the typed
    // 100121,2345 is taken as 10:01:21.2345, a run of 81.2345 seconds.
    ManualTimeOfDayMode = true;
    int key = Qt::Key_F3;
    frame.FrameKeyDown(key, {});
    TFrameZeitManuell *m = frame.ManualFrame;
    QVERIFY(m);
    m->edtStartnr->setText(QStringLiteral("12"));
    m->LoadStartnr();
    m->edtZiel->clear();
    QTest::keyClicks(m->edtZiel, QStringLiteral("100121,2345"));
    key = Qt::Key_F2;
    frame.FrameKeyDown(key, {});
    ManualTimeOfDayMode = false;
    // Compared without waiting: the F2 key must have stored the entry by the time it returns. This
    // also fixes the state the device's line then replaces.
    QCOMPARE(rig.row(7, 1), QStringLiteral("0|36000|36081.23|81.23"));

    // The finish is 36081.3001, only hundredths after the typed one, so the record must change
    // from 81.23 to 81.3.
    QVERIFY(rig.pty.write(Alge(12, "C1", 10, 1, 21.3001)));
    QTRY_COMPARE_WITH_TIMEOUT(rig.row(7, 1), QStringLiteral("0|36000|36081.3|81.3"), 4000);
    QTRY_VERIFY_WITH_TIMEOUT(!online->Capture().Pruefliste().isEmpty(), 3000);
    QCOMPARE(online->Capture().Pruefliste().last(),
             QStringLiteral("Startnummer 12: Zielzeit 10:01:21,30 ersetzt 10:01:21,23, Lauf 1:21,30 statt 1:21,23"));
}

// The widgets need the application object this macro creates. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TstZeitOnlineGespeichert)
#include "tst_zeitonlinegespeichert.moc"
