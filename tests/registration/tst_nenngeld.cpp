// Entry fees: what the dialog loads, what a typed fee reads as, the save of the competition's
// and the classes' fees as one change, and the keys of the dialog.
#include "registration/Nenngeld.h"

#include "TeilnehmerFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace Nenngeld;

namespace {

// A stored competition record on the fixture's file with the given fee.
void StoreRecord(TTeilnehmerFixture &f, qint64 fee)
{
    // The save functions are handed this record along with the database, so it must point at the
    // fixture's own file and count as loaded, not new, before it is written.
    f.bewerb->datei = f.datei;
    f.bewerb->neu = false;
    f.bewerb->geladen = true;
    f.bewerb->bname = QStringLiteral("bewerb");
    // Fees in memory are whole ten-thousandths, while the table holds the plain amount: 20000 here
    // is read back from tblBewerb as 2.0.
    f.bewerb->nenngeld = fee;
    f.bewerb->WriteData(CurrentBefehlsKontext());
}

// One "name=fee" string for each entry, with the fee as the raw scaled integer, so a single
// comparison covers order, names and amounts.
QStringList Fees(const std::vector<TKlasse> &klassen)
{
    QStringList out;
    for (const TKlasse &k : klassen)
        out << k.klname + QLatin1Char('=') + QString::number(k.nenngeld);
    return out;
}

} // namespace

// Tests that need a database build their own TTeilnehmerFixture, so rows, triggers and recorded
// messages of one test don't reach the next.
class TestNenngeld : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // NULL and negative fees read as 0; row 0 is the competition's own fee.
    void laden()
    {
        TTeilnehmerFixture f(8);
        // Minus five as a scaled fee. With no class stored yet, the list still has its row 0, and
        // the negative amount shows as 0.
        StoreRecord(f, -50000);
        QCOMPARE(Fees(LadeNenngeld(f.db(), *f.bewerb)), QStringList{QStringLiteral("(ohne Angabe)=0")});
        const int a = f.addKlasse(QStringLiteral("Kinder"), QStringLiteral("W"), 2015, 1);
        const int b = f.addKlasse(QStringLiteral("Jugend"), QVariant(), QVariant(), 2);
        const int c = f.addKlasse(QStringLiteral("Herren"), QStringLiteral("M"), 2000, 3);
        // Kinder gets a negative fee and Herren 12.5, which loads as 12.5 * 10000 = 125000. Jugend
        // is left without an update to cover a fee that was never entered.
        f.exec(QStringLiteral("UPDATE tblKlasse SET nenngeld=? WHERE id=?"), {-5, a});
        f.exec(QStringLiteral("UPDATE tblKlasse SET nenngeld=? WHERE id=?"), {12.5, c});
        // Changed in memory only, without WriteData. Row 0 must still show 80000, so the load
        // takes the competition's fee from the record passed in, not from tblBewerb.
        f.bewerb->nenngeld = 80000;
        const auto k = LadeNenngeld(f.db(), *f.bewerb);
        QCOMPARE(Fees(k),
                 (QStringList{QStringLiteral("(ohne Angabe)=80000"), QStringLiteral("Kinder=0"),
                              QStringLiteral("Jugend=0"), QStringLiteral("Herren=125000")}));
        QCOMPARE(k[1].geschlecht, QStringLiteral("W"));
        QCOMPARE(k[1].bis_jahrgang, 2015);
        QCOMPARE(k[2].id, b);
    }

    // Qt Test pairs this with parse() through the _data suffix and runs parse() once for each row.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("fee");
        QTest::newRow("Komma") << "12,5" << true << qint64(125000);
        QTest::newRow("Punkt") << "12.5" << true << qint64(125000);
        QTest::newRow("Leerzeichen") << " 1 2,5 " << true << qint64(125000);
        // The fifth decimal place is rounded: 0.12345 * 10000 = 1234.5 becomes 1235.
        QTest::newRow("vier Stellen") << "0,12345" << true << qint64(1235);
        QTest::newRow("null") << "0" << true << qint64(0);
        QTest::newRow("negativ") << "-5" << false << qint64(0);
        QTest::newRow("Buchstaben") << "abc" << false << qint64(0);
        QTest::newRow("zwei Trenner") << "1,2,3" << false << qint64(0);
        QTest::newRow("leer") << "" << false << qint64(0);
        QTest::newRow("höchstes") << "9999,99" << true << qint64(99999900);
        // Rejected, though only half a cent above the accepted 9999,99; the amount is refused, not
        // cut down to the limit.
        QTest::newRow("darüber") << "9999,995" << false << qint64(0);
        QTest::newRow("riesig") << "99999999999" << false << qint64(0);
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, fee);
        // Rejected rows expect 0 here as well, so a failed parse must not leave a partly read
        // number in out.
        qint64 out = 0;
        QCOMPARE(ParseNenngeld(text, out), ok);
        QCOMPARE(out, fee);
    }

    // The fees are stored and read back; a class deleted meanwhile is skipped, and said.
    void speichernUndLesen()
    {
        TTeilnehmerFixture f(8);
        StoreRecord(f, 0);
        const int a = f.addKlasse(QStringLiteral("Kinder"));
        const int b = f.addKlasse(QStringLiteral("Jugend"));
        auto k = LadeNenngeld(f.db(), *f.bewerb);
        // Row 0 is the competition, and the classes follow from index 1: Kinder at 1, Jugend at 2.
        k[0].nenngeld = 100000;
        k[1].nenngeld = 55000;
        k[2].nenngeld = 75000;
        // Deleted after loading, so k still carries an entry whose id no longer has a row.
        f.exec(QStringLiteral("DELETE FROM tblKlasse WHERE id=?"), {b});
        // A vanished class doesn't fail the save: it returns true, and the other fees are stored.
        QVERIFY(SpeichereNenngeld(f.db(), *f.bewerb, k, CurrentBefehlsKontext()));
        QCOMPARE(f.rows(QStringLiteral("SELECT id, nenngeld FROM tblKlasse")),
                 QStringList{QStringLiteral("%1|5.5").arg(a)});
        QCOMPARE(f.answers.texts(),
                 QStringList{QStringLiteral("Klasse \"Jugend\" wurde inzwischen auf einem anderen "
                                            "Rechner gelöscht; ihr Nenngeld wird nicht gespeichert.")});
        QCOMPARE(f.scalar(QStringLiteral("SELECT nenngeld FROM tblBewerb")).toDouble(), 10.0);
        // Reads the record again from the file, so the next check covers the way back too: 10.0
        // becomes 100000.
        f.bewerb->RefreshData(CurrentBefehlsKontext());
        QCOMPARE(f.bewerb->nenngeld, qint64(100000));
        QVERIFY(!DbInTransaction(f.db()));
    }

    // A failing class fee undoes the competition's fee too, in the file and in memory; the error
    // is logged and shown once by this save.
    void fehlschlagLaesstAllesWieEsWar()
    {
        TTeilnehmerFixture f(8);
        StoreRecord(f, 20000);
        const int a = f.addKlasse(QStringLiteral("Kinder"));
        const int b = f.addKlasse(QStringLiteral("Jugend"));
        // Must run before the trigger exists, which would otherwise abort this update as well.
        f.exec(QStringLiteral("UPDATE tblKlasse SET nenngeld=3"));
        // Refuses the new fee for Jugend alone. An update of Kinder passes, so its old value of 3
        // below shows that the whole change was rolled back.
        f.exec(QStringLiteral("CREATE TRIGGER kaputt BEFORE UPDATE OF nenngeld ON tblKlasse WHEN NEW.id=%1 "
                              "BEGIN SELECT RAISE(ABORT, 'Platte voll'); END")
                   .arg(b));
        auto k = LadeNenngeld(f.db(), *f.bewerb);
        AlleGleich(k, 0);
        for (TKlasse &x : k)
            x.nenngeld = 990000;
        QVERIFY(!SpeichereNenngeld(f.db(), *f.bewerb, k, CurrentBefehlsKontext()));
        // The record in memory keeps 20000, in step with the 2.0 still in the file.
        QCOMPARE(f.bewerb->nenngeld, qint64(20000));
        QCOMPARE(f.scalar(QStringLiteral("SELECT nenngeld FROM tblBewerb")).toDouble(), 2.0);
        QCOMPARE(f.rows(QStringLiteral("SELECT id, nenngeld FROM tblKlasse ORDER BY id")),
                 (QStringList{QStringLiteral("%1|3").arg(a), QStringLiteral("%1|3").arg(b)}));
        QVERIFY(f.logText().contains(QStringLiteral("DB-Error (Nenngeld.SaveData): ")));
        QCOMPARE(f.answers.messages.size(), 1);
        QVERIFY(f.answers.messages.first().text.startsWith(QStringLiteral("DB-Fehler [Nenngeld]: ")));
        // The failed save must also close its transaction, or the connection would stay inside it
        // for later writes.
        QVERIFY(!DbInTransaction(f.db()));
    }

    // Typing in the grid, "Alle gleich setzen" from the third row, Esc asks and No stays;
    // Enter walks down and from the last row to "Speichern (F2)", where it saves.
    void dialog()
    {
        TTeilnehmerFixture f(8);
        StoreRecord(f, 0);
        f.addKlasse(QStringLiteral("Kinder"));
        f.addKlasse(QStringLiteral("Jugend"));
        TNenngeld dlg(f.db(), *f.bewerb, CurrentBefehlsKontext());
        dlg.show();
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QCOMPARE(dlg.StringGrid1->rowCount(), 3);
        // Column 3 holds the fee editors. The cast is unchecked, so this relies on that column's
        // cell widgets being QLineEdits.
        auto edit = [&dlg](int r) { return static_cast<QLineEdit *>(dlg.StringGrid1->cellWidget(r, 3)); };

        // Esc without changes closes at once.
        {
            TNenngeld quick(f.db(), *f.bewerb, CurrentBefehlsKontext());
            quick.show();
            QTest::keyClick(&quick, Qt::Key_Escape);
            QVERIFY(!quick.isVisible());
            QCOMPARE(quick.result(), int(QDialog::Rejected));
            QVERIFY(f.answers.messages.isEmpty());
        }

        // The short-lived second dialog may have taken the activation, and the focus checks below
        // need this window active.
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.SetCurrentRow(2);
        edit(2)->selectAll();
        // Typed at a secretary's pace, a fee keeps its four places in front of the separator.
        QTest::keyClicks(edit(2), QStringLiteral("99999999999"));
        QCOMPARE(edit(2)->text(), QStringLiteral("9999"));
        // The class list follows the typing at once, before the cell is left: 9999 * 10000 =
        // 99990000.
        QCOMPARE(dlg.Klassen()[2].nenngeld, qint64(99990000));
        edit(2)->selectAll();
        // The minus sign and the letter are dropped, which leaves 12,5, or 125000.
        QTest::keyClicks(edit(2), QStringLiteral("-1a2,5"));
        QCOMPARE(dlg.Klassen()[2].nenngeld, qint64(125000));
        // F10 copies the fee of the current row, here row 2, to the others, including the
        // competition's row 0.
        QTest::keyClick(edit(2), Qt::Key_F10);
        for (int r = 0; r < 3; ++r)
            QCOMPARE(dlg.Klassen()[size_t(r)].nenngeld, qint64(125000));
        QCOMPARE(edit(0)->text(), QStringLiteral("12,50"));

        // Queued before the key press, because the question is asked and answered while Esc is
        // being handled.
        f.answers.messageAnswers << UserDialogs::No;
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QCOMPARE(f.answers.texts(), QStringList{QStringLiteral("Wirklich abbrechen?")});
        QCOMPARE(f.answers.messages.last().defaultButton, int(UserDialogs::No)); // Enter keeps the changes
        QVERIFY(dlg.isVisible());

        dlg.SetCurrentRow(0);
        QTest::keyClick(edit(0), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), edit(1));
        QTest::keyClick(edit(1), Qt::Key_Return);
        // Row 2 is the last one, so Enter has no further editor to go to and moves to the save
        // button.
        QTest::keyClick(edit(2), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), dlg.btnSave);
        QTest::keyClick(dlg.btnSave, Qt::Key_Return);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // Saved as plain amounts again, 125000 as 12.5, for both classes and the competition.
        QCOMPARE(f.rows(QStringLiteral("SELECT nenngeld FROM tblKlasse ORDER BY id")),
                 (QStringList{QStringLiteral("12.5"), QStringLiteral("12.5")}));
        QCOMPARE(f.scalar(QStringLiteral("SELECT nenngeld FROM tblBewerb")).toDouble(), 12.5);
    }
};

// Supplies main() with the application object the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestNenngeld)
#include "tst_nenngeld.moc"
