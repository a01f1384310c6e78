// Two PCs on one competition file, each with a master-data dialog: this test is PC 1, the other
// PC a program of its own (stamm_child) or a second connection. A save writes only what PC 1
// changed; what the other PC stored meanwhile stays, and where both changed the same thing PC 1
// is asked.
#include "registration/GKReihenfolge.h"
#include "registration/GruppenBaum.h"
#include "registration/GruppenKlassen.h"
#include "registration/Kategorien.h"
#include "registration/Nenngeld.h"

#include "TeilnehmerFixture.h"
#include "core/ResourceStrings.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

namespace {

// Both PCs work on the same file: PC 1 through the fixture's own connection db(), the other
// through a child process or the second connection pc2. The tests share one pattern: PC 1 loads
// its data, the other PC then writes, and PC 1 saves from its outdated copy.
struct TZweiRechner : TTeilnehmerFixture {
    TZweiRechner() : TTeilnehmerFixture(8)
    {
        bewerb->klassenwertung = bewerb->mannschaftswertung = true;
        // The ids are kept because the tests rename these classes; a query by id still finds the
        // row whichever name won. A starts as W up to 2010 and B as M up to 2010, which are the
        // values the expected rows show for untouched fields.
        a = addKlasse(QStringLiteral("A"), QStringLiteral("W"), 2010, 1);
        b = addKlasse(QStringLiteral("B"), QStringLiteral("M"), 2010, 2);
        addTeam(QStringLiteral("A"), 1);
        addTeam(QStringLiteral("B"), 2);
        // The connection has a name of its own, so it exists beside the fixture's connection and
        // sees the file as a separate client would.
        pc2 = OpenDatabaseFile(datei, QStringLiteral("pc2"));
    }
    ~TZweiRechner()
    {
        // The member has to let go of the connection before it is closed by name, since Qt expects
        // no QSqlDatabase object to refer to a connection that is being removed.
        pc2 = QSqlDatabase();
        CloseDatabaseConnection(QStringLiteral("pc2"));
    }

    // The other PC's program saves one change and ends.
    bool other(const QStringList &befehl) const
    {
        // Blocks until the child has ended, so its change is in the file before the caller's next
        // line runs. The test's order of load, foreign change and save is therefore fixed and does
        // not depend on timing.
        QProcess p;
        p.start(QStringLiteral(STAMM_CHILD), QStringList{datei} + befehl);
        // After 60 seconds without an end the call fails; the QProcess destructor then kills a
        // child that is still running.
        if (!p.waitForFinished(60000))
            return false;
        // Both checks are needed, because the exit code means something only after a normal exit.
        // A crash therefore counts as a failure too.
        const bool ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!ok)
            qWarning("other PC: %s", p.readAllStandardError().constData());
        return ok;
    }
    // The shortcut for the other PC: a direct SQL statement over the second connection, used where
    // a test needs a change in one exact column without starting the child.
    void exec2(const QString &sql, const QVariantList &binds = {}) const { DbExec(pc2, sql, binds); }

    int a = 0, b = 0;
    QSqlDatabase pc2;
};

// Returns the first element with this name, borrowed from the tree, or null. The tests use the
// result unchecked, so the name must be the one the element carries at that moment: after a rename
// to "A hier", a search for "A" no longer finds it.
TGKElement *Named(TGruppenBaum &baum, const QString &name)
{
    for (const auto &e : baum.FElements)
        if (e->name == name)
            return e.get();
    return nullptr;
}

// Looks up by code, not by name, so a category is still found after its name has changed. The
// pointer belongs to the list; an unknown code gives null.
TKategorie *ByCode(TKategorienListe &l, const QString &code)
{
    for (const auto &k : l.FCategories)
        if (k->kat == code)
            return k.get();
    return nullptr;
}

// Builds the expected question from the same message resource the program uses. The first argument
// is the object under PC 1's current name, the second the line with the field and both values.
QString Conflict(const QString &was, const QString &zeile) { return LoadStrFmt(Msg::KonfliktFrage, {was, zeile}); }

} // namespace

// The functions ending in _data supply the rows for the test of the same name, and each run builds
// a fresh TZweiRechner, so no row sees another's changes.
class TestStammZweiRechner : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // PC 1 renames its "A" while the other PC changed other rows: both survive, nobody is asked.
    void otherRowsSurvive_data()
    {
        QTest::addColumn<bool>("teams");
        // Handed to the child as it stands: the command first, then its arguments.
        QTest::addColumn<QStringList>("other");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("class renamed elsewhere")
            << false << QStringList{"klasse-umbenennen", "B", "B dort"} << QStringList{"A hier", "B dort"};
        QTest::newRow("class added elsewhere")
            << false << QStringList{"klasse-anlegen", "C"} << QStringList{"A hier", "B", "C"};
        // PC 1's tree still holds B from its load. The save must not take the missing row for a
        // new one and write it back.
        QTest::newRow("untouched class deleted elsewhere")
            << false << QStringList{"klasse-loeschen", "B"} << QStringList{"A hier"};
        QTest::newRow("team added elsewhere")
            << true << QStringList{"mannschaft-anlegen", "SC Neu"} << QStringList{"A hier", "B", "SC Neu"};
    }
    void otherRowsSurvive()
    {
        QFETCH(bool, teams);
        QFETCH(QStringList, other);
        QFETCH(QStringList, expected);
        TZweiRechner f;
        TGruppenBaum baum(teams ? TGKArt::Mannschaften : TGKArt::Klassen);
        // Loading has to come before the other PC's change, otherwise PC 1 would already know
        // about it and there would be nothing to merge.
        baum.Load(f.db());
        QVERIFY(f.other(other));
        Named(baum, QStringLiteral("A"))->name = QStringLiteral("A hier");
        QVERIFY(baum.Save(f.db(), *f.bewerb, false));
        QCOMPARE(f.rows(teams ? QStringLiteral("SELECT mname FROM tblMannschaft ORDER BY mname")
                              : QStringLiteral("SELECT klname FROM tblKlasse ORDER BY klname")),
                 expected);
        // The fields PC 1 did not change are the file's.
        if (!teams)
            QCOMPARE(f.rows(QStringLiteral("SELECT geschlecht, bis_jahrgang FROM tblKlasse WHERE id=?"), {f.a}),
                     QStringList{"W|2010"});
        // An empty list means that no message of any kind was shown during the save.
        QCOMPARE(f.answers.texts(), QStringList());
    }

    // Both PCs changed the same field to different values: asked once with both, the answer
    // decides (Yes: this PC's), and the other fields of the row follow each PC's change.
    void changedOnBoth_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("mine");
        // Five fields with two answers each give ten rows. The text before the comma is also the
        // value by which the test picks its branch.
        for (const char *what : {"class name", "class group", "category name", "fee", "competition fee"}) {
            QTest::addRow("%s, this PC's kept", what) << QString::fromLatin1(what) << true;
            QTest::addRow("%s, the other's kept", what) << QString::fromLatin1(what) << false;
        }
    }
    void changedOnBoth()
    {
        QFETCH(QString, what);
        QFETCH(bool, mine);
        TZweiRechner f;
        // Answers are queued before the save and used up in order, one per message.
        f.answers.messageAnswers = {mine ? UserDialogs::Yes : UserDialogs::No};
        QString was, zeile, query, expected;
        if (what == QLatin1String("class name")) {
            TGruppenBaum baum(TGKArt::Klassen);
            baum.Load(f.db());
            QVERIFY(f.other({QStringLiteral("klasse-umbenennen"), QStringLiteral("A"), QStringLiteral("A dort")}));
            TGKElement *a = Named(baum, QStringLiteral("A"));
            a->name = QStringLiteral("A hier");
            // Only PC 1 changes this field, so 2012 must reach the file with either answer. With
            // No the row becomes "A dort|2012", a mix of both PCs.
            a->bis_jahrgang = 2012;
            QVERIFY(baum.Save(f.db(), *f.bewerb, false));
            was = QStringLiteral("Klasse \"A hier\"");
            zeile = QStringLiteral("Name: hier \"A hier\", auf dem anderen Rechner \"A dort\"");
            query = QStringLiteral("SELECT klname, bis_jahrgang FROM tblKlasse WHERE id=%1").arg(f.a);
            expected = mine ? QStringLiteral("A hier|2012") : QStringLiteral("A dort|2012");
        } else if (what == QLatin1String("class group")) {
            // The groups are stored before the load so that PC 1's tree knows them. Class A is in
            // no group at that point; then PC 1 picks G1 and the other PC G2, so both differ from
            // the loaded state.
            f.exec(QStringLiteral("INSERT INTO tblGruppe (grpname, sortpos) VALUES ('G1', 1), ('G2', 2)"));
            TGruppenBaum baum(TGKArt::Klassen);
            baum.Load(f.db());
            f.exec2(QStringLiteral("UPDATE tblKlasse SET gruppe=(SELECT id FROM tblGruppe WHERE grpname='G2') "
                                   "WHERE id=?"),
                    {f.a});
            TGKElement *a = Named(baum, QStringLiteral("A"));
            // Name, sex and year are passed with their old values, which leaves the group as the
            // only field changed here.
            QVERIFY(baum.Apply(a,
                               {QStringLiteral("A"), QStringLiteral("W"), QStringLiteral("2010"), QStringLiteral("G1"),
                                true},
                               2026)
                        .ok);
            QVERIFY(baum.Save(f.db(), *f.bewerb, false));
            was = QStringLiteral("Klasse \"A\"");
            zeile = QStringLiteral("Gruppe: hier \"G1\", auf dem anderen Rechner \"G2\"");
            query = QStringLiteral("SELECT g.grpname FROM tblKlasse k JOIN tblGruppe g ON g.id=k.gruppe WHERE k.id=%1")
                        .arg(f.a);
            expected = mine ? QStringLiteral("G1") : QStringLiteral("G2");
        } else if (what == QLatin1String("category name")) {
            TKategorienListe l;
            l.Load(f.db());
            QVERIFY(f.other({QStringLiteral("kategorie-umbenennen"), QStringLiteral("W"), QStringLiteral("Frauen")}));
            // The code stays W, so the row can still be matched and only the name is in conflict.
            QVERIFY(l.Apply(ByCode(l, QStringLiteral("W")), QStringLiteral("Damen hier"), QStringLiteral("W")).ok);
            QVERIFY(l.Save(f.db()));
            was = QStringLiteral("Kategorie \"Damen hier\"");
            zeile = QStringLiteral("Name: hier \"Damen hier\", auf dem anderen Rechner \"Frauen\"");
            query = QStringLiteral("SELECT kname FROM tblKategorie WHERE kat='W'");
            expected = mine ? QStringLiteral("Damen hier") : QStringLiteral("Frauen");
        } else {
            f.bewerb->datei = f.datei;
            f.bewerb->neu = false;
            f.bewerb->geladen = true;
            // The competition is written before the fees are loaded and before pc2 changes one, so
            // the file and PC 1's copy agree until the fee update below.
            f.bewerb->WriteData(CurrentBefehlsKontext());
            // Entry 0 is the fee of the competition itself, entry 1 that of class A. The copy is
            // taken before pc2 writes 7.5 and so still holds the old amounts.
            auto k = Nenngeld::LadeNenngeld(f.db(), *f.bewerb);
            const bool ohne = what == QLatin1String("competition fee");
            f.exec2(ohne ? QStringLiteral("UPDATE tblBewerb SET nenngeld=7.5")
                         : QStringLiteral("UPDATE tblKlasse SET nenngeld=7.5 WHERE id=%1").arg(f.a));
            // Amounts are held in memory in ten-thousandths: 125000 is 12.5 in the file and
            // "12,50" in the question.
            k[ohne ? 0 : 1].nenngeld = 125000;
            QVERIFY(Nenngeld::SpeichereNenngeld(f.db(), *f.bewerb, k, CurrentBefehlsKontext()));
            // The competition's own fee appears in the question as a class named "(ohne Angabe)",
            // not as a competition.
            was = ohne ? QStringLiteral("Klasse \"(ohne Angabe)\"") : QStringLiteral("Klasse \"A\"");
            zeile = QStringLiteral("Nenngeld: hier \"12,50\", auf dem anderen Rechner \"7,50\"");
            query = ohne ? QStringLiteral("SELECT nenngeld FROM tblBewerb")
                         : QStringLiteral("SELECT nenngeld FROM tblKlasse WHERE id=%1").arg(f.a);
            expected = mine ? QStringLiteral("12.5") : QStringLiteral("7.5");
        }
        // Comparing the whole list also proves that exactly one question came, so the field
        // changed on one side only raised none.
        QCOMPARE(f.answers.texts(), QStringList{Conflict(was, zeile)});
        QCOMPARE(f.rows(query), QStringList{expected});
    }

    // A row gone on one PC and changed on the other: asked before it is deleted, asked before it
    // comes back; the answer decides.
    void deletedOnOneSide_data()
    {
        QTest::addColumn<bool>("deletedHere");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("expected");
        const QString anlegen = QStringLiteral("Klasse \"A hier\" wurde inzwischen auf einem anderen Rechner gelöscht."
                                               "\r\nMit Ihren Änderungen neu anlegen? (Nein: Ihre Änderungen daran "
                                               "entfallen)");
        const QString loeschen =
            QStringLiteral("Klasse \"A\" wurde inzwischen auf einem anderen Rechner geändert.\r\nTrotzdem löschen?");
        // The row made anew takes PC 1's new name, while W and 2010 come from its loaded copy,
        // because the file no longer has them.
        QTest::newRow("edited here, made anew") << false << true << anlegen << QStringList{"A hier|W|2010", "B|M|2010"};
        QTest::newRow("edited here, dropped") << false << false << anlegen << QStringList{"B|M|2010"};
        QTest::newRow("deleted here, deleted") << true << true << loeschen << QStringList{"B|M|2010"};
        // The kept row shows 2008, the other PC's year, and not the 2010 that PC 1 had loaded:
        // keeping the row also keeps the foreign change.
        QTest::newRow("deleted here, kept") << true << false << loeschen << QStringList{"A|W|2008", "B|M|2010"};
    }
    void deletedOnOneSide()
    {
        QFETCH(bool, deletedHere);
        QFETCH(bool, yes);
        QFETCH(QString, question);
        QFETCH(QStringList, expected);
        TZweiRechner f;
        TGruppenBaum baum(TGKArt::Klassen);
        baum.Load(f.db());
        TGKElement *a = Named(baum, QStringLiteral("A"));
        if (deletedHere) {
            f.exec2(QStringLiteral("UPDATE tblKlasse SET bis_jahrgang=2008 WHERE id=?"), {f.a});
            // An empty result means there is no objection to the deletion. The row is still in the
            // file afterwards; it is the save that asks and then removes it or leaves it. The
            // pointer is not used again after this call.
            QVERIFY(baum.Delete(f.db(), a).isEmpty());
        } else {
            QVERIFY(f.other({QStringLiteral("klasse-loeschen"), QStringLiteral("A")}));
            // Without a change of its own PC 1 would simply accept the deletion, as
            // otherRowsSurvive shows for B. The rename is what makes the save ask.
            a->name = QStringLiteral("A hier");
        }
        f.answers.messageAnswers = {yes ? UserDialogs::Yes : UserDialogs::No};
        QVERIFY(baum.Save(f.db(), *f.bewerb, false));
        QCOMPARE(f.answers.texts(), QStringList{question});
        // Enter undoes neither PC's deletion.
        QCOMPARE(f.answers.messages[0].defaultButton, int(UserDialogs::No));
        QCOMPARE(f.rows(QStringLiteral("SELECT klname, geschlecht, bis_jahrgang FROM tblKlasse ORDER BY klname")),
                 expected);
    }

    // Both PCs made a row of one name (or took one free code): a class is asked about, a team
    // group (unique names) and a category (unique codes) are not saved, and say so; the save of
    // the rest goes through.
    void madeOnBoth_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("expected");
        const QString klasse = QStringLiteral("Klasse \"C\" gibt es inzwischen auch vom anderen Rechner.\r\nTrotzdem "
                                              "unter diesem Namen speichern? (Nein: nicht unter diesem Namen)");
        // Class names need not be unique in the file, so Yes leaves two rows named C.
        QTest::newRow("class, both kept") << "class" << int(UserDialogs::Yes) << klasse << QStringList{"C", "C"};
        QTest::newRow("class, one kept") << "class" << int(UserDialogs::No) << klasse << QStringList{"C"};
        // Here there is nothing to decide, only a notice to confirm with Ok. The remaining row is
        // the other PC's "bayern", which counts as the same name as "Bayern": the comparison
        // ignores case.
        QTest::newRow("team group") << "team group" << int(UserDialogs::Ok)
                                    << "Mannschaftsgruppe \"Bayern\" gibt es inzwischen schon vom anderen Rechner; "
                                       "dieser Name wird hier nicht gespeichert."
                                    << QStringList{"bayern"};
        QTest::newRow("category code")
            << "category" << int(UserDialogs::Ok)
            << "Kategorie \"Kategorie 1\": Der Code \"A\" wurde inzwischen auf einem anderen Rechner vergeben und "
               "wird hier nicht gespeichert."
            << QStringList{"A|Andere"};
    }
    void madeOnBoth()
    {
        QFETCH(QString, what);
        QFETCH(int, answer);
        QFETCH(QString, message);
        QFETCH(QStringList, expected);
        TZweiRechner f;
        f.answers.messageAnswers = {answer};
        QString query;
        if (what == QLatin1String("category")) {
            TKategorienListe l;
            l.Load(f.db());
            // The new category is given the free code A at once, in memory only. That leaves the
            // code open for the other PC to take before the save.
            QCOMPARE(l.New()->kat, QStringLiteral("A"));
            // A second, harmless change in the same save. It is checked further down to show that
            // the refused category does not hold back the rest.
            QVERIFY(l.Apply(ByCode(l, QStringLiteral("W")), QStringLiteral("Frauen"), QStringLiteral("W")).ok);
            f.exec2(QStringLiteral("INSERT INTO tblKategorie (kat, kname, sortpos) VALUES ('A', 'Andere', 20)"));
            QVERIFY(l.Save(f.db()));
            query = QStringLiteral("SELECT kat, kname FROM tblKategorie WHERE kat='A'");
            QCOMPARE(f.scalar(QStringLiteral("SELECT kname FROM tblKategorie WHERE kat='W'")).toString(),
                     QStringLiteral("Frauen"));
        } else {
            const bool teams = what == QLatin1String("team group");
            TGruppenBaum baum(teams ? TGKArt::Mannschaften : TGKArt::Klassen);
            baum.Load(f.db());
            if (teams) {
                QVERIFY(baum.Apply(baum.NewGroup(), QStringLiteral("Bayern")).ok);
                // Written in lower case on purpose, so that the clash is found only if case is
                // ignored.
                f.exec2(QStringLiteral("INSERT INTO tblGrpMannschaft (grpname, sortpos) VALUES ('bayern', 1)"));
                query = QStringLiteral("SELECT grpname FROM tblGrpMannschaft");
            } else {
                baum.NewElement(nullptr)->name = QStringLiteral("C");
                QVERIFY(f.other({QStringLiteral("klasse-anlegen"), QStringLiteral("C")}));
                query = QStringLiteral("SELECT klname FROM tblKlasse WHERE klname='C'");
            }
            // Renames an element that is not in dispute; it must be stored whatever happens to the
            // new class or group.
            Named(baum, QStringLiteral("A"))->name = QStringLiteral("A hier");
            QVERIFY(baum.Save(f.db(), *f.bewerb, false));
            // The fixture keeps no team ids, so the team is found as the one with the lowest id, A
            // having been added first. That query has no placeholder and therefore gets an empty
            // bind list.
            QCOMPARE(f.scalar(teams ? QStringLiteral("SELECT mname FROM tblMannschaft ORDER BY id LIMIT 1")
                                    : QStringLiteral("SELECT klname FROM tblKlasse WHERE id=?"),
                              teams ? QVariantList{} : QVariantList{f.a})
                         .toString(),
                     QStringLiteral("A hier"));
        }
        QCOMPARE(f.answers.texts(), QStringList{message});
        QCOMPARE(f.rows(query), expected);
    }

    // A new order writes only the positions it changed: the other PC's new class keeps the place
    // it was put at, and a class whose position the order kept keeps the other PC's.
    void orderWritesOnlyWhatMoved()
    {
        TZweiRechner f;
        // The loaded order is A at 1, B at 2 and C at 3.
        const int c = f.addKlasse(QStringLiteral("C"), QStringLiteral("W"), 2012, 3);
        TGruppenBaum baum(TGKArt::Klassen);
        baum.Load(f.db());
        // X gets position 4 here, while C still stands at 3; only afterwards does pc2 move C to
        // 10. Neither step is known to PC 1's tree.
        QVERIFY(f.other({QStringLiteral("klasse-anlegen"), QStringLiteral("X")}));
        f.exec2(QStringLiteral("UPDATE tblKlasse SET sortpos=10 WHERE id=?"), {c});
        // The list is filled from the tree as loaded, so it holds A, B and C but not X.
        TReihenfolge r(baum.ElementEntries());
        QCOMPARE(r.MoveRight({1}), 1); // B
        // The remaining entries follow in their old order, which makes the new order B, A, C.
        r.MoveAllRight();              // A, C
        QVERIFY(r.Confirm());
        QVERIFY(baum.Save(f.db(), *f.bewerb, false));
        QCOMPARE(f.answers.texts(), QStringList());
        // B goes from 2 to 1 and A from 1 to 2, so both are written. C is third before and after
        // for PC 1, so its row is left alone and keeps 10; X keeps 4. Writing all positions would
        // have put C back to 3.
        QCOMPARE(f.rows(QStringLiteral("SELECT klname, sortpos FROM tblKlasse ORDER BY sortpos, id")),
                 (QStringList{"B|1", "A|2", "X|4", "C|10"}));
    }

    // The other PC changes the row again while the question stands: the save settles anew and
    // asks with the newest value, then writes once.
    void changedAgainWhileAsked()
    {
        TZweiRechner f;
        TGruppenBaum baum(TGKArt::Klassen);
        baum.Load(f.db());
        QVERIFY(f.other({QStringLiteral("klasse-umbenennen"), QStringLiteral("A"), QStringLiteral("A dort")}));
        bool again = true;
        // Runs while a question is open. The child can store its rename only if PC 1's save does
        // not lock the file while it waits for the answer.
        f.answers.whileOpen = [&](const UserDialogs::MessageRequest &) {
            // True only on the first call. The second question must find the file unchanged,
            // otherwise each answer would be outdated again and the save would keep asking.
            if (std::exchange(again, false))
                QVERIFY(f.other(
                    {QStringLiteral("klasse-umbenennen"), QStringLiteral("A dort"), QStringLiteral("A zuletzt")}));
        };
        // The two answers differ on purpose: the Yes was given against "A dort" and must not be
        // carried over to "A zuletzt". The No decides, so the other PC's latest name stays.
        f.answers.messageAnswers = {UserDialogs::Yes, UserDialogs::No};
        Named(baum, QStringLiteral("A"))->name = QStringLiteral("A hier");
        QVERIFY(baum.Save(f.db(), *f.bewerb, false));
        const QString was = QStringLiteral("Klasse \"A hier\"");
        QCOMPARE(
            f.answers.texts(),
            (QStringList{Conflict(was, QStringLiteral("Name: hier \"A hier\", auf dem anderen Rechner \"A dort\"")),
                         Conflict(was,
                                  QStringLiteral("Name: hier \"A hier\", auf dem anderen Rechner "
                                                 "\"A zuletzt\""))}));
        QCOMPARE(f.rows(QStringLiteral("SELECT klname FROM tblKlasse WHERE id=?"), {f.a}), QStringList{"A zuletzt"});
    }

    // The dialog itself, typed into while the other PC's program saves: the other PC's rename and
    // team stay beside this PC's change; the same class renamed on both is asked.
    void dialogBesideTheOtherPc_data()
    {
        QTest::addColumn<QString>("other"); // the class the other PC renames to "… dort"
        QTest::addColumn<int>("answer");    // to the conflict question, if any
        QTest::addColumn<QStringList>("expected");
        // NoButton stands for no conflict question at all and is never queued as an answer.
        QTest::newRow("another class") << "B" << int(UserDialogs::NoButton) << QStringList{"A hier", "B dort"};
        QTest::newRow("same class, mine kept") << "A" << int(UserDialogs::Yes) << QStringList{"A hier", "B"};
        QTest::newRow("same class, theirs kept") << "A" << int(UserDialogs::No) << QStringList{"A dort", "B"};
    }
    void dialogBesideTheOtherPc()
    {
        QFETCH(QString, other);
        QFETCH(int, answer);
        QFETCH(QStringList, expected);
        TZweiRechner f;
        TFormGruppenKlassen dlg(*f.bewerb, f.db(), 2026);
        dlg.show();
        // The element is selected first so that the name field edits class A.
        dlg.Select(nullptr, Named(dlg.Daten(), QStringLiteral("A")));
        dlg.edtName->setFocus();
        dlg.edtName->selectAll();
        // The typed text replaces the selected old name. It exists only in the open dialog while
        // the two child runs below store their changes.
        QTest::keyClicks(dlg.edtName, QStringLiteral("A hier"));
        QVERIFY(f.other({QStringLiteral("klasse-umbenennen"), other, other + QStringLiteral(" dort")}));
        QVERIFY(f.other({QStringLiteral("mannschaft-anlegen"), QStringLiteral("SC Neu")}));
        // The question about reassignment comes before any conflict question, so its No has to be
        // first in the queue.
        f.answers.messageAnswers = {UserDialogs::No}; // no reassignment
        if (answer != UserDialogs::NoButton)
            f.answers.messageAnswers << answer;
        QTest::mouseClick(dlg.btnSave, Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // One message is the reassignment question; the second appears only where both PCs renamed
        // the same class.
        QCOMPARE(f.answers.messages.size(), answer == UserDialogs::NoButton ? 1 : 2);
        QCOMPARE(f.rows(QStringLiteral("SELECT klname FROM tblKlasse ORDER BY klname")), expected);
        // The dialog was opened before "SC Neu" existed, so saving it must not remove a team it
        // has never seen.
        QCOMPARE(f.rows(QStringLiteral("SELECT mname FROM tblMannschaft ORDER BY mname")),
                 (QStringList{"A", "B", "SC Neu"}));
    }
};

// Supplies the main function with the application object that the dialog test needs for its
// widgets.
QTEST_MAIN(TestStammZweiRechner)
#include "tst_stammzweirechner.moc"
