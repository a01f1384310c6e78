/*
 * Chooses one German sentence for an error and hands it with the library's text to WithLibrary,
 * which decides whether a bracket adds anything. File errors try the system's number first,
 * because it names the cause more closely than the library's code; zip errors do so only for the
 * codes that stand for a failed system call. Where SystemSentence has nothing to say it returns an
 * empty string, and the caller falls back on its own wording. The functions keep no state, but
 * File may look at the volume's free space, so its answer can depend on the moment of the call.
 */
#include "platform/IoErrorText.h"

#include <QFileInfo>
#include <QStorageInfo>

#include <zip.h>

#include <algorithm>
#include <cerrno>

namespace IoErrorText {

namespace {

// The library's text when it adds something: Qt says "Unknown error" where the system's number
// was lost, and a bracket of that would be all the English the user reads.
QString WithLibrary(const QString &sentence, const QString &libraryText)
{
    const QString t = libraryText.trimmed();
    // A text equal to the sentence would be shown twice. The prefix test also covers forms with a
    // number behind, such as "Unknown error 1234". The comparisons know the English wording only,
    // so a translated text goes into the bracket.
    const bool saysNothing = t.isEmpty() || t == sentence || t.startsWith(QLatin1String("Unknown error"))
        || t == QLatin1String("Success") || t == QLatin1String("No error");
    // One arg() call with both values replaces in a single pass, so a "%1" inside the library's
    // text stays as it is.
    return saysNothing ? sentence : QStringLiteral("%1 (%2)").arg(sentence, t);
}

// The sentence for the system's number; empty when it has none of its own.
QString SystemSentence(int sysError)
{
    switch (sysError) {
    // A used-up quota reads like a full disk. EDQUOT, like ETXTBSY and ESTALE below, is guarded
    // because not every platform's errno.h defines it.
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return QStringLiteral("Der Datenträger ist voll");
    case EACCES:
    case EPERM: return QStringLiteral("Der Zugriff wurde verweigert (fehlende Berechtigung)");
    case EROFS: return QStringLiteral("Der Datenträger ist schreibgeschützt");
    case ENOENT:
    case ENOTDIR: return QStringLiteral("Die Datei oder der Ordner existiert nicht");
    case EISDIR: return QStringLiteral("Der Name gehört zu einem Ordner, nicht zu einer Datei");
    case EFBIG: return QStringLiteral("Die Datei ist zu groß für den Datenträger");
    case EIO: return QStringLiteral("Der Datenträger meldet einen Lese- oder Schreibfehler");
    case EMFILE:
    case ENFILE: return QStringLiteral("Zu viele Dateien sind gleichzeitig geöffnet");
    case EBUSY:
#ifdef ETXTBSY
    case ETXTBSY:
#endif
        return QStringLiteral("Die Datei wird gerade von einem anderen Programm benutzt");
    case ENAMETOOLONG: return QStringLiteral("Der Dateiname ist zu lang");
    case ENOMEM: return QStringLiteral("Zu wenig Arbeitsspeicher");
    case EEXIST: return QStringLiteral("Die Datei existiert bereits");
    case EXDEV: return QStringLiteral("Die Datei kann nicht auf einen anderen Datenträger verschoben werden");
    case ELOOP: return QStringLiteral("Der Pfad enthält zu viele symbolische Verknüpfungen");
    case ENXIO:
    case ENODEV: return QStringLiteral("Das Laufwerk ist nicht vorhanden");
#ifdef ESTALE
    case ESTALE: return QStringLiteral("Die Verbindung zum Netzlaufwerk ist verloren gegangen");
#endif
    case ETIMEDOUT: return QStringLiteral("Zeitüberschreitung beim Dateizugriff");
    // Zero, the value for an unknown number, ends here too. The empty result is the callers' sign
    // to use their own wording, so a case added above takes precedence over theirs.
    default: return QString();
    }
}

// Judges by the space free now whether a write of `needed` bytes could have failed for want of it.
// With needed 0 the limit is 1 + 4096 = 4097: 4096 free bytes count as full, 4097 do not. With
// needed 1000000 it is 1004096. An invalid volume or a negative count gives false, so an unknown
// size is not reported as a full disk.
bool LacksSpace(const QString &path, qint64 needed)
{
    if (path.isEmpty())
        return false;
    // The folder is asked, not the file, because the file need not exist after a failed write.
    const QStorageInfo volume(QFileInfo(path).absolutePath());
    // A full volume may still show a few bytes free that no file can use.
    return volume.isValid() && volume.bytesAvailable() >= 0
        && volume.bytesAvailable() < std::max<qint64>(needed, 1) + 4096;
}

} // namespace

QString File(QFileDevice::FileError kind, int sysError, const QString &libraryText, const QString &path, qint64 needed)
{
    QString sentence = SystemSentence(sysError);
    // The free space is consulted only for the kinds a full disk can cause, and only when the
    // number gave no sentence: EACCES still reads as denied access on a full volume. Without a
    // path LacksSpace says false and the switch below decides.
    if (sentence.isEmpty() && (kind == QFileDevice::WriteError || kind == QFileDevice::ResourceError)
        && LacksSpace(path, needed))
        sentence = SystemSentence(ENOSPC);
    if (sentence.isEmpty()) {
        switch (kind) {
        case QFileDevice::ReadError: sentence = QStringLiteral("Die Datei kann nicht gelesen werden"); break;
        case QFileDevice::WriteError: sentence = QStringLiteral("Die Datei kann nicht geschrieben werden"); break;
        case QFileDevice::OpenError: sentence = QStringLiteral("Die Datei kann nicht geöffnet werden"); break;
        case QFileDevice::RenameError: sentence = QStringLiteral("Die Datei kann nicht ersetzt werden"); break;
        case QFileDevice::RemoveError: sentence = QStringLiteral("Die Datei kann nicht gelöscht werden"); break;
        case QFileDevice::CopyError: sentence = QStringLiteral("Die Datei kann nicht kopiert werden"); break;
        // Borrows the system's sentence, so a refusal reads the same whether it arrived as a
        // number or as Qt's kind.
        case QFileDevice::PermissionsError: sentence = SystemSentence(EACCES); break;
        case QFileDevice::ResourceError: sentence = QStringLiteral("Dem System fehlen Mittel für die Datei"); break;
        case QFileDevice::TimeOutError: sentence = QStringLiteral("Zeitüberschreitung beim Dateizugriff"); break;
        case QFileDevice::PositionError:
            sentence = QStringLiteral("Die Stelle in der Datei kann nicht angesteuert werden");
            break;
        case QFileDevice::AbortError: sentence = QStringLiteral("Der Dateizugriff wurde abgebrochen"); break;
        case QFileDevice::FatalError: sentence = QStringLiteral("Schwerer Fehler beim Dateizugriff"); break;
        // Takes in NoError, UnspecifiedError and ResizeError too, so the sentence is not empty
        // when it reaches WithLibrary.
        default: sentence = QStringLiteral("Fehler beim Dateizugriff"); break;
        }
    }
    return WithLibrary(sentence, libraryText);
}

QString Network(QNetworkReply::NetworkError code, const QString &libraryText)
{
    QString sentence;
    switch (code) {
    // Success has no sentence: the library's text goes back as it is, untrimmed and possibly
    // empty.
    case QNetworkReply::NoError: return libraryText;
    case QNetworkReply::ConnectionRefusedError:
        sentence = QStringLiteral("Der Server nimmt keine Verbindung an");
        break;
    case QNetworkReply::RemoteHostClosedError:
        sentence = QStringLiteral("Der Server hat die Verbindung vorzeitig geschlossen");
        break;
    case QNetworkReply::HostNotFoundError:
        sentence = QStringLiteral("Der Server wurde nicht gefunden (Adresse und Internetverbindung prüfen)");
        break;
    case QNetworkReply::TimeoutError: sentence = QStringLiteral("Zeitüberschreitung der Verbindung"); break;
    case QNetworkReply::OperationCanceledError: sentence = QStringLiteral("Übertragung abgebrochen"); break;
    case QNetworkReply::SslHandshakeFailedError:
        sentence = QStringLiteral("Die gesicherte Verbindung zum Server kam nicht zustande");
        break;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        sentence = QStringLiteral("Das Netzwerk ist nicht verfügbar");
        break;
    case QNetworkReply::TooManyRedirectsError: sentence = QStringLiteral("Zu viele Weiterleitungen"); break;
    case QNetworkReply::InsecureRedirectError:
        sentence = QStringLiteral("Die Weiterleitung auf eine ungesicherte Adresse wurde abgelehnt");
        break;
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        sentence = QStringLiteral("Der Proxy-Server ist nicht erreichbar (Einstellungen prüfen)");
        break;
    case QNetworkReply::ProxyAuthenticationRequiredError:
        sentence = QStringLiteral("Der Proxy-Server verlangt eine Anmeldung");
        break;
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure: sentence = QStringLiteral("Die Antwort des Servers ist fehlerhaft"); break;
    // Errors that Qt derives from an HTTP status, such as ContentNotFoundError for 404, have no
    // case and end here; the bracket then carries the detail.
    default: sentence = QStringLiteral("Fehler bei der Übertragung"); break;
    }
    return WithLibrary(sentence, libraryText);
}

QString Zip(int zipError, int sysError, const QString &libraryText)
{
    QString sentence;
    switch (zipError) {
    case ZIP_ER_NOZIP: sentence = QStringLiteral("Die Datei ist kein Zip-Archiv"); break;
    // Beside ZIP_ER_ZLIB libzip keeps a zlib code, not an errno, so sysError must not go to
    // SystemSentence in this group.
    case ZIP_ER_INCONS:
    case ZIP_ER_COMPRESSED_DATA:
    case ZIP_ER_ZLIB:
    case ZIP_ER_EOF: sentence = QStringLiteral("Das Zip-Archiv ist beschädigt"); break;
    case ZIP_ER_CRC: sentence = QStringLiteral("Das Zip-Archiv ist beschädigt (Prüfsumme falsch)"); break;
    case ZIP_ER_NOENT: sentence = QStringLiteral("Der Eintrag fehlt im Zip-Archiv"); break;
    case ZIP_ER_MEMORY: sentence = SystemSentence(ENOMEM); break;
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP:
        sentence = QStringLiteral("Das Zip-Archiv verwendet ein nicht unterstütztes Verfahren");
        break;
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: sentence = QStringLiteral("Das Zip-Archiv ist verschlüsselt"); break;
    // For these codes libzip keeps the errno of the failed call, which tells more than the code:
    // ZIP_ER_OPEN with EACCES reads as denied access, with 0 as an archive that cannot be read.
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
        sentence = SystemSentence(sysError);
        if (sentence.isEmpty())
            sentence = QStringLiteral("Das Zip-Archiv kann nicht gelesen werden");
        break;
    // The same order as for reading, but these steps belong to saving an archive, so the fallback
    // speaks of writing: ZIP_ER_RENAME with EROFS names the write-protected disk.
    case ZIP_ER_WRITE:
    case ZIP_ER_CLOSE:
    case ZIP_ER_RENAME:
    case ZIP_ER_TMPOPEN:
    case ZIP_ER_REMOVE:
        sentence = SystemSentence(sysError);
        if (sentence.isEmpty())
            sentence = QStringLiteral("Das Zip-Archiv kann nicht geschrieben werden");
        break;
    default: sentence = QStringLiteral("Fehler im Zip-Archiv"); break;
    }
    return WithLibrary(sentence, libraryText);
}

} // namespace IoErrorText
