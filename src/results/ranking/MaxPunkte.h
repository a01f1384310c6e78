#pragma once
// The maximum points of a discipline, which cap what the penalty counts: list points and race
// points above the maximum count at it. The settings keep a whole number per discipline, 0 for
// no maximum; a ranking carries no maximum as KeinePunkte. Every rule of the cap is here.
#include "core/Disziplinen.h"

#include <algorithm>

// The maximum a settings value stands for.
constexpr double MaxPunkteAusEinstellung(int wert) { return wert == 0 ? KeinePunkte : double(wert); }

constexpr bool HatMaxPunkte(double maxPunkte) { return !IstKeinePunkte(maxPunkte); }

// Points as the penalty counts them.
constexpr double ZuschlagPunkte(double punkte, double maxPunkte) { return std::min(maxPunkte, punkte); }

// Missing list points that no maximum caps: the penalty would count them at KeinePunkte and come
// out in the thousands, so none is computed while a counted entry has them.
constexpr bool ZaehltOhneMaximum(double punkte, double maxPunkte)
{
    return IstKeinePunkte(punkte) && !HatMaxPunkte(maxPunkte);
}
