#include "timing/devices/ProtLonginesTL5005.h"

#include "core/TimeUtils.h"

namespace {

const QString TimeTemplate = QStringLiteral("F##\u00A7#####\u00A7\u00A7\u00A7\u00A7\u00A7\u00A7\u00A7");
const QString HeadingTemplate = QStringLiteral("K###\u00A7\u00A70\u00A7");
const QString RecordTemplate = QStringLiteral("N##\u00A7##\u00A7#####\u00A7\u00A7\u00A7\u00A7\u00A73N");
const QString EndTemplate = QStringLiteral("T\u00A7");

TLonginesZeile Ignored(const QString &why)
{
    TLonginesZeile z;
    z.ignored = why;
    return z;
}

bool Matches(const QString &templ, const QString &text)
{
    return text.size() >= templ.size() && MatchTemplate(templ, text.left(templ.size()));
}

// Trimmed digits; -1 when they are no number (blanks inside included).
int NumberOf(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return -1;
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return -1;
    return t.toInt();
}

// hhmmssfff from `at` (0-based) as a time of day; false when the digits hold none.
bool TimeOf(const QString &text, qsizetype at, double &time, QString &why)
{
    const QString field = text.mid(at, 2) + u':' + text.mid(at + 2, 2) + u':' + text.mid(at + 4, 2) + u'.'
        + text.mid(at + 6, 3);
    try {
        time = ParseDeviceTime(field);
        return true;
    } catch (const std::exception &e) {
        why = QStringLiteral("time not readable: %1").arg(QString::fromUtf8(e.what()));
        return false;
    }
}

int ChannelOf(QChar c)
{
    switch (c.unicode()) {
    case u'1': return TZeitmeldung::Start;
    case u'2': return TZeitmeldung::Zwischenzeit1;
    case u'3': return TZeitmeldung::Ziel;
    default: return -1;
    }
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
    const QString text = QString::fromLatin1(line);
    if (Matches(TimeTemplate, text)) {
        const int startNr = NumberOf(text.mid(1, 3));
        if (startNr <= 0 && !szeMode)
            return Ignored(QStringLiteral("start number not above 0"));
        quint8 kind;
        switch (text[13].unicode()) {
        case u'0':
        case u'1': kind = TZeitmeldung::Zeit; break;
        case u'2': kind = TZeitmeldung::Disqualifiziert; break;
        case u'3': kind = TZeitmeldung::NichtImZiel; break;
        case u'4': kind = TZeitmeldung::Storno; break;
        default: return Ignored(QStringLiteral("status %1 not taken").arg(text[13]));
        }
        const int channel = ChannelOf(text[14]);
        if (channel < 0)
            return Ignored(QStringLiteral("channel %1 unknown").arg(text[14]));
        double time = 0;
        QString why;
        if (!TimeOf(text, 4, time, why))
            return Ignored(why);
        if (time <= 0 && kind == TZeitmeldung::Zeit)
            return Ignored(QStringLiteral("time not above 0"));
        TLonginesZeile z;
        z.items.emplace_back(Meldung(std::max(startNr, 0), kind, channel, time));
        return z;
    }

    if (text.size() < 5)
        return {};
    const QString head = text.left(5);
    const QChar type = head[0];
    if ((type != u'A' && type != u'B' && type != u'C' && type != u'D')
        || !MatchTemplate(QString(type) + QStringLiteral("##\u00A7\u00A7"), head))
        return {};
    const int startNr = NumberOf(head.mid(1, 3));
    if (startNr <= 0 && !szeMode)
        return Ignored(QStringLiteral("start number not above 0"));
    TLonginesZeile z;
    const int nr = std::max(startNr, 0);
    switch (type.unicode()) {
    case u'A': z.items.emplace_back(Meldung(nr, TZeitmeldung::NichtImZiel, TZeitmeldung::Ziel, 0)); break;
    case u'B': z.items.emplace_back(Meldung(nr, TZeitmeldung::Disqualifiziert, TZeitmeldung::Ziel, 0)); break;
    case u'C': z.items.emplace_back(Meldung(nr, TZeitmeldung::NichtGestartet, TZeitmeldung::Start, 0)); break;
    default: {
        const int channel = ChannelOf(head[4]);
        if (channel < 0)
            return Ignored(QStringLiteral("channel %1 unknown").arg(head[4]));
        z.items.emplace_back(Meldung(nr, TZeitmeldung::Storno, channel, 0));
    }
    }
    return z;
}

TLonginesZeile ParseLonginesClassementLine(const QByteArray &line, bool szeMode, TLonginesClassement &c)
{
    const QString text = QString::fromLatin1(line);
    if (c.inPrintout && Matches(RecordTemplate, text)) {
        const int startNr = NumberOf(text.mid(4, 3));
        if (startNr < 0 && !szeMode)
            return Ignored(QStringLiteral("start number not a number"));
        if (text[16] != u'0' && text[16] != u'1')
            return Ignored(QStringLiteral("status %1 not taken").arg(text[16]));
        double time = 0;
        QString why;
        if (!TimeOf(text, 7, time, why))
            return Ignored(why);
        // A stored result without a time is no result.
        if (time <= 0)
            return Ignored(QStringLiteral("time not above 0"));
        TLonginesZeile z;
        const int nr = std::max(startNr, 0);
        if (szeMode) {
            z.items.push_back(PostTimeItem(nr, c.run, time, false));
        } else {
            TClassementSatz r;
            r.Sequence = std::max(NumberOf(text.mid(1, 3)), 0);
            r.StartNr = nr;
            r.Run = c.run;
            r.Time = time;
            r.FinishFlag = 1;
            z.items.emplace_back(r);
        }
        return z;
    }
    if (Matches(HeadingTemplate, text)) {
        c.inPrintout = true;
        c.ended = false;
        c.run = text[7].isDigit() ? text[7].digitValue() : 0;
    } else if (Matches(EndTemplate, text)) {
        c.inPrintout = false;
        c.ended = true;
    }
    return {};
}

void TProt_Longines_TL5005::ParseOnlineLine(QByteArray &line)
{
    const TLonginesZeile z = ParseLonginesOnlineLine(line, SZEMode());
    if (!z.ignored.isEmpty())
        LogBadLine(line, z.ignored);
    PostAll(z.items);
}

void TProt_Longines_TL5005::ParseClassementLine(QByteArray &line)
{
    MarkClassementActivity();
    const bool wasInPrintout = m_classement.inPrintout;
    const TLonginesZeile z = ParseLonginesClassementLine(line, SZEMode(), m_classement);
    if (m_classement.ended) {
        m_ended = true;
        m_classement.ended = false;
    } else if (m_classement.inPrintout && !wasInPrintout) {
        m_ended = false;
    }
    if (!z.ignored.isEmpty())
        LogBadLine(line, z.ignored);
    PostAll(z.items);
}

void TProt_Longines_TL5005::StartClassement()
{
    m_ended = false;
    TComProt::StartClassement();
}

bool TProt_Longines_TL5005::ClassementComplete() const { return m_ended || TComProt::ClassementComplete(); }

TComProtPtr MakeLonginesTL5005(TDriverConfig config)
{
    config.line.baudRate = 9600;
    config.line.dataBits = 7;
    config.line.stopBits = TSerialPortSettings::StopBits::Two;
    return MakeDriver<TProt_Longines_TL5005>(std::move(config));
}

QString LonginesTL5005SetupHint()
{
    return QStringLiteral("Die Nummer des gewählten Laufs muß mit dem im Programm gewählten Durchgang "
                          "übereinstimmen.\r\n\r\nDie Classement-Übertragung wird nur für einzelne Durchgänge "
                          "unterstützt.");
}
