#pragma once
// What one command works on: the open competition, the data module, the current discipline,
// the settings and the language variant. The command reads them once where it starts and passes the context down, so the
// helpers, the ranking run and the frames it makes never read the program's globals.
class TBewerb;
class TDM1;
struct TSettings;

struct TBefehlsKontext {
    TBewerb *bewerb = nullptr; // the open competition, or none
    TDM1 *dm = nullptr;        // the data module, or none
    int disziplin = 0;         // 0..5
    // The live settings: a dialog the command opens may change them.
    const TSettings *settings = nullptr;
    bool austrian = false; // the Austrian variant of the program

    // The competition's file cannot be written here (a write-protected medium or file, or the
    // upgraded copy of one): the data module's connection on it is read-only.
    bool NurLesen() const;
};

// A change about to start on a competition open for reading only: says so ("Nur zum Lesen
// geöffnet …") and gives true, so that nothing opens that could not be stored.
bool VerweigertNurLesen(const TBefehlsKontext &c);

// The context of a command starting now.
TBefehlsKontext CurrentBefehlsKontext();

// Rereads the open competition's record when another PC committed to its file since the record
// was last read, so that a list prints what the file holds (a header typed there, a discipline
// activated there). True when the record changed. A failed read is reported and thrown on
// (EDatabaseError); the record stays as it was.
bool RefreshBewerbNachFremdAenderung(const TBefehlsKontext &c);
