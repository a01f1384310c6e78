#pragma once
// The base of every work frame the main window hosts, and the routing of the window's keys to the
// hosted frame.
//
// Keys: FrameKeyDown receives the Qt::Key code and Shift/Ctrl/Alt; setting the code to 0 swallows
// the key (an Enter swallowed so then moves the focus no more), setting another code replaces it
// by that key (without a character). FrameKeyPress
// receives the typed character; setting it to QChar() swallows it, another character replaces it.
// Only real key events are routed: keys that a frame sends to its own controls with
// QCoreApplication::sendEvent go straight to them.
//
// Underlined letters: Alt+letter of a hosted frame reaches the frame's own control even where the
// menu bar underlines the same letter; FrameKeyDown sees the key first.
#include "core/ui/FrameHost.h"

#include <QColor>
#include <QFrame>
#include <QPointer>

#include <functional>

class TBewerb;

class TKeyTarget : public QFrame {
    Q_OBJECT
public:
    // `owner`: the widget inside the main window's scroll box that hosts the frame.
    explicit TKeyTarget(QWidget *owner);
    // A work frame: its owner, host and what it works on come with the context.
    explicit TKeyTarget(const TFrameContext &context);
    // Hides the border around the frame again and shows the background picture.
    ~TKeyTarget() override;

    virtual void FrameKeyPress(QChar &key);
    virtual void FrameKeyDown(int &key, Qt::KeyboardModifiers shift);

    // Centres the frame in its parent and places the border (the sibling "GroupBox1") and the
    // background picture ("bkgndimage") around it. Nothing happens without a parent. A frame that
    // grows with the host fills the parent instead.
    void CenterInParent();
    // From now on the frame fills its parent (the main window's frame area) as the window
    // changes size, never smaller than `minimum` nor than its layout needs: the area scrolls
    // rather than cut it.
    void GrowWithHost(QSize minimum);

    // The manual start-number and the special-timing frame receive Enter themselves; in every
    // other frame Enter outside a button moves to the next control.
    bool ReceivesEnter() const { return m_receivesEnter; }
    void SetReceivesEnter(bool on) { m_receivesEnter = on; }

    // The competition record the parameters frame edits. When it is stored at the frame's close
    // and is not Bewerb, the main window opens a copy of it.
    TBewerb *EditedCompetition() const { return m_edited; }
    void SetEditedCompetition(TBewerb *bewerb) { m_edited = bewerb; }

    const TFrameContext &Context() const { return m_context; }
    // The hosting window, or null.
    TFrameHost *Host() const { return m_context.host; }

    // A typed character `field` did not take: it flashes and the host's status bar says what it
    // takes, so that fast typing does not run on unseen.
    void RefuseKey(QWidget *field, const QString &hint);

    // Set by the main window while it closes the frame on the way out of the program, so that
    // the frame's question can say that the program ends.
    bool ClosingForExit() const { return m_closingForExit; }
    void SetClosingForExit(bool on) { m_closingForExit = on; }

protected:
    bool event(QEvent *event) override;

private:
    TFrameContext m_context;
    bool m_grows = false;
    QSize m_minimum;
    bool m_receivesEnter = false;
    TBewerb *m_edited = nullptr;
    bool m_closingForExit = false;
};

// The flash of a refused character: the field's background turns to RefusedFieldColour for a
// moment.
void FlashRefusedField(QWidget *field);
QColor RefusedFieldColour();

// The frame the main window hosts, or null. Only the main window sets and frees it.
extern TKeyTarget *CurrentFrame;

// Buttons for the Enter rule: push and tool buttons; check boxes and radio buttons are not.
bool IsButtonControl(const QWidget *w);

// Moves the focus to the next control of `window` in tab order that can take it; false when there
// is none.
bool FocusNextControl(QWidget *window);

// The Qt key of the underlined letter of a caption ("Sa&ison" -> Qt::Key_I), 0 when it has none.
int MnemonicKey(const QString &caption);
// Whether a control shown on `frame` (a label with a buddy, a button, a group box or a tab)
// underlines the letter of `key`.
bool HasMnemonic(const QWidget *frame, int key);
// Does for that control what its underlined letter does: a label focuses its buddy, a button is
// clicked (a check box also focused), a group box is ticked or focuses its first control, a tab
// comes to the front. A disabled control does nothing. False when no control underlines `key`.
bool ActivateMnemonic(QWidget *frame, int key);

// The key preview of the main window: sees every real key event aimed at a widget of `window`
// before that widget does and routes it to the hosted frame. Install on the application.
class TKeyRouter : public QObject {
    Q_OBJECT
public:
    using FrameGetter = std::function<TKeyTarget *()>;
    // `frame` tells the hosted frame; by default CurrentFrame.
    explicit TKeyRouter(QWidget *window, FrameGetter frame = {}, QObject *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool Route(QWidget *target, QKeyEvent *event);
    void Deliver(QWidget *target, int key, Qt::KeyboardModifiers mods, const QString &text);

    QPointer<QWidget> m_window;
    FrameGetter m_frame;
};
