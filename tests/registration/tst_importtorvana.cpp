/*
 * Imports the participants of one competition file into another and checks what arrives, what is
 * adapted to the open competition and what stays untouched when the import is refused, cancelled
 * or fails. Most tests open a competition through TTeilnehmerFixture, build a second file with
 * MakeSource() and pass it to ImportBewerbsdatei or the menu command. The fixture supplies the
 * scripted answers and collects the messages. An answer is needed only if the open competition
 * already has participants, because an empty one is filled without a question.
 */
#include "registration/import/ImportTorvanaUnit.h"
#include "TestSupport.h"

#include "core/ui/Main.h"
#include "core/ui/MainCommands.h"
#include "core/ui/SubsystemRegistrar.h"
#include "registration/RegistrationSubsystem.h"

#include "DbPageLimit.h"
#include "TeilnehmerFixture.h"

#include <QTest>

namespace {

// Cancels once the bar has reached `at`.
class CancelAt : public TImportProgress {
public:
    // Cancels by position and not by time, so the import stops at the same place in each run. The
    // position starts at 0, so a limit of 0 would cancel at the first poll.
    explicit CancelAt(qint64 at) : m_at(at) { }
    void SetCaption(const QString &) override { }
    void SetRange(qint64) override { }
    void SetPosition(qint64 p) override { m_pos = p; }
    // Stays true as long as the position does not fall below the limit, so it does not matter how
    // often or how late the import asks.
    bool Poll() override { return m_pos >= m_at; }

private:
    qint64 m_at;
    qint64 m_pos = 0;
};

// Another competition file of the current version: teams 1 "Team A" and 2 "Team B", three
// participants (ids 10, 11, 12) of whom the last has no team.
QString MakeSource(const QString &path, int typ)
{
    // QFile::copy does not overwrite an existing file, and MakeDamagedSource() calls this again
    // for a path that is already in use.
    QFile::remove(path);
    QFile::copy(TeilnehmerTemplate(typ), path);
    // The copy takes over the permissions of the template; write access is set here because the
    // inserts below need it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    TScopedDatabase cxn(path, false);
    const QSqlDatabase db = cxn.db();
    // Teams and class go in first, as the participants refer to them by id.
    DbExec(db, QStringLiteral("INSERT INTO tblMannschaft (id, mname) VALUES (1, 'Team A'), (2, 'Team B')"));
    // The id 5 has a meaning only inside this file. The import must not carry it over, but choose
    // a class of the open competition.
    DbExec(db, QStringLiteral("INSERT INTO tblKlasse (id, klname) VALUES (5, 'Quelle')"));
    // The values are chosen to differ from the expected result: psaktiv is 1 everywhere and
    // gsaktiv is 0 for GAMMA, so copied switches would show. GAMMA also lacks code, club, birth
    // year and team, to test the NULLs.
    DbExec(db,
           QStringLiteral(
               "INSERT INTO tblTeilnehmer (id, code, sex, nachname, vorname, verein, jahrgang, klasse, mannschaft, "
               "strasse, startnrdh, pktedh, dhaktiv, gsaktiv, psaktiv) VALUES "
               "(10, 'C10', 'W', 'ALPHA', 'Anna', 'SC A', 1990, 5, 1, 'Weg 1', 3, 12.5, 1, 1, 1), "
               "(11, 'C11', 'M', 'BETA', 'Bert', 'SC B', 2012, 5, 2, NULL, 4, 20, 1, 1, 1), "
               "(12, NULL, 'M', 'GAMMA', 'Gerd', NULL, NULL, 5, NULL, NULL, NULL, 9999.99, 1, 0, 1)"));
    return path;
}

// The source with 3,000 more participants, whose pages in the middle of the file are then
// overwritten: a scan of the table stops part-way at SQLite's "malformed" error.
QString MakeDamagedSource(const QString &path)
{
    MakeSource(path, 2);
    {
        // The inner block closes the connection before the file is read as bytes, so the new rows
        // are in the file by then.
        TScopedDatabase cxn(path, false);
        const QSqlDatabase db = cxn.db();
        // One transaction for all rows; committing 3,000 single inserts would be much slower.
        TDbTransaction tx(db);
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname, verein) VALUES (?, ?, ?, ?)"));
        for (int i = 0; i < 3000; ++i) {
            // Ids from 100 on stay clear of 10, 11 and 12 from MakeSource().
            q.addBindValue(100 + i);
            q.addBindValue(QStringLiteral("NACHNAME%1").arg(i, 5, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("Vorname"));
            // The long club names make the table spread over many pages, so the middle of the file
            // lies within it.
            q.addBindValue(QStringLiteral("Skiclub mit einem recht langen Namen %1").arg(i));
            DbExec(q);
        }
        tx.Commit();
    }
    QByteArray bytes = ReadFile(path);
    const qsizetype page = 4096;
    // Rounds the middle down to the start of a page: for 300,000 bytes, 150,000 / 4096 gives 36,
    // and 36 * 4096 = 147,456. The beginning of the file with its header stays intact, so the file
    // still opens and the error comes only while rows are read.
    const qsizetype from = (bytes.size() / 2) / page * page;
    // Overwrites eight whole pages, or fewer if the file ends before that.
    for (qsizetype i = from; i < from + 8 * page && i < bytes.size(); ++i)
        bytes[i] = char(0xA5);
    WriteFile(path, bytes);
    return path;
}

} // namespace

class TestImportTorvana : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Ids and data come over; the class is the open competition's, the team is matched by name
    // (case ignored), the take-part switches follow the open competition's disciplines; the old
    // participants go with their run times after the question.
    void participantsReplaced()
    {
        TTeilnehmerFixture f(2);
        // Class and team are assigned only with these evaluations switched on;
        // evaluationsOffClearClassAndTeam() shows the opposite.
        f.bewerb->klassenwertung = f.bewerb->mannschaftswertung = true;
        // Added first so that "team a" does not simply get the first id, which is the id of "Team
        // A" in the source. Otherwise a copied id could pass for a match by name.
        f.addTeam(QStringLiteral("Platzhalter"));
        const int teamA = f.addTeam(QStringLiteral("team a"));
        const int damen = f.addKlasse(QStringLiteral("Damen"), QStringLiteral("W"));
        const int herren = f.addKlasse(QStringLiteral("Herren"), QStringLiteral("M"));
        // An old participant with a run time: it makes the import ask first, and both rows must be
        // gone afterwards.
        f.add(1, QStringLiteral("ALT"), QStringLiteral("Bisher"));
        f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode) VALUES (1, 0, 1, 0)"));
        const QString source = MakeSource(f.dir.file(QStringLiteral("vorjahr.db")), 2);
        // Kept to prove at the end that the import only reads the chosen file.
        const QByteArray sourceBytes = ReadFile(source);

        f.answers.messageAnswers = {UserDialogs::Yes};
        ImportBewerbsdatei(source, nullptr, 2025);
        // "Team B" has no counterpart here, so BETA gets no team and none is created. All three
        // get the same switches, whatever the source says: gsaktiv turns from 0 to 1 for GAMMA,
        // psaktiv from 1 to 0 for everyone.
        QCOMPARE(f.rows(QStringLiteral("SELECT id, code, sex, nachname, verein, jahrgang, klasse, mannschaft, strasse, "
                                       "startnrdh, pktedh, dhaktiv, sgaktiv, gsaktiv, slaktiv, ksaktiv, psaktiv "
                                       "FROM tblTeilnehmer ORDER BY id")),
                 (QStringList{
                     QStringLiteral("10|C10|W|ALPHA|SC A|1990|%1|%2|Weg 1|3|12.5|1|1|1|1|0|0").arg(damen).arg(teamA),
                     QStringLiteral("11|C11|M|BETA|SC B|2012|%1|NULL|NULL|4|20|1|1|1|1|0|0").arg(herren),
                     QStringLiteral("12|NULL|M|GAMMA|NULL|NULL|%1|NULL|NULL|NULL|9999.99|1|1|1|1|0|0").arg(herren)}));
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit")).toInt(), 0);
        // value() returns an empty string for a missing message, so the check fails cleanly where
        // at() would stop the program.
        QVERIFY(f.answers.texts().value(0).startsWith(QStringLiteral("Wirklich Teilnehmer importieren?")));
        QCOMPARE(f.answers.texts().value(1), QStringLiteral("3 Teilnehmer importiert."));
        QCOMPARE(ReadFile(source), sourceBytes);
    }

    // A participant without a birth year gets the class without a year limit, not the one a year
    // 2000 would fall into.
    void noBirthYearTakesClassWithoutLimit()
    {
        TTeilnehmerFixture f(2);
        f.bewerb->klassenwertung = true;
        // The limited class is added first, so simply taking the first class for M would give
        // GAMMA the wrong one.
        f.addKlasse(QStringLiteral("Jugend"), QStringLiteral("M"), 2010);
        const int herren = f.addKlasse(QStringLiteral("Herren"), QStringLiteral("M"));
        const QString source = MakeSource(f.dir.file(QStringLiteral("vorjahr.db")), 2);
        ImportBewerbsdatei(source, nullptr, 2025);
        // Only GAMMA, id 12, is read, because this is the participant without a birth year. The
        // year itself must stay NULL.
        QCOMPARE(f.rows(QStringLiteral("SELECT jahrgang, klasse FROM tblTeilnehmer WHERE id=12")),
                 QStringList{QStringLiteral("NULL|%1").arg(herren)});
    }

    void evaluationsOffClearClassAndTeam()
    {
        // The evaluations are not switched on here. "Team A" and a class for everybody exist all
        // the same, so the NULLs below cannot come from a missing match.
        TTeilnehmerFixture f(2);
        f.addTeam(QStringLiteral("Team A"));
        f.addKlasse(QStringLiteral("Alle"));
        const QString source = MakeSource(f.dir.file(QStringLiteral("vorjahr.db")), 2);
        ImportBewerbsdatei(source, nullptr, 2025);
        QCOMPARE(f.rows(QStringLiteral("SELECT id, klasse, mannschaft FROM tblTeilnehmer ORDER BY id")),
                 (QStringList{"10|NULL|NULL", "11|NULL|NULL", "12|NULL|NULL"}));
        // An empty competition is filled without a question.
        QCOMPARE(f.answers.texts(), QStringList{QStringLiteral("3 Teilnehmer importiert.")});
    }

    // A row the open file does not take (its category is unknown there) is reported with its
    // number and skipped; the others come over.
    void rowThatFailsIsSkipped()
    {
        TTeilnehmerFixture f(2);
        // ALPHA is the only participant with W, so exactly one of the three rows is rejected.
        f.exec(QStringLiteral("DELETE FROM tblKategorie WHERE kat='W'"));
        const QString source = MakeSource(f.dir.file(QStringLiteral("vorjahr.db")), 2);
        ImportBewerbsdatei(source, nullptr, 2025);
        QCOMPARE(f.rows(QStringLiteral("SELECT id FROM tblTeilnehmer ORDER BY id")), (QStringList{"11", "12"}));
        const QStringList texts = f.answers.texts();
        // One message for the rejected row and one for the result; a single bad row does not end
        // the import.
        QCOMPARE(texts.size(), 2);
        // #1 is the position of the row in the source, not its id, which is 10.
        QVERIFY2(texts.at(0).startsWith(QStringLiteral("DB-Fehler [ImportTorvana]: ")) && texts.at(0).endsWith(" (#1)"),
                 qPrintable(texts.at(0)));
        // Counts the rows written, not the rows read.
        QCOMPARE(texts.at(1), QStringLiteral("2 Teilnehmer importiert."));
        QVERIFY(f.logText().contains(QStringLiteral("DB-Error (ImportTorvana): ")));
    }

    // A file of the first schema version has its columns in another order and lacks some: every
    // value lands in the column of its name, the missing ones take their defaults.
    void olderFileCopiedByName()
    {
        TTeilnehmerFixture f(8);
        const QString source = f.dir.file(QStringLiteral("alt.db"));
        // Creates the file in the first schema version, without the later changes; the version
        // check at the end relies on that.
        CreateBwbBaseFile(source, 8);
        {
            TScopedDatabase cxn(source, false);
            DbExec(cxn.db(),
                   QStringLiteral("INSERT INTO tblTeilnehmer (id, code, sex, nachname, vorname, verein, "
                                  "nation, jahrgang, adresse, startnrsl, pktesl) VALUES "
                                  "(4, 'X4', 'W', 'ALT', 'Erna', 'SC Alt', 'AUT', 1970, 'Gasse 2', 9, 33.5)"));
        }
        ImportBewerbsdatei(source, nullptr, 2025);
        // "Gasse 2" stands in adresse, a column of another name, so strasse stays NULL. pktesc
        // gets no value from the source and shows the default 9999.99.
        QCOMPARE(f.rows(QStringLiteral("SELECT id, code, sex, nachname, vorname, verein, nation, jahrgang, strasse, "
                                       "startnrsl, pktesl, pktesc FROM tblTeilnehmer")),
                 QStringList{"4|X4|W|ALT|Erna|SC Alt|AUT|1970|NULL|9|33.5|9999.99"});
        // The user's file stays at its version.
        TScopedDatabase cxn(source, true);
        // The version is still 1, so the import did not raise the schema in the source file
        // itself.
        QCOMPARE(DbScalar(cxn.db(), QStringLiteral("SELECT version FROM tblVersion")).toInt(), 1);
    }

    // Last year's file taken over through the menu, as a race office does it.
    void menuCommand()
    {
        TTeilnehmerFixture f(2);
        const QString source = MakeSource(f.dir.file(QStringLiteral("vorjahr.db")), 2);
        // Registration comes before the call of the menu command, which also needs MainForm to
        // point to this form.
        TSubsystemRegistrar registrar;
        RegisterRegistration(registrar);
        TMainForm form;
        const TPointTo pointMainForm(MainForm, &form);
        // The command needs an open competition and has to return to this mode when it is done.
        form.FMode = ModeBewerb;
        // Only the file dialog is answered; there is no question to answer, as the competition is
        // still empty.
        f.answers.fileAnswers << source;
        MainCommands::andereBewerbsdatei1(form);
        QCOMPARE(f.answers.fileRequests.size(), 1);
        QCOMPARE(f.answers.fileRequests.first().caption, QStringLiteral("Teilnehmer aus Bewerbsdatei importieren"));
        QCOMPARE(f.answers.fileRequests.first().filter, QStringLiteral("Torvana Bewerbsdatei (*.db)"));
        QCOMPARE(int(form.FMode), int(ModeBewerb));
        // Ids and names are enough to show that the command reached the import; the other columns
        // are checked in participantsReplaced().
        QCOMPARE(f.rows(QStringLiteral("SELECT id, nachname FROM tblTeilnehmer ORDER BY id")),
                 (QStringList{"10|ALPHA", "11|BETA", "12|GAMMA"}));
    }

    // Refusals, a No and a cancel leave the participants exactly as they were.
    // A full disk is no bad row: the import ends at the first one, says so once in German, and the
    // old participants stay whole; with room the same file goes in whole.
    void fullDiskKeepsTheOldParticipants()
    {
        TTeilnehmerFixture f(2);
        // Six old participants, so that a partial loss would show and not just a complete one.
        for (int id = 1; id <= 6; ++id)
            f.add(id, QStringLiteral("ALT%1").arg(id), QStringLiteral("Bisher"));
        const QString source = MakeSource(f.dir.file(QStringLiteral("gross.db")), 2);
        {
            TScopedDatabase cxn(source, false);
            TDbTransaction tx(cxn.db());
            // Enough rows to need more pages than the limit below allows; the three from
            // MakeSource() alone might still fit.
            for (int i = 0; i < 3000; ++i)
                DbExec(cxn.db(),
                       QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname, verein) "
                                      "VALUES (?, ?, 'Vorname', 'Skiclub mit einem recht langen Namen')"),
                       {100 + i, QStringLiteral("NACHNAME%1").arg(i)});
            tx.Commit();
        }
        const QStringList before = DumpTable(f.db(), QStringLiteral("tblTeilnehmer"));
        {
            // The limit holds for this block only, which is why the second import further down has
            // room.
            TDbPageLimit full(f.db(), 20);
            f.answers.messageAnswers = {UserDialogs::Yes};
            ImportBewerbsdatei(source, nullptr, 2025);
        }
        QVERIFY(!DbInTransaction(f.db()));
        // The old rows are compared with all their columns, so a rollback that restored only part
        // of them would fail here.
        QCOMPARE(DumpTable(f.db(), QStringLiteral("tblTeilnehmer")), before);
        const QStringList texts = f.answers.texts();
        // If a full disk were handled like a bad row, a message would come for each row that
        // failed.
        QCOMPARE(texts.size(), 2); // the question, then the one error
        QVERIFY2(texts.at(1).startsWith(QStringLiteral("DB-Fehler [ImportTorvana]: Der Datenträger ist voll")),
                 qPrintable(texts.at(1)));

        // Clears the messages of the first run, so that index 1 below is the result of the second
        // one.
        f.answers.messages.clear();
        // The old participants are still there, so the question comes again and needs its own
        // answer.
        f.answers.messageAnswers = {UserDialogs::Yes};
        ImportBewerbsdatei(source, nullptr, 2025);
        // 3 from MakeSource() and 3,000 added here; the six old ones are no longer among them.
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer")).toInt(), 3003);
        QCOMPARE(f.answers.texts().value(1), QStringLiteral("3003 Teilnehmer importiert."));
    }

    void nothingChanges_data()
    {
        QTest::addColumn<QString>("kind");
        // Only a part of the expected text, as a message can also hold other parts such as the
        // path.
        QTest::addColumn<QString>("message");
        QTest::newRow("answer No") << "no"
                                   << "Wirklich Teilnehmer importieren?";
        QTest::newRow("own file") << "own"
                                  << "Die Datei ist die Datei des geöffneten Bewerbs.";
        QTest::newRow("not a database") << "text"
                                        << "können keine Teilnehmer importiert werden";
        QTest::newRow("no competition file") << "stammdat"
                                             << "ist keine Bewerbsdatei";
        // Built from BwbVersion, so the row stays one version ahead when the schema grows.
        QTest::newRow("newer version") << "newer"
                                       << QStringLiteral("Unbekanntes Datenbankschema \"%1\"").arg(BwbVersion + 1);
        // Cancelling brings no message of its own, so the question is the text to look for, as
        // with the answer No.
        QTest::newRow("cancelled") << "cancel"
                                   << "Wirklich Teilnehmer importieren?";
        QTest::newRow("damaged in the middle") << "damaged"
                                               << "Die Datei ist beschädigt";
    }
    void nothingChanges()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        TTeilnehmerFixture f(2);
        f.add(1, QStringLiteral("ALT"), QStringLiteral("Bisher"));
        const QStringList before = DumpTable(f.db(), QStringLiteral("tblTeilnehmer"));
        // Starts from a valid source, so each kind below differs from a working import in one
        // point only.
        QString source = MakeSource(f.dir.file(QStringLiteral("vorjahr.db")), 2);
        if (kind == QLatin1String("own"))
            source = f.datei;
        if (kind == QLatin1String("text"))
            WriteFile(source, "kein SQLite\r\n");
        // A readable SQLite database, but without the tables of a competition; this is another
        // refusal than the one for a text file.
        if (kind == QLatin1String("stammdat"))
            source = f.dir.file(QStringLiteral("STAMMDAT.db"));
        // Builds the file again at the same path, so source stays as it is.
        if (kind == QLatin1String("damaged"))
            MakeDamagedSource(source);
        if (kind == QLatin1String("newer")) {
            TScopedDatabase cxn(source, false);
            DbExec(cxn.db(), QStringLiteral("UPDATE tblVersion SET version=?"), {BwbVersion + 1});
        }
        // All kinds except "no" answer Yes, so what stops them is the tested reason and not the
        // question.
        f.answers.messageAnswers = {kind == QLatin1String("no") ? UserDialogs::No : UserDialogs::Yes};
        // Stops at position 2, after the import has started, so this tests undoing work and not
        // merely declining it.
        CancelAt cancel(2);
        ImportBewerbsdatei(source, kind == QLatin1String("cancel") ? &cancel : nullptr, 2025);
        QCOMPARE(DumpTable(f.db(), QStringLiteral("tblTeilnehmer")), before);
        const QString texts = f.answers.texts().join(u'\n');
        QVERIFY2(texts.contains(message), qPrintable(texts));
        // The unchanged table alone is not enough: the user must not be told that participants
        // were imported.
        QVERIFY2(!texts.contains(QStringLiteral("Teilnehmer importiert.")), qPrintable(texts));
    }
};

QTEST_MAIN(TestImportTorvana)
#include "tst_importtorvana.moc"
