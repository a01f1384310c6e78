/*
 * Imports a FIS points list into the master database, from a zip of tab-separated members or from
 * dBase files, zipped or single. The text form is read into memory first: header rows, then
 * competitors sorted by id, then points, which find their competitor through that order and leave
 * the list sorted for writing. The dBase form goes record by record from file to table. One
 * transaction surrounds the replaced tables, so a cancel or fatal error keeps the old list, while
 * many kinds of bad line are only noted and skipped. New nation codes also go into a text file,
 * which no rollback restores.
 */
#include "registration/import/ImportFISUnit.h"

#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ErrorText.h"
#include "core/FileUtils.h"
#include "core/LogFile.h"
#include "core/ResourceStrings.h"
#include "core/Settings.h"
#include "platform/CodePage.h"
#include "platform/Dbf.h"
#include "platform/Format.h"
#include "platform/SafeFile.h"
#include "platform/SqliteCollation.h"
#include "platform/WaitCursor.h"
#include "platform/ZipArchive.h"
#include "registration/TeilnehmerDaten.h"
#include "registration/import/ImportCommon.h"
#include "registration/import/ImportText.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QVarLengthArray>

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>

using ImportCommon::ReportError;
using ImportCommon::ShowMessage;
using UserDialogs::Icon;

namespace {

const QString kFisTag = QStringLiteral("ImportFIS");
// Indexed by discipline slot, like kDisColumns and the disciplines of a competitor. The codes must
// stay in small letters, as DisciplineSlot lowers the code of the file and compares the characters
// directly.
const char *const kDisCodes[FisSlotCount] = {"dh", "sl", "gs", "sg", "sc"};
// Beginnings of column names: the writer joins DH with POINTS, POS, PEN and ACTIVE to DHPOINTS,
// DHPOS and so on.
const char *const kDisColumns[FisSlotCount] = {"DH", "SL", "GS", "SG", "SC"};
const QString kLadies = QStringLiteral("tblFISalarl");
const QString kMen = QStringLiteral("tblFISalarm");
const QString kHeaderTable = QStringLiteral("tblFISalina");

QString StepCaption(const QString &what) { return Format(LoadStr(Msg::ImportLaeuftSchritt), {what}); }

QString BaseName(const QString &memberName)
{
    // Without a separator both searches give -1, and mid(0) returns the whole name. Either kind of
    // slash counts, the last one deciding: "a/b\c.csv" gives "c.csv".
    const qsizetype cut = std::max(memberName.lastIndexOf(QLatin1Char('/')), memberName.lastIndexOf(QLatin1Char('\\')));
    return memberName.mid(cut + 1);
}

// The header line of a member: column names in lower case.
struct TCsvColumns {
    // Lowered when the header is read, so Index has to be asked with small letters. A name that is
    // not there gives -1, which TCsvLine::Value takes as a missing column.
    QStringList names;
    int Index(const char *name) const { return int(names.indexOf(QLatin1String(name))); }
};

// One data line split at TAB, as views into the member's text. A TAB at the end drops the
// empty last value; reading that very column gives it back as empty, since it was there.
struct TCsvLine {
    // Views into the current line only: when a member is widened line by line, the next line
    // overwrites what they point to, so a value that must last has to be copied.
    QVarLengthArray<QStringView, 16> values;
    bool endsWithTab = false;

    // false when the column is absent from the header or beyond the line.
    bool Value(int column, QStringView &out) const
    {
        if (column < 0)
            return false;
        if (column < values.size()) {
            out = values.at(column);
            return true;
        }
        // With two values followed by a TAB, column 2 is there and empty, while column 3 is
        // missing.
        if (endsWithTab && column == values.size()) {
            out = QStringView();
            return true;
        }
        return false;
    }
    // For two values followed by a TAB this is 3 while values holds 2; HasCount then accepts a
    // header of either length.
    qsizetype Count() const { return values.size() + (endsWithTab ? 1 : 0); }
    // As many values as the header names: a TAB that ends every line, the header's too, adds
    // no value; one that ends a line after an empty last value stands for that value.
    bool HasCount(qsizetype n) const { return values.size() == n || Count() == n; }
};

// One member and the state of reading it. MemberReader fills either text or bytes; ForEachCsvLine
// takes the text path whenever bytes is empty, adds the column names and counts the lines.
struct TCsvReader {
    QString memberName;
    QString text;      // the member decoded whole, when it starts with a BOM
    QByteArray bytes;  // otherwise the member, widened line by line
    bool utf8 = false; // bytes are UTF-8; else one byte a character, Windows-1252
    TCsvColumns columns;
    int lineNo = 0;

    TFISLineError Error(const QString &message) const { return TFISLineError{memberName, lineNo, message}; }
    // In characters for text and in bytes otherwise. StartReading takes it as the range for the
    // positions that the line loop hands on.
    qsizetype Size() const { return bytes.isEmpty() ? text.size() : bytes.size(); }
};

// Built once, at the first call, by converting all 256 byte values in order. This needs a
// conversion that gives one UTF-16 unit for each byte, as the unit at place i is taken for byte i.
// Widening a line is then one lookup a byte: 0xE4 gives U+00E4.
const std::array<char16_t, 256> &Windows1252()
{
    static const std::array<char16_t, 256> table = [] {
        QByteArray all(256, Qt::Uninitialized);
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        const QString text = CodePage::ToUnicode(all, CodePage::TEncoding::Windows1252);
        std::array<char16_t, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[size_t(i)] = text.at(i).unicode();
        return t;
    }();
    return table;
}

TCsvReader MemberReader(const QByteArray &member, const QString &memberName)
{
    TCsvReader r;
    r.memberName = BaseName(memberName);
    if (member.startsWith("\xEF\xBB\xBF")) {
        r.text = ImportText::DecodeListText(member);
        return r;
    }
    // The encoding is chosen for the whole member, as the decoding of it whole would; widened one
    // line at a time, the member needs no copy of itself in UTF-16.
    const bool ascii = std::all_of(member.begin(), member.end(), [](char c) { return uchar(c) < 0x80; });
    // QByteArray shares its data, so this holds on to the member without copying it.
    r.bytes = member;
    // Pure ASCII reads the same in both encodings and stays with the quicker table. A single
    // invalid UTF-8 sequence makes the whole member Windows-1252.
    r.utf8 = !ascii && QByteArrayView(member).isValidUtf8();
    return r;
}

// Plain digits, the form of nearly every value, without the general parser; the rest goes to it.
bool ToInt(QStringView text, int &out)
{
    const qsizetype n = text.size();
    const bool negative = n > 0 && text[0] == u'-';
    qsizetype i = negative ? 1 : 0;
    // Nine digits always fit an int, 999999999 being below 2147483647, so the loop needs no
    // overflow test. Longer numbers go to the general parser, which checks the range.
    if (n - i > 0 && n - i <= 9) {
        int v = 0;
        for (; i < n; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                break;
            v = v * 10 + (c - u'0');
        }
        // i reaches n only if every character was a digit; after a break it stops short and the
        // text goes to the parser below.
        if (i == n) {
            out = negative ? -v : v;
            return true;
        }
    }
    // A text the parser refuses leaves out as it was.
    bool ok = false;
    const int v = text.toInt(&ok);
    if (ok)
        out = v;
    return ok;
}

bool ReadInt(QStringView text, qint32 &out) { return ToInt(text.trimmed(), out); }

// A number with "." (or ",") as the decimal separator. Plain decimals of up to 15 digits are read
// here, exactly as the general parser would read them (both are correctly rounded); anything
// else goes to the general parser.
bool ReadPoints(QStringView text, double &out)
{
    // Each of these powers is exact as a double, and so is a whole number of 15 digits, which lies
    // below 2 to the power of 53. The single division below is therefore the only rounding.
    static const double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const QStringView t = text.trimmed();
    qint64 mantissa = 0;
    int digits = 0;
    // Stays -1 until a separator is seen and then counts the digits after it. "12,34" ends with
    // mantissa 1234 and decimals 2, which gives 1234 / 100 = 12.34. A second separator makes the
    // text no plain number.
    int decimals = -1;
    bool negative = false;
    bool plain = !t.isEmpty();
    for (qsizetype i = 0; plain && i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c >= u'0' && c <= u'9') {
            mantissa = mantissa * 10 + (c - u'0');
            // The limit keeps the mantissa exact and decimals within kPow10. Zeros in front count
            // as digits too.
            if (++digits > 15)
                plain = false;
            if (decimals >= 0)
                ++decimals;
        } else if ((c == u'.' || c == u',') && decimals < 0) {
            decimals = 0;
        } else if (c == u'-' && i == 0) {
            negative = true;
        } else {
            plain = false;
        }
    }
    // A lone separator or minus sign passes the loop without any digit; it is left to
    // ParseDecimal, as is an empty text.
    if (plain && digits > 0) {
        const double v = decimals > 0 ? double(mantissa) / kPow10[decimals] : double(mantissa);
        out = negative ? -v : v;
        return true;
    }
    return ParseDecimal(t.toString(), out);
}

QDate ReadBirthDate(QStringView text)
{
    // Year from characters 1-4, month 6-7, day 9-10.
    int y = 0, m = 0, d = 0;
    // For "2001-03-09" the parts are 2001, 03 and 09; the characters between them are not looked
    // at. A part that is no number, or a day that does not exist, gives an invalid date, which is
    // written as NULL.
    if (!ToInt(text.mid(0, 4), y) || !ToInt(text.mid(5, 2), m) || !ToInt(text.mid(8, 2), d))
        return QDate();
    return QDate(y, m, d);
}

// A reader that takes every line to the general path.
struct TNoRawLine {
    bool operator()(QByteArrayView, qsizetype, bool &) const { return false; }
};

// Calls line(csvLine, position) for each data line; the header is read first. Stops when line
// returns false. A member kept as bytes first offers each data line to raw(bytes, position, go),
// which returns true when it took the line (and go false to stop there); the others are widened
// and split for line.
template<typename F, typename R = TNoRawLine>
void ForEachCsvLine(TCsvReader &reader, F &&line, R &&raw = {})
{
    bool header = true;
    TCsvLine csv;
    // Both ways of reading end here once a line is UTF-16: the first line becomes the header and
    // is not handed on, each later one is split into csv, whose storage is used again.
    auto each = [&](QStringView l, qsizetype pos) {
        ++reader.lineNo;
        if (header) {
            // Kept as strings of their own, since the names are needed for every later line, long
            // after the buffer behind l has been overwritten.
            reader.columns.names = ImportText::SplitTabs(l.toString().toLower());
            header = false;
            return true;
        }
        ImportText::SplitTabs(l, csv.values, &csv.endsWithTab);
        return line(csv, pos);
    };
    if (reader.bytes.isEmpty()) {
        ImportText::ForEachLine(reader.text, ImportText::TLineEnds::AlsoLfCr, each);
        return;
    }
    // One buffer for all widened lines. The decoder below starts afresh with each of them:
    // Stateless carries nothing over from the line before, and ConvertInitialBom keeps a U+FEFF at
    // the start of a line as a character.
    QString wide;
    // Line ends are single bytes in both encodings, so no character is split between lines.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const std::array<char16_t, 256> &table = Windows1252();
    ImportText::ForEachLineOf(QByteArrayView(reader.bytes), ImportText::TLineEnds::AlsoLfCr,
                              [&](QByteArrayView l, qsizetype pos) {
                                  bool go = true;
                                  // raw comes only after the header, as it needs the column names.
                                  // When it returns false the same line goes the general way, so
                                  // it must not have stored anything by then.
                                  if (!header && raw(l, pos, go)) {
                                      // The lambda above counts the lines it sees; a line taken by
                                      // raw passes it by and is counted here, or the line numbers
                                      // in later messages would be too low.
                                      ++reader.lineNo;
                                      return go;
                                  }
                                  if (reader.utf8) {
                                      // requiredSpace is only an upper bound, so the buffer is cut
                                      // afterwards to what was really written.
                                      wide.resize(utf8.requiredSpace(l.size()));
                                      const QChar *end = utf8.appendToBuffer(wide.data(), l);
                                      wide.truncate(end - wide.constData());
                                  } else {
                                      wide.resize(l.size());
                                      char16_t *d = reinterpret_cast<char16_t *>(wide.data());
                                      for (qsizetype i = 0; i < l.size(); ++i)
                                          d[i] = table[uchar(l[i])];
                                  }
                                  return each(QStringView(wide), pos);
                              });
}

// What the columns hold.
constexpr qsizetype kFisCodeLength = 11;
// A nation or FIS code above its limit drops the whole line, while a name above kNameLength is
// merely cut.
constexpr qsizetype kNationLength = 3;
constexpr qsizetype kNameLength = 30;
constexpr qsizetype kMarkLength = 1;       // status, penalty, active
constexpr double kMaxPoints = KeinePunkte; // "no points" is the largest value a list holds
// Also the value stored for a position that is no number or lies outside 0 to 99999.
constexpr qint32 kMaxPosition = 99999;

// The records rearranged in place so that position k holds the record that was at order[k].
// Sorting indexes and moving each (large) record about once costs far less than sorting the
// records themselves, and needs no second copy of the list.
void Permute(std::vector<TCompetitor> &list, const std::vector<size_t> &order)
{
    // Each cycle is walked once with one record held aside. For order {2, 0, 1}: record 0 is held,
    // 2 moves to place 0, 1 moves to place 2, and the held one goes to place 1. order must name
    // every index exactly once, or the walk would not come back to its start.
    std::vector<bool> done(list.size());
    for (size_t start = 0; start < list.size(); ++start) {
        if (done[start] || order[start] == start)
            continue;
        TCompetitor held = std::move(list[start]);
        size_t j = start;
        for (;;) {
            done[j] = true;
            const size_t from = order[j];
            if (from == start) {
                list[j] = std::move(held);
                break;
            }
            list[j] = std::move(list[from]);
            j = from;
        }
    }
}

// Sorting keys of their own, kept together: comparing through the large records would chase
// pointers all over the list.
void SortById(std::vector<TCompetitor> &list)
{
    std::vector<std::pair<qint32, size_t>> keys(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        keys[i] = {list[i].competitorId, i};
    // Stable, so lines that share an id keep their file order, and a search by lower bound finds
    // the first of them.
    std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<size_t> order(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        order[i] = keys[i].second;
    Permute(list, order);
}

// Gender, then FIS code ignoring case: the order in which the rows are written.
void SortByGenderAndCode(std::vector<TCompetitor> &list)
{
    // The codes case-folded once, in the key itself: a code is at most 11 characters, nearly
    // always ASCII digits.
    struct TKey {
        // Either folded with size or other holds the code, never both; Code gives a view of the
        // one in use. The view points into the key itself, so it is good only as long as the key
        // stays where it is.
        QChar gender;
        quint8 size = 0;
        char16_t folded[kFisCodeLength];
        QString other; // a code that does not fit or is not ASCII
        size_t index;
        QStringView Code() const { return other.isNull() ? QStringView(folded, size) : QStringView(other); }
    };
    std::vector<TKey> keys(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        TKey &k = keys[i];
        k.gender = list[i].gender;
        k.index = i;
        const std::string_view code = list[i].Utf8(TCompetitor::FisCode);
        // Measured in UTF-8 bytes: eleven characters with one umlaut make twelve bytes and take
        // the slower way. A buffer left partly filled by a late non-ASCII byte does not matter,
        // since Code then reads other.
        bool ascii = code.size() <= size_t(kFisCodeLength);
        for (size_t j = 0; ascii && j < code.size(); ++j) {
            const uchar c = uchar(code[j]);
            if (c >= 0x80)
                ascii = false;
            else
                k.folded[j] = char16_t(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        }
        if (ascii)
            k.size = quint8(code.size());
        else
            k.other = list[i].Text(TCompetitor::FisCode).toCaseFolded();
    }
    // L sorts before M, so the writer changes its table once instead of going back and forth.
    // Being stable, the sort keeps records with equal gender and code in their order by id.
    std::stable_sort(keys.begin(), keys.end(), [](const TKey &a, const TKey &b) {
        if (a.gender != b.gender)
            return a.gender < b.gender;
        return a.Code().compare(b.Code()) < 0;
    });
    std::vector<size_t> order(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        order[i] = keys[i].index;
    Permute(list, order);
}

QVariant FisText(const QString &s)
{
    // Empty texts stay empty texts, never NULL.
    return s.isNull() ? QStringLiteral("") : s;
}

void ReportLineErrors(const QList<TFISLineError> &errors)
{
    for (const TFISLineError &e : errors)
        ReportError(kFisTag, e.Text());
}

// The nation list as text; how it was stored, so that it is written back the same way.
QString ReadCountryFile(const QString &path, bool &utf8, bool &bom)
{
    QByteArray bytes;
    // A file that does not exist reads as empty and is created by the caller. One that exists but
    // cannot be read must throw: going on would replace the whole nation list by the few new
    // codes.
    if (QFileInfo::exists(path) && !ImportText::ReadWholeFile(path, bytes))
        throw EFileError(LoadStrFmt(Msg::DateiNichtLesbar, {path}));
    const QString text = ImportText::DecodeListText(bytes);
    bom = bytes.startsWith("\xEF\xBB\xBF");
    // Encoding the text again must give the very same bytes. An empty or ASCII file passes; a
    // Windows-1252 file with an umlaut does not and is written back as Windows-1252.
    utf8 = bom || text.toUtf8() == bytes;
    return text;
}

// The progress window on a new reading step over `range` characters.
void StartReading(TImportProgress *progress, Msg what, qsizetype range)
{
    if (!progress)
        return;
    progress->SetCaption(StepCaption(LoadStr(Msg::ImportLese) + LoadStr(what)));
    progress->SetRange(range);
    progress->SetPosition(0);
}

// Returns false in every case, so that a line handler can record the failure and stop the loop in
// one statement.
bool FailLine(TFISReadResult &result, const TCsvReader &r, Msg message, const QString &value)
{
    result.status = TFISRead::LineFailed;
    result.error = r.Error(Format(LoadStr(message), {value}));
    return false;
}

// The line's values of the named columns; a missing one fails the line, naming its column.
bool ReadValues(const TCsvLine &line, const int *cols, const char *const *names, QStringView *v, int count,
                const TCsvReader &r, TFISReadResult &result)
{
    // cols, names and v run side by side and must each hold count entries. A column missing from
    // the header has the index -1, which Value refuses like a line that is too short.
    for (int i = 0; i < count; ++i) {
        if (!line.Value(cols[i], v[i]))
            return FailLine(result, r, Msg::ImportSpalteFehlt, QLatin1String(names[i]));
    }
    return true;
}

// Moves the progress on and asks it whether to stop. The status is set here, so that after the
// loop a cancel can be told from a member read to its end. Without a progress there is no cancel.
bool CancelRequested(TImportProgress *progress, qsizetype pos, TFISReadResult &result)
{
    if (!progress)
        return false;
    progress->SetPosition(pos);
    if (!progress->Poll())
        return false;
    result.status = TFISRead::Cancelled;
    return true;
}

// A value quoted in a note: a line of junk may hold megabytes.
QString Shown(QStringView v)
{
    constexpr qsizetype kShown = 20;
    return v.size() <= kShown ? v.toString() : v.left(kShown).toString() + QStringLiteral("...");
}

// Without notes the reason is lost, but the caller skips the line all the same.
void SkipLine(TFISLineNotes *notes, const TCsvReader &r, const QString &why)
{
    if (notes)
        notes->Skipped(r.Error(why));
}

// A line without any value is no line of the list.
bool IsEmptyLine(const TCsvLine &line)
{
    // Blanks alone count as empty. A lone TAB does not, as it stands between two values, even if
    // both are empty.
    return line.values.isEmpty()
        || (line.values.size() == 1 && line.values[0].trimmed().isEmpty() && !line.endsWithTab);
}

// The text cut to its column's width, with a note when that lost something.
QStringView Capped(QStringView v, qsizetype width, const char *column, TFISLineNotes *notes, const TCsvReader &r)
{
    // The result is a view into v and lasts no longer than the line it came from.
    if (v.size() <= width)
        return v;
    if (notes)
        notes->Changed(r.Error(Format(LoadStr(Msg::ImportWertGekuerzt), {QLatin1String(column), int(width)})));
    return v.left(width);
}

// The slot of a discipline code, ignoring case; -1 for none. Two ASCII letters, nearly always,
// without the general comparison.
int DisciplineSlot(QStringView code)
{
    // 'G' is 0x47 and becomes 0x67, 'g', so "GS" and "gs" both find slot 2. Testing for ASCII
    // first makes the narrowing to char exact.
    if (code.size() == 2 && code[0].unicode() < 0x80 && code[1].unicode() < 0x80) {
        // Setting bit 5 lowers the capitals and makes no letter of anything else.
        const char a = char(code[0].unicode() | 0x20);
        const char b = char(code[1].unicode() | 0x20);
        for (int s = 0; s < FisSlotCount; ++s) {
            if (kDisCodes[s][0] == a && kDisCodes[s][1] == b)
                return s;
        }
        return -1;
    }
    for (int s = 0; s < FisSlotCount; ++s) {
        if (code.compare(QLatin1String(kDisCodes[s]), Qt::CaseInsensitive) == 0)
            return s;
    }
    return -1;
}

// A mark as its one character; null for an empty value.
QChar Mark(QStringView v) { return v.isEmpty() ? QChar() : v.front(); }

// Only the ladies' and the men's list are kept; anyone else is not written.
bool WrittenGender(QChar gender) { return gender == QLatin1Char('L') || gender == QLatin1Char('M'); }

// --- the plain line read from its bytes ----------------------------------------------------------

constexpr qsizetype kMaxRawValues = 16;

// Exactly `count` values split at TAB, every byte ASCII and no TAB at the end: the line the
// general path would split into the same values.
bool SplitAsciiTabs(QByteArrayView l, QByteArrayView *out, qsizetype count)
{
    // n counts the values closed by a TAB. The last value has none after it and is added behind
    // the loop, which is why the tests compare n + 1 with count.
    qsizetype n = 0, start = 0;
    for (qsizetype i = 0; i < l.size(); ++i) {
        const uchar c = uchar(l[i]);
        if (c >= 0x80)
            return false;
        if (c == '\t') {
            // Also keeps the writes inside out: with count 3 the first two TABs close a value
            // each, and a third one ends the attempt.
            if (n + 1 >= count)
                return false;
            out[n++] = l.sliced(start, i - start);
            start = i + 1;
        }
    }
    // After a TAB at the end the last value is empty or not there at all; the general path decides
    // that by the rules of TCsvLine.
    if (n + 1 != count || (l.size() > 0 && l.back() == '\t'))
        return false;
    out[n] = l.sliced(start);
    return true;
}

// One to nine digits and nothing else.
bool RawDigits(QByteArrayView v, qint32 &out)
{
    // Nine digits fit a qint32, so no overflow test is needed. Signs, blanks and longer numbers
    // are no error here; they are left to ReadInt on the general path.
    if (v.isEmpty() || v.size() > 9)
        return false;
    qint32 n = 0;
    for (const char c : v) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    out = n;
    return true;
}

// Digits with at most one "." or "," and at most 15 digits, read as ReadPoints reads them.
bool RawPoints(QByteArrayView v, double &out)
{
    // The same exact arithmetic as in ReadPoints, but without sign or blanks: whatever passes is
    // at least 0, so the caller tests only the upper bound.
    static const double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    qint64 mantissa = 0;
    int digits = 0, decimals = -1;
    for (const char c : v) {
        if (c >= '0' && c <= '9') {
            mantissa = mantissa * 10 + (c - '0');
            if (++digits > 15)
                return false;
            if (decimals >= 0)
                ++decimals;
        } else if ((c == '.' || c == ',') && decimals < 0) {
            decimals = 0;
        } else {
            return false;
        }
    }
    if (digits == 0)
        return false;
    out = decimals > 0 ? double(mantissa) / kPow10[decimals] : double(mantissa);
    return true;
}

} // namespace

// The counter takes every note, but only the first kKept keep their text, which bounds the memory
// and the length of the final message.
void TFISLineNotes::Skipped(const TFISLineError &e)
{
    ++skippedLines;
    if (first.size() < kKept)
        first.append(e);
}

// Shares first with Skipped, so the texts kept stand in the order in which they arose, whatever
// their kind.
void TFISLineNotes::Changed(const TFISLineError &e)
{
    ++changedValues;
    if (first.size() < kKept)
        first.append(e);
}

// Packs the four texts one behind the other as UTF-8 into a single string and keeps their byte
// sizes, instead of four strings for each of many records. The old texts are replaced, so views
// taken from them before are no longer valid.
void TCompetitor::SetTexts(QStringView fisCode, QStringView surname, QStringView firstName, QStringView nationCode)
{
    m_texts.clear();
    // A UTF-16 unit needs at most three bytes in UTF-8, a surrogate pair four for its two units,
    // so the appends below never have to grow the string.
    m_texts.reserve(size_t(3 * (fisCode.size() + surname.size() + firstName.size() + nationCode.size())));
    // The sizes are stored in this order, so it has to be the order of the TText values.
    const QStringView texts[TextCount] = {fisCode, surname, firstName, nationCode};
    for (int i = 0; i < TextCount; ++i) {
        const size_t at = m_texts.size();
        CodePage::AppendUtf8(m_texts, texts[i]);
        // Sizes are kept in 16 bits. ImportFISCompetitors limits the texts before it calls: the
        // longest, a name of 30 characters, makes at most 90 bytes.
        Q_ASSERT(m_texts.size() - at <= 0xFFFF);
        m_sizes[size_t(i)] = quint16(m_texts.size() - at);
    }
}

// Builds a new string at every call; the sort and the writer work on Utf8 and avoid that.
QString TCompetitor::Text(TText t) const
{
    const std::string_view v = Utf8(t);
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

QString TFISImportResult::Message() const
{
    QString text = notes.skippedLines == 1
        ? Format(LoadStr(Msg::FISImportErgebnisEineZeile), {version, ladies, men})
        : Format(LoadStr(Msg::FISImportErgebnis), {version, ladies, men, notes.skippedLines});
    if (notes.changedValues == 1)
        text += QLatin1Char(' ') + LoadStr(Msg::ImportEinWertGeaendert);
    else if (notes.changedValues > 0)
        text += QLatin1Char(' ') + Format(LoadStr(Msg::ImportWerteGeaendert), {notes.changedValues});
    for (const TFISLineError &e : notes.first)
        text += QStringLiteral("\r\n") + e.Text();
    // With 12 skipped lines, 3 changed values and 10 texts in first, 5 notes are left to mention
    // as a number.
    const int more = notes.skippedLines + notes.changedValues - int(notes.first.size());
    if (more > 0)
        text += QStringLiteral("\r\n") + Format(LoadStr(Msg::ImportWeitereMeldungen), {more});
    return text;
}

// --- names -----------------------------------------------------------------------------------

QString TFISLineError::Text() const { return Format(LoadStr(Msg::ImportZeilenfehler), {message, member, line}); }

// Only the two ends are compared and anything may stand between them: prefix "alarl" and extension
// ".dbf" fit "ALARL24.DBF".
bool MatchFileName(const QString &name, const QString &prefix, const QString &extension)
{
    return name.startsWith(prefix, Qt::CaseInsensitive) && name.endsWith(extension, Qt::CaseInsensitive);
}

// The prefix is what stands before "hdr.csv" in a member's name, a folder in the archive included.
// It counts only if a "com" and a "pts" member begin with the same prefix: "AL24hdr.csv" needs
// "AL24com" and "AL24pts" beside it.
bool FindFISCsvPrefix(const QStringList &memberNames, QString &prefix, bool *mismatch)
{
    static const QString hdr = QStringLiteral("hdr.csv");
    auto has = [&](const QString &p, const char *kind) {
        // The same test that ImportFISCsv uses to pick its members, so a prefix accepted here
        // finds them there as well.
        for (const QString &n : memberNames) {
            if (MatchFileName(n, p + QLatin1String(kind), QStringLiteral(".csv")))
                return true;
        }
        return false;
    };
    bool anyHdr = false, anyCom = false, anyPts = false;
    for (const QString &n : memberNames) {
        anyHdr |= n.endsWith(hdr, Qt::CaseInsensitive);
        anyCom |= n.endsWith(QLatin1String("com.csv"), Qt::CaseInsensitive);
        anyPts |= n.endsWith(QLatin1String("pts.csv"), Qt::CaseInsensitive);
    }
    if (mismatch)
        *mismatch = false;
    // Searched from the end, so of several complete sets in one archive the last is taken.
    for (qsizetype i = memberNames.size() - 1; i >= 0; --i) {
        const QString &n = memberNames.at(i);
        if (!n.endsWith(hdr, Qt::CaseInsensitive))
            continue;
        const QString p = n.left(n.size() - hdr.size());
        if (has(p, "com") && has(p, "pts")) {
            prefix = p;
            return true;
        }
    }
    // All three kinds are there, yet no prefix joins them. The caller then names the files to the
    // user instead of looking for dBase members.
    if (mismatch)
        *mismatch = anyHdr && anyCom && anyPts;
    return false;
}

// --- reading ---------------------------------------------------------------------------------

void ImportFISHeader(const QByteArray &member, const QString &memberName, TFISList &list)
{
    // Nothing in here stops the import: a wrong number of values or a wrong date length becomes a
    // note, a missing column an entry in headerErrors, which WriteFISTables reports.
    TCsvReader r = MemberReader(member, memberName);
    ForEachCsvLine(r, [&](const TCsvLine &line, qsizetype) {
        const int cols[4] = {r.columns.Index("listnumber"), r.columns.Index("seasoncode"), r.columns.Index("validfrom"),
                             r.columns.Index("validto")};
        static const char *const names[4] = {"listnumber", "seasoncode", "validfrom", "validto"};
        if (!line.HasCount(r.columns.names.size())) {
            if (!IsEmptyLine(line)) // not a header line of the list
                SkipLine(
                    &list.notes, r,
                    Format(LoadStr(Msg::ImportFalscheWerteanzahl), {int(line.Count()), int(r.columns.names.size())}));
            return true;
        }
        QStringView v[4];
        for (int i = 0; i < 4; ++i) {
            if (!line.Value(cols[i], v[i])) {
                list.headerErrors.append(r.Error(Format(LoadStr(Msg::ImportSpalteFehlt), {QLatin1String(names[i])})));
                return true;
            }
        }
        // Only the length is tested, ten characters as in 2024-06-01. Whether it is a date shows
        // when the row is written.
        if (v[2].size() != 10) {
            SkipLine(&list.notes, r, Format(LoadStr(Msg::ImportDatumUngueltig), {Shown(v[2])}));
            return true;
        }
        list.header.append(TFISHeaderRow{v[0].toString(), v[1].toString(), v[2].toString(), v[3].toString()});
        return true;
    });
}

// Fills the list and leaves it sorted by id, the order that FindCompetitor and ImportFISPoints
// search in. A missing column or an unreadable id fails the whole member, while other bad lines
// are noted and passed over. On any result but Ok the list is empty.
TFISReadResult ImportFISCompetitors(const QByteArray &member, const QString &memberName,
                                    std::vector<TCompetitor> &competitors, TImportProgress *progress,
                                    TFISLineNotes *notes)
{
    TFISReadResult result;
    TCsvReader r = MemberReader(member, memberName);
    StartReading(progress, Msg::ImportFISWettkaempfer, r.Size());
    // The reservation below takes the larger of the two counts to fit every style of line end:
    // with CR LF both are the same, otherwise one of them is near zero.
    competitors.clear();
    // One record a line; a guess by size falls short for lists of short lines, and every growth
    // moves all the large records.
    competitors.reserve(size_t(std::max(member.count('\n'), member.count('\r'))) + 1);
    static const char *const names[8] = {"competitorid", "fiscode",    "lastname",  "firstname",
                                         "gender",       "nationcode", "birthdate", "status"};
    int cols[8] = {};
    // True until the first data line is done. That line looks up the columns for all the others
    // and has to yield a competitor.
    bool first = true;
    ForEachCsvLine(r, [&](const TCsvLine &line, qsizetype pos) {
        if (first)
            for (int i = 0; i < 8; ++i)
                cols[i] = r.columns.Index(names[i]);
        // One value less than the header names is enough, as long as the eight columns read here
        // are there: with 20 names, 19 values are taken and 18 are too few.
        if (line.values.size() >= r.columns.names.size() - 1) {
            QStringView v[8];
            if (!ReadValues(line, cols, names, v, 8, r, result))
                return false;
            TCompetitor c;
            if (!ReadInt(v[0], c.competitorId)) {
                return FailLine(result, r, Msg::ImportKeineGanzzahl, v[0].toString());
            }
            // A code cut short would be another athlete's or nation's code.
            if (v[1].size() > kFisCodeLength || v[5].size() > kNationLength) {
                const bool code = v[1].size() > kFisCodeLength;
                SkipLine(notes, r,
                         Format(LoadStr(Msg::ImportWertZuLang),
                                {QLatin1String(names[code ? 1 : 5]), int(code ? kFisCodeLength : kNationLength)}));
                // The points of this athlete are still to come. With the id remembered,
                // ImportFISPoints passes over them instead of stopping at an unknown competitor.
                if (notes)
                    notes->skippedCompetitors.insert(c.competitorId);
            } else {
                // Blanks around a name would keep it from being found by what is typed.
                const QStringView surname = Capped(v[2].trimmed(), kNameLength, names[2], notes, r);
                const QStringView firstName = Capped(v[3].trimmed(), kNameLength, names[3], notes, r);
                c.SetTexts(v[1], surname, firstName, v[5]);
                c.gender = Mark(v[4]);
                // Noted as skipped, yet the record stays in the list so that its points lines find
                // it; WriteFISTables then leaves it out.
                if (!WrittenGender(c.gender))
                    SkipLine(notes, r, Format(LoadStr(Msg::FISGeschlechtUnbekannt), {Shown(v[4])}));
                c.birthDate = ReadBirthDate(v[6]);
                c.status = Mark(Capped(v[7], kMarkLength, names[7], notes, r));
                competitors.push_back(std::move(c));
            }
        } else if (!first && !IsEmptyLine(line)) {
            // A short first line ends the import on its own.
            SkipLine(notes, r,
                     Format(LoadStr(Msg::ImportZuWenigeWerte), {int(line.Count()), int(r.columns.names.size() - 1)}));
            if (notes) {
                // Kept under the id if that can still be read from the short line, else under 0.
                // If a points line later names a competitor that is missing, ImportFISPoints can
                // point to this line as the cause.
                const TFISLineError damaged = r.Error(
                    Format(LoadStr(Msg::ImportWenigerWerte), {int(line.Count()), int(r.columns.names.size() - 1)}));
                qint32 id = 0;
                const int idColumn = r.columns.Index("competitorid");
                QStringView v;
                if (!(line.Value(idColumn, v) && ReadInt(v, id)))
                    id = 0;
                // Of several damaged lines under one id, or under 0, the first is kept.
                if (!notes->damagedCompetitors.contains(id))
                    notes->damagedCompetitors.insert(id, damaged);
            }
        }
        if (CancelRequested(progress, pos, result))
            return false;
        // A first data line that gives no competitor ends the reading at once, even if later lines
        // might be good.
        if (first && competitors.empty()) {
            result.status = TFISRead::NoCompetitors;
            result.error = r.Error(QString());
            return false;
        }
        first = false;
        return true;
    });
    // The test of the status keeps a failure or a cancel on the first line, where first is still
    // true as well, from being overwritten.
    if (first && result.status == TFISRead::Ok)
        result.status = TFISRead::NoCompetitors; // no data line at all
    if (!result.ok()) {
        competitors.clear();
        return result;
    }
    SortById(competitors);
    return result;
}

// Needs the list in order of id, as ImportFISCompetitors leaves it. After ImportFISPoints it is
// ordered by gender and code, and this search no longer works. The pointer is good until the list
// is changed or sorted.
TCompetitor *FindCompetitor(std::vector<TCompetitor> &competitors, qint32 competitorId)
{
    auto it = std::lower_bound(competitors.begin(), competitors.end(), competitorId,
                               [](const TCompetitor &c, qint32 id) { return c.competitorId < id; });
    if (it == competitors.end() || it->competitorId != competitorId)
        return nullptr;
    return &*it;
}

// Stores each points line in the discipline slot of its competitor; a later line for the same pair
// overwrites the earlier one. The list must come in sorted by id and leaves in the order for
// writing, or empty on any result but Ok.
TFISReadResult ImportFISPoints(const QByteArray &member, const QString &memberName,
                               std::vector<TCompetitor> &competitors, TImportProgress *progress, TFISLineNotes *notes)
{
    TFISReadResult result;
    TCsvReader r = MemberReader(member, memberName);
    StartReading(progress, Msg::ImportFISPunktestaende, r.Size());
    static const char *const names[6] = {"competitorid", "disciplinecode", "fispoints",
                                         "position",     "penalty",        "active"};
    int cols[6] = {};
    bool first = true;
    // The points of an athlete come line after line: the last one found is tried first, and the
    // search runs over the ids alone instead of the large records.
    std::vector<qint32> ids;
    ids.reserve(competitors.size());
    for (const TCompetitor &c : competitors)
        ids.push_back(c.competitorId);
    // Points into competitors, which neither grows nor is sorted before the loop has ended.
    TCompetitor *last = nullptr;
    auto find = [&](qint32 id) -> TCompetitor * {
        if (last && last->competitorId == id)
            return last;
        // ids and competitors share their indexes, so the distance of the hit from the start picks
        // the record.
        const auto it = std::lower_bound(ids.begin(), ids.end(), id);
        if (it == ids.end() || *it != id)
            return nullptr;
        return last = &competitors[size_t(it - ids.begin())];
    };
    // The common line, plain ASCII with every value in its plainest form, read from its bytes;
    // anything else, and every line that asks for a note, takes the general path below.
    const auto raw = [&](QByteArrayView l, qsizetype pos, bool &go) {
        // The first data line looks up the columns on the general path, so it cannot be taken
        // here.
        if (first)
            return false;
        const qsizetype count = r.columns.names.size();
        QByteArrayView v[kMaxRawValues];
        if (count > kMaxRawValues || !SplitAsciiTabs(l, v, count))
            return false;
        QByteArrayView f[6];
        // A column missing from the header is left to the general path, which fails the line and
        // names the column.
        for (int i = 0; i < 6; ++i) {
            if (cols[i] < 0 || cols[i] >= count)
                return false;
            f[i] = v[cols[i]];
        }
        qint32 id = 0, position = 0;
        double points = 0;
        // Everything is tested before anything is stored, so a line handed on to the general path
        // finds the competitor unchanged.
        if (!RawDigits(f[0], id) || f[1].size() != 2 || !RawPoints(f[2], points) || !(points <= kMaxPoints)
            || !RawDigits(f[3], position) || position > kMaxPosition || f[4].size() > kMarkLength
            || f[5].size() > kMarkLength)
            return false;
        const char16_t code[2] = {char16_t(uchar(f[1][0])), char16_t(uchar(f[1][1]))};
        const int slot = DisciplineSlot(QStringView(code, 2));
        TCompetitor *c = find(id);
        // An unknown competitor may end the import, which only the general path decides. An
        // unknown discipline is passed over there without a note.
        if (!c || slot < 0)
            return false;
        TDisTyp &d = c->disciplines[size_t(slot)];
        d.points = points;
        d.position = position;
        d.penalty = f[4].isEmpty() ? QChar() : QChar(uchar(f[4][0]));
        d.active = f[5].isEmpty() ? QChar() : QChar(uchar(f[5][0]));
        // The line counts as taken even on a cancel, since its values are stored; go then stops
        // the loop.
        go = !CancelRequested(progress, pos, result);
        return true;
    };
    ForEachCsvLine(
        r,
        [&](const TCsvLine &line, qsizetype pos) {
            if (first) {
                for (int i = 0; i < 6; ++i)
                    cols[i] = r.columns.Index(names[i]);
                first = false;
            }
            if (line.HasCount(r.columns.names.size())) {
                QStringView v[6];
                if (!ReadValues(line, cols, names, v, 6, r, result))
                    return false;
                qint32 id = 0;
                if (!ReadInt(v[0], id)) {
                    return FailLine(result, r, Msg::ImportKeineGanzzahl, v[0].toString());
                }
                TCompetitor *c = find(id);
                // The competitor's own line already has its note, so the points belonging to it
                // are passed over silently.
                if (!c && notes && notes->skippedCompetitors.contains(id))
                    return !CancelRequested(progress, pos, result);
                if (!c) {
                    // Points without their competitor stop the import, since the list of
                    // competitors cannot be whole. The status depends on whether a damaged line
                    // explains the gap.
                    result.status = TFISRead::Incomplete;
                    result.error = r.Error(v[0].toString());
                    // The competitor's own damaged line, else one whose id could not be read.
                    if (notes && (notes->damagedCompetitors.contains(id) || notes->damagedCompetitors.contains(0))) {
                        result.status = TFISRead::DamagedLine;
                        result.error = notes->damagedCompetitors.value(id, notes->damagedCompetitors.value(0));
                    }
                    return false;
                }
                const int slot = DisciplineSlot(v[1]);
                // A code outside the five slots is no error: the line is passed over without a
                // note.
                if (slot >= 0) {
                    TDisTyp &d = c->disciplines[size_t(slot)];
                    double points = 0;
                    // Points that are no number fail the whole member; a number outside the range
                    // only costs this line.
                    if (!ReadPoints(v[2], points)) {
                        return FailLine(result, r, Msg::ImportKeinGleitkommawert, v[2].toString());
                    }
                    if (!(points >= 0 && points <= kMaxPoints)) { // NaN too
                        // Position and marks of the line are dropped as well; the slot keeps what
                        // it held before.
                        SkipLine(notes, r,
                                 Format(LoadStr(Msg::ImportWertAusserhalb),
                                        {Shown(v[2]), QStringLiteral("0"), PunkteText(KeinePunkte)}));
                    } else {
                        d.points = points;
                        // A position that is no number becomes 99999 without a note. A number
                        // outside the range gets the same value, but with a note.
                        if (!ReadInt(v[3], d.position)) {
                            d.position = kMaxPosition;
                        } else if (d.position < 0 || d.position > kMaxPosition) {
                            if (notes)
                                notes->Changed(
                                    r.Error(Format(LoadStr(Msg::ImportWertVerworfen),
                                                   {Shown(v[3]), QStringLiteral("0"), QStringLiteral("99999")})));
                            d.position = kMaxPosition;
                        }
                        d.penalty = Mark(Capped(v[4], kMarkLength, names[4], notes, r));
                        d.active = Mark(Capped(v[5], kMarkLength, names[5], notes, r));
                    }
                }
            } else if (!IsEmptyLine(line)) {
                SkipLine(
                    notes, r,
                    Format(LoadStr(Msg::ImportFalscheWerteanzahl), {int(line.Count()), int(r.columns.names.size())}));
            }
            if (CancelRequested(progress, pos, result))
                return false;
            return true;
        },
        raw);
    if (!result.ok()) {
        competitors.clear();
        return result;
    }
    SortByGenderAndCode(competitors);
    return result;
}

TFISReadResult ImportFISCsv(Zip::TZipReader &archive, const QString &prefix, TFISList &list, TImportProgress *progress,
                            int *memberCount)
{
    TFISReadResult result;
    int count = 0;
    const QList<Zip::TZipEntry> entries = archive.Entries();
    // Set once a competitor member has been read. Without one, points members are counted but not
    // read, as there is nothing to attach them to.
    bool comRead = false;
    // One pass for each kind instead of the order in the archive: the points need the competitors
    // in memory, wherever their member is stored.
    for (const char *pass : {"hdr", "com", "pts"}) {
        for (const Zip::TZipEntry &e : entries) {
            if (!MatchFileName(e.name, prefix + QLatin1String(pass), QStringLiteral(".csv")))
                continue;
            ++count;
            QByteArray data;
            if (!archive.Read(e.index, data)) {
                result.status = TFISRead::ArchiveFailed;
                result.error = TFISLineError{e.name, 0, archive.ErrorString()};
                break;
            }
            if (pass[0] == 'h') {
                if (progress) {
                    progress->SetCaption(StepCaption(LoadStr(Msg::ImportFISListenkopf)));
                    progress->SetRange(1);
                    progress->SetPosition(0);
                }
                ImportFISHeader(data, e.name, list);
                if (progress)
                    progress->SetPosition(1);
            } else if (pass[0] == 'c') {
                result = ImportFISCompetitors(data, e.name, list.competitors, progress, &list.notes);
                comRead = true;
            } else if (comRead) {
                result = ImportFISPoints(data, e.name, list.competitors, progress, &list.notes);
            }
            // Asked once more after each member, because reading the header never polls.
            if (result.ok() && progress && progress->Poll())
                result.status = TFISRead::Cancelled;
            if (!result.ok())
                break;
        }
        if (!result.ok())
            break;
    }
    if (memberCount)
        *memberCount = count;
    // Header rows and notes stay in list, but it has no competitors and is given no version, so it
    // must not be written.
    if (!result.ok()) {
        list.competitors.clear();
        return result;
    }
    // The prefix may begin with a folder inside the archive, which is no part of the version.
    list.version = BaseName(prefix);
    return result;
}

// --- writing ---------------------------------------------------------------------------------

TFISWrite WriteFISTables(const QSqlDatabase &db, const TFISList &list, TImportProgress *progress, QString *error,
                         TFISImportResult *counts)
{
    // Runs in the caller's transaction. The tables are emptied first, so after Cancelled, Failed
    // or an exception they are only partly filled and the caller has to roll back.
    if (counts) {
        counts->version = list.version;
        counts->ladies = counts->men = 0;
        counts->notes = list.notes;
    }
    DbExec(db, QStringLiteral("DELETE FROM tblFISalina"));
    DbExec(db, QStringLiteral("DELETE FROM tblFISalarl"));
    DbExec(db, QStringLiteral("DELETE FROM tblFISalarm"));
    // The three types are the kinds that FISDbfKind gives: ladies, men and header. The text form
    // replaces all of them at once, so they share one version; a dBase file sets only its own.
    DbExec(db, QStringLiteral("UPDATE tblListenVersion SET version=? WHERE typ in (0,1,2)"), {list.version});

    // Header rows: a failing one is reported and skipped, the import goes on.
    ReportLineErrors(list.headerErrors);
    QSqlQuery hdr(db);
    hdr.prepare(
        QStringLiteral("INSERT INTO tblFISalina (LISTNUMBER, LISTSEASON, VALIDFROM, VALIDTO) VALUES (?,?,?,?)"));
    for (const TFISHeaderRow &h : list.header) {
        try {
            // The dates arrive as text; the table holds day numbers, as every date of the program.
            QVariant dates[2];
            const QString *texts[2] = {&h.validFrom, &h.validTo};
            for (int i = 0; i < 2; ++i) {
                // An empty date leaves its variant null, and the column becomes NULL instead of
                // failing the row.
                if (texts[i]->trimmed().isEmpty())
                    continue;
                const QDate d = ImportCommon::ParseListDate(*texts[i]);
                if (!d.isValid())
                    throw EDatabaseError(Format(LoadStr(Msg::ImportKeinDatum), {*texts[i]}));
                dates[i] = ImportCommon::DayNumber(d);
            }
            const QVariant &from = dates[0];
            const QVariant &to = dates[1];
            hdr.bindValue(0, FisText(h.listNumber));
            hdr.bindValue(1, FisText(h.seasonCode));
            hdr.bindValue(2, from);
            hdr.bindValue(3, to);
            DbExec(hdr);
        } catch (const EDatabaseError &e) {
            // A failure of the file itself must not pass for a bad row. It is handed back through
            // error, and the caller shows it after the rollback.
            if (ImportCommon::EndsRun(db, e)) {
                if (error)
                    *error = e.message();
                return TFISWrite::Failed;
            }
            ReportError(kFisTag, e.message());
        }
        if (progress && progress->Poll())
            return TFISWrite::Cancelled;
    }

    // This order is the order of the binds below: four texts, birth date and status, then four
    // values for each discipline. Five slots make 6 + 5 * 4 = 26 placeholders.
    QString columns = QStringLiteral("FISCODE, SURNAME, NAME, NAT, BIRTHDATE, FISSTATUS");
    QString marks = QStringLiteral("?,?,?,?,?,?");
    for (const char *d : kDisColumns) {
        for (const char *stem : {"POINTS", "POS", "PEN", "ACTIVE"}) {
            columns += QStringLiteral(", ") + QLatin1String(d) + QLatin1String(stem);
            marks += QStringLiteral(",?");
        }
    }
    const QString insertTail =
        QStringLiteral(" (") + columns + QStringLiteral(") VALUES (") + marks + QStringLiteral(")");
    // Each statement is prepared when its table gets its first record and is then kept, so a list
    // without men never prepares theirs.
    std::optional<ImportCommon::TFastInsert> ladies, men;
    ImportCommon::TFastInsert *ins = nullptr;
    QChar table;
    if (progress) {
        progress->SetRange(qint64(list.competitors.size()));
        progress->SetPosition(0);
    }
    qint64 written = 0;
    std::string markBytes;
    // A row has at most 1 + 2 * 5 = 11 marks of one UTF-16 unit each, so 33 bytes are enough.
    // BindUtf8 does not copy: if the buffer grew between two binds, the earlier ones would point
    // to freed memory.
    markBytes.reserve(3 * (1 + 2 * FisSlotCount));
    const QDate epoch = DayNumberEpoch();
    for (const TCompetitor &c : list.competitors) {
        // A competitor without gender sorts first and matches the null start value of table.
        if (!ins || c.gender != table) {
            // Skipping leaves ins and table alone, so a later record of the earlier gender still
            // goes to its own statement.
            if (!WrittenGender(c.gender))
                continue; // neither ladies nor men: not written
            const bool isLadies = c.gender == QLatin1Char('L');
            std::optional<ImportCommon::TFastInsert> &target = isLadies ? ladies : men;
            if (!target)
                target.emplace(db, QStringLiteral("INSERT INTO ") + (isLadies ? kLadies : kMen) + insertTail);
            ins = &*target;
            if (progress)
                progress->SetCaption(StepCaption(LoadStr(Msg::ImportSchreibe)
                                                 + LoadStr(isLadies ? Msg::ImportFISDamen : Msg::ImportFISHerren)));
            table = c.gender;
        }
        // The marks as UTF-8 in one buffer with room for all of them: it must not move before Exec.
        markBytes.clear();
        int b = 0;
        auto text = [&](TCompetitor::TText t) {
            // These bytes belong to the competitor in the list, which outlives Exec, so they need
            // no copy.
            const std::string_view v = c.Utf8(t);
            ins->BindUtf8(b++, v.data(), v.size());
        };
        auto mark = [&](QChar m) {
            // The start is taken before the append, so the bind covers just the bytes of this
            // mark. A null mark adds none and is stored as an empty text, not as NULL.
            const size_t at = markBytes.size();
            if (!m.isNull())
                CodePage::AppendUtf8(markBytes, QStringView(&m, 1));
            ins->BindUtf8(b++, markBytes.data() + at, markBytes.size() - at);
        };
        text(TCompetitor::FisCode);
        text(TCompetitor::Surname);
        text(TCompetitor::FirstName);
        text(TCompetitor::NationCode);
        if (c.birthDate.isValid())
            ins->BindDouble(b++, double(epoch.daysTo(c.birthDate)));
        else
            ins->BindNull(b++);
        mark(c.status);
        for (const TDisTyp &d : c.disciplines) {
            ins->BindDouble(b++, d.points);
            ins->BindInt(b++, d.position);
            mark(d.penalty);
            mark(d.active);
        }
        // Unlike a header row, a competitor that cannot be stored ends the writing whatever the
        // cause, so no list with gaps is committed.
        try {
            ins->Exec();
        } catch (const EDatabaseError &e) {
            if (error)
                *error = e.message();
            return TFISWrite::Failed;
        }
        if (counts)
            ++(table == QLatin1Char('L') ? counts->ladies : counts->men);
        if (progress) {
            progress->SetPosition(++written);
            if (progress->Poll())
                return TFISWrite::Cancelled;
        }
    }
    return TFISWrite::Ok;
}

QString CountryFileName() { return ProgramFile(LoadStr(Msg::DateiLaender)); }

QStringList UpdateCountryFile(const QSqlDatabase &db, const QStringList &tables, const QString &countryFile)
{
    QStringList codes;
    for (const QString &table : tables) {
        // Other names are passed over, so the name joined into the SQL below is one of the two
        // constants. Read on the import's own connection, the tables already show the rows not yet
        // committed.
        if (table != kLadies && table != kMen)
            continue;
        QSqlQuery q = DbExec(db, QStringLiteral("SELECT DISTINCT NAT FROM ") + table);
        while (DbNext(q))
            codes << q.value(0).toString();
    }
    return UpdateCountryFile(codes, countryFile);
}

// Adds the codes the file does not know yet and returns just those. A line is known by its first
// three characters without blanks and in capitals: "AUT Austria" covers "aut" and "A UT". A file
// that cannot be read or written throws EFileError.
QStringList UpdateCountryFile(const QStringList &codes, const QString &countryFile)
{
    bool utf8 = true, bom = false;
    QStringList lines = ImportText::SplitLines(ReadCountryFile(countryFile, utf8, bom));
    QSet<QString> known;
    for (const QString &l : lines)
        known.insert(l.left(3).remove(QLatin1Char(' ')).toUpper());
    // In the order of the collation: of codes that differ in case only the first is taken.
    QStringList sorted = codes;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString &a, const QString &b) { return SqliteCollation::Compare(a, b) < 0; });
    QStringList added;
    for (const QString &c : std::as_const(sorted)) {
        const QString code = QString(c).remove(QLatin1Char(' '));
        // The file knows a nation by its first three characters: a longer code is no code.
        if (code.isEmpty() || code.size() > 3 || known.contains(code.toUpper()))
            continue;
        known.insert(code.toUpper());
        added.append(code);
    }
    // With nothing new the file is not written at all, so its order and line ends stay as they
    // are.
    if (added.isEmpty())
        return added;
    lines += added;
    // The old lines are sorted along with the new ones, so the order of a file edited by hand does
    // not survive an addition.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const QString &a, const QString &b) { return SqliteCollation::Compare(a, b) < 0; });
    QString text;
    for (const QString &l : lines)
        text += l + QStringLiteral("\r\n");
    const QByteArray bytes = utf8 ? (bom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8()
                                  : CodePage::FromUnicode(text, CodePage::TEncoding::Windows1252);
    QString error;
    if (!WriteFileSafely(countryFile, bytes, &error))
        throw EFileError(QStringLiteral("%1: %2").arg(countryFile, error));
    return added;
}

// --- the older dBase form --------------------------------------------------------------------

int FISDbfKind(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    // The index found here also chooses the table and the caption and is the typ in
    // tblListenVersion, so the order must not change. "ALARM24.DBF" gives 1, any other name -1.
    static const char *const prefixes[3] = {"alarl", "alarm", "alina"};
    for (int k = 0; k < 3; ++k) {
        if (MatchFileName(name, QLatin1String(prefixes[k]), QStringLiteral(".dbf")))
            return k;
    }
    return -1;
}

// Copies one dBase file into its table, inside the caller's transaction. A file of no known kind
// is Ok and changes nothing. Refused stands for a damaged file, Failed for other errors; after
// these, a cancel or an exception the table may already be emptied, so the caller has to roll
// back.
TFISWrite ImportFISDbfFile(const QSqlDatabase &db, const QString &path, TImportProgress *progress, QString *error,
                           TFISImportResult *counts)
{
    const int kind = FISDbfKind(path);
    if (kind < 0)
        return TFISWrite::Ok;
    static const Msg captions[3] = {Msg::ImportFISDamen, Msg::ImportFISHerren, Msg::ImportFISSpezialwerte};
    const QString table = kind == 0 ? kLadies : kind == 1 ? kMen : kHeaderTable;
    if (progress) {
        progress->SetCaption(StepCaption(LoadStr(captions[kind])));
        progress->SetPosition(0);
    }
    TDbfReader dbf;
    QString why;
    if (!dbf.Open(path, &why)) {
        if (error)
            *error = dbf.Damage().isEmpty() ? why : dbf.Damage();
        return dbf.Damage().isEmpty() ? TFISWrite::Failed : TFISWrite::Refused;
    }
    // A record with this field empty is noted and left out; a file without the field fails as a
    // whole.
    const QString keyField = kind == 2 ? QStringLiteral("VALIDFROM") : QStringLiteral("FISCODE");
    const int key = dbf.FieldIndex(keyField);
    if (key < 0) {
        if (error)
            *error = Format(LoadStr(Msg::ImportSpalteFehlt), {keyField});
        return TFISWrite::Failed;
    }
    if (progress)
        progress->SetRange(dbf.RecordCount());

    // The old rows go only after the file has been opened and its key field found.
    DbExec(db, QStringLiteral("DELETE FROM ") + table);
    const QString fileName = QFileInfo(path).fileName();
    const QString version = QFileInfo(path).completeBaseName();
    DbExec(db, QStringLiteral("UPDATE tblListenVersion SET version=? WHERE typ=?"), {version, kind});
    // Of several files in one archive the first gives the version that the result shows.
    if (counts && counts->version.isEmpty())
        counts->version = version;

    // Columns copied by name; the others keep their defaults.
    struct TCopy {
        ImportCommon::TColumnInfo column;
        int field;
    };
    QList<TCopy> copies;
    int nameColumn = -1;
    for (const ImportCommon::TColumnInfo &c : ImportCommon::TableColumns(db, table)) {
        const int field = dbf.FieldIndex(c.name);
        // NAME is taken into the statement even if the file has no such field, because the lists
        // of persons get a substitute text there.
        const bool isName = kind != 2 && c.name.compare(QLatin1String("NAME"), Qt::CaseInsensitive) == 0;
        if (field < 0 && !isName)
            continue;
        // The place in copies is also the index of the placeholder, so the row loop can recognise
        // the name by it.
        if (isName)
            nameColumn = int(copies.size());
        copies.append(TCopy{c, field});
    }
    QStringList names, marks;
    for (const TCopy &c : copies) {
        names << c.column.name;
        marks << QStringLiteral("?");
    }
    // The column names come from the database's own table; fields that only the file knows are not
    // copied.
    ImportCommon::TFastInsert ins(db,
                                  QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (")
                                      + names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (")
                                      + marks.join(QLatin1Char(',')) + QStringLiteral(")"));

    dbf.Rewind();
    while (dbf.Next()) {
        if (!dbf.IsNull(key)) {
            try {
                // Every placeholder is bound anew for each record, so a record that failed halfway
                // leaves nothing behind for the next.
                for (int i = 0; i < copies.size(); ++i) {
                    const TCopy &c = copies.at(i);
                    // Without a field there is only the NAME column, whose null value is replaced
                    // below.
                    QVariant v = c.field >= 0 ? dbf.Value(c.field) : QVariant();
                    // Blank text fields are empty texts, as in the text form of the list.
                    if (v.isNull() && c.field >= 0 && c.column.kind == ImportCommon::TColumnKind::Text
                        && dbf.FieldType(c.field) == 'C')
                        v = QStringLiteral("");
                    // Covers a missing NAME field as well as one that is blank in this record.
                    if (i == nameColumn && v.toString().isEmpty())
                        v = QStringLiteral("(?)");
                    QVariant out;
                    // Hides the parameter of the same name on purpose of scope: a bad value
                    // concerns this row alone, while the parameter is set only when the run ends.
                    QString error;
                    if (!ImportCommon::ToColumnValue(v, c.column.kind, out, &error))
                        throw EDatabaseError(error);
                    ins.Bind(i, out);
                }
                ins.Exec();
                if (counts && kind != 2)
                    ++(kind == 0 ? counts->ladies : counts->men);
            } catch (const EDatabaseError &e) {
                // A full disk is no bad row: it ends the list, and the caller rolls it back whole.
                if (ImportCommon::EndsRun(db, e)) {
                    if (error)
                        *error = e.message();
                    return TFISWrite::Failed;
                }
                // The row is dropped; the import goes on.
                ReportError(kFisTag, e.message());
                // The record number is raised by one here, as for the progress, so that the first
                // record is shown as 1.
                if (counts)
                    counts->notes.Skipped(TFISLineError{fileName, dbf.RecordNumber() + 1, e.message()});
            }
        } else if (counts) {
            counts->notes.Skipped(
                TFISLineError{fileName, dbf.RecordNumber() + 1, Format(LoadStr(Msg::ImportWertLeer), {keyField})});
        }
        if (progress) {
            progress->SetPosition(dbf.RecordNumber() + 1);
            if (progress->Poll())
                return TFISWrite::Cancelled;
        }
    }
    // The loop also ends where the file breaks off, so this test tells a damaged file from a
    // complete one. The rows copied so far go with the caller's rollback.
    if (!dbf.Damage().isEmpty()) {
        if (error)
            *error = dbf.Damage();
        return TFISWrite::Refused;
    }
    if (kind != 2) {
        // The table is complete by now, so trouble with the nation file is reported but does not
        // cost the list.
        try {
            UpdateCountryFile(db, {table}, CountryFileName());
        } catch (const std::exception &e) {
            ReportError(kFisTag, MessageOf(e));
        }
    }
    return TFISWrite::Ok;
}

// --- the commands ----------------------------------------------------------------------------

namespace {

// Turns a connection that cannot be had into a message and false, so the commands can simply
// return.
bool MasterDatabase(QSqlDatabase &db)
{
    try {
        db = DM1->cxnStammdat();
        return true;
    } catch (const EDatabaseError &e) {
        ReportError(kFisTag, e.message());
        return false;
    }
}

// Reads the whole archive before the transaction begins, so a list that fails in reading leaves
// the database untouched. imported is set only after the commit; a caller can rely on it to know
// whether the tables changed.
TFISImportResult ImportCsvArchive(const QSqlDatabase &db, Zip::TZipReader &archive, const QString &path,
                                  const QString &prefix, TImportProgress *progress)
{
    TFISImportResult result;
    TFISList list;
    const TFISReadResult read = ImportFISCsv(archive, prefix, list, progress);
    switch (read.status) {
    case TFISRead::Ok: break;
    // The user's own cancel needs no message.
    case TFISRead::Cancelled: return result;
    case TFISRead::LineFailed: ReportError(kFisTag, read.error.Text()); return result;
    case TFISRead::Incomplete: ShowMessage(LoadStr(Msg::FISListeUnvollstaendig), Icon::Warning); return result;
    case TFISRead::DamagedLine:
        ShowMessage(Format(LoadStr(Msg::FISLaeuferzeileBeschaedigt), {read.error.Text()}), Icon::Warning);
        return result;
    case TFISRead::NoCompetitors:
        ShowMessage(Format(LoadStr(Msg::FISKeineImportierbarenDaten), {path}), Icon::Warning);
        return result;
    case TFISRead::ArchiveFailed:
        LogLine(QStringLiteral("ImportFIS: %s: %s"), {read.error.member, read.error.message});
        ShowMessage(Format(LoadStr(Msg::FISEntpackFehler), {read.error.member, path}), Icon::Error);
        return result;
    }
    try {
        TDbTransaction tx(db);
        QString error;
        // Filled while writing and taken over only after the commit, so a run that was rolled back
        // returns no counts.
        TFISImportResult written;
        if (WriteFISTables(db, list, progress, &error, &written) != TFISWrite::Ok) {
            tx.Rollback();
            // After a cancel there is no error text, and nothing is shown.
            if (!error.isEmpty())
                ReportError(kFisTag, error);
            return result;
        }
        // The nation list is a plain file outside the transaction; its failure keeps the tables.
        QString countryError;
        try {
            // The nations of the rows written, from the list in memory: no second pass over the tables.
            std::set<std::string_view> nations;
            // The views point into the competitors' own texts, which stay unchanged until the
            // codes have been copied into strings below. The set removes duplicates and leaves few
            // strings to build.
            for (const TCompetitor &c : list.competitors)
                if (WrittenGender(c.gender))
                    nations.insert(c.Utf8(TCompetitor::NationCode));
            QStringList codes;
            codes.reserve(qsizetype(nations.size()));
            for (const std::string_view n : nations)
                codes << QString::fromUtf8(n.data(), qsizetype(n.size()));
            UpdateCountryFile(codes, CountryFileName());
        } catch (const std::exception &e) {
            countryError = MessageOf(e);
        }
        tx.Commit();
        if (!countryError.isEmpty())
            ReportError(kFisTag, countryError);
        result = written;
        result.imported = true;
    } catch (const EDatabaseError &e) {
        ReportError(kFisTag, e.message());
        return result;
    }
    ShowMessage(result.Message(), Icon::Information);
    return result;
}

// A file of the list that is cut short or damaged: nothing of the list is kept.
void RefuseDamagedFile(const QString &name, const QString &source, const QString &damage)
{
    // A single file is its own source and is logged once; a file from an archive is logged with
    // the archive in front of its name.
    LogLine(QStringLiteral("ImportFIS: %s: %s"),
            {source == name ? name : source + QStringLiteral(": ") + name, damage});
    ShowMessage(Format(LoadStr(Msg::DateiUnvollstaendig), {name, damage}), Icon::Error);
}

// Unpacks and imports the matching members one after the other in a single transaction, so a
// failure in the last one also undoes those before it. The failing exits return an empty result,
// because result may already hold counts of rows that were rolled back.
TFISImportResult ImportDbfArchive(const QSqlDatabase &db, Zip::TZipReader &archive, const QString &path,
                                  TImportProgress *progress)
{
    TFISImportResult result;
    int count = 0;
    try {
        TDbTransaction tx(db);
        // Created with the first matching member. QTemporaryDir deletes its folder when it is
        // destroyed, so a file left there by an exception goes too.
        std::unique_ptr<QTemporaryDir> temp;
        const QList<Zip::TZipEntry> entries = archive.Entries();
        for (const Zip::TZipEntry &e : entries) {
            if (FISDbfKind(BaseName(e.name)) < 0)
                continue;
            ++count;
            if (!temp) {
                const QString tempRoot = ProgramFile(QStringLiteral("TEMP"));
                // QTemporaryDir does not create missing parent folders, so TEMP has to exist
                // before it is used.
                QDir().mkpath(tempRoot);
                temp = std::make_unique<QTemporaryDir>(tempRoot + QStringLiteral("/fis-XXXXXX"));
            }
            const QString file = Zip::TZipReader::ExtractPath(e.name, temp->path());
            if (!temp->isValid() || file.isEmpty() || archive.Extract({e.index}, temp->path()) != 1) {
                tx.Rollback();
                LogLine(QStringLiteral("ImportFIS: %s: %s"), {e.name, archive.ErrorString()});
                ShowMessage(Format(LoadStr(Msg::FISEntpackFehler), {e.name, path}), Icon::Error);
                return {};
            }
            QString error;
            const TFISWrite w = ImportFISDbfFile(db, file, progress, &error, &result);
            // The reader inside ImportFISDbfFile is gone by now, so the file is closed. Removing
            // it here means that only one unpacked file takes up room at a time.
            QFile::remove(file);
            if (w != TFISWrite::Ok) {
                tx.Rollback();
                if (w == TFISWrite::Refused)
                    RefuseDamagedFile(e.name, path, error);
                else if (!error.isEmpty())
                    ReportError(kFisTag, error);
                return {};
            }
        }
        if (count == 0) {
            // Rolled back before the box appears, so no transaction stays open behind it.
            tx.Rollback();
            ShowMessage(Format(LoadStr(Msg::FISKeineImportierbarenDaten), {path}), Icon::Warning);
            return {};
        }
        tx.Commit();
    } catch (const EDatabaseError &e) {
        ReportError(kFisTag, e.message());
        return {};
    }
    result.imported = true;
    ShowMessage(result.Message(), Icon::Information);
    return result;
}

} // namespace

TFISImportResult ImportFISDbf(const QString &path, TImportProgress *progress)
{
    WaitCursor wait;
    QSqlDatabase db;
    if (!MasterDatabase(db))
        return {};
    // A file of no known kind is no list: nothing done, nothing said.
    if (FISDbfKind(path) < 0)
        return {};
    TFISImportResult result;
    try {
        TDbTransaction tx(db);
        QString error;
        const TFISWrite w = ImportFISDbfFile(db, path, progress, &error, &result);
        if (w != TFISWrite::Ok) {
            tx.Rollback();
            if (w == TFISWrite::Refused)
                RefuseDamagedFile(path, path, error);
            else if (!error.isEmpty())
                ReportError(kFisTag, error);
            return {};
        }
        tx.Commit();
    } catch (const EDatabaseError &e) {
        ReportError(kFisTag, e.message());
        return {};
    }
    result.imported = true;
    ShowMessage(result.Message(), Icon::Information);
    return result;
}

// Anything but a zip is taken as a single dBase file. In a zip a complete set of text members
// comes first; a set whose names do not match is refused with a message, and only without either
// are dBase members looked for.
TFISImportResult ImportFISPunkteliste(const QString &path, TImportProgress *progress)
{
    if (QFileInfo(path).suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) != 0)
        return ImportFISDbf(path, progress);
    WaitCursor wait;
    QSqlDatabase db;
    if (!MasterDatabase(db))
        return {};
    Zip::TZipReader archive;
    if (!archive.Open(path)) {
        LogLine(QStringLiteral("ImportFIS: %s: %s"), {path, archive.ErrorString()});
        ShowMessage(Format(LoadStr(Msg::FISKeineGueltigeZIPDatei), {path}), Icon::Error);
        return {};
    }
    QStringList names;
    for (const Zip::TZipEntry &e : archive.Entries())
        names << e.name;
    QString prefix;
    bool mismatch = false;
    if (FindFISCsvPrefix(names, prefix, &mismatch))
        return ImportCsvArchive(db, archive, path, prefix, progress);
    // Names all the text members, so the user can see which of them do not belong together.
    if (mismatch) {
        QStringList parts;
        for (const QString &n : names) {
            if (n.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
                parts << n;
        }
        ShowMessage(Format(LoadStr(Msg::FISDateienPassenNicht), {path, parts.join(QStringLiteral(", "))}),
                    Icon::Warning);
        return {};
    }
    return ImportDbfArchive(db, archive, path, progress);
}

TFISImportResult ImportFISPunkteliste(const QString &path, TProgressForm *dialog)
{
    TProgressFormAdapter progress(dialog);
    return ImportFISPunkteliste(path, &progress);
}
