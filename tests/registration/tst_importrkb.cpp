/*
 * Runs the import of fixed-column points lists against a fresh master database and checks the
 * rows, the list versions, the messages and the log. A test builds its lines with Line(), writes
 * them through writeList() and calls ImportRKB, or goes straight to ParseRKBListe or the menu
 * command. init() seeds old rows into the tables, so a replaced list, an untouched list and a
 * rolled-back import can be told apart. The messages shown are collected by a ScriptedAnswerer,
 * which a test creates before it starts the import.
 */
#include "registration/import/ImportRKBUnit.h"

#include "core/ui/Main.h"
#include "core/ui/MainCommands.h"
#include "registration/RegistrationSubsystem.h"

#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "core/ui/Progress.h"
#include "core/ui/SubsystemRegistrar.h"
#include "platform/CodePage.h"

#include "TestSupport.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QTimer>

namespace {

// Windows-1252 holds an umlaut in one byte, so the columns laid out by Line() are also the byte
// columns in the file. UTF-8 would need two bytes for it and move the fields behind.
QByteArray Cp1252(const QString &s) { return CodePage::FromUnicode(s, CodePage::TEncoding::Windows1252); }

// A list line with its fields at their columns (counted from 1). The points end at column 93,
// or at column 92 in a line of exactly 92 characters.
QString Line(const QString &code, const QString &nachname, const QString &vorname, const QString &jg,
             const QString &verein, const QString &punkte, int length = 93)
{
    // Starting from blanks leaves each gap between two fields filled with spaces.
    QString l(length, QLatin1Char(' '));
    // Replaces as many characters as the text has, so later fields keep their columns. A text that
    // is too long runs into the next field, and that field then overwrites the excess.
    auto put = [&](int column, const QString &text) { l.replace(column - 1, text.size(), text); };
    put(1, code);
    put(11, nachname);
    put(31, vorname);
    put(45, jg);
    put(55, verein);
    // The points are right-aligned: "12.50" in a line of 93 starts at 93 - 5 + 1 = 89 and fills
    // columns 89 to 93, while "123.45" in a line of 92 fills 87 to 92.
    put(length - int(punkte.size()) + 1, punkte);
    // A text that runs past the end would make the string longer, and the length is part of what
    // is tested.
    return l.left(length);
}

// The text behind 1000 selects list 0 here and list 1 in the line below. The version starts at
// column 31 in both: 4 + 6 + 13 + 7 = 30 characters stand in front of it.
const QString kTrailerRKB = QStringLiteral("1000      RKB-PKT.LISTE       03/2024");
const QString kTrailerLSV = QStringLiteral("1000      LSV-PKT.LISTE       2024-S");

} // namespace

// AppLog and DM1 are plain global pointers to objects this class owns. They are set in init() and
// cleared in cleanup(), so nothing may use them outside of a running test.
class TestImportRKB : public QObject {
    Q_OBJECT

    std::unique_ptr<TempProgramDir> m_dir;
    std::unique_ptr<TLogFile> m_log;
    std::unique_ptr<TDM1> m_dm;

    // Asks DM1 on each call instead of keeping a connection, because every test gets a new TDM1.
    QSqlDatabase db() { return DM1->cxnStammdat(); }

    // Ends the last line with CR LF too. The file is closed on return, so the import finds it
    // completely written.
    QString writeList(const QString &name, const QStringList &lines)
    {
        const QString path = m_dir->file(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(Cp1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        return path;
    }

    // Sorting by typ and code makes the dump independent of the insertion order. The table name is
    // joined into the SQL since a name cannot be bound as a parameter.
    QStringList points(const QString &table = QStringLiteral("tblRKBPunkte"))
    {
        return DumpRows(
            db(),
            QStringLiteral("SELECT typ, code, geschlecht, nachname, vorname, jahrgang, verein, punkte FROM ") + table
                + QStringLiteral(" ORDER BY typ, code"));
    }

    // Both points tables and the list versions in one list. Comparing it before and after an
    // import shows that neither rows nor versions have moved.
    QStringList state()
    {
        return points() + points(QStringLiteral("tblAlternativPunkte"))
            + DumpRows(db(), QStringLiteral("SELECT typ, version FROM tblListenVersion ORDER BY typ"));
    }

    // One old row for each of the lists 0, 1 and 2. With empty tables, an import that deleted the
    // old rows and then failed would look the same as one that changed nothing.
    void seed()
    {
        DbExec(db(),
               QStringLiteral("INSERT INTO tblRKBPunkte (typ, code, nachname, punkte) VALUES (0, 'OLD0', 'ALT', 1.5)"));
        DbExec(db(),
               QStringLiteral(
                   "INSERT INTO tblRKBPunkte (typ, code, nachname, punkte) VALUES (1, 'OLD1', 'SCHUELER', 2.5)"));
        DbExec(
            db(),
            QStringLiteral("INSERT INTO tblAlternativPunkte (typ, code, nachname) VALUES (2, 'ALT2', 'ALTERNATIV')"));
        // UPDATE adds no rows, so this counts on a new STAMMDAT.db having version rows 3, 4 and 8
        // already. They belong to the lists 0, 1 and 2, in that order.
        DbExec(db(), QStringLiteral("UPDATE tblListenVersion SET version='alt/1' WHERE typ IN (3,4,8)"));
    }

private slots:
    // The order matters: the log file and the database lie in the directory, and AppLog is set
    // before the TDM1 is built and the database is created.
    void init()
    {
        m_dir = std::make_unique<TempProgramDir>();
        m_log = std::make_unique<TLogFile>(TLogFile::FileNameFor(m_dir->path(), QDate::currentDate()));
        AppLog = m_log.get();
        m_dm = std::make_unique<TDM1>();
        DM1 = m_dm.get();
        const QString stammdat = m_dir->file(QStringLiteral("STAMMDAT.db"));
        QVERIFY(CreateStammdatIfMissing(stammdat));
        DM1->SetStammdatFile(stammdat);
        seed();
    }

    // Runs init() backwards. Each global is cleared before its object goes, so it never points to
    // a destroyed one, and the directory goes last because the log and the database are inside it.
    void cleanup()
    {
        DM1 = nullptr;
        m_dm.reset();
        AppLog = nullptr;
        m_log.reset();
        m_dir.reset();
    }

    void generalList()
    {
        // A line of 92 characters without a birth year; the year has to arrive as NULL, not as 0
        // or as a century.
        QString weiss = Line(QStringLiteral("03004M02"), QStringLiteral("WEISS"), QStringLiteral("Eva"), QString(),
                             QStringLiteral("SC Beispielort"), QStringLiteral("123.45"), 92);
        weiss.replace(46, 8, QStringLiteral("XXXXXXXX")); // columns 47-54 are not read
        const QString path =
            writeList(QStringLiteral("pkt2024.txt"),
                      {
                          Line(QStringLiteral("03001H12"), QStringLiteral("MÜLLER"), QStringLiteral("Hans"),
                               QStringLiteral("85"), QStringLiteral("SC Beispielort"), QStringLiteral("12.50")),
                          Line(QStringLiteral("03002D07"), QStringLiteral("HUBER"), QStringLiteral("Anna-Maria"),
                               QStringLiteral("24"), QStringLiteral("SV Musterdorf"), QStringLiteral("1234.56")),
                          Line(QStringLiteral("03003B01"), QStringLiteral("KRÄMER"), QStringLiteral("Jörg"),
                               QStringLiteral("25"), QStringLiteral("TSV Testhausen"), QStringLiteral("999.99"), 92),
                          weiss,
                          Line(QStringLiteral("03005X02"), QStringLiteral("SCHMID"), QStringLiteral("Paul"),
                               QStringLiteral("7a"), QStringLiteral("SC Beispielort"), QStringLiteral("??.???"), 92),
                          QStringLiteral("03006H01  KURZ                Kim"),
                          kTrailerRKB,
                          QStringLiteral("JUNK LINE AFTER TRAILER"),
                      });
        ScriptedAnswerer answers;
        // The year 2024 decides the century of a two-digit birth year: 24 becomes 2024, 25 becomes
        // 1925 and 85 becomes 1985. Passing it keeps the expected rows valid whatever the current
        // year is.
        ImportRKB(path, static_cast<TImportProgress *>(nullptr), false, 2024);
        QCOMPARE(answers.texts(),
                 QStringList{QStringLiteral("1 Zeile nach dem Listenende wurde nicht importiert (Zeile 8).")});
        QCOMPARE(answers.messages[0].icon, UserDialogs::Icon::Information);
        // OLD0 is missing here because an import replaces its whole list, it does not add to it.
        QCOMPARE(points(),
                 (QStringList{
                     "0|03001H12|M|MÜLLER|Hans|1985|SC Beispielort|12.5",
                     "0|03002D07|W|HUBER|Anna-Maria|2024|SV Musterdorf|1234.56",
                     "0|03003B01|M|KRÄMER|Jörg|1925|TSV Testhausen|9999.99",
                     "0|03004M02|W|WEISS|Eva|NULL|SC Beispielort|123.45",
                     "0|03005X02|NULL|SCHMID|Paul|NULL|SC Beispielort|NULL", "0|03006H01|M|KURZ|Kim|NULL|NULL|NULL",
                     "1|OLD1|NULL|SCHUELER|NULL|NULL|NULL|2.5", // the other list stays
                 }));
        // The version is the file name without its extension, a slash and the trailer's version:
        // "pkt2024" + "/" + "03/2024".
        QCOMPARE(DbScalar(db(), QStringLiteral("SELECT version FROM tblListenVersion WHERE typ=3")).toString(),
                 QStringLiteral("pkt2024/03/2024"));
        // List 1 was not imported, so its version must stay as seeded, just like its row OLD1.
        QCOMPARE(DbScalar(db(), QStringLiteral("SELECT version FROM tblListenVersion WHERE typ=4")).toString(),
                 QStringLiteral("alt/1"));
    }

    // Lines after the trailer stay out of the list, but are said; blanks and a closing Ctrl-Z are no lines.
    void linesAfterTheTrailer_data()
    {
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("message");
        QTest::newRow("none") << QStringList{} << QString();
        QTest::newRow("blank and Ctrl-Z")
            << QStringList{QString(), QStringLiteral("   "), QStringLiteral("\x1A")} << QString();
        QTest::newRow("one among blanks") << QStringList{QString(), QStringLiteral("03009H01  SPAETER")}
                                          << "1 Zeile nach dem Listenende wurde nicht importiert (Zeile 4).";
        QStringList seven;
        for (int i = 0; i < 7; ++i)
            seven << QStringLiteral("X%1").arg(i);
        QTest::newRow("the first five named")
            << seven << "7 Zeilen nach dem Listenende wurden nicht importiert (Zeile 3, 4, 5, 6, 7, ...).";
    }

    void linesAfterTheTrailer()
    {
        QFETCH(QStringList, after);
        QFETCH(QString, message);
        const QString a = Line(QStringLiteral("03001H12"), QStringLiteral("A"), QStringLiteral("B"),
                               QStringLiteral("90"), QStringLiteral("SC"), QStringLiteral("1.00"));
        TRKBListe liste;
        // Calls the parser alone, so no file and no table is involved; the year is fixed for the
        // same reason as in generalList().
        QVERIFY(ParseRKBListe(QStringList{a, kTrailerRKB} + after, QStringLiteral("l.txt"), false, 2024, liste));
        // "03009H01  SPAETER" looks like a person, yet only the line in front of the trailer may
        // be taken.
        QCOMPARE(liste.zeilen.size(), 1);
        QCOMPARE(liste.SkippedMessage(), message);
    }

    void trailer_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("alternative");
        QTest::addColumn<QString>("rows");    // "typ:count" written, empty: refused
        QTest::addColumn<QString>("version"); // of the list's row in tblListenVersion
        // Two valid persons with different codes, so a refusal below comes from the trailer or the
        // blank lines and not from a bad person line.
        const QString a = Line(QStringLiteral("03001H12"), QStringLiteral("A"), QStringLiteral("B"),
                               QStringLiteral("90"), QStringLiteral("SC"), QStringLiteral("1.00"));
        const QString b = Line(QStringLiteral("03002D12"), QStringLiteral("C"), QStringLiteral("D"),
                               QStringLiteral("91"), QStringLiteral("SC"), QStringLiteral("2.00"));
        QTest::newRow("schoolchildren") << QStringList{a, b, kTrailerLSV} << false << "1:2"
                                        << "l/2024-S";
        // The count is 3 and not 2: with a second trailer at the end, the first one is an ordinary
        // line in front of it and is stored as a row too.
        QTest::newRow("the later trailer decides") << QStringList{a, kTrailerRKB, b, kTrailerLSV} << false << "1:3"
                                                   << "l/2024-S";
        QTest::newRow("lower-case trailer") << QStringList{a, kTrailerRKB.toLower()} << false << "0:1"
                                            << "l/03/2024";
        // Both kinds of quotes have to reach the table unchanged; SQL text put together with the
        // version inside would break on them.
        QTest::newRow("quote in the version")
            << QStringList{a, QStringLiteral("1000      RKB-PKT.LISTE       03\"24' x")} << false << "0:1"
            << "l/03\"24' x";
        QTest::newRow("no trailer") << QStringList{a, b} << false << QString() << QString();
        // A trailer alone is not enough. With no person in front of it the file is refused, and
        // the old list is not replaced by an empty one.
        QTest::newRow("trailer first") << QStringList{kTrailerRKB, a} << false << QString() << QString();
        // A blank line is no person, in front of the trailer as behind it.
        QTest::newRow("blank lines before the trailer")
            << QStringList{a, QString(), QStringLiteral("   "), b, QString(), kTrailerRKB} << false << "0:2"
            << "l/03/2024";
        // A line holding only Ctrl-Z counts as blank, so this file has no person either.
        QTest::newRow("only blank lines before the trailer")
            << QStringList{QString(), QStringLiteral("\x1A"), kTrailerRKB} << false << QString() << QString();
        // Padding to 30 characters puts the version at column 31, where the other trailers have
        // it.
        const QString alternativ = QStringLiteral("1000 Alternativliste").leftJustified(30) + QStringLiteral("2024-A");
        QTest::newRow("alternative list") << QStringList{a, b, alternativ} << true << "2:2"
                                          << "l/2024-A";
        // An alternative list accepts free text behind 1000, but there has to be some text.
        QTest::newRow("bare 1000 is no trailer")
            << QStringList{a, QStringLiteral("1000")} << true << QString() << QString();
        QTest::newRow("alternative trailer is not the association's")
            << QStringList{a, QStringLiteral("1000 Alternativliste 2024")} << false << QString() << QString();
    }

    void trailer()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, alternative);
        QFETCH(QString, rows);
        QFETCH(QString, version);
        // Taken before the import, for the refused cases, which must leave all three tables as
        // they were.
        const QStringList before = state();
        // The short name "l.txt" is where the "l/" in the expected versions comes from.
        const QString path = writeList(QStringLiteral("l.txt"), lines);
        ScriptedAnswerer answers;
        ImportRKB(path, static_cast<TImportProgress *>(nullptr), alternative);
        if (rows.isEmpty()) {
            QCOMPARE(answers.texts(),
                     QStringList{QStringLiteral("Die Datei \"%1\" ist keine gültige RKB-Punkteliste.").arg(path)});
            QCOMPARE(answers.messages[0].icon, UserDialogs::Icon::Information);
            QCOMPARE(state(), before);
            return;
        }
        // An import that skipped no line ends without a message.
        QCOMPARE(answers.texts(), QStringList());
        // "1:2" means list 1 with 2 rows: the part before the colon is typ, the part behind it the
        // count.
        const int typ = rows.section(QLatin1Char(':'), 0, 0).toInt();
        const QString table = typ == 2 ? QStringLiteral("tblAlternativPunkte") : QStringLiteral("tblRKBPunkte");
        // The exact count also proves that the seeded row of this list is gone; had it stayed, the
        // result would be one higher.
        QCOMPARE(DbScalar(db(), QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE typ=?"), {typ})
                     .toInt(),
                 rows.section(QLatin1Char(':'), 1).toInt());
        // The version rows have their own numbers: list 0 uses 3, list 1 uses 4 and list 2 uses 8.
        const int versionTyp = typ == 0 ? 3 : typ == 1 ? 4 : 8;
        QCOMPARE(
            DbScalar(db(), QStringLiteral("SELECT version FROM tblListenVersion WHERE typ=?"), {versionTyp}).toString(),
            version);
    }

    void duplicateCodeRollsBack()
    {
        // The file has the same code twice. The second row fails after the import has begun to
        // write, so the first row and the removal of ALT2 must both be undone.
        const QStringList before = state();
        const QString path = writeList(QStringLiteral("alt.txt"),
                                       {
                                           Line(QStringLiteral("03001H12"), QStringLiteral("A"), QStringLiteral("B"),
                                                QStringLiteral("90"), QString(), QStringLiteral("1.00")),
                                           Line(QStringLiteral("03001H12"), QStringLiteral("C"), QStringLiteral("D"),
                                                QStringLiteral("91"), QString(), QStringLiteral("2.00")),
                                           QStringLiteral("1000 Alternativliste"),
                                       });
        ScriptedAnswerer answers;
        ImportRKB(path, static_cast<TImportProgress *>(nullptr), true);
        QCOMPARE(answers.messages.size(), 1);
        QCOMPARE(answers.messages[0].caption, QStringLiteral("DB-Fehler"));
        QCOMPARE(answers.messages[0].icon, UserDialogs::Icon::Error);
        // Only the beginning is compared, as the rest is the database's own error text. QVERIFY2
        // prints the whole message when the check fails.
        QVERIFY2(answers.messages[0].text.startsWith(QStringLiteral("DB-Fehler [ImportRKB]: ")),
                 qPrintable(answers.messages[0].text));
        QVERIFY(QString::fromUtf8(ReadFile(m_log->fileName())).contains(QStringLiteral("DB-Error (ImportRKB): ")));
        QCOMPARE(state(), before);
        // A transaction left open would keep later work on this connection from being committed on
        // its own.
        QVERIFY(!DbInTransaction(db()));
    }

    void escRollsBack()
    {
        QStringList lines;
        // Fifty rows with different codes, so the import is still busy when the key arrives and no
        // duplicate can end it first.
        for (int i = 0; i < 50; ++i)
            lines << Line(QStringLiteral("0300%1H1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("N%1").arg(i),
                          QStringLiteral("V"), QStringLiteral("90"), QStringLiteral("SC"), QStringLiteral("1.00"));
        lines << kTrailerRKB;
        const QString path = writeList(QStringLiteral("pkt.txt"), lines);
        const QStringList before = state();

        TProgressForm form;
        form.Start();
        bool pressed = false;
        // Esc once the first rows are in.
        connect(&form, &QWidget::windowTitleChanged, this, [&](const QString &title) {
            // The title names the list, and that is known from the trailer, so parsing is finished
            // when it changes.
            QCOMPARE(title, QStringLiteral("Import läuft (RKB Allgemein) ..."));
            // A zero timer delivers the key from the event loop and not from inside the title
            // change. Esc therefore arrives when the import next processes events.
            QTimer::singleShot(0, &form, [&] {
                pressed = true;
                QTest::keyClick(&form, Qt::Key_Escape);
            });
        });
        ScriptedAnswerer answers;
        ImportRKB(path, &form, false);
        // Separates a key that was never sent from one that was sent but did not cancel.
        QVERIFY(pressed);
        QVERIFY(form.Cancelled);
        // A cancel by the user is no error and is not reported.
        QCOMPARE(answers.texts(), QStringList());
        QCOMPARE(state(), before);
        QVERIFY(!DbInTransaction(db()));
    }

    // The menu command: its open dialog, the import, the previous mode afterwards.
    void menuCommand_data()
    {
        QTest::addColumn<bool>("alternative");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("general list") << false << true;
        QTest::newRow("alternative list") << true << true;
        QTest::newRow("dialog cancelled") << false << false;
    }

    void menuCommand()
    {
        QFETCH(bool, alternative);
        QFETCH(bool, chosen);
        const QString path =
            writeList(QStringLiteral("menu.txt"),
                      {Line(QStringLiteral("03001H12"), QStringLiteral("MÜLLER"), QStringLiteral("Hans"),
                            QStringLiteral("85"), QStringLiteral("SC Beispielort"), QStringLiteral("12.50")),
                       kTrailerRKB});
        const QStringList before = state();
        // The registration subsystem has to be registered before the menu command is called, and
        // MainForm has to point to this form.
        TSubsystemRegistrar registrar;
        RegisterRegistration(registrar);
        TMainForm form;
        const TPointTo pointMainForm(MainForm, &form);
        // The mode the command must return to, checked below for a finished import and for a
        // cancelled dialog alike.
        form.FMode = ModeKeinBewerb;
        ScriptedAnswerer answers;
        // Without a scripted file name the open dialog counts as cancelled.
        if (chosen)
            answers.fileAnswers << path;
        if (alternative)
            MainCommands::eigenePunkteliste1(form);
        else
            MainCommands::RKBPunkteliste1(form);

        QCOMPARE(answers.fileRequests.size(), 1);
        // The comparison is exact, including the leading space in the caption for the alternative
        // list.
        QCOMPARE(answers.fileRequests.first().caption,
                 alternative ? QStringLiteral(" alternative Punkteliste importieren")
                             : QStringLiteral("RKB-Punkteliste importieren"));
        QCOMPARE(answers.fileRequests.first().directory, Settings.DataDir);
        QCOMPARE(answers.fileRequests.first().filter, QStringLiteral("Punkteliste (*.txt)"));
        QCOMPARE(answers.fileRequests.first().defaultSuffix, QStringLiteral("txt"));
        QCOMPARE(int(form.FMode), int(ModeKeinBewerb));
        if (!chosen) {
            QCOMPARE(state(), before);
            return;
        }
        const QString table = alternative ? QStringLiteral("tblAlternativPunkte") : QStringLiteral("tblRKBPunkte");
        // Finding the code in the right table is enough here; the single fields are checked in
        // generalList().
        QVERIFY(points(table).join(QLatin1Char(' ')).contains(QStringLiteral("03001H12")));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included behind
// it.
QTEST_MAIN(TestImportRKB)
#include "tst_importrkb.moc"
