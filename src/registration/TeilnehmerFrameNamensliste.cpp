// The name or points list of the participant frame's second tab. Until the list is built here,
// the tab stays empty: no person can be taken over, and the filter has nothing to narrow.
#include "registration/TeilnehmerFrame.h"

#include "core/ResourceStrings.h"

#include <QTabWidget>

// Opens the list for the competition's type. Construction calls it with the hourglass on; a
// database error is to be reported here ("Teilnehmer.LoadPointlist") and the frame opens anyway.
void TFrameTeilnehmer::LoadPointlist()
{
    tabsListen->setTabText(tabsListen->indexOf(pgNamensliste), LoadStr(Msg::TabNamensliste));
}

// Every timer tick; narrows the list to the code and names typed while FFilterPending.
void TFrameTeilnehmer::FilterNamelist()
{
    FFilterPending = false;
}

// Enter in the code or name fields or in lvNamen, or a double click in lvNamen.
void TFrameTeilnehmer::TakeFromNamelist()
{
}
