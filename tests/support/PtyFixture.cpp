/*
 * Opens a pseudo-terminal pair, moves bytes through the master with poll under a time limit and
 * reads the line settings back through the slave. A closed end is -1, which ends the write and
 * read loops and makes isValid() false. The link name set by useLink() is remembered across
 * unplug(), so replug() can give it to a new pair.
 */
#include "PtyFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyFixture::PtyFixture() { open(); }

// The master is made non-blocking, so a full or empty pty answers EAGAIN and write() and read()
// can keep their limits.
bool PtyFixture::open()
{
    char name[256] = {};
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return false;
    }
    m_name = QString::fromLocal8Bit(name);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    return true;
}

PtyFixture::~PtyFixture() { unplug(); }

void PtyFixture::unplug()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    m_master = m_slave = -1;
    // Gone with the device: a renumbered pseudo-terminal of someone else must not answer to it.
    if (!m_link.isEmpty())
        ::unlink(QFile::encodeName(m_link).constData());
}

bool PtyFixture::useLink()
{
    // Tells apart the links of several fixtures in one process; the process id does so between
    // processes.
    static int counter = 0;
    const QString link = QDir::temp().filePath(
        QStringLiteral("torvana-pty-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter));
    ::unlink(QFile::encodeName(link).constData());
    if (!isValid() || ::symlink(QFile::encodeName(m_name).constData(), QFile::encodeName(link).constData()) != 0)
        return false;
    m_link = link;
    return true;
}

bool PtyFixture::replug()
{
    if (m_link.isEmpty())
        return false;
    // Also removes the old link, since symlink() fails on a name that exists; m_link still holds
    // the name.
    unplug();
    return open() && ::symlink(QFile::encodeName(m_name).constData(), QFile::encodeName(m_link).constData()) == 0;
}

bool PtyFixture::write(const QByteArray &bytes, std::chrono::milliseconds limit)
{
    qsizetype done = 0;
    QElapsedTimer t;
    t.start();
    // The limit is looked at only when the pty takes nothing; each wait is then at most 10 ms
    // before the next try.
    while (m_master >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR) && t.elapsed() < limit.count()) {
            pollfd p{m_master, POLLOUT, 0};
            ::poll(&p, 1, 10);
        } else {
            return false;
        }
    }
    return done == bytes.size();
}

QByteArray PtyFixture::read(std::chrono::milliseconds limit, qsizetype atLeast)
{
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (m_master >= 0 && out.size() < atLeast) {
        const qint64 left = limit.count() - t.elapsed();
        if (left <= 0)
            break;
        pollfd p{m_master, POLLIN, 0};
        // After a timeout or an interrupted poll, the time left decides at the top of the loop.
        if (::poll(&p, 1, int(left)) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0)
            out.append(buf, n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            break;
    }
    return out;
}

namespace {
// The settings belong to the terminal, not to a descriptor, so the fixture's own slave end shows
// what the driver set. Without a slave the zeroed struct leads to speed 0 and 1 stop bit.
termios SlaveSettings(int fd)
{
    termios t{};
    if (fd >= 0)
        ::tcgetattr(fd, &t);
    return t;
}
} // namespace

int PtyFixture::baudRate() const
{
    const termios t = SlaveSettings(m_slave);
    switch (::cfgetospeed(&t)) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    default: return 0;
    }
}

int PtyFixture::stopBits() const { return SlaveSettings(m_slave).c_cflag & CSTOPB ? 2 : 1; }
