#pragma once
// The commands that reach outside the program: the entry list sent to and fetched from the
// association's online entry service, the support file for the hotline and the manual.
//
// The entry-list zip itself is registration's (written to bytes and imported from bytes); these
// functions move bytes. Each request has a time-out and a cancel button, and input to the main
// window is blocked while it runs, so the competition cannot change under a request.
#include "platform/HttpClient.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

class TBewerb;
class TMainForm;
struct TSettings;

namespace OnlineExchange {

inline const QString SendScript = QStringLiteral("/ski-online/formular/torvana_teilnehmer.php");
inline const QString FetchScript = QStringLiteral("/ski-online/formular/torvana_meldeliste.php");
inline const QString ContentType = QStringLiteral("application/octet-stream");

// The competition number of the discipline; its first seven characters in the FIS types.
QString Nennlistennummer(const TBewerb &bewerb, int discipline);

// The service's base address: Torvana.ini, section HTTP, key URL ("https://host[:port][/path]").
QString ServiceBase(const QString &iniFileName);
// The script's address with the query key code; the number is URL-encoded as one value. false
// with the reason when the base address is missing or not http(s).
bool ServiceUrl(const QString &base, const QString &script, const QString &nummer, QUrl &url, QString *error);

// Proxy and time-out from the settings; the proxy only when host and port are both set.
THttpOptions Options(const TSettings &settings);

// The text shown after sending: the reply body, or "ERROR: " and why.
QString SendReplyText(const THttpResult &result);

// A fetched reply: a first line (up to CR LF) holding "[OK]" with bytes after it is an entry
// list to import (the whole reply, the line included); anything else is shown as its first line.
struct TFetchReply {
    bool import = false;
    QByteArray data; // the whole reply when import
    QString message; // the line to show otherwise
};
TFetchReply ParseFetchReply(const THttpResult &result);

// Blocking requests with a window showing the transfer and a cancel button (none without a
// screen). `client` is made with Options(Settings) unless given (tests).
QString SendNennliste(const QUrl &url, const QByteArray &zip, THttpClient *client = nullptr);
TFetchReply FetchNennliste(const QUrl &url, THttpClient *client = nullptr);

// The menu commands. `createZip` writes the entry-list zip of the open entry-list file (empty
// bytes: nothing to send, the command ends quietly); `import` imports fetched bytes into the
// competition that was open when the fetch began.
void SendNennlisteCommand(TMainForm &form, const std::function<bool()> &ensureListHeader,
                          const std::function<QByteArray()> &createZip);
void FetchNennlisteCommand(TMainForm &form, const std::function<void(const QByteArray &reply)> &import);

// The support file: a copy of the competition file (under its own name, extension ".db") and the
// settings file, zipped at level 9 into zipFile, replacing it. The copy goes through tempDir and
// is removed. Throws std::exception (EFileError, or the zip's reason).
void WriteSupportFile(const QString &zipFile, const QString &competitionFile, const QString &iniFile,
                      const QString &tempDir);
void DateiAnHotlineCommand(TMainForm &form);

// The manual beside the program ("Torvana.pdf"); empty when there is none (or it is empty).
QString ManualFile();
// Opens it with the desktop's viewer; says so when there is none or no viewer opens it.
void HandbuchLesenCommand();

} // namespace OnlineExchange
