/*
 * Prints the groups of a competition with either their classes or their teams, both through one
 * report. GrpKlassQuery gives the two variants the same column names, so TGrpKlassConnection can
 * write either with a single row function. PrintGruppenKlassen sets the parameters first, then
 * attaches the connection, prepares the pages and runs the report.
 */
#include "results/output/PrintGruppenKlassen.h"

#include "core/BewerbUnit.h"
#include "core/BefehlsKontext.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ResourceStrings.h"

#include <algorithm>

using namespace Rpt;

// Members whose group is NULL or 0 land in the pseudo-group through coalesce. The outer join keeps
// groups without members.
QString GrpKlassQuery(bool klassenliste)
{
    // The ids break ties of equal sort positions, so that no group is split by another one's rows.
    if (klassenliste)
        return QStringLiteral("SELECT g.grpname, k.klname, k.geschlecht, k.bis_jahrgang, k.id"
                              " FROM (SELECT id, sortpos, grpname FROM tblGruppe UNION ALL SELECT 0, 0, ?) AS g"
                              " LEFT OUTER JOIN tblKlasse AS k ON g.id = coalesce(k.gruppe, 0)"
                              " ORDER BY g.sortpos, g.id, k.sortpos, k.id");
    // Teams have neither sex nor year limit here; the constants '' and 0 fill these columns and
    // print as blanks.
    return QStringLiteral("SELECT g.grpname, m.mname AS klname, '' AS geschlecht, 0 AS bis_jahrgang, m.id"
                          " FROM (SELECT id, sortpos, grpname FROM tblGrpMannschaft UNION ALL SELECT 0, 0, ?) AS g"
                          " LEFT OUTER JOIN tblMannschaft AS m ON g.id = coalesce(m.gruppe, 0)"
                          " ORDER BY g.sortpos, g.id, m.sortpos, m.id");
}

TGrpKlassConnection::TGrpKlassConnection(const QSqlDatabase &db, bool klassenliste)
    : TQueryConnection(QStringLiteral("rvcxnGrpKlass"))
{
    for (const char *c : {"grpname", "klname", "geschlecht", "bis_jahrgang", "cnt"}) {
        ColumnDef d;
        d.name = QLatin1String(c);
        columns.append(d);
    }
    openQuery = [this, db, klassenliste] {
        // Reset at each opening, so that a repeated pass starts at 1) again.
        m_zaehler = 0;
        const QString ohne = QLatin1Char('(') + LoadStr(Msg::OhneGruppe) + QLatin1Char(')');
        return DbExec(db, GrpKlassQuery(klassenliste), {ohne});
    };
    const TSpalten v{"grpname", "klname", "geschlecht", "bis_jahrgang", "id"};
    writeRow = [this, klassenliste, v](const QSqlRecord &r, RowWriter &w) {
        w.writeText(VarToStrNull(v(r, 0)));
        const QString name = VarToStrNull(v(r, 1));
        if (name.isEmpty())
            w.writeText(QStringLiteral("---"));
        else if (klassenliste)
            w.writeText(name + QStringLiteral("  ") + LoadStr(Msg::Punktreihe) + LoadStr(Msg::Punktreihe));
        else
            w.writeText(name);
        w.writeText(VarToStrNull(v(r, 2)));
        const int bis = VarToIntNull(v(r, 3));
        w.writeText(bis == 0 ? QString() : QString::number(bis));
        // The id is NULL, read as 0, for a group without members: such a row shows "---" and uses
        // up no number. Two classes, an empty group and one more class give 1), 2), blank, 3).
        if (VarToIntNull(v(r, 4)) != 0)
            w.writeText(QString::number(++m_zaehler) + QLatin1Char(')'));
        else
            w.writeText(QString());
    };
}

bool PrintGruppenKlassen(const TBefehlsKontext &c, bool klassenliste, ReportProject &project)
{
    if (!c.bewerb || !c.dm)
        return false;
    const int d = DisziplinIndex(c.disziplin);
    TCommonParamOptions common;
    common.which = cpAlle & ~(cpBewerbsnrKurz | cpVbNatHeader);
    SetCommonReportParams(project, c, common);
    project.setParam(QStringLiteral("PKTEHEADER"), DisziplinPunkteKopf[size_t(d)]);
    project.setParam(QStringLiteral("SORTKRITERIUM"),
                     klassenliste ? QStringLiteral("Gruppen und Klassen") : QStringLiteral("Gruppen und Mannschaften"));
    // Declared before `run`, so it is destroyed after it; `run` holds its address.
    TGrpKlassConnection connection(c.dm->cxnBewerb(), klassenliste);
    TReportRun run(QStringLiteral("rptGrpKlass"), project);
    run.addConnection(&connection);
    run.preparePages(c);
    return run.run();
}
