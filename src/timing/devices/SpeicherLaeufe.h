#pragma once
// The runs of a device memory that keeps start and finish times of day per start number in the
// order they were taken (ALGE Comet, TAG Heuer 502). A memory that was not cleared between runs
// holds several runs of a runner: they are counted per start number, never paired from the
// last time of a number, and where they cannot be told apart they are refused, not guessed.
#include "timing/devices/ComProt.h"

#include <vector>

// One time of the memory as it came.
struct TSpeicherZeit {
    int startNr = 0;
    bool start = false; // a start, else a finish
    double time = 0;    // time of day
};

// The stored results of a whole transfer, `zeiten` in the order received.
// - A memory of one run (no runner starts again after a start and a finish): each runner's last
//   start and the last finish after it; Run 0, so the run chosen for the transfer applies. A
//   finish without a start keeps its finish time as the run time, marked (ZielOhneStart).
// - A memory of several runs: a runner whose times alternate start, finish, start, ... from a
//   start has his n-th pair as run n (TSpeicherLauf::Gezaehlt); a last start without finish gives
//   nothing. Any other runner's finishes are listed as refused (TSpeicherLauf::Unklar, Run 0).
// Runs without a positive run time are dropped. The records come by run, each run fastest first
// with its sequence 1, 2, ...; refused records last, in the order received, without sequence.
std::vector<TClassementSatz> SpeicherLaeufe(const std::vector<TSpeicherZeit> &zeiten);
