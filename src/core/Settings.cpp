#include "core/Settings.h"

#include "core/GlobalVars.h"
#include "platform/IniFile.h"
#include "Version.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace {

TVersionInfo BuildVersionInfo()
{
    TVersionInfo info;
    ReadVersionInfo(info);
    return info;
}

const QString kMarker = QStringLiteral("§CrLf§");

void ReadArray(const IniFile &ini, const QString &section, QChar prefix, std::array<int, 6> &values)
{
    for (int i = 0; i < 6; ++i)
        values[i] = ini.ReadInteger(section, prefix + QString::number(i), 0) % 10000;
    values[4] = values[3];      // the knock-out slalom always takes the slalom's value
}

void WriteArray(IniFile &ini, const QString &section, QChar prefix, std::array<int, 6> &values)
{
    values[4] = values[3];
    for (int i = 0; i < 6; ++i)
        ini.WriteInteger(section, prefix + QString::number(i), values[i]);
}

} // namespace

TVersionInfo VersionInfo = BuildVersionInfo();

void ParseFileVersion(const QString &text, TVersionInfo &info)
{
    quint16 *fields[4] = {&info.Major, &info.Minor, &info.Release, &info.Build};
    QString rest = text;
    for (int i = 0; i < 4; ++i) {
        QString part = rest;
        bool more = false;
        if (i < 3) {
            const qsizetype dot = rest.indexOf(u'.');
            more = dot >= 0;
            part = more ? rest.left(dot) : rest;
            rest = more ? rest.mid(dot + 1) : QString();
        }
        bool ok = false;
        const quint16 v = part.trimmed().toUShort(&ok);
        if (!ok)
            return;
        *fields[i] = v;
        if (!more)
            return;
    }
}

void ReadVersionInfo(TVersionInfo &info)
{
    info = TVersionInfo();
    const QString product = QStringLiteral(TORVANA_PRODUCT_NAME);
    info.ProductName = product.isEmpty() ? QStringLiteral("Error!") : product;
    ParseFileVersion(QStringLiteral(TORVANA_VERSION_STRING), info);
}

QString ProgramFile(const QString &name)
{
    QString n = name;
    n.replace(u'\\', u'/');
    if (QDir::isAbsolutePath(n))
        return {};
    if (ProgramDir.isEmpty()) {
        const QString rel = QDir::cleanPath(n);
        return rel == QLatin1String("..") || rel.startsWith(QLatin1String("../")) ? QString() : rel;
    }
    const QString base = QDir::cleanPath(ProgramDir);
    const QString path = QDir::cleanPath(base + QLatin1Char('/') + n);
    const QString prefix = base.endsWith(u'/') ? base : base + QLatin1Char('/');
    if (path != base && !path.startsWith(prefix))
        return {};
    return path;
}

QString EncodeStaticText(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), kMarker);
    // Lone breaks, as a text editor may deliver them, would split the line in the file.
    t.replace(u'\n', kMarker);
    t.replace(u'\r', kMarker);
    return QLatin1Char('.') + t;
}

QString DecodeStaticText(const QString &stored)
{
    QString t = stored.mid(1);
    t.replace(kMarker, QStringLiteral("\r\n"));
    return t;
}

void ReadSettings()
{
    const IniFile ini(IniFileName);
    const QString DATA = QStringLiteral("DATA"), TIME = QStringLiteral("TIME"),
                  CERT = QStringLiteral("CERTIFICATE"), PRINT = QStringLiteral("PRINT"),
                  DISPLAY = QStringLiteral("DISPLAY"), HTTP = QStringLiteral("HTTP"),
                  ZA = QStringLiteral("ZIELANZ");

    DataDir = ini.ReadString(DATA, QStringLiteral("DATADIR"), ProgramFile(QStringLiteral("DATA")));
    // An empty value would put the competition folders into the working directory.
    if (DataDir.trimmed().isEmpty())
        DataDir = ProgramFile(QStringLiteral("DATA"));

    TimeDevice = ini.ReadString(TIME, QStringLiteral("DEVICE"), QString());
    TimeInterface = ini.ReadString(TIME, QStringLiteral("INTERFACE"), QStringLiteral("COM1"));
    TimeGaz = ini.ReadBool(TIME, QStringLiteral("GAZ"), false);
    TimeMaxTime = ini.ReadTime(TIME, QStringLiteral("MAXTIME"), TimeMaxTime);
    // TIME/PRECISION is not read: the time decimals stay 4.

    CertificateCount = ini.ReadInteger(CERT, QStringLiteral("COUNT"), CertificateCount);
    CertificateXOffset = ini.ReadFloat(CERT, QStringLiteral("XOFFSET"), CertificateXOffset);
    CertificateYOffset = ini.ReadFloat(CERT, QStringLiteral("YOFFSET"), CertificateYOffset);
    PrintYEndPadding = ini.ReadInteger(PRINT, QStringLiteral("YENDPADDING"), PrintYEndPadding);
    DisplayHighlighting = ini.ReadInteger(DISPLAY, QStringLiteral("HIGHLIGHTING"), DisplayHighlighting);
    DisplayAlternativeList = ini.ReadBool(DISPLAY, QStringLiteral("ALTERNATIVELIST"), false);
    DisplayHideLocalList = ini.ReadBool(DISPLAY, QStringLiteral("HIDELOCALLIST"), false);
    HttpProxy = ini.ReadString(HTTP, QStringLiteral("PROXY"), QString());
    HttpPort = ini.ReadInteger(HTTP, QStringLiteral("PORT"), 0);

    ReadArray(ini, QStringLiteral("FVAL"), u'F', FWertFIS);
    ReadArray(ini, QStringLiteral("FVAL"), u'D', FWertRKB);
    ReadArray(ini, QStringLiteral("MAXPTS"), u'F', MaxPunkteFIS);
    ReadArray(ini, QStringLiteral("MAXPTS"), u'D', MaxPunkteRKB);

    for (int i = 0; i < 6; ++i)
        DisziplinDefaultNamen[i] = ini.ReadString(QStringLiteral("DISCIPLINES"), QStringLiteral("D%1").arg(i),
                                                  DisziplinDefaultNamen[i]);

    ZielanzInterface = ini.ReadString(ZA, QStringLiteral("INTERFACE"), ZielanzInterface);
    ZielanzActive = !ZielanzInterface.isEmpty() && ini.ReadBool(ZA, QStringLiteral("ACTIVE"), ZielanzActive);
    ZielanzStaticDisplay = ini.ReadBool(ZA, QStringLiteral("STATICDISPLAY"), ZielanzStaticDisplay);
    ZielanzStaticDelay = ini.ReadInteger(ZA, QStringLiteral("STATICDELAY"), ZielanzStaticDelay);
    ZielanzStaticText = DecodeStaticText(
        ini.ReadString(ZA, QStringLiteral("STATICTEXT"), EncodeStaticText(ZielanzStaticText)));
    ZielanzStaticScrollDelayMs = ini.ReadInteger(ZA, QStringLiteral("STATICSCROLLDELAYMS"), ZielanzStaticScrollDelayMs);
    ZielanzRunDisplay = ini.ReadBool(ZA, QStringLiteral("RUNDISPLAY"), ZielanzRunDisplay);
    ZielanzFinishDisplay = ini.ReadBool(ZA, QStringLiteral("FINISHDISPLAY"), ZielanzFinishDisplay);
    ZielanzFinishDelay = ini.ReadInteger(ZA, QStringLiteral("FINISHDELAY"), ZielanzFinishDelay);
    ZielanzRunTimeDelay = ini.ReadInteger(ZA, QStringLiteral("RUNTIMEDELAY"), ZielanzRunTimeDelay);
    ZielanzAlternateFinishDisplay =
        ini.ReadBool(ZA, QStringLiteral("ALTERNATEFINISHDISPLAY"), ZielanzAlternateFinishDisplay);
    ZielanzSpeedDisplay = ini.ReadBool(ZA, QStringLiteral("SPEEDDISPLAY"), ZielanzSpeedDisplay);
    ZielanzDistance = ini.ReadInteger(ZA, QStringLiteral("DISTANCE"), ZielanzDistance);
}

void WriteSettings()
{
    IniFile ini(IniFileName);
    const QString TIME = QStringLiteral("TIME"), DISPLAY = QStringLiteral("DISPLAY"),
                  CERT = QStringLiteral("CERTIFICATE"), HTTP = QStringLiteral("HTTP"),
                  ZA = QStringLiteral("ZIELANZ");

    ini.WriteString(QStringLiteral("DATA"), QStringLiteral("DATADIR"), DataDir);

    ini.WriteString(TIME, QStringLiteral("DEVICE"), TimeDevice);
    ini.WriteString(TIME, QStringLiteral("INTERFACE"), TimeInterface);
    ini.WriteBool(TIME, QStringLiteral("GAZ"), TimeGaz);
    ini.WriteInteger(TIME, QStringLiteral("PRECISION"), TimeDecimals);
    ini.WriteTime(TIME, QStringLiteral("MAXTIME"), TimeMaxTime);

    ini.WriteInteger(QStringLiteral("PRINT"), QStringLiteral("YENDPADDING"), PrintYEndPadding);

    ini.WriteInteger(DISPLAY, QStringLiteral("HIGHLIGHTING"), DisplayHighlighting);
    ini.WriteBool(DISPLAY, QStringLiteral("ALTERNATIVELIST"), DisplayAlternativeList);
    ini.WriteBool(DISPLAY, QStringLiteral("HIDELOCALLIST"), DisplayHideLocalList);

    ini.WriteInteger(CERT, QStringLiteral("COUNT"), CertificateCount);
    ini.WriteFloat(CERT, QStringLiteral("XOFFSET"), CertificateXOffset);
    ini.WriteFloat(CERT, QStringLiteral("YOFFSET"), CertificateYOffset);

    ini.WriteString(HTTP, QStringLiteral("PROXY"), HttpProxy);
    ini.WriteInteger(HTTP, QStringLiteral("PORT"), HttpPort);

    WriteArray(ini, QStringLiteral("FVAL"), u'F', FWertFIS);
    WriteArray(ini, QStringLiteral("FVAL"), u'D', FWertRKB);
    WriteArray(ini, QStringLiteral("MAXPTS"), u'F', MaxPunkteFIS);
    WriteArray(ini, QStringLiteral("MAXPTS"), u'D', MaxPunkteRKB);

    for (int i = 0; i < 6; ++i)
        ini.WriteString(QStringLiteral("DISCIPLINES"), QStringLiteral("D%1").arg(i), DisziplinDefaultNamen[i]);

    if (ZielanzInterface.isEmpty())
        ZielanzActive = false;
    ini.WriteBool(ZA, QStringLiteral("ACTIVE"), ZielanzActive);
    ini.WriteString(ZA, QStringLiteral("INTERFACE"), ZielanzInterface);
    ini.WriteBool(ZA, QStringLiteral("STATICDISPLAY"), ZielanzStaticDisplay);
    ini.WriteInteger(ZA, QStringLiteral("STATICDELAY"), ZielanzStaticDelay);
    ini.WriteString(ZA, QStringLiteral("STATICTEXT"), EncodeStaticText(ZielanzStaticText));
    ini.WriteInteger(ZA, QStringLiteral("STATICSCROLLDELAYMS"), ZielanzStaticScrollDelayMs);
    ini.WriteBool(ZA, QStringLiteral("RUNDISPLAY"), ZielanzRunDisplay);
    ini.WriteBool(ZA, QStringLiteral("FINISHDISPLAY"), ZielanzFinishDisplay);
    ini.WriteInteger(ZA, QStringLiteral("FINISHDELAY"), ZielanzFinishDelay);
    ini.WriteInteger(ZA, QStringLiteral("RUNTIMEDELAY"), ZielanzRunTimeDelay);
    ini.WriteBool(ZA, QStringLiteral("ALTERNATEFINISHDISPLAY"), ZielanzAlternateFinishDisplay);
    ini.WriteBool(ZA, QStringLiteral("SPEEDDISPLAY"), ZielanzSpeedDisplay);
    ini.WriteInteger(ZA, QStringLiteral("DISTANCE"), ZielanzDistance);

    ini.UpdateFile();
}

void SaveFormPos(QWidget *form, const QString &fileName)
{
    const QString name = form->objectName();
    const QString FP = QStringLiteral("FormPos");
    IniFile ini(fileName);
    ini.WriteInteger(FP, name + QStringLiteral("Top"), form->y());
    ini.WriteInteger(FP, name + QStringLiteral("Left"), form->x());
    ini.WriteInteger(FP, name + QStringLiteral("Width2"), form->width());
    ini.WriteInteger(FP, name + QStringLiteral("Height2"), form->height());
    ini.UpdateFile();
}

void LoadFormPos(QWidget *form, const QString &fileName)
{
    const QString name = form->objectName();
    const QString FP = QStringLiteral("FormPos");
    const IniFile ini(fileName);
    const int top = ini.ReadInteger(FP, name + QStringLiteral("Top"), form->y());
    const int left = ini.ReadInteger(FP, name + QStringLiteral("Left"), form->x());
    const int width = ini.ReadInteger(FP, name + QStringLiteral("Width2"), form->width());
    const int height = ini.ReadInteger(FP, name + QStringLiteral("Height2"), form->height());
    // The screen it was left on, when that one is still there.
    QScreen *screen = QGuiApplication::screenAt(QPoint(left, top));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect r = FitFormRect(left, top, width, height, screen ? screen->availableGeometry() : QRect());
    form->move(r.topLeft());
    form->resize(r.size());
}

QRect FitFormRect(qint64 left, qint64 top, qint64 width, qint64 height, const QRect &available, const QSize &minimum)
{
    if (available.isEmpty()) {
        constexpr qint64 kMax = 16384;
        return QRect(int(std::clamp<qint64>(left, -kMax, kMax)), int(std::clamp<qint64>(top, -kMax, kMax)),
                     int(std::clamp<qint64>(width, 1, kMax)), int(std::clamp<qint64>(height, 1, kMax)));
    }
    const qint64 w = std::clamp<qint64>(width, std::min(minimum.width(), available.width()), available.width());
    const qint64 h = std::clamp<qint64>(height, std::min(minimum.height(), available.height()), available.height());
    const qint64 x = std::clamp<qint64>(left, available.left(), qint64(available.left()) + available.width() - w);
    const qint64 y = std::clamp<qint64>(top, available.top(), qint64(available.top()) + available.height() - h);
    return QRect(int(x), int(y), int(w), int(h));
}
