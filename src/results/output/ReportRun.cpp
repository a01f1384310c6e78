/*
 * Gathers what printed lists have in common: it fills the shared report parameters, turns points,
 * dates and start numbers into printed text, feeds rows to the report engine and carries out one
 * run. RunReport is the path through it: parameters are set first, then TReportRun opens the
 * project, the layout is adjusted, connections are added, pages prepared and the report run by
 * name. TQueryConnection and TListConnection supply the rows through callbacks that share a row
 * position. The TReportRun destructor takes the connections out again and closes the project, so
 * the connections have to outlive the run object.
 */
#include "results/output/ReportRun.h"

#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/GlobalVars.h"
#include "core/ResourceStrings.h"
#include "core/Settings.h"
#include "core/TimeUtils.h"
#include "platform/UserDialogs.h"

#include <array>
#include <cmath>

using namespace Rpt;

namespace {

// Null without a competition. Otherwise the pointer leads into the competition's own data and is
// good only as long as that competition exists.
const TDisziplin *ContextDisziplin(const TBefehlsKontext &c)
{
    if (!c.bewerb)
        return nullptr;
    return &c.bewerb->disziplin[DisziplinSlot(c.disziplin)];
}

QString Punktreihe() { return LoadStr(Msg::Punktreihe); }

} // namespace

QString DatumOrtText(double datum, const QString &ort, const QString &nation)
{
    const QString ortNation = ort + QStringLiteral(" (") + nation + QLatin1Char(')');
    const QDate d = DateTimeToDate(datum);
    // Zero counts as "no date" whatever the conversion makes of it, and an invalid date is treated
    // the same way.
    if (datum == 0 || !d.isValid())
        return ortNation;
    return d.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" / ") + ortNation;
}

QString DruckzeitText(const QDateTime &now)
{
    return now.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" / ") + now.toString(QStringLiteral("hh:mm"));
}

QString CopyrightText()
{
    // The fixed name stands in when the version information has no product name or holds the text
    // "Error!". Major 3, minor 1 and release 4 print as the name followed by 3.1.4.
    const QString name = VersionInfo.ProductName.isEmpty() || VersionInfo.ProductName == QLatin1String("Error!")
        ? QStringLiteral("Torvana")
        : VersionInfo.ProductName;
    return QStringLiteral("%1 %2.%3.%4")
        .arg(name)
        .arg(VersionInfo.Major)
        .arg(VersionInfo.Minor)
        .arg(VersionInfo.Release);
}

void SetCommonReportParams(ReportProject &project, const TBefehlsKontext &c, const TCommonParamOptions &o,
                           const QDateTime &now)
{
    const TDisziplin *dz = ContextDisziplin(c);
    if (!dz)
        return;
    // Every value below is worked out in any case; the flag decides only whether it is written.
    // With `which` = 0x00C only DATUMORT and DRUCKZEIT are set, and a parameter left out keeps
    // what it held before.
    auto set = [&](unsigned flag, const char *name, const QString &value) {
        if (o.which & flag)
            project.setParam(QLatin1String(name), value);
    };
    const QString bezeichnung =
        o.bezeichnungEinzeilig ? EinzeiligeBezeichnung(dz->bewerbsbezeichnung) : dz->bewerbsbezeichnung;
    set(cpBewerbsbezeichnung, "BEWERBSBEZEICHNUNG", bezeichnung);
    const QString disziplin = dz->ListenkopfItem(LkDisziplinName);
    set(cpDisziplin, "DISZIPLIN", o.disziplinGross ? disziplin.toUpper() : disziplin);
    double datum = o.datum == TListDatum::Start ? dz->datum_startliste : dz->datum_rangliste;
    // Today's date replaces a zero only on request. Otherwise the zero goes on to DatumOrtText,
    // which then prints the place alone.
    if (datum == 0 && o.datumNull == TDatumNull::Heute)
        datum = DateToDateTime(now.date());
    set(cpDatumOrt, "DATUMORT", DatumOrtText(datum, c.bewerb->ort, c.bewerb->nation));
    set(cpDruckzeit, "DRUCKZEIT", DruckzeitText(now));
    set(cpBewerbsnummer, "BEWERBSNUMMER", FormatBewerbsnummer(dz->bewerbsnummer));
    set(cpBewerbsnrKurz, "BEWERBSNRKURZ", dz->bewerbsnummer);
    set(cpBediener, "BEDIENER", dz->ListenkopfItem(0));
    set(cpZeitmessung, "ZEITMESSUNG", dz->ListenkopfItem(1));
    set(cpVbNatHeader, "VBNATHEADER", !IsFISArt(c.bewerb->typ) ? QStringLiteral("VB") : QStringLiteral("NAT"));
    set(cpCopyright, "COPYRIGHT", CopyrightText());
}

void SetListenkopfParams(ReportProject &project, const TBefehlsKontext &c, bool mitPunktreihen)
{
    // Emptied before anything is read, and also without a competition or database: an item that
    // has no row in the table would otherwise still show the text of an earlier list.
    for (int i = 0; i < ListenkopfCount; ++i)
        project.setParam(QStringLiteral("LK%1").arg(i), QString());
    if (!c.bewerb || !c.dm)
        return;
    const bool fis = IsFISArt(c.bewerb->typ);
    static const int nameItems[] = {3, 5, 7, 9, 11, 13, 21, 23, 25, 27, 32, 34, 36, 38};
    static const int fisNameItems[] = {47, 49, 51, 53};
    // The second group of ids counts only for a FIS type: item 3 can get the dots in any
    // competition, item 47 only there.
    auto isNameItem = [fis](int id) {
        for (int n : nameItems)
            if (n == id)
                return true;
        if (fis)
            for (int n : fisNameItems)
                if (n == id)
                    return true;
        return false;
    };
    // The stored header counts, not what a dialog may still hold in memory.
    QSqlQuery q = DbExec(c.dm->cxnBewerb(), QStringLiteral("SELECT id, value FROM tblListenkopf WHERE disziplin = ?"),
                         {c.disziplin});
    while (DbNext(q)) {
        const int id = VarToIntNull(q.value(0));
        // Ids outside LK0 to LK99 have no parameter and are passed over.
        if (id < 0 || id >= ListenkopfCount)
            continue;
        QString value = VarToStrNull(q.value(1));
        // An empty item stays empty, so that its caption is left out with it.
        if (mitPunktreihen && isNameItem(id) && !value.trimmed().isEmpty())
            value += Punktreihe();
        project.setParam(QStringLiteral("LK%1").arg(id), value);
    }
}

// Any `lauf` other than 1 clears the items of run 2. Called before SetListenkopfParams it would
// have no lasting effect, since that function fills the items again.
void ClearLaufListenkopfParams(ReportProject &project, int lauf)
{
    static const std::array<int, 13> lauf1 = {21, 22, 31, 23, 24, 25, 26, 27, 28, 47, 48, 49, 50};
    static const std::array<int, 13> lauf2 = {32, 33, 42, 34, 35, 36, 37, 38, 39, 51, 52, 53, 54};
    for (int id : lauf == 1 ? lauf1 : lauf2)
        project.setParam(QStringLiteral("LK%1").arg(id), QString());
}

// Compared within a tolerance, because a double cannot hold 999.99 exactly.
bool IsNoPoints(double p) { return IstKeinePunkte(p) || std::abs(p - 999.99) < KeinePunkteToleranz; }

QString ListenPunkteText(double p) { return IsNoPoints(p) ? QStringLiteral("---   ") : FormatDecimal(p, 2); }

void WritePunkteFloat(RowWriter &w, double p)
{
    if (IsNoPoints(p))
        w.writeNull();
    else
        w.writeFloat(p, QStringLiteral("0.00"));
}

QString StartnrText(const QVariant &startnr)
{
    const int n = VarToIntNull(startnr);
    return n == 0 ? QString() : QString::number(n);
}

QString AdressText(const QString &text) { return text.isEmpty() ? Punktreihe() : text; }

bool CheckActiveParticipants(const TBefehlsKontext &c)
{
    // The count stays 0 without a competition or database, so these cases end in the same message
    // as an empty discipline. The column name comes from a fixed table and serves as the condition
    // itself: a nonzero value means active.
    int count = 0;
    if (c.bewerb && c.dm) {
        const QString column = AktivColumns[DisziplinSlot(c.disziplin)];
        count = VarToIntNull(
            DbScalar(c.dm->cxnBewerb(), QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE ") + column));
    }
    if (count > 0)
        return true;
    UserDialogs::showInfo(LoadStr(Msg::KeineAktivenTeilnehmer));
    return false;
}

TSpalten::TSpalten(std::initializer_list<const char *> namen)
{
    for (const char *n : namen)
        m_namen.push_back(QLatin1String(n));
}

QVariant TSpalten::operator()(const QSqlRecord &r, int i) const
{
    // Filled by the first row asked. A name the row lacks is kept as -1, for which QSqlRecord
    // returns an invalid value. `i` follows the order of the names given to the constructor and
    // has to be below their number.
    if (m_pos.empty())
        for (const QString &n : m_namen)
            m_pos.push_back(r.indexOf(n));
    return r.value(m_pos[size_t(i)]);
}

// ---------------------------------------------------------------------------------------------

TQueryConnection::TQueryConnection(const QString &name) : ReportConnection(name)
{
    // The callbacks capture `this`, so they work on this very object and it has to stay in place
    // while the engine may call them.
    OnGetCols = [this](ColumnWriter &w) {
        for (const ColumnDef &c : std::as_const(columns))
            w.writeField(c.name, c.type, c.width);
    };
    // Copies the whole result into memory, so the query itself can go at the end of this function.
    // Without `openQuery` there are no rows and OnEOF is true at once.
    OnOpen = [this] {
        m_rows.clear();
        m_pos = 0;
        if (!openQuery)
            return;
        QSqlQuery q = openQuery();
        while (DbNext(q))
            m_rows.append(q.record());
    };
    OnFirst = [this] { m_pos = 0; };
    OnEOF = [this] { return m_pos >= m_rows.size(); };
    OnGetRow = [this](RowWriter &w) {
        if (writeRow && m_pos < m_rows.size())
            writeRow(m_rows[m_pos], w);
    };
    // Stops one past the last row, the position at which OnEOF is true and current() gives null.
    OnNext = [this] {
        if (m_pos < m_rows.size())
            ++m_pos;
    };
    OnRestore = [this] {
        m_rows.clear();
        m_pos = 0;
        if (closeQuery)
            closeQuery();
    };
}

TListConnection::TListConnection(const QString &name) : ReportConnection(name)
{
    OnGetCols = [this](ColumnWriter &w) {
        for (const ColumnDef &c : std::as_const(columns))
            w.writeField(c.name, c.type, c.width);
    };
    OnOpen = [this] {
        if (build)
            build();
    };
    OnFirst = [this] { Zeile = 0; };
    // A missing `count` is treated like -1, no list, and ends at once. With a count of 3, rows 0
    // to 2 are written and `Zeile` = 3 ends the list.
    OnEOF = [this] {
        const int n = count ? count() : -1;
        return n < 0 || Zeile >= n;
    };
    // `Zeile` is handed on without a range check; its bounds rest on OnEOF being asked first.
    OnGetRow = [this](RowWriter &w) {
        if (writeRow)
            writeRow(Zeile, w);
    };
    OnNext = [this] { ++Zeile; };
    OnRestore = [this] {
        if (release)
            release();
    };
}

// ---------------------------------------------------------------------------------------------

TReportRun::TReportRun(const QString &reportName, ReportProject &project) : m_project(project), m_reportName(reportName)
{
    try {
        m_project.open();
    } catch (...) {
        // No destructor runs: the parameters set for this run must not wait for the next one.
        m_project.close();
        throw;
    }
}

// Connections go before the project closes. Their pointers are used here, so they have to be valid
// until then.
TReportRun::~TReportRun()
{
    for (ReportConnection *c : std::as_const(m_connections))
        m_project.removeConnection(c);
    m_project.close();
}

Component *TReportRun::page() const { return m_project.findPage(m_reportName + QStringLiteral(".Page1")); }

void TReportRun::addConnection(ReportConnection *connection)
{
    // Remembered only after the project has accepted it, so the destructor removes just what was
    // really added.
    m_project.addConnection(connection);
    m_connections.append(connection);
}

// Extra pages are given by their full names; only the first page is derived from the report name.
void TReportRun::preparePages(const TBefehlsKontext &c, const QStringList &extraPages)
{
    PrepareReportPage(m_project, m_reportName + QStringLiteral(".Page1"), c);
    for (const QString &p : extraPages)
        PrepareReportPage(m_project, p, c);
}

bool TReportRun::run() { return m_project.run(m_reportName); }

bool RunReport(const TReportAuftrag &a, ReportProject &project)
{
    if (a.common)
        SetCommonReportParams(project, a.kontext, *a.common);
    // Set after the common parameters, so an entry of the same name replaces the common value.
    for (const auto &[name, value] : a.parameter)
        project.setParam(name, value);
    // From here on every way out, an exception included, passes through the destructor. `anpassen`
    // needs the open project and therefore comes after this line.
    TReportRun run(a.report, project);
    if (a.anpassen)
        a.anpassen(run);
    for (ReportConnection *c : a.connections)
        run.addConnection(c);
    run.preparePages(a.kontext, a.extraPages);
    return run.run();
}
