#pragma once
// Shared by the benchmarks whose floor reads a pseudo-terminal: a bare reader thread on the port
// (poll and read, split at the line end, the test device's own reading of a time line, the report
// pushed to a locked queue and the consumer woken), the plainest way from a line to its report.
#include "TestDriver.h"

#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A vector under a lock, and a condition the consumer waits on.
class BodenQueue {
public:
    void Push(const TZeitmeldung &m)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_items.push_back(m);
        }
        m_ready.notify_one();
    }
    size_t Count()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_items.size();
    }
    bool WaitForItems(std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_ready.wait_for(lock, limit, [this] { return !m_items.empty(); });
    }
    std::vector<TZeitmeldung> TakeAll()
    {
        std::vector<TZeitmeldung> out;
        const std::lock_guard<std::mutex> lock(m_mutex);
        out.swap(m_items);
        return out;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::vector<TZeitmeldung> m_items;
};

// The port opened raw, as a driver sets it, and a thread reading it until stopped. False from
// Open when the port cannot be had.
class BodenReader {
public:
    bool Open(const QString &port, BodenQueue &queue)
    {
        m_fd = ::open(port.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios t{};
        if (m_fd < 0 || tcgetattr(m_fd, &t) != 0)
            return false;
        cfmakeraw(&t);
        if (tcsetattr(m_fd, TCSANOW, &t) != 0)
            return false;
        m_thread = std::thread([this, &queue] { Read(queue); });
        return true;
    }
    ~BodenReader()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }

private:
    void Read(BodenQueue &queue)
    {
        std::string pending;
        char buffer[256];
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            pending.append(buffer, size_t(n));
            for (size_t end; (end = pending.find_first_of("\r\n")) != std::string::npos; pending.erase(0, end + 1)) {
                if (end == 0)
                    continue;
                TZeitmeldung m;
                try {
                    if (ReadTestTimeLine(QString::fromLatin1(pending.data(), qsizetype(end)), m))
                        queue.Push(m);
                } catch (const std::exception &) {
                    // a line whose time is no time gives nothing, as with the driver
                }
            }
        }
    }

    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
