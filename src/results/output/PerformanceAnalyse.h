#pragma once
// The split-time analysis: one run of a discipline ranked separately on each section of the
// course (start to split 1, split 1 to split 2, start to split 2, split 2 to finish, start to
// finish) within a grouping, with the gap to the fastest of the group and the average speed.
//
// Reading is apart from the analysis: the participants and their run rows are read into plain
// rows, and BuildPerformance turns them into the ranked list without touching the database.
#include "core/TimeUtils.h"
#include "timing/Startliste.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// The sections in the order of the arrays below.
enum TAbschnitt : int { AbschnittS1 = 0, Abschnitt12 = 1, AbschnittS2 = 2, Abschnitt2Z = 3, AbschnittSZ = 4 };
inline constexpr int AbschnittCount = 5;

using TStreckenLaengen = std::array<int, AbschnittCount>; // metres per section, 0: unknown

// One participant of the analysis.
struct TPersonPerformance {
    int rang = 0; // rank on the whole course within the group; 0 when tied with the one before
    int startnr = 0;
    QString code;
    int id = 0;
    QString nachname, vorname, sex;
    int jahrgang = 0;
    QString verein, nation;
    QString grp;
    double gsort = 0;
    std::array<double, AbschnittCount> zeit{KeineZeit, KeineZeit, KeineZeit, KeineZeit, KeineZeit}; // days
    std::array<int, AbschnittCount> platz{};
    std::array<double, AbschnittCount> abstand{-1.0, -1.0, -1.0, -1.0, -1.0}; // days
    std::array<double, AbschnittCount> tempo{-1.0, -1.0, -1.0, -1.0, -1.0};   // km/h

    // A section's time; its speed from the section's length. A time that is not above 0 is none.
    void SetSectionTime(int abschnitt, double t, const TStreckenLaengen &laengen);
    bool HatZeit(int abschnitt) const { return zeit[size_t(abschnitt)] < KeineZeit; }
};

// A participant row as the grouping query gives it.
struct TPerformanceTeilnehmer {
    int startnr = 0;
    int id = 0;
    QString code, nachname, vorname, sex, nation, verein;
    int jahrgang = 0;
    QString grp;
    double gsort = 0;
};

// One stored run (tblZeit); times of day, NULL read as 0, a NULL result code as -1.
struct TPerformanceLauf {
    int teilnehmer = 0;
    double start = 0;
    double zwischen1 = 0;
    double zwischen2 = 0;
    double netto = 0;
    int ergcode = ErgKeinErgebnis;
};

struct TPerformanceOptionen {
    bool zwischenzeiten = false; // the competition captures intermediate times
    bool setzeZw2 = false;       // "Zw1 als Zw2 werten": split 1 serves as split 2
    TStreckenLaengen laengen{};
    // Section times are ranked and subtracted as the list shows them: rounded to `timeDecimals`
    // places and cut to `dezimalen`, as a run time is when it is stored.
    int dezimalen = 2;
    int timeDecimals = 2;
};

// The stored form of a length: a positive integer as text, anything else empty.
QString NormalizeLength(const QString &text);
// A length edit's text as a number, 0 when it is none.
int LengthValue(const QString &text);
// Lengths that are given must grow strictly from split 1 over split 2 to the finish.
bool LengthsPlausible(int s1, int s2, int sz);
// The length of every section; a difference section only when both of its lengths are known.
TStreckenLaengen SectionLengths(int s1, int s2, int sz);

// The time from the start to a split or the finish, from their times of day; a split past
// midnight counts as the finish does. 0 when there is none.
double AbschnittAbStart(double start, double tageszeit);

// The analysis: every participant with a valid run, sorted by group key and course time, every
// section ranked. Participants without a run row, with a result code other than 0 or without a
// run time are left out.
std::vector<TPersonPerformance> BuildPerformance(const std::vector<TPerformanceTeilnehmer> &teilnehmer,
                                                 const std::vector<TPerformanceLauf> &laeufe,
                                                 const TPerformanceOptionen &o);

// The participants of discipline `disziplin` who take part, with the group text and key of
// `gruppierung`; by club or nation the key is the position of the
// value among all participants' values, and an empty one is "(ohne Angabe)" before all groups.
std::vector<TPerformanceTeilnehmer> ReadPerformanceTeilnehmer(const QSqlDatabase &db, int disziplin,
                                                              TGruppierung gruppierung);
// The stored rows of one run, by participant.
std::vector<TPerformanceLauf> ReadPerformanceLaeufe(const QSqlDatabase &db, int disziplin, int durchgang);

// The columns of the list, in order ("stn" is the one integer column).
const QStringList &PerformanceSpalten();
// The texts of one row for every column but "stn", in column order. `dezimalen`: the decimals of
// times and speeds.
QStringList PerformanceZeile(const TPersonPerformance &e, bool zwischenzeiten, int dezimalen,
                             TZeitGenauigkeit genauigkeit);
