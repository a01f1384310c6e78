// A timed FIS giant slalom on a file opened read-only, as the program opens a write-protected
// one: the start list, the result list with race points and the result exports come out without a
// box and without a byte of the file changing; the dates, race points, penalty and an empty free
// header typed for the print serve the print and are not stored.
#include "RanglisteFixture.h"

#include "core/BefehlsKontext.h"
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/ListUtils.h"
#include "core/Services.h"
#include "core/Settings.h"
#include "core/TimeUtils.h"
#include "results/export/ErgebnisExport.h"
#include "results/export/ErgebnisExportCommand.h"
#include "results/output/Listenkopf.h"
#include "results/output/ListenkopfDialog.h"
#include "results/output/PrintRangliste.h"
#include "results/output/PrintStartliste.h"
#include "results/output/RanglisteDialog.h"
#include "results/points/ZuschlagVormaske.h"

#include "TestPaths.h"
#include "TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

using namespace Rpt;

namespace {

// Index of the giant slalom in the discipline, settings and column arrays. The SQL texts of this
// class write the same 2 as a literal (disziplin 2, dtyp=2), so both have to change together.
constexpr int GS = 2;

QString SourceProject() { return QDir::cleanPath(QStringLiteral(TORVANA_FIXTURES "/../../resources/Torvana.rav")); }

// Puts the text items of all pages into one list in page order. The tests join it with a bar, so a
// search for "|0,00|" matches an item with exactly that text and not the end of "10,00".
QStringList AllTexts(const PageStream &s)
{
    QStringList out;
    for (const Page &p : s.pages)
        out += p.texts();
    return out;
}

// The list-header dialog as the results subsystem opens it, with the office's hand scripted.
struct HeaderResults : TResultsServices {
    // Called with the open dialog from inside its event loop. It has to be set before the print
    // starts, because calling an empty std::function throws, and it has to close the dialog or the
    // print never returns.
    std::function<void(QDialog *)> hand;
    int shown = 0;
    TModalResult ShowListenkopf(TListenkopfArt art) override
    {
        ++shown;
        // Queued before the dialog opens, since the call below blocks until it is closed. The
        // timer then fires in the dialog's own event loop, where activeModalWidget() can find it.
        QTimer::singleShot(0, [this] {
            if (auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                hand(dlg);
        });
        return ShowListenkopfDialog(CurrentBefehlsKontext(), art);
    }
    TModalResult ShowFWertMaxPunkte(bool) override { return TModalResult::Cancel; }
    void ShowPunktetabelle() override { }
    void ShowUebersicht() override { }
};

} // namespace

class TestNurLesenDruck : public QObject {
    Q_OBJECT
private:
    // This class owns the objects from here to m_bewerb, while the globals DM1 and Bewerb hold
    // bare pointers to two of them. The globals therefore have to be cleared before the owners let
    // go.
    std::unique_ptr<TempProgramDir> m_prog;
    std::unique_ptr<ScriptedAnswerer> m_answers;
    std::unique_ptr<TDM1> m_dm;
    std::unique_ptr<TBewerb> m_bewerb;
    // The program's settings as they were before the test, put back at the very end of cleanup().
    TSettings m_settings;
    QString m_file;
    QByteArray m_bytes;
    QStringList m_racePoints; // as the file held them before
    TScriptDialoge m_dialoge;

    // Opens the file by its path instead of asking Bewerb, so the answer is what the file holds,
    // even when the record in memory already says something else.
    QVariant stored(const QString &sql) const
    {
        TScopedDatabase s(m_file, true);
        return DbScalar(s.db(), sql);
    }

    // One row per participant with the race point column of the giant slalom. The order by id is
    // fixed, so two calls can be compared as lists.
    QStringList racePointsStored() const
    {
        TScopedDatabase s(m_file, true);
        return DumpRows(s.db(), QStringLiteral("SELECT id, %1 FROM tblTeilnehmer ORDER BY id").arg(RPunkteColumns[GS]));
    }

    // Nothing written and nothing said.
    void untouched() const
    {
        QVERIFY2(m_answers->messages.isEmpty(), qPrintable(m_answers->texts().join(u'|')));
        // A comparison of all bytes also catches a write that leaves every queried value as it
        // was.
        QCOMPARE(ReadFile(m_file), m_bytes);
        // SQLite keeps its rollback journal beside the database under this name while a write
        // transaction is open, so a leftover would betray an attempted write.
        QVERIFY(!QFileInfo::exists(m_file + QStringLiteral("-journal")));
    }

    // Binds the ranking to the scripted dialogs of this test, so that a question for the penalty
    // is answered and recorded in m_dialoge instead of waiting for a person. The builder holds
    // this object's pointer and must not outlive it.
    TRanglisteBuilder builder()
    {
        return [this](const TBefehlsKontext &c, const TRanglisteOptions &p) { return BuildRangliste(c, p, m_dialoge); };
    }

private Q_SLOTS:
    // Qt runs this before every test function and every data row, so each starts from a fresh
    // file. All writing is done first, then the connection is made read-only, and only then are
    // the bytes recorded that untouched() compares with.
    void init()
    {
        m_settings = Settings;
        VersionInfo.ProductName = QStringLiteral("Torvana");
        m_prog = std::make_unique<TempProgramDir>();
        m_answers = std::make_unique<ScriptedAnswerer>();
        m_dialoge = TScriptDialoge();
        Settings.FWertFIS[GS] = 1010;
        Settings.MaxPunkteFIS[GS] = 370;
        QDir().mkpath(m_prog->file(QStringLiteral("DATA/FIS")));
        m_file = m_prog->file(QStringLiteral("DATA/FIS/GS.db"));
        CreateBwbTemplate(m_file, 0);
        const QString stammdat = m_prog->file(QStringLiteral("STAMMDAT.db"));
        QVERIFY(CreateStammdatIfMissing(stammdat));
        m_dm = std::make_unique<TDM1>();
        DM1 = m_dm.get();
        m_dm->OpenStammdat(stammdat);
        m_dm->OpenBewerb(m_file);
        m_bewerb = std::make_unique<TBewerb>(false, quint8(0));
        TBewerb &b = *m_bewerb;
        b.datei = m_file;
        b.bname = QStringLiteral("GS");
        // CreateBwbTemplate() has already made the file, so the record is written into an existing
        // competition.
        b.neu = false;
        b.ort = QStringLiteral("Musterdorf");
        b.saison = 2027;
        b.code_aktiv = b.verein_aktiv = b.nation_aktiv = b.jahrgang_aktiv = b.punktewertung = true;
        TDisziplin &d = b.disziplin[GS];
        d.aktiv = true;
        d.durchgaenge = 2;
        d.bewerbsbezeichnung = QStringLiteral("FIS Riesentorlauf Herren");
        d.bewerbsnummer = QStringLiteral("AUT0123.456");
        d.SetListenkopfItem(0, QStringLiteral("M. Auswerter"));
        d.SetListenkopfItem(3, QStringLiteral("K.Technik"));
        d.SetListenkopfItem(4, QStringLiteral("SUI"));
        d.SetListenkopfItem(31, QStringLiteral("10:00"));
        d.SetListenkopfItem(42, QStringLiteral("13:00"));
        // The globals are set before CurrentBefehlsKontext() is first asked for the context that
        // the write below uses.
        Bewerb = m_bewerb.get();
        CurrentDiscipline = GS;
        b.WriteData(CurrentBefehlsKontext());
        const QSqlDatabase db = DM1->cxnBewerb();
        // The participants and their runs go in together and are committed before the switch to
        // read-only; after it the connection would refuse them.
        TDbTransaction tx(db);
        // Six runners whose two run times both grow with their number: runner 1 wins and has the
        // race points 0,00 that the tests look for, runner 6 is last. The stored points, 21 to 26,
        // differ for each runner.
        for (int i = 1; i <= 6; ++i) {
            DbExec(db,
                   QStringLiteral("INSERT INTO tblTeilnehmer (id, code, nachname, vorname, verein, nation, jahrgang, "
                                  "sex, gsaktiv, startnrgs, pktegs) VALUES (?, ?, ?, 'Max', 'SC Alp', 'AUT', 2001, "
                                  "'M', 1, ?, ?)"),
                   {i, QString::number(54000 + i), QStringLiteral("FAHRER%1").arg(i), i, 20.0 + i});
            for (int lauf = 1; lauf <= 2; ++lauf)
                DbExec(db,
                       QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) "
                                      "VALUES (?, 2, ?, 0, ?)"),
                       {i, lauf, Sek(50.0 + i)});
        }
        tx.Commit();
        ReportProjectFile = SourceProject();

        // As the program opens a file it cannot write: the connection itself refuses writes.
        m_dm->SetBewerbReadOnly(m_file, true);
        // Without this check the tests would still run on a writable connection and prove nothing
        // about a protected file.
        QVERIFY(CurrentBefehlsKontext().NurLesen());
        // Taken after the last write of the setup; an earlier copy would differ from the file in
        // every test.
        m_bytes = ReadFile(m_file);
        m_racePoints = racePointsStored();
    }

    // The order matters. The preview hook refers to a local variable of the finished test and goes
    // first, each global is cleared before its object is destroyed, and the temporary directory is
    // removed only after the database objects that use its files.
    void cleanup()
    {
        ReportSystem1().OverridePreview = nullptr;
        RegisterResultsServices(nullptr);
        Bewerb = nullptr;
        m_bewerb.reset();
        DM1 = nullptr;
        m_dm.reset();
        m_answers.reset();
        m_prog.reset();
        Settings = m_settings;
    }

    void startListPrintsTodayWithoutStoringIt()
    {
        TStartlisteParameter p = StartlisteParameterAus(StartlisteKontextAus(DM1->cxnBewerb(), *Bewerb, GS, &Settings),
                                                        TGruppierung::Keine, 1, QString(), QString(), QString());
        ReportSystem &system = ReportSystem1();
        PageStream pages;
        // The hook takes the place of the preview window and copies the pages, because the stream
        // it is given is only a reference.
        system.OverridePreview = [&](ReportSystem &, const PageStream &s) { pages = s; };
        system.output.destination = Destination::Preview;
        QVERIFY(PrintStartliste(CurrentBefehlsKontext(), p));
        // value(0) yields an empty page when nothing was printed, so the comparison fails with 0
        // against 6 instead of reading beyond the list.
        QCOMPARE(pages.pages.value(0).textsOf(QStringLiteral("dtStn")).size(), 6);
        // The whole part of a date value is the day and the fraction the time of day, so the cut
        // compares the day alone.
        QCOMPARE(std::trunc(Bewerb->disziplin[GS].datum_startliste), std::trunc(NowDateTime()));
        QVERIFY2(AllTexts(pages).join(u'|').contains(DateToStr(NowDateTime())), qPrintable(AllTexts(pages).join(u'|')));
        // A date that was never set is NULL in the file and reads as 0 here, while the record in
        // memory already carries today.
        QCOMPARE(
            stored(QStringLiteral("SELECT COALESCE(datum_startliste, 0) FROM tblDisziplin WHERE dtyp=2")).toDouble(),
            0.0);
        untouched();
    }

    // The menu's road: the dialog, the ranking with race points and penalty, the preview.
    void resultListWithRacePointsStoresNone()
    {
        ReportSystem &system = ReportSystem1();
        PageStream pages;
        system.OverridePreview = [&](ReportSystem &, const PageStream &s) { pages = s; };
        system.output.destination = Destination::Preview;
        // Queued before the command, which blocks in its dialog. Once that is open, the timer
        // picks the second print type and presses F2 to go on.
        QTimer::singleShot(0, [] {
            if (auto *dlg = qobject_cast<TRangliste *>(QApplication::activeModalWidget())) {
                dlg->cbbDruckart->setCurrentIndex(1);
                QTest::keyClick(dlg, Qt::Key_F2);
            }
        });
        RunRanglisteCommand(builder());
        QVERIFY(!m_dialoge.rufe.empty()); // the penalty was asked: race points were ranked
        const QString texts = AllTexts(pages).join(u'|');
        QVERIFY2(texts.contains(QStringLiteral("FAHRER6 Max")), qPrintable(texts));
        QVERIFY2(texts.contains(QStringLiteral("|0,00|")), qPrintable(texts));
        QCOMPARE(std::trunc(Bewerb->disziplin[GS].datum_rangliste), std::trunc(NowDateTime()));
        // The ranking has just worked out new race points for the print; the column in the file
        // must still hold those from before.
        QCOMPARE(racePointsStored(), m_racePoints);
        untouched();
    }

    void resultExportsAreWritten_data()
    {
        // The kind of export travels as an int and is cast back in the test, which spares the enum
        // a registration as a meta type.
        QTest::addColumn<int>("art");
        QTest::addColumn<QString>("name");
        QTest::newRow("FIS") << int(TErgebnisExportArt::FIS) << "AUT0123.xml";
        QTest::newRow("masters") << int(TErgebnisExportArt::Masters) << "AUT0123.zip";
        QTest::newRow("association") << int(TErgebnisExportArt::Verband) << "verband.zip";
    }
    void resultExportsAreWritten()
    {
        QFETCH(int, art);
        QFETCH(QString, name);
        const QString target = QDir(Settings.DataDir).filePath(name);
        // Queued as the answer to the question for the target file, so it has to be in place
        // before the export runs.
        m_answers->fileAnswers << target;
        TBefehlsKontext c = CurrentBefehlsKontext();
        TErgebnisExportDienste d = ProgramExportDienste(c);
        // Only the ranking is replaced, so that its penalty question goes to the scripted dialogs;
        // the other services stay those of the program.
        d.rangliste = [this, c](const TRanglisteOptions &p) { return BuildRangliste(c, p, m_dialoge); };
        RunErgebnisExport(TErgebnisExportArt(art), c, d);
        // QFileInfo gives size 0 for a missing file too, so this one check covers both a missing
        // and an empty export.
        QVERIFY(QFileInfo(target).size() > 0);
        // Only the FIS export is searched for text, as the other two are zip archives. The
        // winner's points have to be in it although the file never received them.
        if (TErgebnisExportArt(art) == TErgebnisExportArt::FIS)
            QVERIFY(ReadFile(target).contains("<Racepoints>0.00</Racepoints>"));
        QCOMPARE(racePointsStored(), m_racePoints);
        m_answers->statusTexts.clear();
        untouched();
    }

    // The penalty dialog gives its values to the ranking and stores none of them.
    void penaltyDialogStoresNothing()
    {
        QTimer::singleShot(0, [] {
            if (QWidget *dlg = QApplication::activeModalWidget())
                QTest::keyClick(dlg, Qt::Key_F2);
        });
        // The call blocks until the timer above has pressed F2. The 12.5 passed in comes back as
        // the first value of the pair, and the count below shows that no row was added for it.
        const auto werte = RunZuschlagVormaske(DM1->cxnBewerb(), GS, 0, false, QStringLiteral("Herren"), 12.5, 12.5,
                                               nullptr, QString(), std::nullopt, false);
        QCOMPARE(werte.first, 12.5);
        QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM tblZuschlag")).toInt(), 0);
        untouched();
    }

    // What a list dialog stores with the record (its choices, a header) holds in memory.
    void dialogChoicesHoldInMemory()
    {
        const TBefehlsKontext c{Bewerb, DM1};
        QVERIFY(c.NurLesen());
        // The change is described as a function on a record. It must report success on a read-only
        // file as well, since otherwise the choice would be lost for the print.
        QVERIFY(SpeichereAufKopie(*Bewerb, c, [](TBewerb &b) { b.disziplin[GS].finalisten = 15; }));
        QCOMPARE(Bewerb->disziplin[GS].finalisten, 15);
        SaveListenkopf(*Bewerb, GS, QVector<TLkWert>{{5, QStringLiteral("R.Richter")}}, true, c);
        QCOMPARE(Bewerb->disziplin[GS].ListenkopfItem(5), QStringLiteral("R.Richter"));
        QVERIFY(Bewerb->disziplin[0].ListenkopfItem(5).isEmpty()); // the other headers are not filled
        untouched();
    }

    // An empty free header is asked for before the print: what is typed prints, and either button
    // lets the print go on; nothing is stored.
    void emptyFreeHeaderServesThePrint_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("saved") << true;
        QTest::newRow("discarded") << false;
    }
    void emptyFreeHeaderServesThePrint()
    {
        QFETCH(bool, save);
        // Set on the record in memory only, as the file is already read-only here.
        Bewerb->freien_lk_benutzen = true;
        // The header is asked for only when it is empty, so without this condition the dialog
        // would never appear and the rest would test nothing.
        QVERIFY(ListHeaderEmpty(Bewerb, GS));
        // Shared with the registry, so the test can still read the counter after the print.
        auto results = std::make_shared<HeaderResults>();
        results->hand = [save](QDialog *dlg) {
            auto *frei = qobject_cast<TListenkopfFrei *>(dlg);
            // An unexpected dialog is closed at once; left open, it would block the test for good.
            if (!frei) {
                dlg->reject();
                return;
            }
            frei->memoLK->setPlainText(QStringLiteral("Vereinsmeisterschaft am Berg"));
            if (save)
                frei->SaveIfValid();
            else
                QTest::keyClick(frei, Qt::Key_Escape);
        };
        RegisterResultsServices(results);
        m_answers->messageAnswers = {UserDialogs::Yes}; // "really discard?"
        TStartlisteParameter p = StartlisteParameterAus(StartlisteKontextAus(DM1->cxnBewerb(), *Bewerb, GS, &Settings),
                                                        TGruppierung::Keine, 1, QString(), QString(), QString());
        ReportSystem &system = ReportSystem1();
        PageStream pages;
        system.OverridePreview = [&](ReportSystem &, const PageStream &s) { pages = s; };
        system.output.destination = Destination::Preview;
        QVERIFY(PrintStartliste(CurrentBefehlsKontext(), p));
        QCOMPARE(results->shown, 1);
        QCOMPARE(pages.pages.value(0).textsOf(QStringLiteral("dtStn")).size(), 6);
        // The text is on the page exactly when it was saved. After a discard the list itself is
        // still printed, as the six start numbers above show.
        QCOMPARE(AllTexts(pages).join(u'|').contains(QStringLiteral("Vereinsmeisterschaft am Berg")), save);
        QCOMPARE(stored(QStringLiteral("SELECT COALESCE(freier_listenkopf, '') FROM tblDisziplin WHERE dtyp=2")),
                 QVariant(QString()));
        // The question about discarding is recorded as a message, and untouched() accepts none, so
        // it is removed first.
        m_answers->messages.clear();
        untouched();
    }
};

// Starts a QApplication, which the dialogs need. The generated moc code is included below because
// the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestNurLesenDruck)
#include "tst_nurlesendruck.moc"
