#pragma once
// German sentences for the errors of files, the network and zip archives. The library's own text
// follows in brackets: the user reads the sentence, the support hotline the text behind it.
#include <QFileDevice>
#include <QNetworkReply>
#include <QString>

namespace IoErrorText {

// sysError: the system's error number of the failed call (errno), 0 when unknown. path and
// needed, when given, let a write that failed for want of space say so although the system's
// number was lost (its text may read "Unknown error").
QString File(QFileDevice::FileError kind, int sysError, const QString &libraryText, const QString &path = QString(),
             qint64 needed = 0);
QString Network(QNetworkReply::NetworkError code, const QString &libraryText);
// zipError: libzip's ZIP_ER_ code; sysError: the system's number libzip keeps with it.
QString Zip(int zipError, int sysError, const QString &libraryText);

} // namespace IoErrorText
