#pragma once
// Small helpers without program state: file names and file operations, a few text functions,
// combo boxes, grids and tree views, the system's HTTP proxy and the list of serial ports.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <stdexcept>

class QComboBox;
class QLineEdit;
class QTableView;
class QTreeWidgetItem;

// A file operation that failed; the text names the file and the reason.
class EFileError : public std::runtime_error {
public:
    explicit EFileError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) { }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// ---- files -----------------------------------------------------------------------------------

// The folder part of a path, without a trailing separator ("/" and "\" both separate; "C:" alone
// for a file at a drive root, "/" for a file at the root); empty text when the path has no folder.
QString ExtractDir(const QString &path);

// Both name one existing file, by device and inode: another spelling, a link or a name in other
// letter case on a file system that ignores case is recognised; a missing file is never the same.
bool IsSameFile(const QString &a, const QString &b);

// "Jet" or "ACE" when the file begins as an Access database of the earlier versions does (the
// engine's name at byte 4 of the first page); empty for every other file.
QString AccessDatabaseFormat(const QString &path);
QString AccessDatabaseFormat(QByteArrayView header);

// Copies source over target. Nothing happens when both name the same file (by another spelling,
// a link, or a name in other letter case on a file system that ignores case). The copy goes to a
// temporary file in the target's folder that then replaces the target, so a failed copy leaves
// the target as it was, and the source is never touched. Throws EFileError.
void CopyFileTo(const QString &source, const QString &target);

// Before a database file is put in place under `target` (new, saved as, copied, rescued): a
// rollback journal left beside that name by a crash during a write would be played into the new
// file at its first open. Removes it; throws EFileError, and the file must not go there, when it
// stays.
void RemoveStaleJournal(const QString &target);

// Size in bytes; 0 when the file does not exist or is a folder.
qint64 FileSizeOf(const QString &fileName);

// The file's lines (UTF-8), each followed by CR LF; then the file is deleted (a failure to delete
// is ignored). Throws EFileError when the file cannot be read.
QString ReadAndDeleteTextFile(const QString &fileName);

// False for the characters a file name must not hold: control characters, " * / : < > ? \ |
// and the Windows-1252 characters 127 to 130, 132 to 151, 154 to 156 and 255.
bool IsSafeFileNameChar(QChar c);
// The text without those characters, kept in order. A result of dots alone ("." or "..") is
// returned as empty text, so that the result is always a plain file name or nothing.
QString SafeFileName(const QString &text);
// True when the name can stand as one file name as it is: not empty, no path, no "." or "..",
// nothing SafeFileName would remove.
bool IsPlainFileName(const QString &name);

// ---- texts -----------------------------------------------------------------------------------

// Index of the first item that starts with text (ignoring case) followed by a blank or the end
// of the item; -1 when none.
int IndexOfPrefix(const QStringList &items, const QString &text);
// False when text is shorter than ending; an empty ending is always found.
bool EndsWith(const QString &text, const QString &ending, bool ignoreCase);
// Field n (from 0) of text split at separator; empty text when there are fewer fields.
QString NthField(const QString &text, const QString &separator, int n);

// Fixed-width buffers: write count characters from pos on and return the position behind the
// last one written. Nothing is written past the buffer's end or beyond the source; count 0 or
// less writes nothing.
qsizetype MoveChars(QByteArray &buffer, qsizetype pos, QByteArrayView source, qsizetype count);
qsizetype FillChars(QByteArray &buffer, qsizetype pos, char ch, qsizetype count);
qsizetype MoveChars(QString &buffer, qsizetype pos, QStringView source, qsizetype count);
qsizetype FillChars(QString &buffer, qsizetype pos, QChar ch, qsizetype count);

// ---- controls --------------------------------------------------------------------------------
// Combo items of the form number + " - " + name (classes, teams).

// The name part of an item: behind the first " - ", or the whole item without one.
QString ComboNameOf(const QString &item);
// The shown text without a leading number and " - " (only digits before " - " count as one).
QString ComboItemNameOf(const QString &shownText);

// Index of the first item whose name part equals name exactly; -1 when none.
int ComboIndexOfName(const QComboBox *combo, const QString &name);
// ComboItemNameOf the combo's shown text.
QString ComboItemName(const QComboBox *combo);

// Scrolls the selected row into view: a row above the visible ones becomes the top row, a row
// below them the bottom row. Nothing without a selected row.
void GridScrollToSelection(QTableView *grid);

bool IsNodeChecked(const QTreeWidgetItem *node);
void SetNodeChecked(QTreeWidgetItem *node, bool checked);

// ---- system ----------------------------------------------------------------------------------

struct ProxySetting {
    QString host;
    quint16 port = 0;
};
// A proxy server text ("host:port", or "http=host:port;https=..." lists) as the settings take it:
// disabled, no port or no host give empty host and port 0.
ProxySetting ParseProxyServer(bool enabled, const QString &server);
// Fills the two fields from the system's HTTP proxy (empty host and 0 when there is none).
void ProxyFromSystem(QLineEdit *hostField, QLineEdit *portField);

// Replaces the list with the machine's serial ports (device paths, sorted); a machine without
// serial ports leaves the list as it was.
void ListSerialPorts(QStringList &list);
