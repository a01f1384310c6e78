/*
 * Stores, reads and deletes the lines to check of one discipline and run in tblZuPruefen. A line
 * is addressed by discipline, run and pos together, since pos counts separately in each run.
 */
#include "timing/ZuPruefen.h"

#include "core/DM1Unit.h"
#include "core/DbValues.h"

#include <QSqlQuery>

// The new pos is one above the highest still stored: 1 for an empty list, 5 after 1, 2 and 4.
// Deleting the last line frees its number for the next one.
void AddPruefZeile(const QSqlDatabase &db, int disziplin, int durchgang, TPruefZeile &z)
{
    // One statement: inside the store tick's transaction it is part of the tick, outside it is whole.
    const int pos =
        VarToIntNull(DbScalar(db,
                              QStringLiteral("SELECT COALESCE(MAX(pos), 0) + 1 FROM tblZuPruefen WHERE disziplin=? "
                                             "AND durchgang=?"),
                              {disziplin, durchgang}));
    DbExec(db,
           QStringLiteral("INSERT INTO tblZuPruefen (disziplin, durchgang, pos, entscheidung, teilnehmer, zeile, text) "
                          "VALUES (?,?,?,?,?,?,?)"),
           {disziplin, durchgang, pos, z.entscheidung ? 1 : 0, z.teilnehmer, z.zeile, z.text});
    // Set only after the insert went through, so a failed one leaves the line's old pos.
    z.pos = pos;
}

void DeletePruefZeile(const QSqlDatabase &db, int disziplin, int durchgang, int pos)
{
    DbExec(db, QStringLiteral("DELETE FROM tblZuPruefen WHERE disziplin=? AND durchgang=? AND pos=?"),
           {disziplin, durchgang, pos});
}

std::vector<TPruefZeile> ReadPruefliste(const QSqlDatabase &db, int disziplin, int durchgang)
{
    // Ordering by pos gives the order of arrival, as a new line is numbered above those present.
    QSqlQuery q = DbExec(db,
                         QStringLiteral("SELECT pos, entscheidung, teilnehmer, zeile, text FROM tblZuPruefen WHERE "
                                        "disziplin=? AND durchgang=? ORDER BY pos"),
                         {disziplin, durchgang});
    std::vector<TPruefZeile> out;
    while (DbNext(q)) {
        TPruefZeile z;
        z.pos = VarToIntNull(q.value(0));
        z.entscheidung = VarToIntNull(q.value(1)) != 0;
        z.teilnehmer = VarToIntNull(q.value(2));
        z.zeile = q.value(3).toString();
        z.text = q.value(4).toString();
        out.push_back(z);
    }
    return out;
}
