// List-header helpers and the preparation of report pages: logos, bottom margin, switched-off
// columns and the free list header.
#include "core/BefehlsKontext.h"
#include "core/BewerbUnit.h"
#include "core/GlobalVars.h"
#include "core/ListUtils.h"
#include "core/Services.h"
#include "core/Settings.h"

#include "TestSupport.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace Rpt;
using Setup = std::function<void(TBewerb &)>;
// Test data columns store their values by metatype, so the alias has to be declared before rows
// can carry a function that changes the competition.
Q_DECLARE_METATYPE(Setup)

namespace {

// Measures are in inches; the page is A4. Page1 has all the parts that get changed, with the body
// region ending at 11.0 and the footer section starting at 11.1. Page2 has neither Bitmap1 nor a
// footer section. txtFeld lies outside both region and section and must keep its place.
const char *kPageProject = R"(<reportproject version="1">
  <report name="rptTest">
    <page name="Page1" width="8.2677" height="11.6929">
      <bitmap name="Bitmap1" left="0.4" top="0.4" width="0.8" height="0.8" fit="aspect"/>
      <bitmap name="Bitmap2" left="6.9" top="0.4" width="0.8" height="0.8" fit="aspect"/>
      <region name="Region1" tag="2" left="0.4" top="0.4" width="7.4" height="10.6">
        <band name="Band3" kind="title" height="0.6">
          <text name="txtAlt" width="3" height="0.2">alter Kopf</text>
          <line name="lnOben" top="0.02" width="7.4"/>
          <line name="lnUnten" top="1.41" width="7.4"/>
        </band>
        <band name="Band2" kind="pageheader" height="0.3">
          <text name="txtVerein" tag="10302" width="1" height="0.2">Verein</text>
          <text name="txtCode" tag="10501" left="1" width="1" height="0.2">Code</text>
          <datatext name="dtNation" tag="10400" field="Param.VBNATHEADER" left="2" width="1" height="0.2"/>
        </band>
      </region>
      <section name="Section1" tag="3" left="0.4" top="11.1" width="7.4" height="0.4"/>
      <text name="txtFeld" tag="5" width="1" height="0.2">bleibt</text>
    </page>
    <page name="Page2"><text name="txtOhne" width="1" height="0.2">ohne Logo</text>
      <region name="Region1" tag="2" top="0.5" width="7" height="10"/></page>
  </report>
</reportproject>)";

// A results subsystem whose list-header dialog answers from a script and fills the header.
struct ScriptedResults : TResultsServices {
    // Every dialog asked for, in order, so that a test can check both the kind and the number.
    QList<TListenkopfArt> shown;
    // Used up from the front. When none is left the dialog cancels, which ends a loop that would
    // otherwise ask again without end.
    QList<TModalResult> answers;
    // Plays the user's typing: it may fill the header before the answer is given. It can be left
    // unset.
    std::function<void()> onShow;
    TModalResult ShowListenkopf(TListenkopfArt art) override
    {
        // Recorded before onShow runs, so the script sees a count that includes the dialog now on
        // show.
        shown << art;
        if (onShow)
            onShow();
        return answers.isEmpty() ? TModalResult::Cancel : answers.takeFirst();
    }
    // The remaining dialogs play no part in these tests and are answered neutrally.
    TModalResult ShowFWertMaxPunkte(bool) override { return TModalResult::Cancel; }
    void ShowPunktetabelle() override { }
    void ShowUebersicht() override { }
};

// New records carry default items (discipline names and the like); the cases start from nothing.
void ClearHeaders(TBewerb &b)
{
    // By reference, so the competition's own disciplines are emptied. The upper bound is included,
    // which covers the free header's item as well.
    for (TDisziplin &d : b.disziplin)
        for (int i = 0; i <= LkFreierListenkopf; ++i)
            d.SetListenkopfItem(i, QString());
}

QImage picture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    // A new QImage has undefined pixels until it is filled.
    img.fill(Qt::darkBlue);
    return img;
}

} // namespace

// Checks the helpers on a competition, settings and context owned by the fixture, and on a small
// report project written to a temporary directory. Before each row init rebuilds all of these, so
// one test's logos and page changes cannot reach the next. Header tests work on the competition
// alone, with a scripted dialog where one is needed. Page tests prepare the loaded project, look
// at the changed components, and in two cases also run the report to see where things are printed.
class TestListUtils : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void headerEmptyAndBlank_data();
    void headerEmptyAndBlank();
    void copyKeepsFilledItems();
    void ensureListHeader();
    void formatBewerbsnummer();
    void columnVisibility_data();
    void columnVisibility();
    void pageGetsLogosAndMargin();
    void footerLogo_data();
    void footerLogo();
    void preparingTwiceChangesNothingMore();
    void freeListHeader();

private:
    QString projectFile();
    std::unique_ptr<TBewerb> m_bewerb;
    TSettings m_settings;
    // Holds plain pointers to m_bewerb and m_settings, so it has to be refilled whenever init
    // makes a new competition.
    TBefehlsKontext m_kontext;
    QTemporaryDir m_dir;
    std::unique_ptr<ReportProject> m_project;
};

// The helpers work on the competition, discipline and settings they are given: the program's
// own hold none or other values.
void TestListUtils::init()
{
    m_bewerb = std::make_unique<TBewerb>(false, quint8(2));
    // The file itself is never created here; its directory is where the logo pictures are looked
    // for.
    m_bewerb->datei = m_dir.filePath(QStringLiteral("Bewerb.db"));
    ClearHeaders(*m_bewerb);
    m_settings = TSettings();
    m_kontext = {m_bewerb.get(), nullptr, 2, &m_settings};
    // Traps for a helper that reads the globals: there is no competition, the discipline is not 2,
    // and a padding of 40 mm would shift the page by 1.57 inches where the tests expect 0.39 or
    // 0.20.
    Bewerb = nullptr;
    CurrentDiscipline = 0;
    Settings.PrintYEndPadding = 40;
    // Removes logo files left by an earlier row, which would otherwise turn up on later pages. The
    // call deletes the directory itself too, so it has to be made again before the project is
    // written.
    QDir(m_dir.path()).removeRecursively();
    QDir().mkpath(m_dir.path());
    m_project = std::make_unique<ReportProject>();
    m_project->setProjectFile(projectFile());
    m_project->open();
}

void TestListUtils::cleanup()
{
    Bewerb = nullptr;
    // Takes the scripted dialogs out of the registry, so that no later test gets answers from
    // them.
    RegisterResultsServices(nullptr);
    m_project.reset();
}

QString TestListUtils::projectFile()
{
    const QString path = m_dir.filePath(QStringLiteral("Torvana.rav"));
    QFile f(path);
    // Writes the project only when it is missing, which is the case after init has emptied the
    // directory. The file is closed on return, before the project opens it.
    if (!f.exists() && f.open(QIODevice::WriteOnly))
        f.write(kPageProject);
    return path;
}

// The two questions differ. "Empty" asks whether the header still has to be filled in, "blank"
// whether nothing worth printing is there.
void TestListUtils::headerEmptyAndBlank_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("blank");
    QTest::newRow("nothing") << Setup([](TBewerb &) {}) << true << true;
    // Items 0 and 55 do not count for the blank test, but any filled item is enough for a normal
    // list to be no longer empty.
    QTest::newRow("items 0 and 55 only") << Setup([](TBewerb &b) {
        b.disziplin[2].SetListenkopfItem(0, QStringLiteral("Auswertung"));
        b.disziplin[2].SetListenkopfItem(55, QStringLiteral("Urkunde"));
    }) << false << true;
    QTest::newRow("a jury name") << Setup([](TBewerb &b) {
        b.disziplin[2].SetListenkopfItem(3, QStringLiteral("M.Muster"));
    }) << false << false;
    // For an entry list the first test depends on item 6: with items 1 to 5 filled the header is
    // still empty, though no longer blank.
    QTest::newRow("entry list without item 6") << Setup([](TBewerb &b) {
        b.nennliste = true;
        for (int i = 1; i <= 5; ++i)
            b.disziplin[2].SetListenkopfItem(i, QStringLiteral("x"));
    }) << true << false;
    QTest::newRow("entry list complete") << Setup([](TBewerb &b) {
        b.nennliste = true;
        for (int i = 1; i <= 6; ++i)
            b.disziplin[2].SetListenkopfItem(i, QStringLiteral("x"));
    }) << false << false;
    // With the free header switched on, only its own text counts. The jury name in item 3 is
    // ignored by both tests.
    QTest::newRow("free header empty, items filled") << Setup([](TBewerb &b) {
        b.freien_lk_benutzen = true;
        b.disziplin[2].SetListenkopfItem(3, QStringLiteral("M.Muster"));
    }) << true << true;
    QTest::newRow("free header filled") << Setup([](TBewerb &b) {
        b.freien_lk_benutzen = true;
        b.disziplin[2].freier_listenkopf = QStringLiteral("<p>Jury</p>");
    }) << false << false;
}

void TestListUtils::headerEmptyAndBlank()
{
    QFETCH(Setup, setup);
    QFETCH(bool, empty);
    QFETCH(bool, blank);
    setup(*m_bewerb);
    QCOMPARE(ListHeaderEmpty(m_bewerb.get(), 2), empty);
    QCOMPARE(ListHeaderBlank(m_bewerb.get(), 2), blank);
    // No competition counts as an empty header instead of being an error.
    QVERIFY(ListHeaderEmpty(nullptr, 2));
}

void TestListUtils::copyKeepsFilledItems()
{
    // Item 3 is free in the target and item 5 is taken, so one must be copied and the other kept.
    // Item 99 shows that a normal list copies far beyond the first few items.
    m_bewerb->disziplin[0].SetListenkopfItem(3, QStringLiteral("A.Quelle"));
    m_bewerb->disziplin[0].SetListenkopfItem(5, QStringLiteral("B.Quelle"));
    m_bewerb->disziplin[0].SetListenkopfItem(99, QStringLiteral("99"));
    m_bewerb->disziplin[3].SetListenkopfItem(5, QStringLiteral("C.Ziel"));
    CopyListHeader(*m_bewerb, 0, 3);
    QCOMPARE(m_bewerb->disziplin[3].ListenkopfItem(3), QStringLiteral("A.Quelle"));
    QCOMPARE(m_bewerb->disziplin[3].ListenkopfItem(5), QStringLiteral("C.Ziel"));
    QCOMPARE(m_bewerb->disziplin[3].ListenkopfItem(99), QStringLiteral("99"));

    // An entry list copies items 1..6 only.
    m_bewerb->nennliste = true;
    m_bewerb->disziplin[0].SetListenkopfItem(6, QStringLiteral("sechs"));
    m_bewerb->disziplin[0].SetListenkopfItem(7, QStringLiteral("sieben"));
    // Discipline 4 has not been a target yet and its header was cleared, so an empty item 7 can
    // only mean that it was not copied.
    CopyListHeader(*m_bewerb, 0, 4);
    QCOMPARE(m_bewerb->disziplin[4].ListenkopfItem(6), QStringLiteral("sechs"));
    QCOMPARE(m_bewerb->disziplin[4].ListenkopfItem(7), QString());
}

void TestListUtils::ensureListHeader()
{
    // The test keeps its own share of the object, so it can change script and answers after
    // registering it.
    auto results = std::make_shared<ScriptedResults>();
    RegisterResultsServices(results);

    // Entry list: the dialog comes back after each confirmation until item 6 is filled.
    m_bewerb->nennliste = true;
    // Items 1 to 5 do not complete an entry list, so the dialog must still appear.
    for (int i = 1; i <= 5; ++i)
        m_bewerb->disziplin[2].SetListenkopfItem(i, QStringLiteral("x"));
    results->answers = {TModalResult::Ok, TModalResult::Ok};
    results->onShow = [&] {
        // The first confirmation leaves item 6 empty and brings the dialog back; the second fills
        // it and ends the loop. A third dialog would find no answer, cancel and turn the result
        // into true.
        if (results->shown.size() == 2)
            m_bewerb->disziplin[2].SetListenkopfItem(6, QStringLiteral("x"));
    };
    // False means that the caller may go on, true that it has to stop.
    QCOMPARE(EnsureListHeader(m_kontext), false);
    QCOMPARE(results->shown.size(), 2);
    QCOMPARE(results->shown.first(), TListenkopfArt::Nennliste);

    // Filled: no dialog.
    results->shown.clear();
    QCOMPARE(EnsureListHeader(m_kontext), false);
    QVERIFY(results->shown.isEmpty());

    // Cancelled: the caller stops.
    m_bewerb->disziplin[2].SetListenkopfItem(6, QString());
    // Without the script nothing fills item 6, so the result rests on the answer alone.
    results->onShow = nullptr;
    results->answers = {TModalResult::Cancel};
    QCOMPARE(EnsureListHeader(m_kontext), true);

    // The dialog that fits: a confirmed dialog counts as done even when the header stays empty.
    struct Case {
        bool frei;
        int typ;
        TListenkopfArt art;
    };
    // The free header's switch is tested with type 2; the other rows leave it off and let the type
    // choose: 6 and 11 lead to RKB, 1 to FIS.
    for (const Case c : {Case{true, 2, TListenkopfArt::Frei}, Case{false, 6, TListenkopfArt::RKB},
                         Case{false, 11, TListenkopfArt::RKB}, Case{false, 1, TListenkopfArt::FIS}}) {
        auto b = std::make_unique<TBewerb>(false, quint8(c.typ));
        b->freien_lk_benutzen = c.frei;
        ClearHeaders(*b);
        results->shown.clear();
        // A single confirmation with the header still empty must be enough here, unlike for the
        // entry list above.
        results->answers = {TModalResult::Ok};
        QCOMPARE(EnsureListHeader({b.get(), nullptr, 2, &m_settings}), false);
        // Comparing the whole list also catches a second dialog.
        QCOMPARE(results->shown, QList<TListenkopfArt>{c.art});
    }
    // A context without a competition has nothing to fill in, so the caller is told to stop.
    QCOMPARE(EnsureListHeader(TBefehlsKontext{}), true);
}

void TestListUtils::formatBewerbsnummer()
{
    // Blanks alone count as no number and give no heading either.
    QCOMPARE(FormatBewerbsnummer(QStringLiteral("   ")), QString());
    // The number's own leading blank is kept and adds to the one after the heading, hence two
    // blanks. The comma and the two blanks at the end separate it from what follows.
    QCOMPARE(FormatBewerbsnummer(QStringLiteral(" 4711")), QStringLiteral("Bewerbsnummer  4711,  "));
}

// In a tag such as 10301 the hundreds name the switch: 3 is the club, 5 the code, 6 points, 7
// classes, 8 teams. When the switch is off, an odd tag leaves dots to write on and an even one
// leaves nothing. Plain text receives this as it is; a data field receives it as a quoted literal,
// because it holds an expression.
void TestListUtils::columnVisibility_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("tag");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("expected"); // text, or data field of a data text / memo
    const QString dots = QStringLiteral("..................................................");
    const Setup noCode = [](TBewerb &b) { b.code_aktiv = false; };
    const Setup noClub = [](TBewerb &b) { b.verein_aktiv = false; };
    const Setup noClubTeams = [](TBewerb &b) {
        b.verein_aktiv = false;
        b.mannschaftswertung = true;
    };
    const Setup all = [](TBewerb &b) {
        b.code_aktiv = b.verein_aktiv = b.nation_aktiv = b.jahrgang_aktiv = b.klassenwertung = b.punktewertung = true;
    };
    // The code column is narrower than the others and gets its own, shorter row of dots.
    QTest::newRow("code off, odd: 18 dots") << int(Kind::DataText) << 10501 << noCode << "\"..................\"";
    QTest::newRow("code off, even: nothing") << int(Kind::DataText) << 10500 << noCode << "\"\"";
    QTest::newRow("club off, odd text") << int(Kind::Text) << 10301 << noClub << dots;
    QTest::newRow("club off, memo") << int(Kind::DataMemo) << 10301 << noClub << "\"" + dots + "\"";
    // With clubs off and teams on, the column is reused: the heading changes to "Mannschaft" and
    // the data text keeps its field. Only a memo is blanked.
    QTest::newRow("teams instead of clubs: heading") << int(Kind::Text) << 10302 << noClubTeams << "Mannschaft";
    QTest::newRow("teams instead of clubs: data stays") << int(Kind::DataText) << 10302 << noClubTeams << "feld";
    QTest::newRow("teams instead of clubs: memo blanked") << int(Kind::DataMemo) << 10302 << noClubTeams << "\"\"";
    QTest::newRow("classes off (7)") << int(Kind::Text) << 10700 << Setup([](TBewerb &b) { b.klassenwertung = false; })
                                     << "";
    QTest::newRow("points off") << int(Kind::DataText) << 10601 << Setup([](TBewerb &b) { b.punktewertung = false; })
                                << "\"" + dots + "\"";
    QTest::newRow("teams off") << int(Kind::Text) << 10800 << Setup([](TBewerb &b) { b.mannschaftswertung = false; })
                               << "";
    QTest::newRow("switch on: unchanged") << int(Kind::DataText) << 10501 << all << "feld";
    // Digit 9 belongs to no switch, so the component stays as it is, like one whose tag is outside
    // the column range.
    QTest::newRow("unknown switch") << int(Kind::Text) << 10901 << noCode << "text";
    QTest::newRow("not a column tag") << int(Kind::Text) << 9999 << noCode << "text";
    // Switch 99 follows the type and not a flag: the column disappears for type 1 and stays for
    // type 2.
    QTest::newRow("99 in FIS") << int(Kind::DataText) << 19900 << Setup([](TBewerb &b) { b.typ = 1; }) << "\"\"";
    QTest::newRow("99 elsewhere") << int(Kind::Text) << 19901 << Setup([](TBewerb &b) { b.typ = 2; }) << "text";
}

void TestListUtils::columnVisibility()
{
    QFETCH(int, kind);
    QFETCH(int, tag);
    QFETCH(Setup, setup);
    QFETCH(QString, expected);
    setup(*m_bewerb);
    Component band(Kind::Band, QStringLiteral("Band"));
    auto c = std::make_unique<Component>(Kind(kind), QStringLiteral("c"));
    c->tag = tag;
    // Both contents are set whatever the kind, and the checks look at the one that the kind uses.
    c->text = QStringLiteral("text");
    c->dataField = QStringLiteral("feld");
    // Below a child of a child: the walk reaches every level.
    auto holder = std::make_unique<Component>(Kind::Section, QStringLiteral("s"));
    // The tree takes over ownership; the plain pointer stays usable as long as band lives.
    Component *inner = holder->addChild(std::move(c));
    band.addChild(std::move(holder));
    ApplyColumnVisibility(&band, m_bewerb.get());
    // Copied now, because both fields are set back below for the second call. The comparison
    // itself comes last.
    const QString changed = Kind(kind) == Kind::Text ? inner->text : inner->dataField;
    // Without a competition there is no switch to follow.
    inner->text = QStringLiteral("text");
    inner->dataField = QStringLiteral("feld");
    // Must neither fail nor change anything, although the tag still names a switch.
    ApplyColumnVisibility(&band, nullptr);
    QCOMPARE(Kind(kind) == Kind::Text ? inner->text : inner->dataField,
             Kind(kind) == Kind::Text ? QStringLiteral("text") : QStringLiteral("feld"));
    QCOMPARE(changed, expected);
}

void TestListUtils::pageGetsLogosAndMargin()
{
    LogoImage = picture(200, 100);
    m_settings.PrintYEndPadding = 10;
    m_bewerb->code_aktiv = false;
    // Club off and teams on together are what turns the heading txtVerein into "Mannschaft" below.
    m_bewerb->verein_aktiv = false;
    m_bewerb->mannschaftswertung = true;
    m_bewerb->nation_aktiv = true;
    PrepareReportPage(*m_project, QStringLiteral("rptTest.Page1"), m_kontext);

    Component *page = m_project->findPage(QStringLiteral("rptTest.Page1"));
    // The padding is set in millimetres and the page measured in inches: 10 mm are about 0.394.
    // The region shrinks from 10.6 to 10.206 and the footer rises from 11.1 to 10.706, so the gap
    // between them stays the same.
    const double shift = 10 / 25.4;
    QCOMPARE(page->find(QStringLiteral("Region1"))->height, 10.6 - shift);
    QCOMPARE(page->find(QStringLiteral("Section1"))->top, 11.1 - shift);
    QCOMPARE(page->find(QStringLiteral("txtFeld"))->top, 0.0);
    Component *logo = page->find(QStringLiteral("Bitmap1"));
    // Widened from the 0.8 in the project. The square picture in preparingTwiceChangesNothingMore
    // leads to the same 1.2.
    QCOMPARE(logo->width, 1.2);
    QCOMPARE(logo->image.size(), QSize(200, 100));
    // No LOGO2.BMP beside the competition: the second logo goes.
    QVERIFY(!page->find(QStringLiteral("Bitmap2")));
    QVERIFY(!page->find(QStringLiteral("Bitmap3")));
    QCOMPARE(page->find(QStringLiteral("txtVerein"))->text, QStringLiteral("Mannschaft"));
    QCOMPARE(page->find(QStringLiteral("txtCode"))->text, QStringLiteral(".................."));
    QCOMPARE(m_project->getParam(QStringLiteral("CRLF")), QStringLiteral("\r\n"));

    // A missing page is left alone.
    PrepareReportPage(*m_project, QStringLiteral("rptFehlt.Page1"), m_kontext);

    // LOGO2.BMP present (the name's case does not matter): linked by its path.
    picture(10, 10).save(m_dir.filePath(QStringLiteral("logo2.bmp")), "BMP");
    // The first run removed Bitmap2 from the loaded page, so the project is read from its file
    // again. Components are looked up anew afterwards, as the old pointers belong to the page
    // before reloading.
    m_project->open();
    PrepareReportPage(*m_project, QStringLiteral("rptTest.Page1"), m_kontext);
    QCOMPARE(m_project->findComponent(QStringLiteral("rptTest.Page1.Bitmap2"))->fileName,
             m_dir.filePath(QStringLiteral("logo2.bmp")));
}

// The option holds an on/off digit and the height in millimetres. The width follows from the
// picture: 400 x 100 at 15 mm gives 60 mm, while 4000 x 100 would give 600 and is held at 190, the
// A4 width less 10 mm on each side.
void TestListUtils::footerLogo_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<QString>("option");
    QTest::addColumn<double>("widthMm"); // 0: no footer logo
    QTest::newRow("400 x 100 at 15 mm") << "rptTest.Page1" << QSize(400, 100) << "1,15" << 60.0;
    QTest::newRow("4000 x 100 is capped") << "rptTest.Page1" << QSize(4000, 100) << "1,15" << 190.0;
    QTest::newRow("switched off") << "rptTest.Page1" << QSize(400, 100) << "0,15" << 0.0;
    QTest::newRow("page without Bitmap1") << "rptTest.Page2" << QSize(400, 100) << "1,15" << 0.0;
}

void TestListUtils::footerLogo()
{
    QFETCH(QString, page);
    QFETCH(QSize, pixels);
    QFETCH(QString, option);
    QFETCH(double, widthMm);
    m_settings.PrintYEndPadding = 5;
    picture(pixels.width(), pixels.height()).save(m_dir.filePath(QStringLiteral("LOGO3.BMP")), "BMP");
    // Stored with discipline 0 although the context names discipline 2: the footer logo's option
    // is taken from there for the whole competition.
    m_bewerb->disziplin[0].SetListenkopfItem(LkFussLogo, option);
    PrepareReportPage(*m_project, page, m_kontext);

    Component *p = m_project->findPage(page);
    Component *logo = p->find(QStringLiteral("Bitmap3"));
    const double padding = 5 / 25.4;
    const double region = page.endsWith(QLatin1Char('1')) ? 10.6 : 10.0;
    // Without a footer logo only the ordinary padding comes off the region, even though LOGO3.BMP
    // lies ready in the directory.
    if (widthMm == 0) {
        QCOMPARE(p->find(QStringLiteral("Region1"))->height, region - padding);
        QVERIFY(!logo);
        return;
    }
    QVERIFY(logo);
    QCOMPARE(logo->width * 25.4, widthMm);
    // The height stays as chosen even where the width has been capped.
    QCOMPARE(logo->height * 25.4, 15.0);
    // The logo ends a centimetre and the padding above the page's edge; the footer moved up to
    // leave 2 mm above it, and the body gave way by as much.
    QCOMPARE(logo->top + logo->height, p->height - 0.3937 - padding);
    const Component *footer = p->find(QStringLiteral("Section1"));
    const double moved = 11.1 - footer->top;
    // QVERIFY compares exactly, so a tiny allowance absorbs rounding in the conversion from
    // millimetres.
    QVERIFY(moved >= padding + 15 / 25.4 - 1e-9);
    QCOMPARE(logo->top - (footer->top + footer->height), 2 / 25.4);
    QCOMPARE(p->find(QStringLiteral("Region1"))->height, region - moved);
    // Centred by the uncapped width. At 4000 x 100 that would put the left edge far outside the
    // page, and the 10 mm margin takes over.
    QCOMPARE(logo->left, std::max(0.3937, (p->width - pixels.width() * 15.0 / pixels.height() / 25.4) / 2));
    QCOMPARE(logo->fileName, m_dir.filePath(QStringLiteral("LOGO3.BMP")));

    // The logo is really printed at the foot of the page.
    const PageStream s = m_project->execute(QStringLiteral("rptTest"));
    int images = 0;
    // A component on the page is no proof that it is printed, so the finished page's items are
    // counted. Exactly one also rules out a doubled logo.
    for (const PageItem &it : s.pages[0].items)
        if (it.type == PageItem::Image && it.name == QLatin1String("Bitmap3"))
            ++images;
    QCOMPARE(images, 1);
}

void TestListUtils::preparingTwiceChangesNothingMore()
{
    m_settings.PrintYEndPadding = 10;
    LogoImage = picture(20, 20);
    // Covers both kinds of repetition. Preparing the same loaded page again must not take off the
    // 10 mm a second time, and closing and reopening must start from the project file's own
    // measures.
    for (int run = 0; run < 2; ++run) {
        m_project->open();
        PrepareReportPage(*m_project, QStringLiteral("rptTest.Page1"), m_kontext);
        PrepareReportPage(*m_project, QStringLiteral("rptTest.Page1"), m_kontext);
        QCOMPARE(m_project->findComponent(QStringLiteral("rptTest.Page1.Bitmap1"))->width, 1.2);
        QCOMPARE(m_project->findComponent(QStringLiteral("rptTest.Page1.Region1"))->height, 10.6 - 10 / 25.4);
        m_project->close();
    }
}

// The free header replaces the officials' band: its text, and the band's rules directly under
// it, so that the list goes on right below.
void TestListUtils::freeListHeader()
{
    // Four paragraphs, so the memo has to grow well beyond one line and push the rules below it
    // down.
    m_bewerb->disziplin[2].freier_listenkopf =
        QStringLiteral("<p><b>Jury</b></p><p>TD: M. Muster</p><p>Schiedsrichter: A. Beispiel</p><p>Wetter: sonnig</p>");
    PlaceFreierListenkopf(*m_project, QStringLiteral("rptTest"), QStringLiteral("Page1"), QStringLiteral("Band3"),
                          m_kontext);
    Component *band = m_project->findComponent(QStringLiteral("rptTest.Page1.Band3"));
    // The new memo and the two lines; the old heading text is gone.
    QCOMPARE(band->children().size(), size_t(3));
    QVERIFY(!band->find(QStringLiteral("txtAlt")));
    Component *memo = band->find(QStringLiteral("MemoFreierListenkopf"));
    QVERIFY(memo && memo->kind == Kind::Memo);
    QCOMPARE(memo->width, 7.4);
    QCOMPARE(memo->font.bold, 1);
    QCOMPARE(memo->font.size, 10.0);

    // Growing text gets its real height only when the report runs, so the distances are measured
    // on the printed page and not on the components.
    const PageStream s = m_project->execute(QStringLiteral("rptTest"));
    const Page &page = s.pages[0];
    QRectF text, oben, unten, verein;
    for (const PageItem &it : page.items) {
        if (it.name == QLatin1String("MemoFreierListenkopf"))
            text = it.rect;
        else if (it.name == QLatin1String("lnOben"))
            oben = it.rect;
        else if (it.name == QLatin1String("lnUnten"))
            unten = it.rect;
        else if (it.name == QLatin1String("txtVerein"))
            verein = it.rect;
    }
    QVERIFY(page.texts().join(QLatin1Char('|')).contains(QStringLiteral("Schiedsrichter: A. Beispiel")));
    // Used for the message of a failed check, showing the actual distance in inches.
    const auto gap = [](double a, double b) { return QString::number(b - a, 'f', 3); };
    QVERIFY2(oben.top() >= text.bottom() && oben.top() - text.bottom() < 0.15,
             qPrintable(gap(text.bottom(), oben.top())));
    // In the project the two lines lie 1.39 apart, with room for the officials between them. Now
    // they must follow each other within 0.1, and the column heading must start within 0.2 of the
    // lower one.
    QVERIFY2(unten.top() > oben.top() && unten.top() - oben.top() < 0.1, qPrintable(gap(oben.top(), unten.top())));
    QVERIFY2(verein.top() > unten.top() && verein.top() - unten.top() < 0.2,
             qPrintable(gap(unten.top(), verein.top())));

    // Missing parts are skipped.
    PlaceFreierListenkopf(*m_project, QStringLiteral("rptTest"), QStringLiteral("Page9"), QStringLiteral("Band3"),
                          m_kontext);
    // Here the page exists and only the band is missing; the call before names a missing page.
    // Both must return without touching anything.
    PlaceFreierListenkopf(*m_project, QStringLiteral("rptTest"), QStringLiteral("Page1"), QStringLiteral("BandX"),
                          m_kontext);
}

// Pictures and text measurement need a GUI application, so the variant without one will not do
// here.
QTEST_MAIN(TestListUtils)
#include "tst_listutils.moc"
