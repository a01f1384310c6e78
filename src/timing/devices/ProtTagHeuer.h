#pragma once
// The TAG Heuer timers that print one text line per impulse: the 520 (start and finish), the 705
// and the 605 (two intermediates besides). The 520 and 705 also print their stored results; the
// 605 gives no start numbers.
#include "timing/devices/DeviceLineFields.h"
#include "timing/devices/DeviceRow.h"

#include <QByteArray>
#include <QString>

enum class TTagHeuerGeraet { TH520, TH705, TH605 };

// Lines are read on their last this many characters.
constexpr qsizetype TagHeuerLineLength = 30;

// What the 605 is sent when its driver starts: it then sends what it holds.
inline const QByteArray TagHeuer605StartCommand = QByteArrayLiteral("\x11");

// An online line; a longer one is read on its last 30 characters.
TZeilenErgebnis ParseTagHeuerOnlineLine(TTagHeuerGeraet geraet, const QByteArray &line, const TZeilenKontext &kontext);
// A line of the stored results (520, 705); `run` is the run of the last run heading.
TZeilenErgebnis ParseTagHeuerClassementLine(const QByteArray &line, const TZeilenKontext &kontext, int &run);

class TProt_TAGHeuer : public TComProt {
    Q_OBJECT
public:
    TProt_TAGHeuer(TTagHeuerGeraet geraet, TDriverConfig config);

    TTagHeuerGeraet Geraet() const { return m_geraet; }

protected:
    void ParseOnlineLine(QByteArray &line) override;
    void ParseClassementLine(QByteArray &line) override;

private:
    TTagHeuerGeraet m_geraet;
    TZeilenKontext m_kontext;
    int m_run = 0; // records before the first run heading carry none
};

TComProtPtr MakeTagHeuer520(TDriverConfig config);
TComProtPtr MakeTagHeuer705(TDriverConfig config);
TComProtPtr MakeTagHeuer605(TDriverConfig config);
QString TagHeuer605SetupHint();

inline constexpr TDeviceRow TagHeuer520Device{
    .name = "TAG Heuer 520",
    .className = "TProt_TAGHeuer_520",
    .caps = {.SupportsClassement = true, .ClassementHasRun = true},
    .make = &MakeTagHeuer520,
};

inline constexpr TDeviceRow TagHeuer705Device{
    .name = "TAG Heuer 705",
    .className = "TProt_TAGHeuer_705",
    .caps = {.SupportsClassement = true, .ClassementHasRun = true},
    .make = &MakeTagHeuer705,
};

inline constexpr TDeviceRow TagHeuer605Device{
    .name = "TAG Heuer 605",
    .className = "TProt_TAGHeuer_605",
    .caps = {.DeliversStartNumbers = false},
    .make = &MakeTagHeuer605,
    .setupHint = &TagHeuer605SetupHint,
};
