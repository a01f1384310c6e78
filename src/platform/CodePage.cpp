/*
 * Converts between bytes and QString for UTF-8 and several single-byte code pages, and guesses the
 * encoding of unmarked text. Each single-byte code page gets a pair of lookup tables, built once
 * through iconv on first use and then shared by decoding, encoding and CanEncode. UTF-8 bypasses
 * the tables and goes through Qt. DecodeUtf8OrWindows1252 tries byte order marks, then strict
 * UTF-8, then Windows-1252, and can report a word that looks like Windows-1250.
 */
#include "platform/CodePage.h"

#include <QStringDecoder>

#include <QSysInfo>

#include <array>
#include <cerrno>
#include <iconv.h>
#include <memory>
#include <mutex>

namespace CodePage {

namespace {

// A byte decodes to exactly one UTF-16 unit, so both directions are plain array lookups. The
// reverse map has 65536 entries, one for each possible unit.
struct TSingleByteTable {
    std::array<char16_t, 256> toUnicode{};
    // Reverse map of the basic plane; 0 means "not in the code page" (except for U+0000 itself).
    std::unique_ptr<unsigned char[]> fromUnicode;
};

// The enumerator value of Utf8 serves as the table count, so every single-byte encoding must have
// a smaller value than Utf8.
constexpr int kSingleByteCount = int(TEncoding::Utf8);

char16_t DecodeByteWithIconv(iconv_t cd, unsigned char byte)
{
    char in[1] = {char(byte)};
    char16_t out[2] = {0, 0};
    char *inp = in;
    size_t inLeft = 1;
    char *outp = reinterpret_cast<char *>(out);
    size_t outLeft = sizeof out;
    // Called without buffers, iconv returns to its initial state, so a failure on an earlier byte
    // cannot affect this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Of the 4 bytes of room exactly 2 must be left, meaning one UTF-16 unit was written.
    // Windows-1252 has no character at 0x81, for example, so that byte becomes U+0081.
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1) || outLeft != sizeof out - 2)
        return byte; // unassigned: the C1 control (or Latin-1 letter) of that value
    return out[0];
}

TSingleByteTable BuildTable(TEncoding encoding)
{
    TSingleByteTable table;
    table.fromUnicode.reset(new unsigned char[0x10000]());
    // The byte order is named so that iconv writes units the program can read directly and puts no
    // byte order mark in front, which would take up the room for the character.
    const char *target = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
    iconv_t cd = iconv_open(target, IconvName(encoding));
    for (int b = 0; b < 256; ++b) {
        // Bytes below 0x80 never go through iconv. If the converter cannot be opened, the upper
        // half keeps its own values too, which amounts to Latin-1.
        char16_t u = char16_t(b);
        if (cd != iconv_t(-1) && b >= 0x80)
            u = DecodeByteWithIconv(cd, (unsigned char)b);
        table.toUnicode[b] = u;
    }
    if (cd != iconv_t(-1))
        iconv_close(cd);
    // Lowest byte wins where two bytes decode alike; ASCII stays itself.
    for (int b = 255; b >= 1; --b)
        table.fromUnicode[table.toUnicode[b]] = (unsigned char)b;
    return table;
}

const TSingleByteTable &Table(TEncoding encoding)
{
    static std::array<TSingleByteTable, kSingleByteCount> tables;
    static std::array<std::once_flag, kSingleByteCount> once;
    // Utf8 must not get here, its index would lie one past the arrays; callers handle it first.
    // call_once makes concurrent first uses wait for one build, and the returned reference stays
    // valid because the arrays are static.
    const int i = int(encoding);
    std::call_once(once[i], [i] { tables[i] = BuildTable(TEncoding(i)); });
    return tables[i];
}

} // namespace

const char *IconvName(TEncoding encoding)
{
    switch (encoding) {
    case TEncoding::Windows1252: return "CP1252";
    case TEncoding::Windows1250: return "CP1250";
    case TEncoding::CP850: return "IBM850";
    case TEncoding::CP437: return "IBM437";
    case TEncoding::CP852: return "IBM852";
    case TEncoding::Latin1: return "ISO-8859-1";
    case TEncoding::Utf8: return "UTF-8";
    }
    return "UTF-8";
}

bool EncodingFromName(const QString &name, TEncoding &encoding)
{
    // "ISO-8859-1" becomes "iso88591" and "Windows_1252" becomes "windows1252". Aliases in the
    // table must therefore be lower case without hyphens, underscores or blanks, or they never
    // match. encoding is left alone when nothing matches.
    QString n = name.trimmed().toLower();
    n.remove(QLatin1Char('-'));
    n.remove(QLatin1Char('_'));
    n.remove(QLatin1Char(' '));
    struct Alias {
        const char *name;
        TEncoding encoding;
    };
    static const Alias aliases[] = {
        {"windows1252", TEncoding::Windows1252},
        {"cp1252", TEncoding::Windows1252},
        {"ansi", TEncoding::Windows1252},
        {"windows1250", TEncoding::Windows1250},
        {"cp1250", TEncoding::Windows1250},
        {"cp850", TEncoding::CP850},
        {"ibm850", TEncoding::CP850},
        {"850", TEncoding::CP850},
        {"cp437", TEncoding::CP437},
        {"ibm437", TEncoding::CP437},
        {"437", TEncoding::CP437},
        {"cp852", TEncoding::CP852},
        {"ibm852", TEncoding::CP852},
        {"iso88591", TEncoding::Latin1},
        {"latin1", TEncoding::Latin1},
        {"utf8", TEncoding::Utf8},
    };
    for (const Alias &a : aliases) {
        if (n == QLatin1String(a.name)) {
            encoding = a.encoding;
            return true;
        }
    }
    return false;
}

QString ToUnicode(const char *bytes, qsizetype length, TEncoding encoding)
{
    if (encoding == TEncoding::Utf8)
        return QString::fromUtf8(bytes, length);
    const TSingleByteTable &table = Table(encoding);
    // One byte gives one QChar, so the final length is known and the memory need not be filled
    // first.
    QString out(length, Qt::Uninitialized);
    QChar *dst = out.data();
    const auto *src = reinterpret_cast<const unsigned char *>(bytes);
    for (qsizetype i = 0; i < length; ++i)
        dst[i] = QChar(table.toUnicode[src[i]]);
    return out;
}

QString ToUnicode(const QByteArray &bytes, TEncoding encoding)
{
    return ToUnicode(bytes.constData(), bytes.size(), encoding);
}

QByteArray FromUnicode(const QString &text, TEncoding encoding, char replacement)
{
    if (encoding == TEncoding::Utf8) {
        // Lone surrogates cannot be written as UTF-8.
        QString clean = text;
        for (qsizetype i = 0; i < clean.size(); ++i) {
            const QChar c = clean.at(i);
            if (c.isHighSurrogate() && i + 1 < clean.size() && clean.at(i + 1).isLowSurrogate()) {
                // Steps over the low half as well, so a complete pair stays; what isSurrogate
                // finds afterwards is a half without its partner.
                ++i;
                continue;
            }
            if (c.isSurrogate())
                clean[i] = QLatin1Char(replacement);
        }
        return clean.toUtf8();
    }
    const TSingleByteTable &table = Table(encoding);
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        // U+0000 has to be handled before the lookup, where its 0 would read as "not in the code
        // page" and yield the replacement.
        if (u == 0) {
            out.append('\0');
            continue;
        }
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i; // one character outside the basic plane: one replacement
        const unsigned char b = QChar::isSurrogate(u) ? 0 : table.fromUnicode[u];
        out.append(b ? char(b) : replacement);
    }
    return out;
}

// Follows the same rules as FromUnicode: true when that would need no replacement. The two must be
// changed together, since Windows1252OrUtf8 relies on it to lose nothing.
bool CanEncode(const QString &text, TEncoding encoding)
{
    if (encoding == TEncoding::Utf8) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ++i;
            else if (c.isSurrogate())
                return false;
        }
        return true;
    }
    const TSingleByteTable &table = Table(encoding);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u != 0 && (c.isSurrogate() || table.fromUnicode[u] == 0))
            return false;
    }
    return true;
}

QByteArray Windows1252OrUtf8(const QString &text, TUtf8Mark mark)
{
    if (CanEncode(text, TEncoding::Windows1252))
        return FromUnicode(text, TEncoding::Windows1252);
    QByteArray bytes = mark == TUtf8Mark::Bom ? QByteArrayLiteral("\xEF\xBB\xBF") : QByteArray();
    return bytes + text.toUtf8();
}

namespace {

bool IsAcute(char16_t c) { return QStringView(u"ÁÉÍÓÚÝáéíóúý").contains(QChar(c)); }
bool IsNarrowAcute(char16_t c) { return QStringView(u"ÁÍÚÝáíúý").contains(QChar(c)); }
bool IsGrave(char16_t c) { return QStringView(u"ÈÌÒÙèìòù").contains(QChar(c)); }
bool IsSlashedO(char16_t c) { return c == u'Ø' || c == u'ø'; }

// Whether a word read as Windows-1252 is rather Windows-1250 text: a sign that is no letter there
// but one in Windows-1250 ("Pawe³"), or accents no western language puts into one word: the
// slashed o (Czech ř) beside an acute ("Jiøí"), a grave (Czech č, ě) beside an acute that French
// and Italian lack ("Èerný").
bool LooksLike1250(QStringView w1252, QStringView w1250)
{
    // The flags collect over the whole word, since the telling accents need not be neighbours.
    // Both views come from the same bytes at one unit per byte, so index i means the same byte in
    // each.
    bool slashed = false, acute = false, grave = false, narrowAcute = false;
    for (qsizetype i = 0; i < w1252.size(); ++i) {
        const char16_t c = w1252[i].unicode();
        if (c < 0x80)
            continue;
        if (!QChar::isLetter(c) && QChar::isLetter(w1250[i].unicode()))
            return true;
        slashed = slashed || IsSlashedO(c);
        acute = acute || IsAcute(c);
        grave = grave || IsGrave(c);
        narrowAcute = narrowAcute || IsNarrowAcute(c);
    }
    // "élève" has a grave and an acute, but é is not among the narrow acutes, so the word stays
    // Windows-1252.
    return (slashed && acute) || (grave && narrowAcute);
}

void FindWindows1250Word(const QByteArray &bytes, TDecodeInfo &info)
{
    const TSingleByteTable &w1252 = Table(TEncoding::Windows1252);
    const TSingleByteTable &w1250 = Table(TEncoding::Windows1250);
    // A byte belongs to a word if it is a letter in either code page. Otherwise "Pawe³" would end
    // before its last byte, a letter only in Windows-1250, and the sign that gives it away would
    // be lost.
    auto wordByte = [&](unsigned char b) {
        return b < 0x80 ? QChar::isLetter(char16_t(b))
                        : QChar::isLetter(w1252.toUnicode[b]) || QChar::isLetter(w1250.toUnicode[b]);
    };
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        if (!wordByte(p[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        bool high = false;
        for (; i < n && wordByte(p[i]); ++i)
            high = high || p[i] >= 0x80;
        // Pure ASCII words read the same both ways, and a single letter has no neighbour to judge
        // it by. i already stands behind the word, so the loop moves on.
        if (!high || i - start < 2)
            continue;
        const QString a = ToUnicode(bytes.constData() + start, i - start, TEncoding::Windows1252);
        const QString b = ToUnicode(bytes.constData() + start, i - start, TEncoding::Windows1250);
        // The first suspicious word ends the search; if there is none, info keeps its empty words.
        if (LooksLike1250(a, b)) {
            info.word1252 = a;
            info.word1250 = b;
            return;
        }
    }
}

} // namespace

QString DecodeUtf8OrWindows1252(const QByteArray &bytes, TDecodeInfo *info)
{
    TDecodeInfo none;
    TDecodeInfo &how = info ? *info : none;
    // Resets what the caller passed in, so nothing remains from an earlier call. Plain ASCII and
    // the Windows-1252 fallback leave form at its default.
    how = TDecodeInfo();
    const bool le = bytes.startsWith("\xFF\xFE"), be = bytes.startsWith("\xFE\xFF");
    if (le || be) {
        how.form = TDecodeInfo::Form::Utf16;
        QStringDecoder utf16(le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        return utf16(QByteArrayView(bytes).sliced(2));
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        // The mark alone decides: invalid bytes after it become replacement characters and do not
        // lead to the Windows-1252 fallback.
        how.form = TDecodeInfo::Form::Utf8;
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    }
    bool ascii = true;
    for (const char c : bytes) {
        if (uchar(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (!ascii) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoder's call operator converts lazily, so the result must be a QString and not
        // auto; otherwise hasError would be asked before anything was decoded. "Grün" with the
        // single byte FC is invalid UTF-8 and falls through, while C3 BC is taken as "ü".
        const QString text = utf8(bytes);
        if (!utf8.hasError()) {
            how.form = TDecodeInfo::Form::Utf8;
            return text;
        }
        // The search only informs the caller; the text returned is Windows-1252 even when a word
        // is found.
        if (info)
            FindWindows1250Word(bytes, how);
    }
    return ToUnicode(bytes, TEncoding::Windows1252);
}

void AppendUtf8(std::string &out, QStringView text)
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t c = p[i];
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            // Two bytes carry 5 and 6 bits: "ü" (U+00FC) gives C3 BC.
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            // Reading p[++i] uses up the low half, so the loop does not see it again. D83D DE00
            // joins to U+1F600 and is written as F0 9F 98 80.
            const char32_t u = QChar::surrogateToUcs4(char16_t(c), p[++i]);
            out.push_back(char(0xF0 | (u >> 18)));
            out.push_back(char(0x80 | ((u >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(char(0x80 | (u & 0x3F)));
        } else {
            const char32_t u = QChar::isSurrogate(c) ? char32_t(0xFFFD) : c; // a half pair is no character
            // Three bytes carry 4, 6 and 6 bits: "€" (U+20AC) gives E2 82 AC, and a lone half,
            // replaced by U+FFFD, gives EF BF BD.
            out.push_back(char(0xE0 | (u >> 12)));
            out.push_back(char(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(char(0x80 | (u & 0x3F)));
        }
    }
}

} // namespace CodePage
