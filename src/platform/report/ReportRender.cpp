/*
 * Measures and fits report texts, and turns a finished page stream into a PDF, a print job, a
 * printer file or HTML. Positions are kept in inches and scaled only when drawn; measuring runs on
 * one shared device at kMeasureDpi, so fitting and PDF output work in the same pixels. PaintPage
 * is the common painter behind WritePdf and PrintPages, WritePrinterFile goes through a temporary
 * PDF, and WriteHtml builds its own markup. A ShapedTextCache carries laid-out lines from
 * measuring to drawing, but only where the resolution of both agrees. Output that cannot be
 * produced ends in an EReportError with a text for the user.
 */
#include "platform/report/ReportRender.h"

#include "platform/SafeFile.h"
#include "platform/report/FlatHashTable.h"
#include "platform/report/ReportModel.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QUrl>

#include <array>
#include <cmath>

namespace Rpt {

// Outside the anonymous namespace: the text-layout cache's key holds one.
struct FontKey {
    // The three members together identify a font; sizes are compared exactly, so 8.25 and 8.5 are
    // two entries. A new member has to enter both the comparison and qHash below.
    QString family;
    double size;
    quint8 style;
    bool operator==(const FontKey &o) const { return size == o.size && style == o.style && family == o.family; }
};

// QHash finds this overload through the namespace of FontKey, and qHashMulti uses it again when a
// cache key containing a FontKey is hashed.
size_t qHash(const FontKey &k, size_t seed = 0) { return qHashMulti(seed, k.family, k.size, k.style); }

// Returns a copy of the cached font, building it on the first request. Entries stay for the life
// of the program, which is why FitText moves in quarter and half points instead of trying
// arbitrary sizes. A size of zero or less yields a 10 point font, cached under the size that was
// asked for.
QFont MakeFont(const QString &family, double pointSize, quint8 style)
{
    // Every text of a list asks for its font; a key without number formatting keeps that cheap.
    static QHash<FontKey, QFont> cache;
    const FontKey key{family, pointSize, style};
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QFont f(family);
    f.setPointSizeF(pointSize > 0 ? pointSize : 10);
    f.setBold(style & PageItem::Bold);
    f.setItalic(style & PageItem::Italic);
    f.setUnderline(style & PageItem::Underline);
    // Unhinted outlines measure the same at every resolution.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    cache.insert(key, f);
    return f;
}

// The image is never drawn on; it only lends its resolution to font metrics and text layouts. It
// is static, so callers borrow the pointer and must not delete it.
QPaintDevice *MeasureDevice()
{
    static QImage device = [] {
        QImage img(8, 8, QImage::Format_ARGB32_Premultiplied);
        // QImage takes its resolution in dots per metre, and an inch is 0.0254 m: 600 dpi, for
        // instance, would become 23622.
        const int dpm = qRound(kMeasureDpi / 0.0254);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return &device;
}

// Accepts the two spellings of a resource compiled into the program, "qrc:/x.png" and ":/x.png".
// Other names, including plain file paths, are refused.
static bool isOwnResource(const QUrl &name)
{
    return name.scheme() == QLatin1String("qrc")
        || (name.scheme().isEmpty() && name.path().startsWith(QLatin1String(":/")));
}

// QTextDocument calls this for images, style sheets and the like named in the text. Only images
// from the program's own resources are passed on; for the rest an empty variant comes back, so
// laying out a stored text reads no linked file or address.
QVariant StoredTextDocument::loadResource(int type, const QUrl &name)
{
    if (type == QTextDocument::ImageResource && isOwnResource(name))
        return QTextDocument::loadResource(type, name);
    return QVariant();
}

// Loads the text, then gives each image that is not a program resource one common placeholder
// name. Use this instead of setHtml for text that comes from data, as TextBlockHeight and
// PaintPage do; both must treat images alike, or the measured height would not match the drawing.
void StoredTextDocument::setStoredHtml(const QString &html)
{
    setHtml(html);
    static const QUrl blocked(QStringLiteral("torvana-blocked:image"));
    bool any = false;
    QTextCursor cursor(this);
    for (QTextBlock b = begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid() || !f.charFormat().isImageFormat())
                continue;
            QTextImageFormat fmt = f.charFormat().toImageFormat();
            if (isOwnResource(QUrl(fmt.name())))
                continue;
            // Only the name changes in the copied format, so a width or height given with the
            // image still takes up its room in the layout.
            fmt.setName(blocked.toString());
            cursor.setPosition(f.position());
            cursor.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(fmt);
            any = true;
        }
    }
    // The placeholder is one transparent pixel registered under the common name, so the layout
    // finds a picture there without asking loadResource. It is needed only if an image was
    // renamed.
    if (any) {
        QImage none(1, 1, QImage::Format_ARGB32);
        none.fill(Qt::transparent);
        addResource(QTextDocument::ImageResource, blocked, none);
    }
}

// Returns the height in inches that the wrapped text takes at the given width in inches. Rich text
// goes through the same document class, margin and default font as in PaintPage, so the room
// reserved matches what is drawn. An empty plain text has height 0.
double TextBlockHeight(const QString &text, const QFont &font, double width, bool rich)
{
    // The lower bound of a hundredth of an inch keeps a zero or negative width from reaching the
    // layout.
    const double w = std::max(width, 0.01) * kMeasureDpi;
    if (rich) {
        StoredTextDocument doc;
        doc.documentLayout()->setPaintDevice(MeasureDevice());
        doc.setDocumentMargin(0);
        doc.setDefaultFont(font);
        doc.setStoredHtml(text);
        doc.setTextWidth(w);
        return doc.size().height() / kMeasureDpi;
    }
    if (text.isEmpty())
        return 0;
    QFontMetricsF fm(font, MeasureDevice());
    // The rectangle is practically endless downwards, so only the width limits the text and the
    // returned height is what it really needs.
    const QRectF r = fm.boundingRect(QRectF(0, 0, w, 1e7), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    return r.height() / kMeasureDpi;
}

// No line or tab breaks: one line of a QTextLayout holds the whole text.
static bool isOneLine(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    return true;
}

// Tries four steps in order: the text as it is, one line at a smaller size down to size *
// kFitFloor, several lines within the height, and finally a cut at the smallest size. The result
// carries the text to draw, its size, and whether it wraps or was cut. Empty text, or a width or
// size of zero or less, comes back unchanged.
FittedText FitText(const QString &text, const QString &family, double size, quint8 style, double width, double height,
                   ShapedTextCache *shaped)
{
    FittedText r{text, size, false};
    if (text.isEmpty() || width <= 0 || size <= 0)
        return r;
    // Ten or more dots at the end count as a leader line that may be shortened before the text
    // itself suffers. "Name" with twelve dots has core 4 and is measured as "Name"; "etc..." keeps
    // its dots as part of the text.
    qsizetype core = text.size();
    while (core > 0 && text.at(core - 1) == QLatin1Char('.'))
        --core;
    const bool filler = text.size() - core >= 10;
    const QString body = filler ? text.left(core) : text;
    const double w = width * kMeasureDpi, h = height * kMeasureDpi;
    auto metrics = [&](double s) { return QFontMetricsF(MakeFont(family, s, style), MeasureDevice()); };
    auto withDots = [&](const QFontMetricsF &m, double used) {
        if (!filler)
            return body;
        const double dot = m.horizontalAdvance(QLatin1Char('.'));
        // Fills the remaining room with whole dots, but not with more than the text had. With 12
        // dots given, w 70, used 40 and a dot 4 wide, 30 / 4 gives 7 dots; at w 100 all 12 fit.
        const qsizetype n = dot > 0 ? std::min(text.size() - core, qsizetype((w - used) / dot)) : 0;
        return body + QString(std::max<qsizetype>(n, 0), QLatin1Char('.'));
    };

    // Without fill dots the text measured is the text drawn: its line, shaped once, serves both,
    // and no metrics are made for it; a text that surely fits is shaped only where it is drawn.
    const bool drawnAsMeasured = shaped && !filler && isOneLine(body);
    if (drawnAsMeasured && shaped->SurelyFits(body, family, size, style, w))
        return r;
    // Asks the cache first and falls back to font metrics when it gives no answer, which happens
    // once it has no more room for measuring. Both count in pixels of MeasureDevice, so the
    // results can be compared with w.
    auto advanceOf = [&](double s) {
        const std::optional<double> kept =
            drawnAsMeasured ? shaped->Advance(body, family, s, style, MeasureDevice()) : std::nullopt;
        return kept ? *kept : metrics(s).horizontalAdvance(body);
    };
    double advance = advanceOf(size);
    if (advance <= w) {
        r.text = filler ? withDots(metrics(size), advance) : body;
        return r;
    }
    // Widths grow with the size (unhinted outlines), so the proportional size is close; quarter
    // points keep the number of fonts made small.
    const double floorSize = size * kFitFloor;
    // Starts at the proportional size rounded down to a quarter point: size 10, advance 120 and w
    // 100 give 8.33, so 8.25 is tried first. It is measured again because the proportion is only
    // an estimate. The small tolerance keeps rounding from skipping the floor size itself.
    for (double s = std::floor(size * w / advance * 4) / 4; s >= floorSize - 1e-9; s -= 0.25) {
        advance = advanceOf(s);
        if (advance <= w) {
            r.fontSize = s;
            r.text = filler ? withDots(metrics(s), advance) : body;
            return r;
        }
    }
    // One line would be too small, so wrapping is tried, again from the full size down. Sizes at
    // which two lines are higher than the field are passed over. The width of the wrapped block is
    // checked too, because a single word longer than the line sticks out even when the height is
    // enough. Leader dots are dropped here.
    for (double s = size; s >= floorSize - 1e-9; s -= 0.5) {
        const QFontMetricsF m = metrics(s);
        if (2 * m.height() > h)
            continue;
        const QRectF br = m.boundingRect(QRectF(0, 0, w, 1e7), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, body);
        if (br.height() <= h + 0.5 && br.width() <= w + 0.5) {
            r.fontSize = s;
            r.text = body;
            r.wrap = true;
            return r;
        }
    }
    const QFontMetricsF m = metrics(floorSize);
    // Binary search for the longest beginning that fits at the floor size. Rounding mid up is
    // needed for it to end: with lo 3 and hi 4, mid is 4, and either branch closes the gap,
    // whereas mid 3 could leave lo at 3 for ever.
    qsizetype lo = 0, hi = body.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (m.horizontalAdvance(body.left(mid)) <= w)
            lo = mid;
        else
            hi = mid - 1;
    }
    // A cut between the two halves of a surrogate pair would leave half a character, so the first
    // half goes as well.
    if (lo > 0 && body.at(lo - 1).isHighSurrogate())
        --lo;
    r.text = body.left(lo);
    while (r.text.endsWith(QLatin1Char(' ')))
        r.text.chop(1);
    r.fontSize = floorSize;
    r.cut = true;
    return r;
}

// Returns in inches how far a shrunk text must move down to stand on the baseline of its designed
// size, since both are drawn from the top of the field. The drop is the difference of the ascents.
// The negated comparison also catches a size that is not a number, and a text that was not shrunk
// needs no drop.
double BaselineDrop(const QString &family, double pointSize, double shrunkSize, quint8 style)
{
    if (!(shrunkSize > 0) || shrunkSize >= pointSize)
        return 0;
    const QFontMetricsF designed(MakeFont(family, pointSize, style), MeasureDevice());
    const QFontMetricsF shrunk(MakeFont(family, shrunkSize, style), MeasureDevice());
    return std::max(0.0, designed.ascent() - shrunk.ascent()) / kMeasureDpi;
}

// Limits the resolution so that the page image stays within kMaxImagePixels. Pixels grow with the
// square of the scale, hence the root: if the limit were 8,000,000, a page of 8 by 10 inches would
// get at most sqrt(8,000,000 / 80), about 316 per inch.
double BoundedImageScale(const Page &page, double pixelsPerInch)
{
    const double area = std::max(page.width, 0.01) * std::max(page.height, 0.01);
    const double most = std::sqrt(double(kMaxImagePixels) / area);
    return std::min(pixelsPerInch, most);
}

// Translates the item flags for QPainter::drawText. Qt clips to the rectangle by default, so the
// absence of Clip has to be passed on as TextDontClip.
static int qtFlags(quint32 flags)
{
    int f = Qt::AlignTop;
    switch (flags & PageItem::AlignMask) {
    case PageItem::AlignCenter: f |= Qt::AlignHCenter; break;
    case PageItem::AlignRight: f |= Qt::AlignRight; break;
    case PageItem::AlignJustify: f |= Qt::AlignJustify; break;
    default: f |= Qt::AlignLeft; break;
    }
    if (flags & PageItem::Wrap)
        f |= Qt::TextWordWrap;
    if (!(flags & PageItem::Clip))
        f |= Qt::TextDontClip;
    return f;
}

struct ShapedTextCache::Impl {
    // Hashed once: a text drawn is looked up in both generations and among those seen.
    struct Key {
        // The hash covers text and font but not the paint device. One cache must therefore serve
        // devices of a single resolution only, or widths shaped for one would be used on the
        // other.
        Key(const QString &t, const FontKey &f) : text(t), font(f), hash(qHashMulti(0, t, f)) { }
        QString text;
        FontKey font;
        size_t hash;
        bool operator==(const Key &o) const { return hash == o.hash && text == o.text && font == o.font; }
    };
    struct Shaped {
        Key key;
        std::unique_ptr<QTextLayout> layout;
    };
    using Map = FlatHashMap<Shaped>;
    // The returned test refers to the key it was given, so it must not be kept beyond that key's
    // life.
    static auto Same(const Key &key)
    {
        return [&key](const Shaped &s) { return s.key == key; };
    }
    // Unique texts (names, numbers) would otherwise pile up over a long list. Two generations:
    // when the current one is full it becomes the old one and the one before goes, so a text in
    // use on the last pages is kept (moved back to the current one when asked for again).
    Map current, old;
    static constexpr size_t kGeneration = 12000;

    // Widths in measuring pixels of the Latin-1 letters of a font, -1 where the letter is no
    // plain one (controls): a text of them is at most their sum wide, plus what kerning adds.
    QHash<FontKey, std::array<double, 256>> letterWidths;
    // Measures the 256 letters of a font once and keeps the table for SurelyFits. The reference
    // points into the hash, so use it before the next call, which may insert another font and move
    // the entries.
    const std::array<double, 256> &LetterWidths(const FontKey &font)
    {
        auto it = letterWidths.find(font);
        if (it != letterWidths.end())
            return *it;
        std::array<double, 256> w{};
        const QFontMetricsF m(MakeFont(font.family, font.size, font.style), MeasureDevice());
        for (int c = 0; c < 256; ++c) {
            const QChar ch(c);
            w[size_t(c)] = c < 0x20 || (c >= 0x7f && c < 0xa0) ? -1.0 : m.horizontalAdvance(ch);
        }
        return *letterWidths.insert(font, w);
    }

    // Measuring fills the first generation only: what it shapes is drawn later, after every page
    // is laid out, and a text shaped for measuring and then dropped would cost twice.
    bool RoomForMeasuring() const { return old.Size() == 0 && current.Size() < kGeneration; }
    // Looks in both generations without moving anything, so measuring does not disturb their
    // order. The layout stays owned by the cache.
    QTextLayout *Held(const Key &key)
    {
        if (Shaped *s = current.Find(key.hash, Same(key)))
            return s->layout.get();
        if (Shaped *s = old.Find(key.hash, Same(key)))
            return s->layout.get();
        return nullptr;
    }

    QTextLayout &layoutFor(const QString &text, const FontKey &font, QPaintDevice *device)
    {
        return layoutFor(Key{text, font}, device);
    }

    // Finds the layout or makes it, and leaves it in the current generation. The entry is taken
    // out of the old generation before the swap, because the swap brings the old table to the
    // place that is then cleared; taking it afterwards would find the layout destroyed.
    QTextLayout &layoutFor(Key key, QPaintDevice *device)
    {
        if (Shaped *s = current.Find(key.hash, Same(key)))
            return *s->layout;
        Shaped was{key, nullptr};
        old.Take(key.hash, Same(key), was);
        if (current.Size() >= kGeneration) {
            std::swap(old, current);
            current.Clear();
        }
        std::unique_ptr<QTextLayout> layout = std::move(was.layout);
        if (!layout) {
            layout = std::make_unique<QTextLayout>(key.text, MakeFont(key.font.family, key.font.size, key.font.style),
                                                   device);
            Shape(*layout);
            // Records the text as seen, so that when a measured text is drawn for the first time,
            // drawPlainLine already goes to the kept layout instead of shaping it again.
            SeenBefore(key);
        }
        // The hash is copied out first because the key is moved in the same call, and the order in
        // which arguments are evaluated is not fixed.
        const size_t hash = key.hash;
        return *current.Add(hash, Shaped{std::move(key), std::move(layout)}).layout;
    }

    // Lays out one unwrapped line as QPainter::drawText does: trailing blanks count for the
    // alignment.
    static void Shape(QTextLayout &layout)
    {
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(QTextOption::ManualWrap);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        layout.setTextOption(option);
        // Without this QTextLayout drops most of its shaping after endLayout and would have to
        // redo it at each drawing, which is the work the cache is there to save.
        layout.setCacheEnabled(true);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid()) {
            line.setLineWidth(0x01000000);
            line.setPosition(QPointF(0, 0));
        }
        layout.endLayout();
    }

    // Texts drawn or kept, by hash: a text drawn once is not kept, one that comes again is. A
    // list's unique texts (names, numbers) are most of it and would only push the repeated ones
    // out. A held text whose hash has gone from here is drawn once more from a layout of its own.
    FlatHashSet seen, seenOld;
    // Tells whether the hash was recorded before, and records it if not. Up to 48000 hashes are
    // held per set before the sets change places. Only hashes are compared, so two texts may be
    // mistaken for each other; that costs at most one layout kept too early, since layoutFor
    // compares the full key.
    bool SeenBefore(const Key &key)
    {
        const size_t h = key.hash;
        if (seenOld.Contains(h))
            return true;
        if (seen.Size() >= 4 * kGeneration) {
            if (seen.Contains(h))
                return true;
            std::swap(seen, seenOld);
            seen.Clear();
        }
        return !seen.Insert(h);
    }
};

ShapedTextCache::ShapedTextCache() : d(std::make_unique<Impl>()) { }
// Defined here because the unique_ptr needs the complete Impl to destroy it.
ShapedTextCache::~ShapedTextCache() = default;

// Returns the width of the text as one line, in pixels of the device it was shaped for. A layout
// already held is used at any time, a new one is made only while RoomForMeasuring holds. No value
// means that the caller has to measure by itself, as FitText does.
std::optional<double> ShapedTextCache::Advance(const QString &text, const QString &family, double pointSize,
                                               quint8 style, QPaintDevice *device)
{
    const FontKey font{family, pointSize, style};
    const QTextLayout *layout = d->Held(Impl::Key{text, font});
    if (!layout && d->RoomForMeasuring())
        layout = &d->layoutFor(text, font, device);
    if (!layout || layout->lineCount() != 1)
        return std::nullopt;
    return layout->lineAt(0).horizontalAdvance();
}

// Compares an upper estimate with the width, without shaping the text. False means "not certain",
// not "too wide", and is also the answer for letters beyond Latin-1 and for controls. Letters of
// 40, 50 and 45 pixels with an allowance of 4 each sum to 147, times 1.01 is 148.47: a width of
// 149 is certain, 148 is not.
bool ShapedTextCache::SurelyFits(const QString &text, const QString &family, double pointSize, quint8 style,
                                 double width)
{
    const std::array<double, 256> &letters = d->LetterWidths(FontKey{family, pointSize, style});
    // Kerning moves a pair by far less than a twentieth of the size; the hundredth covers
    // rounding between the letters' widths and the shaped line's.
    const double pair = pointSize / 72.0 * kMeasureDpi / 20.0;
    double sum = 0;
    for (const QChar c : text) {
        if (c.unicode() > 0xff || letters[c.unicode()] < 0)
            return false;
        sum += letters[c.unicode()] + pair;
    }
    return sum * 1.01 <= width;
}

size_t ShapedTextCache::Size() const { return d->current.Size() + d->old.Size(); }

// A single line that drawText would lay out the same way: no wrapping, no line or tab breaks,
// no underline (drawn as decoration by drawText).
static bool isPlainLine(const PageItem &it)
{
    return !(it.flags & PageItem::Wrap || it.fontStyle & PageItem::Underline) && isOneLine(it.text);
}

// Draws one unwrapped line from a shaped layout instead of through drawText. The font comes from
// the layout, the colour from the pen that PaintPage has set before. A text met for the first time
// is shaped for this drawing alone, and from its second appearance on, or after measuring, it
// comes from the cache.
static void drawPlainLine(QPainter &p, const QRectF &r, const PageItem &it, ShapedTextCache &cache)
{
    using Impl = ShapedTextCache::Impl;
    const Impl::Key key{it.text, FontKey{it.fontFamily, it.fontSize, it.fontStyle}};
    Impl &c = *cache.d;
    // A text not seen before is not held either: most of a long list's texts are looked up once.
    const QTextLayout *held = nullptr;
    if (c.SeenBefore(key))
        held = &c.layoutFor(key, p.device()); // held, back into the current generation, or kept from now on
    // A text drawn once is laid out for the drawing alone.
    std::optional<QTextLayout> once;
    if (!held) {
        once.emplace(it.text, MakeFont(it.fontFamily, it.fontSize, it.fontStyle), p.device());
        Impl::Shape(*once);
        held = &*once;
    }
    const QTextLayout &layout = *held;
    if (layout.lineCount() != 1)
        return;
    const QTextLine line = layout.lineAt(0);
    const double advance = line.horizontalAdvance();
    double x = r.x();
    // The layout itself is left-aligned, so the alignment is worked out here. In a field at x 100
    // with width 300, an advance of 200 starts at 150 when centred and at 200 when right-aligned;
    // a justified single line starts at the left edge.
    switch (it.flags & PageItem::AlignMask) {
    case PageItem::AlignCenter: x += (r.width() - advance) / 2; break;
    case PageItem::AlignRight: x += r.width() - advance; break;
    default: break;
    }
    // Clipping means saving and restoring the painter, so it is done only where the line really
    // exceeds its field.
    const bool clip = (it.flags & PageItem::Clip) && (advance > r.width() || line.height() > r.height());
    if (clip) {
        p.save();
        p.setClipRect(r, Qt::IntersectClip);
    }
    line.draw(&p, QPointF(x, r.y()));
    if (clip)
        p.restore();
}

// Paints the page with the given index, counted from 0, scaling inches by dpi; an index out of
// range paints nothing. Without a cache all plain texts go through drawText. With one, the cache
// must have been filled at the resolution of the painter's device. The painter's state is restored
// at the end.
void PaintPage(QPainter &p, const PageStream &s, int index, double dpi, ShapedTextCache *cache)
{
    if (index < 0 || index >= s.pages.size())
        return;
    const Page &page = s.pages[index];
    auto px = [dpi](const QRectF &r) { return QRectF(r.x() * dpi, r.y() * dpi, r.width() * dpi, r.height() * dpi); };
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Font and pen change only where an item differs from the one before.
    const PageItem *fontOf = nullptr;
    QColor textColor;
    bool textPen = false;
    for (const PageItem &it : page.items) {
        switch (it.type) {
        case PageItem::Text: {
            const QColor color = it.color.isValid() ? it.color : QColor(Qt::black);
            if (!textPen || color != textColor) {
                p.setPen(color);
                textColor = color;
                textPen = true;
            }
            if (cache && isPlainLine(it)) {
                drawPlainLine(p, px(it.rect), it, *cache);
                break;
            }
            if (!fontOf || fontOf->fontSize != it.fontSize || fontOf->fontStyle != it.fontStyle
                || fontOf->fontFamily != it.fontFamily) {
                p.setFont(MakeFont(it.fontFamily, it.fontSize, it.fontStyle));
                fontOf = &it;
            }
            p.drawText(px(it.rect), qtFlags(it.flags), it.text);
            break;
        }
        case PageItem::RichText: {
            StoredTextDocument doc;
            // Lays the document out at the resolution of the target, so point sizes match the
            // rectangle, which is already in device pixels.
            doc.documentLayout()->setPaintDevice(p.device());
            doc.setDocumentMargin(0);
            doc.setDefaultFont(MakeFont(it.fontFamily, it.fontSize, it.fontStyle));
            doc.setStoredHtml(it.text);
            const QRectF r = px(it.rect);
            doc.setTextWidth(r.width());
            p.save();
            p.translate(r.topLeft());
            doc.drawContents(&p);
            p.restore();
            // Makes the next text set its font and pen again instead of relying on what was set
            // before the document.
            fontOf = nullptr;
            textPen = false;
            break;
        }
        case PageItem::Line: {
            QPen pen(it.color.isValid() ? it.color : QColor(Qt::black));
            // Pen widths are in points: 0.5 points at 600 dpi are about 4.2 pixels. A width of 0
            // is Qt's thinnest pen, one pixel at any scale, so a line still shows, while a
            // rectangle with pen width 0 has no outline at all.
            pen.setWidthF(std::max(0.0, it.penWidth) / 72.0 * dpi);
            p.setPen(pen);
            textPen = false;
            const QRectF r = px(it.rect);
            // The rectangle is used as a start point and an extent, so a height of 0 gives a
            // horizontal line and a width of 0 a vertical one.
            p.drawLine(r.topLeft(), r.bottomRight());
            break;
        }
        case PageItem::Rect: {
            if (it.penWidth > 0) {
                QPen pen(it.color.isValid() ? it.color : QColor(Qt::black));
                pen.setWidthF(it.penWidth / 72.0 * dpi);
                p.setPen(pen);
            } else {
                p.setPen(Qt::NoPen);
            }
            textPen = false;
            p.setBrush(it.fill.isValid() ? QBrush(it.fill) : QBrush(Qt::NoBrush));
            p.drawRect(px(it.rect));
            p.setBrush(Qt::NoBrush);
            break;
        }
        case PageItem::Image:
            // Items refer to the stream's shared pictures by index, and an index outside that list
            // draws nothing.
            if (it.image >= 0 && it.image < s.images.size())
                p.drawImage(px(it.rect), s.images[it.image]);
            break;
        }
    }
    p.restore();
}

static QPageLayout layoutFor(const Page &page)
{
    // A page size is always held upright; the orientation turns it.
    const double shortSide = std::min(page.width, page.height), longSide = std::max(page.width, page.height);
    // A page of 11 by 8.5 inches becomes a size of 8.5 by 11 in landscape; a square page stays
    // portrait. ExactMatch keeps an unusual size from being replaced by a similar standard one.
    // The margins are zero because item positions count from the edge of the paper.
    const QPageSize size(QSizeF(shortSide, longSide), QPageSize::Inch, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, page.width > page.height ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                       QPageLayout::Inch);
}

// Writes all pages of the stream, each with its own paper size. The layout of the first page has
// to be set before the painter begins, since that opens the first page; later ones are set just
// before newPage, which applies them.
void WritePdf(const PageStream &s, const QString &fileName)
{
    QPdfWriter w(fileName);
    w.setResolution(int(kMeasureDpi));
    w.setTitle(s.title);
    w.setCreator(QStringLiteral("Torvana"));
    w.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
    if (!s.pages.isEmpty())
        w.setPageLayout(layoutFor(s.pages.first()));
    ShapedTextCache own;
    // The layouts shaped while the stream was measured are reused only if the writer really took
    // over the measuring resolution. Otherwise their widths would be in the wrong pixels, and an
    // empty cache is used instead.
    ShapedTextCache &shaped = s.shaped && w.resolution() == int(kMeasureDpi) ? *s.shaped : own;
    QPainter p;
    if (!p.begin(&w))
        throw EReportError(QStringLiteral("Die PDF-Datei \"%1\" kann nicht geschrieben werden.").arg(fileName));
    for (int i = 0; i < s.pages.size(); ++i) {
        if (i > 0) {
            w.setPageLayout(layoutFor(s.pages[i]));
            w.newPage();
        }
        PaintPage(p, s, i, w.resolution(), &shaped);
    }
    if (!p.end())
        throw EReportError(QStringLiteral("Die PDF-Datei \"%1\" kann nicht geschrieben werden.").arg(fileName));
    // Looked at only after the painter has ended, because the file is completed there. A missing
    // or empty file counts as a failure even if the painter reported none.
    QFile check(fileName);
    if (!check.exists() || check.size() == 0)
        throw EReportError(QStringLiteral("Die PDF-Datei \"%1\" kann nicht geschrieben werden.").arg(fileName));
}

// Writes the pages as a PDF into a temporary folder and has PrinterFile convert it for the named
// printer, or for the default one if no name is given. The folder is removed when this function
// returns, so the conversion has to be finished with the PDF by then.
void WritePrinterFile(const PageStream &s, const QString &fileName, const QString &printer, const PrintOptions &options,
                      const PrinterFile::TCupsPlaces &places)
{
    const QString name = printer.isEmpty() ? QPrinterInfo::defaultPrinterName() : printer;
    if (name.isEmpty())
        throw EReportError(QStringLiteral("Es ist kein Drucker installiert."));
    // The chain starts from a PDF, as a job the spooler gets from the program would.
    QTemporaryDir work;
    if (!work.isValid())
        throw EReportError(QStringLiteral("Für die Druckerdatei kann kein temporärer Ordner angelegt werden: %1")
                               .arg(work.errorString()));
    const QString pdf = work.filePath(QStringLiteral("liste.pdf"));
    WritePdf(s, pdf);
    // The set-up greys the copies for a file: it holds the list once, whoever prints it chooses
    // how often. The list's paper goes with it, so a queue of other paper does not rescale it.
    PrinterFile::TJob job;
    job.duplex = options.duplex;
    if (!s.pages.isEmpty())
        job.pageInches = QSizeF(s.pages.first().width, s.pages.first().height);
    const QString error = PrinterFile::WriteFromPdf(pdf, name, fileName, places, job);
    if (!error.isEmpty())
        throw EReportError(error);
}

static QString cssColor(const QColor &c) { return c.isValid() ? c.name(QColor::HexRgb) : QStringLiteral("#000000"); }

// Builds the whole document in memory and writes it at the end in one step. Each page is a box in
// inches, with its items placed absolutely inside, and pictures are embedded, so the result is a
// single file.
void WriteHtml(const PageStream &s, const QString &fileName)
{
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n")
             .arg(s.title.toHtmlEscaped());
    h += QStringLiteral("<style>\nbody{background:#808080;margin:0;padding:0.2in}\n"
                        ".page{position:relative;background:#fff;margin:0 auto 0.2in auto;overflow:hidden}\n"
                        ".page div{position:absolute;white-space:pre;line-height:1.15}\n"
                        ".page div.w{white-space:pre-wrap}\n.page img,.page "
                        "hr{position:absolute;margin:0}\n</style>\n</head>\n<body>\n");
    // Runs parallel to s.images, so an item's image index serves for both. Each picture is encoded
    // once, though its data is repeated in the markup wherever an item shows it.
    QVector<QString> imageUris;
    for (const QImage &img : s.images) {
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        imageUris.append(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
    }
    // QString::number writes a decimal point whatever the system's language, as CSS requires: 1.5
    // becomes "1.5000in".
    auto n = [](double v) { return QString::number(v, 'f', 4) + QStringLiteral("in"); };
    for (const Page &page : s.pages) {
        h += QStringLiteral("<div class=\"page\" style=\"width:%1;height:%2\">\n").arg(n(page.width), n(page.height));
        for (const PageItem &it : page.items) {
            const QString box =
                QStringLiteral("left:%1;top:%2;width:%3;").arg(n(it.rect.x()), n(it.rect.y()), n(it.rect.width()));
            switch (it.type) {
            case PageItem::Text:
            case PageItem::RichText: {
                // The alignment bits are used directly as the index, so the order here must follow
                // the values of the alignment flags in PageItem.
                static const char *aligns[] = {"left", "center", "right", "justify"};
                QString style = box;
                style += QStringLiteral("font-family:'%1',sans-serif;font-size:%2pt;color:%3;text-align:%4;")
                             .arg(it.fontFamily.toHtmlEscaped())
                             .arg(it.fontSize)
                             .arg(cssColor(it.color))
                             .arg(QLatin1String(aligns[it.flags & PageItem::AlignMask]));
                if (it.fontStyle & PageItem::Bold)
                    style += QStringLiteral("font-weight:bold;");
                if (it.fontStyle & PageItem::Italic)
                    style += QStringLiteral("font-style:italic;");
                if (it.fontStyle & PageItem::Underline)
                    style += QStringLiteral("text-decoration:underline;");
                // Only a clipped text gets a height; without one the box grows with its content,
                // so text may run over the field as it does in PaintPage.
                if (it.flags & PageItem::Clip)
                    style += QStringLiteral("overflow:hidden;height:%1;").arg(n(it.rect.height()));
                const bool wrap = it.type == PageItem::RichText || (it.flags & PageItem::Wrap);
                const QString body = it.type == PageItem::RichText ? it.text : it.text.toHtmlEscaped();
                h += QStringLiteral("<div%1 style=\"%2\">%3</div>\n")
                         .arg(wrap ? QStringLiteral(" class=\"w\"") : QString(), style, body);
                break;
            }
            case PageItem::Line: {
                // A line becomes a filled box as thick as the pen, at least 0.1 points so that it
                // does not vanish: 0.5 points are 0.0069 inches. The larger extent decides whether
                // it lies or stands, and the minimum of the edges below allows for negative widths
                // and heights.
                const double pen = std::max(it.penWidth, 0.1) / 72.0;
                const bool horizontal = std::abs(it.rect.height()) < std::abs(it.rect.width());
                h +=
                    QStringLiteral("<div style=\"left:%1;top:%2;width:%3;height:%4;background:%5\"></div>\n")
                        .arg(n(std::min(it.rect.left(), it.rect.right())), n(std::min(it.rect.top(), it.rect.bottom())),
                             n(horizontal ? std::abs(it.rect.width()) : pen),
                             n(horizontal ? pen : std::abs(it.rect.height())), cssColor(it.color));
                break;
            }
            case PageItem::Rect:
                // With border-box the border lies inside the given width and height, so a thick
                // pen does not enlarge the rectangle.
                h += QStringLiteral("<div style=\"%1height:%2;box-sizing:border-box;border:%3 solid %4;%5\"></div>\n")
                         .arg(box, n(it.rect.height()), n(it.penWidth / 72.0), cssColor(it.color),
                              it.fill.isValid() ? QStringLiteral("background:%1").arg(cssColor(it.fill)) : QString());
                break;
            case PageItem::Image:
                if (it.image >= 0 && it.image < imageUris.size())
                    h += QStringLiteral("<img alt=\"\" src=\"%1\" style=\"%2height:%3\">\n")
                             .arg(imageUris[it.image], box, n(it.rect.height()));
                break;
            }
        }
        h += QStringLiteral("</div>\n");
    }
    h += QStringLiteral("</body>\n</html>\n");
    QString error;
    if (!WriteFileSafely(fileName, h.toUtf8(), &error))
        throw EReportError(
            QStringLiteral("Die HTML-Datei \"%1\" kann nicht geschrieben werden: %2").arg(fileName, error));
}

// Returns page numbers counted from 1, in the order they are named and each only once. With 6
// pages, "3, 1-2, 5-, 2" gives 3, 1, 2, 5, 6. An open start means page 1, an open end the last
// page, so "-" alone selects all pages. Parts that are not numbers are skipped, and the result may
// be empty.
QVector<int> ParsePageSelection(const QString &selection, int pageCount)
{
    QVector<int> out;
    QSet<int> seen;
    for (const QString &rawPart : selection.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString part = rawPart.trimmed();
        int from = 0, to = 0;
        bool ok1 = true, ok2 = true;
        const int dash = part.indexOf(QLatin1Char('-'));
        if (dash < 0) {
            from = to = part.toInt(&ok1);
        } else {
            const QString a = part.left(dash).trimmed(), b = part.mid(dash + 1).trimmed();
            from = a.isEmpty() ? 1 : a.toInt(&ok1);
            to = b.isEmpty() ? pageCount : b.toInt(&ok2);
        }
        if (!ok1 || !ok2)
            continue;
        // Clipping to the existing pages also settles the odd cases: "9" of 6 pages runs from 9 to
        // 6, "0" from 1 to 0 and "5-3" backwards, and none of them adds a page.
        from = std::max(from, 1);
        to = std::min(to, pageCount);
        for (int p = from; p <= to; ++p)
            if (!seen.contains(p)) {
                seen.insert(p);
                out.append(p);
            }
    }
    return out;
}

// Reduces a title to ASCII: "Gebühren – März" becomes "Gebuehren - Maerz". The continue statements
// in the switch go on with the next character of the title. Other letters are decomposed and keep
// what is ASCII, so é becomes e, while a character without such a part, like the euro sign,
// disappears.
QString PrintJobTitle(const QString &title)
{
    QString out;
    out.reserve(title.size());
    for (const QChar c : title) {
        switch (c.unicode()) {
        case u'\u00E4': out += QLatin1String("ae"); continue;
        case u'\u00F6': out += QLatin1String("oe"); continue;
        case u'\u00FC': out += QLatin1String("ue"); continue;
        case u'\u00C4': out += QLatin1String("Ae"); continue;
        case u'\u00D6': out += QLatin1String("Oe"); continue;
        case u'\u00DC': out += QLatin1String("Ue"); continue;
        case u'\u00DF': out += QLatin1String("ss"); continue;
        case u'\u2013':
        case u'\u2014':
        case u'\u2212': out += QLatin1Char('-'); continue;
        case u'\u00A0': out += QLatin1Char(' '); continue;
        default: break;
        }
        if (c.unicode() < 0x80) {
            out += c;
            continue;
        }
        // Accented letters keep their base letter.
        for (const QChar d : QString(c).normalized(QString::NormalizationForm_D))
            if (d.unicode() < 0x80)
                out += d;
    }
    return out;
}

// Prints the chosen pages on a printer the caller has set up. A selection text takes precedence
// over fromPage and toPage, and both ways yield numbers from 1 within the stream, hence the "- 1"
// at each access to s.pages. A range without pages throws before anything is sent to the printer.
void PrintPages(const PageStream &s, QPrinter &printer, const PrintOptions &o)
{
    QVector<int> pages;
    if (!o.selection.trimmed().isEmpty()) {
        pages = ParsePageSelection(o.selection, s.pageCount());
    } else {
        for (int p = std::max(1, o.fromPage); p <= std::min(o.toPage, s.pageCount()); ++p)
            pages.append(p);
    }
    if (pages.isEmpty())
        throw EReportError(QStringLiteral("Im gewählten Seitenbereich liegt keine Seite."));

    // Puts the origin at the edge of the paper instead of the printable area, to match the item
    // positions and the zero margins from layoutFor.
    printer.setFullPage(true);
    const QString title = s.title.isEmpty() ? QStringLiteral("ReportPrinter Report") : s.title;
    // A PDF file keeps its title as it is; a job for the spooler gets one it does not garble.
    printer.setDocName(printer.outputFormat() == QPrinter::NativeFormat ? PrintJobTitle(title) : title);
    printer.setDuplex(o.duplex ? QPrinter::DuplexLongSide : QPrinter::DuplexNone);
    printer.setCollateCopies(o.collate);
    const int copies = std::max(1, o.copies);
    int passes = 1;
    // A printer that makes copies itself gets the pages once together with the count. For 3 copies
    // on one that cannot, the count goes back to 1 and the whole page sequence is sent three
    // times.
    if (copies > 1) {
        printer.setCopyCount(copies);
        if (!printer.supportsMultipleCopies()) {
            printer.setCopyCount(1);
            passes = copies;
        }
    }
    printer.setPageLayout(layoutFor(s.pages[pages.first() - 1]));
    // A cache of its own, because layouts belong to one resolution and the printer's need not be
    // the measuring one. It lasts over all passes, so repeated copies find their texts already
    // shaped.
    ShapedTextCache shaped;
    QPainter p;
    if (!p.begin(&printer))
        throw EReportError(QStringLiteral("Der Drucker \"%1\" kann nicht benutzt werden.").arg(printer.printerName()));
    // Beginning to paint has already opened the first page. The flag stands outside both loops so
    // that a further pass starts with a new page instead of painting over the last one.
    bool first = true;
    for (int pass = 0; pass < passes; ++pass) {
        for (int pg : pages) {
            if (!first) {
                printer.setPageLayout(layoutFor(s.pages[pg - 1]));
                printer.newPage();
            }
            first = false;
            PaintPage(p, s, pg - 1, printer.resolution(), &shaped);
        }
    }
    p.end();
}

} // namespace Rpt
