#pragma once
// The report project: reports with ordered pages, pages with regions, sections, bands and the
// printable components. Geometry is in inches, relative to the parent (band children to their
// band, section children to their section, everything else to the page). A run works on its
// own deep copy, so whatever the program changes never reaches the next run.
//
// The file (XML, UTF-8):
//   <reportproject version="1">
//     <dataview name= connection=/>                 a view over a data connection of the program
//     <report name= [title=]>  <page .../>  <pageref name=/>  pages in print order; own pages are
//                                   found as "report.page", project-level ones by name; title is a
//                                   field expression naming the output (PDF title, print job)
//     <page name= width= height= [font]>            children: region, section, printables
//   <region name= tag= left= top= width= height= [font]>   bands flow inside it, page after page
//   <section name= tag= left= top= width= height= [font]>  printables fixed on every page
//   <band name= kind= height= [font] ...>          printables; kind is one of
//       title|static|summary  printed once where it stands among the bands
//       pageheader|pagefooter every page (on the first page a page header stands where it is
//                             placed; occurrence="every|first|last|continued|none",
//                             continued: every page but the first)
//       detail                one row of dataview= each; master= (runs per row of that band),
//                             startnewpage=, newpagefield= (non-zero value: new page),
//                             columns= columnwidth= (label sheets)
//       header|footer         before the first / after the last row of controller=, repeat=
//       groupheader|groupfooter  when groupkey= of controller= changes, startnewpage=, repeat=;
//                             restartpagenumbers= (header): each group counts its own pages, and
//                             so does every page template of the report that follows;
//                             hideemptykey= (header): prints nowhere for a group of empty key
//     cangrow="false" keeps the band at its height; collapserows="true": a row (what stands at
//     one top, down to the next) whose texts all print blank gives up its height, what follows
//     moves up; a row with a line or picture stays. A summary, footer or group footer that does
//     not fit below the last row takes that row along to the next page.
//   printables: <text>content</text> (or text=), <memo> (wraps; format="plain|rich|auto"),
//     <datatext field=>, <datamemo field=> (field expression, see ReportExpression.h;
//     dataview= for a column of another view; initial= a column, a first name, that a text too
//     long for its field shows as its initial, the rest cut before it), <bitmap file= fit="stretch|aspect|none">,
//     <line> (height 0: horizontal), <rect fill=>; each with name=, tag=, left=, top=,
//     width=, height=; texts also align="left|center|right|justify", truncate=, cangrow=,
//     needs= (an expression: the text prints only where it is not blank, so that a line of
//     captions whose values are all empty is left out); a one-line text aligned left that does
//     not fit its field takes the room beside it up to what else prints there on the row, and
//     with cangrow= keeps nearly its size on more lines, its row growing, rather than shrink;
//     lines and rectangles pen= (points) color=.
//   [font]: font= size= bold= italic= underline= color=, inherited from the parent.
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <vector>

namespace Rpt {

// Every failure of the engine: unreadable project, unknown report, missing connection, damaged
// page stream. The text is meant for the user.
class EReportError : public std::runtime_error {
public:
    explicit EReportError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) { }
    QString text() const { return m_text; }

private:
    QString m_text;
};

enum class Kind {
    Report,
    Page,
    Region,  // the area in which the bands of a page flow
    Section, // a fixed group of components printed on every page
    Band,
    Text,     // static one-line text
    DataText, // one-line text from a field expression
    Memo,     // static text that wraps (plain or rich)
    DataMemo, // wrapping text from a field expression
    Bitmap,
    Line,
    Rect,
};

enum class BandKind {
    Static,      // printed once where it stands among the region's bands (title, summary)
    PageHeader,  // top of the region on every page
    PageFooter,  // bottom of the region on every page
    Header,      // before the first row of its controller, optionally repeated on every page
    Footer,      // after the last row of its controller
    GroupHeader, // when the group key of its controller changes
    GroupFooter, // after the last row of a group
    Detail,      // once per row of its data view
};

// On which pages a page header or footer prints; Continued: all but the first; None is the
// "empty band style": nowhere.
enum class Occurrence { Every, First, Last, Continued, None };

enum class HAlign { Left, Center, Right, Justify };

enum class TextFormat { Plain, Rich, Auto };

enum class ImageFit { Stretch, Aspect, None };

// Unset members (empty family, size 0, flags -1) take the parent's value.
struct FontSpec {
    QString family;
    double size = 0;
    int bold = -1;
    int italic = -1;
    int underline = -1;
    QColor color; // invalid: inherit

    void inheritFrom(const FontSpec &parent);
};

class Component {
public:
    explicit Component(Kind kind, const QString &name = QString()) : kind(kind), name(name) { }
    Component(const Component &) = delete;
    Component &operator=(const Component &) = delete;

    std::unique_ptr<Component> clone() const;

    Kind kind;
    QString name;
    int tag = 0;
    double left = 0, top = 0, width = 0, height = 0;

    // Texts and memos.
    QString text;      // Text, Memo
    QString dataField; // DataText, DataMemo: the field expression
    QString dataView;  // DataText, DataMemo: view of a plain column (empty: the band's)
    QString initial;   // DataText: column shown as its initial when the whole text does not fit
    QString needs;     // texts: an expression that must not be blank for the text to print
    FontSpec font;     // also a default for children (page, section, band)
    HAlign align = HAlign::Left;
    bool truncate = false; // clip at the width instead of running over
    bool canGrow = false;  // memos: grow (and grow their band) to hold the text; a one-line text
                           // takes more lines rather than be set too small to read
    TextFormat textFormat = TextFormat::Auto;

    // Bitmaps.
    QString fileName; // linked image file; relative names are below the project's folder
    QImage image;     // picture set by the program (wins over the file)
    ImageFit fit = ImageFit::Stretch;

    // Lines and rectangles.
    double penWidth = 0.5; // points
    QColor penColor = Qt::black;
    QColor fillColor; // invalid: not filled

    // Bands.
    BandKind bandKind = BandKind::Static;
    QString bandDataView; // Detail: the data view it iterates
    QString controller;   // Header/Footer/Group*: the detail band they belong to
    QString master;       // Detail: the detail band whose rows it follows (master/detail)
    QString groupKey;     // Group*: expression whose change starts a new group
    bool startNewPage = false;
    QString newPageField; // Detail: a field whose non-zero value starts a new page
    Occurrence occurrence = Occurrence::Every;
    bool repeatOnNewPage = false;    // Header/GroupHeader: print again on a continued page
    bool restartPageNumbers = false; // GroupHeader: "Seite 1 von n" counts within each group
    bool hideEmptyKey = false;       // GroupHeader: no heading for the group of empty key
    bool bandCanGrow = true;
    bool collapseBlankRows = false; // a row whose texts all print blank gives up its height
    int columns = 1;                // Detail: records side by side (label sheets)
    double columnWidth = 0;         // 0: region width / columns

    // Pages: nothing beyond width and height. Reports: the ordered page names; dataField holds
    // the title expression.
    QStringList pageNames;

    Component *parent() const { return m_parent; }
    const std::vector<std::unique_ptr<Component>> &children() const { return m_children; }

    Component *addChild(std::unique_ptr<Component> child, int index = -1);
    // Removes and destroys a direct or indirect child; false when it is not below this one.
    bool removeDescendant(Component *child);

    // Depth-first search below this component (not this one itself).
    Component *find(const QString &name) const;
    Component *findChild(const QString &name) const; // direct children only

    // The full name of a page ("rptTeilnehmer.Page1"), or the plain name of anything else.
    QString fullName() const;
    // The page this component lies on, or nullptr.
    Component *page() const;
    // The font after inheritance down from the page.
    FontSpec effectiveFont() const;

    bool isBand() const { return kind == Kind::Band; }
    bool isDataBand() const { return kind == Kind::Band && bandKind == BandKind::Detail; }
    bool isTextLike() const
    {
        return kind == Kind::Text || kind == Kind::DataText || kind == Kind::Memo || kind == Kind::DataMemo;
    }
    bool isHorizontalLine() const { return kind == Kind::Line && height == 0; }

    // Band style "print nowhere".
    void setEmptyBandStyle() { occurrence = Occurrence::None; }

private:
    Component *m_parent = nullptr;
    std::vector<std::unique_ptr<Component>> m_children;
};

struct DataViewDef {
    QString name;
    QString connection;
};

// The whole project as read from its file.
class ProjectModel {
public:
    ProjectModel();
    std::unique_ptr<ProjectModel> clone() const;

    QString sourceFile; // the file it was read from (for linked images)
    std::vector<DataViewDef> dataViews;
    std::unique_ptr<Component> root; // children: reports (with their pages) and project-level pages

    Component *findReport(const QString &name) const;
    // A page by full name ("rptNenngeld.Page2", "Zuschlag"); a report's page also by
    // "report" + "." + short name.
    Component *findPage(const QString &fullName) const;
    // "rptTeilnehmer.Page1.Bitmap1", a page's full name, or a report's name.
    Component *findComponent(const QString &dottedName) const;
    // The pages a report prints, in order (own pages and attached project-level pages).
    std::vector<Component *> reportPages(const QString &reportName) const;
    const DataViewDef *dataView(const QString &name) const;
};

// Reads a project file; throws EReportError with file, line and reason.
std::unique_ptr<ProjectModel> LoadProject(const QString &fileName);
std::unique_ptr<ProjectModel> ParseProject(const QByteArray &xml, const QString &sourceName);

QString KindName(Kind kind);

} // namespace Rpt
