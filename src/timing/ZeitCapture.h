#pragma once
// How the time-capture frame and its two sub-frames (online and manual) meet. The frame owns the
// sub-frames; they reach it only through the signals of its requests, which it carries out once
// the event loop is back: a stored or deleted run reloads its ranking, a close frees the sub-frame.
// So a sub-frame never reloads or frees anything the frame or the sub-frame is working with.
#include "core/Gruppierung.h"
#include "timing/DisqualStore.h"
#include "timing/TimingStore.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;
class TBewerb;
class TComProt;

// Requests to the time-capture frame; the frame owns it and connects to its signals.
class TZeitCaptureRequests : public QObject {
    Q_OBJECT
signals:
    // The run of `startnr` was stored: the ranking reloads and highlights him, with his finish on
    // the scoreboard when `scoreboard`; a grouping value not empty is shown from then on.
    void runStored(int startnr, bool scoreboard, const QString &gruppenwert);
    // Runs were deleted, eliminated or cancelled: the ranking reloads.
    void runsChanged();
    // The sub-frame asks to be closed.
    void manualCloseRequested();
    void onlineCloseRequested();
    // The online sub-frame's runners or its selection changed: "Löschen (F4)" follows.
    void onlineSelectionChanged();
};

// The scoreboard's running-time display, as online capture drives it; null in the context when no
// board shows running times.
class TZielanzLaufzeit {
public:
    virtual ~TZielanzLaufzeit() = default;
    virtual void SetRunning(const QString &startnr, bool running) = 0;
    virtual void ClearRunning(const QString &startnr) = 0;
};

// What a sub-frame knows of the capture the frame runs.
struct TZeitCaptureKontext {
    TBewerb *bewerb = nullptr;
    int disziplin = 0;
    int durchgang = 1;
    TGruppierung gruppierung = TGruppierung::Keine; // the parameter dialog's grouping
    TZeitCaptureRequests *requests = nullptr;       // the frame's, lives as long as the frame
    TZielanzLaufzeit *zielanz = nullptr;            // null: no running time on the scoreboard
    std::function<void()> ausscheidungGeaendert;    // an open eliminations dialog reloads its list
};

// The online sub-frame as the frame, the manual sub-frame and the eliminations use it.
class TZeitOnline : public TAusscheidungZeiterfassung {
public:
    virtual QWidget *Widget() = 0;
    // Takes a runner off the course without storing; 0 is the selected row, after a question.
    virtual bool RemoveRunner(int startnr) = 0;
    // A runner on course is selected, for RemoveRunner(0).
    virtual bool HasSelectedRunner() const = 0;
    // Overwrites the times of the runner of that number on course; nothing when he is not.
    virtual void SetRunnerTimes(int startnr, const TLaufZeiten &zeiten) = 0;
    // The times of the runner of that number on course; none when he is not. Manual capture takes
    // them over the stored ones: a finish typed for him keeps the start the device gave.
    virtual std::optional<TLaufZeiten> RunnerTimes(int startnr) const = 0;
    // The running time of a runner on course; 0 when he is not.
    virtual double GetRunTime(int startnr) = 0;
    // The leader's total, for the "Soll" column.
    virtual void SetLeaderTotal(double total) = 0;
    // "Stop (Esc)": asks, then requests the frame to close the sub-frame.
    virtual void Stop() = 0;
    // The driver that runs, for the lines to the display board; null when none.
    virtual TComProt *Driver() = 0;
};

// Builds the online sub-frame in `parent` and starts its driver. Throws std::runtime_error with
// the message for the user when capture cannot start.
using TZeitOnlineFactory =
    std::function<std::unique_ptr<TZeitOnline>(QWidget *parent, const TZeitCaptureKontext &kontext)>;
