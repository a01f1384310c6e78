// Manual time capture: the plausibility checks, loading a start number (the mode that follows the
// stored row, the elimination question, what is not a start number), storing and deleting, the
// interplay with a runner on course online, and typing through the fields by Enter in the
// time-capture frame with a TdC 8000 on the line.
#include "timing/ZeitManuell.h"

#include "ZeitOnlineRig.h"
#include "core/Settings.h"
#include "core/TimeUtils.h"
#include "core/ui/KeyTargetUnit.h"
#include "timing/Zeiterfassung.h"

#include "../registration/TeilnehmerFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

namespace {

double sec(double s) { return s / 86400.0; }
double tod(int h, int m, double s) { return (h * 3600 + m * 60 + s) / 86400.0; }

class FakeOnline : public TZeitOnline {
public:
    QWidget *Widget() override { return nullptr; }
    bool RemoveRunner(int) override { return false; }
    bool HasSelectedRunner() const override { return false; }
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

// The time-capture frame in a window with the main window's key router and a TdC 8000 on a
// pseudo-terminal: every key goes where a typist's goes. Runners 1 to 8, start number = id; by
// default with time-of-day mode and intermediate times.
struct CaptureRig {
    explicit CaptureRig(bool tageszeitmodus = true, bool zwischenzeiten = true)
    {
        f.bewerb->disziplin[0].durchgaenge = 1;
        f.bewerb->zwischenzeiterfassung = zwischenzeiten;
        for (int i = 1; i <= 8; ++i)
            f.add(i, QStringLiteral("Läufer%1").arg(i), QStringLiteral("Max"), i);
        for (const TDeviceTypeRow &row : TimingDeviceTypes())
            types.Add(row.name, row.type);
        TZeiterfassungParameter p;
        p.onlineFactory = [this](QWidget *parent, const TZeitCaptureKontext &k) -> std::unique_ptr<TZeitOnline> {
            TZeitOnlineStart s = TestStart(types, pty.portName(), f.db());
            s.settings.TimeDevice = QStringLiteral("Alge TdC 8000/8001");
            s.settings.TimeMaxTime = 0;
            return std::make_unique<TFrameZeitOnline>(parent, k, s);
        };
        window.resize(1000, 700);
        TFrameContext c = f.context();
        c.owner = &window;
        frame = std::make_unique<TFrameZeiterfassung>(c, std::move(p));
        router = std::make_unique<TKeyRouter>(&window, [this] { return frame.get(); });
        qApp->installEventFilter(router.get());
        window.show();
        ManualTimeOfDayMode = tageszeitmodus;
    }
    ~CaptureRig()
    {
        qApp->removeEventFilter(router.get());
        ManualTimeOfDayMode = false;
    }
    bool online()
    {
        frame->Online();
        return frame->OnlineFrame != nullptr;
    }
    // "Manuell (F3)".
    TFrameZeitManuell *manual()
    {
        if (!QTest::qWaitForWindowActive(&window))
            return nullptr;
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &window, Qt::Key_F3);
        return frame->ManualFrame;
    }
    // Keys as typed ahead, each to the widget that has the focus then: "\n" Enter, "\t" Tab, "#" F2,
    // "~" F4, "\x1b" Esc; the characters between them go in with one keyClicks.
    static void keys(const QString &script)
    {
        QString run;
        const auto flush = [&run] {
            if (!run.isEmpty())
                QTest::keyClicks(QApplication::focusWidget(), run);
            run.clear();
        };
        for (QChar c : script) {
            const Qt::Key key = c == u'\n' ? Qt::Key_Return
                : c == u'\t'               ? Qt::Key_Tab
                : c == u'#'                ? Qt::Key_F2
                : c == u'~'                ? Qt::Key_F4
                : c == QChar(0x1b)         ? Qt::Key_Escape
                                           : Qt::Key_unknown;
            if (key == Qt::Key_unknown) {
                run += c;
                continue;
            }
            flush();
            QTest::keyClick(QApplication::focusWidget(), key);
            QCoreApplication::processEvents(); // what the event loop does between two keys
        }
        flush();
        QCoreApplication::processEvents();
    }
    QStringList zeit(const QSqlDatabase &db) const
    {
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT teilnehmer, ROUND(start*86400,2), ROUND(zwischen1*86400,2), "
                              "ROUND(zwischen2*86400,2), ROUND(ziel*86400,2), ROUND(netto*86400,2) FROM tblZeit "
                              "WHERE ergcode = 0 ORDER BY teilnehmer"));
        QStringList rows;
        while (q.next()) {
            QStringList r;
            for (int i = 0; i < 6; ++i)
                r << (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
            rows << r.join(u'|');
        }
        return rows;
    }
    QStringList zeit() const { return zeit(f.db()); }
    int stored() const { return f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit WHERE ergcode = 0")).toInt(); }

    TTeilnehmerFixture f{2};
    PtyFixture pty;
    TDeviceTypeList types;
    QWidget window;
    std::unique_ptr<TFrameZeiterfassung> frame;
    std::unique_ptr<TKeyRouter> router;
};

} // namespace

class TstZeitManuell : public QObject {
    Q_OBJECT
private slots:
    void plausibility_data();
    void plausibility();
    void typedSinceTheStart_data();
    void typedSinceTheStart();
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
    void fieldsPassedByEnterKeepWhatTheyHold_data();
    void fieldsPassedByEnterKeepWhatTheyHold();
    void runTimesOverAMinute();
    void refusedTimeTakesNoKeysUntilSeen_data();
    void refusedTimeTakesNoKeysUntilSeen();
    void runTimeForARunnerOnCourse_data();
    void runTimeForARunnerOnCourse();
    void deleteNeedsTheRunnerShown();
    void officeTypesMissedFinishesByEnter();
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

void TstZeitManuell::typedSinceTheStart_data()
{
    QTest::addColumn<double>("typed");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("kept");
    const double s = tod(10, 0, 0);
    QTest::newRow("45.3 s after the start") << sec(45.3) << s << tod(10, 0, 45.3);
    QTest::newRow("a time of day") << tod(10, 0, 45.3) << s << tod(10, 0, 45.3);
    QTest::newRow("no start: a run time") << sec(65.43) << 0.0 << sec(65.43);
    QTest::newRow("0 is none, not the start") << 0.0 << s << 0.0;
    // Either could be meant: kept as typed, below the start, and so refused.
    QTest::newRow("adding the start passes midnight") << tod(1, 0, 0) << tod(23, 30, 0) << tod(1, 0, 0);
    QTest::newRow("hours: a time of day typed wrong") << tod(9, 59, 59) << s << tod(9, 59, 59);
}

void TstZeitManuell::typedSinceTheStart()
{
    QFETCH(double, typed);
    QFETCH(double, start);
    QFETCH(double, kept);
    QCOMPARE(SeitStartAlsTageszeit(typed, start), kept);
}

void TstZeitManuell::splitTypedSinceTheStart()
{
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
    // 9:59:59 has hours: rather a time of day typed wrong than a run since the start.
    QCOMPARE(rig.f.answers.texts(),
             QStringList{"Die Zeitangaben sind nicht plausibel\r\nDie Zielzeit liegt vor der Startzeit und ist als "
                         "Laufzeit nicht eindeutig.\r\nBitte die Zielzeit als Tageszeit eingeben."});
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
    QCOMPARE(rig.f.answers.messages.last().defaultButton, int(UserDialogs::No)); // Enter keeps the time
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
    // The hint says how the digits are read, in the mode they are read in.
    QVERIFY2(rig.frame->edtZiel->toolTip().contains(QStringLiteral("4512 = 45,12")),
             qPrintable(rig.frame->edtZiel->toolTip()));
    rig.frame->SetTageszeitmodus(true);
    QVERIFY2(rig.frame->edtZiel->toolTip().contains(QStringLiteral("61,23 = 1:01,23")),
             qPrintable(rig.frame->edtZiel->toolTip()));
    rig.frame->SetTageszeitmodus(false);
    // Left empty it stays empty and is no time.
    rig.frame->edtStartnr->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), rig.frame->edtStartnr);
    QCOMPARE(rig.frame->edtZiel->text(), QString());
    QCOMPARE(rig.frame->Entry().zeiten.ziel, 0.0);
}

void TstZeitManuell::fieldsPassedByEnterKeepWhatTheyHold_data()
{
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("row");
    const double st = 36000; // 10:00:00
    // Runner 1 on course; the number, then split 1, split 2 and the finish, each left by Enter.
    QTest::newRow("no split") << AlgeLine(1, 0, st) << "1\n\n\n100101,2345\n#"
                              << "1|36000|NULL|NULL|36061.23|61.23";
    QTest::newRow("split 1 from the device")
        << AlgeLine(1, 0, st) + AlgeLine(1, 2, st + 30.5) << "1\n\n\n100101,2345\n#"
        << "1|36000|36030.5|NULL|36061.23|61.23";
    QTest::newRow("split left by Tab") << AlgeLine(1, 0, st) << "1\n\t\t100101,2345\n#"
                                       << "1|36000|NULL|NULL|36061.23|61.23";
    QTest::newRow("split typed and cleared again") << AlgeLine(1, 0, st) << "1\n20\b\b\n\n100101,2345\n#"
                                                   << "1|36000|NULL|NULL|36061.23|61.23";
    QTest::newRow("split typed since the start") << AlgeLine(1, 0, st) << "1\n30,5\n\n100101,2345\n#"
                                                 << "1|36000|36030.5|NULL|36061.23|61.23";
    // A stored device run of runner 2 whose finish is corrected: start, splits, finish by Enter.
    QTest::newRow("stored run without splits") << AlgeLine(2, 0, st) + AlgeLine(2, 1, st + 90) << "2\n\n\n\n100135\n#"
                                               << "2|36000|NULL|NULL|36095|95";
    QTest::newRow("stored run with splits")
        << AlgeLine(2, 0, st) + AlgeLine(2, 2, st + 30) + AlgeLine(2, 3, st + 60) + AlgeLine(2, 1, st + 90)
        << "2\n\n\n\n100135\n#"
        << "2|36000|36030|36060|36095|95";
}

// An empty or untouched field keeps what it holds: none, or the time loaded.
void TstZeitManuell::fieldsPassedByEnterKeepWhatTheyHold()
{
    QFETCH(QByteArray, device);
    QFETCH(QString, keys);
    QFETCH(QString, row);
    CaptureRig rig;
    QVERIFY(rig.online());
    QVERIFY(rig.pty.write(device));
    if (device.contains(" C1 "))
        QTRY_COMPARE_WITH_TIMEOUT(rig.stored(), 1, 5000);
    else
        QTRY_VERIFY_WITH_TIMEOUT(rig.frame->OnCourse(1), 5000);
    QVERIFY(rig.manual());
    QVERIFY(QTest::qWaitForWindowActive(&rig.window));
    CaptureRig::keys(keys);
    QVERIFY2(rig.f.answers.texts().isEmpty(), qPrintable(rig.f.answers.texts().join(u'/')));
    QCOMPARE(rig.zeit(), QStringList{row});
}

// Runs over a minute as read off the strip, one after the other without a pause.
void TstZeitManuell::runTimesOverAMinute()
{
    CaptureRig rig(false, false);
    TFrameZeitManuell *m = rig.manual();
    QVERIFY(m);
    QVERIFY(QTest::qWaitForWindowActive(&rig.window));
    QTRY_COMPARE(QApplication::focusWidget(), m->edtStartnr);
    CaptureRig::keys(QStringLiteral("1\n000063,16#2\n6316#3\n63,16#4\n105,43#"));
    QVERIFY2(rig.f.answers.texts().isEmpty(), qPrintable(rig.f.answers.texts().join(u'/')));
    QCOMPARE(rig.zeit(),
             (QStringList{"1|NULL|NULL|NULL|63.16|63.16", "2|NULL|NULL|NULL|63.16|63.16",
                          "3|NULL|NULL|NULL|63.16|63.16", "4|NULL|NULL|NULL|65.43|65.43"}));
}

void TstZeitManuell::refusedTimeTakesNoKeysUntilSeen_data()
{
    QTest::addColumn<bool>("tageszeitmodus");
    QTest::addColumn<QString>("refused"); // typed into "Ziel" of runner 1
    QTest::addColumn<QString>("leave");   // the key that leaves it
    QTest::addColumn<QString>("reason");
    QTest::newRow("seconds behind minutes, Enter") << false << "163,16"
                                                   << "\n"
                                                   << "Sekunden über 59";
    QTest::newRow("seconds behind minutes, Tab") << false << "163,16"
                                                 << "\t"
                                                 << "Sekunden über 59";
    QTest::newRow("a strip's seconds as a time of day") << true << "100063,16"
                                                        << "\n"
                                                        << "Sekunden über 59";
    QTest::newRow("hours") << true << "250000"
                           << "\n"
                           << "Stunden über 23";
}

// What is typed ahead after a refused time (the next number, its time, F2) is not taken into the
// field: the refusal is seen first, and Esc says so.
void TstZeitManuell::refusedTimeTakesNoKeysUntilSeen()
{
    QFETCH(bool, tageszeitmodus);
    QFETCH(QString, refused);
    QFETCH(QString, leave);
    QFETCH(QString, reason);
    CaptureRig rig(tageszeitmodus, tageszeitmodus);
    if (tageszeitmodus) { // runner 1 on course: his start is a time of day
        QVERIFY(rig.online());
        QVERIFY(rig.pty.write(AlgeLine(1, 0, 36000)));
        QTRY_VERIFY_WITH_TIMEOUT(rig.frame->OnCourse(1), 5000);
    }
    TFrameZeitManuell *m = rig.manual();
    QVERIFY(m);
    QVERIFY(QTest::qWaitForWindowActive(&rig.window));
    QTRY_COMPARE(QApplication::focusWidget(), m->edtStartnr);
    const QString start = tageszeitmodus ? QStringLiteral("\n\n") : QString(); // past the splits
    CaptureRig::keys(QStringLiteral("1\n") + start + refused + leave + QStringLiteral("2\n105#3\n104#"));
    QVERIFY(rig.zeit().isEmpty());
    QCOMPARE(QApplication::focusWidget(), m->edtZiel);
    QCOMPARE(m->edtZiel->text(), QString());
    auto *hinweis = m->findChild<QLabel *>(QStringLiteral("lblHinweis"));
    QVERIFY(hinweis);
    QCOMPARE(hinweis->text(),
             QStringLiteral("\"%1\" ist keine gültige Zeit: %2. Weiter mit Esc.").arg(refused, reason));
    QVERIFY(rig.f.answers.texts().isEmpty()); // no box: the reason stands beside the field

    // Esc: seen. The sub-frame stays, the field takes keys again.
    CaptureRig::keys(QStringLiteral("\x1b"));
    QVERIFY(rig.frame->ManualFrame);
    QCOMPARE(QApplication::focusWidget(), m->edtZiel);
    QCOMPARE(hinweis->text(), QString());
    CaptureRig::keys((tageszeitmodus ? QStringLiteral("100103,16") : QStringLiteral("103,16"))
                     + QStringLiteral("\n\n"));
    QCOMPARE(rig.zeit().size(), 1);
    QVERIFY(rig.zeit().front().endsWith(QLatin1String("|63.16")));
    QTRY_COMPARE(QApplication::focusWidget(), m->edtStartnr);
}

void TstZeitManuell::runTimeForARunnerOnCourse_data()
{
    QTest::addColumn<double>("start");  // of runner 7, given by the device, in seconds of the day
    QTest::addColumn<QString>("typed"); // his finish
    QTest::addColumn<QString>("shown"); // the finish the field shows before the save
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("message");
    QTest::newRow("a stopwatch's run time") << 36140.0 << "105,43"
                                            << "10:03:25,4300"
                                            << "7|36140|NULL|NULL|36205.43|65.43"
                                            << "";
    QTest::newRow("the time of day") << 36140.0 << "100325,43"
                                     << "10:03:25,4300"
                                     << "7|36140|NULL|NULL|36205.43|65.43"
                                     << "";
    // A stopwatch's run over a minute, as it shows it.
    QTest::newRow("seconds over 59") << 36070.0 << "61,23"
                                     << "10:02:11,2300"
                                     << "7|36070|NULL|NULL|36131.23|61.23"
                                     << "";
    QTest::newRow("minutes and seconds with a colon") << 36070.0 << "1:01.23"
                                                      << "10:02:11,2300"
                                                      << "7|36070|NULL|NULL|36131.23|61.23"
                                                      << "";
    // With hours it may be a time of day typed wrong as well as a long run.
    QTest::newRow("hours: cannot be told apart")
        << 36140.0 << "10201"
        << "01:02:01,0000"
        << ""
        << "Die Zeitangaben sind nicht plausibel\r\nDie Zielzeit liegt vor der Startzeit und ist als Laufzeit nicht "
           "eindeutig.\r\nBitte die Zielzeit als Tageszeit eingeben.";
}

// A finish typed below the start of a runner on course is his run time, as a split is.
void TstZeitManuell::runTimeForARunnerOnCourse()
{
    QFETCH(double, start);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, row);
    QFETCH(QString, message);
    CaptureRig rig;
    QVERIFY(rig.online());
    QVERIFY(rig.pty.write(AlgeLine(7, 0, start)));
    QTRY_VERIFY_WITH_TIMEOUT(rig.frame->OnCourse(7), 5000);
    TFrameZeitManuell *m = rig.manual();
    QVERIFY(m);
    QVERIFY(QTest::qWaitForWindowActive(&rig.window));
    CaptureRig::keys(QStringLiteral("7\n\n\n") + typed + QStringLiteral("\n"));
    QVERIFY2(m->lblHinweis->text().isEmpty(), qPrintable(m->lblHinweis->text()));
    QCOMPARE(QApplication::focusWidget(), m->btnSpeichern);
    QCOMPARE(m->edtZiel->text(), shown);
    CaptureRig::keys(QStringLiteral("#"));
    QCOMPARE(rig.zeit(), row.isEmpty() ? QStringList{} : QStringList{row});
    QCOMPARE(rig.f.answers.texts(), message.isEmpty() ? QStringList{} : QStringList{message});
    if (row.isEmpty())
        QVERIFY(rig.frame->OnCourse(7)); // refused: he stays on course with his start
}

// "Löschen (F4)" deletes the run of the runner the sub-frame shows, and only while it shows him.
void TstZeitManuell::deleteNeedsTheRunnerShown()
{
    CaptureRig rig(false);
    QVERIFY(TimingStore(rig.f.db(), 1, 0, 1, 0, 0, 0, sec(61), 4));
    QVERIFY(TimingStore(rig.f.db(), 2, 0, 1, 0, 0, 0, sec(62), 4));
    TFrameZeitManuell *m = rig.manual();
    QVERIFY(m);
    QVERIFY(QTest::qWaitForWindowActive(&rig.window));
    QTRY_COMPARE(QApplication::focusWidget(), m->edtStartnr);
    QVERIFY(!rig.frame->btnLoeschen->isEnabled());
    CaptureRig::keys(QStringLiteral("1\n"));
    QVERIFY(rig.frame->btnLoeschen->isEnabled());

    // A number without participant: the box, the number field empty, nobody shown.
    m->edtStartnr->setFocus();
    CaptureRig::keys(QStringLiteral("99\n"));
    QCOMPARE(rig.f.answers.texts(), QStringList{"Ungültige Startnummer"});
    QCOMPARE(m->edtStartnr->text(), QString());
    QVERIFY(!rig.frame->btnLoeschen->isEnabled());
    CaptureRig::keys(QStringLiteral("~"));
    QCOMPARE(rig.f.answers.texts().size(), 1);
    // A number typed and not yet loaded is not the one shown.
    CaptureRig::keys(QStringLiteral("2"));
    QVERIFY(!rig.frame->btnLoeschen->isEnabled());
    CaptureRig::keys(QStringLiteral("\n"));
    QVERIFY(rig.frame->btnLoeschen->isEnabled());
    rig.f.answers.messageAnswers = {UserDialogs::Yes};
    CaptureRig::keys(QStringLiteral("~"));
    QCOMPARE(rig.f.answers.texts().last(), QStringLiteral("Wirklich Zeit für Startnummer 2 löschen?"));
    QCOMPARE(rig.zeit(), QStringList{"1|NULL|NULL|NULL|61|61"});
    QVERIFY(!rig.frame->btnLoeschen->isEnabled());
}

// A run with two splits on race day: the secretary types three missed finishes, one of them a
// stopwatch's run time, and corrects a stored run, every field left by Enter and saved by Enter on
// "Speichern"; the file holds the device's splits and none made up.
void TstZeitManuell::officeTypesMissedFinishesByEnter()
{
    CaptureRig rig;
    QVERIFY(rig.online());
    const auto start = [](int n) { return 36000.0 + 60 * n; };
    QByteArray lines;
    for (int n = 1; n <= 5; ++n) {
        lines += AlgeLine(n, 0, start(n));
        if (n != 4)
            lines += AlgeLine(n, 2, start(n) + 20.5); // 4 passed split 1 unseen
        if (n != 3 && n != 4)
            lines += AlgeLine(n, 3, start(n) + 40.25);
        if (n == 1)
            lines += AlgeLine(n, 1, start(n) + 61.1);
        if (n == 5)
            lines += AlgeLine(n, 1, start(n) + 99); // a wrong impulse
    }
    QVERIFY(rig.pty.write(lines));
    QTRY_COMPARE_WITH_TIMEOUT(rig.stored(), 2, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(rig.frame->OnCourse(2) && rig.frame->OnCourse(3) && rig.frame->OnCourse(4), 5000);

    TFrameZeitManuell *m = rig.manual();
    QVERIFY(m);
    QVERIFY(QTest::qWaitForWindowActive(&rig.window));
    QTRY_COMPARE(QApplication::focusWidget(), m->edtStartnr);
    // On course: the number, split 1, split 2, the finish, Enter on "Speichern".
    CaptureRig::keys(QStringLiteral("2\n\n\n100302,12\n\n"));
    CaptureRig::keys(QStringLiteral("3\n\n\n102,5\n\n")); // the stopwatch's 1:02,5
    CaptureRig::keys(QStringLiteral("4\n\n\n100505,3\n\n"));
    // The stored run: the number, the start, split 1, split 2, the finish.
    CaptureRig::keys(QStringLiteral("5\n\n\n\n100603,33\n\n"));
    QVERIFY2(rig.f.answers.texts().isEmpty(), qPrintable(rig.f.answers.texts().join(u'/')));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.frame->OnCourse(2) && !rig.frame->OnCourse(3) && !rig.frame->OnCourse(4), 5000);
    QCoreApplication::processEvents();

    const QStringList expected{"1|36060|36080.5|36100.25|36121.1|61.1", "2|36120|36140.5|36160.25|36182.12|62.12",
                               "3|36180|36200.5|NULL|36242.5|62.5", "4|36240|NULL|NULL|36305.3|65.3",
                               "5|36300|36320.5|36340.25|36363.33|63.33"};
    QCOMPARE(rig.zeit(), expected);
    {
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("readback"));
        file.setDatabaseName(rig.f.datei);
        QVERIFY(file.open());
        QCOMPARE(rig.zeit(file), expected);
        file.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("readback"));
}

QTEST_MAIN(TstZeitManuell)
#include "tst_zeitmanuell.moc"
