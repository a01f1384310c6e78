#pragma once
// The printed split-time analysis "rptPerformanceAnalyse": its report parameters, its connection
// over the analysis list, the run, and the menu command that strings the dialog and the print
// together.
#include "core/BefehlsKontext.h"
#include "results/output/PerformanceAnalyse.h"
#include "results/output/PrintRangliste.h"
#include "results/output/ReportRun.h"

class QWidget;
class TBewerb;

inline const QString PerformanceReport = QStringLiteral("rptPerformanceAnalyse");

// What the dialog chose.
struct TPerformanceAuswahl {
    int durchgang = 1;
    TGruppierung gruppierung = TGruppierung::Keine;
    bool setzeZw2 = false;
    TStreckenLaengen laengen{}; // SectionLengths of the three edits
};

// DURCHGANG, HDR1, HDR8 to HDR16, HDR20 and HDR21 of the analysis of run `durchgang`, in the
// order of setting (without the common parameters and the list-header items).
TReportParameter PerformanceParameterWerte(const TBewerb &b, int disziplin, int durchgang, bool austrian = false);

// "Streckenlängen: Start - Zw1 400 m,  Start - Ziel 1400 m" for the lengths above 0 (STRECKEN);
// empty without any.
QString StreckenText(const TStreckenLaengen &laengen);

// The analysis of the context's discipline as read from its file.
std::vector<TPersonPerformance> LoadPerformance(const TBefehlsKontext &c, const TPerformanceAuswahl &a);

// "rvcxnPerformanceAnalyse" over a list the caller keeps. While the rows are written the group
// band (the detail band for FIS) starts no new page, and "Band4" prints no more once the first
// group has ended.
class TPerformanceConnection : public TListConnection {
public:
    TPerformanceConnection(const std::vector<TPersonPerformance> &liste, bool zwischenzeiten, int dezimalen,
                           TZeitGenauigkeit genauigkeit);
    // The bands the rows switch, from the run's copy of the report's first page.
    void setPage(Rpt::Component *page, bool fis);

private:
    const std::vector<TPersonPerformance> &m_liste;
    bool m_zwischenzeiten;
    int m_dezimalen;
    TZeitGenauigkeit m_genauigkeit;
    Rpt::Component *m_seitenBand = nullptr;
    Rpt::Component *m_band4 = nullptr;
};

// Prints the analysis of the context's discipline. false when the output set-up was cancelled;
// database and report errors are thrown.
bool PrintPerformanceAnalyse(const TBefehlsKontext &c, const TPerformanceAuswahl &a,
                             Rpt::ReportProject &project = ravReport());

// "Zwischenzeit-Analyse nach Rang ...": the dialog, the eliminations when a run is not finished
// and back to a fresh dialog, then the print. Errors are shown.
void RunPerformanceAnalyseCommand(QWidget *parent = nullptr, Rpt::ReportProject &project = ravReport());
