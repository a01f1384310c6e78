// The name and points lists of participant entry: which list a competition gets, narrowing while
// typing, type-ahead and the take-over of a person with class and points.
#include "registration/Namensliste.h"
#include "registration/NamenslisteView.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/LogFile.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <map>
#include <memory>

// Test data columns are stored by meta type, so the enumeration must be declared before addColumn
// and QFETCH use it.
Q_DECLARE_METATYPE(TNamenslisteQuelle)

namespace {

// Templates and the empty master database are made once per test program.
QString Vorlage(int typ)
{
    // Being static, the directory lasts until the program ends, and the templates in it can serve
    // all fixtures.
    static QTemporaryDir dir;
    // The key is the file name and not the type, so types that share a template also share the one
    // file made for it.
    static std::map<QString, QString> made;
    const QString name = TemplateFileName(typ);
    auto it = made.find(name);
    if (it == made.end()) {
        const QString path = QDir(dir.path()).filePath(name);
        CreateBwbTemplate(path, TemplateTyp(name));
        it = made.emplace(name, path).first;
    }
    return it->second;
}

// The file itself is the mark that it was already made. The directory is new for each run of the
// program, so a file found there cannot come from an earlier run.
QString LeereStammdaten()
{
    static QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("STAMMDAT.db"));
    if (!QFile::exists(path))
        CreateStammdatIfMissing(path);
    return path;
}

// QFile::copy does not overwrite, so the target must not exist yet. A failed QVERIFY records the
// failure but leaves only this function; the caller carries on.
void Kopie(const QString &from, const QString &to)
{
    QVERIFY(QFile::copy(from, to));
    // The copy takes over the permissions of its source, and the tests need to write to it.
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

// An open competition of a type (classes ranked, birth years recorded) with the data module on it
// and on a master database of its own.
class TFixture {
public:
    // Both databases are copies, so a test may drop tables without harm to the next one. Log, data
    // module and their global pointers are set up before the databases are opened, so that the
    // opening already finds them. The competition comes last, as it needs only the type.
    explicit TFixture(int typ)
    {
        Kopie(LeereStammdaten(), dir.file(QStringLiteral("STAMMDAT.db")));
        Kopie(Vorlage(typ), dir.file(QStringLiteral("bewerb.db")));
        log = std::make_unique<TLogFile>(dir.file(QStringLiteral("LOGS/LOG01.txt")));
        AppLog = log.get();
        dm = std::make_unique<TDM1>();
        DM1 = dm.get();
        DM1->OpenStammdat(dir.file(QStringLiteral("STAMMDAT.db")));
        DM1->OpenBewerb(dir.file(QStringLiteral("bewerb.db")));
        bewerb = std::make_unique<TBewerb>(false, quint8(typ));
        bewerb->klassenwertung = bewerb->jahrgang_aktiv = bewerb->verein_aktiv = true;
        Bewerb = bewerb.get();
        LanguageId = 1031;
    }
    // The globals are cleared before the objects they point to are destroyed. The members then go
    // in reverse order of declaration: the data module before the log, and the directory with the
    // database files last.
    ~TFixture()
    {
        Bewerb = nullptr;
        DM1 = nullptr;
        AppLog = nullptr;
    }

    QSqlDatabase stm() const { return DM1->cxnStammdat(); }
    void stmExec(const QString &sql, const QVariantList &binds = {}) const { DbExec(stm(), sql, binds); }
    // Returns the id of the new class as the highest one in the table, which holds as long as ids
    // rise with each insertion. A null geschlecht makes a class without category, a null bis one
    // without year limit.
    int klasse(const QString &name, const QVariant &geschlecht, const QVariant &bis) const
    {
        DbExec(DM1->cxnBewerb(),
               QStringLiteral("INSERT INTO tblKlasse (klname, geschlecht, bis_jahrgang) VALUES (?,?,?)"),
               {name, geschlecht, bis});
        return DbScalar(DM1->cxnBewerb(), QStringLiteral("SELECT MAX(id) FROM tblKlasse")).toInt();
    }
    // typ is the number of the points list, not the type of the competition: a competition of type
    // 2 reads the rows stored here under 0.
    void rkb(int typ, const QString &code, const QString &nachname, const QString &vorname, const QString &verein,
             const QVariant &geschlecht, int jahrgang, double punkte) const
    {
        stmExec(QStringLiteral("INSERT INTO tblRKBPunkte (typ, code, nachname, vorname, verein, geschlecht, jahrgang, "
                               "punkte) VALUES (?,?,?,?,?,?,?,?)"),
                {typ, code, nachname, vorname, verein, geschlecht, jahrgang, punkte});
    }

    TempProgramDir dir;
    ScriptedAnswerer answers;
    std::unique_ptr<TLogFile> log;
    std::unique_ptr<TDM1> dm;
    std::unique_ptr<TBewerb> bewerb;
};

TNamenPerson Person(const QString &nachname, const QString &vorname, const QString &code = QString())
{
    TNamenPerson p;
    p.nachname = nachname;
    p.vorname = vorname;
    p.code = code;
    return p;
}

// A small list in the order the database gives it.
std::vector<TNamenPerson> KleineListe()
{
    // The type-ahead tests rely on these positions, MÜLLER being rows 2 and 3. The codes of the
    // two Müllers differ only by a ninth character, which tells a whole-code search from a search
    // by beginning.
    return {Person(QStringLiteral("ABELE"), QStringLiteral("Eva"), QStringLiteral("0311111A")),
            Person(QStringLiteral("MEIER"), QStringLiteral("Max"), QStringLiteral("0322222B")),
            Person(QStringLiteral("MÜLLER"), QStringLiteral("Anna"), QStringLiteral("0312345A")),
            Person(QStringLiteral("MÜLLER"), QStringLiteral("Hans"), QStringLiteral("0312345AB")),
            Person(QStringLiteral("MÜLLNER"), QStringLiteral("Eva"), QStringLiteral("1200001C")),
            Person(QStringLiteral("O'NEIL"), QStringLiteral("Sean"), QStringLiteral("0333333D")),
            Person(QStringLiteral("STRAßER"), QStringLiteral("Jörg"), QStringLiteral("0344444E"))};
}

// Characters as typed, umlauts included (QTest::keyClicks takes Latin-1 only).
void Tippen(QWidget *w, const QString &text)
{
    // The key code comes from the upper-case letter, while the text of the event carries the
    // letter as typed.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

// Goes by the rows left after narrowing, not by the whole list, so Filtern has to be called first.
QStringList Captions(const TNamensliste &l)
{
    QStringList out;
    for (int i = 0; i < l.Anzahl(); ++i)
        out << l.Person(i).Caption();
    return out;
}

} // namespace

class TestNamensliste : public QObject {
    Q_OBJECT

private slots:
    void listeFuerTyp_data();
    void listeFuerTyp();
    void titel();
    void filtern_data();
    void filtern();
    void typeAhead_data();
    void typeAhead();
    void uebernahmeZeile();
    void einzigeGenaue_data();
    void einzigeGenaue();
    void muellerMitKlasseUndPunkten();
    void fisDamen();
    void verbandAusCode_data();
    void verbandAusCode();
    void lokaleUndAlternativListe();
    void klasseOhneJahrgang();
    void viewTastenUndDoppelklick();
    void viewOeffnenFehler();
    void viewGrosseListe();
    void ordnungWieDieDatenbank();
    void cacheFolgtDerStammdatenbank_data();
    void cacheFolgtDerStammdatenbank();
};

void TestNamensliste::listeFuerTyp_data()
{
    QTest::addColumn<int>("typ");
    QTest::addColumn<bool>("alternativ");
    QTest::addColumn<TNamenslisteQuelle>("quelle");
    QTest::addColumn<int>("versionTyp");
    QTest::addColumn<bool>("nation");
    QTest::addColumn<int>("codeLaenge");

    using Q = TNamenslisteQuelle;
    // The alternative flag is set in some of the FIS and RKB rows and must have no effect there.
    // It decides between two lists only for the club and luge types further down.
    QTest::newRow("FIS Damen") << 0 << true << Q::FISDamen << 0 << true << 7;
    QTest::newRow("FIS Herren") << 1 << false << Q::FISHerren << 1 << true << 7;
    QTest::newRow("RKB allgemein mit Punkten") << 2 << true << Q::RKBAllgemein << 3 << false << 8;
    QTest::newRow("RKB allgemein ohne Punkte") << 3 << false << Q::RKBAllgemein << 3 << false << 8;
    QTest::newRow("Schüler") << 4 << false << Q::RKBSchueler << 4 << false << 8;
    QTest::newRow("bester Durchgang") << 7 << true << Q::RKBSchueler << 4 << false << 8;
    // -1 stands for a list that has no version to look up.
    QTest::newRow("Verein, lokale Liste") << 8 << false << Q::Lokal << -1 << false << 9;
    QTest::newRow("Verein, Alternativliste") << 8 << true << Q::Alternativ << 8 << false << 9;
    // Type 11 reads the same version row, 8, as type 8 does.
    QTest::newRow("Rodeln, Alternativliste") << 11 << true << Q::Alternativ << 8 << false << 9;
    QTest::newRow("Rodeln, lokale Liste") << 10 << false << Q::Lokal << -1 << false << 9;
}

void TestNamensliste::listeFuerTyp()
{
    QFETCH(int, typ);
    QFETCH(bool, alternativ);
    const TNamenslisteArt a = NamenslisteFuer(typ, alternativ);
    QFETCH(TNamenslisteQuelle, quelle);
    QCOMPARE(a.quelle, quelle);
    QTEST(a.versionTyp, "versionTyp");
    QTEST(a.nationSpalte, "nation");
    QTEST(NamenslisteCodeLaenge(typ), "codeLaenge");
}

// The master database already comes with the version rows, so an UPDATE is enough. While the
// version is empty, the title has no brackets at all instead of an empty pair.
void TestNamensliste::titel()
{
    TFixture f(3);
    const TNamenslisteArt rkb = NamenslisteFuer(3, false);
    // The version row exists but holds no version yet.
    QCOMPARE(NamenslisteTitel(f.stm(), rkb), QStringLiteral("&Namensliste"));
    f.stmExec(QStringLiteral("UPDATE tblListenVersion SET version=? WHERE typ=3"), {QStringLiteral("RKB 2024/25")});
    QCOMPARE(NamenslisteTitel(f.stm(), rkb), QStringLiteral("&Namensliste (RKB 2024/25)"));
    // A version text is data, not a format.
    f.stmExec(QStringLiteral("UPDATE tblListenVersion SET version=? WHERE typ=8"), {QStringLiteral("100%s")});
    QCOMPARE(NamenslisteTitel(f.stm(), NamenslisteFuer(8, true)), QStringLiteral("&Namensliste (100%s)"));
    // The local name list reads no version.
    QCOMPARE(NamenslisteTitel(f.stm(), NamenslisteFuer(8, false)), QStringLiteral("Lokale &Namensliste"));
}

// The three inputs narrow together, and an empty one does not restrict. Names are compared by
// their beginning, without regard to case.
void TestNamensliste::filtern_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("nachname");
    QTest::addColumn<QString>("vorname");
    QTest::addColumn<QStringList>("erwartet");

    const QStringList alle = {"ABELE, Eva",   "MEIER, Max",   "MÜLLER, Anna", "MÜLLER, Hans",
                              "MÜLLNER, Eva", "O'NEIL, Sean", "STRAßER, Jörg"};
    QTest::newRow("nichts getippt") << ""
                                    << ""
                                    << "" << alle;
    QTest::newRow("mü findet MÜLLER") << ""
                                      << "mü"
                                      << "" << QStringList{"MÜLLER, Anna", "MÜLLER, Hans", "MÜLLNER, Eva"};
    QTest::newRow("Leerzeichen zählen nicht") << "  "
                                              << " müll "
                                              << "" << QStringList{"MÜLLER, Anna", "MÜLLER, Hans", "MÜLLNER, Eva"};
    QTest::newRow("Vorname engt ein") << ""
                                      << "MÜLLER"
                                      << "h" << QStringList{"MÜLLER, Hans"};
    QTest::newRow("Vorname allein") << ""
                                    << ""
                                    << "EVA" << QStringList{"ABELE, Eva", "MÜLLNER, Eva"};
    // Four characters are still a beginning, so both 0312345A and 0312345AB are found.
    QTest::newRow("Codeanfang") << "0312"
                                << ""
                                << "" << QStringList{"MÜLLER, Anna", "MÜLLER, Hans"};
    // Eight characters are the whole code of the association types: no longer a prefix.
    QTest::newRow("ganzer Code") << "0312345a"
                                 << ""
                                 << "" << QStringList{"MÜLLER, Anna"};
    // Four people have a surname in M, but the code of MÜLLNER starts with 12 and drops out.
    QTest::newRow("Code und Name") << "03"
                                   << "m"
                                   << "" << QStringList{"MEIER, Max", "MÜLLER, Anna", "MÜLLER, Hans"};
    QTest::newRow("ß wie ss") << ""
                              << "strass"
                              << "" << QStringList{"STRAßER, Jörg"};
    QTest::newRow("Apostroph") << ""
                               << "o'n"
                               << "" << QStringList{"O'NEIL, Sean"};
    QTest::newRow("% ist kein Platzhalter") << ""
                                            << "%"
                                            << "" << QStringList{};
    // Taken as an SQL placeholder, the underscore would bring up MEIER and the Müllers. The input
    // is compared as plain text.
    QTest::newRow("_ ist kein Platzhalter") << ""
                                            << "M_"
                                            << "" << QStringList{};
    QTest::newRow("* ist kein Platzhalter") << ""
                                            << "*"
                                            << "" << QStringList{};
    QTest::newRow("nichts passt") << ""
                                  << "X"
                                  << "" << QStringList{};
}

void TestNamensliste::filtern()
{
    QFETCH(QString, code);
    QFETCH(QString, nachname);
    QFETCH(QString, vorname);
    TNamensliste l;
    l.Setzen(KleineListe(), NamenslisteFuer(3, false));
    QCOMPARE(l.Anzahl(), 0); // no rows before the first narrowing
    l.Filtern(code, nachname, vorname, NamenslisteCodeLaenge(3));
    QTEST(Captions(l), "erwartet");
    // The total counts the whole list, whatever narrowing has left of it.
    QCOMPARE(l.Gesamt(), 7);
}

// The surname narrows the list first, then the text is looked for in the captions. The expected
// number is a row of the narrowed list, -1 if nothing fits.
void TestNamensliste::typeAhead_data()
{
    QTest::addColumn<QString>("nachname");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("zeile");

    QTest::newRow("erster Müller") << ""
                                   << "mü" << 2;
    // The search runs over the whole caption including comma and blank, so the h passes over Anna
    // in row 2 and finds Hans in row 3.
    QTest::newRow("über das Komma") << ""
                                    << "müller, h" << 3;
    QTest::newRow("MÜLLN") << ""
                           << "MÜLLN" << 4;
    QTest::newRow("nicht vorhanden") << ""
                                     << "x" << -1;
    // An empty text finds nothing, although every caption would begin with it.
    QTest::newRow("leer") << ""
                          << "" << -1;
    // MEIER is row 1 of the whole list but row 0 once ABELE has been narrowed away.
    QTest::newRow("in der engeren Liste") << "m"
                                          << "meier" << 0;
}

void TestNamensliste::typeAhead()
{
    QFETCH(QString, nachname);
    QFETCH(QString, text);
    TNamensliste l;
    l.Setzen(KleineListe(), NamenslisteFuer(3, false));
    l.Filtern(QString(), nachname, QString(), 8);
    QTEST(l.SucheCaption(text), "zeile");
}

void TestNamensliste::uebernahmeZeile()
{
    TNamensliste l;
    l.Setzen(KleineListe(), NamenslisteFuer(3, false));
    // Three rows are left, 0 to 2, which makes 3 the first row number that no longer exists.
    l.Filtern(QString(), QStringLiteral("mü"), QString(), 8);
    QCOMPARE(l.UebernahmeZeile(-1), -1); // several rows, none selected: nothing
    QCOMPARE(l.UebernahmeZeile(1), 1);
    QCOMPARE(l.UebernahmeZeile(3), -1); // a selection the list no longer has
    l.Filtern(QString(), QStringLiteral("müllner"), QString(), 8);
    QCOMPARE(l.UebernahmeZeile(-1), 0); // the only one
    l.Filtern(QString(), QStringLiteral("x"), QString(), 8);
    QCOMPARE(l.UebernahmeZeile(-1), -1);
    // With no rows left, even a selected row 0 must not be taken.
    QCOMPARE(l.UebernahmeZeile(0), -1);
}

void TestNamensliste::einzigeGenaue_data()
{
    QTest::addColumn<QString>("nachname");
    QTest::addColumn<QString>("vorname");
    QTest::addColumn<QString>("person"); // caption of the row chosen, empty: none
    // Narrowing by beginnings leaves MAIER and MAIERHOFER. Only MAIER equals the typed surname in
    // full, so the choice is still clear.
    QTest::newRow("beside a longer surname") << "maier"
                                             << "Hans"
                                             << "MAIER, Hans";
    QTest::newRow("beside a longer first name") << "MÜLLER"
                                                << "hans"
                                                << "MÜLLER, Hans";
    QTest::newRow("accents folded") << "muller"
                                    << "HANS"
                                    << "MÜLLER, Hans";
    QTest::newRow("blanks around") << " maierhofer "
                                   << "hans "
                                   << "MAIERHOFER, Hans";
    // Two people of the same name differ only in their code. Neither may be chosen for the user,
    // so the answer is none.
    QTest::newRow("two alike") << "huber"
                               << "Eva"
                               << "";
    QTest::newRow("first name missing") << "maier"
                                        << ""
                                        << "";
    // MAIER and MAIERHOFER both begin with the typed text, but neither is equal to it.
    QTest::newRow("only a beginning") << "mai"
                                      << "hans"
                                      << "";
}

void TestNamensliste::einzigeGenaue()
{
    QFETCH(QString, nachname);
    QFETCH(QString, vorname);
    QFETCH(QString, person);
    TNamensliste l;
    l.Setzen({Person(QStringLiteral("HUBER"), QStringLiteral("Eva"), QStringLiteral("1")),
              Person(QStringLiteral("HUBER"), QStringLiteral("Eva"), QStringLiteral("2")),
              Person(QStringLiteral("MAIER"), QStringLiteral("Hans")),
              Person(QStringLiteral("MAIERHOFER"), QStringLiteral("Hans")),
              Person(QStringLiteral("MÜLLER"), QStringLiteral("Hans")),
              Person(QStringLiteral("MÜLLER"), QStringLiteral("Hansjörg"))},
             NamenslisteFuer(3, false));
    l.Filtern(QString(), nachname, vorname, 8);
    // The row number refers to the narrowed list, so it must be used before Filtern is called
    // again.
    const int zeile = l.EinzigeGenaue(nachname, vorname);
    QCOMPARE(zeile >= 0 ? l.Person(zeile).Caption() : QString(), person);
}

// Typing "mü" in the surname finds the Müllers of the association list; taking one over brings
// her class by category and birth year, her points in every discipline and her association.
void TestNamensliste::muellerMitKlasseUndPunkten()
{
    TFixture f(2);
    f.stmExec(QStringLiteral(
        "INSERT INTO tblVG (id, abkz, vgname) VALUES (3, 'OBB', 'Oberbayern'), (12, 'SCH', 'Schwaben')"));
    // The rows are stored out of alphabetical order, so the captions compared below also show that
    // the list is sorted.
    f.rkb(0, QStringLiteral("1200001C"), QStringLiteral("MÜLLNER"), QStringLiteral("Eva"), QStringLiteral("TSV Au"),
          "W", 2009, 45.5);
    f.rkb(0, QStringLiteral("0312345A"), QStringLiteral("MÜLLER"), QStringLiteral("Anna"),
          QStringLiteral("SC Oberdorf"), "W", 2010, 12.34);
    f.rkb(0, QStringLiteral("0322222B"), QStringLiteral("MEIER"), QStringLiteral("Max"), QStringLiteral("SC Oberdorf"),
          "M", 2008, 20.0);
    f.rkb(1, QStringLiteral("0399999Z"), QStringLiteral("MÜHLBAUER"), QStringLiteral("Kind"), QStringLiteral("SC X"),
          "W", 2015, 1.0);
    f.klasse(QStringLiteral("Damen Jugend"), "W", 2012);
    // Anna was born in 2010, which is exactly the limit of this class. It must win over Damen
    // Jugend with 2012, although that was stored first; Herren 2010 is ruled out by its category.
    const int damen = f.klasse(QStringLiteral("Damen 2010"), "W", 2010);
    f.klasse(QStringLiteral("Herren 2010"), "M", 2010);
    f.klasse(QStringLiteral("Allgemein"), QVariant(), QVariant());

    TNamensliste l;
    l.Laden(f.stm(), NamenslisteFuer(f.bewerb->typ, false));
    QCOMPARE(l.Gesamt(), 3); // the schoolchildren list is another list
    l.Filtern(QString(), QStringLiteral("mü"), QString(), NamenslisteCodeLaenge(2));
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    QCOMPARE(Captions(l), (QStringList{"MÜLLER, Anna", "MÜLLNER, Eva"}));

    // The record is filled beforehand to tell two kinds of field apart: start number, team and
    // active flags must survive the take-over, while class 99 must be replaced by the one found.
    TTeilnehmerDaten rec;
    rec.id = 7;
    rec.startnr = 21;
    rec.mannschaft = 4;
    rec.aktiv = {true, false, true, true, false, false};
    rec.klasse = 99;
    UebernimmPerson(l.Person(l.UebernahmeZeile(0)), *f.bewerb, DM1->cxnBewerb(), f.stm(), false, rec);

    QCOMPARE(rec.nachname, QStringLiteral("MÜLLER"));
    QCOMPARE(rec.vorname, QStringLiteral("Anna"));
    QCOMPARE(rec.code, QStringLiteral("0312345A"));
    QCOMPARE(rec.sex, QStringLiteral("W"));
    QCOMPARE(rec.verein, QStringLiteral("SC Oberdorf"));
    QCOMPARE(rec.nation, QStringLiteral("OBB")); // association 03 from the code
    QCOMPARE(rec.jahrgang, 2010);
    QCOMPARE(rec.klasse, damen);
    // The list holds a single points value per person, and it goes into all six disciplines.
    for (double p : rec.punkte)
        QCOMPARE(p, 12.34);
    QCOMPARE(rec.pktesc, 12.34);
    // What the list does not own stays.
    QCOMPARE(rec.id, 7);
    QCOMPARE(rec.startnr, 21);
    QCOMPARE(rec.mannschaft, 4);
    QCOMPARE(rec.aktiv, (std::array<bool, 6>{true, false, true, true, false, false}));

    // A failed association lookup takes nothing over.
    f.stmExec(QStringLiteral("DROP TABLE tblVG"));
    // Row 1 is MÜLLNER and rec still holds MÜLLER, so even a partly done take-over would show as a
    // difference.
    const TTeilnehmerDaten vorher = rec;
    QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                             UebernimmPerson(l.Person(1), *f.bewerb, DM1->cxnBewerb(), f.stm(), false, rec));
    QVERIFY(rec == vorher);
}

void TestNamensliste::fisDamen()
{
    TFixture f(0);
    // The FIS table keeps birth dates as a number of days since a fixed start. The test builds it
    // from the same epoch function, and only the year 1995 reaches the participant.
    const double geburt = double(DayNumberEpoch().daysTo(QDate(1995, 3, 14)));
    f.stmExec(QStringLiteral("INSERT INTO tblFISalarl (FISCODE, SURNAME, NAME, NAT, BIRTHDATE, DHPOINTS, SLPOINTS, "
                             "GSPOINTS, SGPOINTS, SCPOINTS) VALUES (?,?,?,?,?,?,?,?,?,?)"),
              {"6530001", "ÖSTERLE", "Lisa", "AUT", geburt, 25.5, 12.34, 30.0, 40.25, 55.0});
    // Points the list does not hold are no points, never 0.00.
    f.stmExec(QStringLiteral("INSERT INTO tblFISalarl (FISCODE, SURNAME, NAME, NAT) VALUES (?,?,?,?)"),
              {"6530002", "ABER", "Zoe", "SUI"});
    // The first seven digits are the whole code of ÖSTERLE. If seven digits were still treated as
    // a beginning, this person would be found along with her.
    f.stmExec(QStringLiteral("INSERT INTO tblFISalarl (FISCODE, SURNAME, NAME, NAT) VALUES (?,?,?,?)"),
              {"65300011", "ZANDER", "Ida", "GER"});
    // A row in the men's table, which must not turn up in the women's list.
    f.stmExec(QStringLiteral("INSERT INTO tblFISalarm (FISCODE, SURNAME, NAME, NAT) VALUES (?,?,?,?)"),
              {"6530009", "HERR", "Max", "GER"});

    TNamensliste l;
    l.Laden(f.stm(), NamenslisteFuer(0, false));
    l.Filtern(QString(), QString(), QString(), 7);
    // Ö sorts with O, not behind Z.
    QCOMPARE(Captions(l), (QStringList{"ABER, Zoe", "ÖSTERLE, Lisa", "ZANDER, Ida"}));
    l.Filtern(QStringLiteral("653000"), QString(), QString(), 7);
    QCOMPARE(l.Anzahl(), 3);
    // The seven digits of a FIS code are compared whole.
    l.Filtern(QStringLiteral("6530001"), QString(), QString(), 7);
    QCOMPARE(Captions(l), QStringList{"ÖSTERLE, Lisa"});

    TTeilnehmerDaten rec;
    // The FIS row has a nation but no club, so the club entered before has to stay.
    rec.verein = QStringLiteral("SC Alt");
    UebernimmPerson(l.Person(0), *f.bewerb, DM1->cxnBewerb(), f.stm(), false, rec);
    QCOMPARE(rec.sex, QStringLiteral("W"));
    QCOMPARE(rec.nation, QStringLiteral("AUT"));
    QCOMPARE(rec.verein, QStringLiteral("SC Alt"));
    QCOMPARE(rec.jahrgang, 1995);
    // The order is downhill, super-G, giant slalom, and then the slalom points 12.34 for the three
    // remaining places. It differs from the column order of the table. The SCPOINTS value 55.0
    // goes into pktesc.
    QCOMPARE(rec.punkte, (std::array<double, 6>{25.5, 40.25, 30.0, 12.34, 12.34, 12.34}));
    QCOMPARE(rec.pktesc, 55.0);

    l.Filtern(QString(), QStringLiteral("aber"), QString(), 7);
    // The same record is used again on purpose: birth year and points of the person before must be
    // cleared when the new one has none.
    UebernimmPerson(l.Person(0), *f.bewerb, DM1->cxnBewerb(), f.stm(), false, rec);
    QCOMPARE(rec.jahrgang, 0);
    QCOMPARE(rec.punkte,
             (std::array<double, 6>{KeinePunkte, KeinePunkte, KeinePunkte, KeinePunkte, KeinePunkte, KeinePunkte}));
    QCOMPARE(rec.pktesc, KeinePunkte);
}

void TestNamensliste::verbandAusCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("austrian");
    QTest::addColumn<QString>("abkz");

    // The first two digits are read as a number, so 03 finds association 3.
    QTest::newRow("zwei Ziffern") << "0312345A" << false << "OBB";
    QTest::newRow("zweistellig") << "1200001C" << false << "SCH";
    QTest::newRow("kein solcher Verband") << "9912345A" << false << "";
    QTest::newRow("keine Zahl") << "X312345A" << false << "";
    QTest::newRow("leerer Code") << "" << false << "";
    // With the Austrian setting a single digit is read, here 3.
    QTest::newRow("Österreich: eine Ziffer") << "3123456A" << true << "OBB";
    // Here 1 is read and not 12. There is no association 1, so the result is empty instead of SCH.
    QTest::newRow("Österreich: nicht zwei") << "1200001C" << true << "";
}

void TestNamensliste::verbandAusCode()
{
    TFixture f(3);
    // The second association has no name, which must not matter, since only the abbreviation is
    // asked for.
    f.stmExec(
        QStringLiteral("INSERT INTO tblVG (id, abkz, vgname) VALUES (3, 'OBB', 'Oberbayern'), (12, 'SCH', NULL)"));
    QFETCH(QString, code);
    QFETCH(bool, austrian);
    QTEST(VerbandAusCode(f.stm(), code, austrian), "abkz");
}

void TestNamensliste::lokaleUndAlternativListe()
{
    TFixture f(8);
    f.stmExec(QStringLiteral("INSERT INTO tblVG (id, abkz, vgname) VALUES (3, 'OBB', 'Oberbayern')"));
    // The local list stores the association in nvg. The code V1 holds none, so the nation expected
    // below comes from that column. The points are left null.
    f.stmExec(QStringLiteral("INSERT INTO tblVerein (code, nachname, vorname, geschlecht, jahrgang, verein, nvg, "
                             "strasse, plz, ort, punkte) VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
              {"V1", "HUBER", "Franz", "M", 1970, "SC Dorf", "OBB", "Hauptstr. 1", "83000", "Dorf", QVariant()});
    // This row has no association of its own; OBB has to be worked out from the first two digits
    // of the code.
    f.stmExec(QStringLiteral("INSERT INTO tblAlternativPunkte (typ, code, nachname, vorname, geschlecht, jahrgang, "
                             "verein, punkte) VALUES (2,?,?,?,?,?,?,?)"),
              {"0300001A", "BAUER", "Lena", "W", 2001, "TSV Berg", 33.3});
    // A code that names no association must not cost the others their list.
    f.stmExec(
        QStringLiteral("INSERT INTO tblAlternativPunkte (typ, code, nachname, vorname, punkte) VALUES (2,?,?,?,?)"),
        {"XX00001A", "ZWEIG", "Uli", 1.0});

    TNamensliste lokal;
    lokal.Laden(f.stm(), NamenslisteFuer(8, false));
    lokal.Filtern(QString(), QString(), QString(), 9);
    QCOMPARE(Captions(lokal), QStringList{"HUBER, Franz"});
    TTeilnehmerDaten rec;
    UebernimmPerson(lokal.Person(0), *f.bewerb, DM1->cxnBewerb(), f.stm(), false, rec);
    QCOMPARE(rec.verein, QStringLiteral("SC Dorf"));
    QCOMPARE(rec.nation, QStringLiteral("OBB"));
    QCOMPARE(rec.strasse, QStringLiteral("Hauptstr. 1"));
    QCOMPARE(rec.plz, QStringLiteral("83000"));
    QCOMPARE(rec.ort, QStringLiteral("Dorf"));
    // A null in the table becomes KeinePunkte and not 0, which would be a real value.
    QCOMPARE(rec.punkte[0], KeinePunkte);

    TNamensliste alt;
    alt.Laden(f.stm(), NamenslisteFuer(8, true));
    alt.Filtern(QString(), QString(), QString(), 9);
    QCOMPARE(Captions(alt), (QStringList{"BAUER, Lena", "ZWEIG, Uli"}));
    // The record still holds the data of HUBER. His street must be emptied, or BAUER would get his
    // address.
    UebernimmPerson(alt.Person(0), *f.bewerb, DM1->cxnBewerb(), f.stm(), false, rec);
    QCOMPARE(rec.nation, QStringLiteral("OBB"));
    QCOMPARE(rec.verein, QStringLiteral("TSV Berg"));
    QCOMPARE(rec.strasse, QString()); // only the local list has addresses
    QCOMPARE(rec.punkte[3], 33.3);
    // The person with the unreadable code stays in the list, only without a nation.
    QCOMPARE(alt.Person(1).nation, QString());
}

void TestNamensliste::klasseOhneJahrgang()
{
    TFixture f(3);
    f.klasse(QStringLiteral("Herren bis 2010"), "M", 2010);
    // A null limit leaves the class open for any year, which makes it the one to use when the
    // birth year is unknown, given as 0.
    const int offen = f.klasse(QStringLiteral("Herren offen"), "M", QVariant());
    const int alle = f.klasse(QStringLiteral("Alle"), QVariant(), QVariant());
    // No birth year: the category's class without a year limit.
    QCOMPARE(KlasseFuerPerson(DM1->cxnBewerb(), *f.bewerb, QStringLiteral("M"), 0), offen);
    // A letter that is no category searches the classes without category.
    QCOMPARE(KlasseFuerPerson(DM1->cxnBewerb(), *f.bewerb, QStringLiteral("Q"), 2000), alle);
    // Without recorded birth years no class is assigned: 0 is returned even though 2005 was given
    // and a class for M exists.
    f.bewerb->jahrgang_aktiv = false;
    QCOMPARE(KlasseFuerPerson(DM1->cxnBewerb(), *f.bewerb, QStringLiteral("M"), 2005), 0);
}

void TestNamensliste::viewTastenUndDoppelklick()
{
    TNamenslisteView view;
    CheckModel(view.Modell());
    view.resize(440, 300);
    // Setting the list shows nothing yet; the rows appear with the first call of Filtern, even
    // when its inputs are empty.
    view.Modell()->Setzen(KleineListe(), NamenslisteFuer(3, false));
    QCOMPARE(view.model()->rowCount(), 0);
    view.Filtern(QString(), QString(), QString(), 8);
    QCOMPARE(view.model()->rowCount(), 7);
    QCOMPARE(view.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Verein"));
    view.show();
    // Keys and mouse clicks further down are sent to the real widget, and the row positions need a
    // laid-out view.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setFocus();

    QSignalSpy chosen(&view, &TNamenslisteView::PersonGewaehlt);
    // Several rows and none selected: Enter takes nobody.
    QTest::keyClick(&view, Qt::Key_Return);
    QCOMPARE(chosen.count(), 0);

    // The letters have to add up to one search text. The m alone would stop at MEIER in row 1;
    // with ü and l the selection moves on to row 2.
    Tippen(&view, QStringLiteral("mül"));
    QCOMPARE(view.AusgewaehlteZeile(), 2);
    QTest::keyClick(&view, Qt::Key_Return);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).value<TNamenPerson>().Caption(), QStringLiteral("MÜLLER, Anna"));

    // The only row left is taken without a selection.
    view.Filtern(QString(), QStringLiteral("o'"), QString(), 8);
    // Narrowing drops the selection made before, so the person offered next comes from being the
    // only row.
    QCOMPARE(view.AusgewaehlteZeile(), -1);
    QVERIFY(view.UebernahmePerson());
    QCOMPARE(view.UebernahmePerson()->nachname, QStringLiteral("O'NEIL"));

    view.Filtern(QString(), QString(), QString(), 8);
    // Row 1 is MEIER. The count rises by one only, so the single click before the double click
    // must not choose anybody.
    const QRect r = view.visualRect(view.model()->index(1, 0));
    // The item view takes a double click only on the row the first click pressed.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QCOMPARE(chosen.count(), 2);
    QCOMPARE(chosen.at(1).at(0).value<TNamenPerson>().nachname, QStringLiteral("MEIER"));

    // The heading of the second column follows the kind of list, here nation instead of club, and
    // does so even with no rows.
    TNamenslisteView fis;
    fis.Modell()->Setzen({}, NamenslisteFuer(0, false));
    QCOMPARE(fis.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nation"));
}

void TestNamensliste::viewOeffnenFehler()
{
    TFixture f(8);
    f.stmExec(QStringLiteral("INSERT INTO tblVerein (code, nachname, vorname) VALUES ('1', 'A', 'B')"));
    TNamenslisteView view;
    QCOMPARE(view.Oeffnen(f.stm(), 8, false), QStringLiteral("Lokale &Namensliste"));
    view.Filtern(QString(), QString(), QString(), 9);
    QCOMPARE(view.model()->rowCount(), 1);

    f.stmExec(QStringLiteral("DROP TABLE tblAlternativPunkte"));
    // The local list was opened successfully just before. After the failure its row must be gone,
    // otherwise local names would be offered as if they came from the alternative list.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, view.Oeffnen(f.stm(), 8, true));
    view.Filtern(QString(), QString(), QString(), 9);
    QCOMPARE(view.model()->rowCount(), 0);
}

// A FIS list of tens of thousands: narrowing on each typed letter and the type-ahead stay far
// below what a typist notices.
void TestNamensliste::viewGrosseListe()
{
    std::vector<TNamenPerson> viele;
    static const char *const staemme[] = {"MÜLLER", "MEIER", "ÖZTÜRK",  "ZANGERL",
                                          "ABELE",  "HOFER", "STRAßER", "GRUBER"};
    // Eight stems take turns, each with the numbers 10000 to 14999, which makes 5000 people per
    // stem. The code is a running number, so each person has a different one.
    for (int i = 0; i < 40000; ++i)
        viele.push_back(Person(QString::fromUtf8(staemme[i % 8]) + QString::number(10000 + i / 8),
                               QStringLiteral("Vorname"), QString::number(6000000 + i)));
    // A plain comparison is enough here; the order according to the database is tested separately.
    std::sort(viele.begin(), viele.end(),
              [](const TNamenPerson &a, const TNamenPerson &b) { return a.nachname < b.nachname; });

    TNamenslisteView view;
    view.resize(440, 400);
    view.show();
    view.Modell()->Setzen(std::move(viele), NamenslisteFuer(0, false));
    QElapsedTimer t;
    // The clock starts after the list was built and handed over, so only narrowing, drawing and
    // searching are measured.
    t.start();
    for (const QString &typed :
         {QStringLiteral("m"), QStringLiteral("mü"), QStringLiteral("mül"), QStringLiteral("müller1")}) {
        view.Filtern(QString(), typed, QString(), 7);
        // Lets the view do its pending work after each letter, so that this is part of the
        // measured time.
        QCoreApplication::processEvents();
    }
    // All 5000 numbers of the MÜLLER stem begin with 1, so each of them fits müller1.
    QCOMPARE(view.model()->rowCount(), 5000);
    view.Filtern(QString(), QString(), QString(), 7);
    QCOMPARE(view.model()->rowCount(), 40000);
    view.keyboardSearch(QStringLiteral("z"));
    QVERIFY(view.AusgewaehlteZeile() > 0);
    QCOMPARE(view.UebernahmePerson()->nachname.left(7), QStringLiteral("ZANGERL"));
    // On failure the elapsed milliseconds are printed, which shows how far the limit was missed.
    QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
}

// The view tests need the application object this sets up. The class declaration above already
// names the slots, so those defined further down are run as well.
QTEST_MAIN(TestNamensliste)
// The list is put in order in memory; it must be the order the database gives with its collation,
// accents and clubs deciding between names that fold alike.
void TestNamensliste::ordnungWieDieDatenbank()
{
    TFixture f(8);
    // Each entry is surname, first name and club. Pairs such as MÜLLER and MULLER or Zoë and Zoe
    // differ only in accents, so the order between them depends on the finer rules of the
    // collation.
    const QStringList namen = {
        "MÜLLER|Anna|SC B", "MULLER|Anna|SC A", "Müller|Änne|", "MUELLER|Anna|", "MÜLLER|Anna|SC A", "ÖSTERLE|Lisa|",
        "OSTERLE|Lisa|", "STRAßER|Jörg|", "STRASSER|Jorg|", "ABER|Zoë|", "ABER|Zoe|TSV", "ZANDER|Ida|", "ÉCLAIR|Émile|",
        "ECLAIR|Emile|", "MÜLLER||", "O'NEIL|Sean|",
        // Long names alike in their first letters, letters beyond Latin.
        "WOLFSCHLEGELSTEINHAUSENBERGER|Hans|", "WOLFSCHLEGELSTEINHAUSEN|Hans|", "WOLFSCHLEGELSTEINHAUSENBERG|Anna|",
        "WOLFSCHLEGELSTEINHAUSENBERG|Änne|", "ΩMEGA|Olga|", "ΩBETA|Olga|", "ΩMEGA|Anna|", "ZΩ|Ida|", "Z|Ida|"};
    int code = 0;
    for (const QString &n : namen) {
        const QStringList t = n.split(QLatin1Char('|'));
        // A missing club is stored as null and not as an empty text, so the comparison also covers
        // where nulls are sorted.
        f.stmExec(QStringLiteral("INSERT INTO tblVerein (code, nachname, vorname, verein) VALUES (?,?,?,?)"),
                  {QStringLiteral("V%1").arg(++code), t[0], t[1], t[2].isEmpty() ? QVariant() : QVariant(t[2])});
    }
    QStringList erwartet;
    // The expected order is asked of the database and not written out by hand, so the test follows
    // the collation if that changes.
    QSqlQuery q = DbExec(f.stm(),
                         QStringLiteral("SELECT nachname, vorname, verein FROM tblVerein ORDER BY nachname COLLATE "
                                        "GERMAN, vorname COLLATE GERMAN, verein COLLATE GERMAN"));
    while (q.next())
        erwartet << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString() + QLatin1Char('|')
                + q.value(2).toString();

    TNamensliste l;
    // The names went in unsorted, so equality below has to come from the sorting done while
    // loading.
    l.Laden(f.stm(), NamenslisteFuer(8, false));
    l.Filtern(QString(), QString(), QString(), 9);
    QStringList gelesen;
    for (int i = 0; i < l.Anzahl(); ++i)
        gelesen << l.Person(i).nachname + QLatin1Char('|') + l.Person(i).vorname + QLatin1Char('|')
                + l.Person(i).verein;
    QCOMPARE(gelesen, erwartet);
}

using Aenderung = std::function<void(TFixture &)>;
// The change to be made is itself a column of the test data, so this function type needs a meta
// type too. The lambdas are wrapped in Aenderung because a value must have exactly the type of its
// column.
Q_DECLARE_METATYPE(Aenderung)

void TestNamensliste::cacheFolgtDerStammdatenbank_data()
{
    QTest::addColumn<int>("typ");
    QTest::addColumn<Aenderung>("aenderung");
    // Tells whether the second loading must read the database again; the last column gives the
    // names it has to show then.
    QTest::addColumn<bool>("neuGelesen");
    QTest::addColumn<QStringList>("erwartet");

    const QString stammdat = QStringLiteral("STAMMDAT.db");
    QTest::newRow("lokal, unverändert") << 8 << Aenderung([](TFixture &) {}) << false << QStringList{"HUBER, Franz"};
    QTest::newRow("FIS, unverändert") << 1 << Aenderung([](TFixture &) {}) << false << QStringList{"ZANGERL, Max"};
    QTest::newRow("lokal, Name geändert")
        << 8 << Aenderung([](TFixture &f) { f.stmExec(QStringLiteral("UPDATE tblVerein SET nachname='HUBERT'")); })
        << true << QStringList{"HUBERT, Franz"};
    QTest::newRow("lokal, Person dazu") << 8 << Aenderung([](TFixture &f) {
        f.stmExec(QStringLiteral("INSERT INTO tblVerein (code, nachname, vorname) VALUES ('V2', 'ABT', 'Ida')"));
    }) << true << QStringList{"ABT, Ida", "HUBER, Franz"};
    // The change goes through a second connection to the same file, so watching only the writes of
    // the program's own connection would miss it.
    QTest::newRow("lokal, über eine andere Verbindung geändert") << 8 << Aenderung([stammdat](TFixture &f) {
        TScopedDatabase other(f.dir.file(stammdat), false);
        DbExec(other.db(), QStringLiteral("UPDATE tblVerein SET vorname='Franziska'"));
    }) << true << QStringList{"HUBER, Franziska"};
    // One row is replaced by another, so the number of rows stays the same and cannot serve as the
    // sign of a change.
    QTest::newRow("FIS, neu eingelesen mit neuer Version") << 1 << Aenderung([](TFixture &f) {
        f.stmExec(QStringLiteral("DELETE FROM tblFISalarm"));
        f.stmExec(QStringLiteral("INSERT INTO tblFISalarm (FISCODE, SURNAME, NAME) VALUES ('6000002', 'ABER', 'Tom')"));
        f.stmExec(QStringLiteral("UPDATE tblListenVersion SET version='8th FIS list' WHERE typ=1"));
    }) << true << QStringList{"ABER, Tom"};
    // The data module moves on to another file during the test. stm() asks it for the connection
    // at each call, so both this INSERT and the second loading go to the new database.
    QTest::newRow("FIS, andere Stammdatenbank") << 1 << Aenderung([stammdat](TFixture &f) {
        const QString andere = f.dir.file(QStringLiteral("ANDERE.db"));
        Kopie(LeereStammdaten(), andere);
        DM1->OpenStammdat(andere);
        f.stmExec(QStringLiteral("INSERT INTO tblFISalarm (FISCODE, SURNAME, NAME) VALUES ('6000003', 'BERG', 'Ute')"));
    }) << true << QStringList{"BERG, Ute"};
}

// A list is read once while the master database stays as it was; any change of it, through any
// connection, is seen at the next opening.
void TestNamensliste::cacheFolgtDerStammdatenbank()
{
    QFETCH(int, typ);
    QFETCH(Aenderung, aenderung);
    QFETCH(bool, neuGelesen);

    // Both lists are filled whatever the type, so a single set-up serves the local and the FIS
    // rows.
    TFixture f(typ);
    f.stmExec(QStringLiteral("INSERT INTO tblVerein (code, nachname, vorname) VALUES ('V1', 'HUBER', 'Franz')"));
    f.stmExec(QStringLiteral("INSERT INTO tblFISalarm (FISCODE, SURNAME, NAME) VALUES ('6000001', 'ZANGERL', 'Max')"));
    f.stmExec(QStringLiteral("UPDATE tblListenVersion SET version='7th FIS list' WHERE typ=1"));
    const TNamenslisteArt art = NamenslisteFuer(typ, false);

    // The cache is handed to both loadings; without it there would be nothing that could keep the
    // first reading.
    TNamenslisteCache cache;
    TNamensliste erste;
    erste.Laden(f.stm(), art, &cache);
    aenderung(f);
    TNamensliste zweite;
    zweite.Laden(f.stm(), art, &cache);
    // The first list is kept alive for this comparison. Equal data means the second list was
    // served from the cache. The captions are compared as well, since reading again does not yet
    // prove that the right rows came back.
    QCOMPARE(zweite.Daten() != erste.Daten(), neuGelesen);
    zweite.Filtern(QString(), QString(), QString(), NamenslisteCodeLaenge(typ));
    QTEST(Captions(zweite), "erwartet");
}

#include "tst_namensliste.moc"
