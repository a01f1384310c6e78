#include "core/BewerbFileCommands.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/ErrorText.h"
#include "core/FileUtils.h"
#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "core/ResourceStrings.h"
#include "core/Settings.h"
#include "platform/Format.h"
#include "platform/WaitCursor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <filesystem>
#include <optional>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace BewerbFileCommands {

namespace {

const QString kSuffix = QStringLiteral("db");

QString CanonicalOrAbsolute(const QString &path)
{
    const QFileInfo fi(path);
    const QString c = fi.canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : c;
}

// The connection belongs on the open competition's file, or nowhere without one.
void ReturnToOpenCompetition()
{
    if (!DM1)
        return;
    if (Bewerb && !Bewerb->datei.isEmpty())
        DM1->SetBewerbFile(Bewerb->datei);
    else
        DM1->SetBewerbFile(QString());
}

UserDialogs::FileRequest Request(UserDialogs::FileRequest::Kind kind, Msg caption, Msg filter)
{
    UserDialogs::FileRequest r;
    r.kind = kind;
    r.caption = LoadStr(caption);
    r.directory = Settings.DataDir;
    r.filter = LoadStr(filter);
    r.defaultSuffix = kSuffix;
    return r;
}

// The messages of the integrity check, "ok" alone when there is nothing to report.
QStringList IntegrityFindings(const QSqlDatabase &db)
{
    QStringList findings;
    QSqlQuery q = DbExec(db, QStringLiteral("PRAGMA integrity_check"));
    while (DbNext(q))
        findings << q.value(0).toString();
    if (findings == QStringList{QStringLiteral("ok")})
        findings.clear();
    else if (findings.isEmpty())
        findings << QStringLiteral("integrity_check");
    return findings;
}

QString FirstFindings(const QStringList &findings) { return findings.mid(0, 5).join(QStringLiteral("\r\n")); }

// A file that has reached the disk before it replaces another.
void SyncFile(const QString &path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(path);
#endif
}

// Marked read-only, or SQLite could not write it or its journal beside it.
bool IsReadOnlyFile(const QString &path)
{
    const QFileInfo fi(path);
    const QFileInfo folder(fi.absolutePath());
    return !fi.isWritable() || !(fi.permissions() & QFileDevice::WriteOwner) || !folder.isWritable();
}

} // namespace

UserDialogs::FileRequest OpenRequest()
{
    return Request(UserDialogs::FileRequest::Open, Msg::DlgBewerbOeffnen, Msg::FilterBewerbsdatei);
}

UserDialogs::FileRequest SaveRequest(const QString &proposed)
{
    auto r = Request(UserDialogs::FileRequest::Save, Msg::DlgBewerbSpeichernUnter, Msg::FilterBewerbsdateien);
    r.fileName = proposed;
    // Asked by SaveAs itself, which knows the open competition's own file.
    r.confirmOverwrite = false;
    return r;
}

UserDialogs::FileRequest CopyRequest(const QString &proposed)
{
    auto r = Request(UserDialogs::FileRequest::Save, Msg::DlgBewerbKopierenNach, Msg::FilterBewerbsdateien);
    r.fileName = proposed;
    r.confirmOverwrite = false;
    return r;
}

UserDialogs::FileRequest DeleteRequest()
{
    auto r = Request(UserDialogs::FileRequest::Open, Msg::DlgBewerbLoeschen, Msg::FilterBewerbsdatei);
    r.acceptLabel = LoadStr(Msg::KnopfLoeschen);
    return r;
}

UserDialogs::FileRequest CompactRequest()
{
    return Request(UserDialogs::FileRequest::Open, Msg::DlgDatenbankKomprimieren, Msg::FilterDatenbank);
}

QString ProposedFileName(const TBewerb &bewerb)
{
    return QDir(Settings.DataDir).filePath(SafeFileName(bewerb.bname) + u'.' + kSuffix);
}

QString WithDefaultSuffix(const QString &fileName)
{
    if (fileName.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    return fileName + u'.' + kSuffix;
}

bool SameFileIgnoringCase(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    return IsSameFile(a, b) || CanonicalOrAbsolute(a).compare(CanonicalOrAbsolute(b), Qt::CaseInsensitive) == 0;
}

bool IsProgramFile(const QString &path)
{
    if (ProgramDir.isEmpty())
        return false;
    QStringList files{ProgramFile(LoadStr(Msg::DateiStammdaten))};
    if (DM1 && !DM1->StammdatFile().isEmpty())
        files << DM1->StammdatFile();
    for (const QString &t : TemplateFileNames())
        files << ProgramFile(t);
    for (const QString &f : files)
        if (SameFileIgnoringCase(f, path))
            return true;
    return false;
}

bool OpenFile(const QString &path)
{
    std::optional<WaitCursor> wait;
    wait.emplace();
    // The upgrade passes an error of opening the file on without showing it, and would run the
    // competition steps on any database it is given, the master database too.
    bool competition = false;
    try {
        TScopedDatabase probe(path, false);
        competition = DbScalar(probe.db(),
                               QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table' "
                                              "AND name='tblBewerb'"))
                          .toInt()
            == 1;
    } catch (const EDatabaseError &e) {
        wait.reset();
        QString message = e.message();
        const QString damaged = LoadStrFmt(Msg::DbDateiBeschaedigt, {QString()});
        if (message.startsWith(damaged))
            message = LoadStrFmt(Msg::BewerbsdateiBeschaedigt, {message.mid(damaged.size())});
        ReportDbError(QStringLiteral("Bewerb.Oeffnen"), message);
        ReturnToOpenCompetition();
        return false;
    }
    if (!competition || IsProgramFile(path)) {
        wait.reset();
        UserDialogs::showError(LoadStrFmt(Msg::KeineBewerbsdatei, {path}));
        ReturnToOpenCompetition();
        return false;
    }
    // Opened all the same, for reading and printing; every save will fail and say so.
    if (IsReadOnlyFile(path)) {
        wait.reset();
        UserDialogs::showWarning(LoadStrFmt(Msg::BewerbsdateiSchreibgeschuetzt, {path}));
        wait.emplace();
    }
    try {
        const std::unique_ptr<TBewerb> read = TBewerb::CreateFromFile(path);
        std::unique_ptr<TBewerb> copy = TBewerb::CreateCopy(*read);
        delete Bewerb;
        Bewerb = copy.release();
        if (DM1)
            DM1->SetBewerbFile(Bewerb->datei);
        return true;
    } catch (const std::exception &) {
        // Shown by the upgrade or the record.
        wait.reset();
        WaitCursor::resetAll();
        ReturnToOpenCompetition();
        return false;
    }
}

namespace {

// The open competition's file may go to `chosen` (with the default suffix): not onto a program
// file, and onto another existing file only when the user agrees. Closes the connection when it
// may. `same` is true when the target is the open file itself.
bool AcceptTarget(const QString &chosen, Msg failure, QString &target, bool &same)
{
    if (!Bewerb || chosen.isEmpty())
        return false;
    target = WithDefaultSuffix(chosen);
    same = IsSameFile(Bewerb->datei, target);
    if (!same) {
        if (IsProgramFile(target)) {
            UserDialogs::showError(LoadStrFmt(failure, {LoadStrFmt(Msg::ProgrammDateiGeschuetzt, {target})}));
            return false;
        }
        if (QFileInfo::exists(target)
            && !UserDialogs::askYesNo(LoadStrFmt(Msg::DateiExistiertUeberschreiben, {target}), true))
            return false;
    }
    if (DM1)
        DM1->CloseBewerb();
    return true;
}

} // namespace

bool CopyTo(const QString &chosen)
{
    QString target;
    bool same = false;
    if (!AcceptTarget(chosen, Msg::FehlerKopieren, target, same))
        return false;
    bool ok = true;
    {
        WaitCursor wait;
        try {
            CopyFileTo(Bewerb->datei, target);
        } catch (const std::exception &e) {
            ok = false;
            WaitCursor::resetAll();
            // The copy replaces the target only once complete: a failure left it as it was.
            UserDialogs::showError(LoadStrFmt(Msg::FehlerKopieren, {MessageOf(e)}));
        }
    }
    try {
        Bewerb->RefreshData();
    } catch (const std::exception &) {
        // shown by the record
    }
    return ok && !same;
}

bool SaveAs(const QString &chosen)
{
    QString target;
    bool same = false;
    if (!AcceptTarget(chosen, Msg::FehlerSpeichern, target, same))
        return false;
    const QString name = QFileInfo(target).completeBaseName();
    std::unique_ptr<TBewerb> copy = TBewerb::CreateCopy(*Bewerb);
    copy->bname = name;
    copy->datei = same ? Bewerb->datei : target;

    // The open competition changes only once the new file is complete; on a failure it stays on
    // its old file, and only a file made here is removed again.
    std::optional<WaitCursor> wait;
    wait.emplace();
    bool copied = false;
    try {
        if (!same) {
            CopyFileTo(Bewerb->datei, target);
            copied = true;
        }
        copy->RefreshData();
        copy->bname = name;
        copy->WriteData();
        Bewerb->Assign(*copy);
        if (DM1)
            DM1->SetBewerbFile(Bewerb->datei);
        return true;
    } catch (const std::exception &e) {
        wait.reset();
        WaitCursor::resetAll();
        UserDialogs::showError(LoadStrFmt(Msg::FehlerSpeichern, {MessageOf(e)}));
        if (copied) {
            if (DM1)
                DM1->SetBewerbFile(QString());
            QFile::remove(target);
        }
        ReturnToOpenCompetition();
        return false;
    }
}

bool DeleteCompetitionFile(const QString &path)
{
    if (path.isEmpty() || (Bewerb && !Bewerb->geladen))
        return false;
    // Asking first and refusing after the Yes would not tell why.
    if (Bewerb && SameFileIgnoringCase(Bewerb->datei, path)) {
        UserDialogs::showWarning(LoadStrFmt(Msg::OffenerBewerbNichtLoeschbar, {Bewerb->bname}));
        return false;
    }
    if (!UserDialogs::askYesNo(LoadStrFmt(Msg::BewerbWirklichLoeschen, {path}), true))
        return false;
    if (IsProgramFile(path) || !QFile::remove(path)) {
        UserDialogs::showWarning(LoadStrFmt(Msg::BewerbNichtGeloescht, {path}));
        return false;
    }
    // A journal left beside it would be played into the next file of that name.
    QFile::remove(path + QStringLiteral("-journal"));
    LogLine(QStringLiteral("Event file deleted: %s"), {path});
    return true;
}

void CloseCompetition()
{
    if (DM1)
        DM1->SetBewerbFile(QString());
    delete Bewerb;
    Bewerb = nullptr;
}

void CompactDatabase(const QString &path)
{
    WaitCursor wait;
    if (DM1) {
        DM1->CloseBewerb();
        DM1->CloseStammdat();
    }
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.isFile())
        throw EDatabaseError(LoadStrFmt(Msg::DatenbankNichtKomprimiert, {path, QStringLiteral("-")}));
    const QString temp = QDir(fi.absolutePath()).filePath(fi.completeBaseName() + QStringLiteral(".$$$"));
    if (QFileInfo::exists(temp) && !QFile::remove(temp))
        throw EDatabaseError(LoadStrFmt(Msg::DatenbankNichtKomprimiert, {path, temp}));

    auto fail = [&](Msg id, const QString &why) {
        QFile::remove(temp);
        return EDatabaseError(LoadStrFmt(id, {path, why}));
    };
    QStringList findings;
    try {
        TScopedDatabase source(path, false);
        findings = IntegrityFindings(source.db());
        if (findings.isEmpty())
            DbExec(source.db(), QStringLiteral("VACUUM INTO ?"), {temp});
    } catch (const EDatabaseError &e) {
        throw fail(Msg::DatenbankNichtKomprimiert, e.message());
    }
    if (!findings.isEmpty())
        throw fail(Msg::DatenbankBeschaedigt, FirstFindings(findings));
    try {
        TScopedDatabase copy(temp, true);
        findings = IntegrityFindings(copy.db());
    } catch (const EDatabaseError &e) {
        throw fail(Msg::DatenbankNichtKomprimiert, e.message());
    }
    if (!findings.isEmpty())
        throw fail(Msg::DatenbankNichtKomprimiert, FirstFindings(findings));

    SyncFile(temp);
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(temp).toStdString()),
                            std::filesystem::path(QFile::encodeName(path).toStdString()), ec);
    if (ec)
        throw fail(Msg::DatenbankNichtKomprimiert, QString::fromLocal8Bit(ec.message().c_str()));
    SyncFile(fi.absolutePath());
    LogLine(QStringLiteral("Database compacted: %s"), {path});
}

} // namespace BewerbFileCommands
