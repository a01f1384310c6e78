/*
 * Turns the bytes of a list file into text, lines and values for the list imports. The usual path
 * is to read the file whole, decode it, walk its lines and split each one at TABs, with or without
 * the quoting rules of a spreadsheet. The functions share no state; they hand back copies, so
 * results outlive the text they were cut from.
 */
#include "registration/import/ImportText.h"

#include "core/ResourceStrings.h"
#include "platform/CodePage.h"
#include "platform/IoErrorText.h"

#include <QFile>

#include <cerrno>

namespace ImportText {

QString DecodeListText(const QByteArray &bytes, QString *hinweis)
{
    if (!hinweis)
        return CodePage::DecodeUtf8OrWindows1252(bytes);
    CodePage::TDecodeInfo info;
    QString text = CodePage::DecodeUtf8OrWindows1252(bytes, &info);
    // Cleared first, so a note left from an earlier file cannot survive a decode that finds
    // nothing to remark.
    hinweis->clear();
    if (!info.word1252.isEmpty())
        *hinweis = LoadStrFmt(Msg::ImportAndereCodepage, {info.word1252, info.word1250});
    return text;
}

QStringList SplitLines(QStringView text, TLineEnds ends)
{
    QStringList lines;
    ForEachLine(text, ends, [&](QStringView line, qsizetype) {
        lines.append(line.toString());
        return true;
    });
    return lines;
}

bool LeereZeile(QStringView line)
{
    // An empty line passes as well, since the loop then has nothing to object to.
    for (const QChar c : line)
        if (c != QChar(0x1A) && !c.isSpace())
            return false;
    return true;
}

QStringList SplitTabs(QStringView line, bool *endsWithTab)
{
    QStringList values;
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('\t')) {
            values.append(line.mid(start, i - start).toString());
            start = i + 1;
        }
    }
    // "a TAB b TAB" gives a and b with trailing set, and "a TAB TAB" gives a and one empty value.
    // An empty line gives no values at all.
    const bool trailing = !line.isEmpty() && line.back() == QLatin1Char('\t');
    if (!trailing && !line.isEmpty())
        values.append(line.mid(start).toString());
    if (endsWithTab)
        *endsWithTab = trailing;
    return values;
}

namespace {

// The value quoted at `from` (line[from] is the quote) up to its closing quote, which a TAB or the
// line's end must follow; *next is then where the next value starts (after the TAB, or past the
// end). false when the quotes do not close so.
bool QuotedValue(QStringView line, qsizetype from, QString &value, qsizetype *next)
{
    value.clear();
    const qsizetype n = line.size();
    for (qsizetype i = from + 1; i < n; ++i) {
        if (line[i] != QLatin1Char('"')) {
            value += line[i];
            continue;
        }
        // Must be tested before the closing quote: in "a""b" the pair stands for one quote and the
        // value goes on, giving a"b.
        if (i + 1 < n && line[i + 1] == QLatin1Char('"')) {
            value += QLatin1Char('"');
            ++i;
            continue;
        }
        // When the quote is the last character, i + 2 lies one past the end, which still stops the
        // caller's start < n loop.
        if (i + 1 == n || line[i + 1] == QLatin1Char('\t')) {
            *next = i + 2;
            return true;
        }
        return false;
    }
    return false;
}

// The text between separators without blanks and quotes around it, in lower case.
QString BareName(QStringView v)
{
    QStringView t = v.trimmed();
    // The size test keeps a lone quote, which is both front and back, from being cut to a negative
    // length.
    if (t.size() >= 2 && t.front() == QLatin1Char('"') && t.back() == QLatin1Char('"'))
        t = t.sliced(1, t.size() - 2).trimmed();
    return t.toString().toLower();
}

} // namespace

QStringList SplitQuotedTabs(QStringView line)
{
    QStringList values;
    const qsizetype n = line.size();
    qsizetype start = 0;
    while (start < n) {
        QString value;
        qsizetype next = 0;
        // If the quotes do not close properly, the partly filled value is dropped and the same
        // start is read again as plain text: "abc"x stays "abc"x, quotes included.
        if (line[start] == QLatin1Char('"') && QuotedValue(line, start, value, &next)) {
            values.append(value);
            start = next;
            continue;
        }
        const qsizetype tab = line.indexOf(QLatin1Char('\t'), start);
        if (tab < 0) {
            values.append(line.sliced(start).toString());
            break;
        }
        values.append(line.sliced(start, tab - start).toString());
        start = tab + 1;
    }
    return values;
}

QChar OtherSeparator(QStringView header, const QStringList &wanted)
{
    // The order decides when a header holds several of these characters: the semicolon is tried
    // first, and a separator counts only if a whole name between two of them is wanted.
    for (const QChar sep : {QLatin1Char(';'), QLatin1Char(','), QLatin1Char('|')}) {
        if (!header.contains(sep))
            continue;
        for (const QStringView name : header.tokenize(sep)) {
            if (wanted.contains(BareName(name)))
                return sep;
        }
    }
    return QChar();
}

bool ReadWholeFile(const QString &path, QByteArray &bytes, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = IoErrorText::File(file.error(), errno, file.errorString());
        return false;
    }
    bytes = file.readAll();
    return true;
}

} // namespace ImportText
