/*
 * Checks how TKeyRouter passes keys to the hosted TKeyTarget before the focused control, and how a
 * TKeyTarget centres itself and handles its border and background. For the key tests, init()
 * builds a window with a RecordingFrame and installs the router as a filter on the application;
 * the frame logs what arrives and can change it, and the test then compares log, focus and control
 * contents. The centring tests build their own parent widget and look at geometry and visibility
 * only.
 */
#include "core/ui/KeyTargetUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// A frame that records what the router hands it and can swallow or replace keys.
class RecordingFrame : public TKeyTarget {
public:
    // The controls are created in the order edit, check, button, last, which is also their tab
    // order. The Enter tests rely on it: from edit the focus goes to check, from check to button.
    explicit RecordingFrame(QWidget *owner) : TKeyTarget(owner)
    {
        setFixedSize(300, 200);
        edit = new QLineEdit(this);
        edit->setGeometry(10, 10, 100, 20);
        check = new QCheckBox(QStringLiteral("Aktiv"), this);
        check->setGeometry(10, 40, 100, 20);
        button = new QPushButton(QStringLiteral("Speichern (F2)"), this);
        button->setGeometry(10, 70, 100, 24);
        connect(button, &QPushButton::clicked, this, [this] { ++clicks; });
        last = new QLineEdit(this);
        last->setGeometry(10, 100, 100, 20);
    }

    void FrameKeyDown(int &key, Qt::KeyboardModifiers shift) override
    {
        // Logged before any change, so downs holds the key as the router delivered it, even when
        // it is swallowed or replaced below. downShift grows in step, so one index fits both
        // lists.
        downs << key;
        downShift << shift;
        // The key is passed by reference, and the value left in it is the frame's answer: 0 means
        // swallowed, another code means the control gets that key instead.
        if (key == swallowDown)
            key = 0;
        else if (key == replaceDownFrom)
            key = replaceDownTo;
    }
    // Same contract as FrameKeyDown, but for characters: a null QChar means swallowed.
    void FrameKeyPress(QChar &key) override
    {
        presses << key;
        if (key == swallowChar)
            key = QChar();
        else if (key == replaceCharFrom)
            key = replaceCharTo;
    }

    QLineEdit *edit, *last;
    QCheckBox *check;
    QPushButton *button;
    int clicks = 0;
    QList<int> downs;
    QList<Qt::KeyboardModifiers> downShift;
    QList<QChar> presses;
    // -1 is no key code, so by default neither branch of FrameKeyDown matches and keys pass
    // unchanged.
    int swallowDown = -1, replaceDownFrom = -1, replaceDownTo = 0;
    QChar swallowChar, replaceCharFrom, replaceCharTo;
};

} // namespace

class TestKeyTarget : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void enterRouting_data();
    void enterRouting();
    void characterRouting_data();
    void characterRouting();
    void keyDownSwallowedOrReplaced();
    void keysOfOtherWindowsAreLeftAlone();
    void underlinedLettersOfTheFrameWin_data();
    void underlinedLettersOfTheFrameWin();
    void centring_data();
    void centring();
    void borderWidensForALargerInnerMargin();
    void centringWithoutParentDoesNothing();
    void destructorHidesTheBorder();

private:
    std::unique_ptr<QWidget> m_window;
    // The window owns the frame. The QPointer turns null when the window is destroyed, so it never
    // dangles between tests.
    QPointer<RecordingFrame> m_frame;
    std::unique_ptr<TKeyRouter> m_router;
    // The router asks for this through its callback instead of keeping a copy, so a test can set
    // it to null after init() to act as if no frame were hosted.
    TKeyTarget *m_hosted = nullptr;
};

void TestKeyTarget::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(400, 300);
    m_frame = new RecordingFrame(m_window.get());
    m_hosted = m_frame;
    m_router = std::make_unique<TKeyRouter>(m_window.get(), [this] { return m_hosted; });
    // Installed on the application, the router sees the events of every window, not just of
    // m_window. keysOfOtherWindowsAreLeftAlone checks that it tells them apart.
    qApp->installEventFilter(m_router.get());
    m_window->show();
    // Focus checks need an active window; without one QApplication::focusWidget() would not report
    // the control given the focus.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestKeyTarget::cleanup()
{
    // The router goes first, while the window it was given still exists. Destroying the window
    // then sends no events through it.
    qApp->removeEventFilter(m_router.get());
    m_router.reset();
    m_window.reset();
}

void TestKeyTarget::enterRouting_data()
{
    QTest::addColumn<QString>("focus"); // edit, check, button
    QTest::addColumn<QString>("frame"); // plain, receivesEnter, swallows, none
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("pressGotEnter");
    QTest::addColumn<QString>("focusAfter"); // the control that has the focus afterwards
    QTest::addColumn<int>("clicks");

    const int none = Qt::NoModifier;
    QTest::newRow("edit moves on") << "edit"
                                   << "plain" << none << false << "check" << 0;
    // With a modifier held, Enter neither moves the focus nor reaches the frame as a character,
    // though its key-down is still logged.
    QTest::newRow("edit, Shift") << "edit"
                                 << "plain" << int(Qt::ShiftModifier) << false << "edit" << 0;
    QTest::newRow("edit, Ctrl") << "edit"
                                << "plain" << int(Qt::ControlModifier) << false << "edit" << 0;
    QTest::newRow("edit, Alt") << "edit"
                               << "plain" << int(Qt::AltModifier) << false << "edit" << 0;
    QTest::newRow("check box moves on") << "check"
                                        << "plain" << none << false << "button" << 0;
    // A focused button keeps the focus and is clicked once, and here the frame does see the '\r'
    // character.
    QTest::newRow("button clicks") << "button"
                                   << "plain" << none << true << "button" << 1;
    QTest::newRow("frame that takes Enter") << "edit"
                                            << "receivesEnter" << none << true << "edit" << 0;
    QTest::newRow("frame that takes Enter, check") << "check"
                                                   << "receivesEnter" << none << true << "check" << 0;
    QTest::newRow("no frame hosted") << "edit"
                                     << "none" << none << false << "edit" << 0;
    // Once the frame sets the key to 0, neither the character nor the move to the next control may
    // follow.
    QTest::newRow("frame took the key-down") << "edit"
                                             << "swallows" << none << false << "edit" << 0;
}

void TestKeyTarget::enterRouting()
{
    QFETCH(QString, focus);
    QFETCH(QString, frame);
    QFETCH(int, modifiers);
    QFETCH(bool, pressGotEnter);
    QFETCH(QString, focusAfter);
    QFETCH(int, clicks);

    RecordingFrame *f = m_frame;
    if (frame == QLatin1String("receivesEnter"))
        f->SetReceivesEnter(true);
    if (frame == QLatin1String("none"))
        m_hosted = nullptr;
    if (frame == QLatin1String("swallows"))
        f->swallowDown = Qt::Key_Return;
    QHash<QString, QWidget *> controls{{"edit", f->edit}, {"check", f->check}, {"button", f->button}};
    QWidget *start = controls.value(focus);
    start->setFocus();
    // Makes sure the starting point is real: if the control had not taken the focus, the rows that
    // expect it to stay put would prove nothing.
    QCOMPARE(QApplication::focusWidget(), start);

    QTest::keyClick(start, Qt::Key_Return, Qt::KeyboardModifiers(modifiers));
    QCoreApplication::processEvents(); // the move to the next control is posted

    if (frame != QLatin1String("none")) {
        // Every key-down reaches the frame, Enter included, with the shift state (a held
        // modifier key arrives first as a key-down of its own).
        QCOMPARE(f->downs.count(Qt::Key_Return), 1);
        QCOMPARE(int(f->downShift.value(f->downs.indexOf(Qt::Key_Return))), modifiers);
    } else {
        // Without a hosted frame the router must not deliver to the one still sitting in the
        // window.
        QVERIFY(f->downs.isEmpty());
    }
    QCOMPARE(f->presses.contains(QChar(u'\r')), pressGotEnter);
    QCOMPARE(QApplication::focusWidget(), controls.value(focusAfter));
    QCOMPARE(f->clicks, clicks);
}

void TestKeyTarget::characterRouting_data()
{
    QTest::addColumn<QString>("action"); // keep, swallow, replace
    QTest::addColumn<QString>("text");

    QTest::newRow("kept") << "keep"
                          << "a";
    QTest::newRow("swallowed") << "swallow"
                               << "";
    QTest::newRow("replaced") << "replace"
                              << "b";
}

void TestKeyTarget::characterRouting()
{
    QFETCH(QString, action);
    QFETCH(QString, text);
    RecordingFrame *f = m_frame;
    if (action == QLatin1String("swallow"))
        f->swallowChar = QChar(u'a');
    if (action == QLatin1String("replace")) {
        f->replaceCharFrom = QChar(u'a');
        f->replaceCharTo = QChar(u'b');
    }
    f->edit->setFocus();
    QTest::keyClick(f->edit, Qt::Key_A);
    // The log shows the typed 'a' in all three rows, because it is written before the change; only
    // the text of the control shows what came of it.
    QCOMPARE(f->presses, QList<QChar>{QChar(u'a')});
    QCOMPARE(f->edit->text(), text);
}

void TestKeyTarget::keyDownSwallowedOrReplaced()
{
    RecordingFrame *f = m_frame;
    f->edit->setFocus();
    f->edit->setText(QStringLiteral("xy"));
    f->edit->setCursorPosition(2);

    // Swallowed: the control never sees Backspace.
    f->swallowDown = Qt::Key_Backspace;
    QTest::keyClick(f->edit, Qt::Key_Backspace);
    QCOMPARE(f->edit->text(), QStringLiteral("xy"));

    // Replaced: Left reaches the control as Home, so the caret jumps to the start.
    f->replaceDownFrom = Qt::Key_Left;
    f->replaceDownTo = Qt::Key_Home;
    QTest::keyClick(f->edit, Qt::Key_Left);
    // A plain Left would move the caret from 2 to 1, so 0 proves that Home arrived.
    QCOMPARE(f->edit->cursorPosition(), 0);
    // Both original codes are logged, Left and not Home. swallowDown is still set to Backspace,
    // which does not touch the second key.
    QCOMPARE(f->downs, (QList<int>{Qt::Key_Backspace, Qt::Key_Left}));
}

void TestKeyTarget::keysOfOtherWindowsAreLeftAlone()
{
    QWidget other;
    auto *edit = new QLineEdit(&other);
    other.show();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Z);
    // The router filters this window's keys too, but the frame must not see them, and the line
    // edit must get its "z" as usual.
    QVERIFY(m_frame->downs.isEmpty());
    QVERIFY(m_frame->presses.isEmpty());
    QCOMPARE(edit->text(), QStringLiteral("z"));
}

void TestKeyTarget::underlinedLettersOfTheFrameWin_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("outcome"); // focus:<control>, ticked:<control>, tab, menu, nothing
    QTest::newRow("label reaches its buddy") << int(Qt::Key_D) << "focus:edit";
    QTest::newRow("check box ticked and focused") << int(Qt::Key_A) << "ticked:check";
    QTest::newRow("checkable group ticked") << int(Qt::Key_Z) << "ticked:zeiten";
    QTest::newRow("group focuses its first control") << int(Qt::Key_O) << "focus:inner";
    QTest::newRow("tab to the front") << int(Qt::Key_B) << "tab";
    // A disabled control still claims its letter: it is not ticked, yet the menu with the same
    // letter stays closed. A hidden one, as in the row for H, claims nothing.
    QTest::newRow("disabled box does nothing") << int(Qt::Key_X) << "nothing";
    QTest::newRow("frame's key handler first") << int(Qt::Key_S) << "nothing";
    QTest::newRow("hidden box leaves the menu") << int(Qt::Key_H) << "menu";
    QTest::newRow("letter the frame lacks") << int(Qt::Key_E) << "menu";
}

void TestKeyTarget::underlinedLettersOfTheFrameWin()
{
    QFETCH(int, key);
    QFETCH(QString, outcome);
    auto *bar = new QMenuBar(m_window.get());
    // Each letter in the table is also the letter of one of these menus, so every row is a contest
    // between frame and menu bar, and an open popup means that the frame did not take the key.
    for (const char *menu :
         {"&Datei", "&Ansicht", "&Zeiten", "&Optionen", "&Bearbeiten", "E&xtras", "&Suchen", "&Hilfe", "&Ende"})
        bar->addMenu(QString::fromUtf8(menu))->addAction(QStringLiteral("Eintrag"));
    bar->setGeometry(0, 0, 400, 25);
    bar->show();

    RecordingFrame *f = m_frame;
    f->move(0, 30);
    f->check->setText(QStringLiteral("&Aktiv"));
    auto *label = new QLabel(QStringLiteral("&Datum:"), f);
    label->setBuddy(f->edit);
    auto *zeiten = new QGroupBox(QStringLiteral("&Zeiten erfassen"), f);
    zeiten->setCheckable(true);
    // Starts unticked so that the tick made by Alt+Z can be seen.
    zeiten->setChecked(false);
    auto *optionen = new QGroupBox(QStringLiteral("&Optionen"), f);
    auto *inner = new QLineEdit(optionen);
    auto *tabs = new QTabWidget(f);
    // The first tab is current and has no underlined letter; only Alt+B can bring index 1 to the
    // front.
    tabs->addTab(new QWidget, QStringLiteral("Eins"));
    tabs->addTab(new QWidget, QStringLiteral("&Bearbeiten"));
    auto *disabled = new QCheckBox(QStringLiteral("E&xtra"), f);
    disabled->setEnabled(false);
    auto *hidden = new QCheckBox(QStringLiteral("&Hilfe"), f);
    hidden->hide();
    auto *suche = new QLabel(QStringLiteral("&Suche"), f);
    // Without the frame's own handler, S would lead to edit. Since swallowDown takes S first, the
    // focus has to stay on last.
    suche->setBuddy(f->edit);
    f->swallowDown = Qt::Key_S;
    int y = 130;
    // The frame is already visible, so children added now need their own show(). The row offsets
    // are 10, 32, 54 and so on, 22 apart at a height of 20, so nothing overlaps. The hidden box is
    // left out on purpose of this list.
    for (QWidget *w : std::initializer_list<QWidget *>{label, zeiten, optionen, tabs, disabled, suche}) {
        w->setGeometry(120, y - 120, 150, 20);
        w->show();
        y += 22;
    }
    inner->setGeometry(5, 2, 50, 16);
    inner->show();
    // No row names last as its target, so any change of focus comes from the key.
    f->last->setFocus();
    QCoreApplication::processEvents();

    QTest::keyClick(f->last, Qt::Key(key), Qt::AltModifier);
    QCoreApplication::processEvents();
    QWidget *popup = QApplication::activePopupWidget();
    // Closed before the first check, because a failing check leaves the function at once and would
    // leave the menu open.
    if (popup)
        popup->close();
    QCOMPARE(popup != nullptr, outcome == QLatin1String("menu"));
    if (!popup)
        QVERIFY(f->downs.contains(key));

    const QHash<QString, QWidget *> controls{
        {"edit", f->edit}, {"check", f->check}, {"zeiten", zeiten}, {"inner", inner}};
    // The control's name follows the prefix: "focus:inner" without its first 6 characters gives
    // "inner", and "ticked:" is 7 long.
    if (outcome.startsWith(QLatin1String("focus:")))
        QCOMPARE(QApplication::focusWidget(), controls.value(outcome.mid(6)));
    if (outcome.startsWith(QLatin1String("ticked:"))) {
        QWidget *w = controls.value(outcome.mid(7));
        // A check box must also have received the focus. QGroupBox is no QAbstractButton, so the
        // cast gives null and only its tick is compared.
        if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            QVERIFY(b->isChecked());
            QCOMPARE(QApplication::focusWidget(), w);
        } else {
            QVERIFY(static_cast<QGroupBox *>(w)->isChecked());
        }
    }
    QCOMPARE(tabs->currentIndex(), outcome == QLatin1String("tab") ? 1 : 0);
    if (outcome == QLatin1String("nothing"))
        QCOMPARE(QApplication::focusWidget(), f->last);
    // These three hold for every row: no letter may tick a box other than the one it belongs to.
    QVERIFY(!disabled->isChecked());
    QVERIFY(!hidden->isChecked());
    QVERIFY(!f->check->isChecked() || outcome == QLatin1String("ticked:check"));
}

void TestKeyTarget::centring_data()
{
    QTest::addColumn<QSize>("parent");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<bool>("borderVisible");
    QTest::addColumn<QSize>("borderSize");

    // Half of the spare room goes to each side: (800 - 300) / 2 = 250 and (600 - 200) / 2 = 200.
    // The border is 5 wider and 10 higher than the frame.
    QTest::newRow("room all round") << QSize(800, 600) << QSize(300, 200) << QPoint(250, 200) << true
                                    << QSize(305, 210);
    QTest::newRow("fills the parent") << QSize(300, 200) << QSize(300, 200) << QPoint(0, 0) << false << QSize(10, 10);
    // The position stops at 0 and does not become (-50, -50), so the frame's top left corner stays
    // in sight.
    QTest::newRow("larger than the parent")
        << QSize(200, 100) << QSize(300, 200) << QPoint(0, 0) << false << QSize(10, 10);
    // A margin of 20 on each side is enough to size the border but not to show it.
    QTest::newRow("only a thin margin") << QSize(340, 240) << QSize(300, 200) << QPoint(20, 20) << false
                                        << QSize(305, 210);
    // Room in one direction is not enough: with no margin above and below, the border shrinks to
    // 10 x 10 and is hidden.
    QTest::newRow("wider only") << QSize(800, 200) << QSize(300, 200) << QPoint(250, 0) << false << QSize(10, 10);
}

void TestKeyTarget::centring()
{
    QFETCH(QSize, parent);
    QFETCH(QSize, frame);
    QFETCH(QPoint, pos);
    QFETCH(bool, borderVisible);
    QFETCH(QSize, borderSize);

    QWidget area;
    area.resize(parent);
    auto *bg = new QWidget(&area);
    // CenterInParent is handed neither widget. Both are siblings of the frame, set up under the
    // object names used here.
    bg->setObjectName(QStringLiteral("bkgndimage"));
    auto *border = new QGroupBox(&area);
    border->setObjectName(QStringLiteral("GroupBox1"));
    auto *f = new TKeyTarget(&area);
    f->resize(frame);
    (new QWidget(f))->setGeometry(10, 10, 50, 20);
    // Showing the parent makes border and background visible as well, so the rows expecting false
    // prove that CenterInParent hides them.
    area.show();
    f->CenterInParent();

    QCOMPARE(f->pos(), pos);
    QCOMPARE(border->isVisible(), borderVisible);
    QCOMPARE(bg->isVisible(), borderVisible);
    // The offset holds for a hidden border too: a frame at (250, 200) puts it at (248, 193), one
    // at (0, 0) at (-2, -7).
    QCOMPARE(border->pos(), pos - QPoint(2, 7));
    QCOMPARE(border->size(), borderSize);
}

void TestKeyTarget::borderWidensForALargerInnerMargin()
{
    QWidget area;
    area.resize(800, 600);
    auto *border = new QGroupBox(&area);
    border->setObjectName(QStringLiteral("GroupBox1"));
    auto *f = new TKeyTarget(&area);
    f->resize(300, 200);
    // Left margin 40, right margin 10; top margin 30, bottom margin 5.
    (new QWidget(f))->setGeometry(40, 30, 250, 165);
    area.show();
    f->CenterInParent();
    // The border grows by the amount the left margin exceeds the right, 40 - 10 = 30, and the top
    // exceeds the bottom, 30 - 5 = 25. In centring() the left and top margins are the smaller
    // ones, so nothing is added there.
    QCOMPARE(border->size(), QSize(300 + 5 + 30, 200 + 10 + 25));
}

void TestKeyTarget::centringWithoutParentDoesNothing()
{
    TKeyTarget f(nullptr);
    f.move(13, 17);
    f.CenterInParent();
    // With no parent there is nothing to centre in, so the position set before must survive.
    QCOMPARE(f.pos(), QPoint(13, 17));
}

void TestKeyTarget::destructorHidesTheBorder()
{
    QWidget area;
    area.resize(800, 600);
    auto *bg = new QWidget(&area);
    bg->setObjectName(QStringLiteral("bkgndimage"));
    auto *border = new QGroupBox(&area);
    border->setObjectName(QStringLiteral("GroupBox1"));
    auto *f = new TKeyTarget(&area);
    f->resize(200, 100);
    area.show();
    f->CenterInParent();
    QVERIFY(border->isVisible());
    QVERIFY(bg->isVisible());
    // Hidden by hand so that its visibility after the delete can only come from the destructor.
    bg->hide();
    // Deleted while the parent lives, since border and background must still exist to be changed.
    // Qt takes the frame off the parent's child list, so it is not deleted twice.
    delete f;
    QVERIFY(!border->isVisible());
    QVERIFY(bg->isVisible());
    // The same geometry that centring() expects for a frame at (0, 0) without room around it.
    QCOMPARE(border->geometry(), QRect(-2, -7, 10, 10));
}

QTEST_MAIN(TestKeyTarget)
#include "tst_keytarget.moc"
