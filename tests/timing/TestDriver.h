#pragma once
// A device of the driver base's own kind for tests and benchmarks. Its lines:
//   "S 0012 10:15:30.1234"  a time: channel S start, 1 and 2 intermediate, Z finish
//   "C 0012"                the device cancels the last time of that number
//   "!..."                  a line the handler fails on (it throws)
// In classement mode "K 0012 1 00:01:02.3400" is a stored run time of run 1.
#include "core/TimeUtils.h"
#include "timing/devices/ComProt.h"

#include <stdexcept>

// A time line of the test device into `m`: false for a line of another kind; throws where its
// time is no time.
inline bool ReadTestTimeLine(const QString &text, TZeitmeldung &m)
{
    if (!MatchTemplate(QStringLiteral("? #### ?????????????"), text))
        return false;
    switch (text[0].unicode()) {
    case u'S': m.Channel = TZeitmeldung::Start; break;
    case u'1': m.Channel = TZeitmeldung::Zwischenzeit1; break;
    case u'2': m.Channel = TZeitmeldung::Zwischenzeit2; break;
    case u'Z': m.Channel = TZeitmeldung::Ziel; break;
    default: return false;
    }
    m.StartNr = text.mid(2, 4).trimmed().toInt();
    m.Time = ParseDeviceTime(text.mid(7));
    return true;
}

class TProt_Test : public TComProt {
public:
    explicit TProt_Test(TDriverConfig config) : TComProt(std::move(config)) { }

    using TComProt::PostTime;

protected:
    void ParseOnlineLine(QByteArray &line) override
    {
        const QString text = QString::fromLatin1(line);
        if (text.startsWith(u'!'))
            throw std::runtime_error("test device refuses this line");
        if (MatchTemplate(QStringLiteral("? ####"), text) && text[0] == u'C') {
            TZeitmeldung m;
            m.StartNr = text.mid(2, 4).trimmed().toInt();
            m.Kind = TZeitmeldung::Storno;
            Post(m);
            return;
        }
        TZeitmeldung m;
        try {
            if (!ReadTestTimeLine(text, m))
                return;
        } catch (const std::exception &e) {
            LogBadLine(line, QString::fromUtf8(e.what()));
            return;
        }
        if (SZEMode())
            PostTime(m.StartNr, 0, m.Time, m.Channel == TZeitmeldung::Start);
        else
            Post(m);
    }

    void ParseClassementLine(QByteArray &line) override
    {
        MarkClassementActivity();
        const QString text = QString::fromLatin1(line);
        if (!MatchTemplate(QStringLiteral("K #### & ?????????????"), text))
            return;
        TClassementSatz r;
        r.StartNr = text.mid(2, 4).trimmed().toInt();
        r.Run = text.mid(7, 1).toInt();
        r.Time = ParseDeviceTime(text.mid(9));
        Post(r);
    }
};
