// The device-type registry: every type starts its driver or says it has none, what race timing
// registers and the settings dialog offers, lookup by name and creation of a driver by its type.
#include "core/GlobalVars.h"
#include "core/Settings.h"
#include "core/TimeUtils.h"
#include "core/ui/EinstellungenUnit.h"
#include "core/ui/SubsystemRegistrar.h"
#include "PtyFixture.h"
#include "TestDriver.h"
#include "TestSupport.h"
#include "timing/TimingSubsystem.h"
#include "timing/TimingStore.h"
#include "timing/devices/DeviceRegistry.h"

#include "../registration/TeilnehmerFixture.h"

#include <QComboBox>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The types race timing really has, plus two made up for the tests: one with a working driver that
// needs only a pseudo-terminal, and one whose factory is null so that HasDriver is false. Each
// call builds a new list, so no test sees another's changes.
TDeviceTypeList TestTypes()
{
    TDeviceTypeList types;
    for (const TDeviceTypeRow &row : TimingDeviceTypes())
        types.Add(row.name, row.type);
    types.Add(
        QStringLiteral("Testgerät"),
        std::make_shared<const TComProtType>(QStringLiteral("TProt_Test"), TDriverCapabilities{},
                                             [](TDriverConfig c) { return MakeDriver<TProt_Test>(std::move(c)); }));
    // A type listed without a driver in this version.
    types.Add(QStringLiteral("Ohne Treiber"),
              std::make_shared<const TComProtType>(QStringLiteral("TProt_Ohne"), TDriverCapabilities{}, nullptr));
    return types;
}

// Returns the text the user would see, or an empty string when the driver starts. In that case the
// driver is not kept: the returned pointer is dropped at once and takes it down.
QString StartError(const TDeviceTypeList &types, const QString &name, const QString &port)
{
    TDriverConfig c;
    c.line.port = port;
    try {
        CreateDriver(types, name, c);
    } catch (const std::exception &e) {
        return DriverStartErrorText(e);
    }
    return {};
}

} // namespace

class TestDeviceRegistry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyTypeStartsItsDriverOrSaysItHasNone_data();
    void everyTypeStartsItsDriverOrSaysItHasNone();
    void settingsDialogOffersEveryTypeSorted();
    void raceTimingRegistersEveryTypeAndWithdrawsThem();
    void lookupComparesTheNameExactly();
    void startFailuresTellTheUserWhy();
    void createsAndStartsTheDriverOfTheConfiguredDevice();
    void tenRunnersFromTheConfiguredDevice();
};

void TestDeviceRegistry::everyTypeStartsItsDriverOrSaysItHasNone_data()
{
    QTest::addColumn<QString>("name");
    // One row for each registered type, so a device added to the table is tested without touching
    // this file.
    for (const TDeviceTypeRow &row : TimingDeviceTypes())
        QTest::newRow(qPrintable(row.name)) << row.name;
}

void TestDeviceRegistry::everyTypeStartsItsDriverOrSaysItHasNone()
{
    QFETCH(QString, name);
    const TDeviceTypeList types = TestTypes();
    const TComProtType *type = FindDeviceType(types, name);
    // Has to come before the first use of the pointer, as a name that is not in the list gives
    // null.
    QVERIFY(type);
    // The class answer the core reads without a driver is the one the driver runs with.
    QCOMPARE(type->SupportsRunDisplay(), type->Capabilities().SupportsRunDisplay);
    PtyFixture pty;
    // The types end here or go on to a real start. A missing driver is a proper answer as long as
    // the user is told so with the device's name.
    if (!type->HasDriver()) {
        QCOMPARE(
            StartError(types, name, pty.portName()),
            QStringLiteral("Für das Zeitmeßgerät \"%1\" ist in dieser Version noch kein Treiber enthalten.").arg(name));
        return;
    }
    // This configuration first goes to a driver that is made but not started, only to see which
    // frame the device wants. If that is not eight data bits, timeGaz is set before the real
    // driver is created from the same configuration.
    TDriverConfig c;
    c.line.port = pty.portName();
    c.timeQueue = std::make_shared<TTimeQueue>();
    // A pseudo-terminal takes no 7-bit frame; the scoreboard's 8-bit line starts the same driver.
    if (TComProt::EffectiveLine(type->Make(c)->Config()).dataBits != 8)
        c.timeGaz = true;
    TComProtPtr driver = CreateDriver(types, name, c);
    QVERIFY(driver->isRunning());
    QCOMPARE(driver->Config().line.port, pty.portName());
    // The result is not the number of drivers stopped: one was running and 0 is expected. The
    // driver is still owned here, so it can be asked afterwards whether its thread has ended.
    QCOMPARE(StopAllDrivers(500ms), 0);
    QVERIFY(!driver->isRunning());
}

void TestDeviceRegistry::settingsDialogOffersEveryTypeSorted()
{
    // The registry is shared by the whole program. Emptying it first makes sure the dialog offers
    // only what RegisterTiming adds below.
    FreeDeviceTypes();
    QStringList offered;
    QString selected;
    {
        TSubsystemRegistrar registrar;
        RegisterTiming(registrar);
        const QString before = Settings.TimeDevice;
        // Set before the dialog is built, as the dialog is only constructed and never shown or
        // filled by hand. Its selection must come from this setting.
        Settings.TimeDevice = QStringLiteral("Alge Timy");
        {
            // The entries are copied out and the dialog is destroyed at the end of this block,
            // before the timing subsystem it took its list from is shut down.
            TEinstellungenForm dlg;
            for (int i = 0; i < dlg.cbbZeitmessgeraet->count(); ++i)
                offered << dlg.cbbZeitmessgeraet->itemText(i);
            selected = dlg.cbbZeitmessgeraet->currentText();
        }
        // The old setting is put back before any comparison. A failing QCOMPARE returns at once
        // and would leave the changed device to the tests that follow.
        Settings.TimeDevice = before;
        ShutdownTiming();
    }
    FreeDeviceTypes();
    QStringList names;
    for (const TDeviceTypeRow &row : TimingDeviceTypes())
        names << row.name;
    // Two checks are needed: the list must be in order by itself, and it must hold the same names
    // as the table. Either alone would miss an unsorted list or a lost entry.
    QStringList sorted = offered;
    sorted.sort(Qt::CaseInsensitive);
    QCOMPARE(offered, sorted);
    names.sort(Qt::CaseInsensitive);
    QCOMPARE(offered, names);
    QCOMPARE(selected, QStringLiteral("Alge Timy"));
}

void TestDeviceRegistry::raceTimingRegistersEveryTypeAndWithdrawsThem()
{
    FreeDeviceTypes();
    QStringList expected;
    for (const TDeviceTypeRow &row : TimingDeviceTypes())
        expected << row.name;
    {
        TSubsystemRegistrar registrar;
        RegisterTiming(registrar);
        // Names() must give the types in the order of the table. The sorting seen in the settings
        // dialog is not done here.
        QCOMPARE(DeviceTypeRegistry().Names(), expected);
        // The core's side sees the class answers without a driver running.
        const TGeraeteTyp *timy = DeviceTypeRegistry().Find(QStringLiteral("Alge Timy"));
        QVERIFY(timy);
        QVERIFY(timy->driverClass->SupportsRunDisplay());
        QCOMPARE(timy->driverClass->ClassName(), QStringLiteral("TProt_Alge_Timy"));
        ShutdownTiming();
    }
    // ShutdownTiming has to take the types out again by itself: the count is checked before
    // FreeDeviceTypes cleans up.
    QCOMPARE(DeviceTypeRegistry().Count(), 0);
    FreeDeviceTypes();
}

void TestDeviceRegistry::lookupComparesTheNameExactly()
{
    const TDeviceTypeList types = TestTypes();
    QVERIFY(FindDeviceType(types, QStringLiteral("Alge Timy")));
    // Case counts, and so does a trailing blank. An empty name, as with no device chosen, finds
    // nothing.
    QVERIFY(!FindDeviceType(types, QStringLiteral("alge timy")));
    QVERIFY(!FindDeviceType(types, QStringLiteral("Alge Timy ")));
    QVERIFY(!FindDeviceType(types, QString()));
    // The plain name is not a prefix match for the mass-start entry.
    QCOMPARE(FindDeviceType(types, QStringLiteral("Alge TdC 8000/8001"))->ClassName(),
             QStringLiteral("TProt_Alge_TdC8000"));
}

void TestDeviceRegistry::startFailuresTellTheUserWhy()
{
    const TDeviceTypeList types = TestTypes();
    // An unknown name gives the same text as no device at all, and the port plays no part in it.
    QCOMPARE(StartError(types, QStringLiteral("alge timy"), QStringLiteral("/dev/ttyS0")),
             QStringLiteral("Funktion nicht möglich: Kein Zeitmeßgerät konfiguriert."));
    QCOMPARE(
        StartError(types, QStringLiteral("Ohne Treiber"), QStringLiteral("/dev/ttyS0")),
        QStringLiteral("Für das Zeitmeßgerät \"Ohne Treiber\" ist in dieser Version noch kein Treiber enthalten."));
    QTemporaryDir dir;
    // The directory exists but the file does not, so the type and its driver are found and only
    // the opening of the port can fail.
    const QString missing = dir.filePath(QStringLiteral("ttyUSB9"));
    QCOMPARE(StartError(types, QStringLiteral("Testgerät"), missing),
             QStringLiteral("Schnittstelle \"%1\" konnte nicht geöffnet werden.").arg(missing));
}

void TestDeviceRegistry::createsAndStartsTheDriverOfTheConfiguredDevice()
{
    const TDeviceTypeList types = TestTypes();
    PtyFixture pty;
    TDriverConfig c;
    c.line.port = pty.portName();
    c.timeQueue = std::make_shared<TTimeQueue>();
    TComProtPtr driver = CreateDriver(types, QStringLiteral("Testgerät"), c);
    QVERIFY(driver->isRunning());
    QVERIFY(pty.write("Z 0042 12:00:00.0000\r"));
    QVERIFY(c.timeQueue->WaitForItems(2000ms));
    // at() and std::get both throw on a surprise, an empty batch or an item of another kind, so
    // the test fails there instead of reading something undefined.
    QCOMPARE(std::get<TZeitmeldung>(c.timeQueue->TakeAll().at(0)).StartNr, 42);
    // Shutdown stops a driver its owner still holds.
    QCOMPARE(StopAllDrivers(500ms), 0);
    QVERIFY(!driver->isRunning());
}

// As a race office would run it: the settings name the device and its port, the device sends a
// start and a finish for each of ten runners, each finished runner is stored as his run, and the
// stored run times read back to the hundredth.
void TestDeviceRegistry::tenRunnersFromTheConfiguredDevice()
{
    TTeilnehmerFixture f(2);
    // The loop variable is used for the start number as well, which lets the reports' StartNr
    // serve directly as the participant when a run is stored.
    for (int i = 1; i <= 10; ++i)
        f.add(i, QStringLiteral("T%1").arg(i), QStringLiteral("V"), i);
    const TDeviceTypeList types = TestTypes();
    PtyFixture pty;
    TSettings settings;
    settings.TimeDevice = QStringLiteral("Testgerät");
    settings.TimeInterface = pty.portName();
    auto queue = std::make_shared<TTimeQueue>();
    TComProtPtr driver = CreateConfiguredDriver(types, settings, false, false, queue);
    QCOMPARE(driver->Config().line.port, pty.portName());

    // Starts every 30 s from 10:00, run times 62.01 s, 63.02 s …, sent in the order they happen.
    QByteArray stream;
    // Half a minute per runner: i = 3 gives 90 s, so minute 1 and second 30, and the line "S 0004
    // 10:01:30.0000".
    for (int i = 0; i < 10; ++i)
        stream += QStringLiteral("S %1 10:%2:%3.0000\r")
                      .arg(i + 1, 4, 10, QChar(u'0'))
                      .arg(i * 30 / 60, 2, 10, QChar(u'0'))
                      .arg(i * 30 % 60, 2, 10, QChar(u'0'))
                      .toLatin1();
    for (int i = 0; i < 10; ++i) {
        // Milliseconds since midnight: the runner's start, 61 s, and 1.01 s more for each number.
        // For i = 0 that is 36062010, or 10:01:02.010. The last field has four decimals, so the 10
        // ms are multiplied by ten and padded to 0100.
        const int ms = (10 * 3600 + i * 30 + 61) * 1000 + (i + 1) * 1010;
        stream += QStringLiteral("Z %1 %2:%3:%4.%5\r")
                      .arg(i + 1, 4, 10, QChar(u'0'))
                      .arg(ms / 3600000, 2, 10, QChar(u'0'))
                      .arg(ms / 60000 % 60, 2, 10, QChar(u'0'))
                      .arg(ms / 1000 % 60, 2, 10, QChar(u'0'))
                      .arg(ms % 1000 * 10, 4, 10, QChar(u'0'))
                      .toLatin1();
    }
    // A line is 21 bytes long, so each one arrives in three pieces and has to be put together
    // again by the driver.
    for (qsizetype at = 0; at < stream.size(); at += 7) // the device's bytes trickle in
        QVERIFY(pty.write(stream.mid(at, 7)));

    // The participant id is the start number here.
    std::map<int, double> start;
    int stored = 0;
    QDeadlineTimer deadline(3000);
    // Ends with the tenth stored run or after three seconds. If reports are missing, the loop
    // gives up and the comparison at the end shows which runners were not stored.
    while (stored < 10 && !deadline.hasExpired()) {
        queue->WaitForItems(50ms);
        for (const auto &item : queue->TakeAll()) {
            const auto &m = std::get<TZeitmeldung>(item);
            // A start is only remembered until its finish comes. That relies on all starts
            // standing before the finishes in the stream: for a number without one, the map would
            // supply a start time of 0.
            if (m.Channel == TZeitmeldung::Start) {
                start[m.StartNr] = m.Time;
            } else {
                QVERIFY(TimingStore(f.db(), m.StartNr, 0, 1, start[m.StartNr], 0, 0, m.Time, 4));
                ++stored;
            }
        }
    }
    QStringList got, expected;
    for (const TZeitRow &r : ReadZeiten(f.db(), 0, 1)) {
        QCOMPARE(r.ergcode, 0);
        got << QStringLiteral("%1|%2").arg(r.teilnehmer).arg(FormatZeit(r.netto, TZeitGenauigkeit{}, 0, 0, 2));
    }
    for (int nr = 1; nr <= 10; ++nr) {
        // The expected time is worked out in whole hundredths, apart from the day fractions used
        // on the way. Runner 1 has 6201, which gives "1|1:02,01", and runner 10 has 7110, which
        // gives "10|1:11,10". All ten lie between one and two minutes, so the minute can be fixed
        // text.
        const int hundredths = 6100 + nr * 101;
        expected << QStringLiteral("%1|1:%2,%3")
                        .arg(nr)
                        .arg(hundredths / 100 - 60, 2, 10, QChar(u'0'))
                        .arg(hundredths % 100, 2, 10, QChar(u'0'));
    }
    QCOMPARE(got, expected);
}

QTEST_MAIN(TestDeviceRegistry)
#include "tst_deviceregistry.moc"
