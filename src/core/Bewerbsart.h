#pragma once
// The competition type (tblBewerb.typ) and the groups of types that the rules of every subsystem
// branch on. The stored value stays a small integer; these names only say which one is meant.

enum TBewerbsart : int {
    BaFISDamen = 0,
    BaFISHerren = 1,
    BaAllgemeinMitPunkten = 2, // the association's types 2 to 7
    BaAllgemeinOhnePunkte = 3,
    BaSchuelerMitPunkten = 4,
    BaSchuelerOhnePunkte = 5,
    BaBesterDGMitPunkten = 6,
    BaBesterDGOhnePunkte = 7,
    BaVereinsBewerb = 8,
    // 9 is never used
    BaRodelnMitPunkten = 10,
    BaRodelnOhnePunkte = 11,
};

constexpr bool IsFISArt(int typ) { return typ == BaFISDamen || typ == BaFISHerren; }

// The association's types, with and without points.
constexpr bool IsVerbandsart(int typ) { return typ >= BaAllgemeinMitPunkten && typ <= BaBesterDGOhnePunkte; }

constexpr bool IsVerbandsartMitPunkten(int typ)
{
    return typ == BaAllgemeinMitPunkten || typ == BaSchuelerMitPunkten || typ == BaBesterDGMitPunkten;
}

constexpr bool IsVerbandsartOhnePunkte(int typ)
{
    return typ == BaAllgemeinOhnePunkte || typ == BaSchuelerOhnePunkte || typ == BaBesterDGOhnePunkte;
}

constexpr bool IsSchuelerart(int typ) { return typ == BaSchuelerMitPunkten || typ == BaSchuelerOhnePunkte; }

// Schoolchildren and best run: the types whose classes are schoolchildren's outside Austria.
constexpr bool IsSchuelerOderBesterDG(int typ) { return typ >= BaSchuelerMitPunkten && typ <= BaBesterDGOhnePunkte; }

// The run with the best time counts, not the sum of the runs.
constexpr bool IsBesterDGArt(int typ) { return typ == BaBesterDGMitPunkten || typ == BaBesterDGOhnePunkte; }

constexpr bool IsRodelart(int typ) { return typ == BaRodelnMitPunkten || typ == BaRodelnOhnePunkte; }

// Club competition: the club race and both toboggan types.
constexpr bool IsVereinsart(int typ) { return typ == BaVereinsBewerb || IsRodelart(typ); }
