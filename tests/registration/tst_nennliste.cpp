// The entry-list exchange archive: writing it byte for byte as peers read it, and importing it
// into a competition of each kind.
#include "registration/import/ImportNennlisteUnit.h"
#include "registration/import/NennlisteUnit.h"
#include "TestSupport.h"

#include "core/ResourceStrings.h"
#include "core/Settings.h"
#include "core/ui/Main.h"
#include "core/ui/MainCommands.h"
#include "core/ui/SubsystemRegistrar.h"
#include "platform/CodePage.h"
#include "platform/ZipArchive.h"
#include "registration/NennlisteCommands.h"
#include "registration/RegistrationSubsystem.h"
#include "registration/import/ImportProgress.h"
#include "registration/import/ListFields.h"
#include "core/ui/SubsystemCommands.h"

#include "FakeHttpServer.h"
#include "TeilnehmerFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

namespace {

// Turns an expected text into the bytes an archive member holds. A letter Windows-1252 lacks comes
// out as a question mark, so a list that must keep such letters has to be packed with another
// encoding, as the tests on Windows-1250 and UTF-8 input do.
QByteArray Cp1252(const QString &s) { return CodePage::FromUnicode(s, CodePage::TEncoding::Windows1252); }

// The order of the names fixes the positions the tests use: code is 0, nvg 5, jg 6, punkte 7 and
// adr_ort 10. The rows built with L() give their values in this order, and the long ones have
// eleven, so a column added here would shift the meaning of those rows.
const QString kHeader =
    QStringLiteral("code\tnachname\tvorname\tgeschlecht\tverein\tnvg\tjg\tpunkte\tadr_str\tadr_plz\t"
                   "adr_ort");

// An archive holding the participant lines (header first) under the member name, CR LF after each.
QByteArray EntryZip(const QString &member, const QStringList &lines,
                    const QList<QPair<QString, QByteArray>> &before = {})
{
    QList<QPair<QString, QByteArray>> members = before;
    // The join puts CR LF between the lines only; the extra one closes the last line. A list
    // holding just kHeader therefore still becomes one finished line.
    members.append({member, Cp1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))});
    QByteArray zip;
    Zip::PackMembers(members, zip);
    return zip;
}

// Joins without quoting or escaping, so a value with a TAB in it would move all later columns of
// its row by one.
QString L(const QStringList &values) { return values.join(QLatin1Char('\t')); }

// A member of an archive by its position.
QByteArray Member(const QByteArray &zip, int index, QString *name = nullptr)
{
    // An archive that cannot be opened yields a marker text instead of stopping the test here, so
    // the comparison at the caller fails and shows what came back. In archives made by
    // CreateNennliste position 0 is the B_ member with the competition's data and position 1 the
    // T_ member with the riders.
    Zip::TZipReader reader;
    if (!reader.OpenData(zip))
        return QByteArray("<no archive>");
    QByteArray data;
    reader.Read(index, data);
    if (name)
        *name = reader.Name(index);
    return data;
}

// Cancels at the given poll (counted from 1).
class CancelAt : public TImportProgress {
public:
    // The import asks Poll() once before each participant line, which makes the poll number the
    // number of the line it stands before. With 3, the first two polls answer false and the third
    // true, so two lines are stored.
    explicit CancelAt(int poll) : m_cancelAt(poll) { }
    void SetCaption(const QString &) override { }
    void SetRange(qint64) override { }
    void SetPosition(qint64) override { }
    // The counter goes on after the limit is reached, so from that poll on the answer stays true
    // however often the import asks again.
    bool Poll() override { return ++m_polls >= m_cancelAt; }

private:
    int m_cancelAt;
    int m_polls = 0;
};

// Counts days from DayNumberEpoch() as a double, the form in which datum_startliste and the
// BIRTHDATE column of the FIS list take a date.
double Day(int y, int m, int d) { return double(DayNumberEpoch().daysTo(QDate(y, m, d))); }

} // namespace

// Qt Test runs the private slots in the order declared and first calls the slot of the same name
// ending in _data to get its rows. The class has no members; competitions live in fixtures local
// to a test. CurrentDiscipline, Settings, MainForm and DM1 are globals, though: tests that fill
// disziplin[0] or DzAbfahrt without setting CurrentDiscipline count on it being 0 at their start.
class TestNennliste : public QObject {
    Q_OBJECT
private slots:
    // writing
    void memberNamesAndHeadByType_data();
    void memberNamesAndHeadByType();
    void pointsAndFieldFormat_data();
    void pointsAndFieldFormat();
    void clubRaceGoldenBytes();
    void superCombiWritesCombinedPoints();
    void archiveNotWrittenLeavesFile();
    void senderClubFromHeaderOrSettings_data();
    void senderClubFromHeaderOrSettings();
    void unencodableNamesAreNamed();

    // choosing the member
    void memberChoice_data();
    void memberChoice();
    void headerColumns();

    // importing
    void roundTripLosesNobodyAndAddsNobody();
    void roundTripIntoFreshClubRace_data();
    void roundTripIntoFreshClubRace();
    void fisMatchesByCodeThenNamesAndSkips();
    void lettersOfAnotherCodePageAreNamed();
    void fisReimportFindsParticipantByListCode();
    void listOrderDecidesBetweenEqualEntries_data();
    void listOrderDecidesBetweenEqualEntries();
    void associationTypesSkipAndTakeNation_data();
    void associationTypesSkipAndTakeNation();
    void clubTakenUnderClubSwitch_data();
    void clubTakenUnderClubSwitch();
    void existingParticipantKeepsAndLoses();
    void correctedRiderIsFoundByCode_data();
    void correctedRiderIsFoundByCode();
    void codeOfAnEarlierLineIsNotTakenTwice();
    void clubListsWithOverlappingNumbers();
    void codeFindsOnlyWhomTheLineMayMean_data();
    void codeFindsOnlyWhomTheLineMayMean();
    void listCodeNamesOnlyItsPerson();
    void lettersLostToQuestionMarksStay();
    void questionMarkReplacesNoLetter_data();
    void questionMarkReplacesNoLetter();
    void handChosenClassStays_data();
    void handChosenClassStays();
    void noBirthYearTakesClassWithoutLimit();
    void implausibleValuesAreRefusedAndNamed_data();
    void implausibleValuesAreRefusedAndNamed();
    void failedCommitReportsWhatWasKept();
    void fullDiskEndsImportCountingWhatWasKept();
    void badPointsEndImportKeepingEarlierLines();
    void failingLineIsLoggedAndSkipped();
    void cancelStopsBeforeNextLine();
    void badArchivesGiveMessages_data();
    void badArchivesGiveMessages();

    // the commands
    void commandsWriteAndImportThroughDialogs_data();
    void commandsWriteAndImportThroughDialogs();
    void commandProposalsStayInTheDataFolder();
    void onlineCommandsSendAndFetchTheArchive();
};

// --- writing ----------------------------------------------------------------------------------

void TestNennliste::memberNamesAndHeadByType_data()
{
    // The rows cover two rules at once. Types 0 and 1 cut the competition number to seven
    // characters, so GER0123.001 becomes GER0123 in both member names and in the head, while the
    // others keep it whole, even at eleven characters. The last head column is 2 for types 0 and
    // 1, 1 for types 3 and 6, and 0 for 8, 10 and 11.
    QTest::addColumn<int>("typ");
    QTest::addColumn<QString>("nummer");
    QTest::addColumn<QString>("kopf");
    QTest::addColumn<QString>("teilnehmer");
    QTest::addColumn<QString>("bewerbsnr");
    QTest::addColumn<QString>("bewerbstyp");

    QTest::newRow("FIS men, cut to seven") << 1 << "GER0123.001"
                                           << "B_GER0123.txt"
                                           << "T_GER0123.txt"
                                           << "GER0123"
                                           << "2";
    QTest::newRow("FIS ladies, short") << 0 << "1234"
                                       << "B_1234.txt"
                                       << "T_1234.txt"
                                       << "1234"
                                       << "2";
    QTest::newRow("association, whole") << 3 << "5012ABCD"
                                        << "B_5012ABCD.txt"
                                        << "T_5012ABCD.txt"
                                        << "5012ABCD"
                                        << "1";
    QTest::newRow("schoolchildren") << 6 << "5012ABCDEFG"
                                    << "B_5012ABCDEFG.txt"
                                    << "T_5012ABCDEFG.txt"
                                    << "5012ABCDEFG"
                                    << "1";
    QTest::newRow("club race") << 8 << "77"
                               << "B_77.txt"
                               << "T_77.txt"
                               << "77"
                               << "0";
    QTest::newRow("toboggan with points") << 10 << "R1"
                                          << "B_R1.txt"
                                          << "T_R1.txt"
                                          << "R1"
                                          << "0";
    QTest::newRow("toboggan without points") << 11 << "R2"
                                             << "B_R2.txt"
                                             << "T_R2.txt"
                                             << "R2"
                                             << "0";
}

void TestNennliste::memberNamesAndHeadByType()
{
    QFETCH(int, typ);
    QFETCH(QString, nummer);
    QFETCH(QString, kopf);
    QFETCH(QString, teilnehmer);
    QFETCH(QString, bewerbsnr);
    QFETCH(QString, bewerbstyp);

    TBewerb b(true, quint8(typ));
    // Discipline 2 is the giant slalom, which the head line below must show as GS.
    b.disziplin[2].bewerbsnummer = nummer;
    QCOMPARE(NennlisteKopfName(b, 2), kopf);
    QCOMPARE(NennlisteTeilnehmerName(b, 2), teilnehmer);
    // The head member has two lines: index 0 holds the column names and index 1 the values. The
    // sender passed is empty and the head is written all the same; it is CreateNennliste that
    // refuses to go on without a club.
    const QStringList line =
        QString::fromLatin1(WriteNennlisteKopf(b, 2, {})).split(QStringLiteral("\r\n")).at(1).split(QLatin1Char('\t'));
    // Fifteen values match the fifteen column names spelled out in clubRaceGoldenBytes. The sender
    // columns are empty here, and empty columns still have to keep their TABs.
    QCOMPARE(line.size(), 15);
    QCOMPARE(line.first(), bewerbsnr);
    QCOMPARE(line.at(2), QStringLiteral("GS"));
    QCOMPARE(line.last(), bewerbstyp);
}

void TestNennliste::pointsAndFieldFormat_data()
{
    QTest::addColumn<double>("points");
    QTest::addColumn<QString>("text");
    // Points are written with four digits, a point and two decimals, padded with zeros, so the
    // field is seven characters wide: 7.25 becomes 0007.25. The value 9999.99 is the one that
    // stands for no points.
    QTest::newRow("7.25") << 7.25 << "0007.25";
    QTest::newRow("12.5") << 12.5 << "0012.50";
    QTest::newRow("zero") << 0.0 << "0000.00";
    QTest::newRow("no points") << 9999.99 << "9999.99";
    QTest::newRow("just below no points") << 9999.984 << "9999.98";
    // What the reader refuses goes out as no points, so that the rider still arrives.
    QTest::newRow("five digits") << 10000.0 << "9999.99";
    // The range is judged after rounding to two decimals. 9999.996 would round to 10000.00, which
    // has five digits before the point, so it becomes 9999.99, while 9999.984 rounds down to
    // 9999.98 and stays a real value.
    QTest::newRow("rounds up beyond no points") << 9999.996 << "9999.99";
    QTest::newRow("negative") << -1.5 << "9999.99";
    // Rounding comes first here too: -0.001 rounds to zero and is written as a plain 0000.00
    // without a sign, whereas -1.5 stays negative and goes out as no points.
    QTest::newRow("negative that rounds to zero") << -0.001 << "0000.00";
}

void TestNennliste::pointsAndFieldFormat()
{
    QFETCH(double, points);
    QFETCH(QString, text);
    QCOMPARE(NennlistePunkte(points), text);
    // What is written reads back as a number the reader takes.
    double back = -99;
    // The start value of -99 lies outside the range for points, so a number left untouched by
    // ParseDecimal could not pass the next check.
    QVERIFY(ParseDecimal(text, back));
    // PunkteAusserhalb returns the text of a complaint; an empty text means the value lies within
    // the range the import takes.
    QCOMPARE(PunkteAusserhalb(back), QString());
    // Each TAB, CR and LF is replaced by one blank of its own, so the CR LF between Alpen and Team
    // leaves two blanks and the final line feed leaves one at the end. Nothing is trimmed or
    // merged at this level.
    QCOMPARE(NennlisteFeld(QStringLiteral("SC\tAlpen\r\nTeam\n")), QStringLiteral("SC Alpen  Team "));
}

void TestNennliste::clubRaceGoldenBytes()
{
    // The fixtures whose competition is written out pass true as second argument; those a list is
    // imported into leave it out.
    TTeilnehmerFixture f(8, true);
    TBewerb &b = *f.bewerb;
    b.ort = QStringLiteral("Beispielort");
    // With the club switch off the stored club of a rider is not written; the sender's club takes
    // its place. The riders below are stored with TSV Eigen, yet the expected lines show SC
    // Beispielort.
    b.verein_aktiv = false;
    CurrentDiscipline = DzSlalom;
    TDisziplin &dz = b.disziplin[DzSlalom];
    dz.bewerbsnummer = QStringLiteral("77");
    // Blanks at the start, a line break in the middle and a TAB at the end. The head must show
    // "Kreismeisterschaft Slalom": trimmed, and with a single blank for the CR LF, where
    // NennlisteFeld alone would give two.
    dz.bewerbsbezeichnung = QStringLiteral("  Kreismeisterschaft\r\nSlalom\t");
    dz.datum_startliste = Day(2009, 3, 1);
    // These go into header fields 3 to 8: name, street, postcode with town, telephone, fax and
    // mail. The empty fax has to appear as two TABs in a row. Field 2 is the club and is left
    // alone, because this test hands the sender to CreateNennliste directly.
    const QStringList kopf = {QStringLiteral("Max Muster"),
                              QStringLiteral("Hauptstr. 1"),
                              QStringLiteral("83000 Beispielort"),
                              QStringLiteral("08000 1234"),
                              QString(),
                              QStringLiteral("max@example.org")};
    for (int i = 0; i < kopf.size(); ++i)
        dz.listenkopf[size_t(3 + i)] = kopf.at(i);

    // Stores a rider with a fixed club, nation and address; only the values that matter for the
    // order, the year, the points and the selection vary. The active flag goes to slaktiv, the
    // column that decides whether a slalom list includes the rider.
    auto add = [&](int id, const QVariant &code, const QString &nach, const QString &vor, const QString &sex,
                   const QVariant &jg, const QVariant &pkte, bool aktiv) {
        f.exec(QStringLiteral("INSERT INTO tblTeilnehmer (id, code, nachname, vorname, sex, verein, nation, jahrgang, "
                              "pktesl, slaktiv, strasse, plz, ort) VALUES (?,?,?,?,?,'TSV Eigen','OBB',?,?,?,?,?,?)"),
               {id, code, nach, vor, sex, jg, pkte, aktiv ? 1 : 0, QStringLiteral("Hauptstr. 1"),
                QStringLiteral("83000"), QStringLiteral("Beispielort")});
    };
    add(1, QStringLiteral("V001"), QStringLiteral("MÜLLER"), QStringLiteral("Hans"), QStringLiteral("H"), 1985, 7.25,
        true);
    add(2, QVariant(), QStringLiteral("Azur"), QStringLiteral("Bert"), QStringLiteral("H"), 1990, 9999.99, true);
    // A NULL year is written as an empty field, but NULL points are written as 0000.00 and not as
    // 9999.99. Azur above has 9999.99 stored and keeps it, so the two cases stay apart in the
    // file.
    add(3, QVariant(), QStringLiteral("Ärger"), QStringLiteral("Anna"), QStringLiteral("D"), QVariant(), QVariant(),
        true);
    // Not active in the slalom, so Zeller must be missing from the body although the row is
    // otherwise complete.
    add(4, QVariant(), QStringLiteral("Zeller"), QStringLiteral("Zoe"), QStringLiteral("D"), 2001, 1.0, false);

    QByteArray zip;
    // The discipline and the sender are arguments of this overload and the archive comes back in
    // memory. The overload taking a path, used further down, finds both for itself from
    // CurrentDiscipline, the list header and the settings.
    QCOMPARE(CreateNennliste(f.db(), b, DzSlalom, {QStringLiteral("SC Beispielort"), QStringLiteral("12345")}, zip),
             TNennlisteCreate::Ok);
    QString name0, name1;
    const QByteArray head = Member(zip, 0, &name0);
    const QByteArray body = Member(zip, 1, &name1);
    QCOMPARE(name0, QStringLiteral("B_77.txt"));
    QCOMPARE(name1, QStringLiteral("T_77.txt"));
    QCOMPARE(head,
             QByteArray("bewerbsnr\tbewerbsbez\tdisziplin\tort\tnation\tdatum\tnenn_verein\tnenn_serialnr\t"
                        "nenn_name\tnenn_strasse\tnenn_plzort\tnenn_tel\tnenn_fax\tnenn_email\tbewerbstyp\r\n"
                        "77\tKreismeisterschaft Slalom\tSL\tBeispielort\tGER\t2009-03-01\tSC Beispielort\t12345\t"
                        "Max Muster\tHauptstr. 1\t83000 Beispielort\t08000 1234\t\tmax@example.org\t0\r\n"));
    // Ärger sorts among the A's, before Azur; the umlauts are single Windows-1252 bytes.
    QCOMPARE(body,
             QByteArray("code\tnachname\tvorname\tgeschlecht\tverein\tnvg\tjg\tpunkte\tadr_str\tadr_plz\t"
                        "adr_ort\r\n"
                        "\t\xC4rger\tAnna\tD\tSC Beispielort\tOBB\t\t0000.00\tHauptstr. 1\t83000\tBeispielort\r\n"
                        "\tAzur\tBert\tH\tSC Beispielort\tOBB\t1990\t9999.99\tHauptstr. 1\t83000\tBeispielort\r\n"
                        "V001\tM\xDCLLER\tHans\tH\tSC Beispielort\tOBB\t1985\t0007.25\tHauptstr. 1\t83000\t"
                        "Beispielort\r\n"));

    // Without a start-list date the date is empty; with the club switch on, the own clubs, where
    // a TAB or line break would split the line.
    dz.datum_startliste = 0;
    b.verein_aktiv = true;
    // The club now holds both a TAB and a CR LF. It must arrive as "TSV Eigen  Alpen", with two
    // blanks for the CR LF, since participant fields are cleaned character by character.
    f.exec(QStringLiteral("UPDATE tblTeilnehmer SET verein=? WHERE id=1"), {QStringLiteral("TSV\tEigen\r\nAlpen")});
    QCOMPARE(CreateNennliste(f.db(), b, DzSlalom, {QStringLiteral("SC Absender"), QString()}, zip),
             TNennlisteCreate::Ok);
    // An empty serial number goes out as 0, while the missing date leaves its column empty.
    QVERIFY(Member(zip, 0).contains("\tGER\t\tSC Absender\t0\t"));
    const QByteArray own = Member(zip, 1);
    QVERIFY(own.contains("\tTSV Eigen\t"));
    QVERIFY(own.contains("\tTSV Eigen  Alpen\t"));
    QVERIFY(!own.contains("SC Absender"));
    // Header and three riders make four lines with ten TABs each, for eleven columns. A TAB or
    // line feed let through from the club would raise one of the two counts.
    QCOMPARE(own.count('\t'), 4 * 10);
    QCOMPARE(own.count('\n'), 4);
}

void TestNennliste::superCombiWritesCombinedPoints()
{
    TTeilnehmerFixture f(0, true);
    f.bewerb->disziplin[0].bewerbsnummer = QStringLiteral("GER0123.001");
    // The same downhill rider has 11 points for the downhill and 22.5 for the super combined.
    // Which of them is written depends on the supercombi flag alone; the discipline passed is 0
    // both times.
    f.exec(
        QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, dhaktiv, pktedh, pktesc) VALUES (1,'A',1,11,22.5)"));
    QByteArray zip;
    const TNennlisteAbsender absender{QStringLiteral("SC Tal"), QString()};
    f.bewerb->supercombi = true;
    QCOMPARE(CreateNennliste(f.db(), *f.bewerb, 0, absender, zip), TNennlisteCreate::Ok);
    QVERIFY(Member(zip, 1).contains("\t0022.50\t"));
    f.bewerb->supercombi = false;
    QCOMPARE(CreateNennliste(f.db(), *f.bewerb, 0, absender, zip), TNennlisteCreate::Ok);
    QVERIFY(Member(zip, 1).contains("\t0011.00\t"));
}

void TestNennliste::archiveNotWrittenLeavesFile()
{
    TTeilnehmerFixture f(8, true);
    f.bewerb->disziplin[1].bewerbsnummer = QStringLiteral("77");
    // The overload with a path takes the discipline from this global. The rider below is active in
    // discipline 0 but not in 1, so the list for discipline 1 has nobody on it.
    CurrentDiscipline = 1;
    f.exec(QStringLiteral("INSERT INTO tblTeilnehmer (id, nachname, dhaktiv, sgaktiv) VALUES (1,'A',1,0)"));
    const QString path = f.dir.file(QStringLiteral("77.zip"));
    // The file already exists with known content. After each refusal the content must still be
    // "old", so all the checks have to come before the file is opened for writing.
    QVERIFY(WriteFile(path, "old"));
    QVERIFY(!CreateNennliste(path));
    QCOMPARE(ReadFile(path), QByteArray("old"));
    QCOMPARE(f.answers.texts(), QStringList{LoadStr(Msg::KeineAktivenTeilnehmer)});

    // A number with a folder separator would give members no peer looks for.
    CurrentDiscipline = 0;
    // The answers collect over the whole test; without clearing, the count and the text below
    // would also take in the message of the refusal before.
    f.answers.messages.clear();
    f.bewerb->disziplin[0].bewerbsnummer = QStringLiteral("VM 1/2025");
    QVERIFY(!CreateNennliste(path));
    QCOMPARE(ReadFile(path), QByteArray("old"));
    QCOMPARE(f.answers.messages.size(), 1);
    QVERIFY(f.answers.messages.first().text.contains(QStringLiteral("\"VM 1/2025\" enthält")));

    // Without a sending club in the header or the settings nothing goes out, and the message
    // says where to set one.
    f.answers.messages.clear();
    f.bewerb->disziplin[0].bewerbsnummer = QStringLiteral("77");
    // Blanks alone count as no club. The club in the global Settings has to be emptied as well,
    // otherwise it would stand in and the archive would be written.
    f.bewerb->disziplin[0].listenkopf[2] = QStringLiteral("   ");
    Settings.NennVerein.clear();
    QVERIFY(!CreateNennliste(path));
    QCOMPARE(ReadFile(path), QByteArray("old"));
    QCOMPARE(f.answers.texts(), QStringList{LoadStr(Msg::NennlisteOhneVerein)});
    QVERIFY(LoadStr(Msg::NennlisteOhneVerein).contains(QStringLiteral("Listenkopf der Nennliste (Feld \"Verein\")")));

    f.bewerb->disziplin[0].listenkopf[2] = QStringLiteral("SC Tal");
    // The counterpart to the refusals: only the club is added, and the same call now replaces the
    // old file. Two line ends in the T_ member are the header and the one rider active in
    // discipline 0.
    QVERIFY(CreateNennliste(path));
    QCOMPARE(Member(ReadFile(path), 1).count("\r\n"), 2);
}

// The header's club wins; the settings' club stands in for an empty one.
void TestNennliste::senderClubFromHeaderOrSettings_data()
{
    QTest::addColumn<QString>("kopf");
    QTest::addColumn<QString>("einstellung");
    QTest::addColumn<QString>("verein"); // empty: refused
    QTest::newRow("header only") << "SC Kopf"
                                 << ""
                                 << "SC Kopf";
    // The blanks around the club in the header are cut off before it is used, and the club from
    // the settings is not looked at once the header has one.
    QTest::newRow("header over settings") << " SC Kopf "
                                          << "SC Ini"
                                          << "SC Kopf";
    QTest::newRow("settings stand in") << ""
                                       << "SC Ini"
                                       << "SC Ini";
    // Both sources hold only blanks, and after trimming nothing is left. The empty expectation
    // makes the test ask for the refusal KeinVerein.
    QTest::newRow("blanks are no club") << "  "
                                        << "  "
                                        << "";
}

void TestNennliste::senderClubFromHeaderOrSettings()
{
    QFETCH(QString, kopf);
    QFETCH(QString, einstellung);
    QFETCH(QString, verein);
    TTeilnehmerFixture f(8, true);
    f.bewerb->verein_aktiv = false;
    f.bewerb->disziplin[0].bewerbsnummer = QStringLiteral("77");
    f.bewerb->disziplin[0].listenkopf[2] = kopf;
    f.add(1, QStringLiteral("A"), QStringLiteral("a"), QVariant(), QString(), QStringLiteral("TSV Eigen"));
    // A local settings object is enough because NennlisteAbsender gets the settings as an
    // argument; the global Settings takes no part in this test.
    TSettings settings;
    settings.NennVerein = einstellung;
    settings.NennSerialNr = QStringLiteral("42");
    const TNennlisteAbsender absender = NennlisteAbsender(settings, *f.bewerb, 0);
    QCOMPARE(absender.serialnr, QStringLiteral("42"));
    QByteArray zip;
    const TNennlisteCreate result = CreateNennliste(f.db(), *f.bewerb, 0, absender, zip);
    if (verein.isEmpty()) {
        QCOMPARE(result, TNennlisteCreate::KeinVerein);
        // A refusal must leave the buffer empty, so that a caller who overlooks the result has
        // nothing to send.
        QVERIFY(zip.isEmpty());
        return;
    }
    QCOMPARE(result, TNennlisteCreate::Ok);
    // The serial number is included in the text searched for, so the club is matched in its own
    // column, right before the number, and not by chance somewhere else in the head.
    QVERIFY(Member(zip, 0).contains(Cp1252(QStringLiteral("\t") + verein + QStringLiteral("\t42\t"))));
    // The club switch is off, so the sender's club must also stand in the rider's line in place of
    // the stored TSV Eigen.
    QVERIFY(Member(zip, 1).contains(Cp1252(QStringLiteral("\t") + verein + QStringLiteral("\t"))));
}

// Names that lose letters in Windows-1252 are named before the archive goes out; the archive is
// still written.
void TestNennliste::unencodableNamesAreNamed()
{
    TTeilnehmerFixture f(8, true);
    f.bewerb->disziplin[0].bewerbsnummer = QStringLiteral("77");
    f.bewerb->disziplin[0].listenkopf[2] = QStringLiteral("SC Tal");
    f.add(1, QStringLiteral("DVOŘÁK"), QStringLiteral("Jiří"));
    // Both names of this rider fit into Windows-1252; only the club with its ň does not. One field
    // that loses a letter is enough to have the rider named, and he is named by surname and first
    // name, not by the club.
    f.add(2, QStringLiteral("MÜLLER"), QStringLiteral("Jörg"), QVariant(), QString(), QStringLiteral("TJ Plzeň"));
    f.add(3, QStringLiteral("BERG"), QStringLiteral("Eva"));
    QByteArray zip;
    QStringList fremd;
    // The last argument collects those affected without changing the result: the archive is still
    // made and the call still returns Ok. BERG has no such letter and must not turn up in the
    // list.
    QCOMPARE(CreateNennliste(f.db(), *f.bewerb, 0, {QStringLiteral("SC Tal"), QString()}, zip, nullptr, &fremd),
             TNennlisteCreate::Ok);
    QCOMPARE(fremd, (QStringList{QStringLiteral("DVOŘÁK Jiří"), QStringLiteral("MÜLLER Jörg")}));
    // Only the letter that is missing from the code page is replaced. Ř and ř become question
    // marks, while Á and í exist in Windows-1252 and stay as single bytes.
    QVERIFY(Member(zip, 1).contains("DVO?\xC1K\tJi?\xED"));

    // A contact name of the header counts too; the command says it all in one message.
    f.bewerb->disziplin[0].listenkopf[3] = QStringLiteral("Łukasz");
    QVERIFY(CreateNennlisteData(zip));
    QCOMPARE(f.answers.texts(),
             QStringList{QStringLiteral("Diese Einträge haben Zeichen außerhalb von Windows-1252; in der Datei steht "
                                        "dafür \"?\":\r\nListenkopf\r\nDVOŘÁK Jiří\r\nMÜLLER Jörg")});
    f.answers.messages.clear();
    f.bewerb->disziplin[0].listenkopf[3] = QStringLiteral("Max");
    // Removes the two riders who were named and leaves BERG. With a plain contact name nothing is
    // lost any more, and the command has to stay silent.
    f.exec(QStringLiteral("DELETE FROM tblTeilnehmer WHERE id<3"));
    QVERIFY(CreateNennlisteData(zip));
    QCOMPARE(f.answers.texts(), QStringList());
}

// --- choosing the member ----------------------------------------------------------------------

void TestNennliste::memberChoice_data()
{
    QTest::addColumn<int>("typ");
    QTest::addColumn<QString>("nummer");
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<int>("chosen");

    const QStringList fisSeven = {QStringLiteral("B_GER0123.txt"), QStringLiteral("T_GER0123.txt")};
    // The expected value is the position in the list of members, counted from 0. Here the B_
    // member comes first, so the participants are at 1.
    QTest::newRow("FIS seven-character member") << 1 << "GER0123.001" << fisSeven << 1;
    // A FIS number of more than seven characters is also accepted uncut, though the program's own
    // archives use the short form.
    QTest::newRow("FIS whole-number member") << 0 << "GER0123.001" << QStringList{"T_GER0123.001.txt"} << 0;
    QTest::newRow("club: number plus two characters") << 8 << "77" << QStringList{"B_77.txt", "T_770.txt"} << 1;
    // With number 77 the member T_771.txt already fits, because characters may follow the number.
    // The first fitting member wins, even though an exact T_77.txt comes after it.
    QTest::newRow("club: first fitting one") << 10 << "77" << QStringList{"T_771.txt", "T_77.txt"} << 0;
    QTest::newRow("participants first, other members")
        << 3 << "5012ABCD" << QStringList{"notes.txt", "T_5012ABCD.txt", "B_5012ABCD.txt"} << 1;
    QTest::newRow("case ignored") << 8 << "77" << QStringList{"t_77.TXT"} << 0;
    // Association lists need the whole number: 5012ABCE differs from 5012ABCD in the last
    // character only and must not be taken. The answer -1 means that no member fits.
    QTest::newRow("other competition") << 3 << "5012ABCD" << QStringList{"T_5012ABCE.txt"} << -1;
    QTest::newRow("head member only") << 8 << "77" << QStringList{"B_77.txt"} << -1;
}

void TestNennliste::memberChoice()
{
    QFETCH(int, typ);
    QFETCH(QString, nummer);
    QFETCH(QStringList, members);
    QFETCH(int, chosen);
    QCOMPARE(FindNennlisteMember(members, typ, nummer), chosen);
}

void TestNennliste::headerColumns()
{
    // The result holds for each known column its position in the line, or -1 when the header does
    // not name it. The import therefore does not depend on the order in which a peer writes the
    // columns.
    TNennlisteSpalten s = ReadNennlisteHeader(kHeader);
    QCOMPARE(s.code, 0);
    QCOMPARE(s.punkte, 7);
    QCOMPARE(s.adr_ort, 10);
    // Capitals, another order, unknown and missing names.
    s = ReadNennlisteHeader(u"NACHNAME\tFoo\tVorname\tJG");
    QCOMPARE(s.nachname, 0);
    QCOMPARE(s.vorname, 2);
    QCOMPARE(s.jg, 3);
    QCOMPARE(s.code, -1);
    QCOMPARE(s.punkte, -1);
    // An empty name keeps the positions; a blank splits, quotes group.
    s = ReadNennlisteHeader(u"\tcode nachname\t\"vor name\"\tjg");
    // The header starts with a TAB, so an empty name holds position 0 and code is at 1. The blank
    // after it separates just as a TAB does, which puts nachname at 2. The quoted "vor name" is a
    // single unknown name at 3, so vorname stays at -1 and jg is at 4.
    QCOMPARE(s.code, 1);
    QCOMPARE(s.nachname, 2);
    QCOMPARE(s.vorname, -1);
    QCOMPARE(s.jg, 4);
}

// --- importing --------------------------------------------------------------------------------

void TestNennliste::roundTripIntoFreshClubRace_data()
{
    QTest::addColumn<QByteArray>("prefix");
    QTest::newRow("bare archive") << QByteArray();
    // A reply from the server puts a status line before the bytes of the archive. The import has
    // to find the archive behind it, and the same list must then give the same result as the bare
    // file.
    QTest::newRow("online reply with status line") << QByteArray("[OK]\r\n");
}

// A list written by the program comes back whole: points the reader would refuse arrive as no
// points, and a second import, or a name cut to its field or written with blanks around it, adds
// nobody twice.
void TestNennliste::roundTripLosesNobodyAndAddsNobody()
{
    // Five letters more than the 75 that the surname column takes. The cut must also be made when
    // looking for the rider, or the second import would compare 80 letters with the stored 75 and
    // add the person again.
    const QString lang = QString(80, QLatin1Char('L'));
    QByteArray zip;
    {
        // The inner block ends the writing competition before the receiving one is set up, since
        // both work with the same globals. Only the bytes in zip are carried over.
        TTeilnehmerFixture f(8, true);
        f.bewerb->disziplin[DzAbfahrt].bewerbsnummer = QStringLiteral("77");
        f.exec(QStringLiteral("INSERT INTO tblTeilnehmer (id, code, nachname, vorname, sex, verein, jahrgang, "
                              "pktedh, dhaktiv) VALUES "
                              "(1,'V1','VIEL','Punkte','M','SC',1990,10000.5,1),"
                              "(2,'V2','MINUS','Punkte','M','SC',1990,-3,1),"
                              "(3,'V3','NORMAL','Punkte','M','SC',1990,12.5,1)"));
        QCOMPARE(CreateNennliste(f.db(), *f.bewerb, DzAbfahrt, {QStringLiteral("SC Tal"), QString()}, zip),
                 TNennlisteCreate::Ok);
    }
    TTeilnehmerFixture f(8);
    f.bewerb->disziplin[DzAbfahrt].bewerbsnummer = QStringLiteral("77");
    TNoProgress progress;
    QCOMPARE(ImportNennlisteData(zip, QStringLiteral("77.zip"), &progress).stored, 3);
    // The archive is sorted by surname, so MINUS gets the first id and VIEL the last, unlike the
    // ids in the source. The points 10000.5 and -3 have both become 9999.99, and no rider was
    // dropped because of them.
    QCOMPARE(f.rows(QStringLiteral("SELECT nachname, pktedh FROM tblTeilnehmer ORDER BY id")),
             (QStringList{"MINUS|9999.99", "NORMAL|12.5", "VIEL|9999.99"}));

    const QByteArray more = EntryZip(QStringLiteral("T_77.txt"),
                                     {kHeader, L({"", lang, "Hans", "M", "SC", "GER", "1990", "1", "", "", ""}),
                                      L({"", " BLANK ", " Eva ", "W", " SC Rand ", "GER", "1991", "2", "", "", ""})});
    // The first pass appends the two new riders, the second must find them again. The count of
    // stored lines is the same in both passes, because an update counts as stored too; only the
    // number of rows at the end tells whether somebody was added twice.
    for (int run = 0; run < 2; ++run) {
        QCOMPARE(ImportNennlisteData(more, QStringLiteral("77.zip"), &progress).stored, 2);
        QCOMPARE(ImportNennlisteData(zip, QStringLiteral("77.zip"), &progress).stored, 3);
    }
    QCOMPARE(f.rows(QStringLiteral("SELECT length(nachname), nachname, vorname, verein FROM tblTeilnehmer "
                                   "WHERE id > 3 ORDER BY id")),
             (QStringList{QStringLiteral("75|") + lang.left(75) + QStringLiteral("|Hans|SC"),
                          QStringLiteral("5|BLANK|Eva|SC Rand")}));
    // Three from the written archive and two from the second list; four imports in the loop have
    // not added to that.
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer")).toInt(), 5);
}

void TestNennliste::roundTripIntoFreshClubRace()
{
    QFETCH(QByteArray, prefix);
    // The same column list is used for the source and the target, so the rows can be compared as
    // text. The points column is that of the giant slalom, the discipline set in
    // CurrentDiscipline.
    const QString columns = QStringLiteral("code, nachname, vorname, sex, verein, nation, jahrgang, pktegs, strasse, "
                                           "plz, ort, gsaktiv, dhaktiv, zugewiesen");
    QStringList written;
    QByteArray zip;
    {
        TTeilnehmerFixture f(8, true);
        f.bewerb->disziplin[DzRiesenslalom].bewerbsnummer = QStringLiteral("77");
        CurrentDiscipline = DzRiesenslalom;
        // The riders differ in what is missing: code, year and points, club, or first name. Number
        // 4 is not active in the giant slalom and must not travel, which is why four are expected
        // and not five.
        f.exec(QStringLiteral("INSERT INTO tblTeilnehmer (id, code, nachname, vorname, sex, verein, nation, jahrgang, "
                              "pktegs, gsaktiv, strasse, plz, ort) VALUES "
                              "(1,'V1','MÜLLER','Jörg','H','SC Öd','BY',1985,12.5,1,'Hauptstraße 1','83000','Ödland'),"
                              "(2,NULL,'ÄRGER','Anna-Lena','D','SC Öd',NULL,NULL,NULL,1,NULL,NULL,NULL),"
                              "(3,'V3','Keller','Max','M',NULL,'BY',2001,9999.99,1,'Weg 2',NULL,'Au'),"
                              "(5,'V5','Ohne',NULL,'W',NULL,NULL,1999,NULL,1,NULL,NULL,NULL),"
                              "(4,'V4','Nicht','Dabei','M',NULL,NULL,2001,1,0,NULL,NULL,NULL)"));
        QCOMPARE(CreateNennliste(f.db(), *f.bewerb, DzRiesenslalom, {QStringLiteral("SC Tal"), QString()}, zip),
                 TNennlisteCreate::Ok);
        // Read from the source before its fixture ends; this is the measure for the target.
        // Sorting by surname puts ÄRGER first and Ohne last, at index 3, and the adjustments below
        // rely on that.
        written = f.rows(QStringLiteral("SELECT ") + columns
                         + QStringLiteral(" FROM tblTeilnehmer WHERE gsaktiv ORDER BY nachname"));
    }
    TTeilnehmerFixture f(8);
    f.bewerb->disziplin[DzRiesenslalom].bewerbsnummer = QStringLiteral("77");
    CurrentDiscipline = DzRiesenslalom;
    TNoProgress progress;
    TNennlisteImportResult r = ImportNennlisteData(prefix + zip, QStringLiteral("77.zip"), &progress);
    QVERIFY(r.completed);
    QCOMPARE(r.stored, 4);
    QCOMPARE(r.total, 4);
    QCOMPARE(f.answers.texts(), QStringList{QStringLiteral("Anzahl übernommener Datensätze: 4 von 4.")});
    // Everything comes back; a NULL year and NULL points come back as 0, which is how they were written.
    QStringList expected = written;
    // Checks the row before replacing it. If the order or the source data changed, the test would
    // stop here rather than adjust the wrong rider.
    QCOMPARE(expected.first(), QStringLiteral("NULL|ÄRGER|Anna-Lena|D|SC Öd|NULL|NULL|NULL|NULL|NULL|NULL|1|0|0"));
    expected.first() = QStringLiteral("NULL|ÄRGER|Anna-Lena|D|SC Öd|NULL|0|0|NULL|NULL|NULL|1|0|0");
    QCOMPARE(expected.at(3), QStringLiteral("V5|Ohne|NULL|W|NULL|NULL|1999|NULL|NULL|NULL|NULL|1|0|0"));
    expected[3] = QStringLiteral("V5|Ohne|NULL|W|NULL|NULL|1999|0|NULL|NULL|NULL|1|0|0");
    QCOMPARE(f.rows(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM tblTeilnehmer ORDER BY nachname")),
             expected);

    // The same file once more: everyone is found by code, names and year, also the one stored
    // without a first name; nobody is appended.
    f.answers.messages.clear();
    // An update counts as stored, so the number is again 4. The closing message gains its second
    // line, with new and updated riders apart, only when at least one existing rider was updated;
    // that is why the first import did not show it.
    r = ImportNennlisteData(prefix + zip, QStringLiteral("77.zip"), &progress);
    QCOMPARE(r.stored, 4);
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer")).toInt(), 4);
    QCOMPARE(f.answers.texts(),
             QStringList{QStringLiteral("Anzahl übernommener Datensätze: 4 von 4.\r\n"
                                        "Davon 0 neu angelegt und 4 bestehende Teilnehmer "
                                        "aktualisiert.")});
}

// An entry list written on a Windows-1250 PC: stored as read, and the closing box says what the
// letters look like.
void TestNennliste::lettersOfAnotherCodePageAreNamed()
{
    TTeilnehmerFixture f(8);
    f.bewerb->disziplin[DzRiesenslalom].bewerbsnummer = QStringLiteral("77");
    CurrentDiscipline = DzRiesenslalom;
    QByteArray zip;
    // Packed by hand, as EntryZip would encode in Windows-1252. In Windows-1250 Ř is the byte D8
    // and ř the byte F8, which Windows-1252 reads as Ø and ø; Á and í have the same byte in both.
    // So DVOŘÁK arrives as DVOØÁK.
    Zip::PackMembers({{QStringLiteral("T_77.txt"),
                       CodePage::FromUnicode(kHeader + QStringLiteral("\r\n")
                                                 + L({"", "DVOŘÁK", "Jiří", "M", "", "", "1990", "", "", "", ""})
                                                 + QStringLiteral("\r\n"),
                                             CodePage::TEncoding::Windows1250)}},
                     zip);
    TNoProgress progress;
    const TNennlisteImportResult r = ImportNennlisteData(zip, QStringLiteral("77.zip"), &progress);
    QCOMPARE(r.stored, 1);
    QCOMPARE(f.rows(QStringLiteral("SELECT nachname, vorname FROM tblTeilnehmer")),
             QStringList{QStringLiteral("DVOØÁK|Jiøí")});
    QCOMPARE(f.answers.texts(),
             QStringList{QStringLiteral(
                 "Anzahl übernommener Datensätze: 1 von 1.\r\nDie Sonderzeichen der Datei sehen nach der Codepage "
                 "Windows-1250 (Mitteleuropa) aus, gelesen wurde sie als Windows-1252: \"DVOØÁK\" wäre dort "
                 "\"DVOŘÁK\".\r\nBitte die Namen prüfen oder die Datei als UTF-8 speichern und neu importieren.")});
}

void TestNennliste::fisMatchesByCodeThenNamesAndSkips()
{
    TTeilnehmerFixture f(1);
    f.bewerb->disziplin[DzSlalom].bewerbsnummer = QStringLiteral("GER0123.001");
    CurrentDiscipline = DzSlalom;
    f.bewerb->verein_aktiv = true;
    // The FIS list lives in the master data, a different database from the competition the fixture
    // opens. The import looks riders up in the first and stores them in the second.
    const QSqlDatabase m = DM1->cxnStammdat();
    // HUBER has no points for the super combined; the NULL must arrive as 0, whereas a rider who
    // is not in the list at all gets 9999.99 in all his points columns.
    DbExec(m,
           QStringLiteral("INSERT INTO tblFISalarm (FISCODE, SURNAME, NAME, NAT, BIRTHDATE, DHPOINTS, SLPOINTS, "
                          "GSPOINTS, SGPOINTS, SCPOINTS) VALUES "
                          "('501111','MÜLLER','Hans','GER',?,1,2.5,3,4,5),"
                          "('502222','HUBER','Sepp','AUT',?,10,20,30,40,NULL),"
                          "('503333','Lang','Otto','SUI',?,1,1,1,1,1),"
                          "('504444','Berg','Eva','NOR',?,1,1,1,1,1)"),
           {Day(1995, 6, 1), Day(1999, 1, 2), Day(1990, 12, 31), Day(1990, 1, 1)});
    // The first line has wrong values on purpose: sex X, nation XXX and year 1900 would not stand
    // up on their own, and must not matter once the code finds the entry in the list. The member
    // name carries the seven-character number, while the name of the archive passed below plays no
    // part in the choice.
    const QByteArray zip = EntryZip(
        QStringLiteral("T_GER0123.txt"),
        {kHeader, L({"501111", "Mueller", "Hansi", "X", "SC Eigen", "XXX", "1900", "0001.00", "Weg 1", "1", "Ort"}),
         L({"", "Huber", "Sepp", "M", "SC Zwei", "GER", "1999", "", "", "", ""}),
         L({"999999", "Lang", "Otto", "M", "", "", "1990", "", "", "", ""}),
         L({"888888", "Nobody", "X", "M", "", "", "1990", "", "", "", ""}),
         L({"", "Berg", "EVA", "M", "SC Berg", "", "1990", "", "", "", ""}),
         L({"", "Neu", "Nina", "M", "SC Neu", "ITA", "2002", "", "", "", ""})});
    TNoProgress progress;
    const TNennlisteImportResult r = ImportNennlisteData(zip, QStringLiteral("x.zip"), &progress);
    QCOMPARE(r.stored, 5);
    QCOMPARE(r.total, 6);
    QCOMPARE(r.meldungen.erste,
             QStringList{QStringLiteral("Zeile 5: Code 888888 nicht in der FIS-Liste, Zeile übersprungen")});
    // By code: the list's names, nation, year and points win, the line's club and address stay;
    // the knock-out slalom takes the slalom points. By names and year (surname in any case): the
    // list's code, also in place of a code the list does not know. A code found neither way:
    // skipped. The first name counts letter for letter, so EVA is not the list's Eva. Not in the
    // list and no code: the line's own data.
    QCOMPARE(f.rows(QStringLiteral("SELECT code, nachname, vorname, sex, verein, nation, jahrgang, pktedh, pktesl, "
                                   "pkteks, pktesc, slaktiv, zugewiesen, strasse FROM tblTeilnehmer ORDER BY id")),
             (QStringList{"501111|MÜLLER|Hans|M|SC Eigen|GER|1995|1|2.5|2.5|5|1|1|Weg 1",
                          "502222|HUBER|Sepp|M|SC Zwei|AUT|1999|10|20|20|0|1|1|NULL",
                          "503333|Lang|Otto|M|NULL|SUI|1990|1|1|1|1|1|1|NULL",
                          "NULL|Berg|EVA|M|SC Berg|NULL|1990|9999.99|9999.99|9999.99|9999.99|1|0|NULL",
                          "NULL|Neu|Nina|M|SC Neu|ITA|2002|9999.99|9999.99|9999.99|9999.99|1|0|NULL"}));
}

void TestNennliste::fisReimportFindsParticipantByListCode()
{
    TTeilnehmerFixture f(1);
    f.bewerb->disziplin[0].bewerbsnummer = QStringLiteral("GER0123");
    DbExec(DM1->cxnStammdat(),
           QStringLiteral("INSERT INTO tblFISalarm (FISCODE, SURNAME, NAME, NAT, BIRTHDATE, "
                          "DHPOINTS) VALUES ('501111','MÜLLER','Hans','GER',?,15)"),
           {Day(1995, 6, 1)});
    const QByteArray zip =
        EntryZip(QStringLiteral("T_GER0123.txt"),
                 {kHeader, L({"501111", "Mueller", "Hans", "M", "SC Eigen", "GER", "1995", "", "", "", ""})});
    TNoProgress progress;
    QCOMPARE(ImportNennlisteData(zip, QStringLiteral("x.zip"), &progress).stored, 1);
    // Start number and team are not in an entry list. If the second import replaced the row or
    // added another, they would be gone from the result.
    f.exec(QStringLiteral("UPDATE tblTeilnehmer SET startnrdh=7, mannschaft=3"));
    // The stored names are the list's, not the file's: the list's code finds the rider again.
    QCOMPARE(ImportNennlisteData(zip, QStringLiteral("x.zip"), &progress).stored, 1);
    QCOMPARE(f.rows(QStringLiteral("SELECT id, code, nachname, startnrdh, mannschaft FROM tblTeilnehmer")),
             QStringList{QStringLiteral("1|501111|MÜLLER|7|3")});
}

// Two entries of the FIS list fit one line: the one first in the list's order is taken, by
// surname and first name with the collation, of equals the one stored first.
void TestNennliste::listOrderDecidesBetweenEqualEntries_data()
{
    QTest::addColumn<QStringList>("entries"); // code|surname|first name, in the order stored
    QTest::addColumn<QStringList>("line");    // code, surname, first name of the line
    QTest::addColumn<QString>("taken");
    // With plain byte order Ä would come after Z and ZANDER would be taken. The collation sorts Ä
    // with A, so ÄBERLE wins although it was stored later. The line's names X and Y match nobody,
    // which leaves the code as the only way to the entry.
    QTest::newRow("one code, the surname first in the list")
        << QStringList{"601111|ZANDER|Anna", "601111|ÄBERLE|Anna"} << QStringList{"601111", "X", "Y"}
        << QStringLiteral("601111|ÄBERLE|Anna");
    QTest::newRow("one code, the first name decides")
        << QStringList{"601111|ABEL|Zoë", "601111|ABEL|Ella"} << QStringList{"601111", "X", "Y"}
        << QStringLiteral("601111|ABEL|Ella");
    // Codes are compared without regard to case, and the rider is stored with the list's spelling
    // 60AB, not with the 60ab of the line.
    QTest::newRow("one code in any case")
        << QStringList{"60AB|HUBER|Max"} << QStringList{"60ab", "X", "Y"} << QStringLiteral("60AB|HUBER|Max");
    // Meier and MEIER are equal for the collation and the first names are the same, so the order
    // gives no answer and the entry stored first is taken.
    QTest::newRow("by names, of equals the first stored")
        << QStringList{"602222|Meier|Max", "603333|MEIER|Max"} << QStringList{"", "meier", "Max"}
        << QStringLiteral("602222|Meier|Max");
}

void TestNennliste::listOrderDecidesBetweenEqualEntries()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, line);
    QFETCH(QString, taken);
    TTeilnehmerFixture f(1);
    f.bewerb->disziplin[DzSlalom].bewerbsnummer = QStringLiteral("GER0123.001");
    CurrentDiscipline = DzSlalom;
    for (const QString &e : entries) {
        const QStringList v = e.split(QLatin1Char('|'));
        // All entries get a birth date in 1990, the year of the line, so in the row without a code
        // the year cannot decide between them.
        DbExec(
            DM1->cxnStammdat(),
            QStringLiteral("INSERT INTO tblFISalarm (FISCODE, SURNAME, NAME, NAT, BIRTHDATE) VALUES (?,?,?,'GER',?)"),
            {v[0], v[1], v[2], Day(1990, 5, 5)});
    }
    const QByteArray zip = EntryZip(QStringLiteral("T_GER0123.txt"),
                                    {kHeader, L({line[0], line[1], line[2], "M", "", "", "1990", "", "", "", ""})});
    TNoProgress progress;
    QCOMPARE(ImportNennlisteData(zip, QStringLiteral("x.zip"), &progress).stored, 1);
    QCOMPARE(f.rows(QStringLiteral("SELECT code, nachname, vorname FROM tblTeilnehmer")), QStringList{taken});
}

void TestNennliste::associationTypesSkipAndTakeNation_data()
{
    QTest::addColumn<int>("typ");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("skipped");
    // Lines: in the general list (code 03...), neither in the list nor a participant without a
    // code, and the same with a code. A line skipped for the list says so, and which list.
    const QString fritz = QStringLiteral("Zeile 3: Frei Fritz (1990) nicht in der %1, Zeile übersprungen");
    // The placeholder is filled with the name of the list that was searched, which differs between
    // types 2 and 3 on one side and type 4 on the other.
    const QString franz = QStringLiteral("Zeile 4: Code 12999 nicht in der %1, Zeile übersprungen");
    QTest::newRow("type 2: only the listed one") << 2 << QStringList{"03001H12|MÜLLER|Hans|SC Liste|OB|1985|12.5|1"}
                                                 << QStringList{fritz.arg("RKB-Liste"), franz.arg("RKB-Liste")};
    QTest::newRow("type 3: without a code appended")
        << 3 << QStringList{"03001H12|MÜLLER|Hans|SC Liste|OB|1985|12.5|1", "NULL|Frei|Fritz|SC Frei|BY|1990|9999.99|0"}
        << QStringList{franz.arg("RKB-Liste")};
    // Type 4 looks in the schoolchildren's list, while the only entry is stored in the general
    // one. So even the rider with the known code is skipped, and the competition stays empty.
    QTest::newRow("type 4: the schoolchildren's list")
        << 4 << QStringList{}
        << QStringList{"Zeile 2: Code 03001H12 nicht in der RKB-Schülerliste, Zeile übersprungen",
                       fritz.arg("RKB-Schülerliste"), franz.arg("RKB-Schülerliste")};
}

void TestNennliste::associationTypesSkipAndTakeNation()
{
    QFETCH(int, typ);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, skipped);
    TTeilnehmerFixture f(typ);
    f.bewerb->disziplin[0].bewerbsnummer = QStringLiteral("5012ABCD");
    const QSqlDatabase m = DM1->cxnStammdat();
    DbExec(m,
           QStringLiteral("INSERT INTO tblRKBPunkte (typ, code, nachname, vorname, geschlecht, jahrgang, verein, "
                          "punkte) VALUES (0,'03001H12','MÜLLER','Hans','M',1985,'SC Liste',12.5)"));
    // The line leaves the nation empty and the points list has no such column. The expected OB is
    // the association with id 3, matching the 03 at the start of the code 03001H12. The second row
    // is there so that a lookup with the 12 at the end would give a visible SW.
    DbExec(m, QStringLiteral("INSERT INTO tblVG (id, abkz, vgname) VALUES (3,'OB','Oberbayern'),(12,'SW','Schwaben')"));
    const QByteArray zip = EntryZip(QStringLiteral("T_5012ABCD.txt"),
                                    {kHeader, L({"03001H12", "Müller", "Hans", "M", "", "", "1985", "", "", "", ""}),
                                     L({"", "Frei", "Fritz", "M", "SC Frei", "BY", "1990", "", "", "", ""}),
                                     L({"12999", "Frei", "Franz", "M", "SC Frei", "BY", "1990", "", "", "", ""})});
    TNoProgress progress;
    const TNennlisteImportResult r = ImportNennlisteData(zip, QStringLiteral("x.zip"), &progress);
    QCOMPARE(r.total, 3);
    QCOMPARE(r.stored, int(stored.size()));
    QCOMPARE(f.rows(QStringLiteral("SELECT code, nachname, vorname, verein, nation, jahrgang, pktedh, zugewiesen "
                                   "FROM tblTeilnehmer ORDER BY id")),
             stored);
    QCOMPARE(r.meldungen.erste, skipped);
    // The skipped lines close the message, one below the other, after the counts. Using value(0)
    // gives an empty text when there was no message, so the check fails instead of running past
    // the end.
    QVERIFY2(f.answers.texts().value(0).endsWith(skipped.join(QStringLiteral("\r\n"))),
             qPrintable(f.answers.texts().value(0)));
}

void TestNennliste::clubTakenUnderClubSwitch_data()
{
    QTest::addColumn<bool>("vereinAktiv");
    QTest::addColumn<bool>("jahrgangAktiv");
    QTest::addColumn<QString>("verein");
    QTest::addColumn<int>("jahrgang");
    // The two switches work independently. A club that is switched off leaves NULL, a year that is
    // switched off leaves 0, though the line holds both values.
    QTest::newRow("clubs without years") << true << false << "SC Eigen" << 0;
    QTest::newRow("years without clubs") << false << true << "NULL" << 1990;
}

void TestNennliste::clubTakenUnderClubSwitch()
{
    QFETCH(bool, vereinAktiv);
    QFETCH(bool, jahrgangAktiv);
    QFETCH(QString, verein);
    QFETCH(int, jahrgang);
    TTeilnehmerFixture f(8);
    f.bewerb->disziplin[0].bewerbsnummer = QStringLiteral("77");
    f.bewerb->verein_aktiv = vereinAktiv;
    f.bewerb->jahrgang_aktiv = jahrgangAktiv;
    TNoProgress progress;
    ImportNennlisteData(EntryZip(QStringLiteral("T_77.txt"),
                                 {kHeader, L({"", "Maier", "Max", "M", "SC Eigen", "", "1990", "", "", "", ""})}),
                        QStringLiteral("x.zip"), &progress);
    QCOMPARE(f.rows(QStringLiteral("SELECT verein, jahrgang FROM tblTeilnehmer")),
             QStringList{verein + QLatin1Char('|') + QString::number(jahrgang)});
}

void TestNennliste::existingParticipantKeepsAndLoses()
{
    TTeilnehmerFixture f(8);
    f.bewerb->klassenwertung = true;
    f.bewerb->disziplin[DzSuperG].bewerbsnummer = QStringLiteral("77");
    CurrentDiscipline = DzSuperG;
    const int herren = f.addKlasse(QStringLiteral("Herren"), QStringLiteral("M"), 2100);
    // The rider has a wrong class, a start number in three disciplines and points for the
    // downhill, but is not active in the giant slalom. The import is for the super G, so what
    // belongs to the other disciplines shows whether it touches more than its own columns.
    f.exec(QStringLiteral("INSERT INTO tblTeilnehmer (id, code, nachname, vorname, sex, jahrgang, klasse, mannschaft, "
                          "dhaktiv, sgaktiv, gsaktiv, startnrdh, startnrsg, startnrgs, rpktedh, sstartnrdh, pktedh) "
                          "VALUES (5,'V1','Maier','Max','M',1980,99,4,1,1,0,11,12,13,42.5,3,77.7)"));
    // The points of the first line use a decimal comma and leading zeros and must be read as 5.5.
    // The surname differs from the stored one in case only.
    const QByteArray zip = EntryZip(QStringLiteral("T_77.txt"),
                                    {kHeader, L({"V1", "MAIER", "Max", "M", "SC", "", "1980", "0005,5", "", "", ""}),
                                     L({"V2", "Neu", "Nora", "W", "SC", "", "2010", "", "", "", ""}),
                                     L({"V2", "NEU", "Nora", "W", "SC", "", "2010", "3.5", "", "", ""})});
    TNoProgress progress;
    // Three lines were stored but only two riders exist afterwards: the third line updates the
    // rider whom the second one created in the same run.
    QCOMPARE(ImportNennlisteData(zip, QStringLiteral("x.zip"), &progress).stored, 3);
    // Team, race points, starred order, other points and the numbers of the disciplines ridden stay;
    // the discipline not ridden loses its number; the class is computed anew. The new one gets the
    // next id, team 0, and the file's second line for her updates her.
    QCOMPARE(
        f.rows(QStringLiteral("SELECT id, klasse, mannschaft, startnrdh, startnrsg, startnrgs, rpktedh, "
                              "sstartnrdh, pktedh, pktesg, dhaktiv, sgaktiv, gsaktiv FROM tblTeilnehmer ORDER BY id")),
        (QStringList{QStringLiteral("5|%1|4|11|12|NULL|42.5|3|77.7|5.5|1|1|0").arg(herren),
                     QStringLiteral("6|0|0|NULL|NULL|NULL|9999.99|0|9999.99|3.5|0|1|0")}));
}

void TestNennliste::correctedRiderIsFoundByCode_data()
{
    QTest::addColumn<bool>("codes");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("message");
    // With codes recorded, K1 is found although the surname changed from MAIER to MEIER, and K2
    // although the year changed from 1991 to 1992. BERG has no code and is found by names and
    // year, so all three are updates.
    QTest::newRow("codes recorded: the code names the rider")
        << true
        << QStringList{"1|K1|MEIER|Hans|1990|8.25|1", "2|K2|HUBER|Eva|1992|9999.99|2", "3|NULL|BERG|Ida|1992|9999.99|3"}
        << QStringLiteral("Anzahl übernommener Datensätze: 3 von 3.\r\n"
                          "Davon 0 neu angelegt und 3 bestehende Teilnehmer aktualisiert.");
    // Without codes the names and year alone can tell, so the corrected two are new riders.
    QTest::newRow("no codes: names and year decide")
        << false
        << QStringList{"1|NULL|MAIER|Hans|1990|10.5|1", "2|NULL|HUBER|Eva|1991|9999.99|2",
                       "3|NULL|BERG|Ida|1992|9999.99|3", "4|NULL|MEIER|Hans|1990|8.25|NULL",
                       "5|NULL|HUBER|Eva|1992|9999.99|NULL"}
        << QStringLiteral("Anzahl übernommener Datensätze: 3 von 3.\r\n"
                          "Davon 2 neu angelegt und 1 bestehende Teilnehmer aktualisiert.");
}

// An entry list imported, corrected and imported again: where codes are recorded the riders whose
// name or year was corrected are updated, keep their start numbers and are counted as updates.
void TestNennliste::correctedRiderIsFoundByCode()
{
    QFETCH(bool, codes);
    QFETCH(QStringList, rows);
    QFETCH(QString, message);
    TTeilnehmerFixture f(8);
    f.bewerb->code_aktiv = codes;
    f.bewerb->disziplin[DzAbfahrt].bewerbsnummer = QStringLiteral("77");
    // Makes both versions of the list. Only the three arguments change between the imports; BERG
    // is the same each time and serves as the rider who is found in either case.
    auto list = [](const char *maier, const char *huberJg, const char *punkte) {
        return EntryZip(QStringLiteral("T_77.txt"),
                        {kHeader, L({"K1", maier, "Hans", "M", "", "", "1990", punkte, "", "", ""}),
                         L({"K2", "HUBER", "Eva", "W", "", "", huberJg, "", "", "", ""}),
                         L({"", "BERG", "Ida", "W", "", "", "1992", "", "", "", ""})});
    };
    TNoProgress progress;
    QCOMPARE(ImportNennlisteData(list("MAIER", "1991", "10,5"), QStringLiteral("77.zip"), &progress).stored, 3);
    QCOMPARE(f.answers.texts(), QStringList{QStringLiteral("Anzahl übernommener Datensätze: 3 von 3.")});
    // The start number equals the id, so the rows expected later show which ones are the old
    // riders: a newly added one has NULL here.
    f.exec(QStringLiteral("UPDATE tblTeilnehmer SET startnrdh=id"));

    f.answers.messages.clear();
    const TNennlisteImportResult r =
        ImportNennlisteData(list("MEIER", "1992", "8,25"), QStringLiteral("77.zip"), &progress);
    QCOMPARE(r.stored, 3);
    QCOMPARE(f.rows(QStringLiteral("SELECT id, code, nachname, vorname, jahrgang, pktedh, startnrdh FROM tblTeilnehmer "
                                   "ORDER BY id")),
             rows);
    QCOMPARE(f.answers.texts(), QStringList{message});
}

// Two lines of one file with the same code and other riders: the second would make a second
// holder of the code, which the frame would not let anyone type either; it is refused and names
// the rider who holds the code.
void TestNennliste::codeOfAnEarlierLineIsNotTakenTwice()
{
    TTeilnehmerFixture f(8);
    f.bewerb->disziplin[DzAbfahrt].bewerbsnummer = QStringLiteral("77");
    const QByteArray zip = EntryZip(QStringLiteral("T_77.txt"),
                                    {kHeader, L({"K3", "NEU", "Nora", "W", "", "", "2000", "", "", "", ""}),
                                     L({"K3", "ANDERS", "Olga", "W", "", "", "2001", "", "", "", ""}),
                                     L({"K3", "NEU", "Nora", "W", "", "", "2000", "", "", "", ""})});
    TNoProgress progress;
    const TNennlisteImportResult r = ImportNennlisteData(zip, QStringLiteral("77.zip"), &progress);
    QCOMPARE(r.stored, 2);
    QCOMPARE(f.rows(QStringLiteral("SELECT code, nachname, vorname FROM tblTeilnehmer ORDER BY id")),
             QStringList{"K3|NEU|Nora"});
    QCOMPARE(f.answers.texts(),
             QStringList{QStringLiteral("Anzahl übernommener Datensätze: 2 von 3.\r\n"
                                        "Davon 1 neu angelegt und 1 bestehende Teilnehmer aktualisiert.\r\n"
                                        "Zeile 3: Code \"K3\" hat schon NEU Nora (2000), Zeile übersprungen")});
}

// Two clubs send their lists for one club race, both numbering their members from 1: the second
// club's riders are new ones, and the first club's list again, with a name corrected, a code
// added for a rider who had none and one written with blanks, updates its own riders only.
void TestNennliste::clubListsWithOverlappingNumbers()
{
    TTeilnehmerFixture f(8);
    f.bewerb->disziplin[DzAbfahrt].bewerbsnummer = QStringLiteral("77");
    // The short rows are in the order code, surname, first name, sex, club, year; nation, points
    // and address stay empty in the line.
    const auto list = [](const QList<QStringList> &riders) {
        QStringList lines{kHeader};
        for (const QStringList &r : riders)
            lines << L({r[0], r[1], r[2], r[3], r[4], "", r[5], "", "", "", ""});
        return EntryZip(QStringLiteral("T_77.txt"), lines);
    };
    const QByteArray clubA = list({{"1", "MAIER", "Hans", "M", "SC Alp", "1990"},
                                   {"2", "HUBER", "Eva", "W", "SC Alp", "1992"},
                                   {"", "SPAET", "Lea", "W", "SC Alp", "1993"}});
    const QByteArray clubB = list({{"1", "BAUER", "Bert", "M", "SV Berg", "1995"},
                                   {"2", "KOCH", "Karin", "W", "SV Berg", "1996"},
                                   {"3", "LANG", "Leo", "M", "SV Berg", "1997"}});
    // Three changes against the first list: MAIER has become MEIER, the code 2 has blanks around
    // it, and SPAET, stored without a code, now has 6. Each must lead to the rider of this club
    // and not to the one of the other club with the same number.
    const QByteArray clubAAgain = list({{"1", "MEIER", "Hans", "M", "SC Alp", "1990"},
                                        {" 2 ", "HUBER", "Eva", "W", "SC Alp", "1992"},
                                        {"6", "SPAET", "Lea", "W", "SC Alp", "1993"}});
    TNoProgress progress;
    QCOMPARE(ImportNennlisteData(clubA, QStringLiteral("77.zip"), &progress).stored, 3);
    f.answers.messages.clear();
    // Codes 1 and 2 are already taken by the first club, but names and years differ from the
    // holders, so nobody may be updated. LANG with code 3 is new in any case.
    QCOMPARE(ImportNennlisteData(clubB, QStringLiteral("77.zip"), &progress).updated, 0);
    QCOMPARE(f.answers.texts(), QStringList{QStringLiteral("Anzahl übernommener Datensätze: 3 von 3.")});
    f.exec(QStringLiteral("UPDATE tblTeilnehmer SET startnrdh=id"));

    // After the second import the codes 1 and 2 each have two holders. Both lists are sent once
    // more to show that a line still picks its own rider among them, and that the corrections of
    // the first club do not spoil the matching for the second.
    for (const QByteArray &again : {clubAAgain, clubB}) {
        f.answers.messages.clear();
        const TNennlisteImportResult r = ImportNennlisteData(again, QStringLiteral("77.zip"), &progress);
        QCOMPARE(r.stored, 3);
        QCOMPARE(f.answers.texts(),
                 QStringList{QStringLiteral("Anzahl übernommener Datensätze: 3 von 3.\r\n"
                                            "Davon 0 neu angelegt und 3 bestehende Teilnehmer aktualisiert.")});
    }
    QCOMPARE(
        f.rows(QStringLiteral("SELECT id, code, nachname, vorname, verein, jahrgang, startnrdh FROM tblTeilnehmer "
                              "ORDER BY id")),
        (QStringList{"1|1|MEIER|Hans|SC Alp|1990|1", "2|2|HUBER|Eva|SC Alp|1992|2", "3|6|SPAET|Lea|SC Alp|1993|3",
                     "4|1|BAUER|Bert|SV Berg|1995|4", "5|2|KOCH|Karin|SV Berg|1996|5", "6|3|LANG|Leo|SV Berg|1997|6"}));
}

// A club race's rider stored from an earlier list, and a line with a code: who the line is.
void TestNennliste::codeFindsOnlyWhomTheLineMayMean_data()
{
    QTest::addColumn<QString>("stored");   // code|surname|first name|year, NULL for no code
    QTest::addColumn<QStringList>("line"); // code, surname, first name, year
    QTest::addColumn<QStringList>("rows");
    // An equal code is not enough by itself. Something personal has to agree as well: either the
    // surname, or the first name together with the year. Here the surname differs, since UE is not
    // taken for Ü, but Hans and 1990 both agree.
    QTest::newRow("surname corrected, first name and year agree")
        << "1|MÜLLER|Hans|1990" << QStringList{"1", "MUELLER", "Hans", "1990"} << QStringList{"1|1|MUELLER|Hans|1990"};
    // The surname alone is enough beside the code. Muller equals MÜLLER once case and umlaut dots
    // are ignored, so first name and year may both be new, and the stored rider takes over the
    // line's values.
    QTest::newRow("first name and year corrected, the surname agrees folded")
        << "1|MÜLLER|Hans|1990" << QStringList{"1", "Muller", "Johann", "1991"}
        << QStringList{"1|1|Muller|Johann|1991"};
    QTest::newRow("another club's member with the number")
        << "1|MÜLLER|Hans|1990" << QStringList{"1", "BAUER", "Bert", "1995"}
        << QStringList{"1|1|MÜLLER|Hans|1990", "2|1|BAUER|Bert|1995"};
    // First name and year only count together. With the surname changed as well, one of them is
    // too little, so the line becomes a rider of its own with the same code. The next row shows
    // the same for the year alone.
    QTest::newRow("the first name agrees, the year not")
        << "1|MÜLLER|Hans|1990" << QStringList{"1", "MEIER", "Hans", "1991"}
        << QStringList{"1|1|MÜLLER|Hans|1990", "2|1|MEIER|Hans|1991"};
    QTest::newRow("the year agrees, the first name not")
        << "1|MÜLLER|Hans|1990" << QStringList{"1", "MEIER", "Hubert", "1990"}
        << QStringList{"1|1|MÜLLER|Hans|1990", "2|1|MEIER|Hubert|1990"};
    // A stored rider without a code can be found by names and year, and takes the line's code.
    // This differs from the last row, where the stored code K1 contradicts the K2 of the line and
    // keeps equal names apart.
    QTest::newRow("his code comes with a later list")
        << "NULL|SPAET|Lea|1993" << QStringList{"K6", "SPAET", "Lea", "1993"} << QStringList{"1|K6|SPAET|Lea|1993"};
    QTest::newRow("blanks around the line's code")
        << "K1|MAIER|Hans|1990" << QStringList{" K1 ", "MAIER", "Hans", "1990"} << QStringList{"1|K1|MAIER|Hans|1990"};
    // Blanks are ignored on both sides of the comparison, and the update writes the code back
    // without them.
    QTest::newRow("blanks around the stored code")
        << " K1 |MAIER|Hans|1990" << QStringList{"K1", "MAIER", "Hans", "1990"} << QStringList{"1|K1|MAIER|Hans|1990"};
    QTest::newRow("equal names under another code are another rider")
        << "K1|MAIER|Hans|1990" << QStringList{"K2", "MAIER", "Hans", "1990"}
        << QStringList{"1|K1|MAIER|Hans|1990", "2|K2|MAIER|Hans|1990"};
}

void TestNennliste::codeFindsOnlyWhomTheLineMayMean()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, line);
    QFETCH(QStringList, rows);
    TTeilnehmerFixture f(8);
    f.bewerb->disziplin[DzAbfahrt].bewerbsnummer = QStringLiteral("77");
    const QStringList v = stored.split(QLatin1Char('|'));
    // The word NULL in the test data becomes a real SQL NULL here; a code with that text would
    // make a rider who has a code.
    f.exec(QStringLiteral("INSERT INTO tblTeilnehmer (id, code, nachname, vorname, sex, jahrgang, dhaktiv) "
                          "VALUES (1,?,?,?,'M',?,1)"),
           {v[0] == QLatin1String("NULL") ? QVariant() : QVariant(v[0]), v[1], v[2], v[3].toInt()});
    const QByteArray zip = EntryZip(QStringLiteral("T_77.txt"),
                                    {kHeader, L({line[0], line[1], line[2], "M", "", "", line[3], "", "", "", ""})});
    TNoProgress progress;
    const TNennlisteImportResult r = ImportNennlisteData(zip, QStringLiteral("77.zip"), &progress);
    QCOMPARE(r.stored, 1);
    // One rider is stored and one line is read. If one row is expected at the end the line must
    // have updated it, and if two are expected it must have added the second.
    QCOMPARE(r.updated, rows.size() == 1 ? 1 : 0);
    QCOMPARE(f.rows(QStringLiteral("SELECT id, code, nachname, vorname, jahrgang FROM tblTeilnehmer ORDER BY id")),
             rows);
}

// In a FIS race the list's code names one person: a rider typed in under it who is plainly
// someone else is neither overwritten nor given a twin, while one typed in without a code is the
// list's person and takes it.
void TestNennliste::listCodeNamesOnlyItsPerson()
{
    TTeilnehmerFixture f(1);
    f.bewerb->disziplin[DzSlalom].bewerbsnummer = QStringLiteral("GER0123");
    CurrentDiscipline = DzSlalom;
    DbExec(DM1->cxnStammdat(),
           QStringLiteral("INSERT INTO tblFISalarm (FISCODE, SURNAME, NAME, NAT, BIRTHDATE, SLPOINTS) VALUES "
                          "('501111','MÜLLER','Hans','GER',?,15),('502222','HUBER','Sepp','AUT',?,20)"),
           {Day(1995, 6, 1), Day(1999, 1, 2)});
    // BERG holds the code that the FIS list gives to MÜLLER, and HUBER has none. The points
    // columns are left out, so BERG's untouched 9999.99 shows that the refused line wrote nothing
    // to her row, while HUBER must receive the 20 of the list.
    f.exec(QStringLiteral("INSERT INTO tblTeilnehmer (id, code, nachname, vorname, sex, jahrgang, slaktiv) VALUES "
                          "(1,'501111','BERG','Eva','W',1980,1),(2,NULL,'HUBER','Sepp','M',1999,1)"));
    const QByteArray zip = EntryZip(QStringLiteral("T_GER0123.txt"),
                                    {kHeader, L({"501111", "Mueller", "Hans", "M", "", "GER", "1995", "", "", "", ""}),
                                     L({"502222", "Huber", "Sepp", "M", "", "AUT", "1999", "", "", "", ""})});
    TNoProgress progress;
    const TNennlisteImportResult r = ImportNennlisteData(zip, QStringLiteral("x.zip"), &progress);
    // Unlike a club race, where the same code may belong to riders of two clubs, the line is
    // refused here: it neither overwrites BERG nor adds MÜLLER under the same code.
    QCOMPARE(r.stored, 1);
    QCOMPARE(f.rows(QStringLiteral("SELECT id, code, nachname, vorname, jahrgang, pktesl FROM tblTeilnehmer "
                                   "ORDER BY id")),
             (QStringList{"1|501111|BERG|Eva|1980|9999.99", "2|502222|HUBER|Sepp|1999|20"}));
    QCOMPARE(f.answers.texts(),
             QStringList{QStringLiteral("Anzahl übernommener Datensätze: 1 von 2.\r\n"
                                        "Davon 0 neu angelegt und 1 bestehende Teilnehmer aktualisiert.\r\n"
                                        "Zeile 2: Code \"501111\" hat schon BERG Eva (1980), Zeile übersprungen")});
}

void TestNennliste::questionMarkReplacesNoLetter_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("kept");
    // The line has the same length, and at the places where it differs it has a question mark. It
    // therefore says nothing new, and the stored name stays.
    QTest::newRow("letters lost") << "KS Łódź"
                                  << "KS ?ód?"
                                  << "KS Łódź";
    // This letter takes two UTF-16 units but was replaced by a single question mark. The
    // comparison has to go by whole characters, or the lengths would differ and the stored letter
    // would be lost.
    QTest::newRow("a letter outside the basic plane") << "SC 𝔄lp"
                                                      << "SC ?lp"
                                                      << "SC 𝔄lp";
    QTest::newRow("a real correction") << "KS Łódź"
                                       << "KS Lodz"
                                       << "KS Lodz";
    // The o against the stored ó is a real difference, so the line counts as a correction and is
    // taken as a whole, including its question mark. Letters are not mixed from both values.
    QTest::newRow("a correction beside a lost letter") << "KS Łódź"
                                                       << "KS ?odz"
                                                       << "KS ?odz";
    // Once the lengths differ, the question mark can no longer be matched to a stored letter, and
    // the new value replaces the old one.
    QTest::newRow("longer") << "KS Łódź"
                            << "KS ?ódź 2"
                            << "KS ?ódź 2";
    // The rule works in one direction only: a question mark that is already stored gives way to
    // the letter as soon as a list brings it.
    QTest::newRow("a question mark stored, the letter comes") << "KS ?ódź"
                                                              << "KS Łódź"
                                                              << "KS Łódź";
}

// A list written in a code page without some of a rider's letters has "?" for each of them: the
// stored letters stay, any other difference is a correction.
void TestNennliste::questionMarkReplacesNoLetter()
{
    QFETCH(QString, stored);
    QFETCH(QString, line);
    QFETCH(QString, kept);
    TTeilnehmerFixture f(8);
    f.bewerb->disziplin[DzAbfahrt].bewerbsnummer = QStringLiteral("77");
    f.exec(QStringLiteral("INSERT INTO tblTeilnehmer (id, code, nachname, vorname, sex, verein, jahrgang, dhaktiv) "
                          "VALUES (1,'K1','MAIER','Hans','M',?,1990,1)"),
           {stored});
    // Packed as UTF-8 and not through EntryZip, because Windows-1252 would turn the ź of the line
    // into a question mark itself, and the rows with a real ź could not be told from the others.
    QList<QPair<QString, QByteArray>> members{
        {QStringLiteral("T_77.txt"),
         (kHeader + QStringLiteral("\r\n") + L({"K1", "MAIER", "Hans", "M", line, "", "1990", "", "", "", ""})
          + QStringLiteral("\r\n"))
             .toUtf8()}};
    QByteArray zip;
    Zip::PackMembers(members, zip);
    TNoProgress progress;
    QCOMPARE(ImportNennlisteData(zip, QStringLiteral("77.zip"), &progress).updated, 1);
    QCOMPARE(f.rows(QStringLiteral("SELECT verein FROM tblTeilnehmer")), QStringList{kept});
}

// A rider stored from a UTF-8 list, his list written out by the program (in Windows-1252, "?" for
// his Polish letters) and imported back: he is found, with and without codes, and keeps his
// letters.
void TestNennliste::lettersLostToQuestionMarksStay()
{
    const QString columns = QStringLiteral("id, code, nachname, vorname, verein, ort");
    QByteArray zip;
    {
        TTeilnehmerFixture f(8, true);
        f.bewerb->disziplin[DzAbfahrt].bewerbsnummer = QStringLiteral("77");
        f.exec(QStringLiteral("INSERT INTO tblTeilnehmer (id, code, nachname, vorname, sex, verein, jahrgang, ort, "
                              "dhaktiv) VALUES (1,'K1','ŁUKASZEWSKI','Paweł','M','KS Łódź',1990,'Kraków',1)"));
        QCOMPARE(CreateNennliste(f.db(), *f.bewerb, DzAbfahrt, {QStringLiteral("KS"), QString()}, zip),
                 TNennlisteCreate::Ok);
    }
    // Makes sure the loss really happened on the way out; otherwise the check on the kept letters
    // below would prove nothing.
    QVERIFY(Member(zip, 1).contains("?UKASZEWSKI\tPawe?"));
    // With codes recorded, K1 leads to the rider. Without them only names and year are left, so
    // the search itself has to accept "?UKASZEWSKI" and "Pawe?" for the stored names, not just the
    // later update.
    for (const bool codes : {true, false}) {
        TTeilnehmerFixture f(8);
        f.bewerb->code_aktiv = codes;
        f.bewerb->disziplin[DzAbfahrt].bewerbsnummer = QStringLiteral("77");
        f.exec(QStringLiteral("INSERT INTO tblTeilnehmer (id, code, nachname, vorname, sex, verein, jahrgang, ort, "
                              "dhaktiv) VALUES (1,'K1','ŁUKASZEWSKI','Paweł','M','KS Łódź',1990,'Kraków',1)"));
        TNoProgress progress;
        const TNennlisteImportResult r = ImportNennlisteData(zip, QStringLiteral("77.zip"), &progress);
        QCOMPARE(r.updated, 1);
        // The ó of Kraków and of Łódź exists in Windows-1252 and came through; the other Polish
        // letters were question marks in the file and must be the stored ones here.
        QCOMPARE(f.rows(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM tblTeilnehmer")),
                 QStringList{QStringLiteral("1|K1|ŁUKASZEWSKI|Paweł|KS Łódź|Kraków")});
    }
}

void TestNennliste::handChosenClassStays_data()
{
    QTest::addColumn<int>("storedYear");
    QTest::addColumn<QString>("sex");
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("klasse");
    QTest::addColumn<QString>("note");
    // The classes go up to 1999 for Herren and up to 2010 for both youth classes. A male rider of
    // 2007 belongs in Jugend m, so Herren can only have been chosen by hand; it is kept and the
    // message names the class that was expected.
    QTest::newRow("the same list again")
        << 2007 << "M" << 2007 << "Herren"
        << QStringLiteral("\r\nZeile 2: Klasse \"Herren\" von MAIER Hans (2007) beibehalten (statt \"Jugend m\")");
    // 2012 lies beyond both limits, so there is no class to suggest and the note ends without the
    // part in brackets.
    QTest::newRow("no class fits the year")
        << 2012 << "M" << 2012 << "Herren"
        << QStringLiteral("\r\nZeile 2: Klasse \"Herren\" von MAIER Hans (2012) beibehalten");
    // The year in the list differs from the stored one. 2006 would also give Jugend m, but the
    // change is what matters: the class is worked out anew and the choice made by hand ends,
    // without a note.
    QTest::newRow("the year corrected") << 2007 << "M" << 2006 << "Jugend m" << QString();
    QTest::newRow("the category corrected") << 2007 << "W" << 2007 << "Jugend w" << QString();
}

// A class chosen by hand against the one category and year give stays through a re-import, and the
// closing box says so; once the category or the year changes, the class follows them.
void TestNennliste::handChosenClassStays()
{
    QFETCH(int, storedYear);
    QFETCH(QString, sex);
    QFETCH(int, year);
    QFETCH(QString, klasse);
    QFETCH(QString, note);
    TTeilnehmerFixture f(8);
    f.bewerb->klassenwertung = true;
    f.bewerb->disziplin[DzAbfahrt].bewerbsnummer = QStringLiteral("77");
    const int herren = f.addKlasse(QStringLiteral("Herren"), QStringLiteral("M"), 1999);
    f.addKlasse(QStringLiteral("Jugend m"), QStringLiteral("M"), 2010);
    f.addKlasse(QStringLiteral("Jugend w"), QStringLiteral("W"), 2010);
    // The category is stored as M in each case, so the row with a W in the line is the one where
    // the category changes.
    f.exec(QStringLiteral("INSERT INTO tblTeilnehmer (id, code, nachname, vorname, sex, jahrgang, klasse, dhaktiv) "
                          "VALUES (1,'K1','MAIER','Hans','M',?,?,1)"),
           {storedYear, herren});
    const QByteArray zip =
        EntryZip(QStringLiteral("T_77.txt"),
                 {kHeader, L({"K1", "MAIER", "Hans", sex, "", "", QString::number(year), "", "", "", ""})});
    TNoProgress progress;
    QCOMPARE(ImportNennlisteData(zip, QStringLiteral("77.zip"), &progress).updated, 1);
    // Compares the name of the class through a join and not its id, so the expected rows do not
    // depend on the order in which the classes were added.
    QCOMPARE(f.rows(QStringLiteral("SELECT k.klname FROM tblTeilnehmer t JOIN tblKlasse k ON k.id=t.klasse")),
             QStringList{klasse});
    QCOMPARE(f.answers.texts(),
             QStringList{QStringLiteral("Anzahl übernommener Datensätze: 1 von 1.\r\n"
                                        "Davon 0 neu angelegt und 1 bestehende Teilnehmer aktualisiert.")
                         + note});
}

// A line without a year gets the class without a year limit, not the one of 2000.
void TestNennliste::noBirthYearTakesClassWithoutLimit()
{
    TTeilnehmerFixture f(8);
    f.bewerb->klassenwertung = true;
    f.bewerb->disziplin[0].bewerbsnummer = QStringLiteral("77");
    // One class ends with 2010, the other has no limit. A line without a year is stored with 0,
    // and a plain comparison would find 0 below 2010 and put the rider into Jugend. The rider of
    // 2005 shows that Jugend is still used where a year is known.
    const int jugend = f.addKlasse(QStringLiteral("Jugend"), QStringLiteral("M"), 2010);
    const int herren = f.addKlasse(QStringLiteral("Herren"), QStringLiteral("M"));
    const QByteArray zip = EntryZip(QStringLiteral("T_77.txt"),
                                    {kHeader, L({"", "Ohne", "A", "M", "", "", "", "", "", "", ""}),
                                     L({"", "Mit", "B", "M", "", "", "2005", "", "", "", ""})});
    TNoProgress progress;
    QCOMPARE(ImportNennlisteData(zip, QStringLiteral("x.zip"), &progress).stored, 2);
    QCOMPARE(f.rows(QStringLiteral("SELECT nachname, klasse FROM tblTeilnehmer ORDER BY id")),
             (QStringList{QStringLiteral("Ohne|%1").arg(herren), QStringLiteral("Mit|%1").arg(jugend)}));
}

void TestNennliste::implausibleValuesAreRefusedAndNamed_data()
{
    const int year = QDate::currentDate().year();
    QTest::addColumn<QStringList>("line");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stored"); // the line's row; empty when refused
    // A line that would be accepted as it stands. Each row changes one column of it, so a refusal
    // can only come from that column.
    const QStringList good = {"", "Zwei", "B", "M", "SC", "GER", "1990", "1", "", "", ""};
    auto with = [&](int column, const QString &value) {
        QStringList l = good;
        l[column] = value;
        return l;
    };
    QTest::newRow("negative points") << with(7, "-5") << "\"-5\" liegt nicht zwischen 0 und 9999,99, Zeile übersprungen"
                                     << "";
    // The message shows the number as it was read and printed again, hence 1e+300 and not the
    // 1e300 of the file.
    QTest::newRow("huge points") << with(7, "1e300") << "\"1e+300\" liegt nicht zwischen 0 und 9999,99"
                                 << "";
    QTest::newRow("long nation") << with(5, QString(5000, QLatin1Char('N')))
                                 << "Wert der Spalte \"nvg\" ist länger als 3 Zeichen, Zeile übersprungen"
                                 << "";
    // Ten characters, one more than the code may have. A code or nation that is too long refuses
    // the line and is not cut.
    QTest::newRow("long code") << with(0, "1234567890") << "Wert der Spalte \"code\" ist länger als 9 Zeichen"
                               << "";
    QTest::newRow("unknown category") << with(3, "XYZ") << "Kategorie \"XYZ\" ist unbekannt, Zeile übersprungen"
                                      << "";
    // The upper end of the range is the current year, so the expected text is put together at run
    // time.
    QTest::newRow("negative year") << with(6, "-77")
                                   << QStringLiteral("\"-77\" liegt nicht zwischen 1900 und %1").arg(year) << "";
    // A surname that is too long is the exception among these rows: it is cut to 75 characters,
    // the line is stored, and the closing message only mentions it.
    QTest::newRow("huge surname") << with(1, QString(200000, QLatin1Char('Z')))
                                  << "Wert der Spalte \"nachname\" auf 75 Zeichen gekürzt"
                                  << "75|1990|1";
}

// Values outside what the FIS import takes refuse their line, and the closing message names it.
void TestNennliste::implausibleValuesAreRefusedAndNamed()
{
    QFETCH(QStringList, line);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    TTeilnehmerFixture f(8);
    f.bewerb->disziplin[0].bewerbsnummer = QStringLiteral("77");
    const QByteArray zip =
        EntryZip(QStringLiteral("T_77.txt"),
                 {kHeader, L({"", "Eins", "A", "W", "SC", "GER", "2001", "2.5", "", "", ""}), L(line)});
    TNoProgress progress;
    const TNennlisteImportResult r = ImportNennlisteData(zip, QStringLiteral("x.zip"), &progress);
    // The 4 is the length of the surname Eins; the query reads lengths so that a surname of 75
    // letters can be compared briefly.
    QStringList rows = {QStringLiteral("4|2001|2.5")};
    if (!stored.isEmpty())
        rows << stored;
    QCOMPARE(f.rows(QStringLiteral("SELECT length(nachname), jahrgang, pktedh FROM tblTeilnehmer ORDER BY id")), rows);
    QCOMPARE(r.stored, int(rows.size()));
    const QString text = f.answers.texts().join(u'\n');
    // The total remains 2 whether the line was refused or stored; only the first number changes.
    // The failure text is cut to 300 characters because one of the values has 200000.
    QVERIFY2(text.startsWith(QStringLiteral("Anzahl übernommener Datensätze: %1 von 2.\r\nZeile 3: ").arg(rows.size())),
             qPrintable(text.left(300)));
    QVERIFY2(text.contains(message), qPrintable(text.left(300)));
}

namespace {

// Lets the first lines be committed (a pause before the second line ends the batch), then
// takes away the category of the later lines under deferred foreign keys: the final commit fails.
class CommitFailsLater : public TImportProgress {
public:
    // Copying a QSqlDatabase gives another handle to the same connection, so the statements issued
    // in Poll() run inside the transaction the import has open.
    explicit CommitFailsLater(const QSqlDatabase &db) : m_db(db) { }
    void SetCaption(const QString &) override { }
    void SetRange(qint64) override { }
    void SetPosition(qint64) override { }
    bool Poll() override
    {
        ++m_polls;
        // Batches are ended by elapsed time. The pause before the second line makes the time run
        // out, so Eins and Zwei are committed together and Drei opens the next batch.
        if (m_polls == 2)
            QTest::qSleep(300);
        if (m_polls == 4) {
            DbExec(m_db, QStringLiteral("PRAGMA defer_foreign_keys=ON"));
            DbExec(m_db, QStringLiteral("DELETE FROM tblKategorie WHERE kat='W'"));
        }
        return false;
    }

private:
    QSqlDatabase m_db;
    int m_polls = 0;
};

} // namespace

// A commit that fails keeps nothing of its lines: the message counts what the file holds and
// says that the lines since the last commit were not kept.
void TestNennliste::failedCommitReportsWhatWasKept()
{
    TTeilnehmerFixture f(8);
    f.bewerb->disziplin[0].bewerbsnummer = QStringLiteral("77");
    const QByteArray zip = EntryZip(QStringLiteral("T_77.txt"),
                                    {kHeader, L({"", "Eins", "A", "M", "", "", "", "", "", "", ""}),
                                     L({"", "Zwei", "B", "M", "", "", "", "", "", "", ""}),
                                     L({"", "Drei", "C", "W", "", "", "", "", "", "", ""}),
                                     L({"", "Vier", "D", "W", "", "", "", "", "", "", ""})});
    CommitFailsLater progress(f.db());
    const TNennlisteImportResult r = ImportNennlisteData(zip, QStringLiteral("x.zip"), &progress);
    QVERIFY(!r.completed);
    QCOMPARE(f.rows(QStringLiteral("SELECT nachname FROM tblTeilnehmer ORDER BY id")), (QStringList{"Eins", "Zwei"}));
    // Four lines were read, but the count must agree with the rows in the file: two were committed
    // with the first batch, and the two of the failed commit are reported as lost.
    QCOMPARE(r.stored, 2);
    QCOMPARE(r.lost, 2);
    QCOMPARE(f.answers.messages.size(), 1);
    const QString text = f.answers.messages.first().text;
    QVERIFY2(text.contains(QStringLiteral("Anzahl übernommener Datensätze bis dahin: 2.\r\n"
                                          "Die 2 zuletzt eingelesenen Datensätze wurden nicht gespeichert.")),
             qPrintable(text));
    // The failed commit must be rolled back as well. A transaction left open would hold the
    // database and swallow whatever is stored next.
    QVERIFY(!DbInTransaction(f.db()));
}

namespace {

// A pause at one poll, so that the lines before it are committed as a batch of their own.
class PauseAt : public TImportProgress {
public:
    explicit PauseAt(int poll) : m_poll(poll) { }
    void SetCaption(const QString &) override { }
    void SetRange(qint64) override { }
    void SetPosition(qint64) override { }
    bool Poll() override
    {
        // Unlike CommitFailsLater this only waits. It makes the time for a batch run out at the
        // chosen line, so that something is certainly committed before the failure the test
        // provokes later.
        if (++m_polls == m_poll)
            QTest::qSleep(300);
        return false;
    }

private:
    int m_poll;
    int m_polls = 0;
};

} // namespace

// A full disk ends the run at once: the count is what the file holds, not the lines that
// SQLite rolled back or the ones stored one by one after it.
void TestNennliste::fullDiskEndsImportCountingWhatWasKept()
{
    TTeilnehmerFixture f(8);
    f.bewerb->disziplin[0].bewerbsnummer = QStringLiteral("77");
    QStringList lines = {kHeader};
    for (int i = 0; i < 3000; ++i)
        lines << L({"", QStringLiteral("NACHNAME%1").arg(i), "Vorname", "M", QStringLiteral("Skiclub %1").arg(i), "",
                    "1990", "", "Eine lange Straße 1", "12345", "Ort"});
    const int pages = f.scalar(QStringLiteral("PRAGMA page_count")).toInt();
    // SQLite refuses to grow a database beyond this number of pages and reports it as full, which
    // gives the same error as a full disk. Forty pages leave room for the first batch but not for
    // all 3000 riders.
    f.exec(QStringLiteral("PRAGMA max_page_count=%1").arg(pages + 40));
    // The pause comes before the 50th line, early enough for that batch to fit into the pages
    // still free.
    PauseAt progress(50);
    const TNennlisteImportResult r =
        ImportNennlisteData(EntryZip(QStringLiteral("T_77.txt"), lines), QStringLiteral("x.zip"), &progress);
    // Lifts the limit again so that the statements after it are not affected by the full database.
    f.exec(QStringLiteral("PRAGMA max_page_count=1073741823"));
    const int kept = f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer")).toInt();
    // Both ends matter: with 0 the early batch would not have been committed, and with 3000 the
    // limit would never have been reached. The exact number depends on timing, so the count of the
    // import is compared with the rows found and not with a constant.
    QVERIFY2(kept > 0 && kept < 3000, qPrintable(QString::number(kept)));
    QVERIFY(!r.completed);
    QCOMPARE(r.stored, kept);
    QCOMPARE(f.answers.messages.size(), 1);
    const QString text = f.answers.messages.first().text;
    QVERIFY2(text.contains(QStringLiteral("Der Datenträger ist voll")), qPrintable(text.left(300)));
    QVERIFY2(text.contains(QStringLiteral("Anzahl übernommener Datensätze bis dahin: %1.").arg(kept)),
             qPrintable(text.left(300)));
    QVERIFY(!DbInTransaction(f.db()));
}

void TestNennliste::badPointsEndImportKeepingEarlierLines()
{
    TTeilnehmerFixture f(10);
    f.bewerb->disziplin[0].bewerbsnummer = QStringLiteral("77");
    // Points that are not a number at all end the import, unlike a number outside the range, which
    // only costs its own line. The valid line Drei after it must therefore not be stored, while
    // Eins stays.
    const QByteArray zip = EntryZip(QStringLiteral("T_77.txt"),
                                    {kHeader, L({"", "Eins", "A", "M", "", "", "", "1.5", "", "", ""}),
                                     L({"", "Zwei", "B", "M", "", "", "", "abc", "", "", ""}),
                                     L({"", "Drei", "C", "M", "", "", "", "2", "", "", ""})});
    TNoProgress progress;
    const TNennlisteImportResult r = ImportNennlisteData(zip, QStringLiteral("x.zip"), &progress);
    QVERIFY(!r.completed);
    QCOMPARE(r.stored, 1);
    QCOMPARE(f.rows(QStringLiteral("SELECT nachname, pktedh FROM tblTeilnehmer")), QStringList{"Eins|1.5"});
    QCOMPARE(f.answers.messages.size(), 1);
    QCOMPARE(f.answers.messages.first().icon, UserDialogs::Icon::Error);
    QVERIFY2(f.answers.messages.first().text.startsWith(QStringLiteral("Import abgebrochen in Zeile 3: 'abc'")),
             qPrintable(f.answers.messages.first().text));
    // The usual closing text with its "x von y" must not appear beside the error, so the word von
    // may not turn up anywhere in the messages.
    QVERIFY(!f.answers.texts().join(QString()).contains(QStringLiteral("von")));
}

void TestNennliste::failingLineIsLoggedAndSkipped()
{
    TTeilnehmerFixture f(8);
    f.bewerb->disziplin[0].bewerbsnummer = QStringLiteral("77");
    // An unknown category, an empty line (counted), no surname, and a line shorter than the header.
    const QByteArray zip = EntryZip(QStringLiteral("T_77.txt"),
                                    {kHeader, L({"", "Falsch", "A", "X", "", "", "", "", "", "", ""}), QString(),
                                     L({"V9", "", "", "M", "", "", "", "", "", "", ""}), L({"", "Kurz", "B", "M"})});
    // Of the four lines only Kurz is stored. X is an unknown category and is reported. The empty
    // line and the line without a surname are passed over without a message but count in the
    // total. The last line ends after four of eleven columns, and the missing ones are read as
    // empty.
    TNoProgress progress;
    const TNennlisteImportResult r = ImportNennlisteData(zip, QStringLiteral("x.zip"), &progress);
    QCOMPARE(r.stored, 1);
    QCOMPARE(r.total, 4);
    QCOMPARE(f.answers.texts(),
             QStringList{QStringLiteral("Anzahl übernommener Datensätze: 1 von 4.\r\n"
                                        "Zeile 2: Kategorie \"X\" ist unbekannt, Zeile übersprungen")});
    QCOMPARE(f.rows(QStringLiteral("SELECT nachname, sex FROM tblTeilnehmer")), QStringList{"Kurz|M"});
    QCOMPARE(f.logText().count(QStringLiteral("Participant.Import: line 2: Kategorie")), 1);
}

void TestNennliste::cancelStopsBeforeNextLine()
{
    TTeilnehmerFixture f(8);
    f.bewerb->disziplin[0].bewerbsnummer = QStringLiteral("77");
    QStringList lines = {kHeader};
    for (int i = 0; i < 5; ++i)
        lines << L({"", QStringLiteral("N%1").arg(i), "A", "M", "", "", "", "", "", "", ""});
    CancelAt progress(3);
    const TNennlisteImportResult r =
        ImportNennlisteData(EntryZip(QStringLiteral("T_77.txt"), lines), QStringLiteral("x.zip"), &progress);
    QVERIFY(r.cancelled);
    // A cancelled import still counts as completed: the flag tells that no error ended the run,
    // and cancelled is the separate sign that not all lines were read.
    QVERIFY(r.completed);
    QCOMPARE(r.stored, 2);
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer")).toInt(), 2);
    // The total is 5 although only two lines were processed, so it comes from the whole file and
    // not from the lines read up to the cancel.
    QCOMPARE(f.answers.texts(), QStringList{QStringLiteral("Anzahl übernommener Datensätze: 2 von 5.")});
}

void TestNennliste::badArchivesGiveMessages_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("message");

    const QByteArray good = EntryZip(QStringLiteral("T_77.txt"), {kHeader});
    QByteArray damaged = good;
    // Inside the compressed bytes, behind the local header and the name.
    damaged[40] = char(~damaged[40]);
    // A local ZIP header has 30 bytes and the name T_77.txt another 8, so the data start at offset
    // 38 when there is no extra field. Inverting all bits guarantees that both bytes really
    // change, and the member can no longer be read back as it was packed.
    damaged[60] = char(~damaged[60]);
    // The status line alone does not make a reply valid; no archive follows it.
    QTest::newRow("no archive") << QByteArray("[OK]\r\nnothing here") << "ist keine gültige Nennliste";
    QTest::newRow("damaged member") << damaged << "ist keine gültige Nennliste";
    // The archive is in order, but its list belongs to number 78 and the competition has 77, so it
    // gets another message than a file that cannot be read.
    QTest::newRow("no fitting member") << EntryZip(QStringLiteral("T_78.txt"), {kHeader})
                                       << "Es wurden keine geeigneten Daten zum Importieren gefunden.";
    QTest::newRow("header without names")
        << EntryZip(QStringLiteral("T_77.txt"), {QStringLiteral("a\tb"), QStringLiteral("x\ty")}) << "weder die Spalte";
    // The header line comes on top of NennlisteMaxMemberSize letters, so the unpacked member is
    // above the limit, while the archive itself stays small because equal letters compress well.
    QTest::newRow("member too large") << EntryZip(QStringLiteral("T_77.txt"),
                                                  {kHeader, QString(int(NennlisteMaxMemberSize), QLatin1Char('a'))})
                                      << "ist zu groß";
}

void TestNennliste::badArchivesGiveMessages()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, message);
    TTeilnehmerFixture f(8);
    f.bewerb->disziplin[0].bewerbsnummer = QStringLiteral("77");
    TNoProgress progress;
    const TNennlisteImportResult r = ImportNennlisteData(data, QStringLiteral("x.zip"), &progress);
    QVERIFY(!r.completed);
    // One message per failure: the reason is shown and no closing count follows it.
    QCOMPARE(f.answers.messages.size(), 1);
    QVERIFY2(f.answers.messages.first().text.contains(message), qPrintable(f.answers.messages.first().text));
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer")).toInt(), 0);
}

// --- the commands -----------------------------------------------------------------------------

void TestNennliste::commandsWriteAndImportThroughDialogs_data()
{
    QTest::addColumn<int>("typ");
    QTest::addColumn<QString>("nummer");
    QTest::addColumn<QString>("exportName");
    QTest::addColumn<QString>("importName"); // empty: none proposed
    // The two proposals differ for a FIS race: the export offers the number cut to seven
    // characters, the import the whole number.
    QTest::newRow("FIS men") << 1 << "GER0123.001"
                             << "GER0123.zip"
                             << "GER0123.001.zip";
    QTest::newRow("club race") << 8 << "77"
                               << "77.zip"
                               << "";
    // Without a number there is nothing to build a file name from, so the export falls back to a
    // fixed one.
    QTest::newRow("club race without number") << 8 << ""
                                              << "Nennliste.zip"
                                              << "";
}

void TestNennliste::commandsWriteAndImportThroughDialogs()
{
    QFETCH(int, typ);
    QFETCH(QString, nummer);
    QFETCH(QString, exportName);
    QFETCH(QString, importName);
    TSubsystemRegistrar registrar;
    RegisterRegistration(registrar);
    // The archive has to outlive the first fixture, so it is not written into that fixture's own
    // folder.
    QTemporaryDir elsewhere;
    const QString path = QDir(elsewhere.path()).filePath(exportName);
    {
        // Written from an entry-list file whose list header is filled.
        TTeilnehmerFixture f(typ, true);
        TMainForm form;
        // The commands reach the window through the global MainForm. This object is declared after
        // form and so is destroyed before it, in both parts of the test.
        const TPointTo pointMainForm(MainForm, &form);
        // The settings have a club too, so the check on the written head shows that the club of
        // the header goes first, through the menu command as well. It is cleared at the end of the
        // block because Settings is global.
        Settings.NennVerein = QStringLiteral("SC Einstellung");
        f.bewerb->disziplin[0].bewerbsnummer = nummer;
        for (int i = 1; i <= 6; ++i)
            f.bewerb->disziplin[0].listenkopf[size_t(i)] = QStringLiteral("x");
        f.bewerb->disziplin[0].listenkopf[2] = QStringLiteral("SC Absender");
        f.add(1, QStringLiteral("MÜLLER"), QStringLiteral("Hans"), QVariant(), QStringLiteral("501111"));
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET sex='M'"));
        // The file dialog is answered from this list, so the answer must be queued before the
        // command runs. The path chosen differs from the proposal, which shows that the answer is
        // used.
        f.answers.fileAnswers << path;
        MainCommands::Nennliste3(form);
        QCOMPARE(f.answers.fileRequests.size(), 1);
        QCOMPARE(f.answers.fileRequests.first().caption, QStringLiteral("Nennliste speichern unter"));
        QCOMPARE(f.answers.fileRequests.first().filter, QStringLiteral("Nennliste (*.zip)"));
        QCOMPARE(f.answers.fileRequests.first().fileName, QDir(Settings.DataDir).filePath(exportName));
        QVERIFY(f.answers.messages.isEmpty());
        QCOMPARE(f.answers.statusTexts,
                 QStringList{QStringLiteral("Datei geschrieben: ")
                             + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())});
        QVERIFY(Member(ReadFile(path), 0).contains("\tSC Absender\t"));
        Settings.NennVerein.clear();
    }
    // Imported into a fresh competition, from the menu and then dropped on the window.
    TTeilnehmerFixture f(typ);
    f.bewerb->disziplin[0].bewerbsnummer = nummer;
    // Needed for the FIS row, where a rider with a code that is not in the list would be skipped.
    // In the club race the entry is not needed and changes nothing in the expected result.
    DbExec(DM1->cxnStammdat(),
           QStringLiteral("INSERT INTO tblFISalarm (FISCODE, SURNAME, NAME, NAT) VALUES "
                          "('501111','MÜLLER','Hans','GER')"));
    TMainForm form;
    const TPointTo pointMainForm(MainForm, &form);
    form.FMode = ModeBewerb;
    f.answers.fileAnswers << path;
    MainCommands::ausDatei1(form);
    QCOMPARE(f.answers.fileRequests.size(), 1);
    QCOMPARE(f.answers.fileRequests.first().caption, QStringLiteral("Nennliste importieren"));
    QCOMPARE(f.answers.fileRequests.first().filter, QStringLiteral("Nennliste (*.zip)"));
    QCOMPARE(f.answers.fileRequests.first().fileName,
             importName.isEmpty() ? QString() : QDir(Settings.DataDir).filePath(importName));
    // From the menu a hint comes first, before the file is chosen, and then the result.
    QCOMPARE(f.answers.texts(),
             (QStringList{LoadStr(Msg::NennlisteImportHinweis),
                          QStringLiteral("Anzahl übernommener Datensätze: 1 von 1.")}));
    QCOMPARE(int(form.FMode), int(ModeBewerb));

    f.answers.messages.clear();
    MainCommands::ImportDroppedNennliste(form, path);
    // The count is still the one request from the menu: a dropped file brings its path along, so
    // neither the dialog nor the hint appears again.
    QCOMPARE(f.answers.fileRequests.size(), 1);
    QCOMPARE(f.answers.texts(),
             QStringList{QStringLiteral("Anzahl übernommener Datensätze: 1 von 1.\r\n"
                                        "Davon 0 neu angelegt und 1 bestehende Teilnehmer "
                                        "aktualisiert.")});
    QCOMPARE(f.rows(QStringLiteral("SELECT code, nachname, dhaktiv FROM tblTeilnehmer")),
             QStringList{"501111|MÜLLER|1"});
}

void TestNennliste::commandProposalsStayInTheDataFolder()
{
    // A number naming another folder: no proposal for the import, the standard name for the export.
    TBewerb odd(false, 3);
    // The slashes would lead out of the data folder if the number went into the path as it is. The
    // import then proposes nothing, and the export uses its standard name inside the folder.
    odd.disziplin[0].bewerbsnummer = QStringLiteral("../../etc/x");
    QCOMPARE(NennlisteImportVorschlag(odd, 0, QStringLiteral("/data")), QString());
    QCOMPARE(NennlisteExportVorschlag(odd, 0, QStringLiteral("/data")), QStringLiteral("/data/Nennliste.zip"));
}

// The two online menu commands with the real archive: what is sent is what a fetch imports.
void TestNennliste::onlineCommandsSendAndFetchTheArchive()
{
    TSubsystemRegistrar registrar;
    RegisterRegistration(registrar);
    // The commands read the server address from the settings file, so it has to be written before
    // a command runs. Each server is created anew, and the file is written again for it.
    const auto pointIniAt = [](const FakeServer &server) {
        WriteFile(IniFileName, "[HTTP]\r\nURL=" + server.base().toUtf8() + "\r\n");
    };
    QByteArray sent;
    {
        TTeilnehmerFixture f(8, true);
        FakeServer server;
        server.reply = "Nennliste gespeichert";
        pointIniAt(server);
        f.bewerb->disziplin[0].bewerbsnummer = QStringLiteral("77");
        for (int i = 1; i <= 6; ++i)
            f.bewerb->disziplin[0].listenkopf[size_t(i)] = QStringLiteral("x");
        f.add(1, QStringLiteral("MÜLLER"), QStringLiteral("Hans"), QVariant(), QString(), QStringLiteral("SC Tal"));
        f.add(2, QStringLiteral("HUBER"), QStringLiteral("Anna"), QVariant(), QString(), QStringLiteral("SC Berg"));
        // Gives each rider a category, since the import refuses a line whose category it does not
        // know.
        f.exec(QStringLiteral("UPDATE tblTeilnehmer SET sex=CASE id WHEN 1 THEN 'M' ELSE 'W' END"));
        TMainForm form;
        const TPointTo pointMainForm(MainForm, &form);
        QVERIFY(RunSubsystemCommand(TCmd::Online1, form));
        QCOMPARE(server.requestLine, QByteArray("POST /ski-online/formular/torvana_teilnehmer.php?code=77 HTTP/1.1"));
        QCOMPARE(f.answers.texts(), QStringList{QStringLiteral("Ergebnismeldung:\r\nNennliste gespeichert")});
        // Keeps the body of the request beyond this block. It is the bare archive, as Member() can
        // open it directly, and the second half of the test puts it behind a status line, as a
        // server would.
        sent = server.body;
        QString b, t;
        Member(sent, 0, &b);
        const QByteArray teilnehmer = Member(sent, 1, &t);
        QCOMPARE((QStringList{b, t}), (QStringList{"B_77.txt", "T_77.txt"}));
        QVERIFY2(teilnehmer.contains(Cp1252(QStringLiteral("MÜLLER\tHans"))), teilnehmer.constData());
        QVERIFY2(teilnehmer.contains("HUBER\tAnna"), teilnehmer.constData());
    }

    // Each call fetches into a competition of its own, so the second reply cannot profit from
    // riders stored by the first. The results are handed out by reference because the fixture ends
    // with the call.
    const auto fetch = [&](const QByteArray &reply, QStringList &texts, QStringList &rows) {
        TTeilnehmerFixture f(8);
        FakeServer server;
        server.reply = reply;
        pointIniAt(server);
        f.bewerb->disziplin[0].bewerbsnummer = QStringLiteral("77");
        TMainForm form;
        const TPointTo pointMainForm(MainForm, &form);
        form.FMode = ModeBewerb;
        RunSubsystemCommand(TCmd::vonWebserver1, form);
        texts = f.answers.texts();
        rows = f.rows(QStringLiteral("SELECT nachname, vorname, verein FROM tblTeilnehmer ORDER BY nachname"));
    };
    QStringList texts, rows;
    fetch("[OK]\r\n" + sent, texts, rows);
    // The second message holds the result, as another one is shown before it. With value(1) a
    // missing message gives an empty text and a failed comparison.
    QCOMPARE(texts.value(1), QStringLiteral("Anzahl übernommener Datensätze: 2 von 2."));
    QCOMPARE(rows, (QStringList{"HUBER|Anna|SC Berg", "MÜLLER|Hans|SC Tal"}));

    // A valid archive follows, but the status line does not report success. That line must decide:
    // its text is shown to the user and not one rider is stored.
    fetch("FEHLER: unbekannter Code\r\n" + sent, texts, rows);
    QCOMPARE(texts.value(1), QStringLiteral("Ergebnismeldung:\r\nFEHLER: unbekannter Code"));
    QCOMPARE(rows, QStringList());
}

// Supplies main() with an application object, which the windows in the command tests need. The
// class is declared in this .cpp file, so the code moc generates for it has to be included at the
// end, after the declaration.
QTEST_MAIN(TestNennliste)
#include "tst_nennliste.moc"
