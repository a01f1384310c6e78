// The line functions of the Microgate and TAG Heuer families reading 100,000 lines of a race's mix
// each, beside the ALGE TdC 8000's as the baseline of the same run. The lines differ from runner
// to runner, as on race day. Each family has its floor in the same run: the same lines read the
// plainest way, plain char scans and std::from_chars into the same reports' numbers, with every
// check of a line's whole shape the line functions make (outside special timing, as measured
// here), checked first to give the line functions' reports for every line and for the mix's lines
// damaged at each place. Goal: each family within 2 times its floor.
#include "timing/devices/ProtAlgeTdC8000.h"
#include "timing/devices/ProtMicrogate.h"
#include "timing/devices/ProtTagHeuer.h"
#include "timing/devices/ProtTagHeuer50x.h"

#include "BenchSupport.h"
#include "DeviceLineFloor.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <functional>
#include <vector>

namespace {

using namespace floorline;

const int kLines = BenchSize(100000, 100);

// rightJustified pads but does not cut, so a number wider than its field would lengthen the line
// and shift the fields after it. That is why three-digit fields are handed n % 1000.
QByteArray Num(int n, int width, char fill = '0') { return QByteArray::number(n).rightJustified(width, fill); }

// hhmmss of second `s` of the day.
QByteArray Hms(int s) { return Num(s / 3600, 2) + Num(s / 60 % 60, 2) + Num(s % 60, 2); }
QByteArray Clock(int s) { return Num(s / 3600, 2) + ':' + Num(s / 60 % 60, 2) + ':' + Num(s % 60, 2); }

[[gnu::noinline]] std::vector<QByteArray> Lines(const std::function<QByteArray(int i, int nr, int s)> &make)
{
    std::vector<QByteArray> out;
    out.reserve(kLines);
    // Four lines in a row share a start number, which runs from 1 to 2000 and begins again, and
    // the clock moves on one second every two lines from 10:00:00. At 100,000 lines the last
    // second is 36000 + 49999 = 85999, or 23:53:19. From line index 100,800 on, the hour would
    // reach 24.
    for (int i = 0; i < kLines; ++i)
        out.push_back(make(i, 1 + i / 4 % 2000, 36000 + i / 2));
    return out;
}

// Times only the calls of parse, since the lines are built beforehand. Summing the report counts
// keeps each result in use, and the sum divided by the iterations gives the reports of one pass, a
// figure to hold against the floor's.
void Run(benchmark::State &state, const std::vector<QByteArray> &lines,
         const std::function<size_t(const QByteArray &)> &parse)
{
    size_t reports = 0;
    for (auto _ : state) {
        for (const QByteArray &line : lines)
            reports += parse(line);
        benchmark::ClobberMemory();
    }
    state.counters["reports_per_pass"] = double(reports) / double(state.iterations());
}

void BM_Alge(benchmark::State &state)
{
    const auto lines = Lines([](int i, int nr, int s) {
        return Num(nr, 5, ' ') + " C" + QByteArray::number(i % 4) + "  " + Clock(s) + ".1200   ";
    });
    // The context and the previous line live outside the timed loop and carry on from line to line
    // and from pass to pass, because the ALGE function takes both.
    TAlgeKontext k;
    QByteArray last;
    Run(state, lines, [&](const QByteArray &l) {
        const size_t n = ParseAlgeOnlineLine(TAlgeGeraet::TdC8000, l, last, k).items.size();
        // QByteArray shares its data on assignment, so remembering the previous line costs a
        // reference count and no copy of the characters.
        last = l;
        return n;
    });
}

// A floor that does not give the line functions' reports is no floor: the run stops. Out of
// line, so that a profile of the floor can leave the check out.
[[gnu::noinline]] bool Checked(benchmark::State &state, const std::function<Pair()> &make,
                               const std::vector<QByteArray> &lines, int kinds)
{
    // make is a factory and not a finished pair, so that state kept inside a pair, such as a
    // current start number, can begin afresh with each one made.
    const std::string d = Disagreement(make, lines, kinds);
    if (!d.empty())
        state.SkipWithError(("the floor differs from the line functions at " + d).c_str());
    // On false the caller has to return before its timed loop, as the error is already set on the
    // state.
    return d.empty();
}

// The floors' time reports and records, beside each other.
void RunBoden(benchmark::State &state, const std::vector<QByteArray> &lines,
              const std::function<int(const QByteArray &)> &parse)
{
    // Twin of Run for functions that return the int count of an Out. Both fill the same counter
    // name, so the two figures can be compared directly.
    size_t reports = 0;
    for (auto _ : state) {
        for (const QByteArray &line : lines)
            reports += size_t(parse(line));
        benchmark::ClobberMemory();
    }
    state.counters["reports_per_pass"] = double(reports) / double(state.iterations());
}

// --- Microgate ----------------------------------------------------------------------------------

// REI2, RACETIME2 and REI lines in turn, each read by its device.
std::vector<QByteArray> MicrogateLines()
{
    return Lines([](int i, int nr, int s) -> QByteArray {
        switch (i % 3) {
        case 0:
            return "R  SO000000" + Num(nr, 5) + "000000   " + (i % 2 ? "255" : "000") + (i % 7 ? '0' : 'C') + Hms(s)
                + "4567          ";
        case 1: return Num(nr % 1000, 3, ' ') + "0 " + (i % 2 ? "255" : "000") + Clock(s) + ".456  ";
        default: return Num(nr, 4) + " 001 " + Hms(s) + "000 000021500 000052340          ";
        }
    });
}

// Entry d belongs to the lines whose index leaves remainder d when divided by 3 in MicrogateLines.
// Change the two together, or the check compares a device on another device's lines.
const TMicrogateGeraet MicrogateOrder[] = {TMicrogateGeraet::REI2, TMicrogateGeraet::RT2, TMicrogateGeraet::REI};

// Writes out runs of one character: {{'a', 2}, {'b', 1}} becomes "aab". The run lengths add up to
// the line length and fix the offsets the floor reads at.
std::string Template(std::initializer_list<std::pair<char, int>> parts)
{
    std::string t;
    for (const auto &[c, n] : parts)
        t.append(size_t(n), c);
    return t;
}

// The runs place the fields: 5 + 17 + 3 = 25 is where the channel code starts, 28 holds the status
// and 29 begins the ten time digits. The start number lies inside the run of 17, at 11 to 15.
const std::string REI2T = "R  SO" + Template({{'\xA7', 17}, {'?', 3}, {'\xA7', 3}, {'?', 1}, {'\xA7', 10}, {'?', 10}});
// Start number at 0, start time at 9, split at 19 and finish at 29, with one character between the
// fields. A changed run length moves the offsets used in MicrogateBoden.
const std::string REIT = Template({{'\xA7', 4},
                                   {'?', 1},
                                   {'\xA7', 3},
                                   {'?', 1},
                                   {'\xA7', 9},
                                   {'?', 1},
                                   {'\xA7', 9},
                                   {'?', 1},
                                   {'\xA7', 9},
                                   {'?', 10}});

// Accepts 000, 001, 002 and 255 only. On any other code it returns false and leaves channel as it
// was, so the caller must test the result first.
bool MicrogateChannel(const char *c, quint8 &channel)
{
    if (c[0] == '0' && c[1] == '0' && (c[2] == '0' || c[2] == '1' || c[2] == '2'))
        channel = quint8(c[2] - '0'); // start, split 1, split 2
    else if (c[0] == '2' && c[1] == '5' && c[2] == '5')
        channel = TZeitmeldung::Ziel;
    else
        return false;
    return true;
}

// An impulse of the REI2 or the RACETIME2; a correction withdraws the time and gives it anew.
Out MicrogateImpulse(bool rei2, int nr, double t, char status, const char *code)
{
    Out o;
    quint8 channel = 0;
    // Holds a report kind or one of two markers: -1 for a correction, which becomes two reports,
    // and -2 for a status that gives none. Both must be dealt with before the cast to quint8
    // below.
    int kind;
    // The same letter can differ by device. 'C' is the correction on the REI2 and gives nothing on
    // the RACETIME2, while 'r' is the reverse. 'K' counts as a time on the RACETIME2 only, 'Q' as
    // a disqualification on the REI2 only.
    switch (status) {
    case '0': kind = TZeitmeldung::Zeit; break;
    case 'K': kind = rei2 ? -2 : TZeitmeldung::Zeit; break;
    case 'A': kind = TZeitmeldung::NichtImZiel; break;
    case 'P': kind = TZeitmeldung::NichtGestartet; break;
    case 'Q': kind = rei2 ? TZeitmeldung::Disqualifiziert : -2; break;
    case 'a': kind = TZeitmeldung::Storno; break;
    case 'C': kind = rei2 ? -1 : -2; break;
    case 'r': kind = rei2 ? -2 : -1; break;
    default: kind = -2;
    }
    if (kind == -2 || !MicrogateChannel(code, channel))
        return o;
    // The withdrawal goes first and the time second, with the same number, channel and time. In
    // the other order the withdrawal would follow the time it is meant to make way for.
    if (kind == -1) {
        o.Add(Time(nr, TZeitmeldung::Storno, channel, t));
        o.Add(Time(nr, TZeitmeldung::Zeit, channel, t));
    } else {
        o.Add(Time(nr, quint8(kind), channel, t));
    }
    return o;
}

// Times are fractions of a day, so a run that crosses midnight wraps: a start at 23:59:50 plus
// 21.5 seconds gives 00:00:11.5. One subtraction is enough as long as both parts are below one
// day.
double AfterStart(double start, double run)
{
    const double t = start + run;
    return t >= 1.0 ? t - 1.0 : t;
}

// Checks the whole shape first and then reads fields at fixed offsets, which is sound only because
// the shape has also settled the length. An empty Out means no report. The REI leaves the switch
// by break and is read below it.
Out MicrogateBoden(TMicrogateGeraet geraet, const char *p, qsizetype n)
{
    Out o;
    double t = 0;
    switch (geraet) {
    case TMicrogateGeraet::REI2: {
        if (!Fits(REI2T.data(), int(REI2T.size()), p, n, true))
            return o;
        const int nr = Number(p + 11, 5);
        if (nr <= 0 || !Digits(p + 29, 10, 4, t) || t <= 0)
            return o;
        return MicrogateImpulse(true, nr, t, p[28], p + 25);
    }
    case TMicrogateGeraet::RT2: {
        if (!Fits("##\xA7? \xA7\xA7\xA7\xA7\xA7:\xA7\xA7:\xA7\xA7.\xA7\xA7\xA7??", p, n, true))
            return o;
        const int nr = Number(p, 3);
        // The twelve characters from offset 8 are the printed time, as in 10:00:00.456. A start
        // number of zero, which the mix writes for runners 1000 and 2000, ends here without a
        // report.
        if (nr <= 0 || !Printed(p + 8, 12, false, -1, t) || t <= 0)
            return o;
        return MicrogateImpulse(false, nr, t, p[3], p + 5);
    }
    case TMicrogateGeraet::REI: break;
    }
    if (!Fits(REIT.data(), int(REIT.size()), p, n, true))
        return o;
    const int nr = Number(p, 4);
    double start = 0, split = 0, finish = 0;
    // All three times must be readable, even those that are zero: a damaged split drops the start
    // and the finish as well. A zero start drops the line, whereas a zero split or finish only
    // leaves out its own report.
    if (nr <= 0 || !Digits(p + 9, 9, 4, start) || !Digits(p + 19, 9, 4, split) || !Digits(p + 29, 9, 4, finish)
        || start <= 0)
        return o;
    o.Add(Time(nr, TZeitmeldung::Zeit, TZeitmeldung::Start, start));
    // Split and finish are run times, so they are added to the start to give times of day. In the
    // mix, a start at 10:00:00 with 21.500 and 52.340 gives 10:00:21.500 and 10:00:52.340.
    if (split > 0)
        o.Add(Time(nr, TZeitmeldung::Zeit, TZeitmeldung::Zwischenzeit1, AfterStart(start, split)));
    if (finish > 0)
        o.Add(Time(nr, TZeitmeldung::Zeit, TZeitmeldung::Ziel, AfterStart(start, finish)));
    return o;
}

// Each device's lines alone, for the check.
std::vector<QByteArray> MicrogateLinesOf(const std::vector<QByteArray> &lines, size_t device)
{
    std::vector<QByteArray> out;
    for (size_t i = device; i < lines.size(); i += 3)
        out.push_back(lines[i]);
    return out;
}

std::function<Pair()> MicrogatePair(TMicrogateGeraet geraet)
{
    // geraet is captured by value because the returned factory outlives this call. The line
    // function gets an empty context for each line, so the comparison rests on the line alone.
    return [geraet] {
        return Pair([geraet](const QByteArray &l) { return ParseMicrogateOnlineLine(geraet, l, {}).items; },
                    [geraet](const QByteArray &l) { return MicrogateBoden(geraet, l.constData(), l.size()); });
    };
}

void BM_Microgate(benchmark::State &state)
{
    const auto lines = MicrogateLines();
    TZeilenKontext k;
    size_t i = 0;
    Run(state, lines,
        [&](const QByteArray &l) { return ParseMicrogateOnlineLine(MicrogateOrder[i++ % 3], l, k).items.size(); });
}

void BM_MicrogateBoden(benchmark::State &state)
{
    const auto lines = MicrogateLines();
    // The three devices are checked one by one, each on its own lines, and the first disagreement
    // ends the benchmark before anything is timed.
    for (size_t d = 0; d < 3; ++d)
        if (!Checked(state, MicrogatePair(MicrogateOrder[d]), MicrogateLinesOf(lines, d), 14))
            return;
    size_t i = 0;
    RunBoden(state, lines,
             [&](const QByteArray &l) { return MicrogateBoden(MicrogateOrder[i++ % 3], l.constData(), l.size()).n; });
}

// --- TAG Heuer, text lines ----------------------------------------------------------------------

std::vector<QByteArray> TagHeuerTextLines()
{
    return Lines([](int i, int nr, int s) {
        return "T " + Num(i % 1000, 3) + ' ' + Num(nr, 5, ' ') + "  " + QByteArray::number(1 + i % 4) + ' ' + Clock(s)
            + ".123456";
    });
}

// Only the last 30 characters are read, so a longer line may carry anything in front: with 33
// characters, reading starts at the fourth. A shorter line gives no report.
Out TagHeuerTextBoden(const char *line, qsizetype n)
{
    Out o;
    if (n < 30)
        return o;
    const char *p = line + n - 30;
    if (!Fits("T?### ####\xA7 ?\xA7 ##:##:#\xA7.\xA7\xA7\xA7\xA7\xA7\xA7", p, 30, true))
        return o;
    const int nr = Number(p + 6, 5);
    double t = 0;
    // 4 + 9 is the nine characters of "hh:mm:ss." plus four decimals. Of 10:00:00.123456 the value
    // is taken from 10:00:00.1234, while the last two digits are only checked for shape.
    if (nr <= 0 || !Printed(p + 15, 4 + 9, false, -1, t) || t <= 0)
        return o;
    quint8 kind;
    // The character after the T decides the kind, and one not listed gives no report even if the
    // rest of the line is in order.
    switch (p[1]) {
    case ' ':
    case '*':
    case '+':
    case '=': kind = TZeitmeldung::Zeit; break;
    case '-':
    case 'C': kind = TZeitmeldung::Storno; break;
    case 'D': kind = TZeitmeldung::Disqualifiziert; break;
    default: return o;
    }
    static constexpr quint8 channels[] = {TZeitmeldung::Start, TZeitmeldung::Zwischenzeit1, TZeitmeldung::Zwischenzeit2,
                                          TZeitmeldung::Ziel};
    // This range test must come before the lookup, as the digit becomes the index: '1' is entry 0,
    // the start, and '4' is entry 3, the finish.
    if (p[13] < '1' || p[13] > '4')
        return o;
    o.Add(Time(nr, kind, channels[p[13] - '1'], t));
    return o;
}

Pair TagHeuerTextPair()
{
    return Pair([](const QByteArray &l) { return ParseTagHeuerOnlineLine(TTagHeuerGeraet::TH705, l, {}).items; },
                [](const QByteArray &l) { return TagHeuerTextBoden(l.constData(), l.size()); });
}

void BM_TagHeuerText(benchmark::State &state)
{
    const auto lines = TagHeuerTextLines();
    TZeilenKontext k;
    Run(state, lines,
        [&](const QByteArray &l) { return ParseTagHeuerOnlineLine(TTagHeuerGeraet::TH705, l, k).items.size(); });
}

void BM_TagHeuerTextBoden(benchmark::State &state)
{
    const auto lines = TagHeuerTextLines();
    if (!Checked(state, TagHeuerTextPair, lines, 4))
        return;
    RunBoden(state, lines, [](const QByteArray &l) { return TagHeuerTextBoden(l.constData(), l.size()).n; });
}

// --- TAG Heuer, lead-byte records ---------------------------------------------------------------

// Online records; every fourth a 505 stored record, read as such.
std::vector<QByteArray> LeadByteLines()
{
    return Lines([](int i, int nr, int s) {
        // The length 8 is passed because the record contains zero bytes; without it QByteArray
        // would stop at the first one and keep two bytes.
        if (i % 4 == 3)
            return QByteArray("\xFA\xDD\x00\x10\x00\x05\x23\x45", 8);
        return QByteArray(1, char(0xFF)) + Num(nr % 1000, 3) + QByteArray::number(1 + i % 2) + Hms(s) + "123";
    });
}

Out TagHeuer50xBoden(const char *p, qsizetype n)
{
    Out o;
    // The lead byte, three digits of start number and one of channel make five, so 11 to 14 bytes
    // leave six to nine digits of time. The length is tested first, which keeps p[0] from being
    // read in an empty record.
    if (n <= 10 || n > 14 || uchar(p[0]) != TagHeuerOnlineLead)
        return o;
    for (qsizetype i = 1; i < n; ++i)
        if (!Digit(p[i]))
            return o;
    const int nr = Number(p + 1, 3);
    double t = 0;
    if (nr <= 0 || !Digits(p + 5, n - 5, 4, t) || t <= 0 || (p[4] != '1' && p[4] != '2'))
        return o;
    o.Add(Time(nr, TZeitmeldung::Zeit, p[4] == '1' ? TZeitmeldung::Start : TZeitmeldung::Ziel, t));
    return o;
}

// startNr is state between records: one record sets it, later time records are booked to it, and
// it is zero while no number is known. The caller keeps it and must pass records in their order.
Out TagHeuer505Boden(const char *p, qsizetype n, int &startNr)
{
    Out o;
    const uchar lead = n ? uchar(p[0]) : 0;
    if (lead != TagHeuer505TimeLead && lead != TagHeuer502ClassementLead)
        return o;
    // A record with a known lead but the wrong length also clears the number, so that times after
    // it are not booked to the runner before.
    if (n != TagHeuer505RecordLength) {
        startNr = 0;
        return o;
    }
    // The seven data bytes as 14 hexadecimal digits.
    char h[14];
    for (int i = 0; i < 7; ++i) {
        h[2 * i] = "0123456789ABCDEF"[uchar(p[i + 1]) >> 4];
        h[2 * i + 1] = "0123456789ABCDEF"[uchar(p[i + 1]) & 15];
    }
    // The mix's record gives the digits DD001000052345: after DD comes the record number 001, then
    // the nine time digits 000052345. With startNr at 12 that is record 1 of number 12. Without a
    // current number, or with a zero time, nothing is reported.
    if (h[0] == 'D' && h[1] == 'D') {
        double t = 0;
        if (startNr > 0 && Digits(h + 5, 9, 3, t) && t > 0)
            o.Add(Record(Number(h + 2, 3, 0), startNr, 0, t));
    } else if (h[0] == 'F' && h[1] == 'F') {
        startNr = 0;
    } else {
        // The flag 0x08 is in the fourth hexadecimal digit, just behind the three of the number.
        // Data beginning 01 28 sets startNr to 12, while 01 20 has the flag clear and sets it to
        // 0.
        startNr = (uchar(p[2]) & 0x08) ? Number(h, 3, 0) : 0;
    }
    return o;
}

Pair LeadBytePair()
{
    // Each side keeps its own current number, so a wrong update on one side shows up as a
    // difference. The shared pointers let copies of the lambdas go on using the same number, and
    // each new pair starts at 12 again.
    auto startNr = std::make_shared<int>(12);
    auto bodenNr = std::make_shared<int>(12);
    return Pair(
        [=](const QByteArray &l) {
            return uchar(l[0]) == 0xFF ? ParseTagHeuer50xOnlineRecord(l, {}).items
                                       : ParseTagHeuer505ClassementRecord(l, {}, *startNr).items;
        },
        [=](const QByteArray &l) {
            return uchar(l[0]) == 0xFF ? TagHeuer50xBoden(l.constData(), l.size())
                                       : TagHeuer505Boden(l.constData(), l.size(), *bodenNr);
        });
}

void BM_TagHeuerLeadByte(benchmark::State &state)
{
    const auto lines = LeadByteLines();
    TZeilenKontext k;
    // The mix has no record that sets a start number, so it begins at 12; from 0 the floor would
    // report nothing for the stored records, a quarter of the lines.
    int startNr = 12;
    Run(state, lines, [&](const QByteArray &l) {
        return uchar(l[0]) == 0xFF ? ParseTagHeuer50xOnlineRecord(l, k).items.size()
                                   : ParseTagHeuer505ClassementRecord(l, k, startNr).items.size();
    });
}

void BM_TagHeuerLeadByteBoden(benchmark::State &state)
{
    const auto lines = LeadByteLines();
    if (!Checked(state, LeadBytePair, lines, 4))
        return;
    int startNr = 12;
    RunBoden(state, lines, [&](const QByteArray &l) {
        return uchar(l[0]) == 0xFF ? TagHeuer50xBoden(l.constData(), l.size()).n
                                   : TagHeuer505Boden(l.constData(), l.size(), startNr).n;
    });
}

// main looks the results up by these function names, so renaming a benchmark means changing its
// string there too.
BENCHMARK(BM_Alge)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_Microgate)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_MicrogateBoden)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_TagHeuerText)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_TagHeuerTextBoden)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_TagHeuerLeadByte)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_TagHeuerLeadByteBoden)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%d lines per family, median of the repetitions, against the floor of the same run:\n", kLines);
    std::printf("  %-44s %9.2f ms  (baseline)\n", "ALGE TdC 8000", MsOf(reporter, "BM_Alge"));
    // name is the benchmark of the line functions, and its floor is found by appending "Boden". A
    // new family therefore needs both benchmarks registered under that pattern.
    const struct {
        const char *what, *name;
    } families[] = {{"Microgate REI2, RACETIME2, REI", "BM_Microgate"},
                    {"TAG Heuer text lines", "BM_TagHeuerText"},
                    {"TAG Heuer lead-byte records", "BM_TagHeuerLeadByte"}};
    for (const auto &f : families) {
        const std::string what = std::string("  ") + f.what;
        // 2.0 is the goal stated at the top, the largest multiple of the floor's time a family
        // should take.
        PrintAgainstFloor(what.c_str(), MsOf(reporter, f.name), MsOf(reporter, std::string(f.name) + "Boden"), 2.0);
    }
    benchmark::Shutdown();
    return 0;
}
