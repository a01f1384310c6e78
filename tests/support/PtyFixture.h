#pragma once
// A pseudo-terminal standing in for a timing device on a serial line: the driver opens the slave
// by its path, the test writes the device's bytes into the master and reads what the driver sends.
#include <QByteArray>
#include <QString>

#include <chrono>

class PtyFixture {
public:
    PtyFixture();
    ~PtyFixture();
    PtyFixture(const PtyFixture &) = delete;
    PtyFixture &operator=(const PtyFixture &) = delete;

    bool isValid() const { return m_master >= 0; }
    // The slave's path, the port name a driver opens.
    QString portName() const { return m_link.isEmpty() ? m_name : m_link; }

    // Every byte into the master; false when the pty refused some or stayed full past the limit.
    bool write(const QByteArray &bytes, std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
    // What the driver wrote, read until `atLeast` bytes came or the time is up.
    QByteArray read(std::chrono::milliseconds limit, qsizetype atLeast = 1);

    // The line settings the driver set on the slave (0: a speed not listed). A pseudo-terminal
    // always runs 8 data bits without parity and refuses anything else.
    int baudRate() const;
    int stopBits() const;

    // The device is unplugged: master and the fixture's own slave end are closed (and the name
    // made by useLink removed).
    void unplug();
    // From now on the port name is a link to the slave, as a device's name stays while the
    // system renumbers it; false when the link could not be made.
    bool useLink();
    // The device is plugged in again: a new pseudo-terminal under the same name (needs useLink).
    bool replug();

private:
    bool open();

    int m_master = -1;
    // Held open all along, so that the master does not see a hang-up between the driver's opens.
    int m_slave = -1;
    QString m_name;
    QString m_link; // empty: the slave's own path is the port name
};
