#pragma once
// Registers the main-window commands that registration carries out. Called once by main().
void RegisterRegistrationCommands();
