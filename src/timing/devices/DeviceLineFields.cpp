#include "timing/devices/DeviceLineFields.h"

#include "core/TimeUtils.h"

#include <charconv>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A two-character field of digits or blanks without a blank after a digit; -1 otherwise.
int Pair(char a, char b)
{
    if (a == ' ')
        return b == ' ' ? 0 : IsDigit(b) ? b - '0' : -1;
    return IsDigit(a) && IsDigit(b) ? (a - '0') * 10 + (b - '0') : -1;
}

// The plain form only; false leaves the field to ParseDeviceTime.
bool Plain(QByteArrayView f, double &time)
{
    // ParseDeviceTime reads the seconds from at most ten characters.
    const qsizetype end = std::min<qsizetype>(f.size(), 16);
    const int hours = Pair(f[0], f[1]);
    const int minutes = Pair(f[3], f[4]);
    if (hours < 0 || minutes < 0 || !IsDigit(f[7]) || !(f[6] == ' ' || IsDigit(f[6])))
        return false;
    char number[16];
    int n = 0;
    if (f[6] != ' ')
        number[n++] = f[6];
    number[n++] = f[7];
    number[n++] = '.';
    qsizetype i = 9;
    while (i < end && IsDigit(f[i]))
        number[n++] = f[i++];
    if (i == 9)
        return false;
    while (i < end && f[i] == ' ')
        ++i;
    if (i != end)
        return false;
    double seconds = 0;
    const auto read = std::from_chars(number, number + n, seconds);
    if (read.ec != std::errc() || read.ptr != number + n)
        return false;
    if (hours >= 24 || minutes >= 60 || seconds >= 60)
        return false;
    time = (hours * 3600.0 + minutes * 60.0 + seconds) / 86400.0;
    return true;
}

} // namespace

bool ReadDeviceTime(QByteArrayView field, double &time, QString &why)
{
    if (field.size() >= 9 && Plain(field, time))
        return true;
    try {
        time = ParseDeviceTime(QString::fromLatin1(field));
        return true;
    } catch (const std::exception &e) {
        why = QStringLiteral("time not readable: %1").arg(QString::fromUtf8(e.what()));
        return false;
    }
}

bool MatchBytes(QStringView templ, QByteArrayView line)
{
    if (line.size() < templ.size())
        return false;
    for (qsizetype i = 0; i < templ.size(); ++i) {
        const char16_t t = templ[i].unicode();
        const char c = line[i];
        bool ok;
        switch (t) {
        case u'#': ok = IsDigit(c) || c == ' '; break;
        case TemplateDigit.unicode(): ok = IsDigit(c); break;
        case u'&': ok = c >= '1' && c <= '9'; break;
        case u'0': ok = c == '0' || c == ' '; break;
        case u':': ok = c == ':' || c == ' '; break;
        case u'?': ok = true; break;
        default: ok = char16_t(uchar(c)) == t; break;
        }
        if (!ok)
            return false;
    }
    return true;
}

int NumberOf(QByteArrayView digits)
{
    qsizetype from = 0, to = digits.size();
    while (from < to && digits[from] == ' ')
        ++from;
    while (to > from && digits[to - 1] == ' ')
        --to;
    if (from == to || to - from > 9)
        return -1;
    int n = 0;
    for (qsizetype i = from; i < to; ++i) {
        if (!IsDigit(digits[i]))
            return -1;
        n = n * 10 + (digits[i] - '0');
    }
    return n;
}
