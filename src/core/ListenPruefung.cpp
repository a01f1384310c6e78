/*
 * Counts a discipline's active participants with SQL on tblTeilnehmer, after first turning the
 * list down when an active one still lacks a start number.
 */
#include "core/ListenPruefung.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/Disziplinen.h"
#include "core/ResourceStrings.h"
#include "platform/UserDialogs.h"

std::optional<int> PruefeListenTeilnehmer(const QSqlDatabase &db, int disziplin, bool startnummernPruefen)
{
    const size_t d = DisziplinSlot(disziplin);
    // The column names come from arrays indexed by the discipline's slot. The number check extends
    // this same query, so an inactive participant without a number does not block the list.
    const QString aktiv = QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE ") + AktivColumns[d];
    if (startnummernPruefen
        && DbScalar(db, aktiv + QStringLiteral(" AND ") + StartnrColumns[d] + QStringLiteral(" IS NULL")).toInt() > 0) {
        UserDialogs::message(LoadStr(Msg::StartnummernvergabeNichtKomplett), UserDialogs::Icon::Information);
        return std::nullopt;
    }
    const int aktive = DbScalar(db, aktiv).toInt();
    if (aktive == 0) {
        UserDialogs::message(LoadStr(Msg::KeineAktivenTeilnehmer), UserDialogs::Icon::Information);
        return std::nullopt;
    }
    return aktive;
}
