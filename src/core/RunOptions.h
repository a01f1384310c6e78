#pragma once
// The switches of one start-list build. The command that starts a build fills one and passes it
// down; nothing of it outlives the build, so no build can see the switches of another. (A ranking
// run's are results/ranking/RanglisteTypes.h: TRanglisteOptions.)

struct TStartlisteOptions {
    bool StartlisteNachStartnr = false;   // later runs in start-number order too
    bool StartlistePrintMode = false;     // the print command builds: the qualification limit applies
    bool StartlisteFuerUrkunden = false;  // certificates: no start-number check, certificate order
    bool StartlisteOhneSpeichern = false; // read-only file: the limit shortens this print, nothing is stored
};
