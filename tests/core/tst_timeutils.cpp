/*
 * Checks how times and dates become text and how text becomes times and dates, with a time held as
 * a double that counts days. Each _data slot fills a table, and the slot of the same name without
 * the suffix runs once per row. Formatting rounds to a precision first and then cuts to the
 * decimals shown. For typed text the validator judges form and ranges while the parser throws on
 * bad form, and device times have a stricter reader of their own. The date tests pass in today's
 * date, so their results do not depend on the clock. init() resets the two globals that some slots
 * write to.
 */
#include "core/GlobalVars.h"
#include "core/TimeUtils.h"

#include <QLocale>
#include <QTest>

#include <clocale>

namespace {

// One second as a fraction of a day. Multiplying by it turns seconds into the stored unit, and the
// tests multiply results by 86400 to compare in seconds again.
constexpr double Sec = 1.0 / 86400.0;

// Adds the whole minutes and the seconds as two separately scaled terms. The sum can therefore
// differ in its last bits from the same time written as one number of seconds, which the formatter
// has to tolerate.
double hms(int h, int m, double s) { return (h * 3600 + m * 60) * Sec + s * Sec; }

} // namespace

class TestTimeUtils : public QObject {
    Q_OBJECT
private slots:
    void init();

    void formatZeit_data();
    void formatZeit();
    void formatZeitOfDifferences_data();
    void formatZeitOfDifferences();
    void timeToHHMMSS_data();
    void timeToHHMMSS();
    void precisionIsTheOneGiven_data();
    void precisionIsTheOneGiven();
    void shownTimeAsANumber_data();
    void shownTimeAsANumber();

    void parseTimeInput_data();
    void parseTimeInput();
    void parseTimeInputRefuses_data();
    void parseTimeInputRefuses();
    void isValidTimeInput_data();
    void isValidTimeInput();
    void typedTimeReadings_data();
    void typedTimeReadings();
    void validInputParses();

    void parseDeviceTime_data();
    void parseDeviceTime();
    void parseDeviceTimeRefuses_data();
    void parseDeviceTimeRefuses();

    void zeitDezimalen();

    void matchTemplate_data();
    void matchTemplate();

    void completeDate_data();
    void completeDate();
    void strToDateDef0_data();
    void strToDateDef0();
    void dateWithoutYearIsTheNearest_data();
    void dateWithoutYearIsTheNearest();
    void yearAndSeason_data();
    void yearAndSeason();

    void independentOfLocale();
};

// Qt Test calls this before each data row, not just once. precisionIsTheOneGiven leaves
// TimeDecimals at 9, so the slots after it rely on this reset.
void TestTimeUtils::init()
{
    Settings.TimeDecimals = 4;
    CurrentDiscipline = 0;
}

// A keepLast or pad of 0 switches that step off. With decimals, 0 means as many as the precision
// has, a larger number is capped at the precision, and -1 drops the decimals together with the
// comma.
void TestTimeUtils::formatZeit_data()
{
    QTest::addColumn<double>("t");
    QTest::addColumn<int>("keepLast");
    QTest::addColumn<int>("pad");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("showZero");
    QTest::addColumn<QString>("expected");

    QTest::newRow("cut, not rounded") << 83.456 * Sec << 0 << 0 << 2 << false << "1:23,45";
    QTest::newRow("1:23.45 as stored") << 83.45 * Sec << 0 << 0 << 2 << false << "1:23,45";
    QTest::newRow("1:23.45 built from fields") << hms(0, 1, 23.45) << 0 << 0 << 2 << false << "1:23,45";
    // A pure cut would print 1:23,44 here. Rounding to four decimals first gives 83.4500, and the
    // cut to two then leaves 83,45.
    QTest::newRow("representation just below") << 83.4499999 * Sec << 0 << 0 << 2 << false << "1:23,45";
    // 83.44994 rounds to 83.4499 and is cut to 1:23,44, while 83.44996 in the next row rounds to
    // 83.4500 and gives 1:23,45. The two rows pin the step at half of the fourth decimal.
    QTest::newRow("below the rounding step") << 83.44994 * Sec << 0 << 0 << 2 << false << "1:23,44";
    QTest::newRow("above the rounding step") << 83.44996 * Sec << 0 << 0 << 2 << false << "1:23,45";
    QTest::newRow("seconds only") << 5.1 * Sec << 0 << 0 << 2 << false << "5,10";
    QTest::newRow("59.99 s") << 59.99 * Sec << 0 << 0 << 2 << false << "59,99";
    QTest::newRow("one minute") << 60 * Sec << 0 << 0 << 2 << false << "1:00,00";
    QTest::newRow("one hour") << 3600 * Sec << 0 << 0 << 2 << false << "1:00:00,00";
    QTest::newRow("hours") << 3725.5 * Sec << 0 << 0 << 2 << false << "1:02:05,50";
    QTest::newRow("two-digit hours") << hms(12, 3, 4.5) << 0 << 0 << 2 << false << "12:03:04,50";
    // Rounding must come before the split into minutes and seconds. 59.99996 becomes 60.0000 and
    // then 1:00,00; split first, it would leave 60 in the seconds field.
    QTest::newRow("carry into the minute") << 59.99996 * Sec << 0 << 0 << 2 << false << "1:00,00";
    QTest::newRow("carry into the hour") << 3599.99996 * Sec << 0 << 0 << 2 << false << "1:00:00,00";
    QTest::newRow("carry into ten seconds") << 9.99996 * Sec << 0 << 0 << 1 << false << "10,0";
    // Zero stands for no time and prints as nothing unless showZero asks for it. A negative time
    // prints as nothing in both cases.
    QTest::newRow("zero") << 0.0 << 0 << 0 << 2 << false << "";
    QTest::newRow("zero shown") << 0.0 << 0 << 0 << 2 << true << "0,00";
    QTest::newRow("negative") << -5 * Sec << 0 << 0 << 2 << false << "";
    QTest::newRow("negative, show-zero") << -5 * Sec << 0 << 0 << 2 << true << "";
    QTest::newRow("decimals 0 = TimeDecimals") << 5.1234 * Sec << 0 << 0 << 0 << false << "5,1234";
    QTest::newRow("decimals above TimeDecimals") << 5.1234 * Sec << 0 << 0 << 6 << false << "5,1234";
    QTest::newRow("one decimal") << 83.456 * Sec << 0 << 0 << 1 << false << "1:23,4";
    QTest::newRow("no decimals") << 83.456 * Sec << 0 << 0 << -1 << false << "1:23";
    // pad is a minimum width, filled from the left with zero fields: 5,10 becomes the last 8
    // characters of 00:00:05,10. A text that is already wide enough stays as it is.
    QTest::newRow("padded to 8") << 5.1 * Sec << 0 << 8 << 2 << false << "00:05,10";
    QTest::newRow("padded to 11") << 5.1 * Sec << 0 << 11 << 2 << false << "00:00:05,10";
    QTest::newRow("padded, already wider") << 65.1 * Sec << 7 << 4 << 2 << false << "1:05,10";
    QTest::newRow("result file width") << 5.1 * Sec << 7 << 4 << 2 << false << "5,10";
    // keepLast cuts from the left whatever stands there. 1:02:05,50 has ten characters, and its
    // last seven are 2:05,50, so the hour and a minute digit are lost.
    QTest::newRow("keep last") << 3725.5 * Sec << 7 << 0 << 2 << false << "2:05,50";
    // Only the fraction of the day is printed: 1 day and 2 hours shows as 2 hours.
    QTest::newRow("whole days dropped") << 1.0 + 2.0 / 24.0 << 0 << 0 << 0 << false << "2:00:00,0000";
}

void TestTimeUtils::formatZeit()
{
    QFETCH(double, t);
    QFETCH(int, keepLast);
    QFETCH(int, pad);
    QFETCH(int, decimals);
    QFETCH(bool, showZero);
    QFETCH(QString, expected);
    QCOMPARE(FormatZeit(t, TZeitGenauigkeit{}, keepLast, pad, decimals, showZero), expected);
}

// Run times are finish minus start; the difference carries representation error of both.
void TestTimeUtils::formatZeitOfDifferences_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("finish");
    QTest::addColumn<QString>("expected");
    QTest::newRow("1,23") << hms(10, 0, 0) << hms(10, 0, 1.23) << "1,23";
    QTest::newRow("1:23,45") << hms(10, 15, 12.34) << hms(10, 16, 35.79) << "1:23,45";
    // Doubles near the end of the day have the coarsest spacing, so the difference may land a hair
    // below 59.99. The error is still far smaller than half of the fourth decimal, so rounding
    // first keeps the cut from showing 59,98.
    QTest::newRow("late in the day") << hms(23, 58, 59.99) << hms(23, 59, 59.98) << "59,99";
    QTest::newRow("device decimals") << hms(9, 0, 0.0005) << hms(9, 0, 47.1205) << "47,12";
}

void TestTimeUtils::formatZeitOfDifferences()
{
    QFETCH(double, start);
    QFETCH(double, finish);
    QFETCH(QString, expected);
    QCOMPARE(FormatZeit(finish - start, TZeitGenauigkeit{}, 0, 0, 2, false), expected);
}

// The fields are run together without separators and leading zero fields are dropped, so
// 12345,6780 reads as 1 h 23 min 45.678 s. The decimals follow the precision, and zero is printed
// here, unlike in FormatZeit.
void TestTimeUtils::timeToHHMMSS_data()
{
    QTest::addColumn<double>("t");
    QTest::addColumn<QString>("expected");
    QTest::newRow("1 h 23 min 45.678 s") << hms(1, 23, 45.678) << "12345,6780";
    QTest::newRow("seconds") << 5.1 * Sec << "5,1000";
    QTest::newRow("zero") << 0.0 << "0,0000";
    // 59.9999999 rounds to 60.0000 and carries, so the digits read 1 minute 00 seconds and not one
    // hundred seconds.
    QTest::newRow("a hair below a second") << 59.9999999 * Sec << "100,0000";
    QTest::newRow("carry at .99996") << hms(1, 59, 59.99996) << "20000,0000";
}

void TestTimeUtils::timeToHHMMSS()
{
    QFETCH(double, t);
    QFETCH(QString, expected);
    QCOMPARE(TimeToHHMMSS(t, TZeitGenauigkeit{}), expected);
}

// The precision a caller passes decides, whatever the program's settings hold: a time is
// rounded to it before it is cut, and a typed time keeps no more decimals.
void TestTimeUtils::precisionIsTheOneGiven_data()
{
    QTest::addColumn<int>("precision");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("parsed");
    // With four decimals 83.456 stays 83.4560 and is cut to 83,45. The typed 1,23456 keeps 1.2345,
    // as typed text is cut and not rounded.
    QTest::newRow("four") << 4 << "1:23,45"
                          << "12345,6780" << 1.2345;
    // 83.456 is first rounded to 83.46, so the cut to two decimals has nothing left to remove. The
    // typed text is again just cut, to 1.23.
    QTest::newRow("two: the rounding carries") << 2 << "1:23,46"
                                               << "12345,68" << 1.23;
    // A precision of 0 wins over the two decimals the test asks for, and the comma goes too.
    // 45.678 rounds up to 46 on output, while the typed 1,23456 is cut to 1.
    QTest::newRow("none") << 0 << "1:23"
                          << "12346" << 1.0;
}

void TestTimeUtils::precisionIsTheOneGiven()
{
    QFETCH(int, precision);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(double, parsed);
    // A value that no row uses, so a function that read the setting and ignored its argument would
    // give a different text.
    Settings.TimeDecimals = 9;
    const TZeitGenauigkeit g{precision};
    QCOMPARE(FormatZeit(83.456 * Sec, g, 0, 0, 2), shown);
    QCOMPARE(TimeToHHMMSS(hms(1, 23, 45.678), g), typed);
    QVERIFY(std::fabs(ParseTimeInput(QStringLiteral("1,23456"), g) * 86400.0 - parsed) < 1e-6);
}

// The number of what FormatZeit prints, so that a list that subtracts and ranks it reads true.
void TestTimeUtils::shownTimeAsANumber_data()
{
    QTest::addColumn<double>("t");
    QTest::addColumn<int>("precision");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("seconds"); // from the day's start
    // ZeitGezeigt has to go through the same steps as FormatZeit: 30.0011 is printed as 30,00, so
    // its number is 30.00.
    QTest::newRow("cut, not rounded") << 30.0011 * Sec << 4 << 2 << 30.00;
    QTest::newRow("a device's 59,9999") << 59.9999 * Sec << 4 << 2 << 59.99;
    // At precision 2 the time first becomes 14.58. Cutting the raw value would give 14.57 and
    // disagree with the printed text.
    QTest::newRow("rounded to the precision first") << 14.5751 * Sec << 2 << 2 << 14.58;
    QTest::newRow("the rounding carries into the minute") << 59.99996 * Sec << 4 << 2 << 60.0;
    QTest::newRow("tenths") << 14.5999 * Sec << 4 << 1 << 14.5;
    // With decimals 0 there is no further cut after the rounding to four places, so 1.23456
    // becomes 1.2346.
    QTest::newRow("no decimals given: the precision's") << 1.23456 * Sec << 4 << 0 << 1.2346;
    // Two whole days stay in front of the result and the time of day is cut behind them.
    // FormatZeit drops the days, so the text alone could not show this.
    QTest::newRow("a time of day keeps its date") << 2.0 + hms(10, 0, 1.239) << 4 << 2 << 36001.23;
}

void TestTimeUtils::shownTimeAsANumber()
{
    QFETCH(double, t);
    QFETCH(int, precision);
    QFETCH(int, decimals);
    QFETCH(double, seconds);
    const TZeitGenauigkeit g{precision};
    const double shown = ZeitGezeigt(t, g, decimals);
    // Taking off the whole days of t leaves the seconds of the day, which the table lists. The
    // tolerance of a microsecond is well below the fourth decimal.
    QVERIFY2(std::fabs((shown - std::trunc(t)) * 86400.0 - seconds) < 1e-6,
             qPrintable(QString::number(shown * 86400.0, 'f', 6)));
    QCOMPARE(std::trunc(shown), std::trunc(t));
    // Printing the number again must give the text of the original time. The next check asks the
    // same of the function itself: a second pass must not cut off another hundredth.
    QCOMPARE(FormatZeit(shown, g, 0, 0, decimals), FormatZeit(t, g, 0, 0, decimals));
    QCOMPARE(ZeitGezeigt(shown, g, decimals), shown);
    QCOMPARE(ZeitGezeigt(-Sec, g, decimals), -Sec); // no time stays none
}

// Without separators the digits are taken in pairs from the right as seconds, minutes and hours.
// 12345,678 is 1 x 3600 + 23 x 60 + 45.678 = 5025.678 seconds.
void TestTimeUtils::parseTimeInput_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("seconds");
    QTest::newRow("hhmmss with decimals") << "12345,678" << 5025.678;
    QTest::newRow("seconds") << "5" << 5.0;
    QTest::newRow("minutes and seconds") << "130" << 90.0;
    QTest::newRow("decimal comma") << "12,5" << 12.5;
    // The parser does not check ranges: 70 minutes are counted as 4200 seconds. Refusing them is
    // up to the validator.
    QTest::newRow("minutes not refused") << "7000" << 4200.0;
    // Empty or blank text is no error but the time 0.
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("blank") << "   " << 0.0;
    QTest::newRow("surplus decimals dropped") << "1,23456" << 1.2345;
    // Rounding would turn 1,99999 into 2 seconds; the digits past the fourth are dropped instead.
    QTest::newRow("surplus decimals not rounded") << "1,99999" << 1.9999;
    QTest::newRow("surrounding blanks") << " 105,2 " << 65.2;
    QTest::newRow("blanks behind short decimals") << "1,845  " << 1.845;
    // The blanks must go without counting as decimals, also when digits beyond the precision stand
    // before them.
    QTest::newRow("blanks behind surplus decimals") << "1,23456  " << 1.2345;
    // Whatever stands left of the last four digits is hours, so 100 hours make 360000 seconds.
    QTest::newRow("hours beyond two digits") << "1000000" << 360000.0;
    QTest::newRow("decimal point") << "12.5" << 12.5;
    QTest::newRow("colon") << "1:30" << 90.0;
}

void TestTimeUtils::parseTimeInput()
{
    QFETCH(QString, text);
    QFETCH(double, seconds);
    QVERIFY(std::fabs(ParseTimeInput(text, TZeitGenauigkeit{}) * 86400.0 - seconds) < 1e-6);
}

// These texts fail by their form, not by their range, and each must raise EConvertError instead of
// yielding some number.
void TestTimeUtils::parseTimeInputRefuses_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("letters") << "abc";
    QTest::newRow("two separators") << "1,2,3";
    QTest::newRow("an empty field") << "1::30";
    QTest::newRow("a field of three digits") << "1:234";
    QTest::newRow("too large") << "1e30";
}

void TestTimeUtils::parseTimeInputRefuses()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(EConvertError, ParseTimeInput(text, TZeitGenauigkeit{}));
}

// The validator adds the ranges that the parser leaves out: 126000 is refused for its 60 minutes,
// although the digits themselves are readable.
void TestTimeUtils::isValidTimeInput_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("hhmmss") << "123456" << true;
    QTest::newRow("99 seconds") << "99" << false;
    QTest::newRow("60 minutes") << "126000" << false;
    QTest::newRow("59:59") << "5959" << true;
    QTest::newRow("24 hours") << "240000" << false;
    QTest::newRow("23 hours") << "235959" << true;
    QTest::newRow("decimals") << "12,5" << true;
    // A comma may end the text but not begin it: digits are required before the comma and optional
    // behind it.
    QTest::newRow("trailing comma") << "12," << true;
    QTest::newRow("leading comma") << ",5" << false;
    QTest::newRow("two commas") << "1,2,3" << false;
    QTest::newRow("colon") << "12:30" << true;
    QTest::newRow("point") << "12.5" << true;
    // An input left empty counts as valid, matching the parser, which returns 0 for it.
    QTest::newRow("empty") << "" << true;
    QTest::newRow("blank") << "  " << true;
    QTest::newRow("seven digits") << "1000000" << true;
    QTest::newRow("sign") << "-5" << false;
    // The second character is an Arabic-Indic digit. QChar::isDigit() would accept it, so the
    // check has to be limited to the ASCII digits.
    QTest::newRow("non-ASCII digit") << QString::fromUtf8("1\u0663") << false;
}

void TestTimeUtils::isValidTimeInput()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(IsValidTimeInput(text), valid);
}

// The same digits can mean different times depending on the kind of input, so each row names the
// kind, the expected error and the seconds. For a refused row the 0.0 is a filler and is not
// compared.
void TestTimeUtils::typedTimeReadings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("art");    // TZeitEingabe
    QTest::addColumn<int>("fehler"); // TZeitEingabeFehler
    QTest::addColumn<double>("seconds");
    const int tag = int(TZeitEingabe::Tageszeit);
    const int lauf = int(TZeitEingabe::Laufzeit);
    const int seit = int(TZeitEingabe::TageszeitSeitStart);
    const int ok = int(TZeitEingabeFehler::Keiner);
    const int sek = int(TZeitEingabeFehler::Sekunden);
    const int min = int(TZeitEingabeFehler::Minuten);
    const int zeichen = int(TZeitEingabeFehler::Zeichen);

    // A time of day, with or without hours, and its separators.
    QTest::newRow("time of day hhmmss") << "100110,5" << tag << ok << 36070.5;
    QTest::newRow("time of day with colons") << "10:01:10,5" << tag << ok << 36070.5;
    QTest::newRow("time of day, one-digit hour and point") << "9:05:03.25" << tag << ok << 32703.25;
    QTest::newRow("time of day without hours") << "0110" << tag << ok << 70.0;
    QTest::newRow("a field of one digit") << "1:5,2" << tag << ok << 65.2;
    // As a time of day 63 does not fit the seconds field. In the next row 6316 is split into 63
    // minutes and 16 seconds, so there it is the minutes that are reported.
    QTest::newRow("time of day, seconds from 60") << "63,16" << tag << sek << 0.0;
    QTest::newRow("time of day, four digits") << "6316" << tag << min << 0.0;
    QTest::newRow("time of day, hours") << "250000" << tag << int(TZeitEingabeFehler::Stunden) << 0.0;
    QTest::newRow("time of day, seconds from 60 in fields") << "10:01:75" << tag << sek << 0.0;

    // A split or finish in time-of-day mode: without hours a stopwatch's run since the start.
    QTest::newRow("since the start, seconds from 60") << "61,23" << seit << ok << 61.23;
    // Zero hours and minutes count as not given, so the seconds may go past 59 just as in 61,23
    // alone.
    QTest::newRow("since the start, seconds behind zeros") << "000061,23" << seit << ok << 61.23;
    QTest::newRow("since the start, minutes and seconds") << "1:01,23" << seit << ok << 61.23;
    // 45 minutes and 12 seconds make 2712. For a Laufzeit the same four digits are 45.12 seconds,
    // so the kind must reach both validator and parser.
    QTest::newRow("since the start, four digits are minutes and seconds") << "4512" << seit << ok << 2712.0;
    // Once hours are given the text is a time of day, and the parser returns it as typed: 36000 +
    // 120 + 11.23 = 36131.23. No start time is subtracted here.
    QTest::newRow("since the start, a time of day") << "100211,23" << seit << ok << 36131.23;
    // With real hours in front the limit of 59 seconds applies again. 175,00 in the next row is
    // refused likewise, because its 1 is a minute.
    QTest::newRow("since the start, hours and seconds from 60") << "100061,23" << seit << sek << 0.0;
    QTest::newRow("since the start, minutes and seconds from 60") << "175,00" << seit << sek << 0.0;

    // A run over a minute as the strip or a stopwatch shows it.
    QTest::newRow("seconds with a comma") << "63,16" << lauf << ok << 63.16;
    QTest::newRow("seconds with a point") << "63.16" << lauf << ok << 63.16;
    QTest::newRow("seconds behind zero hours and minutes") << "000063,16" << lauf << ok << 63.16;
    QTest::newRow("whole seconds") << "75" << lauf << ok << 75.0;
    QTest::newRow("minutes and seconds with a colon") << "1:03,16" << lauf << ok << 63.16;
    // Digits before a comma are still split in pairs: 1 minute and 5.43 seconds.
    QTest::newRow("1:05,43") << "105,43" << lauf << ok << 65.43;
    // Four digits without a separator: seconds and hundredths, whatever the first digit.
    QTest::newRow("four digits from 60 s") << "6316" << lauf << ok << 63.16;
    QTest::newRow("four digits below 60 s") << "4512" << lauf << ok << 45.12;
    QTest::newRow("four digits, 59,99") << "5999" << lauf << ok << 59.99;
    // 59 minutes 59 seconds would be a valid reading too, but the number of digits decides and not
    // the value, so this is 59.59 seconds.
    QTest::newRow("four digits, 59,59") << "5959" << lauf << ok << 59.59;
    QTest::newRow("four digits, 99,99") << "9999" << lauf << ok << 99.99;
    // Leading zeros are dropped before the digits are counted, which leaves the four-digit case.
    QTest::newRow("four digits behind zeros") << "006316" << lauf << ok << 63.16;
    QTest::newRow("four digits below 60 s behind zeros") << "004512" << lauf << ok << 45.12;
    // The typed comma already marks the decimals, so the four digits before it are 45 minutes and
    // 12 seconds, 2712.5 in all.
    QTest::newRow("four digits with a comma are minutes") << "4512,5" << lauf << ok << 2712.5;
    QTest::newRow("minutes and seconds with a colon, no hundredths") << "12:30" << lauf << ok << 750.0;
    // Three, five and six digits as before: whole seconds, from the right seconds, minutes, hours.
    QTest::newRow("three digits") << "123" << lauf << ok << 83.0;
    // Four characters, but three digits once the zero is dropped: 1 minute 23 seconds and not 1.23
    // seconds.
    QTest::newRow("three digits behind a zero") << "0123" << lauf << ok << 83.0;
    // 1 hour, 3 minutes and 16 seconds: 3600 + 180 + 16 = 3796.
    QTest::newRow("five digits") << "10316" << lauf << ok << 3796.0;
    QTest::newRow("six digits") << "095959" << lauf << ok << 35999.0;
    // Five digits are split as 1:63:16, so the 63 is reported as a minutes error and not read as
    // 163.16 seconds.
    QTest::newRow("five digits are no seconds") << "16316" << lauf << min << 0.0;
    // Seconds from 60 behind minutes are a slip, not a carry into the next minute.
    QTest::newRow("1:63,16") << "163,16" << lauf << sek << 0.0;
    QTest::newRow("1:75") << "175" << lauf << sek << 0.0;
    QTest::newRow("1:75,00 with a colon") << "1:75,00" << lauf << sek << 0.0;
    // A minute field written with a colon counts as given even when it is 0, so the seconds are
    // limited. The zeros of 000063,16 have no such effect.
    QTest::newRow("zero minutes given") << "0:63,16" << lauf << sek << 0.0;

    // Forms that are none.
    QTest::newRow("letters") << "1a" << lauf << zeichen << 0.0;
    QTest::newRow("an empty field") << "1::30" << lauf << zeichen << 0.0;
    QTest::newRow("a leading colon") << ":30" << lauf << zeichen << 0.0;
    QTest::newRow("a trailing colon") << "1:30:" << tag << zeichen << 0.0;
    QTest::newRow("a field of three digits") << "1:234" << tag << zeichen << 0.0;
    QTest::newRow("four fields") << "1:02:03:04" << tag << zeichen << 0.0;
    // Colons may only separate the whole-number fields; behind the decimal mark they make the form
    // invalid.
    QTest::newRow("a colon among the decimals") << "1,30:5" << lauf << zeichen << 0.0;
    // Point and comma are both decimal marks, so a text with one of each has two of them. The
    // point is not taken as a thousands separator.
    QTest::newRow("a point and a comma") << "1.01,23" << lauf << zeichen << 0.0;
}

void TestTimeUtils::typedTimeReadings()
{
    QFETCH(QString, text);
    QFETCH(int, art);
    QFETCH(int, fehler);
    QFETCH(double, seconds);
    const auto a = TZeitEingabe(art);
    QCOMPARE(int(TimeInputFehler(text, a)), fehler);
    // The yes-or-no check and the one that names the error must not drift apart.
    QCOMPARE(IsValidTimeInput(text, a), fehler == int(TZeitEingabeFehler::Keiner));
    // For errors of range nothing is asked of the parser. It has to return the right time for
    // valid text and to throw for bad form.
    if (fehler == int(TZeitEingabeFehler::Keiner))
        QVERIFY(std::fabs(ParseTimeInput(text, TZeitGenauigkeit{}, a) * 86400.0 - seconds) < 1e-6);
    else if (fehler == int(TZeitEingabeFehler::Zeichen))
        QVERIFY_THROWS_EXCEPTION(EConvertError, ParseTimeInput(text, TZeitGenauigkeit{}, a));
}

// Callers parse what the validator let through without guarding against the conversion error.
void TestTimeUtils::validInputParses()
{
    // Covers the odd forms the validator lets through: nothing at all, a bare trailing comma, more
    // decimals than are kept, blanks on either side and both decimal marks.
    const QStringList texts = {"",        "0",           "5",       "12,5",     "12,",  "235959,9999",
                               "1000000", "5,123456789", "1,845  ", " 12,5   ", "1:30", "12.5"};
    for (const QString &t : texts) {
        QVERIFY2(IsValidTimeInput(t), qPrintable(t));
        // Only the absence of the exception matters, not the value. Catching it here lets the
        // failure name the text that caused it.
        try {
            ParseTimeInput(t, TZeitGenauigkeit{});
        } catch (const EConvertError &) {
            QFAIL(qPrintable("valid input refused by the parser: " + t));
        }
    }
}

// Device text has fixed columns: hh:mm:ss in the first eight characters, any character as the
// ninth, and decimals from the tenth to the sixteenth. So 12:34:56.7890 is 43200 + 2040 + 56.789 =
// 45296.789 seconds.
void TestTimeUtils::parseDeviceTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("seconds");
    QTest::newRow("four decimals") << "12:34:56.7890" << 45296.789;
    QTest::newRow("one decimal") << "00:00:05.1" << 5.1;
    // Nine characters are the least that is accepted; with nothing behind the ninth the decimals
    // are zero.
    QTest::newRow("no decimals") << "01:02:03." << 3723.0;
    // The ninth character is skipped whatever it is, so the 45 behind this colon are hundredths
    // and not a further field.
    QTest::newRow("other 9th character") << "01:02:03:45" << 3723.45;
    QTest::newRow("blank-padded hours") << " 9:05:03.25" << 32703.25;
    QTest::newRow("blanks after the seconds") << "10:00:01.23   " << 36001.23;
    // Four decimals and three blanks fill the columns up to the sixteenth, so the letters start at
    // the seventeenth and are not looked at.
    QTest::newRow("beyond the 16th character ignored") << "10:00:01.2345   XYZ" << 36001.2345;
}

void TestTimeUtils::parseDeviceTime()
{
    QFETCH(QString, text);
    QFETCH(double, seconds);
    QVERIFY(std::fabs(ParseDeviceTime(text) * 86400.0 - seconds) < 1e-6);
}

void TestTimeUtils::parseDeviceTimeRefuses_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("letter in the seconds") << "12:34:5x.12";
    QTest::newRow("comma in the decimals") << "12:34:56.7,8";
    // A complete time to the second, but with eight characters it lacks the separator column and
    // is refused.
    QTest::newRow("shorter than nine") << "12:34:56";
    QTest::newRow("empty") << "";
    // Unlike ParseTimeInput, this reader checks the ranges itself and throws for them.
    QTest::newRow("hour 24") << "24:00:00.0000";
    QTest::newRow("garbled hours, minutes, seconds") << "25:61:61.0000";
    QTest::newRow("minute 60") << "10:60:00.0000";
    QTest::newRow("second 60") << "10:00:60.0000";
    QTest::newRow("negative hours") << "-1:00:01.0000";
    // A blank may stand in front of a single hour digit, as in the accepted 9:05:03.25 with its
    // leading blank, but not behind it.
    QTest::newRow("blank after the hour digit") << "1 :05:01.0000";
    QTest::newRow("blank inside the minutes") << "10:0 :01.0000";
    QTest::newRow("blank after the second digit") << "10:05:1 .0000";
    // Blanks may follow the decimals but not interrupt them; joining or cutting the digits would
    // invent a time.
    QTest::newRow("blank inside the decimals") << "10:05:01.0 00";
    QTest::newRow("unreadable hours and minutes") << "xx:yy:12.5";
    QTest::newRow("letter in the minutes") << "10:0x:00.0000";
    QTest::newRow("letter in the hours") << "x0:05:00.0000";
    // QString::toInt() would read +1 as 1, so a conversion alone is not enough and the characters
    // have to be checked as digits.
    QTest::newRow("plus sign in the hours") << "+1:05:00.0000";
    // The literal is in two pieces because a hex escape takes in all hex digits that follow.
    // Written as one, the 5 would become part of the control character and the columns would
    // shift.
    QTest::newRow("control byte in the minutes") << "10:\x01"
                                                    "5:00.0000";
}

void TestTimeUtils::parseDeviceTimeRefuses()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(EConvertError, ParseDeviceTime(text));
}

void TestTimeUtils::zeitDezimalen()
{
    QCOMPARE(ZeitDezimalen(0), 2);
    QCOMPARE(ZeitDezimalen(4), 2);
    QCOMPARE(ZeitDezimalen(5), 1);
    // Shown with the program's precision where that is the smaller.
    QCOMPARE(ZeitDezimalen(0, 4), 2);
    // The smaller of the discipline's decimals and the given precision counts: 2 against 1 gives
    // 1, and below 2 against 0 gives none.
    QCOMPARE(ZeitDezimalen(0, 1), 1);
    QCOMPARE(ZeitDezimalen(5, 3), 1);
    QCOMPARE(ZeitDezimalen(4, 0), 0);

    // The index is the discipline, so 1 and 5 are ticked. ZeitDezimalenKombi counts the ticked
    // ones from 1: the first is discipline 1 with two decimals, the second discipline 5 with one.
    const std::array<bool, 6> kombi = {false, true, false, false, false, true};
    QCOMPARE(ZeitDezimalenKombi(1, kombi), 2);
    QCOMPARE(ZeitDezimalenKombi(2, kombi), 1);
    QCOMPARE(ZeitDezimalenKombi(3, kombi), 2); // fewer ticked than asked for

    // Discipline 0 has two decimals. The last check below expects 1 for discipline 5, so a
    // function that used this global instead of its argument would be caught.
    CurrentDiscipline = 0;
    QCOMPARE(ZeitDezimalenKombiMax(0, false, kombi), 2);
    QCOMPARE(ZeitDezimalenKombiMax(0, true, kombi), 2);
    QCOMPARE(ZeitDezimalenKombiMax(5, true, kombi), 2);  // a ticked discipline needs more than the listed one
    QCOMPARE(ZeitDezimalenKombiMax(5, false, kombi), 1); // the discipline given, not the current one
}

void TestTimeUtils::matchTemplate_data()
{
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("match");
    // Held as a QString so that the character can be joined with others into longer templates.
    const QString sect(TemplateDigit);

    // This placeholder takes a digit or a blank, as a number padded with blanks needs.
    // TemplateDigit insists on a digit.
    QTest::newRow("# digit") << "#"
                             << "7" << true;
    QTest::newRow("# blank") << "#"
                             << " " << true;
    QTest::newRow("# letter") << "#"
                              << "a" << false;
    QTest::newRow("section digit") << sect << "0" << true;
    QTest::newRow("section blank") << sect << " " << false;
    // Accepts 1 to 9, so neither a zero nor a blank passes at this place.
    QTest::newRow("& 1") << "&"
                         << "1" << true;
    QTest::newRow("& 9") << "&"
                         << "9" << true;
    QTest::newRow("& 0") << "&"
                         << "0" << false;
    QTest::newRow("& blank") << "&"
                             << " " << false;
    // Stands for a zero or the blank in its place and for no other digit, so it is not a literal.
    QTest::newRow("0 zero") << "0"
                            << "0" << true;
    QTest::newRow("0 blank") << "0"
                             << " " << true;
    QTest::newRow("0 one") << "0"
                           << "1" << false;
    // Also accepts a blank where the colon would be, but no other separator.
    QTest::newRow(": colon") << ":"
                             << ":" << true;
    QTest::newRow(": blank") << ":"
                             << " " << true;
    QTest::newRow(": point") << ":"
                             << "." << false;
    QTest::newRow("? anything") << "?"
                                << "x" << true;
    QTest::newRow("? blank") << "?"
                             << " " << true;
    QTest::newRow("literal") << "T"
                             << "T" << true;
    QTest::newRow("literal is case-sensitive") << "T"
                                               << "t" << false;
    QTest::newRow("literal point") << "."
                                   << "." << true;
    QTest::newRow("non-ASCII digit") << "#" << QString::fromUtf8("\u0663") << false;
    // Template and line are compared position by position: 1 and 2 as digits, the colon, 3 for the
    // ampersand and x for the question mark. In the next row the single 0 at the ampersand refuses
    // the whole line.
    QTest::newRow("whole line") << sect + sect + ":&?"
                                << "12:3x" << true;
    QTest::newRow("whole line, zero at &") << sect + sect + ":&?"
                                           << "12:0x" << false;
    // The three # take two blanks and the 1, and the section digit behind them takes the 2. A
    // number is thus right-aligned and its last place must be filled.
    QTest::newRow("device line") << "  " + sect + "###" + sect + " C1  ##:##:##." + sect + sect + sect + sect
                                 << "  0  12 C1  10:00:01.2345" << true;
    // The lengths must be equal; a line that merely begins with the template is no match.
    QTest::newRow("line longer") << "##"
                                 << "123" << false;
    QTest::newRow("line shorter") << "###"
                                  << "12" << false;
    QTest::newRow("both empty") << ""
                                << "" << true;
}

void TestTimeUtils::matchTemplate()
{
    QFETCH(QString, templ);
    QFETCH(QString, line);
    QFETCH(bool, match);
    QCOMPARE(MatchTemplate(templ, line), match);
}

// The test passes 20 June 2025 as today, which explains the month and the year filled in below.
void TestTimeUtils::completeDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("full") << "05.03.2024"
                          << "05.03.2024";
    // With only the day typed, month and year come from today, and the day is written with two
    // digits.
    QTest::newRow("only the day") << "7 .  .    "
                                  << "07.06.2025";
    QTest::newRow("day and month") << "07.08.    "
                                   << "07.08.2025";
    QTest::newRow("two-digit year") << "07.08.24  "
                                    << "07.08.2024";
    // Short years belong to this century, so 5 becomes 2005.
    QTest::newRow("one-digit fields") << "1 .2 .5   "
                                      << "01.02.2005";
    // A day the month does not have yields the blank mask; it is not moved on into March.
    QTest::newRow("31 February") << "31.02.2024"
                                 << "  .  .    ";
    QTest::newRow("29 February, leap year") << "29.02.2024"
                                            << "29.02.2024";
    QTest::newRow("no day") << "  .03.2024"
                            << "  .  .    ";
    // Only parts at the end may be left out. A year behind an empty month is not completed with
    // today's month.
    QTest::newRow("year without month") << "12.  .2024"
                                        << "  .  .    ";
    QTest::newRow("month 13") << "12.13.2024"
                              << "  .  .    ";
    QTest::newRow("empty") << ""
                           << "  .  .    ";
    QTest::newRow("letters") << "ab.cd.efgh"
                             << "  .  .    ";
}

void TestTimeUtils::completeDate()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(CompleteDate(text, QDate(2025, 6, 20)), expected);
}

void TestTimeUtils::strToDateDef0_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date"); // invalid: 0 expected
    QTest::newRow("full") << "24.12.2023" << QDate(2023, 12, 24);
    QTest::newRow("one-digit fields") << "1.2.2023" << QDate(2023, 2, 1);
    QTest::newRow("two-digit year") << "1.2.23" << QDate(2023, 2, 1);
    // 1 February 2025 is 139 days before the given today and the next one 226 days ahead, so the
    // past one is taken.
    QTest::newRow("no year") << "1.2" << QDate(2025, 2, 1);
    QTest::newRow("blanks around") << " 24.12.2023 " << QDate(2023, 12, 24);
    QTest::newRow("blank mask") << "  .  .    " << QDate();
    QTest::newRow("empty") << "" << QDate();
    QTest::newRow("31 February") << "31.02.2024" << QDate();
    QTest::newRow("other separator") << "24/12/2023" << QDate();
    // Text left over behind a complete date makes the whole input invalid; the date in front is
    // not used.
    QTest::newRow("time behind") << "24.12.2023 10:00" << QDate();
}

void TestTimeUtils::strToDateDef0()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    const double d = StrToDateDef0(text, QDate(2025, 6, 20));
    if (!date.isValid())
        QCOMPARE(d, 0.0);
    else
        QCOMPARE(DateTimeToDate(d), date);
}

// A day and month without a year mean the nearest such date, before or after today. Both functions
// must choose alike, so each row carries the same date in the form each of them reads.
void TestTimeUtils::dateWithoutYearIsTheNearest_data()
{
    // The date edit's text for CompleteDate, the same date as "d.m" for StrToDateDef0.
    QTest::addColumn<QString>("masked");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("date"); // invalid: blank mask and 0 expected
    QTest::newRow("January typed in December") << "10.1 .    "
                                               << "10.1" << QDate(2026, 12, 16) << QDate(2027, 1, 10);
    // 10 November 2026 is 36 days back, so the date does not jump to the next year just because it
    // has passed.
    QTest::newRow("November typed in December") << "10.11.    "
                                                << "10.11" << QDate(2026, 12, 16) << QDate(2026, 11, 10);
    QTest::newRow("December typed in January") << "20.12.    "
                                               << "20.12" << QDate(2027, 1, 5) << QDate(2026, 12, 20);
    // 161 days back against 204 ahead.
    QTest::newRow("January typed in June") << "10.01.    "
                                           << "10.01" << QDate(2025, 6, 20) << QDate(2025, 1, 10);
    // 185 days back to 1 March 2026 but 180 days ahead to 1 March 2027, so the coming year wins
    // narrowly.
    QTest::newRow("March typed in September") << "1 .3 .    "
                                              << "1.3" << QDate(2026, 9, 2) << QDate(2027, 3, 1);
    // Because of 29 February 2024 both dates are 183 days away, and a tie goes to the later one.
    QTest::newRow("as near back as ahead: the coming one") << "01.03.    "
                                                           << "1.3" << QDate(2023, 8, 31) << QDate(2024, 3, 1);
    // Years without the date are left out of the choice. 2027 has no 29 February, but the one of
    // 2028 is 71 days ahead.
    QTest::newRow("29 February of the coming leap year") << "29.02.    "
                                                         << "29.2" << QDate(2027, 12, 20) << QDate(2028, 2, 29);
    QTest::newRow("29 February of the past leap year") << "29.02.    "
                                                       << "29.2" << QDate(2028, 6, 1) << QDate(2028, 2, 29);
    // Neither 2026 nor the years on either side of it have this day. The search does not go on to
    // 2028, so the input counts as invalid.
    QTest::newRow("29 February, no leap year near") << "29.02.    "
                                                    << "29.2" << QDate(2026, 12, 20) << QDate();
    QTest::newRow("a year given stays") << "10.01.2026"
                                        << "10.1.2026" << QDate(2026, 12, 16) << QDate(2026, 1, 10);
}

void TestTimeUtils::dateWithoutYearIsTheNearest()
{
    QFETCH(QString, masked);
    QFETCH(QString, plain);
    QFETCH(QDate, today);
    QFETCH(QDate, date);
    QCOMPARE(CompleteDate(masked, today), date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : BlankDateMask);
    const double d = StrToDateDef0(plain, today);
    // Turns the 0 that means failure into an invalid QDate, so one comparison covers found and
    // refused dates.
    QCOMPARE(d == 0 ? QDate() : DateTimeToDate(d), date);
}

void TestTimeUtils::yearAndSeason_data()
{
    QTest::addColumn<double>("date");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("season");
    const auto day = [](int y, int m, int d) { return DateToDateTime(QDate(y, m, d)); };
    // The season bears the number of the year it runs into: mid-November 2023 already belongs to
    // 2024, mid-October still to 2023.
    QTest::newRow("15 November 2023") << day(2023, 11, 15) << 2023 << 2024;
    QTest::newRow("15 October 2023") << day(2023, 10, 15) << 2023 << 2023;
    // The fraction 0.9 is 21:36. It must not round the date up into the next year.
    QTest::newRow("31 December, evening") << day(2023, 12, 31) + 0.9 << 2023 << 2024;
    QTest::newRow("1 January") << day(2024, 1, 1) << 2024 << 2024;
    // The day count starts at the end of 1899, so 0 is a real date here and its season is 1900.
    QTest::newRow("day 0") << 0.0 << 1899 << 1900;
    // A number of days beyond the calendar gives 0 for both year and season, not an error.
    QTest::newRow("out of range") << 1e12 << 0 << 0;
}

void TestTimeUtils::yearAndSeason()
{
    QFETCH(double, date);
    QFETCH(int, year);
    QFETCH(int, season);
    QCOMPARE(YearOf(date), year);
    QCOMPARE(int(SeasonOfDate(date)), season);
}

// A machine set to another language must not change what is shown or read.
void TestTimeUtils::independentOfLocale()
{
    // A default-constructed QLocale is a copy of the current default, kept so that it can be put
    // back at the end.
    const QLocale saved;
    for (const char *name : {"C", "en_US.UTF-8", "de_DE.UTF-8"}) {
        // Sets the C library's locale, which Qt's own default does not follow. If a locale is not
        // installed, setlocale() returns null and leaves the previous one in place, so the round
        // still runs.
        std::setlocale(LC_ALL, name);
        // English uses the decimal point and German the comma, so a conversion that followed the
        // default locale would fail in one of the two.
        for (const QLocale &l : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German)}) {
            QLocale::setDefault(l);
            QCOMPARE(FormatZeit(83.45 * Sec, TZeitGenauigkeit{}, 0, 0, 2, false), QStringLiteral("1:23,45"));
            QVERIFY(std::fabs(ParseTimeInput("12,5", TZeitGenauigkeit{}) * 86400.0 - 12.5) < 1e-6);
            QVERIFY(std::fabs(ParseDeviceTime("00:00:12.5000") * 86400.0 - 12.5) < 1e-6);
            QCOMPARE(DateToStr(DateToDateTime(QDate(2024, 3, 5))), QStringLiteral("05.03.2024"));
        }
    }
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(saved);
}

// Starts a QCoreApplication without a GUI, which is enough as nothing here creates a window.
QTEST_GUILESS_MAIN(TestTimeUtils)
#include "tst_timeutils.moc"
