/*
 * Exchanges entry lists with a web service, packs a support zip and opens the manual. Both
 * entry-list commands take the number of the current discipline, build the request address from
 * the ini file, run one blocking request and turn its result into a message or import data. They
 * read the globals Bewerb, CurrentDiscipline and IniFileName, and end without a request when no
 * competition is open or its number is empty. Zip bytes are made and imported by the caller's
 * callbacks. Dialogs are opened only after the wait cursor and the input block have gone out of
 * scope.
 */
#include "core/ui/OnlineExchange.h"

#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/ErrorText.h"
#include "core/FileUtils.h"
#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "core/ResourceStrings.h"
#include "core/Settings.h"
#include "core/ui/Main.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"
#include "platform/ZipArchive.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>

#include <memory>
#include <optional>

namespace OnlineExchange {

namespace {

void ShowErgebnis(const QString &text)
{
    UserDialogs::message(LoadStr(Msg::Ergebnismeldung) + text, UserDialogs::Icon::Information, UserDialogs::Ok,
                         UserDialogs::NoButton, UserDialogs::productCaption());
}

// The transfer window: a cancel button that ends the request. None without a screen.
template<typename F>
THttpResult WithWindow(THttpClient &client, F &&request)
{
    // The unique_ptr closes the window when the request returns or throws. With minimum and
    // maximum both 0 the bar is a busy indicator without a percentage.
    std::unique_ptr<QProgressDialog> window;
    // The cast fails under a plain QCoreApplication, where no widget may be created, and without
    // an active window there is no parent to be modal to. In both cases the request still runs,
    // just without a cancel button.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) && QApplication::activeWindow()) {
        window = std::make_unique<QProgressDialog>(LoadStr(Msg::UebertragungLaeuft), LoadStr(Msg::KnopfAbbrechenEsc), 0,
                                                   0, QApplication::activeWindow());
        window->setWindowModality(Qt::WindowModal);
        QObject::connect(window.get(), &QProgressDialog::canceled, &client, &THttpClient::Cancel);
        // A bar without steps never reaches the dialog's own moment to appear (after 4 s).
        window->show();
    }
    return request();
}

} // namespace

QString Nennlistennummer(const TBewerb &bewerb, int discipline)
{
    // The discipline is not itself the array index; DisziplinSlot maps it. For the FIS types
    // "12345678" becomes "1234567", while a number of seven characters or fewer passes unchanged.
    const QString nummer = bewerb.disziplin[DisziplinSlot(discipline)].bewerbsnummer;
    return IsFISArt(bewerb.typ) ? nummer.left(7) : nummer;
}

QString ServiceBase(const QString &iniFileName)
{
    return IniFile(iniFileName).ReadString(QStringLiteral("HTTP"), QStringLiteral("URL"), QString()).trimmed();
}

bool ServiceUrl(const QString &base, const QString &script, const QString &nummer, QUrl &url, QString *error)
{
    // StrictMode keeps QUrl from repairing a mistyped address. The host is tested separately
    // because "server/app" is a valid relative URL with neither scheme nor host. On failure url
    // stays untouched.
    QUrl b(base, QUrl::StrictMode);
    const QString scheme = b.scheme().toLower();
    if (base.isEmpty() || !b.isValid() || b.host().isEmpty() || (scheme != u"https" && scheme != u"http")) {
        if (error)
            *error = LoadStrFmt(Msg::OnlineAdresseUngueltig, {base});
        return false;
    }
    // The scripts begin with a slash, so trailing ones are cut here: "/app/" plus "/x.php" gives
    // "/app/x.php", and a bare "/" shrinks to nothing first.
    QString path = b.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    b.setPath(path + script);
    // One value, whatever it holds: "&", "#" or blanks must not change the request.
    b.setQuery(QStringLiteral("code=") + QString::fromLatin1(QUrl::toPercentEncoding(nummer)), QUrl::StrictMode);
    // A fragment written in the base address would otherwise be carried over; a query there has
    // just been replaced.
    b.setFragment(QString());
    url = b;
    return true;
}

THttpOptions Options(const TSettings &settings)
{
    THttpOptions o;
    o.proxyHost = settings.HttpProxy;
    o.proxyPort = settings.HttpPort;
    return o;
}

QString SendReplyText(const THttpResult &result)
{
    if (!result.ok)
        return LoadStr(Msg::UebertragungFehler) + result.error;
    return QString::fromUtf8(result.body);
}

TFetchReply ParseFetchReply(const THttpResult &result)
{
    TFetchReply r;
    if (!result.ok) {
        r.message = LoadStr(Msg::UebertragungFehler) + result.error;
        return r;
    }
    if (result.body.isEmpty()) {
        r.message = LoadStr(Msg::UebertragungFehler) + LoadStr(Msg::LeereAntwort);
        return r;
    }
    // The line keeps its CR LF so that its size can be compared with the whole reply. "[OK]\r\nPK"
    // has 8 bytes against a line of 6 and is imported; "[OK]\r\n" has 6 against 6 and is only
    // shown. Without any CR LF the line is the whole reply, so it can never count as an import.
    const qsizetype end = result.body.indexOf("\r\n");
    const QByteArray line = end < 0 ? result.body : result.body.left(end + 2);
    if (line.contains("[OK]") && result.body.size() > line.size()) {
        r.import = true;
        r.data = result.body;
        return r;
    }
    r.message = QString::fromUtf8(line).trimmed();
    return r;
}

QString SendNennliste(const QUrl &url, const QByteArray &zip, THttpClient *client)
{
    // Declared outside the if so that a client made here lives until the request has returned;
    // client then points into it.
    std::optional<THttpClient> own;
    if (!client)
        client = &own.emplace(Options(Settings));
    const THttpResult r = WithWindow(*client, [&] { return client->Post(url, zip, ContentType); });
    return SendReplyText(r);
}

TFetchReply FetchNennliste(const QUrl &url, THttpClient *client)
{
    std::optional<THttpClient> own;
    if (!client)
        client = &own.emplace(Options(Settings));
    const THttpResult r = WithWindow(*client, [&] { return client->Get(url, ContentType); });
    return ParseFetchReply(r);
}

void SendNennlisteCommand(TMainForm &form, const std::function<bool()> &ensureListHeader,
                          const std::function<QByteArray()> &createZip)
{
    // The checks run from cheap to costly: competition, number, list header, address. The zip is
    // built only once there is a valid address to send it to.
    if (!Bewerb)
        return;
    const QString nummer = Nennlistennummer(*Bewerb, CurrentDiscipline);
    if (nummer.isEmpty() || (ensureListHeader && !ensureListHeader()))
        return;
    QUrl url;
    QString error;
    if (!ServiceUrl(ServiceBase(IniFileName), SendScript, nummer, url, &error)) {
        UserDialogs::showError(error);
        return;
    }
    QByteArray zip;
    {
        WaitCursor wait;
        // A missing callback counts as an empty zip, so the command ends here without a message.
        zip = createZip ? createZip() : QByteArray();
    }
    if (zip.isEmpty())
        return;
    QString text;
    {
        // The block ends both guards before the result is shown, so the message box does not open
        // under a wait cursor or blocked input.
        TMainInputBlock block;
        WaitCursor wait;
        text = SendNennliste(url, zip);
    }
    Q_UNUSED(form);
    ShowErgebnis(text);
}

void FetchNennlisteCommand(TMainForm &form, const std::function<void(const QByteArray &reply)> &import)
{
    if (!Bewerb)
        return;
    const QString nummer = Nennlistennummer(*Bewerb, CurrentDiscipline);
    if (nummer.isEmpty())
        return;
    UserDialogs::showInfo(LoadStr(Msg::NennlisteImportHinweis) + QStringLiteral("\r\n")
                          + LoadStr(Msg::OnlineDatenHinweis));
    QUrl url;
    QString error;
    if (!ServiceUrl(ServiceBase(IniFileName), FetchScript, nummer, url, &error)) {
        UserDialogs::showError(error);
        return;
    }
    // Both the pointer and a copy of the file name are kept: the pointer alone would not notice
    // another file loaded into the same object.
    const TBewerb *before = Bewerb;
    const QString datei = Bewerb->datei;
    TFetchReply reply;
    {
        TMainInputBlock block;
        WaitCursor wait;
        reply = FetchNennliste(url);
    }
    if (!reply.import) {
        ShowErgebnis(reply.message);
        return;
    }
    // Input was blocked; should the competition still have changed, the list is not for it.
    if (Bewerb != before || !Bewerb || Bewerb->datei != datei) {
        LogLine(QStringLiteral("Online: Nennliste %s nicht importiert, der Bewerb wurde gewechselt"), {nummer});
        return;
    }
    Q_UNUSED(form);
    if (import)
        import(reply.data);
}

void WriteSupportFile(const QString &zipFile, const QString &competitionFile, const QString &iniFile,
                      const QString &tempDir)
{
    // Only the base name goes through SafeFileName; "Cup.1.xyz" becomes "Cup.1.db", because
    // completeBaseName cuts just the last suffix.
    const QString copy =
        QDir(tempDir).filePath(SafeFileName(QFileInfo(competitionFile).completeBaseName()) + QStringLiteral(".db"));
    CopyFileTo(competitionFile, copy);
    // Removes the temporary copy on every way out, the throw below included. It is declared before
    // the zip writer, so it is destroyed after it, when the writer no longer needs the copy.
    struct Remove {
        QString path;
        ~Remove() { QFile::remove(path); }
    } removeCopy{copy};
    QFile::remove(zipFile);
    Zip::TZipWriter zip;
    // The chain stops at the first step that fails, so ErrorString belongs to that step. A
    // settings file that does not exist is left out and is no error; Commit comes last, after the
    // entries have been added.
    if (!zip.Open(zipFile) || !zip.AddFile(QFileInfo(copy).fileName(), copy)
        || (QFileInfo::exists(iniFile) && !zip.AddFile(QFileInfo(iniFile).fileName(), iniFile)) || !zip.Commit())
        throw EFileError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(zipFile), zip.ErrorString()));
}

void DateiAnHotlineCommand(TMainForm &form)
{
    if (!Bewerb || Bewerb->datei.isEmpty())
        return;
    const QString name = QFileInfo(Bewerb->datei).completeBaseName();
    if (name.isEmpty())
        return;
    UserDialogs::FileRequest req;
    req.kind = UserDialogs::FileRequest::Save;
    req.caption = LoadStr(Msg::DlgDiagnosedatei);
    req.directory = Settings.DataDir;
    req.fileName = QDir(Settings.DataDir).filePath(name + QStringLiteral(".zip"));
    req.filter = LoadStr(Msg::FilterErgebnisdateien);
    req.defaultSuffix = QStringLiteral("zip");
    req.confirmOverwrite = true;
    const QString zipFile = UserDialogs::getSaveFileName(req);
    if (zipFile.isEmpty())
        return;
    Q_UNUSED(form);
    try {
        WaitCursor wait;
        // The competition file is read from disk by its name, so the zip holds what the file
        // contains at this moment.
        WriteSupportFile(zipFile, Bewerb->datei, IniFileName, ProgramFile(QStringLiteral("TEMP")));
    } catch (const std::exception &e) {
        // The local wait cursor has already been unwound here; resetAll also takes back others
        // that may still be set, before the error box opens.
        WaitCursor::resetAll();
        UserDialogs::showError(Format(LoadStr(Msg::FehlerSpeichern), {MessageOf(e)}));
    }
}

QString ManualFile()
{
    const QString file = ProgramFile(LoadStr(Msg::ProduktName) + QStringLiteral(".pdf"));
    // An empty file is treated like a missing one, so callers need to test only for an empty name.
    return FileSizeOf(file) > 0 ? file : QString();
}

void HandbuchLesenCommand()
{
    const QString file = ManualFile();
    // Built from the expected path and not from file, which is empty when the manual is missing.
    // The same text serves when no viewer opens it.
    const QString missing =
        LoadStrFmt(Msg::HandbuchFehlt,
                   {QDir::toNativeSeparators(ProgramFile(LoadStr(Msg::ProduktName) + QStringLiteral(".pdf")))});
    if (file.isEmpty()) {
        UserDialogs::showInfo(missing);
        return;
    }
    bool opened = false;
    {
        WaitCursor wait;
        opened = QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    }
    if (!opened)
        UserDialogs::showInfo(missing);
}

} // namespace OnlineExchange
