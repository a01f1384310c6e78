#pragma once
// The base of every timing-device driver: a thread that owns the device's serial port, assembles
// its lines, turns them into time reports right there and hands them to the main thread through
// a queue. The main thread never runs device code and the driver never waits for the main thread,
// so a modal box or a slow database write cannot stall reception, and stopping cannot deadlock.
#include "core/DM2Unit.h"
#include "timing/devices/LineAssembler.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <variant>
#include <vector>

class QSerialPort;

// One online time report.
struct TZeitmeldung {
    enum Kinds : quint8 { Zeit = 0, Storno = 1, Disqualifiziert = 2, NichtGestartet = 3, NichtImZiel = 4 };
    enum Channels : quint8 { Start = 0, Zwischenzeit1 = 1, Zwischenzeit2 = 2, Ziel = 3, Anzeige = 4 };

    int StartNr = 0; // 0: the device gave none
    quint8 Kind = Zeit;
    quint8 Channel = Start;
    double Time = 0; // time of day as a fraction of a day; 0 for reports without a time
    // The PC's time of day when the driver read the line, set by the driver base; 0: unknown. Not
    // part of what the device said, so reports compare without it.
    double Empfangen = 0;

    bool operator==(const TZeitmeldung &o) const
    {
        return StartNr == o.StartNr && Kind == o.Kind && Channel == o.Channel && Time == o.Time;
    }
};

// How the run of a stored result is known.
enum class TSpeicherLauf : quint8 {
    Geraet,   // as the device gave it; Run 0 for none, and the run chosen for the transfer applies
    Gezaehlt, // counted in a memory of several runs: Run n of LaeufeImSpeicher, the last the run chosen
    Unklar,   // the runner's times do not tell which run they are: listed as refused
};

// One stored result of a device (classement).
struct TClassementSatz {
    int ParticipantId = 0; // set by the receiver
    int Sequence = 0;      // rank or sequence number the device printed; 0 for none
    int StartNr = 0;
    QString Name;          // set by the receiver
    QString ClubOrNation;  // set by the receiver
    int Run = 0;           // 0: the device gave none
    quint8 FinishFlag = 1; // 1 finish or run time, 0 start time
    // TZeitmeldung::Ziel for a run time; Zwischenzeit1 or Zwischenzeit2 for an intermediate time
    // the device stored beside the runs, which is never taken for a run time.
    quint8 Channel = TZeitmeldung::Ziel;
    double Time = 0;
    // A finish the device gave no start for: its time, which is also the run time then, marked
    // for the office to decide on (it is a run time only on a stopwatch counting from zero).
    double ZielOhneStart = 0;
    // A line with a record's marks but not its whole shape, as received (PrintableLine): listed as
    // refused so that a missing record is seen. Nothing else of the record is set then.
    QString Unlesbar;
    TSpeicherLauf Lauf = TSpeicherLauf::Geraet;
    int LaeufeImSpeicher = 0; // Gezaehlt: how many runs the memory holds

    bool operator==(const TClassementSatz &) const = default;
};

using TTimeQueueItem = std::variant<TZeitmeldung, TClassementSatz>;

// The hand-over between a driver and the window that drains it. Drivers append; the owner takes
// everything at once, so the lock is held only for a swap and never while reports are applied.
class TTimeQueue {
public:
    void Append(TTimeQueueItem item);
    // Reports made from one line in pairs: nothing comes between them.
    void Append(std::vector<TTimeQueueItem> items);
    std::vector<TTimeQueueItem> TakeAll();
    // Waits until something is queued or the time is up; true when something is.
    bool WaitForItems(std::chrono::milliseconds limit);
    size_t Count() const;

private:
    mutable std::mutex m_lock;
    std::condition_variable m_added;
    std::vector<TTimeQueueItem> m_items;
};

// The port could not be opened or prepared; no thread is left running.
class EPortOpenError : public std::runtime_error {
public:
    EPortOpenError(const QString &port, const QString &reason);
    QString port;
    QString reason;
};

// What a driver is created with. A driver's factory fills the line settings of its device.
struct TDriverConfig {
    TSerialPortSettings line; // port name, speed and frame
    bool classementMode = false;
    bool szeMode = false;
    bool timeGaz = false; // the GAZ4 board on the line: 2400 baud 8N1 whatever the device uses
    // The scoreboard is on with its running-time display: devices that announce the next runner
    // pass him on (nextStartNumber).
    bool scoreboardRunDisplay = false;
    // The competition records intermediate times: stopwatches without channels take the first
    // finish-side impulse after a start as intermediate time 1.
    bool splitTimes = false;
    int timeDecimals = 4; // the program's time precision (TSettings::TimeDecimals)
    // Where reports and stored records go; the window that starts the driver owns and drains it.
    std::shared_ptr<TTimeQueue> timeQueue;
    std::chrono::milliseconds receiveTimeout{2000};
    std::chrono::milliseconds idlePause{50};
    // After a lost link the port is opened again this often, until the device is back.
    std::chrono::milliseconds reconnectInterval{3000};
    // The PC's time of day, read in the driver thread for each line; empty: the machine's clock.
    std::function<double()> timeOfDay;
};

class TComProt;

// Drivers are freed only through this: the thread ends before any part of the driver goes, so
// it never calls into a half-destroyed device class. A thread that does not end within Stop's
// bound is freed later, when it ends (the main thread's event loop deletes it).
struct TComProtDeleter {
    void operator()(TComProt *driver) const;
};
using TComProtPtr = std::unique_ptr<TComProt, TComProtDeleter>;

class TComProt : public QThread {
    Q_OBJECT
public:
    explicit TComProt(TDriverConfig config);

    // Starts the thread and returns once it has opened and prepared the port. Throws
    // EPortOpenError when that fails; the thread has ended then.
    void Start();
    // Asks the thread to end and waits at most `limit`; true when it has ended.
    bool Stop(std::chrono::milliseconds limit = std::chrono::milliseconds(1000));

    // Any thread: text for the device or a board on its line, written on the thread's next pass
    // (text sent before Start goes out right after the port opened).
    void Send(const QByteArray &text);

    // Classement transfer, called by the receiving window's timers in the main thread.
    virtual void StartClassement();
    virtual bool ClassementComplete() const;
    virtual void PollClassement() { }
    // True when this driver cannot ask its device for the stored results, whatever its class
    // answers: the receiving dialog then asks the user to start the transfer on the device.
    virtual bool ClassementNeedsUserSend() const { return false; }

    bool ClassementMode() const { return m_config.classementMode; }
    bool SZEMode() const { return m_config.szeMode; }
    const TDriverConfig &Config() const { return m_config; }
    // False while the link is lost and once reception ended; the reason stays readable.
    bool IsReceiving() const { return m_receiving.load(); }
    // Lines received so far: a reader sees whether the device has said anything since it last
    // looked.
    quint64 LinesReceived() const { return m_lines.load(); }
    QString LinkError() const;
    // Lines a handler failed on; they are logged and reception goes on.
    int HandlerErrors() const { return m_handlerErrors.load(); }

    // The line settings the thread applies: the device's, with the fixed parts of every driver
    // (no parity, no flow control, DTR and RTS on) and the GAZ4 override.
    static TSerialPortSettings EffectiveLine(const TDriverConfig &config);

Q_SIGNALS:
    // Emitted from the driver thread, delivered queued: the port failed; the thread opens it
    // again every reconnectInterval.
    void linkLost(const QString &port, const QString &reason);
    // Emitted from the driver thread: the port opened again after a lost link.
    void linkRestored(const QString &port);
    // Emitted from the driver thread: the device names the runner now on course (start number
    // without leading zeros), for the scoreboard's running time.
    void nextStartNumber(const QString &startNr);

protected:
    friend struct TComProtDeleter;
    ~TComProt() override;
    // Ends the thread, however long that takes; the deleter's first step.
    void Halt();

    void run() override;

    // Device hooks, run in the driver thread. The line may be rewritten; the rewritten form is
    // what the next line is compared with. Throwing is allowed: the line is logged and skipped.
    virtual void ParseOnlineLine(QByteArray &currentLine) = 0;
    virtual void ParseClassementLine(QByteArray &) { }
    // How a byte adds to the line; devices with another framing override it.
    virtual TByteAction ClassifyByte(uchar byte, const QByteArray &current) const
    {
        return StandardByteAction(byte, current, '\r');
    }

    const QByteArray &LastLine() const { return m_lastLine; }

    // Queueing by a handler.
    void Post(const TZeitmeldung &report);
    void Post(const TClassementSatz &record);
    void PostPair(const TZeitmeldung &first, const TZeitmeldung &second);
    // Everything one line gave, under one hold of the queue.
    void PostAll(std::vector<TTimeQueueItem> items);
    // Special timing: run 0 gives a start or finish report, any other run a stored record.
    void PostTime(int startNr, int run, double time, bool isStart);
    // A line the handler cannot read; the log gets the line and the reason.
    void LogBadLine(const QByteArray &line, const QString &reason) const;
    // What a line function gave: why the line was ignored to the log, its reports to the queue.
    template<class TZeile>
    void QueueLine(const TZeile &z, const QByteArray &line)
    {
        if (!z.ignored.isEmpty())
            LogBadLine(line, z.ignored);
        PostAll(z.items);
    }

    void MarkClassementActivity();
    void ShowRunning(const QString &startNr) { Q_EMIT nextStartNumber(startNr); }

private:
    void HandleLine(QByteArray &line);
    // The reports of the line being handled carry the moment it was read.
    TZeitmeldung Stamped(TZeitmeldung report) const;
    void Stamp(std::vector<TTimeQueueItem> &items) const;
    void FlushSend(QSerialPort &port);
    void LoseLink(const QString &reason, const QString &detail);
    void RestoreLink();
    std::unique_ptr<QSerialPort> OpenPort(const TSerialPortSettings &line, QString &failed) const;
    // Sleeps in short steps; false when asked to stop meanwhile.
    bool PauseUnlessStopped(std::chrono::milliseconds pause) const;
    void ReportOpen(bool ok, const QString &reason);

    TDriverConfig m_config;
    QByteArray m_lastLine;
    double m_lineReceived = 0; // driver thread only

    QMutex m_outputLock;
    QByteArray m_pendingOutput;

    std::atomic<TDeviceClock::rep> m_lastClassementActivity;
    std::atomic<bool> m_receiving{false};
    std::atomic<int> m_handlerErrors{0};
    std::atomic<quint64> m_lines{0};
    mutable QMutex m_stateLock;
    QString m_linkError;

    std::mutex m_openLock;
    std::condition_variable m_openDone;
    bool m_openReported = false;
    bool m_openOk = false;
    QString m_openError;
};

// Lets go of a port that failed: what it had received before the failure is the device's and
// goes to the assembler first, so that a complete line among it is handed on; output still queued
// is dropped.
void ReleaseFailedPort(QSerialPort &port, TLineAssembler &assembler, const TLineAssembler::Handler &handler);

// What PostTime queues: run 0 a start or finish report, any other run a stored record.
TTimeQueueItem PostTimeItem(int startNr, int run, double time, bool isStart);

template<class TDriver, class... Args>
TComProtPtr MakeDriver(Args &&...args)
{
    return TComProtPtr(new TDriver(std::forward<Args>(args)...));
}

// Shutdown: asks every driver still running to end and waits for them, each within the bound.
// Returns the number that did not end in time.
int StopAllDrivers(std::chrono::milliseconds limit = std::chrono::milliseconds(1000));

// The reasons a link is lost, in the user's words.
QString PortErrorText(int serialPortError);
// A line for the log: printable bytes as they are, others as <xx>.
QString PrintableLine(const QByteArray &line);
