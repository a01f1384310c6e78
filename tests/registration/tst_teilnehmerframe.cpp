// The participant frame over a competition file: its fields per competition, the two modes,
// saving through the fields, deleting, the reloads, the keys and the searches.
#include "registration/NamenslisteView.h"
#include "registration/TeilnehmerFrame.h"
#include "registration/TeilnehmerModel.h"
#include "registration/Teilnehmersuche.h"

#include "TeilnehmerFixture.h"
#include "core/Bewerbsart.h"
#include "core/GlobalVars.h"
#include "core/Settings.h"
#include "core/TimeUtils.h"
#include "core/ui/Main.h"
#include "core/ui/MainCommands.h"
#include "core/ui/SubsystemRegistrar.h"
#include "registration/RegistrationSubsystem.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <tuple>

namespace {

// These tests work the participant frame through its own widgets and handlers, then read back
// three things: the widgets, the rows in the competition database and the dialogs the fixture
// recorded. A test first shapes the fixture's competition and stores rows, then builds the frame,
// because the frame picks up both when it opens. The frame stands alone through MakeFrame() or
// sits in a main form through StartHosted(), which real key routing and the status bar need.
// Dialog answers are queued in the fixture before the action that asks. The main form, the current
// frame, the debug flag and the last search field are globals, so tests that change them must put
// them back.
std::unique_ptr<TFrameTeilnehmer> MakeFrame(TTeilnehmerFixture &f)
{
    auto fr = std::make_unique<TFrameTeilnehmer>(f.context());
    CheckModel(fr->lvTeilnehmer->model());
    CheckModel(fr->lvNamen->model());
    return fr;
}

// The caption of the first tab is the visible sign of the list order. The toggle and name search
// tests tell "(Reihenfolge)" from "(alphabetisch)" by it, without looking at the rows.
QString TabCaption(const TFrameTeilnehmer &fr) { return fr.tabsListen->tabText(0); }

// keyClicks, also for characters beyond ASCII.
void Type(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        // The char overload of keyClick has to map its character to a key, which works for 'm'
        // (109) but not for 'ü' (252). Such a character is sent with Qt::Key_unknown and its text,
        // and a line edit inserts the text of the event, not its key code.
        if (c.unicode() < 128)
            QTest::keyClick(w, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// isVisibleTo() tells whether the widget would be seen if the frame were shown. Plain isVisible()
// would be false for every field of a frame that was never shown, as in fieldsByCompetition().
bool Shown(const TFrameTeilnehmer &fr, const QWidget *w) { return w->isVisibleTo(&fr); }

// A refused key shows in the field's base colour, so the check compares the palette with the
// frame's own refusal colour. The colour goes back after a while, so a test must ask right after
// the key.
bool Flashed(const QWidget *w) { return w->palette().color(QPalette::Base) == RefusedFieldColour(); }

// A host that keeps the status-bar hints the frame gives.
struct HintHost : TFrameHost {
    // The host interface has to be implemented whole. The notices about mode, title, closing and
    // commands are dropped here, so a test with this host sees the hints alone.
    void FrameModeChanged(quint8) override { }
    void FrameTitleChanged(const TBewerb *) override { }
    void FrameCloseRequested() override { }
    void FrameCommandDisabled(TCmd) override { }
    // Hints are appended in the order they arrive. One typed text can be refused at several
    // characters, so the tests compare the last entry and not the number of them.
    void FrameHint(const QString &text) override { hints << text; }
    QStringList hints;
};

// Puts a main form with the participant frame on the screen and hands back both.
// RegisterRegistration() must have run before, otherwise the command has no frame to start. The
// result is null when the current frame is of another type, and the caller deletes the form.
// Activation is only requested here, so callers wait for the active window before they send keys
// to the focus widget.
TFrameTeilnehmer *StartHosted(TMainForm *&form)
{
    form = new TMainForm;
    MainForm = form;
    // With the timer stopped, the form's periodic handler runs when a test calls Timer1Timer() and
    // not at some moment during a wait. A close request therefore stays pending until the test
    // lets it be carried out.
    form->Timer1->stop();
    MainCommands::Teilnehmer1(*form);
    auto *fr = dynamic_cast<TFrameTeilnehmer *>(CurrentFrame);
    form->show();
    form->activateWindow();
    return fr;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once for each row. Each test builds its own fixture, so
// stored participants, classes and teams do not pass from one test or row to the next.
class TestTeilnehmerFrame : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each of its data rows. It
    // resets the globals that would otherwise outlive a frame or a dialog.
    void init()
    {
        // searchDialog() turns this global to false halfway through. If it stopped there, a later
        // dialog would open on the ID field instead of the start number.
        LastSearchByStartnr = true;
        Settings.DisplayAlternativeList = false;
        Settings.DisplayHideLocalList = false;
    }

    // Which fields a competition shows.
    void fieldsByCompetition_data()
    {
        QTest::addColumn<int>("typ");
        // The setup words are looked up with contains(), so none may occur inside another. "ko",
        // "ps" and "off" are not part of "supercombi", "teams" or "classes"; a new word must keep
        // to that.
        QTest::addColumn<QString>("setup");
        // code, category, club, nation, year, class, team, points row 1, check box 4, points row 6, check box 6
        QTest::addColumn<QString>("shown");
        // Compared only while the code field is switched on. The 9 in the row "switches off" is
        // therefore never checked.
        QTest::addColumn<int>("codeLength");
        QTest::addColumn<bool>("nationTyped");
        // Read from the left, 1011100 means code shown, category hidden, club, nation and year
        // shown, class and team hidden. The last two flags, 1 and 0, show that the sixth row
        // offers SuperCombi points but no check box to take part.
        QTest::newRow("FIS with SuperCombi") << 0 << "supercombi"
                                             << "1011100 1 1 1 0" << 7 << false;
        QTest::newRow("association with points") << 2 << ""
                                                 << "1111100 1 1 0 0" << 8 << false;
        // The first of the four single flags is 0 here: this type has no points field, yet its
        // check boxes stay. The nation field can be typed in, unlike in the type of the row
        // before.
        QTest::newRow("association without points") << 3 << ""
                                                    << "1111100 0 1 0 0" << 8 << true;
        // The third check box flag stays 1 although the slalom is off, because the fourth row then
        // serves the knock-out slalom. Teams and classes add the last two ones of 1111111.
        QTest::newRow("club race, knock-out slalom, teams") << 8 << "ko,teams,classes"
                                                            << "1111111 1 1 0 0" << 9 << true;
        // The four switches take away code, club, nation and year. The category has no switch
        // among them, so the group reads 0100000.
        QTest::newRow("switches off") << 8 << "off"
                                      << "0100000 1 1 0 0" << 9 << true;
        // With the sixth discipline active its row shows both points and check box, where the
        // SuperCombi of the first row brings the points alone.
        QTest::newRow("sixth discipline") << 10 << "ps"
                                          << "1111100 1 1 1 1" << 9 << true;
    }
    // The competition's switches are set before the frame is built, and the visible fields are
    // then folded into one string, so a failure shows the whole pattern at once instead of the
    // first wrong field.
    void fieldsByCompetition()
    {
        QFETCH(int, typ);
        QFETCH(QString, setup);
        QFETCH(QString, shown);
        QFETCH(int, codeLength);
        QFETCH(bool, nationTyped);
        TTeilnehmerFixture f(typ);
        TBewerb &b = *f.bewerb;
        b.supercombi = setup.contains(QLatin1String("supercombi"));
        if (setup.contains(QLatin1String("ko"))) {
            // Index 3 is the slalom and index 4 the knock-out slalom. One replaces the other, so
            // the fourth row of the frame has exactly one discipline to serve.
            b.disziplin[3].aktiv = false;
            b.disziplin[4].aktiv = true;
        }
        b.disziplin[5].aktiv = setup.contains(QLatin1String("ps"));
        b.mannschaftswertung = setup.contains(QLatin1String("teams"));
        b.klassenwertung = setup.contains(QLatin1String("classes"));
        if (setup.contains(QLatin1String("off")))
            b.code_aktiv = b.verein_aktiv = b.nation_aktiv = b.jahrgang_aktiv = false;
        // A competition ranked by classes but without a class makes the frame warn when it opens,
        // as classWarning() shows. One stored class keeps this test free of dialogs.
        if (b.klassenwertung)
            f.addKlasse(QStringLiteral("Offen"));

        auto fr = MakeFrame(f);
        const QList<const QWidget *> fields{fr->edtCode,       fr->cbbGeschlecht,  fr->edtVerein,
                                            fr->cbbNation,     fr->edtJahrgang,    fr->cbbKlasse,
                                            fr->cbbMannschaft, fr->edtPunkte[0],   fr->chkTeilnahme[3],
                                            fr->edtPunkte[5],  fr->chkTeilnahme[5]};
        QString actual;
        for (int i = 0; i < fields.size(); ++i) {
            // The first seven flags stand together and each later one gets a blank before it.
            // Index 6 ends the group and index 7 starts with the blank, which gives "1011100 1 1 1
            // 0" for the first row.
            if (i >= 7)
                actual += QLatin1Char(' ');
            actual += Shown(*fr, fields.at(i)) ? QLatin1Char('1') : QLatin1Char('0');
        }
        QCOMPARE(actual, shown);
        // A hidden field greys its label instead of hiding it, so the label's enabled state has to
        // follow the field's visibility.
        QCOMPARE(fr->lblCode->isEnabled(), Shown(*fr, fr->edtCode));
        QCOMPARE(fr->lblKlasse->isEnabled(), Shown(*fr, fr->cbbKlasse));
        if (b.code_aktiv)
            QCOMPARE(fr->edtCode->maxLength(), codeLength);
        QCOMPARE(fr->cbbNation->isEditable(), nationTyped);
        // Types 0 and 1 carry nations. The other types use the same field for the association, and
        // the label says so.
        QCOMPARE(fr->lblNation->text(), typ <= 1 ? QStringLiteral("Nation:") : QStringLiteral("Verband/Gau:"));
        QCOMPARE(fr->lblPunkte[5]->text(),
                 b.supercombi ? QStringLiteral("FIS SuperCombi") : QStringLiteral("Nordic Blading"));
        // No start numbers yet: the field only shows.
        QVERIFY(fr->edtStartnr->isReadOnly());
        QVERIFY(!fr->FStartnrInUse);
    }

    // With no participant stored, the frame has nothing to load. It must open as a new entry with
    // ID 1, with the name list in front and without a question.
    void opensOnEmptyCompetition()
    {
        TTeilnehmerFixture f(3);
        auto fr = MakeFrame(f);
        // Captions and enabled states of the buttons are read after the frame's timer handler.
        // Calling it directly spares the test a wait on the event loop.
        fr->Timer1Timer();
        QVERIFY(fr->FNewEntry);
        QVERIFY(!fr->FModified);
        QCOMPARE(fr->lblTitel->text(), QStringLiteral("Teilnehmerdaten Neueingabe"));
        QCOMPARE(fr->edtID->text(), QStringLiteral("1"));
        QCOMPARE(fr->btnLoeschenEditieren->text(), QStringLiteral("Editieren (F11)"));
        // The button offers to edit a stored participant, and there is none. keys() shows the same
        // caption enabled once the list has rows.
        QVERIFY(!fr->btnLoeschenEditieren->isEnabled());
        QVERIFY(!fr->btnSave->isEnabled());
        QCOMPARE(fr->tabsListen->currentWidget(), fr->pgNamensliste);
        QCOMPARE(TabCaption(*fr), QStringLiteral("&Teilnehmer (Reihenfolge)"));
        QCOMPARE(f.answers.texts(), QStringList());
    }

    // The frame opens on the participant entered last, which is the highest ID here and not the
    // last name of the alphabet: ADAM with ID 7 sits in row 1 below ZAHN with ID 4.
    void opensOnLastParticipant()
    {
        TTeilnehmerFixture f(3);
        f.add(4, QStringLiteral("ZAHN"), QStringLiteral("Zoe"));
        f.add(7, QStringLiteral("ADAM"), QStringLiteral("Udo"), 3);
        auto fr = MakeFrame(f);
        fr->Timer1Timer();
        QVERIFY(!fr->FNewEntry);
        QVERIFY(!fr->FModified);
        QCOMPARE(fr->FRec.id, 7);
        QCOMPARE(fr->edtNachname->text(), QStringLiteral("ADAM"));
        QCOMPARE(fr->edtStartnr->text(), QStringLiteral("3"));
        QCOMPARE(fr->SelectedRow(), 1);
        QCOMPARE(fr->lblTitel->text(), QStringLiteral("Teilnehmerdaten editieren"));
        QCOMPARE(fr->btnLoeschenEditieren->text(), QStringLiteral("Löschen (F4)"));
        QCOMPARE(fr->tabsListen->currentWidget(), fr->pgTeilnehmer);
        // With numbers in the discipline the field can be typed in.
        QVERIFY(!fr->edtStartnr->isReadOnly());
    }

    // Typed in, cleaned up on leaving the fields, saved; the next entry carries club and code prefix.
    void saveNewEntry()
    {
        TTeilnehmerFixture f(3);
        auto fr = MakeFrame(f);
        // The whole code is stored, but the entry that follows starts with its first five
        // characters: "12345B01" leaves "12345". The next person of the same club then needs only
        // the rest typed.
        fr->edtCode->setText(QStringLiteral("12345B01"));
        fr->SelectKategorie(QStringLiteral("M"));
        fr->edtNachname->setText(QStringLiteral("müller "));
        // setText() moves no focus, so the leave handler that cleans the field is called by hand.
        // It turns "müller " into "MÜLLER", with the blank at the end removed.
        fr->edtNachnameExit();
        fr->edtVorname->setText(QStringLiteral("hans-peter"));
        // First names get a capital after a hyphen too, so "hans-peter" becomes "Hans-Peter".
        fr->edtVornameExit();
        fr->edtVerein->setText(QStringLiteral("sc oberdorf"));
        // The leave handler for the club keeps the short "sc" as an abbreviation in capitals and
        // gives the longer word one capital: "SC Oberdorf".
        fr->edtVereinExit();
        fr->edtPlz->setText(QStringLiteral("87561"));
        fr->edtJahrgang->setText(QStringLiteral("1990"));
        QVERIFY(fr->FModified);
        fr->btnSaveClick();

        QVERIFY(f.answers.messages.isEmpty());
        // The fixture returns a row as one string with its columns joined by a bar. The last three
        // values read: not taken from a name list (0), takes part in the first discipline by
        // default (1), not in the sixth (0).
        QCOMPARE(f.rows(QStringLiteral("SELECT id, code, sex, nachname, vorname, verein, jahrgang, plz, zugewiesen, "
                                       "dhaktiv, psaktiv FROM tblTeilnehmer")),
                 QStringList{QStringLiteral("1|12345B01|M|MÜLLER|Hans-Peter|SC Oberdorf|1990|87561|0|1|0")});
        // Saving a new person leads to the next new person, while saving an edited one stays on
        // it, as editAndSave() shows. Club and postcode are carried over, the surname is not.
        QVERIFY(fr->FNewEntry);
        QVERIFY(!fr->FModified);
        QCOMPARE(fr->FListe->rowCount(), 1);
        QCOMPARE(fr->edtCode->text(), QStringLiteral("12345"));
        QCOMPARE(fr->edtVerein->text(), QStringLiteral("SC Oberdorf"));
        QCOMPARE(fr->edtPlz->text(), QStringLiteral("87561"));
        QVERIFY(fr->edtNachname->text().isEmpty());
        QCOMPARE(fr->edtID->text(), QStringLiteral("2"));
    }

    // Each row leaves out or repeats one thing and is complete otherwise, so the expected message
    // can have one cause.
    void saveRefused_data()
    {
        QTest::addColumn<int>("typ");
        QTest::addColumn<QString>("case_");
        QTest::addColumn<QString>("message");
        QTest::newRow("no category") << 3 << "category"
                                     << "Keine Kategorie gewählt.\r\nSpeichern nicht möglich.";
        QTest::newRow("no first name") << 3 << "name"
                                       << "Name ist nicht komplett.\r\nSpeichern nicht möglich.";
        QTest::newRow("duplicate")
            << 3 << "duplicate"
            << "Person mit diesem Code bzw. Namen/Jahrgang/Klasse existiert bereits.\r\nSpeichern nicht möglich.";
    }
    // Checks that a refused save changes neither the table nor the fields. The entry must still
    // count as new and modified, so that a corrected second attempt stores it.
    void saveRefused()
    {
        QFETCH(int, typ);
        QFETCH(QString, case_);
        QFETCH(QString, message);
        TTeilnehmerFixture f(typ);
        if (case_ == QLatin1String("duplicate"))
            f.exec(QStringLiteral(
                "INSERT INTO tblTeilnehmer (id, nachname, vorname, verein) VALUES (1, 'MEIER', 'Eva', 'SC A')"));
        auto fr = MakeFrame(f);
        fr->btnNeueingabeClick();
        if (case_ != QLatin1String("category"))
            fr->SelectKategorie(QStringLiteral("W"));
        fr->edtNachname->setText(QStringLiteral("MEIER"));
        fr->edtVorname->setText(case_ == QLatin1String("name") ? QString() : QStringLiteral("Eva"));
        fr->edtVerein->setText(QStringLiteral("SC A"));
        // Whole rows are compared before and after. That catches an inserted row as well as a
        // change to the one already stored.
        const QStringList before = f.rows(QStringLiteral("SELECT * FROM tblTeilnehmer"));
        fr->btnSaveClick();
        QCOMPARE(f.rows(QStringLiteral("SELECT * FROM tblTeilnehmer")), before);
        QCOMPARE(f.answers.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        // Everything typed stays for the correction, the carried-over club too.
        QCOMPARE(fr->edtNachname->text(), QStringLiteral("MEIER"));
        QCOMPARE(fr->edtVorname->text(), case_ == QLatin1String("name") ? QString() : QStringLiteral("Eva"));
        QCOMPARE(fr->edtVerein->text(), QStringLiteral("SC A"));
        QVERIFY(fr->FModified);
        QVERIFY(fr->FNewEntry);
    }

    // The association types with points take a new person only from their list: a typed one is
    // refused, and when the list the type reads holds nobody (a school race with only the
    // general list imported) the refusal says which list is missing, as the empty list does.
    void listDutyNamesTheMissingList_data()
    {
        QTest::addColumn<int>("typ");
        QTest::addColumn<QString>("imported"); // lists in tblRKBPunkte: "0" general, "1" schoolchildren
        QTest::addColumn<QString>("missing");  // empty: the list holds persons
        // The general list holds a person, yet the school race still reports a missing list, since
        // it reads the schoolchildren's rows alone. The row with type 2 and "1" checks the
        // reverse.
        QTest::newRow("school race, general list only") << 4 << "0"
                                                        << "Keine Schüler-Punkteliste importiert";
        QTest::newRow("best run, general list only") << 6 << "0"
                                                     << "Keine Schüler-Punkteliste importiert";
        QTest::newRow("general race, no list") << 2 << ""
                                               << "Keine allgemeine RKB-Punkteliste importiert";
        QTest::newRow("general race, schoolchildren list only") << 2 << "1"
                                                                << "Keine allgemeine RKB-Punkteliste importiert";
        QTest::newRow("school race with its list") << 4 << "01"
                                                   << "";
    }
    // Inserts the given lists, compares the text the empty name list shows, and then tries to save
    // a typed person. The refusal must name the same missing list as that text, or the plain
    // reason when the list has persons.
    void listDutyNamesTheMissingList()
    {
        QFETCH(int, typ);
        QFETCH(QString, imported);
        QFETCH(QString, missing);
        TTeilnehmerFixture f(typ);
        // Each character is one list number and adds one person to that list. "01" inserts two
        // rows, one per list, and an empty string inserts none.
        for (QChar liste : imported)
            DbExec(f.dm->cxnStammdat(),
                   QStringLiteral("INSERT INTO tblRKBPunkte (typ, nachname, vorname, code, geschlecht, jahrgang, "
                                  "verein, punkte) VALUES (?, 'LISTE', 'Lea', '01234A01', 'W', 2012, 'SC L', 50)"),
                   {liste.digitValue()});
        auto fr = MakeFrame(f);
        fr->Timer1Timer();
        // The view's text for an empty list must itself be empty when the list holds persons. That
        // is why the data column can serve both as the expected text and as the switch between the
        // two messages.
        QCOMPARE(fr->lvNamen->LeerText(), missing);
        fr->SelectKategorie(QStringLiteral("W"));
        fr->edtNachname->setText(QStringLiteral("MEIER"));
        fr->edtVorname->setText(QStringLiteral("Eva"));
        fr->btnSaveClick();
        // The person must not be stored in either case, whether the list is missing or merely has
        // not been used.
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer")).toInt(), 0);
        QCOMPARE(f.answers.texts(),
                 QStringList{missing.isEmpty()
                                 ? QStringLiteral("Es wurde keine Person aus der RKB-Liste ausgewählt.\r\n"
                                                  "Speichern nicht möglich.")
                                 : missing
                                     + QStringLiteral(".\r\nIn diesem Bewerb werden neue Teilnehmer aus ihr "
                                                      "übernommen; bitte zuerst importieren (Datei > Importieren > "
                                                      "RKB-Punkteliste).\r\nSpeichern nicht möglich.")});
    }

    // Edits the middle one of three participants, so that a save that jumped to the first or last
    // row, or on to a new entry, would be noticed.
    void editAndSave()
    {
        TTeilnehmerFixture f(3);
        f.add(1, QStringLiteral("A"), QStringLiteral("Erster"));
        f.add(2, QStringLiteral("B"), QStringLiteral("Zweiter"));
        f.add(3, QStringLiteral("C"), QStringLiteral("Dritter"));
        auto fr = MakeFrame(f);
        // The row is loaded at once here, and FRec holds ID 2 on the next line. questions() passes
        // false instead and has to call LoadForEdit() itself.
        fr->SelectRow(1, true);
        QCOMPARE(fr->FRec.id, 2);
        fr->SelectKategorie(QStringLiteral("M"));
        fr->edtVorname->setText(QStringLiteral("Geändert"));
        fr->btnSaveClick();
        QVERIFY(f.answers.messages.isEmpty());
        QCOMPARE(f.rows(QStringLiteral("SELECT vorname, sex FROM tblTeilnehmer WHERE id=2")),
                 QStringList{QStringLiteral("Geändert|M")});
        QVERIFY(!fr->FNewEntry);
        QVERIFY(!fr->FModified);
        QCOMPARE(fr->SelectedRow(), 1);
        // FRec is compared as well as the table, since the record in memory has to match what the
        // save has just written.
        QCOMPARE(fr->FRec.vorname, QStringLiteral("Geändert"));
    }

    // A category stored in small letters is the category all the same: shown, and kept by a save
    // even where the field is hidden (FIS) and cannot be chosen again.
    void categoryInSmallLetters()
    {
        TTeilnehmerFixture f(0);
        f.add(1, QStringLiteral("A"), QStringLiteral("Erste"));
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET sex='w' WHERE id=1"));
        auto fr = MakeFrame(f);
        QCOMPARE(fr->FRec.id, 1);
        // The stored 'w' has to match the entry "W" before the save. The field is hidden for FIS,
        // so a category not recognised here could not be chosen again by the user.
        QCOMPARE(fr->SelectedKategorie(), QStringLiteral("W"));
        QCOMPARE(fr->cbbGeschlecht->currentText(), QStringLiteral("W – Damen"));
        fr->edtVorname->setText(QStringLiteral("Eva"));
        fr->btnSaveClick();
        QVERIFY(f.answers.messages.isEmpty());
        // upper() leaves the letter case open: the save may keep the small letter or write the
        // capital, but it must not lose the category.
        QCOMPARE(f.rows(QStringLiteral("SELECT vorname, upper(sex) FROM tblTeilnehmer")),
                 QStringList{QStringLiteral("Eva|W")});
    }

    // A stored value that the field's list does not offer is shown as it is and written back by a
    // save that changed another field; a choice from the list replaces it, and the next runner's
    // field does not offer it.
    void storedValueOutsideTheList_data()
    {
        QTest::addColumn<int>("typ");
        QTest::addColumn<bool>("nennliste");
        QTest::addColumn<QString>("spalte");
        // wert is what the database holds and gezeigt what the field displays. They differ where
        // the field cannot show the value itself, and the save has to write back wert, not the
        // display.
        QTest::addColumn<QString>("wert");
        QTest::addColumn<QString>("gezeigt");
        QTest::newRow("association, list only") << 2 << false << "nation"
                                                << "AUT"
                                                << "AUT";
        // The typed field shows three characters, so "SALZ" appears as "SAL". A save that took the
        // field's text would shorten the stored value without anyone having touched it.
        QTest::newRow("association, typed") << 3 << false << "nation"
                                            << "SALZ"
                                            << "SAL";
        QTest::newRow("FIS nation") << 0 << false << "nation"
                                    << "XYZ"
                                    << "XYZ";
        QTest::newRow("category of an entry list") << 3 << true << "sex"
                                                   << "D"
                                                   << "D";
        // Classes and teams are stored by ID. No class 99 exists, so there is no name to show and
        // the field falls back to the ID in brackets.
        QTest::newRow("class") << 8 << false << "klasse"
                               << "99"
                               << "? (ID 99)";
        QTest::newRow("team") << 8 << false << "mannschaft"
                              << "99"
                              << "? (ID 99)";
    }
    // Follows one foreign value through its whole life: shown, kept by a save, kept by a reload of
    // the lists, absent for the next participant, and replaced by a choice of the user.
    void storedValueOutsideTheList()
    {
        QFETCH(int, typ);
        QFETCH(bool, nennliste);
        QFETCH(QString, spalte);
        QFETCH(QString, wert);
        QFETCH(QString, gezeigt);
        TTeilnehmerFixture f(typ, nennliste);
        // Both rankings are switched on for every row, so that the class and the team field are in
        // use whichever column the row tests.
        f.bewerb->klassenwertung = f.bewerb->mannschaftswertung = true;
        QFile c(ProgramFile(QStringLiteral("countries.txt")));
        QVERIFY(c.open(QIODevice::WriteOnly));
        // The country file serves the FIS row and the association inserted below serves the
        // others. Neither list contains the values under test.
        c.write("AUT Austria\r\nGER Deutschland\r\n");
        c.close();
        DbExec(DM1->cxnStammdat(), QStringLiteral("INSERT INTO tblVG (id, abkz, vgname) VALUES (1, 'BY', 'Bayern')"));
        const int klasse = f.addKlasse(QStringLiteral("Offen"), QVariant(), QVariant(), 1);
        const int team = f.addTeam(QStringLiteral("Team"), 1);
        f.add(1, QStringLiteral("ERSTER"), QStringLiteral("Eva"));
        f.add(2, QStringLiteral("ZWEITER"), QStringLiteral("Udo"));
        // Both participants first get values their lists do offer. The next statement then puts
        // the foreign value into one column of participant 2, which leaves participant 1 as the
        // clean comparison.
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET sex='M', jahrgang=1990, nation=?, klasse=?, mannschaft=?"),
               {typ <= 1 ? QStringLiteral("GER") : QStringLiteral("BY"), klasse, team});
        // A column name cannot be bound as a parameter, so it goes in through arg() while the
        // value stays bound.
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET %1=? WHERE id=2").arg(spalte), {wert});
        const QString gespeichert = QStringLiteral("SELECT %1 FROM tblTeilnehmer WHERE id=2").arg(spalte);

        auto fr = MakeFrame(f);
        QCOMPARE(fr->FRec.id, 2);
        QComboBox *field = spalte == QLatin1String("nation") ? fr->cbbNation
            : spalte == QLatin1String("sex")                 ? fr->cbbGeschlecht
            : spalte == QLatin1String("klasse")              ? fr->cbbKlasse
                                                             : fr->cbbMannschaft;
        QCOMPARE(field->currentText(), gezeigt);
        // Another field is changed so that there is something to save. The foreign value must
        // survive although the user never touched its field.
        fr->edtVorname->setText(QStringLiteral("Ulf"));
        fr->btnSaveClick();
        QCOMPARE(f.answers.texts(), QStringList());
        QCOMPARE(f.rows(QStringLiteral("SELECT vorname FROM tblTeilnehmer WHERE id=2")), QStringList{"Ulf"});
        QCOMPARE(f.rows(gespeichert), QStringList{wert});

        // A reload of the lists (the dialogs of classes, teams and categories) keeps it too.
        fr->LoadClasses();
        fr->LoadTeams();
        fr->LoadCategories();
        QCOMPARE(field->currentText(), gezeigt);
        // GetData() moves the fields into FRec. After the three reloads it must still yield the
        // stored value, for example "SALZ" and not the "SAL" on display.
        fr->GetData();
        const TTeilnehmerDaten &r = fr->FRec;
        const QString gelesen = spalte == QLatin1String("nation") ? r.nation
            : spalte == QLatin1String("sex")                      ? r.sex
            : spalte == QLatin1String("klasse")                   ? QString::number(r.klasse)
                                                                  : QString::number(r.mannschaft);
        QCOMPARE(gelesen, wert);

        // The next runner's field offers the list alone.
        fr->SelectRow(0, true);
        QCOMPARE(fr->FRec.id, 1);
        // A foreign value is added for the participant who has it. If it stayed in the list, the
        // next participant could be given a class or nation that does not exist.
        QVERIFY(field->findText(gezeigt) < 0);

        // The user's choice from the list replaces the stored value.
        fr->SelectRow(1, true);
        QCOMPARE(field->currentText(), gezeigt);
        int choice = 0;
        // Class, team and category lists can begin with a blank entry that stands for no choice.
        // The loop steps over it, so that the choice is a real one; the fields always hold one, as
        // the setup put it there.
        while (field->itemText(choice).trimmed().isEmpty())
            ++choice;
        field->setCurrentIndex(choice);
        fr->edtVorname->setText(QStringLiteral("Uwe"));
        fr->btnSaveClick();
        QCOMPARE(f.answers.texts(), QStringList());
        QCOMPARE(f.rows(QStringLiteral("SELECT vorname FROM tblTeilnehmer WHERE id=2")), QStringList{"Uwe"});
        // Which entry came first does not matter here. It is enough that the stored value is no
        // longer the foreign one.
        QVERIFY(f.rows(gespeichert) != QStringList{wert});
    }

    // Deleting the last row selects the new last one; deleting the only one starts a new entry.
    void deleteSelectsNeighbour()
    {
        TTeilnehmerFixture f(3);
        f.add(1, QStringLiteral("A"), QStringLiteral("a"));
        f.add(2, QStringLiteral("B"), QStringLiteral("b"));
        f.add(3, QStringLiteral("C"), QStringLiteral("c"));
        // A result row for participant 3 shows that deleting the person removes the recorded times
        // too. Otherwise the count of tblZeit below would stay at 1.
        f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode) VALUES (3, 0, 1, 0)"));
        auto fr = MakeFrame(f);
        QCOMPARE(fr->FRec.id, 3);

        // Answers are queued before the click, because the question is asked and answered inside
        // the handler.
        f.answers.messageAnswers << UserDialogs::No;
        fr->btnLoeschenEditierenClick();
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer")).toInt(), 3);
        QCOMPARE(f.answers.texts().last(), QStringLiteral("Person \"C c\" wirklich löschen?"));
        // Enter on the question must not delete.
        QCOMPARE(f.answers.messages.last().defaultButton, int(UserDialogs::No));

        f.answers.messageAnswers << UserDialogs::Yes;
        fr->btnLoeschenEditierenClick();
        QCOMPARE(f.rows(QStringLiteral("SELECT id FROM tblTeilnehmer")), (QStringList{"1", "2"}));
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit")).toInt(), 0);
        // Rows 0 to 2 held the IDs 1 to 3. With the last one gone, row 2 no longer exists, and the
        // selection falls back to row 1 with ID 2.
        QCOMPARE(fr->SelectedRow(), 1);
        QCOMPARE(fr->FRec.id, 2);
        QVERIFY(!fr->FNewEntry);

        // A middle row: the row after it moves up into its place.
        fr->SelectRow(0, true);
        f.answers.messageAnswers << UserDialogs::Yes;
        fr->btnLoeschenEditierenClick();
        // Row 0 held ID 1. After its deletion ID 2 has moved up into row 0 and is loaded, not
        // merely marked.
        QCOMPARE(fr->FRec.id, 2);

        f.answers.messageAnswers << UserDialogs::Yes;
        fr->btnLoeschenEditierenClick();
        QCOMPARE(fr->FListe->rowCount(), 0);
        QVERIFY(fr->FNewEntry);
        // The table is empty again, so the new entry is offered ID 1, as in a fresh competition.
        QCOMPARE(fr->edtID->text(), QStringLiteral("1"));
    }

    // The reloads keep the choice by id, so a renamed class or one of two equal team names stays.
    void reloadsKeepTheChoice()
    {
        TTeilnehmerFixture f(8);
        f.bewerb->klassenwertung = f.bewerb->mannschaftswertung = true;
        const int a = f.addKlasse(QStringLiteral("Kinder"), QVariant(), QVariant(), 1);
        const int b = f.addKlasse(QStringLiteral("Jugend"), QVariant(), QVariant(), 2);
        f.addTeam(QStringLiteral("Team"), 1);
        // The second team has the same name on purpose. A choice kept by its text would come back
        // as the first team, and only the ID tells them apart.
        const int t2 = f.addTeam(QStringLiteral("Team"), 2);
        auto fr = MakeFrame(f);
        // Three entries for two classes: the first is the blank one for no class.
        QCOMPARE(fr->cbbKlasse->count(), 3);
        QCOMPARE(fr->cbbKlasse->itemText(0), QStringLiteral(" "));
        QCOMPARE(fr->cbbKlasse->itemText(2), QStringLiteral("2 - Jugend"));
        fr->cbbKlasse->setCurrentIndex(fr->cbbKlasse->findData(b));
        fr->cbbMannschaft->setCurrentIndex(fr->cbbMannschaft->findData(t2));
        // Choosing in the two fields has marked the entry as modified. The flag is cleared so that
        // the check after the reloads sees what the reloads do.
        fr->FModified = false;

        // Position 0 moves the class to the front. The number shown is its place in the list and
        // not the stored position, so the text becomes "1 - Jugend U16" and not "0 - ...".
        f.exec(QStringLiteral("UPDATE tblKlasse SET klname='Jugend U16', sortpos=0 WHERE id=?"), {b});
        f.exec(QStringLiteral("UPDATE tblMannschaft SET sortpos=0 WHERE id=?"), {t2});
        fr->LoadClasses();
        fr->LoadTeams();
        QCOMPARE(fr->SelectedKlasse(), b);
        QCOMPARE(fr->cbbKlasse->currentText(), QStringLiteral("1 - Jugend U16"));
        QCOMPARE(fr->SelectedMannschaft(), t2);
        // Index 0 is the blank entry, so index 1 is the first team after the reorder.
        QCOMPARE(fr->cbbMannschaft->currentIndex(), 1);
        // A refill is no edit.
        QVERIFY(!fr->FModified);

        // Saved with the chosen team, not the first of that name.
        fr->edtNachname->setText(QStringLiteral("X"));
        fr->edtVorname->setText(QStringLiteral("Y"));
        fr->edtJahrgang->setText(QStringLiteral("1990"));
        fr->SelectKategorie(QStringLiteral("M"));
        fr->btnSaveClick();
        QCOMPARE(f.rows(QStringLiteral("SELECT klasse, mannschaft FROM tblTeilnehmer")),
                 QStringList{QStringLiteral("%1|%2").arg(b).arg(t2)});

        f.exec(QStringLiteral("DELETE FROM tblKlasse"));
        fr->LoadClasses();
        // Without any class the blank entry goes too. An empty list tells the user that there is
        // nothing to choose.
        QCOMPARE(fr->cbbKlasse->count(), 0);
        Q_UNUSED(a);
    }

    // Another window changes the open participant's stored row: without an edit the entry shows
    // the file, with one each field the user changed stays and every other follows the file; a
    // change of another participant leaves the entry alone.
    void outsideChangeOfTheOpenParticipant_data()
    {
        QTest::addColumn<bool>("typed");      // a first name typed before the change
        QTest::addColumn<int>("changedId");   // whose row the other window changes
        QTest::addColumn<QString>("vorname"); // shown afterwards
        QTest::addColumn<QString>("verein");
        QTest::addColumn<bool>("modified");
        // The three rows differ in who is changed and whether something was typed. "SC Neu"
        // appears in the open entry whenever participant 2 changed, and "SC Alt" stays when it was
        // participant 1.
        QTest::newRow("no edit") << false << 2 << "Zweiter"
                                 << "SC Neu" << false;
        QTest::newRow("first name typed") << true << 2 << "Geändert"
                                          << "SC Neu" << true;
        QTest::newRow("another participant") << false << 1 << "Zweiter"
                                             << "SC Alt" << false;
    }
    // Participant 2 is open, and a statement run directly on the database stands for the other
    // window. The typed first name and the club are different fields, so the test can tell a merge
    // from a plain reload or a plain refusal to reload.
    void outsideChangeOfTheOpenParticipant()
    {
        QFETCH(bool, typed);
        QFETCH(int, changedId);
        QFETCH(QString, vorname);
        QFETCH(QString, verein);
        QFETCH(bool, modified);
        TTeilnehmerFixture f(3);
        f.add(1, QStringLiteral("A"), QStringLiteral("Erster"), QVariant(), QString(), QStringLiteral("SC Alt"));
        f.add(2, QStringLiteral("B"), QStringLiteral("Zweiter"), QVariant(), QString(), QStringLiteral("SC Alt"));
        auto fr = MakeFrame(f);
        QCOMPARE(fr->FRec.id, 2);
        if (typed)
            fr->edtVorname->setText(QStringLiteral("Geändert"));
        QCOMPARE(fr->FModified, typed);
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET verein='SC Neu' WHERE id=?"), {changedId});
        // The frame answers a change of the stored rows from the event loop, which this test does
        // not otherwise run. The second round handles what the first one may have queued.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(fr->edtVorname->text(), vorname);
        QCOMPARE(fr->edtVerein->text(), verein);
        QCOMPARE(fr->FModified, modified);
        // The list holds the file's rows, so loading the changed participant shows the change.
        fr->FModified = false;
        // Goes to the other row first, so that the second call really loads the changed
        // participant anew. For ID 2 that is row 0 and then row 1, for ID 1 it is row 1 and then
        // row 0.
        fr->SelectRow(changedId == 2 ? 0 : 1, true);
        fr->SelectRow(changedId - 1, true);
        QCOMPARE(fr->edtVerein->text(), QStringLiteral("SC Neu"));
    }

    // The warning comes up while the frame is being built, before any input, because the classes
    // are best defined ahead of the participants. It is a warning to confirm and does not keep the
    // frame from opening.
    void classWarning()
    {
        TTeilnehmerFixture f(8);
        f.bewerb->klassenwertung = true;
        auto fr = MakeFrame(f);
        QCOMPARE(f.answers.texts(),
                 QStringList{QStringLiteral("Achtung: Bitte vor Teilnehmereingabe Klassen definieren "
                                            "(sonst muß später manuell zugeordnet werden).")});
        QCOMPARE(f.answers.messages.first().icon, UserDialogs::Icon::Warning);
        QCOMPARE(fr->cbbKlasse->count(), 0);
    }

    // The names are stored against the alphabet, ZAHN with ID 1 and ADAM with ID 2, so switching
    // the order moves the open participant from row 1 to row 0 and back. The participant must stay
    // loaded while the row changes.
    void listOrderToggle()
    {
        TTeilnehmerFixture f(3);
        f.add(1, QStringLiteral("ZAHN"), QStringLiteral("a"));
        f.add(2, QStringLiteral("ADAM"), QStringLiteral("b"));
        auto fr = MakeFrame(f);
        QCOMPARE(fr->FRec.id, 2);
        // The handler takes the key by reference and sets it to 0 when it has used it. It
        // therefore needs a variable, and that variable must be filled again before each call.
        int key = Qt::Key_F9;
        fr->FrameKeyDown(key, Qt::NoModifier);
        QCOMPARE(key, 0);
        QCOMPARE(TabCaption(*fr), QStringLiteral("&Teilnehmer (alphabetisch)"));
        QVERIFY(!fr->FNewEntry);
        QCOMPARE(fr->FRec.id, 2);
        QCOMPARE(fr->SelectedRow(), 0);
        key = Qt::Key_F9;
        fr->FrameKeyDown(key, Qt::NoModifier);
        QCOMPARE(TabCaption(*fr), QStringLiteral("&Teilnehmer (Reihenfolge)"));
        QCOMPARE(fr->FRec.id, 2);
        QCOMPARE(fr->SelectedRow(), 1);
    }

    // The open participant holds number 5. The rows cover a refusal, which brings the 5 back, and
    // four inputs that pass, including an empty field.
    void startNumberCheck_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("shown");
        QTest::newRow("held by another participant") << "6" << false << "5";
        QTest::newRow("his own number") << "5" << true << "5";
        // Number 9 belongs to participant 2, who is taken out of the discipline below. Someone not
        // taking part does not block a number.
        QTest::newRow("held by one not taking part") << "9" << true << "9";
        QTest::newRow("free, with leading zeros") << "007" << true << "7";
        QTest::newRow("emptied") << "" << true << "";
    }
    // Calls the leave handler directly and checks its result, the text left in the field and the
    // dialog together.
    void startNumberCheck()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, shown);
        TTeilnehmerFixture f(3);
        f.add(1, QStringLiteral("A"), QStringLiteral("a"), 6);
        f.add(2, QStringLiteral("B"), QStringLiteral("b"), 9);
        f.add(3, QStringLiteral("C"), QStringLiteral("c"), 5);
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET dhaktiv=0 WHERE id=2"));
        auto fr = MakeFrame(f);
        QCOMPARE(fr->FRec.id, 3);
        fr->edtStartnr->setText(typed);
        // The result tells the caller whether the field may be left. A false here is what keeps
        // the focus in the field in typingInTheShownFrame().
        QCOMPARE(fr->edtStartnrExit(), accepted);
        QCOMPARE(fr->edtStartnr->text(), shown);
        QCOMPARE(f.answers.texts(),
                 accepted ? QStringList()
                          : QStringList{QStringLiteral("Die angegebene Startnummer wurde bereits vergeben.")});
        if (!accepted)
            QCOMPARE(f.answers.messages.first().icon, UserDialogs::Icon::Error);
    }

    // A cleared start number is stored as NULL; an unticked discipline loses its number.
    void startNumberSaved()
    {
        TTeilnehmerFixture f(3);
        // Two disciplines with different numbers, 4 and 8, so that the two ways of losing a number
        // can be told apart: the first field is cleared, the second discipline is unticked.
        f.exec(QStringLiteral(
            "INSERT INTO tblTeilnehmer (id, nachname, vorname, sex, dhaktiv, sgaktiv, startnrdh, startnrsg) "
            "VALUES (1, 'A', 'B', 'M', 1, 1, 4, 8)"));
        auto fr = MakeFrame(f);
        fr->edtStartnr->clear();
        fr->chkTeilnahme[1]->setChecked(false);
        // Set by hand so that the save has a modified entry, whichever of the two changes above
        // would have marked it.
        fr->FModified = true;
        fr->btnSaveClick();
        // Both numbers end as NULL and not as 0, so a participant without a number cannot be taken
        // for one who wears the number 0.
        QCOMPARE(f.rows(QStringLiteral("SELECT startnrdh, startnrsg, sgaktiv FROM tblTeilnehmer")),
                 QStringList{QStringLiteral("NULL|NULL|0")});
    }

    // The fourth row serves the knock-out slalom, the sixth the SuperCombi points.
    void rowMapping()
    {
        TTeilnehmerFixture f(0);
        TBewerb &b = *f.bewerb;
        b.disziplin[3].aktiv = false;
        b.disziplin[4].aktiv = true;
        b.supercombi = true;
        // Four different points, 1.5 for the slalom, 2.5 for the knock-out slalom, 3.5 for the
        // sixth discipline and 4.5 for the SuperCombi, let each check below tell which column a
        // row of the frame uses.
        f.exec(
            QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname, sex, slaktiv, ksaktiv, psaktiv, "
                           "pktesl, pkteks, pkteps, pktesc) VALUES (1, 'A', 'B', 'W', 0, 1, 1, 1.5, 2.5, 3.5, 4.5)"));
        auto fr = MakeFrame(f);
        QCOMPARE(fr->edtPunkte[3]->text(), QStringLiteral("2,50"));
        QCOMPARE(fr->edtPunkte[5]->text(), QStringLiteral("4,50"));
        QVERIFY(fr->chkTeilnahme[3]->isChecked());
        // Points are shown with a comma and two decimals, but reading accepts a comma and a point
        // alike: "7,25" and "12.5" both arrive as numbers.
        fr->edtPunkte[3]->setText(QStringLiteral("7,25"));
        fr->edtPunkte[5]->setText(QStringLiteral("12.5"));
        fr->GetData();
        QCOMPARE(fr->FRec.punkte[4], 7.25);
        // The slalom points have no field of their own here. They must keep their 1.5, as the
        // points of the sixth discipline keep 3.5, or a save would wipe values the user cannot
        // see.
        QCOMPARE(fr->FRec.punkte[3], 1.5);
        QCOMPARE(fr->FRec.pktesc, 12.5);
        QCOMPARE(fr->FRec.punkte[5], 3.5);
        QVERIFY(fr->FRec.aktiv[4]);
        QVERIFY(!fr->FRec.aktiv[3]);
        QVERIFY(fr->FRec.aktiv[5]); // no check box for it in a SuperCombi competition

        // A slalom participant ticked in a knock-out competition goes to the knock-out slalom.
        TTeilnehmerDaten rec = fr->FRec;
        rec.aktiv[3] = true;
        rec.aktiv[4] = false;
        // ShowData() and GetData() make one round through the fields. The fourth check box is
        // ticked because of the slalom and is read back as the knock-out slalom, which moves the
        // flag from index 3 to index 4.
        fr->FRec = rec;
        fr->ShowData();
        fr->GetData();
        QVERIFY(fr->FRec.aktiv[4]);
        QVERIFY(!fr->FRec.aktiv[3]);
    }

    // Numbers and IDs are chosen apart, 11 to 13 against 1 to 3, so a search that mixed up the two
    // arguments would find nobody.
    void findByNumberAndId()
    {
        TTeilnehmerFixture f(3);
        f.add(1, QStringLiteral("A"), QStringLiteral("a"), 11);
        f.add(2, QStringLiteral("B"), QStringLiteral("b"), 12);
        f.add(3, QStringLiteral("C"), QStringLiteral("c"), 13);
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET dhaktiv=0 WHERE id=1"));
        auto fr = MakeFrame(f);
        // The first argument is the start number and the second the ID, with 0 for the one not
        // used. Participant 1 is found by number 11 although he does not take part in the
        // discipline.
        QVERIFY(fr->FindAndLoad(11, 0));
        QCOMPARE(fr->FRec.id, 1);
        QCOMPARE(fr->SelectedRow(), 0);
        QVERIFY(fr->FindAndLoad(0, 2));
        QCOMPARE(fr->FRec.id, 2);
        QVERIFY(!fr->FindAndLoad(99, 0));
        // A search without a hit leaves the loaded participant and the selection where they were,
        // and reports the miss once.
        QCOMPARE(fr->FRec.id, 2);
        QCOMPARE(f.answers.texts(), QStringList{QStringLiteral("Person mit dieser Stnr bzw. ID-Nr existiert nicht.")});
    }

    // The dialog: typing in one field empties the other; it opens on the field used last.
    void searchDialog()
    {
        {
            TTeilnehmersuche dlg;
            // focusWidget() of the dialog names the field that will have the focus, which also
            // works before the dialog is shown.
            QCOMPARE(dlg.focusWidget(), dlg.edtStnr);
            QTest::keyClicks(dlg.edtStnr, QStringLiteral("12"));
            // The x is refused, so the field holds "7". Typing here has also emptied the start
            // number, so the dialog cannot return two search terms.
            QTest::keyClicks(dlg.edtIDNr, QStringLiteral("7x"));
            QVERIFY(dlg.edtStnr->text().isEmpty());
            QCOMPARE(dlg.edtIDNr->text(), QStringLiteral("7"));
            dlg.edtStnrExit(dlg.edtIDNr);
            dlg.btnSaveClick();
            // The dialog reports its outcome through its result code, and the two numbers are read
            // afterwards. The field not used gives 0, which FindAndLoad() takes as not searched
            // for.
            QCOMPARE(dlg.result(), int(TTeilnehmersuche::Yes));
            QCOMPARE(dlg.FIDNr, 7);
            QCOMPARE(dlg.FStartnr, 0);
            QVERIFY(!LastSearchByStartnr);
        }
        {
            TTeilnehmersuche dlg;
            QCOMPARE(dlg.focusWidget(), dlg.edtIDNr);
            dlg.btnSaveClick();
            // With both fields empty the button ends the dialog as No, so the caller does not
            // start a search for nothing.
            QCOMPARE(dlg.result(), int(TTeilnehmersuche::No));
        }
        {
            TTeilnehmersuche dlg;
            dlg.edtStnr->setText(QStringLiteral("0042"));
            // Called with the field being left. It strips the leading zeros, so "0042" shows as
            // "42" and is returned as 42.
            dlg.edtStnrExit(dlg.edtStnr);
            QCOMPARE(dlg.edtStnr->text(), QStringLiteral("42"));
            dlg.btnSaveClick();
            QCOMPARE(dlg.FStartnr, 42);
            QVERIFY(LastSearchByStartnr);
        }
    }

    // The name search: alphabetical list, and typing "mü" jumps to the first MÜ... surname.
    void nameSearch()
    {
        TTeilnehmerFixture f(3);
        f.add(1, QStringLiteral("ZAHN"), QStringLiteral("a"));
        f.add(2, QStringLiteral("MÜLLER"), QStringLiteral("b"));
        f.add(3, QStringLiteral("MAIER"), QStringLiteral("c"));
        auto fr = MakeFrame(f);
        // The button switches the list to alphabetical order: MAIER in row 0, MÜLLER in row 1,
        // ZAHN in row 2. MAIER has ID 3 and was open before as the last one entered.
        fr->btnFindNameClick();
        QCOMPARE(TabCaption(*fr), QStringLiteral("&Teilnehmer (alphabetisch)"));
        QVERIFY(!fr->FListByEntry);
        QCOMPARE(fr->FRec.id, 3);
        // SearchFor() returns the row it found and loads that participant as well. Small letters
        // match the stored capitals, the umlaut included.
        QCOMPARE(fr->lvTeilnehmer->SearchFor(QStringLiteral("mü")), 1);
        QCOMPARE(fr->FRec.id, 2);
        QVERIFY(!fr->FNewEntry);
        // The percent sign is an ordinary character here and not a wildcard. Nothing begins with
        // "m%", so the result is -1 and the participant found before stays loaded.
        QCOMPARE(fr->lvTeilnehmer->SearchFor(QStringLiteral("m%")), -1);
        QCOMPARE(fr->FRec.id, 2);
    }

    // The second argument makes the competition an entry list. Its category field then carries the
    // label "Geschlecht" and offers M and W after the blank entry, without the further categories.
    void entryListCategories()
    {
        TTeilnehmerFixture f(3, true);
        auto fr = MakeFrame(f);
        QCOMPARE(fr->lblGeschlecht->text(), QStringLiteral("Geschlecht"));
        QStringList items;
        for (int i = 0; i < fr->cbbGeschlecht->count(); ++i)
            items << fr->cbbGeschlecht->itemText(i);
        QCOMPARE(items, (QStringList{" ", "M", "W"}));
    }

    // The file is written out of order, with a blank line and small-letter data in the database,
    // so the test covers sorting, skipping and matching at once.
    void fisNations()
    {
        TTeilnehmerFixture f(0);
        QFile c(ProgramFile(QStringLiteral("countries.txt")));
        QVERIFY(c.open(QIODevice::WriteOnly));
        // The hex escape ends at the s, which is no hex digit, so the bytes spell the name in the
        // one-byte encoding. Read as UTF-8 the umlaut would be lost.
        c.write("SUI Schweiz\r\nAUT \xD6sterreich\r\n\r\nGER Deutschland\r\n"); // Windows-1252
        c.close();
        f.exec(QStringLiteral(
            "INSERT INTO tblTeilnehmer (id, nachname, vorname, sex, nation) VALUES (1, 'A', 'B', 'W', 'aut')"));
        auto fr = MakeFrame(f);
        // Three countries from four lines: the blank line makes no entry. This list has no blank
        // entry in front either, so index 0 is already the first country after sorting.
        QCOMPARE(fr->cbbNation->count(), 3);
        QCOMPARE(fr->cbbNation->itemText(0), QStringLiteral("AUT Österreich"));
        QCOMPARE(fr->cbbNation->currentText(), QStringLiteral("AUT Österreich"));
        fr->GetData();
        // The field shows code and name, but the record gets the code alone, and in capitals
        // although 'aut' was stored.
        QCOMPARE(fr->FRec.nation, QStringLiteral("AUT"));
        QCOMPARE(fr->FListe->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nation"));
    }

    // Covers the three shapes an association can have in the master data, a stored value the list
    // does not know, and a known abbreviation typed by hand.
    void associationNations()
    {
        TTeilnehmerFixture f(3);
        {
            // An association without a name is listed by its abbreviation alone, and one without
            // an abbreviation is left out, since there would be nothing to store. The braces end
            // the query before the frame opens.
            QSqlQuery q = DbExec(DM1->cxnStammdat(),
                                 QStringLiteral("INSERT INTO tblVG (id, abkz, vgname) VALUES "
                                                "(1, 'BY', 'Bayern'), (2, 'SW', NULL), (3, NULL, 'Ohne')"));
        }
        f.exec(QStringLiteral(
            "INSERT INTO tblTeilnehmer (id, nachname, vorname, sex, nation) VALUES (1, 'A', 'B', 'W', 'XYZW')"));
        auto fr = MakeFrame(f);
        QStringList items;
        for (int i = 0; i < fr->cbbNation->count(); ++i)
            items << fr->cbbNation->itemText(i);
        QCOMPARE(items, (QStringList{"BY (Bayern)", "SW"}));
        // An association the list does not know shows as typed.
        QCOMPARE(fr->cbbNation->currentText(), QStringLiteral("XYZ"));
        fr->cbbNation->setEditText(QStringLiteral("by"));
        // Leaving the field matches the typed text with the list regardless of letter case. "by"
        // becomes the entry "BY (Bayern)", and the record takes its abbreviation.
        fr->cbbNationExit();
        QCOMPARE(fr->cbbNation->currentIndex(), 0);
        fr->GetData();
        QCOMPARE(fr->FRec.nation, QStringLiteral("BY"));
    }

    // Follows the automatic choice of the class from category and birth year when the year field
    // is left, and checks that it falls back to the open class when nothing narrower fits.
    void birthYearChoosesClass()
    {
        TTeilnehmerFixture f(8);
        f.bewerb->klassenwertung = true;
        // The third argument is the latest birth year the class accepts. In the year 2030 the
        // limit is 2025, so a girl born in 2022 fits and one born in 2028 is too young. The open
        // class has neither category nor limit.
        const int jugend = f.addKlasse(QStringLiteral("Jugend w"), QStringLiteral("W"), YearOf(NowDateTime()) - 5, 1);
        const int offen = f.addKlasse(QStringLiteral("Offen"), QVariant(), QVariant(), 2);
        auto fr = MakeFrame(f);
        fr->SelectKategorie(QStringLiteral("W"));
        // Two digits are typed and completed on leaving the field: in 2030 the field gets "22" and
        // shows 2022.
        fr->edtJahrgang->setText(QString::number((YearOf(NowDateTime()) - 8) % 100));
        fr->edtJahrgangExit();
        QCOMPARE(fr->edtJahrgang->text(), QString::number(YearOf(NowDateTime()) - 8));
        QCOMPARE(fr->SelectedKlasse(), jugend);
        // Too young for the class of the category: the open class.
        fr->edtJahrgang->setText(QString::number(YearOf(NowDateTime()) - 2));
        fr->edtJahrgangExit();
        QCOMPARE(fr->SelectedKlasse(), offen);
        // Without a year only the classes without a limit fit.
        fr->edtJahrgang->clear();
        fr->edtJahrgangExit();
        QCOMPARE(fr->SelectedKlasse(), offen);
    }

    // A class chosen against the participant's category or birth year (a digit meant for the
    // team lands in the class) is asked about before it is stored: No keeps the entry with the
    // focus in the class, Yes stores it. A class that fits, an open class and an edited
    // participant whose class, category and year stay as loaded pass without a question.
    void classAgainstCategoryOrYearAsked_data()
    {
        QTest::addColumn<QString>("kategorie");
        QTest::addColumn<int>("jahrgang");
        QTest::addColumn<QString>("klasse");
        QTest::addColumn<bool>("edit"); // stored with this class first, then loaded and saved
        QTest::addColumn<QString>("question");
        const QString nochmal = QStringLiteral(".\r\nTrotzdem in dieser Klasse speichern?");
        QTest::newRow("girl born before the class")
            << "W" << 2001 << "Maedchen II" << false
            << "Die Klasse \"Maedchen II\" umfasst die Jahrgänge 2005–2009, der Teilnehmer ist Jahrgang 2001" + nochmal;
        QTest::newRow("girl born after the class")
            << "W" << 2012 << "Maedchen II" << false
            << "Die Klasse \"Maedchen II\" umfasst die Jahrgänge 2005–2009, der Teilnehmer ist Jahrgang 2012" + nochmal;
        QTest::newRow("girl after the oldest class")
            << "W" << 2006 << "Maedchen I" << false
            << "Die Klasse \"Maedchen I\" umfasst die Jahrgänge bis 2004, der Teilnehmer ist Jahrgang 2006" + nochmal;
        // The year 2002 would suit Maedchen I, so the category alone causes the question and the
        // text speaks of the category.
        QTest::newRow("boy in a girls' class")
            << "M" << 2002 << "Maedchen I" << false
            << "Die Klasse \"Maedchen I\" ist für Kategorie \"W\", der Teilnehmer hat Kategorie \"M\"" + nochmal;
        QTest::newRow("girl who fits") << "W" << 2007 << "Maedchen II" << false << "";
        // No older class of this category exists, so there is no lower end and 1990 fits.
        QTest::newRow("oldest class, any year before") << "W" << 1990 << "Maedchen I" << false << "";
        QTest::newRow("open class") << "M" << 2012 << "Offen" << false << "";
        // 2001 lies outside Maedchen II, but class, category and year are as stored. The question
        // would otherwise come back with each small correction of such a participant.
        QTest::newRow("edited, class kept") << "W" << 2001 << "Maedchen II" << true << "";
    }
    // Saves once with No and once with Yes where a question is expected, and once without a
    // question elsewhere. Both ways end with the same stored row.
    void classAgainstCategoryOrYearAsked()
    {
        QFETCH(QString, kategorie);
        QFETCH(int, jahrgang);
        QFETCH(QString, klasse);
        QFETCH(bool, edit);
        QFETCH(QString, question);
        TTeilnehmerFixture f(5);
        f.bewerb->klassenwertung = true;
        f.bewerb->code_aktiv = f.bewerb->nation_aktiv = false;
        std::map<QString, int> klassen;
        klassen[QStringLiteral("Maedchen I")] = f.addKlasse(QStringLiteral("Maedchen I"), QStringLiteral("W"), 2004, 1);
        klassen[QStringLiteral("Maedchen II")] =
            f.addKlasse(QStringLiteral("Maedchen II"), QStringLiteral("W"), 2009, 2);
        // The boys' classes have the same limits as the girls'. They are there so that a range
        // worked out across categories would give a different text.
        f.addKlasse(QStringLiteral("Buben I"), QStringLiteral("M"), 2004, 3);
        f.addKlasse(QStringLiteral("Buben II"), QStringLiteral("M"), 2009, 4);
        klassen[QStringLiteral("Offen")] = f.addKlasse(QStringLiteral("Offen"), QVariant(), QVariant(), 5);
        if (edit) {
            f.add(1, QStringLiteral("ALT"), QStringLiteral("Anna"), QVariant(), QString(), QStringLiteral("SC A"));
            f.exec(QStringLiteral("UPDATE tblTeilnehmer SET sex=?, jahrgang=?, klasse=?"),
                   {kategorie, jahrgang, klassen.at(klasse)});
        }
        auto fr = MakeFrame(f);
        fr->show();
        fr->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fr.get()));
        if (edit) {
            QVERIFY(!fr->FNewEntry);
            // Something else than class, category or year has to change. The new name also lets
            // the query below tell the saved row from the one stored before.
            fr->edtVorname->setText(QStringLiteral("Annamaria"));
        } else {
            fr->btnNeueingabeClick();
            fr->SelectKategorie(kategorie);
            fr->edtNachname->setText(QStringLiteral("NEU"));
            fr->edtVorname->setText(QStringLiteral("Nina"));
            fr->edtVerein->setText(QStringLiteral("SC A"));
            fr->edtJahrgang->setText(QString::number(jahrgang));
            // Chosen in the class field itself: leaving the year or category would choose anew.
            fr->cbbKlasse->setFocus();
            fr->cbbKlasse->setCurrentIndex(fr->cbbKlasse->findData(klassen.at(klasse)));
        }
        const QString stored = QStringLiteral("%1|%2").arg(jahrgang).arg(klassen.at(klasse));
        // Leaves out the original name 'Anna'. In the edited case the row counts only once it is
        // saved as "Annamaria", and a new person counts as soon as she is stored.
        const QString sql = QStringLiteral("SELECT jahrgang, klasse FROM tblTeilnehmer WHERE vorname<>'Anna'");
        if (!question.isEmpty()) {
            f.answers.messageAnswers = {UserDialogs::No};
            fr->btnSaveClick();
            QCOMPARE(f.answers.texts(), QStringList{question});
            QCOMPARE(f.answers.messages.last().defaultButton, int(UserDialogs::No));
            QCOMPARE(f.rows(sql), QStringList());
            // The focus goes to the class, the field the question is about, so that it can be
            // corrected at once.
            QCOMPARE(QApplication::focusWidget(), fr->cbbKlasse);
            f.answers.messageAnswers = {UserDialogs::Yes};
        }
        fr->btnSaveClick();
        // Two attempts give two equal questions, since the No stores nothing and leaves the doubt
        // in place.
        QCOMPARE(f.answers.texts(), question.isEmpty() ? QStringList() : (QStringList{question, question}));
        QCOMPARE(f.rows(sql), QStringList{stored});
    }

    // Goes through the two questions that protect a modified entry, one on loading another
    // participant and one on cancelling.
    void questions()
    {
        TTeilnehmerFixture f(3);
        f.add(1, QStringLiteral("A"), QStringLiteral("a"));
        f.add(2, QStringLiteral("B"), QStringLiteral("b"));
        auto fr = MakeFrame(f);
        fr->edtVorname->setText(QStringLiteral("neu"));
        QVERIFY(fr->FModified);

        // Another participant chosen while modified: "Änderungen verwerfen?"; No keeps the entry.
        f.answers.messageAnswers << UserDialogs::No;
        // The row is only selected, and LoadForEdit() is what asks. After the No the fields still
        // belong to participant 2.
        fr->SelectRow(0, false);
        fr->LoadForEdit();
        QCOMPARE(fr->FRec.id, 2);
        QCOMPARE(f.answers.texts().last(), QStringLiteral("Änderungen verwerfen?"));
        QCOMPARE(f.answers.messages.last().defaultButton, int(UserDialogs::No)); // Enter keeps the changes

        // Closing asks with No preselected; Yes lets the main window free the frame.
        f.answers.messageAnswers << UserDialogs::No;
        fr->btnCancelClick();
        QVERIFY(!fr->FCloseRequested);
        // This refers into the fixture's list of messages. It is read before the next question is
        // recorded, as a growing list can move its elements.
        const UserDialogs::MessageRequest &q = f.answers.messages.last();
        QCOMPARE(q.text, QStringLiteral("Wirklich abbrechen?"));
        QCOMPARE(q.defaultButton, int(UserDialogs::No));
        f.answers.messageAnswers << UserDialogs::Yes;
        fr->btnCancelClick();
        // The frame does not destroy itself inside its own handler. It sets a flag, and its owner
        // frees it later.
        QVERIFY(fr->FCloseRequested);
    }

    // Real typing in the shown frame: capitals while typing, clean-up when a field is left, a
    // refused start number keeps the focus.
    void typingInTheShownFrame()
    {
        TTeilnehmerFixture f(3);
        f.add(1, QStringLiteral("A"), QStringLiteral("a"), 6);
        f.add(2, QStringLiteral("B"), QStringLiteral("b"), 5);
        // Points are switched on so that the first points field is there for typing.
        f.bewerb->punktewertung = true;
        auto fr = MakeFrame(f);
        fr->show();
        fr->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fr.get()));

        fr->edtNachname->setFocus();
        // Selecting the text first makes the typed characters replace the stored name instead of
        // being added to it.
        fr->edtNachname->selectAll();
        Type(fr->edtNachname, QStringLiteral("müller "));
        QCOMPARE(fr->edtNachname->text(), QStringLiteral("MÜLLER "));
        fr->edtVorname->setFocus();
        // The blank typed at the end is still there while typing and goes when the field is left.
        // The clean-up needs the event loop, hence the comparison that tries again for a while.
        QTRY_COMPARE(fr->edtNachname->text(), QStringLiteral("MÜLLER"));
        fr->edtVorname->selectAll();
        QTest::keyClicks(fr->edtVorname, QStringLiteral("hans-peter"));
        fr->edtVerein->setFocus();
        QTRY_COMPARE(fr->edtVorname->text(), QStringLiteral("Hans-Peter"));

        fr->edtPunkte[0]->setFocus();
        fr->edtPunkte[0]->selectAll();
        QTest::keyClicks(fr->edtPunkte[0], QStringLiteral("12.5x"));
        // The point becomes a comma as it is typed and the x is refused. Leaving the field then
        // fills up to two decimals, "12,50".
        QCOMPARE(fr->edtPunkte[0]->text(), QStringLiteral("12,5"));
        fr->edtVerein->setFocus();
        QTRY_COMPARE(fr->edtPunkte[0]->text(), QStringLiteral("12,50"));

        fr->edtStartnr->setFocus();
        fr->edtStartnr->selectAll();
        QTest::keyClicks(fr->edtStartnr, QStringLiteral("6"));
        // Number 6 belongs to participant 1. The leave check puts the 5 back and returns the
        // focus, although the focus was already on its way to the club.
        fr->edtVerein->setFocus();
        QTRY_COMPARE(fr->edtStartnr->text(), QStringLiteral("5"));
        QTRY_COMPARE(QApplication::focusWidget(), fr->edtStartnr);
        QCOMPARE(f.answers.texts(), QStringList{QStringLiteral("Die angegebene Startnummer wurde bereits vergeben.")});

        // Saving runs the leave check of the focused field first.
        fr->edtStartnr->selectAll();
        QTest::keyClicks(fr->edtStartnr, QStringLiteral("6"));
        fr->btnSaveClick();
        // The surname had been changed to MÜLLER further up. The stored row still reads B, which
        // shows that the refused start number stopped the whole save.
        QCOMPARE(f.rows(QStringLiteral("SELECT nachname FROM tblTeilnehmer WHERE id=2")),
                 QStringList{QStringLiteral("B")});
        // The message is not compared again here. The field shows the old number, so the second 6
        // went through the same refusal as the first.
        QCOMPARE(fr->edtStartnr->text(), QStringLiteral("5"));
    }

    // The main window's participants command hosts the frame; its keys reach it; Esc closes it.
    void hostedByTheMainWindow()
    {
        TTeilnehmerFixture f(3);
        f.add(1, QStringLiteral("A"), QStringLiteral("a"));
        auto *form = new TMainForm;
        MainForm = form;
        form->Timer1->stop();
        TSubsystemRegistrar registrar;
        // The command below finds the frame through this registration, so it has to come before
        // the command.
        RegisterRegistration(registrar);
        MainCommands::Teilnehmer1(*form);
        auto *fr = dynamic_cast<TFrameTeilnehmer *>(CurrentFrame);
        QVERIFY(fr);
        QCOMPARE(form->FMode, quint8(ModeTeilnehmer));
        QCOMPARE(fr->FRec.id, 1);
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));

        fr->edtVorname->setFocus();
        // The key is sent to a text field and not to the frame. F3 only has an effect if the main
        // window passes it on to the frame's key handler.
        QTest::keyClick(fr->edtVorname, Qt::Key_F3);
        QVERIFY(fr->FNewEntry);
        // The tab accelerators go to the frame's key handler.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::AltModifier);
        QCOMPARE(fr->tabsListen->currentWidget(), fr->pgTeilnehmer);
        QCOMPARE(QApplication::focusWidget(), fr->lvTeilnehmer);
        // Alt+T moves to the list but loads nothing. The new entry stays open until a participant
        // is really chosen.
        QVERIFY(fr->FNewEntry);
        // Enter in the list edits the selected participant.
        QTest::keyClick(fr->lvTeilnehmer, Qt::Key_Return);
        QVERIFY(!fr->FNewEntry);
        QCOMPARE(fr->FRec.id, 1);
        fr->lvTeilnehmer->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
        QCOMPARE(fr->tabsListen->currentWidget(), fr->pgNamensliste);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(form->FCloseFrameRequested);
        // Esc has only left a request. The form frees the frame in its timer handler, which runs
        // here by hand because the timer was stopped.
        form->Timer1Timer();
        QVERIFY(!CurrentFrame);
        delete form;
    }

    // Leaving the program with a participant typed runs the frame's own close first, with /DEBUG
    // too; a No there keeps the program, the frame and what was typed.
    void exitAsksForTypedEntry_data()
    {
        QTest::addColumn<bool>("debug");
        QTest::newRow("exit question") << false;
        QTest::newRow("/DEBUG") << true;
    }
    // Closes the form twice, first with No and then with Yes, and compares the questions asked
    // over both attempts.
    void exitAsksForTypedEntry()
    {
        QFETCH(bool, debug);
        TTeilnehmerFixture f(3);
        auto *form = new TMainForm;
        MainForm = form;
        form->Timer1->stop();
        // A global that outlives the form, so it is set back to false at the end of the test. It
        // decides whether the program's own exit question follows the frame's.
        DebugMode = debug;
        TSubsystemRegistrar registrar;
        RegisterRegistration(registrar);
        MainCommands::Teilnehmer1(*form);
        auto *fr = dynamic_cast<TFrameTeilnehmer *>(CurrentFrame);
        QVERIFY(fr);
        form->show();
        fr->edtNachname->setFocus();
        fr->edtNachname->setText(QStringLiteral("MEIER"));
        QVERIFY(fr->FModified);

        // Asked as what Yes does; No goes back into the field, so the next Enter does not close.
        const QString question = QStringLiteral("Eingabe verwerfen und Programm beenden?");
        f.answers.messageAnswers = {UserDialogs::No};
        // close() returns false when the form refuses to close. Frame, text and focus are then
        // checked for being untouched.
        QVERIFY(!form->close());
        QCOMPARE(f.answers.texts(), QStringList{question});
        QCOMPARE(CurrentFrame, fr);
        QCOMPARE(fr->edtNachname->text(), QStringLiteral("MEIER"));
        QCOMPARE(fr->focusWidget(), fr->edtNachname);
        // No close request may be left over from the refused attempt, or the next run of the timer
        // handler would free the frame after all.
        QVERIFY(!form->FCloseFrameRequested);

        // The first answer is for the frame's question and the second for "Wirklich Programm
        // beenden?". With the debug flag the second question is not asked and its answer stays
        // unused.
        f.answers.messageAnswers = {UserDialogs::Yes, UserDialogs::Ok};
        QVERIFY(form->close());
        // The frame's question is expected twice, from the refused attempt and from the accepted
        // one.
        QStringList expected{question, question};
        if (!debug)
            expected << QStringLiteral("Wirklich Programm beenden?");
        QCOMPARE(f.answers.texts(), expected);
        QVERIFY(!CurrentFrame);
        DebugMode = false;
        delete form;
    }

    // No field swallows a key unseen: a character it refuses flashes it and the status bar says
    // what it takes; the category field takes a category's code or name and nothing else.
    void refusedKeysAreSignalled_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("hint");
        const QString stnr = QStringLiteral("Stnr: nur Ziffern, höchstens 5 Stellen");
        const QString kategorie =
            QStringLiteral("Kategorie: Code oder Name einer Kategorie (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, D, H, M, W)");
        QTest::newRow("digits in the start number") << "Stnr"
                                                    << "12"
                                                    << "12"
                                                    << "";
        QTest::newRow("letter in the start number") << "Stnr"
                                                    << "W"
                                                    << "" << stnr;
        // Five digits are the limit. The sixth is dropped and signalled, and the five already
        // typed stay.
        QTest::newRow("sixth digit") << "Stnr"
                                     << "123456"
                                     << "12345" << stnr;
        // The refused letter does not end the input: the 1 after it is taken, which leaves "201".
        QTest::newRow("letter in the year") << "Jahrgang"
                                            << "20x1"
                                            << "201"
                                            << "Jahrgang: nur Ziffern, 4 Stellen";
        QTest::newRow("letter in the points") << "Punkte"
                                              << "1a"
                                              << "1"
                                              << "Punkte: nur Ziffern und Komma";
        QTest::newRow("tenth character of a code") << "Code"
                                                   << "ABCDEFGHIJ"
                                                   << "ABCDEFGHI"
                                                   << "Code: höchstens 9 Zeichen";
        QTest::newRow("category by code") << "Kategorie"
                                          << "d"
                                          << "D"
                                          << "";
        // The result is M although H is a code of its own. A name typed in full wins over the code
        // its first letter would give.
        QTest::newRow("category by its name") << "Kategorie"
                                              << "Herren"
                                              << "M"
                                              << "";
        // The M is taken as the category and the rest of the surname leads nowhere. The choice
        // stays at M, and the hint tells the user that he is in the wrong field.
        QTest::newRow("surname in the category") << "Kategorie"
                                                 << "Meier"
                                                 << "M" << kategorie;
        QTest::newRow("no such category") << "Kategorie"
                                          << "x"
                                          << "" << kategorie;
    }
    // Types into one field with a host that records hints, then requires three things to agree:
    // the accepted text, the flash and the hint. A row with an empty hint must not flash.
    void refusedKeysAreSignalled()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        QFETCH(QString, hint);
        TTeilnehmerFixture f(8);
        // One participant with a number makes the start number field accept typing. Without any
        // number in the discipline it is read-only.
        f.add(1, QStringLiteral("ALT"), QStringLiteral("Anna"), 1);
        // Declared before the frame so that it is destroyed after it. The frame keeps a pointer to
        // its host.
        HintHost host;
        TFrameContext c = f.context();
        c.host = &host;
        TFrameTeilnehmer fr(c);
        fr.show();
        fr.btnNeueingabeClick();
        QWidget *w = field == QLatin1String("Stnr") ? static_cast<QWidget *>(fr.edtStartnr)
            : field == QLatin1String("Jahrgang")    ? static_cast<QWidget *>(fr.edtJahrgang)
            : field == QLatin1String("Punkte")      ? static_cast<QWidget *>(fr.edtPunkte[0])
            : field == QLatin1String("Code")        ? static_cast<QWidget *>(fr.edtCode)
                                                    : static_cast<QWidget *>(fr.cbbGeschlecht);
        // The category is a combo box, for which the cast gives null, so only the line edits are
        // emptied. The same cast below decides how the result is read.
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->clear();
        QVERIFY(!Flashed(w));
        QTest::keyClicks(w, typed);
        if (auto *e = qobject_cast<QLineEdit *>(w))
            QCOMPARE(e->text(), result);
        else
            QCOMPARE(fr.SelectedKategorie(), result);
        // Flash and hint belong together: a flash without words or words without a flash fails
        // here.
        QCOMPARE(Flashed(w), !hint.isEmpty());
        QCOMPARE(host.hints.isEmpty() ? QString() : host.hints.last(), hint);
        // The flash passes; the field looks as before.
        if (!hint.isEmpty())
            QTRY_VERIFY(!Flashed(w));
    }

    // One Tab too many after the team lands on the takes-part box, where the first letter of the
    // team meant for that field unticks it: the save asks, and No stores nothing and goes back
    // to the box.
    void riderOutOfEveryDisciplineIsAsked()
    {
        TTeilnehmerFixture f(8);
        f.bewerb->code_aktiv = f.bewerb->nation_aktiv = f.bewerb->punktewertung = false;
        f.bewerb->mannschaftswertung = true;
        // The giant slalom is the only active discipline, so unticking its box leaves the person
        // without any.
        for (int d = 0; d < DisziplinCount; ++d)
            f.bewerb->disziplin[size_t(d)].aktiv = d == DzRiesenslalom;
        f.addTeam(QStringLiteral("Bergwacht"));
        TSubsystemRegistrar registrar;
        RegisterRegistration(registrar);
        TMainForm *form = nullptr;
        TFrameTeilnehmer *fr = StartHosted(form);
        QVERIFY(fr);
        QVERIFY(QTest::qWaitForWindowActive(form));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
        fr->SelectKategorie(QStringLiteral("M"));
        fr->edtNachname->setText(QStringLiteral("MAIER"));
        fr->edtVorname->setText(QStringLiteral("Hans"));
        fr->edtJahrgang->setText(QStringLiteral("1990"));
        fr->cbbMannschaft->setFocus();
        // Index 0 is the blank entry, so this is the one team stored above.
        fr->cbbMannschaft->setCurrentIndex(1);
        QTest::keyClick(fr->cbbMannschaft, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), fr->chkTeilnahme[DzRiesenslalom]);
        // The space bar unticks the focused box, which stands for the stray key. Nothing is asked
        // yet; the question belongs to the save.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(!fr->chkTeilnahme[DzRiesenslalom]->isChecked());

        const QString question =
            QStringLiteral("Nimmt an keiner Disziplin teil: weder Auslosung noch Startliste.\r\nTrotzdem speichern?");
        f.answers.messageAnswers = {UserDialogs::No};
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QCOMPARE(f.answers.texts(), QStringList{question});
        QCOMPARE(f.answers.messages.last().defaultButton, int(UserDialogs::No));
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer")).toInt(), 0);
        QCOMPARE(QApplication::focusWidget(), fr->chkTeilnahme[DzRiesenslalom]);
        QVERIFY(fr->FModified);

        f.answers.messageAnswers = {UserDialogs::Yes};
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QCOMPARE(f.answers.texts(), (QStringList{question, question}));
        // The row reads surname, not taking part in the giant slalom, team 1. Yes stores the entry
        // as it stands and does not tick the box again.
        QCOMPARE(f.rows(QStringLiteral("SELECT nachname, gsaktiv, mannschaft FROM tblTeilnehmer")),
                 QStringList{QStringLiteral("MAIER|0|1")});
        delete form;
    }

    // A team-ranked race asks before a rider goes in without a team: a new one, or one whose team
    // this save removes; not one stored without a team before, nor one with a team.
    void riderWithoutTeamIsAsked_data()
    {
        QTest::addColumn<bool>("edit");
        // A flag and not an ID: 1 is replaced below by the ID of the team stored in the test, and
        // 0 means no team.
        QTest::addColumn<int>("storedTeam"); // of the edited rider
        QTest::addColumn<int>("team");       // chosen before the save
        QTest::addColumn<bool>("asked");
        QTest::newRow("new without team") << false << 0 << 0 << true;
        QTest::newRow("new with team") << false << 0 << 1 << false;
        // The team is taken away in this very save, which counts like a new rider without one. In
        // the next row nothing changes, so nothing is asked.
        QTest::newRow("team removed") << true << 1 << 0 << true;
        QTest::newRow("stored without team before") << true << 0 << 0 << false;
    }
    // Both ways end with the first name "Annamaria", so one query finds the saved row whether the
    // rider is new or edited.
    void riderWithoutTeamIsAsked()
    {
        QFETCH(bool, edit);
        QFETCH(int, storedTeam);
        QFETCH(int, team);
        QFETCH(bool, asked);
        TTeilnehmerFixture f(8);
        f.bewerb->code_aktiv = f.bewerb->nation_aktiv = false;
        // Only the team ranking is on. Code and nation are switched off, and the birth year is
        // filled in below, so the question about the team is the only one to expect.
        f.bewerb->mannschaftswertung = true;
        const int bergwacht = f.addTeam(QStringLiteral("Bergwacht"));
        if (edit) {
            f.add(1, QStringLiteral("ALT"), QStringLiteral("Anna"));
            f.exec(QStringLiteral("UPDATE tblTeilnehmer SET sex='W', jahrgang=1990, mannschaft=?"),
                   {storedTeam ? bergwacht : 0});
        }
        auto fr = MakeFrame(f);
        fr->show();
        fr->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fr.get()));
        if (edit) {
            QVERIFY(!fr->FNewEntry);
            fr->edtVorname->setText(QStringLiteral("Annamaria"));
        } else {
            fr->btnNeueingabeClick();
            fr->SelectKategorie(QStringLiteral("W"));
            fr->edtNachname->setText(QStringLiteral("NEU"));
            fr->edtVorname->setText(QStringLiteral("Annamaria"));
            fr->edtVerein->setText(QStringLiteral("SC A"));
            fr->edtJahrgang->setText(QStringLiteral("1990"));
        }
        // 0 is stored for no team and is also the data of the blank entry, so the same search by
        // ID serves both cases.
        fr->cbbMannschaft->setCurrentIndex(fr->cbbMannschaft->findData(team ? bergwacht : 0));
        const QString question = QStringLiteral("Keine Mannschaft gewählt.\r\nTrotzdem ohne Mannschaft speichern?");
        const QString sql = QStringLiteral("SELECT mannschaft FROM tblTeilnehmer WHERE vorname='Annamaria'");
        if (asked) {
            f.answers.messageAnswers = {UserDialogs::No};
            fr->btnSaveClick();
            QCOMPARE(f.answers.texts(), QStringList{question});
            // After the No, an edited rider is still stored under the old first name, and a new
            // one is not stored at all. Either way the query finds no row.
            QCOMPARE(f.rows(sql), QStringList());
            QCOMPARE(QApplication::focusWidget(), fr->cbbMannschaft);
            f.answers.messageAnswers = {UserDialogs::Yes};
        }
        fr->btnSaveClick();
        QCOMPARE(f.answers.texts(), asked ? (QStringList{question, question}) : QStringList());
        QCOMPARE(f.rows(sql), QStringList{QString::number(team ? bergwacht : 0)});
    }

    // A late entry typed in the order of a first entry, with the start number first (clicked
    // into; a new entry starts in the category): the letter meant for the category is signalled
    // in the number field, the surname in the category, and the save asks about the missing year
    // and the year typed as the club before it stores.
    void lateEntryTypedOutOfStep()
    {
        TTeilnehmerFixture f(8);
        f.bewerb->code_aktiv = f.bewerb->nation_aktiv = false;
        // The number 1 makes the start number field accept input. The late entry below is then
        // typed with numbers already in use.
        f.add(1, QStringLiteral("ALT"), QStringLiteral("Anna"), 1);
        TSubsystemRegistrar registrar;
        RegisterRegistration(registrar);
        TMainForm *form = nullptr;
        TFrameTeilnehmer *fr = StartHosted(form);
        QVERIFY(fr);
        QVERIFY(QTest::qWaitForWindowActive(form));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
        QCOMPARE(QApplication::focusWidget(), fr->cbbGeschlecht);
        QTest::mouseClick(fr->edtStartnr, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), fr->edtStartnr);

        // Enter moves on once the key is done.
        auto typeAndEnter = [](const QString &text, QWidget *next) {
            // An empty text sends Enter alone. The focus may move only after the key has been
            // handled, so the target is waited for.
            QTest::keyClicks(QApplication::focusWidget(), text);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_COMPARE(QApplication::focusWidget(), next);
        };
        QTest::keyClicks(fr->edtStartnr, QStringLiteral("W"));
        QVERIFY(Flashed(fr->edtStartnr));
        QCOMPARE(form->statusBar()->currentMessage(), QStringLiteral("Stnr: nur Ziffern, höchstens 5 Stellen"));
        typeAndEnter(QString(), fr->cbbGeschlecht);
        // The category ends up as M from the first letter of the surname, while the W meant for it
        // was refused in the number field.
        QTest::keyClicks(fr->cbbGeschlecht, QStringLiteral("Meier"));
        QVERIFY(Flashed(fr->cbbGeschlecht));
        QVERIFY(form->statusBar()->currentMessage().startsWith(QStringLiteral("Kategorie: Code oder Name")));
        typeAndEnter(QString(), fr->edtNachname);
        // From here on everything sits one field too early: the first name in the surname, the
        // club in the first name and the year in the club. None of these fields refuses such text,
        // so the save has to notice.
        typeAndEnter(QStringLiteral("Marta"), fr->edtVorname);
        typeAndEnter(QStringLiteral("SC Oberjoch"), fr->edtVerein);
        QTest::keyClicks(fr->edtVerein, QStringLiteral("2012"));

        f.answers.messageAnswers = {UserDialogs::No};
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QCOMPARE(f.answers.texts(), QStringList{QStringLiteral("Kein Jahrgang eingegeben.\r\nTrotzdem speichern?")});
        QCOMPARE(f.answers.messages.last().defaultButton, int(UserDialogs::No));
        QCOMPARE(fr->focusWidget(), fr->edtJahrgang);
        // Yes passes the missing year and No stops at the club, so the questions come one after
        // the other within a single save.
        f.answers.messageAnswers = {UserDialogs::Yes, UserDialogs::No};
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QCOMPARE(f.answers.texts().last(),
                 QStringLiteral("Der Verein \"2012\" besteht nur aus Ziffern.\r\nTrotzdem speichern?"));
        QCOMPARE(fr->focusWidget(), fr->edtVerein);
        // The one row is the participant stored at the start. The entry typed out of step was
        // never written.
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer")).toInt(), 1);
        delete form;
    }

    // The points follow the year: neither Tab nor Enter stops on the page tabs, which take no digits.
    void pointsFollowTheBirthYear_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Tab") << int(Qt::Key_Tab);
        QTest::newRow("Enter") << int(Qt::Key_Return);
    }

    // Compares the focus after the key with the points fields as a group, since any of them would
    // take the digits typed next.
    void pointsFollowTheBirthYear()
    {
        QFETCH(int, key);
        TTeilnehmerFixture f(3);
        // The points fields have to be in use, otherwise there is nothing for the focus to go to.
        f.bewerb->punktewertung = true;
        TSubsystemRegistrar registrar;
        RegisterRegistration(registrar);
        TMainForm *form = nullptr;
        TFrameTeilnehmer *fr = StartHosted(form);
        QVERIFY(fr);
        QVERIFY(QTest::qWaitForWindowActive(form));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
        fr->edtJahrgang->setFocus();
        QTest::keyClicks(fr->edtJahrgang, QStringLiteral("2004"));
        QTest::keyClick(fr->edtJahrgang, Qt::Key(key));
        QTRY_VERIFY(QApplication::focusWidget() != fr->edtJahrgang);
        QWidget *next = QApplication::focusWidget();
        // The message of a failure names the class of the widget that got the focus, which shows
        // at once whether it was the page tabs.
        QVERIFY2(std::find(fr->edtPunkte.begin(), fr->edtPunkte.end(), next) != fr->edtPunkte.end(),
                 next ? next->metaObject()->className() : "no focus");
        delete form;
    }

    // Entries a ranking or a list would take unseen are questioned before they are stored: No
    // keeps them in the fields with the focus where the fault is, Yes stores them.
    void saveAsksAboutUnusualEntries_data()
    {
        QTest::addColumn<bool>("classes");
        QTest::addColumn<QString>("jahrgang");
        QTest::addColumn<QString>("verein");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("field");
        // Two years old, against a class below that ends five years back. In 2030 the class takes
        // births up to 2025 and the entry says 2028, so no class fits.
        const QString young = QString::number(YearOf(NowDateTime()) - 2);
        QTest::newRow("no birth year") << false << ""
                                       << "SC A"
                                       << "Kein Jahrgang eingegeben.\r\nTrotzdem speichern?"
                                       << "edtJahrgang";
        QTest::newRow("club of digits") << false << "2010"
                                        << "2012"
                                        << "Der Verein \"2012\" besteht nur aus Ziffern.\r\nTrotzdem speichern?"
                                        << "edtVerein";
        // The only class is for W and the category agrees, so the year alone keeps it from
        // fitting.
        QTest::newRow("no class fits")
            << true << young << "SC A"
            << QStringLiteral("Für Kategorie \"W\", Jahrgang %1 passt keine Klasse.\r\nTrotzdem ohne Klasse speichern?")
                   .arg(young)
            << "cbbKlasse";
    }
    // Each row must bring exactly one question, so the other fields are filled with ordinary
    // values. The No is checked first, with the focus on the field the question is about, and then
    // the same entry is saved with Yes.
    void saveAsksAboutUnusualEntries()
    {
        QFETCH(bool, classes);
        QFETCH(QString, jahrgang);
        QFETCH(QString, verein);
        QFETCH(QString, question);
        QFETCH(QString, field);
        TTeilnehmerFixture f(8);
        f.bewerb->klassenwertung = classes;
        // Without this class the frame would open with the warning of classWarning(), and the list
        // of questions would not match.
        if (classes)
            f.addKlasse(QStringLiteral("Jugend w"), QStringLiteral("W"), YearOf(NowDateTime()) - 5, 1);
        auto fr = MakeFrame(f);
        fr->show();
        fr->btnNeueingabeClick();
        fr->SelectKategorie(QStringLiteral("W"));
        fr->edtNachname->setText(QStringLiteral("MEIER"));
        fr->edtVorname->setText(QStringLiteral("Marta"));
        fr->edtVerein->setText(verein);
        fr->edtJahrgang->setText(jahrgang);
        f.answers.messageAnswers = {UserDialogs::No};
        fr->btnSaveClick();
        QCOMPARE(f.answers.texts(), QStringList{question});
        QCOMPARE(f.answers.messages.last().defaultButton, int(UserDialogs::No));
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer")).toInt(), 0);
        QWidget *expected = field == QLatin1String("edtJahrgang") ? static_cast<QWidget *>(fr->edtJahrgang)
            : field == QLatin1String("edtVerein")                 ? static_cast<QWidget *>(fr->edtVerein)
                                                                  : static_cast<QWidget *>(fr->cbbKlasse);
        // The frame's own focus widget is asked for, which does not depend on the window being
        // active.
        QCOMPARE(fr->focusWidget(), expected);
        QCOMPARE(fr->edtNachname->text(), QStringLiteral("MEIER"));

        f.answers.messageAnswers = {UserDialogs::Yes};
        fr->btnSaveClick();
        // The class column reads 0 in all three rows: either classes are not ranked or the user
        // accepted to store without one.
        QCOMPARE(f.rows(QStringLiteral("SELECT nachname, verein, klasse FROM tblTeilnehmer")),
                 QStringList{QStringLiteral("MEIER|%1|0").arg(verein)});
    }

    // Points typed for a late entrant keep the limits of a points list: leaving the field or
    // saving from it with points above "no points" is refused, the field shows what it held and
    // keeps the focus with its text selected for the next digits, nothing is stored; points up to
    // 9999,99 pass.
    void pointsAboveTheListRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("bySave");    // F2 from the field, else Tab
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::newRow("five digits, Tab") << "12345" << false << "";
        QTest::newRow("five digits, save") << "12345" << true << "";
        // One thousandth above the limit is refused too. The value is compared as typed and not
        // after rounding to the two decimals shown, which would give 9999,99.
        QTest::newRow("just above") << "9999,991" << false << "";
        QTest::newRow("no points") << "9999,99" << true << "9999.99";
        QTest::newRow("list points") << "123.45" << true << "123.45";
    }
    // Refused points are followed by "12,5" and a second save, so every row ends with a stored
    // person. What is stored tells the two ways apart.
    void pointsAboveTheListRefused()
    {
        QFETCH(QString, typed);
        QFETCH(bool, bySave);
        QFETCH(QString, stored);
        TTeilnehmerFixture f(8);
        // With the birth year switched off the save does not ask for it, and the only dialog to
        // expect is the one about the points.
        f.bewerb->code_aktiv = f.bewerb->nation_aktiv = f.bewerb->jahrgang_aktiv = false;
        auto fr = MakeFrame(f);
        fr->show();
        fr->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fr.get()));
        // No button for a new entry is needed, since the frame opens as one when no participant is
        // stored.
        fr->SelectKategorie(QStringLiteral("M"));
        fr->edtNachname->setText(QStringLiteral("SPAET"));
        fr->edtVorname->setText(QStringLiteral("Karl"));
        fr->edtVerein->setText(QStringLiteral("SC A"));
        fr->edtPunkte[0]->setFocus();
        fr->edtPunkte[0]->selectAll();
        QTest::keyClicks(fr->edtPunkte[0], typed);
        if (bySave)
            fr->btnSaveClick();
        else
            QTest::keyClick(fr->edtPunkte[0], Qt::Key_Tab);
        if (stored.isEmpty()) {
            QCOMPARE(f.answers.texts(),
                     QStringList{QStringLiteral("Punkte: \"%1\" liegt nicht zwischen 0 und 9999,99.").arg(typed)});
            // 9999,99 stands for no points and is what the field of a new entry held before the
            // typing.
            QCOMPARE(fr->edtPunkte[0]->text(), QStringLiteral("9999,99"));
            QTRY_COMPARE(QApplication::focusWidget(), fr->edtPunkte[0]);
            // The next digits replace what the field shows, not follow it.
            QTest::keyClicks(fr->edtPunkte[0], QStringLiteral("12,5"));
            QCOMPARE(fr->edtPunkte[0]->text(), QStringLiteral("12,5"));
            fr->btnSaveClick();
        } else if (!bySave) {
            fr->btnSaveClick();
        }
        QCOMPARE(f.rows(QStringLiteral("SELECT nachname, pktedh FROM tblTeilnehmer")),
                 QStringList{QStringLiteral("SPAET|") + (stored.isEmpty() ? QStringLiteral("12.5") : stored)});
    }

    // Points stored out of range before the check (an older file) do not trap the field: refused
    // typed points bring back no points, and the next leave passes.
    void storedPointsOutOfRangeComeBackAsNone()
    {
        TTeilnehmerFixture f(8);
        f.add(1, QStringLiteral("ALT"), QStringLiteral("Anna"));
        // Written past the frame, which would not accept such a value itself.
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET sex='W', pktedh=12345"));
        auto fr = MakeFrame(f);
        fr->show();
        fr->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fr.get()));
        QVERIFY(!fr->FNewEntry);
        fr->edtPunkte[0]->setFocus();
        fr->edtPunkte[0]->selectAll();
        // The typed value is out of range as well, so the field has to go back. Going back to the
        // stored 12345 would be refused again on the next leave, and the user could not get out.
        QTest::keyClicks(fr->edtPunkte[0], QStringLiteral("20000"));
        QTest::keyClick(fr->edtPunkte[0], Qt::Key_Tab);
        QCOMPARE(f.answers.texts().size(), 1);
        QCOMPARE(fr->edtPunkte[0]->text(), QStringLiteral("9999,99"));
        QTRY_COMPARE(QApplication::focusWidget(), fr->edtPunkte[0]);
        // Runs the leave check of the focused field and tells whether it passed.
        QVERIFY(fr->CommitFocusedField());
    }

    // F3 starts a new person in the code field whether start numbers are drawn or not: a FIS
    // code typed at once lands there, not in the start number.
    void newEntryStartsInTheCode_data()
    {
        QTest::addColumn<QVariant>("startnr");
        // An invalid value is stored as no number at all, which is the state before the draw. The
        // same value is used below to tell what FStartnrInUse has to be.
        QTest::newRow("before the draw") << QVariant();
        QTest::newRow("after the draw") << QVariant(1);
    }
    // Runs the same typing with the start number field closed and open, since an open one could
    // otherwise draw the first digits to itself.
    void newEntryStartsInTheCode()
    {
        QFETCH(QVariant, startnr);
        TTeilnehmerFixture f(1);
        f.add(1, QStringLiteral("ALT"), QStringLiteral("Anna"), startnr);
        TSubsystemRegistrar registrar;
        RegisterRegistration(registrar);
        TMainForm *form = nullptr;
        TFrameTeilnehmer *fr = StartHosted(form);
        QVERIFY(fr);
        QVERIFY(QTest::qWaitForWindowActive(form));
        QCOMPARE(fr->FStartnrInUse, startnr.isValid());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
        QVERIFY(fr->FNewEntry);
        for (QChar c : QStringLiteral("6530001")) {
            // The focus widget is fetched anew for each digit. If the focus moved in the middle of
            // the code, the rest would land elsewhere and the comparison below would show it.
            QTest::keyClick(QApplication::focusWidget(), char(c.unicode()));
            QTest::qWait(30);
        }
        QCOMPARE(QApplication::focusWidget(), fr->edtCode);
        QCOMPARE(fr->edtCode->text(), QStringLiteral("6530001"));
        QCOMPARE(fr->edtStartnr->text(), QString());
        // An empty status bar means that no field refused any of the digits.
        QCOMPARE(form->statusBar()->currentMessage(), QString());
        delete form;
    }

    // F3 drops nothing typed without asking; after a save there is nothing to ask about.
    void newEntryAsksBeforeDroppingTyped()
    {
        TTeilnehmerFixture f(3);
        auto fr = MakeFrame(f);
        fr->edtNachname->setText(QStringLiteral("MEIER"));
        f.answers.messageAnswers = {UserDialogs::No};
        int key = Qt::Key_F3;
        // A No keeps the typed name in the field, so the entry can be completed and saved in the
        // lines that follow.
        fr->FrameKeyDown(key, Qt::NoModifier);
        QCOMPARE(f.answers.texts(), QStringList{QStringLiteral("Änderungen verwerfen?")});
        QCOMPARE(f.answers.messages.last().defaultButton, int(UserDialogs::No));
        QCOMPARE(fr->edtNachname->text(), QStringLiteral("MEIER"));

        fr->SelectKategorie(QStringLiteral("W"));
        fr->edtVorname->setText(QStringLiteral("Marta"));
        fr->edtJahrgang->setText(QStringLiteral("2012"));
        fr->btnSaveClick();
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer")).toInt(), 1);
        // The save has opened the next new entry. Typing into it makes it modified again, so the
        // next F3 asks a second time.
        fr->edtNachname->setText(QStringLiteral("HUBER"));
        f.answers.messageAnswers = {UserDialogs::Yes};
        key = Qt::Key_F3;
        fr->FrameKeyDown(key, Qt::NoModifier);
        QVERIFY(fr->edtNachname->text().isEmpty());
        QCOMPARE(f.answers.texts().size(), 2);
        key = Qt::Key_F3;
        fr->FrameKeyDown(key, Qt::NoModifier);
        // The entry is new and untouched now. The count stays at 2, so a third F3 starts over
        // without a question.
        QCOMPARE(f.answers.texts().size(), 2);
    }

    // A start number longer than the field's five digits is shown whole and kept by a save.
    void longStartNumberIsNeitherShownNorStoredCut()
    {
        TTeilnehmerFixture f(3);
        // Six digits, one more than typing allows. A field that cut the text to five would show
        // 10000, which could be somebody else's number.
        f.add(1, QStringLiteral("A"), QStringLiteral("a"), 100000);
        f.add(2, QStringLiteral("B"), QStringLiteral("b"), 7);
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET sex='W', jahrgang=2000, verein='SC A'"));
        auto fr = MakeFrame(f);
        fr->show();
        // The frame opened on participant 2, so the long number arrives in a field that was set up
        // for five digits.
        fr->SelectRow(0, true);
        QCOMPARE(fr->FRec.id, 1);
        QCOMPARE(fr->edtStartnr->text(), QStringLiteral("100000"));
        fr->edtVorname->setText(QStringLiteral("Anna"));
        fr->btnSaveClick();
        QCOMPARE(f.answers.texts(), QStringList{});
        QCOMPARE(f.rows(QStringLiteral("SELECT vorname, startnrdh FROM tblTeilnehmer WHERE id=1")),
                 QStringList{QStringLiteral("Anna|100000")});
        // The next participant's field takes five digits again.
        fr->SelectRow(1, true);
        QCOMPARE(fr->edtStartnr->text(), QStringLiteral("7"));
        // The wider limit holds for the one participant who needs it and must not stay behind.
        QCOMPARE(fr->edtStartnr->maxLength(), 5);
    }

    // Control characters pasted into any text field are not stored, nor blanks around a text.
    void pastedControlCharactersAreNotStored()
    {
        TTeilnehmerFixture f(8);
        auto fr = MakeFrame(f);
        fr->show();
        fr->btnNeueingabeClick();
        fr->SelectKategorie(QStringLiteral("W"));
        fr->edtJahrgang->setText(QStringLiteral("2010"));
        // Pasting takes another way into the field than typing, so the filter for typed keys alone
        // would not catch these characters.
        const auto paste = [](QLineEdit *e, const QString &text) {
            e->clear();
            QApplication::clipboard()->setText(text);
            e->paste();
        };
        // The bell and the tab inside the text vanish without leaving a blank, which gives
        // "MÜLLERX". The blank at the end is trimmed.
        paste(fr->edtNachname, QStringLiteral("MÜL\aLER\tX "));
        paste(fr->edtVorname, QStringLiteral(" Ma\nria"));
        paste(fr->edtVerein, QStringLiteral("\tSC\r Au "));
        // The literal is split because a hex escape takes all hex digits that follow, and the B
        // would become part of the character. The same holds for the 3 in the postcode.
        paste(fr->edtCode,
              QStringLiteral("A\x1b"
                             "B"));
        paste(fr->edtStrasse, QStringLiteral("Weg\t1"));
        paste(fr->edtPlz,
              QStringLiteral("12\x01"
                             "3"));
        paste(fr->edtOrt, QStringLiteral("Ort\x7f\b"));
        fr->btnSaveClick();
        // A blank inside a text stays, as in "SC Au". Only control characters and the blanks at
        // both ends go.
        QCOMPARE(f.rows(QStringLiteral("SELECT nachname, vorname, verein, code, strasse, plz, ort FROM tblTeilnehmer")),
                 QStringList{QStringLiteral("MÜLLERX|Maria|SC Au|AB|Weg1|123|Ort")});
    }

    // A class chosen by hand survives a correction that only passes the birth year and category;
    // a year that changes finds the class anew.
    void handChosenClassSurvivesATabThrough()
    {
        TTeilnehmerFixture f(8);
        f.bewerb->klassenwertung = true;
        f.bewerb->code_aktiv = f.bewerb->nation_aktiv = false;
        const int jahr = YearOf(NowDateTime()) - 15;
        // For a man born in the year jahr the choice falls on Herren, whose limit is jahr + 1.
        // Born in jahr + 2 he is past that limit and gets Jugend, which goes up to jahr + 3. A
        // woman gets Jugend in either year.
        const int jugend = f.addKlasse(QStringLiteral("Jugend"), QVariant(), jahr + 3, 1);
        const int gaeste = f.addKlasse(QStringLiteral("Gäste"), QVariant(), QVariant(), 2);
        const int herren = f.addKlasse(QStringLiteral("Herren"), QStringLiteral("M"), jahr + 1, 3);
        f.add(1, QStringLiteral("HUBER"), QStringLiteral("Max"), QVariant(), QString(), QStringLiteral("SC Alt"));
        // The guest class has neither category nor limit and is not what the automatic choice
        // gives for this man. Any fresh choice would therefore show as a change.
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET sex='M', jahrgang=?, klasse=?"), {jahr, gaeste});
        TSubsystemRegistrar registrar;
        RegisterRegistration(registrar);
        TMainForm *form = nullptr;
        TFrameTeilnehmer *fr = StartHosted(form);
        QVERIFY(fr);
        QVERIFY(QTest::qWaitForWindowActive(form));
        QTRY_COMPARE(fr->FRec.id, 1);
        QCOMPARE(fr->SelectedKlasse(), gaeste);

        // From the category on with Tab to the club, the club corrected, on with Tab over the
        // birth year to the class, and saved.
        fr->cbbGeschlecht->setFocus();
        const auto tab = [](QWidget *expected) {
            // The next key goes to whatever has the focus, so each step waits for the expected
            // field before the next one starts.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTRY_COMPARE(QApplication::focusWidget(), expected);
        };
        tab(fr->edtNachname);
        tab(fr->edtVorname);
        tab(fr->edtVerein);
        // Puts the cursor behind the text, so that "dorf" completes "SC Alt" to "SC Altdorf"
        // instead of replacing it.
        QTest::keyClick(fr->edtVerein, Qt::Key_End);
        QTest::keyClicks(fr->edtVerein, QStringLiteral("dorf"));
        tab(fr->edtJahrgang);
        tab(fr->cbbKlasse);
        // The year field was entered and left without a change, so its leave handler had no reason
        // to choose the class again.
        QCOMPARE(fr->SelectedKlasse(), gaeste);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QCOMPARE(f.rows(QStringLiteral("SELECT verein, klasse FROM tblTeilnehmer")),
                 QStringList{QStringLiteral("SC Altdorf|%1").arg(gaeste)});
        QTRY_COMPARE(fr->FRec.id, 1);
        QVERIFY(!fr->FModified);

        // A year typed anew chooses again, and the entry shows it as changed.
        fr->edtJahrgang->setFocus();
        fr->edtJahrgang->selectAll();
        QTest::keyClicks(fr->edtJahrgang, QString::number(jahr + 2));
        tab(fr->cbbKlasse);
        QCOMPARE(fr->SelectedKlasse(), jugend);
        QVERIFY(fr->FModified);
        fr->edtJahrgang->setText(QString::number(jahr));
        fr->edtJahrgangExit();
        QCOMPARE(fr->SelectedKlasse(), herren);
        // So does another category; passing it again leaves a class chosen by hand.
        fr->SelectKategorie(QStringLiteral("W"));
        fr->cbbGeschlechtExit();
        QCOMPARE(fr->SelectedKlasse(), jugend);
        // Chosen by hand after the category had changed. The two leave handlers then run with
        // unchanged values and must keep it.
        fr->cbbKlasse->setCurrentIndex(fr->cbbKlasse->findData(gaeste));
        fr->cbbGeschlechtExit();
        fr->edtJahrgangExit();
        QCOMPARE(fr->SelectedKlasse(), gaeste);
        delete form;
    }

    // A person taken over from the name list by keys in the hosted frame, at the pace of the
    // office or of a code reader: Enter takes the person the typed text names, whatever the
    // list's timer has shown yet, and what is typed next goes into the first field still open.
    void takeOverByKeys_data()
    {
        QTest::addColumn<QString>("keys"); // from the code field; \t Tab, \r Enter
        // Milliseconds after each key. Short pauses let Enter arrive before the list's timer has
        // followed the typing, and long ones after it.
        QTest::addColumn<int>("pause");
        QTest::addColumn<QString>("person");
        QTest::newRow("names at a secretary's pace") << "\tmüller\thans\r" << 80 << "6530001|MÜLLER|Hans";
        QTest::newRow("names typed slowly") << "\tmüller\thans\r" << 350 << "6530001|MÜLLER|Hans";
        // MAIER is also the beginning of MAIERHOFER, and both have the first name Hans. The full
        // match has to win over the longer name.
        QTest::newRow("a name that begins another") << "\tmaier\thans\r" << 80 << "6530003|MAIER|Hans";
        QTest::newRow("a code from a reader") << "6530004\r" << 5 << "6530004|MAIERHOFER|Hans";
        QTest::newRow("a code typed fast") << "6530002\r" << 30 << "6530002|MÜLLER|Anna";
    }
    // Types the row's keys, then the club without a pause of its own, and saves. The stored row
    // shows both who was taken and where the later keys went.
    void takeOverByKeys()
    {
        QFETCH(QString, keys);
        QFETCH(int, pause);
        QFETCH(QString, person);
        TTeilnehmerFixture f(1);
        // The list holds birth dates as a count of days from the program's epoch, so the date is
        // converted before it is stored. Its year comes back as 1990 in the saved row.
        const double geburt = double(DayNumberEpoch().daysTo(QDate(1990, 5, 1)));
        // The names overlap on purpose: two MÜLLER with different first names, and MÜLLERSCHÖN
        // Hansjörg, who begins with the same letters as the MÜLLER Hans that is looked for.
        for (const auto &[code, nachname, vorname] :
             std::initializer_list<std::tuple<const char *, const char *, const char *>>{
                 {"6530001", "MÜLLER", "Hans"},
                 {"6530002", "MÜLLER", "Anna"},
                 {"6530003", "MAIER", "Hans"},
                 {"6530004", "MAIERHOFER", "Hans"},
                 {"6530005", "MÜLLERSCHÖN", "Hansjörg"}})
            DbExec(
                f.dm->cxnStammdat(),
                QStringLiteral("INSERT INTO tblFISalarm (FISCODE, SURNAME, NAME, NAT, BIRTHDATE) VALUES (?,?,?,?,?)"),
                {QString::fromUtf8(code), QString::fromUtf8(nachname), QString::fromUtf8(vorname),
                 QStringLiteral("GER"), geburt});
        TSubsystemRegistrar registrar;
        RegisterRegistration(registrar);
        TMainForm *form = nullptr;
        TFrameTeilnehmer *fr = StartHosted(form);
        QVERIFY(fr);
        QVERIFY(QTest::qWaitForWindowActive(form));
        QTRY_COMPARE(QApplication::focusWidget(), fr->edtCode);

        const auto press = [pause](const QString &text) {
            for (QChar c : text) {
                // Tab and Enter move the focus, so the receiver is looked up for each character.
                // This way the keys go where a user's would.
                QWidget *w = QApplication::focusWidget();
                if (c == QLatin1Char('\t'))
                    QTest::keyClick(w, Qt::Key_Tab);
                else if (c == QLatin1Char('\r'))
                    QTest::keyClick(w, Qt::Key_Return);
                else
                    Type(w, QString(c));
                QTest::qWait(pause);
            }
        };
        press(keys);
        QVERIFY(fr->FZugewiesen);
        // Code, names, nation and year came with the person. The club is the first field that
        // still has to be filled.
        QCOMPARE(QApplication::focusWidget(), fr->edtVerein);
        press(QStringLiteral("sc oberdorf"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QCOMPARE(f.answers.texts(), QStringList{});
        QCOMPARE(f.rows(QStringLiteral("SELECT code, nachname, vorname, verein, nation, jahrgang FROM tblTeilnehmer")),
                 QStringList{person + QStringLiteral("|SC Oberdorf|GER|1990")});
        delete form;
    }

    // A school race typed by keys in the hosted frame: code and Enter take the child over, the
    // focus goes to the team, which is chosen by its name or its number; the team carried over to
    // the next child is marked as carried and offered again, so that a digit typed for it changes
    // the team and never the class; Enter keeps it.
    void schoolRaceTeamsByKeys_data()
    {
        QTest::addColumn<int>("pause");
        QTest::newRow("30 ms a key") << 30;
        QTest::newRow("150 ms a key") << 150;
    }
    // Enters three children one after the other. The first chooses the team by name, the second
    // changes the carried team by its number, the third keeps it with Enter.
    void schoolRaceTeamsByKeys()
    {
        QFETCH(int, pause);
        TTeilnehmerFixture f(4);
        f.bewerb->klassenwertung = f.bewerb->mannschaftswertung = true;
        f.addKlasse(QStringLiteral("Maedchen I"), QStringLiteral("W"), 2004, 1);
        f.addKlasse(QStringLiteral("Maedchen II"), QStringLiteral("W"), 2009, 2);
        f.addKlasse(QStringLiteral("Buben I"), QStringLiteral("M"), 2004, 3);
        f.addKlasse(QStringLiteral("Buben II"), QStringLiteral("M"), 2009, 4);
        // The number of teams stored so far serves as the position, so the four teams stand in the
        // order of the list and are shown as 1 to 4.
        for (const char *team : {"Schule A", "Schule B", "Schule C", "Schule D"})
            f.addTeam(QString::fromLatin1(team),
                      f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblMannschaft")).toInt());
        // Year and category lead to different classes: the girl of 2007 to Maedchen II, the boy of
        // 2006 to Buben II, the girl of 2001 to Maedchen I. A digit that landed in the class field
        // would show in the final rows.
        for (const auto &[code, nachname, geschlecht, jahrgang] :
             std::initializer_list<std::tuple<const char *, const char *, const char *, int>>{
                 {"01234A01", "ERSTE", "W", 2007},
                 {"01234A02", "ZWEITER", "M", 2006},
                 {"01234A03", "DRITTE", "W", 2001}})
            DbExec(
                f.dm->cxnStammdat(),
                QStringLiteral("INSERT INTO tblRKBPunkte (typ, nachname, vorname, code, geschlecht, jahrgang, "
                               "verein, punkte) VALUES (1, ?, 'Kind', ?, ?, ?, 'SC S', 80)"),
                {QString::fromLatin1(nachname), QString::fromLatin1(code), QString::fromLatin1(geschlecht), jahrgang});
        TSubsystemRegistrar registrar;
        RegisterRegistration(registrar);
        TMainForm *form = nullptr;
        TFrameTeilnehmer *fr = StartHosted(form);
        QVERIFY(fr);
        QVERIFY(QTest::qWaitForWindowActive(form));
        QTRY_COMPARE(QApplication::focusWidget(), fr->edtCode);
        const auto press = [pause](const QString &text) {
            for (QChar c : text) {
                QWidget *w = QApplication::focusWidget();
                if (c == QLatin1Char('\r'))
                    QTest::keyClick(w, Qt::Key_Return);
                else
                    Type(w, QString(c));
                QTest::qWait(pause);
            }
        };

        press(QStringLiteral("01234A01\r"));
        QCOMPARE(QApplication::focusWidget(), fr->cbbMannschaft);
        // Nothing has been saved yet, so there is no earlier team to carry over.
        QVERIFY(!fr->IstVorgetragen(fr->cbbMannschaft));
        press(QStringLiteral("Schule B"));
        QCOMPARE(fr->cbbMannschaft->currentText(), QStringLiteral("2 - Schule B"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);

        // The next child: the code's prefix stays; the team is the last one's, and says so.
        QCOMPARE(QApplication::focusWidget(), fr->edtCode);
        // The field already holds "01234" from the last child, and the three characters complete
        // the code to "01234A02".
        press(QStringLiteral("A02\r"));
        QCOMPARE(QApplication::focusWidget(), fr->cbbMannschaft);
        QVERIFY(fr->IstVorgetragen(fr->cbbMannschaft));
        QVERIFY(fr->cbbMannschaft->font().italic());
        QCOMPARE(form->statusBar()->currentMessage(), QStringLiteral("Mannschaft: vom vorigen Teilnehmer übernommen"));
        // The digit names the third team in the list. It replaces the carried one, and the italics
        // that marked it go.
        press(QStringLiteral("3"));
        QCOMPARE(fr->cbbMannschaft->currentText(), QStringLiteral("3 - Schule C"));
        QVERIFY(!fr->cbbMannschaft->font().italic());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);

        // Enter keeps the carried team.
        press(QStringLiteral("A03\r"));
        QCOMPARE(QApplication::focusWidget(), fr->cbbMannschaft);
        press(QStringLiteral("\r"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);

        QCOMPARE(f.answers.texts(), QStringList());
        // The joins turn the IDs into names, so the rows show that each child has the team chosen
        // for it and the class that follows from its own year.
        QCOMPARE(
            f.rows(QStringLiteral("SELECT t.code, m.mname, k.klname FROM tblTeilnehmer AS t "
                                  "LEFT JOIN tblMannschaft AS m ON t.mannschaft = m.id "
                                  "LEFT JOIN tblKlasse AS k ON t.klasse = k.id ORDER BY t.id")),
            (QStringList{QStringLiteral("01234A01|Schule B|Maedchen II"), QStringLiteral("01234A02|Schule C|Buben II"),
                         QStringLiteral("01234A03|Schule C|Maedchen I")}));
        delete form;
    }

    // A club taken over from the association's list is stored as the list has it; only a club
    // typed by hand gets its capitals.
    void clubTakenOverKeepsTheListsText_data()
    {
        QTest::addColumn<int>("typ");
        QTest::addColumn<QString>("typed"); // over the club, empty: nothing typed
        QTest::addColumn<QString>("stored");
        QTest::newRow("without points") << int(BaAllgemeinOhnePunkte) << ""
                                        << "WSV Reit im Winkl";
        QTest::newRow("schoolchildren without points") << int(BaSchuelerOhnePunkte) << ""
                                                       << "WSV Reit im Winkl";
        // The capitals for typed clubs turn "im" into "Im". Applied to a club from the list, the
        // same step would alter "WSV Reit im Winkl".
        QTest::newRow("typed over") << int(BaAllgemeinOhnePunkte) << "sc reit im winkl"
                                    << "SC Reit Im Winkl";
    }
    // Takes a person over by code, passes through the club with Tab, and compares what is stored.
    // Passing through runs the leave handler, which is where the list's text could be changed.
    void clubTakenOverKeepsTheListsText()
    {
        QFETCH(int, typ);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        TTeilnehmerFixture f(typ);
        // The list is chosen by the type: schoolchildren's types read the rows with 1 and the
        // others those with 0. The code has eight characters, the length of the field for these
        // types.
        DbExec(f.dm->cxnStammdat(),
               QStringLiteral("INSERT INTO tblRKBPunkte (typ, code, nachname, vorname, verein, geschlecht, jahrgang, "
                              "punkte) VALUES (?, '12345678', 'HUBER', 'Sepp', 'WSV Reit im Winkl', 'M', 1990, 0)"),
               {QVariant(IsSchuelerart(typ) ? 1 : 0)});
        TSubsystemRegistrar registrar;
        RegisterRegistration(registrar);
        TMainForm *form = nullptr;
        TFrameTeilnehmer *fr = StartHosted(form);
        QVERIFY(fr);
        QVERIFY(QTest::qWaitForWindowActive(form));
        QTRY_COMPARE(QApplication::focusWidget(), fr->edtCode);
        Type(fr->edtCode, QStringLiteral("12345678"));
        QTest::keyClick(fr->edtCode, Qt::Key_Return);
        QVERIFY(fr->FZugewiesen);
        QCOMPARE(QApplication::focusWidget(), fr->edtVerein);
        QCOMPARE(fr->edtVerein->text(), QStringLiteral("WSV Reit im Winkl"));
        if (!typed.isEmpty()) {
            fr->edtVerein->selectAll();
            Type(fr->edtVerein, typed);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QCOMPARE(f.rows(QStringLiteral("SELECT code, verein FROM tblTeilnehmer")),
                 QStringList{QStringLiteral("12345678|") + stored});
        delete form;
    }

    // The keys that switch between the list and the entry.
    void keys()
    {
        TTeilnehmerFixture f(3);
        f.add(1, QStringLiteral("A"), QStringLiteral("a"));
        f.add(2, QStringLiteral("B"), QStringLiteral("b"));
        auto fr = MakeFrame(f);
        int key = Qt::Key_F3;
        fr->FrameKeyDown(key, Qt::NoModifier);
        QVERIFY(fr->FNewEntry);
        // Brings the button's caption and state up to date with the new mode before they are
        // compared.
        fr->Timer1Timer();
        QCOMPARE(fr->btnLoeschenEditieren->text(), QStringLiteral("Editieren (F11)"));
        QVERIFY(fr->btnLoeschenEditieren->isEnabled());

        // F4 deletes nothing in new-entry mode; F11 goes to the list, whose first row is chosen.
        key = Qt::Key_F4;
        // In this mode the button stands for editing and not for deleting. Two participants are
        // stored, so a deletion would have asked first and left a message.
        fr->FrameKeyDown(key, Qt::NoModifier);
        QVERIFY(f.answers.messages.isEmpty());
        // Takes the selection away, so that F11 has to choose a row by itself.
        fr->SelectRow(-1, false);
        key = Qt::Key_F11;
        fr->FrameKeyDown(key, Qt::NoModifier);
        QCOMPARE(fr->tabsListen->currentWidget(), fr->pgTeilnehmer);
        QCOMPARE(fr->SelectedRow(), 0);
        QVERIFY(!fr->FNewEntry);
        // F11 also loads the row it chose, which ends the new entry that F3 had started.
        QCOMPARE(fr->FRec.id, 1);

        // Alt+N brings the name list to the front.
        key = Qt::Key_N;
        fr->FrameKeyDown(key, Qt::AltModifier);
        QCOMPARE(key, 0);
        QCOMPARE(fr->tabsListen->currentWidget(), fr->pgNamensliste);
    }
};

// Supplies main() with a QApplication, which the widgets need. The include after it brings in the
// meta-object code, because the test class with Q_OBJECT is defined in this source file and not in
// a header.
QTEST_MAIN(TestTeilnehmerFrame)
#include "tst_teilnehmerframe.moc"
