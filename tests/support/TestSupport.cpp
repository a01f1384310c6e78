/*
 * Replaces the program's surroundings for a test and builds or dumps the data it works on. The
 * answerer and the directory classes swap program-wide state in their constructors and put it back
 * or clear it in their destructors, so nested objects must go in reverse order of creation.
 * TempCompetitionEnv stacks them: directory, log, data module, answerer. The free functions keep
 * no state; QmFileBytes and MakeDbf assemble binary files in memory, byte by byte.
 */
#include "TestSupport.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "core/Settings.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtEndian>

#include <algorithm>
#include <utility>

ScriptedAnswerer::ScriptedAnswerer() : m_previous(UserDialogs::setAnswerer(this)) { }

ScriptedAnswerer::~ScriptedAnswerer() { UserDialogs::setAnswerer(m_previous); }

// The request is recorded first, then whileOpen runs, then the typed keys are delivered, and only
// then is an answer taken, so whileOpen can still queue the answer for its own box.
int ScriptedAnswerer::message(const UserDialogs::MessageRequest &req)
{
    messages.append(req);
    if (whileOpen)
        whileOpen(req);
    // The keys are emptied before the loop starts, so a box opened from within keyNotTaken does
    // not get them a second time.
    for (QChar c : std::exchange(keysWhileOpen, QString()))
        if (req.keyNotTaken)
            req.keyNotTaken(c == QLatin1Char('\r') ? int(Qt::Key_Return) : int(c.unicode()), QString(c));
    return messageAnswers.isEmpty() ? defaultAnswer : messageAnswers.takeFirst();
}

void ScriptedAnswerer::notice(const QString &key, const UserDialogs::MessageRequest &req,
                              UserDialogs::NoticeUpdate update)
{
    // A ReplaceOnly notice whose key is not open leaves no trace, not even in notices.
    const bool open = openNotices.contains(key);
    if (update == UserDialogs::NoticeUpdate::ReplaceOnly && !open)
        return;
    notices.append({key, req});
    // Only openNotices holds the joined text; the entry in notices keeps the request's own.
    openNotices[key] = update == UserDialogs::NoticeUpdate::Add && open
        ? UserDialogs::AddedNoticeText(openNotices.value(key), req.text)
        : req.text;
}

QString ScriptedAnswerer::file(const UserDialogs::FileRequest &req)
{
    fileRequests.append(req);
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

bool ScriptedAnswerer::input(const UserDialogs::InputRequest &req, QString &value)
{
    inputRequests.append(req);
    if (inputAnswers.isEmpty())
        return false;
    const QString a = inputAnswers.takeFirst();
    // Null cancels and leaves value untouched, while an empty but non-null string is accepted as
    // input.
    if (a.isNull())
        return false;
    value = a;
    return true;
}

QStringList ScriptedAnswerer::texts() const
{
    QStringList out;
    for (const auto &m : messages)
        out << m.text;
    return out;
}

QStringList ScriptedAnswerer::noticeTexts() const
{
    QStringList out;
    for (const auto &n : notices)
        out << n.second.text;
    return out;
}

// The initializers save the old globals before the body overwrites them. DATA is only named here,
// not created.
TempProgramDir::TempProgramDir()
    : m_oldProgramDir(ProgramDir), m_oldIniFileName(IniFileName), m_oldDataDir(Settings.DataDir)
{
    QDir d(m_dir.path());
    d.mkpath(QStringLiteral("LOGS"));
    d.mkpath(QStringLiteral("TEMP"));
    ProgramDir = m_dir.path();
    IniFileName = d.filePath(QStringLiteral("Torvana.ini"));
    Settings.DataDir = d.filePath(QStringLiteral("DATA"));
}

TempProgramDir::~TempProgramDir()
{
    ProgramDir = m_oldProgramDir;
    IniFileName = m_oldIniFileName;
    Settings.DataDir = m_oldDataDir;
}

QString TempProgramDir::file(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

CompetitionTemplates::CompetitionTemplates(const QList<int> &types) : m_types(types)
{
    for (int typ : types)
        CreateBwbTemplate(file(typ), typ);
}

QString CompetitionTemplates::file(int typ) const { return QDir(m_dir.path()).filePath(TemplateFileName(typ)); }

// The directory object comes first because it sets the Settings.DataDir under which the type
// folders are made. The files are copies, so a test that changes them leaves the shared templates
// as they were.
TempCompetitionEnv::TempCompetitionEnv(const CompetitionTemplates &templates)
    : m_dir(std::make_unique<TempProgramDir>())
{
    m_valid = m_dir->isValid();
    for (int typ : templates.types()) {
        // m_valid stands last in the condition so that the copy runs even after an earlier
        // failure; one failure keeps it false to the end.
        m_valid = QFile::copy(templates.file(typ), ProgramFile(TemplateFileName(typ))) && m_valid;
        m_valid = QDir().mkpath(QDir(Settings.DataDir).filePath(BewerbsartOrdner(typ))) && m_valid;
    }
    m_log = std::make_unique<TLogFile>(m_dir->file(QStringLiteral("LOGS/LOG01.txt")));
    AppLog = m_log.get();
    m_dm = std::make_unique<TDM1>();
    DM1 = m_dm.get();
    m_answers = std::make_unique<ScriptedAnswerer>();
}

// Takes down in reverse order: each global is cleared before its object is destroyed, and AppLog
// still points at the log while the data module goes.
TempCompetitionEnv::~TempCompetitionEnv()
{
    m_answers.reset();
    DM1 = nullptr;
    m_dm.reset();
    AppLog = nullptr;
    m_log.reset();
    m_dir.reset();
}

QByteArray QmFileBytes(const QList<std::tuple<QByteArray, QByteArray, QString>> &messages)
{
    static const uchar magic[16] = {0x3c, 0xb8, 0x64, 0x18, 0xca, 0xef, 0x9c, 0x95,
                                    0xcd, 0x21, 0x1c, 0xbf, 0x60, 0xa1, 0xbd, 0xdd};
    auto be32 = [](QByteArray &b, quint32 v) {
        char c[4];
        qToBigEndian(v, c);
        b.append(c, 4);
    };
    // The top four bits are folded into bits 4 to 7 and then cleared, so the hash stays below
    // 2^28. "ab" gives 0x61 * 16 + 0x62 = 0x672; a result of 0, as for an empty source, becomes 1.
    auto elfHash = [](const QByteArray &s) {
        quint32 h = 0;
        for (uchar k : s) {
            h = (h << 4) + k;
            const quint32 g = h & 0xf0000000;
            if (g)
                h ^= g >> 24;
            h &= ~g;
        }
        return h ? h : 1u;
    };
    QByteArray block;
    QList<QPair<quint32, quint32>> hashes;
    for (const auto &[context, source, translation] : messages) {
        // The offset is taken before the message is appended, so it marks the message's start
        // within the block.
        hashes.append({elfHash(source), quint32(block.size())});
        QByteArray utf16;
        for (QChar c : translation) {
            utf16.append(char(c.unicode() >> 8));
            utf16.append(char(c.unicode() & 0xff));
        }
        // Each part is a tag byte, a four-byte big-endian length and the bytes; a lone 1 ends the
        // message. Context "A", source "Hi" and translation "Ja" take 6 + 7 + 9 + 1 = 23 bytes, so
        // the next message has offset 23.
        block.append(char(3));
        be32(block, quint32(utf16.size()));
        block.append(utf16);
        block.append(char(6));
        be32(block, quint32(source.size()));
        block.append(source);
        block.append(char(7));
        be32(block, quint32(context.size()));
        block.append(context);
        block.append(char(1));
    }
    // QTranslator finds a hash by binary search, so the table must be in ascending order.
    std::sort(hashes.begin(), hashes.end());
    QByteArray hashBlock;
    for (const auto &[h, offset] : hashes) {
        be32(hashBlock, h);
        be32(hashBlock, offset);
    }
    QByteArray file(reinterpret_cast<const char *>(magic), 16);
    file.append(char(0x42));
    be32(file, quint32(hashBlock.size()));
    file.append(hashBlock);
    file.append(char(0x69));
    be32(file, quint32(block.size()));
    file.append(block);
    return file;
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QStringList DumpRows(const QSqlDatabase &db, const QString &sql)
{
    QStringList rows;
    QSqlQuery q = DbExec(db, sql);
    while (q.next()) {
        QStringList cells;
        // A null cell stays distinct from an empty text: 7, null and "x" give "7|NULL|x", with an
        // empty text in the middle "7||x".
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        rows << cells.join(u'|');
    }
    return rows;
}

QStringList DumpTable(const QSqlDatabase &db, const QString &table)
{
    QStringList rows = DumpRows(db, QStringLiteral("SELECT * FROM ") + table);
    // The order is that of the joined texts, not of numbers: "10|a" comes before "9|a".
    rows.sort();
    return rows;
}

QByteArray MakeDbf(const QList<DbfField> &fields, const QList<QList<QByteArray>> &records, uchar language)
{
    // Starts at 1 for the deletion mark ahead of the fields. Two fields of widths 5 and 10 make
    // records of 16 bytes and a header of 32 + 64 + 1 = 97.
    int recordLength = 1;
    for (const DbfField &f : fields)
        recordLength += f.width;
    const int headerLength = 32 + 32 * int(fields.size()) + 1;
    QByteArray out(32, '\0');
    out[0] = 0x03;
    out[1] = char(124);
    out[2] = 6;
    out[3] = 1;
    const quint32 n = quint32(records.size());
    // Numbers are stored low byte first: 300 records become 0x2C, 0x01, 0, 0.
    for (int i = 0; i < 4; ++i)
        out[4 + i] = char((n >> (8 * i)) & 0xFF);
    out[8] = char(headerLength & 0xFF);
    out[9] = char(headerLength >> 8);
    out[10] = char(recordLength & 0xFF);
    out[11] = char(recordLength >> 8);
    out[29] = char(language);
    for (const DbfField &f : fields) {
        QByteArray d(32, '\0');
        // At most 11 bytes of the name are used, so it cannot run into the type byte; a shorter
        // one stays padded with zeros.
        for (int i = 0; i < f.name.size() && i < 11; ++i)
            d[i] = f.name[i];
        d[11] = f.type;
        d[16] = char(f.width);
        d[17] = char(f.decimals);
        out += d;
    }
    out += '\x0D';
    for (const QList<QByteArray> &r : records) {
        QList<QByteArray> values = r;
        bool deleted = false;
        // The mark takes no field's place: the values after it move up to the first field. A live
        // record therefore cannot have "*" alone as its first value.
        if (!values.isEmpty() && values.first() == "*") {
            deleted = true;
            values.removeFirst();
        }
        out += deleted ? '*' : ' ';
        for (int i = 0; i < fields.size(); ++i) {
            const DbfField &f = fields.at(i);
            // Missing values become blank fields and surplus ones are ignored, so each record
            // keeps the length given in the header.
            QByteArray v = i < values.size() ? values.at(i) : QByteArray();
            // Cutting to the width first keeps the padding count from going negative. In a field
            // of width 5, "42" becomes "   42" for type N and "42   " for the others.
            v = v.left(f.width);
            if (f.type == 'N')
                v = QByteArray(f.width - v.size(), ' ') + v;
            else
                v += QByteArray(f.width - v.size(), ' ');
            out += v;
        }
    }
    out += '\x1A';
    return out;
}

void CheckModel(QAbstractItemModel *model)
{
    // The last argument makes the model the tester's parent, which deletes it; the caller has
    // nothing to keep.
    new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest, model);
}
