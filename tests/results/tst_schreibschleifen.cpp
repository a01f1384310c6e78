// The writers that change one row per participant compile their statement once, not once a row
// (with thousands of participants the compiling was most of the command's time), and still
// write every row.
#include "registration/DeaktivierenNachID.h"
#include "registration/GruppenBaum.h"
#include "registration/StartnrAuto.h"
#include "registration/StartnrBefehle.h"
#include "registration/Sternchen.h"
#include "results/points/Punktetabelle.h"
#include "results/ranking/Rangliste.h"

#include "../registration/TeilnehmerFixture.h"
#include "PrepareCounter.h"

#include <QtTest>

namespace {

// Number of rows for every writer, and also the result expected from each check query. It must
// stay well above the expected compile counts of 1 and 2, or compiling once a row would look the
// same as compiling once.
constexpr int kTeilnehmer = 40;

// Selects the branch of the switch in the test body. The trailing underscores keep two enumerators
// apart from the function NummernNachEingabe and the scope Sternchen, which that switch also uses.
enum TSchreiber {
    Rennpunkte,
    NummernNachEingabe_,
    Sternchen_,
    Startnummern,
    Deaktivieren,
    KlassenNeuZuordnen,
    Punktetabelle
};

} // namespace

class TestSchreibschleifen : public QObject {
    Q_OBJECT

private slots:
    // Each query repeats the formula its writer is fed with, so it counts only rows that hold
    // their own correct value. A new row also needs an enumerator and a case.
    void oneCompilationForAllRows_data()
    {
        QTest::addColumn<int>("schreiber");
        QTest::addColumn<QString>("tabelle");
        QTest::addColumn<int>("compiled"); // a writer that first clears a whole column compiles that too
        QTest::addColumn<QString>("geschrieben");
        // Quarters are exact in binary floating point, so a plain equality works: id 3 is written
        // and compared as 0.75.
        QTest::newRow("race points") << int(Rennpunkte) << "tblTeilnehmer" << 1
                                     << "SELECT count(*) FROM tblTeilnehmer WHERE rpktedh = id / 4.0";
        QTest::newRow("numbers in entry order") << int(NummernNachEingabe_) << "tblTeilnehmer" << 1
                                                << "SELECT count(*) FROM tblTeilnehmer WHERE startnrdh = id";
        QTest::newRow("starred riders") << int(Sternchen_) << "tblTeilnehmer" << 2
                                        << "SELECT count(*) FROM tblTeilnehmer WHERE sstartnrdh = 100 + id";
        // The numbers run against the ids, 999 for id 1 down to 960 for id 40, so a number stored
        // with the wrong participant is not counted.
        QTest::newRow("drawn numbers") << int(Startnummern) << "tblTeilnehmer" << 1
                                       << "SELECT count(*) FROM tblTeilnehmer WHERE startnrdh = 1000 - id";
        QTest::newRow("deactivated by id")
            << int(Deaktivieren) << "tblTeilnehmer" << 1 << "SELECT count(*) FROM tblTeilnehmer WHERE dhaktiv = 0";
        QTest::newRow("classes reassigned") << int(KlassenNeuZuordnen) << "tblTeilnehmer" << 1
                                            << "SELECT count(*) FROM tblTeilnehmer WHERE klasse IS NOT NULL";
        QTest::newRow("points table") << int(Punktetabelle) << "tblPunkte" << 2
                                      << "SELECT count(*) FROM tblPunkte WHERE punkte = 500 - rang";
    }
    void oneCompilationForAllRows()
    {
        QFETCH(int, schreiber);
        QFETCH(QString, tabelle);
        QFETCH(int, compiled);
        QFETCH(QString, geschrieben);

        TTeilnehmerFixture f(8);
        f.bewerb->klassenwertung = schreiber == KlassenNeuZuordnen;
        QList<int> ids;
        // The ids are set explicitly to 1 to 40 because the check queries calculate with them.
        for (int id = 1; id <= kTeilnehmer; ++id)
            ids << f.add(id, QStringLiteral("N%1").arg(id), QStringLiteral("V"));
        f.addKlasse(QStringLiteral("Alle"));
        // The points table is reached through another connection than the participants. Counter,
        // transaction, writer and check query must all share the one chosen here.
        const QSqlDatabase db = schreiber == Punktetabelle ? f.dm->cxnStammdat() : f.db();

        // Created only after the fixture is filled, so the setup's own statements stay out of the
        // count.
        TPrepareCounter counter(db, tabelle.toUtf8());
        QVERIFY(counter.isValid());
        TDbTransaction tx(db);
        switch (TSchreiber(schreiber)) {
        case Rennpunkte: {
            TRanglisteErgebnis r;
            for (int id : ids) {
                auto e = std::make_unique<TPersonRang>();
                e->id = id;
                e->status = TRangStatus::Klassiert(); // classified
                e->rpunkte = id / 4.0;
                r.liste.push_back(std::move(e));
            }
            WriteRennpunkte(db, r);
            break;
        }
        // A failing QCOMPARE returns from the test function at once, so the commit below is not
        // reached.
        case NummernNachEingabe_: QCOMPARE(NummernNachEingabe(db, 0), kTeilnehmer); break;
        case Sternchen_: {
            std::vector<Sternchen::TPerson> personen;
            for (int id : ids) {
                Sternchen::TPerson p;
                p.id = p.startnr = id;
                p.sstartnr = 100 + id;
                personen.push_back(p);
            }
            SchreibeSternchen(db, 0, personen);
            break;
        }
        case Startnummern: {
            std::vector<std::pair<int, int>> nummern;
            for (int id : ids)
                nummern.emplace_back(id, 1000 - id);
            SchreibeStartnummern(db, 0, nummern);
            break;
        }
        case Deaktivieren: QCOMPARE(DeaktiviereIdListe(db, 0, ids).deaktiviert.size(), qsizetype(kTeilnehmer)); break;
        case KlassenNeuZuordnen: {
            TGruppenBaum baum(TGKArt::Klassen);
            baum.Load(db);
            baum.Schreiben(db, *f.bewerb, true); // the reassignment alone, in this transaction
            break;
        }
        case Punktetabelle: {
            std::vector<TRang> rows;
            // Here the rows are ranks, not participants; using the same number of them lets the
            // final comparison serve both tables. Rank 1 gets 499 points, rank 40 gets 460.
            for (int rang = 1; rang <= kTeilnehmer; ++rang)
                rows.push_back({rang, 500.0 - rang});
            WritePunktetabelle(db, rows);
            break;
        }
        }
        tx.Commit();
        // Read before the check query runs, since that query names the watched table too.
        QCOMPARE(counter.compiled(), compiled);
        QCOMPARE(DbScalar(db, geschrieben).toInt(), kTeilnehmer);
    }
};

QTEST_GUILESS_MAIN(TestSchreibschleifen)
#include "tst_schreibschleifen.moc"
