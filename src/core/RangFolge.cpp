/*
 * Turns times held as day fractions into whole-tick integers and orders competitors by them, then
 * separately tests whether two times count as equal for a rank. CompareRangZeit makes a key from
 * each total with RangZeitKey and hands both to CompareRangZeitKey, which holds the actual
 * ordering rule, so single comparisons and sorts on prepared keys cannot drift apart.
 * RangZeitGleich works on the raw times and not on the keys: order and shared rank are two
 * different questions with two different tolerances. Nothing here keeps state.
 */
#include "core/RangFolge.h"

#include <cmath>
#include <limits>

namespace {

// Seconds in a day. Multiplying a day fraction by it gives seconds, so both the keys and the rank
// tolerance are reckoned in seconds.
constexpr double Tag = 86400;

} // namespace

// Scales the day fraction to seconds and then to steps of 1e-5 s, rounded to the nearest whole
// step. A run of 1:03,16 is 63.16 s, stored as 63.16 / 86400, and gives the key 6316000. Comparing
// integers keeps the order transitive, which a comparison with a tolerance on doubles would not.
std::int64_t RangZeitKey(double t)
{
    // Written as a negated "less than" so that NaN lands here too: each comparison with NaN is
    // false, whereas t >= 1e99 would let it through to the rounding. The largest key puts such an
    // entry behind the real times, and two of them compare as equal keys, which leaves their order
    // to the start number.
    if (!(t < 1e99))
        return std::numeric_limits<std::int64_t>::max();
    // Rounding, not truncation, absorbs the small error of the day fraction: a product of
    // 6315999.9999 still becomes 6316000, where cutting off the decimals would put the runner one
    // step ahead of an equal time.
    return std::llround(t * Tag * 1e5);
}

// Makes both keys afresh on each call, which suits a single comparison. A sort of a whole field
// compares each entry many times, so there the keys are better made once and passed to
// CompareRangZeitKey.
int CompareRangZeit(double totalA, int startnrA, double totalB, int startnrB)
{
    return CompareRangZeitKey(RangZeitKey(totalA), startnrA, RangZeitKey(totalB), startnrB);
}

// Needs keys made by RangZeitKey on both sides, since raw times or differently scaled values would
// not be comparable. The result is 0 just when key and start number both agree, so entries with
// distinct start numbers get a definite order.
int CompareRangZeitKey(std::int64_t keyA, int startnrA, std::int64_t keyB, int startnrB)
{
    // Compared and not subtracted: the key for "no time" is the largest 64-bit value, and a
    // difference would also have to be squeezed into an int.
    if (keyA != keyB)
        return keyA < keyB ? -1 : 1;
    // The comparison is turned round on purpose, so the higher number goes first: with equal keys,
    // start number 12 against 7 gives -1, and 7 against 12 gives 1.
    return startnrA > startnrB ? -1 : (startnrB > startnrA ? 1 : 0);
}

// Compares the difference in seconds, not the keys, so entries with equal keys need not share a
// rank: 60.000000 s and 60.000004 s both have the key 6000000 but lie 0.000004 s apart, more than
// the tolerance. The test is not transitive (a may match b and b match c while a and c differ), so
// it must not serve as a sort criterion. NaN on either side gives false.
bool RangZeitGleich(double a, double b) { return std::fabs(a * Tag - b * Tag) <= RangTieRangSek; }
