/*
 * Selects the active participants of one discipline, sorted by nation, and feeds them row by row
 * to the report rptQuotenliste. PrintQuotenliste sets the column heads, then hands a
 * TNatQuoteConnection to a TReportRun, which pulls the rows through the connection's openQuery and
 * writeRow. The column definitions, the field list and the values written must keep the same
 * order.
 */
#include "results/output/PrintQuotenliste.h"

#include "core/BewerbUnit.h"
#include "core/BefehlsKontext.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"

#include <algorithm>
#include <array>

using namespace Rpt;

QString QuotenlisteQuery(int disziplin)
{
    const size_t d = DisziplinSlot(disziplin);
    // The inner select gives the discipline's flag the fixed name aktiv, as an alias cannot be
    // used in the WHERE of its own level. A missing nation sorts as empty text, and id settles
    // equal names.
    return QStringLiteral("SELECT * FROM (SELECT *, ") + AktivColumns[d]
        + QStringLiteral(" AS aktiv FROM tblTeilnehmer) WHERE aktiv"
                         " ORDER BY coalesce(GERMAN_KEY(nation), '') COLLATE GERMAN, nachname, vorname, id");
}

TNatQuoteConnection::TNatQuoteConnection(const QSqlDatabase &db, const TBewerb &b, int disziplin)
    : TQueryConnection(QStringLiteral("rvcxnNatQuote"))
{
    for (const char *c :
         {"id", "stn", "code", "nachname", "vorname", "nation", "pkte0", "pkte1", "pkte2", "pkte3", "pkte4", "pkte5"}) {
        ColumnDef d;
        d.name = QLatin1String(c);
        columns.append(d);
    }
    const int d = DisziplinIndex(disziplin);
    // Copied by value, so the row function holds no reference to b.
    std::array<bool, DisziplinCount> aktiv{};
    for (int i = 0; i < DisziplinCount; ++i)
        aktiv[size_t(i)] = b.disziplin[size_t(i)].aktiv;
    const bool supercombi = b.supercombi;
    openQuery = [db, d] { return DbExec(db, QuotenlisteQuery(d)); };
    // By position: id, the start number, four texts, then the points of each discipline.
    std::vector<QString> namen = {QStringLiteral("id"),       StartnrColumns[size_t(d)], QStringLiteral("code"),
                                  QStringLiteral("nachname"), QStringLiteral("vorname"), QStringLiteral("nation")};
    // In a super combined all point positions read the same column.
    for (int i = 0; i < DisziplinCount; ++i)
        namen.push_back(supercombi ? QStringLiteral("pktesc") : PunkteColumns[size_t(i)]);
    const TSpalten v(std::move(namen));
    writeRow = [v, aktiv, supercombi](const QSqlRecord &r, RowWriter &w) {
        w.writeText(QString::number(VarToIntNull(v(r, 0))));
        const int stn = VarToIntNull(v(r, 1));
        // A missing start number arrives as 0 and prints as dashes.
        w.writeText(stn == 0 ? QStringLiteral("---") : QString::number(stn));
        for (int c = 2; c < 6; ++c)
            w.writeText(VarToStrNull(v(r, c)));
        for (int i = 0; i < DisziplinCount; ++i) {
            // Left blank to match the head that PrintQuotenliste empties for the same discipline.
            if (supercombi && !aktiv[size_t(i)])
                w.writeText(QString());
            else
                w.writeText(ListenPunkteText(VarToFloatNull(v(r, 6 + i))));
        }
    };
}

bool PrintQuotenliste(const TBefehlsKontext &c, ReportProject &project)
{
    if (!CheckActiveParticipants(c))
        return false;
    const TBewerb &b = *c.bewerb;
    const int d = DisziplinIndex(c.disziplin);
    TCommonParamOptions common;
    common.which = cpAlle & ~(cpDisziplin | cpBewerbsnrKurz | cpVbNatHeader);
    SetCommonReportParams(project, c, common);
    for (int i = 0; i < DisziplinCount; ++i) {
        const TDisziplin &dz = b.disziplin[size_t(i)];
        project.setParam(QStringLiteral("HDR%1").arg(i),
                         b.supercombi && !dz.aktiv ? QString() : dz.ListenkopfItem(LkDisziplinName));
    }
    // Must outlive the run, which only holds its address.
    TNatQuoteConnection connection(c.dm->cxnBewerb(), b, d);
    TReportRun run(QStringLiteral("rptQuotenliste"), project);
    run.addConnection(&connection);
    run.preparePages(c);
    return run.run();
}
