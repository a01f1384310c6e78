// Every work frame and every dialog the main window's commands open, at the program's default
// window size: nothing lies outside its parent, no label, button or column head is narrower than
// its text, no frame needs a scroll bar and no dialog is larger than the main window.
#include "core/GlobalVars.h"
#include "core/Settings.h"
#include "core/ui/KeyTargetUnit.h"
#include "core/ui/Main.h"
#include "core/ui/MainCommands.h"
#include "core/ui/SubsystemRegistrar.h"
#include "registration/RegistrationSubsystem.h"
#include "results/ResultsSubsystem.h"
#include "timing/TimingSubsystem.h"

#include "../registration/TeilnehmerFixture.h"
#include "LayoutCheck.h"
#include "TestPaths.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QScopeGuard>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

using Command = std::function<void(TMainForm &)>;

// A competition of a club race with classes, teams and start numbers, as a race has it by the
// time every window is in use.
void Seed(TTeilnehmerFixture &f)
{
    f.bewerb->datei = f.datei;
    f.bewerb->klassenwertung = f.bewerb->mannschaftswertung = true;
    // The returned key goes into the klasse column of every participant further down, so the class
    // has to exist before that loop runs.
    const int klasse = f.addKlasse(QStringLiteral("Jugend weiblich U16"), QStringLiteral("W"), 2011, 1);
    f.addTeam(QStringLiteral("Skiclub Oberjoch-Hindelang"), 1);
    // The list header as a race fills it: officials, both runs' course setters and forerunners.
    TDisziplin &dz = f.bewerb->disziplin[0];
    // Two runs, to match the results stored below for runs 1 and 2 and the header items of both
    // runs.
    dz.durchgaenge = 2;
    const QString person = QStringLiteral("A.Müller-Lüdenscheidt");
    // Each number in this list is a person's item, and the item after it holds that person's
    // nation: 3 gets the name and 4 gets GER. The jumps from 27 to 32 and from 38 to 47 leave room
    // for the gates and start times set below.
    for (int item : {3, 5, 7, 9, 11, 13, 21, 23, 25, 27, 32, 34, 36, 38, 47, 49, 51, 53}) {
        dz.SetListenkopfItem(item, person);
        dz.SetListenkopfItem(item + 1, QStringLiteral("GER"));
    }
    // Gates and turning gates, 29 and 30 for the first run, 40 and 41 for the second. Items 31 and
    // 42 after them are the start times of the two runs.
    for (int item : {29, 30, 40, 41})
        dz.SetListenkopfItem(item, QStringLiteral("58"));
    dz.SetListenkopfItem(31, QStringLiteral("10:30"));
    dz.SetListenkopfItem(42, QStringLiteral("13:30"));
    // Twelve rows with long names and a long club name, so that a column or field that is too
    // narrow shows up in the width checks.
    for (int id = 1; id <= 12; ++id) {
        f.add(id, QStringLiteral("MUSTERFRAU-LÄNGERNAME%1").arg(id), QStringLiteral("Marta-Josefine"), id,
              QStringLiteral("1234%1").arg(id), QStringLiteral("Skiclub Oberjoch-Hindelang e.V."));
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET sex='W', jahrgang=2010, klasse=? WHERE id=?"), {klasse, id});
        // A net time is stored as a fraction of a day, with result code 0 for a valid run.
        // Participant 1 in run 1 gets 60 + 1 + 0.1 = 61.1 s, which is 61.1 / 86400, about
        // 0.000707. Rows of the command table that need an untimed competition delete these again.
        for (int run = 1; run <= 2; ++run)
            f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) "
                                  "VALUES (?, 0, ?, 0, ?)"),
                   {id, run, (60.0 + id + run / 10.0) / 86400.0});
    }
}

// The window and every page of its tabs, each page while it is shown.
void CheckPages(QWidget *top, const QString &name, QStringList &faults)
{
    // This first pass measures the window as it stands, the current page of each tab widget
    // included. The loop below therefore has only the other pages left to look at.
    for (const QString &fault : LayoutCheck::Faults(top))
        faults << name + QStringLiteral(": ") + fault;
    // The search goes through all levels, so tab widgets nested inside pages are found as well.
    // One that lies on a page not shown at the moment fails the visibility test and is skipped;
    // isVisibleTo asks about the state relative to top and not about the screen.
    for (QTabWidget *tabs : top->findChildren<QTabWidget *>()) {
        if (!tabs->isVisibleTo(top))
            continue;
        const int shown = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            // The current page was measured with the window, and a disabled page cannot be opened
            // by the user.
            if (i == shown || !tabs->isTabEnabled(i))
                continue;
            // A page that has never been shown may not have its final geometry yet. Switching to
            // it and handling the pending events lets its layout run before anything is measured.
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            // The tab's text tells which page a fault belongs to. Its ampersand only marks the
            // shortcut letter and is removed, so a tab "&Zeiten" of a window "frm" is reported as
            // "frm/Zeiten: ...".
            for (const QString &fault : LayoutCheck::Faults(tabs->widget(i)))
                faults << name + QLatin1Char('/') + tabs->tabText(i).remove(QLatin1Char('&')) + QStringLiteral(": ")
                        + fault;
        }
        // Puts back the page found at the start, so that the next tab widget and the caller meet
        // the window in the state it had before.
        tabs->setCurrentIndex(shown);
    }
}

// Each modal window that comes up is checked and then left as `leave` says (closed when empty).
class ModalWatcher : public QObject {
public:
    // Keeps a reference to the caller's list, which must therefore outlive the watcher. The timer
    // starts here but cannot fire before an event loop runs, so there is still time to set leave
    // after construction.
    explicit ModalWatcher(QStringList &faults) : m_faults(faults)
    {
        // A command that opens a modal dialog does not return until the dialog closes, so the test
        // cannot look at it from outside. The dialog's own event loop keeps serving timers, and a
        // poll every 30 ms gets in that way.
        m_timer.setInterval(30);
        connect(&m_timer, &QTimer::timeout, this, [this] { Look(); });
        m_timer.start();
    }
    std::function<bool(QWidget *)> leave; // true when it dealt with the window
    // Window names in the order they came up. A row that expects a dialog fails if this is still
    // empty after its command.
    QStringList seen;

private:
    // One tick: finds the modal window on top, records its name, measures it with all its pages
    // and then closes it, so that the blocked command can go on. Dialogs that follow one another
    // are each picked up by a later tick.
    void Look()
    {
        QWidget *m = QApplication::activeModalWidget();
        // The same window is handled once, although the timer may tick again before it is gone.
        // Only the latest window is remembered, so one that becomes active again after a second
        // dialog in front of it is checked and left anew.
        if (!m || m == m_last)
            return;
        m_last = m;
        const QString name =
            m->objectName().isEmpty() ? QString::fromLatin1(m->metaObject()->className()) : m->objectName();
        seen << name;
        // The same 1010 x 708 that the test gives the main window; the two places have to be
        // changed together.
        if (m->width() > 1010 || m->height() > 708)
            m_faults << QStringLiteral("%1 is larger than the main window (%2x%3)")
                            .arg(name)
                            .arg(m->width())
                            .arg(m->height());
        CheckPages(m, name, m_faults);
        if (leave && leave(m))
            return;
        // Rejecting ends the dialog's event loop and gives control back to the command. A modal
        // window that is no QDialog has no reject and is closed instead.
        if (auto *d = qobject_cast<QDialog *>(m))
            d->reject();
        else
            m->close();
    }

    QStringList &m_faults;
    QTimer m_timer;
    // Becomes null when the window is destroyed, so a later dialog created at the same address is
    // not mistaken for one already handled.
    QPointer<QWidget> m_last;
};

// The hosted frame: it fits the window's frame area without scroll bars.
void CheckFrame(TMainForm &form, QStringList &faults)
{
    // The frame the command has just put into the main window. Without one there is nothing to
    // measure, so this is reported as a fault and the rest is skipped.
    TKeyTarget *frame = CurrentFrame;
    if (!frame) {
        faults << QStringLiteral("no frame hosted");
        return;
    }
    // Lets pending layout and resize events finish, since scroll bars and sizes are read right
    // after.
    QCoreApplication::processEvents();
    const QString name =
        frame->objectName().isEmpty() ? QString::fromLatin1(frame->metaObject()->className()) : frame->objectName();
    // The viewport is the part of the scroll area that really shows the frame, without border and
    // scroll bars, and so the right size to compare with.
    const QWidget *area = form.ScrollBox1->viewport();
    // The sizes are compared as well as the bars, because a bar turned off by its policy would
    // stay hidden even when the frame is too large.
    if (form.ScrollBox1->horizontalScrollBar()->isVisible() || form.ScrollBox1->verticalScrollBar()->isVisible()
        || frame->width() > area->width() || frame->height() > area->height())
        faults << QStringLiteral("%1 (%2x%3) does not fit the frame area (%4x%5)")
                      .arg(name)
                      .arg(frame->width())
                      .arg(frame->height())
                      .arg(area->width())
                      .arg(area->height());
    CheckPages(frame, name, faults);
}

} // namespace

// Each data row is one command of the main window. For every row the test builds a fresh
// competition and a fresh window, runs the command, lets ModalWatcher deal with dialogs, and
// gathers all faults in one list that must end up empty.
class TestLayoutFit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // With frame set, the command must leave a frame in the main window, and dialogs on the way
    // are confirmed. Without it the command must open at least one dialog, which is measured and
    // rejected. The typ value picks the kind of competition the fixture creates.
    void windowsFitTheDefaultSize_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<bool>("frame");
        QTest::addColumn<int>("typ");
        QTest::addColumn<int>("answer"); // to every question on the way
        using MC = TMainForm &;
        QTest::newRow("competition parameters")
            << Command([](MC f) { MainCommands::Bewerb2(f); }) << true << 8 << int(UserDialogs::No);
        QTest::newRow("participants") << Command([](MC f) { MainCommands::Teilnehmer1(f); }) << true << 8
                                      << int(UserDialogs::No);
        QTest::newRow("manual start numbers")
            << Command([](MC f) { MainCommands::manuelleVergabe1(f); }) << true << 8 << int(UserDialogs::No);
        QTest::newRow("draw") << Command([](MC f) {
            // No run results yet: a draw comes before the race.
            DbExec(DM1->cxnBewerb(), QStringLiteral("DELETE FROM tblZeit"));
            MainCommands::Automatisch1(f);
        }) << true << 8 << int(UserDialogs::Yes);
        // Goes one step further than the row before by pressing the frame's button, so that the
        // frame is measured in the state after a draw.
        QTest::newRow("draw, one group drawn") << Command([](MC f) {
            DbExec(DM1->cxnBewerb(), QStringLiteral("DELETE FROM tblZeit"));
            MainCommands::Automatisch1(f);
            if (auto *go =
                    CurrentFrame ? CurrentFrame->findChild<QPushButton *>(QStringLiteral("btnVergabe")) : nullptr)
                go->click();
        }) << true << 8 << int(UserDialogs::Yes);
        QTest::newRow("club list") << Command([](MC f) { MainCommands::Vereinsliste1(f); }) << true << 8
                                   << int(UserDialogs::No);
        QTest::newRow("time capture") << Command([](MC f) { MainCommands::Zeiterfassung1(f); }) << true << 8
                                      << int(UserDialogs::No);
        QTest::newRow("time capture, nothing timed yet") << Command([](MC f) {
            DbExec(DM1->cxnBewerb(), QStringLiteral("DELETE FROM tblZeit"));
            MainCommands::Zeiterfassung1(f);
        }) << true << 8 << int(UserDialogs::No);
        // Finish times are fractions of a day: 0.43831 is about 10:31:10 and 0.43842 about
        // 10:31:19. The second row has NULL as start number and is the one still waiting.
        QTest::newRow("special timing") << Command([](MC f) {
            // Finishes captured, one still waiting for its start number.
            DbExec(DM1->cxnBewerb(),
                   QStringLiteral("INSERT INTO tblSZEZiel (startnr, ziel) VALUES (3, 0.43831), (NULL, 0.43842)"));
            MainCommands::Sonderzeiterfassung1(f);
        }) << true << 8 << int(UserDialogs::No);
        QTest::newRow("special timing, run choice of the take-over") << Command([](MC f) {
            // Runner 3 of the team started at 10:30 and finished; the checks before the run choice pass.
            const QSqlDatabase db = DM1->cxnBewerb();
            // Puts all participants into the one team that Seed created. With the start at 0.4375,
            // which is 10:30, and the finish at 0.43842, runner 3 has a run of about 79.5 s.
            DbExec(db, QStringLiteral("UPDATE tblTeilnehmer SET mannschaft = (SELECT MIN(id) FROM tblMannschaft)"));
            DbExec(db, QStringLiteral("INSERT INTO tblSZEStart (startnr, start) VALUES (3, 0.4375)"));
            DbExec(db, QStringLiteral("INSERT INTO tblSZEZiel (startnr, ziel) VALUES (3, 0.43842)"));
            MainCommands::Sonderzeiterfassung1(f);
            if (auto *b =
                    CurrentFrame ? CurrentFrame->findChild<QPushButton *>(QStringLiteral("btnTakeOver")) : nullptr)
                b->click();
            // The run choice came up and went on to the question.
            auto *answers = dynamic_cast<ScriptedAnswerer *>(UserDialogs::answerer());
            // A check that fails in here leaves only this lambda. The failure is recorded, and the
            // test function carries on after the command.
            QVERIFY(answers);
            const QString texts = answers->texts().join(QLatin1Char('\n'));
            QVERIFY2(texts.contains(QStringLiteral("Wirklich Zeiten übernehmen?")), qPrintable(texts));
        }) << true << 8 << int(UserDialogs::No);
        QTest::newRow("classes and groups")
            << Command([](MC f) { MainCommands::KlassenGruppen1(f); }) << false << 8 << int(UserDialogs::No);
        QTest::newRow("categories") << Command([](MC f) { MainCommands::Kategorien1(f); }) << false << 8
                                    << int(UserDialogs::No);
        QTest::newRow("teams") << Command([](MC f) { MainCommands::Mannschaften1(f); }) << false << 8
                               << int(UserDialogs::No);
        QTest::newRow("starred riders") << Command([](MC f) { MainCommands::Sternchenfahrer1(f); }) << false << 8
                                        << int(UserDialogs::No);
        QTest::newRow("list header") << Command([](MC f) { MainCommands::Listenkopf1(f); }) << false << 8
                                     << int(UserDialogs::No);
        QTest::newRow("entry fees") << Command([](MC f) { MainCommands::Nenngeld1(f); }) << false << 8
                                    << int(UserDialogs::No);
        QTest::newRow("points table") << Command([](MC f) { MainCommands::Punktetabelle1(f); }) << false << 8
                                      << int(UserDialogs::No);
        QTest::newRow("eliminations") << Command([](MC f) { MainCommands::Ausscheidung1(f); }) << false << 8
                                      << int(UserDialogs::No);
        QTest::newRow("settings") << Command([](MC f) { MainCommands::Einstellungen1(f); }) << false << 8
                                  << int(UserDialogs::No);
        QTest::newRow("deactivate by id") << Command([](MC f) { MainCommands::TeilnehmernachIDNrdeaktivieren1(f); })
                                          << false << 8 << int(UserDialogs::No);
        QTest::newRow("discipline names")
            << Command([](MC f) { MainCommands::Disziplinbenennungen1(f); }) << false << 8 << int(UserDialogs::No);
        QTest::newRow("about") << Command([](MC f) { MainCommands::Info1(f); }) << false << 8 << int(UserDialogs::No);
        const QList<QPair<const char *, TCmd>> reports{
            {"entry list", TCmd::nachAlphabet1},
            {"start list", TCmd::Startliste1},
            {"result list", TCmd::Rangliste1},
            {"fee confirmations", TCmd::Nenngeldbestaetigung1},
            {"start cards", TCmd::Startkarten1},
            {"labels", TCmd::Etiketten1},
            {"certificates", TCmd::Urkunden1},
            {"groups and classes list", TCmd::GruppenKlassen1},
            {"class list", TCmd::RanglisteFuerKlasse1},
            {"birth-year list", TCmd::ErgebnislisteFuerJahrgang1},
            {"partial list", TCmd::Zwischenergebnisliste1},
        };
        // The command runs long after this loop has ended, so it takes its own copy of the report.
        for (const auto &[name, report] : reports)
            QTest::newRow(name) << Command([report](MC f) { MainCommands::Report(f, report); }) << false << 8
                                << int(UserDialogs::No);
        // The FIS list header has the course setters and forerunners.
        QTest::newRow("FIS list header") << Command([](MC f) { MainCommands::Listenkopf1(f); }) << false << 0
                                         << int(UserDialogs::No);
        QTest::newRow("FIS participants")
            << Command([](MC f) { MainCommands::Teilnehmer1(f); }) << true << 0 << int(UserDialogs::No);
    }
    // The order matters: data and settings first, then the window at its fixed size, then the
    // watcher, and only then the command, which may block until the watcher has closed its
    // dialogs.
    void windowsFitTheDefaultSize()
    {
        QFETCH(Command, command);
        QFETCH(bool, frame);
        QFETCH(int, typ);
        QFETCH(int, answer);
        TTeilnehmerFixture f(typ);
        Seed(f);
        // The lists' report project, where the program keeps it.
        QFile::copy(QStringLiteral(TORVANA_PROGRAM_DIR "/Torvana.rav"), f.dir.file(QStringLiteral("Torvana.rav")));
        f.answers.defaultAnswer = answer;
        // A maximum time as a race sets it: the settings show it in full.
        const double maxTime = Settings.TimeMaxTime;
        // Times are fractions of a day, so 2 / 1440 is two minutes. Settings is shared by all
        // rows; the guard below puts the old value back even when a check returns early.
        Settings.TimeMaxTime = 2.0 / 1440;
        auto restore = qScopeGuard([maxTime] { Settings.TimeMaxTime = maxTime; });
        TSubsystemRegistrar registrar;
        RegisterRegistration(registrar);
        RegisterTiming(registrar);
        RegisterResults(registrar);
        auto *form = new TMainForm;
        MainForm = form;
        // No tick of the window's own timer shall change anything while sizes are being measured.
        form->Timer1->stop();
        // The default size, whatever the test screen's size cut it to.
        form->resize(1010, 708);
        form->show();
        // All later measurements rest on this size. If the window did not take it, the row stops
        // here and does not report faults that come from a different size.
        QCOMPARE(form->size(), QSize(1010, 708));
        form->FMode = ModeBewerb;
        form->ShowTitle(Bewerb);

        QStringList faults;
        {
            // The block ends the watcher, and its timer with it, before the result is evaluated
            // and the window deleted. The list of faults stands outside because the watcher only
            // refers to it.
            ModalWatcher watcher(faults);
            // A parameter dialog in front of a frame goes on to the frame.
            watcher.leave = [frame](QWidget *m) {
                // Returning false hands the window back to the watcher, which rejects it. That is
                // the wanted end for rows that are about the dialog itself.
                if (!frame)
                    return false;
                // Pressing the dialog's own save button takes the same way as a user, with
                // whatever that button does besides closing. Only a dialog without such a button
                // is accepted directly.
                if (auto *go = m->findChild<QPushButton *>(QStringLiteral("btnSave"))) {
                    go->click();
                    return true;
                }
                if (auto *d = qobject_cast<QDialog *>(m)) {
                    d->accept();
                    return true;
                }
                return false;
            };
            command(*form);
            // A dialog row has been measured by the watcher already. What remains is to make sure
            // that a dialog appeared at all, as the row would otherwise pass without having
            // checked anything.
            if (frame)
                CheckFrame(*form, faults);
            else if (watcher.seen.isEmpty())
                faults << QStringLiteral("no dialog came up");
            // The questions asked on the way are added only when something failed, to show where
            // the command may have turned off. Added without a condition they would themselves
            // fail the row.
            if (!faults.isEmpty())
                faults << f.answers.texts();
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        // The hosted frame goes first, while its window still exists. The global pointer is
        // cleared after the delete, so that it does not point to a dead window when the next row
        // starts.
        form->FreeFrame();
        delete form;
        MainForm = nullptr;
    }
};

QTEST_MAIN(TestLayoutFit)
#include "tst_layoutfit.moc"
