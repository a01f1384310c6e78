#include "timing/devices/SpeicherLaeufe.h"

#include "timing/TimingStore.h"

#include <algorithm>
#include <map>

namespace {

struct TLauf {
    int startNr = 0;
    int run = 0;
    double start = 0; // 0: none
    double finish = 0;
    TSpeicherLauf lauf = TSpeicherLauf::Geraet;
    int laeufe = 0;
    double zeit = 0;
};

// The transfer sent again: the same start or finish of the runner is not another run.
std::vector<TSpeicherZeit> OhneWiederholung(const std::vector<TSpeicherZeit> &zeiten)
{
    std::vector<TSpeicherZeit> out;
    for (const TSpeicherZeit &z : zeiten)
        if (std::none_of(out.begin(), out.end(),
                         [&z](const TSpeicherZeit &o) { return o.start == z.start && o.time == z.time; }))
            out.push_back(z);
    return out;
}

// Start, finish, start, finish, ... from a start; a last start may stay open.
bool Abwechselnd(const std::vector<TSpeicherZeit> &zeiten)
{
    for (size_t i = 0; i < zeiten.size(); ++i)
        if (zeiten[i].start != (i % 2 == 0))
            return false;
    return true;
}

bool NurZiel(const std::vector<TSpeicherZeit> &zeiten) { return zeiten.size() == 1 && !zeiten[0].start; }

// The runs a runner's times show, the last maybe without finish; 0 for a runner without a finish
// or whose times do not alternate.
int GezeigteLaeufe(const std::vector<TSpeicherZeit> &zeiten)
{
    if (NurZiel(zeiten))
        return 1;
    return zeiten.size() >= 2 && Abwechselnd(zeiten) ? int(zeiten.size() + 1) / 2 : 0;
}

// The runs most runners with a finish show; 1 when no count leads. A runner who did not start
// the last run, or started again, must not make a whole memory of several runs one run.
int LaeufeDesSpeichers(const std::map<int, std::vector<TSpeicherZeit>> &jeNummer)
{
    std::map<int, int> laeufer; // runs shown -> runners
    for (const auto &[nr, v] : jeNummer)
        if (const int n = GezeigteLaeufe(v); n > 0)
            ++laeufer[n];
    int laeufe = 1, meiste = 0;
    bool gleichauf = false;
    for (const auto &[n, anzahl] : laeufer) {
        if (anzahl > meiste) {
            laeufe = n;
            meiste = anzahl;
            gleichauf = false;
        } else if (anzahl == meiste) {
            gleichauf = true;
        }
    }
    return gleichauf ? 1 : laeufe;
}

// How a runner's times are read. One who started again within the run (a re-run after a fall or a
// hindrance) has two pairs, and which is his run the memory does not tell: the office decides.
TSpeicherLauf Lesart(const std::vector<TSpeicherZeit> &zeiten, int speicherLaeufe)
{
    if (NurZiel(zeiten))
        return TSpeicherLauf::Geraet;
    if (!Abwechselnd(zeiten))
        return TSpeicherLauf::Unklar;
    if (speicherLaeufe > 1)
        return GezeigteLaeufe(zeiten) == speicherLaeufe ? TSpeicherLauf::Gezaehlt : TSpeicherLauf::Unklar;
    return GezeigteLaeufe(zeiten) > 1 ? TSpeicherLauf::Unklar : TSpeicherLauf::Geraet;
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
    for (auto &[nr, v] : jeNummer)
        v = OhneWiederholung(v);
    const int speicherLaeufe = LaeufeDesSpeichers(jeNummer);

    std::vector<TLauf> laeufe, unklar;
    for (int nr : nummern) {
        const std::vector<TSpeicherZeit> &v = jeNummer[nr];
        switch (Lesart(v, speicherLaeufe)) {
        case TSpeicherLauf::Geraet:
            if (NurZiel(v))
                laeufe.push_back({nr, 0, 0, v[0].time});
            else if (v.size() >= 2)
                laeufe.push_back({nr, 0, v[0].time, v[1].time});
            break;
        case TSpeicherLauf::Gezaehlt:
            for (size_t i = 0; i + 1 < v.size(); i += 2)
                laeufe.push_back(
                    {nr, int(i / 2) + 1, v[i].time, v[i + 1].time, TSpeicherLauf::Gezaehlt, speicherLaeufe});
            break;
        case TSpeicherLauf::Unklar:
            // Every finish with the start right before it, if any: shown, never stored.
            for (size_t i = 0; i < v.size(); ++i)
                if (!v[i].start)
                    unklar.push_back(
                        {nr, 0, i > 0 && v[i - 1].start ? v[i - 1].time : 0, v[i].time, TSpeicherLauf::Unklar});
            break;
        }
    }
    const auto ohneZeit = [](TLauf &l) {
        l.zeit = LaufzeitUngeschnitten(l.start, l.finish).value_or(0);
        return !(l.zeit > 0);
    };
    std::erase_if(laeufe, ohneZeit);
    std::erase_if(unklar, ohneZeit);
    std::stable_sort(laeufe.begin(), laeufe.end(),
                     [](const TLauf &a, const TLauf &b) { return a.run != b.run ? a.run < b.run : a.zeit < b.zeit; });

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
        r.LaeufeImSpeicher = l.laeufe;
        r.Time = l.zeit;
        r.FinishFlag = 1;
        // A finish without a start: the run time of a stopwatch counting from zero, for the office
        // to decide on.
        if (l.start == 0)
            r.ZielOhneStart = l.finish;
        out.push_back(r);
    }
    return out;
}
