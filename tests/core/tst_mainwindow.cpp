/*
 * Drives a real main window without a user: tests trigger its actions, host small frames in it,
 * set its request flags and call Timer1Timer by hand, then compare caption, mode, enabled commands
 * and globals. The window acts on a close or session-end request in a timer tick, so many tests
 * follow the pattern of request, tick, check. State is shared through globals such as MainForm,
 * Bewerb, DM1, CurrentDiscipline and DebugMode, which init sets up and cleanup frees around each
 * test and each data row. Message boxes go to a scripted answerer, so a test can assert both the
 * questions asked and that none was asked.
 */
#include "core/AenderungsWaechter.h"
#include "core/BefehlsKontext.h"
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "core/Services.h"
#include "core/ui/KeyTargetUnit.h"
#include "core/ui/Main.h"
#include "core/ui/MainCommands.h"
#include "core/ui/SubsystemRegistrar.h"

#include "FremdSchreiber.h"
#include "MnemonicCheck.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>

namespace {

// A minimal hosted frame with two edit fields. It records the keys it is offered and can report
// its own destruction, which is how the tests see when the window frees it.
class TestFrame : public TKeyTarget {
public:
    // The flag behind destroyed must outlive the frame, because the destructor writes to it. With
    // nullptr nothing is reported.
    explicit TestFrame(const TFrameContext &context, quint8 mode = ModeTeilnehmer, bool *destroyed = nullptr)
        : TKeyTarget(context), m_destroyed(destroyed)
    {
        // Mode and title are reported from inside the constructor, so they reach the window before
        // HostFrame has the frame pointer back. failingFrameLeavesNoStuckMode depends on this
        // order: it makes the same two reports and then throws.
        Host()->FrameModeChanged(mode);
        Host()->FrameTitleChanged(context.bewerb);
        resize(300, 200);
        edit = new QLineEdit(this);
        edit->setGeometry(10, 10, 100, 20);
        // The tooltip is the text that statusBarShowsHintAndClock expects as the hint while this
        // field has the focus. The second field has none, so moving there must empty the panel.
        edit->setToolTip(QStringLiteral("Nachname des Teilnehmers"));
        second = new QLineEdit(this);
        second->setGeometry(10, 40, 100, 20);
    }
    ~TestFrame() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }
    // Only records the key and leaves its value unchanged, so the key still goes on to the edit
    // field: X ends up both in downs and, as "x", in the field's text.
    void FrameKeyDown(int &key, Qt::KeyboardModifiers) override { downs << key; }

    // Both are children of the frame and are freed with it. They are created in this order, which
    // gives the tab order that keysReachTheHostedFrame checks.
    QLineEdit *edit, *second;
    QList<int> downs;

private:
    bool *m_destroyed;
};

// Builds a record in the state of one that was already stored, without touching a database.
// Callers mostly release it into the global Bewerb, which cleanup deletes.
std::unique_ptr<TBewerb> storedCompetition(quint8 typ, const QString &name = QStringLiteral("Winterlauf"))
{
    auto b = std::make_unique<TBewerb>(false, typ);
    // geladen true with neu false marks the record as stored.
    // closeProtocolTakesOverStoredCompetition sets the same pair to imitate a save.
    b->geladen = true;
    b->neu = false;
    b->bname = name;
    // Discipline 3 is the only one activated here, so tests that need a choice must activate
    // another one themselves, as disciplineChoice does with 2.
    b->disziplin[3].aktiv = true;
    b->disziplin[3].listenkopf[LkDisziplinName] = QStringLiteral("Slalom");
    return b;
}

// Counts its living instances through a counter owned by the test, so the test can tell that a
// driver was started once and later destroyed. The counter must outlive the driver.
class FakeZielanz : public TZielanzDriverBase {
public:
    explicit FakeZielanz(int *alive) : m_alive(alive) { ++*m_alive; }
    ~FakeZielanz() override { --*m_alive; }

private:
    int *m_alive;
};

} // namespace

// Qt Test runs the private slots as tests and calls init and cleanup around each of them. A slot
// ending in _data only supplies the rows for the test of the same name, which then runs once per
// row.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startsInModeZeroWithItsMenus();
    void menuEntriesHaveAccessKeysOfTheirOwn();
    void captionAndCommandsFollowTheCompetition();
    void captionFollowsWhatAnotherPcStored();
    void disciplineChoice();
    void toolButtonsRunTheirCommand();
    void reportCommandsGoToResults();
    void listHeaderCommandOpensTheFittingDialog_data();
    void listHeaderCommandOpensTheFittingDialog();
    void statusBarShowsHintAndClock();
    void clockText();
    void closeRequestFreesFrameOnNextTick();
    void closeRequestWaitsForModalDialog();
    void closeProtocolTakesOverStoredCompetition_data();
    void closeProtocolTakesOverStoredCompetition();
    void manualStartNumbersAfterFisDraw_data();
    void manualStartNumbersAfterFisDraw();
    void failingFrameLeavesNoStuckMode();
    void hostedFrameGetsItsContext_data();
    void hostedFrameGetsItsContext();
    void keysReachTheHostedFrame();
    void exitQuestion();
    void noExitQuestionInDebugMode();
    void blockedInputKeepsWindowOpen();
    void sessionEndClosesWithoutQuestionWhenIdle();
    void droppedFiles_data();
    void droppedFiles();
    void scoreboardStartAndStop();
    void deleteTimesMenuReadsRunResults();

private:
    std::unique_ptr<TempProgramDir> m_dir;
    std::unique_ptr<ScriptedAnswerer> m_answers;
};

// Globals keep their values between tests, so they are reset here before the window is built. The
// temporary directory and the answerer also come first, so that they are in place for whatever the
// window does from its creation on.
void TestMainWindow::init()
{
    m_dir = std::make_unique<TempProgramDir>();
    m_answers = std::make_unique<ScriptedAnswerer>();
    DebugMode = false;
    LanguageId = 1031;
    CurrentDiscipline = 0;
    Settings.ZielanzActive = false;
    MainForm = new TMainForm;
    MainForm->Timer1->stop(); // the tests tick by hand
}

// The window goes first, while the competition, the data module and the answerer still exist. The
// checks show that deleting it also clears MainForm and CurrentFrame.
void TestMainWindow::cleanup()
{
    delete MainForm;
    QVERIFY(!MainForm);
    QVERIFY(!CurrentFrame);
    delete Bewerb;
    // Nulling the pointer keeps the next test from starting with a freed record. A test that left
    // Bewerb null is fine too, as deleting null does nothing.
    Bewerb = nullptr;
    delete DM1;
    DM1 = nullptr;
    // An empty factory takes out the one a test may have registered, so the next window starts
    // without a driver.
    RegisterZielanzFactory({});
    m_answers.reset();
    m_dir.reset();
}

// Alt+letter in an open menu must reach the entry that shows the letter, in every menu.
void TestMainWindow::menuEntriesHaveAccessKeysOfTheirOwn()
{
    // An empty list means no clash was found. Otherwise the entries are printed one per line as
    // the failure message.
    const QStringList shared = MnemonicCheck::InMenuBar(MainForm->menuBar());
    QVERIFY2(shared.isEmpty(), qPrintable(shared.join(u'\n')));
}

void TestMainWindow::startsInModeZeroWithItsMenus()
{
    TMainForm &f = *MainForm;
    QCOMPARE(f.FMode, quint8(0));
    QCOMPARE(f.windowTitle(), QStringLiteral("Torvana -- (kein Bewerb/Nennliste geöffnet)"));
    QStringList menus;
    for (QAction *a : f.menuBar()->actions())
        menus << a->text();
    QCOMPARE(menus, (QStringList{"&Datei", "&Bearbeiten", "&Zeiten", "&Ausgabe", "&Optionen", "&?"}));

    // Entries are compared by object name, in menu order and without separators, so a changed
    // label does not fail this check but a moved or added entry does.
    QStringList datei;
    for (QAction *a : f.Menu(TCmd::Datei1)->actions())
        if (!a->isSeparator())
            datei << a->objectName();
    QCOMPARE(datei,
             (QStringList{"Neu1", "Oeffnen1", "KopierenNach", "SaveAs", "Lschen1", "Importieren1", "Export1",
                          "Schliessen1", "Beenden1"}));

    // The state of the window's own actions, not only the computed table.
    QVERIFY(f.Action(TCmd::Neu1)->isEnabled());
    QVERIFY(f.Action(TCmd::Oeffnen1)->isEnabled());
    QCOMPARE(f.Action(TCmd::Oeffnen1)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    QVERIFY(!f.Action(TCmd::Schliessen1)->isEnabled());
    QVERIFY(!f.Action(TCmd::Teilnehmer1)->isEnabled());
    QVERIFY(!f.Action(TCmd::btnTeilnehmer)->isEnabled());
    QVERIFY(!f.Action(TCmd::Listenkopf1)->isEnabled());
    QVERIFY(f.Action(TCmd::Beenden1)->isEnabled());
    QVERIFY(!f.Action(TCmd::FIS1)->isVisible());
    QVERIFY(!f.Action(TCmd::btnSL)->isVisible());
    QVERIFY(!f.Action(TCmd::HandbuchLesen1)->isVisible()); // no manual beside the program

    // The manual appears with the menu's next opening.
    QFile pdf(m_dir->file(QStringLiteral("Torvana.pdf")));
    QVERIFY(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4");
    pdf.close();
    // The signal is emitted directly in place of opening the menu, because the visibility of the
    // manual entry is worked out again at that moment. Creating the file alone does not show the
    // entry.
    Q_EMIT f.Menu(TCmd::N1)->aboutToShow();
    QVERIFY(f.Action(TCmd::HandbuchLesen1)->isVisible());
}

void TestMainWindow::captionAndCommandsFollowTheCompetition()
{
    TMainForm &f = *MainForm;
    Bewerb = storedCompetition(2).release();
    CurrentDiscipline = 1; // not active: corrected to the slalom
    // The mode is set before ShowTitle because the commands checked below depend on the mode as
    // well as on the competition. Writing FMode directly does not count as a refresh.
    f.FMode = ModeBewerb;
    f.ShowTitle(Bewerb);
    QCOMPARE(f.windowTitle(), QStringLiteral("Torvana -- Winterlauf (Bewerb, RKB Allgemein, mit Punkten) -- Slalom"));
    // ShowTitle has a side effect on the global: 1 is not active in this record, so it moves to 3,
    // the one active discipline.
    QCOMPARE(CurrentDiscipline, 3);
    QVERIFY(f.Action(TCmd::Schliessen1)->isEnabled());
    QVERIFY(f.Action(TCmd::btnTeilnehmer)->isEnabled());
    QVERIFY(f.Action(TCmd::btnSL)->isVisible());
    QVERIFY(f.Action(TCmd::btnSL)->isChecked());
    // An inactive discipline is treated differently in the two places: its tool button is hidden,
    // while its menu entry stays and is disabled.
    QVERIFY(!f.Action(TCmd::btnGS)->isVisible());
    QVERIFY(f.Action(TCmd::Slalom1)->isChecked());
    QVERIFY(!f.Action(TCmd::Riesenslalom1)->isEnabled());
}

void TestMainWindow::disciplineChoice()
{
    TMainForm &f = *MainForm;
    Bewerb = storedCompetition(2).release();
    // With 2 and 3 both active the choice can really change, once through the tool button and once
    // through the menu entry, and the checked button must follow both ways.
    Bewerb->disziplin[2].aktiv = true;
    f.FMode = ModeBewerb;
    CurrentDiscipline = 3;
    f.ShowTitle(Bewerb);

    f.Action(TCmd::btnGS)->trigger();
    QCOMPARE(CurrentDiscipline, 2);
    QVERIFY(f.Action(TCmd::btnGS)->isChecked());
    f.Action(TCmd::Slalom1)->trigger();
    QCOMPARE(CurrentDiscipline, 3);
    QVERIFY(f.Action(TCmd::btnSL)->isChecked());

    // In the participant frame the discipline stays; the refused button is released again.
    f.FMode = ModeTeilnehmer;
    f.ShowTitle(Bewerb);
    f.Action(TCmd::btnGS)->trigger();
    QCOMPARE(CurrentDiscipline, 3);
    QVERIFY(!f.Action(TCmd::btnGS)->isChecked());
    QVERIFY(f.Action(TCmd::btnSL)->isChecked());
}

namespace {

// Stands in for the results dialogs: it notes what was asked for and returns Cancel at once, so no
// dialog opens and the test does not block.
struct FakeResults : TResultsServices {
    QList<TListenkopfArt> headers;
    TModalResult ShowListenkopf(TListenkopfArt art) override
    {
        headers << art;
        return TModalResult::Cancel;
    }
    TModalResult ShowFWertMaxPunkte(bool) override { return TModalResult::Cancel; }
    void ShowPunktetabelle() override { }
    int uebersicht = 0;
    void ShowUebersicht() override { ++uebersicht; }
};

// Registers the fake and recording list commands for one test, as results registers its own; the
// next test starts without them.
struct RegisteredResults {
    std::shared_ptr<FakeResults> results = std::make_shared<FakeResults>();
    QList<TCmd> run;
    // Declared last and therefore destroyed first, while run, which the registered commands write
    // to, still exists.
    TSubsystemRegistrar registrar;
    RegisteredResults()
    {
        registrar.ResultsServices(results);
        // The lambdas capture this, so the object must not be copied or moved after construction.
        // Kombinationswertung1 is left out of the list, and reportCommandsGoToResults uses it as
        // the unregistered case.
        for (TCmd c : {TCmd::Startliste1, TCmd::Rangliste1, TCmd::Adressliste1, TCmd::nachPunkten1})
            registrar.Command(c, [this, c](TMainForm &) { run << c; });
    }
};

} // namespace

void TestMainWindow::toolButtonsRunTheirCommand()
{
    TMainForm &f = *MainForm;
    Bewerb = storedCompetition(2).release();
    RegisteredResults reg;

    // Mode 7: the start-list button is enabled, its menu command is not, so nothing happens.
    f.FMode = ModeTeilnehmer;
    f.ShowTitle(Bewerb);
    QVERIFY(f.Action(TCmd::btnStartliste)->isEnabled());
    // The tool button and the menu command are separate actions. The button passes the click on,
    // and the disabled menu command stops it there, so run stays empty.
    f.Action(TCmd::btnStartliste)->trigger();
    QVERIFY(reg.run.isEmpty());

    f.FMode = ModeBewerb;
    f.ShowTitle(Bewerb);
    f.Action(TCmd::btnStartliste)->trigger();
    QCOMPARE(reg.run, QList<TCmd>{TCmd::Startliste1});
    QVERIFY(m_answers->messages.isEmpty());
}

void TestMainWindow::reportCommandsGoToResults()
{
    TMainForm &f = *MainForm;
    Bewerb = storedCompetition(2).release();
    f.FMode = ModeBewerb;
    f.ShowTitle(Bewerb);
    RegisteredResults reg;
    f.Action(TCmd::Adressliste1)->trigger();
    f.Action(TCmd::btnRangliste)->trigger();
    f.Action(TCmd::nachPunkten1)->trigger();
    QCOMPARE(reg.run, (QList<TCmd>{TCmd::Adressliste1, TCmd::Rangliste1, TCmd::nachPunkten1}));
    f.Action(TCmd::btnUebersicht)->trigger();
    // The overview button ends in the service object and not in a registered command, which is why
    // it is counted in results and does not appear in run.
    QCOMPARE(reg.results->uebersicht, 1);
    QVERIFY(m_answers->messages.isEmpty());
    // A list nobody registered says so.
    f.Action(TCmd::Kombinationswertung1)->setEnabled(true);
    // Triggering a disabled action does nothing in Qt, so it was enabled by hand first. The click
    // then reaches the missing command and produces the message.
    f.Action(TCmd::Kombinationswertung1)->trigger();
    QCOMPARE(m_answers->texts(), QStringList{"Diese Funktion ist in dieser Version noch nicht verfügbar."});
}

// The rows fix the order of the decisions: nennliste wins over freien_lk_benutzen, and typ counts
// only when both are false. With typ 0 and both flags set the result is Nennliste; with only the
// second flag it is Frei.
void TestMainWindow::listHeaderCommandOpensTheFittingDialog_data()
{
    QTest::addColumn<int>("typ");
    QTest::addColumn<bool>("nennliste");
    QTest::addColumn<bool>("frei");
    QTest::addColumn<QList<TListenkopfArt>>("opened");
    using A = TListenkopfArt;
    QTest::newRow("FIS") << 1 << false << false << QList<A>{A::FIS};
    QTest::newRow("association") << 4 << false << false << QList<A>{A::RKB};
    QTest::newRow("toboggan") << 11 << false << false << QList<A>{A::RKB};
    QTest::newRow("free header before the type") << 0 << false << true << QList<A>{A::Frei};
    QTest::newRow("entry list before all") << 0 << true << true << QList<A>{A::Nennliste};
    QTest::newRow("type 9 has none") << 9 << false << false << QList<A>{};
}

void TestMainWindow::listHeaderCommandOpensTheFittingDialog()
{
    QFETCH(int, typ);
    QFETCH(bool, nennliste);
    QFETCH(bool, frei);
    QFETCH(QList<TListenkopfArt>, opened);
    TMainForm &f = *MainForm;
    Bewerb = storedCompetition(quint8(typ)).release();
    Bewerb->nennliste = nennliste;
    Bewerb->freien_lk_benutzen = frei;
    RegisteredResults reg;
    // The command function is called directly, so the result does not depend on whether the menu
    // entry is enabled in the current mode.
    MainCommands::Listenkopf1(f);
    // The whole list is compared, so a second dialog opened by mistake fails as well. For type 9
    // the list must stay empty, and the next check shows that no message replaces the dialog.
    QCOMPARE(reg.results->headers, opened);
    QVERIFY(m_answers->messages.isEmpty());
}

void TestMainWindow::statusBarShowsHintAndClock()
{
    TMainForm &f = *MainForm;
    f.show();
    // The hint follows the focused widget, and a widget gets the application's focus only in an
    // active window.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    // Creation ran one tick with the counter wrapping to 0: the clock shows at once.
    QVERIFY(f.StatusPanel1->text().endsWith(QLatin1String("      ")));

    auto *frame = static_cast<TestFrame *>(f.HostFrame([](const TFrameContext &o) { return new TestFrame(o); }));
    frame->edit->setFocus();
    f.Timer1Timer(); // the counter stood at 4 after creation: this tick shows the clock
    QCOMPARE(f.StatusPanel0->text(), QStringLiteral("Nachname des Teilnehmers"));
    // The panel is emptied so that a new clock text can be noticed. The previous tick wrote the
    // clock, so the next four must leave it empty and the fifth fills it again.
    f.StatusPanel1->clear();
    for (int i = 0; i < 4; ++i) {
        f.Timer1Timer();
        QVERIFY(f.StatusPanel1->text().isEmpty());
    }
    f.Timer1Timer();
    QVERIFY(!f.StatusPanel1->text().isEmpty()); // every fifth tick

    frame->second->setFocus();
    // The focus has already moved to the field without a tooltip, but while this flag is set the
    // tick leaves the old hint standing. Once the flag is cleared, the next tick empties the
    // panel.
    ModalDialogActive = true;
    f.Timer1Timer();
    QCOMPARE(f.StatusPanel0->text(), QStringLiteral("Nachname des Teilnehmers"));
    ModalDialogActive = false;
    f.Timer1Timer();
    QCOMPARE(f.StatusPanel0->text(), QString());
}

void TestMainWindow::clockText()
{
    // The day has no leading zero while hours, minutes and seconds have two digits: 7 December at
    // 9:5:3 gives "7. Dezember 2026, 09:05:03". The six trailing spaces belong to the text, and
    // statusBarShowsHintAndClock looks for them too.
    QCOMPARE(StatusClockText(QDateTime(QDate(2026, 12, 7), QTime(9, 5, 3))),
             QStringLiteral("7. Dezember 2026, 09:05:03      "));
    QCOMPARE(StatusClockText(QDateTime(QDate(2027, 3, 21), QTime(23, 59, 59))),
             QStringLiteral("21. März 2027, 23:59:59      "));
}

// Another PC (a process of its own) renames the competition and activates the giant slalom:
// with no frame hosted the next tick rereads the record, and caption and commands follow; a
// hosted frame keeps the record as it is until it has gone.
void TestMainWindow::captionFollowsWhatAnotherPcStored()
{
    TMainForm &f = *MainForm;
    const QString file = m_dir->file(QStringLiteral("Winterlauf.db"));
    CreateBwbTemplate(file, 2);
    DM1 = new TDM1;
    DM1->OpenBewerb(file);
    Bewerb = storedCompetition(2).release();
    Bewerb->datei = file;
    // Writes the record to the file so that memory and database agree before the other process
    // changes it. Without this the later difference would prove nothing.
    Bewerb->WriteData(CurrentBefehlsKontext());
    f.FMode = ModeBewerb;
    f.ShowTitle(Bewerb);
    QVERIFY(!f.Action(TCmd::btnGS)->isVisible());

    bool destroyed = false;
    f.HostFrame([&](const TFrameContext &o) { return new TestFrame(o, ModeTeilnehmer, &destroyed); });
    // Two updates are passed, separated by ";;". The single value in the list belongs to the one
    // placeholder, the new name.
    QVERIFY(FremdSchreiben(QStringLiteral(FREMD_SCHREIBER), file,
                           QStringLiteral("UPDATE tblBewerb SET bname = ?;;UPDATE tblDisziplin SET aktiv = 1 "
                                          "WHERE dtyp = 2"),
                           {QStringLiteral("Sommerlauf")}));
    // Looks for the foreign change at once instead of waiting for a regular check. It must report
    // true here, otherwise the unchanged name after the next tick would pass for the wrong reason.
    QVERIFY(DM1->Aenderungen().CheckNow());
    f.Timer1Timer();
    QCOMPARE(Bewerb->bname, QStringLiteral("Winterlauf"));

    f.FCloseFrameRequested = true;
    f.Timer1Timer(); // the frame goes
    QVERIFY(destroyed);
    // The tick before freed the frame; this further tick runs with no frame hosted and is the one
    // after which the new name must have been read.
    f.Timer1Timer();
    QCOMPARE(Bewerb->bname, QStringLiteral("Sommerlauf"));
    QVERIFY(f.windowTitle().startsWith(QLatin1String("Torvana -- Sommerlauf (Bewerb")));
    QVERIFY(f.Action(TCmd::btnGS)->isVisible());
    // Rereading the record also clears the stale mark, so later ticks have no reason to read it
    // again.
    QVERIFY(!DM1->Aenderungen().RecordStale());
}

void TestMainWindow::closeRequestFreesFrameOnNextTick()
{
    TMainForm &f = *MainForm;
    f.show();
    bool destroyed = false;
    TKeyTarget *frame =
        f.HostFrame([&](const TFrameContext &o) { return new TestFrame(o, ModeTeilnehmer, &destroyed); });
    QCOMPARE(CurrentFrame, frame);
    QCOMPARE(frame->parentWidget(), f.FrameOwner());
    QCOMPARE(f.FMode, quint8(ModeTeilnehmer));
    QVERIFY(f.GroupBox1->isVisible()); // the frame is smaller than the window

    f.FCloseFrameRequested = true;
    QVERIFY(!destroyed); // a request alone frees nothing
    // One tick must do the whole change back: free the frame, clear the request, reset the mode
    // and restore background and caption.
    f.Timer1Timer();
    QVERIFY(destroyed);
    QVERIFY(!CurrentFrame);
    QVERIFY(!f.FCloseFrameRequested);
    QCOMPARE(f.FMode, quint8(ModeKeinBewerb));
    QVERIFY(!f.GroupBox1->isVisible());
    QVERIFY(f.bkgndimage->isVisible());
    QCOMPARE(f.windowTitle(), QStringLiteral("Torvana -- (kein Bewerb/Nennliste geöffnet)"));

    // With a competition open the window goes back to mode 1; the real timer does it too.
    Bewerb = storedCompetition(2).release();
    destroyed = false;
    f.HostFrame([&](const TFrameContext &o) { return new TestFrame(o, ModeTeilnehmer, &destroyed); });
    f.FCloseFrameRequested = true;
    f.Timer1->start();
    // The mode is compared right after the wait ends, with no second wait. That works because a
    // tick runs to its end before the flag is looked at again, so the same tick must free the
    // frame and set the mode.
    QTRY_VERIFY_WITH_TIMEOUT(destroyed, 1000);
    QCOMPARE(f.FMode, quint8(ModeBewerb));
}

void TestMainWindow::closeRequestWaitsForModalDialog()
{
    TMainForm &f = *MainForm;
    f.show();
    bool destroyed = false;
    f.HostFrame([&](const TFrameContext &o) { return new TestFrame(o, ModeTeilnehmer, &destroyed); });

    QDialog dlg(&f);
    dlg.setWindowModality(Qt::ApplicationModal);
    dlg.show();
    // Makes sure Qt really sees a modal dialog; otherwise the two ticks below would not test the
    // waiting.
    QVERIFY(QApplication::activeModalWidget());
    f.FCloseFrameRequested = true;
    f.Timer1Timer();
    // A second tick shows that the request keeps waiting and is not merely delayed by one tick.
    f.Timer1Timer();
    QVERIFY(!destroyed);
    QVERIFY(CurrentFrame);
    QCOMPARE(f.FMode, quint8(ModeTeilnehmer));

    dlg.hide();
    // The request is not set again: the one made while the dialog was open must still be there and
    // be served now.
    f.Timer1Timer();
    QVERIFY(destroyed);
    QVERIFY(!CurrentFrame);
}

// The rows combine saved or cancelled with another competition open or not. Only a saved record
// replaces Bewerb; after a cancel the earlier one stays, or none, which gives mode 0.
void TestMainWindow::closeProtocolTakesOverStoredCompetition_data()
{
    QTest::addColumn<bool>("openBefore");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("openAfter"); // bname of Bewerb afterwards, empty for none
    QTest::addColumn<int>("mode");

    QTest::newRow("new competition saved") << false << true << "Neuer Lauf" << 1;
    QTest::newRow("new competition cancelled") << false << false << "" << 0;
    QTest::newRow("saved while another is open") << true << true << "Neuer Lauf" << 1;
    QTest::newRow("cancelled while another is open") << true << false << "Alter Lauf" << 1;
}

void TestMainWindow::closeProtocolTakesOverStoredCompetition()
{
    QFETCH(bool, openBefore);
    QFETCH(bool, saved);
    QFETCH(QString, openAfter);
    QFETCH(int, mode);

    TMainForm &f = *MainForm;
    if (openBefore)
        Bewerb = storedCompetition(2, QStringLiteral("Alter Lauf")).release();
    TBewerb *const before = Bewerb;

    auto fresh = std::make_unique<TBewerb>(false, 8);
    // The raw pointer is taken before the record is moved into HostFrame, since fresh is null
    // afterwards. It may be read or written only while the frame is hosted.
    TBewerb *edited = fresh.get();
    f.HostFrame(
        [edited](const TFrameContext &o) {
            auto *frame = new TestFrame(o, ModeBewerbsparameter);
            frame->SetEditedCompetition(edited);
            MainForm->ShowTitle(edited);
            return frame;
        },
        std::move(fresh));
    // The caption shows the record being edited even in the rows where another competition is open
    // in Bewerb.
    QCOMPARE(f.windowTitle(), QStringLiteral("Torvana -- Neu (Bewerb, Vereins-Bewerb)"));

    if (saved) { // what the parameters frame does when it stores the record
        edited->bname = QStringLiteral("Neuer Lauf");
        edited->geladen = true;
        edited->neu = false;
    }
    f.FCloseFrameRequested = true;
    f.Timer1Timer();

    QCOMPARE(Bewerb ? Bewerb->bname : QString(), openAfter);
    QCOMPARE(int(f.FMode), mode);
    if (saved) {
        // The copy must be made while the edited record still exists, so the two addresses cannot
        // be the same by chance. The pointer is only compared here, as its record is gone.
        QVERIFY(Bewerb != edited); // a copy; the frame's own record went with the frame
        QVERIFY(Bewerb->geladen);
        QVERIFY(f.windowTitle().startsWith(QLatin1String("Torvana -- Neuer Lauf (Bewerb, Vereins-Bewerb)")));
    } else {
        // After a cancel it must be the very same object, not an equal copy, or still null when
        // nothing was open.
        QCOMPARE(Bewerb, before);
    }
}

// Types 0 and 1 must lead on to the manual assignment once; type 2 must not, although the same
// flag is set.
void TestMainWindow::manualStartNumbersAfterFisDraw_data()
{
    QTest::addColumn<int>("typ");
    QTest::addColumn<int>("runs");
    QTest::newRow("FIS ladies") << 0 << 1;
    QTest::newRow("FIS men") << 1 << 1;
    QTest::newRow("association") << 2 << 0;
}

void TestMainWindow::manualStartNumbersAfterFisDraw()
{
    QFETCH(int, typ);
    QFETCH(int, runs);
    TMainForm &f = *MainForm;
    Bewerb = storedCompetition(quint8(typ)).release();
    QSignalSpy manual(f.Action(TCmd::manuelleVergabe1), &QAction::triggered);
    f.HostFrame([](const TFrameContext &o) { return new TestFrame(o, ModeStartnrAuto); });
    f.FManualStartnrAfterClose = true;
    f.FCloseFrameRequested = true;
    f.Timer1Timer();
    // The flag is used up by the closing tick even where the type does not lead to a follow-up.
    // The second tick below then confirms that the command is not triggered again.
    QVERIFY(!f.FManualStartnrAfterClose);
    QCOMPARE(manual.count(), runs);
    f.Timer1Timer();
    QCOMPARE(manual.count(), runs);
}

// A good frame is hosted first, so the test covers replacing a frame by one whose construction
// fails. The exception must reach the caller, with no frame left and the mode back at ModeBewerb
// instead of the one reported before the throw.
void TestMainWindow::failingFrameLeavesNoStuckMode()
{
    TMainForm &f = *MainForm;
    Bewerb = storedCompetition(2).release();
    f.FMode = ModeBewerb;
    f.HostFrame([](const TFrameContext &o) { return new TestFrame(o); });
    bool threw = false;
    try {
        f.HostFrame([](const TFrameContext &o) -> TKeyTarget * {
            o.host->FrameModeChanged(ModeZeiterfassung);
            o.host->FrameTitleChanged(o.bewerb);
            throw std::runtime_error("Schnittstelle belegt");
        });
    } catch (const std::runtime_error &) {
        threw = true;
    }
    QVERIFY(threw);
    QVERIFY(!CurrentFrame);
    QCOMPARE(f.FMode, quint8(ModeBewerb));
    QVERIFY(f.Action(TCmd::Teilnehmer1)->isEnabled());
}

void TestMainWindow::hostedFrameGetsItsContext_data()
{
    QTest::addColumn<bool>("newRecord");
    QTest::newRow("the open competition") << false;
    QTest::newRow("a record made for the frame") << true;
}

void TestMainWindow::hostedFrameGetsItsContext()
{
    QFETCH(bool, newRecord);
    TMainForm &f = *MainForm;
    Bewerb = storedCompetition(2).release();
    DM1 = new TDM1;
    CurrentDiscipline = 3;
    f.FMode = ModeBewerb;
    f.ShowTitle(Bewerb);
    auto record = newRecord ? std::make_unique<TBewerb>(false, 8) : nullptr;
    // Remembers the address before ownership moves to HostFrame, for the comparison with the
    // context below. It is null in the row that uses the open competition.
    TBewerb *const made = record.get();
    TFrameContext seen;
    f.HostFrame(
        [&](const TFrameContext &c) {
            // The context is copied out because the checks run after the factory has returned.
            seen = c;
            return new TestFrame(c);
        },
        std::move(record));
    QCOMPARE(seen.owner, f.FrameOwner());
    // The cast to the base class converts the window's address to that of its TFrameHost part, so
    // both sides are pointers of the same type.
    QCOMPARE(seen.host, static_cast<TFrameHost *>(&f));
    QCOMPARE(seen.bewerb, newRecord ? made : Bewerb);
    // bewerb is the record the frame works on and open is the global competition. They are the
    // same unless a record was made for the frame.
    QCOMPARE(seen.open, Bewerb);
    QCOMPARE(seen.dm, DM1);
    QCOMPARE(seen.discipline, 3);
    // The frame's reports reach the window through the host.
    QCOMPARE(f.FMode, quint8(ModeTeilnehmer));
    QVERIFY(!f.FCloseFrameRequested);
    CurrentFrame->Host()->FrameCommandDisabled(TCmd::Oeffnen1);
    QVERIFY(!f.Action(TCmd::Oeffnen1)->isEnabled());
    // The host call only files the request, like setting FCloseFrameRequested directly. The frame
    // stays until the next tick.
    CurrentFrame->Host()->FrameCloseRequested();
    f.Timer1Timer();
    QVERIFY(!CurrentFrame);
    QCOMPARE(f.FMode, quint8(ModeBewerb));
}

void TestMainWindow::keysReachTheHostedFrame()
{
    TMainForm &f = *MainForm;
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    Bewerb = storedCompetition(2).release();
    auto *frame = static_cast<TestFrame *>(f.HostFrame([](const TFrameContext &o) { return new TestFrame(o); }));
    frame->edit->setFocus();
    QTest::keyClick(frame->edit, Qt::Key_X);
    QTest::keyClick(frame->edit, Qt::Key_Return);
    // Return moves the focus on. Pending events are handled before the checks, so a focus change
    // that was only queued counts as well.
    QCoreApplication::processEvents();
    QCOMPARE(frame->downs, (QList<int>{Qt::Key_X, Qt::Key_Return}));
    QCOMPARE(frame->edit->text(), QStringLiteral("x"));
    QCOMPARE(QApplication::focusWidget(), frame->second);

    // From the last field Enter (and Tab) wrap round to the first: the window's own parts, such as
    // the scroll box, take no focus on the way.
    QTest::keyClick(frame->second, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), frame->edit);
    frame->second->setFocus();
    QTest::keyClick(frame->second, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), frame->edit);
}

void TestMainWindow::exitQuestion()
{
    TMainForm &f = *MainForm;
    f.show();
    // The answers are used in order: Cancel for the first close, which must leave the window open,
    // and Ok for the second.
    m_answers->messageAnswers = {UserDialogs::Cancel, UserDialogs::Ok};
    QVERIFY(!f.close());
    QVERIFY(f.isVisible());
    QCOMPARE(m_answers->messages.size(), 1);
    // A reference into the message list, so its checks are done before the second close adds
    // another entry.
    const UserDialogs::MessageRequest &q = m_answers->messages.first();
    QCOMPARE(q.text, QStringLiteral("Wirklich Programm beenden?"));
    QCOMPARE(q.caption, QStringLiteral("Torvana"));
    QCOMPARE(q.icon, UserDialogs::Icon::Question);
    QCOMPARE(q.buttons, int(UserDialogs::Ok | UserDialogs::Cancel));

    bool destroyed = false;
    f.HostFrame([&](const TFrameContext &o) { return new TestFrame(o, ModeTeilnehmer, &destroyed); });
    QVERIFY(f.close());
    QCOMPARE(m_answers->messages.size(), 2);
    QVERIFY(destroyed); // the close frees the hosted frame
    QVERIFY(!CurrentFrame);
    // The position went into the settings file.
    QFile ini(IniFileName);
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    QVERIFY(text.contains("[FormPos]"));
    QVERIFY(text.contains("MainFormWidth2="));
}

void TestMainWindow::noExitQuestionInDebugMode()
{
    // Set before the close, since it suppresses the exit question. The next init sets it back to
    // false.
    DebugMode = true;
    MainForm->show();
    QVERIFY(MainForm->close());
    QVERIFY(m_answers->messages.isEmpty());
}

void TestMainWindow::blockedInputKeepsWindowOpen()
{
    TMainForm &f = *MainForm;
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    Bewerb = storedCompetition(2).release();
    auto *frame = static_cast<TestFrame *>(f.HostFrame([](const TFrameContext &o) { return new TestFrame(o); }));
    frame->edit->setFocus();
    {
        // The block lasts as long as this object, so the inner braces mark exactly where input is
        // held back. The checks after them show that it is released again.
        TMainInputBlock block;
        QVERIFY(f.IsInputBlocked());
        QVERIFY(!f.close());
        QVERIFY(m_answers->messages.isEmpty()); // refused without asking
        QTest::keyClick(frame->edit, Qt::Key_Q);
        // The key is swallowed before it gets to the frame: neither FrameKeyDown nor the edit
        // field sees it.
        QVERIFY(frame->downs.isEmpty());
        QVERIFY(frame->edit->text().isEmpty());
        // A frame's close request waits as well.
        f.FCloseFrameRequested = true;
        f.Timer1Timer();
        QVERIFY(CurrentFrame);
        // The request is withdrawn by hand. It would otherwise still be pending, and a later tick
        // would free the frame whose edit field is used below.
        f.FCloseFrameRequested = false;
    }
    QVERIFY(!f.IsInputBlocked());
    QTest::keyClick(frame->edit, Qt::Key_Q);
    QCOMPARE(frame->edit->text(), QStringLiteral("q"));
    m_answers->messageAnswers = {UserDialogs::Ok};
    QVERIFY(f.close());
}

void TestMainWindow::sessionEndClosesWithoutQuestionWhenIdle()
{
    TMainForm &f = *MainForm;
    f.show();
    {
        TMainInputBlock block;
        // Called once only. The request must survive the blocked input and then the modal dialog,
        // and it takes effect in the first tick in which neither is present.
        f.EndSession();
        f.Timer1Timer();
        QVERIFY(f.isVisible());
    }
    QDialog dlg(&f);
    dlg.setWindowModality(Qt::ApplicationModal);
    dlg.show();
    f.Timer1Timer();
    QVERIFY(f.isVisible());
    dlg.hide();
    f.Timer1Timer();
    QVERIFY(!f.isVisible());
    QVERIFY(m_answers->messages.isEmpty());
}

// In the rows with an empty result one condition is broken: the first file is not a zip, the mode
// is not 1, an entry list or no competition is open, or nothing was dropped. The accepted path
// comes back in its original spelling, so B.ZiP stays B.ZiP.
void TestMainWindow::droppedFiles_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("competition"); // none, bewerb, nennliste
    QTest::addColumn<QString>("taken");

    const QStringList zip{"/daten/8765DAHA.zip"};
    QTest::newRow("zip in mode 1") << zip << 1 << "bewerb" << zip.first();
    QTest::newRow("lower and upper case") << QStringList{"/daten/B.ZiP"} << 1 << "bewerb"
                                          << "/daten/B.ZiP";
    QTest::newRow("only the first counts") << QStringList{"/a/liste.txt", "/a/b.zip"} << 1 << "bewerb"
                                           << "";
    QTest::newRow("first of several") << QStringList{"/a/b.zip", "/a/c.txt"} << 1 << "bewerb"
                                      << "/a/b.zip";
    QTest::newRow("mode 7") << zip << 7 << "bewerb"
                            << "";
    QTest::newRow("entry list open") << zip << 1 << "nennliste"
                                     << "";
    QTest::newRow("no competition") << zip << 0 << "none"
                                    << "";
    QTest::newRow("nothing dropped") << QStringList{} << 1 << "bewerb"
                                     << "";
}

void TestMainWindow::droppedFiles()
{
    QFETCH(QStringList, files);
    QFETCH(int, mode);
    QFETCH(QString, competition);
    QFETCH(QString, taken);
    // Stays null for "none", so the function is also tested without a competition. It gets only a
    // plain pointer, and the record is freed here at the end of the row.
    std::unique_ptr<TBewerb> b;
    if (competition != QLatin1String("none")) {
        b = storedCompetition(2);
        b->nennliste = competition == QLatin1String("nennliste");
    }
    QCOMPARE(DroppedEntryListFile(files, mode, b.get()), taken);
}

void TestMainWindow::scoreboardStartAndStop()
{
    // Switched on without a driver: the port message, and the program goes on.
    delete MainForm;
    // The settings are changed before a new window is built, because init made its window with the
    // scoreboard switched off.
    Settings.ZielanzActive = true;
    Settings.ZielanzInterface = QStringLiteral("/dev/ttyUSB7");
    MainForm = new TMainForm;
    MainForm->show();
    QVERIFY(!ZielanzDriver);
    QCOMPARE(m_answers->messages.size(), 1);
    QVERIFY(m_answers->messages.first().text.startsWith(
        QStringLiteral("Zielanz-Schnittstelle \"/dev/ttyUSB7\" konnte nicht geöffnet werden.")));
    QCOMPARE(m_answers->messages.first().icon, UserDialogs::Icon::Information);

    // A driver that opens its port: held while the window lives, stopped when it closes.
    delete MainForm;
    // Declared in the test so that it outlasts the drivers that count themselves in it. The
    // factory below also stores the port name it was asked for.
    int alive = 0;
    QString port;
    RegisterZielanzFactory([&](const QString &p) {
        port = p;
        return std::make_unique<FakeZielanz>(&alive);
    });
    MainForm = new TMainForm;
    MainForm->show();
    MainForm->hide();
    MainForm->show(); // a second show starts nothing more
    QCOMPARE(alive, 1);
    QCOMPARE(port, QStringLiteral("/dev/ttyUSB7"));
    QVERIFY(ZielanzDriver);
    // Spares the exit question, so the close needs no scripted answer.
    DebugMode = true;
    QVERIFY(MainForm->close());
    // Closing alone must stop the driver, although the window object still exists at this point.
    QCOMPARE(alive, 0);
    QVERIFY(!ZielanzDriver);

    // A window freed without closing takes its scoreboard with it.
    delete MainForm;
    MainForm = new TMainForm;
    MainForm->show();
    QCOMPARE(alive, 1);
    // Deleting the window also sets MainForm to null, so the further delete before the next window
    // has nothing to do.
    delete MainForm;
    QCOMPARE(alive, 0);
    QVERIFY(!ZielanzDriver);

    // A port that cannot be opened.
    delete MainForm;
    // Drops the message from the first part, so that the exact comparison below sees only the new
    // one.
    m_answers->messages.clear();
    RegisterZielanzFactory(
        [](const QString &) -> std::unique_ptr<TZielanzDriverBase> { throw std::runtime_error("Permission denied"); });
    MainForm = new TMainForm;
    MainForm->show();
    QVERIFY(!ZielanzDriver);
    // The window catches the exception and shows its own port message. The exception's text does
    // not appear in it, and the whole list is compared, so an additional message would fail too.
    QCOMPARE(m_answers->texts(),
             QStringList{QStringLiteral("Zielanz-Schnittstelle \"/dev/ttyUSB7\" konnte nicht geöffnet werden.")});
    MainForm->Timer1->stop();
}

void TestMainWindow::deleteTimesMenuReadsRunResults()
{
    const QString path = m_dir->file(QStringLiteral("Lauf.db"));
    CreateBwbTemplate(path, 2);
    DM1 = new TDM1;
    DM1->OpenBewerb(path);
    {
        QSqlDatabase db = DM1->cxnBewerb();
        // Discipline 3: results in runs 1 and 3, run 2 only without a result; discipline 2 has run 2.
        const QList<QVariantList> rows{{3, 1, 0}, {3, 2, QVariant()}, {3, 3, 1}, {2, 2, 0}};
        // Counts up so that the inserted rows belong to participants 1 to 4. The values in a row
        // are discipline, run and ergcode: 0 counts as a result, while the null for run 2 of
        // discipline 3 does not.
        int id = 1;
        for (const QVariantList &r : rows)
            DbExec(
                db,
                QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode) VALUES (?, ?, ?, ?)"),
                {id++, r[0], r[1], r[2]});
    }
    TMainForm &f = *MainForm;
    Bewerb = storedCompetition(2).release();
    f.FMode = ModeBewerb;
    CurrentDiscipline = 3;
    f.ShowTitle(Bewerb);

    // Opening the menu reads the results for the current discipline. Discipline 3 has some in runs
    // 1 and 3, so run 2 stays disabled, and the row for run 2 of discipline 2 must not enable it.
    Q_EMIT f.Menu(TCmd::Zeitenlschen1)->aboutToShow();
    QVERIFY(f.Action(TCmd::N1Durchgang1)->isEnabled());
    QVERIFY(!f.Action(TCmd::N2Durchgang1)->isEnabled());
    QVERIFY(f.Action(TCmd::N3Durchgang1)->isEnabled());

    // The Zeiten menu in mode 0 disables the delete-times menu and special timing.
    delete Bewerb;
    // Nulled right after the delete, because cleanup deletes Bewerb again and would otherwise free
    // the record twice.
    Bewerb = nullptr;
    f.FMode = ModeKeinBewerb;
    f.ShowTitle(nullptr);
    Q_EMIT f.Menu(TCmd::Zeiten1)->aboutToShow();
    QVERIFY(!f.Action(TCmd::Zeitenlschen1)->isEnabled());
    QVERIFY(!f.Action(TCmd::Sonderzeiterfassung1)->isEnabled());
}

// Supplies main with a QApplication, which the widgets need. The moc output is included below
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
