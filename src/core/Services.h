#pragma once
// What the core needs of race timing and of results and output: the interfaces it calls and the
// tables they are registered in. The subsystems register only through their registrar
// (core/ui/SubsystemRegistrar.h), which fills these tables and empties them at shutdown. The core
// never includes their headers; until a subsystem registers, the core's commands say that the
// function is not available.
#include "core/Gruppierung.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TBewerb;
class TKeyTarget;

// --- timing devices ---------------------------------------------------------------------------

// The class-level side of one timing-device driver: what can be asked without creating a driver.
class TComProtClass {
public:
    virtual ~TComProtClass() = default;
    // The driver class's name ("TProt_Alge_TdC4000"); compared where a command treats one
    // device specially.
    virtual QString ClassName() const = 0;
    // True when the driver evaluates the device's next-start-number line (running time on the
    // scoreboard).
    virtual bool SupportsRunDisplay() const { return false; }
    // Lines telling the user which settings the device itself needs; empty when none.
    virtual void SetupHint(QString &hint) const { hint.clear(); }
};

inline const QString AlgeTdC4000ClassName = QStringLiteral("TProt_Alge_TdC4000");

// One timing-device type: its display name (the value of TIME/DEVICE) and its driver class.
struct TGeraeteTyp {
    QString name;
    std::shared_ptr<const TComProtClass> driverClass;
};

// The registry of timing-device types, in registration order. Owns its entries. Race timing
// fills it through its registrar (core/ui/SubsystemRegistrar.h).
class TDeviceTypeList {
public:
    void Add(const QString &name, std::shared_ptr<const TComProtClass> driverClass);
    // Exact comparison of the display name; the first match wins; nullptr when none.
    const TGeraeteTyp *Find(const QString &name) const;
    QStringList Names() const;
    int Count() const { return int(m_items.size()); }
    const TGeraeteTyp &At(int i) const { return m_items.at(size_t(i)); }
    // Removes every entry of that display name.
    void Remove(const QString &name);
    void Clear() { m_items.clear(); }

private:
    std::vector<TGeraeteTyp> m_items;
};

// The global registry (GlobalVars' DeviceTypes), created empty on first use, when the timing
// subsystem registers its drivers.
TDeviceTypeList &DeviceTypeRegistry();
// Shutdown: frees the registry and its entries; DeviceTypes is null afterwards.
void FreeDeviceTypes();

// --- scoreboard -------------------------------------------------------------------------------

// The running scoreboard driver (a thread with its own serial port). Destroying it stops the
// thread, waits for its end and frees it.
class TZielanzDriverBase {
public:
    virtual ~TZielanzDriverBase() = default;
    // Main thread: the runner of that start number is on course; restart shows his name again.
    virtual void SetRunning(const QString &, bool) { }
    // Main thread: that runner's running time is no longer wanted (when it is his that is).
    virtual void ClearRunning(const QString &) { }
    // Main thread: a finish to show (start number, rank, run time, speed, total as shown).
    virtual void QueueFinish(const QString &, const QString &, const QString &, const QString &, const QString &) { }
};

// Creates a scoreboard driver on a port and starts it; throws std::exception (its message is the
// reason) when the port cannot be opened.
using ZielanzFactory = std::function<std::unique_ptr<TZielanzDriverBase>(const QString &port)>;

// Filled through race timing's registrar; an empty function unregisters.
void RegisterZielanzFactory(ZielanzFactory factory);
bool HasZielanzFactory();
// Throws std::runtime_error when no driver is registered, or what the factory throws.
std::unique_ptr<TZielanzDriverBase> CreateZielanzDriver(const QString &port);

// The running scoreboard driver or null; the main window owns it, timing only sends to it.
extern TZielanzDriverBase *ZielanzDriver;

// --- work frames and dialogs of race timing -----------------------------------------------------

// Modal results shared by the launchers.
enum class TModalResult { None, Ok, Cancel, Yes, No, Retry };

class TTimingServices {
public:
    virtual ~TTimingServices() = default;

    // Time capture: the parameter dialog. Yes: host the frame made by CreateZeiterfassungFrame
    // with the choice it returned; Retry: show the eliminations first and ask again; anything
    // else: end. `choice` is opaque to the core and passed on unchanged.
    struct TZeiterfassungWahl {
        TGruppierung gruppierung = TGruppierung::Keine;
        int durchgang = 0;
    };
    virtual TModalResult RunZeiterfassungVormaske(TZeiterfassungWahl &choice) = 0;
    virtual TKeyTarget *CreateZeiterfassungFrame(QWidget *owner, TBewerb *bewerb, const TZeiterfassungWahl &choice) = 0;
    // Eliminations: Cancel when the dialog refused to open.
    virtual TModalResult ShowAusscheidung() = 0;
    // Stored device results: No when the dialog refused to open.
    virtual TModalResult ShowClassement() = 0;
    virtual TKeyTarget *CreateSZErfassungFrame(QWidget *owner, bool hidden, TBewerb *bewerb) = 0;
};

void RegisterTimingServices(std::shared_ptr<TTimingServices> services);
TTimingServices *TimingServices(); // null until race timing registers

// --- dialogs, reports and exports of results and output ----------------------------------------

enum class TListenkopfArt { Nennliste, Frei, RKB, FIS };

class TResultsServices {
public:
    virtual ~TResultsServices() = default;
    // The list header of the current discipline of Bewerb, edited and stored by the dialog.
    virtual TModalResult ShowListenkopf(TListenkopfArt art) = 0;
    // F-values and maximum points of FIS (`verband` false) or of the association; Cancel when
    // cancelled.
    virtual TModalResult ShowFWertMaxPunkte(bool verband) = 0;
    virtual void ShowPunktetabelle() = 0;
    virtual void ShowUebersicht() = 0;

    // Special timing's protocol: its start or finish entries in list order, texts as the frame
    // shows them. `zielzeiten` picks the finish list's title. false when nothing was printed.
    struct TSZEProtokollZeile {
        QString zeit;
        QString startnr;
    };
    virtual bool PrintSZEProtokoll(bool zielzeiten, const std::vector<TSZEProtokollZeile> &zeilen)
    {
        (void)zielzeiten;
        (void)zeilen;
        return false;
    }
    // A list-header item as its dialog labels it for the competition ("Schiedsrichter"); empty
    // where the dialog shows it without a label of its own.
    virtual QString ListenkopfFeldname(const TBewerb &bewerb, int item) const
    {
        (void)bewerb;
        (void)item;
        return QString();
    }
};

void RegisterResultsServices(std::shared_ptr<TResultsServices> services);
TResultsServices *ResultsServices(); // null until results and output registers

// --- report project -----------------------------------------------------------------------------

// The report project file the report engine works with; set by start-up.
extern QString ReportProjectFile;
