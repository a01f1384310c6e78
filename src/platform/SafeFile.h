#pragma once
// A file written whole or not at all: the bytes go to a temporary file beside it, which replaces
// the file only when every byte reached it. QSaveFile::commit() alone is not proof: Qt 6.4 drops
// the error of the last flush of its buffer and reports success for a file that came out empty.
// So every write and the flush are checked, and on the first failure the temporary file is thrown
// away and the old file stays as it was.
#include <QByteArrayView>
#include <QFileDevice>
#include <QSaveFile>
#include <QString>

class TSafeFile {
public:
    explicit TSafeFile(const QString &path);
    ~TSafeFile(); // without Commit the temporary file goes and the old file stays
    TSafeFile(const TSafeFile &) = delete;
    TSafeFile &operator=(const TSafeFile &) = delete;

    bool Open();
    // All of data or a failure; after a failure every further call fails too.
    bool Write(QByteArrayView data);
    bool Commit();
    void Cancel();

    // Why it failed, a German sentence with the system's text behind it; empty while it did not.
    QString ErrorString() const { return m_error; }

private:
    bool Fail(QFileDevice::FileError fallback);

    QSaveFile m_file;
    qint64 m_written = 0;
    bool m_failed = false;
    QString m_error;
};

// path gets data as its whole new content. false with the reason (see TSafeFile::ErrorString).
bool WriteFileSafely(const QString &path, QByteArrayView data, QString *error = nullptr);
// The same through a temporary file and a rename, but without a sync: a reader sees the old file
// or the new one, and a program crash keeps what was written, a power loss may not. For notes
// rewritten often beside a file on a medium whose syncs take long. The old file stays on failure.
bool WriteFileUnsynced(const QString &path, QByteArrayView data, QString *error = nullptr);
