#pragma once
// Setting the PC clock from a timing device. Ordinary users may not set the system clock; the
// refusal comes back as a reason and nothing else happens.
#include <QString>

struct TUhrErgebnis {
    bool ok = false;
    QString reason; // the system's words when it refused
};

// Today's date with the hours, minutes, seconds and milliseconds of `timeOfDay` (a day fraction
// below 1), as local time.
TUhrErgebnis SetPCClock(double timeOfDay);
