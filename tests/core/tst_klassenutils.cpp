// Class lookup, category names and the competition switches, on a competition file made by the
// schema code.
#include "core/KlassenUtils.h"

#include "core/BefehlsKontext.h"
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/LogFile.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Runs each test row on its own copy of a competition file. The file is built once in initTestCase
// and copied by init, so tests may rewrite, rename or drop tables without touching one another.
// The functions under test partly take their arguments directly and partly read the globals DM1,
// Bewerb, AppLog and LanguageId, so init publishes the fixture's objects there and cleanup
// withdraws them before they are destroyed. Class tests describe their table as a short string,
// which setClasses turns into records.
class TestKlassenUtils : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, unlike m_dir, which is made anew for each test row.
    QTemporaryDir m_template;
    std::unique_ptr<TempProgramDir> m_dir;
    std::unique_ptr<TDM1> m_dm;
    std::unique_ptr<TLogFile> m_log;
    std::unique_ptr<TBewerb> m_bewerb;

    // Goes through DM1 on every call, so it works only between init and cleanup.
    QSqlDatabase db() { return DM1->cxnBewerb(); }

    // "name:category:latest year;..." with "-" for NULL; replaces every class.
    void setClasses(const QString &classes)
    {
        // One transaction spans the delete and all inserts, so the old classes are swapped for the
        // new ones in one step.
        TDbTransaction tx(db());
        DbExec(db(), QStringLiteral("DELETE FROM tblKlasse"));
        // Skipping empty parts lets an empty string mean "no classes": the loop does not run and
        // the table stays empty.
        for (const QString &c : classes.split(u';', Qt::SkipEmptyParts)) {
            // An entry needs all three fields, since f[0] to f[2] are read by index below.
            // "O15:-:2015" gives a class with no category and the limit 2015.
            const QStringList f = c.split(u':');
            DbExec(db(), QStringLiteral("INSERT INTO tblKlasse (klname, geschlecht, bis_jahrgang) VALUES (?, ?, ?)"),
                   {f[0], f[1] == QLatin1String("-") ? QVariant() : QVariant(f[1]),
                    f[2] == QLatin1String("-") ? QVariant() : QVariant(f[2].toInt())});
        }
        tx.Commit();
    }

    // The name of the class FindKlasse gives, empty for 0.
    QString classOf(const QString &kategorie, int jahrgang, int currentYear)
    {
        // The id differs from file to file, so the tests compare class names and let an empty
        // string stand for "no class found".
        const int id = FindKlasse(db(), *Bewerb, kategorie, jahrgang, currentYear);
        if (id == 0)
            return QString();
        return DbScalar(db(), QStringLiteral("SELECT klname FROM tblKlasse WHERE id=?"), {id}).toString();
    }

    // Reads the log back from disk while m_log is still alive. An unreadable file gives an empty
    // string, which makes a contains() check fail.
    QString logText() const
    {
        QFile f(m_log->fileName());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QString templatePath() const { return QDir(m_template.path()).filePath(QStringLiteral("klassen.db")); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_template.isValid());
        CreateBwbTemplate(templatePath(), 2);
    }

    // Qt Test calls this before every data row, not just once per function. The order matters: the
    // directory must exist before the file is copied into it, and AppLog is set before the data
    // module opens the file, so that database errors have a log to go to.
    void init()
    {
        m_dir = std::make_unique<TempProgramDir>();
        QVERIFY(m_dir->isValid());
        const QString path = m_dir->file(QStringLiteral("klassen.db"));
        QVERIFY(QFile::copy(templatePath(), path));
        m_log = std::make_unique<TLogFile>(m_dir->file(QStringLiteral("LOGS/LOG01.txt")));
        AppLog = m_log.get();
        m_dm = std::make_unique<TDM1>();
        DM1 = m_dm.get();
        DM1->OpenBewerb(path);
        m_bewerb = std::make_unique<TBewerb>(false, quint8(2));
        // A precondition for the class tests: with klassenwertung off, FindKlasse gives 0 whatever
        // the table holds.
        QVERIFY(m_bewerb->klassenwertung);
        Bewerb = m_bewerb.get();
        LanguageId = 1031;
    }

    // Each global is cleared before its object is destroyed, so none is left dangling. The log
    // outlasts the data module, and the directory goes last because the open files lie in it.
    void cleanup()
    {
        // Some rows switch the language, and the global would otherwise carry over into the next
        // test.
        LanguageId = 1031;
        Bewerb = nullptr;
        m_bewerb.reset();
        DM1 = nullptr;
        m_dm.reset();
        AppLog = nullptr;
        m_log.reset();
        m_dir.reset();
    }

    // With 2024 as the current year, a completed year must lie before it, otherwise it drops back
    // a century: 23 becomes 2023, but 24 becomes 1924 and 30 becomes 1930.
    void completeBirthYear_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("expected");
        QTest::newRow("two digits, past") << 10 << 2010;
        QTest::newRow("two digits, would be future") << 30 << 1930;
        QTest::newRow("two digits, this year") << 24 << 1924;
        QTest::newRow("last year") << 23 << 2023;
        QTest::newRow("99") << 99 << 1999;
        QTest::newRow("zero") << 0 << 2000;
        // Three digits come out as their last two would: 924 gives 1924 like 24, and 105 gives
        // 2005 like 5.
        QTest::newRow("three digits") << 924 << 1924;
        QTest::newRow("three digits, past") << 105 << 2005;
        QTest::newRow("four digits") << 1987 << 1987;
        QTest::newRow("four digits, this year") << 2024 << 1924;
        QTest::newRow("four digits, future") << 2030 << 1930;
        // A negative number means that no year is known and gives 0, whereas 0 itself is a valid
        // short form of 2000.
        QTest::newRow("negative") << -1 << 0;
    }
    void completeBirthYear()
    {
        QFETCH(int, year);
        QFETCH(int, expected);
        // The current year is passed in, so the expected values do not age with the clock.
        QCOMPARE(CompleteBirthYear(year, 2024), expected);
    }

    void findKlasse_data()
    {
        QTest::addColumn<QString>("classes");
        QTest::addColumn<QString>("kategorie");
        QTest::addColumn<int>("jahrgang");
        QTest::addColumn<QString>("expected"); // class name; empty: 0
        // W classes with and without a limit, open classes of both sorts and one M class. For W
        // and 2010, M10 has the nearest limit but belongs to another category, so W12 wins. For
        // 2013 only O15 still has a fitting limit and comes before the unlimited Wx. For 2016
        // every limit is passed, and Wx comes before Ox.
        const QString all = QStringLiteral("W08:W:2008;W12:W:2012;Wx:W:-;O15:-:2015;Ox:-:-;M10:M:2010");
        QTest::newRow("lowest latest year not before") << all << "W" << 2010 << "W12";
        QTest::newRow("latest year itself") << all << "W" << 2008 << "W08";
        // The year is completed before the comparison: 10 becomes 2010, which is past W08 and
        // inside W12.
        QTest::newRow("two-digit year") << all << "W" << 10 << "W12";
        QTest::newRow("two digits into last century") << all << "W" << 30 << "W08";
        QTest::newRow("three digits") << all << "W" << 924 << "W08";
        // 2024 is the current year, so it turns into 1924 and falls under the lowest limit, W08.
        QTest::newRow("this year moves back") << all << "W" << 2024 << "W08";
        QTest::newRow("year 0 is 2000") << all << "W" << 0 << "W08";
        // Without a year no limit can be checked, so W08 to W12 are left out. Comparing a plain 0
        // with the limits would wrongly give W08.
        QTest::newRow("no year: classes without limit") << all << "W" << -1 << "Wx";
        QTest::newRow("lower-case code") << all << "w" << 2010 << "W12";
        QTest::newRow("only the first character counts") << all << "Wxyz" << 2010 << "W12";
        QTest::newRow("open class with limit") << all << "W" << 2013 << "O15";
        QTest::newRow("category class without limit") << all << "W" << 2016 << "Wx";
        QTest::newRow("no category class left: open class") << all << "M" << 2016 << "Ox";
        // D has no class of its own in the list, so the open classes decide, just as for a code
        // that does not exist.
        QTest::newRow("known category without classes") << all << "D" << 2010 << "O15";
        QTest::newRow("unknown category") << all << "X" << 2010 << "O15";
        QTest::newRow("unknown category, no year") << all << "X" << -1 << "Ox";
        QTest::newRow("empty category") << all << "" << 2010 << "O15";
        // A quote counts as one more unknown code and must not disturb the query.
        QTest::newRow("quote as category") << all << "'" << 2010 << "O15";
        QTest::newRow("open class for a category") << "O15:-:2015"
                                                   << "W" << 2010 << "O15";
        // Both limits lie before 2016 and there is no class without a limit to fall back on, so
        // the id is 0.
        QTest::newRow("nothing fits") << "W08:W:2008;O15:-:2015"
                                      << "W" << 2016 << "";
        QTest::newRow("no classes") << ""
                                    << "W" << 2010 << "";
    }
    void findKlasse()
    {
        QFETCH(QString, classes);
        QFETCH(QString, kategorie);
        QFETCH(int, jahrgang);
        QFETCH(QString, expected);
        setClasses(classes);
        QCOMPARE(classOf(kategorie, jahrgang, 2024), expected);
    }

    void findKlasseWithoutClassEvaluation()
    {
        setClasses(QStringLiteral("Ox:-:-"));
        // Ox would take anyone, so a 0 can only come from the switch.
        Bewerb->klassenwertung = false;
        QCOMPARE(FindKlasse(db(), *Bewerb, QStringLiteral("W"), 2010), 0);
    }

    // One search serves a whole loop: it sees what the caller writes between two finds and
    // holds no rows open that would stand in the way of the caller's changes.
    void klassenSucheOverALoop()
    {
        setClasses(QStringLiteral("W10:W:2010;O15:-:2015"));
        TKlassenSuche suche(db(), *Bewerb, 2024);
        // Looks up the name by id. It is of no use for an id of 0, which is why the checks for
        // "not found" compare the id itself.
        const auto name = [this](int id) {
            return DbScalar(db(), QStringLiteral("SELECT klname FROM tblKlasse WHERE id=?"), {id}).toString();
        };
        QCOMPARE(name(suche.Find(QStringLiteral("W"), 2008)), QStringLiteral("W10"));
        QCOMPARE(name(suche.Find(QStringLiteral("Q"), 2008)), QStringLiteral("O15"));
        // The table is replaced while the search object lives on. The next find for 2008 must give
        // the new W08, whose limit is the year itself, and no longer W10.
        setClasses(QStringLiteral("W08:W:2008;W10:W:2010"));
        QCOMPARE(name(suche.Find(QStringLiteral("W"), 2008)), QStringLiteral("W08"));
        // The new list has no open class, so the category that found O15 before now gets nothing.
        QCOMPARE(suche.Find(QStringLiteral("Q"), 2008), 0);
        // Dropping the table is the hardest test for rows still held open, and it also makes the
        // next find fail. A failed query gives 0 just like a search without a match; only the log
        // entry tells them apart.
        DbExec(db(), QStringLiteral("DROP TABLE tblKlasse"));
        QCOMPARE(suche.Find(QStringLiteral("W"), 2008), 0);
        QVERIFY(logText().contains(QStringLiteral("DB-Error (FindKlasse): ")));
    }

    void findKlasseDatabaseError()
    {
        // Takes the table away under its name, so the very first query of a fresh search fails,
        // not one that has already worked. Only this test's copy of the file is changed.
        DbExec(db(), QStringLiteral("ALTER TABLE tblKlasse RENAME TO tblKlasseWeg"));
        QCOMPARE(FindKlasse(db(), *Bewerb, QStringLiteral("W"), 2010), 0);
        QVERIFY(logText().contains(QStringLiteral("DB-Error (FindKlasse): ")));
    }

    void kategorieName_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ladies") << "W"
                                << "Damen";
        QTest::newRow("lower case") << "h"
                                    << "Herren 2";
        QTest::newRow("group") << "7"
                               << "G7";
        QTest::newRow("no such category") << "X"
                                          << "???";
        QTest::newRow("empty") << ""
                               << "???";
        QTest::newRow("quote") << "'"
                               << "???";
        // The record exists but has no name, which gives an empty string. The question marks are
        // kept for codes without a record.
        QTest::newRow("name NULL") << "Z"
                                   << "";
    }
    void kategorieName()
    {
        QFETCH(QString, code);
        QFETCH(QString, expected);
        // Can run for every row without a duplicate Z, because init supplies a fresh copy of the
        // file each time.
        DbExec(db(), QStringLiteral("INSERT INTO tblKategorie (kat, kname, sortpos) VALUES ('Z', NULL, 99)"));
        QCOMPARE(KategorieName(db(), code), expected);
    }

    void kategorieNameWithoutFile()
    {
        // Taken before closing, because the call below is to get a handle whose connection has
        // been shut. DM1 is then pointed at a file that does not exist, so no category can be
        // read.
        const QSqlDatabase closed = db();
        DM1->CloseBewerb();
        DM1->SetBewerbFile(m_dir->file(QStringLiteral("fehlt.db")));
        QCOMPARE(KategorieName(closed, QStringLiteral("W")), QStringLiteral("???"));
    }

    void renameSchuelerCategories()
    {
        // Three edge cases: a name with both words, one with the same word twice, and one in lower
        // case.
        DbExec(db(),
               QStringLiteral("INSERT INTO tblKategorie (kat, kname, sortpos) VALUES "
                              "('Y', 'Damen und Herren', 20), ('Z', 'Herren-Herren', 21), ('Q', 'damen', 22)"));
        // The full table sorted by code, so a category that is changed by mistake shows up too.
        // "Herren-Herren" has both places replaced, while "damen" stays because the match is
        // case-sensitive.
        const QStringList expected = {QStringLiteral("0=G0"),         QStringLiteral("1=G1"),
                                      QStringLiteral("2=G2"),         QStringLiteral("3=G3"),
                                      QStringLiteral("4=G4"),         QStringLiteral("5=G5"),
                                      QStringLiteral("6=G6"),         QStringLiteral("7=G7"),
                                      QStringLiteral("8=G8"),         QStringLiteral("9=G9"),
                                      QStringLiteral("D=Mädchen 2"),  QStringLiteral("H=Buben 2"),
                                      QStringLiteral("M=Buben"),      QStringLiteral("Q=damen"),
                                      QStringLiteral("W=Mädchen"),    QStringLiteral("Y=Mädchen und Herren"),
                                      QStringLiteral("Z=Buben-Buben")};
        auto names = [this] {
            QStringList out;
            QSqlQuery q = DbExec(db(), QStringLiteral("SELECT kat, kname FROM tblKategorie ORDER BY kat"));
            while (q.next())
                out << q.value(0).toString() + u'=' + q.value(1).toString();
            return out;
        };
        RenameSchuelerCategories(db());
        QCOMPARE(names(), expected);
        // Only a name without "Damen" has its "Herren" replaced, so a second run goes on there.
        RenameSchuelerCategories(db());
        QStringList again = expected;
        // "Mädchen und Herren" no longer contains "Damen", so this time its "Herren" becomes
        // "Buben". No other name changes in the second run.
        again.replace(again.indexOf(QStringLiteral("Y=Mädchen und Herren")), QStringLiteral("Y=Mädchen und Buben"));
        QCOMPARE(names(), again);
    }

    // Types 3 and 8 stand just outside the range 4 to 7 that counts as schoolchildren. Language
    // 3079 is Austrian German and switches the German wording off, while Swiss German, 2055, keeps
    // it.
    void austrianAndSchueler_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("typ");
        QTest::addColumn<bool>("austrian");
        QTest::addColumn<bool>("schuelerGerman");
        QTest::newRow("German, general") << 1031 << 3 << false << false;
        QTest::newRow("German, schoolchildren") << 1031 << 4 << false << true;
        QTest::newRow("German, best run") << 1031 << 7 << false << true;
        QTest::newRow("German, club") << 1031 << 8 << false << false;
        QTest::newRow("Austrian, schoolchildren") << 3079 << 5 << true << false;
        QTest::newRow("Swiss, schoolchildren") << 2055 << 6 << false << true;
    }
    void austrianAndSchueler()
    {
        QFETCH(int, language);
        QFETCH(int, typ);
        QFETCH(bool, austrian);
        QFETCH(bool, schuelerGerman);
        // Both functions take the language from the global; the type comes from the competition
        // handed over.
        LanguageId = language;
        QCOMPARE(IsAustrian(), austrian);
        QCOMPARE(IsSchuelerGerman(TBewerb(false, quint8(typ))), schuelerGerman);
    }

    // Teams take the club's place only when team scoring is on, the club field is off and the type
    // is neither 0 nor 1.
    void mannschaftStattVerein_data()
    {
        QTest::addColumn<int>("typ");
        QTest::addColumn<bool>("mannschaft");
        QTest::addColumn<bool>("verein");
        QTest::addColumn<bool>("expected");
        QTest::newRow("association, teams, no club") << 2 << true << false << true;
        QTest::newRow("club race, teams, no club") << 8 << true << false << true;
        QTest::newRow("club field on") << 2 << true << true << false;
        QTest::newRow("no teams") << 2 << false << false << false;
        QTest::newRow("FIS ladies") << 0 << true << false << false;
        QTest::newRow("FIS men") << 1 << true << false << false;
    }
    void mannschaftStattVerein()
    {
        QFETCH(int, typ);
        QFETCH(bool, mannschaft);
        QFETCH(bool, verein);
        QFETCH(bool, expected);
        TBewerb b(false, quint8(typ));
        b.mannschaftswertung = mannschaft;
        b.verein_aktiv = verein;
        {
            // Bewerb points to b only inside this block. The check after it expects false again,
            // since the fixture's competition is back in place.
            const TPointTo open(Bewerb, &b);
            QCOMPARE(MannschaftStattVerein(Bewerb), expected);
        }
        QVERIFY(!MannschaftStattVerein(Bewerb));
    }

    // The flag alone is enough for descending order. Without it, only Austrian schoolchildren
    // types 4 and 5 sort that way; type 6 and the German type 4 stay ascending.
    void punkteSort_data()
    {
        QTest::addColumn<bool>("flag");
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("typ");
        QTest::addColumn<bool>("absteigend");
        QTest::newRow("off") << false << 1031 << 4 << false;
        QTest::newRow("on") << true << 1031 << 2 << true;
        QTest::newRow("Austrian schoolchildren with points") << false << 3079 << 4 << true;
        QTest::newRow("Austrian schoolchildren without points") << false << 3079 << 5 << true;
        QTest::newRow("Austrian best run") << false << 3079 << 6 << false;
        QTest::newRow("Austrian general") << false << 3079 << 2 << false;
        QTest::newRow("on, Austrian FIS") << true << 3079 << 0 << true;
    }
    void punkteSort()
    {
        QFETCH(bool, flag);
        QFETCH(int, language);
        QFETCH(int, typ);
        QFETCH(bool, absteigend);
        LanguageId = language;
        TBewerb b(false, quint8(typ));
        // Must come before CurrentBefehlsKontext(), which is to pick up b, and after b, so that
        // the pointer is put back before b is destroyed.
        const TPointTo open(Bewerb, &b);
        QCOMPARE(PunkteAbsteigend(CurrentBefehlsKontext(), flag), absteigend);
        // The suffix is meant to be appended to an ORDER BY column, hence the blanks around DESC.
        // Ascending is SQL's default and needs no word.
        QCOMPARE(PunkteSortSuffix(CurrentBefehlsKontext(), flag), absteigend ? QStringLiteral(" DESC ") : QString());
    }
};

// No window system is needed, as nothing here draws or measures text.
QTEST_GUILESS_MAIN(TestKlassenUtils)
#include "tst_klassenutils.moc"
