#pragma once
// Ending the program from outside (SIGTERM at logout or shutdown, SIGINT, SIGHUP): the signal is
// turned into a call in the main thread, so that the program can close as if the user had.
#include <functional>

// `handler` runs in the main thread's event loop once per signal received. Installing again
// replaces the handler. Needs an application object.
void InstallTerminationHandler(std::function<void()> handler);
