#pragma once
// The runners on course of online capture as the competition file keeps them (tblAufDerStrecke),
// one set per discipline and run: written with the store tick that follows a change, so that
// online capture started after a crash, or after time capture was closed for classement
// reception, takes them back with their start and split times. Main thread only; errors go to
// the caller.
#include "timing/TimingStore.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

// One runner as the file keeps him.
struct TStreckenEintrag {
    int startnr = 0;
    int teilnehmer = 0;
    TLaufZeiten zeiten;
    double pcStart = 0; // his start on the PC's date-and-time clock (day number)
    int meldung = 0;    // the kind of the last report
    bool ausscheiden = false;
    bool neuerStart = false;
    QString zeile; // his stored run when he went on course, as ZeilenStand wrote it

    bool operator==(const TStreckenEintrag &) const = default;
};

// Replaces the runners of that discipline and run by these, in their order, in one transaction
// (a savepoint inside the caller's).
void WriteAufDerStrecke(const QSqlDatabase &db, int disziplin, int durchgang,
                        const std::vector<TStreckenEintrag> &runners);
// The runners of that discipline and run in their order.
std::vector<TStreckenEintrag> ReadAufDerStrecke(const QSqlDatabase &db, int disziplin, int durchgang);

// A stored run as a text that changes whenever the row changes; empty for none. A runner is taken
// back only while his row still reads as it did when he went on course: otherwise his run was
// stored, or eliminated, meanwhile.
QString ZeilenStand(const std::optional<TZeitRow> &row);
