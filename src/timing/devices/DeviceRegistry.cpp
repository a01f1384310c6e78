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
    if (!m_factory)
        throw ENoDriverError(m_className);
    return m_factory(std::move(config));
}

namespace {

struct TRowData {
    const char *name;
    const char *className;
    TDriverCapabilities caps;
};

constexpr bool Y = true, N = false;

// start numbers, classement, run in records, run display, PC clock, sends by itself, run times
const TRowData Rows[] = {
    // The display board gives run times.
    {"Alge TdC 4000", "TProt_Alge_TdC4000", {Y, Y, Y, N, Y, Y, Y}},
    {"Alge TdC 8000/8001", "TProt_Alge_TdC8000", {Y, Y, N, Y, Y, N}},
    {"Microgate REI2", "TProt_Microgate_REI2", {Y, Y, Y, N, Y, Y}},
    {"Microgate RACETIME2", "TProt_Microgate_RT2", {Y, Y, Y, N, Y, Y}},
    {"TAG Heuer 520", "TProt_TAGHeuer_520", {Y, Y, Y, N, Y, Y}},
    {"TAG Heuer 705", "TProt_TAGHeuer_705", {Y, Y, Y, N, Y, Y}},
    {"TAG Heuer 505", "TProt_TAGHeuer_505", {Y, Y, N, N, Y, Y}},
    {"TAG Heuer 605", "TProt_TAGHeuer_605", {N, N, N, N, Y, Y}},
    {"TAG Heuer 502", "TProt_TAGHeuer_502", {Y, Y, N, N, Y, Y}},
    // The stopwatches' running times count from a start at zero too.
    {"Alge S3", "TProt_Alge_S3", {N, N, N, N, Y, Y, Y}},
    {"Alge S4", "TProt_Alge_S4", {N, N, N, N, Y, Y, Y}},
    {"Alge Comet", "TProt_Alge_Comet", {Y, Y, N, N, Y, Y}},
    {"Alge Timy", "TProt_Alge_Timy", {Y, Y, N, Y, Y, Y}},
    {"Longines TL 5005", "TProt_Longines_TL5005", {Y, Y, Y, N, Y, Y}},
    {"Microgate REI", "TProt_Microgate_REI", {Y, Y, Y, N, N, Y}},
    {"Alge TdC 8000/8001 Massenstart", "TProt_Alge_TdC8000_Netto", {Y, Y, N, Y, Y, N, Y}},
};

// The drivers this version has, by class.
struct TDriverData {
    const char *className;
    TComProtPtr (*make)(TDriverConfig);
    QString (*setupHint)();
};

const TDriverData Drivers[] = {
    {"TProt_Alge_TdC8000", &MakeAlgeTdC8000, [] { return AlgeSetupHint(TAlgeGeraet::TdC8000); }},
    {"TProt_Alge_TdC8000_Netto", &MakeAlgeTdC8000Netto, [] { return AlgeSetupHint(TAlgeGeraet::TdC8000Netto); }},
    {"TProt_Alge_Timy", &MakeAlgeTimy, [] { return AlgeSetupHint(TAlgeGeraet::Timy); }},
    {"TProt_Alge_TdC4000", &MakeAlgeTdC4000, [] { return QString(); }},
    {"TProt_Alge_S3", &MakeAlgeS3, &AlgeS3SetupHint},
    {"TProt_Alge_S4", &MakeAlgeS4, &AlgeS4SetupHint},
    {"TProt_Alge_Comet", &MakeAlgeComet, &AlgeCometSetupHint},
    {"TProt_Longines_TL5005", &MakeLonginesTL5005, &LonginesTL5005SetupHint},
    {"TProt_Microgate_REI2", &MakeMicrogateREI2, [] { return MicrogateSetupHint(TMicrogateGeraet::REI2); }},
    {"TProt_Microgate_RT2", &MakeMicrogateRT2, [] { return MicrogateSetupHint(TMicrogateGeraet::RT2); }},
    {"TProt_Microgate_REI", &MakeMicrogateREI, [] { return MicrogateSetupHint(TMicrogateGeraet::REI); }},
    {"TProt_TAGHeuer_520", &MakeTagHeuer520, [] { return QString(); }},
    {"TProt_TAGHeuer_705", &MakeTagHeuer705, [] { return QString(); }},
    {"TProt_TAGHeuer_605", &MakeTagHeuer605, &TagHeuer605SetupHint},
    {"TProt_TAGHeuer_502", &MakeTagHeuer502, [] { return TagHeuer50xSetupHint(TTagHeuer50xGeraet::TH502); }},
    {"TProt_TAGHeuer_505", &MakeTagHeuer505, [] { return TagHeuer50xSetupHint(TTagHeuer50xGeraet::TH505); }},
};

const TDriverData *DriverOf(const char *className)
{
    for (const TDriverData &d : Drivers)
        if (qstrcmp(d.className, className) == 0)
            return &d;
    return nullptr;
}

} // namespace

std::vector<TDeviceTypeRow> TimingDeviceTypes()
{
    std::vector<TDeviceTypeRow> out;
    out.reserve(std::size(Rows));
    for (const TRowData &r : Rows) {
        const TDriverData *d = DriverOf(r.className);
        out.push_back({QString::fromUtf8(r.name),
                       std::make_shared<const TComProtType>(QString::fromUtf8(r.className), r.caps,
                                                            d ? TDriverFactory(d->make) : TDriverFactory{},
                                                            d ? d->setupHint() : QString())});
    }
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
    return entry ? dynamic_cast<const TComProtType *>(entry->driverClass.get()) : nullptr;
}

TComProtPtr CreateDriver(const TDeviceTypeList &types, const QString &deviceName, TDriverConfig config)
{
    const TComProtType *type = FindDeviceType(types, deviceName);
    if (!type)
        throw ENoDeviceError(deviceName);
    if (!type->HasDriver())
        throw ENoDriverError(deviceName);
    TComProtPtr driver = type->Make(std::move(config));
    // The driver itself is the context: a report still queued when it is freed is dropped with it.
    QObject::connect(driver.get(), &TComProt::linkLost, driver.get(), &ReportLinkLost, Qt::QueuedConnection);
    QObject::connect(driver.get(), &TComProt::linkRestored, driver.get(), &ReportLinkRestored, Qt::QueuedConnection);
    QObject::connect(driver.get(), &TComProt::nextStartNumber, driver.get(), &ShowRunningOnScoreboard,
                     Qt::QueuedConnection);
    try {
        driver->Start();
    } catch (const EPortOpenError &e) {
        LogLine(QStringLiteral("Timing device %s: port %s not opened: %s"), {deviceName, e.port, e.reason});
        throw;
    }
    LogLine(QStringLiteral("Timing device %s started on %s"), {deviceName, driver->Config().line.port});
    return driver;
}

TDriverConfig DriverConfigFromSettings(const TSettings &settings, bool classementMode, bool szeMode,
                                       std::shared_ptr<TTimeQueue> timeQueue, const TDriverPacing &pacing)
{
    TDriverConfig c;
    c.line.port = settings.TimeInterface;
    c.classementMode = classementMode;
    c.szeMode = szeMode;
    c.timeGaz = settings.TimeGaz;
    c.timeDecimals = settings.TimeDecimals;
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
    if (const auto *open = dynamic_cast<const EPortOpenError *>(&e))
        return LoadStrFmt(Msg::SchnittstelleNichtGeoeffnet, {open->port});
    if (dynamic_cast<const ENoDeviceError *>(&e))
        return LoadStr(Msg::KeinZeitmessgeraet);
    if (const auto *none = dynamic_cast<const ENoDriverError *>(&e))
        return LoadStrFmt(Msg::KeinTreiberFuerGeraet, {none->deviceName});
    return MessageOf(e);
}

namespace {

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

void ShowRunningOnScoreboard(const QString &startNr)
{
    if (ZielanzDriver)
        ZielanzDriver->SetRunning(startNr, false);
}
