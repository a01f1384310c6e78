// The protocol of special timing's start and finish entries, printed to the page stream and to
// PDF: its title, its rows in list order (also those without time or start number) and the
// numbering running on over the pages.
#include "results/output/PrintSZEProtokoll.h"

#include "ListenFixture.h"

#include <QTest>

using namespace Rpt;

class TestSZEProtokoll : public QObject {
    Q_OBJECT
private slots:
    void init() { m_f = std::make_unique<ListenFixture>(); }
    void cleanup() { m_f.reset(); }

    void protocolOfEitherList_data();
    void protocolOfEitherList();
    void numberingRunsOnOverPages();
    void emptyListPrintsHeaderOnly();

private:
    std::unique_ptr<ListenFixture> m_f;
};

void TestSZEProtokoll::protocolOfEitherList_data()
{
    QTest::addColumn<bool>("zielzeiten");
    QTest::addColumn<QString>("titel");
    QTest::newRow("finish entries") << true << "Zielzeit-Protokoll";
    QTest::newRow("start entries") << false << "Startzeit-Protokoll";
}

void TestSZEProtokoll::protocolOfEitherList()
{
    QFETCH(bool, zielzeiten);
    QFETCH(QString, titel);
    // Capture order, not start-number order; an entry still waiting for its number, one whose
    // time was cleared.
    const std::vector<TSZEDruckZeile> zeilen{
        {"10:31:12.34", "17"}, {"10:31:15.02", ""}, {"10:31:20.10", "3"}, {"", "12"}};
    bool ok = false;
    const PageStream s = m_f->pages(
        [&](ReportProject &p) { return PrintSZEProtokoll(CurrentBefehlsKontext(), zielzeiten, zeilen, p); }, &ok);
    QVERIFY(ok);
    QCOMPARE(s.pageCount(), 1);
    QCOMPARE(s.pages[0].textsOf("dtProtokoll"), QStringList{titel});
    QCOMPARE(s.pages[0].textsOf("dtDisziplin"), QStringList{"Riesentorlauf"});
    QCOMPARE(s.pages[0].textsOf("dtDatumOrt"), QStringList{"14.12.2026 / Musterdorf (GER)"});
    QCOMPARE(ListenFixture::textsOf(s, "dtLfdNr"), QStringList({"1", "2", "3", "4"}));
    QCOMPARE(ListenFixture::textsOf(s, "dtZeit"), QStringList({"10:31:12.34", "10:31:15.02", "10:31:20.10"}));
    QCOMPARE(ListenFixture::textsOf(s, "dtStnr"), QStringList({"17", "3", "12"}));

    const QString pdf = m_f->pdfText(
        [&](ReportProject &p) { return PrintSZEProtokoll(CurrentBefehlsKontext(), zielzeiten, zeilen, p); },
        QStringLiteral("SZEProtokoll"));
    if (pdf.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    for (const QString &t : {titel, QStringLiteral("10:31:15.02"), QStringLiteral("Seite 1 von 1")})
        QVERIFY2(pdf.contains(t), qPrintable(t));
}

void TestSZEProtokoll::numberingRunsOnOverPages()
{
    // A mass start of a large field.
    std::vector<TSZEDruckZeile> zeilen;
    for (int i = 0; i < 2000; ++i)
        zeilen.push_back(
            {QString::asprintf("10:%02d:%02d.%02d", 30 + i / 60 % 30, i % 60, i % 100), QString::number(2000 - i)});
    bool ok = false;
    const PageStream s =
        m_f->pages([&](ReportProject &p) { return PrintSZEProtokoll(CurrentBefehlsKontext(), true, zeilen, p); }, &ok);
    QVERIFY(ok);
    QVERIFY(s.pageCount() > 1);
    const QStringList nummern = ListenFixture::textsOf(s, "dtLfdNr");
    QCOMPARE(nummern.size(), 2000);
    QCOMPARE(nummern.front(), QStringLiteral("1"));
    QCOMPARE(nummern.back(), QStringLiteral("2000"));
    QCOMPARE(ListenFixture::textsOf(s, "dtStnr").back(), QStringLiteral("1"));
    // The title on the first page only, the column heads and the page count on every page.
    QCOMPARE(ListenFixture::textsOf(s, "dtProtokoll").size(), 1);
    QCOMPARE(ListenFixture::textsOf(s, "txtZeit").size(), s.pageCount());
    QCOMPARE(s.pages.back().textsOf("dtSeite"), QStringList{QStringLiteral("Seite %1 von %1").arg(s.pageCount())});
}

void TestSZEProtokoll::emptyListPrintsHeaderOnly()
{
    bool ok = false;
    const PageStream s =
        m_f->pages([](ReportProject &p) { return PrintSZEProtokoll(CurrentBefehlsKontext(), true, {}, p); }, &ok);
    QVERIFY(ok);
    QCOMPARE(s.pageCount(), 1);
    QVERIFY(ListenFixture::textsOf(s, "dtLfdNr").isEmpty());
}

QTEST_MAIN(TestSZEProtokoll)
#include "tst_szeprotokoll.moc"
