// The running ranking of time capture: its query for each kind of competition, the grouping
// filter with awkward names, the GAZ4 lines, and the frame as the race office drives it through
// the main window: parameter dialog, manual times, ranking, board.
#include "timing/Zeiterfassung.h"

#include "core/GlobalVars.h"
#include "core/ui/KeyTargetUnit.h"
#include "core/ui/Main.h"
#include "core/ui/MainCommands.h"
#include "core/ui/SubsystemRegistrar.h"
#include "timing/HinweisZeile.h"
#include "timing/TimingSubsystem.h"
#include "timing/ZeitManuell.h"
#include "timing/ZeitParameter.h"
#include "timing/devices/ComProt.h"

#include "../registration/TeilnehmerFixture.h"
#include "PtyFixture.h"
#include "TestDriver.h"
#include "ZeitOnlineRig.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollArea>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

double sec(double s) { return s / 86400.0; }

// A stored row without a result (a finish the device cancelled).
constexpr double Offen = -1000;

// Participants 1 to 5 take part in `disziplin`, 6 does not; their run times in seconds, 0 for
// none, a negative value for an elimination with that code, Offen for a row without a result.
void seed(const TTeilnehmerFixture &f, int disziplin, const QList<QList<double>> &runs)
{
    const QString aktiv = AktivColumns[size_t(disziplin)];
    const QString startnr = StartnrColumns[size_t(disziplin)];
    for (int id = 1; id <= 6; ++id) {
        f.exec(QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname, verein, nation, %1, %2) "
                              "VALUES (?, ?, 'Eva', ?, 'AUT', ?, ?)")
                   .arg(aktiv, startnr),
               {id, QStringLiteral("Läufer%1").arg(id), QStringLiteral("SC %1").arg(id), id == 6 ? 0 : 1, id});
    }
    for (int r = 0; r < runs.size(); ++r)
        for (int i = 0; i < runs[r].size(); ++i) {
            const double t = runs[r][i];
            if (t == 0)
                continue;
            f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) "
                                  "VALUES (?, ?, ?, ?, ?)"),
                   {i + 1, disziplin, r + 1, t == Offen ? QVariant() : QVariant(t < 0 ? int(-t) : 0),
                    t < 0 ? QVariant() : QVariant(sec(t))});
        }
}

// "startnr rang total" per row.
QStringList shown(const std::vector<TZeitRangZeile> &rows, int dezimalen = 2)
{
    QStringList out;
    for (const TZeitRangText &t : ZeitRangTexte(rows, dezimalen, TZeitGenauigkeit{})) {
        QStringList parts{t.startnr, t.rang.simplified(), t.total};
        parts.removeAll(QString());
        out << parts.join(u' ');
    }
    return out;
}

class FakeHost : public TFrameHost {
public:
    void FrameModeChanged(quint8 mode) override { modes << mode; }
    void FrameTitleChanged(const TBewerb *) override { }
    void FrameCloseRequested() override { ++closes; }
    void FrameCommandDisabled(TCmd) override { }
    QList<int> modes;
    int closes = 0;
};

// An online sub-frame that only holds a running driver on a pseudo-terminal.
class FakeOnline : public TZeitOnline {
public:
    FakeOnline(QWidget *parent, const QString &port) : widget(new QWidget(parent))
    {
        TDriverConfig c;
        c.line.port = port;
        c.line.baudRate = 9600;
        c.timeGaz = true;
        c.timeQueue = std::make_shared<TTimeQueue>();
        c.idlePause = 10ms;
        driver = MakeDriver<TProt_Test>(c);
        driver->Start();
    }
    ~FakeOnline() override { delete widget.data(); }
    QWidget *Widget() override { return widget; }
    bool RemoveRunner(int) override { return false; }
    bool HasSelectedRunner() const override { return true; } // 7, on course
    void SetRunnerTimes(int, const TLaufZeiten &) override { }
    std::optional<TLaufZeiten> RunnerTimes(int) const override { return std::nullopt; }
    double GetRunTime(int) override { return 0; }
    void SetLeaderTotal(double total) override { leader = total; }
    void Stop() override { }
    TComProt *Driver() override { return driver.get(); }
    int Durchgang() const override { return 1; }
    bool OnCourse(int startnr) const override { return startnr == 7; }
    std::optional<TLaufZeiten> TakeOffCourse(int startnr) override
    {
        return startnr == 7 ? std::optional<TLaufZeiten>(TLaufZeiten{sec(36000), 0, 0, 0}) : std::nullopt;
    }
    void RequestReload() override { }

    QPointer<QWidget> widget;
    TComProtPtr driver;
    double leader = -1;
};

} // namespace

class TstZeiterfassung : public QObject {
    Q_OBJECT
private slots:
    void rankingOfEachKind_data();
    void rankingOfEachKind();
    void tieSharesTheRank_data();
    void tieSharesTheRank();
    void groupingFilterTakesAwkwardNamesAsValues();
    void teamStandsInTheClubsPlace();
    void gazTotalField_data();
    void gazTotalField();
    void gazBlockRanksAndPads();
    void scoreboardTexts();
    void reloadWaitsForTheEventLoopAndIsCoalesced();
    void databaseErrors();
    void highlightFeedsTheScoreboardAndEnds();
    void onlineSendsTheBoardThreeTimes();
    void subFrameButtonsAndEsc();
    void enterMovesFromFieldToField();
    void throughTheMainWindow();
    void retryGoesToTheEliminationsAndAsksAgain();
    void rankingKeepsItsRowsBesideBothSubFrames();
    void onCourseRowsInView_data();
    void onCourseRowsInView();
    void loeschenNeedsASelectedRunnerOnCourse();
    void noticeLineShowsTheNewest_data();
    void noticeLineShowsTheNewest();
    void noticeStandsInTheFrameAndTakesNoKey();
};

void TstZeiterfassung::rankingOfEachKind_data()
{
    QTest::addColumn<int>("typ");
    QTest::addColumn<int>("disziplin");
    QTest::addColumn<int>("durchgang");
    QTest::addColumn<QList<QList<double>>>("runs");
    QTest::addColumn<QStringList>("expected");
    // Run 1: 60, 61, 62, eliminated, 60 (a tie with 1); run 2: 50, 48, 70, -, 50. Participant 6
    // does not take part and has the best time of all.
    const QList<QList<double>> field{{60, 61, 62, -2, 60, 40}, {50, 48, 70, 0, 50, 40}};
    QTest::newRow("sum, run 1: tie higher number first")
        << 2 << 0 << 1 << field << QStringList{"5 1 1:00,00", "1 1:00,00", "2 3 1:01,00", "3 4 1:02,00"};
    QTest::newRow("sum, run 2") << 2 << 0 << 2 << field
                                << QStringList{"2 1 1:49,00", "5 2 1:50,00", "1 1:50,00", "3 4 2:12,00"};
    QTest::newRow("best run keeps the faster first run")
        << 6 << 0 << 2 << field << QStringList{"2 1 48,00", "5 2 50,00", "1 50,00", "3 4 1:02,00"};
    QTest::newRow("knock-out slalom: this run alone")
        << 2 << int(DzKOSlalom) << 2 << field << QStringList{"2 1 48,00", "5 2 50,00", "1 50,00", "3 4 1:10,00"};
    // The result list leaves out whoever failed or lacks a run so far, whatever his later run.
    QTest::newRow("sum, run 2: a failed or missing first run is not ranked")
        << 2 << 0 << 2 << QList<QList<double>>{{60, -2, 0, 61}, {50, 30, 31, 52}}
        << QStringList{"1 1 1:50,00", "4 2 1:53,00"};
    QTest::newRow("a row without a result is not ranked")
        << 2 << 0 << 1 << QList<QList<double>>{{60, Offen, 61}} << QStringList{"1 1 1:00,00", "3 2 1:01,00"};
    QTest::newRow("knock-out slalom: a row without a result is not ranked")
        << 2 << int(DzKOSlalom) << 2 << QList<QList<double>>{{60, 61, 62}, {50, Offen, 49}}
        << QStringList{"3 1 49,00", "1 2 50,00"};
    // Totals a tick apart in the last bits of a sum are one total: the start number decides.
    QTest::newRow("sum, run 2: totals equal but for rounding")
        << 2 << 0 << 2 << QList<QList<double>>{{67.99, 60}, {42.01, 50}} << QStringList{"2 1 1:50,00", "1 1:50,00"};
}

void TstZeiterfassung::rankingOfEachKind()
{
    QFETCH(int, typ);
    QFETCH(int, disziplin);
    QFETCH(int, durchgang);
    QFETCH(QList<QList<double>>, runs);
    QFETCH(QStringList, expected);
    TTeilnehmerFixture f(typ);
    seed(f, disziplin, runs);
    TZeitRanglisteAbfrage a;
    a.typ = typ;
    a.disziplin = disziplin;
    a.durchgang = durchgang;
    QCOMPARE(shown(LoadZeitRangliste(f.db(), a)), expected);
}

void TstZeiterfassung::tieSharesTheRank_data()
{
    QTest::addColumn<QList<double>>("totals");
    QTest::addColumn<QStringList>("ranks");
    QTest::addColumn<QStringList>("diffs");
    // As the result list ranks: a tie is a total within a millionth of a second, not a total that
    // looks the same at the decimals shown.
    QTest::newRow("within a millionth: one rank")
        << QList<double>{60.0, 60.0000004, 61.5} << QStringList{"1", "", "3"} << QStringList{"", "0,00", "1,50"};
    QTest::newRow("a thousandth apart: ranks of their own though shown alike")
        << QList<double>{60.001, 60.004, 61.5} << QStringList{"1", "2", "3"} << QStringList{"", "0,00", "1,49"};
    QTest::newRow("a tie further down") << QList<double>{59.0, 60.0, 60.0, 60.0, 62.0}
                                        << QStringList{"1", "2", "", "", "5"}
                                        << QStringList{"", "1,00", "1,00", "1,00", "3,00"};
}

void TstZeiterfassung::tieSharesTheRank()
{
    QFETCH(QList<double>, totals);
    QFETCH(QStringList, ranks);
    QFETCH(QStringList, diffs);
    std::vector<TZeitRangZeile> rows;
    for (int i = 0; i < totals.size(); ++i)
        rows.push_back(
            {9 - i, QStringLiteral("N%1").arg(i), QStringLiteral("v"), {}, {}, sec(totals[i]), sec(totals[i]), i + 1});
    const auto t = ZeitRangTexte(rows, 2, TZeitGenauigkeit{});
    QStringList gotRanks, gotDiffs;
    for (const TZeitRangText &x : t) {
        gotRanks << x.rang.simplified();
        gotDiffs << x.diff;
    }
    QCOMPARE(gotRanks, ranks);
    QCOMPARE(gotDiffs, diffs);
    QCOMPARE(t[0].name, QStringLiteral("N0, v"));
    // The scoreboard takes the rank the row shares.
    for (int i = 0; i < int(t.size()); ++i)
        QCOMPARE(FormatZahl(ZeitRangNummer(rows, size_t(i))).simplified(), RangFuerZeile(t, i).simplified());
}

void TstZeiterfassung::groupingFilterTakesAwkwardNamesAsValues()
{
    TTeilnehmerFixture f(2);
    f.bewerb->klassenwertung = true;
    seed(f, 0, {{60, 61, 62, 63, 64}});
    const int quote = f.addKlasse(QStringLiteral("Team \"A\""));
    const int apos = f.addKlasse(QStringLiteral("O'Brien"));
    const int column = f.addKlasse(QStringLiteral("nachname"));
    f.exec(QStringLiteral("UPDATE tblTeilnehmer SET klasse = ? WHERE id IN (1, 2)"), {quote});
    f.exec(QStringLiteral("UPDATE tblTeilnehmer SET klasse = ? WHERE id = 3"), {apos});
    f.exec(QStringLiteral("UPDATE tblTeilnehmer SET klasse = ? WHERE id = 4"), {column});
    // One whose name is the name of the class named like a column: a spliced filter finds him.
    f.exec(QStringLiteral("UPDATE tblTeilnehmer SET nachname = 'nachname' WHERE id = 5"));

    TZeitRanglisteAbfrage a = TZeitRanglisteAbfrage::Of(*f.bewerb, 0, 1, TGruppierung::Klasse, GruppenwertAlle);
    QStringList values = LoadZeitGruppenwerte(f.db(), a);
    values.sort();
    QCOMPARE(values, (QStringList{"(ohne Angabe)", "O'Brien", "Team \"A\"", "nachname"}));
    auto only = [&](const QString &value) {
        a.gruppenwert = value;
        QStringList nrs;
        for (const TZeitRangZeile &z : LoadZeitRangliste(f.db(), a))
            nrs << QString::number(z.startnr);
        return nrs;
    };
    QCOMPARE(only(QStringLiteral("Team \"A\"")), (QStringList{"1", "2"}));
    QCOMPARE(only(QStringLiteral("O'Brien")), QStringList{"3"});
    QCOMPARE(only(QStringLiteral("nachname")), QStringList{"4"});
    QCOMPARE(only(QStringLiteral("(ohne Angabe)")), QStringList{"5"});

    // The frame's leader follows the group shown.
    TFrameZeiterfassung frame(f.context(), {TGruppierung::Klasse, 1, {}, {}, {}, {}});
    frame.GroupingValue = QStringLiteral("O'Brien");
    frame.RequestReload();
    QCoreApplication::processEvents();
    QCOMPARE(frame.LeaderTotal, sec(62));
    QCOMPARE(frame.cbbGruppierung->currentText(), QStringLiteral("O'Brien"));
    QCOMPARE(frame.cbbGruppierung->itemText(0), GruppenwertAlle);
}

void TstZeiterfassung::teamStandsInTheClubsPlace()
{
    // Teams replace clubs: the third column shows the team whatever the grouping.
    TTeilnehmerFixture f(8);
    f.bewerb->mannschaftswertung = true;
    f.bewerb->verein_aktiv = false;
    seed(f, 0, {{60, 61}});
    const int team = f.addTeam(QStringLiteral("Team Nord"));
    f.exec(QStringLiteral("UPDATE tblTeilnehmer SET mannschaft = ? WHERE id = 1"), {team});
    for (TGruppierung g : {TGruppierung::Keine, TGruppierung::Klasse, TGruppierung::Mannschaftsgruppe}) {
        const auto rows = LoadZeitRangliste(f.db(), TZeitRanglisteAbfrage::Of(*f.bewerb, 0, 1, g, GruppenwertAlle));
        QCOMPARE(rows.size(), size_t(2));
        QCOMPARE(rows[0].nat, QStringLiteral("Team Nord"));
        QCOMPARE(rows[1].nat, QString());
    }
    // Otherwise the club, and the nation in FIS competitions.
    f.bewerb->verein_aktiv = true;
    QCOMPARE(
        LoadZeitRangliste(f.db(), TZeitRanglisteAbfrage::Of(*f.bewerb, 0, 1, TGruppierung::Keine, GruppenwertAlle))[0]
            .nat,
        QStringLiteral("SC 1"));
    f.bewerb->typ = 1;
    QCOMPARE(
        LoadZeitRangliste(f.db(), TZeitRanglisteAbfrage::Of(*f.bewerb, 0, 1, TGruppierung::Keine, GruppenwertAlle))[0]
            .nat,
        QStringLiteral("AUT"));
}

void TstZeiterfassung::gazTotalField_data()
{
    QTest::addColumn<QString>("total");
    QTest::addColumn<QByteArray>("field");
    QTest::newRow("seconds") << "45,12" << QByteArray("  :  :45.12 ");
    QTest::newRow("minutes") << "1:05,43" << QByteArray("  : 1:05.43 ");
    QTest::newRow("empty") << "" << QByteArray("  :  :  .   ");
    QTest::newRow("one decimal") << "45,1" << QByteArray("  :  :45.1  ");
    QTest::newRow("hours") << "1:02:05,43" << QByteArray(" 1:02:05.43 ");
    QTest::newRow("ten hours") << "10:02:05,43" << QByteArray("10:02:05.43 ");
    QTest::newRow("no decimals") << "45" << QByteArray("  :  :45.   ");
}

void TstZeiterfassung::gazTotalField()
{
    QFETCH(QString, total);
    QFETCH(QByteArray, field);
    QCOMPARE(GazTotalFeld(total), field);
}

void TstZeiterfassung::gazBlockRanksAndPads()
{
    std::vector<TZeitRangText> rows(5);
    rows[0].rang = FormatZahl(1);
    rows[0].startnr = QStringLiteral("1234");
    rows[0].total = QStringLiteral("45,12");
    rows[1].startnr = QStringLiteral("7"); // a tie repeats the rank above
    rows[1].total = QStringLiteral("45,12");
    rows[2].rang = FormatZahl(100);
    rows[2].startnr = QStringLiteral("12");
    rows[2].total = QStringLiteral("1:05,43");
    rows[3].rang = QStringLiteral("x"); // no number: one more than the last
    rows[3].startnr = QStringLiteral("5");
    rows[3].total = QStringLiteral("1:06,00");
    rows[4].startnr = QStringLiteral("8"); // no rank at all, not a tie
    rows[4].total = QStringLiteral("1:07,00");
    rows[4].ohneRang = true;
    const QByteArray block = GazBlock(rows);
    QCOMPARE(block.size(), 240);
    QList<QByteArray> lines;
    for (int i = 0; i < 10; ++i)
        lines << block.mid(i * 24, 24);
    QCOMPARE(lines[0], QByteArray("A234       :  :45.12  1\r"));
    QCOMPARE(lines[1], QByteArray("B  7       :  :45.12  1\r"));
    QCOMPARE(lines[2], QByteArray("C 12       : 1:05.43  0\r"));
    QCOMPARE(lines[3], QByteArray("D  5       : 1:06.00  1\r"));
    QCOMPARE(lines[4], QByteArray("E  8       : 1:07.00   \r"));
    for (int i = 5; i < 10; ++i)
        QCOMPARE(lines[i], QByteArray(1, char('A' + i)) + QByteArray(22, ' ') + '\r');
}

void TstZeiterfassung::scoreboardTexts()
{
    QCOMPARE(ZielanzSpeedText(1000, sec(60)), QStringLiteral("60.0"));
    QCOMPARE(ZielanzSpeedText(0, sec(60)), QString());
    QCOMPARE(ZielanzSpeedText(1000, 0), QString());
    QCOMPARE(StartnrAusText(QStringLiteral(" 42 ")), 42);
    QCOMPARE(StartnrAusText(QStringLiteral("abc")), 0);
    QCOMPARE(StartnrAusText(QStringLiteral("-1")), 0);
}

void TstZeiterfassung::reloadWaitsForTheEventLoopAndIsCoalesced()
{
    TTeilnehmerFixture f(2);
    seed(f, 0, {{60, 0, 0, 0, 0}});
    TFrameZeiterfassung frame(f.context(), {TGruppierung::Keine, 1, {}, {}, {}, {}});
    CheckModel(frame.model);
    QCOMPARE(frame.model->rowCount(), 1);
    const int loads = frame.ReloadCount;
    QVERIFY(TimingStore(f.db(), 2, 0, 1, 0, 0, 0, sec(59), 4));
    frame.RequestReload();
    frame.RequestReload();
    emit frame.Requests.runsChanged();
    QCOMPARE(frame.model->rowCount(), 1); // nothing happens before the event loop is back
    QCoreApplication::processEvents();
    QCOMPARE(frame.ReloadCount, loads + 1);
    QCOMPARE(frame.model->rowCount(), 2);
    QCOMPARE(frame.Ranking.front().startnr, 2);
    QCoreApplication::processEvents();
    QCOMPARE(frame.ReloadCount, loads + 1);
    // A stored run: reloaded and highlighted.
    emit frame.Requests.runStored(1, true, QString());
    QCoreApplication::processEvents();
    QCOMPARE(frame.ReloadCount, loads + 2);
    QCOMPARE(frame.lvStart->selectionModel()->currentIndex().row(), 1);
}

void TstZeiterfassung::databaseErrors()
{
    TTeilnehmerFixture f(2);
    seed(f, 0, {{60, 61}});
    f.exec(QStringLiteral("ALTER TABLE tblZeit RENAME TO tblZeitWeg"));
    {
        // The first load fails: logged and shown, and the frame opens with an empty ranking.
        TFrameZeiterfassung frame(f.context(), {TGruppierung::Keine, 1, {}, {}, {}, {}});
        QCOMPARE(frame.model->rowCount(), 0);
        QCOMPARE(f.answers.messages.size(), 1);
        QVERIFY(f.answers.messages[0].text.startsWith(QStringLiteral("DB-Fehler [LoadRanking]: ")));
        QCOMPARE(f.answers.messages[0].caption, QStringLiteral("DB-Fehler"));
        QVERIFY(f.logText().contains(QStringLiteral("DB-Error (Timing.LoadRanking): ")));
        QCoreApplication::processEvents(); // the frame idles on a ranking that does not exist
    }
    f.exec(QStringLiteral("ALTER TABLE tblZeitWeg RENAME TO tblZeit"));
    TFrameZeiterfassung frame(f.context(), {TGruppierung::Keine, 1, {}, {}, {}, {}});
    QCOMPARE(frame.model->rowCount(), 2);
    // A later reload that fails keeps the rows shown and asks nobody.
    f.exec(QStringLiteral("ALTER TABLE tblZeit RENAME TO tblZeitWeg"));
    frame.RequestReload();
    QCoreApplication::processEvents();
    QCOMPARE(frame.model->rowCount(), 2);
    QCOMPARE(f.answers.messages.size(), 1);
    // The log says why the ranking stands still.
    QVERIFY(f.logText().contains(QStringLiteral("DB-Error (Timing.ReloadRanking): ")));
    f.exec(QStringLiteral("ALTER TABLE tblZeitWeg RENAME TO tblZeit"));
}

// The frame works on the settings and data module of its context, whatever the program's hold.
void TstZeiterfassung::highlightFeedsTheScoreboardAndEnds()
{
    TTeilnehmerFixture f(2);
    seed(f, 0, {{60, 61, 62, 0, 60}});
    TSettings settings = Settings;
    settings.DisplayHighlighting = 0;
    settings.ZielanzSpeedDisplay = true;
    settings.ZielanzDistance = 1000;
    TFrameContext c = f.context();
    c.settings = &settings;
    const TSettings saved = Settings;
    Settings.DisplayHighlighting = 60;
    Settings.ZielanzSpeedDisplay = false;
    const TPointTo noCompetition(Bewerb, static_cast<TBewerb *>(nullptr));
    const TPointTo noData(DM1, static_cast<TDM1 *>(nullptr));
    QList<TZielanzFinish> finishes;
    TZeiterfassungParameter p{TGruppierung::Keine, 1, {}, {}, {}, {}};
    p.zielanzFinish = [&finishes](const TZielanzFinish &z) { finishes << z; };
    TFrameZeiterfassung frame(c, std::move(p));
    CheckModel(frame.model);
    // Only the queued reload: the highlight's zero-second end must not run before the checks.
    const auto reloaded = [&frame] { QCoreApplication::sendPostedEvents(&frame, QEvent::MetaCall); };

    // Participant 1 ties with 5 and stands below him: the scoreboard gets the rank shown above.
    frame.HighlightStartnr = 1;
    frame.RequestReload();
    reloaded();
    QCOMPARE(frame.lvStart->selectionModel()->currentIndex().row(), 1);
    QCOMPARE(finishes.size(), 1);
    QCOMPARE(finishes[0].startnr, QStringLiteral("1"));
    QCOMPARE(finishes[0].rang.simplified(), QStringLiteral("1"));
    QCOMPARE(finishes[0].laufzeit, QStringLiteral("1:00,00"));
    QCOMPARE(finishes[0].speed, QStringLiteral("60.0"));
    QCOMPARE(frame.HighlightStartnr, 0);
    // The highlight ends after DisplayHighlighting seconds and the leader is selected again.
    QTRY_COMPARE(frame.lvStart->selectionModel()->currentIndex().row(), 0);
    // A setting changed while the frame is open counts from the next highlight on.
    settings.ZielanzSpeedDisplay = false;

    // A manual time goes to no scoreboard; a runner not in the ranking is not highlighted.
    frame.HighlightStartnr = 2;
    frame.NoScoreboardFinish = true;
    frame.RequestReload();
    reloaded();
    QCOMPARE(frame.lvStart->selectionModel()->currentIndex().row(), 2);
    QVERIFY(!frame.NoScoreboardFinish);
    frame.HighlightStartnr = 4;
    frame.RequestReload();
    reloaded();
    QCOMPARE(finishes.size(), 1);
    frame.HighlightStartnr = 5;
    frame.RequestReload();
    reloaded();
    QCOMPARE(finishes.size(), 2);
    QCOMPARE(finishes[1].speed, QString());
    Settings = saved;

    // Without settings there is no frame.
    c.settings = nullptr;
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, TFrameZeiterfassung(c, TZeiterfassungParameter{}));
}

void TstZeiterfassung::onlineSendsTheBoardThreeTimes()
{
    TTeilnehmerFixture f(2);
    seed(f, 0, {{45.12, 65.43}});
    PtyFixture pty;
    QVERIFY(pty.isValid());
    const bool oldGaz = Settings.TimeGaz;
    Settings.TimeGaz = true;
    FakeOnline *online = nullptr;
    TZeiterfassungParameter p{TGruppierung::Keine, 1, {}, {}, {}, {}};
    int onlineRun = 0;
    p.onlineFactory = [&](QWidget *parent, const TZeitCaptureKontext &k) {
        onlineRun = k.durchgang;
        auto o = std::make_unique<FakeOnline>(parent, pty.portName());
        online = o.get();
        return o;
    };
    {
        TFrameZeiterfassung frame(f.context(), std::move(p));
        QVERIFY(frame.btnOnline->isEnabled());
        int key = Qt::Key_F9;
        frame.FrameKeyDown(key, {});
        QCOMPARE(key, 0);
        QVERIFY(online);
        QCOMPARE(onlineRun, 1);
        QCOMPARE(online->leader, sec(45.12));
        QVERIFY(!frame.btnOnline->isEnabled());
        QVERIFY(!frame.btnSave->isEnabled());
        QVERIFY(frame.btnLoeschen->isEnabled()); // takes the selected runner off the course

        const QByteArray sent = pty.read(5s, 720);
        QCOMPARE(sent.size(), 720);
        const QByteArray block = sent.left(240);
        QCOMPARE(sent, block + block + block);
        QCOMPARE(block.left(48), QByteArray("A  1       :  :45.12  1\rB  2       : 1:05.43  2\r"));
        QCOMPARE(block.mid(48, 24), QByteArray("C") + QByteArray(22, ' ') + '\r');

        // The eliminations see the runners on course through the frame.
        TAusscheidungZeiterfassung &capture = frame;
        QVERIFY(capture.OnCourse(7));
        QVERIFY(!capture.OnCourse(8));
        QCOMPARE(capture.TakeOffCourse(7)->start, sec(36000));

        // The sub-frame asks to be closed: freed once the event loop is back, its driver stopped.
        emit frame.Requests.onlineCloseRequested();
        QVERIFY(frame.OnlineFrame);
        QCoreApplication::processEvents();
        QVERIFY(!frame.OnlineFrame);
        QVERIFY(frame.btnOnline->isEnabled());
        QVERIFY(frame.btnSave->isEnabled());
    }
    // Without a factory there is no online capture to start.
    TFrameZeiterfassung frame(f.context(), {TGruppierung::Keine, 1, {}, {}, {}, {}});
    QVERIFY(!frame.btnOnline->isEnabled());
    frame.Online();
    QVERIFY(!frame.OnlineFrame);
    QVERIFY(!frame.OnCourse(7));
    QVERIFY(!frame.TakeOffCourse(7));

    // Online capture that cannot start tells why; the frame stays as it was.
    TZeiterfassungParameter failing{TGruppierung::Keine, 1, {}, {}, {}, {}};
    failing.onlineFactory = [](QWidget *, const TZeitCaptureKontext &) -> std::unique_ptr<TZeitOnline> {
        throw std::runtime_error("Funktion nicht möglich: Kein Zeitmeßgerät konfiguriert.");
    };
    TFrameZeiterfassung refused(f.context(), std::move(failing));
    refused.Online();
    QCOMPARE(f.answers.texts(), QStringList{"Funktion nicht möglich: Kein Zeitmeßgerät konfiguriert."});
    QVERIFY(!refused.OnlineFrame);
    QVERIFY(refused.btnOnline->isEnabled());
    QVERIFY(refused.btnSave->isEnabled());
    Settings.TimeGaz = oldGaz;
}

void TstZeiterfassung::subFrameButtonsAndEsc()
{
    TTeilnehmerFixture f(2);
    seed(f, 0, {{60}});
    FakeHost host;
    TFrameContext c = f.context();
    c.host = &host;
    QAction ausscheidung;
    ausscheidung.setEnabled(false);
    int ausscheidungen = 0;
    TZeiterfassungParameter p{TGruppierung::Keine, 1, {}, {}, {}, {}};
    p.ausscheidung = &ausscheidung;
    p.runAusscheidung = [&] { ++ausscheidungen; };
    TFrameZeiterfassung frame(c, std::move(p));
    QCOMPARE(host.modes, QList<int>{ModeZeiterfassung});

    // The button follows the main window's menu item.
    QVERIFY(!frame.btnAusscheiden->isEnabled());
    ausscheidung.setEnabled(true);
    QVERIFY(frame.btnAusscheiden->isEnabled());
    frame.btnAusscheiden->click();
    QCOMPARE(ausscheidungen, 1);

    int key = Qt::Key_F3;
    frame.FrameKeyDown(key, {});
    QVERIFY(frame.ManualFrame);
    QVERIFY(!frame.btnManuell->isEnabled());
    QVERIFY(!frame.btnSave->isEnabled());
    QVERIFY(!frame.btnLoeschen->isEnabled());
    // "Löschen (F4)" follows the manual entry at once.
    frame.ManualFrame->edtStartnr->setText(QStringLiteral("1"));
    frame.ManualFrame->LoadStartnr();
    QVERIFY(frame.btnLoeschen->isEnabled());
    frame.ManualFrame->ClearEntry();
    QVERIFY(!frame.btnLoeschen->isEnabled());
    // Esc closes the manual sub-frame, once the event loop is back.
    key = Qt::Key_Escape;
    frame.FrameKeyDown(key, {});
    QCOMPARE(key, 0);
    QVERIFY(frame.ManualFrame);
    QCoreApplication::processEvents();
    QVERIFY(!frame.ManualFrame);
    QVERIFY(frame.btnManuell->isEnabled());
    QVERIFY(frame.btnSave->isEnabled());

    // Esc without sub-frames asks before it leaves time capture.
    f.answers.messageAnswers = {UserDialogs::No, UserDialogs::Yes};
    key = Qt::Key_Escape;
    frame.FrameKeyDown(key, {});
    QCOMPARE(host.closes, 0);
    key = Qt::Key_Escape;
    frame.FrameKeyDown(key, {});
    QCOMPARE(host.closes, 1);
    QCOMPARE(f.answers.texts().last(), QStringLiteral("Wirklich Zeiterfassung verlassen?"));
    // A key with Ctrl is not the frame's.
    key = Qt::Key_F3;
    frame.FrameKeyDown(key, Qt::ControlModifier);
    QCOMPARE(key, int(Qt::Key_F3));
}

// Enter in manual capture as the office types: number, Enter, time, Enter, Enter on "Speichern",
// without a pause and without a second Enter; a refused value keeps its field.
void TstZeiterfassung::enterMovesFromFieldToField()
{
    TTeilnehmerFixture f(2);
    seed(f, 0, {});
    QWidget window;
    window.resize(1000, 700);
    TFrameContext c = f.context();
    c.owner = &window;
    TFrameZeiterfassung frame(c, TZeiterfassungParameter{TGruppierung::Keine, 1, {}, {}, {}, {}});
    TKeyRouter router(&window, [&frame] { return &frame; });
    qApp->installEventFilter(&router);
    const auto removeRouter = qScopeGuard([&router] { qApp->removeEventFilter(&router); });
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    ManualTimeOfDayMode = false;
    int key = Qt::Key_F3;
    frame.FrameKeyDown(key, {});
    TFrameZeitManuell *m = frame.ManualFrame;
    QVERIFY(m);
    QTRY_COMPARE(QApplication::focusWidget(), m->edtStartnr);
    const auto type = [](const QString &text) {
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };

    type(QStringLiteral("1"));
    QCOMPARE(QApplication::focusWidget(), m->edtZiel); // start and splits are off in run-time mode
    QCOMPARE(m->Entry().startnr, 1);
    type(QStringLiteral("105,43"));
    QCOMPARE(QApplication::focusWidget(), m->btnSpeichern);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(f.rows(QStringLiteral("SELECT teilnehmer, ROUND(netto*86400,2) FROM tblZeit")), QStringList{"1|65.43"});
    QTRY_COMPARE(QApplication::focusWidget(), m->edtStartnr);

    // A number without participant: the box, and the number field keeps the focus.
    type(QStringLiteral("77"));
    QCOMPARE(f.answers.texts().last(), QStringLiteral("Ungültige Startnummer"));
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), m->edtStartnr);
    // A time that is none: the old value is back, the field keeps the focus and takes the next
    // keys only once Esc has said the refusal was seen.
    type(QStringLiteral("2"));
    QCOMPARE(QApplication::focusWidget(), m->edtZiel);
    type(QStringLiteral("175"));
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), m->edtZiel);
    QCOMPARE(m->edtZiel->text(), QString());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(frame.ManualFrame);
    type(QStringLiteral("104"));
    QCOMPARE(QApplication::focusWidget(), m->btnSpeichern);
    QCOMPARE(m->Entry().zeiten.ziel, sec(64));
    QCOMPARE(f.answers.texts().size(), 1);
}

void TstZeiterfassung::throughTheMainWindow()
{
    TTeilnehmerFixture f(2);
    for (int id = 1; id <= 4; ++id)
        f.add(id, QStringLiteral("Läufer%1").arg(id), QStringLiteral("Eva"), id, QString(),
              QStringLiteral("SC %1").arg(id));
    TSubsystemRegistrar registrar;
    RegisterTiming(registrar);
    MainForm = new TMainForm;
    MainForm->Timer1->stop();
    MainForm->FMode = ModeBewerb;
    MainForm->ShowTitle(Bewerb);

    // The parameter dialog proposes run 1 and goes on with "Weiter (F2)".
    // A maximum time typed there goes into the settings and Torvana.ini.
    const double oldMaxTime = Settings.TimeMaxTime;
    Settings.TimeMaxTime = 0;
    QString title;
    QTimer::singleShot(100, [&title] {
        if (auto *d = qobject_cast<TZeiterfassungVormaske *>(QApplication::activeModalWidget())) {
            title = d->windowTitle();
            d->edtMaxZeit->clear();
            QTest::keyClicks(d->edtMaxZeit, QStringLiteral("200"));
            d->btnSave->click();
        }
    });
    MainCommands::Zeiterfassung1(*MainForm);
    QCOMPARE(title, QStringLiteral("Zeiterfassung (Parameterabfrage)"));
    QCOMPARE(Settings.TimeMaxTime, sec(120));
    QVERIFY(QString::fromUtf8(ReadFile(IniFileName)).contains(QStringLiteral("MAXTIME=00:02:00"), Qt::CaseInsensitive));
    Settings.TimeMaxTime = oldMaxTime;
    auto *frame = dynamic_cast<TFrameZeiterfassung *>(CurrentFrame);
    QVERIFY(frame);
    QCOMPARE(int(MainForm->FMode), int(ModeZeiterfassung));
    QCOMPARE(frame->Run, 1);
    QVERIFY(frame->btnOnline->isEnabled()); // the online sub-frame is wired in
    CheckModel(frame->model);
    QCOMPARE(frame->model->rowCount(), 0);

    // Manual capture of a few run times, each taken into the ranking once the event loop is back.
    int key = Qt::Key_F3;
    frame->FrameKeyDown(key, {});
    TFrameZeitManuell *m = frame->ManualFrame;
    QVERIFY(m);
    auto capture = [&](const QString &startnr, const QString &ziel) {
        m->edtStartnr->setText(startnr);
        m->LoadStartnr();
        m->edtZiel->clear();
        QTest::keyClicks(m->edtZiel, ziel);
        int f2 = Qt::Key_F2;
        frame->FrameKeyDown(f2, {});
        QCoreApplication::processEvents();
    };
    capture(QStringLiteral("1"), QStringLiteral("105.12"));
    capture(QStringLiteral("2"), QStringLiteral("103,34"));
    capture(QStringLiteral("3"), QStringLiteral("105,12"));
    QVERIFY(f.answers.messages.isEmpty());
    QStringList rows;
    for (const TZeitRangText &t : frame->model->Rows())
        rows << (t.rang.simplified() + u'|' + t.startnr + u'|' + t.name + u'|' + t.nat + u'|' + t.zeit + u'|' + t.total
                 + u'|' + t.diff);
    QCOMPARE(rows,
             (QStringList{"1|2|Läufer2, Eva|SC 2|1:03,34|1:03,34|", "2|3|Läufer3, Eva|SC 3|1:05,12|1:05,12|1,78",
                          "|1|Läufer1, Eva|SC 1|1:05,12|1:05,12|1,78"}));
    // The last one stored is highlighted.
    QCOMPARE(frame->lvStart->selectionModel()->currentIndex().row(), 1);
    QCOMPARE(f.rows(QStringLiteral("SELECT teilnehmer, start, ergcode FROM tblZeit ORDER BY teilnehmer")),
             (QStringList{"1|NULL|0", "2|NULL|0", "3|NULL|0"}));

    // The eliminations opened from the frame work beside it and come back to mode 10.
    QTimer::singleShot(100, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    QVERIFY(frame->btnAusscheiden->isEnabled());
    frame->btnAusscheiden->click();
    QCOMPARE(int(MainForm->FMode), int(ModeZeiterfassung));
    delete MainForm;
    MainForm = nullptr;
}

void TstZeiterfassung::retryGoesToTheEliminationsAndAsksAgain()
{
    TTeilnehmerFixture f(2);
    f.bewerb->disziplin[0].durchgaenge = 2;
    f.add(1, QStringLiteral("Huber"), QStringLiteral("Anna"), 1);
    f.add(2, QStringLiteral("Berger"), QStringLiteral("Eva"), 2);
    TSubsystemRegistrar registrar;
    RegisterTiming(registrar);
    MainForm = new TMainForm;
    MainForm->Timer1->stop();
    MainForm->FMode = ModeBewerb;
    MainForm->ShowTitle(Bewerb);

    // Run 2 while run 1 has no results: the question, Yes, the eliminations, then a fresh
    // parameter dialog, which is cancelled.
    f.answers.messageAnswers = {UserDialogs::Yes};
    QStringList seen;
    QTimer driver;
    driver.setInterval(50);
    QObject::connect(&driver, &QTimer::timeout, [&seen] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w)
            return;
        seen << w->windowTitle();
        if (auto *d = qobject_cast<TZeiterfassungVormaske *>(w)) {
            if (seen.size() == 1) {
                d->cbbDurchgang->setCurrentIndex(1);
                d->btnSave->click();
            } else {
                d->btnCancel->click();
            }
        } else {
            w->close();
        }
    });
    driver.start();
    MainCommands::Zeiterfassung1(*MainForm);
    driver.stop();
    QCOMPARE(seen,
             (QStringList{"Zeiterfassung (Parameterabfrage)", "Teilnehmer-Ausscheidung",
                          "Zeiterfassung (Parameterabfrage)"}));
    QCOMPARE(f.answers.texts(),
             QStringList{"Funktion nicht möglich: Durchgang 1 wurde noch nicht abgeschlossen.\r\n"
                         "Weiter zur Ausscheidung?"});
    QVERIFY(!CurrentFrame);
    QCOMPARE(int(MainForm->FMode), int(ModeBewerb));
    delete MainForm;
    MainForm = nullptr;
}

namespace {

// The time-capture frame in the main window at its default size, its online sub-frame on a
// pseudo-terminal with the tests' device or `device`; participants 1 and 2 have run 1 stored.
struct HostedCapture {
    TTeilnehmerFixture f{2};
    PtyFixture pty;
    TDeviceTypeList types;
    TFrameZeiterfassung *frame = nullptr;
    TFrameZeitOnline *online = nullptr;

    explicit HostedCapture(const QString &device = TestGeraet)
    {
        seed(f, 0, {{45.12, 65.43}});
        AddTestDevice(types);
        for (const TDeviceTypeRow &row : TimingDeviceTypes())
            types.Add(row.name, row.type);
        MainForm = new TMainForm;
        MainForm->Timer1->stop();
        MainForm->resize(1010, 730);
        MainForm->show();
        TZeiterfassungParameter p{TGruppierung::Keine, 1, {}, {}, {}, {}};
        p.onlineFactory = [this, device](QWidget *parent,
                                         const TZeitCaptureKontext &k) -> std::unique_ptr<TZeitOnline> {
            TZeitOnlineStart s = TestStart(types, pty.portName(), f.db());
            s.settings.TimeDevice = device;
            return std::make_unique<TFrameZeitOnline>(parent, k, std::move(s));
        };
        const TFrameContext c = f.context();
        frame = static_cast<TFrameZeiterfassung *>(MainForm->HostFrame([&](const TFrameContext &context) {
            TFrameContext k = c;
            k.owner = context.owner;
            k.host = context.host;
            return new TFrameZeiterfassung(k, std::move(p));
        }));
        frame->Online();
        online = dynamic_cast<TFrameZeitOnline *>(frame->OnlineFrame.get());
    }
    ~HostedCapture()
    {
        if (frame && frame->OnlineFrame) {
            f.answers.messageAnswers << UserDialogs::Yes;
            frame->OnlineFrame->Stop();
            QCoreApplication::processEvents();
        }
        delete MainForm;
        MainForm = nullptr;
    }
};

} // namespace

// At the main window's default size, with the online sub-frame on the device, something for
// "Zu prüfen" and the manual sub-frame open, the ranking keeps its rows and nothing is cut off.
void TstZeiterfassung::rankingKeepsItsRowsBesideBothSubFrames()
{
    HostedCapture h;
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    QVERIFY(h.online);
    // Two on course, one finish without a start for the list to check.
    QVERIFY(h.pty.write(TestLine('S', 4, 10, 0, 0) + TestLine('S', 5, 10, 0, 30) + TestLine('Z', 3, 10, 1, 0)));
    QTRY_VERIFY_WITH_TIMEOUT(h.online->lstPruefen->isVisible(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(h.online->Model().rowCount(), 2, 3000);
    h.frame->Manuell();
    QVERIFY(h.frame->ManualFrame);
    QCoreApplication::processEvents();

    const auto rowsShown = [](const QTableView *view) {
        return view->viewport()->height() / std::max(1, view->verticalHeader()->defaultSectionSize());
    };
    QVERIFY2(rowsShown(h.frame->lvStart) >= 12, qPrintable(QString::number(rowsShown(h.frame->lvStart))));
    QVERIFY2(rowsShown(h.online->lvOnline) >= 2, qPrintable(QString::number(rowsShown(h.online->lvOnline))));
    QWidget *view = MainForm->ScrollBox1->viewport();
    const auto whole = [view](const QWidget *w) {
        const QRect r(w->mapTo(view, QPoint(0, 0)), w->size());
        return w->isVisible() && view->rect().contains(r);
    };
    for (const QWidget *w : std::initializer_list<const QWidget *>{h.online->lstPruefen, h.online->btnCancel,
                                                                   h.frame->ManualFrame->btnSpeichern,
                                                                   h.frame->ManualFrame->edtZiel, h.frame->btnSave})
        QVERIFY2(whole(w), qPrintable(w->objectName() + QStringLiteral(" ") + w->metaObject()->className()));
    // Beside the online sub-frame a time field still shows a whole time of day.
    TFrameZeitManuell *m = h.frame->ManualFrame;
    for (const QLineEdit *e : std::initializer_list<const QLineEdit *>{m->edtStart, m->edtZw1, m->edtZw2, m->edtZiel})
        QVERIFY2(e->fontMetrics().horizontalAdvance(QStringLiteral("10:00:00,0000")) < e->width() - 4,
                 qPrintable(e->objectName() + QStringLiteral(" ") + QString::number(e->width())));
}

// The runners on course fully in view: rows of the list inside its viewport and inside the main
// window's frame area, not cut by a scroll bar of either.
int OnCourseRowsInView(const QTableView *list, const QWidget *area)
{
    int n = 0;
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QRect r = list->visualRect(list->model()->index(row, 0));
        const QRect inArea(list->viewport()->mapTo(area, r.topLeft()), r.size());
        if (list->viewport()->rect().contains(r) && area->rect().contains(inArea))
            ++n;
    }
    return n;
}

void TstZeiterfassung::onCourseRowsInView_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("pruefen");
    QTest::addColumn<bool>("manuell");
    QTest::addColumn<bool>("hinweis");
    QTest::addColumn<int>("rows");
    const QSize standard(1010, 730), large(1280, 990);
    QTest::newRow("default size") << standard << false << false << false << 4;
    QTest::newRow("default size, to check") << standard << true << false << false << 3;
    QTest::newRow("default size, manual") << standard << false << true << false << 4;
    QTest::newRow("default size, to check, manual") << standard << true << true << false << 3;
    QTest::newRow("default size, to check, manual, a notice") << standard << true << true << true << 3;
    QTest::newRow("large, to check, manual, a notice") << large << true << true << true << 5;
    QTest::newRow("large") << large << false << false << false << 5;
}

// Two to five runners are on course in every race: the office sees them all, their running times,
// and picks one for F4 without scrolling, beside the ranking's rows, whatever else is open.
void TstZeiterfassung::onCourseRowsInView()
{
    QFETCH(QSize, window);
    QFETCH(bool, pruefen);
    QFETCH(bool, manuell);
    QFETCH(bool, hinweis);
    QFETCH(int, rows);
    HostedCapture h;
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    QVERIFY(h.online);
    MainForm->resize(window);
    QByteArray lines;
    for (int nr : {4, 5, 7, 8, 9})
        lines += TestLine('S', nr, 10, 0, nr);
    if (pruefen)
        lines += TestLine('Z', 3, 10, 1, 0); // a finish without start
    QVERIFY(h.pty.write(lines));
    QTRY_COMPARE_WITH_TIMEOUT(h.online->Model().rowCount(), 5, 3000);
    if (pruefen)
        QTRY_VERIFY_WITH_TIMEOUT(h.online->lstPruefen->isVisible(), 5000);
    if (manuell)
        h.frame->Manuell();
    if (hinweis) {
        UserDialogs::MessageRequest req;
        req.text = LoadStrFmt(Msg::VerbindungZeitmessgeraetWieder, {h.pty.portName()});
        h.frame->Hinweise->notice(QStringLiteral("Verbindung"), req, UserDialogs::NoticeUpdate::Replace);
    }
    QCoreApplication::processEvents();

    const QWidget *area = MainForm->ScrollBox1->viewport();
    const int inView = OnCourseRowsInView(h.online->lvOnline, area);
    QVERIFY2(inView >= rows, qPrintable(QString::number(inView)));
    const int rankingRows = h.frame->lvStart->viewport()->height() / RankingRowHeight;
    QVERIFY2(rankingRows >= RankingMinRows, qPrintable(QString::number(rankingRows)));
    // Nothing of the frame is cut: its buttons stand whole in the area.
    QList<const QPushButton *> buttons{h.frame->btnSave, h.frame->btnLoeschen, h.online->btnCancel};
    if (hinweis)
        buttons << h.frame->Hinweise->btnGelesen;
    for (const QPushButton *b : buttons) {
        const QRect r(b->mapTo(area, QPoint(0, 0)), b->size());
        QVERIFY2(b->isVisible() && area->rect().contains(r), qPrintable(b->objectName()));
    }
}

// "Löschen (F4)" takes the selected runner off the course: without one there is nothing to
// delete, the button stays disabled and F4 asks nothing.
void TstZeiterfassung::loeschenNeedsASelectedRunnerOnCourse()
{
    HostedCapture h;
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    QVERIFY(h.online);
    QTableView *list = h.online->lvOnline;
    const auto f4 = [&h] {
        int key = Qt::Key_F4;
        h.frame->FrameKeyDown(key, {});
    };
    QVERIFY(!h.frame->btnLoeschen->isEnabled());
    f4();
    QVERIFY(h.f.answers.messages.isEmpty());

    QVERIFY(h.pty.write(TestLine('S', 4, 10, 0, 0) + TestLine('S', 5, 10, 0, 30)));
    QTRY_COMPARE_WITH_TIMEOUT(h.online->Model().rowCount(), 2, 3000);
    list->setFocus(); // the list selects its first runner
    QTRY_VERIFY(h.frame->btnLoeschen->isEnabled());
    list->clearSelection();
    QVERIFY(!h.frame->btnLoeschen->isEnabled());
    f4();
    QVERIFY(h.f.answers.messages.isEmpty());
    QCOMPARE(h.online->Model().rowCount(), 2);

    list->selectRow(1);
    QVERIFY(h.frame->btnLoeschen->isEnabled());
    h.f.answers.messageAnswers << UserDialogs::Yes;
    f4();
    QCOMPARE(h.f.answers.messages.size(), 1);
    QTRY_COMPARE(h.online->Model().rowCount(), 1);
    QCOMPARE(h.online->Model().Text(0, TZeitOnlineModel::Stnr).trimmed(), QStringLiteral("4"));
    // The list emptied takes the button with it.
    list->selectRow(0);
    h.f.answers.messageAnswers << UserDialogs::Yes;
    f4();
    QTRY_COMPARE(h.online->Model().rowCount(), 0);
    QVERIFY(!h.frame->btnLoeschen->isEnabled());
}

void TstZeiterfassung::noticeLineShowsTheNewest_data()
{
    // Steps: "key=text" a notice, "key+=text" one added to its kind, "key~=text" one that only
    // replaces, "-key" closed by its key, "!" dismissed by the user.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("standing");
    QTest::addColumn<QString>("weitere");
    QTest::newRow("the newest in front, the others wait")
        << QStringList{"Uhr=Uhr weicht ab.", "Belegt=Datei belegt."} << "Datei belegt."
        << QStringList{"Uhr weicht ab.", "Datei belegt."} << "(1 weitere)";
    QTest::newRow("dismissed: the one behind it") << QStringList{"Uhr=Uhr weicht ab.", "Belegt=Datei belegt.", "!"}
                                                  << "Uhr weicht ab." << QStringList{"Uhr weicht ab."} << "";
    QTest::newRow("a kind said anew comes to the front")
        << QStringList{"Uhr=Uhr weicht ab.", "Belegt=Datei belegt.", "Uhr=Uhr nicht gestellt."} << "Uhr nicht gestellt."
        << QStringList{"Datei belegt.", "Uhr nicht gestellt."} << "(1 weitere)";
    QTest::newRow("added to its kind once, the newest first")
        << QStringList{"Storno+=Nr. 12 storniert.", "Storno+=Nr. 13 storniert.\r\nBitte prüfen.",
                       "Storno+=Nr. 12 storniert."}
        << "Nr. 13 storniert. Bitte prüfen. Nr. 12 storniert."
        << QStringList{"Nr. 12 storniert.\r\n\r\nNr. 13 storniert.\r\nBitte prüfen."} << "";
    QTest::newRow("replacing only what stands")
        << QStringList{"Verbindung~=besteht wieder.", "Uhr=Uhr weicht ab.", "Verbindung~=besteht wieder."}
        << "Uhr weicht ab." << QStringList{"Uhr weicht ab."} << "";
    QTest::newRow("the link back replaces its loss")
        << QStringList{"Verbindung=unterbrochen.", "Uhr=Uhr weicht ab.", "Verbindung~=besteht wieder."}
        << "besteht wieder." << QStringList{"Uhr weicht ab.", "besteht wieder."} << "(1 weitere)";
    QTest::newRow("closed by its key") << QStringList{"Stille=Keine Zeile.", "Uhr=Uhr weicht ab.", "-Stille"}
                                       << "Uhr weicht ab." << QStringList{"Uhr weicht ab."} << "";
    QTest::newRow("all dismissed, and once more")
        << QStringList{"Uhr=Uhr weicht ab.", "!", "!"} << "" << QStringList{} << "";
}

void TstZeiterfassung::noticeLineShowsTheNewest()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, shown);
    QFETCH(QStringList, standing);
    QFETCH(QString, weitere);
    QWidget frame;
    THinweisZeile line(&frame);
    bool dismissedNone = false;
    for (const QString &step : steps) {
        if (step == QStringLiteral("!")) {
            dismissedNone = !line.Dismiss();
            continue;
        }
        if (step.startsWith(u'-')) {
            line.closeNotice(step.mid(1));
            continue;
        }
        const qsizetype eq = step.indexOf(u'=');
        QString key = step.left(eq);
        auto update = UserDialogs::NoticeUpdate::Replace;
        if (key.endsWith(u'+'))
            update = UserDialogs::NoticeUpdate::Add;
        else if (key.endsWith(u'~'))
            update = UserDialogs::NoticeUpdate::ReplaceOnly;
        if (update != UserDialogs::NoticeUpdate::Replace)
            key.chop(1);
        UserDialogs::MessageRequest req;
        req.text = step.mid(eq + 1);
        line.notice(key, req, update);
    }
    QCOMPARE(line.Texte(), standing);
    QCOMPARE(line.isVisibleTo(&frame), !standing.isEmpty());
    QCOMPARE(line.lblText->text(), shown);
    QCOMPARE(line.lblWeitere->isVisibleTo(&frame) ? line.lblWeitere->text() : QString(), weitere);
    QCOMPARE(dismissedNone, steps.endsWith(QStringLiteral("!")) && standing.isEmpty());
}

// The office types a run time into the manual sub-frame while the device cancels a finish: the
// notice stands in the frame's line, over none of the lists, and takes no key; a dialog opened
// and closed meanwhile brings nothing to the front; F10 dismisses it and closes nothing else.
void TstZeiterfassung::noticeStandsInTheFrameAndTakesNoKey()
{
    HostedCapture h(QStringLiteral("Alge TdC 8000/8001"));
    QVERIFY(QTest::qWaitForWindowActive(MainForm));
    QVERIFY(h.online);
    QVERIFY(h.pty.write("    4 C0  10:00:00.0000   \r    4 C1  10:01:00.0000   \r"));
    QTRY_COMPARE_WITH_TIMEOUT(h.f.rows(QStringLiteral("SELECT ergcode FROM tblZeit WHERE teilnehmer=4")),
                              QStringList{"0"}, 4000);
    ManualTimeOfDayMode = false;
    h.frame->Manuell();
    TFrameZeitManuell *m = h.frame->ManualFrame;
    QVERIFY(m);
    QTRY_COMPARE(QApplication::focusWidget(), m->edtStartnr);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), m->edtZiel);

    // The screen's own notices from here on.
    UserDialogs::Answerer *scripted = UserDialogs::setAnswerer(nullptr);
    const auto restore = qScopeGuard([scripted] { UserDialogs::setAnswerer(scripted); });
    const auto boxes = [] {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += qobject_cast<QMessageBox *>(w) && w->isVisible() ? 1 : 0;
        return n;
    };
    THinweisZeile *line = h.frame->Hinweise;
    QVERIFY(h.pty.write("c   4 C1  10:01:00.0000   \r"));
    QTRY_VERIFY_WITH_TIMEOUT(line->isVisible(), 4000);
    QVERIFY2(line->lblText->text().contains(QStringLiteral("storniert")), qPrintable(line->lblText->text()));
    QCOMPARE(boxes(), 0);
    const auto place = [&h](const QWidget *w) { return QRect(w->mapTo(h.frame, QPoint(0, 0)), w->size()); };
    for (const QWidget *w : std::initializer_list<const QWidget *>{h.frame->lvStart, h.online->lvOnline, m})
        QVERIFY2(!place(line).intersects(place(w)), qPrintable(w->objectName()));
    QVERIFY(QRect(QPoint(0, 0), MainForm->ScrollBox1->viewport()->size())
                .contains(QRect(line->mapTo(MainForm->ScrollBox1->viewport(), QPoint(0, 0)), line->size())));

    // The time input goes on where it was.
    QCOMPARE(QApplication::activeWindow(), MainForm);
    QCOMPARE(QApplication::focusWidget(), m->edtZiel);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("105,43"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), m->btnSpeichern);
    QCOMPARE(m->Entry().zeiten.ziel, sec(65.43));

    // A dialog opened and closed meanwhile: the notice stays in its line, nothing comes up.
    {
        QDialog dialog(MainForm);
        QTimer::singleShot(50, &dialog, &QDialog::accept);
        dialog.exec();
    }
    QCoreApplication::processEvents();
    QVERIFY(line->isVisible());
    QCOMPARE(boxes(), 0);

    // F10 dismisses it; the manual sub-frame stays open, the focus where it was.
    MainForm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(MainForm));
    QCOMPARE(QApplication::focusWidget(), m->btnSpeichern);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
    QVERIFY(!line->isVisible());
    QCOMPARE(h.frame->ManualFrame, m);
    QVERIFY(h.frame->OnlineFrame);
    QCOMPARE(QApplication::focusWidget(), m->btnSpeichern);
}

QTEST_MAIN(TstZeiterfassung)
#include "tst_zeiterfassung.moc"
