#pragma once
// The main window's commands on whole competition files: the file dialogs, the mode and the
// caption around the plain functions of core/BewerbFileCommands.h.
class TMainForm;

namespace BewerbFileCommands {

void NeuBewerb(TMainForm &f, bool nennliste, int typ);
void Oeffnen(TMainForm &f);
void KopierenNach(TMainForm &f);
void SpeichernUnter(TMainForm &f);
void Loeschen(TMainForm &f);
void Schliessen(TMainForm &f);
void BewerbBearbeiten(TMainForm &f);
void Disziplinbenennungen(TMainForm &f);
void KomprimierenStammdaten(TMainForm &f);
void KomprimierenAndere(TMainForm &f);

} // namespace BewerbFileCommands
