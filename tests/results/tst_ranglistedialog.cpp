// The result-list dialog: its opening checks (start numbers, active participants, finished runs
// with the best-run rule) and its choices by competition type as tables over small competition
// files; the run, print-mode and calculation-mode logic; the dialog driven by keys, with the
// question for an unfinished run, and the scale values of the Austrian schoolchildren.
#include "core/BefehlsKontext.h"
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "results/output/RanglisteDialog.h"
#include "results/output/Teillisten.h"
#include "timing/StartlisteDialog.h"

#include "TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QCheckBox>
#include <QScopeGuard>
#include <QTest>
#include <QTranslator>

namespace {

// One participant per '|': the result code per run ("-" no row), "!" first for a missing start
// number, "~" for one who does not take part.
void Fill(const QSqlDatabase &db, const QString &laeufe, bool sex = false, int klasse = 0)
{
    // All rows go in under one transaction that ends with Commit() below, so a test sees either
    // the whole field of participants or none of it.
    TDbTransaction tx(db);
    int id = 0;
    // The position gives the identity: the first participant becomes id 1, name T1 and start
    // number 1, the next one 2. An empty part between two bars is skipped and uses up no id.
    for (QString p : laeufe.split(u'|', Qt::SkipEmptyParts)) {
        ++id;
        bool ohneStartnr = false, inaktiv = false;
        // Strips the marks until none is left, so they may stand in either order: "~!-,-" sets
        // both flags and leaves "-,-" for the runs.
        while (p.startsWith(u'!') || p.startsWith(u'~')) {
            (p.startsWith(u'!') ? ohneStartnr : inaktiv) = true;
            p.remove(0, 1);
        }
        // Sex and start number are stored as NULL, not as empty text or 0, when they are absent.
        // With sex set, every participant gets the same "M".
        DbExec(db,
               QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, sex, klasse, gsaktiv, startnrgs) "
                              "VALUES (?, ?, ?, ?, ?, ?)"),
               {id, QStringLiteral("T%1").arg(id), sex ? QVariant(QStringLiteral("M")) : QVariant(), klasse,
                inaktiv ? 0 : 1, ohneStartnr ? QVariant() : QVariant(id)});
        // The place in the list gives the run number: "0,-" writes one row for run 1, "-,-" writes
        // none. The discipline is fixed at 2 and has to match the one Kontext() sets. Only code 0
        // gets a net time; any other code leaves it NULL.
        const QStringList codes = p.split(u',');
        for (int run = 0; run < codes.size(); ++run)
            if (codes[run] != u"-")
                DbExec(db,
                       QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) "
                                      "VALUES (?, 2, ?, ?, ?)"),
                       {id, run + 1, codes[run].toInt(), codes[run] == u"0" ? QVariant(0.0006) : QVariant()});
    }
    tx.Commit();
}

// A language file in memory: the message table's texts it replaces, by identifier.
class MessageTranslator : public QTranslator {
public:
    // The key is the message identifier, not the German text. An identifier that is not in here
    // gives a null string, on which Qt goes on to the next translator and at last to the source
    // text.
    QHash<QByteArray, QString> texts;
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        return qstrcmp(context, "ResourceStrings") == 0 ? texts.value(QByteArray(sourceText)) : QString();
    }
    // The base class reports empty as long as no file has been loaded, and installTranslator()
    // then returns false and sends no LanguageChange event. The texts here come from the hash, so
    // the answer has to be given by hand.
    bool isEmpty() const override { return false; }
};

} // namespace

// Table tests for the checks and choices, then tests that drive a real dialog. Qt Test calls
// init() and cleanup() around every data row, so each row works on its own directory, data module
// and scripted answers, and nothing carries over. Each test takes its context from Kontext(),
// fills participants with Fill() where it needs them, sets the scripted answers before the call
// that may ask, and reads the recorded messages afterwards.
class TestRanglisteDialog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void checks_data();
    void checks();
    void startResultAndPartialListsRefuseAlike_data();
    void startResultAndPartialListsRefuseAlike();
    void choices_data();
    void choices();
    void openRunAndParameters_data();
    void openRunAndParameters();
    void modesAndRows();
    void dialogByKeys();
    void scaleValues();
    void scaleValuesNotSavedKeepDialogOpen();

private:
    TRanglisteKontext Kontext(int typ, int durchgaenge);

    // The declaration order matters: members are destroyed in reverse, so the data module, which
    // has a competition file of this directory open, goes before the directory does.
    std::unique_ptr<TempProgramDir> m_prog;
    std::unique_ptr<TDM1> m_dm;
    std::unique_ptr<ScriptedAnswerer> m_answers;
};

void TestRanglisteDialog::init()
{
    m_prog = std::make_unique<TempProgramDir>();
    m_answers = std::make_unique<ScriptedAnswerer>();
    m_dm = std::make_unique<TDM1>();
    // The global is only a borrowed pointer; m_dm stays the owner.
    DM1 = m_dm.get();
}

void TestRanglisteDialog::cleanup()
{
    // Tears down against the order of init(): first the global, so that it never points to a
    // deleted data module, then the module with its open file, and the directory last.
    DM1 = nullptr;
    m_dm.reset();
    m_answers.reset();
    m_prog.reset();
}

// Builds the context for one competition type. The first call creates the file from the template
// and opens it, for example B4.db for type 4; another call with the same type in the same test
// finds the file and keeps the open connection. The context holds a plain pointer to m_dm and is
// valid only until cleanup().
TRanglisteKontext TestRanglisteDialog::Kontext(int typ, int durchgaenge)
{
    const QString file = m_prog->file(QStringLiteral("B%1.db").arg(typ));
    if (!QFile::exists(file)) {
        CreateBwbTemplate(file, typ);
        m_dm->OpenBewerb(file);
    }
    TRanglisteKontext k;
    k.pruef.db = m_dm->cxnBewerb();
    k.pruef.typ = typ;
    k.pruef.disziplin = 2;
    k.pruef.durchgaenge = durchgaenge;
    k.dm = m_dm.get();
    return k;
}

void TestRanglisteDialog::checks_data()
{
    // How to read a row: answer 0 means that no question is expected, maxFinished -1 that no
    // finished run is reported, and an empty message that nothing may be shown. The fields after
    // the type are the number of runs, the certificate switch and the participants in the notation
    // of Fill().
    QTest::addColumn<int>("typ");
    QTest::addColumn<int>("durchgaenge");
    QTest::addColumn<bool>("urkunden");
    QTest::addColumn<QString>("laeufe");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("passed");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("maxFinished");
    QTest::addColumn<QString>("message");

    const int No = int(TModalResult::No), Retry = int(TModalResult::Retry), None = int(TModalResult::None);
    // Compared with the shown message character by character, line break included.
    const QString startnr = QStringLiteral("Startnummernvergabe in dieser Disziplin nicht komplett,\r\n"
                                           "Funktion nicht möglich.");
    const QString keine = QStringLiteral("Keine aktiven Teilnehmer in dieser Disziplin,\r\nFunktion nicht möglich.");
    const QString frage = QStringLiteral("Funktion nicht möglich: Durchgang 1 wurde noch nicht abgeschlossen.\r\n"
                                         "Weiter zur Ausscheidung?");
    QTest::newRow("a start number missing") << 2 << 2 << false << "!0,0|0,0" << 0 << false << No << -1 << startnr;
    // T1 lacks the number but is inactive, so only T2 is looked at, and its two results give 2
    // finished runs.
    QTest::newRow("an inactive one without start number does not count")
        << 2 << 2 << false << "~!-,-|0,0" << 0 << true << None << 2 << "";
    QTest::newRow("certificates do not need start numbers")
        << 2 << 2 << true << "!0,0|0,0" << 0 << true << None << 2 << "";
    QTest::newRow("no active participant") << 2 << 2 << false << "~0,0" << 0 << false << No << -1 << keine;
    // T1 has no result in run 1, so that run is open although T2 has finished it. The answer
    // decides the result: Yes gives Retry, No gives No, and the checks fail in both cases.
    QTest::newRow("no run finished: to the eliminations")
        << 2 << 2 << false << "-,-|0,-" << int(UserDialogs::Yes) << false << Retry << -1 << frage;
    QTest::newRow("no run finished: stop")
        << 2 << 2 << false << "-,-|0,-" << int(UserDialogs::No) << false << No << -1 << frage;
    // The same open run as above, but for certificates it is refused without asking.
    QTest::newRow("no run finished, certificates: no question")
        << 2 << 2 << true << "-,-" << 0 << false << No << -1 << "";
    QTest::newRow("run 1 of 2 finished") << 2 << 2 << false << "0,0|0,-" << 0 << true << None << 1 << "";
    // T2 has code 3 in run 1 and no row for run 2. Under type 2 that missing row does not hold run
    // 2 open, so both runs count as finished.
    QTest::newRow("failed in run 1: not expected in run 2")
        << 2 << 2 << false << "0,0|3,-" << 0 << true << None << 2 << "";
    // The same participants as in the row before, only the type differs: under type 6 code 3
    // leaves T2 expected in run 2, so the last finished run is 1 instead of 2.
    QTest::newRow("best run: failed in run 1, still expected in run 2")
        << 6 << 2 << false << "0,0|3,-" << 0 << true << None << 1 << "";
    // Type 6 again, but with code 1 in place of 3: this one ends the participant's competition,
    // and run 2 counts as finished.
    QTest::newRow("best run: not started in run 1, not expected in run 2")
        << 6 << 2 << false << "0,0|1,-" << 0 << true << None << 2 << "";
}

void TestRanglisteDialog::checks()
{
    QFETCH(int, typ);
    QFETCH(int, durchgaenge);
    QFETCH(bool, urkunden);
    QFETCH(QString, laeufe);
    QFETCH(int, answer);
    QFETCH(bool, passed);
    QFETCH(int, result);
    QFETCH(int, maxFinished);
    QFETCH(QString, message);
    TRanglisteKontext k = Kontext(typ, durchgaenge);
    k.pruef.fuerUrkunden = urkunden;
    Fill(k.pruef.db, laeufe);
    if (answer)
        m_answers->messageAnswers = {answer};
    const TListenPruefung p = ListenPruefung(k.pruef);
    QCOMPARE(p.checksPassed, passed);
    QCOMPARE(int(p.result), result);
    QCOMPARE(p.maxFinishedRun, maxFinished);
    // All texts are joined, so a second, unexpected message makes the comparison fail as well.
    QCOMPARE(m_answers->texts().join(u'#'), message);
    // The dialog opens with the same outcome, and a variant list skips every check.
    m_answers->messages.clear();
    // Loading the choices runs the checks once more and may ask again, so the answer is set anew.
    m_answers->messageAnswers = answer ? QList<int>{answer} : QList<int>{};
    QCOMPARE(LoadRanglisteWahl(k).pruefung.checksPassed, passed);
    // Also holds for the rows that were refused above: as a variant they pass, and without any
    // message.
    k.variante = true;
    m_answers->messages.clear();
    QVERIFY(LoadRanglisteWahl(k).pruefung.checksPassed);
    QVERIFY(m_answers->messages.isEmpty());
}

void TestRanglisteDialog::startResultAndPartialListsRefuseAlike_data()
{
    QTest::addColumn<QString>("laeufe");
    QTest::addColumn<QString>("message");
    // The expected texts are deliberately not the German ones, so the row passes only if the text
    // came through the translator.
    QTest::newRow("a start number missing") << "!0,0|0,0"
                                            << "start numbers incomplete";
    QTest::newRow("no active participant") << "~0,0"
                                           << "nobody takes part";
}

void TestRanglisteDialog::startResultAndPartialListsRefuseAlike()
{
    QFETCH(QString, laeufe);
    QFETCH(QString, message);
    MessageTranslator language;
    language.texts = {{"StartnummernvergabeNichtKomplett", QStringLiteral("start numbers incomplete")},
                      {"KeineAktivenTeilnehmer", QStringLiteral("nobody takes part")}};
    QCoreApplication::installTranslator(&language);
    // Declared after the translator and therefore run before it is destroyed. It also covers a
    // failing check, which leaves the function early and would otherwise leave Qt with a pointer
    // to a dead object.
    const auto uninstall = qScopeGuard([&language] { QCoreApplication::removeTranslator(&language); });
    const TRanglisteKontext k = Kontext(2, 2);
    Fill(k.pruef.db, laeufe);
    QVERIFY(!ListenPruefung(k.pruef).checksPassed);
    // The start list and the partial lists get the same database, type, discipline and number of
    // runs as the result list, so a different outcome can only come from their own checks.
    TStartlisteKontext sk;
    sk.db = k.pruef.db;
    sk.typ = k.pruef.typ;
    sk.disziplin = k.pruef.disziplin;
    sk.durchgaenge = k.pruef.durchgaenge;
    QVERIFY(!LoadStartlisteWahl(sk).ready);
    TTeillistenKontext tk;
    tk.db = k.pruef.db;
    tk.typ = k.pruef.typ;
    tk.disziplin = k.pruef.disziplin;
    tk.durchgaenge = k.pruef.durchgaenge;
    QVERIFY(!TeillistenPruefung(tk).checksPassed);
    // All take the text from the message table, so a language file replaces it in all.
    QCOMPARE(m_answers->texts(), (QStringList{message, message, message}));
    for (const auto &m : m_answers->messages)
        QCOMPARE(m.icon, UserDialogs::Icon::Information);
}

void TestRanglisteDialog::choices_data()
{
    // The switches are words separated by spaces: "sex" and "gruppe" go into the database, the
    // others set fields of the context. The lists are joined with '|' in the order in which the
    // dialog offers them, and vorauswahl is the expected preselection for both groupings.
    QTest::addColumn<int>("typ");
    QTest::addColumn<QString>("switches");
    QTest::addColumn<QString>("gruppierungen");
    QTest::addColumn<QString>("vorauswahl");
    QTest::addColumn<QString>("rennpunkte");
    QTest::addColumn<int>("schema");
    QTest::addColumn<int>("druckart");

    // The only row with "punkte", and the only one that expects print mode 1.
    QTest::newRow("FIS: no subdivision first") << 0 << "sex punkte"
                                               << "keine Unterteilung|Kategorie"
                                               << "keine Unterteilung"
                                               << "keine Unterteilung|Kategorie" << 0 << 1;
    // The race points list is shorter than the grouping list: Verein and Verband/Nation can
    // subdivide the list, but race points are not offered for them.
    QTest::newRow("association with everything: by category")
        << 2 << "sex klassen gruppe team verein nation"
        << "keine Unterteilung|Klasse|Gruppe|Kategorie|Mannschaftsgruppe|Verein|Verband/Nation"
        << "Kategorie"
        << "keine Unterteilung|Klasse|Gruppe|Kategorie|Mannschaftsgruppe" << 0 << 0;
    QTest::newRow("club race with classes: by class, points table")
        << 8 << "sex klassen team"
        << "keine Unterteilung|Klasse|Kategorie|Mannschaftsgruppe"
        << "Klasse"
        << "keine Unterteilung|Klasse|Kategorie|Mannschaftsgruppe" << 1 << 0;
    // Differs from the row before only by "gruppe", which moves the preselection from Klasse to
    // Gruppe.
    QTest::newRow("club race with groups: by group")
        << 8 << "sex klassen gruppe team"
        << "keine Unterteilung|Klasse|Gruppe|Kategorie|Mannschaftsgruppe"
        << "Gruppe"
        << "keine Unterteilung|Klasse|Gruppe|Kategorie|Mannschaftsgruppe" << 1 << 0;
    QTest::newRow("club race without classes: by team group")
        << 8 << "sex team"
        << "keine Unterteilung|Kategorie|Mannschaftsgruppe"
        << "Mannschaftsgruppe"
        << "keine Unterteilung|Kategorie|Mannschaftsgruppe" << 1 << 0;
    QTest::newRow("without points: by group before class") << 3 << "klassen gruppe"
                                                           << "keine Unterteilung|Klasse|Gruppe"
                                                           << "Gruppe"
                                                           << "keine Unterteilung|Klasse|Gruppe" << 0 << 0;
    QTest::newRow("classes without groups") << 5 << "klassen"
                                            << "keine Unterteilung|Klasse"
                                            << "Klasse"
                                            << "keine Unterteilung|Klasse" << 0 << 0;
    // The class does belong to a group here, but without class evaluation neither Klasse nor
    // Gruppe is offered.
    QTest::newRow("classes not evaluated") << 3 << "gruppe"
                                           << "keine Unterteilung"
                                           << "keine Unterteilung"
                                           << "keine Unterteilung" << 0 << 0;
    // No participant has a sex, so Kategorie is not on offer and the preselection falls to the
    // first entry.
    QTest::newRow("no categories: category type falls back") << 4 << "verein nation"
                                                             << "keine Unterteilung|Verein|Verband/Nation"
                                                             << "keine Unterteilung"
                                                             << "keine Unterteilung" << 0 << 0;
    // Team evaluation is on, yet Mannschaftsgruppe is left out for certificates.
    QTest::newRow("certificates: no team group") << 2 << "sex team urk"
                                                 << "keine Unterteilung|Kategorie"
                                                 << "Kategorie"
                                                 << "keine Unterteilung|Kategorie" << 0 << 0;
    QTest::newRow("toboggan: points table") << 10 << ""
                                            << "keine Unterteilung"
                                            << "keine Unterteilung"
                                            << "keine Unterteilung" << 1 << 0;
}

void TestRanglisteDialog::choices()
{
    QFETCH(int, typ);
    QFETCH(QString, switches);
    QFETCH(QString, gruppierungen);
    QFETCH(QString, vorauswahl);
    QFETCH(QString, rennpunkte);
    QFETCH(int, schema);
    QFETCH(int, druckart);
    // Split into whole words, so each contains() below matches a complete switch and not a part of
    // another one.
    const QStringList s = switches.split(u' ', Qt::SkipEmptyParts);
    TRanglisteKontext k = Kontext(typ, 1);
    k.klassenwertung = s.contains(u"klassen");
    k.mannschaftswertung = s.contains(u"team");
    k.vereinAktiv = s.contains(u"verein");
    k.nationAktiv = s.contains(u"nation");
    k.punktewertung = s.contains(u"punkte");
    k.pruef.fuerUrkunden = s.contains(u"urk");
    const QSqlDatabase db = k.pruef.db;
    // Both participants are put into class 900, so the group number of this one row decides
    // whether a group occurs: 1 for yes, 0 for none.
    DbExec(db, QStringLiteral("INSERT INTO tblKlasse (id, klname, gruppe) VALUES (900, 'K', ?)"),
           {s.contains(u"gruppe") ? 1 : 0});
    Fill(db, QStringLiteral("0|0"), s.contains(u"sex"), 900);
    const TRanglisteWahl w = LoadRanglisteWahl(k);
    QVERIFY(w.pruefung.checksPassed);
    // Entry 0 is the overall list and entry n is run n; the dialog tests select by this index.
    QCOMPARE(w.durchgaenge, (QStringList{"Gesamtliste", "1"}));
    QCOMPARE(GruppierungTexte(w.gruppierungen).join(u'|'), gruppierungen);
    QCOMPARE(GruppierungText(w.gruppierung), vorauswahl);
    QCOMPARE(GruppierungTexte(w.rennpunkteGruppierungen).join(u'|'), rennpunkte);
    QCOMPARE(GruppierungText(w.rennpunkteGruppierung), vorauswahl);
    QCOMPARE(w.berechnungsschema, schema);
    QCOMPARE(w.druckart, druckart);
}

void TestRanglisteDialog::openRunAndParameters_data()
{
    QTest::addColumn<int>("durchgang");
    QTest::addColumn<int>("maxFinished");
    QTest::addColumn<int>("durchgaenge");
    QTest::addColumn<int>("offen");

    // Run 0 stands for the overall list, which needs all runs, and the result 0 means that nothing
    // is open. With run 1 of 2 finished the overall list reports 2, while the list of run 1
    // reports 0.
    QTest::newRow("overall list, all finished") << 0 << 2 << 2 << 0;
    QTest::newRow("overall list, run 2 open") << 0 << 1 << 2 << 2;
    QTest::newRow("run 1 finished") << 1 << 1 << 2 << 0;
    QTest::newRow("run 2 not finished") << 2 << 1 << 2 << 2;
    // With -1 for no finished run the answer is still run 1, not -1 + 1 = 0, which would read as
    // nothing open.
    QTest::newRow("nothing finished") << 0 << -1 << 2 << 1;
}

void TestRanglisteDialog::openRunAndParameters()
{
    QFETCH(int, durchgang);
    QFETCH(int, maxFinished);
    QFETCH(int, durchgaenge);
    QFETCH(int, offen);
    TRanglisteFelder f;
    f.durchgang = durchgang;
    QCOMPARE(OffenerDurchgang(f, maxFinished, durchgaenge), offen);
}

void TestRanglisteDialog::modesAndRows()
{
    // The arguments are the chosen run and the number of runs. Only the overall list over two runs
    // has the third mode; one run alone, or the list of a single run, leaves two.
    QCOMPARE(BerechnungsmodusListe(0, 2).size(), 3);
    QCOMPARE(BerechnungsmodusListe(0, 1).size(), 2);
    QCOMPARE(BerechnungsmodusListe(1, 2).size(), 2);
    // A mode no longer offered falls back to the first.
    const QStringList lauf = BerechnungsmodusListe(1, 2);
    // The lookup goes by text because the lists differ in length: this text is mode 2 in the
    // overall list (see the options below) and is missing in a run list.
    QCOMPARE(BerechnungsmodusIndex(lauf, QStringLiteral("Gleichmäßigkeit (Differenz zw. DG)")), 0);
    QCOMPARE(BerechnungsmodusIndex(lauf, QStringLiteral("Mittelzeit (Abweichung v. Durchschnitt)")), 1);

    // The fields hold the mode as the text shown in the dialog; the options carry its number, and
    // everything else has to arrive unchanged.
    TRanglisteFelder f;
    f.durchgang = 0;
    f.berechnungsmodus = QStringLiteral("Gleichmäßigkeit (Differenz zw. DG)");
    f.druckart = 1;
    f.gruppierung = TGruppierung::Verein;
    f.rennpunkteGruppierung = TGruppierung::Kategorie;
    f.berechnungsschema = 1;
    f.keineNAS = true;
    const TRanglisteOptions p = RanglisteOptionsAus(f);
    QCOMPARE(p.Berechnungsmodus, 2);
    QCOMPARE(GruppierungText(p.Gruppierung), QStringLiteral("Verein"));
    QCOMPARE(GruppierungText(p.RennpunkteGruppierung), QStringLiteral("Kategorie"));
    QCOMPARE(p.Druckart, 1);
    QCOMPARE(p.Berechnungsschema, 1);
    QVERIFY(p.KeineNAS);

    TRanglisteKontext k;
    k.pruef.typ = 4;
    // Race points need both the overall list (run 0) and print mode 1; the next two lines take
    // away one condition each.
    QVERIFY(RanglisteSicht(k, 0, 1).rennpunkte);
    QVERIFY(!RanglisteSicht(k, 1, 1).rennpunkte);
    QVERIFY(!RanglisteSicht(k, 0, 0).rennpunkte);
    QVERIFY(!RanglisteSicht(k, 0, 1).skalenwerte);
    // The scale values need the Austrian switch and type 4: the switch alone is not enough, as
    // type 6 shows.
    k.austrian = true;
    QVERIFY(RanglisteSicht(k, 0, 1).skalenwerte);
    k.pruef.typ = 6;
    QVERIFY(!RanglisteSicht(k, 0, 1).skalenwerte);

    // Spaces around the number and leading zeros are dropped. Text that is not wholly a number
    // gives an empty string, not its leading digits.
    QCOMPARE(SkalenwertText(QStringLiteral(" 0140 ")), QStringLiteral("140"));
    QCOMPARE(SkalenwertText(QStringLiteral("1a")), QString());
    QCOMPARE(SkalenwertText(QString()), QString());
}

void TestRanglisteDialog::dialogByKeys()
{
    TRanglisteKontext k = Kontext(2, 2);
    k.punktewertung = true;
    // T2 has no result in run 2, so run 1 is finished and run 2 open: the dialog opens, but the
    // overall list will raise the question.
    Fill(k.pruef.db, QStringLiteral("0,0|0,-"), true);
    TRangliste dlg(k);
    QVERIFY(dlg.ChecksPassed());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Ergebnisliste (Parameterabfrage)"));
    // The overall list and run 1; the unfinished run 2 is not offered. Index 1 below is therefore
    // run 1.
    QCOMPARE(dlg.cbbDurchgang->count(), 2);
    QCOMPARE(dlg.cbbDruckart->currentText(), QStringLiteral("Rennpunkten"));
    QVERIFY(dlg.cbbRennpunktePro->isEnabled());
    // isHidden() and not isVisible(), because before show() no child widget is visible, whether it
    // was hidden on purpose or not.
    QVERIFY(dlg.cbbCalcMode->isHidden());
    QVERIFY(dlg.edtSWDamen->isHidden());
    // Reached by mouse only, so Tab passes over it.
    QCOMPARE(dlg.chkKeineNAS->focusPolicy(), Qt::ClickFocus);

    // A run list prints times and does not compute race points.
    dlg.cbbDurchgang->setCurrentIndex(1);
    QCOMPARE(dlg.cbbDruckart->currentIndex(), 0);
    QVERIFY(!dlg.cbbRennpunktePro->isEnabled());
    QVERIFY(!dlg.cbbBerechnungsschema->isEnabled());
    QCOMPARE(dlg.cbbCalcMode->count(), 2);
    // Back on the overall list the third mode must return: the mode list is rebuilt at each change
    // of run.
    dlg.cbbDurchgang->setCurrentIndex(0);
    QCOMPARE(dlg.cbbCalcMode->count(), 3);

    dlg.show();
    // Focus and key handling need a window that is really on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Enter in a field moves on and does not close the dialog.
    dlg.cbbDurchgang->setFocus();
    QTest::keyClick(dlg.cbbDurchgang, Qt::Key_Return);
    QVERIFY(dlg.isVisible());
    QVERIFY(!dlg.cbbDurchgang->hasFocus());

    // The overall list while run 2 is open: the question; No keeps the dialog open.
    m_answers->messageAnswers = {UserDialogs::No};
    QTest::keyClick(&dlg, Qt::Key_F2);
    QCOMPARE(m_answers->messages.size(), 1);
    QVERIFY(m_answers->messages[0].text.contains(QStringLiteral("Durchgang 2 wurde noch nicht")));
    QVERIFY(dlg.isVisible());
    // The refused attempt leaves no trace in the result, so closing the dialog afterwards still
    // counts as Cancel.
    QCOMPARE(dlg.Result(), TModalResult::Cancel);
    // Shift+F2 is not the button.
    QTest::keyClick(&dlg, Qt::Key_F2, Qt::ShiftModifier);
    QCOMPARE(m_answers->messages.size(), 1);

    // Run 1 goes through.
    dlg.cbbDurchgang->setCurrentIndex(1);
    dlg.chkKeineNAS->setChecked(true);
    QTest::keyClick(&dlg, Qt::Key_F2);
    QCOMPARE(dlg.Result(), TModalResult::Yes);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.Options().Durchgang, 1);
    // The print mode was race points at the start; the change to the run list set it to 0, and
    // that is what the options deliver.
    QCOMPARE(dlg.Options().Druckart, 0);
    QVERIFY(dlg.Options().KeineNAS);
    QCOMPARE(GruppierungText(dlg.Options().Gruppierung), QStringLiteral("Kategorie"));

    // Yes to the question: Retry, to the eliminations.
    TRangliste again(k);
    // A fresh dialog starts on the overall list again, so the open run 2 brings the question back.
    again.show();
    m_answers->messageAnswers = {UserDialogs::Yes};
    again.Weiter();
    QCOMPARE(again.Result(), TModalResult::Retry);
}

void TestRanglisteDialog::scaleValues()
{
    TRanglisteKontext k = Kontext(4, 1);
    k.punktewertung = true;
    k.austrian = true;
    // Only the value for Damen is stored; the one for Herren is missing and has to come from the
    // callback.
    k.skalenwertDamen = QStringLiteral("350");
    Fill(k.pruef.db, QStringLiteral("0|0"), true);
    int asked = 0;
    // The callback stands in for the source of the default values and returns Damen first, Herren
    // second. It is asked once while the dialog is built, even though just one of its two values
    // is used.
    TRangliste dlg(k, nullptr, [&asked] {
        ++asked;
        return std::pair<int, int>{140, 200};
    });
    QCOMPARE(asked, 1);
    QVERIFY(!dlg.edtSWDamen->isHidden());
    QCOMPARE(dlg.edtSWDamen->text(), QStringLiteral("350")); // the stored item wins
    QCOMPARE(dlg.edtSWHerren->text(), QStringLiteral("200"));
    QVERIFY(!dlg.cbbCalcMode->isHidden());
    // The race points are computed per category there.
    dlg.cbbRennpunktePro->setCurrentIndex(0);
    QCOMPARE(dlg.cbbRennpunktePro->currentText(), QStringLiteral("Kategorie"));
    // Digits only.
    dlg.edtSWHerren->clear();
    // The x is swallowed by the field, the digits before and after it stay.
    QTest::keyClicks(dlg.edtSWHerren, QStringLiteral("1x5"));
    QCOMPARE(dlg.edtSWHerren->text(), QStringLiteral("15"));
    dlg.Weiter();
    QCOMPARE(dlg.Result(), TModalResult::Yes);
    QVERIFY(dlg.SkalenwerteGezeigt());
    QCOMPARE(dlg.SkalenwertHerren(), QStringLiteral("15"));
    // A run list hides them.
    dlg.cbbDurchgang->setCurrentIndex(1);
    QVERIFY(dlg.edtSWDamen->isHidden());
}

// Scale values the file did not take stay out of the competition in memory, the dialog stays
// open with them, and no exception leaves its key handler; the next F2 that succeeds stores them.
void TestRanglisteDialog::scaleValuesNotSavedKeepDialogOpen()
{
    TRanglisteKontext k = Kontext(4, 1);
    k.punktewertung = true;
    k.austrian = true;
    Fill(k.pruef.db, QStringLiteral("0|0"), true);
    // The competition in memory belongs to the same file that Kontext() opened. It is declared
    // before the dialog, which keeps only a pointer to it, and so outlives it. WriteData() has to
    // run before the triggers are set, or this first write would fail too.
    TBewerb b(false, 4);
    b.bname = QStringLiteral("B4");
    b.datei = m_prog->file(QStringLiteral("B4.db"));
    b.neu = false;
    b.WriteData(CurrentBefehlsKontext());
    k.bewerb = &b;
    // Two triggers are needed: SQLite fires a DELETE trigger per deleted row, so on an empty table
    // the delete would go through, and only the INSERT trigger then makes the write fail.
    DbExec(k.pruef.db,
           QStringLiteral("CREATE TRIGGER voll BEFORE DELETE ON tblListenkopf BEGIN SELECT RAISE(ABORT, 'database or "
                          "disk is full'); END"));
    DbExec(
        k.pruef.db,
        QStringLiteral("CREATE TRIGGER vollNeu BEFORE INSERT ON tblListenkopf BEGIN SELECT RAISE(ABORT, 'database or "
                       "disk is full'); END"));
    TRangliste dlg(k, nullptr, [] { return std::pair<int, int>{140, 200}; });
    dlg.show();
    QVERIFY(!dlg.edtSWDamen->isHidden());
    // Typed over the default of 140, so the value can be told apart from the one the callback
    // gave.
    dlg.edtSWDamen->setText(QStringLiteral("360"));
    QTest::keyClick(&dlg, Qt::Key_F2);
    QVERIFY(dlg.isVisible());
    QVERIFY(dlg.Result() != TModalResult::Yes);
    QCOMPARE(m_answers->messages.size(), 1);
    QVERIFY(m_answers->messages[0].text.startsWith(QStringLiteral("DB-Fehler [TBewerb.WriteData]")));
    // Item 96 is the value for Damen and 97 the one for Herren. After the failed write the memory
    // must not be ahead of the file, while the field keeps the input for the next try.
    QCOMPARE(b.disziplin[2].ListenkopfItem(96), QString());
    QCOMPARE(dlg.edtSWDamen->text(), QStringLiteral("360"));

    DbExec(k.pruef.db, QStringLiteral("DROP TRIGGER voll"));
    DbExec(k.pruef.db, QStringLiteral("DROP TRIGGER vollNeu"));
    // The same dialog, with nothing typed again: 360 comes from the field that was kept, 200 is
    // the untouched default.
    QTest::keyClick(&dlg, Qt::Key_F2);
    QCOMPARE(dlg.Result(), TModalResult::Yes);
    QCOMPARE(b.disziplin[2].ListenkopfItem(96), QStringLiteral("360"));
    QCOMPARE(b.disziplin[2].ListenkopfItem(97), QStringLiteral("200"));
    // Read straight from the table, because the memory alone would not show that the write reached
    // the file.
    QCOMPARE(
        DbScalar(k.pruef.db, QStringLiteral("SELECT value FROM tblListenkopf WHERE disziplin=2 AND id=96")).toString(),
        QStringLiteral("360"));
}

// Supplies main() with the application object that the widgets need. The moc file is included
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestRanglisteDialog)
#include "tst_ranglistedialog.moc"
