/*
 * Runs the import of a DOS-Lindra participant file against a database set up anew in each test and
 * compares the resulting rows, messages and log. The tests build a dBase file in memory from
 * kFields and Record(), write it into the fixture's directory and hand its path to
 * ImportDOSLindraFile() with 2024 as the year of reference. An import either replaces the old
 * participants or, when it is refused, declined, cancelled or out of space, leaves them as they
 * were. The scripted answers of the fixture stand in for the user and collect the texts shown.
 */
#include "registration/import/ImportDOSLindraUnit.h"

#include "core/ResourceStrings.h"
#include "platform/CodePage.h"

#include "DbPageLimit.h"
#include "TeilnehmerFixture.h"

#include <QTest>

namespace {

// Name, type, width and decimals of each column. The order is binding: Record() and the records
// written out by hand give their twelve values in it, and unreadableFileChangesNothing_data()
// removes SEX by its index 3.
const QList<DbfField> kFields{{"TCO", 'C', 8, 0},  {"NNA", 'C', 25, 0}, {"VNA", 'C', 20, 0}, {"SEX", 'C', 2, 0},
                              {"VER", 'C', 30, 0}, {"NAT", 'C', 3, 0},  {"GEB", 'N', 4, 0},  {"ASTN", 'N', 4, 0},
                              {"GSTN", 'N', 4, 0}, {"RSTN", 'N', 4, 0}, {"SSTN", 'N', 4, 0}, {"LSTN", 'N', 4, 0}};

QByteArray Cp850(const QString &s) { return CodePage::FromUnicode(s, CodePage::TEncoding::CP850); }

// Builds one record in the order of kFields. Code, first name, club and nation are constant, and
// GSTN, RSTN and SSTN stay blank, so a test names just the values it is about.
QList<QByteArray> Record(const QByteArray &nna, const QByteArray &sex, const QByteArray &geb,
                         const QByteArray &astn = "", const QByteArray &lstn = "")
{
    return {"A1", nna, "Vorname", sex, "SC Test", "GER", geb, astn, "", "", "", lstn};
}

// Cancels once the bar has reached `at`.
class CancelAt : public TImportProgress {
public:
    explicit CancelAt(qint64 at) : m_at(at) { }
    void SetCaption(const QString &text) override { caption = text; }
    void SetRange(qint64) override { }
    void SetPosition(qint64 p) override { m_pos = p; }
    // Polling compares with the last position reported: CancelAt(1) lets the import run at
    // position 0 and stops it once 1 has been set. A limit of 0 or less never cancels.
    bool Poll() override { return m_at > 0 && m_pos >= m_at; }
    QString caption;

private:
    qint64 m_at;
    qint64 m_pos = 0;
};

// The expected strings list their values in this column order, joined by '|'. Sorting by id makes
// the comparison independent of the order in which rows are stored.
const QString kParticipants = QStringLiteral(
    "SELECT id, code, nachname, vorname, sex, verein, nation, jahrgang, klasse, startnrdh, startnrsg, startnrgs, "
    "startnrsl, startnrks, startnrps, pktedh, pktesc, dhaktiv, sgaktiv, gsaktiv, slaktiv, ksaktiv, psaktiv "
    "FROM tblTeilnehmer ORDER BY id");

} // namespace

class TestImportDOSLindra : public QObject {
    Q_OBJECT

    QString writeDbf(TTeilnehmerFixture &f, const QList<QList<QByteArray>> &records, uchar language = 0,
                     const QList<DbfField> &fields = kFields)
    {
        // The name matters: unreadableFileChangesNothing() writes the same name and expects it in
        // the message. A second call in one test overwrites the first file.
        const QString path = f.dir.file(QStringLiteral("TEILN.DBF"));
        WriteFile(path, MakeDbf(fields, records, language));
        return path;
    }

private Q_SLOTS:
    // One record per row: the category letter and the birth year as the Part maps them.
    void recordMapping_data()
    {
        // The letter is taken from the second character, so "1W" gives W and "2H" gives H, while a
        // lone "W" and the unknown letter in "1X" give NULL. Two-digit years are resolved against
        // 2024: 15 becomes 2015 and 0 becomes 2000, but 24 becomes 1924 and 85 becomes 1985.
        QTest::addColumn<QByteArray>("sex");
        QTest::addColumn<QByteArray>("geb");
        QTest::addColumn<bool>("jahrgangAktiv");
        QTest::addColumn<QString>("expectSex");
        QTest::addColumn<QString>("expectJahrgang");
        QTest::newRow("1W, 85") << QByteArray("1W") << QByteArray("85") << true << "W"
                                << "1985";
        QTest::newRow("W alone, 15") << QByteArray("W") << QByteArray("15") << true << "NULL"
                                     << "2015";
        QTest::newRow("1X, 0 is 2000") << QByteArray("1X") << QByteArray("0") << true << "NULL"
                                       << "2000";
        QTest::newRow("2H, year 24 is last century") << QByteArray("2H") << QByteArray("24") << true << "H"
                                                     << "1924";
        QTest::newRow("blank year") << QByteArray("1M") << QByteArray("") << true << "M"
                                    << "NULL";
        QTest::newRow("birth year off") << QByteArray("1D") << QByteArray("85") << false << "D"
                                        << "NULL";
    }
    void recordMapping()
    {
        QFETCH(QByteArray, sex);
        QFETCH(QByteArray, geb);
        QFETCH(bool, jahrgangAktiv);
        QFETCH(QString, expectSex);
        QFETCH(QString, expectJahrgang);
        TTeilnehmerFixture f(8);
        // With the birth year switched off the column has to stay NULL although the record carries
        // 85.
        f.bewerb->jahrgang_aktiv = jahrgangAktiv;
        const QString path = writeDbf(f, {Record("MEIER", sex, geb)});
        ImportDOSLindraFile(path, nullptr, 2024);
        QCOMPARE(f.rows(QStringLiteral("SELECT sex, jahrgang FROM tblTeilnehmer")),
                 QStringList{expectSex + u'|' + expectJahrgang});
    }

    // The whole table of one file: texts in the DOS code page, start numbers with 0 as none,
    // points and take-part flags, a deleted record passed over, and a failing record that is
    // reported with its number and leaves a gap in the ids.
    void fileReplacesParticipants()
    {
        TTeilnehmerFixture f(8);
        // Ids 1 and 7 are taken beforehand, so the ids expected below also show that numbering
        // starts again at 1 once the old rows are gone.
        f.add(1, QStringLiteral("ALT"), QStringLiteral("Bisher"));
        f.add(7, QStringLiteral("ALT"), QStringLiteral("Sieben"));
        // Without category D in its table the record DAME cannot be stored, which makes it the
        // failing record in the middle of the file.
        f.exec(QStringLiteral("DELETE FROM tblKategorie WHERE kat='D'"));
        // The record led by "*" has one value more than there are fields; the star marks it as
        // deleted. It takes no number, so DAME counts as the second record although it is third in
        // the file, and DRITTE gets id 3.
        const QString path = writeDbf(f,
                                      {{"A123", Cp850(QStringLiteral("MÜLLER")), Cp850(QStringLiteral("Jürgen")), "1H",
                                        "SC Test", "GER", "85", "12", "0", "", "3", "7"},
                                       {"*", "GELÖSCHT", "X", "1W", "", "", "", "", "", "", "", ""},
                                       Record("DAME", "1D", "90"),
                                       Record("DRITTE", "1W", "", "0", "5")},
                                      0x00);
        ImportDOSLindraFile(path, nullptr, 2024);
        // ASTN, SSTN and LSTN arrive in startnrdh, startnrsl and startnrps: 12, 3 and 7 for the
        // first participant. The "0" in his GSTN and the "0" in DRITTE's ASTN become NULL. The
        // last six values are the take-part flags, set for the first four disciplines.
        QCOMPARE(
            f.rows(kParticipants),
            (QStringList{
                "1|A123|MÜLLER|Jürgen|H|SC Test|GER|1985|0|12|NULL|NULL|3|NULL|7|9999.99|9999.99|1|1|1|1|0|0",
                "3|A1|DRITTE|Vorname|W|SC Test|GER|NULL|0|NULL|NULL|NULL|NULL|NULL|5|9999.99|9999.99|1|1|1|1|0|0"}));
        const QStringList texts = f.answers.texts();
        // One box for the refused record and one closing box. The count is checked first, because
        // at() must not be called beyond the end of the list.
        QVERIFY2(texts.size() == 2, qPrintable(texts.join(u'\n')));
        QVERIFY2(texts.at(0).startsWith(QStringLiteral("DB-Fehler [ImportDOSLindra]: "))
                     && texts.at(0).endsWith(" (#2)"),
                 qPrintable(texts.at(0)));
        QCOMPARE(texts.at(1), QStringLiteral("2 Teilnehmer importiert."));
        QVERIFY(ReadFile(f.dir.file(QStringLiteral("LOGS/LOG01.txt"))).contains("DB-Error (ImportDOSLindra): "));
        QVERIFY(ReadFile(f.dir.file(QStringLiteral("LOGS/LOG01.txt"))).contains(", [#2]"));
    }

    // Switched-off fields are not taken and need not be in the file; with class evaluation on,
    // the class is looked up from category and birth year; texts are trimmed and cut to 249
    // characters.
    void competitionSwitches()
    {
        TTeilnehmerFixture f(8);
        f.bewerb->code_aktiv = f.bewerb->verein_aktiv = f.bewerb->nation_aktiv = false;
        f.bewerb->klassenwertung = true;
        const int herren = f.addKlasse(QStringLiteral("Herren"), QStringLiteral("H"), 2010);
        const int offen = f.addKlasse(QStringLiteral("Alle"));
        // TCO, VER and NAT are absent, matching the three switches set to false above. The year
        // and the start numbers are character columns here, so their digits must be accepted as
        // text too.
        const QList<DbfField> fields{{"NNA", 'C', 254, 0}, {"VNA", 'C', 20, 0}, {"SEX", 'C', 2, 0},
                                     {"GEB", 'C', 4, 0},   {"ASTN", 'C', 4, 0}, {"GSTN", 'C', 4, 0},
                                     {"RSTN", 'C', 4, 0},  {"SSTN", 'C', 4, 0}, {"LSTN", 'C', 4, 0}};
        const QByteArray longName(254, 'L');
        const QString path = writeDbf(
            f,
            {{longName, "  Max", "1H", "85", "1", "", "", "", ""}, {" OHNE", "Kat", "??", "85", "2", "", "", "", ""}},
            0x02, fields);
        ImportDOSLindraFile(path, nullptr, 2024);
        // Names come without the blanks around them.
        QCOMPARE(f.rows(QStringLiteral("SELECT length(nachname), vorname, code, verein, nation, klasse, startnrdh "
                                       "FROM tblTeilnehmer ORDER BY id")),
                 (QStringList{QStringLiteral("249|Max|NULL|NULL|NULL|%1|1").arg(herren),
                              QStringLiteral("4|Kat|NULL|NULL|NULL|%1|2").arg(offen)}));
    }

    // An empty birth year is no year: the class without a year limit, not the one of 2000.
    void noBirthYearTakesClassWithoutLimit()
    {
        TTeilnehmerFixture f(8);
        f.bewerb->klassenwertung = true;
        const int jugend = f.addKlasse(QStringLiteral("Jugend"), QStringLiteral("H"), 2010);
        const int herren = f.addKlasse(QStringLiteral("Herren"), QStringLiteral("H"));
        // The two records differ in the birth year alone. A blank one stays NULL and leads to
        // Herren, whereas "00" is the year 2000 and leads to Jugend with its limit of 2010.
        ImportDOSLindraFile(writeDbf(f, {Record("OHNE", "1H", ""), Record("NULLNULL", "1H", "00")}), nullptr, 2024);
        QCOMPARE(
            f.rows(QStringLiteral("SELECT nachname, jahrgang, klasse FROM tblTeilnehmer ORDER BY id")),
            (QStringList{QStringLiteral("OHNE|NULL|%1").arg(herren), QStringLiteral("NULLNULL|2000|%1").arg(jugend)}));
    }

    // A file that cannot be read as the DOS program's changes nothing and says why.
    void unreadableFileChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QList<DbfField> noSex = kFields;
        noSex.removeAt(3);
        QTest::newRow("field missing") << MakeDbf(noSex, {{"A1", "X", "Y", "V", "GER", "85", "", "", "", "", ""}}, 0)
                                       << "Spalte \"SEX\" fehlt";
        QByteArray cut = MakeDbf(kFields, {Record("MEIER", "1W", "85"), Record("MAIER", "1W", "85")}, 0);
        // A record takes 113 bytes, the widths of 112 and the deletion mark, so 30 bytes less cut
        // into the second record while the header still counts two.
        cut.chop(30);
        QTest::newRow("cut short") << cut << "";
        QTest::newRow("not a dBase file") << QByteArray("Das ist Text.\r\n") << "";
    }
    void unreadableFileChangesNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        TTeilnehmerFixture f(8);
        f.add(1, QStringLiteral("ALT"), QStringLiteral("Bisher"));
        const QStringList before = DumpTable(f.db(), QStringLiteral("tblTeilnehmer"));
        const QString path = f.dir.file(QStringLiteral("TEILN.DBF"));
        WriteFile(path, bytes);
        ImportDOSLindraFile(path, nullptr, 2024);
        QCOMPARE(DumpTable(f.db(), QStringLiteral("tblTeilnehmer")), before);
        const QStringList texts = f.answers.texts();
        // A single message means that the refusal is not followed by a closing line with a count.
        QCOMPARE(texts.size(), 1);
        QVERIFY2(
            texts.at(0).startsWith(QStringLiteral("Die Datei \"TEILN.DBF\" ist keine DOS-Lindra-Teilnehmerdatei: ")),
            qPrintable(texts.at(0)));
        QVERIFY2(texts.at(0).contains(reason), qPrintable(texts.at(0)));
    }

    // A cancel undoes the deletion too; run times of the old participants go with them after
    // the user agreed, and stay with everything else when he did not.
    void cancelAndRunTimes()
    {
        // Three imports of the same file run one after the other on the same data, so each of the
        // first two must leave participants and run times exactly as found for the next to start
        // from.
        TTeilnehmerFixture f(8);
        f.add(1, QStringLiteral("ALT"), QStringLiteral("Bisher"));
        // A run time of participant 1 is what makes the import ask before it deletes anything.
        f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) "
                              "VALUES (1, 0, 1, 0, 0.0005)"));
        const QString path = writeDbf(f, {Record("NEU", "1W", "85"), Record("NEUER", "1M", "86")});
        const QStringList participants = DumpTable(f.db(), QStringLiteral("tblTeilnehmer"));
        const QStringList times = DumpTable(f.db(), QStringLiteral("tblZeit"));

        f.answers.messageAnswers = {UserDialogs::No};
        ImportDOSLindraFile(path, nullptr, 2024);
        QCOMPARE(DumpTable(f.db(), QStringLiteral("tblTeilnehmer")), participants);
        QCOMPARE(DumpTable(f.db(), QStringLiteral("tblZeit")), times);
        QVERIFY(f.answers.texts().value(0).contains(QStringLiteral("Laufzeiten")));

        f.answers.messageAnswers = {UserDialogs::Yes};
        // The user agrees this time, so the old rows are already being replaced when the bar
        // reaches 1; the cancel has to bring back both tables.
        CancelAt cancel(1);
        ImportDOSLindraFile(path, &cancel, 2024);
        QCOMPARE(cancel.caption, QStringLiteral("Import läuft (DOS-Lindra Teilnehmer) ..."));
        QCOMPARE(DumpTable(f.db(), QStringLiteral("tblTeilnehmer")), participants);
        QCOMPARE(DumpTable(f.db(), QStringLiteral("tblZeit")), times);

        f.answers.messageAnswers = {UserDialogs::Yes};
        ImportDOSLindraFile(path, nullptr, 2024);
        QCOMPARE(f.rows(QStringLiteral("SELECT id, nachname FROM tblTeilnehmer ORDER BY id")),
                 (QStringList{"1|NEU", "2|NEUER"}));
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit")).toInt(), 0);
    }

    // A full disk is no bad record: the import ends at the first one, says so once in German, and
    // the old participants stay whole; with room the same file goes in whole.
    void fullDiskKeepsTheOldParticipants()
    {
        TTeilnehmerFixture f(8);
        for (int id = 1; id <= 6; ++id)
            f.add(id, QStringLiteral("ALT%1").arg(id), QStringLiteral("Bisher"));
        QList<QList<QByteArray>> records;
        // 3000 records need far more room than the page limit below leaves, so the import runs out
        // of space partway and not at its start.
        for (int i = 0; i < 3000; ++i)
            records << Record("NACHNAME" + QByteArray::number(i), "1W", "85");
        const QString path = writeDbf(f, records);
        const QStringList before = DumpTable(f.db(), QStringLiteral("tblTeilnehmer"));
        {
            // The limit holds for this block alone. It has to end before the second import, which
            // needs the room.
            TDbPageLimit full(f.db(), 20);
            ImportDOSLindraFile(path, nullptr, 2024);
        }
        // An open transaction left behind would make the old rows look unchanged on this
        // connection and still block later work, so it is checked apart from the rows.
        QVERIFY(!DbInTransaction(f.db()));
        QCOMPARE(DumpTable(f.db(), QStringLiteral("tblTeilnehmer")), before);
        const QStringList texts = f.answers.texts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.at(0).startsWith(QStringLiteral("DB-Fehler [ImportDOSLindra]: Der Datenträger ist voll")),
                 qPrintable(texts.at(0)));

        // Clears the message of the failed run, so that the closing text can be compared as the
        // complete list.
        f.answers.messages.clear();
        ImportDOSLindraFile(path, nullptr, 2024);
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer")).toInt(), 3000);
        QCOMPARE(f.answers.texts(), QStringList{QStringLiteral("3000 Teilnehmer importiert.")});
    }
};

QTEST_MAIN(TestImportDOSLindra)
#include "tst_importdoslindra.moc"
