#pragma once
// The Microgate timers: the REI2 and the RACETIME2, which send one line per impulse with a status
// that also reports cancellations and corrections, and the REI, which sends one line per runner
// with his start time of day and his run times. Their stored results carry the run.
#include "timing/devices/DeviceLineFields.h"
#include "timing/devices/DeviceRow.h"

#include <QByteArray>
#include <QString>

enum class TMicrogateGeraet { REI2, RT2, REI };

// The RACETIME2's stored results are read on the last this many characters of a line, before the
// blanks it may be padded with.
constexpr qsizetype MicrogateRT2ClassementLength = 29;

// Those characters; empty when the line is shorter.
QByteArrayView MicrogateRT2Record(QByteArrayView line);

TZeilenErgebnis ParseMicrogateOnlineLine(TMicrogateGeraet geraet, const QByteArray &line,
                                         const TZeilenKontext &kontext);
// A line of the stored results; the RACETIME2's is read on MicrogateRT2Record.
TZeilenErgebnis ParseMicrogateClassementLine(TMicrogateGeraet geraet, const QByteArray &line,
                                             const TZeilenKontext &kontext);

class TProt_Microgate : public TComProt {
    Q_OBJECT
public:
    TProt_Microgate(TMicrogateGeraet geraet, TDriverConfig config);

    TMicrogateGeraet Geraet() const { return m_geraet; }

protected:
    void ParseOnlineLine(QByteArray &line) override;
    void ParseClassementLine(QByteArray &line) override;
    TByteAction ClassifyByte(uchar byte, const QByteArray &current) const override;

private:
    TMicrogateGeraet m_geraet;
    TZeilenKontext m_kontext;
};

TComProtPtr MakeMicrogateREI2(TDriverConfig config);
TComProtPtr MakeMicrogateRT2(TDriverConfig config);
TComProtPtr MakeMicrogateREI(TDriverConfig config);
QString MicrogateSetupHint(TMicrogateGeraet geraet);

inline constexpr TDeviceRow MicrogateREI2Device{
    .name = "Microgate REI2",
    .className = "TProt_Microgate_REI2",
    .caps = {.SupportsClassement = true, .ClassementHasRun = true},
    .make = &MakeMicrogateREI2,
    .setupHint = [] { return MicrogateSetupHint(TMicrogateGeraet::REI2); },
};

inline constexpr TDeviceRow MicrogateRT2Device{
    .name = "Microgate RACETIME2",
    .className = "TProt_Microgate_RT2",
    .caps = {.SupportsClassement = true, .ClassementHasRun = true},
    .make = &MakeMicrogateRT2,
    .setupHint = [] { return MicrogateSetupHint(TMicrogateGeraet::RT2); },
};

inline constexpr TDeviceRow MicrogateREIDevice{
    .name = "Microgate REI",
    .className = "TProt_Microgate_REI",
    .caps = {.SupportsClassement = true, .ClassementHasRun = true, .MaySetClock = false},
    .make = &MakeMicrogateREI,
    .setupHint = [] { return MicrogateSetupHint(TMicrogateGeraet::REI); },
};
