#pragma once
// The start list's choices: what a list is made for, the checks before it, the groupings and run
// offered, and the parameters read from the chosen fields. Plain functions; the start-list dialog
// (StartlisteDialog.h) only shows them, and special timing builds its lists with them.
#include "timing/Startliste.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <vector>

class TBewerb;

// What the dialog needs of the open competition.
struct TStartlisteKontext {
    QSqlDatabase db;
    int typ = 0;
    int disziplin = 0;
    int durchgaenge = 1;
    bool klassenwertung = false;
    bool mannschaftswertung = false;
    bool vereinAktiv = false;
    bool nationAktiv = false;
    bool supercombi = false;
    bool seitenwechsel15 = false;
    TStartlisteOptions options;
    // Special timing's start times for the list of discipline 5 (see TStartlisteParameter).
    std::function<std::function<double(int startnr)>()> szeStartzeiten;
};

// The context of discipline `disziplin` of `b` in the competition file `db`, without special
// timing's start times (StartlisteDialog.h adds them).
TStartlisteKontext StartlisteKontextAus(const QSqlDatabase &db, const TBewerb &b, int disziplin);

// The creation's checks and the dialog's choices.
struct TStartlisteWahl {
    bool ready = false; // the checks passed (their message has been shown otherwise)
    int completedRuns = 0;
    std::vector<TGruppierung> gruppierungen; // in the combo's order
    TGruppierung vorauswahl = TGruppierung::Keine;
    int durchgang = 1; // the preselected run
    QString labelDamen, labelHerren;
};

// Start numbers complete (unless for certificates) and active participants present, with their
// German message otherwise; then the groupings, the preselection and the first open run.
TStartlisteWahl LoadStartlisteWahl(const TStartlisteKontext &k);

// Which controls show for a run and grouping.
struct TStartlisteSicht {
    bool umkehrung = false;
    bool maxAnzahl = false;
    bool maxAnzahl2 = false; // a second maximum, for the men
    bool nachStartnummer = false;
};
TStartlisteSicht StartlisteSicht(int typ, int durchgang, TGruppierung gruppierung);

// A count or reversal field's number: 0 for an empty field or one that holds no positive number.
int StartlisteFeldZahl(const QString &text);

// The parameters of the chosen fields. The maxima count only where their edit shows; one shown
// maximum holds for both sexes.
TStartlisteParameter StartlisteParameterAus(const TStartlisteKontext &k, TGruppierung gruppierung, int durchgang,
                                            const QString &umkehrung, const QString &maxDamen,
                                            const QString &maxHerren);

// A FIS race starts run 2 and later with the fastest reversed; an empty reversal gives plain time
// order, which the office may have forgotten rather than meant. Start-number order asks nothing.
bool FragtOhneUmkehrung(const TStartlisteParameter &p);
