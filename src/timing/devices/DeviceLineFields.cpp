#include "timing/devices/DeviceLineFields.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr double SecondsInDay = 86400.0;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(QByteArrayView s) { return std::all_of(s.begin(), s.end(), IsDigit); }

int TwoDigits(char a, char b) { return (a - '0') * 10 + (b - '0'); }

// The hours and minutes of "hh:mm:ss": digits and colons, blanks only in front of the whole time
// (colons among them may be blank too). A blank after a digit is a lost character: read as a
// shorter field it would give another, plausible time.
bool ClockFields(QByteArrayView f, int &hours, int &minutes)
{
    bool leading = true;
    int value[8] = {};
    for (int i = 0; i < 8; ++i) {
        const char c = f[i];
        if (i == 2 || i == 5) {
            if (c != ':' && !(c == ' ' && leading))
                return false;
        } else if (c == ' ') {
            if (!leading)
                return false;
        } else if (IsDigit(c)) {
            value[i] = c - '0';
            leading = false;
        } else {
            return false;
        }
    }
    if (!IsDigit(f[7]))
        return false;
    hours = value[0] * 10 + value[1];
    minutes = value[3] * 10 + value[4];
    return true;
}

// The time from its fields: the seconds' tens (a blank or a digit), units and decimals are read as
// the decimal text they are, so that they give the same double as the time written out.
bool Compose(int hours, int minutes, char tens, char units, QByteArrayView decimals, int keepDecimals, double &time)
{
    if (hours < 0 || minutes < 0 || hours >= 24 || minutes >= 60)
        return false;
    char number[16];
    int n = 0;
    if (tens != ' ')
        number[n++] = tens;
    number[n++] = units;
    qsizetype keep = std::min<qsizetype>(decimals.size(), 12);
    if (keepDecimals >= 0)
        keep = std::min<qsizetype>(keep, keepDecimals);
    if (keep > 0) {
        number[n++] = '.';
        for (qsizetype i = 0; i < keep; ++i)
            number[n++] = decimals[i];
    }
    double seconds = 0;
    const auto read = std::from_chars(number, number + n, seconds);
    if (read.ec != std::errc() || read.ptr != number + n || seconds >= 60)
        return false;
    time = (hours * 3600.0 + minutes * 60.0 + seconds) / SecondsInDay;
    return true;
}

// "hh:mm:ss.fff": the clock fields, a point and nothing but digits after it; `trailingBlanks`
// allows blanks after the decimals, where a device pads a field to its width.
bool Printed(QByteArrayView f, bool trailingBlanks, int keepDecimals, double &time)
{
    int hours = 0, minutes = 0;
    if (f.size() < 9 || !ClockFields(f, hours, minutes) || f[8] != '.')
        return false;
    qsizetype i = 9;
    while (i < f.size() && IsDigit(f[i]))
        ++i;
    const QByteArrayView decimals = f.sliced(9, i - 9);
    if (trailingBlanks)
        while (i < f.size() && f[i] == ' ')
            ++i;
    return i == f.size() && Compose(hours, minutes, f[6], f[7], decimals, keepDecimals, time);
}

bool Digits(QByteArrayView f, int keepDecimals, double &time)
{
    return f.size() >= 6 && AllDigits(f)
        && Compose(TwoDigits(f[0], f[1]), TwoDigits(f[2], f[3]), f[4], f[5], f.sliced(6), keepDecimals, time);
}

} // namespace

TZeitmeldung Meldung(int startNr, quint8 kind, quint8 channel, double time)
{
    TZeitmeldung m;
    m.StartNr = startNr;
    m.Kind = kind;
    m.Channel = channel;
    m.Time = time;
    return m;
}

bool StartNrOk(int &startNr, const TZeilenKontext &k)
{
    if (startNr > 0)
        return true;
    if (!k.szeMode)
        return false;
    startNr = 0;
    return true;
}

TDriverConfig DeviceLine(TDriverConfig config, int baud, int dataBits, TSerialPortSettings::StopBits stopBits)
{
    config.line.baudRate = baud;
    config.line.dataBits = dataBits;
    config.line.stopBits = stopBits;
    return config;
}

QByteArrayView WithoutPadding(QByteArrayView line)
{
    qsizetype n = line.size();
    while (n > 0 && line[n - 1] == ' ')
        --n;
    return line.first(n);
}

bool MatchBytes(QByteArrayView templ, QByteArrayView line, TTemplateFit fit)
{
    if (fit == TTemplateFit::WholeLine ? line.size() != templ.size() : line.size() < templ.size())
        return false;
    if (fit == TTemplateFit::PaddedLine && WithoutPadding(line).size() > templ.size())
        return false;
    for (qsizetype i = 0; i < templ.size(); ++i) {
        const char c = line[i];
        bool ok;
        switch (templ[i]) {
        case '#': ok = IsDigit(c) || c == ' '; break;
        case TemplateDigitByte: ok = IsDigit(c); break;
        case '&': ok = c >= '1' && c <= '9'; break;
        case '0': ok = c == '0' || c == ' '; break;
        case ':': ok = c == ':' || c == ' '; break;
        case '?': ok = true; break;
        default: ok = c == templ[i]; break;
        }
        if (!ok)
            return false;
    }
    return true;
}

bool ReadDeviceTime(QByteArrayView field, double &time, QString &why, TTimeForm form, int keepDecimals)
{
    const bool read = form == TTimeForm::Digits ? Digits(field, keepDecimals, time)
                                                : Printed(field, form == TTimeForm::Shared, keepDecimals, time);
    if (read)
        return true;
    why = QStringLiteral("time not readable: '%1'").arg(QString::fromLatin1(field));
    return false;
}

int FieldNumber(QByteArrayView field, int fallback)
{
    qsizetype from = 0, to = field.size();
    while (from < to && field[from] == ' ')
        ++from;
    while (to > from && field[to - 1] == ' ')
        --to;
    if (from == to || to - from > 9)
        return fallback;
    int n = 0;
    for (qsizetype i = from; i < to; ++i) {
        if (!IsDigit(field[i]))
            return fallback;
        n = n * 10 + (field[i] - '0');
    }
    return n;
}
