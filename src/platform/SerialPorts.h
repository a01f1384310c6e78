#pragma once
// The serial ports of the machine, by device path (/dev/ttyS0, /dev/ttyUSB0).
#include <QStringList>

// Sorted; empty when the machine has none.
QStringList AvailableSerialPorts();
