#pragma once
// Shared by the device-line benchmarks: what a floor gives for a line, the plain reading of a
// line's fields it is written with, and the check that a floor gives the line functions' reports
// for every line of a race and for each of them with one character damaged, before it is measured
// (a floor that skips a shape check would pass damaged lines the line functions refuse).
#include "timing/devices/ComProt.h"

#include <QByteArray>
#include <QString>

#include <charconv>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace floorline {

// One report, with the numbers of a time report or of a stored record; the builders below set
// every field (a line's three places are left unset until used).
struct Report {
    bool record;  // a stored record; else an online time report
    bool refused; // a record's marks without its shape (the line is its text)
    int startNr;
    quint8 kind;
    quint8 channel;
    double time;
    int sequence;
    int run;
    quint8 finishFlag;
    double zielOhneStart;
};

// What one line gives: at most three reports, no heap.
struct Out {
    int n = 0;
    Report r[3];
    void Add(const Report &x) { r[n++] = x; }
};

inline Report Time(int startNr, quint8 kind, quint8 channel, double time)
{
    Report x{};
    x.startNr = startNr;
    x.kind = kind;
    x.channel = channel;
    x.time = time;
    return x;
}

inline Report Record(int sequence, int startNr, int run, double time, quint8 channel = TZeitmeldung::Ziel)
{
    Report x{};
    x.finishFlag = 1;
    x.record = true;
    x.sequence = sequence;
    x.startNr = startNr;
    x.run = run;
    x.time = time;
    x.channel = channel;
    return x;
}

inline Report Refused()
{
    Report x{};
    x.finishFlag = 1;
    x.record = x.refused = true;
    return x;
}

inline bool Digit(char c) { return c >= '0' && c <= '9'; }

// A template as the devices' units write them: '#' digit or blank, '\xA7' digit, '&' 1-9, '0' zero
// or blank, ':' colon or blank, '?' any, anything else itself; `count` bytes of it against the
// line's start, `whole`: the line is exactly that long.
inline bool Fits(const char *t, int count, const char *p, qsizetype n, bool whole)
{
    if (whole ? n != count : n < count)
        return false;
    for (int i = 0; i < count; ++i) {
        const char c = p[i], k = t[i];
        if (k == '?')
            continue;
        if (c == k) {
            if (k == '\xA7' || k == '&')
                return false;
            continue;
        }
        if (Digit(c)) {
            if (k == '#' || k == '\xA7' || (k == '&' && c != '0'))
                continue;
            return false;
        }
        if (c != ' ' || (k != '#' && k != '0' && k != ':'))
            return false;
    }
    return true;
}

// The whole template.
template<size_t N>
bool Fits(const char (&t)[N], const char *p, qsizetype n, bool whole)
{
    return Fits(t, int(N - 1), p, n, whole);
}

// Blanks around it dropped, at most nine digits and nothing else; `fallback` otherwise.
inline int Number(const char *p, qsizetype n, int fallback = -1)
{
    qsizetype a = 0, b = n;
    while (a < b && p[a] == ' ')
        ++a;
    while (b > a && p[b - 1] == ' ')
        --b;
    if (a == b || b - a > 9)
        return fallback;
    int v = 0;
    for (qsizetype i = a; i < b; ++i) {
        if (!Digit(p[i]))
            return fallback;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// Hours, minutes, the seconds' two characters and the decimals (at most `keep` of them, -1 all, and
// at most 12) as a fraction of the day.
inline bool Compose(int h, int m, char tens, char units, const char *dec, qsizetype ndec, int keep, double &t)
{
    if (h >= 24 || m >= 60)
        return false;
    char s[16] = {};
    int n = 0;
    if (tens != ' ')
        s[n++] = tens;
    s[n++] = units;
    qsizetype k = ndec < 12 ? ndec : 12;
    if (keep >= 0 && keep < k)
        k = keep;
    if (k > 0) {
        s[n++] = '.';
        for (qsizetype i = 0; i < k; ++i)
            s[n++] = dec[i];
    }
    double sec = 0;
    const auto r = std::from_chars(s, s + n, sec);
    if (r.ec != std::errc() || r.ptr != s + n || sec >= 60)
        return false;
    t = (h * 3600.0 + m * 60.0 + sec) / 86400.0;
    return true;
}

// "hh:mm:ss.fff": blanks only in front (a colon among them may be blank), digits after the point;
// `trailing` allows blanks after the decimals.
inline bool Printed(const char *f, qsizetype n, bool trailing, int keep, double &t)
{
    if (n < 9 || f[8] != '.')
        return false;
    bool lead = true;
    int v[8] = {};
    for (int i = 0; i < 8; ++i) {
        const char c = f[i];
        if (i == 2 || i == 5) {
            if (c != ':' && !(c == ' ' && lead))
                return false;
        } else if (c == ' ') {
            if (!lead)
                return false;
        } else if (Digit(c)) {
            v[i] = c - '0';
            lead = false;
        } else {
            return false;
        }
    }
    if (!Digit(f[7]))
        return false;
    qsizetype i = 9;
    while (i < n && Digit(f[i]))
        ++i;
    const qsizetype ndec = i - 9;
    if (trailing)
        while (i < n && f[i] == ' ')
            ++i;
    return i == n && Compose(v[0] * 10 + v[1], v[3] * 10 + v[4], f[6], f[7], f + 9, ndec, keep, t);
}

// "hhmmss" and its decimals, digits only.
inline bool Digits(const char *f, qsizetype n, int keep, double &t)
{
    if (n < 6)
        return false;
    for (qsizetype i = 0; i < n; ++i)
        if (!Digit(f[i]))
            return false;
    return Compose((f[0] - '0') * 10 + f[1] - '0', (f[2] - '0') * 10 + f[3] - '0', f[4], f[5], f + 6, n - 6, keep, t);
}

// --- the check ----------------------------------------------------------------------------------

// A line function and its floor, each with its own state, fresh.
struct Pair {
    using Command = std::function<std::vector<TTimeQueueItem>(const QByteArray &)>;
    using Floor = std::function<Out(const QByteArray &)>;
    using CommandEnd = std::function<std::vector<TTimeQueueItem>()>;
    using FloorEnd = std::function<std::vector<Report>()>;

    Pair(Command c, Floor f, CommandEnd ce = {}, FloorEnd fe = {})
        : command(std::move(c)), floor(std::move(f)), commandEnd(std::move(ce)), floorEnd(std::move(fe))
    { }

    Command command;
    Floor floor;
    // What a device that collects its records delivers at the end; empty for the others.
    CommandEnd commandEnd;
    FloorEnd floorEnd;
};

inline bool Same(const TTimeQueueItem &item, const Report &x, const QByteArray &line)
{
    if (const auto *m = std::get_if<TZeitmeldung>(&item))
        return !x.record && m->StartNr == x.startNr && m->Kind == x.kind && m->Channel == x.channel
            && m->Time == x.time;
    const auto &s = std::get<TClassementSatz>(item);
    if (x.refused)
        return s.Unlesbar == PrintableLine(line) && s.StartNr == 0 && s.Time == 0;
    return x.record && s.Unlesbar.isEmpty() && s.Sequence == x.sequence && s.StartNr == x.startNr && s.Run == x.run
        && s.Time == x.time && s.FinishFlag == x.finishFlag && s.Channel == x.channel
        && s.ZielOhneStart == x.zielOhneStart;
}

inline bool Same(const std::vector<TTimeQueueItem> &items, const Report *r, int n, const QByteArray &line)
{
    if (int(items.size()) != n)
        return false;
    for (int i = 0; i < n; ++i)
        if (!Same(items[size_t(i)], r[i], line))
            return false;
    return true;
}

// The lines in order through a fresh pair; the first line on which the two differ, or an empty text.
inline std::string Differs(const std::function<Pair()> &make, const std::vector<QByteArray> &lines)
{
    Pair p = make();
    for (const QByteArray &line : lines) {
        const Out o = p.floor(line);
        if (!Same(p.command(line), o.r, o.n, line))
            return "line '" + PrintableLine(line).toStdString() + "'";
    }
    if (p.commandEnd) {
        const std::vector<Report> end = p.floorEnd();
        if (!Same(p.commandEnd(), end.data(), int(end.size()), {}))
            return "what is delivered at the end";
    }
    return {};
}

// The race's lines and, for each of its first `kinds` lines, the race up to it and a little after
// with that line damaged at each place in turn (a letter, a digit, a blank).
inline std::string Disagreement(const std::function<Pair()> &make, const std::vector<QByteArray> &lines, int kinds)
{
    if (std::string d = Differs(make, lines); !d.empty())
        return d;
    for (size_t k = 0; k < size_t(kinds) && k < lines.size(); ++k)
        for (qsizetype at = 0; at < lines[k].size(); ++at)
            for (const char bad : {'x', '7', ' '}) {
                std::vector<QByteArray> run(lines.begin(), lines.begin() + qsizetype(std::min(lines.size(), k + 6)));
                if (run[k][at] == bad)
                    continue;
                run[k][at] = bad;
                if (std::string d = Differs(make, run); !d.empty())
                    return "damaged " + d;
            }
    return {};
}

} // namespace floorline
