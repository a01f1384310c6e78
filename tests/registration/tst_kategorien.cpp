// The categories dialog: a changed code reaches participants and classes, the order in which rows
// are written, what may not be deleted, new codes, and the code field.
#include "registration/Kategorien.h"

#include "TeilnehmerFixture.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTest>

namespace {

// Class ranking is switched on in the constructor, so it holds before a test stores its classes.
struct TKatFixture : TTeilnehmerFixture {
    TKatFixture() : TTeilnehmerFixture(8) { bewerb->klassenwertung = true; }
    // The participant is added first and its category set by a separate UPDATE, so sex holds the
    // one-letter code the tests look for afterwards.
    void person(int id, const QString &sex) const
    {
        add(id, QStringLiteral("N%1").arg(id), QStringLiteral("v"));
        exec(QStringLiteral("UPDATE tblTeilnehmer SET sex=? WHERE id=?"), {sex, id});
    }
    // Categories, classes and participants are joined into one list, so a single comparison before
    // and after shows a change in any of the three tables.
    QStringList dump() const
    {
        return DumpTable(db(), QStringLiteral("tblKategorie")) + DumpTable(db(), QStringLiteral("tblKlasse"))
            + DumpTable(db(), QStringLiteral("tblTeilnehmer"));
    }
};

// Compares the code alone and not the status, so an entry marked as deleted can be found too while
// it is still in the list. The list keeps ownership of what is returned; an unknown code gives
// nullptr.
TKategorie *ByCode(TKategorienListe &l, const QString &code)
{
    for (const auto &k : l.FCategories)
        if (k->kat == code)
            return k.get();
    return nullptr;
}

} // namespace

class TestKategorien : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A new code for a stored category, saved through the dialog, is the code of every participant
    // and class that had the old one.
    void codeRenameReachesParticipantsAndClasses()
    {
        TKatFixture f;
        f.person(1, QStringLiteral("W"));
        f.person(2, QStringLiteral("W"));
        f.person(3, QStringLiteral("M"));
        f.addKlasse(QStringLiteral("Damen"), QStringLiteral("W"));
        TFormKategorien dlg(f.db());
        dlg.Select(ByCode(dlg.Daten(), QStringLiteral("W")));
        QCOMPARE(dlg.edtName->text(), QStringLiteral("Damen"));
        QCOMPARE(dlg.lb->count(), 3); // two participants and the class
        // setText enters the lower-case letter without key events. The upper-case X expected in
        // the tables below therefore shows that the code is also converted when it was not typed.
        dlg.edtKategorie->setText(QStringLiteral("x"));
        dlg.SaveIfValid();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // Participants 1 and 2 had W and follow to X; number 3 has M and must not be touched.
        QCOMPARE(f.rows(QStringLiteral("SELECT sex FROM tblTeilnehmer ORDER BY id")), (QStringList{"X", "X", "M"}));
        QCOMPARE(f.rows(QStringLiteral("SELECT geschlecht FROM tblKlasse")), QStringList{"X"});
        QCOMPARE(f.scalar(QStringLiteral("SELECT kname FROM tblKategorie WHERE kat='X'")).toString(),
                 QStringLiteral("Damen"));
        QVERIFY(f.answers.messages.isEmpty());
    }

    // Deletions are written first: a code given up may be taken in the same run. Two stored codes
    // exchanged collide row by row: the save fails and leaves the file as it was.
    void orderOfWrites()
    {
        TKatFixture f;
        {
            TFormKategorien dlg(f.db());
            // Daten() is taken by reference: the edits made through l are the ones btnSaveClick
            // writes.
            TKategorienListe &l = dlg.Daten();
            QVERIFY(l.Delete(f.db(), ByCode(l, QStringLiteral("D"))).isEmpty());
            QVERIFY(l.Apply(ByCode(l, QStringLiteral("H")), QStringLiteral("Herren 2"), QStringLiteral("D")).ok);
            dlg.btnSaveClick();
        }
        // Of the two stored rows D and H one is left: D was deleted, and H now carries the code D
        // with its new name. Were H written first, its new code would meet the old D row.
        QCOMPARE(f.rows(QStringLiteral("SELECT kat, kname FROM tblKategorie WHERE kat IN ('D','H')")),
                 QStringList{"D|Herren 2"});

        // Taken after the first save, so the state to be kept already includes the renamed D row.
        const QStringList before = f.dump();
        TFormKategorien dlg(f.db());
        TKategorienListe &l = dlg.Daten();
        TKategorie *w = ByCode(l, QStringLiteral("W"));
        TKategorie *m = ByCode(l, QStringLiteral("M"));
        // Apply refuses a code another entry holds, so the exchange goes by way of the free code
        // Q: W becomes Q, M becomes W, then Q becomes M. In memory the codes are unique after each
        // step, while the stored rows still have W and M.
        QVERIFY(l.Apply(w, QStringLiteral("Damen"), QStringLiteral("Q")).ok);
        QVERIFY(l.Apply(m, QStringLiteral("Herren"), QStringLiteral("W")).ok);
        QVERIFY(l.Apply(w, QStringLiteral("Damen"), QStringLiteral("M")).ok);
        dlg.btnSaveClick();
        // The dialog is accepted although the save failed; the failure shows in the log and in the
        // message, not in the result.
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(f.dump(), before);
        QVERIFY(f.logText().contains(QStringLiteral("DB-Error (Kategorien.Save): ")));
        // value(0) gives an empty text when no message was shown, so the check fails instead of
        // reading past the end.
        QVERIFY(f.answers.texts().value(0).startsWith(QStringLiteral("DB-Fehler [Kategorien]: ")));
    }

    // A category in use stays, also after its code was changed in the dialog; the message names the
    // participants and classes together. A new one deleted again leaves no trace.
    void deleteRefusedWhileUsed()
    {
        TKatFixture f;
        f.person(1, QStringLiteral("W"));
        f.person(2, QStringLiteral("W"));
        f.addKlasse(QStringLiteral("Damen"), QStringLiteral("W"));
        TKategorienListe l;
        l.Load(f.db());
        TKategorie *w = ByCode(l, QStringLiteral("W"));
        QVERIFY(l.Apply(w, QStringLiteral("Damen"), QStringLiteral("Y")).ok);
        // Nothing was saved, so participants and class still hold W although the entry says Y. The
        // 3 (two participants and one class) is found only when the stored code is looked up, not
        // the edited one.
        QCOMPARE(l.Delete(f.db(), w),
                 QStringLiteral("Kategorie \"Damen\" wird noch von 3 Teilnehmern/Klassen "
                                "verwendet und kann daher nicht gelöscht werden."));
        QCOMPARE(w->status, quint8(KatGespeichert));
        const size_t n = l.FCategories.size();
        TKategorie *neu = l.New();
        // A category that was never stored is taken out of the list instead of being marked, so
        // the size returns to n. The pointer neu must not be used after this.
        QVERIFY(l.Delete(f.db(), neu).isEmpty());
        QCOMPARE(l.FCategories.size(), n);
    }

    // New codes: the first free letter, then digits; deleted ones stay taken; none when all 36 are.
    void newCodes()
    {
        TKatFixture f;
        TKategorienListe l;
        l.Load(f.db());
        QVERIFY(l.Delete(f.db(), ByCode(l, QStringLiteral("0"))).isEmpty());
        TKategorie *first = l.New();
        QCOMPARE(first->kat, QStringLiteral("A"));
        QCOMPARE(first->name, QStringLiteral("Kategorie 1"));
        QCOMPARE(first->sortpos, 15.0);
        // An empty code leaves the code as it is. The next name counts on from the highest number
        // in use: after Kategorie 7 comes Kategorie 8, although only one new category exists.
        QVERIFY(l.Apply(first, QStringLiteral("Kategorie 7"), QString()).ok);
        QCOMPARE(l.New()->name, QStringLiteral("Kategorie 8"));
        // Ends only because New() returns null once no code is free.
        while (l.New()) { }
        int codes = 0;
        // The deleted entry is still in the list and has to be skipped: 36 possible codes less the
        // blocked 0 make 35.
        for (const auto &k : l.FCategories)
            codes += k->status != KatGeloescht ? 1 : 0;
        QCOMPARE(codes, 35); // "0" is deleted and not given again
        QVERIFY(!l.New());
    }

    // Each row edits the stored category W, Damen. An empty message means the edit is accepted;
    // the last column is compared in either case, so a refusal must leave both name and code
    // alone.
    void edits_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored"); // code|name
        QTest::newRow("name of another") << "Herren"
                                         << "W"
                                         << "Kategorie existiert bereits!"
                                         << "W|Damen";
        QTest::newRow("code of another") << "Damen"
                                         << "M"
                                         << "Kategorie existiert bereits!"
                                         << "W|Damen";
        // Z is free and would be accepted by itself. The name is refused, so the code must not
        // change either: Apply takes both or neither.
        QTest::newRow("refused name keeps the code") << "Herren"
                                                     << "Z"
                                                     << "Kategorie existiert bereits!"
                                                     << "W|Damen";
        QTest::newRow("lower case made upper") << "Damen"
                                               << "z"
                                               << ""
                                               << "Z|Damen";
        QTest::newRow("two characters") << "Damen"
                                        << "ZZ"
                                        << "Die Kategorie ist ein Zeichen: A-Z oder 0-9!"
                                        << "W|Damen";
        QTest::newRow("punctuation") << "Damen"
                                     << "-"
                                     << "Die Kategorie ist ein Zeichen: A-Z oder 0-9!"
                                     << "W|Damen";
        // The apostrophe is removed without a message, and the empty code keeps W.
        QTest::newRow("quotes dropped") << "Da'men"
                                        << ""
                                        << ""
                                        << "W|Damen";
        // 81 characters are one more than the 80 allowed.
        QTest::newRow("name too long") << QString(81, QLatin1Char('x')) << "W"
                                       << "Der Name darf höchstens 80 Zeichen lang sein!"
                                       << "W|Damen";
    }
    void edits()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        TKatFixture f;
        TKategorienListe l;
        l.Load(f.db());
        TKategorie *w = ByCode(l, QStringLiteral("W"));
        const TKatAntwort a = l.Apply(w, name, code);
        QCOMPARE(a.message, message);
        QCOMPARE(w->kat + QLatin1Char('|') + w->name, stored);
    }

    // The code field takes one letter or digit, in upper case.
    void codeField()
    {
        TKatFixture f;
        TFormKategorien dlg(f.db());
        dlg.Select(ByCode(dlg.Daten(), QStringLiteral("W")));
        dlg.edtKategorie->setFocus();
        // Hyphen and full stop are dropped and q arrives as Q. The umlaut sent next must neither
        // replace the Q nor be added to it.
        QTest::keyClicks(dlg.edtKategorie, QStringLiteral("-q."));
        QTest::sendKeyEvent(QTest::Click, dlg.edtKategorie, Qt::Key_unknown, QStringLiteral("ä"), Qt::NoModifier);
        QCOMPARE(dlg.edtKategorie->text(), QStringLiteral("Q"));
        QCOMPARE(KategorieZeichen(QChar(u'7')), QChar(u'7'));
        // ß is a letter but not one of A to Z; a null character is the sign for refused.
        QVERIFY(KategorieZeichen(QChar(u'ß')).isNull());
    }

    // Nothing changed: nothing asked on cancel, nothing written on save.
    void unchangedWritesNothing()
    {
        TKatFixture f;
        const QStringList before = f.dump();
        TFormKategorien dlg(f.db());
        dlg.Select(ByCode(dlg.Daten(), QStringLiteral("M")));
        dlg.btnCancelClick();
        QVERIFY(f.answers.messages.isEmpty());
        TFormKategorien again(f.db());
        // A new category counts as a change even before anything is typed, so this cancel asks,
        // unlike the first one. The answer has to be set before the click that asks.
        again.btnNeueKategorieClick();
        f.answers.messageAnswers = {UserDialogs::No};
        again.btnCancelClick();
        QCOMPARE(f.answers.texts(), QStringList{QStringLiteral("Wirklich abbrechen?")});
        QCOMPARE(f.answers.messages.last().defaultButton, int(UserDialogs::No)); // Enter keeps the changes
        QCOMPARE(f.dump(), before);
    }
};

QTEST_MAIN(TestKategorien)
#include "tst_kategorien.moc"
