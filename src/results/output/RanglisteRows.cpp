#include "results/output/RanglisteRows.h"

#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DbValues.h"
#include "core/BefehlsKontext.h"
#include "core/ResourceStrings.h"
#include "core/Settings.h"
#include "core/TimeUtils.h"
#include "results/output/ReportRun.h"

#include <algorithm>
#include <cmath>

using namespace Rpt;

namespace {

const QString ErgebnisText[5] = {QStringLiteral("???"), QStringLiteral("Nicht am Start"),
                                 QStringLiteral("Nicht im Ziel"), QStringLiteral("Disqualifiziert"),
                                 QStringLiteral("Nicht qualifiziert")};
const QString RowsOffen = QStringLiteral("______");
const QString NichtGewertet = QStringLiteral("[NG]         ");

QString kurz(int code) { return AusscheidungKurz[std::clamp(code, 0, 4)]; }
QString zahl2(double x) { return FormatDecimal(x, 2); }
QString zeit(double t, int decimals, TZeitGenauigkeit genauigkeit)
{
    return FormatZeit(t, genauigkeit, 0, 0, decimals);
}
QString codeText(const QString &code) { return code.isEmpty() ? QString(18, u'.') : code; }
// No birth year (0, or NULL read as 0) prints nothing rather than "00", which reads as 2000.
QString jgText(int jahrgang)
{
    return jahrgang == 0 ? QString() : QString::asprintf("%.2d", ((jahrgang % 100) + 100) % 100);
}

int rowsGueltigeLaeufe(const TPersonRang &e, int durchgaenge)
{
    int v = 0;
    for (int r = 0; r < std::min(durchgaenge, 3); ++r)
        if (e.lauf[size_t(r)].ergcode == 0)
            ++v;
    return v;
}

// A run block of a combination: the discipline's total, as time or points.
QString kombiBlock(const TPersonRang &e, int block, const TRanglisteDruck &d)
{
    const double v = e.lauf[size_t(block)].netto;
    if (v >= 1e99)
        return QString(14, u'.');
    if (d.druckart == 0)
        return zeit(v, d.dezimalenKombi[size_t(block)], d.genauigkeit);
    return v >= 10000 ? QStringLiteral("---") : zahl2(v);
}

// The top-ten and best-five rows share their name columns.
void writePerson(const TPersonRang &e, const TRanglisteDruck &d, RowWriter &w)
{
    w.writeText(e.status != 0 ? QString() : zeit(e.total, d.dezimalen, d.genauigkeit));
    w.writeText(QString::number(e.startnr));
    w.writeText(codeText(e.code));
    w.writeText(e.nachname);
    w.writeText(e.vorname);
    w.writeText(e.verein.isEmpty() ? QString(59, u'.') : e.verein);
    w.writeText(e.nation);
}

const std::vector<TPersonRang *> *gruppenListe(const std::vector<std::vector<TPersonRang *>> &l, int gruppe)
{
    return gruppe >= 0 && gruppe < int(l.size()) ? &l[size_t(gruppe)] : nullptr;
}

void addText(QVector<ColumnDef> &c, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        c.append(ColumnDef{QLatin1String(n), ColumnType::Text, 4});
}

} // namespace

TRanglisteDruck RanglisteDruckAus(const TBefehlsKontext &c, const TRanglisteOptions &p, const TRanglisteErgebnis &r)
{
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
    d.dezimalenMax = d.dezimalen;
    d.genauigkeit = ZeitGenauigkeit(*c.settings);
    d.schuelerSkalenwert = r.schuelerSkalenwert;
    d.variante = r.schuelerSkalenwert || (c.austrian && IsRodelart(b.typ));
    d.ohneRennpunkte = p.OhneRennpunkte;
    d.kombination = p.ModusKombination;
    d.mannschaftswertung = p.ModusMannschaftswertung;
    return d;
}

QVector<ColumnDef> RanglisteColumns()
{
    QVector<ColumnDef> c;
    c.append({QStringLiteral("sgrpsort"), ColumnType::Integer, 4});
    addText(c, {"grpkrit", "rng"});
    c.append({QStringLiteral("stn"), ColumnType::Integer, 4});
    addText(c,
            {"code", "nachname", "vorname", "jg", "verein", "nation", "z1", "z2", "z3", "total", "erg", "disqualtext"});
    c.append({QStringLiteral("rangidx"), ColumnType::Integer, 4});
    c.append({QStringLiteral("forcepage"), ColumnType::Integer, 4});
    addText(c, {"teamtotal", "teamdiff", "teamrng"});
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
    const TPersonRang &e = *r.liste[size_t(index)];
    const int n = d.durchgang;
    const int v = rowsGueltigeLaeufe(e, d.durchgaenge);
    const bool komplett = !d.variante || v == d.durchgaenge || (d.schuelerSkalenwert && v > 0);
    const bool team = d.mannschaftswertung;
    const bool klassiert = e.status == 0;

    // The band's own break (a page per category) stays; a forced row adds its own.
    if (d.seitenBand)
        d.seitenBand->startNewPage = d.seitenBandNeueSeite || e.forcepage != 0;

    w.writeInteger(klassiert ? 0 : 1);
    if (klassiert) {
        w.writeText(e.grp);
    } else {
        QString g = ErgebnisText[std::clamp(e.status % 10, 0, 4)];
        if (d.durchgaenge >= 2 && !IsBesterDGArt(d.typ))
            g += QStringLiteral("  %1. Durchgang").arg(e.status / 10);
        w.writeText(g);
    }
    if (urkunde)
        w.writeText(e.rang == 0 ? QString() : QString::number(e.rang));
    else
        w.writeText(e.rang == 0 || team ? QString() : QString::number(e.rang) + u'.');
    w.writeInteger(e.startnr);
    w.writeText(codeText(e.code));
    w.writeText(e.nachname);
    w.writeText(e.vorname);
    w.writeText(jgText(e.jahrgang));
    w.writeText(e.verein.isEmpty() && !d.ohneRennpunkte && !d.zwischenzeitReport ? QString(59, u'.') : e.verein);
    w.writeText(e.nation);

    if (!klassiert) {
        for (int i = 0; i < 5; ++i)
            w.writeText(QString());
        const int lauf = e.status / 10;
        w.writeText(lauf >= 1 && lauf <= 3 ? e.lauf[size_t(lauf - 1)].disqualtext : QString());
        w.writeInteger(0);
        w.writeInteger(0);
        for (int i = 0; i < 3; ++i)
            w.writeText(QString());
        return;
    }

    const auto &l = e.lauf;
    // z1 to z3
    if (n != 0) {
        const TRangLauf *lauf = n <= 3 ? &l[size_t(n - 1)] : nullptr;
        w.writeText(n > 2                     ? QString()
                        : lauf->zwischen1 > 0 ? zeit(lauf->zwischen1, d.dezimalen, d.genauigkeit)
                                              : RowsOffen);
        w.writeText(n > 2                     ? QString()
                        : lauf->zwischen2 > 0 ? zeit(lauf->zwischen2, d.dezimalen, d.genauigkeit)
                                              : RowsOffen);
        w.writeText(QString());
    } else if (d.kombination) {
        for (int b = 0; b < 3; ++b)
            w.writeText(kombiBlock(e, b, d));
    } else {
        w.writeText(l[0].ergcode != 0 ? kurz(l[0].ergcode) : zeit(l[0].netto, d.dezimalen, d.genauigkeit));
        if (l[1].ergcode != 0)
            w.writeText(d.durchgaenge < 2 ? QString() : kurz(l[1].ergcode));
        else if (d.disziplin == DzKOSlalom && d.durchgaenge < 3)
            w.writeText(QString());
        else
            w.writeText(zeit(l[1].netto, d.dezimalen, d.genauigkeit));
        w.writeText(l[2].ergcode != 0 ? kurz(l[2].ergcode) : zeit(l[2].netto, d.dezimalen, d.genauigkeit));
    }

    // total
    if (d.kombination && d.druckart == 1)
        w.writeText(e.total >= 10000 ? QStringLiteral("---") : zahl2(e.total));
    else if (v == d.durchgaenge || IsBesterDGArt(d.typ) || (n != 0 && v >= n))
        w.writeText(e.vorzeichen + zeit(e.total, d.dezimalenMax, d.genauigkeit));
    else if (d.variante && n != 0 && n <= 3 && d.druckart == 0 && l[size_t(n - 1)].ergcode != -1)
        w.writeText(kurz(l[size_t(n - 1)].ergcode));
    else if (d.variante && n == 0 && d.durchgaenge == 1)
        w.writeText(kurz(l[0].ergcode));
    else
        w.writeText(QString());

    // erg
    if (d.druckart == 1) {
        // Race points of an unknown F-value are no race points.
        if (std::abs(e.rpunkte - 10000) < 0.0005 || d.kombination || !r.rennpunkteBerechnet)
            w.writeText(QString());
        else if ((e.rpunkte == 0 && d.schuelerSkalenwert) || (e.rpunkte == 0 && team && d.berechnungsschema == 1)
                 || !komplett)
            w.writeText(QString());
        else if (team && d.teamGewertet && !d.teamGewertet(e))
            w.writeText(NichtGewertet);
        else
            w.writeText(zahl2(e.rpunkte));
    } else if (!team) {
        w.writeText((komplett || (n != 0 && v >= n)) && e.rueckstand < 1e99
                        ? zeit(e.rueckstand, d.dezimalen, d.genauigkeit)
                        : QString());
    } else {
        w.writeText(!d.teamGewertet || d.teamGewertet(e) ? QString() : NichtGewertet);
    }

    w.writeText(QString());
    w.writeInteger(e.position);
    w.writeInteger(e.forcepage);

    // team columns
    if (team && (e.teamtotal > 0 || (e.teamtotal != 0 && d.druckart == 1)))
        w.writeText(d.druckart == 1 ? zahl2(e.teamtotal) : zeit(e.teamtotal, d.dezimalen, d.genauigkeit));
    else if (d.berechnungsmodus == 1)
        w.writeText(QStringLiteral("MZ=") + zeit(e.teamtotal, d.dezimalen, d.genauigkeit));
    else
        w.writeText(QString());
    if (team) {
        if (e.forcepage)
            teamAnkerZeile = index;
        const int anker = std::clamp(teamAnkerZeile, 0, int(r.liste.size()) - 1);
        const double diff = e.teamtotal - r.liste[size_t(anker)]->teamtotal;
        w.writeText(diff > 0 && d.druckart == 0 ? zeit(diff, d.dezimalen, d.genauigkeit) : QString());
        w.writeText(e.rang != 0 ? QString::number(e.rang) + u'.' : QString());
    } else {
        w.writeText(QString());
        w.writeText(QString());
    }
}

bool ValidateUrkundeRow(const TRanglisteErgebnis &r, int index, int limit)
{
    return index >= 0 && index < int(r.liste.size()) && r.liste[size_t(index)]->status == 0
        && r.liste[size_t(index)]->rang <= limit;
}

void FillTieRanks(TRanglisteErgebnis &r)
{
    const int k = r.Klassierte();
    for (int i = 0; i < k; ++i)
        if (r.liste[size_t(i)]->rang <= 0)
            r.liste[size_t(i)]->rang = i == 0 ? 1 : r.liste[size_t(i - 1)]->rang;
}

// ---------------------------------------------------------------------------------------------

TRanglisteVerbindungen::TRanglisteVerbindungen(const TRanglisteErgebnis &r, TRanglisteDruck d)
    : m_r(r), m_d(std::move(d))
{
    const int count = int(r.liste.size());
    for (ReportConnection *c : {&rvcxnRangliste, &rvcxnRangliste2})
        c->OnGetCols = [](ColumnWriter &w) { DeclareRanglisteColumns(w); };

    rvcxnRangliste.OnFirst = [this] {
        RanglisteZeile = 0;
        TeamAnkerZeile = 0;
    };
    rvcxnRangliste.OnEOF = [this, count] {
        return RanglisteZeile >= count || (m_d.durchgang == 0 && m_r.liste[size_t(RanglisteZeile)]->status != 0);
    };
    rvcxnRangliste.OnNext = [this] { ++RanglisteZeile; };
    rvcxnRangliste.OnGetRow = [this](RowWriter &w) {
        WriteRanglisteRow(m_r, m_d, RanglisteZeile, false, TeamAnkerZeile, w);
    };

    rvcxnRangliste2.OnFirst = [this] { Rangliste2Zeile = m_r.Klassierte(); };
    rvcxnRangliste2.OnEOF = [this, count] { return Rangliste2Zeile >= count; };
    rvcxnRangliste2.OnNext = [this] { ++Rangliste2Zeile; };
    rvcxnRangliste2.OnGetRow = [this](RowWriter &w) {
        int anker = TeamAnkerZeile;
        WriteRanglisteRow(m_r, m_d, Rangliste2Zeile, false, anker, w);
    };

    rvcxnZuschlGrp.OnGetCols = [](ColumnWriter &w) {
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
        w.writeText((z.katadder >= 0 ? QStringLiteral("+ ") : QStringLiteral("- ")) + zahl2(std::abs(z.katadder)));
        w.writeText((z.zvalue > 0 ? QStringLiteral("- ") : QStringLiteral("+ ")) + zahl2(std::abs(z.zvalue)));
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
        const auto *l = gruppenListe(m_r.topTen, ZuschlagZeile);
        return !l || TopTenZeile >= int(l->size());
    };
    rvcxnZuschlB10.OnNext = [this] { ++TopTenZeile; };
    rvcxnZuschlB10.OnGetRow = [this](RowWriter &w) {
        const auto &l = *gruppenListe(m_r.topTen, ZuschlagZeile);
        const TPersonRang &e = *l[size_t(TopTenZeile)];
        w.writeText(m_r.zuschlaege[size_t(ZuschlagZeile)].gruppe);
        if (e.position == 10)
            w.writeText(TopTenZeile > 0 && std::abs(e.total - l[size_t(TopTenZeile - 1)]->total) * 86400.0 <= 0.000001
                            ? QString()
                            : QStringLiteral("10."));
        else
            w.writeText(e.rang == 0 ? QString() : QString::number(e.rang) + u'.');
        writePerson(e, m_d, w);
        w.writeText(ListenPunkteText(e.punkte));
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
        if (i == 0)
            w.writeText(QStringLiteral("1."));
        else
            w.writeText(e.punkte != l[size_t(i - 1)]->punkte ? QString::number(i + 1) + u'.' : QString());
        writePerson(e, m_d, w);
        w.writeText(IsNoPoints(e.punkte) ? ListenPunkteText(e.punkte) : zahl2(std::min(m_r.maxPunkte, e.punkte)));
        if (e.status != 0)
            w.writeText(kurz(e.status % 10) + (m_d.durchgaenge > 1 ? QString::number(e.status / 10) : QString()));
        else
            w.writeText(e.position == 0 ? QString() : QString::number(e.position) + u'.');
    };
}

void TRanglisteVerbindungen::addTo(TReportRun &run)
{
    for (ReportConnection *c : {&rvcxnRangliste, &rvcxnRangliste2, &rvcxnZuschlGrp, &rvcxnZuschlB10, &rvcxnZuschlB5})
        run.addConnection(c);
}
