#include "timing/devices/SpeicherLaeufe.h"

#include <algorithm>
#include <map>

namespace {

struct TLauf {
    int startNr = 0;
    int run = 0;
    double start = 0; // 0: none
    double finish = 0;
    TSpeicherLauf lauf = TSpeicherLauf::Geraet;
};

// Start, finish, start, finish, ... from a start; a last start may stay open.
bool Abwechselnd(const std::vector<TSpeicherZeit> &zeiten)
{
    for (size_t i = 0; i < zeiten.size(); ++i)
        if (zeiten[i].start != (i % 2 == 0))
            return false;
    return true;
}

// A start after a finish that had a start before it: the runner ran again.
bool StartNachLauf(const std::vector<TSpeicherZeit> &zeiten)
{
    bool start = false, lauf = false;
    for (const TSpeicherZeit &z : zeiten) {
        if (z.start && lauf)
            return true;
        lauf = lauf || (!z.start && start);
        start = start || z.start;
    }
    return false;
}

} // namespace

std::vector<TClassementSatz> SpeicherLaeufe(const std::vector<TSpeicherZeit> &zeiten)
{
    // Each start number's times in their order, the numbers in the order they first came.
    std::vector<int> nummern;
    std::map<int, std::vector<TSpeicherZeit>> jeNummer;
    for (const TSpeicherZeit &z : zeiten) {
        std::vector<TSpeicherZeit> &v = jeNummer[z.startNr];
        if (v.empty())
            nummern.push_back(z.startNr);
        v.push_back(z);
    }
    const bool mehrereLaeufe =
        std::any_of(jeNummer.begin(), jeNummer.end(), [](const auto &e) { return StartNachLauf(e.second); });

    std::vector<TLauf> laeufe, unklar;
    for (int nr : nummern) {
        const std::vector<TSpeicherZeit> &v = jeNummer[nr];
        if (!mehrereLaeufe) {
            // The last start and the last finish after it: a restart replaces the start before.
            TLauf l{nr, 0};
            for (const TSpeicherZeit &z : v) {
                if (z.start)
                    l.finish = 0;
                (z.start ? l.start : l.finish) = z.time;
            }
            laeufe.push_back(l);
        } else if (Abwechselnd(v)) {
            for (size_t i = 0; i + 1 < v.size(); i += 2)
                laeufe.push_back({nr, int(i / 2) + 1, v[i].time, v[i + 1].time, TSpeicherLauf::Gezaehlt});
        } else {
            // Every finish with the start right before it, if any: shown, never stored.
            for (size_t i = 0; i < v.size(); ++i)
                if (!v[i].start)
                    unklar.push_back(
                        {nr, 0, i > 0 && v[i - 1].start ? v[i - 1].time : 0, v[i].time, TSpeicherLauf::Unklar});
        }
    }
    const auto zeit = [](const TLauf &l) { return l.finish - l.start; };
    std::erase_if(laeufe, [&](const TLauf &l) { return !(zeit(l) > 0); });
    std::erase_if(unklar, [&](const TLauf &l) { return !(zeit(l) > 0); });
    std::stable_sort(laeufe.begin(), laeufe.end(), [&](const TLauf &a, const TLauf &b) {
        return a.run != b.run ? a.run < b.run : zeit(a) < zeit(b);
    });

    std::vector<TClassementSatz> out;
    out.reserve(laeufe.size() + unklar.size());
    int sequence = 0;
    for (size_t i = 0; i < laeufe.size() + unklar.size(); ++i) {
        const TLauf &l = i < laeufe.size() ? laeufe[i] : unklar[i - laeufe.size()];
        if (i > 0 && i < laeufe.size() && l.run != laeufe[i - 1].run)
            sequence = 0;
        TClassementSatz r;
        r.Sequence = l.lauf == TSpeicherLauf::Unklar ? 0 : ++sequence;
        r.StartNr = l.startNr;
        r.Run = l.run;
        r.Lauf = l.lauf;
        r.Time = zeit(l);
        r.FinishFlag = 1;
        // A finish without a start: the run time of a stopwatch counting from zero, for the office
        // to decide on.
        if (l.start == 0)
            r.ZielOhneStart = l.finish;
        out.push_back(r);
    }
    return out;
}
