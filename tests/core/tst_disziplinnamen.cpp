// The discipline-names dialog: the open competition's names into its file, the defaults into
// the settings file, and its keys.
#include "core/BefehlsKontext.h"
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "core/Settings.h"
#include "core/ui/DisziplinNamen.h"

#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

// Drives the discipline-names dialog in its two modes. With a competition in the global Bewerb,
// saving puts the names into that object and its database file; with Bewerb null, it changes the
// defaults in Settings and the settings file. Title and field texts are already set after
// construction, so a test must set or clear Bewerb before it creates the dialog. Bewerb and the
// defaults are shared by the tests, so init() and cleanup() reset both around each one.
class TestDisziplinNamen : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CompetitionTemplates> m_templates;
    std::unique_ptr<TempCompetitionEnv> m_env;
    DisziplinNamen::Namen m_defaults;

    // Writes a new competition to its file and then gives it to the global pointer. release()
    // passes on the ownership, so cleanup() or the test itself must delete it.
    void openCompetition()
    {
        auto b = std::make_unique<TBewerb>(false, 8);
        b->bname = QStringLiteral("Klub");
        b->WriteData(CurrentBefehlsKontext());
        Bewerb = b.release();
    }

    // Reads the file anew on each call, so a test sees what is on disk and not what Settings
    // holds. A file that cannot be opened gives an empty string.
    static QString IniText()
    {
        QFile f(IniFileName);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_templates = std::make_unique<CompetitionTemplates>(QList<int>{8});
        QVERIFY(m_templates->isValid());
        // Copied before a test changes the defaults, so that each one can start from the same
        // names.
        m_defaults = Settings.DisziplinDefaultNamen;
    }

    void init()
    {
        m_env = std::make_unique<TempCompetitionEnv>(*m_templates);
        QVERIFY(m_env->isValid());
        Settings.DisziplinDefaultNamen = m_defaults;
        Bewerb = nullptr;
    }

    void cleanup()
    {
        // The competition goes before the environment it was created in. Deleting null is
        // harmless, so tests that opened none need no special case.
        delete Bewerb;
        Bewerb = nullptr;
        Settings.DisziplinDefaultNamen = m_defaults;
        m_env.reset();
    }

    void competitionNamesAsTyped()
    {
        openCompetition();
        Bewerb->disziplin[2].listenkopf[LkDisziplinName].clear();
        TDisziplinNamen dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Disziplinbenennungen für Druck"));
        QCOMPARE(dlg.Edit[2]->text(), Settings.DisziplinDefaultNamen[2]); // an empty name shows the default
        // The spaces are deliberate: a competition's name is kept as typed, whereas a default is
        // trimmed.
        dlg.Edit[3]->setText(QStringLiteral(" Torlauf "));
        dlg.Edit[0]->clear();
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.btnSpeichernClick();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(Bewerb->disziplin[3].listenkopf[LkDisziplinName], QStringLiteral(" Torlauf "));

        // The emptied name is stored as none; loading shows the default again.
        const QString file = Bewerb->datei;
        // Looks into the database itself, because the object in memory would show the new name
        // even if nothing had been written.
        TScopedDatabase s(file, true);
        QCOMPARE(
            DbScalar(s.db(), QStringLiteral("SELECT value FROM tblListenkopf WHERE disziplin=3 AND id=94")).toString(),
            QStringLiteral(" Torlauf "));
        QVERIFY(
            DbScalar(s.db(), QStringLiteral("SELECT value FROM tblListenkopf WHERE disziplin=0 AND id=94")).isNull());
        // Changed after the save, so the reload proves that the default is looked up on loading.
        // Had the old default been stored for discipline 0, that name would come back instead of
        // "Downhill".
        Settings.DisziplinDefaultNamen[0] = QStringLiteral("Downhill");
        Bewerb->RefreshData(CurrentBefehlsKontext());
        QCOMPARE(Bewerb->disziplin[0].listenkopf[LkDisziplinName], QStringLiteral("Downhill"));
        QVERIFY(!IniText().contains(QStringLiteral("Torlauf")));
    }

    void defaultsTrimmedIntoSettings()
    {
        openCompetition();
        // Kept for the last check, which loads this competition again after the default has
        // changed.
        const QString own = Bewerb->disziplin[1].listenkopf[LkDisziplinName];
        const QString file = Bewerb->datei;
        // Without an open competition the dialog edits the defaults; the saved file stays for the
        // check at the end.
        delete Bewerb;
        Bewerb = nullptr;

        TDisziplinNamen dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Vorgaben für Disziplinnamen"));
        QCOMPARE(dlg.Edit[1]->text(), Settings.DisziplinDefaultNamen[1]);
        dlg.Edit[1]->setText(QStringLiteral("  Super G  "));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // Saves by key here, where the competition test calls the button's handler.
        QTest::keyClick(dlg.Edit[1], Qt::Key_F2);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(Settings.DisziplinDefaultNamen[1], QStringLiteral("Super G"));
        // The number in the key is the index of the discipline, so Edit[1] ends up in D1, without
        // the spaces around it.
        QVERIFY(IniText().contains(QStringLiteral("D1=Super G")));
        // Read again from the file.
        Settings.DisziplinDefaultNamen[1] = QStringLiteral("anders");
        // The name in memory was just overwritten with "anders", so "Super G" can only come from
        // the file.
        ReadSettings();
        QCOMPARE(Settings.DisziplinDefaultNamen[1], QStringLiteral("Super G"));

        // New competitions take it; existing ones keep their own.
        QCOMPARE(TBewerb(false, 2).disziplin[1].listenkopf[LkDisziplinName], QStringLiteral("Super G"));
        QCOMPARE(TBewerb::CreateFromFile(file, CurrentBefehlsKontext())->disziplin[1].listenkopf[LkDisziplinName], own);
    }

    void failedWriteKeepsDialogOpen()
    {
        openCompetition();
        {
            // The trigger aborts each insert into tblListenkopf, so the save fails inside the
            // database with a text the test can recognise. The block ends the scoped connection
            // before the dialog saves.
            TScopedDatabase s(Bewerb->datei, false);
            DbExec(s.db(),
                   QStringLiteral("CREATE TRIGGER nein BEFORE INSERT ON tblListenkopf "
                                  "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END"));
        }
        DM1->CloseBewerb();
        TDisziplinNamen dlg;
        dlg.Edit[4]->setText(QStringLiteral("Parallel"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.btnSpeichernClick();
        QVERIFY(dlg.isVisible());
        // Rejected is also the result of a dialog that has not finished, so together with the
        // visible window it shows that accept() was not reached.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(m_env->answers().messages.size(), 1); // the record's own report
        QVERIFY(m_env->answers().messages[0].text.contains(QStringLiteral("gesperrt")));
        // The typed name stays in the competition in memory although the write failed.
        QCOMPARE(Bewerb->disziplin[4].listenkopf[LkDisziplinName], QStringLiteral("Parallel"));
    }

    void failedSettingsKeepsDefaults()
    {
        // A folder at this path cannot be opened as a file, so writing the settings must fail.
        QVERIFY(QDir().mkpath(IniFileName)); // a folder where the file should be
        const DisziplinNamen::Namen before = Settings.DisziplinDefaultNamen;
        DisziplinNamen::Namen changed = before;
        changed[0] = QStringLiteral("Abfahrtslauf");
        QVERIFY(!DisziplinNamen::Speichern(changed));
        // A failed save must not leave "Abfahrtslauf" in memory, or the program would use a
        // default that is not in the file.
        QCOMPARE(Settings.DisziplinDefaultNamen, before);
        QCOMPARE(m_env->answers().messages.size(), 1);
        QVERIFY(
            m_env->answers().messages[0].text.startsWith(QStringLiteral("Fehler beim Speichern der Einstellungen.")));
    }

    void keys()
    {
        TDisziplinNamen dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.Edit[0]->setFocus();
        // Return only moves from field 0 to field 1; it neither saves nor closes the dialog.
        QTest::keyClick(dlg.Edit[0], Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), dlg.Edit[1]);
        QVERIFY(dlg.isVisible());
        // Click focus keeps the button out of the Tab order while the mouse can still use it.
        QCOMPARE(dlg.btnCancel->focusPolicy(), Qt::ClickFocus);
        dlg.Edit[5]->setText(QStringLiteral("geändert"));
        // The text in field 5 is unsaved at this point, so Esc has something to discard.
        QTest::keyClick(dlg.Edit[1], Qt::Key_Escape);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(!dlg.isVisible());
        QVERIFY(!IniText().contains(QStringLiteral("geändert")));
    }
};

QTEST_MAIN(TestDisziplinNamen)
#include "tst_disziplinnamen.moc"
