#pragma once
// Facts of the race domain that every subsystem counts on: the six disciplines by their index
// (the index of every per-discipline column, array and settings key) and the value that stands
// for "no list points".
#include <cstddef>

// List points of a participant who has none; sorts after every real value.
inline constexpr double KeinePunkte = 9999.99;
// Points that stand for none: KeinePunkte or more, allowing for the float a file gives back.
inline constexpr double KeinePunkteToleranz = 0.000001;
constexpr bool IstKeinePunkte(double punkte) { return punkte >= KeinePunkte - KeinePunkteToleranz; }

inline constexpr int DisziplinCount = 6;

// Discipline indices as stored in the files (tblZeit.disziplin, tblListenkopf.disziplin, the
// column suffixes dh, sg, gs, sl, ks, ps).
enum TDisziplinIndex : int {
    DzAbfahrt = 0,
    DzSuperG = 1,
    DzRiesenslalom = 2,
    DzSlalom = 3,
    DzKOSlalom = 4,      // takes the slalom's F-value and maximum points
    DzNordicBlading = 5, // the discipline of special timing
};
static_assert(DzNordicBlading + 1 == DisziplinCount);

// A discipline index from a passed or stored int, held within the six so that it can index every
// per-discipline array; a value outside takes the nearer end.
constexpr TDisziplinIndex DisziplinIndex(int d)
{
    return TDisziplinIndex(d < 0 ? 0 : d >= DisziplinCount ? DisziplinCount - 1 : d);
}
constexpr std::size_t DisziplinSlot(int d) { return std::size_t(DisziplinIndex(d)); }
