/*
 * Offers the known timing devices as named types and turns a configured device name into a running
 * driver. The static rows become shared type objects that a registrar lists. Later a name is
 * looked up in that list, its factory builds the driver from a config filled from the settings,
 * the signals are connected and the port is opened. Failures leave as exceptions, which a separate
 * function turns into text for the user. While a driver runs, its queued signals end in the link
 * notices and the scoreboard display below.
 */
#include "timing/devices/DeviceRegistry.h"

#include "core/ErrorText.h"
#include "core/LogFile.h"
#include "core/ResourceStrings.h"
#include "core/Settings.h"
#include "core/ui/SubsystemRegistrar.h"
#include "platform/Format.h"
#include "platform/UserDialogs.h"
#include "timing/devices/ProtAlgeFamilie.h"
#include "timing/devices/ProtAlgeTdC8000.h"
#include "timing/devices/ProtLonginesTL5005.h"
#include "timing/devices/ProtMicrogate.h"
#include "timing/devices/ProtTagHeuer.h"
#include "timing/devices/ProtTagHeuer50x.h"

TComProtType::TComProtType(QString className, TDriverCapabilities caps, TDriverFactory factory, QString setupHint)
    : m_className(std::move(className)), m_caps(caps), m_factory(std::move(factory)), m_setupHint(std::move(setupHint))
{ }

TComProtPtr TComProtType::Make(TDriverConfig config) const
{
    // An empty factory marks a device that is listed without a driver. Calling it would throw
    // std::bad_function_call, which names no device.
    if (!m_factory)
        throw ENoDriverError(m_className);
    return m_factory(std::move(config));
}

namespace {

// Every device race timing offers. A new device is a protocol unit with its row, and its row here.
constexpr const TDeviceRow *Devices[] = {
    &AlgeTdC4000Device, &AlgeTdC8000Device,    &MicrogateREI2Device, &MicrogateRT2Device,
    &TagHeuer520Device, &TagHeuer705Device,    &TagHeuer505Device,   &TagHeuer605Device,
    &TagHeuer502Device, &AlgeS3Device,         &AlgeS4Device,        &AlgeCometDevice,
    &AlgeTimyDevice,    &LonginesTL5005Device, &MicrogateREIDevice,  &AlgeTdC8000NettoDevice,
};

} // namespace

std::vector<TDeviceTypeRow> TimingDeviceTypes()
{
    std::vector<TDeviceTypeRow> out;
    out.reserve(std::size(Devices));
    // A row without `make` gets an empty factory, so the device still appears in the list and is
    // refused only when a driver is wanted. The setup hint is evaluated here, once per table
    // built, and the type keeps that text.
    for (const TDeviceRow *d : Devices)
        out.push_back({QString::fromUtf8(d->name),
                       std::make_shared<const TComProtType>(QString::fromUtf8(d->className), d->caps,
                                                            d->make ? TDriverFactory(d->make) : TDriverFactory{},
                                                            d->setupHint ? d->setupHint() : QString())});
    return out;
}

void RegisterDeviceTypes(TSubsystemRegistrar &registrar, const std::vector<TDeviceTypeRow> &rows)
{
    for (const TDeviceTypeRow &row : rows)
        registrar.DeviceType(row.name, row.type);
}

ENoDeviceError::ENoDeviceError(const QString &name)
    : std::runtime_error("no timing device configured: " + name.toStdString()), deviceName(name)
{ }

ENoDriverError::ENoDriverError(const QString &name)
    : std::runtime_error("no driver for timing device " + name.toStdString()), deviceName(name)
{ }

const TComProtType *FindDeviceType(const TDeviceTypeList &types, const QString &deviceName)
{
    const TGeraeteTyp *entry = types.Find(deviceName);
    // An unknown name and an entry whose class is not a TComProtType both give null, so callers
    // have one case to handle.
    return entry ? dynamic_cast<const TComProtType *>(entry->driverClass.get()) : nullptr;
}

TComProtPtr CreateDriver(const TDeviceTypeList &types, const QString &deviceName, TDriverConfig config)
{
    const TComProtType *type = FindDeviceType(types, deviceName);
    if (!type)
        throw ENoDeviceError(deviceName);
    // Tested ahead of Make so that the error carries the device name from the settings; Make
    // itself knows only the class name.
    if (!type->HasDriver())
        throw ENoDriverError(deviceName);
    TComProtPtr driver = type->Make(std::move(config));
    // The driver itself is the context: a report still queued when it is freed is dropped with it.
    QObject::connect(driver.get(), &TComProt::linkLost, driver.get(), &ReportLinkLost, Qt::QueuedConnection);
    // A QThread object belongs to the thread that created it, so these queued slots run in the
    // creator's event loop, not in the driver thread. They are connected before Start because the
    // thread may emit as soon as its port is open.
    QObject::connect(driver.get(), &TComProt::linkRestored, driver.get(), &ReportLinkRestored, Qt::QueuedConnection);
    QObject::connect(driver.get(), &TComProt::nextStartNumber, driver.get(), &ShowRunningOnScoreboard,
                     Qt::QueuedConnection);
    try {
        driver->Start();
    } catch (const EPortOpenError &e) {
        LogLine(QStringLiteral("Timing device %s: port %s not opened: %s"), {deviceName, e.port, e.reason});
        // Rethrown with its type intact, which DriverStartErrorText tests for. The driver is freed
        // through its deleter on the way out.
        throw;
    }
    // The port is read back from the driver because `config` was moved from above.
    LogLine(QStringLiteral("Timing device %s started on %s"), {deviceName, driver->Config().line.port});
    return driver;
}

TDriverConfig DriverConfigFromSettings(const TSettings &settings, bool classementMode, bool szeMode,
                                       std::shared_ptr<TTimeQueue> timeQueue, const TDriverPacing &pacing)
{
    TDriverConfig c;
    // Only the port name is set on the line; speed and frame are filled in by the device's
    // factory.
    c.line.port = settings.TimeInterface;
    c.classementMode = classementMode;
    c.szeMode = szeMode;
    c.timeGaz = settings.TimeGaz;
    c.timeDecimals = settings.TimeDecimals;
    // Both settings must be on: a run display chosen for an inactive scoreboard asks the driver
    // for nothing.
    c.scoreboardRunDisplay = settings.ZielanzActive && settings.ZielanzRunDisplay;
    c.timeQueue = std::move(timeQueue);
    c.idlePause = pacing.idlePause;
    c.reconnectInterval = pacing.reconnectInterval;
    return c;
}

TComProtPtr CreateConfiguredDriver(const TDeviceTypeList &types, const TSettings &settings, bool classementMode,
                                   bool szeMode, std::shared_ptr<TTimeQueue> timeQueue, const TDriverPacing &pacing)
{
    return CreateDriver(types, settings.TimeDevice,
                        DriverConfigFromSettings(settings, classementMode, szeMode, std::move(timeQueue), pacing));
}

QString DriverStartErrorText(const std::exception &e)
{
    // The user's text names only the port; the reason it failed to open goes to the log in
    // CreateDriver. An exception of no type tested here falls through to its own message.
    if (const auto *open = dynamic_cast<const EPortOpenError *>(&e))
        return LoadStrFmt(Msg::SchnittstelleNichtGeoeffnet, {open->port});
    if (dynamic_cast<const ENoDeviceError *>(&e))
        return LoadStr(Msg::KeinZeitmessgeraet);
    if (const auto *none = dynamic_cast<const ENoDriverError *>(&e))
        return LoadStrFmt(Msg::KeinTreiberFuerGeraet, {none->deviceName});
    return MessageOf(e);
}

namespace {

// Lost, restored and closed must build the same key to reach the same notice; with the port in it,
// two ports keep separate notices.
QString LinkNoticeKey(const QString &port) { return QStringLiteral("Verbindung zum Zeitmeßgerät: ") + port; }

} // namespace

void ReportLinkLost(const QString &port, const QString &reason)
{
    UserDialogs::showNotice(LinkNoticeKey(port), LoadStrFmt(Msg::VerbindungZeitmessgeraetUnterbrochen, {port, reason}),
                            UserDialogs::Icon::Error);
}

void ReportLinkRestored(const QString &port)
{
    // A notice still open must not go on saying the link is down.
    UserDialogs::replaceNotice(LinkNoticeKey(port), LoadStrFmt(Msg::VerbindungZeitmessgeraetWieder, {port}));
}

void CloseLinkNotice(const QString &port) { UserDialogs::closeNotice(LinkNoticeKey(port)); }

void ShowRunningOnScoreboard(const QString &startNr)
{
    // Tested on every call, since a queued start number can arrive while there is no scoreboard
    // driver; it is then dropped.
    if (ZielanzDriver)
        ZielanzDriver->SetRunning(startNr, false);
}
