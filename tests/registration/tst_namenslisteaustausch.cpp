// The name-list exchange file and the merge of a competition's participants: the bytes written,
// the round trip, the rules of an imported line, which person a line or participant lands on, and
// files that are no name list.
#include "platform/CodePage.h"
#include "platform/ZipArchive.h"
#include "registration/NamenslisteAustausch.h"
#include "registration/import/ImportProgress.h"

#include "TeilnehmerFixture.h"

#include <QDate>
#include <QTest>

namespace {

QSqlDatabase Stm() { return DM1->cxnStammdat(); }

void AddVerein(const QVariantList &values)
{
    DbExec(Stm(),
           QStringLiteral("INSERT INTO tblVerein (code, geschlecht, nachname, vorname, verein, nvg, jahrgang, punkte, "
                          "strasse, plz, ort) VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
           values);
}

QStringList Rows()
{
    return DumpRows(Stm(),
                    QStringLiteral("SELECT code, geschlecht, nachname, vorname, verein, nvg, jahrgang, punkte, "
                                   "strasse, plz, ort FROM tblVerein ORDER BY id"));
}

QString Lines(const QStringList &lines) { return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"); }

// Cancels at the given poll.
class TCancelAt : public TImportProgress {
public:
    explicit TCancelAt(int at) : m_at(at) { }
    void SetCaption(const QString &) override { }
    void SetRange(qint64) override { }
    void SetPosition(qint64) override { }
    bool Poll() override { return ++m_polls >= m_at; }

private:
    int m_at;
    int m_polls = 0;
};

QString MakeZip(const QString &path, const QList<std::pair<QString, QByteArray>> &members)
{
    Zip::TZipWriter w;
    if (!w.Open(path))
        return QString();
    for (const auto &[name, data] : members)
        w.AddData(name, data);
    return w.Commit() ? path : QString();
}

} // namespace

class TestNamenslisteAustausch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What another installation reads: the header, TABs, CR LF after every line, Windows-1252,
    // a birth year and points of NULL as "0" and "   0,00".
    void exportBytes()
    {
        TTeilnehmerFixture f(8);
        AddVerein({"A1", "W", "MÜLLER", "Anna", "SC Hochfeld", "OBB", 2005, 12.5, QVariant(), "83000", "Au"});
        AddVerein({QVariant(), "M", "BERG", "Jörg", QVariant(), QVariant(), QVariant(), QVariant(), "Weg 1", QVariant(),
                   QVariant()});
        const QByteArray bytes = NamenslisteText(LeseVereinsliste(Stm()));
        QCOMPARE(bytes,
                 QByteArray("code\tgeschlecht\tnachname\tvorname\tverein\tnvg\tjahrgang\tpunkte\tstrasse\tplz\tort\r\n"
                            "\tM\tBERG\tJ\xF6rg\t\t\t0\t   0,00\tWeg 1\t\t\r\n"
                            "A1\tW\tM\xDCLLER\tAnna\tSC Hochfeld\tOBB\t2005\t  12,50\t\t83000\tAu\r\n"));
    }

    // Export, then import into the same list and into a fresh one: no row is added, every person
    // comes back with its umlauts; NULL texts other than the code come back empty (the last column
    // stays NULL: a TAB at the very end of a line gives no value).
    void rundreise()
    {
        TTeilnehmerFixture f(8);
        AddVerein({"A1", "W", "MÜLLER", "Anna", "SC Hochfeld", "OBB", 2005, 12.5, "Straße 1", "83000", "Göß"});
        AddVerein({QVariant(), "M", "BERG", "Jörg", QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                   QVariant(), QVariant()});
        AddVerein({"C3", "M", "ÖZ", "Ömer", "TSV", "GER", 1990, 0.0, QVariant(), QVariant(), QVariant()});
        const QString zip = f.dir.file(QStringLiteral("TorvanaNamensliste.zip"));
        ExportNamensliste(Stm(), zip);

        QString text;
        QVERIFY(LeseNamenslisteZip(zip, text));
        TNoProgress none;
        TNamenslisteErgebnis r = ImportNamelistText(Stm(), text, none);
        QVERIFY(r.daten);
        QCOMPARE(r.uebernommen, 3);
        QCOMPARE(r.gesamt, 3);
        const QStringList expected = {
            QStringLiteral("A1|W|MÜLLER|Anna|SC Hochfeld|OBB|2005|12.5|Straße 1|83000|Göß"),
            QStringLiteral("NULL|M|BERG|Jörg|||0|0|||NULL"),
            QStringLiteral("C3|M|ÖZ|Ömer|TSV|GER|1990|0|||NULL"),
        };
        QCOMPARE(Rows(), expected);

        DbExec(Stm(), QStringLiteral("DELETE FROM tblVerein"));
        r = ImportNamelistText(Stm(), text, none);
        QCOMPARE(r.uebernommen, 3);
        QCOMPARE(DumpRows(Stm(), QStringLiteral("SELECT nachname, vorname, ort FROM tblVerein ORDER BY nachname")),
                 (QStringList{QStringLiteral("BERG|Jörg|NULL"), QStringLiteral("MÜLLER|Anna|Göß"),
                              QStringLiteral("ÖZ|Ömer|NULL")}));
    }

    // One file with every kind of line; the header in capitals, another order and quoted names.
    void zeilenregeln()
    {
        TTeilnehmerFixture f(8);
        AddVerein({"K1", "W", "KEIN", "Wechsel", "Alt", "GER", 1980, 5.0, QVariant(), QVariant(), QVariant()});
        const QString text = Lines({
            QStringLiteral("NACHNAME\t\"Vorname\"\tCode\tjahrgang\tpunkte\tid\tverein"),
            QStringLiteral("EINS\tEva\tE1\t2001\t1,5\t99\tSC"),    // the id is ignored
            QStringLiteral(""),                                    // skipped, counted
            QStringLiteral("ZWEI\tMax\tE2\t1999\t\t\tSC\tzuviel"), // one value too many
            QStringLiteral("DREI\tUte\tE3\t1998\tabc"),            // points no number
            QStringLiteral("VIER\tOtto\t\t1997\t\t\t"),            // empty points: 9999.99; no code
            QStringLiteral("FÜNF\tIda"),                           // only the names
            QStringLiteral("KEIN\tWechsel\tK1\t1980\t2.25\t\t\t"), // found by its code, club emptied
        });
        TNoProgress none;
        const TNamenslisteErgebnis r = ImportNamelistText(Stm(), text, none);
        QCOMPARE(r.gesamt, 7);
        QCOMPARE(r.uebernommen, 4);
        // Each refused line is named, whatever refused it.
        QCOMPARE(r.meldungen.erste,
                 (QStringList{QStringLiteral("Zeile 4: 8 Werte bei 7 Spaltennamen, Zeile nicht übernommen"),
                              QStringLiteral("Zeile 5: 'abc' ist kein gültiger Gleitkommawert")}));
        QCOMPARE(Rows(),
                 (QStringList{
                     QStringLiteral("K1|W|KEIN|Wechsel||GER|1980|2.25|NULL|NULL|NULL"),
                     QStringLiteral("E1|NULL|EINS|Eva|SC|NULL|2001|1.5|NULL|NULL|NULL"),
                     QStringLiteral("NULL|NULL|VIER|Otto|NULL|NULL|1997|9999.99|NULL|NULL|NULL"),
                     QStringLiteral("NULL|NULL|FÜNF|Ida|NULL|NULL|NULL|NULL|NULL|NULL|NULL"),
                 }));
    }

    // Values outside what the list holds refuse their line, each named in the closing message;
    // names and address too long for their column are cut and named too.
    void grenzen_data()
    {
        const int jahr = QDate::currentDate().year();
        QTest::addColumn<QString>("zeile");
        QTest::addColumn<QString>("meldung");
        QTest::addColumn<QString>("gespeichert"); // the row of the line, empty when refused
        QTest::newRow("Punkte negativ") << "B\tM\tZWEI\tMax\t\t1990\t-5"
                                        << "\"-5\" liegt nicht zwischen 0 und 9999,99"
                                        << "";
        QTest::newRow("Punkte riesig") << "B\tM\tZWEI\tMax\t\t1990\t1e300"
                                       << "\"1e+300\" liegt nicht zwischen 0 und 9999,99"
                                       << "";
        QTest::newRow("Nation zu lang") << "B\tM\tZWEI\tMax\t" + QString(5000, QLatin1Char('N')) + "\t1990\t1"
                                        << "Wert der Spalte \"nvg\" ist länger als 3 Zeichen"
                                        << "";
        QTest::newRow("Code zu lang") << "B123456789\tM\tZWEI\tMax\t\t1990\t1"
                                      << "Wert der Spalte \"code\" ist länger als 9 Zeichen"
                                      << "";
        QTest::newRow("Kategorie XYZ") << "B\tXYZ\tZWEI\tMax\t\t1990\t1"
                                       << "Wert der Spalte \"geschlecht\" ist länger als 1 Zeichen"
                                       << "";
        QTest::newRow("Jahrgang negativ") << "B\tM\tZWEI\tMax\t\t-77\t1"
                                          << QStringLiteral("\"-77\" liegt nicht zwischen 1900 und %1").arg(jahr) << "";
        QTest::newRow("Jahrgang künftig") << QStringLiteral("B\tM\tZWEI\tMax\t\t%1\t1").arg(jahr + 1)
                                          << QStringLiteral("liegt nicht zwischen 1900 und %1").arg(jahr) << "";
        QTest::newRow("Nachname riesig") << "B\tM\t" + QString(200000, QLatin1Char('Z')) + "\tMax\t\t1990\t1"
                                         << "Wert der Spalte \"nachname\" auf 80 Zeichen gekürzt"
                                         << "80|Max|1990|1";
    }
    void grenzen()
    {
        QFETCH(QString, zeile);
        QFETCH(QString, meldung);
        QFETCH(QString, gespeichert);
        TTeilnehmerFixture f(8);
        TNoProgress none;
        const TNamenslisteErgebnis r =
            ImportNamelistText(Stm(),
                               Lines({"code\tgeschlecht\tnachname\tvorname\tnvg\tjahrgang\tpunkte",
                                      "A\tW\tEINS\tEva\tGER\t2001\t1,5", zeile}),
                               none);
        QStringList rows = {QStringLiteral("4|Eva|2001|1.5")};
        if (!gespeichert.isEmpty())
            rows << gespeichert;
        QCOMPARE(
            DumpRows(Stm(),
                     QStringLiteral("SELECT length(nachname), vorname, jahrgang, punkte FROM tblVerein ORDER BY id")),
            rows);
        QCOMPARE(r.uebernommen, int(rows.size()));
        const QString text = NamenslisteMeldung(r);
        QVERIFY2(
            text.startsWith(QStringLiteral("Anzahl übernommener Datensätze: %1 von 2.\r\nZeile 3: ").arg(rows.size())),
            qPrintable(text));
        QVERIFY2(text.contains(meldung), qPrintable(text));
    }

    // A full disk ends the import or the merge at once and takes back everything of it: the list
    // is the old one, and the one message names the disk.
    void volleDatei_data()
    {
        QTest::addColumn<bool>("merge");
        QTest::newRow("Import") << false;
        QTest::newRow("Übernahme aus dem Bewerb") << true;
    }
    void volleDatei()
    {
        QFETCH(bool, merge);
        TTeilnehmerFixture f(8);
        AddVerein({"A1", "M", "HUBER", "Josef", "SC Alt", "GER", 1960, 3.0, QVariant(), QVariant(), QVariant()});
        QStringList lines{QStringLiteral("code\tnachname\tvorname\tverein")};
        lines << QStringLiteral("A1\tHUBER\tJosef\tSC Neu");
        f.exec(QStringLiteral("INSERT INTO tblTeilnehmer (id, code, nachname, vorname, verein) "
                              "VALUES (1, 'A1', 'HUBER', 'Josef', 'SC Neu')"));
        TDbTransaction fill(f.db());
        for (int i = 0; i < 3000; ++i) {
            lines << QStringLiteral("\tNAME%1\tVorname\tSkiclub mit einem langen Namen %1").arg(i);
            f.exec(QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, vorname, verein) VALUES (?,?,?,?)"),
                   {i + 2, QStringLiteral("NAME%1").arg(i), QStringLiteral("Vorname"),
                    QStringLiteral("Skiclub mit einem langen Namen %1").arg(i)});
        }
        fill.Commit();
        const QStringList before = Rows();
        const int pages = DbScalar(Stm(), QStringLiteral("PRAGMA page_count")).toInt();
        DbExec(Stm(), QStringLiteral("PRAGMA max_page_count=%1").arg(pages + 20));
        TNoProgress none;
        const TNamenslisteErgebnis r =
            merge ? MergeTeilnehmer(Stm(), f.db(), *f.bewerb, 0, none) : ImportNamelistText(Stm(), Lines(lines), none);
        DbExec(Stm(), QStringLiteral("PRAGMA max_page_count=1073741823"));
        QVERIFY(!DbInTransaction(Stm()));
        QCOMPARE(Rows(), before);
        QCOMPARE(r.uebernommen, 0);
        QVERIFY2(r.fehler.startsWith(QStringLiteral("Der Datenträger ist voll")), qPrintable(r.fehler));
        QCOMPARE(
            NamenslisteMeldung(r),
            QStringLiteral("Es wurde nichts übernommen: %1\r\nDie lokale Namensliste ist unverändert.").arg(r.fehler));

        // With room, the same run goes in whole.
        const TNamenslisteErgebnis ok =
            merge ? MergeTeilnehmer(Stm(), f.db(), *f.bewerb, 0, none) : ImportNamelistText(Stm(), Lines(lines), none);
        QCOMPARE(ok.uebernommen, 3001);
        QCOMPARE(DbScalar(Stm(), QStringLiteral("SELECT COUNT(*) FROM tblVerein")).toInt(), 3001);
        QCOMPARE(DbScalar(Stm(), QStringLiteral("SELECT verein FROM tblVerein WHERE code='A1'")).toString(),
                 QStringLiteral("SC Neu"));
    }

    // A header name is never SQL: a name that is no column makes its lines fail and leaves the
    // table as it was.
    void fremdeSpaltennamen()
    {
        TTeilnehmerFixture f(8);
        const QString text = Lines({
            QStringLiteral("nachname\tvorname\tpunkte=0,nachname"),
            QStringLiteral("EINS\tEva\t1"),
            QStringLiteral("ZWEI\tMax"),
        });
        TNoProgress none;
        const TNamenslisteErgebnis r = ImportNamelistText(Stm(), text, none);
        QCOMPARE(r.uebernommen, 1);
        QCOMPARE(DumpRows(Stm(), QStringLiteral("SELECT nachname, punkte FROM tblVerein")),
                 QStringList{QStringLiteral("ZWEI|NULL")});
        QCOMPARE(
            r.meldungen.erste,
            QStringList{QStringLiteral(
                "Zeile 2: Spalte \"punkte=0,nachname\" gibt es in der Namensliste nicht, Zeile nicht übernommen")});
    }

    // Which person a line lands on: the code first, then names and year, then names alone.
    void personFinden_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("nachname");
        QTest::addColumn<int>("jahrgang");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("fund");
        const int code = int(TPersonFund::Code), namenJahrgang = int(TPersonFund::NamenUndJahrgang),
                  namen = int(TPersonFund::NurNamen), keiner = int(TPersonFund::Keiner);
        // 1: C1 HUBER Josef 1960; 2: no code HUBER Josef 1990; 3: no code BERG Eva NULL.
        QTest::newRow("Code, Groß/klein egal") << "c1"
                                               << "ANDERS" << 1975 << 1 << code;
        QTest::newRow("Namen und Jahrgang") << ""
                                            << "HUBER" << 1990 << 2 << namenJahrgang;
        QTest::newRow("unbekannter Code, Namen und Jahrgang") << "X9"
                                                              << "HUBER" << 1960 << 1 << namenJahrgang;
        QTest::newRow("anderer Jahrgang: der erste der Namen") << ""
                                                               << "HUBER" << 2010 << 1 << namen;
        QTest::newRow("Datei ohne Jahrgang") << ""
                                             << "HUBER" << 0 << 1 << namen;
        QTest::newRow("Liste ohne Jahrgang") << ""
                                             << "BERG" << 1985 << 3 << namen;
        QTest::newRow("Liste und Datei ohne Jahrgang") << ""
                                                       << "BERG" << 0 << 3 << namenJahrgang;
        QTest::newRow("niemand") << ""
                                 << "NIEMAND" << 0 << 0 << keiner;
    }
    void personFinden()
    {
        QFETCH(QString, code);
        QFETCH(QString, nachname);
        QFETCH(int, jahrgang);
        QFETCH(int, expected);
        QFETCH(int, fund);
        TTeilnehmerFixture f(8);
        AddVerein({"C1", "M", "HUBER", "Josef", QVariant(), QVariant(), 1960, QVariant(), QVariant(), QVariant(),
                   QVariant()});
        AddVerein({QVariant(), "M", "HUBER", "Josef", QVariant(), QVariant(), 1990, QVariant(), QVariant(), QVariant(),
                   QVariant()});
        AddVerein({QVariant(), "W", "BERG", "Eva", QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                   QVariant(), QVariant()});
        const QString vorname = nachname == QLatin1String("BERG") ? QStringLiteral("Eva") : QStringLiteral("Josef");
        TPersonFund wie = TPersonFund::Code;
        QCOMPARE(FindPerson(Stm(), code, nachname, vorname, jahrgang, &wie), expected);
        QCOMPARE(int(wie), fund);
    }

    // A person without code given under another birth year is the listed one: he gets the file's
    // year, no second row appears, and the closing message counts him. Names and clubs arrive
    // without the blanks around them, and are found again by them.
    void namenAlleinFindenDiePerson()
    {
        TTeilnehmerFixture f(8);
        AddVerein({QVariant(), "M", "MÜLLER", "Jürgen", "SC Alt", QVariant(), 1985, QVariant(), QVariant(), QVariant(),
                   QVariant()});
        TNoProgress none;
        const TNamenslisteErgebnis r =
            ImportNamelistText(Stm(),
                               Lines({"nachname\tvorname\tjahrgang\tverein", "MÜLLER\tJürgen\t1986\t SC Neu ",
                                      " BERG \t Eva\t1990\t", "BERG\tEva\t1990\tSC Berg"}),
                               none);
        QCOMPARE(
            DumpRows(Stm(), QStringLiteral("SELECT nachname, vorname, jahrgang, verein FROM tblVerein ORDER BY id")),
            (QStringList{QStringLiteral("MÜLLER|Jürgen|1986|SC Neu"), QStringLiteral("BERG|Eva|1990|SC Berg")}));
        QCOMPARE(r.uebernommen, 3);
        QCOMPARE(r.nurNamen, 1);
        QCOMPARE(NamenslisteMeldung(r),
                 QStringLiteral("Anzahl übernommener Datensätze: 3 von 3.\r\n"
                                "Davon 1 nur am Namen erkannt und mit neuem Jahrgang gespeichert."));
    }

    // A list an editor saved as UTF-8, or a spreadsheet as "Unicode text" (UTF-16 with its mark),
    // keeps its letters; Windows-1252 stays what it was. Letters of a Windows-1250 PC are stored
    // as read, and the closing box says what they look like.
    void utf8Datei_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("hinweis"); // the word named, empty: nothing said
        const QString gruen = QStringLiteral("GRÜN|Jörg");
        QTest::newRow("UTF-8") << QByteArray("nachname\tvorname\r\nGR\xC3\x9CN\tJ\xC3\xB6rg\r\n") << gruen << "";
        QTest::newRow("UTF-8 mit BOM") << QByteArray("\xEF\xBB\xBFnachname\tvorname\r\nGR\xC3\x9CN\tJ\xC3\xB6rg\r\n")
                                       << gruen << "";
        QTest::newRow("Windows-1252") << QByteArray("nachname\tvorname\r\nGR\xDCN\tJ\xF6rg\r\n") << gruen << "";
        const QString unicode = QStringLiteral("nachname\tvorname\r\nŁUKASZEWSKI\tPaweł\r\n");
        QByteArray utf16le("\xFF\xFE");
        for (const QChar c : unicode)
            utf16le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        QTest::newRow("UTF-16") << utf16le << QStringLiteral("ŁUKASZEWSKI|Paweł") << "";
        QTest::newRow("Windows-1250") << CodePage::FromUnicode(unicode, CodePage::TEncoding::Windows1250)
                                      << QStringLiteral("£UKASZEWSKI|Pawe³")
                                      << "\"£UKASZEWSKI\" wäre dort \"ŁUKASZEWSKI\"";
    }
    void utf8Datei()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, stored);
        QFETCH(QString, hinweis);
        TTeilnehmerFixture f(8);
        const QString zip = MakeZip(f.dir.file(QStringLiteral("u.zip")), {{QStringLiteral("liste.txt"), bytes}});
        QString text, error, note;
        QVERIFY(LeseNamenslisteZip(zip, text, &error, &note));
        TNoProgress none;
        TNamenslisteErgebnis r = ImportNamelistText(Stm(), text, none);
        QCOMPARE(r.uebernommen, 1);
        QCOMPARE(DumpRows(Stm(), QStringLiteral("SELECT nachname, vorname FROM tblVerein")), QStringList{stored});
        r.hinweis = note;
        QCOMPARE(note.contains(QStringLiteral("Windows-1250")), !hinweis.isEmpty());
        QVERIFY2(note.contains(hinweis), qPrintable(note));
        QVERIFY(NamenslisteMeldung(r).contains(note));
    }

    // A DOS editor's end-of-file mark after the last line is no person, and no line of the count.
    void dosDateiende()
    {
        TTeilnehmerFixture f(8);
        TNoProgress none;
        const TNamenslisteErgebnis r =
            ImportNamelistText(Stm(), Lines({"code\tnachname\tvorname", "A1\tBERG\tEva", "\x1A"}), none);
        QCOMPARE(DumpRows(Stm(), QStringLiteral("SELECT code, nachname, vorname FROM tblVerein")),
                 QStringList{QStringLiteral("A1|BERG|Eva")});
        QCOMPARE(NamenslisteMeldung(r), QStringLiteral("Anzahl übernommener Datensätze: 1 von 1."));
    }

    // A cancel stops before the next line; what was stored stays.
    void abbrechen()
    {
        TTeilnehmerFixture f(8);
        TCancelAt cancel(3);
        const TNamenslisteErgebnis r =
            ImportNamelistText(Stm(), Lines({"nachname\tvorname", "A\ta", "B\tb", "C\tc", "D\td"}), cancel);
        QVERIFY(r.abgebrochen);
        QCOMPARE(r.uebernommen, 2);
        QCOMPARE(r.gesamt, 4);
        QCOMPARE(DbScalar(Stm(), QStringLiteral("SELECT COUNT(*) FROM tblVerein")).toInt(), 2);
    }

    // A list saved by a spreadsheet as text with TABs: its quotes go, doubled quotes inside become
    // one, quoted points read as points; a value whose quotes do not close is kept as written.
    void tabellenkalkulation()
    {
        TTeilnehmerFixture f(8);
        const QString text = Lines({
            QStringLiteral("\"code\"\t\"nachname\"\t\"vorname\"\t\"verein\"\t\"jahrgang\"\t\"punkte\""),
            QStringLiteral("\"Q1\"\t\"HUBER\"\t\"Eva\"\t\"SC \"\"Alpen\"\", Tal\"\t\"1991\"\t\"12,50\""),
            QStringLiteral("\t\"MAIER\"\t\"Hans\"\t\"SC Alpen\t1990\t"),
        });
        TNoProgress none;
        const TNamenslisteErgebnis r = ImportNamelistText(Stm(), text, none);
        QCOMPARE(r.uebernommen, 2);
        QCOMPARE(r.meldungen.anzahl, 0);
        QCOMPARE(DumpRows(Stm(),
                          QStringLiteral("SELECT code, nachname, vorname, verein, jahrgang, punkte "
                                         "FROM tblVerein ORDER BY id")),
                 (QStringList{QStringLiteral("Q1|HUBER|Eva|SC \"Alpen\", Tal|1991|12.5"),
                              QStringLiteral("NULL|MAIER|Hans|\"SC Alpen|1990|NULL")}));
        // The same list once more finds both again.
        QCOMPARE(ImportNamelistText(Stm(), text, none).uebernommen, 2);
        QCOMPARE(DbScalar(Stm(), QStringLiteral("SELECT COUNT(*) FROM tblVerein")).toInt(), 2);
    }

    // Files that are no name list: nothing is written and the caller can say so, naming the
    // separator when the header uses another than TAB.
    void keineNamensliste_data()
    {
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("message");
        const QString keine = QStringLiteral("Es wurden keine geeigneten Daten zum Importieren gefunden.");
        auto getrennt = [](const char *sep) {
            return QStringLiteral("Die Spalten der Datei sind durch \"%1\" getrennt; eine Namensliste muss sie durch "
                                  "Tabulatoren trennen.\r\nBitte die Datei als Text (Tabstopp-getrennt) speichern.")
                .arg(QLatin1String(sep));
        };
        QTest::newRow("kein .txt") << QByteArray("liste.csv") << QByteArray("nachname\tvorname\r\nA\ta\r\n") << false
                                   << QString();
        QTest::newRow("leeres .txt") << QByteArray("LISTE.TXT") << QByteArray() << true << keine;
        QTest::newRow("anderes Format") << QByteArray("a.txt") << QByteArray("Stnr;Name;Zeit\r\n1;A;1:00\r\n") << true
                                        << keine;
        QTest::newRow("binär") << QByteArray("a.txt") << QByteArray("\x00\x01\xFF\xFE\x00\r\n\x00", 8) << true << keine;
        QTest::newRow("Semikolon, gequotet")
            << QByteArray("a.txt") << QByteArray("\"Code\";\"Nachname\";\"Vorname\"\r\n\"A1\";\"HUBER\";\"Eva\"\r\n")
            << true << getrennt(";");
        QTest::newRow("Komma") << QByteArray("a.txt") << QByteArray("Vorname,Nachname\r\nEva,HUBER\r\n") << true
                               << getrennt(",");
    }
    void keineNamensliste()
    {
        QFETCH(QByteArray, member);
        QFETCH(QByteArray, content);
        QFETCH(bool, readable);
        QFETCH(QString, message);
        TTeilnehmerFixture f(8);
        const QString zip = MakeZip(f.dir.file(QStringLiteral("x.zip")), {{QString::fromLatin1(member), content}});
        QVERIFY(!zip.isEmpty());
        QString text, error;
        QCOMPARE(LeseNamenslisteZip(zip, text, &error), readable);
        QVERIFY(error.isEmpty());
        if (readable) {
            TNoProgress none;
            const TNamenslisteErgebnis r = ImportNamelistText(Stm(), text, none);
            QVERIFY(!r.daten);
            QCOMPARE(NamenslisteOhneDatenMeldung(r), message);
        }
        QCOMPARE(DbScalar(Stm(), QStringLiteral("SELECT COUNT(*) FROM tblVerein")).toInt(), 0);
    }

    void keinZip()
    {
        TTeilnehmerFixture f(8);
        const QString path = f.dir.file(QStringLiteral("kein.zip"));
        QVERIFY(WriteFile(path, QByteArray("nachname\tvorname\r\n")));
        QString text, error;
        QVERIFY(!LeseNamenslisteZip(path, text, &error));
        QVERIFY(!error.isEmpty());
    }

    // The merge adds the new participants and updates the listed ones without a second row;
    // missing values never blank the list's, year and points always follow the competition.
    void mergeTeilnehmer()
    {
        TTeilnehmerFixture f(8);
        AddVerein({"A1", "M", "HUBER", "Josef", "SC Alt", "GER", 1960, 3.0, "Weg 1", QVariant(), QVariant()});
        AddVerein(
            {QVariant(), "W", "BERG", "Eva", "SC Berg", QVariant(), 1990, 7.0, QVariant(), QVariant(), QVariant()});
        f.exec(QStringLiteral("INSERT INTO tblTeilnehmer (id, code, sex, nachname, vorname, verein, nation, jahrgang, "
                              "pktedh, pktegs, pktesc, dhaktiv) VALUES "
                              "(1, 'A1', 'M', 'HUBER', 'Josef', 'SC Neu', NULL, NULL, 11.5, 22.5, 33.5, 1),"
                              "(2, NULL, 'W', 'BERG', 'Eva', NULL, 'OBB', 1990, NULL, 1, 2, 0),"
                              "(3, 'N3', 'W', 'NEU', 'Nina', 'SC Neu', 'GER', 2010, 4.25, 5, 6, 1)"));
        f.bewerb->typ = 8;
        TNoProgress none;
        TNamenslisteErgebnis r = MergeTeilnehmer(Stm(), f.db(), *f.bewerb, 0, none);
        QCOMPARE(r.uebernommen, 3);
        QCOMPARE(r.gesamt, 3);
        QCOMPARE(Rows(),
                 (QStringList{
                     QStringLiteral("A1|M|HUBER|Josef|SC Neu|GER|0|11.5|Weg 1|NULL|NULL"),
                     QStringLiteral("NULL|W|BERG|Eva|SC Berg|OBB|1990|0|NULL|NULL|NULL"),
                     QStringLiteral("N3|W|NEU|Nina|SC Neu|GER|2010|4.25|NULL|NULL|NULL"),
                 }));
        // Again, from another discipline and then as a super-combination: still three persons.
        r = MergeTeilnehmer(Stm(), f.db(), *f.bewerb, 2, none);
        QCOMPARE(DumpRows(Stm(), QStringLiteral("SELECT punkte FROM tblVerein ORDER BY id")),
                 (QStringList{QStringLiteral("22.5"), QStringLiteral("1"), QStringLiteral("5")}));
        QCOMPARE(NamenslisteMeldung(r), QStringLiteral("Anzahl übernommener Datensätze: 3 von 3."));
        f.bewerb->supercombi = true;
        r = MergeTeilnehmer(Stm(), f.db(), *f.bewerb, 2, none);
        QCOMPARE(DumpRows(Stm(), QStringLiteral("SELECT punkte FROM tblVerein ORDER BY id")),
                 (QStringList{QStringLiteral("33.5"), QStringLiteral("2"), QStringLiteral("6")}));
    }
};

QTEST_MAIN(TestNamenslisteAustausch)
#include "tst_namenslisteaustausch.moc"
