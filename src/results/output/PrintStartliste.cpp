/*
 * Turns a built start list into report rows, sets the headings that depend on the run, and prints
 * the result. The menu command shows the dialog in a loop until the user prints or leaves.
 * Printing first makes sure of the list header, then builds the entries in print mode, wraps them
 * in a connection, sets the parameters and hands everything to a report run. Run 1 and the later
 * runs share one report layout, so the same columns carry points and code at first, earlier
 * results and the start number afterwards. A second connection offers the same entries in the
 * column layout of the certificates.
 */
#include "results/output/PrintStartliste.h"

#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/ErrorText.h"
#include "core/GlobalVars.h"
#include "core/KlassenUtils.h"
#include "core/ListUtils.h"
#include "core/ResourceStrings.h"
#include "core/Services.h"
#include "core/Settings.h"
#include "core/TimeUtils.h"
#include "platform/UserDialogs.h"
#include "timing/StartlisteDialog.h"

#include <QDateTime>

#include <algorithm>

using namespace Rpt;

namespace {

// Stands in a time column whose value is still to come, so that the printed sheet shows a line
// there.
const QString Offen = QStringLiteral("______");

// No birth year prints nothing rather than "00".
QString JahrgangText(int jahrgang)
{
    // Two digits with a leading zero: 1998 gives "98", 2005 gives "05", 2000 gives "00". Adding
    // 100 before the second modulo keeps a negative number within 0 to 99, as in -3 to 97.
    return jahrgang == 0 ? QString()
                         : QStringLiteral("%1").arg(((jahrgang % 100) + 100) % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

QString LaufErgebnisText(int ergcode, double netto, int lauf, int decimals, TZeitGenauigkeit genauigkeit)
{
    // An eliminated starter gets the short text of the code followed by the run, and the time is
    // ignored. The clamp keeps the index between the two named codes, so a value outside them
    // takes the text at the nearer end instead of reading past the table.
    if (ergcode != ErgGueltig)
        return QStringLiteral("%1 %2")
            .arg(AusscheidungKurz[std::clamp(ergcode, int(ErgGueltig), int(ErgNichtQualifiziert))])
            .arg(lauf);
    return FormatZeit(netto, genauigkeit, 0, 0, decimals);
}

TStartlisteConnection::TStartlisteConnection(const TStartlisteList &list, const TStartlisteParameter &p, int dezimalen,
                                             TZeitGenauigkeit genauigkeit)
    : TListConnection(QStringLiteral("rvcxnStartliste"))
{
    // The columns are filled by position: writeRow passes no names, so its calls must keep the
    // order and the types of these add calls. A column added here needs its write at the same
    // place there.
    auto add = [this](const char *name, ColumnType type) {
        ColumnDef c;
        c.name = QLatin1String(name);
        c.type = type;
        c.width = 4;
        columns.append(c);
    };
    add("grpkrit", ColumnType::Text);
    add("stn", ColumnType::Integer);
    for (const char *c : {"code", "nachname", "vorname", "jg", "verein", "nation", "l1", "l2", "l3"})
        add(c, ColumnType::Text);
    add("forcepage", ColumnType::Integer);
    add("sstn", ColumnType::Text);
    // The row functions keep this pointer, while the parameters are copied into them. The list
    // must therefore stay alive and unmoved for as long as the connection is read.
    const TStartlisteList *l = &list;
    count = [l] { return int(l->size()); };
    writeRow = [l, p, dezimalen, genauigkeit](int i, RowWriter &w) {
        const TStartlistePerson &e = (*l)[size_t(i)];
        const bool lauf1 = p.durchgang <= 1;
        w.writeText(e.grp);
        // From run 2 on, the first number is the position in the list and the start number moves
        // to the code column. The third row with start number 27 prints 3 and "27    ", the blanks
        // holding the number off the right edge.
        w.writeInteger(lauf1 ? e.startnr : i + 1);
        if (lauf1)
            w.writeText(e.code.isEmpty() ? QString(18, u'.') : e.code);
        else
            w.writeText(QString::number(e.startnr) + QStringLiteral("    "));
        w.writeText(e.nachname);
        w.writeText(e.vorname);
        w.writeText(JahrgangText(e.jahrgang));
        w.writeText(e.verein.isEmpty() ? QString(59, u'.') : e.verein);
        w.writeText(e.nation);
        if (lauf1) {
            // Points take seven places with a decimal comma: 12.5 becomes "  12,50". A value that
            // counts as no points prints dashes instead of its number.
            w.writeText(IsNoPoints(e.punkte) ? QStringLiteral("---   ")
                                             : QStringLiteral("%1").arg(e.punkte, 7, 'f', 2).replace(u'.', u','));
            w.writeText(QString());
            // Only this discipline prints a start time, cut to eight characters. A negative
            // startzeit means there is none, and the open line is printed as for the other
            // disciplines.
            w.writeText(p.disziplin == DzNordicBlading && e.startzeit >= 0
                            ? FormatZeit(e.startzeit, genauigkeit, 10, 10, 1).left(8)
                            : Offen);
        } else {
            // In a later run the entry's punkte field holds the time of run 1, not points, which
            // is why it is passed as the net time here.
            w.writeText(LaufErgebnisText(e.ergcode, e.punkte, 1, dezimalen, genauigkeit));
            // With three runs, the list for run 3 shows the results of runs 1 and 2 and leaves the
            // third column open; the list for run 2 leaves the second open and the third empty.
            // With two runs, both columns after the first result are open.
            const bool drei = p.durchgaenge == 3;
            w.writeText(drei && p.durchgang == 3 ? LaufErgebnisText(e.ergcode2, e.netto2, 2, dezimalen, genauigkeit)
                                                 : Offen);
            w.writeText(drei && p.durchgang == 2 ? QString() : Offen);
        }
        w.writeInteger(e.forcepage);
        w.writeText(e.sstartnr ? QStringLiteral("*%1*").arg(e.sstartnr) : QString());
    };
}

TStartlisteUrkundenConnection::TStartlisteUrkundenConnection(const QString &name, const TStartlisteList &list)
    : TListConnection(name)
{
    // The order of this table is the order of the writes below, 21 columns in all. Fields without
    // a value are still written, because a skipped write would shift the following values into the
    // wrong columns.
    static const struct {
        const char *name;
        ColumnType type;
    } layout[] = {
        {"sgrpsort", ColumnType::Integer}, {"grpkrit", ColumnType::Text},    {"rng", ColumnType::Text},
        {"stn", ColumnType::Integer},      {"code", ColumnType::Text},       {"nachname", ColumnType::Text},
        {"vorname", ColumnType::Text},     {"jg", ColumnType::Text},         {"verein", ColumnType::Text},
        {"nation", ColumnType::Text},      {"z1", ColumnType::Text},         {"z2", ColumnType::Text},
        {"z3", ColumnType::Text},          {"total", ColumnType::Text},      {"erg", ColumnType::Text},
        {"disqualtext", ColumnType::Text}, {"rangidx", ColumnType::Integer}, {"forcepage", ColumnType::Integer},
        {"teamtotal", ColumnType::Text},   {"teamdiff", ColumnType::Text},   {"teamrng", ColumnType::Text}};
    for (const auto &l : layout) {
        ColumnDef c;
        c.name = QLatin1String(l.name);
        c.type = l.type;
        columns.append(c);
    }
    const TStartlisteList *rows = &list;
    count = [rows] { return int(rows->size()); };
    writeRow = [rows](int i, RowWriter &w) {
        const TStartlistePerson &e = (*rows)[size_t(i)];
        w.writeInteger(0);
        w.writeText(e.grp);
        w.writeText(QString());
        w.writeInteger(e.startnr);
        w.writeText(e.code.isEmpty() ? QString(18, u'.') : e.code);
        w.writeText(e.nachname);
        w.writeText(e.vorname);
        w.writeText(JahrgangText(e.jahrgang));
        w.writeText(e.verein);
        w.writeText(e.nation);
        for (int z = 0; z < 3; ++z)
            w.writeText(QString());
        // The total is fourteen blanks rather than an empty text, unlike the other result fields.
        w.writeText(QString(14, u' '));
        w.writeText(QString());
        w.writeText(QString());
        w.writeInteger(0);
        w.writeInteger(0);
        for (int t = 0; t < 3; ++t)
            w.writeText(QString());
    };
}

// The headings must agree with what TStartlisteConnection writes for the same run: "Punkte",
// "Stnr" and "Code" belong to its run 1 branch, "Zeit-1", "Lfnr" and "Stnr" to the other. Change
// both together.
void SetStartlisteReportParams(ReportProject &project, const TBefehlsKontext &c, const TStartlisteParameter &p)
{
    TBewerb &b = *c.bewerb;
    const TDisziplin &dz = b.disziplin[DisziplinSlot(p.disziplin)];
    TCommonParamOptions common;
    common.datum = TListDatum::Start;
    SetCommonReportParams(project, c, common);
    auto set = [&project](const char *name, const QString &v) { project.setParam(QLatin1String(name), v); };
    if (p.durchgang <= 1) {
        set("HDR1", QStringLiteral("Punkte"));
        set("HDR2", QString());
        set("HDR3", p.disziplin == DzNordicBlading ? QStringLiteral("Start") : QStringLiteral("L-Zeit"));
        set("HDR4", QStringLiteral("Stnr"));
        set("HDR5", QStringLiteral("Code"));
        // Inside these conditions `c` is the report component and hides the command context of the
        // same name. A layout without the component is left as it is.
        if (Component *c = project.findComponent(QStringLiteral("rptStartliste.Page1.DataText22")))
            c->tag = 10600;
        if (Component *c = project.findComponent(QStringLiteral("rptStartliste.Page1.DataText9"))) {
            c->tag = 10601;
            c->truncate = true;
        }
    } else {
        set("HDR1", QStringLiteral("Zeit-1"));
        set("HDR2", QStringLiteral("Zeit-2"));
        set("HDR3",
            dz.durchgaenge == 3 ? (p.durchgang == 3 ? QStringLiteral("Zeit-3") : QString()) : QStringLiteral("Total"));
        set("HDR4", QStringLiteral("Lfnr"));
        set("HDR5", QStringLiteral("Stnr    "));
        // The running number and the start number are two columns: the start number stands at
        // the right of its own, well apart from the running number before it.
        for (const char *n : {"rptStartliste.Page1.DataText24", "rptStartliste.Page1.DataText4"})
            if (Component *c = project.findComponent(QLatin1String(n))) {
                c->tag = 0;
                c->align = HAlign::Right;
                // The width is only ever reduced: 0.8 becomes 0.5, while 0.3 stays.
                c->width = std::min(c->width, 0.5);
            }
    }
    if (dz.durchgaenge <= 1) {
        set("DURCHGANG", QString());
        set("HDR6", QString());
        set("HDR7", QString());
    } else {
        set("DURCHGANG", QStringLiteral("  %1. Durchgang").arg(p.durchgang));
        set("HDR6", QStringLiteral("1. Durchgang"));
        set("HDR7", QStringLiteral("2. Durchgang"));
    }
    // Joins two entries of the list header. If one is missing the slash stays, as in "A / "; if
    // both are missing the heading is empty, so no lone slash is printed.
    auto pair = [&dz](int a, int c) {
        const QString x = dz.ListenkopfItem(a), y = dz.ListenkopfItem(c);
        return x.isEmpty() && y.isEmpty() ? QString() : QStringLiteral("%1 / %2").arg(x, y);
    };
    set("HDR8", pair(29, 30));
    set("HDR9", dz.durchgaenge >= 2 ? pair(40, 41) : QString());
    // The titles of the officials depend on the kind of competition. Titles that a kind does not
    // use are set to empty texts, so that no parameter keeps a value from a list printed before.
    if (IsFISArt(b.typ)) {
        set("HDR10", QStringLiteral("TD der FIS"));
        set("HDR11", QStringLiteral("Schiedsrichter"));
        set("HDR12", QStringLiteral("SR. Assistent"));
        set("HDR13", QStringLiteral("Rennleiter"));
        set("HDR14", QString());
        set("HDR15", QString());
        set("HDR16", QStringLiteral("Homolog Nr."));
    } else {
        set("HDR10", QStringLiteral("Wettkampfleiter"));
        set("HDR11", QStringLiteral("Schiedsrichter"));
        set("HDR12",
            c.austrian && b.typ <= BaSchuelerOhnePunkte && p.disziplin <= 1 ? QStringLiteral("SR-Assistent")
                                                                            : QStringLiteral("Streckenchef"));
        set("HDR13", QStringLiteral("Startrichter"));
        set("HDR14", QStringLiteral("Zielrichter"));
        set("HDR15", QStringLiteral("Chef Zeitnahme"));
        set("HDR16", dz.ListenkopfItem(20).isEmpty() ? QString() : QStringLiteral("Homolog Nr."));
    }
    RereadForPrint(b, c);
    SetListenkopfParams(project, c, true);
}

bool PrintStartliste(const TBefehlsKontext &c, TStartlisteParameter p, ReportProject &project,
                     const TQualifikationsLimit &limit)
{
    // A true result means stop: the list is not printed without its header.
    if (EnsureListHeader(c))
        return false;
    TBewerb &b = *c.bewerb;
    const int d = DisziplinIndex(p.disziplin);
    StampListDate(c, b.disziplin[size_t(d)].datum_startliste);
    // `p` is a copy, so these two switches do not reach the caller's parameters. A read-only
    // context builds the list without saving it.
    p.options.StartlistePrintMode = true;
    p.options.StartlisteOhneSpeichern = c.NurLesen();
    const std::unique_ptr<TStartlisteList> list = BuildStartliste(c.dm->cxnBewerb(), p, limit);
    // An empty list is refused only from run 2 on, where it means that nobody qualified. For run 1
    // an empty list goes on to the report.
    if (p.durchgang >= 2 && list->empty()) {
        UserDialogs::showInfo(LoadStrFmt(Msg::NiemandQualifiziert, {p.durchgang}));
        return false;
    }

    // Declared after the list and before the run, the connection is destroyed after the run and
    // before the list, so neither pointer is left dangling.
    TStartlisteConnection connection(*list, p, ZeitDezimalen(p.disziplin, c.settings->TimeDecimals),
                                     ZeitGenauigkeit(*c.settings));
    // The discipline printed is the one in `p`, which can differ from the one in `c`. The free
    // list header and the page preparation take it from this copy.
    TBefehlsKontext listContext = c;
    listContext.disziplin = d;
    TReportRun run(QStringLiteral("rptStartliste"), project);
    SetStartlisteReportParams(project, c, p);
    // A blank header empties the band and takes precedence, so a free list header is placed only
    // when there is something in the header.
    if (ListHeaderBlank(&b, d)) {
        if (Component *band = project.findComponent(QStringLiteral("rptStartliste.Page1.Band3")))
            band->setEmptyBandStyle();
    } else if (b.freien_lk_benutzen) {
        PlaceFreierListenkopf(project, QStringLiteral("rptStartliste"), QStringLiteral("Page1"),
                              QStringLiteral("Band3"), listContext);
    }
    if (p.gruppierung == TGruppierung::Mannschaftsgruppe)
        if (Component *t = project.findComponent(QStringLiteral("rptStartliste.Page1.Text2")))
            t->text = QStringLiteral("Mannschaft");
    // A one-run discipline has no second run, whatever its header still holds.
    if (b.disziplin[size_t(d)].durchgaenge < 2)
        ClearLaufListenkopfParams(project, 2);
    run.addConnection(&connection);
    run.preparePages(listContext);
    return run.run();
}

void RunStartlisteCommand(QWidget *parent)
{
    const TBefehlsKontext c = CurrentBefehlsKontext();
    if (!c.bewerb || !c.dm)
        return;
    try {
        // Yes prints and ends, Retry opens the eliminations and comes round again, and any other
        // answer leaves. The dialog's context is built anew in each round, and `p` starts from its
        // defaults.
        for (;;) {
            TStartlisteParameter p;
            const TModalResult r = RunStartlisteDialog(
                StartlisteKontextAus(c.dm->cxnBewerb(), *c.bewerb, c.disziplin, c.settings), p, parent);
            if (r == TModalResult::Yes) {
                PrintStartliste(c, p);
                return;
            }
            if (r != TModalResult::Retry)
                return;
            if (TTimingServices *timing = TimingServices())
                timing->ShowAusscheidung();
        }
    } catch (const std::exception &e) {
        UserDialogs::showError(MessageOf(e));
    }
}
