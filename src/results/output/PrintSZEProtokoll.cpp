/*
 * Prints a list of timing entries as a report. The rows are wrapped in a list connection for the
 * report to read, the common parameters and the title are set on the project, and the run then
 * prepares its pages and prints.
 */
#include "results/output/PrintSZEProtokoll.h"

#include "core/BefehlsKontext.h"
#include "core/ResourceStrings.h"

using namespace Rpt;

TSZEProtokollConnection::TSZEProtokollConnection(const std::vector<TSZEDruckZeile> &zeilen)
    : TListConnection(QStringLiteral("rvcxnSZEProtokoll"))
{
    columns = {{QStringLiteral("lfdnr"), ColumnType::Integer},
               {QStringLiteral("zeit"), ColumnType::Text},
               {QStringLiteral("startnr"), ColumnType::Text}};
    count = [&zeilen] { return int(zeilen.size()); };
    // The row number is the position plus one, so index 0 prints as 1. The three writes keep the
    // order of the columns above.
    writeRow = [&zeilen](int i, RowWriter &w) {
        const TSZEDruckZeile &z = zeilen[size_t(i)];
        w.writeInteger(i + 1);
        w.writeText(z.zeit);
        w.writeText(z.startnr);
    };
}

QString SZEProtokollTitel(bool zielzeiten)
{
    return LoadStr(zielzeiten ? Msg::ZielzeitProtokoll : Msg::StartzeitProtokoll);
}

bool PrintSZEProtokoll(const TBefehlsKontext &c, bool zielzeiten, const std::vector<TSZEDruckZeile> &zeilen,
                       ReportProject &project)
{
    if (!c.bewerb || !c.dm)
        return false;
    TCommonParamOptions common;
    common.which =
        cpBewerbsbezeichnung | cpDisziplin | cpDatumOrt | cpDruckzeit | cpBediener | cpZeitmessung | cpCopyright;
    common.datum = TListDatum::Start;
    SetCommonReportParams(project, c, common);
    project.setParam(QStringLiteral("SZEPROTOKOLL"), SZEProtokollTitel(zielzeiten));
    // Declared before the run, which is given its address, so that it is destroyed after the run.
    TSZEProtokollConnection connection(zeilen);
    TReportRun run(QStringLiteral("rptSZEProtokoll"), project);
    run.addConnection(&connection);
    run.preparePages(c);
    return run.run();
}
