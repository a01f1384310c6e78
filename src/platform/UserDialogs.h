#pragma once
// The one seam through which every message box, question, input box and file dialog of the
// program goes. Tests install an answerer (see tests/support) so that nothing blocks on a screen.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QFileDialog;
class QWidget;

namespace UserDialogs {

enum class Icon { None, Information, Warning, Error, Question };

// Button flags; values of the answers as well.
enum Button : int {
    NoButton = 0,
    Ok = 0x1,
    Cancel = 0x2,
    Yes = 0x4,
    No = 0x8,
    Abort = 0x10,
    Retry = 0x20,
    Ignore = 0x40,
};

// A key typed while a box stood that the box did not take: its key code and its text.
using KeyNotTaken = std::function<void(int key, const QString &text)>;

struct MessageRequest {
    QString caption;
    QString text;
    Icon icon = Icon::None;
    int buttons = Ok;
    int defaultButton = NoButton; // NoButton: the platform's default (the first)
    // Told of each key the box drops (typed before it settled) or has no use for (a digit), so
    // that the caller can say what was lost; unset, they go unseen.
    KeyNotTaken keyNotTaken;
};

struct FileRequest {
    enum Kind { Open, Save, Directory } kind = Open;
    QString caption;
    QString directory;   // start folder
    QString fileName;    // proposed name
    QString filter;      // "Bewerbsdateien (*.db);;Alle Dateien (*.*)"
    QString acceptLabel; // relabelled accept button, empty = default
    bool confirmOverwrite = true;
    QString defaultSuffix;      // appended to a typed name without one ("db")
    QStringList filterSuffixes; // default suffix for each filter in turn, following the choice
};

// How a notice meets an open one of its key: its text replaces the open one's, is added to it as
// a paragraph of its own (a notice per runner that many runners may give), or only replaces it
// and shows nothing when none is open.
enum class NoticeUpdate { Replace, Add, ReplaceOnly };

struct InputRequest {
    QString caption;
    QString prompt;
    QString value;
};

// A place in a window's layout where the screen's notices stand in place of boxes while it
// takes them: it covers nothing, takes no focus, and the user dismisses a notice there by a key
// of its own. The screen answerer finds it among the widgets of the open windows.
class NoticePlace {
public:
    virtual ~NoticePlace() = default;
    // Whether the place is in view now; else the notices are boxes again.
    virtual bool takesNotices() const = 0;
    // As Answerer::notice; with ReplaceOnly nothing when the place holds no notice of the key.
    virtual void notice(const QString &key, const MessageRequest &req, NoticeUpdate update) = 0;
    virtual void closeNotice(const QString &key) = 0;
};

// What answers the requests. The default one shows real Qt dialogs.
class Answerer {
public:
    virtual ~Answerer() = default;
    virtual int message(const MessageRequest &req) = 0;
    // Empty string: cancelled.
    virtual QString file(const FileRequest &req) = 0;
    // false: cancelled.
    virtual bool input(const InputRequest &req, QString &value) = 0;
    // A notice for the status line, such as where a file went; nothing by default.
    virtual void status(const QString &text) { (void)text; }
    // A box that holds nobody up (see showNotice); `req.text` is the text given, before any Add.
    // By default a message box.
    virtual void notice(const QString &key, const MessageRequest &req, NoticeUpdate update)
    {
        (void)key;
        if (update != NoticeUpdate::ReplaceOnly)
            message(req);
    }
    // Closes the open notice of that key, when there is one.
    virtual void closeNotice(const QString &key) { (void)key; }
    // A short sound; the platform's by default.
    virtual void beep();
};

// Installs an answerer (not owned); nullptr restores the screen dialogs. Returns the previous one.
Answerer *setAnswerer(Answerer *answerer);
Answerer *answerer();

// The product name, caption of every message box but the database errors.
QString productCaption();

int message(const MessageRequest &req);
int message(const QString &text, Icon icon, int buttons = Ok, int defaultButton = NoButton,
            const QString &caption = QString());

void showError(const QString &text, const QString &caption = QString());
void showInfo(const QString &text, const QString &caption = QString());
void showWarning(const QString &text, const QString &caption = QString());
// Question with Yes and No; true on Yes. defaultNo preselects No (before destructive actions).
bool askYesNo(const QString &text, bool defaultNo = false, const QString &caption = QString());
// Question with OK and Cancel; true on OK.
bool askOkCancel(const QString &text, const QString &caption = QString());

QString getOpenFileName(const FileRequest &req);
QString getSaveFileName(const FileRequest &req);
QString getExistingDirectory(const FileRequest &req);
bool getText(const InputRequest &req, QString &value);

// A box that stays on the screen without holding up its caller: it runs no event loop of its own,
// so timers and queued work go on while it stands, and it takes no key typed for the window
// below; where a window shows a NoticePlace, the notice stands there instead. A notice under the
// key of one still open changes that one (see NoticeUpdate) and brings it to the front instead
// of opening a second box. Notices stand beside each other, above the window in front and above
// a modal dialog opened after them; the focus stays where it was as one comes, and Enter or Esc
// closes the one the user turns to. For what a running process reports (timing), not for
// questions.
void showNotice(const QString &key, const QString &text, Icon icon = Icon::Warning, const QString &caption = QString(),
                NoticeUpdate update = NoticeUpdate::Replace);
// The text of the notice of that key, when it is still open; nothing otherwise.
void replaceNotice(const QString &key, const QString &text, Icon icon = Icon::Information,
                   const QString &caption = QString());

// A notice that no longer holds, such as one about a capture that has ended, goes unread.
void closeNotice(const QString &key);
// `open` with each paragraph of `added` it does not hold yet, one blank line between paragraphs.
QString AddedNoticeText(const QString &open, const QString &added);

// Shown in the status bar of the window in front, or of the main window when that one has none.
void showStatus(const QString &text);
// A short sound, for something the user should look at without being stopped.
void beep();
// "Datei geschrieben: …" with the file's full path, after a list or an export was written.
void showFileWritten(const QString &fileName);
// How long a status notice stays before the bar shows its own fields again.
constexpr int StatusNoticeMs = 60000;
// A message box takes keys only after this long on the screen: what arrives before was typed for
// the window below it.
constexpr int MessageSettleMs = 300;

// The dialog the screen answerer shows for a file request (Qt's own, not the platform's): a typed
// folder name enters the folder, the default suffix is only given to file names, and the date
// column reads "16.12.2026 14:05".
std::unique_ptr<QFileDialog> makeFileDialog(const FileRequest &req, QWidget *parent = nullptr);

} // namespace UserDialogs
