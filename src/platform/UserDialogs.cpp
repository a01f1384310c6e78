#include "platform/UserDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace UserDialogs {

namespace {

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

class ScreenAnswerer final : public Answerer {
public:
    int message(const MessageRequest &req) override
    {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(req.caption);
        box.setText(QString(req.text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        switch (req.icon) {
        case Icon::Information: box.setIcon(QMessageBox::Information); break;
        case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
        case Icon::Error: box.setIcon(QMessageBox::Critical); break;
        case Icon::Question: box.setIcon(QMessageBox::Question); break;
        case Icon::None: break;
        }
        QMessageBox::StandardButtons buttons;
        for (int b = Ok; b <= Ignore; b <<= 1)
            if (req.buttons & b)
                buttons |= toQt(b);
        box.setStandardButtons(buttons);
        if (req.defaultButton != NoButton)
            box.setDefaultButton(toQt(req.defaultButton));
        return fromQt(box.exec());
    }

    QString file(const FileRequest &req) override
    {
        QFileDialog dlg(QApplication::activeWindow(), req.caption, req.directory, req.filter);
        // Qt's own dialog, so that a relabelled accept button shows as asked.
        dlg.setOption(QFileDialog::DontUseNativeDialog, true);
        switch (req.kind) {
        case FileRequest::Open:
            dlg.setAcceptMode(QFileDialog::AcceptOpen);
            dlg.setFileMode(QFileDialog::ExistingFile);
            break;
        case FileRequest::Save:
            dlg.setAcceptMode(QFileDialog::AcceptSave);
            dlg.setFileMode(QFileDialog::AnyFile);
            if (!req.confirmOverwrite)
                dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
            break;
        case FileRequest::Directory:
            dlg.setFileMode(QFileDialog::Directory);
            dlg.setOption(QFileDialog::ShowDirsOnly, true);
            break;
        }
        if (!req.fileName.isEmpty())
            dlg.selectFile(req.fileName);
        if (!req.defaultSuffix.isEmpty())
            dlg.setDefaultSuffix(req.defaultSuffix);
        if (!req.filterSuffixes.isEmpty()) {
            const QStringList filters = dlg.nameFilters();
            dlg.setDefaultSuffix(req.filterSuffixes.first());
            QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&](const QString &filter) {
                const qsizetype i = filters.indexOf(filter);
                if (i >= 0 && i < req.filterSuffixes.size())
                    dlg.setDefaultSuffix(req.filterSuffixes.at(i));
            });
        }
        if (!req.acceptLabel.isEmpty())
            dlg.setLabelText(QFileDialog::Accept, req.acceptLabel);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return QString();
        return dlg.selectedFiles().constFirst();
    }

    bool input(const InputRequest &req, QString &value) override
    {
        bool ok = false;
        const QString v = QInputDialog::getText(QApplication::activeWindow(), req.caption, req.prompt,
                                                QLineEdit::Normal, req.value, &ok);
        if (ok)
            value = v;
        return ok;
    }
};

ScreenAnswerer &screenAnswerer()
{
    static ScreenAnswerer a;
    return a;
}

Answerer *g_answerer = nullptr;

} // namespace

Answerer *setAnswerer(Answerer *a)
{
    Answerer *prev = g_answerer;
    g_answerer = a;
    return prev;
}

Answerer *answerer()
{
    return g_answerer ? g_answerer : &screenAnswerer();
}

QString productCaption()
{
    return QStringLiteral("Torvana");
}

int message(const MessageRequest &req)
{
    MessageRequest r = req;
    if (r.caption.isEmpty())
        r.caption = productCaption();
    return answerer()->message(r);
}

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

bool askYesNo(const QString &text, bool defaultNo, const QString &caption)
{
    return message(text, Icon::Question, Yes | No, defaultNo ? No : Yes, caption) == Yes;
}

bool askOkCancel(const QString &text, const QString &caption)
{
    return message(text, Icon::Question, Ok | Cancel, Ok, caption) == Ok;
}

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

bool getText(const InputRequest &req, QString &value)
{
    InputRequest r = req;
    if (r.caption.isEmpty())
        r.caption = productCaption();
    return answerer()->input(r, value);
}

} // namespace UserDialogs
