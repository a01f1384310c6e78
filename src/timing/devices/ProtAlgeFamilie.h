#pragma once
// The other ALGE devices: the TdC 4000's display-board output, the S3 and S4 stopwatches (no start
// numbers) and the Comet, whose stored results the driver collects, pairs and sorts itself. The
// lines are read by pure functions; the drivers only feed them and queue what they give.
#include "timing/devices/ComProt.h"
#include "timing/devices/DeviceRow.h"
#include "timing/devices/ProtAlgeTdC8000.h" // TAlgeZeile
#include "timing/devices/SpeicherLaeufe.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <atomic>
#include <set>
#include <vector>

// --- TdC 4000 -----------------------------------------------------------------------------------

// What the TdC 4000 driver learns from the lines it reads.
struct TTdC4000Stand {
    int displayDecimals = 0; // 0 or 1: the display line's tenth
    int timeDecimals = 0;    // 1 to 3 once a time line showed them; 0: not yet known
    // The decimals of the time line before, when it was whole but had others than those learnt;
    // 0: none. One more such line teaches them: a damaged line cannot lock the driver.
    int otherDecimals = 0;
    QByteArray lastTimeLine = "####";
};

// The printed ranking: a rank heading, then one line per run of the runner.
struct TTdC4000Classement {
    int state = 0; // 0 waiting for a rank heading, 1 reading its records
    int rank = 0;
    int startNr = -1; // -1: no record of this rank yet
    int run = 0;
};

TAlgeZeile ParseTdC4000OnlineLine(const QByteArray &line, const QByteArray &lastLine, bool szeMode,
                                  TTdC4000Stand &stand);
TAlgeZeile ParseTdC4000ClassementLine(const QByteArray &line, bool szeMode, TTdC4000Classement &classement);

// --- S3 -----------------------------------------------------------------------------------------

struct TS3Stand {
    // Fixed at creation: the competition records intermediate times, outside special timing.
    bool splitMode = false;
    int timeDecimals = 4;
    QByteArray lastStartSide;
    QByteArray lastFinishSide;
    bool intermediateTaken = false;
};

TAlgeZeile ParseS3Line(const QByteArray &line, TS3Stand &stand);

// --- S4 -----------------------------------------------------------------------------------------

// The stopwatch sends up to three decimals: a line with more gives nothing.
TAlgeZeile ParseS4Line(const QByteArray &line, int timeDecimals = 4);

// --- Comet --------------------------------------------------------------------------------------

TAlgeZeile ParseCometOnlineLine(const QByteArray &line, bool szeMode, int timeDecimals = 4);

// The Comet's stored results as they come in: each start and finish in the order received, whose
// runs are counted per start number once the transfer is complete (SpeicherLaeufe).
// Not locked: the driver guards it.
class TCometPuffer {
public:
    // One stored-result line. In special timing the times go on as start and finish reports
    // (returned); otherwise they fill the buffer. `added` tells whether a new runner entered it.
    TAlgeZeile Add(const QByteArray &line, bool szeMode, bool &added, int timeDecimals = 4);
    // The records of the transfer (SpeicherLaeufe); the buffer is empty afterwards.
    std::vector<TTimeQueueItem> Deliver();
    void Clear();
    size_t Size() const { return m_zeiten.size(); }

private:
    std::vector<TSpeicherZeit> m_zeiten;
    std::set<int> m_nummern;
};

// What the Comet is sent to deliver its stored results: DLE ESC "3" CR DLE.
inline const QByteArray AlgeCometClassementCommand = QByteArrayLiteral("\x10\x1b\x33\x0d\x10");

// --- drivers ------------------------------------------------------------------------------------

class TProt_Alge_TdC4000 : public TComProt {
    Q_OBJECT
public:
    explicit TProt_Alge_TdC4000(TDriverConfig config) : TComProt(std::move(config)) { }

protected:
    void ParseOnlineLine(QByteArray &line) override;
    void ParseClassementLine(QByteArray &line) override;

private:
    TTdC4000Stand m_stand;
    TTdC4000Classement m_classement; // each new driver waits for a new heading
};

class TProt_Alge_S3 : public TComProt {
    Q_OBJECT
public:
    explicit TProt_Alge_S3(TDriverConfig config);

protected:
    void ParseOnlineLine(QByteArray &line) override;
    // The stopwatch has no stored results to send: its lines are read as online lines always.
    void ParseClassementLine(QByteArray &line) override { ParseOnlineLine(line); }

private:
    TS3Stand m_stand;
};

class TProt_Alge_S4 : public TComProt {
    Q_OBJECT
public:
    explicit TProt_Alge_S4(TDriverConfig config) : TComProt(std::move(config)) { }

protected:
    void ParseOnlineLine(QByteArray &line) override;
    void ParseClassementLine(QByteArray &line) override { ParseOnlineLine(line); }
};

class TProt_Alge_Comet : public TComProt {
    Q_OBJECT
public:
    explicit TProt_Alge_Comet(TDriverConfig config) : TComProt(std::move(config)) { }

    // Main thread: drops what an earlier transfer left and asks the device for its results.
    void StartClassement() override;
    bool ClassementComplete() const override;
    // Main thread: once the device has been silent, queues the sorted records.
    void PollClassement() override;
    // With the GAZ4 board on the line no request can be sent: the user starts the transfer.
    bool ClassementNeedsUserSend() const override { return Config().timeGaz; }

Q_SIGNALS:
    // Driver thread: a new runner entered the buffer (the receiving dialog's indicator).
    void classementRecordBuffered();

protected:
    void ParseOnlineLine(QByteArray &line) override;
    void ParseClassementLine(QByteArray &line) override;

private:
    mutable QMutex m_pufferLock;
    TCometPuffer m_puffer; // exists from the start: a line may come before the request
    std::atomic<bool> m_awaitingFirstLine{false};
};

// The registry's side: each device's driver on its line settings and its set-up hint.
TComProtPtr MakeAlgeTdC4000(TDriverConfig config);
TComProtPtr MakeAlgeS3(TDriverConfig config);
TComProtPtr MakeAlgeS4(TDriverConfig config);
TComProtPtr MakeAlgeComet(TDriverConfig config);
QString AlgeS3SetupHint();
QString AlgeS4SetupHint();
QString AlgeCometSetupHint();

// The display board gives run times; special timing does not take it.
inline constexpr TDeviceRow AlgeTdC4000Device{
    .name = "Alge TdC 4000",
    .className = "TProt_Alge_TdC4000",
    .caps = {.SupportsClassement = true, .ClassementHasRun = true, .SendsRunTimes = true, .SpecialTiming = false},
    .make = &MakeAlgeTdC4000,
};

// The stopwatches' running times count from a start at zero too.
inline constexpr TDeviceRow AlgeS3Device{
    .name = "Alge S3",
    .className = "TProt_Alge_S3",
    .caps = {.DeliversStartNumbers = false, .SendsRunTimes = true},
    .make = &MakeAlgeS3,
    .setupHint = &AlgeS3SetupHint,
};

inline constexpr TDeviceRow AlgeS4Device{
    .name = "Alge S4",
    .className = "TProt_Alge_S4",
    .caps = {.DeliversStartNumbers = false, .SendsRunTimes = true},
    .make = &MakeAlgeS4,
    .setupHint = &AlgeS4SetupHint,
};

inline constexpr TDeviceRow AlgeCometDevice{
    .name = "Alge Comet",
    .className = "TProt_Alge_Comet",
    .caps = {.SupportsClassement = true},
    .make = &MakeAlgeComet,
    .setupHint = &AlgeCometSetupHint,
};
