/*
 * Keeps the process-wide slots through which the core reaches timing devices, the scoreboard and
 * the results dialogs without knowing their classes. Registering a factory or service replaces the
 * earlier one, while device types accumulate in a list. The lookups hand out plain pointers that
 * keep nothing alive, so fetch them afresh instead of storing them across a new registration.
 */
#include "core/Services.h"

#include "core/GlobalVars.h"

#include <stdexcept>

void TDeviceTypeList::Add(const QString &name, std::shared_ptr<const TComProtClass> driverClass)
{
    m_items.push_back(TGeraeteTyp{name, std::move(driverClass)});
}

// The result points into the vector, so a later Add, Remove or Clear can leave it dangling.
const TGeraeteTyp *TDeviceTypeList::Find(const QString &name) const
{
    for (const auto &t : m_items)
        if (t.name == name)
            return &t;
    return nullptr;
}

void TDeviceTypeList::Remove(const QString &name)
{
    std::erase_if(m_items, [&name](const TGeraeteTyp &t) { return t.name == name; });
}

QStringList TDeviceTypeList::Names() const
{
    QStringList out;
    for (const auto &t : m_items)
        out << t.name;
    return out;
}

TDeviceTypeList &DeviceTypeRegistry()
{
    if (!DeviceTypes)
        DeviceTypes = new TDeviceTypeList;
    return *DeviceTypes;
}

void FreeDeviceTypes()
{
    delete DeviceTypes;
    DeviceTypes = nullptr;
}

namespace {
// A static inside a function is built on the first call, so registering works even during static
// initialisation of another source file.
ZielanzFactory &zielanzFactory()
{
    static ZielanzFactory f;
    return f;
}
std::shared_ptr<TTimingServices> &timingServices()
{
    static std::shared_ptr<TTimingServices> s;
    return s;
}
std::shared_ptr<TResultsServices> &resultsServices()
{
    static std::shared_ptr<TResultsServices> s;
    return s;
}
} // namespace

TZielanzDriverBase *ZielanzDriver = nullptr;

void RegisterZielanzFactory(ZielanzFactory factory) { zielanzFactory() = std::move(factory); }

bool HasZielanzFactory() { return bool(zielanzFactory()); }

std::unique_ptr<TZielanzDriverBase> CreateZielanzDriver(const QString &port)
{
    if (!zielanzFactory())
        throw std::runtime_error("no scoreboard driver in this version");
    return zielanzFactory()(port);
}

void RegisterTimingServices(std::shared_ptr<TTimingServices> services) { timingServices() = std::move(services); }

TTimingServices *TimingServices() { return timingServices().get(); }

void RegisterResultsServices(std::shared_ptr<TResultsServices> services) { resultsServices() = std::move(services); }

TResultsServices *ResultsServices() { return resultsServices().get(); }

QString ReportProjectFile;
