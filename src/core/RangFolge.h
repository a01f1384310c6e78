#pragma once
// The order of a field by time, one rule for the printed result lists and the running ranking of
// time capture: totals compared as whole ticks, equal totals by start number, and totals within a
// millionth of a second sharing a rank.
#include <cstdint>

// Seconds within which two totals share a rank.
inline constexpr double RangTieRangSek = 0.000001;

// A time (day fraction) as an integer key: totals within a tick (1e-5 s) are one key, so that a
// sort sees a strict weak order. No time sorts last.
std::int64_t RangZeitKey(double t);

// Negative when a goes first: the smaller total, of equal totals the higher start number.
int CompareRangZeit(double totalA, int startnrA, double totalB, int startnrB);
// The same on keys made before (RangZeitKey), for a sort of a whole field.
int CompareRangZeitKey(std::int64_t keyA, int startnrA, std::int64_t keyB, int startnrB);

// Whether two totals share a rank.
bool RangZeitGleich(double a, double b);
