#pragma once
// What the line functions of the timing devices share: the small context a line is read in, what
// a line gives, and the reading of its fields. Lines are read as the bytes they are, without a text
// copy: a race's lines must be read far faster than they come.
#include "timing/devices/ComProt.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

struct TZeilenKontext {
    bool szeMode = false;
    int timeDecimals = 4; // decimals beyond these are dropped where the device's reading says so
};

// What one line gives.
struct TZeilenErgebnis {
    std::vector<TTimeQueueItem> items; // queued together, in this order
    QString ignored;                   // why a line that looked like data gave nothing; empty otherwise
};

// A line that gave nothing, and why; for every family's result type.
template<class TZeile = TZeilenErgebnis>
TZeile LineIgnored(const QString &why)
{
    TZeile z;
    z.ignored = why;
    return z;
}

// A stored-result line with a record's marks but not its whole shape: logged with the reason and
// handed on as a refused record, which the receiving window shows (special timing too), so that a
// missing record is seen.
template<class TZeile = TZeilenErgebnis>
TZeile RecordRefused(const QByteArray &line, const QString &why, bool /*szeMode*/)
{
    TZeile z = LineIgnored<TZeile>(why);
    TClassementSatz r;
    r.Unlesbar = PrintableLine(line);
    z.items.emplace_back(r);
    return z;
}

TZeitmeldung Meldung(int startNr, quint8 kind, quint8 channel, double time);

// The start number of an online or stored line: above 0, or any in special timing (where a field
// that is no number stands for none).
bool StartNrOk(int &startNr, const TZeilenKontext &k);

// The config on a device's line settings; parity, flow control and the GAZ4 override are the
// driver's.
TDriverConfig DeviceLine(TDriverConfig config, int baud, int dataBits = 8,
                         TSerialPortSettings::StopBits stopBits = TSerialPortSettings::StopBits::One);

// The template byte for a digit (TemplateDigit as Latin-1).
inline constexpr char TemplateDigitByte = '\xA7';

enum class TTemplateFit {
    WholeLine, // the line has the template's length
    LineStart, // the line begins with the template's length of bytes matching it
    // The line has the template's length, blanks after it at most: a device may pad a line to a
    // width, and blanks at the end move no field, but any other byte there is one lost or added.
    PaddedLine,
};

// The line without the blanks a device may pad it with at its end.
QByteArrayView WithoutPadding(QByteArrayView line);

// A line against a template by the rules of MatchTemplate, the line's bytes read as Latin-1: '#'
// digit or blank, '\xA7' digit, '&' digit 1-9, '0' zero or blank, ':' colon or blank, '?' any
// byte, any other byte itself.
bool MatchBytes(QByteArrayView templ, QByteArrayView line, TTemplateFit fit = TTemplateFit::WholeLine);

// How a device writes a time of day.
enum class TTimeForm {
    // "hh:mm:ss.fff", blanks after the decimals allowed (a field padded to its width).
    Shared,
    // "hh:mm:ss.fff" ending with its last decimal.
    Strict,
    // "hhmmss" and its decimals without separators, digits only.
    Digits,
};

// The time of day in `field`, decimals beyond `keepDecimals` dropped (-1 keeps them all). Printed
// forms have blanks only in front of the whole time (a colon among them may be blank), a point
// after the seconds and only digits after it: no sign, no exponent, no blank inside. Hours from 24
// and minutes or seconds from 60 are refused. False, with the reason, when the field holds no time
// of day.
bool ReadDeviceTime(QByteArrayView field, double &time, QString &why, TTimeForm form = TTimeForm::Shared,
                    int keepDecimals = -1);

// The field, blanks around it dropped, as a non-negative integer of at most nine digits;
// `fallback` when it holds anything else (a blank inside, no digit at all).
int FieldNumber(QByteArrayView field, int fallback = -1);
