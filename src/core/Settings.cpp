/*
 * Loads and stores the program's settings, driven by one table that gives each key its section,
 * form, default and place in TSettings. Reading starts from the defaults, overlays the values that
 * parse, resolves the data folder, normalises, and then takes a snapshot of the keys as text.
 * Writing compares against that snapshot and touches only what differs, so values that another
 * program put into the same file survive. The remaining functions read the version, resolve paths
 * against the program folder, and save and restore window positions.
 */
#include "core/Settings.h"

#include "core/GlobalVars.h"
#include "platform/IniFile.h"
#include "Version.h"

#include <QDir>
#include <QFileInfo>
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

// Stands for one line break inside a stored static text, since an ini value has to stay on one
// line.
const QString kMarker = QStringLiteral("§CrLf§");

// Binds a key to a member, not to an object: the returned function yields the address inside
// whichever TSettings it is given, so one table serves the defaults, copies and the global
// settings alike.
template<typename T>
std::function<TSettingField(TSettings &)> Member(T TSettings::*member)
{
    return [member](TSettings &s) -> TSettingField { return &(s.*member); };
}

template<typename T>
std::function<TSettingField(TSettings &)> Element(std::array<T, DisziplinCount> TSettings::*member, int index)
{
    return [member, index](TSettings &s) -> TSettingField { return &(s.*member)[size_t(index)]; };
}

// The type of each default must match its field exactly, because Assign throws on a mismatch: a
// Float key needs 0.0, not 0, and a Bool key false. A key added here is at once part of the
// defaults, reading, writing and the snapshot. With read false the file's value is ignored and
// memory keeps the default.
QList<TSettingKey> BuildSettingKeys()
{
    using F = TSettingForm;
    const QString TIME = QStringLiteral("TIME"), DISPLAY = QStringLiteral("DISPLAY"),
                  CERT = QStringLiteral("CERTIFICATE"), HTTP = QStringLiteral("HTTP"), ZA = QStringLiteral("ZIELANZ");
    QList<TSettingKey> k;
    auto add = [&k](const QString &section, const char *key, F form, TSettingValue def,
                    std::function<TSettingField(TSettings &)> field, bool read = true) {
        k.append({section, QLatin1String(key), form, std::move(def), std::move(field), read});
    };

    add(QStringLiteral("DATA"), "DATADIR", F::Text, QString(), Member(&TSettings::DataDir));

    add(TIME, "DEVICE", F::Text, QString(), Member(&TSettings::TimeDevice));
    add(TIME, "INTERFACE", F::Text, QStringLiteral("COM1"), Member(&TSettings::TimeInterface));
    add(TIME, "GAZ", F::Bool, false, Member(&TSettings::TimeGaz));
    // Other programs read the precision; this one works with 4 decimals whatever the file says.
    add(TIME, "PRECISION", F::Integer, 4, Member(&TSettings::TimeDecimals), false);
    add(TIME, "MAXTIME", F::Time, 1.0 / 720.0, Member(&TSettings::TimeMaxTime));
    // A device silent this long while runners are on course is likely unplugged at its end.
    add(TIME, "SILENCE", F::Time, 1.0 / 1440.0, Member(&TSettings::TimeSilence));

    add(QStringLiteral("PRINT"), "YENDPADDING", F::Integer, 0, Member(&TSettings::PrintYEndPadding));

    add(DISPLAY, "HIGHLIGHTING", F::Integer, 10, Member(&TSettings::DisplayHighlighting));
    add(DISPLAY, "ALTERNATIVELIST", F::Bool, false, Member(&TSettings::DisplayAlternativeList));
    add(DISPLAY, "HIDELOCALLIST", F::Bool, false, Member(&TSettings::DisplayHideLocalList));

    add(CERT, "COUNT", F::Integer, 10, Member(&TSettings::CertificateCount));
    add(CERT, "XOFFSET", F::Float, 0.0, Member(&TSettings::CertificateXOffset));
    add(CERT, "YOFFSET", F::Float, 2.0, Member(&TSettings::CertificateYOffset));

    add(HTTP, "PROXY", F::Text, QString(), Member(&TSettings::HttpProxy));
    add(HTTP, "PORT", F::Integer, 0, Member(&TSettings::HttpPort));

    // The sending club of entry lists; its name also stands for the club of every rider when the
    // competition has no club field.
    add(QStringLiteral("NENNLISTE"), "VEREIN", F::Text, QString(), Member(&TSettings::NennVerein));
    add(QStringLiteral("NENNLISTE"), "SERIALNR", F::Text, QString(), Member(&TSettings::NennSerialNr));
    add(QStringLiteral("LISTHEADER"), "EVALUATION", F::Text, QString(), Member(&TSettings::ListenkopfAuswertung));

    const struct {
        const char *section;
        char prefix;
        std::array<int, DisziplinCount> TSettings::*member;
    } arrays[] = {{"FVAL", 'F', &TSettings::FWertFIS},
                  {"FVAL", 'D', &TSettings::FWertRKB},
                  {"MAXPTS", 'F', &TSettings::MaxPunkteFIS},
                  {"MAXPTS", 'D', &TSettings::MaxPunkteRKB}};
    // Yields one key per discipline, the prefix followed by the index: F0, F1 and so on for the
    // first row of the table, D0, D1 for the second.
    for (const auto &a : arrays)
        for (int d = 0; d < DisziplinCount; ++d)
            k.append({QLatin1String(a.section), QLatin1Char(a.prefix) + QString::number(d), F::LastDigits, 0,
                      Element(a.member, d), true});

    static const char *const names[DisziplinCount] = {"Abfahrt", "Super-G",     "Riesenslalom",
                                                      "Slalom",  "K.O.-Slalom", "Nordic Blading"};
    for (int d = 0; d < DisziplinCount; ++d)
        k.append({QStringLiteral("DISCIPLINES"), QStringLiteral("D%1").arg(d), F::Text, QString::fromUtf8(names[d]),
                  Element(&TSettings::DisziplinDefaultNamen, d), true});

    add(ZA, "ACTIVE", F::Bool, false, Member(&TSettings::ZielanzActive));
    add(ZA, "INTERFACE", F::Text, QStringLiteral("COM1"), Member(&TSettings::ZielanzInterface));
    add(ZA, "STATICDISPLAY", F::Bool, false, Member(&TSettings::ZielanzStaticDisplay));
    add(ZA, "STATICDELAY", F::Integer, 5, Member(&TSettings::ZielanzStaticDelay));
    add(ZA, "STATICTEXT", F::StaticText, QStringLiteral("$$TIME$$"), Member(&TSettings::ZielanzStaticText));
    add(ZA, "STATICSCROLLDELAYMS", F::Integer, 200, Member(&TSettings::ZielanzStaticScrollDelayMs));
    add(ZA, "RUNDISPLAY", F::Bool, false, Member(&TSettings::ZielanzRunDisplay));
    add(ZA, "FINISHDISPLAY", F::Bool, false, Member(&TSettings::ZielanzFinishDisplay));
    add(ZA, "FINISHDELAY", F::Integer, 10, Member(&TSettings::ZielanzFinishDelay));
    add(ZA, "RUNTIMEDELAY", F::Integer, 4, Member(&TSettings::ZielanzRunTimeDelay));
    add(ZA, "ALTERNATEFINISHDISPLAY", F::Bool, false, Member(&TSettings::ZielanzAlternateFinishDisplay));
    add(ZA, "SPEEDDISPLAY", F::Bool, false, Member(&TSettings::ZielanzSpeedDisplay));
    add(ZA, "DISTANCE", F::Integer, 0, Member(&TSettings::ZielanzDistance));
    return k;
}

// The value in memory from the value as read; false when the text is no value of the key's form.
bool ParseSetting(const TSettingKey &key, const QString &text, TSettingValue &out)
{
    switch (key.form) {
    case TSettingForm::Text: out = text; return true;
    case TSettingForm::StaticText: out = DecodeStaticText(text); return true;
    case TSettingForm::Integer:
    case TSettingForm::LastDigits:
    case TSettingForm::Bool: {
        int v = 0;
        if (!IniFile::ParseInteger(text, v))
            return false;
        // Kept apart from the integer case because a conditional mixing bool and int would yield
        // an int, and Assign would then throw for a bool field.
        if (key.form == TSettingForm::Bool)
            out = v != 0;
        else
            out = key.form == TSettingForm::LastDigits ? v % 10000 : v;
        return true;
    }
    case TSettingForm::Float:
    case TSettingForm::Time: {
        double v = 0;
        if (!(key.form == TSettingForm::Float ? IniFile::ParseFloat(text, v) : IniFile::ParseTime(text, v)))
            return false;
        out = v;
        return true;
    }
    }
    return false;
}

// The pointer type held in the field selects the alternative taken from the value; std::get throws
// std::bad_variant_access when the value holds another type.
void Assign(const TSettingField &field, const TSettingValue &value)
{
    std::visit([&value](auto *p) { *p = std::get<std::remove_pointer_t<decltype(p)>>(value); }, field);
}

} // namespace

TVersionInfo VersionInfo = BuildVersionInfo();

// Fills the numbers from left to right and stops at the first part that is missing or no 16-bit
// number; the fields after it keep what they had. "2.5.x.7" sets Major 2 and Minor 5 only. The
// fourth part takes all the remaining text, so "1.2.3.4.5" leaves Build unchanged, as "4.5" is no
// number.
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
    // Reset first, since ParseFileVersion leaves the fields it does not reach untouched.
    info = TVersionInfo();
    const QString product = QStringLiteral(TORVANA_PRODUCT_NAME);
    info.ProductName = product.isEmpty() ? QStringLiteral("Error!") : product;
    ParseFileVersion(QStringLiteral(TORVANA_VERSION_STRING), info);
}

// Returns an empty string when the name is absolute or its cleaned path leaves the program folder;
// callers have to expect that. Without a ProgramDir the result stays relative, and a name that
// climbs out through ".." is refused as well.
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
    // Compare with the closing slash: without it, a base of /opt/app would also accept
    // /opt/app2/x. A root folder already ends in one.
    const QString prefix = base.endsWith(u'/') ? base : base + QLatin1Char('/');
    if (path != base && !path.startsWith(prefix))
        return {};
    return path;
}

// Outside Windows, Qt takes "C:/DATA" for a relative path; this check lets ResolveDataDir hand
// such a text back as it stands instead of hanging it below the program folder. On Windows Qt
// knows drive letters, so no special case is needed.
bool IsDriveLetterPath(const QString &path)
{
#ifdef Q_OS_WIN
    (void)path;
    return false;
#else
    return path.size() >= 2 && path.at(1) == u':' && path.at(0).isLetter() && path.at(0).unicode() < 128;
#endif
}

// Empty or blank text means the DATA folder of the program. Other relative paths are taken from
// ProgramDir, and unlike in ProgramFile they may lead out of it through "..".
QString ResolveDataDir(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return ProgramFile(QStringLiteral("DATA"));
    if (IsDriveLetterPath(t))
        return t;
    t.replace(u'\\', u'/');
    if (QDir::isRelativePath(t) && !ProgramDir.isEmpty())
        t = QDir(ProgramDir).filePath(t);
    return QDir::cleanPath(t);
}

QString EncodeStaticText(const QString &text)
{
    QString t = text;
    // The pair has to go first: replacing the single characters first would turn one "\r\n" into
    // two markers.
    t.replace(QStringLiteral("\r\n"), kMarker);
    // Lone breaks, as a text editor may deliver them, would split the line in the file.
    t.replace(u'\n', kMarker);
    t.replace(u'\r', kMarker);
    return QLatin1Char('.') + t;
}

// Drops the first character unchecked, because EncodeStaticText puts a dot there even for an empty
// text. Every marker comes back as "\r\n", so a lone "\n" does not survive a round trip unchanged.
QString DecodeStaticText(const QString &stored)
{
    QString t = stored.mid(1);
    t.replace(kMarker, QStringLiteral("\r\n"));
    return t;
}

// Built on the first call, so code running during static initialisation can use the table too.
const QList<TSettingKey> &SettingKeys()
{
    static const QList<TSettingKey> keys = BuildSettingKeys();
    return keys;
}

// The table's default for the data folder is empty and is replaced here, since it depends on
// ProgramDir. The result carries no snapshot, so a WriteSettings without a section writes every
// key.
TSettings DefaultSettings()
{
    TSettings s;
    for (const TSettingKey &k : SettingKeys())
        Assign(k.field(s), k.defaultValue);
    s.DataDir = ProgramFile(QStringLiteral("DATA"));
    return s;
}

// K.O. slalom has no values of its own: whatever was set is overwritten with those of slalom. A
// scoreboard without a port is switched off. Both reading and writing call this, so the caller's
// object changes.
void NormaliseSettings(TSettings &s)
{
    for (auto *values : {&s.FWertFIS, &s.FWertRKB, &s.MaxPunkteFIS, &s.MaxPunkteRKB})
        (*values)[DzKOSlalom] = (*values)[DzSlalom];
    if (s.ZielanzInterface.isEmpty())
        s.ZielanzActive = false;
}

namespace {

// Upper case on both parts, so that the literal "DATA/DATADIR" used below matches however the
// table spells it.
QString StandKey(const TSettingKey &k) { return k.section.toUpper() + u'/' + k.key.toUpper(); }

// A file is known by its absolute path: the same file read and written under two spellings.
QString DateiKey(const IniFile &ini) { return QFileInfo(ini.FileName()).absoluteFilePath(); }

// Records the texts that WriteSettings would produce, not the raw text of the file. A value that
// was unreadable, shortened or normalised therefore does not count as changed.
TSettings::TDateiStand StandOf(TSettings &s, const IniFile &ini)
{
    auto texte = std::make_shared<QHash<QString, QString>>();
    for (const TSettingKey &k : SettingKeys())
        texte->insert(StandKey(k), SettingText(k, s));
    return {std::move(texte), DateiKey(ini), {}};
}

} // namespace

TSettings ReadSettings(const IniFile &ini)
{
    TSettings s = DefaultSettings();
    for (const TSettingKey &k : SettingKeys()) {
        TSettingValue v;
        if (k.read && ini.ValueExists(k.section, k.key) && ParseSetting(k, ini.ReadString(k.section, k.key, {}), v))
            Assign(k.field(s), v);
    }
    // Never against the working directory: that is wherever the program was started from.
    s.DataDir = ResolveDataDir(s.DataDir);
    NormaliseSettings(s);
    // Must come last: the snapshot has to include the resolved folder and the normalised values.
    // If the file holds 50 for K.O. slalom and 30 for slalom, memory and snapshot both hold 30,
    // and a write without changes leaves the 50 in the file.
    s.dateiStand = StandOf(s, ini);
    return s;
}

// The reference is not const only because the key's accessor hands out writable pointers; nothing
// is changed here.
QString SettingText(const TSettingKey &key, TSettings &s)
{
    const TSettingField field = key.field(s);
    switch (key.form) {
    case TSettingForm::Text: return *std::get<QString *>(field);
    case TSettingForm::StaticText: return EncodeStaticText(*std::get<QString *>(field));
    case TSettingForm::Integer:
    case TSettingForm::LastDigits: return QString::number(*std::get<int *>(field));
    case TSettingForm::Bool: return *std::get<bool *>(field) ? QStringLiteral("1") : QStringLiteral("0");
    case TSettingForm::Float: return IniFile::FormatFloat(*std::get<double *>(field));
    case TSettingForm::Time: return IniFile::FormatTime(*std::get<double *>(field));
    }
    return {};
}

// Puts the changed keys into ini only; the caller has to call UpdateFile. An empty section means
// all keys, otherwise only those of that section are written. The snapshot is then renewed, so a
// second write without changes puts in nothing.
void WriteSettings(TSettings &s, IniFile &ini, const QString &section)
{
    NormaliseSettings(s);
    // Into another file than the one read, every key: there it would be missing.
    const auto was = s.dateiStand.datei == DateiKey(ini) ? s.dateiStand.texte : nullptr;
    QString arbeitsOrdner = s.dateiStand.arbeitsOrdner;
    auto texte = std::make_shared<QHash<QString, QString>>();
    for (const TSettingKey &k : SettingKeys()) {
        const QString key = StandKey(k);
        const QString text = SettingText(k, s);
        if (!section.isEmpty() && k.section.compare(section, Qt::CaseInsensitive) != 0) {
            // Not this command's key: a later write still finds it changed.
            if (was && was->contains(key))
                texte->insert(key, was->value(key));
            continue;
        }
        texte->insert(key, text);
        // A key left as read stays as the file has it: its text, a key missing, another program's
        // value written since.
        if (!was || was->value(key) != text) {
            ini.WriteString(k.section, k.key, text);
            // The office set a data folder: the one of the start is done with.
            if (key == QLatin1String("DATA/DATADIR"))
                arbeitsOrdner.clear();
        }
    }
    // A new table replaces the old one instead of altering it, since copies of the settings share
    // the table through the pointer.
    s.dateiStand = {std::move(texte), DateiKey(ini), arbeitsOrdner};
}

// Switches the data folder without making it a change to be saved. If the file names folder A and
// this sets B, both memory and snapshot hold B, so a later write to that file finds no difference
// and A stays there. Without a snapshot only the value in memory is set.
void UseDataDir(TSettings &s, const QString &dir)
{
    s.DataDir = dir;
    if (!s.dateiStand.texte)
        return;
    auto texte = std::make_shared<QHash<QString, QString>>(*s.dateiStand.texte);
    texte->insert(QStringLiteral("DATA/DATADIR"), dir);
    s.dateiStand = {std::move(texte), s.dateiStand.datei, dir};
}

void ReadSettings()
{
    // Fetched before the assignment below, which replaces the whole state; otherwise rereading the
    // file would drop the folder set through UseDataDir.
    const QString arbeitsOrdner = Settings.dateiStand.arbeitsOrdner;
    Settings = ReadSettings(IniFile(IniFileName));
    if (!arbeitsOrdner.isEmpty())
        UseDataDir(Settings, arbeitsOrdner);
}

void WriteSettings()
{
    IniFile ini(IniFileName);
    // Works on a copy and takes it over only after UpdateFile has returned. Should that throw, the
    // global snapshot is still the old one and the next write finds the same keys changed.
    TSettings s = Settings;
    WriteSettings(s, ini);
    ini.UpdateFile();
    Settings = s;
}

void ResetSettingsToDefaults() { Settings = DefaultSettings(); }

// The object name is the key prefix, so two windows with the same name share one position. In Qt x
// and y include the window frame while width and height do not, which fits the move and resize in
// LoadFormPos.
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
    // A key not in the file falls back to the window's present value, so a window never saved
    // keeps its size and place as far as the screen allows.
    const int top = ini.ReadInteger(FP, name + QStringLiteral("Top"), form->y());
    const int left = ini.ReadInteger(FP, name + QStringLiteral("Left"), form->x());
    const int width = ini.ReadInteger(FP, name + QStringLiteral("Width2"), form->width());
    const int height = ini.ReadInteger(FP, name + QStringLiteral("Height2"), form->height());
    // The screen it was left on, when that one is still there.
    QScreen *screen = QGuiApplication::screenAt(QPoint(left, top));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all an empty rectangle is passed, and FitFormRect then applies its fixed
    // bounds.
    const QRect r = FitFormRect(left, top, width, height, screen ? screen->availableGeometry() : QRect());
    form->move(r.topLeft());
    form->resize(r.size());
}

// Takes 64-bit values so that extreme numbers from a file cannot overflow in the sums; the results
// fit an int after clamping.
QRect FitFormRect(qint64 left, qint64 top, qint64 width, qint64 height, const QRect &available, const QSize &minimum)
{
    if (available.isEmpty()) {
        constexpr qint64 kMax = 16384;
        return QRect(int(std::clamp<qint64>(left, -kMax, kMax)), int(std::clamp<qint64>(top, -kMax, kMax)),
                     int(std::clamp<qint64>(width, 1, kMax)), int(std::clamp<qint64>(height, 1, kMax)));
    }
    // The minimum is itself capped at the available size, because std::clamp requires a lower
    // bound no greater than the upper one.
    const qint64 w = std::clamp<qint64>(width, std::min(minimum.width(), available.width()), available.width());
    const qint64 h = std::clamp<qint64>(height, std::min(minimum.height(), available.height()), available.height());
    // Relies on the size being clamped first: as w never exceeds the available width, the upper
    // bound cannot fall below the left edge. On an area 1920 wide starting at 0, a stored width of
    // 2500 becomes 1920, and a left of 300 becomes 0.
    const qint64 x = std::clamp<qint64>(left, available.left(), qint64(available.left()) + available.width() - w);
    const qint64 y = std::clamp<qint64>(top, available.top(), qint64(available.top()) + available.height() - h);
    return QRect(int(x), int(y), int(w), int(h));
}
