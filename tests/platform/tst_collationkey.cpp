// The sort key of the German collation: comparing two keys gives the collation's own answer for
// the two texts, on the cases its rule turns on and on every pair of a random word list.
#include "platform/SqliteCollation.h"

#include <QRandomGenerator>
#include <QtTest>

#include <string>

namespace {

std::u32string Key(const QByteArray &utf8)
{
    std::u32string k;
    SqliteCollation::AppendSortKey(utf8, k);
    return k;
}

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

} // namespace

class TestCollationKey : public QObject {
    Q_OBJECT

private slots:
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
        QTest::newRow("combining accent") << QByteArray("Mu\xcc\x88ller") << QByteArray("Müller");
        QTest::newRow("a trailing combining accent") << QByteArray("e") << QByteArray("e\xcc\x81");
        QTest::newRow("capital sharp s") << QByteArray("STRAẞE") << QByteArray("straße");
        QTest::newRow("beyond the table") << QByteArray("Жуков") << QByteArray("жуков");
        QTest::newRow("a NUL unit") << QByteArray("a\0b", 3) << QByteArray("a");
        QTest::newRow("malformed byte") << QByteArray("a\xff") << QByteArray("a\xc3\xa4");
        QTest::newRow("cut sequence") << QByteArray("Mu\xc3") << QByteArray("Mu");
    }
    void keysOrderAsTheCollation()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        const int expected = SqliteCollation::Compare(QByteArrayView(a), QByteArrayView(b));
        QCOMPARE(Sign(Key(a).compare(Key(b))), expected);
        QCOMPARE(Sign(Key(b).compare(Key(a))), -expected);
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
            const int len = int(rng.bounded(0, 7));
            for (int k = 0; k < len; ++k)
                w += alphabet.at(int(rng.bounded(alphabet.size())));
            words << w.toUtf8();
        }
        std::vector<std::u32string> keys;
        for (const QByteArray &w : words)
            keys.push_back(Key(w));
        for (qsizetype i = 0; i < words.size(); ++i)
            for (qsizetype j = 0; j < words.size(); ++j) {
                const int expected = SqliteCollation::Compare(QByteArrayView(words[i]), QByteArrayView(words[j]));
                if (Sign(keys[size_t(i)].compare(keys[size_t(j)])) != expected)
                    QFAIL(qPrintable(QStringLiteral("\"%1\" vs \"%2\"")
                                         .arg(QString::fromUtf8(words[i]), QString::fromUtf8(words[j]))));
            }
    }
};

QTEST_GUILESS_MAIN(TestCollationKey)
#include "tst_collationkey.moc"
