/*
 * Exports the results of one discipline as a single XML file for the FIS or as a zip for the
 * association or the masters. RunErgebnisExport leads through the checks, the file dialog and the
 * ranking; then the XML is written directly, or ExportMembers collects the members by way of a
 * temporary work folder and SchreibeArchiv packs them. The helpers throw on failure, and
 * RunErgebnisExport turns that into one error message. Each work folder holds a lock file, by
 * which EntferneExportReste tells a leftover from the folder of a running export.
 */
#include "results/export/ErgebnisExport.h"

#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/BefehlsKontext.h"
#include "core/DM1Unit.h"
#include "core/ErrorText.h"
#include "core/FileUtils.h"
#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "core/ResourceStrings.h"
#include "core/Settings.h"
#include "platform/IoErrorText.h"
#include "platform/SafeFile.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"
#include "platform/ZipArchive.h"
#include "results/export/ErgebnisFIS.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <cerrno>

namespace {

bool IstFIS(const TBewerb &b) { return IsFISArt(b.typ); }

// FIS and masters exports cut the number to seven characters for every competition type, the
// association export only for the FIS types.
bool Nr7(TErgebnisExportArt art, const TBewerb &b) { return art != TErgebnisExportArt::Verband || IstFIS(b); }

// Fixed names of the work files: nothing of the competition number reaches a local path.
const QString WorkExt = QStringLiteral("ergebnis.ext");
const QString WorkRxt = QStringLiteral("ergebnis.rxt");
const QString WorkXml = QStringLiteral("ergebnis.xml");
const QString WorkDb = QStringLiteral("bewerb.db");
// Also the search pattern of the clean-up, which leaves other folders in TEMP alone.
const QString WorkPrefix = QStringLiteral("export-");
// Held while the export runs: a folder whose lock is held by a running process is not a leftover.
const QString WorkLock = QStringLiteral("export.lock");

QByteArray ReadWorkFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(
            QStringLiteral("%1: %2").arg(path, IoErrorText::File(file.error(), errno, file.errorString())));
    QByteArray data = file.readAll();
    // readAll returns what it got even when reading breaks off. Without this second test a
    // truncated file would go into the archive unnoticed.
    if (file.error() != QFileDevice::NoError)
        throw EFileError(
            QStringLiteral("%1: %2").arg(path, IoErrorText::File(file.error(), errno, file.errorString())));
    return data;
}

QString Fehlertext(const QStringList &fehler)
{
    return LoadStrFmt(Msg::ErgebnisNichtExportiert, {fehler.join(QStringLiteral("\r\n"))});
}

// Called once the file is written, so it informs and stops nothing; without affected names it
// stays silent.
void ZeigeZeichenreferenzen(const TRanglisteErgebnis &r)
{
    const QStringList namen = ErgebnisFISZeichenreferenzen(r);
    if (namen.isEmpty())
        return;
    UserDialogs::showInfo(LoadStrFmt(Msg::XmlZeichenreferenzen, {namen.join(QStringLiteral("\r\n"))}));
}

} // namespace

void EntferneExportReste(const QString &tempDir)
{
    if (tempDir.isEmpty())
        return;
    const QDir temp(tempDir);
    const QStringList folders =
        temp.entryList({WorkPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : folders) {
        QDir folder(temp.filePath(name));
        QLockFile lock(folder.filePath(WorkLock));
        // Only the lock of a process that is gone counts as stale, however old a live one is.
        lock.setStaleLockTime(0);
        // A folder without a lock file is removed as well. Otherwise tryLock(0) tries once without
        // waiting: success means that no running process holds the lock, and a folder whose lock
        // cannot be taken is skipped.
        if (QFileInfo::exists(folder.filePath(WorkLock)) && !lock.tryLock(0))
            continue;
        // Released before the removal, because Windows does not delete a file that is still held
        // open.
        lock.unlock();
        // A folder that cannot be removed is logged, and the loop goes on with the next one.
        if (!folder.removeRecursively())
            LogLine(QStringLiteral("Export: Ordner %s nicht entfernt"), {folder.path()});
    }
}

QString ExportBasisname(TErgebnisExportArt art, const TBewerb &b, int disziplin)
{
    QString nr = b.disziplin.at(size_t(disziplin)).bewerbsnummer.trimmed();
    if (Nr7(art, b))
        nr = nr.left(7);
    // Trimmed again because the cut can end on a blank: "123456 89" is first cut to "123456 ". An
    // empty result tells the callers that the number gives no usable file name.
    const QString name = SafeFileName(nr).trimmed();
    return IsPlainFileName(name) ? name : QString();
}

QString ExportVorschlag(TErgebnisExportArt art, const TBewerb &b, int disziplin, const QString &dataDir)
{
    const QString basis = ExportBasisname(art, b, disziplin);
    if (basis.isEmpty())
        return QString();
    // The full path in the data folder, used as the file dialog's suggestion; only the FIS export
    // is a bare XML file.
    return QDir(dataDir).filePath(basis
                                  + (art == TErgebnisExportArt::FIS ? QStringLiteral(".xml") : QStringLiteral(".zip")));
}

TRanglisteOptions ExportRanglisteOptions(TErgebnisExportArt art, const TBewerb &b)
{
    TRanglisteOptions p;
    // What the dialog's creation chooses before the export presets its fields.
    p.Berechnungsschema = IsVereinsart(b.typ) ? 1 : 0;
    p.Durchgang = 0;
    switch (art) {
    case TErgebnisExportArt::Verband:
        p.Gruppierung = p.RennpunkteGruppierung = TGruppierung::Kategorie;
        // Druckart is 1 for the FIS types, for association types with points and for a club
        // competition with punktewertung, otherwise 0. That club competition also has its
        // Berechnungsschema set to 0 below, whatever was chosen above.
        p.Druckart =
            (IsFISArt(b.typ) || IsVerbandsartMitPunkten(b.typ) || (b.typ == BaVereinsBewerb && b.punktewertung)) ? 1
                                                                                                                 : 0;
        if (b.typ == BaVereinsBewerb && b.punktewertung)
            p.Berechnungsschema = 0;
        break;
    case TErgebnisExportArt::FIS:
        p.Gruppierung = p.RennpunkteGruppierung = TGruppierung::Kategorie;
        p.Druckart = 1;
        break;
    case TErgebnisExportArt::Masters:
        // The masters are the only export without grouping; the other two group by Kategorie.
        p.Gruppierung = p.RennpunkteGruppierung = TGruppierung::Keine;
        p.Druckart = 1;
        break;
    }
    return p;
}

bool ExportBrauchtRangliste(TErgebnisExportArt art, const TBewerb &b)
{
    // Must agree with the condition in ExportMembers: the association archive of a FIS type holds
    // no lists, so no ranking is calculated for it. In the cases where this is true, ExportMembers
    // dereferences r.
    return !(art == TErgebnisExportArt::Verband && IstFIS(b));
}

TZipMembers ExportMembers(TErgebnisExportArt art, const TBefehlsKontext &c, const TRanglisteErgebnis *r,
                          const TErgebnisExportDienste &dienste, const QString &arbeitsordner)
{
    const TBewerb &b = *c.bewerb;
    const int disziplin = c.disziplin;
    const QString basis = ExportBasisname(art, b, disziplin);
    // RunErgebnisExport has tested this already; the exception covers a direct call, since the
    // members are named after the number.
    if (basis.isEmpty())
        throw EFileError(LoadStr(Msg::KeineBewerbsnummer));
    const QDir work(arbeitsordner);
    TZipMembers members;
    // Reads the whole work file into memory, so the members outlive the work folder. The file must
    // have been written before add is called.
    auto add = [&](const QString &member, const QString &workFile) {
        members.append({member, ReadWorkFile(work.filePath(workFile))});
    };
    switch (art) {
    case TErgebnisExportArt::Verband:
        if (!IstFIS(b)) {
            dienste.ergebnisText(work.filePath(WorkExt), *r, false);
            dienste.listenkopfText(work.filePath(WorkRxt), *r);
            add(basis + QStringLiteral(".ext"), WorkExt);
            add(basis + QStringLiteral(".rxt"), WorkRxt);
        }
        // The archive gets a copy made in the work folder, for every competition type. For the FIS
        // types this database and the logos are the whole content.
        KopiereDatenbank(dienste.datenbank(), work.filePath(WorkDb));
        add(basis + QStringLiteral(".db"), WorkDb);
        break;
    case TErgebnisExportArt::FIS: break; // not an archive
    case TErgebnisExportArt::Masters:
        dienste.ergebnisText(work.filePath(WorkExt), *r, true);
        ExportRanglisteFIS(work.filePath(WorkXml), *r, c, true);
        add(basis + QStringLiteral(".ext"), WorkExt);
        add(basis + QStringLiteral(".xml"), WorkXml);
        return members; // the masters take no logos
    }
    // The logos beside the competition file, the footer logo only when the list prints it.
    const QDir folder = QFileInfo(b.datei).absoluteDir();
    int hoehe = 0;
    // A missing logo is passed over in silence, but one that exists and cannot be read ends the
    // export with an exception.
    if (QFileInfo(folder.filePath(QStringLiteral("LOGO2.BMP"))).isFile())
        members.append({QStringLiteral("LOGO2.BMP"), ReadWorkFile(folder.filePath(QStringLiteral("LOGO2.BMP")))});
    if (b.GetFussLogo(hoehe) && QFileInfo(folder.filePath(QStringLiteral("LOGO3.BMP"))).isFile())
        members.append({QStringLiteral("LOGO3.BMP"), ReadWorkFile(folder.filePath(QStringLiteral("LOGO3.BMP")))});
    return members;
}

void SchreibeArchiv(const QString &file, const TZipMembers &members)
{
    QByteArray archive;
    QString error;
    // The archive is packed completely in memory before the target is touched, so a packing error
    // leaves an existing file as it was. Both errors carry the target path in front.
    if (!Zip::PackMembers(members, archive, &error))
        throw EFileError(QStringLiteral("%1: %2").arg(file, error));
    if (!WriteFileSafely(file, archive, &error))
        throw EFileError(QStringLiteral("%1: %2").arg(file, error));
}

void RunErgebnisExport(TErgebnisExportArt art, const TBefehlsKontext &c, const TErgebnisExportDienste &dienste)
{
    if (!c.bewerb)
        return;
    TBewerb &b = *c.bewerb;
    const int disziplin = c.disziplin;
    const TDisziplin &d = b.disziplin.at(size_t(disziplin));
    // A blank number and one that gives no file name get different warnings, and both end the
    // export before the check or a dialog runs.
    if (d.bewerbsnummer.trimmed().isEmpty()) {
        UserDialogs::showWarning(LoadStr(Msg::KeineBewerbsnummer));
        return;
    }
    const QString vorschlag = ExportVorschlag(art, b, disziplin, c.settings->DataDir);
    if (vorschlag.isEmpty()) {
        UserDialogs::showWarning(LoadStrFmt(Msg::BewerbsnummerKeinDateiname, {d.bewerbsnummer}));
        return;
    }
    try {
        const TExportPruefung pruefung = dienste.pruefen();
        // Retry skips the export and goes straight to ausscheidung at the end. None carries on,
        // and any other result ends the command without a message.
        if (pruefung.ergebnis != TModalResult::Retry) {
            if (pruefung.ergebnis != TModalResult::None)
                return;
            // Exports only when the last finished run reaches the number of runs: with two runs, 2
            // passes and 1 leads to the question below. A negative value never passes.
            if (pruefung.maxFinishedRun >= 0 && pruefung.maxFinishedRun >= d.durchgaenge) {
                const bool xml = art == TErgebnisExportArt::FIS;
                UserDialogs::FileRequest req;
                req.kind = UserDialogs::FileRequest::Save;
                req.caption = LoadStr(Msg::DlgErgebnisSpeichernUnter);
                req.directory = c.settings->DataDir;
                req.fileName = vorschlag;
                req.filter = LoadStr(xml ? Msg::FilterErgebnisdateienXml : Msg::FilterErgebnisdateien);
                req.defaultSuffix = xml ? QStringLiteral("xml") : QStringLiteral("zip");
                req.confirmOverwrite = true;
                const QString file = UserDialogs::getSaveFileName(req);
                if (file.isEmpty())
                    return;

                TRanglisteErgebnis r;
                QStringList fehler;
                {
                    // The inner block ends the wait cursor before the warnings and messages that
                    // follow it.
                    WaitCursor wait;
                    if (ExportBrauchtRangliste(art, b)) {
                        r = dienste.rangliste(ExportRanglisteOptions(art, b));
                        if (r.abgebrochen)
                            return; // the F-value prompt was cancelled
                        // A file the federation would refuse is not written.
                        if (art != TErgebnisExportArt::Verband)
                            fehler = ErgebnisFISFehler(r);
                        else if (r.liste.empty())
                            fehler << QStringLiteral("Die Ergebnisliste enthält keine Teilnehmer.");
                    }
                    // The FIS file goes straight to the chosen path. The archives need the work
                    // folder, and with any entry in fehler neither branch runs, so nothing is
                    // written.
                    if (fehler.isEmpty() && xml) {
                        ExportRanglisteFIS(file, r, c, false);
                    } else if (fehler.isEmpty()) {
                        // Qt replaces the XXXXXX with random characters, so each export has its
                        // own folder. It is removed when this block is left, by an exception too.
                        QTemporaryDir work(ProgramFile(QStringLiteral("TEMP")) + QLatin1Char('/') + WorkPrefix
                                           + QStringLiteral("XXXXXX"));
                        if (!work.isValid())
                            throw EFileError(QStringLiteral("%1: %2").arg(
                                work.path(), IoErrorText::File(QFileDevice::OpenError, errno, work.errorString())));
                        // Declared after work and so destroyed before it: the lock is released
                        // first, and then the folder can be removed.
                        QLockFile lock(QDir(work.path()).filePath(WorkLock));
                        lock.setStaleLockTime(0);
                        lock.tryLock(0);
                        SchreibeArchiv(file, ExportMembers(art, c, &r, dienste, work.path()));
                    }
                }
                if (!fehler.isEmpty()) {
                    UserDialogs::showWarning(Fehlertext(fehler));
                    return;
                }
                UserDialogs::showFileWritten(file);
                if (art != TErgebnisExportArt::Verband) {
                    ZeigeZeichenreferenzen(r);
                    // The file is written all the same: the federation's office can add the number.
                    if (!d.HatFISTdNummer())
                        UserDialogs::showWarning(LoadStrFmt(Msg::XmlOhneTdNummer, {d.bewerbsnummer.trimmed()}));
                }
                // A finished export ends here; ausscheidung belongs to the other ways through this
                // function.
                return;
            }
            // Names the first run that is not finished, and at least 1: a maxFinishedRun of 1 asks
            // about run 2, and -1 asks about run 1. Answering yes leads on to ausscheidung.
            if (!UserDialogs::askYesNo(
                    LoadStrFmt(Msg::DurchgangNichtAbgeschlossen, {std::max(1, pruefung.maxFinishedRun + 1)})))
                return;
        }
        dienste.ausscheidung();
    } catch (const std::exception &e) {
        // Check, ranking, file and archive errors all arrive here. The work folder is gone by
        // then, because leaving its block has cleaned it up.
        UserDialogs::showError(MessageOf(e));
    }
}
