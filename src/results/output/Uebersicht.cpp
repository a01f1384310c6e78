/*
 * Builds the overview table of a ranking run: a fixed list of column kinds is filtered by the
 * competition's switches, and the model sorts, shows, stores and exports rows through the column
 * objects it yields. Text columns are ranked once after each load, so later sorts compare
 * integers; other columns compare the entries themselves. Row order, loaded places and cached
 * ranks belong together and change in SetEintraege and SortRows. Changing or reading sort keys
 * does not move any row: ApplySort has to follow. The columns keep a reference to the context,
 * which therefore has to outlive them.
 */
#include "results/output/Uebersicht.h"

#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/FileUtils.h"
#include "core/ResourceStrings.h"
#include "core/TimeUtils.h"

#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/SqliteCollation.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// Points closer than this count as equal, which absorbs rounding in the doubles; the same margin
// recognises the KeinePunkte marker.
constexpr double PunkteToleranz = 0.00001;
// Applied to differences already converted to seconds, not to the stored day fractions.
constexpr double SekundenToleranz = 0.00001;

// Needs nothing but operator< from T, so it orders the run status objects as well as numbers.
template<typename T>
int Cmp(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int CmpPunkte(double a, double b) { return std::fabs(a - b) < PunkteToleranz ? 0 : Cmp(a, b); }

// The database's order of texts.
int CmpText(const QString &a, const QString &b) { return SqliteCollation::Compare(a, b); }

// Appends to the key without clearing it, which lets a column join several texts. The constant
// true is the answer a text column gives from its AppendSortKey.
bool TextKey(const QString &t, std::u32string &key)
{
    SqliteCollation::AppendSortKey(QStringView(t), key);
    return true;
}

// "12,50"; "---" for no points.
QString PunkteText(double v)
{
    // The marker is tested before formatting, since it is a number and would otherwise be printed
    // like real points.
    if (std::fabs(v - KeinePunkte) < PunkteToleranz)
        return QStringLiteral("---");
    // QString::number writes a dot whatever the locale, so this one replacement is enough to get
    // the decimal separator.
    return QString::number(v, 'f', 2).replace(u'.', TimeDecimalSeparator);
}

// The abbreviation of a result code, empty for a code the table does not have.
QString Kurz(int code) { return code >= 0 && code < 5 ? AusscheidungKurz[code] : QString(); }

class TFeldID : public TFeld {
public:
    explicit TFeldID(const TUebersichtKontext &k) : TFeld(k) { }
    int Compare(const TPersonRang &a, const TPersonRang &b) const override { return Cmp(a.id, b.id); }
    QString GetText(const TPersonRang &e) const override { return QString::number(e.id); }
};

class TFeldSTNR : public TFeld {
public:
    explicit TFeldSTNR(const TUebersichtKontext &k) : TFeld(k) { }
    int Compare(const TPersonRang &a, const TPersonRang &b) const override { return Cmp(a.startnr, b.startnr); }
    QString GetText(const TPersonRang &e) const override
    {
        // A start number of 0 means none and stays blank; in the order it still counts as 0, ahead
        // of the positive numbers.
        return e.startnr == 0 ? QString() : QString::number(e.startnr);
    }
};

class TFeldCODE : public TFeld {
public:
    explicit TFeldCODE(const TUebersichtKontext &k) : TFeld(k) { }
    int Compare(const TPersonRang &a, const TPersonRang &b) const override { return CmpText(a.code, b.code); }
    bool AppendSortKey(const TPersonRang &e, std::u32string &key) const override { return TextKey(e.code, key); }
    QString GetText(const TPersonRang &e) const override { return e.code; }
};

class TFeldNAME : public TFeld {
public:
    explicit TFeldNAME(const TUebersichtKontext &k) : TFeld(k) { }
    // The first name decides only between equal surnames. AppendSortKey must give the same order,
    // because the model sorts by the key and not by this method.
    int Compare(const TPersonRang &a, const TPersonRang &b) const override
    {
        const int n = CmpText(a.nachname, b.nachname);
        return n != 0 ? n : CmpText(a.vorname, b.vorname);
    }
    // A key ends in its accents' units, none of them 0: the 0 between the two keys sorts a
    // surname before a longer one, as Compare does.
    bool AppendSortKey(const TPersonRang &e, std::u32string &key) const override
    {
        TextKey(e.nachname, key);
        key.push_back(0);
        return TextKey(e.vorname, key);
    }
    QString GetText(const TPersonRang &e) const override
    {
        // Without a first name the comma is dropped too, so the cell does not end in a dangling
        // separator.
        return e.vorname.isEmpty() ? e.nachname : e.nachname + QStringLiteral(", ") + e.vorname;
    }
};

class TFeldGEN : public TFeld {
public:
    explicit TFeldGEN(const TUebersichtKontext &k) : TFeld(k) { }
    // Orders by the number gsort while the cell shows the text sex, so the column has no text key
    // and is compared row by row.
    int Compare(const TPersonRang &a, const TPersonRang &b) const override { return Cmp(a.gsort, b.gsort); }
    QString GetText(const TPersonRang &e) const override { return e.sex; }
};

class TFeldJG : public TFeld {
public:
    explicit TFeldJG(const TUebersichtKontext &k) : TFeld(k) { }
    int Compare(const TPersonRang &a, const TPersonRang &b) const override { return Cmp(a.jahrgang, b.jahrgang); }
    QString GetText(const TPersonRang &e) const override
    {
        // Year 0 stands for unknown and is left blank, yet it sorts as the lowest year.
        return e.jahrgang == 0 ? QString() : QString::number(e.jahrgang);
    }
};

class TFeldNVG : public TFeld {
public:
    explicit TFeldNVG(const TUebersichtKontext &k) : TFeld(k) { }
    int Compare(const TPersonRang &a, const TPersonRang &b) const override { return CmpText(a.nation, b.nation); }
    bool AppendSortKey(const TPersonRang &e, std::u32string &key) const override { return TextKey(e.nation, key); }
    QString GetText(const TPersonRang &e) const override { return e.nation; }
};

class TFeldCLUB : public TFeld {
public:
    explicit TFeldCLUB(const TUebersichtKontext &k) : TFeld(k) { }
    int Compare(const TPersonRang &a, const TPersonRang &b) const override { return CmpText(a.verein, b.verein); }
    bool AppendSortKey(const TPersonRang &e, std::u32string &key) const override { return TextKey(e.verein, key); }
    QString GetText(const TPersonRang &e) const override { return e.verein; }
};

class TFeldPTS : public TFeld {
public:
    explicit TFeldPTS(const TUebersichtKontext &k) : TFeld(k) { }
    int Compare(const TPersonRang &a, const TPersonRang &b) const override { return CmpPunkte(a.punkte, b.punkte); }
    QString GetText(const TPersonRang &e) const override { return PunkteText(e.punkte); }
};

class TFeldRPTS : public TFeld {
public:
    explicit TFeldRPTS(const TUebersichtKontext &k) : TFeld(k) { }
    int Compare(const TPersonRang &a, const TPersonRang &b) const override { return CmpPunkte(a.rpunkte, b.rpunkte); }
    QString GetText(const TPersonRang &e) const override { return PunkteText(e.rpunkte); }
};

class TFeldKLASSE : public TFeld {
public:
    explicit TFeldKLASSE(const TUebersichtKontext &k) : TFeld(k) { }
    int Compare(const TPersonRang &a, const TPersonRang &b) const override
    {
        // Rounding the difference makes sort values less than half a unit apart equal: 2.4 against
        // 2.0 gives 0, 3.0 against 1.0 gives 2. The result may exceed 1, so callers may use its
        // sign only.
        return int(std::lround(a.ovwklsort - b.ovwklsort));
    }
    QString GetText(const TPersonRang &e) const override { return e.ovwklasse; }
};

class TFeldTEAM : public TFeld {
public:
    explicit TFeldTEAM(const TUebersichtKontext &k) : TFeld(k) { }
    int Compare(const TPersonRang &a, const TPersonRang &b) const override { return CmpText(a.ovwteam, b.ovwteam); }
    bool AppendSortKey(const TPersonRang &e, std::u32string &key) const override { return TextKey(e.ovwteam, key); }
    QString GetText(const TPersonRang &e) const override { return e.ovwteam; }
};

class TFeldGRUPPE : public TFeld {
public:
    explicit TFeldGRUPPE(const TUebersichtKontext &k) : TFeld(k) { }
    int Compare(const TPersonRang &a, const TPersonRang &b) const override
    {
        return int(std::lround(a.ovwgrsort - b.ovwgrsort));
    }
    QString GetText(const TPersonRang &e) const override { return e.ovwgruppe; }
};

// The time columns: a result code decides before the time, the smaller code first.
class TFeldTime : public TFeld {
public:
    using TFeld::TFeld;
    virtual double GetTime(const TPersonRang &e) const = 0;
    virtual int GetCode(const TPersonRang &e) const = 0;

    int Compare(const TPersonRang &a, const TPersonRang &b) const override
    {
        const int ca = GetCode(a), cb = GetCode(b);
        // As soon as one row has a code, times no longer count. A row with code 0 precedes one
        // with code 3, and two rows with the same non-zero code are equal whatever their times.
        if (ca != 0 || cb != 0)
            return Cmp(ca, cb);
        // Times are fractions of a day; 86400 turns the difference into seconds to match the
        // tolerance. A difference of 0.001 is 86.4 seconds.
        const double d = (GetTime(a) - GetTime(b)) * 86400.0;
        return std::fabs(d) < SekundenToleranz ? 0 : (d < 0 ? -1 : 1);
    }
    QString GetText(const TPersonRang &e) const override
    {
        const int code = GetCode(e);
        // A code that does not mean elimination falls through to the time, which is blank when
        // none was measured.
        return IsAusgeschieden(code) ? Kurz(code) : ZeitText(GetTime(e));
    }

protected:
    QString ZeitText(double t) const
    {
        // Only a time above 0 and below one day is printed; 0 and out-of-range values leave the
        // cell empty.
        return t > 0 && t < 1 ? FormatZeit(t, m_k.genauigkeit, 0, 0, m_k.dezimalen) : QString();
    }
};

// Run counts from 1 and the array from 0, so the column for run 3 reads lauf[2].
template<int Run>
class TFeldZ : public TFeldTime {
public:
    explicit TFeldZ(const TUebersichtKontext &k) : TFeldTime(k) { }
    double GetTime(const TPersonRang &e) const override { return e.lauf[Run - 1].netto; }
    int GetCode(const TPersonRang &e) const override { return e.lauf[Run - 1].ergcode; }
};

// Replaces both Compare and GetText of the base, so the packed status from GetCode does not
// influence its order or text. A change to the base's versions does not reach this column.
class TFeldTOTAL : public TFeldTime {
public:
    explicit TFeldTOTAL(const TUebersichtKontext &k) : TFeldTime(k) { }
    double GetTime(const TPersonRang &e) const override { return e.total; }
    int GetCode(const TPersonRang &e) const override { return e.status.Gepackt(); }

    // Mid-race the office looks for the runners still to come right below the classified ones:
    // "?" rows by their time so far, then the failures by their code.
    int Compare(const TPersonRang &a, const TPersonRang &b) const override
    {
        const int ka = Klasse(a), kb = Klasse(b);
        // The group decides before any value, so a waiting runner with a short time so far cannot
        // slip among the finished totals.
        if (ka != kb)
            return Cmp(ka, kb);
        // Within the failures the status objects are compared whole, not their times.
        if (ka == 2)
            return Cmp(a.status, b.status);
        // Both rows are in the same group here, so like is compared with like: totals with totals,
        // or partial sums with partial sums.
        const double d = (ka == 0 ? a.total - b.total : BisherZeit(a) - BisherZeit(b)) * 86400.0;
        return std::fabs(d) < SekundenToleranz ? 0 : (d < 0 ? -1 : 1);
    }

    QString GetText(const TPersonRang &e) const override
    {
        const TRangStatus s = e.status;
        // The overview has columns for three runs at most, so further runs are not looked at.
        const int n = std::min(3, m_k.durchgaenge);
        QString text;
        // Has to be asked first: a waiting entry may count as classified, and its partial sum
        // would then be printed as if it were a final total.
        if (Wartet(e)) {
            text = QStringLiteral("?");
        } else if (!s.IsKlassiert()) {
            // Negative codes are raised to 0, because Kurz returns an empty text for them.
            text = Kurz(std::max(0, s.Code()));
            // The run number tells where the runner failed, for example the abbreviation followed
            // by 2 for the second run. Where the best run counts, it is left out.
            if (!IsBesterDGArt(m_k.typ))
                text += QString::number(s.Lauf());
        } else {
            text = ZeitText(e.total);
        }
        // In these disciplines under the Austrian setting the first failed run replaces whatever
        // was chosen above, even a "?" or a total, and it carries its run number in best-run
        // disciplines too. If runs are merely missing, the loop finds no failure and the earlier
        // text stays.
        if (m_k.austrian && (IsSchuelerart(m_k.typ) || IsRodelart(m_k.typ))) {
            bool alleGueltig = true;
            for (int run = 1; run <= n; ++run)
                alleGueltig = alleGueltig && e.lauf[size_t(run - 1)].ergcode == ErgGueltig;
            if (!alleGueltig) {
                for (int run = 1; run <= n; ++run) {
                    const int c = e.lauf[size_t(run - 1)].ergcode;
                    if (IsAusgeschieden(c))
                        return Kurz(c) + QString::number(run);
                }
            }
        }
        return text;
    }

private:
    // A sum with a run still missing (no code of its own) and an entry without any run read have
    // no result yet.
    bool Wartet(const TPersonRang &e) const
    {
        const TRangStatus s = e.status;
        bool offen = false;
        for (int run = 1; run <= std::min(3, m_k.durchgaenge); ++run)
            offen = offen || e.lauf[size_t(run - 1)].ergcode == ErgKeinErgebnis;
        // The last case catches a status that is not classified although its code is the valid
        // one: there is no failure to name, so it waits. Klasse and GetText both rely on this
        // answer, which keeps the order and the "?" in step.
        return (s.IsKlassiert() && offen) || s.IsUngelesen() || (!s.IsKlassiert() && s.Code() == ErgGueltig);
    }
    // 0 classified, 1 waiting for a run, 2 out of the race.
    int Klasse(const TPersonRang &e) const { return Wartet(e) ? 1 : !e.status.IsKlassiert() ? 2 : 0; }
    // The valid runs so far; none sorts after every time.
    double BisherZeit(const TPersonRang &e) const
    {
        double sum = 0;
        for (int run = 1; run <= std::min(3, m_k.durchgaenge); ++run)
            if (e.lauf[size_t(run - 1)].ergcode == ErgGueltig)
                sum += e.lauf[size_t(run - 1)].netto;
        // 1.0 is a full day, longer than a displayable time. Valid runs of 60 and 62 seconds give
        // about 0.00141, so that runner stands above one who has no valid run yet.
        return sum > 0 ? sum : 1.0;
    }
};

// One entry of the column table: present decides whether a competition gets the column, and make
// constructs it. The remaining members are copied into the new column by CreateFelder.
struct TFeldArt {
    int id;
    Msg caption;
    int alignment;
    const char *muster;
    std::function<bool(const TUebersichtKontext &)> present;
    std::function<std::unique_ptr<TFeld>(const TUebersichtKontext &)> make;
};

// Gives each column class a plain function that fits TFeldArt::make. The context is passed on by
// reference and not copied.
template<typename T>
std::unique_ptr<TFeld> Make(const TUebersichtKontext &k)
{
    return std::make_unique<T>(k);
}

bool Immer(const TUebersichtKontext &) { return true; }

// Built on the first call and shared afterwards. The order of the entries is the default grid
// order, which is why id 16 stands between 11 and 12: the third run belongs beside the second. The
// ids are part of the keys in the settings file, so renumbering one would attach stored widths and
// positions to another column.
const std::vector<TFeldArt> &FeldArten()
{
    static const std::vector<TFeldArt> arten = {
        {0, Msg::SpalteIdnr, 2, "55555", Immer, Make<TFeldID>},
        {1, Msg::SpalteStnr, 2, "55555", Immer, Make<TFeldSTNR>},
        {2, Msg::SpalteCode, 0, "99999W999", [](const TUebersichtKontext &k) { return k.code; }, Make<TFeldCODE>},
        {3, Msg::SpalteName, 0, "WWWWWWWWWW, mmmmmmmmmm", Immer, Make<TFeldNAME>},
        {4, Msg::SpalteKateg, 1, "Kateg9>", Immer, Make<TFeldGEN>},
        {5, Msg::SpalteJG, 2, "5555", [](const TUebersichtKontext &k) { return k.jahrgang; }, Make<TFeldJG>},
        {6, Msg::SpalteNat, 0, "V/G9>", [](const TUebersichtKontext &k) { return k.nation; }, Make<TFeldNVG>},
        {7, Msg::SpalteVerein, 0, "9>SC WWWWWWWWWWWW", [](const TUebersichtKontext &k) { return k.verein; },
         Make<TFeldCLUB>},
        {8, Msg::SpalteLPkte, 2, "9999.99", [](const TUebersichtKontext &k) { return k.punkte; }, Make<TFeldPTS>},
        {9, Msg::SpalteTotal, 2, "9:99:99,99", Immer, Make<TFeldTOTAL>},
        {10, Msg::SpalteZeit1, 2, "9:99:99,99", Immer, Make<TFeldZ<1>>},
        {11, Msg::SpalteZeit2, 2, "9:99:99,99", [](const TUebersichtKontext &k) { return k.durchgaenge >= 2; },
         Make<TFeldZ<2>>},
        {FeldIdZ3, Msg::SpalteZeit3, 2, "9:99:99,99", [](const TUebersichtKontext &k) { return k.durchgaenge >= 3; },
         Make<TFeldZ<3>>},
        {12, Msg::SpalteKlasse, 0, "WWWWWWWWWWWW", [](const TUebersichtKontext &k) { return k.klassen; },
         Make<TFeldKLASSE>},
        {13, Msg::Mannschaft, 0, "WWWWWWWWWWWW", [](const TUebersichtKontext &k) { return k.team; }, Make<TFeldTEAM>},
        {14, Msg::SpalteGruppe, 0, "WWWWWWWWWWWW", [](const TUebersichtKontext &k) { return k.klassen && k.gruppen; },
         Make<TFeldGRUPPE>},
        {15, Msg::SpalteRPkte, 2, "9999.99", [](const TUebersichtKontext &k) { return k.punkte; }, Make<TFeldRPTS>},
    };
    return arten;
}

// Forms the settings key of one column or sort place: prefix "FLDWD" and id 9 give "FLDWD9".
QString Key(const char *prefix, int id) { return QLatin1String(prefix) + QString::number(id); }

} // namespace

TUebersichtKontext UebersichtKontextOf(const TBewerb &b, const TRanglisteErgebnis &r, int timeDecimals)
{
    TUebersichtKontext k;
    k.typ = r.typ;
    k.durchgaenge = r.durchgaenge;
    // The smaller precision wins: a ranking with 3 decimals and a limit of 2 is shown with 2.
    k.dezimalen = std::min(r.zeitDezimalen, timeDecimals);
    k.genauigkeit = TZeitGenauigkeit{timeDecimals};
    k.austrian = r.austrian;
    k.code = b.code_aktiv;
    k.jahrgang = b.jahrgang_aktiv;
    k.nation = b.nation_aktiv;
    k.verein = b.verein_aktiv;
    k.punkte = b.punktewertung;
    k.klassen = b.klassenwertung;
    k.team = b.mannschaftswertung;
    // This switch depends on the ranking's rows and not just on the competition, so it has to be
    // worked out from the ranking that is going to be shown.
    k.gruppen =
        k.klassen && std::any_of(r.liste.begin(), r.liste.end(), [](const auto &e) { return !e->ovwgruppe.isEmpty(); });
    return k;
}

TFeldListe CreateFelder(const TUebersichtKontext &k, const std::function<int(const QString &)> &textWidth)
{
    TFeldListe felder;
    for (const TFeldArt &a : FeldArten()) {
        if (!a.present(k))
            continue;
        // The new column refers to k itself, so passing a temporary context would leave the
        // columns with a dangling reference.
        std::unique_ptr<TFeld> f = a.make(k);
        f->Id = a.id;
        // Column 6 is the only one whose heading depends on the discipline; outside the FIS kinds
        // it gets another caption.
        f->Caption = LoadStr(a.id == 6 && !IsFISArt(k.typ) ? Msg::SpalteVG : a.caption);
        f->Alignment = a.alignment;
        f->Muster = QString::fromUtf8(a.muster);
        // The size before the insertion numbers the columns without gaps, even when kinds were
        // skipped.
        f->Index = int(felder.size());
        // Without a measuring function the width is just the margin of 10.
        f->Width = (textWidth ? textWidth(f->Muster) : 0) + 10;
        f->SortDir = 0;
        felder.push_back(std::move(f));
    }
    return felder;
}

// The set of columns is fixed here; later calls only reorder the owning pointers. The column
// objects stay where they are, so the raw pointers in m_sortFelder and m_textRang remain valid for
// the model's lifetime.
TUebersichtModel::TUebersichtModel(const TUebersichtKontext &k, const std::function<int(const QString &)> &textWidth,
                                   QObject *parent)
    : QAbstractTableModel(parent), m_k(k), m_felder(CreateFelder(k, textWidth))
{ }

TUebersichtModel::~TUebersichtModel() = default;

void TUebersichtModel::SetEintraege(TRangListe rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_geladen.resize(m_rows.size());
    // Freshly loaded, each row stands at its own place: 0, 1, 2 and so on. Sorting permutes these
    // numbers together with the rows.
    for (size_t i = 0; i < m_geladen.size(); ++i)
        m_geladen[i] = uint32_t(i);
    // The cached ranks are indexed by the places of the previous load and would give wrong or
    // out-of-range values for the new rows.
    m_textRang.clear();
    endResetModel();
    // Sorting announces a layout change of its own, so it runs after the reset has been closed.
    ApplySort();
}

// Sorting moves the owning pointers and not the entries, so the returned pointer survives a
// re-sort but not necessarily a new load.
const TPersonRang *TUebersichtModel::Eintrag(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].get() : nullptr;
}

// A linear search returning the first match, or -1. The row is good only until the next sort or
// load.
int TUebersichtModel::RowOfId(int id) const
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i]->id == id)
            return int(i);
    }
    return -1;
}

int TUebersichtModel::ColumnOfId(int id) const
{
    for (size_t i = 0; i < m_felder.size(); ++i) {
        if (m_felder[i]->Id == id)
            return int(i);
    }
    return -1;
}

// Positions from a settings file can repeat; the id then decides, so columns 4 and 9 both at
// position 3 come out as 4, 9. Index itself is not corrected here, the caller has to renumber.
void TUebersichtModel::SortFelderByIndex()
{
    std::stable_sort(m_felder.begin(), m_felder.end(), [](const auto &a, const auto &b) {
        return a->Index != b->Index ? a->Index < b->Index : a->Id < b->Id;
    });
}

// Reads positions, widths and directions first, then the list of sort keys, and reorders the
// columns last. The rows keep their order until ApplySort is called.
void TUebersichtModel::ReadSettings(const IniFile &ini)
{
    const QString s = QLatin1String(UebersichtSection);
    beginResetModel();
    for (const auto &f : m_felder) {
        f->Index = ini.ReadInteger(s, Key("FLDORD", f->Id), f->Index);
        // A width from the file is a width the grid can show.
        f->Width = std::clamp(ini.ReadInteger(s, Key("FLDWD", f->Id), f->Width), 3, 2000);
        // Only the sign of the stored direction matters, so a value such as 5 becomes 1.
        const int dir = ini.ReadInteger(s, Key("FLDSRT", f->Id), 0);
        f->SortDir = dir > 0 ? 1 : (dir < 0 ? -1 : 0);
    }
    m_sortFelder.clear();
    // No column can be a key twice, so a stored count beyond the number of columns is cut down to
    // it, and a negative one to 0.
    const int n = std::clamp(ini.ReadInteger(s, QStringLiteral("SORT"), 0), 0, int(m_felder.size()));
    for (int i = 0; i < n; ++i) {
        // The default -1 matches no column id, so a missing entry is passed over.
        const int id = ini.ReadInteger(s, Key("SORT", i), -1);
        for (auto it = m_felder.rbegin(); it != m_felder.rend(); ++it) {
            TFeld *f = it->get();
            // Ids of absent columns and repeated ids are skipped, and the keys behind them move
            // up.
            if (f->Id == id && std::find(m_sortFelder.begin(), m_sortFelder.end(), f) == m_sortFelder.end()) {
                // A key must have a direction: with 0 the product in SortRows is never negative,
                // and rows differing in this key would stay unsorted.
                if (f->SortDir == 0)
                    f->SortDir = 1;
                m_sortFelder.push_back(f);
                break;
            }
        }
    }
    // A direction without a key would head the column with a mark that does not sort.
    for (const auto &f : m_felder) {
        if (std::find(m_sortFelder.begin(), m_sortFelder.end(), f.get()) == m_sortFelder.end())
            f->SortDir = 0;
    }
    SortFelderByIndex();
    // Stored positions may have gaps, for instance where a column is absent now: 0, 2, 5 become 0,
    // 1, 2, so that Index again equals the place in m_felder.
    for (size_t i = 0; i < m_felder.size(); ++i)
        m_felder[i]->Index = int(i);
    endResetModel();
}

void TUebersichtModel::WriteSettings(IniFile &ini) const
{
    const QString s = QLatin1String(UebersichtSection);
    for (const auto &f : m_felder) {
        ini.WriteInteger(s, Key("FLDORD", f->Id), f->Index);
        ini.WriteInteger(s, Key("FLDWD", f->Id), f->Width);
        ini.WriteInteger(s, Key("FLDSRT", f->Id), f->SortDir);
    }
    // The count limits what ReadSettings looks at, so leftover entries of a longer earlier list do
    // no harm. Name ascending, then total descending, gives SORT=2, SORT0=3, SORT1=9, with
    // FLDSRT3=1 and FLDSRT9=-1.
    ini.WriteInteger(s, QStringLiteral("SORT"), int(m_sortFelder.size()));
    for (size_t i = 0; i < m_sortFelder.size(); ++i)
        ini.WriteInteger(s, Key("SORT", int(i)), m_sortFelder[i]->Id);
}

void TUebersichtModel::ToggleSortFeld(int column)
{
    if (column < 0 || column >= int(m_felder.size()))
        return;
    TFeld *f = m_felder[size_t(column)].get();
    if (std::find(m_sortFelder.begin(), m_sortFelder.end(), f) == m_sortFelder.end())
        m_sortFelder.push_back(f);
    // A column that was no key has direction 0 and becomes ascending; further calls alternate
    // between -1 and 1. The place among the keys stays, and only ClearSort removes a key.
    f->SortDir = f->SortDir == 1 ? -1 : 1;
}

// The rows stay in their last order; the order as loaded is not restored, not even by a following
// ApplySort.
void TUebersichtModel::ClearSort()
{
    m_sortFelder.clear();
    for (const auto &f : m_felder)
        f->SortDir = 0;
}

void TUebersichtModel::ApplySort()
{
    if (!m_rows.empty() && !m_sortFelder.empty()) {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        // Fetched after the announcement, because views may create persistent indexes in response
        // to it, and before the rows move.
        const QModelIndexList before = persistentIndexList();
        const std::vector<uint32_t> neu = SortRows();
        if (!before.isEmpty()) {
            QModelIndexList after;
            // Selections and the current cell follow their entries: if row 0 moved to row 4,
            // neu[0] is 4 and the index is rebuilt there. Without this they would stick to the row
            // number and point at another participant.
            for (const QModelIndex &i : before)
                after << (size_t(i.row()) < neu.size() ? index(int(neu[size_t(i.row())]), i.column()) : i);
            changePersistentIndexList(before, after);
        }
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
    // Sent even when nothing was sorted, since the key marks in the headings change when keys are
    // cleared as well.
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

// Looks in the cache first, where a null entry means that the column has no text key. Otherwise it
// collects the keys, sorts them and numbers the distinct ones.
const TUebersichtModel::TTextRang *TUebersichtModel::TextRang(const TFeld *f)
{
    for (const auto &[feld, rang] : m_textRang)
        if (feld == f)
            return rang.get();
    // The keys are folded into one buffer; sorted, each distinct key is one rank.
    const size_t n = m_rows.size();
    // Offsets instead of pointers, because the shared buffer may be reallocated while it grows.
    struct TSpanne {
        size_t start = 0, length = 0;
    };
    std::string keys;
    std::u32string units;
    std::vector<TSpanne> spannen(n);
    bool text = true;
    for (size_t i = 0; i < n && text; ++i) {
        units.clear();
        // The answer depends on the column's class, so a column without text keys ends the loop at
        // the first row.
        text = f->AppendSortKey(*m_rows[i], units);
        const size_t start = keys.size();
        SqliteCollation::AppendKeyBytes(units, keys);
        // Stored by loaded place and not by shown row, so the ranks stay usable after the rows
        // have been rearranged.
        spannen[m_geladen[i]] = {start, keys.size() - start};
    }
    std::unique_ptr<TTextRang> rang;
    if (text) {
        // The view is taken only once the buffer is complete; further appending could invalidate
        // it.
        const std::string_view all(keys);
        const auto key = [&](uint32_t i) { return all.substr(spannen[i].start, spannen[i].length); };
        // The first eight bytes in order end most comparisons before the buffer is read; a shorter
        // key is filled with 0, below every byte that could follow.
        struct TKey {
            uint64_t anfang;
            uint32_t geladen;
        };
        std::vector<TKey> order(n);
        for (size_t i = 0; i < n; ++i) {
            uint64_t anfang = 0;
            // The first byte goes into the highest position, so comparing the integers equals
            // comparing the bytes from the left: the bytes 41 42 (hex) become 4142000000000000.
            for (size_t b = 0; b < 8; ++b)
                anfang = (anfang << 8) | (b < spannen[i].length ? uint8_t(all[spannen[i].start + b]) : 0u);
            order[i] = {anfang, uint32_t(i)};
        }
        std::sort(order.begin(), order.end(), [&](const TKey &a, const TKey &b) {
            if (a.anfang != b.anfang)
                return a.anfang < b.anfang;
            // Equal beginnings do not prove equal keys, as the texts may differ later or in
            // length, so the full bytes decide.
            return key(a.geladen) < key(b.geladen);
        });
        rang = std::make_unique<TTextRang>(n);
        uint32_t r = 0;
        for (size_t i = 0; i < n; ++i) {
            // The rank rises only when the key changes. Keys b, a, b sort to a, b, b with ranks 0,
            // 1, 1, so the loaded places 0, 1, 2 receive 1, 0, 1.
            if (i > 0 && (order[i - 1].anfang != order[i].anfang || key(order[i - 1].geladen) != key(order[i].geladen)))
                ++r;
            (*rang)[order[i].geladen] = r;
        }
    }
    // A null result is cached too, which spares the column another try. The ranks live on the
    // heap, so pointers handed out earlier survive the growth of this list.
    m_textRang.emplace_back(f, std::move(rang));
    return m_textRang.back().second.get();
}

std::vector<uint32_t> TUebersichtModel::SortRows()
{
    // A re-sort compares numbers: each row's rank in its first key beside its index, the ranks of
    // the further text keys in one array each, and only a column without text reads the rows.
    const size_t n = m_rows.size(), k = m_sortFelder.size();
    std::vector<const TTextRang *> rang(k);
    // Done while m_rows and m_geladen still match; a missing rank table is filled from both.
    for (size_t j = 0; j < k; ++j)
        rang[j] = TextRang(m_sortFelder[j]);
    // Carries the first key's rank, the loaded place for looking up further ranks, and the shown
    // row for reading the entry.
    struct TZeile {
        uint32_t rang, geladen, zeile;
    };
    std::vector<TZeile> order(n);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t g = m_geladen[i];
        // Without a rank table for the first key the 0 is a mere filler; the comparison then calls
        // Compare instead.
        order[i] = {k > 0 && rang[0] ? (*rang[0])[g] : 0, g, uint32_t(i)};
    }
    // Stability keeps rows that tie in all keys in their present order, so an earlier sort remains
    // visible inside the ties.
    std::stable_sort(order.begin(), order.end(), [&](const TZeile &za, const TZeile &zb) {
        for (size_t j = 0; j < k; ++j) {
            const TFeld *f = m_sortFelder[j];
            int c;
            if (j == 0 && rang[0])
                c = Cmp(za.rang, zb.rang);
            else if (const TTextRang *r = rang[j])
                c = Cmp((*r)[za.geladen], (*r)[zb.geladen]);
            else
                c = f->Compare(*m_rows[za.zeile], *m_rows[zb.zeile]);
            // The result is reduced to its sign before the direction is applied, as Compare may
            // return larger numbers. For c = 3 and direction -1 the product is -1, so the first
            // row goes in front.
            if (c != 0)
                return (c < 0 ? -1 : 1) * f->SortDir < 0;
        }
        return false;
    });
    TRangListe sorted;
    sorted.reserve(n);
    std::vector<uint32_t> neu(n);
    for (size_t i = 0; i < n; ++i) {
        // Entries are moved only after the sort has finished, since the comparison reads them
        // through m_rows. Overwriting m_geladen in place works because order holds its own copy of
        // the places.
        sorted.push_back(std::move(m_rows[order[i].zeile]));
        m_geladen[i] = order[i].geladen;
        // The inverse of the sort order: shown rows taken in the order 2, 0, 1 give neu = 1, 2, 0.
        neu[order[i].zeile] = uint32_t(i);
    }
    m_rows = std::move(sorted);
    return neu;
}

QString TUebersichtModel::SortierungText() const
{
    if (m_sortFelder.empty())
        return LoadStr(Msg::SortierungKeine);
    QStringList keys;
    // Only descending keys get an addition; a plain caption means ascending.
    for (const TFeld *f : m_sortFelder)
        keys << (f->SortDir < 0 ? LoadStrFmt(Msg::SortierungAbwaerts, {f->Caption}) : f->Caption);
    return LoadStrFmt(Msg::Sortierung, {keys.join(QStringLiteral(", "))});
}

// An exchange and not a shift: moving 0 to 2 in A B C gives C B A. Equal positions succeed without
// a reset.
bool TUebersichtModel::MoveFeld(int from, int to)
{
    const int n = int(m_felder.size());
    if (from < 0 || to < 0 || from >= n || to >= n)
        return false;
    if (from == to)
        return true;
    beginResetModel();
    std::swap(m_felder[size_t(from)], m_felder[size_t(to)]);
    // Index is what WriteSettings stores, so it has to follow the new places.
    for (int i = 0; i < n; ++i)
        m_felder[size_t(i)]->Index = i;
    endResetModel();
    return true;
}

void TUebersichtModel::SetWidth(int column, int width)
{
    // Widths below 3 are raised to 3 and an unknown column is ignored. No signal is sent from
    // here.
    if (column >= 0 && column < int(m_felder.size()))
        m_felder[size_t(column)]->Width = std::max(3, width);
}

QByteArray TUebersichtModel::ExportText() const
{
    QString text;
    QStringList cells;
    // Takes the bare captions, so the sort marks of headerData do not get into the export.
    for (const auto &f : m_felder)
        cells << f->Caption.trimmed();
    text += cells.join(u'\t') + QStringLiteral("\r\n");
    // Runs over the real entries: an empty overview exports the heading line alone, without the
    // placeholder row.
    for (const auto &e : m_rows) {
        cells.clear();
        for (const auto &f : m_felder)
            cells << f->GetText(*e).trimmed();
        text += cells.join(u'\t') + QStringLiteral("\r\n");
    }
    return CodePage::Windows1252OrUtf8(text, CodePage::TUtf8Mark::Bom);
}

// Can be one more than Eintraege for an empty overview, so code that needs the entries must not
// count by this. A valid parent has no children, as the table is flat.
int TUebersichtModel::rowCount(const QModelIndex &parent) const
{
    // An empty overview still shows one empty row.
    return parent.isValid() ? 0 : std::max(1, int(m_rows.size()));
}

int TUebersichtModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_felder.size());
}

QVariant TUebersichtModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= int(m_felder.size()))
        return {};
    const TFeld &f = *m_felder[size_t(index.column())];
    if (role == Qt::TextAlignmentRole) {
        const Qt::Alignment h =
            f.Alignment == 2 ? Qt::AlignRight : (f.Alignment == 1 ? Qt::AlignHCenter : Qt::AlignLeft);
        return QVariant::fromValue(h | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole)
        return {};
    // The placeholder row has no entry and yields an empty text.
    const TPersonRang *e = Eintrag(index.row());
    return e ? f.GetText(*e) : QString();
}

QVariant TUebersichtModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headings and out-of-range sections are left to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= int(m_felder.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role != Qt::DisplayRole)
        return {};
    const TFeld *f = m_felder[size_t(section)].get();
    const auto it = std::find(m_sortFelder.begin(), m_sortFelder.end(), f);
    if (it == m_sortFelder.end())
        return f->Caption;
    // A key column shows its place among the keys and its direction before the caption: the second
    // key, descending, starts with "2>", an ascending first key with "1<".
    return QString::number(it - m_sortFelder.begin() + 1) + (f->SortDir < 0 ? QStringLiteral(">") : QStringLiteral("<"))
        + f->Caption;
}

QString UebersichtExportName(const TBewerb &b, int disziplin)
{
    // A discipline outside the table counts as having no number, which leads to the file name
    // below.
    QString name = disziplin >= 0 && disziplin < DisziplinCount ? b.disziplin[size_t(disziplin)].bewerbsnummer.trimmed()
                                                                : QString();
    if (name.isEmpty()) {
        // The file's name without its extension (".db" here).
        name = QFileInfo(b.datei).completeBaseName();
    }
    name = SafeFileName(name);
    // Catches the case that neither source leaves a usable character; this fixed name is returned
    // without the FIS shortening.
    if (name.isEmpty())
        return QStringLiteral("Übersicht.txt");
    // Cut before the extension is added, so 12345678 becomes 1234567.txt.
    if (IsFISArt(b.typ))
        name = name.left(7);
    return name + QStringLiteral(".txt");
}
