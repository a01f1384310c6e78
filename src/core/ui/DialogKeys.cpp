/*
 * Maps the keys shared by the dialogs to actions and carries them out. DialogKeyAction only
 * decides and changes nothing; HandleDialogKey asks it, then calls the save or cancel callback,
 * clicks the focused button or steps the focus, and returns false for a key left to the caller.
 * SaveOrCancelKeys builds a set of callbacks for such a call.
 */
#include "core/ui/DialogKeys.h"

#include "core/Services.h"
#include "core/ui/KeyTargetUnit.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QWidget>

TDialogKey DialogKeyAction(int key, Qt::KeyboardModifiers mods, const QWidget *focus, const TDialogKeys &keys)
{
    // Other modifiers do not count, so Enter on the numeric keypad, which carries KeypadModifier,
    // is still plain.
    const bool plain = (mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
    switch (key) {
    case Qt::Key_F2: return plain && keys.save ? TDialogKey::Save : TDialogKey::None;
    case Qt::Key_Escape: return keys.cancel ? TDialogKey::Cancel : TDialogKey::None;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!plain || (focus && keys.ownsEnter && keys.ownsEnter(focus)))
            return TDialogKey::None;
        if (IsButtonControl(focus))
            return keys.enterClicksButton ? TDialogKey::ClickButton : TDialogKey::None;
        return TDialogKey::NextControl;
    default: return TDialogKey::None;
    }
}

bool HandleDialogKey(QWidget *dialog, const QKeyEvent *event, QWidget *focus, const TDialogKeys &keys)
{
    switch (DialogKeyAction(event->key(), event->modifiers(), focus, keys)) {
    case TDialogKey::None: return false;
    case TDialogKey::Save: keys.save(); return true;
    case TDialogKey::Cancel: keys.cancel(); return true;
    // ClickButton comes only after IsButtonControl accepted focus, and the cast relies on that.
    case TDialogKey::ClickButton: static_cast<QAbstractButton *>(focus)->click(); return true;
    case TDialogKey::NextControl: {
        // The window's own Tab step (focusNextChild), which only the window may call.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(dialog, &tab);
        return true;
    }
    }
    return false;
}

// The callbacks keep both pointers and a reference to result, so all three must outlive the
// returned keys.
TDialogKeys SaveOrCancelKeys(QDialog *dialog, QAbstractButton *save, TModalResult &result)
{
    return TDialogKeys{.save = [save] { save->click(); },
                       .cancel =
                           [dialog, &result] {
                               result = TModalResult::Cancel;
                               dialog->reject();
                           }};
}
