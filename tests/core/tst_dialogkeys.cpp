// The keys the dialogs share: what each key does where the focus is, and the same keys driven
// through a dialog.
#include "core/ui/DialogKeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

// Tests the shared dialog keys on two levels. A table first gives DialogKeyAction single
// combinations of key, modifiers, focused widget and set callbacks, and compares the TDialogKey it
// returns. Then key clicks are sent to a visible KeyDialog, whose keyPressEvent hands them to
// HandleDialogKey, and the test watches focus, counters and the dialog's result. The enum is
// declared as a meta type because the table holds it in a column and QFETCH reads it back.
Q_DECLARE_METATYPE(TDialogKey)

namespace {

// A dialog of the program's shape: two fields with a disabled one and a check box between them,
// a memo, a button; its keys go through the helper.
class KeyDialog : public QDialog {
public:
    // The braced list is evaluated from left to right, so the widgets are created, laid out and
    // chained for Tab in the same order: first, off, check, second, memo, button. The focus steps
    // checked below depend on this order.
    KeyDialog()
    {
        auto *layout = new QVBoxLayout(this);
        for (QWidget *w : std::initializer_list<QWidget *>{first = new QLineEdit(this), off = new QLineEdit(this),
                                                        check = new QCheckBox(QStringLiteral("Aktiv"), this),
                                                        second = new QLineEdit(this), memo = new QPlainTextEdit(this),
                                                        button = new QPushButton(QStringLiteral("Weiter"), this)})
            layout->addWidget(w);
        off->setEnabled(false);
        // An auto-default button clicks itself on Enter, which would raise clicks even while
        // enterClicksButton is off.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this] { ++clicks; });
        keys.save = [this] { ++saves; };
        keys.cancel = [this] { ++cancels; };
        // The memo claims Enter for its line breaks, so the helper must not use the key to move on
        // from it.
        keys.ownsEnter = [this](const QWidget *w) { return w == memo; };
    }

    QLineEdit *first, *off, *second;
    QCheckBox *check;
    QPlainTextEdit *memo;
    QPushButton *button;
    // Public so that a test can change the options between two key presses.
    TDialogKeys keys;
    int saves = 0, cancels = 0, clicks = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Only keys the focused widget has ignored arrive here. What the helper does not handle
        // must go on to QDialog, which otherwise could not close on Esc.
        if (!HandleDialogKey(this, event, focusWidget(), keys))
            QDialog::keyPressEvent(event);
    }
};

} // namespace

class TestDialogKeys : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The values of a row must follow the order of the columns, with the expected action last.
    void action_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("focus"); // edit, check, button, tool, memo or none
        QTest::addColumn<bool>("withSave");
        QTest::addColumn<bool>("withCancel");
        QTest::addColumn<bool>("clicks"); // enterClicksButton
        QTest::addColumn<TDialogKey>("action");
        // Plain ints, because a streamed value must have exactly the type of its column; the Qt
        // enums would not match an int column.
        const int none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier, alt = Qt::AltModifier,
                  keypad = Qt::KeypadModifier;
        using K = TDialogKey;
        QTest::newRow("F2 saves") << int(Qt::Key_F2) << none << "edit" << true << true << false << K::Save;
        QTest::newRow("F2 on a button") << int(Qt::Key_F2) << none << "button" << true << false << false << K::Save;
        QTest::newRow("F2 with no focus") << int(Qt::Key_F2) << none << "none" << true << false << false << K::Save;
        QTest::newRow("Shift+F2") << int(Qt::Key_F2) << shift << "edit" << true << true << false << K::None;
        QTest::newRow("Ctrl+F2") << int(Qt::Key_F2) << ctrl << "edit" << true << true << false << K::None;
        QTest::newRow("Alt+F2") << int(Qt::Key_F2) << alt << "edit" << true << true << false << K::None;
        // Without a save callback F2 is nobody's key, so the answer is None instead of a Save with
        // nothing to run.
        QTest::newRow("F2 without a save") << int(Qt::Key_F2) << none << "edit" << false << true << false << K::None;
        QTest::newRow("Return in a field")
            << int(Qt::Key_Return) << none << "edit" << true << true << false << K::NextControl;
        // The keypad's Enter carries KeypadModifier, which must not block the step as Shift does.
        QTest::newRow("keypad Enter in a field")
            << int(Qt::Key_Enter) << keypad << "edit" << true << true << false << K::NextControl;
        QTest::newRow("Enter on a check box")
            << int(Qt::Key_Return) << none << "check" << false << false << false << K::NextControl;
        QTest::newRow("Enter with no focus")
            << int(Qt::Key_Return) << none << "none" << false << false << false << K::NextControl;
        QTest::newRow("Shift+Enter in a field")
            << int(Qt::Key_Return) << shift << "edit" << true << true << false << K::None;
        QTest::newRow("Enter on a button")
            << int(Qt::Key_Return) << none << "button" << true << true << false << K::None;
        QTest::newRow("Enter on a tool button")
            << int(Qt::Key_Return) << none << "tool" << true << true << false << K::None;
        QTest::newRow("Enter clicks the button")
            << int(Qt::Key_Enter) << keypad << "button" << true << true << true << K::ClickButton;
        QTest::newRow("Shift+Enter on a clicking button")
            << int(Qt::Key_Return) << shift << "button" << true << true << true << K::None;
        // Same key and modifiers as "Return in a field"; only ownsEnter turns NextControl into
        // None.
        QTest::newRow("Enter in a memo that keeps it")
            << int(Qt::Key_Return) << none << "memo" << true << true << false << K::None;
        QTest::newRow("Esc cancels") << int(Qt::Key_Escape) << none << "edit" << true << true << false << K::Cancel;
        // Esc cancels in spite of Shift, while Shift+F2 gives None, and a memo that owns Enter
        // does not hold Esc back.
        QTest::newRow("Shift+Esc cancels")
            << int(Qt::Key_Escape) << shift << "memo" << false << true << false << K::Cancel;
        QTest::newRow("Esc left to the dialog")
            << int(Qt::Key_Escape) << none << "edit" << true << false << false << K::None;
        // Everything is switched on in this row and the next, so None comes from the key alone.
        QTest::newRow("another key") << int(Qt::Key_F3) << none << "edit" << true << true << true << K::None;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << none << "edit" << true << true << true << K::None;
    }
    void action()
    {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(QString, focus);
        QFETCH(bool, withSave);
        QFETCH(bool, withCancel);
        QFETCH(bool, clicks);
        QFETCH(TDialogKey, action);
        // Declared before w, so w is destroyed first and leaves its parent. In the other order the
        // parent would delete the widget and w would delete it again.
        QWidget parent;
        // Stays null for "none", which stands for a dialog without a focused control.
        std::unique_ptr<QWidget> w;
        if (focus == QLatin1String("edit"))
            w = std::make_unique<QLineEdit>(&parent);
        else if (focus == QLatin1String("check"))
            w = std::make_unique<QCheckBox>(&parent);
        else if (focus == QLatin1String("button"))
            w = std::make_unique<QPushButton>(&parent);
        else if (focus == QLatin1String("tool"))
            w = std::make_unique<QToolButton>(&parent);
        else if (focus == QLatin1String("memo"))
            w = std::make_unique<QPlainTextEdit>(&parent);
        TDialogKeys keys;
        // The callback may be empty, since a row only asks whether one is set.
        if (withSave)
            keys.save = [] {};
        if (withCancel)
            keys.cancel = [] {};
        keys.enterClicksButton = clicks;
        // Null in rows without a memo, so no existing widget matches it. Without a focus both
        // pointers would be null and compare equal, so the NextControl expected there needs
        // ownsEnter not to decide that case.
        const QWidget *memo = focus == QLatin1String("memo") ? w.get() : nullptr;
        keys.ownsEnter = [memo](const QWidget *control) { return control == memo; };
        QCOMPARE(DialogKeyAction(key, Qt::KeyboardModifiers(mods), w.get(), keys), action);
    }

    // Through a dialog as the user types: Enter steps over what cannot take the focus, and each
    // key's action happens once.
    void keysDriveTheDialog()
    {
        KeyDialog d;
        d.show();
        // QApplication::focusWidget() reports the dialog's controls only while its window is
        // active, so the focus checks must wait for this.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        d.first->setFocus();
        QTest::keyClick(d.first, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), d.check); // not the disabled field
        QTest::keyClick(d.check, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(QApplication::focusWidget(), d.second);
        // Shift+Enter is not a step, so the focus stays on second.
        QTest::keyClick(d.second, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), d.second);
        // Two presses but one save: plain F2 counts once and Ctrl+F2 not at all.
        QTest::keyClick(d.second, Qt::Key_F2);
        QTest::keyClick(d.second, Qt::Key_F2, Qt::ControlModifier);
        QCOMPARE(d.saves, 1);
        QTest::keyClick(d.second, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), d.memo);
        QTest::keyClick(d.memo, Qt::Key_Return); // a new line, not the next control
        QCOMPARE(QApplication::focusWidget(), d.memo);
        // Exactly one line break shows that the memo received the key once.
        QCOMPARE(d.memo->toPlainText(), QStringLiteral("\n"));

        // Set directly, because Enter does not lead out of the memo.
        d.button->setFocus();
        QTest::keyClick(d.button, Qt::Key_Return);
        QCOMPARE(d.clicks, 0);
        QCOMPARE(QApplication::focusWidget(), d.button);
        // The same key on the same button now counts: clicks goes from 0 to 1.
        d.keys.enterClicksButton = true;
        QTest::keyClick(d.button, Qt::Key_Return);
        QCOMPARE(d.clicks, 1);

        // With a cancel callback Esc is used up by it. The callback only counts, so the dialog
        // stays open.
        QTest::keyClick(d.button, Qt::Key_Escape);
        QCOMPARE(d.cancels, 1);
        QVERIFY(d.isVisible());
        // Without a cancel of its own the dialog's Esc rejects it.
        d.keys.cancel = nullptr;
        QTest::keyClick(d.button, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
        // Still 1 from the first Esc, so the second one went to QDialog alone.
        QCOMPARE(d.cancels, 1);
    }
};

// The tests need a QApplication for their widgets, which this main creates. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDialogKeys)
#include "tst_dialogkeys.moc"
