/*
 * Reads tables out of an SQLite database file from its raw bytes, without the SQLite library. The
 * TPageFile constructor loads the whole file and takes page size and encoding from its header; the
 * other methods work on those bytes. pageHeader checks a page before treePages, tableLeaves or
 * leafRows use it. leafRows then follows each cell through Varint, payload and DecodeRecord to its
 * values. Damaged data gives an empty optional, a skipped row or a smaller set.
 */
#include "platform/SqlitePages.h"

#include <QFile>

#include <cstring>

namespace SqlitePages {

namespace {

constexpr quint8 kInteriorIndex = 0x02, kInteriorTable = 0x05, kLeafIndex = 0x0A, kLeafTable = 0x0D;

// Numbers in the file are big-endian: the bytes 10 00 (hex) give 4096. The caller must make sure
// that the bytes exist.
quint32 U16(const QByteArray &b, qsizetype i) { return quint32(quint8(b[i])) << 8 | quint8(b[i + 1]); }

quint32 U32(const QByteArray &b, qsizetype i) { return U16(b, i) << 16 | U16(b, i + 2); }

// A varint of at most nine bytes from `at`, none when it runs past `end`.
std::optional<qint64> Varint(const QByteArray &b, qsizetype &at, qsizetype end)
{
    // Seven bits come from each of the first eight bytes and all eight from the ninth, 64 in
    // total. The bytes 81 00 (hex) give 1 << 7 | 0 = 128.
    quint64 v = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= end)
            return std::nullopt;
        const quint8 c = quint8(b[at++]);
        if (i == 8)
            return qint64(v << 8 | c);
        v = v << 7 | (c & 0x7f);
        if (!(c & 0x80))
            return qint64(v);
    }
    return std::nullopt;
}

// Encoding 1 is UTF-8, 2 is UTF-16 little-endian and 3 big-endian, as in the database header. An
// odd last byte of UTF-16 is dropped.
QString Text(const char *p, qsizetype n, int encoding)
{
    if (encoding == 1)
        return QString::fromUtf8(p, n);
    QString s(n / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < n / 2; ++i) {
        const quint8 a = quint8(p[2 * i]), b = quint8(p[2 * i + 1]);
        s[i] = QChar(encoding == 2 ? char16_t(b << 8 | a) : char16_t(a << 8 | b));
    }
    return s;
}

} // namespace

std::optional<QVariantList> DecodeRecord(const QByteArray &record, int encoding)
{
    qsizetype at = 0;
    const std::optional<qint64> headerSize = Varint(record, at, record.size());
    // The header size counts its own varint, so it cannot be smaller than what was just read.
    if (!headerSize || *headerSize < at || *headerSize > record.size())
        return std::nullopt;
    QList<qint64> types;
    while (at < *headerSize) {
        const std::optional<qint64> t = Varint(record, at, *headerSize);
        // SQLite reserves the types 10 and 11, so they do not occur in a sound record.
        if (!t || *t < 0 || *t == 10 || *t == 11)
            return std::nullopt;
        types << *t;
    }
    QVariantList values;
    qsizetype body = *headerSize;
    for (const qint64 t : types) {
        static constexpr int kIntBytes[] = {0, 1, 2, 3, 4, 6, 8, 8};
        // From 12 on the type holds the length, even for a blob and odd for text: 16 is a blob of
        // two bytes, 17 a text of two.
        const qint64 n = t >= 12 ? (t - 12) / 2 : t <= 7 ? kIntBytes[t] : 0;
        if (n > record.size() - body)
            return std::nullopt;
        const char *p = record.constData() + body;
        if (t == 0) {
            values << QVariant();
        } else if (t <= 6) {
            // Only the first byte carries the sign: FF 38 (hex) gives -1 * 256 + 56 = -200.
            qint64 v = qint8(p[0]);
            for (qint64 i = 1; i < n; ++i)
                v = v * 256 + quint8(p[i]);
            values << QVariant(qlonglong(v));
        } else if (t == 7) {
            quint64 bits = 0;
            for (int i = 0; i < 8; ++i)
                bits = bits << 8 | quint8(p[i]);
            double d = 0;
            std::memcpy(&d, &bits, sizeof d);
            values << QVariant(d);
        } else if (t == 8 || t == 9) {
            // The types 8 and 9 are the integers 0 and 1 themselves and take no bytes in the body.
            values << QVariant(qlonglong(t - 8));
        } else if (t % 2 == 0) {
            values << QVariant(QByteArray(p, n));
        } else {
            values << QVariant(Text(p, n, encoding));
        }
        body += n;
    }
    return values;
}

TPageFile::TPageFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    m_bytes = f.readAll();
    if (m_bytes.size() < 100 || !m_bytes.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return;
    const quint32 raw = U16(m_bytes, 16);
    // 65536 does not fit in the two bytes, so the format writes 1 for it.
    const qsizetype size = raw == 1 ? 65536 : raw;
    const int reserved = quint8(m_bytes[20]);
    if (size < 512 || (size & (size - 1)) || size - reserved < 480)
        return;
    // Set only after all checks have passed. The division leaves out an incomplete last page:
    // 10000 bytes at 4096 are two pages.
    m_pageSize = size;
    m_usable = size - reserved;
    m_pages = quint32(m_bytes.size() / size);
    m_encoding = int(U32(m_bytes, 56));
    if (m_encoding < 1 || m_encoding > 3)
        m_encoding = 1;
}

std::optional<TPageFile::THeader> TPageFile::pageHeader(quint32 page) const
{
    if (!isValid() || page < 1 || page > m_pages)
        return std::nullopt;
    THeader h;
    h.start = qsizetype(page - 1) * m_pageSize;
    // Page 1 starts with the 100 bytes of the file header, yet its cell offsets still count from
    // the start of the page.
    h.header = h.start + (page == 1 ? 100 : 0);
    h.type = quint8(m_bytes[h.header]);
    if (h.type != kInteriorIndex && h.type != kInteriorTable && h.type != kLeafIndex && h.type != kLeafTable)
        return std::nullopt;
    h.cells = int(U16(m_bytes, h.header + 3));
    const qsizetype pointers = h.header + (h.type == kInteriorIndex || h.type == kInteriorTable ? 12 : 8);
    if (pointers + 2 * h.cells > h.start + m_usable)
        return std::nullopt;
    // Checking every cell here lets treePages and leafRows dereference cellOffset without a test
    // of their own.
    for (int i = 0; i < h.cells; ++i)
        if (!cellOffset(h, i))
            return std::nullopt;
    return h;
}

std::optional<qsizetype> TPageFile::cellOffset(const THeader &h, int cell) const
{
    const qsizetype pointers = h.header + (h.type == kInteriorIndex || h.type == kInteriorTable ? 12 : 8);
    const qsizetype at = h.start + U16(m_bytes, pointers + 2 * cell);
    // A cell must lie behind the pointer array and have four bytes left, enough for the child page
    // number that treePages reads.
    if (at < pointers + 2 * h.cells || at + 4 > h.start + m_usable)
        return std::nullopt;
    return at;
}

// The payload of `size` bytes of the cell whose payload starts at `at`, with its overflow pages.
std::optional<QByteArray> TPageFile::payload(qsizetype at, qsizetype end, qint64 size, bool table) const
{
    const qint64 u = m_usable;
    // x is the largest payload kept wholly in the page. Beyond it the local part is chosen so that
    // the overflow pages fill up: with u = 4096 in a table, x is 4061 and m 489, so 5000 bytes
    // keep 489 + 4511 % 4092 = 908 here and 4092 go to one page. For 4200 bytes k would be 4200,
    // above x, so only 489 stay.
    const qint64 x = table ? u - 35 : (u - 12) * 64 / 255 - 23;
    qint64 local = size;
    if (size > x) {
        const qint64 m = (u - 12) * 32 / 255 - 23;
        const qint64 k = m + (size - m) % (u - 4);
        local = k <= x ? k : m;
    }
    if (size < 0 || local > end - at || (local < size && local + 4 > end - at))
        return std::nullopt;
    QByteArray out = m_bytes.mid(at, local);
    if (local == size)
        return out;
    quint32 next = U32(m_bytes, at + local);
    // A chain that returns to a page would otherwise repeat its bytes, so it counts as damaged.
    QSet<quint32> seen;
    while (out.size() < size) {
        if (next < 1 || next > m_pages || seen.contains(next))
            return std::nullopt;
        seen.insert(next);
        // An overflow page begins with the number of the next one, and its data follows after
        // these four bytes.
        const qsizetype start = qsizetype(next - 1) * m_pageSize;
        const qsizetype take = std::min<qsizetype>(u - 4, size - out.size());
        out += m_bytes.mid(start + 4, take);
        next = U32(m_bytes, start);
    }
    return out;
}

QSet<quint32> TPageFile::treePages(quint32 root, bool *whole) const
{
    if (whole)
        *whole = true;
    QSet<quint32> pages;
    QList<quint32> todo{root};
    while (!todo.isEmpty()) {
        const quint32 page = todo.takeLast();
        // Each readable page is expanded once, so links in a circle end too.
        if (pages.contains(page))
            continue;
        const std::optional<THeader> h = pageHeader(page);
        if (!h) {
            if (whole)
                *whole = false;
            continue;
        }
        pages.insert(page);
        if (h->type != kInteriorIndex && h->type != kInteriorTable)
            continue;
        for (int i = 0; i < h->cells; ++i)
            todo << U32(m_bytes, *cellOffset(*h, i));
        // The rightmost child has no cell; its number stands in the page header.
        todo << U32(m_bytes, h->header + 8);
    }
    return pages;
}

QSet<quint32> TPageFile::freePages() const
{
    QSet<quint32> pages;
    if (!isValid())
        return pages;
    // A trunk page holds the next trunk, a count and that many page numbers. The count is capped
    // by the page: 4096 usable bytes have room for 1022.
    for (quint32 trunk = U32(m_bytes, 32); trunk >= 1 && trunk <= m_pages && !pages.contains(trunk);) {
        pages.insert(trunk);
        const qsizetype start = qsizetype(trunk - 1) * m_pageSize;
        const quint32 leaves = U32(m_bytes, start + 4);
        for (quint32 i = 0; i < leaves && 8 + 4 * qsizetype(i) + 4 <= m_usable; ++i)
            pages.insert(U32(m_bytes, start + 8 + 4 * qsizetype(i)));
        trunk = U32(m_bytes, start);
    }
    return pages;
}

// Judges each page by its own header and not by a tree, so a leaf that no tree reaches is listed
// as well.
QList<quint32> TPageFile::tableLeaves() const
{
    QList<quint32> leaves;
    for (quint32 page = 1; page <= m_pages; ++page) {
        const std::optional<THeader> h = pageHeader(page);
        if (h && h->type == kLeafTable)
            leaves << page;
    }
    return leaves;
}

QList<TRow> TPageFile::leafRows(quint32 page) const
{
    QList<TRow> rows;
    const std::optional<THeader> h = pageHeader(page);
    if (!h || h->type != kLeafTable)
        return rows;
    const qsizetype end = h->start + m_usable;
    for (int i = 0; i < h->cells; ++i) {
        qsizetype at = *cellOffset(*h, i);
        // A cell holds the payload size, the rowid and then the record; Varint moves `at` along,
        // so this order matters.
        const std::optional<qint64> size = Varint(m_bytes, at, end);
        const std::optional<qint64> rowid = size ? Varint(m_bytes, at, end) : std::nullopt;
        if (!rowid)
            continue;
        const std::optional<QByteArray> record = payload(at, end, *size, true);
        const std::optional<QVariantList> values = record ? DecodeRecord(*record, m_encoding) : std::nullopt;
        // A cell that cannot be decoded is left out and the others still count. SQLite stores an
        // INTEGER PRIMARY KEY column as NULL in the record, so its value is found only in the
        // rowid.
        if (values)
            rows << TRow{*rowid, *values};
    }
    return rows;
}

} // namespace SqlitePages
