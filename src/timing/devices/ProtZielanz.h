#pragma once
// The scoreboard driver: a thread that owns the board's serial port and writes what the display
// state decides. The main thread tells it who is on course, queues finishes and, every 100 ms,
// publishes the capture's state and the shown runner's running time; the thread reads only that
// and its copy of the settings, never waits for the main thread, so stopping cannot deadlock.
#include "core/DM2Unit.h"
#include "core/Services.h"
#include "timing/devices/ZielanzAnzeige.h"

#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

// What the scoreboard asks of the main thread; every function runs there, any may be empty.
struct TZielanzQuelle {
    struct TErfassung {
        bool open = false;   // the time-capture frame exists
        bool online = false; // with its online sub-frame
        int run = 1;
    };
    std::function<TErfassung()> erfassung;
    // "Nachname Vorname" of the start number's participant; empty when none.
    std::function<QString(const QString &startnr)> name;
    // The running time on course, formatted for the board; empty when he is not on course.
    std::function<QString(const QString &startnr)> laufzeit;
    // The finish of a runner no longer on course, from the stored runs; none when he has no
    // valid one.
    std::function<std::optional<TZielMeldung>(const QString &startnr)> finish;
};

struct TZielanzKonfig {
    TSerialPortSettings line = TDM2::DefaultPortZielanz();
    TZielanzEinstellungen einstellungen;
    std::chrono::milliseconds idlePause{50};
    std::chrono::milliseconds feedInterval{100};
    // After a lost link the port is opened again this often.
    std::chrono::milliseconds reconnectInterval{3000};
};

class TProt_Zielanz : public QThread, public TZielanzDriverBase {
    Q_OBJECT
public:
    // Opens the port and starts the thread; throws EPortOpenError (no thread left) when the port
    // cannot be opened or prepared.
    TProt_Zielanz(TZielanzKonfig konfig, TZielanzQuelle quelle);
    // Stops the thread, which clears the board and closes the port.
    ~TProt_Zielanz() override;

    // Main thread.
    void SetRunning(const QString &startnr, bool restart) override;
    void ClearRunning(const QString &startnr) override;
    void QueueFinish(const QString &startnr, const QString &rank, const QString &runTime, const QString &speed,
                     const QString &total) override;
    void QueueFinish(const TZielMeldung &m);

    const TZielanzKonfig &Konfig() const { return m_konfig; }
    // A copy of the shared state, for tests and the log.
    TZielanzStand Stand() const;
    bool IsWriting() const { return m_writing.load(); }

Q_SIGNALS:
    // From the thread, delivered queued: the board's port failed; it is opened again every
    // reconnectInterval.
    void linkLost(const QString &port, const QString &reason);
    void linkRestored(const QString &port);

protected:
    void run() override;

private:
    // Main thread, on the feed timer.
    void Feed();

    TZielanzKonfig m_konfig;
    TZielanzQuelle m_quelle;
    QTimer m_feed;
    QString m_calcNr; // the last runner CalcFinish looked for, and when
    std::chrono::steady_clock::time_point m_calcAt{};

    mutable std::mutex m_lock; // the scoreboard lock: guards m_stand
    TZielanzStand m_stand;

    std::atomic<bool> m_writing{false};
    std::mutex m_openLock;
    std::condition_variable m_openDone;
    bool m_openReported = false;
    QString m_openError;
};

// The driver on a port with a copy of the board's settings; the main thread's sources read the
// time capture that runs.
std::unique_ptr<TZielanzDriverBase> CreateZielanzDriverFor(const QString &port, const TSettings &settings,
                                                           TZielanzQuelle quelle);

// The message when the board's port failed.
QString ZielanzLinkLostText(const QString &port, const QString &reason);
