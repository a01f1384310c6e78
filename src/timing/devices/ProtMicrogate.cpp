#include "timing/devices/ProtMicrogate.h"

#include "core/GlobalVars.h"
#include "core/TimeUtils.h"

namespace {

QString Digits(int n) { return QString(n, QChar(0x00A7)); }
QString Any(int n) { return QString(n, u'?'); }

const QString &REI2OnlineTemplate()
{
    static const QString t = QStringLiteral("R  SO") + Digits(17) + Any(3) + Digits(3) + Any(1) + Digits(10) + Any(10);
    return t;
}
const QString &REI2ClassementTemplate()
{
    static const QString t = QStringLiteral("R  SO") + Digits(23) + Any(1) + Digits(10) + Any(10);
    return t;
}
const QString RT2OnlineTemplate = QStringLiteral("##\u00A7? \u00A7\u00A7\u00A7\u00A7\u00A7:\u00A7\u00A7:\u00A7\u00A7."
                                                 "\u00A7\u00A7\u00A7??");
const QString &RT2ClassementTemplate()
{
    static const QString t = Digits(18) + Any(2) + Digits(9);
    return t;
}
const QString &REITemplate()
{
    static const QString t =
        Digits(4) + Any(1) + Digits(3) + Any(1) + Digits(9) + Any(1) + Digits(9) + Any(1) + Digits(9) + Any(10);
    return t;
}

TZeitmeldung Meldung(int startNr, quint8 kind, quint8 channel, double time)
{
    TZeitmeldung m;
    m.StartNr = startNr;
    m.Kind = kind;
    m.Channel = channel;
    m.Time = time;
    return m;
}

bool ChannelOf(const QString &code, quint8 &channel)
{
    if (code == u"000")
        channel = TZeitmeldung::Start;
    else if (code == u"001")
        channel = TZeitmeldung::Zwischenzeit1;
    else if (code == u"002")
        channel = TZeitmeldung::Zwischenzeit2;
    else if (code == u"255")
        channel = TZeitmeldung::Ziel;
    else
        return false;
    return true;
}

// A status that corrects a time: the device withdraws it and sends it anew.
constexpr int Korrektur = -1;

bool KindOf(TMicrogateGeraet geraet, QChar status, int &kind)
{
    const bool rei2 = geraet == TMicrogateGeraet::REI2;
    switch (status.unicode()) {
    case u'0': kind = TZeitmeldung::Zeit; return true;
    case u'K': kind = TZeitmeldung::Zeit; return !rei2;
    case u'A': kind = TZeitmeldung::NichtImZiel; return true;
    case u'P': kind = TZeitmeldung::NichtGestartet; return true;
    case u'Q': kind = TZeitmeldung::Disqualifiziert; return rei2;
    case u'a': kind = TZeitmeldung::Storno; return true;
    case u'C': kind = Korrektur; return rei2;
    case u'r': kind = Korrektur; return !rei2;
    default: return false;
    }
}

// The start number of an online or stored line: above 0, or any in special timing (where a field
// that is no number stands for none).
bool StartNrOk(int &startNr, const TZeilenKontext &k)
{
    if (startNr > 0)
        return true;
    if (!k.szeMode)
        return false;
    startNr = 0;
    return true;
}

TZeilenErgebnis ImpulseLine(TMicrogateGeraet geraet, const QString &text, const TZeilenKontext &k)
{
    const bool rei2 = geraet == TMicrogateGeraet::REI2;
    int startNr = rei2 ? FieldNumber(text, 11, 5, -1) : FieldNumber(text, 0, 3, -1);
    if (!StartNrOk(startNr, k))
        return LineIgnored(QStringLiteral("start number not above 0"));
    double time = 0;
    if (rei2) {
        if (!ReadClockDigits(QStringView(text).mid(29, 6), QStringView(text).mid(35, 4), k.timeDecimals, time))
            return LineIgnored(QStringLiteral("time not readable"));
    } else {
        try {
            time = ParseDeviceTime(text.mid(8, 12));
        } catch (const std::exception &) {
            return LineIgnored(QStringLiteral("time not readable"));
        }
    }
    if (time <= 0)
        return LineIgnored(QStringLiteral("time not above 0"));
    const QChar status = rei2 ? text[28] : text[3];
    int kind = 0;
    if (!KindOf(geraet, status, kind))
        return LineIgnored(QStringLiteral("status '%1' unknown").arg(status));
    quint8 channel = 0;
    const QString code = rei2 ? text.mid(25, 3) : text.mid(5, 3);
    if (!ChannelOf(code, channel))
        return LineIgnored(QStringLiteral("channel %1 unknown").arg(code));

    TZeilenErgebnis z;
    if (kind == Korrektur) {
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
    const double t = start + runTime;
    return t >= 1.0 ? t - 1.0 : t;
}

struct TREIZeiten {
    double start = 0, zwischen = 0, ziel = 0;
};

bool REITimes(const QString &text, const TZeilenKontext &k, TREIZeiten &t)
{
    const QStringView v(text);
    return ReadClockDigits(v.mid(9, 6), v.mid(15, 3), k.timeDecimals, t.start)
        && ReadClockDigits(v.mid(19, 6), v.mid(25, 3), k.timeDecimals, t.zwischen)
        && ReadClockDigits(v.mid(29, 6), v.mid(35, 3), k.timeDecimals, t.ziel);
}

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
    return k.szeMode ? PostTimeItem(startNr, run, time, false) : Satz(startNr, run, time);
}

} // namespace

TZeilenErgebnis ParseMicrogateOnlineLine(TMicrogateGeraet geraet, const QByteArray &line, const TZeilenKontext &k)
{
    const QString text = QString::fromLatin1(line);
    switch (geraet) {
    case TMicrogateGeraet::REI2:
        if (!MatchTemplate(REI2OnlineTemplate(), text))
            return LineIgnored(QStringLiteral("no REI2 line"));
        return ImpulseLine(geraet, text, k);
    case TMicrogateGeraet::RT2:
        if (!MatchTemplate(RT2OnlineTemplate, text))
            return LineIgnored(QStringLiteral("no RACETIME2 line"));
        return ImpulseLine(geraet, text, k);
    case TMicrogateGeraet::REI: break;
    }

    if (!MatchTemplate(REITemplate(), text))
        return LineIgnored(QStringLiteral("no REI line"));
    int startNr = FieldNumber(text, 0, 4, -1);
    if (!StartNrOk(startNr, k))
        return LineIgnored(QStringLiteral("start number not above 0"));
    TREIZeiten t;
    if (!REITimes(text, k, t))
        return LineIgnored(QStringLiteral("time not readable"));
    // The run times count from the start; without it they are no time of day.
    if (t.start <= 0)
        return LineIgnored(QStringLiteral("no start time"));
    TZeilenErgebnis z;
    z.items.emplace_back(Meldung(startNr, TZeitmeldung::Zeit, TZeitmeldung::Start, t.start));
    if (t.zwischen > 0)
        z.items.emplace_back(
            Meldung(startNr, TZeitmeldung::Zeit, TZeitmeldung::Zwischenzeit1, AfterStart(t.start, t.zwischen)));
    if (t.ziel > 0)
        z.items.emplace_back(Meldung(startNr, TZeitmeldung::Zeit, TZeitmeldung::Ziel, AfterStart(t.start, t.ziel)));
    return z;
}

TZeilenErgebnis ParseMicrogateClassementLine(TMicrogateGeraet geraet, const QByteArray &line, const TZeilenKontext &k)
{
    const QString text = QString::fromLatin1(line);
    switch (geraet) {
    case TMicrogateGeraet::REI2: {
        if (!MatchTemplate(REI2ClassementTemplate(), text))
            return LineIgnored(QStringLiteral("no REI2 stored result"));
        if (text[28] != u'1' || text.mid(25, 3) != u"255")
            return LineIgnored(QStringLiteral("no finish record"));
        int startNr = FieldNumber(text, 11, 5, -1);
        if (!StartNrOk(startNr, k))
            return LineIgnored(QStringLiteral("start number not above 0"));
        double time = 0;
        if (!ReadClockDigits(QStringView(text).mid(29, 6), QStringView(text).mid(35, 4), k.timeDecimals, time))
            return LineIgnored(QStringLiteral("time not readable"));
        if (time <= 0)
            return LineIgnored(QStringLiteral("time not above 0"));
        TZeilenErgebnis z;
        z.items.push_back(Gespeichert(startNr, FieldNumber(text, 19, 3, 0), time, k));
        return z;
    }
    case TMicrogateGeraet::RT2: {
        if (text.size() < MicrogateRT2ClassementLength)
            return LineIgnored(QStringLiteral("shorter than a RACETIME2 stored result"));
        const QString tail = text.right(MicrogateRT2ClassementLength);
        if (!MatchTemplate(RT2ClassementTemplate(), tail))
            return LineIgnored(QStringLiteral("no RACETIME2 stored result"));
        if (tail.mid(14, 3) != u"255" || tail[17] != u'1')
            return LineIgnored(QStringLiteral("no finish record"));
        int startNr = FieldNumber(tail, 4, 4, -1);
        if (!StartNrOk(startNr, k))
            return LineIgnored(QStringLiteral("start number not above 0"));
        double time = 0;
        if (!ReadClockDigits(QStringView(tail).mid(20, 6), QStringView(tail).mid(26, 3), k.timeDecimals, time))
            return LineIgnored(QStringLiteral("time not readable"));
        if (time <= 0)
            return LineIgnored(QStringLiteral("time not above 0"));
        TZeilenErgebnis z;
        z.items.push_back(Gespeichert(startNr, FieldNumber(tail, 8, 3, 0), time, k));
        return z;
    }
    case TMicrogateGeraet::REI: break;
    }

    if (!MatchTemplate(REITemplate(), text))
        return LineIgnored(QStringLiteral("no REI line"));
    int startNr = FieldNumber(text, 0, 4, -1);
    if (!StartNrOk(startNr, k))
        return LineIgnored(QStringLiteral("start number not above 0"));
    const int run = FieldNumber(text, 5, 3, 0);
    TREIZeiten t;
    if (!REITimes(text, k, t))
        return LineIgnored(QStringLiteral("time not readable"));
    TZeilenErgebnis z;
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
    m_kontext.szeMode = SZEMode();
    m_kontext.timeDecimals = Settings.TimeDecimals;
}

void TProt_Microgate::ParseOnlineLine(QByteArray &line)
{
    Queue(ParseMicrogateOnlineLine(m_geraet, line, m_kontext), line);
}

void TProt_Microgate::ParseClassementLine(QByteArray &line)
{
    MarkClassementActivity();
    // The line the next one is compared with is the part that was read.
    if (m_geraet == TMicrogateGeraet::RT2 && line.size() >= MicrogateRT2ClassementLength)
        line = line.right(MicrogateRT2ClassementLength);
    Queue(ParseMicrogateClassementLine(m_geraet, line, m_kontext), line);
}

TByteAction TProt_Microgate::ClassifyByte(uchar byte, const QByteArray &current) const
{
    if (m_geraet != TMicrogateGeraet::REI)
        return TComProt::ClassifyByte(byte, current);
    // The REI ends its lines at CR or LF and separates fields by TAB.
    if (byte == '\r' || byte == '\n')
        return TByteAction::EndLine;
    return byte == '\t' || (byte >= 32 && byte <= 126) ? TByteAction::Append : TByteAction::Drop;
}

void TProt_Microgate::Queue(const TZeilenErgebnis &z, const QByteArray &line)
{
    if (!z.ignored.isEmpty())
        LogBadLine(line, z.ignored);
    PostAll(z.items);
}

namespace {

TDriverConfig MicrogateLine(TDriverConfig config, int baud)
{
    config.line.baudRate = baud;
    config.line.dataBits = 8;
    config.line.stopBits = TSerialPortSettings::StopBits::One;
    return config;
}

} // namespace

TComProtPtr MakeMicrogateREI2(TDriverConfig config)
{
    return MakeDriver<TProt_Microgate>(TMicrogateGeraet::REI2, MicrogateLine(std::move(config), 9600));
}

TComProtPtr MakeMicrogateRT2(TDriverConfig config)
{
    return MakeDriver<TProt_Microgate>(TMicrogateGeraet::RT2, MicrogateLine(std::move(config), 1200));
}

TComProtPtr MakeMicrogateREI(TDriverConfig config)
{
    return MakeDriver<TProt_Microgate>(TMicrogateGeraet::REI, MicrogateLine(std::move(config), 1200));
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
    return {};
}
