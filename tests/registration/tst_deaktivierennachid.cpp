// Deactivation by ID number: the refusal without active participants, lists of numbers with
// unknown, repeated and malformed ones, all-or-nothing when the database fails, and the dialog's
// one-number path (type, F4) with its messages.
#include "registration/DeaktivierenNachID.h"

#include "TeilnehmerFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

// Who takes part in discipline 0 and 2, by id.
QStringList Aktiv(TTeilnehmerFixture &f)
{
    // Columns of a row are joined with "|": "1|0|1" is participant 1, out of discipline 0 and
    // still in discipline 2. The ordering matters to the callers that pick a row by position: with
    // ids 1 to 5 in the table, at(4) is participant 5.
    return f.rows(QStringLiteral("SELECT id, dhaktiv, gsaktiv FROM tblTeilnehmer ORDER BY id"));
}

} // namespace

// Each test that needs the database builds its own fixture, so participants and recorded messages
// start afresh and the tests do not depend on their order.
class TestDeaktivierenNachID : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void idListe_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QStringList>("ungueltig");
        QTest::newRow("eine") << "12" << QList<int>{12} << QStringList();
        // The ids keep the order in which they were typed, they are not sorted, and a run of mixed
        // separators such as ", " produces no empty entry.
        QTest::newRow("gemischte Trenner") << " 3, 1;2\n\t7 " << QList<int>{3, 1, 2, 7} << QStringList();
        // The first occurrence fixes the place of a repeated number: 5 5 6 5 becomes 5, 6.
        QTest::newRow("doppelt") << "5 5 6 5" << QList<int>{5, 6} << QStringList();
        QTest::newRow("Buchstaben") << "5 x7 6" << QList<int>{5, 6} << QStringList{"x7"};
        // A sign makes an entry malformed even when its value would be positive, and zero is no
        // id. The rejected text is kept as typed, so a message can quote it.
        QTest::newRow("Vorzeichen und Null") << "-3 0 +4" << QList<int>() << QStringList{"-3", "0", "+4"};
        // Six digits are too many. The entry is rejected whole, not cut down to a shorter number
        // that might belong to somebody.
        QTest::newRow("zu lang") << "123456" << QList<int>() << QStringList{"123456"};
        QTest::newRow("leer") << "  " << QList<int>() << QStringList();
    }
    void idListe()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, ids);
        QFETCH(QStringList, ungueltig);
        const TIdListe r = ParseIdListe(text);
        QCOMPARE(r.ids, ids);
        QCOMPARE(r.ungueltig, ungueltig);
    }

    // Unknown numbers are named and change nothing; repeated ones count once; only the current
    // discipline's flag changes.
    void listeDeaktivieren()
    {
        TTeilnehmerFixture f(8);
        f.add(1, QStringLiteral("A"), QStringLiteral("a"));
        f.add(2, QStringLiteral("B"), QStringLiteral("b"));
        f.add(3, QStringLiteral("C"), QStringLiteral("c"));
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET dhaktiv=0 WHERE id=3"));
        // Parsing already drops the repeats and leaves 2, 9, 3, 1. Each of these must then land in
        // exactly one of the three result lists: 2 and 1 are taken out, in list order, 3 was out
        // before and 9 does not exist.
        const TDeaktivierung r = DeaktiviereIdListe(f.db(), 0, ParseIdListe(QStringLiteral("2 9 2 3 1 9")).ids);
        QCOMPARE(r.deaktiviert, (QList<int>{2, 1}));
        QCOMPARE(r.bereitsInaktiv, QList<int>{3});
        QCOMPARE(r.unbekannt, QList<int>{9});
        QCOMPARE(Aktiv(f), (QStringList{QStringLiteral("1|0|1"), QStringLiteral("2|0|1"), QStringLiteral("3|0|1")}));
    }

    // One number the database refuses: none of the list is taken out.
    void fehlerDeaktiviertKeinen()
    {
        TTeilnehmerFixture f(8);
        f.add(1, QStringLiteral("A"), QStringLiteral("a"));
        f.add(2, QStringLiteral("B"), QStringLiteral("b"));
        // RAISE(ABORT) undoes only the failing UPDATE and leaves an open transaction open. A
        // change already made to participant 1 would therefore survive unless the whole list is
        // rolled back.
        f.exec(QStringLiteral("CREATE TRIGGER kaputt BEFORE UPDATE ON tblTeilnehmer WHEN NEW.id=2 "
                              "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, DeaktiviereIdListe(f.db(), 0, {1, 2}));
        QCOMPARE(Aktiv(f), (QStringList{QStringLiteral("1|1|1"), QStringLiteral("2|1|1")}));
        // A transaction left open after the exception would draw later statements on this
        // connection into it.
        QVERIFY(!DbInTransaction(f.db()));
    }

    void verweigertOhneAktive()
    {
        TTeilnehmerFixture f(8);
        f.add(1, QStringLiteral("A"), QStringLiteral("a"));
        // Only the flag of discipline 2 is cleared; dhaktiv stays set. The refusal must therefore
        // come from the discipline handed to the dialog, not from participants being active
        // somewhere.
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET gsaktiv=0"));
        TDeaktivierenNachID dlg(f.db(), 2);
        // The constructor has already shown the message by now. The caller learns of the refusal
        // from this flag, without the dialog ever being shown.
        QVERIFY(dlg.Refused());
        QCOMPARE(
            f.answers.texts(),
            QStringList{QStringLiteral("Keine aktiven Teilnehmer in dieser Disziplin,\r\nFunktion nicht möglich.")});
    }

    // The list shows who is out already (nation, surname, first name, id); a typed number and F4
    // take that participant out and append the row; an unknown number warns, a deactivated one
    // is reported, a pasted list asks about its unknown numbers first.
    void dialog()
    {
        TTeilnehmerFixture f(8);
        f.add(1, QStringLiteral("HUBER"), QStringLiteral("Josef"), QVariant(), QStringLiteral("C1"));
        f.add(2, QStringLiteral("BERG"), QStringLiteral("Eva"));
        f.add(3, QStringLiteral("ZANDER"), QStringLiteral("Udo"));
        f.add(4, QStringLiteral("ABEL"), QStringLiteral("Max"));
        f.add(5, QStringLiteral("KURZ"), QStringLiteral("Ida"));
        // The nations make the sort order visible: AUT puts ZANDER before GER with ABEL, while
        // sorting by surname alone would reverse the two rows.
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET nation='AUT' WHERE id=3"));
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET nation='GER' WHERE id=4"));
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET dhaktiv=0 WHERE id IN (3,4)"));
        TDeaktivierenNachID dlg(f.db(), 0);
        dlg.show();
        dlg.activateWindow();
        // Keyboard focus takes effect only in an active window, so the typing below has to wait
        // for it.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QCOMPARE(dlg.lvOnline->rowCount(), 2);
        QCOMPARE(dlg.lvOnline->item(0, 3)->text(), QStringLiteral("ZANDER, Udo"));
        QCOMPARE(dlg.lvOnline->item(1, 3)->text(), QStringLiteral("ABEL, Max"));
        QVERIFY(!dlg.btnLoeschen->isEnabled());

        dlg.edtIDNr->setFocus();
        // The field drops the letter while typing, so F4 acts on the number 1.
        QTest::keyClicks(dlg.edtIDNr, QStringLiteral("1x"));
        QCOMPARE(dlg.edtIDNr->text(), QStringLiteral("1"));
        QTest::keyClick(dlg.edtIDNr, Qt::Key_F4);
        QCOMPARE(f.answers.texts(), QStringList());
        QCOMPARE(Aktiv(f).first(), QStringLiteral("1|0|1"));
        // The new row goes to the end, at index 2, and the emptied field is ready for the next
        // number.
        QCOMPARE(dlg.lvOnline->rowCount(), 3);
        QCOMPARE(dlg.lvOnline->item(2, 2)->text(), QStringLiteral("C1"));
        QCOMPARE(dlg.edtIDNr->text(), QString());
        QVERIFY(!dlg.btnLoeschen->isEnabled());

        QTest::keyClicks(dlg.edtIDNr, QStringLiteral("1"));
        // Return only looks the participant up. The name appears although the person is already
        // out, and the button stays disabled because there is nothing left to do.
        QTest::keyClick(dlg.edtIDNr, Qt::Key_Return);
        QCOMPARE(f.answers.texts().last(), QStringLiteral("Dieser Teilnehmer ist bereits deaktiviert."));
        QCOMPARE(dlg.edtName->text(), QStringLiteral("HUBER, Josef"));
        QVERIFY(!dlg.btnLoeschen->isEnabled());

        // The field still holds the 1 from before; without the selection the typed digits would be
        // added to it instead of replacing it.
        dlg.edtIDNr->selectAll();
        QTest::keyClicks(dlg.edtIDNr, QStringLiteral("77"));
        QTest::keyClick(dlg.edtIDNr, Qt::Key_F4);
        QCOMPARE(f.answers.texts().last(), QStringLiteral("Die 77 ist keine gültige Identnummer"));
        // The name from the previous lookup must go, or it would stand beside a number that is not
        // that person's.
        QCOMPARE(dlg.edtName->text(), QString());

        // A pasted list: one unknown number, answered No first (nothing changes), then Yes.
        dlg.edtIDNr->setText(QStringLiteral("2, 88 5 2"));
        // The answers are used up in order, one for each question: No for the first F4, Yes for
        // the second.
        f.answers.messageAnswers << UserDialogs::No << UserDialogs::Yes;
        QTest::keyClick(dlg.edtIDNr, Qt::Key_F4);
        QCOMPARE(f.answers.messages.last().defaultButton, int(UserDialogs::No));
        QVERIFY(f.answers.texts().last().startsWith(QStringLiteral("Keine gültigen Identnummern: 88")));
        QCOMPARE(Aktiv(f).at(1), QStringLiteral("2|1|1"));
        // After No the text stays in the field, so the list can be corrected, and the second F4
        // below works on the same text.
        QCOMPARE(dlg.edtIDNr->text(), QStringLiteral("2, 88 5 2"));
        QTest::keyClick(dlg.edtIDNr, Qt::Key_F4);
        // From "2, 88 5 2" the repeat of 2 and the unknown 88 drop out, which leaves 2 and 5, both
        // active until now.
        QCOMPARE(f.answers.texts().last(), QStringLiteral("2 Teilnehmer deaktiviert, 0 waren bereits deaktiviert."));
        QCOMPARE(Aktiv(f).at(1), QStringLiteral("2|0|1"));
        QCOMPARE(Aktiv(f).at(4), QStringLiteral("5|0|1"));
        // Two rows at the start, one added for participant 1 and two from the pasted list.
        QCOMPARE(dlg.lvOnline->rowCount(), 5);
    }
};

QTEST_MAIN(TestDeaktivierenNachID)
#include "tst_deaktivierennachid.moc"
