/*
 * Turns text lines from three timers into queue items: impulses and corrections during a race,
 * stored results afterwards. The driver decides byte by byte through ClassifyByte what belongs to
 * a line, then passes the finished line to the online or the stored-results parser, together with
 * the settings it took at construction. A parser first matches the line against its device's
 * template, and the fixed offsets used after that rely on this match. The result goes with the
 * line to QueueLine of the base class. The parsers keep no state between lines, so each line is
 * judged by itself.
 */
#include "timing/devices/ProtMicrogate.h"

#include <algorithm>

namespace {

QByteArray MicrogateDigits(int n) { return QByteArray(n, '\xA7'); }
QByteArray Any(int n) { return QByteArray(n, '?'); }

// 49 characters, counted from 0: start number at 11 to 15, channel at 25 to 27, status at 28, time
// of day at 29 to 38. ImpulseLine cuts at these offsets, so the two must change together.
const QByteArray REI2OnlineTemplate =
    "R  SO" + MicrogateDigits(17) + Any(3) + MicrogateDigits(3) + Any(1) + MicrogateDigits(10) + Any(10);
// As long as the online line and with the same offsets, but positions 22 to 24 are digits here
// too; the run is read from 19 to 21.
const QByteArray REI2ClassementTemplate = "R  SO" + MicrogateDigits(23) + Any(1) + MicrogateDigits(10) + Any(10);
// Channel and hours stand side by side without a separator: "0070 25510:15:30.250" plus two more
// characters is start number 7, status 0, channel 255 and the time 10:15:30.250.
const QByteArray RT2OnlineTemplate = "##\xA7? \xA7\xA7\xA7\xA7\xA7:\xA7\xA7:\xA7\xA7.\xA7\xA7\xA7??";
// 18 + 2 + 9 gives 29, which must stay equal to MicrogateRT2ClassementLength, because the record
// is cut to that length before it is matched. Start number at 4 to 7, run at 8 to 10, channel at
// 14 to 16, status at 17, time at 20 to 28.
const QByteArray RT2ClassementTemplate = MicrogateDigits(18) + Any(2) + MicrogateDigits(9);
// Start number at 0, run at 5, then three times of nine digits at 9, 19 and 29, with one separator
// character before each.
const QByteArray REITemplate = MicrogateDigits(4) + Any(1) + MicrogateDigits(3) + Any(1) + MicrogateDigits(9) + Any(1)
    + MicrogateDigits(9) + Any(1) + MicrogateDigits(9) + Any(10);

// The finish channel and the status of a stored run time, at the same place of every such record.
constexpr QByteArrayView RT2FinishRecordMark = "2551";

// An unknown code leaves channel as it was, so the result must be checked before channel is used.
bool MicrogateChannelOf(QByteArrayView code, quint8 &channel)
{
    if (code == "000")
        channel = TZeitmeldung::Start;
    else if (code == "001")
        channel = TZeitmeldung::Zwischenzeit1;
    else if (code == "002")
        channel = TZeitmeldung::Zwischenzeit2;
    else if (code == "255")
        channel = TZeitmeldung::Ziel;
    else
        return false;
    return true;
}

// A status that corrects a time: the device withdraws it and sends it anew.
constexpr int Korrektur = -1;

// The letters depend on the device: Q and C count for the REI2, K and r for the other one. kind
// can be written even when the result is false, as for K from a REI2, so it has a meaning only
// after true.
bool KindOf(TMicrogateGeraet geraet, char status, int &kind)
{
    const bool rei2 = geraet == TMicrogateGeraet::REI2;
    switch (status) {
    case '0': kind = TZeitmeldung::Zeit; return true;
    case 'K': kind = TZeitmeldung::Zeit; return !rei2;
    case 'A': kind = TZeitmeldung::NichtImZiel; return true;
    case 'P': kind = TZeitmeldung::NichtGestartet; return true;
    case 'Q': kind = TZeitmeldung::Disqualifiziert; return rei2;
    case 'a': kind = TZeitmeldung::Storno; return true;
    case 'C': kind = Korrektur; return rei2;
    case 'r': kind = Korrektur; return !rei2;
    default: return false;
    }
}

// Serves the REI2 and the RACETIME2, whose lines differ here in offsets and time form. The line
// must already have matched its online template, since the slices and index accesses rely on its
// length.
TZeilenErgebnis ImpulseLine(TMicrogateGeraet geraet, QByteArrayView line, const TZeilenKontext &k)
{
    const bool rei2 = geraet == TMicrogateGeraet::REI2;
    int startNr = rei2 ? FieldNumber(line.sliced(11, 5), -1) : FieldNumber(line.sliced(0, 3), -1);
    if (!StartNrOk(startNr, k))
        return LineIgnored(QStringLiteral("start number not above 0"));
    double time = 0;
    QString why;
    const bool read = rei2 ? ReadDeviceTime(line.sliced(29, 10), time, why, TTimeForm::Digits, k.timeDecimals)
                           : ReadDeviceTime(line.sliced(8, 12), time, why, TTimeForm::Strict);
    if (!read)
        return LineIgnored(QStringLiteral("time not readable"));
    if (time <= 0)
        return LineIgnored(QStringLiteral("time not above 0"));
    const char status = rei2 ? line[28] : line[3];
    int kind = 0;
    if (!KindOf(geraet, status, kind))
        return LineIgnored(QStringLiteral("status '%1' unknown").arg(QLatin1Char(status)));
    quint8 channel = 0;
    const QByteArrayView code = rei2 ? line.sliced(25, 3) : line.sliced(5, 3);
    if (!MicrogateChannelOf(code, channel))
        return LineIgnored(QStringLiteral("channel %1 unknown").arg(QString::fromLatin1(code)));

    TZeilenErgebnis z;
    if (kind == Korrektur) {
        // The withdrawal goes into the list before the new time, and both carry the same start
        // number, channel and time. Korrektur itself must not reach Meldung: as a quint8 it would
        // turn into 255.
        z.items.emplace_back(Meldung(startNr, TZeitmeldung::Storno, channel, time));
        z.items.emplace_back(Meldung(startNr, TZeitmeldung::Zeit, channel, time));
    } else {
        z.items.emplace_back(Meldung(startNr, quint8(kind), channel, time));
    }
    return z;
}

// The start time of day plus a run time: past midnight it is a time of the next day.
double AfterStart(double start, double runTime)
{
    // Times are fractions of a day, so 1.0 is midnight: a start at 23:59:30 and a run of 1:15 give
    // 00:00:45. One day is taken off at most, which is enough while both values are below 1.
    const double t = start + runTime;
    return t >= 1.0 ? t - 1.0 : t;
}

struct TREIZeiten {
    double start = 0, zwischen = 0, ziel = 0;
};

// Stops at the first field that cannot be read, so t may be half filled on false and has to be
// dropped. The reason in why is not passed on; the callers give a text of their own.
bool REITimes(QByteArrayView line, const TZeilenKontext &k, TREIZeiten &t)
{
    QString why;
    return ReadDeviceTime(line.sliced(9, 9), t.start, why, TTimeForm::Digits, k.timeDecimals)
        && ReadDeviceTime(line.sliced(19, 9), t.zwischen, why, TTimeForm::Digits, k.timeDecimals)
        && ReadDeviceTime(line.sliced(29, 9), t.ziel, why, TTimeForm::Digits, k.timeDecimals);
}

// The time here is the net run time, not a time of day, and FinishFlag marks it as a finish
// result.
TTimeQueueItem Satz(int startNr, int run, double time)
{
    TClassementSatz r;
    r.Sequence = 0;
    r.StartNr = startNr;
    r.Run = run;
    r.Time = time;
    r.FinishFlag = 1;
    return r;
}

// A stored run time as it goes on: to the receiving dialog, or in special timing through PostTime.
TTimeQueueItem Gespeichert(int startNr, int run, double time, const TZeilenKontext &k)
{
    // The last argument of PostTimeItem tells a start from a finish; a stored run time is a
    // finish, hence false.
    return k.szeMode ? PostTimeItem(startNr, run, time, false) : Satz(startNr, run, time);
}

} // namespace

TZeilenErgebnis ParseMicrogateOnlineLine(TMicrogateGeraet geraet, const QByteArray &line, const TZeilenKontext &k)
{
    switch (geraet) {
    case TMicrogateGeraet::REI2:
        if (!MatchBytes(REI2OnlineTemplate, line))
            return LineIgnored(QStringLiteral("no REI2 line"));
        return ImpulseLine(geraet, line, k);
    case TMicrogateGeraet::RT2:
        if (!MatchBytes(RT2OnlineTemplate, line))
            return LineIgnored(QStringLiteral("no RACETIME2 line"));
        return ImpulseLine(geraet, line, k);
    // The REI line has no status or channel, so it is read below the switch and not by
    // ImpulseLine.
    case TMicrogateGeraet::REI: break;
    }

    if (!MatchBytes(REITemplate, line))
        return LineIgnored(QStringLiteral("no REI line"));
    int startNr = FieldNumber(QByteArrayView(line).sliced(0, 4), -1);
    if (!StartNrOk(startNr, k))
        return LineIgnored(QStringLiteral("start number not above 0"));
    TREIZeiten t;
    if (!REITimes(line, k, t))
        return LineIgnored(QStringLiteral("time not readable"));
    // The run times count from the start; without it they are no time of day.
    if (t.start <= 0)
        return LineIgnored(QStringLiteral("no start time"));
    TZeilenErgebnis z;
    // One line can give up to three items, start first. The run times are turned into times of
    // day: a start at 10:00:00 and a finish time of 1:30 are reported as a finish at 10:01:30. A
    // run time of 0 means there is none yet and gives no item.
    z.items.emplace_back(Meldung(startNr, TZeitmeldung::Zeit, TZeitmeldung::Start, t.start));
    if (t.zwischen > 0)
        z.items.emplace_back(
            Meldung(startNr, TZeitmeldung::Zeit, TZeitmeldung::Zwischenzeit1, AfterStart(t.start, t.zwischen)));
    if (t.ziel > 0)
        z.items.emplace_back(Meldung(startNr, TZeitmeldung::Zeit, TZeitmeldung::Ziel, AfterStart(t.start, t.ziel)));
    return z;
}

QByteArrayView MicrogateRT2Record(QByteArrayView line)
{
    // The result is a view into the caller's line and lasts no longer than that line's data.
    // Padding goes first, otherwise the last 29 characters would include blanks and cut off the
    // record's beginning.
    const QByteArrayView text = WithoutPadding(line);
    return text.size() < MicrogateRT2ClassementLength ? QByteArrayView() : text.last(MicrogateRT2ClassementLength);
}

TZeilenErgebnis ParseMicrogateClassementLine(TMicrogateGeraet geraet, const QByteArray &line, const TZeilenKontext &k)
{
    const QByteArrayView v(line);
    switch (geraet) {
    case TMicrogateGeraet::REI2: {
        if (!MatchBytes(REI2ClassementTemplate, v)) {
            // The opening characters show that a stored result was meant, so the damaged line is
            // reported as a refused record and not passed over like other text.
            if (v.startsWith("R  SO"))
                return RecordRefused(line, QStringLiteral("REI2 stored result of %1 characters garbled").arg(v.size()),
                                     k.szeMode);
            return LineIgnored(QStringLiteral("no REI2 stored result"));
        }
        // Impulses at other channels are stored as well; what goes on is the finish, channel 255
        // with status 1.
        if (v[28] != '1' || v.sliced(25, 3) != "255")
            return LineIgnored(QStringLiteral("no finish record"));
        int startNr = FieldNumber(v.sliced(11, 5), -1);
        if (!StartNrOk(startNr, k))
            return LineIgnored(QStringLiteral("start number not above 0"));
        double time = 0;
        QString why;
        if (!ReadDeviceTime(v.sliced(29, 10), time, why, TTimeForm::Digits, k.timeDecimals))
            return RecordRefused(line, why, k.szeMode);
        if (time <= 0)
            return LineIgnored(QStringLiteral("time not above 0"));
        TZeilenErgebnis z;
        z.items.push_back(Gespeichert(startNr, FieldNumber(v.sliced(19, 3), 0), time, k));
        return z;
    }
    case TMicrogateGeraet::RT2: {
        // The record stands at the line's end, after a head the device writes as it likes.
        const bool marked = v.contains(RT2FinishRecordMark);
        // The mark was looked for in the whole line, because a lost or added byte shifts it out of
        // its place. It decides between refused and ignored, never whether a record is accepted.
        const QByteArrayView tail = MicrogateRT2Record(v);
        if (tail.isEmpty())
            return marked ? RecordRefused(line, QStringLiteral("RACETIME2 stored result garbled"), k.szeMode)
                          : LineIgnored(QStringLiteral("shorter than a RACETIME2 stored result"));
        if (!MatchBytes(RT2ClassementTemplate, tail))
            return marked ? RecordRefused(line, QStringLiteral("RACETIME2 stored result garbled"), k.szeMode)
                          : LineIgnored(QStringLiteral("no RACETIME2 stored result"));
        // The same test as the mark, now at its exact place: the mark may also turn up by chance
        // among the digits of the head.
        if (tail.sliced(14, 3) != "255" || tail[17] != '1')
            return LineIgnored(QStringLiteral("no finish record"));
        int startNr = FieldNumber(tail.sliced(4, 4), -1);
        if (!StartNrOk(startNr, k))
            return LineIgnored(QStringLiteral("start number not above 0"));
        double time = 0;
        QString why;
        if (!ReadDeviceTime(tail.sliced(20, 9), time, why, TTimeForm::Digits, k.timeDecimals))
            return RecordRefused(line, why, k.szeMode);
        if (time <= 0)
            return LineIgnored(QStringLiteral("time not above 0"));
        TZeilenErgebnis z;
        z.items.push_back(Gespeichert(startNr, FieldNumber(tail.sliced(8, 3), 0), time, k));
        return z;
    }
    case TMicrogateGeraet::REI: break;
    }

    if (!MatchBytes(REITemplate, v))
        return LineIgnored(QStringLiteral("no REI line"));
    int startNr = FieldNumber(v.sliced(0, 4), -1);
    if (!StartNrOk(startNr, k))
        return LineIgnored(QStringLiteral("start number not above 0"));
    // An unreadable run becomes 0 and does not cost the runner his time.
    const int run = FieldNumber(v.sliced(5, 3), 0);
    TREIZeiten t;
    // All three times must be readable, although the intermediate one is not handed on from stored
    // results.
    if (!REITimes(v, k, t))
        return LineIgnored(QStringLiteral("time not readable"));
    TZeilenErgebnis z;
    // Special timing gets times of day, start and finish as separate items; otherwise the finish
    // goes on as the net run time. A start at 10:00:00 with 1:30 gives 10:00:00 and 10:01:30 in
    // the first case, 1:30 in the second.
    if (k.szeMode) {
        if (t.start > 0)
            z.items.push_back(PostTimeItem(startNr, run, t.start, true));
        if (t.ziel > 0)
            z.items.push_back(PostTimeItem(startNr, run, AfterStart(t.start, t.ziel), false));
    } else if (t.ziel > 0) {
        z.items.push_back(Satz(startNr, run, t.ziel));
    }
    if (z.items.empty())
        return LineIgnored(QStringLiteral("no time"));
    return z;
}

// --- drivers ------------------------------------------------------------------------------------

TProt_Microgate::TProt_Microgate(TMicrogateGeraet geraet, TDriverConfig config)
    : TComProt(std::move(config)), m_geraet(geraet)
{
    // config has been moved into the base class by now, so the settings must come from SZEMode()
    // and Config(), not from the parameter.
    m_kontext.szeMode = SZEMode();
    m_kontext.timeDecimals = Config().timeDecimals;
}

void TProt_Microgate::ParseOnlineLine(QByteArray &line)
{
    QueueLine(ParseMicrogateOnlineLine(m_geraet, line, m_kontext), line);
}

void TProt_Microgate::ParseClassementLine(QByteArray &line)
{
    // Noted before parsing, so a line that gives no result still counts as a sign that the
    // transfer goes on.
    MarkClassementActivity();
    QueueLine(ParseMicrogateClassementLine(m_geraet, line, m_kontext), line);
    // The line the next one is compared with is the part that was read.
    if (m_geraet == TMicrogateGeraet::RT2)
        if (const QByteArrayView record = MicrogateRT2Record(line); !record.isEmpty())
            line = record.toByteArray();
}

TByteAction TProt_Microgate::ClassifyByte(uchar byte, const QByteArray &current) const
{
    // The REI needs its own rule because TAB has to stay in the line: it fills a separator place
    // of the template, and dropping it would shift the fields behind it. Other control characters
    // and bytes above 126 are dropped.
    if (m_geraet != TMicrogateGeraet::REI)
        return TComProt::ClassifyByte(byte, current);
    // The REI ends its lines at CR or LF and separates fields by TAB.
    if (byte == '\r' || byte == '\n')
        return TByteAction::EndLine;
    return byte == '\t' || (byte >= 32 && byte <= 126) ? TByteAction::Append : TByteAction::Drop;
}

TComProtPtr MakeMicrogateREI2(TDriverConfig config)
{
    return MakeDriver<TProt_Microgate>(TMicrogateGeraet::REI2, DeviceLine(std::move(config), 9600));
}

TComProtPtr MakeMicrogateRT2(TDriverConfig config)
{
    return MakeDriver<TProt_Microgate>(TMicrogateGeraet::RT2, DeviceLine(std::move(config), 1200));
}

TComProtPtr MakeMicrogateREI(TDriverConfig config)
{
    return MakeDriver<TProt_Microgate>(TMicrogateGeraet::REI, DeviceLine(std::move(config), 1200));
}

QString MicrogateSetupHint(TMicrogateGeraet geraet)
{
    switch (geraet) {
    case TMicrogateGeraet::REI2:
        return QStringLiteral("Bitte folgendes konfigurieren\r\n\r\nEinzelstart\r\nAlpinski\r\n\r\n"
                              "Online-Datenübertragung:\r\nTageszeiten Ein\r\nLapzeiten Ein");
    case TMicrogateGeraet::RT2:
        return QStringLiteral("Bitte folgendes konfigurieren\r\n\r\nEinzelstart\r\nAlpinski\r\n"
                              "Für Online-Anbindung GAZ-Format \"PC-Online\" einstellen.\r\n"
                              "Classement-Übertragung unter \"Daten export.\" möglich.");
    case TMicrogateGeraet::REI: return QStringLiteral("Für Programm SKI ab V1.10.");
    }
    // Reached for no listed device; it gives an empty hint for a value outside the enumeration.
    return {};
}
