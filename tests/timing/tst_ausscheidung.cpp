// The eliminations dialog driven as the race office uses it: by start number and keys, the
// checks before saving, the runs it offers, and its work beside the time capture.
#include "timing/Ausscheidung.h"

#include "core/Services.h"
#include "core/Settings.h"
#include "core/ui/Main.h"
#include "core/ui/MainCommands.h"
#include "core/ui/SubsystemRegistrar.h"
#include "timing/SZErfassungFrame.h"
#include "timing/TimingSubsystem.h"
#include "timing/ZielanzQuelle.h"

#include "../registration/TeilnehmerFixture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QApplication>
#include <QTest>
#include <QTimer>

namespace {

// Tests the eliminations dialog on a small competition file, typing as a user would and then
// reading back the run table, the dialog's list and the recorded message boxes. Each test fills a
// fixture with participants and stored runs first, because the dialog's list and the runs it
// offers follow from them, and then opens the dialog. Fakes for the frame host, the scoreboard and
// the running time capture record what the dialog tells them. The last two tests open it through
// the timing services and the main window instead. Times are fractions of a day, so 60 s is stored
// as 60/86400.
double sec(double s) { return s / 86400.0; }

// Keeps the modes in the order they arrive, so that a test can compare the whole sequence: the
// dialog's own mode on opening, the saved one on leaving.
class FakeHost : public TFrameHost {
public:
    void FrameModeChanged(quint8 mode) override { modes << mode; }
    void FrameTitleChanged(const TBewerb *) override { ++titles; }
    void FrameCloseRequested() override { }
    void FrameCommandDisabled(TCmd) override { }
    QList<int> modes;
    int titles = 0;
};

// The scoreboard: what it is told about runners on course.
class FakeBoard : public TZielanzDriverBase {
public:
    void ClearRunning(const QString &startnr) override { cleared << startnr; }
    QStringList cleared;
};

// Plays the time capture with at most one runner on course. A runner of 0 stands for an empty
// course, which is also how a test sees that the dialog took the runner away.
class FakeCapture : public TAusscheidungZeiterfassung {
public:
    int Durchgang() const override { return run; }
    bool OnCourse(int startnr) const override { return startnr == runner; }
    std::optional<TLaufZeiten> TakeOffCourse(int startnr) override
    {
        // A number that is not on course yields no times, which tells the caller that there is no
        // start time to keep.
        if (startnr != runner)
            return std::nullopt;
        runner = 0;
        // The start is 36000 s, that is 10:00:00. The other three times are zero, as for a runner
        // who has passed neither a split nor the finish.
        return TLaufZeiten{sec(36000), 0, 0, 0};
    }
    void RequestReload() override { ++reloads; }
    int run = 1;
    int runner = 0;
    int reloads = 0;
};

// Describes discipline 0 of a type 2 competition with two runs. The host may be left out by tests
// that do not look at modes; savedMode is the mode the dialog has to give back when it goes.
TAusscheidungDialogKontext kontext(const TTeilnehmerFixture &f, FakeHost *host = nullptr)
{
    TAusscheidungDialogKontext k;
    k.store.db = f.db();
    k.store.typ = 2;
    k.store.disziplin = 0;
    k.store.durchgaenge = 2;
    k.host = host;
    k.savedMode = ModeBewerb;
    return k;
}

// Clears the field before typing, since a number left from an earlier step would otherwise be
// extended. Return completes the entry and makes the dialog look the participant up.
void typeStartnr(TfrmAusscheidung &d, const QString &nr)
{
    d.edtStartnr->setFocus();
    d.edtStartnr->clear();
    QTest::keyClicks(d.edtStartnr, nr);
    QTest::keyClick(d.edtStartnr, Qt::Key_Return);
}

// Joins number, result sign and name of each row, for example "2 D Berger, Eva". In the expected
// rows "?" marks a participant still without a result, "D" a disqualified one and "S" one not at
// the start. The number column is stripped of its padding.
QStringList listRows(const TfrmAusscheidung &d)
{
    QStringList out;
    for (int i = 0; i < d.lvTeilnehmer->rowCount(); ++i)
        out << d.lvTeilnehmer->item(i, 0)->text().simplified() + u' ' + d.lvTeilnehmer->item(i, 1)->text() + u' '
                + d.lvTeilnehmer->item(i, 2)->text();
    return out;
}

} // namespace

// Qt Test calls the private slots one after the other. Each builds its own fixture, so none
// depends on what another one stored.
class TstAusscheidung : public QObject {
    Q_OBJECT
private slots:
    void refusesWithoutActiveParticipants();
    void disqualifyByStartNumber();
    void unknownStartNumber();
    void offersTheNextRunOnlyWhenTheRunIsComplete();
    void automaticNotStartedByKey();
    void besideTheTimeCapture();
    void openedThroughTheTimingServices();
    void mainMenuShowsItInModeEleven();
};

void TstAusscheidung::refusesWithoutActiveParticipants()
{
    // No participant is added, so Create has nobody to list and returns null after its message.
    // The mode has been switched by then and must be switched back.
    TTeilnehmerFixture f(2);
    FakeHost host;
    QVERIFY(!TfrmAusscheidung::Create(kontext(f, &host)));
    QCOMPARE(f.answers.texts(),
             QStringList{QStringLiteral("Keine aktiven Teilnehmer in dieser Disziplin,\r\nFunktion nicht möglich.")});
    // The mode is back as it was.
    QCOMPARE(host.modes, (QList<int>{ModeAusscheidung, ModeBewerb}));
}

void TstAusscheidung::disqualifyByStartNumber()
{
    TTeilnehmerFixture f(2);
    f.add(1, QStringLiteral("Huber"), QStringLiteral("Anna"), 1);
    f.add(2, QStringLiteral("Berger"), QStringLiteral("Eva"), 2);
    f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, start, ziel, netto) "
                          "VALUES (2, 0, 1, 0, ?, ?, ?)"),
           {sec(36000), sec(36060), sec(60)});
    FakeHost host;
    auto d = TfrmAusscheidung::Create(kontext(f, &host));
    QVERIFY(d);
    QCOMPARE(host.modes, QList<int>{ModeAusscheidung});
    // Berger has a valid time and so is not listed. She can still be reached by typing her number,
    // which the next step relies on.
    QCOMPARE(listRows(*d), QStringList{QStringLiteral("1 ? Huber, Anna")});
    QVERIFY(!d->btnSpeichern->isEnabled());

    // A valid run can be disqualified: the participant is found by number, his times are noted.
    typeStartnr(*d, QStringLiteral("2"));
    QCOMPARE(d->edtName->text(), QStringLiteral("Berger, Eva"));
    QVERIFY(!d->lblZeitwerte->isHidden());
    d->grundGroup->button(GrundDisqualifiziert)->setChecked(true);
    QVERIFY(d->edtDisquText->isEnabled());
    QVERIFY(d->btnSpeichern->isEnabled());
    // F2 is pressed with the reason still empty: the box appears and the stored run keeps result
    // code 0.
    QTest::keyClick(d.get(), Qt::Key_F2);
    QCOMPARE(f.answers.texts(), QStringList{QStringLiteral("Funktion nicht möglich: Disqualifikationsgrund fehlt.")});
    QCOMPARE(f.scalar(QStringLiteral("SELECT ergcode FROM tblZeit")).toInt(), 0);

    QTest::keyClicks(d->edtDisquText, QStringLiteral("Tor 12"));
    QTest::keyClick(d.get(), Qt::Key_F2);
    // Disqualifying changes the code to 3 and adds the text, but the 60 s stay in the row. That is
    // what allows the elimination to be undone later without losing the time.
    QCOMPARE(f.rows(QStringLiteral("SELECT ergcode, disqualtext, netto*86400 FROM tblZeit")),
             QStringList{QStringLiteral("3|Tor 12|60")});
    QCOMPARE(listRows(*d), (QStringList{QStringLiteral("1 ? Huber, Anna"), QStringLiteral("2 D Berger, Eva")}));
    QVERIFY(d->edtStartnr->text().isEmpty());
    QVERIFY(!d->btnSpeichern->isEnabled());

    // Chosen from the list, the elimination is deleted again (F4) and the run is valid once more.
    d->lvTeilnehmer->selectRow(1);
    QCOMPARE(d->edtStartnr->text(), QStringLiteral("2"));
    QCOMPARE(d->grundGroup->checkedId(), int(GrundDisqualifiziert));
    QCOMPARE(d->edtDisquText->text(), QStringLiteral("Tor 12"));
    // F4 empties the form; the table is read after the F2 that follows, when the code is 0 again
    // and the text is NULL rather than an empty string.
    QTest::keyClick(d.get(), Qt::Key_F4);
    QVERIFY(d->edtDisquText->text().isEmpty());
    QTest::keyClick(d.get(), Qt::Key_F2);
    QCOMPARE(f.rows(QStringLiteral("SELECT ergcode, disqualtext FROM tblZeit")), QStringList{QStringLiteral("0|NULL")});
    // Still the one message about the missing reason: neither the disqualification nor its
    // deletion asked anything.
    QCOMPARE(f.answers.messages.size(), 1);

    // The saved mode is given back when the dialog is destroyed, so it has to go before the host's
    // record is compared.
    d.reset();
    QCOMPARE(host.modes, (QList<int>{ModeAusscheidung, ModeBewerb}));
    QCOMPARE(host.titles, 1);
}

void TstAusscheidung::unknownStartNumber()
{
    TTeilnehmerFixture f(2);
    f.add(1, QStringLiteral("Huber"), QStringLiteral("Anna"), 1);
    auto d = TfrmAusscheidung::Create(kontext(f));
    QVERIFY(d);
    typeStartnr(*d, QStringLiteral("77"));
    QCOMPARE(f.answers.texts(), QStringList{QStringLiteral("Ungültige Startnummer")});
    QVERIFY(d->edtStartnr->text().isEmpty());
    d->grundGroup->button(GrundNichtAmStart)->setChecked(true);
    QVERIFY(!d->btnSpeichern->isEnabled());
    // Calls the save directly, past the disabled button, to show that a reason without a
    // participant writes no row.
    d->Speichern();
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit")).toInt(), 0);
}

void TstAusscheidung::offersTheNextRunOnlyWhenTheRunIsComplete()
{
    TTeilnehmerFixture f(2);
    f.add(1, QStringLiteral("Huber"), QStringLiteral("Anna"), 1);
    f.add(2, QStringLiteral("Berger"), QStringLiteral("Eva"), 2);
    auto d = TfrmAusscheidung::Create(kontext(f));
    QVERIFY(d);
    // Nobody has a result in run 1 yet, so run 2 is not on offer.
    QCOMPARE(d->cbbDurchgang->count(), 1);

    f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) VALUES (1,0,1,0,?)"),
           {sec(50)});
    typeStartnr(*d, QStringLiteral("2"));
    // An elimination counts as a result just as a time does: with Huber's 50 s and Berger not
    // finished, nobody in run 1 is open any more.
    d->grundGroup->button(GrundNichtImZiel)->setChecked(true);
    QTest::keyClick(d.get(), Qt::Key_F2);
    // Run 1 is complete now: run 2 is offered, and the run chosen before stays.
    QCOMPARE(d->cbbDurchgang->count(), 2);
    QCOMPARE(d->cbbDurchgang->currentText(), QStringLiteral("1"));
    d.reset();

    // A newly opened dialog starts on the last run offered, here 2, whereas the one already open
    // kept the user's choice.
    d = TfrmAusscheidung::Create(kontext(f));
    QCOMPARE(d->cbbDurchgang->currentText(), QStringLiteral("2"));
    // The one out of run 1 is not in run 2's list.
    QCOMPARE(listRows(*d), QStringList{QStringLiteral("1 ? Huber, Anna")});
}

void TstAusscheidung::automaticNotStartedByKey()
{
    TTeilnehmerFixture f(2);
    f.add(1, QStringLiteral("Huber"), QStringLiteral("Anna"), 1);
    f.add(2, QStringLiteral("Berger"), QStringLiteral("Eva"), 2);
    f.add(3, QStringLiteral("Moser"), QStringLiteral("Lea"), 3);
    f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) VALUES (2,0,1,0,?)"),
           {sec(50)});
    auto d = TfrmAusscheidung::Create(kontext(f));
    QVERIFY(d);
    QTest::keyClick(d.get(), Qt::Key_F9); // only with "nicht am Start" chosen
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit")).toInt(), 1);
    d->grundGroup->button(GrundNichtAmStart)->setChecked(true);
    QVERIFY(d->btnAutomatisch->isEnabled());
    QTest::keyClick(d.get(), Qt::Key_F9);
    // The two participants without a result get code 1, not at the start. Runner 2 has a time and
    // is left as she was.
    QCOMPARE(f.rows(QStringLiteral("SELECT teilnehmer, ergcode FROM tblZeit ORDER BY teilnehmer")),
             (QStringList{QStringLiteral("1|1"), QStringLiteral("2|0"), QStringLiteral("3|1")}));
    QCOMPARE(listRows(*d), (QStringList{QStringLiteral("1 S Huber, Anna"), QStringLiteral("3 S Moser, Lea")}));
    QVERIFY(f.answers.messages.isEmpty());
}

void TstAusscheidung::besideTheTimeCapture()
{
    TTeilnehmerFixture f(2);
    f.add(1, QStringLiteral("Huber"), QStringLiteral("Anna"), 1);
    f.add(2, QStringLiteral("Berger"), QStringLiteral("Eva"), 2);
    // Both have a valid run 1, so runs 1 and 2 are offered. The capture reports run 3, and the
    // dialog has to settle for 2.
    f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) VALUES "
                          "(1,0,1,0,?), (2,0,1,0,?)"),
           {sec(50), sec(51)});
    FakeHost host;
    FakeCapture capture;
    capture.run = 3; // beyond what is offered: the last offered run
    capture.runner = 2;
    TAusscheidungDialogKontext k = kontext(f, &host);
    k.savedMode = ModeZeiterfassung;
    k.zeiterfassung = &capture;
    FakeBoard board;
    // Declared after the board, so it is gone before the board it refers to is destroyed.
    const TPointTo scoreboard(ZielanzDriver, &board);
    TSettings settings;
    settings.ZielanzActive = settings.ZielanzRunDisplay = true;
    TZielanzLaufzeitHook zielanz(&settings);
    k.zielanz = &zielanz;
    auto d = TfrmAusscheidung::Create(k);
    QVERIFY(d);
    QCOMPARE(d->cbbDurchgang->currentText(), QStringLiteral("2"));

    // The runner on course leaves it with his start time, which the elimination keeps.
    typeStartnr(*d, QStringLiteral("2"));
    d->grundGroup->button(GrundNichtImZiel)->setChecked(true);
    // The board shows running times, as the settings of the dialog's hook say: it stops showing
    // his.
    QTest::keyClick(d.get(), Qt::Key_F2);
    QCOMPARE(board.cleared, QStringList{QStringLiteral("2")});
    // The start of 36000 s can only come from TakeOffCourse, as run 2 had no row before. Rounding
    // hides the error of dividing by 86400 and multiplying back.
    QCOMPARE(f.rows(QStringLiteral("SELECT ergcode, ROUND(start*86400), netto FROM tblZeit WHERE durchgang=2")),
             QStringList{QStringLiteral("2|36000|NULL")});
    QCOMPARE(capture.runner, 0);
    // One save, one reload request. The automatic entry below adds exactly one more, however many
    // rows it writes.
    QCOMPARE(capture.reloads, 1);

    d->grundGroup->button(GrundNichtAmStart)->setChecked(true);
    QTest::keyClick(d.get(), Qt::Key_F9);
    // Runner 2 already has code 2 in this run, so the automatic entry gives code 1 to runner 1
    // alone.
    QCOMPARE(f.rows(QStringLiteral("SELECT teilnehmer, ergcode FROM tblZeit WHERE durchgang=2 ORDER BY teilnehmer")),
             (QStringList{QStringLiteral("1|1"), QStringLiteral("2|2")}));
    QCOMPARE(capture.reloads, 2);
    d.reset();
    QCOMPARE(host.modes, (QList<int>{ModeAusscheidung, ModeZeiterfassung}));
}

void TstAusscheidung::openedThroughTheTimingServices()
{
    TTeilnehmerFixture f(2);
    TSubsystemRegistrar registrar;
    RegisterTiming(registrar);
    QVERIFY(TimingServices());

    // Discipline 4 has nobody taking part: the dialog refuses to open.
    CurrentDiscipline = 4;
    QCOMPARE(TimingServices()->ShowAusscheidung(), TModalResult::Cancel);
    QCOMPARE(f.answers.texts(),
             QStringList{QStringLiteral("Keine aktiven Teilnehmer in dieser Disziplin,\r\nFunktion nicht möglich.")});

    CurrentDiscipline = 0;
    f.add(1, QStringLiteral("Huber"), QStringLiteral("Anna"), 1);
    QString title;
    // The timer must be set before the dialog is shown, because ShowAusscheidung returns only
    // after the modal dialog has closed. The callback runs inside the dialog's event loop, reads
    // the title and closes the window.
    QTimer::singleShot(100, [&title] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            title = w->windowTitle();
            w->close();
        }
    });
    QCOMPARE(TimingServices()->ShowAusscheidung(), TModalResult::Cancel);
    QCOMPARE(title, QStringLiteral("Teilnehmer-Ausscheidung"));
    QCOMPARE(f.answers.messages.size(), 1);

    // What is not built yet says so and opens nothing.
    QCOMPARE(TimingServices()->ShowClassement(), TModalResult::No);
    QCOMPARE(f.answers.messages.size(), 2);
    // Special timing is there.
    const std::unique_ptr<TKeyTarget> sze(TimingServices()->CreateSZErfassungFrame(nullptr, false, f.bewerb.get()));
    QVERIFY(dynamic_cast<TFrameSZErfassung *>(sze.get()));
}

void TstAusscheidung::mainMenuShowsItInModeEleven()
{
    TTeilnehmerFixture f(2);
    f.add(1, QStringLiteral("Huber"), QStringLiteral("Anna"), 1);
    TSubsystemRegistrar registrar;
    RegisterTiming(registrar);
    MainForm = new TMainForm;
    // Stopped so that no tick of the main window runs in the dialog's event loop.
    MainForm->Timer1->stop();
    MainForm->FMode = ModeBewerb;
    MainForm->ShowTitle(Bewerb);
    QVERIFY(MainForm->Action(TCmd::Ausscheidung1)->isEnabled());

    int modeWhileOpen = -1;
    QTimer::singleShot(100, [&modeWhileOpen] {
        // The mode can only be observed from inside the modal loop: after the command returns, the
        // main window is back in its former mode.
        modeWhileOpen = MainForm->FMode;
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    MainCommands::Ausscheidung1(*MainForm);
    QCOMPARE(modeWhileOpen, int(ModeAusscheidung));
    QCOMPARE(int(MainForm->FMode), int(ModeBewerb));
    QVERIFY(MainForm->Action(TCmd::Ausscheidung1)->isEnabled());
    QVERIFY(f.answers.messages.isEmpty());
    delete MainForm;
}

// Supplies main with a QApplication, which the widgets need. The moc file is included below
// because the test class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TstAusscheidung)
#include "tst_ausscheidung.moc"
