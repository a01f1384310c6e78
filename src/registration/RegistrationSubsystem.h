#pragma once
// Registration's entry point and shutdown: the participant frame, the dialogs of classes,
// categories and teams, and the points-list imports of the main window's menus.
class TSubsystemRegistrar;

void RegisterRegistration(TSubsystemRegistrar &registrar);
// Registration runs no thread and holds no port; nothing to stop.
void ShutdownRegistration();
