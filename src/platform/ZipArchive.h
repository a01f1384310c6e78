#pragma once
// Zip archives over libzip: writing (deflate level 9, member names without folders, an existing
// member of the same name replaced) and reading (directory, one member into memory, selected
// members into a folder). Extraction never writes outside the target folder: a member lands
// there under its base name, and names with "..", absolute names and drive letters are refused.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

struct zip;
struct zip_source;

namespace Zip {

struct TZipEntry {
    int index = -1;  // position in the archive's listing
    QString name;    // as stored (folders included), UTF-8 or CP437 decoded by libzip
    qint64 size = 0; // unpacked size
    qint64 compressedSize = 0;
    bool isDirectory = false; // name ends in "/"
};

// Whether bytes in front of the archive are accepted (a reply with a status line before the zip).
enum class TLeadingBytes { Refuse, Tolerate };

// The base name under which a member may be unpacked into a folder, or an empty string when the
// name must not be unpacked at all ("..", absolute, a drive, a folder entry, control characters).
QString SafeMemberFileName(const QString &memberName);

// Offset of the archive inside data: found from the end-of-central-directory record, or at the
// first local header "PK\3\4"; -1 when data holds no archive.
qint64 FindArchiveStart(const QByteArray &data);

class TZipReader {
public:
    TZipReader() = default;
    ~TZipReader();
    TZipReader(const TZipReader &) = delete;
    TZipReader &operator=(const TZipReader &) = delete;

    // Opens an archive file (read only) or an archive in memory (the data is copied).
    bool Open(const QString &path, TLeadingBytes leading = TLeadingBytes::Refuse);
    bool OpenData(const QByteArray &data, TLeadingBytes leading = TLeadingBytes::Refuse);
    void Close();
    bool IsOpen() const { return m_zip != nullptr; }
    // Bytes skipped in front of the archive (0 unless tolerated and present).
    qint64 LeadingBytes() const { return m_offset; }

    int Count() const;
    QList<TZipEntry> Entries() const; // listing order
    TZipEntry Entry(int index) const;
    QString Name(int index) const;
    qint64 Size(int index) const;
    // Index of the member of that exact name, -1 when there is none.
    int IndexOf(const QString &name, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;

    // One member into memory. Refuses a member whose unpacked size exceeds maxSize.
    bool Read(int index, QByteArray &out, qint64 maxSize = qint64(1) << 30);
    bool Read(const QString &name, QByteArray &out, qint64 maxSize = qint64(1) << 30);

    // Unpacks the members into folder (which must exist), each under SafeMemberFileName; an
    // existing file is overwritten. Returns how many were unpacked; unsafe names are skipped and
    // named in ErrorString().
    int Extract(const QList<int> &indexes, const QString &folder);
    // The path a member would be unpacked to, or an empty string when it would be refused.
    static QString ExtractPath(const QString &memberName, const QString &folder);

    QString ErrorString() const { return m_error; }

private:
    bool OpenSource(zip_source *source);

    zip *m_zip = nullptr;
    QByteArray m_data; // keeps the buffer of an archive opened from memory
    qint64 m_offset = 0;
    QString m_error;
};

class TZipWriter {
public:
    TZipWriter() = default;
    ~TZipWriter(); // an archive left open is discarded, not written
    TZipWriter(const TZipWriter &) = delete;
    TZipWriter &operator=(const TZipWriter &) = delete;

    // Truncate: a new archive (an existing file is replaced on Commit); otherwise an existing
    // archive is opened for adding and replacing members.
    bool Open(const QString &path, bool truncate = true);
    // The member is stored under the base name of memberName; an existing member of that name is
    // replaced. The file is read when Commit runs, so it must stay until then.
    bool AddFile(const QString &memberName, const QString &sourcePath);
    bool AddData(const QString &memberName, const QByteArray &data);
    // Writes the archive and closes it.
    bool Commit();
    void Discard();
    bool IsOpen() const { return m_zip != nullptr; }
    QString ErrorString() const { return m_error; }

private:
    bool AddSource(const QString &memberName, zip_source *source);

    zip *m_zip = nullptr;
    QString m_path;
    QString m_error;
};

// A new archive in memory, the members in the order given (deflate level 9, names without
// folders). false with the reason in *error.
bool PackMembers(const QList<QPair<QString, QByteArray>> &members, QByteArray &archive, QString *error = nullptr);

} // namespace Zip
