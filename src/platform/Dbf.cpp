#include "platform/Dbf.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <shapefil.h>

#include <cerrno>
#include <iconv.h>

namespace {

DBFHandle H(void *p) { return static_cast<DBFHandle>(p); }

// The language-driver byte of the header, as shapelib reports it ("LDID/87"), or the text of a
// .cpg file beside it ("1252", "ANSI 1252", "UTF-8"). Old German DOS files name their OEM page
// by the national drivers (15, 16), not only by the generic ones.
QByteArray EncodingFromCodePage(const char *codePage)
{
    if (!codePage)
        return {};
    const QByteArray cp(codePage);
    if (cp.startsWith("LDID/")) {
        switch (cp.mid(5).toInt()) {
        case 1: case 9: case 11: case 13: case 15: case 17: case 21: case 24: case 25: case 27:
            return "CP437";
        case 2: case 10: case 14: case 16: case 18: case 20: case 22: case 26: case 29: case 37: case 55:
            return "CP850";
        case 3: case 87: case 88: case 89: return "CP1252";
        case 8: case 23: case 102: return "CP865";
        case 28: case 108: return "CP863";
        case 31: case 34: case 35: case 64: case 100: case 135: return "CP852";
        case 36: return "CP860";
        case 38: case 101: return "CP866";
        case 103: return "CP861";
        case 106: case 134: return "CP737";
        case 107: case 136: return "CP857";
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
        switch (page) {
        case 437: case 737: case 850: case 852: case 857: case 860: case 861: case 863: case 865: case 866:
        case 1250: case 1251: case 1252: case 1253: case 1254: case 1257:
            return "CP" + QByteArray::number(page);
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
    if (cd == iconv_t(-1))
        return QString::fromLatin1(in);
    QByteArray out(in.size() * 4 + 4, '\0');
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = size_t(in.size());
    char *dst = out.data();
    size_t dstLeft = size_t(out.size());
    while (srcLeft > 0) {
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

TDbfReader::~TDbfReader()
{
    Close();
}

bool TDbfReader::Open(const QString &path, QString *error)
{
    Close();
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("Die Datei \"%1\" existiert nicht").arg(path);
        return false;
    }
    DBFHandle h = DBFOpen(QFile::encodeName(path).constData(), "rb");
    if (!h) {
        if (error)
            *error = QStringLiteral("Die Datei \"%1\" ist keine dBase-Datei").arg(path);
        return false;
    }
    m_handle = h;
    const QByteArray enc = EncodingFromCodePage(DBFGetCodePage(h));
    m_encoding = enc.isEmpty() ? QByteArray("CP1252") : enc;

    const int n = DBFGetFieldCount(h);
    m_fields.reserve(n);
    for (int i = 0; i < n; ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0, decimals = 0;
        DBFGetFieldInfo(h, i, name, &width, &decimals);
        m_fields.push_back({QString::fromLatin1(name).trimmed(), DBFGetNativeFieldType(h, i), width, decimals});
    }
    const int records = DBFGetRecordCount(h);
    m_live.reserve(records);
    for (int r = 0; r < records; ++r)
        if (!DBFIsRecordDeleted(h, r))
            m_live.push_back(r);
    m_pos = -1;
    return true;
}

void TDbfReader::Close()
{
    if (m_handle)
        DBFClose(H(m_handle));
    m_handle = nullptr;
    m_fields.clear();
    m_live.clear();
    m_pos = -1;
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

int TDbfReader::FieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TDbfReader::Next()
{
    if (!m_handle || m_pos + 1 >= m_live.size()) {
        m_pos = int(m_live.size());
        return false;
    }
    ++m_pos;
    return true;
}

int TDbfReader::RecordNumber() const
{
    return m_pos >= 0 && m_pos < m_live.size() ? m_live[m_pos] : -1;
}

bool TDbfReader::ValidCell(int field) const
{
    return m_handle && field >= 0 && field < m_fields.size() && m_pos >= 0 && m_pos < m_live.size();
}

bool TDbfReader::IsNull(int field) const
{
    if (!ValidCell(field))
        return true;
    if (DBFIsAttributeNULL(H(m_handle), m_live[m_pos], field))
        return true;
    return Value(field).isNull();
}

QVariant TDbfReader::Value(int field) const
{
    if (!ValidCell(field))
        return QVariant();
    DBFHandle h = H(m_handle);
    const int rec = m_live[m_pos];
    if (DBFIsAttributeNULL(h, rec, field))
        return QVariant();
    const Field &f = m_fields[field];
    const QByteArray raw = QByteArray(DBFReadStringAttribute(h, rec, field)).trimmed();
    if (raw.isEmpty())
        return QVariant();
    switch (f.type) {
    case 'N':
    case 'F': {
        bool ok = false;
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
        return QVariant();
    }
    case 'D': {
        const QDate d = QDate::fromString(QString::fromLatin1(raw), QStringLiteral("yyyyMMdd"));
        return d.isValid() ? QVariant(d) : QVariant();
    }
    default:
        return Decode(m_encoding, raw.constData());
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
    return v.toString();
}
