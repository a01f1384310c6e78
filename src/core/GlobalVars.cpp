#include "core/GlobalVars.h"

#include "core/Settings.h"

namespace {
std::array<QString, 6> DefaultDisciplineNames()
{
    return {QStringLiteral("Abfahrt"), QStringLiteral("Super-G"),     QStringLiteral("Riesenslalom"),
            QStringLiteral("Slalom"),  QStringLiteral("K.O.-Slalom"), QStringLiteral("Nordic Blading")};
}
} // namespace

bool DebugMode = false;
int LanguageId = 1031;
QString ProgramDir;
QString IniFileName;

TBewerb *Bewerb = nullptr;
int CurrentDiscipline = 0;

// DataDir depends on ProgramDir, which start-up sets; until then it is empty.
QString DataDir;
QString TimeDevice;
QString TimeInterface = QStringLiteral("COM1");
bool TimeGaz = false;
int TimeDecimals = 4;
double TimeMaxTime = 1.0 / 720.0;
int CertificateCount = 10;
double CertificateXOffset = 0.0;
double CertificateYOffset = 2.0;
int PrintYEndPadding = 0;
int DisplayHighlighting = 10;
bool DisplayAlternativeList = false;
bool DisplayHideLocalList = false;
QString HttpProxy;
int HttpPort = 0;
std::array<int, 6> FWertFIS{};
std::array<int, 6> FWertRKB{};
std::array<int, 6> MaxPunkteFIS{};
std::array<int, 6> MaxPunkteRKB{};
std::array<QString, 6> DisziplinDefaultNamen = DefaultDisciplineNames();
QString ZielanzInterface = QStringLiteral("COM1");
bool ZielanzActive = false;
bool ZielanzStaticDisplay = false;
int ZielanzStaticDelay = 5;
QString ZielanzStaticText = QStringLiteral("$$TIME$$");
int ZielanzStaticScrollDelayMs = 200;
bool ZielanzRunDisplay = false;
bool ZielanzFinishDisplay = false;
int ZielanzFinishDelay = 10;
int ZielanzRunTimeDelay = 4;
bool ZielanzAlternateFinishDisplay = false;
bool ZielanzSpeedDisplay = false;
int ZielanzDistance = 0;

void ResetSettingsToDefaults()
{
    DataDir = ProgramFile(QStringLiteral("DATA"));
    TimeDevice.clear();
    TimeInterface = QStringLiteral("COM1");
    TimeGaz = false;
    TimeDecimals = 4;
    TimeMaxTime = 1.0 / 720.0;
    CertificateCount = 10;
    CertificateXOffset = 0.0;
    CertificateYOffset = 2.0;
    PrintYEndPadding = 0;
    DisplayHighlighting = 10;
    DisplayAlternativeList = false;
    DisplayHideLocalList = false;
    HttpProxy.clear();
    HttpPort = 0;
    FWertFIS.fill(0);
    FWertRKB.fill(0);
    MaxPunkteFIS.fill(0);
    MaxPunkteRKB.fill(0);
    DisziplinDefaultNamen = DefaultDisciplineNames();
    ZielanzInterface = QStringLiteral("COM1");
    ZielanzActive = false;
    ZielanzStaticDisplay = false;
    ZielanzStaticDelay = 5;
    ZielanzStaticText = QStringLiteral("$$TIME$$");
    ZielanzStaticScrollDelayMs = 200;
    ZielanzRunDisplay = false;
    ZielanzFinishDisplay = false;
    ZielanzFinishDelay = 10;
    ZielanzRunTimeDelay = 4;
    ZielanzAlternateFinishDisplay = false;
    ZielanzSpeedDisplay = false;
    ZielanzDistance = 0;
}

unsigned char FWertModus = 0;
bool FWertAbbruch = false;
bool ModalDialogActive = false;
int ReihenfolgeModus = 0;

bool OhneRennpunkte = false;
bool ModusKlassenliste = false;
bool ModusTeilliste = false;
bool ModusJahrgangsliste = false;
bool ModusMannschaftswertung = false;
bool ModusKombination = false;
bool ModusUebersicht = false;

int ListenDurchgang = 0;
int JahrgangslisteDurchgang = 0;
QString TeillisteAuswahl;
QString TeillisteWert;

bool StartlisteNachStartnr = false;
bool StartlistePrintMode = false;
bool ZwischenzeitReport = false;
bool ZuschlagDurchlauf = false;
bool UrkundenExport = false;
bool ManualTimeOfDayMode = false;
std::atomic<bool> TimeCaptureOpen{false};
std::atomic<bool> OnlineTimingActive{false};

QString CurrentReportName;

TDeviceTypeList *DeviceTypes = nullptr;

QImage LogoImage;
