// The competition parameters frame: the rules of its fields, typing into the masked edits, and
// saving and discarding against real competition files.
#include "core/BefehlsKontext.h"
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "core/Settings.h"
#include "core/TimeUtils.h"
#include "core/ui/BewerbFrame.h"
#include "core/ui/Main.h"

#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include <memory>

using namespace BewerbParameter;

namespace {

using Ticks = std::array<bool, DisziplinCount>;

// Builds the tick array for a list of codes such as "SL PS". A code's position in DisziplinKuerzel
// is its index, so a code used here has to be in that list: std::find returns end() otherwise, and
// the index would lie behind the last entry.
Ticks ticks(const QString &codes)
{
    Ticks t{};
    // SkipEmptyParts makes "" a list of no codes, which is what the "none" row needs. Without it
    // one empty code would be looked up.
    for (const QString &c : codes.split(u' ', Qt::SkipEmptyParts))
        t[std::find(DisziplinKuerzel.begin(), DisziplinKuerzel.end(), c) - DisziplinKuerzel.begin()] = true;
    return t;
}

// Gives an empty string when the file cannot be opened, so a missing and an empty file look alike.
// Callers therefore compare with text they expect to find.
QString FileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Reads one value from the file through a database scope of its own, so a test checks what was
// stored and not the record the frame holds in memory.
QVariant ScalarOn(const QString &path, const QString &sql)
{
    TScopedDatabase s(path, true);
    return DbScalar(s.db(), sql);
}

// Changes a stored file behind the frame's back, for rows that the frame itself has no way to
// enter.
void ExecOn(const QString &path, const QString &sql)
{
    TScopedDatabase s(path, false);
    DbExec(s.db(), sql);
}

// The receivers of the application's focusChanged signal (receivers() is protected).
struct FocusReceivers : QObject {
    // Naming the protected member through a derived class is allowed and yields a plain QObject
    // member pointer, which can then be called on qApp although that is no FocusReceivers. The
    // parameter list in SIGNAL has to match the signal's signature, or the count is 0.
    static int count() { return (qApp->*(&FocusReceivers::receivers))(SIGNAL(focusChanged(QWidget *, QWidget *))); }
};

// Counts the focus receivers when it is freed with the frame's controls.
class CountWhenFreed : public QObject {
public:
    // The parent owns the object. Made as a child of the frame, it dies when the frame's children
    // are deleted, which is after the body of the frame's own destructor has run.
    CountWhenFreed(QObject *parent, int *out) : QObject(parent), m_out(out) { }
    ~CountWhenFreed() override { *m_out = FocusReceivers::count(); }

private:
    // Points to a variable of the test, which must outlive the frame that frees this object.
    int *m_out;
};

} // namespace

// The tests fall into two groups. The first calls the rules as free functions and needs no frame;
// the second drives a TFrameBewerb inside the main window with focus changes, key strokes and
// prepared dialog answers. Each test starts from a fresh environment, main window and empty
// Bewerb, so none depends on files or records left by another.
class TestBewerbFrame : public QObject {
    Q_OBJECT

private:
    // Built once for the whole run and handed to each new environment.
    std::unique_ptr<CompetitionTemplates> m_templates;
    // Replaced for each test. It gives the test its directory, its log and the answers that
    // dialogs receive, and it records the messages shown.
    std::unique_ptr<TempCompetitionEnv> m_env;

    // A new record in the main window's parameters frame, the window shown and active.
    TFrameBewerb *newFrame(bool nennliste, int typ)
    {
        // The window has to be active before the frame is used, because the rules for entering and
        // leaving a field hang on focus changes, and an inactive window has no focus widget. If
        // activation times out the result is null, which callers check with QVERIFY.
        MainForm->show();
        if (!QTest::qWaitForWindowActive(MainForm))
            return nullptr;
        // The cast holds because the factory passed here creates a TFrameBewerb. The record goes
        // along as a unique_ptr, so HostFrame takes over its ownership; tests reach it through
        // Record().
        return static_cast<TFrameBewerb *>(
            MainForm->HostFrame([](const TFrameContext &c) { return new TFrameBewerb(c); },
                                std::make_unique<TBewerb>(nennliste, quint8(typ))));
    }

    // The open competition, edited in the frame as the edit command does.
    TFrameBewerb *editFrame()
    {
        MainForm->show();
        if (!QTest::qWaitForWindowActive(MainForm))
            return nullptr;
        // No record is passed here, in contrast to newFrame: the competition to edit is the global
        // Bewerb, which openStored must have set before.
        return static_cast<TFrameBewerb *>(
            MainForm->HostFrame([](const TFrameContext &c) { return new TFrameBewerb(c); }));
    }

    // A stored competition of the type, made open.
    void openStored(int typ, const QString &name)
    {
        // Discipline 3 is made complete with a number that suits the type, so the frame can save
        // the competition again without further input. FIS types get a whole number. Types 2, 4
        // and 6 have just their four digits replaced, so that "0000DSHS" becomes "4711DSHS" and
        // the letters stay. Other types keep the number they were created with.
        auto b = std::make_unique<TBewerb>(false, quint8(typ));
        b->bname = name;
        b->disziplin[3].aktiv = true;
        b->disziplin[3].bewerbsbezeichnung = QStringLiteral("Slalom");
        if (typ <= 1)
            b->disziplin[3].bewerbsnummer = QStringLiteral("GER0012.005");
        else if (typ == 2 || typ == 4 || typ == 6)
            b->disziplin[3].bewerbsnummer.replace(0, 4, QStringLiteral("4711"));
        // The file has to exist before the record becomes the open one, since the tests go on to
        // read and change it through Bewerb->datei.
        b->WriteData(CurrentBefehlsKontext());
        // Ownership passes to the global pointer; cleanup() deletes it.
        Bewerb = b.release();
        // Set by hand because no frame was closed here that would have made the window change its
        // mode.
        MainForm->FMode = ModeBewerb;
    }

    // Moves the focus from one field to the other so that the rule for leaving the first one runs.
    // Focusing it first makes sure there is something to leave, and processEvents lets work queued
    // by the change finish before the caller compares.
    static void leave(QWidget *from, QWidget *to)
    {
        from->setFocus();
        to->setFocus();
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The list matches the types under which the tests save. The type 3 record of the "points"
        // scene has turned into type 2 by the time it is written.
        m_templates = std::make_unique<CompetitionTemplates>(QList<int>{0, 2, 8});
        QVERIFY(m_templates->isValid());
    }

    void init()
    {
        m_env = std::make_unique<TempCompetitionEnv>(*m_templates);
        QVERIFY(m_env->isValid());
        // The file has to be there before a frame fills its nation box. The lines are out of order
        // on purpose, so that the check for a sorted box proves something, and the umlaut is UTF-8
        // here while countriesInEitherEncoding uses the single-byte form.
        QFile countries(ProgramFile(QStringLiteral("countries.txt")));
        QVERIFY(countries.open(QIODevice::WriteOnly));
        countries.write("SUI Schweiz\r\nAUT \xC3\x96sterreich\r\nGER Deutschland\r\n");
        countries.close();
        // The captions and messages compared below are German, so the language is fixed before the
        // main window is built.
        LanguageId = 1031;
        Bewerb = nullptr;
        MainForm = new TMainForm;
        // With the timer stopped, a frame that has asked to be closed stays in place and can be
        // examined. Tests that need the next step call Timer1Timer() themselves.
        MainForm->Timer1->stop();
    }

    void cleanup()
    {
        // The window goes first, together with a frame still hosted in it, while the record and
        // the files they work with still exist.
        delete MainForm;
        delete Bewerb;
        // The pointer is global, so it must not keep the address of the deleted record.
        Bewerb = nullptr;
        // Last, because the objects deleted above may still have the environment's files in use.
        m_env.reset();
    }

    // --- the rules ---------------------------------------------------------------------------

    void numberRules_data()
    {
        // "entered" is the text after entering the field and "left" the text after leaving it.
        // Both start from "typed", so "left" does not build on "entered". "empty" says whether the
        // number counts as not filled in.
        QTest::addColumn<int>("typ");
        QTest::addColumn<QString>("nation");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("left");
        QTest::addColumn<bool>("empty");
        // The two number parts are read as numbers and padded on the left: "  12" becomes 0012 and
        // " 5 " becomes 005. Filling blanks in place would have given 050.
        QTest::newRow("FIS gaps") << 0 << "GER Deutschland"
                                  << "GER  12. 5 "
                                  << "GER  12. 5 "
                                  << "GER0012.005" << false;
        QTest::newRow("FIS zeros") << 1 << "GER Deutschland"
                                   << "GER0000.000"
                                   << "GER0000.000"
                                   << "GER0000.000" << true;
        // Entering puts the first three letters of the nation in front. Leaving starts from the
        // blank text again, so it fills the digits and leaves the letters blank.
        QTest::newRow("FIS blank takes nation") << 0 << "AUT Österreich"
                                                << "       .   "
                                                << "AUT    .   "
                                                << "   0000.000" << true;
        // The same text as in the row before, but without a nation it does not count as an
        // unfilled number. This is what lets such a competition be saved.
        QTest::newRow("FIS blank without nation") << 0 << ""
                                                  << "       .   "
                                                  << "       .   "
                                                  << "   0000.000" << false;
        // "ab12" and "x7 " are no numbers and become zeros, while the letters SUI stay. The text
        // as typed still does not count as empty.
        QTest::newRow("FIS no number part") << 0 << "GER Deutschland"
                                            << "SUIab12.x7 "
                                            << "SUIab12.x7 "
                                            << "SUI0000.000" << false;
        // Here a gap is filled where it stands, unlike in the FIS number: "12 3" becomes 1203, not
        // 0123.
        QTest::newRow("association gaps") << 2 << ""
                                          << "12 3DAHA"
                                          << "12 3DAHA"
                                          << "1203DAHA" << false;
        // For association numbers the zeros appear on entering already, and four zeros count as
        // unfilled just as four blanks do.
        QTest::newRow("association blank") << 4 << ""
                                           << "    MRBR"
                                           << "0000MRBR"
                                           << "0000MRBR" << true;
        QTest::newRow("association zeros") << 6 << ""
                                           << "0000MSBS"
                                           << "0000MSBS"
                                           << "0000MSBS" << true;
        // Types without points have free text that is left as it is, yet four leading zeros still
        // mark it as unfilled.
        QTest::newRow("without points") << 3 << ""
                                        << "0000xyz"
                                        << "0000xyz"
                                        << "0000xyz" << true;
        // No text at all is accepted for these types; it is the zeros that count as unfilled.
        QTest::newRow("without points, empty") << 5 << ""
                                               << ""
                                               << ""
                                               << "" << false;
        // A club race has no such rule, so even four zeros are a number.
        QTest::newRow("club") << 8 << ""
                              << "0000"
                              << "0000"
                              << "0000" << false;
    }

    void numberRules()
    {
        QFETCH(int, typ);
        QFETCH(QString, nation);
        QFETCH(QString, typed);
        QFETCH(QString, entered);
        QCOMPARE(EnterBewerbsnummer(typ, typed, nation), entered);
        QFETCH(QString, left);
        // Called with "typed" again and not with the result of EnterBewerbsnummer, so each rule is
        // tested alone.
        QCOMPARE(NormalizeBewerbsnummer(typ, typed), left);
        QFETCH(bool, empty);
        QCOMPARE(NumberIsEmpty(typ, !nation.isEmpty(), typed), empty);
    }

    void masks()
    {
        TBewerb fis(false, 0);
        // The leading > turns letters into capitals, and the part after the semicolon is the
        // character shown for a blank.
        QCOMPARE(NumberMask(fis, 0), QStringLiteral(">aaa0000.000;_"));
        TBewerb verband(false, 2);
        // D, A and H have a meaning of their own in a Qt input mask. The backslashes make them
        // fixed letters, so "0000DAHA" has four places to type in and an ending that cannot be
        // changed.
        QCOMPARE(NumberMask(verband, 0), QStringLiteral("0000\\D\\A\\H\\A;_"));
        // Without a stored number there are no letters to fix, and the mask shrinks to the four
        // digits.
        verband.disziplin[1].bewerbsnummer.clear(); // NULL in the file
        QCOMPARE(NumberMask(verband, 1), QStringLiteral("0000;_"));
        // An empty mask means free text, as for types without points and for club races.
        QCOMPARE(NumberMask(TBewerb(false, 3), 0), QString());
        QCOMPARE(NumberMask(TBewerb(true, 8), 0), QString());
    }

    void typedCharacters_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("typ");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept"); // what each character became; '#' = refused
        // Umlauts, ß, digits, blank, plus, minus and point pass; the slash, é and the underscore
        // are refused.
        QTest::newRow("name") << "name" << 2 << "Aä+-. 9ß/é_"
                              << "Aä+-. 9ß###";
        // Comma, colon and semicolon all become the point between the number parts, so a user need
        // not hit the exact key.
        QTest::newRow("FIS number") << "number" << 0 << "G,:;/?x"
                                    << "G...##x";
        // No replacement here: the comma stays a comma, because association numbers have no point.
        QTest::newRow("association number") << "number" << 2 << "1,*\""
                                            << "1,##";
        QTest::newRow("designation") << "designation" << 2 << "Lauf:1|\\"
                                     << "Lauf#1##";
        QTest::newRow("date") << "date" << 2 << "1,2:3;4"
                              << "1.2.3.4";
        QTest::newRow("height") << "height" << 2 << "1a2,"
                                << "1#2#";
    }

    void typedCharacters()
    {
        QFETCH(QString, field);
        QFETCH(int, typ);
        QFETCH(QString, typed);
        QString got;
        for (QChar c : typed) {
            QChar out;
            if (field == QLatin1String("name"))
                out = NameKey(c);
            else if (field == QLatin1String("number"))
                out = NumberKey(typ, c);
            else if (field == QLatin1String("designation"))
                out = DesignationKey(c);
            else if (field == QLatin1String("date"))
                out = DateKey(c);
            else
                out = DigitKey(c);
            // A null character means the key is refused. Writing '#' for it keeps the result as
            // long as the input, so both can be compared place by place.
            got += out.isNull() ? QChar(u'#') : out;
        }
        QFETCH(QString, kept);
        QCOMPARE(got, kept);
    }

    void leavingFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("focusStays");
        // Today is 20.11.2026: the season is already the next one.
        QTest::newRow("season empty") << "season"
                                      << "    "
                                      << "2027" << false;
        // Two digits are taken as a year of this century: 25 becomes 2025.
        QTest::newRow("season two digits") << "season"
                                           << "25  "
                                           << "2025" << false;
        // Zero is treated like no entry and gives the current season.
        QTest::newRow("season zero") << "season"
                                     << "0   "
                                     << "2027" << false;
        // Three digits are not completed. They are set to the right of the four places, which
        // gives a leading blank.
        QTest::newRow("season three digits") << "season"
                                             << "999 "
                                             << " 999" << false;
        // A missing height is raised to 10 like one that is too small, and the field asks to keep
        // the focus so that the user sees the change.
        QTest::newRow("height empty") << "height"
                                      << ""
                                      << "10" << true;
        QTest::newRow("height small") << "height"
                                      << "7"
                                      << "10" << true;
        QTest::newRow("height") << "height"
                                << "25"
                                << "25" << false;
        // Blanks at both ends go, and '#' and '!' are dropped without a gap, while the blank
        // between the words stays.
        QTest::newRow("name") << "name"
                              << "  Winter#lauf 2026! "
                              << "Winterlauf 2026" << false;
    }

    void leavingFields()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        // Just the height rule can set this; the season and name rows expect it to stay false.
        bool stays = false;
        QString got;
        // The date is fixed, so the expected seasons do not depend on the day the test is run.
        if (field == QLatin1String("season"))
            got = NormalizeSaison(typed, DateToDateTime(QDate(2026, 11, 20)));
        else if (field == QLatin1String("height"))
            got = NormalizeBildhoehe(typed, stays);
        else
            got = CleanName(typed);
        QFETCH(QString, shown);
        QCOMPARE(got, shown);
        QFETCH(bool, focusStays);
        QCOMPARE(stays, focusStays);
    }

    void disciplineChecks_data()
    {
        QTest::addColumn<QString>("ticked");
        QTest::addColumn<QString>("enabled");
        QTest::newRow("none") << ""
                              << "DH SG GS SL KS PS";
        // KS excludes the other disciplines but stays enabled itself, as it could not be unticked
        // otherwise. The same holds for PS below.
        QTest::newRow("K.O. alone") << "KS"
                                    << "KS";
        // PS goes together with SL and with nothing else.
        QTest::newRow("Nordic Blading") << "PS"
                                        << "SL PS";
        // SL alone rules out KS but still leaves PS open.
        QTest::newRow("slalom") << "SL"
                                << "DH SG GS SL PS";
        QTest::newRow("slalom and Nordic Blading") << "SL PS"
                                                   << "SL PS";
        // A ticked discipline other than SL rules out both KS and PS.
        QTest::newRow("speed") << "DH SG"
                               << "DH SG GS SL";
    }

    void disciplineChecks()
    {
        QFETCH(QString, ticked);
        QFETCH(QString, enabled);
        QCOMPARE(EnabledDisciplines(ticks(ticked)), ticks(enabled));
    }

    void saveButton_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("typ");
        QTest::addColumn<bool>("nation");
        QTest::addColumn<QString>("designation");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("complete") << "Lauf" << 0 << true << "Slalom"
                                  << "GER0012.005" << true;
        QTest::newRow("no name") << "" << 0 << true << "Slalom"
                                 << "GER0012.005" << false;
        // A designation made of blanks counts as missing.
        QTest::newRow("blank designation") << "Lauf" << 8 << false << "   "
                                           << "" << false;
        QTest::newRow("FIS zero number") << "Lauf" << 0 << true << "Slalom"
                                         << "GER0000.000" << false;
        QTest::newRow("FIS blank number") << "Lauf" << 1 << true << "Slalom"
                                          << "       .   " << false;
        // The counterpart of "FIS blank number": without a nation the blank number does not block
        // saving.
        QTest::newRow("FIS without nation") << "Lauf" << 0 << false << "Slalom"
                                            << "       .   " << true;
        QTest::newRow("no points, zeros") << "Lauf" << 3 << false << "Slalom"
                                          << "0000xyz" << false;
        // Free text passes as long as it does not begin with the four zeros of the row before.
        QTest::newRow("no points, free") << "Lauf" << 3 << false << "Slalom"
                                         << "4711" << true;
        QTest::newRow("association blank digits") << "Lauf" << 2 << false << "Slalom"
                                                  << "    DSHS" << false;
        QTest::newRow("club without number") << "Lauf" << 10 << false << "Rodeln"
                                             << "" << true;
    }

    void saveButton()
    {
        SaveInput in;
        QFETCH(QString, name);
        in.name = name;
        QFETCH(int, typ);
        in.typ = typ;
        QFETCH(bool, nation);
        in.nationChosen = nation;
        // One discipline is filled in. The other five stay unticked with empty fields, so the rows
        // also show that unticked disciplines do not block saving.
        in.ticked[3] = true;
        QFETCH(QString, designation);
        in.designation[3] = designation;
        QFETCH(QString, number);
        in.number[3] = number;
        QFETCH(bool, enabled);
        QCOMPARE(SaveAllowed(in), enabled);
        // With the last tick gone, saving is refused whatever the row expected before.
        in.ticked[3] = false;
        QVERIFY(!SaveAllowed(in)); // no discipline at all
    }

    void typeByPointsAndRepair()
    {
        // The types 2 to 7 form pairs, the even one with points and the odd one without: 3 with
        // points becomes 2, and 4 without points becomes 5. A type that already fits, and a type
        // outside the pairs, stays as it is.
        QCOMPARE(TypeByPoints(3, true), 2);
        QCOMPARE(TypeByPoints(7, true), 6);
        QCOMPARE(TypeByPoints(4, false), 5);
        QCOMPARE(TypeByPoints(2, true), 2);
        QCOMPARE(TypeByPoints(0, false), 0);
        QCOMPARE(TypeByPoints(10, false), 10);

        TBewerb b(false, 3);
        // Changing the type after construction leaves numbers made for type 3 in a type 2 record,
        // which is the state the repair is for.
        b.typ = 2;
        b.disziplin[0].bewerbsnummer = QStringLiteral("1203DAHA");
        // A number that already has its letters is kept; the others get zeros and the letters of
        // their discipline. The result is true because something was changed.
        QVERIFY(RepairBewerbsnummern(b));
        QCOMPARE(b.disziplin[0].bewerbsnummer, QStringLiteral("1203DAHA"));
        QCOMPARE(b.disziplin[1].bewerbsnummer, QStringLiteral("0000DGHG"));
        // A second run finds nothing left to do, so it reports false.
        QVERIFY(!RepairBewerbsnummern(b));
        TBewerb s(true, 4);
        s.disziplin[3].bewerbsnummer.clear();
        QVERIFY(RepairBewerbsnummern(s));
        QCOMPARE(s.disziplin[3].bewerbsnummer, QStringLiteral("0000MSBS"));
        // FIS numbers have no fixed letters, so the repair leaves even a cleared one alone.
        TBewerb fis(false, 0);
        fis.disziplin[0].bewerbsnummer.clear();
        QVERIFY(!RepairBewerbsnummern(fis));
    }

    void countriesInEitherEncoding()
    {
        const QString path = m_env->dir().file(QStringLiteral("c.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The byte D6 is Ö in Latin-1 and no valid UTF-8 at this place, so the reader has to fall
        // back. The blank line is skipped, and the last line counts without a line end.
        f.write("AUT \xD6sterreich\r\n\r\nGER Deutschland");
        f.close();
        QCOMPARE(ReadCountries(path),
                 (QStringList{QStringLiteral("AUT Österreich"), QStringLiteral("GER Deutschland")}));
        QVERIFY(ReadCountries(m_env->dir().file(QStringLiteral("fehlt.txt"))).isEmpty());
    }

    // --- the frame ---------------------------------------------------------------------------

    void typingIntoMaskedNumbers()
    {
        TFrameBewerb *fr = newFrame(false, 0);
        QVERIFY(fr);
        QCOMPARE(MainForm->FMode, quint8(ModeBewerbsparameter));
        QCOMPARE(fr->cbbNation->count(), 3);
        QCOMPARE(fr->cbbNation->itemText(0), QStringLiteral("AUT Österreich")); // sorted
        QCOMPARE(fr->cbbNation->currentText().left(3), QStringLiteral("GER"));  // the record's nation
        // Ticked before the field is used: a discipline's fields appear with its tick, and a
        // hidden widget does not get the focus until it is shown.
        fr->chkDisziplin[3]->setChecked(true);
        QLineEdit *e = fr->edtBewerbsnummer[3];
        e->setFocus();
        QCoreApplication::processEvents();
        // Entering a blank number fills in the nation.
        QCOMPARE(TFrameBewerb::EditText(e), QStringLiteral("GER    .   "));
        // Typing replaces the whole text. The mask turns "ger" into capitals, the two blanks keep
        // their places, and the comma is taken as the point, so " 5" lands in the second part.
        e->selectAll();
        QTest::keyClicks(e, QStringLiteral("ger  12,"));
        QTest::keyClicks(e, QStringLiteral(" 5"));
        // EditText is compared rather than text(), because QLineEdit::text() leaves out the blanks
        // of a masked field.
        QCOMPARE(TFrameBewerb::EditText(e), QStringLiteral("GER  12. 5 "));
        fr->edtBewerbsbezeichnung[3]->setFocus();
        QCoreApplication::processEvents();
        // Leaving the field applies NormalizeBewerbsnummer.
        QCOMPARE(TFrameBewerb::EditText(e), QStringLiteral("GER0012.005"));
        // Beside the numbers the frame says where the TD's number goes.
        QVERIFY(!fr->lblTdNummer->isHidden());
        QVERIFY(fr->lblTdNummer->text().contains(QStringLiteral("steht die TD-Nummer")));

        // Association numbers keep their letters.
        MainForm->FreeFrame();
        // The old frame and its edits are gone, so both fr and e have to be set again.
        fr = newFrame(false, 2);
        QVERIFY(fr);
        fr->chkDisziplin[0]->setChecked(true);
        e = fr->edtBewerbsnummer[0];
        // Before the field is entered the digits show as blanks; the zeros come with the focus, as
        // checked below.
        QCOMPARE(TFrameBewerb::EditText(e), QStringLiteral("    DAHA"));
        fr->edtOrt->setFocus();
        QTest::keyClicks(fr->edtOrt, QStringLiteral("  Oberstdorf "));
        e->setFocus();
        QCoreApplication::processEvents();
        QCOMPARE(fr->edtOrt->text(), QStringLiteral("Oberstdorf"));
        QCOMPARE(TFrameBewerb::EditText(e), QStringLiteral("0000DAHA"));
        // The cursor has to be at the first digit, because typing in a masked field overwrites
        // from where it stands.
        e->home(false);
        QTest::keyClicks(e, QStringLiteral("12 3"));
        QCOMPARE(TFrameBewerb::EditText(e), QStringLiteral("12 3DAHA"));
        fr->edtSaison->setFocus();
        QCoreApplication::processEvents();
        QCOMPARE(TFrameBewerb::EditText(e), QStringLiteral("1203DAHA"));
    }

    void datesSeasonAndHeightOnLeaving()
    {
        TFrameBewerb *fr = newFrame(false, 8);
        QVERIFY(fr);
        fr->chkDisziplin[0]->setChecked(true);
        QLineEdit *d = fr->edtDatumStart[0];
        d->setFocus();
        d->home(false);
        // The comma arrives as a point, so the field holds day 5 and month 1 without a year.
        QTest::keyClicks(d, QStringLiteral("5,1"));
        leave(d, fr->edtOrt);
        // The 5 January nearest to today: in the second half of the year the coming one.
        const QDate today = QDate::currentDate(), past(today.year(), 1, 5), coming(today.year() + 1, 1, 5);
        // Picks the nearer of the two dates, and the coming one on a tie. On 20.11.2026 the last 5
        // January is 319 days back and the next 46 days ahead, so 2027 is expected. On 2 January
        // the first distance is negative, and this year's date wins.
        const int year = today.daysTo(coming) <= past.daysTo(today) ? coming.year() : past.year();
        QCOMPARE(TFrameBewerb::EditText(d), QStringLiteral("05.01.%1").arg(year));

        fr->edtSaison->setFocus();
        fr->edtSaison->selectAll();
        QTest::keyClicks(fr->edtSaison, QStringLiteral("26"));
        leave(fr->edtSaison, fr->edtOrt);
        QCOMPARE(TFrameBewerb::EditText(fr->edtSaison), QStringLiteral("2026"));

        // The height can be edited only with the logo ticked, and a disabled field would not take
        // the focus.
        fr->chkFussLogo->setChecked(true);
        QVERIFY(fr->edtBildhoehe->isEnabled());
        fr->edtBildhoehe->setFocus();
        fr->edtBildhoehe->selectAll();
        // The x is refused by the field, so 4 remains, which is below the minimum.
        QTest::keyClicks(fr->edtBildhoehe, QStringLiteral("4x"));
        QCOMPARE(fr->edtBildhoehe->text(), QStringLiteral("4"));
        fr->edtOrt->setFocus();
        QCoreApplication::processEvents();
        QCOMPARE(fr->edtBildhoehe->text(), QStringLiteral("10"));
        QCOMPARE(QApplication::focusWidget(), fr->edtBildhoehe); // a height below 10 keeps the focus
    }

    void disciplineBoxesInTheFrame()
    {
        TFrameBewerb *fr = newFrame(false, 8);
        QVERIFY(fr);
        QVERIFY(!fr->chkDisziplin[5]->isHidden()); // club races know the sixth discipline
        QVERIFY(fr->edtBewerbsbezeichnung[4]->isHidden());
        // Box 4 behaves as KS in the rules above: its own fields appear and the other five boxes
        // are locked.
        fr->chkDisziplin[4]->setChecked(true);
        QVERIFY(!fr->edtBewerbsbezeichnung[4]->isHidden());
        QVERIFY(!fr->edtDatumRang[4]->isHidden());
        for (int d : {0, 1, 2, 3, 5})
            QVERIFY(!fr->chkDisziplin[d]->isEnabled());
        // With box 4 cleared and slalom ticked, box 5 is free again and box 4 is locked, as in the
        // "slalom" row of disciplineChecks_data.
        fr->chkDisziplin[4]->setChecked(false);
        fr->chkDisziplin[3]->setChecked(true);
        QVERIFY(fr->chkDisziplin[5]->isEnabled());
        QVERIFY(!fr->chkDisziplin[4]->isEnabled());

        MainForm->FreeFrame();
        // An association race differs from the club race: no sixth discipline, no class scoring,
        // but the points can be switched.
        fr = newFrame(false, 2);
        QVERIFY(fr->chkDisziplin[5]->isHidden());
        QVERIFY(!fr->chkKlassenwertung->isEnabled());
        QVERIFY(fr->chkPunkteAktiv->isEnabled());
        QVERIFY(!fr->chkFreierLK->isEnabled());
        QVERIFY(fr->chkSuperCombi->isHidden());
        QVERIFY(fr->lblTdNummer->isHidden());
    }

    void entryListLayout()
    {
        // An entry list needs less than a competition: the grouping box and the start list label
        // go, and of the dates the start date remains, under a title of its own.
        TFrameBewerb *fr = newFrame(true, 0);
        QVERIFY(fr);
        QVERIFY(fr->grpEinteilung->isHidden());
        QCOMPARE(fr->grpListendatum->title(), QStringLiteral("Bewerbsdatum"));
        QVERIFY(fr->lblStartliste->isHidden());
        fr->chkDisziplin[0]->setChecked(true);
        QVERIFY(fr->edtDatumRang[0]->isHidden());
        QVERIFY(!fr->edtDatumStart[0]->isHidden());
        QVERIFY(!fr->chkFreierLK->isEnabled());
        QVERIFY(!fr->chkPunkteAktiv->isEnabled());
        QVERIFY(!fr->chkSuperCombi->isHidden());
    }

    // The checks of saving and discarding: what the user is asked or told, and what is written.
    void saveAndDiscardChecks_data()
    {
        // "scene" chooses the preparation in the test below, "answers" are the buttons pressed in
        // the dialogs, and "messages" are the texts expected. "closed" and "written" are separate
        // because discarding closes the frame without writing.
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("written");
        const int No = UserDialogs::No, Yes = UserDialogs::Yes;
        QTest::newRow("new, file exists, No")
            << "exists" << QList<int>{No} << QStringList{"Bewerbsdatei existiert bereits. Wirklich überschreiben?"}
            << false << false;
        QTest::newRow("new, file exists, Yes")
            << "exists" << QList<int>{Yes} << QStringList{"Bewerbsdatei existiert bereits. Wirklich überschreiben?"}
            << true << true;
        // No message and no closing: the first save just puts the numbers of the new type into the
        // fields. The test then fills one in and saves again.
        QTest::newRow("points ticked on type 3") << "points" << QList<int>{} << QStringList{} << false << false;
        QTest::newRow("template missing")
            << "broken" << QList<int>{} << QStringList{"DB-Fehler [SaveParams]: "} << false << false;
        QTest::newRow("discard unchanged") << "discard" << QList<int>{} << QStringList{} << true << false;
        // A new record holds no footer item, the controls always give one: it counts as changed.
        QTest::newRow("discard new") << "discardNew" << QList<int>{No} << QStringList{"Wirklich abbrechen?"} << false
                                     << false;
        QTest::newRow("discard changed, No")
            << "discardChanged" << QList<int>{No} << QStringList{"Wirklich abbrechen?"} << false << false;
        QTest::newRow("discard changed, Yes")
            << "discardChanged" << QList<int>{Yes} << QStringList{"Wirklich abbrechen?"} << true << false;
    }

    void saveAndDiscardChecks()
    {
        QFETCH(QString, scene);
        QFETCH(QList<int>, answers);
        m_env->answers().messageAnswers = answers;
        // Type 3 is the one without points that ticking the points box turns into type 2. The
        // other scenes use a club race, which can be saved without a number.
        const int typ = scene == QLatin1String("points") ? 3 : 8;
        TFrameBewerb *fr = newFrame(false, typ);
        QVERIFY(fr);
        const QString file = QDir(Settings.DataDir).filePath(QStringLiteral("%1/Lauf.db").arg(BewerbsartOrdner(typ)));
        fr->edtBewerbsname->setText(QStringLiteral("Lauf"));
        fr->chkDisziplin[3]->setChecked(true);
        fr->edtBewerbsbezeichnung[3]->setText(QStringLiteral("Slalom"));
        // The texts were set by code and not typed, so the button is brought up to date here
        // before its state is checked.
        fr->UpdateSaveButton();
        if (scene == QLatin1String("exists")) {
            QFile f(file);
            // The content "alt" is no database. Finding it again later proves that a No left the
            // file untouched.
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("alt");
        }
        // With the template gone there is nothing to make the new file from, so saving fails with
        // a message.
        if (scene == QLatin1String("broken"))
            QVERIFY(QFile::remove(ProgramFile(TemplateFileName(typ))));

        if (scene.startsWith(QLatin1String("discard"))) {
            if (scene == QLatin1String("discard")) {
                // Gives the record the footer item that the controls would produce. Loading the
                // controls then also undoes the name and tick set above, so record and controls
                // agree and no question is asked.
                fr->Record()->SetFussLogo(false, 10);
                fr->LoadControls();
            } else if (scene == QLatin1String("discardNew")) {
                // Undoes the same input but leaves the footer item missing, which is enough for
                // the question to come.
                fr->LoadControls();
            } else {
                fr->edtOrt->setText(QStringLiteral("Garmisch"));
            }
            fr->btnCancelClick();
        } else {
            if (scene == QLatin1String("points")) {
                // click() acts like the user and emits clicked, which setChecked would not. The
                // title shows that the type has changed at once.
                fr->chkPunkteAktiv->click();
                QVERIFY(MainForm->windowTitle().contains(QStringLiteral("RKB Allgemein, mit Punkten")));
            }
            QVERIFY(fr->btnSave->isEnabled());
            fr->btnSaveClick();
        }

        QStringList texts = m_env->answers().texts();
        // The text behind the prefix comes from the database layer, so it is cut off and just the
        // prefix is compared.
        for (QString &t : texts)
            if (t.startsWith(QLatin1String("DB-Fehler [SaveParams]: ")))
                t = QStringLiteral("DB-Fehler [SaveParams]: ");
        QFETCH(QStringList, messages);
        QCOMPARE(texts, messages);
        QFETCH(bool, closed);
        QCOMPARE(fr->CloseRequested(), closed);
        QCOMPARE(MainForm->FCloseFrameRequested, fr->CloseRequested());
        QFETCH(bool, written);
        // The record counts as loaded only in the scenes where the file was really written.
        QCOMPARE(fr->Record()->geladen, written);
        if (written)
            QCOMPARE(ScalarOn(file, QStringLiteral("SELECT bname FROM tblBewerb")).toString(), QStringLiteral("Lauf"));
        if (scene == QLatin1String("exists") && !written) {
            QCOMPARE(FileText(file), QStringLiteral("alt"));
            // After a No the user is put back into the name field to choose another one.
            QCOMPARE(QApplication::focusWidget(), fr->edtBewerbsname);
        }
        if (scene == QLatin1String("points")) {
            // The first save stops with the type's numbers, and they do not count as filled in.
            QCOMPARE(TFrameBewerb::EditText(fr->edtBewerbsnummer[3]), QStringLiteral("0000DSHS"));
            QCOMPARE(TFrameBewerb::EditText(fr->edtBewerbsnummer[0]), QStringLiteral("0000DAHA"));
            QVERIFY(!fr->btnSave->isEnabled());
            QVERIFY(!QFileInfo::exists(QDir(Settings.DataDir).filePath(QStringLiteral("RKB/Lauf.db"))));
            // The second attempt: 1203 is typed over the four zeros, and the letters DSHS stay
            // because the mask fixes them.
            fr->edtBewerbsnummer[3]->setFocus();
            fr->edtBewerbsnummer[3]->home(false);
            QTest::keyClicks(fr->edtBewerbsnummer[3], QStringLiteral("1203"));
            fr->SaveIfValid();
            QVERIFY(fr->CloseRequested());
            const QString rkb = QDir(Settings.DataDir).filePath(QStringLiteral("RKB/Lauf.db"));
            // The file carries the type chosen with the points box and not the type 3 the record
            // began with.
            QCOMPARE(ScalarOn(rkb, QStringLiteral("SELECT typ FROM tblBewerb")).toInt(), 2);
            QCOMPARE(ScalarOn(rkb, QStringLiteral("SELECT bewerbsnummer FROM tblDisziplin WHERE dtyp=3")).toString(),
                     QStringLiteral("1203DSHS"));
        }
        if (scene == QLatin1String("broken")) {
            // The log names the failed step and the file, while the user sees just the message.
            QVERIFY(FileText(m_env->log().fileName()).contains(QStringLiteral("Error (SaveParams): ")));
            QVERIFY(FileText(m_env->log().fileName()).contains(QStringLiteral("(\"%1\")").arg(file)));
            QCOMPARE(m_env->answers().messages.constLast().caption, QStringLiteral("Torvana"));
            QVERIFY(DM1->BewerbFile().isEmpty()); // not left on a file that was never made
        }
    }

    // F2 saves what the field being left makes of its text; the window then takes the competition.
    void f2SavesAndTheWindowTakesOver()
    {
        TFrameBewerb *fr = newFrame(false, 0);
        QVERIFY(fr);
        fr->edtBewerbsname->setFocus();
        QTest::keyClicks(fr->edtBewerbsname, QStringLiteral("Weltcup"));
        fr->chkDisziplin[2]->setChecked(true);
        fr->edtBewerbsbezeichnung[2]->setText(QStringLiteral("Riesenslalom Herren"));
        QLineEdit *nr = fr->edtBewerbsnummer[2];
        nr->setFocus();
        QCoreApplication::processEvents();
        // Entering the field has filled in GER, so the cursor is put behind the letters and the
        // digits follow.
        nr->setCursorPosition(3);
        QTest::keyClicks(nr, QStringLiteral("12.5"));
        // The key is pressed with the focus still in the field, whose text has not been normalized
        // yet. The stored value 0012.005 shows that saving does this first.
        QTest::keyClick(nr, Qt::Key_F2);
        QVERIFY(fr->CloseRequested());
        const QString file = QDir(Settings.DataDir).filePath(QStringLiteral("FIS/Weltcup.db"));
        QCOMPARE(ScalarOn(file, QStringLiteral("SELECT bewerbsnummer FROM tblDisziplin WHERE dtyp=2")).toString(),
                 QStringLiteral("GER0012.005"));
        // Stands for the next tick of the stopped timer, on which the window frees the frame and
        // takes over the saved competition.
        MainForm->Timer1Timer();
        QVERIFY(!CurrentFrame);
        QVERIFY(Bewerb);
        QCOMPARE(Bewerb->datei, file);
        QCOMPARE(MainForm->FMode, quint8(ModeBewerb));
        QVERIFY(MainForm->windowTitle().contains(QStringLiteral("Weltcup (Bewerb, FIS Damen)")));
    }

    void escDiscards()
    {
        TFrameBewerb *fr = newFrame(false, 8);
        QVERIFY(fr);
        // Set before the key is sent, since the question is asked and answered while keyClick is
        // still running.
        m_env->answers().messageAnswers = {UserDialogs::Yes};
        QTest::keyClick(fr->edtBewerbsname, Qt::Key_Escape);
        QVERIFY(fr->CloseRequested());
        QCOMPARE(m_env->answers().texts(), QStringList{QStringLiteral("Wirklich abbrechen?")});
        MainForm->Timer1Timer();
        // The new record was never saved, so the window is left without a competition.
        QVERIFY(!Bewerb);
        QCOMPARE(MainForm->FMode, quint8(ModeKeinBewerb));
    }

    // A stored competition: the name stays, a discipline newly ticked takes every participant.
    void editingStoredCompetition()
    {
        openStored(2, QStringLiteral("Gaulauf"));
        // Both participants start outside the giant slalom, so the count below can only come from
        // saving the new tick.
        ExecOn(Bewerb->datei,
               QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, gsaktiv) VALUES (1, 'A', 0), (2, 'B', 0)"));
        TFrameBewerb *fr = editFrame();
        QVERIFY(fr);
        // The name also names the file, so it cannot be changed for a stored competition and the
        // focus starts in the next field.
        QVERIFY(fr->edtBewerbsname->isReadOnly());
        QCOMPARE(QApplication::focusWidget(), fr->edtOrt);
        QVERIFY(fr->chkDisziplin[3]->isChecked());
        fr->chkDisziplin[2]->setChecked(true);
        fr->edtBewerbsbezeichnung[2]->setText(QStringLiteral("RSL"));
        fr->edtBewerbsnummer[2]->setFocus();
        fr->edtBewerbsnummer[2]->home(false);
        QTest::keyClicks(fr->edtBewerbsnummer[2], QStringLiteral("0715"));
        fr->SaveIfValid();
        QVERIFY(fr->CloseRequested());
        QCOMPARE(ScalarOn(Bewerb->datei, QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE gsaktiv=1")).toInt(),
                 2);
        // The open competition itself has the new values, not just the file and the frame's copy.
        QVERIFY(Bewerb->disziplin[2].aktiv);
        QCOMPARE(Bewerb->disziplin[2].bewerbsnummer, QStringLiteral("0715DRHR"));
        MainForm->Timer1Timer();
        QCOMPARE(MainForm->FMode, quint8(ModeBewerb));
        QCOMPARE(DM1->BewerbFile(), Bewerb->datei);
    }

    // The edited copy holds the footer item as "0,10" where the file held nothing.
    void discardingUntouchedStoredAsks()
    {
        openStored(8, QStringLiteral("Klub"));
        // Cleared before the frame makes its copy, so that original and copy differ although the
        // user touches nothing.
        Bewerb->disziplin[0].listenkopf[LkFussLogo].clear();
        TFrameBewerb *fr = editFrame();
        QVERIFY(fr);
        m_env->answers().messageAnswers = {UserDialogs::No};
        fr->btnCancelClick();
        QCOMPARE(m_env->answers().texts(), QStringList{QStringLiteral("Wirklich abbrechen?")});
        // No is the default button, so pressing Enter by accident does not lose input.
        QCOMPARE(m_env->answers().messages[0].defaultButton, int(UserDialogs::No));
        QVERIFY(!fr->CloseRequested());
    }

    void unknownNationSavedEmpty()
    {
        openStored(8, QStringLiteral("Fremd"));
        // A nation that the countries file does not hold. The box cannot select it, and saving
        // then stores NULL in place of the old text.
        Bewerb->nation = QStringLiteral("XYZ");
        TFrameBewerb *fr = editFrame();
        QVERIFY(fr);
        QCOMPARE(fr->cbbNation->currentIndex(), -1);
        fr->btnSaveClick();
        QVERIFY(fr->CloseRequested());
        QVERIFY(ScalarOn(Bewerb->datei, QStringLiteral("SELECT nation FROM tblBewerb")).isNull());
    }

    // Freeing the controls moves the focus; the frame must no longer hear of it by then.
    void focusSlotGoneBeforeTheControls()
    {
        // Other parts of the program may listen to the signal too, so the test compares with this
        // count and not with zero.
        const int before = FocusReceivers::count();
        TFrameBewerb *fr = newFrame(false, 8);
        QVERIFY(fr);
        QCOMPARE(FocusReceivers::count(), before + 1);
        // The focus has to be inside the frame, or freeing it would not move the focus at all.
        fr->edtOrt->setFocus();
        // -1 is no possible count, so it would show that the counter was never freed.
        int whileFreed = -1;
        new CountWhenFreed(fr, &whileFreed);
        MainForm->FreeFrame();
        // Back to the first count while the children are being deleted: the frame has already
        // disconnected by then.
        QCOMPARE(whileFreed, before);
    }

    // Naming a new competition like the open one must not replace the open file.
    void newCompetitionOverOpenFileRefused()
    {
        openStored(8, QStringLiteral("Offen"));
        const QString open = Bewerb->datei;
        TFrameBewerb *fr = newFrame(false, 8);
        QVERIFY(fr);
        fr->edtBewerbsname->setText(QStringLiteral("Offen"));
        fr->chkDisziplin[3]->setChecked(true);
        fr->edtBewerbsbezeichnung[3]->setText(QStringLiteral("Slalom"));
        fr->UpdateSaveButton();
        // Each question would be answered with Yes, so the save is stopped by the refusal itself
        // and not by a No.
        m_env->answers().defaultAnswer = UserDialogs::Yes;
        fr->btnSaveClick();
        // Exactly one message: the refusal takes the place of the question whether to overwrite.
        QCOMPARE(m_env->answers().messages.size(), 1);
        QVERIFY(m_env->answers().messages[0].text.contains(QStringLiteral("gehört zum geöffneten Bewerb")));
        QVERIFY(!fr->CloseRequested());
        QCOMPARE(ScalarOn(open, QStringLiteral("SELECT bname FROM tblBewerb")).toString(), QStringLiteral("Offen"));
        QCOMPARE(ScalarOn(open, QStringLiteral("SELECT aktiv FROM tblDisziplin WHERE dtyp=3")).toInt(), 1);
    }
};

// Supplies main() with an application object for the widgets. The moc file is included because the
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestBewerbFrame)
#include "tst_bewerbframe.moc"
