#pragma once
// The two sides of hosting a work frame: what the hosting window offers a frame, and what a frame
// is handed when it is made. A frame talks to its host only through TFrameHost and works on what
// its TFrameContext names, never on the window's fields or the program's globals.
#include "core/MainTitle.h"

#include <QString>
#include <QtGlobal>

class QWidget;
class TBewerb;
class TDM1;
struct TSettings;

// Modes of the main window (FMode).
enum TMainMode : quint8 {
    ModeKeinBewerb = 0,
    ModeBewerb = 1,
    ModeBewerbsparameter = 2,
    ModeImport = 3,
    ModeKlassenGruppen = 4,
    ModeKategorien = 5,
    ModeMannschaften = 6,
    ModeTeilnehmer = 7,
    ModeStartnrManuell = 8,
    ModeStartnrAuto = 9,
    ModeZeiterfassung = 10,
    ModeAusscheidung = 11,
    ModeVereinsliste = 12,
    ModeSonderzeiterfassung = 13,
};

class TFrameHost {
public:
    virtual ~TFrameHost() = default;
    // The window's mode while the frame is hosted (the modes of core/ui/Main.h).
    virtual void FrameModeChanged(quint8 mode) = 0;
    // Caption and commands for the competition the frame shows.
    virtual void FrameTitleChanged(const TBewerb *bewerb) = 0;
    // The frame is done; the host closes it when no modal window is open.
    virtual void FrameCloseRequested() = 0;
    // A command the frame's work must not be interrupted by; the next title change decides again.
    virtual void FrameCommandDisabled(TCmd cmd) = 0;
    // A passing hint for the status bar (what a field takes after a refused key).
    virtual void FrameHint(const QString &text) { Q_UNUSED(text) }
};

struct TFrameContext {
    QWidget *owner = nullptr;   // the frame's parent inside the host
    TFrameHost *host = nullptr; // null for a frame nobody hosts (tests)
    TBewerb *bewerb = nullptr;  // the competition the frame works on
    TBewerb *open = nullptr;    // the open competition; differs from bewerb for a new one
    TDM1 *dm = nullptr;         // the data module on the open competition's file
    int discipline = 0;         // the current discipline when the frame was made
    // The live settings: a dialog opened over the frame may change them.
    const TSettings *settings = nullptr;
};
