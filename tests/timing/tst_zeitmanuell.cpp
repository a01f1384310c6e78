// Manual time capture: the plausibility checks, loading a start number (the mode that follows the
// stored row, the elimination question, what is not a start number), storing and deleting, and
// the interplay with a runner on course online.
#include "timing/ZeitManuell.h"

#include "core/Settings.h"
#include "core/TimeUtils.h"

#include "../registration/TeilnehmerFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

double sec(double s) { return s / 86400.0; }
double tod(int h, int m, double s) { return (h * 3600 + m * 60 + s) / 86400.0; }

class FakeOnline : public TZeitOnline {
public:
    QWidget *Widget() override { return nullptr; }
    bool RemoveRunner(int) override { return false; }
    void SetRunnerTimes(int startnr, const TLaufZeiten &z) override
    {
        if (startnr == runner)
            times = z;
        ++updates;
    }
    std::optional<TLaufZeiten> RunnerTimes(int startnr) const override
    {
        return startnr == runner ? std::optional<TLaufZeiten>(times) : std::nullopt;
    }
    double GetRunTime(int) override { return 0; }
    void SetLeaderTotal(double) override { }
    void Stop() override { }
    TComProt *Driver() override { return nullptr; }
    int Durchgang() const override { return 1; }
    bool OnCourse(int startnr) const override { return startnr == runner; }
    std::optional<TLaufZeiten> TakeOffCourse(int) override { return std::nullopt; }
    void RequestReload() override { }
    int runner = 0;
    TLaufZeiten times;
    int updates = 0;
};

struct Rig {
    explicit Rig(int typ = 2, int durchgang = 1, bool zwischenzeiten = true, double maxTime = 0) : f(typ)
    {
        ManualTimeOfDayMode = false;
        f.add(1, QStringLiteral("Huber"), QStringLiteral("Anna"), 11);
        f.add(2, QStringLiteral("Berger"), QStringLiteral("Eva"), 12);
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET dhaktiv = 0 WHERE id = 2")); // need not take part
        TManuellKontext k;
        k.db = f.db();
        k.typ = typ;
        k.disziplin = 0;
        k.durchgang = durchgang;
        k.gruppierung = TGruppierung::Keine;
        k.zwischenzeiten = zwischenzeiten;
        k.timeMaxTime = maxTime;
        frame = std::make_unique<TFrameZeitManuell>(nullptr, k, &requests, [this] { return online.get(); });
    }
    void load(const QString &startnr)
    {
        frame->edtStartnr->setText(startnr);
        frame->LoadStartnr();
    }
    static void type(TZeitEdit *e, const QString &text)
    {
        e->clear();
        QTest::keyClicks(e, text);
    }
    QStringList zeit() const
    {
        // Times in seconds, to the thousandth.
        return f.rows(QStringLiteral("SELECT teilnehmer, durchgang, ergcode, ROUND(start * 86400, 3), "
                                     "ROUND(zwischen1 * 86400, 3), ROUND(ziel * 86400, 3), ROUND(netto * 86400, 3) "
                                     "FROM tblZeit ORDER BY teilnehmer, durchgang"));
    }

    TTeilnehmerFixture f;
    TZeitCaptureRequests requests;
    QSignalSpy stored{&requests, &TZeitCaptureRequests::runStored};
    QSignalSpy changed{&requests, &TZeitCaptureRequests::runsChanged};
    std::unique_ptr<FakeOnline> online;
    std::unique_ptr<TFrameZeitManuell> frame;
};

} // namespace

class TstZeitManuell : public QObject {
    Q_OBJECT
private slots:
    void plausibility_data();
    void plausibility();
    void splitTypedSinceTheStart();
    void runTimeModeStoresTheFinishAsRunTime();
    void runAboveTheMaximumTimeAsks_data();
    void runAboveTheMaximumTimeAsks();
    void modeFollowsTheStoredRow();
    void whatIsNoStartNumber_data();
    void whatIsNoStartNumber();
    void eliminatedParticipantIsAskedAboutOnce();
    void bestRunTypesDoNotAsk();
    void implausibleAndFailedStoresKeepTheEntry();
    void totalAddsTheEarlierRuns();
    void onlineRunnerGivesAndTakesTimes();
    void runnerOnCourseIsTypedOnAtTheFinish_data();
    void runnerOnCourseIsTypedOnAtTheFinish();
    void deleteAsksFirst();
    void leavingTheStartNumberLoadsIt();
    void emptyTimeShowsItsFormat();
};

void TstZeitManuell::plausibility_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("zw1");
    QTest::addColumn<double>("zw2");
    QTest::addColumn<double>("ziel");
    QTest::addColumn<bool>("ok");
    const double s = tod(10, 0, 0);
    QTest::newRow("run time only") << 0.0 << 0.0 << 0.0 << sec(65) << true;
    QTest::newRow("in order") << s << s + sec(20) << s + sec(40) << s + sec(60) << true;
    QTest::newRow("splits of 0") << s << 0.0 << 0.0 << s + sec(60) << true;
    QTest::newRow("no finish") << s << 0.0 << 0.0 << 0.0 << false;
    QTest::newRow("finish before start") << s << 0.0 << 0.0 << s - sec(1) << false;
    QTest::newRow("split 1 before start") << s << s - sec(1) << 0.0 << s + sec(60) << false;
    QTest::newRow("split 2 before split 1") << s << s + sec(30) << s + sec(20) << s + sec(60) << false;
    QTest::newRow("finish before split 2") << s << s + sec(20) << s + sec(70) << s + sec(60) << false;
    QTest::newRow("split 1 after finish, no split 2") << s << s + sec(70) << 0.0 << s + sec(60) << false;
    QTest::newRow("split 2 before start, no split 1") << s << 0.0 << s - sec(5) << s + sec(60) << false;
}

void TstZeitManuell::plausibility()
{
    QFETCH(double, start);
    QFETCH(double, zw1);
    QFETCH(double, zw2);
    QFETCH(double, ziel);
    QFETCH(bool, ok);
    QCOMPARE(ZeitenPlausibel({start, zw1, zw2, ziel}), ok);
}

void TstZeitManuell::splitTypedSinceTheStart()
{
    QCOMPARE(ZwischenzeitAlsTageszeit(sec(45.3), tod(10, 0, 0)), tod(10, 0, 45.3));
    QCOMPARE(ZwischenzeitAlsTageszeit(tod(10, 0, 45.3), tod(10, 0, 0)), tod(10, 0, 45.3));
    // Adding the start would pass midnight: kept as typed.
    QCOMPARE(ZwischenzeitAlsTageszeit(tod(1, 0, 0), tod(23, 30, 0)), tod(1, 0, 0));

    Rig rig;
    rig.load(QStringLiteral("11"));
    rig.frame->SetTageszeitmodus(true);
    Rig::type(rig.frame->edtStart, QStringLiteral("100000"));
    QVERIFY(rig.frame->edtStart->Commit());
    Rig::type(rig.frame->edtZw1, QStringLiteral("45.3"));
    QVERIFY(rig.frame->edtZw1->Commit());
    QCOMPARE(rig.frame->Entry().zeiten.zwischen1, tod(10, 0, 45.3));
    QCOMPARE(rig.frame->edtZw1->text(), FormatZeit(tod(10, 0, 45.3), TZeitGenauigkeit{}, 0, 13, 4));
}

void TstZeitManuell::runTimeModeStoresTheFinishAsRunTime()
{
    Rig rig;
    QVERIFY(!rig.frame->chkTageszeitmodus->isChecked());
    QVERIFY(!rig.frame->edtStart->isEnabled());
    rig.load(QStringLiteral("11"));
    QCOMPARE(rig.frame->edtName->text(), QStringLiteral("Huber, Anna"));
    Rig::type(rig.frame->edtZiel, QStringLiteral("105,12"));
    rig.frame->Speichern();
    QCOMPARE(rig.zeit(), QStringList{"1|1|0|NULL|NULL|65.12|65.12"});
    QCOMPARE(rig.stored.size(), 1);
    QCOMPARE(rig.stored.last(), (QVariantList{11, false, QString()}));
    QVERIFY(!rig.frame->HasEntry());
    QCOMPARE(rig.frame->edtZiel->text(), QString());
}

void TstZeitManuell::runAboveTheMaximumTimeAsks_data()
{
    QTest::addColumn<double>("maxTime"); // seconds; 0 none
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("answer"); // to the question; -1: none is asked
    QTest::addColumn<QStringList>("rows");
    // A time of day typed in run-time mode would be a valid run of ten hours.
    QTest::newRow("above, confirmed") << 120.0 << "095959" << int(UserDialogs::Yes)
                                      << QStringList{"1|1|0|NULL|NULL|35999|35999"};
    QTest::newRow("above, refused") << 120.0 << "095959" << int(UserDialogs::No) << QStringList{};
    QTest::newRow("within") << 120.0 << "105,43" << -1 << QStringList{"1|1|0|NULL|NULL|65.43|65.43"};
    QTest::newRow("exactly the maximum") << 120.0 << "200" << -1 << QStringList{"1|1|0|NULL|NULL|120|120"};
    QTest::newRow("no maximum") << 0.0 << "095959" << -1 << QStringList{"1|1|0|NULL|NULL|35999|35999"};
}

void TstZeitManuell::runAboveTheMaximumTimeAsks()
{
    QFETCH(double, maxTime);
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(QStringList, rows);
    Rig rig(2, 1, true, sec(maxTime));
    rig.load(QStringLiteral("11"));
    Rig::type(rig.frame->edtZiel, typed);
    if (answer >= 0)
        rig.f.answers.messageAnswers << answer;
    rig.frame->Speichern();
    QCOMPARE(rig.zeit(), rows);
    if (answer < 0) {
        QVERIFY2(rig.f.answers.texts().isEmpty(), qPrintable(rig.f.answers.texts().join(u'/')));
        return;
    }
    QCOMPARE(rig.f.answers.texts(),
             QStringList{"Die Laufzeit 9:59:59,00 von Startnummer 11 ist länger als die Maximalzeit 00:02:00.\r\n"
                         "Trotzdem speichern?"});
    // Refused, the entry stays for the finish to be typed again.
    QCOMPARE(rig.frame->HasEntry(), answer == UserDialogs::No);
}

void TstZeitManuell::modeFollowsTheStoredRow()
{
    Rig rig;
    QVERIFY(TimingStore(rig.f.db(), 1, 0, 1, tod(10, 0, 0), 0, 0, tod(10, 1, 0), 4));
    rig.load(QStringLiteral("11"));
    QVERIFY(rig.frame->chkTageszeitmodus->isChecked());
    QVERIFY(ManualTimeOfDayMode);
    QVERIFY(rig.frame->edtStart->isEnabled());
    QCOMPARE(rig.frame->Entry().zeiten.start, tod(10, 0, 0));
    // One without a start time switches back; a participant not taking part loads all the same.
    rig.load(QStringLiteral("12"));
    QCOMPARE(rig.frame->Entry().teilnehmer, 2);
    QVERIFY(!rig.frame->chkTageszeitmodus->isChecked());
    QVERIFY(!rig.frame->edtStart->isEnabled());
    QVERIFY(rig.f.answers.messages.isEmpty());
}

void TstZeitManuell::whatIsNoStartNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("blank") << "" << QStringList{};
    QTest::newRow("letters") << "abc" << QStringList{};
    QTest::newRow("negative") << "-1" << QStringList{};
    QTest::newRow("zero") << "0" << QStringList{};
    QTest::newRow("nobody") << "99" << QStringList{"Ungültige Startnummer"};
}

void TstZeitManuell::whatIsNoStartNumber()
{
    QFETCH(QString, text);
    QFETCH(QStringList, messages);
    Rig rig;
    rig.load(QStringLiteral("11"));
    rig.load(text);
    QCOMPARE(rig.f.answers.texts(), messages);
    QCOMPARE(rig.frame->edtStartnr->text(), QString());
    // The participant loaded before stays: F2 stores for him.
    QCOMPARE(rig.frame->Entry().startnr, 11);
    Rig::type(rig.frame->edtZiel, QStringLiteral("100"));
    rig.frame->Speichern();
    QCOMPARE(rig.zeit().size(), 1);
}

void TstZeitManuell::eliminatedParticipantIsAskedAboutOnce()
{
    Rig rig;
    rig.f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, start) "
                              "VALUES (1, 0, 1, 2, ?)"),
               {tod(10, 0, 0)});
    const QString question = QStringLiteral("Dieser Teilnehmer wurde ausgeschieden.\r\nMit der Speicherung einer "
                                            "Laufzeit würde die Ausscheidung gelöscht.\r\nSind sie sicher?");
    rig.f.answers.messageAnswers = {UserDialogs::No};
    rig.load(QStringLiteral("11"));
    QCOMPARE(rig.f.answers.texts(), QStringList{question});
    QCOMPARE(rig.f.answers.messages[0].defaultButton, int(UserDialogs::No));
    QVERIFY(!rig.frame->HasEntry());

    // Yes: his stored start switches to time-of-day mode without asking again.
    rig.f.answers.messageAnswers = {UserDialogs::Yes};
    rig.load(QStringLiteral("11"));
    QCOMPARE(rig.f.answers.texts(), (QStringList{question, question}));
    QVERIFY(rig.frame->chkTageszeitmodus->isChecked());
    Rig::type(rig.frame->edtZiel, QStringLiteral("100105"));
    rig.frame->Speichern();
    QCOMPARE(rig.zeit(), QStringList{"1|1|0|36000|NULL|36065|65"});
    QCOMPARE(rig.f.answers.messages.size(), 2);
}

void TstZeitManuell::bestRunTypesDoNotAsk()
{
    Rig best(6);
    best.f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode) VALUES (1, 0, 1, 1)"));
    best.load(QStringLiteral("11"));
    QVERIFY(best.f.answers.messages.isEmpty());
    QVERIFY(best.frame->HasEntry());
}

void TstZeitManuell::implausibleAndFailedStoresKeepTheEntry()
{
    Rig rig;
    rig.load(QStringLiteral("11"));
    rig.frame->SetTageszeitmodus(true);
    Rig::type(rig.frame->edtStart, QStringLiteral("100000"));
    Rig::type(rig.frame->edtZiel, QStringLiteral("95959"));
    rig.frame->Speichern();
    QCOMPARE(rig.f.answers.texts(), QStringList{"Die Zeitangaben sind nicht plausibel"});
    QCOMPARE(rig.f.answers.messages[0].icon, UserDialogs::Icon::Error);
    QVERIFY(rig.zeit().isEmpty());
    QVERIFY(rig.frame->HasEntry());

    // A store the database refuses has shown its error; the typed times stay for another try.
    rig.f.exec(QStringLiteral("CREATE TRIGGER nein BEFORE INSERT ON tblZeit BEGIN SELECT RAISE(ABORT, 'voll'); END"));
    Rig::type(rig.frame->edtZiel, QStringLiteral("100100"));
    rig.frame->Speichern();
    QCOMPARE(rig.f.answers.messages.size(), 2);
    QCOMPARE(rig.f.answers.messages[1].caption, QStringLiteral("DB-Fehler"));
    QVERIFY(rig.frame->HasEntry());
    QCOMPARE(rig.frame->Entry().zeiten.ziel, tod(10, 1, 0));
    QVERIFY(rig.stored.isEmpty());
    rig.f.exec(QStringLiteral("DROP TRIGGER nein"));
    rig.frame->Speichern();
    QCOMPARE(rig.zeit().size(), 1);
    QVERIFY(!rig.frame->HasEntry());
}

void TstZeitManuell::totalAddsTheEarlierRuns()
{
    Rig rig(2, 2);
    QVERIFY(TimingStore(rig.f.db(), 1, 0, 1, 0, 0, 0, sec(61.5), 4));
    rig.load(QStringLiteral("11"));
    QCOMPARE(rig.frame->Entry().prevTotal, sec(61.5));
    QCOMPARE(rig.frame->edtTotal->text(), QStringLiteral("00:01:01,50"));
    Rig::type(rig.frame->edtZiel, QStringLiteral("100"));
    QVERIFY(rig.frame->edtZiel->Commit());
    QCOMPARE(rig.frame->edtTotal->text(), QStringLiteral("00:02:01,50"));
}

void TstZeitManuell::onlineRunnerGivesAndTakesTimes()
{
    Rig rig;
    rig.online = std::make_unique<FakeOnline>();
    rig.online->runner = 11;
    rig.online->times = {tod(10, 0, 0), tod(10, 0, 20), 0, 0};
    QVERIFY(TimingStore(rig.f.db(), 1, 0, 1, tod(9, 0, 0), 0, tod(9, 0, 40), tod(9, 1, 0), 4));
    rig.load(QStringLiteral("11"));
    // The times on course are those of the run he is in: the stored split and finish of his
    // earlier run do not mix into it.
    const TLaufZeiten &z = rig.frame->Entry().zeiten;
    QCOMPARE(z.start, tod(10, 0, 0));
    QCOMPARE(z.zwischen1, tod(10, 0, 20));
    QCOMPARE(z.zwischen2, 0.0);
    QCOMPARE(z.ziel, 0.0);
    QVERIFY(rig.frame->chkTageszeitmodus->isChecked());
    rig.frame->edtZw2->clear();
    QTest::keyClicks(rig.frame->edtZw2, QStringLiteral("40"));
    Rig::type(rig.frame->edtZiel, QStringLiteral("100105"));
    rig.frame->Speichern();
    QVERIFY(rig.f.answers.messages.isEmpty());
    QCOMPARE(rig.online->updates, 1);
    QCOMPARE(rig.online->times.ziel, tod(10, 1, 5));
    QCOMPARE(rig.online->times.zwischen2, tod(10, 0, 40));
}

void TstZeitManuell::runnerOnCourseIsTypedOnAtTheFinish_data()
{
    QTest::addColumn<bool>("tab");
    QTest::addColumn<bool>("tageszeitmodus");
    QTest::newRow("Tab, time of day already on") << true << true;
    QTest::newRow("Tab, switched on by the load") << true << false;
    QTest::newRow("Enter, time of day already on") << false << true;
}

// The device gave the start: the digits typed straight after the start number are the finish.
void TstZeitManuell::runnerOnCourseIsTypedOnAtTheFinish()
{
    QFETCH(bool, tab);
    QFETCH(bool, tageszeitmodus);
    Rig rig(2, 1, false);
    rig.online = std::make_unique<FakeOnline>();
    rig.online->runner = 11;
    rig.online->times = {tod(10, 0, 0), 0, 0, 0};
    rig.frame->SetTageszeitmodus(tageszeitmodus);
    rig.frame->show();
    rig.frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(rig.frame.get()));
    rig.frame->edtStartnr->setFocus();
    QTest::keyClicks(rig.frame->edtStartnr, QStringLiteral("11"));
    if (tab)
        QTest::keyClick(rig.frame->edtStartnr, Qt::Key_Tab);
    else
        rig.frame->Enter(rig.frame->edtStartnr);
    QCoreApplication::processEvents(); // the load that leaving the number queued, and no more
    QCOMPARE(QApplication::focusWidget(), rig.frame->edtZiel);
    QTest::keyClicks(rig.frame->edtZiel, QStringLiteral("100105"));
    rig.frame->Speichern();
    QVERIFY(rig.f.answers.messages.isEmpty());
    QCOMPARE(rig.zeit(), QStringList{"1|1|0|36000|NULL|36065|65"});
}

void TstZeitManuell::deleteAsksFirst()
{
    Rig rig;
    QVERIFY(TimingStore(rig.f.db(), 1, 0, 1, 0, 0, 0, sec(60), 4));
    rig.load(QStringLiteral("11"));
    rig.f.answers.messageAnswers = {UserDialogs::No, UserDialogs::Yes};
    rig.frame->DeleteTime();
    QCOMPARE(rig.zeit().size(), 1);
    rig.frame->DeleteTime();
    QVERIFY(rig.zeit().isEmpty());
    QCOMPARE(rig.f.answers.texts().last(), QStringLiteral("Wirklich Zeit für Startnummer 11 löschen?"));
    QCOMPARE(rig.changed.size(), 1);
    QVERIFY(!rig.frame->HasEntry());
}

void TstZeitManuell::leavingTheStartNumberLoadsIt()
{
    Rig rig;
    QVERIFY(TimingStore(rig.f.db(), 1, 0, 1, 0, 0, 0, sec(60), 4));
    rig.frame->show();
    rig.frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(rig.frame.get()));
    rig.frame->edtStartnr->setFocus();
    QTest::keyClicks(rig.frame->edtStartnr, QStringLiteral("11"));
    rig.frame->edtZiel->setFocus();
    QTRY_COMPARE(rig.frame->edtName->text(), QStringLiteral("Huber, Anna"));
    // In the edit the run time is typed as hhmmss; leaving it shows the time again.
    QTRY_COMPARE(rig.frame->edtZiel->text(), QStringLiteral("100,0000"));
    QTest::keyClicks(rig.frame->edtZiel, QStringLiteral("102,5"));
    QTRY_VERIFY(rig.frame->btnSpeichern->isEnabled());
    rig.frame->btnSpeichern->setFocus();
    QCOMPARE(rig.frame->edtZiel->text(), QStringLiteral("00:01:02,5000"));
    QCOMPARE(rig.frame->Entry().zeiten.ziel, sec(62.5));
}

// An empty time field says how a time is typed, in the focus order start number, times.
void TstZeitManuell::emptyTimeShowsItsFormat()
{
    Rig rig;
    rig.frame->show();
    rig.frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(rig.frame.get()));
    rig.frame->edtStartnr->setFocus();
    QWidget *next = rig.frame->edtStartnr->nextInFocusChain();
    while (!(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    QCOMPARE(next, rig.frame->edtStart);
    rig.frame->edtZiel->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), rig.frame->edtZiel);
    QCOMPARE(rig.frame->edtZiel->text(), QString());
    QCOMPARE(rig.frame->edtZiel->placeholderText(), QStringLiteral("hhmmss,0000"));
    // Left empty it stays empty and is no time.
    rig.frame->edtStartnr->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), rig.frame->edtStartnr);
    QCOMPARE(rig.frame->edtZiel->text(), QString());
    QCOMPARE(rig.frame->Entry().zeiten.ziel, 0.0);
}

QTEST_MAIN(TstZeitManuell)
#include "tst_zeitmanuell.moc"
