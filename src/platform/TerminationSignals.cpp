/*
 * Carries a signal out of the signal handler, where hardly any call is allowed, through a socket
 * pair into the event loop, where g_handler runs.
 */
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_fds[2] = {-1, -1};
std::function<void()> g_handler;

void onSignal(int)
{
    // Only async-signal-safe work here: one byte into the pipe.
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_fds[0], &b, 1);
}

} // namespace

void InstallTerminationHandler(std::function<void()> handler)
{
    // Stored before the check: once the sockets stand, a further call only swaps the handler.
    g_handler = std::move(handler);
    if (g_fds[0] >= 0 || !QCoreApplication::instance())
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_fds) != 0) {
        // Back to -1, so that a later call tries the setup again.
        g_fds[0] = g_fds[1] = -1;
        return;
    }
    auto *notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char b;
        // Takes one byte per activation; bytes still waiting wake the notifier again, which keeps
        // one call per signal.
        [[maybe_unused]] const ssize_t n = ::read(g_fds[1], &b, 1);
        if (g_handler)
            g_handler();
    });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &sa, nullptr);
}
