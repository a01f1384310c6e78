/*
 * Reads 30-character text lines in which fields sit at fixed places, for impulses as they happen
 * and for stored records. Online, the status character picks the kind of message and a digit picks
 * the channel, whose meaning depends on the device. In the stored printout a heading sets the run,
 * and the records after it take that run, so lines must be parsed in the order they arrive. The
 * driver keeps the run between calls and passes results to QueueLine of the base class.
 */
#include "timing/devices/ProtTagHeuer.h"

#include <algorithm>

namespace {

// Counted from 0: status at 1, start number at 6 to 10, channel digit at 13, time at 15 to 29. The
// stored record has its number and time at the same places, which lets both parsers share
// TagTimeOf.
const QByteArray OnlineTemplate = "T?### ####\xA7 ?\xA7 ##:##:#\xA7.\xA7\xA7\xA7\xA7\xA7\xA7";
const QByteArray RunHeadingTemplate = "S \xA7\xA7\xA7";
const QByteArray RecordTemplate = "R ### ####\xA7    ##:##:#\xA7.\xA7\xA7\xA7\xA7\xA7\xA7";

// Positions 16 on: hh:mm:ss and the decimals in use, of the six the device prints.
bool TagTimeOf(QByteArrayView line, const TZeilenKontext &k, double &time)
{
    // The length is 8 for hh:mm:ss, 1 for the point and the decimals: with 3 decimals 12
    // characters, so 10:15:30.123456 is cut to 10:15:30.123 and not rounded. The clamp keeps the
    // slice inside the 30 characters, which the caller must have checked.
    QString why;
    return ReadDeviceTime(line.sliced(15, std::clamp(k.timeDecimals, 1, 6) + 9), time, why, TTimeForm::Strict);
}

} // namespace

TZeilenErgebnis ParseTagHeuerOnlineLine(TTagHeuerGeraet geraet, const QByteArray &line, const TZeilenKontext &k)
{
    if (line.size() < TagHeuerLineLength)
        return LineIgnored(QStringLiteral("shorter than 30 characters"));
    // Characters in front, such as the rest of a broken line, do no harm because the fields are
    // counted from the end.
    const QByteArrayView text = QByteArrayView(line).last(TagHeuerLineLength);
    if (!MatchBytes(OnlineTemplate, text))
        return LineIgnored(QStringLiteral("no time line"));
    int startNr = FieldNumber(text.sliced(6, 5), -1);
    if (!StartNrOk(startNr, k))
        return LineIgnored(QStringLiteral("start number not above 0"));
    double time = 0;
    if (!TagTimeOf(text, k, time))
        return LineIgnored(QStringLiteral("time not readable"));
    if (time <= 0)
        return LineIgnored(QStringLiteral("time not above 0"));

    // Both - and C withdraw a time, and the item still carries that time and its channel.
    quint8 kind;
    switch (text[1]) {
    case ' ':
    case '*':
    case '+':
    case '=': kind = TZeitmeldung::Zeit; break;
    case '-':
    case 'C': kind = TZeitmeldung::Storno; break;
    case 'D': kind = TZeitmeldung::Disqualifiziert; break;
    default: return LineIgnored(QStringLiteral("status '%1' unknown").arg(QLatin1Char(text[1])));
    }

    const char digit = text[13];
    quint8 channel;
    // Digit 2 is the finish on the 520 but the first intermediate on the other two, where the
    // finish is 4.
    if (geraet == TTagHeuerGeraet::TH520) {
        if (digit == '1')
            channel = TZeitmeldung::Start;
        else if (digit == '2')
            channel = TZeitmeldung::Ziel;
        else
            return LineIgnored(QStringLiteral("channel %1 unknown").arg(QLatin1Char(digit)));
    } else {
        switch (digit) {
        case '1': channel = TZeitmeldung::Start; break;
        case '2': channel = TZeitmeldung::Zwischenzeit1; break;
        case '3': channel = TZeitmeldung::Zwischenzeit2; break;
        case '4': channel = TZeitmeldung::Ziel; break;
        default: return LineIgnored(QStringLiteral("channel %1 unknown").arg(QLatin1Char(digit)));
        }
    }

    TZeilenErgebnis z;
    // The 605 gets start number 0 whatever its line holds, in step with DeliversStartNumbers =
    // false in its device row.
    z.items.emplace_back(Meldung(geraet == TTagHeuerGeraet::TH605 ? 0 : startNr, kind, channel, time));
    return z;
}

// run is both input and output: a heading such as "S 002" sets it to 2 and returns no items and no
// reason, and the records that follow read it. An unreadable run sets it to 0.
TZeilenErgebnis ParseTagHeuerClassementLine(const QByteArray &line, const TZeilenKontext &k, int &run)
{
    if (line.size() < 5)
        return LineIgnored(QStringLiteral("shorter than 5 characters"));
    const QByteArrayView text(line);
    if (MatchBytes(RunHeadingTemplate, text.first(5))) {
        run = FieldNumber(text.sliced(2, 3), 0);
        return {};
    }
    // Headings and other text of the printout are no records.
    if (!MatchBytes(RecordTemplate, text)) {
        // A record's marks without its whole shape: a byte was lost or added.
        if (MatchBytes(QByteArrayView(RecordTemplate).first(11), text, TTemplateFit::LineStart))
            return RecordRefused(line, QStringLiteral("stored record of %1 characters garbled").arg(text.size()),
                                 k.szeMode);
        return LineIgnored(QStringLiteral("no stored result"));
    }
    int startNr = FieldNumber(text.sliced(6, 5), -1);
    // Outside special timing an unreadable number makes a refused record, so a lost result is told
    // apart from a line that is merely ignored. In special timing StartNrOk decides.
    if (startNr < 0 && !k.szeMode)
        return RecordRefused(line, QStringLiteral("start number not a number"), k.szeMode);
    if (!StartNrOk(startNr, k))
        return LineIgnored(QStringLiteral("start number not above 0"));
    double time = 0;
    if (!TagTimeOf(text, k, time))
        return RecordRefused(line, QStringLiteral("time not readable"), k.szeMode);
    if (time <= 0)
        return LineIgnored(QStringLiteral("time not above 0"));
    TZeilenErgebnis z;
    if (k.szeMode) {
        z.items.push_back(PostTimeItem(startNr, run, time, false));
    } else {
        TClassementSatz r;
        // The three digits after the R are the sequence number; the run is not in the record and
        // comes from the last heading.
        r.Sequence = FieldNumber(text.sliced(2, 3), 0);
        r.StartNr = startNr;
        r.Run = run;
        r.Time = time;
        r.FinishFlag = 1;
        z.items.emplace_back(r);
    }
    return z;
}

// --- drivers ------------------------------------------------------------------------------------

TProt_TAGHeuer::TProt_TAGHeuer(TTagHeuerGeraet geraet, TDriverConfig config)
    : TComProt(std::move(config)), m_geraet(geraet)
{
    // Taken from the base class, since config was moved into it above.
    m_kontext.szeMode = SZEMode();
    m_kontext.timeDecimals = Config().timeDecimals;
    // Goes out as soon as the thread has opened the port, before anything is read. With the board
    // on the line the byte would reach the board instead.
    if (geraet == TTagHeuerGeraet::TH605 && !Config().timeGaz)
        Send(TagHeuer605StartCommand);
}

void TProt_TAGHeuer::ParseOnlineLine(QByteArray &line)
{
    const TZeilenErgebnis z = ParseTagHeuerOnlineLine(m_geraet, line, m_kontext);
    // Queued before the cut below, so QueueLine still gets the whole line as it was received.
    QueueLine(z, line);
    // The next line is compared with the part that was read.
    if (line.size() > TagHeuerLineLength)
        line = line.right(TagHeuerLineLength);
}

void TProt_TAGHeuer::ParseClassementLine(QByteArray &line)
{
    // Stands before the early return, so lines from a 605 count as activity too.
    MarkClassementActivity();
    // The 605 keeps no stored results; its lines in this mode are read as nothing.
    if (m_geraet == TTagHeuerGeraet::TH605)
        return;
    QueueLine(ParseTagHeuerClassementLine(line, m_kontext, m_run), line);
}

TComProtPtr MakeTagHeuer520(TDriverConfig config)
{
    return MakeDriver<TProt_TAGHeuer>(TTagHeuerGeraet::TH520, DeviceLine(std::move(config), 9600));
}

TComProtPtr MakeTagHeuer705(TDriverConfig config)
{
    return MakeDriver<TProt_TAGHeuer>(TTagHeuerGeraet::TH705, DeviceLine(std::move(config), 9600));
}

TComProtPtr MakeTagHeuer605(TDriverConfig config)
{
    return MakeDriver<TProt_TAGHeuer>(TTagHeuerGeraet::TH605, DeviceLine(std::move(config), 9600));
}

// The start command makes the 605 send what it holds, which is why the operator is told to clear
// its memory first.
QString TagHeuer605SetupHint()
{
    return QStringLiteral("Keine Classement-Übertragung möglich.\r\n\r\nBitte vor Start der ersten "
                          "Online-Zeiterfassung den Speicher löschen, sonst werden alle bis dato angesammelten "
                          "Sätze übermittelt.");
}
