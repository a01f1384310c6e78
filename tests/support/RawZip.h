#pragma once
// Zip fixtures whose member names are stored exactly as given, folders and "../" included, which
// the program's own writer would strip. Header only: the test support library does not link libzip.
#include "TestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

#include <zip.h>

// Written afresh, members in the order given (stored: not compressed); false when libzip refuses
// a step.
inline bool WriteRawZip(const QString &path, const QList<QPair<QByteArray, QByteArray>> &members, bool stored = false)
{
    QFile::remove(path);
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    // libzip reads the buffers only when it closes; `members` lives until then.
    for (const auto &m : members) {
        zip_source_t *s = zip_source_buffer(z, m.second.constData(), zip_uint64_t(m.second.size()), 0);
        const zip_int64_t index = s ? zip_file_add(z, m.first.constData(), s, ZIP_FL_ENC_RAW) : -1;
        if (index < 0) {
            zip_source_free(s);
            zip_discard(z);
            return false;
        }
        if (stored && zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_STORE, 0) != 0) {
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;
}

// The archive's bytes; empty when it could not be made.
inline QByteArray RawZip(const QList<QPair<QByteArray, QByteArray>> &members, bool stored = false)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("raw.zip"));
    return WriteRawZip(path, members, stored) ? ReadFile(path) : QByteArray();
}
