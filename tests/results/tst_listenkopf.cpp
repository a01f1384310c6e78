// The list header: the field rules as tables, the save that fills only the empty headers of the
// other disciplines, and the dialogs as the race office uses them (one-run discipline, a start
// time that is no time, the entry list's club, the free header's question).
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/BefehlsKontext.h"
#include "core/ListUtils.h"
#include "core/Settings.h"
#include "results/output/Listenkopf.h"
#include "results/output/ListenkopfDialog.h"
#include "core/ui/SubsystemRegistrar.h"
#include "results/ResultsSubsystem.h"

#include "TestSupport.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <climits>
#include <memory>

// The tests without a file check the rules for names, words and times as plain functions. The
// others call OpenFile first and then drive the real dialogs, with ScriptedAnswerer replying to
// questions and recording their texts. Discipline 3 is the one being edited throughout.
class TestListenkopf : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void nameRule_data();
    void nameRule();
    void capitalise_data();
    void capitalise();
    void startTime_data();
    void startTime();
    void saveFillsOnlyEmptyHeaders_data();
    void saveFillsOnlyEmptyHeaders();
    void oneRunDisciplineEmptiesRunTwo();
    void fisHeaderShowsTheTdNumber_data();
    void fisHeaderShowsTheTdNumber();
    void failedSaveLeavesTheCompetitionAsItWas_data();
    void failedSaveLeavesTheCompetitionAsItWas();
    void startTimeFieldRefusesNoTime_data();
    void startTimeFieldRefusesNoTime();
    void storedStartTimesWalkedByEnterAndSaved();
    void nameFieldKeepsFocus();
    void entryListClubIsTheInstallations();
    void unitsStandBesideTheirFields_data();
    void unitsStandBesideTheirFields();
    void freeHeaderStoredAsRichTextAndAsksOnCancel();
    void printingCommandsOpenTheDialog();
    void conflictNamesTheItemAsItsFormLabelsIt_data();
    void conflictNamesTheItemAsItsFormLabelsIt();

private:
    // Not part of init, because the tests need different kinds of competition and the rule tables
    // need none. It must run before any dialog is created.
    void OpenFile(int typ, bool nennliste = false);

    std::unique_ptr<TempProgramDir> m_prog;
    std::unique_ptr<TDM1> m_dm;
    std::unique_ptr<TBewerb> m_bewerb;
    std::unique_ptr<ScriptedAnswerer> m_answers;
};

// Runs before every data row. The three settings have values of their own so that a preset field
// shows where it came from: item 0 from ListenkopfAuswertung, item 1 from TimeDevice and item 2 of
// the entry list from NennVerein.
void TestListenkopf::init()
{
    m_prog = std::make_unique<TempProgramDir>();
    m_answers = std::make_unique<ScriptedAnswerer>();
    Settings.TimeDevice = QStringLiteral("ALGE TdC 8000");
    Settings.ListenkopfAuswertung = QStringLiteral("SC Auswertung");
    Settings.NennVerein = QStringLiteral("SC Installation");
}

// Creates a competition file of the given type, opens it through the data module and reads the
// record from it. The globals DM1, Bewerb and CurrentDiscipline are set as well, since the dialogs
// receive neither the record nor the discipline as an argument.
void TestListenkopf::OpenFile(int typ, bool nennliste)
{
    const QString file = m_prog->file(QStringLiteral("Cup.db"));
    CreateBwbTemplate(file, typ);
    m_dm = std::make_unique<TDM1>();
    DM1 = m_dm.get();
    m_dm->OpenBewerb(file);
    m_bewerb = TBewerb::CreateFromFile(file, CurrentBefehlsKontext());
    m_bewerb->nennliste = nennliste;
    Bewerb = m_bewerb.get();
    CurrentDiscipline = 3;
    // Two runs everywhere, so that the second run's part of the header is in use. The test for a
    // single run lowers this for its own discipline.
    for (TDisziplin &d : m_bewerb->disziplin)
        d.durchgaenge = 2;
}

// Takes things down in the reverse order of OpenFile. Each global is cleared before the object
// behind it goes, and the directory is removed last, after the data module that had the file in it
// open. The fresh TSettings keeps one test's values out of the next.
void TestListenkopf::cleanup()
{
    Bewerb = nullptr;
    m_bewerb.reset();
    DM1 = nullptr;
    m_dm.reset();
    m_answers.reset();
    m_prog.reset();
    Settings = TSettings();
}

// A refused name has two outcomes: text that may still be completed is kept, and a remnant too
// short to be a name is emptied.
void TestListenkopf::nameRule_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("accepted");
    // The blank after the dot goes and both parts get a capital, so "t. müller" becomes
    // "T.Müller".
    QTest::newRow("initial, dot, blank, surname") << "t. müller"
                                                  << "T.Müller" << true;
    QTest::newRow("several blanks and padding") << "  a.   überall "
                                                << "A.Überall" << true;
    QTest::newRow("already right") << "K.Huber"
                                   << "K.Huber" << true;
    // A person may be left out, so blanks alone count as an empty field and are accepted.
    QTest::newRow("empty stays empty") << "   "
                                       << "" << true;
    QTest::newRow("bare surname kept, refused") << "Müller"
                                                << "Müller" << false;
    QTest::newRow("two characters cleared") << "t."
                                            << "" << false;
    QTest::newRow("one character cleared") << "x"
                                           << "" << false;
    // Without its blanks this is just "m.", two characters, and is cleared like the row "t."
    // above.
    QTest::newRow("dot and blanks only after it") << "m.  "
                                                  << "" << false;
}

// The rule changes the text in place and returns whether it may stay. Both are compared, because
// the return value alone does not tell a kept text from a cleared one.
void TestListenkopf::nameRule()
{
    QFETCH(QString, typed);
    QFETCH(QString, result);
    QFETCH(bool, accepted);
    QString t = typed;
    QCOMPARE(ApplyNameRule(t), accepted);
    QCOMPARE(t, result);
}

void TestListenkopf::capitalise_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    // The outer blanks are dropped too, and each letter after a dot counts as a first letter,
    // which turns "e.v." into "E.V.".
    QTest::newRow("blank, hyphen and dot start words") << " sc blau-weiß e.v. "
                                                       << "Sc Blau-Weiß E.V.";
    // Letters are raised but never lowered: "wSV" becomes "WSV", and the capitals inside
    // "oberDORF" stay.
    QTest::newRow("other letters left alone") << "wSV oberDORF"
                                              << "WSV OberDORF";
    QTest::newRow("umlaut first") << "ötztal"
                                  << "Ötztal";
    QTest::newRow("digits are no letters") << "12345 musterdorf"
                                           << "12345 Musterdorf";
}

void TestListenkopf::capitalise()
{
    QFETCH(QString, typed);
    QFETCH(QString, result);
    QCOMPARE(CapitaliseWords(typed), result);
}

// A time has two forms, the shown "09:30" and the digits "930" used while the field is edited.
// Each valid row gives what was typed, how it is shown and which digits come back; the refused
// rows leave the last two empty because they are not compared.
void TestListenkopf::startTime_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("edited"); // the digits on entering the field again
    // The last two digits are the minutes and what stands before them is the hour, so "930" is 9
    // and 30.
    QTest::newRow("three digits before ten o'clock") << "930" << true << "09:30"
                                                     << "930";
    QTest::newRow("four digits") << "1030" << true << "10:30"
                                 << "1030";
    // Only one leading zero is dropped for editing: "00:30" gives "030" and not "30", which as two
    // digits would be refused.
    QTest::newRow("half past midnight") << "030" << true << "00:30"
                                        << "030";
    QTest::newRow("empty stays empty") << "" << true << ""
                                       << "";
    QTest::newRow("left unchanged as shown") << "09:30" << true << "09:30"
                                             << "930";
    QTest::newRow("shown without leading zero") << "9:30" << true << "09:30"
                                                << "930";
    QTest::newRow("last minute of the day") << "2359" << true << "23:59"
                                            << "2359";
    QTest::newRow("one digit is no time") << "9" << false << ""
                                          << "";
    QTest::newRow("two digits are no time") << "45" << false << ""
                                            << "";
    // Midnight cannot be entered as a start time. It is refused and not turned into an empty
    // field, so the user gets to know about it.
    QTest::newRow("midnight reads as empty") << "0000" << false << ""
                                             << "";
    QTest::newRow("minutes out of range") << "9999" << false << ""
                                          << "";
    QTest::newRow("hours out of range") << "2460" << false << ""
                                        << "";
    // The hour alone is out of range here, while in "9999" and "2460" the minutes are wrong as
    // well.
    QTest::newRow("24 o'clock") << "2400" << false << ""
                                << "";
    QTest::newRow("shown hours out of range") << "25:00" << false << ""
                                              << "";
    QTest::newRow("more than four digits") << "12345" << false << ""
                                           << "";
}

void TestListenkopf::startTime()
{
    QFETCH(QString, typed);
    QFETCH(bool, valid);
    QFETCH(QString, shown);
    QFETCH(QString, edited);
    // A marker that no conversion produces. If it is still there after a refusal, the function has
    // not touched its output.
    QString out = QStringLiteral("unchanged");
    QCOMPARE(StartzeitFromDigits(typed, out, Settings), valid);
    if (!valid) {
        QCOMPARE(out, QStringLiteral("unchanged"));
        // The field gets the focus back with what was typed, and leaving it again is refused again.
        QVERIFY(!StartzeitFromDigits(StartzeitToDigits(typed), out, Settings));
        return;
    }
    QCOMPARE(out, shown);
    QCOMPARE(StartzeitToDigits(out), edited);
    QString again;
    // Full circle: the digits offered for editing must give the same shown time again. Otherwise
    // merely entering and leaving the field would change it, as in "9:30", "09:30", "930",
    // "09:30".
    QVERIFY(StartzeitFromDigits(edited, again, Settings));
    QCOMPARE(again, shown);
}

// The last row checks that filling works on the record passed in and does not depend on the global
// one.
void TestListenkopf::saveFillsOnlyEmptyHeaders_data()
{
    QTest::addColumn<bool>("frei");
    QTest::addColumn<bool>("offen");
    QTest::newRow("association header") << false << true;
    QTest::newRow("free header fills nothing") << true << true;
    QTest::newRow("competition that is not the open one") << false << false;
}

// Saves a header for discipline 3 and looks at all six disciplines: 3 has the new items, 2 keeps
// its own header, and the remaining four are filled or not depending on the kind of header.
void TestListenkopf::saveFillsOnlyEmptyHeaders()
{
    QFETCH(bool, frei);
    QFETCH(bool, offen);
    OpenFile(2);
    TBewerb &b = *m_bewerb;
    // Only the global pointer is cleared. The record itself still belongs to m_bewerb and stays
    // valid through b.
    if (!offen)
        Bewerb = nullptr;
    b.freien_lk_benutzen = frei;
    // Discipline 2 has a header of its own; the others are empty.
    b.disziplin[2].SetListenkopfItem(15, QStringLiteral("Eigene Strecke"));
    // Discipline 2 gets an item of both kinds, so it counts as filled whether the association
    // header or the free one is in use.
    b.disziplin[2].SetListenkopfItem(LkFreierListenkopf, QStringLiteral("eigener Kopf"));
    ApplyListenkopf(b, 3,
                    {{0, QStringLiteral("  SC Auswertung ")},
                     {15, QStringLiteral("Hang")},
                     {LkFreierListenkopf, QStringLiteral("<b>Kopf</b>")}},
                    !frei);
    // The blanks around the typed text are gone, so the items are trimmed on their way into the
    // record.
    QCOMPARE(b.disziplin[3].ListenkopfItem(0), QStringLiteral("SC Auswertung"));
    QCOMPARE(b.disziplin[3].ListenkopfItem(15), QStringLiteral("Hang"));
    // A filled header stays as it was.
    QCOMPARE(b.disziplin[2].ListenkopfItem(15), QStringLiteral("Eigene Strecke"));
    // Whether to fill is decided for a header as a whole. Discipline 2 lacks item 0, but as it has
    // other items nothing is added to it.
    QCOMPARE(b.disziplin[2].ListenkopfItem(0), QString());
    for (int d : {0, 1, 4, 5}) {
        QCOMPARE(b.disziplin[size_t(d)].ListenkopfItem(15), frei ? QString() : QStringLiteral("Hang"));
        // The free header's text stays with discipline 3 in every row, even when the other items
        // are copied.
        QCOMPARE(b.disziplin[size_t(d)].freier_listenkopf, QString());
    }
}

// With a single run, the dialog hides the second run's fields and saving empties their items, 32
// to 42 and 51 to 54. Old entries from a time when the discipline had two runs would otherwise
// stay in the file.
void TestListenkopf::oneRunDisciplineEmptiesRunTwo()
{
    OpenFile(0); // FIS: the fourth and fifth forerunners too
    TDisziplin &dz = Bewerb->disziplin[3];
    dz.durchgaenge = 1;
    // Item 21 belongs to the first run and has to survive. The others lie inside or at the ends of
    // the two ranges that must be emptied.
    for (int i : {21, 32, 33, 40, 42, 51, 54})
        dz.SetListenkopfItem(i, QStringLiteral("x"));
    TListenkopfForm form(CurrentBefehlsKontext(), TListenkopfArt::FIS);
    QCOMPARE(form.windowTitle(), QStringLiteral("Listenkopf FIS-Bewerbe"));
    // The form has not been shown, so isVisible would be false for every child. isHidden is true
    // only for a widget that was hidden itself.
    QVERIFY(form.lauf2Box->isHidden());
    // The record still holds "x" at this point; the dialog does not take it over into the hidden
    // field.
    QCOMPARE(form.edit(32)->text(), QString());
    // Empty items 0 and 1 come preset.
    QCOMPARE(form.edit(0)->text(), QStringLiteral("SC Auswertung"));
    QCOMPARE(form.edit(1)->text(), QStringLiteral("ALGE TdC 8000"));
    form.SaveIfValid();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    for (int i = 32; i <= 42; ++i)
        QCOMPARE(dz.ListenkopfItem(i), QString());
    for (int i = 51; i <= 54; ++i)
        QCOMPARE(dz.ListenkopfItem(i), QString());
    QCOMPARE(dz.ListenkopfItem(21), QStringLiteral("x"));
    // Saved in the file: a fresh record reads the same.
    auto fresh = TBewerb::CreateFromFile(Bewerb->datei, CurrentBefehlsKontext());
    // Read from the file and not from memory, which proves that the presets were stored and the
    // second run's items were not.
    QCOMPARE(fresh->disziplin[3].ListenkopfItem(0), QStringLiteral("SC Auswertung"));
    QCOMPARE(fresh->disziplin[3].ListenkopfItem(33), QString());
}

// The TD's row has name and nation; its number comes from the competition number, and the
// header says which, or that there is none.
void TestListenkopf::fisHeaderShowsTheTdNumber_data()
{
    QTest::addColumn<QString>("nummer");
    QTest::addColumn<QString>("hinweis");
    QTest::newRow("with the TD's number") << "GER5123.123"
                                          << "TD-Nr. 123 (aus der Bewerbsnummer)";
    // Three zeros after the dot count as no number, just like a missing dot, and give the same
    // hint.
    QTest::newRow("zeros the mask left") << "GER5123.000"
                                         << "TD-Nr. fehlt: nach dem Punkt der Bewerbsnummer eintragen";
    QTest::newRow("without a dot") << "GER5123"
                                   << "TD-Nr. fehlt: nach dem Punkt der Bewerbsnummer eintragen";
}

// The number is cut from bewerbsnummer after the dot, "GER5123.123" giving 123, when the form is
// built. It therefore has to be set before the form is constructed.
void TestListenkopf::fisHeaderShowsTheTdNumber()
{
    QFETCH(QString, nummer);
    QFETCH(QString, hinweis);
    OpenFile(0);
    Bewerb->disziplin[3].bewerbsnummer = nummer;
    TListenkopfForm form(CurrentBefehlsKontext(), TListenkopfArt::FIS);
    QVERIFY(form.lblTdNummer);
    QCOMPARE(form.lblTdNummer->text(), hinweis);
    // Only the FIS header has a TD.
    TListenkopfForm verband(CurrentBefehlsKontext(), TListenkopfArt::RKB);
    QVERIFY(!verband.lblTdNummer);
}

// A save that cannot be written leaves nothing in memory, copies to the other disciplines
// included, so that the next write of the competition stores none of it.
void TestListenkopf::failedSaveLeavesTheCompetitionAsItWas_data()
{
    QTest::addColumn<bool>("frei");
    QTest::newRow("association header") << false;
    QTest::newRow("free header") << true;
}

// Saves against a database that refuses every insert into tblListenkopf, once for each kind of
// header. Afterwards the record must equal a copy taken before, and a later successful write must
// not bring anything of the failed save into the file.
void TestListenkopf::failedSaveLeavesTheCompetitionAsItWas()
{
    QFETCH(bool, frei);
    OpenFile(2);
    Bewerb->freien_lk_benutzen = frei;
    Bewerb->disziplin[2].SetListenkopfItem(15, QStringLiteral("Eigene Strecke"));
    // Brings file and memory to the same state before the copy is taken, so that any difference
    // found later comes from the failed save.
    Bewerb->WriteData(CurrentBefehlsKontext());
    const std::unique_ptr<TBewerb> vorher = TBewerb::CreateCopy(*Bewerb);
    // The trigger aborts each insert into the header table with an error, which stands in for a
    // full disk. It is dropped again further down to let the second write through.
    DbExec(DM1->cxnBewerb(),
           QStringLiteral("CREATE TRIGGER voll BEFORE INSERT ON tblListenkopf "
                          "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));

    // Both dialogs share SaveIfValid through their base class, so the remaining steps are the same
    // for the two rows.
    std::unique_ptr<TListenkopfBase> form;
    if (frei)
        form = std::make_unique<TListenkopfFrei>(CurrentBefehlsKontext());
    else
        form = std::make_unique<TListenkopfForm>(CurrentBefehlsKontext(), TListenkopfArt::RKB);
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    if (auto *f = dynamic_cast<TListenkopfForm *>(form.get()))
        f->edit(15)->setText(QStringLiteral("Hang"));
    else
        static_cast<TListenkopfFrei *>(form.get())->edtAuswertung->setText(QStringLiteral("SC Neu"));
    form->SaveIfValid();
    // The dialog stays open after the error, and what was typed is still in its fields for another
    // try.
    QVERIFY(form->isVisible());
    QCOMPARE(m_answers->messages.size(), 1); // the write's error
    QVERIFY(Bewerb->IsEqual(*vorher));
    // Item 0 is filled in the dialog in both rows, by its preset or by the typed club. An empty
    // item in every discipline shows that neither the edited one nor a copy has kept it.
    for (const TDisziplin &d : Bewerb->disziplin)
        QCOMPARE(d.ListenkopfItem(0), QString());

    // The next write of the competition stores the header as it was.
    DbExec(DM1->cxnBewerb(), QStringLiteral("DROP TRIGGER voll"));
    Bewerb->WriteData(CurrentBefehlsKontext());
    const auto fresh = TBewerb::CreateFromFile(Bewerb->datei, CurrentBefehlsKontext());
    QCOMPARE(fresh->disziplin[3].ListenkopfItem(15), QString());
    QCOMPARE(fresh->disziplin[3].ListenkopfItem(0), QString());
    QCOMPARE(fresh->disziplin[2].ListenkopfItem(15), QStringLiteral("Eigene Strecke"));
}

void TestListenkopf::startTimeFieldRefusesNoTime_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("minutes out of range") << "9999";
    QTest::newRow("one digit") << "9";
    QTest::newRow("midnight") << "0000";
}

// Saves while the cursor is still in the time field, so the field has not been checked by leaving
// it. The save has to catch the entry itself, ask once, and return to the field with the typed
// text in place.
void TestListenkopf::startTimeFieldRefusesNoTime()
{
    QFETCH(QString, typed);
    OpenFile(2);
    TListenkopfForm form(CurrentBefehlsKontext(), TListenkopfArt::RKB);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QLineEdit *start = form.edit(31);
    start->setFocus();
    QTest::keyClicks(start, typed);
    form.SaveIfValid();
    QVERIFY(form.isVisible());
    // The list is compared as a whole: one message, and no second one caused by the focus moving
    // during the refusal.
    QCOMPARE(m_answers->texts(), QStringList{StartzeitMessage()});
    QCOMPARE(QApplication::focusWidget(), start);
    QCOMPARE(start->text(), typed);
    QCOMPARE(Bewerb->disziplin[3].ListenkopfItem(31), QString());

    // The same dialog is then finished with a valid time, which shows that a refusal does not
    // block a later save.
    start->setText(QStringLiteral("930"));
    form.edit(15)->setFocus(); // leaving shows the time
    QCOMPARE(start->text(), QStringLiteral("09:30"));
    form.SaveIfValid();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(Bewerb->disziplin[3].ListenkopfItem(31), QStringLiteral("09:30"));
}

// Opens a header with stored times and passes through it without changing anything. Entering a
// time field turns "09:30" into "930", and leaving it must turn that back without a message, for
// both runs.
void TestListenkopf::storedStartTimesWalkedByEnterAndSaved()
{
    OpenFile(0);
    TDisziplin &dz = Bewerb->disziplin[3];
    dz.SetListenkopfItem(31, QStringLiteral("09:30"));
    dz.SetListenkopfItem(42, QStringLiteral("13:05"));
    Bewerb->WriteData(CurrentBefehlsKontext());
    TListenkopfForm form(CurrentBefehlsKontext(), TListenkopfArt::FIS);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(form.edit(31)->text(), QStringLiteral("09:30"));

    // Enter from the first field to the buttons, as a secretary checks a saved header.
    QStringList seen;
    // Normally the first button ends the walk. The limit of 200 only stops it if the focus never
    // gets to one, and the comparison after the loop then fails.
    for (int i = 0; i < 200; ++i) {
        QWidget *w = QApplication::focusWidget();
        QVERIFY(w);
        if (qobject_cast<QPushButton *>(w))
            break;
        // Read while the field has the focus, so this collects the editing form of the two times,
        // the first run's before the second's.
        if (w == form.edit(31) || w == form.edit(42))
            seen << static_cast<QLineEdit *>(w)->text();
        QTest::keyClick(w, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    QCOMPARE(QApplication::focusWidget(), form.btnSpeichern);
    QCOMPARE(m_answers->texts(), QStringList());
    QCOMPARE(seen, (QStringList{QStringLiteral("930"), QStringLiteral("1305")}));
    QCOMPARE(form.edit(31)->text(), QStringLiteral("09:30"));

    // Back into the field and saved with F2 while it is being edited.
    form.edit(31)->setFocus();
    QCOMPARE(form.edit(31)->text(), QStringLiteral("930"));
    // F2 saves without the field being left, so it still contains the digits. The file must
    // nevertheless get "09:30" and not "930".
    QTest::keyClick(form.edit(31), Qt::Key_F2);
    QCOMPARE(m_answers->texts(), QStringList());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    auto fresh = TBewerb::CreateFromFile(Bewerb->datei, CurrentBefehlsKontext());
    QCOMPARE(fresh->disziplin[3].ListenkopfItem(31), QStringLiteral("09:30"));
    QCOMPARE(fresh->disziplin[3].ListenkopfItem(42), QStringLiteral("13:05"));
}

void TestListenkopf::nameFieldKeepsFocus()
{
    OpenFile(2);
    TListenkopfForm form(CurrentBefehlsKontext(), TListenkopfArt::RKB);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QLineEdit *leiter = form.edit(3);
    // The format is told before anything is typed, in every person field.
    for (int item : {3, 5, 21, 23, 27, 32, 38})
        QCOMPARE(form.edit(item)->placeholderText(), QStringLiteral("V.Nachname"));
    // Item 4 is the nation beside the person in item 3 and follows no name format.
    QCOMPARE(form.edit(4)->placeholderText(), QString());
    leiter->setFocus();
    QTest::keyClicks(leiter, QStringLiteral("k, huber"));
    QCOMPARE(leiter->text(), QStringLiteral("k. huber")); // "," typed gives "."
    QTest::keyClick(leiter, Qt::Key_Return);              // Enter moves on
    QCOMPARE(leiter->text(), QStringLiteral("K.Huber"));
    QCOMPARE(QApplication::focusWidget(), form.edit(4));

    leiter->setFocus();
    // A surname without an initial is refused but kept, so the field holds on to the focus and the
    // user can complete it.
    leiter->setText(QStringLiteral("Huber"));
    QTest::keyClick(leiter, Qt::Key_Tab);
    // Gives pending events their turn before looking at the focus, so that the final owner is seen
    // and not one in between.
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), leiter);
    QCOMPARE(m_answers->texts(), QStringList{NameRuleMessage()});
}

// The club responsible for an entry list is the installation's, whatever club the file held;
// without one configured the stored club stays.
void TestListenkopf::entryListClubIsTheInstallations()
{
    // The second argument marks the competition as an entry list, which has its own form with the
    // responsible club in item 2.
    OpenFile(2, true);
    TDisziplin &dz = Bewerb->disziplin[3];
    dz.SetListenkopfItem(2, QStringLiteral("WSV Talheim"));
    TListenkopfForm form(CurrentBefehlsKontext(), TListenkopfArt::Nennliste);
    QCOMPARE(form.edit(2)->text(), QStringLiteral("SC Installation"));
    form.edit(1)->setText(QStringLiteral("sc musterdorf"));
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The words get their capitals when the field is left. It needs the focus first, as setText
    // alone does not trigger the rule.
    form.edit(1)->setFocus();
    form.edit(3)->setFocus();
    QCOMPARE(form.edit(1)->text(), QStringLiteral("Sc Musterdorf"));
    form.SaveIfValid();
    QCOMPARE(dz.ListenkopfItem(2), QStringLiteral("SC Installation"));

    // An empty club comes preset with the installation's club too.
    dz.SetListenkopfItem(2, QString());
    // The preset is applied when a form is built, so each change of the stored club or of the
    // setting needs a new form to show its effect.
    TListenkopfForm again(CurrentBefehlsKontext(), TListenkopfArt::Nennliste);
    QCOMPARE(again.edit(2)->text(), QStringLiteral("SC Installation"));

    Settings.NennVerein.clear();
    dz.SetListenkopfItem(2, QStringLiteral("WSV Talheim"));
    TListenkopfForm ohne(CurrentBefehlsKontext(), TListenkopfArt::Nennliste);
    QCOMPARE(ohne.edit(2)->text(), QStringLiteral("WSV Talheim"));
}

void TestListenkopf::unitsStandBesideTheirFields_data()
{
    QTest::addColumn<int>("art");
    QTest::newRow("FIS") << int(TListenkopfArt::FIS);
    QTest::newRow("association") << int(TListenkopfArt::RKB);
}

// The course's metres right beside their fields, and the gates and turning gates of a run in
// fields of one width.
void TestListenkopf::unitsStandBesideTheirFields()
{
    // Each form gets a competition of a type it belongs to, 1 for FIS and 2 for the association.
    QFETCH(int, art);
    OpenFile(art == int(TListenkopfArt::FIS) ? 1 : 2);
    TListenkopfForm form(CurrentBefehlsKontext(), TListenkopfArt(art));
    form.show();
    // Only the geometry is needed here, so it is enough that the window is on the screen; it need
    // not be the active one.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QList<QLabel *> labels = form.findChildren<QLabel *>();
    for (int item : {16, 17, 18, 19}) {
        QLineEdit *e = form.edit(item);
        QVERIFY(e);
        // Field and label may sit in different parents. Both rectangles are converted to the
        // form's coordinates, as their positions could not be compared otherwise.
        const QRect er(e->mapTo(&form, QPoint(0, 0)), e->size());
        // Stays at this value when no "m" is found beside the field, and then fails the limit
        // below just as a label too far away does.
        int abstand = INT_MAX;
        for (QLabel *l : labels) {
            if (l->text() != QLatin1String("m") || !l->isVisible())
                continue;
            const QRect lr(l->mapTo(&form, QPoint(0, 0)), l->size());
            // A label counts when its middle lies within the height of the field and it starts to
            // the right of it; the nearest one wins. QRect::right() is the last pixel inside, so a
            // field from 100 with width 80 ends at 179, and a label starting at 180 is 1 px away.
            if (lr.center().y() >= er.top() && lr.center().y() <= er.bottom() && lr.left() >= er.right())
                abstand = std::min(abstand, lr.left() - er.right());
        }
        QVERIFY2(abstand <= 12, qPrintable(QStringLiteral("item %1: \"m\" %2 px away").arg(item).arg(abstand)));
    }
    // The three comparisons together make all four fields equally wide, across both runs.
    QCOMPARE(form.edit(29)->width(), form.edit(30)->width());
    QCOMPARE(form.edit(40)->width(), form.edit(41)->width());
    QCOMPARE(form.edit(29)->width(), form.edit(41)->width());
}

// Types two lines into the free header, refuses to cancel, saves and opens the dialog again. The
// text is stored as rich text, and the line break must survive that.
void TestListenkopf::freeHeaderStoredAsRichTextAndAsksOnCancel()
{
    OpenFile(2);
    Bewerb->freien_lk_benutzen = true;
    {
        TListenkopfFrei form(CurrentBefehlsKontext());
        QCOMPARE(form.edtSchiedsrichter->placeholderText(), QStringLiteral("V.Nachname"));
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClicks(form.memoLK, QStringLiteral("Zeile eins"));
        QTest::keyClick(form.memoLK, Qt::Key_Return); // a new line, not the next field
        QCOMPARE(QApplication::focusWidget(), form.memoLK);
        QTest::keyClicks(form.memoLK, QStringLiteral("zwei"));
        // Calls the timer's handler directly, so the test need not wait for a tick before the line
        // display is up to date.
        form.Timer1Timer();
        QCOMPARE(form.lblZeile->text(), QStringLiteral("Zeile 2"));
        QTest::keyClick(form.memoLK, Qt::Key_Insert);
        QCOMPARE(form.lblModus->text(), QStringLiteral("ÜB"));
        QVERIFY(form.memoLK->overwriteMode());
        // One scripted answer for the question that Escape brings up. No keeps the dialog open,
        // and the text typed so far can still be saved.
        m_answers->messageAnswers = {UserDialogs::No};
        QTest::keyClick(form.memoLK, Qt::Key_Escape);
        QVERIFY(form.isVisible());
        QCOMPARE(m_answers->texts(), QStringList{QStringLiteral("Wirklich abbrechen?")});
        QCOMPARE(m_answers->messages.last().defaultButton, int(UserDialogs::No)); // Enter keeps the changes
        form.SaveIfValid();
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }
    const QString stored = Bewerb->disziplin[3].freier_listenkopf;
    QVERIFY(Qt::mightBeRichText(stored));
    QVERIFY(stored.contains(QStringLiteral("Zeile eins")));
    QVERIFY(ListHeaderEmpty(Bewerb, 2)); // the other disciplines are not filled
    TListenkopfFrei reopened(CurrentBefehlsKontext());
    // The plain text shows the two paragraphs as two lines, so the comparison does not depend on
    // the markup that was stored.
    QCOMPARE(reopened.memoLK->toPlainText(), QStringLiteral("Zeile eins\nzwei"));
}

void TestListenkopf::printingCommandsOpenTheDialog()
{
    OpenFile(0);
    TSubsystemRegistrar registrar;
    RegisterResults(registrar);
    // The dialog is only needed for an empty header, so this makes sure the test starts from one.
    QVERIFY(ListHeaderEmpty(Bewerb, 3));
    QString caption;
    // Has to be queued before EnsureListHeader, which blocks while the dialog is open; the
    // dialog's event loop then runs it. The captured caption is still alive, because the call
    // returns only after the dialog has closed.
    QTimer::singleShot(0, [&caption] {
        auto *form = qobject_cast<TListenkopfForm *>(QApplication::activeModalWidget());
        QVERIFY(form);
        caption = form->windowTitle();
        form->edit(15)->setText(QStringLiteral("Weltcupstrecke"));
        form->SaveIfValid();
    });
    QCOMPARE(EnsureListHeader(CurrentBefehlsKontext()), false); // filled: the list may print
    QCOMPARE(caption, QStringLiteral("Listenkopf FIS-Bewerbe"));
    QCOMPARE(Bewerb->disziplin[3].ListenkopfItem(15), QStringLiteral("Weltcupstrecke"));
    // Saving through the print command fills the empty headers of the other disciplines too, as
    // the plain save does.
    QCOMPARE(Bewerb->disziplin[0].ListenkopfItem(15), QStringLiteral("Weltcupstrecke"));
    ShutdownResults();
}

// An item another PC stored while this one changed it too is asked by the label of its form.
void TestListenkopf::conflictNamesTheItemAsItsFormLabelsIt_data()
{
    QTest::addColumn<int>("typ");
    QTest::addColumn<bool>("nennliste");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("name");
    QTest::newRow("FIS referee") << 0 << false << 5 << "Schiedsrichter";
    QTest::newRow("association's race director") << 2 << false << 3 << "Wettkampfleiter";
    // The form breaks this label over two lines; in the question it must appear as one, with a
    // blank between.
    QTest::newRow("entry list's club, two lines") << 8 << true << 1 << "Durchführender Verein";
    // The nation has no label of its own, so the question falls back to the item's number.
    QTest::newRow("a nation beside its person") << 0 << false << 4 << "Listenkopf Zeile 4";
}

// Stores a value for the same item behind the record's back and then saves a different one. The
// question must name discipline, item and both values, and after Yes this computer's value is the
// one kept.
void TestListenkopf::conflictNamesTheItemAsItsFormLabelsIt()
{
    QFETCH(int, typ);
    QFETCH(bool, nennliste);
    QFETCH(int, item);
    QFETCH(QString, name);
    OpenFile(typ, nennliste);
    TSubsystemRegistrar registrar;
    RegisterResults(registrar);
    {
        // A second connection plays the other computer. The record in memory was read before this
        // insert and knows nothing of it, and the block closes the connection before the save
        // begins.
        TScopedDatabase other(m_bewerb->datei, false);
        DbExec(other.db(), QStringLiteral("INSERT INTO tblListenkopf (disziplin, id, value) VALUES (3, ?, 'Dort')"),
               {item});
    }
    m_answers->messageAnswers = {UserDialogs::Yes};
    SaveListenkopf(*m_bewerb, 3, {{item, QStringLiteral("Hier")}}, false, CurrentBefehlsKontext());
    QCOMPARE(m_answers->texts().size(), 1);
    QVERIFY2(m_answers->texts().first().contains(QStringLiteral("Slalom: ") + name
                                                 + QStringLiteral(": hier \"Hier\", auf dem anderen Rechner \"Dort\"")),
             qPrintable(m_answers->texts().first()));
    QCOMPARE(m_bewerb->disziplin[3].ListenkopfItem(item), QStringLiteral("Hier"));
    ShutdownResults();
}

QTEST_MAIN(TestListenkopf)
#include "tst_listenkopf.moc"
