/*
 * Turns a page stream into bytes and back again. Saving builds a payload of title, pictures as
 * PNG, and pages with their items, then puts a 16-byte header with magic, version and checksum in
 * front. Loading checks that header and reads the same fields in the same order, so a field added
 * on one side must be added at the same place on the other. The little-endian primitives sit in
 * two small helpers, and the reading one checks the room left before it touches a byte. Damaged
 * input surfaces as EReportError, with no partly filled stream returned.
 */
#include "platform/report/PageStream.h"

#include "platform/IoErrorText.h"
#include "platform/SafeFile.h"
#include "platform/report/ReportModel.h"
#include "platform/report/ReportRender.h"

#include <QBuffer>
#include <QFile>
#include <QTextDocument>
#include <QtEndian>

#include <cmath>
#include <cerrno>
#include <cstring>

namespace Rpt {

namespace {

const char kMagic[8] = {'T', 'V', 'R', 'P', 'A', 'G', 'E', 'S'};
constexpr quint32 kVersion = 1;
// Compared with the file's size before readAll, so an oversized file is refused without being
// taken into memory.
constexpr qint64 kMaxFile = 512LL * 1024 * 1024;

// The reflected CRC-32 that zip and PNG use too, one table lookup per byte. The table is built on
// the first call. The text "123456789" gives 0xCBF43926, and empty input gives 0.
quint32 crc32(const char *data, qint64 len)
{
    static quint32 table[256];
    static bool ready = false;
    if (!ready) {
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    quint32 c = 0xFFFFFFFFu;
    for (qint64 i = 0; i < len; ++i)
        c = table[(c ^ quint8(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

class Writer {
public:
    void u8(quint8 v) { m_out.append(char(v)); }
    void u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        m_out.append(b, 4);
    }
    void i32(qint32 v) { u32(quint32(v)); }
    void f64(double v)
    {
        // The bit pattern is stored, not a printed number, so a double comes back exactly as it
        // was.
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        char b[8];
        qToLittleEndian(bits, b);
        m_out.append(b, 8);
    }
    void bytes(const QByteArray &a)
    {
        // The length goes first in four bytes, so an empty text still takes four. The minimum
        // record sizes in load count on that.
        u32(quint32(a.size()));
        m_out.append(a);
    }
    void str(const QString &s) { bytes(s.toUtf8()); }
    void color(const QColor &c)
    {
        // An invalid colour is written as flag 0 and value 0. Both kinds take five bytes, and
        // invalid stays distinct from transparent black.
        u8(c.isValid() ? 1 : 0);
        u32(c.isValid() ? c.rgba() : 0);
    }
    QByteArray &data() { return m_out; }

private:
    QByteArray m_out;
};

class PageReader {
public:
    PageReader(const char *data, qint64 size) : m_data(data), m_size(size) { }

    [[noreturn]] static void damaged(const QString &why)
    {
        throw EReportError(QStringLiteral("Die Reportdatei ist beschädigt (%1).").arg(why));
    }
    qint64 remaining() const { return m_size - m_pos; }
    void need(qint64 n) const
    {
        // Callers pass 32-bit lengths widened to 64 bits, so even 4294967295 arrives positive and
        // is compared correctly with what is left.
        if (n < 0 || n > remaining())
            damaged(QStringLiteral("Datei zu kurz"));
    }
    quint8 u8()
    {
        need(1);
        return quint8(m_data[m_pos++]);
    }
    quint32 u32()
    {
        need(4);
        const quint32 v = qFromLittleEndian<quint32>(m_data + m_pos);
        m_pos += 4;
        return v;
    }
    qint32 i32() { return qint32(u32()); }
    double f64()
    {
        need(8);
        const quint64 bits = qFromLittleEndian<quint64>(m_data + m_pos);
        m_pos += 8;
        double v;
        std::memcpy(&v, &bits, 8);
        // NaN must stop here: it would pass range checks such as "below 0 or above 1000", since
        // both comparisons are false for it.
        if (!std::isfinite(v))
            damaged(QStringLiteral("ungültige Zahl"));
        return v;
    }
    double coord()
    {
        const double v = f64();
        if (std::abs(v) > 10000)
            damaged(QStringLiteral("Koordinate außerhalb des Bereichs"));
        return v;
    }
    QByteArray bytes()
    {
        // The length is checked before the array is made, so a false length cannot ask for
        // gigabytes.
        const quint32 n = u32();
        need(n);
        QByteArray a(m_data + m_pos, qsizetype(n));
        m_pos += n;
        return a;
    }
    QString str() { return QString::fromUtf8(bytes()); }
    QColor color()
    {
        const quint8 valid = u8();
        const quint32 rgba = u32();
        if (valid > 1)
            damaged(QStringLiteral("ungültige Farbe"));
        return valid ? QColor::fromRgba(rgba) : QColor();
    }
    // A count of records each at least `minSize` bytes long must fit into what is left.
    quint32 count(qint64 minSize)
    {
        // With 1000 bytes left and records of at least 80, a count of 12 passes (960) and 13 is
        // refused (1040). Loops and reserve calls are thereby bounded by the size of the data.
        const quint32 n = u32();
        if (qint64(n) * minSize > remaining())
            damaged(QStringLiteral("Anzahl außerhalb des Bereichs"));
        return n;
    }

private:
    const char *m_data;
    qint64 m_size;
    qint64 m_pos = 0;
};

} // namespace

QStringList Page::texts() const
{
    QStringList out;
    for (const PageItem &it : items) {
        if (it.type == PageItem::Text) {
            out << it.text;
        } else if (it.type == PageItem::RichText) {
            // The HTML goes through a document so that the words come out without markup.
            StoredTextDocument doc;
            doc.setStoredHtml(it.text);
            out << doc.toPlainText();
        }
    }
    return out;
}

QStringList Page::textsOf(const QString &componentName) const
{
    // Unlike texts(), this gives rich text as its stored HTML. Component names match without
    // regard to case.
    QStringList out;
    for (const PageItem &it : items)
        if ((it.type == PageItem::Text || it.type == PageItem::RichText)
            && it.name.compare(componentName, Qt::CaseInsensitive) == 0)
            out << it.text;
    return out;
}

int PageStream::addImage(const QImage &image)
{
    // The key is the same for copies sharing one QImage's data. Equal pictures loaded separately
    // have different keys and are stored twice. Position i in m_imageKeys belongs to position i in
    // images, so both lists must grow together.
    const qint64 key = image.cacheKey();
    for (int i = 0; i < m_imageKeys.size(); ++i)
        if (m_imageKeys[i] == key)
            return i;
    images.append(image);
    m_imageKeys.append(key);
    return int(images.size()) - 1;
}

QByteArray PageStream::save() const
{
    Writer w;
    w.str(title);
    w.u32(quint32(images.size()));
    for (const QImage &img : images) {
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        w.bytes(png);
    }
    w.u32(quint32(pages.size()));
    for (const Page &p : pages) {
        w.f64(p.width);
        w.f64(p.height);
        w.u32(quint32(p.items.size()));
        for (const PageItem &it : p.items) {
            w.u8(it.type);
            w.str(it.name);
            w.f64(it.rect.x());
            w.f64(it.rect.y());
            w.f64(it.rect.width());
            w.f64(it.rect.height());
            w.str(it.text);
            w.str(it.fontFamily);
            w.f64(it.fontSize);
            w.u8(it.fontStyle);
            w.u32(it.flags);
            w.color(it.color);
            w.f64(it.penWidth);
            w.color(it.fill);
            w.i32(it.image);
        }
    }
    // The payload is finished before the header because the checksum covers it. The header holds
    // the magic at 0, the version at 8 and the checksum at 12; the payload starts at 16.
    QByteArray out(kMagic, 8);
    char b[4];
    qToLittleEndian(kVersion, b);
    out.append(b, 4);
    qToLittleEndian(crc32(w.data().constData(), w.data().size()), b);
    out.append(b, 4);
    out.append(w.data());
    return out;
}

void PageStream::saveToFile(const QString &fileName) const
{
    QString error;
    if (!WriteFileSafely(fileName, save(), &error))
        throw EReportError(
            QStringLiteral("Die Reportdatei \"%1\" kann nicht geschrieben werden: %2").arg(fileName, error));
}

PageStream PageStream::load(const QByteArray &data)
{
    // The length test comes first: the comparison and the two header reads below need these 16
    // bytes.
    if (data.size() < 16 || std::memcmp(data.constData(), kMagic, 8) != 0)
        throw EReportError(QStringLiteral("Die Datei ist keine Reportdatei von Torvana."));
    const quint32 version = qFromLittleEndian<quint32>(data.constData() + 8);
    if (version != kVersion)
        throw EReportError(QStringLiteral("Die Reportdatei hat die unbekannte Version %1.").arg(version));
    const quint32 crc = qFromLittleEndian<quint32>(data.constData() + 12);
    const char *payload = data.constData() + 16;
    const qint64 size = data.size() - 16;
    if (crc32(payload, size) != crc)
        PageReader::damaged(QStringLiteral("Prüfsumme falsch"));

    // A matching checksum says nothing about whether the values make sense, so each field is still
    // checked as it is read.
    PageReader r(payload, size);
    PageStream s;
    s.title = r.str();
    // An empty picture record would be its length alone, 4 bytes.
    const quint32 nImages = r.count(4);
    for (quint32 i = 0; i < nImages; ++i) {
        QImage img;
        if (!img.loadFromData(r.bytes(), "PNG"))
            PageReader::damaged(QStringLiteral("Bild %1 unlesbar").arg(i + 1));
        s.images.append(img);
        // The keys are rebuilt along with the pictures, so that addImage on a loaded stream still
        // finds matching positions.
        s.m_imageKeys.append(img.cacheKey());
    }
    // The smallest page is two doubles and an item count: 8 + 8 + 4 = 20 bytes.
    const quint32 nPages = r.count(20);
    for (quint32 pi = 0; pi < nPages; ++pi) {
        Page p;
        p.width = r.coord();
        p.height = r.coord();
        if (p.width <= 0 || p.height <= 0 || p.width > kMaxPageSide || p.height > kMaxPageSide)
            PageReader::damaged(QStringLiteral("Seitengröße"));
        // The smallest item has empty texts: type 1, name 4, rectangle 32, text 4, family 4, font
        // size 8, style 1, flags 4, colour 5, pen width 8, fill 5, picture 4, together 80 bytes. A
        // field added to the item changes this sum.
        const quint32 nItems = r.count(80);
        p.items.reserve(qsizetype(nItems));
        for (quint32 ii = 0; ii < nItems; ++ii) {
            PageItem it;
            const quint8 type = r.u8();
            if (type < PageItem::Text || type > PageItem::Image)
                PageReader::damaged(QStringLiteral("unbekanntes Element"));
            it.type = PageItem::Type(type);
            it.name = r.str();
            // Read in separate declarators, which run left to right. As arguments of QRectF the
            // four reads would have no fixed order.
            const double x = r.coord(), y = r.coord(), w = r.coord(), h = r.coord();
            it.rect = QRectF(x, y, w, h);
            it.text = r.str();
            it.fontFamily = r.str();
            it.fontSize = r.f64();
            if (it.fontSize < 0 || it.fontSize > 1000)
                PageReader::damaged(QStringLiteral("Schriftgröße"));
            it.fontStyle = r.u8();
            it.flags = r.u32();
            it.color = r.color();
            it.penWidth = r.f64();
            if (it.penWidth < 0 || it.penWidth > 1000)
                PageReader::damaged(QStringLiteral("Linienstärke"));
            it.fill = r.color();
            it.image = r.i32();
            // The pictures were read before the pages, so the bound is known here. With three
            // pictures -1 (none) to 2 are valid.
            if (it.image < -1 || it.image >= qint32(s.images.size()))
                PageReader::damaged(QStringLiteral("Bildverweis"));
            p.items.append(it);
        }
        s.pages.append(p);
    }
    // Bytes left over mean that the fields were not read the way they were written.
    if (r.remaining() != 0)
        PageReader::damaged(QStringLiteral("überzählige Daten"));
    return s;
}

PageStream PageStream::loadFromFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EReportError(QStringLiteral("Die Reportdatei \"%1\" kann nicht geöffnet werden: %2")
                               .arg(fileName, IoErrorText::File(f.error(), errno, f.errorString())));
    if (f.size() > kMaxFile)
        throw EReportError(QStringLiteral("Die Datei \"%1\" ist zu groß für eine Reportdatei.").arg(fileName));
    return load(f.readAll());
}

} // namespace Rpt
