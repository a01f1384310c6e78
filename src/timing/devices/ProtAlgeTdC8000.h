#pragma once
// The ALGE timers that print one line per impulse in the TdC 8000 layout: the TdC 8000/8001, the
// same device set to send net times (mass start) and the Timy. The lines are read by pure
// functions; the drivers only feed them and queue what they give.
#include "timing/devices/ComProt.h"
#include "timing/devices/DeviceRow.h"

#include <QByteArray>
#include <QString>

#include <vector>

enum class TAlgeGeraet { TdC8000, TdC8000Netto, Timy };

// What the reading of a line depends on besides the line.
struct TAlgeKontext {
    bool szeMode = false;
    // The scoreboard is on with its running-time display: next-start-number lines count.
    bool runDisplay = false;
};

// What one line gives.
struct TAlgeZeile {
    std::vector<TTimeQueueItem> items; // queued together, in this order
    QString running;                   // start number for the scoreboard's running time; empty: none
    QString ignored;                   // why a line that looked like data gave nothing; empty otherwise
};

// The classement printout of the TdC 8000 and the mass start: records count only between its
// heading and the device's sign-off.
enum TAlgeClassementStand : int { AusserhalbClassement = 0, InClassement = 3 };

// An online line (without its CR); `lastLine` is the line handled before it.
TAlgeZeile ParseAlgeOnlineLine(TAlgeGeraet geraet, const QByteArray &line, const QByteArray &lastLine,
                               const TAlgeKontext &kontext);
// A line of the stored results; `stand` is the TdC 8000's printout state (the Timy has none).
TAlgeZeile ParseAlgeClassementLine(TAlgeGeraet geraet, const QByteArray &line, bool szeMode, int &stand);

// What the Timy is sent to deliver its stored results.
inline const QByteArray AlgeTimyClassementCommand = QByteArrayLiteral("RSM\r");

class TProt_Alge_Zeilen : public TComProt {
    Q_OBJECT
public:
    TProt_Alge_Zeilen(TAlgeGeraet geraet, TDriverConfig config);

    TAlgeGeraet Geraet() const { return m_geraet; }

protected:
    void ParseOnlineLine(QByteArray &line) override;
    void ParseClassementLine(QByteArray &line) override;

private:
    void Queue(const TAlgeZeile &zeile, const QByteArray &line);

    TAlgeGeraet m_geraet;
    int m_classementStand = AusserhalbClassement; // each new driver waits for a new printout
};

class TProt_Alge_TdC8000 : public TProt_Alge_Zeilen {
    Q_OBJECT
public:
    explicit TProt_Alge_TdC8000(TDriverConfig config) : TProt_Alge_Zeilen(TAlgeGeraet::TdC8000, std::move(config)) { }
};

class TProt_Alge_TdC8000_Netto : public TProt_Alge_Zeilen {
    Q_OBJECT
public:
    explicit TProt_Alge_TdC8000_Netto(TDriverConfig config)
        : TProt_Alge_Zeilen(TAlgeGeraet::TdC8000Netto, std::move(config))
    { }
};

class TProt_Alge_Timy : public TProt_Alge_Zeilen {
    Q_OBJECT
public:
    explicit TProt_Alge_Timy(TDriverConfig config) : TProt_Alge_Zeilen(TAlgeGeraet::Timy, std::move(config)) { }

    // Asks the device for its stored results.
    void StartClassement() override;
};

// The registry's side: each device's driver on its line settings (9600 baud, 8N1) and the hint
// for the device's own set-up.
TComProtPtr MakeAlgeTdC8000(TDriverConfig config);
TComProtPtr MakeAlgeTdC8000Netto(TDriverConfig config);
TComProtPtr MakeAlgeTimy(TDriverConfig config);
QString AlgeSetupHint(TAlgeGeraet geraet);

inline constexpr TDeviceRow AlgeTdC8000Device{
    .name = "Alge TdC 8000/8001",
    .className = "TProt_Alge_TdC8000",
    .caps = {.SupportsClassement = true, .SupportsRunDisplay = true, .ClassementAutoSend = false},
    .make = &MakeAlgeTdC8000,
    .setupHint = [] { return AlgeSetupHint(TAlgeGeraet::TdC8000); },
};

inline constexpr TDeviceRow AlgeTdC8000NettoDevice{
    .name = "Alge TdC 8000/8001 Massenstart",
    .className = "TProt_Alge_TdC8000_Netto",
    .caps = {.SupportsClassement = true,
             .SupportsRunDisplay = true,
             .ClassementAutoSend = false,
             .SendsRunTimes = true},
    .make = &MakeAlgeTdC8000Netto,
    .setupHint = [] { return AlgeSetupHint(TAlgeGeraet::TdC8000Netto); },
};

inline constexpr TDeviceRow AlgeTimyDevice{
    .name = "Alge Timy",
    .className = "TProt_Alge_Timy",
    .caps = {.SupportsClassement = true, .SupportsRunDisplay = true},
    .make = &MakeAlgeTimy,
    .setupHint = [] { return AlgeSetupHint(TAlgeGeraet::Timy); },
};
