// Entry-fee confirmations: the fee of each participant, the sums per group with missing and
// empty group values and with spellings that differ in case, single printing of some groups, the
// two pages of the report, and the dialog.
#include "core/BefehlsKontext.h"
#include "core/ResourceStrings.h"
#include "results/output/AuswahlListen.h"
#include "core/Services.h"
#include "core/ui/Main.h"
#include "core/ui/SubsystemRegistrar.h"
#include "results/ResultsSubsystem.h"
#include "results/output/PrintNenngeld.h"
#include "results/output/PrintPreview.h"
#include "results/output/PrintSetup.h"

#include "ListenFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace Rpt;

// Runs the entry-fee calculation, the printed report and the selection dialog against a small
// database that init() sets up anew before each test function and each data row. The calculation
// tests go through Berechne(), which loads the club groups and then has fees, counts and lines
// filled into the same list. The print tests load the groups themselves and pass them on with the
// indices of those to print. Amounts are integers in ten-thousandths, so 150000 prints as 15,00.
// Most expected figures follow from the eight participants in init(), so changing one of those
// rows shifts results in several tests.
class TestNenngeld : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { m_f.reset(); }

    void sumsPerClub();
    void spellingsOfOneClub_data();
    void spellingsOfOneClub();
    void feeOfParticipant_data();
    void feeOfParticipant();
    void exactSums();
    void printAll();
    void printOneClub();
    void dialog();
    void dialogWithoutParticipants();
    void menuCommand();

private:
    // The index of the group named `name` (without regard to case), -1 when there is none.
    static int GroupIndex(const std::vector<TNenngeldGruppe> &g, const QString &name)
    {
        // The spelling that names a merged group is not something the tests rely on, so a search
        // for "SC Nord" also has to accept "sc nord".
        for (int i = 0; i < int(g.size()); ++i)
            if (g[size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    // With `alle` left true, the index of each loaded group is appended to `gedruckt`; pass false
    // to calculate with the given indices alone, as otherwise those would be listed twice. The
    // indices refer to l.gruppen, so the groups have to be loaded before the list can be built.
    TNenngeldListe Berechne(const std::vector<int> &gedruckt = {}, bool alle = true) const
    {
        TNenngeldListe l;
        l.gruppen = LadeNenngeldGruppen(m_f->db(), 2, TNenngeldArt::Verein);
        std::vector<int> g = gedruckt;
        if (alle)
            for (int i = 0; i < int(l.gruppen.size()); ++i)
                g.push_back(i);
        BerechneNenngeld(m_f->db(), *m_f->bewerb, 2, TNenngeldArt::Verein, g, l);
        return l;
    }

    // Owned per test: init() creates it and cleanup() drops it, so a test may delete participants
    // or change the competition's fee without affecting the next one.
    std::unique_ptr<ListenFixture> m_f;
};

void TestNenngeld::init()
{
    m_f = std::make_unique<ListenFixture>();
    m_f->bewerb->nenngeld = 150000; // 15,00
    // The table holds the fee in whole currency units, the competition object in ten-thousandths:
    // 12.1 here is expected as 121000 in the results. Class 2 exists but has no fee, which must
    // count as 0 and not fall back to the competition's 15,00.
    m_f->exec("INSERT INTO tblKlasse (id, klname, nenngeld) VALUES (1, 'Schüler', 12.1), (2, 'Jugend', NULL)");
    const QString sql = QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname, verein, klasse, gsaktiv,"
                                       " startnrgs) VALUES (?, ?, 'Anna', ?, ?, ?, ?)");
    // Values in order: id, surname, club, class, gsaktiv, startnrgs. NORD3 has no start number and
    // SUED2 has gsaktiv 0, so both must drop out, leaving six of eight. Class 0 (OHNE1) and class
    // NULL (SUED1) both stand for no class, while LEER1 and NORD4 are in the class without a fee.
    const QList<QVariantList> rows = {
        {1, "NORD1", "SC Nord", 1, 1, 11},         {2, "NORD2", "sc nord", 1, 1, 12},
        {3, "OHNE1", QVariant(), 0, 1, 13},        {4, "LEER1", QString(""), 2, 1, 14},
        {5, "NORD3", "SC Nord", 1, 1, QVariant()}, {6, "SUED1", "WSV Süd", QVariant(), 1, 16},
        {7, "SUED2", "WSV Süd", 1, 0, 17},         {8, "NORD4", "SC Nord", 2, 1, 18}};
    for (const QVariantList &r : rows)
        m_f->exec(sql, r);
}

void TestNenngeld::sumsPerClub()
{
    const TNenngeldListe l = Berechne();
    // Lower-cased before comparing, because either spelling of the merged club may name the group.
    // The expected list also fixes the order, with the group for missing clubs first.
    QStringList names;
    for (const TNenngeldGruppe &g : l.gruppen)
        names << g.name.toLower();
    QCOMPARE(names, QStringList({"(ohne angabe)", "sc nord", "wsv süd"}));
    // NULL and empty text together; both spellings of one club together; no start number, no
    // part in the discipline: nowhere.
    QCOMPARE(l.gruppen[0].anzahl, 2);
    // OHNE1 has no class and pays the competition's 150000; LEER1 is in the class without a fee
    // and adds 0.
    QCOMPARE(l.gruppen[0].summe, 150000 + 0);
    QCOMPARE(l.gruppen[1].anzahl, 3);
    QCOMPARE(l.gruppen[1].summe, 121000 + 121000 + 0);
    QCOMPARE(l.gruppen[2].anzahl, 1);
    QCOMPARE(l.gruppen[2].summe, 150000);
    QCOMPARE(l.gesamtAnzahl, 6);
    // 542000 in all, which the print tests expect again as 54,20.
    QCOMPARE(l.gesamtNenngeld, 150000 + 242000 + 150000);

    // Each line reads group index, running number, start number, surname, class. The running
    // number starts again at 1 in each group, and a missing class is shown with the same text as a
    // missing club.
    QStringList rows;
    for (const TNenngeldLaeufer &z : l.zeilen)
        rows << QStringLiteral("%1:%2 %3 %4 %5").arg(z.gruppe).arg(z.lfdnr).arg(z.startnr).arg(z.nachname, z.klasse);
    QCOMPARE(rows,
             QStringList({"0:1 13 OHNE1 (ohne Angabe)", "0:2 14 LEER1 Jugend", "1:1 11 NORD1 Schüler",
                          "1:2 12 NORD2 Schüler", "1:3 18 NORD4 Jugend", "2:1 16 SUED1 (ohne Angabe)"}));
}

// Each participant's row finds its club's group, whatever the spelling; accents keep clubs apart,
// as the collation does.
void TestNenngeld::spellingsOfOneClub_data()
{
    QTest::addColumn<QStringList>("vereine");
    QTest::addColumn<QList<int>>("anzahl"); // per group, in the groups' order
    QTest::newRow("case") << QStringList({"SC Nord", "sc nord", "SC NORD"}) << QList<int>{3};
    QTest::newRow("case of an umlaut") << QStringList({"WSV Müller", "wsv müller", "WSV MÜLLER"}) << QList<int>{3};
    // Sud sorts before Süd, hence one participant in the first group and two in the second.
    QTest::newRow("accents apart") << QStringList({"WSV Süd", "WSV Sud", "WSV Süd"}) << QList<int>{1, 2};
    QTest::newRow("blanks around") << QStringList({" SC Ost", "SC Ost ", "sc ost"}) << QList<int>{3};
    QTest::newRow("blanks inside") << QStringList({"SC  Ost", "SC Ost", " sc \t ost "}) << QList<int>{3};
    // The counts follow the sorted names, not the order of entry: SC 1 occurs three times, SC 2
    // and SC 3 twice each.
    QTest::newRow("many clubs") << QStringList({"SC 3", "SC 1", "sc 2", "SC 3", "SC 2", "SC 1", "sc 1"})
                                << QList<int>{3, 2, 2};
}

void TestNenngeld::spellingsOfOneClub()
{
    QFETCH(QStringList, vereine);
    QFETCH(QList<int>, anzahl);
    m_f->exec("DELETE FROM tblTeilnehmer");
    // Start numbers count up from 1 and gsaktiv is 1 throughout, so nobody is filtered out and the
    // spelling of the club alone decides the grouping.
    for (int i = 0; i < vereine.size(); ++i)
        m_f->exec("INSERT INTO tblTeilnehmer (id, nachname, verein, klasse, gsaktiv, startnrgs) VALUES (?, 'X', ?,"
                  " 1, 1, ?)",
                  {i + 1, vereine[i], i + 1});
    const TNenngeldListe l = Berechne();
    QList<int> counted;
    for (const TNenngeldGruppe &g : l.gruppen)
        counted << g.anzahl;
    QCOMPARE(counted, anzahl);
    // A participant whose spelling matched no group would be missing here or carry an index
    // outside the groups, even if the counts above happened to agree.
    QCOMPARE(int(l.zeilen.size()), int(vereine.size()));
    for (const TNenngeldLaeufer &z : l.zeilen)
        QVERIFY(z.gruppe >= 0 && z.gruppe < int(l.gruppen.size()));
}

void TestNenngeld::feeOfParticipant_data()
{
    // The start number picks a participant from init(): 11 is in the class with a fee, 13 has
    // class 0, 16 has class NULL and 14 is in the class whose fee is NULL.
    QTest::addColumn<qint64>("standard");
    QTest::addColumn<int>("startnr");
    QTest::addColumn<qint64>("fee");
    QTest::newRow("class fee") << qint64(150000) << 11 << qint64(121000);
    QTest::newRow("no class: the competition's fee") << qint64(150000) << 13 << qint64(150000);
    QTest::newRow("class id NULL: no class either") << qint64(150000) << 16 << qint64(150000);
    QTest::newRow("class without fee") << qint64(150000) << 14 << qint64(0);
    // A fee below zero is raised to 0, so it cannot reduce a club's sum.
    QTest::newRow("negative competition fee") << qint64(-50000) << 13 << qint64(0);
}

void TestNenngeld::feeOfParticipant()
{
    QFETCH(qint64, standard);
    QFETCH(int, startnr);
    QFETCH(qint64, fee);
    m_f->bewerb->nenngeld = standard;
    const TNenngeldListe l = Berechne();
    // Returns at the matching line; running out of the loop means the participant was left out,
    // which must fail rather than pass without a comparison.
    for (const TNenngeldLaeufer &z : l.zeilen)
        if (z.startnr == startnr) {
            QCOMPARE(z.nenngeld, fee);
            return;
        }
    QFAIL("participant not printed");
}

void TestNenngeld::exactSums()
{
    // 12.1 has no exact binary representation, so adding it up as floating point could drift.
    // Thirty fees kept as integers must give exactly 30 * 121000 = 3630000, printed as 363,00.
    m_f->exec("DELETE FROM tblTeilnehmer");
    TDbTransaction tx(m_f->db());
    for (int i = 1; i <= 30; ++i)
        m_f->exec("INSERT INTO tblTeilnehmer (id, nachname, verein, klasse, gsaktiv, startnrgs) VALUES (?, 'X', 'SC',"
                  " 1, 1, ?)",
                  {i, i});
    tx.Commit();
    const TNenngeldListe l = Berechne();
    QCOMPARE(l.gruppen.size(), size_t(1));
    QCOMPARE(l.gruppen[0].summe, qint64(30 * 121000));
    QCOMPARE(NenngeldBetrag(l.gesamtNenngeld), QStringLiteral("363,00"));
    // Rounding to two decimals: 5 is 0.0005 and gives 0,00; 125 is 0.0125 and gives 0,01; 150 is
    // 0.0150, exactly half a cent over, and gives 0,02. The negative amount mirrors the positive
    // one.
    QCOMPARE(NenngeldBetrag(5), QStringLiteral("0,00"));
    QCOMPARE(NenngeldBetrag(125), QStringLiteral("0,01"));
    QCOMPARE(NenngeldBetrag(150), QStringLiteral("0,02"));
    QCOMPARE(NenngeldBetrag(-150), QStringLiteral("-0,02"));
}

void TestNenngeld::printAll()
{
    std::vector<TNenngeldGruppe> gruppen = LadeNenngeldGruppen(m_f->db(), 2, TNenngeldArt::Verein);
    bool ok = false;
    const PageStream s = m_f->pages(
        [&](ReportProject &p) {
            return PrintNenngeld(CurrentBefehlsKontext(), TNenngeldArt::Verein, gruppen, {0, 1, 2}, p);
        },
        &ok);
    QVERIFY(ok);
    // One page per club, then the summary.
    QCOMPARE(s.pageCount(), 4);
    QCOMPARE(s.pages[0].textsOf("dtGruppe"), QStringList{"Verein: (ohne Angabe)"});
    QCOMPARE(s.pages[0].textsOf("dtName"), QStringList({"OHNE1 Anna", "LEER1 Anna"}));
    QCOMPARE(s.pages[0].textsOf("dtNenngeld"), QStringList({"15,00", "0,00"}));
    // The same field name serves the club's own sum here and the column of sums on the summary
    // page, so the page index decides which one is meant.
    QCOMPARE(s.pages[0].textsOf("dtSumme"), QStringList{"15,00"});
    QCOMPARE(s.pages[1].textsOf("dtLfdNr"), QStringList({"1", "2", "3"}));
    QCOMPARE(s.pages[1].textsOf("dtSumme"), QStringList{"24,20"});
    QCOMPARE(s.pages[2].textsOf("dtLfdNr"), QStringList{"1"});
    QCOMPARE(s.pages[0].textsOf("dtHdr1"), QStringList{"Riesentorlauf in Musterdorf (GER) am 15.12.2026"});
    const Page &summary = s.pages[3];
    // Only the number of names is compared, which leaves open the spelling shown for the merged
    // club.
    QCOMPARE(summary.textsOf("dtGrpName").size(), 3);
    QCOMPARE(summary.textsOf("dtAnzahl"), QStringList({"2", "3", "1"}));
    QCOMPARE(summary.textsOf("dtSumme"), QStringList({"15,00", "24,20", "15,00"}));
    QCOMPARE(summary.textsOf("dtGesamtAnzahl"), QStringList{"6"});
    QCOMPARE(summary.textsOf("dtGesamtSumme"), QStringList{"54,20"});
    // Handed out per club: each club's confirmation counts its own pages, and so does the summary.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(s.pages[i].textsOf("dtSeite"), QStringList{"Seite 1 von 1"});

    // The same report once more as a real PDF, to see that umlauts and amounts survive as
    // extractable text. Without the tool the test is skipped at this point, after the page checks
    // above have already run.
    const QString pdf = m_f->pdfText(
        [&](ReportProject &p) {
            return PrintNenngeld(CurrentBefehlsKontext(), TNenngeldArt::Verein, gruppen, {0, 1, 2}, p);
        },
        "Nenngeld");
    if (pdf.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    // pdftotext ends each page with a form feed, so their number is the page count.
    QCOMPARE(pdf.count(QLatin1Char('\f')), 4);
    for (const char *t : {"Nenngeldbestätigung", "Verein: (ohne Angabe)", "NORD4 Anna", "24,20", "54,20",
                          "Zusammenfassung", "Betrag dankend erhalten"})
        QVERIFY2(pdf.contains(QString::fromUtf8(t)), t);
}

void TestNenngeld::printOneClub()
{
    std::vector<TNenngeldGruppe> gruppen = LadeNenngeldGruppen(m_f->db(), 2, TNenngeldArt::Verein);
    const int nord = GroupIndex(gruppen, "SC Nord");
    QVERIFY(nord >= 0);
    // One index gives one club page plus the summary. Running numbers and sums come from the full
    // list of groups, so choosing a club limits what is printed, not what is added up.
    const PageStream s = m_f->pages([&](ReportProject &p) {
        return PrintNenngeld(CurrentBefehlsKontext(), TNenngeldArt::Verein, gruppen, {nord}, p);
    });
    QCOMPARE(s.pageCount(), 2);
    QCOMPARE(s.pages[0].textsOf("dtName"), QStringList({"NORD1 Anna", "NORD2 Anna", "NORD4 Anna"}));
    // The summary still covers every club.
    QCOMPARE(s.pages[1].textsOf("dtAnzahl"), QStringList({"2", "3", "1"}));
    QCOMPARE(s.pages[1].textsOf("dtGesamtSumme"), QStringList{"54,20"});
}

void TestNenngeld::dialog()
{
    TBewerb &b = *m_f->bewerb;
    // Set before the dialog is built, since the constructor fills the grouping box: with team
    // scoring on, teams are offered and preselected.
    b.mannschaftswertung = true;
    m_f->exec("INSERT INTO tblMannschaft (id, mname) VALUES (1, 'Team A')");
    m_f->exec("UPDATE tblTeilnehmer SET mannschaft = 1 WHERE id <= 2");
    TNenngeldDruck dlg(m_f->db(), b, 2);
    QVERIFY(!dlg.Leer());
    QStringList offered;
    for (int i = 0; i < dlg.cbbGruppierung->count(); ++i)
        offered << dlg.cbbGruppierung->itemText(i);
    QCOMPARE(offered, QStringList({"Nation / Verband / Gau", "Verein", "Mannschaft"}));
    QCOMPARE(dlg.cbbGruppierung->currentText(), QStringLiteral("Mannschaft"));
    QCOMPARE(dlg.Art(), TNenngeldArt::Mannschaft);
    // Only NORD1 and NORD2 were put into the team; the remaining participants share the group
    // without a team.
    QCOMPARE(dlg.auswahl->LinksCount(), 2); // "(ohne Angabe)" and "Team A"

    // Changing the grouping has to reload the selection list, which goes from two teams to the
    // three clubs.
    dlg.cbbGruppierung->setCurrentIndex(1);
    QCOMPARE(dlg.Art(), TNenngeldArt::Verein);
    QCOMPARE(dlg.auswahl->LinksCount(), 3);

    dlg.chkEinzeldruck->setChecked(true);
    // The dialog is never shown in this test, so visibility is asked relative to it; isVisible()
    // would be false in any case.
    QVERIFY(dlg.auswahl->isVisibleTo(&dlg));
    // Called by hand because no event loop runs here to fire a timer. With single printing on and
    // nothing moved to the right, printing must be disabled.
    dlg.TimerTick();
    QVERIFY(!dlg.btnDrucken->isEnabled());
    // Clubs are sorted, so the third entry is WSV Süd. The click handler is then called directly
    // and does not depend on another tick enabling the button.
    dlg.auswahl->lv->topLevelItem(2)->setSelected(true);
    dlg.auswahl->MoveRight();
    dlg.btnDruckenClick();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.Gedruckt().size(), size_t(1));
    // Gedruckt() holds indices into Gruppen(), not names, so the two must be read together.
    QCOMPARE(dlg.Gruppen()[size_t(dlg.Gedruckt()[0])].name, QStringLiteral("WSV Süd"));

    // Without single printing every group is printed.
    TNenngeldDruck alle(m_f->db(), b, 2);
    alle.btnDruckenClick();
    QCOMPARE(alle.result(), int(QDialog::Accepted));
    QCOMPARE(alle.Gedruckt().size(), alle.Gruppen().size());
}

void TestNenngeld::dialogWithoutParticipants()
{
    m_f->exec("UPDATE tblTeilnehmer SET gsaktiv = 0");
    // Has to exist before the dialog is built, because the message about missing participants is
    // already raised by the time the constructor returns.
    ScriptedAnswerer answers;
    TNenngeldDruck dlg(m_f->db(), *m_f->bewerb, 2);
    QVERIFY(dlg.Leer());
    QCOMPARE(answers.texts(), QStringList{LoadStr(Msg::KeineAktivenTeilnehmer)});
}

// As the race office does it: the menu command, the dialog with one club chosen, the set-up, the
// preview.
void TestNenngeld::menuCommand()
{
    ReportProjectFile = ListenFixture::SourceProject();
    TSubsystemRegistrar registrar;
    RegisterResults(registrar);
    ScriptedAnswerer answers;
    PageStream shown;
    bool dialogSeen = false;
    // Handlers are set up before the call that opens their dialog, as a modal dialog blocks the
    // code that started it. Each one prepares the next: selection, then set-up, then preview.
    WhenModal<TNenngeldDruck>([&](TNenngeldDruck *dlg) {
        dialogSeen = true;
        dlg->chkEinzeldruck->setChecked(true);
        // Found by its text rather than by position. The grouping is left as the dialog opens it,
        // which must be clubs for this name to appear.
        for (int i = 0; i < dlg->auswahl->LinksCount(); ++i)
            if (dlg->auswahl->lv->topLevelItem(i)->text(0) == QStringLiteral("WSV Süd"))
                dlg->auswahl->lv->topLevelItem(i)->setSelected(true);
        dlg->auswahl->MoveRight();
        WhenModal<TPrintSetupForm>([&](TPrintSetupForm *setup) {
            WhenModal<TPreviewForm>([&](TPreviewForm *preview) {
                // Taken before the preview is closed, so the pages can still be checked once the
                // command has returned.
                shown = preview->Pages();
                preview->reject();
            });
            setup->bbtnOKClick();
        });
        // Sent as a key press so that the shortcut is tested along with the print action behind
        // it.
        QTest::keyClick(dlg, Qt::Key_F2);
        if (dlg->isVisible())
            dlg->reject(); // nothing was chosen: fail below rather than hang
    });
    TMainForm form;
    QVERIFY(RunSubsystemCommand(TCmd::Nenngeldbestaetigung1, form));
    // Comes ahead of the remaining checks, because a failing QVERIFY leaves the function at once
    // and would skip it.
    ShutdownResults();
    QVERIFY(dialogSeen);
    // The collected messages are passed along as the failure text, so an unexpected message box
    // shows up in the test output.
    QVERIFY2(answers.messages.isEmpty(), qPrintable(answers.texts().join(QLatin1Char('|'))));
    QCOMPARE(shown.pageCount(), 2);
    QCOMPARE(shown.pages[0].textsOf("dtName"), QStringList{"SUED1 Anna"});
    QCOMPARE(shown.pages[0].textsOf("dtGruppe"), QStringList{"Verein: WSV Süd"});
    QCOMPARE(shown.pages[1].textsOf("dtGesamtSumme"), QStringList{"54,20"});
    // The flag must be clear again after three nested dialogs have closed.
    QVERIFY(!ModalDialogActive);
}

QTEST_MAIN(TestNenngeld)
#include "tst_nenngelddruck.moc"
