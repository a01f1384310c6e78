#pragma once
// The main window's entry-list commands: import from a file ("aus &Datei ..."), a zip dropped on
// the window, and writing the entry list ("Nennliste ..." below "&Export").
#include <QString>

class TBewerb;
class TMainForm;

// The file the import's open dialog proposes: none in the club and toboggan types, otherwise
// <dataDir>/<number of discipline d>.zip. None either when the number would leave the folder.
QString NennlisteImportVorschlag(const TBewerb &bewerb, int d, const QString &dataDir);
// The file the export proposes: <dataDir>/<number>.zip, the number cut to seven characters in
// the FIS types, "Nennliste" when it is empty, and the same when the number would leave the folder.
QString NennlisteExportVorschlag(const TBewerb &bewerb, int d, const QString &dataDir);

// "aus &Datei ...": the note that nobody is deleted, the open dialog, the import.
void NennlisteAusDatei(TMainForm &form);
// The import of a file chosen otherwise (dropped, fetched), with the progress dialog.
void NennlisteImportieren(TMainForm &form, const QString &file);
// "Nennliste ..." below "&Export": the list header, the save dialog, the archive.
void NennlisteExportieren(TMainForm &form);
// The archive written to a file chosen otherwise (the online send's work file), under the hourglass.
void NennlisteSchreiben(const QString &file);
