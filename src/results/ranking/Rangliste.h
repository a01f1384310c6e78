#pragma once
// The ranking run of one discipline: its participants and stored runs read from the competition
// file, ranked by the competition type's rule, with race points and penalties where the list
// prints them. The ranking itself is pure (rows in, ranked rows out); reading and the write-back
// of race points are the only database work.
#include "results/ranking/RanglisteTypes.h"

#include <QString>

#include <utility>

class TBewerb;

// What a ranking run asks the user. The program answers with its dialogs, tests with scripts.
class TRanglisteDialoge {
public:
    virtual ~TRanglisteDialoge() = default;
    // The F-value and maximum-points dialog of FIS (`verband` false) or of the association; it
    // stores the values in the settings. false when it was cancelled.
    virtual bool FWertMaxPunkte(bool verband) = 0;
    // The penalty dialog of one points group (it reads and stores tblZuschlag itself): the two
    // values it starts with, as the calculation gives them, and the two it was left with. In the
    // first pass of a FIS group they are the category adder and the Z-value, otherwise the
    // calculated and the applied penalty.
    virtual std::pair<double, double> Zuschlag(const QString &gruppe, double feld1, double feld2, bool durchlauf) = 0;
};

// Ranks discipline `disziplin` of `b` with `p`. Database errors are thrown.
TRanglisteErgebnis BuildRangliste(TBewerb &b, int disziplin, const TRanglisteParameter &p, TRanglisteDialoge &dialoge);
