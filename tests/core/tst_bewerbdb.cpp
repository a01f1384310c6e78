// The competition record against its file: new files from the templates, storing and loading,
// the season shift of classes, and the files and types that must be refused.
#include "core/BefehlsKontext.h"
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/FileUtils.h"
#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "core/Settings.h"
#include "core/TimeUtils.h"

#include "DamagedPages.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QTest>

#include <memory>

namespace {

// The message box shows this prefix followed by the reason, and the exception carries the reason
// alone. Tests therefore compare e.message() with the bare text and the box with prefix plus text.
const QString kWriteBox = QStringLiteral("DB-Fehler [TBewerb.WriteData]: ");
const QString kReadBox = QStringLiteral("DB-Fehler [TBewerb.RefreshData]: ");

// A record with every field away from its default, so that a field lost on the way shows.
std::unique_ptr<TBewerb> Filled(bool nennliste, int typ, const QString &name)
{
    // The narrowing to quint8 happens here, so the data tables can keep typ as a plain int column.
    auto b = std::make_unique<TBewerb>(nennliste, quint8(typ));
    b->bname = name;
    b->ort = QStringLiteral("Oberstdorf");
    b->nation = QStringLiteral("AUT");
    b->saison = 2026;
    // Flipping the value the constructor set gives a non-default whichever way that default
    // stands, so these lines need no change when a default does.
    b->punktewertung = !b->punktewertung;
    b->klassenwertung = !b->klassenwertung;
    b->mannschaftswertung = true;
    b->zwischenzeiterfassung = true;
    b->jahrgang_aktiv = !b->jahrgang_aktiv;
    b->verein_aktiv = !b->verein_aktiv;
    b->nation_aktiv = !b->nation_aktiv;
    b->code_aktiv = !b->code_aktiv;
    // The amount is an integer in ten-thousandths: 12.50 * 10000 = 125000.
    b->nenngeld = 125000; // 12,50
    b->freien_lk_benutzen = !b->freien_lk_benutzen;
    b->supercombi = true;
    // The values depend on d so that two disciplines swapped or shifted on the way through the
    // file compare unequal. Even indices are active, and the number of runs goes 1, 2, 3 and then
    // starts again at 1 for d = 3.
    for (int d = 0; d < DisziplinCount; ++d) {
        TDisziplin &dz = b->disziplin[d];
        dz.aktiv = d % 2 == 0;
        dz.durchgaenge = quint8(d % 3 + 1);
        dz.bewerbsnummer = QStringLiteral("%1 %2").arg(4711 + d).arg(DisziplinKuerzel[d]);
        // The line break is part of the value: a description cut at the first line or with its
        // \r\n changed would fail the comparison after reading.
        dz.bewerbsbezeichnung = QStringLiteral("Vereinsmeisterschaft\r\nZeile %1").arg(d);
        dz.finalisten = qint16(16 + d);
        dz.datum_startliste = DateToDateTime(QDate(2026, 1, 10 + d));
        // For d = 0 this is 11 January 2026, day number 46033, which is the number at the end of
        // most expected rows in anotherProgramOnTheFile_data.
        dz.datum_rangliste = DateToDateTime(QDate(2026, 1, 11 + d));
        dz.freier_listenkopf = QStringLiteral("{\\rtf1 Kopf %1}").arg(d);
        // Few items are filled: the first, the last (99), one in the middle and the discipline
        // name. The others stay empty, so a save also has to deal with items that have no text.
        dz.listenkopf[0] = QStringLiteral("Veranstalter %1").arg(d);
        // An umlaut, an ampersand and both kinds of quote: the apostrophe would end an SQL string
        // literal if the value were pasted into the statement instead of bound.
        dz.listenkopf[55] = QStringLiteral("Ärger & \"Quote's\"");
        dz.listenkopf[99] = QStringLiteral("letztes");
        // This item is also the label of the discipline in the merge question, which is why the
        // expected texts there begin with "Lauf 0:".
        dz.listenkopf[LkDisziplinName] = QStringLiteral("Lauf %1").arg(d);
    }
    return b;
}

} // namespace

// Each test works on real SQLite files in a temporary environment. Records are made by Filled or
// Stored, saved with WriteData through the shared connection of DM1, and then checked from two
// sides: by loading them again and comparing with IsEqual, and by plain SQL over a separate
// connection, which does not rely on the code under test. Message boxes are answered and recorded
// by m_env->answers(), so a test can set the answer beforehand and afterwards check both what was
// asked and that nothing was asked.
class TestBewerbDb : public QObject {
    Q_OBJECT

private:
    // Built once for the run and handed to each new environment, so it has to outlive m_env; being
    // declared first, it is destroyed last.
    std::unique_ptr<CompetitionTemplates> m_templates;
    std::unique_ptr<TempCompetitionEnv> m_env;
    std::unique_ptr<TBewerb> m_open; // what Bewerb points at, when a test opens one

    // Reads the log from disk at the time of the call. The text grows during a test, so a check
    // for a new entry needs a count taken before the step, as in rereadAfterAnotherProgram.
    QString logText() const { return QString::fromUtf8(ReadFile(m_env->log().fileName())); }

    // The connection the program itself uses. Tests take it when the point is what that connection
    // sees or whether it is still in a transaction; for the content of a file they use the helpers
    // below.
    QSqlDatabase db() { return DM1->cxnBewerb(); }

    // Runs SQL on a file through a connection of its own, so DM1 is left as it is.
    static void ExecOn(const QString &path, const QString &sql, const QVariantList &binds = {})
    {
        TScopedDatabase s(path, false);
        // The binds fill the ? placeholders in order. seasonShift passes its season this way so
        // that an empty QVariant arrives as SQL NULL.
        DbExec(s.db(), sql, binds);
    }
    static QVariant ScalarOn(const QString &path, const QString &sql)
    {
        TScopedDatabase s(path, true);
        return DbScalar(s.db(), sql);
    }
    // The first column of every row as text, NULL as "NULL".
    static QStringList ColumnOn(const QString &path, const QString &sql)
    {
        TScopedDatabase s(path, true);
        QSqlQuery q = DbExec(s.db(), sql);
        QStringList out;
        // Only column 0 is read, so a query for several values has to join them into one text.
        // NULL gets a word of its own because toString() would turn it into an empty string, the
        // same as a stored empty text.
        while (q.next())
            out << (q.value(0).isNull() ? QStringLiteral("NULL") : q.value(0).toString());
        return out;
    }

    // A stored competition of the type, written from its template.
    std::unique_ptr<TBewerb> Stored(int typ, const QString &name, bool nennliste = false)
    {
        // On return the record counts as loaded and DM1 still has its file open. Tests that go on
        // to alter the file as if from outside mostly call CloseBewerb first.
        auto b = Filled(nennliste, typ, name);
        b->WriteData(CurrentBefehlsKontext());
        return b;
    }

    void makeCurrent(std::unique_ptr<TBewerb> b)
    {
        // Bewerb is a plain pointer and owns nothing, so the record is kept alive by m_open until
        // cleanup.
        m_open = std::move(b);
        Bewerb = m_open.get();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Three templates serve the valid types, since related types share one: type 3 in
        // newFileClasses gets the classes that are put into the template of type 2 here.
        m_templates = std::make_unique<CompetitionTemplates>(QList<int>{0, 2, 8});
        QVERIFY(m_templates->isValid());
        // The association's template brings classes; their years refer to its season.
        ExecOn(m_templates->file(2),
               QStringLiteral("INSERT INTO tblKlasse (klname, geschlecht, bis_jahrgang) VALUES "
                              "('Jugend w', 'W', 2010), ('Jugend m', 'M', 2009), ('Offen', NULL, NULL)"));
    }

    void init()
    {
        // QtTest calls init before each test function and each data row, so a row starts with new
        // files, an empty list of messages and no open competition. Tests rely on this when they
        // delete a template or rows from it.
        m_env = std::make_unique<TempCompetitionEnv>(*m_templates);
        QVERIFY(m_env->isValid());
        Bewerb = nullptr;
    }

    void cleanup()
    {
        // The pointer is cleared before its record is destroyed, and the record goes before the
        // environment. QtTest runs cleanup after a failed test too, so the next one does not start
        // with a dangling Bewerb.
        Bewerb = nullptr;
        m_open.reset();
        m_env.reset();
    }

    // A record is written and read through the data module it is handed, whatever the program's
    // own points at.
    void durchDasUebergebeneDatenmodul()
    {
        TDM1 *module = DM1;
        // With the global set to null, code that reaches for DM1 instead of the module in the
        // context fails here. The guard puts it back on each way out, including the early return
        // of a failed QVERIFY and an exception.
        DM1 = nullptr;
        const auto restore = qScopeGuard([module] { DM1 = module; });
        const TBefehlsKontext c{nullptr, module};
        auto b = Filled(false, 2, QStringLiteral("Eigenes Modul"));
        b->WriteData(c);
        QCOMPARE(module->BewerbFile(), b->datei);
        b->ort = QStringLiteral("Lech");
        // The first call created the file, this one updates it, so both paths of WriteData run
        // without the global.
        b->WriteData(c);
        QVERIFY(TBewerb::CreateFromFile(b->datei, c)->IsEqual(*b));
        QVERIFY(!DM1);
        QVERIFY(m_env->answers().messages.isEmpty());
    }

    void defaultFileName_data()
    {
        QTest::addColumn<int>("typ");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected"); // below DataDir; empty: no name
        QTest::newRow("FIS ladies") << 0 << "WC Lienz"
                                    << "FIS/WC Lienz.db";
        QTest::newRow("FIS men") << 1 << "Herren"
                                 << "FIS/Herren.db";
        QTest::newRow("association") << 2 << "Kreis"
                                     << "RKB/Kreis.db";
        QTest::newRow("best run") << 7 << "Kreis"
                                  << "RKB/Kreis.db";
        QTest::newRow("club") << 8 << "Verein"
                              << "VEREIN/Verein.db";
        QTest::newRow("toboggan") << 11 << "Rodeln"
                                  << "VEREIN/Rodeln.db";
        QTest::newRow("no name") << 2 << ""
                                 << "";
        QTest::newRow("unknown type") << 9 << "X"
                                      << "";
        // The slashes are dropped and the dots kept: "../../etc/x" becomes "....etcx", a plain
        // file name that cannot lead out of the folder of its type.
        QTest::newRow("separators stay in the folder") << 2 << "../../etc/x"
                                                       << "RKB/....etcx.db";
        // Unlike the row above, nothing but dots would remain here, so there is no usable name and
        // the result is empty, as for an empty name.
        QTest::newRow("dots alone") << 2 << ".."
                                    << "";
    }
    void defaultFileName()
    {
        QFETCH(int, typ);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        TBewerb b(false, quint8(typ));
        b.bname = name;
        // An empty expectation stands for an empty result. It must not go through filePath, which
        // would turn it into a path inside DataDir.
        QCOMPARE(b.DefaultFileName(), expected.isEmpty() ? QString() : QDir(Settings.DataDir).filePath(expected));
    }

    // What is written reads back the same, for every type and so from every template.
    void roundTrip_data()
    {
        QTest::addColumn<int>("typ");
        QTest::addColumn<bool>("nennliste");
        // Type 9 is left out because it is not a valid type; badTypeNotWritten and badFileRefused
        // cover it.
        for (int typ : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11})
            QTest::newRow(qPrintable(QStringLiteral("type %1").arg(typ))) << typ << false;
        QTest::newRow("entry list, FIS") << 0 << true;
        QTest::newRow("entry list, association") << 4 << true;
        QTest::newRow("entry list, club") << 8 << true;
    }
    void roundTrip()
    {
        QFETCH(int, typ);
        QFETCH(bool, nennliste);
        auto b = Filled(nennliste, typ, QStringLiteral("Bewerb %1").arg(typ));
        b->WriteData(CurrentBefehlsKontext());
        // Filled sets no file, so the first save has to choose the path itself and leave it in the
        // record.
        QCOMPARE(b->datei, b->DefaultFileName());
        QVERIFY(QFileInfo::exists(b->datei));
        QVERIFY(b->geladen);
        QVERIFY(!b->neu);
        QCOMPARE(b->verbindung, QStringLiteral("Data Source=") + b->datei);
        QCOMPARE(ScalarOn(b->datei, QStringLiteral("SELECT version FROM tblVersion")).toInt(), BwbVersion);

        auto r = TBewerb::CreateFromFile(b->datei, CurrentBefehlsKontext());
        QVERIFY(r->IsEqual(*b));
        QCOMPARE(r->datei, b->datei);

        // A second save of the open file updates it in place.
        b->ort = QStringLiteral("Lech");
        // Item 7 was empty and gains text, while item 0 had text and loses it. An update that
        // merely changed existing rows would miss the first, and one that skipped empty values
        // would leave the old text of the second.
        b->disziplin[2].listenkopf[7] = QStringLiteral("neu");
        b->disziplin[2].listenkopf[0].clear();
        b->WriteData(CurrentBefehlsKontext());
        QVERIFY(TBewerb::CreateFromFile(b->datei, CurrentBefehlsKontext())->IsEqual(*b));

        QVERIFY(m_env->answers().messages.isEmpty());
        const QString log = logText();
        // C=1 marks the save that created the file and C=0 the one that updated it, so the two
        // lines prove that both paths were taken, in addition to the content being right.
        QVERIFY(log.contains(
            QStringLiteral("Event data written (C=1): T=%1 N=%2 \"%3\"").arg(typ).arg(int(nennliste)).arg(b->bname)));
        QVERIFY(log.contains(
            QStringLiteral("Event data written (C=0): T=%1 N=%2 \"%3\"").arg(typ).arg(int(nennliste)).arg(b->bname)));
        QVERIFY(log.contains(QStringLiteral("Event data read: ") + b->bname));
    }

    // Another program on the file stores the record between this one's load and save: what it
    // changed stays, a field both changed to different values is asked with both (Ja: this
    // record's, Nein: the other's), a print's date is this record's unasked. The record then
    // holds the file's state.
    void anotherProgramOnTheFile_data()
    {
        QTest::addColumn<QString>("anderer"); // the other program's SQL
        QTest::addColumn<QString>("hier");    // this record's change: "<field> <value>"
        QTest::addColumn<int>("antwort");
        QTest::addColumn<QString>("frage");    // a line of the question; empty: none
        QTest::addColumn<QString>("expected"); // place|item 5|item 0|free header|result-list date
        const QString kopf = QStringLiteral("{\\rtf1 Kopf 0}");
        // The changes touch different fields, so both must survive without a question: "Lech" from
        // the other program and "Hier" in item 5 from this record.
        QTest::newRow("another field each") << "UPDATE tblBewerb SET ort='Lech'"
                                            << "lk5 Hier" << int(UserDialogs::Yes) << ""
                                            << "Lech|Hier|Veranstalter 0|" + kopf + "|46033";
        QTest::newRow("place on both, Ja") << "UPDATE tblBewerb SET ort='Lech'"
                                           << "ort Ischgl" << int(UserDialogs::Yes)
                                           << "Austragungsort: hier \"Ischgl\", auf dem anderen Rechner \"Lech\""
                                           << "Ischgl|NULL|Veranstalter 0|" + kopf + "|46033";
        QTest::newRow("place on both, Nein") << "UPDATE tblBewerb SET ort='Lech'"
                                             << "ort Ischgl" << int(UserDialogs::No)
                                             << "Austragungsort: hier \"Ischgl\", auf dem anderen Rechner \"Lech\""
                                             << "Lech|NULL|Veranstalter 0|" + kopf + "|46033";
        // Item 5 was empty when the record was stored, so both sides fill it for the first time.
        // That is a conflict just as two changes to an existing text are.
        QTest::newRow("list-header item on both, Ja")
            << "INSERT INTO tblListenkopf (disziplin, id, value) VALUES (0, 5, 'Dort')"
            << "lk5 Hier" << int(UserDialogs::Yes)
            << "Lauf 0: Listenkopf Zeile 5: hier \"Hier\", auf dem anderen Rechner \"Dort\""
            << "Oberstdorf|Hier|Veranstalter 0|" + kopf + "|46033";
        QTest::newRow("free header on both, Nein")
            << "UPDATE tblDisziplin SET freier_listenkopf='Dort' WHERE dtyp=0"
            << "frei Hier" << int(UserDialogs::No)
            << "Lauf 0: Freier Listenkopf: hier \"Hier\", auf dem anderen Rechner \"Dort\""
            << "Oberstdorf|NULL|Veranstalter 0|Dort|46033";
        // The prepared answer is Nein on purpose. If the date were asked about after all, the
        // other side's 46100 would win and the expected 46200 would not appear.
        QTest::newRow("print date on both: this record's, unasked")
            << "UPDATE tblDisziplin SET datum_rangliste=46100 WHERE dtyp=0"
            << "datum 46200" << int(UserDialogs::No) << ""
            << "Oberstdorf|NULL|Veranstalter 0|" + kopf + "|46200";
        // This record still holds "Veranstalter 0" in item 0 but did not change it. The save must
        // leave the deletion alone, hence NULL in third place, instead of writing the old text
        // back.
        QTest::newRow("item emptied elsewhere") << "DELETE FROM tblListenkopf WHERE disziplin=0 AND id=0"
                                                << "ort Ischgl" << int(UserDialogs::Yes) << ""
                                                << "Ischgl|NULL|NULL|" + kopf + "|46033";
    }
    void anotherProgramOnTheFile()
    {
        QFETCH(QString, anderer);
        QFETCH(QString, hier);
        QFETCH(int, antwort);
        QFETCH(QString, frage);
        QFETCH(QString, expected);
        auto b = Stored(8, QStringLiteral("Zwei Rechner"));
        // The change comes over a separate connection while DM1 still has the file open, and the
        // record knows nothing of it until it saves.
        ExecOn(b->datei, anderer);
        // The first word names the field and the rest is the value: "ort Ischgl" gives "ort" and
        // "Ischgl". A word not listed below is taken as the result-list date.
        const QString feld = hier.section(u' ', 0, 0);
        const QString wert = hier.section(u' ', 1);
        if (feld == QLatin1String("ort"))
            b->ort = wert;
        else if (feld == QLatin1String("lk5"))
            b->disziplin[0].listenkopf[5] = wert;
        else if (feld == QLatin1String("frei"))
            b->disziplin[0].freier_listenkopf = wert;
        else
            b->disziplin[0].datum_rangliste = wert.toDouble();
        m_env->answers().messageAnswers = {antwort};
        b->WriteData(CurrentBefehlsKontext());
        const QStringList texts = m_env->answers().texts();
        if (frage.isEmpty()) {
            QVERIFY2(texts.isEmpty(), qPrintable(texts.join(u'\n')));
        } else {
            QCOMPARE(texts.size(), 1);
            QVERIFY2(texts.first().startsWith(QStringLiteral("Der Bewerb Zwei Rechner wurde inzwischen")),
                     qPrintable(texts.first()));
            QVERIFY2(texts.first().contains(frage), qPrintable(texts.first()));
            // The phrase occurs once per field asked about, so a count of 1 shows that the
            // question does not also list fields that merely one side changed.
            QCOMPARE(texts.first().count(QStringLiteral("auf dem anderen Rechner")), 1);
        }
        // The state is fetched as one text. The LEFT JOINs keep the row when an item has no row of
        // its own, COALESCE stops a NULL from making the whole || chain NULL, and the CAST removes
        // the decimal part so that the date reads 46033.
        QCOMPARE(ColumnOn(b->datei,
                          QStringLiteral("SELECT b.ort || '|' || COALESCE(k5.value, 'NULL') || '|' || "
                                         "COALESCE(k0.value, 'NULL') || '|' || d.freier_listenkopf || '|' || "
                                         "CAST(d.datum_rangliste AS INTEGER) FROM tblBewerb b JOIN tblDisziplin d "
                                         "ON d.dtyp = 0 LEFT JOIN tblListenkopf k5 ON k5.disziplin = 0 AND k5.id = 5 "
                                         "LEFT JOIN tblListenkopf k0 ON k0.disziplin = 0 AND k0.id = 0")),
                 QStringList{expected});
        QVERIFY(TBewerb::CreateFromFile(b->datei, CurrentBefehlsKontext())->IsEqual(*b));
    }

    // Another program's commit, read back: what it emptied is empty here, and only a changed
    // record is logged (the timing PC commits every second).
    void rereadAfterAnotherProgram()
    {
        auto b = Stored(8, QStringLiteral("Zwei Rechner"));
        // A count before the step, because storing the record may already have left such lines in
        // the log.
        const qsizetype logBefore = logText().count(QStringLiteral("Event data read"));
        // Nothing has changed in the file yet, so the result is false and the log stays as it is;
        // after the two changes below the same call returns true and adds one line.
        QVERIFY(!b->RefreshDataFromElsewhere(CurrentBefehlsKontext()));
        QCOMPARE(logText().count(QStringLiteral("Event data read")), logBefore);
        ExecOn(b->datei, QStringLiteral("DELETE FROM tblListenkopf WHERE disziplin=0 AND id=0"));
        ExecOn(b->datei, QStringLiteral("UPDATE tblBewerb SET ort='Lech'"));
        QVERIFY(b->RefreshDataFromElsewhere(CurrentBefehlsKontext()));
        QCOMPARE(b->ort, QStringLiteral("Lech"));
        QCOMPARE(b->disziplin[0].listenkopf[0], QString());
        QCOMPARE(logText().count(QStringLiteral("Event data read")), logBefore + 1);
        // Nothing of it is written back by the next save.
        b->disziplin[0].listenkopf[5] = QStringLiteral("Hier");
        // Item 5 is the one local change since the reread. A count of 0 afterwards shows that the
        // earlier "Veranstalter 0" was really dropped and does not come back with an unrelated
        // save.
        b->WriteData(CurrentBefehlsKontext());
        QCOMPARE(ColumnOn(b->datei, QStringLiteral("SELECT COUNT(*) FROM tblListenkopf WHERE disziplin=0 AND id=0")),
                 QStringList{QStringLiteral("0")});
    }

    // The stored forms of "nothing", and rows of tblListenkopf that belong to no item.
    void storedForms()
    {
        auto b = Filled(false, 0, QStringLiteral("Formen"));
        TDisziplin &dz = b->disziplin[1];
        // Blanks around a dot are what an input mask without an entry looks like. This has to
        // count as no number: NULL in the file and an empty string when read back.
        dz.bewerbsnummer = QStringLiteral("       .   ");
        dz.bewerbsbezeichnung.clear();
        dz.datum_startliste = 0;
        dz.freier_listenkopf.clear();
        dz.listenkopf[LkDisziplinName].clear();
        b->WriteData(CurrentBefehlsKontext());

        const QString f = b->datei;
        QVERIFY(ScalarOn(f, QStringLiteral("SELECT bewerbsnummer FROM tblDisziplin WHERE dtyp=1")).isNull());
        QVERIFY(ScalarOn(f, QStringLiteral("SELECT bewerbsbezeichnung FROM tblDisziplin WHERE dtyp=1")).isNull());
        QVERIFY(ScalarOn(f, QStringLiteral("SELECT datum_startliste FROM tblDisziplin WHERE dtyp=1")).isNull());
        QVERIFY(ScalarOn(f, QStringLiteral("SELECT freier_listenkopf FROM tblDisziplin WHERE dtyp=1")).isNull());
        QCOMPARE(
            ScalarOn(f, QStringLiteral("SELECT count(*) FROM tblListenkopf WHERE value IS NULL OR value=''")).toInt(),
            0);
        QCOMPARE(ScalarOn(f, QStringLiteral("SELECT count(*) FROM tblListenkopf WHERE disziplin=1 AND id=94")).toInt(),
                 0);

        // The rows lie just outside the valid ranges, which are 0 to 5 for the discipline and 0 to
        // 99 for the item, or have NULL as one of the keys. The load has to pass over them without
        // an error.
        ExecOn(f,
               QStringLiteral(
                   "INSERT INTO tblListenkopf (disziplin, id, value) VALUES "
                   "(0, 100, 'zu hoch'), (6, 1, 'keine Disziplin'), (-1, 1, 'x'), (NULL, 2, 'y'), (2, NULL, 'z')"));
        auto r = TBewerb::CreateFromFile(f, CurrentBefehlsKontext());
        QCOMPARE(r->disziplin[1].bewerbsnummer, QString());
        QCOMPARE(r->disziplin[1].datum_startliste, 0.0);
        // The name was stored as nothing, yet it does not come back empty: a missing discipline
        // name is replaced by the default from the settings on loading.
        QCOMPARE(r->disziplin[1].listenkopf[LkDisziplinName], Settings.DisziplinDefaultNamen[1]);
        QCOMPARE(r->disziplin[0].freier_listenkopf, b->disziplin[0].freier_listenkopf);
        // A NULL id converted to a number becomes 0, so without a check for NULL the row (2, NULL,
        // 'z') would overwrite item 0 of discipline 2.
        QCOMPARE(r->disziplin[2].listenkopf[0], b->disziplin[2].listenkopf[0]);
        // Saving also clears the table of the stray rows, although the record itself never held
        // them.
        r->WriteData(CurrentBefehlsKontext());
        QCOMPARE(ScalarOn(f,
                          QStringLiteral("SELECT count(*) FROM tblListenkopf WHERE id IS NULL OR id>99 "
                                         "OR disziplin IS NULL OR disziplin NOT BETWEEN 0 AND 5"))
                     .toInt(),
                 0);
    }

    void seasonShift_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("saison");
        QTest::addColumn<int>("shift");
        // The shift is the record's season minus the one stored in the file: 2025 - 2024 = 1, so
        // 2010 becomes 2011 and 2012 becomes 2013. When either season is missing or 0 there is no
        // difference to work with and the years stay.
        QTest::newRow("one season on") << QVariant(2024) << 2025 << 1;
        QTest::newRow("two seasons back") << QVariant(2025) << 2023 << -2;
        QTest::newRow("same season") << QVariant(2025) << 2025 << 0;
        QTest::newRow("no stored season") << QVariant() << 2025 << 0;
        QTest::newRow("stored season 0") << QVariant(0) << 2025 << 0;
        QTest::newRow("record without season") << QVariant(2024) << 0 << 0;
    }
    void seasonShift()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, saison);
        QFETCH(int, shift);
        auto b = Stored(3, QStringLiteral("Saison"));
        DM1->CloseBewerb();
        ExecOn(b->datei, QStringLiteral("DELETE FROM tblKlasse"));
        ExecOn(b->datei,
               QStringLiteral("INSERT INTO tblKlasse (id, klname, bis_jahrgang) VALUES (1, 'a', 2010), (2, 'b', 2012), "
                              "(3, 'c', NULL)"));
        // The season in the file counts, not the 2026 the record was stored with: for 2024 in the
        // file and 2025 in the record the years move by +1, whereas starting from 2026 would give
        // -1.
        ExecOn(b->datei, QStringLiteral("UPDATE tblBewerb SET saison=?"), {stored});
        b->saison = qint16(saison);
        // The season stored meanwhile is asked about; this record's wins.
        m_env->answers().defaultAnswer = UserDialogs::Yes;
        b->WriteData(CurrentBefehlsKontext());
        // The class without a year must stay NULL in each case; a shift must not turn it into a
        // number.
        QCOMPARE(ColumnOn(b->datei, QStringLiteral("SELECT bis_jahrgang FROM tblKlasse ORDER BY id")),
                 (QStringList{QString::number(2010 + shift), QString::number(2012 + shift), QStringLiteral("NULL")}));
    }

    // A new file keeps the template's classes, moved to the record's season, except in the
    // schoolchildren and best-run types.
    void newFileClasses_data()
    {
        QTest::addColumn<int>("typ");
        QTest::addColumn<bool>("keeps");
        QTest::newRow("general, points") << 2 << true;
        QTest::newRow("general") << 3 << true;
        QTest::newRow("schoolchildren") << 4 << false;
        QTest::newRow("best run, points") << 6 << false;
        QTest::newRow("best run") << 7 << false;
    }
    void newFileClasses()
    {
        QFETCH(int, typ);
        QFETCH(bool, keeps);
        auto b = Filled(false, typ, QStringLiteral("Klassen"));
        // Two seasons after the template's, so 2010 and 2009 from initTestCase become 2012 and
        // 2011, and the open class keeps its NULL.
        b->saison = TemplateSaison + 2;
        b->WriteData(CurrentBefehlsKontext());
        const auto years = ColumnOn(b->datei, QStringLiteral("SELECT bis_jahrgang FROM tblKlasse ORDER BY id"));
        if (keeps)
            QCOMPARE(years, (QStringList{QStringLiteral("2012"), QStringLiteral("2011"), QStringLiteral("NULL")}));
        else
            QVERIFY(years.isEmpty());
        // The next save of the same record moves nothing.
        b->WriteData(CurrentBefehlsKontext());
        // After the first save the file holds the record's season, so the difference is 0. A shift
        // taken from the template's season again would add another two years.
        QCOMPARE(ColumnOn(b->datei, QStringLiteral("SELECT bis_jahrgang FROM tblKlasse ORDER BY id")), years);
    }

    // Updating rows that are not there must not pass for a save.
    void missingRowsFail_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("row");
        // An UPDATE that matches no row is not an error in SQL, so the save has to check for
        // itself that the row was there. The second column is the name the message gives to the
        // absent row.
        QTest::newRow("competition row") << "DELETE FROM tblBewerb"
                                         << "tblBewerb";
        QTest::newRow("discipline row") << "DELETE FROM tblDisziplin WHERE dtyp=3"
                                        << "tblDisziplin (dtyp=3)";
    }
    void missingRowsFail()
    {
        QFETCH(QString, damage);
        QFETCH(QString, row);
        auto b = Stored(2, QStringLiteral("Beschaedigt"));
        DM1->CloseBewerb();
        ExecOn(b->datei, damage);
        const QVariant oldItem =
            ScalarOn(b->datei, QStringLiteral("SELECT value FROM tblListenkopf WHERE disziplin=0 AND id=0"));
        // One existing item is changed and one new item added, so that both a leftover update and
        // a leftover insert of the failed save would show below.
        b->disziplin[0].listenkopf[0] = QStringLiteral("geändert");
        b->disziplin[0].listenkopf[1] = QStringLiteral("neu");

        // Both values go into one arg call, which replaces them in a single pass; a percent sign
        // with a digit in the path would otherwise be taken for a placeholder.
        const QString reason = QStringLiteral("In der Bewerbsdatei \"%1\" fehlt der Datensatz %2.").arg(b->datei, row);
        try {
            b->WriteData(CurrentBefehlsKontext());
            QFAIL("stored without its rows");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.message(), reason);
        }
        QCOMPARE(m_env->answers().messages.size(), 1);
        QCOMPARE(m_env->answers().messages[0].caption, QStringLiteral("DB-Fehler"));
        QCOMPARE(m_env->answers().messages[0].icon, UserDialogs::Icon::Error);
        QCOMPARE(m_env->answers().messages[0].text, kWriteBox + reason);
        QVERIFY(logText().contains(QStringLiteral("DB-Error (TBewerb.WriteData): ") + reason));
        QVERIFY(!logText().contains(QStringLiteral("(C=0)")));
        // The failed save must end its transaction before the exception leaves it, or the shared
        // connection would stay inside it and later writes would hang on its outcome.
        QVERIFY(!DbInTransaction(db()));
        // Nothing of the failed save remains.
        QCOMPARE(ScalarOn(b->datei, QStringLiteral("SELECT value FROM tblListenkopf WHERE disziplin=0 AND id=0")),
                 oldItem);
        QCOMPARE(
            ScalarOn(b->datei, QStringLiteral("SELECT count(*) FROM tblListenkopf WHERE disziplin=0 AND id=1")).toInt(),
            0);
        // The failure concerns the file, not the standing of the record: it was loaded before and
        // can be saved again without being treated as a new competition.
        QVERIFY(b->geladen);
        QVERIFY(!b->neu);
    }

    // A file whose type the program does not know, or that has no competition row, is not loaded.
    void badFileRefused_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason"); // %1: the file
        QTest::newRow("type 9") << "UPDATE tblBewerb SET typ=9"
                                << "Unbekannter Bewerbstyp \"9\" in der Bewerbsdatei \"%1\".";
        QTest::newRow("type 12") << "UPDATE tblBewerb SET typ=12"
                                 << "Unbekannter Bewerbstyp \"12\" in der Bewerbsdatei \"%1\".";
        // 264 - 256 = 8, so cut down to the quint8 of the record this would pass as a valid club
        // competition. The value has to be checked before it is narrowed.
        QTest::newRow("type 264") << "UPDATE tblBewerb SET typ=264"
                                  << "Unbekannter Bewerbstyp \"264\" in der Bewerbsdatei \"%1\".";
        QTest::newRow("negative type") << "UPDATE tblBewerb SET typ=-1"
                                       << "Unbekannter Bewerbstyp \"-1\" in der Bewerbsdatei \"%1\".";
        QTest::newRow("no competition row") << "DELETE FROM tblBewerb"
                                            << "In der Bewerbsdatei \"%1\" fehlt der Datensatz tblBewerb.";
    }
    void badFileRefused()
    {
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        // The record is a temporary and is gone after this line; just the path is kept, and what
        // follows works on the file alone.
        const QString path = Stored(8, QStringLiteral("Fremd"))->datei;
        DM1->CloseBewerb();
        ExecOn(path, damage);
        const QString text = reason.arg(path);
        try {
            TBewerb::CreateFromFile(path, CurrentBefehlsKontext());
            QFAIL("loaded");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.message(), text);
        }
        QCOMPARE(m_env->answers().texts(), QStringList{kReadBox + text});
        QVERIFY(logText().contains(QStringLiteral("DB-Error (TBewerb.RefreshData): ") + text));
    }

    // A damaged page fails the whole load: a record with part of its lists missing would print
    // half-empty headers, and one already loaded keeps what it had.
    void damagedPagesFailTheLoad_data()
    {
        QTest::addColumn<QStringList>("tables");
        QTest::addColumn<bool>("lastLeaf"); // else the root page
        // With the last page damaged, the earlier rows can still be read before the error comes.
        // This is the case in which a load that stored values as it went would leave a half-filled
        // record.
        QTest::newRow("list headers, last page") << QStringList{"tblListenkopf"} << true;
        QTest::newRow("disciplines") << QStringList{"tblDisziplin"} << false;
        QTest::newRow("both") << QStringList{"tblListenkopf", "tblDisziplin"} << true;
    }
    void damagedPagesFailTheLoad()
    {
        QFETCH(QStringList, tables);
        QFETCH(bool, lastLeaf);
        auto b = Filled(false, 2, QStringLiteral("Kaputt"));
        // Each item gets a fairly long text, so the table grows beyond a single page and has a
        // last leaf apart from its root. The row count below confirms that no item was skipped.
        for (TDisziplin &dz : b->disziplin)
            for (int id = 0; id < ListenkopfCount; ++id)
                dz.listenkopf[id] = QStringLiteral("Kopfzeile %1 mit etwas mehr Text, damit es Seiten werden").arg(id);
        b->WriteData(CurrentBefehlsKontext());
        QCOMPARE(ScalarOn(b->datei, QStringLiteral("SELECT count(*) FROM tblListenkopf")).toInt(),
                 DisziplinCount * ListenkopfCount);
        auto loaded = TBewerb::CreateCopy(*b);
        // These values differ from the file at the start, in the middle and at the end of the
        // record, so a load that overwrote even part of it before failing would be noticed.
        loaded->ort = QStringLiteral("Im Speicher");
        loaded->disziplin[3].durchgaenge = 3;
        loaded->disziplin[5].listenkopf[99] = QStringLiteral("Im Speicher");
        const auto before = TBewerb::CreateCopy(*loaded);
        // SQLite may answer from pages it has cached, so the connection is closed before the bytes
        // in the file are changed.
        DM1->CloseBewerb();
        for (const QString &t : tables)
            QVERIFY(DamageTablePage(b->datei, t, lastLeaf ? TDamagedPage::LastLeaf : TDamagedPage::Root) > 1);

        QVERIFY_THROWS_EXCEPTION(EDatabaseError, TBewerb::CreateFromFile(b->datei, CurrentBefehlsKontext()));
        // One failed load gives one message, also in the row where two tables are damaged.
        QCOMPARE(m_env->answers().texts().size(), 1);
        const QString text = m_env->answers().texts().constFirst();
        QVERIFY2(text.startsWith(kReadBox + QStringLiteral("Die Datei ist beschädigt")), qPrintable(text));
        QVERIFY(logText().contains(QStringLiteral("DB-Error (TBewerb.RefreshData): ")));

        // The same failure on a record that already holds data: new values may be taken over only
        // after the whole load has succeeded.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, loaded->RefreshData(CurrentBefehlsKontext()));
        QVERIFY(loaded->IsEqual(*before));
        QCOMPARE(loaded->ort, QStringLiteral("Im Speicher"));
        QCOMPARE(loaded->disziplin[5].listenkopf[99], QStringLiteral("Im Speicher"));
    }

    void badTypeNotWritten_data()
    {
        QTest::addColumn<int>("typ");
        QTest::newRow("9") << 9;
        QTest::newRow("12") << 12;
    }
    void badTypeNotWritten()
    {
        QFETCH(int, typ);
        TBewerb b(false, quint8(typ));
        b.bname = QStringLiteral("Typlos");
        // The path is set by hand because DefaultFileName gives none for an unknown type; without
        // it the save could fail for lack of a file name instead of for the type.
        b.datei = QDir(Settings.DataDir).filePath(QStringLiteral("RKB/Typlos.db"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, b.WriteData(CurrentBefehlsKontext()));
        QCOMPARE(
            m_env->answers().texts(),
            QStringList{
                kWriteBox
                + QStringLiteral("Unbekannter Bewerbstyp \"%1\" in der Bewerbsdatei \"%2\".").arg(typ).arg(b.datei)});
        QVERIFY(!QFileInfo::exists(b.datei));
        QVERIFY(b.neu);
    }

    // A new competition named like the open one must not replace the open one's file.
    void templateNotOverOpenCompetition()
    {
        makeCurrent(Stored(2, QStringLiteral("Kreis")));
        // No template contains this row, so it shows whether the open competition's file was
        // replaced by a copy of the template.
        DbExec(db(), QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname) VALUES (1, 'MEIER')"));
        const QByteArray before = ReadFile(Bewerb->datei);

        // Same type and name as the open competition, therefore the same default path, but a new
        // record whose first save would create the file.
        auto b = Filled(false, 2, QStringLiteral("Kreis"));
        try {
            b->WriteData(CurrentBefehlsKontext());
            QFAIL("replaced the open competition");
        } catch (const EFileError &e) {
            QCOMPARE(e.message(),
                     QStringLiteral("Die Datei \"%1\" gehört zum geöffneten Bewerb und kann nicht durch eine neue "
                                    "Bewerbsdatei ersetzt werden.")
                         .arg(Bewerb->datei));
        }
        QVERIFY(b->neu);
        // The comparison is byte for byte, and the query below adds that the shared connection is
        // still usable on this very file.
        QCOMPARE(ReadFile(Bewerb->datei), before);
        QCOMPARE(DM1->BewerbFile(), Bewerb->datei);
        QCOMPARE(DbScalar(db(), QStringLiteral("SELECT nachname FROM tblTeilnehmer")).toString(),
                 QStringLiteral("MEIER"));
    }

    // A file the user chose to replace stays as it was when no template can be copied.
    void missingTemplateKeepsTarget()
    {
        // This is the path DefaultFileName gives for type 0 and the name "Alt", so the save below
        // aims at exactly this file. The inner block closes it, which gets its content to disk
        // before then.
        const QString target = QDir(Settings.DataDir).filePath(QStringLiteral("FIS/Alt.db"));
        {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("alter Inhalt");
        }
        QVERIFY(QFile::remove(ProgramFile(TemplateFileName(0))));
        auto b = Filled(false, 0, QStringLiteral("Alt"));
        QVERIFY_THROWS_EXCEPTION(EFileError, b->WriteData(CurrentBefehlsKontext()));
        QCOMPARE(ReadFile(target), QByteArray("alter Inhalt"));
        QVERIFY(b->neu);
        QVERIFY(!b->geladen);
    }

    // A failed first save of another competition leaves the shared connection on the open one.
    void failedNewFileKeepsConnection()
    {
        makeCurrent(Stored(2, QStringLiteral("Offen")));
        // The template can still be copied but lacks a discipline row, so the save fails on the
        // record and not on the file. That is later than in missingTemplateKeepsTarget, after the
        // new file has come into play.
        ExecOn(ProgramFile(TemplateFileName(0)), QStringLiteral("DELETE FROM tblDisziplin WHERE dtyp=5"));

        auto b = Filled(false, 0, QStringLiteral("Neu"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, b->WriteData(CurrentBefehlsKontext()));
        QCOMPARE(m_env->answers().messages.size(), 1);
        QVERIFY(m_env->answers().messages[0].text.startsWith(kWriteBox));
        QVERIFY(b->neu);
        // Creating the new file needs the shared connection. After the failure it has to be back
        // on the open competition, or the next command would work on the wrong file.
        QCOMPARE(DM1->BewerbFile(), Bewerb->datei);
        QCOMPARE(DbScalar(db(), QStringLiteral("SELECT bname FROM tblBewerb")).toString(), QStringLiteral("Offen"));

        // A retry makes the file from the template again.
        ExecOn(ProgramFile(TemplateFileName(0)),
               QStringLiteral("INSERT INTO tblDisziplin (dtyp, aktiv, durchgaenge, finalisten) VALUES (5, 0, 1, 32)"));
        // The record is still marked as new, so this save starts from the mended template and does
        // not try to update what the failed one left.
        b->WriteData(CurrentBefehlsKontext());
        QVERIFY(!b->neu);
        QVERIFY(TBewerb::CreateFromFile(b->datei, CurrentBefehlsKontext())->IsEqual(*b));
    }

    // A new file appears only with its record: a failure on the way leaves no nameless file, and
    // a file the user chose to replace stays as it was.
    void failedNewFileLeavesNoFile_data()
    {
        QTest::addColumn<bool>("existed");
        QTest::newRow("no file before") << false;
        QTest::newRow("file replaced") << true;
    }
    void failedNewFileLeavesNoFile()
    {
        QFETCH(bool, existed);
        ExecOn(ProgramFile(TemplateFileName(8)), QStringLiteral("DELETE FROM tblDisziplin WHERE dtyp=5"));
        auto b = Filled(false, 8, QStringLiteral("Halb"));
        // Set before the save so that the test can put a file at that very place and look there
        // afterwards.
        b->datei = b->DefaultFileName();
        if (existed) {
            QFile f(b->datei);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("alter Inhalt");
        }
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, b->WriteData(CurrentBefehlsKontext()));
        if (existed)
            QCOMPARE(ReadFile(b->datei), QByteArray("alter Inhalt"));
        else
            QVERIFY(!QFileInfo::exists(b->datei));
        // The whole folder is listed, not just the target, so a half-made file left under another
        // name would be found too.
        QCOMPARE(QDir(QFileInfo(b->datei).absolutePath()).entryList(QDir::Files),
                 existed ? QStringList{QStringLiteral("Halb.db")} : QStringList{});
        // No competition was open before, so the connection has to end up without a file instead
        // of staying on the failed one.
        QVERIFY(DM1->BewerbFile().isEmpty());
        QVERIFY(b->neu);
    }

    // Without a name there is no file to make, and nothing is made beside the working directory.
    void namelessRecordMakesNoFile()
    {
        auto b = Filled(false, 8, QString());
        QVERIFY_THROWS_EXCEPTION(EFileError, b->WriteData(CurrentBefehlsKontext()));
        // With an empty path, a working name made by appending ".neu" would be just ".neu", a
        // relative path that lands in the working directory.
        QVERIFY(!QFileInfo::exists(QStringLiteral(".neu")));
        QVERIFY(b->neu);
    }

    // Loading goes to the record's own file, whatever file the shared connection has open.
    void loadsItsOwnFile()
    {
        const QString a = Stored(8, QStringLiteral("Erster"))->datei;
        const QString bPath = Stored(8, QStringLiteral("Zweiter"))->datei;
        // Storing the second competition left its file open. Opening the first one makes sure that
        // the load below really has to change files, which the last check confirms.
        DM1->OpenBewerb(a);
        auto r = TBewerb::CreateFromFile(bPath, CurrentBefehlsKontext());
        QCOMPARE(r->bname, QStringLiteral("Zweiter"));
        QCOMPARE(DM1->BewerbFile(), bPath);
    }

    // The name stored in the file wins over the file's name.
    void storedNameWins()
    {
        const QString path = Stored(8, QStringLiteral("Datei"))->datei;
        const QString copy = QDir(Settings.DataDir).filePath(QStringLiteral("VEREIN/Kopie.db"));
        // The file is closed before it is copied, so the copy does not depend on what an open
        // connection may still hold.
        DM1->CloseBewerb();
        CopyFileTo(path, copy);
        QCOMPARE(TBewerb::CreateFromFile(copy, CurrentBefehlsKontext())->bname, QStringLiteral("Datei"));
    }
};

// There is no GUI application object here, so no real dialog could appear; questions and errors go
// to the answers of the environment. The class with Q_OBJECT stands in a .cpp file, which is why
// the moc output is included after it.
QTEST_GUILESS_MAIN(TestBewerbDb)
#include "tst_bewerbdb.moc"
