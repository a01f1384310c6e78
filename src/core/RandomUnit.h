#pragma once
// The program's pseudo-random generator: a 32-bit linear congruential generator whose sequence is
// fixed, so that a draw with a known seed can be repeated and checked by hand.
#include <QTime>
#include <QtGlobal>

class TRandomGenerator {
public:
    explicit TRandomGenerator(quint32 seed = 0) : RandSeed(seed) { }

    // 0 to n - 1 (0 when n is 0 or less): the state moves on first, the pick is the upper half of
    // the 64-bit product of state and n.
    int Random(int n)
    {
        RandSeed = RandSeed * 134775813u + 1u;
        if (n <= 0)
            return 0;
        return int((quint64(RandSeed) * quint64(quint32(n))) >> 32);
    }

    quint32 RandSeed = 0;
};

// Milliseconds since midnight of `utc`: the seed the program starts with.
inline quint32 RandomSeedOf(const QTime &utc)
{
    return quint32(((utc.hour() * 60 + utc.minute()) * 60 + utc.second()) * 1000 + utc.msec());
}
