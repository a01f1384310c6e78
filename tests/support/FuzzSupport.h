#pragma once
// Seeded mutations of a valid file for the fuzz tests of the readers. Every input follows from
// the seed and its number, so a failing one can be made again and looked at.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QTest>

#include <algorithm>
#include <ctime>
#include <iterator>
#include <random>

#ifndef TORVANA_FUZZ_ITERATIONS
#define TORVANA_FUZZ_ITERATIONS 300
#endif

namespace Fuzz {

// Inputs per reader: TORVANA_FUZZ_ITERATIONS from the environment, else the build's number
// (a few thousand in the sanitizer build, a few hundred in the plain one).
inline int Iterations()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("TORVANA_FUZZ_ITERATIONS", &ok);
    return ok && n > 0 ? n : TORVANA_FUZZ_ITERATIONS;
}

// Inputs of one of the five kinds of TORVANA_FUZZ_KINDS.
inline int KindInputs() { return std::max(1, Iterations() / 5); }

// The seed of one input: each input can be made alone.
inline quint32 Seed(quint32 reader, int kind, int input)
{
    return reader * 2654435761u + quint32(kind) * 40503u + quint32(input);
}

// One input may take this much processor time, sanitizers included; more is a hang. Processor
// time, not wall time: a disk slowed by a busy machine (files are synced) is no hang.
constexpr qint64 kInputLimitMs = 2000;

class TInputClock {
public:
    qint64 ElapsedMs() const { return qint64(std::clock() - m_start) * 1000 / CLOCKS_PER_SEC; }

private:
    std::clock_t m_start = std::clock();
};

enum class TMutation { Flip, Cut, Repeat, Count, Mixed };

// A little-endian count or length of the format at a fixed place.
struct TCountField {
    int offset;
    int size; // 1, 2 or 4 bytes
};

// The four kinds and their mix as five test functions of a reader `void name(int kind)`, declared
// among the private slots. Not data rows: Qt Test's watchdog times a function with all its rows,
// and a reader's thousands of inputs in the sanitizer build must stay far below it.
#define TORVANA_FUZZ_KINDS(name)                                                                                       \
    void name##_bytesFlipped() { name(int(Fuzz::TMutation::Flip)); }                                                   \
    void name##_cut() { name(int(Fuzz::TMutation::Cut)); }                                                             \
    void name##_repeated() { name(int(Fuzz::TMutation::Repeat)); }                                                     \
    void name##_countsChanged() { name(int(Fuzz::TMutation::Count)); }                                                 \
    void name##_mixed() { name(int(Fuzz::TMutation::Mixed)); }

class TMutator {
public:
    // counts: the format's count fields; without them a count mutation rewrites a number of a
    // text format, or any four bytes of a binary one.
    explicit TMutator(quint32 seed, QList<TCountField> counts = {}, bool text = false)
        : m_rng(seed), m_counts(std::move(counts)), m_text(text)
    { }

    QByteArray Mutate(const QByteArray &valid, TMutation kind)
    {
        QByteArray d = valid;
        if (kind == TMutation::Mixed) {
            const int steps = Below(3) + 2;
            for (int i = 0; i < steps; ++i)
                Apply(d, TMutation(Below(4)));
        } else {
            Apply(d, kind);
        }
        return d;
    }

    int Below(int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

private:
    void Apply(QByteArray &d, TMutation kind)
    {
        switch (kind) {
        case TMutation::Flip: Flip(d); break;
        case TMutation::Cut: Cut(d); break;
        case TMutation::Repeat: Repeat(d); break;
        case TMutation::Count: Count(d); break;
        case TMutation::Mixed: break;
        }
    }

    void Flip(QByteArray &d)
    {
        if (d.isEmpty())
            return;
        static const char special[] = {'\0', '\xFF', '\t', '\r', '\n', '"', ';', '[', ']', '=', '<', '&', '\x80'};
        const int n = Below(8) + 1;
        for (int i = 0; i < n; ++i) {
            const int at = Below(int(d.size()));
            switch (Below(3)) {
            case 0: d[at] = char(d[at] ^ (1 << Below(8))); break;
            case 1: d[at] = char(Below(256)); break;
            default: d[at] = special[Below(int(sizeof special))]; break;
            }
        }
    }

    void Cut(QByteArray &d)
    {
        if (d.isEmpty())
            return;
        const int at = Below(int(d.size()));
        if (Below(2) == 0)
            d.truncate(at); // the end lost
        else
            d.remove(at, Below(int(d.size()) - at) + 1); // a piece lost
    }

    void Repeat(QByteArray &d)
    {
        if (d.isEmpty())
            return;
        const int from = Below(int(d.size()));
        const int len = std::min(int(d.size()) - from, Below(Below(2) ? 16 : 512) + 1);
        const QByteArray piece = d.mid(from, len);
        const int times = Below(4) + 1;
        const int at = Below(2) ? from + len : Below(int(d.size()) + 1);
        d.insert(at, piece.repeated(times));
    }

    void Count(QByteArray &d)
    {
        if (m_text) {
            Number(d);
            return;
        }
        TCountField f{0, 4};
        if (!m_counts.isEmpty() && Below(4) != 0)
            f = m_counts.at(Below(int(m_counts.size())));
        else if (d.size() >= 4)
            f = {Below(int(d.size()) - 3), 4};
        if (f.offset + f.size > d.size())
            return;
        quint64 old = 0;
        for (int i = 0; i < f.size; ++i)
            old |= quint64(quint8(d[f.offset + i])) << (8 * i);
        const quint64 max = f.size >= 8 ? ~quint64(0) : (quint64(1) << (8 * f.size)) - 1;
        const quint64 choices[] = {0,        1,   old + 1, old - 1,     old * 2,
                                   old * 16, max, max / 2, max / 2 + 1, quint64(Below(1 << 16))};
        const quint64 v = choices[Below(int(std::size(choices)))] & max;
        for (int i = 0; i < f.size; ++i)
            d[f.offset + i] = char((v >> (8 * i)) & 0xFF);
    }

    // A run of digits of a text format becomes a number no valid file holds.
    void Number(QByteArray &d)
    {
        QList<QPair<int, int>> runs;
        for (int i = 0; i < d.size();) {
            if (d[i] >= '0' && d[i] <= '9') {
                int j = i;
                while (j < d.size() && d[j] >= '0' && d[j] <= '9')
                    ++j;
                runs.append({i, j - i});
                i = j;
            } else {
                ++i;
            }
        }
        if (runs.isEmpty()) {
            Flip(d);
            return;
        }
        static const char *const values[] = {"0",
                                             "-1",
                                             "99999999999999999999",
                                             "2147483648",
                                             "-2147483649",
                                             "1e308",
                                             "-1e308",
                                             "nan",
                                             "inf",
                                             "0x7FFFFFFF",
                                             "",
                                             "4294967295",
                                             "1,5",
                                             "00000000000000000000000000000001"};
        const auto run = runs.at(Below(int(runs.size())));
        d.replace(run.first, run.second, values[Below(int(std::size(values)))]);
    }

    std::mt19937 m_rng;
    QList<TCountField> m_counts;
    bool m_text;
};

// How to make one input again: TMutator(Seed(reader, kind, input)).Mutate(valid, kind).
inline QByteArray Recipe(quint32 reader, int kind, int input)
{
    return QByteArray("input ") + QByteArray::number(input) + " (seed " + QByteArray::number(Seed(reader, kind, input))
        + ")";
}

} // namespace Fuzz
