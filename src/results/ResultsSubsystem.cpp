#include "results/ResultsSubsystem.h"

#include "core/ui/SubsystemRegistrar.h"

void RegisterResults(TSubsystemRegistrar &) { }

void ShutdownResults() { }
