#pragma once
// Race timing's entry point and shutdown. Its device types, scoreboard driver and time-capture
// services are registered here as they are built.
class TSubsystemRegistrar;

void RegisterTiming(TSubsystemRegistrar &registrar);
// Stops the device-driver threads (each closes its own port) before the data modules close their
// connections; start-up calls it after the main window closed.
void ShutdownTiming();
