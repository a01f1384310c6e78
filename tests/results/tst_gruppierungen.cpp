// Each use of a grouping takes the groupings it offers and refuses the others, instead of building
// its list without groups; every use runs on a real competition file.
#include "core/Gruppierung.h"
#include "registration/StartnrAuto.h"
#include "results/output/PrintEtiketten.h"
#include "results/output/Teillisten.h"
#include "timing/Startliste.h"
#include "timing/ZeiterfassungRangliste.h"

#include "../registration/TeilnehmerFixture.h"

#include <QTest>

#include <functional>
#include <stdexcept>

namespace {

using TVerwendung = std::function<void(const TTeilnehmerFixture &, TGruppierung)>;

// The test loop walks this array in order, so position n here is character n of the expected
// strings. Moving an entry shifts the marks in every row, and a new value of the type stays
// untested until it is listed here.
constexpr TGruppierung AlleGruppierungen[] = {TGruppierung::Keine,
                                              TGruppierung::Klasse,
                                              TGruppierung::Gruppe,
                                              TGruppierung::Kategorie,
                                              TGruppierung::Mannschaftsgruppe,
                                              TGruppierung::Mannschaft,
                                              TGruppierung::Verein,
                                              TGruppierung::VerbandNation};

} // namespace

// Lets a test-data column carry the callable. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(TVerwendung)

class TestGruppierungen : public QObject {
    Q_OBJECT
private slots:
    void takesWhatItOffersAndRefusesTheRest_data();
    void takesWhatItOffersAndRefusesTheRest();
};

void TestGruppierungen::takesWhatItOffersAndRefusesTheRest_data()
{
    // A row's value must have exactly the column's type. A bare lambda has a type of its own,
    // hence the explicit TVerwendung around each one.
    QTest::addColumn<TVerwendung>("verwendung");
    // One mark per grouping, in the order of the type: keine, Klasse, Gruppe, Kategorie,
    // Mannschaftsgruppe, Mannschaft, Verein, Verband/Nation; 1 taken, 0 refused.
    QTest::addColumn<QString>("angenommen");
    QTest::newRow("start-number draw") << TVerwendung([](const TTeilnehmerFixture &f, TGruppierung g) {
        TKandidatenAbfrage a;
        a.gruppierung = g;
        LeseKandidaten(f.db(), a);
    }) << "11111000";
    // Only Mannschaft, the sixth mark, is refused.
    QTest::newRow("start list") << TVerwendung([](const TTeilnehmerFixture &f, TGruppierung g) {
        TStartlisteParameter p;
        p.gruppierung = g;
        ReadStartlisteTeilnehmer(f.db(), p);
    }) << "11111011";
    QTest::newRow("time capture's ranking") << TVerwendung([](const TTeilnehmerFixture &f, TGruppierung g) {
        LoadZeitGruppenwerte(f.db(), TZeitRanglisteAbfrage::Of(*f.bewerb, 0, 1, g, GruppenwertAlle));
    }) << "11111000";
    // The query is run as well as built, so a refusal from either step counts.
    QTest::newRow("labels") << TVerwendung([](const TTeilnehmerFixture &f, TGruppierung g) {
        DbExec(f.db(), EtikettenQuery(*f.bewerb, 0, g, true));
    }) << "11110000";
    // Only Mannschaftsgruppe, the fifth mark, is refused.
    QTest::newRow("partial list") << TVerwendung([](const TTeilnehmerFixture &f, TGruppierung g) {
        TeillisteWerte(f.db(), 0, g);
    }) << "11110111";
}

void TestGruppierungen::takesWhatItOffersAndRefusesTheRest()
{
    QFETCH(TVerwendung, verwendung);
    QFETCH(QString, angenommen);
    // One fixture serves all eight groupings of a row, and the next row gets a fresh one.
    TTeilnehmerFixture f(2);
    f.add(1, QStringLiteral("A"), QStringLiteral("A"), 1);
    QString got;
    for (TGruppierung g : AlleGruppierungen) {
        try {
            verwendung(f, g);
            // Reached only when the use returned without throwing. Its result is not looked at.
            got += u'1';
        } catch (const std::invalid_argument &e) {
            // A refusal must name the grouping in its message. An exception of another type is not
            // caught here and fails the test.
            QVERIFY2(QString::fromUtf8(e.what()).contains(GruppierungText(g)), e.what());
            got += u'0';
        }
    }
    // Comparing the whole string shows by position which grouping behaved differently.
    QCOMPARE(got, angenommen);
}

QTEST_MAIN(TestGruppierungen)
#include "tst_gruppierungen.moc"
