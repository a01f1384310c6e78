#pragma once
// The keys the program's dialogs share: F2 saves, Enter outside a button goes on to the next
// control, Esc cancels. A dialog says what saving and cancelling do and keeps its other keys.
#include <Qt>

#include <functional>

class QAbstractButton;
class QDialog;
class QKeyEvent;
class QWidget;
enum class TModalResult;

struct TDialogKeys {
    std::function<void()> save = {};   // F2; without it F2 is left to the dialog
    std::function<void()> cancel = {}; // Esc; without it the dialog's own Esc (a QDialog rejects)
    // Controls that take Enter themselves (a memo, a table cell's editor).
    std::function<bool(const QWidget *)> ownsEnter = {};
    // Enter on a button clicks it; otherwise Enter there is left to the dialog.
    bool enterClicksButton = false;
};

enum class TDialogKey { None, Save, NextControl, ClickButton, Cancel };

// What `key` does while `focus` holds the focus. F2 and Enter count only without Shift, Ctrl and
// Alt; Esc with any of them.
TDialogKey DialogKeyAction(int key, Qt::KeyboardModifiers mods, const QWidget *focus, const TDialogKeys &keys);

// Does it in `dialog`; true when the key was dealt with. From the dialog's keyPressEvent with its
// focus widget, or from an event filter with the watched control where that control would take
// the key first.
bool HandleDialogKey(QWidget *dialog, const QKeyEvent *event, QWidget *focus, const TDialogKeys &keys);

// The keys of a parameter dialog: F2 clicks `save`, Esc leaves `dialog` with `result` Cancel.
TDialogKeys SaveOrCancelKeys(QDialog *dialog, QAbstractButton *save, TModalResult &result);
