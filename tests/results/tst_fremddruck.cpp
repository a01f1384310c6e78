// A list printed on one PC after another PC changed the competition record: the other PC is a
// process of its own, and the list is printed through the menu command.
#include "core/AenderungsWaechter.h"
#include "core/BefehlsKontext.h"
#include "core/ui/Main.h"
#include "core/ui/SubsystemCommands.h"
#include "core/ui/SubsystemRegistrar.h"
#include "results/ResultsSubsystem.h"
#include "results/output/PrintPreview.h"
#include "results/output/PrintSetup.h"

#include "FremdSchreiber.h"
#include "ListenFixture.h"

#include <QTest>

class TestFremdDruck : public QObject {
    Q_OBJECT

    std::unique_ptr<ListenFixture> m_f;

    bool Fremd(const QString &sql, const QStringList &binds = {})
    {
        return FremdSchreiben(QStringLiteral(FREMD_SCHREIBER), m_f->file, sql, binds);
    }

    // The texts of the participant list as the menu prints it to the preview.
    QStringList Teilnehmerliste()
    {
        ReportProjectFile = ListenFixture::SourceProject();
        TSubsystemRegistrar registrar;
        RegisterResults(registrar);
        Rpt::PageStream shown;
        WhenModal<TPrintSetupForm>([&](TPrintSetupForm *setup) {
            WhenModal<TPreviewForm>([&](TPreviewForm *preview) {
                shown = preview->Pages();
                preview->reject();
            });
            setup->bbtnOKClick();
        });
        TMainForm form;
        const bool ran = RunSubsystemCommand(TCmd::drucken1, form);
        ShutdownResults();
        QStringList out;
        if (ran)
            for (const Rpt::Page &p : shown.pages)
                out += p.texts();
        return out;
    }

private slots:
    void init()
    {
        m_f = std::make_unique<ListenFixture>();
        m_f->exec(
            "INSERT INTO tblTeilnehmer (id, nachname, vorname, gsaktiv, startnrgs) VALUES (1, 'MAIER', 'X', 1, 1)");
        m_f->bewerb->neu = false;
        m_f->bewerb->WriteData(CurrentBefehlsKontext());
        m_f->dm->Aenderungen().CheckNow();
        m_f->dm->Aenderungen().RecordRead();
    }
    void cleanup() { m_f.reset(); }

    // The other PC renamed the competition of the discipline: the next list prints the new name,
    // and the open record holds it.
    void aListPrintsWhatTheOtherPcStored()
    {
        ScriptedAnswerer answers;
        QVERIFY(Teilnehmerliste().join(QLatin1Char('|')).contains(QStringLiteral("Kinder und Schüler")));
        QVERIFY(Fremd(QStringLiteral("UPDATE tblDisziplin SET bewerbsbezeichnung = ? WHERE dtyp = 2"),
                      {QStringLiteral("Vereinsmeisterschaft Riesentorlauf")}));
        const QString texts = Teilnehmerliste().join(QLatin1Char('|'));
        QVERIFY2(texts.contains(QStringLiteral("Vereinsmeisterschaft Riesentorlauf")), qPrintable(texts));
        QVERIFY(!texts.contains(QStringLiteral("Kinder und Schüler")));
        QCOMPARE(m_f->bewerb->disziplin[2].bewerbsbezeichnung, QStringLiteral("Vereinsmeisterschaft Riesentorlauf"));
        QVERIFY2(answers.messages.isEmpty(), qPrintable(answers.texts().join(QLatin1Char('|'))));
    }

    // Nothing changed elsewhere: the record is not read again (what this PC holds is the file's).
    void noChangeElsewhereNoRead()
    {
        m_f->bewerb->bname = QStringLiteral("Nur im Speicher");
        QVERIFY(!RefreshBewerbNachFremdAenderung(CurrentBefehlsKontext()));
        QCOMPARE(m_f->bewerb->bname, QStringLiteral("Nur im Speicher"));
        QVERIFY(Fremd(QStringLiteral("UPDATE tblBewerb SET ort = ?"), {QStringLiteral("Bergdorf")}));
        QVERIFY(RefreshBewerbNachFremdAenderung(CurrentBefehlsKontext()));
        QCOMPARE(m_f->bewerb->ort, QStringLiteral("Bergdorf"));
        QVERIFY(!RefreshBewerbNachFremdAenderung(CurrentBefehlsKontext()));
    }
};

QTEST_MAIN(TestFremdDruck)
#include "tst_fremddruck.moc"
