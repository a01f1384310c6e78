#pragma once
// The scoreboard's questions, answered in the main thread from the competition file and the time
// capture that runs.
#include "core/TimeUtils.h"
#include "timing/ZeitCapture.h"
#include "timing/devices/ProtZielanz.h"

#include <QSqlDatabase>

#include <functional>
#include <optional>

struct TBefehlsKontext;
struct TSettings;
class TFrameZeiterfassung;

// "Nachname Vorname" of the participant taking part in the discipline with that start number;
// empty when none or on a database error.
QString ZielanzName(const QSqlDatabase &db, int disziplin, int startnr);

struct TZielanzFinishFrage {
    int disziplin = 0;
    int durchgang = 1;
    int typ = 0;       // competition type: 6 and 7 rank the best run
    int dezimalen = 2; // of the times shown
    TZeitGenauigkeit genauigkeit;
    bool speed = false;
    int distanzMetres = 0;
};
// The finish of that start number in the run from the stored runs: run time, speed and the total
// of the valid runs up to it. None without a valid result (in best-run competitions a positive
// total is enough), and on a database error.
std::optional<TZielMeldung> ZielanzFinishAusDb(const QSqlDatabase &db, const TZielanzFinishFrage &f, int startnr);

// A running time for the board: one decimal, a point for the comma, empty for 0.
QString ZielanzLaufzeitText(double runTime, TZeitGenauigkeit genauigkeit);

// The sources over the time-capture frame shown: each question reads `kontext` (competition file,
// discipline, settings) and `erfassung` (the frame, or null) when it comes.
TZielanzQuelle ZielanzQuelleDerErfassung(std::function<TBefehlsKontext()> kontext,
                                         std::function<TFrameZeiterfassung *()> erfassung);

// Online capture's and the eliminations' running-time hook: passes to the scoreboard driver that
// runs while the live settings have the board show running times, and does nothing otherwise.
class TZielanzLaufzeitHook : public TZielanzLaufzeit {
public:
    explicit TZielanzLaufzeitHook(const TSettings *settings) : m_settings(settings) { }
    void SetRunning(const QString &startnr, bool restart) override;
    void ClearRunning(const QString &startnr) override;

private:
    bool Wanted() const;
    const TSettings *m_settings;
};
