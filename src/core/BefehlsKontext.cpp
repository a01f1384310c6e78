/*
 * Builds a command's context from the program's globals; the other functions work from that
 * context alone, turning away changes to a read-only file and rereading a record that has fallen
 * behind.
 */
#include "core/BefehlsKontext.h"

#include "core/AenderungsWaechter.h"
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/GlobalVars.h"
#include "core/KlassenUtils.h"
#include "core/ResourceStrings.h"
#include "core/Settings.h"
#include "platform/UserDialogs.h"

#include <QDir>

TBefehlsKontext CurrentBefehlsKontext() { return {Bewerb, DM1, CurrentDiscipline, &Settings, IsAustrian()}; }

// False without a competition or data module, so a true result guarantees that bewerb can be
// dereferenced.
bool TBefehlsKontext::NurLesen() const { return bewerb && dm && dm->IsReadOnlyBewerbFile(bewerb->datei); }

bool VerweigertNurLesen(const TBefehlsKontext &c)
{
    if (!c.NurLesen())
        return false;
    UserDialogs::showWarning(LoadStrFmt(Msg::NurZumLesenGeoeffnet, {QDir::toNativeSeparators(c.bewerb->datei)}));
    return true;
}

bool RefreshBewerbNachFremdAenderung(const TBefehlsKontext &c)
{
    // A read-only file's print date and header live in memory only: a reread would drop them.
    if (!c.dm || !c.bewerb || !c.bewerb->geladen || !c.dm->IsBewerbOpen() || c.NurLesen())
        return false;
    TAenderungsWaechter &w = c.dm->Aenderungen();
    // The result is ignored because the timer may have counted the change already: with m_stand 3
    // and m_recordStand 2 this look finds nothing new, yet the record is stale.
    w.CheckNow();
    if (!w.RecordStale())
        return false;
    const bool changed = c.bewerb->RefreshDataFromElsewhere(c);
    // Reached only when the reread did not throw; after a failure the record stays stale and the
    // next call tries again.
    w.RecordRead();
    return changed;
}
