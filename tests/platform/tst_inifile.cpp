/*
 * Runs IniFile against real files in a temporary folder and compares results down to the byte. A
 * test puts raw bytes on disk, opens an IniFile on them and reads values, or changes some, saves
 * with UpdateFile and looks at the file again. The table-driven tests take their rows from the
 * matching _data function, and each row overwrites the same test.ini. Together they fix how names
 * are matched, how values are parsed, which encoding and line ends a save produces, what a save
 * must leave untouched, and how a failed save reports itself.
 */
#include "platform/CodePage.h"
#include "platform/IniFile.h"

#include "FullDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestIniFile : public QObject {
    Q_OBJECT

private:
    // One folder serves the whole run, so files left by one test are still there for the next. It
    // is deleted with the test object.
    QTemporaryDir m_dir;
    QString path(const QString &name = QStringLiteral("test.ini")) const { return m_dir.filePath(name); }
    // Truncates first, so nothing of the previous row's text survives. The file is closed on
    // return, which puts the bytes on disk before an IniFile opens it.
    void put(const QByteArray &bytes, const QString &name = QStringLiteral("test.ini")) const
    {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // A file that cannot be opened gives an empty array, just like an empty file. Where the
    // difference matters, the caller has to check for existence itself.
    QByteArray get(const QString &name = QStringLiteral("test.ini")) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    void namesIgnoreCaseAndFirstWins();
    void stringValues_data();
    void stringValues();
    void integerAndBool_data();
    void integerAndBool();
    void floats_data();
    void floats();
    void times_data();
    void times();
    void encodings_data();
    void encodings();
    void writeKeepsEverythingElse();
    void writeFormAndRoundTrip();
    void missingFileAndFailures();
    void saveOnFullDisk();
};

void TestIniFile::namesIgnoreCaseAndFirstWins()
{
    // Two kinds of duplicate in different case: a key repeated within its section, and a section
    // header repeated further down.
    put("[Time]\r\nInterface=/dev/ttyS0\r\ninterface=second\r\n[TIME]\r\nDEVICE=later section\r\n"
        "[zielanz]\r\nactive=1\r\n");
    IniFile ini(path());
    QCOMPARE(ini.ReadString("TIME", "INTERFACE", "x"), QString("/dev/ttyS0"));
    QCOMPARE(ini.ReadString("time", "interface", "x"), QString("/dev/ttyS0"));
    QCOMPARE(ini.ReadString("TIME", "DEVICE", "none"), QString("none")); // only the first [TIME] counts
    QCOMPARE(ini.ReadBool("ZIELANZ", "ACTIVE", false), true);
    QVERIFY(ini.SectionExists("ZielAnz"));
    QVERIFY(ini.ValueExists("zielanz", "ACTIVE"));
    // Sections are listed in the file's own spelling, and the repeated [TIME] does not appear a
    // second time.
    QCOMPARE(ini.ReadSections(), QStringList({"Time", "zielanz"}));

    // Writing through another spelling changes the existing key, it adds no second one.
    ini.WriteString("time", "INTERFACE", "/dev/ttyUSB0");
    ini.UpdateFile();
    const QByteArray text = get();
    // The changed line takes the caller's spelling, so Interface= has become INTERFACE=. The
    // duplicate below it keeps its old text, since only the first match is written.
    QCOMPARE(text.count("INTERFACE=/dev/ttyUSB0"), 1);
    QVERIFY(!text.contains("/dev/ttyS0"));
    QVERIFY(text.contains("interface=second"));
}

// Blanks around key and value go first, then one matching pair of outer quotes. That order lets a
// quoted value keep blanks of its own.
void TestIniFile::stringValues_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << QByteArray("K=abc") << "abc";
    QTest::newRow("blanks around") << QByteArray("  K  =   a b  ") << "a b";
    QTest::newRow("double quotes") << QByteArray("K=\" padded \"") << " padded ";
    QTest::newRow("single quotes") << QByteArray("K='x'") << "x";
    // A quote without its partner is part of the value and stays.
    QTest::newRow("unmatched quote") << QByteArray("K=\"x") << "\"x";
    // The value begins with a dot, so the quotes are not its outer characters and are kept.
    QTest::newRow("dot keeps quotes") << QByteArray("K=.\"x\"") << ".\"x\"";
    // A key that is present but empty reads as empty text, not as the default.
    QTest::newRow("empty") << QByteArray("K=") << "";
    // Only the first equals sign separates key and value.
    QTest::newRow("equals in value") << QByteArray("K=a=b") << "a=b";
    // Backslashes are plain characters and start no escape, so \T and \D come through unchanged.
    QTest::newRow("windows path") << QByteArray("K=C:\\Torvana\\DATA") << "C:\\Torvana\\DATA";
}

void TestIniFile::stringValues()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, expected);
    // The default passed below matches no row's expected text, so a key that is not found cannot
    // pass by accident.
    put("[S]\r\n" + line + "\r\n");
    QCOMPARE(IniFile(path()).ReadString("S", "K", "default"), expected);
}

// Text that is not entirely one whole number gives the default for both readers. With true as the
// default for ReadBool, only the row "zero" can show a false that was really read.
void TestIniFile::integerAndBool_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("integer");  // read with default -7
    QTest::addColumn<bool>("boolean"); // read with default true
    QTest::newRow("number") << "42" << 42 << true;
    QTest::newRow("zero") << "0" << 0 << false;
    QTest::newRow("negative") << "-3" << -3 << true;
    QTest::newRow("blanks") << " 12 " << 12 << true;
    // The 0x prefix is understood: 1 * 16 + 15 = 31.
    QTest::newRow("hex") << "0x1F" << 31 << true;
    QTest::newRow("word") << "abc" << -7 << true;
    QTest::newRow("trailing junk") << "12abc" << -7 << true;
    // Unlike ReadString, the number readers treat an empty value as no value and return the
    // default.
    QTest::newRow("empty") << "" << -7 << true;
    QTest::newRow("float") << "1,5" << -7 << true;
    // Beyond the int range, whose upper end is 2147483647, the default is returned instead of a
    // wrapped number.
    QTest::newRow("too large") << "99999999999" << -7 << true;
}

void TestIniFile::integerAndBool()
{
    QFETCH(QString, value);
    QFETCH(int, integer);
    QFETCH(bool, boolean);
    put("[S]\r\nK=" + value.toUtf8() + "\r\n");
    IniFile ini(path());
    QCOMPARE(ini.ReadInteger("S", "K", -7), integer);
    QCOMPARE(ini.ReadBool("S", "K", true), boolean);
    QCOMPARE(ini.ReadInteger("S", "missing", -7), -7);
}

// Comma and dot both work as the decimal separator, but only one separator may occur in a number.
void TestIniFile::floats_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<double>("expected"); // read with default 99
    QTest::newRow("comma") << "2,5" << 2.5;
    QTest::newRow("dot") << "2.5" << 2.5;
    QTest::newRow("integer") << "2" << 2.0;
    QTest::newRow("negative comma") << "-0,25" << -0.25;
    QTest::newRow("exponent") << "1,5E-3" << 0.0015;
    // There is no thousands separator: 1.234,5 is refused rather than read as 1234.5.
    QTest::newRow("both separators") << "1.234,5" << 99.0;
    QTest::newRow("two commas") << "1,2,3" << 99.0;
    QTest::newRow("word") << "zwei" << 99.0;
    QTest::newRow("empty") << "" << 99.0;
    // Qt's own conversion accepts "inf", so a result that is not finite has to be refused
    // separately.
    QTest::newRow("infinite") << "inf" << 99.0;
}

void TestIniFile::floats()
{
    QFETCH(QString, value);
    QFETCH(double, expected);
    put("[S]\r\nK=" + value.toUtf8() + "\r\n");
    QCOMPARE(IniFile(path()).ReadFloat("S", "K", 99.0), expected);

    double parsed = 0;
    // Rows that fall back to the default have no parsed number, so they skip the round trip.
    if (IniFile::ParseFloat(value, parsed)) {
        // What is written reads back the same, whatever the machine's locale.
        double again = 0;
        QVERIFY(IniFile::ParseFloat(IniFile::FormatFloat(parsed), again));
        QCOMPARE(again, parsed);
    }
}

// ReadTime returns a fraction of a day, while the table holds whole seconds: 1:02:03 is 3600 + 120
// + 3 = 3723.
void TestIniFile::times_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("seconds"); // -1: not a time, the default is kept
    QTest::newRow("two minutes") << "00:02:00" << 120;
    QTest::newRow("short hour") << "1:02:03" << 3723;
    QTest::newRow("hours and minutes") << "12:30" << 45000;
    // A decimal part after the seconds is accepted, here with a comma.
    QTest::newRow("fraction") << "00:00:05,000" << 5;
    QTest::newRow("zero") << "00:00:00" << 0;
    QTest::newRow("last second") << "23:59:59" << 86399;
    // Fields out of range are refused, not carried over: 00:60:00 does not become 01:00:00.
    QTest::newRow("minute 60") << "00:60:00" << -1;
    // Valid times end at 23:59:59, so a value read from the file stays below one whole day.
    QTest::newRow("hour 24") << "24:00:00" << -1;
    QTest::newRow("word") << "abc" << -1;
    QTest::newRow("number only") << "120" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestIniFile::times()
{
    QFETCH(QString, value);
    QFETCH(int, seconds);
    put("[S]\r\nK=" + value.toUtf8() + "\r\n");
    // Half a day is 43200 seconds, which no row expects, so a kept default cannot be mistaken for
    // a parsed time.
    const double def = 0.5;
    const double got = IniFile(path()).ReadTime("S", "K", def);
    // The default must come back unchanged. A parsed time is scaled to seconds and rounded,
    // because most day fractions have no exact binary form.
    if (seconds < 0)
        QCOMPARE(got, def);
    else
        QCOMPARE(qRound(got * 86400.0), seconds);
}

// Each line in the encoding it is valid in; written back in the Windows form, which reads the
// same, so that no round trip of any mixture loses a letter.
void TestIniFile::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("ort");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<bool>("windows"); // written as Windows-1252, else UTF-8
    // The euro sign is in the text on purpose: Windows-1252 has it at 0x80, Latin-1 does not have
    // it at all.
    const QString ort = QString::fromUtf8("Abfahrt Hütte § €");
    const QString dir = QString::fromUtf8("/daten/München Ärger");
    QTest::newRow("windows-1252") << QByteArray("[S]\r\nOrt=Abfahrt H\xFCtte \xA7 \x80\r\nDir=/daten/M\xFC"
                                                "nchen \xC4rger\r\n")
                                  << ort << dir << true;
    QTest::newRow("utf-8") << QByteArray("[S]\r\nOrt=Abfahrt H\xC3\xBCtte \xC2\xA7 \xE2\x82\xAC\r\nDir=/daten/M\xC3\xBC"
                                         "nchen \xC3\x84rger\r\n")
                           << ort << dir << true;
    // The byte order mark must not become part of the first header, or [S] would not be found. It
    // is not written back either.
    QTest::newRow("utf-8 with bom") << QByteArray("\xEF\xBB\xBF[S]\r\nOrt=Abfahrt H\xC3\xBCtte \xC2\xA7 "
                                                  "\xE2\x82\xAC\r\nDir=/daten/M\xC3\xBCnchen \xC3\x84rger\r\n")
                                    << ort << dir << true;
    // Here Ort is UTF-8 and Dir is Windows-1252. One decision for the whole file would garble one
    // of the two.
    QTest::newRow("mixed: one line edited in windows-1252")
        << QByteArray("[S]\r\nOrt=Abfahrt H\xC3\xBCtte \xC2\xA7 \xE2\x82\xAC\r\nDir=/daten/M\xFC"
                      "nchen \xC4rger\r\n")
        << ort << dir << true;
    QTest::newRow("utf-8 with bom, one line edited in windows-1252")
        << QByteArray("\xEF\xBB\xBF[S]\r\nOrt=Abfahrt H\xFCtte \xA7 \x80\r\nDir=/daten/M\xC3\xBC"
                      "nchen \xC3\x84rger\r\n")
        << ort << dir << true;
    // The line ends change as well: the saved file is expected with CR LF throughout.
    QTest::newRow("mixed, lf only") << QByteArray("[S]\nOrt=Abfahrt H\xFCtte \xA7 \x80\nDir=/daten/M\xC3\xBC"
                                                  "nchen \xC3\x84rger\n")
                                    << ort << dir << true;
    // Ł and ź do not exist in Windows-1252, so the whole file is saved as UTF-8, including the Ort
    // line that came in as Windows-1252. The d is written as \x64 because a plain d would be taken
    // as another hex digit of the escape before it.
    QTest::newRow("mixed, a letter outside windows-1252")
        << QByteArray("[S]\r\nOrt=Abfahrt H\xFCtte \xA7 \x80\r\nDir=/daten/\xC5\x81\xC3\xB3\x64\xC5\xBA\r\n") << ort
        << QString::fromUtf8("/daten/Łódź") << false;
}

void TestIniFile::encodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, ort);
    QFETCH(QString, dir);
    QFETCH(bool, windows);
    put(bytes);
    IniFile ini(path());
    QCOMPARE(ini.ReadString("S", "Ort", QString()), ort);
    QCOMPARE(ini.ReadString("S", "Dir", QString()), dir);

    // The added key gives the save a real change, while Ort and Dir are carried through without
    // being set.
    ini.WriteString("S", "Other", "1");
    ini.UpdateFile();
    const QString text = QStringLiteral("[S]\r\nOrt=%1\r\nDir=%2\r\nOther=1\r\n").arg(ort, dir);
    QCOMPARE(get(), windows ? CodePage::FromUnicode(text, CodePage::TEncoding::Windows1252) : text.toUtf8());
    IniFile again(path());
    QCOMPARE(again.ReadString("S", "Ort", QString()), ort);
    QCOMPARE(again.ReadString("S", "Dir", QString()), dir);
    // A second save changes nothing.
    const QByteArray written = get();
    again.WriteString("S", "Other", "1");
    again.UpdateFile();
    QCOMPARE(get(), written);
}

void TestIniFile::writeKeepsEverythingElse()
{
    // Holds what a plain rewrite from keys and values would lose: comments, blank lines, blanks
    // around an equals sign and a line that is no key at all.
    const QByteArray original = "; hand-written notes\r\n"
                                "[OVERVIEW]\r\n"
                                "FLDORD3=2\r\n"
                                "SORT=1\r\n"
                                "\r\n"
                                "[TIME]\r\n"
                                "; port of the old machine\r\n"
                                "INTERFACE=COM3\r\n"
                                "MYKEY = kept as is \r\n"
                                "a line without equals\r\n"
                                "\r\n"
                                "[FormPos]\r\n"
                                "MainFormTop=10\r\n";
    put(original);
    IniFile ini(path());
    // Three cases in one save: an existing key, a new key in an existing section, and a new key
    // whose section does not exist yet.
    ini.WriteString("TIME", "INTERFACE", "COM4");
    ini.WriteString("TIME", "DEVICE", "Timy");
    ini.WriteInteger("DATA", "Count", 3);
    ini.UpdateFile();

    // DEVICE goes after the last line of [TIME] that has text, ahead of the blank line that
    // separates the sections. [DATA] goes to the end with a blank line before it. MYKEY keeps its
    // blanks, even the trailing one.
    const QByteArray expected = "; hand-written notes\r\n"
                                "[OVERVIEW]\r\n"
                                "FLDORD3=2\r\n"
                                "SORT=1\r\n"
                                "\r\n"
                                "[TIME]\r\n"
                                "; port of the old machine\r\n"
                                "INTERFACE=COM4\r\n"
                                "MYKEY = kept as is \r\n"
                                "a line without equals\r\n"
                                "DEVICE=Timy\r\n"
                                "\r\n"
                                "[FormPos]\r\n"
                                "MainFormTop=10\r\n"
                                "\r\n"
                                "[DATA]\r\n"
                                "Count=3\r\n";
    QCOMPARE(get(), expected);

    IniFile again(path());
    // The blanks kept in the file are still trimmed on reading.
    QCOMPARE(again.ReadString("time", "mykey", QString()), QString("kept as is"));
    // Keys come in file order; the comment and the line without equals are not listed.
    QCOMPARE(again.ReadSection("TIME"), QStringList({"INTERFACE", "MYKEY", "DEVICE"}));

    // Deletions show in the same object at once, with no UpdateFile in between.
    again.DeleteKey("TIME", "MYKEY");
    again.EraseSection("overview");
    QVERIFY(!again.SectionExists("OVERVIEW"));
    QVERIFY(!again.ValueExists("TIME", "MYKEY"));
    QVERIFY(again.ValueExists("TIME", "DEVICE"));
}

void TestIniFile::writeFormAndRoundTrip()
{
    QFile::remove(path("new.ini"));
    IniFile ini(path("new.ini"));
    ini.WriteString("A", "Text", "Grüße aus Österreich");
    // A line break inside a value would start a new line in the file. Each break becomes one
    // blank, and CR LF counts as a single break.
    ini.WriteString("A", "Broken", "first\r\nsecond\nthird");
    ini.WriteInteger("A", "Int", -12);
    ini.WriteBool("A", "On", true);
    ini.WriteBool("A", "Off", false);
    ini.WriteFloat("B", "Half", 0.5);
    ini.WriteFloat("B", "Two", 2.0);
    ini.WriteFloat("B", "Small", 1e-7);
    // 1/720 of a day is 86400 / 720 = 120 seconds, written as 00:02:00.
    ini.WriteTime("B", "Max", 1.0 / 720.0);
    // 86399.9996 seconds round up to a full day. Written as 24:00:00 the value would be refused on
    // reading, so it wraps to 00:00:00.
    ini.WriteTime("B", "AlmostDay", 86399.9996 / 86400.0);
    ini.UpdateFile();

    // Floats are written with a comma and without needless decimals, booleans as 1 and 0. The
    // literal is split after \xDF because the following e would otherwise count as a hex digit of
    // the escape.
    QCOMPARE(get("new.ini"),
             QByteArray("[A]\r\nText=Gr\xFC\xDF"
                        "e aus \xD6sterreich\r\nBroken=first second third\r\n"
                        "Int=-12\r\nOn=1\r\nOff=0\r\n\r\n"
                        "[B]\r\nHalf=0,5\r\nTwo=2\r\nSmall=1e-07\r\nMax=00:02:00\r\nAlmostDay=00:00:00\r\n"));

    IniFile back(path("new.ini"));
    QCOMPARE(back.ReadString("a", "text", QString()), QString("Grüße aus Österreich"));
    QCOMPARE(back.ReadInteger("A", "Int", 0), -12);
    QCOMPARE(back.ReadBool("A", "On", false), true);
    QCOMPARE(back.ReadBool("A", "Off", true), false);
    QCOMPARE(back.ReadFloat("B", "Half", 0), 0.5);
    QCOMPARE(back.ReadFloat("B", "Small", 0), 1e-7);
    QCOMPARE(back.ReadTime("B", "Max", 0), 120.0 / 86400.0);
}

void TestIniFile::missingFileAndFailures()
{
    // A missing file is an empty one, and saving creates it.
    const QString fresh = path("absent.ini");
    QFile::remove(fresh);
    IniFile none(fresh);
    QVERIFY(none.ReadSections().isEmpty());
    QCOMPARE(none.ReadString("S", "K", "def"), QString("def"));
    // Nothing was set, yet the save must still create the file.
    none.UpdateFile();
    QVERIFY(QFile::exists(fresh));
    QCOMPARE(get("absent.ini"), QByteArray());

    // A path that cannot take a file reports, it does not pretend success.
    QVERIFY(QDir(m_dir.path()).mkpath("adir.ini"));
    // A folder already has this name. Opening the IniFile and setting a value must not throw; the
    // error belongs to UpdateFile.
    IniFile dir(path("adir.ini"));
    dir.WriteString("S", "K", "v");
    QVERIFY_THROWS_EXCEPTION(EIniFileError, dir.UpdateFile());

    // The parent folder is missing, and saving does not create it.
    IniFile lost(path("nofolder/x.ini"));
    lost.WriteString("S", "K", "v");
    QVERIFY_THROWS_EXCEPTION(EIniFileError, lost.UpdateFile());
}

// A settings file far under Qt's write buffer: the save fails with the reason and the old file
// stays, instead of an empty file and success.
void TestIniFile::saveOnFullDisk()
{
    // The first function puts the old file in place, the second attempts the save and returns two
    // strings: the outcome and the file's content afterwards.
    const TFullDiskRun run = RunOnFullDisk(
        [](const QString &dir) {
            QFile f(QDir(dir).filePath("Torvana.ini"));
            if (f.open(QIODevice::WriteOnly))
                f.write("[DATA]\r\nDATADIR=/daten\r\n");
        },
        [](const QString &dir) {
            const QString file = QDir(dir).filePath("Torvana.ini");
            // Stays "saved" if nothing is thrown, which then fails the check of the message below.
            QString outcome = "saved";
            try {
                IniFile ini(file);
                ini.WriteString("HTTP", "URL", "https://meldung.example/ski");
                ini.WriteInteger("DATA", "DECIMALS", 2);
                ini.UpdateFile();
            } catch (const EIniFileError &e) {
                outcome = QString::fromUtf8(e.what());
            }
            // Read after the IniFile is gone, whether or not the save threw. Base64 carries the
            // bytes, line breaks included, unchanged through a list of strings.
            QFile f(file);
            return QStringList{outcome, f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().toBase64()) : ""};
        });
    // Where no full disk can be set up, the test is skipped with the reason instead of failing.
    if (!run.ran)
        QSKIP(qPrintable("no full disk here: " + run.skipReason));
    // Must come before the two entries are accessed by index.
    QCOMPARE(run.lines.size(), 2);
    QVERIFY2(run.lines[0].contains("kann nicht geschrieben werden: Der Datenträger ist voll ("),
             qPrintable(run.lines[0]));
    // The old content must be complete, with neither the HTTP section nor DECIMALS in it.
    QCOMPARE(QByteArray::fromBase64(run.lines[1].toLatin1()), QByteArray("[DATA]\r\nDATADIR=/daten\r\n"));
}

// No window is needed, so the test also runs without a display.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
