/*
 * Checks the helpers that carry values between Qt, SQLite and the screen: null-safe reads and
 * writes, rounding, number texts, quoting, prefix search and the marker for no points. Functions
 * ending in _data fill a table, and the function of the same name fetches one row of it by column
 * name. A single database, set up in initTestCase(), serves the whole run, so a test that writes
 * must use ids of its own or drop what it created. Helpers that yield SQL are also run through
 * SQLite, because a text that looks right proves little until it is executed.
 */
#include "core/DbValues.h"
#include "core/DM1Unit.h"
#include "core/Disziplinen.h"

#include "TestSupport.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTest>

#include <cmath>
#include <limits>

// Lets a table column hold a QVariant as such, so null and typed values reach the helpers
// unchanged.
Q_DECLARE_METATYPE(QVariant)

class TestDbValues : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempProgramDir> m_dir;
    std::unique_ptr<TScopedDatabase> m_db;

private slots:
    // Runs once for all tests, unlike init(), so what one test stores is still there for the next.
    void initTestCase()
    {
        m_dir = std::make_unique<TempProgramDir>();
        const QString path = m_dir->file(QStringLiteral("werte.db"));
        CreateDatabaseFile(path);
        m_db = std::make_unique<TScopedDatabase>(path, false);
        DbExec(m_db->db(), QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, s TEXT, i INTEGER, f REAL)"));
        // GERMAN is not one of SQLite's built-in collations; the connection has to provide it
        // before these columns can be compared or sorted.
        DbExec(m_db->db(),
               QStringLiteral("CREATE TABLE namen (nachname TEXT COLLATE GERMAN, vorname TEXT COLLATE GERMAN)"));
        // The names come with near misses: "Mueller" beside "Müller", "50 Euro" beside "50%
        // Rabatt", "axb" beside "a_b". All share the first name X, so a condition on vorname can
        // be added without changing the result.
        for (const char *n : {"MÜLLER", "Müller", "Muller", "Mueller", "O'BRIEN", "50% Rabatt", "50 Euro", "a_b", "axb",
                              "Ärger", "Meier"})
            DbExec(m_db->db(), QStringLiteral("INSERT INTO namen (nachname, vorname) VALUES (?, 'X')"),
                   {QString::fromUtf8(n)});
    }

    // Closes the database first, then removes the directory with its file.
    void cleanupTestCase()
    {
        m_db.reset();
        m_dir.reset();
    }

    // One value per row with its reading as text, whole number and floating-point number.
    void readsNullSafe_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("str");
        QTest::addColumn<int>("integer");
        QTest::addColumn<double>("real");

        QTest::newRow("null") << QVariant() << "" << 0 << 0.0;
        // A variant can know its type and still be null; it has to read like an untyped null.
        QTest::newRow("typed sql null") << QVariant(QMetaType::fromType<int>()) << "" << 0 << 0.0;
        QTest::newRow("int 7") << QVariant(7) << "7" << 7 << 7.0;
        QTest::newRow("int64") << QVariant(qlonglong(123456)) << "123456" << 123456 << 123456.0;
        // The text keeps its blanks, while both number readings ignore them.
        QTest::newRow("text 7") << QVariant(QStringLiteral(" 7 ")) << " 7 " << 7 << 7.0;
        // Halves go to the even neighbour when read as a whole number: 2.5 gives 2 and 3.5 gives
        // 4. RoundTo() differs and gives 3 for 2.5.
        QTest::newRow("double half down to even") << QVariant(2.5) << "2.5" << 2 << 2.5;
        QTest::newRow("double half up to even") << QVariant(3.5) << "3.5" << 4 << 3.5;
        QTest::newRow("negative double") << QVariant(-1.6) << "-1.6" << -2 << -1.6;
        QTest::newRow("bool") << QVariant(true) << "true" << 1 << 1.0;
    }

    void readsNullSafe()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, str);
        QFETCH(int, integer);
        QFETCH(double, real);
        QCOMPARE(VarToStrNull(value), str);
        QCOMPARE(VarToIntNull(value), integer);
        QCOMPARE(VarToFloatNull(value), real);
    }

    // Null reads as zero, but a value that is present and does not fit must throw rather than turn
    // into a zero.
    void readsRefuseWrongKinds()
    {
        QVERIFY_THROWS_EXCEPTION(EConvertError, VarToIntNull(QVariant(QStringLiteral("abc"))));
        // A fraction given as text is refused, although the same value as a double would be
        // rounded.
        QVERIFY_THROWS_EXCEPTION(EConvertError, VarToIntNull(QVariant(QStringLiteral("7.5"))));
        // Beyond the range of int: it must throw, not wrap round.
        QVERIFY_THROWS_EXCEPTION(EConvertError, VarToIntNull(QVariant(1e12)));
        QVERIFY_THROWS_EXCEPTION(EConvertError, VarToFloatNull(QVariant(QStringLiteral("1,2,3"))));
        // Comma and point are both accepted as the decimal separator.
        QCOMPARE(VarToFloatNull(QVariant(QStringLiteral("1,5"))), 1.5);
        QCOMPARE(VarToFloatNull(QVariant(QStringLiteral("1.5"))), 1.5);
        QCOMPARE(VarToCurrNull(QVariant()), 0.0);
        // Currency values keep four decimals, so 12.345678 becomes 12.3457.
        QCOMPARE(VarToCurrNull(QVariant(12.345678)), 12.3457);
        QCOMPARE(VarToBoolNull(QVariant(-1)), true); // old files
        QCOMPARE(VarToBoolNull(QVariant(1)), true);
        QCOMPARE(VarToBoolNull(QVariant(0)), false);
        QCOMPARE(VarToBoolNull(QVariant()), false);
    }

    // Zero and empty text are both stored as NULL, so a file cannot tell an entered zero from a
    // missing value.
    void writesEmptyAndZeroAsNull()
    {
        QVERIFY(StrToVarNull(QString()).isNull());
        QVERIFY(StrToVarNull(QStringLiteral("")).isNull());
        QVERIFY(IntToVarNull(0).isNull());
        QVERIFY(FloatToVarNull(0.0).isNull());
        // Negative zero compares equal to zero and must not slip through as a value.
        QVERIFY(FloatToVarNull(-0.0).isNull());
        // There is no tolerance around zero: a small value is still a value.
        QCOMPARE(FloatToVarNull(0.001), QVariant(0.001));
        QCOMPARE(IntToVarNull(-3), QVariant(-3));
        // A single blank is not empty and is kept.
        QCOMPARE(StrToVarNull(QStringLiteral(" ")), QVariant(QStringLiteral(" ")));

        // Through the file: zeros are stored as NULL and read back as zeros.
        QSqlDatabase db = m_db->db();
        // Ids 1 and 2 belong to this test; another test inserting them into the shared table t
        // would hit the primary key.
        DbExec(db, QStringLiteral("INSERT INTO t (id, s, i, f) VALUES (1, ?, ?, ?)"),
               {StrToVarNull(QString()), IntToVarNull(0), FloatToVarNull(0.0)});
        DbExec(db, QStringLiteral("INSERT INTO t (id, s, i, f) VALUES (2, ?, ?, ?)"),
               {StrToVarNull(QStringLiteral("x")), IntToVarNull(5), FloatToVarNull(0.25)});
        // Asks SQLite itself for the NULLs, since the reads below give the same result for a
        // stored zero.
        QCOMPARE(
            DbScalar(db, QStringLiteral("SELECT COUNT(*) FROM t WHERE id=1 AND s IS NULL AND i IS NULL AND f IS NULL"))
                .toInt(),
            1);
        QSqlQuery q = DbExec(db, QStringLiteral("SELECT s, i, f FROM t ORDER BY id"));
        QVERIFY(q.next());
        QCOMPARE(VarToStrNull(q.value(0)), QString());
        QCOMPARE(VarToIntNull(q.value(1)), 0);
        QCOMPARE(VarToFloatNull(q.value(2)), 0.0);
        QVERIFY(q.next());
        QCOMPARE(VarToStrNull(q.value(0)), QStringLiteral("x"));
        QCOMPARE(VarToIntNull(q.value(1)), 5);
        QCOMPARE(VarToFloatNull(q.value(2)), 0.25);
    }

    // Halves go away from zero, judged by the decimal number as written and not by its binary
    // form: 1.005 is held slightly below the half and still has to give 1.01.
    void roundTo_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("1.005 up") << 2 << 1.005 << 1.01;
        QTest::newRow("-1.005 away from zero") << 2 << -1.005 << -1.01;
        QTest::newRow("2.5 up") << 0 << 2.5 << 3.0;
        QTest::newRow("-2.5 away from zero") << 0 << -2.5 << -3.0;
        QTest::newRow("3.5 up, not to even") << 0 << 3.5 << 4.0;
        QTest::newRow("0.49 down") << 0 << 0.49 << 0.0;
        // A small negative value rounds to plain zero, so that no "-0" can appear in a text made
        // from it.
        QTest::newRow("-0.49 to zero, no sign") << 0 << -0.49 << 0.0;
        QTest::newRow("0.285 a hair below half") << 2 << 0.285 << 0.29;
        QTest::newRow("12.344 down") << 2 << 12.344 << 12.34;
        // 87.125 is exact in binary, a true half, and goes up to 87.13.
        QTest::newRow("race points") << 2 << 87.125 << 87.13;
        QTest::newRow("one decimal") << 1 << 0.05 << 0.1;
        QTest::newRow("already round") << 2 << 10.0 << 10.0;
    }

    void roundTo()
    {
        QFETCH(int, decimals);
        QFETCH(double, value);
        QFETCH(double, expected);
        const double got = RoundTo(decimals, value);
        QCOMPARE(got, expected);
        // QCOMPARE takes 0.0 and -0.0 as equal, so the sign needs a check of its own.
        QVERIFY(!std::signbit(got) || expected < 0);
    }

    // Short numbers are padded with two blanks for each character missing to five: 7 lacks four
    // and gets eight blanks, -7 lacks three and gets six. Longer numbers stay whole, and zero
    // gives an empty text.
    void formatsNumbers_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0 << "";
        QTest::newRow("one digit") << 7 << "        7";
        QTest::newRow("five digits") << 12345 << "12345";
        QTest::newRow("six digits") << 123456 << "123456";
        QTest::newRow("negative") << -7 << "      -7";
    }

    void formatsNumbers()
    {
        QFETCH(int, n);
        QFETCH(QString, expected);
        QCOMPARE(FormatZahl(n), expected);
    }

    // The rows sit at the edges of the formatting: carries, lost signs, zeros inside the fraction,
    // and sizes where integer arithmetic would no longer do.
    void decimalsAsWritten_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("expected");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // Rounding the fraction up to 100 hundredths must raise the units: 9 becomes 10 and the
        // decimals 00.
        QTest::newRow("carry into the units") << 9.995 << 2 << ","
                                              << "10,00";
        QTest::newRow("negative") << -12.345 << 2 << ","
                                  << "-12,35";
        // The minus sign has to follow the rounded value, not the given one.
        QTest::newRow("negative, rounds to zero") << -0.004 << 2 << ","
                                                  << "0,00";
        // The 7 hundredths need their leading zero, or 3.07 would read as 3,7.
        QTest::newRow("zeros after the comma") << 3.07 << 2 << ","
                                               << "3,07";
        QTest::newRow("below one") << 0.5 << 1 << ","
                                   << "0,5";
        // Without decimals the separator is dropped too.
        QTest::newRow("no decimals") << 1234.5 << 0 << ","
                                     << "1235";
        QTest::newRow("no decimals, negative") << -2.5 << 0 << ","
                                               << "-3";
        // A negative number of decimals counts as none.
        QTest::newRow("fewer than none") << 2.5 << -1 << ","
                                         << "3";
        QTest::newRow("three decimals") << 0.0005 << 3 << ","
                                        << "0,001";
        QTest::newRow("nine decimals") << 1.5 << 9 << ","
                                       << "1,500000000";
        QTest::newRow("ten decimals") << 1.5 << 10 << ","
                                      << "1,5000000000";
        QTest::newRow("no points") << KeinePunkte << 2 << ","
                                   << "9999,99";
        QTest::newRow("point") << 9999.99 << 2 << "."
                               << "9999.99";
        // Thirteen digits before the comma and two after make fifteen, as many as a double is sure
        // to hold. The next row has sixteen.
        QTest::newRow("fifteen digits") << 9999999999999.99 << 2 << ","
                                        << "9999999999999,99";
        QTest::newRow("sixteen digits") << 10000000000000.0 << 2 << ","
                                        << "10000000000000,00";
        // Counted in hundredths this would be 1e22, far beyond a 64-bit integer, so every digit
        // has to come out another way.
        QTest::newRow("huge") << 1e20 << 2 << ","
                              << "100000000000000000000,00";
        QTest::newRow("huge, negative") << -1e20 << 1 << ","
                                        << "-100000000000000000000,0";
        // Values that are not finite give a bare word, with neither separator nor decimals.
        QTest::newRow("not a number") << nan << 2 << ","
                                      << "nan";
        QTest::newRow("infinite") << inf << 2 << ","
                                  << "inf";
        QTest::newRow("infinite, negative") << -inf << 2 << ","
                                            << "-inf";
    }
    void decimalsAsWritten()
    {
        QFETCH(double, x);
        QFETCH(int, decimals);
        QFETCH(QString, separator);
        QFETCH(QString, expected);
        // The separator travels as a string in the table and only its first character is used, so
        // a row must not leave it empty.
        QCOMPARE(FormatDecimal(x, decimals, separator.at(0)), expected);
    }

    // Every figure as the C locale writes the rounded value, over magnitudes from thousandths to
    // beyond the whole numbers a double holds.
    void decimalsAsTheCLocaleWritesThem()
    {
        // The fixed seed gives the same numbers in every run, so a failure can be repeated.
        QRandomGenerator rng(7);
        for (int i = 0; i < 20000; ++i) {
            // Gives 0 to 4 decimals.
            const int d = int(rng.bounded(5));
            // A factor below one times a power between 10^-3 and 10^17, with either sign. Drawing
            // the exponent evenly gives small and large magnitudes equal weight.
            const double x =
                (rng.bounded(2) ? -1 : 1) * rng.generateDouble() * std::pow(10.0, rng.generateDouble() * 20 - 3);
            // Rounds with RoundTo() first, so this checks how the digits are written; whether the
            // rounding is right is settled in roundTo().
            const QString expected = QString::number(RoundTo(d, x), 'f', d).replace(u'.', u',');
            // Compares by hand so that the message can show the number with 17 digits, enough to
            // reproduce the exact double.
            if (FormatDecimal(x, d) != expected)
                QFAIL(qPrintable(QStringLiteral("%1 to %2 places: %3, not %4")
                                     .arg(QString::number(x, 'g', 17))
                                     .arg(d)
                                     .arg(FormatDecimal(x, d), expected)));
        }
    }

    void formatsAndParsesDecimals()
    {
        QCOMPARE(FormatDecimal(1.005, 2), QStringLiteral("1,01"));
        QCOMPARE(FormatDecimal(-0.001, 2), QStringLiteral("0,00"));
        QCOMPARE(FormatDecimal(9999.99, 2, QLatin1Char('.')), QStringLiteral("9999.99"));
        QCOMPARE(FormatDecimal(2.5, 0), QStringLiteral("3"));
        double d = 0;
        // Blanks around the number are ignored, and the result comes back through the second
        // argument.
        QVERIFY(ParseDecimal(QStringLiteral(" -12,5 "), d));
        QCOMPARE(d, -12.5);
        QVERIFY(ParseDecimal(QStringLiteral("3.25"), d));
        QCOMPARE(d, 3.25);
        QVERIFY(!ParseDecimal(QStringLiteral(""), d));
        // Thousands separators are refused: with a point and a comma in one text, no reading is
        // guessed.
        QVERIFY(!ParseDecimal(QStringLiteral("1.000,5"), d));
        QVERIFY(!ParseDecimal(QStringLiteral("abc"), d));
    }

    // A quoted literal must give back exactly the text it was made from.
    void quotingGivesSqliteLiterals_data()
    {
        // Both forms are meant to stand between quotes that the caller writes. The first doubles
        // each quote; the second closes the literal, appends char(39) and opens it again, so it
        // contains no doubled quote of its own making.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("quoted");
        QTest::addColumn<QString>("quotedChr");
        QTest::newRow("quote") << "O'Brien"
                               << "O''Brien"
                               << "O' || char(39) || 'Brien";
        QTest::newRow("bar") << "A|B"
                             << "A|B"
                             << "A|B";
        QTest::newRow("quote and bar") << "a'|'b"
                                       << "a''|''b"
                                       << "a' || char(39) || '|' || char(39) || 'b";
        // Between the outer quotes this reads as empty text, quote, empty text, quote, empty text,
        // which joins to the two quotes of the input.
        QTest::newRow("only quotes") << "''"
                                     << "''''"
                                     << "' || char(39) || '' || char(39) || '";
        QTest::newRow("umlauts and percent") << "Müller 50%"
                                             << "Müller 50%"
                                             << "Müller 50%";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }

    void quotingGivesSqliteLiterals()
    {
        QFETCH(QString, text);
        QFETCH(QString, quoted);
        QFETCH(QString, quotedChr);
        QCOMPARE(SqlQuote(text), quoted);
        QCOMPARE(SqlQuoteChr(text), quotedChr);
        QSqlDatabase db = m_db->db();
        QCOMPARE(DbScalar(db, QStringLiteral("SELECT '") + SqlQuote(text) + QStringLiteral("'")).toString(), text);
        // The text goes in as a bound value and is compared with the literal, so the row is found
        // only if SQLite reads the literal as the same text.
        QCOMPARE(DbScalar(db,
                          QStringLiteral("SELECT s FROM (SELECT ? AS s) WHERE s = '") + SqlQuoteChr(text)
                              + QStringLiteral("'"),
                          {text})
                     .toString(),
                 text);
    }

    void stripsQuotes()
    {
        // Single and double quotes are removed wherever they stand, not just at the ends.
        QCOMPARE(StripQuotes(QStringLiteral("'a\"b'")), QStringLiteral("ab"));
        QCOMPARE(StripQuotes(QStringLiteral("Müller")), QStringLiteral("Müller"));
    }

    // The typed text is matched as a beginning, regardless of case and with umlauts equal to their
    // base letters, and no character in it acts as a wildcard.
    void likeFilterFindsPrefixesLiterally_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        // "ü" matches "u" but not "ue", so Mueller is not found.
        QTest::newRow("umlaut lower") << "mül" << QStringList{"Muller", "MÜLLER", "Müller"};
        QTest::newRow("capital umlaut") << "ÄR" << QStringList{"Ärger"};
        QTest::newRow("plain a finds umlaut") << "arg" << QStringList{"Ärger"};
        QTest::newRow("quote") << "O'B" << QStringList{"O'BRIEN"};
        // As a LIKE pattern this would also find "50 Euro".
        QTest::newRow("percent is no wildcard") << "50%" << QStringList{"50% Rabatt"};
        // As a LIKE pattern this would also find "axb".
        QTest::newRow("underscore is no wildcard") << "a_" << QStringList{"a_b"};
        QTest::newRow("star is no wildcard") << "M*" << QStringList{};
        QTest::newRow("no match") << "Zz" << QStringList{};
    }

    void likeFilterFindsPrefixesLiterally()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        TSqlCondition c = LikeFilter(QStringLiteral("nachname"), typed);
        // The typed text appears only among the bound values, never in the SQL, so a quote in it
        // cannot break the statement.
        QCOMPARE(c.sql, QStringLiteral("(GERMAN_PREFIX(nachname, ?) = 1)"));
        c.And(LikeFilter(QStringLiteral("vorname"), QString())); // empty adds nothing
        c.And(LikeFilter(QStringLiteral("vorname"), QStringLiteral("x")));
        // The binary second key settles the order of names the German collation may treat as
        // equal, which keeps the expected list fixed. The binds must be in the order in which
        // And() joined the conditions.
        QSqlQuery q = DbExec(m_db->db(),
                             QStringLiteral("SELECT nachname FROM namen WHERE ") + c.sql
                                 + QStringLiteral(" ORDER BY nachname, nachname COLLATE BINARY"),
                             c.binds);
        QStringList got;
        while (q.next())
            got << q.value(0).toString();
        QCOMPARE(got, found);
        // An empty search yields an empty condition, not one that matches nothing.
        QVERIFY(LikeFilter(QStringLiteral("nachname"), QString()).isEmpty());
    }
    // The ranking, the draw and the printed lists ask in C++ or in SQL whether a participant has
    // points; both must give the same answer for what a file holds.
    void noPointsAgreeInCodeAndSql_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("none");
        QTest::newRow("no points") << QVariant(KeinePunkte) << true;
        // The column type REAL turns this text into a number on storing, so it counts like the
        // number itself.
        QTest::newRow("no points as text") << QVariant(QStringLiteral("9999.99")) << true;
        // Anything from the marker upwards means no points, not just the exact value.
        QTest::newRow("above") << QVariant(10000.0) << true;
        QTest::newRow("just below") << QVariant(9999.98) << false;
        QTest::newRow("older 999.99 is points") << QVariant(999.99) << false;
        QTest::newRow("zero") << QVariant(0.0) << false;
        QTest::newRow("real points") << QVariant(12.5) << false;
    }

    void noPointsAgreeInCodeAndSql()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, none);
        QSqlDatabase db = m_db->db();
        // The connection is shared by all rows, so the table is created and dropped again for each
        // of them.
        DbExec(db, QStringLiteral("CREATE TEMP TABLE pk (pkte REAL)"));
        DbExec(db, QStringLiteral("INSERT INTO pk VALUES (?)"), {stored});
        // Reads the value back first, so that the C++ check sees what the file gives and not what
        // was put in.
        const double readBack = DbScalar(db, QStringLiteral("SELECT pkte FROM pk")).toDouble();
        const bool sql = DbScalar(db,
                                  QStringLiteral("SELECT CASE WHEN ") + IstKeinePunkteSql(QStringLiteral("pkte"))
                                      + QStringLiteral(" THEN 1 ELSE 0 END FROM pk"))
                             .toInt()
            == 1;
        // Has to come before the comparisons: a failed QCOMPARE leaves the function, and the next
        // row could then not create its table.
        DbExec(db, QStringLiteral("DROP TABLE pk"));
        QCOMPARE(IstKeinePunkte(readBack), none);
        QCOMPARE(sql, none);
        // The marker written as SQL text must read back as the constant, or conditions built from
        // the two would disagree.
        QCOMPARE(DbScalar(db, QStringLiteral("SELECT ") + KeinePunkteText()).toDouble(), KeinePunkte);
    }
};

QTEST_MAIN(TestDbValues)
#include "tst_dbvalues.moc"
