/*
 * Checks how the settings file is read into Settings and written back, along with window
 * positions, program paths and version numbers. A typical test puts raw bytes into the file, calls
 * ReadSettings(), looks at the global Settings, changes a field, calls WriteSettings() and
 * compares the bytes or keys. The rule behind most of them is that a write touches just the keys
 * whose value changed since the read, so that other programs' changes and hand-written forms
 * survive. Every test gets its own program directory, and the globals are reset after it. The
 * first test depends on running first.
 */
#include "core/GlobalVars.h"
#include "core/Settings.h"
#include "platform/IniFile.h"
#include "TestSupport.h"
#include "Version.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QFile>
#include <QWidget>
#include <QtTest>

namespace {

// Joins without blanks, so the expected texts read like "0,0,5,0,0,0".
QString Join(const std::array<int, 6> &a)
{
    QStringList s;
    for (int v : a)
        s << QString::number(v);
    return s.join(u',');
}

// Every settings global as "name=value", so that a mismatch names the setting.
QStringList Snapshot()
{
    QStringList s;
    // Times are held as fractions of a day. Multiplied by 86400 and rounded they become whole
    // seconds, so that 120 / 86400 shows as 120 and rounding noise from parsing does not matter.
    s << "DataDir=" + Settings.DataDir << "TimeDevice=" + Settings.TimeDevice
      << "TimeInterface=" + Settings.TimeInterface << "TimeGaz=" + QString::number(Settings.TimeGaz)
      << "TimeDecimals=" + QString::number(Settings.TimeDecimals)
      << "TimeMaxTime(s)=" + QString::number(qRound(Settings.TimeMaxTime * 86400.0))
      << "TimeSilence(s)=" + QString::number(qRound(Settings.TimeSilence * 86400.0))
      << "CertificateCount=" + QString::number(Settings.CertificateCount)
      << "CertificateXOffset=" + QString::number(Settings.CertificateXOffset)
      << "CertificateYOffset=" + QString::number(Settings.CertificateYOffset)
      << "PrintYEndPadding=" + QString::number(Settings.PrintYEndPadding)
      << "DisplayHighlighting=" + QString::number(Settings.DisplayHighlighting)
      << "DisplayAlternativeList=" + QString::number(Settings.DisplayAlternativeList)
      << "DisplayHideLocalList=" + QString::number(Settings.DisplayHideLocalList) << "HttpProxy=" + Settings.HttpProxy
      << "HttpPort=" + QString::number(Settings.HttpPort) << "NennVerein=" + Settings.NennVerein
      << "NennSerialNr=" + Settings.NennSerialNr << "FWertFIS=" + Join(Settings.FWertFIS)
      << "FWertRKB=" + Join(Settings.FWertRKB) << "MaxPunkteFIS=" + Join(Settings.MaxPunkteFIS)
      << "MaxPunkteRKB=" + Join(Settings.MaxPunkteRKB);
    for (int i = 0; i < 6; ++i)
        s << QString("DisziplinDefaultNamen[%1]=").arg(i) + Settings.DisziplinDefaultNamen[i];
    s << "ZielanzInterface=" + Settings.ZielanzInterface << "ZielanzActive=" + QString::number(Settings.ZielanzActive)
      << "ZielanzStaticDisplay=" + QString::number(Settings.ZielanzStaticDisplay)
      << "ZielanzStaticDelay=" + QString::number(Settings.ZielanzStaticDelay)
      << "ZielanzStaticText=" + Settings.ZielanzStaticText
      << "ZielanzStaticScrollDelayMs=" + QString::number(Settings.ZielanzStaticScrollDelayMs)
      << "ZielanzRunDisplay=" + QString::number(Settings.ZielanzRunDisplay)
      << "ZielanzFinishDisplay=" + QString::number(Settings.ZielanzFinishDisplay)
      << "ZielanzFinishDelay=" + QString::number(Settings.ZielanzFinishDelay)
      << "ZielanzRunTimeDelay=" + QString::number(Settings.ZielanzRunTimeDelay)
      << "ZielanzAlternateFinishDisplay=" + QString::number(Settings.ZielanzAlternateFinishDisplay)
      << "ZielanzSpeedDisplay=" + QString::number(Settings.ZielanzSpeedDisplay)
      << "ZielanzDistance=" + QString::number(Settings.ZielanzDistance);
    return s;
}

// The entries must stand in the order of Snapshot(), since the two lists are compared position by
// position. Only the data folder depends on the test's directory.
QStringList DefaultsFor(const QString &programDir)
{
    return {"DataDir=" + programDir + "/DATA",
            "TimeDevice=",
            "TimeInterface=COM1",
            "TimeGaz=0",
            "TimeDecimals=4",
            "TimeMaxTime(s)=120",
            "TimeSilence(s)=60",
            "CertificateCount=10",
            "CertificateXOffset=0",
            "CertificateYOffset=2",
            "PrintYEndPadding=0",
            "DisplayHighlighting=10",
            "DisplayAlternativeList=0",
            "DisplayHideLocalList=0",
            "HttpProxy=",
            "HttpPort=0",
            "NennVerein=",
            "NennSerialNr=",
            "FWertFIS=0,0,0,0,0,0",
            "FWertRKB=0,0,0,0,0,0",
            "MaxPunkteFIS=0,0,0,0,0,0",
            "MaxPunkteRKB=0,0,0,0,0,0",
            "DisziplinDefaultNamen[0]=Abfahrt",
            "DisziplinDefaultNamen[1]=Super-G",
            "DisziplinDefaultNamen[2]=Riesenslalom",
            "DisziplinDefaultNamen[3]=Slalom",
            "DisziplinDefaultNamen[4]=K.O.-Slalom",
            "DisziplinDefaultNamen[5]=Nordic Blading",
            "ZielanzInterface=COM1",
            "ZielanzActive=0",
            "ZielanzStaticDisplay=0",
            "ZielanzStaticDelay=5",
            "ZielanzStaticText=$$TIME$$",
            "ZielanzStaticScrollDelayMs=200",
            "ZielanzRunDisplay=0",
            "ZielanzFinishDisplay=0",
            "ZielanzFinishDelay=10",
            "ZielanzRunTimeDelay=4",
            "ZielanzAlternateFinishDisplay=0",
            "ZielanzSpeedDisplay=0",
            "ZielanzDistance=0"};
}

// Replaces the whole file. The file closes when the function returns, so a read right after it
// sees all bytes. A failed QVERIFY leaves this helper but not the calling test.
void Put(const QByteArray &bytes)
{
    QFile f(IniFileName);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Returns the bytes undecoded, so that comparisons see line ends and ANSI characters. A file that
// cannot be opened gives an empty array.
QByteArray Get()
{
    QFile f(IniFileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT

private:
    // Owned by the fixture: made in init() and deleted in cleanup(), which Qt Test runs around
    // each test function and each of its data rows.
    TempProgramDir *m_prog = nullptr;

private Q_SLOTS:
    void init()
    {
        m_prog = new TempProgramDir;
        QVERIFY(m_prog->isValid());
    }
    // Runs after a failed test too, so changed globals do not reach the next one.
    void cleanup()
    {
        delete m_prog;
        m_prog = nullptr;
        ResetSettingsToDefaults();
    }

    // Must stay the first slot: Qt Test runs them in order of declaration, and this one looks at
    // the values the globals have at program start.
    void missingFileGivesDefaults();
    void defaultsWrittenInFileForm();
    void everyKeyRoundTrips();
    void twoProgramsKeepEachOthersKeys();
    void arraysAreCutAndKnockoutFollowsSlalom();
    void scoreboardOffWithoutPort();
    void precisionNeverRead();
    void unreadableValuesKeepDefaults();
    void decimalSeparator_data();
    void decimalSeparator();
    void staticTextEncoding_data();
    void staticTextEncoding();
    void windowsFileReadRight();
    void foreignContentSurvivesWrite();
    void writeFailureIsReported();
    void untouchedKeysStayAsTheFileHasThem_data();
    void untouchedKeysStayAsTheFileHasThem();
    void commandWritesOnlyItsOwnSection();
    void formPosition();
    void storedBoundsFitTheScreen();
    void fitFormRect_data();
    void fitFormRect();
    void emptyDataDirMeansTheDefault_data();
    void emptyDataDirMeansTheDefault();
    void dataDirResolved_data();
    void dataDirResolved();
    void programFile_data();
    void programFile();
    void versionInfo_data();
    void versionInfo();
    void ownVersion();
};

void TestSettings::missingFileGivesDefaults()
{
    // Runs first: the settings still hold their initial values.
    QVERIFY(!QFile::exists(IniFileName));
    ReadSettings();
    QCOMPARE(Snapshot(), DefaultsFor(m_prog->path()));

    // The reset that other tests rely on gives the same values.
    Settings.TimeInterface = "/dev/ttyS3";
    // One element of an array and, below, a text whose default is not empty: the reset has to
    // restore both, not just clear them.
    Settings.FWertFIS[2] = 5;
    Settings.ZielanzStaticText = "x";
    ResetSettingsToDefaults();
    QCOMPARE(Snapshot(), DefaultsFor(m_prog->path()));
}

void TestSettings::defaultsWrittenInFileForm()
{
    ResetSettingsToDefaults();
    WriteSettings();
    // The exact form of a new file: CR LF, a blank line between sections but none at the end,
    // times as hh:mm:ss, and a dot before the static text. After a reset all keys are written,
    // although they hold their defaults.
    const QByteArray expected = "[DATA]\r\nDATADIR=" + QDir(m_prog->path()).filePath("DATA").toUtf8()
        + "\r\n\r\n"
          "[TIME]\r\nDEVICE=\r\nINTERFACE=COM1\r\nGAZ=0\r\nPRECISION=4\r\nMAXTIME=00:02:00\r\nSILENCE=00:01:00\r\n\r\n"
          "[PRINT]\r\nYENDPADDING=0\r\n\r\n"
          "[DISPLAY]\r\nHIGHLIGHTING=10\r\nALTERNATIVELIST=0\r\nHIDELOCALLIST=0\r\n\r\n"
          "[CERTIFICATE]\r\nCOUNT=10\r\nXOFFSET=0\r\nYOFFSET=2\r\n\r\n"
          "[HTTP]\r\nPROXY=\r\nPORT=0\r\n\r\n"
          "[NENNLISTE]\r\nVEREIN=\r\nSERIALNR=\r\n\r\n"
          "[LISTHEADER]\r\nEVALUATION=\r\n\r\n"
          "[FVAL]\r\nF0=0\r\nF1=0\r\nF2=0\r\nF3=0\r\nF4=0\r\nF5=0\r\nD0=0\r\nD1=0\r\nD2=0\r\nD3=0\r\nD4=0\r\nD5="
          "0\r\n\r\n"
          "[MAXPTS]\r\nF0=0\r\nF1=0\r\nF2=0\r\nF3=0\r\nF4=0\r\nF5=0\r\nD0=0\r\nD1=0\r\nD2=0\r\nD3=0\r\nD4=0\r\nD5="
          "0\r\n\r\n"
          "[DISCIPLINES]\r\nD0=Abfahrt\r\nD1=Super-G\r\nD2=Riesenslalom\r\nD3=Slalom\r\nD4=K.O.-Slalom\r\n"
          "D5=Nordic Blading\r\n\r\n"
          "[ZIELANZ]\r\nACTIVE=0\r\nINTERFACE=COM1\r\nSTATICDISPLAY=0\r\nSTATICDELAY=5\r\nSTATICTEXT=.$$TIME$$\r\n"
          "STATICSCROLLDELAYMS=200\r\nRUNDISPLAY=0\r\nFINISHDISPLAY=0\r\nFINISHDELAY=10\r\nRUNTIMEDELAY=4\r\n"
          "ALTERNATEFINISHDISPLAY=0\r\nSPEEDDISPLAY=0\r\nDISTANCE=0\r\n";
    QCOMPARE(Get(), expected);

    // A second write of the same state gives the same bytes.
    WriteSettings();
    QCOMPARE(Get(), expected);
}

// Sets values unlike the defaults, writes, resets and reads back. A key that is lost on either way
// then shows up in the snapshot under its name.
void TestSettings::everyKeyRoundTrips()
{
    Settings.DataDir = "/srv/rennen/Daten Ü";
    Settings.TimeDevice = "ALGE Timy";
    Settings.TimeInterface = "/dev/ttyUSB0";
    Settings.TimeGaz = true;
    // 3723 seconds, or 01:02:03, so that hours, minutes and seconds all take part.
    Settings.TimeMaxTime = (3600 + 2 * 60 + 3) / 86400.0;
    Settings.TimeSilence = 45 / 86400.0;
    Settings.CertificateCount = 25;
    Settings.CertificateXOffset = -0.5;
    Settings.CertificateYOffset = 1.25;
    Settings.PrintYEndPadding = 7;
    Settings.DisplayHighlighting = 3;
    Settings.DisplayAlternativeList = true;
    Settings.DisplayHideLocalList = true;
    Settings.HttpProxy = "proxy.example.org";
    Settings.HttpPort = 3128;
    Settings.NennVerein = "SC Übungshang";
    Settings.NennSerialNr = "4711";
    Settings.ListenkopfAuswertung = "EDV SC Musterdorf";
    // Elements 3 and 4 are equal in all four arrays, because a write copies the slalom value to
    // the knock-out slalom. Different values would not come back as set.
    Settings.FWertFIS = {1010, 1190, 980, 720, 720, 500};
    Settings.FWertRKB = {1, 2, 3, 4, 4, 6};
    // 9999 is the largest value that the cut to four digits leaves alone.
    Settings.MaxPunkteFIS = {330, 270, 360, 360, 360, 9999};
    Settings.MaxPunkteRKB = {-5, 1, 7, 8, 8, 9};
    Settings.DisziplinDefaultNamen = {"Abfahrt Herren", "SG", "RTL", "SL", "KO", "Skating"};
    Settings.ZielanzInterface = "/dev/ttyS1";
    Settings.ZielanzActive = true;
    Settings.ZielanzStaticDisplay = true;
    Settings.ZielanzStaticDelay = 8;
    // Leading blanks and line breaks are what a plain line of an INI file would lose; they test
    // the encoding of this key.
    Settings.ZielanzStaticText = "  Willkommen\r\n$$TIME$$\r\nSC Musterdorf";
    Settings.ZielanzStaticScrollDelayMs = 150;
    Settings.ZielanzRunDisplay = true;
    Settings.ZielanzFinishDisplay = true;
    Settings.ZielanzFinishDelay = 12;
    Settings.ZielanzRunTimeDelay = 6;
    Settings.ZielanzAlternateFinishDisplay = true;
    Settings.ZielanzSpeedDisplay = true;
    Settings.ZielanzDistance = 1850;
    // Stays at 4, as reading gives 4 whatever the file says; another value could not survive the
    // trip.
    Settings.TimeDecimals = 4;
    const QStringList written = Snapshot();

    // The values above differ from the defaults in every key the table reads, so that the trip
    // covers each of them, also a key added later.
    TSettings defaults = DefaultSettings();
    // Keys that are written but not read back are let off. For the others, a new key without a
    // value of its own above fails here and is named.
    for (const TSettingKey &k : SettingKeys())
        QVERIFY2(!k.read || SettingText(k, Settings) != SettingText(k, defaults), qPrintable(k.section + "/" + k.key));

    WriteSettings();
    ResetSettingsToDefaults();
    // Makes sure that the reset really changed something; otherwise the read below could pass
    // without doing anything.
    QVERIFY(Snapshot() != written);
    ReadSettings();
    QCOMPARE(Snapshot(), written);

    // The same trip without the disk, on a copy as a thread would hold it.
    TSettings copy = Settings;
    // The IniFile works in memory until UpdateFile() is called. Without that call the values can
    // be read back from the object, while no file appears on the disk.
    IniFile ini(m_prog->file("other.ini"));
    WriteSettings(copy, ini);
    QVERIFY(ReadSettings(ini) == copy);
    QVERIFY(!QFile::exists(m_prog->file("other.ini")));
}

// Two programs on one settings file, each writing the whole value it read: each key one of them
// changed stays as that one wrote it, and a key neither changed is not reset.
void TestSettings::twoProgramsKeepEachOthersKeys()
{
    ResetSettingsToDefaults();
    Settings.HttpProxy = "alt.example.org";
    WriteSettings();
    // Both copies start from the same file, the way two running programs would. From here on each
    // of them holds values that the other one changes.
    TSettings a = ReadSettings(IniFile(IniFileName));
    TSettings b = ReadSettings(IniFile(IniFileName));

    a.TimeMaxTime = 5 * 60 / 86400.0;
    a.HttpProxy = "neu.example.org";
    {
        IniFile ini(IniFileName);
        WriteSettings(a, ini);
        ini.UpdateFile();
    }
    b.CertificateCount = 3;
    {
        // b still holds the old proxy and the old maximum time. Since it did not change them after
        // its read, this write must put just COUNT into the file and leave a's two values
        // standing.
        IniFile ini(IniFileName);
        WriteSettings(b, ini);
        ini.UpdateFile();
    }
    // The global write takes the same way, from the value read at start.
    Settings = ReadSettings(IniFile(IniFileName));
    b.DisziplinDefaultNamen[3] = "Torlauf";
    {
        IniFile ini(IniFileName);
        WriteSettings(b, ini);
        ini.UpdateFile();
    }
    Settings.ZielanzDistance = 900;
    // Changes a key behind the global's back. The following WriteSettings() has to start from the
    // file as it now is and leave the 4, although the value in memory is still the earlier 10.
    IniFile outside(IniFileName);
    outside.WriteString("DISPLAY", "HIGHLIGHTING", "4");
    outside.UpdateFile();
    WriteSettings();

    const IniFile file(IniFileName);
    QCOMPARE(file.ReadString("TIME", "MAXTIME", {}), QString("00:05:00"));
    QCOMPARE(file.ReadString("HTTP", "PROXY", {}), QString("neu.example.org"));
    QCOMPARE(file.ReadString("CERTIFICATE", "COUNT", {}), QString("3"));
    QCOMPARE(file.ReadString("DISCIPLINES", "D3", {}), QString("Torlauf"));
    QCOMPARE(file.ReadString("ZIELANZ", "DISTANCE", {}), QString("900"));
    QCOMPARE(file.ReadString("DISPLAY", "HIGHLIGHTING", {}), QString("4"));
    // A key the file lacks stays missing until it is changed.
    IniFile missing(IniFileName);
    // A missing key is read as its default. Writing that default back would add the key, which the
    // next check forbids; the change to 3 is what brings it into the file.
    missing.DeleteKey("PRINT", "YENDPADDING");
    missing.UpdateFile();
    Settings = ReadSettings(IniFile(IniFileName));
    WriteSettings();
    QVERIFY(!IniFile(IniFileName).ValueExists("PRINT", "YENDPADDING"));
    Settings.PrintYEndPadding = 3;
    WriteSettings();
    QCOMPARE(IniFile(IniFileName).ReadString("PRINT", "YENDPADDING", {}), QString("3"));
}

void TestSettings::arraysAreCutAndKnockoutFollowsSlalom()
{
    // Reading keeps the last four digits and the sign: 10000 gives 0, -12345 gives -2345, 20005
    // gives 5. Element 4 then takes the value of element 3, so F4=7 becomes 2345 and D4=99 becomes
    // 11; in MAXPTS, D4=1 becomes 0, as D3 is missing.
    Put("[FVAL]\r\nF0=10000\r\nF1=-12345\r\nF3=12345\r\nF4=7\r\nD3=11\r\nD4=99\r\n"
        "[MAXPTS]\r\nF3=360\r\nD2=20005\r\nD4=1\r\n");
    ReadSettings();
    QCOMPARE(Join(Settings.FWertFIS), QString("0,-2345,0,2345,2345,0"));
    QCOMPARE(Join(Settings.FWertRKB), QString("0,0,0,11,11,0"));
    QCOMPARE(Join(Settings.MaxPunkteFIS), QString("0,0,0,360,360,0"));
    QCOMPARE(Join(Settings.MaxPunkteRKB), QString("0,0,5,0,0,0"));

    // A save of a changed slalom value writes it under the knock-out slalom too, also when set
    // apart; the keys nobody changed stay as the file has them.
    Settings.FWertRKB[3] = 12;
    // A knock-out value of its own is overruled: both D3 and D4 are written as 12, and the write
    // also corrects the value in memory. F4 keeps its 7 in the file, since FWertFIS was not
    // changed after the read.
    Settings.FWertRKB[4] = 50;
    WriteSettings();
    IniFile ini(IniFileName);
    QCOMPARE(ini.ReadInteger("FVAL", "D3", -1), 12);
    QCOMPARE(ini.ReadInteger("FVAL", "D4", -1), 12);
    QCOMPARE(ini.ReadInteger("FVAL", "F4", -1), 7);
    QCOMPARE(Settings.FWertRKB[4], 12);
}

void TestSettings::scoreboardOffWithoutPort()
{
    // A present but empty port stays empty instead of falling back to COM1, and without a port the
    // scoreboard counts as off, whatever ACTIVE says.
    Put("[ZIELANZ]\r\nACTIVE=1\r\nINTERFACE=\r\n");
    ReadSettings();
    QCOMPARE(Settings.ZielanzInterface, QString());
    QCOMPARE(Settings.ZielanzActive, false);

    Settings.ZielanzActive = true; // as a dialog might leave it
    WriteSettings();
    QCOMPARE(Settings.ZielanzActive, false);
    QCOMPARE(ReadSettings(IniFile(IniFileName)).ZielanzActive, false);

    // With a port set, a number other than 0 is enough to switch it on.
    Put("[ZIELANZ]\r\nACTIVE=5\r\nINTERFACE=/dev/ttyS0\r\n");
    ReadSettings();
    QCOMPARE(Settings.ZielanzActive, true);
}

void TestSettings::precisionNeverRead()
{
    // The file's value is not taken over: memory holds 4, and an unchanged write leaves the 2.
    // Only a different value in memory, the 3 below, replaces it, and the next read still gives 4.
    Put("[TIME]\r\nPRECISION=2\r\n");
    ReadSettings();
    QCOMPARE(Settings.TimeDecimals, 4);
    // The other program's value stays until the office sets one here.
    WriteSettings();
    QCOMPARE(IniFile(IniFileName).ReadString("TIME", "PRECISION", "?"), QString("2"));
    Settings.TimeDecimals = 3;
    WriteSettings();
    QCOMPARE(IniFile(IniFileName).ReadString("TIME", "PRECISION", "?"), QString("3"));
    ReadSettings();
    QCOMPARE(Settings.TimeDecimals, 4);
}

// A number that does not parse as a whole gives the default, not its readable beginning:
// YOFFSET=1,2,3 becomes 2.0 and not 1, and DISTANCE=1.5 becomes 0 and not 1.
void TestSettings::unreadableValuesKeepDefaults()
{
    Put("[TIME]\r\nMAXTIME=abc\r\nGAZ=ja\r\n"
        "[CERTIFICATE]\r\nCOUNT=zehn\r\nXOFFSET=\r\nYOFFSET=1,2,3\r\n"
        "[DISPLAY]\r\nHIGHLIGHTING=\r\n"
        "[HTTP]\r\nPROXY=\r\nPORT=x\r\n"
        "[ZIELANZ]\r\nSTATICDELAY=5s\r\nDISTANCE=1.5\r\n"
        "[DISCIPLINES]\r\nD2=\r\n");
    ReadSettings();
    QCOMPARE(qRound(Settings.TimeMaxTime * 86400.0), 120);
    QCOMPARE(Settings.TimeGaz, false);
    QCOMPARE(Settings.CertificateCount, 10);
    QCOMPARE(Settings.CertificateXOffset, 0.0);
    QCOMPARE(Settings.CertificateYOffset, 2.0);
    QCOMPARE(Settings.DisplayHighlighting, 10);
    QCOMPARE(Settings.HttpPort, 0);
    QCOMPARE(Settings.ZielanzStaticDelay, 5);
    QCOMPARE(Settings.ZielanzDistance, 0);
    // A present but empty text key gives empty text, not the default.
    QCOMPARE(Settings.DisziplinDefaultNamen[2], QString());
    QCOMPARE(Settings.DisziplinDefaultNamen[3], QString("Slalom"));

    // "No maximum" is a time of 0 and survives the trip.
    Settings.TimeMaxTime = 0;
    WriteSettings();
    // 1/720 of a day is 120 seconds, the default. The 0 afterwards can therefore come neither from
    // memory nor from a fallback.
    Settings.TimeMaxTime = 1.0 / 720.0;
    ReadSettings();
    QCOMPARE(Settings.TimeMaxTime, 0.0);
}

void TestSettings::decimalSeparator_data()
{
    QTest::addColumn<QByteArray>("x");
    QTest::addColumn<QByteArray>("y");
    QTest::addColumn<double>("xExpected");
    QTest::addColumn<double>("yExpected");
    // Comma and dot are both read as the decimal sign, so "2,75" and "2.75" give the same offset.
    QTest::newRow("comma") << QByteArray("0,5") << QByteArray("2,75") << 0.5 << 2.75;
    QTest::newRow("dot") << QByteArray("0.5") << QByteArray("2.75") << 0.5 << 2.75;
    QTest::newRow("negative") << QByteArray("-1,5") << QByteArray("-0.25") << -1.5 << -0.25;
    QTest::newRow("whole") << QByteArray("3") << QByteArray("2,0") << 3.0 << 2.0;
}

void TestSettings::decimalSeparator()
{
    QFETCH(QByteArray, x);
    QFETCH(QByteArray, y);
    QFETCH(double, xExpected);
    QFETCH(double, yExpected);
    Put("[CERTIFICATE]\r\nXOFFSET=" + x + "\r\nYOFFSET=" + y + "\r\n");
    ReadSettings();
    QCOMPARE(Settings.CertificateXOffset, xExpected);
    QCOMPARE(Settings.CertificateYOffset, yExpected);
}

void TestSettings::staticTextEncoding_data()
{
    QTest::addColumn<QString>("stored");    // value in the file
    QTest::addColumn<QString>("text");      // text as read
    QTest::addColumn<QString>("rewritten"); // value written back
    // "§CrLf§" stands for a line break, which a value on one line could not hold otherwise.
    QTest::newRow("two lines") << ".Erste Zeile§CrLf§Zweite Zeile"
                               << "Erste Zeile\r\nZweite Zeile"
                               << ".Erste Zeile§CrLf§Zweite Zeile";
    // The first character is dropped on reading, whatever it is, and a dot is written in its
    // place: "XWillkommen" is read as "Willkommen" and set again as ".Willkommen".
    QTest::newRow("first char is a letter") << "XWillkommen"
                                            << "Willkommen"
                                            << ".Willkommen";
    // The dot in front keeps the blanks from being leading ones, so they are not trimmed away. Two
    // markers in a row give an empty line.
    QTest::newRow("leading blanks kept") << ".   $$TIME$$§CrLf§§CrLf§Ende"
                                         << "   $$TIME$$\r\n\r\nEnde"
                                         << ".   $$TIME$$§CrLf§§CrLf§Ende";
    QTest::newRow("quotes kept") << ".\"Start\""
                                 << "\"Start\""
                                 << ".\"Start\"";
    // With nothing to drop, the text is empty; once set, it is written as the dot alone.
    QTest::newRow("empty value") << ""
                                 << ""
                                 << ".";
}

void TestSettings::staticTextEncoding()
{
    QFETCH(QString, stored);
    QFETCH(QString, text);
    QFETCH(QString, rewritten);
    Put("[ZIELANZ]\r\nSTATICTEXT=" + stored.toUtf8() + "\r\n");
    ReadSettings();
    QCOMPARE(Settings.ZielanzStaticText, text);
    // Written only once set; set, in the program's form.
    WriteSettings();
    QCOMPARE(IniFile(IniFileName).ReadString("ZIELANZ", "STATICTEXT", "?"), stored);
    // This value comes from the defaults and not from the file, so the write puts the text down in
    // the program's own form instead of leaving the stored one.
    TSettings neu = DefaultSettings();
    neu.ZielanzStaticText = text;
    IniFile ini(IniFileName);
    WriteSettings(neu, ini);
    ini.UpdateFile();
    QCOMPARE(IniFile(IniFileName).ReadString("ZIELANZ", "STATICTEXT", "?"), rewritten);
    ReadSettings();
    QCOMPARE(Settings.ZielanzStaticText, text);
}

// The sample's text is split behind some byte escapes because a hex escape takes in all hex digits
// that follow: the "e" after \xDF and the "C" after \xA7 would otherwise become part of the
// number.
void TestSettings::windowsFileReadRight()
{
    // As the program wrote it on a German Windows: ANSI bytes, CR LF, names in other letter case.
    Put("[data]\r\ndatadir=C:\\Rennen\\Daten\r\n"
        "[Time]\r\nDevice=Timy\r\nInterface=COM3\r\nMaxTime=00:01:30\r\n"
        "[certificate]\r\nyoffset=2,5\r\n"
        "[Disciplines]\r\nd5=Rollski f\xFCr Sch\xFCler\r\n"
        "[zielanz]\r\nactive=1\r\ninterface=COM2\r\n"
        "statictext=.Gr\xFC\xDF"
        "e\xA7"
        "CrLf\xA7$$TIME$$\r\n");
    ReadSettings();
    QCOMPARE(Settings.DataDir, QString("C:\\Rennen\\Daten"));
    QCOMPARE(Settings.TimeDevice, QString("Timy"));
    QCOMPARE(Settings.TimeInterface, QString("COM3")); // old port names are kept as they are
    QCOMPARE(qRound(Settings.TimeMaxTime * 86400.0), 90);
    QCOMPARE(Settings.CertificateYOffset, 2.5);
    QCOMPARE(Settings.DisziplinDefaultNamen[5], QString("Rollski für Schüler"));
    QCOMPARE(Settings.ZielanzInterface, QString("COM2"));
    QCOMPARE(Settings.ZielanzActive, true);
    QCOMPARE(Settings.ZielanzStaticText, QString("Grüße\r\n$$TIME$$"));

    // Rewritten in the Windows form; the umlauts and the marker survive, a changed name is ANSI.
    Settings.DisziplinDefaultNamen[4] = "K.O. für Schüler";
    WriteSettings();
    const QByteArray text = Get();
    // The untouched line keeps its lower-case key. The added one gets the program's capitals, but
    // its umlauts are single ANSI bytes like those of the rest of the file.
    QVERIFY(text.contains("d5=Rollski f\xFCr Sch\xFCler"));
    QVERIFY(text.contains("D4=K.O. f\xFCr Sch\xFCler"));
    QVERIFY(text.contains("statictext=.Gr\xFC\xDF"
                          "e\xA7"
                          "CrLf\xA7$$TIME$$"));
    // The section is found regardless of letter case, so no second one is started.
    QCOMPARE(text.count("[zielanz]") + text.count("[ZIELANZ]"), 1);
    ResetSettingsToDefaults();
    ReadSettings();
    QCOMPARE(Settings.DisziplinDefaultNamen[5], QString("Rollski für Schüler"));
    QCOMPARE(Settings.ZielanzStaticText, QString("Grüße\r\n$$TIME$$"));
}

void TestSettings::foreignContentSurvivesWrite()
{
    // Window positions and the overview's columns are no settings keys, so their sections must
    // come through a settings write byte for byte.
    const QByteArray formPos =
        "[FormPos]\r\nMainFormTop=12\r\nMainFormLeft=34\r\nMainFormWidth2=800\r\nMainFormHeight2=600\r\n";
    const QByteArray overview = "[OVERVIEW]\r\nFLDORD0=3\r\nFLDWD0=120\r\nFLDSRT0=-1\r\nSORT=1\r\nSORT0=0\r\n";
    Put("; written by hand\r\n" + formPos + "\r\n" + overview
        + "\r\n"
          "[TIME]\r\nDEVICE=Timy\r\nCOMMENT=keep me\r\n\r\n"
          "[LOCAL]\r\nAnything=Goes\r\n");
    ReadSettings();
    Settings.TimeDevice = "Comet";
    WriteSettings();

    const QByteArray text = Get();
    // Compared from the first byte on, which covers the hand-written comment, the order of the
    // sections and the blank lines between them.
    QVERIFY(text.startsWith("; written by hand\r\n" + formPos + "\r\n" + overview + "\r\n"));
    QVERIFY(text.contains("[TIME]\r\nDEVICE=Comet\r\nCOMMENT=keep me\r\n"));
    QVERIFY(text.contains("[LOCAL]\r\nAnything=Goes\r\n"));
    IniFile ini(IniFileName);
    // INTERFACE was missing from the file and nobody changed it, so the write must not add it.
    QVERIFY(!ini.ValueExists("TIME", "INTERFACE"));
    QCOMPARE(ini.ReadInteger("OVERVIEW", "FLDWD0", 0), 120);

    // The window position goes into its own section and leaves the settings alone.
    QWidget w;
    // The object name is the front part of the stored keys, as in MainFormTop.
    w.setObjectName("MainForm");
    w.move(50, 60);
    w.resize(1024, 700);
    SaveFormPos(&w, IniFileName);
    // Opened anew, since SaveFormPos() has written to the file on disk and the earlier object
    // still holds the former content.
    IniFile after(IniFileName);
    QCOMPARE(after.ReadString("TIME", "DEVICE", "?"), QString("Comet"));
    QCOMPARE(after.ReadString("TIME", "COMMENT", "?"), QString("keep me"));
    QCOMPARE(after.ReadInteger("OVERVIEW", "SORT0", -1), 0);
}

void TestSettings::writeFailureIsReported()
{
    // A folder of that name cannot be opened as a file for writing, whatever rights the test runs
    // with.
    QVERIFY(QDir(m_prog->path()).mkpath("Torvana.ini")); // a folder where the file should be
    QVERIFY_THROWS_EXCEPTION(EIniFileError, WriteSettings());
}

void TestSettings::untouchedKeysStayAsTheFileHasThem_data()
{
    // "~" stands for the program directory.
    QTest::addColumn<QByteArray>("dataLine"); // the DATA section's line, as the office left it
    QTest::addColumn<QString>("working");     // the folder the start went on with, empty: as read
    QTest::addColumn<QString>("expected");    // DataDir in memory
    // The folder has several forms that reading would tidy up: no key, an empty one, a relative
    // path, backslashes. Each line must still stand in the file unchanged after the writes.
    QTest::newRow("portable: no key") << QByteArray() << QString() << "~/DATA";
    QTest::newRow("empty") << QByteArray("DATADIR=\r\n") << QString() << "~/DATA";
    QTest::newRow("relative") << QByteArray("DATADIR=Daten\r\n") << QString() << "~/Daten";
    QTest::newRow("relative, Windows form") << QByteArray("datadir = .\\Daten\\\r\n") << QString() << "~/Daten";
    // The stored folder cannot be used today, and the program goes on with its own DATA folder.
    // That choice is for the running program and must not replace the stored path.
    QTest::newRow("stick forgotten: DATA for the day") << QByteArray("DATADIR=/media/stick/Rennbuero\r\n") << "~/DATA"
                                                       << "~/DATA";
    QTest::newRow("drive letter") << QByteArray("DATADIR=C:\\Rennen\\Daten\\\r\n") << "~/DATA"
                                  << "~/DATA";
}

// A day's work as the office does it: the start, a certificate print, the settings dialog saved
// unchanged. Only the key changed is rewritten; the folder stays as the office wrote it.
void TestSettings::untouchedKeysStayAsTheFileHasThem()
{
    QFETCH(QByteArray, dataLine);
    QFETCH(QString, working);
    QFETCH(QString, expected);
    // Takes its argument by value, because replace() changes the string in place.
    const auto inProgramDir = [this](QString p) { return p.replace(QStringLiteral("~"), m_prog->path()); };
    // Several lines are read as something other than what they say: COUNT=zehn gives the default,
    // PRECISION is ignored, and ACTIVE=1 is off for want of a port. A write that compared memory
    // with the file's text, rather than with what was read, would alter them all.
    const QByteArray before = "; by hand: the stick is the office's\r\n"
                              "[DATA]\r\n"
        + dataLine
        + "\r\n"
          "[time]\r\ndevice=Timy\r\nMAXTIME=0:03\r\nPRECISION=2\r\n\r\n"
          "[CERTIFICATE]\r\nCOUNT=zehn\r\n; offsets in cm\r\nYOFFSET=1.5\r\n\r\n"
          "[ZIELANZ]\r\nINTERFACE=\r\nACTIVE=1\r\n\r\n"
          "[LOCAL]\r\nAnything=Goes\r\n";
    Put(before);
    ReadSettings();
    // The folder as the file names it, kept for the last check, before UseDataDir() may swap it
    // for the working one.
    const QString asRead = Settings.DataDir;
    if (!working.isEmpty())
        UseDataDir(Settings, inProgramDir(working));
    QCOMPARE(Settings.DataDir, inProgramDir(expected));

    // Nothing changed: not a byte.
    WriteSettings();
    QCOMPARE(Get(), before);

    // The certificate choice: its one changed key.
    TSettings neu = Settings;
    neu.CertificateCount = 3;
    // The same number that was read, so YOFFSET does not count as changed and its line, with the
    // dot, stays as it is.
    neu.CertificateYOffset = 1.5;
    {
        IniFile ini(IniFileName);
        WriteSettings(neu, ini, "CERTIFICATE");
        ini.UpdateFile();
    }
    Settings = neu;
    QByteArray after = before;
    // The expected file is the old one with a single replacement, so a change anywhere else shows
    // up too.
    after.replace("COUNT=zehn", "COUNT=3");
    QCOMPARE(Get(), after);

    // A write of the same state keeps it; a re-read during the run keeps today's folder, and the
    // next start reads the folder as before.
    WriteSettings();
    QCOMPARE(Get(), after);
    // Reading into the global keeps the folder in use today. Reading into a new value, as two
    // lines below, follows the file and gives what the first read gave.
    ReadSettings();
    QCOMPARE(Settings.DataDir, inProgramDir(expected));
    QCOMPARE(ReadSettings(IniFile(IniFileName)).DataDir, asRead);
    QCOMPARE(Settings.CertificateCount, 3);
}

// A command writes its own keys and no other change the value it holds may carry; that change is
// still written by the next write of the whole.
void TestSettings::commandWritesOnlyItsOwnSection()
{
    Put("[TIME]\r\nDEVICE=Timy\r\n[CERTIFICATE]\r\nCOUNT=10\r\n");
    ReadSettings();
    // Changed in memory along with the count, so that the write limited to CERTIFICATE has
    // something it must leave out.
    Settings.TimeDevice = "Comet"; // not yet saved
    Settings.CertificateCount = 4;
    {
        IniFile ini(IniFileName);
        WriteSettings(Settings, ini, "CERTIFICATE");
        ini.UpdateFile();
    }
    // The device is still the old one on disk. It also has to remain marked as changed, or the
    // full write below would not carry it over.
    QCOMPARE(Get(), QByteArray("[TIME]\r\nDEVICE=Timy\r\n[CERTIFICATE]\r\nCOUNT=4\r\n"));
    WriteSettings();
    QCOMPARE(Get(), QByteArray("[TIME]\r\nDEVICE=Comet\r\n[CERTIFICATE]\r\nCOUNT=4\r\n"));
}

void TestSettings::formPosition()
{
    QWidget saved;
    saved.setObjectName("MainForm");
    saved.move(40, 30);
    saved.resize(600, 440);
    SaveFormPos(&saved, IniFileName);

    IniFile ini(IniFileName);
    QCOMPARE(ini.ReadInteger("FormPos", "MainFormTop", -1), saved.y());
    QCOMPARE(ini.ReadInteger("FormPos", "MainFormLeft", -1), saved.x());
    QCOMPARE(ini.ReadInteger("FormPos", "MainFormWidth2", -1), 600);
    QCOMPARE(ini.ReadInteger("FormPos", "MainFormHeight2", -1), 440);

    QWidget loaded;
    loaded.setObjectName("MainForm");
    // Starts with another size, so that the match below can come only from the file.
    loaded.resize(300, 200);
    LoadFormPos(&loaded, IniFileName);
    QCOMPARE(loaded.pos(), saved.pos());
    QCOMPARE(loaded.size(), QSize(600, 440));

    // A window with no stored bounds keeps its own.
    QWidget other;
    // The file holds keys for MainForm alone. With none for this name, LoadFormPos() must leave
    // the window where it is instead of using zeros.
    other.setObjectName("OtherForm");
    other.move(5, 6);
    other.resize(320, 240);
    LoadFormPos(&other, IniFileName);
    QCOMPARE(other.pos(), QPoint(5, 6));
    QCOMPARE(other.size(), QSize(320, 240));
}

// Bounds from a hand-edited or foreign file never make a window larger than the screen or put it
// out of sight.
void TestSettings::storedBoundsFitTheScreen()
{
    // Values at the edge of the int range and a negative height. The width is cut to that of the
    // screen, and the height is raised to 240, or less on a smaller screen.
    Put("[FormPos]\r\nMainFormTop=-5000\r\nMainFormLeft=2147483647\r\n"
        "MainFormWidth2=2147483647\r\nMainFormHeight2=-7\r\n");
    QWidget form;
    form.setObjectName("MainForm");
    LoadFormPos(&form, IniFileName);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(form.size(), QSize(screen.width(), std::min(240, screen.height())));
    // Position is checked together with size: top -5000 and the huge left must both end with the
    // whole window on the screen.
    QVERIFY(screen.contains(QRect(form.pos(), form.size())));
}

void TestSettings::fitFormRect_data()
{
    // The bounds are 64 bit wide, so that sums such as left plus width do not overflow even with
    // the largest int values.
    QTest::addColumn<qint64>("left");
    QTest::addColumn<qint64>("top");
    QTest::addColumn<qint64>("width");
    QTest::addColumn<qint64>("height");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");
    const QRect fhd(0, 0, 1920, 1040);
    // A window that fits is left exactly as stored; the rows after it change one thing at a time.
    QTest::newRow("fits as stored") << qint64(40) << qint64(30) << qint64(900) << qint64(640) << fhd
                                    << QRect(40, 30, 900, 640);
    QTest::newRow("too wide") << qint64(0) << qint64(0) << qint64(2147483647) << qint64(640) << fhd
                              << QRect(0, 0, 1920, 640);
    // Sizes below the minimum are raised to 320 by 240, also from zero or a negative number.
    QTest::newRow("too small") << qint64(10) << qint64(10) << qint64(0) << qint64(-3) << fhd << QRect(10, 10, 320, 240);
    // The window is pushed back until its right edge meets the screen's: 1920 - 800 = 1120. Its
    // size and top stay.
    QTest::newRow("right of the screen") << qint64(5000) << qint64(100) << qint64(800) << qint64(600) << fhd
                                         << QRect(1120, 100, 800, 600);
    QTest::newRow("above the screen") << qint64(100) << qint64(-900) << qint64(800) << qint64(600) << fhd
                                      << QRect(100, 0, 800, 600);
    // 900 + 600 goes beyond 1040, so the top moves up to 1040 - 600 = 440.
    QTest::newRow("hanging over the bottom")
        << qint64(100) << qint64(900) << qint64(800) << qint64(600) << fhd << QRect(100, 440, 800, 600);
    // A negative left is valid when the available area itself begins at -1600; -1500 must not be
    // pulled to 0.
    QTest::newRow("second screen left of the first") << qint64(-1500) << qint64(50) << qint64(1000) << qint64(700)
                                                     << QRect(-1600, 0, 1600, 900) << QRect(-1500, 50, 1000, 700);
    // The screen wins over the minimum: 300 by 200 is used, although the minimum is 320 by 240.
    QTest::newRow("screen smaller than the minimum")
        << qint64(0) << qint64(0) << qint64(100) << qint64(100) << QRect(0, 0, 300, 200) << QRect(0, 0, 300, 200);
    // Without a screen there is nothing to fit into, and fixed limits apply instead: left stops at
    // -16384, the width at 16384, and the height is at least 1.
    QTest::newRow("no screen") << qint64(-2147483648LL) << qint64(0) << qint64(2147483647) << qint64(0) << QRect()
                               << QRect(-16384, 0, 16384, 1);
}

void TestSettings::fitFormRect()
{
    QFETCH(qint64, left);
    QFETCH(qint64, top);
    QFETCH(qint64, width);
    QFETCH(qint64, height);
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    QCOMPARE(FitFormRect(left, top, width, height, available), expected);
}

void TestSettings::emptyDataDirMeansTheDefault_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("empty") << QByteArray("");
    // Blanks alone count as empty, so the folder does not become a name made of spaces.
    QTest::newRow("blanks") << QByteArray("   ");
}

void TestSettings::emptyDataDirMeansTheDefault()
{
    QFETCH(QByteArray, value);
    Put("[DATA]\r\nDATADIR=" + value + "\r\n");
    ReadSettings();
    QCOMPARE(Settings.DataDir, QDir(m_prog->path()).filePath("DATA"));
}

void TestSettings::dataDirResolved_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("expected"); // "~/" for the program directory
    // A separator at the end is removed, so that names can be added with one "/".
    QTest::newRow("absolute") << QByteArray("/srv/Rennen/") << "/srv/Rennen";
    QTest::newRow("relative: the program's, not the working folder") << QByteArray("Daten") << "~/Daten";
    QTest::newRow("relative with backslashes and trailing blanks")
        << QByteArray("Daten\\Winter\\  ") << "~/Daten/Winter";
    QTest::newRow("dot") << QByteArray(".\\Daten") << "~/Daten";
    // A path with a drive letter is handed on exactly as written, with its backslashes and the one
    // at the end; it is not joined to the program directory.
    QTest::newRow("drive letter kept for the start to refuse")
        << QByteArray("C:\\Rennen\\Daten\\") << "C:\\Rennen\\Daten\\";
    QTest::newRow("drive-relative") << QByteArray("d:Daten") << "d:Daten";
}

void TestSettings::dataDirResolved()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);
    Put("[DATA]\r\nDATADIR=" + value + "\r\n");
    // Moves the working folder away from the program directory. A relative path resolved against
    // the wrong one would then give a different result.
    QVERIFY(QDir::setCurrent(QDir::tempPath()));
    ReadSettings();
    QCOMPARE(Settings.DataDir, expected.replace(QStringLiteral("~"), m_prog->path()));
    // expected was changed in place by the line above, so this looks at the second character of
    // the finished path: ':' for "C:\\..." and "d:Daten".
    QCOMPARE(IsDriveLetterPath(Settings.DataDir), expected.at(1) == u':');
}

void TestSettings::programFile_data()
{
    QTest::addColumn<bool>("trailingSlash");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected"); // relative to the program directory; "-" for refused
    QTest::newRow("file") << false << "STAMMDAT.db"
                          << "STAMMDAT.db";
    QTest::newRow("dir ends in separator") << true << "STAMMDAT.db"
                                           << "STAMMDAT.db";
    QTest::newRow("backslash folder") << false << "TEMP\\B_12345.txt"
                                      << "TEMP/B_12345.txt";
    QTest::newRow("slash folder") << true << "TEMP/LK.rtf"
                                  << "TEMP/LK.rtf";
    // The ".." is resolved before the path is judged: TEMP/../countries.txt ends up in the program
    // directory itself and is accepted.
    QTest::newRow("inner dots stay inside") << false << "TEMP/../countries.txt"
                                            << "countries.txt";
    // One folder down and two up leaves the program directory. The backslashes have to count as
    // separators, or the climb would not be noticed.
    QTest::newRow("climbs out") << false << "TEMP\\..\\..\\etc\\passwd"
                                << "-";
    QTest::newRow("parent") << false << ".."
                            << "-";
    QTest::newRow("absolute") << false << "/etc/passwd"
                              << "-";
}

void TestSettings::programFile()
{
    QFETCH(bool, trailingSlash);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const QString base = QDir::cleanPath(m_prog->path());
    // cleanPath() has removed a slash at the end, so the two cases differ in that one character,
    // and the result must hold exactly one separator in both.
    ProgramDir = trailingSlash ? base + "/" : base;
    const QString got = ProgramFile(name);
    // An empty result is the sign of refusal, which callers can tell from a path.
    if (expected == "-")
        QCOMPARE(got, QString());
    else
        QCOMPARE(got, base + "/" + expected);
}

void TestSettings::versionInfo_data()
{
    QTest::addColumn<QString>("fileVersion");
    QTest::addColumn<QList<int>>("numbers");
    QTest::newRow("four") << "2.7.13.412" << QList<int>{2, 7, 13, 412};
    // Parts that are not given count as 0.
    QTest::newRow("two") << "3.1" << QList<int>{3, 1, 0, 0};
    // Reading stops at the first part that is no number, so the 3 and 4 behind it are not taken
    // over.
    QTest::newRow("not a number stops") << "1.x.3.4" << QList<int>{1, 0, 0, 0};
    // With five parts the first three are kept, and the fourth number is 0, not 4.
    QTest::newRow("more than four") << "1.2.3.4.5" << QList<int>{1, 2, 3, 0};
    // The first number is refused as too large and ends the reading as well, so the 1 behind it is
    // lost.
    QTest::newRow("too large") << "70000.1" << QList<int>{0, 0, 0, 0};
    QTest::newRow("empty") << "" << QList<int>{0, 0, 0, 0};
}

void TestSettings::versionInfo()
{
    QFETCH(QString, fileVersion);
    QFETCH(QList<int>, numbers);
    TVersionInfo info;
    ParseFileVersion(fileVersion, info);
    QCOMPARE((QList<int>{info.Major, info.Minor, info.Release, info.Build}), numbers);
}

// Compares the version read at run time with the constants of the build, and the global
// VersionInfo with that fresh reading, so that all three agree.
void TestSettings::ownVersion()
{
    TVersionInfo own;
    ReadVersionInfo(own);
    QCOMPARE(own.ProductName, QString(TORVANA_PRODUCT_NAME));
    QCOMPARE(int(own.Major), TORVANA_VERSION_MAJOR);
    QCOMPARE(int(own.Minor), TORVANA_VERSION_MINOR);
    QCOMPARE(int(own.Release), TORVANA_VERSION_RELEASE);
    QCOMPARE(int(own.Build), TORVANA_VERSION_BUILD);
    QCOMPARE(VersionInfo.ProductName, own.ProductName);
    QCOMPARE(VersionInfo.Build, own.Build);
}

// The full application is needed here, not the one without a window system: several tests create
// widgets and ask for the screen.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
