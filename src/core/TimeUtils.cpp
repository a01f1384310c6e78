#include "core/TimeUtils.h"

#include "core/Disziplinen.h"
#include "core/Settings.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace {

constexpr double SecondsPerDay = 86400.0;

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Decimals in use, kept where the integer arithmetic below cannot overflow.
int timeDecimals(TZeitGenauigkeit g) { return std::clamp(g.dezimalen, 0, 9); }

qint64 pow10(int n)
{
    qint64 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

// A number as the program's typed and device texts hold it: optional blanks, sign, digits with
// at most one `separator`, an optional exponent, optional blanks. At least one digit.
bool parseNumber(QStringView text, QChar separator, double &out)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    QString c; // the number in C notation for QString::toDouble, which ignores the locale
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        c += text[i++];
    int digits = 0;
    while (i < n && isAsciiDigit(text[i])) {
        c += text[i++];
        ++digits;
    }
    if (i < n && text[i] == separator) {
        c += u'.';
        ++i;
        while (i < n && isAsciiDigit(text[i])) {
            c += text[i++];
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        c += u'e';
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            c += text[i++];
        int expDigits = 0;
        while (i < n && isAsciiDigit(text[i])) {
            c += text[i++];
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    while (i < n && text[i] == u' ')
        ++i;
    if (i != n)
        return false;
    bool ok = false;
    out = c.toDouble(&ok);
    return ok && std::isfinite(out);
}

double floatOrThrow(const QString &text, QChar separator)
{
    double v = 0;
    if (!parseNumber(text, separator, v))
        throw EConvertError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(text));
    return v;
}

// Leading blanks, an optional sign and decimal digits, nothing behind; `def` otherwise.
int intDef(QStringView text, int def)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    if (i == text.size())
        return def;
    qint64 v = 0;
    for (; i < text.size(); ++i) {
        if (!isAsciiDigit(text[i]))
            return def;
        v = v * 10 + (text[i].unicode() - u'0');
        if (v > 0x7fffffff)
            return def;
    }
    return int(negative ? -v : v);
}

QString zeroPadded(qint64 value, int width) { return QString::number(value).rightJustified(width, u'0'); }

// Seconds of the day of t (whole days dropped), as a count of 1/10^decimals s. Rounding the whole
// count at once lets a fraction of .99996 s carry into the seconds.
qint64 dayUnits(double t, int decimals)
{
    const double s = (t - std::trunc(t)) * SecondsPerDay;
    return std::llround(s * double(pow10(decimals)));
}

const QDate &epoch()
{
    static const QDate d(1899, 12, 30);
    return d;
}

} // namespace

TZeitGenauigkeit ZeitGenauigkeit(const TSettings &settings) { return {settings.TimeDecimals}; }

QString FormatZeit(double t, TZeitGenauigkeit genauigkeit, int keepLast, int padWidth, int decimals, bool showZero)
{
    if (!(t >= 0) || !std::isfinite(t) || (t == 0 && !showZero))
        return {};
    const int td = timeDecimals(genauigkeit);
    if (decimals == 0)
        decimals = genauigkeit.dezimalen;

    const qint64 scale = pow10(td);
    const qint64 units = dayUnits(t, td);
    const qint64 secs = units / scale;

    // Built from the right in a buffer of its own: a ranking formats a few times per row.
    constexpr int kSize = 64;
    char16_t buf[kSize];
    int pos = kSize;
    const auto size = [&] { return kSize - pos; };
    const auto prependNumber = [&](qint64 value, int width) {
        int n = 0;
        do {
            buf[--pos] = char16_t(u'0' + value % 10);
            value /= 10;
            ++n;
        } while (value > 0);
        for (; n < width; ++n)
            buf[--pos] = u'0';
    };
    if (decimals >= 1 && td >= 1) {
        const int shown = std::min(decimals, td);
        prependNumber((units % scale) / pow10(td - shown), shown);
        buf[--pos] = TimeDecimalSeparator.unicode();
    }

    // A one-digit field is widened to two while the padding still asks for more than the field
    // and its separator; the width is chosen on the text before the field and its ":".
    const auto field = [&](qint64 value, int width, bool colon) {
        if (padWidth > 0 && width == 1 && padWidth > size() + 2)
            width = 2;
        if (colon)
            buf[--pos] = u':';
        prependNumber(value, width);
    };
    field(secs % 60, secs >= 60 ? 2 : 1, false);

    qint64 m = secs / 60;
    if (m > 0 || (padWidth > 0 && padWidth > size())) {
        field(m % 60, m >= 60 ? 2 : 1, true);
        m = secs / 3600;
        if (m > 0 || (padWidth > 0 && padWidth > size()))
            field(m, m > 9 ? 2 : 1, true);
    }

    if (keepLast > 0 && size() > keepLast)
        pos = kSize - keepLast;
    return QString(reinterpret_cast<const QChar *>(buf + pos), size());
}

double ZeitGezeigt(double t, TZeitGenauigkeit genauigkeit, int decimals)
{
    if (!(t >= 0) || !std::isfinite(t))
        return t;
    const int td = timeDecimals(genauigkeit);
    if (decimals == 0)
        decimals = genauigkeit.dezimalen;
    const int shown = decimals >= 1 ? std::min(decimals, td) : 0;
    const qint64 cut = pow10(td - shown);
    const qint64 units = dayUnits(t, td) / cut * cut;
    return std::trunc(t) + double(units) / double(pow10(td)) / SecondsPerDay;
}

QString TimeToHHMMSS(double t, TZeitGenauigkeit genauigkeit)
{
    if (!std::isfinite(t))
        return {};
    const int td = timeDecimals(genauigkeit);
    const qint64 scale = pow10(td);
    const qint64 units = dayUnits(std::fabs(t), td);
    const qint64 secs = units / scale;
    const qint64 hhmmss = (secs / 3600) * 10000 + ((secs / 60) % 60) * 100 + secs % 60;
    QString r = QString::number(hhmmss);
    if (td > 0)
        r += TimeDecimalSeparator + zeroPadded(units % scale, td);
    return r;
}

namespace {

// What was typed, in the one form the readings below take: digits with at most one decimal comma.
struct TEingabeForm {
    QString ziffern;
    bool felder = false; // typed with ":": each field was given, none is left out
    bool ok = true;      // false: no such form (a field empty or of more than two digits)
};

// "." is the decimal comma as well; ":" ends a field of one or two digits ("1:5,2" is 105,2). A run
// time's four digits typed without any separator are seconds and hundredths ("4512" is 45,12 s,
// leading zeros aside): a run of 30 s to 3 min is read off a stopwatch that way.
TEingabeForm eingabeForm(const QString &text, TZeitEingabe art)
{
    // Trimmed first: trailing blanks counted as decimals would turn into a blank inside the number.
    TEingabeForm f;
    QString s = text.trimmed();
    s.replace(u'.', TimeDecimalSeparator);
    const qsizetype komma = s.indexOf(TimeDecimalSeparator);
    const QStringView ganz = QStringView(s).left(komma < 0 ? s.size() : komma);
    if (ganz.contains(u':')) {
        const QList<QStringView> teile = ganz.split(u':');
        f.felder = true;
        f.ok = teile.size() <= 3;
        for (qsizetype i = 0; f.ok && i < teile.size(); ++i) {
            f.ok = !teile[i].isEmpty() && teile[i].size() <= 2;
            f.ziffern += i == 0 ? teile[i].toString() : teile[i].toString().rightJustified(2, u'0');
        }
        f.ziffern += QStringView(s).mid(ganz.size());
        return f;
    }
    f.ziffern = s;
    if (art != TZeitEingabe::Laufzeit || komma >= 0 || !std::all_of(s.begin(), s.end(), isAsciiDigit))
        return f;
    qsizetype first = 0;
    while (first < s.size() && s[first] == u'0')
        ++first;
    if (s.size() - first == 4)
        f.ziffern = s.left(s.size() - 2) + TimeDecimalSeparator + s.right(2);
    return f;
}

} // namespace

double ParseTimeInput(const QString &text, TZeitGenauigkeit genauigkeit, TZeitEingabe art)
{
    const TEingabeForm f = eingabeForm(text, art);
    if (!f.ok)
        throw EConvertError(QStringLiteral("'%1' ist keine gültige Zeit").arg(text));
    QString s = f.ziffern;
    if (s.isEmpty())
        s = QStringLiteral("0");
    const int td = std::max(0, genauigkeit.dezimalen);
    const qsizetype i = s.indexOf(TimeDecimalSeparator);
    if (i >= 0 && s.size() - i - 1 > td) {
        for (qsizetype k = i + 1 + td; k < s.size(); ++k)
            s[k] = u'0';
    }
    const double x = floatOrThrow(s, TimeDecimalSeparator);
    const double whole = std::trunc(x);
    if (std::fabs(whole) > 1e15)
        throw EConvertError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(s));
    const qint64 n = qint64(whole);
    return (double((n / 10000) * 3600 + ((n / 100) % 100) * 60 + n % 100) + (x - whole)) / SecondsPerDay;
}

TZeitEingabeFehler TimeInputFehler(const QString &text, TZeitEingabe art)
{
    const TEingabeForm f = eingabeForm(text, art);
    if (!f.ok)
        return TZeitEingabeFehler::Zeichen;
    QString s = f.ziffern;
    if (s.isEmpty())
        s = QStringLiteral("0");
    qsizetype sep = -1;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (isAsciiDigit(s[i]))
            continue;
        if (s[i] != TimeDecimalSeparator || sep >= 0 || i == 0)
            return TZeitEingabeFehler::Zeichen;
        sep = i;
    }
    qsizetype p = (sep >= 0 ? sep : s.size()) - 1; // last digit before the separator

    // Takes the one or two digits ending at p and moves p in front of them.
    auto take = [&]() {
        int v = s[p].unicode() - u'0';
        --p;
        if (p >= 0) {
            v += 10 * (s[p].unicode() - u'0');
            --p;
        }
        return v;
    };
    if (take() >= 60) {
        // A run time's seconds from 60 stand alone: "1:63" is a slip, not 2:03.
        const bool alone = !f.felder && std::all_of(s.begin(), s.begin() + (p + 1), [](QChar c) { return c == u'0'; });
        return art != TZeitEingabe::Tageszeit && alone ? TZeitEingabeFehler::Keiner : TZeitEingabeFehler::Sekunden;
    }
    if (p < 0)
        return TZeitEingabeFehler::Keiner;
    if (take() >= 60)
        return TZeitEingabeFehler::Minuten;
    if (p < 0)
        return TZeitEingabeFehler::Keiner;
    return take() < 24 ? TZeitEingabeFehler::Keiner : TZeitEingabeFehler::Stunden;
}

double ParseDeviceTime(const QString &text)
{
    if (text.size() < 9)
        throw EConvertError(QStringLiteral("'%1' ist keine gültige Zeit").arg(text));
    // A blank after a digit is a garbled field: read as a number it would shift the time. Hours and
    // minutes are digits or leading blanks; anything else would be read as 0.
    for (int pos : {0, 3, 6}) {
        if (text[pos] != u' ' && text[pos + 1] == u' ')
            throw EConvertError(QStringLiteral("'%1' ist keine gültige Zeit").arg(text));
    }
    for (int pos : {0, 1, 3, 4}) {
        if (text[pos] != u' ' && !isAsciiDigit(text[pos]))
            throw EConvertError(QStringLiteral("'%1' ist keine gültige Zeit").arg(text));
    }
    QString s = text;
    s[8] = TimeDecimalSeparator;
    const double seconds = floatOrThrow(s.mid(6, 10), TimeDecimalSeparator);
    const int minutes = intDef(QStringView(s).mid(3, 2), 0);
    const int hours = intDef(QStringView(s).mid(0, 2), 0);
    if (hours < 0 || hours >= 24 || minutes < 0 || minutes >= 60 || seconds < 0 || seconds >= 60)
        throw EConvertError(QStringLiteral("'%1' ist keine gültige Zeit").arg(text));
    return (hours * 3600.0 + minutes * 60.0 + seconds) / SecondsPerDay;
}

int ZeitDezimalen(int disziplin) { return disziplin == DzNordicBlading ? 1 : 2; }

int ZeitDezimalen(int disziplin, int timeDecimals) { return std::min(ZeitDezimalen(disziplin), timeDecimals); }

int ZeitDezimalenKombi(int n, const std::array<bool, 6> &kombiDisziplinen)
{
    int count = 0;
    for (int d = 0; d < int(kombiDisziplinen.size()); ++d) {
        if (kombiDisziplinen[d] && ++count == n)
            return ZeitDezimalen(d);
    }
    return 2;
}

int ZeitDezimalenKombiMax(int disziplin, bool kombination, const std::array<bool, 6> &kombiDisziplinen)
{
    int r = ZeitDezimalen(disziplin);
    if (kombination) {
        for (int d = 0; d < int(kombiDisziplinen.size()); ++d) {
            if (kombiDisziplinen[size_t(d)])
                r = std::max(r, ZeitDezimalen(d));
        }
    }
    return r;
}

bool MatchTemplate(const QString &templ, const QString &line)
{
    if (templ.size() != line.size())
        return false;
    for (qsizetype i = 0; i < templ.size(); ++i) {
        const QChar t = templ[i];
        const QChar c = line[i];
        bool ok;
        switch (t.unicode()) {
        case u'#': ok = isAsciiDigit(c) || c == u' '; break;
        case TemplateDigit.unicode(): ok = isAsciiDigit(c); break;
        case u'&': ok = c >= u'1' && c <= u'9'; break;
        case u'0': ok = c == u'0' || c == u' '; break;
        case u':': ok = c == u':' || c == u' '; break;
        case u'?': ok = true; break;
        default: ok = c == t; break;
        }
        if (!ok)
            return false;
    }
    return true;
}

namespace {

// A date typed without a year means the one nearest to today: in December "10.1" is next January.
// The nearest lies within half a year; only 29 February can miss it, and then there is none.
QDate NearestDate(int day, int month, const QDate &today)
{
    QDate best;
    qint64 bestDistance = 0;
    for (int year = today.year() - 1; year <= today.year() + 1; ++year) {
        const QDate candidate(year, month, day);
        if (!candidate.isValid())
            continue;
        const qint64 distance = std::abs(today.daysTo(candidate));
        // Of two equally near, the coming one (the years rise).
        if (!best.isValid() || distance <= bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best.isValid() && bestDistance <= 184 ? best : QDate();
}

} // namespace

QString CompleteDate(const QString &text) { return CompleteDate(text, QDate::currentDate()); }

QString CompleteDate(const QString &text, const QDate &today)
{
    auto field = [&](int pos, int len) { return intDef(QStringView(text).mid(pos, len).trimmed(), 0); };
    const int day = field(0, 2);
    int month = field(3, 2);
    int year = field(6, 4);
    if (day <= 0 || (month == 0 && year != 0))
        return BlankDateMask;
    if (month == 0)
        month = today.month();
    if (year == 0) {
        const QDate nearest = NearestDate(day, month, today);
        if (!nearest.isValid())
            return BlankDateMask;
        year = nearest.year();
    }
    if (year < 100)
        year += 2000;
    if (year < 1 || year > 9999 || !QDate(year, month, day).isValid())
        return BlankDateMask;
    return zeroPadded(day, 2) + DateSeparator + zeroPadded(month, 2) + DateSeparator + zeroPadded(year, 4);
}

double StrToDateDef0(const QString &text) { return StrToDateDef0(text, QDate::currentDate()); }

double StrToDateDef0(const QString &text, const QDate &today)
{
    const QStringList parts = text.trimmed().split(DateSeparator);
    if (parts.size() < 2 || parts.size() > 3)
        return 0;
    auto number = [](const QString &p, int maxLen, int &out) {
        if (p.isEmpty() || p.size() > maxLen || !std::all_of(p.begin(), p.end(), isAsciiDigit))
            return false;
        out = p.toInt();
        return true;
    };
    int day = 0, month = 0, year = 0;
    if (!number(parts[0], 2, day) || !number(parts[1], 2, month))
        return 0;
    if (parts.size() == 2) {
        const QDate nearest = NearestDate(day, month, today);
        return nearest.isValid() ? DateToDateTime(nearest) : 0;
    }
    if (!number(parts[2], 4, year))
        return 0;
    if (parts[2].size() <= 2)
        year += 2000;
    const QDate d(year, month, day);
    if (year < 1 || !d.isValid())
        return 0;
    return DateToDateTime(d);
}

QString DateToStr(double date)
{
    const QDate d = DateTimeToDate(date);
    if (!d.isValid())
        return {};
    return zeroPadded(d.day(), 2) + DateSeparator + zeroPadded(d.month(), 2) + DateSeparator + zeroPadded(d.year(), 4);
}

int YearOf(double date)
{
    const QDate d = DateTimeToDate(date);
    return d.isValid() ? d.year() : 0;
}

qint16 SeasonOfDate(double date)
{
    const QDate d = DateTimeToDate(date);
    if (!d.isValid())
        return 0;
    return qint16(d.month() >= 11 ? d.year() + 1 : d.year());
}

double DateToDateTime(const QDate &date) { return date.isValid() ? double(epoch().daysTo(date)) : 0.0; }

QDate DateTimeToDate(double dateTime)
{
    // 1.1.1 lies 693593 days before the epoch, 31.12.9999 2958465 days after it.
    if (!std::isfinite(dateTime) || dateTime < -693594.0 || dateTime >= 2958466.0)
        return {};
    const QDate d = epoch().addDays(qint64(std::trunc(dateTime)));
    if (!d.isValid() || d.year() < 1 || d.year() > 9999)
        return {};
    return d;
}

double NowDateTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    return DateToDateTime(now.date()) + now.time().msecsSinceStartOfDay() / (SecondsPerDay * 1000.0);
}
