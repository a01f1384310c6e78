#pragma once
// The timing-device types: one row per device (DeviceRow.h, each in its protocol's header)
// gathered into one list, what each driver class answers without a running driver, and the
// creation of a driver by the configured name.
#include "core/Services.h"
#include "timing/devices/ComProt.h"
#include "timing/devices/DeviceRow.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class TSubsystemRegistrar;
class TDeviceTypeList;
struct TSettings;

// Makes a driver, not yet started, from the caller's configuration; the factory fills in its
// device's line settings (speed, data bits, stop bits).
using TDriverFactory = std::function<TComProtPtr(TDriverConfig config)>;

// One driver class: the registry entry's class reference.
class TComProtType : public TComProtClass {
public:
    TComProtType(QString className, TDriverCapabilities caps, TDriverFactory factory, QString setupHint = {});

    QString ClassName() const override { return m_className; }
    bool SupportsRunDisplay() const override { return m_caps.SupportsRunDisplay; }
    void SetupHint(QString &hint) const override { hint = m_setupHint; }

    const TDriverCapabilities &Capabilities() const { return m_caps; }
    bool HasDriver() const { return bool(m_factory); }
    // Throws ENoDriverError when this version has no driver for the class.
    TComProtPtr Make(TDriverConfig config) const;

private:
    QString m_className;
    TDriverCapabilities m_caps;
    TDriverFactory m_factory;
    QString m_setupHint;
};

struct TDeviceTypeRow {
    QString name;
    std::shared_ptr<const TComProtType> type;
};

// The device types, one per row of the device list, in its order (the settings dialog lists them
// by name). A row without a driver is listed but cannot be started.
std::vector<TDeviceTypeRow> TimingDeviceTypes();

// Race timing's registration of every row.
void RegisterDeviceTypes(TSubsystemRegistrar &registrar, const std::vector<TDeviceTypeRow> &rows);

// The configured device has no entry (names compare exactly, case included).
class ENoDeviceError : public std::runtime_error {
public:
    explicit ENoDeviceError(const QString &deviceName);
    QString deviceName;
};
// The entry exists but this version has no driver for it.
class ENoDriverError : public std::runtime_error {
public:
    explicit ENoDriverError(const QString &deviceName);
    QString deviceName;
};

// The driver class of a device name, or null.
const TComProtType *FindDeviceType(const TDeviceTypeList &types, const QString &deviceName);

// Creates and starts the driver of the named device on the configuration's port. Throws
// ENoDeviceError, ENoDriverError or EPortOpenError (DriverStartErrorText gives the user's text).
// A lost link is logged by the driver and shown to the user from the main thread.
TComProtPtr CreateDriver(const TDeviceTypeList &types, const QString &deviceName, TDriverConfig config);

// How often a driver looks at its port; tests make it faster.
struct TDriverPacing {
    std::chrono::milliseconds idlePause{50};
    std::chrono::milliseconds reconnectInterval{3000};
};

// The configured device (TimeDevice) on its port (TimeInterface), with the GAZ4 switch (TimeGaz),
// the time precision and the scoreboard's running-time display: what the time-capture,
// special-timing and classement windows start.
TDriverConfig DriverConfigFromSettings(const TSettings &settings, bool classementMode, bool szeMode,
                                       std::shared_ptr<TTimeQueue> timeQueue, const TDriverPacing &pacing = {});
TComProtPtr CreateConfiguredDriver(const TDeviceTypeList &types, const TSettings &settings, bool classementMode,
                                   bool szeMode, std::shared_ptr<TTimeQueue> timeQueue,
                                   const TDriverPacing &pacing = {});

// The user's text for an error CreateDriver threw; the log gets the details.
QString DriverStartErrorText(const std::exception &e);

// Shows that reception stopped, and that it goes on again, in one notice per port that holds
// nothing up; connected to every driver CreateDriver starts.
void ReportLinkLost(const QString &port, const QString &reason);
void ReportLinkRestored(const QString &port);
// The notice of the link of `port` goes with the capture that had the port open.
void CloseLinkNotice(const QString &port);

// The device named the runner now on course: the scoreboard, when one runs, shows his running
// time (main thread; connected to every driver CreateDriver starts).
void ShowRunningOnScoreboard(const QString &startNr);
