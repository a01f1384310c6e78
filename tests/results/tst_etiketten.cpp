// Labels and start cards: their order, the places on the sheet, single printing, the start
// card's run and points texts, long names, and the selection dialog with its two lists.
#include "core/BefehlsKontext.h"
#include "core/ResourceStrings.h"
#include "results/output/AuswahlListen.h"
#include "core/Services.h"
#include "core/ui/Main.h"
#include "core/ui/SubsystemRegistrar.h"
#include "results/ResultsSubsystem.h"
#include "results/output/PrintEtiketten.h"
#include "results/output/PrintPreview.h"
#include "results/output/PrintSetup.h"
#include "platform/report/ReportRender.h"

#include "ListenFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QRegularExpression>
#include <QTreeWidget>

#include <optional>

using namespace Rpt;
using Ids = std::vector<int>;
Q_DECLARE_METATYPE(Ids)

namespace {

// In inches: a label is 70 mm wide and 37 mm high, and the first row begins 0.5 mm below the top.
constexpr double kLabelW = 2.7559, kLabelH = 1.4567, kSheetTop = 0.0197;

// Finds the n-th item of that name, counted from 0 in the order of the page, or null when there
// are fewer. The pointer leads into the page and is valid only as long as the page is.
const PageItem *ItemOf(const Page &p, const QString &component, int n)
{
    int i = 0;
    // The counter moves on only at items of the wanted name, because the name is compared first.
    for (const PageItem &it : p.items)
        if (it.name == component && i++ == n)
            return &it;
    return nullptr;
}

} // namespace

// Each test, and each data row, gets its own fixture from init. The tests fill its database, run
// the report and read the texts and places of the finished pages.
class TestEtiketten : public QObject {
    Q_OBJECT
private slots:
    void init() { m_f = std::make_unique<ListenFixture>(); }
    void cleanup() { m_f.reset(); }

    void typeText_data();
    void typeText();
    void order_data();
    void order();
    void sheetPositions_data();
    void sheetPositions();
    void singlePrint();
    void longDoubleSurnameKeepsItsInitial();
    void longNamesStayInTheirField();
    void startCards_data();
    void startCards();
    void toPdf();
    void dialogWithoutParticipants();
    void dialogSinglePrint();
    void selectionLists();
    void menuCommand();

private:
    // Participants 1..n taking part, all named, in the current discipline.
    void addParticipants(int n)
    {
        // All participants go in as one transaction, committed before a report reads them.
        TDbTransaction tx(m_f->db());
        // The id is the start number as well and is part of the name with two digits. Up to 99,
        // sorting by id, start number or name therefore gives the same order.
        for (int i = 1; i <= n; ++i)
            m_f->exec("INSERT INTO tblTeilnehmer (id, nachname, vorname, verein, nation, jahrgang, gsaktiv, startnrgs,"
                      " pktegs) VALUES (?, ?, 'Anna', 'SC Musterdorf', 'BY', 2012, 1, ?, 10)",
                      {i, QStringLiteral("LÄUFER%1").arg(i, 2, 10, QLatin1Char('0')), i});
        tx.Commit();
    }
    // The name fields of all pages, in printing order.
    QStringList names(const PageStream &s) const { return ListenFixture::textsOf(s, "dtName"); }

    std::unique_ptr<ListenFixture> m_f;
};

void TestEtiketten::typeText_data()
{
    QTest::addColumn<int>("typ");
    QTest::addColumn<QString>("text");
    const QList<QPair<int, QString>> rows = {
        {0, "FIS Damen"},         {1, "FIS Herren"},    {2, "RKB-Punkte"}, {3, "RKB"},    {4, "RKB-Schüler-Punkte"},
        {5, "RKB-Schüler"},       {6, "RKB-VS-Punkte"}, {7, "RKB-VS"},     {8, "VEREIN"}, {9, "RKB"},
        {10, "RKBRodeln-Punkte"}, {11, "RKBRodeln"}};
    // Rows are named by number because the text is not unique: 3 and 9 both give RKB.
    for (const auto &r : rows)
        QTest::newRow(qPrintable(QString::number(r.first))) << r.first << r.second;
}

void TestEtiketten::typeText()
{
    QFETCH(int, typ);
    QFETCH(QString, text);
    QCOMPARE(BewerbsartText(typ), text);
}

void TestEtiketten::order_data()
{
    QTest::addColumn<QString>("gruppierung");
    QTest::addColumn<bool>("startnummern");
    QTest::addColumn<QStringList>("expected");
    // Start numbers 6..1 for ids 1..6; points rise with the id but for id 2.
    QTest::newRow("no grouping, by start number")
        << "keine Unterteilung" << true << QStringList{"F", "E", "D", "C", "B", "A"};
    // Without start numbers the points decide: B has 0.5 and comes before A with 1.0, and the
    // others follow with 2.0 to 5.0.
    QTest::newRow("no grouping, no start numbers: points, then id")
        << "keine Unterteilung" << false << QStringList{"B", "A", "C", "D", "E", "F"};
    // Within a category the start number decides. The women have 6, 4 and 2 for A, C and E, which
    // gives E, C, A. Small letters count as well, and F with sex D falls to the rest.
    QTest::newRow("category: W, M, the rest") << "Kategorie" << true << QStringList{"E", "C", "A", "D", "B", "F"};
    // E and F have no class and come first, F with start number 1 before E with 2. K1 and K2
    // follow, each by start number.
    QTest::newRow("class order, no class first") << "Klasse" << true << QStringList{"F", "E", "B", "A", "D", "C"};
    // A participant belongs to a group through the class. G2 has the lower sort position, so C and
    // D come before B and A; those without a class lead again.
    QTest::newRow("group order by points") << "Gruppe" << false << QStringList{"E", "F", "C", "D", "B", "A"};
}

void TestEtiketten::order()
{
    QFETCH(QString, gruppierung);
    QFETCH(bool, startnummern);
    QFETCH(QStringList, expected);
    // The sort positions run against the ids, so sorting by id would be noticed.
    m_f->exec("INSERT INTO tblGruppe (id, grpname, sortpos) VALUES (1, 'G1', 2), (2, 'G2', 1)");
    m_f->exec("INSERT INTO tblKlasse (id, klname, gruppe, sortpos) VALUES (1, 'K1', 1, 1), (2, 'K2', 2, 2)");
    // Id, surname, sex, class and points. Class 0 means none.
    const QList<QVariantList> rows = {{1, "A", "W", 1, 1.0}, {2, "B", "m", 1, 0.5}, {3, "C", "W", 2, 2.0},
                                      {4, "D", "M", 2, 3.0}, {5, "E", "w", 0, 4.0}, {6, "F", "D", 0, 5.0}};
    // Start numbers run against the ids, 7 minus the id, so A gets 6 and F gets 1. In the rows
    // without start numbers the column is NULL.
    for (const QVariantList &r : rows)
        m_f->exec("INSERT INTO tblTeilnehmer (id, nachname, vorname, sex, klasse, pktegs, gsaktiv, startnrgs)"
                  " VALUES (?, ?, '', ?, ?, ?, 1, ?)",
                  {r[0], r[1], r[2], r[3], r[4], startnummern ? QVariant(7 - r[0].toInt()) : QVariant()});
    bool ok = false;
    const PageStream s = m_f->pages(
        [&](ReportProject &p) {
            // The second argument chooses start cards over labels. The empty choice in fourth
            // place prints every participant.
            return PrintEtiketten(CurrentBefehlsKontext(), false, GruppierungAusText(gruppierung).value(), {}, p);
        },
        &ok);
    QVERIFY(ok);
    QStringList got;
    // The first names are empty, which can leave the blank between the names at the end.
    for (const QString &n : names(s))
        got << n.trimmed();
    QCOMPARE(got, expected);
}

void TestEtiketten::sheetPositions_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("onLastPage");
    // Exactly full: no empty second sheet may follow.
    QTest::newRow("one full sheet") << 24 << 1 << 24;
    QTest::newRow("a partly used second sheet") << 29 << 2 << 5;
}

void TestEtiketten::sheetPositions()
{
    QFETCH(int, count);
    QFETCH(int, pages);
    QFETCH(int, onLastPage);
    addParticipants(count);
    const PageStream s = m_f->pages(
        [](ReportProject &p) { return PrintEtiketten(CurrentBefehlsKontext(), false, TGruppierung::Keine, {}, p); });
    QCOMPARE(s.pageCount(), pages);
    QCOMPARE(s.pages.last().textsOf("dtName").size(), onLastPage);
    // Counts on across the sheets, while i starts again at the first place of each sheet.
    int label = 0;
    for (const Page &page : s.pages) {
        const int n = int(page.textsOf("dtName").size());
        for (int i = 0; i < n; ++i, ++label) {
            const PageItem *it = ItemOf(page, "dtName", i);
            QVERIFY(it);
            QCOMPARE(it->text, QStringLiteral("LÄUFER%1 Anna").arg(label + 1, 2, 10, QLatin1Char('0')));
            // Row by row, three across, the sheet's pitch.
            QVERIFY(qAbs(it->rect.left() - ((i % 3) * kLabelW + 0.15)) < 1e-3);
            // 0.15 and 0.12 are the distances of the name field from the label's corner. The fifth
            // label (i = 4) is in the second column of the second row: left 2.7559 + 0.15 =
            // 2.9059, top 0.0197 + 1.4567 + 0.12 = 1.5964.
            QVERIFY(qAbs(it->rect.top() - (kSheetTop + (i / 3) * kLabelH + 0.12)) < 1e-3);
        }
    }
    QCOMPARE(label, count);
}

void TestEtiketten::singlePrint()
{
    addParticipants(6);
    // Chosen in any order, printed by id; a participant deleted since the choice prints nothing.
    const std::optional<Ids> chosen = Ids{5, 2, 77, 3};
    const PageStream s = m_f->pages([&](ReportProject &p) {
        return PrintEtiketten(CurrentBefehlsKontext(), false, TGruppierung::Keine, chosen, p);
    });
    QCOMPARE(names(s), QStringList({"LÄUFER02 Anna", "LÄUFER03 Anna", "LÄUFER05 Anna"}));
    QCOMPARE(ListenFixture::textsOf(s, "dtStartnr"), QStringList({"2", "3", "5"}));

    // The data source by itself, called step by step: open, first row, read, next, end. The 2 is
    // the discipline.
    TEtikettConnection c(m_f->db(), EtikettenQuery(*m_f->bewerb, 2, TGruppierung::Keine, true), Ids{4, 99});
    c.OnOpen();
    // Id 99 does not exist and must not count as a row, or the report would leave a place for it.
    QCOMPARE(c.rowCount(), 1);
    c.OnFirst();
    RowWriter w;
    c.OnGetRow(w);
    // The first column is the participant's id.
    QCOMPARE(w.values[0].value.toInt(), 4);
    c.OnNext();
    QVERIFY(c.OnEOF());
    c.OnRestore();
}

// A long double surname on the printed label keeps the first name's initial, the surname cut
// before it where need be.
void TestEtiketten::longDoubleSurnameKeepsItsInitial()
{
    // Three surnames joined by hyphens, too long for the label together with the first name.
    m_f->exec("INSERT INTO tblTeilnehmer (id, nachname, vorname, verein, gsaktiv, startnrgs) VALUES (1, ?, ?, ?, 1, 7)",
              {"Bäumler-Oberhollenzer-Schwarzenbacher", "Björn", "SC Musterdorf"});
    // Read from the finished PDF, so that the text is what reaches the paper. An empty result
    // means the tool is missing, and the test is skipped.
    const QString text = m_f->pdfText(
        [](ReportProject &p) { return PrintEtiketten(CurrentBefehlsKontext(), false, TGruppierung::Keine, {}, p); },
        QStringLiteral("Etiketten-lang"));
    if (text.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    // Where the third part of the surname is cut depends on the font, so any rest of it is
    // accepted. The hyphen before it and the initial "B." have to be there.
    static const QRegularExpression kurz(QStringLiteral("Bäumler-Oberhollenzer-\\S* B\\.(\\s|$)"));
    QVERIFY2(text.contains(kurz), qPrintable(text));
}

void TestEtiketten::longNamesStayInTheirField()
{
    // W and V are wide letters, and without blank or hyphen there is no natural place for a break.
    // This makes both name and club far too long.
    m_f->exec(
        "INSERT INTO tblTeilnehmer (id, nachname, vorname, verein, gsaktiv, startnrgs) VALUES (1, ?, ?, ?, 1, 123)",
        {QString(60, QLatin1Char('W')), "Maximiliane-Josefine", QString(80, QLatin1Char('V'))});
    for (bool startkarten : {false, true}) {
        const PageStream s = m_f->pages([&](ReportProject &p) {
            return PrintEtiketten(CurrentBefehlsKontext(), startkarten, TGruppierung::Keine, {}, p);
        });
        QCOMPARE(s.pageCount(), 1);
        const Page &page = s.pages[0];
        const PageItem *name = ItemOf(page, "dtName", 0);
        const PageItem *club = ItemOf(page, "dtVerein", 0);
        QVERIFY(name && club);
        // The clip flag keeps whatever is still too wide from being drawn outside its field.
        QVERIFY(name->flags & PageItem::Clip);
        QVERIFY(club->flags & PageItem::Clip);
        // Too long even when set smaller: the surname cut at its end, its start and the first
        // name's initial kept.
        QVERIFY2(name->text.endsWith(QLatin1String("W. M.")) && name->text.size() > 10
                     && QString(60, QLatin1Char('W')).startsWith(name->text.chopped(4)),
                 qPrintable(name->text));
        // The cut is at the field: nothing reaches the start number or the next label.
        const PageItem *stnr = ItemOf(page, "dtStartnr", 0);
        QVERIFY(stnr);
        if (!startkarten) {
            // The name may take the start number's column up to where its digits begin.
            const auto advance = [](const PageItem &it) {
                // The width is measured in the item's own font and divided by the resolution,
                // which gives inches like the rectangles.
                return QFontMetricsF(MakeFont(it.fontFamily, it.fontSize, it.fontStyle), MeasureDevice())
                           .horizontalAdvance(it.text)
                    / kMeasureDpi;
            };
            // The start number is right-aligned, so its digits begin at the right edge less their
            // width. The name has to end kFieldGap before that; 0.001 allows for rounding.
            QVERIFY(name->rect.left() + advance(*name) + kFieldGap <= stnr->rect.right() - advance(*stnr) + 1e-3);
        }
        // A start card is 105 mm wide, a label 70 mm. Neither field may reach over this edge into
        // the neighbour.
        const double cell = startkarten ? 4.1339 : kLabelW;
        QVERIFY(name->rect.right() <= cell);
        QVERIFY(club->rect.right() <= cell);
    }
}

void TestEtiketten::startCards_data()
{
    QTest::addColumn<int>("durchgaenge");
    QTest::addColumn<bool>("punkte");
    QTest::addColumn<QStringList>("texts"); // which of txtDG1, txtDG2, txtWKP print
    QTest::newRow("two runs, points") << 2 << true << QStringList{"txtDG1", "txtDG2", "txtWKP"};
    // With a single run neither run text is printed, not even the first.
    QTest::newRow("one run") << 1 << true << QStringList{"txtWKP"};
    QTest::newRow("no points") << 2 << false << QStringList{"txtDG1", "txtDG2"};
}

void TestEtiketten::startCards()
{
    QFETCH(int, durchgaenge);
    QFETCH(bool, punkte);
    QFETCH(QStringList, texts);
    // Index 2 is the giant slalom, the discipline the fixture prints.
    m_f->bewerb->disziplin[2].durchgaenge = quint8(durchgaenge);
    m_f->bewerb->punktewertung = punkte;
    // One more than a sheet holds, so the fifth card has to open a second sheet.
    addParticipants(5);
    const PageStream s = m_f->pages(
        [](ReportProject &p) { return PrintEtiketten(CurrentBefehlsKontext(), true, TGruppierung::Keine, {}, p); });
    QCOMPARE(s.pageCount(), 2); // four cards a sheet
    QCOMPARE(s.pages[1].textsOf("dtName"), QStringList{"LÄUFER05 Anna"});
    QStringList got;
    // A text counts as printed only when all four cards of the first sheet carry it.
    for (const char *c : {"txtDG1", "txtDG2", "txtWKP"})
        if (s.pages[0].textsOf(QLatin1String(c)).size() == 4)
            got << QLatin1String(c);
    QCOMPARE(got, texts);
    // Title in one line, discipline in capitals, the type line.
    QCOMPARE(s.pages[0].textsOf("dtBezeichnung").first(),
             QStringLiteral("Bezirkscup Riesentorlauf Kinder und Schüler"));
    QCOMPARE(s.pages[0].textsOf("dtDisziplin").first(), QStringLiteral("RIESENTORLAUF"));
    QCOMPARE(s.pages[0].textsOf("dtHdr2").first(), QStringLiteral("RKB-Punkte  Riesentorlauf"));
    QCOMPARE(s.pages[0].textsOf("dtHdr1").first(), QStringLiteral("Verband:"));
}

void TestEtiketten::toPdf()
{
    addParticipants(30);
    for (bool startkarten : {false, true}) {
        const QString pdf = m_f->pdfText(
            [&](ReportProject &p) {
                return PrintEtiketten(CurrentBefehlsKontext(), startkarten, TGruppierung::Keine, {}, p);
            },
            startkarten ? "Startkarten" : "Etiketten");
        if (pdf.isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        // pdftotext ends each page with a form feed. Thirty labels at 24 a sheet take 2 pages,
        // thirty cards at 4 a sheet take 8.
        QCOMPARE(pdf.count(QLatin1Char('\f')), startkarten ? 8 : 2);
        for (const char *t : {"LÄUFER01 Anna", "LÄUFER30 Anna", "SC Musterdorf", "14.12.2026 / Musterdorf (GER)"})
            QVERIFY2(pdf.contains(QString::fromUtf8(t)), t);
        if (startkarten)
            QVERIFY(pdf.contains("1. Durchgang"));
    }
}

void TestEtiketten::dialogWithoutParticipants()
{
    // Has to exist before the dialog, so that the message about missing participants is recorded
    // here.
    ScriptedAnswerer answers;
    TEtikettenDruck dlg(m_f->db(), *m_f->bewerb, 2, false);
    QVERIFY(dlg.Leer());
    QCOMPARE(answers.texts(), QStringList{LoadStr(Msg::KeineAktivenTeilnehmer)});
    QCOMPARE(answers.messages.first().icon, UserDialogs::Icon::Information);
}

void TestEtiketten::dialogSinglePrint()
{
    // The class belongs to no group, so grouping by group must not be offered.
    m_f->exec("INSERT INTO tblKlasse (id, klname, gruppe) VALUES (1, 'K1', 0)");
    addParticipants(12);
    // One participant with a class is enough for the class grouping to be offered.
    m_f->exec("UPDATE tblTeilnehmer SET klasse = 1, sex = 'W' WHERE id = 3");
    TEtikettenDruck dlg(m_f->db(), *m_f->bewerb, 2, true);
    QVERIFY(!dlg.Leer());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Druck Startkarten"));
    // Classes but no groups among the participants.
    QStringList offered;
    for (int i = 0; i < dlg.cbbGruppierung->count(); ++i)
        offered << dlg.cbbGruppierung->itemText(i);
    QCOMPARE(offered, QStringList({"keine Unterteilung", "Klasse", "Kategorie"}));
    // Chooses the class grouping first, so that single printing has something to reset.
    dlg.cbbGruppierung->setCurrentIndex(1);

    dlg.chkEinzeldruck->setChecked(true);
    QCOMPARE(dlg.cbbGruppierung->currentText(), QStringLiteral("keine Unterteilung"));
    QVERIFY(!dlg.cbbGruppierung->isEnabled());
    QCOMPARE(dlg.auswahl->LinksCount(), 12);
    // The left list is sorted by id, so row 2 is participant 3. Column 1 holds the name, with a
    // comma between surname and first name.
    QCOMPARE(dlg.auswahl->lv->topLevelItem(2)->text(1), QStringLiteral("LÄUFER03, Anna"));
    // The tick sets the state of the print button. It is called by hand because no event loop runs
    // in this test.
    dlg.TimerTick();
    QVERIFY(!dlg.btnDrucken->isEnabled()); // nothing chosen yet
    // Called directly, the click gets past the disabled button. Without a choice it still must not
    // accept the dialog.
    dlg.btnDruckenClick();
    QCOMPARE(dlg.result(), int(QDialog::Rejected));

    // Rows 9, 1 and 4 are the ids 10, 2 and 5. The choice comes back sorted by id, whatever the
    // order of selecting.
    for (int row : {9, 1, 4})
        dlg.auswahl->lv->topLevelItem(row)->setSelected(true);
    dlg.auswahl->MoveRight();
    dlg.TimerTick();
    QVERIFY(dlg.btnDrucken->isEnabled());
    dlg.btnDruckenClick();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.Einzeln(), std::optional<Ids>(Ids{2, 5, 10}));

    // Off and on again: every choice goes back to the left.
    dlg.chkEinzeldruck->setChecked(false);
    // No value means that all are printed, which is different from a choice that is empty.
    QCOMPARE(dlg.Einzeln(), std::nullopt);
    dlg.chkEinzeldruck->setChecked(true);
    QCOMPARE(dlg.auswahl->RechtsCount(), 0);
    QCOMPARE(dlg.auswahl->LinksCount(), 12);
}

void TestEtiketten::selectionLists()
{
    TAuswahlListen l("links", "rechts", {"IDNr.", "Name"}, {"IDNr", "Name"}, TAuswahlSortierung::NachId);
    std::vector<TAuswahlEintrag> e;
    // Given out of order; SetEintraege has to sort them.
    for (int id : {30, 10, 50, 20, 40})
        e.push_back({id, QString::number(id), QStringLiteral("N%1").arg(id)});
    l.SetEintraege(e);
    QCOMPARE(l.LinksIds(), Ids({10, 20, 30, 40, 50}));

    // The entry now at the first moved one's place is selected next.
    l.lv->topLevelItem(1)->setSelected(true);
    l.lv->topLevelItem(3)->setSelected(true);
    // Rows 1 and 3 are 20 and 40. The first gap was at row 1, where 30 now stands, so 30 is
    // selected and the next move can follow at once.
    l.MoveRight();
    QCOMPARE(l.RechtsIds(), Ids({20, 40}));
    QCOMPARE(l.LinksIds(), Ids({10, 30, 50}));
    QCOMPARE(l.lv->selectedItems().size(), 1);
    QCOMPARE(l.lv->selectedItems().first()->text(0), QStringLiteral("30"));

    // At the end the last entry is selected.
    l.lv->clearSelection();
    // The selection left by the last move was cleared first, or 30 would move along with 50.
    l.lv->topLevelItem(2)->setSelected(true);
    // With 50 gone from row 2 only two rows are left, so the selection falls back to 30 in the
    // last one.
    l.MoveRight();
    QCOMPARE(l.RechtsIds(), Ids({20, 40, 50}));
    QCOMPARE(l.lv->selectedItems().first()->text(0), QStringLiteral("30"));

    l.MoveAllLeft();
    QCOMPARE(l.RechtsCount(), 0);
    QCOMPARE(l.LinksIds(), Ids({10, 20, 30, 40, 50}));
    l.MoveAllRight();
    QCOMPARE(l.LinksCount(), 0);
    QCOMPARE(l.RechtsIds(), Ids({10, 20, 30, 40, 50}));

    // Groups sort by name in the German order, without regard to case.
    TAuswahlListen g("links", "rechts", {}, {}, TAuswahlSortierung::NachCaption);
    // The ids are the places in the given order. By plain character codes "ärger SC" would come
    // last; in the German order ä stands with a, behind "Alpenverein".
    g.SetEintraege({{0, "WSV Talheim", {}}, {1, "ärger SC", {}}, {2, "SC Nord", {}}, {3, "Alpenverein", {}}});
    QCOMPARE(g.LinksIds(), Ids({3, 1, 2, 0}));
}

// As the race office does it: "Et&iketten ...", three participants picked with the keys, the
// set-up, the preview.
void TestEtiketten::menuCommand()
{
    addParticipants(8);
    // The command prints through this global project file, so it has to be set before the command
    // runs.
    ReportProjectFile = ListenFixture::SourceProject();
    TSubsystemRegistrar registrar;
    RegisterResults(registrar);
    ScriptedAnswerer answers;
    PageStream shown;
    QString caption;
    // The handler is set up before the command opens the dialog, because the command does not
    // return until the dialog is closed.
    WhenModal<TEtikettenDruck>([&](TEtikettenDruck *dlg) {
        caption = dlg->windowTitle();
        dlg->chkEinzeldruck->setChecked(true);
        for (int row : {6, 0, 3})
            dlg->auswahl->lv->topLevelItem(row)->setSelected(true);
        QTest::keyClick(dlg->auswahl->lv, Qt::Key_Return); // Enter moves the selection over
        // The next two handlers have to be in place before F2 is pressed, because set-up and
        // preview open one inside the other while that key is still being handled.
        WhenModal<TPrintSetupForm>([&](TPrintSetupForm *setup) {
            WhenModal<TPreviewForm>([&](TPreviewForm *preview) {
                // The pages are copied before the preview is closed and can no longer be asked.
                shown = preview->Pages();
                preview->reject();
            });
            setup->bbtnOKClick();
        });
        QTest::keyClick(dlg, Qt::Key_F2);
        if (dlg->isVisible())
            dlg->reject(); // nothing was chosen: fail below rather than hang
    });
    TMainForm form;
    QVERIFY(RunSubsystemCommand(TCmd::Etiketten1, form));
    ShutdownResults();
    QCOMPARE(caption, QStringLiteral("Druck Etiketten"));
    // A message on the way, for instance about missing participants, would show up here with its
    // text.
    QVERIFY2(answers.messages.isEmpty(), qPrintable(answers.texts().join(QLatin1Char('|'))));
    QCOMPARE(shown.pageCount(), 1);
    // Rows 6, 0 and 3 are the ids 7, 1 and 4, printed in the order of their ids.
    QCOMPARE(shown.pages[0].textsOf("dtName"), QStringList({"LÄUFER01 Anna", "LÄUFER04 Anna", "LÄUFER07 Anna"}));
}

QTEST_MAIN(TestEtiketten)
#include "tst_etiketten.moc"
