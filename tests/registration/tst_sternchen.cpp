// Starred riders: star numbers stay 1 ... count as riders are starred and unstarred, only active
// participants with a number are listed, saving replaces every star of the discipline, and the
// dialog's keys and questions.
#include "registration/Sternchen.h"

#include "TeilnehmerFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {

// Drives the star list on its own first and then the dialog around it, working on a fixture
// database. Stars flattens a list into its star numbers in list order, with 0 for no star, so a
// whole state can be compared at once. The dialog tests store riders and stars, press keys on the
// list view or call the button handlers, and then compare the list in memory, the cells shown, the
// dialog's result and the stored column.
QList<int> Stars(const TSternchenListe &l)
{
    QList<int> out;
    for (const auto &p : l.personen)
        out << p.sstartnr;
    return out;
}

} // namespace

class TestSternchen : public QObject {
    Q_OBJECT

private slots:
    void starringKeepsTheNumbersWithoutGaps()
    {
        TSternchenListe l;
        l.Neu(std::vector<Sternchen::TPerson>(10));
        QVERIFY(l.Setzen(5));
        QVERIFY(l.Setzen(2));
        QVERIFY(l.Setzen(9));
        QVERIFY(!l.Setzen(2));
        // Stars count in the order of starring, not of position: index 5 came first, 2 second and
        // 9 third. The refused second call for 2 left its number alone.
        QCOMPARE(Stars(l), (QList<int>{0, 0, 2, 0, 0, 1, 0, 0, 0, 3}));
        QVERIFY(l.Loeschen(2));
        // With star 2 gone, star 3 at index 9 moves down to 2, while star 1 at index 5 stays.
        QCOMPARE(Stars(l), (QList<int>{0, 0, 0, 0, 0, 1, 0, 0, 0, 2}));
        QCOMPARE(l.anzahl, 2);
        // Index 0 has no star, so nothing changes and the result is false.
        QVERIFY(!l.Loeschen(0));
        QVERIFY(l.Setzen(0));
        QCOMPARE(l.personen[0].sstartnr, 3);
        QVERIFY(l.AlleLoeschen());
        QVERIFY(!l.AlleLoeschen());
        QCOMPARE(l.anzahl, 0);
    }

    // The dialog lists the active numbered participants; saving clears the star of one no longer
    // listed and writes the rest.
    void dialogSavesEveryStar()
    {
        TTeilnehmerFixture f(2);
        f.add(1, QStringLiteral("A"), QStringLiteral("a"), 3);
        f.add(2, QStringLiteral("B"), QStringLiteral("b"), 1);
        f.add(3, QStringLiteral("C"), QStringLiteral("c"));
        f.add(4, QStringLiteral("D"), QStringLiteral("d"), 2);
        // Id 3 has no start number and so is not listed, yet it holds star 1; id 1 is listed and
        // holds star 2.
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET sstartnrdh=1 WHERE id=3"));
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET sstartnrdh=2 WHERE id=1"));
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET pktedh=12.5 WHERE id=2"));
        TSternchen d(f.db(), *f.bewerb, 0);
        CheckModel(d.lvStart->model());
        QCOMPARE(d.Liste().personen.size(), size_t(3));
        QCOMPARE(d.Label2->text(), QStringLiteral("1 &Sternchenfahrer gesetzt (F11):"));
        const QAbstractItemModel *m = d.lvStart->model();
        // Rows run by start number: row 0 is id 2 with number 1, row 1 is id 4 with 2, row 2 is id
        // 1 with 3.
        QCOMPARE(m->index(0, 2).data().toString(), QStringLiteral("2"));
        QCOMPARE(m->index(0, 5).data().toString(), QStringLiteral("12,50"));
        QCOMPARE(m->index(1, 5).data().toString(), QStringLiteral("---"));
        // Star 1 went with a rider no longer listed: the stars shown close up.
        QCOMPARE(m->index(2, 0).data().toString(), QStringLiteral("*1*"));

        // F2 without changes only focuses the list.
        QTest::keyClick(d.lvStart, Qt::Key_F2);
        QVERIFY(!d.btnSave->isEnabled());
        QCOMPARE(d.result(), int(QDialog::Rejected));

        d.SelectRow(0);
        QTest::keyClick(d.lvStart, Qt::Key_F3);
        QVERIFY(d.btnSave->isEnabled());
        QCOMPARE(d.Label2->text(), QStringLiteral("2 &Sternchenfahrer gesetzt (F11):"));
        // Row 2 already holds star 1 after closing up, so the newly starred row 0 gets 2.
        QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral("*2*"));
        d.btnSaveClick();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // Id 3 is written although the dialog does not show it; otherwise its old star 1 would
        // clash with the one id 1 now has.
        QCOMPARE(
            f.rows(QStringLiteral("SELECT id, sstartnrdh FROM tblTeilnehmer ORDER BY id")),
            (QStringList{QStringLiteral("1|1"), QStringLiteral("2|2"), QStringLiteral("3|0"), QStringLiteral("4|0")}));
    }

    // F4 and F10 from the list; Esc without changes closes without a question.
    void keys()
    {
        TTeilnehmerFixture f(0);
        for (int id = 1; id <= 3; ++id)
            f.add(id, QStringLiteral("N%1").arg(id), QStringLiteral("v"), id);
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET sstartnrdh=id"));
        {
            TSternchen d(f.db(), *f.bewerb, 0);
            QCOMPARE(d.lvStart->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Nation"));
            d.SelectRow(0);
            QTest::keyClick(d.lvStart, Qt::Key_F4);
            QCOMPARE(Stars(d.Liste()), (QList<int>{0, 1, 2}));
            QTest::keyClick(d.lvStart, Qt::Key_F10);
            QCOMPARE(Stars(d.Liste()), (QList<int>{0, 0, 0}));
            QVERIFY(d.btnSave->isEnabled());
        }
        // The first dialog was closed without saving, so this one loads the stored stars and has
        // no changes to ask about.
        TSternchen d(f.db(), *f.bewerb, 0);
        d.show();
        QTest::keyClick(d.lvStart, Qt::Key_Escape);
        QVERIFY(f.answers.messages.isEmpty());
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(d.isHidden());
    }

    // A failed save keeps the dialog open with its changes; Esc after changes asks.
    void failedSaveAndCancel()
    {
        TTeilnehmerFixture f(2);
        f.add(1, QStringLiteral("A"), QStringLiteral("a"), 1);
        f.add(2, QStringLiteral("B"), QStringLiteral("b"), 2);
        TSternchen d(f.db(), *f.bewerb, 0);
        d.SelectRow(1);
        d.btnSetzenClick();
        // The trigger refuses just the value 1, which is the star set on row 1, so the failure
        // comes from the database in the middle of the save.
        f.exec(
            QStringLiteral("CREATE TRIGGER boom BEFORE UPDATE OF sstartnrdh ON tblTeilnehmer WHEN NEW.sstartnrdh = 1 "
                           "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END"));
        d.btnSaveClick();
        QVERIFY(f.answers.messages.first().text.startsWith(QStringLiteral("DB-Fehler [Save]: ")));
        QVERIFY(f.logText().contains(QStringLiteral("DB-Error (SStartnr.Save): ")));
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(d.Liste().personen[1].sstartnr, 1);
        // A NULL maximum also converts to 0, so this holds whether riders without a star are
        // stored as NULL or 0.
        QCOMPARE(f.scalar(QStringLiteral("SELECT MAX(sstartnrdh) FROM tblTeilnehmer")).toInt(), 0);

        f.answers.messages.clear();
        f.answers.messageAnswers = {UserDialogs::No};
        d.btnCancelClick();
        QCOMPARE(f.answers.texts(), QStringList{QStringLiteral("Änderungen verwerfen?")});
        QCOMPARE(f.answers.messages.last().defaultButton, int(UserDialogs::No)); // Enter keeps the changes
        QVERIFY(!d.isHidden() || d.result() == QDialog::Rejected);
        f.answers.messageAnswers = {UserDialogs::Yes};
        d.btnCancelClick();
        // The messages were not cleared in between: the second cancel asked again instead of
        // relying on the earlier answer.
        QCOMPARE(f.answers.texts().size(), 2);
    }
};

QTEST_MAIN(TestSternchen)
#include "tst_sternchen.moc"
