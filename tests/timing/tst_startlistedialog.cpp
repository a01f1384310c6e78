// The start-list dialog: the checks of its creation with their messages, the groupings offered
// and preselected, the first open run, which fields show, what the fields make of the parameters,
// and "Weiter" on a run not yet complete.
#include "core/Bewerbsart.h"
#include "timing/StartlisteDialog.h"

#include "../registration/TeilnehmerFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace {

// The context for discipline 0 with two runs and both Verein and Verband/Nation switched on, which
// is why choices() finds those two on offer. The options stay at their defaults, so a test that
// needs another setting changes its own copy.
TStartlisteKontext kontext(const TTeilnehmerFixture &f, int typ = 2)
{
    TStartlisteKontext k;
    k.db = f.db();
    k.typ = typ;
    k.disziplin = 0;
    k.durchgaenge = 2;
    k.vereinAktiv = k.nationAktiv = true;
    return k;
}

} // namespace

class TestStartlisteDialog : public QObject {
    Q_OBJECT
private slots:
    void checks();
    void choices();
    void sicht_data();
    void sicht();
    void parameter();
    void weiterOnOpenRun();
    void fisOhneUmkehrung_data();
    void fisOhneUmkehrung();
};

void TestStartlisteDialog::checks()
{
    // The field starts empty and grows step by step, so each call meets exactly one more
    // condition. The answerer collects the messages of all calls, which is why later checks look
    // at the last text.
    TTeilnehmerFixture f(2);
    ScriptedAnswerer answers;
    QVERIFY(!LoadStartlisteWahl(kontext(f)).ready);
    QCOMPARE(answers.texts(),
             QStringList{QStringLiteral("Keine aktiven Teilnehmer in dieser Disziplin,\r\nFunktion nicht möglich.")});

    f.add(1, QStringLiteral("A"), QStringLiteral("A"), 1);
    f.add(2, QStringLiteral("B"), QStringLiteral("B")); // no start number
    QVERIFY(!LoadStartlisteWahl(kontext(f)).ready);
    QCOMPARE(answers.texts().last(),
             QStringLiteral("Startnummernvergabe in dieser Disziplin nicht komplett,\r\nFunktion nicht möglich."));
    // The same two participants as in the refused call before. Just the option differs, so the
    // pass here shows that the missing start number was the sole obstacle.
    TStartlisteKontext k = kontext(f);
    k.options.StartlisteFuerUrkunden = true; // certificates need no start numbers
    QVERIFY(LoadStartlisteWahl(k).ready);

    // The dialog runs the same checks while it is constructed. A refusal shows as Ready() false
    // with the result No, distinct from the Cancel that an open, unanswered dialog carries in
    // weiterOnOpenRun().
    TStartlisteDialog dlg(kontext(f));
    QVERIFY(!dlg.Ready());
    QCOMPARE(dlg.Result(), TModalResult::No);
}

void TestStartlisteDialog::choices()
{
    TTeilnehmerFixture f(2);
    ScriptedAnswerer answers;
    f.add(1, QStringLiteral("A"), QStringLiteral("A"), 1);
    f.add(2, QStringLiteral("B"), QStringLiteral("B"), 2);
    TStartlisteWahl w = LoadStartlisteWahl(kontext(f));
    QVERIFY(w.ready);
    QCOMPARE(GruppierungTexte(w.gruppierungen),
             (QStringList{QStringLiteral("keine Unterteilung"), QStringLiteral("Verein"),
                          QStringLiteral("Verband/Nation")}));
    QCOMPARE(GruppierungText(w.vorauswahl), QStringLiteral("keine Unterteilung")); // no category to preselect
    QCOMPARE(w.durchgang, 1);

    // Giving the participants a sex brings in the category, which then replaces "keine
    // Unterteilung" as the preselection.
    f.exec(QStringLiteral("UPDATE tblTeilnehmer SET sex='W'"));
    // Participant 1 has a time, participant 2 a result code without a time. Both count as done, so
    // run 1 is complete: completedRuns becomes 1 and the first open run moves from 1 to 2.
    f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) VALUES "
                          "(1,0,1,0,0.001), (2,0,1,2,NULL)"));
    w = LoadStartlisteWahl(kontext(f));
    QCOMPARE(GruppierungText(w.vorauswahl), QStringLiteral("Kategorie"));
    QCOMPARE(w.completedRuns, 1);
    QCOMPARE(w.durchgang, 2);
    QCOMPARE(w.labelDamen, QStringLiteral("Damen"));
    QCOMPARE(LoadStartlisteWahl(kontext(f, 4)).labelHerren, QStringLiteral("Buben"));

    // A club race with classes and teams: by class, as its result list; without classes by team.
    f.exec(QStringLiteral("INSERT INTO tblKlasse (id, klname, gruppe) VALUES (900, 'K', 0)"));
    f.exec(QStringLiteral("UPDATE tblTeilnehmer SET klasse = 900"));
    // Both scorings are on, and the class wins. Clearing klassenwertung on the same context leaves
    // the team scoring to decide, although the participants still have their class.
    TStartlisteKontext k = kontext(f, BaVereinsBewerb);
    k.klassenwertung = k.mannschaftswertung = true;
    QCOMPARE(GruppierungText(LoadStartlisteWahl(k).vorauswahl), QStringLiteral("Klasse"));
    k.klassenwertung = false;
    QCOMPARE(GruppierungText(LoadStartlisteWahl(k).vorauswahl), QStringLiteral("Mannschaftsgruppe"));
    QVERIFY(answers.texts().isEmpty());
}

void TestStartlisteDialog::sicht_data()
{
    QTest::addColumn<int>("typ");
    QTest::addColumn<int>("durchgang");
    QTest::addColumn<QString>("gruppierung");
    // One digit per field, 1 for shown. "1101" means the reversal, the first maximum and the
    // start-number box are shown while the second maximum is hidden.
    QTest::addColumn<QString>("shown"); // umkehrung, max, max2, nach Startnummer

    QTest::newRow("run 1") << 2 << 1 << "Kategorie"
                           << "0000";
    QTest::newRow("run 2 by category") << 2 << 2 << "Kategorie"
                                       << "1111";
    QTest::newRow("run 2 by class: one maximum") << 2 << 2 << "Klasse"
                                                 << "1101";
    QTest::newRow("run 2 FIS by category: one maximum") << 1 << 2 << "Kategorie"
                                                        << "1101";
    QTest::newRow("best run: no reversal") << 6 << 2 << "Kategorie"
                                           << "0111";
}

void TestStartlisteDialog::sicht()
{
    QFETCH(int, typ);
    QFETCH(int, durchgang);
    QFETCH(QString, gruppierung);
    QFETCH(QString, shown);
    // StartlisteSicht() needs neither a dialog nor a database, so the rules are tested on their
    // own. The four flags are joined into one string, and a failure then shows the state of all
    // fields together.
    const TStartlisteSicht s = StartlisteSicht(typ, durchgang, GruppierungAusText(gruppierung).value());
    QCOMPARE(QStringLiteral("%1%2%3%4")
                 .arg(int(s.umkehrung))
                 .arg(int(s.maxAnzahl))
                 .arg(int(s.maxAnzahl2))
                 .arg(int(s.nachStartnummer)),
             shown);
}

void TestStartlisteDialog::parameter()
{
    // The database stays unset, since the parameters come from the context and the typed texts
    // alone. Type 2 in run 2 is the combination for which sicht() expects all fields by category,
    // but a single maximum by class.
    TStartlisteKontext k;
    k.typ = 2;
    k.durchgaenge = 2;
    // The blank before 30 is accepted. The third text, 99, must not get through, because by class
    // it belongs to a hidden field.
    TStartlisteParameter p = StartlisteParameterAus(k, TGruppierung::Klasse, 2, QStringLiteral(" 30"),
                                                    QStringLiteral("12"), QStringLiteral("99"));
    QCOMPARE(p.gruppierung, TGruppierung::Klasse);
    QCOMPARE(p.umkehrung, 30);
    QCOMPARE(p.maxDamen, 12);
    QCOMPARE(p.maxHerren, 12); // the men's edit is hidden: one maximum for both
    p = StartlisteParameterAus(k, TGruppierung::Kategorie, 2, QString(), QStringLiteral("12"), QStringLiteral("9"));
    QCOMPARE(p.maxHerren, 9);
    QCOMPARE(p.umkehrung, 0);
    // The same kind of input that counted in run 2 is dropped in run 1: 5 and 12 are readable
    // numbers, yet all three values come out as 0.
    p = StartlisteParameterAus(k, TGruppierung::Kategorie, 1, QStringLiteral("5"), QStringLiteral("12"),
                               QStringLiteral("abc"));
    QCOMPARE(p.umkehrung + p.maxDamen + p.maxHerren, 0); // run 1 knows neither
}

void TestStartlisteDialog::weiterOnOpenRun()
{
    TTeilnehmerFixture f(2);
    ScriptedAnswerer answers;
    f.add(1, QStringLiteral("A"), QStringLiteral("A"), 1);
    TStartlisteDialog dlg(kontext(f));
    QVERIFY(dlg.Ready());
    QCOMPARE(dlg.cbbDurchgang->currentText(), QStringLiteral("1"));
    // The test never shows the dialog, so isVisible() would be false whatever the dialog decided.
    // isHidden() tells the field's own state.
    QVERIFY(dlg.edtUmkehrung->isHidden());
    dlg.cbbDurchgang->setCurrentIndex(1);
    QVERIFY(!dlg.edtUmkehrung->isHidden());

    // The answers are used up in order: the first Weiter() gets No, the second Yes. Yes here leads
    // to Retry, which stands for going on to the Ausscheidung, and not to Yes, the result for a
    // list to build.
    answers.messageAnswers = {UserDialogs::No, UserDialogs::Yes};
    dlg.Weiter();
    QCOMPARE(answers.texts().last(),
             QStringLiteral("Funktion nicht möglich: Durchgang 1 wurde noch nicht "
                            "abgeschlossen.\r\nWeiter zur Ausscheidung?"));
    QCOMPARE(dlg.Result(), TModalResult::Cancel); // No: the dialog stays
    dlg.Weiter();
    QCOMPARE(dlg.Result(), TModalResult::Retry);

    // Another caption builds without asking.
    TStartlisteDialog online(kontext(f));
    // The window title is an input to Weiter(). With the caption left as it was, run 2 on this
    // field raised the question above; with this one the run goes through and Parameter() delivers
    // the typed values.
    online.setWindowTitle(QStringLiteral("Online-Zeiterfassung (Parameterabfrage)"));
    online.cbbDurchgang->setCurrentIndex(1);
    online.edtUmkehrung->setText(QStringLiteral("3"));
    const int asked = answers.messages.size();
    online.Weiter();
    QCOMPARE(answers.messages.size(), asked);
    QCOMPARE(online.Result(), TModalResult::Yes);
    QCOMPARE(online.Parameter().durchgang, 2);
    QCOMPARE(online.Parameter().umkehrung, 3);
}

void TestStartlisteDialog::fisOhneUmkehrung_data()
{
    QTest::addColumn<int>("typ");
    QTest::addColumn<QString>("umkehrung");
    QTest::addColumn<bool>("nachStartnummer");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("result"); // TModalResult

    // The enum values travel as int, so the columns need no metatype of their own.
    const int yes = int(TModalResult::Yes), cancel = int(TModalResult::Cancel);
    QTest::newRow("FIS, empty, Yes: plain time order") << 0 << "" << false << int(UserDialogs::Yes) << true << yes;
    QTest::newRow("FIS, empty, No: the dialog stays") << 1 << "" << false << int(UserDialogs::No) << true << cancel;
    // Reversing one runner changes nothing, so 1 is treated like an empty field. The question
    // itself names the limit with "ab 2".
    QTest::newRow("FIS, 1 reverses nobody") << 1 << "1" << false << int(UserDialogs::No) << true << cancel;
    // No is scripted although no question is expected. Should one appear after all, the dialog
    // would stay on Cancel and the row would fail on the result too.
    QTest::newRow("FIS, reversal 30") << 0 << "30" << false << int(UserDialogs::No) << false << yes;
    QTest::newRow("FIS by start number") << 0 << "" << true << int(UserDialogs::No) << false << yes;
    QTest::newRow("association, empty") << 2 << "" << false << int(UserDialogs::No) << false << yes;
}

void TestStartlisteDialog::fisOhneUmkehrung()
{
    QFETCH(int, typ);
    QFETCH(QString, umkehrung);
    QFETCH(bool, nachStartnummer);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(int, result);

    TTeilnehmerFixture f(2);
    ScriptedAnswerer answers;
    f.add(1, QStringLiteral("A"), QStringLiteral("A"), 1);
    // The single participant has a time in run 1, so the dialog opens on run 2, where a reversal
    // can be given at all.
    f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) VALUES "
                          "(1,0,1,0,0.001)"));
    TStartlisteDialog dlg(kontext(f, typ));
    QCOMPARE(dlg.cbbDurchgang->currentText(), QStringLiteral("2")); // run 1 is complete
    dlg.edtUmkehrung->setText(umkehrung);
    dlg.chkNachStartnummer->setChecked(nachStartnummer);
    answers.messageAnswers = {answer};
    dlg.Weiter();
    QCOMPARE(!answers.messages.isEmpty(), asked);
    if (asked) {
        QCOMPARE(answers.texts(),
                 QStringList{QStringLiteral("Für Durchgang 2 des FIS-Bewerbs ist keine Umkehrung der ersten (ab 2) "
                                            "angegeben:\r\ndie Startliste folgt dann der Laufzeit des "
                                            "Vordurchgangs.\r\nWirklich ohne Umkehrung weiter?")});
        // No is the default button, so a hasty Enter keeps the dialog open instead of building a
        // list without reversal.
        QCOMPARE(answers.messages.first().defaultButton, int(UserDialogs::No));
    }
    QCOMPARE(int(dlg.Result()), result);
    QCOMPARE(dlg.edtUmkehrung->text(), umkehrung); // the empty field stays empty: no value, not 0
}

// The tests build real dialogs and so need the application object this macro creates. The moc file
// is included below it because the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TestStartlisteDialog)
#include "tst_startlistedialog.moc"
