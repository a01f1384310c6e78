#pragma once
// The team ranking: a first ranking pass of the classified team members, the selection of the
// teams and members that count (a tree the user ticks), and a second pass that ranks the teams by
// the summed results of their counting members. Both passes are engine runs with their own
// options; neither stores race points.
#include "core/BefehlsKontext.h"
#include "core/TimeUtils.h"
#include "results/ranking/RanglisteTypes.h"

#include <QString>

#include <functional>
#include <vector>

class TRanglisteDialoge;

struct TMannschaftMitglied {
    int id = 0;
    QString text;       // "Nachname, Vorname (code, #stn) result"
    double rpunkte = 0; // race points of the first pass
    bool checked = false;
};

struct TMannschaftKnoten {
    QString text;      // the group text
    long long key = 0; // the group key, rounded
    bool checked = false;
    std::vector<TMannschaftMitglied> mitglieder; // in ranking order

    int Gezaehlt() const;
};

// The selection tree and its tick rules, free of the widget that shows it.
class TMannschaftAuswahl {
public:
    std::vector<TMannschaftKnoten> teams;

    // "Selektion der ersten n": every team with at least n members (but "(ohne Angabe)") is ticked
    // with exactly its first n in ranking order; a tie on the n-th place does not tick one more.
    void SelectFirst(int n);
    // After the check box of a node changed: `mitglied` -1 is the team node itself.
    void Klick(int team, int mitglied);
    // "Weiter": -1 when every ticked team counts as many members as the first ticked one, else
    // the index of the first team that does not.
    int UngleicheMannschaft() const;
    bool IrgendeineMannschaft() const;
    bool Leer() const { return teams.empty(); }
};

// The first-pass text of a member node.
QString MannschaftMitgliedText(const TPersonRang &e, int druckart, int dezimalen, TZeitGenauigkeit genauigkeit);

// The tree of a first pass: one team node per group key, in the order of the engine's main
// comparator (race points when `druckart` is 1, else time).
TMannschaftAuswahl BuildMannschaftAuswahl(TRanglisteErgebnis &ersterLauf, int dezimalen, TZeitGenauigkeit genauigkeit);

// The options of the first pass (every classified team member) and of the second (what the
// selection ticked). The answers of the second pass are a copy of the ticks, so the ranking they
// leave does not depend on the tree living on.
TRanglisteOptions MannschaftErsterLauf(TRanglisteOptions p);
TRanglisteOptions MannschaftZweiterLauf(TRanglisteOptions p, const TMannschaftAuswahl &a, bool alleAusgeben);

// Race points under the F-value scheme need the discipline's F-value: asked for until it is set.
// Without it every member would get the same points and every team the same total. false when
// the prompt was cancelled; true when the run needs none.
bool EnsureFWert(const TBefehlsKontext &c, int disziplin, const TRanglisteOptions &p, TRanglisteDialoge &dialoge);

// The engine as the team and combination commands run it.
using TRanglisteLauf = std::function<TRanglisteErgebnis(const TBefehlsKontext &, const TRanglisteOptions &)>;

// The engine for the passes of one team ranking: a first pass (no selection yet) reads the
// competition file, the passes after it rank the same rows with their own options, so one more
// list from the selection costs no second read. Stores nothing.
TRanglisteLauf MannschaftLaeufe(TRanglisteDialoge &dialoge);
