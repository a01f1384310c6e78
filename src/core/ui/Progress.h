#pragma once
// The progress window of long imports. The import drives it: shows it, sets the caption and the
// bar, and polls Cancelled between records; the button and Esc only set the flag, the window
// stays until the import releases it. It is window-modal over the main window, so the user
// cannot close or switch the competition under a running import.
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class TProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget *mainWindow = nullptr);

    QLabel *StageLabel;         // the running step, also in the caption
    QProgressBar *ProgressBar1; // 0..100
    QPushButton *Button1;       // "Abbrechen (Esc)"
    bool Cancelled = false;

    // Shows the window without waiting and lets it draw once.
    void Start();
    // The running step, in the window itself: window managers may hide a dialog's caption.
    void SetStage(const QString &text);
    // Lets pending events run (repaint, the button, Esc) and returns Cancelled.
    bool ProcessAndCheckCancelled();

protected:
    void reject() override;
    void closeEvent(QCloseEvent *event) override;
};
