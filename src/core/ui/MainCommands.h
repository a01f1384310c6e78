#pragma once
// The commands of the main window's menus and tool buttons, one function each. The window only
// decides when a command is available; what it does lives here. A command whose work is not part
// of this version says so (NotAvailable) and changes nothing.
#include "core/MainTitle.h"
#include "core/Services.h"

#include <QString>

class TMainForm;

namespace MainCommands {

// "Diese Funktion ist in dieser Version noch nicht verfügbar."
QString NotAvailableText();
void NotAvailable();

// &Datei
void NeuBewerb(TMainForm &f, bool nennliste, int typ); // every item below "&Neu"
void Oeffnen1(TMainForm &f);
void KopierenNach(TMainForm &f);
void SaveAs(TMainForm &f);
void Lschen1(TMainForm &f);
void ausDatei1(TMainForm &f);
void vonWebserver1(TMainForm &f);
void RKBPunkteliste1(TMainForm &f);
void FISPunkteliste1(TMainForm &f);
void eigenePunkteliste1(TMainForm &f);
void DOSLindra1(TMainForm &f);
void andereBewerbsdatei1(TMainForm &f);
void Nennliste3(TMainForm &f);
void Schliessen1(TMainForm &f);
void Beenden1(TMainForm &f);
// A zip dropped on the window (DroppedEntryListFile chose it).
void ImportDroppedNennliste(TMainForm &f, const QString &fileName);

// &Bearbeiten
void Bewerb2(TMainForm &f);
void Teilnehmer1(TMainForm &f);
void KlassenGruppen1(TMainForm &f);
void Kategorien1(TMainForm &f);
void Mannschaften1(TMainForm &f);
void manuelleVergabe1(TMainForm &f);
void nachEingabereihenfolge1(TMainForm &f);
void Automatisch1(TMainForm &f);
void Loeschen1(TMainForm &f);
void Sternchenfahrer1(TMainForm &f);
void Listenkopf1(TMainForm &f);
void Nenngeld1(TMainForm &f);
void Punktetabelle1(TMainForm &f);
void Vereinsliste1(TMainForm &f);

// &Zeiten
void Zeiterfassung1(TMainForm &f);
void Ausscheidung1(TMainForm &f);
void ClassementEmpfang1(TMainForm &f);
void ZeitenLoeschen(TMainForm &f, int durchgang); // 1: all runs, 2 or 3: that run and later
void Sonderzeiterfassung1(TMainForm &f);

// &Ausgabe and the result exports: the command results and output registered for `cmd`.
void Report(TMainForm &f, TCmd cmd);
void Online1(TMainForm &f);
void Uebersicht1(TMainForm &f);

// &Optionen
void Einstellungen1(TMainForm &f);
void Stammdaten1(TMainForm &f);
void Andere1(TMainForm &f);
void RKB3(TMainForm &f);
void FIS2(TMainForm &f);
void TeilnehmernachIDNrdeaktivieren1(TMainForm &f);
void AlleTeilnehmerOhneStartnummerDeaktivieren1(TMainForm &f);
void AlleTeilnehmerAktivieren1(TMainForm &f);
void Teilnehmer2(TMainForm &f);
void Disziplinbenennungen1(TMainForm &f);
void DateiAnHotline1(TMainForm &f);

// &?
void Info1(TMainForm &f);
void HandbuchLesen1(TMainForm &f);

} // namespace MainCommands
