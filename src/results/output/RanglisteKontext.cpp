/*
 * Copies the flags of the open competition and the values of its selected discipline into the
 * plain context that the dialog's checks and choices read.
 */
#include "results/output/RanglisteDialog.h"

#include "core/BefehlsKontext.h"
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"

#include <algorithm>

TRanglisteKontext RanglisteKontextAus(const TBefehlsKontext &c)
{
    const TBewerb &b = *c.bewerb;
    const TDisziplin &dz = b.disziplin[DisziplinSlot(c.disziplin)];
    TRanglisteKontext k;
    k.pruef.db = c.dm ? c.dm->cxnBewerb() : QSqlDatabase();
    k.pruef.typ = b.typ;
    k.pruef.disziplin = DisziplinIndex(c.disziplin);
    // A stored run count of 0 becomes 1, so readers of the context can count on at least one run.
    k.pruef.durchgaenge = std::max(1, int(dz.durchgaenge));
    k.klassenwertung = b.klassenwertung;
    k.mannschaftswertung = b.mannschaftswertung;
    k.vereinAktiv = b.verein_aktiv;
    k.nationAktiv = b.nation_aktiv;
    k.punktewertung = b.punktewertung;
    k.supercombi = b.supercombi;
    k.austrian = c.austrian;
    k.skalenwertDamen = dz.ListenkopfItem(96);
    k.skalenwertHerren = dz.ListenkopfItem(97);
    return k;
}
