#pragma once
// A combo box of groupings: each item shows the caption and carries the value, so a dialog reads
// back a grouping, never a text.
#include "core/Gruppierung.h"

#include <optional>

class QComboBox;

// Fills `box` with `gruppierungen` in their order and selects `gewaehlt` (no item when it is none
// or not among them).
void FillGruppierungCombo(QComboBox *box, TGruppierungen gruppierungen, std::optional<TGruppierung> gewaehlt);
// The grouping of the selected item; none while no item is selected.
std::optional<TGruppierung> GewaehlteGruppierung(const QComboBox *box);
