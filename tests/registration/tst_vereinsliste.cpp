// The local name list: the checks before a save, what a save stores, and the frame as the race
// office uses it (typing a series of one club's persons, deleting, closing), and participant
// entry seeing every change.
#include "platform/ZipArchive.h"
#include "registration/Namensliste.h"
#include "registration/NamenslisteAustausch.h"
#include "registration/VereinsFrame.h"

#include "TeilnehmerFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Asks DM1 on each call and keeps no handle of its own, so the helpers below work on the
// connection DM1 gives at that moment.
QSqlDatabase Stm() { return DM1->cxnStammdat(); }

// Writes the row by plain SQL, past PruefeVereinPerson and SpeichereVereinPerson, so a test can
// set up rows with a chosen id, a NULL code or a NULL year. code and jahrgang are QVariant for
// that reason. Each row gets category M, whatever the first name, and 12.5 points; later
// expectations such as "  12,50" rest on that value. The frame tests call it before they build the
// frame.
void AddVerein(int id, const QVariant &code, const QString &nachname, const QString &vorname, const QVariant &jahrgang,
               const QString &verein = QString())
{
    // The six placeholders are filled by position: id, code, nachname, vorname, jahrgang, verein.
    // geschlecht and punkte are literals in between, so a new column has to be placed in the
    // column list, the VALUES list and the bindings alike.
    DbExec(Stm(),
           QStringLiteral("INSERT INTO tblVerein (id, code, geschlecht, nachname, vorname, jahrgang, verein, punkte) "
                          "VALUES (?,?,'M',?,?,?,?,12.5)"),
           {id, code, nachname, vorname, jahrgang, StrToVarNull(verein)});
}

// Typing into a field as the user does, then leaving it.
void Type(QLineEdit *e, const QString &text)
{
    // The real focus change also makes the field left before lose the focus. In a shown window
    // that field can therefore run its leaving rules twice, once from the event sent below and
    // once here, and the rules must give the same text both times.
    e->setFocus();
    // The first key replaces the old content. With an empty text no key follows, so the field
    // keeps what it held; Type cannot be used to empty a field.
    e->selectAll();
    // The key code comes from the capital letter, the inserted text from the letter as given: "m"
    // goes out as key M with the text "m". The field thus receives lower case and umlauts
    // unchanged, and turning "müller" into "MÜLLER" is left to the frame.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, e, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    // Sent directly and handled before sendEvent returns, so the field's rules have run when Type
    // ends. The focus itself does not move: the widget stays the focus widget until another one
    // takes it.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(e, &out);
}

// Shown and active, so that the focus moves as on the screen.
void Show(QWidget &w)
{
    w.show();
    w.activateWindow();
    // QVERIFY returns from the function it stands in. If the window never becomes active, the test
    // is marked as failed, but the caller goes on after Show.
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// Calls the frame's key handler without a key event, so the focus does not move and no field gets
// a FocusOut. A field being edited when F2 comes this way has not been left yet, which the points
// tests rely on.
void Key(TFrameVerein &fr, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { fr.FrameKeyDown(key, mods); }

} // namespace

// Each test builds its own fixture, then the rows it needs, then the frame, as the frame reads the
// list when it opens. Answers for dialogs are queued in f.answers before the action that asks; the
// messages shown are collected there and compared afterwards.
class TestVereinsliste : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row is a person to be checked against the three listed ones that pruefung() inserts. id
    // 0 stands for a new person, another id for a change of that listed person.
    void pruefung_data()
    {
        // The columns must stand before the first row, and the values of a row follow in this
        // order. The names are the ones pruefung() fetches.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("geschlecht");
        QTest::addColumn<QString>("nachname");
        QTest::addColumn<QString>("vorname");
        QTest::addColumn<int>("jahrgang");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("expected");
        using P = TVereinPruefung;
        // Listed: 1 "A1" HUBER Josef 1960; 2 no code MAIER Anna NULL year; 3 no code BERG Eva 0.
        QTest::newRow("ohne Kategorie") << ""
                                        << ""
                                        << "NEU"
                                        << "Hans" << 1990 << 0 << int(P::KategorieFehlt);
        QTest::newRow("ohne Vorname") << ""
                                      << "M"
                                      << "NEU"
                                      << "" << 1990 << 0 << int(P::NameUnvollstaendig);
        // The code alone decides: "a1" hits the listed "A1" although names and year differ, so
        // upper and lower case do not count.
        QTest::newRow("gleicher Code, andere Namen") << "a1"
                                                     << "M"
                                                     << "NEU"
                                                     << "Hans" << 1990 << 0 << int(P::Doppelt);
        QTest::newRow("gleicher Code, gleiche Person") << "A1"
                                                       << "M"
                                                       << "HUBER"
                                                       << "Josef" << 1960 << 0 << int(P::Doppelt);
        // Without a code, names and birth year are compared, again ignoring case. The listed HUBER
        // has a code, and that does not keep him from being found.
        QTest::newRow("ohne Code, Namen und Jahrgang") << ""
                                                       << "M"
                                                       << "huber"
                                                       << "josef" << 1960 << 0 << int(P::Doppelt);
        // Same names, but 1990 against 1960: taken for another person.
        QTest::newRow("ohne Code, anderer Jahrgang") << ""
                                                     << "M"
                                                     << "HUBER"
                                                     << "Josef" << 1990 << 0 << int(P::Ok);
        // Names and year match HUBER Josef fully, yet the new code B2 makes him a different
        // person. The names are compared just for persons without a code.
        QTest::newRow("neuer Code, Namensvetter") << "B2"
                                                  << "M"
                                                  << "HUBER"
                                                  << "Josef" << 1960 << 0 << int(P::Ok);
        // Year 0 in the person means no year and must match NULL in the table. The row is stored
        // with category M while the person has W, so the match does not depend on the category
        // either.
        QTest::newRow("ohne Jahrgang trifft NULL") << ""
                                                   << "W"
                                                   << "MAIER"
                                                   << "Anna" << 0 << 0 << int(P::Doppelt);
        // The second form of a missing year: BERG has 0 stored instead of NULL. Both forms have to
        // count as the same, or a person without a year could be entered twice.
        QTest::newRow("ohne Jahrgang trifft 0") << ""
                                                << "W"
                                                << "BERG"
                                                << "Eva" << 0 << 0 << int(P::Doppelt);
        // The person's own row, id 1, is left out of the search; otherwise no change could be
        // saved under an unchanged code.
        QTest::newRow("Änderung behält eigenen Code") << "A1"
                                                      << "M"
                                                      << "HUBER"
                                                      << "Josef" << 1961 << 1 << int(P::Ok);
        // Person 2 takes the code of person 1. Leaving out the own row must not hide the clash
        // with a different one.
        QTest::newRow("Änderung auf fremden Code") << "A1"
                                                   << "W"
                                                   << "MAIER"
                                                   << "Anna" << 0 << 2 << int(P::Doppelt);
    }
    void pruefung()
    {
        QFETCH(QString, code);
        QFETCH(QString, geschlecht);
        QFETCH(QString, nachname);
        QFETCH(QString, vorname);
        QFETCH(int, jahrgang);
        QFETCH(int, id);
        QFETCH(int, expected);
        TTeilnehmerFixture f(8);
        AddVerein(1, "A1", "HUBER", "Josef", 1960);
        AddVerein(2, QVariant(), "MAIER", "Anna", QVariant());
        AddVerein(3, QVariant(), "BERG", "Eva", 0);
        TVereinPerson p;
        p.id = id;
        p.code = code;
        p.geschlecht = geschlecht;
        p.nachname = nachname;
        p.vorname = vorname;
        p.jahrgang = jahrgang;
        // Compared as int, the type of the expected column, so that the enum needs no registration
        // with the test library.
        QCOMPARE(int(PruefeVereinPerson(Stm(), p)), expected);
    }

    // Each expected text is seven characters wide, filled with spaces on the left: two before
    // "12,50", three before "3,25". "9999,99" fills the width exactly and stands for no points.
    void punkteText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Punkt") << "12.5"
                               << "  12,50";
        QTest::newRow("Komma") << "12,5"
                               << "  12,50";
        // A colon is taken as the decimal separator too, so 3:25 becomes 3,25 and is not read as
        // minutes and seconds.
        QTest::newRow("Doppelpunkt") << "3:25"
                                     << "   3,25";
        QTest::newRow("leer") << ""
                              << "9999,99";
        // Text that is no number falls back to "no points", just like an empty field; the part
        // before the second comma is not used.
        QTest::newRow("zwei Trenner") << "1,2,3"
                                      << "9999,99";
    }
    void punkteText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QCOMPARE(VereinPunkteBereinigt(typed), shown);
    }

    // The first person of an empty list gets id 1; no birth year is stored as 0, an empty street
    // as NULL; a change of a person deleted meanwhile is an error, not a silent success.
    void speichern()
    {
        TTeilnehmerFixture f(8);
        TVereinPerson p = NeueVereinPerson();
        p.geschlecht = QStringLiteral("W");
        p.nachname = QStringLiteral("MÜLLER");
        p.vorname = QStringLiteral("Anna");
        // Id 0 in a new person leads to an insert, and the return value is the id given to the
        // row.
        QCOMPARE(SpeichereVereinPerson(Stm(), p), 1);
        // The points 9999.99 and the association GER were not set by the test; they are the
        // defaults of a new person.
        QCOMPARE(
            DumpRows(Stm(), QStringLiteral("SELECT id, code, nachname, jahrgang, punkte, strasse, nvg FROM tblVerein")),
            QStringList{QStringLiteral("1|NULL|MÜLLER|0|9999.99|NULL|GER")});
        // With an id set, the same call changes the stored row and does not add one.
        p.id = 1;
        p.ort = QStringLiteral("Au");
        QCOMPARE(SpeichereVereinPerson(Stm(), p), 1);
        QCOMPARE(DbScalar(Stm(), QStringLiteral("SELECT ort FROM tblVerein WHERE id=1")).toString(),
                 QStringLiteral("Au"));
        LoescheVereinPerson(Stm(), 1);
        // The change now finds no row with id 1. It has to throw, since an update that touches
        // nothing is no error for the database itself.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, SpeichereVereinPerson(Stm(), p));
    }

    // A save the database refuses: logged and shown, nothing stored, the person and its changes
    // stay on screen.
    void speichernFehlschlag()
    {
        TTeilnehmerFixture f(8);
        // The trigger lets the insert fail inside SQLite while reading still works, so the frame
        // opens normally and the failure comes at the save.
        DbExec(Stm(),
               QStringLiteral("CREATE TRIGGER voll BEFORE INSERT ON tblVerein BEGIN "
                              "SELECT RAISE(ABORT, 'Platte voll'); END"));
        TFrameVerein fr(f.context());
        Show(fr);
        // A category is needed here: without one F2 stops before the database is reached, and the
        // trigger would never fire.
        fr.cbbGeschlecht->setCurrentIndex(1);
        Type(fr.edtNachname, QStringLiteral("neu"));
        Type(fr.edtVorname, QStringLiteral("max"));
        Key(fr, Qt::Key_F2);
        QCOMPARE(f.answers.messages.size(), 1);
        QVERIFY(f.answers.texts().first().startsWith(QStringLiteral("DB-Fehler [VListe.Save]: ")));
        QVERIFY(f.logText().contains(QStringLiteral("DB-Error (VListe.Save): ")));
        // The frame must still count as changed, so that closing or switching to another person
        // asks before the typed data is lost.
        QVERIFY(fr.FModified);
        QCOMPARE(fr.edtNachname->text(), QStringLiteral("NEU"));
        QCOMPARE(DbScalar(Stm(), QStringLiteral("SELECT COUNT(*) FROM tblVerein")).toInt(), 0);
        // The failed save must also have ended its transaction. One left open would hold the lock
        // and catch the next save.
        QVERIFY(!DbInTransaction(Stm()));
    }

    // Control characters pasted into a person's fields are not stored.
    void eingefuegteSteuerzeichen()
    {
        TTeilnehmerFixture f(8);
        TFrameVerein fr(f.context());
        Show(fr);
        fr.cbbGeschlecht->setCurrentIndex(1);
        // In "O\x1brt" the hex escape ends before the r, which is no hex digit, so the text is O,
        // Escape, r, t. "Ma\ax" holds the bell character between the two letters a and x.
        for (auto [e, text] : {std::pair{fr.edtNachname, "NEU\tER "}, std::pair{fr.edtVorname, "Ma\ax"},
                               std::pair{fr.edtVerein, " SC\r\nAu"}, std::pair{fr.edtOrt, "O\x1brt"}}) {
            e->clear();
            // Goes through the clipboard because pasted text arrives in one piece, with control
            // characters that single key strokes would not bring into the field.
            QApplication::clipboard()->setText(QString::fromLatin1(text));
            e->paste();
        }
        Key(fr, Qt::Key_F2);
        // Control characters vanish without a replacement: the line break in "SC\r\nAu" leaves
        // "SCAu" with no space. The spaces at the start of the club and the end of the name are
        // gone as well.
        QCOMPARE(DbScalar(Stm(),
                          QStringLiteral("SELECT nachname || '|' || vorname || '|' || verein || '|' || ort "
                                         "FROM tblVerein"))
                     .toString(),
                 QStringLiteral("NEUER|Max|SCAu|Ort"));
    }

    // A series of one club typed in: each save keeps club, association, postcode and town for
    // the next person, the field rules run as the fields are left, and participant entry's list
    // (kept in the cache) shows every person at once.
    void serieEinesVereinsEintippen()
    {
        TTeilnehmerFixture f(8);
        // Inserted before the frame is built, so that the association box can offer it as "OBB
        // (Oberbayern)", short name first and full name in brackets.
        DbExec(Stm(), QStringLiteral("INSERT INTO tblVG (id, abkz, vgname) VALUES (3, 'OBB', 'Oberbayern')"));
        TNamenslisteCache cache;
        const TNamenslisteArt lokal = NamenslisteFuer(8, false);
        // Loads the empty list into the cache before anything is saved. The later counts of 1 and
        // 2 prove that a save makes the cache read again; a first access after the saves would
        // prove nothing.
        QCOMPARE(cache.Liste(Stm(), lokal)->Anzahl(), 0);

        TFrameVerein fr(f.context());
        Show(fr);
        // An empty list opens in new entry. There is nothing to edit, export or clear, so these
        // three buttons are off.
        QVERIFY(fr.FNewEntry);
        QCOMPARE(fr.btnLoeschenEditieren->text(), QStringLiteral("Editieren (F11)"));
        QVERIFY(!fr.btnLoeschenEditieren->isEnabled());
        QVERIFY(!fr.btnExport->isEnabled());
        QVERIFY(!fr.btnDeleteAll->isEnabled());

        fr.cbbGeschlecht->setCurrentIndex(2);
        Type(fr.edtNachname, QStringLiteral("müller"));
        Type(fr.edtVorname, QStringLiteral("anna-maria"));
        Type(fr.edtVerein, QStringLiteral("sc hochfeld"));
        // findText gives -1 for a missing entry, which would leave the box without a selection;
        // the OBB expected in the stored row covers that case.
        fr.cbbNation->setCurrentIndex(fr.cbbNation->findText(QStringLiteral("OBB (Oberbayern)")));
        // A short year is completed to the latest one not in the future: with a current year
        // ending in 26, "5" becomes 2005; with one ending in 03 it would be 1905. The expected
        // value below is worked out the same way, so the test does not depend on the day it runs.
        Type(fr.edtJahrgang, QStringLiteral("5"));
        Type(fr.edtPlz, QStringLiteral("83000"));
        Type(fr.edtOrt, QStringLiteral("au"));
        Type(fr.edtStrasse, QStringLiteral("dorfweg 1"));
        fr.edtPunkte1->setFocus();
        fr.edtPunkte1->selectAll();
        // The x is refused while typing, leaving "12.5". The field is not left before F2, so the
        // save itself has to take over the points.
        QTest::keyClicks(fr.edtPunkte1, QStringLiteral("12.5x"));
        Key(fr, Qt::Key_F2);
        QCOMPARE(f.answers.texts(), QStringList());
        QCOMPARE(DumpRows(Stm(),
                          QStringLiteral("SELECT id, geschlecht, nachname, vorname, verein, nvg, jahrgang, "
                                         "punkte, strasse, plz, ort FROM tblVerein")),
                 QStringList{QStringLiteral("1|W|MÜLLER|Anna-Maria|SC Hochfeld|OBB|%1|12.5|Dorfweg 1|83000|Au")
                                 .arg(QDate::currentDate().year() % 100 >= 5 ? 2005 : 1905)});
        // Carried over for the next person of the club.
        QVERIFY(fr.FNewEntry);
        // The carried-over club, association, postcode and town do not count as a change;
        // otherwise closing right after a save would ask about lost input.
        QVERIFY(!fr.FModified);
        QCOMPARE(fr.edtVerein->text(), QStringLiteral("SC Hochfeld"));
        QCOMPARE(fr.cbbNation->currentText(), QStringLiteral("OBB (Oberbayern)"));
        QCOMPARE(fr.edtOrt->text(), QStringLiteral("Au"));
        QCOMPARE(fr.edtPlz->text(), QStringLiteral("83000"));
        for (QLineEdit *e : {fr.edtCode, fr.edtNachname, fr.edtVorname, fr.edtJahrgang, fr.edtStrasse})
            QCOMPARE(e->text(), QString());
        QCOMPARE(fr.edtPunkte1->text(), QStringLiteral("9999,99"));
        QCOMPARE(fr.cbbGeschlecht->currentIndex(), 0);
        QCOMPARE(cache.Liste(Stm(), lokal)->Anzahl(), 1);

        // The same person again is refused; without a category nothing is said at all.
        Type(fr.edtNachname, QStringLiteral("MÜLLER"));
        // The code field was emptied by the save, so this person is compared by names and year and
        // hits row 1.
        Type(fr.edtVorname, QStringLiteral("Anna-Maria"));
        Type(fr.edtJahrgang, QString::number(QDate::currentDate().year() % 100 >= 5 ? 2005 : 1905));
        Key(fr, Qt::Key_F2);
        QCOMPARE(f.answers.texts(), QStringList());
        // The missing category is shown just by moving the focus to its box. This check comes
        // before the one for duplicates, which would have brought a message.
        QCOMPARE(fr.focusWidget(), fr.cbbGeschlecht);
        fr.cbbGeschlecht->setCurrentIndex(2);
        Key(fr, Qt::Key_F2);
        QCOMPARE(
            f.answers.texts(),
            QStringList{QStringLiteral(
                "Person mit diesem Code bzw. Namen/Jahrgang/Klasse existiert bereits.\r\nSpeichern nicht möglich.")});
        // A refused save leaves the fields as they were. Changing the first name is enough to make
        // this a new person with the same surname, year and category.
        Type(fr.edtVorname, QStringLiteral("Eva"));
        Key(fr, Qt::Key_F2);
        QCOMPARE(DumpRows(Stm(), QStringLiteral("SELECT id, vorname, verein FROM tblVerein ORDER BY id")),
                 (QStringList{QStringLiteral("1|Anna-Maria|SC Hochfeld"), QStringLiteral("2|Eva|SC Hochfeld")}));
        QCOMPARE(cache.Liste(Stm(), lokal)->Anzahl(), 2);
        QCOMPARE(fr.FListe->rowCount(), 2);
    }

    // Points above "no points" are refused where the name-list import on the other PC would
    // refuse them: on leaving the field, on saving from it, and for points an older list stored.
    // The field shows the points before, selected, so that the next digits replace them.
    void punkteUeberDerGrenze_data()
    {
        QTest::addColumn<QString>("weg");     // Tab, F2 from the field, or F2 after another field
        QTest::addColumn<QString>("gezeigt"); // in the message
        QTest::addColumn<QString>("vorher");  // what the field shows again
        // "vorher" is the stored 12.5 in the field's own format, with the leading spaces.
        QTest::newRow("Feld verlassen") << "Tab"
                                        << "12345"
                                        << "  12,50";
        QTest::newRow("aus dem Feld speichern") << "F2"
                                                << "12345"
                                                << "  12,50";
        // The message shows the stored number formatted, not as typed. There are no valid earlier
        // points to return to, so the field falls back to "9999,99".
        QTest::newRow("gespeicherte Punkte") << "gespeichert"
                                             << "12345,00"
                                             << "9999,99";
    }
    void punkteUeberDerGrenze()
    {
        QFETCH(QString, weg);
        QFETCH(QString, gezeigt);
        QFETCH(QString, vorher);
        TTeilnehmerFixture f(8);
        AddVerein(1, "A1", "BERG", "Eva", 1990, "SC Au");
        const bool gespeichert = weg == QLatin1String("gespeichert");
        // Set by SQL before the frame opens, since the frame itself would refuse such points.
        if (gespeichert)
            DbExec(Stm(), QStringLiteral("UPDATE tblVerein SET punkte=12345"));
        TFrameVerein fr(f.context());
        Show(fr);
        QCOMPARE(fr.FPerson.id, 1);
        if (gespeichert) {
            // Changes and leaves a different field, so the points field is never touched and the
            // refusal can come from the save alone.
            Type(fr.edtOrt, QStringLiteral("Au"));
            Key(fr, Qt::Key_F2);
        } else {
            fr.edtPunkte1->setFocus();
            fr.edtPunkte1->selectAll();
            QTest::keyClicks(fr.edtPunkte1, QStringLiteral("12345"));
            // A real Tab moves the focus and triggers the check on leaving. F2 through Key leaves
            // the focus in the field, so there the save has to check.
            if (weg == QLatin1String("Tab"))
                QTest::keyClick(fr.edtPunkte1, Qt::Key_Tab);
            else
                Key(fr, Qt::Key_F2);
        }
        QCOMPARE(f.answers.texts(),
                 QStringList{QStringLiteral("Punkte: \"%1\" liegt nicht zwischen 0 und 9999,99.").arg(gezeigt)});
        // The refused save stores nothing at all: in the third case the typed town stays NULL too.
        QCOMPARE(DumpRows(Stm(), QStringLiteral("SELECT punkte, ort FROM tblVerein")),
                 QStringList{gespeichert ? QStringLiteral("12345|NULL") : QStringLiteral("12.5|NULL")});
        // The focus may come back a little later through the event loop, hence the waiting
        // comparison.
        QTRY_COMPARE(QApplication::focusWidget(), fr.edtPunkte1);
        QCOMPARE(fr.edtPunkte1->text(), vorher);
        // No selectAll here on purpose: "7,5" comes out alone only if the frame has left the old
        // points selected. Otherwise the digits would be added to them.
        QTest::keyClicks(fr.edtPunkte1, QStringLiteral("7,5"));
        QCOMPARE(fr.edtPunkte1->text(), QStringLiteral("7,5"));
        Key(fr, Qt::Key_F2);
        QCOMPARE(f.answers.texts().size(), 1);
        QCOMPARE(DumpRows(Stm(), QStringLiteral("SELECT punkte FROM tblVerein")), QStringList{QStringLiteral("7.5")});
    }

    // Editing a listed person and stepping to another with unsaved changes asks first; No keeps
    // the changes on screen. Deleting the last row shows the one before; deleting the only row
    // leaves an empty list in new entry.
    void aendernUndLoeschen()
    {
        TTeilnehmerFixture f(8);
        AddVerein(1, "A1", "BERG", "Eva", 1990, "SC Au");
        AddVerein(2, "A2", "HUBER", "Josef", 1960, "SC Au");
        TFrameVerein fr(f.context());
        CheckModel(fr.FListe);
        Show(fr);
        // Opened on the last row.
        QVERIFY(!fr.FNewEntry);
        // With persons in the list the frame starts by editing the last one, not in new entry.
        QCOMPARE(fr.FPerson.id, 2);
        QCOMPARE(fr.edtPunkte1->text(), QStringLiteral("  12,50"));
        QCOMPARE(fr.edtJahrgang->text(), QStringLiteral("1960"));

        Type(fr.edtOrt, QStringLiteral("x"));
        QVERIFY(fr.FModified);
        f.answers.messageAnswers << UserDialogs::No;
        fr.SelectRow(0);
        // Moving the selection and loading the person are two steps; the question comes before
        // person 1 replaces the changed person 2.
        fr.EditSelected();
        QCOMPARE(f.answers.texts().last(), QStringLiteral("Änderungen verwerfen?"));
        QCOMPARE(f.answers.messages.last().defaultButton, int(UserDialogs::No)); // Enter keeps the changes
        QCOMPARE(fr.FPerson.id, 2);
        QCOMPARE(fr.edtOrt->text(), QStringLiteral("X"));
        // The selection was moved to row 0, while person 2 stayed on screen. It is put back before
        // the save.
        fr.SelectRow(1);
        Key(fr, Qt::Key_F2);
        QCOMPARE(DbScalar(Stm(), QStringLiteral("SELECT ort FROM tblVerein WHERE id=2")).toString(),
                 QStringLiteral("X"));
        QCOMPARE(fr.FPerson.id, 2);

        f.answers.messageAnswers << UserDialogs::Yes;
        Key(fr, Qt::Key_F4);
        QCOMPARE(f.answers.texts().last(), QStringLiteral("Person wirklich löschen?"));
        QCOMPARE(f.answers.messages.last().defaultButton, int(UserDialogs::No)); // Enter keeps the person
        // Row 1 was the last one, so the selection falls back to row 0 and its person is loaded.
        QCOMPARE(fr.FListe->rowCount(), 1);
        QCOMPARE(fr.SelectedRow(), 0);
        QCOMPARE(fr.FPerson.id, 1);
        f.answers.messageAnswers << UserDialogs::Yes;
        Key(fr, Qt::Key_F4);
        QCOMPARE(fr.FListe->rowCount(), 0);
        QVERIFY(fr.FNewEntry);
        QCOMPARE(fr.btnLoeschenEditieren->text(), QStringLiteral("Editieren (F11)"));
        QVERIFY(!fr.btnLoeschenEditieren->isEnabled());
        QVERIFY(!fr.btnExport->isEnabled());
    }

    // As a new club office does it: twenty persons typed in, the list exported, imported into a
    // fresh program folder, then a club race's participants taken over.
    void zwanzigPersonenUmziehen()
    {
        // Stands outside the block below, so the exported file outlives the first fixture and its
        // folder.
        QTemporaryDir aussen;
        const QString zip = QDir(aussen.path()).filePath(QStringLiteral("TorvanaNamensliste.zip"));
        const QStringList namen = {"müller", "maier",  "öztürk", "huber", "gruber", "wagner", "bauer",
                                   "berger", "schön",  "weiß",   "fuchs", "lang",   "hofer",  "wolf",
                                   "jäger",  "krämer", "vogel",  "roth",  "sommer", "graf"};
        {
            // At the end of this block the frame goes first, then the fixture, in reverse order of
            // their declaration. The second fixture then starts with an empty list, like a fresh
            // program folder.
            TTeilnehmerFixture f(8);
            TFrameVerein fr(f.context());
            CheckModel(fr.FListe);
            Show(fr);
            for (int i = 0; i < namen.size(); ++i) {
                fr.cbbGeschlecht->setCurrentIndex(1 + i % 2);
                // The first ten persons get the codes v0 to v9. For the others Type sends no key,
                // and the field is empty because the save before cleared it.
                Type(fr.edtCode, i < 10 ? QStringLiteral("v%1").arg(i) : QString());
                Type(fr.edtNachname, namen[i]);
                Type(fr.edtVorname, i % 3 ? QStringLiteral("eva-maria") : QStringLiteral("jörg"));
                Type(fr.edtJahrgang, QString::number(1960 + i));
                // The club is typed once; the other nineteen persons get it because each save
                // carries it over.
                if (i == 0)
                    Type(fr.edtVerein, QStringLiteral("sc göß"));
                Key(fr, Qt::Key_F2);
            }
            QCOMPARE(f.answers.texts(), QStringList());
            QCOMPARE(fr.FListe->rowCount(), 20);
            f.answers.fileAnswers << zip;
            Key(fr, Qt::Key_F10);
            QCOMPARE(f.answers.fileRequests.last().caption, QStringLiteral("Lokale Namensliste exportieren"));
            QVERIFY(QFile::exists(zip));
        }

        TTeilnehmerFixture f(8);
        f.bewerb->typ = 8;
        TFrameVerein fr(f.context());
        Show(fr);
        QVERIFY(fr.btnLoadFromBewerb->isEnabled());
        f.answers.fileAnswers << zip;
        // The list is empty, so F11 leads to the import here and takes the queued file.
        Key(fr, Qt::Key_F11);
        QCOMPARE(f.answers.texts(), QStringList{QStringLiteral("Anzahl übernommener Datensätze: 20 von 20.")});
        QCOMPARE(fr.FListe->rowCount(), 20);
        // Counts the umlaut and the ß of the club as well: they must come through the file
        // unchanged in each of the twenty rows.
        QCOMPARE(DbScalar(Stm(), QStringLiteral("SELECT COUNT(*) FROM tblVerein WHERE verein='SC Göß'")).toInt(), 20);
        // "öztürk" has i = 2: code V2, year 1962, and 2 % 3 is not 0, so Eva-Maria. "weiß" has i =
        // 9: V9, 1969 and Jörg. The expected order puts Ö before W, which a comparison of raw
        // bytes would not do.
        QCOMPARE(DumpRows(Stm(),
                          QStringLiteral("SELECT code, nachname, vorname, jahrgang FROM tblVerein "
                                         "WHERE nachname IN ('ÖZTÜRK', 'WEIß') ORDER BY nachname")),
                 (QStringList{QStringLiteral("V2|ÖZTÜRK|Eva-Maria|1962"), QStringLiteral("V9|WEIß|Jörg|1969")}));

        // Known by code, known by names and year, by names alone (he takes the competition's year),
        // and a new person; the closing message counts them.
        f.exec(QStringLiteral("INSERT INTO tblTeilnehmer (id, code, sex, nachname, vorname, jahrgang, verein, pktedh) "
                              "VALUES (1, 'V0', 'M', 'MÜLLER', 'Jörg', 1960, 'SC Neu', 10),"
                              "(2, NULL, 'W', 'WEIß', 'Jörg', 1969, NULL, 20),"
                              "(3, NULL, 'M', 'GRAF', 'Eva-Maria', 2001, NULL, 30),"
                              "(4, 'N1', 'W', 'NEU', 'Nina', 2010, 'SC Neu', 40)"));
        f.answers.messageAnswers << UserDialogs::Yes;
        Key(fr, Qt::Key_F12);
        // The import before has left its own message in the list, so just the last two texts are
        // compared: the question and the closing count.
        QCOMPARE(f.answers.texts().mid(f.answers.texts().size() - 2),
                 (QStringList{QStringLiteral("Wirklich aktuelle Bewerbsteilnehmer in lokale Namensliste importieren?"),
                              QStringLiteral("Anzahl übernommener Datensätze: 4 von 4.\r\n"
                                             "Davon 1 nur am Namen erkannt und mit neuem Jahrgang gespeichert.")}));
        // Three of the four participants change a listed person and one is added: 20 + 1 = 21.
        QCOMPARE(fr.FListe->rowCount(), 21);
        // A participant's club replaces the listed one, as with MÜLLER, but a missing club keeps
        // it, as with WEIß and GRAF. GRAF was typed with 1979 (1960 + 19) and takes 2001 from the
        // race. The points are replaced for each of them.
        QCOMPARE(
            DumpRows(Stm(),
                     QStringLiteral("SELECT nachname, verein, jahrgang, punkte FROM tblVerein "
                                    "WHERE nachname IN ('MÜLLER','WEIß','GRAF','NEU') ORDER BY nachname, jahrgang")),
            (QStringList{QStringLiteral("GRAF|SC Göß|2001|30"), QStringLiteral("MÜLLER|SC Neu|1960|10"),
                         QStringLiteral("NEU|SC Neu|2010|40"), QStringLiteral("WEIß|SC Göß|1969|20")}));
    }

    // A file that is no name list, picked in the frame: one clear message, the list unchanged.
    void importOhneNamensliste_data()
    {
        // Bytes starting with "zip:" are packed into a real archive by the test, without that
        // mark; others are written to the file as they are. An empty message means that the exact
        // text is not compared, just that it starts with the file's path.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("kein Zip") << QByteArray("nachname\tvorname\r\nA\ta\r\n") << QString();
        QTest::newRow("anderes Format") << QByteArray("zip:Stnr;Name\r\n1;A\r\n")
                                        << QStringLiteral("Es wurden keine geeigneten Daten zum Importieren gefunden.");
        QTest::newRow("Namensliste mit Semikolon")
            << QByteArray("zip:Code;Nachname;Vorname\r\nA2;BERG;Ida\r\n")
            << QStringLiteral("Die Spalten der Datei sind durch \";\" getrennt; eine Namensliste muss sie durch "
                              "Tabulatoren trennen.\r\nBitte die Datei als Text (Tabstopp-getrennt) speichern.");
    }
    void importOhneNamensliste()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        TTeilnehmerFixture f(8);
        AddVerein(1, "A1", "BERG", "Eva", 1990);
        const QString path = f.dir.file(QStringLiteral("liste.zip"));
        if (bytes.startsWith("zip:")) {
            Zip::TZipWriter w;
            QVERIFY(w.Open(path));
            QVERIFY(w.AddData(QStringLiteral("liste.txt"), bytes.mid(4)));
            // The archive has to be finished before the frame reads it.
            QVERIFY(w.Commit());
        } else {
            QVERIFY(WriteFile(path, bytes));
        }
        // Taken before the import, so that a changed value is noticed as well as a changed number
        // of rows.
        const QStringList before = DumpTable(Stm(), QStringLiteral("tblVerein"));
        TFrameVerein fr(f.context());
        f.answers.fileAnswers << path;
        fr.btnImportClick();
        QCOMPARE(f.answers.messages.size(), 1);
        if (message.isEmpty())
            QVERIFY(f.answers.texts().first().startsWith(QDir::toNativeSeparators(path)));
        else
            QCOMPARE(f.answers.texts().first(), message);
        QCOMPARE(DumpTable(Stm(), QStringLiteral("tblVerein")), before);
        QCOMPARE(fr.FListe->rowCount(), 1);
    }

    // Letters the file's code page lacks are named before the file is written; the others are not.
    void exportNenntFremdzeichen()
    {
        TTeilnehmerFixture f(8);
        // ü and ö are in Windows-1252, so this person must not appear in the message.
        AddVerein(1, "A1", QStringLiteral("MÜLLER"), QStringLiteral("Jörg"), 1990);
        AddVerein(2, QVariant(), QStringLiteral("DVOŘÁK"), QStringLiteral("Jiří"), 1991);
        // Her names can be written, but the ň in the club cannot: the message names the person
        // whichever field is affected.
        AddVerein(3, QVariant(), QStringLiteral("BERG"), QStringLiteral("Eva"), 1992, QStringLiteral("SK Plzeň"));
        TFrameVerein fr(f.context());
        Show(fr);
        QVERIFY(fr.btnExport->isEnabled());
        const QString zip = f.dir.file(QStringLiteral("liste.zip"));
        f.answers.fileAnswers << zip;
        fr.btnExportClick();
        // BERG (id 3) stands before DVOŘÁK (id 2): the message goes by name and not by id.
        QCOMPARE(f.answers.texts(),
                 QStringList{QStringLiteral("Diese Einträge haben Zeichen außerhalb von Windows-1252; in der Datei "
                                            "steht dafür \"?\":\r\nBERG Eva\r\nDVOŘÁK Jiří")});
        QString text;
        QVERIFY(LeseNamenslisteZip(zip, text));
        // Just the Ř is lost; Á and í exist in Windows-1252 and stay. One letter becomes one "?".
        QVERIFY(text.contains(QStringLiteral("DVO?ÁK\tJi?í")));
    }

    // Export and import start in the data folder of the settings the frame was handed, not in
    // whatever the program's copy holds.
    void dateiauswahlImDatenordnerDesKontexts()
    {
        TTeilnehmerFixture f(8);
        AddVerein(1, "A1", "BERG", "Eva", 1990);
        // The frame gets a pointer to this copy, so it is declared before the frame and thus
        // outlives it.
        TSettings eigene = Settings;
        eigene.DataDir = f.dir.file(QStringLiteral("anderer Ordner"));
        TFrameContext c = f.context();
        c.settings = &eigene;
        TFrameVerein fr(c);
        Show(fr);
        // No file answer is queued for the two calls; the test needs just the recorded requests
        // and the folder they start in.
        fr.btnExportClick();
        fr.btnImportClick();
        QCOMPARE(f.answers.fileRequests.size(), 2);
        for (const UserDialogs::FileRequest &req : f.answers.fileRequests)
            QCOMPARE(req.directory, eigene.DataDir);
    }

    // Clearing the whole list asks with No preselected; closing with changes asks "Wirklich
    // abbrechen?" and No keeps the frame and its changes.
    void listeLoeschenUndSchliessen()
    {
        TTeilnehmerFixture f(8);
        AddVerein(1, "A1", "BERG", "Eva", 1990);
        TFrameVerein fr(f.context());
        Show(fr);
        f.answers.messageAnswers << UserDialogs::No;
        // With Ctrl, F4 is meant for the whole list; without it, for the selected person.
        Key(fr, Qt::Key_F4, Qt::ControlModifier);
        QCOMPARE(f.answers.messages.last().defaultButton, int(UserDialogs::No));
        QCOMPARE(f.answers.texts().last(), QStringLiteral("Wirklich die lokale Namensliste löschen?"));
        QCOMPARE(DbScalar(Stm(), QStringLiteral("SELECT COUNT(*) FROM tblVerein")).toInt(), 1);
        f.answers.messageAnswers << UserDialogs::Yes;
        Key(fr, Qt::Key_F4, Qt::ControlModifier);
        QCOMPARE(DbScalar(Stm(), QStringLiteral("SELECT COUNT(*) FROM tblVerein")).toInt(), 0);
        QVERIFY(fr.FNewEntry);

        // One field left with text is enough for the frame to count as changed, so Escape has to
        // ask.
        Type(fr.edtNachname, QStringLiteral("neu"));
        f.answers.messageAnswers << UserDialogs::No;
        Key(fr, Qt::Key_Escape);
        QCOMPARE(f.answers.texts().last(), QStringLiteral("Wirklich abbrechen?"));
        // The running timer shows that the frame has not closed itself down after the No.
        QVERIFY(fr.Timer1->isActive());
        QCOMPARE(fr.edtNachname->text(), QStringLiteral("NEU"));
    }
};

// Creates the QApplication that the widgets and the clipboard need, then runs the slots. The moc
// output is included after it because the class with Q_OBJECT is declared in this source file and
// not in a header.
QTEST_MAIN(TestVereinsliste)
#include "tst_vereinsliste.moc"
