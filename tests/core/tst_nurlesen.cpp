// A competition file that cannot be written, opened as the office opens it: the connection
// refuses every write (root's too), the caption says so, every command that would change the
// competition is disabled and refused when it starts, and the others stay as they are.
#include "core/BefehlsKontext.h"
#include "core/BewerbFileCommands.h"
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/MainTitle.h"
#include "core/Settings.h"
#include "core/ui/BewerbFileMenu.h"
#include "core/ui/FrameHost.h"
#include "core/ui/KeyTargetUnit.h"
#include "core/ui/Main.h"
#include "core/ui/MainCommands.h"

#include "TestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace BewerbFileCommands;

namespace {

constexpr auto kNurLesen = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

QString Refusal(const QString &path)
{
    return QStringLiteral("Nur zum Lesen geöffnet: die Bewerbsdatei \"%1\" kann auf diesem Datenträger nicht geändert "
                          "werden. Mit \"Speichern unter\" kann der Bewerb an einem beschreibbaren Ort weitergeführt "
                          "werden.")
        .arg(QDir::toNativeSeparators(path));
}

} // namespace

class TestNurLesen : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<CompetitionTemplates> m_templates;
    std::unique_ptr<TempCompetitionEnv> m_env;
    QString m_path;

    // Opened through the menu's command, as the office opens it.
    void open(bool nurLesen)
    {
        QVERIFY(QFile::setPermissions(m_path, nurLesen ? kNurLesen : kNurLesen | QFileDevice::WriteOwner));
        m_env->answers().fileAnswers = {m_path};
        Oeffnen(*MainForm);
        QVERIFY(Bewerb);
        MainForm->FMode = ModeBewerb;
        MainForm->ShowTitle(Bewerb);
        m_env->answers().messages.clear();
    }

    std::array<bool, CmdCount> enabled() const
    {
        std::array<bool, CmdCount> e{};
        for (int i = 0; i < CmdCount; ++i)
            if (QAction *a = MainForm->Action(TCmd(i)))
                e[size_t(i)] = a->isEnabled();
        return e;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_templates = std::make_unique<CompetitionTemplates>(QList<int>{2});
        QVERIFY(m_templates->isValid());
    }

    void init()
    {
        m_env = std::make_unique<TempCompetitionEnv>(*m_templates);
        QVERIFY(m_env->isValid());
        Bewerb = nullptr;
        MainForm = new TMainForm;
        MainForm->Timer1->stop();
        TBewerb b(false, quint8(2));
        b.bname = QStringLiteral("Archiv");
        b.klassenwertung = b.mannschaftswertung = true;
        b.disziplin[3].aktiv = true;
        b.disziplin[3].bewerbsbezeichnung = QStringLiteral("Slalom");
        b.WriteData(CurrentBefehlsKontext());
        DM1->CloseBewerb();
        m_path = b.datei;
    }

    void cleanup()
    {
        delete MainForm;
        delete Bewerb;
        Bewerb = nullptr;
        QFile::setPermissions(m_path, kNurLesen | QFileDevice::WriteOwner);
        m_env.reset();
    }

    // The connection is opened read-only, so a write fails whoever runs the program.
    void openedForReadingOnly()
    {
        open(true);
        const TBefehlsKontext c = CurrentBefehlsKontext();
        QVERIFY(c.NurLesen());
        QVERIFY(DM1->IsReadOnlyBewerbFile(Bewerb->datei));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                                 DbExec(DM1->cxnBewerb(), QStringLiteral("UPDATE tblBewerb SET ort='Woanders'")));
        QVERIFY2(MainForm->windowTitle().endsWith(QStringLiteral(" -- nur zum Lesen")),
                 qPrintable(MainForm->windowTitle()));
    }

    // An older file that cannot be written opens from its upgraded copy, which is read-only too.
    void olderFileOpensFromAReadOnlyCopy()
    {
        QVERIFY(QDir().mkpath(ProgramFile(QStringLiteral("TEMP"))));
        const QString path = QDir(Settings.DataDir).filePath(QStringLiteral("RKB/Alt.db"));
        CreateBwbBaseFile(path, 2);
        QVERIFY(QFile::setPermissions(path, kNurLesen));
        m_env->answers().fileAnswers = {path};
        Oeffnen(*MainForm);
        QFile::setPermissions(path, kNurLesen | QFileDevice::WriteOwner);
        QVERIFY(Bewerb);
        QVERIFY(Bewerb->datei != path);
        QVERIFY(CurrentBefehlsKontext().NurLesen());
        QVERIFY(MainForm->windowTitle().endsWith(QStringLiteral(" -- nur zum Lesen")));
        QVERIFY(!MainForm->Action(TCmd::Teilnehmer1)->isEnabled());
    }

    // Against the same file writable: exactly the changing commands go, every other keeps its state,
    // and all come back when it is writable again.
    void changingCommandsAreDisabled()
    {
        open(false);
        QVERIFY(!CurrentBefehlsKontext().NurLesen());
        QVERIFY(!MainForm->windowTitle().contains(QStringLiteral("nur zum Lesen")));
        const auto writable = enabled();
        QVERIFY(writable[size_t(TCmd::Teilnehmer1)]);
        QVERIFY(writable[size_t(TCmd::Zeiterfassung1)]);
        open(true);
        const auto readOnly = enabled();
        for (int i = 0; i < CmdCount; ++i) {
            if (!MainForm->Action(TCmd(i)))
                continue;
            QVERIFY2(readOnly[size_t(i)] == (!AendertBewerb(TCmd(i)) && writable[size_t(i)]),
                     qPrintable(CmdName(TCmd(i))));
        }
        for (TCmd c : {TCmd::Startliste1, TCmd::Rangliste1, TCmd::SaveAs, TCmd::KopierenNach, TCmd::RKB3})
            QVERIFY2(readOnly[size_t(c)], qPrintable(CmdName(c)));
        QVERIFY(!readOnly[size_t(TCmd::btnTeilnehmer)]);
        QVERIFY(readOnly[size_t(TCmd::btnRangliste)]);
        // Writable again, the file gets every command back.
        open(false);
        QVERIFY(enabled() == writable);
    }

    // A command reached past the disabled menu (a stale state, a key, a dropped file) says why
    // and opens nothing; the same command on a writable file runs.
    void changingCommandIsRefusedWhenItStarts_data()
    {
        QTest::addColumn<int>("cmd");
        QTest::newRow("competition parameters") << int(TCmd::Bewerb2);
        QTest::newRow("participants") << int(TCmd::Teilnehmer1);
        QTest::newRow("time capture") << int(TCmd::Zeiterfassung1);
        QTest::newRow("delete all runs") << int(TCmd::N1Durchgang1);
        QTest::newRow("draw") << int(TCmd::Automatisch1);
        QTest::newRow("entry-list import") << int(TCmd::ausDatei1);
    }
    void changingCommandIsRefusedWhenItStarts()
    {
        QFETCH(int, cmd);
        open(true);
        bool ran = false;
        TMainForm::RunCommand(TCmd(cmd), [&] {
            ran = true;
            MainCommands::Bewerb2(*MainForm);
        });
        QVERIFY(!ran);
        QCOMPARE(m_env->answers().texts(), QStringList{Refusal(m_path)});
        QCOMPARE(m_env->answers().messages[0].icon, UserDialogs::Icon::Warning);
        QVERIFY(!CurrentFrame);
        QCOMPARE(MainForm->FMode, quint8(ModeBewerb));

        open(false);
        TMainForm::RunCommand(TCmd(cmd), [&] {
            ran = true;
            MainCommands::Bewerb2(*MainForm);
        });
        QVERIFY(ran);
        QVERIFY(CurrentFrame);
        QVERIFY(m_env->answers().messages.isEmpty());
    }

    void readingCommandRuns()
    {
        open(true);
        bool ran = false;
        TMainForm::RunCommand(TCmd::Rangliste1, [&] { ran = true; });
        QVERIFY(ran);
        QVERIFY(m_env->answers().messages.isEmpty());
    }

    // "Speichern unter" is the way on: the copy is the open competition, and it can be changed.
    void saveAsOpensTheCopyForChanges()
    {
        open(true);
        const QString target = QDir(Settings.DataDir).filePath(QStringLiteral("Weiter.db"));
        QVERIFY(SaveAs(target));
        MainForm->ShowTitle(Bewerb);
        QCOMPARE(Bewerb->datei, target);
        QVERIFY(!CurrentBefehlsKontext().NurLesen());
        DbExec(DM1->cxnBewerb(), QStringLiteral("UPDATE tblBewerb SET ort='Woanders'"));
        QVERIFY(!MainForm->windowTitle().contains(QStringLiteral("nur zum Lesen")));
        QVERIFY(MainForm->Action(TCmd::Teilnehmer1)->isEnabled());
    }
};

QTEST_MAIN(TestNurLesen)
#include "tst_nurlesen.moc"
