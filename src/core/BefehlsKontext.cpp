#include "core/BefehlsKontext.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/GlobalVars.h"
#include "core/KlassenUtils.h"
#include "core/ResourceStrings.h"
#include "core/Settings.h"
#include "platform/UserDialogs.h"

#include <QDir>

TBefehlsKontext CurrentBefehlsKontext() { return {Bewerb, DM1, CurrentDiscipline, &Settings, IsAustrian()}; }

bool TBefehlsKontext::NurLesen() const { return bewerb && dm && dm->IsReadOnlyBewerbFile(bewerb->datei); }

bool VerweigertNurLesen(const TBefehlsKontext &c)
{
    if (!c.NurLesen())
        return false;
    UserDialogs::showWarning(LoadStrFmt(Msg::NurZumLesenGeoeffnet, {QDir::toNativeSeparators(c.bewerb->datei)}));
    return true;
}
