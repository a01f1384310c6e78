#pragma once
// The files written from a ranking: the fixed-width result file (".ext") and competition-header
// file (".rxt") of the association's result export, and the tab-separated result file of the
// certificate mail merge. Windows-1252, CR LF. A file that cannot be written throws with the
// reason; an existing file of that name is replaced. Times are rounded to `genauigkeit` first.
#include "core/TimeUtils.h"
#include "results/ranking/RanglisteTypes.h"

#include <QByteArray>
#include <QString>

class TBewerb;
struct TBefehlsKontext;

void WriteErgebnisText(const QString &fileName, const TRanglisteErgebnis &r, const TBewerb &b, int disziplin,
                       bool nation, TZeitGenauigkeit genauigkeit);
// A result-list date of zero is set to now and the competition saved first.
void WriteListenkopfText(const QString &fileName, const TRanglisteErgebnis &r, TBewerb &b, const TBefehlsKontext &c,
                         int disziplin, TZeitGenauigkeit genauigkeit);
// The classified entries ranked at most `maxRang`.
void ExportErgebnisText(const QString &fileName, const TRanglisteErgebnis &r, const TBewerb &b, int disziplin,
                        int maxRang, TZeitGenauigkeit genauigkeit);

// The bytes of each file, built without touching a file; the writers above put them in place.
// A value too wide for its fixed field throws EFileError (core/FileUtils.h) rather than being
// cut to a wrong one: the association reads the columns by position.
QByteArray ErgebnisTextBytes(const TRanglisteErgebnis &r, int disziplin, bool nation, TZeitGenauigkeit genauigkeit);
// `datum` is the result-list date to write (a day number; the writer sets a zero date first).
QByteArray ListenkopfTextBytes(const TRanglisteErgebnis &r, const TBewerb &b, int disziplin, double datum,
                               TZeitGenauigkeit genauigkeit);
QByteArray ErgebnisExportBytes(const TRanglisteErgebnis &r, const TBewerb &b, int disziplin, int maxRang,
                               TZeitGenauigkeit genauigkeit);
