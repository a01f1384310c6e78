/*
 * Pins how TGruppierung values translate to captions and to the short codes of a list header, and
 * back again. The first table drives both directions for each listed value, so a changed caption
 * or code shows up as a failed row. The second feeds near misses to both readers, which have to
 * answer with an empty optional instead of some default value.
 */
#include "core/Gruppierung.h"

#include <QTest>

// Lets the enum travel through QVariant, which addColumn and QFETCH use for the "g" column.
Q_DECLARE_METATYPE(TGruppierung)

class TestGruppierung : public QObject {
    Q_OBJECT
private slots:
    void captionsAndStoredCodes_data();
    void captionsAndStoredCodes();
    void unknownTextsAreNoGrouping_data();
    void unknownTextsAreNoGrouping();
};

void TestGruppierung::captionsAndStoredCodes_data()
{
    QTest::addColumn<TGruppierung>("g");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("code"); // special timing's list-header item; empty: not stored
    // The captions and codes competition files already hold: they read as they were written.
    QTest::newRow("none") << TGruppierung::Keine << "keine Unterteilung"
                          << "-";
    QTest::newRow("class") << TGruppierung::Klasse << "Klasse"
                           << "K";
    QTest::newRow("group") << TGruppierung::Gruppe << "Gruppe"
                           << "G";
    // The code is not the caption's first letter, because "K" already belongs to Klasse.
    QTest::newRow("category") << TGruppierung::Kategorie << "Kategorie"
                              << "S";
    QTest::newRow("team group") << TGruppierung::Mannschaftsgruppe << "Mannschaftsgruppe"
                                << "";
    QTest::newRow("team") << TGruppierung::Mannschaft << "Mannschaft"
                          << "M";
    QTest::newRow("club") << TGruppierung::Verein << "Verein"
                          << "";
    QTest::newRow("nation") << TGruppierung::VerbandNation << "Verband/Nation"
                            << "";
}

void TestGruppierung::captionsAndStoredCodes()
{
    QFETCH(TGruppierung, g);
    QFETCH(QString, caption);
    QFETCH(QString, code);
    QCOMPARE(GruppierungText(g), caption);
    QCOMPARE(GruppierungAusText(caption), std::optional(g));
    // A grouping without a code yields an empty optional, which becomes a null QString here and
    // compares equal to the "" of its row.
    QCOMPARE(SZEGruppierungCode(g).value_or(QString()), code);
    // Rows without a code have nothing to read back; the empty text is covered by the other table.
    if (!code.isEmpty())
        QCOMPARE(GruppierungAusSZECode(code), std::optional(g));
}

void TestGruppierung::unknownTextsAreNoGrouping_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("other case") << "kategorie";
    QTest::newRow("blank around") << " Klasse";
    QTest::newRow("the overview's old marker") << "UEBERSICHT";
    QTest::newRow("device start") << "#";
    QTest::newRow("code in small letters") << "k";
    // Both letters are valid codes on their own, so this row demands a match of the whole text,
    // not of its start.
    QTest::newRow("two codes") << "KS";
}

void TestGruppierung::unknownTextsAreNoGrouping()
{
    QFETCH(QString, text);
    // Neither a caption nor a code: the reader decides and says so, nothing turns it into "none".
    QVERIFY(!GruppierungAusText(text));
    QVERIFY(!GruppierungAusSZECode(text));
}

QTEST_GUILESS_MAIN(TestGruppierung)
#include "tst_gruppierung.moc"
