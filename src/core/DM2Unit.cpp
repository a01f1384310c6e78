/*
 * Builds the starting settings of both ports by value and opens nothing; what a function leaves
 * unset keeps the struct's initializers, so both start with 8 data bits and no parity.
 */
#include "core/DM2Unit.h"

TDM2::TDM2() : Port1(DefaultPort1()), PortZielanz(DefaultPortZielanz()) { }

TSerialPortSettings TDM2::DefaultPort1()
{
    TSerialPortSettings s;
    s.port = QStringLiteral("COM1");
    s.baudRate = 9600;
    s.stopBits = TSerialPortSettings::StopBits::One;
    s.dtr = false;
    s.rts = false;
    return s;
}

TSerialPortSettings TDM2::DefaultPortZielanz()
{
    TSerialPortSettings s;
    s.port = QStringLiteral("COM1");
    s.baudRate = 19200;
    s.stopBits = TSerialPortSettings::StopBits::Two;
    s.dtr = true;
    s.rts = true;
    s.xonAfterXoff = true;
    return s;
}
