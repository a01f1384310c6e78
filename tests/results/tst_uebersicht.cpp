// The participant overview: its columns and rows from a real ranking run per competition type, the
// sort keys and their headings, the settings of section OVERVIEW, the export, a time stored while
// it is open, and its keys and jumps.
#include "../registration/TeilnehmerFixture.h"
#include "FremdSchreiber.h"
#include "RanglisteFixture.h"

#include "core/GlobalVars.h"
#include "core/Settings.h"
#include "results/output/Uebersicht.h"
#include "results/output/UebersichtForm.h"
#include "timing/TimingStore.h"

#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/SqliteCollation.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// Index into TBewerb::disziplin and also the value in the disziplin column of tblZeit. The insert
// in zeitWaehrendErfassung spells it as a literal 2, so the two have to change together.
constexpr int GS = 2;

// A giant-slalom runner; id = start number.
void AddLaeufer(const TTeilnehmerFixture &f, int nr, const QString &nachname, const QString &sex = "M",
                double punkte = 20)
{
    // nr is bound twice, as id and as startnrgs, and gsaktiv = 1 enters the runner in the
    // discipline. Because id and start number agree, tasten can expect 4 both from the jump that
    // passes a start number and from the one that returns an id.
    f.exec(QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname, sex, jahrgang, verein, nation, gsaktiv, "
                          "startnrgs, pktegs) VALUES (?,?,'Eva',?,2001,'SC Zell','AUT',1,?,?)"),
           {nr, nachname, sex, nr, punkte});
}

// Stores one row of tblZeit. A time of 0 or less becomes NULL, so a failure code such as
// ErgNichtAmStart is stored without a time. A runner who has not run yet gets no row at all, which
// differs from a row without a time.
void AddLauf(const TTeilnehmerFixture &f, int id, int run, int code, double sek = 0)
{
    f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) VALUES (?,?,?,?,?)"),
           {id, GS, run, code, sek > 0 ? QVariant(Sek(sek)) : QVariant()});
}

// Five runners: 1 two valid runs, 2 valid then not finished, 3 no run yet, 4 run 1 only, 5 not
// started in run 1.
void Rennen(const TTeilnehmerFixture &f, int laeufe)
{
    // Only runs 1 and 2 ever get rows. With three runs nobody has finished the race, so runner 1,
    // with 50 + 51 s, still counts as open there.
    f.bewerb->disziplin[GS].aktiv = true;
    f.bewerb->disziplin[GS].durchgaenge = quint8(laeufe);
    // The surnames N1 to N5 follow the ids, so a descending sort by name must put id 5 first;
    // tasten relies on that.
    for (int nr = 1; nr <= 5; ++nr)
        AddLaeufer(f, nr, QStringLiteral("N%1").arg(nr));
    AddLauf(f, 1, 1, 0, 50);
    AddLauf(f, 2, 1, 0, 49);
    AddLauf(f, 4, 1, 0, 52);
    AddLauf(f, 5, 1, ErgNichtAmStart);
    // With one run, runner 2's failure is not stored and the 49 s make him the winner. With two or
    // more, the same runner is a failure of run 2.
    if (laeufe >= 2) {
        AddLauf(f, 1, 2, 0, 51);
        AddLauf(f, 2, 2, ErgNichtImZiel);
    }
}

TUebersichtAufruf Aufruf(const TTeilnehmerFixture &f, const QString &ini)
{
    // The call holds the address of the fixture's competition and of the global Settings, so the
    // fixture has to be declared before the window and outlive it.
    TUebersichtAufruf a;
    a.befehl = {&*f.bewerb, DM1, GS, &Settings};
    a.iniFile = ini;
    a.dataDir = f.dir.path();
    return a;
}

QStringList Koepfe(const QAbstractItemModel &m)
{
    // Reads what the grid would show as headings, sort marks included. A sorted column comes back
    // as "1<Total", so the plain captions can only be compared before a key is set.
    QStringList out;
    for (int c = 0; c < m.columnCount(); ++c)
        out << m.headerData(c, Qt::Horizontal).toString();
    return out;
}

// The cells of column `caption` (as headed without sort marks) in row order.
QStringList Spalte(const TUebersichtModel &m, const QString &caption)
{
    // An unknown caption gives an empty list. Callers that then ask for .value(row) get an empty
    // string instead of reading out of range, and their comparison fails on the text.
    QStringList out;
    for (int c = 0; c < m.Felder(); ++c) {
        if (m.Feld(c).Caption == caption) {
            // Runs to Eintraege() and not rowCount(), because a model without entries still
            // reports one empty row.
            for (int r = 0; r < m.Eintraege(); ++r)
                out << m.data(m.index(r, c)).toString();
        }
    }
    return out;
}

// Hand-made rows for the pure model.
TPersonRang Zeile(int id, const QString &nachname, int ergcode1, double sek1 = 0)
{
    TPersonRang e = Teilnehmer(id);
    e.nachname = nachname;
    e.lauf[0].ergcode = ergcode1;
    // Code 0 is the only one that carries a time. Every other code, -1 for no result included,
    // gets RangKeineZeit, so a time passed with it would be ignored.
    e.lauf[0].netto = ergcode1 == 0 ? Sek(sek1) : RangKeineZeit;
    // A clean run packs 0, a failure its code plus 10. Code 2 becomes 12, which the Total column
    // shows as "NIZ1" while the run's own column shows "NIZ".
    e.status = TRangStatus::AusGepackt(ergcode1 == 0 ? 0 : ergcode1 + 10);
    e.total = e.lauf[0].netto;
    return e;
}

TRangListe Liste(std::vector<TPersonRang> rows)
{
    TRangListe l;
    // The rows are moved out of the by-value vector, each into an object of its own. A caller that
    // still needs its rows after passing them with std::move has to copy them first, as
    // sortierungNachNameWieDieCollation does for its reference order.
    for (TPersonRang &e : rows)
        l.push_back(std::make_unique<TPersonRang>(std::move(e)));
    return l;
}

// Text width for the model as a plain count of characters. With it the column widths do not depend
// on the fonts of the machine that runs the tests.
int Breite(const QString &t) { return int(t.size()); }

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row. Some tests open the whole window on a fixture
// database, where the rows come from the ranking. The others feed hand-made rows to a
// TUebersichtModel alone, which needs no database and lets them set codes and times freely.
class TstUebersicht : public QObject {
    Q_OBJECT

private slots:
    // Columns by the competition's switches and runs; the "Total" cell and the order by it follow
    // the ranking of each type (best-run types name no run): the classified, then those still to
    // run ("?") by their time so far, then the failures.
    void spaltenUndZeilen_data()
    {
        QTest::addColumn<int>("typ");
        QTest::addColumn<int>("laeufe");
        QTest::addColumn<QStringList>("koepfe");
        // The ids expected after sorting by Total; the column "total" lists the cells in that same
        // order, so entry n of both belongs to one runner.
        QTest::addColumn<QList<int>>("nachTotal");
        QTest::addColumn<QStringList>("total");

        const QStringList vorne{"Idnr", "Stnr", "Code", "Name", "Kateg", "JG"};
        // Runner 1 has 50 + 51 = 101 s, shown as 1:41,00. Runner 4 lacks run 2 and runner 3 lacks
        // both, so they show "?", the one with a time first. Runners 5 and 2 failed in runs 1 and
        // 2, hence NAS1 and NIZ2.
        QTest::newRow("FIS, two runs") << 1 << 2 << vorne + QStringList{"Nat",    "Verein", "LPkte", "Total",
                                                                        "Zeit 1", "Zeit 2", "RPkte"}
                                       << QList<int>{1, 4, 3, 5, 2} << QStringList{"1:41,00", "?", "?", "NAS1", "NIZ2"};
        QTest::newRow("association, one run")
            << 2 << 1 << vorne + QStringList{"V/G", "Verein", "LPkte", "Total", "Zeit 1", "RPkte"}
            << QList<int>{2, 1, 4, 3, 5} << QStringList{"49,00", "50,00", "52,00", "?", "NAS1"};
        // All of 4, 1 and 3 are still open after two of three runs. They stand by the time so far:
        // 52 s, then 101 s, then no time. This type shows neither the LPkte nor the RPkte column.
        QTest::newRow("no points, three runs")
            << 3 << 3 << vorne + QStringList{"V/G", "Verein", "Total", "Zeit 1", "Zeit 2", "Zeit 3"}
            << QList<int>{4, 1, 3, 5, 2} << QStringList{"?", "?", "?", "NAS1", "NIZ2"};
        // One valid run is enough here: runner 2 keeps 49 s although run 2 failed, and runner 1
        // counts with the better 50 s. Runner 4 stays "?" while run 2 is open, and 5 shows NAS
        // without a run number.
        QTest::newRow("best run") << 6 << 2
                                  << vorne + QStringList{"V/G", "Verein", "LPkte", "Total", "Zeit 1", "Zeit 2", "RPkte"}
                                  << QList<int>{2, 1, 4, 3, 5} << QStringList{"49,00", "50,00", "?", "?", "NAS"};
    }
    void spaltenUndZeilen()
    {
        QFETCH(int, typ);
        QFETCH(int, laeufe);
        QFETCH(QStringList, koepfe);
        QFETCH(QList<int>, nachTotal);
        QFETCH(QStringList, total);
        TTeilnehmerFixture f(typ);
        Rennen(f, laeufe);
        TUebersicht form(Aufruf(f, f.dir.file(QStringLiteral("Torvana.ini"))));
        TUebersichtModel &m = form.Model();
        CheckModel(&m);
        // Has to come before the first ToggleSortFeld, since the headings carry marks from then
        // on.
        QCOMPARE(Koepfe(m), koepfe);
        QCOMPARE(m.Eintraege(), 5);
        QCOMPARE(form.Label2->text(), QStringLiteral("5 &Einträge (F11):"));

        // Columns are addressed by a fixed id, and ColumnOfId turns it into the present position,
        // which differs by type and after moves. Id 9 is Total, 3 Name, 10 Zeit 1. Toggling only
        // records the key; ApplySort moves the rows.
        m.ToggleSortFeld(m.ColumnOfId(9));
        m.ApplySort();
        QList<int> ids;
        for (int r = 0; r < m.Eintraege(); ++r)
            ids << m.Eintrag(r)->id;
        QCOMPARE(ids, nachTotal);
        QCOMPARE(Spalte(m, QStringLiteral("Total")), total);
        // The row is looked up after the sort. The run column shows the time of a runner who
        // failed later, and the bare code "NAS" where Total adds the number of the run.
        QCOMPARE(Spalte(m, QStringLiteral("Zeit 1")).value(m.RowOfId(2)), QStringLiteral("49,00"));
        QCOMPARE(Spalte(m, QStringLiteral("Zeit 1")).value(m.RowOfId(5)), QStringLiteral("NAS"));
    }

    // An empty discipline: one empty row, no export.
    void ohneTeilnehmer()
    {
        TTeilnehmerFixture f(2);
        f.bewerb->disziplin[GS].durchgaenge = 1;
        TUebersicht form(Aufruf(f, f.dir.file(QStringLiteral("Torvana.ini"))));
        // No entries, yet one row: code that walks the runners must use Eintraege(), or it would
        // reach a row that has no entry behind it.
        QCOMPARE(form.Model().Eintraege(), 0);
        QCOMPARE(form.Model().rowCount(), 1);
        QCOMPARE(form.Model().data(form.Model().index(0, 0)).toString(), QString());
        // isHidden() tells whether the button itself was hidden. isVisible() would be false in any
        // case, because the window is never shown in this test.
        QVERIFY(form.btnExport->isHidden());
    }

    // Heading marks and the sort label follow the keys; "Zeit 1" puts rows without a result first,
    // then times, then the codes in their order; names compare without regard to case or umlauts.
    void sortierung()
    {
        TUebersichtKontext k;
        k.durchgaenge = 1;
        TUebersichtModel m(k, Breite);
        CheckModel(&m);
        // A name too long for the quick conversion still sorts by the same rule.
        const QString lang = QStringLiteral("Mü") + QString(200, u'ß');
        // The codes run from -1 to 4 and are given out of order, so neither the ids nor the order
        // of insertion can pass for a sorted result.
        m.SetEintraege(
            Liste({Zeile(1, "Zach", 4), Zeile(2, "müller", 0, 61), Zeile(3, "MEIER", 2), Zeile(4, "Mueller", -1),
                   Zeile(5, "Abel", 0, 59.5), Zeile(6, "Berg", 1), Zeile(7, "Cerny", 3), Zeile(8, lang, 0, 70)}));
        const int total = m.ColumnOfId(9), name = m.ColumnOfId(3), z1 = m.ColumnOfId(10);

        // The first toggle adds the key ascending, the second turns it to descending. In the
        // heading the number is the key's rank and the sign its direction: "1>" is the first key,
        // descending.
        m.ToggleSortFeld(total);
        m.ToggleSortFeld(total);
        m.ApplySort();
        QCOMPARE(m.headerData(total, Qt::Horizontal).toString(), QStringLiteral("1>Total"));
        QCOMPARE(m.SortierungText(), QStringLiteral("Sortierung: Total (abw.)"));
        // A third toggle turns the key back to ascending instead of dropping it, and it keeps its
        // rank. Name, toggled afterwards, is therefore key 2.
        m.ToggleSortFeld(total);
        m.ToggleSortFeld(name);
        m.ApplySort();
        QCOMPARE(m.headerData(total, Qt::Horizontal).toString(), QStringLiteral("1<Total"));
        QCOMPARE(m.headerData(name, Qt::Horizontal).toString(), QStringLiteral("2<Name"));
        QCOMPARE(m.SortierungText(), QStringLiteral("Sortierung: Total, Name"));

        // Without this, Zeit 1 would be added as a third key behind Total and Name and would
        // decide only between rows equal in both.
        m.ClearSort();
        m.ToggleSortFeld(z1);
        m.ApplySort();
        // The row with code -1 has an empty cell and leads. Then come 59.5, 61 and 70 s, then
        // codes 1 to 4 as NAS, NIZ, DIS and NQ.
        QCOMPARE(Spalte(m, QStringLiteral("Zeit 1")),
                 (QStringList{"", "59,50", "1:01,00", "1:10,00", "NAS", "NIZ", "DIS", "NQ"}));

        m.ClearSort();
        m.ToggleSortFeld(name);
        m.ApplySort();
        // mid(3, 4) leaves out Abel, Berg and Cerny before the names with M, and Zach after them.
        QCOMPARE(Spalte(m, QStringLiteral("Name")).mid(3, 4), (QStringList{"MEIER", "Mueller", "müller", lang}));
        m.ClearSort();
        m.ApplySort();
        QCOMPARE(m.SortierungText(), QStringLiteral("Sortierung: keine."));
        QCOMPARE(m.headerData(name, Qt::Horizontal).toString(), QStringLiteral("Name"));
    }

    // The sort by name reads the first letters of each row's key beside it and the whole keys
    // only where those agree: the order stays the collation's, surname then first name, equal
    // names in the order they came, up and down.
    void sortierungNachNameWieDieCollation_data()
    {
        QTest::addColumn<QStringList>("namen"); // "surname|first name"
        // Mai, Maie, Maier and Maierhofer are each the beginning of the next, so a comparison of
        // first letters alone cannot settle them. "Mai|Eva" comes twice to show that equal names
        // keep their order.
        QTest::newRow("same first letters")
            << QStringList{"Maierhofer|Hans", "Maier|Hans", "Mai|Eva", "Maie|Eva", "Maier|Anna", "Mai|Eva"};
        QTest::newRow("umlauts and case")
            << QStringList{"Müller|Eva", "Mueller|Eva", "Muller|Eva", "MÜLLER|Eva", "müller|Eva", "Müllner|Eva"};
        QTest::newRow("short and empty") << QStringList{"Ab|", "A|", "|", "A|Zoe", "|Anna", "B|"};
        QTest::newRow("accents only") << QStringList{"Élan|Eva", "Elan|Eva", "elan|Eva", "Elán|Eva", "Elan|Éva"};
        // U+D800 and U+DC00 are surrogate halves without a partner, placed next to U+FFFD, the
        // replacement character. The shortcut by first letters has to rank such text as the full
        // comparison does.
        QTest::newRow("half a surrogate pair")
            << QStringList{QString(QChar(0xD800)) + "b|Eva", QString(QChar(0xFFFD)) + "a|Eva", "b|Eva",
                           QString(QChar(0xDC00)) + "|Eva"};
        // U+1D504 takes two UTF-16 units in a QString, so cutting a key after a number of units
        // may split the character.
        QTest::newRow("beyond the first plane")
            << QStringList{QStringLiteral("\U0001D504bel|Eva"), "Abel|Eva", QStringLiteral("\U0001D504b|Eva")};
    }
    void sortierungNachNameWieDieCollation()
    {
        QFETCH(QStringList, namen);
        // Both directions are checked against a reference order built with
        // SqliteCollation::Compare.
        for (const bool ab : {false, true}) {
            TUebersichtKontext k;
            k.durchgaenge = 1;
            TUebersichtModel m(k, Breite);
            std::vector<TPersonRang> rows;
            for (int i = 0; i < namen.size(); ++i) {
                // The part before the bar is the surname, the rest the first name; "Ab|" gives an
                // empty first name. The id is the place in the list, which tells equal names
                // apart. All times are 60 s, so nothing but the name can order the rows.
                TPersonRang e = Zeile(i + 1, namen[i].section(u'|', 0, 0), 0, 60);
                e.vorname = namen[i].section(u'|', 1);
                rows.push_back(e);
            }
            // Copied before the rows are moved into the model further down.
            std::vector<TPersonRang> soll = rows;
            // Descending swaps the comparison and does not reverse the ascending result. Equal
            // names give false both ways, so the two "Mai|Eva", ids 3 and 6, stay in the order 3,
            // 6 in either direction.
            std::stable_sort(soll.begin(), soll.end(), [ab](const TPersonRang &a, const TPersonRang &b) {
                int c = SqliteCollation::Compare(a.nachname, b.nachname);
                if (c == 0)
                    c = SqliteCollation::Compare(a.vorname, b.vorname);
                return ab ? c > 0 : c < 0;
            });
            m.SetEintraege(Liste(std::move(rows)));
            const int name = m.ColumnOfId(3);
            m.ToggleSortFeld(name);
            if (ab)
                m.ToggleSortFeld(name);
            m.ApplySort();
            QStringList ist, erwartet;
            for (int r = 0; r < m.Eintraege(); ++r)
                ist << QString::number(m.Eintrag(r)->id);
            for (const TPersonRang &e : soll)
                erwartet << QString::number(e.id);
            QCOMPARE(ist, erwartet);
        }
    }

    // A sort reads the texts of the rows it has now: after other sorts have moved them, and after
    // new rows of the same size came in place of the old.
    void sortierungFolgtDenZeilen()
    {
        TUebersichtKontext k;
        k.durchgaenge = 1;
        k.verein = true;
        TUebersichtModel m(k, Breite);
        CheckModel(&m);
        // Each later row is one second faster, 60 s for id 1 down to 56 s for id 5. The order by
        // Total is thus the ids backwards, whatever the names are.
        const auto zeilen = [](const QStringList &namen) {
            std::vector<TPersonRang> rows;
            for (int i = 0; i < namen.size(); ++i) {
                TPersonRang e = Zeile(i + 1, namen[i].section(u'|', 0, 0), 0, 60 - i);
                e.verein = namen[i].section(u'|', 1);
                rows.push_back(e);
            }
            return Liste(std::move(rows));
        };
        const auto ids = [&m] {
            QStringList out;
            for (int r = 0; r < m.Eintraege(); ++r)
                out << QString::number(m.Eintrag(r)->id);
            return out.join(u' ');
        };
        // Replaces all keys by the given ids, the first being the main key. With ab each one is
        // toggled twice and so ends up descending.
        const auto sortiere = [&m](std::initializer_list<int> felder, bool ab = false) {
            m.ClearSort();
            for (const int id : felder) {
                m.ToggleSortFeld(m.ColumnOfId(id));
                if (ab)
                    m.ToggleSortFeld(m.ColumnOfId(id));
            }
            m.ApplySort();
        };
        const int name = 3, verein = 7, total = 9;
        m.SetEintraege(zeilen({"Dorn|SC B", "Abel|SC A", "Egger|SC B", "Chur|SC A", "Berg|SC B"}));
        // A selected cell stays on its runner.
        const QPersistentModelIndex gewaehlt = m.index(m.RowOfId(4), 1);
        sortiere({name});
        QCOMPARE(ids(), QStringLiteral("2 5 4 1 3"));
        sortiere({total});
        QCOMPARE(ids(), QStringLiteral("5 4 3 2 1"));
        sortiere({name}, true);
        QCOMPARE(ids(), QStringLiteral("3 1 4 5 2"));
        // SC A has Abel (2) and Chur (4), SC B has Berg (5), Dorn (1) and Egger (3): the club
        // decides first, the name within it.
        sortiere({verein, name});
        QCOMPARE(ids(), QStringLiteral("2 4 5 1 3"));
        // The index was taken before four sorts. It still points at runner 4 only if the model
        // remaps its persistent indexes whenever it moves rows; without that a selection would
        // stay on the row number and change its runner.
        QCOMPARE(m.Eintrag(gewaehlt.row())->id, 4);
        QCOMPARE(gewaehlt.column(), 1);

        m.SetEintraege(zeilen({"Zorn|SC A", "Yeti|SC B", "Xaver|SC A", "Wolf|SC B", "Vogt|SC A"}));
        // No ApplySort was called here: the keys club and name outlive the new rows, and
        // SetEintraege orders by them. SC A gives Vogt, Xaver, Zorn (5 3 1), SC B gives Wolf, Yeti
        // (4 2).
        QCOMPARE(ids(), QStringLiteral("5 3 1 4 2"));
        sortiere({name});
        QCOMPARE(ids(), QStringLiteral("5 4 3 2 1"));
    }

    // Points and cells of the remaining columns.
    void zellen_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        QTest::addRow("no points") << 8 << "---";
        QTest::addRow("name without first name") << 3 << "HUBER";
        QTest::addRow("no start number") << 1 << "";
        QTest::addRow("no birth year") << 5 << "";
        QTest::addRow("race points") << 15 << "12,35";
    }
    void zellen()
    {
        QFETCH(int, id);
        QFETCH(QString, text);
        TUebersichtKontext k;
        // Both switches are needed for the columns the table asks for; ColumnOfId gives -1 for a
        // column the competition does not have.
        k.punkte = k.jahrgang = true;
        TUebersichtModel m(k, Breite);
        CheckModel(&m);
        TPersonRang e = Zeile(1, "HUBER", 0, 50);
        e.startnr = 0;
        // A hair below the marker for "no points" still has to show "---", so an exact comparison
        // with KeinePunkte would not do.
        e.punkte = KeinePunkte - 0.000001;
        // Slightly above the half, so two decimals give 12,35.
        e.rpunkte = 12.345001;
        m.SetEintraege(Liste({e}));
        QCOMPARE(m.data(m.index(0, m.ColumnOfId(id))).toString(), text);
    }

    // Positions, widths and keys come back from the file; a column the discipline lacks keeps its
    // keys, and a key of an absent column is passed over.
    void einstellungen()
    {
        TempProgramDir prog;
        const QString file = prog.file(QStringLiteral("Torvana.ini"));
        TUebersichtKontext drei;
        drei.durchgaenge = 3;
        {
            TUebersichtModel m(drei, Breite);
            CheckModel(&m);
            QVERIFY(m.MoveFeld(m.ColumnOfId(FeldIdZ3), 0));
            m.SetWidth(m.ColumnOfId(FeldIdZ3), 77);
            // The absent column is made the first key on purpose: the one-run model below has to
            // pass over it and move the two others up.
            m.ToggleSortFeld(m.ColumnOfId(FeldIdZ3));
            m.ToggleSortFeld(m.ColumnOfId(9));
            m.ToggleSortFeld(m.ColumnOfId(3));
            IniFile ini(file);
            m.WriteSettings(ini);
            // Puts the settings into the file, from which the next IniFile object reads them.
            ini.UpdateFile();
        }
        TUebersichtKontext eins;
        {
            // The one-run discipline: "Zeit 3" is absent, Total and Name stay keys 1 and 2.
            TUebersichtModel m(eins, Breite);
            CheckModel(&m);
            IniFile ini(file);
            m.ReadSettings(ini);
            m.ApplySort();
            QCOMPARE(m.ColumnOfId(FeldIdZ3), -1);
            QCOMPARE(m.headerData(m.ColumnOfId(9), Qt::Horizontal).toString(), QStringLiteral("1<Total"));
            QCOMPARE(m.headerData(m.ColumnOfId(3), Qt::Horizontal).toString(), QStringLiteral("2<Name"));
            // Writes from a model that has no "Zeit 3". The checks below show that its width 77
            // and position 0 are left as they were, so changing to a shorter discipline does not
            // lose them.
            m.WriteSettings(ini);
            ini.UpdateFile();
        }
        IniFile ini(file);
        QCOMPARE(ini.ReadInteger(UebersichtSection, QStringLiteral("FLDWD%1").arg(FeldIdZ3), 0), 77);
        QCOMPARE(ini.ReadInteger(UebersichtSection, QStringLiteral("FLDORD%1").arg(FeldIdZ3), -1), 0);
        // The list of keys is written anew as Total and Name. "Zeit 3" keeps its width and
        // position but is no longer a sort key, even for the three-run model below.
        QCOMPARE(ini.ReadInteger(UebersichtSection, QStringLiteral("SORT"), 0), 2);
        TUebersichtModel m(drei, Breite);
        CheckModel(&m);
        m.ReadSettings(ini);
        QCOMPARE(m.Feld(m.ColumnOfId(FeldIdZ3)).Width, 77);
        QCOMPARE(m.SortierungText(), QStringLiteral("Sortierung: Total, Name"));
    }

    // A file of nonsense keys gives a usable grid.
    void einstellungenUngueltig()
    {
        TempProgramDir prog;
        const QString file = prog.file(QStringLiteral("Torvana.ini"));
        // Position -5 ends up first and 99 last. Of the claimed 50 keys only one remains: field 4
        // counts once although it is named twice, and 999 is no field. The direction value 7
        // leaves it ascending, and the width -1 is not taken over.
        QVERIFY(WriteFile(file,
                          "[OVERVIEW]\r\nFLDORD3=-5\r\nFLDORD0=99\r\nFLDWD3=-1\r\nFLDSRT4=7\r\nSORT=50\r\n"
                          "SORT0=4\r\nSORT1=4\r\nSORT2=999\r\n"));
        TUebersichtKontext k;
        TUebersichtModel m(k, Breite);
        CheckModel(&m);
        m.ReadSettings(IniFile(file));
        QCOMPARE(m.Feld(0).Caption, QStringLiteral("Name"));
        QCOMPARE(m.Feld(m.Felder() - 1).Caption, QStringLiteral("Idnr"));
        QCOMPARE(m.Feld(0).Width, 3);
        QCOMPARE(m.SortierungText(), QStringLiteral("Sortierung: Kateg"));
        // Whatever the file said, each column's Index equals its place, without gaps or doubles.
        for (int c = 0; c < m.Felder(); ++c)
            QCOMPARE(m.Feld(c).Index, c);
    }

    // The export: captions without marks, rows in the shown order, trimmed cells, TAB, CR LF;
    // Windows-1252 while it holds every letter, else UTF-8 behind a byte-order mark.
    void export__data()
    {
        QTest::addColumn<QString>("zweiter");
        QTest::addColumn<QByteArray>("vorspann");
        QTest::addColumn<int>("kodierung");
        // The trailing blank is there for the trimming of cells. Every letter exists in
        // Windows-1252, so no byte-order mark is written.
        QTest::addRow("western letters") << "Zürn " << QByteArray() << int(CodePage::TEncoding::Windows1252);
        // The Ł has no place in Windows-1252, so one such letter switches the whole file to UTF-8.
        QTest::addRow("Polish letters") << "Łukasiewicz " << QByteArray("\xEF\xBB\xBF")
                                        << int(CodePage::TEncoding::Utf8);
    }
    void export_()
    {
        QFETCH(QString, zweiter);
        QFETCH(QByteArray, vorspann);
        QFETCH(int, kodierung);
        TUebersichtKontext k;
        TUebersichtModel m(k, Breite);
        CheckModel(&m);
        // Given with id 2 first; the sort by name puts Abel, id 1, ahead, and the export must
        // follow that order. Its heading stays "Name" although the grid now shows "1<Name".
        m.SetEintraege(Liste({Zeile(2, zweiter, 0, 61), Zeile(1, "Abel", 2)}));
        m.ToggleSortFeld(m.ColumnOfId(3));
        m.ApplySort();
        const QString text = QStringLiteral("Idnr\tStnr\tName\tKateg\tTotal\tZeit 1\r\n"
                                            "1\t1\tAbel\tM\tNIZ1\tNIZ\r\n"
                                            "2\t2\t%1\tM\t1:01,00\t1:01,00\r\n")
                                 .arg(zweiter.trimmed());
        QCOMPARE(m.ExportText(), vorspann + CodePage::FromUnicode(text, CodePage::TEncoding(kodierung)));
    }

    void exportName_data()
    {
        QTest::addColumn<int>("typ");
        QTest::addColumn<QString>("nummer");
        QTest::addColumn<QString>("datei");
        QTest::addColumn<QString>("name");
        // Type 0 trims the number and keeps seven characters of it, while type 2 below keeps all
        // ten.
        QTest::addRow("FIS number of ten") << 0 << " 1234567890 "
                                           << "/d/x.db"
                                           << "1234567.txt";
        QTest::addRow("association number") << 2 << "1234567890"
                                            << "/d/x.db"
                                            << "1234567890.txt";
        QTest::addRow("file name") << 2 << ""
                                   << "/d/Bezirks:cup.db"
                                   << "Bezirkscup.txt";
        QTest::addRow("nothing left") << 2 << ""
                                      << "/d/??.db"
                                      << "Übersicht.txt";
    }
    void exportName()
    {
        QFETCH(int, typ);
        QFETCH(QString, nummer);
        QFETCH(QString, datei);
        QFETCH(QString, name);
        TBewerb b(false, quint8(typ));
        b.datei = datei;
        b.disziplin[GS].bewerbsnummer = nummer;
        QCOMPARE(UebersichtExportName(b, GS), name);
    }

    // The export through the window writes where the dialog said.
    void exportDatei()
    {
        TTeilnehmerFixture f(2);
        Rennen(f, 1);
        f.bewerb->disziplin[GS].bewerbsnummer = QStringLiteral("RTL/0815");
        TUebersicht form(Aufruf(f, f.dir.file(QStringLiteral("Torvana.ini"))));
        const QString out = f.dir.file(QStringLiteral("out.txt"));
        // The answer has to be queued before the key is pressed, because the file dialog is
        // answered from this list while keyClick runs.
        f.answers.fileAnswers << out;
        QTest::keyClick(form.Grid, Qt::Key_F5);
        QCOMPARE(f.answers.fileRequests.size(), 1);
        QCOMPARE(f.answers.fileRequests[0].caption, QStringLiteral("Übersicht speichern unter"));
        // The slash of "RTL/0815" is dropped and the proposal lies in the dataDir that Aufruf
        // passed.
        QCOMPARE(f.answers.fileRequests[0].fileName, f.dir.file(QStringLiteral("RTL0815.txt")));
        const QList<QByteArray> lines = ReadFile(out).split('\n');
        QCOMPARE(lines.size(), 7); // heading, five rows, nothing after the last CR LF
        QVERIFY(lines[0].startsWith("Idnr\tStnr\tCode\tName"));
    }

    // A time stored while the overview is open shows in it: by the capture of this program, or
    // by another PC (a process of its own).
    void zeitWaehrendErfassung_data()
    {
        QTest::addColumn<bool>("fremd");
        QTest::newRow("this program") << false;
        QTest::newRow("another PC") << true;
    }
    void zeitWaehrendErfassung()
    {
        QFETCH(bool, fremd);
        TTeilnehmerFixture f(2);
        Rennen(f, 2);
        TUebersicht form(Aufruf(f, f.dir.file(QStringLiteral("Torvana.ini"))));
        TUebersichtModel &m = form.Model();
        const int z2 = m.ColumnOfId(11);
        const int row = m.RowOfId(4);
        form.Grid->setCurrentIndex(m.index(row, z2));
        // Runner 4 has only run 1 so far, so the cell starts empty and the text below can only
        // come from the stored time.
        QCOMPARE(m.data(m.index(row, z2)).toString(), QString());

        // The foreign process writes through a connection of its own, so the window has to notice
        // the change in the file itself. The time travels as text with 17 digits, enough to give
        // back exactly the same double.
        if (fremd)
            QVERIFY(FremdSchreiben(QStringLiteral(FREMD_SCHREIBER), f.datei,
                                   QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, "
                                                  "netto) VALUES (4, 2, 2, 0, ?)"),
                                   {QString::number(Sek(53.25), 'g', 17)}));
        else
            QVERIFY(TimingStore(f.db(), 4, GS, 2, 0, 0, 0, Sek(53.25), Settings.TimeDecimals));
        // The refresh arrives through the event loop, which QTRY_COMPARE keeps running while it
        // repeats the check. The row is looked up anew each time, since a refresh may move the
        // runner.
        QTRY_COMPARE(m.data(m.index(m.RowOfId(4), z2)).toString(), QStringLiteral("53,25"));
        // 52 + 53.25 = 105.25 s, and the runner leaves the "?" group for a real total.
        QCOMPARE(m.data(m.index(m.RowOfId(4), m.ColumnOfId(9))).toString(), QStringLiteral("1:45,25"));
        // The runner stays selected.
        QCOMPARE(m.Eintrag(form.Grid->currentIndex().row())->id, 4);
    }

    // The form's keys: F9 and F10, heading clicks, column moves and widths, the last and first row,
    // the settings, and the jumps to a runner's entry and elimination.
    void tasten()
    {
        TTeilnehmerFixture f(2);
        Rennen(f, 1);
        const QString ini = f.dir.file(QStringLiteral("Torvana.ini"));
        TUebersichtAufruf a = Aufruf(f, ini);
        QList<int> ausgeschieden;
        // The callback refers to a local list, which is declared before the window and therefore
        // outlives it.
        a.ausscheidung = [&](int startnr) { ausgeschieden << startnr; };
        TUebersicht form(a);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TUebersichtModel &m = form.Model();
        QTableView *g = form.Grid;
        const int name = m.ColumnOfId(3);

        g->setCurrentIndex(m.index(0, name));
        QTest::keyClick(g, Qt::Key_F9);
        QCOMPARE(form.lblSortierung->text(), QStringLiteral("Sortierung: Name"));
        QTest::keyClick(g, Qt::Key_F9);
        QCOMPARE(form.lblSortierung->text(), QStringLiteral("Sortierung: Name (abw.)"));
        QCOMPARE(m.Eintrag(0)->id, 5);
        QTest::keyClick(g, Qt::Key_F10);
        QCOMPARE(form.lblSortierung->text(), QStringLiteral("Sortierung: keine."));

        // A click on a heading sorts by it.
        QHeaderView *h = g->horizontalHeader();
        // Five pixels inside the left edge of the section and halfway down, so the click lands on
        // the heading and not on the border with the next one.
        const QPoint total(h->sectionViewportPosition(m.ColumnOfId(9)) + 5, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, total);
        QCOMPARE(form.lblSortierung->text(), QStringLiteral("Sortierung: Total"));
        QTest::keyClick(g, Qt::Key_F10);

        // Alt+Right moves the column, the selection goes with it; Alt+Left at the first stays.
        g->setCurrentIndex(m.index(0, name));
        QTest::keyClick(g, Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(m.Feld(name + 1).Caption, QStringLiteral("Name"));
        QCOMPARE(g->currentIndex().column(), name + 1);
        // The widths live in the model's fields and in the header view; after a move both must
        // have gone along with the column.
        QCOMPARE(h->sectionSize(name + 1), m.Feld(name + 1).Width);
        g->setCurrentIndex(m.index(0, 0));
        QTest::keyClick(g, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(m.Feld(0).Caption, QStringLiteral("Idnr"));

        const int w = m.Feld(0).Width;
        QTest::keyClick(g, Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(m.Feld(0).Width, w + 1);
        QCOMPARE(h->sectionSize(0), w + 1);
        // Stands for dragging the border with the mouse: a width changed in the header has to
        // reach the model, from which the settings are saved.
        h->resizeSection(0, 40);
        QCOMPARE(m.Feld(0).Width, 40);

        QTest::keyClick(g, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(g->currentIndex().row(), 4);
        QTest::keyClick(g, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(g->currentIndex().row(), 0);

        QTest::keyClick(g, Qt::Key_F2);
        QCOMPARE(f.answers.texts(),
                 QStringList{QStringLiteral("Feldgrößen/-positionen und Sortierung wurden gespeichert.")});
        // FLDWD0 is named by the column's id and not its place. Idnr has id 0 and got the 40
        // above.
        QCOMPARE(IniFile(ini).ReadInteger(UebersichtSection, QStringLiteral("FLDWD0"), 0), 40);

        g->setCurrentIndex(m.index(m.RowOfId(4), 0));
        QTest::keyClick(g, Qt::Key_F7);
        // The elimination jump passes the start number and leaves the window open with
        // TeilnehmerId still 0. The entry jump below sets the id and accepts the dialog.
        QCOMPARE(ausgeschieden, QList<int>{4});
        QCOMPARE(form.TeilnehmerId(), 0);
        QTest::keyClick(g, Qt::Key_F6);
        QCOMPARE(form.TeilnehmerId(), 4);
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(TstUebersicht)
#include "tst_uebersicht.moc"
