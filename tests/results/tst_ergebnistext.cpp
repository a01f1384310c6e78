// The files written from a ranking: the association's fixed-width result and header files (bytes,
// widths, check lines, times that do not fit their field) and the tab-separated result file.
#include "core/BefehlsKontext.h"
#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/FileUtils.h"
#include "core/GlobalVars.h"
#include "core/TimeUtils.h"
#include "results/ranking/ErgebnisText.h"

#include "TestSupport.h"

#include <QTest>

#include <memory>

namespace {

// Times are held as fractions of a day, so Sek(43.2) is 0.0005. The tests write them in seconds
// and convert here.
double Sek(double s) { return s / 86400.0; }

// Appends a person at the end of the ranking, so the order of the calls is the order in the files.
// The list owns the person through a pointer, which keeps the returned reference valid when later
// calls make the list grow; it ends with the ranking.
TPersonRang &Add(TRanglisteErgebnis &r, const QString &code, const QString &nachname, const QString &vorname)
{
    auto p = std::make_unique<TPersonRang>();
    p->code = code;
    p->nachname = nachname;
    p->vorname = vorname;
    // Entries start as classified. A test that needs a failure overwrites the status afterwards.
    p->status = TRangStatus::Klassiert();
    r.liste.push_back(std::move(p));
    return *r.liste.back();
}

// Sets both runs and the total. The total is taken as given, not added up, so a test can give
// values that do not belong together.
void Times(TPersonRang &p, double lauf1, double lauf2, double total)
{
    p.lauf[0].netto = lauf1;
    p.lauf[0].ergcode = 0;
    p.lauf[1].netto = lauf2;
    // RangKeineZeit as second time marks that run as not finished with -1. Any smaller value, zero
    // included, counts as a finished run.
    p.lauf[1].ergcode = lauf2 < RangKeineZeit ? 0 : -1;
    p.total = total;
}

// A small race: two classified entries, then one that failed and one classified behind it.
TRanglisteErgebnis SmallRace()
{
    TRanglisteErgebnis r;
    TPersonRang &a = Add(r, QStringLiteral("12345678X"), QStringLiteral("Müller"), QStringLiteral("Anna"));
    a.sex = QStringLiteral("W");
    a.jahrgang = 2005;
    a.nation = QStringLiteral("GERMANY");
    a.rpunkte = 12.5;
    // 65.43 and 45.67 make 111.10 seconds, which the result file shows as 1:51.10.
    Times(a, Sek(65.43), Sek(45.67), Sek(111.10));
    TPersonRang &b =
        Add(r, QStringLiteral("AUT1"), QStringLiteral("Obermoser-Hinterberger"), QStringLiteral("Maximilian"));
    b.jahrgang = 1999;
    // The result file writes this constant as 9999.99.
    b.rpunkte = KeinePunkte;
    Times(b, Sek(50), RangKeineZeit, Sek(50));
    TPersonRang &c = Add(r, QStringLiteral("X"), QStringLiteral("Ausfall"), QStringLiteral("Otto"));
    // Unpacked from 12, the status is no longer classified, and the result lines end before this
    // entry.
    c.status = TRangStatus::AusGepackt(12);
    TPersonRang &d = Add(r, QStringLiteral("Y"), QStringLiteral("Dahinter"), QStringLiteral("Eva"));
    // Still classified, so it tells a writer that stops at the first failure from one that merely
    // leaves failed entries out.
    Times(d, Sek(70), Sek(70), Sek(140));
    return r;
}

// Latin-1 and Windows-1252 agree on the umlauts and the ß used here. Characters that Windows-1252
// keeps between 0x80 and 0x9F, the euro sign for one, would not survive this conversion.
QByteArray Cp1252(const char *utf8) { return QString::fromUtf8(utf8).toLatin1(); }

// Builds the expected last line: the sum of all bytes before it, line ends included, right-aligned
// in ten places. For "A" with CR LF that is 65 + 13 + 10 = 88, so eight blanks and 88.
QByteArray CheckLine(const QByteArray &lines)
{
    qint64 sum = 0;
    // Each byte has to count as 0 to 255. Where char is signed, the ü (0xFC) would otherwise add
    // -4 in place of 252.
    for (char c : lines)
        sum += uchar(c);
    return QByteArray::number(sum).rightJustified(10, ' ') + "\r\n";
}

} // namespace

// Qt Test calls init before and cleanup after each test, and once for each row where a slot of the
// same name ending in _data supplies rows. No test therefore sees the files of another.
class TestErgebnisText : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void ergebnisLines();
    void ergebnisNationColumn();
    void ergebnisLetterOutsideTheCodePage();
    void controlCharactersBecomeBlanks_data();
    void controlCharactersBecomeBlanks();
    void ergebnisTimeField_data();
    void ergebnisTimeField();
    void ergebnisRefusalLeavesFileAlone();
    void listenkopfLines();
    void listenkopfNumber_data();
    void listenkopfNumber();
    void listenkopfZeroDateSetAndSaved();
    void exportTiesAndMaxRank();
    void exportNoTime_data();
    void exportNoTime();
    void exportKeepsEveryLetter_data();
    void exportKeepsEveryLetter();
    void fileThatCannotBeCreated();

private:
    // The temporary folder for the files of one test; init makes it and cleanup lets it go.
    std::unique_ptr<TempProgramDir> m_prog;
};

void TestErgebnisText::init()
{
    m_prog = std::make_unique<TempProgramDir>();
    // A setting for the whole program, set anew before each test so that no result depends on the
    // order of the tests.
    Settings.TimeDecimals = 4;
}

void TestErgebnisText::cleanup()
{
    // The globals are cleared here as well, so the next test starts without an open competition or
    // data module.
    Bewerb = nullptr;
    DM1 = nullptr;
    m_prog.reset();
}

void TestErgebnisText::ergebnisLines()
{
    // The third argument switches the nation column, four bytes a line: 74 bytes without it, 78
    // with it.
    const QByteArray bytes = ErgebnisTextBytes(SmallRace(), DzSlalom, false, TZeitGenauigkeit{});
    // The ninth character of the code is dropped. Code and blank take 9 bytes and the name 25,
    // then come sex, the year as two places (2005 gives a blank and 5), three times, the points
    // and CR LF.
    const QByteArray a =
        "12345678 " + Cp1252("Müller Anna              ") + " W  5  1:05.43   45.67 1:51.10   12.50\r\n";
    // Surname and first name share the 25 places, so only "Ma" is left of Maximilian. The missing
    // second run is written as 0.00 and the unset sex as a blank.
    const QByteArray b = "AUT1     Obermoser-Hinterberger Ma   99    50.00    0.00   50.00 9999.99\r\n";
    QCOMPARE(a.size(), 74);
    QCOMPARE(b.size(), 74);
    // Only the leading classified entries; the one behind the failure is not written.
    QCOMPARE(bytes, a + b + CheckLine(a + b));
    QCOMPARE(CheckLine(a + b).size(), 12);
    QVERIFY(bytes.contains('\xFC')); // the umlaut is one Windows-1252 byte, counted in the check line
}

void TestErgebnisText::ergebnisNationColumn()
{
    const QList<QByteArray> lines = ErgebnisTextBytes(SmallRace(), DzSlalom, true, TZeitGenauigkeit{}).split('\n');
    QCOMPARE(lines.size(), 4); // two entries, the check line, nothing after its CR LF
    // The split took the LF, which is added back before the length is compared.
    QCOMPARE(lines[0].size() + 1, 78);
    // GERMANY is cut to the four places of the column. The second entry has no nation and gets
    // four blanks, so the columns behind it do not move.
    QCOMPARE(lines[0].mid(35, 4), QByteArray("GERM"));
    QCOMPARE(lines[1].mid(35, 4), QByteArray("    "));
    QCOMPARE(lines[0].mid(39), QByteArray("W  5  1:05.43   45.67 1:51.10   12.50\r"));
}

void TestErgebnisText::ergebnisLetterOutsideTheCodePage()
{
    // A letter Windows-1252 lacks takes one byte as well, so the columns stay where they are.
    TRanglisteErgebnis r;
    Times(Add(r, QStringLiteral("POL1"), QStringLiteral("Łukasz"), QStringLiteral("Ewa")), Sek(50), Sek(50), Sek(100));
    const QByteArray line = ErgebnisTextBytes(r, DzSlalom, false, TZeitGenauigkeit{}).split('\n').first();
    QCOMPARE(line.size() + 1, 74);
    // The name begins at column 9, behind the eight places of the code and a blank.
    QCOMPARE(line.mid(9, 10), QByteArray("?ukasz Ewa"));
}

// A line break or TAB stored in a name splits no line of any of the three files.
void TestErgebnisText::controlCharactersBecomeBlanks_data()
{
    QTest::addColumn<QString>("nachname");
    QTest::addColumn<QByteArray>("feld"); // the name field of the result file
    // CR and LF become one blank each, so the text keeps its length: 15 characters here, while the
    // two rows below need one more blank to fill the field.
    QTest::newRow("CR LF") << QStringLiteral("Ober\r\nmoser") << QByteArray("Ober  moser Eva");
    QTest::newRow("LF") << QStringLiteral("Ober\nmoser") << QByteArray("Ober moser Eva ");
    QTest::newRow("TAB") << QStringLiteral("Ober\tmoser") << QByteArray("Ober moser Eva ");
}

// Puts control characters into code, surname, club, place and title, then counts the lines or
// separators of each file. One that got through would give a line or a column too many.
void TestErgebnisText::controlCharactersBecomeBlanks()
{
    QFETCH(QString, nachname);
    QFETCH(QByteArray, feld);
    TRanglisteErgebnis r;
    TPersonRang &p = Add(r, QStringLiteral("A\r\n1"), nachname, QStringLiteral("Eva"));
    p.rang = 1;
    p.verein = QStringLiteral("SC\r\nTal");
    Times(p, Sek(50), Sek(50), Sek(100));
    const QList<QByteArray> ext = ErgebnisTextBytes(r, DzSlalom, false, TZeitGenauigkeit{}).split('\n');
    QCOMPARE(ext.size(), 3); // the entry, the check line, nothing after its CR LF
    QCOMPARE(ext[0].size() + 1, 74);
    // The code of four characters, its CR LF now two blanks, is filled up to eight places and
    // followed by the dividing blank.
    QCOMPARE(ext[0].left(9), QByteArray("A  1     "));
    QCOMPARE(ext[0].mid(9, 15), feld);

    TBewerb b(false, 2);
    b.ort = QStringLiteral("Ober\r\ndorf");
    b.bname = QStringLiteral("Kreis-\r\nmeisterschaft");
    const QList<QByteArray> rxt = ListenkopfTextBytes(r, b, DzSlalom, 0, TZeitGenauigkeit{}).split('\n');
    QCOMPARE(rxt.size(), 16); // 14 values, the check line, nothing after it
    // The third line holds the place in capitals, then a slash and the nation. The two blanks
    // stand for the CR LF.
    QCOMPARE(rxt[2].left(13), QByteArray("OBER  DORF / "));

    const QList<QByteArray> tsv = ErgebnisExportBytes(r, b, DzSlalom, 99, TZeitGenauigkeit{}).split('\n');
    QCOMPARE(tsv.size(), 3); // the header, the entry, nothing after it
    // Ten columns have nine separators. A TAB kept from the surname would make a tenth.
    QCOMPARE(tsv[1].count('\t'), 9);
}

void TestErgebnisText::ergebnisTimeField_data()
{
    // A negative value stands for RangKeineZeit; the test translates it.
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("disziplin");
    QTest::addColumn<QByteArray>("field"); // empty: the file is refused
    QTest::newRow("minute fills the field") << 65.43 << int(DzSlalom) << QByteArray("1:05.43");
    QTest::newRow("seconds right-aligned") << 45.67 << int(DzSlalom) << QByteArray("  45.67");
    QTest::newRow("one-digit seconds") << 5.43 << int(DzSlalom) << QByteArray("   5.43");
    QTest::newRow("no time") << 0.0 << int(DzSlalom) << QByteArray("   0.00");
    QTest::newRow("missing run") << -1.0 << int(DzSlalom) << QByteArray("   0.00");
    // 10:05.49 needs eight places and the field has seven, so the last digit is dropped. It is
    // cut, not rounded, which would give 10:05.5.
    QTest::newRow("ten minutes keep one decimal") << 605.49 << int(DzSlalom) << QByteArray("10:05.4");
    QTest::newRow("ten minutes, one decimal fit") << 605.43 << int(DzNordicBlading) << QByteArray("10:05.4");
    // Rounding would turn this into 60:00.0; cutting keeps it below the hour.
    QTest::newRow("just under an hour") << 3599.99 << int(DzSlalom) << QByteArray("59:59.9");
    // Even with one decimal, 1:00:05.4 takes nine places, so the whole file is refused.
    QTest::newRow("an hour does not fit") << 3605.4 << int(DzSlalom) << QByteArray();
    QTest::newRow("an hour, one decimal, does not") << 3605.4 << int(DzNordicBlading) << QByteArray();
}

void TestErgebnisText::ergebnisTimeField()
{
    QFETCH(double, seconds);
    QFETCH(int, disziplin);
    QFETCH(QByteArray, field);
    TRanglisteErgebnis r;
    TPersonRang &p = Add(r, QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("B"));
    const double t = seconds < 0 ? RangKeineZeit : Sek(seconds);
    // The second run and the total are one second and fit, so a refusal can only come from the
    // first run.
    Times(p, t, Sek(1), Sek(1));
    if (field.isEmpty()) {
        // The message is checked too: it has to name the person, surname first, so that the user
        // finds the entry.
        try {
            ErgebnisTextBytes(r, disziplin, false, TZeitGenauigkeit{});
            QFAIL("a time too wide for its field was written");
        } catch (const EFileError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("A B")), qPrintable(e.message()));
        }
        return;
    }
    // The first time starts at column 41: 9 for code and blank, 25 for the name, 5 for sex and
    // year with their blanks, and 2 more blanks.
    QCOMPARE(ErgebnisTextBytes(r, disziplin, false, TZeitGenauigkeit{}).mid(41, 7), field);
}

void TestErgebnisText::ergebnisRefusalLeavesFileAlone()
{
    const QString file = m_prog->file(QStringLiteral("erg.ext"));
    QVERIFY(WriteFile(file, "old"));
    TRanglisteErgebnis r;
    // Both runs, 30:00 and 30:20, fit their fields. Only the total of 1:00:20 does not, so the
    // refusal comes at the last time of the line.
    Times(Add(r, QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("B")), Sek(1800), Sek(1820), Sek(3620));
    TBewerb b(false, 2);
    QVERIFY_THROWS_EXCEPTION(EFileError, WriteErgebnisText(file, r, b, DzSlalom, false, TZeitGenauigkeit{}));
    // The refusal has to come before the file is opened for writing, otherwise the old content
    // would be lost.
    QCOMPARE(ReadFile(file), QByteArray("old"));
    // A race that fits replaces the old file.
    r.liste[0]->total = Sek(620);
    WriteErgebnisText(file, r, b, DzSlalom, false, TZeitGenauigkeit{});
    QCOMPARE(ReadFile(file), ErgebnisTextBytes(r, DzSlalom, false, TZeitGenauigkeit{}));
}

void TestErgebnisText::listenkopfLines()
{
    TBewerb b(false, 2);
    // In capitals the ß stays a single letter. Written as SS it would make the text longer.
    b.ort = QStringLiteral("Weißensee");
    b.nation = QStringLiteral("GER");
    b.bname = QStringLiteral("Kreiscup Slalom");
    TDisziplin &d = b.disziplin[DzSlalom];
    d.bewerbsnummer = QStringLiteral("12345678");
    // A blank is put in behind the second character, which gives "AB CD123".
    d.listenkopf[5] = QStringLiteral("ABCD123");
    // The blanks around the number are removed before it is right-aligned in three places.
    d.listenkopf[29] = QStringLiteral(" 45 ");
    d.listenkopf[18] = QStringLiteral("180");
    // Text that is no number is written as 0, like a value that was left empty.
    d.listenkopf[19] = QStringLiteral("abc");
    TRanglisteErgebnis r;
    r.fWert = 1010;
    r.bestzeitHerren = Sek(98.76);
    // The penalty is rounded to two decimals, 23.456 to 23.46. The women's values stand before the
    // men's in the file.
    r.zuschlagHerren = 23.456;
    // No women's entry: best time and penalty of the women are zero.
    const QByteArray lines = "123456/78\r\n"
                             "17.01.26\r\n"
        + Cp1252("WEIßENSEE / GER          \r\n")
        + "KREISCUP SLALOM                     \r\n"
          "AB CD123                \r\n"
          "1010\r\n"
          "    0.00\r\n"
          "   0.00\r\n"
          " 1:38.76\r\n"
          "  23.46\r\n"
          " 45\r\n"
          "  0\r\n"
          " 180\r\n"
          "   0\r\n";
    QCOMPARE(ListenkopfTextBytes(r, b, DzSlalom, DateToDateTime(QDate(2026, 1, 17)), TZeitGenauigkeit{}),
             lines + CheckLine(lines));
}

void TestErgebnisText::listenkopfNumber_data()
{
    QTest::addColumn<QString>("nummer");
    QTest::addColumn<QByteArray>("line");
    // The field has nine places. Eight characters and the slash fill it exactly, shorter numbers
    // are padded and longer ones cut.
    QTest::newRow("eight characters get the slash") << "12345678" << QByteArray("123456/78");
    QTest::newRow("seven characters as they are") << "1234567" << QByteArray("1234567  ");
    QTest::newRow("ten characters cut") << "1234567890" << QByteArray("123456789");
}

void TestErgebnisText::listenkopfNumber()
{
    QFETCH(QString, nummer);
    QFETCH(QByteArray, line);
    TBewerb b(false, 2);
    b.disziplin[DzSlalom].bewerbsnummer = nummer;
    QCOMPARE(ListenkopfTextBytes(TRanglisteErgebnis(), b, DzSlalom, 46000, TZeitGenauigkeit{}).split('\r').first(),
             line);
}

// With no date set, writing the header uses today's date and also stores it in the competition.
// That takes a real database file, which is read back at the end.
void TestErgebnisText::listenkopfZeroDateSetAndSaved()
{
    const QString file = m_prog->file(QStringLiteral("Cup.db"));
    CreateBwbTemplate(file, 2);
    TDM1 dm;
    // Locals are destroyed in reverse order, so each TPointTo goes before the object its global
    // points to. Keep this order of declarations.
    const TPointTo dataModule(DM1, &dm);
    dm.OpenBewerb(file);
    std::unique_ptr<TBewerb> b = TBewerb::CreateFromFile(file, CurrentBefehlsKontext());
    const TPointTo open(Bewerb, b.get());
    b->disziplin[DzSlalom].datum_rangliste = 0;

    const QString rxt = m_prog->file(QStringLiteral("erg.rxt"));
    WriteListenkopfText(rxt, TRanglisteErgebnis(), *b, CurrentBefehlsKontext(), DzSlalom, TZeitGenauigkeit{});
    const QByteArray today = QDate::currentDate().toString(QStringLiteral("dd.MM.yy")).toLatin1();
    // Splitting at CR leaves the LF at the front of the next piece.
    QCOMPARE(ReadFile(rxt).split('\r').at(1), "\n" + today);
    // Loaded anew, because the object in memory could hold the date without its having been saved.
    std::unique_ptr<TBewerb> again = TBewerb::CreateFromFile(file, CurrentBefehlsKontext());
    QCOMPARE(DateTimeToDate(again->disziplin[DzSlalom].datum_rangliste), QDate::currentDate());
}

void TestErgebnisText::exportTiesAndMaxRank()
{
    TRanglisteErgebnis r;
    TPersonRang &a = Add(r, QStringLiteral("C1"), QStringLiteral("Zäh"), QStringLiteral("Ida"));
    a.rang = 1;
    a.sex = QStringLiteral("W");
    a.jahrgang = 2010;
    a.grp = QStringLiteral("U14");
    a.verein = QStringLiteral("SC Blau");
    a.nation = QStringLiteral("BY");
    Times(a, Sek(32.1), Sek(33.33), Sek(65.43));
    TPersonRang &b = Add(r, QStringLiteral("C2"), QStringLiteral("Gleich"), QStringLiteral("Jo"));
    // Rank 0 means the same place as the entry before; the export writes that entry's rank, 1, in
    // its place.
    b.rang = 0; // tied with the one before
    Times(b, Sek(32.1), Sek(33.33), Sek(65.43));
    TPersonRang &c = Add(r, QStringLiteral("C3"), QStringLiteral("Dritter"), QStringLiteral("Max"));
    c.rang = 3;
    Times(c, Sek(40), Sek(40), Sek(80));
    TBewerb bw(false, 2);
    bw.disziplin[DzSlalom].durchgaenge = 2;

    // Times have a decimal comma here, unlike in the result file. An unset year of birth is
    // written as 0 and other unset texts stay empty between their TABs.
    const QByteArray expected = "code\tnachname\tvorname\tgeschlecht\tjahrgang\tklasse\tverein\tverband\trang\tzeit\r\n"
        + Cp1252("C1\tZäh\tIda\tW\t2010\tU14\tSC Blau\tBY\t1\t1:05,43\r\n")
        + "C2\tGleich\tJo\t\t0\t\t\t\t1\t1:05,43\r\n";
    // The limit applies to the rank, not to the number of lines. With 2, both entries on rank 1
    // are written and the one on rank 3 is left out.
    QCOMPARE(ErgebnisExportBytes(r, bw, DzSlalom, 2, TZeitGenauigkeit{}), expected);
    QVERIFY(ErgebnisExportBytes(r, bw, DzSlalom, 3, TZeitGenauigkeit{}).endsWith("\t3\t1:20,00\r\n"));
}

void TestErgebnisText::exportNoTime_data()
{
    QTest::addColumn<int>("disziplin");
    // In seconds. The value 70 also tells the test to mark the second run as failed.
    QTest::addColumn<double>("total");
    QTest::addColumn<bool>("variante");
    QTest::addColumn<int>("rodel"); // 0 none, 1 toboggan, 2 toboggan ranked in the Austrian variant
    QTest::addColumn<QByteArray>("zeit");
    QTest::newRow("no total") << int(DzSlalom) << 0.0 << false << 0 << QByteArray("0,00");
    QTest::newRow("no total, one decimal") << int(DzNordicBlading) << 0.0 << false << 0 << QByteArray("0,0");
    QTest::newRow("failed run counts outside the variant")
        << int(DzSlalom) << 70.0 << false << 0 << QByteArray("1:10,00");
    QTest::newRow("failed run in the scale-value variant") << int(DzSlalom) << 70.0 << true << 0 << QByteArray("0,00");
    QTest::newRow("failed run of a toboggan race counts")
        << int(DzSlalom) << 70.0 << false << 1 << QByteArray("1:10,00");
    QTest::newRow("failed run of an Austrian toboggan race")
        << int(DzSlalom) << 70.0 << false << 2 << QByteArray("0,00");
    // The columns have no fixed width, so the hour that the result file refuses is written in
    // full.
    QTest::newRow("an hour is not cut") << int(DzSlalom) << 3605.5 << false << 0 << QByteArray("1:00:05,50");
}

void TestErgebnisText::exportNoTime()
{
    QFETCH(int, disziplin);
    QFETCH(double, total);
    QFETCH(bool, variante);
    QFETCH(int, rodel);
    QFETCH(QByteArray, zeit);
    TRanglisteErgebnis r;
    r.schuelerSkalenwert = variante;
    // The variant is the ranking's, not the program's language.
    r.austrian = rodel == 2;
    TPersonRang &p = Add(r, QStringLiteral("C1"), QStringLiteral("A"), QStringLiteral("B"));
    p.rang = 1;
    Times(p, Sek(35), Sek(35), Sek(total));
    // Exact comparison works because the number comes straight from the data row. The total stays
    // set, so only the failed run can turn the time into 0,00.
    p.lauf[1].ergcode = total == 70.0 ? 2 : 0;
    // The second argument is the kind of competition: a toboggan race, or a kind that is none.
    TBewerb b(false, quint8(rodel ? BaRodelnOhnePunkte : 4));
    b.disziplin[size_t(disziplin)].durchgaenge = 2;
    QVERIFY(ErgebnisExportBytes(r, b, disziplin, 99, TZeitGenauigkeit{}).endsWith("\t1\t" + zeit + "\r\n"));
}

void TestErgebnisText::exportKeepsEveryLetter_data()
{
    QTest::addColumn<QString>("nachname");
    QTest::addColumn<QString>("vorname");
    QTest::addColumn<bool>("ansi"); // every letter in Windows-1252
    // The ř, č and ě have no place in Windows-1252.
    QTest::newRow("Czech") << QStringLiteral("Dvořák") << QStringLiteral("Čeněk") << false;
    QTest::newRow("Polish") << QStringLiteral("Łukasiewicz") << QStringLiteral("Ewa") << false;
    QTest::newRow("German") << QStringLiteral("Zäh") << QStringLiteral("Jörg") << true;
}

void TestErgebnisText::exportKeepsEveryLetter()
{
    // The certificates' mail merge reads the names back as they were entered.
    QFETCH(QString, nachname);
    QFETCH(QString, vorname);
    QFETCH(bool, ansi);
    TRanglisteErgebnis r;
    TPersonRang &a = Add(r, QStringLiteral("C1"), QStringLiteral("Müller"), QStringLiteral("Anna"));
    a.rang = 1;
    Times(a, Sek(32.1), Sek(33.33), Sek(65.43));
    TPersonRang &b = Add(r, QStringLiteral("C2"), nachname, vorname);
    b.rang = 2;
    // Both accented letters of the club exist in Windows-1252, so the names alone decide the
    // encoding.
    b.verein = QStringLiteral("SK Ústí");
    Times(b, Sek(40), Sek(40), Sek(80));
    TBewerb bw(false, 2);
    bw.disziplin[DzSlalom].durchgaenge = 2;
    const QByteArray bytes = ErgebnisExportBytes(r, bw, DzSlalom, 9, TZeitGenauigkeit{});
    const QString text =
        QStringLiteral("code\tnachname\tvorname\tgeschlecht\tjahrgang\tklasse\tverein\tverband\trang\tzeit\r\n"
                       "C1\tMüller\tAnna\t\t0\t\t\t\t1\t1:05,43\r\n"
                       "C2\t%1\t%2\t\t0\t\tSK Ústí\t\t2\t1:20,00\r\n")
            .arg(nachname, vorname);
    // One letter outside the code page turns the whole file into UTF-8 with a byte order mark,
    // Müller's line included. Otherwise it stays at one byte a letter, without a mark.
    QCOMPARE(bytes, ansi ? text.toLatin1() : "\xEF\xBB\xBF" + text.toUtf8());
    // The association's result file stays Windows ANSI, one byte a letter.
    QVERIFY(!ErgebnisTextBytes(r, DzSlalom, false, TZeitGenauigkeit{}).contains("\xEF\xBB\xBF"));
}

void TestErgebnisText::fileThatCannotBeCreated()
{
    // The folder is never made, so the file cannot be created. The message has to name the full
    // path.
    const QString file = m_prog->file(QStringLiteral("fehlt/erg.txt"));
    TBewerb b(false, 2);
    try {
        ExportErgebnisText(file, SmallRace(), b, DzSlalom, 10, TZeitGenauigkeit{});
        QFAIL("no error for a file in a missing folder");
    } catch (const EFileError &e) {
        QVERIFY(e.message().contains(file));
    }
}

QTEST_MAIN(TestErgebnisText)
#include "tst_ergebnistext.moc"
