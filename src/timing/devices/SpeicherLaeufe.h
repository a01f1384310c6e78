#pragma once
// The runs of a device memory that keeps start and finish times of day per start number in the
// order they were taken (ALGE Comet, TAG Heuer 502). The office chooses the run of a transfer; the
// memory tells another run only where most runners show it, and what fits neither is refused,
// not guessed.
#include "timing/devices/ComProt.h"

#include <vector>

// One time of the memory as it came.
struct TSpeicherZeit {
    int startNr = 0;
    bool start = false; // a start, else a finish
    double time = 0;    // time of day
};

// The stored results of a whole transfer, `zeiten` in the order received. A time a runner has
// already (the transfer sent twice in one reception) is dropped. A runner's runs: each start
// after a finish begins the next one.
// - A memory of one run: a runner with one start and its finish is of the run chosen for the
//   transfer (Run 0). A finish without a start keeps its finish time as the run time, marked
//   (ZielOhneStart). A runner who started again is the office's decision (TSpeicherLauf::Unklar).
// - A memory of several runs, where most runners with a finish show the same number of runs, more
//   than one: the n-th pair of such a runner is run n of LaeufeImSpeicher
//   (TSpeicherLauf::Gezaehlt), the memory's last run the one chosen; a last start without finish
//   gives nothing. A runner showing another number of runs is refused (TSpeicherLauf::Unklar).
// A runner whose starts and finishes do not alternate from a start has each finish listed with the
// start right before it, if any, as refused (TSpeicherLauf::Unklar, Run 0). A finish before the
// start is a run past midnight as the store takes it; runs without a positive run time are
// dropped. The records come by run, each run fastest first with its sequence 1, 2, ...; refused
// records last, in the order received, without sequence.
std::vector<TClassementSatz> SpeicherLaeufe(const std::vector<TSpeicherZeit> &zeiten);
