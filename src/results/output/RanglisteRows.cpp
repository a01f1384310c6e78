/*
 * Turns a computed ranking into report rows. One table of columns, each with a name, a type and a
 * value function, drives both the declaration and the writing, so the two cannot drift apart.
 * WriteRanglisteRow gathers what the columns need of one entry and runs the table over it.
 * TRanglisteVerbindungen offers the ranking through report connections whose cursors are its
 * members; the two list connections share the table, and the top-ten and best-five lists follow
 * the group on which the Zuschlag connection stands. The code relies on classified entries
 * standing before the others in the list.
 */
#include "results/output/RanglisteRows.h"

#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DbValues.h"
#include "core/BefehlsKontext.h"
#include "core/ResourceStrings.h"
#include "core/Settings.h"
#include "core/TimeUtils.h"
#include "results/output/ReportRun.h"
#include "results/ranking/FisZuschlag.h"
#include "results/ranking/MaxPunkte.h"

#include <algorithm>
#include <cmath>

using namespace Rpt;

namespace {

// Indexed directly by the result code, so the order of the texts must follow the order of the
// codes.
const QString ErgebnisText[5] = {QStringLiteral("???"), QStringLiteral("Nicht am Start"),
                                 QStringLiteral("Nicht im Ziel"), QStringLiteral("Disqualifiziert"),
                                 QStringLiteral("Nicht qualifiziert")};
const QString RowsOffen = QStringLiteral("______");
const QString NichtGewertet = QStringLiteral("[NG]         ");

// The clamp keeps a code outside the known range from indexing past the table of short texts.
QString kurz(int code) { return AusscheidungKurz[std::clamp(code, int(ErgGueltig), int(ErgNichtQualifiziert))]; }
QString zahl2(double x) { return FormatDecimal(x, 2); }
QString zeit(double t, int decimals, TZeitGenauigkeit genauigkeit)
{
    return FormatZeit(t, genauigkeit, 0, 0, decimals);
}
QString codeText(const QString &code) { return code.isEmpty() ? QString(18, u'.') : code; }
// No birth year (0, or NULL read as 0) prints nothing rather than "00", which reads as 2000.
QString jgText(int jahrgang)
{
    // Adding 100 before the second remainder keeps the result between 0 and 99 even for a negative
    // year: 1998 gives "98", 2005 gives "05".
    return jahrgang == 0 ? QString() : QString::asprintf("%.2d", ((jahrgang % 100) + 100) % 100);
}

int rowsGueltigeLaeufe(const TPersonRang &e, int durchgaenge)
{
    // Looks at no more than the first three runs, however many the discipline has.
    int v = 0;
    for (int r = 0; r < std::min(durchgaenge, 3); ++r)
        if (e.lauf[size_t(r)].ergcode == ErgGueltig)
            ++v;
    return v;
}

// A run block of a combination: the discipline's total, as time or points.
QString kombiBlock(const TPersonRang &e, int block, const TRanglisteDruck &d)
{
    const double v = e.lauf[size_t(block)].netto;
    // A value from 1e99 up stands for no result and prints as dots; in points, 10000 and more
    // plays the same part below and prints "---".
    if (v >= 1e99)
        return QString(14, u'.');
    // Each block has its own number of decimals, since the blocks are different disciplines.
    if (d.druckart == 0)
        return zeit(v, d.dezimalenKombi[size_t(block)], d.genauigkeit);
    return v >= 10000 ? QStringLiteral("---") : zahl2(v);
}

// The top-ten and best-five rows share their name columns.
void writePerson(const TPersonRang &e, const TRanglisteDruck &d, RowWriter &w)
{
    // Writes seven values, which must stay in the order in which personCols declares them from
    // "total" to "nation".
    w.writeText(!e.status.IsKlassiert() ? QString() : zeit(e.total, d.dezimalen, d.genauigkeit));
    w.writeText(QString::number(e.startnr));
    w.writeText(codeText(e.code));
    w.writeText(e.nachname);
    w.writeText(e.vorname);
    w.writeText(e.verein.isEmpty() ? QString(59, u'.') : e.verein);
    w.writeText(e.nation);
}

const std::vector<TPersonRang *> *gruppenListe(const std::vector<std::vector<TPersonRang *>> &l, int gruppe)
{
    // Null means that the group has no such list. The OnEOF callbacks read that as an empty list,
    // so the OnGetRow callbacks can dereference the result.
    return gruppe >= 0 && gruppe < int(l.size()) ? &l[size_t(gruppe)] : nullptr;
}

} // namespace

TRanglisteDruck RanglisteDruckAus(const TBefehlsKontext &c, const TRanglisteOptions &p, const TRanglisteErgebnis &r)
{
    // Needs a competition and settings in the context. The page band, the teamGewertet test, the
    // decimals of the combination blocks and the intermediate-time flag are not set here and keep
    // the defaults of TRanglisteDruck.
    const TBewerb &b = *c.bewerb;
    TRanglisteDruck d;
    const int dz = DisziplinIndex(c.disziplin);
    d.typ = b.typ;
    d.disziplin = dz;
    d.durchgaenge = std::max(1, int(b.disziplin[size_t(dz)].durchgaenge));
    d.durchgang = p.Durchgang;
    d.druckart = p.Druckart;
    d.berechnungsmodus = p.Berechnungsmodus;
    d.berechnungsschema = p.Berechnungsschema;
    d.dezimalen = ZeitDezimalen(dz, c.settings->TimeDecimals);
    // Starts out equal to the normal decimals; the total column alone formats with this one, so a
    // total can be given its own precision.
    d.dezimalenMax = d.dezimalen;
    d.genauigkeit = ZeitGenauigkeit(*c.settings);
    d.schuelerSkalenwert = r.schuelerSkalenwert;
    // This flag makes the columns strict about missing runs: without it every entry counts as
    // complete in WriteRanglisteRow.
    d.variante = r.schuelerSkalenwert || (c.austrian && IsRodelart(b.typ));
    d.ohneRennpunkte = p.OhneRennpunkte;
    d.kombination = p.ModusKombination;
    d.mannschaftswertung = p.ModusMannschaftswertung;
    return d;
}

namespace {

// What the columns read of one entry.
struct TRanglisteZeile {
    // The references borrow from the caller, so this struct must not outlive the writing of its
    // row.
    const TRanglisteErgebnis &r;
    const TRanglisteDruck &d;
    const TPersonRang &e;
    int index;
    bool urkunde;
    // A reference, because teamdiffSpalte moves the anchor and the next row has to see the new
    // value.
    int &teamAnkerZeile; // the row that opened the current team page
    int n;               // the listed run; 0 the overall list
    int v;               // valid runs
    bool komplett;       // all runs valid, or what the variant counts as such
    bool team;
    bool klassiert;
};

// One column of the result list: its name, its type and its value for an entry.
struct TRanglisteSpalte {
    const char *name;
    ColumnType type;
    // A plain function pointer: the lambdas in the table cannot capture, so whatever a column
    // needs has to come through z.
    void (*wert)(const TRanglisteZeile &z, RowWriter &w);
};

// The times of run 1 to 3, or a code; an intermediate time of the listed run; a combination's block.
QString laufSpalte(const TRanglisteZeile &z, int i)
{
    if (!z.klassiert)
        return QString();
    const auto &l = z.e.lauf;
    const TRanglisteDruck &d = z.d;
    if (z.n != 0) {
        // A single-run list uses the first two time columns for intermediate times and leaves the
        // third blank; for runs after the third all of them are blank.
        if (i == 2 || z.n > 2)
            return QString();
        // Run numbers start at 1 and slots at 0: for run 2, the second column reads
        // lauf[1].zwischen2. A time of 0 prints as underscores.
        const TRangLauf &lauf = l[size_t(z.n - 1)];
        const double t = i == 0 ? lauf.zwischen1 : lauf.zwischen2;
        return t > 0 ? zeit(t, d.dezimalen, d.genauigkeit) : RowsOffen;
    }
    // Has to come before the result codes are looked at, because in a combination the slots hold
    // discipline totals and kombiBlock judges them by value.
    if (d.kombination)
        return kombiBlock(z.e, i, d);
    // An invalid run shows its short code instead of a time, but the second column stays blank
    // when the race has just one run.
    if (l[size_t(i)].ergcode != ErgGueltig)
        return i == 1 && d.durchgaenge < 2 ? QString() : kurz(l[size_t(i)].ergcode);
    // In this discipline a valid second time is shown only from three runs up.
    if (i == 1 && d.disziplin == DzKOSlalom && d.durchgaenge < 3)
        return QString();
    return zeit(l[size_t(i)].netto, d.dezimalen, d.genauigkeit);
}

QString totalSpalte(const TRanglisteZeile &z)
{
    const TPersonRang &e = z.e;
    const TRanglisteDruck &d = z.d;
    const auto &l = e.lauf;
    const int n = z.n;
    if (!z.klassiert)
        return QString();
    if (d.kombination && d.druckart == 1)
        return e.total >= 10000 ? QStringLiteral("---") : zahl2(e.total);
    // The total needs all runs valid, except for best-run types, and a run list asks for no more
    // than the listed number. In a three-run race the list of run 2 thus prints a total for an
    // entry with two valid runs.
    if (z.v == d.durchgaenge || IsBesterDGArt(d.typ) || (n != 0 && z.v >= n))
        return e.vorzeichen + zeit(e.total, d.dezimalenMax, d.genauigkeit);
    // In the variant, a missing total is explained by the code of the listed run. The upper bound
    // on n keeps the index within the first three slots, and a run without any result stays blank.
    if (d.variante && n != 0 && n <= 3 && d.druckart == 0 && l[size_t(n - 1)].ergcode != ErgKeinErgebnis)
        return kurz(l[size_t(n - 1)].ergcode);
    if (d.variante && n == 0 && d.durchgaenge == 1)
        return kurz(l[0].ergcode);
    return QString();
}

QString ergSpalte(const TRanglisteZeile &z)
{
    const TPersonRang &e = z.e;
    const TRanglisteDruck &d = z.d;
    if (!z.klassiert)
        return QString();
    if (d.druckart == 1) {
        // Race points of an unknown F-value are no race points.
        if (std::abs(e.rpunkte - 10000) < 0.0005 || d.kombination || !z.r.rennpunkteBerechnet)
            return QString();
        // Zero is a real value in other lists and prints as such; here, with school scale values
        // or for teams under scheme 1, it means that no points exist. An incomplete entry gets
        // none either.
        if ((e.rpunkte == 0 && d.schuelerSkalenwert) || (e.rpunkte == 0 && z.team && d.berechnungsschema == 1)
            || !z.komplett)
            return QString();
        if (z.team && d.teamGewertet && !d.teamGewertet(e))
            return NichtGewertet;
        return zahl2(e.rpunkte);
    }
    // Individuals get their gap, under the same run-count rule as the total in a run list; a gap
    // from 1e99 up means there is none.
    if (!z.team)
        return (z.komplett || (z.n != 0 && z.v >= z.n)) && e.rueckstand < 1e99
            ? zeit(e.rueckstand, d.dezimalen, d.genauigkeit)
            : QString();
    // In a team list by time this column has no gap to show, since teamdiff carries it, and only
    // marks teams that do not count. Without a teamGewertet test no team is marked.
    return !d.teamGewertet || d.teamGewertet(e) ? QString() : NichtGewertet;
}

QString teamtotalSpalte(const TRanglisteZeile &z)
{
    const TPersonRang &e = z.e;
    const TRanglisteDruck &d = z.d;
    if (!z.klassiert)
        return QString();
    // A time must be positive to be printed, while points may also be negative; zero counts as no
    // team total in both.
    if (z.team && (e.teamtotal > 0 || (e.teamtotal != 0 && d.druckart == 1)))
        return d.druckart == 1 ? zahl2(e.teamtotal) : zeit(e.teamtotal, d.dezimalen, d.genauigkeit);
    if (d.berechnungsmodus == 1)
        return QStringLiteral("MZ=") + zeit(e.teamtotal, d.dezimalen, d.genauigkeit);
    return QString();
}

// The gap to the team that opened the page; a row that opens one becomes the anchor.
QString teamdiffSpalte(const TRanglisteZeile &z)
{
    if (!z.klassiert || !z.team)
        return QString();
    // The anchor moves before the difference is taken, so the opening row compares with itself and
    // prints nothing. If row 4 opens a page with 120 s and row 5 has 125.5 s, row 5 shows a gap of
    // 5.5 s. Rows must therefore be written in list order.
    if (z.e.forcepage)
        z.teamAnkerZeile = z.index;
    // The clamp guards the list access should the anchor handed in not fit this list.
    const int anker = std::clamp(z.teamAnkerZeile, 0, int(z.r.liste.size()) - 1);
    const double diff = z.e.teamtotal - z.r.liste[size_t(anker)]->teamtotal;
    return diff > 0 && z.d.druckart == 0 ? zeit(diff, z.d.dezimalen, z.d.genauigkeit) : QString();
}

// The columns of "rvcxnRangliste", "rvcxnRangliste2" and the certificates, in their order; each
// writes exactly one value. A new column is a row here and its field in the layout.
const std::vector<TRanglisteSpalte> &RanglisteSpalten()
{
    using Z = const TRanglisteZeile &;
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<TRanglisteSpalte> spalten = {
        {"sgrpsort", ColumnType::Integer, [](Z z, RowWriter &w) { w.writeInteger(z.klassiert ? 0 : 1); }},
        {"grpkrit", ColumnType::Text,
         [](Z z, RowWriter &w) {
             // Classified entries are grouped by their own group text, the others by the reason
             // they dropped out.
             if (z.klassiert) {
                 w.writeText(z.e.grp);
                 return;
             }
             QString g = ErgebnisText[std::clamp(z.e.status.Code(), int(ErgGueltig), int(ErgNichtQualifiziert))];
             // The run is named only where it tells something, as in "Disqualifiziert  2.
             // Durchgang"; a one-run race or a best-run type leaves it out.
             if (z.d.durchgaenge >= 2 && !IsBesterDGArt(z.d.typ))
                 g += QStringLiteral("  %1. Durchgang").arg(z.e.status.Lauf());
             w.writeText(g);
         }},
        {"rng", ColumnType::Text,
         [](Z z, RowWriter &w) {
             // Certificates get the bare number, "3", and lists get "3." with a dot. A team list
             // leaves this column blank because teamrng carries the rank.
             if (z.urkunde)
                 w.writeText(z.e.rang == 0 ? QString() : QString::number(z.e.rang));
             else
                 w.writeText(z.e.rang == 0 || z.team ? QString() : QString::number(z.e.rang) + u'.');
         }},
        {"stn", ColumnType::Integer, [](Z z, RowWriter &w) { w.writeInteger(z.e.startnr); }},
        {"code", ColumnType::Text, [](Z z, RowWriter &w) { w.writeText(codeText(z.e.code)); }},
        {"nachname", ColumnType::Text, [](Z z, RowWriter &w) { w.writeText(z.e.nachname); }},
        {"vorname", ColumnType::Text, [](Z z, RowWriter &w) { w.writeText(z.e.vorname); }},
        {"jg", ColumnType::Text, [](Z z, RowWriter &w) { w.writeText(jgText(z.e.jahrgang)); }},
        {"verein", ColumnType::Text,
         [](Z z, RowWriter &w) {
             // The dotted fill line for a missing club is left out in lists without race points
             // and in the intermediate-time report.
             w.writeText(z.e.verein.isEmpty() && !z.d.ohneRennpunkte && !z.d.zwischenzeitReport ? QString(59, u'.')
                                                                                                : z.e.verein);
         }},
        {"nation", ColumnType::Text, [](Z z, RowWriter &w) { w.writeText(z.e.nation); }},
        {"z1", ColumnType::Text, [](Z z, RowWriter &w) { w.writeText(laufSpalte(z, 0)); }},
        {"z2", ColumnType::Text, [](Z z, RowWriter &w) { w.writeText(laufSpalte(z, 1)); }},
        {"z3", ColumnType::Text, [](Z z, RowWriter &w) { w.writeText(laufSpalte(z, 2)); }},
        {"total", ColumnType::Text, [](Z z, RowWriter &w) { w.writeText(totalSpalte(z)); }},
        {"erg", ColumnType::Text, [](Z z, RowWriter &w) { w.writeText(ergSpalte(z)); }},
        {"disqualtext", ColumnType::Text,
         [](Z z, RowWriter &w) {
             // The text comes from the run that ended the entry's race; the range test must
             // precede the access, as the run number may lie outside 1 to 3.
             const int lauf = z.e.status.Lauf();
             w.writeText(!z.klassiert && lauf >= 1 && lauf <= 3 ? z.e.lauf[size_t(lauf - 1)].disqualtext : QString());
         }},
        {"rangidx", ColumnType::Integer, [](Z z, RowWriter &w) { w.writeInteger(z.klassiert ? z.e.position : 0); }},
        {"forcepage", ColumnType::Integer, [](Z z, RowWriter &w) { w.writeInteger(z.klassiert ? z.e.forcepage : 0); }},
        {"teamtotal", ColumnType::Text, [](Z z, RowWriter &w) { w.writeText(teamtotalSpalte(z)); }},
        {"teamdiff", ColumnType::Text, [](Z z, RowWriter &w) { w.writeText(teamdiffSpalte(z)); }},
        {"teamrng", ColumnType::Text,
         [](Z z, RowWriter &w) {
             w.writeText(z.klassiert && z.team && z.e.rang != 0 ? QString::number(z.e.rang) + u'.' : QString());
         }},
    };
    return spalten;
}

} // namespace

QVector<ColumnDef> RanglisteColumns()
{
    QVector<ColumnDef> c;
    for (const TRanglisteSpalte &s : RanglisteSpalten())
        c.append({QLatin1String(s.name), s.type, 4});
    return c;
}

void DeclareRanglisteColumns(ColumnWriter &w)
{
    for (const ColumnDef &c : RanglisteColumns())
        w.writeField(c.name, c.type, c.width);
}

void WriteRanglisteRow(const TRanglisteErgebnis &r, const TRanglisteDruck &d, int index, bool urkunde,
                       int &teamAnkerZeile, RowWriter &w)
{
    // The index is not checked here; callers must keep it within the list.
    const TPersonRang &e = *r.liste[size_t(index)];
    const int v = rowsGueltigeLaeufe(e, d.durchgaenge);
    // The values are matched to the fields by position, so both orders must change together. With
    // variante set and two runs, one valid run makes komplett true only under schuelerSkalenwert;
    // without variante it is true even with no valid run.
    const TRanglisteZeile z{r,
                            d,
                            e,
                            index,
                            urkunde,
                            teamAnkerZeile,
                            d.durchgang,
                            v,
                            !d.variante || v == d.durchgaenge || (d.schuelerSkalenwert && v > 0),
                            d.mannschaftswertung,
                            e.status.IsKlassiert()};

    // The band's own break (a page per category) stays; a forced row adds its own.
    if (d.seitenBand)
        d.seitenBand->startNewPage = d.seitenBandNeueSeite || e.forcepage != 0;

    for (const TRanglisteSpalte &s : RanglisteSpalten())
        s.wert(z, w);
}

bool ValidateUrkundeRow(const TRanglisteErgebnis &r, int index, int limit)
{
    // The range tests come first and protect the list accesses after them. The stored rank is
    // compared, so tied entries are judged by their real rank only once FillTieRanks has run.
    return index >= 0 && index < int(r.liste.size()) && r.liste[size_t(index)]->status.IsKlassiert()
        && r.liste[size_t(index)]->rang <= limit;
}

void FillTieRanks(TRanglisteErgebnis &r)
{
    const int k = r.Klassierte();
    // Going forward lets a rank pass along a whole chain of ties: 1, 2, 0, 0, 5 becomes 1, 2, 2,
    // 2, 5. The entries themselves are changed, so lists written afterwards print the repeated
    // ranks too.
    for (int i = 0; i < k; ++i)
        if (r.liste[size_t(i)]->rang <= 0)
            r.liste[size_t(i)]->rang = i == 0 ? 1 : r.liste[size_t(i - 1)]->rang;
}

// ---------------------------------------------------------------------------------------------

TRanglisteVerbindungen::TRanglisteVerbindungen(const TRanglisteErgebnis &r, TRanglisteDruck d)
    : m_r(r), m_d(std::move(d))
{
    // Taken once and copied into the callbacks, so the list must keep its length while the
    // connections are in use. The callbacks also hold this object's address, so it must not move.
    const int count = int(r.liste.size());
    for (ReportConnection *c : {&rvcxnRangliste, &rvcxnRangliste2})
        c->OnGetCols = [](ColumnWriter &w) { DeclareRanglisteColumns(w); };

    // The anchor is reset with the row; otherwise a second pass would start with the anchor of the
    // last team page.
    rvcxnRangliste.OnFirst = [this] {
        RanglisteZeile = 0;
        TeamAnkerZeile = 0;
    };
    rvcxnRangliste.OnEOF = [this, count] {
        // The overall list stops at the first unclassified entry and leaves the rest to
        // rvcxnRangliste2, while a run list goes on to the end. The count test comes first to
        // guard the access.
        return RanglisteZeile >= count
            || (m_d.durchgang == 0 && !m_r.liste[size_t(RanglisteZeile)]->status.IsKlassiert());
    };
    rvcxnRangliste.OnNext = [this] { ++RanglisteZeile; };
    rvcxnRangliste.OnGetRow = [this](RowWriter &w) {
        WriteRanglisteRow(m_r, m_d, RanglisteZeile, false, TeamAnkerZeile, w);
    };

    // The number of classified entries is also the index of the first unclassified one, given the
    // list order.
    rvcxnRangliste2.OnFirst = [this] { Rangliste2Zeile = m_r.Klassierte(); };
    rvcxnRangliste2.OnEOF = [this, count] { return Rangliste2Zeile >= count; };
    rvcxnRangliste2.OnNext = [this] { ++Rangliste2Zeile; };
    rvcxnRangliste2.OnGetRow = [this](RowWriter &w) {
        // A copy, so that writing this list cannot shift the anchor of the main list.
        int anker = TeamAnkerZeile;
        WriteRanglisteRow(m_r, m_d, Rangliste2Zeile, false, anker, w);
    };

    rvcxnZuschlGrp.OnGetCols = [](ColumnWriter &w) {
        // OnGetRow below must write its values in exactly this order.
        for (const char *c : {"gruppe", "sumA", "sumB", "sumC", "kat", "korr", "z0", "z0r", "z", "za"})
            w.writeField(QLatin1String(c), ColumnType::Text);
    };
    rvcxnZuschlGrp.OnFirst = [this] { ZuschlagZeile = 0; };
    rvcxnZuschlGrp.OnEOF = [this] { return ZuschlagZeile >= int(m_r.zuschlaege.size()); };
    rvcxnZuschlGrp.OnNext = [this] { ++ZuschlagZeile; };
    rvcxnZuschlGrp.OnGetRow = [this](RowWriter &w) {
        const TZuschlagsBerechnung &z = m_r.zuschlaege[size_t(ZuschlagZeile)];
        w.writeText(z.gruppe);
        w.writeText(zahl2(z.sumA));
        w.writeText(zahl2(z.sumB));
        w.writeText(zahl2(z.sumC));
        w.writeText(AdderSummand(z.katadder));
        w.writeText(ZWertSummand(z.zvalue));
        // The raw value is shown with three decimals and then rounded to two, so the report can
        // show the rounding step; the calculated and the applied value follow.
        w.writeText(FormatDecimal(z.zuschlagRoh, 3));
        w.writeText(zahl2(RoundTo(2, z.zuschlagRoh)));
        w.writeText(zahl2(z.berechnet));
        w.writeText(zahl2(z.angewandt));
    };

    auto personCols = [](ColumnWriter &w, const char *last) {
        for (const char *c :
             {"gruppe", "rang", "total", "startnr", "code", "nachname", "vorname", "verein", "nation", "listpkt"})
            w.writeField(QLatin1String(c), ColumnType::Text);
        w.writeField(QLatin1String(last), ColumnType::Text);
    };
    rvcxnZuschlB10.OnGetCols = [personCols](ColumnWriter &w) {
        personCols(w, "b5pkt");
        w.writeField(QStringLiteral("rennpkt"), ColumnType::Text);
    };
    rvcxnZuschlB10.OnFirst = [this] { TopTenZeile = 0; };
    rvcxnZuschlB10.OnEOF = [this] {
        // The list is picked by the cursor of rvcxnZuschlGrp, so that connection has to stand on
        // its group before this one is read.
        const auto *l = gruppenListe(m_r.topTen, ZuschlagZeile);
        return !l || TopTenZeile >= int(l->size());
    };
    rvcxnZuschlB10.OnNext = [this] { ++TopTenZeile; };
    rvcxnZuschlB10.OnGetRow = [this](RowWriter &w) {
        const auto &l = *gruppenListe(m_r.topTen, ZuschlagZeile);
        const TPersonRang &e = *l[size_t(TopTenZeile)];
        w.writeText(m_r.zuschlaege[size_t(ZuschlagZeile)].gruppe);
        // Position 10 prints "10." unless its total equals that of the row before, in which case
        // it stays blank. Times are fractions of a day, so the factor 86400 gives seconds and the
        // tolerance is a microsecond.
        if (e.position == 10)
            w.writeText(TopTenZeile > 0 && std::abs(e.total - l[size_t(TopTenZeile - 1)]->total) * 86400.0 <= 0.000001
                            ? QString()
                            : QStringLiteral("10."));
        else
            w.writeText(e.rang == 0 ? QString() : QString::number(e.rang) + u'.');
        writePerson(e, m_d, w);
        w.writeText(ListenPunkteText(e.punkte));
        // A value of -1 marks an entry that was not picked for the calculation; both of its point
        // columns stay blank.
        const bool gewaehlt = e.zListenpunkte != -1;
        w.writeText(gewaehlt ? zahl2(e.zListenpunkte) : QString());
        w.writeText(gewaehlt ? zahl2(e.zRennpunkte) : QString());
    };

    rvcxnZuschlB5.OnGetCols = [personCols](ColumnWriter &w) { personCols(w, "wkrang"); };
    rvcxnZuschlB5.OnFirst = [this] { BestFiveZeile = 0; };
    rvcxnZuschlB5.OnEOF = [this] {
        const auto *l = gruppenListe(m_r.bestFive, ZuschlagZeile);
        return !l || BestFiveZeile >= int(l->size());
    };
    rvcxnZuschlB5.OnNext = [this] { ++BestFiveZeile; };
    rvcxnZuschlB5.OnGetRow = [this](RowWriter &w) {
        const auto &l = *gruppenListe(m_r.bestFive, ZuschlagZeile);
        const int i = BestFiveZeile;
        const TPersonRang &e = *l[size_t(i)];
        w.writeText(m_r.zuschlaege[size_t(ZuschlagZeile)].gruppe);
        // Ranks here follow list points, not the race: points of 8, 8 and 12 print "1.", nothing
        // and "3.".
        if (i == 0)
            w.writeText(QStringLiteral("1."));
        else
            w.writeText(e.punkte != l[size_t(i - 1)]->punkte ? QString::number(i + 1) + u'.' : QString());
        writePerson(e, m_d, w);
        // An entry without list points shows the text for that; otherwise the points go through
        // ZuschlagPunkte with the maximum, so the value printed can differ from the entry's own.
        w.writeText(IsNoPoints(e.punkte) ? ListenPunkteText(e.punkte) : zahl2(ZuschlagPunkte(e.punkte, m_r.maxPunkte)));
        if (!e.status.IsKlassiert())
            // A best-run list keeps no run with the code ("NIZ", not "NIZ0").
            w.writeText(
                kurz(e.status.Code())
                + (m_d.durchgaenge > 1 && !IsBesterDGArt(m_d.typ) ? QString::number(e.status.Lauf()) : QString()));
        else
            w.writeText(e.position == 0 ? QString() : QString::number(e.position) + u'.');
    };
}

void TRanglisteVerbindungen::addTo(TReportRun &run)
{
    // The run receives pointers to members, so this object must stay alive and in place for as
    // long as the run uses them.
    for (ReportConnection *c : {&rvcxnRangliste, &rvcxnRangliste2, &rvcxnZuschlGrp, &rvcxnZuschlB10, &rvcxnZuschlB5})
        run.addConnection(c);
}
