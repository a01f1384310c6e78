// The special-timing frame as the menu opens it: its refusals, typed cells and function keys
// reaching the model, the start-number question, the protocol of the active list, the take-over
// through the run choice; and the run choice on its own.
#include "core/GlobalVars.h"
#include "core/Services.h"
#include "core/Settings.h"
#include "core/ui/Main.h"
#include "core/ui/MainCommands.h"
#include "core/ui/SubsystemRegistrar.h"
#include "timing/SZEDurchgangswahl.h"
#include "timing/SZErfassungFrame.h"
#include "timing/TimingSubsystem.h"

#include "../registration/TeilnehmerFixture.h"
#include "ZeitOnlineRig.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Times are fractions of a day, so 10:30:00 is 37800 / 86400 = 0.4375. A difference of two such
// values times 86400 gives seconds, which is how the net time is checked further down.
double hms(int h, int m, double s) { return (h * 3600 + m * 60 + s) / 86400.0; }

// What the frame hands to the protocol print.
class ProtokollRecorder : public TResultsServices {
public:
    // The remaining services put nothing on the screen, so no test hangs in a dialog it did not
    // ask for.
    TModalResult ShowListenkopf(TListenkopfArt) override { return TModalResult::Ok; }
    TModalResult ShowFWertMaxPunkte(bool) override { return TModalResult::Ok; }
    void ShowPunktetabelle() override { }
    void ShowUebersicht() override { }
    // Stands in for the real print and keeps what it was given. The parameter hides the field of
    // the same name, hence the `this->` in the assignment.
    bool PrintSZEProtokoll(bool zielzeiten, const std::vector<TSZEProtokollZeile> &zeilen) override
    {
        ++calls;
        this->zielzeiten = zielzeiten;
        // Only the rows of the latest call are kept, while `calls` goes on counting. One row reads
        // "time|number", so an entry without a start number ends in the bar.
        rows.clear();
        for (const TSZEProtokollZeile &z : zeilen)
            rows << z.zeit + QLatin1Char('|') + z.startnr;
        return true;
    }
    int calls = 0;
    bool zielzeiten = false;
    QStringList rows;
};

// Runs `act` on the next modal dialog of type T once it is up.
template<typename T>
void WhenModal(std::function<void(T *)> act)
{
    // Must be armed before the key that opens the dialog: a modal dialog holds up its caller until
    // it closes, and only the dialog's own event loop lets this timer fire in the meantime.
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // The cast gives null both when no dialog is up and when the modal one is of another type;
        // in either case the timer tries again 20 ms later.
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
            // Stopped before `act` runs, because `act` may process events and a further timeout
            // would call it a second time. The timer is inside its own signal here, so it is
            // deleted later and not on the spot.
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

// Six runners with start numbers 1 to 6; three finishes captured, one still without its number;
// runners 1 and 3 started at 10:30.
struct Rig {
    // With `seed` false the start and finish tables stay empty and only the six runners exist. The
    // frame is not opened here, so a test can still change the data or the settings before it
    // calls Open().
    explicit Rig(bool seed = true)
    {
        // Saving writes the competition record into its file.
        f.bewerb->datei = f.datei;
        f.bewerb->neu = false;
        // Id and start number are the same for each runner, so a participant id found in a result
        // table can be read as the start number.
        for (int id = 1; id <= 6; ++id)
            f.add(id, QStringLiteral("LÄUFER%1").arg(id), QStringLiteral("Eva"), id);
        if (seed) {
            // Two starts at 0.4375. Number 3 is entered after number 1, so it is row 1 of the
            // start list.
            f.exec(QStringLiteral("INSERT INTO tblSZEStart (startnr, start) VALUES (1, ?), (3, ?)"),
                   {hms(10, 30, 0), hms(10, 30, 0)});
            // Grid rows follow this order: row 0 is number 3, row 1 has no number, row 2 is number
            // 1. The NULL shows up as start number 0 in the model and as empty text in the grid.
            f.exec(QStringLiteral("INSERT INTO tblSZEZiel (startnr, ziel) VALUES (3, ?), (NULL, ?), (1, ?)"),
                   {hms(10, 31, 12.34), hms(10, 31, 15.02), hms(10, 31, 20.10)});
        }
        // Takes out a timing device that the settings may hold. A test that wants one has to set
        // it after the Rig is built and before Open().
        Settings.TimeDevice.clear();
        RegisterTiming(registrar);
        registrar.ResultsServices(recorder);
        form = new TMainForm;
        // The global pointer has to follow the form's lifetime, so the destructor sets it back to
        // null after the delete.
        MainForm = form;
        // With the form's timer stopped here and the frame's in Open(), nothing periodic runs
        // between two checks.
        form->Timer1->stop();
        form->resize(1010, 708);
        form->show();
        // Keys are sent to the focus widget, and there is one only while a window of the
        // application is active. Open() waits for that.
        form->activateWindow();
        // The mode in force before the frame opens; a refused frame has to fall back to it on
        // closing.
        form->FMode = ModeBewerb;
        form->ShowTitle(Bewerb);
    }
    ~Rig()
    {
        // The frame goes before the form that shows it. The fixture with its database is a member
        // and is destroyed after this body, so it is still there while the frame shuts down.
        form->FreeFrame();
        delete form;
        MainForm = nullptr;
    }
    // True means that the frame exists, not that it accepted the competition: a refused frame is
    // still the current one and has merely asked to be closed. On false `fr` may be null, so
    // callers stop there.
    bool Open()
    {
        if (!QTest::qWaitForWindowActive(form))
            return false;
        // Goes through the menu command instead of building the frame directly, so the command's
        // own mode switch is covered too.
        MainCommands::Sonderzeiterfassung1(*form);
        fr = dynamic_cast<TFrameSZErfassung *>(CurrentFrame);
        if (!fr)
            return false;
        // From here on device input is read only when a test calls Tick() itself.
        fr->Timer1->stop();
        for (TSZEListe liste : {SZEGruppen, SZEStarts, SZEZiele})
            CheckModel(fr->Grid(liste)->model());
        // Lets the events still queued from opening be handled, so that the checks see the
        // finished layout.
        QCoreApplication::processEvents();
        return true;
    }
    // Usable only after Open() has succeeded, since `fr` is null until then.
    TSZErfassung &m() const { return *fr->Model(); }
    // Selects a cell with its editor open.
    void Select(TSZEListe liste, int row, int col)
    {
        fr->SelectCell(liste, row, col);
        QCoreApplication::processEvents();
    }
    // Goes to whatever has the focus, the open cell editor as a rule, so a Select() has to come
    // first. The events are processed afterwards so that the key's consequences are in place when
    // this returns.
    void Key(int key)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCoreApplication::processEvents();
    }
    void Type(const QString &text)
    {
        QTest::keyClicks(QApplication::focusWidget(), text);
        QCoreApplication::processEvents();
    }

    // Declared first, therefore built first and destroyed last: the constructor body fills its
    // database, and the other members go while it still exists.
    TTeilnehmerFixture f{2};
    TSubsystemRegistrar registrar;
    std::shared_ptr<ProtokollRecorder> recorder = std::make_shared<ProtokollRecorder>();
    TMainForm *form = nullptr;
    TFrameSZErfassung *fr = nullptr;
};

using Check = std::function<void(Rig &)>;

} // namespace

// Each test builds its own Rig or fixture, so no entries, answers or open frames pass from one to
// the next.
class TstSZErfassungFrame : public QObject {
    Q_OBJECT
private slots:
    void menuOpensTheFrameInItsMode();
    void refusalsCloseTheFrame();
    void cellEditsReachTheModel_data();
    void cellEditsReachTheModel();
    void functionKeysReachTheModel_data();
    void functionKeysReachTheModel();
    void numberTypedTwiceAsks();
    void deviceStartMode();
    void takeOverThroughTheRunChoice();
    void runChoice_data();
    void runChoice();
    void runChoiceRefusals();
};

void TstSZErfassungFrame::menuOpensTheFrameInItsMode()
{
    Rig r;
    QVERIFY(r.Open());
    QCOMPARE(r.form->FMode, quint8(ModeSonderzeiterfassung));
    QCOMPARE(r.fr->size(), QSize(986, 602));
    // The stored entries are in the grids; each list ends in the row where the next is typed.
    QCOMPARE(r.fr->sgZiel->model()->rowCount(), 4);
    QCOMPARE(r.fr->sgStart->model()->rowCount(), 3);
    QCOMPARE(r.fr->sgZiel->model()->index(0, SZESpalteStnr).data().toString(), QStringLiteral("3"));
    QCOMPARE(r.fr->sgZiel->model()->index(1, SZESpalteStnr).data().toString(), QString());
    QCOMPARE(r.fr->sgZiel->model()->index(3, SZESpalteZeit).data().toString(), QString());
    QCOMPARE(r.fr->cbbGruppierung->currentText(), QStringLiteral("keine Unterteilung"));
    // Nothing typed yet: nothing to save, the stored finishes can be taken over.
    QVERIFY(!r.fr->btnSave->isEnabled());
    QVERIFY(r.fr->btnTakeOver->isEnabled());
    QVERIFY(!r.fr->btnClassement->isVisible());
    // Header sections keep their width.
    QCOMPARE(r.fr->sgGrpStart->horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    // A time is shown whole, not cut to "10:31:1…".
    const QFontMetrics fm(r.fr->sgZiel->font());
    // Only the three stored rows are measured, as row 3 is the empty one. The 8 pixels leave room
    // around the text within the column.
    for (int row = 0; row < 3; ++row) {
        const QString zeit = r.fr->sgZiel->model()->index(row, SZESpalteZeit).data().toString();
        QVERIFY(zeit.startsWith(QStringLiteral("10:31:")));
        QVERIFY2(fm.horizontalAdvance(zeit) + 8 <= r.fr->sgZiel->columnWidth(SZESpalteZeit), qPrintable(zeit));
    }
    QVERIFY(r.fr->sgZiel->geometry().right() < r.fr->width());
}

void TstSZErfassungFrame::refusalsCloseTheFrame()
{
    Rig r(false);
    // One runner without a number is enough for the refusal, even though the other five have
    // theirs.
    r.f.exec(QStringLiteral("UPDATE tblTeilnehmer SET startnrdh = NULL WHERE id = 4"));
    QVERIFY(r.Open());
    QVERIFY(r.form->FCloseFrameRequested);
    QCOMPARE(r.f.answers.texts().last(),
             QStringLiteral("Startnummernvergabe in dieser Disziplin nicht komplett,\r\nFunktion nicht möglich."));
    // Closing takes two steps. The frame only sets the request, and it stays the current frame
    // until the form carries the request out here.
    r.form->RunFrameCloseProtocol();
    QVERIFY(!CurrentFrame);
    QCOMPARE(r.form->FMode, quint8(ModeBewerb));
}

void TstSZErfassungFrame::cellEditsReachTheModel_data()
{
    QTest::addColumn<int>("liste");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("keys");
    // The check is a function stored in the data row. It runs later, on the Rig of that row, once
    // the keys have been typed.
    QTest::addColumn<Check>("check");
    QTest::newRow("finish gets its start number") << int(SZEZiele) << 1 << int(SZESpalteStnr) << "5"
                                                  << Check([](Rig &r) { QCOMPARE(r.m().Ziele()[1].startnr, 5); });
    // The editor drops the x and the y, so only the 4 reaches the model.
    QTest::newRow("letters are not typed") << int(SZEZiele) << 1 << int(SZESpalteStnr) << "x4y"
                                           << Check([](Rig &r) { QCOMPARE(r.m().Ziele()[1].startnr, 4); });
    // Runners have the numbers 1 to 6. Typing 999 over the 3 in row 0 leaves the entry without a
    // number, neither keeping the 3 nor storing 999.
    QTest::newRow("a number nobody has clears the entry's")
        << int(SZEZiele) << 0 << int(SZESpalteStnr) << "999"
        << Check([](Rig &r) { QCOMPARE(r.m().Ziele()[0].startnr, 0); });
    // The digits are read as hhmmss, so 103113.5 is 10:31:13.5. The tolerance of 1e-9 days is
    // about 0.09 ms. The entry's missing number stays missing.
    QTest::newRow("a typed finish time, the point as decimal separator")
        << int(SZEZiele) << 1 << int(SZESpalteZeit) << "103113.5" << Check([](Rig &r) {
               QVERIFY(qAbs(r.m().Ziele()[1].ziel - hms(10, 31, 13.5)) < 1e-9);
               QCOMPARE(r.m().Ziele()[1].startnr, 0);
           });
    // 106000 would be 10:60:00, and minute 60 does not exist, so the stored 10:31:15.02 remains.
    QTest::newRow("an invalid time keeps the cell's")
        << int(SZEZiele) << 1 << int(SZESpalteZeit) << "106000"
        << Check([](Rig &r) { QVERIFY(qAbs(r.m().Ziele()[1].ziel - hms(10, 31, 15.02)) < 1e-9); });
    // Row 3 has no entry behind it. A number typed there does not create one, and the list stays
    // at three.
    QTest::newRow("the empty last row takes nothing")
        << int(SZEZiele) << 3 << int(SZESpalteStnr) << "6"
        << Check([](Rig &r) { QCOMPARE(r.m().Ziele().size(), size_t(3)); });
    QTest::newRow("a group start recomputes its start entries") << int(
        SZEGruppen) << 0 << int(SZESpalteGrpStart) << "103000" << Check([](Rig &r) {
        QVERIFY(qAbs(r.m().GrpStarts()[0].start - hms(10, 30, 0)) < 1e-9);
        QCOMPARE(r.fr->sgGrpStart->model()->index(0, SZESpalteGrpStart).data().toString(), QStringLiteral("10:30:00"));
    });
}

// Typed into the open cell, then Enter: the cell is left and its text goes to the model.
void TstSZErfassungFrame::cellEditsReachTheModel()
{
    QFETCH(int, liste);
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QString, keys);
    QFETCH(Check, check);
    Rig r;
    QVERIFY(r.Open());
    r.Select(TSZEListe(liste), row, col);
    // Makes sure an editor is really open; otherwise the keys would go to the grid and the check
    // would judge something else.
    QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    r.Type(keys);
    r.Key(Qt::Key_Return);
    check(r);
    // A failing QCOMPARE inside the check returns only from the lambda, so the failure has to be
    // asked for here to end the test.
    if (QTest::currentTestFailed())
        return;
    // Holds for edits that were turned down as well: where the model has not changed, the save
    // button stays off and the saving below is skipped.
    QCOMPARE(r.fr->btnSave->isEnabled(), r.m().Modified());
    // Saved, the tables hold what the lists show.
    if (r.m().Modified()) {
        r.Key(Qt::Key_F2);
        // On failure the messages collected so far are printed, which shows why the save was
        // refused.
        QVERIFY2(!r.m().Modified(), qPrintable(r.f.answers.texts().join(QLatin1Char('\n'))));
        QCOMPARE(r.f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblSZEZiel")).toInt(), int(r.m().Ziele().size()));
    }
}

void TstSZErfassungFrame::functionKeysReachTheModel_data()
{
    QTest::addColumn<int>("liste"); // the grid entered before the key
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("answer");
    QTest::addColumn<Check>("check");
    // The last finish is 10:31:20.10, so the new one gets 10:31:20.20 and no number. The cursor
    // stays in row 3, which is now the new entry, with a fresh empty row 4 below it. The unsaved
    // change turns saving on and the take-over off.
    QTest::newRow("F3 on the empty row appends a tenth after the last")
        << int(SZEZiele) << 3 << int(Qt::Key_F3) << int(UserDialogs::Yes) << Check([](Rig &r) {
               QCOMPARE(r.m().Ziele().size(), size_t(4));
               QVERIFY(qAbs(r.m().Ziele()[3].ziel - hms(10, 31, 20.20)) < 1e-9);
               QCOMPARE(r.m().Ziele()[3].startnr, 0);
               QCOMPARE(r.fr->sgZiel->model()->rowCount(), 5);
               QCOMPARE(r.fr->sgZiel->currentIndex().row(), 3);
               QVERIFY(r.fr->btnSave->isEnabled());
               QVERIFY(!r.fr->btnTakeOver->isEnabled());
           });
    // Row 1 is number 3. The new entry takes index 1 without a number and pushes number 3 to index
    // 2.
    QTest::newRow("F3 on a start entry inserts before it")
        << int(SZEStarts) << 1 << int(Qt::Key_F3) << int(UserDialogs::Yes) << Check([](Rig &r) {
               QCOMPARE(r.m().Starts().size(), size_t(3));
               QCOMPARE(r.m().Starts()[1].startnr, 0);
               QCOMPARE(r.m().Starts()[2].startnr, 3);
           });
    QTest::newRow("F4 clears the finish list on yes")
        << int(SZEZiele) << 0 << int(Qt::Key_F4) << int(UserDialogs::Yes) << Check([](Rig &r) {
               QVERIFY(r.m().Ziele().empty());
               QCOMPARE(r.fr->sgZiel->model()->rowCount(), 1);
               QCOMPARE(r.f.answers.texts().last(), QStringLiteral("Wirklich alle ZIELZEITEN LÖSCHEN ?"));
               // Until saved the table keeps them.
               QCOMPARE(r.f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblSZEZiel")).toInt(), 3);
           });
    QTest::newRow("F4 keeps them on no") << int(SZEZiele) << 0 << int(Qt::Key_F4) << int(UserDialogs::No)
                                         << Check([](Rig &r) { QCOMPARE(r.m().Ziele().size(), size_t(3)); });
    // The second row is the finish without a number, so its text starts with the time and ends in
    // the bare bar.
    QTest::newRow("F11 prints the finish list as it stands")
        << int(SZEZiele) << 0 << int(Qt::Key_F11) << int(UserDialogs::Yes) << Check([](Rig &r) {
               QCOMPARE(r.recorder->calls, 1);
               QVERIFY(r.recorder->zielzeiten);
               QCOMPARE(r.recorder->rows.size(), 3);
               QVERIFY(r.recorder->rows[0].endsWith(QStringLiteral("|3")));
               QVERIFY(r.recorder->rows[1].endsWith(QLatin1Char('|')));
               QVERIFY(r.recorder->rows[1].startsWith(QStringLiteral("10:31:15")));
           });
    QTest::newRow("F11 prints the start list")
        << int(SZEStarts) << 0 << int(Qt::Key_F11) << int(UserDialogs::Yes) << Check([](Rig &r) {
               QCOMPARE(r.recorder->calls, 1);
               QVERIFY(!r.recorder->zielzeiten);
               QCOMPARE(r.recorder->rows.size(), 2);
           });
    QTest::newRow("F11 on the group starts prints nothing")
        << int(SZEGruppen) << 0 << int(Qt::Key_F11) << int(UserDialogs::Yes)
        << Check([](Rig &r) { QCOMPARE(r.recorder->calls, 0); });
    // From the finish list the next one is the group starts, so the round begins again. Enter on
    // the empty row adds no entry.
    QTest::newRow("Enter on the last row goes on to the next list")
        << int(SZEZiele) << 3 << int(Qt::Key_Return) << int(UserDialogs::Yes) << Check([](Rig &r) {
               QCOMPARE(r.fr->FocusedList(), SZEGruppen);
               QCOMPARE(r.m().Ziele().size(), size_t(3));
           });
    // The prepared answer is No, so a question would have kept the frame open; the empty message
    // list shows that none was asked.
    QTest::newRow("Esc without changes closes")
        << int(SZEZiele) << 0 << int(Qt::Key_Escape) << int(UserDialogs::No) << Check([](Rig &r) {
               QVERIFY(r.form->FCloseFrameRequested);
               QVERIFY(r.f.answers.messages.isEmpty());
           });
}

void TstSZErfassungFrame::functionKeysReachTheModel()
{
    QFETCH(int, liste);
    QFETCH(int, row);
    QFETCH(int, key);
    QFETCH(int, answer);
    QFETCH(Check, check);
    Rig r;
    QVERIFY(r.Open());
    // Answers any question the key brings up, so no message box waits for a user.
    r.f.answers.defaultAnswer = answer;
    // The group grid has its own column for the time, so the column depends on the list.
    r.Select(TSZEListe(liste), row, liste == SZEGruppen ? SZESpalteGrpStart : SZESpalteZeit);
    r.Key(key);
    check(r);
}

// A number already on another finish: the question; No leaves both, Yes moves it. Typed and left
// by F2, the edit is saved with the rest.
void TstSZErfassungFrame::numberTypedTwiceAsks()
{
    Rig r;
    QVERIFY(r.Open());
    r.f.answers.messageAnswers = {UserDialogs::No};
    r.Select(SZEZiele, 1, SZESpalteStnr);
    r.Type(QStringLiteral("3"));
    r.Key(Qt::Key_Return);
    QCOMPARE(r.f.answers.texts().last(),
             QStringLiteral("Achtung: Ein Eintrag mit dieser Startnummer existiert bereits.\r\n"
                            "Startnummer wirklich nach hier umsetzen?"));
    QCOMPARE(r.f.answers.messages.last().defaultButton, int(UserDialogs::No)); // Enter leaves it
    QCOMPARE(r.m().Ziele()[0].startnr, 3);
    QCOMPARE(r.m().Ziele()[1].startnr, 0);
    // Exactly one message so far, the question itself. The count of 3 further down builds on this.
    QCOMPARE(r.f.answers.messages.size(), 1);

    r.f.answers.messageAnswers = {UserDialogs::Yes};
    r.Select(SZEZiele, 1, SZESpalteStnr);
    r.Type(QStringLiteral("3"));
    // The editor is still open when F2 comes, so its text has to reach the model before the saving
    // starts; otherwise the old number would be stored.
    r.Key(Qt::Key_F2);
    // The first question, the same question again, and the confirmation of the save: 1 + 2 = 3.
    QCOMPARE(r.f.answers.messages.size(), 3);
    QVERIFY(r.f.answers.texts()[1].startsWith(QStringLiteral("Achtung: Ein Eintrag")));
    QCOMPARE(r.f.answers.texts()[2], QStringLiteral("Die Werte wurden gespeichert."));
    QCOMPARE(r.m().Ziele()[0].startnr, 0);
    QCOMPARE(r.m().Ziele()[1].startnr, 3);
    QVERIFY(!r.m().Modified());
    // The number has moved from the first finish to the second. A model number of 0 is stored as
    // NULL, and the third finish keeps its 1.
    QCOMPARE(r.f.rows(QStringLiteral("SELECT startnr FROM tblSZEZiel ORDER BY id")), QStringList({"NULL", "3", "1"}));
}

// With a usable device the mode switch asks while start entries exist; in device-start mode the
// group starts are hidden and both kinds of impulse reach their grid, written at once.
void TstSZErfassungFrame::deviceStartMode()
{
    PtyFixture pty;
    QVERIFY(pty.isValid());
    AddTestDevice(DeviceTypeRegistry());
    // Copied before the Rig clears the device, so the guard puts back what was there at the start.
    // The guard is declared before the Rig and therefore runs after it is gone, when no frame uses
    // the test device any more.
    const TSettings saved = Settings;
    auto restore = qScopeGuard([saved] {
        DeviceTypeRegistry().Remove(TestGeraet);
        Settings = saved;
    });
    Rig r;
    // Has to stand between the Rig's constructor, which clears the device, and Open(), after which
    // the driver is expected to exist.
    Settings.TimeDevice = TestGeraet;
    Settings.TimeInterface = pty.portName();
    QVERIFY(r.Open());
    QVERIFY(r.m().Driver());
    QVERIFY(r.fr->chkStartTimer->isEnabled());
    QVERIFY(!r.fr->chkStartTimer->isChecked());

    // On No the click has to be undone in full: the box is unchecked again, the group starts are
    // still shown and both start entries remain.
    r.f.answers.messageAnswers = {UserDialogs::No};
    r.fr->chkStartTimer->click();
    QCOMPARE(r.f.answers.texts().last(),
             QStringLiteral("Wirklich Modus ändern? Alle Startzeiten gehen bei Moduswechsel verloren!"));
    QVERIFY(!r.fr->chkStartTimer->isChecked());
    QVERIFY(r.fr->sgGrpStart->isVisible());
    QCOMPARE(r.m().Starts().size(), size_t(2));

    // On Yes the start entries are gone, leaving only the empty row for typing, and the grouping
    // can no longer be chosen.
    r.f.answers.messageAnswers = {UserDialogs::Yes};
    r.fr->chkStartTimer->click();
    QVERIFY(r.fr->chkStartTimer->isChecked());
    QVERIFY(r.m().DeviceStartMode());
    QVERIFY(!r.fr->sgGrpStart->isVisible());
    QVERIFY(!r.fr->cbbGruppierung->isEnabled());
    QCOMPARE(r.fr->sgStart->model()->rowCount(), 1);
    // F10 has no group starts to go to.
    r.Select(SZEZiele, 0, SZESpalteStnr);
    r.Key(Qt::Key_F10);
    QCOMPARE(r.fr->FocusedList(), SZEZiele);
    // Saved, the mode is stored with the competition.
    r.Key(Qt::Key_F2);
    // The mode has no field of its own; a "#" in place of the grouping stands for it.
    QCOMPARE(r.f.bewerb->disziplin[0].ListenkopfItem(LkSZEGruppierung), QStringLiteral("#"));

    // Typing in the start list while the finish arrives: the finish list shows its new entry
    // without taking the cursor.
    r.Select(SZEStarts, 0, SZESpalteStnr);
    r.Type(QStringLiteral("5"));
    // A start at 10:30:00 and a finish at 10:31:00.5, both for number 4, sent together while the 5
    // is typed but not yet entered.
    QVERIFY(pty.write(TestLine('S', 4, 10, 30, 0) + TestLine('Z', 4, 10, 31, 0.5)));
    // The frame's timer is stopped, so the comma expression calls Tick() at each attempt before it
    // compares. The wait ends when both impulses are in: finishes from 3 to 4, starts from 0 to 1.
    QTRY_VERIFY_WITH_TIMEOUT((r.m().Tick(), r.m().Ziele().size() == 4 && r.m().Starts().size() == 1), 5000);
    QCoreApplication::processEvents();
    QCOMPARE(r.fr->sgStart->model()->rowCount(), 2);
    QCOMPARE(r.fr->sgZiel->model()->rowCount(), 5);
    QCOMPARE(r.fr->FocusedList(), SZEStarts);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("5"));
    // The finish grid moves its current row to the new entry, while the focus and the half-typed 5
    // stay in the start list.
    QCOMPARE(r.fr->sgZiel->currentIndex().row(), 3);
    QCOMPARE(r.fr->sgZiel->model()->index(3, SZESpalteStnr).data().toString(), QStringLiteral("4"));
    // The net time is filled because the start and the finish share number 4.
    QVERIFY(!r.fr->sgZiel->model()->index(3, SZESpalteNetto).data().toString().isEmpty());
    QCOMPARE(r.f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblSZEZiel WHERE startnr = 4")).toInt(), 1);
    QCOMPARE(r.f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblSZEStart WHERE startnr = 4")).toInt(), 1);
    // Entries from the device are already in the tables at this point without F2, so they do not
    // count as unsaved changes.
    QVERIFY(!r.fr->btnSave->isEnabled());
}

// F9: the run choice comes up, F2 there goes on, the question is answered yes; the paired
// finishes are the run's times.
void TstSZErfassungFrame::takeOverThroughTheRunChoice()
{
    Rig r;
    QVERIFY(r.Open());
    r.f.answers.defaultAnswer = UserDialogs::Yes;
    QString proposed;
    // Armed before F9 is pressed, because that key returns only after the dialog has closed. By
    // then `proposed` is filled, so the reference to the local is still good.
    WhenModal<TSZEDurchgangswahl>([&proposed](TSZEDurchgangswahl *d) {
        proposed = d->cbbDurchgang->currentText();
        QTest::keyClick(d, Qt::Key_F2);
    });
    r.Select(SZEZiele, 0, SZESpalteStnr);
    r.Key(Qt::Key_F9);
    QCOMPARE(proposed, QStringLiteral("1"));
    // Only the two finishes with a number and a start are taken over; the one without a number
    // leaves no row.
    QCOMPARE(r.f.rows(QStringLiteral("SELECT teilnehmer, durchgang, ergcode FROM tblZeit ORDER BY teilnehmer")),
             QStringList({"1|1|0", "3|1|0"}));
    // Runner 3 started at 10:30:00 and finished at 10:31:12.34, which makes 72.34 seconds. The
    // table holds this as a fraction of a day.
    const double netto =
        r.f.scalar(QStringLiteral("SELECT netto FROM tblZeit WHERE teilnehmer = 3")).toDouble() * 86400.0;
    QVERIFY2(qAbs(netto - 72.34) < 1e-6, qPrintable(QString::number(netto, 'f', 9)));
}

void TstSZErfassungFrame::runChoice_data()
{
    QTest::addColumn<int>("typ");
    // The position in the string is the run and the digit its code: "00" means runs 1 and 2 both
    // have code 0, and "3" means run 1 has code 3 and later runs have no row.
    QTest::addColumn<QStringList>("runs"); // per participant 1..4: the codes of runs 1, 2, 3
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("result"); // 0: the dialog stays
    QTest::newRow("run 1 complete: run 2 proposed") << 2 << QStringList{"0", "0", "0", "0"} << "2" << 2 << 2;
    // With only run 1 complete, the highest run that can be chosen is 2. Choosing 3 is turned down
    // and the dialog stays open.
    QTest::newRow("run 3 lies beyond the one allowed") << 2 << QStringList{"0", "0", "0", "0"} << "2" << 3 << 0;
    QTest::newRow("nothing timed: run 1") << 2 << QStringList{"", "", "", ""} << "1" << 2 << 0;
    // After run 3 there is none left, so the proposal stays at 3, and that run may be chosen
    // again.
    QTest::newRow("all runs complete: the last") << 2 << QStringList{"000", "000", "000", "000"} << "3" << 3 << 3;
    // Runner 4 has code 3 in run 1 and nothing for run 2. Counted as missing, he would hold the
    // proposal at 2; it is 3.
    QTest::newRow("an eliminated runner is not missing in run 2")
        << 2 << QStringList{"00", "00", "00", "3"} << "3" << 3 << 3;
    // The best-run types: who did not start in run 1 may still run run 2.
    QTest::newRow("best run: a non-starter of run 1 is not missing")
        << 6 << QStringList{"00", "00", "00", "1"} << "3" << 3 << 3;
}

void TstSZErfassungFrame::runChoice()
{
    QFETCH(int, typ);
    QFETCH(QStringList, runs);
    QFETCH(QString, proposed);
    QFETCH(int, chosen);
    QFETCH(int, result);
    TTeilnehmerFixture f(typ);
    f.bewerb->disziplin[0].durchgaenge = 3;
    for (int id = 1; id <= 4; ++id) {
        f.add(id, QStringLiteral("L%1").arg(id), QStringLiteral("A"), id);
        const QString codes = runs[id - 1];
        // One row per digit, with d = 0 becoming run 1. Runs without a digit get no row at all,
        // which is what counts as not timed.
        for (int d = 0; d < codes.size(); ++d)
            f.exec(
                QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode) VALUES (?, 0, ?, ?)"),
                {id, d + 1, codes.mid(d, 1).toInt()});
    }
    // The data are checked and gathered apart from the dialog, so the dialog can be built and
    // driven here without being modal. An empty result would be a refusal.
    const std::optional<TSZEDurchgangswahlDaten> daten = PruefeSZEDurchgangswahl(f.db(), *f.bewerb, 0);
    QVERIFY(daten);
    TSZEDurchgangswahl d(*daten);
    QCOMPARE(d.windowTitle(), QStringLiteral("Durchgangswahl"));
    QCOMPARE(d.cbbDurchgang->count(), 3);
    QCOMPARE(d.cbbDurchgang->currentText(), proposed);
    d.cbbDurchgang->setCurrentIndex(chosen - 1);
    d.show();
    QTest::keyClick(d.cbbDurchgang, Qt::Key_F2);
    // Any outcome other than Yes is turned into 0, so one column covers both the run chosen and
    // the dialog that stays.
    QCOMPARE(d.result == TModalResult::Yes ? d.GewaehlterDurchgang : 0, result);
    QCOMPARE(d.isVisible(), result == 0);
    if (result == 0) {
        // A choice that was turned down does not lock the dialog: Esc still leaves it, with Cancel
        // as the result.
        QTest::keyClick(d.cbbDurchgang, Qt::Key_Escape);
        QCOMPARE(d.result, TModalResult::Cancel);
    }
}

void TstSZErfassungFrame::runChoiceRefusals()
{
    TTeilnehmerFixture f(2);
    // The refusal comes before any dialog. Were one opened here, it would wait for a user, since
    // no timer is armed to close it.
    QVERIFY(!RunSZEDurchgangswahl(f.db(), *f.bewerb, 0));
    QCOMPARE(f.answers.texts(),
             QStringList{"Keine aktiven Teilnehmer in dieser Disziplin,\r\nFunktion nicht möglich."});
    f.add(1, QStringLiteral("A"), QStringLiteral("B"), 1);
    // Added without a start number, so there are now active participants and the second refusal
    // applies instead of the first.
    f.add(2, QStringLiteral("C"), QStringLiteral("D"));
    QVERIFY(!RunSZEDurchgangswahl(f.db(), *f.bewerb, 0));
    QCOMPARE(f.answers.texts().last(),
             QStringLiteral("Startnummernvergabe in dieser Disziplin nicht komplett,\r\nFunktion nicht möglich."));
}

// Supplies main() with the application object that widgets need. The include after it brings in
// the meta-object code for the class, which is declared in a source file and not in a header.
QTEST_MAIN(TstSZErfassungFrame)
#include "tst_szerfassungframe.moc"
