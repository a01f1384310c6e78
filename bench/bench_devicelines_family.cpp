// 100,000 device lines read by each family's line functions: the ALGE TdC 4000, S3, S4 and Comet
// and the Longines TL 5005, online and stored results, with the TdC 8000 beside them as the
// baseline of the same run. Each family has its floor in the same run: the same lines read the
// plainest way, plain char scans and std::from_chars into the same reports' numbers, with every
// check of a line's whole shape the line functions make (outside special timing, as measured
// here). A floor is checked first to give the line functions' reports for every line, and for the
// race's first lines damaged at each place. Goal: each family within 2 times its floor.
#include "timing/devices/ProtAlgeFamilie.h"
#include "timing/devices/ProtAlgeTdC8000.h"
#include "timing/devices/ProtLonginesTL5005.h"

#include "BenchSupport.h"
#include "DeviceLineFloor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace floorline;

// Shared by all families, so their times can be set beside the baseline's.
const int kLines = BenchSize(100000, 100);

// kLines lines cycling through a race's mix, a number changing in each so no two neighbours are
// equal; `stamp` writes the running number into a line.
[[gnu::noinline]] std::vector<QByteArray> Race(const std::vector<QByteArray> &mix,
                                               const std::function<void(QByteArray &, int)> &stamp)
{
    std::vector<QByteArray> out;
    out.reserve(kLines);
    for (int i = 0; i < kLines; ++i) {
        QByteArray line = mix[size_t(i) % mix.size()];
        // The number runs from 1 to 999 and starts over: i = 998 stamps 999 and i = 999 stamps 1.
        // Zero is left out because the floors drop a start number of 0.
        stamp(line, 1 + i % 999);
        out.push_back(std::move(line));
    }
    return out;
}

// Zero-padded, so Digits(7, 3) gives "007". A number wider than the field is not cut; the callers
// keep within their width.
QByteArray Digits(int n, int width) { return QByteArray::number(n).rightJustified(width, '0'); }

// Replaces as many bytes as it writes, so the columns behind it stay where the templates expect
// them.
void Put(QByteArray &line, int at, const QByteArray &text) { line.replace(at, text.size(), text); }

// Every other line of `lines`, from `first`: one of two streams read in turn.
std::vector<QByteArray> EveryOther(const std::vector<QByteArray> &lines, size_t first)
{
    std::vector<QByteArray> out;
    for (size_t i = first; i < lines.size(); i += 2)
        out.push_back(lines[i]);
    return out;
}

// The line functions' reports, without the reason a line gave none.
template<class Z>
std::vector<TTimeQueueItem> Items(Z z)
{
    return std::move(z.items);
}

// A floor that does not give the line functions' reports is no floor: the run stops. Out of
// line, so that a profile of the floor can leave the check out.
[[gnu::noinline]] bool Checked(benchmark::State &state, const std::function<Pair()> &make,
                               const std::vector<QByteArray> &lines, int kinds)
{
    // An empty text means agreement; otherwise it says where the two differ. The callers leave
    // before their timing loop on false.
    const std::string d = Disagreement(make, lines, kinds);
    if (!d.empty())
        state.SkipWithError(("the floor differs from the line functions at " + d).c_str());
    return d.empty();
}

// --- TdC 8000: the baseline ---------------------------------------------------------------------

std::vector<QByteArray> TdC8000Lines()
{
    return Race({"   13 C0  10:15:00.1200   ", "   12 C2  10:15:21.5000   ", "   12 C1  10:15:52.3400   ",
                 "c  11 C1  10:14:40.0000   ", "n  13"},
                [](QByteArray &l, int n) { Put(l, 2, Digits(n, 3)); });
}

void BM_TdC8000(benchmark::State &state)
{
    const auto lines = TdC8000Lines();
    for (auto _ : state) {
        // Starts empty in each iteration, so every pass over the lines does the same work. The
        // assignment below shares the line's bytes instead of copying them.
        QByteArray last;
        for (const QByteArray &line : lines) {
            benchmark::DoNotOptimize(ParseAlgeOnlineLine(TAlgeGeraet::TdC8000, line, last, {}));
            last = line;
        }
    }
}

// --- TdC 4000 -----------------------------------------------------------------------------------

std::vector<QByteArray> TdC4000Online()
{
    return Race({"012.    00:00:12", "012A    00:00:21.500", "012C    00:00:52.123", "012.    00:00:53",
                 "012B    00:00:31.500  "},
                [](QByteArray &l, int n) { Put(l, 0, Digits(n, 3)); });
}

// A rank heading, the runner's two runs and a record of a type not taken; the heading keeps its
// point, the records' decimals change.
std::vector<QByteArray> TdC4000Stored()
{
    return Race({"  1.", " 12 LZ 00:00:52.12", "    LZ 00:00:51.80", " 13 ZZ 00:00:40.00"}, [](QByteArray &l, int n) {
        // The rank heading "  1." is four bytes long and is left alone; in the longer records the
        // last two bytes are the decimals.
        if (l.size() > 4)
            Put(l, l.size() - 2, Digits(n % 100, 2));
    });
}

// Holds the state of two independent readers: the online lines use the fields up to lastTimeLong,
// the stored results those in the last line. One object can therefore serve both streams read in
// turn.
struct TdC4000Boden {
    // Decimals of the display lines, 0 or 1, taken from the last one with a time other than zero.
    int displayDecimals = 0;
    // Decimals learnt from the time lines; 0 as long as none with decimals has been accepted.
    int timeDecimals = 0;
    int otherDecimals = 0;                   // those of the whole time line before that disagreed with the learnt ones
    char lastTime[4] = {'#', '#', '#', '#'}; // the last time line's first four bytes
    bool lastTimeLong = true;                // it had four bytes
    // state 0 waits for a rank heading and 1 reads the records below it. startNr is -1 until a
    // record under the heading has named a runner, and run counts that runner's records.
    int state = 0, rank = 0, startNr = -1, run = 0;

    void TimeLineRead(const char *p, qsizetype n)
    {
        // At most four bytes are copied, so a shorter line is not read past its end.
        lastTimeLong = n >= 4;
        std::memcpy(lastTime, p, size_t(std::min<qsizetype>(n, 4)));
    }
};

constexpr char TdC4000DisplayT[] = "\xA7\xA7\xA7.    ##:##:#\xA7?#";
// Used up to 16 bytes for whole seconds and up to 18 with the point and the tenth. The template
// above leaves those last two places looser and only decides which kind of line it is.
constexpr char TdC4000DisplayShapeT[] = "\xA7\xA7\xA7.    ##:##:#\xA7.\xA7";
// 17 bytes reach through the decimal point; up to three more cover the decimals.
constexpr char TdC4000TimeT[] = "##\xA7?    ##:##:#\xA7.\xA7\xA7\xA7";
constexpr char TdC4000RecordT[] = "### ?? ##:##:#\xA7.\xA7";

// Nothing but the blanks a device pads a line with.
bool Blanks(const char *p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        if (p[i] != ' ')
            return false;
    return true;
}

// The first `count` bytes of the template, then blanks at most.
bool Padded(const char *t, int count, const char *p, qsizetype n)
{
    // The blanks are looked at only once the fit has succeeded, so the remaining length is taken
    // from a line that has the first part.
    return Fits(t, count, p, n, false) && Blanks(p + count, n - count);
}

Out TdC4000OnlineBoden(const char *p, qsizetype n, const char *last, qsizetype lastN, TdC4000Boden &s)
{
    Out o;
    // Sixteen bytes reach just to the seconds in both online layouts; a shorter line cannot hold a
    // time.
    if (n < 16)
        return o;
    // A repeated line is dropped. Twenty bytes cover a time with three decimals, so differences
    // behind them do not count, while lines shorter than that must also be equal in length.
    const qsizetype a = std::min<qsizetype>(20, n), b = std::min<qsizetype>(20, lastN);
    if (a == b && std::memcmp(p, last, size_t(a)) == 0)
        return o;
    double t = 0;
    // The length to fit follows the decimals seen before: 16 bytes at first, 18 once a display
    // line has shown a tenth.
    if (Fits(TdC4000DisplayT, 16 + 2 * s.displayDecimals, p, n, false)) {
        const int nr = Number(p, 3);
        const bool tenth = n > 16 && p[16] == '.';
        if (nr <= 0 || !Padded(TdC4000DisplayShapeT, tenth ? 18 : 16, p, n))
            return o;
        // Whole seconds get ".0" appended, so "00:00:12" is read as "00:00:12.0", in the same
        // ten-character form as a time with a tenth.
        if (!tenth) {
            char f[10];
            std::memcpy(f, p + 8, 8);
            f[8] = '.';
            f[9] = '0';
            if (!Printed(f, 10, true, -1, t))
                return o;
        } else if (!Printed(p + 8, 10, true, -1, t)) {
            return o;
        }
        // The clock running again for the runner whose finish was the last time line takes that
        // finish back: after "012C    00:00:52.123", the line "012.    00:00:53" reports a Storno
        // for 12. Its channel is Ziel if the line directly before was that finish, and Start if
        // other lines came between.
        if (s.lastTimeLong && std::memcmp(s.lastTime, p, 3) == 0 && s.lastTime[3] == 'C')
            o.Add(Time(nr, TZeitmeldung::Storno,
                       lastN >= 4 && last[3] == 'C' ? TZeitmeldung::Ziel : TZeitmeldung::Start, 0));
        // A display of zero gives no time and teaches no decimals, but it still counts as the last
        // time line.
        if (t != 0) {
            s.displayDecimals = tenth ? 1 : 0;
            o.Add(Time(nr, TZeitmeldung::Zeit, TZeitmeldung::Anzeige, t));
        }
        s.TimeLineRead(p, n);
        return o;
    }
    if (!Fits(TdC4000TimeT, 17, p, n, false) || (p[3] != 'A' && p[3] != 'B' && p[3] != 'C'))
        return o;
    const int nr = Number(p, 3);
    if (nr <= 0)
        return o;
    // Counts the digits behind the point, at most three; the bound on n keeps a line ending at the
    // point from being read further.
    int decimals = 0;
    while (decimals < 3 && 17 + decimals < n && Digit(p[17 + decimals]))
        ++decimals;
    const bool whole = Padded(TdC4000TimeT, 17 + decimals, p, n);
    // A change of decimals needs two whole time lines in a row. With 3 learnt, a first line with 1
    // decimal is dropped and remembered in otherDecimals; if the next also has 1, it is taken and
    // timeDecimals becomes 1. A damaged line or one that agrees clears the memory, so a single odd
    // line cannot change what was learnt.
    const bool agrees =
        s.timeDecimals == 0 || decimals == s.timeDecimals || (whole && decimals != 0 && decimals == s.otherDecimals);
    s.otherDecimals = whole && !agrees ? decimals : 0;
    if (!whole || !agrees || !Printed(p + 8, 9 + decimals, true, -1, t))
        return o;
    // The decimals are learnt from times above zero alone. A zero time gives no report, yet is
    // recorded below as the last time line.
    if (t > 0) {
        if (decimals != 0)
            s.timeDecimals = decimals;
        o.Add(Time(nr, TZeitmeldung::Zeit,
                   p[3] == 'A'       ? TZeitmeldung::Zwischenzeit1
                       : p[3] == 'B' ? TZeitmeldung::Zwischenzeit2
                                     : TZeitmeldung::Ziel,
                   t));
    }
    s.TimeLineRead(p, n);
    return o;
}

Out TdC4000StoredBoden(const char *p, qsizetype n, TdC4000Boden &s)
{
    Out o;
    if (s.state == 1) {
        // Two characters from column 4. The clamps give an empty or one-character tag for short
        // lines: with n = 3 the view starts at 3 and has length 0.
        const std::string_view tag(p + std::min<qsizetype>(4, n), size_t(std::clamp<qsizetype>(n - 4, 0, 2)));
        const bool taken = tag == " *" || tag == "LZ" || tag == "C2" || tag == "C3";
        const bool whole = Fits(TdC4000RecordT, 17, p, n, false);
        // A type that is taken but whose time does not fit is reported as refused, and the heading
        // stays open for the records that follow.
        if (taken && !whole && Fits(TdC4000RecordT, 7, p, n, false)) {
            o.Add(Refused());
            return o;
        }
        if (whole) {
            // A well-formed record of another type, such as ZZ, is passed over without ending the
            // list.
            if (!taken)
                return o;
            double t = 0;
            if (!Printed(p + 7, n - 7, true, 3, t)) {
                o.Add(Refused());
                return o;
            }
            // A blank start number means a further run of the runner above. After the heading "
            // 1.", the record " 12 LZ 00:00:52.12" gives rank 1, number 12, run 1, and "    LZ
            // 00:00:51.80" then gives run 2. Directly under a heading there is no runner to
            // continue, so nothing is reported.
            if (std::memcmp(p, "   ", 3) == 0) {
                if (s.startNr < 0)
                    return o;
                ++s.run;
            } else {
                const int nr = Number(p, 3);
                if (nr < 0) {
                    o.Add(Refused());
                    return o;
                }
                // Set only after the time and the number have been read, so a refused record
                // leaves the runner above in force.
                s.startNr = nr;
                s.run = 1;
            }
            o.Add(Record(s.rank, s.startNr, s.run, t));
            return o;
        }
        // Neither a record nor a damaged one: the list ends here, and the same line is still tried
        // as the next heading.
        s.state = 0;
    }
    if (Fits("##\xA7.", 4, p, n, false)) {
        const int rank = Number(p, 3);
        if (rank < 0)
            return o;
        s.rank = rank;
        // Forgets the previous rank's runner, so a record without a number cannot be credited to
        // him under the new rank.
        s.startNr = -1;
        s.run = 0;
        s.state = 1;
    }
    return o;
}

Pair TdC4000OnlinePair()
{
    // Each call makes a fresh pair with its own state. The state is held by shared pointers
    // because the functions are copyable and constant: all copies then work on one state, and each
    // side keeps its own previous line.
    auto stand = std::make_shared<TTdC4000Stand>();
    auto last = std::make_shared<QByteArray>();
    auto boden = std::make_shared<TdC4000Boden>();
    auto bodenLast = std::make_shared<QByteArray>();
    return {[=](const QByteArray &l) {
                auto z = Items(ParseTdC4000OnlineLine(l, *last, false, *stand));
                *last = l;
                return z;
            },
            [=](const QByteArray &l) {
                const Out o =
                    TdC4000OnlineBoden(l.constData(), l.size(), bodenLast->constData(), bodenLast->size(), *boden);
                *bodenLast = l;
                return o;
            }};
}

Pair TdC4000StoredPair()
{
    auto classement = std::make_shared<TTdC4000Classement>();
    auto boden = std::make_shared<TdC4000Boden>();
    return {[=](const QByteArray &l) { return Items(ParseTdC4000ClassementLine(l, false, *classement)); },
            [=](const QByteArray &l) { return TdC4000StoredBoden(l.constData(), l.size(), *boden); }};
}

// Online lines and stored results in turn, half the lines each.
void BM_TdC4000(benchmark::State &state)
{
    const auto online = TdC4000Online();
    const auto stored = TdC4000Stored();
    for (auto _ : state) {
        TTdC4000Stand stand;
        TTdC4000Classement classement;
        QByteArray last;
        // The online lines at even places meet the first half of the stored ones. Taking stored[i
        // / 2] leaves no gaps, so each heading is still followed by its own records.
        for (size_t i = 0; i < online.size(); i += 2) {
            benchmark::DoNotOptimize(ParseTdC4000OnlineLine(online[i], last, false, stand));
            benchmark::DoNotOptimize(ParseTdC4000ClassementLine(stored[i / 2], false, classement));
            last = online[i];
        }
    }
}

void BM_TdC4000Boden(benchmark::State &state)
{
    const auto online = TdC4000Online();
    const auto stored = TdC4000Stored();
    // The very lines the timing loop reads, so the check covers what is measured.
    const std::vector<QByteArray> firstStored(stored.begin(), stored.begin() + qsizetype(stored.size() / 2));
    if (!Checked(state, TdC4000OnlinePair, EveryOther(online, 0), 4)
        || !Checked(state, TdC4000StoredPair, firstStored, 4))
        return;
    for (auto _ : state) {
        TdC4000Boden s;
        // An empty text with length 0 equals no line of 16 bytes or more, so the first line is not
        // taken for a repetition. Later the pointer refers to bytes held by the vector, without a
        // copy.
        const char *last = "";
        qsizetype lastN = 0;
        for (size_t i = 0; i < online.size(); i += 2) {
            benchmark::DoNotOptimize(TdC4000OnlineBoden(online[i].constData(), online[i].size(), last, lastN, s));
            benchmark::DoNotOptimize(TdC4000StoredBoden(stored[i / 2].constData(), stored[i / 2].size(), s));
            last = online[i].constData();
            lastN = online[i].size();
        }
    }
}

// --- S3 -----------------------------------------------------------------------------------------

std::vector<QByteArray> S3Lines()
{
    return Race({"0001 SZ  10:15:00.120", "0002 ZZ  10:15:30.000", "0003 ZZ  10:15:52.340", " TA         0:00    ",
                 " TB        00:52.340"},
                [](QByteArray &l, int n) {
                    // The TA line needs no change: an SZ line stands between any two of them on
                    // the start side, so they are not dropped as repetitions.
                    if (l.startsWith('0'))
                        Put(l, 0, Digits(n, 4));
                    else if (l[2] == 'B')
                        Put(l, 14, Digits(n % 60, 2)); // the running time's seconds
                });
}

// The last line is kept for each side separately, so a finish between two equal start lines does
// not hide the repetition. intermediateTaken says whether the run has already had its intermediate
// time.
struct S3BodenStand {
    bool splitMode = true;
    int timeDecimals = 4;
    std::string lastStartSide, lastFinishSide;
    bool intermediateTaken = false;
};

Out S3Boden(const char *raw, qsizetype rawN, S3BodenStand &s)
{
    Out o;
    char moved[20];
    const char *p = raw;
    qsizetype n = rawN;
    // Time-of-day lines: the record type to the front, the time to where running times stand.
    if (Fits("#### SZ", 7, raw, rawN, false) || Fits("#### ZZ", 7, raw, rawN, false)) {
        // Up to 12 bytes of time, and none for a line that ends before column 9; with the 8 bytes
        // in front they just fill the buffer of 20. "0001 SZ  10:15:00.120" becomes " SZ
        // 10:15:00.120", losing its start number.
        const qsizetype timeN = std::clamp<qsizetype>(rawN - 9, 0, 12);
        std::memcpy(moved, raw + 4, 3);
        std::memset(moved + 3, ' ', 5);
        std::memcpy(moved + 8, raw + 9, size_t(timeN));
        p = moved;
        n = 8 + timeN;
    }
    const std::string_view line(p, size_t(n));
    const std::string_view type = line.substr(0, 3);
    const bool startSide = type == " TA" || type == " SZ";
    const bool finishSide = type == " TB" || type == " ZZ";
    if (!startSide && !finishSide) {
        // Such a line makes both sides forget their last line, so the same line coming again
        // afterwards is read anew.
        if (line.find("ALGE") != line.npos || line.find("PRINTER") != line.npos) {
            s.lastStartSide.clear();
            s.lastFinishSide.clear();
        }
        return o;
    }
    std::string &last = startSide ? s.lastStartSide : s.lastFinishSide;
    if (line == last)
        return o;
    // Remembered before the time is read, so a line whose time cannot be read is also recognised
    // when it repeats.
    last.assign(line);
    // The start is limited to the line's length because substr throws beyond it; a short line
    // gives an empty field.
    const std::string_view field = line.substr(std::min<size_t>(8, line.size()), 12);
    double t = 0;
    const bool matches = Fits("##:##:#\xA7.\xA7", 10, field.data(), qsizetype(field.size()), false);
    if (matches && !Printed(field.data(), qsizetype(field.size()), true, std::clamp(s.timeDecimals, 0, 6), t))
        return o;
    const auto finish = [&] {
        // With split mode on, the first time after a start is the intermediate one and the
        // following ones are finishes. Without it each is a finish.
        if (s.splitMode && !s.intermediateTaken) {
            s.intermediateTaken = true;
            o.Add(Time(0, TZeitmeldung::Zeit, TZeitmeldung::Zwischenzeit1, t));
        } else {
            o.Add(Time(0, TZeitmeldung::Zeit, TZeitmeldung::Ziel, t));
        }
    };
    if (type == " SZ" || type == " ZZ") {
        if (!matches || t <= 0)
            return o;
        if (type == " SZ") {
            // A new start opens a new run, whose first finish-side time is again the intermediate.
            s.intermediateTaken = false;
            o.Add(Time(0, TZeitmeldung::Zeit, TZeitmeldung::Start, t));
        } else {
            finish();
        }
    } else if (matches) {
        // A running time above zero counts as a finish-side time whichever side sent it.
        if (t > 0)
            finish();
    } else if (field.substr(0, 9) == "    0:00 ") {
        s.intermediateTaken = false;
        o.Add(Time(0, TZeitmeldung::Zeit, TZeitmeldung::Start, 0));
    }
    return o;
}

Pair S3Pair()
{
    auto stand = std::make_shared<TS3Stand>();
    // The floor's state has split mode on by default; both sides must agree or they would report
    // different channels.
    stand->splitMode = true;
    auto boden = std::make_shared<S3BodenStand>();
    return {[=](const QByteArray &l) { return Items(ParseS3Line(l, *stand)); },
            [=](const QByteArray &l) { return S3Boden(l.constData(), l.size(), *boden); }};
}

void BM_S3(benchmark::State &state)
{
    const auto lines = S3Lines();
    for (auto _ : state) {
        TS3Stand stand;
        stand.splitMode = true;
        for (const QByteArray &line : lines)
            benchmark::DoNotOptimize(ParseS3Line(line, stand));
    }
}

void BM_S3Boden(benchmark::State &state)
{
    const auto lines = S3Lines();
    if (!Checked(state, S3Pair, lines, 5))
        return;
    for (auto _ : state) {
        S3BodenStand s;
        for (const QByteArray &line : lines)
            benchmark::DoNotOptimize(S3Boden(line.constData(), line.size(), s));
    }
}

// --- S4 -----------------------------------------------------------------------------------------

std::vector<QByteArray> S4Lines()
{
    return Race({"0001 K00 10:15:00.123", "0002 K03 10:15:20.000", "0003 K09 10:15:52.456", "0005  A  00:00:52.340",
                 "0004 K05 10:15:30.000"},
                [](QByteArray &l, int n) { Put(l, 0, Digits(n, 4)); });
}

Out S4Boden(const char *p, qsizetype n)
{
    Out o;
    if (!Fits("\xA7\xA7\xA7\xA7 ??? ##:##:#\xA7.\xA7", p, n, false))
        return o;
    char c[3] = {p[5], p[6], p[7]};
    // The code "SZ " means the same as K00, so it is rewritten and handled with the channels
    // below.
    if (c[0] == 'S' && c[1] == 'Z' && c[2] == ' ')
        c[0] = 'K', c[1] = c[2] = '0';
    // The run-time letter stands in the middle of the three code characters, as in " A ".
    const bool runTime = c[1] == 'A' || c[1] == 'B' || c[1] == 'C';
    if (!runTime && (c[0] != 'K' || !Digit(c[1]) || !Digit(c[2])))
        return o;
    // The time starts at column 9, so its decimals are columns 18 to 21. Three decimals are
    // accepted, a fourth digit makes the line give nothing.
    if (n > 21 && Digit(p[18]) && Digit(p[19]) && Digit(p[20]) && Digit(p[21]))
        return o; // a fourth decimal
    double t = 0;
    if (!Printed(p + 9, n - 9, true, 3, t) || t <= 0)
        return o;
    if (runTime) {
        // A finished run time has no time of day; a start at 0 and a finish at t leave exactly t
        // as the difference.
        o.Add(Time(0, TZeitmeldung::Zeit, TZeitmeldung::Start, 0));
        o.Add(Time(0, TZeitmeldung::Zeit, TZeitmeldung::Ziel, t));
        return o;
    }
    // Both characters are known to be digits here. K09 gives 0 * 10 + 9 = 9, a finish like K01,
    // while a channel without a case, such as K05, gives no report.
    switch ((c[1] - '0') * 10 + c[2] - '0') {
    case 0: o.Add(Time(0, TZeitmeldung::Zeit, TZeitmeldung::Start, t)); break;
    case 1:
    case 9: o.Add(Time(0, TZeitmeldung::Zeit, TZeitmeldung::Ziel, t)); break;
    case 3: o.Add(Time(0, TZeitmeldung::Zeit, TZeitmeldung::Zwischenzeit1, t)); break;
    case 6: o.Add(Time(0, TZeitmeldung::Zeit, TZeitmeldung::Zwischenzeit2, t)); break;
    default: break;
    }
    return o;
}

Pair S4Pair()
{
    return {[](const QByteArray &l) { return Items(ParseS4Line(l)); },
            [](const QByteArray &l) { return S4Boden(l.constData(), l.size()); }};
}

void BM_S4(benchmark::State &state)
{
    const auto lines = S4Lines();
    for (auto _ : state)
        for (const QByteArray &line : lines)
            benchmark::DoNotOptimize(ParseS4Line(line));
}

void BM_S4Boden(benchmark::State &state)
{
    const auto lines = S4Lines();
    if (!Checked(state, S4Pair, lines, 5))
        return;
    for (auto _ : state)
        for (const QByteArray &line : lines)
            benchmark::DoNotOptimize(S4Boden(line.constData(), line.size()));
}

// --- Comet --------------------------------------------------------------------------------------

std::vector<QByteArray> CometLines()
{
    return Race({"0121   010:15:00.123", "0124   010:15:52.456", "0121 L 010:15:00.123", "2348   110:16:01.000"},
                [](QByteArray &l, int n) { Put(l, 0, Digits(n, 3)); });
}

// The layout's start number, code and time; false when the line gives nothing.
bool CometRead(const char *p, qsizetype n, char &code, int &nr, double &t)
{
    if (!Fits("\xA7\xA7\xA7??? \xA7##:##:#\xA7.\xA7\xA7\xA7", 20, p, n, true))
        return false;
    code = p[3];
    // An L line gets number 0, which the condition at the end rejects.
    if (p[5] == 'L') {
        nr = 0;
    } else {
        // The thousands digit stands apart, in column 7: "2348   110:16:01.000" has 234 in front,
        // code 8 and a 1 in column 7, which gives start number 1234.
        const char d[4] = {p[7], p[0], p[1], p[2]};
        nr = Number(d, 4);
    }
    return nr > 0 && Printed(p + 8, n - 8, true, 4, t) && t > 0;
}

Out CometOnlineBoden(const char *p, qsizetype n)
{
    Out o;
    char code = 0;
    int nr = 0;
    double t = 0;
    if (!CometRead(p, n, code, nr, t))
        return o;
    if (code == '1' || code == '2')
        o.Add(Time(nr, TZeitmeldung::Zeit, TZeitmeldung::Start, t));
    else if (code == '4' || code == '8')
        o.Add(Time(nr, TZeitmeldung::Zeit, TZeitmeldung::Ziel, t));
    return o;
}

// A time of 0 means that side has not been received.
struct CometEintrag {
    int startNr;
    double start, finish;
};

void CometAddBoden(const char *p, qsizetype n, std::vector<CometEintrag> &entries)
{
    char code = 0;
    int nr = 0;
    double t = 0;
    // The length is tested before column 3 is read. A line with code 5 is a known kind but leaves
    // no time in the entries.
    if (n < 4 || !std::memchr("12458", p[3], 5) || !CometRead(p, n, code, nr, t) || code == '5')
        return;
    // A number gets a new entry only when none is found, so it has one at most; a later time for
    // the same side overwrites the earlier.
    auto it = std::find_if(entries.rbegin(), entries.rend(), [nr](const CometEintrag &e) { return e.startNr == nr; });
    CometEintrag &e = it == entries.rend() ? entries.emplace_back(CometEintrag{nr, 0, 0}) : *it;
    (code == '1' || code == '2' ? e.start : e.finish) = t;
}

std::vector<Report> CometDeliverBoden(std::vector<CometEintrag> &entries)
{
    std::vector<CometEintrag> timed;
    // A start without a finish gives a negative difference and drops out. A finish without a start
    // stays, with the whole finish time as its run time.
    for (const CometEintrag &e : entries)
        if (e.finish - e.start > 0)
            timed.push_back(e);
    // Delivering empties the collection, so the next stored results begin from nothing.
    entries.clear();
    // Stable, so runners with equal times stay in the order in which they were first entered.
    std::stable_sort(timed.begin(), timed.end(), [](const CometEintrag &a, const CometEintrag &b) {
        return a.finish - a.start < b.finish - b.start;
    });
    std::vector<Report> out;
    out.reserve(timed.size());
    for (const CometEintrag &e : timed) {
        // The rank is the place in the sorted list, counted from 1; equal times still get
        // different ranks.
        Report r = Record(int(out.size()) + 1, e.startNr, 0, e.finish - e.start);
        // Without a start the finish is handed over as well, so the report shows that its time was
        // not formed from two times.
        if (e.start == 0)
            r.zielOhneStart = e.finish;
        out.push_back(r);
    }
    return out;
}

Pair CometOnlinePair()
{
    return {[](const QByteArray &l) { return Items(ParseCometOnlineLine(l, false)); },
            [](const QByteArray &l) { return CometOnlineBoden(l.constData(), l.size()); }};
}

Pair CometStoredPair()
{
    auto puffer = std::make_shared<TCometPuffer>();
    auto entries = std::make_shared<std::vector<CometEintrag>>();
    // The buffer gives its results on delivery, not line by line, so the pair has two more
    // functions, which deliver what each side has collected.
    return {[=](const QByteArray &l) {
                bool added = false;
                return Items(puffer->Add(l, false, added));
            },
            [=](const QByteArray &l) {
                CometAddBoden(l.constData(), l.size(), *entries);
                return Out{};
            },
            [=] { return puffer->Deliver(); }, [=] { return CometDeliverBoden(*entries); }};
}

void BM_Comet(benchmark::State &state)
{
    const auto lines = CometLines();
    for (auto _ : state) {
        // Half read online, half collected as stored results and delivered sorted.
        TCometPuffer puffer;
        // Two lines are used per step, so the count of lines must be even. As the mix has four
        // lines, the online half gets the two with code 1 and the stored half those with codes 4
        // and 8.
        for (size_t i = 0; i < lines.size(); i += 2) {
            benchmark::DoNotOptimize(ParseCometOnlineLine(lines[i], false));
            bool added = false;
            benchmark::DoNotOptimize(puffer.Add(lines[i + 1], false, added));
        }
        benchmark::DoNotOptimize(puffer.Deliver());
    }
}

void BM_CometBoden(benchmark::State &state)
{
    const auto lines = CometLines();
    if (!Checked(state, CometOnlinePair, EveryOther(lines, 0), 2)
        || !Checked(state, CometStoredPair, EveryOther(lines, 1), 2))
        return;
    for (auto _ : state) {
        std::vector<CometEintrag> entries;
        for (size_t i = 0; i < lines.size(); i += 2) {
            benchmark::DoNotOptimize(CometOnlineBoden(lines[i].constData(), lines[i].size()));
            CometAddBoden(lines[i + 1].constData(), lines[i + 1].size(), entries);
        }
        benchmark::DoNotOptimize(CometDeliverBoden(entries));
    }
}

// --- TL 5005 ------------------------------------------------------------------------------------

std::vector<QByteArray> TL5005Online()
{
    return Race({"F012101500000010", "F012101552340030", "F012000000000330", "C0120", "D0123"},
                [](QByteArray &l, int n) { Put(l, 1, Digits(n, 3)); });
}

// A run heading, two records (the second padded with blanks) and the end line.
std::vector<QByteArray> TL5005Stored()
{
    return Race({"K   0001", "N00101200005234003N", "N00201300005300013N   ", "T1"}, [](QByteArray &l, int n) {
        // Columns 4 to 6 of a record are the start number; the heading and the end line have none
        // and stay as they are.
        if (l.startsWith('N'))
            Put(l, 4, Digits(n, 3));
    });
}

// Gives -1 for any other character, which the callers take as no report.
int LonginesChannel(char c)
{
    return c == '1' ? TZeitmeldung::Start : c == '2' ? TZeitmeldung::Zwischenzeit1 : c == '3' ? TZeitmeldung::Ziel : -1;
}

// hhmmssfff from `d` as a time of day.
bool LonginesTime(const char *d, double &t)
{
    // Puts the separators between the bare digits: "101552340" becomes "10:15:52.340".
    const char f[12] = {d[0], d[1], ':', d[2], d[3], ':', d[4], d[5], '.', d[6], d[7], d[8]};
    return Printed(f, 12, true, -1, t);
}

Out TL5005OnlineBoden(const char *p, qsizetype n)
{
    Out o;
    // Column 13 gives the kind and column 14 the channel: "F012101552340030" is number 12 at
    // 10:15:52.340 with kind 0 and channel 3, a finish time.
    if (Fits("F##\xA7#####\xA7\xA7\xA7\xA7\xA7\xA7\xA7", 16, p, n, false)) {
        const int nr = Number(p + 1, 3);
        if (nr <= 0)
            return o;
        quint8 kind;
        switch (p[13]) {
        case '0':
        case '1': kind = TZeitmeldung::Zeit; break;
        case '2': kind = TZeitmeldung::Disqualifiziert; break;
        case '3': kind = TZeitmeldung::NichtImZiel; break;
        case '4': kind = TZeitmeldung::Storno; break;
        default: return o;
        }
        const int channel = LonginesChannel(p[14]);
        double t = 0;
        // A time of zero is refused for a plain time alone; "F012000000000330" still reports
        // number 12 as NichtImZiel.
        if (channel < 0 || !LonginesTime(p + 4, t) || (t <= 0 && kind == TZeitmeldung::Zeit))
            return o;
        o.Add(Time(nr, kind, quint8(channel), t));
        return o;
    }
    // The short messages are exactly five bytes long; even a trailing blank makes them give
    // nothing.
    if (n != 5 || (p[0] != 'A' && p[0] != 'B' && p[0] != 'C' && p[0] != 'D') || !Fits("?##\xA7\xA7", 5, p, n, true))
        return o;
    const int nr = Number(p + 1, 3);
    if (nr <= 0)
        return o;
    switch (p[0]) {
    case 'A': o.Add(Time(nr, TZeitmeldung::NichtImZiel, TZeitmeldung::Ziel, 0)); break;
    case 'B': o.Add(Time(nr, TZeitmeldung::Disqualifiziert, TZeitmeldung::Ziel, 0)); break;
    case 'C': o.Add(Time(nr, TZeitmeldung::NichtGestartet, TZeitmeldung::Start, 0)); break;
    default:
        // Only D reaches this case, since the other letters were excluded above. "D0123" cancels
        // the finish of number 12; an unknown channel gives no report.
        if (const int channel = LonginesChannel(p[4]); channel >= 0)
            o.Add(Time(nr, TZeitmeldung::Storno, quint8(channel), 0));
    }
    return o;
}

struct TL5005Boden {
    bool inPrintout = false;
    int run = 0;
    bool ended = false;
};

// Split in two because a hex escape takes in every hex digit that follows: written together, the 3
// would become part of the escape instead of a character of its own.
constexpr char LonginesRecordT[] = "N##\xA7##\xA7#####\xA7\xA7\xA7\xA7\xA7"
                                   "3N";

Out TL5005StoredBoden(const char *p, qsizetype n, TL5005Boden &c)
{
    Out o;
    // Records count only between a heading and an end line. Outside of that an N line falls
    // through to the two tests below and gives nothing.
    if (c.inPrintout && n > 0 && p[0] == 'N') {
        if (!Padded(LonginesRecordT, 19, p, n)) {
            o.Add(Refused());
            return o;
        }
        const int nr = Number(p + 4, 3);
        if (nr < 0) {
            o.Add(Refused());
            return o;
        }
        // A record with another mark here is well formed but holds no time to report, so it is
        // skipped rather than refused.
        if (p[16] != '0' && p[16] != '1')
            return o;
        double t = 0;
        if (!LonginesTime(p + 7, t)) {
            o.Add(Refused());
            return o;
        }
        // A rank that cannot be read becomes 0 and does not cost the record; a start number that
        // cannot be read was refused above.
        if (t > 0)
            o.Add(Record(std::max(Number(p + 1, 3), 0), nr, c.run, t));
        return o;
    }
    // The literal is split before the 0 for the same reason as in the record's template. The digit
    // in column 7 is the run given to the records that follow: "K   0001" opens run 1.
    if (Fits("K###\xA7\xA7"
             "0\xA7",
             8, p, n, false)) {
        c.inPrintout = true;
        c.ended = false;
        c.run = p[7] - '0';
    } else if (Fits("T\xA7", 2, p, n, false)) {
        c.inPrintout = false;
        c.ended = true;
    }
    return o;
}

Pair TL5005OnlinePair()
{
    return {[](const QByteArray &l) { return Items(ParseLonginesOnlineLine(l, false)); },
            [](const QByteArray &l) { return TL5005OnlineBoden(l.constData(), l.size()); }};
}

Pair TL5005StoredPair()
{
    auto classement = std::make_shared<TLonginesClassement>();
    auto boden = std::make_shared<TL5005Boden>();
    return {[=](const QByteArray &l) { return Items(ParseLonginesClassementLine(l, false, *classement)); },
            [=](const QByteArray &l) { return TL5005StoredBoden(l.constData(), l.size(), *boden); }};
}

// Online lines and stored results in turn, half the lines each.
void BM_TL5005(benchmark::State &state)
{
    const auto online = TL5005Online();
    const auto stored = TL5005Stored();
    for (auto _ : state) {
        TLonginesClassement classement;
        for (size_t i = 0; i < online.size(); i += 2) {
            benchmark::DoNotOptimize(ParseLonginesOnlineLine(online[i], false));
            benchmark::DoNotOptimize(ParseLonginesClassementLine(stored[i / 2], false, classement));
        }
    }
}

void BM_TL5005Boden(benchmark::State &state)
{
    const auto online = TL5005Online();
    const auto stored = TL5005Stored();
    // The floor's loop reads the first half of the stored lines, so that half is what is checked.
    const std::vector<QByteArray> firstStored(stored.begin(), stored.begin() + qsizetype(stored.size() / 2));
    if (!Checked(state, TL5005OnlinePair, EveryOther(online, 0), 5)
        || !Checked(state, TL5005StoredPair, firstStored, 4))
        return;
    for (auto _ : state) {
        TL5005Boden classement;
        for (size_t i = 0; i < online.size(); i += 2) {
            benchmark::DoNotOptimize(TL5005OnlineBoden(online[i].constData(), online[i].size()));
            benchmark::DoNotOptimize(TL5005StoredBoden(stored[i / 2].constData(), stored[i / 2].size(), classement));
        }
    }
}

// The repetitions supply the median that main prints. The floors' names must stay the family's
// name followed by "Boden", since main builds them that way.
BENCHMARK(BM_TdC8000)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_TdC4000)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_TdC4000Boden)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_S3)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_S3Boden)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_S4)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_S4Boden)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_Comet)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_CometBoden)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_TL5005)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_TL5005Boden)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%d lines read by each family's line functions, median of the repetitions, against the floor of "
                "the same run:\n",
                kLines);
    std::printf("  %-44s %9.2f ms  (baseline)\n", "TdC 8000", MsOf(reporter, "BM_TdC8000"));
    const struct {
        const char *what, *name;
    } families[] = {{"TdC 4000, online and stored", "BM_TdC4000"},
                    {"S3", "BM_S3"},
                    {"S4", "BM_S4"},
                    {"Comet, online and stored", "BM_Comet"},
                    {"TL 5005, online and stored", "BM_TL5005"}};
    for (const auto &f : families) {
        const std::string what = std::string("  ") + f.what;
        // The last argument is the goal of twice the floor.
        PrintAgainstFloor(what.c_str(), MsOf(reporter, f.name), MsOf(reporter, std::string(f.name) + "Boden"), 2.0);
    }
    benchmark::Shutdown();
    return 0;
}
