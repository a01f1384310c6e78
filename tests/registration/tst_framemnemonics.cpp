// The underlined letters of every frame the main window hosts: each letter once in its frame, and
// Alt+letter reaching the frame's control even where a main menu underlines the same letter.
#include "core/ui/BewerbFrame.h"
#include "core/ui/KeyTargetUnit.h"
#include "core/KlassenUtils.h"
#include "core/ui/Main.h"
#include "registration/TeilnehmerFrame.h"

#include "TeilnehmerFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// A frame as the main window hosts it, over a competition of `typ` (Bewerb).
struct HostedFrame {
    // Used as the tag of the test row, so it also appears in the output of a failure.
    const char *name;
    int typ;
    // Called once the main window is shown; a null result fails the test.
    std::function<TKeyTarget *(TMainForm &)> host;
};

// Hosts the parameters frame over a newly made competition of the given type and hands that
// competition over to the form. The entries that call HostFrame without a second argument supply
// no competition of their own.
TKeyTarget *NewCompetitionFrame(TMainForm &form, int typ)
{
    return form.HostFrame([](const TFrameContext &c) { return new TFrameBewerb(c); },
                          std::make_unique<TBewerb>(false, quint8(typ)));
}

// Later frames go into this list.
const QList<HostedFrame> &Frames()
{
    // Built once and kept until the program ends, so the row index made by the data function still
    // means the same entry when the test fetches it.
    static const QList<HostedFrame> frames{
        {"parameters, new FIS competition", 0, [](TMainForm &f) { return NewCompetitionFrame(f, 0); }},
        {"parameters, association with points", 2,
         [](TMainForm &f) { return f.HostFrame([](const TFrameContext &c) { return new TFrameBewerb(c); }); }},
        {"parameters, new club race", 8, [](TMainForm &f) { return NewCompetitionFrame(f, 8); }},
        {"participants, FIS", 0,
         [](TMainForm &f) { return f.HostFrame([](const TFrameContext &c) { return new TFrameTeilnehmer(c); }); }},
        {"participants, association", 2,
         [](TMainForm &f) { return f.HostFrame([](const TFrameContext &c) { return new TFrameTeilnehmer(c); }); }},
    };
    return frames;
}

// Collect fills this by position in braces, so the order of the fields must match the order used
// there.
struct Mnemonic {
    // Qt key code of the letter. Zero stands for a caption without one, and such captions never
    // get into the list.
    int key = 0;
    QString caption;
    QWidget *owner = nullptr;  // label, button, group box or tab bar
    QWidget *target = nullptr; // the control it reaches; the tab bar for a tab
    // Index of the tab within its bar, or -1 for anything that is not a tab; later checks use the
    // sign to tell the two apart.
    int tab = -1;
};

// Every underlined letter of the frame, shown or not; a label without a buddy underlines nothing.
QList<Mnemonic> Collect(QWidget *frame)
{
    QList<Mnemonic> out;
    auto add = [&](const QString &caption, QWidget *owner, QWidget *target, int tab = -1) {
        if (const int key = MnemonicKey(caption))
            out.append({key, caption, owner, target, tab});
    };
    // The search goes through all levels below the frame, so controls on tab pages that are not in
    // front are found too. A label without a buddy fails the first test, matches none of the
    // others and adds nothing.
    for (QWidget *w : frame->findChildren<QWidget *>()) {
        // The label owns the letter and decides whether it is visible, but the buddy is what the
        // key press has to reach.
        if (auto *l = qobject_cast<QLabel *>(w); l && l->buddy())
            add(l->text(), l, l->buddy());
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            add(b->text(), b, b);
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            add(g->title(), g, g);
        else if (auto *t = qobject_cast<QTabBar *>(w))
            for (int i = 0; i < t->count(); ++i)
                add(t->tabText(i), t, t, i);
    }
    return out;
}

// Readable form for failure messages, for example Alt+N for Qt::Key_N.
QString KeyName(int key) { return QKeySequence(Qt::ALT | Qt::Key(key)).toString(); }

} // namespace

class TestFrameMnemonics : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each row, even when a failed check has left the test function early, which is why
    // the form is deleted here and not at the end of a test. The fixture is a local of the test
    // function, so it is gone before the form is.
    void cleanup()
    {
        delete MainForm;
        MainForm = nullptr;
    }

    void lettersOfEveryFrame_data()
    {
        // Only the index travels through the test data; the entry with its function object stays
        // in Frames().
        QTest::addColumn<int>("frame");
        for (int i = 0; i < Frames().size(); ++i)
            QTest::newRow(Frames().at(i).name) << i;
    }

    void lettersOfEveryFrame()
    {
        QFETCH(int, frame);
        const HostedFrame &hosted = Frames().at(frame);
        TTeilnehmerFixture fixture(hosted.typ);
        MainForm = new TMainForm;
        TMainForm &form = *MainForm;
        // A timer tick between two key presses could change the state that is being checked.
        form.Timer1->stop();
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        TKeyTarget *f = hosted.host(form);
        QVERIFY(f);
        QCoreApplication::processEvents();

        const QList<Mnemonic> mnemonics = Collect(f);
        // With an empty list both loops below would pass without having checked anything.
        QVERIFY(!mnemonics.isEmpty());
        QMap<int, QString> seen;
        for (const Mnemonic &m : mnemonics) {
            // Hidden controls count as well: two captions that share a letter fail even if only
            // one of them is showing at the moment.
            QVERIFY2(!seen.contains(m.key),
                     qPrintable(
                         QStringLiteral("%1 in \"%2\" and \"%3\"").arg(KeyName(m.key), seen.value(m.key), m.caption)));
            seen.insert(m.key, m.caption);
        }

        // Serves only to word the failure messages, so that a clash with a main menu can be
        // recognised in them.
        QSet<int> menuKeys;
        for (QAction *a : form.menuBar()->actions())
            menuKeys.insert(MnemonicKey(a->text()));

        for (const Mnemonic &m : mnemonics) {
            // Asked during the loop and not beforehand, because pressing a tab's letter brings
            // another page to the front and so changes which of the later controls are visible.
            if (!m.owner->isVisibleTo(f))
                continue;
            auto *button = qobject_cast<QAbstractButton *>(m.target);
            // A plain button's letter clicks it, which may close the frame.
            if (button && !button->isCheckable())
                continue;
            const QString what = QStringLiteral("%1 (\"%2\"%3)")
                                     .arg(KeyName(m.key), m.caption,
                                          menuKeys.contains(m.key) ? QStringLiteral(", also a menu's") : QString());
            // A disabled control or tab still gets its key presses, to show that the menu bar does
            // not take them, but no effect is expected of it.
            const bool active =
                m.target->isEnabled() && (m.tab < 0 || static_cast<QTabBar *>(m.target)->isTabEnabled(m.tab));
            const bool wasChecked = button && button->isChecked();
            // Twice: two controls with one letter would take turns.
            for (int press = 1; press <= 2; ++press) {
                // Looked up again for each press, since the previous one usually moved the focus.
                // If nothing has the focus, the frame itself gets the key.
                QWidget *focus = QApplication::focusWidget();
                QTest::keyClick(focus ? focus : f, Qt::Key(m.key), Qt::AltModifier);
                QCoreApplication::processEvents();
                if (QWidget *popup = QApplication::activePopupWidget()) {
                    // QFAIL leaves the function at once, so the popup has to be closed first or it
                    // would stay open and hold the keyboard.
                    popup->close();
                    QFAIL(qPrintable(what + QStringLiteral(" opened a menu")));
                }
                QVERIFY2(!form.menuBar()->activeAction(), qPrintable(what + QStringLiteral(" went to the menu bar")));
                if (!active)
                    continue;
                if (m.tab >= 0) {
                    QVERIFY2(static_cast<QTabBar *>(m.target)->currentIndex() == m.tab,
                             qPrintable(what + QStringLiteral(" did not show its tab")));
                    continue;
                }
                // Focus is expected only of controls that the Tab key can reach as well; a plain
                // group box takes none, so for it the menu checks are all that applies.
                if (m.target->focusPolicy() & Qt::TabFocus)
                    QVERIFY2(QApplication::focusWidget() == m.target,
                             qPrintable(what + QStringLiteral(" did not reach ") + m.target->objectName()));
                // The first press turns the state over and the second brings it back. For a box
                // that starts unticked, press 1 expects ticked (false != true) and press 2 expects
                // unticked (false != false).
                if (button)
                    QVERIFY2(button->isChecked() == (wasChecked != (press == 1)),
                             qPrintable(what + QStringLiteral(" did not tick its box")));
            }
        }
    }

    // Every item of a menu, in either variant, has a letter of its own in that menu.
    void lettersOfEveryMenu_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("German") << 1031;
        QTest::newRow("Austrian") << LanguageIdAustria;
    }
    void lettersOfEveryMenu()
    {
        QFETCH(int, language);
        TTeilnehmerFixture fixture(8);
        // Set before the form is built, so that captions created along with it already follow the
        // chosen variant.
        LanguageId = language;
        MainForm = new TMainForm;
        TMainForm &form = *MainForm;
        form.Timer1->stop();
        // Hidden items are skipped below, so the state of the form decides which menu items are
        // checked; here it is the one with a competition open.
        form.FMode = ModeBewerb;
        form.ShowTitle(Bewerb);

        // Faults are gathered instead of stopping at the first, so one run names them all.
        QStringList faults;
        const auto check = [&faults](const QString &menu, const QList<QAction *> &actions) {
            QMap<int, QString> seen;
            for (const QAction *a : actions) {
                if (a->isSeparator() || !a->isVisible())
                    continue;
                const int key = MnemonicKey(a->text());
                if (key == 0)
                    faults << QStringLiteral("%1: \"%2\" has no letter").arg(menu, a->text());
                else if (seen.contains(key))
                    faults << QStringLiteral("%1: %2 in \"%3\" and \"%4\"")
                                  .arg(menu, KeyName(key), seen.value(key), a->text());
                else
                    seen.insert(key, a->text());
            }
        };
        check(QStringLiteral("menu bar"), form.menuBar()->actions());
        for (QMenu *menu : form.findChildren<QMenu *>()) {
            // Sent by hand so that whatever the menu sets up just before opening is in place,
            // without a popup appearing on the screen.
            Q_EMIT menu->aboutToShow();
            check(menu->title(), menu->actions());
        }
        // Restored before the check, because a failing QVERIFY2 returns immediately and would
        // leave the global at the other variant for the tests that follow.
        LanguageId = 1031;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestFrameMnemonics)
#include "tst_framemnemonics.moc"
