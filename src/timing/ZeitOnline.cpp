#include "timing/ZeitOnline.h"

#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ErrorText.h"
#include "core/LogFile.h"
#include "core/ResourceStrings.h"
#include "core/TimeUtils.h"
#include "platform/Format.h"
#include "platform/SafeFile.h"
#include "platform/SystemClock.h"
#include "platform/UserDialogs.h"
#include "timing/Startliste.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QTime>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace {

constexpr double Sekunde = 1.0 / 86400.0;
constexpr double Vorlauf = 0.15 * Sekunde;            // the PC learns of an impulse this late
constexpr double MeldungMaxVerspaetet = 60 * Sekunde; // a report handled later than this: a clock set
// How long a tick waits for another PC's change to the file, and after how long a locked file is said.
constexpr int TickWarteMs = 200;
constexpr double BelegtHinweisNach = 5 * Sekunde;

double steadyDays()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count() / 86400.0;
}

double pcTimeOfDay() { return QTime::currentTime().msecsSinceStartOfDay() / 86400000.0; }

QString nr(int n) { return QString::number(n); }

QString Nummern(const std::vector<int> &startnummern)
{
    QStringList out;
    for (int n : startnummern)
        out << QString::number(n);
    return out.join(QStringLiteral(", "));
}

int GrundOf(quint8 lastKind)
{
    return lastKind == TZeitmeldung::Disqualifiziert ? GrundDisqualifiziert
        : lastKind == TZeitmeldung::NichtGestartet   ? GrundNichtAmStart
                                                     : GrundNichtImZiel;
}

} // namespace

TUhrEntscheidung UhrEntscheidung(double pcTimeOfDay, double start)
{
    if (start <= 0)
        return TUhrEntscheidung::Keine;
    const double d = pcTimeOfDay - start;
    // Across midnight the date would be wrong; the next start sets it.
    if (start + Vorlauf >= 1.0 || std::fabs(d) > 0.5)
        return TUhrEntscheidung::Keine;
    if (std::fabs(d) < 0.3 * Sekunde - 1e-12)
        return TUhrEntscheidung::Keine;
    if (std::fabs(d) > UhrMaxAbweichung)
        return TUhrEntscheidung::ZuWeitAb;
    return TUhrEntscheidung::Stellen;
}

std::optional<double> TUhrAbgleich::Start(double pcTimeOfDay, double start)
{
    // Across midnight the offset says nothing.
    if (start <= 0 || start + Vorlauf >= 1.0 || std::fabs(pcTimeOfDay - start) > 0.5)
        return std::nullopt;
    m_abweichungen.push_back(pcTimeOfDay - start);
    if (m_abweichungen.size() > size_t(UhrAbgleichStarts))
        m_abweichungen.erase(m_abweichungen.begin());
    if (m_abweichungen.size() < size_t(UhrAbgleichStarts))
        return std::nullopt;
    const auto [lo, hi] = std::minmax_element(m_abweichungen.begin(), m_abweichungen.end());
    if (*hi - *lo > UhrAbgleichToleranz + 1e-12)
        return std::nullopt;
    double summe = 0;
    for (double d : m_abweichungen)
        summe += d;
    m_abweichungen.clear();
    return summe / UhrAbgleichStarts;
}

int NummerAusFeld(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

TZeitOnlineCapture::TZeitOnlineCapture(TZeitOnlineUmgebung umgebung) : m_u(std::move(umgebung)) { }

TZeitOnlineCapture::~TZeitOnlineCapture() { CommitAbwarten(); }

double TZeitOnlineCapture::Now() const { return m_u.steadyNow ? m_u.steadyNow() : steadyDays(); }

double TZeitOnlineCapture::TimeOfDayNow() const { return m_u.timeOfDay ? m_u.timeOfDay() : pcTimeOfDay(); }

double TZeitOnlineCapture::DateTimeNow() const { return m_u.dateTimeNow ? m_u.dateTimeNow() : NowDateTime(); }

TLaeufer *TZeitOnlineCapture::Find(int startnr)
{
    // The last of that number: a re-started runner is the one meant.
    for (auto it = m_runners.rbegin(); it != m_runners.rend(); ++it)
        if (it->Startnr == startnr)
            return &*it;
    return nullptr;
}

const TLaeufer *TZeitOnlineCapture::FindRunner(int startnr) const
{
    return const_cast<TZeitOnlineCapture *>(this)->Find(startnr);
}

TLaeufer *TZeitOnlineCapture::ById(int id)
{
    for (TLaeufer &r : m_runners)
        if (r.Id == id)
            return &r;
    return nullptr;
}

const TLaeufer *TZeitOnlineCapture::RunnerById(int id) const
{
    return const_cast<TZeitOnlineCapture *>(this)->ById(id);
}

void TZeitOnlineCapture::AddMessage(const QString &text, const QString &key, UserDialogs::NoticeUpdate update)
{
    const QString k = key.isEmpty() ? text : key;
    for (TMeldungText &m : m_messages)
        if (m.key == k) {
            m.text = update == UserDialogs::NoticeUpdate::Add ? UserDialogs::AddedNoticeText(m.text, text) : text;
            return;
        }
    m_messages.push_back({k, text, update});
}

QStringList TZeitOnlineCapture::PendingMessages() const
{
    QStringList texts;
    for (const TMeldungText &m : m_messages)
        texts << m.text;
    return texts;
}

void TZeitOnlineCapture::DbError(const QString &tag, const QString &message)
{
    LogLine(QStringLiteral("DB-Error (%s): %s"), {tag, message});
    AddMessage(LoadStrFmt(Msg::DBFehler, {DbErrorBoxName(tag), message}), QStringLiteral("DBFehler"),
               UserDialogs::NoticeUpdate::Add);
}

namespace {

QString OnlineNoticeKey(const QString &key) { return QStringLiteral("Online-Zeiterfassung: ") + key; }

} // namespace

void TZeitOnlineCapture::CloseMessage(const QString &key)
{
    std::erase_if(m_messages, [&key](const TMeldungText &m) { return m.key == key; });
    UserDialogs::closeNotice(OnlineNoticeKey(key));
}

void TZeitOnlineCapture::ShowMessages()
{
    // A box of its own event loop would stop the ticks that drain and store while it stands.
    const std::vector<TMeldungText> messages = std::exchange(m_messages, {});
    for (const TMeldungText &m : messages) {
        const QString key = OnlineNoticeKey(m.key);
        if (m.text.startsWith(LoadStr(Msg::DBFehlerCaption)))
            UserDialogs::showNotice(key, m.text, UserDialogs::Icon::Error, LoadStr(Msg::DBFehlerCaption), m.update);
        else
            UserDialogs::showNotice(key, m.text, UserDialogs::Icon::Warning, QString(), m.update);
    }
}

// --- participants ------------------------------------------------------------------------------

std::optional<TZeitOnlineCapture::TTeilnehmerInfo> TZeitOnlineCapture::LookupTeilnehmer(int startnr) const
{
    if (startnr <= 0)
        return std::nullopt;
    const size_t d = size_t(m_u.disziplin);
    QString from = QStringLiteral("tblTeilnehmer AS t LEFT OUTER JOIN tblMannschaft AS m ON t.mannschaft = m.id");
    QString grp = QStringLiteral("?");
    QVariantList binds;
    // Time capture offers only ZeiterfassungGruppierungen; the others give no value.
    switch (m_u.gruppierung) {
    case TGruppierung::Gruppe:
        from += QStringLiteral(" LEFT OUTER JOIN tblKlasse AS k ON t.klasse = k.id"
                               " LEFT OUTER JOIN tblGruppe AS g ON k.gruppe = g.id");
        grp = QStringLiteral("CASE WHEN k.gruppe > 0 THEN g.grpname ELSE ? END");
        binds << LoadStr(Msg::OhneAngabe);
        break;
    case TGruppierung::Klasse:
        from += QStringLiteral(" LEFT OUTER JOIN tblKlasse AS k ON t.klasse = k.id");
        grp = QStringLiteral("CASE WHEN t.klasse > 0 THEN k.klname ELSE ? END");
        binds << LoadStr(Msg::OhneAngabe);
        break;
    case TGruppierung::Mannschaftsgruppe:
        from += QStringLiteral(" LEFT OUTER JOIN tblGrpMannschaft AS g ON m.gruppe = g.id");
        grp = QStringLiteral("CASE WHEN m.gruppe > 0 THEN g.grpname ELSE ? END");
        binds << LoadStr(Msg::OhneAngabe);
        break;
    case TGruppierung::Kategorie:
        from += QStringLiteral(" LEFT OUTER JOIN tblKategorie AS kg ON t.sex = kg.kat");
        grp = QStringLiteral("CASE WHEN kg.kat IS NULL THEN ? ELSE kg.kname END");
        binds << QStringLiteral("unbek.");
        break;
    case TGruppierung::Keine:
    case TGruppierung::Mannschaft:
    case TGruppierung::Verein:
    case TGruppierung::VerbandNation: binds << QString(); break;
    }
    const QString ver = IsFISArt(m_u.typ) ? QStringLiteral("t.nation")
        : m_u.mannschaftStattVerein       ? QStringLiteral("m.mname")
                                          : QStringLiteral("t.verein");
    binds << startnr;
    QSqlQuery q = DbExec(m_u.db,
                         QStringLiteral("SELECT t.id, t.nachname, t.vorname, ") + ver + QStringLiteral(", t.jahrgang, ")
                             + grp + QStringLiteral(" FROM ") + from + QStringLiteral(" WHERE t.") + AktivColumns[d]
                             + QStringLiteral(" AND t.") + StartnrColumns[d] + QStringLiteral(" = ?"),
                         binds);
    if (!DbNext(q))
        return std::nullopt;
    TTeilnehmerInfo info;
    info.id = VarToIntNull(q.value(0));
    info.name = VarToStrNull(q.value(1)) + QStringLiteral(", ") + VarToStrNull(q.value(2));
    info.verein = VarToStrNull(q.value(3));
    info.jahrgang = VarToIntNull(q.value(4));
    info.gruppe = VarToStrNull(q.value(5));
    return info;
}

void TZeitOnlineCapture::TakeParticipantOnCourse(TLaeufer &r)
{
    const TLaufZeiten z = r.Zeiten();
    TakeParticipant(r);
    r.Start = z.start;
    r.Zwischen1 = z.zwischen1;
    r.Zwischen2 = z.zwischen2;
    r.Ziel = z.ziel;
    r.ZielAusDatei = false;
}

// What of his stored row stays until a new result replaces it.
void TZeitOnlineCapture::HaeltGespeichertenLauf(TLaeufer &r, const std::optional<TZeitRow> &row)
{
    r.Zeile = ZeilenStand(row);
    r.HasStoredRow = row.has_value();
    r.GespeicherterLauf = row && row->ergcode == ErgGueltig && row->netto > 0 ? row->netto : 0;
}

// The participant of the runner's number with his stored run and earlier total; "???" when none.
void TZeitOnlineCapture::TakeParticipant(TLaeufer &r)
{
    r.Teilnehmer = 0;
    r.Name = QStringLiteral("???");
    r.Gruppe.clear();
    r.Verein.clear();
    r.Jahrgang = 0;
    const auto info = LookupTeilnehmer(r.Startnr);
    if (!info) {
        if (r.Startnr > 0)
            LogLine(QStringLiteral("Online: Startnummer %d ohne Teilnehmer auf der Strecke"), {r.Startnr});
        return;
    }
    r.Teilnehmer = info->id;
    r.Name = info->name;
    r.Verein = info->verein;
    r.Gruppe = info->gruppe;
    r.Jahrgang = info->jahrgang;
    const auto row = ReadZeit(m_u.db, r.Teilnehmer, m_u.disziplin, m_u.durchgang);
    HaeltGespeichertenLauf(r, row);
    if (row) {
        r.Start = row->start;
        r.Zwischen1 = row->zwischen1;
        r.Zwischen2 = row->zwischen2;
        r.Ziel = row->ziel;
        r.ZielAusDatei = r.Ziel > 0;
        if (r.Ziel > 0 && r.Start > 0)
            r.ZielElapsed = r.Ziel - r.Start < -0.5 ? r.Ziel - r.Start + 1.0 : r.Ziel - r.Start;
    }
    r.PrevTotal = 0;
    if (m_u.durchgang > 1 && !IsBesterDGArt(m_u.typ))
        r.PrevTotal = VarToFloatNull(DbScalar(m_u.db,
                                              QStringLiteral("SELECT SUM(netto) FROM tblZeit WHERE teilnehmer=? AND "
                                                             "disziplin=? AND durchgang<? AND ergcode=?"),
                                              {r.Teilnehmer, m_u.disziplin, m_u.durchgang, int(ErgGueltig)}));
}

// --- numbering of impulses without start number ------------------------------------------------

int TZeitOnlineCapture::FollowingInStartliste(int startnr) const
{
    const auto it = std::find(m_startliste.begin(), m_startliste.end(), startnr);
    if (startnr == 0 || it == m_startliste.end() || it + 1 == m_startliste.end())
        return 0;
    return *(it + 1);
}

void TZeitOnlineCapture::TakeTeilnehmerAenderungen(std::optional<std::vector<int>> startliste)
{
    CommitAbwarten();
    if (startliste) {
        const bool zeigerAusListe = m_lastStart != 0 && m_nextStart == FollowingInStartliste(m_lastStart);
        m_startliste = std::move(*startliste);
        if (zeigerAusListe)
            m_nextStart = FollowingInStartliste(m_lastStart);
    }
    try {
        for (TLaeufer &r : m_runners) {
            if (r.Teilnehmer != 0 || r.Startnr <= 0 || !LookupTeilnehmer(r.Startnr))
                continue;
            TakeParticipantOnCourse(r);
            LogLine(QStringLiteral("Online: Startnummer %d auf der Strecke ist jetzt %s"), {r.Startnr, r.Name});
        }
    } catch (const std::exception &e) {
        DbError(QStringLiteral("Online.Teilnehmer"), MessageOf(e));
    }
}

int TZeitOnlineCapture::AssignStartNumber()
{
    const int n = m_nextStart;
    m_lastStart = n;
    m_nextStart = FollowingInStartliste(n);
    return n;
}

int TZeitOnlineCapture::FirstWithoutSplit(int split) const
{
    for (const TLaeufer &r : m_runners)
        if ((split == 1 ? r.Zwischen1 : r.Zwischen2) == 0)
            return r.Startnr;
    return 0;
}

int TZeitOnlineCapture::AssignFinishNumber()
{
    int n = m_nextFinish;
    if (n == 0) {
        // The runner on course longest who has not finished: two finishes inside one store tick
        // belong to two runners.
        for (const TLaeufer &r : m_runners)
            if (r.Ziel == 0) {
                n = r.Startnr;
                break;
            }
    }
    m_lastFinish = n;
    m_nextFinish = 0;
    return n;
}

int TZeitOnlineCapture::ChooseStartNumber(const TZeitmeldung &m)
{
    const bool cancel = m.Kind == TZeitmeldung::Storno;
    switch (m.Channel) {
    case TZeitmeldung::Start:
        if (cancel) {
            m_nextStart = m_lastStart;
            return m_lastStart;
        }
        return AssignStartNumber();
    case TZeitmeldung::Zwischenzeit1: return cancel ? 0 : FirstWithoutSplit(1);
    case TZeitmeldung::Zwischenzeit2: return cancel ? 0 : FirstWithoutSplit(2);
    case TZeitmeldung::Ziel:
        if (cancel) {
            m_nextFinish = m_lastFinish;
            return m_lastFinish;
        }
        return AssignFinishNumber();
    default: return 0;
    }
}

bool TZeitOnlineCapture::AcceptNumber(int n)
{
    const size_t d = size_t(m_u.disziplin);
    QSqlQuery q = DbExec(m_u.db,
                         QStringLiteral("SELECT t.id, (SELECT MAX(ergcode) FROM tblZeit WHERE teilnehmer=t.id AND "
                                        "disziplin=? AND durchgang<=?) FROM tblTeilnehmer AS t WHERE t.")
                             + StartnrColumns[d] + QStringLiteral(" = ?"),
                         {m_u.disziplin, m_u.durchgang, n});
    if (!DbNext(q)) {
        UserDialogs::showInfo(LoadStr(Msg::UngueltigeStartnummer));
        return false;
    }
    const int ergcode = VarToErgCode(q.value(1));
    // Read to its end before asking: a statement left open would hold the file from another PC's
    // commit for as long as the question stands.
    q.finish();
    if (IsAusgeschieden(ergcode) && !IsBesterDGArt(m_u.typ)) {
        if (!UserDialogs::askYesNo(LoadStr(Msg::AusscheidungWirdGeloescht), true))
            return false;
        // Said yes to: his next run replaces the elimination.
        if (std::find(m_ausscheidungFrei.begin(), m_ausscheidungFrei.end(), n) == m_ausscheidungFrei.end())
            m_ausscheidungFrei.push_back(n);
    }
    return true;
}

bool TZeitOnlineCapture::CommitStartEdit(const QString &text)
{
    CommitAbwarten();
    const int n = NummerAusFeld(text);
    if (n == 0) {
        m_nextStart = 0;
        return text.trimmed().isEmpty();
    }
    try {
        if (!AcceptNumber(n))
            return false;
    } catch (const std::exception &e) {
        DbError(QStringLiteral("Online.Startnummer"), MessageOf(e));
        ShowMessages();
        return false;
    }
    m_nextStart = n;
    if (m_lastStart != 0)
        return true;
    for (TLaeufer &r : m_runners)
        if (r.Startnr == 0) {
            r.Startnr = AssignStartNumber();
            // Numbered now, he is that participant: his run is stored like any other.
            try {
                TakeParticipantOnCourse(r);
            } catch (const std::exception &e) {
                DbError(QStringLiteral("Online.Startnummer"), MessageOf(e));
                ShowMessages();
            }
            break;
        }
    return true;
}

bool TZeitOnlineCapture::CommitZielEdit(const QString &text)
{
    CommitAbwarten();
    const int n = NummerAusFeld(text);
    if (n == 0) {
        m_nextFinish = 0;
        return text.trimmed().isEmpty();
    }
    try {
        if (!AcceptNumber(n))
            return false;
    } catch (const std::exception &e) {
        DbError(QStringLiteral("Online.Startnummer"), MessageOf(e));
        ShowMessages();
        return false;
    }
    m_nextFinish = n;
    return true;
}

// --- reports -------------------------------------------------------------------------------------

void TZeitOnlineCapture::MaybeSetClock(double start, double empfangen)
{
    if (!m_u.maySetClock)
        return;
    // The line was read when the device gave it; the window may get to it a second later.
    const std::optional<double> abweichung = m_uhrAbgleich.Start(empfangen > 0 ? empfangen : TimeOfDayNow(), start);
    if (!abweichung)
        return;
    const double pc = start + *abweichung;
    switch (UhrEntscheidung(pc, start)) {
    case TUhrEntscheidung::Keine: return;
    case TUhrEntscheidung::ZuWeitAb:
        if (!m_clockOffShown) {
            m_clockOffShown = true;
            LogLine(QStringLiteral("Online: Geräteuhr %s, PC-Uhr %s: PC-Uhr nicht gestellt"),
                    {FormatZeit(start, TZeitGenauigkeit{m_u.timeDecimals}, 0, 0, 2, true),
                     FormatZeit(pc, TZeitGenauigkeit{m_u.timeDecimals}, 0, 0, 2, true)});
            AddMessage(LoadStr(Msg::GeraeteuhrWeichtAb), QStringLiteral("Uhr"), UserDialogs::NoticeUpdate::Add);
        }
        return;
    case TUhrEntscheidung::Stellen: break;
    }
    // The device's time now: the PC's less the offset, the line read that late after the impulse.
    const double geraet = TimeOfDayNow() - *abweichung + Vorlauf;
    const TUhrErgebnis r = m_u.setClock ? m_u.setClock(geraet) : SetPCClock(geraet);
    if (r.ok) {
        LogLine(QStringLiteral("Online: PC-Uhr gestellt auf %s"),
                {FormatZeit(geraet, TZeitGenauigkeit{m_u.timeDecimals}, 0, 0, 2, true)});
    } else if (!m_clockRefusalShown) {
        m_clockRefusalShown = true;
        LogLine(QStringLiteral("Online: PC-Uhr nicht gestellt: %s"), {r.reason});
        AddMessage(LoadStrFmt(Msg::PcUhrNichtGestellt, {r.reason}), QStringLiteral("Uhr"),
                   UserDialogs::NoticeUpdate::Add);
    }
}

void TZeitOnlineCapture::ProcessZeitmeldung(TZeitmeldung m)
{
    CommitAbwarten();
    if (m.StartNr == 0 && m_u.nummernVergabe)
        m.StartNr = ChooseStartNumber(m);
    if (m.StartNr < 0)
        m.StartNr = 0;
    bool neu = false;
    TLaeufer *r = LaeuferFuerMeldung(m, neu);
    if (!r)
        return;
    r->LastKind = m.Kind;
    // A runner with a stored run is back on course: the row stays in the file until his new
    // result replaces it, so a stray or cancelled report never loses it.
    const double now = Now();
    if (m.Kind == TZeitmeldung::Storno) {
        StornoMeldung(*r, m, neu, now);
        return;
    }
    if (m.Kind >= TZeitmeldung::Disqualifiziert)
        r->EliminatePending = true;
    std::optional<double> t = m.Time;
    switch (m.Channel) {
    case TZeitmeldung::Start: t = StartMeldung(*r, m); break;
    case TZeitmeldung::Zwischenzeit1:
    case TZeitmeldung::Zwischenzeit2: t = ZwischenMeldung(*r, m, now); break;
    case TZeitmeldung::Ziel: t = ZielMeldung(*r, m, neu); break;
    default: break;
    }
    if (t)
        LaufuhrNachMeldung(*r, m, *t, now);
}

// The runner a report is for, put on course when he is not; null when the report changes nothing.
TLaeufer *TZeitOnlineCapture::LaeuferFuerMeldung(const TZeitmeldung &m, bool &neu)
{
    // A start sent again (after a reconnection) is the one held: it changes nothing.
    const auto startGehalten = [&m](const TLaeufer &x) {
        return m.Channel == TZeitmeldung::Start && m.Kind == TZeitmeldung::Zeit && m.Time > 0 && x.Start > 0
            && ZeitenGleich(x.Start, m.Time);
    };
    neu = false;
    if (TLaeufer *r = Find(m.StartNr)) {
        if (startGehalten(*r))
            return nullptr;
        if (!BeginntNachZiel(*r, m))
            return r;
        // His finish is held for the tick: that run is stored as it is, the new start is a run of
        // its own.
        LogLine(QStringLiteral("Online: Startnummer %d Start %s nach dem Ziel %s, der Lauf davor wird gespeichert"),
                {r->Startnr, Uhrzeit(m.Time), Uhrzeit(r->Ziel)});
    }
    TLaeufer n;
    n.Id = m_nextId++;
    n.Startnr = m.StartNr;
    n.PcStart = Now() - Vorlauf;
    try {
        TakeParticipant(n);
    } catch (const std::exception &e) {
        DbError(QStringLiteral("Online.Zeitmeldung"), MessageOf(e));
        return nullptr;
    }
    // A cancel for someone not on course changes nothing, except that a cancelled finish takes a
    // stored run out of the ranking and brings the runner back on course with his clock running.
    if (m.Kind == TZeitmeldung::Storno) {
        const bool cancelled = CancelsStoredFinish(m, n);
        if (cancelled)
            CancelStoredFinish(n);
        if (!(m.Channel == TZeitmeldung::Ziel && n.HasStoredRow)) {
            if (!cancelled)
                LogLine(QStringLiteral("Online: Storno für Startnummer %d ohne Läufer auf der Strecke"), {m.StartNr});
            return nullptr;
        }
    }
    if (startGehalten(n))
        return nullptr;
    neu = true;
    m_runners.push_back(n);
    return &m_runners.back();
}

// A start of a runner whose finish waits for the tick, unless it is the late start of a finish
// kept without one.
bool TZeitOnlineCapture::BeginntNachZiel(const TLaeufer &r, const TZeitmeldung &m) const
{
    if (m.Channel != TZeitmeldung::Start || m.Kind != TZeitmeldung::Zeit || m.Time <= 0 || r.Ziel <= 0
        || r.ZielAusDatei)
        return false;
    return r.Start > 0 || r.GespeicherterLauf > 0 || m_u.sendsRunTimes || !ZeitNetto(m.Time, r.Ziel, m_u.timeDecimals);
}

// A cancelled start takes him off the course; a cancelled split or finish clears it, a cancelled
// finish resuming his clock.
void TZeitOnlineCapture::StornoMeldung(TLaeufer &r, const TZeitmeldung &m, bool neu, double now)
{
    if (!neu && CancelsStoredFinish(m, r))
        CancelStoredFinish(r);
    switch (m.Channel) {
    case TZeitmeldung::Start: RemoveById(r.Id, false); return;
    case TZeitmeldung::Zwischenzeit1: r.Zwischen1 = 0; [[fallthrough]];
    case TZeitmeldung::Zwischenzeit2: r.Zwischen2 = 0; break;
    case TZeitmeldung::Ziel: break;
    default: return;
    }
    r.Ziel = 0;
    r.ZielVorher = 0;
    r.ZielAusDatei = false;
    if (m.Channel != TZeitmeldung::Ziel)
        return;
    if (r.Start > 0)
        r.PcStart = now - r.ZielElapsed;
    if (m_u.zielanz)
        m_u.zielanz->SetRunning(nr(r.Startnr), true);
}

std::optional<double> TZeitOnlineCapture::StartMeldung(TLaeufer &r, const TZeitmeldung &m)
{
    const double t = m.Time;
    // The start of a finish kept without one, come late (a line held back by the device): the two
    // make his run. A start after that finish begins a new run.
    if (m.Kind == TZeitmeldung::Zeit && t > 0 && r.Start == 0 && r.Ziel > 0 && r.GespeicherterLauf == 0
        && !m_u.sendsRunTimes) {
        if (const auto lauf = ZeitNetto(t, r.Ziel, m_u.timeDecimals)) {
            r.Start = t;
            r.ZielAusDatei = false;
            r.NeueStartzeit = true;
            r.ZielElapsed = r.Ziel - t < 0 ? r.Ziel - t + 1.0 : r.Ziel - t;
            const QString text = FormatZeit(*lauf, TZeitGenauigkeit{m_u.timeDecimals}, 0, 0, 2);
            LogLine(QStringLiteral("Online: Startnummer %d Start %s zur Zielzeit %s ohne Startzeit, Lauf %s"),
                    {r.Startnr, Uhrzeit(t), Uhrzeit(r.Ziel), text});
            Pruefen(LoadStrFmt(Msg::PruefenStartNachgetragen,
                               {r.Startnr, Angezeigt(t), Angezeigt(r.Ziel), Angezeigt(*lauf)}));
            // Older than a finish already in: no news of the clock.
            return std::nullopt;
        }
    }
    r.Start = t;
    r.Zwischen1 = r.Zwischen2 = r.Ziel = 0;
    r.ZielVorher = 0;
    r.ZielAusDatei = false;
    if (m.Kind == TZeitmeldung::Zeit && t > 0) {
        r.NeueStartzeit = true;
        MaybeSetClock(t, m.Empfangen);
    }
    return t;
}

std::optional<double> TZeitOnlineCapture::ZwischenMeldung(TLaeufer &r, const TZeitmeldung &m, double now)
{
    double t = m.Time;
    if (t > 0 && t < r.Start) {
        // Either a time since the start or a time of day past midnight: the PC's own count since
        // the start tells which.
        const double elapsed = now - r.PcStart;
        if (std::fabs(t + 1.0 - r.Start - elapsed) >= std::fabs(t - elapsed))
            t += r.Start;
    }
    if (m.Channel == TZeitmeldung::Zwischenzeit1) {
        r.Zwischen1 = t;
        r.Zwischen2 = 0;
    } else {
        r.Zwischen2 = t;
        m_zwischen2Gesehen = m_zwischen2Gesehen || (m.Kind == TZeitmeldung::Zeit && t > 0);
    }
    r.Ziel = 0;
    r.ZielVorher = 0;
    r.ZielAusDatei = false;
    return t;
}

std::optional<double> TZeitOnlineCapture::ZielMeldung(TLaeufer &r, const TZeitmeldung &m, bool neu)
{
    const double t = m.Time;
    if (m.Kind == TZeitmeldung::Zeit && t > 0 && r.Start > 0 && !m_u.sendsRunTimes
        && !ZeitNetto(r.Start, t, m_u.timeDecimals)) {
        // Older than the start held (lines out of order after a reconnection): the finish of an
        // earlier start, not of this one.
        LogLine(QStringLiteral("Online: Startnummer %d Ziel %s vor der Startzeit %s, nicht genommen"),
                {r.Startnr, Uhrzeit(t), Uhrzeit(r.Start)});
        Pruefen(LoadStrFmt(Msg::PruefenZielVorStart, {r.Startnr, Angezeigt(t), Angezeigt(r.Start)}));
        if (neu)
            RemoveById(r.Id, false);
        return std::nullopt;
    }
    if (m.Kind == TZeitmeldung::Zeit && t > 0 && r.Ziel > 0 && !ZeitenGleich(r.Ziel, t)) {
        if (r.ZielVorher == 0)
            r.ZielVorher = r.Ziel;
    } else if (t == 0) {
        r.ZielVorher = 0;
    }
    r.Ziel = t;
    r.ZielAusDatei = false;
    return t;
}

// His clock follows the device's times; kept on the PC's own count, so that a PC clock that could
// not be set does not distort it.
void TZeitOnlineCapture::LaufuhrNachMeldung(TLaeufer &r, const TZeitmeldung &m, double t, double now)
{
    if (m.Kind != TZeitmeldung::Zeit || t <= 0)
        return;
    // From when the driver read the line: a window that stalled must not shorten his clock. A lag
    // out of bounds is a PC clock set meanwhile, not a stall.
    double gelesen = now;
    if (m.Empfangen > 0)
        if (const auto seit = LaufzeitUngeschnitten(m.Empfangen, TimeOfDayNow()); seit && *seit < MeldungMaxVerspaetet)
            gelesen = now - *seit;
    if (r.Start > 0) {
        double lauf = t - r.Start;
        if (lauf < -0.5)
            lauf += 1.0; // past midnight
        r.PcStart = gelesen - lauf - Vorlauf;
    }
    if (m.Channel == TZeitmeldung::Ziel)
        r.ZielElapsed = gelesen - r.PcStart;
}

// The device cancels the last finish of a number (the mass start its net time, by a cancelled
// start); only a finish that came from the file is a stored run.
bool TZeitOnlineCapture::CancelsStoredFinish(const TZeitmeldung &m, const TLaeufer &r) const
{
    if (m.Kind != TZeitmeldung::Storno || !r.HasStoredRow || !r.ZielAusDatei || r.Teilnehmer == 0)
        return false;
    return m.Channel == TZeitmeldung::Ziel || (m.Channel == TZeitmeldung::Start && m_u.sendsRunTimes);
}

// The run leaves the ranking at once; its times stay in the row, without a result, for review.
void TZeitOnlineCapture::CancelStoredFinish(TLaeufer &r)
{
    const std::optional<double> lauf = ZeitNetto(r.Start, r.Ziel, m_u.timeDecimals);
    const QString text = lauf ? FormatZeit(*lauf, TZeitGenauigkeit{m_u.timeDecimals}, 0, 0, 2)
                              : FormatZeit(r.Ziel, TZeitGenauigkeit{m_u.timeDecimals}, 0, 0, 2, true);
    bool geschrieben = true;
    try {
        TKurzesWarten kurz(m_u.db, TickWarteMs);
        TimingStoreRow(m_u.db, r.Teilnehmer, m_u.disziplin, m_u.durchgang, r.Zeiten(), m_u.timeDecimals, true);
    } catch (const std::exception &e) {
        if (!DbBelegt(e)) {
            DbError(QStringLiteral("Online.Storno"), MessageOf(e));
            return;
        }
        // Another program holds the file: the tick writes it.
        m_stornoOffen.emplace_back(r.Teilnehmer, r.Zeiten());
        geschrieben = false;
    }
    r.ZielAusDatei = false;
    r.ZielStorniert = true;
    r.GespeicherterLauf = 0;
    try {
        if (geschrieben)
            r.Zeile = ZeilenStand(ReadZeit(m_u.db, r.Teilnehmer, m_u.disziplin, m_u.durchgang));
    } catch (const std::exception &e) {
        DbError(QStringLiteral("Online.Storno"), MessageOf(e));
    }
    LogLine(QStringLiteral("Online: Startnummer %d, gespeicherte Zeit %s vom Zeitmeßgerät storniert, Lauf ohne "
                           "Ergebnis gespeichert"),
            {r.Startnr, text});
    AddMessage(LoadStrFmt(Msg::ZeitStorniert, {text, r.Startnr}), QStringLiteral("Storno"),
               UserDialogs::NoticeUpdate::Add);
    RequestReload();
}

// --- store tick ----------------------------------------------------------------------------------

bool TZeitOnlineCapture::RemoveById(int id, bool clearScoreboard)
{
    const auto it = std::find_if(m_runners.begin(), m_runners.end(), [id](const TLaeufer &r) { return r.Id == id; });
    if (it == m_runners.end())
        return false;
    const int startnr = it->Startnr;
    m_runners.erase(it);
    if (clearScoreboard && m_u.zielanz)
        m_u.zielanz->ClearRunning(nr(startnr));
    return true;
}

bool TZeitOnlineCapture::StoreRunner(int id)
{
    TLaeufer *r = ById(id);
    if (!r)
        return false;
    const TLaeufer runner = *r;
    RemoveById(id, false);
    if (runner.Teilnehmer == 0) {
        LogLine(QStringLiteral("Online: Startnummer %d ohne Teilnehmer im Ziel, nicht gespeichert"), {runner.Startnr});
        return false;
    }
    // A time of day is no run time: a finish without start is kept for review, without result.
    const bool review = runner.Start == 0 && !m_u.sendsRunTimes;
    try {
        const auto row = ReadZeit(m_u.db, runner.Teilnehmer, m_u.disziplin, m_u.durchgang);
        if (HaeltGespeichertes(runner, row))
            return false;
        // What gives no run time never replaces a valid run (one typed in or received from the
        // device's memory, and then this finish line came late).
        if (review && row && row->ergcode == ErgGueltig && row->netto > 0) {
            KeepStoredRun(runner, *row);
            return false;
        }
        TimingStoreRow(m_u.db, runner.Teilnehmer, m_u.disziplin, m_u.durchgang, runner.Zeiten(), m_u.timeDecimals,
                       review);
    } catch (const std::exception &e) {
        // The times are in the log, so the run can be typed in by hand.
        LogLine(QStringLiteral("Online: Startnummer %d nicht gespeichert, Start %s, Zw1 %s, Zw2 %s, Ziel %s"),
                {runner.Startnr, FormatZeit(runner.Start, TZeitGenauigkeit{m_u.timeDecimals}, 0, 0, 0, true),
                 FormatZeit(runner.Zwischen1, TZeitGenauigkeit{m_u.timeDecimals}, 0, 0, 0, true),
                 FormatZeit(runner.Zwischen2, TZeitGenauigkeit{m_u.timeDecimals}, 0, 0, 0, true),
                 FormatZeit(runner.Ziel, TZeitGenauigkeit{m_u.timeDecimals}, 0, 0, 0, true)});
        if (EndetDenTick(e))
            throw;
        DbError(QStringLiteral("Online.Store"), MessageOf(e));
        return false;
    }
    ErledigtDurchLauf(runner.Teilnehmer);
    WiederAufDerStrecke(runner.Teilnehmer);
    ZwischenzeitVerloren(runner);
    if (runner.ZielVorher > 0 && !ZeitenGleich(runner.ZielVorher, runner.Ziel)) {
        // The last finish counts, but never unseen.
        const auto alt = ZeitNetto(runner.Start, runner.ZielVorher, m_u.timeDecimals);
        const auto neu = ZeitNetto(runner.Start, runner.Ziel, m_u.timeDecimals);
        LogLine(QStringLiteral("Online: Startnummer %d Ziel %s ersetzt Ziel %s"),
                {runner.Startnr, Uhrzeit(runner.Ziel), Uhrzeit(runner.ZielVorher)});
        Pruefen(runner.Start > 0 && alt && neu
                    ? LoadStrFmt(Msg::PruefenZielErsetzt,
                                 {runner.Startnr, Angezeigt(runner.Ziel), Angezeigt(runner.ZielVorher), Angezeigt(*neu),
                                  Angezeigt(*alt)})
                    : LoadStrFmt(Msg::PruefenZielErsetztOhneLauf,
                                 {runner.Startnr, Angezeigt(runner.Ziel), Angezeigt(runner.ZielVorher)}));
    }
    if (review) {
        LogLine(QStringLiteral("Online: Startnummer %d Ziel %s ohne Startzeit, ohne Ergebnis gespeichert"),
                {runner.Startnr, FormatZeit(runner.Ziel, TZeitGenauigkeit{m_u.timeDecimals}, 0, 0, 0, true)});
        // After a restart they come by the score: one list, one box.
        PruefenLauf(LoadStrFmt(Msg::PruefenOhneStartzeit, {runner.Startnr, Angezeigt(runner.Ziel)}), runner.Teilnehmer);
        if (std::find(m_ohneStart.begin(), m_ohneStart.end(), runner.Startnr) == m_ohneStart.end())
            m_ohneStart.push_back(runner.Startnr);
        AddMessage(m_ohneStart.size() == 1
                       ? LoadStrFmt(Msg::ZielzeitOhneStartzeit, {runner.Startnr})
                       : LoadStrFmt(Msg::ZielzeitenOhneStartzeit, {int(m_ohneStart.size()), Nummern(m_ohneStart)}),
                   QStringLiteral("OhneStart"));
    }
    if (m_nachCommit)
        m_nachCommit->gespeichert.emplace_back(runner.Startnr, runner.Gruppe);
    else if (m_u.requests)
        emit m_u.requests->runStored(runner.Startnr, false, runner.Gruppe);
    return true;
}

// Started again before the tick that wrote his run: he now holds that run.
void TZeitOnlineCapture::WiederAufDerStrecke(int teilnehmer)
{
    for (TLaeufer &r : m_runners)
        if (r.Teilnehmer == teilnehmer) {
            try {
                HaeltGespeichertenLauf(r, ReadZeit(m_u.db, teilnehmer, m_u.disziplin, m_u.durchgang));
            } catch (const std::exception &e) {
                if (EndetDenTick(e))
                    throw;
                DbError(QStringLiteral("Online.Store"), MessageOf(e));
            }
        }
}

// Whether the rule of the start list lets him start in this run, on his stored earlier runs.
bool TZeitOnlineCapture::HatStartberechtigung(int teilnehmer) const
{
    if (m_u.durchgang < 2)
        return true;
    std::vector<TZeitRow> fruehere;
    for (int lauf = 1; lauf < m_u.durchgang; ++lauf)
        if (auto row = ReadZeit(m_u.db, teilnehmer, m_u.disziplin, lauf))
            fruehere.push_back(std::move(*row));
    TStartlisteParameter p;
    p.typ = m_u.typ;
    p.disziplin = m_u.disziplin;
    p.durchgang = m_u.durchgang;
    p.durchgaenge = m_u.durchgaenge;
    return Startberechtigt(fruehere, p);
}

// A device run the file must not take: none in a run he may not start in, and none over an
// elimination (a forerunner with his bib, a test impulse) unless the number typed for it was
// confirmed. It goes to the review list with its times. Errors go to the caller.
bool TZeitOnlineCapture::HaeltGespeichertes(const TLaeufer &runner, const std::optional<TZeitRow> &row)
{
    if (!HatStartberechtigung(runner.Teilnehmer)) {
        LogLine(QStringLiteral("Online: Startnummer %d ohne Startberechtigung in Durchgang %d, %s nicht gespeichert"),
                {runner.Startnr, m_u.durchgang, LaufText(runner)});
        Pruefen(LoadStrFmt(Msg::PruefenOhneStartberechtigung, {runner.Startnr, m_u.durchgang, LaufText(runner)}));
        return true;
    }
    return AusscheidungBleibt(runner, row, LaufText(runner));
}

// A stored elimination stands against what the device says of him, unless the number typed for
// it was confirmed: what the device said (`was`) goes to the review list.
bool TZeitOnlineCapture::AusscheidungBleibt(const TLaeufer &runner, const std::optional<TZeitRow> &row,
                                            const QString &was)
{
    if (!row || !IsAusgeschieden(row->ergcode))
        return false;
    const auto frei = std::find(m_ausscheidungFrei.begin(), m_ausscheidungFrei.end(), runner.Startnr);
    if (frei != m_ausscheidungFrei.end()) {
        m_ausscheidungFrei.erase(frei);
        return false;
    }
    LogLine(QStringLiteral("Online: Startnummer %d ausgeschieden (Code %d), %s nicht gespeichert"),
            {runner.Startnr, row->ergcode, was});
    Pruefen(LoadStrFmt(Msg::PruefenAusgeschieden, {runner.Startnr, was}));
    return true;
}

// The device's elimination of him as the review list names it, with the times it gave.
QString TZeitOnlineCapture::GeraeteAusscheidung(const TLaeufer &runner, int grund) const
{
    const QString art = LoadStr(grund == GrundDisqualifiziert    ? Msg::OnlineDisqualifiziert
                                    : grund == GrundNichtAmStart ? Msg::OnlineNichtAmStart
                                                                 : Msg::OnlineNichtImZiel);
    const QString lauf = LaufText(runner);
    return LoadStrFmt(Msg::OnlineAusscheidung, {art}) + (lauf.isEmpty() ? QString() : QStringLiteral(", ") + lauf);
}

QString TZeitOnlineCapture::Uhrzeit(double timeOfDay) const
{
    return FormatZeit(timeOfDay, TZeitGenauigkeit{m_u.timeDecimals}, 0, 0, 0, true);
}

QString TZeitOnlineCapture::Angezeigt(double t) const
{
    return FormatZeit(t, TZeitGenauigkeit{m_u.timeDecimals}, 0, 0, ZeitDezimalen(m_u.disziplin, m_u.timeDecimals),
                      true);
}

// "Start …, Ziel …, Lauf …" of what the device gave him; what is missing is left out.
QString TZeitOnlineCapture::LaufText(const TLaeufer &runner) const
{
    QStringList teile;
    if (runner.Start > 0)
        teile << LoadStrFmt(Msg::OnlineLaufStart, {Angezeigt(runner.Start)});
    if (runner.Ziel > 0)
        teile << LoadStrFmt(Msg::OnlineLaufZiel, {Angezeigt(runner.Ziel)});
    if (const auto lauf = ZeitNetto(runner.Start, runner.Ziel, m_u.timeDecimals); lauf && runner.Start > 0)
        teile << LoadStrFmt(Msg::OnlineLaufZeit, {Angezeigt(*lauf)});
    return teile.join(QStringLiteral(", "));
}

// A runner whose report gives no run time leaves the course; his valid stored run stands.
void TZeitOnlineCapture::KeepStoredRun(const TLaeufer &runner, const TZeitRow &row)
{
    // The run typed in for him, handed back to the course: stored already.
    if (ZeitenGleich(row.start, runner.Start) && ZeitenGleich(row.ziel, runner.Ziel))
        return;
    const QString lauf = FormatZeit(row.netto, TZeitGenauigkeit{m_u.timeDecimals}, 0, 0, 2);
    if (runner.Ziel != 0) {
        const QString ziel = FormatZeit(runner.Ziel, TZeitGenauigkeit{m_u.timeDecimals}, 0, 0, 2, true);
        LogLine(QStringLiteral("Online: Startnummer %d Ziel %s ohne Startzeit nicht gespeichert, gespeicherter Lauf %s "
                               "bleibt"),
                {runner.Startnr, ziel, lauf});
        AddMessage(LoadStrFmt(Msg::GespeicherterLaufBleibtZiel, {runner.Startnr, ziel, lauf}),
                   QStringLiteral("GespeicherterLauf"), UserDialogs::NoticeUpdate::Add);
    } else {
        LogLine(QStringLiteral("Online: Startnummer %d über der Maximalzeit, gespeicherter Lauf %s bleibt"),
                {runner.Startnr, lauf});
        AddMessage(LoadStrFmt(Msg::GespeicherterLaufBleibtMaximalzeit, {runner.Startnr, lauf}),
                   QStringLiteral("GespeicherterLauf"), UserDialogs::NoticeUpdate::Add);
    }
}

void TZeitOnlineCapture::EliminateRunner(int id, int grund, bool overtime)
{
    TLaeufer *r = ById(id);
    if (!r)
        return;
    const TLaeufer runner = *r;
    RemoveById(id, true);
    if (runner.Teilnehmer == 0)
        return;
    if (overtime) {
        // Back on course by a stray report and never started again: what is stored stands.
        if (runner.HasStoredRow && !runner.NeueStartzeit && !runner.ZielStorniert) {
            LogLine(QStringLiteral("Online: Startnummer %d über der Maximalzeit, gespeicherter Lauf bleibt"),
                    {runner.Startnr});
            return;
        }
        // The maximum time gives no run: a valid one in the file stands (a re-start that may be a
        // stray impulse), so do an elimination and a finish kept for review. A finish the device
        // cancelled is none: he did not finish.
        try {
            const auto row = ReadZeit(m_u.db, runner.Teilnehmer, m_u.disziplin, m_u.durchgang);
            if (row && row->ergcode == ErgGueltig && row->netto > 0) {
                KeepStoredRun(runner, *row);
                return;
            }
            if (row && IsAusgeschieden(row->ergcode)) {
                LogLine(QStringLiteral("Online: Startnummer %d über der Maximalzeit, gespeicherte Ausscheidung bleibt"),
                        {runner.Startnr});
                return;
            }
            if (row && row->ergcode == ErgKeinErgebnis && row->start == 0 && row->ziel > 0 && !runner.ZielStorniert) {
                LogLine(QStringLiteral("Online: Startnummer %d über der Maximalzeit, Ziel %s ohne Startzeit bleibt"),
                        {runner.Startnr, Uhrzeit(row->ziel)});
                Pruefen(LoadStrFmt(Msg::PruefenZielOhneStartBleibt, {runner.Startnr, Angezeigt(row->ziel)}));
                return;
            }
        } catch (const std::exception &e) {
            if (EndetDenTick(e))
                throw;
            DbError(QStringLiteral("Online.Disqual"), MessageOf(e));
            return;
        }
    }
    try {
        // The office's elimination (its reason with it) is not the device's to rewrite.
        if (!overtime
            && AusscheidungBleibt(runner, ReadZeit(m_u.db, runner.Teilnehmer, m_u.disziplin, m_u.durchgang),
                                  GeraeteAusscheidung(runner, grund)))
            return;
        if (!HatStartberechtigung(runner.Teilnehmer)) {
            LogLine(QStringLiteral("Online: Startnummer %d ohne Startberechtigung in Durchgang %d, Ausscheidung nicht "
                                   "gespeichert"),
                    {runner.Startnr, m_u.durchgang});
            Pruefen(LoadStrFmt(Msg::PruefenAusscheidungOhneStartberechtigung, {runner.Startnr, m_u.durchgang}));
            return;
        }
    } catch (const std::exception &e) {
        if (EndetDenTick(e))
            throw;
        DbError(QStringLiteral("Online.Disqual"), MessageOf(e));
        return;
    }
    TAusscheidungKontext k;
    k.db = m_u.db;
    k.typ = m_u.typ;
    k.disziplin = m_u.disziplin;
    k.durchgaenge = m_u.durchgaenge;
    k.timeDecimals = m_u.timeDecimals;
    TDisqualAuftrag a;
    a.durchgang = m_u.durchgang;
    a.grund = grund;
    a.startnr = runner.Startnr;
    a.teilnehmer = runner.Teilnehmer;
    a.quiet = true;
    a.zeiten = runner.Zeiten(); // the elimination is written with his times, in one transaction
    try {
        const TDisqualErgebnis e = DisqualStore(k, a);
        WiederAufDerStrecke(runner.Teilnehmer);
        if (e == TDisqualErgebnis::Verweigert)
            LogLine(QStringLiteral("Online: Ausscheidung von Startnummer %d nicht gespeichert (Zeit in späterem "
                                   "Durchgang)"),
                    {runner.Startnr});
        else if (overtime && runner.Unterbrochen)
            NachUnterbrechungAusgeschieden(runner.Startnr, runner.Teilnehmer);
    } catch (const std::exception &e) {
        if (EndetDenTick(e))
            throw;
        DbError(QStringLiteral("Online.Disqual"), MessageOf(e));
    }
    RequestReload();
    if (m_nachCommit)
        m_nachCommit->ausscheidung = true;
    else if (m_u.ausscheidungGeaendert)
        m_u.ausscheidungGeaendert();
}

void TZeitOnlineCapture::DateiBelegt(int imZiel)
{
    const double now = Now();
    if (!m_belegtSeit) {
        m_belegtSeit = now;
        LogLine(QStringLiteral("Online: Bewerbsdatei von einem anderen Programm belegt, %d Läufer im Ziel warten"),
                {imZiel});
    } else if (now - *m_belegtSeit >= BelegtHinweisNach) {
        AddMessage(LoadStrFmt(Msg::OnlineDateiBelegt, {imZiel}), QStringLiteral("Belegt"));
    }
}

void TZeitOnlineCapture::WriteStornos()
{
    for (const auto &[teilnehmer, zeiten] : std::exchange(m_stornoOffen, {})) {
        try {
            TimingStoreRow(m_u.db, teilnehmer, m_u.disziplin, m_u.durchgang, zeiten, m_u.timeDecimals, true);
            const QString zeile = ZeilenStand(ReadZeit(m_u.db, teilnehmer, m_u.disziplin, m_u.durchgang));
            for (TLaeufer &r : m_runners)
                if (r.Teilnehmer == teilnehmer)
                    r.Zeile = zeile;
            RequestReload();
        } catch (const std::exception &e) {
            if (EndetDenTick(e))
                throw;
            DbError(QStringLiteral("Online.Storno"), MessageOf(e));
        }
    }
}

bool TZeitOnlineCapture::EndetDenTick(const std::exception &e) const
{
    return m_nachCommit && (DbDateiFehler(e) || !DbInTransaction(m_u.db));
}

struct TZeitOnlineCapture::TTickImFlug {
    explicit TTickImFlug(const QSqlDatabase &db) : kurz(db, TickWarteMs) { }
    // Another PC's change, or a program reading the file, may hold it for seconds: the tick asks
    // briefly, up to its commit, and again a second later, the window free meanwhile. It stands
    // until the commit is through: the wait is the connection's, which the commit's thread uses.
    TKurzesWarten kurz;
    std::optional<TDbTransaction> tx;
    int imZiel = 0;
    std::vector<TLaeufer> before;
    std::vector<TPruefZeile> pruefliste;
    std::vector<int> erledigt;
    decltype(TZeitOnlineCapture::m_stornoOffen) storno;
    TNachCommit nachher;
    bool stored = false;
    int lastStored = 0;
};

bool TZeitOnlineCapture::StoreTick()
{
    StoreTickStarten();
    return StoreTickBeenden(BisZuEnde).value_or(false);
}

void TZeitOnlineCapture::StoreTickStarten()
{
    CommitAbwarten();
    m_tickErgebnis = false;
    // The program's connection reopens with its next command; the capture's own with its tick.
    if (m_u.eigeneVerbindung) {
        try {
            if (NeuOeffnenWennZurueck(m_u.db))
                LogLine(
                    QStringLiteral("Online: Verbindung zur Bewerbsdatei neu geöffnet, der Datenträger ist wieder da"));
        } catch (const std::exception &e) {
            // No connection to write on: the runners stay on course, the next tick tries again.
            DbError(QStringLiteral("Online.Store"), MessageOf(e));
            SaveOnCourseBeside();
            return;
        }
    }
    const double now = Now();
    // Ids, not positions: storing and eliminating change the list.
    const auto faellig = [&](const TLaeufer &r) {
        return r.Ziel != 0 || r.EliminatePending || (m_u.timeMaxTime > 0 && now - r.PcStart >= m_u.timeMaxTime);
    };
    std::vector<int> ids;
    for (const TLaeufer &r : m_runners)
        if (faellig(r))
            ids.push_back(r.Id);
    const bool linesOpen = !m_erledigtOffen.empty() || !m_stornoOffen.empty()
        || std::any_of(m_pruefliste.begin(), m_pruefliste.end(), [](const TPruefZeile &z) { return z.pos == 0; });
    // Starts and splits need no synced commit: the file beside keeps them for a restart.
    if (ids.empty() && !linesOpen) {
        SaveOnCourseBeside();
        return;
    }
    // One commit for the whole tick, the runners on course with it: after a reconnection or a
    // restart a score of runners comes at once, and a synced commit each would hold the window for
    // seconds. Each runner's rows are still replaced together, in a savepoint of their own.
    auto tick = std::make_unique<TTickImFlug>(m_u.db);
    tick->imZiel = int(ids.size());
    tick->before = m_runners;
    tick->pruefliste = m_pruefliste;
    tick->erledigt = m_erledigtOffen;
    tick->storno = m_stornoOffen;
    try {
        tick->tx.emplace(m_u.db);
    } catch (const std::exception &e) {
        if (DbBelegt(e))
            DateiBelegt(tick->imZiel);
        else
            DbError(QStringLiteral("Online.Store"), MessageOf(e));
        SaveOnCourseBeside();
        return;
    }
    m_nachCommit.emplace();
    try {
        WriteStornos();
        SavePruefliste();
        for (auto it = m_erledigtOffen.begin(); it != m_erledigtOffen.end();) {
            try {
                DeletePruefZeile(m_u.db, m_u.disziplin, m_u.durchgang, *it);
                it = m_erledigtOffen.erase(it);
            } catch (const std::exception &e) {
                if (EndetDenTick(e))
                    throw;
                DbError(QStringLiteral("Online.Pruefen"), MessageOf(e));
                ++it;
            }
        }
        for (int id : ids) {
            const TLaeufer *r = ById(id);
            if (!r)
                continue;
            try {
                if (r->Ziel != 0 && !r->EliminatePending) {
                    const int startnr = r->Startnr;
                    if (StoreRunner(id)) {
                        tick->stored = true;
                        tick->lastStored = startnr;
                    }
                } else {
                    EliminateRunner(id, GrundOf(r->LastKind), !r->EliminatePending);
                }
            } catch (const std::exception &e) {
                // One runner's bad row; the file's or the disk's error ends the tick.
                if (EndetDenTick(e))
                    throw;
                LogLine(QStringLiteral("Online: Läufer %d: %s"), {id, MessageOf(e)});
            }
        }
        WriteOnCourseTable();
        tick->nachher = std::move(*m_nachCommit);
        m_nachCommit.reset();
        BesideForTheCommit(tick->before);
        // The capture touches its connection again only once the commit is through: every call
        // that would waits for it (CommitAbwarten), and the frame leaves the reports queued.
        if (m_u.eigeneVerbindung)
            tick->tx->BeginCommit();
        else
            tick->tx->Commit();
    } catch (const std::exception &e) {
        TickZurueck(*tick, e);
        return;
    }
    m_tick = std::move(tick);
    if (!m_u.eigeneVerbindung)
        StoreTickBeenden(BisZuEnde);
}

std::optional<bool> TZeitOnlineCapture::StoreTickBeenden(std::chrono::milliseconds warten)
{
    if (!m_tick)
        return m_tickErgebnis;
    if (warten != BisZuEnde && !m_tick->tx->CommitDone(warten))
        return std::nullopt;
    const std::unique_ptr<TTickImFlug> tick = std::move(m_tick);
    try {
        tick->tx->EndCommit();
    } catch (const std::exception &e) {
        TickZurueck(*tick, e);
        return m_tickErgebnis;
    }
    OnCourseCommitted();
    SaveOnCourseBeside();
    if (m_belegtSeit) {
        LogLine(QStringLiteral("Online: Bewerbsdatei wieder frei, gespeichert"));
        m_belegtSeit.reset();
        CloseMessage(QStringLiteral("Belegt"));
    }
    NachCommitMelden(std::move(tick->nachher));
    if (tick->stored && m_u.requests)
        emit m_u.requests->runStored(tick->lastStored, true, QString());
    m_tickErgebnis = tick->stored;
    return m_tickErgebnis;
}

void TZeitOnlineCapture::CommitAbwarten()
{
    if (m_tick)
        StoreTickBeenden(BisZuEnde);
}

void TZeitOnlineCapture::TickZurueck(TTickImFlug &tick, const std::exception &e)
{
    // Nothing of the tick is in the file: the runners stay on course for the next one.
    tick.tx.reset();
    m_nachCommit.reset();
    m_runners = tick.before;
    m_tabelleNeu.reset();
    // Its lines are not in the file either; the next tick brings them again.
    m_pruefliste = tick.pruefliste;
    m_erledigtOffen = tick.erledigt;
    m_stornoOffen = tick.storno;
    ++m_pruefStand;
    LogLine(QStringLiteral("Online: %d Läufer nicht gespeichert, sie bleiben auf der Strecke"), {tick.imZiel});
    if (DbBelegt(e))
        DateiBelegt(tick.imZiel);
    else
        DbError(QStringLiteral("Online.Store"), MessageOf(e));
    SaveOnCourseBeside();
    m_tickErgebnis = false;
}

void TZeitOnlineCapture::NachCommitMelden(TNachCommit n)
{
    if (m_u.requests)
        for (const auto &[startnr, gruppe] : n.gespeichert)
            emit m_u.requests->runStored(startnr, false, gruppe);
    if (n.reload)
        RequestReload();
    if (n.ausscheidung && m_u.ausscheidungGeaendert)
        m_u.ausscheidungGeaendert();
}

// --- the frame's and the neighbours' calls -----------------------------------------------------

bool TZeitOnlineCapture::RemoveRunner(int startnr)
{
    CommitAbwarten();
    const TLaeufer *r = Find(startnr);
    return r && RemoveById(r->Id, false);
}

bool TZeitOnlineCapture::RemoveSelectedRunner(int runnerId)
{
    CommitAbwarten();
    const TLaeufer *r = ById(runnerId);
    if (!r)
        return false;
    if (r->Teilnehmer != 0 && !UserDialogs::askYesNo(LoadStrFmt(Msg::ZeitWirklichLoeschen, {r->Startnr}), true))
        return false;
    return RemoveById(runnerId, true);
}

void TZeitOnlineCapture::SetRunnerTimes(int startnr, const TLaufZeiten &z)
{
    CommitAbwarten();
    if (TLaeufer *r = Find(startnr)) {
        r->Start = z.start;
        r->Zwischen1 = z.zwischen1;
        r->Zwischen2 = z.zwischen2;
        r->Ziel = z.ziel;
    }
}

double TZeitOnlineCapture::GetRunTime(int startnr)
{
    const TLaeufer *r = Find(startnr);
    if (!r)
        return 0;
    if (r->Ziel == 0)
        return Now() - r->PcStart;
    const double d = r->Ziel - r->Start;
    return d < -0.5 ? d + 1.0 : d; // past midnight
}

int TZeitOnlineCapture::WithoutFinish() const
{
    return int(std::count_if(m_runners.begin(), m_runners.end(), [](const TLaeufer &r) { return r.Ziel == 0; }));
}

std::vector<TLaeufer> TZeitOnlineCapture::StoreFinishedAndRelease()
{
    CommitAbwarten();
    std::vector<TLaeufer> finished;
    for (const TLaeufer &r : m_runners)
        if (r.Ziel != 0)
            finished.push_back(r);
    if (!finished.empty() || !m_stornoOffen.empty()) {
        // One commit: the last finishes are in the file at once, however many there are.
        const std::vector<TLaeufer> before = m_runners;
        try {
            TDbTransaction tx(m_u.db);
            m_nachCommit.emplace();
            WriteStornos();
            for (const TLaeufer &r : finished) {
                if (r.EliminatePending)
                    EliminateRunner(r.Id, GrundOf(r.LastKind), false);
                else
                    StoreRunner(r.Id);
            }
            WriteOnCourseTable();
            BesideForTheCommit(before);
            tx.Commit();
            TNachCommit nachher = std::move(*m_nachCommit);
            m_nachCommit.reset();
            OnCourseCommitted();
            SaveOnCourseBeside();
            NachCommitMelden(std::move(nachher));
        } catch (const std::exception &e) {
            m_nachCommit.reset();
            // The file beside keeps them all, finishes too, for the next online capture of the run.
            m_tabelleNeu.reset();
            m_runners = before;
            SaveOnCourseBeside();
            for (const TLaeufer &r : finished)
                LogLine(QStringLiteral("Online: Startnummer %d nicht gespeichert, Start %s, Zw1 %s, Zw2 %s, Ziel %s"),
                        {r.Startnr, FormatZeit(r.Start, TZeitGenauigkeit{m_u.timeDecimals}, 0, 0, 0, true),
                         FormatZeit(r.Zwischen1, TZeitGenauigkeit{m_u.timeDecimals}, 0, 0, 0, true),
                         FormatZeit(r.Zwischen2, TZeitGenauigkeit{m_u.timeDecimals}, 0, 0, 0, true),
                         FormatZeit(r.Ziel, TZeitGenauigkeit{m_u.timeDecimals}, 0, 0, 0, true)});
            DbError(QStringLiteral("Online.Store"), MessageOf(e));
        }
    } else {
        SaveOnCourse();
    }
    std::vector<TLaeufer> rest;
    for (TLaeufer &r : m_runners)
        if (r.Ziel == 0)
            rest.push_back(std::move(r));
    m_runners.clear();
    return rest;
}

std::vector<const TLaeufer *> TZeitOnlineCapture::HoldingStoredRun() const
{
    std::vector<const TLaeufer *> out;
    for (const TLaeufer &r : m_runners)
        if (r.Ziel == 0 && r.Teilnehmer != 0 && r.GespeicherterLauf > 0)
            out.push_back(&r);
    return out;
}

void TZeitOnlineCapture::DecideStoredRun(int runnerId, bool stands)
{
    CommitAbwarten();
    TLaeufer *r = ById(runnerId);
    if (!r)
        return;
    const QString lauf = FormatZeit(r->GespeicherterLauf, TZeitGenauigkeit{m_u.timeDecimals}, 0, 0, 2);
    if (stands) {
        LogLine(QStringLiteral("Online: Startnummer %d beim Beenden von der Strecke, gespeicherter Lauf %s bleibt"),
                {r->Startnr, lauf});
        RemoveById(runnerId, true);
        return;
    }
    try {
        DeleteZeit(m_u.db, r->Teilnehmer, m_u.disziplin, m_u.durchgang);
    } catch (const std::exception &e) {
        DbError(QStringLiteral("Timing.DeleteZeit"), MessageOf(e));
        return;
    }
    LogLine(QStringLiteral("Online: Startnummer %d, gespeicherter Lauf %s beim Beenden gelöscht"), {r->Startnr, lauf});
    r->GespeicherterLauf = 0;
    r->HasStoredRow = false;
    r->ZielAusDatei = false;
    RequestReload();
}

// --- the runners on course in the file ---------------------------------------------------------

TZeitOnlineCapture::TStreckeNachId TZeitOnlineCapture::StreckenStand(const std::vector<TLaeufer> &runners)
{
    TStreckeNachId out;
    out.reserve(runners.size());
    for (const TLaeufer &r : runners) {
        TStreckenEintrag e;
        e.startnr = r.Startnr;
        e.teilnehmer = r.Teilnehmer;
        e.zeiten = r.Zeiten();
        e.pcStart = r.PcStart;
        e.meldung = r.LastKind;
        e.ausscheiden = r.EliminatePending;
        e.neuerStart = r.NeueStartzeit;
        e.zeile = r.Zeile;
        out.emplace_back(r.Id, std::move(e));
    }
    return out;
}

std::vector<TStreckenEintrag> TZeitOnlineCapture::StreckenZeilen(const TStreckeNachId &stand) const
{
    // The running clock goes to the file on the PC's date and time: the steady clock starts anew
    // with the program.
    const double jetzt = DateTimeNow();
    const double now = Now();
    std::vector<TStreckenEintrag> rows;
    rows.reserve(stand.size());
    for (const auto &[id, e] : stand) {
        rows.push_back(e);
        rows.back().pcStart = jetzt - (now - e.pcStart);
    }
    return rows;
}

QString TZeitOnlineCapture::StreckenDatei() const
{
    const QString datei = DateiDerVerbindung(m_u.db);
    return datei.isEmpty() ? QString() : StreckenDateiPfad(datei, m_u.disziplin, m_u.durchgang);
}

bool TZeitOnlineCapture::WriteOnCourseTable()
{
    TStreckeNachId stand = StreckenStand();
    if (m_tabelleStand && *m_tabelleStand == stand)
        return false;
    std::vector<TStreckenEintrag> rows = StreckenZeilen(stand);
    try {
        WriteAufDerStrecke(m_u.db, m_u.disziplin, m_u.durchgang, rows);
    } catch (const std::exception &e) {
        DbError(QStringLiteral("Online.Strecke"), MessageOf(e));
        return false;
    }
    m_tabelleNeu.emplace(std::move(stand), std::move(rows));
    return true;
}

void TZeitOnlineCapture::OnCourseCommitted()
{
    if (!m_tabelleNeu)
        return;
    m_tabelleStand = std::move(m_tabelleNeu->first);
    m_tabelle = std::move(m_tabelleNeu->second);
    m_tabelleNeu.reset();
    if (*m_tabelleStand != StreckenStand())
        return;
    m_gespeichert = m_tabelleStand;
    // The table holds them now: the file beside would only be stale.
    if (m_dateiDaneben && RemoveStreckenDatei(StreckenDatei()))
        m_dateiDaneben = false;
}

void TZeitOnlineCapture::SaveOnCourseBeside()
{
    TStreckeNachId stand = StreckenStand();
    if (m_tabelleStand && *m_tabelleStand == stand) {
        if (m_dateiDaneben && RemoveStreckenDatei(StreckenDatei()))
            m_dateiDaneben = false;
        m_gespeichert = std::move(stand);
        return;
    }
    if (m_gespeichert && *m_gespeichert == stand)
        return;
    if (WriteBeside(std::move(stand)))
        return;
    // Without the file beside they go to the table, with a synced commit of their own.
    try {
        TKurzesWarten kurz(m_u.db, TickWarteMs);
        TDbTransaction tx(m_u.db);
        WriteOnCourseTable();
        tx.Commit();
    } catch (const std::exception &e) {
        // Locked: the next tick tries again.
        m_tabelleNeu.reset();
        if (!DbBelegt(e))
            DbError(QStringLiteral("Online.Strecke"), MessageOf(e));
        return;
    }
    OnCourseCommitted();
}

void TZeitOnlineCapture::BesideForTheCommit(const std::vector<TLaeufer> &before)
{
    // A kill during the commit finds them beside the file, with their finishes: the journal takes
    // the transaction back, and the file beside still continues the table as it was.
    if (TStreckeNachId stand = StreckenStand(before); !m_gespeichert || *m_gespeichert != stand)
        WriteBeside(std::move(stand));
}

bool TZeitOnlineCapture::WriteBeside(TStreckeNachId stand)
{
    const QString pfad = StreckenDatei();
    if (!pfad.isEmpty() && !m_tabelle) {
        try {
            m_tabelle = ReadAufDerStrecke(m_u.db, m_u.disziplin, m_u.durchgang);
        } catch (const std::exception &e) {
            LogLine(QStringLiteral("Online: Läufer auf der Strecke nicht gelesen: %s"), {MessageOf(e)});
        }
    }
    if (pfad.isEmpty() || !m_tabelle)
        return false;
    QString grund;
    if (WriteFileUnsynced(pfad,
                          StreckenDateiText(DateiDerVerbindung(m_u.db), m_u.disziplin, m_u.durchgang, *m_tabelle,
                                            StreckenZeilen(stand)),
                          &grund)) {
        m_dateiDaneben = true;
        m_gespeichert = std::move(stand);
        return true;
    }
    if (!m_dateiDanebenFehler) {
        m_dateiDanebenFehler = true;
        LogLine(QStringLiteral("Online: Läufer auf der Strecke nicht neben der Bewerbsdatei gespeichert (%s): %s"),
                {pfad, grund});
    }
    return false;
}

void TZeitOnlineCapture::SaveOnCourse()
{
    CommitAbwarten();
    if (!m_tabelleStand || *m_tabelleStand != StreckenStand()) {
        try {
            TDbTransaction tx(m_u.db);
            WriteOnCourseTable();
            tx.Commit();
            OnCourseCommitted();
        } catch (const std::exception &e) {
            m_tabelleNeu.reset();
            DbError(QStringLiteral("Online.Strecke"), MessageOf(e));
        }
    }
    SaveOnCourseBeside();
}

void TZeitOnlineCapture::TakeOverFromFile()
{
    CommitAbwarten();
    TakeOverRunners();
    SaveOnCourse();
}

void TZeitOnlineCapture::ResumeFromFile()
{
    CommitAbwarten();
    // Each write a commit of its own held the window for seconds on a slow medium: a line settled
    // meanwhile, a runner not back on course, those back.
    // Asked briefly up to the commit; without the transaction the reads wait as any other.
    std::optional<TKurzesWarten> kurz(std::in_place, m_u.db, TickWarteMs);
    std::optional<TDbTransaction> tx;
    try {
        tx.emplace(m_u.db);
    } catch (const std::exception &e) {
        kurz.reset();
        if (DbBelegt(e))
            DateiBelegt(0);
        else
            DbError(QStringLiteral("Online.Strecke"), MessageOf(e));
    }
    const std::vector<int> erledigt = TakeOverLines(tx.has_value());
    const size_t ausDatei = m_pruefliste.size();
    TakeOverRunners();
    if (tx) {
        WriteOnCourseTable();
        try {
            tx->Commit();
            OnCourseCommitted();
        } catch (const std::exception &e) {
            // Nothing of it is in the file: the new lines come with the next tick, the settled go then.
            tx.reset();
            m_tabelleNeu.reset();
            for (size_t i = ausDatei; i < m_pruefliste.size(); ++i)
                m_pruefliste[i].pos = 0;
            m_erledigtOffen.insert(m_erledigtOffen.end(), erledigt.begin(), erledigt.end());
            if (DbBelegt(e))
                DateiBelegt(0);
            else
                DbError(QStringLiteral("Online.Strecke"), MessageOf(e));
        }
    }
    kurz.reset();
    SaveOnCourseBeside();
}

void TZeitOnlineCapture::TakeOverRunners()
{
    TStreckenStand stand;
    try {
        stand = ReadStreckenStand(m_u.db, m_u.disziplin, m_u.durchgang);
    } catch (const std::exception &e) {
        DbError(QStringLiteral("Online.Strecke"), MessageOf(e));
        return;
    }
    m_tabelle = stand.tabelle;
    m_dateiDaneben = stand.ausDateiDaneben;
    if (stand.ausDateiDaneben)
        LogLine(QStringLiteral("Online: Läufer auf der Strecke aus der Datei neben der Bewerbsdatei"));
    const double jetzt = DateTimeNow();
    const double now = Now();
    for (const TStreckenEintrag &e : stand.runners) {
        TLaeufer r;
        r.Id = m_nextId++;
        r.Startnr = e.startnr;
        try {
            TakeParticipant(r);
        } catch (const std::exception &ex) {
            DbError(QStringLiteral("Online.Strecke"), MessageOf(ex));
            continue;
        }
        if (r.Teilnehmer != e.teilnehmer || r.Zeile != e.zeile) {
            // His run was stored or eliminated since, or the number is someone else's now.
            LogLine(QStringLiteral("Online: Startnummer %d nicht wieder auf der Strecke, sein Lauf wurde inzwischen "
                                   "gespeichert"),
                    {e.startnr});
            Hinweis(LoadStrFmt(Msg::PruefenNichtWiederAufStrecke, {e.startnr}));
            continue;
        }
        r.Start = e.zeiten.start;
        r.Zwischen1 = e.zeiten.zwischen1;
        r.Zwischen2 = e.zeiten.zwischen2;
        r.Ziel = e.zeiten.ziel;
        r.ZielAusDatei = false;
        r.PcStart = now - (jetzt - e.pcStart);
        r.LastKind = quint8(e.meldung);
        r.EliminatePending = e.ausscheiden;
        r.NeueStartzeit = e.neuerStart;
        // Nobody listened while he ran: his finish may be in the device only.
        r.Unterbrochen = true;
        LogLine(QStringLiteral("Online: Startnummer %d wieder auf der Strecke, Start %s"),
                {r.Startnr, FormatZeit(r.Start, TZeitGenauigkeit{m_u.timeDecimals}, 0, 0, 2, true)});
        m_runners.push_back(std::move(r));
    }
}

void TZeitOnlineCapture::LinkLost()
{
    CommitAbwarten();
    // A finish already in ended his run before the link went.
    for (TLaeufer &r : m_runners)
        if (r.Ziel == 0)
            r.Unterbrochen = true;
}

// --- what the office should check --------------------------------------------------------------

void TZeitOnlineCapture::Pruefen(const QString &line)
{
    TPruefZeile z;
    z.entscheidung = true;
    z.text = line;
    NeuePruefZeile(std::move(z));
}

void TZeitOnlineCapture::PruefenLauf(const QString &line, int teilnehmer)
{
    TPruefZeile z;
    z.entscheidung = true;
    z.teilnehmer = teilnehmer;
    z.text = line;
    try {
        z.zeile = ZeilenStand(ReadZeit(m_u.db, teilnehmer, m_u.disziplin, m_u.durchgang));
    } catch (const std::exception &e) {
        // Without it the line is only dismissed, never settled by itself.
        z.teilnehmer = 0;
        DbError(QStringLiteral("Online.Pruefen"), MessageOf(e));
    }
    NeuePruefZeile(std::move(z));
}

void TZeitOnlineCapture::ErledigtDurchLauf(int teilnehmer)
{
    const auto seine = [teilnehmer](const TPruefZeile &z) { return z.teilnehmer == teilnehmer && z.pos != 0; };
    if (teilnehmer == 0 || std::none_of(m_pruefliste.begin(), m_pruefliste.end(), seine))
        return;
    try {
        const QString stand = ZeilenStand(ReadZeit(m_u.db, teilnehmer, m_u.disziplin, m_u.durchgang));
        for (auto it = m_pruefliste.begin(); it != m_pruefliste.end();) {
            if (!seine(*it) || it->zeile == stand) {
                ++it;
                continue;
            }
            DeletePruefZeile(m_u.db, m_u.disziplin, m_u.durchgang, it->pos);
            LogLine(QStringLiteral("Online: erledigt, der Lauf wurde gespeichert: %s"), {it->text});
            it = m_pruefliste.erase(it);
            ++m_pruefStand;
        }
    } catch (const std::exception &e) {
        DbError(QStringLiteral("Online.Pruefen"), MessageOf(e)); // the lines stay
    }
}

void TZeitOnlineCapture::Hinweis(const QString &line)
{
    TPruefZeile z;
    z.text = line;
    NeuePruefZeile(std::move(z));
}

void TZeitOnlineCapture::NeuePruefZeile(TPruefZeile z)
{
    for (const TPruefZeile &p : m_pruefliste)
        if (p.entscheidung == z.entscheidung && p.text == z.text)
            return;
    m_pruefliste.push_back(std::move(z));
    ++m_pruefStand;
    SavePruefliste();
}

void TZeitOnlineCapture::SavePruefliste()
{
    // Outside the store tick a line waits briefly for another PC's change, and not at all while
    // the ticks find the file locked; the tick writes it.
    std::optional<TKurzesWarten> kurz;
    if (!DbInTransaction(m_u.db)) {
        if (m_belegtSeit)
            return;
        kurz.emplace(m_u.db, TickWarteMs);
    }
    for (TPruefZeile &z : m_pruefliste) {
        if (z.pos != 0)
            continue;
        try {
            AddPruefZeile(m_u.db, m_u.disziplin, m_u.durchgang, z);
        } catch (const std::exception &e) {
            if (EndetDenTick(e))
                throw; // the tick's transaction rolls back
            if (!DbBelegt(e))
                DbError(QStringLiteral("Online.Pruefen"), MessageOf(e));
            return;
        }
    }
}

QStringList TZeitOnlineCapture::Pruefliste() const
{
    QStringList out;
    for (const TPruefZeile &z : m_pruefliste)
        if (z.entscheidung)
            out << z.text;
    return out;
}

QStringList TZeitOnlineCapture::Hinweise() const
{
    QStringList out;
    for (const TPruefZeile &z : m_pruefliste)
        if (!z.entscheidung)
            out << z.text;
    return out;
}

void TZeitOnlineCapture::TakeOverPruefliste()
{
    CommitAbwarten();
    TakeOverLines(true);
}

std::vector<int> TZeitOnlineCapture::TakeOverLines(bool schreiben)
{
    std::vector<int> erledigt;
    std::vector<TPruefZeile> zeilen;
    try {
        zeilen = ReadPruefliste(m_u.db, m_u.disziplin, m_u.durchgang);
    } catch (const std::exception &e) {
        DbError(QStringLiteral("Online.Pruefen"), MessageOf(e));
        return erledigt;
    }
    for (TPruefZeile &z : zeilen) {
        try {
            if (z.teilnehmer != 0
                && ZeilenStand(ReadZeit(m_u.db, z.teilnehmer, m_u.disziplin, m_u.durchgang)) != z.zeile) {
                if (schreiben)
                    DeletePruefZeile(m_u.db, m_u.disziplin, m_u.durchgang, z.pos);
                else
                    m_erledigtOffen.push_back(z.pos);
                erledigt.push_back(z.pos);
                LogLine(QStringLiteral("Online: erledigt, der Lauf wurde inzwischen geändert: %s"), {z.text});
                continue;
            }
        } catch (const std::exception &e) {
            DbError(QStringLiteral("Online.Pruefen"), MessageOf(e)); // it stays on the list
        }
        m_pruefliste.push_back(std::move(z));
    }
    ++m_pruefStand;
    return erledigt;
}

bool TZeitOnlineCapture::DismissPruefZeile(int pos)
{
    CommitAbwarten();
    const auto it =
        std::find_if(m_pruefliste.begin(), m_pruefliste.end(), [pos](const TPruefZeile &z) { return z.pos == pos; });
    if (pos == 0 || it == m_pruefliste.end())
        return false;
    try {
        TKurzesWarten kurz(m_u.db, TickWarteMs);
        DeletePruefZeile(m_u.db, m_u.disziplin, m_u.durchgang, pos);
    } catch (const std::exception &e) {
        if (!DbBelegt(e)) {
            DbError(QStringLiteral("Online.Pruefen"), MessageOf(e));
            return false;
        }
        // Another program holds the file: the line goes from it with the next tick.
        m_erledigtOffen.push_back(pos);
    }
    LogLine(QStringLiteral("Online: erledigt: %s"), {it->text});
    m_pruefliste.erase(it);
    ++m_pruefStand;
    return true;
}

void TZeitOnlineCapture::NachUnterbrechungAusgeschieden(int startnr, int teilnehmer)
{
    PruefenLauf(LoadStrFmt(Msg::PruefenNachUnterbrechung, {startnr}), teilnehmer);
    if (std::find(m_nachUnterbrechung.begin(), m_nachUnterbrechung.end(), startnr) == m_nachUnterbrechung.end())
        m_nachUnterbrechung.push_back(startnr);
    AddMessage(LoadStrFmt(Msg::NachUnterbrechungAusgeschieden, {Nummern(m_nachUnterbrechung)}),
               QStringLiteral("Unterbrechung"));
}

void TZeitOnlineCapture::ZwischenzeitVerloren(const TLaeufer &runner)
{
    if (!m_u.zwischenzeiten || !runner.Unterbrochen)
        return;
    const int fehlt = runner.Zwischen1 == 0 ? 1 : runner.Zwischen2 == 0 && m_zwischen2Gesehen ? 2 : 0;
    if (fehlt == 0)
        return;
    LogLine(QStringLiteral("Online: Startnummer %d ohne Zwischenzeit %d gespeichert, Verbindung während des Laufs "
                           "unterbrochen"),
            {runner.Startnr, fehlt});
    PruefenLauf(LoadStrFmt(Msg::PruefenZwischenzeitVerloren, {runner.Startnr, fehlt, LaufText(runner)}),
                runner.Teilnehmer);
}

std::optional<TLaufZeiten> TZeitOnlineCapture::TakeOffCourse(int startnr)
{
    CommitAbwarten();
    const TLaeufer *r = Find(startnr);
    if (!r)
        return std::nullopt;
    const TLaufZeiten z = r->Zeiten();
    RemoveById(r->Id, true);
    return z;
}

void TZeitOnlineCapture::RequestReload()
{
    if (m_nachCommit) {
        m_nachCommit->reload = true;
        return;
    }
    if (m_u.requests)
        emit m_u.requests->runsChanged();
}
