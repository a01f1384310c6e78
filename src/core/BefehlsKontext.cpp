#include "core/BefehlsKontext.h"

#include "core/AenderungsWaechter.h"
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/GlobalVars.h"
#include "core/KlassenUtils.h"
#include "core/Settings.h"

TBefehlsKontext CurrentBefehlsKontext() { return {Bewerb, DM1, CurrentDiscipline, &Settings, IsAustrian()}; }

bool RefreshBewerbNachFremdAenderung(const TBefehlsKontext &c)
{
    if (!c.dm || !c.bewerb || !c.bewerb->geladen || !c.dm->IsBewerbOpen())
        return false;
    TAenderungsWaechter &w = c.dm->Aenderungen();
    w.CheckNow();
    if (!w.RecordStale())
        return false;
    c.bewerb->RefreshData(c);
    w.RecordRead();
    return true;
}
