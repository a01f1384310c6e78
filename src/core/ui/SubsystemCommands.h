#pragma once
// Menu commands that a subsystem after the core carries out (registration's frames and dialogs).
// The core cannot call into those libraries; each registers at start-up what it answers, and a
// command nobody registered is "not available".
#include "core/MainTitle.h"

#include <functional>

class TMainForm;

using TSubsystemCommand = std::function<void(TMainForm &)>;

// An empty command removes the registration.
void RegisterSubsystemCommand(TCmd cmd, TSubsystemCommand command);
// Runs the registered command; false when there is none.
bool RunSubsystemCommand(TCmd cmd, TMainForm &form);
