/*
 * Writes a file through Qt's QSaveFile and checks each step, so that a failure is reported with
 * its first cause. TSafeFile expects Open, Write as often as needed, then Commit; a failing step
 * ends in Fail, which keeps the reason and gives up the temporary file. WriteFileSafely runs that
 * sequence once, while WriteFileUnsynced uses a plain QFile and a rename.
 */
#include "platform/SafeFile.h"

#include "platform/IoErrorText.h"

#include <QFile>

#include <cerrno>
#include <filesystem>

// With the fallback on, QSaveFile would write into the target itself where the folder takes no new
// file, and a failure would leave it half written.
TSafeFile::TSafeFile(const QString &path) : m_file(path) { m_file.setDirectWriteFallback(false); }

TSafeFile::~TSafeFile()
{
    // After a successful commit the file is closed, so nothing is cancelled.
    if (m_file.isOpen())
        m_file.cancelWriting();
}

bool TSafeFile::Fail(QFileDevice::FileError fallback)
{
    // errno first: the calls that read Qt's error could change it.
    const int sysError = errno;
    const QFileDevice::FileError kind = m_file.error() != QFileDevice::NoError ? m_file.error() : fallback;
    if (!m_failed) {
        m_failed = true;
        m_error = IoErrorText::File(kind, sysError, m_file.errorString(), m_file.fileName(), m_written + 1);
    }
    // Cancelled only after the text is built, since cancelWriting sets an error of its own.
    if (m_file.isOpen())
        m_file.cancelWriting();
    return false;
}

bool TSafeFile::Open()
{
    if (m_failed)
        return false;
    errno = 0;
    return m_file.open(QIODevice::WriteOnly) || Fail(QFileDevice::OpenError);
}

bool TSafeFile::Write(QByteArrayView data)
{
    // After a failure the first reason stays; a file never opened records one here.
    if (m_failed || !m_file.isOpen())
        return m_failed ? false : Fail(QFileDevice::WriteError);
    errno = 0;
    if (m_file.write(data.data(), data.size()) != data.size() || m_file.error() != QFileDevice::NoError)
        return Fail(QFileDevice::WriteError);
    m_written += data.size();
    return true;
}

bool TSafeFile::Commit()
{
    if (m_failed || !m_file.isOpen())
        return m_failed ? false : Fail(QFileDevice::WriteError);
    errno = 0;
    // The buffer's bytes are written here, where a failure is still seen.
    if (!m_file.flush() || m_file.error() != QFileDevice::NoError)
        return Fail(QFileDevice::WriteError);
    errno = 0;
    if (!m_file.commit())
        return Fail(QFileDevice::RenameError);
    return true;
}

void TSafeFile::Cancel()
{
    if (m_file.isOpen())
        m_file.cancelWriting();
}

bool WriteFileSafely(const QString &path, QByteArrayView data, QString *error)
{
    TSafeFile file(path);
    const bool ok = file.Open() && file.Write(data) && file.Commit();
    if (!ok && error)
        *error = file.ErrorString();
    return ok;
}

bool WriteFileUnsynced(const QString &path, QByteArrayView data, QString *error)
{
    const QString neu = path + QStringLiteral(".neu");
    QFile f(neu);
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        f.close();
        QFile::remove(neu);
        return false;
    };
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(f.errorString());
    if (f.write(data.data(), data.size()) != data.size() || !f.flush())
        return fail(f.errorString());
    f.close();
    // Closing can fail too, so the error is read before the rename.
    if (f.error() != QFileDevice::NoError)
        return fail(f.errorString());
    // Replaces the old file in one step; QFile::rename refuses an existing target.
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(neu).toStdString(), QFile::encodeName(path).toStdString(), ec);
    if (ec)
        return fail(QString::fromStdString(ec.message()));
    return true;
}
