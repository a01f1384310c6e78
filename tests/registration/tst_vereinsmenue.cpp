// The main window's commands for the local name list, the entry fees and deactivation by ID
// number reach their frame and dialogs.
#include "core/GlobalVars.h"
#include "core/ui/Main.h"
#include "core/ui/MainCommands.h"
#include "core/ui/SubsystemRegistrar.h"
#include "registration/Nenngeld.h"
#include "registration/RegistrationSubsystem.h"
#include "registration/VereinsFrame.h"

#include "TeilnehmerFixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Runs three commands in a row on one TMainForm, so each step starts from what the one before left
// behind. The frame command is checked through CurrentFrame, the other two through the fixture's
// recorded messages and a modal dialog.
class TestVereinsMenue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void befehle()
    {
        TTeilnehmerFixture f(8);
        f.bewerb->datei = f.datei;
        f.bewerb->neu = false;
        f.add(1, QStringLiteral("A"), QStringLiteral("a"));
        // Clears the flag of the only participant, which leaves the deactivation command below
        // with nobody to offer.
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET dhaktiv=0"));
        auto *form = new TMainForm;
        MainForm = form;
        // Ticks must not compete with the test, which calls Timer1Timer itself once the close
        // request is checked.
        form->Timer1->stop();
        TSubsystemRegistrar registrar;
        RegisterRegistration(registrar);

        MainCommands::Vereinsliste1(*form);
        auto *fr = dynamic_cast<TFrameVerein *>(CurrentFrame);
        QVERIFY(fr);
        QCOMPARE(form->FMode, quint8(ModeVereinsliste));
        QVERIFY(fr->btnLoadFromBewerb->isEnabled());
        int key = Qt::Key_Escape;
        fr->FrameKeyDown(key, Qt::NoModifier);
        QVERIFY(form->FCloseFrameRequested);
        form->Timer1Timer();
        QVERIFY(!CurrentFrame);

        // Nobody takes part in the discipline: the dialog says so and is not shown.
        MainCommands::TeilnehmernachIDNrdeaktivieren1(*form);
        QCOMPARE(
            f.answers.texts(),
            QStringList{QStringLiteral("Keine aktiven Teilnehmer in dieser Disziplin,\r\nFunktion nicht möglich.")});

        bool shown = false;
        // Queued before the command because the modal dialog blocks there: the zero timer fires in
        // the dialog's own event loop, notes its type and cancels it.
        QTimer::singleShot(0, form, [&shown] {
            auto *dlg = qobject_cast<TNenngeld *>(QApplication::activeModalWidget());
            shown = dlg != nullptr;
            if (dlg)
                dlg->btnCancelClick();
        });
        MainCommands::Nenngeld1(*form);
        QVERIFY(shown);
        // Still the one message from the deactivation command; the fee dialog added none.
        QCOMPARE(f.answers.messages.size(), 1);
        delete form;
        MainForm = nullptr;
    }
};

QTEST_MAIN(TestVereinsMenue)
#include "tst_vereinsmenue.moc"
