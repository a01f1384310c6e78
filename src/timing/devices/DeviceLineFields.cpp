#include "timing/devices/DeviceLineFields.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr double SecondsPerDay = 86400.0;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(QByteArrayView s) { return std::all_of(s.begin(), s.end(), IsDigit); }

int TwoDigits(const char *s) { return (s[0] - '0') * 10 + (s[1] - '0'); }

// Seconds "ss.fff" read as the decimal text they are, so that they give the same double as the
// time written out.
bool ReadSeconds(QByteArrayView text, double &seconds)
{
    const char *begin = text.data();
    const char *end = begin + text.size();
    while (begin < end && *begin == ' ')
        ++begin;
    if (begin == end || !IsDigit(*begin))
        return false;
    const auto [at, ec] = std::from_chars(begin, end, seconds, std::chars_format::fixed);
    return ec == std::errc() && at == end;
}

} // namespace

bool MatchLine(QByteArrayView templ, QByteArrayView line)
{
    if (templ.size() != line.size())
        return false;
    for (qsizetype i = 0; i < templ.size(); ++i) {
        const char t = templ[i];
        const char c = line[i];
        bool ok;
        switch (t) {
        case '#': ok = IsDigit(c) || c == ' '; break;
        case '\xA7': ok = IsDigit(c); break;
        case ':': ok = c == ':' || c == ' '; break;
        case '?': ok = true; break;
        default: ok = c == t; break;
        }
        if (!ok)
            return false;
    }
    return true;
}

bool ReadClockDigits(QByteArrayView hhmmss, QByteArrayView decimals, int keepDecimals, double &time)
{
    if (hhmmss.size() != 6 || !AllDigits(hhmmss) || !AllDigits(decimals))
        return false;
    const int h = TwoDigits(hhmmss.data());
    const int m = TwoDigits(hhmmss.data() + 2);
    if (h >= 24 || m >= 60 || TwoDigits(hhmmss.data() + 4) >= 60)
        return false;
    char buf[16];
    const qsizetype keep = std::clamp<qsizetype>(keepDecimals, 0, std::min<qsizetype>(decimals.size(), 12));
    buf[0] = hhmmss[4];
    buf[1] = hhmmss[5];
    buf[2] = '.';
    std::copy_n(decimals.data(), keep, buf + 3);
    buf[3 + keep] = '0';
    double seconds = 0;
    if (!ReadSeconds(QByteArrayView(buf, 4 + keep), seconds))
        return false;
    time = (h * 3600.0 + m * 60.0 + seconds) / SecondsPerDay;
    return true;
}

bool ReadDeviceClock(QByteArrayView text, double &time)
{
    if (text.size() < 9)
        return false;
    // A blank after a digit is a garbled field: read as a number it would shift the time.
    for (const qsizetype pos : {0, 3, 6}) {
        if (text[pos] != ' ' && text[pos + 1] == ' ')
            return false;
    }
    const auto field = [&](qsizetype at) {
        int v = 0;
        for (qsizetype i = at; i < at + 2; ++i) {
            if (text[i] == ' ')
                continue;
            if (!IsDigit(text[i]))
                return -1;
            v = v * 10 + (text[i] - '0');
        }
        return v;
    };
    const int h = field(0);
    const int m = field(3);
    char buf[32];
    const qsizetype n = std::min<qsizetype>(text.size() - 6, qsizetype(sizeof buf));
    std::copy_n(text.data() + 6, n, buf);
    buf[2] = '.';
    double seconds = 0;
    if (h < 0 || m < 0 || h >= 24 || m >= 60 || !ReadSeconds(QByteArrayView(buf, n), seconds) || seconds >= 60)
        return false;
    time = (h * 3600.0 + m * 60.0 + seconds) / SecondsPerDay;
    return true;
}

int FieldNumber(QByteArrayView field, int fallback)
{
    qsizetype b = 0, e = field.size();
    while (b < e && field[b] == ' ')
        ++b;
    while (e > b && field[e - 1] == ' ')
        --e;
    if (b == e || e - b > 9)
        return fallback;
    int v = 0;
    for (qsizetype i = b; i < e; ++i) {
        if (!IsDigit(field[i]))
            return fallback;
        v = v * 10 + (field[i] - '0');
    }
    return v;
}

TZeilenErgebnis LineIgnored(const QString &why)
{
    TZeilenErgebnis z;
    z.ignored = why;
    return z;
}
