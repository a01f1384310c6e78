// The participant overview of a giant slalom in two runs, every field and class evaluation on:
// opening the window (the ranking run read from the competition file, the columns, the saved
// settings, the grid) at 2,000 and 32,000 participants; the model's sort by name alone at 2,000,
// 8,000, 16,000 and 32,000 (goal: at most 5 times the time per 4 times the rows) and at 3,000
// (goal: under 20 ms), once re-sorting the rows shown and once sorting rows that came anew, their
// texts folded afresh; re-sorting with the repaint by name, by club then name and by total at 3,000.
// Floors of the same run: for the opening the participants and runs read through the SQLite C API
// with the program's own query, totals summed, an order of the rows sorted with std::sort, and the
// rows shown in a plain dialog with a table view of the same columns, checked to hold the
// overview's rows before it is measured; for the sort by name the same rows' names sorted with
// std::sort and the collation's comparison. Each runs twice:
// with glibc's own heap thresholds and in a fresh process that tunes its heap at start.
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/Settings.h"
#include "platform/SqliteCollation.h"
#include "results/output/UebersichtForm.h"
#include "results/ranking/Rangliste.h"

#include "BenchSupport.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

struct Fixture {
    TempProgramDir prog;
    std::unique_ptr<TDM1> dm;
    std::unique_ptr<TBewerb> bewerb;
    int zeilen;

    explicit Fixture(int rows) : zeilen(rows)
    {
        QDir().mkpath(prog.file(QStringLiteral("DATA/RKB")));
        const QString file = prog.file(QStringLiteral("DATA/RKB/bench.db"));
        CreateBwbTemplate(file, 2);
        dm = std::make_unique<TDM1>();
        DM1 = dm.get();
        dm->OpenBewerb(file);
        bewerb = std::make_unique<TBewerb>(false, quint8(2));
        TBewerb &b = *bewerb;
        b.datei = file;
        b.code_aktiv = b.verein_aktiv = b.nation_aktiv = b.jahrgang_aktiv = true;
        b.klassenwertung = b.punktewertung = b.mannschaftswertung = true;
        b.disziplin[2].aktiv = true;
        b.disziplin[2].durchgaenge = 2;
        Bewerb = bewerb.get();
        CurrentDiscipline = 2;

        const QSqlDatabase db = dm->cxnBewerb();
        QRandomGenerator rng(3000);
        TDbTransaction tx(db);
        QSqlQuery q(db), z(db);
        q.prepare(QStringLiteral("INSERT INTO tblTeilnehmer (id, code, nachname, vorname, sex, jahrgang, verein, "
                                 "nation, gsaktiv, startnrgs, pktegs) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?)"));
        z.prepare(QStringLiteral("INSERT INTO tblZeit (teilnehmer, disziplin, durchgang, ergcode, netto) "
                                 "VALUES (?, 2, ?, ?, ?)"));
        const QStringList namen{"Huber", "Müller", "Gruber", "Öhler", "Wagner", "Bauer", "Schütz", "Egger"};
        for (int id = 1; id <= zeilen; ++id) {
            q.addBindValue(id);
            q.addBindValue(QString::number(500000 + id));
            q.addBindValue(namen[int(rng.bounded(namen.size()))] + QString::number(rng.bounded(400)));
            q.addBindValue(QStringLiteral("Vorname%1").arg(rng.bounded(50)));
            q.addBindValue(rng.bounded(2) ? QStringLiteral("M") : QStringLiteral("W"));
            q.addBindValue(1990 + int(rng.bounded(20)));
            q.addBindValue(QStringLiteral("SC Verein %1").arg(rng.bounded(120)));
            q.addBindValue(QStringLiteral("AUT"));
            q.addBindValue(id);
            q.addBindValue(rng.bounded(20000) / 100.0);
            DbExec(q);
            for (int run = 1; run <= 2; ++run) {
                // Some runners are still on the course in run 2.
                if (run == 2 && rng.bounded(10) == 0)
                    continue;
                z.addBindValue(id);
                z.addBindValue(run);
                z.addBindValue(rng.bounded(20) == 0 ? 2 : 0);
                z.addBindValue((60.0 + rng.bounded(3000) / 100.0) / 86400.0);
                DbExec(z);
            }
        }
        tx.Commit();
    }

    TUebersichtAufruf Aufruf() const
    {
        TUebersichtAufruf a;
        a.befehl = {bewerb.get(), dm.get(), 2, &Settings};
        a.iniFile = prog.file(QStringLiteral("Torvana.ini"));
        a.dataDir = prog.path();
        return a;
    }
};

// One competition at a time is the open one.
Fixture &F(int rows)
{
    auto &all = BenchFixtures<Fixture>();
    auto &f = all[rows];
    if (!f)
        f = std::make_unique<Fixture>(rows);
    DM1 = f->dm.get();
    Bewerb = f->bewerb.get();
    CurrentDiscipline = 2;
    return *f;
}

struct BodenZeile {
    int id = 0, startnr = 0, jahrgang = 0;
    std::string code, nachname, vorname, sex, verein, nation, klasse, team;
    double punkte = 0, rpunkte = 0, katsort = 0, total = 0;
    double netto[2] = {};
    int ergcode[2] = {-1, -1};
    int laeufe = 0;
    bool aus = false;
};

std::string Text(sqlite3_stmt *s, int c)
{
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(s, c));
    return t ? std::string(t, size_t(sqlite3_column_bytes(s, c))) : std::string();
}

// The floor's rows where they were read, and their order.
struct Boden {
    std::vector<BodenZeile> zeilen;
    std::vector<unsigned> reihenfolge;
};

// The floor of the ranking run: the program's participant query and the runs through the C API
// into plain rows, each total summed, the rows put in order (out of the race last, then by
// category and total) by sorting an order of them with std::sort.
Boden BodenLesen(const Fixture &f)
{
    sqlite3 *h = SqliteCollation::Handle(f.dm->cxnBewerb());
    Boden b;
    std::vector<BodenZeile> &rows = b.zeilen;
    std::vector<int> index;
    sqlite3_stmt *s = nullptr;
    const QByteArray sql = RanglisteTeilnehmerQuery(*f.bewerb, 2).toUtf8();
    sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
        BodenZeile z;
        z.id = sqlite3_column_int(s, 0);
        z.startnr = sqlite3_column_int(s, 1);
        z.code = Text(s, 2);
        z.nachname = Text(s, 3);
        z.vorname = Text(s, 4);
        z.sex = Text(s, 5);
        z.nation = Text(s, 6);
        z.verein = Text(s, 7);
        z.jahrgang = sqlite3_column_int(s, 8);
        z.punkte = sqlite3_column_double(s, 9);
        z.rpunkte = sqlite3_column_double(s, 10);
        z.klasse = Text(s, 12);
        z.katsort = sqlite3_column_double(s, 18);
        z.team = Text(s, 20);
        if (size_t(z.id) >= index.size())
            index.resize(size_t(z.id) + 1, -1);
        index[size_t(z.id)] = int(rows.size());
        rows.push_back(std::move(z));
    }
    sqlite3_finalize(s);
    sqlite3_prepare_v2(h,
                       "SELECT teilnehmer, durchgang, netto, ergcode FROM tblZeit WHERE disziplin = 2 AND "
                       "durchgang <= 2 ORDER BY teilnehmer, durchgang",
                       -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
        const int id = sqlite3_column_int(s, 0);
        const int lauf = sqlite3_column_int(s, 1);
        if (id < 0 || size_t(id) >= index.size() || index[size_t(id)] < 0 || lauf < 1 || lauf > 2)
            continue;
        BodenZeile &z = rows[size_t(index[size_t(id)])];
        ++z.laeufe;
        z.netto[lauf - 1] = sqlite3_column_double(s, 2);
        z.ergcode[lauf - 1] = sqlite3_column_int(s, 3);
        z.aus = z.aus || z.ergcode[lauf - 1] != 0;
        z.total += z.netto[lauf - 1];
    }
    sqlite3_finalize(s);
    b.reihenfolge.resize(rows.size());
    for (unsigned i = 0; i < rows.size(); ++i)
        b.reihenfolge[i] = i;
    std::sort(b.reihenfolge.begin(), b.reihenfolge.end(), [&rows](unsigned l, unsigned r) {
        const BodenZeile &a = rows[l], &c = rows[r];
        const bool oa = a.aus || a.laeufe < 2, oc = c.aus || c.laeufe < 2;
        return std::tie(oa, a.katsort, a.total, a.id) < std::tie(oc, c.katsort, c.total, c.id);
    });
    return b;
}

// The floor's grid: the rows in their order, each cell's text made when the view asks for it.
class BodenModell : public QAbstractTableModel {
public:
    explicit BodenModell(const Boden &b) : m_b(b) { }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_b.zeilen.size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(Muster().size());
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, o, role);
        return QString::fromLatin1(Muster()[size_t(section)].first);
    }
    QVariant data(const QModelIndex &i, int role) const override
    {
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        const BodenZeile &z = m_b.zeilen[m_b.reihenfolge[size_t(i.row())]];
        const auto text = [](const std::string &t) { return QString::fromUtf8(t.data(), qsizetype(t.size())); };
        const auto zeit = [](double tage) {
            const int hs = int(tage * 8640000.0 + 0.5);
            return QString::asprintf("%d:%02d,%02d", hs / 6000, hs / 100 % 60, hs % 100);
        };
        switch (i.column()) {
        case 0: return QString::number(z.id);
        case 1: return QString::number(z.startnr);
        case 2: return text(z.code);
        case 3: return text(z.nachname) + QStringLiteral(", ") + text(z.vorname);
        case 4: return text(z.sex);
        case 5: return QString::number(z.jahrgang);
        case 6: return text(z.nation);
        case 7: return text(z.verein);
        case 8: return QString::number(z.punkte, 'f', 2);
        case 9: return z.aus || z.laeufe < 2 ? QStringLiteral("?") : zeit(z.total);
        case 10:
        case 11: {
            const int lauf = i.column() - 10;
            return z.ergcode[lauf] == 0 ? zeit(z.netto[lauf]) : QString::number(z.ergcode[lauf]);
        }
        case 12: return text(z.klasse);
        case 13: return text(z.team);
        default: return QString::number(z.rpunkte, 'f', 2);
        }
    }
    // Heading and the sample text the width is measured on, as the overview's columns have them.
    static const std::vector<std::pair<const char *, const char *>> &Muster()
    {
        static const std::vector<std::pair<const char *, const char *>> m{
            {"Id", "55555"},
            {"Stnr", "55555"},
            {"Code", "99999W999"},
            {"Name", "WWWWWWWWWW, mmmmmmmmmm"},
            {"Kateg", "Kateg9>"},
            {"JG", "5555"},
            {"V/G", "V/G9>"},
            {"Verein", "9>SC WWWWWWWWWWWW"},
            {"LPkte", "9999.99"},
            {"Total", "9:99:99,99"},
            {"Zeit 1", "9:99:99,99"},
            {"Zeit 2", "9:99:99,99"},
            {"Klasse", "WWWWWWWWWWWW"},
            {"Mannschaft", "WWWWWWWWWWWW"},
            {"RPkte", "9999.99"},
        };
        return m;
    }

private:
    const Boden &m_b;
};

// The floor's cells: the selection's background and the text, drawn straight with the painter.
class BodenDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &o, const QModelIndex &i) const override
    {
        if (o.state & QStyle::State_Selected)
            p->fillRect(o.rect, o.palette.highlight());
        p->drawText(o.rect.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, i.data().toString());
    }
};

// The floor of the opening: the floor's ranking run shown the plainest way, a dialog of the same
// size with the same labels and buttons around a table view of the same columns and row height,
// its cells' texts drawn straight.
void BodenFenster(const Boden &b)
{
    // The model and the delegate outlive the view.
    BodenModell model(b);
    BodenDelegate delegate;
    QDialog d;
    QTableView grid(&d);
    grid.setModel(&model);
    grid.setItemDelegate(&delegate);
    grid.verticalHeader()->hide();
    grid.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid.verticalHeader()->setDefaultSectionSize(17);
    const QFontMetrics fm(grid.font());
    for (int c = 0; c < model.columnCount(); ++c)
        grid.horizontalHeader()->resizeSection(
            c, fm.horizontalAdvance(QString::fromLatin1(BodenModell::Muster()[size_t(c)].second)) + 10);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("%1 Einträge").arg(b.zeilen.size()), &d));
    top->addWidget(new QPushButton(QStringLiteral("Daten exportieren (F5)"), &d));
    top->addStretch();
    top->addWidget(new QLabel(QStringLiteral("Sortierung: keine."), &d));
    auto *bottom = new QHBoxLayout;
    for (const char *t : {"Spalte sortieren (F9)", "Sortierung aus (F10)", "Teilnehmer bearbeiten (F6)",
                          "Einstellungen speichern (F2)", "Schließen (Esc)"})
        bottom->addWidget(new QPushButton(QString::fromUtf8(t), &d));
    auto *main = new QVBoxLayout(&d);
    main->setContentsMargins(8, 6, 8, 2);
    main->addLayout(top);
    main->addWidget(&grid, 1);
    main->addWidget(new QLabel(QStringLiteral("Strg+Pfeiltasten = Größenanpassung aktuelle Spalte,    "
                                              "Alt+Pfeiltasten = Spalte bewegen"),
                               &d));
    main->addLayout(bottom);
    d.resize(1010, 708);
    grid.setCurrentIndex(model.index(0, 0));
    d.show();
    QApplication::processEvents();
}

// The floor's rows are the overview's: the same participants, each with the same total and the
// same state (in the race with both runs, or not).
bool WieDieUebersicht(const Boden &b, const TUebersichtModel &m)
{
    if (int(b.zeilen.size()) != m.Eintraege())
        return false;
    std::map<int, const BodenZeile *> nachId;
    for (const BodenZeile &z : b.zeilen)
        nachId[z.id] = &z;
    for (int r = 0; r < m.Eintraege(); ++r) {
        const TPersonRang &e = *m.Eintrag(r);
        const auto it = nachId.find(e.id);
        if (it == nachId.end())
            return false;
        const BodenZeile &z = *it->second;
        const bool klassiert = !z.aus && z.laeufe == 2;
        if (klassiert != e.status.IsKlassiert() || (klassiert && std::fabs(z.total - e.total) > 1e-9)
            || QString::fromStdString(z.nachname) != e.nachname)
            return false;
    }
    return true;
}

void BM_BodenOeffnen(benchmark::State &state)
{
    const Fixture &f = F(int(state.range(0)));
    {
        TUebersicht form(f.Aufruf());
        if (!WieDieUebersicht(BodenLesen(f), form.Model())) {
            state.SkipWithError("the floor's rows differ from the overview's");
            return;
        }
    }
    for (auto _ : state) {
        const Boden b = BodenLesen(f);
        BodenFenster(b);
    }
}

void BM_Oeffnen(benchmark::State &state)
{
    const Fixture &f = F(int(state.range(0)));
    const TUebersichtAufruf a = f.Aufruf();
    for (auto _ : state) {
        TUebersicht form(a);
        form.show();
        QApplication::processEvents();
        if (form.Model().Eintraege() != f.zeilen)
            state.SkipWithError("rows missing");
    }
}

// The floor of the sort by name: the rows' names sorted with std::sort and the collation's own
// comparison of their UTF-8 bytes, surname then first name, from another order each time.
void BM_BodenSortName(benchmark::State &state)
{
    std::vector<BodenZeile> rows = BodenLesen(F(int(state.range(0)))).zeilen;
    bool ab = false;
    for (auto _ : state) {
        std::stable_sort(rows.begin(), rows.end(), [ab](const BodenZeile &a, const BodenZeile &b) {
            int c = SqliteCollation::Compare(QByteArrayView(a.nachname), QByteArrayView(b.nachname));
            if (c == 0)
                c = SqliteCollation::Compare(QByteArrayView(a.vorname), QByteArrayView(b.vorname));
            return ab ? c > 0 : c < 0;
        });
        ab = !ab;
    }
}

// One sort per iteration, the keys alternating so that each starts from another order.
void Sortieren(benchmark::State &state, std::vector<int> ids)
{
    const TUebersichtAufruf a = F(int(state.range(0))).Aufruf();
    TUebersicht form(a);
    form.show();
    QApplication::processEvents();
    TUebersichtModel &m = form.Model();
    bool ab = false;
    for (auto _ : state) {
        m.ClearSort();
        for (int id : ids) {
            m.ToggleSortFeld(m.ColumnOfId(id));
            if (ab)
                m.ToggleSortFeld(m.ColumnOfId(id));
        }
        ab = !ab;
        m.ApplySort();
        QApplication::processEvents();
    }
}

void BM_SortName(benchmark::State &state) { Sortieren(state, {3}); }

// The model's sort alone, without the grid's repaint.
void BM_SortNameModell(benchmark::State &state)
{
    const TUebersichtAufruf a = F(int(state.range(0))).Aufruf();
    TUebersicht form(a);
    TUebersichtModel &m = form.Model();
    bool ab = false;
    for (auto _ : state) {
        m.ClearSort();
        m.ToggleSortFeld(m.ColumnOfId(3));
        if (ab)
            m.ToggleSortFeld(m.ColumnOfId(3));
        ab = !ab;
        m.ApplySort();
    }
}

// Rows that came anew (each reload after a stored time) sorted by name: their texts folded and
// ranked, then the sort, against the same floor. The rows before are freed off the clock: that is
// the ranking run's part of a reload, not the sort's.
void BM_SortNameNeueZeilen(benchmark::State &state)
{
    const TUebersichtAufruf a = F(int(state.range(0))).Aufruf();
    TUebersicht form(a);
    TUebersichtModel &m = form.Model();
    m.ClearSort();
    m.ToggleSortFeld(m.ColumnOfId(3));
    std::vector<TPersonRang> rows;
    for (int r = 0; r < m.Eintraege(); ++r)
        rows.push_back(*m.Eintrag(r));
    // Another order each time, as the ranking run gives it.
    std::reverse(rows.begin(), rows.end());
    for (auto _ : state) {
        state.PauseTiming();
        TRangListe neu;
        neu.reserve(rows.size());
        for (const TPersonRang &e : rows) {
            // Each name its own text made with its row, as the ranking run's read gives them.
            auto z = std::make_unique<TPersonRang>(e);
            z->nachname = QString(e.nachname.constData(), e.nachname.size());
            z->vorname = QString(e.vorname.constData(), e.vorname.size());
            neu.push_back(std::move(z));
        }
        std::reverse(rows.begin(), rows.end());
        m.SetEintraege({});
        state.ResumeTiming();
        m.SetEintraege(std::move(neu));
    }
}
void BM_SortVereinName(benchmark::State &state) { Sortieren(state, {7, 3}); }
void BM_SortTotal(benchmark::State &state) { Sortieren(state, {9}); }

constexpr int kDreitausend = 3000;

void SortGroessen(benchmark::internal::Benchmark *b)
{
    if (BenchSmoke())
        b->Arg(40);
    else
        b->Arg(kBenchKlein)->Arg(kDreitausend)->Arg(8000)->Arg(16000)->Arg(kBenchGross);
}

void Dreitausend(benchmark::internal::Benchmark *b) { b->Arg(BenchSize(kDreitausend, 40)); }

BENCHMARK(BM_BodenOeffnen)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_Oeffnen)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_BodenSortName)->Apply(SortGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_SortNameModell)->Apply(SortGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_SortNameNeueZeilen)->Apply(SortGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_SortName)->Apply(Dreitausend)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_SortVereinName)->Apply(Dreitausend)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_SortTotal)->Apply(Dreitausend)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));

} // namespace

int main(int argc, char **argv)
{
    TuneHeapInTunedCopy();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TQtArgs qt(argc, argv);
    QApplication app(qt.argc, qt.argv.data());
    benchmark::Initialize(&argc, argv);
    TimeReporter before, after;
    if (!RunBeforeAndAfterTuning(before, after)) {
        benchmark::Shutdown();
        BenchFixtures<Fixture>().clear();
        return 0;
    }
    // Appended, not "/" + ...: GCC 12 at -O3 takes the sum for an overlapping copy (-Wrestrict).
    const auto arg = [](int n) { return std::string("/").append(std::to_string(BenchSize(n, 40))); };
    for (const TimeReporter *r : {&before, &after}) {
        std::printf("\nOverview, median of 3, %s, each against its floor of the same run:\n",
                    r == &before ? "untuned heap" : "tuned heap");
        for (int n : {kBenchKlein, kBenchGross}) {
            const std::string what = "opening, " + std::to_string(n) + " participants";
            PrintAgainstFloor(what.c_str(), MsOf(*r, "BM_Oeffnen" + arg(n)), MsOf(*r, "BM_BodenOeffnen" + arg(n)), 2.0);
        }
        for (const char *bm : {"BM_SortNameModell", "BM_SortNameNeueZeilen"}) {
            double vorher = 0;
            for (int n : {kBenchKlein, 8000, kBenchGross}) {
                const double ms = MsOf(*r, bm + arg(n));
                std::printf("model sort by name%s, %5d rows %8.2f ms, floor %8.2f ms",
                            bm == std::string("BM_SortNameModell") ? "" : " of new rows", n, ms,
                            MsOf(*r, "BM_BodenSortName" + arg(n)));
                if (vorher > 0)
                    std::printf(", %.1f times the time of a quarter of the rows (goal: at most 5)", ms / vorher);
                std::printf("\n");
                vorher = ms;
            }
        }
        std::printf("at %d rows: model sort by name %.2f ms (goal: under 20 ms), floor %.2f ms; with the repaint: "
                    "by name %.2f ms, by club and name %.2f ms, by total %.2f ms\n",
                    kDreitausend, MsOf(*r, "BM_SortNameModell" + arg(kDreitausend)),
                    MsOf(*r, "BM_BodenSortName" + arg(kDreitausend)), MsOf(*r, "BM_SortName" + arg(kDreitausend)),
                    MsOf(*r, "BM_SortVereinName" + arg(kDreitausend)), MsOf(*r, "BM_SortTotal" + arg(kDreitausend)));
    }
    benchmark::Shutdown();
    BenchFixtures<Fixture>().clear();
    return 0;
}
