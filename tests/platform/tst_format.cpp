/*
 * Checks how a format text with % fields and a list of variants become one string. formats()
 * compares the result for pairs that fit. mismatches() gives pairs that do not fit to both entry
 * points: TryFormat() has to return false where Format() has to throw EFormatError. Each test runs
 * once for every row of its _data function, so a new case is one more row.
 */
#include "platform/Format.h"

#include <QTest>

class TestFormat : public QObject {
    Q_OBJECT
private slots:
    void formats_data();
    void formats();
    void mismatches_data();
    void mismatches();
};

void TestFormat::formats_data()
{
    QTest::addColumn<QString>("fmt");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("expected");
    QTest::newRow("version") << "Application %d.%d.%d(%d) starting" << QVariantList{1, 2, 3, 4}
                             << "Application 1.2.3(4) starting";
    QTest::newRow("text") << "DB-Fehler [%s]: %s" << QVariantList{QStringLiteral("Store"), QStringLiteral("locked")}
                          << "DB-Fehler [Store]: locked";
    // 1.005 itself lies just below the half in binary and would round to 1.00; the added 0.0001
    // makes it 1.0051, clearly 1.01.
    QTest::newRow("two decimals") << "%.2f" << QVariantList{1.005 + 0.0001} << "1.01";
    QTest::newRow("percent") << "100%% sicher" << QVariantList{} << "100% sicher";
    QTest::newRow("width") << "[%5d|%-4s]" << QVariantList{42, QStringLiteral("ab")} << "[   42|ab  ]";
    QTest::newRow("zero padded") << "%.3d" << QVariantList{7} << "007";
    QTest::newRow("negative") << "%d" << QVariantList{-12} << "-12";
    // The number before the colon picks the argument, counted from 0: %1:s gives "b", %0:s gives
    // "a".
    QTest::newRow("index") << "%1:s %0:s" << QVariantList{QStringLiteral("a"), QStringLiteral("b")} << "b a";
    QTest::newRow("hex") << "%x" << QVariantList{255} << "FF";
    QTest::newRow("thousands") << "%.2n" << QVariantList{1234567.5} << "1,234,567.50";
}

void TestFormat::formats()
{
    QFETCH(QString, fmt);
    QFETCH(QVariantList, args);
    QFETCH(QString, expected);
    QCOMPARE(Format(fmt, args), expected);
}

void TestFormat::mismatches_data()
{
    QTest::addColumn<QString>("fmt");
    QTest::addColumn<QVariantList>("args");
    QTest::newRow("too few") << "%s %s" << QVariantList{QStringLiteral("x")};
    QTest::newRow("int for text") << "%s" << QVariantList{5};
    // Types are not converted: the text "5" is no integer, just as 5 in the row above is no text.
    QTest::newRow("text for int") << "%d" << QVariantList{QStringLiteral("5")};
    QTest::newRow("float for int") << "%d" << QVariantList{1.5};
    QTest::newRow("trailing percent") << "50%" << QVariantList{};
    QTest::newRow("unknown type") << "%q" << QVariantList{1};
}

void TestFormat::mismatches()
{
    QFETCH(QString, fmt);
    QFETCH(QVariantList, args);
    QString out;
    QVERIFY(!TryFormat(fmt, args, out));
    QVERIFY_THROWS_EXCEPTION(EFormatError, Format(fmt, args));
}

QTEST_GUILESS_MAIN(TestFormat)
#include "tst_format.moc"
