#pragma once
// Text helpers of the list imports: decoding the files, splitting lines and TAB-separated values.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace ImportText {

// The points lists are single-byte text (Windows-1252). A file that is valid UTF-8 and holds
// non-ASCII characters (or starts with a UTF-8 BOM) is read as UTF-8 instead: such bytes are
// practically never Windows-1252 text, and reading them so would garble every umlaut. A file
// with the byte-order mark of UTF-16 is read as UTF-16. *hinweis, when asked, is the note for
// the closing box when the letters look like another code page, else empty.
QString DecodeListText(const QByteArray &bytes, QString *hinweis = nullptr);

enum class TLineEnds {
    Standard, // CR LF, lone CR, lone LF
    AlsoLfCr, // as Standard, and LF CR is one line end too
};

// The lines without their ends; a line end at the very end adds no empty line.
QStringList SplitLines(QStringView text, TLineEnds ends = TLineEnds::Standard);

// Calls f(line, offsetAfterLineEnd) for every line, in order; stops when f returns false.
// Same line rule as SplitLines; the offset counts characters of text.
// The same over any view of characters: QStringView, or QByteArrayView for single-byte text.
inline char16_t LineUnit(QChar c) { return c.unicode(); }
inline char16_t LineUnit(char c) { return char16_t(uchar(c)); }

template<typename View, typename F>
void ForEachLineOf(View text, TLineEnds ends, F &&f)
{
    const qsizetype n = text.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = LineUnit(text[i]);
        if (c != u'\r' && c != u'\n') {
            ++i;
            continue;
        }
        const View line = text.sliced(start, i - start);
        ++i;
        if (i < n) {
            const char16_t d = LineUnit(text[i]);
            if ((c == u'\r' && d == u'\n') || (ends == TLineEnds::AlsoLfCr && c == u'\n' && d == u'\r'))
                ++i;
        }
        start = i;
        if (!f(line, i))
            return;
    }
    if (start < n)
        f(text.sliced(start), n);
}

template<typename F>
void ForEachLine(QStringView text, TLineEnds ends, F &&f)
{
    ForEachLineOf(text, ends, std::forward<F>(f));
}

// A line of nothing but blanks and DOS end-of-file marks (Ctrl-Z, with which DOS files often end):
// no line of a list.
bool LeereZeile(QStringView line);

// Values separated by TAB. Two TABs in a row give an empty value; one TAB at the very end adds
// no empty last value (then *endsWithTab is set).
QStringList SplitTabs(QStringView line, bool *endsWithTab = nullptr);

// The same as views into line, without copying the values.
template<typename Container>
void SplitTabs(QStringView line, Container &out, bool *endsWithTab)
{
    out.clear();
    qsizetype start = 0;
    const qsizetype n = line.size();
    const QChar *p = line.data();
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] == QLatin1Char('\t')) {
            out.push_back(line.mid(start, i - start));
            start = i + 1;
        }
    }
    const bool trailing = n > 0 && p[n - 1] == QLatin1Char('\t');
    if (!trailing && n > 0)
        out.push_back(line.mid(start));
    if (endsWithTab)
        *endsWithTab = trailing;
}

// Values separated by TAB as a spreadsheet saves them: a value that begins with a double quote
// and whose quote closes before the next TAB (or the line's end) loses its quotes, a doubled
// quote inside it becomes one, and a TAB inside it is part of the value. A value whose quotes
// do not close so is taken as it stands, as SplitTabs takes it.
QStringList SplitQuotedTabs(QStringView line);

// The separator other than TAB that a header line uses when splitting it there gives one of the
// names wanted (lower case, blanks and quotes around them ignored): ';', ',' or '|'. A null
// character when none does.
QChar OtherSeparator(QStringView header, const QStringList &wanted);

// Reads a file whole. false with the reason in *error.
bool ReadWholeFile(const QString &path, QByteArray &bytes, QString *error = nullptr);

} // namespace ImportText
