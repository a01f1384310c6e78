/*
 * Pins down how TBewerb and its TDisziplin entries behave in memory: the defaults by type, the
 * values kept in listenkopf items 88, 92 and 94, copying, comparing, and the tables of column
 * names. Many cases are rows of a _data slot, which the slot of the same name fetches one at a
 * time. The copy and compare rows carry a Mutation, a function that changes at most one field, so
 * that a failure points at that field. Disciplines are plain indexes from 0 to 5. Apart from one
 * borrowed change to the global Settings, the slots build their own records and share nothing.
 */
#include "core/BewerbUnit.h"
#include "core/GlobalVars.h"
#include "core/TimeUtils.h"

#include <QTest>

#include <functional>

using Mutation = std::function<void(TBewerb &)>;
// addColumn and QFETCH carry the value in a QVariant, which needs the function type to be known to
// Qt's metatype system.
Q_DECLARE_METATYPE(Mutation)

namespace {

// How a type numbers its disciplines by default.
enum Nummer { Keine, FIS, Allgemein, Schueler };

// The lists have six entries, so d must lie in 0 to 5. With d = 2, Allgemein gives four blanks and
// DRHR, Schueler four blanks and MRBR. FIS has the same text for each discipline, and Keine falls
// through to the empty string.
QString expectedNummer(int kind, int d)
{
    switch (kind) {
    case FIS: return QStringLiteral("       .   ");
    case Allgemein: return QStringLiteral("    ") + QStringList{"DAHA", "DGHG", "DRHR", "DSHS", "DSHS", "DSHS"}[d];
    case Schueler: return QStringLiteral("    ") + QStringList{"MRBR", "MRBR", "MRBR", "MSBS", "MSBS", "MSBS"}[d];
    default: return {};
    }
}

} // namespace

// Qt Test finds the private slots by name: one ending in _data fills the table for the slot
// without that ending, which then runs once per row. A failed QCOMPARE or QVERIFY returns from its
// slot at once, so anything that must be put back has to be put back before the checks.
class TestBewerb : public QObject {
    Q_OBJECT
private slots:
    void defaults_data();
    void defaults();
    void disciplineDefaults();
    void fussLogo_data();
    void fussLogo();
    void setFussLogo_data();
    void setFussLogo();
    void seitenwechsel15_data();
    void seitenwechsel15();
    void copyIsDeepAndComplete_data();
    void copyIsDeepAndComplete();
    void copyNormalisesItem88();
    void isEqual_data();
    void isEqual();
    void listenkopfItems();
    void nameTables();
};

void TestBewerb::defaults_data()
{
    QTest::addColumn<int>("typ");
    QTest::addColumn<bool>("nennliste");
    QTest::addColumn<bool>("punkte");
    QTest::addColumn<bool>("code");
    QTest::addColumn<bool>("klassen");
    QTest::addColumn<bool>("jahrgangNation");
    QTest::addColumn<bool>("verein");
    QTest::addColumn<bool>("freierLk");
    QTest::addColumn<int>("nummer");
    QTest::addColumn<bool>("seite15");

    // One line per type. jn stands for both jahrgang_aktiv and nation_aktiv; the Comp fields hold
    // for a competition, the Nenn fields for an entry list.
    struct Row {
        int typ;
        bool p, c, k, jn, vComp, vNenn, flkComp, flkNenn;
        int nummer;
    };
    const Row rows[] = {
        {0, true, true, false, true, false, true, false, false, FIS},
        {1, true, true, false, true, false, true, false, false, FIS},
        {2, true, true, true, true, true, true, false, false, Allgemein},
        {3, false, true, true, true, true, true, false, false, Keine},
        {4, true, true, true, true, true, true, false, false, Schueler},
        {5, false, true, true, true, true, true, false, false, Keine},
        {6, true, true, true, true, true, true, false, false, Schueler},
        {7, false, true, true, true, true, true, false, false, Keine},
        {8, false, false, false, false, false, true, true, false, Keine},
        {10, true, true, false, false, false, true, true, false, Keine},
        {11, false, false, false, false, false, true, true, false, Keine},
    };
    // Eleven types, each as competition and as entry list, make 22 rows. The values must follow
    // the order of the addColumn calls. klassenwertung is expected off for an entry list whatever
    // the type: type 2 gives true as a competition and false as an entry list.
    for (const Row &r : rows) {
        for (bool nenn : {false, true}) {
            QTest::addRow("typ %d %s", r.typ, nenn ? "entry list" : "competition")
                << r.typ << nenn << r.p << r.c << (r.k && !nenn) << r.jn << (nenn ? r.vNenn : r.vComp)
                << (nenn ? r.flkNenn : r.flkComp) << r.nummer << (r.typ < 2);
        }
    }
}

void TestBewerb::defaults()
{
    QFETCH(int, typ);
    QFETCH(bool, nennliste);
    QFETCH(bool, punkte);
    QFETCH(bool, code);
    QFETCH(bool, klassen);
    QFETCH(bool, jahrgangNation);
    QFETCH(bool, verein);
    QFETCH(bool, freierLk);
    QFETCH(int, nummer);
    QFETCH(bool, seite15);

    const TBewerb b(nennliste, quint8(typ));
    QCOMPARE(int(b.typ), typ);
    QCOMPARE(b.nennliste, nennliste);
    QCOMPARE(b.punktewertung, punkte);
    QCOMPARE(b.code_aktiv, code);
    QCOMPARE(b.klassenwertung, klassen);
    QCOMPARE(b.jahrgang_aktiv, jahrgangNation);
    QCOMPARE(b.nation_aktiv, jahrgangNation);
    QCOMPARE(b.verein_aktiv, verein);
    QCOMPARE(b.freien_lk_benutzen, freierLk);
    // These are off for each type in the table and so need no column.
    QVERIFY(!b.mannschaftswertung);
    QVERIFY(!b.zwischenzeiterfassung);
    QVERIFY(!b.supercombi);
    QVERIFY(b.neu);
    QVERIFY(!b.geladen);
    QVERIFY(b.bname.isEmpty() && b.datei.isEmpty() && b.ort.isEmpty());
    QCOMPARE(b.nation, QStringLiteral("GER"));
    QCOMPARE(b.nenngeld, qint64(0));
    for (int d = 0; d < DisziplinCount; ++d)
        QCOMPARE(b.disziplin[d].bewerbsnummer, expectedNummer(nummer, d));
    // The constructor writes item 88 out as 1 or 0 instead of leaving it empty, and the getter has
    // to agree with the stored text.
    QCOMPARE(b.disziplin[0].listenkopf[88], seite15 ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(b.GetSeitenwechsel15(), seite15);
}

void TestBewerb::disciplineDefaults()
{
    // The default names are global, so they are kept here and put back below.
    const auto saved = Settings.DisziplinDefaultNamen;
    Settings.DisziplinDefaultNamen[2] = QStringLiteral("Riesentorlauf");
    const TBewerb b(false, 4);
    // Put back before the first check, because a failing check leaves the slot and the changed
    // name would reach the slots that follow.
    Settings.DisziplinDefaultNamen = saved;

    QCOMPARE(b.saison, SeasonOfDate(NowDateTime()));
    // Two runs are the default for disciplines 3 and 4, one for the others.
    const int runs[DisziplinCount] = {1, 1, 1, 2, 2, 1};
    for (int d = 0; d < DisziplinCount; ++d) {
        const TDisziplin &dz = b.disziplin[d];
        QVERIFY(!dz.aktiv);
        QCOMPARE(int(dz.durchgaenge), runs[d]);
        QCOMPARE(int(dz.finalisten), 32);
        QCOMPARE(dz.datum_startliste, 0.0);
        QCOMPARE(dz.datum_rangliste, 0.0);
        QVERIFY(dz.bewerbsbezeichnung.isEmpty());
        QVERIFY(dz.freier_listenkopf.isEmpty());
        // Item 94 takes the name that was in Settings when the record was built: the changed one
        // for discipline 2, the saved ones elsewhere. Restoring Settings afterwards must not alter
        // it.
        QCOMPARE(dz.listenkopf[94], d == 2 ? QStringLiteral("Riesentorlauf") : saved[d]);
        for (int i = 0; i < ListenkopfCount; ++i) {
            // Besides item 94, only item 88 of discipline 0 has a default text; the remaining
            // items must start empty.
            if (i != 94 && !(d == 0 && i == 88))
                QVERIFY2(dz.listenkopf[i].isEmpty(), qPrintable(QString("discipline %1 item %2").arg(d).arg(i)));
        }
    }
}

// Item 92 holds a flag and a height, separated by a comma. Only the flag 1 means on, so "2,30" is
// off but keeps its height of 30. A height that is missing, unreadable or below 10 reads as 10:
// "1,5" and "1,x" both give on and 10.
void TestBewerb::fussLogo_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("on");
    QTest::addColumn<int>("height");
    QTest::newRow("on, below the minimum") << "1,5" << true << 10;
    QTest::newRow("off, 25 mm") << "0,25" << false << 25;
    QTest::newRow("on, 25 mm") << "1,25" << true << 25;
    QTest::newRow("only the flag") << "1" << true << 10;
    QTest::newRow("empty") << "" << false << 10;
    QTest::newRow("height not a number") << "1,x" << true << 10;
    QTest::newRow("negative height") << "1,-30" << true << 10;
    QTest::newRow("other flag character") << "2,30" << false << 30;
}

void TestBewerb::fussLogo()
{
    QFETCH(QString, item);
    QFETCH(bool, on);
    QFETCH(int, height);
    TBewerb b(false, 2);
    b.disziplin[0].listenkopf[92] = item;
    // No row expects -1, so the check below also shows that the height is written when the logo is
    // off.
    int h = -1;
    QCOMPARE(b.GetFussLogo(h), on);
    QCOMPARE(h, height);
}

// The setter applies the same minimum before it stores: 3 and -1 both end up as 10 in the text, so
// the item itself holds the corrected height.
void TestBewerb::setFussLogo_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("item");
    QTest::newRow("on, 25") << true << 25 << "1,25";
    QTest::newRow("off, below the minimum") << false << 3 << "0,10";
    QTest::newRow("not a number") << true << -1 << "1,10";
}

void TestBewerb::setFussLogo()
{
    QFETCH(bool, on);
    QFETCH(int, height);
    QFETCH(QString, item);
    TBewerb b(false, 2);
    b.SetFussLogo(on, height);
    QCOMPARE(b.disziplin[0].listenkopf[92], item);
    // The logo belongs to the whole record and is kept in discipline 0; the other disciplines must
    // stay untouched.
    for (int d = 1; d < DisziplinCount; ++d)
        QVERIFY(b.disziplin[d].listenkopf[92].isEmpty());
}

// An empty item falls back to the type, on for types 0 and 1 and off for the others tried here. A
// text in the item goes before the type, and its first character decides.
void TestBewerb::seitenwechsel15_data()
{
    QTest::addColumn<int>("typ");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("on");
    for (int typ : {0, 1, 2, 8, 11})
        QTest::addRow("typ %d, empty", typ) << typ << "" << (typ < 2);
    QTest::newRow("1 in a club race") << 8 << "1" << true;
    QTest::newRow("0 in FIS") << 0 << "0" << false;
    QTest::newRow("first character counts") << 3 << "1x" << true;
    // Type 0 would be on by default, so this shows that an unknown text means off and does not
    // fall back to the type.
    QTest::newRow("other text") << 0 << "x" << false;
}

void TestBewerb::seitenwechsel15()
{
    QFETCH(int, typ);
    QFETCH(QString, item);
    QFETCH(bool, on);
    TBewerb b(false, quint8(typ));
    b.disziplin[0].listenkopf[88] = item;
    QCOMPARE(b.GetSeitenwechsel15(), on);
    // Setting the opposite value makes sure that something has to change. The item is replaced as
    // a whole: "1x" becomes "0", not "0x".
    b.SetSeitenwechsel15(!on);
    QCOMPARE(b.disziplin[0].listenkopf[88], on ? QStringLiteral("0") : QStringLiteral("1"));
}

// One change per field: a copy must carry it, and the source must differ from a fresh record.
void TestBewerb::copyIsDeepAndComplete_data()
{
    // The changes are applied to a competition of type 2, so each value must differ from that
    // type's defaults, or the row would prove nothing; the switches that may start as true are
    // therefore inverted. A new field of the record needs a row here and in isEqual_data.
    QTest::addColumn<Mutation>("change");
    QTest::newRow("verbindung") << Mutation([](TBewerb &b) { b.verbindung = "Data Source=/x/a.db"; });
    QTest::newRow("datei") << Mutation([](TBewerb &b) { b.datei = "/x/a.db"; });
    QTest::newRow("geladen") << Mutation([](TBewerb &b) { b.geladen = true; });
    QTest::newRow("neu") << Mutation([](TBewerb &b) { b.neu = false; });
    QTest::newRow("bname") << Mutation([](TBewerb &b) { b.bname = "Cup"; });
    QTest::newRow("nennliste") << Mutation([](TBewerb &b) { b.nennliste = true; });
    QTest::newRow("typ") << Mutation([](TBewerb &b) { b.typ = 3; });
    QTest::newRow("ort") << Mutation([](TBewerb &b) { b.ort = "Berg"; });
    QTest::newRow("nation") << Mutation([](TBewerb &b) { b.nation = "AUT"; });
    QTest::newRow("saison") << Mutation([](TBewerb &b) { b.saison = 1999; });
    QTest::newRow("klassenwertung") << Mutation([](TBewerb &b) { b.klassenwertung = !b.klassenwertung; });
    QTest::newRow("mannschaftswertung") << Mutation([](TBewerb &b) { b.mannschaftswertung = true; });
    QTest::newRow("zwischenzeiterfassung") << Mutation([](TBewerb &b) { b.zwischenzeiterfassung = true; });
    QTest::newRow("jahrgang_aktiv") << Mutation([](TBewerb &b) { b.jahrgang_aktiv = !b.jahrgang_aktiv; });
    QTest::newRow("verein_aktiv") << Mutation([](TBewerb &b) { b.verein_aktiv = !b.verein_aktiv; });
    QTest::newRow("nation_aktiv") << Mutation([](TBewerb &b) { b.nation_aktiv = !b.nation_aktiv; });
    QTest::newRow("code_aktiv") << Mutation([](TBewerb &b) { b.code_aktiv = !b.code_aktiv; });
    QTest::newRow("punktewertung") << Mutation([](TBewerb &b) { b.punktewertung = !b.punktewertung; });
    QTest::newRow("nenngeld") << Mutation([](TBewerb &b) { b.nenngeld = 125000; });
    QTest::newRow("freien_lk_benutzen") << Mutation([](TBewerb &b) { b.freien_lk_benutzen = true; });
    QTest::newRow("supercombi") << Mutation([](TBewerb &b) { b.supercombi = true; });
    QTest::newRow("aktiv") << Mutation([](TBewerb &b) { b.disziplin[3].aktiv = true; });
    QTest::newRow("durchgaenge") << Mutation([](TBewerb &b) { b.disziplin[2].durchgaenge = 3; });
    QTest::newRow("bewerbsnummer") << Mutation([](TBewerb &b) { b.disziplin[1].bewerbsnummer = "1234DGHG"; });
    // The line break checks that a text of several lines is carried over unchanged.
    QTest::newRow("bewerbsbezeichnung") << Mutation(
        [](TBewerb &b) { b.disziplin[0].bewerbsbezeichnung = "Cup\r\nFinale"; });
    QTest::newRow("finalisten") << Mutation([](TBewerb &b) { b.disziplin[4].finalisten = 16; });
    QTest::newRow("datum_startliste") << Mutation([](TBewerb &b) { b.disziplin[0].datum_startliste = 45000; });
    QTest::newRow("datum_rangliste") << Mutation([](TBewerb &b) { b.disziplin[5].datum_rangliste = 45001; });
    // Items 0 and 99 are the two ends of the list, where a loop with a wrong bound would show.
    QTest::newRow("listenkopf 0") << Mutation([](TBewerb &b) { b.disziplin[2].listenkopf[0] = "SC"; });
    QTest::newRow("listenkopf 99") << Mutation([](TBewerb &b) { b.disziplin[5].listenkopf[99] = "x"; });
    QTest::newRow("freier_listenkopf") << Mutation([](TBewerb &b) { b.disziplin[1].freier_listenkopf = "{\\rtf1}"; });
}

void TestBewerb::copyIsDeepAndComplete()
{
    QFETCH(Mutation, change);
    TBewerb source(false, 2);
    change(source);
    const auto copy = TBewerb::CreateCopy(source);
    QVERIFY(copy->IsEqual(source));
    // IsEqual does not look at the file and the connection, so a copy that lost them would still
    // pass the check above.
    QCOMPARE(copy->datei, source.datei);
    QCOMPARE(copy->verbindung, source.verbindung);

    // Deep: changing the copy's strings leaves the source alone.
    copy->disziplin[0].listenkopf[57] = "changed";
    // Item 57 and the free text of discipline 0 are empty in the source for each row, so a change
    // that came through would be seen.
    copy->disziplin[0].freier_listenkopf = "changed";
    QVERIFY(source.disziplin[0].listenkopf[57].isEmpty());
    QVERIFY(source.disziplin[0].freier_listenkopf != "changed");

    // Assign over a record that already holds other data.
    TBewerb target(true, 0);
    // The target starts as an entry list of type 0 with its own numbers and item 88 set to 1.
    // Assign has to replace these defaults too, not just fill in what is empty.
    target.Assign(source);
    QVERIFY(target.IsEqual(source));
}

// A copy is not always a literal one: an empty item 88 is filled with the default of the type, "1"
// for type 0 and "0" for type 3. The source is left as it was, so the two differ in this item
// afterwards.
void TestBewerb::copyNormalisesItem88()
{
    for (int typ : {0, 3}) {
        TBewerb source(false, quint8(typ));
        source.disziplin[0].listenkopf[88].clear();
        const auto copy = TBewerb::CreateCopy(source);
        QCOMPARE(copy->disziplin[0].listenkopf[88], typ < 2 ? QStringLiteral("1") : QStringLiteral("0"));
        QVERIFY(source.disziplin[0].listenkopf[88].isEmpty());
    }
}

void TestBewerb::isEqual_data()
{
    // Each change is made to a copy of the record that isEqual sets up. The rows expecting true
    // name what the comparison leaves out: where the record is stored, and the time of day of the
    // two dates.
    QTest::addColumn<Mutation>("change");
    QTest::addColumn<bool>("equal");
    QTest::newRow("nothing") << Mutation([](TBewerb &) {}) << true;
    QTest::newRow("datei") << Mutation([](TBewerb &b) { b.datei = "/other.db"; }) << true;
    QTest::newRow("verbindung") << Mutation([](TBewerb &b) { b.verbindung = "Data Source=/other.db"; }) << true;
    // 45000.25 becomes 45000.75 here and 45001.5 becomes 45001.75 in the next row; the whole part,
    // which is the day, stays the same.
    QTest::newRow("time of day of the start-list date")
        << Mutation([](TBewerb &b) { b.disziplin[2].datum_startliste += 0.5; }) << true;
    QTest::newRow("time of day of the result-list date")
        << Mutation([](TBewerb &b) { b.disziplin[2].datum_rangliste += 0.25; }) << true;
    QTest::newRow("start-list day") << Mutation([](TBewerb &b) { b.disziplin[2].datum_startliste += 1; }) << false;
    QTest::newRow("result-list day") << Mutation([](TBewerb &b) { b.disziplin[2].datum_rangliste -= 1; }) << false;
    // Texts are compared with regard to case, here as in the nation row below.
    QTest::newRow("bname, case only") << Mutation([](TBewerb &b) { b.bname = "CUP"; }) << false;
    QTest::newRow("ort") << Mutation([](TBewerb &b) { b.ort = "Tal"; }) << false;
    QTest::newRow("nation") << Mutation([](TBewerb &b) { b.nation = "ger"; }) << false;
    // The base record has geladen set to true and neu to false, the reverse of the defaults, so
    // this row and the next one turn them back.
    QTest::newRow("geladen") << Mutation([](TBewerb &b) { b.geladen = false; }) << false;
    QTest::newRow("neu") << Mutation([](TBewerb &b) { b.neu = true; }) << false;
    // Types 4 and 6 have the same defaults, yet the type alone must make the records differ.
    QTest::newRow("typ") << Mutation([](TBewerb &b) { b.typ = 6; }) << false;
    QTest::newRow("nennliste") << Mutation([](TBewerb &b) { b.nennliste = true; }) << false;
    QTest::newRow("saison") << Mutation([](TBewerb &b) { b.saison += 1; }) << false;
    QTest::newRow("klassenwertung") << Mutation([](TBewerb &b) { b.klassenwertung = !b.klassenwertung; }) << false;
    QTest::newRow("mannschaftswertung") << Mutation([](TBewerb &b) { b.mannschaftswertung = true; }) << false;
    QTest::newRow("zwischenzeiterfassung") << Mutation([](TBewerb &b) { b.zwischenzeiterfassung = true; }) << false;
    QTest::newRow("jahrgang_aktiv") << Mutation([](TBewerb &b) { b.jahrgang_aktiv = !b.jahrgang_aktiv; }) << false;
    QTest::newRow("verein_aktiv") << Mutation([](TBewerb &b) { b.verein_aktiv = !b.verein_aktiv; }) << false;
    QTest::newRow("nation_aktiv") << Mutation([](TBewerb &b) { b.nation_aktiv = !b.nation_aktiv; }) << false;
    QTest::newRow("code_aktiv") << Mutation([](TBewerb &b) { b.code_aktiv = !b.code_aktiv; }) << false;
    QTest::newRow("punktewertung") << Mutation([](TBewerb &b) { b.punktewertung = !b.punktewertung; }) << false;
    QTest::newRow("nenngeld") << Mutation([](TBewerb &b) { b.nenngeld += 1; }) << false;
    QTest::newRow("freien_lk_benutzen") << Mutation([](TBewerb &b) { b.freien_lk_benutzen = true; }) << false;
    QTest::newRow("supercombi") << Mutation([](TBewerb &b) { b.supercombi = true; }) << false;
    QTest::newRow("aktiv") << Mutation([](TBewerb &b) { b.disziplin[5].aktiv = true; }) << false;
    QTest::newRow("durchgaenge") << Mutation([](TBewerb &b) { b.disziplin[3].durchgaenge = 1; }) << false;
    QTest::newRow("bewerbsnummer") << Mutation([](TBewerb &b) { b.disziplin[4].bewerbsnummer = "x"; }) << false;
    QTest::newRow("bewerbsbezeichnung") << Mutation([](TBewerb &b) { b.disziplin[4].bewerbsbezeichnung = "x"; })
                                        << false;
    QTest::newRow("finalisten") << Mutation([](TBewerb &b) { b.disziplin[1].finalisten = 8; }) << false;
    QTest::newRow("listenkopf 0") << Mutation([](TBewerb &b) { b.disziplin[0].listenkopf[0] = "SC"; }) << false;
    QTest::newRow("listenkopf 99 of discipline 5")
        << Mutation([](TBewerb &b) { b.disziplin[5].listenkopf[99] = "x"; }) << false;
    QTest::newRow("freier_listenkopf") << Mutation([](TBewerb &b) { b.disziplin[3].freier_listenkopf = "x"; }) << false;
}

void TestBewerb::isEqual()
{
    QFETCH(Mutation, change);
    QFETCH(bool, equal);
    TBewerb a(false, 4);
    a.bname = "Cup";
    a.geladen = true;
    a.neu = false;
    // The fractions leave room for the rows that add half or a quarter of a day without reaching
    // the next one.
    a.disziplin[2].datum_startliste = 45000.25;
    a.disziplin[2].datum_rangliste = 45001.5;
    const auto b = TBewerb::CreateCopy(a);
    change(*b);
    // Asked in both directions, so that the answer cannot depend on which record is the changed
    // one.
    QCOMPARE(a.IsEqual(*b), equal);
    QCOMPARE(b->IsEqual(a), equal);
}

void TestBewerb::listenkopfItems()
{
    // The index covers two stores: 0 to 99 are the items of listenkopf, and 100 is
    // freier_listenkopf.
    TDisziplin d;
    d.SetListenkopfItem(0, "a");
    d.SetListenkopfItem(99, "b");
    d.SetListenkopfItem(100, "frei");
    // Outside 0 to 100 a write is dropped and a read gives an empty string. The checks below also
    // show that the neighbours 0, 99 and 100 kept their texts.
    d.SetListenkopfItem(101, "lost");
    d.SetListenkopfItem(-1, "lost");
    QCOMPARE(d.listenkopf[0], QStringLiteral("a"));
    QCOMPARE(d.listenkopf[99], QStringLiteral("b"));
    QCOMPARE(d.freier_listenkopf, QStringLiteral("frei"));
    QCOMPARE(d.ListenkopfItem(100), QStringLiteral("frei"));
    QCOMPARE(d.ListenkopfItem(99), QStringLiteral("b"));
    QVERIFY(d.ListenkopfItem(101).isEmpty());
    QVERIFY(d.ListenkopfItem(-1).isEmpty());
}

// The tables are the per-discipline column names of SQL; a name in the wrong slot writes another
// discipline's data.
void TestBewerb::nameTables()
{
    // The position in this list is the discipline index. For d = 2 the stem gs must give GS,
    // gsaktiv, startnrgs, pktegs, rpktegs and sstartnrgs.
    const QStringList stems = {"dh", "sg", "gs", "sl", "ks", "ps"};
    for (int d = 0; d < DisziplinCount; ++d) {
        QCOMPARE(DisziplinKuerzel[d], stems[d].toUpper());
        QCOMPARE(AktivColumns[d], stems[d] + "aktiv");
        QCOMPARE(StartnrColumns[d], "startnr" + stems[d]);
        QCOMPARE(PunkteColumns[d], "pkte" + stems[d]);
        QCOMPARE(RPunkteColumns[d], "rpkte" + stems[d]);
        QCOMPARE(SStartnrColumns[d], "sstartnr" + stems[d]);
    }
    // The headings follow no common stem, so single entries are checked by hand; disciplines 4 and
    // 5 have no heading for points.
    QCOMPARE(DisziplinSpaltenKopf[2], QStringLiteral("--RSL--"));
    QCOMPARE(DisziplinSpaltenKopf[4], QStringLiteral("-KOSL-"));
    QCOMPARE(DisziplinPunkteKopf[3], QStringLiteral("SLA-Pkt"));
    QVERIFY(DisziplinPunkteKopf[4].isEmpty() && DisziplinPunkteKopf[5].isEmpty());
}

// Provides a main function with a QCoreApplication, so no display is needed. The moc file has to
// be included after it because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestBewerb)
#include "tst_bewerb.moc"
