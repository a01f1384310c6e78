#pragma once
// One timing device as the registry lists it: its name, its driver class, what the class answers
// without a running driver, and how its driver is made. Each device's row stands in its
// protocol's header beside the functions that read its lines; DeviceRegistry.cpp gathers the rows
// into the one list race timing registers.
#include "timing/devices/ComProt.h"

#include <QString>

struct TDriverCapabilities {
    bool DeliversStartNumbers = true;
    bool SupportsClassement = false;
    bool ClassementHasRun = false; // the stored results say which run each record is of
    bool SupportsRunDisplay = false;
    bool MaySetClock = true;        // the device's start times may set the PC's clock
    bool ClassementAutoSend = true; // the device sends its stored results without being asked
    bool SendsRunTimes = false;     // finish reports carry run times (no start impulse)
    bool SpecialTiming = true;      // special timing can work with it

    bool operator==(const TDriverCapabilities &) const = default;
};

struct TDeviceRow {
    const char *name;      // what the settings dialog lists and TIME/DEVICE stores
    const char *className; // the driver class
    TDriverCapabilities caps;
    // Makes the driver, not yet started, on the device's line settings; null: listed, but this
    // version has no driver for it.
    TComProtPtr (*make)(TDriverConfig config) = nullptr;
    QString (*setupHint)() = nullptr; // the hint for the device's own set-up; null: none
};
