// The sort key of the German collation: comparing two keys gives the collation's own answer for
// the two texts, on the cases its rule turns on and on every pair of a random word list.
#include "platform/SqliteCollation.h"

#include <QRandomGenerator>
#include <QtTest>

#include <string>

namespace {

// AppendSortKey adds to the string it is given, so each key starts from an empty one.
std::u32string Key(const QByteArray &utf8)
{
    std::u32string k;
    SqliteCollation::AppendSortKey(utf8, k);
    return k;
}

// The byte form of a key, whose plain byte order has to equal the order of the key's 32-bit units.
// std::string compares its chars as unsigned, so bytes from 0x80 up sort after the lower ones.
std::string Bytes(const std::u32string &key)
{
    std::string b;
    SqliteCollation::AppendKeyBytes(key, b);
    return b;
}

// The compare functions of the standard strings promise only the sign of their result, so it is
// reduced to -1, 0 or 1 before two results are compared.
int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

} // namespace

class TestCollationKey : public QObject {
    Q_OBJECT

private slots:
    // The rows give no expected order. The names describe the case, and the test asks
    // SqliteCollation::Compare for the answer, so a change of the collation's rule has to reach
    // the keys as well.
    void keysOrderAsTheCollation_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::newRow("case only") << QByteArray("müller") << QByteArray("MÜLLER");
        QTest::newRow("umlaut among its letter") << QByteArray("Ärger") << QByteArray("Arm");
        QTest::newRow("unaccented first on a tie") << QByteArray("Muller") << QByteArray("Müller");
        QTest::newRow("sharp s as ss") << QByteArray("Straße") << QByteArray("Strasse");
        QTest::newRow("sharp s before t") << QByteArray("Straße") << QByteArray("Strat");
        QTest::newRow("prefix first") << QByteArray("Berg") << QByteArray("Bergmann");
        QTest::newRow("prefix with an accent after it") << QByteArray("Berg") << QByteArray("Bergé");
        QTest::newRow("empty first") << QByteArray("") << QByteArray("a");
        QTest::newRow("blank before letter") << QByteArray("Le Roux") << QByteArray("Leber");
        // The bytes CC 88 are the combining diaeresis U+0308, set against the single character ü.
        QTest::newRow("combining accent") << QByteArray("Mu\xcc\x88ller") << QByteArray("Müller");
        QTest::newRow("a trailing combining accent") << QByteArray("e") << QByteArray("e\xcc\x81");
        QTest::newRow("capital sharp s") << QByteArray("STRAẞE") << QByteArray("straße");
        QTest::newRow("beyond the table") << QByteArray("Жуков") << QByteArray("жуков");
        // The length keeps the NUL and the b behind it in the text.
        QTest::newRow("a NUL unit") << QByteArray("a\0b", 3) << QByteArray("a");
        QTest::newRow("malformed byte") << QByteArray("a\xff") << QByteArray("a\xc3\xa4");
        // C3 opens a two-byte UTF-8 sequence whose second byte is absent.
        QTest::newRow("cut sequence") << QByteArray("Mu\xc3") << QByteArray("Mu");
    }
    void keysOrderAsTheCollation()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        // Compare's result is used without Sign, so it must itself be -1, 0 or 1.
        const int expected = SqliteCollation::Compare(QByteArrayView(a), QByteArrayView(b));
        QCOMPARE(Sign(Key(a).compare(Key(b))), expected);
        // Swapping the texts must turn the sign round, and a tie must stay a tie.
        QCOMPARE(Sign(Key(b).compare(Key(a))), -expected);
        QCOMPARE(Sign(Bytes(Key(a)).compare(Bytes(Key(b)))), expected);
    }

    // The bytes of a key order as its units, at each border between the lengths of their forms,
    // a unit against a longer key and a 0 against the end.
    void keyBytesOrderAsTheUnits_data()
    {
        QTest::addColumn<QList<uint>>("a");
        QTest::addColumn<QList<uint>>("b");
        // The largest values of 7, 11, 16, 21, 26 and 31 bits, each followed by the next number,
        // and at the end the largest 32-bit value.
        const QList<uint> grenzen{0x7F,     0x80,      0x7FF,     0x800,      0xFFFF,     0x10000,   0x1FFFFF,
                                  0x200000, 0x3FFFFFF, 0x4000000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
        for (qsizetype i = 0; i + 1 < grenzen.size(); ++i) {
            const QByteArray tag = QByteArray::number(grenzen[i], 16);
            QTest::newRow(tag + " against the next") << QList<uint>{grenzen[i]} << QList<uint>{grenzen[i + 1]};
            // The first unit has to decide although the second speaks against it: 7F, FFFFFFFF
            // must sort before 80, 0.
            QTest::newRow(tag + " before more against the next")
                << QList<uint>{grenzen[i], 0xFFFFFFFF} << QList<uint>{grenzen[i + 1], 0};
            // 0x80 gives 0x81 against 0x82, a difference in the lowest bits only. A value with
            // both bits already set, such as 0x7FF, gives an equal pair.
            QTest::newRow(tag + " in the last bits")
                << QList<uint>{grenzen[i + 1] | 1} << QList<uint>{grenzen[i + 1] | 2};
        }
        // A unit of 0 must leave a trace in the bytes, or the longer key would tie with the
        // shorter one.
        QTest::newRow("a 0 against the end") << QList<uint>{5} << QList<uint>{5, 0};
        QTest::newRow("equal") << QList<uint>{1, 0x800, 0xFFFFFFFF} << QList<uint>{1, 0x800, 0xFFFFFFFF};
    }
    void keyBytesOrderAsTheUnits()
    {
        QFETCH(QList<uint>, a);
        QFETCH(QList<uint>, b);
        const std::u32string ka(a.begin(), a.end()), kb(b.begin(), b.end());
        // The order of the units themselves is the reference here; the collation plays no part.
        QCOMPARE(Sign(Bytes(ka).compare(Bytes(kb))), Sign(ka.compare(kb)));
        QCOMPARE(Sign(Bytes(kb).compare(Bytes(ka))), Sign(kb.compare(ka)));
    }

    // Every pair of a few hundred keys of units of every magnitude.
    void keyBytesOrderAsTheUnitsOfEveryPair()
    {
        // The fixed seed yields the same keys on each run, so a failing pair can be reproduced.
        QRandomGenerator rng(815);
        std::vector<std::u32string> keys(300);
        for (std::u32string &k : keys) {
            // The upper bound is exclusive: one to three units. Shifting a random 32-bit number
            // right by 0 to 31 places then spreads the units over all magnitudes, where unshifted
            // numbers would nearly all be large.
            const int len = int(rng.bounded(1, 4));
            for (int i = 0; i < len; ++i)
                k.push_back(char32_t(rng.generate() >> rng.bounded(32)));
        }
        // 300 keys give 90,000 pairs, including both orders of a pair and each key against itself.
        // Only a mismatch is reported, and QFAIL ends the test at the first.
        for (const std::u32string &a : keys)
            for (const std::u32string &b : keys)
                if (Sign(Bytes(a).compare(Bytes(b))) != Sign(a.compare(b)))
                    QFAIL(qPrintable(QStringLiteral("%1 vs %2").arg(uint(a[0]), 0, 16).arg(uint(b[0]), 0, 16)));
    }

    // Every pair of a few hundred words over letters that fold, accents, blanks and a letter
    // beyond the table: the key never disagrees with the collation.
    void keysAgreeOnEveryPairOfWords()
    {
        const QStringList alphabet{
            QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("ä"), QStringLiteral("Ä"),
            QStringLiteral("b"), QStringLiteral("s"), QStringLiteral("S"), QStringLiteral("ß"),
            QStringLiteral("é"), QStringLiteral("e"), QStringLiteral(" "), QStringLiteral("-"),
            QStringLiteral("z"), QStringLiteral("ø"), QStringLiteral("Ж"), QStringLiteral("\u0301")};
        QRandomGenerator rng(4712);
        QList<QByteArray> words;
        for (int i = 0; i < 400; ++i) {
            QString w;
            // Zero to six letters, so empty words occur too. The combining accent is drawn like
            // any letter and may open a word or follow another accent.
            const int len = int(rng.bounded(0, 7));
            for (int k = 0; k < len; ++k)
                w += alphabet.at(int(rng.bounded(alphabet.size())));
            words << w.toUtf8();
        }
        // Each word's key is built once and shares its index with the word, as the pair loop below
        // relies on.
        std::vector<std::u32string> keys;
        for (const QByteArray &w : words)
            keys.push_back(Key(w));
        for (qsizetype i = 0; i < words.size(); ++i)
            for (qsizetype j = 0; j < words.size(); ++j) {
                // Both the units and the bytes of the keys must give the collation's answer for
                // each of the 160,000 pairs.
                const int expected = SqliteCollation::Compare(QByteArrayView(words[i]), QByteArrayView(words[j]));
                if (Sign(keys[size_t(i)].compare(keys[size_t(j)])) != expected
                    || Sign(Bytes(keys[size_t(i)]).compare(Bytes(keys[size_t(j)]))) != expected)
                    QFAIL(qPrintable(QStringLiteral("\"%1\" vs \"%2\"")
                                         .arg(QString::fromUtf8(words[i]), QString::fromUtf8(words[j]))));
            }
    }
};

QTEST_GUILESS_MAIN(TestCollationKey)
#include "tst_collationkey.moc"
