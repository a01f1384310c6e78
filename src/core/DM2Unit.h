#pragma once
// Settings of the two serial ports. The ports themselves are opened by the driver threads that
// use them (a QSerialPort belongs to the thread that made it); they take these values as a copy.
#include <QString>

struct TSerialPortSettings {
    enum class Parity { None, Even, Odd, Mark, Space };
    enum class StopBits { One, OneAndHalf, Two };

    QString port; // device path or an old "COM1" style name, shown as it is
    int baudRate = 9600;
    int dataBits = 8;
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;
    bool dtr = false;
    bool rts = false;
    bool hardwareFlowControl = false;
    bool softwareFlowControl = false;
    bool xonAfterXoff = false; // sending goes on after an XOFF
    int inputBufferSize = 16384;
    int outputBufferSize = 16384;

    bool operator==(const TSerialPortSettings &) const = default;
};

class TDM2 {
public:
    TDM2();

    TSerialPortSettings Port1;       // the timing device
    TSerialPortSettings PortZielanz; // the scoreboard

    static TSerialPortSettings DefaultPort1();
    static TSerialPortSettings DefaultPortZielanz();
};
