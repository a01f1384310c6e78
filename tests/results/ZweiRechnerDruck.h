#pragma once
// What either PC prints in the two-PC print test: the start list of run 1 and the result list
// with race points, which stores the race points, each to a PDF file.
#include "core/BefehlsKontext.h"
#include "core/DM1Unit.h"
#include "core/GlobalVars.h"
#include "core/ListUtils.h"
#include "core/Services.h"
#include "core/Settings.h"
#include "platform/report/ReportEngine.h"
#include "results/output/PrintRangliste.h"
#include "results/output/PrintStartliste.h"
#include "results/ranking/Rangliste.h"
#include "timing/StartlisteWahl.h"

#include "TestPaths.h"

#include <QDir>
#include <QFileInfo>

// The program's report project and an F-value for race points in discipline 0.
inline void DruckVorbereiten()
{
    ReportProjectFile = QDir::cleanPath(QStringLiteral(TORVANA_FIXTURES "/../../resources/Torvana.rav"));
    Settings.FWertRKB[0] = 1010;
}

class TDruckDialoge : public TRanglisteDialoge {
public:
    bool FWertMaxPunkte(bool) override { return false; }
    std::pair<double, double> Zuschlag(const QString &, double feld1, double feld2, bool, const QString &) override
    {
        return {feld1, feld2};
    }
};

// Prints both lists of discipline 0 to "<base>-start.pdf" and "<base>-ergebnis.pdf"; an empty
// text when both were printed and are files with pages, else what went wrong.
inline QString DruckeListen(const TBefehlsKontext &c, const QString &base)
{
    try {
        Rpt::ReportSystem &system = ReportSystem1();
        system.OverridePreview = nullptr;
        system.output.destination = Rpt::Destination::File;
        system.output.format = Rpt::FileFormat::Pdf;
        system.output.fileName = base + QStringLiteral("-start.pdf");
        const TStartlisteParameter p = StartlisteParameterAus(StartlisteKontextAus(c.dm->cxnBewerb(), *c.bewerb, 0),
                                                              TGruppierung::Keine, 1, QString(), QString(), QString());
        if (!PrintStartliste(c, p))
            return QStringLiteral("start list not printed");
        TRanglisteOptions o;
        o.Druckart = 1;
        TDruckDialoge dialoge;
        const TRanglisteErgebnis r = BuildRangliste(c, o, dialoge);
        if (r.abgebrochen || !r.rennpunkteBerechnet)
            return QStringLiteral("no race points");
        system.output.fileName = base + QStringLiteral("-ergebnis.pdf");
        if (!PrintRangliste(c, r))
            return QStringLiteral("result list not printed");
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    for (const char *list : {"-start.pdf", "-ergebnis.pdf"})
        if (QFileInfo(base + QLatin1String(list)).size() < 1000)
            return base + QLatin1String(list) + QStringLiteral(" is empty");
    return QString();
}
