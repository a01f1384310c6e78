/*
 * Builds and runs a small modal progress window for work done on the GUI thread. Button, Esc and a
 * close request all end in the Cancelled flag, and none of them hides the window. The flag is seen
 * only when the running import calls ProcessAndCheckCancelled, which also lets the window repaint.
 * Nothing here sets the flag back, so each run needs a new form.
 */
#include "core/ui/Progress.h"

#include "core/ResourceStrings.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TProgressForm::TProgressForm(QWidget *mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(LoadStr(Msg::ImportLaeuft));
    setWindowModality(Qt::WindowModal);

    StageLabel = new QLabel(LoadStr(Msg::ImportLaeuft), this);
    // Stage texts are shown literally; with automatic detection a text containing tags would be
    // drawn as rich text.
    StageLabel->setTextFormat(Qt::PlainText);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    Button1 = new QPushButton(LoadStr(Msg::KnopfAbbrechenEsc), this);
    // Keeps Enter from triggering the button as the dialog's default and so cancelling the import.
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, [this] { Cancelled = true; });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(StageLabel);
    layout->addWidget(ProgressBar1);
    layout->addLayout(buttons);
    // Comes after the layout is filled, because sizeHint takes the height from it.
    setFixedSize(420, sizeHint().height());
}

void TProgressForm::Start()
{
    show();
    QCoreApplication::processEvents();
}

void TProgressForm::SetStage(const QString &text)
{
    StageLabel->setText(text);
    setWindowTitle(text);
}

bool TProgressForm::ProcessAndCheckCancelled()
{
    QCoreApplication::processEvents();
    return Cancelled;
}

// Esc presses the cancel button; the window stays open.
void TProgressForm::reject() { Button1->click(); }

// Closing from the window system counts as cancelling; the import releases the window itself.
void TProgressForm::closeEvent(QCloseEvent *event)
{
    Cancelled = true;
    event->ignore();
}
