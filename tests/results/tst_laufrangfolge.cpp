// The running ranking of time capture and the printed result list rank one stored field alike:
// the same runners classified, in the same order, with the same shared ranks, on a field with
// ties, eliminations, missing runs and rows without a result, for each kind of ranking.
#include "../registration/TeilnehmerFixture.h"
#include "RanglisteFixture.h"

#include "core/Disziplinen.h"
#include "core/RangFolge.h"
#include "timing/ZeiterfassungRangliste.h"

#include <QTest>

namespace {

constexpr double Keine = 0;     // no row
constexpr double Offen = -1000; // a row without a result

// Start numbers out of step with the ids, so that an order by id cannot pass for one by number.
const QList<int> Startnummern{5, 9, 1, 2, 3, 4, 6, 7, 8, 10, 11, 12};

// Seconds per participant and run: a time, Keine, Offen, or a negative elimination code.
// Ties: 1, 2 and 8 in run 1; after run 2 the sums of 1, 2, 7 and 8 are 110 s, that of 3 only
// but for its last bits.
const QList<QList<double>> Feld{
    {60, 60, 67.99, -2, 59.5, -1, 62, 60, Keine, Offen, 63, -3},
    {50, 50, 42.01, 45, -2, 40, 48, 50, 41, 44, Offen, 40},
};

void Seed(const TTeilnehmerFixture &f, int disziplin)
{
    for (int i = 0; i < Startnummern.size(); ++i)
        f.exec(QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname, verein, nation, sex, %1, %2) "
                              "VALUES (?, ?, 'Eva', 'SC', 'AUT', 'W', 1, ?)")
                   .arg(AktivColumns[size_t(disziplin)], StartnrColumns[size_t(disziplin)]),
               {i + 1, QStringLiteral("L%1").arg(i + 1), Startnummern[i]});
    for (int r = 0; r < Feld.size(); ++r)
        for (int i = 0; i < Feld[r].size(); ++i) {
            const double t = Feld[r][i];
            if (t == Keine)
                continue;
            f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) "
                                  "VALUES (?, ?, ?, ?, ?)"),
                   {i + 1, disziplin, r + 1, t == Offen ? QVariant() : QVariant(t < 0 ? int(-t) : 0),
                    t < 0 ? QVariant() : QVariant(Sek(t))});
        }
}

// "startnr", "startnr=" for a row that shares the rank above, "startnr-" for one without rank.
QStringList Laufend(const std::vector<TZeitRangZeile> &rows)
{
    QStringList out;
    const std::vector<TZeitRangText> texte = ZeitRangTexte(rows, 2, TZeitGenauigkeit{});
    for (size_t i = 0; i < rows.size(); ++i) {
        QString mark;
        if (rows[i].ohneRang) {
            mark = QStringLiteral("-");
            // No rank on any board: not the rank of the row above, as a tie would have it.
            if (ZeitRangNummer(rows, i) != 0 || !texte[i].rang.trimmed().isEmpty())
                mark = QStringLiteral("-?");
        } else if (ZeitRangNummer(rows, i) != int(i) + 1) {
            mark = QStringLiteral("=");
        }
        out << QString::number(rows[i].startnr) + mark;
    }
    return out;
}

} // namespace

class TstLaufRangfolge : public QObject {
    Q_OBJECT
private slots:
    void sameOrderAsTheResultList_data();
    void sameOrderAsTheResultList();
    void comparatorIsTheResultListsOrder();
};

void TstLaufRangfolge::sameOrderAsTheResultList_data()
{
    QTest::addColumn<int>("typ");
    QTest::addColumn<int>("disziplin");
    QTest::addColumn<int>("durchgang");
    QTest::addColumn<bool>("austrian");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("sum, run 1") << 2 << 0 << 1 << false << QStringList{"3", "9", "7=", "5=", "6", "11", "1"};
    QTest::newRow("sum, run 2") << 2 << 0 << 2 << false << QStringList{"9", "7=", "6=", "5=", "1="};
    QTest::newRow("FIS, run 2") << 1 << 0 << 2 << false << QStringList{"9", "7=", "6=", "5=", "1="};
    QTest::newRow("best run, run 2") << 6 << 0 << 2 << false
                                     << QStringList{"12", "4=", "8", "1", "10", "2", "6", "9", "7=", "5=", "3", "11"};
    QTest::newRow("knock-out slalom, run 2")
        << 2 << int(DzKOSlalom) << 2 << false << QStringList{"12", "4=", "8", "1", "10", "2", "6", "9", "7=", "5="};
    // Schoolchildren of the Austrian variant: a failed first run ranks behind two valid ones.
    QTest::newRow("schoolchildren variant, run 2")
        << 4 << 0 << 2 << true << QStringList{"9", "7=", "6=", "5=", "1=", "12", "4=", "2", "8", "10"};
    // Toboggan: only who has every run so far valid gets a rank; the others are listed behind.
    QTest::newRow("toboggan variant, run 2")
        << 10 << 0 << 2 << true << QStringList{"9", "7=", "6=", "5=", "1=", "12-", "4-", "2-", "8-", "10-"};
    QTest::newRow("toboggan variant, run 1")
        << 11 << 0 << 1 << true << QStringList{"3", "9", "7=", "5=", "6", "11", "1"};
}

void TstLaufRangfolge::sameOrderAsTheResultList()
{
    QFETCH(int, typ);
    QFETCH(int, disziplin);
    QFETCH(int, durchgang);
    QFETCH(bool, austrian);
    QFETCH(QStringList, expected);
    TTeilnehmerFixture f(typ);
    Seed(f, disziplin);

    TZeitRanglisteAbfrage a;
    a.typ = typ;
    a.disziplin = disziplin;
    a.durchgang = durchgang;
    a.austrian = austrian;
    const std::vector<TZeitRangZeile> laufend = LoadZeitRangliste(f.db(), a);

    // The result list of the runs so far; the knock-out slalom's is the list of the run.
    TRanglisteOptions p;
    const bool ko = disziplin == DzKOSlalom && typ != 6 && typ != 7;
    p.Durchgang = ko ? durchgang : 0;
    f.bewerb->disziplin[size_t(disziplin)].durchgaenge = quint8(durchgang);
    TRanglisteDaten daten = LoadRanglisteDaten(f.db(), QSqlDatabase(), *f.bewerb, disziplin, p, austrian);
    TScriptDialoge dialoge;
    const TRanglisteErgebnis r = RankEntries(std::move(daten.teilnehmer), daten.zeiten, daten.kontext, p, dialoge);
    QStringList gedruckt;
    for (const auto &e : r.liste) {
        if (e->status.Gepackt() != 0)
            continue;
        // The variants classify failed runs too; the board shows who finished this run.
        if (austrian && e->lauf[size_t(durchgang - 1)].ergcode != 0)
            continue;
        const QString mark = e->position == 0 ? QStringLiteral("-") : e->rang == 0 ? QStringLiteral("=") : QString();
        gedruckt << QString::number(e->startnr) + mark;
    }

    QCOMPARE(Laufend(laufend), gedruckt);
    QCOMPARE(Laufend(laufend), expected);
}

void TstLaufRangfolge::comparatorIsTheResultListsOrder()
{
    // The result list sorts by the shared comparator: totals a tick apart are equal, then the
    // higher start number goes first.
    TRanglisteErgebnis r;
    r.durchgaenge = 1;
    std::vector<TPersonRang> t{Teilnehmer(3), Teilnehmer(8), Teilnehmer(5)};
    std::vector<TRangZeitZeile> z{Lauf(3, 1, 0, 60.000001), Lauf(8, 1, 0, 60.0), Lauf(5, 1, 0, 59.99)};
    TScriptDialoge dialoge;
    TRangKontext k;
    const TRanglisteErgebnis e = RankEntries(std::move(t), z, k, TRanglisteOptions(), dialoge);
    QCOMPARE(Reihenfolge(e), (QList<int>{5, 8, 3}));
    QVERIFY(CompareRangZeit(Sek(60.000001), 8, Sek(60.0), 3) < 0);
    QVERIFY(CompareRangZeit(Sek(59.99), 3, Sek(60.0), 8) < 0);
    QCOMPARE(CompareRangZeit(Sek(60.0), 3, Sek(60.0), 3), 0);
    QVERIFY(RangZeitGleich(Sek(60.0), Sek(60.0000004)));
    QVERIFY(!RangZeitGleich(Sek(60.0), Sek(60.00001)));
}

QTEST_GUILESS_MAIN(TstLaufRangfolge)
#include "tst_laufrangfolge.moc"
