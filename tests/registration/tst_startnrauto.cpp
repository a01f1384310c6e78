// The automatic draw: the generator's fixed sequence, seeded draws of small fields against the
// numbers the rules prescribe, team rounds, the candidate order of each grouping, and the frame's
// group-by-group writing, also when a write fails halfway through a group.
#include "core/RandomUnit.h"
#include "core/ui/Main.h"
#include "core/ui/SubsystemRegistrar.h"
#include "registration/RegistrationSubsystem.h"
#include "registration/StartnrAuto.h"
#include "registration/StartnrAutoFrame.h"
#include "registration/StartnrListe.h"
#include "registration/StartnrManuellFrame.h"
#include "registration/TeilnehmerFrame.h"

#include "TeilnehmerFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QScrollBar>
#include <QHeaderView>
#include <QtTest>

#include <algorithm>

using Nummern = std::vector<std::pair<int, int>>;

namespace {

// "1=5,2=6" sorted by id.
QString Text(Nummern n)
{
    // The vector is taken by value, so sorting changes only this copy. Where the order in which
    // numbers were given out matters, as in teamRounds, the result must be read directly and not
    // through this helper.
    std::sort(n.begin(), n.end());
    QStringList out;
    for (const auto &[id, nr] : n)
        out << QStringLiteral("%1=%2").arg(id).arg(nr);
    return out.join(QLatin1Char(','));
}

// Ids are the 1-based positions in the point list, so in the expected strings "3=4" means that the
// third value of the list got number 4. Team and birth year stay 0, which is enough for the draws
// by points.
std::vector<TStartnrKandidat> Feld(const QList<double> &punkte, const QString &grp = QStringLiteral("A"))
{
    std::vector<TStartnrKandidat> out;
    for (int i = 0; i < punkte.size(); ++i)
        out.push_back({i + 1, punkte[i], grp, 0, 0});
    return out;
}

} // namespace

// addColumn and QFETCH carry the candidates through Qt's metatype system. The macro has to stand
// at global scope, outside the anonymous namespace, and before the first use in the class.
Q_DECLARE_METATYPE(std::vector<TStartnrKandidat>)

class TestStartnrAuto : public QObject {
    Q_OBJECT

private slots:
    // The sequence is the generator's contract: a port error in the multiply or the cut shows here.
    void generatorSequence()
    {
        TRandomGenerator r(12345);
        QList<int> picks;
        for (int i = 0; i < 5; ++i)
            picks << r.Random(100);
        // The order of the calls counts: each pick moves the state on, so one wrong step spoils
        // all later values.
        QCOMPARE(picks, (QList<int>{38, 28, 7, 55, 63}));
        // The state is compared as well as the picks, because different states can be cut down to
        // the same value below 100. The value lies above 2147483647, so it also shows a state that
        // is not kept as an unsigned 32-bit number.
        QCOMPARE(r.RandSeed, 2721613530u);
        // A zero seed must not leave the generator stuck at zero: after two picks of 0 the third
        // is 8.
        TRandomGenerator z(0);
        picks.clear();
        for (int i = 0; i < 5; ++i)
            picks << z.Random(10);
        QCOMPARE(picks, (QList<int>{0, 0, 8, 2, 2}));
        // The seed is the time of day in milliseconds: 1 h + 2 min + 3 s + 4 ms = 3600000 + 120000
        // + 3000 + 4 = 3723004.
        QCOMPARE(RandomSeedOf(QTime(1, 2, 3, 4)), 3723004u);
    }

    void seededDraw_data()
    {
        QTest::addColumn<std::vector<TStartnrKandidat>>("feld");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("ab");
        QTest::addColumn<bool>("hand");
        QTest::addColumn<bool>("punkte");
        QTest::addColumn<uint>("seed");
        QTest::addColumn<QString>("nummern");
        QTest::addColumn<int>("naechste");
        // Ids 10 and 11 both have 100 points, so a draw count of 10 cuts through a tie. The block
        // then takes in id 11 and covers numbers 1 to 11, and only id 12 with 110 points is placed
        // by points, on number 12.
        const QList<double> zehnBisHundert{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 100, 110};
        // With a draw count of 0 there is no block at the front. Ids 2 to 4 share 20 points and
        // draw the numbers 2 to 4 among themselves, while the others get the number of their place
        // by points.
        QTest::newRow("ties drawn among themselves") << Feld({10, 20, 20, 20, 30, 40}) << 0 << 1 << false << true << 1u
                                                     << QStringLiteral("1=1,2=2,3=4,4=3,5=5,6=6") << 7;
        QTest::newRow("draw block grows by the tie")
            << Feld(zehnBisHundert) << 10 << 1 << false << true << 7u
            << QStringLiteral("1=5,2=10,3=1,4=3,5=6,6=7,7=11,8=4,9=8,10=2,11=9,12=12") << 13;
        // The hand draw takes the whole block, the tie with the N-th included: his place is free too.
        QTest::newRow("hand draw leaves the whole grown block free")
            << Feld(zehnBisHundert) << 10 << 1 << true << true << 7u << QStringLiteral("12=12") << 13;
        // The block is ids 1 and 2, whose numbers 1 and 2 stay unassigned. The ties at 30 and at
        // 50 points lie behind it and still get numbers, 3 and 4, then 6 and 7. The next number is
        // 8, one past the last place.
        QTest::newRow("hand draw: ties after the block are drawn, not left free")
            << Feld({10, 20, 30, 30, 40, 50, 50}) << 2 << 1 << true << true << 7u
            << QStringLiteral("3=3,4=4,5=5,6=6,7=7") << 8;
        // Ids 3 to 5 count as one tie behind the last points: they share the numbers 3 to 5, and
        // none of them can come before id 2.
        QTest::newRow("no points drawn behind the points")
            << Feld({10, 20, KeinePunkte, KeinePunkte, KeinePunkte}) << 0 << 1 << false << true << 3u
            << QStringLiteral("1=1,2=2,3=3,4=5,5=4") << 6;
        // Starting at 5, ids 1 and 2 get 5 and 6, and 7 to 9 stay free for the three without
        // points. The next number is therefore 10 and not 7: free places are counted as used.
        QTest::newRow("hand draw leaves the places without points free")
            << Feld({10, 20, KeinePunkte, KeinePunkte, KeinePunkte}) << 0 << 5 << true << true << 3u
            << QStringLiteral("1=5,2=6") << 10;
        // With points evaluation off, neither the draw count of 15 nor the hand draw flag has an
        // effect: all five get a number from 1 to 5, and the zero points do not matter.
        QTest::newRow("without points evaluation one draw, hand draw or not")
            << Feld({0, 0, 0, 0, 0}) << 15 << 1 << true << false << 11u << QStringLiteral("1=2,2=1,3=5,4=3,5=4") << 6;
        // A count of 50 is limited to the four candidates present, so the block is 21 to 24 and
        // the next number 25, not 71.
        QTest::newRow("draw count above the group") << Feld({10, 20, 30, 40}) << 50 << 21 << false << true << 12345u
                                                    << QStringLiteral("1=22,2=21,3=23,4=24") << 25;
        QTest::newRow("seed zero") << Feld({10, 20, 30, 40, 50}) << 5 << 1 << false << true << 0u
                                   << QStringLiteral("1=1,2=2,3=4,4=5,5=3") << 6;
        // The draw count applies to each group anew. With 2, Damen draw 1 and 2 and id 3 follows
        // with 3; Herren go on at 4, where ids 4 and 5 draw 4 and 5, and ids 6 and 7 follow by
        // points. The candidates must already stand group by group and by rising points.
        std::vector<TStartnrKandidat> zwei{{1, 10, QStringLiteral("Damen")},  {2, 20, QStringLiteral("Damen")},
                                           {3, 30, QStringLiteral("Damen")},  {4, 15, QStringLiteral("Herren")},
                                           {5, 25, QStringLiteral("Herren")}, {6, 35, QStringLiteral("Herren")},
                                           {7, 45, QStringLiteral("Herren")}};
        QTest::newRow("two groups in turn, a block each")
            << zwei << 2 << 1 << false << true << 99u << QStringLiteral("1=1,2=2,3=3,4=5,5=4,6=6,7=7") << 8;
    }
    void seededDraw()
    {
        QFETCH(std::vector<TStartnrKandidat>, feld);
        QFETCH(int, n);
        QFETCH(int, ab);
        QFETCH(bool, hand);
        QFETCH(bool, punkte);
        QFETCH(uint, seed);
        QFETCH(QString, nummern);
        QFETCH(int, naechste);
        // Auslosen runs through all groups of the field in one call, unlike VergabeGruppe, which
        // teamRounds calls for a single group.
        TAuslosung a;
        a.kandidaten = feld;
        a.parameter.verlosungsanzahl = n;
        a.parameter.abStartnummer = ab;
        a.parameter.handverlosung = hand;
        a.parameter.punktewertung = punkte;
        a.seed = seed;
        const TAuslosungsErgebnis r = Auslosen(a);
        QCOMPARE(Text(r.nummern), nummern);
        // The next number is checked on its own because the highest assigned number does not give
        // it when places at the end stay free.
        QCOMPARE(r.naechsteNummer, naechste);
    }

    // Every round gives one number to each team with members left, within a team the leading birth
    // year first.
    void teamRounds_data()
    {
        QTest::addColumn<uint>("seed");
        QTest::addColumn<QString>("reihe");
        // Read in rounds of three, two and one: 6,2,5 are teams 3, 1 and 2; 4,1 are teams 2 and 1;
        // 3 is what is left of team 1. The seed decides the order of the teams in a round and who
        // of the same birth year goes first.
        QTest::newRow("seed 5") << 5u << QStringLiteral("6,2,5,4,1,3");
        QTest::newRow("seed 77") << 77u << QStringLiteral("5,6,1,4,2,3");
    }
    void teamRounds()
    {
        QFETCH(uint, seed);
        QFETCH(QString, reihe);
        const QString g = QStringLiteral("G");
        // Team 1: two of 2010, one of 2009; team 2: two of 2011; team 3: one.
        const std::vector<TStartnrKandidat> k{{1, 0, g, 1, 2010}, {2, 0, g, 1, 2010}, {3, 0, g, 1, 2009},
                                              {4, 0, g, 2, 2011}, {5, 0, g, 2, 2011}, {6, 0, g, 3, 2010}};
        // Only the team rounds are switched on. The other parameters keep their defaults, and the
        // six numbers given out lead to 7 as the next one.
        TGruppenParameter par;
        par.mannschaftsrunden = true;
        TRandomGenerator rng(seed);
        const TGruppenErgebnis r = VergabeGruppe(k, 0, par, rng);
        QStringList order;
        // The ids are read in the order of the result and not sorted, since the order of the draw
        // is what the expected row describes.
        for (const auto &[id, nr] : r.nummern)
            order << QString::number(id);
        QCOMPARE(order.join(QLatin1Char(',')), reihe);
        QCOMPARE(r.naechsteNummer, 7);
        // All six candidates belong to group G, so no group follows and the marker text takes the
        // place of a group name.
        QCOMPARE(r.naechsteGruppe, GrpKeineWeiteren);
        // The lookup by id - 1 works only because k lists the ids 1 to 6 without gaps and in
        // order.
        const auto team = [&](int id) { return k[size_t(id - 1)].mannschaft; };
        // Rounds of three, two and one numbers, each round one per team.
        QCOMPARE(QSet<int>({team(order[0].toInt()), team(order[1].toInt()), team(order[2].toInt())}).size(), 3);
        QCOMPARE(QSet<int>({team(order[3].toInt()), team(order[4].toInt())}).size(), 2);
        // Id 3 is the only one of team 1 born in 2009. His team mates of 2010 go first, so he is
        // left for the third round, where no other team has a member.
        QCOMPARE(order.last(), QStringLiteral("3"));
    }

    // The grouping decides the group texts and the order of the candidates.
    void candidateOrder_data()
    {
        QTest::addColumn<int>("gruppierung");
        QTest::addColumn<bool>("umkehren");
        QTest::addColumn<QString>("reihe");
        // The one without a sex comes first, then Damen and Herren. Inside a group the points
        // rise: id 2 with 20 before id 1 with 50, id 4 with 10 before id 3 with 60.
        QTest::newRow("category") << int(TGruppierung::Kategorie) << false
                                  << QStringLiteral("5 unbek.,2 Damen,1 Damen,4 Herren,3 Herren");
        // Reversal turns only the points inside each group: id 1 with 50 now precedes id 2 with
        // 20. The order of the groups themselves stays as it was.
        QTest::newRow("category, points reversed")
            << int(TGruppierung::Kategorie) << true << QStringLiteral("5 unbek.,1 Damen,2 Damen,3 Herren,4 Herren");
        QTest::newRow("class") << int(TGruppierung::Klasse) << false
                               << QStringLiteral("5 (ohne Angabe),4 U12,2 U14,1 U14,3 U14");
        // Inside the start group the points alone do not decide: the women come first with 20 and
        // 50, then the men with 10 and 60. Id 4 has the fewest points of all and still comes third
        // in Kinder.
        QTest::newRow("start group") << int(TGruppierung::Gruppe) << false
                                     << QStringLiteral("5 (ohne Angabe),2 Kinder,1 Kinder,4 Kinder,3 Kinder");
        // With no grouping the points alone decide: 10, 20, 30, 50, 60. Id 5, without sex and
        // class, is then sorted in by his 30 points instead of standing in front.
        QTest::newRow("whole field") << int(TGruppierung::Keine) << false
                                     << QStringLiteral("4 (gesamtes Starterfeld),2 (gesamtes Starterfeld),"
                                                       "5 (gesamtes Starterfeld),1 (gesamtes Starterfeld),"
                                                       "3 (gesamtes Starterfeld)");
    }
    void candidateOrder()
    {
        QFETCH(int, gruppierung);
        QFETCH(bool, umkehren);
        QFETCH(QString, reihe);
        TTeilnehmerFixture f(3);
        const int gruppe = 1;
        f.exec(QStringLiteral("INSERT INTO tblGruppe (id, grpname, sortpos) VALUES (1, 'Kinder', 1)"));
        const int u14 = f.addKlasse(QStringLiteral("U14"), QVariant(), QVariant(), 2, gruppe);
        const int u12 = f.addKlasse(QStringLiteral("U12"), QVariant(), QVariant(), 1, gruppe);
        // A null sex and class 0 are written as SQL NULL. Id 5 uses both, which puts him under
        // "unbek." or "(ohne Angabe)", depending on the grouping.
        const auto add = [&](int id, const char *sex, int klasse, double punkte) {
            f.add(id, QStringLiteral("N%1").arg(id), QStringLiteral("v"));
            f.exec(QStringLiteral("UPDATE tblTeilnehmer SET sex=?, klasse=?, pktedh=? WHERE id=?"),
                   {sex ? QVariant(QString::fromLatin1(sex)) : QVariant(), klasse ? QVariant(klasse) : QVariant(),
                    punkte, id});
        };
        add(1, "W", u14, 50);
        add(2, "W", u14, 20);
        add(3, "M", u14, 60);
        add(4, "M", u12, 10);
        add(5, nullptr, 0, 30);
        // Id 6 is set inactive and appears in no expected row, so every row also checks that
        // inactive participants are left out.
        f.add(6, QStringLiteral("INAKTIV"), QStringLiteral("x"));
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET dhaktiv=0 WHERE id=6"));
        const TKandidatenAbfrage a = KandidatenAbfrage(*f.bewerb, 0, TGruppierung(gruppierung), umkehren, false);
        QStringList got;
        for (const TStartnrKandidat &k : LeseKandidaten(f.db(), a))
            got << QStringLiteral("%1 %2").arg(k.id).arg(k.grpkrit);
        QCOMPARE(got.join(QLatin1Char(',')), reihe);
    }

    // The frame numbers one group per F2; the list, the next number and the next group follow, and
    // after the last group the frame says so.
    void frameNumbersGroupAfterGroup()
    {
        TTeilnehmerFixture f(2);
        for (int id = 1; id <= 6; ++id) {
            f.add(id, QStringLiteral("N%1").arg(id), QStringLiteral("v"));
            // The points rise with the id and have no ties, and the draw count is 0 here. The
            // numbers therefore follow the ids whatever the seed is, and the test can name them.
            f.exec(QStringLiteral("UPDATE tblTeilnehmer SET sex=?, pktedh=? WHERE id=?"),
                   {id <= 3 ? QStringLiteral("W") : QStringLiteral("M"), 10.0 * id, id});
        }
        TRandomGenerator rng(42);
        TFrameStartnrAuto fr(f.context(), &rng);
        CheckModel(fr.Liste());
        // The spy must exist before the first click, as it counts only signals sent after it was
        // connected.
        QSignalSpy done(&fr, &TFrameStartnrAuto::AllNumbered);
        QVERIFY(fr.rbGeschlecht->isChecked());
        QCOMPARE(fr.edtNaechsteGruppierung->text(), QStringLiteral("Damen"));
        QCOMPARE(fr.edtVerlosungsanzahl->text(), QStringLiteral("0"));
        QVERIFY(!fr.chkHandverlosung->isChecked());
        fr.btnVergabeClick();
        QCOMPARE(f.rows(QStringLiteral("SELECT id, startnrdh FROM tblTeilnehmer WHERE startnrdh IS NOT NULL "
                                       "ORDER BY id")),
                 (QStringList{QStringLiteral("1|1"), QStringLiteral("2|2"), QStringLiteral("3|3")}));
        QCOMPARE(fr.edtAbStartnummer->text(), QStringLiteral("4"));
        QCOMPARE(fr.edtNaechsteGruppierung->text(), QStringLiteral("Herren"));
        QCOMPARE(fr.Liste()->rowCount(), 3);
        // Once the first group has its numbers the grouping can no longer be changed. Another
        // grouping would divide the field differently while some already hold numbers.
        QVERIFY(!fr.rbGeschlecht->isEnabled());
        QVERIFY(fr.btnVergabe->isEnabled());
        QCOMPARE(done.count(), 0);

        // A number below the first free one is corrected and stops the draw.
        fr.edtAbStartnummer->setText(QStringLiteral("2"));
        fr.btnVergabeClick();
        QCOMPARE(fr.edtAbStartnummer->text(), QStringLiteral("4"));
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE startnrdh IS NOT NULL")).toInt(), 3);

        // A number above the first free one is accepted. Starting at 11 instead of 4 leaves 4 to
        // 10 as a gap, which the list has to show.
        fr.edtAbStartnummer->setText(QStringLiteral("11"));
        fr.btnVergabeClick();
        QCOMPARE(f.rows(QStringLiteral("SELECT id, startnrdh FROM tblTeilnehmer WHERE id > 3 ORDER BY id")),
                 (QStringList{QStringLiteral("4|11"), QStringLiteral("5|12"), QStringLiteral("6|13")}));
        QCOMPARE(fr.edtNaechsteGruppierung->text(), GrpKeineWeiteren);
        QVERIFY(!fr.btnVergabe->isEnabled());
        QCOMPARE(done.count(), 1);
        // Row r of the list stands for number r + 1. Row 4 is number 5 inside the gap and shows
        // the text for a free place; row 10 is number 11, given to id 4.
        QCOMPARE(fr.Liste()->index(4, 2).data().toString(), FreierPlatzText);
        QCOMPARE(fr.Liste()->index(10, 2).data().toString(), QStringLiteral("N4, v"));
        // Done: closing asks nothing.
        fr.btnCancelClick();
        QVERIFY(fr.FCloseRequested);
        QVERIFY(f.answers.messages.isEmpty());
    }

    // A write that fails inside a group leaves no number of that group, and the frame where it
    // was: the next F2 numbers the same group from the same number with the same draw.
    void failureInsideAGroupLeavesNothingBehind()
    {
        TTeilnehmerFixture f(0);
        for (int id = 1; id <= 20; ++id) {
            f.add(id, QStringLiteral("N%1").arg(id), QStringLiteral("v"));
            f.exec(QStringLiteral("UPDATE tblTeilnehmer SET pktedh=? WHERE id=?"), {5.0 * id, id});
        }
        // The expected numbers come from Auslosen directly, with the same candidates, parameters
        // and seed the frame will use. The test thus compares the frame with the draw itself and
        // not with fixed numbers.
        TAuslosung expected;
        {
            // This first frame only supplies the candidate list and has its own generator. It is
            // gone before the real frame is built and draws nothing.
            TRandomGenerator probe(7);
            TFrameStartnrAuto fr(f.context(), &probe);
            expected.kandidaten = fr.Kandidaten();
        }
        expected.parameter.verlosungsanzahl = 15;
        expected.parameter.handverlosung = false;
        expected.seed = 7;
        const QString want = Text(Auslosen(expected).nummern);

        TRandomGenerator rng(7);
        TFrameStartnrAuto fr(f.context(), &rng);
        QVERIFY(fr.chkHandverlosung->isChecked());
        QCOMPARE(fr.edtVerlosungsanzahl->text(), QStringLiteral("15"));
        // Drawn, so that the generator's state matters for the second attempt.
        fr.chkHandverlosung->setChecked(false);
        // Only the update of id 18 fails. With 90 points he stands behind the drawn block of 15,
        // so the group has other numbers to write besides his, and none of them may remain.
        f.exec(QStringLiteral("CREATE TRIGGER boom BEFORE UPDATE OF startnrdh ON tblTeilnehmer WHEN NEW.id = 18 "
                              "BEGIN SELECT RAISE(ABORT, 'Platte voll'); END"));
        fr.btnVergabeClick();
        QCOMPARE(f.answers.messages.size(), 1);
        QCOMPARE(f.answers.messages.first().caption, QStringLiteral("DB-Fehler"));
        QVERIFY(f.answers.messages.first().text.startsWith(QStringLiteral("DB-Fehler [Generate]: ")));
        QVERIFY(f.logText().contains(QStringLiteral("DB-Error (StartnrAuto.Generate): ")));
        // No number at all may be left, neither for the block nor for those placed by points: the
        // whole group has to be taken back together.
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE startnrdh IS NOT NULL")).toInt(), 0);
        QCOMPARE(fr.Cursor(), size_t(0));
        QCOMPARE(fr.edtAbStartnummer->text(), QStringLiteral("1"));
        QVERIFY(fr.btnVergabe->isEnabled());

        f.exec(QStringLiteral("DROP TRIGGER boom"));
        // The second attempt must give the numbers of a fresh generator with seed 7. Had the
        // failed attempt left the generator's state moved on, the block of 15 would be drawn
        // differently from the expected result.
        fr.btnVergabeClick();
        QStringList got;
        Nummern n;
        // The query needs no ORDER BY, because Text sorts by id before the comparison.
        QSqlQuery q =
            DbExec(f.db(), QStringLiteral("SELECT id, startnrdh FROM tblTeilnehmer WHERE startnrdh IS NOT NULL"));
        while (q.next())
            n.emplace_back(q.value(0).toInt(), q.value(1).toInt());
        QCOMPARE(Text(n), want);
        // The SQL comparison yields 1 when no number occurs twice. Both counts skip NULL, so this
        // says nothing about participants without a number; the comparison with the expected draw
        // covers those.
        QCOMPARE(
            f.scalar(QStringLiteral("SELECT COUNT(DISTINCT startnrdh) = COUNT(startnrdh) FROM tblTeilnehmer")).toInt(),
            1);
        QCOMPARE(fr.edtAbStartnummer->text(), QStringLiteral("21"));
    }

    // A FIS competition without points evaluation draws the whole field with no place left free.
    void fisWithoutPointsLeavesNoPlaceFree()
    {
        TTeilnehmerFixture f(0);
        // This must be set before the frame is built, because the state of its controls is checked
        // right after construction.
        f.bewerb->punktewertung = false;
        for (int id = 1; id <= 5; ++id)
            f.add(id, QStringLiteral("N%1").arg(id), QStringLiteral("v"));
        TRandomGenerator rng(3);
        TFrameStartnrAuto fr(f.context(), &rng);
        QVERIFY(!fr.chkHandverlosung->isChecked());
        QVERIFY(!fr.chkHandverlosung->isEnabled());
        QVERIFY(!fr.edtVerlosungsanzahl->isEnabled());
        fr.btnVergabeClick();
        // Sorted by number, the result does not depend on who drew which one. Exactly 1 to 5 means
        // no gap, no duplicate and nobody left without a number.
        QCOMPARE(f.rows(QStringLiteral("SELECT startnrdh FROM tblTeilnehmer ORDER BY startnrdh")),
                 (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                              QStringLiteral("5")}));
    }

    // Which groupings a competition offers and which one is chosen when the frame opens.
    void controlsByCompetition_data()
    {
        QTest::addColumn<int>("typ");
        QTest::addColumn<bool>("austrian");
        QTest::addColumn<bool>("punkte");
        QTest::addColumn<QString>("offen"); // K S L M O for the five groupings, R reversal, V draw count, H hand draw
        QTest::addColumn<int>("gewaehlt");
        const int k = int(TGruppierung::Kategorie), sg = int(TGruppierung::Gruppe), o = int(TGruppierung::Keine);
        // The chosen grouping need not be among the offered ones: here the whole field is chosen
        // although O is missing from the letters.
        QTest::newRow("FIS with points") << 0 << false << true << QStringLiteral("LVH") << o;
        QTest::newRow("FIS without points") << 1 << false << false << QStringLiteral("L") << o;
        QTest::newRow("association, type 2") << 2 << false << true << QStringLiteral("KRV") << k;
        QTest::newRow("type 3: start groups first") << 3 << false << false << QStringLiteral("KSLMO") << sg;
        // This row and the next differ only in the Austrian flag, which adds team groups and the
        // undivided field (M and O). The grouping chosen at the start stays the category.
        QTest::newRow("type 4 schoolchildren") << 4 << false << true << QStringLiteral("KSLRV") << k;
        QTest::newRow("type 4 Austrian") << 4 << true << true << QStringLiteral("KSLMORV") << k;
        QTest::newRow("type 6") << 6 << false << true << QStringLiteral("KLRV") << k;
    }
    void controlsByCompetition()
    {
        QFETCH(int, typ);
        QFETCH(bool, austrian);
        QFETCH(bool, punkte);
        QFETCH(QString, offen);
        QFETCH(int, gewaehlt);
        // The last three flags are all true here, so the rows differ only by type, Austrian flag
        // and points. The extra check for type 3 below sets the fifth value to false, and the
        // choice moves from start groups to classes.
        const TAutoSteuerung st = AutoSteuerung({typ, austrian, punkte, true, true, true});
        QString got;
        // The order of the flags must match the letters of "KSLMORVH" used in the loop, and the
        // expected strings must list their letters in that order too. A new flag needs its letter
        // at the same position and a higher loop limit.
        const bool flags[] = {st.kategorie,        st.startgruppen,   st.klassen,   st.mannschaftsgruppen,
                              st.ohneUnterteilung, st.punkteUmkehren, st.verlosung, st.handverlosung};
        for (int i = 0; i < 8; ++i)
            if (flags[i])
                got += QLatin1Char("KSLMORVH"[i]);
        QCOMPARE(got, offen);
        QCOMPARE(int(st.gewaehlt), gewaehlt);
        // Without groups the start groups give way to the classes.
        if (typ == 3)
            QCOMPARE(AutoSteuerung({3, false, false, true, false, true}).gewaehlt, TGruppierung::Klasse);
    }

    // Team groups: the draw count and hand draw play no part, each team gets one number a round.
    void frameDrawsTeamRounds()
    {
        TTeilnehmerFixture f(3);
        f.exec(QStringLiteral("INSERT INTO tblGrpMannschaft (id, grpname, sortpos) VALUES (1, 'Gruppe A', 1)"));
        const int t1 = f.addTeam(QStringLiteral("Team 1"), 1);
        const int t2 = f.addTeam(QStringLiteral("Team 2"), 2);
        f.exec(QStringLiteral("UPDATE tblMannschaft SET gruppe=1"));
        // Ids 1 to 3 go to team 1 and 4 and 5 to team 2. The uneven sizes give two full rounds and
        // a third in which only team 1 still has a member.
        for (int id = 1; id <= 5; ++id) {
            f.add(id, QStringLiteral("N%1").arg(id), QStringLiteral("v"));
            f.exec(QStringLiteral("UPDATE tblTeilnehmer SET mannschaft=? WHERE id=?"), {id <= 3 ? t1 : t2, id});
        }
        TRandomGenerator rng(9);
        TFrameStartnrAuto fr(f.context(), &rng);
        QVERIFY(fr.rbMannschaftsgruppen->isEnabled());
        // Choosing the grouping must reload the groups at once: the next group is expected to be
        // Gruppe A before anything is drawn.
        fr.rbMannschaftsgruppen->setChecked(true);
        QCOMPARE(fr.edtNaechsteGruppierung->text(), QStringLiteral("Gruppe A"));
        int key = Qt::Key_F2;
        fr.FrameKeyDown(key, Qt::NoModifier);
        // The handler takes the key by reference and sets it to 0 once it has dealt with it, so
        // that it is not handled a second time.
        QCOMPARE(key, 0);
        QCOMPARE(fr.edtVerlosungsanzahl->text(), QStringLiteral("9999"));
        QVERIFY(!fr.edtVerlosungsanzahl->isEnabled());
        const auto teamOf = [&](int nr) {
            return f.scalar(QStringLiteral("SELECT mannschaft FROM tblTeilnehmer WHERE startnrdh=?"), {nr}).toInt();
        };
        // Numbers 1 and 2 form the first round, 3 and 4 the second, so each pair must come from
        // different teams. Who starts a round is left to the draw. Number 5 can only go to team 1.
        QVERIFY(teamOf(1) != teamOf(2));
        QVERIFY(teamOf(3) != teamOf(4));
        QCOMPARE(teamOf(5), t1);
        QVERIFY(!fr.btnVergabe->isEnabled());
    }

    // At the frame's own size every column shows whole beside the scroll bar, one line a row.
    void listFitsAtTheDefaultSize()
    {
        TTeilnehmerFixture f(0);
        // Sixty numbered participants are more than the list can show at once. That brings up the
        // vertical scroll bar, which takes width from the columns.
        for (int id = 1; id <= 60; ++id) {
            f.add(id, QStringLiteral("NACHNAME%1").arg(id), QStringLiteral("Vorname"), id);
            f.exec(QStringLiteral("UPDATE tblTeilnehmer SET nation='GER' WHERE id=?"), {id});
        }
        TFrameStartnrAuto fr(f.context());
        fr.show();
        // Column widths and the viewport have their real sizes only after the window is shown and
        // the pending layout events have run.
        QVERIFY(QTest::qWaitForWindowExposed(&fr));
        QCoreApplication::processEvents();
        QTableView *lv = fr.lvStart;
        QVERIFY(lv->verticalScrollBar()->isVisible());
        QCOMPARE(fr.Liste()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Nation"));
        QVERIFY(lv->columnWidth(3) >= lv->horizontalHeader()->sectionSizeHint(3));
        // Left edge plus width is the right edge of the nation column. Within the viewport width,
        // nothing of it is hidden and no sideways scrolling is needed.
        QVERIFY(lv->columnViewportPosition(3) + lv->columnWidth(3) <= lv->viewport()->width());
        QVERIFY(lv->columnWidth(2) >= lv->fontMetrics().horizontalAdvance(QStringLiteral("NACHNAME60, Vorname")));
        // A wrapped name would need at least two text lines, so a height below two lines shows
        // that the row has only one.
        QVERIFY(lv->rowHeight(0) < 2 * lv->fontMetrics().height());
    }

    // A group that would run past the highest number the fields hold is refused whole.
    void numbersBeyondTheFieldAreRefused()
    {
        TTeilnehmerFixture f(2);
        for (int id = 1; id <= 12; ++id)
            f.add(id, QStringLiteral("N%1").arg(id), QStringLiteral("v"));
        TRandomGenerator rng(5);
        TFrameStartnrAuto fr(f.context(), &rng);
        // Twelve participants starting at 99990 would end at 99990 + 12 - 1 = 100001, two past the
        // limit. From 99988 the last number is exactly 99999.
        fr.edtAbStartnummer->setText(QStringLiteral("99990"));
        fr.btnVergabeClick();
        QCOMPARE(f.answers.texts(),
                 QStringList{QStringLiteral("Diese Gruppe bräuchte Startnummern bis 100001; es gibt nur Nummern bis "
                                            "99999.\r\nVergabe nicht möglich.")});
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE startnrdh IS NOT NULL")).toInt(), 0);
        // The refusal leaves group, first number and button as they were, so the user can enter a
        // lower number and try again in the same frame.
        QCOMPARE(fr.Cursor(), size_t(0));
        QCOMPARE(fr.edtAbStartnummer->text(), QStringLiteral("99990"));
        QVERIFY(fr.btnVergabe->isEnabled());
        // Up to the last number that fits.
        fr.edtAbStartnummer->setText(QStringLiteral("99988"));
        fr.btnVergabeClick();
        QCOMPARE(f.rows(QStringLiteral("SELECT MIN(startnrdh), MAX(startnrdh), COUNT(*) FROM tblTeilnehmer")),
                 QStringList{QStringLiteral("99988|99999|12")});
    }

    // F2 with a first number below the first free one: corrected, focus kept, nothing drawn.
    void f2StopsAtARefusedFirstNumber()
    {
        TTeilnehmerFixture f(2);
        f.add(1, QStringLiteral("A"), QStringLiteral("a"));
        // The 4 belongs to a participant who is made inactive below. He is not drawn, yet his
        // number still counts for the first free one.
        f.add(2, QStringLiteral("B"), QStringLiteral("b"), 4);
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET dhaktiv=0 WHERE id=2"));
        TFrameStartnrAuto fr(f.context());
        // The field opens with 1 although 5 is the first free number. The correction comes only
        // when F2 checks the field.
        QCOMPARE(fr.edtAbStartnummer->text(), QStringLiteral("1"));
        int key = Qt::Key_F2;
        fr.FrameKeyDown(key, Qt::NoModifier);
        // An inactive participant's 4 is the highest number of the file: 5 is the first free one.
        QCOMPARE(fr.edtAbStartnummer->text(), QStringLiteral("5"));
        QVERIFY(f.scalar(QStringLiteral("SELECT startnrdh FROM tblTeilnehmer WHERE id=1")).isNull());
        // The key is set again because the handler may have cleared it. The assignment yields the
        // variable itself, so it can be passed by reference. This second F2 starts from the
        // corrected 5 and draws.
        fr.FrameKeyDown(key = Qt::Key_F2, Qt::NoModifier);
        QCOMPARE(f.scalar(QStringLiteral("SELECT startnrdh FROM tblTeilnehmer WHERE id=1")).toInt(), 5);
    }

    // Closing before the last group asks; No keeps the frame.
    void closingEarlyAsks()
    {
        TTeilnehmerFixture f(2);
        f.add(1, QStringLiteral("A"), QStringLiteral("a"));
        TFrameStartnrAuto fr(f.context());
        f.answers.messageAnswers = {UserDialogs::No};
        int key = Qt::Key_Escape;
        fr.FrameKeyDown(key, Qt::NoModifier);
        QCOMPARE(f.answers.texts(), QStringList{QStringLiteral("Wirklich abbrechen?")});
        // No is the default button, so a hasty Enter does not break off the draw.
        QCOMPARE(f.answers.messages.first().defaultButton, int(UserDialogs::No));
        QVERIFY(!fr.FCloseRequested);
        f.answers.messageAnswers = {UserDialogs::Yes};
        // The button takes the same way as Escape; with Yes as the answer the frame now requests
        // its closing.
        fr.btnCancelClick();
        QVERIFY(fr.FCloseRequested);
    }

    // F6 goes from the draw to the participants, also when the draw just ended and the manual
    // numbers that follow a FIS draw are about to open or have opened; the draw's own question
    // comes first.
    void f6LeavesTheDrawForTheParticipants_data()
    {
        QTest::addColumn<bool>("gezogen");
        QTest::addColumn<bool>("tick");     // the main window's timer ran between Esc and F6
        QTest::addColumn<int>("antwort");   // to the draw's question, when it asks
        QTest::addColumn<QString>("frame"); // hosted afterwards
        QTest::newRow("drawn, F6 at once") << true << false << 0 << "participants";
        QTest::newRow("drawn, F6 after the manual numbers opened") << true << true << 0 << "participants";
        QTest::newRow("not drawn, Yes to the question") << false << false << int(UserDialogs::Yes) << "participants";
        QTest::newRow("not drawn, No keeps the draw") << false << false << int(UserDialogs::No) << "draw";
    }
    void f6LeavesTheDrawForTheParticipants()
    {
        QFETCH(bool, gezogen);
        QFETCH(bool, tick);
        QFETCH(int, antwort);
        QFETCH(QString, frame);
        TTeilnehmerFixture f(0);
        // Without points evaluation the field is one group, so a single F2 finishes the draw.
        f.bewerb->punktewertung = false;
        for (int id = 1; id <= 5; ++id)
            f.add(id, QStringLiteral("N%1").arg(id), QStringLiteral("v"));
        auto *form = new TMainForm;
        MainForm = form;
        // The timer is stopped so that ticks happen only where the test calls Timer1Timer itself.
        // Otherwise a tick between Escape and F6 could turn the first case into the second.
        form->Timer1->stop();
        TSubsystemRegistrar registrar;
        RegisterRegistration(registrar);
        HostStartnrAutoFrame(*form);
        auto *draw = dynamic_cast<TFrameStartnrAuto *>(CurrentFrame);
        QVERIFY(draw);
        form->show();
        form->activateWindow();
        // Key presses are sent to the application's focus widget, which exists only while the
        // window is active.
        QVERIFY(QTest::qWaitForWindowActive(form));
        draw->lvStart->setFocus();
        if (gezogen) {
            // The focus widget is asked for anew before each key, because the frame and its focus
            // may have changed since the last one.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
            QVERIFY(!draw->btnVergabe->isEnabled());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            // Escape only records the wish to close. The change of frame happens in the timer's
            // tick, which is why F6 can still come in between.
            QVERIFY(form->FCloseFrameRequested);
            if (tick) {
                form->Timer1Timer();
                QVERIFY(dynamic_cast<TFrameStartnrManuell *>(CurrentFrame));
            }
        } else {
            // F6 will bring up the draw's question, so the answer must be ready before the key is
            // sent.
            f.answers.messageAnswers = {antwort};
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        // A finished draw leaves without a question; an unfinished one asks exactly once,
        // whichever answer follows.
        QCOMPARE(f.answers.texts(), gezogen ? QStringList{} : QStringList{QStringLiteral("Wirklich abbrechen?")});
        form->Timer1Timer(); // a later tick opens nothing in between
        if (frame == QLatin1String("draw")) {
            // Only the address is compared. In the other cases the draw frame has been replaced,
            // so the pointer must not be used there any more.
            QCOMPARE(CurrentFrame, draw);
            QCOMPARE(form->FMode, quint8(ModeStartnrAuto));
        } else {
            QVERIFY(dynamic_cast<TFrameTeilnehmer *>(CurrentFrame));
            QCOMPARE(form->FMode, quint8(ModeTeilnehmer));
            // The request to open the manual numbers after the draw must be cleared by F6. If it
            // stayed set, a later tick could replace the participants with the manual numbers.
            QVERIFY(!form->FManualStartnrAfterClose);
        }
        delete form;
    }
};

// The class is declared in a source file, so the generated moc code has to be included here, after
// the class, for its slots to be found and run.
QTEST_MAIN(TestStartnrAuto)
#include "tst_startnrauto.moc"
