#pragma once
// The switches of one ranking run and of one start-list build. The command that starts a run
// fills one of these and passes it down to the dialog, the builder, the connection rows and the
// report parameters; nothing of it outlives the run, so no run can see the switches of another.
#include "core/Disziplinen.h"

#include <array>

struct TRanglisteOptions {
    // What the run is for. The variant commands set one of these and preset the result-list
    // dialog themselves; without any the run is the plain result list.
    bool ModusKlassenliste = false;
    bool ModusTeilliste = false;
    bool ModusJahrgangsliste = false;
    bool ModusMannschaftswertung = false;
    bool ModusKombination = false;
    bool ModusUebersicht = false;

    bool OhneRennpunkte = false;        // no F-value prompt and no penalty
    bool RanglisteFuerUrkunden = false; // the certificate dialog builds the ranking
    bool ZwischenzeitReport = false;    // printed with intermediate times ("rptRangliste1z")

    // Combination: the disciplines that count, by discipline index.
    std::array<bool, DisziplinCount> KombinationDisziplinen{};
};

struct TStartlisteOptions {
    bool StartlisteNachStartnr = false;  // later runs in start-number order too
    bool StartlistePrintMode = false;    // the print command builds: the qualification limit applies
    bool StartlisteFuerUrkunden = false; // certificates: no start-number check, certificate order
};
