/*
 * Tests how one line of an import file becomes typed values. SplitQuotedTabs cuts a line at its
 * TABs and removes spreadsheet quotes; the GetListField functions then read a column by position
 * into a variable the caller has preset. An empty or missing column leaves that preset value
 * alone, which is how defaults survive. Text that is no number gives 0 for an integer but raises
 * EConvertError for a floating-point value. The functions need no database and no state shared
 * between calls.
 */
#include "registration/import/ListFields.h"
#include "registration/import/ImportText.h"

#include "core/DbValues.h"

#include <QTest>

class TestListFields : public QObject {
    Q_OBJECT
private slots:
    void readsByPosition_data();
    void readsByPosition();
    void floatThatIsNoNumberRaises();
    void spreadsheetQuotes_data();
    void spreadsheetQuotes();
};

// Positions 0 to 6 are columns; position 1 is empty, and 7 and -1 in the rows below lie outside.
static const QStringList Line = {QStringLiteral("Müller"), QString(),
                                 QStringLiteral("1987"),   QStringLiteral("x7"),
                                 QStringLiteral("12,5"),   QStringLiteral("0007.25"),
                                 QStringLiteral("-3")};

void TestListFields::readsByPosition_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");  // GetListField on "alt"
    QTest::addColumn<int>("integer");   // GetListFieldInt on 42
    QTest::addColumn<double>("number"); // GetListFieldFloat on 1.5, NaN: raises

    // NaN marks the rows that must raise. It is recognised with qIsNaN, since NaN is not equal
    // even to itself.
    const double raises = qQNaN();
    QTest::newRow("text") << 0 << "Müller" << 0 << raises;
    QTest::newRow("empty keeps") << 1 << "alt" << 42 << 1.5;
    QTest::newRow("year") << 2 << "1987" << 1987 << 1987.0;
    QTest::newRow("not whole: 0") << 3 << "x7" << 0 << raises;
    QTest::newRow("decimal comma") << 4 << "12,5" << 0 << 12.5;
    // Leading zeros do no harm to the number 7.25, but as an integer the text is not whole and
    // gives 0.
    QTest::newRow("padded points") << 5 << "0007.25" << 0 << 7.25;
    QTest::newRow("negative") << 6 << "-3" << -3 << -3.0;
    QTest::newRow("missing column keeps") << 7 << "alt" << 42 << 1.5;
    QTest::newRow("negative position keeps") << -1 << "alt" << 42 << 1.5;
}

void TestListFields::readsByPosition()
{
    QFETCH(int, position);
    QFETCH(QString, text);
    QFETCH(int, integer);
    QFETCH(double, number);

    QString s = QStringLiteral("alt");
    GetListField(Line, position, s);
    QCOMPARE(s, text);

    int i = 42;
    GetListFieldInt(Line, position, i);
    QCOMPARE(i, integer);

    double d = 1.5;
    if (qIsNaN(number)) {
        QVERIFY_THROWS_EXCEPTION(EConvertError, GetListFieldFloat(Line, position, d));
        // A failed conversion must not have written to the variable.
        QCOMPARE(d, 1.5);
    } else {
        GetListFieldFloat(Line, position, d);
        QCOMPARE(d, number);
    }
    // Unlike the readers above, ListValue has no preset value to keep: outside the line it returns
    // an empty text.
    QCOMPARE(ListValue(Line, position), position >= 0 && position < Line.size() ? Line.at(position) : QString());
}

void TestListFields::floatThatIsNoNumberRaises()
{
    // Thousands separators make two separators, which is no number.
    double d = 0;
    QVERIFY_THROWS_EXCEPTION(EConvertError, GetListFieldFloat({QStringLiteral("1.234,5")}, 0, d));
    // Words the number parser knows are no points either.
    for (const char *word : {"nan", "inf", "-inf"})
        QVERIFY_THROWS_EXCEPTION(EConvertError, GetListFieldFloat({QString::fromLatin1(word)}, 0, d));
    QCOMPARE(d, 0.0);
}

// A line as a spreadsheet saves it with TABs: only a value whose quotes close at its end loses
// them; anything else is taken as written, as the program's own files never quote.
void TestListFields::spreadsheetQuotes_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("values");
    QTest::newRow("doubled quotes and comma")
        << QStringLiteral("\"SC \"\"Alpen\"\", Tal\"\t\"12,50\"") << QStringList{"SC \"Alpen\", Tal", "12,50"};
    QTest::newRow("TAB inside quotes") << QStringLiteral("\"a\tb\"\tc") << QStringList{"a\tb", "c"};
    // Four TAB-separated pieces would be expected here, yet only three come out: the TAB at the
    // end of the line closes x and opens no further value.
    QTest::newRow("empty quoted and empty plain") << QStringLiteral("\"\"\t\tx\t") << QStringList{"", "", "x"};
    QTest::newRow("quoted last value, TAB after it") << QStringLiteral("a\t\"b\"\t") << QStringList{"a", "b"};
    QTest::newRow("unclosed quote stays") << QStringLiteral("\"Alpen SC\tx") << QStringList{"\"Alpen SC", "x"};
    QTest::newRow("text after the closing quote stays")
        << QStringLiteral("\"Alpen\" SC\tx") << QStringList{"\"Alpen\" SC", "x"};
    QTest::newRow("quote inside a plain value stays") << QStringLiteral("SC \"A\"\tx") << QStringList{"SC \"A\"", "x"};
    QTest::newRow("blank before the quote stays") << QStringLiteral(" \"a\"") << QStringList{" \"a\""};
}

void TestListFields::spreadsheetQuotes()
{
    QFETCH(QString, line);
    QFETCH(QStringList, values);
    QCOMPARE(ImportText::SplitQuotedTabs(line), values);
}

// Nothing here needs an application object or an event loop.
QTEST_APPLESS_MAIN(TestListFields)
#include "tst_listfields.moc"
