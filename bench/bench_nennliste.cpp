// An entry list of 1,000 lines imported into a FIS men's competition while the FIS list holds
// 50,000 or 200,000 athletes: the archive unpacked, every line looked up in the list and in the
// competition and stored as a change of its own. Goal: under one second, as a new list (1,000
// appended) and as the same list again (1,000 found and updated). Its floor, in the same run: the
// same member decoded and split, the list's keys and the competition's read once through the
// SQLite C API into hashes of the collation's folding (the list has no index a statement per line
// could use), every line looked up in them, the entry and the participant read and the line
// stored with statements prepared once, a savepoint per line so that a failed line goes alone,
// committed as the program commits; checked to store the same rows. Goal: within 2 times the
// floor. Also the points list's reading and the writing of the archive.
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/LogFile.h"
#include "platform/CodePage.h"
#include "platform/SqliteCollation.h"
#include "platform/ZipArchive.h"
#include "registration/import/ImportNennlisteUnit.h"
#include "registration/import/ImportProgress.h"
#include "registration/import/NennlisteUnit.h"

#include "BenchSqlite.h"
#include "BenchSupport.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// EntryList splits kLines at 7/10 and 9/10: 1,000 lines give 700 by code, 200 by names and 100 not
// in the list; 20 lines give 14, 4 and 2.
const int kLines = BenchSize(1000, 20);
const int kListeKlein = BenchSize(50000, 200);
const int kListeGross = BenchSize(200000, 200);

// The sizes of the FIS list the entry list is imported against.
void BenchListen(benchmark::internal::Benchmark *b)
{
    b->Arg(kListeKlein);
    // A smoke run registers one size only; main ends its report after the first size for the same
    // reason.
    if (!BenchSmoke())
        b->Arg(kListeGross);
}

// Surname takes its stem by i % 7, so the array has to keep seven names. Their letters outside
// ASCII put the collation's folding to work, and they exist in Windows-1252, in which EntryList
// writes the file.
const char *const kSurnames[] = {"MÜLLER", "HUBER", "BJØRNSTAD", "GRUBER", "ŠTUHEC", "O'BRIEN", "DUPONT"};

// The state the benchmarks share: the program's globals point into it. Use chooses the list and
// its archive and has to come before Import, which reads them through `liste`; FreshCompetition
// has to have opened a competition by then as well.
struct Fixture {
    // One master database and entry list per size of the FIS list.
    struct Liste {
        // Empty until Use has made the database; this is how Use tells a new size from a known
        // one.
        QString stammdat;
        QByteArray zip;
    };

    // Declared first because the paths and the log below are built from it in declaration order.
    // Members are destroyed in reverse order, so the directory goes last.
    TempProgramDir dir;
    QString emptyBewerb = dir.file(QStringLiteral("empty.db"));
    QString bewerbFile = dir.file(QStringLiteral("bewerb.db"));
    TLogFile log{dir.file(QStringLiteral("LOGS/LOG01.txt"))};
    TDM1 dm;
    TBewerb bewerb{false, 1};
    ScriptedAnswerer answers; // the closing messages
    // A std::map leaves its elements in place when another size is added, so the pointer in
    // `liste` and the reference Use returns stay valid.
    std::map<int, Liste> listen;
    const Liste *liste = nullptr;

    Fixture()
    {
        AppLog = &log;
        DM1 = &dm;
        // Made once; FreshCompetition copies this file for every new competition instead of
        // building the tables again.
        CreateBwbTemplate(emptyBewerb, 1);
        bewerb.code_aktiv = bewerb.verein_aktiv = bewerb.nation_aktiv = bewerb.jahrgang_aktiv = true;
        bewerb.disziplin[DzRiesenslalom].aktiv = true;
        bewerb.disziplin[DzRiesenslalom].bewerbsnummer = QStringLiteral("GER0123.001");
        Bewerb = &bewerb;
        CurrentDiscipline = DzRiesenslalom;
    }
    ~Fixture()
    {
        // The databases are closed before the members go, as their files lie in `dir`. The globals
        // are cleared because they would otherwise point at destroyed members.
        dm.CloseBewerb();
        dm.CloseStammdat();
        Bewerb = nullptr;
        DM1 = nullptr;
        AppLog = nullptr;
    }

    // The master database with a FIS list of `athletes`, made on first use.
    const Liste &Use(int athletes)
    {
        Liste &l = listen[athletes];
        if (l.stammdat.isEmpty()) {
            l.stammdat = dir.file(QStringLiteral("STAMMDAT%1.db").arg(athletes));
            CreateStammdatIfMissing(l.stammdat);
            // Has to come before FillList, which writes through the data module's connection to
            // the current master database.
            dm.SetStammdatFile(l.stammdat);
            FillList(athletes);
            l.zip = EntryList(athletes);
        }
        // Set again for a size already made too: the benchmarks change between the sizes, and the
        // module may still point at the other one.
        dm.SetStammdatFile(l.stammdat);
        liste = &l;
        return l;
    }

    // The number makes the name unique: 9 gives stem 9 % 7 = 2 and so BJØRNSTAD9. A line without a
    // code therefore finds exactly one man in the list.
    static QString Surname(int i) { return QString::fromUtf8(kSurnames[i % 7]) + QString::number(i); }
    // Years 1960 to 2004, repeating after 45 athletes; within the limits that Zeile checks.
    static int Year(int i) { return 1960 + i % 45; }

    // Half ladies, half men, as the FIS import leaves them.
    void FillList(int athletes)
    {
        // One transaction around both tables, so that the rows are not committed one by one.
        const QSqlDatabase db = dm.cxnStammdat();
        TDbTransaction t(db);
        for (const char *table : {"tblFISalarl", "tblFISalarm"}) {
            TDbStatement q(db,
                           QStringLiteral("INSERT INTO %1 (FISCODE, SURNAME, NAME, NAT, BIRTHDATE, DHPOINTS, "
                                          "SLPOINTS, GSPOINTS, SGPOINTS, SCPOINTS) VALUES (?,?,?,?,?,?,?,?,?,?)")
                               .arg(QLatin1String(table)));
            // The two table names differ only in their last letter, at index 10. Men get the odd
            // numbers and ladies the even ones, so no code is in both tables; EntryList draws odd
            // numbers to get men.
            const bool men = table[10] == 'm';
            for (int i = men ? 1 : 0; i < athletes; i += 2) {
                // From 0.0 to 999.8: i = 12345 gives 2346 / 10 = 234.6.
                const double punkte = double(i % 9999) / 10.0;
                // The birth date is stored as a number of days since DayNumberEpoch; the floor's
                // Eintrag turns it back into the year. The code is 200000 + i, which EntryList
                // repeats.
                q.Run({QString::number(200000 + i), Surname(i), QStringLiteral("Vorname"), QStringLiteral("GER"),
                       double(DayNumberEpoch().daysTo(QDate(Year(i), 6, 1))), punkte, punkte, punkte, punkte, punkte});
            }
        }
        t.Commit();
    }

    // 700 lines by FIS code, 200 by names and year, 100 riders not in the list.
    static QByteArray EntryList(int athletes)
    {
        // The columns are found by these names, not by their position. The floor does not read
        // `punkte`: the points of a listed rider come from the list.
        QString text = QStringLiteral(
            "code\tnachname\tvorname\tgeschlecht\tverein\tnvg\tjg\tpunkte\tadr_str\tadr_plz\tadr_ort\r\n");
        // A fixed seed: the same size of list gives the same entry list in every run.
        QRandomGenerator rng(16);
        for (int n = 0; n < kLines; ++n) {
            // Drawn with replacement, so a man can come twice. His second line updates the
            // participant his first one appended; there may thus be fewer participants than lines
            // stored.
            const int i = 2 * int(rng.bounded(athletes / 2)) + 1; // a man
            if (n < kLines * 7 / 10)
                text += QStringLiteral("%1\t%2\tVorname\tM\tSC Test\tGER\t%3\t0012.50\tWeg %4\t83000\tOrt\r\n")
                            .arg(200000 + i)
                            .arg(Surname(i))
                            .arg(Year(i))
                            .arg(n);
            else if (n < kLines * 9 / 10)
                text += QStringLiteral("\t%1\tVorname\tM\tSC Test\tGER\t%2\t\t\t\t\r\n").arg(Surname(i)).arg(Year(i));
            else
                text += QStringLiteral("\tNEU%1\tNina\tM\tSC Neu\tITA\t2001\t\t\t\t\r\n").arg(n);
        }
        // Packed as Windows-1252, so that reading the member includes the decoding of a file that
        // is not UTF-8.
        QByteArray out;
        Zip::PackMembers(
            {{QStringLiteral("T_GER0123.txt"), CodePage::FromUnicode(text, CodePage::TEncoding::Windows1252)}}, out);
        return out;
    }

    // Closes the competition before its file is replaced, then opens the copy. Statements and
    // handles taken from the earlier connection are not to be used after this call.
    void FreshCompetition()
    {
        dm.CloseBewerb();
        QFile::remove(bewerbFile);
        QFile::copy(emptyBewerb, bewerbFile);
        QFile::setPermissions(bewerbFile, QFile::ReadOwner | QFile::WriteOwner);
        dm.OpenBewerb(bewerbFile);
    }

    int Participants()
    {
        return DbScalar(dm.cxnBewerb(), QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer")).toInt();
    }

    // One whole import by the program, from the packed bytes to the stored rows. It works on the
    // competition now open, so a second call without FreshCompetition meets the participants of
    // the first.
    TNennlisteImportResult Import()
    {
        TNoProgress progress;
        return ImportNennlisteData(liste->zip, QStringLiteral("GER0123.zip"), &progress);
    }
};

// Built at the first call, which main makes after tuning the heap and creating the application
// object; built earlier, it would allocate before the tuning.
Fixture &TheFixture()
{
    static Fixture f;
    return f;
}

// --- the floor --------------------------------------------------------------------------------

struct Stmt : BenchStmt {
    using BenchStmt::BenchStmt;
    // Empty text is stored as NULL, as the program stores it.
    void Bind(int i, std::string_view v)
    {
        // The length is passed because a view has no terminating zero. SQLITE_TRANSIENT makes
        // SQLite copy the bytes, so the view need not outlive the call.
        const int rc =
            v.empty() ? sqlite3_bind_null(s, i) : sqlite3_bind_text(s, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
        if (rc != SQLITE_OK)
            BenchSqlFail(h);
    }
    void Bind(int i, int v)
    {
        if (sqlite3_bind_int(s, i, v) != SQLITE_OK)
            BenchSqlFail(h);
    }
    void Bind(int i, double v)
    {
        if (sqlite3_bind_double(s, i, v) != SQLITE_OK)
            BenchSqlFail(h);
    }
};

// Hashes one or two texts by their folded letters. The separator keeps "AB" + "C" apart from "A" +
// "BC". A key of one part has to be built and looked up with an empty second part. Equal hashes do
// not prove equal texts, so the callers test the candidates with Same. The buffer comes from the
// caller so that its memory is used again.
size_t FoldedHash(std::string_view a, std::string_view b, std::u32string &buffer)
{
    buffer.clear();
    SqliteCollation::AppendFolded(QByteArrayView(a.data(), qsizetype(a.size())), buffer);
    buffer.push_back(0x1F);
    SqliteCollation::AppendFolded(QByteArrayView(b.data(), qsizetype(b.size())), buffer);
    return std::hash<std::u32string>()(buffer);
}

// The exact test behind the hash. The lookup relies on texts that compare equal here also folding
// alike; otherwise their hashes would differ and the match would never be tried.
bool Same(std::string_view a, std::string_view b)
{
    return SqliteCollation::Compare(QByteArrayView(a.data(), qsizetype(a.size())),
                                    QByteArrayView(b.data(), qsizetype(b.size())))
        == 0;
}

// Returns a part of the same bytes without copying them, so the result lives only as long as the
// text behind v. Text of blanks alone becomes empty.
std::string_view Trimmed(std::string_view v)
{
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
        v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t'))
        v.remove_suffix(1);
    return v;
}

// A name as stored: without the blanks around it and at most 75 characters.
std::string Stored(std::string_view v)
{
    v = Trimmed(v);
    // The limit counts UTF-16 units, not bytes: 75 times "Ü" is 150 bytes in UTF-8 and still fits.
    // Cutting the bytes at 75 could split a letter.
    const QString s = QString::fromUtf8(v.data(), qsizetype(v.size()));
    return s.size() <= 75 ? std::string(v) : s.left(75).toStdString();
}

// A whole number as the line gives it; 0 when it is none.
int ToInt(std::string_view v)
{
    v = Trimmed(v);
    int n = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // The whole text has to be the number: "2001" gives 2001, while "19x8", an empty text and a
    // figure too large for int give 0.
    return ec == std::errc() && end == v.data() + v.size() ? n : 0;
}

// One participant's row between reading and storing. The defaults are those of a new participant;
// id stays 0 until Speichern gives one.
struct BodenSatz {
    int id = 0;
    std::string code, sex, nachname, vorname, verein, nation, strasse, plz, ort;
    int jahrgang = 0, klasse = 0;
    std::array<int, DisziplinCount> aktiv{};
    // One value per discipline is written out. If DisziplinCount grew, the elements not named here
    // would begin at 0 points instead of KeinePunkte.
    std::array<double, DisziplinCount> punkte{KeinePunkte, KeinePunkte, KeinePunkte,
                                              KeinePunkte, KeinePunkte, KeinePunkte};
    double pktesc = KeinePunkte;
};

// One row of the men's list. jahrgang is the year of the birth date, 0 when the list has none.
struct BodenEintrag {
    qint64 rowid = 0;
    std::string code, nachname, vorname, nat;
    int jahrgang = 0;
    double dh = 0, sl = 0, gs = 0, sg = 0, sc = 0;
};

// Begins each name with a comma, so the result can only follow an earlier column. The order of the
// names fixes the order in which Lesen reads and Speichern binds.
std::string Columns(const std::array<QString, DisziplinCount> &names, const char *suffix)
{
    std::string out;
    for (const QString &n : names)
        out += ", " + n.toStdString() + suffix;
    return out;
}

// One run of the floor over the competition `bewerb` and the men's list in `stammdat`; the number
// of lines stored.
class BodenImport {
public:
    // Prepares the four statements used per line and reads the keys. BodenRun makes a new object
    // for each run, so this reading is part of the time measured: 25,000 men for a list of 50,000
    // athletes.
    BodenImport(sqlite3 *bewerb, sqlite3 *stammdat, int d)
        : m_bew(bewerb), m_d(d),
          m_eintrag(stammdat,
                    "SELECT FISCODE, SURNAME, NAME, NAT, BIRTHDATE, DHPOINTS, SLPOINTS, GSPOINTS, SGPOINTS, "
                    "SCPOINTS FROM tblFISalarm WHERE rowid=?"),
          m_zeile(bewerb,
                  "SELECT id, code, sex, nachname, vorname, verein, nation, jahrgang, klasse"
                      + Columns(AktivColumns, "") + Columns(PunkteColumns, "")
                      + ", strasse, plz, ort, pktesc FROM tblTeilnehmer WHERE id=?"),
          m_update(bewerb, UpdateSql()), m_insert(bewerb, InsertSql())
    {
        // The list's keys: its codes and surnames, folded.
        Stmt keys(stammdat, "SELECT rowid, FISCODE, SURNAME FROM tblFISalarm");
        while (keys.Row()) {
            const qint64 rowid = sqlite3_column_int64(keys.s, 0);
            // Entries without a code stay out: they would all share the hash of the empty text.
            if (!keys.Text(1).empty())
                m_listCode.emplace_back(FoldedHash(keys.Text(1), {}, m_buffer), rowid);
            // By surname alone; first name and year are compared when Suche has read the entry.
            m_listName.emplace_back(FoldedHash(keys.Text(2), {}, m_buffer), rowid);
        }
        // Sorted by hash, then rowid, so that entries of one hash lie together and a binary search
        // finds the first of them.
        std::sort(m_listCode.begin(), m_listCode.end());
        std::sort(m_listName.begin(), m_listName.end());
        Stmt teilnehmer(bewerb, "SELECT id, code, nachname, vorname, jahrgang FROM tblTeilnehmer");
        // The participants already there go through the same Merken as those stored later. The
        // texts are copied, as SQLite keeps them only until the next step.
        while (teilnehmer.Row())
            Merken(sqlite3_column_int(teilnehmer.s, 0), std::string(teilnehmer.Text(1)),
                   std::string(teilnehmer.Text(2)), std::string(teilnehmer.Text(3)),
                   sqlite3_column_int(teilnehmer.s, 4));
        Stmt kat(bewerb, "SELECT kat FROM tblKategorie");
        while (kat.Row())
            m_kategorien.emplace_back(kat.Text(0));
        // MAX over an empty table still gives one row, holding NULL, which reads as 0: the first
        // id is then 1. With a highest id of 1000 the next is 1001.
        Stmt maxId(bewerb, "SELECT MAX(id) FROM tblTeilnehmer");
        maxId.Row();
        m_nextId = sqlite3_column_int(maxId.s, 0) + 1;
    }

    // Unpacks the first member, takes its first line that is not empty as the header and hands the
    // others to Zeile, each in a savepoint within a transaction that spans several lines. Returns
    // the lines stored, not the participants: two lines of one rider count twice.
    int Run(const QByteArray &zip)
    {
        Zip::TZipReader archive;
        QByteArray member;
        if (!archive.OpenData(zip, Zip::TLeadingBytes::Tolerate) || !archive.Read(0, member))
            throw EDatabaseError(QStringLiteral("the archive"));
        // Owns the bytes that `rest`, `line` and `values` point into, so it has to live until the
        // last line is stored.
        const QByteArray text = CodePage::DecodeUtf8OrWindows1252(member).toUtf8();
        std::string_view rest(text.constData(), size_t(text.size()));
        std::vector<std::string_view> values;
        bool header = true;
        int stored = 0;
        QElapsedTimer since;
        bool open = false;
        while (!rest.empty()) {
            // Lines may end in CR LF, in LF or in CR. For "a\r\nb" the line is "a" and both end
            // characters are dropped. A last line without an end is taken whole, and the loop
            // stops.
            const size_t end = rest.find_first_of("\r\n");
            const std::string_view line = rest.substr(0, end);
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
            if (rest.substr(0, 2) == "\r\n")
                rest.remove_prefix(2);
            else if (!rest.empty())
                rest.remove_prefix(1);
            if (line.empty())
                continue;
            values.clear();
            // Empty fields are kept, since the position decides the column: "a", tab, tab, "b"
            // gives three values. For the last field no tab is found and substr stops at the end
            // of the line.
            for (size_t at = 0;;) {
                const size_t tab = line.find('\t', at);
                values.push_back(line.substr(at, tab - at));
                if (tab == std::string_view::npos)
                    break;
                at = tab + 1;
            }
            if (header) {
                Spalten(values);
                header = false;
                continue;
            }
            // Begun only when a line is there to store: a file holding just the header opens no
            // transaction, and none is left empty after the last commit.
            if (!open) {
                BenchSqlExec(m_bew, "BEGIN");
                open = true;
                since.start();
            }
            // Only the changes of this line are undone when it fails; the lines stored before it
            // in the same transaction stay.
            BenchSqlExec(m_bew, "SAVEPOINT zeile");
            try {
                // A refused line returns false before it has written anything, so releasing its
                // savepoint keeps nothing of it.
                if (Zeile(values))
                    ++stored;
                BenchSqlExec(m_bew, "RELEASE zeile");
            } catch (const EDatabaseError &) {
                // ROLLBACK TO undoes the changes but leaves the savepoint itself in place; the
                // RELEASE after it takes it away, or the savepoints would pile up.
                BenchSqlExec(m_bew, "ROLLBACK TO zeile");
                BenchSqlExec(m_bew, "RELEASE zeile");
            }
            // Looked at after a line is finished, so a transaction lasts at least 250 ms unless
            // the file ends first. The next line begins a new one.
            if (since.elapsed() >= 250) {
                BenchSqlExec(m_bew, "COMMIT");
                open = false;
            }
        }
        // Stores the lines since the last commit; nothing is open when the last line has just been
        // committed.
        if (open)
            BenchSqlExec(m_bew, "COMMIT");
        return stored;
    }

private:
    // Numbers the columns the floor reads. The order has to match `wanted` in Spalten, and
    // SpaltenAnzahl stays last because it sizes both arrays.
    enum { Code, Nachname, Vorname, Geschlecht, Verein, Nvg, Jg, AdrStr, AdrPlz, AdrOrt, SpaltenAnzahl };

    void Spalten(const std::vector<std::string_view> &names)
    {
        static const char *const wanted[SpaltenAnzahl] = {"code", "nachname", "vorname", "geschlecht", "verein",
                                                          "nvg",  "jg",       "adr_str", "adr_plz",    "adr_ort"};
        for (int c = 0; c < SpaltenAnzahl; ++c) {
            // -1 marks a column the file does not have. Of two headers with the same name the
            // later one counts, as the search goes on after a match. In EntryList's file adr_str
            // is found at position 8, though its number here is 7, because `punkte` lies before
            // it.
            m_spalte[size_t(c)] = -1;
            for (size_t i = 0; i < names.size(); ++i)
                if (QByteArrayView(names[i].data(), qsizetype(names[i].size())).compare(wanted[c], Qt::CaseInsensitive)
                    == 0)
                    m_spalte[size_t(c)] = int(i);
        }
    }

    // A missing column, a line too short and an empty field all give empty text, so the callers
    // need not tell them apart.
    std::string_view Wert(const std::vector<std::string_view> &v, int c) const
    {
        const int i = m_spalte[size_t(c)];
        return i >= 0 && size_t(i) < v.size() ? v[size_t(i)] : std::string_view();
    }
    // An empty field leaves `out` as it was: a line without an address does not wipe the one
    // already stored.
    void Feld(const std::vector<std::string_view> &v, int c, std::string &out) const
    {
        if (const std::string_view w = Wert(v, c); !w.empty())
            out = w;
    }

    // Brings the lookups up to date with a stored participant, so that a later line of the same
    // file finds him.
    void Merken(int id, std::string code, std::string nachname, std::string vorname, int jahrgang)
    {
        // A changed participant's old keys go first. They are computed from the names remembered
        // so far and could not be found again once these are overwritten.
        if (const auto old = m_personen.find(id); old != m_personen.end()) {
            Vergessen(m_byName, FoldedHash(old->second.nachname, old->second.vorname, m_buffer), id);
            if (!old->second.code.empty())
                Vergessen(m_byCode, FoldedHash(old->second.code, {}, m_buffer), id);
        }
        m_byName.emplace(FoldedHash(nachname, vorname, m_buffer), id);
        if (!code.empty())
            m_byCode.emplace(FoldedHash(code, {}, m_buffer), id);
        // The texts are moved away only here, after both keys have been computed from them.
        m_personen[id] = {std::move(code), std::move(nachname), std::move(vorname), jahrgang};
    }
    static void Vergessen(std::unordered_multimap<size_t, int> &index, size_t key, int id)
    {
        // Several participants can share a hash, so the id decides which element goes. The loop
        // ends right after erase, which makes its iterator invalid.
        for (auto [it, end] = index.equal_range(key); it != end; ++it)
            if (it->second == id) {
                index.erase(it);
                return;
            }
    }

    // The lowest id of a participant of these names, year and (when given) code.
    int FindTeilnehmer(const std::string &nachname, const std::string &vorname, int jahrgang, std::string_view code)
    {
        // 0 means none found; ids given by the floor begin at 1. The lowest id is sought because
        // the elements of one hash come in no promised order.
        int lowest = 0;
        for (auto [it, end] = m_byName.equal_range(FoldedHash(nachname, vorname, m_buffer)); it != end; ++it) {
            const Person &p = m_personen.at(it->second);
            // The year has to be equal even when it is 0, so a line without a year finds only a
            // participant without one. The cheap comparisons of numbers come before those of the
            // names.
            if ((lowest == 0 || it->second < lowest) && p.jahrgang == jahrgang && Same(p.nachname, nachname)
                && Same(p.vorname, vorname) && (code.empty() || Same(p.code, code)))
                lowest = it->second;
        }
        return lowest;
    }
    int FindCode(std::string_view code)
    {
        int lowest = 0;
        for (auto [it, end] = m_byCode.equal_range(FoldedHash(code, {}, m_buffer)); it != end; ++it)
            if ((lowest == 0 || it->second < lowest) && Same(m_personen.at(it->second).code, code))
                lowest = it->second;
        return lowest;
    }

    // Fills r from the stored row and returns true; without a match r stays untouched. An id of 0,
    // the finders' answer for nobody, is turned away without a query.
    bool Lesen(int id, BodenSatz &r)
    {
        if (id <= 0)
            return false;
        sqlite3_bind_int(m_zeile.s, 1, id);
        const bool found = m_zeile.Row();
        if (found) {
            // The columns are read in the order of the SELECT in the constructor: here the active
            // flags come before the points, while Speichern binds the points first.
            int c = 0;
            r.id = sqlite3_column_int(m_zeile.s, c++);
            for (std::string *t : {&r.code, &r.sex, &r.nachname, &r.vorname, &r.verein, &r.nation})
                *t = m_zeile.Text(c++);
            r.jahrgang = sqlite3_column_int(m_zeile.s, c++);
            r.klasse = sqlite3_column_int(m_zeile.s, c++);
            for (int &a : r.aktiv)
                a = sqlite3_column_int(m_zeile.s, c++) != 0;
            for (double &p : r.punkte)
                p = sqlite3_column_double(m_zeile.s, c++);
            for (std::string *t : {&r.strasse, &r.plz, &r.ort})
                *t = m_zeile.Text(c++);
            r.pktesc = sqlite3_column_double(m_zeile.s, c++);
        }
        // Ends the read so that the statement can be bound again. The texts have been copied into
        // r by then, as they are no longer valid after the reset.
        sqlite3_reset(m_zeile.s);
        return found;
    }

    BodenEintrag Eintrag(qint64 rowid)
    {
        BodenEintrag e;
        e.rowid = rowid;
        sqlite3_bind_int64(m_eintrag.s, 1, rowid);
        // Thrown within the line's savepoint, so Run undoes this line and goes on with the next.
        if (!m_eintrag.Row())
            throw EDatabaseError(QStringLiteral("a row of the list went"));
        e.code = m_eintrag.Text(0);
        e.nachname = m_eintrag.Text(1);
        e.vorname = m_eintrag.Text(2);
        e.nat = m_eintrag.Text(3);
        // The fraction of a day is dropped, then the year is taken from the date. A NULL leaves
        // the year at 0.
        if (sqlite3_column_type(m_eintrag.s, 4) != SQLITE_NULL)
            e.jahrgang = DayNumberEpoch().addDays(qint64(std::floor(sqlite3_column_double(m_eintrag.s, 4)))).year();
        // In the order of the SELECT: DH, SL, GS, SG, SC.
        double *p[] = {&e.dh, &e.sl, &e.gs, &e.sg, &e.sc};
        for (int i = 0; i < 5; ++i)
            *p[i] = sqlite3_column_double(m_eintrag.s, 5 + i);
        sqlite3_reset(m_eintrag.s);
        return e;
    }

    // The entry first in the list's order (surname, first name, rowid) among those whose key
    // hashes alike and that `fits`.
    template<typename F>
    std::optional<BodenEintrag> Suche(const std::vector<std::pair<size_t, qint64>> &index, std::string_view key,
                                      F &&fits)
    {
        std::optional<BodenEintrag> best;
        const size_t h = FoldedHash(key, {}, m_buffer);
        // No rowid made by SQLite's default numbering is below 1, so the pair (h, 0) lies before
        // every entry of hash h; the loop then runs until the hash changes.
        for (auto it = std::lower_bound(index.begin(), index.end(), std::pair<size_t, qint64>(h, 0));
             it != index.end() && it->first == h; ++it) {
            // The index holds only hash and rowid, so each candidate is read from the table before
            // `fits` can turn away one that merely shares the hash.
            BodenEintrag e = Eintrag(it->second);
            if (!fits(e))
                continue;
            auto before = [](const BodenEintrag &a, const BodenEintrag &b) {
                if (const int c =
                        SqliteCollation::Compare(QByteArrayView(a.nachname.data(), qsizetype(a.nachname.size())),
                                                 QByteArrayView(b.nachname.data(), qsizetype(b.nachname.size()))))
                    return c < 0;
                if (const int c =
                        SqliteCollation::Compare(QByteArrayView(a.vorname.data(), qsizetype(a.vorname.size())),
                                                 QByteArrayView(b.vorname.data(), qsizetype(b.vorname.size()))))
                    return c < 0;
                // The rowid decides between entries whose names compare equal, so the result does
                // not hang on the order of the index.
                return a.rowid < b.rowid;
            };
            if (!best || before(e, *best))
                best = std::move(e);
        }
        return best;
    }

    // Finds the participant and the list entry a line means, merges them, checks the result and
    // stores it. The order of the searches decides whether a rider is updated or appended. False
    // means the line was refused and nothing written.
    bool Zeile(const std::vector<std::string_view> &v)
    {
        const std::string_view code = Wert(v, Code);
        const int jahrgang = Wert(v, Jg).empty() ? 0 : ToInt(Wert(v, Jg));
        const std::string nachname = Stored(Wert(v, Nachname)), vorname = Stored(Wert(v, Vorname));
        BodenSatz r;
        // Looks for the participant by the line's own names, year and code first; when none is
        // found, r keeps the defaults of a new one.
        bool teilnehmer = Lesen(FindTeilnehmer(nachname, vorname, jahrgang, code), r);
        std::optional<BodenEintrag> e;
        if (!code.empty())
            e = Suche(m_listCode, code, [&](const BodenEintrag &x) { return Same(x.code, code); });
        // Reached by lines without a code and by those whose code is not in the list. The surname
        // is compared by the collation, the first name byte by byte.
        if (!e) {
            const std::string_view name = Trimmed(Wert(v, Nachname)), vor = Trimmed(Wert(v, Vorname));
            e = Suche(m_listName, name, [&](const BodenEintrag &x) {
                return Same(x.nachname, name) && x.vorname == vor && x.jahrgang == jahrgang;
            });
        }
        // A code that leads to no entry refuses the line. Without a code the line is kept as a
        // rider not in the list, as with EntryList's last tenth.
        if (!code.empty() && !e)
            return false;
        // The line may spell a name differently from the participant stored under the entry's
        // code. Looking by that code updates him instead of appending him a second time.
        if (e && !e->code.empty() && !(teilnehmer && Same(r.code, e->code))) {
            // Read into a record of its own: when nobody has the code, r still holds the
            // participant found by names, or the defaults.
            BodenSatz byCode;
            if (Lesen(FindCode(e->code), byCode)) {
                r = byCode;
                teilnehmer = true;
            }
        }
        // For a listed rider the list's code, names, nation, year and points replace both the
        // line's and the stored ones.
        if (e) {
            r.code = e->code;
            r.sex = "M";
            r.nachname = e->nachname;
            r.vorname = e->vorname;
            r.nation = e->nat;
            r.jahrgang = e->jahrgang;
            r.punkte[DzAbfahrt] = e->dh;
            r.punkte[DzSuperG] = e->sg;
            r.punkte[DzRiesenslalom] = e->gs;
            r.punkte[DzSlalom] = e->sl;
            // The list has no column for this discipline, so it takes the slalom points.
            r.punkte[DzKOSlalom] = e->sl;
            r.pktesc = e->sc;
            r.klasse = 0;
        }
        std::string verein(Trimmed(Wert(v, Verein)));
        if (!verein.empty())
            r.verein = verein;
        Feld(v, AdrStr, r.strasse);
        Feld(v, AdrPlz, r.plz);
        Feld(v, AdrOrt, r.ort);
        // Only without an entry does the line itself give sex, names, nation and year. Empty
        // fields keep what the participant already had.
        if (!e) {
            Feld(v, Geschlecht, r.sex);
            if (!nachname.empty())
                r.nachname = Trimmed(Wert(v, Nachname));
            if (!vorname.empty())
                r.vorname = Trimmed(Wert(v, Vorname));
            Feld(v, Nvg, r.nation);
            if (!Wert(v, Jg).empty())
                r.jahrgang = jahrgang;
        }
        // Checked after the merge, so a line without a surname still passes when its code led to
        // an entry that has one.
        if (Trimmed(r.nachname).empty())
            return false;
        // The limits of a line, and a category the competition knows.
        if (!r.sex.empty() && std::find(m_kategorien.begin(), m_kategorien.end(), r.sex) == m_kategorien.end())
            return false;
        // Year 0 stands for no year and is allowed; otherwise 1900 up to the current year. The
        // nation is measured in bytes.
        if (r.nation.size() > 3 || (r.jahrgang != 0 && (r.jahrgang < 1900 || r.jahrgang > m_jahr)))
            return false;
        // Written as a negated range so that a value that is not a number is refused too, since
        // its comparisons are false.
        for (const double p : r.punkte)
            if (!(p >= 0 && p <= KeinePunkte))
                return false;
        if (!(r.pktesc >= 0 && r.pktesc <= KeinePunkte))
            return false;
        // Names taken from the list or from the stored row have not been through Stored yet.
        for (std::string *t : {&r.nachname, &r.vorname, &r.verein})
            *t = Stored(*t);
        r.klasse = 0; // a FIS race evaluates no classes
        // Only the discipline of this import is switched on; the others a stored participant rides
        // stay as they were.
        r.aktiv[size_t(m_d)] = 1;
        Speichern(r, teilnehmer, e.has_value());
        return true;
    }

    static std::string UpdateSql()
    {
        // The question marks have to keep the order in which Speichern binds: base fields, points,
        // pktesc, active flags, address, the active flags once more for the start numbers, and the
        // id.
        std::string sql = "UPDATE tblTeilnehmer SET zugewiesen=?, code=?, sex=?, nachname=?, vorname=?, verein=?, "
                          "nation=?, jahrgang=?, klasse=?";
        for (const QString &c : PunkteColumns)
            sql += ", " + c.toStdString() + "=?";
        sql += ", pktesc=?";
        for (const QString &c : AktivColumns)
            sql += ", " + c.toStdString() + "=?";
        sql += ", strasse=?, plz=?, ort=?";
        // A discipline the person does not ride has no start number.
        for (size_t d = 0; d < DisziplinCount; ++d)
            sql += ", " + StartnrColumns.at(d).toStdString() + "=CASE WHEN ?=0 THEN NULL ELSE "
                + StartnrColumns.at(d).toStdString() + " END";
        return sql + " WHERE id=?";
    }
    static std::string InsertSql()
    {
        std::string sql = "INSERT INTO tblTeilnehmer (zugewiesen, code, sex, nachname, vorname, verein, nation, "
                          "jahrgang, klasse"
            + Columns(PunkteColumns, "") + ", pktesc" + Columns(AktivColumns, "")
            + ", strasse, plz, ort, id, mannschaft) VALUES (?";
        // The text already holds the first question mark; the loop adds the others. With six
        // disciplines there are 9 + 12 + 1 + 3 + 1 = 26, the last being the id; the team is the
        // fixed 0 after them.
        for (int i = 1; i < 9 + 2 * DisziplinCount + 1 + 3 + 1; ++i)
            sql += ",?";
        return sql + ",0)";
    }

    void Speichern(BodenSatz &r, bool teilnehmer, bool inList)
    {
        // Both statements take the same values up to the address, so one row of bindings serves
        // them.
        Stmt &q = teilnehmer ? m_update : m_insert;
        int b = 1;
        q.Bind(b++, inList ? 1 : 0);
        for (const std::string *t : {&r.code, &r.sex, &r.nachname, &r.vorname, &r.verein, &r.nation})
            q.Bind(b++, std::string_view(*t));
        q.Bind(b++, r.jahrgang);
        q.Bind(b++, r.klasse);
        for (const double p : r.punkte)
            q.Bind(b++, p);
        q.Bind(b++, r.pktesc);
        for (const int a : r.aktiv)
            q.Bind(b++, a);
        for (const std::string *t : {&r.strasse, &r.plz, &r.ort})
            q.Bind(b++, std::string_view(*t));
        // The UPDATE needs the active flags a second time, for its CASE on the start numbers. The
        // INSERT has no such part and takes the next free id instead.
        if (teilnehmer) {
            for (const int a : r.aktiv)
                q.Bind(b++, a);
        } else {
            r.id = m_nextId++;
        }
        // The id comes last in both: in the WHERE of the UPDATE, and as the last bound column of
        // the INSERT.
        q.Bind(b++, r.id);
        q.Run();
        // An UPDATE that meets no row is no error to SQLite, so the count of changed rows is
        // checked; the exception lets Run undo the line.
        if (teilnehmer && sqlite3_changes(m_bew) != 1)
            throw EDatabaseError(QStringLiteral("the participant went"));
        // Only after the row is stored, so a line that failed leaves no participant in the
        // lookups.
        Merken(r.id, r.code, r.nachname, r.vorname, r.jahrgang);
    }

    // What the exact comparison behind a hash needs, kept in memory so that no row is read for it.
    struct Person {
        std::string code, nachname, vorname;
        int jahrgang = 0;
    };

    sqlite3 *m_bew;
    int m_d;
    int m_jahr = QDate::currentDate().year();
    // The working memory of FoldedHash, overwritten by each key; the hash has to be taken before
    // the next call.
    std::u32string m_buffer;
    std::array<int, SpaltenAnzahl> m_spalte{};
    std::vector<std::pair<size_t, qint64>> m_listCode, m_listName; // folded hash, rowid; sorted
    // The participants by id; the two indexes below hold only ids, several of which can share one
    // hash.
    std::unordered_map<int, Person> m_personen;
    std::unordered_multimap<size_t, int> m_byName, m_byCode;
    std::vector<std::string> m_kategorien;
    int m_nextId = 1;
    Stmt m_eintrag, m_zeile, m_update, m_insert;
};

// The floor's counterpart to Fixture::Import: the same archive, the same connections and the same
// open competition.
int BodenRun(Fixture &f)
{
    BodenImport boden(SqliteCollation::Handle(f.dm.cxnBewerb()), SqliteCollation::Handle(f.dm.cxnStammdat()),
                      DzRiesenslalom);
    return boden.Run(f.liste->zip);
}

// Every participant's every column, in id order, for the comparison of command and floor.
std::string Teilnehmer(Fixture &f)
{
    sqlite3 *h = SqliteCollation::Handle(f.dm.cxnBewerb());
    Stmt q(h, "SELECT * FROM tblTeilnehmer ORDER BY id");
    std::string out;
    while (q.Row()) {
        for (int c = 0; c < sqlite3_column_count(q.s); ++c) {
            // The type goes in front of the value, so a NULL does not pass for empty text, nor the
            // number 1 for the text "1". It is asked before the text is read, as SQLite's
            // conversion to text can change it.
            out += char('0' + sqlite3_column_type(q.s, c));
            out += q.Text(c);
            out += '\x1F';
        }
        out += '\n';
    }
    return out;
}

// The floor stores what the command stores: on a fresh competition, and on the same list again.
bool SameAsCommand(Fixture &f)
{
    // Two imports by the command, then two by the floor from a fresh competition: the first of
    // each appends, the second updates. The ids are compared too. It leaves the floor's
    // competition open, so the caller has to make a fresh one.
    f.FreshCompetition();
    f.Import();
    const std::string command1 = Teilnehmer(f);
    f.Import();
    const std::string command2 = Teilnehmer(f);
    f.FreshCompetition();
    BodenRun(f);
    const std::string floor1 = Teilnehmer(f);
    BodenRun(f);
    const std::string floor2 = Teilnehmer(f);
    // Without the last test two imports that stored nothing would count as equal.
    return command1 == floor1 && command2 == floor2 && !command1.empty();
}

// --- the benchmarks ---------------------------------------------------------------------------

void BM_ImportNennlisteNew(benchmark::State &state)
{
    Fixture &f = TheFixture();
    f.Use(int(state.range(0)));
    int stored = 0;
    for (auto _ : state) {
        // Copying and opening the empty competition is kept out of the time.
        state.PauseTiming();
        f.FreshCompetition();
        state.ResumeTiming();
        stored = f.Import().stored;
    }
    state.counters["stored"] = stored;
    state.counters["participants"] = f.Participants();
    // Counts lines, so a rider drawn twice does not trip it; the number of participants is shown
    // beside it.
    if (stored != kLines)
        state.SkipWithError("not every line was stored");
}
// One iteration per repetition, as each needs a fresh competition. It also puts "/iterations:1"
// into the benchmark's name, which main looks up.
BENCHMARK(BM_ImportNennlisteNew)
    ->Apply(BenchListen)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(BenchSize(7));

void BM_BodenNew(benchmark::State &state)
{
    Fixture &f = TheFixture();
    f.Use(int(state.range(0)));
    static std::map<int, bool> checked; // once per size, not at every repetition
    // Run before the timed loop, so the four imports of the comparison are not measured.
    if (!checked.count(int(state.range(0))))
        checked[int(state.range(0))] = SameAsCommand(f);
    if (!checked[int(state.range(0))]) {
        state.SkipWithError("the floor stores other rows than the command");
        return;
    }
    int stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.FreshCompetition();
        state.ResumeTiming();
        stored = BodenRun(f);
    }
    state.counters["stored"] = stored;
    if (stored != kLines)
        state.SkipWithError("not every line was stored");
}
BENCHMARK(BM_BodenNew)->Apply(BenchListen)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(BenchSize(7));

// The first import is made outside the loop, so the time covers only lines whose riders are
// already there. An unchanged number of participants shows that they were found and not appended.
void BM_ImportNennlisteAgain(benchmark::State &state)
{
    Fixture &f = TheFixture();
    f.Use(int(state.range(0)));
    f.FreshCompetition();
    f.Import();
    const int before = f.Participants();
    int stored = 0;
    for (auto _ : state)
        stored = f.Import().stored;
    state.counters["stored"] = stored;
    state.counters["appended"] = f.Participants() - before;
    if (f.Participants() != before)
        state.SkipWithError("the second import appended participants");
}
BENCHMARK(BM_ImportNennlisteAgain)
    ->Apply(BenchListen)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(BenchSize(7));

// Filled by the command's import, not the floor's, so both second imports are measured from the
// same rows.
void BM_BodenAgain(benchmark::State &state)
{
    Fixture &f = TheFixture();
    f.Use(int(state.range(0)));
    f.FreshCompetition();
    f.Import();
    const int before = f.Participants();
    int stored = 0;
    for (auto _ : state)
        stored = BodenRun(f);
    state.counters["stored"] = stored;
    if (f.Participants() != before || stored != kLines)
        state.SkipWithError("the floor's second import appended participants");
}
BENCHMARK(BM_BodenAgain)->Apply(BenchListen)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(BenchSize(7));

// The points list read for the run, alone: where the time of a short list goes.
void BM_OpenPunkteliste(benchmark::State &state)
{
    Fixture &f = TheFixture();
    f.Use(int(state.range(0)));
    TPunkteliste liste;
    for (auto _ : state)
        liste.Open(f.dm.cxnStammdat(), 1);
    state.counters["entries"] = liste.Count();
}
BENCHMARK(BM_OpenPunkteliste)->Apply(BenchListen)->Unit(benchmark::kMillisecond)->Iterations(BenchSize(3));

// Writes the riders of one import back into an archive. One size is enough: the call is given the
// competition's connection and not the list's.
void BM_CreateNennliste(benchmark::State &state)
{
    Fixture &f = TheFixture();
    f.Use(kListeKlein);
    f.FreshCompetition();
    f.Import();
    QByteArray archive;
    for (auto _ : state)
        CreateNennliste(f.dm.cxnBewerb(), f.bewerb, DzRiesenslalom, {QStringLiteral("SC Bench"), QString()}, archive);
    state.counters["zip_kB"] = double(archive.size()) / 1e3;
}
BENCHMARK(BM_CreateNennliste)->Unit(benchmark::kMillisecond)->Iterations(BenchSize(3));

} // namespace

int main(int argc, char **argv)
{
    // As the program starts: the heap tuned before anything is allocated.
    Allocator::Tune();
    QCoreApplication app(argc, argv);
    // The figure the goal is about: the first import of a fresh process, as the program runs it.
    {
        // Runs before the benchmarks, as any earlier import would have warmed the process. Making
        // the list and the competition is done before the timer starts.
        Fixture &f = TheFixture();
        f.Use(kListeKlein);
        f.FreshCompetition();
        QElapsedTimer t;
        t.start();
        const TNennlisteImportResult r = f.Import();
        std::printf("First import of %d lines against %d athletes: %.0f ms (goal: under 1000 ms), %d stored\n", kLines,
                    kListeKlein, double(t.nsecsElapsed()) / 1e6, r.stored);
    }
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nMedian of the repetitions, against the floor of the same run:\n");
    for (const int n : {kListeKlein, kListeGross}) {
        // The name under which the library reports a run: argument and fixed iterations, as in
        // "BM_BodenNew/50000/iterations:1". It has to follow the registrations above, or no figure
        // is found.
        const std::string arg = "/" + std::to_string(n) + "/iterations:1";
        const std::string neu = std::to_string(kLines) + " lines new, list of " + std::to_string(n);
        const std::string wieder = std::to_string(kLines) + " lines again, list of " + std::to_string(n);
        PrintAgainstFloor(neu.c_str(), MsOf(reporter, "BM_ImportNennlisteNew" + arg),
                          MsOf(reporter, "BM_BodenNew" + arg), 2.0);
        PrintAgainstFloor(wieder.c_str(), MsOf(reporter, "BM_ImportNennlisteAgain" + arg),
                          MsOf(reporter, "BM_BodenAgain" + arg), 2.0);
        if (BenchSmoke())
            break;
    }
    benchmark::Shutdown();
    return 0;
}
