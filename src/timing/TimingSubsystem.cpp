#include "timing/TimingSubsystem.h"

#include "core/ui/SubsystemRegistrar.h"

void RegisterTiming(TSubsystemRegistrar &) { }

void ShutdownTiming() { }
