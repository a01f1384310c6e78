/*
 * Runs the import and export of an entry list as a zip file: it proposes a path in the data
 * folder, lets the user choose and passes the file on to ImportNennliste or CreateNennliste. The
 * commands do nothing while Bewerb is null. NennlisteImportieren and NennlisteSchreiben take a
 * file already chosen, and the export dialog ends in the latter.
 */
#include "registration/NennlisteCommands.h"

#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/GlobalVars.h"
#include "core/BefehlsKontext.h"
#include "core/ListUtils.h"
#include "core/ResourceStrings.h"
#include "core/Settings.h"
#include "core/ui/SubsystemCommands.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"
#include "platform/ZipArchive.h"
#include "registration/import/ImportNennlisteUnit.h"
#include "registration/import/NennlisteUnit.h"

#include <QDir>

namespace {

// The number comes from the competition's parameters: a name with a folder in it proposes nothing.
QString InDataDir(const QString &dataDir, const QString &name)
{
    // A name that SafeMemberFileName would alter is refused, not corrected, so the user is never
    // offered a different number.
    if (Zip::SafeMemberFileName(name) != name)
        return QString();
    return QDir(dataDir).filePath(name);
}

} // namespace

QString NennlisteImportVorschlag(const TBewerb &bewerb, int d, const QString &dataDir)
{
    // These competition types get no proposal.
    if (IsVereinsart(bewerb.typ))
        return QString();
    return InDataDir(dataDir, bewerb.disziplin.at(size_t(d)).bewerbsnummer + QStringLiteral(".zip"));
}

QString NennlisteExportVorschlag(const TBewerb &bewerb, int d, const QString &dataDir)
{
    QString nummer = NennlisteNummer(bewerb, d);
    const QString standard = QDir(dataDir).filePath(LoadStr(Msg::NennlisteStandardname) + QStringLiteral(".zip"));
    // The standard name serves twice: when there is no number, and when InDataDir refuses the one
    // there is.
    if (nummer.isEmpty())
        return standard;
    const QString file = InDataDir(dataDir, nummer + QStringLiteral(".zip"));
    return file.isEmpty() ? standard : file;
}

void NennlisteAusDatei(TMainForm &form)
{
    if (!Bewerb)
        return;
    UserDialogs::showInfo(LoadStr(Msg::NennlisteImportHinweis));
    RunImportCommand(
        form, {LoadStr(Msg::DlgNennlisteImportieren), LoadStr(Msg::FilterNennliste), {QStringLiteral("zip")}},
        [](const QString &file, TProgressForm *progress) { ImportNennliste(file, progress); },
        NennlisteImportVorschlag(*Bewerb, CurrentDiscipline, Settings.DataDir));
}

void NennlisteImportieren(TMainForm &form, const QString &file)
{
    if (!Bewerb)
        return;
    RunImportFile(form, file, [](const QString &f, TProgressForm *progress) { ImportNennliste(f, progress); });
}

void NennlisteExportieren(TMainForm &)
{
    // A true result from EnsureListHeader ends the export before a file is asked for.
    if (!Bewerb || EnsureListHeader(CurrentBefehlsKontext()))
        return;
    UserDialogs::FileRequest req;
    req.caption = LoadStr(Msg::DlgNennlisteSpeichernUnter);
    req.directory = Settings.DataDir;
    req.fileName = NennlisteExportVorschlag(*Bewerb, CurrentDiscipline, Settings.DataDir);
    req.filter = LoadStr(Msg::FilterNennliste);
    req.defaultSuffix = QStringLiteral("zip");
    req.confirmOverwrite = true;
    const QString file = UserDialogs::getSaveFileName(req);
    // An empty name means no file was chosen, and nothing is written.
    if (!file.isEmpty())
        NennlisteSchreiben(file);
}

void NennlisteSchreiben(const QString &file)
{
    // Tested again, since this can be called without the dialog above.
    if (!Bewerb)
        return;
    WaitCursor wait;
    // The message appears only when CreateNennliste reports success.
    if (CreateNennliste(file))
        UserDialogs::showFileWritten(file);
}
