#pragma once
// The finished pages of a run: what the preview shows, what is saved and opened again, and what
// the PDF, printer and HTML outputs draw. Coordinates are inches from the page's top left.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

namespace Rpt {

enum class HAlign;
class ShapedTextCache;

// The largest page side in inches: what a PDF page can hold.
constexpr double kMaxPageSide = 200;

struct PageItem {
    enum Type : quint8 { Text = 1, RichText = 2, Line = 3, Rect = 4, Image = 5 };
    enum Flag : quint32 {
        AlignLeft = 0,
        AlignCenter = 1,
        AlignRight = 2,
        AlignJustify = 3,
        AlignMask = 3,
        Wrap = 4, // word wrap inside the width
        Clip = 8, // cut at the rectangle (truncated texts)
    };
    enum Style : quint8 { Bold = 1, Italic = 2, Underline = 4 };

    Type type = Text;
    QString name; // the component it came from
    QRectF rect;  // Line: from top left to bottom right
    QString text; // Text: plain text; RichText: HTML
    QString fontFamily;
    double fontSize = 10;
    quint8 fontStyle = 0;
    quint32 flags = 0;
    QColor color = Qt::black;
    double penWidth = 0; // points
    QColor fill;
    qint32 image = -1; // index into the stream's images
};

struct Page {
    double width = 8.2677165;
    double height = 11.6929134;
    QVector<PageItem> items;

    // Plain text of every text item in drawing order (rich text as plain text).
    QStringList texts() const;
    // Texts of the items that came from one component.
    QStringList textsOf(const QString &componentName) const;
};

class PageStream {
public:
    QString title;
    QVector<Page> pages;
    QVector<QImage> images;
    // The texts the layout shaped while it fitted them, at the measuring resolution: the PDF is
    // drawn at that resolution and reuses them. Not saved; a loaded stream has none.
    std::shared_ptr<ShapedTextCache> shaped;

    int pageCount() const { return int(pages.size()); }
    // Stores a picture once however often it is drawn.
    int addImage(const QImage &image);

    QByteArray save() const;
    void saveToFile(const QString &fileName) const;

    // Any bytes may come in: a file that is not a page stream of ours, or is damaged, raises
    // EReportError and never crashes or allocates without bound.
    static PageStream load(const QByteArray &data);
    static PageStream loadFromFile(const QString &fileName);

private:
    QVector<qint64> m_imageKeys;
};

} // namespace Rpt
