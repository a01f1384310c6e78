#include "results/points/RanglisteDialoge.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/GlobalVars.h"
#include "results/points/FWertMaxPunkte.h"
#include "results/points/ZuschlagVormaske.h"

#include <QApplication>

#include <stdexcept>

namespace {

class TProgramRanglisteDialoge : public TRanglisteDialoge {
public:
    bool FWertMaxPunkte(bool verband) override
    {
        return ShowFWertMaxPunkteDialog(verband ? 1 : 0, QApplication::activeWindow()) == TModalResult::Ok;
    }

    std::pair<double, double> Zuschlag(const QString &gruppe, double feld1, double feld2, bool durchlauf,
                                       const QString &hinweis) override
    {
        if (!Bewerb || !DM1)
            throw EDatabaseError(QStringLiteral("Kein Bewerb geöffnet"));
        return RunZuschlagVormaske(DM1->cxnBewerb(), CurrentDiscipline, Bewerb->typ, durchlauf, gruppe, feld1, feld2,
                                   QApplication::activeWindow(), hinweis);
    }
};

} // namespace

TRanglisteDialoge &ProgramRanglisteDialoge()
{
    static TProgramRanglisteDialoge dialoge;
    return dialoge;
}
