// The class list, the birth-year list and the partial list of a club race: what their dialogs
// offer and remember, which participants each list keeps, that none of them touches the stored
// race points, and the commands from the dialog to the pages.
#include "core/BefehlsKontext.h"
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/ListUtils.h"
#include "core/Settings.h"
#include "platform/UserDialogs.h"
#include "platform/report/ReportRender.h"
#include "results/output/PrintRangliste.h"
#include "results/output/Teillisten.h"
#include "results/output/TeillistenDialoge.h"

#include "RanglisteFixture.h"
#include "TestPaths.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

using namespace Rpt;

namespace {

// Checks the three partial rankings of a club race at rising distance from the user: first the
// plain functions that complete birth years, offer runs, divisions and values and store the title,
// then the ranking built from each list's options, then the whole command from dialog to printed
// pages. init() builds a small field of eight participants anew for each test. A command blocks in
// its modal dialog, so the dialog's steps are queued with AmDialog or a timer before Run() starts
// the command and catches the pages. Choices pass from one list to the next through m_stand, and
// messages end up in m_answers.
QString SourceProject() { return QDir::cleanPath(QStringLiteral(TORVANA_FIXTURES "/../../resources/Torvana.rav")); }

// Joins the pages in print order. Nothing printed gives an empty list, for which value(0) in the
// tests returns an empty text, so the comparison fails normally instead of reading out of range.
QStringList column(const PageStream &s, const QString &name)
{
    QStringList out;
    for (const Page &p : s.pages)
        out += p.textsOf(name);
    return out;
}

// Runs `f` on the modal dialog that opens next.
template<typename D>
void AmDialog(std::function<void(D &)> f)
{
    // A timer of 0 fires as soon as an event loop runs, and that is the dialog's own loop once the
    // command has opened it. AmDialog must therefore be called before the command. It has returned
    // by then, which is why the lambda keeps its own copy of f.
    QTimer::singleShot(0, [f] {
        if (auto *dlg = qobject_cast<D *>(QApplication::activeModalWidget())) {
            // A failed check returns early: the dialog must not stay open.
            const auto close = qScopeGuard([dlg] {
                // A dialog that f has already accepted is hidden, and its result must not be
                // overwritten by a rejection.
                if (dlg->isVisible())
                    dlg->reject();
            });
            // A check failing inside f leaves f and not the test; the failure is recorded, and the
            // guard above closes the dialog so that the command can return.
            f(*dlg);
        } else
            QFAIL("no dialog");
    });
}

// One participant of the field. The id serves as start number and also sets the time, 50 seconds
// plus id in each run, so a lower id always ranks ahead.
struct Fahrer {
    int id;
    const char *name;
    const char *sex;
    int jahrgang;
    // 0 means without a class, as for FRANZ; the same holds for mannschaft and the team.
    int klasse;
    const char *verein;
    int mannschaft;
    // An inactive participant gets neither a start number nor times.
    bool aktiv;
};

// A club race: classes in two groups and one without, two teams, a club written in two cases, a
// category the category table does not know, and an inactive participant of a class of his own.
const Fahrer Feld[] = {
    {1, "ANNA", "W", 2014, 1, "SC Alp", 1, true},   {2, "BERT", "M", 2013, 1, "sc alp", 2, true},
    {3, "CLARA", "W", 2011, 2, "WSV Tal", 1, true}, {4, "DIETER", "M", 2010, 2, "SV O'Neill", 2, true},
    {5, "EVA", "W", 1990, 3, "WSV Tal", 0, true},   {6, "FRANZ", "M", 1985, 0, "SC Alp", 1, true},
    {7, "GERD", "X", 1988, 3, "WSV Tal", 0, true},  {8, "HANS", "M", 1960, 4, "SC Alp", 2, false},
};

// The same value is stored for all participants, so a ranking that wrote points of its own would
// show up in StoredRacePoints().
constexpr double GespeicherteRennpunkte = 12.34;

} // namespace

// One object serves all tests, so whatever a test leaves in the members is still there for the
// next unless init() replaces it.
class TestTeillisten : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void yearCompletion_data();
    void yearCompletion();
    void yearFields_data();
    void yearFields();
    void unfinishedRunOfTheBirthYearList_data();
    void unfinishedRunOfTheBirthYearList();
    void runChoices();
    void kindsOfDivision_data();
    void kindsOfDivision();
    void valuesAndParticipants_data();
    void valuesAndParticipants();
    void oneClubIsOneValueInEverySpelling_data();
    void oneClubIsOneValueInEverySpelling();
    void title_data();
    void title();
    void rankingKeepsItsPart_data();
    void rankingKeepsItsPart();
    void classListCommandToPages();
    void birthYearCommandToPages();
    void birthYearRefusesAnUnfinishedRun();
    void partialListCommandStoresItsTitle();
    void partialListTitleNotSavedKeepsDialogOpen();
    void partialListWithEveryValue();
    void rankingErrorIsShown();
    void openingChecks_data();
    void openingChecks();
    void listsToPdf();

private:
    // Taken before and after a list; equal texts mean that the stored points were left alone.
    QStringList StoredRacePoints() const;
    PageStream Run(const std::function<void()> &command);

    // Declared in build order and so destroyed backwards, which closes the database before its
    // directory is removed.
    std::unique_ptr<TempProgramDir> m_prog;
    std::unique_ptr<TDM1> m_dm;
    std::unique_ptr<TBewerb> m_bewerb;
    std::unique_ptr<ScriptedAnswerer> m_answers;
    // The commands take it by reference, read their preselections from it and write the user's
    // choices back.
    TTeillistenStand m_stand;
};

// Builds directory, database, competition and globals in this order and then fills the tables, as
// the inserts need the opened connection.
void TestTeillisten::init()
{
    VersionInfo.ProductName = QStringLiteral("Torvana");
    m_prog = std::make_unique<TempProgramDir>();
    // Set up ahead of the rest, so that a message shown at any later point is recorded and does
    // not wait for a click.
    m_answers = std::make_unique<ScriptedAnswerer>();
    // Forgets the choices of the test before; otherwise the preselections would depend on the
    // order of the tests.
    m_stand = {};
    QDir().mkpath(m_prog->file(QStringLiteral("DATA")));
    const QString file = m_prog->file(QStringLiteral("DATA/CLUB.db"));
    CreateBwbTemplate(file, BaVereinsBewerb);
    m_dm = std::make_unique<TDM1>();
    DM1 = m_dm.get();
    m_dm->OpenBewerb(file);
    m_bewerb = std::make_unique<TBewerb>(false, quint8(BaVereinsBewerb));
    TBewerb &b = *m_bewerb;
    b.datei = file;
    b.bname = QStringLiteral("Vereinsmeisterschaft");
    b.neu = false;
    b.ort = QStringLiteral("Musterdorf");
    b.nation = QStringLiteral("AUT");
    b.verein_aktiv = b.nation_aktiv = b.jahrgang_aktiv = true;
    b.klassenwertung = b.mannschaftswertung = true;
    TDisziplin &d = b.disziplin[2];
    d.aktiv = true;
    d.durchgaenge = 2;
    d.bewerbsbezeichnung = QStringLiteral("Vereinsmeisterschaft Riesentorlauf");
    d.SetListenkopfItem(0, QStringLiteral("M. Auswerter"));
    d.SetListenkopfItem(3, QStringLiteral("K.Technik"));
    d.SetListenkopfItem(LkDisziplinName, QStringLiteral("Riesentorlauf"));
    Bewerb = m_bewerb.get();
    CurrentDiscipline = 2;
    b.WriteData(CurrentBefehlsKontext());

    const QSqlDatabase db = DM1->cxnBewerb();
    // GERD's category is not in the category table.
    DbExec(db, QStringLiteral("PRAGMA foreign_keys=OFF"));
    {
        TDbTransaction tx(db);
        // Classes 1 and 2 belong to this group and classes 3 and 4 to none, so the group "Jugend"
        // consists of the participants 1 to 4.
        DbExec(db, QStringLiteral("INSERT INTO tblGruppe (id, grpname, sortpos) VALUES (1, 'Jugend', 1)"));
        DbExec(db,
               QStringLiteral("INSERT INTO tblKlasse (id, klname, gruppe, sortpos) VALUES (1, 'Kinder', 1, 1), "
                              "(2, 'Schüler', 1, 2), (3, 'Allgemein', 0, 3), (4, 'Senioren', 0, 4)"));
        DbExec(db, QStringLiteral("INSERT INTO tblMannschaft (id, mname) VALUES (1, 'Team Nord'), (2, 'Team Süd')"));
        for (const Fahrer &f : Feld) {
            // The race points column is named through the program's own table, because a column
            // name cannot be a bound value; %1 is replaced before the statement is prepared.
            DbExec(db,
                   QStringLiteral("INSERT INTO tblTeilnehmer (id, code, nachname, vorname, verein, nation, jahrgang, "
                                  "sex, klasse, mannschaft, gsaktiv, startnrgs, %1) "
                                  "VALUES (?, ?, ?, 'Max', ?, 'AUT', ?, ?, ?, ?, ?, ?, ?)")
                       .arg(RPunkteColumns[2]),
                   {f.id, QString::number(100 + f.id), QString::fromUtf8(f.name), QString::fromUtf8(f.verein),
                    f.jahrgang, QString::fromLatin1(f.sex), f.klasse, f.mannschaft, f.aktiv ? 1 : 0,
                    f.aktiv ? QVariant(f.id) : QVariant(), GespeicherteRennpunkte});
            // The condition on aktiv ends the loop at once for HANS, who gets no times. CLARA,
            // with id 3, gets 53 seconds in both runs.
            for (int lauf = 1; lauf <= 2 && f.aktiv; ++lauf)
                DbExec(db,
                       QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) "
                                      "VALUES (?, 2, ?, 0, ?)"),
                       {f.id, lauf, Sek(50.0 + f.id)});
        }
        tx.Commit();
    }
    // Switching the check on again does not test rows already stored, so GERD keeps his unknown
    // category.
    DbExec(db, QStringLiteral("PRAGMA foreign_keys=ON"));
    ReportProjectFile = SourceProject();
}

// Goes backwards through init(): the hook first, then each global before its owner, and the
// directory after the database in it has been closed.
void TestTeillisten::cleanup()
{
    ReportSystem1().OverridePreview = nullptr;
    Bewerb = nullptr;
    m_bewerb.reset();
    DM1 = nullptr;
    m_dm.reset();
    m_answers.reset();
    m_prog.reset();
}

// Sorted by id, so two dumps differ only if a value differs and not because of the order of the
// rows.
QStringList TestTeillisten::StoredRacePoints() const
{
    return DumpRows(DM1->cxnBewerb(),
                    QStringLiteral("SELECT id, %1 FROM tblTeilnehmer ORDER BY id").arg(RPunkteColumns[2]));
}

// Runs a command with the preview caught and returns the pages. A command that prints nothing
// leaves the stream empty, which the tests read as a page count of 0.
PageStream TestTeillisten::Run(const std::function<void()> &command)
{
    ReportSystem &system = ReportSystem1();
    PageStream pages;
    system.OverridePreview = [&](ReportSystem &, const PageStream &s) { pages = s; };
    system.output.destination = Destination::Preview;
    // Returns when the command's dialog has been closed, so the steps for that dialog have to be
    // queued already.
    command();
    // The hook refers to the local stream and must not outlive this call.
    system.OverridePreview = nullptr;
    return pages;
}

// ---------------------------------------------------------------------------------------------

void TestTeillisten::yearCompletion_data()
{
    // The current year is part of the data, so the expected results do not change with the
    // calendar.
    QTest::addColumn<int>("typed");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("expected");
    // A completed year must lie before the current one: 85 gives 1985 because 2085 is still to
    // come, and 5 gives 2005 because that has passed.
    QTest::newRow("two digits of the last century") << 85 << 2026 << 1985;
    QTest::newRow("three digits") << 985 << 2026 << 1985;
    // The current year itself does not count as past, so 26 goes back to 1926. The same rule takes
    // 0 in the year 2000 to 1900.
    QTest::newRow("the current year is a century ago") << 26 << 2026 << 1926;
    // Four digits are changed too if they lie ahead: 2030 loses a century.
    QTest::newRow("a future year") << 2030 << 2026 << 1930;
    QTest::newRow("one digit of this century") << 5 << 2026 << 2005;
    QTest::newRow("four digits stay") << 1990 << 2026 << 1990;
    QTest::newRow("zero at a century's start") << 0 << 2000 << 1900;
}

void TestTeillisten::yearCompletion()
{
    QFETCH(int, typed);
    QFETCH(int, year);
    QFETCH(int, expected);
    QCOMPARE(JahrgangErgaenzen(typed, year), expected);
}

void TestTeillisten::yearFields_data()
{
    // Each step leaves a field: "v:text" the "from" field with that text, "b:text" the "to" field.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("von");
    QTest::addColumn<QString>("bis");
    QTest::addColumn<int>("vonJahrgang");
    QTest::addColumn<int>("bisJahrgang");
    // Leaving a field completes its text and stores the number beside it, so text and number are
    // both expected: 85 becomes "1985" and 1985.
    QTest::newRow("a range") << QStringList{"v:85", "b:90"} << "1985"
                             << "1990" << 1985 << 1990;
    QTest::newRow("'to' before 'from' takes 'from'") << QStringList{"v:1990", "b:1985"} << "1990"
                                                     << "1990" << 1990 << 1990;
    QTest::newRow("a cleared 'to' copies 'from'") << QStringList{"v:2010", "b:2012", "b:"} << "2010"
                                                  << "2010" << 2010 << 2010;
    // 95 is completed to 1995, which lies after 1990, so the upper end is drawn up to it.
    QTest::newRow("'from' after 'to' moves 'to'") << QStringList{"v:85", "b:90", "v:95"} << "1995"
                                                  << "1995" << 1995 << 1995;
    QTest::newRow("'from' before 'to' keeps it") << QStringList{"v:85", "b:90", "v:80"} << "1980"
                                                 << "1990" << 1980 << 1990;
    // The first step has already filled the untouched "to" field with 1985. The blank then clears
    // "from" to an empty text and 0 but leaves "to" alone.
    QTest::newRow("no number clears 'from'") << QStringList{"v:85", "v: "} << ""
                                             << "1985" << 0 << 1985;
}

// One pair of fields goes through all steps, since the outcome of a step depends on what the ones
// before it left behind.
void TestTeillisten::yearFields()
{
    QFETCH(QStringList, steps);
    TJahrgangFelder f;
    for (const QString &s : steps) {
        if (s.startsWith(u'v')) {
            // Drops the two characters in front, the field's letter and the colon; what is left
            // may be empty, as in "b:".
            f.von = s.mid(2);
            VonJahrgangVerlassen(f, 2026);
        } else {
            f.bis = s.mid(2);
            BisJahrgangVerlassen(f, 2026);
        }
    }
    // QTEST compares with the data column of the given name.
    QTEST(f.von, "von");
    QTEST(f.bis, "bis");
    QTEST(f.vonJahrgang, "vonJahrgang");
    QTEST(f.bisJahrgang, "bisJahrgang");
}

void TestTeillisten::unfinishedRunOfTheBirthYearList_data()
{
    // Position in the run box: 0 is the overall list and a higher number is the run itself.
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("maxFinishedRun");
    QTest::addColumn<int>("entries"); // "Gesamtliste" and one per run
    // 0 lets the list go ahead; another number is the run that has to be finished first.
    QTest::addColumn<int>("waitFor");
    QTest::newRow("overall list before any run is finished") << 0 << 1 << 4 << 0;
    QTest::newRow("run 1 counts as finished") << 1 << 1 << 4 << 0;
    QTest::newRow("run 2 not finished") << 2 << 1 << 4 << 2;
    // The answer is the first run still open, one after the last finished, and not the one chosen:
    // with run 1 finished, run 3 has to wait for run 2.
    QTest::newRow("run 3 names run 2") << 3 << 1 << 4 << 2;
    QTest::newRow("every run finished") << 3 << 3 << 4 << 0;
}

void TestTeillisten::unfinishedRunOfTheBirthYearList()
{
    QFETCH(int, position);
    QFETCH(int, maxFinishedRun);
    QFETCH(int, entries);
    QTEST(JahrgangOffenerDurchgang(position, maxFinishedRun, entries), "waitFor");
}

void TestTeillisten::runChoices()
{
    // The overall list takes index 0, so the index of a run equals its number and can be
    // remembered as it is.
    QCOMPARE(TeillistenDurchgaenge(3), (QStringList{"Gesamtliste", "1", "2", "3"}));
    QCOMPARE(TeillistenDurchgangVorwahl(2, 3), 2);
    // A run remembered from a discipline with more runs falls back to the overall list.
    QCOMPARE(TeillistenDurchgangVorwahl(3, 2), 0);
    // A negative index, as a box without a selection reports it, falls back to the overall list as
    // well.
    QCOMPARE(TeillistenDurchgangVorwahl(-1, 2), 0);
}

void TestTeillisten::kindsOfDivision_data()
{
    QTest::addColumn<int>("typ");
    QTest::addColumn<bool>("klassen");
    QTest::addColumn<bool>("teams");
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<QString>("preselected");
    // The order matters: the comparison is with the whole list as the box offers it.
    const QStringList alle{"keine Unterteilung", "Klasse", "Gruppe",        "Kategorie",
                           "Mannschaft",         "Verein", "Verband/Nation"};
    QTest::newRow("club race: the team") << int(BaVereinsBewerb) << true << true << alle << "Mannschaft";
    // Without a team ranking the team disappears from the choices, so the preselection has to move
    // on to the group.
    QTest::newRow("club race without teams: the group")
        << int(BaVereinsBewerb) << true << false
        << QStringList{"keine Unterteilung", "Klasse", "Gruppe", "Kategorie", "Verein", "Verband/Nation"} << "Gruppe";
    // Without classes there are no groups either, as a group is reached through the class.
    QTest::newRow("without classes") << int(BaVereinsBewerb) << false << false
                                     << QStringList{"keine Unterteilung", "Kategorie", "Verein", "Verband/Nation"}
                                     << "keine Unterteilung";
    // Compared with the club race the choices stay the same; the type of competition changes the
    // preselection alone.
    QTest::newRow("association race with points: the category")
        << int(BaAllgemeinMitPunkten) << true << true << alle << "Kategorie";
    QTest::newRow("FIS: no division") << int(BaFISHerren) << true << true << alle << "keine Unterteilung";
}

void TestTeillisten::kindsOfDivision()
{
    QFETCH(int, typ);
    QFETCH(bool, klassen);
    QFETCH(bool, teams);
    TBefehlsKontext c = CurrentBefehlsKontext();
    // The context points at the fixture's own competition, so this changes that object; init()
    // builds a new one for the next row.
    c.bewerb->klassenwertung = klassen;
    c.bewerb->mannschaftswertung = teams;
    TTeillistenKontext k = TeillistenKontextAus(c);
    // The type is replaced in the derived context only; the competition file stays that of a club
    // race.
    k.typ = typ;
    const TTeillisteArten a = TeillisteArten(k);
    QTEST(GruppierungTexte(a.arten), "kinds");
    QTEST(GruppierungText(a.vorwahl), "preselected");
}

void TestTeillisten::valuesAndParticipants_data()
{
    // "values" is all that the box offers for this kind, "value" the one chosen, and "ids" the
    // participants it must leave.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QList<int>>("ids");
    // HANS is inactive: his class "Senioren" is offered nowhere.
    QTest::newRow("class") << "Klasse" << QStringList{"(ohne Angabe)", "Kinder", "Schüler", "Allgemein"} << "Schüler"
                           << QList<int>{3, 4};
    QTest::newRow("without class") << "Klasse" << QStringList{"(ohne Angabe)", "Kinder", "Schüler", "Allgemein"}
                                   << "(ohne Angabe)" << QList<int>{6};
    // "(ohne Angabe)" is offered because EVA and GERD are in a class without a group and FRANZ is
    // in no class at all.
    QTest::newRow("group") << "Gruppe" << QStringList{"(ohne Angabe)", "Jugend"} << "Jugend" << QList<int>{1, 2, 3, 4};
    // HANS is in the same team but inactive, so 8 is missing.
    QTest::newRow("team") << "Mannschaft" << QStringList{"(ohne Angabe)", "Team Nord", "Team Süd"} << "Team Süd"
                          << QList<int>{2, 4};
    // GERD's "X" has no entry in the category table and is listed as "unbek.", so he can still be
    // found.
    QTest::newRow("unknown category") << "Kategorie" << QStringList{"unbek.", "Damen", "Herren"} << "unbek."
                                      << QList<int>{7};
    QTest::newRow("category") << "Kategorie" << QStringList{"unbek.", "Damen", "Herren"} << "Damen"
                              << QList<int>{1, 3, 5};
    // Two spellings of one club are one value.
    QTest::newRow("club in any case") << "Verein" << QStringList{"SC Alp", "SV O'Neill", "WSV Tal"} << "SC ALP"
                                      << QList<int>{1, 2, 6};
    // The apostrophe would end a text literal in SQL; the name has to reach the query whole to
    // find DIETER.
    QTest::newRow("club with a quote") << "Verein" << QStringList{"SC Alp", "SV O'Neill", "WSV Tal"} << "SV O'Neill"
                                       << QList<int>{4};
    // Without a division there is nothing to choose from: no values and no ids.
    QTest::newRow("no division") << "keine Unterteilung" << QStringList{} << "" << QList<int>{};
}

void TestTeillisten::valuesAndParticipants()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, values);
    QFETCH(QString, value);
    QFETCH(QList<int>, ids);
    const QSqlDatabase db = DM1->cxnBewerb();
    // "SC Alp" stands for the club: three of its four runners spell it so.
    QCOMPARE(TeillisteWerte(db, 2, GruppierungAusText(kind).value()), values);
    const std::vector<int> gotIds = TeillisteIds(db, 2, GruppierungAusText(kind).value(), value);
    QCOMPARE(QList<int>(gotIds.begin(), gotIds.end()), ids);
}

void TestTeillisten::oneClubIsOneValueInEverySpelling_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::newRow("as most write it") << "SC Musterdorf";
    QTest::newRow("another spelling") << "sc musterdorf ";
    QTest::newRow("blanks inside") << "SC  MUSTERDORF";
}

// Twenty runners of one club in four spellings: one value, and choosing it keeps all twenty.
void TestTeillisten::oneClubIsOneValueInEverySpelling()
{
    QFETCH(QString, chosen);
    const QSqlDatabase db = DM1->cxnBewerb();
    QList<int> musterdorf;
    // Ids and start numbers 11 to 30 stay clear of those of the basic field.
    for (int id = 11; id <= 30; ++id) {
        // Twelve runners have the plain spelling, three a blank in front, three small letters with
        // a blank behind, and two a double blank: 12 + 3 + 3 + 2 = 20.
        const char *verein = id <= 22 ? "SC Musterdorf"
            : id <= 25                ? " SC Musterdorf"
            : id <= 28                ? "sc musterdorf "
                                      : "SC  Musterdorf";
        DbExec(db,
               QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname, verein, sex, gsaktiv, startnrgs) "
                              "VALUES (?, ?, 'Max', ?, 'M', 1, ?)"),
               {id, QStringLiteral("LÄUFER%1").arg(id), QString::fromLatin1(verein), id});
        musterdorf << id;
    }
    // The club appears once, under its most frequent spelling and sorted among the other clubs.
    QCOMPARE(TeillisteWerte(db, 2, TGruppierung::Verein),
             (QStringList{"SC Alp", "SC Musterdorf", "SV O'Neill", "WSV Tal"}));
    const std::vector<int> ids = TeillisteIds(db, 2, TGruppierung::Verein, chosen);
    QCOMPARE(QList<int>(ids.begin(), ids.end()), musterdorf);
}

void TestTeillisten::title_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shownNextTime");
    // Blanks at the ends are cut before the comparison with the default, so this text still counts
    // as the default title.
    QTest::newRow("the default title is stored empty") << " Teil-Ergebnisliste "
                                                       << ""
                                                       << "Teil-Ergebnisliste";
    QTest::newRow("an own title, trimmed") << "Clubwertung  "
                                           << "Clubwertung"
                                           << "Clubwertung";
    QTest::newRow("empty") << ""
                           << ""
                           << "Teil-Ergebnisliste";
}

// Follows a title around: what is typed is turned into the stored form, and that into what the
// dialog shows next time.
void TestTeillisten::title()
{
    QFETCH(QString, typed);
    const QString stored = TeillisteTitelSpeichern(typed);
    QTEST(stored, "stored");
    QTEST(TeillisteTitelAnzeige(stored), "shownNextTime");
}

void TestTeillisten::rankingKeepsItsPart_data()
{
    // Also decides how the text in "choice" is taken apart: a class name, two years joined by a
    // hyphen, or a kind and a value joined by an equals sign.
    QTest::addColumn<int>("list"); // 0 class, 1 birth years, 2 partial list
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QList<int>>("ranked");
    QTest::addColumn<QString>("title");
    QTest::newRow("class") << 0 << "Kinder" << QList<int>{1, 2} << "Teil-Ergebnisliste [Klasse]";
    // The list is ordered by class, and FRANZ without a class comes before all classes, hence 6
    // ahead of 1.
    QTest::newRow("class of everybody") << 0 << "(alle)" << QList<int>{6, 1, 2, 3, 4, 5, 7}
                                        << "Teil-Ergebnisliste [Klasse]";
    // Both ends belong to the range: DIETER was born in 2010 and BERT in 2013.
    QTest::newRow("birth years") << 1 << "2010-2013" << QList<int>{2, 3, 4} << "Teil-Ergebnisliste für JG 2010 - 2013";
    // Two equal years are named once in the title.
    QTest::newRow("one birth year") << 1 << "1988-1988" << QList<int>{7} << "Teil-Ergebnisliste für JG 1988";
    QTest::newRow("partial list of a team")
        << 2 << "Mannschaft=Team Nord" << QList<int>{1, 3, 6} << "Teil-Ergebnisliste [Mannschaft]";
    // No grouping is chosen here, so the order follows the times alone and 6 stands in its place
    // after 5.
    QTest::newRow("partial list of every value")
        << 2 << "Kategorie=(alle)" << QList<int>{1, 2, 3, 4, 5, 6, 7} << "Teil-Ergebnisliste [Kategorie]";
}

// Each list is a ranking run with its own options: it keeps its part of the field, takes the
// title of its kind and leaves the stored race points as they were.
void TestTeillisten::rankingKeepsItsPart()
{
    QFETCH(int, list);
    QFETCH(QString, choice);
    const QStringList before = StoredRacePoints();
    TRanglisteOptions p;
    TRanglisteZusatz z;
    if (list == 0) {
        p = KlassenlisteOptions({0, choice, false});
    } else if (list == 1) {
        const QStringList j = choice.split(u'-');
        p = JahrgangslisteOptions({0, j[0].toInt(), j[1].toInt(), false});
        // The years are handed over a second time because the title is made from this addition,
        // while the options choose the participants.
        z.vonJahrgang = p.VonJahrgang;
        z.bisJahrgang = p.BisJahrgang;
    } else {
        const QStringList t = choice.split(u'=');
        TTeillisteWahl w;
        w.art = GruppierungAusText(t[0]).value();
        w.wert = t[1];
        w.gruppierung = TGruppierung::Keine;
        // For "(alle)" the ids stay unset, which means no restriction at all.
        if (w.wert != AlleWerteText)
            w.ids = TeillisteIds(DM1->cxnBewerb(), 2, w.art, w.wert);
        p = TeillisteOptions(w);
    }
    // This option is what keeps the ranking from storing race points; the comparison of the dumps
    // below shows its effect.
    QVERIFY(p.OhneRennpunkte);
    QCOMPARE(p.Druckart, 0);
    // Records the questions the ranking would put to the user; a partial list must get by without
    // any.
    TScriptDialoge dialoge;
    const TRanglisteErgebnis r = BuildRangliste(CurrentBefehlsKontext(), p, dialoge);
    QList<int> ids;
    for (const auto &e : r.liste)
        ids << e->id;
    QTEST(ids, "ranked");
    QCOMPARE(dialoge.fwertRufe, 0);
    QVERIFY(dialoge.rufe.empty());
    QCOMPARE(StoredRacePoints(), before);
    const TReportParameter werte = RanglisteParameterWerte(*Bewerb, 2, r, z);
    // The title travels in the parameter named DURCHGANG. If that were missing, titel would stay
    // empty and the comparison would fail.
    QString titel;
    for (const auto &[name, value] : werte)
        if (name == QLatin1String("DURCHGANG"))
            titel = value;
    QTEST(titel, "title");
}

void TestTeillisten::classListCommandToPages()
{
    const QStringList before = StoredRacePoints();
    // Set before the dialog opens, to see whether it preselects the remembered run.
    m_stand.listenDurchgang = 2;
    AmDialog<TRangFuerKlasse>([](TRangFuerKlasse &dlg) {
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Ergebnisliste für Klasse (Parameterabfrage)"));
        // The run remembered from the last list.
        QCOMPARE(dlg.cbbDurchgang->currentText(), QStringLiteral("2"));
        QCOMPARE(dlg.cbbGruppierung->currentText(), QStringLiteral("(ohne Angabe)"));
        dlg.cbbDurchgang->setCurrentIndex(0);
        dlg.cbbGruppierung->setCurrentText(QStringLiteral("Schüler"));
        // F2 confirms the dialog. The choices must be complete by then, as the command goes on to
        // rank and print.
        QTest::keyClick(&dlg, Qt::Key_F2);
    });
    const PageStream pages =
        Run([this] { RunKlassenlisteCommand(ProgramRanglisteBuilder(), m_stand, nullptr, ravReport()); });
    QVERIFY(m_answers->messages.isEmpty());
    QCOMPARE(column(pages, QStringLiteral("dtName")), (QStringList{"CLARA Max", "DIETER Max"}));
    QCOMPARE(column(pages, QStringLiteral("dtGruppe")), QStringList{QStringLiteral("Schüler")});
    QCOMPARE(column(pages, QStringLiteral("dtTitel")).value(0), QStringLiteral("Teil-Ergebnisliste [Klasse]"));
    // A list of part of the field counts what it lists; a count of none prints no caption.
    QCOMPARE(column(pages, QStringLiteral("dtZahlen")).value(0).simplified(),
             QStringLiteral("Teilnehmer: 2 klassiert: 2"));
    QCOMPARE(m_stand.listenDurchgang, 0);
    // The class list leaves its choice in the same memory as the partial list, so that one can
    // start from it.
    QCOMPARE(GruppierungText(m_stand.teillisteAuswahl), QStringLiteral("Klasse"));
    QCOMPARE(m_stand.teillisteWert, QStringLiteral("Schüler"));
    QCOMPARE(StoredRacePoints(), before);
    QVERIFY(Bewerb->disziplin[2].datum_rangliste != 0);
}

void TestTeillisten::birthYearCommandToPages()
{
    AmDialog<TRangFuerJG>([](TRangFuerJG &dlg) {
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Ergebnisliste für JG (Parameterabfrage)"));
        // The overall list and the two runs of the discipline.
        QCOMPARE(dlg.cbbDurchgang->count(), 3);
        dlg.cbbDurchgang->setCurrentIndex(1);
        QTest::keyClicks(dlg.edtVonJG, QStringLiteral("10"));
        // The signal is raised by hand, because typing alone does not leave the field. It
        // completes 10 to 2010 and copies that into the still empty "to" field.
        dlg.edtVonJG->editingFinished();
        QCOMPARE(dlg.edtBisJG->text(), QStringLiteral("2010"));
        dlg.edtBisJG->clear();
        QTest::keyClicks(dlg.edtBisJG, QStringLiteral("2011x"));
        QCOMPARE(dlg.edtBisJG->text(), QStringLiteral("2011")); // digits only
        QTest::keyClick(&dlg, Qt::Key_F2);
    });
    const PageStream pages =
        Run([this] { RunJahrgangslisteCommand(ProgramRanglisteBuilder(), m_stand, nullptr, ravReport()); });
    QVERIFY(m_answers->messages.isEmpty());
    QCOMPARE(column(pages, QStringLiteral("dtName")), (QStringList{"CLARA Max", "DIETER Max"}));
    QCOMPARE(column(pages, QStringLiteral("dtTitel")).value(0),
             QStringLiteral("Teil-Ergebnisliste  1. Durchgang für JG 2010 - 2011"));
    QCOMPARE(m_stand.jahrgangslisteDurchgang, 1);
    // The class and partial lists' run is theirs.
    QCOMPARE(m_stand.listenDurchgang, 0);
}

void TestTeillisten::birthYearRefusesAnUnfinishedRun()
{
    // Run 2 of two participants is missing: only run 1 is finished.
    DbExec(DM1->cxnBewerb(), QStringLiteral("DELETE FROM tblZeit WHERE durchgang = 2 AND teilnehmer IN (1, 2)"));
    // The answers are used up in this order, one for each question.
    m_answers->messageAnswers = {UserDialogs::No, UserDialogs::Yes};
    int dialogs = 0;
    // A repeating timer instead of AmDialog, because two dialogs open one after the other within a
    // single command.
    QTimer driver;
    driver.setInterval(5);
    connect(&driver, &QTimer::timeout, this, [&] {
        auto *dlg = qobject_cast<TRangFuerJG *>(QApplication::activeModalWidget());
        // The next dialog may stand where the last one stood: each is marked once seen.
        if (!dlg || dlg->property("gesehen").toBool())
            return;
        dlg->setProperty("gesehen", true);
        // Counts the dialog and tells the first from the second, which is just closed.
        if (++dialogs == 1) {
            dlg->edtVonJG->setText(QStringLiteral("1980"));
            dlg->cbbDurchgang->setCurrentIndex(2);
            dlg->Weiter(); // No: the dialog stays on the run
            QVERIFY(dlg->isVisible());
            dlg->Weiter(); // Yes: to the eliminations and a fresh dialog
        } else {
            // Ends the command; without it a new dialog would wait and Run() would not return.
            QTest::keyClick(dlg, Qt::Key_Escape);
        }
    });
    driver.start();
    const PageStream pages =
        Run([this] { RunJahrgangslisteCommand(ProgramRanglisteBuilder(), m_stand, nullptr, ravReport()); });
    QCOMPARE(dialogs, 2);
    // Neither the refused run nor the cancelled second dialog may print anything.
    QCOMPARE(pages.pageCount(), 0);
    QCOMPARE(m_answers->messages.size(), 2);
    QCOMPARE(m_answers->messages[0].text,
             QStringLiteral("Funktion nicht möglich: Durchgang 2 wurde noch nicht abgeschlossen.\r\n"
                            "Weiter zur Ausscheidung?"));
}

void TestTeillisten::partialListCommandStoresItsTitle()
{
    Bewerb->disziplin[2].SetListenkopfItem(LkTeillisteTitel, QStringLiteral("Clubwertung"));
    const QStringList before = StoredRacePoints();
    AmDialog<TZwischenRangliste>([](TZwischenRangliste &dlg) {
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Teil-Ergebnisliste (Parameterabfrage)"));
        QCOMPARE(dlg.edtTitel->text(), QStringLiteral("Clubwertung"));
        QCOMPARE(dlg.cbbSelektion->currentText(), QStringLiteral("Mannschaft"));
        QCOMPARE(dlg.cbbGruppierung->currentText(), QStringLiteral("Mannschaft"));
        // A new kind of division refills the box of values and puts it back to "(alle)", so the
        // kind has to be chosen before the value.
        dlg.cbbSelektion->setCurrentText(QStringLiteral("Kategorie"));
        QCOMPARE(dlg.cbbGrpSel->currentText(), QStringLiteral("(alle)"));
        dlg.cbbGrpSel->setCurrentText(QStringLiteral("Damen"));
        // Selection and grouping are independent: the list keeps the women and divides them by
        // class.
        dlg.cbbGruppierung->setCurrentText(QStringLiteral("Klasse"));
        dlg.edtTitel->setText(QStringLiteral("Teil-Ergebnisliste"));
        dlg.chkMitListenkopf->setChecked(true);
        QTest::keyClick(&dlg, Qt::Key_F2);
        // The dialog object is still there after F2, as the command has not yet taken back
        // control.
        QVERIFY(dlg.ContainsTeilnehmer(3));
        QVERIFY(!dlg.ContainsTeilnehmer(2));
    });
    const PageStream pages =
        Run([this] { RunTeillisteCommand(ProgramRanglisteBuilder(), m_stand, nullptr, ravReport()); });
    QVERIFY(m_answers->messages.isEmpty());
    QCOMPARE(column(pages, QStringLiteral("dtName")), (QStringList{"ANNA Max", "CLARA Max", "EVA Max"}));
    QCOMPARE(column(pages, QStringLiteral("dtGruppe")), (QStringList{"Kinder", "Schüler", "Allgemein"}));
    // The brackets name the division used for the selection, not the grouping by class.
    QCOMPARE(column(pages, QStringLiteral("dtTitel")).value(0), QStringLiteral("Teil-Ergebnisliste [Kategorie]"));
    // The default title is stored empty, in the competition file too.
    QCOMPARE(Bewerb->disziplin[2].ListenkopfItem(LkTeillisteTitel), QString());
    Bewerb->RefreshData(CurrentBefehlsKontext());
    QCOMPARE(Bewerb->disziplin[2].ListenkopfItem(LkTeillisteTitel), QString());
    QCOMPARE(GruppierungText(m_stand.teillisteAuswahl), QStringLiteral("Kategorie"));
    QCOMPARE(m_stand.teillisteWert, QStringLiteral("Damen"));
    QCOMPARE(StoredRacePoints(), before);
}

// A title the file did not take stays out of the competition in memory and the dialog stays open
// with it; nothing is printed.
void TestTeillisten::partialListTitleNotSavedKeepsDialogOpen()
{
    // RAISE(ABORT) makes SQLite reject the statement with this text, which imitates a full disk.
    // One trigger covers deleting and the other inserting, so the title cannot be stored either
    // way.
    DbExec(DM1->cxnBewerb(),
           QStringLiteral("CREATE TRIGGER voll BEFORE DELETE ON tblListenkopf BEGIN SELECT RAISE(ABORT, 'database or "
                          "disk is full'); END"));
    DbExec(
        DM1->cxnBewerb(),
        QStringLiteral("CREATE TRIGGER vollNeu BEFORE INSERT ON tblListenkopf BEGIN SELECT RAISE(ABORT, 'database or "
                       "disk is full'); END"));
    bool offen = false;
    AmDialog<TZwischenRangliste>([&offen](TZwischenRangliste &dlg) {
        dlg.edtTitel->setText(QStringLiteral("Zwischenstand"));
        QTest::keyClick(&dlg, Qt::Key_F2);
        // Has to be read here, because the guard in AmDialog closes the dialog as soon as this
        // function returns.
        offen = dlg.isVisible();
    });
    const PageStream pages =
        Run([this] { RunTeillisteCommand(ProgramRanglisteBuilder(), m_stand, nullptr, ravReport()); });
    QVERIFY(offen);
    QCOMPARE(pages.pageCount(), 0);
    QCOMPARE(m_answers->messages.size(), 1);
    QVERIFY(m_answers->messages[0].text.startsWith(QStringLiteral("DB-Fehler [TBewerb.WriteData]")));
    QCOMPARE(Bewerb->disziplin[2].ListenkopfItem(LkTeillisteTitel), QString());
}

void TestTeillisten::partialListWithEveryValue()
{
    AmDialog<TZwischenRangliste>([](TZwischenRangliste &dlg) {
        dlg.cbbSelektion->setCurrentText(QStringLiteral("keine Unterteilung"));
        // Without a division the box of values keeps a single entry.
        QCOMPARE(dlg.cbbGrpSel->count(), 1);
        dlg.cbbGruppierung->setCurrentText(QStringLiteral("keine Unterteilung"));
        dlg.edtTitel->setText(QStringLiteral("  Zwischenstand "));
        QTest::keyClick(&dlg, Qt::Key_F2);
        // Unset ids stand for the whole field, and the list below accordingly has all seven active
        // participants.
        QVERIFY(!dlg.Wahl().ids);
    });
    const PageStream pages =
        Run([this] { RunTeillisteCommand(ProgramRanglisteBuilder(), m_stand, nullptr, ravReport()); });
    QCOMPARE(column(pages, QStringLiteral("dtName")).size(), 7);
    QCOMPARE(column(pages, QStringLiteral("dtTitel")).value(0), QStringLiteral("Zwischenstand [keine Unterteilung]"));
    QCOMPARE(Bewerb->disziplin[2].ListenkopfItem(LkTeillisteTitel), QStringLiteral("Zwischenstand"));
}

// An error of the ranking run is shown and nothing is printed; the next list runs as usual.
void TestTeillisten::rankingErrorIsShown()
{
    // Takes the place of the program's ranking builder and throws as soon as the command asks for
    // a ranking, which leads into its error path without harming the database.
    const TRanglisteBuilder kaputt = [](const TBefehlsKontext &, const TRanglisteOptions &) -> TRanglisteErgebnis {
        throw EDatabaseError(QStringLiteral("Datenbank gesperrt"));
    };
    AmDialog<TZwischenRangliste>([](TZwischenRangliste &dlg) { dlg.Weiter(); });
    const PageStream pages = Run([&] { RunTeillisteCommand(kaputt, m_stand, nullptr, ravReport()); });
    QCOMPARE(pages.pageCount(), 0);
    QCOMPARE(m_answers->messages.size(), 1);
    QVERIFY(m_answers->messages[0].text.contains(QStringLiteral("Datenbank gesperrt")));

    // Each AmDialog call serves one dialog, so the second command needs its own.
    AmDialog<TZwischenRangliste>([](TZwischenRangliste &dlg) { dlg.Weiter(); });
    const PageStream again =
        Run([this] { RunTeillisteCommand(ProgramRanglisteBuilder(), m_stand, nullptr, ravReport()); });
    QCOMPARE(column(again, QStringLiteral("dtName")).size(), 7);
}

void TestTeillisten::openingChecks_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    // CLARA is active, so her missing number makes the allocation incomplete.
    const QString startnr = QStringLiteral("UPDATE tblTeilnehmer SET startnrgs = NULL WHERE id = 3");
    const QString keiner = QStringLiteral("UPDATE tblTeilnehmer SET gsaktiv = 0");
    const QString ohneNr =
        QStringLiteral("Startnummernvergabe in dieser Disziplin nicht komplett,\r\nFunktion nicht möglich.");
    const QString ohneTn = QStringLiteral("Keine aktiven Teilnehmer in dieser Disziplin,\r\nFunktion nicht möglich.");
    // Three commands with two changes each give six rows; c is also the number by which the test
    // picks the command.
    for (int c = 0; c < 3; ++c) {
        const char *name[] = {"class list", "birth years", "partial list"};
        QTest::addRow("%s: a start number missing", name[c]) << c << startnr << ohneNr;
        QTest::addRow("%s: nobody active", name[c]) << c << keiner << ohneTn;
    }
}

void TestTeillisten::openingChecks()
{
    QFETCH(int, command);
    QFETCH(QString, change);
    DbExec(DM1->cxnBewerb(), change);
    // A dialog shown would wait here for ever: close any that opens. The timer ends with the test.
    bool shown = false;
    // AmDialog would report a failure if no dialog opened, yet here that is the expected outcome.
    // If the command returns without an event loop, this timer never fires.
    QTimer closer;
    closer.setSingleShot(true);
    connect(&closer, &QTimer::timeout, this, [&] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            shown = true;
            w->close();
        }
    });
    closer.start(0);
    const PageStream pages = Run([&] {
        const TRanglisteBuilder b = ProgramRanglisteBuilder();
        if (command == 0)
            RunKlassenlisteCommand(b, m_stand, nullptr, ravReport());
        else if (command == 1)
            RunJahrgangslisteCommand(b, m_stand, nullptr, ravReport());
        else
            RunTeillisteCommand(b, m_stand, nullptr, ravReport());
    });
    QVERIFY(!shown);
    QCOMPARE(pages.pageCount(), 0);
    QCOMPARE(m_answers->messages.size(), 1);
    QTEST(m_answers->messages[0].text, "message");
}

// The class list and the birth-year list of the club race on paper.
void TestTeillisten::listsToPdf()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    ReportSystem &system = ReportSystem1();
    system.output.destination = Destination::File;
    system.output.format = FileFormat::Pdf;
    // The report system is shared by all tests, so file output is taken back even if a check
    // fails.
    const auto restore = qScopeGuard([&] { system.output.destination = Destination::Preview; });
    // What one PDF needs: its file, the two parts of the print call, the texts it must contain and
    // those it must not.
    struct Liste {
        QString datei;
        TRanglisteOptions p;
        TRanglisteZusatz z;
        QStringList texte;
        QStringList nicht;
    };
    // The variable can name a directory in which the PDFs survive the test; when it is not set,
    // they go with the temporary one.
    const QString pdfDir = qEnvironmentVariable("TORVANA_TEILLISTEN_PDF", m_prog->path());
    Liste klasse{pdfDir + QStringLiteral("/klasse.pdf"),
                 KlassenlisteOptions({0, QStringLiteral("Kinder"), false}),
                 {},
                 QStringList{"Teil-Ergebnisliste [Klasse]", "Kinder", "ANNA Max", "BERT Max"},
                 QStringList{"CLARA"}};
    // The bounds are the birth years of FRANZ and EVA, so both ends of the range are tested, with
    // GERD of 1988 between them.
    Liste jg{pdfDir + QStringLiteral("/jahrgang.pdf"),
             JahrgangslisteOptions({0, 1985, 1990, false}),
             {},
             QStringList{"Teil-Ergebnisliste für JG 1985 - 1990", "EVA Max", "FRANZ Max", "GERD Max"},
             QStringList{"ANNA"}};
    // The title takes its years from here; the options above limit the field alone.
    jg.z.vonJahrgang = 1985;
    jg.z.bisJahrgang = 1990;
    for (const Liste *l : {&klasse, &jg}) {
        system.output.fileName = l->datei;
        QVERIFY(DruckeTeilliste(CurrentBefehlsKontext(), ProgramRanglisteBuilder(), l->p, l->z, ravReport()));
        QProcess pdf;
        pdf.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), l->datei, QStringLiteral("-")});
        QVERIFY(pdf.waitForFinished(30000));
        const QString text = QString::fromUtf8(pdf.readAllStandardOutput());
        for (const QString &t : l->texte)
            QVERIFY2(text.contains(t), qPrintable(t + QStringLiteral(" not in ") + text));
        // Checked after the expected texts, since an empty text from pdftotext would pass this
        // loop.
        for (const QString &t : l->nicht)
            QVERIFY2(!text.contains(t), qPrintable(t));
    }
}

// As widgets are in use, the generated main() creates a QApplication, which the dialogs and
// activeModalWidget() need.
QTEST_MAIN(TestTeillisten)
#include "tst_teillisten.moc"
