/*
 * Runs start and stop callbacks like a stack: StartAll raises m_started, StopAll lowers it to
 * zero, so the destructor's StopAll does nothing after an explicit one.
 */
#include "core/ErrorText.h"
#include "core/Subsystems.h"

#include "core/LogFile.h"

TSubsystemRun::TSubsystemRun(std::vector<TSubsystem> subsystems) : m_subsystems(std::move(subsystems)) { }

TSubsystemRun::~TSubsystemRun() { StopAll(); }

void TSubsystemRun::StartAll()
{
    while (m_started < m_subsystems.size()) {
        const TSubsystem &s = m_subsystems[m_started];
        // Counted before the start: a subsystem that failed half-way still gets its shutdown.
        ++m_started;
        // An entry without a start is still counted, so its stop runs.
        if (s.start)
            s.start();
    }
}

void TSubsystemRun::StopAll() noexcept
{
    while (m_started > 0) {
        // Lowered before the call, so a stop that throws is not retried; from 3, indices 2, 1, 0
        // follow.
        const TSubsystem &s = m_subsystems[--m_started];
        if (!s.stop)
            continue;
        try {
            s.stop();
        } catch (const std::exception &e) {
            LogLine(QStringLiteral("Shutdown %s: %s"), {s.name, MessageOf(e)});
        } catch (...) {
            LogLine(QStringLiteral("Shutdown %s: %s"), {s.name, QStringLiteral("Unbekannter Fehler")});
        }
    }
}
