// The start list: the order of every run and grouping, the reversal of the best with ties on the
// border, the qualification limit, the forced page break, the export's bytes, and the build on a
// competition file with its limit marks.
#include "timing/DisqualStore.h"
#include "timing/Startliste.h"

#include "../registration/TeilnehmerFixture.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

double sec(double s) { return s / 86400.0; }

// "nr/gsort/sex/time/ergcode" per entry, blank-separated; time in seconds of the earlier run, with
// a second "time2/ergcode2" for run 3 as "nr/gsort/sex/t1/e1/t2/e2". An ergcode of "-" is no row.
struct TFall {
    TStartlisteList list;
    // Keyed by participant id, not by start number; somebody without any row has no key here at
    // all.
    TFruehereLaeufe zeiten;
};

// Missing trailing fields read as empty through value(), so "1/0/M" is a starter without any time.
// Blanks at the end of the text are skipped, which lets a loop append entries with a trailing
// blank.
TFall fall(const QString &text)
{
    TFall f;
    // Ids run from 101 and so differ from the start numbers in the cases; code that looked up
    // times by start number would find nothing.
    int id = 100;
    for (const QString &item : text.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList v = item.split(u'/');
        TStartlistePerson e;
        e.id = ++id;
        e.startnr = v.value(0).toInt();
        e.gsort = v.value(1).toDouble();
        e.sex = v.value(2);
        e.punkte = KeinePunkte;
        // Run n takes its time from field 1+2n and its code from field 2+2n. "1/0/M/50/0/60.0/0"
        // has seven fields, so the loop passes at 4 and 6 and stops at 8: two rows, for runs 1 and
        // 2.
        for (int lauf = 0; 4 + 2 * lauf < v.size(); ++lauf) {
            const QString code = v.value(4 + 2 * lauf);
            // No row is written for "-", yet the run counter moves on, so a later run in the same
            // entry keeps its right number.
            if (code == u'-')
                continue;
            TZeitRow r;
            r.teilnehmer = e.id;
            r.durchgang = lauf + 1;
            r.ergcode = code.toInt();
            // A time counts only with code 0; for a failed run the typed time is dropped and 0 is
            // stored.
            r.netto = r.ergcode == 0 ? sec(v.value(3 + 2 * lauf).toDouble()) : 0;
            f.zeiten[e.id].push_back(r);
        }
        f.list.push_back(e);
    }
    return f;
}

// Reduces a list to its start numbers in list order, so that a whole order can be compared as one
// string such as "2 3 1".
QString nummern(const TStartlisteList &list)
{
    QStringList s;
    for (const TStartlistePerson &e : list)
        s << QString::number(e.startnr);
    return s.join(u' ');
}

// Three runs by default, so that run 3 is a valid request; the tests on a competition file set
// two. The typ decides the rules: 6 is used for the best-run cases, 0 for the forced page break, 2
// for the rest.
TStartlisteParameter param(int durchgang, int umkehrung = 0, int typ = 2)
{
    TStartlisteParameter p;
    p.durchgang = durchgang;
    p.umkehrung = umkehrung;
    p.typ = typ;
    p.durchgaenge = 3;
    return p;
}

} // namespace

class TestStartliste : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls a slot once for each row of the slot with the same name plus "_data", so the
    // two names must be changed together.
    void order_data();
    void order();
    void qualification_data();
    void qualification();
    void forcePage();
    void exportBytes();
    void readGroups();
    void readFields();
    void certificateOrder();
    void buildWithLimit();
    void reprintTakesBackEarlierLimit_data();
    void reprintTakesBackEarlierLimit();
    void readOnlyFileLimitsThePrintAlone_data();
    void readOnlyFileLimitsThePrintAlone();
    void holder();
};

void TestStartliste::order_data()
{
    QTest::addColumn<QString>("entries");
    QTest::addColumn<int>("durchgang");
    QTest::addColumn<int>("umkehrung");
    QTest::addColumn<int>("typ");
    QTest::addColumn<bool>("nachStartnr");
    QTest::addColumn<QString>("expected");

    QTest::newRow("run 1: start numbers") << "3/0/M 1/0/M 2/0/M" << 1 << 0 << 2 << false << "1 2 3";
    // The group's gsort outranks the start number: 2 and 4 have gsort 1 and come before 1 and 3
    // with gsort 2.
    QTest::newRow("run 1: groups first") << "1/2/M 2/1/W 3/2/M 4/1/W" << 1 << 0 << 2 << false << "2 4 1 3";
    QTest::newRow("run 2: by run-1 time")
        << "1/0/M/50.2/0 2/0/M/49.8/0 3/0/M/50.0/0" << 2 << 0 << 2 << false << "2 3 1";
    // On equal times the higher start number goes first; the reversal cases below build on this
    // order.
    QTest::newRow("run 2: equal times, higher number first")
        << "1/0/M/50.0/0 2/0/M/50.0/0" << 2 << 0 << 2 << false << "2 1";
    QTest::newRow("run 2: by start number when asked")
        << "3/0/M/49.0/0 1/0/M/50.2/0 2/0/M/49.8/0" << 2 << 0 << 2 << true << "1 2 3";
    // Codes 1, 2 and 3 as well as a missing row for run 1 keep a racer out of run 2. Only 6 with
    // 49.0 and 1 with 50.0 are left.
    QTest::newRow("run 2: eliminated and missing drop out")
        << "1/0/M/50.0/0 2/0/M/0/1 3/0/M/0/2 4/0/M/0/3 5/0/M/0/- 6/0/M/49.0/0" << 2 << 0 << 2 << false << "6 1";
    // Racers 1 and 2 tie on the first place. If a reversal of 1 were widened by the tie, the pair
    // would turn to "1 2"; it stays in the plain order "2 1".
    QTest::newRow("reversal of 1 is none")
        << "1/0/M/50.10/0 2/0/M/50.10/0 3/0/M/50.20/0" << 2 << 1 << 2 << false << "2 1 3";
    // By time the order is 2 1 3, the higher number first within the tie; turning the first two
    // round gives 1 2 3.
    QTest::newRow("reversal of 2: the tied pair")
        << "1/0/M/50.10/0 2/0/M/50.10/0 3/0/M/50.20/0" << 2 << 2 << 2 << false << "1 2 3";
    // By time the order is 1 3 2 4. Place 2 shares its 50.10 with place 3, so three racers are
    // turned round instead of two: 2 3 1, then 4.
    QTest::newRow("reversal of 2: tie on the border takes a third")
        << "1/0/M/50.00/0 2/0/M/50.10/0 3/0/M/50.10/0 4/0/M/50.30/0" << 2 << 2 << 2 << false << "2 3 1 4";
    // The count starts afresh in each group: 1 2 3 becomes 2 1 3, and 4 5 6 becomes 5 4 6.
    QTest::newRow("reversal per group") << "1/1/W/50/0 2/1/W/51/0 3/1/W/52/0 4/2/M/40/0 5/2/M/41/0 6/2/M/42/0" << 2 << 2
                                        << 2 << false << "2 1 3 5 4 6";
    // A count of 30 in a group of three is cut to the group's size, and the whole group is
    // reversed.
    QTest::newRow("reversal beyond the group size")
        << "1/0/M/50/0 2/0/M/51/0 3/0/M/52/0" << 2 << 30 << 2 << false << "3 2 1";
    // The last group has a single racer, fewer than the two to reverse; the reversal must stop at
    // the end of the list and leave 9 in place.
    QTest::newRow("reversal of a lone last group left alone")
        << "1/1/W/50/0 2/1/W/51/0 9/2/M/40/0" << 2 << 2 << 2 << false << "2 1 9";
    // With typ 6 the run-1 times play no part: 4 is faster than 1, but the order is simply by
    // falling start number. Codes 2 and 3 still start, while code 1 drops 3 out.
    QTest::newRow("best run: start numbers down, a failed run 1 still starts")
        << "1/0/M/50/0 2/0/M/0/3 3/0/M/0/1 4/0/M/49/0 5/0/M/0/2" << 2 << 0 << 6 << false << "5 4 2 1";
    // The times differ by 0.000003 seconds. Compared exactly, 1 would lead; taken as equal, the
    // higher start number does.
    QTest::newRow("run 2: times within a hundred-thousandth of a second are equal")
        << "1/0/M/50.000001/0 2/0/M/50.000004/0" << 2 << 0 << 2 << false << "2 1";
    QTest::newRow("best run: by start number when asked")
        << "3/0/M/50/0 1/0/M/49/0 2/0/M/0/3" << 2 << 0 << 6 << true << "1 2 3";
    // Run 1 would put 4 first with 48 seconds. The list follows the run just before, with 59.0,
    // 60.0 and 61.0, and 3 is out through code 3 in run 2 despite a valid run 1.
    QTest::newRow("run 3: by run-2 time, a failed run 2 drops out")
        << "1/0/M/50/0/60.0/0 2/0/M/51/0/59.0/0 3/0/M/49/0/0/3 4/0/M/48/0/61.0/0" << 3 << 0 << 2 << false << "2 1 4";
}

void TestStartliste::order()
{
    QFETCH(QString, entries);
    QFETCH(int, durchgang);
    QFETCH(int, umkehrung);
    QFETCH(int, typ);
    QFETCH(bool, nachStartnr);
    QFETCH(QString, expected);
    TStartlisteParameter p = param(durchgang, umkehrung, typ);
    p.options.StartlisteNachStartnr = nachStartnr;
    TFall f = fall(entries);
    // The times are passed beside the list; OrderStartliste does the whole path from dropping
    // racers to sorting and reversing.
    QCOMPARE(nummern(OrderStartliste(f.list, f.zeiten, p)), expected);
}

void TestStartliste::qualification_data()
{
    QTest::addColumn<QString>("entries");
    QTest::addColumn<int>("maxDamen");
    QTest::addColumn<int>("maxHerren");
    QTest::addColumn<QString>("eliminated");

    // Equal maxima for women and men act as one maximum, which applies to groups led by "W" or
    // "M". Group "D" keeps all three, and group "M" loses its third, 6.
    QTest::newRow("one maximum: a group led by D is not limited")
        << "1/1/D/50/0 2/1/D/51/0 3/1/D/52/0 4/2/M/40/0 5/2/M/41/0 6/2/M/42/0" << 2 << 2 << "6";
    // The expected numbers run from the end of the list to its front, 6 before 3, because that is
    // the order in which the indices come back. Erasing in that order leaves the indices still to
    // come valid.
    QTest::newRow("one maximum: women and men alike")
        << "1/1/W/50/0 2/1/W/51/0 3/1/W/52/0 4/2/M/40/0 5/2/M/41/0 6/2/M/42/0" << 2 << 2 << "6 3";
    // Different maxima go by category: one woman stays, so 3 and 2 are out, and two men stay, so 6
    // is out.
    QTest::newRow("two maxima by category")
        << "1/1/W/50/0 2/1/W/51/0 3/1/W/52/0 4/2/M/40/0 5/2/M/41/0 6/2/M/42/0" << 1 << 2 << "6 3 2";
    QTest::newRow("one maximum: a group without category is not limited")
        << "1/1//50/0 2/1//51/0 3/2/M/40/0 4/2/M/41/0" << 1 << 1 << "4";
    // The men's group has two racers under a maximum of 3, and "D" belongs to neither maximum, so
    // nobody is eliminated.
    QTest::newRow("two maxima differ: another category unlimited")
        << "1/1/D/50/0 2/1/D/51/0 3/2/M/40/0 4/2/M/41/0" << 1 << 3 << "";
    // By time the order is 1 3 2 4. Place 2 and place 3 both have 51 seconds, so three qualify
    // under a maximum of 2 and only 4 is out.
    QTest::newRow("tie on the border stays qualified")
        << "1/0/M/50/0 2/0/M/51/0 3/0/M/51/0 4/0/M/52/0" << 2 << 2 << "4";
    QTest::newRow("no maximum") << "1/0/M/50/0 2/0/M/51/0" << 0 << 0 << "";
}

// Runs the steps singly, since the result is a list of indices. The earlier runs must be applied
// before sorting, as the sort needs their times, and the indices refer to the list as sorted here.
void TestStartliste::qualification()
{
    QFETCH(QString, entries);
    QFETCH(int, maxDamen);
    QFETCH(int, maxHerren);
    QFETCH(QString, eliminated);
    TStartlisteParameter p = param(2);
    p.maxDamen = maxDamen;
    p.maxHerren = maxHerren;
    TFall f = fall(entries);
    ApplyFruehereLaeufe(f.list, f.zeiten, p);
    SortStartliste(f.list, p);
    QStringList out;
    for (int i : NichtQualifiziert(f.list, p))
        out << QString::number(f.list[size_t(i)].startnr);
    QCOMPARE(out.join(u' '), eliminated);
}

void TestStartliste::forcePage()
{
    // 20 starters of a FIS run 2; entries 15 and 16 share the time of entry 14.
    QString entries;
    // Numbers 15 to 17 all get 65 seconds; every other number n gets 50+n, so 14 has 64 and 18 has
    // 68.
    for (int i = 1; i <= 20; ++i)
        entries += QStringLiteral("%1/0/M/%2/0 ").arg(i).arg(i >= 15 && i <= 17 ? 65.0 : 50.0 + i);
    TStartlisteParameter p = param(2, 0, 0);
    p.seitenwechsel15 = true;
    TFall f = fall(entries);
    TStartlisteList list = OrderStartliste(f.list, f.zeiten, p);
    QString marks;
    for (const TStartlistePerson &e : list)
        marks += QString::number(e.forcepage);
    // By time come 1 to 14, then 17, 16, 15 with their shared 65 seconds, then 18 to 20. The break
    // after place 15 falls inside the tie and moves behind place 17, so the mark stands on the
    // last three entries, not just on the first of the new page.
    QCOMPARE(marks, QStringLiteral("00000000000000000111"));

    // The same starters without the option carry no mark at all.
    p.seitenwechsel15 = false;
    f = fall(entries);
    list = OrderStartliste(f.list, f.zeiten, p);
    QVERIFY(std::none_of(list.begin(), list.end(), [](const TStartlistePerson &e) { return e.forcepage; }));
}

void TestStartliste::exportBytes()
{
    const QByteArray header = "code\tnachname\tvorname\tkategorie\tjahrgang\tklasse\tverein\tverband\trang\tzeit\r\n";
    // An empty list still yields the header line, so the file always has its column names.
    QCOMPARE(StartlisteTextBytes({}), header);

    TStartlistePerson e;
    e.code = QStringLiteral("AUT123");
    e.nachname = QStringLiteral("Müller");
    e.vorname = QStringLiteral("Jörg");
    e.sex = QStringLiteral("M");
    e.jahrgang = 2004;
    e.grp = QStringLiteral("Herren");
    e.verein = QStringLiteral("SC Öd");
    e.nation = QStringLiteral("AUT");
    // The category column comes from sex, the class from grp and the association from nation; rank
    // and time stay empty but keep their tabs. The expected text is split after \xd6 because a hex
    // escape takes in every hex digit that follows, and the "d" of the club's name would become
    // part of it.
    QCOMPARE(StartlisteTextBytes({e}),
             header
                 + "AUT123\tM\xfcller\tJ\xf6rg\tM\t2004\tHerren\tSC \xd6"
                   "d\tAUT\t\t\r\n");

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sl.txt"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // The old file is longer than the export. If writing did not truncate it, x's would remain
    // behind the last line and the comparison below would fail.
    old.write(QByteArray(500, 'x'));
    old.close();
    ExportStartlisteText({e}, path);
    QFile back(path);
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(back.readAll(), StartlisteTextBytes({e}));
    // The folder "no" does not exist, so the file cannot be opened; the export has to throw rather
    // than return as if it had been written.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             ExportStartlisteText({e}, dir.filePath(QStringLiteral("no/such.txt"))));

    // A name Windows-1252 cannot hold makes the whole file UTF-8, marked as such.
    e.nachname = QStringLiteral("Dvořák");
    e.vorname = QStringLiteral("Čeněk");
    // The choice is made for the file as a whole: the club's Ö, which Windows-1252 does hold, is
    // now UTF-8 too. The three bytes in front are the UTF-8 byte order mark.
    QCOMPARE(StartlisteTextBytes({e}),
             "\xEF\xBB\xBF" + header
                 + QStringLiteral("AUT123\tDvořák\tČeněk\tM\t2004\tHerren\tSC Öd\tAUT\t\t\r\n").toUtf8());
}

void TestStartliste::readGroups()
{
    TTeilnehmerFixture f(2);
    f.add(1, QStringLiteral("Amann"), QStringLiteral("A"), 1, QString(), QStringLiteral("SC Zell"));
    f.add(2, QStringLiteral("Bmann"), QStringLiteral("B"), 2, QString(), QStringLiteral("SC Alp"));
    f.add(3, QStringLiteral("Cmann"), QStringLiteral("C"), 3);
    f.add(4, QStringLiteral("Dmann"), QStringLiteral("D"), 4, QString(), QStringLiteral("SC Alp"));
    f.exec(QStringLiteral("UPDATE tblTeilnehmer SET sex='W' WHERE id IN (1,3)"));
    f.exec(QStringLiteral("UPDATE tblTeilnehmer SET sex='M' WHERE id IN (2)"));
    // Number 4 is inactive and must be missing from every list below, though it shares its club
    // with number 2.
    f.exec(QStringLiteral("UPDATE tblTeilnehmer SET dhaktiv=0 WHERE id=4"));

    TStartlisteParameter p = param(1);
    p.durchgaenge = 2;
    p.gruppierung = TGruppierung::Verein;
    // Run 1 needs no earlier times, so an empty set is passed.
    TStartlisteList list = OrderStartliste(ReadStartlisteTeilnehmer(f.db(), p), {}, p);
    QStringList got;
    for (const TStartlistePerson &e : list)
        got << QStringLiteral("%1:%2").arg(e.startnr).arg(e.grp);
    // Groups follow the club's name, and racers without a club form a group of their own in front.
    QCOMPARE(got.join(u' '), QStringLiteral("3:(ohne Angabe) 2:SC Alp 1:SC Zell"));

    p.gruppierung = TGruppierung::Kategorie;
    f.exec(QStringLiteral("UPDATE tblTeilnehmer SET sex=NULL WHERE id=3"));
    list = ReadStartlisteTeilnehmer(f.db(), p);
    // Keyed by start number, which equals the id for the participants of this test.
    std::map<int, QString> grp;
    for (const TStartlistePerson &e : list)
        grp[e.startnr] = e.grp;
    QCOMPARE(grp[3], QStringLiteral("unbek."));
    QVERIFY(grp[1] != grp[2]);

    // Every grouping's query runs on a real file and keeps every active participant.
    for (TGruppierung g : {TGruppierung::Keine, TGruppierung::Klasse, TGruppierung::Gruppe, TGruppierung::Kategorie,
                           TGruppierung::Mannschaftsgruppe, TGruppierung::Verein, TGruppierung::VerbandNation}) {
        p.gruppierung = g;
        // Most of these groupings have no value for some participant. A query that lost such a
        // participant when fetching the group's name would return fewer than the three active
        // ones.
        QCOMPARE(ReadStartlisteTeilnehmer(f.db(), p).size(), size_t(3));
    }

    p.gruppierung = TGruppierung::Kategorie;
    // With clubs switched off, the club field carries the team's name instead; the quotation marks
    // within the name must come through unchanged.
    p.vereinAktiv = false;
    f.exec(QStringLiteral("INSERT INTO tblMannschaft (id, mname) VALUES (7, 'Team \"Nord\"')"));
    f.exec(QStringLiteral("UPDATE tblTeilnehmer SET mannschaft=7 WHERE id=1"));
    list = ReadStartlisteTeilnehmer(f.db(), p);
    for (const TStartlistePerson &e : list)
        if (e.id == 1)
            QCOMPARE(e.verein, QStringLiteral("Team \"Nord\""));
}

// Every field of an entry comes from its own column; NULL reads as none.
void TestStartliste::readFields()
{
    TTeilnehmerFixture f(2);
    f.add(1, QStringLiteral("Öller"), QStringLiteral("Jörg"), 7, QStringLiteral("AUT123"), QStringLiteral("SC Öd"));
    f.exec(QStringLiteral("UPDATE tblTeilnehmer SET sex='W', nation='AUT', jahrgang=2004, pktedh=12.5, "
                          "sstartnrdh=3 WHERE id=1"));
    // No start number, code or club is given here, so the second entry shows what absent values
    // turn into.
    f.add(2, QStringLiteral("Leer"), QString());
    f.exec(QStringLiteral("UPDATE tblTeilnehmer SET pktedh=NULL WHERE id=2"));
    TStartlisteParameter p = param(1);
    p.gruppierung = TGruppierung::Kategorie;
    TStartlisteList list = ReadStartlisteTeilnehmer(f.db(), p);
    // Puts participant 1 at index 0 and participant 2 at index 1, whatever order the query
    // returned them in.
    std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
    QCOMPARE(list.size(), size_t(2));
    const TStartlistePerson &e = list[0];
    QCOMPARE(QStringList({QString::number(e.id), QString::number(e.startnr), e.code, e.nachname, e.vorname, e.sex,
                          e.nation, QString::number(e.sstartnr), e.verein, QString::number(e.jahrgang),
                          QString::number(e.punkte), e.grp, QString::number(e.gsort)})
                 .join(u'|'),
             QStringLiteral("1|7|AUT123|Öller|Jörg|W|AUT|3|SC Öd|2004|12.5|Damen|1"));
    // Absent numbers, the NULL points among them, read as 0, absent texts as empty, and a missing
    // sex gives the group "unbek.".
    const TStartlistePerson &n = list[1];
    QCOMPARE(QStringList({QString::number(n.startnr), n.code, n.vorname, n.sex, n.nation, QString::number(n.sstartnr),
                          n.verein, QString::number(n.jahrgang), QString::number(n.punkte), n.grp})
                 .join(u'|'),
             QStringLiteral("0|||||0||0|0|unbek."));
    // The joined string above looks the same for a null and an empty text, so null is checked
    // separately.
    QVERIFY(n.code.isNull() && n.verein.isNull());
}

// Certificates: the other list's order first, then group, surname and first name whatever their
// case, the participant id last; entries alike keep their order.
void TestStartliste::certificateOrder()
{
    // id/sortkey/gsort/surname/first name
    const QStringList rows = {QStringLiteral("1/2/0/adam/a"),  QStringLiteral("2/1/5/Bauer/b"),
                              QStringLiteral("3/1/5/bauer/a"), QStringLiteral("4/1/2/Zach/z"),
                              QStringLiteral("5/1/5/Adam/x"),  QStringLiteral("6/1/5/bauer/a"),
                              QStringLiteral("7/-1/9/Adam/a")};
    TStartlisteList list;
    for (const QString &r : rows) {
        const QStringList v = r.split(u'/');
        TStartlistePerson e;
        e.id = v[0].toInt();
        e.sortkey = v[1].toDouble();
        e.gsort = v[2].toDouble();
        e.nachname = v[3];
        e.vorname = v[4];
        list.push_back(e);
    }
    // Same id twice: a stable sort keeps the first first.
    TStartlistePerson twin = list[5];
    twin.vorname = QStringLiteral("A");
    list.push_back(twin);
    TStartlisteParameter p = param(1);
    // This option switches SortStartliste from the start order to the certificate order.
    p.options.StartlisteFuerUrkunden = true;
    SortStartliste(list, p);
    QStringList got;
    for (const TStartlistePerson &e : list)
        got << QStringLiteral("%1%2").arg(e.id).arg(e.vorname);
    // Sort key -1 puts 7 first. Within key 1, group 2 gives 4, then group 5 gives Adam, the three
    // "bauer a" by id, and "Bauer b". Id 1 with key 2 ends the list although its group and surname
    // would come early.
    QCOMPARE(got.join(u' '), QStringLiteral("7a 4z 5x 3a 6a 6A 2b 1a"));

    // By the other list's groups: its gsort becomes the key, one it lacks sorts first.
    TStartlisteList other(2);
    other[0].id = 4;
    other[0].gsort = 1;
    other[1].id = 1;
    other[1].gsort = 0;
    // The former sort keys are overwritten: 7 led with -1 and now stands behind the others the
    // second list lacks, because its gsort 9 is the highest among them. Then follow 1 with key 0
    // and 4 with key 1.
    SortStartlisteByList(list, other);
    got.clear();
    for (const TStartlistePerson &e : list)
        got << QStringLiteral("%1%2").arg(e.id).arg(e.vorname);
    QCOMPARE(got.join(u' '), QStringLiteral("5x 3a 6a 6A 2b 7a 1a 4z"));
}

void TestStartliste::buildWithLimit()
{
    TTeilnehmerFixture f(2);
    for (int i = 1; i <= 6; ++i) {
        f.add(i, QStringLiteral("N%1").arg(i), QStringLiteral("V"), i);
        // Racer i gets 60-i seconds in run 1, so the highest number is the fastest: 6 with 54
        // seconds, 1 with 59.
        f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) "
                              "VALUES (?,0,1,0,?)"),
               {i, sec(60.0 - i)});
    }
    // Men: a maximum limits only groups led by "W" or "M".
    f.exec(QStringLiteral("UPDATE tblTeilnehmer SET sex='M'"));
    // A hand-typed "not qualified" in run 2 of the slowest one.
    TAusscheidungKontext k;
    k.db = f.db();
    k.typ = 2;
    k.durchgaenge = 2;
    TDisqualAuftrag hand;
    hand.durchgang = 2;
    hand.grund = GrundNichtQualifiziert;
    hand.teilnehmer = 1;
    hand.startnr = 1;
    // Stored before any list is built, so that the limit meets an existing mark. It has no reason
    // text, which is how the checks below tell it from the limit's own marks.
    DisqualStore(k, hand);

    TStartlisteParameter p = param(2, 2);
    p.durchgaenge = 2;
    p.maxDamen = p.maxHerren = 3;
    p.options.StartlistePrintMode = true;
    QStringList fragen, hinweise;
    bool antwort = true;
    // Both callbacks capture by reference: changing antwort later changes the reply to the next
    // question, and the texts gather in the two lists.
    TQualifikationsLimit limit{[&](const QString &q) {
                                   fragen << q;
                                   return antwort;
                               },
                               [&](const QString &t) { hinweise << t; }};
    // Lists the "not qualified" rows of run 2 as "id:text"; nothing after the colon means that no
    // reason is stored.
    auto marks = [&] {
        return f
            .rows(QStringLiteral("SELECT teilnehmer || ':' || coalesce(disqualtext, '') FROM tblZeit "
                                 "WHERE disziplin=0 AND durchgang=2 AND ergcode=4 ORDER BY teilnehmer"))
            .join(u' ');
    };

    auto list = BuildStartliste(f.db(), p, limit);
    // By time 6, 5 and 4 qualify, and the reversal of 2 then turns the front pair round. The limit
    // therefore has to be applied to the order by time, before the reversal.
    QCOMPARE(nummern(*list), QStringLiteral("5 6 4"));
    QCOMPARE(fragen.size(), 1);
    QVERIFY(fragen[0].startsWith(QStringLiteral("Wirklich im Durchgang 2 auf 3 qualifizierte")));
    // Racer 1 lies beyond the limit as well, but his row keeps its empty text: the limit does not
    // write over a mark that is already there.
    QCOMPARE(marks(), QStringLiteral("1: 2:Qualifikationslimit 3:Qualifikationslimit"));

    // A reprint with a wider limit takes back its own marks and leaves the hand-typed one.
    p.maxDamen = p.maxHerren = 5;
    list = BuildStartliste(f.db(), p, limit);
    QCOMPARE(nummern(*list), QStringLiteral("5 6 4 3 2"));
    // Racer 1 is sixth and still outside the limit of 5, so he is missing from the list while his
    // mark stays as typed.
    QCOMPARE(marks(), QStringLiteral("1:"));

    // No to the question changes nothing; no maximum asks nothing.
    antwort = false;
    p.maxDamen = p.maxHerren = 2;
    list = BuildStartliste(f.db(), p, limit);
    // All six are listed, racer 1 included: the hand-typed mark for run 2 does not by itself take
    // him off this list.
    QCOMPARE(list->size(), size_t(6));
    QCOMPARE(marks(), QStringLiteral("1:"));
    p.maxDamen = p.maxHerren = 0;
    // Emptied so that the check after the next build speaks for that build alone.
    fragen.clear();
    list = BuildStartliste(f.db(), p, limit);
    QVERIFY(fragen.isEmpty());
    QCOMPARE(marks(), QStringLiteral("1:"));

    // Outside print mode the limit is never applied.
    p.options.StartlistePrintMode = false;
    p.maxDamen = p.maxHerren = 1;
    list = BuildStartliste(f.db(), p, limit);
    QVERIFY(fragen.isEmpty());
    QCOMPARE(list->size(), size_t(6));
    QVERIFY(hinweise.isEmpty()); // the limit's own marks were always replaced by a new limit
}

// A reprint whose list holds the racers an earlier limit marked: the marks go and a note says so;
// a new limit confirmed replaces them without a note.
void TestStartliste::reprintTakesBackEarlierLimit_data()
{
    QTest::addColumn<int>("maximum");
    QTest::addColumn<bool>("antwort");
    QTest::addColumn<QString>("liste");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<bool>("hinweis");
    QTest::newRow("no maximum") << 0 << true << "6 5 4 3 2 1"
                                << "" << true;
    QTest::newRow("No to a new limit") << 2 << false << "6 5 4 3 2 1"
                                       << "" << true;
    QTest::newRow("a new limit") << 4 << true << "6 5 4 3"
                                 << "1:Qualifikationslimit 2:Qualifikationslimit" << false;
}

// The first build marks 1, 2 and 3, the slowest, with a limit of 3. The second build meets those
// marks and either lifts or replaces them, depending on the maximum and the answer.
void TestStartliste::reprintTakesBackEarlierLimit()
{
    QFETCH(int, maximum);
    QFETCH(bool, antwort);
    QFETCH(QString, liste);
    QFETCH(QString, marks);
    QFETCH(bool, hinweis);
    TTeilnehmerFixture f(2);
    for (int i = 1; i <= 6; ++i) {
        f.add(i, QStringLiteral("N%1").arg(i), QStringLiteral("V"), i);
        f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) "
                              "VALUES (?,0,1,0,?)"),
               {i, sec(60.0 - i)});
    }
    // Men: a maximum limits only groups led by "W" or "M".
    f.exec(QStringLiteral("UPDATE tblTeilnehmer SET sex='M'"));
    TStartlisteParameter p = param(2);
    p.durchgaenge = 2;
    p.options.StartlistePrintMode = true;
    p.maxDamen = p.maxHerren = 3;
    QStringList hinweise;
    TQualifikationsLimit limit{[&](const QString &) { return true; }, [&](const QString &t) { hinweise << t; }};
    QCOMPARE(BuildStartliste(f.db(), p, limit)->size(), size_t(3));
    QVERIFY(hinweise.isEmpty());

    p.maxDamen = p.maxHerren = maximum;
    // The first limit was confirmed in every row; from here on the row's own answer counts.
    limit.ask = [&](const QString &) { return antwort; };
    const auto list = BuildStartliste(f.db(), p, limit);
    QCOMPARE(nummern(*list), liste);
    QCOMPARE(f.rows(QStringLiteral("SELECT teilnehmer || ':' || coalesce(disqualtext, '') FROM tblZeit "
                                   "WHERE disziplin=0 AND durchgang=2 AND ergcode=4 ORDER BY teilnehmer"))
                 .join(u' '),
             marks);
    // The count of 3 in the note is the number of marks lifted. With a new limit of 4, racer 3
    // also returns to the list, but no note appears.
    QCOMPARE(hinweise,
             hinweis ? QStringList{QStringLiteral("Die Markierungen \"nicht qualifiziert\" des früheren "
                                                  "Qualifikationslimits im 2. Durchgang wurden aufgehoben; diese "
                                                  "Teilnehmer stehen wieder in der Startliste (Anzahl: 3).")}
                     : QStringList{});
}

// On a file opened read-only the limit shortens the list printed now; the marks of the earlier
// limit stay as the file holds them, and nothing says they were taken back.
void TestStartliste::readOnlyFileLimitsThePrintAlone_data()
{
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("liste");
    QTest::newRow("no maximum") << 0 << "6 5 4 3 2 1";
    QTest::newRow("a new limit") << 4 << "6 5 4 3";
    QTest::newRow("a narrower limit") << 2 << "6 5";
}

void TestStartliste::readOnlyFileLimitsThePrintAlone()
{
    QFETCH(int, maximum);
    QFETCH(QString, liste);
    TTeilnehmerFixture f(2);
    for (int i = 1; i <= 6; ++i) {
        f.add(i, QStringLiteral("N%1").arg(i), QStringLiteral("V"), i);
        f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) "
                              "VALUES (?,0,1,0,?)"),
               {i, sec(60.0 - i)});
    }
    f.exec(QStringLiteral("UPDATE tblTeilnehmer SET sex='M'"));
    TStartlisteParameter p = param(2);
    p.durchgaenge = 2;
    p.options.StartlistePrintMode = true;
    p.maxDamen = p.maxHerren = 3;
    QStringList hinweise;
    TQualifikationsLimit limit{[&](const QString &) { return true; }, [&](const QString &t) { hinweise << t; }};
    // Built while the file can still be written, so the marks of 1, 2 and 3 really are in it.
    QCOMPARE(BuildStartliste(f.db(), p, limit)->size(), size_t(3));
    const auto marks = [&] {
        return f.rows(QStringLiteral("SELECT teilnehmer || ':' || coalesce(disqualtext, '') FROM tblZeit "
                                     "WHERE disziplin=0 AND durchgang=2 AND ergcode=4 ORDER BY teilnehmer"));
    };
    const QStringList before = marks();
    // Makes sure there are marks to lose; otherwise the later comparison could pass with two empty
    // lists.
    QCOMPARE(before.size(), 3);

    f.dm->SetBewerbReadOnly(f.datei, true);
    // Set together with the read-only state: this option tells the build to leave the file alone.
    p.options.StartlisteOhneSpeichern = true;
    p.maxDamen = p.maxHerren = maximum;
    const auto list = BuildStartliste(f.db(), p, limit);
    // The old marks do not steer the new list: with a maximum of 4, racer 3 is printed although
    // the file still marks him.
    QCOMPARE(nummern(*list), liste);
    QCOMPARE(marks(), before);
    QVERIFY(hinweise.isEmpty());
}

// The holder owns one list and a cursor into it. Without a list it counts as at its end, and
// taking gives a null pointer instead of failing.
void TestStartliste::holder()
{
    TStartlisteHolder h;
    QVERIFY(h.Eof());
    QVERIFY(!h.TakeStartliste());
    auto first = std::make_unique<TStartlisteList>(2);
    h.Set(std::move(first));
    h.cursor = 1;
    QVERIFY(!h.Eof());
    h.Set(std::make_unique<TStartlisteList>(3));
    // The cursor stood at 1 in the old list; a new list must start from its first entry again.
    QCOMPARE(h.cursor, 0);
    auto taken = h.TakeStartliste();
    QCOMPARE(taken->size(), size_t(3));
    // Taking hands over ownership, so the holder is empty afterwards and at its end.
    QVERIFY(!h.List());
    QVERIFY(h.Eof());
}

// The test class is declared in this .cpp file, so the output of moc has to be included after it;
// without that the class's meta-object would be undefined when linking.
QTEST_MAIN(TestStartliste)
#include "tst_startliste.moc"
