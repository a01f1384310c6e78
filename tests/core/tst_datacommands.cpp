// The main window's bulk changes: what each deletes or switches, that No (the preselected answer)
// changes nothing, and that a failure half-way leaves the file as it was and is shown.
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DataCommands.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"

#include "TestSupport.h"

#include <QDir>
#include <QTest>

#include <functional>
#include <memory>

using Command = std::function<bool()>;
// Makes the alias usable as a column of the test tables, so that each row can bring the very call
// it tests.
Q_DECLARE_METATYPE(Command)

class TestDataCommands : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void effect_data();
    void effect();
    void failureRollsBack_data();
    void failureRollsBack();

private:
    // Each time comes back as "teilnehmer|disziplin|durchgang", so "1|2|3" is participant 1,
    // discipline 2, run 3. The sorting makes the comparison independent of the order in which
    // SQLite keeps the rows.
    QStringList Times() const
    {
        return DumpRows(DM1->cxnBewerb(),
                        QStringLiteral("SELECT teilnehmer, disziplin, durchgang FROM tblZeit ORDER BY 1, 2, 3"));
    }
    // Gives "id|gsaktiv|slaktiv" for each participant, both flags side by side, so a change that
    // strays into the other discipline shows.
    QStringList Active() const
    {
        return DumpRows(DM1->cxnBewerb(), QStringLiteral("SELECT id, gsaktiv, slaktiv FROM tblTeilnehmer ORDER BY id"));
    }

    std::unique_ptr<TempProgramDir> m_prog;
    std::unique_ptr<TDM1> m_dm;
    std::unique_ptr<TBewerb> m_bewerb;
    std::unique_ptr<ScriptedAnswerer> m_answers;
};

// Runs before every table row, so the deletions and the injected trigger of one row cannot reach
// the next. The globals DM1 and Bewerb only point to what the fixture owns.
void TestDataCommands::init()
{
    m_prog = std::make_unique<TempProgramDir>();
    const QString file = m_prog->file(QStringLiteral("Cup.db"));
    CreateBwbTemplate(file, 2);
    m_dm = std::make_unique<TDM1>();
    DM1 = m_dm.get();
    m_dm->OpenBewerb(file);
    m_bewerb = std::make_unique<TBewerb>(false, quint8(2));
    Bewerb = m_bewerb.get();
    CurrentDiscipline = 2; // giant slalom
    m_answers = std::make_unique<ScriptedAnswerer>();

    // Participant 2 begins inactive in the giant slalom and participant 3 active without a start
    // number, so activating and deactivating each have exactly one flag to change.
    const QSqlDatabase db = DM1->cxnBewerb();
    // 1 and 2 with start numbers in the giant slalom, 3 without; all active in the slalom.
    DbExec(db,
           QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, gsaktiv, slaktiv, startnrgs) VALUES"
                          " (1, 'A', 1, 1, 7), (2, 'B', 0, 1, 8), (3, 'C', 1, 1, NULL)"));
    // Runs 0 to 3 of the giant slalom, and run 1 and 2 of the slalom.
    DbExec(db,
           QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang) VALUES"
                          " (1, 2, 0), (1, 2, 1), (1, 2, 2), (1, 2, 3), (1, 3, 1), (1, 3, 2)"));
}

// Undoes init() backwards: each global is set to null before its object goes, so none is left
// dangling, and the data module is destroyed before the directory holding its open file.
void TestDataCommands::cleanup()
{
    m_answers.reset();
    Bewerb = nullptr;
    m_bewerb.reset();
    DM1 = nullptr;
    m_dm.reset();
    m_prog.reset();
}

// The commands are wrapped in lambdas because Qt Test builds this table before init() has run for
// any row; a direct call here would find no open file.
void TestDataCommands::effect_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("times");
    QTest::addColumn<QStringList>("active");
    // An empty confirmation means that no message may appear beyond the questions themselves.
    QTest::addColumn<QString>("confirmation");
    const QStringList allTimes = {"1|2|0", "1|2|1", "1|2|2", "1|2|3", "1|3|1", "1|3|2"};
    const QStringList allActive = {"1|1|1", "2|0|1", "3|1|1"};
    const int yes = UserDialogs::Yes, no = UserDialogs::No;

    // Starting from run 1 takes all four giant slalom rows, run 0 included; the two rows of
    // discipline 3 stay.
    QTest::newRow("times of all runs: other disciplines keep theirs")
        << Command([] { return DataCommands::ZeitenLoeschen(1); }) << QList<int>{yes} << QStringList{"1|3|1", "1|3|2"}
        << allActive << QString();
    // Of the runs 0 to 3, the rows 0, 2 and 3 go. Run 0 goes too although its number is below 2.
    QTest::newRow("run 2 goes with run 3 and run 0, run 1 stays")
        << Command([] { return DataCommands::ZeitenLoeschen(2); }) << QList<int>{yes}
        << QStringList{"1|2|1", "1|3|1", "1|3|2"} << allActive << QString();
    QTest::newRow("run 3 and run 0") << Command([] { return DataCommands::ZeitenLoeschen(3); }) << QList<int>{yes}
                                     << QStringList{"1|2|1", "1|2|2", "1|3|1", "1|3|2"} << allActive << QString();
    QTest::newRow("times kept on No") << Command([] { return DataCommands::ZeitenLoeschen(1); }) << QList<int>{no}
                                      << allTimes << allActive << QString();
    // Only participant 3 has no start number: "3|1|1" becomes "3|0|1", with the slalom flag
    // untouched because CurrentDiscipline is 2.
    QTest::newRow("without start number deactivated in this discipline only")
        << Command([] { return DataCommands::AlleTeilnehmerOhneStartnummerDeaktivieren(); }) << QList<int>{yes}
        << allTimes << QStringList{"1|1|1", "2|0|1", "3|0|1"} << QString();
    QTest::newRow("all activated") << Command([] { return DataCommands::AlleTeilnehmerAktivieren(); })
                                   << QList<int>{yes} << allTimes << QStringList{"1|1|1", "2|1|1", "3|1|1"}
                                   << QString();
    // The times of both disciplines go here, unlike with the deletion by run.
    QTest::newRow("all participants and their times deleted after two Yes")
        << Command([] { return DataCommands::AlleTeilnehmerLoeschen(); }) << QList<int>{yes, yes} << QStringList{}
        << QStringList{} << QStringLiteral("Alle Teilnehmer wurden gelöscht");
    // A first Yes alone must change nothing; the deletion may begin only after the second.
    QTest::newRow("second question answered No") << Command([] { return DataCommands::AlleTeilnehmerLoeschen(); })
                                                 << QList<int>{yes, no} << allTimes << allActive << QString();
}

void TestDataCommands::effect()
{
    QFETCH(Command, command);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, times);
    QFETCH(QStringList, active);
    // The answers have to be in place before the command runs, since it asks its questions while
    // running.
    m_answers->messageAnswers = answers;
    const bool done = command();
    // The command's result tells whether it was carried out: true when all answers were Yes, false
    // as soon as one was No.
    QCOMPARE(done, !answers.contains(UserDialogs::No));
    QCOMPARE(Times(), times);
    QCOMPARE(Active(), active);
    QFETCH(QString, confirmation);
    // Counts questions plus confirmation: deleting all participants gives 2 + 1 = 3 messages. A
    // question too many or an unexpected error message fails here.
    QCOMPARE(m_answers->messages.size(), int(answers.size()) + (confirmation.isEmpty() ? 0 : 1));
    if (!confirmation.isEmpty())
        QCOMPARE(m_answers->messages.last().text, confirmation);
    // Enter answers No to every question: a key pressed in haste changes nothing.
    for (qsizetype i = 0; i < answers.size(); ++i)
        QCOMPARE(m_answers->messages.at(i).defaultButton, int(UserDialogs::No));
    // Holds after a No as well: no path may leave a transaction open.
    QVERIFY(!DbInTransaction(DM1->cxnBewerb()));
}

// The trigger column holds the event part of a CREATE TRIGGER statement, and failAt the number of
// the affected row at which the change breaks off.
void TestDataCommands::failureRollsBack_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<int>("failAt");
    QTest::newRow("delete all participants: the times come back")
        << Command([] { return DataCommands::AlleTeilnehmerLoeschen(); })
        << QList<int>{UserDialogs::Yes, UserDialogs::Yes} << "BEFORE DELETE ON tblTeilnehmer" << 2;
    // With 2, the update has to reach at least two rows, although only participant 2 gets a
    // different value from it.
    QTest::newRow("activate all") << Command([] { return DataCommands::AlleTeilnehmerAktivieren(); })
                                  << QList<int>{UserDialogs::Yes} << "BEFORE UPDATE ON tblTeilnehmer" << 2;
    // Fails at the first row, because participant 3 is the only one without a start number and a
    // second row might never come.
    QTest::newRow("deactivate without start number")
        << Command([] { return DataCommands::AlleTeilnehmerOhneStartnummerDeaktivieren(); })
        << QList<int>{UserDialogs::Yes} << "BEFORE UPDATE ON tblTeilnehmer" << 1;
    // From run 2 on three rows are to go, so the second fails with one already deleted.
    QTest::newRow("delete times") << Command([] { return DataCommands::ZeitenLoeschen(2); })
                                  << QList<int>{UserDialogs::Yes} << "BEFORE DELETE ON tblZeit" << 2;
}

void TestDataCommands::failureRollsBack()
{
    QFETCH(Command, command);
    QFETCH(QList<int>, answers);
    QFETCH(QString, trigger);
    QFETCH(int, failAt);
    const QSqlDatabase db = DM1->cxnBewerb();
    // The row `failAt` fails: with 2 the first went through and half of the change has happened.
    DbExec(db, QStringLiteral("CREATE TABLE tblSeen (n INTEGER)"));
    // Each affected row adds an entry to tblSeen, and RAISE is reached only once the count is at
    // failAt: with 2, the first row counts 1 and passes, the second counts 2 and aborts. ABORT
    // undoes just the failing statement and leaves the transaction open, so taking back earlier
    // statements is up to the command.
    DbExec(db,
           QStringLiteral("CREATE TRIGGER injected ") + trigger
               + QStringLiteral(" BEGIN INSERT INTO tblSeen VALUES (1);"
                                " SELECT RAISE(ABORT, 'injected failure') WHERE (SELECT COUNT(*) FROM tblSeen) >= ")
               + QString::number(failAt) + QStringLiteral("; END"));
    // Taken after the trigger is in place and before the command, so any difference later comes
    // from the command.
    const QStringList times = Times(), active = Active();
    m_answers->messageAnswers = answers;
    QVERIFY(!command());
    QCOMPARE(Times(), times);
    QCOMPARE(Active(), active);
    QVERIFY(!DbInTransaction(db));
    // The error has to be the last thing shown, after the questions.
    const UserDialogs::MessageRequest &shown = m_answers->messages.last();
    QCOMPARE(shown.caption, QStringLiteral("DB-Fehler"));
    QVERIFY2(shown.text.contains(QStringLiteral("injected failure")), qPrintable(shown.text));
    // A success message next to the error would tell the user that the participants are gone.
    QVERIFY(!m_answers->texts().contains(QStringLiteral("Alle Teilnehmer wurden gelöscht")));
}

QTEST_MAIN(TestDataCommands)
#include "tst_datacommands.moc"
