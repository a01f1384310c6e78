#include "platform/SqliteCollation.h"

#include "platform/CodePage.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <string>

namespace SqliteCollation {

namespace {

// Code points up to here have table entries; beyond, only case folding applies.
constexpr char32_t kTableEnd = 0x250;

struct CharInfo {
    char16_t primary[2]; // base letter(s), folded; primary[1] == 0 when only one
    char32_t secondary;  // the folded character itself
};

struct Tables {
    std::array<unsigned char, 128> ascii{};
    std::array<CharInfo, kTableEnd> info{};

    Tables()
    {
        for (int c = 0; c < 128; ++c)
            ascii[c] = (c >= 'A' && c <= 'Z') ? char(c + 32) : char(c);
        for (char32_t cp = 0; cp < kTableEnd; ++cp) {
            const char32_t folded = QChar::toCaseFolded(cp);
            char32_t base = folded;
            if (QChar::decompositionTag(folded) == QChar::Canonical) {
                const QString d = QChar::decomposition(folded);
                if (!d.isEmpty())
                    base = QChar::toCaseFolded(char32_t(d.at(0).unicode()));
            }
            CharInfo ci{{char16_t(base), 0}, folded};
            switch (folded) {
            case 0xDF:
                ci.primary[0] = 's';
                ci.primary[1] = 's';
                break; // ß
            case 0xE6:
                ci.primary[0] = 'a';
                ci.primary[1] = 'e';
                break; // æ
            case 0x153:
                ci.primary[0] = 'o';
                ci.primary[1] = 'e';
                break;                              // œ
            case 0xF8: ci.primary[0] = 'o'; break;  // ø
            case 0x111: ci.primary[0] = 'd'; break; // đ
            case 0x142: ci.primary[0] = 'l'; break; // ł
            case 0x131: ci.primary[0] = 'i'; break; // dotless i
            default: break;
            }
            info[cp] = ci;
        }
    }
};

const Tables &T()
{
    static const Tables t;
    return t;
}

// Decodes one UTF-8 sequence at p (< end). A malformed byte stands for itself above Unicode,
// so that such texts still order totally.
inline char32_t DecodeUtf8(const unsigned char *&p, const unsigned char *end)
{
    const unsigned char c = *p++;
    if (c < 0x80)
        return c;
    int extra;
    char32_t cp;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else
        return 0x110000 + c;
    if (end - p < extra)
        return 0x110000 + c;
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0x110000 + c;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    p += extra;
    return cp;
}

inline char32_t SecondaryOf(char32_t cp)
{
    if (cp < 128)
        return T().ascii[cp];
    if (cp < kTableEnd)
        return T().info[cp].secondary;
    return cp < 0x110000 ? QChar::toCaseFolded(cp) : cp;
}

// Yields the primary units of a UTF-8 text one by one (ß gives two).
class PrimaryStream {
public:
    PrimaryStream(const unsigned char *p, const unsigned char *end) : m_t(T()), m_p(p), m_end(end) { }
    // -1 at the end.
    long long Next()
    {
        if (m_pending) {
            const char32_t u = m_pending;
            m_pending = 0;
            return u;
        }
        for (;;) {
            if (m_p >= m_end)
                return -1;
            if (*m_p < 0x80)
                return m_t.ascii[*m_p++];
            char32_t cp = DecodeUtf8(m_p, m_end);
            if (cp >= 0x300 && cp < 0x370)
                continue; // a combining accent counts like the accent of a precomposed letter
            if (cp >= kTableEnd && cp < 0x110000)
                cp = QChar::toCaseFolded(cp); // may land in the table (capital sharp s, Kelvin sign)
            if (cp < kTableEnd) {
                const CharInfo &ci = m_t.info[cp];
                m_pending = ci.primary[1];
                return ci.primary[0];
            }
            return cp;
        }
    }

private:
    const Tables &m_t; // looked up once, not for every character
    const unsigned char *m_p, *m_end;
    char32_t m_pending = 0;
};

inline int Sign(long long d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

int CompareUtf8(const unsigned char *a, int la, const unsigned char *b, int lb)
{
    const auto &ascii = T().ascii;
    const int n = la < lb ? la : lb;
    int i = 0;
    // Fast path: as long as both texts are ASCII, the folded bytes decide at once.
    for (; i < n; ++i) {
        const unsigned char ca = a[i], cb = b[i];
        if ((ca | cb) & 0x80)
            break;
        if (ca != cb) {
            const int d = int(ascii[ca]) - int(ascii[cb]);
            if (d)
                return d;
        }
    }
    // Equal so far and one text ended: the shorter sorts first, as every character has a unit.
    if (i == n)
        return la == lb ? 0 : (la < lb ? -1 : 1);

    // Primary: base letters without case and accents.
    PrimaryStream sa(a + i, a + la), sb(b + i, b + lb);
    for (;;) {
        const long long ua = sa.Next(), ub = sb.Next();
        if (ua != ub)
            return ua < ub ? -1 : 1; // the end (-1) sorts first
        if (ua < 0)
            break;
    }
    // Secondary: accents, so that the order of distinct texts is total; case stays equal.
    const unsigned char *pa = a + i, *ea = a + la, *pb = b + i, *eb = b + lb;
    while (pa < ea && pb < eb) {
        const char32_t xa = SecondaryOf(DecodeUtf8(pa, ea));
        const char32_t xb = SecondaryOf(DecodeUtf8(pb, eb));
        if (xa != xb)
            return xa < xb ? -1 : 1;
    }
    return Sign((long long)(pa < ea) - (long long)(pb < eb));
}

std::u32string FoldUtf8(const unsigned char *p, int len)
{
    std::u32string out;
    out.reserve(size_t(len));
    PrimaryStream s(p, p + len);
    for (long long u = s.Next(); u >= 0; u = s.Next())
        out.push_back(char32_t(u));
    return out;
}

// The characters as Compare's second level sees them (case folded, accents kept), without the
// blanks around them and a run inside as one blank: equal keys are texts the collation holds equal
// once their blanks are tidied.
std::u32string GroupKeyUtf8(const unsigned char *p, int len)
{
    std::u32string out;
    out.reserve(size_t(len));
    const unsigned char *end = p + len;
    bool blank = false;
    while (p < end) {
        const char32_t c = SecondaryOf(DecodeUtf8(p, end));
        if (c < 0x110000 && QChar::isSpace(c)) {
            blank = !out.empty();
            continue;
        }
        if (blank)
            out.push_back(U' ');
        blank = false;
        out.push_back(c);
    }
    return out;
}

bool StartsWithUtf8(const unsigned char *t, int lt, const unsigned char *p, int lp)
{
    PrimaryStream st(t, t + lt), sp(p, p + lp);
    for (;;) {
        const long long up = sp.Next();
        if (up < 0)
            return true;
        if (st.Next() != up)
            return false;
    }
}

bool ContainsUtf8(const unsigned char *t, int lt, const unsigned char *p, int lp)
{
    if (lp == 0)
        return true;
    return FoldUtf8(t, lt).find(FoldUtf8(p, lp)) != std::u32string::npos;
}

int CollationCallback(void *, int la, const void *a, int lb, const void *b)
{
    return CompareUtf8(static_cast<const unsigned char *>(a), la, static_cast<const unsigned char *>(b), lb);
}

template<bool (*Match)(const unsigned char *, int, const unsigned char *, int)>
void MatchFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const unsigned char *t = sqlite3_value_text(argv[0]);
    const int lt = sqlite3_value_bytes(argv[0]);
    const unsigned char *p = sqlite3_value_text(argv[1]);
    const int lp = sqlite3_value_bytes(argv[1]);
    sqlite3_result_int(ctx, Match(t, lt, p, lp) ? 1 : 0);
}

template<std::u32string (*Fold)(const unsigned char *, int)>
void FoldFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::u32string f = Fold(sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]));
    const QByteArray utf8 = QString::fromUcs4(f.data(), qsizetype(f.size())).toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

} // namespace

int Compare(QByteArrayView a, QByteArrayView b)
{
    const int r = CompareUtf8(reinterpret_cast<const unsigned char *>(a.data()), int(a.size()),
                              reinterpret_cast<const unsigned char *>(b.data()), int(b.size()));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int Compare(QStringView a, QStringView b) { return Compare(QByteArrayView(a.toUtf8()), QByteArrayView(b.toUtf8())); }

QString Fold(QStringView text)
{
    const QByteArray u = text.toUtf8();
    const std::u32string f = FoldUtf8(reinterpret_cast<const unsigned char *>(u.constData()), int(u.size()));
    return QString::fromUcs4(f.data(), qsizetype(f.size()));
}

QString GroupKey(QStringView text)
{
    const QByteArray u = text.toUtf8();
    const std::u32string k = GroupKeyUtf8(reinterpret_cast<const unsigned char *>(u.constData()), int(u.size()));
    return QString::fromUcs4(k.data(), qsizetype(k.size()));
}

QString TidyBlanks(QStringView text)
{
    QString out;
    out.reserve(text.size());
    bool blank = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            blank = !out.isEmpty();
            continue;
        }
        if (blank)
            out += QLatin1Char(' ');
        blank = false;
        out += c;
    }
    return out;
}

void AppendFolded(QByteArrayView utf8, std::u32string &out)
{
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    PrimaryStream s(p, p + utf8.size());
    for (long long u = s.Next(); u >= 0; u = s.Next())
        out.push_back(char32_t(u));
}

void AppendSortKey(QByteArrayView utf8, std::u32string &out)
{
    // Compare decides by the primary units, the shorter run first, then by the accents' units
    // over the whole text, the shorter first; the 0 between them and the shift by one keep that
    // order in a plain comparison of the keys.
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *end = p + utf8.size();
    PrimaryStream s(p, end);
    for (long long u = s.Next(); u >= 0; u = s.Next())
        out.push_back(char32_t(u + 1));
    out.push_back(0);
    while (p < end)
        out.push_back(SecondaryOf(DecodeUtf8(p, end)) + 1);
}

void AppendSortKey(QStringView text, std::u32string &out)
{
    // A half surrogate pair keeps the '?' that toUtf8, and so Compare, makes of it.
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); })) {
        AppendSortKey(QByteArrayView(text.toUtf8()), out);
        return;
    }
    std::string utf8;
    CodePage::AppendUtf8(utf8, text);
    AppendSortKey(QByteArrayView(utf8.data(), qsizetype(utf8.size())), out);
}

void AppendKeyBytes(std::u32string_view key, std::string &out)
{
    for (const char32_t u : key) {
        if (u < 0x80) {
            out.push_back(char(u));
            continue;
        }
        // The lead byte tells how many bytes follow, so a longer form sorts after every shorter.
        int folgende = u < 0x800 ? 1 : u < 0x10000 ? 2 : u < 0x200000 ? 3 : u < 0x4000000 ? 4 : u < 0x80000000 ? 5 : 6;
        const unsigned lead = (0xFFu << (7 - folgende)) & 0xFF;
        out.push_back(char(lead | (folgende < 6 ? unsigned(u >> (6 * folgende)) : 0u)));
        while (folgende-- > 0)
            out.push_back(char(0x80 | ((u >> (6 * folgende)) & 0x3F)));
    }
}

bool StartsWith(QStringView text, QStringView prefix)
{
    const QByteArray t = text.toUtf8(), p = prefix.toUtf8();
    return StartsWithUtf8(reinterpret_cast<const unsigned char *>(t.constData()), int(t.size()),
                          reinterpret_cast<const unsigned char *>(p.constData()), int(p.size()));
}

bool Contains(QStringView text, QStringView part)
{
    const QByteArray t = text.toUtf8(), p = part.toUtf8();
    return ContainsUtf8(reinterpret_cast<const unsigned char *>(t.constData()), int(t.size()),
                        reinterpret_cast<const unsigned char *>(p.constData()), int(p.size()));
}

bool Register(sqlite3 *handle)
{
    if (!handle)
        return false;
    (void)T();
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    return sqlite3_create_collation_v2(handle, kName, SQLITE_UTF8, nullptr, &CollationCallback, nullptr) == SQLITE_OK
        && sqlite3_create_function_v2(handle, "GERMAN_PREFIX", 2, flags, nullptr, &MatchFunction<&StartsWithUtf8>,
                                      nullptr, nullptr, nullptr)
        == SQLITE_OK
        && sqlite3_create_function_v2(handle, "GERMAN_CONTAINS", 2, flags, nullptr, &MatchFunction<&ContainsUtf8>,
                                      nullptr, nullptr, nullptr)
        == SQLITE_OK
        && sqlite3_create_function_v2(handle, "GERMAN_FOLD", 1, flags, nullptr, &FoldFunction<&FoldUtf8>, nullptr,
                                      nullptr, nullptr)
        == SQLITE_OK
        && sqlite3_create_function_v2(handle, "GERMAN_KEY", 1, flags, nullptr, &FoldFunction<&GroupKeyUtf8>, nullptr,
                                      nullptr, nullptr)
        == SQLITE_OK;
}

sqlite3 *Handle(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

bool Register(const QSqlDatabase &db) { return Register(Handle(db)); }

} // namespace SqliteCollation
