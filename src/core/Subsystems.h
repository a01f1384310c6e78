#pragma once
// The subsystems after the core as start-up sees them: each has one entry point and one matching
// shutdown. The program lists them in their order (src/main.cpp); start-up starts them in that
// order and stops them in the reverse one.
#include <QString>

#include <functional>
#include <vector>

struct TSubsystem {
    QString name;
    std::function<void()> start; // the subsystem's Register…()
    std::function<void()> stop;  // its Shutdown…()
};

// Starts subsystems in their order and stops the started ones in the reverse order, each once.
class TSubsystemRun {
public:
    explicit TSubsystemRun(std::vector<TSubsystem> subsystems);
    // Stops what is still started.
    ~TSubsystemRun();
    TSubsystemRun(const TSubsystemRun &) = delete;
    TSubsystemRun &operator=(const TSubsystemRun &) = delete;

    // A start that throws leaves the earlier ones started (StopAll stops them); the exception
    // goes on.
    void StartAll();
    // One stop that throws is logged ("Shutdown <name>: …") and the others stop all the same.
    void StopAll() noexcept;

private:
    std::vector<TSubsystem> m_subsystems;
    size_t m_started = 0;
};
