#include "timing/devices/ProtAlgeTdC8000.h"

#include "timing/devices/DeviceLineFields.h"

#include <algorithm>

namespace {

const QByteArray &TdcOnlineTemplate(TAlgeGeraet geraet)
{
    static const QByteArray kanal = "?###\xA7?C\xA7? ##:##:#\xA7.\xA7\xA7##";
    static const QByteArray netto = "?###\xA7?RT? ##:##:#\xA7.\xA7\xA7##";
    return geraet == TAlgeGeraet::TdC8000Netto ? netto : kanal;
}

const QByteArray NextStartNrTemplate = "n###\xA7";
const QByteArray ClassementTemplate = "?\xA7\xA7\xA7\xA7 ??? ##:##:#\xA7.\xA7###";
// The TdC 8000 may print a record as long as a time line, with its last three characters (no
// digit: one there is a digit added to the time).
const QByteArray ClassementAsTimeLine = ClassementTemplate + "???";
// The Timy may add its sequence number, right-aligned.
const QByteArray TimyClassementTemplate = ClassementTemplate + "    ###\xA7";
constexpr qsizetype ClassementMarks = 10; // status, start number, record type
constexpr qsizetype ClassementLength = 23;
constexpr qsizetype TimySequenceAt = 27;

constexpr qsizetype TimeLineLength = 26;
constexpr qsizetype NextStartNrLineLength = 5;
constexpr qsizetype ComparedLength = 24;

// Up to `n` bytes of the line from `pos`.
QByteArrayView TdcField(QByteArrayView line, qsizetype pos, qsizetype n)
{
    pos = std::min(pos, line.size());
    return line.sliced(pos, std::min(n, line.size() - pos));
}

// Positions 2 to 5; -1 when they hold no number (blanks inside pass the template).
int StartNrOf(QByteArrayView line) { return FieldNumber(TdcField(line, 1, 4)); }

// Positions 11 to 23; false when they hold no time.
bool TdcTimeOf(QByteArrayView line, double &time, QString &why)
{
    return ReadDeviceTime(TdcField(line, 10, 13), time, why);
}

constexpr auto TdcIgnored = &LineIgnored<TAlgeZeile>;

bool ValidStatus(char status) { return status == ' ' || status == 'i' || status == 'p'; }

TAlgeZeile TdcTimeLine(TAlgeGeraet geraet, QByteArrayView text, const TAlgeKontext &kontext)
{
    int startNr = StartNrOf(text);
    if (startNr <= 0 && !kontext.szeMode)
        return TdcIgnored(QStringLiteral("start number not above 0"));
    if (text[5] != ' ')
        return TdcIgnored(QStringLiteral("no blank after the start number"));
    // Special timing pairs numberless times later; a number that is no number is none.
    if (startNr < 0)
        startNr = 0;
    double time = 0;
    QString why;
    if (!TdcTimeOf(text, time, why))
        return TdcIgnored(why);
    if (time <= 0)
        return TdcIgnored(QStringLiteral("time not above 0"));

    const char status = text[0];
    TAlgeZeile z;
    if (geraet == TAlgeGeraet::TdC8000Netto) {
        // The device gives the net time only: a start at zero makes it the run time.
        if (ValidStatus(status)) {
            z.items.emplace_back(Meldung(startNr, TZeitmeldung::Zeit, TZeitmeldung::Start, 0));
            z.items.emplace_back(Meldung(startNr, TZeitmeldung::Zeit, TZeitmeldung::Ziel, time));
        } else if (status == 'c') {
            z.items.emplace_back(Meldung(startNr, TZeitmeldung::Storno, TZeitmeldung::Start, 0));
        } else if (status == 'd') {
            z.items.emplace_back(Meldung(startNr, TZeitmeldung::Disqualifiziert, TZeitmeldung::Ziel, time));
        } else {
            return TdcIgnored(QStringLiteral("status '%1' unknown").arg(QLatin1Char(status)));
        }
        return z;
    }

    quint8 kind;
    if (ValidStatus(status) || (geraet == TAlgeGeraet::Timy && kontext.szeMode && status == '?'))
        kind = TZeitmeldung::Zeit;
    else if (status == 'c')
        kind = TZeitmeldung::Storno;
    else if (status == 'd')
        kind = TZeitmeldung::Disqualifiziert;
    else
        return TdcIgnored(QStringLiteral("status '%1' unknown").arg(QLatin1Char(status)));

    quint8 channel;
    switch (text[7]) {
    case '0': channel = TZeitmeldung::Start; break;
    case '1': channel = TZeitmeldung::Ziel; break;
    case '2': channel = TZeitmeldung::Zwischenzeit1; break;
    case '3': channel = TZeitmeldung::Zwischenzeit2; break;
    default: return TdcIgnored(QStringLiteral("channel C%1 unknown").arg(QLatin1Char(text[7])));
    }
    if (geraet == TAlgeGeraet::Timy && kontext.szeMode)
        startNr = 0;
    z.items.emplace_back(Meldung(startNr, kind, channel, time));
    return z;
}

// A record of the stored results as it goes on: to the receiving dialog, or in special timing as
// a finish or start report.
TTimeQueueItem TdcSatz(int startNr, int sequence, double time, bool szeMode, quint8 channel = TZeitmeldung::Ziel)
{
    if (szeMode)
        return PostTimeItem(startNr, 0, time, false);
    TClassementSatz r;
    r.Sequence = sequence;
    r.StartNr = startNr;
    r.Run = 0;
    r.Time = time;
    r.FinishFlag = 1;
    r.Channel = channel;
    return r;
}

// The printout's record types: run times (RT, MT) and the intermediate times of channels 2 and 3.
bool ClassementChannel(QByteArrayView type, quint8 &channel)
{
    if (type == "RT" || type == "MT")
        channel = TZeitmeldung::Ziel;
    else if (type == "C2")
        channel = TZeitmeldung::Zwischenzeit1;
    else if (type == "C3")
        channel = TZeitmeldung::Zwischenzeit2;
    else
        return false;
    return true;
}

} // namespace

TAlgeZeile ParseAlgeOnlineLine(TAlgeGeraet geraet, const QByteArray &line, const QByteArray &lastLine,
                               const TAlgeKontext &kontext)
{
    if (line.size() != TimeLineLength && line.size() != NextStartNrLineLength)
        return TdcIgnored(QStringLiteral("%1 characters, not 26 or 5").arg(line.size()));
    // The device may differ in its last two characters when it repeats a line.
    if (line.left(ComparedLength) == lastLine.left(ComparedLength))
        return TdcIgnored(QStringLiteral("repeats the line before"));
    if (MatchBytes(TdcOnlineTemplate(geraet), line, TTemplateFit::LineStart))
        return TdcTimeLine(geraet, line, kontext);

    if (MatchBytes(NextStartNrTemplate, line, TTemplateFit::LineStart)) {
        TAlgeZeile z;
        const int startNr = StartNrOf(line);
        if (kontext.runDisplay && startNr > 0)
            z.running = QString::number(startNr);
        return z;
    }
    return TdcIgnored(QStringLiteral("no time and no next start number"));
}

TAlgeZeile ParseAlgeClassementLine(TAlgeGeraet geraet, const QByteArray &line, bool szeMode, int &stand)
{
    if (geraet != TAlgeGeraet::Timy) {
        if (line.contains("CLASSEMENT")) {
            stand = InClassement;
            return {};
        }
        if (line.contains("ALGE TIMING")) {
            stand = AusserhalbClassement;
            return {};
        }
    }
    const QByteArrayView text(line);
    // A record's marks: status, start number and record type.
    if (!MatchBytes(QByteArrayView(ClassementTemplate).first(ClassementMarks), text, TTemplateFit::LineStart))
        return TdcIgnored(QStringLiteral("no stored result"));

    const char status = text[0];
    const QByteArrayView type = text.sliced(6, 2);
    const bool timy = geraet == TAlgeGeraet::Timy;
    bool isStart = false;
    quint8 channel = TZeitmeldung::Ziel;
    if (!timy) {
        if (status != ' ' && status != 'i')
            return TdcIgnored(QStringLiteral("status '%1' not taken").arg(QLatin1Char(status)));
        if (!ClassementChannel(type, channel))
            return TdcIgnored(QStringLiteral("record type %1 not taken").arg(QString::fromLatin1(type)));
        if (stand != InClassement)
            return TdcIgnored(QStringLiteral("outside a CLASSEMENT printout"));
    } else if (!((status == ' ' || status == 'i') && type == "RT")) {
        // Special timing takes the stored start and finish impulses too.
        if (!(szeMode && (status == ' ' || status == '?' || status == 'i') && (type == "C0" || type == "C1")))
            return TdcIgnored(
                QStringLiteral("record %1%2 not taken").arg(QChar::fromLatin1(status), QString::fromLatin1(type)));
        isStart = type == "C0";
    }

    // The whole record as the device prints it, padded with blanks or not: a byte lost or added
    // anywhere would move the decimals or the sequence.
    const bool shape = MatchBytes(ClassementTemplate, text, TTemplateFit::PaddedLine)
        || (timy ? MatchBytes(TimyClassementTemplate, text, TTemplateFit::PaddedLine)
                    && FieldNumber(text.sliced(TimySequenceAt, 4)) >= 0
                 : MatchBytes(ClassementAsTimeLine, text, TTemplateFit::PaddedLine)
                    && std::none_of(text.begin() + ClassementLength, text.begin() + TimeLineLength,
                                    [](char c) { return c >= '0' && c <= '9'; }));
    if (!shape)
        return RecordRefused<TAlgeZeile>(
            line, QStringLiteral("stored record of %1 characters garbled").arg(text.size()), szeMode);
    const int startNr = FieldNumber(text.sliced(1, 4), 0);
    double time = 0;
    QString why;
    if (!TdcTimeOf(text, time, why))
        return RecordRefused<TAlgeZeile>(line, why, szeMode);
    TAlgeZeile z;
    if (timy && szeMode && type != "RT") {
        z.items.push_back(PostTimeItem(startNr, 0, time, isStart));
        return z;
    }
    const int sequence = timy ? FieldNumber(TdcField(text, TimySequenceAt, 4), 0) : 0;
    // Special timing takes the intermediate records for finishes too, as the device stores them
    // alike; the receiving dialog offers them as split times only.
    z.items.push_back(TdcSatz(startNr, sequence, time, szeMode, channel));
    return z;
}

// --- drivers ------------------------------------------------------------------------------------

TProt_Alge_Zeilen::TProt_Alge_Zeilen(TAlgeGeraet geraet, TDriverConfig config)
    : TComProt(std::move(config)), m_geraet(geraet)
{ }

void TProt_Alge_Zeilen::ParseOnlineLine(QByteArray &line)
{
    TAlgeKontext kontext;
    kontext.szeMode = SZEMode();
    kontext.runDisplay = Config().scoreboardRunDisplay;
    Queue(ParseAlgeOnlineLine(m_geraet, line, LastLine(), kontext), line);
}

void TProt_Alge_Zeilen::ParseClassementLine(QByteArray &line)
{
    MarkClassementActivity();
    Queue(ParseAlgeClassementLine(m_geraet, line, SZEMode(), m_classementStand), line);
}

void TProt_Alge_Zeilen::Queue(const TAlgeZeile &zeile, const QByteArray &line)
{
    QueueLine(zeile, line);
    if (!zeile.running.isEmpty())
        ShowRunning(zeile.running);
}

void TProt_Alge_Timy::StartClassement()
{
    // Without the request the device sends nothing, in special timing or not.
    Send(AlgeTimyClassementCommand);
    MarkClassementActivity();
}

namespace {

TDriverConfig AlgeLine(TDriverConfig config) { return DeviceLine(std::move(config), 9600); }

} // namespace

TComProtPtr MakeAlgeTdC8000(TDriverConfig config)
{
    return MakeDriver<TProt_Alge_TdC8000>(AlgeLine(std::move(config)));
}

TComProtPtr MakeAlgeTdC8000Netto(TDriverConfig config)
{
    return MakeDriver<TProt_Alge_TdC8000_Netto>(AlgeLine(std::move(config)));
}

TComProtPtr MakeAlgeTimy(TDriverConfig config) { return MakeDriver<TProt_Alge_Timy>(AlgeLine(std::move(config))); }

QString AlgeSetupHint(TAlgeGeraet geraet)
{
    switch (geraet) {
    case TAlgeGeraet::TdC8000:
        return QStringLiteral("Bitte Schnittstellengeschwindigkeit RS232 auf 9600 Baud konfigurieren.\r\n\r\n"
                              "Wichtig: Bei Verwendung der Displayboard-Schnittstelle muß als Zeitmeßgerät "
                              "TdC 4000 gewählt werden!");
    case TAlgeGeraet::TdC8000Netto:
        return QStringLiteral("Gerät muß auf Sendung der Nettozeit konfiguriert sein (sinnvoll nur bei "
                              "Massenstarts, da keine Laufzeitanzeige).\r\n\r\n"
                              "Bitte Schnittstellengeschwindigkeit RS232 auf 9600 Baud konfigurieren.");
    case TAlgeGeraet::Timy:
        return QStringLiteral("Bitte Schnittstellengeschwindigkeit RS232 auf 9600 Baud konfigurieren und "
                              "Programm \"Stopwatch L\" wählen.");
    }
    return {};
}
