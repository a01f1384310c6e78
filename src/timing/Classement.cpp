/*
 * Turns records sent from a timing device's memory into stored run or split times. Add matches a
 * record to a participant by start number and keeps it in m_eintraege, with the user's refusals in
 * m_nein at the same index. Plane then gives the rows a reason and a value, run by run, without
 * writing; Pruefe shows that plan and Speichern acts on it. Speichern plans once with open
 * questions, asks the user, plans again with the answers, writes in one database change and
 * finally takes the finished rows off the list. The two opening checks are independent of the list
 * and answer with a message text, empty when reception may go on.
 */
#include "timing/Classement.h"

#include "core/Bewerbsart.h"
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ErrorText.h"
#include "core/ResourceStrings.h"
#include "core/TimeUtils.h"
#include "platform/UserDialogs.h"
#include "timing/Startliste.h"
#include "timing/TimingStore.h"
#include "timing/devices/DeviceRegistry.h"

#include <QSqlQuery>

#include <cmath>
#include <optional>
#include <map>
#include <set>

namespace {

// Two stored times closer than this (a day fraction, half a thousandth of a second) are the same.
constexpr double GleicheZeit = 0.0005 / 86400.0;

int Zaehle(const QSqlDatabase &db, const QString &sql) { return VarToIntNull(DbScalar(db, sql)); }

bool IstZwischenzeit(TClassementTyp typ) { return typ != TClassementTyp::Laufzeit; }

// The value a save would write: the run time as the store cuts it, or the received split time.
std::optional<double> Wert(const TClassementSatz &s, TClassementTyp typ, int timeDecimals)
{
    // Times are fractions of a day, so 1.0 would be 24 hours and is refused like zero or a
    // negative time. The finite test is needed for NaN, which would slip through both comparisons.
    if (!std::isfinite(s.Time) || s.Time <= 0 || s.Time >= 1.0)
        return std::nullopt;
    // A split stays uncut here; PlaneGespeichertes later adds the start time of the stored row to
    // it.
    if (IstZwischenzeit(typ))
        return s.Time;
    // With 0 as the start, the net time is the received time itself, cut to timeDecimals.
    // Comparing this value with the stored one lets a record sent a second time be recognised.
    return ZeitNetto(0, s.Time, timeDecimals);
}

QString Startnummern(const std::vector<TClassementSatz> &saetze, const std::vector<int> &rows)
{
    // The set sorts the numbers and drops repeats, so a runner with two records is named once.
    std::set<int> nummern;
    for (int i : rows)
        nummern.insert(saetze[size_t(i)].StartNr);
    QStringList out;
    for (int n : nummern) {
        // Keeps the question short: 12 different numbers are listed in full, a 13th is replaced by
        // the ellipsis and ends the list.
        if (out.size() == 12) {
            out << QStringLiteral("…");
            break;
        }
        out << QString::number(n);
    }
    return out.join(QStringLiteral(", "));
}

// A memory of several runs ends with the run chosen ("Auto": it begins with run 1). Where the
// chosen run leaves no room for the memory's earlier runs, its records are the office's decision.
void ImGewaehltenLauf(TClassementSatz &satz, int durchgang)
{
    // Records whose run was not counted from the memory, and the choice "Auto" (0), are left as
    // they are.
    if (satz.Lauf != TSpeicherLauf::Gezaehlt || durchgang <= 0)
        return;
    // The larger value is taken so that a record's own run is never above the number of runs
    // counted. With 2 runs in the memory and run 3 chosen, the shift is 3 - 2 = 1: run 1 becomes 2
    // and run 2 becomes 3. With run 1 chosen there is no room for the first of the two, and both
    // records become Unklar.
    const int laeufe = std::max(satz.LaeufeImSpeicher, satz.Run);
    if (laeufe <= durchgang) {
        satz.Run += durchgang - laeufe;
    } else {
        // Run 0 matches no run of the planning loop, and Unklar is tested before the run number in
        // PlaneSaetze, so the row is shown as MehrereLaeufe.
        satz.Run = 0;
        satz.Lauf = TSpeicherLauf::Unklar;
    }
}

} // namespace

QString ClassementGrundText(TClassementGrund g)
{
    // There is no default branch, so a compiler can warn when a new reason has no text.
    // Speicherbar gives an empty text, which leaves the note column and the tooltip blank.
    switch (g) {
    case TClassementGrund::Speicherbar: return {};
    case TClassementGrund::Gespeichert: return LoadStr(Msg::ClassementGespeichert);
    case TClassementGrund::Unbekannt: return LoadStr(Msg::ClassementUnbekannt);
    case TClassementGrund::OhneDurchgang: return LoadStr(Msg::ClassementOhneDurchgang);
    case TClassementGrund::OhneZeit: return LoadStr(Msg::ClassementOhneZeit);
    case TClassementGrund::OhneStartberechtigung: return LoadStr(Msg::ClassementOhneStartberechtigung);
    case TClassementGrund::Zwischenzeit: return LoadStr(Msg::ClassementZwischenzeit);
    case TClassementGrund::OhneLaufzeit: return LoadStr(Msg::ClassementOhneLaufzeit);
    case TClassementGrund::Konflikt: return LoadStr(Msg::ClassementKonflikt);
    case TClassementGrund::Vorhanden: return LoadStr(Msg::ClassementVorhanden);
    case TClassementGrund::Doppelt: return LoadStr(Msg::ClassementDoppelt);
    case TClassementGrund::Unlesbar: return LoadStr(Msg::ClassementUnlesbar);
    case TClassementGrund::OhneStart: return LoadStr(Msg::ClassementOhneStart);
    case TClassementGrund::MehrereLaeufe: return LoadStr(Msg::ClassementMehrereLaeufe);
    }
    return {};
}

QString ClassementOeffnungsFehler(const TClassementKontext &k)
{
    // The active flag and the start number have their own columns for each discipline; the slot
    // picks the pair that belongs together.
    const size_t d = DisziplinSlot(k.disziplin);
    const QString aktiv = AktivColumns[d] + QStringLiteral(" <> 0");
    // Active participants without a start number block the reception, as their records could not
    // be matched. With nobody active this count is 0 as well, which is why the second query is
    // needed.
    if (Zaehle(k.db,
               QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE ") + aktiv + QStringLiteral(" AND ")
                   + StartnrColumns[d] + QStringLiteral(" IS NULL"))
        > 0)
        return LoadStr(Msg::StartnummernvergabeNichtKomplett);
    if (Zaehle(k.db, QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE ") + aktiv) == 0)
        return LoadStr(Msg::KeineAktivenTeilnehmer);
    return {};
}

QString ClassementGeraeteFehler(const TDeviceTypeList &types, const QString &deviceName, const TComProtType *&type)
{
    // The output is written in every case: null for an unknown name, but the found class even when
    // the next check refuses it. Callers must go by the returned text, not by the pointer.
    type = FindDeviceType(types, deviceName);
    if (!type)
        return LoadStr(Msg::KeinZeitmessgeraet);
    if (!type->Capabilities().SupportsClassement || !type->HasDriver())
        return LoadStr(Msg::KeinClassementEmpfang);
    return {};
}

TClassementListe::TClassementListe(TClassementKontext k) : m_k(std::move(k)) { }

// Settles the record's run first, then its participant, then appends it. The run must be final
// here because later steps read it from the list: a change of the run in the dialog affects
// records still to come, not those already listed.
bool TClassementListe::Add(TClassementSatz satz, int durchgang)
{
    ImGewaehltenLauf(satz, durchgang);
    // A run counted in the device's memory is the record's own; one the discipline does not have
    // is listed as refused rather than dropped.
    const bool eigenerLauf = satz.Lauf != TSpeicherLauf::Geraet;
    // Overwrites the run of a Geraet record only. A counted run has just been shifted by
    // ImGewaehltenLauf, and setting it here would put all runs of the memory into the chosen one.
    if (durchgang > 0 && !eigenerLauf)
        satz.Run = durchgang;
    // Run 0 passes and is listed as OhneDurchgang. In a discipline of 2 runs, run 3 from a Geraet
    // record is dropped, while a counted run 3 stays visible with its reason.
    if (satz.Run < 0 || (satz.Run > m_k.durchgaenge && !eigenerLauf))
        return false;

    if (!satz.Unlesbar.isEmpty()) {
        // Nothing of it can be trusted: listed with its text, never matched.
        satz.ParticipantId = 0;
        // The text takes the name's place, where Zeile shows it. The empty participant id alone
        // would make the row look like an unknown start number, so PlaneSaetze tests Unlesbar
        // first.
        satz.Name = satz.Unlesbar;
        satz.ClubOrNation.clear();
        m_eintraege.push_back(std::move(satz));
        // m_nein must grow and shrink together with m_eintraege, as the two are read by the same
        // index.
        m_nein.push_back(0);
        return true;
    }
    // Among all participants of the discipline; one taking part wins over one who does not.
    const size_t d = DisziplinSlot(m_k.disziplin);
    // Both statements return five columns in the same order, with team or club last, so the
    // reading below needs no distinction. Column names cannot be bound and are spliced in from the
    // fixed arrays; the start number is bound.
    const QString sql = m_k.mannschaftStattVerein
        ? QStringLiteral("SELECT t.id, t.nachname, t.vorname, t.nation, m.mname FROM tblTeilnehmer AS t "
                         "LEFT OUTER JOIN tblMannschaft AS m ON t.mannschaft=m.id WHERE t.")
            + StartnrColumns[d] + QStringLiteral(" = ? ORDER BY (t.") + AktivColumns[d]
            + QStringLiteral(" <> 0) DESC, t.id")
        : QStringLiteral("SELECT id, nachname, vorname, nation, verein FROM tblTeilnehmer WHERE ") + StartnrColumns[d]
            + QStringLiteral(" = ? ORDER BY (") + AktivColumns[d] + QStringLiteral(" <> 0) DESC, id");
    QSqlQuery q = DbExec(m_k.db, sql, {satz.StartNr});
    // Only the first row is read, so the ORDER BY decides between participants with the same
    // number: active ones first, then the lowest id.
    if (DbNext(q)) {
        satz.ParticipantId = VarToIntNull(q.value(0));
        satz.Name = VarToStrNull(q.value(1)) + QStringLiteral(", ") + VarToStrNull(q.value(2));
        // FIS competitions show the nation (3) even when teams replace clubs; others show the team
        // or club (4).
        satz.ClubOrNation = VarToStrNull(q.value(!IsFISArt(m_k.typ) ? 4 : 3));
    } else {
        // Id 0 marks the row as unmatched, and PlaneSaetze turns it into Unbekannt. The row is
        // kept so that the user sees the number that was received.
        satz.ParticipantId = 0;
        satz.Name = QStringLiteral("???");
        satz.ClubOrNation.clear();
    }
    m_eintraege.push_back(std::move(satz));
    m_nein.push_back(0);
    return true;
}

// A row outside the list is ignored. Both vectors lose the same index; otherwise the refusals
// would move on to other records.
void TClassementListe::Remove(int row)
{
    if (row >= 0 && row < Count()) {
        m_eintraege.erase(m_eintraege.begin() + row);
        m_nein.erase(m_nein.begin() + row);
    }
}

// Returns six texts in the order of the dialog's first six columns. The note column is not among
// them, since the reason belongs to a plan and not to the record.
QStringList TClassementListe::Zeile(int row) const
{
    const TClassementSatz &s = At(row);
    if (!s.Unlesbar.isEmpty())
        return {QStringLiteral("    ---"), QString(), s.Name, QString(), QString(), QString()};
    QString zeit = s.Time > 0 ? FormatZeit(s.Time, TZeitGenauigkeit{m_k.timeDecimals}, 0, 0, m_k.decimals) : QString();
    // The prefix tells the two split channels apart: a record on Zwischenzeit1 begins with "ZZ1 ",
    // also when its time is empty.
    if (s.Channel == TZeitmeldung::Zwischenzeit1 || s.Channel == TZeitmeldung::Zwischenzeit2)
        zeit = QStringLiteral("ZZ%1 ").arg(s.Channel == TZeitmeldung::Zwischenzeit1 ? 1 : 2) + zeit;
    return {s.Sequence < 1 ? QStringLiteral("    ---") : FormatZahl(s.Sequence) + QLatin1Char('.'),
            QString::number(s.StartNr),
            s.Name,
            s.ClubOrNation,
            QString::number(s.Run),
            zeit};
}

// Three vectors of the same length as the list, one entry per row. They are tied to the list by
// index, so a plan no longer fits once rows were added or removed.
struct TClassementListe::TPlan {
    std::vector<TClassementGrund> grund;
    std::vector<double> wert;   // what is written, for rows to store
    std::vector<int> vertreter; // a Doppelt row: the row it goes with
};

// What the planning of one run hands to the next: who takes part, and what this save writes for
// earlier runs, run -> participant -> row.
struct TClassementListe::TLaufPlanung {
    TStartlisteParameter p;
    // Empty until the first run with storable records needs it, then reused for later runs, so
    // that one planning reads the participants once.
    std::optional<TStartlisteList> teilnehmer;
    std::map<int, std::map<int, TZeitRow>> geschrieben;
};

// A No given earlier for this record outweighs the answer of the current save. Without a stored No
// the save's answer counts, which is Offen during the first planning.
TClassementListe::TAntwort TClassementListe::Ersetzen(size_t i, const TFragen &f) const
{
    return (m_nein[i] & NeinBit(f.typ)) ? TAntwort::Nein : f.ueberschreiben;
}

// Works like Ersetzen, but its bit does not depend on the type: bits 0 to 2 belong to the three
// save types, bit 3 to this question.
TClassementListe::TAntwort TClassementListe::AlsLaufzeit(size_t i, const TFragen &f) const
{
    return (m_nein[i] & NeinOhneStart) ? TAntwort::Nein : f.ohneStart;
}

// The first step sorts out what can be seen from the record alone; the others narrow down one run
// after the other. They depend on their order: duplicates are compared among runners who may
// start, and the stored result is read for the one row that is left. Reading errors leave this
// method as exceptions, before anything was changed.
TClassementListe::TPlan TClassementListe::Plane(TClassementTyp typ, TAntwort ueberschreiben, TAntwort ohneStart) const
{
    const TFragen fragen{typ, ueberschreiben, ohneStart};
    TPlan plan = PlaneSaetze(typ);
    TLaufPlanung laeufe;
    for (int run = 1; run <= m_k.durchgaenge; ++run) {
        const std::vector<size_t> rows = SpeicherbareDesLaufs(plan, run);
        if (rows.empty())
            continue;
        PlaneStartberechtigung(plan, rows, run, laeufe);
        PlaneEinenLaeufer(plan, rows);
        PlaneGespeichertes(plan, rows, fragen);
        // Splits are not noted, as the eligibility of later runs is worked out from run results.
        if (!IstZwischenzeit(typ))
            MerkeGeschriebenes(plan, rows, run, fragen, laeufe);
    }
    return plan;
}

TClassementListe::TPlan TClassementListe::PlaneSaetze(TClassementTyp typ) const
{
    const size_t n = m_eintraege.size();
    TPlan plan;
    plan.grund.assign(n, TClassementGrund::Speicherbar);
    plan.wert.assign(n, 0);
    plan.vertreter.assign(n, -1);
    // For Laufzeit this yields the second split channel, which has no effect: the test below
    // refuses any channel but the finish for that type before it looks at this value.
    const int zwKanal =
        typ == TClassementTyp::Zwischenzeit1 ? TZeitmeldung::Zwischenzeit1 : TZeitmeldung::Zwischenzeit2;
    for (size_t i = 0; i < n; ++i) {
        const TClassementSatz &s = m_eintraege[i];
        // The first reason that fits wins, and the order matters: an unreadable record also has
        // participant 0, an unclear one has run 0. A finish record passes for all three types, so
        // a time taken at the finish can be saved as a split; a split record passes for its own
        // split only.
        TClassementGrund &g = plan.grund[i];
        if (!s.Unlesbar.isEmpty())
            g = TClassementGrund::Unlesbar;
        else if (s.Lauf == TSpeicherLauf::Unklar)
            g = TClassementGrund::MehrereLaeufe;
        else if (s.ParticipantId == 0)
            g = TClassementGrund::Unbekannt;
        else if (s.Run < 1 || s.Run > m_k.durchgaenge)
            g = TClassementGrund::OhneDurchgang;
        else if (s.Channel != TZeitmeldung::Ziel && (!IstZwischenzeit(typ) || s.Channel != zwKanal))
            g = TClassementGrund::Zwischenzeit;
        else if (const auto w = Wert(s, typ, m_k.timeDecimals))
            plan.wert[i] = *w;
        else
            g = TClassementGrund::OhneZeit;
    }
    return plan;
}

// The result is a snapshot. Later steps change the reasons of these rows, so those that work on
// storable rows test the reason again.
std::vector<size_t> TClassementListe::SpeicherbareDesLaufs(const TPlan &plan, int run) const
{
    std::vector<size_t> rows;
    for (size_t i = 0; i < m_eintraege.size(); ++i)
        if (plan.grund[i] == TClassementGrund::Speicherbar && m_eintraege[i].Run == run)
            rows.push_back(i);
    return rows;
}

void TClassementListe::PlaneStartberechtigung(TPlan &plan, const std::vector<size_t> &rows, int run,
                                              TLaufPlanung &laeufe) const
{
    // Who starts in the run: the start list's rules over what is stored, with what this save
    // writes for earlier runs in place of it.
    TStartlisteParameter &p = laeufe.p;
    // The competition's values and the participants stay the same for all runs of one planning;
    // only p.durchgang changes below.
    if (!laeufe.teilnehmer) {
        p.typ = m_k.typ;
        p.disziplin = m_k.disziplin;
        p.durchgaenge = m_k.durchgaenge;
        p.vereinAktiv = m_k.vereinAktiv;
        p.supercombi = m_k.supercombi;
        laeufe.teilnehmer = ReadStartlisteTeilnehmer(m_k.db, p);
    }
    p.durchgang = run;
    std::map<int, std::map<int, TZeitRow>> frueher; // participant -> run -> row
    // For run 3 this collects runs 1 and 2. The stored row goes in first and is then replaced by
    // what this save would write, so a time received for run 1 can already admit the runner to run
    // 2.
    for (int lauf = 1; lauf < run; ++lauf) {
        for (TZeitRow &r : ReadZeiten(m_k.db, m_k.disziplin, lauf))
            frueher[r.teilnehmer][lauf] = std::move(r);
        for (const auto &[id, r] : laeufe.geschrieben[lauf])
            frueher[id][lauf] = r;
    }
    std::set<int> startet;
    // A participant without earlier rows is tested with an empty list, as everyone is in run 1.
    // The inner map hands over the rows in the order of their runs.
    for (const TStartlistePerson &e : *laeufe.teilnehmer) {
        std::vector<TZeitRow> fruehere;
        if (const auto it = frueher.find(e.id); it != frueher.end())
            for (const auto &[lauf, r] : it->second)
                fruehere.push_back(r);
        if (Startberechtigt(fruehere, p))
            startet.insert(e.id);
    }
    for (size_t i : rows)
        if (!startet.count(m_eintraege[i].ParticipantId))
            plan.grund[i] = TClassementGrund::OhneStartberechtigung;
}

void TClassementListe::PlaneEinenLaeufer(TPlan &plan, const std::vector<size_t> &rows) const
{
    // One runner, one run: the same time twice is stored once, different times are the user's
    // choice.
    std::map<int, std::vector<size_t>> gruppen;
    for (size_t i : rows)
        if (plan.grund[i] == TClassementGrund::Speicherbar)
            gruppen[m_eintraege[i].ParticipantId].push_back(i);
    for (const auto &[id, same] : gruppen) {
        if (same.size() < 2)
            continue;
        // The latest record stands for the group. It is not marked Doppelt itself, so following
        // vertreter takes one step and cannot go in circles.
        const size_t last = same.back();
        bool gleich = true;
        // Compares with the last value and not for equality, since the times are floating point.
        // 60.00 s and 60.01 s differ by 0.01 s, far above the tolerance of 0.0005 s, and make all
        // records of the runner conflicts, including those that agree with each other.
        for (size_t i : same)
            gleich = gleich && std::abs(plan.wert[i] - plan.wert[last]) < GleicheZeit;
        for (size_t i : same) {
            if (!gleich) {
                plan.grund[i] = TClassementGrund::Konflikt;
            } else if (i != last) {
                plan.grund[i] = TClassementGrund::Doppelt;
                plan.vertreter[i] = int(last);
            }
        }
    }
}

// Reads the stored row of the run for the rows still storable. An equal value needs no writing, a
// different one needs the user's consent, and a split needs an existing row because it is added to
// it.
void TClassementListe::PlaneGespeichertes(TPlan &plan, const std::vector<size_t> &rows, const TFragen &fragen) const
{
    const TClassementTyp typ = fragen.typ;
    for (size_t i : rows) {
        if (plan.grund[i] != TClassementGrund::Speicherbar)
            continue;
        const TClassementSatz &s = m_eintraege[i];
        const std::optional<TZeitRow> row = ReadZeit(m_k.db, s.ParticipantId, m_k.disziplin, s.Run);
        TClassementGrund &g = plan.grund[i];
        if (!IstZwischenzeit(typ)) {
            // A row with ErgKeinErgebnis and a net time of 0 counts as empty and is filled without
            // a question. Other rows, such as one with a different result code, count as a result
            // even without a time.
            if (row && !(row->ergcode == ErgKeinErgebnis && row->netto == 0)) {
                const bool gleich = row->ergcode == ErgGueltig && std::abs(row->netto - plan.wert[i]) < GleicheZeit;
                if (gleich)
                    g = TClassementGrund::Gespeichert;
                else if (Ersetzen(i, fragen) != TAntwort::Ja)
                    g = TClassementGrund::Vorhanden;
            }
        } else if (!row) {
            g = TClassementGrund::OhneLaufzeit;
        } else {
            // The received split time counts from the start of the row.
            plan.wert[i] = row->start + s.Time;
            // Splits are compared as times counted from the same zero as the row's start: start
            // 10:00:00 and a received 0:30 give 10:00:30. A stored 0 means that there is no split
            // yet, so nothing would be overwritten.
            const double vorher = typ == TClassementTyp::Zwischenzeit1 ? row->zwischen1 : row->zwischen2;
            if (vorher != 0 && std::abs(vorher - plan.wert[i]) < GleicheZeit)
                g = TClassementGrund::Gespeichert;
            else if (vorher != 0 && Ersetzen(i, fragen) != TAntwort::Ja)
                g = TClassementGrund::Vorhanden;
        }
        // The device's finish without its start: a run time only if the office says so.
        if (g == TClassementGrund::Speicherbar && s.ZielOhneStart > 0 && AlsLaufzeit(i, fragen) != TAntwort::Ja)
            g = TClassementGrund::OhneStart;
    }
}

void TClassementListe::MerkeGeschriebenes(const TPlan &plan, const std::vector<size_t> &rows, int run,
                                          const TFragen &fragen, TLaufPlanung &laeufe) const
{
    // An open question counts as Yes, so the first planning shows later runs as they would be
    // after consent. If the user then says No, the second planning falls back on the stored row.
    const auto offenOderJa = [](TAntwort a) { return a != TAntwort::Nein; };
    for (size_t i : rows) {
        const TClassementGrund g = plan.grund[i];
        const bool schreibt = g == TClassementGrund::Speicherbar
            || (g == TClassementGrund::Vorhanden && offenOderJa(Ersetzen(i, fragen)))
            || (g == TClassementGrund::OhneStart && offenOderJa(AlsLaufzeit(i, fragen)));
        if (!schreibt)
            continue;
        // Holds just the fields known here and lives in memory only; PlaneStartberechtigung uses
        // it in place of the stored row of this runner and run.
        TZeitRow r;
        r.teilnehmer = m_eintraege[i].ParticipantId;
        r.disziplin = m_k.disziplin;
        r.durchgang = run;
        r.ergcode = ErgGueltig;
        r.netto = plan.wert[i];
        laeufe.geschrieben[run][r.teilnehmer] = r;
    }
}

// Both questions stay open, so the list shows Vorhanden and OhneStart where a save would ask.
std::vector<TClassementGrund> TClassementListe::Pruefe(TClassementTyp typ) const
{
    TPlan plan = Plane(typ, TAntwort::Offen, TAntwort::Offen);
    // A duplicate whose later record is already stored has nothing left to wait for and is shown
    // with the same reason.
    for (size_t i = 0; i < plan.grund.size(); ++i)
        if (plan.vertreter[i] >= 0 && plan.grund[size_t(plan.vertreter[i])] == TClassementGrund::Gespeichert)
            plan.grund[i] = TClassementGrund::Gespeichert;
    return plan.grund;
}

TClassementErgebnis TClassementListe::Speichern(TClassementTyp typ, const QString &boxName)
{
    static const QString Tag = QStringLiteral("Classement.SaveData");
    // A split cannot be saved in a competition that does not record splits; this ends before any
    // reading or question.
    if (typ != TClassementTyp::Laufzeit && !m_k.zwischenzeiten)
        return TClassementErgebnis::Nichts;
    TPlan plan;
    std::vector<int> vorhanden, ohneStart, konflikte;
    try {
        plan = Plane(typ, TAntwort::Offen, TAntwort::Offen);
    } catch (const std::exception &e) {
        ReportDbError(Tag, MessageOf(e), DbErrorStyle::Report, boxName);
        return TClassementErgebnis::Fehler;
    }
    const size_t n = m_eintraege.size();
    for (size_t i = 0; i < n; ++i) {
        // Records refused in an earlier save are not counted in the question. They still keep
        // their reason in the plan and stay unwritten.
        if (plan.grund[i] == TClassementGrund::Vorhanden && !(m_nein[i] & NeinBit(typ)))
            vorhanden.push_back(int(i));
        else if (plan.grund[i] == TClassementGrund::OhneStart && !(m_nein[i] & NeinOhneStart))
            ohneStart.push_back(int(i));
    }
    const auto frage = [](const QString &text) {
        return UserDialogs::message(text, UserDialogs::Icon::Question,
                                    UserDialogs::Yes | UserDialogs::No | UserDialogs::Cancel, UserDialogs::No);
    };
    // No is the starting value, so a question that was not needed gives no consent in the second
    // planning either.
    TAntwort ueberschreiben = TAntwort::Nein, alsLaufzeit = TAntwort::Nein;
    if (!vorhanden.empty()) {
        const QString was =
            LoadStr(IstZwischenzeit(typ) ? Msg::ClassementEineZwischenzeit : Msg::ClassementEinErgebnis);
        const int a = frage(
            LoadStrFmt(Msg::ClassementErsetzen, {int(vorhanden.size()), was, Startnummern(m_eintraege, vorhanden)}));
        // Leaves before the write and before any refusal is noted, so a cancelled save will ask
        // the same again.
        if (a == UserDialogs::Cancel)
            return TClassementErgebnis::Abgebrochen;
        ueberschreiben = a == UserDialogs::Yes ? TAntwort::Ja : TAntwort::Nein;
    }
    if (!ohneStart.empty()) {
        const int a = frage(LoadStrFmt(Msg::ClassementZielzeitAlsLaufzeit,
                                       {int(ohneStart.size()), Startnummern(m_eintraege, ohneStart)}));
        if (a == UserDialogs::Cancel)
            return TClassementErgebnis::Abgebrochen;
        alsLaufzeit = a == UserDialogs::Yes ? TAntwort::Ja : TAntwort::Nein;
    }
    // The answers decide what earlier runs write, and so who starts in later ones.
    if (!vorhanden.empty() || !ohneStart.empty()) {
        // Reads the database again with the answers filled in. A No for run 1 can take a runner
        // out of run 2, whose record is then left with OhneStartberechtigung and not written.
        try {
            plan = Plane(typ, ueberschreiben, alsLaufzeit);
        } catch (const std::exception &e) {
            ReportDbError(Tag, MessageOf(e), DbErrorStyle::Report, boxName);
            return TClassementErgebnis::Fehler;
        }
    }
    for (size_t i = 0; i < n; ++i)
        if (plan.grund[i] == TClassementGrund::Konflikt)
            konflikte.push_back(int(i));

    std::vector<size_t> schreiben;
    for (size_t i = 0; i < n; ++i)
        if (plan.grund[i] == TClassementGrund::Speicherbar)
            schreiben.push_back(i);
    // Decides which rows may leave the list. A duplicate goes only with its representative: if
    // that one stays as Vorhanden, both stay.
    const auto erledigt = [&plan](size_t i) {
        const TClassementGrund g = plan.grund[i];
        if (g == TClassementGrund::Doppelt) {
            const TClassementGrund v = plan.grund[size_t(plan.vertreter[i])];
            return v == TClassementGrund::Speicherbar || v == TClassementGrund::Gespeichert;
        }
        return g == TClassementGrund::Speicherbar || g == TClassementGrund::Gespeichert;
    };

    bool ok = true;
    if (!schreiben.empty()) {
        DbChangeOptions o;
        o.style = DbErrorStyle::Report;
        o.boxName = boxName;
        // The whole loop is one change, so a failure in any row undoes those before it. The list
        // is touched only after success.
        ok = RunDbChange(
            m_k.db, Tag,
            [&] {
                const int zw = typ == TClassementTyp::Zwischenzeit1 ? 1 : 2;
                for (size_t i : schreiben) {
                    const TClassementSatz &s = m_eintraege[i];
                    if (!IstZwischenzeit(typ)) {
                        // Hands over the received time with timeDecimals and leaves the cutting to
                        // the store; the value in the plan served for the comparison.
                        TimingStoreRow(m_k.db, s.ParticipantId, m_k.disziplin, s.Run, {0, 0, 0, s.Time},
                                       m_k.timeDecimals);
                        continue;
                    }
                    // Here the planned value is needed, because it already contains the start of
                    // the stored row.
                    StoreZwischenzeit(m_k.db, s.ParticipantId, m_k.disziplin, s.Run, zw, plan.wert[i]);
                }
            },
            o);
    }
    if (!ok)
        return TClassementErgebnis::Fehler;
    // A No holds for those records: kept with their reasons, not asked again.
    if (ueberschreiben == TAntwort::Nein)
        for (int i : vorhanden)
            m_nein[size_t(i)] |= NeinBit(typ);
    // The collected rows are empty when the question was not asked, so the starting value No marks
    // nothing. The refusals must be noted before rows are erased, while the indices still fit.
    if (alsLaufzeit == TAntwort::Nein)
        for (int i : ohneStart)
            m_nein[size_t(i)] |= NeinOhneStart;

    // Built before the erasing for the same reason: konflikte holds indices into the full list.
    const QString konfliktNummern = Startnummern(m_eintraege, konflikte);
    bool weg = false;
    // Runs backwards so that the plan's indices stay valid. With rows 1 and 3 finished, 3 goes
    // first and row 1 is still in its place; forwards, the second index would hit the wrong
    // record.
    for (size_t i = n; i-- > 0;)
        if (erledigt(i)) {
            m_eintraege.erase(m_eintraege.begin() + qsizetype(i));
            m_nein.erase(m_nein.begin() + qsizetype(i));
            weg = true;
        }
    if (!konflikte.empty())
        UserDialogs::showInfo(LoadStrFmt(Msg::ClassementVerschiedeneZeiten, {konfliktNummern}));
    // Gespeichert also covers a save that wrote nothing but removed rows whose times were stored
    // already.
    return weg ? TClassementErgebnis::Gespeichert : TClassementErgebnis::Nichts;
}
