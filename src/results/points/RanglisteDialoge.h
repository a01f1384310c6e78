#pragma once
// The program's answers to what a ranking run asks: the F-value and maximum-points dialog and the
// penalty dialog, shown over the active window.
#include "core/BefehlsKontext.h"
#include "results/ranking/Rangliste.h"

// The penalty dialog works on the competition, discipline and competition connection of the
// context it was made with. Callers: `BuildRangliste(context, p, TProgramRanglisteDialoge(context))`.
class TProgramRanglisteDialoge : public TRanglisteDialoge {
public:
    explicit TProgramRanglisteDialoge(const TBefehlsKontext &c) : m_k(c) { }

    bool FWertMaxPunkte(bool verband) override;
    std::pair<double, double> Zuschlag(const QString &gruppe, double feld1, double feld2, bool durchlauf,
                                       const QString &hinweis) override;
    std::pair<double, double> ZuschlagAdder(const QString &gruppe, double basis) override;

private:
    TBefehlsKontext m_k;
};
