#pragma once
// The result exports of the "Export" menu: the association's result zip, the FIS XML result file
// and the masters zip of the current discipline.
//
// No local path depends on the competition number: the work files have fixed names in a
// temporary folder below TEMP, and the number, made a plain file name, only names the proposed
// file and the archive's members. An archive is packed in memory and replaces the chosen file
// only when every member was packed, so a failure leaves no half-written file and the old one
// as it was.
#include "core/Services.h"
#include "results/ranking/RanglisteTypes.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class QSqlDatabase;
class TBewerb;
struct TBefehlsKontext;

enum class TErgebnisExportArt {
    Verband, // "Ergebnis an &RKB ..."
    FIS,     // "Ergebnis an &FIS ..."
    Masters, // "Ergebnis für &Masters ..."
};

// The base of every name an export makes: the competition number of the discipline (its first
// seven characters for the FIS and masters files and the association's zip of a FIS competition)
// without the characters a file name must not hold. Empty when nothing usable is left.
QString ExportBasisname(TErgebnisExportArt art, const TBewerb &b, int disziplin);
// DataDir/<base>.zip, or .xml for the FIS file; empty without a base.
QString ExportVorschlag(TErgebnisExportArt art, const TBewerb &b, int disziplin, const QString &dataDir);

// The ranking choices the export sets on the result-list dialog it does not show.
TRanglisteOptions ExportRanglisteOptions(TErgebnisExportArt art, const TBewerb &b);
// Whether the export ranks at all: the association's zip of a FIS competition holds the
// competition file and the logos only.
bool ExportBrauchtRangliste(TErgebnisExportArt art, const TBewerb &b);

// The work folders (tempDir/export-…) that exports killed half way left behind, each with its
// copy of the competition, are removed; a folder whose export still runs in another instance of
// the program keeps its lock there and stays.
void EntferneExportReste(const QString &tempDir);

// The outcome of the result-list dialog's creation checks.
struct TExportPruefung {
    TModalResult ergebnis = TModalResult::None; // None: passed; Retry: to the eliminations; else stop
    int maxFinishedRun = -1;                    // highest finished run, -1 for none
};

// What an export needs of the ranking side and of the eliminations; the program fills it from
// the result-list dialog, the ranking engine and the text writers, a test with its own.
struct TErgebnisExportDienste {
    std::function<TExportPruefung()> pruefen;
    std::function<TRanglisteErgebnis(const TRanglisteOptions &)> rangliste;
    std::function<void(const QString &file, const TRanglisteErgebnis &r, bool nation)> ergebnisText;
    std::function<void(const QString &file, const TRanglisteErgebnis &r)> listenkopfText;
    std::function<void()> ausscheidung;
    // The open competition's database; the association zip copies it.
    std::function<QSqlDatabase()> datenbank;
};

using TZipMembers = QList<QPair<QString, QByteArray>>;

// The members of an export's archive in their order, from a built ranking (none for the
// association's zip of a FIS competition). Work files go to `arbeitsordner`, under fixed names.
// Throws what the writers and the copy throw.
TZipMembers ExportMembers(TErgebnisExportArt art, const TBefehlsKontext &c, const TRanglisteErgebnis *r,
                          const TErgebnisExportDienste &dienste, const QString &arbeitsordner);

// Packs the members and replaces `file` with the archive. Throws EFileError with the reason;
// then the file is as it was before.
void SchreibeArchiv(const QString &file, const TZipMembers &members);

// One export command from its first check to the written file: the messages and questions of
// the export go through UserDialogs, errors are shown; its file dialog opens in the settings' data
// folder. Nothing without a competition.
void RunErgebnisExport(TErgebnisExportArt art, const TBefehlsKontext &c, const TErgebnisExportDienste &dienste);
