// The name or points list of the participant frame's second tab: opening it for the competition,
// narrowing it to the code and names typed, and taking a person over into the entry.
#include "registration/TeilnehmerFrame.h"

#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ErrorText.h"
#include "core/KlassenUtils.h"
#include "core/ResourceStrings.h"
#include "core/Settings.h"
#include "platform/WaitCursor.h"
#include "registration/Namensliste.h"
#include "registration/NamenslisteView.h"

#include <QLineEdit>
#include <QTabWidget>

// Opens the list for the competition's type. Construction calls it with the hourglass on; a
// database error is reported here and the frame opens with an empty list.
void TFrameTeilnehmer::LoadPointlist()
{
    const int tab = tabsListen->indexOf(pgNamensliste);
    tabsListen->setTabText(tab, LoadStr(Msg::TabNamensliste));
    try {
        tabsListen->setTabText(tab,
                               lvNamen->Oeffnen(Context().dm->cxnStammdat(), FBewerb->typ,
                                                Context().settings->DisplayAlternativeList, FNamenCache));
    } catch (const std::exception &e) {
        WaitCursor::resetAll();
        ReportDbError(QStringLiteral("Teilnehmer.LoadPointlist"), MessageOf(e));
    }
}

// Every timer tick; narrows the list to the code and names typed while FFilterPending.
void TFrameTeilnehmer::FilterNamelist()
{
    if (!FFilterPending)
        return;
    FFilterPending = false;
    lvNamen->Filtern(edtCode->text(), edtNachname->text(), edtVorname->text(), NamenslisteCodeLaenge(FBewerb->typ));
}

// Enter in the code or name fields or in lvNamen, or a double click in lvNamen.
bool TFrameTeilnehmer::TakeFromNamelist()
{
    const std::optional<TNamenPerson> gewaehlt = lvNamen->UebernahmePerson();
    if (!gewaehlt) {
        lvNamen->viewport()->update();
        return false;
    }
    const TNamenPerson &person = *gewaehlt;

    // A start number typed before the take-over stays.
    bool ok = false;
    int startnr = edtStartnr->text().trimmed().toInt(&ok);
    if (!ok)
        startnr = FRec.startnr;

    const TTeilnehmerDaten vorher = FRec;
    try {
        UebernimmPerson(person, *FBewerb, Context().dm->cxnBewerb(), Context().dm->cxnStammdat(), IsAustrian(), FRec);
    } catch (const std::exception &e) {
        // Nothing was taken over; the error must not escape into the event loop.
        ReportDbError(QStringLiteral("Teilnehmer.TakeFromNamelist"), MessageOf(e));
        return false;
    }

    VortragNachUebernahme(vorher);
    edtID->setFocus();
    LockPersonFields(true);
    edtVerein->setEnabled(VereinFreiNachUebernahme(*FBewerb));
    ShowData();
    edtStartnr->setText(startnr != 0 ? QString::number(startnr) : QString());
    AssignClassByYear(false);
    FModified = true;
    FZugewiesen = true;
    // Typing goes on in the first field the list left open (the start number is typed before).
    FocusFieldToFill();
    return true;
}
