#pragma once
// The ranking run of one discipline: its participants and stored runs read from the competition
// file, ranked by the competition type's rule, with race points and penalties where the list
// prints them. The ranking itself is pure (rows in, ranked rows out); reading and the write-back
// of race points are the only database work.
#include "core/BefehlsKontext.h"
#include "results/ranking/RanglisteCore.h"
#include "results/ranking/RanglisteTypes.h"

#include <QSqlDatabase>
#include <QString>

#include <utility>
#include <vector>

class TBewerb;
struct TSettings;

// What a ranking run asks the user. The program answers with its dialogs, tests with scripts.
class TRanglisteDialoge {
public:
    virtual ~TRanglisteDialoge() = default;
    // The F-value and maximum-points dialog of FIS (`verband` false) or of the association; it
    // stores the values in the settings. false when it was cancelled.
    virtual bool FWertMaxPunkte(bool verband) = 0;
    // The penalty dialog of one points group (it reads and stores tblZuschlag itself): the two
    // values it starts with, as the calculation gives them, and the two it was left with. In the
    // first pass of a FIS group they are the category adder and the Z-value, otherwise the
    // calculated and the applied penalty. `hinweis`, when not empty, tells why nothing was calculated.
    virtual std::pair<double, double> Zuschlag(const QString &gruppe, double feld1, double feld2, bool durchlauf,
                                               const QString &hinweis) = 0;
    // The first dialog of a FIS group, which asks for the adder and the Z-value and shows the
    // penalty they give with `basis`, the rounded formula value.
    virtual std::pair<double, double> ZuschlagAdder(const QString &gruppe, double basis)
    {
        (void)basis;
        return Zuschlag(gruppe, 0, 0, false, QString());
    }
};

// Ranks the discipline of the context's competition with `p`. Database errors are thrown, and so
// is a context without a competition.
TRanglisteErgebnis BuildRangliste(const TBefehlsKontext &c, const TRanglisteOptions &p, TRanglisteDialoge &dialoge);

// What a ranking run reads from the competition file and the master database.
struct TRanglisteDaten {
    std::vector<TPersonRang> teilnehmer; // the active participants, their group texts and keys
    std::vector<TRangZeitZeile> zeiten;
    TRangKontext kontext; // without F-value and maximum points
};
// Reads discipline `disziplin` for `p` from `bewerbDb`; the points table from `stammdatDb` when
// the run prints race points by it. `austrian`: the Austrian variant's rules. Database errors are
// thrown.
TRanglisteDaten LoadRanglisteDaten(const QSqlDatabase &bewerbDb, const QSqlDatabase &stammdatDb, const TBewerb &b,
                                   int disziplin, const TRanglisteOptions &p, bool austrian);
// The query of that reading for the participants: the active ones of discipline index `d` with
// their group texts and keys, by id.
QString RanglisteTeilnehmerQuery(const TBewerb &b, int d);
// The F-value and maximum points of a competition type and discipline from `s` (MaxPunkte.h reads
// the maximum).
std::pair<int, double> FWertAusSettings(const TSettings &s, int typ, int disziplin);
// Stores the race points of every entry of `r` in one transaction; throws and stores nothing when
// a statement fails.
void WriteRennpunkte(const QSqlDatabase &db, const TRanglisteErgebnis &r);
// The rows the scale values of the schoolchildren variant are averaged from: the active
// participants whose run 1 has a result other than not started, by category letter and points,
// highest first; no points (IstKeinePunkte) read as 0.
std::vector<TPunkteZeile> LoadSkalenPunkte(const QSqlDatabase &bewerbDb, const TBewerb &b, int disziplin);
