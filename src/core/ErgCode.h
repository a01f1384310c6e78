#pragma once
// The result code of a run (tblZeit.ergcode) and the rules that read it. The stored value stays a
// small integer, NULL while the run has no result; these names only say which one is meant, and
// SQL binds them rather than spelling the number.

enum TErgCode : int {
    ErgKeinErgebnis = -1, // in memory only: no row, or a row whose code is NULL
    ErgGueltig = 0,
    ErgNichtAmStart = 1,
    ErgNichtImZiel = 2,
    ErgDisqualifiziert = 3,
    ErgNichtQualifiziert = 4,
};

// Eliminated in that run: not started, not finished, disqualified or not qualified.
constexpr bool IsAusgeschieden(int code) { return code > ErgGueltig; }
