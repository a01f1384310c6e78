#pragma once
// Results and output's entry point and shutdown. Its report commands and dialogs are registered
// here as they are built.
class TSubsystemRegistrar;

void RegisterResults(TSubsystemRegistrar &registrar);
void ShutdownResults();
