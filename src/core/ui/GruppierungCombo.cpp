/*
 * Puts groupings into a combo box and reads the chosen one back through the int kept as item data.
 */
#include "core/ui/GruppierungCombo.h"

#include <QComboBox>

void FillGruppierungCombo(QComboBox *box, TGruppierungen gruppierungen, std::optional<TGruppierung> gewaehlt)
{
    box->clear();
    int selected = -1;
    for (TGruppierung g : gruppierungen) {
        if (gewaehlt == g)
            selected = box->count();
        box->addItem(GruppierungText(g), int(g));
    }
    // Needed for -1 too, as adding to an empty box selects its first item.
    box->setCurrentIndex(selected);
}

std::optional<TGruppierung> GewaehlteGruppierung(const QComboBox *box)
{
    const QVariant v = box->currentData();
    if (box->currentIndex() < 0 || !v.isValid())
        return std::nullopt;
    return TGruppierung(v.toInt());
}
