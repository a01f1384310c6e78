// Groups and classes, teams and team groups: the tree edited in memory, its save in one
// transaction (and a save that fails half-way), the class reassignment of every participant, the
// order dialog, and the main window's commands with the participant frame's choices afterwards.
#include "registration/GKReihenfolge.h"
#include "registration/GruppenBaum.h"
#include "registration/GruppenKlassen.h"
#include "registration/Kategorien.h"
#include "registration/TeilnehmerFrame.h"
#include "registration/TeilnehmerModel.h"
#include "TestSupport.h"

#include "TeilnehmerFixture.h"
#include "core/ui/Main.h"
#include "core/ui/MainCommands.h"
#include "core/ui/SubsystemRegistrar.h"
#include "registration/RegistrationSubsystem.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Passed in place of the current year, so the completion of typed birth years gives the same
// result whenever the tests run.
constexpr int ThisYear = 2026;

// A club race ranking classes, with birth years.
struct TKlassenFixture : TTeilnehmerFixture {
    // Both evaluations are on because the fixture serves classes and teams alike. A test that
    // needs them off resets the flag on bewerb after construction, as reassignment does.
    TKlassenFixture() : TTeilnehmerFixture(8) { bewerb->klassenwertung = bewerb->mannschaftswertung = true; }

    // Returns the id of the new row by reading the largest one, which holds as long as ids ascend
    // and nothing else inserts in between. Tests pass this id on as the group of a class.
    int addGruppe(const QString &name, double sortpos = 0) const
    {
        exec(QStringLiteral("INSERT INTO tblGruppe (grpname, sortpos) VALUES (?,?)"), {name, sortpos});
        return scalar(QStringLiteral("SELECT MAX(id) FROM tblGruppe")).toInt();
    }
    int addTeamGruppe(const QString &name, double sortpos = 0) const
    {
        exec(QStringLiteral("INSERT INTO tblGrpMannschaft (grpname, sortpos) VALUES (?,?)"), {name, sortpos});
        return scalar(QStringLiteral("SELECT MAX(id) FROM tblGrpMannschaft")).toInt();
    }
    // A participant with category (empty: none) and birth year (null: none).
    void person(int id, const QString &sex, const QVariant &jahrgang) const
    {
        // The row is added first with a made-up name, N1 for id 1, and then completed by an
        // update. An empty category is stored as NULL and not as an empty string.
        add(id, QStringLiteral("N%1").arg(id), QStringLiteral("v"));
        exec(QStringLiteral("UPDATE tblTeilnehmer SET sex=?, jahrgang=? WHERE id=?"),
             {StrToVarNull(sex), jahrgang, id});
    }
    QStringList dump() const
    {
        // Five tables as text, one after the other, in a fixed order. Comparing the dump before
        // and after a save shows a change in any of them, so a partly written save cannot hide in
        // a table the test did not think of.
        QStringList out;
        for (const char *t : {"tblGruppe", "tblKlasse", "tblGrpMannschaft", "tblMannschaft", "tblTeilnehmer"})
            out << DumpTable(db(), QString::fromLatin1(t));
        return out;
    }
};

// Exact, case-sensitive search; null when nothing matches, and most callers use the result
// unchecked. The tree keeps ownership. A stored element that was deleted is still found here,
// which classOrderAcrossGroups relies on.
TGKElement *Named(TGruppenBaum &baum, const QString &name)
{
    for (const auto &e : baum.FElements)
        if (e->name == name)
            return e.get();
    return nullptr;
}

// Counterpart of Named for groups. The pointer belongs to the tree, so it must not be used after
// the tree or the dialog holding it is gone.
TGKGruppe *GroupNamed(TGruppenBaum &baum, const QString &name)
{
    for (const auto &g : baum.FGroups)
        if (g->name == name)
            return g.get();
    return nullptr;
}

QStringList Names(const std::vector<TGKElement *> &elements)
{
    QStringList out;
    for (const TGKElement *e : elements)
        out << e->name;
    return out;
}

QStringList Names(const std::vector<const TGKEntry *> &entries)
{
    QStringList out;
    for (const TGKEntry *e : entries)
        out << e->name;
    return out;
}

// Classes as "name:code:latest year", separated by ";".
void AddClasses(const TKlassenFixture &f, const QString &klassen)
{
    // "Schüler:W:2016" gives all three values, "Kinder::2016" no category, and "Alle:" neither
    // category nor year. Missing parts read as empty through value(), and a year that is empty or
    // 0 is stored as NULL.
    for (const QString &c : klassen.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList p = c.split(QLatin1Char(':'));
        f.addKlasse(p[0], StrToVarNull(p.value(1)), p.value(2).toInt() > 0 ? QVariant(p.value(2).toInt()) : QVariant());
    }
}

// QVERIFY returns from this helper alone. After a failed save the test is marked as failed, but
// the caller still runs its next lines.
void SaveInTransaction(TGruppenBaum &baum, const QSqlDatabase &db, bool reassign)
{
    QVERIFY(baum.Save(db, *Bewerb, reassign));
}

// Runs `step` on the modal dialog that the next command opens.
template<class Dialog>
void OnModal(const std::function<void(Dialog &)> &step)
{
    // The zero timer fires when an event loop next runs, which is the one of the dialog the
    // command opens. OnModal must therefore be called before the command: the command blocks until
    // its dialog closes, and nothing after it could drive the dialog. That blocking also keeps the
    // locals alive that a step captures by reference.
    QTimer::singleShot(0, [step] {
        auto *dlg = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        // A modal window of another type, such as an unexpected box, is closed and the step
        // skipped. Left open, it would block the test for good.
        if (!dlg) {
            if (QWidget *w = QApplication::activeModalWidget())
                w->close();
            return;
        }
        // A failed check inside the step returns from the step alone and may leave the dialog
        // open, so it is rejected afterwards to let the blocked command return.
        step(*dlg);
        if (dlg->isVisible())
            dlg->done(QDialog::Rejected);
    });
}

} // namespace

class TestGruppenKlassen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Reassignment of every participant: category and birth year against the classes.
    void reassignment_data()
    {
        QTest::addColumn<QString>("classes");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QVariant>("jahrgang");
        QTest::addColumn<bool>("klassenwertung");
        QTest::addColumn<QString>("expected"); // empty: klasse 0

        // The year of a class is its latest birth year, and a class reaches back to the next older
        // limit of its category. For W, Jugend takes years up to 2012 and Schüler 2013 to 2016,
        // while Damen has no limit.
        const QString club = QStringLiteral("Schüler:W:2016;Jugend:W:2012;Damen:W;Herren:M;Kinder::2016;Alle:");
        // 2014 lies above Jugend's 2012 and within Schüler's 2016. The border itself belongs to
        // the older class, so 2012 gives Jugend and 2013 Schüler.
        QTest::newRow("year inside a range") << club << "W" << QVariant(2014) << true << "Schüler";
        QTest::newRow("year on the range border") << club << "W" << QVariant(2012) << true << "Jugend";
        QTest::newRow("year just past the border") << club << "W" << QVariant(2013) << true << "Schüler";
        // The oldest range has no lower end, so 1980 still falls to Jugend. At the other end 2020
        // exceeds 2016 and 2012, and also the 2016 of Kinder, which leaves the open class Damen.
        QTest::newRow("older than every range") << club << "W" << QVariant(1980) << true << "Jugend";
        QTest::newRow("younger than every range") << club << "W" << QVariant(2020) << true << "Damen";
        // A missing year must not be completed as typed input is, where 0 becomes 2000. As the
        // year 2000 the rider would land in Jugend instead of Damen.
        QTest::newRow("no birth year is no year, not 2000") << club << "W" << QVariant() << true << "Damen";
        QTest::newRow("birth year 0 is no year") << club << "W" << QVariant(0) << true << "Damen";
        // Herren and Kinder both fit a man of 2014. The class with a year limit wins, although it
        // has no category and Herren has the rider's own. Without a year Kinder drops out and
        // Herren remains.
        QTest::newRow("category without ranges, year open to all") << club << "M" << QVariant(2014) << true << "Kinder";
        QTest::newRow("category without ranges, no year") << club << "M" << QVariant() << true << "Herren";
        // A rider without category is matched against classes without one: 2010 fits Kinder up to
        // 2016, and with no year Alle is left.
        QTest::newRow("no category is looked up as blank") << club << "" << QVariant(2010) << true << "Kinder";
        QTest::newRow("no category, no year") << club << "" << QVariant() << true << "Alle";
        QTest::newRow("nothing fits") << "Schüler:W:2016"
                                      << "M" << QVariant(2014) << true << "";
        // The same rider as in the first row, with evaluation by classes switched off: the
        // reassignment then clears the class instead of leaving it alone.
        QTest::newRow("no class evaluation") << club << "W" << QVariant(2014) << false << "";
    }
    void reassignment()
    {
        QFETCH(QString, classes);
        QFETCH(QString, sex);
        QFETCH(QVariant, jahrgang);
        QFETCH(bool, klassenwertung);
        QFETCH(QString, expected);
        TKlassenFixture f;
        f.bewerb->klassenwertung = klassenwertung;
        AddClasses(f, classes);
        f.person(1, sex, jahrgang);
        // With NULL in the column beforehand, a 0 read afterwards must have been written by the
        // save.
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET klasse=NULL"));

        TGruppenBaum baum(TGKArt::Klassen);
        baum.Load(f.db());
        // Nothing in the tree was edited; the last argument asks for the reassignment by itself.
        SaveInTransaction(baum, f.db(), true);
        const QVariant id = f.scalar(QStringLiteral("SELECT id FROM tblKlasse WHERE klname=?"), {expected});
        // No class is 0, not NULL.
        QCOMPARE(f.scalar(QStringLiteral("SELECT klasse FROM tblTeilnehmer WHERE id=1")).toString(),
                 expected.isEmpty() ? QStringLiteral("0") : id.toString());
    }

    // New group with a new class beneath it, a deleted group, a deleted new class, a class whose
    // group is gone: one save.
    void treeSavedTogether()
    {
        // Follows several edits through one save. Alpin is deleted and its class A falls back to
        // the pseudo group, a new group gets the class U12, a further new class is deleted again,
        // and Waise stays hidden but must survive.
        TKlassenFixture f;
        const int alpin = f.addGruppe(QStringLiteral("Alpin"), 1);
        const int a = f.addKlasse(QStringLiteral("A"), QStringLiteral("W"), 2010, 0, alpin);
        // The tree edits in this test do not touch nenngeld. That 12.5 is still there at the end
        // shows that saving a moved class keeps the other columns of its row.
        f.exec(QStringLiteral("UPDATE tblKlasse SET nenngeld=12.5 WHERE id=?"), {a});
        f.addKlasse(QStringLiteral("B"), QVariant(), QVariant(), 1);
        f.addKlasse(QStringLiteral("Waise"), QVariant(), QVariant(), 2, 99);

        TGruppenBaum baum(TGKArt::Klassen);
        baum.Load(f.db());
        // Loading alone must not count as an edit, even though one row of the file could not be
        // placed in the tree.
        QVERIFY(!baum.FChanged);
        // The row whose group does not exist is not shown.
        QCOMPARE(Names(baum.ChildrenInOrder(baum.Pseudo())), (QStringList{"B"}));
        TGKGruppe *neu = baum.NewGroup();
        QCOMPARE(neu->name, QStringLiteral("Gruppe 1"));
        TGKElement *u12 = baum.NewElement(neu);
        // The values are name, category, year as typed, group name and whether the year field is
        // shown. Passing the group's own name keeps the class where it is.
        QVERIFY(baum.Apply(u12, {QStringLiteral("U12"), QStringLiteral("M"), QStringLiteral("2014"), neu->name, true},
                           ThisYear)
                    .ok);
        // Created and deleted before any save, so it has no row to remove and must leave none
        // behind.
        TGKElement *weg = baum.NewElement(baum.Pseudo());
        QVERIFY(baum.Delete(f.db(), weg).isEmpty());
        // Deleting a group keeps its classes. A moves to the pseudo group and stands before B
        // there by position, 0 against 1.
        baum.Delete(GroupNamed(baum, QStringLiteral("Alpin")));
        QCOMPARE(Names(baum.ChildrenInOrder(baum.Pseudo())), (QStringList{"A", "B"}));
        SaveInTransaction(baum, f.db(), false);

        QCOMPARE(f.rows(QStringLiteral("SELECT grpname FROM tblGruppe")), (QStringList{"Gruppe 1"}));
        // The new group has an id only once it is inserted, and U12's row must carry it. The save
        // has to pass the id on from the group to its classes.
        const QString gid = f.scalar(QStringLiteral("SELECT id FROM tblGruppe")).toString();
        // A loses its group and gets NULL, whereas Waise keeps the 99 that leads nowhere: rows the
        // tree does not show are not tidied up.
        QCOMPARE(f.rows(QStringLiteral("SELECT klname, geschlecht, bis_jahrgang, gruppe, nenngeld FROM tblKlasse "
                                       "ORDER BY klname")),
                 (QStringList{"A|W|2010|NULL|12.5", "B|NULL|NULL|NULL|NULL", "U12|M|2014|" + gid + "|NULL",
                              "Waise|NULL|NULL|99|NULL"}));
    }

    // A save that fails half-way leaves the file as it was, logs and shows the error.
    void failedSaveLeavesTheFile_data()
    {
        QTest::addColumn<QString>("trigger");
        // RAISE(ABORT) undoes the failing statement and not the transaction around it. What was
        // written before, here the renamed group or the first new class, disappears only if the
        // save itself rolls back.
        QTest::newRow("second new class") << "CREATE TRIGGER boom BEFORE INSERT ON tblKlasse "
                                             "WHEN NEW.klname = 'Klasse 2' BEGIN SELECT RAISE(ABORT, 'injected'); END";
        QTest::newRow("reassigning the last participant")
            << "CREATE TRIGGER boom BEFORE UPDATE OF klasse ON tblTeilnehmer "
               "WHEN NEW.id = 3 BEGIN SELECT RAISE(ABORT, 'injected'); END";
    }
    void failedSaveLeavesTheFile()
    {
        QFETCH(QString, trigger);
        TKlassenFixture f;
        const int g = f.addGruppe(QStringLiteral("Alpin"), 1);
        f.addKlasse(QStringLiteral("Damen"), QStringLiteral("W"), QVariant(), 0, g);
        for (int id = 1; id <= 3; ++id)
            f.person(id, QStringLiteral("W"), 2000 + id);
        f.exec(trigger);
        // Taken after the trigger is in place and before the dialog exists, so the comparison
        // covers all the dialog does, loading included.
        const QStringList before = f.dump();

        TFormGruppenKlassen dlg(*f.bewerb, f.db(), ThisYear);
        // With the pseudo group selected the new classes belong to no group, and Alpin can be
        // edited on its own later.
        dlg.Select(dlg.Daten().Pseudo(), nullptr);
        const int m = dlg.cbbGeschlecht->findData(QStringLiteral("M"));
        // The first new class keeps its proposed name and becomes M with an open year. The second
        // click leaves that class and so applies it. The second class keeps the name Klasse 2,
        // which the first trigger waits for.
        dlg.btnNeueKlasseClick();
        dlg.cbbGeschlecht->setCurrentIndex(m);
        dlg.btnNeueKlasseClick();
        dlg.cbbGeschlecht->setCurrentIndex(m);
        // Distinct years: two open classes of one category would be refused.
        dlg.edtJahrgang->setText(QStringLiteral("2010"));
        QVERIFY(dlg.ApplyEdits());
        // The renamed group adds an update to the inserts, so the rollback has to cover both kinds
        // of change.
        dlg.Select(GroupNamed(dlg.Daten(), QStringLiteral("Alpin")), nullptr);
        dlg.edtName->setText(QStringLiteral("Alpin neu"));
        // One answer is scripted, for the question about reassigning. With it the second trigger
        // gets its turn, since the participants are written too.
        f.answers.messageAnswers = {UserDialogs::Yes};
        dlg.SaveIfValid();

        // The dialog closes as accepted although nothing was stored. The user learns of the
        // failure from the message box alone, so the checks below on text and log matter.
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(f.dump(), before);
        QVERIFY(f.logText().contains(QStringLiteral("DB-Error (GruppenKlassen.SaveData): ")));
        QCOMPARE(f.answers.messages.size(), 2);
        QCOMPARE(f.answers.messages[0].text, QStringLiteral("Klassen neu an Teilnehmer zuweisen?"));
        QVERIFY(f.answers.messages[1].text.startsWith(QStringLiteral("DB-Fehler [Gruppen und Klassen]: ")));
    }

    // Applying the fields of a class: refused edits, the birth-year completion, and what counts as
    // a change.
    void classEdits_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("year");
        QTest::addColumn<bool>("yearShown");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::addColumn<QString>("stored");  // name|code|year afterwards
        QTest::addColumn<bool>("changed");

        // Each row edits U12, category W up to 2014, next to U10 with W and 2016 and Herren with M
        // and an open year. A refused pair still appears in the stored column, because Apply takes
        // the fields before PruefePaar looks at them.
        const QString dupKlasse = QStringLiteral("Klasse mit dieser Kategorie und Jahrgang existiert bereits!");
        QTest::newRow("nothing changed") << "U12"
                                         << "W"
                                         << "2014" << true << ""
                                         << "U12|W|2014" << false;
        QTest::newRow("name of another class") << "U10"
                                               << "W"
                                               << "2014" << true << "Klassenname existiert bereits!"
                                               << "U12|W|2014" << false;
        // Class names are compared with regard to case, so u10 may stand beside U10. Team groups
        // behave differently, see teams.
        QTest::newRow("name differing in case only") << "u10"
                                                     << "W"
                                                     << "2014" << true << ""
                                                     << "u10|W|2014" << true;
        // Cleaning the name comes before the comparison: what remains of the typed text is U12
        // again, so the tree does not count as changed.
        QTest::newRow("quotes dropped, blanks trimmed") << " U'1\"2 "
                                                        << "W"
                                                        << "2014" << true << ""
                                                        << "U12|W|2014" << false;
        QTest::newRow("empty name keeps the old") << "  "
                                                  << "W"
                                                  << "2014" << true << ""
                                                  << "U12|W|2014" << false;
        // The pair is taken field by field and checked as a pair, when the class is left.
        QTest::newRow("code and year of another class") << "U12"
                                                        << "W"
                                                        << "2016" << true << dupKlasse << "U12|W|2016" << true;
        // With the year field hidden the test leaves out the pair check, so W and 2016 are
        // accepted although U10 has them.
        QTest::newRow("the same without year field") << "U12"
                                                     << "W"
                                                     << "2016" << false << ""
                                                     << "U12|W|2016" << true;
        // Short years are completed against 2026: 15 becomes 2015 and 987 becomes 1987. The result
        // must lie before the current year, otherwise a century is taken off, so 2026 becomes
        // 1926.
        QTest::newRow("two digits") << "U12"
                                    << "W"
                                    << "15" << true << ""
                                    << "U12|W|2015" << true;
        // A typed 0 is a year, 2000, whereas an empty field is stored as 0 and means no limit. The
        // two must not be mixed up when the text is converted.
        QTest::newRow("typed 0 is 2000") << "U12"
                                         << "W"
                                         << "0" << true << ""
                                         << "U12|W|2000" << true;
        QTest::newRow("three digits") << "U12"
                                      << "W"
                                      << "987" << true << ""
                                      << "U12|W|1987" << true;
        QTest::newRow("not before this year: a century back") << "U12"
                                                              << "W"
                                                              << "2026" << true << ""
                                                              << "U12|W|1926" << true;
        // Accepted because no other class of category W is open. The same empty year with category
        // M is refused two cases on, as Herren has that pair.
        QTest::newRow("empty year is open") << "U12"
                                            << "W"
                                            << "" << true << ""
                                            << "U12|W|0" << true;
        QTest::newRow("category and year of another") << "U12"
                                                      << "M"
                                                      << "" << true << dupKlasse << "U12|M|0" << true;
        QTest::newRow("category alone of another") << "U12"
                                                   << "M"
                                                   << "2014" << true << ""
                                                   << "U12|M|2014" << true;
        // The category is tested before anything is stored: the year 2016 given with it is not
        // taken over either, and the tree stays unchanged.
        QTest::newRow("category too long") << "U12"
                                           << "MW"
                                           << "2016" << true << "Die Kategorie ist ein einzelnes Zeichen!"
                                           << "U12|W|2014" << false;
    }
    void classEdits()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(QString, year);
        QFETCH(bool, yearShown);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        QFETCH(bool, changed);
        TKlassenFixture f;
        AddClasses(f, QStringLiteral("U10:W:2016;U12:W:2014;Herren:M"));
        TGruppenBaum baum(TGKArt::Klassen);
        baum.Load(f.db());
        TGKElement *u12 = Named(baum, QStringLiteral("U12"));
        TGKAntwort a = baum.Apply(u12, {name, code, year, QString(), yearShown}, ThisYear);
        // The pair is checked only after Apply has accepted the fields, so the message of a
        // refused field is not replaced by one about the pair.
        if (a.ok && yearShown)
            a = baum.PruefePaar(u12);
        QCOMPARE(a.ok, message.isEmpty());
        QCOMPARE(a.message, message);
        QCOMPARE(QStringLiteral("%1|%2|%3").arg(u12->name, u12->geschlecht).arg(u12->bis_jahrgang), stored);
        QCOMPARE(baum.FChanged, changed);
    }

    // A second class of a category is typed field by field: name, category, year, each left by
    // Tab, and only leaving the class checks its pair. A pair another class has keeps the class
    // shown with the category focused, until it is corrected.
    void pairCheckedWhenTheClassIsLeft()
    {
        TKlassenFixture f;
        AddClasses(f, QStringLiteral("Herren:M;Jugend:M:2008"));
        TFormGruppenKlassen dlg(*f.bewerb, f.db(), ThisYear);
        dlg.show();
        dlg.activateWindow();
        // Fields are applied when they lose the focus, and focus events arrive only in an active
        // window. Without this wait the moves between the fields might do nothing.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        auto category = [&](const QString &code) {
            // Setting the index from code does not emit activated, which Qt sends for a choice
            // made by the user, so it is emitted by hand.
            dlg.cbbGeschlecht->setFocus();
            const int i = dlg.cbbGeschlecht->findData(code);
            dlg.cbbGeschlecht->setCurrentIndex(i);
            Q_EMIT dlg.cbbGeschlecht->activated(i);
        };
        dlg.btnNeueKlasseClick();
        QTest::keyClicks(dlg.edtName, QStringLiteral("Junioren"));
        category(QStringLiteral("M")); // leaving the name: M and an open year is the pair of Herren
        dlg.edtJahrgang->setFocus();   // leaving the category
        QTest::keyClicks(dlg.edtJahrgang, QStringLiteral("2010"));
        dlg.edtName->setFocus(); // leaving the year
        QCOMPARE(f.answers.texts(), QStringList());
        // Leaving Junioren now checks M with 2010. Herren is open and Jugend ends at 2008, so the
        // pair is free and the selection moves on.
        dlg.Select(nullptr, Named(dlg.Daten(), QStringLiteral("Herren")));
        QCOMPARE(f.answers.texts(), QStringList());
        QCOMPARE(dlg.SelectedElement()->name, QStringLiteral("Herren"));

        // The same pair as Jugend: refused on leaving, not before.
        dlg.btnNeueKlasseClick();
        QTest::keyClicks(dlg.edtName, QStringLiteral("Kinder"));
        category(QStringLiteral("M"));
        dlg.edtJahrgang->setFocus();
        QTest::keyClicks(dlg.edtJahrgang, QStringLiteral("2008"));
        dlg.edtName->setFocus();
        QCOMPARE(f.answers.texts(), QStringList());
        // The move to the first class is turned down: the message appears once, Kinder stays
        // selected and the category gets the focus for correcting it.
        dlg.tv->setCurrentItem(dlg.tv->topLevelItem(0)->child(0));
        const QString dup = QStringLiteral("Klasse mit dieser Kategorie und Jahrgang existiert bereits!");
        QCOMPARE(f.answers.texts(), QStringList{dup});
        QCOMPARE(dlg.SelectedElement()->name, QStringLiteral("Kinder"));
        QCOMPARE(QApplication::focusWidget(), dlg.cbbGeschlecht);
        // Saving runs the same check, so the message comes a second time and the dialog stays open
        // with nothing written.
        dlg.SaveIfValid();
        QCOMPARE(f.answers.texts(), (QStringList{dup, dup}));
        QVERIFY(dlg.isVisible());
        dlg.edtJahrgang->setFocus();
        // The year is marked first so that typing replaces 2008 and does not append to it.
        dlg.edtJahrgang->selectAll();
        QTest::keyClicks(dlg.edtJahrgang, QStringLiteral("2012"));
        f.answers.messageAnswers = {UserDialogs::No}; // no reassignment
        dlg.SaveIfValid();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // Ordered by id, the rows show that the refused attempts left no extra class behind and
        // that Kinder was stored with the corrected year.
        QCOMPARE(f.rows(QStringLiteral("SELECT klname, geschlecht, bis_jahrgang FROM tblKlasse ORDER BY id")),
                 (QStringList{"Herren|M|NULL", "Jugend|M|2008", "Junioren|M|2010", "Kinder|M|2012"}));
    }

    // A pair refused when the tree is left by its keys: the tree keeps the class highlighted whose
    // fields are shown and edited.
    void refusedPairKeepsTheTreeOnTheClass()
    {
        TKlassenFixture f;
        // Herren already has M with an open year, which is what Doppel becomes below when only its
        // category is chosen.
        AddClasses(f, QStringLiteral("Jugend:M:2008;Herren:M"));
        TFormGruppenKlassen dlg(*f.bewerb, f.db(), ThisYear);
        dlg.show();
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.Select(dlg.Daten().Pseudo(), nullptr);
        dlg.btnNeueKlasseClick();
        QTest::keyClicks(dlg.edtName, QStringLiteral("Doppel"));
        dlg.cbbGeschlecht->setFocus();
        const int m = dlg.cbbGeschlecht->findData(QStringLiteral("M"));
        dlg.cbbGeschlecht->setCurrentIndex(m);
        Q_EMIT dlg.cbbGeschlecht->activated(m);
        // F7 takes the focus from the fields to the tree, and the check after it matters: the Up
        // keys below must reach the tree and not the combo.
        QTest::keyClick(dlg.cbbGeschlecht, Qt::Key_F7);
        QCOMPARE(QApplication::focusWidget(), dlg.tv);
        // The second round shows that the refusal leaves the tree usable. Had its current item
        // slipped to the neighbour, the second Up would start from there and not ask again.
        for (int i = 0; i < 2; ++i) {
            QTest::keyClick(dlg.tv, Qt::Key_Up);
            // Lets queued work of the dialog finish, so that the highlight is read after the
            // selection has settled.
            QCoreApplication::processEvents();
            QCOMPARE(f.answers.texts().size(), i + 1);
            QCOMPARE(f.answers.texts().last(),
                     QStringLiteral("Klasse mit dieser Kategorie und Jahrgang existiert bereits!"));
            QCOMPARE(dlg.SelectedElement()->name, QStringLiteral("Doppel"));
            QCOMPARE(dlg.edtName->text(), QStringLiteral("Doppel"));
            QVERIFY(dlg.tv->currentItem());
            QCOMPARE(dlg.tv->currentItem()->text(0), QStringLiteral("Doppel"));
            // Current item and selected items are separate states in a QTreeWidget. Both are
            // checked, as putting back one alone would highlight a different class from the one
            // being edited.
            const QList<QTreeWidgetItem *> selected = dlg.tv->selectedItems();
            QCOMPARE(selected.size(), 1);
            QCOMPARE(selected.first()->text(0), QStringLiteral("Doppel"));
            // The keys of the second round are meant for the tree, so the focus is put back there
            // after the refusal.
            dlg.tv->setFocus();
        }
    }

    // A class left without a category (a slip in the combo) takes every category: F2 asks first, No
    // keeps the dialog with the category focused, Yes saves it so and is not asked again.
    void classWithoutCategoryAsks_data()
    {
        QTest::addColumn<bool>("stored"); // Herren's category taken away, else a new class
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("classes"); // afterwards, in the file
        QTest::newRow("new class, No") << false << false << QStringList{"Herren|M"};
        QTest::newRow("new class, Yes") << false << true << QStringList{"Herren|M", "Damen|NULL"};
        QTest::newRow("stored class, No") << true << false << QStringList{"Herren|M"};
        QTest::newRow("stored class, Yes") << true << true << QStringList{"Herren|NULL"};
    }
    void classWithoutCategoryAsks()
    {
        QFETCH(bool, stored);
        QFETCH(bool, yes);
        QFETCH(QStringList, classes);
        TKlassenFixture f;
        AddClasses(f, QStringLiteral("Herren:M"));
        TFormGruppenKlassen dlg(*f.bewerb, f.db(), ThisYear);
        dlg.show();
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // Either an existing class loses its category or a new one is created without. Both reach
        // the blank entry the same way below, so the difference lies in what the file holds at the
        // end.
        if (stored) {
            dlg.Select(nullptr, Named(dlg.Daten(), QStringLiteral("Herren")));
        } else {
            dlg.Select(dlg.Daten().Pseudo(), nullptr);
            dlg.btnNeueKlasseClick();
            QTest::keyClicks(dlg.edtName, QStringLiteral("Damen"));
        }
        dlg.cbbGeschlecht->setFocus();
        // The combo carries "no category" as a single blank in its data. Searching for an empty
        // string would not be the same entry.
        const int blank = dlg.cbbGeschlecht->findData(QStringLiteral(" "));
        dlg.cbbGeschlecht->setCurrentIndex(blank);
        Q_EMIT dlg.cbbGeschlecht->activated(blank);
        QVERIFY(f.answers.texts().isEmpty());

        // The second No serves either way: after Yes it answers the question about reassigning,
        // after No it answers the repeated question when the class is left through the tree.
        f.answers.messageAnswers = {yes ? UserDialogs::Yes : UserDialogs::No, UserDialogs::No};
        QTest::keyClick(dlg.cbbGeschlecht, Qt::Key_F2);
        const QString frage = stored ? QStringLiteral("Herren") : QStringLiteral("Damen");
        QCOMPARE(f.answers.texts().value(0),
                 QStringLiteral("Klasse \"%1\" hat keine Kategorie und nimmt so Teilnehmer jeder Kategorie "
                                "auf.\r\nTrotzdem ohne Kategorie speichern?")
                     .arg(frage));
        if (!yes) {
            QVERIFY(dlg.isVisible());
            QCOMPARE(f.answers.texts().size(), 1);
            QCOMPARE(QApplication::focusWidget(), dlg.cbbGeschlecht);
            QCOMPARE(dlg.SelectedElement()->name, frage);
            // The tree must still mark the class in question, since its fields are the ones being
            // edited after No.
            QVERIFY(dlg.tv->currentItem() && dlg.tv->currentItem()->text(0) == frage);
            // Leaving it by the tree asks the same.
            dlg.tv->setCurrentItem(dlg.tv->topLevelItem(0));
            QCOMPARE(f.answers.texts().size(), 2);
            QCOMPARE(dlg.SelectedElement()->name, frage);
            // Closes without saving, so the query below finds the file as it was: the new class is
            // missing, and the stored one still has M.
            dlg.done(QDialog::Rejected);
        } else {
            QCOMPARE(f.answers.texts().value(1), QStringLiteral("Klassen neu an Teilnehmer zuweisen?"));
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        QCOMPARE(f.rows(QStringLiteral("SELECT klname, geschlecht FROM tblKlasse ORDER BY id")), classes);
    }

    // Confirmed once, a class without category is not asked about again on leaving it.
    void classWithoutCategoryAskedOnce()
    {
        TKlassenFixture f;
        TFormGruppenKlassen dlg(*f.bewerb, f.db(), ThisYear);
        // Starts from the pseudo group. The class created next gets no category, so leaving it
        // with the second click brings up the question.
        dlg.Select(dlg.Daten().Pseudo(), nullptr);
        dlg.btnNeueKlasseClick();
        TGKElement *alle = dlg.SelectedElement();
        // A single Yes is prepared because a single question is expected. The count of messages
        // further down would show a second one.
        f.answers.messageAnswers = {UserDialogs::Yes};
        dlg.btnNeueKlasseClick();
        QCOMPARE(f.answers.texts().size(), 1);
        TGKElement *zweite = dlg.SelectedElement();
        QVERIFY(zweite != alle);
        dlg.cbbGeschlecht->setCurrentIndex(dlg.cbbGeschlecht->findData(QStringLiteral("W")));
        QVERIFY(dlg.ApplyEdits());
        // The pointer from before is still good although another class was added since, because
        // the tree holds its elements through smart pointers and does not move them.
        dlg.Select(nullptr, alle);
        QVERIFY(dlg.ApplyEdits());
        QCOMPARE(f.answers.texts().size(), 1);
        QVERIFY(alle->geschlecht.isEmpty());
    }

    // An open class without category, shown again unchanged, is no change: no question, nothing written.
    void unchangedOpenClassAsksNothing()
    {
        TKlassenFixture f;
        AddClasses(f, QStringLiteral("Alle:"));
        const QStringList before = f.dump();
        TFormGruppenKlassen dlg(*f.bewerb, f.db(), ThisYear);
        dlg.Select(nullptr, Named(dlg.Daten(), QStringLiteral("Alle")));
        // The class itself has an empty category while the combo shows a blank. Applying the
        // fields must treat the two as equal, or the mere showing of the class would count as an
        // edit.
        QCOMPARE(dlg.cbbGeschlecht->currentData().toString(), QStringLiteral(" "));
        QVERIFY(dlg.edtJahrgang->text().isEmpty());
        QVERIFY(dlg.ApplyEdits());
        dlg.Select(dlg.Daten().Pseudo(), nullptr);
        // With nothing changed the save closes the dialog without even asking about reassigning,
        // so no answer is prepared.
        dlg.SaveIfValid();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(f.answers.messages.isEmpty());
        QCOMPARE(f.dump(), before);
    }

    // Proposed names never equal one in use.
    void proposedNames_data()
    {
        QTest::addColumn<int>("art");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("proposed");
        const int k = int(TGKArt::Klassen), m = int(TGKArt::Mannschaften);
        QTest::newRow("first class") << k << QStringList{} << "Klasse 1";
        // Counting starts from the last entry, so after Klasse 3 and Klasse 1 comes 2, not 4. If
        // that number is in use it goes on: in the next row 2 and 3 are taken and 4 is the first
        // free one.
        QTest::newRow("after the last one, not the largest") << k << QStringList{"Klasse 3", "Klasse 1"} << "Klasse 2";
        QTest::newRow("the last one's successor is taken")
            << k << QStringList{"Klasse 2", "Klasse 3", "Klasse 1"} << "Klasse 4";
        QTest::newRow("prefix without regard to case") << k << QStringList{"klasse 7"} << "Klasse 8";
        QTest::newRow("teams") << m << QStringList{"Mannschaft 2", "Mannschaft 1"} << "Mannschaft 3";
    }
    void proposedNames()
    {
        QFETCH(int, art);
        QFETCH(QStringList, existing);
        QFETCH(QString, proposed);
        TKlassenFixture f;
        for (const QString &n : existing) {
            // Teams are put at position 1 since a team list standing wholly at 0 is renumbered on
            // loading, see teams.
            if (art == int(TGKArt::Klassen))
                f.addKlasse(n);
            else
                f.addTeam(n, 1);
        }
        // The braces are needed. With parentheses the line would declare a function taking a
        // TGKArt named art.
        TGruppenBaum baum{TGKArt(art)};
        baum.Load(f.db());
        QCOMPARE(baum.NewElement(nullptr)->name, proposed);
    }

    void newGroupNamesAndPositions()
    {
        TKlassenFixture f;
        // Names and positions follow different groups. The name goes on from Gruppe 5, giving 6,
        // although Gruppe 2 stands later; the position goes on from the highest one, 7, giving 8.
        f.addGruppe(QStringLiteral("Gruppe 5"), 4);
        f.addGruppe(QStringLiteral("Gruppe 2"), 7);
        TGruppenBaum baum(TGKArt::Klassen);
        baum.Load(f.db());
        TGKGruppe *g = baum.NewGroup();
        QCOMPARE(g->name, QStringLiteral("Gruppe 6"));
        QCOMPARE(g->sortpos, 8.0);
        QCOMPARE(baum.Apply(g, QStringLiteral("Gruppe 5")).message, QStringLiteral("Gruppenname existiert bereits!"));
        // No group was created under this name, yet it counts as taken.
        QCOMPARE(baum.Apply(g, QStringLiteral("Ohne Gruppe")).message,
                 QStringLiteral("Gruppenname existiert bereits!"));
        // Groups of classes differ by case alone without complaint, whereas teams expects a
        // refusal for team groups.
        QVERIFY(baum.Apply(g, QStringLiteral("gruppe 5")).ok);
        // The blank entry for no group comes first, then the groups by position 4, 7 and 8.
        QCOMPARE(baum.GroupChoices(), (QStringList{" ", "Gruppe 5", "Gruppe 2", "gruppe 5"}));
    }

    // What is still used cannot go; a new one always can.
    void deleteRefusedWhileUsed()
    {
        TKlassenFixture f;
        const int k = f.addKlasse(QStringLiteral("Damen"), QStringLiteral("W"));
        const int t = f.addTeam(QStringLiteral("SC Alpin"), 1);
        f.person(1, QStringLiteral("W"), 2000);
        // There is one participant, so the update needs no condition, and the messages below must
        // count exactly one.
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET klasse=?, mannschaft=?"), {k, t});
        TGruppenBaum klassen(TGKArt::Klassen);
        klassen.Load(f.db());
        // Delete reports a refusal through the returned text; empty means done. A refused deletion
        // leaves the change flag alone, so closing the dialog afterwards has nothing to ask about.
        QCOMPARE(klassen.Delete(f.db(), Named(klassen, QStringLiteral("Damen"))),
                 QStringLiteral("Klasse \"Damen\" enthält noch 1 Teilnehmer und kann daher nicht gelöscht werden."));
        QVERIFY(!klassen.FChanged);
        // A class that has not been saved cannot be referred to by a participant in the file, so
        // its deletion goes through.
        QVERIFY(klassen.Delete(f.db(), klassen.NewElement(nullptr)).isEmpty());
        TGruppenBaum teams(TGKArt::Mannschaften);
        teams.Load(f.db());
        QCOMPARE(teams.Delete(f.db(), Named(teams, QStringLiteral("SC Alpin"))),
                 QStringLiteral("Mannschaft \"SC Alpin\" enthält noch 1 Teilnehmer und kann daher nicht gelöscht "
                                "werden."));
    }

    // Teams: numbered when all stand at 0, team groups deleted under the file's key, names under
    // its unique index.
    void teams()
    {
        TKlassenFixture f;
        const int g = f.addTeamGruppe(QStringLiteral("Bayern"), 1);
        f.addTeam(QStringLiteral("SC A"), 0);
        f.addTeam(QStringLiteral("SC B"), 0);
        f.exec(QStringLiteral("UPDATE tblMannschaft SET gruppe=?"), {g});
        TGruppenBaum baum(TGKArt::Mannschaften);
        baum.Load(f.db());
        // Two teams at 0 have no order, so loading numbers them 0 and 1. That counts as a change,
        // and a save then writes the positions even without an edit by the user.
        QVERIFY(baum.FChanged);
        QCOMPARE(Named(baum, QStringLiteral("SC B"))->sortpos, 1.0);
        // Delete the group and make one of the same name.
        baum.Delete(GroupNamed(baum, QStringLiteral("Bayern")));
        TGKGruppe *neu = baum.NewGroup();
        QCOMPARE(baum.Apply(neu, QStringLiteral("BAYERN")).ok, true);
        QVERIFY(baum.Apply(Named(baum, QStringLiteral("SC A")),
                           {QStringLiteral("SC A"), {}, {}, QStringLiteral("BAYERN"), false}, ThisYear)
                    .ok);
        // This group is first called Gruppe 1, a name free again since the other was renamed to
        // BAYERN. The refused renaming leaves that name in place, and the save writes it.
        TGKGruppe *zweite = baum.NewGroup();
        QCOMPARE(baum.Apply(zweite, QStringLiteral("bayern")).message,
                 QStringLiteral("Gruppenname existiert bereits!"));
        SaveInTransaction(baum, f.db(), false);
        const QString id =
            f.scalar(QStringLiteral("SELECT id FROM tblGrpMannschaft WHERE grpname='BAYERN'")).toString();
        QCOMPARE(f.rows(QStringLiteral("SELECT grpname FROM tblGrpMannschaft ORDER BY sortpos")),
                 (QStringList{"BAYERN", "Gruppe 1"}));
        // SC A has the id of the new group, having been assigned to it by name. SC B was not
        // reassigned and so lost its group, and its 1 comes from the numbering on loading.
        QCOMPARE(f.rows(QStringLiteral("SELECT mname, gruppe, sortpos FROM tblMannschaft ORDER BY mname")),
                 (QStringList{"SC A|" + id + "|0", "SC B|NULL|1"}));

        TGruppenBaum one(TGKArt::Mannschaften);
        f.exec(QStringLiteral("DELETE FROM tblMannschaft WHERE mname='SC B'"));
        // A single team at 0 is already in order, so nothing is numbered and the tree loads
        // unchanged.
        f.exec(QStringLiteral("UPDATE tblMannschaft SET sortpos=0"));
        one.Load(f.db());
        QVERIFY(!one.FChanged);
    }

    // Two team groups exchanging their names meet the unique index row by row: the save fails as a
    // whole and says so.
    void teamGroupNameSwapFailsWhole()
    {
        TKlassenFixture f;
        f.addTeamGruppe(QStringLiteral("Nord"), 1);
        f.addTeamGruppe(QStringLiteral("Süd"), 2);
        f.addTeam(QStringLiteral("SC A"), 1);
        const QStringList before = f.dump();
        TFormMannschaften dlg(*f.bewerb, f.db());
        TGruppenBaum &baum = dlg.Daten();
        TGKGruppe *nord = GroupNamed(baum, QStringLiteral("Nord"));
        TGKGruppe *sued = GroupNamed(baum, QStringLiteral("Süd"));
        // The detour through X is needed because Apply refuses a name in use. In the end the names
        // in memory are distinct, but writing Süd to the first row meets the second row, which
        // still has that name in the file.
        QVERIFY(baum.Apply(nord, QStringLiteral("X")).ok);
        QVERIFY(baum.Apply(sued, QStringLiteral("Nord")).ok);
        QVERIFY(baum.Apply(nord, QStringLiteral("Süd")).ok);
        dlg.btnSaveClick();
        // As with the classes, the dialog closes as accepted after the failed save, and the
        // unchanged dump and the message tell what happened.
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(f.dump(), before);
        QVERIFY(f.logText().contains(QStringLiteral("DB-Error (Mannschaften.SaveData): ")));
        QVERIFY(f.answers.texts().value(0).startsWith(QStringLiteral("DB-Fehler [Mannschaften]: ")));
    }

    // The order lists without the dialog.
    void orderLists()
    {
        double a = 2, b = 1, c = 1, d = 3;
        // An entry consists of name, present position and the address to write the new position
        // to. The four variables must outlive r, as Confirm writes through these addresses.
        TReihenfolge r({{QStringLiteral("alpha"), a, &a},
                        {QStringLiteral("Zeta"), b, &b},
                        {QStringLiteral("beta"), c, &c},
                        {QStringLiteral("Delta"), d, &d}});
        // Equal positions by name, ignoring case.
        QCOMPARE(Names(r.Links()), (QStringList{"beta", "Zeta", "alpha", "Delta"}));
        // Rows 3 and 0 are Delta and beta. They arrive on the right in the order of the list, beta
        // first, not in the order the rows were given.
        QCOMPARE(r.MoveRight({3, 0}), 0);
        QCOMPARE(Names(r.Rechts()), (QStringList{"beta", "Delta"}));
        // With Zeta and alpha still on the left, Confirm refuses and writes nothing, which the
        // unchanged a shows.
        QVERIFY(!r.CanConfirm());
        QVERIFY(!r.Confirm());
        QCOMPARE(a, 2.0);
        // Back to its sorted place.
        QCOMPARE(r.MoveLeft({0}), 0);
        QCOMPARE(Names(r.Links()), (QStringList{"beta", "Zeta", "alpha"}));
        // The returned row is one that still exists: after the last of three has gone, it is 1,
        // the new last one. The dialog can go on from there.
        QCOMPARE(r.MoveRight({2}), 1);
        // The rest is appended in its left order behind Delta and alpha. Confirm then numbers the
        // right list from 1: Delta 1, alpha 2, beta 3, Zeta 4.
        r.MoveAllRight();
        QCOMPARE(Names(r.Rechts()), (QStringList{"Delta", "alpha", "beta", "Zeta"}));
        QVERIFY(r.Confirm());
        QCOMPARE(QList<double>({a, b, c, d}), QList<double>({2, 4, 3, 1}));
    }

    // The dialog: OK only once every entry is placed; cancel asks only after a move.
    void orderDialog()
    {
        ScriptedAnswerer answers;
        double a = 1, b = 2;
        {
            TFormGKReihenfolge dlg(TReihenfolgeModus::Klassen, {{"A", a, &a}, {"B", b, &b}});
            QCOMPARE(dlg.windowTitle(), QStringLiteral("Startreihenfolge Klassen"));
            QVERIFY(!dlg.btnSave->isEnabled());
            // B goes first by the Return key and A follows with the button, so the new order is
            // the reverse of the old one.
            dlg.lv->setCurrentRow(1);
            QTest::keyClick(dlg.lv, Qt::Key_Return);
            QCOMPARE(dlg.lv2->count(), 1);
            QVERIFY(!dlg.btnSave->isEnabled());
            dlg.btnMoveAllRightClick();
            QVERIFY(dlg.btnSave->isEnabled());
            // Answering No keeps the dialog and its moves, so saving right afterwards still works
            // and yields B as 1 and A as 2.
            answers.messageAnswers = {UserDialogs::No};
            dlg.btnCancelClick();
            QCOMPARE(answers.texts(), QStringList{QStringLiteral("Wirklich abbrechen?")});
            QCOMPARE(answers.messages.last().defaultButton, int(UserDialogs::No)); // Enter keeps the order
            dlg.btnSaveClick();
            QVERIFY(dlg.Changed());
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        QCOMPARE(QList<double>({a, b}), QList<double>({2, 1}));
        TFormGKReihenfolge untouched(TReihenfolgeModus::Kategorien, {{"A", a, &a}});
        QCOMPARE(untouched.windowTitle(), QStringLiteral("Startreihenfolge"));
        untouched.btnCancelClick();
        // The count is still the one from the first dialog: without a move the cancel did not ask.
        QCOMPARE(answers.messages.size(), 1);
    }

    // One order of classes across all groups reorders the classes inside every group.
    void classOrderAcrossGroups()
    {
        TKlassenFixture f;
        const int g1 = f.addGruppe(QStringLiteral("G1"), 1);
        const int g2 = f.addGruppe(QStringLiteral("G2"), 2);
        f.addKlasse(QStringLiteral("A"), QVariant(), 2010, 0, g1);
        f.addKlasse(QStringLiteral("B"), QVariant(), 2011, 1, g1);
        f.addKlasse(QStringLiteral("C"), QVariant(), 2012, 2, g2);
        f.addKlasse(QStringLiteral("D"), QVariant(), 2013, 3, g2);
        TGruppenBaum baum(TGKArt::Klassen);
        baum.Load(f.db());
        // D is deleted but was stored before, so it stays in the tree until the save. It must not
        // turn up among the entries, which leaves A, B and C.
        baum.Delete(f.db(), Named(baum, QStringLiteral("D")));
        std::vector<TGKEntry> entries = baum.ElementEntries();
        QCOMPARE(entries.size(), size_t(3));
        TReihenfolge r(entries);
        // Rows 1 and 2 go first, then A, which gives the order B, C, A with positions 1, 2 and 3.
        // Inside G1 that puts B with 1 before A with 3.
        r.MoveRight({2, 1});
        r.MoveRight({0});
        QVERIFY(r.Confirm());
        QCOMPARE(Names(baum.ChildrenInOrder(GroupNamed(baum, QStringLiteral("G1")))), (QStringList{"B", "A"}));
        // The deleted class stands at -1, and confirming the order must not give it a regular
        // position again.
        QCOMPARE(Named(baum, QStringLiteral("D"))->sortpos, -1.0);
        QCOMPARE(baum.GroupEntries().size(), size_t(2)); // the pseudo group is never listed
    }

    // The main window's commands: the dialog in its mode, the mode back afterwards, and the hosted
    // participant frame's choices reloaded.
    void frameChoicesAfterTheDialog_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("classes") << 0;
        QTest::newRow("categories") << 1;
        QTest::newRow("teams") << 2;
    }
    void frameChoicesAfterTheDialog()
    {
        QFETCH(int, which);
        TKlassenFixture f;
        f.addKlasse(QStringLiteral("Damen"), QStringLiteral("W"));
        const int team = f.addTeam(QStringLiteral("SC A"), 1);
        f.person(1, QStringLiteral("W"), 2000);
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET mannschaft=?"), {team});
        TMainForm form;
        // Sets the global MainForm for the length of the test, because commands and frame reach
        // the window through it. It is declared after form so that it is undone before form is
        // destroyed.
        const TPointTo pointMainForm(MainForm, &form);
        // The window's own timer could fire inside the event loops run below and interfere with
        // the checks.
        form.Timer1->stop();
        TSubsystemRegistrar registrar;
        RegisterRegistration(registrar);
        // Opens the participant frame that the dialogs are to refresh. It must be there before the
        // command runs, as the test is about choices already loaded.
        MainCommands::Teilnehmer1(form);
        auto *fr = qobject_cast<TFrameTeilnehmer *>(CurrentFrame);
        QVERIFY(fr);
        quint8 modeInside = 0;
        QStringList items;
        if (which == 0) {
            OnModal<TFormGruppenKlassen>([&](TFormGruppenKlassen &d) {
                // The mode has to be read while the dialog is open, since the window is back in
                // the participant mode once the command returns.
                modeInside = form.FMode;
                d.Select(d.Daten().Pseudo(), nullptr);
                d.btnNeueKlasseClick();
                d.edtName->setText(QStringLiteral("Herren"));
                d.cbbGeschlecht->setCurrentIndex(d.cbbGeschlecht->findData(QStringLiteral("M")));
                f.answers.messageAnswers = {UserDialogs::No};
                d.SaveIfValid();
            });
            MainCommands::KlassenGruppen1(form);
            for (int i = 0; i < fr->cbbKlasse->count(); ++i)
                items << fr->cbbKlasse->itemText(i);
            // The number before the name is the place in the list, so the new class appears as the
            // second.
            QCOMPARE(items, (QStringList{" ", "1 - Damen", "2 - Herren"}));
            QCOMPARE(modeInside, quint8(ModeKlassenGruppen));
        } else if (which == 1) {
            OnModal<TFormKategorien>([&](TFormKategorien &d) {
                modeInside = form.FMode;
                // The new category is saved with the code proposed for it; the check below expects
                // A among the frame's codes.
                d.btnNeueKategorieClick();
                d.SaveIfValid();
            });
            MainCommands::Kategorien1(form);
            for (int i = 0; i < fr->cbbGeschlecht->count(); ++i)
                items << fr->cbbGeschlecht->itemData(i).toString();
            QVERIFY2(items.contains(QStringLiteral("A")), qPrintable(items.join(',')));
            QCOMPARE(modeInside, quint8(ModeKategorien));
        } else {
            OnModal<TFormMannschaften>([&](TFormMannschaften &d) {
                modeInside = form.FMode;
                d.Select(nullptr, Named(d.Daten(), QStringLiteral("SC A")));
                // The list shows the members of the selected team, here the one participant
                // assigned above. A failure returns from the step alone, and OnModal then closes
                // the dialog.
                QCOMPARE(d.lb->count(), 1);
                d.edtName->setText(QStringLiteral("SC Alpin"));
                d.SaveIfValid();
            });
            MainCommands::Mannschaften1(form);
            for (int i = 0; i < fr->cbbMannschaft->count(); ++i)
                items << fr->cbbMannschaft->itemText(i);
            QCOMPARE(items, (QStringList{" ", "1 - SC Alpin"}));
            QCOMPARE(modeInside, quint8(ModeMannschaften));
        }
        QCOMPARE(form.FMode, quint8(ModeTeilnehmer));
        // Removes the frame while the window and the global pointer to it still exist.
        form.FreeFrame();
    }

    // Class years corrected with the last participant still open in the frame: the reassignment
    // reaches the entry, which counts as modified only with an edit of its own, and its next save
    // keeps the new class unless the user chose the class himself.
    void reassignmentReachesTheOpenParticipant_data()
    {
        QTest::addColumn<QString>("edit");  // before the dialog: "", "club" or "class"
        QTest::addColumn<QString>("shown"); // the class field after the dialog
        QTest::addColumn<QString>("saved"); // HUBER's class after the club is corrected and saved

        QTest::newRow("no edit") << ""
                                 << "3 - Herren"
                                 << "Herren";
        QTest::newRow("club typed") << "club"
                                    << "3 - Herren"
                                    << "Herren";
        QTest::newRow("class chosen by hand") << "class"
                                              << "1 - Senioren"
                                              << "Senioren";
    }
    void reassignmentReachesTheOpenParticipant()
    {
        QFETCH(QString, edit);
        QFETCH(QString, shown);
        QFETCH(QString, saved);
        TKlassenFixture f;
        // HUBER, born 2007, belongs to Jugend as long as it runs to 2008. The dialog lowers it to
        // 2006, after which only the open class Herren fits, since Senioren ends at 1960.
        AddClasses(f, QStringLiteral("Senioren:M:1960;Jugend:M:2008;Herren:M"));
        f.add(1, QStringLiteral("HUBER"), QStringLiteral("Hans"), QVariant(), QString(), QStringLiteral("SC Nord"));
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET sex='M', jahrgang=2007, klasse=(SELECT id FROM tblKlasse "
                              "WHERE klname='Jugend')"));
        TMainForm form;
        const TPointTo pointMainForm(MainForm, &form);
        form.Timer1->stop();
        TSubsystemRegistrar registrar;
        RegisterRegistration(registrar);
        MainCommands::Teilnehmer1(form);
        auto *fr = qobject_cast<TFrameTeilnehmer *>(CurrentFrame);
        QVERIFY(fr);
        QCOMPARE(fr->FRec.id, 1);
        QCOMPARE(fr->cbbKlasse->currentText(), QStringLiteral("2 - Jugend"));
        if (edit == QLatin1String("club"))
            fr->edtVerein->setText(QStringLiteral("SC Süd"));
        if (edit == QLatin1String("class")) {
            // The handler is called directly, as the entry is set from code and not picked in the
            // list.
            fr->cbbKlasse->setCurrentIndex(fr->cbbKlasse->findText(QStringLiteral("1 - Senioren")));
            fr->cbbKlasseChange();
        }
        const bool edited = !edit.isEmpty();
        // Remembered in edited, because the dialog must neither mark an untouched entry as
        // modified nor drop the mark of one the user has changed.
        QCOMPARE(fr->FModified, edited);

        OnModal<TFormGruppenKlassen>([&](TFormGruppenKlassen &d) {
            d.Select(nullptr, Named(d.Daten(), QStringLiteral("Jugend")));
            d.edtJahrgang->setText(QStringLiteral("2006"));
            f.answers.messageAnswers = {UserDialogs::Yes};
            d.SaveIfValid();
        });
        MainCommands::KlassenGruppen1(form);
        QCOMPARE(f.answers.texts(), QStringList{QStringLiteral("Klassen neu an Teilnehmer zuweisen?")});
        const QString klasse =
            QStringLiteral("SELECT k.klname FROM tblTeilnehmer t JOIN tblKlasse k ON k.id=t.klasse WHERE t.id=1");
        // In the file the reassignment wins in all three cases. The class chosen by hand is not
        // saved yet and lives in the frame alone.
        QCOMPARE(f.scalar(klasse).toString(), QStringLiteral("Herren"));
        QCoreApplication::processEvents(); // the file's change notices
        QCOMPARE(fr->cbbKlasse->currentText(), shown);
        QCOMPARE(fr->FModified, edited);
        // Called by hand so that the save button reflects the state now, without waiting for the
        // timer.
        fr->Timer1Timer();
        QCOMPARE(fr->btnSave->isEnabled(), edited);
        // The list the next entry loads from holds the new class too.
        QCOMPARE(fr->FListe->Zeile(0).daten.klasse,
                 f.scalar(QStringLiteral("SELECT id FROM tblKlasse WHERE klname='Herren'")).toInt());

        // The club corrected by keys and F2, as the office does.
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        fr->edtVerein->setFocus();
        fr->edtVerein->selectAll();
        QTest::keyClicks(fr->edtVerein, QStringLiteral("SC West"));
        // A class chosen against the year is asked about once more, and kept on Yes.
        const bool gegenJahrgang = edit == QLatin1String("class");
        // Senioren ends at 1960 and HUBER was born in 2007, so saving asks. In the other two cases
        // the class fits, and the one message counted below is the earlier question about
        // reassigning.
        if (gegenJahrgang)
            f.answers.messageAnswers = {UserDialogs::Yes};
        QTest::keyClick(fr->edtVerein, Qt::Key_F2);
        QCOMPARE(f.answers.messages.size(), gegenJahrgang ? 2 : 1);
        QCOMPARE(f.scalar(klasse).toString(), saved);
        QCOMPARE(f.scalar(QStringLiteral("SELECT verein FROM tblTeilnehmer WHERE id=1")).toString(),
                 QStringLiteral("SC West"));
        form.FreeFrame();
    }

    // A category code renamed while a participant is open: the entry's category follows the
    // rename, edited or not, new or stored, and saves without a question.
    void categoryRenameReachesTheOpenEntry_data()
    {
        QTest::addColumn<QString>("entry"); // "stored", "stored, club typed" or "new"
        QTest::newRow("stored, no edit") << "stored";
        QTest::newRow("stored, club typed") << "club";
        QTest::newRow("new entry") << "new";
    }
    void categoryRenameReachesTheOpenEntry()
    {
        QFETCH(QString, entry);
        TKlassenFixture f;
        // Without evaluation by classes no question about a class can come up, so the empty
        // message list at the end speaks for the category alone.
        f.bewerb->klassenwertung = false;
        f.add(1, QStringLiteral("HUBER"), QStringLiteral("Hans"), QVariant(), QString(), QStringLiteral("SC Nord"));
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET sex='M', jahrgang=2007"));
        TMainForm form;
        const TPointTo pointMainForm(MainForm, &form);
        form.Timer1->stop();
        TSubsystemRegistrar registrar;
        RegisterRegistration(registrar);
        MainCommands::Teilnehmer1(form);
        auto *fr = qobject_cast<TFrameTeilnehmer *>(CurrentFrame);
        QVERIFY(fr);
        if (entry == QLatin1String("club"))
            fr->edtVerein->setText(QStringLiteral("SC Süd"));
        if (entry == QLatin1String("new")) {
            // The new entry exists in the frame only. The rename cannot reach it through the file,
            // so the frame has to carry it over itself.
            fr->btnNeueingabeClick();
            fr->edtNachname->setText(QStringLiteral("MAIER"));
            fr->edtVorname->setText(QStringLiteral("Max"));
            fr->edtVerein->setText(QStringLiteral("SC Süd"));
            fr->edtJahrgang->setText(QStringLiteral("2009"));
            fr->SelectKategorie(QStringLiteral("M"));
        }
        QCOMPARE(fr->SelectedKategorie(), QStringLiteral("M"));
        const bool edited = entry != QLatin1String("stored");
        QCOMPARE(fr->FModified, edited);

        OnModal<TFormKategorien>([&](TFormKategorien &d) {
            // The category is looked up by its code because the position of M in the list is not
            // what the test is about.
            for (const auto &k : d.Daten().FCategories)
                if (k->kat == QLatin1String("M"))
                    d.Select(k.get());
            QCOMPARE(d.Selected()->kat, QStringLiteral("M"));
            d.edtKategorie->setText(QStringLiteral("X"));
            d.SaveIfValid();
        });
        MainCommands::Kategorien1(form);
        // Saving the categories renames the code in the stored participants as well, before the
        // open entry is saved.
        QCOMPARE(f.scalar(QStringLiteral("SELECT sex FROM tblTeilnehmer WHERE id=1")).toString(), QStringLiteral("X"));
        QCoreApplication::processEvents();
        QCOMPARE(fr->SelectedKategorie(), QStringLiteral("X"));
        // Following the rename is not an edit by the user: an untouched entry stays unmodified.
        QCOMPARE(fr->FModified, edited);

        // Gives the untouched entry an edit of its own, so that the save has something to write in
        // all three cases.
        fr->edtOrt->setText(QStringLiteral("Wald"));
        fr->btnSaveClick();
        QCOMPARE(f.answers.texts(), QStringList());
        // The last row by id is the new rider where one was entered and otherwise HUBER, the only
        // one.
        QCOMPARE(f.rows(QStringLiteral("SELECT nachname, sex, ort FROM tblTeilnehmer ORDER BY id")).last(),
                 QStringLiteral("%1|X|Wald").arg(entry == QLatin1String("new") ? "MAIER" : "HUBER"));
        form.FreeFrame();
    }

    // The keys of the tree dialog: Delete in the tree, F10 to the order dialog, Esc asks once
    // something changed; a refused name keeps the selection where it is.
    void treeDialogKeys()
    {
        TKlassenFixture f;
        f.addKlasse(QStringLiteral("A"), QStringLiteral("W"), 2010, 0);
        f.addKlasse(QStringLiteral("B"), QStringLiteral("W"), 2012, 1);
        TFormGruppenKlassen dlg(*f.bewerb, f.db(), ThisYear);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.Select(nullptr, Named(dlg.Daten(), QStringLiteral("B")));
        dlg.edtName->setFocus();
        // The move below makes the dialog apply this name, which the other class already has.
        // After the refusal the field shows B again and not the rejected text.
        dlg.edtName->setText(QStringLiteral("A"));
        // Moving to another node applies the field first; the refusal keeps B selected.
        dlg.tv->setCurrentItem(dlg.tv->topLevelItem(0)->child(0));
        QCOMPARE(f.answers.texts(), QStringList{QStringLiteral("Klassenname existiert bereits!")});
        QCOMPARE(dlg.SelectedElement()->name, QStringLiteral("B"));
        QCOMPARE(dlg.edtName->text(), QStringLiteral("B"));
        // An accepted name goes with the move; the tree shows it once the selection has settled.
        dlg.edtName->setText(QStringLiteral("C"));
        dlg.tv->setCurrentItem(dlg.tv->topLevelItem(0)->child(0));
        // The caption of the left node is updated with a delay, so the check waits for it instead
        // of reading it at once.
        QTRY_COMPARE(dlg.tv->topLevelItem(0)->child(1)->text(0), QStringLiteral("C"));
        QCOMPARE(dlg.SelectedElement()->name, QStringLiteral("A"));

        // The tree dialog was opened with show and is not modal, so the order dialog is the one
        // OnModal finds. Moving C first and the rest after it gives C, A.
        OnModal<TFormGKReihenfolge>([](TFormGKReihenfolge &o) {
            QCOMPARE(o.windowTitle(), QStringLiteral("Startreihenfolge Klassen"));
            o.lv->setCurrentRow(1);
            o.btnMoveRightClick();
            o.btnMoveAllRightClick();
            o.btnSaveClick();
        });
        QTest::keyClick(dlg.tv, Qt::Key_F10);
        QCOMPARE(Names(dlg.Daten().ChildrenInOrder(dlg.Daten().Pseudo())), (QStringList{"C", "A"}));
        QVERIFY(dlg.Daten().FChanged);

        // The new class is selected at once, so the Delete key in the tree removes this one and
        // leaves the two stored classes.
        dlg.btnNeueKlasseClick();
        QCOMPARE(dlg.tv->topLevelItem(0)->childCount(), 3);
        dlg.tv->setFocus();
        QTest::keyClick(dlg.tv, Qt::Key_Delete);
        QCOMPARE(dlg.tv->topLevelItem(0)->childCount(), 2);
        // The order was changed, so Esc asks. No keeps the dialog open, and the second Esc with
        // Yes discards the renaming and the new order together, as the rows at the end show.
        f.answers.messageAnswers = {UserDialogs::No};
        QTest::keyClick(dlg.tv, Qt::Key_Escape);
        QVERIFY(dlg.isVisible());
        QCOMPARE(f.answers.texts().last(), QStringLiteral("Wirklich abbrechen?"));
        QCOMPARE(f.answers.messages.last().defaultButton, int(UserDialogs::No)); // Enter keeps the changes
        f.answers.messageAnswers = {UserDialogs::Yes};
        QTest::keyClick(dlg.tv, Qt::Key_Escape);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(f.rows(QStringLiteral("SELECT klname, sortpos FROM tblKlasse ORDER BY id")),
                 (QStringList{"A|0", "B|1"}));
    }

    // An entry-list file offers the fixed codes, whatever its categories.
    void entryListCodes()
    {
        TKlassenFixture f;
        // Has to be set before the dialog is built, as the combo is read here straight after
        // construction.
        f.bewerb->nennliste = true;
        TFormGruppenKlassen dlg(*f.bewerb, f.db(), ThisYear);
        QStringList codes;
        for (int i = 0; i < dlg.cbbGeschlecht->count(); ++i)
            codes << dlg.cbbGeschlecht->itemText(i);
        // The entries are bare codes without the names that a file with its own categories shows,
        // such as "D – Damen 2" in classYearsExplained.
        QCOMPARE(codes, (QStringList{"M", "W", "D", "H", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", " "}));
    }

    // Categories show with their names; a class tells which birth years it takes, from the next
    // older class of its category on.
    void classYearsExplained()
    {
        TKlassenFixture f;
        TFormGruppenKlassen dlg(*f.bewerb, f.db(), ThisYear);
        QCOMPARE(dlg.cbbGeschlecht->itemText(dlg.cbbGeschlecht->findData(QStringLiteral("D"))),
                 QStringLiteral("D – Damen 2"));
        // Returns null when the edits are refused; the QVERIFY in the loop below catches that
        // before the pointer is used. Each click also leaves the class before it.
        const auto newClass = [&](const QString &name, const QString &code, const QString &year) -> TGKElement * {
            dlg.btnNeueKlasseClick();
            dlg.edtName->setText(name);
            dlg.cbbGeschlecht->setCurrentIndex(dlg.cbbGeschlecht->findData(code));
            dlg.edtJahrgang->setText(year);
            return dlg.ApplyEdits() ? dlg.SelectedElement() : nullptr;
        };
        const TGKElement *u16 = newClass(QStringLiteral("U16"), QStringLiteral("W"), QStringLiteral("2011"));
        const TGKElement *u14 = newClass(QStringLiteral("U14"), QStringLiteral("W"), QStringLiteral("2013"));
        const TGKElement *m = newClass(QStringLiteral("U14 m"), QStringLiteral("M"), QStringLiteral("2013"));
        const TGKElement *offen = newClass(QStringLiteral("Offen"), QStringLiteral("W"), QString());
        // U14 starts at 2012, the year after U16 ends with 2011. U16 is the oldest of its category
        // and reaches back without limit, and so does the class for M, which W classes do not
        // affect.
        const QList<QPair<const TGKElement *, QString>> expected{
            {u16, QStringLiteral("ältester Jahrgang: beliebig … jüngster Jahrgang 2011")},
            {u14, QStringLiteral("ältester Jahrgang 2012 … jüngster Jahrgang 2013")},
            {m, QStringLiteral("ältester Jahrgang: beliebig … jüngster Jahrgang 2013")},
            {offen, QStringLiteral("ohne Jahrgangsgrenze")}};
        for (const auto &[klasse, text] : expected) {
            QVERIFY(klasse);
            dlg.Select(nullptr, klasse);
            QCOMPARE(dlg.cbbGeschlecht->currentData().toString(), klasse->geschlecht);
            QCOMPARE(dlg.lblJahrgaenge->text(), text);
        }
    }

    // As a new user would: a club race with two groups of three classes, twelve participants, a
    // class range changed and everybody reassigned.
    void clubRace()
    {
        TKlassenFixture f;
        // The expression runs through the same six years for both categories: ids 1 to 6 are W
        // with 2008, 2010 and so on to 2018, ids 7 to 12 the same for M.
        for (int id = 1; id <= 12; ++id)
            f.person(id, id <= 6 ? QStringLiteral("W") : QStringLiteral("M"), 2008 + (id - 1) % 6 * 2);
        TFormGruppenKlassen dlg(*f.bewerb, f.db(), ThisYear);
        const auto newGroup = [&](const QString &name) {
            dlg.btnNeueGruppeClick();
            dlg.edtName->setText(name);
            QVERIFY(dlg.ApplyEdits());
        };
        // The class goes beneath the group just created, or beside the class created before it.
        // This is why the three classes following a newGroup end up in the same group.
        const auto newClass = [&](const QString &name, const QString &code, const QString &year) {
            dlg.btnNeueKlasseClick();
            dlg.edtName->setText(name);
            dlg.cbbGeschlecht->setCurrentIndex(dlg.cbbGeschlecht->findData(code));
            dlg.edtJahrgang->setText(year);
            QVERIFY(dlg.ApplyEdits());
        };
        newGroup(QStringLiteral("Mädchen"));
        newClass(QStringLiteral("Mädchen U12"), QStringLiteral("W"), QStringLiteral("2018"));
        newClass(QStringLiteral("Mädchen U16"), QStringLiteral("W"), QStringLiteral("2012"));
        newClass(QStringLiteral("Damen"), QStringLiteral("W"), QString());
        dlg.Select(dlg.Daten().Pseudo(), nullptr);
        newGroup(QStringLiteral("Buben"));
        newClass(QStringLiteral("Buben U12"), QStringLiteral("M"), QStringLiteral("2018"));
        newClass(QStringLiteral("Buben U16"), QStringLiteral("M"), QStringLiteral("2012"));
        newClass(QStringLiteral("Herren"), QStringLiteral("M"), QString());
        // The pseudo group is counted as the first node, so the two new groups have the indexes 1
        // and 2.
        QCOMPARE(dlg.tv->topLevelItemCount(), 3);
        QCOMPARE(dlg.tv->topLevelItem(1)->childCount(), 3);
        QCOMPARE(dlg.tv->topLevelItem(2)->child(1)->text(0), QStringLiteral("Buben U16"));
        f.answers.messageAnswers = {UserDialogs::Yes};
        dlg.SaveIfValid();
        const QString query = QStringLiteral("SELECT t.jahrgang, k.klname FROM tblTeilnehmer t LEFT JOIN tblKlasse k "
                                             "ON k.id = t.klasse WHERE t.sex='W' ORDER BY t.id");
        // U16 ends at 2012 and U12 at 2018, so 2012 is still U16 and 2014 already U12. Damen stays
        // empty because no rider is younger than 2018.
        QCOMPARE(f.rows(query),
                 (QStringList{"2008|Mädchen U16", "2010|Mädchen U16", "2012|Mädchen U16", "2014|Mädchen U12",
                              "2016|Mädchen U12", "2018|Mädchen U12"}));

        // The U16 range becomes "up to 2010"; everybody is reassigned.
        TFormGruppenKlassen again(*f.bewerb, f.db(), ThisYear);
        again.Select(nullptr, Named(again.Daten(), QStringLiteral("Mädchen U16")));
        QCOMPARE(again.edtJahrgang->text(), QStringLiteral("2012"));
        QCOMPARE(again.cbbGruppe->currentText(), QStringLiteral("Mädchen"));
        // Typed with two digits and completed to 2010. The girl of 2012 is now past the border and
        // moves to U12, and the others stay where they were.
        again.edtJahrgang->setText(QStringLiteral("10"));
        f.answers.messageAnswers = {UserDialogs::Yes};
        again.SaveIfValid();
        QCOMPARE(f.rows(query),
                 (QStringList{"2008|Mädchen U16", "2010|Mädchen U16", "2012|Mädchen U12", "2014|Mädchen U12",
                              "2016|Mädchen U12", "2018|Mädchen U12"}));
        // The second reassignment covers the boys too. All six must still be in classes of
        // category M, although only a class for girls was edited.
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer t JOIN tblKlasse k ON k.id=t.klasse "
                                         "WHERE t.sex='M' AND k.geschlecht='M'"))
                     .toInt(),
                 6);
    }
};

QTEST_MAIN(TestGruppenKlassen)
#include "tst_gruppenklassen.moc"
