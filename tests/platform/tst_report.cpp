// The report engine: pagination, groups, page breaks, the connection protocol, changes during a
// run, late-bound parameters, label sheets, growing memos and damaged projects.
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportExpression.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace Rpt;

namespace {

// A list-backed connection that records every event it answers.
struct ListConnection : ReportConnection {
    // The callbacks capture this, so a ListConnection must stay where it was built: a copy's
    // callbacks would still read the first object's cursor and rows. Inside them the members cols,
    // rows and log are written with this->, because the constructor's parameters of the same names
    // hide them and cols and rows have been moved from by then.
    ListConnection(const QString &name, QStringList cols, QList<QVariantList> rows, QStringList *log = nullptr)
        : ReportConnection(name), cols(std::move(cols)), rows(std::move(rows)), log(log)
    {
        // Writes one log entry as connection name, dot, event, for example "cxnM.first". A null
        // log switches the recording off. The callbacks below hold a copy of this lambda, so it
        // may go out of scope with the constructor.
        auto note = [this](const QString &e) {
            if (this->log)
                this->log->append(this->name + QLatin1Char('.') + e);
        };
        // Declares each column as Text, and OnGetRow sends its values with writeText() to match. A
        // number in a row, such as the 0 or 1 of a page break column, therefore arrives as "0" or
        // "1".
        OnGetCols = [this, note](ColumnWriter &w) {
            note(QStringLiteral("cols"));
            for (const QString &c : this->cols)
                w.writeField(c, ColumnType::Text);
        };
        // A test that needs its own code at opening assigns OnOpen anew. That replaces this lambda
        // as a whole, so such a connection would no longer log "open".
        OnOpen = [note] { note(QStringLiteral("open")); };
        // Rewinding here, not in OnOpen, is what lets a detail view be read again for the next
        // master row, and a project be executed several times with the same connection.
        OnFirst = [this, note] {
            note(QStringLiteral("first"));
            cursor = 0;
        };
        // The row list is fetched anew for each question, so the answer follows the master's
        // current row when rowsFor is set. An empty list is at its end right after OnFirst, with
        // the cursor at 0.
        OnEOF = [this, note] {
            note(QStringLiteral("eof"));
            return cursor >= this->rowsNow().size();
        };
        // Expects cursor to stand on an existing row, which the engine makes sure of by asking
        // OnEOF first. The values are written as they come, without a comparison with cols, so
        // that a test can hand the engine a row that is too short or too long.
        OnGetRow = [this, note](RowWriter &w) {
            note(QStringLiteral("row"));
            // Runs before the row's values are fetched and written. What it changes in the project
            // is therefore in place while the engine is still reading this row, ahead of printing
            // it.
            if (beforeRow)
                beforeRow(cursor);
            // The list is kept in a local variable because rowsNow() returns by value: the loop
            // below runs over a reference into it, and a temporary list would be gone before the
            // first value is written.
            const QList<QVariantList> all = this->rowsNow();
            for (const QVariant &v : all[cursor])
                w.writeText(v.toString());
        };
        // Moves on without looking at the end of the list. The cursor may come to equal the number
        // of rows, which is the state OnEOF reports as the end.
        OnNext = [this, note] {
            note(QStringLiteral("next"));
            ++cursor;
        };
        // Logs the release and leaves the cursor alone; the next run rewinds through OnFirst.
        OnRestore = [note] { note(QStringLiteral("restore")); };
    }
    // A set rowsFor takes precedence over rows and is called at each use, from OnEOF as well as
    // from OnGetRow. It has to give the same answer as long as the master stands on the same row.
    QList<QVariantList> rowsNow() const { return rowsFor ? rowsFor() : rows; }

    QStringList cols;
    QList<QVariantList> rows;
    std::function<QList<QVariantList>()> rowsFor; // detail rows that follow the master
    // Called with the zero-based index of the row about to be written; left empty, nothing
    // happens.
    std::function<void(int)> beforeRow;
    // Not owned, and null when nothing is to be recorded. Two connections may share one list,
    // which then shows the order of events between them.
    QStringList *log;
    // Zero-based index of the current row. Tests read it from outside: a master's cursor decides
    // which detail rows exist, and a row can be refused by its index.
    int cursor = 0;
};

const char *kListProject = R"(<?xml version="1.0" encoding="UTF-8"?>
<reportproject version="1">
  <dataview name="dvA" connection="cxnA"/>
  <dataview name="dvB" connection="cxnB"/>
  <report name="rptListe">
    <page name="Page1" width="8.5" height="11" font="Arial" size="9">
      <region name="Region1" left="0.5" top="1" width="7.5" height="4.5">
        <band name="Titel" kind="title" height="1"><text name="txtTitel" width="3" height="0.3">Titel</text></band>
        <band name="Kopf" kind="pageheader" height="0.5"><text name="txtKopf" width="3" height="0.3">Kopf</text></band>
        <band name="Spalten" kind="header" controller="DetailA" repeat="true" height="0.5">
          <text name="txtSpalten" width="3" height="0.3">Spalten</text></band>
        <band name="Band1" kind="groupheader" controller="DetailA" groupkey="grpkrit" height="0.5">
          <datatext name="dtGruppe" field="&quot;Gruppe &quot; &amp; grpkrit" width="3" height="0.3"/></band>
        <band name="DetailA" kind="detail" dataview="dvA" height="0.5">
          <datatext name="dtName" field="name" width="3" height="0.3"/></band>
        <band name="Fuss1" kind="groupfooter" controller="DetailA" groupkey="grpkrit" height="0.5">
          <datatext name="dtSumme" field="'Summe ' &amp; grpkrit" width="3" height="0.3"/></band>
        <band name="DetailB" kind="detail" dataview="dvB" height="0.5">
          <datatext name="dtNameB" field="name" width="3" height="0.3"/></band>
        <band name="Ende" kind="summary" height="0.5">
          <datatext name="dtEnde" field="&quot;Ende &quot; &amp; Param.ANZAHL" width="3" height="0.3"/></band>
        <band name="Seitenfuss" kind="pagefooter" height="0.5">
          <datatext name="dtSeite" field="&quot;Seite &quot; &amp; Report.PageNum &amp; &quot; von &quot; &amp; Report.TotalPages" width="3" height="0.3"/></band>
      </region>
    </page>
  </report>
</reportproject>
)";

// Returns the path of the written file and replaces an earlier file of that name. A failure to
// open it ends the program through qFatal, since QVERIFY returns without a value and so cannot be
// used in a function that returns a QString.
QString writeProject(QTemporaryDir &dir, const QByteArray &xml, const QString &name = QStringLiteral("Test.rav"))
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write project");
    f.write(xml);
    return path;
}

// A project with one region and the given bands, fed by the views dvM and dvD.
QByteArray regionProject(const QString &bands, const QString &pageAttrs = QStringLiteral("width=\"8\" height=\"10\""))
{
    // The region starts at the page's corner, so positions on the page equal those in the region;
    // it is 6 in wide and 9 in high. Both texts go in through a single arg() call, which replaces
    // in one pass: a percent marker inside the bands is not taken for a placeholder. A view that
    // no band uses, such as dvD in many tests, needs no connection for the run.
    return QStringLiteral(R"(<reportproject version="1">
  <dataview name="dvM" connection="cxnM"/>
  <dataview name="dvD" connection="cxnD"/>
  <report name="rpt"><page name="Page1" %1>
    <region name="Region1" left="0" top="0" width="6" height="9">%2</region>
  </page></report>
</reportproject>)")
        .arg(pageAttrs, bands)
        .toUtf8();
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data is not a test of its own: it fills the table for the slot of the same name, which then
// runs once for each table row, even where the two are declared far apart, as with
// textFitsItsField.
class TestReport : public QObject {
    Q_OBJECT
private slots:
    void paginatesGroupsAndPerRowBreaks();
    void masterDetailFollowsProtocolOrder();
    void skippedRowsAreNotPrinted();
    void changeDuringRowAppliesFromThatRow();
    void parameterSetInOpenIsPrinted();
    void everyOpenStartsFromTheFile();
    void labelSheetFillsColumnsThenRows();
    void growingRichMemoPushesNextBand();
    void dataDrivenPageBreak();
    void groupHeadingsAtPageBreaks_data();
    void groupHeadingsAtPageBreaks();
    void expressions_data();
    void expressions();
    void damagedExpression_data();
    void damagedExpression();
    void damagedProject_data();
    void damagedProject();
    void runErrorsRestoreConnections();
    void rowOfOtherLengthThanItsColumnsRefused_data();
    void rowOfOtherLengthThanItsColumnsRefused();
    void findsComponentsByDottedName();
    void textFitsItsField_data();
    void groupKeysCompareAsTheSort();
    void nameShortensItsFirstNameFirst_data();
    void nameShortensItsFirstNameFirst();
    void lineOfEmptyValuesLeftOut();
    void blankRowsGiveUpTheirHeight_data();
    void blankRowsGiveUpTheirHeight();
    void continuedPagesRepeatTheListsHead();
    void closingBandKeepsTheLastRow_data();
    void closingBandKeepsTheLastRow();
    void textTakesTheRoomBesideIt();
    void pageNumbersPerGroup();
    void noHeadingForAnEmptyGroupKey();
    void textFitsItsField();

private:
    // One directory for the whole run, removed with the test object. Tests write their project
    // under names of their own, and a test driven by a table overwrites its file for each row, so
    // a project has to be opened right after it is written.
    QTemporaryDir m_dir;
};

// Runs kListProject with two groups of three rows, a forced break before b2 and a second list
// behind the first. The expected texts fix which band lands on which page, the positions further
// down fix where.
void TestReport::paginatesGroupsAndPerRowBreaks()
{
    ReportProject project;
    project.setProjectFile(writeProject(m_dir, kListProject));
    project.open();

    ListConnection a(
        QStringLiteral("cxnA"), {QStringLiteral("grpkrit"), QStringLiteral("name"), QStringLiteral("force")},
        {{"G1", "a1", 0}, {"G1", "a2", 0}, {"G1", "a3", 0}, {"G2", "b1", 0}, {"G2", "b2", 1}, {"G2", "b3", 0}});
    // The row writer switches the band's page break for each row, as the result lists do.
    a.beforeRow = [&](int i) {
        // Assigns false as well as true. The flag stays on the band until it is changed, so
        // setting it for b2 alone would give b3 a page of its own too.
        project.findComponent(QStringLiteral("rptListe.Page1.DetailA"))->startNewPage = a.rows[i][2].toInt() != 0;
    };
    ListConnection b(QStringLiteral("cxnB"), {QStringLiteral("name")}, {{"c1"}, {"c2"}});
    // Takes the place of the helper's own OnOpen. The value set here is printed by the summary at
    // the very end as "Ende 2", so the expression is evaluated when the band is printed.
    b.OnOpen = [&] { project.setParam(QStringLiteral("ANZAHL"), QStringLiteral("2")); };
    project.addConnection(&a);
    project.addConnection(&b);

    const PageStream s = project.execute(QStringLiteral("rptListe"));
    QCOMPARE(s.pageCount(), 3);
    // Title 1.0 and the five bands from Kopf to a2 at 0.5 come to 3.5 in of the 4.0 available. Row
    // a3 would still fit, but the footer of G1 behind it would not, which is why a3 is missing
    // here. "von 3" is known on page 1 already, so the total is filled in with the page count of
    // the finished run.
    QCOMPARE(s.pages[0].texts(), QStringList({"Titel", "Kopf", "Spalten", "Gruppe G1", "a1", "a2", "Seite 1 von 3"}));
    // The group footer that no longer fits takes its group's last row along and still names its
    // own group.
    QCOMPARE(s.pages[1].texts(),
             QStringList({"Kopf", "Spalten", "a3", "Summe G1", "Gruppe G2", "b1", "Seite 2 von 3"}));
    // The break before b2 comes from its force value 1, not from lack of room: page 2 has used 3.0
    // of its 4.0 in by then. Here the eight bands from Kopf to Ende take 4.0 in exactly, and a
    // band that fills the page to its last line still counts as fitting.
    QCOMPARE(s.pages[2].texts(),
             QStringList({"Kopf", "Spalten", "b2", "b3", "Summe G2", "c1", "c2", "Ende 2", "Seite 3 von 3"}));

    // Rows stand below each other at band height; the page footer sits at the region's foot.
    const auto rectOf = [&](int page, const QString &text) {
        // Finds the first item with exactly this text. A text that was not printed gives an empty
        // rectangle with its corner at 0,0, which matches none of the positions expected below.
        for (const PageItem &it : s.pages[page].items)
            if (it.text == text)
                return it.rect;
        return QRectF();
    };
    // Positions count from the page's corner, so the region's top of 1.0 in is included. From
    // there Titel takes 1.0, then Kopf, Spalten and the heading 0.5 each, which puts a1 at 3.5.
    // The footer stands at 1.0 + 4.5 - 0.5 = 5.0, although the rows end above it.
    QCOMPARE(rectOf(0, "Titel").top(), 1.0);
    QCOMPARE(rectOf(0, "a1").top(), 3.5);
    QCOMPARE(rectOf(0, "a2").top(), 4.0);
    QCOMPARE(rectOf(0, "a1").left(), 0.5);
    QCOMPARE(rectOf(0, "Seite 1 von 3").top(), 5.0);
    // Page 3 has no title, so only Kopf and Spalten stand above b2: 1.0 + 0.5 + 0.5.
    QCOMPARE(rectOf(2, "b2").top(), 2.0);
}

// A detail band with a master runs through its rows once per master row. Both connections write
// into one log, so the comparison covers the order of calls between them and not just the printed
// result.
void TestReport::masterDetailFollowsProtocolOrder()
{
    ReportProject project;
    project.setProjectFile(writeProject(m_dir, regionProject(QStringLiteral(R"(
      <band name="M" kind="detail" dataview="dvM" height="0.3"><datatext name="dtM" field="gruppe" width="2" height="0.2"/></band>
      <band name="D" kind="detail" dataview="dvD" master="M" height="0.3"><datatext name="dtD" field="name" width="2" height="0.2"/></band>
    )")),
                                        QStringLiteral("md.rav")));
    project.open();
    QStringList log;
    ListConnection m(QStringLiteral("cxnM"), {QStringLiteral("gruppe")}, {{"A"}, {"B"}}, &log);
    ListConnection d(QStringLiteral("cxnD"), {QStringLiteral("name")}, {}, &log);
    // The detail reads the master's current row, as the penalty page does.
    d.rowsFor = [&]() -> QList<QVariantList> {
        // Master row A has two detail rows and B has none, which covers the empty detail as well:
        // the engine asks for first and eof and goes straight back to the master.
        return m.cursor == 0 ? QList<QVariantList>{{"a1"}, {"a2"}} : QList<QVariantList>{};
    };
    project.addConnection(&m);
    project.addConnection(&d);
    const PageStream s = project.execute(QStringLiteral("rpt"));

    QCOMPARE(s.pages[0].texts(), QStringList({"A", "a1", "a2", "B"}));
    // Both views deliver their columns and are opened before the first row is read, and both are
    // released after the last one. In between, the detail is not opened again for the next master
    // row but rewound with first. The master's row is read before the detail's first, because the
    // detail depends on it, and eof is asked before each read.
    const QStringList expected = {
        "cxnM.cols", "cxnM.open", "cxnD.cols",  "cxnD.open", "cxnM.first", "cxnM.eof",  "cxnM.row",     "cxnD.first",
        "cxnD.eof",  "cxnD.row",  "cxnD.next",  "cxnD.eof",  "cxnD.row",   "cxnD.next", "cxnD.eof",     "cxnM.next",
        "cxnM.eof",  "cxnM.row",  "cxnD.first", "cxnD.eof",  "cxnM.next",  "cxnM.eof",  "cxnM.restore", "cxnD.restore",
    };
    QCOMPARE(log, expected);
}

void TestReport::skippedRowsAreNotPrinted()
{
    ReportProject project;
    project.setProjectFile(writeProject(m_dir, regionProject(QStringLiteral(R"(
      <band name="M" kind="detail" dataview="dvM" height="0.3"><datatext name="dtM" field="gruppe" width="2" height="0.2"/></band>
    )")),
                                        QStringLiteral("skip.rav")));
    project.open();
    QStringList log;
    ListConnection m(QStringLiteral("cxnM"), {QStringLiteral("gruppe")}, {{"A"}, {"B"}, {"C"}}, &log);
    // The helper leaves this callback unset, and rows are then accepted unasked. Here it refuses
    // index 1, the row B. It logs by itself, because the helper's note() is local to its
    // constructor. The comparison below skips the first three entries, which are cols, open and
    // first.
    m.OnValidateRow = [&] {
        log << QStringLiteral("cxnM.validate");
        return m.cursor != 1;
    };
    project.addConnection(&m);
    const PageStream s = project.execute(QStringLiteral("rpt"));
    QCOMPARE(s.pages[0].texts(), QStringList({"A", "C"}));
    // A refused row is neither read nor printed; the engine moves straight on.
    QCOMPARE(
        log.mid(3),
        QStringList({"cxnM.eof", "cxnM.validate", "cxnM.row", "cxnM.next", "cxnM.eof", "cxnM.validate", "cxnM.next",
                     "cxnM.eof", "cxnM.validate", "cxnM.row", "cxnM.next", "cxnM.eof", "cxnM.restore"}));
}

// Each of the four rows is a group of its own, so a heading is due before each one. The test fixes
// that a row is read before the heading above it is printed: a change made while reading row 3 has
// to reach that heading too.
void TestReport::changeDuringRowAppliesFromThatRow()
{
    ReportProject project;
    project.setProjectFile(writeProject(m_dir, regionProject(QStringLiteral(R"(
      <band name="Kopf" kind="groupheader" controller="M" groupkey="gruppe" height="0.3"><text name="txtKopf" width="2" height="0.2">Kopf</text></band>
      <band name="M" kind="detail" dataview="dvM" height="0.3">
        <datatext name="dtM" field="gruppe" width="2" height="0.2"/>
        <text name="txtMarke" left="3" width="1" height="0.2">alt</text>
      </band>
    )")),
                                        QStringLiteral("change.rav")));
    project.open();
    ListConnection m(QStringLiteral("cxnM"), {QStringLiteral("gruppe")}, {{"1"}, {"2"}, {"3"}, {"4"}});
    m.beforeRow = [&](int i) {
        // The change is made once, at the third row, and is not taken back, so row 4 prints "neu"
        // as well. The heading band stops printing with the group of row 3, which leaves the two
        // headings of rows 1 and 2.
        if (i == 2) {
            project.findComponent(QStringLiteral("rpt.Page1.txtMarke"))->text = QStringLiteral("neu");
            project.findComponent(QStringLiteral("rpt.Page1.Kopf"))->setEmptyBandStyle();
        }
    };
    project.addConnection(&m);
    const PageStream s = project.execute(QStringLiteral("rpt"));
    QCOMPARE(s.pages[0].textsOf(QStringLiteral("txtMarke")), QStringList({"alt", "alt", "neu", "neu"}));
    QCOMPARE(s.pages[0].textsOf(QStringLiteral("txtKopf")).size(), 2);
}

void TestReport::parameterSetInOpenIsPrinted()
{
    ReportProject project;
    project.setProjectFile(writeProject(m_dir, regionProject(QStringLiteral(R"(
      <band name="Titel" kind="title" height="0.3"><datatext name="dtSumme" field="Param.HDR3" width="2" height="0.2"/></band>
      <band name="M" kind="detail" dataview="dvM" height="0.3"><datatext name="dtM" field="gruppe" width="2" height="0.2"/></band>
    )")),
                                        QStringLiteral("param.rav")));
    project.open();
    project.setParam(QStringLiteral("HDR3"), QStringLiteral("vorher"));
    ListConnection m(QStringLiteral("cxnM"), {QStringLiteral("gruppe")}, {{"A"}});
    // The title is the first band on the page and still shows the value set here, since the views
    // are opened before anything is printed. The name is written hdr3 here and HDR3 in the field
    // and in the first call: parameter names do not depend on case.
    m.OnOpen = [&] { project.setParam(QStringLiteral("hdr3"), QStringLiteral("123,50")); };
    project.addConnection(&m);
    const PageStream s = project.execute(QStringLiteral("rpt"));
    QCOMPARE(s.pages[0].texts(), QStringList({"123,50", "A"}));
}

// Changes a text, removes a band, shortens the region and sets a parameter, then closes and opens
// again. None of it may survive, because the caller's changes are meant for one run while the file
// describes the list.
void TestReport::everyOpenStartsFromTheFile()
{
    ReportProject project;
    project.setProjectFile(writeProject(m_dir, kListProject, QStringLiteral("fresh.rav")));
    project.open();
    project.setParam(QStringLiteral("ANZAHL"), QStringLiteral("7"));
    Component *titel = project.findComponent(QStringLiteral("rptListe.Page1.txtTitel"));
    QVERIFY(titel);
    titel->text = QStringLiteral("geändert");
    QVERIFY(project.removeComponent(project.findComponent(QStringLiteral("rptListe.Page1.Kopf"))));
    project.findComponent(QStringLiteral("rptListe.Page1.Region1"))->height -= 1;
    project.close();

    project.open();
    // The components are looked up again after the second open, as the earlier pointers belong to
    // the tree that was closed. The region is back at 4.5 in after having been cut to 3.5.
    QCOMPARE(project.findComponent(QStringLiteral("rptListe.Page1.txtTitel"))->text, QStringLiteral("Titel"));
    QVERIFY(project.findComponent(QStringLiteral("rptListe.Page1.Kopf")));
    QCOMPARE(project.findComponent(QStringLiteral("rptListe.Page1.Region1"))->height, 4.5);
    // Parameters go with the close as well. One that is not set reads as an empty string and
    // raises no error.
    QCOMPARE(project.getParam(QStringLiteral("ANZAHL")), QString());
}

// The region's 6 in are divided into three columns of 2 in, and two rows of 4 in fit into its 9
// in. That makes six labels a sheet, so the seventh opens the second. The 1 in left at the bottom
// is not used for a label.
void TestReport::labelSheetFillsColumnsThenRows()
{
    ReportProject project;
    project.setProjectFile(writeProject(m_dir, regionProject(QStringLiteral(R"(
      <band name="Etikett" kind="detail" dataview="dvM" columns="3" height="4">
        <datatext name="dtM" field="gruppe" left="0.1" top="0.1" width="1.5" height="0.2"/></band>
    )")),
                                        QStringLiteral("labels.rav")));
    project.open();
    QList<QVariantList> rows;
    for (int i = 1; i <= 7; ++i)
        rows.append({QString::number(i)});
    ListConnection m(QStringLiteral("cxnM"), {QStringLiteral("gruppe")}, rows);
    project.addConnection(&m);
    const PageStream s = project.execute(QStringLiteral("rpt"));
    QCOMPARE(s.pageCount(), 2);
    QCOMPARE(s.pages[0].texts(), QStringList({"1", "2", "3", "4", "5", "6"}));
    QCOMPARE(s.pages[1].texts(), QStringList({"7"}));
    const auto &items = s.pages[0].items;
    // Labels run from left to right and then down. The column adds 0, 2 or 4 in to the field's own
    // 0.1, and the fourth label starts the second row at 4.0 + 0.1.
    QCOMPARE(items[0].rect.topLeft(), QPointF(0.1, 0.1));
    QCOMPARE(items[1].rect.topLeft(), QPointF(2.1, 0.1));
    QCOMPARE(items[2].rect.topLeft(), QPointF(4.1, 0.1));
    QCOMPARE(items[3].rect.topLeft(), QPointF(0.1, 4.1));
}

void TestReport::growingRichMemoPushesNextBand()
{
    ReportProject project;
    project.setProjectFile(writeProject(m_dir, regionProject(QStringLiteral(R"(
      <band name="Band3" kind="title" height="0.2"><memo name="Memo1" width="3" height="0.2" cangrow="true"/></band>
      <band name="Danach" kind="title" height="0.3"><text name="txtDanach" width="2" height="0.2">danach</text></band>
    )")),
                                        QStringLiteral("memo.rav")));
    project.open();
    // The memo has no field expression; its text is set on the component after the open, as
    // markup, and comes out as a RichText item. Without a band that reads a view, the run needs no
    // connection.
    project.findComponent(QStringLiteral("rpt.Page1.Memo1"))->text = QStringLiteral(
        "<p><b>Jury</b></p><p>Schiedsrichter: M. Muster</p><p>Kurs: A. Beispiel</p><p>Wetter: sonnig</p>");
    const PageStream s = project.execute(QStringLiteral("rpt"));
    const Page &p = s.pages[0];
    QCOMPARE(p.items.size(), 2);
    QCOMPARE(p.items[0].type, PageItem::RichText);
    QVERIFY(p.texts()[0].contains(QStringLiteral("Schiedsrichter: M. Muster")));
    // Four lines of 10 pt need far more than the designed 0.2 inch.
    QVERIFY2(p.items[0].rect.height() > 0.6, qPrintable(QString::number(p.items[0].rect.height())));
    // The band grows together with its memo, so the next one starts where the memo ends and not at
    // the designed 0.2 in.
    QCOMPARE(p.items[1].rect.top(), p.items[0].rect.bottom());
}

// The break is named in the project through newpagefield and decided by the row's own value,
// without a callback. "1" breaks before the row, "0" and an empty value do not. Row 1 carries a
// "1" too, but it already stands at the top of a page, so the four rows give two pages of two.
void TestReport::dataDrivenPageBreak()
{
    ReportProject project;
    project.setProjectFile(writeProject(m_dir, regionProject(QStringLiteral(R"(
      <band name="M" kind="detail" dataview="dvM" newpagefield="forcepage" height="0.3"><datatext name="dtM" field="gruppe" width="2" height="0.2"/></band>
    )")),
                                        QStringLiteral("force.rav")));
    project.open();
    ListConnection m(QStringLiteral("cxnM"), {QStringLiteral("gruppe"), QStringLiteral("forcepage")},
                     {{"1", "1"}, {"2", "0"}, {"3", "1"}, {"4", ""}});
    project.addConnection(&m);
    const PageStream s = project.execute(QStringLiteral("rpt"));
    // The first row never leaves an empty page behind.
    QCOMPARE(s.pageCount(), 2);
    QCOMPARE(s.pages[0].texts(), QStringList({"1", "2"}));
    QCOMPARE(s.pages[1].texts(), QStringList({"3", "4"}));
}

namespace {

// The ways a group heading can meet a page break. Apart from Once, they repeat the heading on
// pages that continue a group. RepeatedWithFooter adds a group footer, OwnPage lets the heading
// band start a page for each group, and FirstRowBreaks asks for the break from the data of the
// group's first row.
enum class Headings { Once, Repeated, RepeatedWithFooter, OwnPage, FirstRowBreaks };

// Page header, repeated column heads, the group heading, one row and the page footer, each half an
// inch; the region's height decides where the pages break.
QByteArray groupProject(double regionHeight, Headings h)
{
    // OwnPage and FirstRowBreaks count as repeated too, since a group that starts a page can still
    // run on to the next. The test derives its own flag the same way, and the two have to agree.
    const bool repeat = h != Headings::Once;
    const QString footer = h == Headings::RepeatedWithFooter
        ? QStringLiteral(R"(<band name="F" kind="groupfooter" controller="M" groupkey="grp" height="0.5">
                                  <datatext name="dtSumme" field="'Summe ' &amp; grp" width="2" height="0.2"/></band>)")
        : QString();
    // Each arg() in the chain replaces the lowest marker left, so the calls stand in the order %1
    // to %5. The footer goes in last, after which its text is not searched again. Numbers are
    // written with a decimal point whatever the locale, as the project format demands. The row
    // band names brk in all variants; the data decide whether it breaks.
    return QStringLiteral(R"(<reportproject version="1">
  <dataview name="dvM" connection="cxnM"/>
  <report name="rpt"><page name="Page1" width="8" height="%1">
    <region name="Region1" left="0" top="0" width="6" height="%2">
      <band name="Kopf" kind="pageheader" height="0.5"><text name="txtKopf" width="2" height="0.2">Kopf</text></band>
      <band name="Spalten" kind="header" controller="M" repeat="true" height="0.5">
        <text name="txtSpalten" width="2" height="0.2">Spalten</text></band>
      <band name="G" kind="groupheader" controller="M" groupkey="grp" repeat="%3" startnewpage="%4" height="0.5">
        <datatext name="dtGruppe" field="grp" width="2" height="0.2"/></band>
      <band name="M" kind="detail" dataview="dvM" newpagefield="brk" height="0.5">
        <datatext name="dtName" field="name" width="2" height="0.2"/></band>
      %5
      <band name="Fuss" kind="pagefooter" height="0.5"><text name="txtFuss" width="2" height="0.2">Fuss</text></band>
    </region>
  </page></report>
</reportproject>)")
        .arg(regionHeight + 1)
        .arg(regionHeight)
        .arg(repeat ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(h == Headings::OwnPage ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(footer)
        .toUtf8();
}

} // namespace

// Makes the enum usable as a column type of a test table. The macro specialises a template of Qt,
// so it has to stand outside the unnamed namespace and ahead of the functions that use the type.
Q_DECLARE_METATYPE(Headings)

void TestReport::groupHeadingsAtPageBreaks_data()
{
    QTest::addColumn<int>("groups");
    QTest::addColumn<int>("rowsPerGroup");
    QTest::addColumn<double>("regionHeight");
    QTest::addColumn<Headings>("headings");

    // Five variants, two numbers of groups, three group sizes and five region heights make 150
    // runs. Page header, column heads and page footer take 1.5 in of the region: at 3.0 in this
    // leaves room for three bands of 0.5, at 5.0 in for seven.
    const std::pair<Headings, const char *> variants[] = {
        {Headings::Once, "once"},
        {Headings::Repeated, "repeated"},
        {Headings::RepeatedWithFooter, "repeated, group footer"},
        {Headings::OwnPage, "each group on a new page"},
        {Headings::FirstRowBreaks, "first row of a group breaks the page"},
    };
    // Half-inch bands: between three and seven on a page, so that groups of two to four bands
    // start at every place of a page, on its first line and on its last.
    for (const auto &[h, name] : variants)
        for (int groups : {1, 4})
            for (int rows : {1, 2, 3})
                for (double height : {3.0, 3.5, 4.0, 4.5, 5.0})
                    QTest::addRow("%s: %d groups of %d, region %.1f in", name, groups, rows, height)
                        << groups << rows << height << h;
}

// Every heading stands once on a page and above a row of its group; a repeated heading opens
// every page its group continues on.
void TestReport::groupHeadingsAtPageBreaks()
{
    QFETCH(int, groups);
    QFETCH(int, rowsPerGroup);
    QFETCH(double, regionHeight);
    QFETCH(Headings, headings);

    ReportProject project;
    project.setProjectFile(writeProject(m_dir, groupProject(regionHeight, headings), QStringLiteral("groups.rav")));
    project.open();
    QList<QVariantList> rows;
    QStringList expectedRows;
    for (int g = 1; g <= groups; ++g)
        for (int r = 1; r <= rowsPerGroup; ++r) {
            // A name such as "G2.3" carries its group in front of the dot, so a printed row can be
            // traced back to its group without the data. The third value asks for a page break on
            // the first row of a group, and only in the FirstRowBreaks variant.
            const QString name = QStringLiteral("G%1.%2").arg(g).arg(r);
            rows.append({QStringLiteral("G%1").arg(g), name, headings == Headings::FirstRowBreaks && r == 1 ? 1 : 0});
            expectedRows << name;
        }
    ListConnection m(QStringLiteral("cxnM"), {QStringLiteral("grp"), QStringLiteral("name"), QStringLiteral("brk")},
                     rows);
    project.addConnection(&m);
    const PageStream s = project.execute(QStringLiteral("rpt"));

    const bool repeated = headings != Headings::Once;
    QStringList printedRows;
    int headingCount = 0;
    for (int p = 0; p < s.pageCount(); ++p) {
        // (kind, group) in print order: H heading, R row, F footer.
        QList<std::pair<char, QString>> body;
        // Reduces the page to its headings, rows and footers, each with the group it belongs to. A
        // row gives its text up to the dot, "G2.3" becoming "G2"; a footer gives what follows the
        // six characters of "Summe ". Page header, column heads and page footer are left out of
        // this list.
        for (const PageItem &it : s.pages[p].items) {
            if (it.name == QLatin1String("dtGruppe"))
                body.append({'H', it.text});
            else if (it.name == QLatin1String("dtName"))
                body.append({'R', it.text.section(QLatin1Char('.'), 0, 0)});
            else if (it.name == QLatin1String("dtSumme"))
                body.append({'F', it.text.mid(6)});
            if (it.name == QLatin1String("dtName"))
                printedRows << it.text;
        }
        const QString where = QStringLiteral("page %1: %2").arg(p + 1).arg(s.pages[p].texts().join(QLatin1Char('|')));
        // Starts empty on each page, because a repeated heading is allowed once per page and not
        // once per list.
        QSet<QString> headed;
        for (int i = 0; i < body.size(); ++i) {
            const auto &[kind, group] = body[i];
            if (kind == 'H') {
                ++headingCount;
                QVERIFY2(!headed.contains(group), qPrintable(QStringLiteral("heading twice, ") + where));
                headed.insert(group);
                // The row may stand anywhere further down the page but must belong to the same
                // group. A group footer does not count, so a heading followed by nothing but its
                // footer fails.
                bool rowBelow = false;
                for (int j = i + 1; j < body.size() && !rowBelow; ++j)
                    rowBelow = body[j].first == 'R' && body[j].second == group;
                QVERIFY2(rowBelow, qPrintable(QStringLiteral("heading without a row below it, ") + where));
            } else if (kind == 'R' && repeated) {
                // Headings are entered as the loop goes down the page, so this also demands that
                // the heading stands above the row and not merely on the same page.
                QVERIFY2(headed.contains(group), qPrintable(QStringLiteral("row without its heading, ") + where));
            }
        }
    }
    // Compares the rows across the page breaks: a row lost, printed twice or moved ahead of
    // another at a break shows up here. The number of headings is fixed just for Once, since a
    // repeated heading appears as often as its group has pages.
    QCOMPARE(printedRows, expectedRows);
    if (!repeated)
        QCOMPARE(headingCount, groups);
}

namespace {
// Answers each kind of name in its own brackets, so that the result shows which lookup the
// expression used: <X> for a parameter, [x] for a column, [view:x] for a column of a named view
// and {x} for a value of the engine. LEER, BLANK and CRLF stand apart, because the tests need a
// parameter that is empty, one that is a single blank and one that is a line break.
struct MapResolver : FieldResolver {
    QString param(const QString &n) const override
    {
        if (n == QLatin1String("LEER"))
            return QString();
        if (n == QLatin1String("BLANK"))
            return QStringLiteral(" ");
        return n == QLatin1String("CRLF") ? QStringLiteral("\r\n") : QStringLiteral("<%1>").arg(n);
    }
    // An empty view name means that the expression gave the column without a view, as in
    // "nachname".
    QString column(const QString &v, const QString &n) const override
    {
        return v.isEmpty() ? QStringLiteral("[%1]").arg(n) : QStringLiteral("[%1:%2]").arg(v, n);
    }
    QString engineValue(const QString &n) const override { return QStringLiteral("{%1}").arg(n); }
};
} // namespace

void TestReport::expressions_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("expected");
    QTest::newRow("column") << "nachname"
                            << "[nachname]";
    QTest::newRow("param") << "Param.BEWERBSBEZEICHNUNG"
                           << "<BEWERBSBEZEICHNUNG>";
    QTest::newRow("switched-off column") << "\"..................\""
                                         << "..................";
    QTest::newRow("empty literal") << "\"\""
                                   << "";
    QTest::newRow("empty") << ""
                           << "";
    // & and + both join texts, and blanks around them do not reach the result.
    QTest::newRow("concatenation") << "nachname & \", \" + vorname"
                                   << "[nachname], [vorname]";
    QTest::newRow("line break") << "Param.A & Param.CRLF & Param.B"
                                << "<A>\r\n<B>";
    // A literal may stand in single or double quotes, and its own quote character is doubled
    // inside it: 'it''s' gives it's and "a ""b""" gives a "b". The join adds no blank between the
    // two.
    QTest::newRow("doubled quote") << "'it''s' & \"a \"\"b\"\"\""
                                   << "it'sa \"b\"";
    QTest::newRow("view column") << "dvTeilnehmer.verein"
                                 << "[dvTeilnehmer:verein]";
    QTest::newRow("page number") << "Report.PageNum"
                                 << "{PageNum}";
    // Square brackets mark a part that is printed when a value in it is not empty. The captions
    // inside do not count as values, so with Param.LEER in the next row caption and unit vanish
    // together.
    QTest::newRow("part with its value") << "\"Wetter: \" & Param.W & [\"   Schnee: \" & Param.S & \" cm\"]"
                                         << "Wetter: <W>   Schnee: <S> cm";
    QTest::newRow("part without its value") << "\"Wetter: \" & Param.W & [\"   Schnee: \" & Param.LEER & \" cm\"]"
                                            << "Wetter: <W>";
    // The first and third part have no value and are dropped. The second would begin with the
    // three blanks that set it off from a part before it; at the start of the line they are taken
    // away.
    QTest::newRow("left-out part at the start")
        << "[\"Wetter: \" & Param.LEER] & [\"   Schnee: \" & Param.S] & [\"   Ziel: \" & Param.LEER]"
        << "Schnee: <S>";
    // A value of nothing but blanks counts as empty, so the part around Param.BLANK goes, while
    // the one with the column stays.
    QTest::newRow("a blank is no value") << "[\"Ziel: \" & Param.BLANK] & [\"Start: \" & nachname]"
                                         << "Start: [nachname]";
    QTest::newRow("no part has a value") << "[\"Teilnehmer: \" & Param.LEER] & [\"  klassiert: \" & Param.LEER]"
                                         << "";
}

void TestReport::damagedExpression_data()
{
    // These expressions are refused while they are parsed, before any value is looked up. Parts
    // cannot be nested, must contain something, and need a join to what stands beside them.
    QTest::addColumn<QString>("expr");
    QTest::newRow("part not closed") << "[\"Ziel: \" & Param.Z";
    QTest::newRow("part in a part") << "[\"a\" & [Param.Z]]";
    QTest::newRow("empty part") << "\"a\" & []";
    QTest::newRow("part without a join") << "\"a\" [Param.Z]";
}

void TestReport::damagedExpression()
{
    QFETCH(QString, expr);
    QVERIFY_THROWS_EXCEPTION(EReportError, ParseExpression(expr));
}

void TestReport::expressions()
{
    QFETCH(QString, expr);
    QFETCH(QString, expected);
    QCOMPARE(EvaluateExpression(ParseExpression(expr), MapResolver()), expected);
}

void TestReport::damagedProject_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("reason");
    // The length is given because the bytes contain zeros, at which the array would otherwise end.
    // The second column is a piece of the German message, not the whole of it; "Zeile" stands for
    // an error of the XML reader, which names the line.
    QTest::newRow("not xml") << QByteArray("\x89PNG\r\n\x1a\n\0\0garbage", 16) << "Zeile";
    QTest::newRow("empty") << QByteArray() << "kein Reportprojekt";
    QTest::newRow("other root") << QByteArray("<html><body/></html>") << "kein Reportprojekt";
    QTest::newRow("cut off") << QByteArray("<reportproject version=\"1\"><report name=\"r\"><page name=\"P\">")
                             << "Zeile";
    QTest::newRow("unknown element") << regionProject("<band name=\"B\"><table/></band>") << "<table>";
    // An attribute the reader does not know is refused and named, not passed over; a misspelt
    // height would otherwise leave the band silently at its default.
    QTest::newRow("unknown attribute") << regionProject("<band name=\"B\" hieght=\"1\"/>") << "hieght";
    QTest::newRow("bad number") << regionProject("<band name=\"B\" height=\"1,5\"/>") << "1,5";
    QTest::newRow("unknown view") << regionProject("<band name=\"B\" kind=\"detail\" dataview=\"dvX\"/>") << "dvX";
    QTest::newRow("bad controller") << regionProject("<band name=\"H\" kind=\"header\" controller=\"Nix\"/>") << "Nix";
    // Names are compared without regard to case, so B and b clash within the page.
    QTest::newRow("duplicate name") << regionProject("<band name=\"B\"/><band name=\"b\"/>") << "doppelt";
    QTest::newRow("group without key") << regionProject(
        "<band name=\"M\" kind=\"detail\" dataview=\"dvM\"/><band name=\"G\" kind=\"groupheader\" controller=\"M\"/>")
                                       << "groupkey";
    QTest::newRow("unknown page") << QByteArray(
        "<reportproject version=\"1\"><report name=\"r\"><pageref name=\"Zuschlag\"/></report></reportproject>")
                                  << "Zuschlag";
    QTest::newRow("newer version") << QByteArray("<reportproject version=\"9\"/>") << "Version 9";
}

void TestReport::damagedProject()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, reason);
    ReportProject project;
    project.setProjectFile(writeProject(m_dir, xml, QStringLiteral("damaged.rav")));
    try {
        project.open();
        QFAIL("a damaged project was accepted");
    } catch (const EReportError &e) {
        QVERIFY2(e.text().contains(reason), qPrintable(e.text()));
    }
    // Checked for each damaged file: an open that throws leaves the project closed, without half
    // of a tree in it.
    QVERIFY(!project.isOpen());
}

void TestReport::runErrorsRestoreConnections()
{
    ReportProject project;
    project.setProjectFile(writeProject(m_dir, regionProject(QStringLiteral(R"(
      <band name="M" kind="detail" dataview="dvM" height="0.3"><datatext name="dtM" field="gruppe &amp;" width="2" height="0.2"/></band>
    )")),
                                        QStringLiteral("error.rav")));
    // The field ends in a join with nothing behind it, and yet the project opens. Field
    // expressions are looked at in the run, which is what lets the last step below fail with the
    // connection already open.
    project.open();
    QVERIFY_THROWS_EXCEPTION(EReportError, project.execute(QStringLiteral("rptFehlt")));
    // A missing connection is named.
    try {
        // The project stays usable after a refused run: the same object is executed three times,
        // each time stopped by another error, and the connection is added between the second and
        // the third.
        project.execute(QStringLiteral("rpt"));
        QFAIL("ran without its connection");
    } catch (const EReportError &e) {
        QVERIFY2(e.text().contains(QStringLiteral("cxnM")), qPrintable(e.text()));
    }
    QStringList log;
    ListConnection m(QStringLiteral("cxnM"), {QStringLiteral("gruppe")}, {{"A"}}, &log);
    project.addConnection(&m);
    // A broken field expression stops the run, and the opened connection is still released.
    QVERIFY_THROWS_EXCEPTION(EReportError, project.execute(QStringLiteral("rpt")));
    // The last event being restore shows that the release happens on the way out through the
    // exception too. Without it a data source would stay tied to a report that has ended.
    QCOMPARE(log.last(), QStringLiteral("cxnM.restore"));
    QVERIFY(!project.isRunning());
}

void TestReport::rowOfOtherLengthThanItsColumnsRefused_data()
{
    // "A|x|z" stands for a row of three values against two declared columns. The error column
    // holds a part of the message, with the number found and the number expected.
    QTest::addColumn<QStringList>("rows"); // values of a row separated by "|"; "" a row without values
    QTest::addColumn<QString>("error");    // empty: the run prints
    QTest::newRow("as declared") << QStringList{"A|x", "B|y"} << QString();
    QTest::newRow("a later row short") << QStringList{"A|x", "B"} << "mit 1 statt 2 Werten";
    QTest::newRow("one value more") << QStringList{"A|x|z"} << "mit 3 statt 2 Werten";
    QTest::newRow("no value") << QStringList{""} << "mit 0 statt 2 Werten";
}

void TestReport::rowOfOtherLengthThanItsColumnsRefused()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, error);
    ReportProject project;
    project.setProjectFile(writeProject(m_dir, regionProject(QStringLiteral(R"(
      <band name="M" kind="detail" dataview="dvM" height="0.3"><datatext name="dtM" field="name" width="2" height="0.2"/></band>
    )")),
                                        QStringLiteral("rowlength.rav")));
    project.open();
    QList<QVariantList> werte;
    for (const QString &r : rows) {
        QVariantList v;
        // SkipEmptyParts turns "" into a row without values. Keeping empty parts would give one
        // empty value, and the case "mit 0 statt 2 Werten" could not be written.
        for (const QString &x : r.split(u'|', Qt::SkipEmptyParts))
            v << x;
        werte << v;
    }
    QStringList log;
    ListConnection m(QStringLiteral("cxnM"), {QStringLiteral("gruppe"), QStringLiteral("name")}, werte, &log);
    project.addConnection(&m);
    if (error.isEmpty()) {
        QCOMPARE(project.execute(QStringLiteral("rpt")).pages[0].texts(), QStringList({"x", "y"}));
        return;
    }
    try {
        project.execute(QStringLiteral("rpt"));
        QFAIL("a row of another length was printed");
    } catch (const EReportError &e) {
        // The message has to name the connection in quotes and give both counts, so that the
        // faulty source can be found. A short second row stops the run as well, although the first
        // was fine: the length is checked row by row.
        QVERIFY2(e.text().contains(QStringLiteral("\"cxnM\"")) && e.text().contains(error), qPrintable(e.text()));
    }
    QCOMPARE(log.last(), QStringLiteral("cxnM.restore"));
    QVERIFY(!project.isRunning());
}

void TestReport::findsComponentsByDottedName()
{
    ReportProject project;
    project.setProjectFile(writeProject(m_dir, R"(<reportproject version="1">
      <report name="rptNenngeld">
        <page name="Page1"><region name="Region1" width="6" height="9"><band name="Band1"><text name="Text2">x</text></band></region></page>
        <page name="Page2"><text name="Text2">y</text></page>
      </report>
      <page name="Zuschlag"><text name="Text9">z</text></page>
    </reportproject>)",
                                        QStringLiteral("names.rav")));
    project.open();
    // Both pages hold a Text2, and the page in the dotted name tells them apart. Region and band
    // are left out of the name, although the Text2 of Page1 lies inside both.
    QCOMPARE(project.findComponent(QStringLiteral("rptNenngeld.Page2.Text2"))->text, QStringLiteral("y"));
    QCOMPARE(project.findComponent(QStringLiteral("rptNenngeld.Page1.Text2"))->text, QStringLiteral("x"));
    Component *page1 = project.findPage(QStringLiteral("rptNenngeld.Page1"));
    QVERIFY(page1 && page1->kind == Kind::Page);
    QCOMPARE(project.findComponent(page1, QStringLiteral("Band1"))->kind, Kind::Band);
    // A name that leads nowhere, whether at the component or already at the report, gives a null
    // pointer and no exception.
    QVERIFY(!project.findComponent(QStringLiteral("rptNenngeld.Page1.Fehlt")));
    QVERIFY(!project.findComponent(QStringLiteral("rptFehlt.Page1")));
    // Zuschlag stands outside the report in the file and is appended behind its own pages. A page
    // without rows to print gives one sheet, so the run has 3 pages, the attached one last.
    QVERIFY(project.attachPage(QStringLiteral("rptNenngeld"), QStringLiteral("Zuschlag")));
    const PageStream s = project.execute(QStringLiteral("rptNenngeld"));
    QCOMPARE(s.pageCount(), 3);
    QCOMPARE(s.pages[2].texts(), QStringList({"z"}));
}

// What becomes of a text in its field: set at the designed size, set smaller but no smaller than
// kFitFloor times that size, broken into lines where the field is tall enough, or shortened at its
// end and set at that smallest size.
enum class Fit { AsIs, Shrunk, Wrapped, Cut };
Q_DECLARE_METATYPE(Fit)

void TestReport::textFitsItsField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<Fit>("fit");
    const QString longName = QStringLiteral("Maximilian AIR-SCHWARZENBACHER VON UND ZU HOHENSTEIN");
    const QString twoWords = QStringLiteral("Bezirkscup Riesentorlauf und Jugendcup");
    const QString word = QStringLiteral("Donaudampfschifffahrtsgesellschaftskapitän");
    for (const char *align : {"left", "center", "right"}) {
        // The alignment has to be the last word of the row's name, because the test reads it from
        // there and not from a column.
        auto row = [&](const char *what) { return QByteArray(what) + " " + align; };
        QTest::newRow(row("fits")) << twoWords << 4.0 << 0.2 << Fit::AsIs;
        QTest::newRow(row("a little too wide")) << twoWords << 2.4 << 0.2 << Fit::Shrunk;
        QTest::newRow(row("wraps in a tall field")) << longName << 2.0 << 0.45 << Fit::Wrapped;
        QTest::newRow(row("cut in a low field")) << longName << 2.0 << 0.2 << Fit::Cut;
        // The field is tall enough for two lines, but a single word offers no place to break, so
        // it is cut where the long name in the same height wraps.
        QTest::newRow(row("one long word")) << word << 1.2 << 0.45 << Fit::Cut;
        // Fifty dots run far past the field and still count as fitting: they are filling, so the
        // name keeps its designed size and the surplus dots are dropped.
        QTest::newRow(row("fill dots")) << QStringLiteral("Muster Max") + QString(50, QLatin1Char('.')) << 1.5 << 0.2
                                        << Fit::AsIs;
    }
}

// The field is drawn and its ink looked at: a text that runs over shows outside the field, one
// cut at its start lacks its first letters.
void TestReport::textFitsItsField()
{
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(Fit, fit);
    const QString align = QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(' '), -1);
    // The line of no width stands at the field's right edge, 1 + width, so that the text finds no
    // free room beside it to spread into. It is white, so the search for dark pixels further down
    // does not see it. %2 occurs twice and gives field and line the same height.
    const QByteArray xml = regionProject(QStringLiteral(R"(
      <band name="B" kind="title" height="1">
        <datatext name="dt" field="Param.T" left="1" top="0.2" width="%1" height="%2" size="10" align="%3"
                  truncate="true"/>
        <line name="lnRechts" left="%4" top="0.2" width="0" height="%2" color="#ffffff"/></band>)")
                                             .arg(width)
                                             .arg(height)
                                             .arg(align)
                                             .arg(1 + width));
    ReportProject project;
    project.setProjectFile(writeProject(m_dir, xml, QStringLiteral("fit.rav")));
    project.open();
    project.setParam(QStringLiteral("T"), text);
    const PageStream s = project.execute(QStringLiteral("rpt"));
    QCOMPARE(s.pages[0].items.size(), 2);
    const PageItem &it = s.pages[0].items[0];
    // Takes the text up to the first run of ten dots: "Muster Max" for the filled row, the whole
    // text for the others. The check below on the first four letters then makes sure that whatever
    // is dropped is dropped at the end.
    const QString body = text.section(QStringLiteral(".........."), 0, 0);
    QVERIFY2(it.text.startsWith(body.left(4)), qPrintable(it.text));
    switch (fit) {
    case Fit::AsIs:
        QCOMPARE(it.fontSize, 10.0);
        QVERIFY(it.text.startsWith(body));
        break;
    case Fit::Shrunk:
        QCOMPARE(it.text, text);
        QVERIFY2(it.fontSize < 10 && it.fontSize >= 10 * kFitFloor, qPrintable(QString::number(it.fontSize)));
        QVERIFY(!(it.flags & PageItem::Wrap));
        break;
    case Fit::Wrapped:
        QCOMPARE(it.text, text);
        QVERIFY(it.flags & PageItem::Wrap);
        break;
    case Fit::Cut:
        QVERIFY2(text.startsWith(it.text) && it.text.size() < text.size(), qPrintable(it.text));
        QCOMPARE(it.fontSize, 10 * kFitFloor);
        break;
    }
    // A text set smaller stands on the baseline the designed size has, not at the field's top.
    if (!(it.flags & PageItem::Wrap)) {
        // Height of the font above its baseline in inches: the metrics come in pixels of the
        // measuring device and are divided by its resolution. With ascents of, say, 0.12 in at 10
        // points and 0.09 in at the smaller size, the item has to start at 0.23 instead of 0.2 to
        // keep the baseline.
        const auto ascent = [&](double size) {
            return QFontMetricsF(MakeFont(it.fontFamily, size, it.fontStyle), MeasureDevice()).ascent() / kMeasureDpi;
        };
        QVERIFY2(std::abs(it.rect.top() + ascent(it.fontSize) - (0.2 + ascent(10))) < 1e-6,
                 qPrintable(QStringLiteral("baseline %1 in, designed %2 in")
                                .arg(it.rect.top() + ascent(it.fontSize))
                                .arg(0.2 + ascent(10))));
    }

    const double dpi = 200;
    // The image covers 8 by 3 in at 200 dots per inch, 1600 by 600 pixels; the field lies in its
    // upper part. The dots per metre are set to match, 200 / 0.0254, since fonts given in points
    // take their size from the resolution of the device they are drawn on.
    QImage img(int(8 * dpi), int(3 * dpi), QImage::Format_RGB32);
    img.setDotsPerMeterX(int(dpi / 0.0254));
    img.setDotsPerMeterY(int(dpi / 0.0254));
    img.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter p(&img);
        PaintPage(p, s, 0, dpi);
    }
    QRect ink;
    // Grows the box by each pixel darker than mid-grey. White lines and the faint edges of
    // smoothed letters stay out of it.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
    QVERIFY(!ink.isEmpty());
    // The field in pixels: it starts at 200,40, and a width of 2.4 in is 480 pixels. Two pixels
    // are added on each side for rounding and smoothing. The check on cut texts measures from this
    // widened left edge and allows 0.08 in, which is 16 pixels.
    const QRect field = QRectF(1 * dpi, 0.2 * dpi, width * dpi, height * dpi).toAlignedRect().adjusted(-2, -2, 2, 2);
    QVERIFY2(field.contains(ink),
             qPrintable(QStringLiteral("ink %1,%2 %3x%4 outside the field")
                            .arg(ink.x())
                            .arg(ink.y())
                            .arg(ink.width())
                            .arg(ink.height())));
    // What is cut fills the field from its left edge, whatever the alignment.
    if (fit == Fit::Cut)
        QVERIFY2(ink.left() - field.left() < 0.08 * dpi, qPrintable(QString::number(ink.left() - field.left())));
}

// The rows come sorted by the group key: case and blanks, around a text or inside it, never split
// a group; accents do, as in the collation's equality.
void TestReport::groupKeysCompareAsTheSort()
{
    // A heading prints the key of its group's first row and a footer that of its last. The folding
    // is therefore used for comparing alone, and the printed text stays as the row has it: "# SC
    // Mittenwald" is closed by "Ende SC  Mittenwald" with two blanks, and "# A" by "Ende a".
    ReportProject project;
    project.setProjectFile(writeProject(m_dir, regionProject(QStringLiteral(R"(
      <band name="G" kind="groupheader" controller="M" groupkey="grpkrit" height="0.3">
        <datatext name="dtG" field="&quot;# &quot; &amp; grpkrit" width="3" height="0.2"/></band>
      <band name="M" kind="detail" dataview="dvM" height="0.3"><datatext name="dtM" field="name" width="2" height="0.2"/></band>
      <band name="F" kind="groupfooter" controller="M" groupkey="grpkrit" height="0.3">
        <datatext name="dtF" field="&quot;Ende &quot; &amp; grpkrit" width="3" height="0.2"/></band>
    )")),
                                        QStringLiteral("fold.rav")));
    project.open();
    // Twelve rows in six groups: the first six keys differ in case and blanks and stay together,
    // as do A and a, while Ä and Ö each open a group. With headings and footers that makes 24
    // bands of 0.3 in, 7.2 in altogether, so a single page holds them.
    ListConnection m(QStringLiteral("cxnM"), {QStringLiteral("grpkrit"), QStringLiteral("name")},
                     {{"SC Mittenwald", "a"},
                      {"SC MITTENWALD", "b"},
                      {"sc mittenwald", "c"},
                      {"sc mittenwald ", "d"},
                      {" SC Mittenwald", "e"},
                      {"SC  Mittenwald", "f"},
                      {"A", "Adam"},
                      {"a", "Albert"},
                      {"Ä", "Ärger"},
                      {"O", "Ott"},
                      {"Ö", "Öfele"},
                      {"P", "Pfaff"}});
    project.addConnection(&m);
    const PageStream s = project.execute(QStringLiteral("rpt"));
    QCOMPARE(s.pages[0].texts(),
             QStringList({"# SC Mittenwald",
                          "a",
                          "b",
                          "c",
                          "d",
                          "e",
                          "f",
                          "Ende SC  Mittenwald",
                          "# A",
                          "Adam",
                          "Albert",
                          "Ende a",
                          "# Ä",
                          "Ärger",
                          "Ende Ä",
                          "# O",
                          "Ott",
                          "Ende O",
                          "# Ö",
                          "Öfele",
                          "Ende Ö",
                          "# P",
                          "Pfaff",
                          "Ende P"}));
}

void TestReport::nameShortensItsFirstNameFirst_data()
{
    QTest::addColumn<double>("size");
    // The field's width is not given in inches but as the room a certain text takes at a certain
    // size, so the cases hold whichever font the machine puts in for Arial.
    QTest::addColumn<double>("measuredAt"); // the field holds `room` at this size
    QTest::addColumn<QString>("room");
    QTest::addColumn<QString>("vorname");
    QTest::addColumn<QString>("shown"); // ending in "…": what the text starts with, then ". A."
    const QString nachname = QStringLiteral("Öttl-Oberhollenzer-Schwarzenbacher");
    const QString name = nachname + QStringLiteral(" Anna-Lena");
    const QString mitInitial = nachname + QStringLiteral(" A.");
    // With size 10 and the field measured at 7 points, the whole name fits when set smaller. In
    // the next row the same width is taken from the shorter form with "A.", so the whole name
    // would have to be smaller still, and the initial is used instead.
    QTest::newRow("the whole name") << 10.0 << 7.0 << name << "Anna-Lena" << name;
    QTest::newRow("the initial") << 10.0 << 7.0 << mitInitial << "Anna-Lena" << mitInitial;
    QTest::newRow("the surname cut before the initial")
        << 10.0 << 7.0 << QStringLiteral("Öttl-Oberhollenzer-") << "Anna-Lena" << QStringLiteral("Öttl-Ober…");
    QTest::newRow("no first name") << 10.0 << 7.0 << mitInitial << "" << nachname;
    // Set small enough to fit, the whole name would be too small to read.
    QTest::newRow("small type gives way to the initial") << 8.0 << 5.8 << name << "Anna-Lena" << mitInitial;
}

// A name too long for its field, even set smaller, loses its first name to the initial before
// its surname is cut, and keeps the initial when the surname must be cut too.
void TestReport::nameShortensItsFirstNameFirst()
{
    QFETCH(double, size);
    QFETCH(double, measuredAt);
    QFETCH(QString, room);
    QFETCH(QString, vorname);
    QFETCH(QString, shown);
    // Builds the field from the text it shall hold: the advance at measuredAt in inches, the gap
    // the engine keeps free at the field's end, and 0.01 in so that rounding does not make the
    // text too wide by a hair.
    const QFontMetricsF fm(MakeFont(QStringLiteral("Arial"), measuredAt, 0), MeasureDevice());
    const double width = fm.horizontalAdvance(room) / kMeasureDpi + kFieldGap + 0.01;
    ReportProject project;
    // The white line to its right prints on the row: the name has no room beside it.
    project.setProjectFile(writeProject(m_dir,
                                        regionProject(QStringLiteral(R"(
      <band name="M" kind="detail" dataview="dvM" height="0.3">
        <datatext name="dtName" field="nachname &amp; &quot; &quot; &amp; vorname" initial="vorname" width="%1"
                  height="0.2" size="%2" font="Arial" truncate="true"/>
        <line name="lnRechts" left="%1" width="0" height="0.2" color="#ffffff"/></band>)")
                                                          .arg(width)
                                                          .arg(size)),
                                        QStringLiteral("initial.rav")));
    project.open();
    ListConnection m(QStringLiteral("cxnM"), {QStringLiteral("nachname"), QStringLiteral("vorname")},
                     {{"Öttl-Oberhollenzer-Schwarzenbacher", vorname}});
    project.addConnection(&m);
    const PageStream s = project.execute(QStringLiteral("rpt"));
    const PageItem &it = s.pages[0].items[0];
    QCOMPARE(it.name, QStringLiteral("dtName"));
    // A trailing "…" is a mark of the table and not part of the output: the text must begin with
    // what stands before it, still end with the initial and be shorter than the full surname with
    // its initial. How many letters remain depends on the font, so the exact text is not compared;
    // instead its width is measured at the size used.
    if (shown.endsWith(u'…')) {
        QVERIFY2(it.text.startsWith(shown.chopped(1)) && it.text.endsWith(QLatin1String(". A."))
                     && it.text.size() < QStringLiteral("Öttl-Oberhollenzer-Schwarzenbacher A.").size(),
                 qPrintable(it.text));
        const QFontMetricsF drawn(MakeFont(QStringLiteral("Arial"), it.fontSize, 0), MeasureDevice());
        QVERIFY(drawn.horizontalAdvance(it.text) / kMeasureDpi <= width - kFieldGap + 1e-3);
    } else {
        // Trimmed because the field joins a blank behind the surname, which is left over when
        // there is no first name.
        QCOMPARE(it.text.trimmed(), shown);
    }
    // The type may shrink to 6.5 points and no further. The case of 8 points shows the point of
    // it: the whole name would fit at 5.8, so the initial is taken. The min() leaves room for a
    // design that is smaller than 6.5 from the start.
    QVERIFY2(it.fontSize >= std::min(size, 6.5), qPrintable(QString::number(it.fontSize)));
}

// Captions with values that are all empty make no line: "Wetter: Schnee:" without weather.
void TestReport::lineOfEmptyValuesLeftOut()
{
    // The needs attribute decides whether an item is printed, and it suits fixed text, which has
    // no value of its own, as well as data text. One project is run three times with changed
    // parameters, without opening it again.
    ReportProject project;
    project.setProjectFile(writeProject(m_dir, regionProject(QStringLiteral(R"(
      <band name="B" kind="title" height="1">
        <datatext name="dtWetter" field="&quot;Wetter: &quot; &amp; Param.W &amp; &quot;   Schnee: &quot; &amp; Param.S"
                  needs="Param.W &amp; Param.S" width="4" height="0.2"/>
        <text name="txtSR" needs="Param.SR" top="0.3" width="1" height="0.2">Schiedsrichter</text>
        <datatext name="dtSR" field="Param.SR" left="1.1" top="0.3" width="2" height="0.2"/></band>)")),
                                        QStringLiteral("needs.rav")));
    project.open();
    QCOMPARE(project.execute(QStringLiteral("rpt")).pages[0].texts(), QStringList());
    project.setParam(QStringLiteral("S"), QStringLiteral("Pulver"));
    project.setParam(QStringLiteral("SR"), QStringLiteral("M. Muster"));
    // One value among those in needs is enough to print the whole line. With W empty, the blank
    // after "Wetter:" and the three before "Schnee:" stand next to each other, which gives the
    // four blanks. That is the difference from bracketed parts, which drop each caption by itself.
    QCOMPARE(project.execute(QStringLiteral("rpt")).pages[0].texts(),
             QStringList({"Wetter:    Schnee: Pulver", "Schiedsrichter", "M. Muster"}));
    // A blank of its own is no value either.
    project.setParam(QStringLiteral("S"), QStringLiteral(" "));
    project.setParam(QStringLiteral("SR"), QString());
    QCOMPARE(project.execute(QStringLiteral("rpt")).pages[0].texts(), QStringList());
}

// A header block of two columns: a row goes only when both of its sides print nothing; a row
// with a rule stays.
void TestReport::blankRowsGiveUpTheirHeight_data()
{
    QTest::addColumn<QString>("sr");
    QTest::addColumn<QString>("homolog");
    QTest::addColumn<QString>("strecke");
    QTest::addColumn<QStringList>("texts");
    // A row that goes gives up the 0.2 in to the start of the next one. The row at 0.3 holds just
    // a blank text and goes in all cases: that moves the 0.5 row to 0.3, the rule from 0.7 to 0.5
    // and the end of the band from 1.0 to 0.8.
    QTest::addColumn<QList<double>>("tops"); // of the texts, then the closing rule
    QTest::addColumn<double>("next");        // top of the band below
    QTest::newRow("all filled") << "M. Muster"
                                << "12/34"
                                << "Hang" << QStringList{"Schiedsrichter", "M. Muster", "Homolog Nr.", "12/34", "Hang"}
                                << QList<double>{0.1, 0.1, 0.1, 0.1, 0.3, 0.5} << 0.8;
    QTest::newRow("one side of a row") << ""
                                       << "12/34"
                                       << "Hang" << QStringList{"Homolog Nr.", "12/34", "Hang"}
                                       << QList<double>{0.1, 0.1, 0.3, 0.5} << 0.8;
    // Two rows are gone here, so what remains moves up by 0.4: the text from 0.5 to 0.1, the rule
    // from 0.7 to 0.3 and the next band from 1.0 to 0.6. With nothing filled, three rows go, the
    // rule stands at 0.1 and the band ends at 0.4.
    QTest::newRow("only the last row") << ""
                                       << ""
                                       << "Hang" << QStringList{"Hang"} << QList<double>{0.1, 0.3} << 0.6;
    QTest::newRow("nothing") << ""
                             << ""
                             << "" << QStringList{} << QList<double>{0.1} << 0.4;
}

void TestReport::blankRowsGiveUpTheirHeight()
{
    QFETCH(QString, sr);
    QFETCH(QString, homolog);
    QFETCH(QString, strecke);
    QFETCH(double, next);
    ReportProject project;
    project.setProjectFile(writeProject(m_dir, regionProject(QStringLiteral(R"(
      <band name="Kopf" kind="title" height="1" collapserows="true">
        <line name="lnOben" top="0" width="6"/>
        <text name="txtSR" needs="Param.SR" top="0.1" width="1" height="0.15">Schiedsrichter</text>
        <datatext name="dtSR" field="Param.SR" left="1" top="0.1" width="2" height="0.15"/>
        <text name="txtLeer" top="0.2999999" left="3" width="1" height="0.15"> </text>
        <text name="txtHom" needs="Param.HOM" left="3" top="0.1" width="1" height="0.15">Homolog Nr.</text>
        <datatext name="dtHom" field="Param.HOM" left="4" top="0.1" width="1" height="0.15"/>
        <datatext name="dtStrecke" field="Param.STRECKE" top="0.5" width="3" height="0.15"/>
        <line name="lnUnten" top="0.7" width="6"/></band>
      <band name="Weiter" kind="title" height="0.5"><text name="txtWeiter" width="1" height="0.15">weiter</text></band>
    )")),
                                        QStringLiteral("collapse.rav")));
    project.open();
    project.setParam(QStringLiteral("SR"), sr);
    project.setParam(QStringLiteral("HOM"), homolog);
    project.setParam(QStringLiteral("STRECKE"), strecke);
    const Page page = project.execute(QStringLiteral("rpt")).pages[0];
    QStringList texts;
    QList<double> tops;
    // Rounded to hundredths of an inch, because the rows move by differences such as 0.5 -
    // 0.2999999 that do not come out even.
    const auto top = [](const PageItem &it) { return std::round(it.rect.top() * 100) / 100; };
    // The items come in the order of the project file, so the closing rule adds its position last,
    // as the table expects. The upper rule and the blank text are passed over, and the text of the
    // following band tells where the header block ends.
    for (const PageItem &it : page.items) {
        if (it.name == QLatin1String("txtWeiter"))
            QCOMPARE(top(it), next);
        else if (it.name == QLatin1String("lnUnten"))
            tops << top(it);
        else if (it.type != PageItem::Line && !it.text.trimmed().isEmpty()) {
            texts << it.text;
            tops << top(it);
        }
    }
    // QTEST fetches the table column of the given name and compares with it, so these two need no
    // QFETCH above.
    QTEST(texts, "texts");
    QTEST(tops, "tops");
}

// Pages after the first repeat the list's short head above the column heads; the first has its
// title instead.
void TestReport::continuedPagesRepeatTheListsHead()
{
    ReportProject project;
    project.setProjectFile(writeProject(m_dir, regionProject(QStringLiteral(R"(
      <band name="Titel" kind="title" height="1"><text name="txtTitel" width="3" height="0.3">Startliste</text></band>
      <band name="Folge" kind="pageheader" occurrence="continued" height="0.5">
        <datatext name="dtFolge" field="Param.NAME &amp; [&quot; – &quot; &amp; Param.LAUF]" width="4" height="0.3"/></band>
      <band name="Spalten" kind="pageheader" height="0.5"><text name="txtSpalten" width="3" height="0.3">Name</text></band>
      <band name="M" kind="detail" dataview="dvM" height="1">
        <datatext name="dtName" field="name" width="3" height="0.3"/></band>)")),
                                        QStringLiteral("continued.rav")));
    project.open();
    project.setParam(QStringLiteral("NAME"), QStringLiteral("Vereinsrennen"));
    project.setParam(QStringLiteral("LAUF"), QStringLiteral("1. Durchgang"));
    QList<QVariantList> rows;
    // Page 1 loses 1.5 in to title and column heads, which leaves seven rows of 1 in in the 9 in
    // of the region. Later pages lose 1.0 in to both heads and hold eight. 7 + 8 + 5 makes the 20
    // rows on three pages.
    for (int i = 1; i <= 20; ++i)
        rows.append({QStringLiteral("R%1").arg(i)});
    ListConnection m(QStringLiteral("cxnM"), {QStringLiteral("name")}, rows);
    project.addConnection(&m);
    const PageStream s = project.execute(QStringLiteral("rpt"));
    QCOMPARE(s.pageCount(), 3);
    QCOMPARE(s.pages[0].texts().mid(0, 3), QStringList({"Startliste", "Name", "R1"}));
    for (int p = 1; p < s.pageCount(); ++p) {
        QCOMPARE(s.pages[p].texts().mid(0, 2), QStringList({"Vereinsrennen – 1. Durchgang", "Name"}));
        // The continued head starts at the very top of the region: the title leaves no space
        // behind on the pages that do not have it.
        QCOMPARE(s.pages[p].items[0].rect.top(), 0.0);
    }
}

void TestReport::closingBandKeepsTheLastRow_data()
{
    // With 15 rows the closing band has no room left on page 1, so R15 moves over to page 2 with
    // it; with 30 rows the same happens to R30 between the second and the third page. With 16 rows
    // R16 stands on page 2 anyway, and with one row a single page holds everything.
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<QString>("closing"); // the band after the rows
    // The column head, the group's heading and fifteen rows of 0.5 in fill the 8.5 in above the
    // page footer to the last line.
    QTest::newRow("summary after a full page") << 15 << "summary";
    QTest::newRow("footer after a full page") << 15 << "footer";
    QTest::newRow("group footer after a full page") << 15 << "groupfooter";
    QTest::newRow("summary after two full pages") << 30 << "summary";
    QTest::newRow("summary after a page and a row") << 16 << "summary";
    QTest::newRow("summary after one row") << 1 << "summary";
}

// The line that closes a list or a group never stands alone on a page: it takes the last row
// along, under the repeated heads of its page.
void TestReport::closingBandKeepsTheLastRow()
{
    QFETCH(int, rowCount);
    QFETCH(QString, closing);
    // A summary closes the list and takes no controller. A footer names the band it follows, and a
    // group footer its group key as well. The + binds more tightly than the ?:, so both additions
    // belong to the branch behind the colon.
    const QString extra = closing == QLatin1String("summary") ? QString()
                                                              : QStringLiteral(" controller=\"M\"")
            + (closing == QLatin1String("groupfooter") ? QStringLiteral(" groupkey=\"grp\"") : QString());
    ReportProject project;
    project.setProjectFile(writeProject(m_dir,
                                        regionProject(QStringLiteral(R"(
      <band name="Spalten" kind="pageheader" height="0.5"><text name="txtSpalten" width="3" height="0.3">Name</text></band>
      <band name="G" kind="groupheader" controller="M" groupkey="grp" repeat="true" height="0.5">
        <datatext name="dtGruppe" field="grp" width="3" height="0.3"/></band>
      <band name="M" kind="detail" dataview="dvM" height="0.5">
        <datatext name="dtName" field="name" width="3" height="0.3"/></band>
      <band name="Zahlen" kind="%1"%2 height="0.5">
        <datatext name="dtZahlen" field="&quot;Teilnehmer: &quot; &amp; Param.N" width="3" height="0.3"/></band>
      <band name="Fuss" kind="pagefooter" height="0.5">
        <datatext name="dtSeite" field="Report.PageNum &amp; &quot;/&quot; &amp; Report.TotalPages" width="2" height="0.2"/>
      </band>)")
                                                          .arg(closing, extra)),
                                        QStringLiteral("closing.rav")));
    // The project differs with the kind of closing band. Catching the error here puts the reader's
    // message into the test's result, where an exception leaving the slot would say less.
    try {
        project.open();
    } catch (const EReportError &e) {
        QFAIL(qPrintable(e.text()));
    }
    project.setParam(QStringLiteral("N"), QString::number(rowCount));
    QList<QVariantList> rows;
    for (int i = 1; i <= rowCount; ++i)
        rows.append({QStringLiteral("Mädchen U12"), QStringLiteral("R%1").arg(i)});
    ListConnection m(QStringLiteral("cxnM"), {QStringLiteral("grp"), QStringLiteral("name")}, rows);
    project.addConnection(&m);
    const PageStream s = project.execute(QStringLiteral("rpt"));

    QStringList printed;
    for (int p = 0; p < s.pageCount(); ++p) {
        const QStringList texts = s.pages[p].texts();
        const QString where = QStringLiteral("page %1: %2").arg(p + 1).arg(texts.join(u'|'));
        // Is -1 on pages without the closing band, and those skip the check. Where it is found,
        // the text right before it must be a row, recognised by its leading R, which no heading or
        // footer here shares, and the page must be the last.
        const qsizetype zahlen = texts.indexOf(QStringLiteral("Teilnehmer: %1").arg(rowCount));
        if (zahlen >= 0) {
            QVERIFY2(zahlen > 0 && texts[zahlen - 1].startsWith(u'R'), qPrintable(where));
            QCOMPARE(p, s.pageCount() - 1);
        }
        // Every page's rows stand under the column head and their group's heading, in order.
        QVERIFY2(texts.value(0) == QLatin1String("Name") && texts.value(1) == QStringLiteral("Mädchen U12"),
                 qPrintable(where));
        QCOMPARE(texts.last(), QStringLiteral("%1/%2").arg(p + 1).arg(s.pageCount()));
        for (const QString &t : texts)
            if (t.startsWith(u'R'))
                printed << t;
        // The lowest edge of what is printed, leaving out the page footer. It may reach 8.5 in,
        // where the footer begins; the small allowance is for sums of floating-point heights.
        double bottom = 0;
        for (const PageItem &it : s.pages[p].items)
            if (it.name != QLatin1String("dtSeite"))
                bottom = std::max(bottom, it.rect.bottom());
        QVERIFY2(bottom <= 8.5 + 1e-6, qPrintable(where));
    }
    // Count and order together show that the row moved to the next page was taken away from the
    // page before: printed on both, it would make the list one too long.
    QCOMPARE(printed.size(), rowCount);
    for (int i = 0; i < rowCount; ++i)
        QCOMPARE(printed[i], QStringLiteral("R%1").arg(i + 1));
}

// A club too long for its column takes the room of the column beside it where that is empty on
// its row, up to where the next text there begins; a text aligned right keeps its field.
void TestReport::textTakesTheRoomBesideIt()
{
    ReportProject project;
    project.setProjectFile(writeProject(m_dir, regionProject(QStringLiteral(R"(
      <band name="M" kind="detail" dataview="dvM" height="0.4" font="Arial">
        <datatext name="dtVerein" field="verein" width="1" height="0.17" size="9" truncate="true"/>
        <datatext name="dtNation" field="nation" left="1.05" width="0.4" height="0.17" size="9"/>
        <datatext name="dtKlasse" field="klasse" left="1.5" width="0.6" height="0.17" size="9" truncate="true"/>
        <datatext name="dtPunkte" field="punkte" left="2.1" width="0.5" height="0.17" size="9"/>
        <datatext name="dtZeit" field="zeit" left="2.7" width="1" height="0.17" size="9" align="right"/>
        <datatext name="dtZeile2" field="nation" left="1.05" top="0.2" width="0.4" height="0.17" size="9"/></band>)")),
                                        QStringLiteral("room.rav")));
    project.open();
    const QString verein = QStringLiteral("Skiclub Garmisch-Partenkirchen e.V.");
    ListConnection m(QStringLiteral("cxnM"),
                     {QStringLiteral("verein"), QStringLiteral("nation"), QStringLiteral("klasse"),
                      QStringLiteral("punkte"), QStringLiteral("zeit")},
                     {{verein, "", "Mädchen U12", "", "1:02,34"}, {verein, "GER", "Mädchen U12", "12,5", "1:02,34"}});
    project.addConnection(&m);
    const PageStream s = project.execute(QStringLiteral("rpt"));
    // Gives the item of this name on the row counted from 0. The counter advances only on items
    // whose name matches, since && skips the right side otherwise. The empty item is static so
    // that the returned reference stays valid; its width of 0 then fails the comparison.
    const auto item = [&](const QString &name, int row) -> const PageItem & {
        int n = 0;
        for (const PageItem &it : s.pages[0].items)
            if (it.name == name && n++ == row)
                return it;
        static const PageItem none;
        return none;
    };
    // Without a nation the club reaches the class; with one it keeps its own column.
    QCOMPARE(item(QStringLiteral("dtVerein"), 0).rect.width(), 1.5);
    QCOMPARE(item(QStringLiteral("dtVerein"), 1).rect.width(), 1.05);
    // Without points the class reaches the time set to the right of its column, whatever prints
    // on the row's second line.
    const QFontMetricsF zeit(MakeFont(QStringLiteral("Arial"), 9, 0), MeasureDevice());
    // The time is set to the right in a field from 2.7 to 3.7 in, so its text begins well inside
    // that field: at 3.7 less the gap and the width of the text. The class may run up to there,
    // past the empty points column at 2.1 and past the left edge of the time's field.
    const double zeitLinks = 2.7 + 1 - zeit.horizontalAdvance(QStringLiteral("1:02,34")) / kMeasureDpi - kFieldGap;
    QCOMPARE(item(QStringLiteral("dtKlasse"), 0).rect.width(), zeitLinks - 1.5);
    QCOMPARE(item(QStringLiteral("dtKlasse"), 0).text, QStringLiteral("Mädchen U12"));
    QCOMPARE(item(QStringLiteral("dtKlasse"), 0).fontSize, 9.0);
    // With points printed at 2.1 in the class, which starts at 1.5, has just its own 0.6 in. The
    // time keeps its 1.0 in, since a text aligned right would shift if its field grew.
    QCOMPARE(item(QStringLiteral("dtKlasse"), 1).rect.width(), 0.6);
    QCOMPARE(item(QStringLiteral("dtZeit"), 0).rect.width(), 1.0);
    // Every text keeps the gap to what prints beside it.
    for (int row = 0; row < 2; ++row)
        for (const QString &name : {QStringLiteral("dtVerein"), QStringLiteral("dtKlasse")}) {
            const PageItem &it = item(name, row);
            const QFontMetricsF fm(MakeFont(it.fontFamily, it.fontSize, it.fontStyle), MeasureDevice());
            // Measured at the size really used, so it also covers the texts that were set smaller
            // or cut: they must fit the widened field less its gap, with a thousandth of an inch
            // for rounding.
            QVERIFY2(fm.horizontalAdvance(it.text) / kMeasureDpi <= it.rect.width() - kFieldGap + 1e-3,
                     qPrintable(it.text));
        }
}

// Confirmations handed out per club count their pages per club; the summary page after them
// counts its own.
void TestReport::pageNumbersPerGroup()
{
    // The page number stands in a section at the foot of the page, outside the region, so it takes
    // no room from the rows. The text replaces %1 in both pages of the project, which one arg()
    // call does for all places of a marker.
    const QString seite = QStringLiteral(
        "<section name=\"S\" left=\"0\" top=\"9.5\" width=\"6\" height=\"0.3\"><datatext name=\"dtSeite\" "
        "field=\"Report.PageNum &amp; &quot;/&quot; &amp; Report.TotalPages\" width=\"2\" height=\"0.2\"/></section>");
    const QByteArray xml = QStringLiteral(R"(<reportproject version="1">
  <dataview name="dvM" connection="cxnM"/>
  <report name="rpt">
    <page name="Page1" width="8" height="10">
      <region name="Region1" left="0" top="0" width="6" height="2">
        <band name="G" kind="groupheader" controller="M" groupkey="grpkrit" startnewpage="true" repeat="true"
              restartpagenumbers="true" height="0.5"/>
        <band name="M" kind="detail" dataview="dvM" height="0.5"/>
      </region>%1
    </page>
    <page name="Page2" width="8" height="10">
      <region name="Region1" left="0" top="0" width="6" height="2"><band name="T" kind="title" height="0.5"/></region>%1
    </page>
  </report>
</reportproject>)")
                               .arg(seite)
                               .toUtf8();
    ReportProject project;
    project.setProjectFile(writeProject(m_dir, xml, QStringLiteral("pergroup.rav")));
    project.open();
    // Three rows a page below the heading: A takes 2 pages, B 1, C 2.
    QList<QVariantList> rows;
    // The region's 2 in hold the repeated heading and three rows of 0.5 in. Five rows of A
    // therefore need 3 + 2, the two of B one page and the four of C 3 + 1.
    for (const auto &[g, n] : {std::pair{"A", 5}, {"B", 2}, {"C", 4}})
        for (int i = 0; i < n; ++i)
            rows.append({QString::fromLatin1(g)});
    ListConnection m(QStringLiteral("cxnM"), {QStringLiteral("grpkrit")}, rows);
    project.addConnection(&m);
    const PageStream s = project.execute(QStringLiteral("rpt"));
    QStringList numbers;
    for (const Page &p : s.pages)
        numbers += p.textsOf(QStringLiteral("dtSeite"));
    // One entry per page, six in all. The total restarts with the group as well as the number, so
    // "1/2" on the first page of A counts the pages of A. Page2 has no group and shows 1/1, not a
    // continuation of C.
    QCOMPARE(numbers, QStringList({"1/2", "2/2", "1/1", "1/2", "2/2", "1/1"}));
}

// A list without grouping has one group of empty key: its heading would be a blank band above
// the first row of every page.
void TestReport::noHeadingForAnEmptyGroupKey()
{
    // Without the heading nine rows of 1 in fill the 9 in of the region. A blank band of 0.34 in
    // would leave room for eight, so the first row on page 2 tells whether the heading's space is
    // really given up.
    ReportProject project;
    project.setProjectFile(writeProject(m_dir, regionProject(QStringLiteral(R"(
      <band name="G" kind="groupheader" controller="M" groupkey="grpkrit" hideemptykey="true" repeat="true" height="0.34">
        <datatext name="dtG" field="grpkrit" width="3" height="0.2"/></band>
      <band name="M" kind="detail" dataview="dvM" height="1"><datatext name="dtM" field="name" width="2" height="0.2"/></band>
    )")),
                                        QStringLiteral("emptykey.rav")));
    project.open();
    QList<QVariantList> rows;
    for (int i = 1; i <= 12; ++i)
        rows.append({QString(), QStringLiteral("r%1").arg(i)});
    // The last row has a key, so its heading must appear although the group before it had none. On
    // page 2 it follows r10, r11 and r12, which the comparison at the end skips.
    rows.append({QStringLiteral("Nicht am Start"), QStringLiteral("x")});
    ListConnection m(QStringLiteral("cxnM"), {QStringLiteral("grpkrit"), QStringLiteral("name")}, rows);
    project.addConnection(&m);
    const PageStream s = project.execute(QStringLiteral("rpt"));
    QCOMPARE(s.pageCount(), 2);
    QCOMPARE(s.pages[0].items.first().text, QStringLiteral("r1"));
    QCOMPARE(s.pages[0].items.first().rect.top(), 0.0);
    QCOMPARE(s.pages[1].items.first().text, QStringLiteral("r10"));
    QCOMPARE(s.pages[1].items.first().rect.top(), 0.0);
    QCOMPARE(s.pages[1].texts().mid(3), QStringList({"Nicht am Start", "x"}));
}

// Supplies main() with the application object that the font metrics and painting in these tests
// rely on, and runs the slots of TestReport. The include behind it brings in the code moc makes
// for Q_OBJECT; it is needed because the class is defined in a .cpp file, and has to follow the
// class.
QTEST_MAIN(TestReport)
#include "tst_report.moc"
