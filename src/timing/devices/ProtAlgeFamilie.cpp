#include "timing/devices/ProtAlgeFamilie.h"

#include "core/LogFile.h"
#include "core/TimeUtils.h" // FormatZeit
#include "timing/devices/DeviceLineFields.h"

#include <algorithm>

namespace {

constexpr auto Ignored = &LineIgnored<TAlgeZeile>;

// Up to `n` bytes of the line from `pos`.
QByteArrayView Field(QByteArrayView line, qsizetype pos, qsizetype n)
{
    pos = std::min(pos, line.size());
    return line.sliced(pos, std::min(n, line.size() - pos));
}

// Up to `n` bytes from `pos`; false (with the reason) when they hold no time of day. Decimals
// beyond `keep` are dropped, but must be digits all the same.
bool TimeOf(QByteArrayView line, qsizetype pos, qsizetype n, double &time, QString &why, int keep = -1)
{
    return ReadDeviceTime(Field(line, pos, n), time, why, TTimeForm::Shared, keep);
}

// The decimals of a time of day a device's reading keeps.
int KeptDecimals(int timeDecimals, int most) { return std::clamp(timeDecimals, 0, most); }

// The rest of a line from `pos`.
constexpr qsizetype ToTheEnd = 1 << 20;

// How many of the (up to `most`) bytes from `pos` are digits before the first that is none.
qsizetype DigitsAt(QByteArrayView line, qsizetype pos, qsizetype most)
{
    const QByteArrayView digits = Field(line, pos, most);
    return std::find_if(digits.begin(), digits.end(), [](char c) { return c < '0' || c > '9'; }) - digits.begin();
}

// The first `count` characters of the template.
bool Matches(QByteArrayView templ, QByteArrayView line, qsizetype count)
{
    return MatchBytes(templ.first(count), line, TTemplateFit::LineStart);
}

// --- TdC 4000 -----------------------------------------------------------------------------------

const QByteArray TdC4000Display = "\xA7\xA7\xA7.    ##:##:#\xA7?#";
// A display line whole: its whole seconds, or them with a point and the tenth.
const QByteArray TdC4000DisplayShape = "\xA7\xA7\xA7.    ##:##:#\xA7.\xA7";
constexpr qsizetype TdC4000WholeSeconds = 16;
const QByteArray TdC4000Time = "##\xA7?    ##:##:#\xA7.\xA7\xA7\xA7";
constexpr qsizetype TdC4000TimeBeforeDecimals = 17;
const QByteArray TdC4000Heading = "##\xA7.";
const QByteArray TdC4000Record = "### ?? ##:##:#\xA7.\xA7";

TAlgeZeile DisplayLine(const QByteArray &line, const QByteArray &lastLine, bool szeMode, TTdC4000Stand &stand)
{
    const int startNr = FieldNumber(Field(line, 0, 3));
    if (startNr <= 0 && !szeMode)
        return Ignored(QStringLiteral("start number not above 0"));
    // A point after the seconds brings its tenth: without it, or with a second decimal, a byte
    // was lost or added.
    const bool tenth = line.size() > TdC4000WholeSeconds && line[TdC4000WholeSeconds] == '.';
    const qsizetype shape = tenth ? TdC4000WholeSeconds + 2 : TdC4000WholeSeconds;
    if (!MatchBytes(QByteArrayView(TdC4000DisplayShape).first(shape), line, TTemplateFit::PaddedLine))
        return Ignored(QStringLiteral("display line garbled"));
    double time = 0;
    QString why;
    if (!tenth) {
        // Whole seconds: read them with a zero tenth.
        char field[10] = {0, 0, 0, 0, 0, 0, 0, 0, '.', '0'};
        const QByteArrayView seconds = Field(line, 8, 8);
        std::copy(seconds.begin(), seconds.end(), field);
        if (!TimeOf(QByteArrayView(field, 10), 0, 10, time, why))
            return Ignored(why);
    } else if (!TimeOf(line, 8, 10, time, why)) {
        return Ignored(why);
    }

    TAlgeZeile z;
    // The runner's display comes back after his finish: the device took that finish back.
    const QByteArray &lastTime = stand.lastTimeLine;
    if (lastTime.size() >= 4 && lastTime.first(3) == line.first(3) && lastTime[3] == 'C') {
        const quint8 channel = lastLine.size() >= 4 && lastLine[3] == 'C' ? TZeitmeldung::Ziel : TZeitmeldung::Start;
        z.items.emplace_back(Meldung(startNr, TZeitmeldung::Storno, channel, 0));
    }
    if (time != 0) {
        stand.displayDecimals = tenth ? 1 : 0;
        z.items.emplace_back(Meldung(startNr, TZeitmeldung::Zeit, TZeitmeldung::Anzeige, time));
    }
    stand.lastTimeLine = line;
    return z;
}

TAlgeZeile TimeLine(const QByteArray &line, TTdC4000Stand &stand)
{
    const int startNr = FieldNumber(Field(line, 0, 3));
    if (startNr <= 0)
        return Ignored(QStringLiteral("start number not above 0"));
    // The line is its decimals and blanks at most, so that a digit added or lost cannot shift the
    // time; they must be those the device shows.
    const qsizetype shown = DigitsAt(line, TdC4000TimeBeforeDecimals, 3);
    const bool whole = MatchBytes(QByteArrayView(TdC4000Time).first(TdC4000TimeBeforeDecimals + shown), line,
                                  TTemplateFit::PaddedLine);
    // Two whole lines in a row with other decimals than those learnt: the line they were learnt
    // from was the damaged one.
    const bool agrees =
        stand.timeDecimals == 0 || shown == stand.timeDecimals || (whole && shown != 0 && shown == stand.otherDecimals);
    stand.otherDecimals = whole && !agrees ? int(shown) : 0;
    if (!whole)
        return Ignored(QStringLiteral("time line garbled"));
    if (!agrees)
        return Ignored(QStringLiteral("decimals other than those learnt"));
    double time = 0;
    QString why;
    if (!TimeOf(line, 8, 9 + shown, time, why))
        return Ignored(why);
    TAlgeZeile z;
    if (time > 0) {
        if (shown != 0)
            stand.timeDecimals = int(shown);
        const quint8 channel = line[3] == 'A' ? TZeitmeldung::Zwischenzeit1
            : line[3] == 'B'                  ? TZeitmeldung::Zwischenzeit2
                                              : TZeitmeldung::Ziel;
        z.items.emplace_back(Meldung(startNr, TZeitmeldung::Zeit, channel, time));
    }
    stand.lastTimeLine = line;
    return z;
}

} // namespace

TAlgeZeile ParseTdC4000OnlineLine(const QByteArray &line, const QByteArray &lastLine, bool szeMode,
                                  TTdC4000Stand &stand)
{
    if (line.size() < 16)
        return {};
    if (QByteArrayView(line).first(std::min<qsizetype>(20, line.size()))
        == QByteArrayView(lastLine).first(std::min<qsizetype>(20, lastLine.size())))
        return Ignored(QStringLiteral("repeats the line before"));
    if (Matches(TdC4000Display, line, 16 + 2 * stand.displayDecimals))
        return DisplayLine(line, lastLine, szeMode, stand);
    // Up to the point only: a line with other decimals than those learnt may be the first of the
    // device's own.
    if (Matches(TdC4000Time, line, TdC4000TimeBeforeDecimals) && (line[3] == 'A' || line[3] == 'B' || line[3] == 'C'))
        return TimeLine(line, stand);
    return {};
}

TAlgeZeile ParseTdC4000ClassementLine(const QByteArray &line, bool szeMode, TTdC4000Classement &c)
{
    if (c.state == 1) {
        const QByteArrayView tag = Field(line, 4, 2);
        const bool taken = tag == " *" || tag == "LZ" || tag == "C2" || tag == "C3";
        // A record's marks without its whole shape: a byte was lost or added.
        if (taken && MatchBytes(QByteArrayView(TdC4000Record).first(7), line, TTemplateFit::LineStart)
            && !MatchBytes(TdC4000Record, line, TTemplateFit::LineStart))
            return RecordRefused<TAlgeZeile>(line, QStringLiteral("stored record garbled"), szeMode);
        if (MatchBytes(TdC4000Record, line, TTemplateFit::LineStart)) {
            if (!taken)
                return {};
            const QByteArrayView number = Field(line, 0, 3);
            double time = 0;
            QString why;
            // The time to the end of the line: a character lost or added there would change it.
            if (!TimeOf(line, 7, ToTheEnd, time, why, 3))
                return RecordRefused<TAlgeZeile>(line, why, szeMode);
            if (number == "   ") {
                // A further run of the runner above; without one the line belongs to nobody.
                if (c.startNr < 0)
                    return Ignored(QStringLiteral("run without a runner"));
                ++c.run;
            } else {
                const int startNr = FieldNumber(number);
                if (startNr < 0)
                    return RecordRefused<TAlgeZeile>(line, QStringLiteral("start number not a number"), szeMode);
                c.startNr = startNr;
                c.run = 1;
            }
            TAlgeZeile z;
            if (szeMode) {
                z.items.push_back(PostTimeItem(c.startNr, c.run, time, false));
            } else {
                TClassementSatz r;
                r.Sequence = c.rank;
                r.StartNr = c.startNr;
                r.Run = c.run;
                r.Time = time;
                r.FinishFlag = 1;
                z.items.emplace_back(r);
            }
            return z;
        }
        c.state = 0;
    }
    if (MatchBytes(TdC4000Heading, line, TTemplateFit::LineStart)) {
        // A heading whose rank is no number is a garbled line, not the end of reception.
        const int rank = FieldNumber(Field(line, 0, 3));
        if (rank < 0)
            return Ignored(QStringLiteral("rank not a number"));
        c.rank = rank;
        c.startNr = -1;
        c.run = 0;
        c.state = 1;
    }
    return {};
}

// --- S3 -----------------------------------------------------------------------------------------

namespace {

const QByteArray S3TimeTemplate = "##:##:#\xA7.\xA7";

} // namespace

TAlgeZeile ParseS3Line(const QByteArray &raw, TS3Stand &stand)
{
    QByteArrayView line(raw);
    // Time-of-day lines: the record type to the front, the time to where running times stand.
    char moved[20];
    if (MatchBytes("#### SZ", raw, TTemplateFit::LineStart) || MatchBytes("#### ZZ", raw, TTemplateFit::LineStart)) {
        const QByteArrayView type = Field(raw, 4, 3), time = Field(raw, 9, 12);
        std::copy(type.begin(), type.end(), moved);
        std::fill_n(moved + 3, 5, ' ');
        std::copy(time.begin(), time.end(), moved + 8);
        line = QByteArrayView(moved, 8 + time.size());
    }

    const QByteArrayView type = Field(line, 0, 3);
    const bool startSide = type == " TA" || type == " SZ";
    const bool finishSide = type == " TB" || type == " ZZ";
    if (!startSide && !finishSide) {
        if (line.contains("ALGE") || line.contains("PRINTER")) {
            stand.lastStartSide.clear();
            stand.lastFinishSide.clear();
        }
        return {};
    }
    QByteArray &last = startSide ? stand.lastStartSide : stand.lastFinishSide;
    if (line == last)
        return Ignored(QStringLiteral("repeats the line of its side"));
    last = line.data() == raw.constData() ? raw : line.toByteArray();

    const QByteArrayView field = Field(line, 8, 12);
    // The time field ends the line: a digit more among the decimals would be cut off unseen.
    const qsizetype fieldEnd = line.data() == raw.constData() ? 20 : 21;
    if (std::any_of(raw.begin() + std::min(fieldEnd, raw.size()), raw.end(), [](char c) { return c != ' '; }))
        return Ignored(QStringLiteral("more after the time than the device sends"));
    double time = 0;
    QString why;
    const bool matches = MatchBytes(S3TimeTemplate, field, TTemplateFit::LineStart);
    if (matches && !TimeOf(field, 0, field.size(), time, why, KeptDecimals(stand.timeDecimals, 6)))
        return Ignored(why);

    TAlgeZeile z;
    const auto finishSideTime = [&] {
        if (stand.splitMode && !stand.intermediateTaken) {
            stand.intermediateTaken = true;
            z.items.emplace_back(Meldung(0, TZeitmeldung::Zeit, TZeitmeldung::Zwischenzeit1, time));
        } else {
            z.items.emplace_back(Meldung(0, TZeitmeldung::Zeit, TZeitmeldung::Ziel, time));
        }
    };
    if (type == " SZ" || type == " ZZ") {
        if (!matches || time <= 0)
            return z;
        if (type == " SZ") {
            stand.intermediateTaken = false;
            z.items.emplace_back(Meldung(0, TZeitmeldung::Zeit, TZeitmeldung::Start, time));
        } else {
            finishSideTime();
        }
        return z;
    }
    if (matches) {
        if (time > 0)
            finishSideTime();
    } else if (field.startsWith("    0:00 ")) {
        stand.intermediateTaken = false;
        z.items.emplace_back(Meldung(0, TZeitmeldung::Zeit, TZeitmeldung::Start, 0));
    }
    return z;
}

// --- S4 -----------------------------------------------------------------------------------------

namespace {

const QByteArray S4Template = "\xA7\xA7\xA7\xA7 ??? ##:##:#\xA7.\xA7";
constexpr qsizetype S4FirstDecimal = 18;
constexpr int S4MostDecimals = 3; // what the stopwatch sends

} // namespace

TAlgeZeile ParseS4Line(const QByteArray &line, int timeDecimals)
{
    if (!MatchBytes(S4Template, line, TTemplateFit::LineStart))
        return {};
    // A fourth decimal is a digit added, which would move the others down a place.
    if (DigitsAt(line, S4FirstDecimal, S4MostDecimals + 1) > S4MostDecimals)
        return Ignored(QStringLiteral("more decimals than the device sends"));
    QByteArrayView channel = Field(line, 5, 3);
    if (channel == "SZ ")
        channel = "K00";
    const bool runTime = channel[1] == 'A' || channel[1] == 'B' || channel[1] == 'C';
    // Without start numbers a wrong channel shifts every later runner: it is two digits or none.
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (!runTime && (channel[0] != 'K' || !digit(channel[1]) || !digit(channel[2])))
        return Ignored(QStringLiteral("channel '%1' unknown").arg(QString::fromLatin1(channel)));
    double time = 0;
    QString why;
    if (!TimeOf(line, 9, ToTheEnd, time, why, KeptDecimals(timeDecimals, S4MostDecimals)))
        return Ignored(why);
    TAlgeZeile z;
    if (time <= 0)
        return z;
    if (runTime) {
        // A run time: the start at zero makes it the runner's time.
        z.items.emplace_back(Meldung(0, TZeitmeldung::Zeit, TZeitmeldung::Start, 0));
        z.items.emplace_back(Meldung(0, TZeitmeldung::Zeit, TZeitmeldung::Ziel, time));
        return z;
    }
    switch (FieldNumber(channel.sliced(1, 2))) {
    case 0: z.items.emplace_back(Meldung(0, TZeitmeldung::Zeit, TZeitmeldung::Start, time)); break;
    case 1:
    case 9: z.items.emplace_back(Meldung(0, TZeitmeldung::Zeit, TZeitmeldung::Ziel, time)); break;
    case 3: z.items.emplace_back(Meldung(0, TZeitmeldung::Zeit, TZeitmeldung::Zwischenzeit1, time)); break;
    case 6: z.items.emplace_back(Meldung(0, TZeitmeldung::Zeit, TZeitmeldung::Zwischenzeit2, time)); break;
    default: break;
    }
    return z;
}

// --- Comet --------------------------------------------------------------------------------------

namespace {

const QByteArray CometTemplate = "\xA7\xA7\xA7??? \xA7##:##:#\xA7.\xA7\xA7\xA7";

struct TCometLine {
    char code = 0;
    int startNr = 0;
    double time = 0;
};

// The common layout; false (reason in `why`, empty for a line of another layout) when the line
// gives nothing.
bool ReadComet(const QByteArray &line, bool szeMode, int timeDecimals, TCometLine &out, QString &why)
{
    // Exactly the layout's length: a shorter line is no line of this device.
    if (!MatchBytes(CometTemplate, line))
        return false;
    out.code = line[3];
    if (line[5] == 'L') {
        out.startNr = 0;
    } else {
        const char digits[4] = {line[7], line[0], line[1], line[2]};
        out.startNr = FieldNumber(QByteArrayView(digits, 4));
    }
    if (out.startNr <= 0 && !szeMode) {
        why = QStringLiteral("start number not above 0");
        return false;
    }
    out.startNr = std::max(out.startNr, 0);
    if (!TimeOf(line, 8, ToTheEnd, out.time, why, KeptDecimals(timeDecimals, 6)))
        return false;
    if (out.time <= 0) {
        why = QStringLiteral("time not above 0");
        return false;
    }
    return true;
}

} // namespace

TAlgeZeile ParseCometOnlineLine(const QByteArray &line, bool szeMode, int timeDecimals)
{
    TCometLine c;
    QString why;
    if (!ReadComet(line, szeMode, timeDecimals, c, why))
        return Ignored(why);
    TAlgeZeile z;
    if (c.code == '1' || c.code == '2')
        z.items.emplace_back(Meldung(c.startNr, TZeitmeldung::Zeit, TZeitmeldung::Start, c.time));
    else if (c.code == '4' || c.code == '8')
        z.items.emplace_back(Meldung(c.startNr, TZeitmeldung::Zeit, TZeitmeldung::Ziel, c.time));
    return z;
}

TAlgeZeile TCometPuffer::Add(const QByteArray &line, bool szeMode, bool &added, int timeDecimals)
{
    added = false;
    if (line.size() < 4 || !QByteArrayView("12458").contains(line[3]))
        return {};
    TCometLine c;
    QString why;
    if (!ReadComet(line, szeMode, timeDecimals, c, why))
        return Ignored(why);
    if (c.code == '5')
        return {};
    const bool isStart = c.code == '1' || c.code == '2';
    TAlgeZeile z;
    if (szeMode) {
        z.items.push_back(PostTimeItem(c.startNr, 0, c.time, isStart));
        return z;
    }
    m_zeiten.push_back({c.startNr, isStart, c.time});
    added = m_nummern.insert(c.startNr).second;
    return z;
}

std::vector<TTimeQueueItem> TCometPuffer::Deliver()
{
    std::vector<TTimeQueueItem> out;
    for (TClassementSatz &r : SpeicherLaeufe(m_zeiten))
        out.emplace_back(std::move(r));
    Clear();
    return out;
}

void TCometPuffer::Clear()
{
    m_zeiten.clear();
    m_nummern.clear();
}

// --- drivers ------------------------------------------------------------------------------------

void TProt_Alge_TdC4000::ParseOnlineLine(QByteArray &line)
{
    const TAlgeZeile z = ParseTdC4000OnlineLine(line, LastLine(), SZEMode(), m_stand);
    QueueLine(z, line);
}

void TProt_Alge_TdC4000::ParseClassementLine(QByteArray &line)
{
    MarkClassementActivity();
    const TAlgeZeile z = ParseTdC4000ClassementLine(line, SZEMode(), m_classement);
    QueueLine(z, line);
}

TProt_Alge_S3::TProt_Alge_S3(TDriverConfig config) : TComProt(std::move(config))
{
    m_stand.splitMode = Config().splitTimes && !SZEMode();
    m_stand.timeDecimals = Config().timeDecimals;
}

void TProt_Alge_S3::ParseOnlineLine(QByteArray &line)
{
    const TAlgeZeile z = ParseS3Line(line, m_stand);
    QueueLine(z, line);
}

void TProt_Alge_S4::ParseOnlineLine(QByteArray &line)
{
    const TAlgeZeile z = ParseS4Line(line, Config().timeDecimals);
    QueueLine(z, line);
}

void TProt_Alge_Comet::ParseOnlineLine(QByteArray &line)
{
    const TAlgeZeile z = ParseCometOnlineLine(line, SZEMode(), Config().timeDecimals);
    QueueLine(z, line);
}

void TProt_Alge_Comet::ParseClassementLine(QByteArray &line)
{
    MarkClassementActivity();
    m_awaitingFirstLine = false;
    bool added = false;
    TAlgeZeile z;
    {
        QMutexLocker guard(&m_pufferLock);
        z = m_puffer.Add(line, SZEMode(), added, Config().timeDecimals);
    }
    QueueLine(z, line);
    if (added)
        Q_EMIT classementRecordBuffered();
}

void TProt_Alge_Comet::StartClassement()
{
    {
        QMutexLocker guard(&m_pufferLock);
        m_puffer.Clear();
    }
    MarkClassementActivity();
    if (!Config().timeGaz)
        Send(AlgeCometClassementCommand);
    // The device answers after a while: the transfer is not over before its first line.
    m_awaitingFirstLine = true;
}

bool TProt_Alge_Comet::ClassementComplete() const { return !m_awaitingFirstLine && TComProt::ClassementComplete(); }

void TProt_Alge_Comet::PollClassement()
{
    if (!ClassementComplete())
        return;
    std::vector<TTimeQueueItem> records;
    {
        QMutexLocker guard(&m_pufferLock);
        if (m_puffer.Size() == 0)
            return;
        records = m_puffer.Deliver();
    }
    for (const TTimeQueueItem &item : records)
        if (const auto *r = std::get_if<TClassementSatz>(&item); r && r->Lauf == TSpeicherLauf::Unklar)
            LogLine(QStringLiteral("Timing device on %s: the memory holds several runs of start number %d that "
                                   "cannot be told apart, handed on as refused"),
                    {Config().line.port, r->StartNr});
        else if (r && r->ZielOhneStart > 0)
            LogLine(QStringLiteral("Timing device on %s: start number %d finished at %s without a start, "
                                   "handed on for review"),
                    {Config().line.port, r->StartNr,
                     FormatZeit(r->ZielOhneStart, TZeitGenauigkeit{Config().timeDecimals}, 0, 0, 0, true)});
    PostAll(std::move(records));
}

TComProtPtr MakeAlgeTdC4000(TDriverConfig config)
{
    return MakeDriver<TProt_Alge_TdC4000>(DeviceLine(std::move(config), 2400, 8, TSerialPortSettings::StopBits::One));
}

TComProtPtr MakeAlgeS3(TDriverConfig config)
{
    return MakeDriver<TProt_Alge_S3>(DeviceLine(std::move(config), 2400, 7, TSerialPortSettings::StopBits::Two));
}

TComProtPtr MakeAlgeS4(TDriverConfig config)
{
    return MakeDriver<TProt_Alge_S4>(DeviceLine(std::move(config), 4800, 8, TSerialPortSettings::StopBits::One));
}

TComProtPtr MakeAlgeComet(TDriverConfig config)
{
    return MakeDriver<TProt_Alge_Comet>(DeviceLine(std::move(config), 2400, 8, TSerialPortSettings::StopBits::One));
}

QString AlgeS3SetupHint()
{
    return QStringLiteral(
        "Bitte Schnittstellengeschwindigkeit auf 2400 Baud konfigurieren.\r\n\r\n"
        "Vorzugsweise ist das Programm \"Automatikbetrieb\" zu verwenden.\r\n\r\n"
        "Für Programm \"Differenz\" bitte Stecker in Position Endzeit einstecken und anfangs einmal "
        "Synchronstart auslösen.\r\n\r\n"
        "Für Programm \"Split\" bitte Stecker in Position laufende Zeit einstecken. Der Timer A/B-Umschalter "
        "muß sowohl für Start als auch Ziel in der jeweils richtigen Position stehen.");
}

QString AlgeS4SetupHint()
{
    return QStringLiteral("Bitte Schnittstellengeschwindigkeit auf 4800 Baud konfigurieren und RS232-Buchse "
                          "verwenden.\r\n\r\n"
                          "Bei Programm 0 (SPLIT/SEQUENTIAL) wird nur die Endzeit übertragen (keine Laufzeit "
                          "während Lauf)\r\n\r\n"
                          "Bei Programm 3 (18-KANAL-TIMER) bitte anfangs einmal Synchronstart auslösen. "
                          "Kanalbelegung: C0=Start, C3=ZW1, C6=ZW2, C1,C9=Ziel");
}

QString AlgeCometSetupHint()
{
    return QStringLiteral("Bitte Schnittstellengeschwindigkeit auf 2400 Baud konfigurieren, Gerät Stoppuhr.\r\n\r\n"
                          "Hinweis: Classement-Übertragung startet automatisch, wird aber erst nach Abschluß "
                          "angezeigt. Der gewünschte Zieldurchgang muß gewählt werden, während die Übertragung "
                          "noch läuft.");
}
