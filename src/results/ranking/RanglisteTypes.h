#pragma once
// The entries of a ranking run and what one run hands over. Result lists, text files, exports,
// certificates and the team and combination rankings all read a ranking in this shape; the run's
// result is a value its caller owns, so no list outlives the command that built it.
#include "core/Disziplinen.h"
#include "core/ErgCode.h"
#include "core/Gruppierung.h"

#include <QString>

#include <array>
#include <climits>
#include <compare>
#include <functional>
#include <memory>
#include <vector>

inline constexpr double RangKeineZeit = 1e100;      // no total, no run time
inline constexpr int RangStatusUngelesen = INT_MAX; // no run row read yet

// Where an entry of a ranking stands: classified, out of the race by a result code in a run,
// short of a run ("???": code 0 in that run), or not read yet. The unclassified sort by their
// packed form "code + 10 × run"; a best-run list keeps the code alone (run 0).
class TRangStatus {
public:
    constexpr TRangStatus() = default; // not read yet

    static constexpr TRangStatus Klassiert() { return TRangStatus(0); }
    // The status a run's code gives: classified when valid, else out in that run.
    static constexpr TRangStatus AusLauf(int code, int lauf)
    {
        return TRangStatus(code == ErgGueltig ? 0 : code + 10 * lauf);
    }
    static constexpr TRangStatus LaufFehlt(int lauf) { return TRangStatus(10 * lauf); }
    static constexpr TRangStatus AusGepackt(int gepackt) { return TRangStatus(gepackt); }

    constexpr bool IsKlassiert() const { return m_gepackt == 0; }
    constexpr bool IsUngelesen() const { return m_gepackt == RangStatusUngelesen; }
    // The result code that put the entry out; 0 for a missing run.
    constexpr int Code() const { return m_gepackt % 10; }
    // The run it happened in; 0 in a best-run list.
    constexpr int Lauf() const { return m_gepackt / 10; }
    constexpr int Gepackt() const { return m_gepackt; }

    constexpr auto operator<=>(const TRangStatus &) const = default;

private:
    constexpr explicit TRangStatus(int gepackt) : m_gepackt(gepackt) { }
    int m_gepackt = RangStatusUngelesen;
};

// One run of an entry.
struct TRangLauf {
    int ergcode = ErgKeinErgebnis; // result code
    double zwischen1 = 0;          // intermediate 1 minus start, never below 0
    double zwischen2 = 0;
    double netto = RangKeineZeit; // run time; none when there is no row or the run failed
    QString disqualtext;
};

// One participant of a ranking. The keys the sorts compare come first, on a cache line of their
// own, so that a comparison reads one line of each row rather than four.
struct alignas(64) TPersonRang {
    int id = 0; // tblTeilnehmer.id
    int startnr = 0;
    TRangStatus status;
    int rang = 0;      // rank within the group; 0 for an entry tied with the one before it
    double gsort = 0;  // equal keys form one group
    double tgsort = 0; // a team grouping's team group, ranked apart; 0 otherwise
    double psort = 0;  // equal keys form one points group
    double total = RangKeineZeit;
    double rpunkte = 0; // race points
    double teamtotal = 0;
    double sortkey = -1; // external sort key (certificate order)
    double punkte = 0;   // list points of the discipline
    QString code;
    QString nachname;
    QString vorname;
    QString sex;
    int jahrgang = 0;
    QString verein;
    QString nation;
    QString grp;                   // text of the entry's group
    std::array<TRangLauf, 3> lauf; // runs 1 to 3 at 0 to 2
    double rueckstand = 0;
    double zListenpunkte = -1; // list points picked for the penalty's sum A; -1 not picked
    double zRennpunkte = 0;    // race points capped at the maximum, for sum C
    int position = 0;          // 1-based within the group; 0 not ranked
    int forcepage = 0;         // 1: new page before this row
    QString ovwklasse;
    QString ovwgruppe;
    QString ovwteam;
    double ovwklsort = 0;
    double ovwgrsort = 0;
    QString vorzeichen; // "+", "-" or empty (calculation mode 1)
    int kombiFunde = 0; // combination: the later disciplines the entry was found in
};

// The penalty calculation of one points group.
struct TZuschlagsBerechnung {
    QString gruppe;
    double sumA = 0;
    double sumB = 0;
    double sumC = 0;
    double katadder = 0;
    double zvalue = 0;
    double zuschlagRoh = 0;
    double berechnet = 0;
    double angewandt = 0;
    // Counted entries without list points while no maximum is set: no penalty is computed then.
    int ohneListenpunkte = 0;
};

// The choices of the result-list dialog and the mode flags of the variant commands that a
// ranking run reads.
struct TRanglisteOptions {
    TGruppierung Gruppierung = TGruppierung::Keine;
    // The points groups: by class, group or category; any other grouping is one group.
    TGruppierung RennpunkteGruppierung = TGruppierung::Keine;
    int Durchgang = 0;         // 0 overall list, n the list of run n
    int Druckart = 0;          // 0 times, 1 race points
    int Berechnungsmodus = 0;  // 0 run time, 1 average time, 2 consistency
    int Berechnungsschema = 0; // 0 F-value, 1 points table
    bool KeineNAS = false;

    bool OhneRennpunkte = false;
    bool ModusKlassenliste = false;
    bool ModusTeilliste = false;
    bool ModusJahrgangsliste = false;
    bool ModusMannschaftswertung = false;
    bool ModusKombination = false;
    bool ModusUebersicht = false;
    TGruppierung TeillisteAuswahl = TGruppierung::Keine; // the kind of division of a partial list
    QString TeillisteWert;

    // What the variant dialogs answer about an entry (none set: every entry passes).
    std::function<bool(int id)> ContainsTeilnehmer; // partial list
    int VonJahrgang = 0;                            // birth-year list
    int BisJahrgang = 0;
    std::function<bool(const TPersonRang &)> IsGewertet;          // team ranking: the member counts
    std::function<bool(const TPersonRang &)> IsMannschaftChecked; // its team is selected
    std::function<double(int id)> GetRennpunkte;                  // first-pass race points; -10000 none
    bool AlleAusgeben = false;                                    // "&alle ausdrucken"
};

// Frees a listed row: one of its own, or one of the block a ranking run ranked in place, which
// goes with the last of its listed rows.
struct TRangBlock;
struct TRangZeileFrei {
    TRangBlock *block = nullptr; // null: a row allocated on its own
    TRangZeileFrei() = default;
    TRangZeileFrei(std::default_delete<TPersonRang>) { }
    explicit TRangZeileFrei(TRangBlock *b) : block(b) { }
    void operator()(TPersonRang *e) const;
};
using TRangZeiger = std::unique_ptr<TPersonRang, TRangZeileFrei>;
using TRangListe = std::vector<TRangZeiger>; // pointers stay valid across sorts

// What one ranking run leaves. The penalty's top-ten and best-five lists point into `liste`.
struct TRanglisteErgebnis {
    TRanglisteOptions options; // the copies the run worked with
    TRangListe liste;
    std::vector<TZuschlagsBerechnung> zuschlaege;
    std::vector<std::vector<TPersonRang *>> topTen;   // per penalty group, same order
    std::vector<std::vector<TPersonRang *>> bestFive; // per penalty group, same order
    int fWert = 0;
    double maxPunkte = KeinePunkte;
    double bestzeitDamen = 0;
    double bestzeitHerren = 0;
    double zuschlagDamen = 0;
    double zuschlagHerren = 0;
    bool zuschlagBerechnet = false;
    bool schuelerSkalenwert = false;

    // The competition the run ranked, for the passes after it (SetRangliste, rows, files).
    int typ = 0;
    int disziplin = 0;
    int durchgaenge = 1;
    bool austrian = false;
    int zeitDezimalen = 2;
    int skalaDamen = 0; // scale values used (schoolchildren variant)
    int skalaHerren = 0;
    // The F-value prompt was cancelled: nothing was ranked and nothing stored.
    bool abgebrochen = false;
    // Race points were computed from a known F-value, table or scale value; only then are they
    // stored or printed.
    bool rennpunkteBerechnet = false;

    // The leading entries up to the first unclassified one.
    int Klassierte() const
    {
        int n = 0;
        while (n < int(liste.size()) && liste[n]->status.IsKlassiert())
            ++n;
        return n;
    }
};
