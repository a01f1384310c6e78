/*
 * Passes a window's key presses through the hosted frame before the focused widget gets them, and
 * places that frame inside its parent. TKeyRouter catches the first delivery of a real key and
 * Route offers it to the frame in a fixed order: key-down, underlined letter, Enter as a step to
 * the next field, then the character. Whatever the frame changes goes to the target as a synthetic
 * event, which the filter ignores. The frame is fetched through a getter each time, because
 * handling a key can replace it. TKeyTarget also keeps a border and a background, found by name
 * among its siblings, in step with its position.
 */
#include "core/ui/KeyTargetUnit.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QPalette>

#include <algorithm>

// The frame a TKeyRouter works on when it was made without a getter of its own.
TKeyTarget *CurrentFrame = nullptr;

namespace {

const char *const kBorderName = "GroupBox1";
const char *const kBackgroundName = "bkgndimage";

// Direct children only, so a control of the same name inside the frame is not taken for the
// parent's border.
QWidget *sibling(QWidget *parent, const char *name)
{
    return parent ? parent->findChild<QWidget *>(QLatin1String(name), Qt::FindDirectChildrenOnly) : nullptr;
}

// The keypad modifier is left out, so Enter on the keypad counts as unmodified in Route.
constexpr Qt::KeyboardModifiers kShiftState = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

// Alt with or without Shift: the modifiers of an underlined letter.
bool IsMnemonicPress(const QKeyEvent *event)
{
    // Control must be absent: AltGr arrives as Ctrl+Alt on Windows, and its characters have to
    // stay typed text.
    return (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == Qt::AltModifier;
}

struct MnemonicOwner {
    QWidget *widget = nullptr;
    int tab = -1; // the tab of a tab bar
};

// The first match in child order wins. A disabled owner still counts, so its letter is taken and
// does nothing.
MnemonicOwner FindMnemonic(const QWidget *frame, int key)
{
    // MnemonicKey gives 0 for a caption without an underlined letter; a key of 0 would match each
    // of those.
    if (!frame || key == 0)
        return {};
    for (QWidget *w : frame->findChildren<QWidget *>()) {
        // Visibility is judged relative to the frame, which leaves out controls on hidden pages
        // even while the frame itself is not shown.
        if (!w->isVisibleTo(frame))
            continue;
        if (auto *l = qobject_cast<QLabel *>(w)) {
            if (l->buddy() && MnemonicKey(l->text()) == key)
                return {l};
        } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            if (MnemonicKey(b->text()) == key)
                return {b};
        } else if (auto *g = qobject_cast<QGroupBox *>(w)) {
            if (MnemonicKey(g->title()) == key)
                return {g};
        } else if (auto *t = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < t->count(); ++i)
                if (t->isTabVisible(i) && MnemonicKey(t->tabText(i)) == key)
                    return {t, i};
        }
    }
    return {};
}

void PressButton(QAbstractButton *b)
{
    if (!b->isEnabled())
        return;
    // Only a checkable button that takes Tab focus gets the focus; a plain push button is clicked
    // with the focus left where it was.
    if (b->isCheckable() && (b->focusPolicy() & Qt::TabFocus))
        b->setFocus(Qt::ShortcutFocusReason);
    b->click();
}

} // namespace

int MnemonicKey(const QString &caption)
{
    const QKeySequence seq = QKeySequence::mnemonic(caption);
    // The sequence holds Alt plus the letter and key() drops the Alt: "&Speichern" gives
    // Qt::Key_S, comparable with QKeyEvent::key().
    return seq.isEmpty() ? 0 : int(seq[0].key());
}

bool HasMnemonic(const QWidget *frame, int key) { return FindMnemonic(frame, key).widget != nullptr; }

// True means the letter has an owner, not that something happened: a disabled owner uses up the
// key as well.
bool ActivateMnemonic(QWidget *frame, int key)
{
    const MnemonicOwner owner = FindMnemonic(frame, key);
    if (!owner.widget)
        return false;
    if (auto *t = qobject_cast<QTabBar *>(owner.widget)) {
        if (t->isEnabled() && t->isTabEnabled(owner.tab))
            t->setCurrentIndex(owner.tab);
    } else if (auto *l = qobject_cast<QLabel *>(owner.widget)) {
        QWidget *buddy = l->buddy();
        if (auto *b = qobject_cast<QAbstractButton *>(buddy))
            PressButton(b);
        else if (buddy->isEnabled() && buddy->focusPolicy() != Qt::NoFocus)
            buddy->setFocus(Qt::ShortcutFocusReason);
    } else if (auto *b = qobject_cast<QAbstractButton *>(owner.widget)) {
        PressButton(b);
    } else if (auto *g = qobject_cast<QGroupBox *>(owner.widget); g && g->isEnabled()) {
        if (g->isCheckable()) {
            g->setChecked(!g->isChecked());
        } else {
            // Focuses the first usable control in the group; the walk ends where the focus chain
            // leaves the box or comes back to it.
            for (QWidget *w = g->nextInFocusChain(); w != g && g->isAncestorOf(w); w = w->nextInFocusChain())
                if (w->isEnabled() && w->isVisibleTo(g) && (w->focusPolicy() & Qt::TabFocus)) {
                    w->setFocus(Qt::ShortcutFocusReason);
                    break;
                }
        }
    }
    return true;
}

TKeyTarget::TKeyTarget(QWidget *owner) : QFrame(owner) { m_context.owner = owner; }

TKeyTarget::TKeyTarget(const TFrameContext &context) : QFrame(context.owner), m_context(context) { }

// Puts the border where CenterInParent would for a frame at 0,0, hides it and brings the
// background back, so the parent looks empty again.
TKeyTarget::~TKeyTarget()
{
    QWidget *parent = parentWidget();
    if (QWidget *border = sibling(parent, kBorderName)) {
        border->setGeometry(-2, -7, 10, 10);
        border->hide();
        if (QWidget *bg = sibling(parent, kBackgroundName))
            bg->show();
    }
}

void TKeyTarget::FrameKeyPress(QChar &) { }

void TKeyTarget::RefuseKey(QWidget *field, const QString &hint)
{
    FlashRefusedField(field);
    if (Host() && !hint.isEmpty())
        Host()->FrameHint(hint);
}

QColor RefusedFieldColour() { return QColor(0xFF, 0xB0, 0xB0); }

void FlashRefusedField(QWidget *field)
{
    if (!field)
        return;
    static const char *const kSaved = "torvanaPaletteBeforeFlash";
    // A second refusal while the first still shows keeps the field's own colours to go back to.
    if (!field->property(kSaved).isValid())
        field->setProperty(kSaved, QVariant::fromValue(field->palette()));
    // Different widgets paint their background from different roles, a line edit from Base and a
    // button from Button, so all three are coloured.
    QPalette p = field->palette();
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window})
        p.setColor(role, RefusedFieldColour());
    field->setPalette(p);
    QTimer::singleShot(400, field, [f = QPointer<QWidget>(field)] {
        // Two refusals within 400 ms start two timers; the first to fire restores the palette and
        // clears the property, and the other finds nothing saved and returns.
        if (!f || !f->property(kSaved).isValid())
            return;
        f->setPalette(f->property(kSaved).value<QPalette>());
        f->setProperty(kSaved, QVariant());
    });
}

void TKeyTarget::FrameKeyDown(int &, Qt::KeyboardModifiers) { }

// From here on CenterInParent stretches the frame over its parent instead of keeping its size,
// never below the minimum or what the layout needs.
void TKeyTarget::GrowWithHost(QSize minimum)
{
    m_grows = true;
    m_minimum = minimum;
    resize(minimum);
}

bool TKeyTarget::event(QEvent *event)
{
    const bool done = QFrame::event(event);
    // What the layout needs may have grown (a list shown): the frame follows.
    if (m_grows && event->type() == QEvent::LayoutRequest && isVisible())
        CenterInParent();
    return done;
}

// Must run again whenever the parent's or the frame's size changes, since position, border and
// background are all computed from the current sizes.
void TKeyTarget::CenterInParent()
{
    QWidget *parent = parentWidget();
    if (!parent)
        return;
    if (m_grows) {
        const QSize least = m_minimum.expandedTo(minimumSizeHint());
        parent->setMinimumSize(least);
        // With a least size of 600x400 in a parent of 800x500 the frame becomes 800x500 at 0,0;
        // left and top are then 0, which hides the border below.
        setGeometry(QRect(QPoint(0, 0), parent->size().expandedTo(least)));
    }
    const int w = width(), h = height();
    const int left = parent->width() > w ? (parent->width() - w) / 2 : 0;
    const int top = parent->height() > h ? (parent->height() - h) / 2 : 0;
    move(left, top);

    QWidget *border = sibling(parent, kBorderName);
    if (!border)
        return;

    // Starting values are reversed so that the first child replaces them; without children neither
    // border correction below applies.
    int minLeft = w, maxRight = 0, minTop = h, maxBottom = 0;
    for (QObject *o : children()) {
        auto *c = qobject_cast<QWidget *>(o);
        // A child that is a window has its geometry in screen coordinates, which would spoil the
        // extents.
        if (!c || c->isWindow())
            continue;
        const QRect g = c->geometry();
        minLeft = std::min(minLeft, g.left());
        // left + width is one more than QRect::right(), so it can be subtracted from w as a true
        // margin.
        maxRight = std::max(maxRight, g.left() + g.width());
        minTop = std::min(minTop, g.top());
        maxBottom = std::max(maxBottom, g.top() + g.height());
    }

    const int bTop = top - 7, bLeft = left - 2;
    bool visible = false;
    if (top != 0 && left != 0) {
        int bw = w + 5;
        // Widens the border until the right margin matches the left one: w 600 with children from
        // 30 to 590 leaves 10 on the right, so 20 is added and bw is 625.
        if (w - maxRight < minLeft)
            bw += minLeft - (w - maxRight);
        int bh = h + 10;
        if (h - maxBottom < minTop)
            bh += minTop - (h - maxBottom);
        border->setGeometry(bLeft, bTop, bw, bh);
        // Amounts to a gap of at least 28 above the frame and 23 to its left; with less, border
        // and background are both hidden.
        visible = bTop > 20 && bLeft > 20;
    } else {
        border->setGeometry(bLeft, bTop, 10, 10);
    }
    border->setVisible(visible);
    QWidget *bg = sibling(parent, kBackgroundName);
    if (bg) {
        bg->setVisible(visible);
        bg->lower();
    }
    // Final stacking: the background at the bottom, the border below the frame, the frame on top.
    border->stackUnder(this);
    raise();
}

bool IsButtonControl(const QWidget *w)
{
    return qobject_cast<const QPushButton *>(w) || qobject_cast<const QToolButton *>(w);
}

// Walks the focus chain once round from the focused widget, or from the window if none has the
// focus; false when no other control can take it.
bool FocusNextControl(QWidget *window)
{
    if (!window)
        return false;
    QWidget *start = window->focusWidget();
    if (!start)
        start = window;
    for (QWidget *w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
        // The chain can lead through widgets of other windows, which must not get the focus.
        if (w->window() != window || !w->isEnabled() || !w->isVisibleTo(window))
            continue;
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
            continue;
        w->setFocus(Qt::TabFocusReason);
        return true;
    }
    return false;
}

TKeyRouter::TKeyRouter(QWidget *window, FrameGetter frame, QObject *parent)
    : QObject(parent), m_window(window), m_frame(std::move(frame))
{
    if (!m_frame)
        m_frame = [] { return CurrentFrame; };
}

bool TKeyRouter::eventFilter(QObject *watched, QEvent *event)
{
    // An accepted override keeps the menu bar's shortcut for the same letter from firing: the key
    // then comes as a key press, and Route hands it to the frame.
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType() && m_window) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (static_cast<QWidget *>(watched)->window() == m_window && IsMnemonicPress(key)
            && HasMnemonic(m_frame(), key->key())) {
            event->accept();
            return true;
        }
        return false;
    }
    // Spontaneous: the first delivery of a real key; its propagation to the parents is not.
    if (event->type() != QEvent::KeyPress || !event->spontaneous() || !watched->isWidgetType() || !m_window)
        return false;
    auto *target = static_cast<QWidget *>(watched);
    if (target->window() != m_window)
        return false;
    return Route(target, static_cast<QKeyEvent *>(event));
}

void TKeyRouter::Deliver(QWidget *target, int key, Qt::KeyboardModifiers mods, const QString &text)
{
    // sendEvent is synchronous, so the event can live on the stack.
    QKeyEvent replaced(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(target, &replaced); // not spontaneous: not routed again
}

// True means the key is used up; false lets it go on to the target unchanged.
bool TKeyRouter::Route(QWidget *target, QKeyEvent *event)
{
    TKeyTarget *frame = m_frame();
    const Qt::KeyboardModifiers shift = event->modifiers() & kShiftState;
    const int originalKey = event->key();

    bool downSwallowed = false;
    if (frame) {
        int key = originalKey;
        // The frame may set key to 0 to swallow the key-down, or to another key to replace it.
        // After a 0 the character is still offered to FrameKeyPress; a replacement skips that and
        // goes out without text.
        frame->FrameKeyDown(key, shift);
        if (key == 0) {
            downSwallowed = true;
        } else if (key != originalKey) {
            Deliver(target, key, event->modifiers(), QString());
            return true;
        }
        // The frame may have closed or replaced itself meanwhile.
        frame = m_frame();
        if (frame && !downSwallowed && IsMnemonicPress(event) && ActivateMnemonic(frame, originalKey))
            return true;
    }

    const bool enter = originalKey == Qt::Key_Return || originalKey == Qt::Key_Enter;
    // Enter is a character whatever the modifiers make of its text.
    const QString text = enter ? QStringLiteral("\r") : event->text();
    // Keys without text, such as arrows and function keys, end here, as there is no character to
    // offer.
    if (text.isEmpty())
        return downSwallowed;

    const bool onButton = IsButtonControl(target);
    // Here Enter never reaches the field or FrameKeyPress; with Shift, Ctrl or Alt it is used up
    // without moving the focus.
    if (enter && !onButton && frame && !frame->ReceivesEnter()) {
        // A frame that swallowed Enter's key-down has acted on it and placed the focus itself.
        if (!shift && !downSwallowed) {
            QPointer<QWidget> window = m_window;
            // Queued, so the focus moves only after this key press has been dealt with; the
            // QPointer turns null if the window goes first, and FocusNextControl then does
            // nothing.
            QMetaObject::invokeMethod(
                window, [window] { FocusNextControl(window); }, Qt::QueuedConnection);
        }
        return true;
    }

    if (frame) {
        const QChar original = text.at(0);
        QChar ch = original;
        // The character is passed by reference: a null one swallows the key, a different one is
        // sent in its place, for example ',' for a typed '.'.
        frame->FrameKeyPress(ch);
        if (ch.isNull())
            return true;
        if (downSwallowed)
            return true;
        if (ch != original) {
            // Qt::Key_unknown keeps the original key code from the target, leaving it only the new
            // text to act on.
            Deliver(target, Qt::Key_unknown, event->modifiers(), QString(ch));
            return true;
        }
    } else if (downSwallowed) {
        return true;
    }

    // Outside dialogs Qt's push buttons ignore Enter; here Enter on a button clicks it.
    if (enter && onButton) {
        if (auto *b = qobject_cast<QAbstractButton *>(target)) {
            b->click();
            return true;
        }
    }
    return false;
}
