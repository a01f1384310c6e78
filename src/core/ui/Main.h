#pragma once
// The main window: menus, tool bar, the scroll box that hosts one work frame at a time, the status
// bar and the 200 ms timer. Its commands call the functions of core/ui/MainCommands.h; which of
// them are available follows from the mode and the open competition (core/MainTitle.h).
#include "core/MainTitle.h"
#include "core/ui/FrameHost.h"

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>

class QActionGroup;
class QGroupBox;
class QLabel;
class QMenu;
class QScrollArea;
class QTimer;
class QToolBar;
class TBewerb;
class TKeyRouter;
class TKeyTarget;
class TZielanzDriverBase;
class WaitCursor;

class TMainForm : public QMainWindow, public TFrameHost {
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // Written by the commands and dialogs of core/ui and the subsystems; a hosted frame goes
    // through TFrameHost.
    quint8 FMode = ModeKeinBewerb;
    bool FCloseFrameRequested = false;
    bool FManualStartnrAfterClose = false;
    int FTimerTicks = 4;

    // Caption and the state of every command for `bewerb` (the open competition, or the one a
    // work frame edits). Corrects CurrentDiscipline first.
    void ShowTitle(const TBewerb *bewerb);
    // The open competition's record was read anew (another PC changed it): caption and commands
    // follow, unless a frame shows a competition of its own.
    void BewerbNeuGelesen();
    const TCommandState &CommandState() const { return m_state; }
    QAction *Action(TCmd cmd) const { return m_actions[size_t(cmd)]; }
    QMenu *Menu(TCmd cmd) const;

    // Hosting. HostFrame frees the hosted frame, builds the new one with `make` and keeps it in
    // CurrentFrame. The frame's context: the scroll box's area as owner, this window as host,
    // `owned` (a record made for that frame, a new competition; freed with the frame) or else the
    // open competition, the data module and the current discipline. When `make` throws, no frame
    // is hosted, the mode is back to 1 or 0 and the error goes on to the caller.
    using FrameFactory = std::function<TKeyTarget *(const TFrameContext &context)>;
    TKeyTarget *HostFrame(const FrameFactory &make, std::unique_ptr<TBewerb> owned = {});
    // Frees the hosted frame (and its record) without the close protocol's copy step.
    void FreeFrame();
    QWidget *FrameOwner() const { return m_frameArea; }

    // One timer tick: status hint, clock every fifth tick, a requested frame close, the open
    // record reread when another PC changed it and no frame is hosted. The close and the reread
    // wait while a modal window is open or input is blocked.
    void Timer1Timer();
    // The close protocol: take over a stored competition of the parameters frame, free the frame,
    // mode 1 or 0, refresh, and the manual start numbers after a FIS draw.
    void RunFrameCloseProtocol();
    // The hosted frame closed as its Esc closes it, its questions first, for a command that goes
    // elsewhere (F6): the close protocol runs at once, without the follow-up of a draw. False when
    // the frame stays. True without a frame.
    bool LeaveFrame();

    // The scoreboard driver: started when the window is first shown and after the settings dialog.
    void StartZielanz();
    void StopZielanz();

    // While input is blocked (an import or a network request runs) the window takes no keys or
    // clicks and refuses to close. Use TMainInputBlock.
    bool IsInputBlocked() const { return m_inputBlocks > 0; }
    void BlockInput(bool on);

    // The exit question; true when the window may close.
    bool FormCloseQuery();

    // The system ends the program (logout, a termination signal): the window closes without the
    // exit question as soon as no modal window is open and input is not blocked.
    void EndSession();

    // TFrameHost
    void FrameModeChanged(quint8 mode) override;
    void FrameTitleChanged(const TBewerb *bewerb) override;
    void FrameCloseRequested() override;
    void FrameCommandDisabled(TCmd cmd) override;
    void FrameHint(const QString &text) override;

    // Runs a command: any exception it throws is shown and the program goes on.
    static void RunCommand(const std::function<void()> &command);
    // The same for menu command `cmd`, which a competition open for reading only refuses with a
    // message, unless the command only reads it.
    static void RunCommand(TCmd cmd, const std::function<void()> &command);

    QToolBar *ToolBar1 = nullptr;
    QScrollArea *ScrollBox1 = nullptr;
    QWidget *bkgndimage = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusPanel0 = nullptr; // hint of the focused control
    QLabel *StatusPanel1 = nullptr; // date and time
    QTimer *Timer1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildMenus();
    void BuildToolBar();
    QAction *AddItem(QMenu *menu, TCmd cmd, const QString &caption, const QKeySequence &key = {},
                     std::function<void()> command = {});
    QMenu *AddMenu(QWidget *parent, TCmd cmd, const QString &caption);
    QAction *AddButton(TCmd cmd, const QString &caption, const QString &hint, std::function<void()> command);
    void AddNewCompetitionItem(QMenu *menu, TCmd cmd, const QString &caption, bool nennliste, int typ);
    void RefreshCommands(bool readRunResults);
    void ApplyState();
    TTitleInput MakeInput(const TTitleCompetition &passed, bool readRunResults) const;
    // The caption and commands for the competition last passed to ShowTitle, computed again.
    void ShowLastTitle();
    // The other PCs that have the open competition's file open, when it is the one shown.
    QStringList AlsoOpenOn() const;
    void ChooseDiscipline(int index, bool fromButton);
    // LeaveFrame before the program ends: the frame's question may say so.
    bool CloseFrameForExit();
    bool LeaveFrame(bool forExit);
    void FormClose();
    void ScrollBox1Resize();

    std::array<QAction *, CmdCount> m_actions{};
    std::array<QMenu *, CmdCount> m_menus{};
    TCommandState m_state;
    TTitleCompetition m_lastPassed;
    bool m_lastPassedOpen = false; // ... is the open competition, or a copy of it
    QStringList m_alsoOpenOnShown; // the other PCs the caption names
    QWidget *m_frameArea = nullptr;
    std::unique_ptr<TBewerb> m_frameCompetition;
    std::unique_ptr<TKeyRouter> m_router;
    std::unique_ptr<WaitCursor> m_closeCursor;
    std::unique_ptr<TZielanzDriverBase> m_zielanz; // the running scoreboard, if any
    int m_inputBlocks = 0;
    bool m_shown = false;
    bool m_closed = false;
    bool m_sessionEnd = false;
};

// The main window, or null before start-up creates it.
extern TMainForm *MainForm;

// Blocks input to the main window while it lives (imports, network requests).
class TMainInputBlock {
public:
    TMainInputBlock();
    ~TMainInputBlock();
    TMainInputBlock(const TMainInputBlock &) = delete;
    TMainInputBlock &operator=(const TMainInputBlock &) = delete;

private:
    QPointer<TMainForm> m_form;
};

// The clock of the status bar: "7. Dezember 2026, 09:05:03" and six blanks, German month names
// whatever the machine's locale.
QString StatusClockText(const QDateTime &now);

// Of the dropped files, the one to import as an entry list: the first, when it ends in ".zip" (in
// any case) and a competition that is no entry list is open in mode 1; empty otherwise.
QString DroppedEntryListFile(const QStringList &files, int mode, const TBewerb *bewerb);

// The main window for start-up (core/Startup.h): makes MainForm, shows it, and frees it again.
class TStartupWindow;
std::unique_ptr<TStartupWindow> MakeMainWindow();
