#include "timing/devices/ProtAlgeTdC8000.h"

#include "core/ErrorText.h"
#include "core/TimeUtils.h"

namespace {

const QString &OnlineTemplate(TAlgeGeraet geraet)
{
    static const QString kanal = QStringLiteral("?###\u00A7?C\u00A7? ##:##:#\u00A7.\u00A7\u00A7##");
    static const QString netto = QStringLiteral("?###\u00A7?RT? ##:##:#\u00A7.\u00A7\u00A7##");
    return geraet == TAlgeGeraet::TdC8000Netto ? netto : kanal;
}

const QString NextStartNrTemplate = QStringLiteral("n###\u00A7");
const QString ClassementTemplate = QStringLiteral("?\u00A7\u00A7\u00A7\u00A7 ??? ##:##:#\u00A7.\u00A7###");

constexpr qsizetype TimeLineLength = 26;
constexpr qsizetype NextStartNrLineLength = 5;
constexpr qsizetype TemplateLength = 23;
constexpr qsizetype ComparedLength = 24;

// Positions 2 to 5; -1 when they hold no number (blanks inside pass the template).
int StartNrOf(const QString &text)
{
    bool ok = false;
    const int n = text.mid(1, 4).trimmed().toInt(&ok);
    return ok ? n : -1;
}

// Positions 11 to 23; false when they hold no time.
bool TimeOf(const QString &text, double &time, QString &why)
{
    try {
        time = ParseDeviceTime(text.mid(10, 13));
        return true;
    } catch (const std::exception &e) {
        why = QStringLiteral("time not readable: %1").arg(MessageOf(e));
        return false;
    }
}

TAlgeZeile Ignored(const QString &why)
{
    TAlgeZeile z;
    z.ignored = why;
    return z;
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

bool ValidStatus(QChar status) { return status == u' ' || status == u'i' || status == u'p'; }

TAlgeZeile TimeLine(TAlgeGeraet geraet, const QString &text, const TAlgeKontext &kontext)
{
    int startNr = StartNrOf(text);
    if (startNr <= 0 && !kontext.szeMode)
        return Ignored(QStringLiteral("start number not above 0"));
    if (text[5] != u' ')
        return Ignored(QStringLiteral("no blank after the start number"));
    // Special timing pairs numberless times later; a number that is no number is none.
    if (startNr < 0)
        startNr = 0;
    double time = 0;
    QString why;
    if (!TimeOf(text, time, why))
        return Ignored(why);
    if (time <= 0)
        return Ignored(QStringLiteral("time not above 0"));

    const QChar status = text[0];
    TAlgeZeile z;
    if (geraet == TAlgeGeraet::TdC8000Netto) {
        // The device gives the net time only: a start at zero makes it the run time.
        if (ValidStatus(status)) {
            z.items.emplace_back(Meldung(startNr, TZeitmeldung::Zeit, TZeitmeldung::Start, 0));
            z.items.emplace_back(Meldung(startNr, TZeitmeldung::Zeit, TZeitmeldung::Ziel, time));
        } else if (status == u'c') {
            z.items.emplace_back(Meldung(startNr, TZeitmeldung::Storno, TZeitmeldung::Start, 0));
        } else if (status == u'd') {
            z.items.emplace_back(Meldung(startNr, TZeitmeldung::Disqualifiziert, TZeitmeldung::Ziel, time));
        } else {
            return Ignored(QStringLiteral("status '%1' unknown").arg(status));
        }
        return z;
    }

    quint8 kind;
    if (ValidStatus(status) || (geraet == TAlgeGeraet::Timy && kontext.szeMode && status == u'?'))
        kind = TZeitmeldung::Zeit;
    else if (status == u'c')
        kind = TZeitmeldung::Storno;
    else if (status == u'd')
        kind = TZeitmeldung::Disqualifiziert;
    else
        return Ignored(QStringLiteral("status '%1' unknown").arg(status));

    quint8 channel;
    switch (text[7].unicode()) {
    case u'0': channel = TZeitmeldung::Start; break;
    case u'1': channel = TZeitmeldung::Ziel; break;
    case u'2': channel = TZeitmeldung::Zwischenzeit1; break;
    case u'3': channel = TZeitmeldung::Zwischenzeit2; break;
    default: return Ignored(QStringLiteral("channel C%1 unknown").arg(text[7]));
    }
    if (geraet == TAlgeGeraet::Timy && kontext.szeMode)
        startNr = 0;
    z.items.emplace_back(Meldung(startNr, kind, channel, time));
    return z;
}

// A record of the stored results as it goes on: to the receiving dialog, or in special timing as
// a finish or start report.
TTimeQueueItem Satz(int startNr, int sequence, double time, bool szeMode, bool isStart = false)
{
    if (szeMode)
        return PostTimeItem(startNr, 0, time, isStart);
    TClassementSatz r;
    r.Sequence = sequence;
    r.StartNr = startNr;
    r.Run = 0;
    r.Time = time;
    r.FinishFlag = 1;
    return r;
}

} // namespace

TAlgeZeile ParseAlgeOnlineLine(TAlgeGeraet geraet, const QByteArray &line, const QByteArray &lastLine,
                               const TAlgeKontext &kontext)
{
    if (line.size() != TimeLineLength && line.size() != NextStartNrLineLength)
        return Ignored(QStringLiteral("%1 characters, not 26 or 5").arg(line.size()));
    // The device may differ in its last two characters when it repeats a line.
    if (line.left(ComparedLength) == lastLine.left(ComparedLength))
        return Ignored(QStringLiteral("repeats the line before"));
    const QString text = QString::fromLatin1(line);
    if (MatchTemplate(OnlineTemplate(geraet), text.left(TemplateLength)))
        return TimeLine(geraet, text, kontext);

    if (MatchTemplate(NextStartNrTemplate, text.left(NextStartNrLineLength))) {
        TAlgeZeile z;
        const int startNr = StartNrOf(text);
        if (kontext.runDisplay && startNr > 0)
            z.running = QString::number(startNr);
        return z;
    }
    return Ignored(QStringLiteral("no time and no next start number"));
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
    const QString text = QString::fromLatin1(line);
    if (text.size() < TemplateLength || !MatchTemplate(ClassementTemplate, text.left(TemplateLength)))
        return Ignored(QStringLiteral("no stored result"));

    const QChar status = text[0];
    const QString type = text.mid(6, 2);
    const int startNr = text.mid(1, 4).toInt();
    double time = 0;
    QString why;
    TAlgeZeile z;

    if (geraet != TAlgeGeraet::Timy) {
        if (status != u' ' && status != u'i')
            return Ignored(QStringLiteral("status '%1' not taken").arg(status));
        if (type != u"RT" && type != u"MT" && type != u"C2" && type != u"C3")
            return Ignored(QStringLiteral("record type %1 not taken").arg(type));
        if (stand != InClassement)
            return Ignored(QStringLiteral("outside a CLASSEMENT printout"));
        if (!TimeOf(text, time, why))
            return Ignored(why);
        z.items.push_back(Satz(startNr, 0, time, szeMode));
        return z;
    }

    if ((status == u' ' || status == u'i') && type == u"RT") {
        if (!TimeOf(text, time, why))
            return Ignored(why);
        bool ok = false;
        int sequence = text.mid(27, 4).trimmed().toInt(&ok);
        if (!ok)
            sequence = 0;
        z.items.push_back(Satz(startNr, sequence, time, szeMode));
        return z;
    }
    // Special timing takes the stored start and finish impulses too.
    if (szeMode && (status == u' ' || status == u'?' || status == u'i') && (type == u"C0" || type == u"C1")) {
        if (!TimeOf(text, time, why))
            return Ignored(why);
        z.items.push_back(PostTimeItem(startNr, 0, time, type == u"C0"));
        return z;
    }
    return Ignored(QStringLiteral("record %1%2 not taken").arg(status, type));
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
    if (!zeile.ignored.isEmpty())
        LogBadLine(line, zeile.ignored);
    PostAll(zeile.items);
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

TDriverConfig AlgeLine(TDriverConfig config)
{
    config.line.baudRate = 9600;
    config.line.dataBits = 8;
    config.line.stopBits = TSerialPortSettings::StopBits::One;
    return config;
}

} // namespace

TComProtPtr MakeAlgeTdC8000(TDriverConfig config) { return MakeDriver<TProt_Alge_TdC8000>(AlgeLine(std::move(config))); }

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
