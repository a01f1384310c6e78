/*
 * Answers a scoreboard's questions about a start number: the name, the running time and the finish
 * of a run, plus whether time capture is open. The two database lookups turn a database error into
 * an empty answer and a log line. ZielanzQuelleDerErfassung wraps them in callbacks that ask for
 * context and frame anew at each call, so no frame pointer is kept between calls. The hook passes
 * running-time changes on to the global driver while driver and settings allow it.
 */
#include "timing/ZielanzQuelle.h"

#include "core/Bewerbsart.h"
#include "core/BewerbUnit.h"
#include "core/BefehlsKontext.h"
#include "core/DM1Unit.h"
#include "core/ErrorText.h"
#include "core/LogFile.h"
#include "core/Settings.h"
#include "core/TimeUtils.h"
#include "timing/ZeiterfassungRangliste.h"
#include "timing/Zeiterfassung.h"

#include <QSqlQuery>

#include <algorithm>

namespace {

// Guards the index into AktivColumns and StartnrColumns, whose entries go into the SQL text; -1
// and DisziplinCount are both refused.
bool ValidDisziplin(int d) { return d >= 0 && d < int(DisziplinCount); }

// Gives -1 for whatever is not a positive whole number, and both lookups refuse that before they
// query. " 12 " gives 12; "0", "12a" and an empty text give -1.
int StartnrOf(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n > 0 ? n : -1;
}

} // namespace

QString ZielanzName(const QSqlDatabase &db, int disziplin, int startnr)
{
    if (!ValidDisziplin(disziplin) || startnr <= 0)
        return {};
    try {
        // Column names cannot be bound, so they come from the fixed tables by the checked index;
        // the start number is bound.
        QSqlQuery q = DbExec(db,
                             QStringLiteral("SELECT nachname, vorname FROM tblTeilnehmer WHERE %1 AND (%2 = ?)")
                                 .arg(AktivColumns[size_t(disziplin)], StartnrColumns[size_t(disziplin)]),
                             {startnr});
        if (!DbNext(q))
            return {};
        return q.value(0).toString() + u' ' + q.value(1).toString();
    } catch (const std::exception &e) {
        LogLine(QStringLiteral("Zielanz.LookupName: %s"), {MessageOf(e)});
        return {};
    }
}

// Needs a stored row for exactly this run: the join finds nothing for a participant who has only
// earlier runs, and the answer is then none.
std::optional<TZielMeldung> ZielanzFinishAusDb(const QSqlDatabase &db, const TZielanzFinishFrage &f, int startnr)
{
    if (!ValidDisziplin(f.disziplin) || startnr <= 0)
        return std::nullopt;
    try {
        const QVariant d = f.disziplin;
        const QVariant r = f.durchgang;
        // The eight placeholders are filled by position: three for the sum, two for the highest
        // code, two for the join, the start number last. A change to one part of the text must
        // move its values too.
        QSqlQuery q =
            DbExec(db,
                   QStringLiteral("SELECT z.netto, "
                                  "(SELECT SUM(netto) FROM tblZeit WHERE teilnehmer = t.id AND disziplin = ? "
                                  "AND durchgang <= ? AND ergcode = ?) AS total, "
                                  "(SELECT MAX(ergcode) FROM tblZeit WHERE teilnehmer = t.id AND disziplin = ? "
                                  "AND durchgang <= ?) AS ergcode "
                                  "FROM tblTeilnehmer AS t JOIN tblZeit AS z ON z.teilnehmer = t.id "
                                  "AND z.disziplin = ? AND z.durchgang = ? WHERE t.%1 = ?")
                       .arg(StartnrColumns[size_t(f.disziplin)]),
                   {d, r, int(ErgGueltig), d, r, d, r, startnr});
        if (!DbNext(q))
            return std::nullopt;
        const double netto = q.value(0).toDouble();
        // Without a valid run the SUM is NULL and reads as 0, which the test for a positive total
        // below turns away.
        const double total = q.value(1).toDouble();
        const int ergcode = q.value(2).toInt();
        const bool bestRun = IsBesterDGArt(f.typ);
        // The highest result code of the runs so far decides, so a higher code in run 1 also
        // suppresses the finish of a valid run 2. Best-run types skip that test.
        if ((ergcode != ErgGueltig && !bestRun) || !(total > 0))
            return std::nullopt;
        // The field sizes grow with the decimals: n = 2 passes 10, 7 and 2 to FormatZeit, n = 0
        // passes 8, 5 and 0.
        const int n = std::clamp(f.dezimalen, 0, 4);
        TZielMeldung m;
        m.StartNr = QString::number(startnr);
        m.RunTime = FormatZeit(netto, f.genauigkeit, n + 8, n + 5, n);
        m.Total = FormatZeit(total, f.genauigkeit, n + 8, n + 5, n);
        if (f.speed)
            m.Speed = ZielanzSpeedText(f.distanzMetres, netto);
        return m;
    } catch (const std::exception &e) {
        LogLine(QStringLiteral("Zielanz.CalcFinish: %s"), {MessageOf(e)});
        return std::nullopt;
    }
}

QString ZielanzLaufzeitText(double runTime, TZeitGenauigkeit genauigkeit)
{
    return FormatZeit(runTime, genauigkeit, 9, 6, 1).replace(u',', u'.');
}

// The callbacks hold their own copies of both functions and so outlive this call; whatever those
// functions refer to must live as long as the source is used.
TZielanzQuelle ZielanzQuelleDerErfassung(std::function<TBefehlsKontext()> kontext,
                                         std::function<TFrameZeiterfassung *()> erfassung)
{
    TZielanzQuelle q;
    q.erfassung = [erfassung] {
        TZielanzQuelle::TErfassung e;
        if (TFrameZeiterfassung *f = erfassung()) {
            e.open = true;
            e.online = bool(f->OnlineFrame);
            e.run = f->Run;
        }
        return e;
    };
    // Needs the competition file only, so names are found even with no time capture open.
    q.name = [kontext](const QString &startnr) {
        const TBefehlsKontext c = kontext();
        return c.dm ? ZielanzName(c.dm->cxnBewerb(), c.disziplin, StartnrOf(startnr)) : QString();
    };
    q.laufzeit = [kontext, erfassung](const QString &startnr) {
        TFrameZeiterfassung *f = erfassung();
        const TBefehlsKontext c = kontext();
        if (!f || !f->OnlineFrame || !c.settings)
            return QString();
        return ZielanzLaufzeitText(f->OnlineFrame->GetRunTime(StartnrOf(startnr)), ZeitGenauigkeit(*c.settings));
    };
    q.finish = [kontext, erfassung](const QString &startnr) -> std::optional<TZielMeldung> {
        TFrameZeiterfassung *f = erfassung();
        const TBefehlsKontext c = kontext();
        // Unlike the running time, a finish does not need the OnlineFrame, only a frame with its
        // competition.
        if (!f || !f->Competition || !c.dm || !c.settings)
            return std::nullopt;
        TZielanzFinishFrage frage;
        frage.disziplin = c.disziplin;
        frage.durchgang = f->Run;
        frage.typ = f->Competition->typ;
        frage.dezimalen = ZeitDezimalen(c.disziplin, c.settings->TimeDecimals);
        frage.genauigkeit = ZeitGenauigkeit(*c.settings);
        frage.speed = c.settings->ZielanzSpeedDisplay;
        frage.distanzMetres = c.settings->ZielanzDistance;
        return ZielanzFinishAusDb(c.dm->cxnBewerb(), frage, StartnrOf(startnr));
    };
    return q;
}

// Evaluated at each call through the borrowed settings pointer, so a changed setting takes effect
// at once. It is also the null check for ZielanzDriver that the two methods below rely on.
bool TZielanzLaufzeitHook::Wanted() const
{
    // The driver is the one the main window runs now; the settings say whether it shows running
    // times.
    return ZielanzDriver && m_settings && m_settings->ZielanzActive && m_settings->ZielanzRunDisplay;
}

void TZielanzLaufzeitHook::SetRunning(const QString &startnr, bool restart)
{
    if (Wanted())
        ZielanzDriver->SetRunning(startnr, restart);
}

void TZielanzLaufzeitHook::ClearRunning(const QString &startnr)
{
    if (Wanted())
        ZielanzDriver->ClearRunning(startnr);
}
