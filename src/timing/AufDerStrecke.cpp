#include "timing/AufDerStrecke.h"

#include "core/DM1Unit.h"
#include "core/DbValues.h"

#include <QSqlQuery>

void WriteAufDerStrecke(const QSqlDatabase &db, int disziplin, int durchgang,
                        const std::vector<TStreckenEintrag> &runners)
{
    TDbTransaction tx(db);
    QSqlQuery q(db);
    DbExec(q, QStringLiteral("DELETE FROM tblAufDerStrecke WHERE disziplin=? AND durchgang=?"), {disziplin, durchgang});
    // Every store tick rewrites the runners on course: the INSERT is prepared once for them all.
    TDbStatement insert(db,
                        QStringLiteral("INSERT INTO tblAufDerStrecke (disziplin, durchgang, pos, startnr, teilnehmer, "
                                       "start, zwischen1, zwischen2, ziel, pcstart, meldung, ausscheiden, neuer_start, "
                                       "zeile) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    int pos = 0;
    for (const TStreckenEintrag &e : runners)
        insert.Run({disziplin, durchgang, ++pos, e.startnr, e.teilnehmer, FloatToVarNull(e.zeiten.start),
                    FloatToVarNull(e.zeiten.zwischen1), FloatToVarNull(e.zeiten.zwischen2),
                    FloatToVarNull(e.zeiten.ziel), FloatToVarNull(e.pcStart), e.meldung, e.ausscheiden ? 1 : 0,
                    e.neuerStart ? 1 : 0, e.zeile});
    tx.Commit();
}

std::vector<TStreckenEintrag> ReadAufDerStrecke(const QSqlDatabase &db, int disziplin, int durchgang)
{
    QSqlQuery q = DbExec(db,
                         QStringLiteral("SELECT startnr, teilnehmer, start, zwischen1, zwischen2, ziel, pcstart, "
                                        "meldung, ausscheiden, neuer_start, zeile FROM tblAufDerStrecke WHERE "
                                        "disziplin=? AND durchgang=? ORDER BY pos"),
                         {disziplin, durchgang});
    std::vector<TStreckenEintrag> out;
    while (DbNext(q)) {
        TStreckenEintrag e;
        e.startnr = VarToIntNull(q.value(0));
        e.teilnehmer = VarToIntNull(q.value(1));
        e.zeiten = {VarToFloatNull(q.value(2)), VarToFloatNull(q.value(3)), VarToFloatNull(q.value(4)),
                    VarToFloatNull(q.value(5))};
        e.pcStart = VarToFloatNull(q.value(6));
        e.meldung = VarToIntNull(q.value(7));
        e.ausscheiden = VarToIntNull(q.value(8)) != 0;
        e.neuerStart = VarToIntNull(q.value(9)) != 0;
        e.zeile = q.value(10).toString();
        out.push_back(e);
    }
    return out;
}

QString ZeilenStand(const std::optional<TZeitRow> &row)
{
    if (!row)
        return {};
    const auto zahl = [](double v) { return QString::number(v, 'g', 17); };
    return QString::number(row->ergcode) + u'|' + row->disqualtext + u'|' + zahl(row->start) + u'|'
        + zahl(row->zwischen1) + u'|' + zahl(row->zwischen2) + u'|' + zahl(row->ziel) + u'|' + zahl(row->netto);
}
