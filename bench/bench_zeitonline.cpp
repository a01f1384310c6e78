// Online capture in a field of 2,000 and in one of 32,000, 30 runners on course: the work of one
// drain tick (a start and a split applied, the top rows drawn), of one store tick (one finish
// stored) and of one after a reconnection (30 finishes stored), and, through the time-capture
// frame that hosts the sub-frame as the program does, a finish written on the pseudo-terminal
// until its row is in the file and until the frame's ranking shows it, over 200 finishes late in
// the run (everyone behind them stored before). Prints p50 and p99 of each repetition
// (--benchmark_repetitions) and of all together, each against its floor of the same run: for the
// store tick the same run row and the same rows of the runners on course written through the
// SQLite C API with statements prepared once, in one transaction on the same file; for the finish
// on the pseudo-terminal a bare reader thread (poll, read, the test device's reading of the line,
// a locked queue) whose consumer writes the run row the same way, and, to the ranking, reads the
// run's ranking through the C API and puts it in order with std::sort. On a slow disk, each sync
// waiting as a USB stick's does (TORVANA_BENCH_SYNC_MS, 20 ms unless set), the window's work for
// one impulse read from the pseudo-terminal and its store tick, beside a bare commit on that disk;
// and a race at its pace on a medium of 300 ms syncs: the longest block per impulse, and the share
// of the race the window is frozen, beside the bare synced commits its stored runs need.
#include "SlowSyncVfs.h"
#include "ZeitOnlineRig.h"
#include "platform/SqliteCollation.h"
#include "timing/Zeiterfassung.h"

#include "../tests/registration/TeilnehmerFixture.h"

#include "BenchBareReader.h"
#include "BenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <thread>
#include <tuple>
#include <string>
#include <vector>

namespace {

// The field sizes: a large race and a very large one.
const std::vector<int> kFieldSizes = BenchSmoke() ? std::vector<int>{60} : std::vector<int>{kBenchKlein, kBenchGross};
const int kOnCourse = BenchSize(30, 5);
const int kSamples = BenchSize(1000, 10);
const int kFinishes = BenchSize(200, 5);

// ms, by figure and field size, one list per repetition.
std::map<std::string, std::vector<std::vector<double>>> Samples;
std::string Key(const char *figure, int field) { return std::string(figure) + "/" + std::to_string(field); }

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

double sec(double s) { return s / 86400.0; }

std::unique_ptr<TTeilnehmerFixture> Field(int field)
{
    auto f = std::make_unique<TTeilnehmerFixture>(2);
    TDbTransaction tx(f->db());
    for (int i = 1; i <= field; ++i)
        f->add(i, QStringLiteral("Nachname %1").arg(i), QStringLiteral("Vorname"), i, {},
               QStringLiteral("Verein %1").arg(i % 80));
    tx.Commit();
    f->bewerb->disziplin[0].durchgaenge = 2;
    return f;
}

TZeitmeldung Report(int startnr, quint8 channel, double time)
{
    TZeitmeldung m;
    m.StartNr = startnr;
    m.Channel = channel;
    m.Time = time;
    return m;
}

// Run 1 of 2 without a maximum time, the PC clock left alone.
TZeitOnlineUmgebung Umgebung(TTeilnehmerFixture &f, TZeitCaptureRequests &requests)
{
    TZeitOnlineUmgebung u;
    u.db = f.db();
    u.typ = 2;
    u.durchgang = 1;
    u.durchgaenge = 2;
    u.timeMaxTime = 0;
    u.requests = &requests;
    u.maySetClock = false;
    return u;
}

// The baseline of a store: one row replaced in its own commit, as the disk allows it now.
void BareCommit(const QSqlDatabase &db, double netto)
{
    TDbTransaction tx(db);
    DbExec(db, QStringLiteral("DELETE FROM tblZeit WHERE teilnehmer=? AND disziplin=5"), {1});
    DbExec(db,
           QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) "
                          "VALUES (?, 5, 1, 0, ?)"),
           {1, netto});
    tx.Commit();
}

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// --- the floors' writing and reading through the C API -----------------------------------------

struct Stmt {
    sqlite3_stmt *s = nullptr;
    Stmt(sqlite3 *h, const char *sql) { sqlite3_prepare_v2(h, sql, -1, &s, nullptr); }
    ~Stmt() { sqlite3_finalize(s); }
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;
    bool Ok() const { return s != nullptr; }
    // Each value bound in turn, stepped once, reset; false when the step failed.
    bool Run(const std::vector<sqlite3_value *> &values)
    {
        for (size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_value(s, int(i) + 1, values[i]);
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc == SQLITE_DONE;
    }
};

// Rows as the file holds them, each value copied.
struct Rows {
    std::vector<std::vector<sqlite3_value *>> rows;
    Rows() = default;
    Rows(const Rows &) = delete;
    Rows &operator=(const Rows &) = delete;
    ~Rows() { Clear(); }
    void Clear()
    {
        for (auto &r : rows)
            for (sqlite3_value *v : r)
                sqlite3_value_free(v);
        rows.clear();
    }
    void Read(sqlite3 *h, const char *sql, int id = -1)
    {
        Clear();
        Stmt q(h, sql);
        if (id >= 0)
            sqlite3_bind_int(q.s, 1, id);
        while (sqlite3_step(q.s) == SQLITE_ROW) {
            std::vector<sqlite3_value *> row;
            for (int c = 0; c < sqlite3_column_count(q.s); ++c)
                row.push_back(sqlite3_value_dup(sqlite3_column_value(q.s, c)));
            rows.push_back(std::move(row));
        }
    }
};

// The store tick's writing the plainest way: the run row replaced and the runners on course
// written anew, in one transaction, with statements prepared once.
struct BodenSpeicher {
    sqlite3 *h;
    Stmt loeschen, einfuegen, streckeLoeschen, streckeEinfuegen;
    explicit BodenSpeicher(sqlite3 *db)
        : h(db), loeschen(h, "DELETE FROM tblZeit WHERE teilnehmer=? AND disziplin=? AND durchgang=?"),
          einfuegen(h,
                    "INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, start, zwischen1, zwischen2, "
                    "ziel, netto) VALUES (?,?,?,?,?,?,?,?,?)"),
          streckeLoeschen(h, "DELETE FROM tblAufDerStrecke WHERE disziplin=? AND durchgang=?"),
          streckeEinfuegen(h,
                           "INSERT INTO tblAufDerStrecke (disziplin, durchgang, pos, startnr, teilnehmer, start, "
                           "zwischen1, zwischen2, ziel, pcstart, meldung, ausscheiden, neuer_start, zeile) VALUES "
                           "(?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
    { }
    bool Ok() const { return loeschen.Ok() && einfuegen.Ok() && streckeLoeschen.Ok() && streckeEinfuegen.Ok(); }
    // A run with start and finish, valid, without intermediate times.
    bool WriteRun(int teilnehmer, int disziplin, int durchgang, double start, double ziel, double netto)
    {
        bool ok = sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_bind_int(loeschen.s, 1, teilnehmer);
        sqlite3_bind_int(loeschen.s, 2, disziplin);
        sqlite3_bind_int(loeschen.s, 3, durchgang);
        ok = ok && sqlite3_step(loeschen.s) == SQLITE_DONE;
        sqlite3_reset(loeschen.s);
        sqlite3_bind_int(einfuegen.s, 1, teilnehmer);
        sqlite3_bind_int(einfuegen.s, 2, disziplin);
        sqlite3_bind_int(einfuegen.s, 3, durchgang);
        sqlite3_bind_int(einfuegen.s, 4, 0);
        sqlite3_bind_double(einfuegen.s, 5, start);
        sqlite3_bind_null(einfuegen.s, 6);
        sqlite3_bind_null(einfuegen.s, 7);
        sqlite3_bind_double(einfuegen.s, 8, ziel);
        sqlite3_bind_double(einfuegen.s, 9, netto);
        ok = ok && sqlite3_step(einfuegen.s) == SQLITE_DONE;
        sqlite3_reset(einfuegen.s);
        return sqlite3_exec(h, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    }
    // `run`: teilnehmer, disziplin, durchgang, ergcode, start, zwischen1, zwischen2, ziel, netto;
    // `strecke`: the rows of the runners on course as read (their run's first two columns first).
    bool Write(const std::vector<sqlite3_value *> &run, const Rows *strecke)
    {
        bool ok = sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
        ok = ok && loeschen.Run({run[0], run[1], run[2]}) && einfuegen.Run(run);
        if (strecke && !strecke->rows.empty()) {
            ok = ok && streckeLoeschen.Run({strecke->rows[0][0], strecke->rows[0][1]});
            for (const auto &row : strecke->rows)
                ok = ok && streckeEinfuegen.Run(row);
        }
        return sqlite3_exec(h, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    }
};

constexpr char RunRowSql[] = "SELECT teilnehmer, disziplin, durchgang, ergcode, start, zwischen1, zwischen2, ziel, "
                             "netto FROM tblZeit WHERE teilnehmer=?";
constexpr char StreckeSql[] =
    "SELECT disziplin, durchgang, pos, startnr, teilnehmer, start, zwischen1, zwischen2, ziel, "
    "pcstart, meldung, ausscheiden, neuer_start, zeile FROM tblAufDerStrecke ORDER BY "
    "disziplin, durchgang, pos";

void BM_Ticks(benchmark::State &state)
{
    const int field = int(state.range(0));
    auto f = Field(field);
    TZeitCaptureRequests requests;
    const TZeitOnlineUmgebung u = Umgebung(*f, requests);
    TZeitOnlineCapture c(u);
    TZeitOnlineModel model(c, 2, TZeitGenauigkeit{u.timeDecimals});
    int next = 1;
    double t = sec(36000);
    for (; next <= kOnCourse; ++next)
        c.ProcessZeitmeldung(Report(next, TZeitmeldung::Start, t += sec(10)));
    model.Refresh(0, kOnCourse);
    BodenSpeicher boden(SqliteCollation::Handle(f->db()));
    if (!boden.Ok()) {
        state.SkipWithError("the floor's statements do not prepare");
        return;
    }
    Rows run, strecke;

    for (auto _ : state) {
        std::vector<double> drain, store, commit, floor;
        for (int i = 0; i < kSamples && next <= field; ++i, ++next) {
            // Drain: a new runner starts, the longest on course passes split 1, the top rows tick.
            const auto a = std::chrono::steady_clock::now();
            c.ProcessZeitmeldung(Report(next, TZeitmeldung::Start, t += sec(10)));
            c.ProcessZeitmeldung(Report(c.Runners().front().Startnr, TZeitmeldung::Zwischenzeit1, t + sec(3)));
            model.Refresh(0, 5);
            for (int r = 0; r < 6; ++r)
                for (int col = 0; col < TZeitOnlineModel::SpaltenAnzahl; ++col)
                    benchmark::DoNotOptimize(model.Text(r, col));
            const auto b = std::chrono::steady_clock::now();
            // Store: the longest on course finishes and the tick stores him.
            const int finisher = c.Runners().front().Teilnehmer;
            c.ProcessZeitmeldung(Report(c.Runners().front().Startnr, TZeitmeldung::Ziel, t + sec(60)));
            const auto s0 = std::chrono::steady_clock::now();
            c.StoreTick();
            const auto s1 = std::chrono::steady_clock::now();
            // Its floor: the rows the tick wrote, written again the plainest way.
            run.Read(boden.h, RunRowSql, finisher);
            strecke.Read(boden.h, StreckeSql);
            if (run.rows.size() != 1) {
                state.SkipWithError("the store tick wrote no run row");
                return;
            }
            const auto f0 = std::chrono::steady_clock::now();
            if (!boden.Write(run.rows[0], &strecke)) {
                state.SkipWithError("the floor could not write");
                return;
            }
            const auto f1 = std::chrono::steady_clock::now();
            // Baseline: the bare commit of one row on the same file, as the disk allows it now.
            const auto c0 = std::chrono::steady_clock::now();
            BareCommit(f->db(), t);
            const auto c1 = std::chrono::steady_clock::now();
            drain.push_back(Ms(a, b));
            store.push_back(Ms(s0, s1));
            floor.push_back(Ms(f0, f1));
            commit.push_back(Ms(c0, c1));
        }
        double total = 0;
        for (double v : drain)
            total += v;
        for (double v : store)
            total += v;
        state.SetIterationTime(total / 1000.0);
        Samples[Key("drain", field)].push_back(drain);
        Samples[Key("store", field)].push_back(store);
        Samples[Key("commit", field)].push_back(commit);
        Samples[Key("store_floor", field)].push_back(floor);
        state.counters["drain_p99_ms"] = Percentile(drain, 0.99);
        state.counters["store_p99_ms"] = Percentile(store, 0.99);
    }
}

// After a reconnection or a restart the finishes of everyone on course come in one drain: the
// next store tick stores them all.
void BM_TickAfterReconnection(benchmark::State &state)
{
    const int field = int(state.range(0));
    auto f = Field(field);
    TZeitCaptureRequests requests;
    const TZeitOnlineUmgebung u = Umgebung(*f, requests);
    TZeitOnlineCapture c(u);
    for (auto _ : state) {
        std::vector<double> store;
        int next = 1;
        double t = sec(36000);
        for (int i = 0; i < kSamples / 10 && next + kOnCourse <= field; ++i) {
            const int first = next;
            for (; next < first + kOnCourse; ++next)
                c.ProcessZeitmeldung(Report(next, TZeitmeldung::Start, t += sec(10)));
            for (int nr = first; nr < next; ++nr)
                c.ProcessZeitmeldung(Report(nr, TZeitmeldung::Ziel, t + sec(60 + nr % 7)));
            const auto s0 = std::chrono::steady_clock::now();
            c.StoreTick();
            store.push_back(Ms(s0, std::chrono::steady_clock::now()));
        }
        double total = 0;
        for (double v : store)
            total += v;
        state.SetIterationTime(total / 1000.0);
        Samples[Key("reconnect", field)].push_back(store);
        state.counters["reconnect_p99_ms"] = Percentile(store, 0.99);
        f->exec(QStringLiteral("DELETE FROM tblZeit"));
    }
}

// Late in the run: everyone behind the finishes timed here has finished already.
void FinishedBehind(const TTeilnehmerFixture &f, int field)
{
    TDbTransaction tx(f.db());
    for (int i = kFinishes + 1; i <= field; ++i)
        f.exec(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, start, ziel, netto) "
                              "VALUES (?, 0, 1, 0, ?, ?, ?)"),
               {i, sec(36000), sec(36060 + i % 97), sec(60 + i % 97)});
    tx.Commit();
}

void BM_FinishOnPtyToFile(benchmark::State &state)
{
    const int field = int(state.range(0));
    auto f = Field(field);
    FinishedBehind(*f, field);
    PtyFixture pty;
    TDeviceTypeList types;
    AddTestDevice(types);
    TZeiterfassungParameter p;
    p.onlineFactory = [&](QWidget *parent, const TZeitCaptureKontext &k) -> std::unique_ptr<TZeitOnline> {
        TZeitOnlineStart s = TestStart(types, pty.portName(), f->db());
        s.settings.TimeMaxTime = 0;
        return std::make_unique<TFrameZeitOnline>(parent, k, s);
    };
    TFrameZeiterfassung frame(f->context(), std::move(p));
    frame.Online();
    if (!frame.OnlineFrame) {
        state.SkipWithError("online capture did not start");
        return;
    }
    auto ranked = [&](int nr) {
        return std::any_of(frame.Ranking.begin(), frame.Ranking.end(),
                           [nr](const TZeitRangZeile &z) { return z.startnr == nr; });
    };

    for (auto _ : state) {
        std::vector<double> toFile, toRanking;
        // Everyone on course first, 30 at a time; then each finish is timed from its write.
        int started = 0;
        auto startUpTo = [&](int n) {
            QByteArray lines;
            for (; started < std::min(n, kFinishes); ++started)
                lines += TestLine('S', started + 1, 10, started / 60, started % 60);
            pty.write(lines);
        };
        startUpTo(kOnCourse);
        QTest::qWait(300);
        for (int i = 0; i < kFinishes; ++i) {
            const int nr = i + 1;
            // A finish falls anywhere within the store tick's second.
            QTest::qWait(37 + (i * 7919) % 250);
            QElapsedTimer clock;
            clock.start();
            pty.write(TestLine('Z', nr, 11, 0, (i % 60) + 0.5));
            while (!f->scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit WHERE teilnehmer=?"), {nr}).toInt()
                   && clock.elapsed() < 5000)
                QTest::qWait(5);
            toFile.push_back(double(clock.nsecsElapsed()) / 1e6);
            while (!ranked(nr) && clock.elapsed() < 5000)
                QTest::qWait(5);
            toRanking.push_back(double(clock.nsecsElapsed()) / 1e6);
            startUpTo(nr + kOnCourse);
        }
        double total = 0;
        for (double v : toRanking)
            total += v;
        state.SetIterationTime(total / 1000.0);
        Samples[Key("e2e", field)].push_back(toFile);
        Samples[Key("ranked", field)].push_back(toRanking);
        state.counters["file_p99_ms"] = Percentile(toFile, 0.99);
        state.counters["ranked_p99_ms"] = Percentile(toRanking, 0.99);
        // The next repetition times the same runners again: their runs go.
        f->exec(QStringLiteral("DELETE FROM tblZeit WHERE teilnehmer <= ?"), {kFinishes});
        frame.RequestReload();
    }
}

// The same 200 finishes, late in the same run, from the pseudo-terminal through a bare reader
// thread: the consumer keeps the starts, writes a finish's run row as the store tick does and,
// for the ranking, reads the run's stored runs with the names they are shown with and sorts them.
struct BodenRang {
    double netto;
    int startnr;
    std::string nachname, vorname, verein;
    int rang = 0;
};

size_t BodenRangliste(sqlite3_stmt *q)
{
    const auto text = [q](int c) {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(q, c));
        return t ? std::string(t, size_t(sqlite3_column_bytes(q, c))) : std::string();
    };
    std::vector<BodenRang> rows;
    while (sqlite3_step(q) == SQLITE_ROW)
        rows.push_back({sqlite3_column_double(q, 0), sqlite3_column_int(q, 1), text(2), text(3), text(4)});
    sqlite3_reset(q);
    std::sort(rows.begin(), rows.end(), [](const BodenRang &a, const BodenRang &b) {
        return std::tie(a.netto, a.startnr) < std::tie(b.netto, b.startnr);
    });
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].rang = i > 0 && rows[i].netto == rows[i - 1].netto ? rows[i - 1].rang : int(i) + 1;
    benchmark::DoNotOptimize(rows.data());
    return rows.size();
}

void BM_FinishOnPtyToFileBoden(benchmark::State &state)
{
    const int field = int(state.range(0));
    auto f = Field(field);
    FinishedBehind(*f, field);
    sqlite3 *h = SqliteCollation::Handle(f->db());
    BodenSpeicher speicher(h);
    Stmt rangliste(h,
                   "SELECT z.netto, t.startnrdh, t.nachname, t.vorname, t.verein FROM tblZeit AS z "
                   "JOIN tblTeilnehmer AS t ON t.id = z.teilnehmer WHERE z.disziplin = 0 AND z.durchgang = 1 "
                   "AND z.ergcode = 0 AND t.dhaktiv <> 0");
    PtyFixture pty;
    BodenQueue queue;
    BodenReader reader;
    if (!speicher.Ok() || !rangliste.Ok() || !reader.Open(pty.portName(), queue)) {
        state.SkipWithError("the floor cannot start");
        return;
    }
    for (auto _ : state) {
        std::vector<double> toFile, toRanking;
        std::map<int, double> starts;
        int started = 0;
        size_t shown = 0;
        auto startUpTo = [&](int n) {
            QByteArray lines;
            for (; started < std::min(n, kFinishes); ++started)
                lines += TestLine('S', started + 1, 10, started / 60, started % 60);
            pty.write(lines);
        };
        startUpTo(kOnCourse);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (int i = 0; i < kFinishes; ++i) {
            const int nr = i + 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(37 + (i * 7919) % 250));
            QElapsedTimer clock;
            clock.start();
            pty.write(TestLine('Z', nr, 11, 0, (i % 60) + 0.5));
            bool written = false;
            while (!written && clock.elapsed() < 5000) {
                queue.WaitForItems(std::chrono::milliseconds(1000));
                for (const TZeitmeldung &m : queue.TakeAll()) {
                    if (m.Channel == TZeitmeldung::Start) {
                        starts[m.StartNr] = m.Time;
                    } else if (m.Channel == TZeitmeldung::Ziel && m.StartNr == nr) {
                        // In this field a runner's id is his start number.
                        const double start = starts[nr];
                        written = speicher.WriteRun(nr, 0, 1, start, m.Time, m.Time - start);
                    }
                }
            }
            // Seen in the file the way the command's row is.
            while (!f->scalar(QStringLiteral("SELECT COUNT(*) FROM tblZeit WHERE teilnehmer=?"), {nr}).toInt()
                   && clock.elapsed() < 5000)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            toFile.push_back(double(clock.nsecsElapsed()) / 1e6);
            shown = BodenRangliste(rangliste.s);
            toRanking.push_back(double(clock.nsecsElapsed()) / 1e6);
            startUpTo(nr + kOnCourse);
        }
        double total = 0;
        for (double v : toRanking)
            total += v;
        state.SetIterationTime(total / 1000.0);
        Samples[Key("e2e_floor", field)].push_back(toFile);
        Samples[Key("ranked_floor", field)].push_back(toRanking);
        if (shown != size_t(field)) {
            state.SkipWithError("the floor's ranking does not show every run");
            return;
        }
        f->exec(QStringLiteral("DELETE FROM tblZeit WHERE teilnehmer <= ?"), {kFinishes});
    }
}

// A stick's sync: tens of milliseconds, more when it is busy.
std::chrono::microseconds SyncDelay()
{
    const int ms = BenchSmoke() ? 1 : qEnvironmentVariableIntValue("TORVANA_BENCH_SYNC_MS");
    return std::chrono::milliseconds(ms > 0 ? ms : 20);
}

// Online capture of run 1 on a disk whose syncs are slow. The disk comes first, so that the
// file's connection goes through the shim and is closed before it goes; the field is built before
// the syncs slow down. The benchmark ticks the frame itself, each tick timed alone.
struct TSlowFrame {
    TSlowSyncVfs disk;
    std::unique_ptr<TTeilnehmerFixture> f;
    PtyFixture pty;
    TDeviceTypeList types;
    TZeitCaptureRequests requests;
    QWidget parent;
    std::unique_ptr<TFrameZeitOnline> frame;

    explicit TSlowFrame(int field)
    {
        if (disk.isValid())
            f = Field(field);
    }
    void Start(std::chrono::microseconds delay)
    {
        disk.setDelay(delay);
        AddTestDevice(types);
        TZeitCaptureKontext k;
        k.bewerb = f->bewerb.get();
        k.disziplin = 0;
        k.durchgang = 1;
        k.requests = &requests;
        TZeitOnlineStart start = TestStart(types, pty.portName(), f->db());
        start.settings.TimeMaxTime = 0;
        frame = std::make_unique<TFrameZeitOnline>(&parent, k, start);
        frame->Timer1->stop();
        frame->Timer2->stop();
    }
};

// The syncs of the file on the slow disk, per runner timed, and the delay of each.
struct {
    int runners = 0, drainSyncs = 0, storeSyncs = 0;
    double delayMs = 0;
} SlowDisk;

void BM_SlowDisk(benchmark::State &state)
{
    const int field = int(state.range(0));
    TSlowFrame rig(field);
    if (!rig.disk.isValid()) {
        state.SkipWithError("the slow disk does not register");
        return;
    }
    rig.Start(SyncDelay());
    SlowDisk.delayMs = double(SyncDelay().count()) / 1000.0;
    TSlowSyncVfs &disk = rig.disk;
    auto &f = rig.f;
    PtyFixture &pty = rig.pty;
    TFrameZeitOnline *frame = rig.frame.get();
    const TZeitOnlineCapture &c = frame->Capture();
    const auto line = [](char channel, int nr, double dayFraction) {
        const qint64 tenThousandths = qRound64(dayFraction * 86400 * 10000);
        const int whole = int(tenThousandths / 10000);
        return TestLine(channel, nr, whole / 3600, whole / 60 % 60,
                        whole % 60 + double(tenThousandths % 10000) / 10000);
    };
    // One line on the port; the drain ticks until it is applied, and the tick that applied it is
    // the window's work for the impulse. -1 when it never is.
    const auto drain = [&](const QByteArray &l, const std::function<bool()> &applied) {
        pty.write(l);
        QElapsedTimer limit;
        limit.start();
        while (limit.elapsed() < 5000) {
            const auto a = std::chrono::steady_clock::now();
            frame->DrainTick();
            const auto b = std::chrono::steady_clock::now();
            if (applied())
                return Ms(a, b);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return -1.0;
    };
    int next = 1;
    double t = sec(36000);
    for (; next <= kOnCourse; ++next)
        if (drain(line('S', next, t += sec(10)), [&] { return c.FindRunner(next) != nullptr; }) < 0) {
            state.SkipWithError("a start was not applied");
            return;
        }
    frame->StoreTick();

    for (auto _ : state) {
        std::vector<double> impulses, store, commit;
        for (int i = 0; i < BenchSize(150, 3) && next <= field; ++i, ++next) {
            // A new runner starts, the longest on course passes split 1 and finishes.
            const int front = c.Runners().front().Startnr;
            const double frontStart = c.Runners().front().Start;
            const int syncs0 = disk.mainSyncs();
            impulses.push_back(drain(line('S', next, t += sec(10)), [&] { return c.FindRunner(next) != nullptr; }));
            impulses.push_back(
                drain(line('1', front, frontStart + sec(20)), [&] { return c.FindRunner(front)->Zwischen1 != 0; }));
            impulses.push_back(
                drain(line('Z', front, frontStart + sec(60)), [&] { return c.FindRunner(front)->Ziel != 0; }));
            const int syncs1 = disk.mainSyncs();
            const auto s0 = std::chrono::steady_clock::now();
            frame->StoreTick();
            const auto s1 = std::chrono::steady_clock::now();
            const int syncs2 = disk.mainSyncs();
            if (std::count(impulses.end() - 3, impulses.end(), -1.0) || c.FindRunner(front)) {
                state.SkipWithError("an impulse was not applied or the finish not stored");
                return;
            }
            // Baseline: the bare commit of one row on the same disk.
            const auto c0 = std::chrono::steady_clock::now();
            BareCommit(f->db(), t);
            const auto c1 = std::chrono::steady_clock::now();
            store.push_back(Ms(s0, s1));
            commit.push_back(Ms(c0, c1));
            ++SlowDisk.runners;
            SlowDisk.drainSyncs += syncs1 - syncs0;
            SlowDisk.storeSyncs += syncs2 - syncs1;
        }
        double total = 0;
        for (double v : impulses)
            total += v;
        for (double v : store)
            total += v;
        state.SetIterationTime(total / 1000.0);
        Samples[Key("slow_impulse", field)].push_back(impulses);
        Samples[Key("slow_store", field)].push_back(store);
        Samples[Key("slow_commit", field)].push_back(commit);
        state.counters["impulse_p99_ms"] = Percentile(impulses, 0.99);
        state.counters["store_p99_ms"] = Percentile(store, 0.99);
    }
}

// A race on a medium whose every sync takes 300 ms (TORVANA_BENCH_SLOW_SYNC_MS), a slow stick or
// share: one runner starts every 40 s, passes the split 25 s later and finishes 55 s after his
// start, one impulse in a second at most. Each second with an impulse the window drains it from
// the pseudo-terminal and runs its store tick; that is the window's block for the impulse.
struct {
    int impulses = 0, withoutRun = 0, blocksOverASecond = 0, blocksOverAFifth = 0, syncsWithoutRun = 0;
    double delayMs = 0, raceMs = 0, frozenMs = 0, floorMs = 0;
} SlowRace;

std::chrono::microseconds SlowRaceSync()
{
    const int ms = BenchSmoke() ? 1 : qEnvironmentVariableIntValue("TORVANA_BENCH_SLOW_SYNC_MS");
    return std::chrono::milliseconds(ms > 0 ? ms : 300);
}

void BM_SlowMediumRace(benchmark::State &state)
{
    const int runners = int(state.range(0));
    TSlowFrame rig(runners);
    if (!rig.disk.isValid()) {
        state.SkipWithError("the slow disk does not register");
        return;
    }
    rig.Start(SlowRaceSync());
    SlowRace.delayMs = double(SlowRaceSync().count()) / 1000.0;
    TSlowSyncVfs &disk = rig.disk;
    auto &f = rig.f;
    PtyFixture &pty = rig.pty;
    TFrameZeitOnline *frame = rig.frame.get();
    const TZeitOnlineCapture &c = frame->Capture();
    struct Impuls {
        int second;
        char channel;
        int nr;
    };
    std::vector<Impuls> race;
    for (int i = 0; i < runners; ++i)
        for (const auto &[offset, channel] : {std::pair{0, 'S'}, std::pair{25, '1'}, std::pair{55, 'Z'}})
            race.push_back({40 * i + offset, channel, i + 1});
    std::sort(race.begin(), race.end(), [](const Impuls &a, const Impuls &b) { return a.second < b.second; });
    const auto arrived = [&c](const Impuls &m) {
        const TLaeufer *r = c.FindRunner(m.nr);
        return m.channel == 'S' ? r != nullptr : m.channel == '1' ? r && r->Zwischen1 != 0 : r && r->Ziel != 0;
    };

    for (auto _ : state) {
        std::vector<double> free, finish, floor;
        for (const Impuls &m : race) {
            const int s = 36000 + m.second;
            pty.write(TestLine(m.channel, m.nr, s / 3600, s / 60 % 60, s % 60));
            const int syncs0 = disk.mainSyncs();
            double block = 0;
            QElapsedTimer limit;
            limit.start();
            while (!arrived(m) && limit.elapsed() < 5000) {
                const auto a = std::chrono::steady_clock::now();
                frame->DrainTick();
                block += Ms(a, std::chrono::steady_clock::now());
                if (!arrived(m))
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // The timer's store tick, as the window runs it; the drain ticks end its commit.
            const auto t0 = std::chrono::steady_clock::now();
            frame->StoreTickImTakt();
            block += Ms(t0, std::chrono::steady_clock::now());
            limit.restart();
            while (c.CommitLaeuft() && limit.elapsed() < 10000) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                const auto a = std::chrono::steady_clock::now();
                frame->DrainTick();
                block += Ms(a, std::chrono::steady_clock::now());
            }
            if (!arrived(m) && m.channel != 'Z') {
                state.SkipWithError("an impulse was not applied");
                return;
            }
            ++SlowRace.impulses;
            SlowRace.frozenMs += block;
            SlowRace.blocksOverASecond += block > 1000 ? 1 : 0;
            SlowRace.blocksOverAFifth += block > 200 ? 1 : 0;
            if (m.channel == 'Z') {
                finish.push_back(block);
                // Floor: the stored run's own synced commit, the one wait a run must have.
                const auto c0 = std::chrono::steady_clock::now();
                BareCommit(f->db(), sec(m.second));
                const double bare = Ms(c0, std::chrono::steady_clock::now());
                floor.push_back(bare);
                SlowRace.floorMs += bare;
            } else {
                free.push_back(block);
                ++SlowRace.withoutRun;
                SlowRace.syncsWithoutRun += disk.mainSyncs() - syncs0;
            }
        }
        if (c.Runners().size() != 0) {
            state.SkipWithError("a finish was not stored");
            return;
        }
        SlowRace.raceMs += 1000.0 * (race.back().second + 1);
        double total = 0;
        for (double v : free)
            total += v;
        for (double v : finish)
            total += v;
        state.SetIterationTime(total / 1000.0);
        Samples[Key("race_free", kFieldSizes.front())].push_back(free);
        Samples[Key("race_finish", kFieldSizes.front())].push_back(finish);
        Samples[Key("race_floor", kFieldSizes.front())].push_back(floor);
        state.counters["free_max_ms"] = Percentile(free, 1.0);
    }
}

void FieldSizes(benchmark::internal::Benchmark *b)
{
    for (int n : kFieldSizes)
        b->Arg(n);
}

BENCHMARK(BM_Ticks)->Apply(FieldSizes)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickAfterReconnection)->Apply(FieldSizes)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinishOnPtyToFile)->Apply(FieldSizes)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinishOnPtyToFileBoden)->Apply(FieldSizes)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SlowDisk)->Arg(kFieldSizes.front())->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SlowMediumRace)->Arg(BenchSize(30, 3))->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const struct {
        const char *key, *what, *target;
    } figures[] = {
        {"drain", "drain tick (start + split applied, top rows drawn)", "p99 under 20 ms"},
        {"store", "store tick (one finish stored)", "p99 under 20 ms"},
        {"store_floor", "  its floor: the same rows written through the C API", "none"},
        {"commit", "baseline: bare commit of one row on the same file", "none, the disk's own"},
        {"reconnect", "store tick after a reconnection (30 finishes at once)", "near the bare commit"},
        {"e2e", "finish on the pty to its row in the file", "p99 under 1200 ms"},
        {"e2e_floor", "  its floor: a bare reader, its consumer writing the row", "none"},
        {"ranked", "finish on the pty to its row in the frame's ranking",
         "none; the file's and one frame tick of 200 ms"},
        {"ranked_floor", "  its floor: the same, then the ranking read and sorted", "none"},
        {"slow_impulse", "slow disk: drain tick applying one impulse from the pty (start, split, finish)",
         "far below the bare commit"},
        {"slow_store", "slow disk: store tick (one finish stored, the course written with it)", "near the bare commit"},
        {"slow_commit", "slow disk: bare commit of one row on the same disk", "none, the disk's own"},
        {"race_free", "slow medium race: the window's block for a start or a split (drain and its tick)",
         "max under 200 ms"},
        {"race_finish", "slow medium race: the window's block for a finish (its run stored beside it)",
         "max under 200 ms, far below its floor"},
        {"race_floor", "  its floor: the bare synced commit of one row on the same medium", "none, the medium's own"},
    };
    const auto all = [](const std::string &key) {
        std::vector<double> v;
        for (const auto &r : Samples[key])
            v.insert(v.end(), r.begin(), r.end());
        return v;
    };
    for (const int field : kFieldSizes) {
        std::printf("\nOnline capture, field of %d, %d runners on course:\n", field, kOnCourse);
        for (const auto &fig : figures) {
            const auto &runs = Samples[Key(fig.key, field)];
            if (runs.empty())
                continue;
            for (size_t r = 0; runs.size() > 1 && r < runs.size(); ++r) {
                const auto &v = runs[r];
                std::printf("  %s, repetition %zu: %zu samples, p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", fig.what,
                            r + 1, v.size(), Percentile(v, 0.50), Percentile(v, 0.99), Percentile(v, 1.0));
            }
            const std::vector<double> v = all(Key(fig.key, field));
            std::printf("  %s, all %zu repetitions: p50 %.2f ms, p99 %.2f ms, max %.2f ms (target: %s)\n", fig.what,
                        runs.size(), Percentile(v, 0.50), Percentile(v, 0.99), Percentile(v, 1.0), fig.target);
        }
        if (SlowDisk.runners > 0 && field == kFieldSizes.front())
            std::printf("  slow disk, each sync %.1f ms: %.2f synced commits per runner in the drain ticks, %.2f "
                        "in the store ticks\n",
                        SlowDisk.delayMs, double(SlowDisk.drainSyncs) / SlowDisk.runners,
                        double(SlowDisk.storeSyncs) / SlowDisk.runners);
        if (SlowRace.impulses > 0 && field == kFieldSizes.front() && SlowRace.raceMs > 0)
            std::printf("  slow medium race, each sync %.0f ms: %d impulses, %.2f main-file syncs per start or "
                        "split, %d blocks over a second, %d over 0.2 s; window frozen %.1f %% of the race (floor "
                        "%.1f %%)\n",
                        SlowRace.delayMs, SlowRace.impulses,
                        double(SlowRace.syncsWithoutRun) / std::max(1, SlowRace.withoutRun), SlowRace.blocksOverASecond,
                        SlowRace.blocksOverAFifth, 100.0 * SlowRace.frozenMs / SlowRace.raceMs,
                        100.0 * SlowRace.floorMs / SlowRace.raceMs);
        std::printf("Against the floors of the same run, all repetitions:\n");
        for (const auto &[key, floor, what] :
             {std::tuple{"store", "store_floor", "store tick"},
              std::tuple{"e2e", "e2e_floor", "finish on the pty to the file"},
              std::tuple{"ranked", "ranked_floor", "finish on the pty to the ranking"}}) {
            const std::vector<double> a = all(Key(key, field)), b = all(Key(floor, field));
            const double b50 = Percentile(b, 0.50), b99 = Percentile(b, 0.99);
            if (b50 > 0 && b99 > 0)
                std::printf("  %-36s p50 %.2f times the floor's, p99 %.2f times\n", what, Percentile(a, 0.50) / b50,
                            Percentile(a, 0.99) / b99);
        }
    }
    benchmark::Shutdown();
    return 0;
}
