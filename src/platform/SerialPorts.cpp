/*
 * Takes the system location of each port Qt reports, skips empty and repeated ones, and sorts
 * ignoring case.
 */
#include "platform/SerialPorts.h"

#include <QSerialPortInfo>

QStringList AvailableSerialPorts()
{
    QStringList ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        if (!info.systemLocation().isEmpty() && !ports.contains(info.systemLocation()))
            ports.append(info.systemLocation());
    ports.sort(Qt::CaseInsensitive);
    return ports;
}
