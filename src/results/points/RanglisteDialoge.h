#pragma once
// The program's answers to what a ranking run asks: the F-value and maximum-points dialog and the
// penalty dialog, shown over the active window.
#include "core/BefehlsKontext.h"
#include "results/ranking/Rangliste.h"

#include <optional>

// The penalty dialog works on the competition, discipline and competition connection of the
// context it was made with; made without one, on those of the command running when it asks.
// Callers: `BuildRangliste(context, p, TProgramRanglisteDialoge(context))`.
class TProgramRanglisteDialoge : public TRanglisteDialoge {
public:
    TProgramRanglisteDialoge() = default;
    explicit TProgramRanglisteDialoge(const TBefehlsKontext &c) : m_k(c) { }

    bool FWertMaxPunkte(bool verband) override;
    std::pair<double, double> Zuschlag(const QString &gruppe, double feld1, double feld2, bool durchlauf,
                                       const QString &hinweis) override;

private:
    std::optional<TBefehlsKontext> m_k;
};

// One without a context of its own serves every run.
TRanglisteDialoge &ProgramRanglisteDialoge();
