/*
 * Puts questions, file choices, text input, status lines and notices before the user. The free
 * functions at the end fill a request and pass it to the current Answerer, which is the
 * ScreenAnswerer unless setAnswerer has put another in its place. Questions and file dialogs block
 * until they are answered; notices stay open beside the work, are known by a key, and go into a
 * NoticePlace of a window when one takes them, otherwise into a box of their own. Event filters
 * guard the boxes: one holds back keys typed too early, one gives the focus back, and one moves
 * notices when a modal dialog comes or goes.
 */
#include "platform/UserDialogs.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFontMetrics>
#include <QHash>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace UserDialogs {

namespace {

// Takes a single button bit, not a combination; a value without a button here becomes NoButton,
// which adds nothing when message() collects the set.
QMessageBox::StandardButton toQt(int b)
{
    switch (b) {
    case Ok: return QMessageBox::Ok;
    case Cancel: return QMessageBox::Cancel;
    case Yes: return QMessageBox::Yes;
    case No: return QMessageBox::No;
    case Abort: return QMessageBox::Abort;
    case Retry: return QMessageBox::Retry;
    case Ignore: return QMessageBox::Ignore;
    default: return QMessageBox::NoButton;
    }
}

// A result that is none of these buttons counts as Cancel, so an unclear end of a box is not read
// as consent.
int fromQt(int b)
{
    switch (b) {
    case QMessageBox::Ok: return Ok;
    case QMessageBox::Cancel: return Cancel;
    case QMessageBox::Yes: return Yes;
    case QMessageBox::No: return No;
    case QMessageBox::Abort: return Abort;
    case QMessageBox::Retry: return Retry;
    case QMessageBox::Ignore: return Ignore;
    default: return Cancel;
    }
}

QMessageBox::Icon iconOf(Icon icon)
{
    switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// The fixed pattern does not depend on the machine's language; a time that could not be read
// leaves the column empty.
QString fileDateText(const QDateTime &time)
{
    return time.isValid() ? time.toString(QStringLiteral("dd.MM.yyyy hh:mm")) : QString();
}

// Qt's file model writes sizes, dates and file types in the machine's language, which need not be
// German.
class GermanFileModel final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Replaces only the displayed text of columns 1 (size), 2 (type) and 3 (date). Names, icons,
    // alignment and other roles come from Qt's model unchanged, as does everything while the
    // source is not a QFileSystemModel.
    QVariant data(const QModelIndex &index, int role) const override
    {
        auto *files = qobject_cast<QFileSystemModel *>(sourceModel());
        if (!files || role != Qt::DisplayRole || index.column() < 1 || index.column() > 3)
            return QIdentityProxyModel::data(index, role);
        // The file model knows only its own indexes; one of the proxy's must be mapped before it
        // is asked.
        const QModelIndex source = mapToSource(index);
        if (index.column() == 3)
            return fileDateText(files->lastModified(source));
        // Folders show no size, and their type keeps the text of Qt's model.
        if (files->isDir(source))
            return index.column() == 1 ? QVariant(QString()) : QIdentityProxyModel::data(index, role);
        // 1536 bytes read "1,50 KiB", with the German decimal comma.
        if (index.column() == 1)
            return QLocale(QLocale::German, QLocale::Germany).formattedDataSize(files->size(source));
        // Only the part after the last dot counts: "plan.tar.gz" gives "GZ-Datei", and a name
        // without a suffix gives plain "Datei".
        const QString suffix = files->fileInfo(source).suffix().toUpper();
        return suffix.isEmpty() ? QStringLiteral("Datei") : suffix + QStringLiteral("-Datei");
    }
};

// Qt's dialog gives a typed name the default suffix before it asks whether it is a folder, and it
// asks relative to the working directory: a typed folder name then reads as a missing file.
class FileDialog final : public QFileDialog {
public:
    FileDialog(QWidget *parent, const QString &caption, const QString &directory, const QString &filter)
        : QFileDialog(parent, caption, directory, filter)
    {
        // Must come first: the name field and the list looked up below exist only in Qt's own
        // dialog, not in the platform's.
        setOption(QFileDialog::DontUseNativeDialog, true);
        setProxyModel(new GermanFileModel(this));
        if (QLineEdit *edit = nameEdit())
            edit->installEventFilter(this);
        FitDetailColumns();
    }

    // Reached through the accept button. When the typed name was a folder, the dialog has moved
    // into it and stays open, because the base class is not called.
    void accept() override
    {
        if (!EnterTypedFolder())
            QFileDialog::accept();
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QFileDialog::showEvent(event);
        // The constructor measured a dialog that was not laid out yet; only now does the viewport
        // have the width the name column is reckoned from.
        FitDetailColumns();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The accept button may be disabled for a folder name, so Enter is caught here as well.
        if (event->type() == QEvent::KeyPress && watched == nameEdit()) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Returning true swallows the key; passed on, it could also accept the dialog just
            // after the folder was entered.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && EnterTypedFolder())
                return true;
        }
        return QFileDialog::eventFilter(watched, event);
    }

private:
    // The name is the one Qt gives the field inside its dialog. The result is null when there is
    // no such child, and the callers check for that.
    QLineEdit *nameEdit() const { return findChild<QLineEdit *>(QStringLiteral("fileNameEdit")); }

    // Size, type and date whole and inside the list at the dialog's size; the name takes the rest.
    void FitDetailColumns()
    {
        // The detail view goes by Qt's internal name as well; without it the columns stay as they
        // are.
        auto *view = findChild<QTreeView *>(QStringLiteral("treeView"));
        if (!view)
            return;
        const int margin = 4 * view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, view);
        const QFontMetrics fm = view->fontMetrics();
        QHeaderView *header = view->header();
        // The widths come from sample texts measured in the view's own font, so they follow the
        // user's font size.
        header->resizeSection(1, fm.horizontalAdvance(QStringLiteral("1023,9 KiB")) + margin);
        header->resizeSection(2,
                              std::max(fm.horizontalAdvance(QStringLiteral("Verzeichnis")),
                                       fm.horizontalAdvance(QStringLiteral("WWWW-Datei")))
                                  + margin);
        header->resizeSection(3, fm.horizontalAdvance(QStringLiteral("00.00.0000 00:00")) + margin);
        const int details = header->sectionSize(1) + header->sectionSize(2) + header->sectionSize(3);
        // With a viewport of 700 and details of 300 the name gets 400. In a narrow dialog it keeps
        // the width of ten W, and the columns together may then be wider than the view.
        header->resizeSection(
            0, std::max(fm.horizontalAdvance(QStringLiteral("WWWWWWWWWW")), view->viewport()->width() - details));
    }

    // Moves the dialog into the folder named in the field and returns true; false means that
    // nothing was changed and Qt's usual handling should go on.
    bool EnterTypedFolder()
    {
        QLineEdit *edit = nameEdit();
        // When a folder is being chosen, the typed folder is itself the answer and must reach Qt's
        // accept.
        if (!edit || fileMode() == QFileDialog::Directory)
            return false;
        const QString typed = edit->text().trimmed();
        // Quotes are Qt's notation for several names in one field, which is not a single path to
        // test.
        if (typed.isEmpty() || typed.contains(u'"'))
            return false;
        // Resolved against the folder on show, not the working directory: "Archiv" typed in
        // /data/plans means /data/plans/Archiv. An absolute path stays as typed.
        const QFileInfo info(directory().absoluteFilePath(typed));
        if (!info.isDir())
            return false;
        // The file-type box keeps its choice in the folder entered.
        const QString filter = selectedNameFilter();
        // cleanPath folds the dots: ".." typed in /data/plans gives /data/plans/.. and so /data.
        setDirectory(QDir::cleanPath(info.absoluteFilePath()));
        // Left standing, the folder's name would be taken as a file name at the next accept.
        edit->clear();
        if (!filter.isEmpty())
            selectNameFilter(filter);
        return true;
    }
};

// Drops the keys that reach a box before it has been on the screen for MessageSettleMs: a space
// typed for the next field would otherwise press the box's button unread.
class SettledKeysOnly final : public QObject {
public:
    // Has to exist before the box is shown, since the clock starts with the box's Show event;
    // until then keys count as too early.
    explicit SettledKeysOnly(QWidget *box, QObject *parent = nullptr, KeyNotTaken notTaken = {})
        : QObject(parent), m_box(box), m_notTaken(std::move(notTaken))
    {
        // Installed on the application because keys go to the focused child, such as a button, and
        // a filter on the box alone would see them too late.
        qApp->installEventFilter(this);
    }
    ~SettledKeysOnly() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            // Only the first Show starts the clock. A notice that is moved under another parent is
            // shown again but does not become deaf to keys a second time.
            if (watched == m_box && !m_shown.isValid())
                m_shown.start();
            return false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut: break;
        default: return false;
        }
        auto *w = qobject_cast<QWidget *>(watched);
        // Keys for other windows pass untouched, so a notice does not block typing in the window
        // behind it.
        if (!w || (w != m_box && !m_box->isAncestorOf(w)))
            return false;
        const bool settled = m_shown.isValid() && m_shown.elapsed() >= MessageSettleMs;
        // Told once, where the key arrives first: an unused key goes on up to the box.
        if (event->type() == QEvent::KeyPress && m_notTaken
            && w == (m_box->focusWidget() ? m_box->focusWidget() : m_box)) {
            // The callback gets the key even when it is dropped below, so the caller can still
            // make use of what was typed.
            const auto *k = static_cast<QKeyEvent *>(event);
            // A settled box has no use for a digit; it drops nothing else unread.
            if (!settled || (k->text().size() == 1 && k->text().at(0).isDigit()))
                m_notTaken(k->key(), k->text());
        }
        if (settled)
            return false;
        event->accept(); // an accepted override keeps the key from any shortcut as well
        return true;
    }

private:
    QWidget *m_box;
    KeyNotTaken m_notTaken;
    QElapsedTimer m_shown;
};

// A notice comes without the focus. Where the platform activates a window as it shows, the window
// that was active gets it back at once; the user who turns to the notice later keeps it there.
class ShownWithoutFocus final : public QObject {
public:
    explicit ShownWithoutFocus(QWidget *box) : QObject(box), m_box(box) { box->installEventFilter(this); }

protected:
    // Show remembers which window was active; an activation of the box within MessageSettleMs
    // after that sends the focus back there.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_box)
            return false;
        if (event->type() == QEvent::Show) {
            QWidget *active = QApplication::activeWindow();
            // If the box is already active at this point there is no other window to return to,
            // and null switches the return off.
            m_previous = active != m_box ? active : nullptr;
            m_shown.start();
        } else if (event->type() == QEvent::WindowActivate && m_previous && m_shown.elapsed() < MessageSettleMs) {
            // Cleared before use, so the focus is given back once per showing and a later turn to
            // the notice stands. The activation itself waits for the event loop, and with the
            // window as context it is dropped if that window is gone by then.
            QWidget *back = m_previous;
            m_previous = nullptr;
            // A dialog opened meanwhile is where the keys go now.
            QTimer::singleShot(0, back, [back] {
                QWidget *modal = QApplication::activeModalWidget();
                (modal && modal->objectName() != QStringLiteral("Notice") ? modal : back)->activateWindow();
            });
        }
        return false;
    }

private:
    QWidget *m_box;
    // A guarded pointer, because the window may be destroyed while the notice is open.
    QPointer<QWidget> m_previous;
    QElapsedTimer m_shown;
};

// Looks the bar up instead of calling QMainWindow::statusBar(), which would create one. Only
// direct children count, so a bar inside an embedded widget is not taken for the window's own.
QStatusBar *ownStatusBar(QWidget *window)
{
    return window ? window->findChild<QStatusBar *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// A dialog in front usually has no bar, so a main window's serves instead. With none at all the
// result is null and the status text is dropped.
QStatusBar *frontStatusBar()
{
    if (QStatusBar *bar = ownStatusBar(QApplication::activeWindow()))
        return bar;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(w))
            if (QStatusBar *bar = ownStatusBar(w))
                return bar;
    return nullptr;
}

// Answers on the screen. Questions live on the stack for the length of one exec(); notices live on
// in m_notices and delete themselves when closed.
class ScreenAnswerer final : public Answerer {
public:
    int message(const MessageRequest &req) override
    {
        // Over the window in front: a progress window kept on top would otherwise hide the question.
        QWidget *over =
            QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
        QMessageBox box(over);
        // Without the same hint the box would open behind a window that is kept on top, and that
        // window would seem to hang while the box waits.
        if (over && over->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.setWindowTitle(req.caption);
        box.setText(QString(req.text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        box.setIcon(iconOf(req.icon));
        QMessageBox::StandardButtons buttons;
        // Walks the bits from Ok up to Ignore, so the button constants must stay single bits with
        // these two as lowest and highest. Yes | No takes two passes into the set.
        for (int b = Ok; b <= Ignore; b <<= 1)
            if (req.buttons & b)
                buttons |= toQt(b);
        box.setStandardButtons(buttons);
        // With NoButton the choice of the default is left to Qt.
        if (req.defaultButton != NoButton)
            box.setDefaultButton(toQt(req.defaultButton));
        // Declared after the box, so it is destroyed first and its filter does not meet a dead
        // box.
        SettledKeysOnly guard(&box, nullptr, req.keyNotTaken);
        return fromQt(box.exec());
    }

    // An empty string means cancelled. Only the first selected file is returned.
    QString file(const FileRequest &req) override
    {
        const std::unique_ptr<QFileDialog> dlg = makeFileDialog(req, QApplication::activeWindow());
        if (dlg->exec() != QDialog::Accepted || dlg->selectedFiles().isEmpty())
            return QString();
        return dlg->selectedFiles().constFirst();
    }

    bool input(const InputRequest &req, QString &value) override
    {
        bool ok = false;
        const QString v = QInputDialog::getText(QApplication::activeWindow(), req.caption, req.prompt,
                                                QLineEdit::Normal, req.value, &ok);
        // On cancel the caller's value keeps its old text; an empty text that was confirmed is
        // still an answer and returns true.
        if (ok)
            value = v;
        return ok;
    }

    void status(const QString &text) override
    {
        if (QStatusBar *bar = frontStatusBar())
            bar->showMessage(text, StatusNoticeMs);
    }

    void closeNotice(const QString &key) override
    {
        // take() drops the entry as well, so the next notice of this key opens a new box. The
        // pointer is null if the user closed the box before.
        if (const QPointer<QMessageBox> box = m_notices.take(key))
            box->close();
        // Hidden places are told too: one may still hold the notice although it takes no new ones
        // at the moment.
        for (NoticePlace *place : noticePlaces())
            place->closeNotice(key);
    }

    // Goes to a NoticePlace when one takes notices now, otherwise to the box kept under the key.
    // ReplaceOnly changes a box that is open but does not open one.
    void notice(const QString &key, const MessageRequest &req, NoticeUpdate update) override
    {
        if (NoticePlace *place = shownNoticePlace()) {
            // A box of the key still open from before goes into the place with it.
            if (const QPointer<QMessageBox> open = m_notices.take(key)) {
                // The old text goes in first, so that Add then has something to append to. Caption
                // and icon are those of the new request.
                MessageRequest was = req;
                was.text = open->text();
                place->notice(key, was, NoticeUpdate::Replace);
                open->close();
            }
            place->notice(key, req, update);
            return;
        }
        // A reference into the hash, so the new box below is stored by assigning to it. The entry
        // is null for a new key and also after the user closed the key's box, and both count as
        // new.
        QPointer<QMessageBox> &box = m_notices[key];
        const QString text = QString(req.text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
        const bool isNew = !box;
        if (isNew) {
            if (update == NoticeUpdate::ReplaceOnly)
                return;
            box = new QMessageBox(noticeParent());
            // More than a label: the choice of parents, the focus return and ModalWatch recognise
            // notices by this name.
            box->setObjectName(QStringLiteral("Notice"));
            // Closing deletes the box, which turns its pointer in m_notices to null.
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setAttribute(Qt::WA_ShowWithoutActivating);
            box->setWindowModality(Qt::NonModal);
            box->setStandardButtons(QMessageBox::Ok);
            // Both helpers are children of the box and are deleted with it.
            new SettledKeysOnly(box, box);
            new ShownWithoutFocus(box);
            m_modals.watch();
        }
        box->setWindowTitle(req.caption);
        // Both texts have plain line ends here, so AddedNoticeText joins them with "\n\n".
        box->setText(update == NoticeUpdate::Add && !isNew ? AddedNoticeText(box->text(), text) : text);
        box->setIcon(iconOf(req.icon));
        if (isNew) {
            // The size must be settled first, because FreePlace reckons with the box's width and
            // height. An existing box is not placed again and stays where the user put it.
            box->adjustSize();
            box->move(FreePlace(box));
        }
        box->show();
        box->raise();
    }

private:
    // Gathered afresh on each call, since windows and their places come and go. The search goes by
    // dynamic_cast through the widgets inside the top-level ones.
    static QList<NoticePlace *> noticePlaces()
    {
        QList<NoticePlace *> places;
        for (QWidget *top : QApplication::topLevelWidgets())
            for (QWidget *w : top->findChildren<QWidget *>())
                if (auto *place = dynamic_cast<NoticePlace *>(w))
                    places << place;
        return places;
    }

    static NoticePlace *shownNoticePlace()
    {
        for (NoticePlace *place : noticePlaces())
            if (place->takesNotices())
                return place;
        return nullptr;
    }

    // Falls back to the active window when there is no main window, so the result may be null.
    static QWidget *mainWindow()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow *>(w))
                return w;
        return QApplication::activeWindow();
    }

    // Above the modal dialog in front, or the main window, which outlives the dialog that may be
    // in front now.
    static QWidget *noticeParent()
    {
        QWidget *modal = QApplication::activeModalWidget();
        return modal && modal->objectName() != QStringLiteral("Notice") ? modal : mainWindow();
    }

    // Skips entries whose box was closed or is hidden; their places on the screen are free again.
    QList<QMessageBox *> openNotices() const
    {
        QList<QMessageBox *> open;
        for (const QPointer<QMessageBox> &b : m_notices)
            if (b && b->isVisible())
                open << b;
        return open;
    }

    // Down the right side of the window, below the notices already there: none hides another.
    QPoint FreePlace(QMessageBox *box) const
    {
        QWidget *over = mainWindow();
        // Without a window the notices line up along the right side of the screen.
        const QRect area = over ? over->frameGeometry() : box->screen()->availableGeometry();
        constexpr int Gap = 8;
        int y = area.top() + 4 * Gap;
        // Takes the lowest bottom edge. With the window's top at 100, y starts at 132; a notice
        // ending at 220 pushes it to 228.
        for (QMessageBox *other : openNotices())
            if (other != box)
                y = std::max(y, other->frameGeometry().bottom() + Gap);
        // With a right edge of 1000 and a box 300 wide, x is 1000 - 300 - 16 = 684.
        QPoint at(area.right() - box->frameGeometry().width() - 2 * Gap, y);
        const QRect screen = box->screen()->availableGeometry();
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // does not allow. A box wider than the screen then starts at its left edge.
        at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() - box->width())));
        at.setY(std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() - box->height())));
        return at;
    }

    // A modal dialog opened while notices stand would hide them and take their keys and clicks:
    // they move above it while it is open, and back above the main window when it goes.
    class ModalWatch final : public QObject {
    public:
        explicit ModalWatch(ScreenAnswerer &owner) : m_owner(owner) { }
        // Called for each new box but installs the filter only once; before the first box there is
        // nothing to watch.
        void watch()
        {
            if (!m_installed)
                qApp->installEventFilter(this);
            m_installed = true;
        }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // The filter sees the events of the whole application, so the others leave here at
            // once.
            if (event->type() != QEvent::Show && event->type() != QEvent::Hide)
                return false;
            auto *w = qobject_cast<QWidget *>(watched);
            // Only windows other than notices matter. For Hide the modal state is not asked:
            // whether a notice hangs under the closing window decides below.
            if (!w || !w->isWindow() || w->objectName() == QStringLiteral("Notice")
                || (event->type() == QEvent::Show && !w->isModal()))
                return false;
            // Works on a list of its own, so hiding and showing boxes in MoveUnder does not
            // disturb the loop.
            for (QMessageBox *box : m_owner.openNotices()) {
                if (event->type() == QEvent::Show && box->parentWidget() != w)
                    MoveUnder(box, w);
                else if (event->type() == QEvent::Hide && box->parentWidget() == w)
                    MoveUnder(box, noticeParentBesides(w));
            }
            // Only watches: the event goes on to the window as usual.
            return false;
        }

    private:
        // The window the closing dialog stood over, when it still stands.
        static QWidget *noticeParentBesides(QWidget *closing)
        {
            // window() is needed because a dialog's parent may be a widget deep inside the window
            // it stands over.
            QWidget *below = closing->parentWidget() ? closing->parentWidget()->window() : nullptr;
            return below && below->isVisible() && below->objectName() != QStringLiteral("Notice") ? below
                                                                                                  : mainWindow();
        }
        static void MoveUnder(QMessageBox *box, QWidget *parent)
        {
            // Nothing to do without a parent, and a box cannot be its own; the last test spares a
            // needless hide and show.
            if (!parent || parent == box || box->parentWidget() == parent)
                return;
            // setParent hides the box and may lose its position, so that is kept, set again and
            // the box shown anew. Passing the flags keeps it a window instead of a child drawn
            // inside the parent.
            const QPoint at = box->pos();
            box->setParent(parent, box->windowFlags());
            box->move(at);
            box->show();
            box->raise();
        }

        ScreenAnswerer &m_owner;
        bool m_installed = false;
    };

    // The boxes by key. They delete themselves on closing, so an entry may be null and has to be
    // tested before use.
    QHash<QString, QPointer<QMessageBox>> m_notices;
    ModalWatch m_modals{*this};
};

// Built at the first call, not at program start.
ScreenAnswerer &screenAnswerer()
{
    static ScreenAnswerer a;
    return a;
}

// Null stands for the screen. The object is not owned here and must outlive its time as answerer.
Answerer *g_answerer = nullptr;

} // namespace

// Builds the dialog without showing it. The mode comes first, then the proposed name, the suffix
// rules and the label of the accept button.
std::unique_ptr<QFileDialog> makeFileDialog(const FileRequest &req, QWidget *parent)
{
    // Qt's own dialog, so that a relabelled accept button shows as asked.
    auto dlg = std::make_unique<FileDialog>(parent, req.caption, req.directory, req.filter);
    switch (req.kind) {
    case FileRequest::Open:
        dlg->setAcceptMode(QFileDialog::AcceptOpen);
        dlg->setFileMode(QFileDialog::ExistingFile);
        break;
    case FileRequest::Save:
        dlg->setAcceptMode(QFileDialog::AcceptSave);
        dlg->setFileMode(QFileDialog::AnyFile);
        if (!req.confirmOverwrite)
            dlg->setOption(QFileDialog::DontConfirmOverwrite, true);
        break;
    case FileRequest::Directory:
        dlg->setFileMode(QFileDialog::Directory);
        dlg->setOption(QFileDialog::ShowDirsOnly, true);
        break;
    }
    if (!req.fileName.isEmpty())
        dlg->selectFile(req.fileName);
    // A folder has no suffix: Qt would give one to the typed folder name.
    if (!req.defaultSuffix.isEmpty() && req.kind != FileRequest::Directory)
        dlg->setDefaultSuffix(req.defaultSuffix);
    if (!req.filterSuffixes.isEmpty() && req.kind != FileRequest::Directory) {
        // Suffixes belong to filters by position. With the filters "Text (*.txt)" and "Tabelle
        // (*.csv)" and the suffixes txt and csv, choosing the second filter finds index 1 and sets
        // csv.
        const QStringList filters = dlg->nameFilters();
        const QStringList suffixes = req.filterSuffixes;
        // The first suffix holds until a filter is chosen, and replaces a defaultSuffix set above.
        dlg->setDefaultSuffix(suffixes.first());
        QFileDialog *d = dlg.get();
        QObject::connect(d, &QFileDialog::filterSelected, d, [d, filters, suffixes](const QString &filter) {
            const qsizetype i = filters.indexOf(filter);
            // A filter that is not in the list, or has no suffix at its position, leaves the last
            // suffix in force.
            if (i >= 0 && i < suffixes.size())
                d->setDefaultSuffix(suffixes.at(i));
        });
    }
    if (!req.acceptLabel.isEmpty())
        dlg->setLabelText(QFileDialog::Accept, req.acceptLabel);
    return dlg;
}

// Returns the one before, so that a caller can put it back afterwards; null brings the screen
// back.
Answerer *setAnswerer(Answerer *a)
{
    Answerer *prev = g_answerer;
    g_answerer = a;
    return prev;
}

Answerer *answerer() { return g_answerer ? g_answerer : &screenAnswerer(); }

QString productCaption() { return QStringLiteral("Torvana"); }

// Works on a copy, so that an empty caption can be filled without touching the caller's request.
int message(const MessageRequest &req)
{
    MessageRequest r = req;
    if (r.caption.isEmpty())
        r.caption = productCaption();
    return answerer()->message(r);
}

// Packs loose arguments into a request; the overload above then fills in the caption.
int message(const QString &text, Icon icon, int buttons, int defaultButton, const QString &caption)
{
    MessageRequest r;
    r.caption = caption;
    r.text = text;
    r.icon = icon;
    r.buttons = buttons;
    r.defaultButton = defaultButton;
    return message(r);
}

void showError(const QString &text, const QString &caption) { message(text, Icon::Error, Ok, NoButton, caption); }
void showInfo(const QString &text, const QString &caption) { message(text, Icon::Information, Ok, NoButton, caption); }
void showWarning(const QString &text, const QString &caption) { message(text, Icon::Warning, Ok, NoButton, caption); }

// Anything but Yes counts as no. defaultNo puts the default on No, so that Enter does not confirm.
bool askYesNo(const QString &text, bool defaultNo, const QString &caption)
{
    return message(text, Icon::Question, Yes | No, defaultNo ? No : Yes, caption) == Yes;
}

bool askOkCancel(const QString &text, const QString &caption)
{
    return message(text, Icon::Question, Ok | Cancel, Ok, caption) == Ok;
}

// Sets the kind itself, as do the next two functions, so whatever kind the caller left in the
// request has no effect.
QString getOpenFileName(const FileRequest &req)
{
    FileRequest r = req;
    r.kind = FileRequest::Open;
    return answerer()->file(r);
}

QString getSaveFileName(const FileRequest &req)
{
    FileRequest r = req;
    r.kind = FileRequest::Save;
    return answerer()->file(r);
}

QString getExistingDirectory(const FileRequest &req)
{
    FileRequest r = req;
    r.kind = FileRequest::Directory;
    return answerer()->file(r);
}

// The answerer writes to value directly; the caption is filled in as for messages.
bool getText(const InputRequest &req, QString &value)
{
    InputRequest r = req;
    if (r.caption.isEmpty())
        r.caption = productCaption();
    return answerer()->input(r, value);
}

void showStatus(const QString &text) { answerer()->status(text); }

void beep() { answerer()->beep(); }

// ScreenAnswerer has no beep of its own, so on the screen this one sounds.
void Answerer::beep() { QApplication::beep(); }

namespace {

// Sets no buttons: a notice box brings its own Ok.
MessageRequest noticeRequest(const QString &text, Icon icon, const QString &caption)
{
    MessageRequest r;
    r.caption = caption.isEmpty() ? productCaption() : caption;
    r.text = text;
    r.icon = icon;
    return r;
}

} // namespace

void showNotice(const QString &key, const QString &text, Icon icon, const QString &caption, NoticeUpdate update)
{
    answerer()->notice(key, noticeRequest(text, icon, caption), update);
}

// Changes a notice that still stands; one the user has closed does not come back.
void replaceNotice(const QString &key, const QString &text, Icon icon, const QString &caption)
{
    answerer()->notice(key, noticeRequest(text, icon, caption), NoticeUpdate::ReplaceOnly);
}

void closeNotice(const QString &key) { answerer()->closeNotice(key); }

// Appends to the open text those paragraphs it does not have yet, so a notice that is reported
// again does not grow. Paragraphs are parted by an empty line.
QString AddedNoticeText(const QString &open, const QString &added)
{
    if (open.isEmpty())
        return added;
    // If either text has Windows line ends, the separator has them too.
    const QString sep = open.contains(QLatin1String("\r\n")) || added.contains(QLatin1String("\r\n"))
        ? QStringLiteral("\r\n\r\n")
        : QStringLiteral("\n\n");
    QString text = open;
    // The separators around both sides make whole paragraphs match, so "A" is not found inside
    // "AB". "A", "B" with "B", "C" added gives "A", "B", "C"; as text grows in the loop, a repeat
    // within the added text is dropped too.
    for (const QString &paragraph : added.split(sep, Qt::SkipEmptyParts))
        if (!(sep + text + sep).contains(sep + paragraph + sep))
            text += sep + paragraph;
    return text;
}

void showFileWritten(const QString &fileName)
{
    // The platform lies below the message table; its texts carry a context of their own.
    const QString text = QCoreApplication::translate("UserDialogs", "Datei geschrieben: %1");
    // The full path is shown, so a relative name also tells where the file went.
    showStatus(text.arg(QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath())));
}

} // namespace UserDialogs
