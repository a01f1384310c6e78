// The settings of the race-points calculation: the penalty dialog's value rule and its store in
// tblZuschlag, the F-value dialog storing and discarding, and the points table's row rule and save.
#include "core/BefehlsKontext.h"
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "core/Settings.h"
#include "core/ui/Main.h"
#include "core/ui/MainCommands.h"
#include "core/ui/SubsystemRegistrar.h"
#include "platform/IniFile.h"
#include "results/ResultsSubsystem.h"
#include "results/points/FWertMaxPunkte.h"
#include "results/points/Punktetabelle.h"
#include "results/points/RanglisteDialoge.h"
#include "results/points/ZuschlagVormaske.h"
#include "results/ranking/RanglisteCore.h"
#include "results/ranking/ErgebnisText.h"
#include "results/ranking/FisZuschlag.h"

#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>

// Runs the dialogs and helper functions behind the race-points settings against a temporary
// program folder with a new competition and master database, and checks returned values as well as
// what reaches the tables and the ini file. init() points the globals AppLog, DM1, Bewerb and
// Settings at these fixtures and cleanup() takes them down. Table-driven slots get their rows from
// the slot of the same name ending in _data. Where the program itself opens a modal dialog, a
// timer is started before the blocking call and answers the dialog from inside its event loop.
// Message boxes end up in ScriptedAnswerer, whose record the tests compare.
Q_DECLARE_METATYPE(std::vector<TRang>)

namespace {

// Numbers the points by position, starting at rank 1: Rows({100, 80, -1}) gives {1,100}, {2,80},
// {3,-1}. A value of -1 stands for an empty field, while 0 is a value of its own.
std::vector<TRang> Rows(const QList<double> &punkte)
{
    std::vector<TRang> rows;
    for (double p : punkte)
        rows.push_back({int(rows.size()) + 1, p});
    return rows;
}

} // namespace

// Qt Test finds the private slots by name and calls init() and cleanup() around each data row, not
// just around each slot. No test may therefore rely on tables, settings or messages left by an
// earlier one.
class TestPunkteEinstellungen : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void appliedPenalty_data();
    void appliedPenalty();
    void penaltyText_data();
    void penaltyText();
    void penaltyKeys_data();
    void penaltyKeys();
    void fisPenaltySum_data();
    void fisPenaltySum();
    void penaltyStore();
    void penaltyColumnOutsideTheSet();
    void penaltyDialogAdderMode();
    void penaltyDialogKeepsHandChangedPenalty();
    void penaltyDialogOfTheRunsCompetition();
    void penaltyDialogShowsWhyNothingWasCalculated();
    void penaltyDialogTitleFits_data();
    void penaltyDialogTitleFits();
    void penaltyStoreErrorReachesTheRankingRun();

    void fWertText_data();
    void fWertText();
    void fWertDialogStores();
    void fWertDialogDiscards();
    void fWertEmptiedFieldCannotBeLeft();
    void fWertFileThatCannotBeWritten();

    void normalizeRows_data();
    void normalizeRows();
    void punkteText_data();
    void punkteText();
    void pointsTableSaveAndLoad();
    void pointsTableNothingStored();
    void pointsTableFailedSaveRollsBack();
    void pointsTableDialog();
    void pointsTableThatCannotBeRead();
    void menuCommandsOpenTheDialogs();
    void fisRaceRankedThroughTheProgramsDialogs();

private:
    // Goes through m_dm rather than the global DM1, so a test can set DM1 to null and still look
    // into the database.
    QSqlDatabase Bwb() { return m_dm->cxnBewerb(); }
    QSqlDatabase Stm() { return m_dm->cxnStammdat(); }

    // Declared first and thus destroyed last: the log and the database files lie in this folder,
    // and the objects using them have to go before it does.
    std::unique_ptr<TempProgramDir> m_prog;
    std::unique_ptr<TLogFile> m_log;
    std::unique_ptr<TDM1> m_dm;
    std::unique_ptr<TBewerb> m_bewerb;
    // Answers the program's message boxes from messageAnswers or defaultAnswer and records them in
    // messages, so a test neither blocks on a box nor misses one.
    std::unique_ptr<ScriptedAnswerer> m_answers;
};

// The folder comes first because the files are placed in it. DM1 is set and has its competition
// open before the context is taken for TBewerb::CreateFromFile.
void TestPunkteEinstellungen::init()
{
    m_prog = std::make_unique<TempProgramDir>();
    m_answers = std::make_unique<ScriptedAnswerer>();
    m_log = std::make_unique<TLogFile>(m_prog->file(QStringLiteral("LOGS/LOG01.txt")));
    AppLog = m_log.get();
    const QString file = m_prog->file(QStringLiteral("Cup.db"));
    CreateBwbTemplate(file, 1);
    const QString stm = m_prog->file(QStringLiteral("STAMMDAT.db"));
    // A failing QVERIFY returns from init() only. Qt Test then leaves out the test function
    // itself, so it does not run with m_dm still null, and cleanup() copes with the members that
    // were not made.
    QVERIFY(CreateStammdatIfMissing(stm));
    m_dm = std::make_unique<TDM1>();
    DM1 = m_dm.get();
    m_dm->OpenBewerb(file);
    m_dm->SetStammdatFile(stm);
    m_bewerb = TBewerb::CreateFromFile(file, CurrentBefehlsKontext());
    Bewerb = m_bewerb.get();
    // Stored as 2 in the disziplin column, so tests that pass a literal 2 and tests that pass
    // DzRiesenslalom work on the same discipline.
    CurrentDiscipline = DzRiesenslalom;
    Settings = DefaultSettings();
}

// Takes down in the reverse sense of init(). Each global pointer is cleared before its object is
// destroyed, so nothing running in a destructor can reach a half-dead object through it, and the
// folder goes last because the files are in it.
void TestPunkteEinstellungen::cleanup()
{
    Bewerb = nullptr;
    m_bewerb.reset();
    DM1 = nullptr;
    m_dm.reset();
    AppLog = nullptr;
    m_log.reset();
    m_answers.reset();
    m_prog.reset();
    Settings = TSettings();
}

// --- penalty ----------------------------------------------------------------------------------

void TestPunkteEinstellungen::appliedPenalty_data()
{
    // The first pair is what the ranking run has just calculated and would apply, the second pair
    // what tblZuschlag holds. A stored applied value that differs from the stored calculated one
    // was changed by hand and wins, whatever the new calculation says.
    QTest::addColumn<double>("neuBerechnet");
    QTest::addColumn<double>("neuAngewandt");
    QTest::addColumn<double>("gespBerechnet");
    QTest::addColumn<double>("gespAngewandt");
    QTest::addColumn<double>("angewandt");
    QTest::newRow("same calculation keeps the stored value") << 12.34 << 12.34 << 12.34 << 12.34 << 12.34;
    QTest::newRow("new calculation gives the new value") << 13.00 << 13.00 << 12.34 << 12.34 << 13.00;
    // Stored 12.34 calculated but 10.00 applied means a change by hand, so 10.00 stays although
    // the calculation has moved to 13.00. In the row before, both stored values are 12.34, nothing
    // was changed, and 13.00 replaces them.
    QTest::newRow("hand-changed stays, new calculation") << 13.00 << 13.00 << 12.34 << 10.00 << 10.00;
    QTest::newRow("hand-changed stays, same calculation") << 12.34 << 12.34 << 12.34 << 10.00 << 10.00;
    // 12.3405 and 12.34 differ by 0.0005. The answer is the stored 11.0, not the newly calculated
    // value.
    QTest::newRow("within a thousandth is unchanged") << 12.3405 << 12.3405 << 12.34 << 11.0 << 11.0;
}

void TestPunkteEinstellungen::appliedPenalty()
{
    QFETCH(double, neuBerechnet);
    QFETCH(double, neuAngewandt);
    QFETCH(double, gespBerechnet);
    QFETCH(double, gespAngewandt);
    QFETCH(double, angewandt);
    QCOMPARE(AngewandterZuschlag(neuBerechnet, neuAngewandt, gespBerechnet, gespAngewandt), angewandt);
}

void TestPunkteEinstellungen::penaltyText_data()
{
    // The plus column asks for a sign on values that are not negative, as the Z-value field shows
    // them. For text that is no number the shown column is not looked at.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("plus");
    QTest::addColumn<bool>("number");
    QTest::addColumn<QString>("shown");
    QTest::newRow("minus one and a half") << "-1,5" << true << true << "-1,50";
    QTest::newRow("two gets the plus") << " 2 " << true << true << "+2,00";
    QTest::newRow("zero gets the plus") << "0" << true << true << "+0,00";
    QTest::newRow("no plus outside adder mode") << "2" << false << true << "2,00";
    QTest::newRow("decimal point read") << "12.345" << false << true << "12,34";
    // 1,005 lies halfway between 1,00 and 1,01 and goes to the even 1,00; 1,015 goes to the even
    // 1,02. As a double 1.015 is a hair below the half, so rounding the raw binary value would
    // give 1,01 and fail the next row.
    QTest::newRow("half to the even hundredth, down") << "1,005" << false << true << "1,00";
    QTest::newRow("half to the even hundredth, up") << "1,015" << false << true << "1,02";
    QTest::newRow("above the half") << "1,0051" << false << true << "1,01";
    QTest::newRow("typed plus") << "+3,1" << true << true << "+3,10";
    QTest::newRow("empty is no number") << "  " << false << false << "";
    QTest::newRow("letters are no number") << "1a" << false << false << "";
    QTest::newRow("two separators") << "1,2,3" << false << false << "";
}

void TestPunkteEinstellungen::penaltyText()
{
    QFETCH(QString, typed);
    QFETCH(bool, plus);
    QFETCH(bool, number);
    QFETCH(QString, shown);
    // 77 is the result of no row, so a parser that writes to its output before it has accepted the
    // text is noticed by the second comparison.
    double v = 77;
    QCOMPARE(ParseZuschlagText(typed, v), number);
    if (number)
        QCOMPARE(ZuschlagText(v, plus), shown);
    else
        QCOMPARE(v, 77.0);
}

void TestPunkteEinstellungen::penaltyKeys_data()
{
    // A null QChar in the typed column means the key is swallowed. The vorzeichen flag is what
    // lets plus and minus through; digits and separators do not depend on it.
    QTest::addColumn<QChar>("key");
    QTest::addColumn<bool>("vorzeichen");
    QTest::addColumn<QChar>("typed");
    QTest::newRow("point types the comma") << QChar(u'.') << false << QChar(u',');
    QTest::newRow("comma") << QChar(u',') << false << QChar(u',');
    QTest::newRow("digit") << QChar(u'7') << false << QChar(u'7');
    QTest::newRow("letter dropped") << QChar(u'x') << true << QChar();
    QTest::newRow("minus only with sign") << QChar(u'-') << false << QChar();
    QTest::newRow("minus in the Z-value") << QChar(u'-') << true << QChar(u'-');
    QTest::newRow("plus in the Z-value") << QChar(u'+') << true << QChar(u'+');
    // U+0663 is an Arabic-Indic digit, for which QChar::isDigit() returns true. The key filter has
    // to compare with 0 to 9 itself, or such a character would land in the field.
    QTest::newRow("other digits dropped") << QChar(u'\u0663') << true << QChar();
}

void TestPunkteEinstellungen::penaltyKeys()
{
    QFETCH(QChar, key);
    QFETCH(bool, vorzeichen);
    QFETCH(QChar, typed);
    QCOMPARE(ZuschlagTaste(key, vorzeichen), typed);
}

// The Z-value is subtracted: the sum writes it after its minus as typed, never folded into a "+".
void TestPunkteEinstellungen::fisPenaltySum_data()
{
    // The base penalty is 13,60 in every row. With adder 5 and Z-value -3.5 the sum is 13.6 + 5 +
    // 3.5 = 22.1, and the negative Z-value is put in brackets behind its minus. A negative adder
    // instead turns the plus into a minus.
    QTest::addColumn<double>("adder");
    QTest::addColumn<double>("zvalue");
    QTest::addColumn<QString>("formel");
    QTest::newRow("negative Z-value") << 5.0 << -3.5 << "13,60 + 5,00 - (-3,50) = 22,10";
    QTest::newRow("positive Z-value") << 5.0 << 3.5 << "13,60 + 5,00 - 3,50 = 15,10";
    QTest::newRow("negative adder") << -1.5 << 2.0 << "13,60 - 1,50 - 2,00 = 10,10";
    // The Z-value here is a negative zero, which must neither get brackets nor show up as -0,00.
    QTest::newRow("both zero") << 0.0 << -0.0 << "13,60 + 0,00 - 0,00 = 13,60";
}

void TestPunkteEinstellungen::fisPenaltySum()
{
    QFETCH(double, adder);
    QFETCH(double, zvalue);
    QFETCH(QString, formel);
    QCOMPARE(FisZuschlagFormel(13.6, adder, zvalue), formel);
    // The text after the last blank of the formula is its result. It is compared with
    // FisZuschlag(), so the sum shown to the user and the number used in the calculation cannot
    // drift apart.
    QCOMPARE(FormatDecimal(FisZuschlag(13.6, adder, zvalue), 2), formel.section(u' ', -1));
}

void TestPunkteEinstellungen::penaltyStore()
{
    const QString grp = QStringLiteral("Damen");
    // The last argument is the default: it comes back when there is no row and, further down, when
    // the row exists but the column is NULL.
    QCOMPARE(ZuschlagGetValue(Bwb(), 2, grp, QStringLiteral("angewandt"), 4.5), 4.5); // no row
    ZuschlagSetValue(Bwb(), 2, grp, QStringLiteral("berechnet"), 12.34);
    // The row is made on the first store; the other columns stay NULL and read as the default.
    QCOMPARE(DumpTable(Bwb(), QStringLiteral("tblZuschlag")),
             QStringList{QStringLiteral("2|Damen|12.34|NULL|NULL|NULL")});
    QCOMPARE(ZuschlagGetValue(Bwb(), 2, grp, QStringLiteral("angewandt"), 4.5), 4.5);
    ZuschlagSetValue(Bwb(), 2, grp, QStringLiteral("angewandt"), 10.0);
    ZuschlagSetValue(Bwb(), 3, grp, QStringLiteral("angewandt"), 1.0); // another discipline, its own row
    // Discipline and group together select the row, so the 1.0 just stored for discipline 3 leaves
    // the 10.0 of discipline 2 alone.
    QCOMPARE(ZuschlagGetValue(Bwb(), 2, grp, QStringLiteral("angewandt"), 4.5), 10.0);

    // Opening the second dialog: same calculation, the hand-changed 10.00 is offered again.
    QCOMPARE(ZuschlagStartwerte(Bwb(), 2, grp, false, 12.34, 12.34), std::make_pair(12.34, 10.0));
    // Adder mode reads its own columns, the caller's values where none is stored.
    ZuschlagSpeichern(Bwb(), 2, grp, true, 20.0, -1.5);
    // The pair stored for adder mode comes back although this row also holds 12.34 and 10.0 from
    // penalty mode: the two modes share a row but no columns. The zeros passed in are ignored
    // because both values are stored.
    QCOMPARE(ZuschlagStartwerte(Bwb(), 2, grp, true, 0, 0), std::make_pair(20.0, -1.5));
    QCOMPARE(ZuschlagStartwerte(Bwb(), 2, QStringLiteral("Herren"), true, 7, 8), std::make_pair(7.0, 8.0));
}

void TestPunkteEinstellungen::penaltyColumnOutsideTheSet()
{
    // A column name is part of the SQL text and cannot be bound like a value, so both functions
    // accept names from a fixed set and throw EDatabaseError for others. The refused store must
    // not leave a new row behind either.
    const QString bad = QStringLiteral("angewandt=0; DROP TABLE tblZuschlag; --");
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ZuschlagSetValue(Bwb(), 2, QStringLiteral("Damen"), bad, 1.0));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ZuschlagGetValue(Bwb(), 2, QStringLiteral("Damen"), bad, 1.0));
    QVERIFY(DumpTable(Bwb(), QStringLiteral("tblZuschlag")).isEmpty());
}

void TestPunkteEinstellungen::penaltyDialogAdderMode()
{
    // With the last argument false this type opens in adder mode, where field 1 is the adder and
    // field 2 the Z-value.
    TZuschlagVormaske dlg(Bwb(), DzRiesenslalom, 1, false);
    QVERIFY(dlg.AdderModus);
    QCOMPARE(dlg.lbl2->text(), QStringLiteral("&Korrekturwert (Z-Value):"));
    QCOMPARE(dlg.GruppenName, QStringLiteral("N.N."));
    dlg.GruppenName = QStringLiteral("Herren");
    dlg.Feld1Wert = 40;
    dlg.Feld2Wert = 2;
    // LoadValues() looks up the group, so GruppenName has to be set before it. Nothing is stored
    // for Herren yet, so the 40 and 2 set above stay as start values.
    dlg.LoadValues();
    dlg.show();
    // Focus events arrive only in an active window, and the fields depend on them to take over and
    // format what was typed.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Zuschlagsberechnung Herren"));
    QCOMPARE(dlg.edtFeld2->text(), QStringLiteral("+2,00"));
    QCOMPARE(QApplication::focusWidget(), dlg.edtFeld1);

    // Esc and the window's close do not end it: only "Weiter" does.
    QTest::keyClick(dlg.edtFeld1, Qt::Key_Escape);
    dlg.close();
    QVERIFY(dlg.isVisible());

    // A pasted adder takes the comma its neighbour shows.
    dlg.edtFeld1->selectAll();
    // insert() puts the text in without key events, so the key filter does not see the point. The
    // field has to turn it into a comma on another path than for typed text.
    dlg.edtFeld1->insert(QStringLiteral("5.00"));
    QCOMPARE(dlg.edtFeld1->text(), QStringLiteral("5,00"));

    dlg.edtFeld2->setFocus();
    QCOMPARE(dlg.edtFeld1->text(), QStringLiteral("5,00"));
    dlg.edtFeld2->clear();
    // Key by key: the minus is allowed in this field, x is dropped and the point types a comma,
    // which leaves -1,5. The second decimal is added only when the value is taken over.
    QTest::keyClicks(dlg.edtFeld2, QStringLiteral("-1x.5"));
    QCOMPARE(dlg.edtFeld2->text(), QStringLiteral("-1,5"));
    // F2 acts like "Weiter": it takes over the field that still has the focus, stores both values
    // and closes the dialog.
    QTest::keyClick(dlg.edtFeld2, Qt::Key_F2);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.edtFeld2->text(), QStringLiteral("-1,50"));
    QCOMPARE(DumpRows(Bwb(),
                      QStringLiteral("SELECT katadder, zvalue FROM tblZuschlag WHERE disziplin=2 AND "
                                     "gruppierung='Herren'")),
             QStringList{QStringLiteral("5|-1.5")});
}

void TestPunkteEinstellungen::penaltyDialogKeepsHandChangedPenalty()
{
    // A FIS group's second dialog through the program's answer to the ranking run.
    ZuschlagSpeichern(Bwb(), DzRiesenslalom, QStringLiteral("Damen"), false, 12.34, 10.0);
    bool sawDialog = false;
    // The zero timer fires only once the dialog's own event loop is running, inside the blocking
    // Zuschlag() call below. A failing check in the lambda returns from the lambda alone, which is
    // why sawDialog is checked again outside.
    QTimer::singleShot(0, this, [&] {
        auto *dlg = qobject_cast<TZuschlagVormaske *>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        sawDialog = true;
        QVERIFY(!dlg->AdderModus);
        QVERIFY(dlg->edtFeld1->isReadOnly());
        // Field 1 shows the new calculation, 13,00. Field 2 offers the stored 10,00 because that
        // differs from the stored 12.34 and so counts as changed by hand.
        QCOMPARE(dlg->edtFeld1->text(), QStringLiteral("13,00"));
        QCOMPARE(dlg->edtFeld2->text(), QStringLiteral("10,00"));
        QVERIFY(dlg->lblHinweis->isHidden());
        // A field that is no number keeps the focus and its value.
        dlg->edtFeld2->setText(QStringLiteral(","));
        // A lone comma is no number: SaveIfValid() must neither close the dialog nor touch
        // Feld2Wert, which still holds 10.0.
        dlg->SaveIfValid();
        QCOMPARE(dlg->Feld2Wert, 10.0);
        QVERIFY(dlg->isVisible());
        dlg->edtFeld2->setText(QStringLiteral("9,5"));
        dlg->SaveIfValid();
    });
    // The two numbers are the calculated and the applied penalty. The true after them selects
    // penalty mode instead of adder mode, and the empty text means there is no hint to show.
    const auto werte = TProgramRanglisteDialoge(CurrentBefehlsKontext())
                           .Zuschlag(QStringLiteral("Damen"), 13.0, 13.0, true, QString());
    QVERIFY(sawDialog);
    QCOMPARE(werte, std::make_pair(13.0, 9.5));
    QCOMPARE(DumpTable(Bwb(), QStringLiteral("tblZuschlag")), QStringList{QStringLiteral("2|Damen|13|9.5|NULL|NULL")});
}

// The penalty asked for by a ranking run is stored for the run's competition and discipline, with
// none open.
void TestPunkteEinstellungen::penaltyDialogOfTheRunsCompetition()
{
    // The context is copied while the globals are still set and then given another discipline.
    // After that DM1 and Bewerb are null and CurrentDiscipline says giant slalom, so code that
    // used a global instead of the context would fail or store under the wrong discipline.
    TBefehlsKontext c = CurrentBefehlsKontext();
    c.disziplin = DzSlalom;
    Bewerb = nullptr;
    DM1 = nullptr;
    CurrentDiscipline = DzRiesenslalom;
    bool sawDialog = false;
    QTimer::singleShot(0, this, [&] {
        auto *dlg = qobject_cast<TZuschlagVormaske *>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        sawDialog = true;
        dlg->edtFeld2->setText(QStringLiteral("7,5"));
        dlg->SaveIfValid();
    });
    TProgramRanglisteDialoge dialoge(c);
    const auto werte = dialoge.Zuschlag(QStringLiteral("Damen"), 0, 0, true, QString());
    QVERIFY(sawDialog);
    // The first number is the calculated penalty passed in, the second the one typed. A calculated
    // 0 does not stop the typed 7,5 from being applied.
    QCOMPARE(werte, std::make_pair(0.0, 7.5));
    QCOMPARE(DumpRows(Bwb(), QStringLiteral("SELECT disziplin, gruppierung FROM tblZuschlag")),
             QStringList{QString::number(DzSlalom) + QStringLiteral("|Damen")});
}

// Where nothing could be calculated the dialog says why; a penalty typed by hand still counts.
void TestPunkteEinstellungen::penaltyDialogShowsWhyNothingWasCalculated()
{
    const QString hinweis = ZuschlagOhneMaximumHinweis(3);
    QVERIFY(hinweis.startsWith(QStringLiteral("Für 3 der gezählten Läufer fehlen die Listenpunkte")));
    bool sawDialog = false;
    QTimer::singleShot(0, this, [&] {
        auto *dlg = qobject_cast<TZuschlagVormaske *>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        sawDialog = true;
        QVERIFY(dlg->lblHinweis->isVisible());
        QCOMPARE(dlg->lblHinweis->text(), hinweis);
        QCOMPARE(dlg->edtFeld1->text(), QStringLiteral("0,00"));
        // Even with the long hint the dialog has to stay within 1010 by 708 pixels.
        QVERIFY(dlg->width() <= 1010 && dlg->height() <= 708);
        dlg->edtFeld2->setText(QStringLiteral("12,5"));
        dlg->SaveIfValid();
    });
    const auto werte =
        TProgramRanglisteDialoge(CurrentBefehlsKontext()).Zuschlag(QStringLiteral("Herren"), 0, 0, true, hinweis);
    QVERIFY(sawDialog);
    QCOMPARE(werte, std::make_pair(0.0, 12.5));
}

// The title bar cut "Zuschlagsberechnung Mädchen" in the middle: the dialog is as wide as its
// title and the title bar's buttons need.
void TestPunkteEinstellungen::penaltyDialogTitleFits_data()
{
    // The typ and durchlauf columns choose the dialog's variant: type 0 appears once as adder
    // dialog and once as penalty dialog, and type 8 is the club race.
    QTest::addColumn<int>("typ");
    QTest::addColumn<bool>("durchlauf");
    QTest::addColumn<QString>("gruppe");
    QTest::newRow("club race, girls") << 8 << false << "Mädchen";
    QTest::newRow("FIS adder, women") << 0 << false << "Damen";
    QTest::newRow("FIS penalty, women") << 0 << true << "Damen";
}

void TestPunkteEinstellungen::penaltyDialogTitleFits()
{
    QFETCH(int, typ);
    QFETCH(bool, durchlauf);
    QFETCH(QString, gruppe);
    TZuschlagVormaske dlg(Bwb(), DzRiesenslalom, typ, durchlauf);
    dlg.GruppenName = gruppe;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Zuschlagsberechnung ") + gruppe);
    // The title's width is measured in the dialog's own font, and 120 pixels are added for the
    // title bar's buttons. The window has to be exposed by now, since its final size is only
    // settled when it is shown.
    QVERIFY2(dlg.width() >= dlg.fontMetrics().horizontalAdvance(dlg.windowTitle()) + 120,
             qPrintable(QString::number(dlg.width())));
    // Ends the dialog by the way a user would, since close() has no effect on it. The start values
    // are valid, so this works without typing.
    dlg.SaveIfValid();
}

void TestPunkteEinstellungen::penaltyStoreErrorReachesTheRankingRun()
{
    bool closed = false;
    QTimer::singleShot(0, this, [&] {
        auto *dlg = qobject_cast<TZuschlagVormaske *>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        // The table is dropped while the dialog is already open, so reading the start values still
        // works and only the store fails.
        DbExec(Bwb(), QStringLiteral("DROP TABLE tblZuschlag"));
        dlg->SaveIfValid();
        // Reached only if SaveIfValid() comes back normally. The database error must not escape
        // here, because Qt does not support exceptions passing through its event loop; the dialog
        // closes first and Zuschlag() throws afterwards to its caller.
        closed = !dlg->isVisible();
    });
    QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                             TProgramRanglisteDialoge(CurrentBefehlsKontext())
                                 .Zuschlag(QStringLiteral("Damen"), 1.0, 2.0, false, QString()));
    QVERIFY(closed);
}

// --- F-values -----------------------------------------------------------------------------------

void TestPunkteEinstellungen::fWertText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("number");
    QTest::addColumn<int>("value");
    QTest::newRow("number") << "1010" << true << 1010;
    QTest::newRow("blanks around") << " 720 " << true << 720;
    QTest::newRow("zero, no maximum") << "0" << true << 0;
    QTest::newRow("leading zeros") << "0042" << true << 42;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("negative") << "-5" << false << 0;
    QTest::newRow("letters") << "12a" << false << 0;
}

void TestPunkteEinstellungen::fWertText()
{
    QFETCH(QString, typed);
    QFETCH(bool, number);
    QFETCH(int, value);
    // Negative numbers are refused, so -7 cannot come from a parse. If it is still there
    // afterwards, a rejected text has left the output alone.
    int v = -7;
    QCOMPARE(ParseFWertText(typed, v), number);
    QCOMPARE(v, number ? value : -7);
}

void TestPunkteEinstellungen::fWertDialogStores()
{
    // The F-values are indexed by discipline. Index 3 is the slalom and index 4 the knock-out
    // slalom, which has no field of its own: typing 850 into the slalom field has to change both
    // from 4 to 850. The nines in the other set show whether a save spills over into it.
    Settings.FWertRKB = {1, 2, 3, 4, 4, 6};
    Settings.FWertFIS = {9, 9, 9, 9, 9, 9};
    TFWertMaxPunkte dlg(1);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("F-Werte und Maximalpunkte RKB"));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QVERIFY(dlg.edits[8]->isVisible()); // Nordic Blading only for the association
    // The fields come in pairs, F-value and then maximum points, so edits[6] and edits[7] belong
    // to the slalom at index 3. Since the knock-out slalom is left out, edits[8] stands for index
    // 5.
    QLineEdit *slalom = dlg.edits[6];
    QLineEdit *slalomMax = dlg.edits[7];
    slalom->setFocus();
    slalom->setText(QStringLiteral("0850"));
    // Moving the focus away is what takes the typed value over, and the leading zero disappears
    // with it.
    slalomMax->setFocus();
    QCOMPARE(slalom->text(), QStringLiteral("850"));
    slalomMax->setText(QStringLiteral("500"));
    QTest::keyClick(slalomMax, Qt::Key_F2);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));

    const TFWertWerte w = FWertWerte(Settings, 1);
    QCOMPARE(w.fwert, (std::array<int, 6>{1, 2, 3, 850, 850, 6})); // the knock-out slalom follows
    QCOMPARE(w.maxPunkte[3], 500);
    QCOMPARE(Settings.FWertFIS[0], 9);
    IniFile ini(IniFileName);
    QCOMPARE(ini.ReadString(QStringLiteral("FVAL"), QStringLiteral("D3"), {}), QStringLiteral("850"));
    // Only the slalom maximum was typed, which is D3. D4 is the knock-out slalom and gets the same
    // 500 in the file too.
    QCOMPARE(ini.ReadString(QStringLiteral("MAXPTS"), QStringLiteral("D4"), {}), QStringLiteral("500"));

    // FIS mode has no Nordic Blading row, and saving keeps its hidden value.
    Settings.FWertFIS[5] = 33;
    TFWertMaxPunkte fis(0);
    fis.show();
    QVERIFY(QTest::qWaitForWindowActive(&fis));
    QVERIFY(!fis.edits[8]->isVisible());
    fis.SaveIfValid();
    QCOMPARE(Settings.FWertFIS[5], 33);
}

void TestPunkteEinstellungen::fWertDialogDiscards()
{
    Settings.FWertFIS[3] = 700;
    // Written beforehand so that there is a file to compare. The discarded dialog has to leave it
    // the same byte for byte, and the value in memory as well.
    WriteSettings();
    const QByteArray before = ReadFile(IniFileName);
    m_answers->defaultAnswer = UserDialogs::Cancel;
    QString caption;
    QTimer::singleShot(0, this, [&caption] {
        auto *dlg = qobject_cast<TFWertMaxPunkte *>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        caption = dlg->windowTitle();
        dlg->edits[6]->setText(QStringLiteral("1"));
        QTest::keyClick(dlg->edits[6], Qt::Key_Escape);
    });
    // False as the argument opens the FIS set, as the caption confirms; false as the result says
    // that nothing was stored.
    QVERIFY(!TProgramRanglisteDialoge(CurrentBefehlsKontext()).FWertMaxPunkte(false));
    QCOMPARE(caption, QStringLiteral("F-Werte und Maximalpunkte FIS"));
    QCOMPARE(Settings.FWertFIS[3], 700);
    QCOMPARE(ReadFile(IniFileName), before);
}

void TestPunkteEinstellungen::fWertEmptiedFieldCannotBeLeft()
{
    TFWertMaxPunkte dlg(0);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QLineEdit *e = dlg.edits[0];
    e->setFocus();
    e->clear();
    QTest::keyClick(e, Qt::Key_Tab);
    // Lets a focus change that is still queued take place before the focus is checked.
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), e);
    dlg.SaveIfValid();
    QVERIFY(dlg.isVisible());
    QVERIFY(!QFile::exists(IniFileName));
    // Leaving for "Verwerfen" applies no rule.
    dlg.btnCancel->click();
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
}

void TestPunkteEinstellungen::fWertFileThatCannotBeWritten()
{
    QDir(m_prog->path()).mkdir(QStringLiteral("Torvana.ini")); // a folder where the file should be
    Settings.FWertFIS[0] = 500;
    TFWertMaxPunkte dlg(0);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.edits[0]->setText(QStringLiteral("600"));
    dlg.SaveIfValid();
    // The save was not accepted, so the result must not be Accepted, or the caller would go on
    // with values that never reached the file.
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(Settings.FWertFIS[0], 500); // nothing half-stored in memory either
    QCOMPARE(m_answers->messages.size(), 1);
    QVERIFY(m_answers->messages[0].text.startsWith(QStringLiteral("Fehler beim Speichern der Einstellungen.")));
}

// --- points table -------------------------------------------------------------------------------

void TestPunkteEinstellungen::normalizeRows_data()
{
    // A vector of TRang can be a test column only because it is declared as a metatype at the top,
    // outside any namespace. The last column is the zero-based index of the last filled row, or
    // -1. The result keeps exactly one empty row behind it, so its size is last + 2.
    QTest::addColumn<std::vector<TRang>>("rows");
    QTest::addColumn<std::vector<TRang>>("normalized");
    QTest::addColumn<int>("last");
    // A gap between two filled ranks takes the points of the rank above it: rank 3 becomes 80 like
    // rank 2. The last filled row is rank 4, index 3, and the empty fifth row stays for further
    // input.
    QTest::newRow("cleared rank 3 takes 80") << Rows({100, 80, -1, 60, -1}) << Rows({100, 80, 80, 60, -1}) << 3;
    QTest::newRow("cleared rank 4 drops rank 5") << Rows({100, 80, 70, -1, -1}) << Rows({100, 80, 70, -1}) << 2;
    QTest::newRow("typed into the empty last row") << Rows({100, 80, 50}) << Rows({100, 80, 50, -1}) << 2;
    // The first two ranks have nothing above them to copy, so -1 and 0 stay as they are. Rank 4
    // takes the 50 of rank 3, and a new empty row follows rank 5.
    QTest::newRow("gap at the top stays") << Rows({-1, 0, 50, -1, 30}) << Rows({-1, 0, 50, 50, 30, -1}) << 4;
    QTest::newRow("zero counts as a gap") << Rows({100, 0, 50}) << Rows({100, 100, 50, -1}) << 2;
    QTest::newRow("nothing left") << Rows({-1, 0, -1}) << Rows({-1}) << -1;
}

void TestPunkteEinstellungen::normalizeRows()
{
    QFETCH(std::vector<TRang>, rows);
    QFETCH(std::vector<TRang>, normalized);
    QFETCH(int, last);
    QCOMPARE(NormalizeRows(rows), last);
    QCOMPARE(rows, normalized);
}

void TestPunkteEinstellungen::punkteText_data()
{
    // Empty text is valid input and gives -1, the mark for an empty field, whereas text that is no
    // number gives false and keeps the 7 that was there before.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("number");
    QTest::addColumn<double>("punkte");
    QTest::newRow("comma") << "12,5" << true << 12.5;
    QTest::newRow("blanks inside removed") << " 1 00 " << true << 100.0;
    QTest::newRow("empty is empty") << "   " << true << -1.0;
    QTest::newRow("no number keeps the old") << "1,2,3" << false << 7.0;
}

void TestPunkteEinstellungen::punkteText()
{
    QFETCH(QString, typed);
    QFETCH(bool, number);
    QFETCH(double, punkte);
    double p = 7;
    QCOMPARE(ParsePunkteText(typed, p), number);
    QCOMPARE(p, punkte);
}

void TestPunkteEinstellungen::pointsTableSaveAndLoad()
{
    // The 0 of rank 3 is stored like any other value, but the empty last row with -1 is not.
    // Loading therefore gives four rows and adds no empty one.
    QVERIFY(SavePunktetabelle(Stm(), Rows({100, 80, 0, 60, -1}), QStringLiteral("Punktetabelle")));
    QCOMPARE(DumpRows(Stm(), QStringLiteral("SELECT rang, punkte FROM tblPunkte ORDER BY rang")),
             (QStringList{"1|100", "2|80", "3|0", "4|60"}));
    QCOMPARE(LoadPunktetabelle(Stm()), Rows({100, 80, 0, 60}));
    QCOMPARE(TabellenPunkteText(0), QStringLiteral("0,00"));
    // The editor opens empty on a zero so that the user can type at once, while the table cell
    // shows 0,00. The -1 of an empty field gives no text in the cell.
    QCOMPARE(PunkteEditText(0), QString());
    QCOMPARE(TabellenPunkteText(-1), QString());
    QCOMPARE(RangText(4), QStringLiteral("4."));
}

void TestPunkteEinstellungen::pointsTableNothingStored()
{
    const std::vector<TRang> rows = LoadPunktetabelle(Stm());
    // An empty table loads as two empty rows, so the dialog has something to type into. Saving
    // them unchanged stores nothing.
    QCOMPARE(rows, Rows({-1, -1}));
    QVERIFY(SavePunktetabelle(Stm(), rows, QStringLiteral("Punktetabelle")));
    QVERIFY(DumpTable(Stm(), QStringLiteral("tblPunkte")).isEmpty());
}

void TestPunkteEinstellungen::pointsTableFailedSaveRollsBack()
{
    QVERIFY(SavePunktetabelle(Stm(), Rows({100, 80}), QStringLiteral("Punktetabelle")));
    // Saving deletes the old rows and inserts the new ones in one transaction. When the insert
    // fails, the 100 and 80 saved before must come back and not an empty or half-filled table.
    std::vector<TRang> rows = Rows({90, 70, 50});
    rows[2].rang = 1; // the key twice: the insert fails after the delete
    QVERIFY(!SavePunktetabelle(Stm(), rows, QStringLiteral("Punktetabelle")));
    QCOMPARE(DumpRows(Stm(), QStringLiteral("SELECT rang, punkte FROM tblPunkte ORDER BY rang")),
             (QStringList{"1|100", "2|80"}));
    QCOMPARE(m_answers->messages.size(), 1);
    QCOMPARE(m_answers->messages[0].caption, QStringLiteral("DB-Fehler"));
    QVERIFY(m_answers->messages[0].text.startsWith(QStringLiteral("DB-Fehler [Punktetabelle]: ")));
    QVERIFY(QString::fromUtf8(ReadFile(m_prog->file(QStringLiteral("LOGS/LOG01.txt"))))
                .contains(QStringLiteral("DB-Error (Punktetabelle.SaveData): ")));
}

void TestPunkteEinstellungen::pointsTableDialog()
{
    QVERIFY(SavePunktetabelle(Stm(), Rows({100, 80, 70, 60}), QStringLiteral("Punktetabelle")));
    {
        // The dialog lives in its own block, so it is gone before the table is read at the end.
        TPunktetabelle dlg(Stm(), LoadPunktetabelle(Stm()));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QTableWidget *grid = dlg.StringGrid1;
        QCOMPARE(grid->rowCount(), 4);
        QCOMPARE(grid->currentColumn(), 1);
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("1."));

        // Clearing rank 4 leaves it as the empty last row.
        grid->setCurrentCell(3, 1);
        // Moving to a points cell opens its editor by itself. The focus may come a little later,
        // so the test waits for a line edit to have it before typing.
        QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("60,00"));
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClick(editor, Qt::Key_Return); // the last row: on to "Speichern"
        // Without rank 4 the last filled row is rank 3, and the row rule keeps one empty row
        // behind it: again four rows, the last one with -1.
        QTRY_COMPARE(grid->rowCount(), 4);
        QCOMPARE(QApplication::focusWidget(), dlg.btnSpeichern);
        QCOMPARE(dlg.Raenge(), Rows({100, 80, 70, -1}));

        // Letters are dropped, "." types the comma; Esc asks since something changed.
        grid->setFocus();
        // The focus had gone on to the save button, so the cell has to be opened for editing
        // again.
        grid->editItem(grid->item(3, 1));
        QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("5x.5"));
        QCOMPARE(editor->text(), QStringLiteral("5,5"));
        // "No" refuses to abandon the dialog, so it stays open with the editor and its 5,5 intact.
        m_answers->messageAnswers = {UserDialogs::No};
        QTest::keyClick(editor, Qt::Key_Escape);
        QCOMPARE(m_answers->texts(), QStringList{QStringLiteral("Wirklich abbrechen?")});
        QCOMPARE(m_answers->messages.last().defaultButton, int(UserDialogs::No)); // Enter keeps the changes
        QVERIFY(dlg.isVisible());
        // F2 is pressed inside the open editor. Its text has to be taken into the rows before the
        // save, or rank 4 would be missing from the table read below.
        QTest::keyClick(editor, Qt::Key_F2);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }
    QCOMPARE(DumpRows(Stm(), QStringLiteral("SELECT rang, punkte FROM tblPunkte ORDER BY rang")),
             (QStringList{"1|100", "2|80", "3|70", "4|5.5"}));
}

void TestPunkteEinstellungen::pointsTableThatCannotBeRead()
{
    // Shown empty, a save would wipe the stored table: the dialog does not open. It reads the
    // data module it is given, not the program's.
    m_dm->SetStammdatFile(m_prog->file(QStringLiteral("fehlt.db")));
    TPointTo<TDM1> noProgramDm(DM1, static_cast<TDM1 *>(nullptr));
    QObject guard; // the timer goes with the test when no dialog came to close
    bool opened = false;
    QTimer::singleShot(0, &guard, [&opened] {
        // If a dialog did come up, it would block the call below for good. The timer closes it and
        // remembers that it was there.
        if (QWidget *w = QApplication::activeModalWidget()) {
            opened = true;
            w->close();
        }
    });
    ShowPunktetabelleDialog(m_dm.get());
    QVERIFY(!opened);
    QCOMPARE(m_answers->messages.size(), 1);
    QCOMPARE(m_answers->messages[0].caption, QStringLiteral("DB-Fehler"));
    QVERIFY(m_answers->messages[0].text.startsWith(QStringLiteral("DB-Fehler [LoadData]: ")));
}

void TestPunkteEinstellungen::menuCommandsOpenTheDialogs()
{
    // The results subsystem is registered before its menu commands are called and shut down at the
    // end of the test.
    TSubsystemRegistrar registrar;
    RegisterResults(registrar);
    TMainForm form;
    QString caption;
    auto answer = [&caption](bool speichern) {
        // The timer fires after this lambda has returned, so speichern is captured by value. The
        // reference to caption is good because that variable belongs to the whole test.
        QTimer::singleShot(0, [&caption, speichern] {
            auto *dlg = qobject_cast<TFWertMaxPunkte *>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            caption = dlg->windowTitle();
            speichern ? dlg->SaveIfValid() : dlg->btnCancel->click();
        });
    };
    // Discarding comes first, while there is no ini file yet: only then do the two checks on its
    // existence tell the discarded dialog from the saved one.
    answer(false);
    MainCommands::RKB3(form);
    QCOMPARE(caption, QStringLiteral("F-Werte und Maximalpunkte RKB"));
    QVERIFY(!QFile::exists(IniFileName));
    answer(true);
    MainCommands::FIS2(form);
    QCOMPARE(caption, QStringLiteral("F-Werte und Maximalpunkte FIS"));
    QVERIFY(QFile::exists(IniFileName));

    QTimer::singleShot(0, [&caption] {
        auto *dlg = qobject_cast<TPunktetabelle *>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        caption = dlg->windowTitle();
        dlg->btnCancel->click(); // nothing changed: no question
    });
    MainCommands::Punktetabelle1(form);
    QCOMPARE(caption, QStringLiteral("Punktetabelle"));
    QVERIFY(m_answers->messages.isEmpty());
    ShutdownResults();
}

// A FIS giant slalom of six men ranked as the office does it: the F-value asked for, the two
// penalty dialogs answered, then the association's files written from the ranking.
void TestPunkteEinstellungen::fisRaceRankedThroughTheProgramsDialogs()
{
    TDisziplin &gs = Bewerb->disziplin[DzRiesenslalom];
    gs.aktiv = true;
    gs.durchgaenge = 2;
    gs.bewerbsnummer = QStringLiteral("FIS12345");
    for (int i = 1; i <= 6; ++i) {
        DbExec(
            Bwb(),
            QStringLiteral("INSERT INTO tblTeilnehmer (id, code, nachname, vorname, sex, jahrgang, gsaktiv, startnrgs, "
                           "pktegs) VALUES (?,?,?,?,'M',2001,1,?,?)"),
            {i, QStringLiteral("51%1").arg(i), QStringLiteral("Läufer%1").arg(i), QStringLiteral("Max"), i, 10.0 * i});
        // Times are stored as fractions of a day, hence the division by 86400. Runner 1 gets 62
        // and 63 seconds, which the result file shows as 1:02.00 and 1:03.00 with a total of
        // 2:05.00. Each further runner is a second slower per run, so the order is fixed and
        // nobody ties.
        for (int run = 1; run <= 2; ++run)
            DbExec(Bwb(),
                   QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) "
                                  "VALUES (?,?,?,0,?)"),
                   {i, DzRiesenslalom, run, (60.0 + i + run) / 86400.0});
    }
    Settings.FWertFIS[DzRiesenslalom] = 0; // not set: the run asks

    QStringList seen;
    QString abzug, ergebnis;
    // A repeating timer instead of single shots, because several dialogs follow one another inside
    // the one BuildRangliste() call. Each tick answers the dialog that is open at that moment and
    // does nothing when there is none.
    QTimer answerer;
    connect(&answerer, &QTimer::timeout, this, [&] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isActiveWindow())
            return; // fields get their focus events only in the active window
        if (auto *f = qobject_cast<TFWertMaxPunkte *>(w)) {
            seen << f->windowTitle();
            f->edits[4]->setText(QStringLiteral("1010")); // giant slalom
            f->SaveIfValid();
        } else if (auto *z = qobject_cast<TZuschlagVormaske *>(w)) {
            seen << z->windowTitle() + (z->AdderModus ? QStringLiteral(" adder") : QStringLiteral(" penalty"));
            if (z->AdderModus) {
                z->edtFeld1->setText(QStringLiteral("5"));
                // Leaving field 1 makes its 5 count. The labels are read after the Z-value is
                // typed but before SaveIfValid(), since they have to be right while the user can
                // still see them.
                z->edtFeld2->setFocus(); // a value counts once its field is left
                z->edtFeld2->setText(QStringLiteral("-1,5"));
                abzug = z->lblAbzug->isVisible() ? z->lblAbzug->text() : QString();
                ergebnis = z->lblErgebnis->isVisible() ? z->lblErgebnis->text() : QString();
            }
            // Also reached for the penalty dialog, which is accepted as offered. That is why
            // berechnet equals angewandt in the stored row further down.
            z->SaveIfValid();
        }
    });
    answerer.start(10);
    TRanglisteOptions p;
    p.Druckart = 1;
    p.RennpunkteGruppierung = TGruppierung::Kategorie;
    const TBefehlsKontext c{Bewerb, DM1, DzRiesenslalom, &Settings};
    TProgramRanglisteDialoge dialoge(c);
    // Blocks until all the dialogs have been answered; the timer may be stopped only after it.
    const TRanglisteErgebnis r = BuildRangliste(c, p, dialoge);
    answerer.stop();

    QCOMPARE(seen,
             (QStringList{"F-Werte und Maximalpunkte FIS", "Zuschlagsberechnung Herren adder",
                          "Zuschlagsberechnung Herren penalty"}));
    QCOMPARE(Settings.FWertFIS[DzRiesenslalom], 1010);
    QCOMPARE(r.Klassierte(), 6);
    // The fastest runner gets no race points, as they count the distance to the best time.
    QCOMPARE(r.liste[0]->rpunkte, 0.0);
    QCOMPARE(r.zuschlaege.size(), size_t(1));
    QCOMPARE(r.zuschlaege[0].katadder, 5.0);
    QCOMPARE(r.zuschlaege[0].zvalue, -1.5);
    // Before "Weiter" the adder dialog said the Z-value is subtracted and showed the penalty that came.
    QCOMPARE(abzug, QStringLiteral("wird abgezogen"));
    // The expected text is put together from the result itself: the raw penalty rounded to two
    // decimals, plus 5,00, minus -1,50, which makes the calculated penalty 6.50 higher than the
    // rounded raw one.
    QCOMPARE(ergebnis,
             QStringLiteral("Zuschlag: ") + FormatDecimal(RoundTo(2, r.zuschlaege[0].zuschlagRoh), 2)
                 + QStringLiteral(" + 5,00 - (-1,50) = ") + FormatDecimal(r.zuschlaege[0].berechnet, 2));
    const QStringList stored = DumpRows(Bwb(),
                                        QStringLiteral("SELECT disziplin, gruppierung, katadder, zvalue, "
                                                       "berechnet = angewandt FROM tblZuschlag"));
    QCOMPARE(stored, QStringList{QStringLiteral("2|Herren|5|-1.5|1")});

    const QString ext = m_prog->file(QStringLiteral("erg.ext"));
    const QString rxt = m_prog->file(QStringLiteral("erg.rxt"));
    WriteErgebnisText(ext, r, *Bewerb, DzRiesenslalom, false, TZeitGenauigkeit{});
    WriteListenkopfText(rxt, r, *Bewerb, CurrentBefehlsKontext(), DzRiesenslalom, TZeitGenauigkeit{});
    const QList<QByteArray> lines = ReadFile(ext).split('\n');
    QCOMPARE(lines.size(), 8); // six entries, the check line, nothing after it
    // The file is written in Latin-1, where the ä takes a single byte. Comparing with the UTF-8
    // bytes of the name would fail. The leading 511 is the code given to runner 1.
    QVERIFY(lines[0].startsWith("511      " + QString::fromUtf8("Läufer1 Max").toLatin1()));
    QVERIFY(lines[0].endsWith("1:02.00 1:03.00 2:05.00    0.00\r"));
    const QList<QByteArray> kopf = ReadFile(rxt).split('\n');
    // The competition number FIS12345 is written with a slash before its last two digits.
    QCOMPARE(kopf[0], QByteArray("FIS123/45\r"));
    QCOMPARE(kopf[5], QByteArray("1010\r"));
    // The men's penalty is written with two decimals and a point, padded on the left to seven
    // characters.
    QCOMPARE(kopf[9], QByteArray(QByteArray::number(r.zuschlagHerren, 'f', 2).rightJustified(7, ' ') + "\r"));
}

// Creates the QApplication that the widgets need and runs the slots. The moc output is included
// below it because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestPunkteEinstellungen)
#include "tst_punkteeinstellungen.moc"
