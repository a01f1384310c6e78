#include "timing/SZErfassung.h"

QString SZEGruppierungText(TSZEGruppierung g)
{
    switch (g) {
    case TSZEGruppierung::Keine: return QStringLiteral("keine Unterteilung");
    case TSZEGruppierung::Klasse: return QStringLiteral("Klasse");
    case TSZEGruppierung::Gruppe: return QStringLiteral("Gruppe");
    case TSZEGruppierung::Kategorie: return QStringLiteral("Kategorie");
    case TSZEGruppierung::Mannschaft: return QStringLiteral("Mannschaft");
    }
    return {};
}

QString SZEGruppierungCode(TSZEGruppierung g)
{
    switch (g) {
    case TSZEGruppierung::Keine: return QStringLiteral("-");
    case TSZEGruppierung::Klasse: return QStringLiteral("K");
    case TSZEGruppierung::Gruppe: return QStringLiteral("G");
    case TSZEGruppierung::Kategorie: return QStringLiteral("S");
    case TSZEGruppierung::Mannschaft: return QStringLiteral("M");
    }
    return {};
}

TSZErfassung::TSZErfassung(TSZEUmgebung umgebung, bool hidden, QObject *parent)
    : QObject(parent), m_u(std::move(umgebung)), m_hidden(hidden), m_queue(std::make_shared<TTimeQueue>())
{ }

TSZErfassung::~TSZErfassung() = default;

bool TSZErfassung::Open() { return true; }
bool TSZErfassung::ShowsClassementButton() const { return false; }
bool TSZErfassung::Receiving() const { return false; }
int TSZErfassung::GroupOfStartnr(int) const { return -1; }
int TSZErfassung::ValidStartnr(int) const { return 0; }
void TSZErfassung::RecalcGroupStarts(int) { }
void TSZErfassung::ShiftGroupStarts(int, double) { }
int TSZErfassung::StartIndexOf(int) const { return -1; }
int TSZErfassung::ZielIndexOf(int) const { return -1; }
double TSZErfassung::GetStartTime(int) const { return -1; }
std::optional<double> TSZErfassung::Nettozeit(int) const { return std::nullopt; }
void TSZErfassung::LoadGrpStarts(bool) { }
void TSZErfassung::LoadStarts(bool) { }
void TSZErfassung::LoadFinishes() { }
QString TSZErfassung::CellText(TSZEListe, int, int) const { return {}; }
QString TSZErfassung::EditText(TSZEListe, int, int) { return {}; }
bool TSZErfassung::ApplyEdit(TSZEListe, int, int, const QString &, const QString &) { return false; }
int TSZErfassung::Insert(int) { return -1; }
bool TSZErfassung::ClearAll() { return false; }
bool TSZErfassung::ChangeGrouping(TSZEGruppierung, bool) { return false; }
bool TSZErfassung::SetDeviceStartMode(bool, bool) { return false; }
bool TSZErfassung::ConfirmCancel() { return true; }
void TSZErfassung::Tick() { }
void TSZErfassung::ToggleReception() { }
QString TSZErfassung::ClassementCaption() const { return QStringLiteral("Speicherempfang (F12)"); }
bool TSZErfassung::Save() { return false; }
TSZEUebernahmeErgebnis TSZErfassung::TakeOver() { return {}; }
std::vector<TSZEProtokollZeile> TSZErfassung::ProtokollZeilen(TSZEListe) const { return {}; }

std::function<double(int)> SZEStartzeitLookup(const QSqlDatabase &, TBewerb *, int)
{
    return [](int) { return -1.0; };
}
