// A FIS points list of 50,000 and of 200,000 athletes imported end to end: the zip is unpacked,
// its three members parsed and the master tables replaced in one transaction, the nation file
// brought up to date. Its floor, in the same run: the same members unpacked, their bytes split at
// TAB and read with std::from_chars, the athletes sorted by id for their points lines and by
// gender and code for the writing, one transaction with one prepared INSERT per table and the
// texts bound as UTF-8, the nations checked against the file; checked to write the same rows.
// Goal: within 2 times the floor. Also the inserts alone (the writing of rows read beforehand)
// and the reading alone (no database), to show where the time goes.
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "platform/CodePage.h"
#include "platform/SqliteCollation.h"
#include "platform/ZipArchive.h"
#include "registration/import/ImportFISUnit.h"

#include "BenchSqlite.h"
#include "BenchSupport.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <deque>
#include <map>
#include <set>
#include <string_view>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

const int kListeKlein = BenchSize(50000, 50);
const int kListeGross = BenchSize(200000, 50);

// The sizes of the list: a real one, and four times that.
void BenchListen(benchmark::internal::Benchmark *b)
{
    b->Arg(kListeKlein);
    // A smoke run registers the small size alone. The closing loop in main stops after that size
    // too, because it looks results up by benchmark name and would otherwise ask for one that
    // never ran.
    if (!BenchSmoke())
        b->Arg(kListeGross);
}

// The generated members are Windows-1252, so a name such as MÜLLER holds the byte 0xDC before an
// L. That is not valid UTF-8, which forces the readers through their decoding path instead of a
// plain ASCII shortcut.
QByteArray Cp1252(const QString &s) { return CodePage::FromUnicode(s, CodePage::TEncoding::Windows1252); }

// Members in the shape of a real list: every athlete with a points line in each discipline.
QByteArray MakeList(const QString &path, int athletes)
{
    static const char *const surnames[] = {"MÜLLER", "HUBER", "BJØRNSTAD", "GRUBER", "ŠTUHEC", "O'BRIEN", "DUPONT"};
    static const char *const nations[] = {"GER", "AUT", "SUI", "NOR", "SLO", "ITA", "FRA", "USA", "CAN", "SWE"};
    static const char *const dis[] = {"DH", "SL", "GS", "SG", "SC"};
    // The fixed seed gives the same list for the same number of athletes, so runs can be compared
    // with each other.
    QRandomGenerator rng(2024);
    QString com = QStringLiteral("listid\tcompetitorid\tfiscode\tlastname\tfirstname\tnationcode\tgender\tbirthdate\t"
                                 "skiclub\tnationalcode\tstatus\r\n");
    QString pts = QStringLiteral("listid\tcompetitorid\tdisciplinecode\tfispoints\tposition\tpenalty\tactive\r\n");
    com.reserve(qsizetype(athletes) * 90);
    pts.reserve(qsizetype(athletes) * 5 * 30);
    for (int i = 0; i < athletes; ++i) {
        // The last digit of the id is that of i, the rest is random: i = 13 with a draw of 42
        // gives 100000 + 420 + 3 = 100423. The ids are thus unsorted, and equal ids can occur.
        // With 50,000 athletes, 5,000 share each last digit and draw from a million values, so
        // roughly 125 pairs are to be expected.
        const int id = 100000 + int(rng.bounded(1000000)) * 10 + i % 10;
        // Chained arg calls fill the lowest remaining marker, so the order of the calls is the
        // order of the columns. The number i follows the surname directly (i = 8 gives HUBER8).
        // Years run from 1960 to 1999, months from 01 to 09 and days from 10 to 19, so each birth
        // date exists. Even i are L and odd i are M, and one in fifty has status C.
        com += QStringLiteral("288\t%1\t%2\t%3%4\tVorname\t%5\t%6\t19%7-0%8-1%9\tSki Club %10\t\t%11\r\n")
                   .arg(id)
                   .arg(200000 + i)
                   .arg(QString::fromUtf8(surnames[i % 7]))
                   .arg(i)
                   .arg(QLatin1String(nations[rng.bounded(10)]))
                   .arg(i % 2 ? QLatin1Char('M') : QLatin1Char('L'))
                   .arg(60 + rng.bounded(40))
                   .arg(1 + rng.bounded(9))
                   .arg(rng.bounded(10))
                   .arg(rng.bounded(500))
                   .arg(i % 50 ? QLatin1Char('O') : QLatin1Char('C'));
        // Five lines per athlete, so 50,000 athletes make 250,000 points lines. The points run
        // from 0.00 to 999.98 and the penalty stays empty.
        for (const char *d : dis)
            pts += QStringLiteral("288\t%1\t%2\t%3\t%4\t\tY\r\n")
                       .arg(id)
                       .arg(QLatin1String(d))
                       .arg(rng.bounded(99999) / 100.0, 0, 'f', 2)
                       .arg(1 + rng.bounded(5000));
    }
    Zip::TZipWriter zip;
    zip.Open(path);
    zip.AddData(QStringLiteral("ALFP1224Fhdr.csv"),
                "listid\tlistnumber\tlistname\tseasoncode\tvalidfrom\tvalidto\r\n"
                "288\t1224\t12th FIS points list 2024/25\t2025\t2025-04-01\t2025-05-15\r\n");
    zip.AddData(QStringLiteral("ALFP1224Fcom.csv"), Cp1252(com));
    zip.AddData(QStringLiteral("ALFP1224Fpts.csv"), Cp1252(pts));
    // The archive has to be committed before it is read back below. The caller uses the returned
    // bytes for their size only.
    zip.Commit();
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

struct Fixture {
    // Declared first because the paths below are initialised from it in declaration order. For the
    // same reason it is destroyed last, after dm has let go of its files.
    TempProgramDir dir;
    // An empty database made once in the constructor and never imported into. FreshDatabase copies
    // it, which spares creating the schema before each run.
    QString emptyStammdat = dir.file(QStringLiteral("empty.db"));
    QString stammdat = dir.file(QStringLiteral("STAMMDAT.db"));
    std::map<int, QString> zips; // by athletes
    std::map<int, qint64> zipSizes;
    TDM1 dm;
    ScriptedAnswerer answers; // the closing message

    // Sets the global DM1, through which RawInsert reaches the database. The nation file starts
    // with three of the ten nations the lists use, and it is not reset by FreshDatabase. An import
    // has to bring it up to date before the floor runs, since BodenImport throws for a nation it
    // lacks.
    Fixture()
    {
        CreateStammdatIfMissing(emptyStammdat);
        QFile countries(dir.file(QStringLiteral("countries.txt")));
        countries.open(QIODevice::WriteOnly);
        countries.write("AUT Österreich\r\nGER Deutschland\r\nSUI Schweiz\r\n");
        DM1 = &dm;
    }
    // The database is closed while its directory still exists, as the members are destroyed only
    // after this body.
    ~Fixture()
    {
        dm.CloseStammdat();
        DM1 = nullptr;
    }

    // The archive of a list of `athletes`, made on first use.
    const QString &Zip(int athletes)
    {
        // Looking up a new size inserts an empty path, which marks the archive as not yet made.
        // Callers may keep the returned reference, because later insertions into a std::map do not
        // move its elements.
        QString &path = zips[athletes];
        if (path.isEmpty()) {
            // Each size has its own directory, so that the file name is the same for all. The
            // list's name is taken to be ALFP1224F throughout, also in the version the floor
            // writes.
            path = dir.file(QStringLiteral("%1/ALFP1224F.zip").arg(athletes));
            QDir().mkpath(QFileInfo(path).path());
            zipSizes[athletes] = MakeList(path, athletes).size();
        }
        return path;
    }

    // Puts an empty database in place of the last one. The connection is closed before its file is
    // removed, and the removal has to precede the copy because QFile::copy does not overwrite.
    // Asking for the connection at the end keeps that cost out of the time the callers measure.
    void FreshDatabase()
    {
        dm.CloseStammdat();
        QFile::remove(stammdat);
        QFile::copy(emptyStammdat, stammdat);
        dm.SetStammdatFile(stammdat);
        dm.cxnStammdat();
    }

    // Athletes in both tables together, ladies and men, to be held against the number asked for.
    qint64 Rows()
    {
        return DbScalar(dm.cxnStammdat(),
                        QStringLiteral("SELECT (SELECT COUNT(*) FROM tblFISalarl)"
                                       " + (SELECT COUNT(*) FROM tblFISalarm)"))
            .toLongLong();
    }
};

// Built at the first call, which main makes after the allocator is tuned and the application
// object exists. An object at namespace scope would be built before both.
Fixture &TheFixture()
{
    static Fixture f;
    return f;
}

// Throws when nothing was imported, so that a failed import cannot pass for a fast one.
void Import(const QString &zip)
{
    TNoProgress progress;
    if (!ImportFISPunkteliste(zip, &progress).imported)
        throw EDatabaseError(QStringLiteral("the import failed"));
}

// --- the floor --------------------------------------------------------------------------------

struct Stmt : BenchStmt {
    using BenchStmt::BenchStmt;
    // Empty text, never NULL, as the import writes it.
    void Bind(int i, std::string_view v)
    {
        // A default string_view has a null data pointer, which SQLite would bind as NULL, hence
        // the literal. SQLITE_STATIC makes SQLite keep the pointer without copying, so the text
        // has to stay alive and unchanged until the statement has run.
        sqlite3_bind_text(s, i, v.data() ? v.data() : "", int(v.size()), SQLITE_STATIC);
    }
};

// A member as UTF-8: as it stands when it is plain ASCII or valid UTF-8, else from Windows-1252.
QByteArray Utf8Member(const QByteArray &member)
{
    if (std::all_of(member.begin(), member.end(), [](char c) { return uchar(c) < 0x80; })
        || QByteArrayView(member).isValidUtf8())
        return member;
    // The UTF-8 form of each of the 256 byte values, built at the first call that needs it.
    // Windows-1252 has one byte per character, so a member can be translated byte by byte: 0xDC
    // becomes the two bytes of Ü.
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> t;
        for (int i = 0; i < 256; ++i)
            t[size_t(i)] = CodePage::ToUnicode(QByteArray(1, char(i)), CodePage::TEncoding::Windows1252).toStdString();
        return t;
    }();
    // The first pass counts the exact length, the second fills it. MÜLLER is 6 bytes in and 7 out.
    // Both passes must use the same rule for a byte, since the buffer is uninitialised and the
    // writing is not bounds-checked.
    qsizetype size = 0;
    for (const char c : member)
        size += qsizetype(uchar(c) < 0x80 ? 1 : table[uchar(c)].size());
    QByteArray out(size, Qt::Uninitialized);
    char *to = out.data();
    for (const char c : member)
        if (uchar(c) < 0x80) {
            *to++ = c;
        } else {
            const std::string &u = table[uchar(c)];
            to = std::copy(u.begin(), u.end(), to);
        }
    return out;
}

// The positions of the columns a member's reader wants, from its header line (-1: missing), and
// the number of columns the header names.
struct Spalten {
    // In the order of the `wanted` names, not in that of the file, so that callers can index it
    // with an enum.
    std::vector<int> at;
    size_t count = 0;
};

// Calls line(values) for each non-empty line after the header; `wanted` are the columns' names.
template<typename F>
void ForEachLine(const QByteArray &member, std::initializer_list<const char *> wanted, Spalten &c, F &&line)
{
    // Nothing is copied: the values handed to `line` point into the member and stay valid only as
    // long as it does. The vector holding them is reused for the next line.
    std::string_view text(member.constData(), size_t(member.size()));
    std::vector<std::string_view> values;
    bool header = true;
    while (!text.empty()) {
        const size_t end = text.find_first_of("\r\n");
        const std::string_view l = text.substr(0, end);
        // The last line may have no line break. Then end is npos, and the whole rest has to be
        // removed instead.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end);
        // Skips the whole run of line breaks, so CR LF counts as one break and blank lines vanish.
        // An empty l can therefore only come from breaks at the very start of the member.
        while (!text.empty() && (text.front() == '\r' || text.front() == '\n'))
            text.remove_prefix(1);
        if (l.empty())
            continue;
        values.clear();
        for (size_t at = 0;;) {
            const size_t tab = l.find('\t', at);
            // Without a further TAB, tab is npos and substr cuts the length to what is left. Empty
            // fields are kept: a TAB at the end of the line yields one more, empty value, which
            // matters for the column counts the callers check.
            values.push_back(l.substr(at, tab - at));
            if (tab == std::string_view::npos)
                break;
            at = tab + 1;
        }
        if (header) {
            c.count = values.size();
            c.at.clear();
            for (const char *name : wanted) {
                // Stays -1 when the header lacks the name. Cast to size_t this is the largest
                // index, so v.at() throws std::out_of_range, while the bounds check in `value`
                // below turns it into empty text. If a name occurs twice, the last column wins.
                c.at.push_back(-1);
                for (size_t i = 0; i < values.size(); ++i)
                    if (QByteArrayView(values[i].data(), qsizetype(values[i].size())).compare(name, Qt::CaseInsensitive)
                        == 0)
                        c.at.back() = int(i);
            }
            header = false;
        } else {
            line(values);
        }
    }
}

std::string_view Trimmed(std::string_view v)
{
    while (!v.empty() && v.front() == ' ')
        v.remove_prefix(1);
    while (!v.empty() && v.back() == ' ')
        v.remove_suffix(1);
    return v;
}

// True only if the whole text is a number: empty text, a leading space or a trailing letter fail.
// Text that does not start with a number leaves out as it was, but "12x" has already stored 12
// when false is returned.
template<typename T>
bool Number(std::string_view v, T &out)
{
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    return ec == std::errc() && end == v.data() + v.size();
}

// The texts are views into the decoded members, which stay until the rows are written.
struct BodenSlot {
    // What is written for a discipline without a points line, or with a line whose field is empty.
    double points = KeinePunkte;
    int position = 99999;
    std::string_view penalty, active;
};

struct BodenAthlet {
    qint32 id = 0;
    std::string_view code, surname, firstName, nation, gender, status;
    bool hasBirth = false;
    double birth = 0;
    // Indexed as kBodenDis, the position being the slot.
    std::array<BodenSlot, FisSlotCount> disziplinen;
};

// The order fixes both the slot numbers and the column names built from them (DHPOINTS, DHPOS and
// so on). RawInsert pairs it with the slots of TCompetitor::disciplines, so the two orders must
// agree.
const char *const kBodenDis[FisSlotCount] = {"DH", "SL", "GS", "SG", "SC"};

// Unpacked, parsed and written; the rows written.
qint64 BodenImport(const QString &zipPath, sqlite3 *h, const QString &countryFile)
{
    Zip::TZipReader zip;
    if (!zip.Open(zipPath))
        throw EDatabaseError(QStringLiteral("the archive"));
    QByteArray hdrBytes, comBytes, ptsBytes;
    for (const Zip::TZipEntry &e : zip.Entries()) {
        // Members are recognised by the end of their name, ignoring case, and other entries are
        // skipped. A member that is absent leaves its buffer empty and simply yields no lines.
        QByteArray *into = e.name.endsWith(QLatin1String("hdr.csv"), Qt::CaseInsensitive) ? &hdrBytes
            : e.name.endsWith(QLatin1String("com.csv"), Qt::CaseInsensitive)              ? &comBytes
            : e.name.endsWith(QLatin1String("pts.csv"), Qt::CaseInsensitive)              ? &ptsBytes
                                                                                          : nullptr;
        if (into && !zip.Read(e.index, *into))
            throw EDatabaseError(QStringLiteral("a member"));
    }

    struct Kopf {
        std::string number, season;
        double from = 0, to = 0;
    };
    std::vector<Kopf> kopf;
    const QByteArray hdr = Utf8Member(hdrBytes);
    // One object serves the three members in turn. ForEachLine refills it at each header line, and
    // the lambdas hold it by reference, so they see the columns of the member being read.
    Spalten c;
    const QDate epoch = DayNumberEpoch();
    // Reads yyyy-mm-dd into days since the epoch: "2025-04-01" gives 2025, 4 and 1 from offsets 0,
    // 5 and 8. The separators are not looked at. A date that does not exist, such as 30 February,
    // returns false.
    auto day = [&](std::string_view v, double &out) {
        int y = 0, m = 0, d = 0;
        if (v.size() != 10 || !Number(v.substr(0, 4), y) || !Number(v.substr(5, 2), m) || !Number(v.substr(8, 2), d))
            return false;
        const QDate date(y, m, d);
        out = double(epoch.daysTo(date));
        return date.isValid();
    };
    ForEachLine(hdr, {"listnumber", "seasoncode", "validfrom", "validto"}, c,
                [&](const std::vector<std::string_view> &v) {
                    Kopf k;
                    k.number = v.at(size_t(c.at[0]));
                    k.season = v.at(size_t(c.at[1]));
                    // A header row is kept only if both of its dates can be read.
                    if (day(v.at(size_t(c.at[2])), k.from) && day(v.at(size_t(c.at[3])), k.to))
                        kopf.push_back(std::move(k));
                });

    // A deque: its blocks come from the heap as the command's records do, where one vector of
    // them all would be mapped afresh, page by page, at every run.
    std::deque<BodenAthlet> athleten;
    const QByteArray com = Utf8Member(comBytes);
    // Positions in the list of names passed just below; the two have to be changed together.
    enum { Id, Code, Last, First, Nation, Gender, Birth, Status };
    ForEachLine(com,
                {"competitorid", "fiscode", "lastname", "firstname", "nationcode", "gender", "birthdate", "status"}, c,
                [&](const std::vector<std::string_view> &v) {
                    BodenAthlet a;
                    // A line may be one value short. With the 11 columns of the generated header,
                    // 10 values are accepted and 9 are not. The missing last column is then read
                    // as empty text by `value`, while a line without a readable id is dropped.
                    if (v.size() + 1 < c.count || !Number(v.at(size_t(c.at[Id])), a.id))
                        return;
                    auto value = [&](int column) {
                        const size_t i = size_t(c.at[size_t(column)]);
                        return i < v.size() ? v[i] : std::string_view();
                    };
                    a.code = value(Code);
                    a.surname = Trimmed(value(Last));
                    a.firstName = Trimmed(value(First));
                    a.nation = value(Nation);
                    a.gender = value(Gender).substr(0, 1);
                    a.hasBirth = day(value(Birth), a.birth);
                    a.status = value(Status).substr(0, 1);
                    athleten.push_back(std::move(a));
                });
    // By id; stable: a points line of an id that two lines carry goes to the first of them.
    std::vector<std::pair<qint32, unsigned>> byId(athleten.size());
    // Pairs of id and index are sorted rather than the athletes themselves, so the large records
    // stay where they are.
    for (size_t i = 0; i < athleten.size(); ++i)
        byId[i] = {athleten[i].id, unsigned(i)};
    std::stable_sort(byId.begin(), byId.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

    const QByteArray pts = Utf8Member(ptsBytes);
    enum { PId, Dis, Points, Position, Penalty, Active };
    ForEachLine(
        pts, {"competitorid", "disciplinecode", "fispoints", "position", "penalty", "active"}, c,
        [&](const std::vector<std::string_view> &v) {
            qint32 id = 0;
            // Stricter than for the athletes: the number of values has to match the header
            // exactly.
            if (v.size() != c.count || !Number(v.at(size_t(c.at[PId])), id))
                return;
            // Finds the first of equal ids. If athletes 3 and 8 carry the same id, the points
            // lines of both land on athlete 3, the later line overwriting the earlier one for the
            // same discipline, and athlete 8 keeps the defaults.
            const auto it =
                std::lower_bound(byId.begin(), byId.end(), id, [](const auto &a, qint32 x) { return a.first < x; });
            // The generated list has an athlete for each points line, so this only happens when
            // something was misread.
            if (it == byId.end() || it->first != id)
                throw EDatabaseError(QStringLiteral("a points line of nobody"));
            BodenAthlet &a = athleten[it->second];
            const std::string_view code = v.at(size_t(c.at[Dis]));
            auto upper = [](char ch) { return ch >= 'a' && ch <= 'z' ? char(ch - ('a' - 'A')) : ch; };
            // A discipline code that matches no slot is ignored without an error, and lower case
            // is accepted.
            for (int s = 0; s < FisSlotCount; ++s)
                if (code.size() == 2 && upper(code[0]) == kBodenDis[s][0] && upper(code[1]) == kBodenDis[s][1]) {
                    BodenSlot &slot = a.disziplinen[size_t(s)];
                    // The results are deliberately unused: an empty field leaves the default of
                    // the slot in place.
                    Number(v.at(size_t(c.at[Points])), slot.points);
                    Number(v.at(size_t(c.at[Position])), slot.position);
                    slot.penalty = v.at(size_t(c.at[Penalty])).substr(0, 1);
                    slot.active = v.at(size_t(c.at[Active])).substr(0, 1);
                }
        });

    // Written by gender, then by code ignoring case.
    struct Folge {
        std::string key; // gender, then the code in lower case
        // Points into the deque, which is no longer changed from here on.
        const BodenAthlet *a;
    };
    std::vector<Folge> folge;
    folge.reserve(athleten.size());
    // Walks the athletes by id, not in file order, so that after the stable sort those with the
    // same gender and code stand in id order. The comparison in BM_Boden reads by rowid and would
    // notice another order. Athletes with a gender other than L or M are left out and not counted.
    for (const auto &[id, i] : byId)
        if (const BodenAthlet &a = athleten[i]; a.gender == "L" || a.gender == "M") {
            // The gender is lowered along with the code, so a lady with code 200014 gets the key
            // l200014, and the ladies come before the men.
            std::string key = std::string(a.gender) + std::string(a.code);
            for (char &ch : key)
                if (ch >= 'A' && ch <= 'Z')
                    ch = char(ch + ('a' - 'A'));
            folge.push_back({std::move(key), &a});
        }
    std::stable_sort(folge.begin(), folge.end(), [](const Folge &x, const Folge &y) { return x.key < y.key; });

    // Deletions and insertions form one transaction. Outside of it, SQLite would commit each
    // INSERT on its own, and the floor would mostly measure that.
    BenchSqlExec(h, "BEGIN");
    BenchSqlExec(h, "DELETE FROM tblFISalina");
    BenchSqlExec(h, "DELETE FROM tblFISalarl");
    BenchSqlExec(h, "DELETE FROM tblFISalarm");
    {
        // Only updates: the rows for these three types have to be in the empty database already.
        Stmt version(h, "UPDATE tblListenVersion SET version=? WHERE typ in (0,1,2)");
        version.Bind(1, "ALFP1224F");
        version.Run();
        Stmt k(h, "INSERT INTO tblFISalina (LISTNUMBER, LISTSEASON, VALIDFROM, VALIDTO) VALUES (?,?,?,?)");
        for (const Kopf &row : kopf) {
            k.Bind(1, row.number);
            k.Bind(2, row.season);
            sqlite3_bind_double(k.s, 3, row.from);
            sqlite3_bind_double(k.s, 4, row.to);
            k.Run();
        }
    }
    // Six fixed columns, then four for each of the five disciplines, 26 in all. The binding below
    // counts through the parameters in exactly this order.
    std::string columns = "FISCODE, SURNAME, NAME, NAT, BIRTHDATE, FISSTATUS", marks = "?,?,?,?,?,?";
    for (const char *d : kBodenDis)
        for (const char *stem : {"POINTS", "POS", "PEN", "ACTIVE"}) {
            columns += std::string(", ") + d + stem;
            marks += ",?";
        }
    Stmt ladies(h, "INSERT INTO tblFISalarl (" + columns + ") VALUES (" + marks + ")");
    Stmt men(h, "INSERT INTO tblFISalarm (" + columns + ") VALUES (" + marks + ")");
    for (const Folge &f : folge) {
        const BodenAthlet *a = f.a;
        // Only L and M got into folge, so whatever is not L is a man.
        Stmt &q = a->gender == "L" ? ladies : men;
        int b = 1;
        q.Bind(b++, a->code);
        q.Bind(b++, a->surname);
        q.Bind(b++, a->firstName);
        q.Bind(b++, a->nation);
        // Both branches must advance b, or the values after it would shift by one column. The NULL
        // has to be bound explicitly because SQLite keeps bindings across a reset, and the birth
        // date of the previous athlete would remain.
        if (a->hasBirth)
            sqlite3_bind_double(q.s, b++, a->birth);
        else
            sqlite3_bind_null(q.s, b++);
        q.Bind(b++, a->status);
        for (const BodenSlot &s : a->disziplinen) {
            sqlite3_bind_double(q.s, b++, s.points);
            sqlite3_bind_int(q.s, b++, s.position);
            q.Bind(b++, s.penalty);
            q.Bind(b++, s.active);
        }
        q.Run();
    }
    // The nations the file does not know yet are added to it.
    std::set<std::string_view> nations;
    // Reduced to the distinct nations first, so that each is checked against the file once.
    for (const Folge &f : folge)
        nations.insert(f.a->nation);
    QFile file(countryFile);
    if (!file.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("the nation file"));
    std::set<std::string> known;
    // The first three characters of a line are its key, in upper case: "GER Deutschland" is known
    // as GER.
    for (const QByteArray &line : file.readAll().split('\n'))
        known.insert(line.left(3).toUpper().toStdString());
    // The floor only checks and never writes the file, so it must follow an import of the same
    // list.
    for (const std::string_view n : nations)
        if (!known.count(QByteArray(n.data(), qsizetype(n.size())).toUpper().toStdString()))
            throw EDatabaseError(QStringLiteral("a nation the file lacks: the command adds it"));
    BenchSqlExec(h, "COMMIT");
    return qint64(folge.size());
}

// The archive should exist before this is timed, as Zip would otherwise generate it within the
// measurement.
qint64 BodenRun(Fixture &f, int athletes)
{
    return BodenImport(f.Zip(athletes), SqliteCollation::Handle(f.dm.cxnStammdat()),
                       f.dir.file(QStringLiteral("countries.txt")));
}

// The master tables the import writes, every column in rowid order.
std::string Tabellen(Fixture &f)
{
    // Turns the tables into one string, so that comparing two databases is comparing two strings.
    // Row order counts as well, since rowids follow the order of insertion.
    sqlite3 *h = SqliteCollation::Handle(f.dm.cxnStammdat());
    std::string out;
    for (const char *table : {"tblFISalarl", "tblFISalarm", "tblFISalina", "tblListenVersion"}) {
        Stmt q(h, std::string("SELECT * FROM ") + table + " ORDER BY rowid");
        while (sqlite3_step(q.s) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(q.s); ++i) {
                // The type code, a single digit, is put before the value so that an empty text (3)
                // and a NULL (5) differ. It has to be asked for before the text, because fetching
                // a number as text may convert the value.
                out += char('0' + sqlite3_column_type(q.s, i));
                if (const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(q.s, i)))
                    out.append(t, size_t(sqlite3_column_bytes(q.s, i)));
                out += '\x1F';
            }
            out += '\n';
        }
    }
    return out;
}

// --- the benchmarks ---------------------------------------------------------------------------

void BM_ImportFISEndToEnd(benchmark::State &state)
{
    Fixture &f = TheFixture();
    const int athletes = int(state.range(0));
    // Fetched before the loop, so that making the archive is not timed.
    const QString &zip = f.Zip(athletes);
    qint64 rows = 0;
    for (auto _ : state) {
        // Each iteration needs an empty database. Preparing it, and counting the rows afterwards,
        // happen with the clock stopped.
        state.PauseTiming();
        f.FreshDatabase();
        state.ResumeTiming();
        Import(zip);
        state.PauseTiming();
        rows = f.Rows();
        state.ResumeTiming();
    }
    state.counters["athletes"] = double(rows);
    state.counters["zip_MB"] = double(f.zipSizes[athletes]) / 1e6;
    if (rows != athletes)
        state.SkipWithError("not every athlete was written");
}
BENCHMARK(BM_ImportFISEndToEnd)->Apply(BenchListen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));

void BM_Boden(benchmark::State &state)
{
    Fixture &f = TheFixture();
    const int athletes = int(state.range(0));
    // The same rows as the command's.
    f.FreshDatabase();
    // This untimed import has two uses: it delivers the rows to compare with, and it adds to the
    // nation file what the floor expects to find there.
    Import(f.Zip(athletes));
    const std::string command = Tabellen(f);
    f.FreshDatabase();
    BodenRun(f, athletes);
    // A floor that wrote something else would be no measure for the import, so the benchmark is
    // then reported as an error instead of a time.
    if (Tabellen(f) != command) {
        state.SkipWithError("the floor writes other rows than the command");
        return;
    }
    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.FreshDatabase();
        state.ResumeTiming();
        rows = BodenRun(f, athletes);
    }
    if (rows != athletes)
        state.SkipWithError("not every athlete was written");
}
BENCHMARK(BM_Boden)->Apply(BenchListen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));

void BM_ReadFISZipOnly(benchmark::State &state)
{
    Fixture &f = TheFixture();
    const QString &path = f.Zip(int(state.range(0)));
    for (auto _ : state) {
        // Opening the archive belongs to the measured time, and each iteration fills a new list.
        Zip::TZipReader zip;
        zip.Open(path);
        TFISList list;
        ImportFISCsv(zip, QStringLiteral("ALFP1224F"), list, nullptr);
        benchmark::DoNotOptimize(list.competitors.size());
    }
}
BENCHMARK(BM_ReadFISZipOnly)->Arg(kListeKlein)->Unit(benchmark::kMillisecond)->Iterations(BenchSize(3));

// The steps of the reading one by one.
void BM_ReadFISSteps(benchmark::State &state)
{
    Fixture &f = TheFixture();
    Zip::TZipReader zip;
    zip.Open(f.Zip(kListeKlein));
    // Unpacked once for steps 1 and 2, which time the parsing only. Step 0 times the unpacking of
    // the same two members.
    QByteArray com, pts;
    zip.Read(QStringLiteral("ALFP1224Fcom.csv"), com);
    zip.Read(QStringLiteral("ALFP1224Fpts.csv"), pts);
    std::vector<TCompetitor> list;
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0: {
            QByteArray a, b;
            zip.Read(QStringLiteral("ALFP1224Fcom.csv"), a);
            zip.Read(QStringLiteral("ALFP1224Fpts.csv"), b);
            break;
        }
        case 1: ImportFISCompetitors(com, QStringLiteral("com.csv"), list, nullptr); break;
        case 2:
            // The points are read into a list of competitors, which has to be there first. It is
            // read with the clock stopped, so that step 2 shows the points alone.
            state.PauseTiming();
            ImportFISCompetitors(com, QStringLiteral("com.csv"), list, nullptr);
            state.ResumeTiming();
            ImportFISPoints(pts, QStringLiteral("pts.csv"), list, nullptr);
            break;
        }
    }
}
BENCHMARK(BM_ReadFISSteps)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(BenchSize(3));

// The rows the import writes, as UTF-8 texts and numbers ready to bind.
struct RawRow {
    bool ladies = false;
    // The marks of discipline d are at 5 + 2d and 6 + 2d, so those of SL (d = 1) are at 7 and 8.
    std::string texts[5 + 2 * FisSlotCount]; // code, surname, first name, nation, status, then pen/active
    double birth = 0;
    bool hasBirth = false;
    double points[FisSlotCount] = {};
    qint32 positions[FisSlotCount] = {};
};

// A null QChar becomes empty text, not a text holding one NUL character.
std::string Mark(QChar m) { return m.isNull() ? std::string() : QString(m).toStdString(); }

// Uses the program's own reader rather than the floor's parser, so the rows stand in the order
// that reader returns them.
std::vector<RawRow> RawRows(const QString &zipPath)
{
    Zip::TZipReader zip;
    zip.Open(zipPath);
    TFISList list;
    ImportFISCsv(zip, QStringLiteral("ALFP1224F"), list, nullptr);
    std::vector<RawRow> rows;
    rows.reserve(list.competitors.size());
    for (const TCompetitor &c : list.competitors) {
        RawRow r;
        r.ladies = c.gender == QLatin1Char('L');
        for (int i = 0; i < TCompetitor::TextCount; ++i)
            r.texts[i] = c.Text(TCompetitor::TText(i)).toStdString();
        // Index 4 belongs to the status. RawInsert relies on the four texts before it being code,
        // surname, first name and nation.
        r.texts[4] = Mark(c.status);
        r.hasBirth = c.birthDate.isValid();
        // For an invalid date daysTo gives 0, so birth means something only together with
        // hasBirth.
        r.birth = double(DayNumberEpoch().daysTo(c.birthDate));
        for (int d = 0; d < FisSlotCount; ++d) {
            r.texts[5 + 2 * d] = Mark(c.disciplines[size_t(d)].penalty);
            r.texts[6 + 2 * d] = Mark(c.disciplines[size_t(d)].active);
            r.points[d] = c.disciplines[size_t(d)].points;
            r.positions[d] = c.disciplines[size_t(d)].position;
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

// The writing alone: the rows read beforehand into the same empty tables, one prepared INSERT per
// table, one transaction.
void RawInsert(const std::vector<RawRow> &rows)
{
    // Goes through the global DM1, so the fixture must exist and its database must be fresh.
    // Nothing is deleted here.
    sqlite3 *h = SqliteCollation::Handle(DM1->cxnStammdat());
    std::string columns = "FISCODE, SURNAME, NAME, NAT, BIRTHDATE, FISSTATUS", marks = "?,?,?,?,?,?";
    for (const char *d : kBodenDis)
        for (const char *stem : {"POINTS", "POS", "PEN", "ACTIVE"}) {
            columns += std::string(", ") + d + stem;
            marks += ",?";
        }
    BenchSqlExec(h, "BEGIN");
    {
        Stmt men(h, "INSERT INTO tblFISalarm (" + columns + ") VALUES (" + marks + ")");
        Stmt ladies(h, "INSERT INTO tblFISalarl (" + columns + ") VALUES (" + marks + ")");
        for (const RawRow &r : rows) {
            Stmt &s = r.ladies ? ladies : men;
            int b = 1;
            for (int i = 0; i < 4; ++i)
                s.Bind(b++, r.texts[i]);
            if (r.hasBirth)
                sqlite3_bind_double(s.s, b++, r.birth);
            else
                sqlite3_bind_null(s.s, b++);
            // The status is bound after the birth date, although it directly follows the nation in
            // texts, because the column list has BIRTHDATE before FISSTATUS.
            s.Bind(b++, r.texts[4]);
            for (int d = 0; d < FisSlotCount; ++d) {
                sqlite3_bind_double(s.s, b++, r.points[d]);
                sqlite3_bind_int(s.s, b++, r.positions[d]);
                s.Bind(b++, r.texts[5 + 2 * d]);
                s.Bind(b++, r.texts[6 + 2 * d]);
            }
            s.Run();
        }
    }
    BenchSqlExec(h, "COMMIT");
}

void BM_InsertsAlone(benchmark::State &state)
{
    Fixture &f = TheFixture();
    // Unpacking, parsing and converting to UTF-8 are done before the loop, so that only binding
    // and inserting are timed. The rows also have to outlive the inserts, which bind their texts
    // without copying.
    const std::vector<RawRow> rows = RawRows(f.Zip(int(state.range(0))));
    for (auto _ : state) {
        state.PauseTiming();
        f.FreshDatabase();
        state.ResumeTiming();
        RawInsert(rows);
    }
    // Counts the database of the last iteration, as each one starts from an empty one.
    if (f.Rows() != qint64(rows.size()))
        state.SkipWithError("not every row was written");
}
BENCHMARK(BM_InsertsAlone)->Apply(BenchListen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));

// Wall and CPU time of one run: on a shared machine the CPU time of the thread is the steadier figure.
struct Times {
    double wall = 0;
    double cpu = 0;
};

// Starts on construction, and Elapsed can be read more than once. The CPU time is that of the
// calling thread: it leaves out work done on other threads, and both readings have to be taken on
// the same thread.
class Stopwatch {
public:
    Stopwatch()
    {
        m_wall.start();
        m_cpu = CpuMs();
    }
    Times Elapsed() const { return {double(m_wall.nsecsElapsed()) / 1e6, CpuMs() - m_cpu}; }

private:
    static double CpuMs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        // Seconds and nanoseconds to milliseconds: 1 s and 500,000,000 ns give 1000 + 500 = 1500.
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }
    QElapsedTimer m_wall;
    double m_cpu = 0;
};

} // namespace

// Times one cold import and its floor by hand, then runs the registered benchmarks and prints
// their medians against each other. The ratios are only printed: missing the goal does not change
// the exit code.
int main(int argc, char **argv)
{
    // As the program starts: the heap tuned before anything is allocated.
    Allocator::Tune();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    // The first import of the process comes first, before anything has warmed up, then its floor.
    Fixture &f = TheFixture();
    // Generates the archive before the stopwatch starts; the loops and the floor then reuse it.
    const QString &zip = f.Zip(kListeKlein);
    f.FreshDatabase();
    Stopwatch importWatch;
    Import(zip);
    const Times import = importWatch.Elapsed();
    // The floor needs an empty database of its own, but also the nation file as the import has
    // just left it, so the two cannot change places.
    f.FreshDatabase();
    Stopwatch floorWatch;
    BodenRun(f, kListeKlein);
    const Times boden = floorWatch.Elapsed();

    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nFirst import of the process, %d athletes: %.0f ms wall / %.0f ms CPU, its floor %.0f ms wall / "
                "%.0f ms CPU: ratio wall %.2f, CPU %.2f (goal: at most 2.0)\n",
                kListeKlein, import.wall, import.cpu, boden.wall, boden.cpu, import.wall / boden.wall,
                import.cpu / boden.cpu);
    std::printf("Median of the repetitions, against the floor of the same run:\n");
    for (const int n : {kListeKlein, kListeGross}) {
        // Results are found by name, such as BM_Boden/50000, so renaming a benchmark means
        // changing the strings here too.
        const std::string arg = "/" + std::to_string(n);
        const std::string what = "FIS import of " + std::to_string(n) + " athletes";
        const std::string alone = "  the same against its inserts alone";
        PrintAgainstFloor(what.c_str(), MsOf(reporter, "BM_ImportFISEndToEnd" + arg), MsOf(reporter, "BM_Boden" + arg),
                          2.0);
        PrintAgainstFloor(alone.c_str(), MsOf(reporter, "BM_ImportFISEndToEnd" + arg),
                          MsOf(reporter, "BM_InsertsAlone" + arg), 3.0);
        if (BenchSmoke())
            break;
    }
    return 0;
}
