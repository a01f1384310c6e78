// The participant record without its frame: clean-up of typed fields, the checks of a save, the
// row written, deleting, searching and the participant list.
#include "registration/SearchCombo.h"
#include "registration/TeilnehmerDaten.h"
#include "registration/TeilnehmerFelder.h"
#include "registration/TeilnehmerModel.h"

#include "TeilnehmerFixture.h"

#include <QComboBox>
#include <QTest>

// Checks the functions, validators and models behind the participant entry, mostly as data-driven
// tests in which a _data slot fills a table and the slot of the same name runs once per row. Text
// clean-up, validators and the search combo need no database; saving, loading, duplicates and the
// list run on a fixture built for one type of competition. A record is filled, judged by
// PruefeTeilnehmer, written by one of the two save functions and read back by LadeTeilnehmer or
// the list model. The metatype declarations let check results and fields serve as test data
// columns.
Q_DECLARE_METATYPE(TPruefung)
Q_DECLARE_METATYPE(TTeilnehmerFeld)

class TestTeilnehmerDaten : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The kind column chooses the function in nameCleanup. A kind other than the three names
    // tested there, in these rows adresse, goes to AdresseBereinigt.
    void nameCleanup_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("surname in capitals") << "nachname"
                                             << " müller "
                                             << "MÜLLER";
        // QString::toUpper alone would give GROSS, since it turns the sharp s into two letters.
        // The expected text raises the other letters and leaves the sharp s.
        QTest::newRow("surname keeps sharp s") << "nachname"
                                               << "groß"
                                               << "GROß";
        QTest::newRow("first name with hyphen") << "vorname"
                                                << "hans-peter"
                                                << "Hans-Peter";
        // A dot starts a new word just as a hyphen or blank does, and capitals inside a word are
        // lowered, so JEAN becomes Jean.
        QTest::newRow("first name after dot") << "vorname"
                                              << "JEAN.luc"
                                              << "Jean.Luc";
        QTest::newRow("two first names") << "vorname"
                                         << "  anna maria "
                                         << "Anna Maria";
        QTest::newRow("umlaut at the start") << "vorname"
                                             << "ÄNNE"
                                             << "Änne";
        // A short first word followed by a blank counts as an abbreviation and goes into capitals
        // as a whole; the words after it get a capital first letter.
        QTest::newRow("club abbreviation") << "verein"
                                           << "sc oberdorf"
                                           << "SC Oberdorf";
        QTest::newRow("club with number") << "verein"
                                          << "tsv 1860 münchen"
                                          << "TSV 1860 München";
        // The position of the blank decides about the first word. After four letters it is still
        // an abbreviation and becomes ABCD; with one letter more, in the next row, it is an
        // ordinary word and becomes Abcde.
        QTest::newRow("blank as fifth character") << "verein"
                                                  << "abcd efg"
                                                  << "ABCD Efg";
        QTest::newRow("blank as sixth character") << "verein"
                                                  << "abcde fg"
                                                  << "Abcde Fg";
        // The first blank comes after eight characters, so there is no abbreviation here, although
        // the part before the hyphen has just three letters. The hyphen itself starts a new word.
        QTest::newRow("club with hyphen") << "verein"
                                          << "ski-club oberstdorf"
                                          << "Ski-Club Oberstdorf";
        // Unlike in first names, letters inside a club's words are not lowered: McDonald keeps its
        // D, while werke gets a capital because it follows the hyphen.
        QTest::newRow("inner letters as typed") << "verein"
                                                << "sv McDonald-werke"
                                                << "SV McDonald-Werke";
        QTest::newRow("club of one word") << "verein"
                                          << "skiclub"
                                          << "Skiclub";
        QTest::newRow("street") << "adresse"
                                << " hauptstr. 5"
                                << "Hauptstr. 5";
        QTest::newRow("place with umlaut") << "adresse"
                                           << "überlingen"
                                           << "Überlingen";
        // Blanks are trimmed before the first letter is raised, so the function has to cope with a
        // text that has no first letter left.
        QTest::newRow("empty address") << "adresse"
                                       << "  "
                                       << "";
    }
    void nameCleanup()
    {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QString out;
        if (kind == QLatin1String("nachname"))
            out = NachnameBereinigt(input);
        else if (kind == QLatin1String("vorname"))
            out = VornameBereinigt(input);
        else if (kind == QLatin1String("verein"))
            out = VereinBereinigt(input);
        else
            out = AdresseBereinigt(input);
        QCOMPARE(out, expected);
    }

    // The rows assume 2024 as the current year. A result that reaches this year or a later one is
    // moved back by a century, so the latest year that can come out is 2023.
    void birthYear_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one digit") << "5"
                                   << "2005";
        // 2000 + 24 gives 2024, which is the current year itself and therefore already too late:
        // 1924.
        QTest::newRow("two digits, this year") << "24"
                                               << "1924";
        QTest::newRow("two digits, last century") << "87"
                                                  << "1987";
        // The three-digit rows agree with adding 1900: 123 gives 2023, which is kept, while 124
        // gives 2024 and drops to 1924.
        QTest::newRow("three digits") << "123"
                                      << "2023";
        QTest::newRow("three digits, not before this year") << "124"
                                                            << "1924";
        // The step back also applies to a year typed in full: 2030 - 100 = 1930.
        QTest::newRow("four digits in the future") << "2030"
                                                   << "1930";
        QTest::newRow("four digits") << "1987"
                                     << "1987";
        QTest::newRow("last year") << "2023"
                                   << "2023";
        // A typed zero is a number and means the year 2000. Text without a number gives an empty
        // result instead, so the two must not be treated alike.
        QTest::newRow("zero") << "0"
                              << "2000";
        QTest::newRow("no number") << "ab"
                                   << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void birthYear()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        // The current year is handed in instead of being read from the clock, so these
        // expectations hold in later years too.
        QCOMPARE(JahrgangBereinigt(typed, 2024), expected);
    }

    // Four characters are taken as the decimal separator, while the text shown has a comma and two
    // decimals. Input that is no number becomes KeinePunkte, which is shown as 9999,99.
    void points_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("comma") << "12,5" << 12.5 << "12,50";
        QTest::newRow("dot") << "12.5" << 12.5 << "12,50";
        QTest::newRow("colon") << "12:5" << 12.5 << "12,50";
        QTest::newRow("semicolon") << "12;5" << 12.5 << "12,50";
        QTest::newRow("with blanks") << "   3,25" << 3.25 << "3,25";
        // Zero points are a real value and must stay apart from an empty field, which gives
        // KeinePunkte.
        QTest::newRow("zero") << "0" << 0.0 << "0,00";
        QTest::newRow("empty") << "" << KeinePunkte << "9999,99";
        QTest::newRow("letters") << "abc" << KeinePunkte << "9999,99";
        // A second separator makes the whole text invalid; it is not cut down to 1,2.
        QTest::newRow("two separators") << "1,2,3" << KeinePunkte << "9999,99";
    }
    void points()
    {
        QFETCH(QString, typed);
        QFETCH(double, value);
        QFETCH(QString, shown);
        // QCOMPARE compares doubles with a relative tolerance, which at zero leaves no room: the
        // row for "0" needs exactly 0.
        QCOMPARE(PunkteAusText(typed), value);
        QCOMPARE(PunkteText(PunkteAusText(typed)), shown);
    }

    // What the fields let through while typing.
    void fieldValidators_data()
    {
        // The becomes column is the text after validation, because a validator may rewrite what
        // was typed; accepted tells whether the result is anything other than Invalid.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("becomes");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("points: dot becomes comma") << "punkte"
                                                   << "12.5"
                                                   << "12,5" << true;
        QTest::newRow("points: colon becomes comma") << "punkte"
                                                     << "7:25"
                                                     << "7,25" << true;
        // A refusal leaves the text as it was, so the letter is not silently dropped to make the
        // rest fit.
        QTest::newRow("points: letter refused") << "punkte"
                                                << "12a"
                                                << "12a" << false;
        // As in NachnameBereinigt, the sharp s stays single, so the text keeps its length while
        // the user types.
        QTest::newRow("surname in capitals") << "nachname"
                                             << "müßig"
                                             << "MÜßIG" << true;
        QTest::newRow("FIS code: seven digits") << "code0"
                                                << "1234567"
                                                << "1234567" << true;
        QTest::newRow("FIS code: letter refused") << "code0"
                                                  << "12a"
                                                  << "12a" << false;
        // Five digits come first, then a letter, which is raised to a capital, then digits again.
        QTest::newRow("association code") << "code2"
                                          << "12345a67"
                                          << "12345A67" << true;
        // The letter is raised before the pattern is applied: the text has become 123A even though
        // it is refused for having a letter in fourth place.
        QTest::newRow("association code: letter too early") << "code2"
                                                            << "123a"
                                                            << "123A" << false;
        // An incomplete code has to pass, or it could not be typed digit by digit. The test rules
        // out Invalid alone, so Intermediate counts as accepted.
        QTest::newRow("association code: digits only so far") << "code2"
                                                              << "1234"
                                                              << "1234" << true;
    }
    void fieldValidators()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, becomes);
        QFETCH(bool, accepted);
        // The field name chooses the validator. For the codes, its last character is the number
        // given to CodePattern: code0 asks for pattern 0 and code2 for pattern 2.
        std::unique_ptr<QValidator> v;
        if (field == QLatin1String("punkte"))
            v = std::make_unique<TPunkteValidator>();
        else if (field == QLatin1String("nachname"))
            v = std::make_unique<TGrossValidator>();
        else
            v = std::make_unique<TMaskValidator>(CodePattern(field.right(1).toInt()), field == QLatin1String("code2"));
        int pos = 0;
        // validate takes the text by reference, so from here on typed holds the rewritten text,
        // which is then compared with becomes.
        const QValidator::State state = v->validate(typed, pos);
        QCOMPARE(state != QValidator::Invalid, accepted);
        QCOMPARE(typed, becomes);
    }

    // Types 0 and 1 settle the category of a new entry in advance; the association and club race
    // types leave it empty for the user to choose.
    void newEntry_data()
    {
        QTest::addColumn<int>("typ");
        QTest::addColumn<QString>("sex");
        QTest::newRow("FIS ladies") << 0 << "W";
        QTest::newRow("FIS men") << 1 << "M";
        QTest::newRow("association") << 3 << "";
        QTest::newRow("club race") << 8 << "";
    }
    void newEntry()
    {
        QFETCH(int, typ);
        QFETCH(QString, sex);
        TBewerb b(false, quint8(typ));
        b.nation = QStringLiteral("AUT");
        // Disciplines 2 and 4 are switched on in the competition, and the new record must come
        // with exactly these two ticked.
        b.disziplin[2].aktiv = true;
        b.disziplin[4].aktiv = true;
        const TTeilnehmerDaten rec = NeuerTeilnehmer(b);
        QCOMPARE(rec.sex, sex);
        QCOMPARE(rec.nation, QStringLiteral("AUT"));
        QCOMPARE(rec.aktiv, (std::array<bool, 6>{false, false, true, false, true, false}));
        // New entries start with KeinePunkte and not with 0, since 0 would count as a real result.
        for (double p : rec.punkte)
            QCOMPARE(p, KeinePunkte);
        QCOMPARE(rec.pktesc, KeinePunkte);
        // An id of 0 marks a record that has no row yet; stored ids start at 1.
        QCOMPARE(rec.id, 0);
        QCOMPARE(rec.jahrgang, 0);
    }

    // The rows tell how much of a saved participant goes into the next new entry. The code is cut
    // to a leading part whose length depends on the type of competition and the two flags, and the
    // club is carried along in some types only.
    void carryOver_data()
    {
        QTest::addColumn<int>("typ");
        QTest::addColumn<bool>("austrian");
        QTest::addColumn<bool>("alternativListe");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("verein");
        QTest::addColumn<int>("mannschaft");
        QTest::newRow("association, five characters") << 3 << false << false << "12345"
                                                      << "SC Oberdorf" << 7;
        // Type 2 carries the same five characters as type 3 but drops the club, although the field
        // is switched on.
        QTest::newRow("association with points keeps no club") << 2 << false << false << "12345"
                                                               << "" << 7;
        // With the Austrian flag the code 12345A67 is cut after four characters, to 1234, and the
        // club is not carried.
        QTest::newRow("Austrian, four characters") << 4 << true << false << "1234"
                                                   << "" << 7;
        // For types 0 and 1 the saved code is 5100123, of which the first two characters, 51,
        // remain.
        QTest::newRow("FIS, two characters") << 0 << false << false << "51"
                                             << "SC Oberdorf" << 7;
        // The alternative list makes a club race carry five characters of the code. Without it, in
        // the next row, the code starts empty while club and team still come along.
        QTest::newRow("club race with the alternative list") << 8 << false << true << "12345"
                                                             << "SC Oberdorf" << 7;
        QTest::newRow("club race") << 8 << false << false << ""
                                   << "SC Oberdorf" << 7;
        QTest::newRow("toboggan") << 10 << false << false << ""
                                  << "SC Oberdorf" << 7;
    }
    void carryOver()
    {
        QFETCH(int, typ);
        QFETCH(bool, austrian);
        QFETCH(bool, alternativListe);
        QFETCH(QString, code);
        QFETCH(QString, verein);
        QFETCH(int, mannschaft);
        TBewerb b(false, quint8(typ));
        b.code_aktiv = b.verein_aktiv = b.mannschaftswertung = true;
        TTeilnehmerDaten saved;
        saved.code = QStringLiteral("12345A67");
        if (typ <= 1)
            saved.code = QStringLiteral("5100123");
        saved.verein = QStringLiteral("SC Oberdorf");
        saved.plz = QStringLiteral("87561");
        saved.ort = QStringLiteral("Oberstdorf");
        saved.mannschaft = 7;
        saved.nachname = QStringLiteral("MEIER");
        // This takes two steps: UebernahmeNachSpeichern picks from the saved record what may be
        // carried on, and NaechsterTeilnehmer builds a new record from that. The name stays
        // behind, postcode and place come along.
        const TTeilnehmerDaten next =
            NaechsterTeilnehmer(b, UebernahmeNachSpeichern(b, saved, austrian, alternativListe));
        QCOMPARE(next.code, code);
        QCOMPARE(next.verein, verein);
        QCOMPARE(next.mannschaft, mannschaft);
        QCOMPARE(next.plz, QStringLiteral("87561"));
        QCOMPARE(next.ort, QStringLiteral("Oberstdorf"));
        QVERIFY(next.nachname.isEmpty());

        // Switched-off fields carry nothing.
        b.code_aktiv = b.verein_aktiv = b.mannschaftswertung = false;
        // The saved record is the same as before and still has code, club and team, so it is the
        // competition's switches that keep them out.
        const TTeilnehmerDaten off =
            NaechsterTeilnehmer(b, UebernahmeNachSpeichern(b, saved, austrian, alternativListe));
        QVERIFY(off.code.isEmpty());
        QVERIFY(off.verein.isEmpty());
        QCOMPARE(off.mannschaft, 0);
    }

    // The duplicate rule against a few stored rows.
    void duplicate_data()
    {
        // These columns form the record being entered, which duplicate compares with five stored
        // rows. With a code on both sides, the codes must agree as well as the person; with none
        // typed, the person alone decides.
        QTest::addColumn<bool>("vereinAktiv");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("nachname");
        QTest::addColumn<QString>("vorname");
        QTest::addColumn<int>("jahrgang");
        QTest::addColumn<QString>("verein");
        QTest::addColumn<bool>("duplicate");
        QTest::newRow("same code and person") << true << "111"
                                              << "MEIER"
                                              << "Hans" << 1990 << "SC A" << true;
        QTest::newRow("same code, other name") << true << "111"
                                               << "HUBER"
                                               << "Hans" << 1990 << "SC A" << false;
        // Both codes are filled and differ, so the equal name, year and club no longer matter.
        QTest::newRow("other code, same person") << true << "222"
                                                 << "MEIER"
                                                 << "Hans" << 1990 << "SC A" << false;
        // The stored row has the code 111, but an empty code on the entry takes the code out of
        // the comparison.
        QTest::newRow("no code, same person") << true << ""
                                              << "MEIER"
                                              << "Hans" << 1990 << "SC A" << true;
        QTest::newRow("no code, other club") << true << ""
                                             << "MEIER"
                                             << "Hans" << 1990 << "SC B" << false;
        // The same entry as in the row before. With clubs switched off, SC B against SC A is no
        // longer a difference, so the result turns round.
        QTest::newRow("clubs off: club not compared") << false << ""
                                                      << "MEIER"
                                                      << "Hans" << 1990 << "SC B" << true;
        QTest::newRow("letter case does not count") << true << ""
                                                    << "meier"
                                                    << "HANS" << 1990 << "sc a" << true;
        // The stored row holds NULL for year, class and club. The entry's 0 and empty text must
        // count as equal to that, which a plain SQL comparison with NULL would not give.
        QTest::newRow("umlaut is not its base letter") << true << ""
                                                       << "MÜLLER"
                                                       << "Eva" << 0 << "" << true;
        // Upper and lower case are folded but accents are kept, so MULLER and MÜLLER are two
        // people.
        QTest::newRow("umlaut against base letter") << true << ""
                                                    << "MULLER"
                                                    << "Eva" << 0 << "" << false;
        QTest::newRow("no year matches NULL") << false << ""
                                              << "OHNE"
                                              << "Jahr" << 0 << "" << true;
        // The surname here is the word NULL as text, not a missing value, and the row stores its
        // year as 0 where the one before had NULL. Both forms count as no year.
        QTest::newRow("no year matches 0") << false << ""
                                           << "NULL"
                                           << "Jahr" << 0 << "" << true;
        // Having no year is not a wildcard: 1990 on one side and NULL on the other are different.
        QTest::newRow("a year does not match none") << false << ""
                                                    << "OHNE"
                                                    << "Jahr" << 1990 << "" << false;
        // The quotes in the name and in the club must reach the query as plain characters. In the
        // INSERT of the test they are doubled for SQL.
        QTest::newRow("apostrophe in the club") << true << ""
                                                << "O'NEIL"
                                                << "Sean" << 1980 << "Ski 'n' Fun" << true;
    }
    void duplicate()
    {
        QFETCH(bool, vereinAktiv);
        QFETCH(QString, code);
        QFETCH(QString, nachname);
        QFETCH(QString, vorname);
        QFETCH(int, jahrgang);
        QFETCH(QString, verein);
        QFETCH(bool, duplicate);
        TTeilnehmerFixture f(3);
        // Class is 0 or NULL in these rows, so it cannot tell the entries apart; the class has its
        // own test below.
        f.exec(
            QStringLiteral("INSERT INTO tblTeilnehmer (id, code, nachname, vorname, jahrgang, klasse, verein) VALUES "
                           "(1, '111', 'MEIER', 'Hans', 1990, 0, 'SC A'), "
                           "(2, NULL, 'MÜLLER', 'Eva', NULL, NULL, NULL), "
                           "(3, NULL, 'OHNE', 'Jahr', NULL, NULL, NULL), "
                           "(4, NULL, 'NULL', 'Jahr', 0, 0, ''), "
                           "(5, NULL, 'O''NEIL', 'Sean', 1980, NULL, 'Ski ''n'' Fun')"));
        TTeilnehmerDaten rec;
        rec.code = code;
        rec.nachname = nachname;
        rec.vorname = vorname;
        rec.jahrgang = jahrgang;
        rec.verein = verein;
        QCOMPARE(IstDuplikat(f.db(), rec, vereinAktiv), duplicate);
    }

    void duplicateNeedsTheSameClass()
    {
        TTeilnehmerFixture f(3);
        const int a = f.addKlasse(QStringLiteral("A"));
        const int b = f.addKlasse(QStringLiteral("B"));
        f.exec(
            QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname, klasse) VALUES (1, 'MEIER', 'Hans', ?)"),
            {a});
        TTeilnehmerDaten rec;
        rec.nachname = QStringLiteral("MEIER");
        rec.vorname = QStringLiteral("Hans");
        rec.klasse = a;
        QVERIFY(IstDuplikat(f.db(), rec, false));
        rec.klasse = b;
        QVERIFY(!IstDuplikat(f.db(), rec, false));
        // No class is a value of its own: a record with class 0 does not match the row stored with
        // class A, even though the name is the same.
        rec.klasse = 0;
        QVERIFY(!IstDuplikat(f.db(), rec, false));
    }

    // The order of the checks and which field they send the user back to.
    void saveChecks_data()
    {
        // saveChecks starts from a complete record and applies the words in change to it,
        // separated by commas. The neu column tells a new entry from an edited one, and zugewiesen
        // whether it was taken from the list.
        QTest::addColumn<int>("typ");
        QTest::addColumn<bool>("austrian");
        QTest::addColumn<bool>("neu");
        QTest::addColumn<bool>("zugewiesen");
        QTest::addColumn<QString>("change");
        QTest::addColumn<TPruefung>("ergebnis");
        QTest::addColumn<TTeilnehmerFeld>("feld");
        const auto ok = TPruefung::Ok;
        const auto leer = TPruefung::FeldLeer;
        const auto none = TTeilnehmerFeld::Keins;
        QTest::newRow("complete") << 3 << false << true << false << "" << ok << none;
        QTest::newRow("no category") << 3 << false << true << false << "sex" << leer << TTeilnehmerFeld::Kategorie;
        // The category is just as empty as in the row before, but its field is not shown, so the
        // user could not fill it in and is not asked to.
        QTest::newRow("category hidden") << 3 << false << true << false << "sex,hidden" << ok << none;
        // A new entry in type 2 must come from the list. No field is named in the result, as no
        // single field could put this right.
        QTest::newRow("typed in, association with points")
            << 2 << false << true << false << "" << TPruefung::KeinListeneintrag << none;
        QTest::newRow("from the list, association with points") << 2 << false << true << true << "" << ok << none;
        // Editing is exempt from the list duty, so a participant stored earlier without a list
        // entry can still be changed and saved.
        QTest::newRow("editing a typed-in one") << 2 << false << false << false << "" << ok << none;
        // The record has the code 12345A67, but this check does not take its eight characters and
        // reports the code as if it were empty. The rows below use the word code9, which puts in
        // nine digits, to get past it and reach their own field.
        QTest::newRow("Austrian: the code") << 3 << true << true << false << "" << leer << TTeilnehmerFeld::Code;
        QTest::newRow("Austrian: the club")
            << 3 << true << true << false << "code9,verein" << leer << TTeilnehmerFeld::Verein;
        QTest::newRow("Austrian: the association")
            << 3 << true << true << false << "code9,nation" << leer << TTeilnehmerFeld::Nation;
        QTest::newRow("Austrian: the year")
            << 3 << true << true << false << "code9,jahrgang" << leer << TTeilnehmerFeld::Jahrgang;
        // This row edits an existing entry, as neu is false: the Austrian fields are required
        // there too, and not just for new entries.
        QTest::newRow("Austrian: the class")
            << 3 << true << false << false << "code9,klasse" << leer << TTeilnehmerFeld::Klasse;
        // An entry from the list is not held to these fields: both the eight-character code and
        // the missing class go through.
        QTest::newRow("Austrian: from the list") << 3 << true << true << true << "klasse" << ok << none;
        // Without the Austrian flag, a new entry typed in for type 2 gives KeinListeneintrag; with
        // it, the same entry is accepted.
        QTest::newRow("Austrian: no list duty in type 2") << 2 << true << true << false << "code9" << ok << none;
        QTest::newRow("no first name") << 3 << false << true << false << "vorname" << TPruefung::NameUnvollstaendig
                                       << none;
        QTest::newRow("duplicate") << 3 << false << true << false << "stored" << TPruefung::Duplikat << none;
        // The stored row has the same data as the record. When editing, that row is the
        // participant himself, so the duplicate check must not apply.
        QTest::newRow("duplicate of itself when editing") << 3 << false << false << false << "stored" << ok << none;
    }
    void saveChecks()
    {
        QFETCH(int, typ);
        QFETCH(bool, austrian);
        QFETCH(bool, neu);
        QFETCH(bool, zugewiesen);
        QFETCH(QString, change);
        QFETCH(TPruefung, ergebnis);
        QFETCH(TTeilnehmerFeld, feld);
        TTeilnehmerFixture f(typ);
        const QStringList changes = change.split(QLatin1Char(','), Qt::SkipEmptyParts);
        // The starting record passes the checks of the plain type 3 case, so a result other than
        // Ok comes from the change or from the flags of the row.
        TTeilnehmerDaten rec;
        rec.sex = QStringLiteral("M");
        rec.code = QStringLiteral("12345A67");
        rec.nachname = QStringLiteral("MEIER");
        rec.vorname = QStringLiteral("Hans");
        rec.verein = QStringLiteral("SC A");
        rec.nation = QStringLiteral("T");
        rec.jahrgang = 1990;
        rec.klasse = 1;
        TFeldZustand felder{true, true, true, true, true, true};
        if (changes.contains(QStringLiteral("sex")))
            rec.sex.clear();
        if (changes.contains(QStringLiteral("hidden")))
            felder.kategorie = false;
        if (changes.contains(QStringLiteral("code9")))
            rec.code = QStringLiteral("123456789");
        if (changes.contains(QStringLiteral("verein")))
            rec.verein.clear();
        if (changes.contains(QStringLiteral("nation")))
            rec.nation.clear();
        if (changes.contains(QStringLiteral("jahrgang")))
            rec.jahrgang = 0;
        if (changes.contains(QStringLiteral("klasse")))
            rec.klasse = 0;
        if (changes.contains(QStringLiteral("vorname")))
            rec.vorname.clear();
        if (changes.contains(QStringLiteral("stored")))
            f.exec(QStringLiteral("INSERT INTO tblTeilnehmer (id, code, nachname, vorname, jahrgang, klasse, verein) "
                                  "VALUES (1, '12345A67', 'MEIER', 'Hans', 1990, 1, 'SC A')"));
        const TPruefErgebnis r = PruefeTeilnehmer(f.db(), *f.bewerb, rec, neu, zugewiesen, austrian, felder);
        QCOMPARE(r.ergebnis, ergebnis);
        QCOMPARE(r.feld, feld);
    }

    // A participant written and read back is the same in every kind of competition; a start
    // number of 0 is stored as NULL, and one is written only while start numbers are in use.
    void saveAndReload_data()
    {
        QTest::addColumn<int>("typ");
        QTest::addColumn<int>("startnr");
        QTest::addColumn<bool>("startnrInUse");
        // Type 3 without a start number and type 8 with numbers not in use are added below,
        // because the plain types all use number 17 and write it.
        for (int typ : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11})
            QTest::newRow(qPrintable(QStringLiteral("type %1").arg(typ))) << typ << 17 << true;
        QTest::newRow("no start number") << 3 << 0 << true;
        QTest::newRow("start numbers not in use") << 8 << 17 << false;
    }
    void saveAndReload()
    {
        QFETCH(int, typ);
        QFETCH(int, startnr);
        QFETCH(bool, startnrInUse);
        TTeilnehmerFixture f(typ);
        const int team = f.addTeam(QStringLiteral("Team A"));
        const int klasse = f.addKlasse(QStringLiteral("Jugend"));
        TTeilnehmerDaten rec = NeuerTeilnehmer(*f.bewerb);
        rec.startnr = startnr;
        rec.code = QStringLiteral("12345A67");
        rec.sex = QStringLiteral("W");
        rec.nachname = QStringLiteral("MÜLLER");
        rec.vorname = QStringLiteral("Eva-Maria");
        rec.verein = QStringLiteral("Ski 'n' Fun");
        rec.nation = QStringLiteral("AUT");
        rec.jahrgang = 2005;
        rec.klasse = klasse;
        rec.mannschaft = team;
        // Both KeinePunkte and 0 are among the points, so the round trip must keep the two apart.
        rec.punkte = {12.5, 13.25, KeinePunkte, 0, 7, 8};
        // Discipline 0 is ticked, and it is the one being saved. A participant not taking part in
        // it would lose the start number that is checked below.
        rec.aktiv = {true, false, true, true, false, false};
        rec.strasse = QStringLiteral("Hauptstr. 1");
        rec.plz = QStringLiteral("87561");
        rec.ort = QStringLiteral("Oberstdorf");
        rec.pktesc = 44.5;

        // The arguments after the record are the assigned flag, whether start numbers are in use,
        // and the discipline. The result is the id of the new row, 1 in an empty table.
        const int id = SpeichereNeuenTeilnehmer(f.db(), rec, true, startnrInUse, 0);
        QCOMPARE(id, 1);
        QVERIFY(f.answers.messages.isEmpty());

        TTeilnehmerDaten back;
        bool zugewiesen = false;
        QVERIFY(LadeTeilnehmer(f.db(), id, 0, back, &zugewiesen));
        // The record read back may differ from the one written in two places: it has the new id,
        // and its start number is 0 if numbers are not in use.
        TTeilnehmerDaten expected = rec;
        expected.id = id;
        expected.startnr = startnrInUse ? startnr : 0;
        QCOMPARE(back, expected);
        QVERIFY(zugewiesen);
        // The column itself is read here, because a loaded start number of 0 would not show
        // whether the table holds NULL or 0.
        QCOMPARE(f.rows(QStringLiteral("SELECT startnrdh FROM tblTeilnehmer")),
                 QStringList{startnrInUse && startnr ? QString::number(startnr) : QStringLiteral("NULL")});

        // An edit writes what it changed; empty texts become NULL.
        TTeilnehmerStand edit{back, false};
        edit.daten.verein.clear();
        edit.daten.startnr = 0;
        TTeilnehmerStand stored;
        // An edit needs the state before and after, each with its assigned flag, and hands back
        // the state as stored. The old state is {back, true}, since the participant was saved as
        // assigned; the new one drops the flag, the club and the number.
        QVERIFY(SpeichereGeaendertenTeilnehmer(f.db(), {back, true}, edit, true, 0, stored));
        QCOMPARE(stored, edit);
        QCOMPARE(f.rows(QStringLiteral("SELECT id, verein, startnrdh, zugewiesen FROM tblTeilnehmer")),
                 QStringList{QStringLiteral("1|NULL|NULL|0")});
    }

    // What a save leaves alone and what it clears.
    void saveKeepsOtherColumns()
    {
        TTeilnehmerFixture f(3);
        // One row has start numbers in three disciplines plus a star and a value in rpktedh, so a
        // save that writes too much would show up in a neighbouring column.
        f.exec(QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname, dhaktiv, sgaktiv, gsaktiv, "
                              "startnrdh, startnrsg, startnrgs, sstartnrdh, rpktedh) VALUES "
                              "(5, 'A', 'B', 1, 1, 1, 11, 22, 33, 2, 45.5)"));
        TTeilnehmerStand loaded;
        QVERIFY(LadeTeilnehmer(f.db(), 5, 0, loaded.daten, &loaded.zugewiesen));
        QCOMPARE(loaded.daten.startnr, 11);
        TTeilnehmerStand rec = loaded;
        rec.daten.aktiv[1] = false; // unticked super-G
        // Number 99 is typed while start numbers are not in use, so it must not replace the stored
        // 11.
        rec.daten.startnr = 99;
        TTeilnehmerStand stored;
        QVERIFY(SpeichereGeaendertenTeilnehmer(f.db(), loaded, rec, false, 0, stored));
        // Without start numbers in use the current discipline's number stays; super-G's goes.
        QCOMPARE(
            f.rows(QStringLiteral("SELECT startnrdh, startnrsg, startnrgs, sstartnrdh, rpktedh FROM tblTeilnehmer")),
            QStringList{QStringLiteral("11|NULL|33|2|45.5")});

        // Not taking part in the current discipline clears its number even while they are in use.
        loaded = stored;
        // Both states start from what the first save handed back. The unticked discipline is then
        // the one difference the second save has to write.
        rec = stored;
        rec.daten.aktiv[0] = false;
        QVERIFY(SpeichereGeaendertenTeilnehmer(f.db(), loaded, rec, true, 0, stored));
        // The downhill number goes although the flag for numbers in use is set, while 33 in the
        // third discipline is untouched, as the participant still takes part there.
        QCOMPARE(f.rows(QStringLiteral("SELECT startnrdh, startnrgs FROM tblTeilnehmer")),
                 QStringList{QStringLiteral("NULL|33")});
    }

    void newIds()
    {
        TTeilnehmerFixture f(8);
        QCOMPARE(NeueTeilnehmerId(f.db()), 1);
        f.add(7, QStringLiteral("A"), QStringLiteral("B"));
        f.add(3, QStringLiteral("C"), QStringLiteral("D"));
        // The next id is the highest one plus one, 7 + 1 = 8. The gaps at 1, 2 and 4 to 6 are not
        // filled, and the order of adding does not matter.
        QCOMPARE(NeueTeilnehmerId(f.db()), 8);
        TTeilnehmerDaten rec;
        rec.nachname = QStringLiteral("E");
        rec.vorname = QStringLiteral("F");
        QCOMPARE(SpeichereNeuenTeilnehmer(f.db(), rec, false, false, 0), 8);
    }

    // A failed write leaves nothing behind, is logged and shown, and reports 0.
    void saveFailure_data()
    {
        // The two rows fail in different ways: an insert is refused by the database, and an update
        // finds no row with the id 42, as the table holds just id 1.
        QTest::addColumn<bool>("neu");
        QTest::newRow("new row refused by the database") << true;
        QTest::newRow("edited row gone") << false;
    }
    void saveFailure()
    {
        QFETCH(bool, neu);
        TTeilnehmerFixture f(3);
        f.add(1, QStringLiteral("A"), QStringLiteral("B"));
        TTeilnehmerDaten rec;
        rec.nachname = QStringLiteral("X");
        rec.vorname = QStringLiteral("Y");
        if (neu)
            rec.sex = QStringLiteral("Q"); // no such category
        else
            rec.id = 42;
        // The whole table is kept as text, so a partly written row or a change to the wrong
        // participant would show afterwards.
        const QStringList before = f.rows(QStringLiteral("SELECT * FROM tblTeilnehmer"));
        if (neu) {
            // 0 can stand for failure because ids start at 1.
            QCOMPARE(SpeichereNeuenTeilnehmer(f.db(), rec, false, true, 0), 0);
        } else {
            TTeilnehmerStand loaded{rec, false};
            TTeilnehmerStand edited = loaded;
            // The edited state must differ from the loaded one, so that there is a change to write
            // to the missing row.
            edited.daten.vorname = QStringLiteral("Z");
            TTeilnehmerStand stored;
            QVERIFY(!SpeichereGeaendertenTeilnehmer(f.db(), loaded, edited, true, 0, stored));
            QVERIFY(f.answers.messages.first().text.contains(QStringLiteral("existiert nicht mehr")));
        }
        QCOMPARE(f.rows(QStringLiteral("SELECT * FROM tblTeilnehmer")), before);
        // A transaction left open by the failure would hold up later work on the same connection.
        QVERIFY(!DbInTransaction(f.db()));
        QVERIFY(f.logText().contains(QStringLiteral("DB-Error (Participant.Save): ")));
        // The user is told once. The log and the message name the failed step differently,
        // Participant.Save and SaveParticipant, so the two texts are checked separately.
        QCOMPARE(f.answers.messages.size(), 1);
        QCOMPARE(f.answers.messages.first().caption, QStringLiteral("DB-Fehler"));
        QVERIFY(f.answers.messages.first().text.startsWith(QStringLiteral("DB-Fehler [SaveParticipant]: ")));
    }

    void startnrCheck_data()
    {
        QTest::addColumn<int>("startnr");
        QTest::addColumn<int>("exceptId");
        QTest::addColumn<bool>("taken");
        // An exceptId of 0 leaves nobody out, as for a new participant who has no id yet.
        QTest::newRow("held by another participant") << 5 << 0 << true;
        // Without leaving out id 1, an unchanged start number would be reported as taken when its
        // holder is edited.
        QTest::newRow("his own number") << 5 << 1 << false;
        // Id 2 still has number 6 stored but is not active in the discipline, so the number may be
        // given out again.
        QTest::newRow("held by one not taking part") << 6 << 0 << false;
        QTest::newRow("free") << 7 << 0 << false;
    }
    void startnrCheck()
    {
        QFETCH(int, startnr);
        QFETCH(int, exceptId);
        QFETCH(bool, taken);
        TTeilnehmerFixture f(3);
        f.add(1, QStringLiteral("A"), QStringLiteral("B"), 5);
        f.add(2, QStringLiteral("C"), QStringLiteral("D"), 6);
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET dhaktiv=0 WHERE id=2"));
        QCOMPARE(StartnrVergeben(f.db(), 0, startnr, exceptId), taken);
        // The question is asked per discipline: the fixture's numbers belong to discipline 0, so
        // discipline 1 has none.
        QVERIFY(StartnummernVorhanden(f.db(), 0));
        QVERIFY(!StartnummernVorhanden(f.db(), 1));
    }

    // Deleting takes the run times along: the next participant with the freed id starts clean.
    void deleteWithTimes()
    {
        TTeilnehmerFixture f(3);
        f.add(1, QStringLiteral("A"), QStringLiteral("B"));
        f.add(2, QStringLiteral("C"), QStringLiteral("D"));
        // Participant 2 has two runs, one of them without a time, and both must go. The run of
        // participant 1 shows that nothing more is deleted.
        f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) VALUES "
                              "(1, 0, 1, 0, 0.0005), (2, 0, 1, 0, 0.0006), (2, 0, 2, 2, NULL)"));
        LoescheTeilnehmer(f.db(), 2);
        QCOMPARE(f.rows(QStringLiteral("SELECT id FROM tblTeilnehmer")), QStringList{QStringLiteral("1")});
        QCOMPARE(f.rows(QStringLiteral("SELECT teilnehmer FROM tblZeit")), QStringList{QStringLiteral("1")});

        TTeilnehmerDaten rec;
        rec.nachname = QStringLiteral("NEU");
        rec.vorname = QStringLiteral("Hans");
        // The highest id left is 1, so the new participant gets 2 again. Runs left over from the
        // deleted one would now count as his.
        QCOMPARE(SpeichereNeuenTeilnehmer(f.db(), rec, false, false, 0), 2);
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit WHERE teilnehmer=2")).toInt(), 0);
    }

    void search()
    {
        TTeilnehmerFixture f(3);
        f.add(4, QStringLiteral("A"), QStringLiteral("B"), 12);
        f.add(9, QStringLiteral("C"), QStringLiteral("D"), 13);
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET dhaktiv=0 WHERE id=9"));
        QCOMPARE(SucheTeilnehmerStartnr(f.db(), 0, 12), 4);
        QCOMPARE(SucheTeilnehmerStartnr(f.db(), 0, 13), 9); // not taking part, still found
        QCOMPARE(SucheTeilnehmerStartnr(f.db(), 0, 14), 0);
        // Start numbers are looked up within one discipline: 12 exists in discipline 0 but not in
        // discipline 1. As with the ids, 0 means not found.
        QCOMPARE(SucheTeilnehmerStartnr(f.db(), 1, 12), 0);
        QCOMPARE(SucheTeilnehmerId(f.db(), 9), 9);
        QCOMPARE(SucheTeilnehmerId(f.db(), 5), 0);
    }

    void listOrderAndColumns()
    {
        TTeilnehmerFixture f(3);
        const int team = f.addTeam(QStringLiteral("Team Süd"));
        f.add(1, QStringLiteral("ZIMMER"), QStringLiteral("Anna"), QVariant(), QStringLiteral("C1"),
              QStringLiteral("SC Z"));
        f.add(2, QStringLiteral("ÖZTÜRK"), QStringLiteral("Ali"), 3, QStringLiteral("C2"), QStringLiteral("SC O"));
        f.add(3, QStringLiteral("MEIER"), QStringLiteral("Udo"));
        f.add(4, QStringLiteral("meier"), QStringLiteral("Bert"));
        // The team is stored as an id, while the list must show the name Team Süd for it.
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET mannschaft=?, nation='BY' WHERE id=2"), {team});

        TTeilnehmerListModel m;
        CheckModel(&m);
        m.Load(f.db(), 0, true, TZweiteSpalte::Verein);
        auto captions = [&m] {
            QStringList out;
            for (int r = 0; r < m.rowCount(); ++r)
                out << m.data(m.index(r, 0)).toString();
            return out;
        };
        // With true as the third argument the rows come in entry order, by id, whatever the names
        // are.
        QCOMPARE(captions(), (QStringList{"ZIMMER, Anna", "ÖZTÜRK, Ali", "MEIER, Udo", "meier, Bert"}));
        QCOMPARE(m.data(m.index(1, 1)).toString(), QStringLiteral("SC O"));
        QCOMPARE(m.data(m.index(1, 2)).toString(), QStringLiteral("C2"));
        QCOMPARE(m.Zeile(1).daten.startnr, 3);
        QCOMPARE(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Verein"));

        // By name: case folded, the umlaut among its letter, equal names in entry order.
        m.Load(f.db(), 0, false, TZweiteSpalte::Mannschaft);
        // Both surnames are equal once case is folded, and Bert with id 4 comes before Udo with id
        // 3. ÖZTÜRK stands before ZIMMER, where a comparison by character code would put it last.
        QCOMPARE(captions(), (QStringList{"meier, Bert", "MEIER, Udo", "ÖZTÜRK, Ali", "ZIMMER, Anna"}));
        QCOMPARE(m.data(m.index(2, 1)).toString(), QStringLiteral("Team Süd"));
        QCOMPARE(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Mannschaft"));
        // RowOfId follows the current order: id 1 was row 0 in entry order and is now last, at row
        // 3. An unknown id gives -1.
        QCOMPARE(m.RowOfId(1), 3);
        QCOMPARE(m.RowOfId(99), -1);

        m.Load(f.db(), 0, false, TZweiteSpalte::Nation);
        QCOMPARE(m.data(m.index(2, 1)).toString(), QStringLiteral("BY"));
        QCOMPARE(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nation"));

        TBewerb fis(false, 0), club(false, 8);
        // Type 0 shows the nation even though the flag is true; for the club race the same flag
        // decides between team and club.
        QCOMPARE(ZweiteSpalteFuer(fis, true), TZweiteSpalte::Nation);
        QCOMPARE(ZweiteSpalteFuer(club, true), TZweiteSpalte::Mannschaft);
        QCOMPARE(ZweiteSpalteFuer(club, false), TZweiteSpalte::Verein);
    }

    // Values a hand-edited or imported file holds in another shape than the column's: the list and
    // the entry read them alike, and a value that is none of its kind is refused, the list left
    // empty.
    void storedShapes_data()
    {
        // The set column is an SQL assignment that storedShapes puts into its UPDATE for id 2,
        // past the save functions. The field column names the value to look at afterwards.
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value"); // invalid: refused
        // Fractions are rounded, not cut off: 1985.6 becomes 1986, while 2.4 for the team below
        // becomes 2.
        QTest::newRow("birth year as a fraction") << "jahrgang=1985.6"
                                                  << "jahrgang" << QVariant(1986);
        QTest::newRow("birth year as text") << "jahrgang='abc'"
                                            << "jahrgang" << QVariant();
        QTest::newRow("team as a fraction") << "mannschaft=2.4"
                                            << "mannschaft" << QVariant(2);
        // An empty text is no number and is refused. Reading it as 0 would quietly take the
        // participant out of his team.
        QTest::newRow("team of no number") << "mannschaft=''"
                                           << "mannschaft" << QVariant();
        QTest::newRow("points with a decimal comma") << "pktesg='12,5'"
                                                     << "punkte1" << QVariant(12.5);
        QTest::newRow("points as whole number") << "pktesg=40"
                                                << "punkte1" << QVariant(40.0);
        QTest::newRow("points of no number") << "pktesg='x'"
                                             << "punkte1" << QVariant();
        // Points stored as NULL are read as 0 and not as KeinePunkte.
        QTest::newRow("no points") << "pktesg=NULL"
                                   << "punkte1" << QVariant(0.0);
        QTest::newRow("takes part as text") << "sgaktiv='True'"
                                            << "aktiv1" << QVariant(true);
        QTest::newRow("takes part as a blank") << "sgaktiv=' '"
                                               << "aktiv1" << QVariant(false);
        // Any number other than zero means true, so 0.5 must not be cut to a whole 0 first.
        QTest::newRow("takes part as a fraction") << "sgaktiv=0.5"
                                                  << "aktiv1" << QVariant(true);
        // The text is read as a number, with its decimal comma, and that number is zero. A rule
        // that takes any filled text as true would fail here.
        QTest::newRow("takes part as text zero") << "sgaktiv='0,0'"
                                                 << "aktiv1" << QVariant(false);
        QTest::newRow("takes part of no kind") << "sgaktiv='ja'"
                                               << "aktiv1" << QVariant();
        QTest::newRow("assigned as text") << "zugewiesen='false'"
                                          << "zugewiesen" << QVariant(false);
        QTest::newRow("assigned as a number") << "zugewiesen=7"
                                              << "zugewiesen" << QVariant(true);
        QTest::newRow("start number as a fraction") << "startnrdh=12.0001"
                                                    << "startnr" << QVariant(12);
        // 4294967296 is 2 to the power of 32, so its lower 32 bits are zero. Squeezed into an int
        // it would turn into 0 and look like no start number; it is refused instead.
        QTest::newRow("start number beyond int") << "startnrdh=4294967296"
                                                 << "startnr" << QVariant();
        QTest::newRow("code as a number") << "code=123"
                                          << "code" << QVariant(QStringLiteral("123"));
        QTest::newRow("club as a blob") << "verein=x'5343'"
                                        << "verein" << QVariant(QStringLiteral("SC"));
    }
    void storedShapes()
    {
        QFETCH(QString, set);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        TTeilnehmerFixture f(3);
        f.add(1, QStringLiteral("ERSTER"), QStringLiteral("Anna"), 1);
        f.add(2, QStringLiteral("ZWEITER"), QStringLiteral("Bert"), 2);
        TTeilnehmerListModel m;
        CheckModel(&m);
        // The list is filled with two good rows first. Only then does the count of 0 after a
        // refused load show that the old rows were removed.
        m.Load(f.db(), 0, true, TZweiteSpalte::Verein);
        QCOMPARE(m.rowCount(), 2);
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET ") + set + QStringLiteral(" WHERE id=2"));
        // Turns the field name into the value of the record. The points and the active flag are
        // taken at index 1, which belongs to the columns pktesg and sgaktiv. A name not in the map
        // makes at() throw, so a new field in the table must be added here too.
        const auto feld = [&field](const TTeilnehmerDaten &d, bool zugewiesen) -> QVariant {
            const std::map<QString, QVariant> felder{{"jahrgang", d.jahrgang},   {"mannschaft", d.mannschaft},
                                                     {"punkte1", d.punkte[1]},   {"aktiv1", d.aktiv[1]},
                                                     {"zugewiesen", zugewiesen}, {"startnr", d.startnr},
                                                     {"code", d.code},           {"verein", d.verein}};
            return felder.at(field);
        };

        TTeilnehmerDaten rec;
        bool zugewiesen = false;
        if (!value.isValid()) {
            // The one bad value in row 2 makes the whole load fail: the good row 1 is not shown
            // alone, which could pass for a complete list.
            QVERIFY_THROWS_EXCEPTION(std::exception, m.Load(f.db(), 0, true, TZweiteSpalte::Verein));
            QCOMPARE(m.rowCount(), 0);
            QVERIFY_THROWS_EXCEPTION(std::exception, LadeTeilnehmer(f.db(), 2, 0, rec, &zugewiesen));
            return;
        }
        // This load sorts by name, and ERSTER comes before ZWEITER, so the changed participant is
        // at row 1 here as well.
        m.Load(f.db(), 0, false, TZweiteSpalte::Verein);
        QCOMPARE(m.rowCount(), 2);
        QCOMPARE(m.Zeile(1).daten.nachname, QStringLiteral("ZWEITER"));
        QCOMPARE(feld(m.Zeile(1).daten, m.Zeile(1).zugewiesen), value);
        QVERIFY(LadeTeilnehmer(f.db(), 2, 0, rec, &zugewiesen));
        // The whole records are compared, so the list and the single entry must agree in the other
        // fields too, not just in the one that was changed.
        QCOMPARE(rec, m.Zeile(1).daten);
        QCOMPARE(zugewiesen, m.Zeile(1).zugewiesen);
    }

    // Type-ahead in the list: folded prefix, literal characters.
    void listTypeAhead_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("row");
        QTest::newRow("umlaut typed small") << "mü" << 1;
        QTest::newRow("whole name") << "MÜLLER" << 1;
        // Four names begin with M, and the first in list order wins, which is MAIER at row 0.
        QTest::newRow("first of equal prefix") << "m" << 0;
        // As an SQL wildcard the underscore would stand for any letter and find MAIER at row 0.
        // Taken as it is, it fits M_LLER at row 3.
        QTest::newRow("underscore is no wildcard") << "m_" << 3;
        // No name begins with a percent sign; as a wildcard it would fit the first row.
        QTest::newRow("percent is no wildcard") << "%" << -1;
        QTest::newRow("percent inside a name") << "100%" << 4;
        QTest::newRow("nothing") << "x" << -1;
    }
    void listTypeAhead()
    {
        QFETCH(QString, typed);
        QFETCH(int, row);
        TTeilnehmerFixture f(8);
        f.add(1, QStringLiteral("MAIER"), QStringLiteral("A"));
        f.add(2, QStringLiteral("MÜLLER"), QStringLiteral("B"));
        f.add(3, QStringLiteral("MXLLER"), QStringLiteral("C"));
        f.add(4, QStringLiteral("M_LLER"), QStringLiteral("D"));
        f.add(5, QStringLiteral("100%IG"), QStringLiteral("E"));
        TTeilnehmerListModel m;
        // Loaded in entry order, so a row is the id minus one and the expected numbers can be read
        // off the add calls.
        m.Load(f.db(), 0, true, TZweiteSpalte::Verein);
        QCOMPARE(m.FindNachname(typed), row);
    }

    // The class and team fields' type-ahead over "n - name" items with a one-second pause rule.
    void searchCombo_data()
    {
        QTest::addColumn<QString>("keys"); // characters; "|" waits 1001 ms, "!" waits exactly 1000 ms, "<" backspace
        QTest::addColumn<QString>("selected");
        // The first key alone selects 1 - Kinder; the second extends the text to 12 and moves the
        // choice on to the last numbered name.
        QTest::newRow("1 and 2 quickly") << "12"
                                         << "12 - Senioren";
        // After 1001 ms the typed text starts anew, so the 2 stands alone. After exactly 1000 ms,
        // in the next row, it still continues the 1.
        QTest::newRow("1, pause, 2") << "1|2"
                                     << "2 - Schüler";
        QTest::newRow("exactly a second still continues") << "1!2"
                                                          << "12 - Senioren";
        // With the last character deleted there is nothing to search for, and the choice goes to
        // the blank item instead of staying on 1 - Kinder.
        QTest::newRow("backspace to nothing") << "1<"
                                              << " ";
        // Both Schüler and Senioren begin with S; the first in item order wins.
        QTest::newRow("a letter finds the name") << "s"
                                                 << "2 - Schüler";
        QTest::newRow("a name typed whole") << "senioren"
                                            << "12 - Senioren";
        // Here mun finds MÜNCHEN, so accents are ignored when searching by name, unlike in the
        // duplicate check.
        QTest::newRow("a name ignoring accents") << "mun"
                                                 << "3 - MÜNCHEN";
        // The name 100 also begins with a 1, but a matching number comes before a matching name.
        QTest::newRow("a number before a name of digits") << "1"
                                                          << "1 - Kinder";
        // The choice moves with the keys: 1 gives 1 - Kinder, 10 gives 10 - J, and for 100 no
        // number is left, so the name of item 5 is found.
        QTest::newRow("a name of digits no number has") << "100"
                                                        << "5 - 100";
        QTest::newRow("a blank selects the blank item") << " "
                                                        << " ";
        QTest::newRow("umlaut ignoring case") << "3 - mü"
                                              << "3 - MÜNCHEN";
        QTest::newRow("underscore taken as it is") << "4 - A_"
                                                   << "4 - A_B";
        QTest::newRow("percent taken as it is") << "%"
                                                << "";
        // The text up to 5 - 1 has already selected the item; the percent sign then fits nothing,
        // and the last choice stays.
        QTest::newRow("no match keeps the choice") << "5 - 1%"
                                                   << "5 - 100";
    }
    void searchCombo()
    {
        QFETCH(QString, keys);
        QFETCH(QString, selected);
        QComboBox combo;
        combo.addItem(QStringLiteral(" "));
        const QStringList names{"Kinder", "Schüler", "MÜNCHEN", "A_B", "100", "F", "G", "H", "I", "J", "K", "Senioren"};
        for (int i = 0; i < names.size(); ++i)
            combo.addItem(QStringLiteral("%1 - %2").arg(i + 1).arg(names.at(i)));
        combo.addItem(QStringLiteral("13 - AxB"));
        // A combo box selects its first item by itself once one is added. Without this reset, the
        // row that expects no choice would see the blank item as chosen.
        combo.setCurrentIndex(-1);
        qint64 now = 1000000;
        // The clock is a lambda over now, so the loop below moves time on by adding to the
        // variable, and the limit can be hit to the millisecond without waiting.
        TSearchCombo search(&combo, [&now] { return now; });
        int emitted = 0;
        connect(&search, &TSearchCombo::ItemSelected, this, [&emitted] { ++emitted; });
        for (QChar c : keys) {
            if (c == QLatin1Char('|'))
                now += 1001;
            else if (c == QLatin1Char('!'))
                now += 1000;
            else
                search.ComboKeyPress(c == QLatin1Char('<') ? QChar(u'\b') : c);
        }
        QCOMPARE(combo.currentIndex() < 0 ? QString() : combo.currentText(), selected);
        // The signal must come exactly when something was chosen. The blank item counts as a
        // choice, as its text is a space and not empty.
        QCOMPARE(emitted > 0, !selected.isEmpty());
    }

    // Real key presses reach the search, not the combo's own first-letter search; leaving the
    // combo forgets what was typed.
    void searchComboKeys()
    {
        QComboBox combo;
        combo.addItems(
            {QStringLiteral(" "), QStringLiteral("1 - A"), QStringLiteral("2 - B"), QStringLiteral("12 - C")});
        // No clock is given here, so the search uses its own; the two simulated keys follow each
        // other well within the second.
        TSearchCombo search(&combo);
        QTest::keyClicks(&combo, QStringLiteral("12"));
        QCOMPARE(combo.currentText(), QStringLiteral("12 - C"));
        QCOMPARE(search.SearchText(), QStringLiteral("12"));
        // The event is sent straight to the combo, so the test does not depend on the window
        // system really moving the focus.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(&combo, &out);
        QVERIFY(search.SearchText().isEmpty());
        // If the old text had stayed, this key would make it 122, which fits no item, and the
        // choice would remain on 12 - C.
        QTest::keyClick(&combo, Qt::Key_2);
        QCOMPARE(combo.currentText(), QStringLiteral("2 - B"));
    }
};

QTEST_MAIN(TestTeilnehmerDaten)
#include "tst_teilnehmerdaten.moc"
