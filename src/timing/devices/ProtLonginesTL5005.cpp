/*
 * Reads lines of one timing device into queue items: online lines become time reports or state
 * reports, printed result lines become stored records. The two parsing functions work on fixed
 * character positions, so a template match or a length check has to come before any field is cut
 * out. The online parser keeps nothing between lines, while the stored-result parser carries a
 * printout state from line to line: a heading opens it and sets the run, records count while it is
 * open, and an end line closes it. The driver methods at the end pass lines in, queue what comes
 * back and turn the end line into the completion flag.
 */
#include "timing/devices/ProtLonginesTL5005.h"

#include "timing/devices/DeviceLineFields.h"

namespace {

// Start number at 1 to 3, time at 4 to 12, status at 13, channel at 14; the last digit must be
// there but is not read. "F012103015250030" is start number 12 at 10:30:15.250, status 0, channel
// 3.
const QByteArray TimeTemplate = "F##\xA7#####\xA7\xA7\xA7\xA7\xA7\xA7\xA7";
// A digit after "\xA7" stands apart: the escape would take it in.
const QByteArray HeadingTemplate = "K###\xA7\xA7"
                                   "0\xA7";
// Sequence at 1 to 3, start number at 4 to 6, time at 7 to 15, status at 16. "N00501200011234003N"
// is sequence 5, start number 12, 00:01:12.340, status 0. The literal is split before the 3 for
// the same reason as the heading.
const QByteArray LonginesRecordTemplate = "N##\xA7##\xA7#####\xA7\xA7\xA7\xA7\xA7"
                                          "3N";
const QByteArray EndTemplate = "T\xA7";

constexpr auto LonginesIgnored = &LineIgnored<TLonginesZeile>;

// hhmmssfff from `at` (0-based; the templates put nine characters there) as a time of day; false
// when they hold none.
bool LonginesTimeOf(const QByteArray &line, qsizetype at, double &time, QString &why)
{
    // The device sends no separators, so they are put in for the shared time reader: "103015250"
    // becomes "10:30:15.250". The field has no terminating zero, hence the explicit length of 12.
    const char *d = line.constData() + at;
    const char field[12] = {d[0], d[1], ':', d[2], d[3], ':', d[4], d[5], '.', d[6], d[7], d[8]};
    return ReadDeviceTime(QByteArrayView(field, 12), time, why);
}

// Returns int so that -1 can mark an unknown channel; callers must test for it before the value is
// narrowed to quint8.
int ChannelOf(char c)
{
    switch (c) {
    case '1': return TZeitmeldung::Start;
    case '2': return TZeitmeldung::Zwischenzeit1;
    case '3': return TZeitmeldung::Ziel;
    default: return -1;
    }
}

// Does no bounds check of its own: sliced() needs pos + n to lie within the line, so callers match
// a template or check the size first.
QByteArrayView LonginesField(const QByteArray &line, qsizetype pos, qsizetype n)
{
    return QByteArrayView(line).sliced(pos, n);
}

TZeitmeldung Meldung(int startNr, quint8 kind, int channel, double time)
{
    TZeitmeldung m;
    m.StartNr = startNr;
    m.Kind = kind;
    m.Channel = quint8(channel);
    m.Time = time;
    return m;
}

} // namespace

TLonginesZeile ParseLonginesOnlineLine(const QByteArray &line, bool szeMode)
{
    if (MatchBytes(TimeTemplate, line, TTemplateFit::LineStart)) {
        const int startNr = FieldNumber(LonginesField(line, 1, 3));
        // Outside special timing a report needs a runner. Special timing lets a blank or zero
        // number through, and it is queued as 0.
        if (startNr <= 0 && !szeMode)
            return LonginesIgnored(QStringLiteral("start number not above 0"));
        quint8 kind;
        switch (line[13]) {
        case '0':
        case '1': kind = TZeitmeldung::Zeit; break;
        case '2': kind = TZeitmeldung::Disqualifiziert; break;
        case '3': kind = TZeitmeldung::NichtImZiel; break;
        case '4': kind = TZeitmeldung::Storno; break;
        default: return LonginesIgnored(QStringLiteral("status %1 not taken").arg(QLatin1Char(line[13])));
        }
        const int channel = ChannelOf(line[14]);
        if (channel < 0)
            return LonginesIgnored(QStringLiteral("channel %1 unknown").arg(QLatin1Char(line[14])));
        double time = 0;
        QString why;
        if (!LonginesTimeOf(line, 4, time, why))
            return LonginesIgnored(why);
        // A zero time is refused just for a real time; a disqualification, a missing finish or a
        // cancellation is still reported with it.
        if (time <= 0 && kind == TZeitmeldung::Zeit)
            return LonginesIgnored(QStringLiteral("time not above 0"));
        TLonginesZeile z;
        z.items.emplace_back(Meldung(std::max(startNr, 0), kind, channel, time));
        return z;
    }

    // A state line is these five characters and nothing else: noise that begins like one is none.
    if (line.size() < 5)
        return {};
    const char type = line[0];
    // The letter is tested apart because the template's first place takes any character. Lines
    // failing here, including F lines that missed their template, give an empty result without a
    // reason.
    if ((type != 'A' && type != 'B' && type != 'C' && type != 'D')
        || !MatchBytes("?##\xA7\xA7", line, TTemplateFit::LineStart))
        return {};
    // The match above covers the start of the line, so excess characters have to be caught by the
    // size.
    if (line.size() != 5)
        return LonginesIgnored(QStringLiteral("state line of %1 characters").arg(line.size()));
    const int startNr = FieldNumber(LonginesField(line, 1, 3));
    if (startNr <= 0 && !szeMode)
        return LonginesIgnored(QStringLiteral("start number not above 0"));
    TLonginesZeile z;
    const int nr = std::max(startNr, 0);
    // A, B and C have a fixed channel and leave the fifth character unread; D cancels a single
    // impulse and takes its channel from there.
    switch (type) {
    case 'A': z.items.emplace_back(Meldung(nr, TZeitmeldung::NichtImZiel, TZeitmeldung::Ziel, 0)); break;
    case 'B': z.items.emplace_back(Meldung(nr, TZeitmeldung::Disqualifiziert, TZeitmeldung::Ziel, 0)); break;
    case 'C': z.items.emplace_back(Meldung(nr, TZeitmeldung::NichtGestartet, TZeitmeldung::Start, 0)); break;
    default: {
        const int channel = ChannelOf(line[4]);
        if (channel < 0)
            return LonginesIgnored(QStringLiteral("channel %1 unknown").arg(QLatin1Char(line[4])));
        z.items.emplace_back(Meldung(nr, TZeitmeldung::Storno, channel, 0));
    }
    }
    return z;
}

// Keeps its place in the printout in `c`, which must be the same object for successive lines.
// Records before a heading or after the end line give nothing, since their run is not known.
TLonginesZeile ParseLonginesClassementLine(const QByteArray &line, bool szeMode, TLonginesClassement &c)
{
    // A record as the device prints it, whole, padded with blanks or not: a byte lost or added
    // would move its fields.
    const bool record = MatchBytes(LonginesRecordTemplate, line, TTemplateFit::PaddedLine);
    if (c.inPrintout && line.startsWith('N') && !record)
        return RecordRefused<TLonginesZeile>(
            line, QStringLiteral("stored record of %1 characters garbled").arg(line.size()), szeMode);
    if (c.inPrintout && record) {
        const int startNr = FieldNumber(LonginesField(line, 4, 3));
        // Unlike in the online lines, a start number of 0 is accepted here; a field without a
        // number is refused outside special timing.
        if (startNr < 0 && !szeMode)
            return RecordRefused<TLonginesZeile>(line, QStringLiteral("start number not a number"), szeMode);
        if (line[16] != '0' && line[16] != '1')
            return LonginesIgnored(QStringLiteral("status %1 not taken").arg(QLatin1Char(line[16])));
        double time = 0;
        QString why;
        if (!LonginesTimeOf(line, 7, time, why))
            return RecordRefused<TLonginesZeile>(line, why, szeMode);
        // A stored result without a time is no result.
        if (time <= 0)
            return LonginesIgnored(QStringLiteral("time not above 0"));
        TLonginesZeile z;
        const int nr = std::max(startNr, 0);
        // Special timing gets the result as a finish report (the last argument is false),
        // otherwise it becomes a stored record. Both carry the run of the latest heading, as the
        // record itself has none.
        if (szeMode) {
            z.items.push_back(PostTimeItem(nr, c.run, time, false));
        } else {
            TClassementSatz r;
            r.Sequence = std::max(FieldNumber(LonginesField(line, 1, 3)), 0);
            r.StartNr = nr;
            r.Run = c.run;
            r.Time = time;
            r.FinishFlag = 1;
            z.items.emplace_back(r);
        }
        return z;
    }
    if (MatchBytes(HeadingTemplate, line, TTemplateFit::LineStart)) {
        c.inPrintout = true;
        c.ended = false;
        // "K0011202" sets run 2. A further heading without an end line in between simply switches
        // the run for the records that follow.
        c.run = line[7] - '0'; // a digit by the template
    } else if (MatchBytes(EndTemplate, line, TTemplateFit::LineStart)) {
        c.inPrintout = false;
        c.ended = true;
    }
    return {};
}

void TProt_Longines_TL5005::ParseOnlineLine(QByteArray &line)
{
    const TLonginesZeile z = ParseLonginesOnlineLine(line, SZEMode());
    QueueLine(z, line);
}

void TProt_Longines_TL5005::ParseClassementLine(QByteArray &line)
{
    MarkClassementActivity();
    // Must be read before parsing, which may change it; the comparison afterwards shows whether
    // this line opened the printout.
    const bool wasInPrintout = m_classement.inPrintout;
    const TLonginesZeile z = ParseLonginesClassementLine(line, SZEMode(), m_classement);
    // The parser's flag is taken over once and cleared, so later lines do not report the same end
    // again. A newly opened printout withdraws the completion of the one before.
    if (m_classement.ended) {
        m_ended = true;
        m_classement.ended = false;
    } else if (m_classement.inPrintout && !wasInPrintout) {
        m_ended = false;
    }
    QueueLine(z, line);
}

void TProt_Longines_TL5005::StartClassement()
{
    // Cleared before the base class starts the transfer, so that the end of an earlier one cannot
    // make the new one look complete.
    m_ended = false;
    TComProt::StartClassement();
}

// The end line completes the transfer at once; if it is lost, the base class's own test still
// decides.
bool TProt_Longines_TL5005::ClassementComplete() const { return m_ended || TComProt::ClassementComplete(); }

TComProtPtr MakeLonginesTL5005(TDriverConfig config)
{
    // Differs from the plain 9600 baud line of the ALGE drivers by 7 data bits and two stop bits.
    return MakeDriver<TProt_Longines_TL5005>(
        DeviceLine(std::move(config), 9600, 7, TSerialPortSettings::StopBits::Two));
}

// The run matters because stored results take theirs from the printout's heading, not from the
// program's selection.
QString LonginesTL5005SetupHint()
{
    return QStringLiteral("Die Nummer des gewählten Laufs muß mit dem im Programm gewählten Durchgang "
                          "übereinstimmen.\r\n\r\nDie Classement-Übertragung wird nur für einzelne Durchgänge "
                          "unterstützt.");
}
