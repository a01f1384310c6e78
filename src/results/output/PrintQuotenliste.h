#pragma once
// The quota list: the active participants of the current discipline by nation, with their list
// points in all six disciplines.
#include "results/output/ReportRun.h"

#include <QSqlDatabase>

class TBewerb;

// "rvcxnNatQuote": opened, moved and closed like the participant list's connection.
class TNatQuoteConnection : public TQueryConnection {
public:
    TNatQuoteConnection(const QSqlDatabase &db, const TBewerb &b, int disziplin);
};

QString QuotenlisteQuery(int disziplin);

// Shows "Keine aktiven Teilnehmer ..." and prints nothing when the discipline has no active
// participant. Database and report errors are thrown; the project is closed on the way out.
// false when nothing was printed.
bool PrintQuotenliste(const TBefehlsKontext &c, Rpt::ReportProject &project = ravReport());
