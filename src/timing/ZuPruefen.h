#pragma once
// What online capture gives the office to check ("Zu prüfen"), as the competition file keeps it
// (tblZuPruefen), one list per discipline and run: written as each line comes, so that it outlives
// closing time capture for classement reception, a restart or a crash. A line stays until the
// office dismisses it or, when it names a participant's run, until that run changed. Main thread
// only; errors go to the caller.
#include <QSqlDatabase>
#include <QString>

#include <vector>

struct TPruefZeile {
    int pos = 0;               // its key within the run; 0 while it is not in the file
    bool entscheidung = false; // needs a decision; else a notice
    int teilnehmer = 0;        // whose run it is about; 0: none
    QString zeile;             // that run as ZeilenStand read it when the line came
    QString text;
};

// Appends the line to the run's list and gives it its key.
void AddPruefZeile(const QSqlDatabase &db, int disziplin, int durchgang, TPruefZeile &z);
void DeletePruefZeile(const QSqlDatabase &db, int disziplin, int durchgang, int pos);
// The run's lines in their order.
std::vector<TPruefZeile> ReadPruefliste(const QSqlDatabase &db, int disziplin, int durchgang);
