#pragma once
// The overview lists of the competition's set-up: every start group with its classes, or every
// team group with its teams, numbered through the list. No dialog, no precondition.
#include "results/output/ReportRun.h"

#include <QSqlDatabase>

// "rvcxnGrpKlass": the rows of the group query. The counter numbers the rows that carry a class
// or team and runs through the whole list.
class TGrpKlassConnection : public TQueryConnection {
public:
    TGrpKlassConnection(const QSqlDatabase &db, bool klassenliste);

private:
    int m_zaehler = 0;
};

// The group query (SQLite): the groups and the pseudo-group "(Ohne Gruppe)" (id 0, sort position
// 0, first) joined with their classes, or with their teams; a group without members gives one
// row without one. Its one parameter is the pseudo-group's name.
QString GrpKlassQuery(bool klassenliste);

// Prints "Gruppen und Klassen" (klassenliste) or "Gruppen und Mannschaften" for the competition
// of `c`. Database and report errors are thrown; the project is closed on the way out.
// false when nothing was printed.
bool PrintGruppenKlassen(const TBefehlsKontext &c, bool klassenliste, Rpt::ReportProject &project = ravReport());
