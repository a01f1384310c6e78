#pragma once
// Times and dates as the whole program holds them: a double counting days since 30.12.1899 whose
// fraction is the time of day (1 s = 1/86400). Run times and totals are such day fractions too.
//
// Texts the user sees carry the decimal comma and the date form dd.mm.yyyy; neither the
// formatting nor the parsing here looks at the machine's locale.
#include "core/DbValues.h" // EConvertError

#include <QChar>
#include <QDate>
#include <QString>

#include <array>

inline constexpr QChar TimeDecimalSeparator = u',';
inline constexpr QChar DateSeparator = u'.';

// The program's precision of times (TSettings::TimeDecimals), passed by whoever holds the
// settings: a time is rounded to it before it is shown with fewer places, and a typed time keeps
// no more. A type of its own, so that it cannot slip into one of FormatZeit's other numbers.
struct TZeitGenauigkeit {
    int dezimalen = 4; // as TSettings holds it unless told otherwise
};
struct TSettings;
TZeitGenauigkeit ZeitGenauigkeit(const TSettings &settings); // the precision the settings hold

// A time as s,dd / m:ss,dd / h:mm:ss,dd. The decimals are cut (not rounded) to `decimals`
// places after rounding to the precision's places; 0 means the precision. Whole days are dropped.
// padWidth > 0 adds leading zero fields until the text reaches that width; keepLast > 0 keeps only
// the last keepLast characters. A negative time, or zero without showZero, gives empty text.
QString FormatZeit(double t, TZeitGenauigkeit genauigkeit, int keepLast = 0, int padWidth = 0, int decimals = 0,
                   bool showZero = false);
// The time FormatZeit shows with these `decimals`, as a number, so that a list ranks and
// subtracts what it prints. A negative or non-finite time is returned as it is.
double ZeitGezeigt(double t, TZeitGenauigkeit genauigkeit, int decimals = 0);

// The time in the form it is typed: hhmmss with the precision's decimals ("12345,6780").
QString TimeToHHMMSS(double t, TZeitGenauigkeit genauigkeit);

// How a typed time is read. A run time may also be typed as the seconds a strip or stopwatch
// shows: "63,16" or "000063,16" (seconds from 60 with nothing typed before them), and as four
// digits without any separator, which are seconds and hundredths ("6316" is 63,16 s, "4512"
// 45,12 s; leading zeros aside). A split or finish typed in time-of-day mode is a time of day or,
// without hours, the run since the start (SeitStartAlsTageszeit): its seconds may pass 59 as a
// run time's do, its digits are read as a time of day's.
enum class TZeitEingabe { Tageszeit, Laufzeit, TageszeitSeitStart };

// What is wrong with a typed time.
enum class TZeitEingabeFehler { Keiner, Zeichen, Sekunden, Minuten, Stunden };

// A typed time hhmmss[,f]: the last two whole digits are seconds, the two before minutes, the
// rest hours; "." is the decimal comma as well, and ":" ends a field of one or two digits
// ("1:5,2" is 1:05,2). Blank text is 0; decimals beyond the precision are dropped. Throws
// EConvertError when the text is not a number.
double ParseTimeInput(const QString &text, TZeitGenauigkeit genauigkeit, TZeitEingabe art = TZeitEingabe::Tageszeit);

// Why a typed time is refused: anything but digits, one inner decimal comma and fields of one or
// two digits, seconds or minutes from 60 (but for a run time's seconds typed alone, without fields),
// hours from 24. Keiner for blank text.
TZeitEingabeFehler TimeInputFehler(const QString &text, TZeitEingabe art = TZeitEingabe::Tageszeit);
inline bool IsValidTimeInput(const QString &text, TZeitEingabe art = TZeitEingabe::Tageszeit)
{
    return TimeInputFehler(text, art) == TZeitEingabeFehler::Keiner;
}

// The time of a device line part "hh:mm:ss.ffff" (the 9th character is the decimal point). Blank or
// unreadable hours or minutes count as 0. Throws EConvertError for seconds that are no number, a text
// under nine characters, a blank after a digit of a field, hours from 24 or minutes or seconds from 60.
double ParseDeviceTime(const QString &text);

// Decimals of a discipline's times.
int ZeitDezimalen(int disziplin);
// The decimals a discipline's times are shown with: its own, at most the program's precision
// `timeDecimals` (TSettings::TimeDecimals).
int ZeitDezimalen(int disziplin, int timeDecimals);
// ZeitDezimalen of the n-th (from 1) discipline counted in the combination ranking; 2 when fewer
// than n disciplines count. `kombiDisziplinen` is indexed by the discipline index.
int ZeitDezimalenKombi(int n, const std::array<bool, 6> &kombiDisziplinen);
// ZeitDezimalen(disziplin), and for a combination ranking (`kombination`) the largest of that and
// the decimals of every discipline counted in it.
int ZeitDezimalenKombiMax(int disziplin, bool kombination, const std::array<bool, 6> &kombiDisziplinen);

// Matches a device line against a template of the same length, one template character per line
// character: '#' digit or blank, '\u00A7' digit, '&' digit 1-9, '0' zero or blank, ':' colon or
// blank, '?' anything, any other character itself.
inline constexpr QChar TemplateDigit = u'\u00A7';
bool MatchTemplate(const QString &templ, const QString &line);

// Completes a typed "dd.mm.yyyy" (blank fields allowed): a missing month is today's, a missing
// year the one that puts the date nearest to `today` (a season runs across New Year), a year below
// 100 gets 2000 added. Gives the blank mask "  .  .    " for a text without a day, a year without
// a month, or no valid date (29 February without a leap year within half a year).
QString CompleteDate(const QString &text);
QString CompleteDate(const QString &text, const QDate &today);
inline const QString BlankDateMask = QStringLiteral("  .  .    ");

// A date text "d.m.yyyy" (or "d.m" in the year nearest to `today`, as CompleteDate; a year of
// one or two digits gets 2000 added) as a day number; 0 when the text is no date.
double StrToDateDef0(const QString &text);
double StrToDateDef0(const QString &text, const QDate &today);
// The date as "dd.mm.yyyy"; empty text for a day number outside the years 1 to 9999.
QString DateToStr(double date);

// The year of a day number; 0 when it is outside the years 1 to 9999.
int YearOf(double date);
// The season a date belongs to: its year, plus one in November and December.
qint16 SeasonOfDate(double date);

// Conversions between day numbers and Qt's types.
double DateToDateTime(const QDate &date); // 0 for an invalid date
QDate DateTimeToDate(double dateTime);    // invalid outside the years 1 to 9999
double NowDateTime();                     // local date and time now
