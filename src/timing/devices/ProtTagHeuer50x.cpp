/*
 * Reads short records that begin with a lead byte: digit characters from online timing and the
 * 502's memory, binary data from the 505's. The constructor picks the byte rule that fits the
 * device and the mode. The 505 sends a number and then its times, so the current number is kept
 * between records. The 502 stores single start and finish times, which outside special timing are
 * collected in a buffer until the transfer is complete; PollClassement then pairs them into runs
 * and posts them. A mutex guards the buffer, the current number and the flag for a record seen.
 */
#include "timing/devices/ProtTagHeuer50x.h"

#include "core/LogFile.h"
#include "core/TimeUtils.h" // FormatZeit

#include <algorithm>

namespace {

// One lead byte, 3 digits of start number, 1 of channel, 6 of time and up to 3 decimals.
constexpr qsizetype TemplateLength = 14;

bool Tag50xIsDigit(char c) { return c >= '0' && c <= '9'; }

// The lead byte and 13 digits, cut to the record's length: 11 to 14 bytes, 0 to 3 decimals.
bool MatchesRecord(QByteArrayView record, uchar lead)
{
    // The lower limit also covers the accesses that follow: from 11 bytes on, number, channel and
    // hhmmss are all there.
    return record.size() > 10 && record.size() <= TemplateLength && uchar(record[0]) == lead
        && std::all_of(record.begin() + 1, record.end(), Tag50xIsDigit);
}

// Positions 6 to 11 and the decimals after them.
bool Tag50xTimeOf(QByteArrayView record, const TZeilenKontext &k, double &time)
{
    // The slice runs to the record's end, so the record's length settles how many decimals there
    // are: after the lead byte, 012210153025 is start number 12, channel 2 and 10:15:30.25.
    QString why;
    return ReadDeviceTime(record.sliced(5), time, why, TTimeForm::Digits, k.timeDecimals);
}

// Uses the low four bits of v, so a whole byte can be passed to get its second digit.
char HexDigit(int v) { return "0123456789ABCDEF"[v & 15]; }

} // namespace

TZeilenErgebnis ParseTagHeuer50xOnlineRecord(const QByteArray &record, const TZeilenKontext &k)
{
    if (!MatchesRecord(record, TagHeuerOnlineLead))
        return LineIgnored(QStringLiteral("no time record"));
    const QByteArrayView v(record);
    int startNr = FieldNumber(v.sliced(1, 3), -1);
    if (!StartNrOk(startNr, k))
        return LineIgnored(QStringLiteral("start number not above 0"));
    double time = 0;
    if (!Tag50xTimeOf(v, k, time))
        return LineIgnored(QStringLiteral("time not readable"));
    if (time <= 0)
        return LineIgnored(QStringLiteral("time not above 0"));
    quint8 channel;
    if (v[4] == '1')
        channel = TZeitmeldung::Start;
    else if (v[4] == '2')
        channel = TZeitmeldung::Ziel;
    else
        return LineIgnored(QStringLiteral("channel %1 unknown").arg(QLatin1Char(v[4])));
    TZeilenErgebnis z;
    z.items.emplace_back(Meldung(startNr, TZeitmeldung::Zeit, channel, time));
    return z;
}

// A stored record is one impulse, not a result. Outside special timing it goes into buffer and the
// returned result is empty without a reason; the run time can be worked out only once the matching
// start and finish are both there. In special timing each time is posted at once, with run 0.
TZeilenErgebnis ParseTagHeuer502ClassementRecord(const QByteArray &record, const TZeilenKontext &k,
                                                 std::vector<TSpeicherZeit> &buffer)
{
    if (!MatchesRecord(record, TagHeuer502ClassementLead))
        return LineIgnored(QStringLiteral("no stored record"));
    const QByteArrayView v(record);
    int startNr = FieldNumber(v.sliced(1, 3), -1);
    if (!StartNrOk(startNr, k))
        return LineIgnored(QStringLiteral("start number not above 0"));
    double time = 0;
    if (!Tag50xTimeOf(v, k, time))
        return LineIgnored(QStringLiteral("time not readable"));
    const char channel = v[4];
    if (channel != '1' && channel != '2')
        return LineIgnored(QStringLiteral("channel %1 unknown").arg(QLatin1Char(channel)));
    const bool isStart = channel == '1';
    if (k.szeMode) {
        TZeilenErgebnis z;
        z.items.push_back(PostTimeItem(startNr, 0, time, isStart));
        return z;
    }
    buffer.push_back({startNr, isStart, time});
    return {};
}

// startNr carries over from call to call: a number record sets it, the time records after it use
// it, and it stays set for further times of the same runner. A record with a foreign lead byte
// leaves it alone.
TZeilenErgebnis ParseTagHeuer505ClassementRecord(const QByteArray &record, const TZeilenKontext &k, int &startNr)
{
    const uchar lead = record.isEmpty() ? 0 : uchar(record[0]);
    if (lead != TagHeuer505TimeLead && lead != TagHeuer502ClassementLead)
        return LineIgnored(QStringLiteral("no stored record"));
    if (record.size() != TagHeuer505RecordLength) {
        // A damaged record may have been the next runner's number: his times must not go to the
        // runner before.
        startNr = 0;
        return LineIgnored(QStringLiteral("stored record of %1 bytes, not 8").arg(record.size()));
    }
    // The seven data bytes as 14 hexadecimal digits: BCD bytes give their two decimal digits.
    char h[14];
    // Record byte i + 1 gives digits 2i and 2i + 1, as the lead byte is skipped. Bytes DD 01 20 00
    // 13 02 50 become DD012000130250: type DD, sequence 012, time 00:01:30.250.
    for (int i = 0; i < 7; ++i) {
        h[2 * i] = HexDigit(uchar(record[i + 1]) >> 4);
        h[2 * i + 1] = HexDigit(uchar(record[i + 1]));
    }
    const QByteArrayView hv(h, 14);
    const QByteArrayView type = hv.first(2);
    if (type == "DD") {
        // Checked on a copy, so the number kept for the next time records stays as it is.
        int nr = startNr;
        if (!StartNrOk(nr, k))
            return LineIgnored(QStringLiteral("time record without start number"));
        double time = 0;
        QString why;
        // The nine digits are hhmmss and three decimals, so more than 3 cannot be asked for.
        if (!ReadDeviceTime(hv.sliced(5, 9), time, why, TTimeForm::Digits, std::min(3, k.timeDecimals)))
            return LineIgnored(QStringLiteral("time not readable"));
        if (time <= 0)
            return LineIgnored(QStringLiteral("time not above 0"));
        TZeilenErgebnis z;
        if (k.szeMode) {
            z.items.push_back(PostTimeItem(nr, 0, time, false));
        } else {
            TClassementSatz r;
            r.Sequence = FieldNumber(hv.sliced(2, 3), 0);
            r.StartNr = nr;
            r.Time = time;
            r.FinishFlag = 1;
            z.items.emplace_back(r);
        }
        return z;
    }
    // Closes the current runner: times that follow have no number until a new number record comes.
    if (type == "FF") {
        startNr = 0;
        return {};
    }
    // A number record holds the number in its first three digits and a flag in the fourth. Bytes
    // 01 28 give 012 with bit 8 set, so start number 12; 01 20 lacks the bit and gives 0. BCD
    // digits end at 9, so a number cannot be mistaken for the types DD and FF.
    startNr = (uchar(record[2]) & 0x08) ? FieldNumber(hv.first(3), 0) : 0;
    return {};
}

// --- drivers ------------------------------------------------------------------------------------

TProt_TAGHeuer_50x::TProt_TAGHeuer_50x(TTagHeuer50xGeraet geraet, TDriverConfig config)
    : TComProt(std::move(config)), m_geraet(geraet)
{
    m_kontext.szeMode = SZEMode();
    m_kontext.timeDecimals = Config().timeDecimals;
    // The mode is looked up once, here, and each branch sets m_rule, which ClassifyByte calls for
    // every byte.
    if (!ClassementMode())
        m_rule = LeadByteRule({TagHeuerOnlineLead});
    else if (geraet == TTagHeuer50xGeraet::TH502)
        m_rule = LeadByteRule({TagHeuer502ClassementLead, TagHeuer505TimeLead}, 0);
    else
        // Binary BCD data: a byte 13 inside the record is data, not its end.
        m_rule = FixedLengthLeadByteRule({TagHeuer502ClassementLead, TagHeuer505TimeLead}, TagHeuer505RecordLength);
}

TByteAction TProt_TAGHeuer_50x::ClassifyByte(uchar byte, const QByteArray &current) const
{
    return m_rule(byte, current);
}

void TProt_TAGHeuer_50x::ParseOnlineLine(QByteArray &line)
{
    QueueLine(ParseTagHeuer50xOnlineRecord(line, m_kontext), line);
}

void TProt_TAGHeuer_50x::ParseClassementLine(QByteArray &line)
{
    MarkClassementActivity();
    TZeilenErgebnis z;
    {
        // The lock covers the parsing because the parsers write m_startNr or m_buffer, which
        // StartClassement and PollClassement also touch. It is released before QueueLine.
        QMutexLocker guard(&m_bufferLock);
        if (m_geraet == TTagHeuer50xGeraet::TH505)
            z = ParseTagHeuer505ClassementRecord(line, m_kontext, m_startNr);
        else
            z = ParseTagHeuer502ClassementRecord(line, m_kontext, m_buffer);
        // Set for ignored records as well: it says that the device has begun to send, not that a
        // result came.
        m_recordSeen = true;
    }
    QueueLine(z, line);
}

void TProt_TAGHeuer_50x::StartClassement()
{
    QMutexLocker guard(&m_bufferLock);
    // A new transfer drops what an earlier one left undelivered.
    m_buffer.clear();
    m_recordSeen = false;
    // Without this the first times of a new transfer could go to the last runner of the one
    // before.
    m_startNr = 0;
    MarkClassementActivity();
}

bool TProt_TAGHeuer_50x::ClassementComplete() const
{
    // The 502 must have sent something before silence can mean the end; otherwise waiting for its
    // first record would already count as a finished transfer. The lock is given back before the
    // base class is asked.
    if (m_geraet == TTagHeuer50xGeraet::TH502) {
        QMutexLocker guard(&m_bufferLock);
        if (!m_recordSeen)
            return false;
    }
    return TComProt::ClassementComplete();
}

void TProt_TAGHeuer_50x::PollClassement()
{
    // ClassementComplete takes m_bufferLock itself, so it has to be asked before the lock is taken
    // below.
    if (m_geraet != TTagHeuer50xGeraet::TH502 || !ClassementComplete())
        return;
    std::vector<TSpeicherZeit> buffer;
    {
        QMutexLocker guard(&m_bufferLock);
        // The swap empties m_buffer in one short step, so a later poll cannot deliver the same
        // times twice, and pairing, logging and posting run without the lock.
        buffer.swap(m_buffer);
    }
    std::vector<TTimeQueueItem> items;
    // Unclear runs and finishes without a start are logged but still posted, so they are not lost
    // to the receiver. The log lines read r before it is moved into items.
    for (TClassementSatz &r : SpeicherLaeufe(buffer)) {
        if (r.Lauf == TSpeicherLauf::Unklar)
            LogLine(QStringLiteral("Timing device on %s: the memory holds several runs of start number %d that "
                                   "cannot be told apart, handed on as refused"),
                    {Config().line.port, r.StartNr});
        else if (r.ZielOhneStart > 0)
            LogLine(QStringLiteral("Timing device on %s: start number %d finished at %s without a start, "
                                   "handed on for review"),
                    {Config().line.port, r.StartNr,
                     FormatZeit(r.ZielOhneStart, TZeitGenauigkeit{Config().timeDecimals}, 0, 0, 0, true)});
        items.emplace_back(std::move(r));
    }
    PostAll(std::move(items));
}

TComProtPtr MakeTagHeuer502(TDriverConfig config)
{
    return MakeDriver<TProt_TAGHeuer_50x>(TTagHeuer50xGeraet::TH502, DeviceLine(std::move(config), 2400));
}

TComProtPtr MakeTagHeuer505(TDriverConfig config)
{
    return MakeDriver<TProt_TAGHeuer_50x>(TTagHeuer50xGeraet::TH505, DeviceLine(std::move(config), 1200));
}

// The extra note for the 502 follows from its buffer: nothing can be shown until the transfer is
// complete.
QString TagHeuer50xSetupHint(TTagHeuer50xGeraet geraet)
{
    if (geraet == TTagHeuer50xGeraet::TH502)
        return QStringLiteral("Bitte in MANUAL-Mode betreiben.\r\n\r\nHinweis: Classement-Übertragung wird erst "
                              "nach Abschluß angezeigt.");
    return QStringLiteral("Bitte in MANUAL-Mode betreiben.");
}
