// The whole-discipline start-number commands: numbering in entry order and clearing, their
// guards and questions, and the menu commands reaching their frames through the main window.
#include "core/ui/Main.h"
#include "core/ui/MainCommands.h"
#include "core/ui/SubsystemRegistrar.h"
#include "registration/RegistrationSubsystem.h"
#include "registration/StartnrAutoFrame.h"
#include "registration/StartnrBefehle.h"
#include "registration/StartnrListe.h"
#include "registration/StartnrManuellFrame.h"

#include "TeilnehmerFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

const QString KeineAktiven = QStringLiteral("Keine aktiven Teilnehmer in dieser Disziplin,\r\nFunktion nicht möglich.");
const QString NeuVergeben = QStringLiteral("Wirklich Startnummern neu vergeben?");
const QString LoeschenFrage = QStringLiteral("Wirklich Startnummern löschen?");

// Active 3, 7, 12, 20, 21 without numbers; inactive 5 holding number 2.
void Field(const TTeilnehmerFixture &f)
{
    for (int id : {3, 7, 12, 20, 21})
        f.add(id, QStringLiteral("N%1").arg(id), QStringLiteral("v"));
    f.add(5, QStringLiteral("INAKTIV"), QStringLiteral("x"), 2);
    f.exec(QStringLiteral("UPDATE tblTeilnehmer SET dhaktiv=0 WHERE id=5"));
}

QString Numbers(const TTeilnehmerFixture &f)
{
    return f.rows(QStringLiteral("SELECT id, startnrdh FROM tblTeilnehmer ORDER BY id")).join(QLatin1Char(','));
}

} // namespace

class TestStartnrBefehle : public QObject {
    Q_OBJECT

private slots:
    void entryOrder()
    {
        TTeilnehmerFixture f(2);
        Field(f);
        f.answers.messageAnswers = {UserDialogs::Yes};
        QVERIFY(StartnrBefehl(f.db(), 0, TStartnrBefehl::NachEingabereihenfolge));
        QCOMPARE(
            f.answers.texts(),
            (QStringList{NeuVergeben, QStringLiteral("Vergabe war erfolgreich, es wurden 5 Startnummern vergeben.")}));
        QCOMPARE(f.answers.messages.first().defaultButton, int(UserDialogs::No)); // Enter keeps the old numbers
        QCOMPARE(Numbers(f), QStringLiteral("3|1,5|2,7|2,12|3,20|4,21|5"));
    }

    // Guards and answers that end a command before anything is written.
    void refusals_data()
    {
        QTest::addColumn<int>("befehl");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("message");
        const QString ergebnis =
            QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode) VALUES (3, 0, 1, 2)");
        const QString niemand = QStringLiteral("UPDATE tblTeilnehmer SET dhaktiv=0");
        for (int b = 0; b < 3; ++b) {
            const char *name[] = {"entry order", "draw", "clear"};
            QTest::addRow("%s: a disqualification is a result", name[b])
                << b << ergebnis << int(UserDialogs::Yes) << LaufergebnisseText();
            QTest::addRow("%s: nobody active", name[b]) << b << niemand << int(UserDialogs::Yes) << KeineAktiven;
            QTest::addRow("%s: No", name[b])
                << b << QString() << int(UserDialogs::No) << (b == 2 ? LoeschenFrage : NeuVergeben);
        }
    }
    void refusals()
    {
        QFETCH(int, befehl);
        QFETCH(QString, setup);
        QFETCH(int, answer);
        QFETCH(QString, message);
        TTeilnehmerFixture f(2);
        Field(f);
        if (!setup.isEmpty())
            f.exec(setup);
        const QString before = Numbers(f);
        f.answers.messageAnswers = {answer};
        QVERIFY(!StartnrBefehl(f.db(), 0, TStartnrBefehl(befehl)));
        QCOMPARE(f.answers.texts(), QStringList{message});
        QCOMPARE(Numbers(f), before);
    }

    void resultsOfAnotherDisciplineDoNotBlock()
    {
        TTeilnehmerFixture f(2);
        Field(f);
        f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode) VALUES (3, 1, 1, 0)"));
        f.answers.messageAnswers = {UserDialogs::Yes};
        QVERIFY(StartnrBefehl(f.db(), 0, TStartnrBefehl::Loeschen));
        // Clearing takes the inactive participant's number too.
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(startnrdh) FROM tblTeilnehmer")).toInt(), 0);
    }

    // Without numbers there is no question; a failure rolls every number back.
    void failureRollsBack()
    {
        TTeilnehmerFixture f(2);
        Field(f);
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET startnrdh=NULL"));
        f.exec(QStringLiteral("CREATE TRIGGER boom BEFORE UPDATE OF startnrdh ON tblTeilnehmer WHEN NEW.id = 20 "
                              "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END"));
        QVERIFY(!StartnrBefehl(f.db(), 0, TStartnrBefehl::NachEingabereihenfolge));
        QCOMPARE(f.answers.messages.size(), 1);
        QVERIFY(f.answers.messages.first().text.startsWith(QStringLiteral("DB-Fehler [Generate]: ")));
        QVERIFY(f.logText().contains(QStringLiteral("DB-Error (StartnrSequential.Generate): ")));
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(startnrdh) FROM tblTeilnehmer")).toInt(), 0);
    }

    // The menu commands host their frames; a FIS draw done and closed opens the manual numbers.
    void menuCommandsReachTheFrames()
    {
        TTeilnehmerFixture f(0);
        Field(f);
        auto *form = new TMainForm;
        MainForm = form;
        form->Timer1->stop();
        TSubsystemRegistrar registrar;
        RegisterRegistration(registrar);
        form->FMode = ModeBewerb;
        form->ShowTitle(f.bewerb.get());

        MainCommands::manuelleVergabe1(*form);
        QVERIFY(dynamic_cast<TFrameStartnrManuell *>(CurrentFrame));
        QCOMPARE(form->FMode, quint8(ModeStartnrManuell));
        form->FreeFrame();

        f.answers.messageAnswers = {UserDialogs::Yes};
        MainCommands::Automatisch1(*form);
        auto *draw = dynamic_cast<TFrameStartnrAuto *>(CurrentFrame);
        QVERIFY(draw);
        QCOMPARE(form->FMode, quint8(ModeStartnrAuto));
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(startnrdh) FROM tblTeilnehmer")).toInt(), 0);
        draw->btnVergabeClick();
        QVERIFY(form->FManualStartnrAfterClose);
        draw->btnCancelClick();
        QVERIFY(form->FCloseFrameRequested);
        form->Timer1Timer();
        QVERIFY(dynamic_cast<TFrameStartnrManuell *>(CurrentFrame));
        QVERIFY(!form->FManualStartnrAfterClose);
        form->FreeFrame();

        // The hand draw left every place free: no number to ask about, the manual frame all the same.
        const qsizetype asked = f.answers.messages.size();
        MainCommands::Loeschen1(*form);
        QVERIFY(dynamic_cast<TFrameStartnrManuell *>(CurrentFrame));
        QCOMPARE(f.answers.messages.size(), asked);
        form->FreeFrame();

        f.answers.messages.clear();
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET dhaktiv=0"));
        MainCommands::manuelleVergabe1(*form);
        QVERIFY(!CurrentFrame);
        QCOMPARE(f.answers.texts(), QStringList{KeineAktiven});
        delete form;
        MainForm = nullptr;
    }

    // A FIS slalom of 60 with points as an office runs it: the best 15 drawn, the rest by points,
    // the manual frame opened after the draw, five numbers changed there by hand.
    void fisSlalomOfSixty()
    {
        TTeilnehmerFixture f(1);
        CurrentDiscipline = DzSlalom;
        for (int id = 1; id <= 60; ++id) {
            f.add(id, QStringLiteral("FAHRER%1").arg(id, 2, 10, QLatin1Char('0')), QStringLiteral("Max"));
            // Points descend with the id: participant 60 is the best.
            f.exec(QStringLiteral("UPDATE tblTeilnehmer SET pktesl=? WHERE id=?"), {(61 - id) * 1.25, id});
        }
        auto *form = new TMainForm;
        MainForm = form;
        form->Timer1->stop();
        TSubsystemRegistrar registrar;
        RegisterRegistration(registrar);
        form->FMode = ModeBewerb;
        form->ShowTitle(f.bewerb.get());

        MainCommands::Automatisch1(*form);
        auto *draw = dynamic_cast<TFrameStartnrAuto *>(CurrentFrame);
        QVERIFY(draw);
        QCOMPARE(draw->edtVerlosungsanzahl->text(), QStringLiteral("15"));
        QVERIFY(draw->chkHandverlosung->isChecked());
        draw->chkHandverlosung->setChecked(false);
        draw->btnVergabeClick();
        QVERIFY(!draw->btnVergabe->isEnabled());
        // The best 15 hold 1 to 15 in some order, the rest follow by points.
        QCOMPARE(
            f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE id > 45 AND startnrsl <= 15")).toInt(),
            15);
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE id <= 45 AND startnrsl = 61 - id"))
                     .toInt(),
                 45);
        draw->btnCancelClick();
        form->Timer1Timer();
        auto *manual = dynamic_cast<TFrameStartnrManuell *>(CurrentFrame);
        QVERIFY(manual);
        QCOMPARE(manual->Plaetze()->rowCount(), 66);

        // Places 1 to 5 get participants 1 to 5 (who held 60 to 56), each answered Yes.
        for (int id = 1; id <= 5; ++id) {
            f.answers.messageAnswers = {UserDialogs::Yes};
            manual->lvStartEdited(id, QString::number(id));
            manual->Timer1Timer();
        }
        QCOMPARE(f.rows(QStringLiteral("SELECT startnrsl FROM tblTeilnehmer WHERE id <= 5 ORDER BY id"))
                     .join(QLatin1Char(',')),
                 QStringLiteral("1,2,3,4,5"));
        // Their former places are free, the five they pushed off are without a number.
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE startnrsl IS NULL")).toInt(), 5);
        QCOMPARE(manual->Offene().size(), size_t(5));
        QCOMPARE(manual->Plaetze()->index(59, 2).data().toString(), FreierPlatzText);
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(DISTINCT startnrsl) FROM tblTeilnehmer")).toInt(), 55);
        CurrentDiscipline = 0;
        delete form;
        MainForm = nullptr;
    }
};

QTEST_MAIN(TestStartnrBefehle)
#include "tst_startnrbefehle.moc"
