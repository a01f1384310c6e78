/*
 * Stateless helpers for files, texts, controls and system settings. Copying, journal removal and
 * reading a text file throw EFileError with the path and the reason, while the lookups and
 * conversions answer a miss with -1, an empty text or 0. The file name functions rest on one
 * character test, the combo functions on one separator, and the fixed-width writers on two
 * templates whose returned position serves as the start of the next write.
 */
#include "core/FileUtils.h"
#include "core/ResourceStrings.h"

#include "platform/IoErrorText.h"
#include "platform/SafeFile.h"
#include "platform/SerialPorts.h"
#include "platform/SystemProxy.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// The blanks belong to the separator, so a hyphenated name such as "Nord-West" is not split.
const QLatin1String kComboSeparator(" - ");

// Both kinds separate on every platform, so a Windows path is also taken apart on Unix.
bool isSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

QString fileError(const QString &path, const QString &reason)
{
    return QDir::toNativeSeparators(path) + QLatin1String(": ") + reason;
}

// Unicode forms of the Windows-1252 codes 127-130, 132-151, 154-156 and 255.
bool isRefused1252(char16_t u)
{
    switch (u) {
    case 0x007F:
    case 0x20AC:
    case 0x0081:
    case 0x201A: // 127-130
    case 0x201E:
    case 0x2026:
    case 0x2020:
    case 0x2021:
    case 0x02C6:
    case 0x2030: // 132-137
    case 0x0160:
    case 0x2039:
    case 0x0152:
    case 0x008D:
    case 0x017D:
    case 0x008F: // 138-143
    case 0x0090:
    case 0x2018:
    case 0x2019:
    case 0x201C:
    case 0x201D:
    case 0x2022: // 144-149
    case 0x2013:
    case 0x2014: // 150-151
    case 0x0161:
    case 0x203A:
    case 0x0153: // 154-156
    case 0x00FF: // 255
        return true;
    default: return false;
    }
}

// Clamps to the smallest of count, source length and room left: 5 characters at position 8 of a
// 10-character buffer write 2 and return 10. A position outside the buffer comes back unchanged; a
// negative count makes n negative, which the final max turns into no movement.
template<typename Buffer, typename Source>
qsizetype moveInto(Buffer &buffer, qsizetype pos, const Source &source, qsizetype count)
{
    if (pos < 0 || pos > buffer.size())
        return pos;
    const qsizetype n = std::min({count, qsizetype(source.size()), buffer.size() - pos});
    for (qsizetype i = 0; i < n; ++i)
        buffer[pos + i] = source[i];
    return pos + std::max<qsizetype>(n, 0);
}

// Same clamping as moveInto, without a source length to respect.
template<typename Buffer, typename Char>
qsizetype fillInto(Buffer &buffer, qsizetype pos, Char ch, qsizetype count)
{
    if (pos < 0 || pos > buffer.size())
        return pos;
    const qsizetype n = std::min(count, buffer.size() - pos);
    for (qsizetype i = 0; i < n; ++i)
        buffer[pos + i] = ch;
    return pos + std::max<qsizetype>(n, 0);
}

} // namespace

// ---- files -----------------------------------------------------------------------------------

QString ExtractDir(const QString &path)
{
    qsizetype i = path.size() - 1;
    while (i >= 0 && !isSeparator(path.at(i)) && !(i == 1 && path.at(i) == QLatin1Char(':')))
        --i;
    if (i < 0)
        return QString();
    // A lone leading separator is the root only for "/"; a leading "\" gives empty text.
    if (i == 0)
        return path.at(0) == QLatin1Char('/') ? QStringLiteral("/") : QString();
    QString dir = path.left(i);
    // A doubled separator leaves one at the end: "a//b" is cut to "a/" and then to "a". Behind a
    // drive colon it stays, so "C:\\x" gives "C:\".
    if (dir.size() > 1 && isSeparator(dir.back()) && dir.at(dir.size() - 2) != QLatin1Char(':'))
        dir.chop(1);
    return dir;
}

bool IsSameFile(const QString &a, const QString &b)
{
    // The existence check comes first because two missing files would otherwise both have an empty
    // canonical path and compare as equal.
    const QFileInfo fa(a), fb(b);
    if (!fa.exists() || !fb.exists())
        return false;
#ifdef Q_OS_UNIX
    struct stat sa, sb;
    if (::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
#endif
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    // Reached on systems without inodes, or on Unix when a stat call fails; the canonical path has
    // links and relative parts resolved.
    return fa.canonicalFilePath().compare(fb.canonicalFilePath(), cs) == 0;
}

QString AccessDatabaseFormat(QByteArrayView header)
{
    static constexpr char kMagic[4] = {0, 1, 0, 0};
    // 20 bytes are the 4 leading ones plus the 16 compared below: "Standard Jet DB" has 15
    // characters and its closing zero byte. The size check also keeps first() and sliced() within
    // the view.
    if (header.size() < 20 || header.first(4) != QByteArrayView(kMagic, 4))
        return QString();
    for (const char *engine : {"Jet", "ACE"}) {
        const QByteArray text = QByteArray("Standard ") + engine + " DB";
        if (header.sliced(4, 16) == text + '\0')
            return QLatin1String(engine);
    }
    return QString();
}

QString AccessDatabaseFormat(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // The view points into the temporary array from read(), which lives until the end of this
    // statement. A shorter file yields fewer bytes and is turned down by the size check.
    return AccessDatabaseFormat(QByteArrayView(f.read(20)));
}

void CopyFileTo(const QString &source, const QString &target)
{
    if (IsSameFile(source, target))
        return;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw EFileError(fileError(source, IoErrorText::File(in.error(), errno, in.errorString())));
    TSafeFile out(target);
    if (!out.Open())
        throw EFileError(fileError(target, out.ErrorString()));
    // One MiB at a time, so memory use does not grow with the file. The buffer can start
    // uninitialized because only the n bytes just read are passed on.
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(chunk.data(), chunk.size());
        if (n < 0) {
            // Taken before Cancel, whose own file operations could overwrite errno.
            const int sysError = errno;
            out.Cancel();
            throw EFileError(fileError(source, IoErrorText::File(QFileDevice::ReadError, sysError, in.errorString())));
        }
        if (n == 0)
            break;
        if (!out.Write(QByteArrayView(chunk.constData(), n)))
            throw EFileError(fileError(target, out.ErrorString()));
    }
    // Until this succeeds the target still has its old content, so a failure here has to be
    // reported like a failed write.
    if (!out.Commit())
        throw EFileError(fileError(target, out.ErrorString()));
}

void RemoveStaleJournal(const QString &target)
{
    const QString journal = target + QStringLiteral("-journal");
    QFile f(journal);
    if (!QFileInfo::exists(journal) || f.remove())
        return;
    // Kept before the message is built, since the calls in between may change errno.
    const int sysError = errno;
    throw EFileError(LoadStrFmt(Msg::JournalBleibt,
                                {QDir::toNativeSeparators(target), QDir::toNativeSeparators(journal),
                                 IoErrorText::File(f.error(), sysError, f.errorString())}));
}

qint64 FileSizeOf(const QString &fileName)
{
    const QFileInfo fi(fileName);
    return fi.exists() && !fi.isDir() ? fi.size() : 0;
}

QString ReadAndDeleteTextFile(const QString &fileName)
{
    QString result;
    {
        QFile f(fileName);
        if (!f.open(QIODevice::ReadOnly))
            throw EFileError(fileError(fileName, IoErrorText::File(f.error(), errno, f.errorString())));
        const QByteArray raw = f.readAll();
        if (f.error() != QFileDevice::NoError)
            throw EFileError(fileError(fileName, IoErrorText::File(f.error(), errno, f.errorString())));
        QString text = QString::fromUtf8(raw);
        // CR LF must go first; replacing single CRs first would turn each CR LF into two line
        // ends.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        // Only one final line end is dropped, as split would make an extra empty line of it: "a\n"
        // gives one line, "a\n\n" gives "a" and an empty line.
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        // Splitting an empty text still gives one empty item, so without this check an empty file
        // would return a line end.
        if (!raw.isEmpty())
            for (const QString &line : text.split(QLatin1Char('\n')))
                result += line + QLatin1String("\r\n");
    }
    QFile::remove(fileName);
    return result;
}

bool IsSafeFileNameChar(QChar c)
{
    // Works on Unicode values, so the Windows-1252 characters are matched by their Unicode forms
    // in isRefused1252; the range here covers the control codes 0x80 to 0x9F themselves.
    const char16_t u = c.unicode();
    if (u < 32 || (u >= 0x80 && u <= 0x9F))
        return false;
    switch (u) {
    case '"':
    case '*':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|': return false;
    default: return !isRefused1252(u);
    }
}

QString SafeFileName(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A character beyond 16 bits is a surrogate pair and is kept whole, stepping over its
        // second half; a surrogate without its partner is dropped.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (!c.isSurrogate() && IsSafeFileNameChar(c)) {
            out += c;
        }
    }
    // Also true for an empty result. The test runs after the filtering, because removing
    // characters can leave dots alone: "../.." becomes "....".
    if (std::all_of(out.cbegin(), out.cend(), [](QChar c) { return c == QLatin1Char('.'); }))
        return QString();
    return out;
}

bool IsPlainFileName(const QString &name) { return !name.isEmpty() && SafeFileName(name) == name; }

// ---- texts -----------------------------------------------------------------------------------

int IndexOfPrefix(const QStringList &items, const QString &text)
{
    for (int i = 0; i < items.size(); ++i) {
        const QString &item = items.at(i);
        if (item.size() < text.size())
            continue;
        if (QStringView(item).left(text.size()).compare(text, Qt::CaseInsensitive) != 0)
            continue;
        // The blank keeps a number from matching a longer one: "12" finds "12 - Nord" but not "123
        // - Nord". The size checks above ensure that at() stays inside the item.
        if (item.size() == text.size() || item.at(text.size()) == QLatin1Char(' '))
            return i;
    }
    return -1;
}

bool EndsWith(const QString &text, const QString &ending, bool ignoreCase)
{
    if (text.size() < ending.size())
        return false;
    return QStringView(text).right(ending.size()).compare(ending, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive)
        == 0;
}

QString NthField(const QString &text, const QString &separator, int n)
{
    // An empty separator is found at every position and would never move start forward, so the
    // whole text counts as field 0.
    if (separator.isEmpty())
        return n <= 0 ? text : QString();
    // For field 1 of "a;b;c", start moves to 2, the next separator is at 3, and mid(2, 1) gives
    // "b". A negative n skips the loop and acts as 0.
    qsizetype start = 0;
    for (int i = 0; i < n; ++i) {
        const qsizetype p = text.indexOf(separator, start);
        if (p < 0)
            return QString();
        start = p + separator.size();
    }
    const qsizetype end = text.indexOf(separator, start);
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

qsizetype MoveChars(QByteArray &buffer, qsizetype pos, QByteArrayView source, qsizetype count)
{
    return moveInto(buffer, pos, source, count);
}

qsizetype FillChars(QByteArray &buffer, qsizetype pos, char ch, qsizetype count)
{
    return fillInto(buffer, pos, ch, count);
}

qsizetype MoveChars(QString &buffer, qsizetype pos, QStringView source, qsizetype count)
{
    return moveInto(buffer, pos, source, count);
}

qsizetype FillChars(QString &buffer, qsizetype pos, QChar ch, qsizetype count)
{
    return fillInto(buffer, pos, ch, count);
}

// ---- controls --------------------------------------------------------------------------------

QString ComboNameOf(const QString &item)
{
    const qsizetype p = item.indexOf(kComboSeparator);
    return p < 0 ? item : item.mid(p + kComboSeparator.size());
}

QString ComboItemNameOf(const QString &shownText)
{
    const qsizetype p = shownText.indexOf(kComboSeparator);
    if (p < 0)
        return shownText;
    // "12 - Nord" becomes "Nord", while "SC - Nord" stays whole because its front part is not a
    // number. ComboNameOf makes no such check and would return "Nord" for both.
    for (qsizetype i = 0; i < p; ++i)
        if (shownText.at(i) < QLatin1Char('0') || shownText.at(i) > QLatin1Char('9'))
            return shownText;
    return shownText.mid(p + kComboSeparator.size());
}

int ComboIndexOfName(const QComboBox *combo, const QString &name)
{
    if (!combo)
        return -1;
    // Compares through ComboNameOf, so an item without a number matches by its whole text, but "SC
    // - Nord" is found only as "Nord".
    for (int i = 0; i < combo->count(); ++i)
        if (ComboNameOf(combo->itemText(i)) == name)
            return i;
    return -1;
}

QString ComboItemName(const QComboBox *combo) { return combo ? ComboItemNameOf(combo->currentText()) : QString(); }

void GridScrollToSelection(QTableView *grid)
{
    if (!grid || !grid->model() || !grid->selectionModel())
        return;
    QModelIndex index = grid->currentIndex();
    // The current cell can lie outside the selection; the first selected index then stands in for
    // it.
    if (!index.isValid() || !grid->selectionModel()->isSelected(index)) {
        const QModelIndexList selected = grid->selectionModel()->selectedIndexes();
        if (selected.isEmpty())
            return;
        index = selected.first();
    }
    // Only the rows move; the grid keeps its horizontal position.
    const int horizontal = grid->horizontalScrollBar()->value();
    grid->scrollTo(index, QAbstractItemView::EnsureVisible);
    grid->horizontalScrollBar()->setValue(horizontal);
}

bool IsNodeChecked(const QTreeWidgetItem *node)
{
    // A partly checked node counts as not checked, and so does one without a check state, whose
    // empty value reads as 0.
    return node && node->data(0, Qt::CheckStateRole).toInt() == Qt::Checked;
}

void SetNodeChecked(QTreeWidgetItem *node, bool checked)
{
    if (node)
        node->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

// ---- system ----------------------------------------------------------------------------------

ProxySetting ParseProxyServer(bool enabled, const QString &server)
{
    QString text = server;
    const qsizetype http = text.indexOf(QLatin1String("http="));
    if (http >= 0) {
        // From "http=proxy:8080;https=other:8081" this keeps "proxy:8080". Text without "http=" is
        // taken as it stands.
        text = text.mid(http + 5);
        const qsizetype semicolon = text.indexOf(QLatin1Char(';'));
        if (semicolon > 0)
            text.truncate(semicolon);
    }
    ProxySetting result;
    if (!enabled)
        return result;
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // The host needs at least two characters before the first colon. Anything behind that colon
    // that is not a number gives port 0, which clears the host below, so host and port are set
    // together or not at all.
    if (colon >= 2) {
        bool ok = false;
        const int port = text.mid(colon + 1).trimmed().toInt(&ok);
        result.port = ok ? quint16(port) : 0;
        result.host = text.left(colon);
    }
    if (result.host.isEmpty() || result.port == 0)
        result.host.clear();
    return result;
}

void ProxyFromSystem(QLineEdit *hostField, QLineEdit *portField)
{
    const QString server = SystemHttpProxyServer();
    // A system without a proxy reports an empty text, which serves as the disabled state; the
    // fields then show an empty host and "0", replacing what they held.
    const ProxySetting proxy = ParseProxyServer(!server.isEmpty(), server);
    if (hostField)
        hostField->setText(proxy.host);
    if (portField)
        portField->setText(QString::number(proxy.port));
}

void ListSerialPorts(QStringList &list)
{
    const QStringList ports = AvailableSerialPorts();
    if (!ports.isEmpty())
        list = ports;
}
