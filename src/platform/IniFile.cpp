/*
 * Loads a settings file into a list of sections, each a list of lines, and answers reads and
 * writes from that list; the disk is touched again only by UpdateFile. Each line keeps its raw
 * text beside the parsed key and value, so Text can put untouched lines back as they were. Typed
 * reads look up a line and run a static parser, falling back to the default; typed writes format
 * the value and go through WriteString. DecodeText and EncodeText convert between bytes and text
 * at the two ends.
 */
#include "platform/IniFile.h"

#include "platform/CodePage.h"
#include "platform/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>

namespace {

// What a reader sees of the text after "=".
QString ValueAsRead(const QString &rawValue)
{
    // Trimming comes before the quotes are removed, so blanks inside them survive. The size check
    // keeps a lone quote character from being taken for an opening and closing pair.
    QString v = rawValue.trimmed();
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

// A line break inside a value would end the line and turn the rest into a line of its own.
QString SingleLine(QString value)
{
    // The pair is replaced first, so that a Windows line break becomes one space and not two.
    value.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value;
}

bool SameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

// A missing file leaves the object empty but writable, whereas one that exists and cannot be read
// sets m_unreadable, which makes UpdateFile refuse.
IniFile::IniFile(const QString &fileName) : m_fileName(fileName)
{
    QFile f(fileName);
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly)) {
        m_unreadable = true;
        return;
    }
    QString text = DecodeText(f.readAll());
    // readAll() returns what it got even when reading failed midway, so only this check keeps a
    // partial file from being taken as whole and later written back.
    if (f.error() != QFileDevice::NoError) {
        m_unreadable = true;
        return;
    }

    // "a\nb\n" splits into "a", "b" and an empty string. Without dropping that last one, every
    // load and save would add a blank line.
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the break after the last line
    for (QString &l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);

    for (const QString &l : lines) {
        const QString t = l.trimmed();
        // For "[Main]" the bracket is found at 5 and mid(1, 4) gives "Main". Without a closing
        // bracket the rest of the line is the name. The header line itself is kept as it was read.
        if (t.startsWith(u'[')) {
            Section s;
            const qsizetype close = t.indexOf(u']');
            s.name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
            s.header = l;
            m_sections.append(s);
            continue;
        }
        Line line;
        line.raw = l;
        // Only the first "=" separates, so "a=b=c" has the key "a" and the value "b=c".
        const qsizetype eq = l.indexOf(u'=');
        if (eq >= 0) {
            line.key = l.left(eq).trimmed();
            line.value = ValueAsRead(l.mid(eq + 1));
        }
        if (m_sections.isEmpty())
            m_prologue.append(l);
        else
            m_sections.last().lines.append(line);
    }
}

const IniFile::Section *IniFile::FindSection(const QString &name) const
{
    for (const Section &s : m_sections)
        if (SameName(s.name, name))
            return &s;
    return nullptr;
}

// The pointer leads into m_sections, so it must not be used after a section has been added or
// removed.
IniFile::Section *IniFile::FindSection(const QString &name)
{
    for (Section &s : m_sections)
        if (SameName(s.name, name))
            return &s;
    return nullptr;
}

// Searches only the first section of that name: a key that stands only in a later duplicate
// section is not found.
const IniFile::Line *IniFile::FindLine(const QString &section, const QString &key) const
{
    const Section *s = FindSection(section);
    if (!s)
        return nullptr;
    for (const Line &l : s->lines)
        if (!l.key.isEmpty() && SameName(l.key, key))
            return &l;
    return nullptr;
}

bool IniFile::SectionExists(const QString &section) const { return FindSection(section) != nullptr; }

bool IniFile::ValueExists(const QString &section, const QString &key) const
{
    return FindLine(section, key) != nullptr;
}

// Each name is listed once, in the spelling of its first appearance, since lookups reach only that
// first section.
QStringList IniFile::ReadSections() const
{
    QStringList out;
    for (const Section &s : m_sections) {
        bool seen = false;
        for (const QString &n : out)
            seen = seen || SameName(n, s.name);
        if (!seen)
            out << s.name;
    }
    return out;
}

QStringList IniFile::ReadSection(const QString &section) const
{
    QStringList out;
    if (const Section *s = FindSection(section))
        for (const Line &l : s->lines)
            if (!l.key.isEmpty())
                out << l.key;
    return out;
}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const Line *l = FindLine(section, key);
    return l ? l->value : def;
}

// A value that is present but does not parse gives the default as well, just like a missing key.
int IniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    int v = 0;
    const Line *l = FindLine(section, key);
    return l && ParseInteger(l->value, v) ? v : def;
}

// Any non-zero integer is true. A word such as "yes" is no integer and therefore gives the
// default.
bool IniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::ReadFloat(const QString &section, const QString &key, double def) const
{
    double v = 0;
    const Line *l = FindLine(section, key);
    return l && ParseFloat(l->value, v) ? v : def;
}

double IniFile::ReadTime(const QString &section, const QString &key, double def) const
{
    double v = 0;
    const Line *l = FindLine(section, key);
    return l && ParseTime(l->value, v) ? v : def;
}

// Changes the same line a read would find, the first match in the first section of that name, and
// creates section or key when missing. Nothing reaches the disk before UpdateFile.
void IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    const QString v = SingleLine(value);
    Section *s = FindSection(section);
    if (!s) {
        Section n;
        n.name = section;
        n.header = QLatin1Char('[') + section + QLatin1Char(']');
        n.added = true;
        m_sections.append(n);
        // Taken after the append, since the list stores its own copy and `n` would be lost.
        s = &m_sections.last();
    }
    for (Line &l : s->lines) {
        if (!l.key.isEmpty() && SameName(l.key, key)) {
            l.key = key;
            l.raw = key + QLatin1Char('=') + v;
            // Stored as a reader would see it, so that a read now and a read after reloading
            // agree: writing "\"x\"" reads back as x in both cases.
            l.value = ValueAsRead(v);
            return;
        }
    }
    // A new key goes after the section's last non-blank line, so that blank lines keep
    // separating it from the next section.
    qsizetype at = s->lines.size();
    // With the lines "a=1", "", "" the position goes from 3 down to 1, and the new key lands
    // directly below "a=1".
    while (at > 0 && s->lines[at - 1].raw.trimmed().isEmpty())
        --at;
    Line l;
    l.key = key;
    l.raw = key + QLatin1Char('=') + v;
    l.value = ValueAsRead(v);
    s->lines.insert(at, l);
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::WriteFloat(const QString &section, const QString &key, double value)
{
    WriteString(section, key, FormatFloat(value));
}

void IniFile::WriteTime(const QString &section, const QString &key, double value)
{
    WriteString(section, key, FormatTime(value));
}

// Removes only the first match; if the key stood twice in the section, the second line is the one
// read from then on.
void IniFile::DeleteKey(const QString &section, const QString &key)
{
    Section *s = FindSection(section);
    if (!s)
        return;
    for (qsizetype i = 0; i < s->lines.size(); ++i) {
        if (!s->lines[i].key.isEmpty() && SameName(s->lines[i].key, key)) {
            s->lines.removeAt(i);
            return;
        }
    }
}

// Unlike DeleteKey this removes every section of that name, so no duplicate comes into effect
// afterwards.
void IniFile::EraseSection(const QString &section)
{
    m_sections.removeIf([&](const Section &s) { return SameName(s.name, section); });
}

// Every line ends in CR LF here, including those that were read with a bare LF.
QString IniFile::Text() const
{
    static const QString crlf = QStringLiteral("\r\n");
    QString out;
    for (const QString &l : m_prologue)
        out += l + crlf;
    for (const Section &s : m_sections) {
        // A section new to the file is set off by a blank line, as files usually are.
        if (s.added && !out.isEmpty() && !out.endsWith(crlf + crlf))
            out += crlf;
        out += s.header + crlf;
        for (const Line &l : s.lines)
            out += l.raw + crlf;
    }
    return out;
}

void IniFile::UpdateFile() const
{
    // Always throws, so the checks below need no return after calling it.
    auto fail = [this](const QString &why) {
        throw EIniFileError(
            QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2.").arg(m_fileName, why).toStdString());
    };
    // The lines held in memory are empty in this case, and writing them would wipe the existing
    // file.
    if (m_unreadable)
        fail(QStringLiteral("sie war nicht lesbar"));
    const QFileInfo fi(m_fileName);
    if (fi.exists() && (!fi.isFile() || !fi.isWritable()))
        fail(QStringLiteral("schreibgeschützt"));

    QString why;
    if (!WriteFileSafely(m_fileName, EncodeText(Text()), &why))
        fail(why);
}

// `value` is set only on success. "0x1F" gives 31; a bare "0x" is too short for the hex branch and
// fails as a decimal.
bool IniFile::ParseInteger(const QString &text, int &value)
{
    const QString t = text.trimmed();
    bool ok = false;
    int v = 0;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) && t.size() > 2)
        v = t.mid(2).toInt(&ok, 16);
    else
        v = t.toInt(&ok, 10);
    if (ok)
        value = v;
    return ok;
}

bool IniFile::ParseFloat(const QString &text, double &value)
{
    QString t = text.trimmed();
    // At most one separator is allowed, so "1.234,5" is refused rather than guessed at, and
    // grouped numbers are not accepted.
    if (t.isEmpty() || t.count(u',') + t.count(u'.') > 1)
        return false;
    t.replace(u',', u'.');
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // The conversion also accepts words such as "inf" and "nan", which are no usable settings.
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// "1:30" is 5400 seconds, and 5400 / 86400 gives 0.0625. Missing seconds count as 0, and "24:00"
// is refused because hours end at 23.
bool IniFile::ParseTime(const QString &text, double &dayFraction)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:[.,](\\d+))?)?$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    const int h = m.captured(1).toInt();
    const int min = m.captured(2).toInt();
    const int s = m.hasCaptured(3) ? m.captured(3).toInt() : 0;
    if (h > 23 || min > 59 || s > 59)
        return false;
    double secs = h * 3600.0 + min * 60.0 + s;
    // The digits after the separator are read as a decimal fraction, so ",5" adds half a second
    // and ",05" a twentieth.
    if (m.hasCaptured(4))
        secs += QLocale::c().toDouble(QStringLiteral("0.") + m.captured(4));
    dayFraction = secs / 86400.0;
    return true;
}

QString IniFile::FormatFloat(double value)
{
    // Comparing with 0.0 also catches negative zero, which would otherwise be written as "-0".
    if (!std::isfinite(value) || value == 0.0)
        return QStringLiteral("0");
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is written as "0,3".
    QString s = QString::number(value, 'g', 15);
    s.replace(u'.', u',');
    return s;
}

QString IniFile::FormatTime(double dayFraction)
{
    if (!std::isfinite(dayFraction))
        dayFraction = 0;
    // Keeps the time of day only. Because floor rounds down, negative values work too: 1.25 gives
    // 06:00:00 and -0.25 gives 18:00:00.
    const double frac = dayFraction - std::floor(dayFraction);
    // Whole milliseconds first, so that 1/720 day is 00:02:00 and not 00:01:59.
    long long ms = std::llround(frac * 86400000.0);
    // A fraction just below 1 can round up to a full day, which has to become 00:00:00 and not
    // 24:00:00.
    if (ms >= 86400000LL)
        ms -= 86400000LL;
    // Leftover milliseconds are cut off, so a time read with a fraction loses it when written.
    const long long secs = ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(secs / 3600, 2, 10, QLatin1Char('0'))
        .arg((secs / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(secs % 60, 2, 10, QLatin1Char('0'));
}

QString IniFile::DecodeText(const QByteArray &bytes)
{
    // After a UTF-8 mark too: the editor that adds one may still save a pasted line in its 8-bit form.
    const qsizetype first = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // These two bytes mark UTF-16 in little-endian order, where a line feed takes two bytes, so
    // the text is decoded in one go and not split at single bytes.
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder dec(QStringDecoder::Utf16LE);
        return dec.decode(bytes.mid(2));
    }
    // Line by line: a hand edit saved by a Windows editor makes its lines Windows-1252 while the
    // rest stays UTF-8, and reading the whole file as either would garble the other lines.
    QString text;
    qsizetype start = first;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        // The line feed stays with its line, so joining the decoded pieces restores the text
        // without adding breaks.
        end = end < 0 ? bytes.size() : end + 1;
        const QByteArray line = bytes.mid(start, end - start);
        // Each line gets a decoder of its own, so an error in one does not affect the next. A byte
        // E4 followed by a plain letter is not valid UTF-8, and that line is read as Windows-1252,
        // where E4 is "ä".
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString asUtf8 = utf8.decode(line);
        text += utf8.hasError() ? CodePage::ToUnicode(line, CodePage::TEncoding::Windows1252) : asUtf8;
        start = end;
    }
    return text;
}

QByteArray IniFile::EncodeText(const QString &text)
{
    // The Windows 8-bit form other programs expect; UTF-8 only for a text with a character that
    // form lacks, which the reader takes line by line as well.
    return CodePage::Windows1252OrUtf8(text, CodePage::TUtf8Mark::None);
}
