#include "core/ui/EinstellungenUnit.h"

#include "core/ui/Main.h"
#include "core/ui/MainCommands.h"
#include "core/ui/OnlineExchange.h"

#include "core/GlobalVars.h"
#include "core/Services.h"
#include "platform/IniFile.h"
#include "platform/SerialPorts.h"

#include "MnemonicCheck.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QApplication>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

using namespace Einstellungen;

namespace {

class FakeDriver : public TComProtClass {
public:
    explicit FakeDriver(bool runDisplay) : m_run(runDisplay) { }
    QString ClassName() const override { return QStringLiteral("TProt_Fake"); }
    bool SupportsRunDisplay() const override { return m_run; }
    void SetupHint(QString &hint) const override { hint = QStringLiteral("9600 Baud einstellen."); }

private:
    bool m_run;
};

// A program directory with defaults in Settings, restored when it goes.
struct SettingsEnv {
    SettingsEnv() : saved(Settings)
    {
        ResetSettingsToDefaults();
        Settings.TimeInterface = QStringLiteral("/dev/ttyS0");
        Settings.ZielanzInterface = QStringLiteral("/dev/ttyS1");
    }
    ~SettingsEnv() { Settings = saved; }
    TempProgramDir dir;
    ScriptedAnswerer answers;
    TSettings saved;
};

} // namespace

class TestEinstellungen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void exitChecks_data()
    {
        QTest::addColumn<int>("feld");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("held");
        QTest::addColumn<int>("wert");
        QTest::addColumn<QString>("anzeige");
        QTest::addColumn<bool>("fokus");
        QTest::newRow("margin taken") << int(TZahlFeld::UntererAbstand) << " 12 " << 3 << 12 << "12" << false;
        QTest::newRow("margin emptied") << int(TZahlFeld::UntererAbstand) << "" << 3 << 3 << "3" << true;
        QTest::newRow("highlight 0 replaced silently")
            << int(TZahlFeld::Hervorhebungszeit) << "0" << 10 << 10 << "10" << false;
        QTest::newRow("highlight emptied") << int(TZahlFeld::Hervorhebungszeit) << "" << 10 << 10 << "10" << true;
        QTest::newRow("port emptied is 0") << int(TZahlFeld::Port) << "" << 8080 << 0 << "" << false;
        QTest::newRow("port taken") << int(TZahlFeld::Port) << "3128" << 0 << 3128 << "3128" << false;
        QTest::newRow("port out of the 16 bits")
            << int(TZahlFeld::Port) << "99999" << 3128 << 99999 << "99999" << false;
        QTest::newRow("static delay 0") << int(TZahlFeld::StaticDelay) << "0" << 5 << 5 << "5" << false;
        QTest::newRow("static delay setting 0") << int(TZahlFeld::StaticDelay) << "0" << 0 << 0 << "0" << true;
        QTest::newRow("finish delay 0 kept") << int(TZahlFeld::FinishDelay) << "0" << 10 << 0 << "0" << false;
        QTest::newRow("course length emptied") << int(TZahlFeld::Strecke) << "" << 450 << 450 << "450" << false;
    }
    void exitChecks()
    {
        QFETCH(int, feld);
        QFETCH(QString, text);
        QFETCH(int, held);
        QFETCH(int, wert);
        QFETCH(QString, anzeige);
        QFETCH(bool, fokus);
        const TPruefung p = PruefeZahl(TZahlFeld(feld), text, held);
        QCOMPARE(p.wert, wert);
        QCOMPARE(p.anzeige, anzeige);
        QCOMPARE(p.fokus, fokus);
    }

    void maximumTime()
    {
        double held = 1.0 / 720;
        QVERIFY(PruefeMaxZeit(QStringLiteral("12345"), held, TZeitGenauigkeit{}));
        QCOMPARE(MaxZeitText(held), QStringLiteral("01:23:45"));
        QVERIFY(!PruefeMaxZeit(QStringLiteral("99"), held, TZeitGenauigkeit{})); // 99 seconds
        QCOMPARE(MaxZeitText(held), QStringLiteral("01:23:45"));
        QVERIFY(PruefeMaxZeit(QStringLiteral("0"), held, TZeitGenauigkeit{}));
        QCOMPARE(held, 0.0);
    }

    void scoreboardText()
    {
        QCOMPARE(ZielanzTextAusMemo(QStringLiteral("$$TIME$$\nZweite")), QStringLiteral("$$TIME$$\r\nZweite\r\n"));
        // A trailing line break starts no line: the text does not grow with every save.
        const QString stored = ZielanzTextAusMemo(QStringLiteral("Eins\n"));
        QCOMPARE(stored, QStringLiteral("Eins\r\n"));
        QCOMPARE(ZielanzTextAusMemo(MemoAusZielanzText(stored)), stored);
        // Windows-1252 159 and 239 are the scoreboard's separators; € is 128 and allowed.
        QCOMPARE(ZielanzTextAusMemo(QStringLiteral("A\u0178B\u00EFC\u20AC\u4E2D")), QStringLiteral("ABC\u20AC\r\n"));
    }

    // Saved values reach the shared settings at once and the file, read back, gives the same.
    void saveRoundTrip()
    {
        SettingsEnv env;
        TWerte w = Anzeige(Settings);
        const QString data = QDir(env.dir.path()).filePath(QStringLiteral("Daten"));
        w.datenverzeichnis = data + QStringLiteral("///");
        w.zeitmessgeraet = QStringLiteral("Gerät X");
        w.maxZeit = 1.0 / 1440;
        w.hervorhebungszeit = 7;
        w.proxy = QStringLiteral("  proxy.example  ");
        w.port = 3128;
        w.useZielanz = true;
        w.laufAnzeige = true;
        w.strecke = QStringLiteral("450");
        w.statischeAnzeigeMemo = QStringLiteral("Hallo\n$$TIME$$");
        w.nennVerein = QStringLiteral(" SC Tal ");
        w.nennSerialNr = QStringLiteral("4711");
        QString fehler;
        QCOMPARE(Speichern(w, Settings, nullptr, IniFileName, &fehler, nullptr), TErgebnis::Gespeichert);
        QCOMPARE(Settings.NennVerein, QStringLiteral("SC Tal"));
        QVERIFY(ReadFile(IniFileName).contains("VEREIN=SC Tal"));
        QVERIFY(ReadFile(IniFileName).contains("SERIALNR=4711"));
        QCOMPARE(Settings.DataDir, data);
        for (const char *sub : {"FIS", "RKB", "VEREIN"})
            QVERIFY(QFileInfo(QDir(data).filePath(QString::fromLatin1(sub))).isDir());
        QCOMPARE(Settings.HttpProxy, QStringLiteral("proxy.example"));
        QCOMPARE(Settings.ZielanzDistance, 450);
        QCOMPARE(Settings.ZielanzStaticText, QStringLiteral("Hallo\r\n$$TIME$$\r\n"));
        TSettings fromFile = ReadSettings(IniFile(IniFileName));
        QCOMPARE(fromFile, Settings);
        QVERIFY(ReadFile(IniFileName)
                    .contains("STATICTEXT=.Hallo\xA7"
                              "CrLf\xA7$$TIME$$\xA7"
                              "CrLf\xA7"));
    }

    // A failed save keeps neither the settings nor a changed file.
    void failedSaveChangesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder cannot be made") << "folder"
                                               << "kann nicht erzeugt werden";
        QTest::newRow("relative folder") << "relative"
                                         << "kann nicht erzeugt werden";
        QTest::newRow("settings file not writable") << "ini"
                                                    << "kann nicht geschrieben werden";
    }
    void failedSaveChangesNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        SettingsEnv env;
        WriteSettings();
        const QByteArray before = ReadFile(IniFileName);
        const TSettings settingsBefore = Settings;
        TWerte w = Anzeige(Settings);
        w.hervorhebungszeit = 99;
        w.statischeAnzeigeMemo = QStringLiteral("neu");
        QString ini = IniFileName;
        if (kind == QLatin1String("folder")) {
            WriteFile(env.dir.file(QStringLiteral("datei")), "x");
            w.datenverzeichnis = env.dir.file(QStringLiteral("datei/unter"));
        } else if (kind == QLatin1String("relative")) {
            w.datenverzeichnis = QStringLiteral("DATA");
        } else {
            ini = env.dir.file(QStringLiteral("LOGS")); // a folder where the file should be
        }
        QString fehler;
        QCOMPARE(Speichern(w, Settings, nullptr, ini, &fehler, nullptr), TErgebnis::Fehler);
        QVERIFY2(fehler.contains(reason), qPrintable(fehler));
        QCOMPARE(Settings, settingsBefore);
        QCOMPARE(ReadFile(IniFileName), before);
    }

    void saveGuards()
    {
        SettingsEnv env;
        TWerte w = Anzeige(Settings);
        w.useZielanz = true;
        w.comZielanz = w.schnittstelle = QString(); // no serial ports at all
        const TSettings before = Settings;
        QCOMPARE(Speichern(w, Settings, nullptr, IniFileName, nullptr, nullptr), TErgebnis::GleicheSchnittstelle);
        QCOMPARE(Settings, before);
        QVERIFY(!QFile::exists(IniFileName));

        TDeviceTypeList devices;
        devices.Add(QStringLiteral("Ohne"), std::make_shared<FakeDriver>(false));
        devices.Add(QStringLiteral("Mit"), std::make_shared<FakeDriver>(true));
        w = Anzeige(Settings);
        w.useZielanz = w.laufAnzeige = true;
        bool aus = false;
        w.zeitmessgeraet = QStringLiteral("Mit");
        QCOMPARE(Speichern(w, Settings, &devices, IniFileName, nullptr, &aus), TErgebnis::Gespeichert);
        QVERIFY(!aus);
        QVERIFY(Settings.ZielanzRunDisplay);
        w.zeitmessgeraet = QStringLiteral("Ohne");
        QCOMPARE(Speichern(w, Settings, &devices, IniFileName, nullptr, &aus), TErgebnis::Gespeichert);
        QVERIFY(aus);
        QVERIFY(!Settings.ZielanzRunDisplay);
        QCOMPARE(GeraeteInfo(&devices, QStringLiteral("Ohne")).left(26),
                 QStringLiteral("9600 Baud einstellen.\r\n\r\nA"));
    }

    // Through the dialog: fields are checked on leaving, the question comes first, the file is
    // written, and a configured port that the machine lacks now survives.
    // The maximum time shows whole outside the field and as six digits while it is typed.
    void maximumTimeField()
    {
        SettingsEnv env;
        TEinstellungenForm dlg;
        dlg.show();
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QCOMPARE(dlg.edtMaxZeit->text(), QStringLiteral("00:02:00"));
        dlg.PageControl1->setCurrentWidget(dlg.Zeiterfassung);
        dlg.edtMaxZeit->setFocus();
        QCOMPARE(dlg.edtMaxZeit->text(), QStringLiteral("200"));
        dlg.edtMaxZeit->selectAll();
        QTest::keyClicks(dlg.edtMaxZeit, QStringLiteral("1234567"));
        QCOMPARE(dlg.edtMaxZeit->text(), QStringLiteral("123456"));
        dlg.edtMaxZeit->selectAll();
        QTest::keyClicks(dlg.edtMaxZeit, QStringLiteral("12345"));
        dlg.cbbSchnittstelle->setFocus();
        QCOMPARE(dlg.edtMaxZeit->text(), QStringLiteral("01:23:45"));
    }

    void dialogSaves()
    {
        SettingsEnv env;
        Settings.TimeInterface = QStringLiteral("COM7");
        TEinstellungenForm dlg;
        dlg.show();
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QCOMPARE(dlg.cbbSchnittstelle->currentText(), QStringLiteral("COM7"));
        dlg.edtHervorhebungszeit->setFocus();
        dlg.edtHervorhebungszeit->setText(QStringLiteral("0"));
        dlg.edtUntererAbstand->setFocus(); // leaves the highlight field
        QCOMPARE(dlg.edtHervorhebungszeit->text(), QStringLiteral("10"));
        dlg.edtUntererAbstand->setText(QStringLiteral("15"));
        dlg.edtProxy->setFocus();
        dlg.edtDatenverzeichnis->setText(env.dir.file(QStringLiteral("D")));
        dlg.edtNennVerein->setText(QStringLiteral("SC Tal"));
        dlg.edtNennSerialNr->setText(QStringLiteral("4711"));
        dlg.chkAnzeigetafel->setChecked(true);
        QVERIFY(env.answers.texts().value(0).startsWith(QStringLiteral("HINWEIS:")));

        env.answers.messageAnswers = {UserDialogs::No};
        dlg.OKClick();
        QVERIFY(!QFile::exists(IniFileName));
        QVERIFY(dlg.isVisible());

        env.answers.messageAnswers = {UserDialogs::Yes, UserDialogs::Yes};
        QTest::keyClick(&dlg, Qt::Key_F2);
        QCOMPARE(env.answers.texts().mid(env.answers.texts().size() - 2, 1),
                 QStringList{"Wirklich Einstellungen speichern?"});
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        const TSettings fromFile = ReadSettings(IniFile(IniFileName));
        QCOMPARE(fromFile.PrintYEndPadding, 15);
        QCOMPARE(fromFile.TimeGaz, true);
        QCOMPARE(fromFile.TimeInterface, QStringLiteral("COM7"));
        QCOMPARE(fromFile.NennVerein, QStringLiteral("SC Tal"));
        QCOMPARE(fromFile.NennSerialNr, QStringLiteral("4711"));
        QCOMPARE(Settings.DataDir, env.dir.file(QStringLiteral("D")));
    }

    // The port lists offer the machine's ports and the configured one, and take a typed device
    // path, for the timing device and the scoreboard.
    void dialogTakesATypedPortPath()
    {
        SettingsEnv env;
        Settings.TimeInterface = QStringLiteral("COM7");
        Settings.ZielanzInterface = QStringLiteral("COM8");
        TEinstellungenForm dlg;
        dlg.show();
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        for (QComboBox *box : {dlg.cbbSchnittstelle, dlg.cbbCOMZielanz}) {
            QStringList offered;
            for (int i = 0; i < box->count(); ++i)
                offered << box->itemText(i);
            for (const QString &port : AvailableSerialPorts())
                QVERIFY2(offered.contains(port), qPrintable(port));
            QVERIFY(box->isEditable());
        }
        dlg.edtDatenverzeichnis->setText(env.dir.file(QStringLiteral("D")));
        dlg.chkUseZielanz->setChecked(true);
        dlg.cbbSchnittstelle->setFocus();
        dlg.cbbSchnittstelle->lineEdit()->selectAll();
        QTest::keyClicks(dlg.cbbSchnittstelle->lineEdit(), QStringLiteral("/dev/ttyUSB0"));
        dlg.cbbCOMZielanz->setFocus();
        dlg.cbbCOMZielanz->lineEdit()->selectAll();
        QTest::keyClicks(dlg.cbbCOMZielanz->lineEdit(), QStringLiteral(" /dev/ttyACM0 "));
        env.answers.messageAnswers = {UserDialogs::Yes, UserDialogs::Yes, UserDialogs::Yes};
        dlg.OKClick();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        const TSettings fromFile = ReadSettings(IniFile(IniFileName));
        QCOMPARE(fromFile.TimeInterface, QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(fromFile.ZielanzInterface, QStringLiteral("/dev/ttyACM0"));
    }

    // A typed data folder that is missing (a stick not plugged in) is made only when the office
    // says so; otherwise the dialog stays open and nothing is saved or made.
    void dialogAsksBeforeMakingTheDataFolder()
    {
        SettingsEnv env;
        const QString stick = env.dir.file(QStringLiteral("media/stick/Rennbuero"));
        TEinstellungenForm dlg;
        dlg.show();
        dlg.edtDatenverzeichnis->setText(stick + QStringLiteral("\\"));
        env.answers.messageAnswers = {UserDialogs::Yes, UserDialogs::No};
        dlg.OKClick();
        QCOMPARE(env.answers.texts().value(1),
                 QStringLiteral("Das Datenverzeichnis \"%1\" ist nicht vorhanden "
                                "(Datenträger nicht eingesteckt?).\r\nSoll es angelegt "
                                "werden?")
                     .arg(QDir::toNativeSeparators(stick)));
        QVERIFY(dlg.isVisible());
        QVERIFY(!QFileInfo::exists(env.dir.file(QStringLiteral("media"))));
        QVERIFY(!QFile::exists(IniFileName));

        env.answers.messageAnswers = {UserDialogs::Yes, UserDialogs::Yes};
        dlg.OKClick();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(Settings.DataDir, stick);
        QVERIFY(QFileInfo(stick + QStringLiteral("/RKB")).isDir());
    }

    // A device name the registry lacks (spelt differently, or of an older program) is shown as no
    // choice and not written back; a known one shows its hint.
    void dialogDeviceList_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<int>("selected"); // index in the sorted list, -1 none
        QTest::addColumn<QString>("saved");
        QTest::addColumn<bool>("hint");
        QTest::newRow("known") << QStringLiteral("Alge TdC 8000/8001") << 0 << QStringLiteral("Alge TdC 8000/8001")
                               << true;
        QTest::newRow("unknown spelling") << QStringLiteral("ALGE TdC 8000") << -1 << QString() << false;
        QTest::newRow("none") << QString() << -1 << QString() << false;
    }
    void dialogDeviceList()
    {
        QFETCH(QString, configured);
        QFETCH(int, selected);
        QFETCH(QString, saved);
        QFETCH(bool, hint);
        SettingsEnv env;
        TDeviceTypeList devices;
        devices.Add(QStringLiteral("Alge TdC 8000/8001"), std::make_shared<FakeDriver>(true));
        devices.Add(QStringLiteral("Microgate"), std::make_shared<FakeDriver>(true));
        TDeviceTypeList *const before = DeviceTypes;
        DeviceTypes = &devices;
        const auto restore = qScopeGuard([before] { DeviceTypes = before; });
        Settings.TimeDevice = configured;
        Settings.DataDir = env.dir.file(QStringLiteral("D"));
        QVERIFY(QDir().mkpath(Settings.DataDir));
        TEinstellungenForm dlg;
        QCOMPARE(dlg.cbbZeitmessgeraet->count(), 2);
        QCOMPARE(dlg.cbbZeitmessgeraet->currentIndex(), selected);
        QCOMPARE(dlg.memoInfo->toPlainText().startsWith(QStringLiteral("9600 Baud")), hint);
        env.answers.messageAnswers = {UserDialogs::Yes};
        dlg.OKClick();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(IniFile(IniFileName).ReadString(QStringLiteral("TIME"), QStringLiteral("DEVICE"), QStringLiteral("?")),
                 saved);
    }

    // Each page with the tabs and buttons around it: Alt plus a letter reaches one control. At its
    // first size every tab shows, none behind scroll arrows.
    void dialogAccessKeysAndTabs()
    {
        SettingsEnv env;
        TEinstellungenForm dlg;
        const QStringList shared = MnemonicCheck::InWindow(&dlg);
        QVERIFY2(shared.isEmpty(), qPrintable(shared.join(u'\n')));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTabBar *tabs = dlg.PageControl1->tabBar();
        QVERIFY2(tabs->sizeHint().width() <= tabs->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(tabs->sizeHint().width()).arg(tabs->width())));
    }

    // The menu command as a race office uses it: the dialog opens over the main window, the new
    // values count at once, and a program started afresh reads them from the file.
    void menuCommandTakesEffect()
    {
        SettingsEnv env;
        TMainForm form;
        MainForm = &form;
        bool seen = false;
        QTimer::singleShot(0, this, [&] {
            auto *dlg = qobject_cast<TEinstellungenForm *>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            seen = true;
            QVERIFY(QDir().mkpath(env.dir.file(QStringLiteral("Rennen"))));
            dlg->edtDatenverzeichnis->setText(env.dir.file(QStringLiteral("Rennen")));
            dlg->PageControl1->setCurrentWidget(dlg->ProxySettings);
            dlg->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(dlg));
            dlg->edtProxy->setText(QStringLiteral("proxy.verein"));
            dlg->edtPort->setText(QStringLiteral("8080"));
            dlg->edtPort->setFocus();
            dlg->edtOnlineAdresse->setFocus(); // leaves the port field
            dlg->edtOnlineAdresse->setText(QStringLiteral("https://meldung.example"));
            env.answers.messageAnswers = {UserDialogs::Yes};
            dlg->OKClick();
        });
        MainCommands::Einstellungen1(form);
        MainForm = nullptr;
        QVERIFY(seen);
        QCOMPARE(Settings.HttpProxy, QStringLiteral("proxy.verein"));
        QCOMPARE(Settings.DataDir, env.dir.file(QStringLiteral("Rennen")));
        const TSettings now = Settings;
        ResetSettingsToDefaults();
        ReadSettings(); // as at the next start
        QCOMPARE(Settings, now);
        QCOMPARE(Settings.HttpPort, 8080);
        QCOMPARE(OnlineExchange::ServiceBase(IniFileName), QStringLiteral("https://meldung.example"));
    }

    void austrianVariantHidesProxyPage()
    {
        SettingsEnv env;
        const int language = LanguageId;
        LanguageId = 3079;
        Settings.HttpProxy = QStringLiteral("proxy.at");
        {
            TEinstellungenForm dlg;
            QVERIFY(!dlg.PageControl1->isTabVisible(dlg.PageControl1->indexOf(dlg.ProxySettings)));
            QVERIFY(dlg.chkAlternativeListe->isHidden());
            QVERIFY(dlg.PageControl1->isTabVisible(dlg.PageControl1->indexOf(dlg.Nennliste)));
            QCOMPARE(dlg.Werte().proxy, QStringLiteral("proxy.at"));
        }
        LanguageId = language;
    }
};

QTEST_MAIN(TestEinstellungen)
#include "tst_einstellungen.moc"
