// The participant, address and entry lists, the group/class and group/team lists and the quota
// list of a small competition, printed to the page stream and to PDF.
#include "core/BefehlsKontext.h"
#include "core/Bewerbsart.h"
#include "core/ResourceStrings.h"
#include "results/output/PrintGruppenKlassen.h"
#include "results/output/PrintQuotenliste.h"
#include "results/output/PrintSZEProtokoll.h"
#include "results/output/PrintTeilnehmerliste.h"
#include "platform/report/ReportRender.h"

#include "ListenFixture.h"

#include <QFontMetricsF>
#include <QTest>

using namespace Rpt;

namespace {

// Fill that follows each class name in the group/class list. groupClassList expects two blanks and
// then this string twice, so a change to the printed leader has to be matched here.
const QString kDots = QStringLiteral("..................................................");

} // namespace

// Qt Test finds the private slots through moc and runs them in declaration order, with each _data
// slot feeding rows to the test of the same name. The tests fill the tables of a fresh fixture,
// print through m_f->pages() and compare the texts of named layout fields. Some then print again
// through m_f->pdfText() to see that the same content reaches the PDF.
class TestPrintListen : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test and also before each data row. That is why tests can
    // insert the same ids 1, 2, 3 for one row after another without a clash.
    void init() { m_f = std::make_unique<ListenFixture>(); }
    // Runs after a failed or skipped test too, so what one test leaves in the fixture is gone
    // before the next init().
    void cleanup() { m_f.reset(); }

    void missingGroupValue_data();
    void missingGroupValue();
    void oneGroupWhateverTheSpelling_data();
    void oneGroupWhateverTheSpelling();
    void addressList();
    void entryList();
    void groupClassList();
    void groupTeamList();
    void groupListOfEmptyCompetition();
    void quotaList();
    void quotaListSuperCombi();
    void quotaListWithoutParticipants();
    void addressListKeepsLongNamesAndClubs();
    void longTextsStayInTheirColumns_data();
    void longTextsStayInTheirColumns();
    void classAndClubTakeTheRoomOfTheirRow_data();
    void classAndClubTakeTheRoomOfTheirRow();
    void longClubBesideItsAssociationTakesTwoLines_data();
    void longClubBesideItsAssociationTakesTwoLines();
    void listOfTheCommandsCompetition_data();
    void listOfTheCommandsCompetition();

private:
    // Sole owner of the fixture. Texts and page streams are values held by the tests, but m_f
    // itself is valid only between init() and cleanup().
    std::unique_ptr<ListenFixture> m_f;
};

// The command travels as int, a type the data table takes without registration, and the test casts
// it back to TTeilnehmerliste. The column is the one that command groups by, so both must be
// changed together.
void TestPrintListen::missingGroupValue_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("column");
    QTest::newRow("club") << int(TTeilnehmerliste::MeldelisteNachVereinen) << "verein";
    QTest::newRow("nation") << int(TTeilnehmerliste::MeldelisteNachVerbandNation) << "nation";
}

// NULL and empty text are both "(ohne Angabe)": one group holding both rows.
void TestPrintListen::missingGroupValue()
{
    QFETCH(int, command);
    QFETCH(QString, column);
    // The column name is put in as text because a placeholder can bind a value but not an
    // identifier. It comes from the fixed rows above.
    const QString sql = QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname, %1, gsaktiv, startnrgs)"
                                       " VALUES (?, ?, 'Anna', ?, 1, ?)")
                            .arg(column);
    // QVariant() binds NULL, while QString("") is an empty text that is not null. The two reach
    // the list as different database values, which is the point of having both rows.
    m_f->exec(sql, {1, "NULLWERT", QVariant(), 1});
    m_f->exec(sql, {2, "LEERTEXT", QString(""), 2});
    m_f->exec(sql, {3, "MITWERT", "Nord", 3});
    // Starts as false so that a true afterwards can come only from the print call.
    bool ok = false;
    const PageStream s = m_f->pages(
        [&](ReportProject &p) {
            return PrintTeilnehmerlisteCommand(CurrentBefehlsKontext(), TTeilnehmerliste(command), p);
        },
        &ok);
    QVERIFY(ok);
    // Three rows give two headings, the one for missing values first. The three names counted next
    // show that joining the two rows dropped neither of them.
    QCOMPARE(ListenFixture::textsOf(s, "dtGruppe"), QStringList({"(ohne Angabe)", "Nord"}));
    QCOMPARE(ListenFixture::textsOf(s, "dtName").size(), 3);
}

void TestPrintListen::oneGroupWhateverTheSpelling_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QStringList>("spellings");
    // The test takes the first spelling as the expected heading and the last as the other group,
    // so those two positions matter. With blanks tidied, "SC Musterdorf" occurs twice (first and
    // fourth entry) and the lower-case and upper-case forms once each, so it wins the heading.
    QTest::newRow("club") << int(TTeilnehmerliste::MeldelisteNachVereinen) << "verein"
                          << QStringList{"SC Musterdorf", "sc musterdorf ", "  SC MUSTERDORF", "SC  Musterdorf",
                                         "WSV Nord"};
    // Trimmed, "AUT" occurs twice and "aut" once. "A UT" keeps its inner blank and stays a nation
    // of its own, unlike the doubled blank in the club name above, which is folded to one.
    QTest::newRow("nation") << int(TTeilnehmerliste::MeldelisteNachVerbandNation) << "nation"
                            << QStringList{"AUT", "aut ", " AUT", "A UT", "GER"};
}

// Case and blanks around or inside a name do not split a group: one heading over its rows, in
// the spelling most of them carry ("A UT" is another nation).
void TestPrintListen::oneGroupWhateverTheSpelling()
{
    QFETCH(int, command);
    QFETCH(QString, column);
    QFETCH(QStringList, spellings);
    const QString sql = QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname, %1, gsaktiv, startnrgs)"
                                       " VALUES (?, ?, 'Anna', ?, 1, ?)")
                            .arg(column);
    // Ids and start numbers count from 1 and each row gets its own surname, so rows that share a
    // group remain distinguishable.
    for (int i = 0; i < spellings.size(); ++i)
        m_f->exec(sql, {i + 1, QStringLiteral("NAME%1").arg(i + 1), spellings[i], i + 1});
    bool ok = false;
    const PageStream s = m_f->pages(
        [&](ReportProject &p) {
            return PrintTeilnehmerlisteCommand(CurrentBefehlsKontext(), TTeilnehmerliste(command), p);
        },
        &ok);
    QVERIFY(ok);
    const QStringList gruppen = ListenFixture::textsOf(s, "dtGruppe");
    // Five nation rows end in three groups. "A UT" comes first because a blank sorts before the
    // letter U; "AUT" holds three rows and "GER" one. The club rows end in two groups, of four
    // rows and one.
    if (column == QLatin1String("nation"))
        QCOMPARE(gruppen, (QStringList{"A UT", spellings.first(), spellings.last()}));
    else
        QCOMPARE(gruppen, (QStringList{spellings.first(), spellings.last()}));
    // As many names as rows went in: merging spellings must join the groups without losing a
    // participant.
    QCOMPARE(ListenFixture::textsOf(s, "dtName").size(), spellings.size());
}

// The four rows cover a complete address, one with gaps, an inactive participant and a name
// starting with an umlaut. The expected lists below all follow the printed order of names, so
// index 1 is the same person in each of them.
void TestPrintListen::addressList()
{
    const QString sql = QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname, strasse, plz, ort, verein,"
                                       " jahrgang, gsaktiv, startnrgs) VALUES (?, ?, ?, ?, ?, ?, ?, 2010, ?, ?)");
    m_f->exec(sql, {1, "BERGER", "Lena", "Hauptstraße 1", "83700", "Musterdorf", "SC Musterdorf", 1, 7});
    // Street, place and start number are NULL here, but the postal code is filled. The first two
    // must come out as dotted lines, the last as no text at all.
    m_f->exec(sql, {2, "ALBER", "Paul", QVariant(), "83701", QVariant(), "WSV Talheim", 1, QVariant()});
    // gsaktiv is 0, so this row must not appear although its address and start number are
    // complete. Its 9 is also missing from the start numbers checked below.
    m_f->exec(sql, {3, "AUER", "Zoë", "Talweg 3", "83702", "Talheim", "WSV Talheim", 0, 9});
    m_f->exec(sql, {4, "ÄBI", "Max", "Talweg 5", "83702", "Talheim", "WSV Talheim", 1, QVariant()});
    bool ok = false;
    const PageStream s = m_f->pages(
        [](ReportProject &p) {
            return PrintTeilnehmerlisteCommand(CurrentBefehlsKontext(), TTeilnehmerliste::Adressliste, p);
        },
        &ok);
    QVERIFY(ok);
    QCOMPARE(s.pageCount(), 1);
    QVERIFY(s.pages[0].texts().contains("Adressliste"));
    // "ÄBI" sorts and groups with the A's: one heading, its letter folded.
    QCOMPARE(ListenFixture::textsOf(s, "dtGruppe"), QStringList({"A", "B"}));
    // With the umlaut folded, ÄBI compares as ABI and B comes before the L of ALBER. A plain
    // comparison of character codes would put Ä behind Z and this row last.
    QCOMPARE(ListenFixture::textsOf(s, "dtName"), QStringList({"ÄBI Max", "ALBER Paul", "BERGER Lena"}));
    // A missing street or place is a line of points as long as its field holds.
    const auto dotted = [](const QString &t) { return t.size() >= 20 && QString(t).remove(u'.').isEmpty(); };
    const QStringList strasse = ListenFixture::textsOf(s, "dtStrasse"), ort = ListenFixture::textsOf(s, "dtOrt");
    QCOMPARE(strasse.size(), 3);
    QCOMPARE(ort.size(), 3);
    QCOMPARE(strasse[0], QStringLiteral("Talweg 5"));
    QVERIFY2(dotted(strasse[1]), qPrintable(strasse[1]));
    QCOMPARE(strasse[2], QStringLiteral("Hauptstraße 1"));
    QCOMPARE(ort[0], QStringLiteral("Talheim"));
    QVERIFY2(dotted(ort[1]), qPrintable(ort[1]));
    QCOMPARE(ort[2], QStringLiteral("Musterdorf"));
    // A participant without a start number produces no text in this field, so the list has one
    // entry and not three. Indexes here do not line up with the names.
    QCOMPARE(ListenFixture::textsOf(s, "dtStnr"), QStringList({"7"}));

    // The list is printed a second time, now to PDF and back to text. An empty result is taken as
    // a missing pdftotext and skips the rest, which is why the page stream checks come first: they
    // still count on a machine without the tool.
    const QString pdf = m_f->pdfText(
        [](ReportProject &p) {
            return PrintTeilnehmerlisteCommand(CurrentBefehlsKontext(), TTeilnehmerliste::Adressliste, p);
        },
        "Adressliste");
    if (pdf.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    // The literals are UTF-8 bytes, so they have to be decoded before the search or the ß of
    // "Hauptstraße" would not match.
    for (const char *t : {"Adressliste", "Hauptstraße 1", "83700", "ALBER Paul", "Riesentorlauf", "Seite 1 von 1"})
        QVERIFY2(pdf.contains(QString::fromUtf8(t)), t);
    QVERIFY(!pdf.contains("AUER"));
}

void TestPrintListen::entryList()
{
    TBewerb &b = *m_f->bewerb;
    // nennliste is set in the table and, on the next line, in the competition held in memory, so
    // both agree whichever one the print code reads. typ and verein_aktiv change in the table
    // only.
    m_f->exec("UPDATE tblBewerb SET nennliste = 1, typ = 2, verein_aktiv = 1");
    b.nennliste = true;
    // Heading texts for discipline 2, one row per item id. Below, item 2 is expected alone in
    // dtLk2, while items 4 and 5 are joined by a comma into the single field dtLk4.
    for (const auto &[id, text] : std::initializer_list<std::pair<int, const char *>>{{1, "WSV TALHEIM"},
                                                                                      {2, "SC MUSTERDORF"},
                                                                                      {3, "M. MEIER"},
                                                                                      {4, "HAUPTSTRASSE 1"},
                                                                                      {5, "83700 MUSTERDORF"},
                                                                                      {6, "08031 12345"}})
        m_f->exec("INSERT INTO tblListenkopf (disziplin, id, value) VALUES (2, ?, ?)", {id, text});
    const QString sql = QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname, sex, strasse, plz, ort,"
                                       " gsaktiv) VALUES (?, ?, ?, ?, ?, ?, ?, 1)");
    // Fifty rows are enough to need a second page. The number is padded to two digits so that text
    // order equals number order; without it LÄUFER10 would sort before LÄUFER2. Each fifth row is
    // a man, giving 10 men and 40 women, and the order by name must run across both.
    for (int i = 1; i <= 50; ++i)
        m_f->exec(sql,
                  {i, QStringLiteral("LÄUFER%1").arg(i, 2, 10, QLatin1Char('0')), "Anna", i % 5 ? "W" : "M",
                   QStringLiteral("Weg %1").arg(i), "83700", "Musterdorf"});
    // Has to exist while the list prints, because a message raised then would be recorded in it.
    // The check below that it is empty proves the list asked nothing.
    ScriptedAnswerer answers; // the header is there: no dialog
    bool ok = false;
    const PageStream s = m_f->pages(
        [](ReportProject &p) {
            return PrintTeilnehmerlisteCommand(CurrentBefehlsKontext(), TTeilnehmerliste::Nennliste, p);
        },
        &ok);
    QVERIFY(ok);
    QVERIFY(answers.messages.isEmpty());
    // By name over the pages.
    QVERIFY(s.pageCount() >= 2);
    // Collected over all pages, so the count of 50 also shows that no row is lost or repeated at a
    // page break.
    QStringList all = ListenFixture::textsOf(s, "dtName");
    QCOMPARE(all.size(), 50);
    QCOMPARE(all.first(), QStringLiteral("LÄUFER01 Anna"));
    QCOMPARE(all.last(), QStringLiteral("LÄUFER50 Anna"));
    // In this list the club field carries the address instead: the street, a line break, then
    // postal code and place.
    QCOMPARE(s.pages[0].textsOf("dtVerein").first(), QStringLiteral("Weg 1\n83700 Musterdorf"));
    QCOMPARE(s.pages[0].textsOf("dtLk2"), QStringList{"SC MUSTERDORF"});
    QCOMPARE(s.pages[0].textsOf("dtLk4"), QStringList{"HAUPTSTRASSE 1, 83700 MUSTERDORF"});
    QCOMPARE(s.pages[0].textsOf("dtNrNameOrt"),
             QStringList{"4711, Bezirkscup Riesentorlauf Kinder und Schüler, Musterdorf"});
    // Item 1 of an entry list is the organising club, not the timing.
    QCOMPARE(s.pages[0].textsOf("dtVeranstalter"), QStringList{"Durchführender Verein: WSV TALHEIM"});
    QVERIFY(!s.pages[0].texts().join(u'|').contains(QStringLiteral("Zeitmessung")));

    const QString pdf = m_f->pdfText(
        [](ReportProject &p) {
            return PrintTeilnehmerlisteCommand(CurrentBefehlsKontext(), TTeilnehmerliste::Nennliste, p);
        },
        "Nennliste");
    if (pdf.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    // simplified() folds line breaks and runs of blanks into one blank. Text extracted from a PDF
    // is spaced by column, so an entry such as "83700 Musterdorf" might otherwise not be found.
    for (const char *t : {"Nennliste", "SC MUSTERDORF", "Weg 50", "83700 Musterdorf", "RSL-Pkt"})
        QVERIFY2(pdf.simplified().contains(QString::fromUtf8(t)), t);
    // pdftotext ends each page with a form feed, so counting them gives the number of PDF pages.
    // It must equal the page count of the stream, or the two outputs break pages differently.
    QCOMPARE(pdf.count(QLatin1Char('\f')), s.pageCount());
}

void TestPrintListen::groupClassList()
{
    // Two groups share a sort position; the second one's classes sort before the first's.
    m_f->exec("INSERT INTO tblGruppe (id, grpname, sortpos) VALUES (1, 'Schüler', 1), (2, 'Jugend', 2),"
              " (3, 'Kinder', 1)");
    // Covers the ways a value can be missing. Allgemein has a NULL group and year, Gäste has 0 for
    // both and no sex; NULL and 0 are expected to act alike. No class refers to group 2, so Jugend
    // stays empty.
    m_f->exec("INSERT INTO tblKlasse (id, klname, geschlecht, bis_jahrgang, gruppe, sortpos) VALUES"
              " (1, 'U14 weiblich', 'W', 2013, 1, 5), (2, 'Allgemein', 'M', NULL, NULL, 1),"
              " (3, 'U14 männlich', 'M', 2013, 1, 6), (4, 'U10', 'W', 2017, 3, 1), (5, 'Gäste', NULL, 0, 0, 2),"
              " (6, 'U12', 'M', 2015, 3, 7)");
    bool ok = false;
    const PageStream s =
        m_f->pages([](ReportProject &p) { return PrintGruppenKlassen(CurrentBefehlsKontext(), true, p); }, &ok);
    QVERIFY(ok);
    QCOMPARE(s.pageCount(), 1);
    QCOMPARE(s.pages[0].textsOf("dtSortierung"), QStringList{"Gruppen und Klassen"});
    // Groups follow their own sort position: 1, 1, 2, behind the block without a group. In the tie
    // Schüler (id 1) stands before Kinder (id 3), which the alphabet would reverse. U10 has class
    // position 1 against 5 for U14 weiblich, yet must not pull Kinder forward or split a group.
    QCOMPARE(ListenFixture::textsOf(s, "dtGruppe"), QStringList({"(Ohne Gruppe)", "Schüler", "Kinder", "Jugend"}));
    QStringList names;
    // A class name is followed by two blanks and the dots, while the placeholder of an empty group
    // stands alone. Cutting at the first double blank recovers the name, which works as long as no
    // class name in the test data contains two blanks in a row.
    for (const QString &t : ListenFixture::textsOf(s, "dtKlName")) {
        if (t != QLatin1String("---")) {
            QVERIFY2(t.endsWith(QStringLiteral("  ") + kDots + kDots), qPrintable(t));
            names << t.left(t.indexOf(QStringLiteral("  ")));
        } else {
            names << t;
        }
    }
    QCOMPARE(names, QStringList({"Allgemein", "Gäste", "U14 weiblich", "U14 männlich", "U10", "U12", "---"}));
    // Numbered through the list, the group without classes unnumbered.
    QCOMPARE(ListenFixture::textsOf(s, "dtCnt"), QStringList({"1)", "2)", "3)", "4)", "5)", "6)"}));
    // Six classes but four years: Allgemein (NULL) and Gäste (0) print none. Only Gäste lacks a
    // sex, so the next list has five entries.
    QCOMPARE(ListenFixture::textsOf(s, "dtBisJahrgang"), QStringList({"2013", "2013", "2017", "2015"}));
    QCOMPARE(ListenFixture::textsOf(s, "dtGeschlecht"), QStringList({"M", "W", "M", "W", "M"}));

    const QString pdf = m_f->pdfText(
        [](ReportProject &p) { return PrintGruppenKlassen(CurrentBefehlsKontext(), true, p); }, "GrpKlass");
    if (pdf.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    for (const char *t : {"Gruppen und Klassen", "(Ohne Gruppe)", "U14 männlich", "5)", "Seite 1 von 1"})
        QVERIFY2(pdf.contains(QString::fromUtf8(t)), t);
}

void TestPrintListen::groupTeamList()
{
    m_f->exec("INSERT INTO tblGrpMannschaft (id, grpname, sortpos) VALUES (1, 'Damen', 1), (2, 'Herren', 2)");
    // Damen gets no team and Einzelteam no group, so the list has to show both an empty group and
    // the block without a group.
    m_f->exec("INSERT INTO tblMannschaft (id, mname, gruppe, sortpos) VALUES (1, 'Team Nord', 2, 1),"
              " (2, 'Team Süd', 2, 2), (3, 'Einzelteam', NULL, 1)");
    bool ok = false;
    // The false selects teams; the same function prints classes when given true.
    const PageStream s =
        m_f->pages([](ReportProject &p) { return PrintGruppenKlassen(CurrentBefehlsKontext(), false, p); }, &ok);
    QVERIFY(ok);
    QCOMPARE(s.pages[0].textsOf("dtSortierung"), QStringList{"Gruppen und Mannschaften"});
    QCOMPARE(ListenFixture::textsOf(s, "dtGruppe"), QStringList({"(Ohne Gruppe)", "Damen", "Herren"}));
    // Team names come without the dotted fill, so they are compared as they are. The placeholder
    // under Damen takes no number, so Team Nord is 2) and not 3).
    QCOMPARE(ListenFixture::textsOf(s, "dtKlName"), QStringList({"Einzelteam", "---", "Team Nord", "Team Süd"}));
    QCOMPARE(ListenFixture::textsOf(s, "dtCnt"), QStringList({"1)", "2)", "3)"}));
    // Sex and year belong to classes. In the team list these fields must yield no text at all, not
    // even a placeholder.
    QVERIFY(ListenFixture::textsOf(s, "dtGeschlecht").isEmpty());
    QVERIFY(ListenFixture::textsOf(s, "dtBisJahrgang").isEmpty());
}

// With both tables empty the print still succeeds and shows the block without a group, holding the
// unnumbered placeholder.
void TestPrintListen::groupListOfEmptyCompetition()
{
    bool ok = false;
    const PageStream s =
        m_f->pages([](ReportProject &p) { return PrintGruppenKlassen(CurrentBefehlsKontext(), true, p); }, &ok);
    QVERIFY(ok);
    QCOMPARE(ListenFixture::textsOf(s, "dtGruppe"), QStringList{"(Ohne Gruppe)"});
    QCOMPARE(ListenFixture::textsOf(s, "dtKlName"), QStringList{"---"});
    QVERIFY(ListenFixture::textsOf(s, "dtCnt").isEmpty());
}

void TestPrintListen::quotaList()
{
    // Gives each discipline a name containing its index, so a column heading shows which
    // discipline it was filled from: dtHdr3 must read Disz3.
    for (int i = 0; i < DisziplinCount; ++i)
        m_f->bewerb->disziplin[size_t(i)].SetListenkopfItem(LkDisziplinName, QStringLiteral("Disz%1").arg(i));
    // The points are listed in the order of the columns dtPkte0 to dtPkte5. The open one, pktegs,
    // is therefore dtPkte2, the 999.99 in pkteks is dtPkte4 and the 6 in pkteps is dtPkte5.
    const QString sql = QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname, nation, gsaktiv, startnrgs,"
                                       " pktedh, pktesg, pktegs, pktesl, pkteks, pkteps) VALUES"
                                       " (?, ?, 'X', ?, ?, ?, 1, 2, ?, 4, 999.99, 6)");
    // MAIER's nation in another case, with a blank in front, is still GER.
    m_f->exec(sql, {1, "MAIER", " ger", 1, 12, 3.5});
    // 9999.99 must print as dashes rather than as a number, like the 999.99 given to all rows in
    // pkteks. The missing start number here and the 0 of the next row both print as "---".
    m_f->exec(sql, {2, "HUBER", "AUT", 1, QVariant(), 9999.99});
    m_f->exec(sql, {3, "ABEL", "GER", 1, 0, 7.25});
    // Inactive, so neither this name nor its 1.0 may appear, although AUT has a heading from
    // HUBER.
    m_f->exec(sql, {4, "ZANDER", "AUT", 0, 4, 1.0});
    bool ok = false;
    const PageStream s = m_f->pages([](ReportProject &p) { return PrintQuotenliste(CurrentBefehlsKontext(), p); }, &ok);
    QVERIFY(ok);
    QCOMPARE(ListenFixture::textsOf(s, "dtGruppe"), QStringList({"AUT", "GER"}));
    // Nation first, then name. Within GER, ABEL with 7,25 stands before MAIER with 3,50, so the
    // points do not decide the order.
    QCOMPARE(ListenFixture::textsOf(s, "dtName"), QStringList({"HUBER X", "ABEL X", "MAIER X"}));
    QCOMPARE(ListenFixture::textsOf(s, "dtStn"), QStringList({"---", "---", "12"}));
    // The dashes carry three trailing blanks and the numbers a decimal comma. The comparison is
    // exact, so padding and separator are part of what is fixed here.
    QCOMPARE(ListenFixture::textsOf(s, "dtPkte2"), QStringList({"---   ", "7,25", "3,50"}));
    QCOMPARE(ListenFixture::textsOf(s, "dtPkte4"), QStringList({"---   ", "---   ", "---   "}));
    QCOMPARE(ListenFixture::textsOf(s, "dtPkte5"), QStringList({"6,00", "6,00", "6,00"}));
    QCOMPARE(s.pages[0].textsOf("dtHdr3"), QStringList{"Disz3"});

    const QString pdf =
        m_f->pdfText([](ReportProject &p) { return PrintQuotenliste(CurrentBefehlsKontext(), p); }, "Quotenliste");
    if (pdf.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    for (const char *t : {"Quotenliste nach Nation", "HUBER X", "AUT", "7,25", "Seite 1 von 1"})
        QVERIFY2(pdf.contains(QString::fromUtf8(t)), t);
}

void TestPrintListen::quotaListSuperCombi()
{
    TBewerb &b = *m_f->bewerb;
    b.supercombi = true;
    for (int i = 0; i < DisziplinCount; ++i) {
        // Only disciplines 0 and 2 take part. The others must lose their whole column, heading
        // included.
        b.disziplin[size_t(i)].aktiv = i == 0 || i == 2;
        b.disziplin[size_t(i)].SetListenkopfItem(LkDisziplinName, QStringLiteral("Disz%1").arg(i));
    }
    // The 5 in pktegs is a decoy: with supercombi set, both remaining columns must show the 42.5
    // from pktesc, even the one that otherwise shows pktegs.
    m_f->exec("INSERT INTO tblTeilnehmer (id, nachname, nation, gsaktiv, pktegs, pktesc) VALUES (1, 'A', 'GER', 1, 5,"
              " 42.5)");
    bool ok = false;
    const PageStream s = m_f->pages([](ReportProject &p) { return PrintQuotenliste(CurrentBefehlsKontext(), p); }, &ok);
    QVERIFY(ok);
    QCOMPARE(ListenFixture::textsOf(s, "dtPkte0"), QStringList{"42,50"});
    QCOMPARE(ListenFixture::textsOf(s, "dtPkte2"), QStringList{"42,50"});
    // No text at all is expected here, which differs from the dashes an active discipline shows
    // for a missing value.
    for (const char *c : {"dtPkte1", "dtPkte3", "dtPkte4", "dtPkte5", "dtHdr1", "dtHdr3"})
        QVERIFY2(ListenFixture::textsOf(s, QLatin1String(c)).isEmpty(), c);
    QCOMPARE(s.pages[0].textsOf("dtHdr2"), QStringList{"Disz2"});
}

void TestPrintListen::quotaListWithoutParticipants()
{
    // The table is not empty, but its only participant is inactive. The list has to judge by
    // active participants and not by rows.
    m_f->exec("INSERT INTO tblTeilnehmer (id, nachname, gsaktiv) VALUES (1, 'A', 0)");
    ScriptedAnswerer answers;
    // Starts as true, the opposite of the other tests, so that a false afterwards must come from
    // the print call.
    bool ok = true;
    const PageStream s = m_f->pages([](ReportProject &p) { return PrintQuotenliste(CurrentBefehlsKontext(), p); }, &ok);
    QVERIFY(!ok);
    QCOMPARE(s.pageCount(), 0);
    // The refusal is reported as one message, and the stream above has no page, so no blank list
    // is produced.
    QCOMPARE(answers.texts(), QStringList{LoadStr(Msg::KeineAktivenTeilnehmer)});
}

// A long double surname keeps its initial rather than the surname's end, and a real club of 35
// characters prints whole.
void TestPrintListen::addressListKeepsLongNamesAndClubs()
{
    const QString sql = QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname, strasse, plz, ort, verein,"
                                       " jahrgang, gsaktiv, startnrgs) VALUES (?, ?, ?, ?, ?, ?, ?, 2010, 1, ?)");
    m_f->exec(sql,
              {1, "Öttl-Oberhollenzer-Schwarzenbacher", "Anna-Lena", "Obere Hauptstraße 117a", "82467",
               "Garmisch-Partenkirchen", "Skiclub Garmisch-Partenkirchen e.V.", 1});
    m_f->exec(sql, {2, "Berger", "Lena", "Am Bach 1", "82481", "Mittenwald", "SC Mittenwald", 2});
    // Printed without the ok flag; the page count below stands in for it, because a list that was
    // not printed would leave no page.
    const PageStream s = m_f->pages([](ReportProject &p) {
        return PrintTeilnehmerlisteCommand(CurrentBefehlsKontext(), TTeilnehmerliste::Adressliste, p);
    });
    QVERIFY(s.pageCount() >= 1);
    const QStringList namen = ListenFixture::textsOf(s, "dtName");
    // Both forms are accepted because the available font decides whether the full first name fits.
    // What must survive is the complete surname followed by at least the initial.
    QVERIFY2(namen.contains(QStringLiteral("Öttl-Oberhollenzer-Schwarzenbacher Anna-Lena"))
                 || namen.contains(QStringLiteral("Öttl-Oberhollenzer-Schwarzenbacher A.")),
             qPrintable(namen.join(u'|')));
    QVERIFY(namen.contains(QStringLiteral("Berger Lena")));
    // The clubs come in order of the names, Berger before Öttl. The exact comparison shows that
    // the long club is not shortened.
    QCOMPARE(ListenFixture::textsOf(s, "dtVerein"),
             QStringList({"SC Mittenwald", "Skiclub Garmisch-Partenkirchen e.V."}));
    QVERIFY(ListenFixture::textsOf(s, "dtOrt").contains(QStringLiteral("Garmisch-Partenkirchen")));
    QVERIFY(ListenFixture::textsOf(s, "dtStrasse").contains(QStringLiteral("Obere Hauptstraße 117a")));
    // Renders a PDF only when the environment variable is set. Its text is not compared, so the
    // outcome of the test does not depend on this step.
    if (!qEnvironmentVariableIsEmpty("TORVANA_KEEP_PDF"))
        m_f->pdfText(
            [](ReportProject &p) {
                return PrintTeilnehmerlisteCommand(CurrentBefehlsKontext(), TTeilnehmerliste::Adressliste, p);
            },
            QStringLiteral("Adressliste-lang"));
}

void TestPrintListen::longTextsStayInTheirColumns_data()
{
    QTest::addColumn<int>("command");
    QTest::newRow("by club") << int(TTeilnehmerliste::MeldelisteNachVereinen);
    QTest::newRow("by class") << int(TTeilnehmerliste::MeldelisteNachKlassen);
    QTest::newRow("address list") << int(TTeilnehmerliste::Adressliste);
}

// Names, clubs, classes and places as long as real ones: every text of the shipped layout stays
// inside its field with the gap to the next column, and keeps its start.
void TestPrintListen::longTextsStayInTheirColumns()
{
    QFETCH(int, command);
    m_f->exec("INSERT INTO tblKlasse (id, klname, geschlecht, bis_jahrgang, sortpos) VALUES (1, 'U16 männlich', 'M', "
              "2011, 1)");
    const QString sql = QStringLiteral("INSERT INTO tblTeilnehmer (id, code, nachname, vorname, verein, strasse, plz,"
                                       " ort, jahrgang, klasse, nation, gsaktiv, startnrgs) VALUES (?, ?, ?, ?, ?, ?,"
                                       " ?, ?, 2011, 1, 'BSV', 1, ?)");
    // Name, club, street and place are all long at once, so no column can borrow room from a short
    // neighbour. The second row is short and shows that ordinary entries fit beside it.
    m_f->exec(sql,
              {1, "54321", "AIR-SCHWARZENBACHER VON UND ZU HOHENSTEIN", "Maximilian",
               "Skiclub Oberstdorf-Kleinwalsertal im Allgäu e.V.", "Obere Hauptstraße 117a", "82467",
               "Garmisch-Partenkirchen", 1});
    m_f->exec(sql, {2, "54322", "MEIER", "Anna", "SC Mittenwald", "Am Bach 1", "82481", "Mittenwald", 2});
    const PageStream s = m_f->pages([&](ReportProject &p) {
        return PrintTeilnehmerlisteCommand(CurrentBefehlsKontext(), TTeilnehmerliste(command), p);
    });
    QVERIFY(s.pageCount() >= 1);
    int checked = 0;
    for (const PageItem &it : s.pages[0].items) {
        // Wrapped texts are left out because their full length on one line may exceed the field by
        // design. Items without a width have no limit to check against.
        if (it.type != PageItem::Text || (it.flags & PageItem::Wrap) || it.rect.width() <= 0)
            continue;
        // Uses the font the item was actually given, so a text that was set smaller to fit is
        // measured at that smaller size.
        const QFontMetricsF fm(MakeFont(it.fontFamily, it.fontSize, it.fontStyle), MeasureDevice());
        // Rectangles are in inches and the advance is in device units, so an advance of half of
        // kMeasureDpi is 0.5 in. The comparison below allows a thousandth of an inch for rounding.
        const double width = fm.horizontalAdvance(it.text) / kMeasureDpi;
        QVERIFY2(
            width <= it.rect.width() - kFieldGap + 1e-3,
            qPrintable(
                QStringLiteral("%1 \"%2\": %3 in in %4 in").arg(it.name, it.text).arg(width).arg(it.rect.width())));
        ++checked;
    }
    // Guards the loop above: if the filter skipped nearly everything, it would pass without having
    // measured anything.
    QVERIFY(checked > 20);
    const QStringList all = s.pages[0].texts();
    const auto starts = [&](const QString &start) {
        return std::any_of(all.begin(), all.end(), [&](const QString &t) { return t.startsWith(start); });
    };
    QVERIFY2(starts(QStringLiteral("AIR-SCHWARZENBACHER")), qPrintable(all.join(u'|')));
    if (command != int(TTeilnehmerliste::Adressliste)) {
        // The list by class is exempt from the exact class text; the other participant list must
        // show it unshortened. The club is checked by its start only, since its end may be cut to
        // fit.
        QVERIFY(all.contains(QStringLiteral("U16 männlich"))
                || command == int(TTeilnehmerliste::MeldelisteNachKlassen));
        QVERIFY(starts(QStringLiteral("Skiclub Oberstdorf")));
    } else {
        QVERIFY(all.contains(QStringLiteral("Garmisch-Partenkirchen")));
    }
    if (!qEnvironmentVariableIsEmpty("TORVANA_KEEP_PDF"))
        m_f->pdfText(
            [&](ReportProject &p) {
                return PrintTeilnehmerlisteCommand(CurrentBefehlsKontext(), TTeilnehmerliste(command), p);
            },
            QStringLiteral("Lang-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
}

void TestPrintListen::classAndClubTakeTheRoomOfTheirRow_data()
{
    QTest::addColumn<bool>("punkte");
    QTest::newRow("without points") << false;
    QTest::newRow("without points of the runner") << true;
}

// A club race without points or nations: the class and the club spread into the empty columns
// beside them instead of being set smaller.
void TestPrintListen::classAndClubTakeTheRoomOfTheirRow()
{
    QFETCH(bool, punkte);
    // Set on the competition in memory only, before printing. With nation, code and, in the first
    // data row, points switched off, the neighbouring columns have nothing to show.
    m_f->bewerb->typ = BaVereinsBewerb;
    m_f->bewerb->nation_aktiv = m_f->bewerb->code_aktiv = false;
    m_f->bewerb->punktewertung = punkte;
    m_f->exec("INSERT INTO tblKlasse (id, klname, geschlecht, bis_jahrgang, sortpos) VALUES (1, 'Mädchen U12', 'W', "
              "2015, 1)");
    // Nation, code and points stay unset, so even with points switched on in the second data row
    // the runner has none and the room beside the class and club is free.
    m_f->exec("INSERT INTO tblTeilnehmer (id, nachname, vorname, verein, jahrgang, klasse, gsaktiv, startnrgs)"
              " VALUES (1, 'Berger', 'Lena', 'Skiclub Garmisch-Partenkirchen e.V.', 2015, 1, 1, 1)");
    const PageStream s = m_f->pages([](ReportProject &p) {
        return PrintTeilnehmerlisteCommand(CurrentBefehlsKontext(), TTeilnehmerliste::MeldelisteNachIDNummer, p);
    });
    QVERIFY(s.pageCount() >= 1);
    for (const char *field : {"dtKlasse", "dtVerein"}) {
        // Stays null when the field was not printed, and the check after the loop stops the test
        // before it is dereferenced. With one participant there is one row to find.
        const PageItem *it = nullptr;
        for (const PageItem &i : s.pages[0].items)
            if (i.name == QLatin1String(field))
                it = &i;
        QVERIFY2(it, field);
        // An exact comparison is fine because 9.0 has an exact binary form and is the size without
        // any shrinking. Even a slight reduction makes the test fail.
        QVERIFY2(it->fontSize == 9.0,
                 qPrintable(QStringLiteral("%1 \"%2\" at %3 pt").arg(field, it->text).arg(it->fontSize)));
    }
    QCOMPARE(ListenFixture::textsOf(s, "dtKlasse"), QStringList{QStringLiteral("Mädchen U12")});
}

void TestPrintListen::longClubBesideItsAssociationTakesTwoLines_data()
{
    QTest::addColumn<int>("command");
    QTest::newRow("by start number") << int(TTeilnehmerliste::MeldelisteNachIDNummer);
    QTest::newRow("by club") << int(TTeilnehmerliste::MeldelisteNachVereinen);
    QTest::newRow("by class") << int(TTeilnehmerliste::MeldelisteNachKlassen);
}

// A club too long for its column beside a filled association column keeps nearly its size on a
// second line, its row grown so that the next row starts below it; a short club stays on one.
void TestPrintListen::longClubBesideItsAssociationTakesTwoLines()
{
    QFETCH(int, command);
    const QString lang = QStringLiteral("Skiclub Garmisch-Partenkirchen e.V.");
    m_f->exec("INSERT INTO tblKlasse (id, klname, geschlecht, bis_jahrgang, sortpos) VALUES (1, 'Herren', 'M', "
              "1990, 1)");
    const QString sql = QStringLiteral("INSERT INTO tblTeilnehmer (id, code, nachname, vorname, verein, jahrgang,"
                                       " klasse, nation, gsaktiv, startnrgs) VALUES (?, ?, ?, ?, ?, 1985, 1, 'BSV', 1,"
                                       " ?)");
    // Two long clubs and a short one let the check below cover what follows a grown row as well as
    // an ordinary one.
    m_f->exec(sql, {1, "54321", "ALTHAMMER", "Josef", lang, 1});
    m_f->exec(sql, {2, "54322", "BERGER", "Lena", lang, 2});
    m_f->exec(sql, {3, "54323", "MEIER", "Anna", "SC Mittenwald", 3});
    const PageStream s = m_f->pages([&](ReportProject &p) {
        return PrintTeilnehmerlisteCommand(CurrentBefehlsKontext(), TTeilnehmerliste(command), p);
    });
    // The rows are compared by their position on the page, which makes sense only if all three are
    // on the same one.
    QCOMPARE(s.pageCount(), 1);
    const Page &page = s.pages[0];
    // The pointers refer to items inside s, which stays unchanged until the end of the test. The
    // three lists are filled in page order, so the same index means the same row; the size checks
    // below guard that pairing.
    QList<const PageItem *> clubs, nations, names;
    for (const PageItem &it : page.items) {
        if (it.name == QLatin1String("dtVerein"))
            clubs << &it;
        else if (it.name == QLatin1String("dtNation"))
            nations << &it;
        else if (it.name == QLatin1String("dtName"))
            names << &it;
    }
    QCOMPARE(clubs.size(), 3);
    QCOMPARE(nations.size(), 3);
    QCOMPARE(names.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const PageItem &club = *clubs[i];
        // The row order depends on the command, so the text tells which club is the long one, not
        // its index.
        const bool longClub = club.text == lang;
        QVERIFY2(longClub || club.text == QStringLiteral("SC Mittenwald"), qPrintable(club.text));
        // At least 8.1 pt, that is 90 percent of the regular 9 pt. The second line is meant to
        // replace strong shrinking.
        QVERIFY2(club.fontSize >= 9.0 * 0.9, qPrintable(QString::number(club.fontSize)));
        QCOMPARE(bool(club.flags & PageItem::Wrap), longClub);
        // Lays the club out again in its own font and column width with practically unlimited
        // height, which gives the height the text really needs. Comparing that with the rectangle
        // shows whether anything would be cut off.
        const QFontMetricsF fm(MakeFont(club.fontFamily, club.fontSize, club.fontStyle), MeasureDevice());
        const QRectF inked = fm.boundingRect(QRectF(0, 0, club.rect.width() * kMeasureDpi, 1e7),
                                             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, club.text);
        // Whole, inside its rectangle, on two lines for the long one, and left of the association.
        QVERIFY2(inked.height() / kMeasureDpi <= club.rect.height() + 1e-3, qPrintable(club.text));
        // Turns the height into a number of lines. The last line may lack its leading, so the
        // quotient can fall short: 23 units at a line spacing of 12 give 1.92, which rounds to 2.
        QCOMPARE(qRound(inked.height() / fm.lineSpacing()), longClub ? 2 : 1);
        QVERIFY(club.rect.right() <= nations[i]->rect.left() + 1e-6);
        // The next row starts below it.
        if (i + 1 < 3)
            QVERIFY2(names[i + 1]->rect.top() >= club.rect.bottom() - 0.02,
                     qPrintable(QStringLiteral("%1 %2").arg(names[i + 1]->rect.top()).arg(club.rect.bottom())));
    }
    if (!qEnvironmentVariableIsEmpty("TORVANA_KEEP_PDF"))
        m_f->pdfText(
            [&](ReportProject &p) {
                return PrintTeilnehmerlisteCommand(CurrentBefehlsKontext(), TTeilnehmerliste(command), p);
            },
            QStringLiteral("Verein-lang-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
}

QTEST_MAIN(TestPrintListen)
void TestPrintListen::listOfTheCommandsCompetition_data()
{
    QTest::addColumn<int>("liste");
    QTest::addColumn<QString>("text");
    // The number selects the branch of the switch in the test. The text must equal one whole text
    // of the page, not just be part of one.
    QTest::newRow("participant list") << 0 << "MAIER X";
    QTest::newRow("quota list") << 1 << "MAIER X";
    QTest::newRow("groups and classes") << 2 << "Schüler";
    QTest::newRow("special timing protocol") << 3 << "Riesentorlauf";
}

// A list prints the competition it was given, with no competition open.
void TestPrintListen::listOfTheCommandsCompetition()
{
    QFETCH(int, liste);
    QFETCH(QString, text);
    m_f->exec("INSERT INTO tblGruppe (id, grpname, sortpos) VALUES (1, 'Schüler', 1)");
    m_f->exec("INSERT INTO tblTeilnehmer (id, nachname, vorname, nation, gsaktiv, startnrgs) VALUES"
              " (1, 'MAIER', 'X', 'GER', 1, 12)");
    // The context has to be taken before the two globals are cleared, because it is built from the
    // current state. From here on c is what the lists have to work with.
    const TBefehlsKontext c = CurrentBefehlsKontext();
    // With both globals null, a list that still reached for the open competition instead of its
    // context would fail here.
    Bewerb = nullptr;
    DM1 = nullptr;
    bool ok = false;
    const PageStream s = m_f->pages(
        [&](ReportProject &p) {
            switch (liste) {
            case 0: return PrintTeilnehmerlisteCommand(c, TTeilnehmerliste::MeldelisteNachAlphabet, p);
            case 1: return PrintQuotenliste(c, p);
            case 2: return PrintGruppenKlassen(c, true, p);
            // The protocol takes its entries from the caller and not from the tables, so one pair
            // of texts is handed over. The true and the order of arguments mirror the group list
            // call above.
            default: return PrintSZEProtokoll(c, true, {{QStringLiteral("10:00:00,00"), QStringLiteral("77")}}, p);
            }
        },
        &ok);
    QVERIFY(ok);
    QCOMPARE(s.pageCount(), 1);
    QVERIFY2(s.pages[0].texts().contains(text), qPrintable(s.pages[0].texts().join(u'|')));
}

#include "tst_printlisten.moc"
