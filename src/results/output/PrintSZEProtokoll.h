#pragma once
// The protocol of special timing: every start or finish entry with its row number, time and start
// number, entries without a start number included.
#include "core/Services.h"
#include "results/output/ReportRun.h"

#include <vector>

using TSZEDruckZeile = TResultsServices::TSZEProtokollZeile;

// "rvcxnSZEProtokoll" over the rows it is given (kept by the caller): lfdnr, zeit, startnr.
class TSZEProtokollConnection : public TListConnection {
public:
    explicit TSZEProtokollConnection(const std::vector<TSZEDruckZeile> &zeilen);
};

// "Startzeit-Protokoll" or "Zielzeit-Protokoll".
QString SZEProtokollTitel(bool zielzeiten);

// Prints "rptSZEProtokoll" for the context's competition and discipline through the output
// set-up. Database and report errors are thrown; false when nothing was printed.
bool PrintSZEProtokoll(const TBefehlsKontext &c, bool zielzeiten, const std::vector<TSZEDruckZeile> &zeilen,
                       Rpt::ReportProject &project = ravReport());
