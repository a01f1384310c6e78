#pragma once
// The rows of the result lists: the classified and the unclassified entries of a ranking, and the
// penalty page's groups with their top ten and best five, each value written as the lists print
// it. The ranking is read, never changed (but for the certificates' tie ranks).
#include "core/TimeUtils.h"
#include "platform/report/ReportConnection.h"
#include "results/ranking/RanglisteTypes.h"

#include <array>
#include <functional>

namespace Rpt {
class Component;
}
class TBewerb;
struct TBefehlsKontext;
class TReportRun;

// What the rows read beyond the ranking.
struct TRanglisteDruck {
    int typ = 0;
    int disziplin = 0;
    int durchgaenge = 1;
    int durchgang = 0; // 0 overall list
    int druckart = 0;  // 0 times, 1 race points
    int berechnungsmodus = 0;
    int berechnungsschema = 0;
    int dezimalen = 2;                          // min(ZeitDezimalen(d), TimeDecimals)
    int dezimalenMax = 2;                       // the total: min(ZeitDezimalenKombiMax, TimeDecimals)
    std::array<int, 3> dezimalenKombi{2, 2, 2}; // run blocks of a combination
    TZeitGenauigkeit genauigkeit;               // TimeDecimals, the times are rounded to
    bool variante = false;                      // Austrian schoolchildren (scale value) or toboggan
    bool schuelerSkalenwert = false;
    bool ohneRennpunkte = false;
    bool zwischenzeitReport = false;
    bool kombination = false;
    bool mannschaftswertung = false;
    // Team ranking: whether the member counts for its team.
    std::function<bool(const TPersonRang &)> teamGewertet;
    // The band whose start-new-page follows the rows' `forcepage`, and its own setting.
    Rpt::Component *seitenBand = nullptr;
    bool seitenBandNeueSeite = false;
};

// From the context's competition, discipline, time decimals and language variant and the dialog's
// parameters (with the ranking's variant).
TRanglisteDruck RanglisteDruckAus(const TBefehlsKontext &c, const TRanglisteOptions &p, const TRanglisteErgebnis &r);

// The columns of "rvcxnRangliste", "rvcxnRangliste2" and the certificates.
QVector<Rpt::ColumnDef> RanglisteColumns();
void DeclareRanglisteColumns(Rpt::ColumnWriter &w);

// One entry in the columns above. `teamAnkerZeile` is the row that opened the current team page.
void WriteRanglisteRow(const TRanglisteErgebnis &r, const TRanglisteDruck &d, int index, bool urkunde,
                       int &teamAnkerZeile, Rpt::RowWriter &w);
// Certificates: the entry is classified and its rank (after FillTieRanks) at most `limit`.
bool ValidateUrkundeRow(const TRanglisteErgebnis &r, int index, int limit);
// Certificates print a rank on every entry: a tie takes the rank of the entry before it.
void FillTieRanks(TRanglisteErgebnis &r);

// The five connections of the result lists over one ranking (not owned) with their cursors.
class TRanglisteVerbindungen {
public:
    TRanglisteVerbindungen(const TRanglisteErgebnis &r, TRanglisteDruck d);
    TRanglisteVerbindungen(const TRanglisteVerbindungen &) = delete;
    TRanglisteVerbindungen &operator=(const TRanglisteVerbindungen &) = delete;

    void addTo(TReportRun &run);
    TRanglisteDruck &druck() { return m_d; }

    Rpt::ReportConnection rvcxnRangliste{QStringLiteral("rvcxnRangliste")};
    Rpt::ReportConnection rvcxnRangliste2{QStringLiteral("rvcxnRangliste2")};
    Rpt::ReportConnection rvcxnZuschlGrp{QStringLiteral("rvcxnZuschlGrp")};
    Rpt::ReportConnection rvcxnZuschlB10{QStringLiteral("rvcxnZuschlB10")};
    Rpt::ReportConnection rvcxnZuschlB5{QStringLiteral("rvcxnZuschlB5")};

    int RanglisteZeile = 0;
    int Rangliste2Zeile = 0;
    int ZuschlagZeile = 0;
    int TopTenZeile = 0;
    int BestFiveZeile = 0;
    int TeamAnkerZeile = 0;

private:
    const TRanglisteErgebnis &m_r;
    TRanglisteDruck m_d;
};
