// The participant list of the entry frame: 2,000 and 32,000 participants of a competition file
// loaded into the list model, in entry order and sorted by name (what F9 and the name search do).
// Its floor, in the same run: the program's own SELECT, with the same order, read through the
// SQLite C API into plain rows, checked to be the list's rows before it is measured. Goal: each
// load within 2 times its floor.
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "platform/SqliteCollation.h"
#include "registration/TeilnehmerDaten.h"
#include "registration/TeilnehmerModel.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Members are destroyed in reverse order, so the database object goes before the temporary
// directory that holds its file. Swapping the two declarations would remove the directory under an
// open database.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<TScopedDatabase> db;
    explicit Fixture(int rows)
    {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("bench.db"));
        CreateBwbTemplate(path, 2);
        db = std::make_unique<TScopedDatabase>(path, false);
        static const char *const stems[] = {"Müller", "MEIER",   "Öztürk", "Zangerl", "Abele",  "Ärmel",  "SCHNEIDER",
                                            "Hofer",  "Überall", "Strauß", "Gruber",  "Wagner", "Ostler", "Huber"};
        static const char *const first[] = {"Anna", "Jörg", "Lena", "Paul", "Sophie", "Lukas", "Emil", "Zoë"};
        // The fixed seed gives the same rows in each run, so timings stay comparable. An added or
        // removed draw in the loop below shifts the values that follow it.
        QRandomGenerator rng(3000);
        const QSqlDatabase d = db->db();
        DbExec(d,
               QStringLiteral("INSERT INTO tblMannschaft (mname, sortpos) VALUES ('Team Nord', 1), ('Team Süd', 2)"));
        // One transaction around all the inserts; without it SQLite would commit each row by
        // itself, and building 32,000 rows would take far longer.
        TDbTransaction tx(d);
        QSqlQuery q(d);
        q.prepare(
            QStringLiteral("INSERT INTO tblTeilnehmer (id, code, sex, nachname, vorname, verein, nation, jahrgang, "
                           "mannschaft, dhaktiv, gsaktiv, slaktiv, startnrgs, pktegs, pktesl) "
                           "VALUES (?, ?, ?, ?, ?, ?, 'BY', ?, ?, 1, 1, 1, ?, ?, ?)"));
        for (int id = 1; id <= rows; ++id) {
            // Values are bound by position: the eleven calls must keep the order of the question
            // marks in the INSERT, whose constants ('BY' and the three 1s) take no value.
            q.addBindValue(id);
            q.addBindValue(QString::number(10000000 + id));
            q.addBindValue(rng.bounded(2) ? QStringLiteral("M") : QStringLiteral("W"));
            // 14 stems times 400 numbers give at most 5,600 surnames, so at 32,000 rows many
            // repeat and the sort by name has to go on to the first name and the id.
            q.addBindValue(QString::fromUtf8(stems[rng.bounded(int(std::size(stems)))]).toUpper()
                           + QString::number(rng.bounded(400)));
            q.addBindValue(QString::fromUtf8(first[rng.bounded(int(std::size(first)))]));
            q.addBindValue(QStringLiteral("SC Musterdorf %1").arg(rng.bounded(80)));
            q.addBindValue(1960 + int(rng.bounded(55)));
            q.addBindValue(1 + int(rng.bounded(2)));
            q.addBindValue(id);
            // Two decimals, from 0.00 to 199.99: a draw of 12345 becomes 123.45.
            q.addBindValue(rng.bounded(20000) / 100.0);
            q.addBindValue(rng.bounded(20000) / 100.0);
            DbExec(q);
        }
        tx.Commit();
    }
};

Fixture &F(int rows)
{
    // The first request for a size finds an empty entry and builds the database; later ones reuse
    // it, so both benchmarks read the same rows. The entries stay until main clears them.
    auto &f = BenchFixtures<Fixture>()[rows];
    if (!f)
        f = std::make_unique<Fixture>(rows);
    return *f;
}

QString Reihenfolge(bool byEntry)
{
    // The id at the end makes the order by name unambiguous. Without it, participants of equal
    // name could come in either order and the row by row comparison in WieDieListe could fail.
    return byEntry ? QStringLiteral("ORDER BY t.id") : QStringLiteral("ORDER BY t.nachname, t.vorname, t.id");
}

void BM_LoadList(benchmark::State &state, bool byEntry)
{
    const int rows = int(state.range(0));
    // Fetched ahead of the loop, so that building the database is not timed.
    const QSqlDatabase db = F(rows).db->db();
    TTeilnehmerListModel model;
    for (auto _ : state) {
        model.Load(db, 2, byEntry, TZweiteSpalte::Verein);
        benchmark::DoNotOptimize(model.rowCount());
    }
    if (model.rowCount() != rows)
        state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * rows);
}

// The floor's row: every column the list reads.
struct BodenZeile {
    int id = 0, zugewiesen = 0, jahrgang = 0, klasse = 0, mannschaft = 0, startnr = 0;
    std::string code, sex, nachname, vorname, verein, nation, strasse, plz, ort, mname;
    double punkte[DisziplinCount] = {}, pktesc = 0;
    int aktiv[DisziplinCount] = {};
};

// The floor: the same query stepped through the C API into plain rows.
bool BodenLesen(sqlite3 *h, const QByteArray &sql, std::vector<BodenZeile> &zeilen)
{
    // Clearing keeps the vector's capacity, so repeated reads into the same vector do not pay for
    // its growth again.
    zeilen.clear();
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &s, nullptr) != SQLITE_OK)
        return false;
    // NULL becomes an empty string. The text is fetched before its byte count, since the fetch may
    // convert the value and the count must be that of the converted text.
    const auto text = [s](int c) {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(s, c));
        return t ? std::string(t, size_t(sqlite3_column_bytes(s, c))) : std::string();
    };
    while (sqlite3_step(s) == SQLITE_ROW) {
        BodenZeile z;
        // A running column index, so the reads must follow the SELECT's column order exactly. The
        // points start at column 11, the active flags at 11 + DisziplinCount and the street at 11
        // + 2 * DisziplinCount.
        int i = 0;
        z.id = sqlite3_column_int(s, i++);
        z.zugewiesen = sqlite3_column_int(s, i++);
        z.code = text(i++);
        z.sex = text(i++);
        z.nachname = text(i++);
        z.vorname = text(i++);
        z.verein = text(i++);
        z.nation = text(i++);
        z.jahrgang = sqlite3_column_int(s, i++);
        z.klasse = sqlite3_column_int(s, i++);
        z.mannschaft = sqlite3_column_int(s, i++);
        for (double &p : z.punkte)
            p = sqlite3_column_double(s, i++);
        for (int &a : z.aktiv)
            a = sqlite3_column_int(s, i++);
        z.strasse = text(i++);
        z.plz = text(i++);
        z.ort = text(i++);
        z.pktesc = sqlite3_column_double(s, i++);
        z.mname = text(i++);
        z.startnr = sqlite3_column_int(s, i++);
        zeilen.push_back(std::move(z));
    }
    // The loop above ends on an error just as it does after the last row; sqlite3_finalize then
    // returns that step's error, so a read cut short gives false.
    return sqlite3_finalize(s) == SQLITE_OK;
}

// The floor's rows are the list's, in its order.
bool WieDieListe(const std::vector<BodenZeile> &zeilen, const TTeilnehmerListModel &model)
{
    if (zeilen.size() != size_t(model.rowCount()))
        return false;
    // The floor keeps UTF-8 bytes and the model QStrings, so one side is converted. An empty text
    // equals a null QString, so a NULL column does not count as a difference.
    const auto gleich = [](const std::string &a, const QString &b) { return QString::fromStdString(a) == b; };
    for (size_t i = 0; i < zeilen.size(); ++i) {
        const BodenZeile &z = zeilen[i];
        const TTeilnehmerZeile &m = model.Zeile(int(i));
        if (z.id != m.daten.id || z.startnr != m.daten.startnr || z.jahrgang != m.daten.jahrgang
            || z.mannschaft != m.daten.mannschaft || z.punkte[2] != m.daten.punkte[2] || !gleich(z.code, m.daten.code)
            || !gleich(z.nachname, m.daten.nachname) || !gleich(z.vorname, m.daten.vorname)
            || !gleich(z.verein, m.daten.verein) || !gleich(z.mname, m.mname))
            return false;
    }
    return true;
}

void BM_Boden(benchmark::State &state, bool byEntry)
{
    const int rows = int(state.range(0));
    const QSqlDatabase db = F(rows).db->db();
    sqlite3 *h = SqliteCollation::Handle(db);
    const QByteArray sql = TeilnehmerAbfrage(2, Reihenfolge(byEntry)).toUtf8();
    std::vector<BodenZeile> zeilen;
    TTeilnehmerListModel model;
    model.Load(db, 2, byEntry, TZweiteSpalte::Verein);
    // The read comes first because it fills the rows for the other two checks. The comparison with
    // the expected count is needed too: two empty lists would agree with each other.
    if (!BodenLesen(h, sql, zeilen) || zeilen.size() != size_t(rows) || !WieDieListe(zeilen, model)) {
        state.SkipWithError("the floor's rows differ from the list's");
        return;
    }
    // The vector filled by the check is reused, so even the first timed read finds its capacity in
    // place.
    for (auto _ : state) {
        BodenLesen(h, sql, zeilen);
        benchmark::DoNotOptimize(zeilen.data());
    }
}

BENCHMARK_CAPTURE(BM_Boden, entry_order, true)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadList, entry_order, true)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Boden, by_name, false)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadList, by_name, false)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // As the program starts: the heap tuned before anything is allocated.
    Allocator::Tune();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nAgainst the floor of the same run:\n");
    for (const char *order : {"entry_order", "by_name"})
        for (int n : {BenchSize(kBenchKlein, 40), BenchSize(kBenchGross, 40)}) {
            // Rebuilds the tail of the registered benchmark name, such as "/entry_order/2000"
            // after "BM_LoadList"; it must match the capture names above, or the lookup misses the
            // result.
            const std::string arg = std::string("/") + order + "/" + std::to_string(n);
            const std::string what = std::string("participant list, ") + order + ", " + std::to_string(n);
            PrintAgainstFloor(what.c_str(), MsOf(reporter, "BM_LoadList" + arg), MsOf(reporter, "BM_Boden" + arg), 2.0);
            // Leaves only the loop over sizes: a smoke run still prints both orders, with one size
            // each.
            if (BenchSmoke())
                break;
        }
    benchmark::Shutdown();
    // Done while the QCoreApplication still exists, so that the database connections do not
    // outlive it.
    BenchFixtures<Fixture>().clear();
    return 0;
}
