/*
 * Reads dBase tables one record at a time and hands out typed cell values. Open checks the header
 * itself through LayoutDamage, then lets shapelib open the file with the hooks defined here, and
 * takes over the encoding and the field list. Next moves m_pos to a record not deleted; Value,
 * IsNull and Text read the cell at m_pos, so Next must have returned true first. A failed read
 * travels from ShpRead through the readFailed flag to Next, which ends the cursor and fills
 * m_damage.
 */
#include "platform/Dbf.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <shapefil.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <iconv.h>

namespace {

DBFHandle H(void *p) { return static_cast<DBFHandle>(p); }

// shapelib's file access, through QFile: names are UTF-8 on every platform, a short read is
// remembered for the reader to see, and shapelib's messages (one per failing record) are dropped;
// the reader says what went wrong itself.
struct TShpFile {
    QFile file;
    // Set by ShpRead and not cleared while the file is open, so after one failure Next keeps
    // failing, even after Rewind.
    bool readFailed = false;
};

TShpFile *F(SAFile fp) { return reinterpret_cast<TShpFile *>(fp); }

SAFile ShpOpen(const char *name, const char *access)
{
    if (!name || !access || access[0] != 'r' || strchr(access, '+'))
        return nullptr; // read only
    auto *f = new TShpFile;
    f->file.setFileName(QString::fromUtf8(name));
    // Unbuffered: shapelib reads whole records, and a buffer would hide a file cut while open.
    if (!f->file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        delete f;
        return nullptr;
    }
    // shapelib holds the object as its opaque file handle; ShpClose deletes it.
    return reinterpret_cast<SAFile>(f);
}

SAOffset ShpRead(void *p, SAOffset size, SAOffset count, SAFile fp)
{
    // Also keeps the division by size below from dividing by zero.
    if (size == 0 || count == 0)
        return 0;
    const qint64 want = qint64(size * count);
    const qint64 got = F(fp)->file.read(static_cast<char *>(p), want);
    if (got != want)
        F(fp)->readFailed = true;
    // Whole items, as fread counts them: 25 bytes got for 3 items of 10 give 2.
    return got > 0 ? SAOffset(got) / size : 0;
}

SAOffset ShpWrite(void *, SAOffset, SAOffset, SAFile) { return 0; }

SAOffset ShpSeek(SAFile fp, SAOffset offset, int whence)
{
    QFile &f = F(fp)->file;
    // SAOffset is unsigned, so a step backwards arrives as a huge number; the cast to long makes
    // it negative again before it is added.
    const qint64 delta = qint64(static_cast<long>(offset));
    qint64 to = delta;
    if (whence == SEEK_CUR)
        to = f.pos() + delta;
    else if (whence == SEEK_END)
        to = f.size() + delta;
    return to >= 0 && f.seek(to) ? 0 : SAOffset(-1);
}

SAOffset ShpTell(SAFile fp) { return SAOffset(F(fp)->file.pos()); }
int ShpFlush(SAFile) { return 0; }

int ShpClose(SAFile fp)
{
    delete F(fp);
    return 0;
}

int ShpRemove(const char *) { return -1; }
void ShpError(const char *) { }
double ShpAtof(const char *text) { return QByteArray(text).trimmed().toDouble(); }

SAHooks ReadHooks()
{
    // Not initialized here: a hook left out below would be a wild pointer.
    SAHooks h;
    h.FOpen = ShpOpen;
    h.FRead = ShpRead;
    h.FWrite = ShpWrite;
    h.FSeek = ShpSeek;
    h.FTell = ShpTell;
    h.FFlush = ShpFlush;
    h.FClose = ShpClose;
    h.Remove = ShpRemove;
    h.Error = ShpError;
    h.Atof = ShpAtof;
    return h;
}

// The version bytes dBase, FoxPro and Clipper write: a file starting with one is taken as a
// dBase file, so a fault in what follows is damage, not a foreign file.
bool KnownVersion(uchar v)
{
    switch (v) {
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x07:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x43:
    case 0x63:
    case 0x7B:
    case 0x83:
    case 0x87:
    case 0x8B:
    case 0x8E:
    case 0xCB:
    case 0xE5:
    case 0xF5:
    case 0xFB: return true;
    default: return false;
    }
}

// Little-endian number, built from its highest byte down: the bytes A1 01 give 1, then 1 * 256 +
// 161 = 417. Four bytes at most fit the result; the caller must have checked that b is long
// enough.
quint32 Le(const QByteArray &b, int at, int bytes)
{
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | uchar(b.at(at + i));
    return v;
}

// What shapelib takes on trust: that the lengths in the header fit together and the file holds
// every record the header counts. Empty when the layout is sound; *fields gets the number of
// field descriptors before the header's terminator.
QString LayoutDamage(QFile &file, int *fields)
{
    const qint64 size = file.size();
    if (size == 0)
        return QStringLiteral("sie ist leer");
    // The reads run on from the start of the file without a seek: 32 bytes of header, the
    // descriptors, then the first record's mark. Open therefore only peeks at the version byte
    // beforehand.
    const QByteArray head = file.read(32);
    if (head.size() < 32)
        return QStringLiteral("der Dateikopf bricht nach %1 von 32 Bytes ab").arg(head.size());
    const quint32 count = Le(head, 4, 4);
    const int headerLength = int(Le(head, 8, 2));
    const int recordLength = int(Le(head, 10, 2));
    // 33 is the fixed 32 bytes and the terminator, a header without any field.
    if (headerLength < 33 || headerLength > size)
        return QStringLiteral("der Dateikopf gibt seine Länge mit %1 Bytes an, die Datei hat %2 Bytes")
            .arg(headerLength)
            .arg(size);

    // The descriptors end with 0x0D; shapelib would read on into the records without it.
    const QByteArray descriptors = file.read(headerLength - 32);
    if (descriptors.size() != headerLength - 32)
        return QStringLiteral("der Dateikopf lässt sich nicht lesen");
    int n = 0;
    int widths = 0;
    // A header of 97 bytes leaves 65 here: descriptors at 0 and 32, the terminator at 64, so n
    // ends at 2. Were byte 64 something else, a third descriptor would need 96 bytes and the
    // header is refused.
    while (32 * n < descriptors.size() && descriptors.at(32 * n) != '\x0D') {
        if (32 * n + 32 > descriptors.size())
            return QStringLiteral("die Feldbeschreibungen passen nicht in den Dateikopf von %1 Bytes")
                .arg(headerLength);
        widths += uchar(descriptors.at(32 * n + 16));
        ++n;
    }
    *fields = n;
    // The 1 is the deletion mark before the fields: widths 20 and 8 need 29 bytes. As the sum is
    // at least 1, passing this test also rules out a record length of 0, by which the next step
    // divides.
    if (1 + widths > recordLength)
        return QStringLiteral("die Felder sind zusammen %1 Bytes lang, ein Datensatz nur %2")
            .arg(1 + widths)
            .arg(recordLength);

    // Whole records only: 1000 bytes with a header of 97 and records of 30 hold 903 / 30 = 30.
    // Bytes left over at the end are no fault, a count of 31 is.
    const qint64 held = (size - headerLength) / recordLength;
    if (count > quint32(std::numeric_limits<int>::max()) || qint64(count) > held)
        return QStringLiteral("der Dateikopf nennt %1 Datensätze, die Datei enthält nur %2").arg(count).arg(held);
    // A header length that is off shifts every record: the first no longer starts with its mark.
    if (count > 0) {
        char mark = 0;
        if (!file.getChar(&mark) || (mark != ' ' && mark != '*'))
            return QStringLiteral("die Länge des Dateikopfs (%1 Bytes) passt nicht zu den Datensätzen")
                .arg(headerLength);
    }
    return {};
}

// The language-driver byte of the header, as shapelib reports it ("LDID/87"), or the text of a
// .cpg file beside it ("1252", "ANSI 1252", "UTF-8"). Old German DOS files name their OEM page
// by the national drivers (15, 16), not only by the generic ones.
QByteArray EncodingFromCodePage(const char *codePage)
{
    if (!codePage)
        return {};
    const QByteArray cp(codePage);
    if (cp.startsWith("LDID/")) {
        // "LDID/87" gives 87 and so CP1252. Text that is no number gives 0, which ends in the
        // default like an unlisted driver: empty, so that Open falls back to CP1252 and reports
        // the encoding as not named.
        switch (cp.mid(5).toInt()) {
        case 1:
        case 9:
        case 11:
        case 13:
        case 15:
        case 17:
        case 21:
        case 24:
        case 25:
        case 27: return "CP437";
        case 2:
        case 10:
        case 14:
        case 16:
        case 18:
        case 20:
        case 22:
        case 26:
        case 29:
        case 37:
        case 55: return "CP850";
        case 3:
        case 87:
        case 88:
        case 89: return "CP1252";
        case 8:
        case 23:
        case 102: return "CP865";
        case 28:
        case 108: return "CP863";
        case 31:
        case 34:
        case 35:
        case 64:
        case 100:
        case 135: return "CP852";
        case 36: return "CP860";
        case 38:
        case 101: return "CP866";
        case 103: return "CP861";
        case 106:
        case 134: return "CP737";
        case 107:
        case 136: return "CP857";
        case 200: return "CP1250";
        case 201: return "CP1251";
        case 202: return "CP1254";
        case 203: return "CP1253";
        case 204: return "CP1257";
        default: return {};
        }
    }
    QByteArray t = cp.trimmed().toUpper();
    if (t == "UTF-8" || t == "UTF8")
        return "UTF-8";
    if (t.startsWith("ANSI ") || t.startsWith("OEM "))
        t = t.mid(t.indexOf(' ') + 1).trimmed();
    bool numeric = false;
    const int page = t.toInt(&numeric);
    if (numeric) {
        // Only listed pages pass. Any other number made into a name could fail in iconv_open, and
        // Decode would then read Latin-1 while EncodingNamed said true.
        switch (page) {
        case 437:
        case 737:
        case 850:
        case 852:
        case 857:
        case 860:
        case 861:
        case 863:
        case 865:
        case 866:
        case 1250:
        case 1251:
        case 1252:
        case 1253:
        case 1254:
        case 1257: return "CP" + QByteArray::number(page);
        case 88591: return "ISO-8859-1";
        case 65001: return "UTF-8";
        default: return {};
        }
    }
    return {};
}

QString Decode(const QByteArray &encoding, const char *text)
{
    const QByteArray in(text ? text : "");
    if (in.isEmpty())
        return QString();
    if (encoding == "UTF-8")
        return QString::fromUtf8(in);
    iconv_t cd = iconv_open("UTF-8", encoding.constData());
    // A name iconv does not know, perhaps from SetEncoding, still yields readable ASCII this way.
    if (cd == iconv_t(-1))
        return QString::fromLatin1(in);
    // Four bytes of UTF-8 for each input byte, and some to spare. Three bytes of CP1252 "Mül" get
    // 16, use 4 and leave dstLeft at 12, which the truncate below cuts off.
    QByteArray out(in.size() * 4 + 4, '\0');
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = size_t(in.size());
    char *dst = out.data();
    size_t dstLeft = size_t(out.size());
    while (srcLeft > 0) {
        // On an error iconv leaves src at the offending byte with all before it converted, so the
        // loop can replace that one byte and go on behind it.
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == size_t(-1)) {
            if (errno != EILSEQ && errno != EINVAL)
                break;
            // A byte the code page does not know shows as a replacement, never vanishes.
            if (dstLeft < 3)
                break;
            memcpy(dst, "\xEF\xBF\xBD", 3);
            dst += 3;
            dstLeft -= 3;
            ++src;
            --srcLeft;
        }
    }
    iconv_close(cd);
    out.truncate(out.size() - qsizetype(dstLeft));
    return QString::fromUtf8(out);
}

} // namespace

TDbfReader::~TDbfReader() { Close(); }

bool TDbfReader::Open(const QString &path, QString *error)
{
    Close();
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("Die Datei \"%1\" existiert nicht").arg(path);
        return false;
    }
    // Close clears m_damage, so the phrase is stored after it. A file not taken for dBase leaves
    // Damage() empty.
    const auto refuse = [&](const QString &damage, bool dbase) {
        Close();
        m_damage = dbase ? damage : QString();
        if (error)
            *error = dbase ? QStringLiteral("Die Datei \"%1\" ist unvollständig oder beschädigt: %2").arg(path, damage)
                           : QStringLiteral("Die Datei \"%1\" ist keine dBase-Datei").arg(path);
        return false;
    };
    int fields = 0;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return refuse({}, false);
        char version = 0;
        // This decides only how a refusal is worded; a file with an unlisted version byte still
        // opens when its layout is sound.
        const bool dbase = file.peek(&version, 1) == 1 && KnownVersion(uchar(version));
        const QString damage = LayoutDamage(file, &fields);
        if (!damage.isEmpty())
            return refuse(damage, dbase || file.size() == 0);
    }
    SAHooks hooks = ReadHooks();
    DBFHandle h = DBFOpenLL(path.toUtf8().constData(), "rb", &hooks);
    if (!h)
        return refuse({}, false);
    // Stored before the next check, so that Close within refuse releases the handle.
    m_handle = h;
    if (DBFGetFieldCount(h) < fields)
        return refuse(QStringLiteral("die Feldbeschreibungen lassen sich nicht lesen"), true);
    const QByteArray enc = EncodingFromCodePage(DBFGetCodePage(h));
    // Replaces whatever SetEncoding gave earlier, hence a caller's own choice has to follow Open.
    m_encoding = enc.isEmpty() ? QByteArray("CP1252") : enc;
    m_encodingNamed = !enc.isEmpty();

    m_fields.reserve(fields);
    for (int i = 0; i < fields; ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0, decimals = 0;
        DBFGetFieldInfo(h, i, name, &width, &decimals);
        m_fields.push_back({QString::fromLatin1(name).trimmed(), DBFGetNativeFieldType(h, i), width, decimals});
    }
    m_records = DBFGetRecordCount(h);
    m_pos = -1;
    return true;
}

// Can be called repeatedly, and leaves the encoding as it was. It clears m_damage too, so Damage()
// has to be asked before.
void TDbfReader::Close()
{
    if (m_handle)
        DBFClose(H(m_handle));
    m_handle = nullptr;
    m_fields.clear();
    m_records = 0;
    m_pos = -1;
    m_damage.clear();
}

QString TDbfReader::FieldName(int field) const
{
    return field >= 0 && field < m_fields.size() ? m_fields[field].name : QString();
}

char TDbfReader::FieldType(int field) const
{
    return field >= 0 && field < m_fields.size() ? m_fields[field].type : '\0';
}

int TDbfReader::FieldWidth(int field) const
{
    return field >= 0 && field < m_fields.size() ? m_fields[field].width : 0;
}

int TDbfReader::FieldDecimals(int field) const
{
    return field >= 0 && field < m_fields.size() ? m_fields[field].decimals : 0;
}

// When two fields share a name, the first one is found.
int TDbfReader::FieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// With five records of which 0 and 2 are deleted, the calls stop at 1, 3 and 4; the next returns
// false with m_pos at 5, where ValidCell refuses each cell and further calls stay false until
// Rewind.
bool TDbfReader::Next()
{
    if (!m_handle) {
        m_pos = m_records;
        return false;
    }
    DBFHandle h = H(m_handle);
    while (m_pos + 1 < m_records) {
        ++m_pos;
        const bool deleted = DBFIsRecordDeleted(h, m_pos);
        // Tested before the deletion flag is used, because the flag of a record that did not load
        // means nothing.
        if (F(h->fp)->readFailed) {
            m_damage = QStringLiteral("Datensatz %1 lässt sich nicht lesen").arg(m_pos + 1);
            m_pos = m_records;
            return false;
        }
        if (!deleted)
            return true;
    }
    m_pos = m_records;
    return false;
}

int TDbfReader::RecordNumber() const { return m_pos >= 0 && m_pos < m_records ? m_pos : -1; }

bool TDbfReader::ValidCell(int field) const
{
    return m_handle && field >= 0 && field < m_fields.size() && m_pos >= 0 && m_pos < m_records;
}

bool TDbfReader::IsNull(int field) const
{
    if (!ValidCell(field))
        return true;
    if (DBFIsAttributeNULL(H(m_handle), m_pos, field))
        return true;
    // A cell that does not parse, such as letters in a numeric field, counts as NULL too.
    return Value(field).isNull();
}

QVariant TDbfReader::Value(int field) const
{
    if (!ValidCell(field))
        return QVariant();
    DBFHandle h = H(m_handle);
    const int rec = m_pos;
    if (DBFIsAttributeNULL(h, rec, field))
        return QVariant();
    const Field &f = m_fields[field];
    // Copied at once, since shapelib returns a buffer of its own that its next read overwrites.
    // Trimming takes off the blanks that pad numbers on the left and text on the right.
    const QByteArray raw = QByteArray(DBFReadStringAttribute(h, rec, field)).trimmed();
    if (raw.isEmpty())
        return QVariant();
    switch (f.type) {
    case 'N':
    case 'F': {
        bool ok = false;
        // "42" becomes a qlonglong. A number of 20 digits, or "12.5" in a field declared without
        // decimals, fails there and is read as a double.
        if (f.decimals == 0) {
            const qlonglong n = raw.toLongLong(&ok);
            if (ok)
                return n;
        }
        const double d = raw.toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    case 'L': {
        const char c = raw.at(0);
        if (c == 'T' || c == 't' || c == 'Y' || c == 'y')
            return true;
        if (c == 'F' || c == 'f' || c == 'N' || c == 'n')
            return false;
        // Neither yes nor no, such as '?', is unknown and not false.
        return QVariant();
    }
    case 'D': {
        const QDate d = QDate::fromString(QString::fromLatin1(raw), QStringLiteral("yyyyMMdd"));
        // A day that does not exist, such as 30 February, becomes NULL.
        return d.isValid() ? QVariant(d) : QVariant();
    }
    // Memo and other types come here as well and give the text of the cell itself.
    default: return Decode(m_encoding, raw.constData());
    }
}

QVariant TDbfReader::Value(const QString &fieldName) const
{
    const int i = FieldIndex(fieldName);
    return i < 0 ? QVariant() : Value(i);
}

QString TDbfReader::Text(int field) const
{
    const QVariant v = Value(field);
    if (v.isNull())
        return QString();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    // Numbers come out without the field's padding, a logical field as "true" or "false".
    return v.toString();
}
