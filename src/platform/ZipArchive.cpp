/*
 * Reads and writes zip archives through libzip, on disk and in memory, and turns its error codes
 * into text for the user. The reader opens a path directly or, where leading bytes are tolerated,
 * hands libzip the data from the point FindArchiveStart gives. Members are then reached by index,
 * and extraction checks each name before a file is written. The writer collects members between
 * Open and Commit; without Commit they are dropped. PackMembers does the same in one call on a
 * memory buffer.
 */
#include "platform/ZipArchive.h"

#include "platform/IoErrorText.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <zip.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace Zip {

namespace {

// The system code means an errno only for errors of the system type, so others pass 0. The text is
// copied, so the caller may release the error afterwards.
QString LibzipError(zip_error_t *error)
{
    const int system = zip_error_system_type(error) == ZIP_ET_SYS ? zip_error_code_system(error) : 0;
    return IoErrorText::Zip(zip_error_code_zip(error), system, QString::fromLocal8Bit(zip_error_strerror(error)));
}

// libzip may take errno into an error built from a bare code, so call this before anything else
// changes errno.
QString LibzipError(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    QString text = LibzipError(&error);
    zip_error_fini(&error);
    return text;
}

// Independent of the machine's byte order: the bytes 10 27 00 00 (hex) give 0x2710, which is
// 10000. The unsigned view keeps bytes from 0x80 up from being sign-extended. The caller
// guarantees four readable bytes.
quint32 Le32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

quint16 Le16(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint16(u[0] | (u[1] << 8));
}

// Stored names never carry folders: the last part after either kind of separator.
QString StoredName(const QString &memberName)
{
    // Without a separator both searches give -1, so the whole name stays; a name ending in a
    // separator gives an empty one, which AddSource refuses.
    const qsizetype cut = std::max(memberName.lastIndexOf(QLatin1Char('/')), memberName.lastIndexOf(QLatin1Char('\\')));
    return memberName.mid(cut + 1);
}

} // namespace

// Gives the bare file name to write a member under, or an empty string for a name to refuse. Plain
// folders are dropped, so "sub/x.db" gives "x.db", but a ".." part anywhere refuses the whole
// name, as in "a/../x.db".
QString SafeMemberFileName(const QString &memberName)
{
    if (memberName.isEmpty())
        return QString();
    const QChar first = memberName.at(0);
    if (first == QLatin1Char('/') || first == QLatin1Char('\\'))
        return QString();
    if (memberName.size() >= 2 && memberName.at(1) == QLatin1Char(':'))
        return QString(); // "C:evil" or "C:\evil"
    const QStringList parts = memberName.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    for (const QString &part : parts) {
        if (part == QLatin1String(".."))
            return QString();
    }
    const QString base = parts.last();
    if (base.isEmpty() || base == QLatin1String("."))
        return QString();
    // On Windows a colon inside a file name would address an alternate data stream of the file.
    for (const QChar c : base) {
        if (c.unicode() < 0x20 || c == QLatin1Char(':'))
            return QString();
    }
    return base;
}

// Returns where the archive begins behind any foreign bytes, or -1. The central directory stands
// right before the end record, so what its size and offset leave over is the prefix: a record at
// 680 with size 80 and offset 500 gives 680 - 80 - 500 = 100.
qint64 FindArchiveStart(const QByteArray &data)
{
    const qint64 size = data.size();
    const char *p = data.constData();
    // The end record is 22 bytes plus a comment of at most 65535, so it cannot begin earlier. With
    // fewer than 22 bytes of data the loop does not run.
    const qint64 lowest = std::max<qint64>(0, size - 22 - 0xFFFF);
    for (qint64 pos = size - 22; pos >= lowest; --pos) {
        if (std::memcmp(p + pos, "PK\x05\x06", 4) != 0)
            continue;
        const quint16 commentLength = Le16(p + pos + 20);
        // A comment reaching past the data marks a chance match of the signature; bytes left over
        // after the comment are accepted.
        if (pos + 22 + commentLength > size)
            continue;
        const quint32 cdSize = Le32(p + pos + 12);
        const quint32 cdOffset = Le32(p + pos + 16);
        if (cdOffset == 0xFFFFFFFFu || cdSize == 0xFFFFFFFFu)
            break; // zip64: fall back to the first local header
        const qint64 start = pos - qint64(cdSize) - qint64(cdOffset);
        if (start < 0)
            continue;
        if (cdSize == 0 && start == pos)
            return start; // empty archive
        // The record counts only when a local file header stands at the computed start; otherwise
        // the search goes on towards the front.
        if (start + 4 <= size && std::memcmp(p + start, "PK\x03\x04", 4) == 0)
            return start;
    }
    const qsizetype local = data.indexOf(QByteArrayLiteral("PK\x03\x04"));
    return local < 0 ? -1 : local;
}

// --- reader ---------------------------------------------------------------------------------

TZipReader::~TZipReader() { Close(); }

// The handle goes before m_data is cleared, because an archive opened by OpenData reads straight
// from those bytes.
void TZipReader::Close()
{
    if (m_zip) {
        zip_discard(m_zip);
        m_zip = nullptr;
    }
    m_data.clear();
    m_offset = 0;
}

// libzip takes over the source only when the open succeeds; on failure it is freed here, so the
// caller must not free it.
bool TZipReader::OpenSource(zip_source *source)
{
    zip_error_t error;
    zip_error_init(&error);
    m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!m_zip) {
        m_error = LibzipError(&error);
        zip_source_free(source);
    }
    zip_error_fini(&error);
    return m_zip != nullptr;
}

// Tolerate loads the whole file into memory, since the start has to be searched for in the bytes;
// otherwise libzip reads the file itself and m_data stays empty.
bool TZipReader::Open(const QString &path, TLeadingBytes leading)
{
    Close();
    m_error.clear();
    if (leading == TLeadingBytes::Tolerate) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            m_error = IoErrorText::File(file.error(), errno, file.errorString());
            return false;
        }
        const QByteArray data = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            m_error = IoErrorText::File(file.error(), errno, file.errorString());
            return false;
        }
        return OpenData(data, leading);
    }
    int code = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!m_zip)
        m_error = LibzipError(code);
    return m_zip != nullptr;
}

bool TZipReader::OpenData(const QByteArray &data, TLeadingBytes leading)
{
    Close();
    m_error.clear();
    const qint64 start = FindArchiveStart(data);
    if (start < 0 || (start > 0 && leading == TLeadingBytes::Refuse)) {
        m_error = LibzipError(ZIP_ER_NOZIP);
        return false;
    }
    // m_data keeps the bytes alive while the archive is open. The 0 given to
    // zip_source_buffer_create tells libzip that it only borrows them and must not free them.
    m_data = data;
    m_offset = start;
    zip_error_t error;
    zip_error_init(&error);
    zip_source *source =
        zip_source_buffer_create(m_data.constData() + start, zip_uint64_t(m_data.size() - start), 0, &error);
    if (!source) {
        m_error = LibzipError(&error);
        zip_error_fini(&error);
        Close();
        return false;
    }
    zip_error_fini(&error);
    if (!OpenSource(source)) {
        const QString why = m_error;
        Close();
        m_error = why;
        return false;
    }
    return true;
}

int TZipReader::Count() const { return m_zip ? int(zip_get_num_entries(m_zip, 0)) : 0; }

// The index is set only once libzip knows the member; Read takes a negative one as not found.
// Sizes are copied only where libzip marks them valid.
TZipEntry TZipReader::Entry(int index) const
{
    TZipEntry entry;
    if (!m_zip)
        return entry;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0)
        return entry;
    entry.index = index;
    entry.name = QString::fromUtf8(st.name);
    if (st.valid & ZIP_STAT_SIZE)
        entry.size = qint64(st.size);
    if (st.valid & ZIP_STAT_COMP_SIZE)
        entry.compressedSize = qint64(st.comp_size);
    entry.isDirectory = entry.name.endsWith(QLatin1Char('/'));
    return entry;
}

QList<TZipEntry> TZipReader::Entries() const
{
    QList<TZipEntry> list;
    const int n = Count();
    list.reserve(n);
    for (int i = 0; i < n; ++i)
        list.append(Entry(i));
    return list;
}

QString TZipReader::Name(int index) const
{
    if (!m_zip)
        return QString();
    const char *name = zip_get_name(m_zip, zip_uint64_t(index), 0);
    return name ? QString::fromUtf8(name) : QString();
}

qint64 TZipReader::Size(int index) const { return Entry(index).size; }

// With several matches, such as names that differ only in case in a case-insensitive search, the
// lowest index wins.
int TZipReader::IndexOf(const QString &name, Qt::CaseSensitivity cs) const
{
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        if (Name(i).compare(name, cs) == 0)
            return i;
    }
    return -1;
}

// Unpacks one member into `out`, which is left empty on every failure. The listed size is held
// against maxSize before any unpacking, and the data must then match that size exactly.
bool TZipReader::Read(int index, QByteArray &out, qint64 maxSize)
{
    out.clear();
    m_error.clear();
    if (!m_zip) {
        m_error = QStringLiteral("Das Zip-Archiv ist nicht geöffnet");
        return false;
    }
    const TZipEntry entry = Entry(index);
    if (entry.index < 0) {
        m_error = LibzipError(ZIP_ER_NOENT);
        return false;
    }
    if (entry.size > maxSize) {
        m_error = QStringLiteral("Der Eintrag \"%1\" ist zu groß (%2 Bytes)").arg(entry.name).arg(entry.size);
        return false;
    }
    zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file) {
        m_error = LibzipError(zip_get_error(m_zip));
        return false;
    }
    // The listed size is only what the file claims: the buffer grows as the bytes arrive, so a
    // damaged size costs no allocation of its own.
    qint64 done = 0;
    // Steps of at most 1 MiB, with the capacity at least doubled when it runs out: a 3 MiB member
    // reserves 1, then 2, then 4 MiB.
    while (done < entry.size) {
        const qint64 step = std::min<qint64>(entry.size - done, qint64(1) << 20);
        if (out.capacity() < done + step)
            out.reserve(std::max<qint64>(done + step, 2 * out.capacity()));
        out.resize(done + step);
        const zip_int64_t n = zip_fread(file, out.data() + done, zip_uint64_t(step));
        if (n < 0) {
            m_error = LibzipError(zip_file_get_error(file));
            zip_fclose(file);
            out.clear();
            return false;
        }
        done += n;
        // zip_fread may deliver less than asked, so the unfilled tail is cut off before the next
        // step.
        out.resize(done);
        if (n == 0)
            break;
    }
    // Read on to the end: only there libzip compares the checksum, and a member whose data goes
    // on beyond its listed size shows here.
    char beyond = 0;
    // An empty member skips the loop and is checked by this read alone. A member that ended early
    // is not read again; it gets the end-of-file error below.
    const zip_int64_t more = done == entry.size ? zip_fread(file, &beyond, 1) : 0;
    if (more < 0)
        m_error = LibzipError(zip_file_get_error(file));
    else if (more > 0)
        m_error = QStringLiteral("Das Zip-Archiv ist beschädigt: der Eintrag \"%1\" ist länger als angegeben")
                      .arg(entry.name);
    else if (done != entry.size)
        m_error = LibzipError(ZIP_ER_EOF);
    zip_fclose(file);
    if (!m_error.isEmpty()) {
        out.clear();
        return false;
    }
    return true;
}

bool TZipReader::Read(const QString &name, QByteArray &out, qint64 maxSize)
{
    const int index = IndexOf(name);
    if (index < 0) {
        out.clear();
        m_error = LibzipError(ZIP_ER_NOENT);
        return false;
    }
    return Read(index, out, maxSize);
}

// Comparing the target's parent with the cleaned root is a second barrier behind the name check:
// "sub/x.db" into "/out" gives "/out/x.db", and whatever would land elsewhere gives an empty
// string.
QString TZipReader::ExtractPath(const QString &memberName, const QString &folder)
{
    const QString base = SafeMemberFileName(memberName);
    if (base.isEmpty())
        return QString();
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    const QString target = QDir::cleanPath(root + QLatin1Char('/') + base);
    if (QFileInfo(target).absolutePath() != root)
        return QString();
    return target;
}

// Goes on after a member fails, and files already written stay. The return value counts the
// written ones, while m_error holds the reasons for the rest.
int TZipReader::Extract(const QList<int> &indexes, const QString &folder)
{
    m_error.clear();
    // Read clears m_error on each call, so the messages are gathered here and joined at the end.
    QStringList problems;
    int written = 0;
    for (const int index : indexes) {
        const QString name = Name(index);
        const QString target = ExtractPath(name, folder);
        if (target.isEmpty()) {
            problems << QStringLiteral("\"%1\" nicht entpackt: der Name zeigt aus dem Ordner hinaus").arg(name);
            continue;
        }
        QByteArray data;
        if (!Read(index, data)) {
            problems << m_error;
            continue;
        }
        QString why;
        if (!WriteFileSafely(target, data, &why)) {
            problems << QStringLiteral("%1: %2").arg(target, why);
            continue;
        }
        ++written;
    }
    m_error = problems.join(QStringLiteral("; "));
    return written;
}

// --- writer ---------------------------------------------------------------------------------

TZipWriter::~TZipWriter() { Discard(); }

// Drops what an earlier Open left uncommitted. Without truncate an existing archive keeps its
// members and new ones join them. Commit needs the path for an archive without members.
bool TZipWriter::Open(const QString &path, bool truncate)
{
    Discard();
    m_error.clear();
    int code = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), truncate ? (ZIP_CREATE | ZIP_TRUNCATE) : ZIP_CREATE, &code);
    if (!m_zip)
        m_error = LibzipError(code);
    m_path = path;
    return m_zip != nullptr;
}

// Takes charge of the source in every case, so callers must not free it. Once zip_file_add
// succeeds the archive owns it, which is why the compression failure below does not free it.
bool TZipWriter::AddSource(const QString &memberName, zip_source *source)
{
    const QString stored = StoredName(memberName);
    if (stored.isEmpty()) {
        zip_source_free(source);
        m_error = QStringLiteral("Der Eintrag hat keinen Namen");
        return false;
    }
    const QByteArray name = stored.toUtf8();
    // A member already stored under the name is replaced: "b/x.db" added after "a/x.db" takes its
    // place as "x.db".
    const zip_int64_t index = zip_file_add(m_zip, name.constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        m_error = LibzipError(zip_get_error(m_zip));
        zip_source_free(source);
        return false;
    }
    if (zip_set_file_compression(m_zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 9) != 0) {
        m_error = LibzipError(zip_get_error(m_zip));
        return false;
    }
    return true;
}

// libzip reads the file's content when Commit writes the archive, so the file must stay in place
// until then.
bool TZipWriter::AddFile(const QString &memberName, const QString &sourcePath)
{
    m_error.clear();
    if (!m_zip) {
        m_error = QStringLiteral("Das Zip-Archiv ist nicht geöffnet");
        return false;
    }
    if (!QFileInfo(sourcePath).isFile()) {
        m_error =
            QStringLiteral("%1: %2").arg(sourcePath, IoErrorText::File(QFileDevice::OpenError, ENOENT, QString()));
        return false;
    }
    zip_source *source = zip_source_file(m_zip, QFile::encodeName(sourcePath).constData(), 0, -1);
    if (!source) {
        m_error = LibzipError(zip_get_error(m_zip));
        return false;
    }
    return AddSource(memberName, source);
}

// Works on a copy, so the caller's bytes may change or go away before Commit.
bool TZipWriter::AddData(const QString &memberName, const QByteArray &data)
{
    m_error.clear();
    if (!m_zip) {
        m_error = QStringLiteral("Das Zip-Archiv ist nicht geöffnet");
        return false;
    }
    // libzip frees the copy when the archive is written or discarded. An empty member gets no
    // buffer: libzip drops the pointer of a zero-length buffer without freeing it.
    void *copy = nullptr;
    if (!data.isEmpty()) {
        copy = std::malloc(size_t(data.size()));
        if (!copy) {
            m_error = LibzipError(ZIP_ER_MEMORY);
            return false;
        }
        std::memcpy(copy, data.constData(), size_t(data.size()));
    }
    zip_source *source = zip_source_buffer(m_zip, copy, zip_uint64_t(data.size()), copy ? 1 : 0);
    if (!source) {
        std::free(copy);
        m_error = LibzipError(zip_get_error(m_zip));
        return false;
    }
    return AddSource(memberName, source);
}

// The handle is given up on success and on failure alike, so adding more members afterwards needs
// a new Open.
bool TZipWriter::Commit()
{
    m_error.clear();
    if (!m_zip) {
        m_error = QStringLiteral("Das Zip-Archiv ist nicht geöffnet");
        return false;
    }
    // Counted before the close, since a successful zip_close invalidates the handle.
    const bool empty = zip_get_num_entries(m_zip, 0) == 0;
    if (zip_close(m_zip) != 0) {
        // A failed zip_close leaves the archive open: its error can still be read, and it has to
        // be discarded.
        m_error = LibzipError(zip_get_error(m_zip));
        zip_discard(m_zip);
        m_zip = nullptr;
        return false;
    }
    m_zip = nullptr;
    // libzip writes no file for an archive without members; callers expect one.
    if (empty && !QFileInfo::exists(m_path)) {
        // An end record alone, with its other fields zero, is a valid empty archive.
        // FindArchiveStart accepts it at 0, as position 0 less size 0 and offset 0 equals the
        // position.
        static const char eocd[22] = {'P', 'K', 5, 6};
        if (!WriteFileSafely(m_path, QByteArrayView(eocd, sizeof eocd), &m_error))
            return false;
    }
    return true;
}

void TZipWriter::Discard()
{
    if (m_zip) {
        zip_discard(m_zip);
        m_zip = nullptr;
    }
}

// --- archive in memory ------------------------------------------------------------------------

bool PackMembers(const QList<QPair<QString, QByteArray>> &members, QByteArray &archive, QString *error)
{
    // Cleared first, so that a failure at any step leaves the caller an empty archive.
    archive.clear();
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    zip_error_t zerror;
    zip_error_init(&zerror);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &zerror);
    if (!buffer) {
        const QString why = LibzipError(&zerror);
        zip_error_fini(&zerror);
        return fail(why);
    }
    // The archive frees its source when it closes; the written bytes are read from it afterwards.
    zip_source_keep(buffer);
    // There are two references now: closing or discarding the archive drops one, and this guard
    // drops the other on each return from here on.
    auto freeBuffer = qScopeGuard([buffer] { zip_source_free(buffer); });
    zip_t *z = zip_open_from_source(buffer, ZIP_TRUNCATE, &zerror);
    if (!z) {
        const QString why = LibzipError(&zerror);
        zip_error_fini(&zerror);
        zip_source_free(buffer); // the reference zip_open_from_source did not take
        return fail(why);
    }
    zip_error_fini(&zerror);
    // Ownership moves on step by step, from the copy to its source and from the source to the
    // archive. A failure frees only what has not moved on yet, then discards the archive.
    for (const auto &member : members) {
        const QByteArray name = StoredName(member.first).toUtf8();
        zip_source_t *data = nullptr;
        void *copy = nullptr;
        if (!member.second.isEmpty()) {
            copy = std::malloc(size_t(member.second.size()));
            if (!copy) {
                zip_discard(z);
                return fail(LibzipError(ZIP_ER_MEMORY));
            }
            std::memcpy(copy, member.second.constData(), size_t(member.second.size()));
        }
        data = zip_source_buffer(z, copy, zip_uint64_t(member.second.size()), copy ? 1 : 0);
        if (!data) {
            std::free(copy);
            const QString why = LibzipError(zip_get_error(z));
            zip_discard(z);
            return fail(why);
        }
        const zip_int64_t index = zip_file_add(z, name.constData(), data, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0 || zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_DEFLATE, 9) != 0) {
            if (index < 0)
                zip_source_free(data);
            // The text is taken before zip_discard, which releases the error along with the
            // archive.
            const QString why = LibzipError(zip_get_error(z));
            zip_discard(z);
            return fail(why);
        }
    }
    if (zip_close(z) != 0) {
        const QString why = LibzipError(zip_get_error(z));
        zip_discard(z);
        return fail(why);
    }
    if (zip_source_open(buffer) != 0)
        return fail(LibzipError(zip_source_error(buffer)));
    // The position at the end is the number of bytes written; reading then has to start from 0
    // again.
    zip_source_seek(buffer, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    if (size > 0) {
        archive.resize(qsizetype(size));
        if (zip_source_read(buffer, archive.data(), zip_uint64_t(size)) != size) {
            zip_source_close(buffer);
            archive.clear();
            return fail(LibzipError(ZIP_ER_READ));
        }
    }
    zip_source_close(buffer);
    return true;
}

} // namespace Zip
