/*
 * Gets lists ready for printing: it gives access to the shared report project, checks and fills
 * list headers, and fits report pages to the competition. EnsureListHeader asks for a missing
 * header through the results services and tells the caller whether to go on. PrepareReportPage
 * then changes a page of the loaded project in place, blanking unused columns through
 * ApplyColumnVisibility and making room for logos, while PlaceFreierListenkopf swaps a band's
 * contents for the free header text. Positions and sizes are in inches, so millimetres are divided
 * by 25.4.
 */
#include "core/ListUtils.h"

#include "core/BefehlsKontext.h"
#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/GlobalVars.h"
#include "core/ResourceStrings.h"
#include "core/Services.h"
#include "core/Settings.h"
#include "core/TimeUtils.h"
#include "platform/Format.h"
#include "platform/report/ReportRender.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace Rpt;

namespace {

constexpr double kCm = 0.3937;                // one centimetre in inches, as the layouts count it
constexpr double kFussLogoAbstand = 2 / 25.4; // between the footer and the footer logo

// Null for a missing competition or a discipline out of range; the header checks then report an
// empty header.
const TDisziplin *DisziplinOf(const TBewerb *b, int d)
{
    if (!b || d < 0 || d >= DisziplinCount)
        return nullptr;
    return &b->disziplin[size_t(d)];
}

// A file of the competition's folder, found whatever the case of its name; empty when missing.
QString BewerbFolderFile(const TBewerb *b, const QString &name)
{
    if (!b || b->datei.isEmpty())
        return QString();
    const QDir dir = QFileInfo(b->datei).absoluteDir();
    // The name serves as a QDir filter, which ignores case by default. Where several spellings
    // exist side by side, the first in sort order is taken.
    const QStringList found = dir.entryList({name}, QDir::Files);
    return found.isEmpty() ? QString() : dir.filePath(found.first());
}

} // namespace

Rpt::ReportSystem &ReportSystem1()
{
    static ReportSystem system;
    return system;
}

Rpt::ReportProject &ravReport()
{
    // The project keeps the system's address. Building the system as the constructor's argument
    // completes it first, so it is also destroyed last.
    static ReportProject project(&ReportSystem1());
    const QString file =
        !ReportProjectFile.isEmpty() ? ReportProjectFile : ProgramFile(LoadStr(Msg::DateiReportProjekt));
    // The file is compared on each call, but a changed path is taken over only while the project
    // is closed.
    if (!project.isOpen() && project.projectFile() != file)
        project.setProjectFile(file);
    return project;
}

bool ListHeaderEmpty(const TBewerb *b, int d)
{
    const TDisziplin *dz = DisziplinOf(b, d);
    if (!dz)
        return true;
    // An entry list needs items 1 to 6 complete, so a single gap counts as empty. For the other
    // lists below, one filled item is enough to count as not empty.
    if (b->nennliste) {
        for (int i = 1; i <= 6; ++i)
            if (dz->ListenkopfItem(i).isEmpty())
                return true;
        return false;
    }
    if (b->freien_lk_benutzen)
        return dz->freier_listenkopf.isEmpty();
    for (int i = 0; i < ListenkopfCount; ++i)
        if (!dz->ListenkopfItem(i).isEmpty())
            return false;
    return true;
}

// Unlike ListHeaderEmpty, this has no special case for entry lists and looks only at items 2 to 58
// without 55 and 56. A header with nothing but item 0 filled is blank here, yet not empty there.
bool ListHeaderBlank(const TBewerb *b, int d)
{
    const TDisziplin *dz = DisziplinOf(b, d);
    if (!dz)
        return true;
    if (b->freien_lk_benutzen)
        return dz->freier_listenkopf.isEmpty();
    for (int i = 2; i <= 58; ++i)
        if (i != 55 && i != 56 && !dz->ListenkopfItem(i).isEmpty())
            return false;
    return true;
}

// Fills gaps only: an item already filled in the target stays. The change is made in memory, and
// saving is left to the caller.
void CopyListHeader(TBewerb &b, int quelle, int ziel)
{
    if (quelle < 0 || quelle >= DisziplinCount || ziel < 0 || ziel >= DisziplinCount)
        return;
    const TDisziplin &s = b.disziplin[size_t(quelle)];
    TDisziplin &t = b.disziplin[size_t(ziel)];
    const int first = b.nennliste ? 1 : 0;
    const int last = b.nennliste ? 6 : ListenkopfCount - 1;
    for (int i = first; i <= last; ++i)
        if (t.ListenkopfItem(i).isEmpty())
            t.SetListenkopfItem(i, s.ListenkopfItem(i));
}

// The order decides: an entry list wins over the free header, and both win over the competition's
// type. On false, art is left unset and must not be read.
bool ListenkopfArtOf(const TBewerb &b, TListenkopfArt &art)
{
    if (b.nennliste)
        art = TListenkopfArt::Nennliste;
    else if (b.freien_lk_benutzen)
        art = TListenkopfArt::Frei;
    else if (IsVerbandsart(b.typ) || IsVereinsart(b.typ))
        art = TListenkopfArt::RKB;
    else if (IsFISArt(b.typ))
        art = TListenkopfArt::FIS;
    else
        return false;
    return true;
}

// True tells the caller to stop, false to go on printing. Without a competition there is nothing
// to print, hence true.
bool EnsureListHeader(const TBefehlsKontext &c)
{
    // Each round tests the competition and its header afresh, because the dialog runs in between
    // and may have changed them.
    for (;;) {
        if (!c.bewerb)
            return true;
        if (!ListHeaderEmpty(c.bewerb, c.disziplin))
            return false;
        TResultsServices *services = ResultsServices();
        TListenkopfArt art;
        if (!ListenkopfArtOf(*c.bewerb, art))
            return false;
        // Without the list-header dialogs there is nothing to ask: the list prints as it is.
        if (!services)
            return false;
        const bool confirmed = services->ShowListenkopf(art) == TModalResult::Ok;
        // A read-only file cannot take a header: dismissing the dialog prints without one.
        if (!confirmed)
            return !c.NurLesen();
        if (art != TListenkopfArt::Nennliste)
            return false;
        // An entry list comes back to its dialog until the header is filled.
    }
}

void StampListDate(const TBefehlsKontext &c, double &datum)
{
    // 0 means "not yet stamped", so a repeated print keeps the first date. On a read-only file the
    // stamp stays in memory.
    if (datum != 0 || !c.bewerb)
        return;
    datum = NowDateTime();
    if (!c.NurLesen())
        c.bewerb->WriteData(c);
}

void RereadForPrint(TBewerb &b, const TBefehlsKontext &c)
{
    if (!c.NurLesen())
        b.RefreshData(c);
}

QString FormatBewerbsnummer(const QString &nummer)
{
    // A blank number gives no text at all, so the fixed words of the format do not appear alone.
    if (nummer.trimmed().isEmpty())
        return QString();
    return FormatArgs(LoadStr(Msg::BewerbsnummerFormat), nummer);
}

void ApplyColumnVisibility(Component *c, const TBewerb *b)
{
    if (!c)
        return;
    // Tags from 10000 to 19999 read as 1XXYY: XX names the column, and the two lowest bits of YY
    // are switches. 10302 is column 3, the club, with bit 2 set and bit 1 clear.
    const int t = c->tag;
    if (b && t >= 10000 && t <= 19999) {
        const int xx = t / 100 % 100;
        const bool data = c->kind == Kind::DataText || c->kind == Kind::DataMemo;
        // XX 99 marks parts that are emptied only for a FIS competition.
        if (xx == 99) {
            if (IsFISArt(b->typ)) {
                if (data)
                    c->dataField = QStringLiteral("\"\"");
                else if (c->kind == Kind::Text)
                    c->text.clear();
            }
        } else {
            bool off = false;
            switch (xx) {
            case 1:
            case 7: off = !b->klassenwertung; break;
            case 2: off = !b->jahrgang_aktiv; break;
            case 3: off = !b->verein_aktiv; break;
            case 4: off = !b->nation_aktiv; break;
            case 5: off = !b->code_aktiv; break;
            case 6: off = !b->punktewertung; break;
            case 8: off = !b->mannschaftswertung; break;
            default: break;
            }
            if (off) {
                QString repl;
                // An odd tag puts the dotted-row text in place of the unused column, an even one
                // leaves it empty. Column 5 gets at most 18 characters of that text.
                if (t & 1)
                    repl = xx == 5 ? LoadStr(Msg::Punktreihe).left(18) : LoadStr(Msg::Punktreihe);
                // With bit 2 set, a switched-off club column serves the teams: the data text keeps
                // its field and the caption becomes the team word.
                const bool teamInstead = xx == 3 && b->mannschaftswertung && (t & 2);
                if (c->kind == Kind::DataText) {
                    if (!teamInstead)
                        c->dataField = QLatin1Char('"') + repl + QLatin1Char('"');
                } else if (c->kind == Kind::DataMemo) {
                    c->dataField = QLatin1Char('"') + repl + QLatin1Char('"');
                } else if (c->kind == Kind::Text) {
                    c->text = teamInstead ? LoadStr(Msg::Mannschaft) : repl;
                }
            }
        }
    }
    // Children are visited whatever the parent's own tag, so a container without a column tag
    // still has its contents adjusted.
    for (const auto &child : c->children())
        ApplyColumnVisibility(child.get(), b);
}

void PrepareReportPage(ReportProject &project, const QString &pageName, const TBefehlsKontext &c)
{
    // The changes below are relative, such as heights reduced by shift and a width multiplied by
    // 1.5. A second run on the same loaded page would add up, which the mark under the page's full
    // name prevents.
    Component *page = project.findPage(pageName);
    if (!page || !project.markOnce(QStringLiteral("PrepareReportPage:") + page->fullName()))
        return;

    Component *bitmap1 = page->find(QStringLiteral("Bitmap1"));
    int footMm = 0;
    QString logo3;
    // A footer logo needs three things: a Bitmap1 on the page, a height from the competition and
    // the file LOGO3.BMP. If one is missing, footMm goes back to 0 and the later logo steps are
    // skipped.
    if (c.bewerb && bitmap1 && c.bewerb->GetFussLogo(footMm)) {
        logo3 = BewerbFolderFile(c.bewerb, QStringLiteral("LOGO3.BMP"));
        if (logo3.isEmpty())
            footMm = 0;
    } else {
        footMm = 0;
    }
    const double padding = c.settings ? c.settings->PrintYEndPadding : 0;
    // Millimetres to inches: a padding of 5 and a logo of 20 give 25 / 25.4, about 0.98.
    double shift = (padding + footMm) / 25.4;
    // The footer logo stands above the bottom margin; the footer moves up far enough to leave a
    // gap above the logo rather than have it touch "Seite x von y".
    const double logoTop = page->height - kCm - shift;
    if (footMm > 0) {
        double footBottom = 0;
        for (const auto &child : page->children())
            if (child->tag == 3)
                footBottom = std::max(footBottom, child->top + child->height);
        // logoTop was fixed with the smaller shift and must not follow this one, or the gap would
        // never open. For a page 11.69 high, a 20 mm logo and no padding, logoTop is about 10.51;
        // a footer ending at 11.3 then raises shift from 0.79 to 0.87.
        shift = std::max(shift, footBottom + kFussLogoAbstand - logoTop);
    }
    // Parts tagged 2 give up height and parts tagged 3 move up by the same amount, so the two do
    // not run into each other.
    for (const auto &child : page->children()) {
        if (child->tag == 2)
            child->height = std::max(0.0, child->height - shift);
        else if (child->tag == 3)
            child->top -= shift;
    }

    ApplyColumnVisibility(page, c.bewerb);
    project.setParam(QStringLiteral("CRLF"), QStringLiteral("\r\n"));

    if (bitmap1 && bitmap1->kind == Kind::Bitmap) {
        bitmap1->width *= 1.5;
        bitmap1->image = LogoImage;
    }

    // Without a LOGO2.BMP beside the competition's file the placeholder is taken off the page.
    if (Component *bitmap2 = page->find(QStringLiteral("Bitmap2"))) {
        const QString logo2 = BewerbFolderFile(c.bewerb, QStringLiteral("LOGO2.BMP"));
        if (logo2.isEmpty())
            project.removeComponent(bitmap2);
        else
            bitmap2->fileName = logo2;
    }

    if (footMm > 0) {
        const QSize px = QImageReader(logo3).size();
        // The width follows the picture's proportions: 400 x 100 pixels at 20 mm high give 80 mm.
        // If the size cannot be read, the logo gets a square frame.
        const double wMm =
            px.width() > 0 && px.height() > 0 ? std::round(double(px.width()) / px.height() * footMm) : double(footMm);
        Component *bitmap3 = page->find(QStringLiteral("Bitmap3"));
        if (!bitmap3)
            bitmap3 = project.createComponent(Kind::Bitmap, page, QStringLiteral("Bitmap3"));
        if (bitmap3) {
            // The frame is at most 190 mm wide; the aspect fit set below keeps a wider picture in
            // proportion inside it.
            const double w = std::min(190.0, wMm) / 25.4;
            bitmap3->height = footMm / 25.4;
            bitmap3->width = w;
            bitmap3->top = logoTop;
            // Centred on the page, but not closer to the left edge than one centimetre.
            bitmap3->left = std::max(kCm, (page->width - wMm / 25.4) / 2);
            bitmap3->fit = ImageFit::Aspect;
            bitmap3->fileName = logo3;
        }
    }
}

void PlaceFreierListenkopf(ReportProject &project, const QString &reportName, const QString &pageName,
                           const QString &bandName, const TBefehlsKontext &c)
{
    Component *report = project.findReport(reportName);
    if (!report)
        return;
    Component *page = project.findPage(reportName + QLatin1Char('.') + pageName);
    if (!page)
        return;
    Component *band = page->find(bandName);
    if (!band || band->kind != Kind::Band)
        return;

    // Sorted into two lists before anything is removed, because removing a component while walking
    // children() would disturb the loop. Horizontal rules are kept and the rest goes. In these
    // loops c is a component; after them it is the context again.
    std::vector<Component *> lines, others;
    for (const auto &c : band->children()) {
        if (c->isHorizontalLine()) {
            lines.push_back(c.get());
        } else {
            others.push_back(c.get());
        }
    }
    for (Component *c : others)
        project.removeComponent(c);

    const QString text = c.bewerb ? c.bewerb->disziplin[DisziplinSlot(c.disziplin)].freier_listenkopf : QString();
    Component *memo = project.createComponent(Kind::Memo, band, QStringLiteral("MemoFreierListenkopf"));
    if (!memo)
        return;
    memo->left = 0;
    memo->top = 0;
    const Component *region = band->parent();
    // A band without a width of its own takes that of its parent, or of the page if it has none.
    // The width must be settled first, since the text height below depends on where lines wrap.
    memo->width = band->width > 0 ? band->width : (region ? region->width : page->width);
    memo->font.family = QStringLiteral("Arial");
    memo->font.size = 10;
    memo->font.bold = 1;
    memo->canGrow = true;
    memo->text = text;
    // As high as the text is laid out, so that the band's rules stand directly under it, in
    // their order and close together.
    const bool rich = Qt::mightBeRichText(text);
    // The pair \r\n is replaced before the single \r; the other way round, each such line end
    // would turn into two. Rich text keeps its own markup.
    const QString plain =
        rich ? text : QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    // At least 0.1 inch, so an empty header still leaves a memo of some height.
    memo->height = std::max(
        0.1, TextBlockHeight(plain, MakeFont(memo->font.family, memo->font.size, PageItem::Bold), memo->width, rich));
    // Sorted by the old positions before they are overwritten, which keeps the rules in their
    // order from the layout.
    std::sort(lines.begin(), lines.end(), [](const Component *a, const Component *b) { return a->top < b->top; });
    // For a memo 0.5 high and two rules, the rules go to 0.55 and 0.59, y ends at 0.63 and the
    // band becomes 0.69 high.
    double y = memo->top + memo->height + 0.05;
    for (Component *line : lines) {
        line->top = y;
        y += 0.04;
    }
    band->height = std::max(memo->top + memo->height, y) + 0.06;
}
