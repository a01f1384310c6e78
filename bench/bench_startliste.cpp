// The start lists of a giant slalom at 2,000 and 32,000 participants. Run 2 with the run-1
// times, read and ordered with the best 30 of each category reversed (BM_SecondRun); its floor,
// in the same run: the program's columns and the run-1 times read through the SQLite C API into
// plain rows, the failures dropped, std::sort by category, time and start number, the first 30 of
// each category reversed, ties on the border with them (BM_Boden). Run 1 as the print command
// builds it: the marks of an earlier qualification limit looked for in one transaction, then
// everyone by category and drawn start number (BM_FirstRun); its floor the same look-up and read
// through the C API and std::sort (BM_BodenErster). Each floor's list is checked to be the
// program's before it is measured. Goal: each list within 2 times its floor. And each run's list
// as the print command makes it, read, built, laid out and written to PDF (BM_StartlistePdf1/2),
// beside a floor doing the same: the floor's list, its texts placed by hand and drawn by a plain
// QPdfWriter loop (bench/PdfBoden.h), checked to be the list's pages. Goal: within 1.2 times.
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/TimeUtils.h"
#include "platform/Jpeg.h"
#include "platform/SqliteCollation.h"
#include "results/output/PrintStartliste.h"
#include "timing/Startliste.h"

#include "BenchSqlite.h"
#include "BenchSupport.h"
#include "PdfBoden.h"

#include <QGuiApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr int kUmkehrung = 30;

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<TDM1> dm;
    std::unique_ptr<TBewerb> bewerb;
    Rpt::ReportProject project;
    explicit Fixture(int rows)
    {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("bench.db"));
        CreateBwbTemplate(path, 2);
        dm = std::make_unique<TDM1>();
        DM1 = dm.get();
        dm->OpenBewerb(path);
        bewerb = std::make_unique<TBewerb>(false, quint8(2));
        TBewerb &b = *bewerb;
        b.datei = path;
        b.ort = QStringLiteral("Musterdorf");
        b.nation = QStringLiteral("GER");
        b.code_aktiv = b.verein_aktiv = b.nation_aktiv = b.jahrgang_aktiv = b.punktewertung = true;
        TDisziplin &dz = b.disziplin[2];
        dz.aktiv = true;
        dz.durchgaenge = 2;
        dz.bewerbsbezeichnung = QStringLiteral("Bezirkscup Riesentorlauf");
        dz.datum_startliste = DateToDateTime(QDate(2026, 12, 14));
        dz.SetListenkopfItem(3, QStringLiteral("K.Leiter"));
        dz.SetListenkopfItem(LkDisziplinName, QStringLiteral("Riesentorlauf"));
        b.neu = false;
        Bewerb = bewerb.get();
        CurrentDiscipline = 2;
        b.WriteData(CurrentBefehlsKontext()); // the print reads the competition back
        QRandomGenerator rng(2000);
        // The draw's start numbers, in no relation to the ids.
        std::vector<int> startnr(static_cast<size_t>(rows));
        std::iota(startnr.begin(), startnr.end(), 1);
        QRandomGenerator draw(50);
        std::shuffle(startnr.begin(), startnr.end(), draw);
        const QSqlDatabase d = dm->cxnBewerb();
        TDbTransaction tx(d);
        TDbStatement q(d,
                       QStringLiteral("INSERT INTO tblTeilnehmer (id, code, sex, nachname, vorname, verein, nation, "
                                      "jahrgang, gsaktiv, startnrgs, pktegs) VALUES (?, ?, ?, ?, 'Anna', ?, 'AUT', ?, "
                                      "1, ?, ?)"));
        TDbStatement z(d,
                       QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) "
                                      "VALUES (?, 2, 1, ?, ?)"));
        for (int id = 1; id <= rows; ++id) {
            q.Run({id, QString::number(50000000 + id), rng.bounded(2) ? QStringLiteral("M") : QStringLiteral("W"),
                   QStringLiteral("Huber%1").arg(id), QStringLiteral("SC Musterdorf %1").arg(rng.bounded(80)),
                   1970 + int(rng.bounded(40)), startnr[size_t(id - 1)], rng.bounded(20000) / 100.0});
            const bool out = rng.bounded(10) == 0;
            z.Run({id, out ? 2 : 0, out ? QVariant() : QVariant((60.0 + rng.bounded(3000) / 100.0) / 86400.0)});
        }
        tx.Commit();
        project.setProjectFile(QStringLiteral(TORVANA_RESOURCES "/Torvana.rav"));
        project.system()->output.destination = Rpt::Destination::File;
        project.system()->output.format = Rpt::FileFormat::Pdf;
        project.system()->output.fileName = QDir(dir.path()).filePath(QStringLiteral("startliste.pdf"));
    }
    QSqlDatabase db() const { return dm->cxnBewerb(); }
};

// One competition at a time is the open one.
Fixture &F(int rows)
{
    auto &f = BenchFixtures<Fixture>()[rows];
    if (!f)
        f = std::make_unique<Fixture>(rows);
    DM1 = f->dm.get();
    Bewerb = f->bewerb.get();
    CurrentDiscipline = 2;
    return *f;
}

TStartlisteParameter Parameter(int durchgang = 2)
{
    TStartlisteParameter p;
    p.gruppierung = TGruppierung::Kategorie;
    p.durchgang = durchgang;
    p.umkehrung = kUmkehrung;
    p.typ = 2;
    p.disziplin = 2;
    p.durchgaenge = 2;
    // Run 1 as printed: the build looks for the marks of an earlier limit.
    p.options.StartlistePrintMode = durchgang == 1;
    return p;
}

void BM_SecondRun(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const QSqlDatabase db = F(rows).db();
    const TStartlisteParameter p = Parameter();
    size_t n = 0;
    for (auto _ : state) {
        auto list = BuildStartliste(db, p);
        n = list->size();
        benchmark::DoNotOptimize(list);
    }
    if (n == 0 || n >= size_t(rows))
        state.SkipWithError("wrong list size");
    state.counters["rows"] = double(n);
}

void BM_FirstRun(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const QSqlDatabase db = F(rows).db();
    const TStartlisteParameter p = Parameter(1);
    size_t n = 0;
    for (auto _ : state) {
        auto list = BuildStartliste(db, p);
        n = list->size();
        benchmark::DoNotOptimize(list);
    }
    if (n != size_t(rows))
        state.SkipWithError("wrong list size");
}

// --- the floor --------------------------------------------------------------------------------

struct BodenZeile {
    int startnr = 0, id = 0, sstartnr = 0, jahrgang = 0;
    std::string code, nachname, vorname, sex, nation, verein, grp;
    double punkte = 0, gsort = 0;
    bool hatLauf = false;
    int ergcode = -1;
    long long zeit = 0; // hundred-thousandths of a second
    double netto = 0;   // days, as stored
};

struct BodenFeld {
    std::vector<BodenZeile> zeilen;
    std::vector<int> index; // by id
};

BodenFeld BodenTeilnehmer(sqlite3 *h)
{
    BodenFeld f;
    std::vector<BodenZeile> &zeilen = f.zeilen;
    std::vector<int> &index = f.index;
    {
        BenchStmt q(
            h,
            "SELECT t.startnrgs, t.id, t.code, t.nachname, t.vorname, t.sex, t.nation, t.sstartnrgs, "
            "t.verein, t.jahrgang, t.pktegs, CASE WHEN kg.kat IS NULL THEN 'unbek.' ELSE kg.kname END, kg.sortpos "
            "FROM tblTeilnehmer AS t LEFT OUTER JOIN tblMannschaft AS m ON t.mannschaft = m.id "
            "LEFT OUTER JOIN tblKategorie AS kg ON t.sex = kg.kat WHERE t.gsaktiv");
        while (sqlite3_step(q.s) == SQLITE_ROW) {
            BodenZeile z;
            z.startnr = sqlite3_column_int(q.s, 0);
            z.id = sqlite3_column_int(q.s, 1);
            z.code = q.Text(2);
            z.nachname = q.Text(3);
            z.vorname = q.Text(4);
            z.sex = q.Text(5);
            z.nation = q.Text(6);
            z.sstartnr = sqlite3_column_int(q.s, 7);
            z.verein = q.Text(8);
            z.jahrgang = sqlite3_column_int(q.s, 9);
            z.punkte = sqlite3_column_double(q.s, 10);
            z.grp = q.Text(11);
            z.gsort = sqlite3_column_double(q.s, 12);
            if (z.id >= 0 && size_t(z.id) >= index.size())
                index.resize(size_t(z.id) + 1, -1);
            if (z.id >= 0)
                index[size_t(z.id)] = int(zeilen.size());
            zeilen.push_back(std::move(z));
        }
    }
    return f;
}

std::vector<BodenZeile> BodenStartliste(sqlite3 *h)
{
    BodenFeld f = BodenTeilnehmer(h);
    std::vector<BodenZeile> &zeilen = f.zeilen;
    const std::vector<int> &index = f.index;
    {
        BenchStmt q(h, "SELECT teilnehmer, ergcode, netto FROM tblZeit WHERE disziplin = 2 AND durchgang = 1");
        while (sqlite3_step(q.s) == SQLITE_ROW) {
            const int id = sqlite3_column_int(q.s, 0);
            if (id < 0 || size_t(id) >= index.size() || index[size_t(id)] < 0)
                continue;
            BodenZeile &z = zeilen[size_t(index[size_t(id)])];
            z.hatLauf = true;
            z.ergcode = sqlite3_column_int(q.s, 1);
            z.netto = sqlite3_column_double(q.s, 2);
            z.zeit = std::llround(z.netto * 86400.0 * 1e5);
        }
    }
    // Only those who finished run 1 start in run 2.
    zeilen.erase(std::remove_if(zeilen.begin(), zeilen.end(), [](const BodenZeile &z) { return z.ergcode != 0; }),
                 zeilen.end());
    std::vector<unsigned> folge(zeilen.size());
    for (unsigned i = 0; i < folge.size(); ++i)
        folge[i] = i;
    std::sort(folge.begin(), folge.end(), [&zeilen](unsigned l, unsigned r) {
        const BodenZeile &a = zeilen[l], &b = zeilen[r];
        return std::tuple(a.gsort, a.zeit, -a.startnr, a.id) < std::tuple(b.gsort, b.zeit, -b.startnr, b.id);
    });
    // The first 30 of every category start in reverse.
    for (size_t s = 0; s < folge.size();) {
        size_t e = s;
        while (e < folge.size() && zeilen[folge[e]].gsort == zeilen[folge[s]].gsort)
            ++e;
        // A tie on the border goes with the reversed.
        size_t r = std::min(e, s + kUmkehrung);
        while (r < e && zeilen[folge[r]].zeit == zeilen[folge[r - 1]].zeit)
            ++r;
        std::reverse(folge.begin() + long(s), folge.begin() + long(r));
        s = e;
    }
    std::vector<BodenZeile> liste;
    liste.reserve(folge.size());
    for (unsigned i : folge)
        liste.push_back(std::move(zeilen[i]));
    return liste;
}

// Run 1 as printed: the marks an earlier limit left in this run, looked for in one transaction
// (there are none to take back), then everyone by category and start number.
std::vector<BodenZeile> BodenErsterLauf(sqlite3 *h)
{
    BenchSqlExec(h, "BEGIN");
    {
        BenchStmt q(h,
                    "SELECT t.id, t.startnrgs, z.start, z.zwischen1, z.zwischen2, z.ziel FROM tblTeilnehmer AS t "
                    "INNER JOIN tblZeit AS z ON t.id = z.teilnehmer WHERE z.disziplin=? AND z.durchgang=? AND "
                    "z.ergcode=? AND z.disqualtext=? AND t.gsaktiv");
        sqlite3_bind_int(q.s, 1, 2);
        sqlite3_bind_int(q.s, 2, 1);
        sqlite3_bind_int(q.s, 3, 4);
        sqlite3_bind_text(q.s, 4, "Qualifikationslimit", -1, SQLITE_STATIC);
        std::vector<int> marken;
        while (sqlite3_step(q.s) == SQLITE_ROW)
            marken.push_back(sqlite3_column_int(q.s, 0));
        if (!marken.empty())
            throw EDatabaseError(QStringLiteral("the floor takes back no marks"));
    }
    BenchSqlExec(h, "COMMIT");
    std::vector<BodenZeile> zeilen = BodenTeilnehmer(h).zeilen;
    std::vector<unsigned> folge(zeilen.size());
    for (unsigned i = 0; i < folge.size(); ++i)
        folge[i] = i;
    std::sort(folge.begin(), folge.end(), [&zeilen](unsigned l, unsigned r) {
        const BodenZeile &a = zeilen[l], &b = zeilen[r];
        return std::tuple(a.gsort, a.startnr, a.id) < std::tuple(b.gsort, b.startnr, b.id);
    });
    std::vector<BodenZeile> liste;
    liste.reserve(folge.size());
    for (unsigned i : folge)
        liste.push_back(std::move(zeilen[i]));
    return liste;
}

// The floor's list holds the program's entries in the program's order, with their numbers and groups.
bool WieDasProgramm(const TStartlisteList &list, const std::vector<BodenZeile> &liste)
{
    if (list.empty() || list.size() != liste.size())
        return false;
    for (size_t i = 0; i < liste.size(); ++i)
        if (list[i].id != liste[i].id || list[i].startnr != liste[i].startnr
            || list[i].grp.toStdString() != liste[i].grp)
            return false;
    return true;
}

template<std::vector<BodenZeile> (*Boden)(sqlite3 *)>
void BodenLauf(benchmark::State &state, int durchgang)
{
    const int rows = int(state.range(0));
    sqlite3 *h = SqliteCollation::Handle(F(rows).db());
    if (!WieDasProgramm(*BuildStartliste(F(rows).db(), Parameter(durchgang)), Boden(h))) {
        state.SkipWithError("the floor's list differs from the program's");
        return;
    }
    for (auto _ : state) {
        std::vector<BodenZeile> liste = Boden(h);
        benchmark::DoNotOptimize(liste.data());
    }
}

void BM_Boden(benchmark::State &state) { BodenLauf<BodenStartliste>(state, 2); }
void BM_BodenErster(benchmark::State &state) { BodenLauf<BodenErsterLauf>(state, 1); }

// --- the printed start lists ------------------------------------------------------------------
// The command as the office starts it: the list built, its rows and header laid out, the PDF
// written (BM_StartlistePdf). Its floor: the floor's list above, each row's texts formatted
// from it, placed by hand (PdfBoden::Platzieren) and drawn by a plain QPainter loop.

void BM_StartlistePdf(benchmark::State &state, int durchgang)
{
    Fixture &f = F(int(state.range(0)));
    for (auto _ : state)
        if (!PrintStartliste(CurrentBefehlsKontext(), Parameter(durchgang), f.project))
            state.SkipWithError("nothing printed");
}

struct StartZeile {
    QString grp, stn, code, name, jg, verein, nation, l1, l2, l3;
};

// The texts of a row as the list prints them.
std::vector<StartZeile> StartZeilen(const std::vector<BodenZeile> &liste, int durchgang)
{
    const TBefehlsKontext c = CurrentBefehlsKontext();
    const int dezimalen = ZeitDezimalen(2, c.settings->TimeDecimals);
    const TZeitGenauigkeit genauigkeit = ZeitGenauigkeit(*c.settings);
    const QString offen = QStringLiteral("______");
    std::vector<StartZeile> out;
    out.reserve(liste.size());
    for (size_t i = 0; i < liste.size(); ++i) {
        const BodenZeile &z = liste[i];
        const QString name = QString::fromStdString(z.nachname) + QLatin1Char(' ') + QString::fromStdString(z.vorname)
            + QLatin1Char(' ') + (z.sstartnr ? QStringLiteral("*%1*").arg(z.sstartnr) : QString());
        const QString jg =
            z.jahrgang == 0 ? QString() : QStringLiteral("%1").arg(z.jahrgang % 100, 2, 10, QLatin1Char('0'));
        const QString verein = z.verein.empty() ? QString(59, u'.') : QString::fromStdString(z.verein);
        if (durchgang == 1)
            out.push_back({QString::fromStdString(z.grp), QString::number(z.startnr),
                           z.code.empty() ? QString(18, u'.') : QString::fromStdString(z.code), name, jg, verein,
                           QString::fromStdString(z.nation),
                           QStringLiteral("%1").arg(z.punkte, 7, 'f', 2).replace(u'.', u','), QString(), offen});
        else
            out.push_back({QString::fromStdString(z.grp), QString::number(i + 1),
                           QString::number(z.startnr) + QStringLiteral("    "), name, jg, verein,
                           QString::fromStdString(z.nation), FormatZeit(z.netto, genauigkeit, 0, 0, dezimalen), offen,
                           offen});
    }
    return out;
}

std::vector<PdfBoden::Spalte<StartZeile>> StartSpalten(const PdfBoden::Rahmen &r, int durchgang)
{
    const quint32 links = Rpt::PageItem::AlignLeft, rechts = Rpt::PageItem::AlignRight, clip = Rpt::PageItem::Clip;
    const int n = r.normal;
    using Z = StartZeile;
    const bool erster = durchgang == 1;
    return {{0, 0.01, 0.4, 0.17, n, rechts, &Z::stn},
            {0.45, 0.01, erster ? 0.7 : 0.5, 0.17, n, (erster ? links : rechts) | clip, &Z::code},
            {1.2, 0.01, 2.0, 0.17, n, links | clip, &Z::name},
            {3.25, 0.01, 0.3, 0.17, n, links, &Z::jg},
            {3.6, 0.01, 1.55, 0.17, n, links | clip, &Z::verein},
            {5.2, 0.01, 0.4, 0.17, n, links, &Z::nation},
            {5.6, 0.01, 0.6, 0.17, n, rechts | (erster ? clip : 0), &Z::l1},
            {6.2, 0.01, 0.6, 0.17, n, rechts, &Z::l2},
            {6.8, 0.01, 0.57, 0.17, n, rechts, &Z::l3}};
}

// Title and the first page's list header (the fixture's one official keeps one row of it), the
// continued page's head, column heads, one row, and the page-break band before the first row.
constexpr PdfBoden::Baender kStartBaender{1.3 + 0.27, 0.26, 0.3, 0.19, 0.01};

template<std::vector<BodenZeile> (*Boden)(sqlite3 *)>
void StartlistePdfBoden(benchmark::State &state, int durchgang)
{
    Fixture &f = F(int(state.range(0)));
    const Rpt::PageStream liste = PdfBoden::ListenSeiten(
        *f.project.system(), [&] { return PrintStartliste(CurrentBefehlsKontext(), Parameter(durchgang), f.project); });
    if (liste.pageCount() == 0) {
        state.SkipWithError("the list printed nothing");
        return;
    }
    sqlite3 *h = SqliteCollation::Handle(f.db());
    const PdfBoden::Rahmen rahmen = PdfBoden::RahmenAus(liste, kStartBaender);
    const auto spalten = StartSpalten(rahmen, durchgang);
    const auto seiten = [&] {
        return PdfBoden::Platzieren(rahmen, kStartBaender, spalten, StartZeilen(Boden(h), durchgang), &StartZeile::grp,
                                    liste.title);
    };
    const std::string d = PdfBoden::Abweichung(seiten(), liste);
    if (!d.empty()) {
        state.SkipWithError(("the floor is not the list: " + d).c_str());
        return;
    }
    const QString file = QDir(f.dir.path()).filePath(QStringLiteral("boden.pdf"));
    for (auto _ : state) {
        const PdfBoden::Seiten s = seiten();
        PdfBoden::Pdf pdf(file, s.titel);
        PdfBoden::Zeichnen(s, pdf);
        if (!pdf.Ende())
            state.SkipWithError("the floor's PDF was not written");
    }
}

void BM_StartlistePdf1(benchmark::State &state) { BM_StartlistePdf(state, 1); }
void BM_StartlistePdf2(benchmark::State &state) { BM_StartlistePdf(state, 2); }
void BM_StartlistePdfBoden1(benchmark::State &state) { StartlistePdfBoden<BodenErsterLauf>(state, 1); }
void BM_StartlistePdfBoden2(benchmark::State &state) { StartlistePdfBoden<BodenStartliste>(state, 2); }

BENCHMARK(BM_Boden)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_SecondRun)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_BodenErster)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_FirstRun)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(5));
BENCHMARK(BM_StartlistePdfBoden1)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_StartlistePdf1)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_StartlistePdfBoden2)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_StartlistePdf2)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));

} // namespace

int main(int argc, char **argv)
{
    // As the program starts: the heap tuned before anything is allocated.
    Allocator::Tune();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The program always has its logo, and the list prints it.
    LogoImage = LoadJpeg(QStringLiteral(TORVANA_RESOURCES "/RKB_JPG.jpg"));
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nMedian of the repetitions, against the floor of the same run:\n");
    for (int n : {BenchSize(kBenchKlein, 40), BenchSize(kBenchGross, 40)}) {
        const std::string zahl = std::to_string(n);
        const std::string arg = std::string("/").append(zahl);
        const std::string erster = std::string("start list of run 1, ").append(zahl).append(" participants");
        const std::string zweiter = std::string("start list of run 2, ").append(zahl).append(" participants");
        PrintAgainstFloor(erster.c_str(), MsOf(reporter, "BM_FirstRun" + arg), MsOf(reporter, "BM_BodenErster" + arg),
                          2.0);
        PrintAgainstFloor(zweiter.c_str(), MsOf(reporter, "BM_SecondRun" + arg), MsOf(reporter, "BM_Boden" + arg), 2.0);
        const std::string druck1 = std::string("start list of run 1 to PDF, ").append(zahl).append(" participants");
        const std::string druck2 = std::string("start list of run 2 to PDF, ").append(zahl).append(" participants");
        PrintAgainstFloor(druck1.c_str(), MsOf(reporter, "BM_StartlistePdf1" + arg),
                          MsOf(reporter, "BM_StartlistePdfBoden1" + arg), 1.2);
        PrintAgainstFloor(druck2.c_str(), MsOf(reporter, "BM_StartlistePdf2" + arg),
                          MsOf(reporter, "BM_StartlistePdfBoden2" + arg), 1.2);
        if (BenchSmoke())
            break;
    }
    benchmark::Shutdown();
    BenchFixtures<Fixture>().clear();
    return 0;
}
