/*
 * Runs the point and surcharge dialogs over the active window and returns their answers, taking
 * competition, connection and discipline from the command context m_k.
 */
#include "results/points/RanglisteDialoge.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/ResourceStrings.h"
#include "results/points/FWertMaxPunkte.h"
#include "results/points/ZuschlagVormaske.h"

#include <QApplication>

#include <stdexcept>

bool TProgramRanglisteDialoge::FWertMaxPunkte(bool verband)
{
    return ShowFWertMaxPunkteDialog(verband ? 1 : 0, QApplication::activeWindow()) == TModalResult::Ok;
}

std::pair<double, double> TProgramRanglisteDialoge::Zuschlag(const QString &gruppe, double feld1, double feld2,
                                                             bool durchlauf, const QString &hinweis)
{
    const TBefehlsKontext &c = m_k;
    // Both surcharge calls need an open competition and throw without one, as any returned pair
    // would look like an answer.
    if (!c.bewerb || !c.dm)
        throw EDatabaseError(LoadStr(Msg::KeinBewerbOffen));
    return RunZuschlagVormaske(c.dm->cxnBewerb(), c.disziplin, c.bewerb->typ, durchlauf, gruppe, feld1, feld2,
                               QApplication::activeWindow(), hinweis, std::nullopt, !c.NurLesen());
}

std::pair<double, double> TProgramRanglisteDialoge::ZuschlagAdder(const QString &gruppe, double basis)
{
    const TBefehlsKontext &c = m_k;
    if (!c.bewerb || !c.dm)
        throw EDatabaseError(LoadStr(Msg::KeinBewerbOffen));
    // Differs from Zuschlag in passing `basis` where that call passes nullopt; the run flag is
    // fixed to false and both fields start at 0.
    return RunZuschlagVormaske(c.dm->cxnBewerb(), c.disziplin, c.bewerb->typ, false, gruppe, 0, 0,
                               QApplication::activeWindow(), QString(), basis, !c.NurLesen());
}
