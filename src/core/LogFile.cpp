/*
 * Appends time-stamped lines to a log file that is opened and closed for each line, with a mutex
 * held over the whole write; LogLine drops its text while AppLog is null.
 */
#include "core/LogFile.h"

#include "platform/Format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TLogFile *AppLog = nullptr;

TLogFile::TLogFile(const QString &fileName, const QDate &today) : m_fileName(fileName)
{
    const QFileInfo fi(fileName);
    // File names repeat monthly: LOG05.txt last written on 5 March is removed on 5 April, so the
    // new month starts empty, while a restart on the same day keeps the file.
    if (fi.exists() && fi.lastModified().date() < today)
        QFile::remove(fileName); // when that fails the old file is appended to
}

QString TLogFile::FileNameFor(const QString &programDir, const QDate &day)
{
    return QDir(programDir)
        .filePath(QStringLiteral("LOGS/LOG") + day.toString(QStringLiteral("dd")) + QStringLiteral(".txt"));
}

void TLogFile::Log(const QString &fmt, const QVariantList &args, int lastIndex) noexcept
{
    try {
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss : "));
        QString message = fmt;
        if (lastIndex >= 0) {
            QString formatted;
            if (TryFormat(fmt, args.mid(0, lastIndex + 1), formatted))
                message = formatted;
        }
        WriteLine(stamp + message + QStringLiteral("\r\n"));
    } catch (...) {
        // a log line never takes the program down
    }
}

bool TLogFile::WriteLine(const QString &text) noexcept
{
    try {
        QMutexLocker lock(&m_lock);
        QFile f(m_fileName);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        const QByteArray bytes = text.toUtf8();
        // Compared in UTF-8 bytes, since an umlaut takes two and a character count would not
        // match.
        const bool ok = f.write(bytes) == bytes.size() && f.flush();
        f.close();
        return ok;
    } catch (...) {
        return false;
    }
}

void LogLine(const QString &fmt, const QVariantList &args)
{
    if (AppLog)
        AppLog->Log(fmt, args);
}
