// The printed lists of a competition with 2,000 and with 32,000 participants, each as its command
// prints it through the shipped Torvana.rav to a PDF file: address list, group/class list, quota
// list, labels, start cards, entry-fee confirmations and the participant list by club. Each
// against its floor in the same run (bench/PdfBoden.h): its rows read with the list's own query
// through the SQLite C API into plain structs, and the list's pages written by a hand-written
// QPdfWriter/QPainter loop. The participant and address lists' floors place their rows by hand
// (texts formatted from the row, columns, group headings, page breaks, page numbers): the whole
// command's work. The other floors take the pages from one run of the list outside the timing,
// so they leave out the placement of each row's texts: a lower bound. Before it is measured each
// floor is checked to draw the list's texts, lines and pictures and to read the rows the list
// prints, in its order. Goal: each list within 1.2 times its floor. All run twice: with glibc's
// own heap thresholds and in a fresh process that tunes its heap at start, as the program runs.
// TORVANA_LISTS_PDF_DIR keeps each list's PDF there to be looked at.
#include "core/BefehlsKontext.h"
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/ResourceStrings.h"
#include "core/TimeUtils.h"
#include "platform/Jpeg.h"
#include "results/output/PrintEtiketten.h"
#include "results/output/PrintGruppenKlassen.h"
#include "results/output/PrintNenngeld.h"
#include "results/output/PrintQuotenliste.h"
#include "results/output/PrintTeilnehmerliste.h"
#include "results/output/ReportRun.h"
#include "core/DbValues.h"

#include "BenchSupport.h"
#include "PdfBoden.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// One competition in a temporary program directory. The members are destroyed from the bottom up,
// so the report project, the competition and then the data module go before the directory that
// holds the database file.
struct Fixture {
    TempProgramDir prog;
    std::unique_ptr<TDM1> dm;
    std::unique_ptr<TBewerb> bewerb;
    Rpt::ReportProject project;
    // Filled by Boden() only after a list's floor has passed its check, so repetitions at the same
    // size go straight to the timing. The participant and address lists do not use it: they place
    // their pages anew in each pass.
    std::map<std::string, PdfBoden::Seiten> boden; // each list's pages, once checked

    explicit Fixture(int rows)
    {
        // The folder has to exist before the template database is created in it.
        QDir().mkpath(prog.file(QStringLiteral("DATA/RKB")));
        const QString file = prog.file(QStringLiteral("DATA/RKB/bench.db"));
        CreateBwbTemplate(file, 2);
        dm = std::make_unique<TDM1>();
        DM1 = dm.get();
        dm->OpenBewerb(file);
        bewerb = std::make_unique<TBewerb>(false, quint8(2));
        TBewerb &b = *bewerb;
        b.datei = file;
        b.ort = QStringLiteral("Musterdorf");
        b.nation = QStringLiteral("GER");
        b.verein_aktiv = b.nation_aktiv = b.jahrgang_aktiv = b.klassenwertung = b.punktewertung = true;
        // Money is held in ten-thousandths, as the factor 10000.0 in the fee floor shows: 150000
        // is 15.00. It is the fee for a participant without a class. Each participant drawn below
        // has one, so the class fee of 12.5 applies instead.
        b.nenngeld = 150000;
        // The same index 2 goes into CurrentDiscipline, the list queries and the column tables
        // (StartnrColumns, AktivColumns, PunkteColumns). A change here has to be made in all of
        // them.
        TDisziplin &d = b.disziplin[2];
        d.aktiv = true;
        d.durchgaenge = 2;
        d.bewerbsbezeichnung = QStringLiteral("Bezirkscup Riesentorlauf");
        d.datum_startliste = DateToDateTime(QDate(2026, 12, 14));
        d.SetListenkopfItem(LkDisziplinName, QStringLiteral("Riesentorlauf"));
        Bewerb = bewerb.get();
        CurrentDiscipline = 2;

        const QSqlDatabase db = dm->cxnBewerb();
        // One transaction around all the inserts. Without it SQLite would commit each row on its
        // own, which at 32,000 participants would make the setup very slow.
        TDbTransaction tx(db);
        for (int g = 1; g <= 6; ++g)
            DbExec(db, QStringLiteral("INSERT INTO tblGruppe (id, grpname, sortpos) VALUES (?, ?, ?)"),
                   {g, QStringLiteral("Gruppe %1").arg(g), g});
        // The classes are dealt round the six groups, four to each: class 1 goes to group 2, class
        // 5 to group 6, class 6 to group 1. Their year limits run from 1962 to 2008, so none is 0.
        for (int k = 1; k <= 24; ++k)
            DbExec(db,
                   QStringLiteral("INSERT INTO tblKlasse (id, klname, geschlecht, bis_jahrgang, gruppe, sortpos,"
                                  " nenngeld) VALUES (?, ?, ?, ?, ?, ?, 12.5)"),
                   {k, QStringLiteral("Klasse %1").arg(k), k % 2 ? "W" : "M", 1960 + k * 2, 1 + k % 6, k});
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO tblTeilnehmer (id, code, sex, nachname, vorname, verein, nation, "
                                 "strasse, plz, ort, jahrgang, klasse, gsaktiv, startnrgs, pktegs) VALUES "
                                 "(?, ?, ?, ?, ?, ?, ?, ?, '83700', 'Musterdorf', ?, ?, 1, ?, ?)"));
        // A fixed seed, so that each process builds the same rows and the times with and without
        // the tuned heap are for the same lists. Each draw below is a statement of its own: moving
        // one changes all the data after it.
        QRandomGenerator rng(3000);
        // As many clubs and names to a participant at every size.
        const int vereine = std::max(1, rows / 25), namen = std::max(1, rows * 5 / 3);
        // The values are bound by position: twelve calls for the twelve question marks, in the
        // column order of the statement. Postcode, town and the active flag are constants in its
        // text.
        for (int id = 1; id <= rows; ++id) {
            q.addBindValue(id);
            // Unique for each participant (10000001 for the first), so the quota list's check can
            // tell rows apart even where names repeat.
            q.addBindValue(QString::number(10000000 + id));
            q.addBindValue(rng.bounded(2) ? QStringLiteral("M") : QStringLiteral("W"));
            // Drawn with repeats. 2,000 participants share 3,333 possible names and 80 possible
            // clubs, about 25 members to a club; 32,000 share 53,333 and 1,280.
            q.addBindValue(QStringLiteral("LÄUFER%1").arg(rng.bounded(namen)));
            q.addBindValue(QStringLiteral("Anna"));
            q.addBindValue(QStringLiteral("SC Musterdorf %1").arg(rng.bounded(vereine)));
            q.addBindValue(QStringLiteral("NV%1").arg(rng.bounded(9)));
            q.addBindValue(QStringLiteral("Hauptstraße %1").arg(id));
            q.addBindValue(1960 + int(rng.bounded(55)));
            // Drawn without regard to the year of birth or the sex above, so a participant need
            // not fit the limits of the class.
            q.addBindValue(1 + int(rng.bounded(24)));
            // The start number is the id, so it is above 0 for each participant and the queries
            // that ask for a start number leave nobody out.
            q.addBindValue(id);
            q.addBindValue(rng.bounded(20000) / 100.0);
            DbExec(q);
        }
        tx.Commit();
        // Output goes to a file by default. Boden() switches the destination for a moment and has
        // to put it back, because all benchmarks of one size share this project.
        project.setProjectFile(QStringLiteral(TORVANA_RESOURCES "/Torvana.rav"));
        project.system()->output.destination = Rpt::Destination::File;
        project.system()->output.format = Rpt::FileFormat::Pdf;
        project.system()->output.fileName = prog.file(QStringLiteral("TEMP/bench.pdf"));
    }
    // A floor writes to a file named after its list, apart from the bench.pdf that the lists
    // themselves write.
    QString pdf(const char *name) const { return prog.file(QStringLiteral("TEMP/%1.pdf").arg(QLatin1String(name))); }
};

// One competition at a time is the open one.
Fixture &F(int rows)
{
    // Built at the first call for a size and kept, so the inserts are paid for once and outside
    // the timed loops.
    auto &all = BenchFixtures<Fixture>();
    auto &f = all[rows];
    if (!f)
        f = std::make_unique<Fixture>(rows);
    // Set at each call, not just at the building of the fixture: after a run with 32,000
    // participants the globals would otherwise still point to that competition when the next
    // benchmark asks for 2,000.
    DM1 = f->dm.get();
    Bewerb = f->bewerb.get();
    CurrentDiscipline = 2;
    return *f;
}

using Drucken = std::function<bool(Rpt::ReportProject &)>;

// With TORVANA_LISTS_PDF_DIR: a copy of the PDF there, "Name-size.pdf" ("Name-size-floor.pdf").
void Behalten(const QString &pdf, const char *name, const benchmark::State &state, const char *suffix = "")
{
    const QString keep = qEnvironmentVariable("TORVANA_LISTS_PDF_DIR");
    if (keep.isEmpty())
        return;
    const QString target = QDir(keep).filePath(
        QStringLiteral("%1-%2%3.pdf").arg(QLatin1String(name)).arg(state.range(0)).arg(QLatin1String(suffix)));
    // QFile::copy does not overwrite. Without the removal a PDF from an earlier run would stay
    // there and be taken for the new one.
    QFile::remove(target);
    QFile::copy(pdf, target);
}

void Liste(benchmark::State &state, const char *name, const Drucken &print)
{
    // Fetched before the loop, so that building the competition is not part of the list's time.
    Fixture &f = F(int(state.range(0)));
    for (auto _ : state)
        if (!print(f.project))
            state.SkipWithError("nothing printed");
    // After the loop, so the copy is not timed. Each pass writes the same file name, so the last
    // pass is what is kept.
    Behalten(f.project.system()->output.fileName, name, state);
}

// One pass of a floor: the rows read, the pages written. A function of its own, so that a
// profile can be told to count it alone (valgrind's --toggle-collect=*BodenLauf*).
template<typename Lesen>
[[gnu::noinline]] bool BodenLauf(const Fixture &f, const PdfBoden::Seiten &seiten, Lesen &lesen, const QString &file)
{
    const auto zeilen = lesen(f);
    // The pages were prepared beforehand and do not depend on these rows. Without this the
    // compiler could take the reading for unused work. It is also why the result of `lesen` needs
    // a data() member, which Nenngeld supplies for itself.
    benchmark::DoNotOptimize(zeilen.data());
    PdfBoden::Pdf pdf(file, seiten.titel);
    PdfBoden::Zeichnen(seiten, pdf);
    return pdf.Ende();
}

// The floor of a list: `lesen` reads its rows into plain structs, `schluessel` gives a text each
// row prints, for the check that the floor reads the rows the list prints.
template<typename Lesen, typename Schluessel>
void Boden(benchmark::State &state, const char *name, const Drucken &print, Lesen lesen, Schluessel schluessel)
{
    // Runs in two parts: at the first call for a size the list is printed once and the floor
    // checked against it, then the timed passes read the rows and draw the stored pages. A floor
    // that fails the check is reported as an error and never timed.
    Fixture &f = F(int(state.range(0)));
    auto seiten = f.boden.find(name);
    if (seiten == f.boden.end()) {
        Rpt::ReportSystem &system = *f.project.system();
        Rpt::PageStream liste;
        // With the preview as destination the laid-out pages are handed to the callback, so the
        // list can be compared as texts and positions, with no PDF to be read back.
        system.output.destination = Rpt::Destination::Preview;
        system.OverridePreview = [&liste](Rpt::ReportSystem &, const Rpt::PageStream &s) { liste = s; };
        const bool printed = print(f.project);
        // The callback refers to the local `liste`, so it must not outlive this block. It and the
        // destination are reset before the result is looked at, so that the error return below
        // leaves the project as it was too.
        system.OverridePreview = nullptr;
        system.output.destination = Rpt::Destination::File;
        if (!printed || liste.pageCount() == 0) {
            state.SkipWithError("the list printed nothing");
            return;
        }
        // One text for each row, in the order read. A floor with another WHERE or ORDER BY than
        // the list is caught here, before its pages are compared.
        std::vector<QString> texte;
        for (const auto &z : lesen(f))
            texte.push_back(schluessel(z));
        std::string d = PdfBoden::ZeilenAbweichung(texte, liste);
        // The comparisons return an empty text when they find no difference. The pages are
        // compared only if the rows agree, so the message names the first thing that went wrong.
        PdfBoden::Seiten s = PdfBoden::AusLayout(liste);
        if (d.empty())
            d = PdfBoden::Abweichung(s, liste);
        if (!d.empty()) {
            state.SkipWithError(("the floor is not the list: " + d).c_str());
            return;
        }
        // Stored last, after both checks. A failed floor is therefore not remembered and is
        // checked again at the next call.
        seiten = f.boden.emplace(name, std::move(s)).first;
    }
    const QString file = f.pdf(name);
    for (auto _ : state)
        if (!BodenLauf(f, seiten->second, lesen, file))
            state.SkipWithError("the floor's PDF was not written");
    Behalten(file, name, state, "-floor");
}

// The handle under the program's own Qt connection, not a second one: SQLite keeps collations and
// SQL functions per connection, and the queries need GERMAN, GERMAN_KEY and GERMAN_FOLD.
sqlite3 *Handle(const Fixture &f) { return SqliteCollation::Handle(f.dm->cxnBewerb()); }

// --- the participant lists: by club, and the address list ----------------------------------------
// Their floors place the rows by hand (PdfBoden::Platzieren), each row's texts formatted from it.

struct TeilnehmerZeile {
    // Nothing but finished texts, since the columns below point at these members and draw them as
    // they are. grpkrit is the group key handed to Platzieren. The rows are filled by position, so
    // the order here and in TeilnehmerLesen must stay the same.
    QString grpkrit, code, name, jg, verein, nation, klname, pkte, strasse, plz, ort, startnr;
};

// Shared by both participant lists, which differ only in group key, sort order and the values
// bound for the query's parameters.
std::vector<TeilnehmerZeile> TeilnehmerLesen(const Fixture &f, const QString &groupKey, const QString &orderBy,
                                             const std::vector<QString> &binds)
{
    PdfBoden::Abfrage q(Handle(f), TeilnehmerlisteQuery(*f.bewerb, 2, groupKey, orderBy), binds);
    // The column numbers are looked up once, by name, so that the row loop works with plain
    // indexes and the order of the query's columns does not matter.
    const int cGrp = q.Spalte("grpkrit"), cCode = q.Spalte("code"), cName = q.Spalte("nachname"),
              cVor = q.Spalte("vorname"), cJg = q.Spalte("jg"), cVerein = q.Spalte("verein"),
              cNation = q.Spalte("nation"), cKlname = q.Spalte("klname"), cPkte = q.Spalte("pkte"),
              cStrasse = q.Spalte("strasse"), cPlz = q.Spalte("plz"), cOrt = q.Spalte("ort"),
              cStartnr = q.Spalte("startnr");
    std::vector<TeilnehmerZeile> out;
    // Name and first name are joined into the one text the list prints, such as "LÄUFER17 Anna". A
    // year part of 5 becomes "05". A missing year or start number becomes an empty text, not 0.
    while (q.Naechste())
        out.push_back({q.Text(cGrp), q.Text(cCode), q.Text(cName) + QLatin1Char(' ') + q.Text(cVor),
                       q.Null(cJg) ? QString() : QStringLiteral("%1").arg(q.Int(cJg), 2, 10, QLatin1Char('0')),
                       q.Text(cVerein), q.Text(cNation), q.Text(cKlname),
                       ListenPunkteText(q.Null(cPkte) ? VarToFloatNull(QVariant()) : q.Zahl(cPkte)),
                       AdressText(q.Text(cStrasse)), q.Text(cPlz), AdressText(q.Text(cOrt)),
                       q.Null(cStartnr) ? QString() : StartnrText(q.Int(cStartnr))});
    return out;
}

constexpr PdfBoden::Baender kTeilnehmerBaender{1.5, 0, 0.3, 0.19}, kAdressBaender{1.5, 0, 0.42, 0.34};

// The lists' columns copied by hand: left edge, top, width, height, font, alignment, member. In
// the address list the name starts at 0.5 and is 2.1 wide, so it ends at 2.6, just before the year
// at 2.65. When the layout in the report project changes, these numbers have to follow, or the
// check in TeilnehmerBoden refuses the floor.
std::vector<PdfBoden::Spalte<TeilnehmerZeile>> TeilnehmerSpalten(PdfBoden::Rahmen &r, bool adressen)
{
    const quint32 links = Rpt::PageItem::AlignLeft, rechts = Rpt::PageItem::AlignRight, clip = Rpt::PageItem::Clip;
    const int n = r.normal;
    using Z = TeilnehmerZeile;
    // Two lines to a participant: the club stands at 0.18, under the first line's 0.01 to 0.18, in
    // a smaller italic font that is looked up in the frame's template.
    if (adressen)
        return {{0, 0.01, 0.4, 0.17, n, rechts, &Z::startnr},
                {0.5, 0.01, 2.1, 0.17, n, links | clip, &Z::name},
                {2.65, 0.01, 0.3, 0.17, n, links, &Z::jg},
                {3.0, 0.01, 1.95, 0.17, n, links | clip, &Z::strasse},
                {5.0, 0.01, 0.45, 0.17, n, links | clip, &Z::plz},
                {5.5, 0.01, 1.87, 0.17, n, links | clip, &Z::ort},
                {0.5, 0.18, 6.87, 0.15,
                 PdfBoden::SchriftIndex(r.vorlage, QStringLiteral("Arial"), 7, Rpt::PageItem::Italic), links | clip,
                 &Z::verein}};
    // One line to a participant. The right edge is 7.37 as in the address list: 6.82 + 0.55 here,
    // 5.5 + 1.87 there.
    return {{0, 0.01, 0.4, 0.17, n, rechts, &Z::startnr},          {0.5, 0.01, 0.65, 0.17, n, links | clip, &Z::code},
            {1.2, 0.01, 2.15, 0.17, n, links | clip, &Z::name},    {3.4, 0.01, 0.3, 0.17, n, links, &Z::jg},
            {3.75, 0.01, 1.85, 0.17, n, links | clip, &Z::verein}, {5.65, 0.01, 0.4, 0.17, n, links, &Z::nation},
            {6.1, 0.01, 0.7, 0.17, n, links | clip, &Z::klname},   {6.82, 0.01, 0.55, 0.17, n, rechts, &Z::pkte}};
}

// The floor of a participant list: read, place, draw.
template<typename Lesen>
void TeilnehmerBoden(benchmark::State &state, const char *name, const Drucken &print, const PdfBoden::Baender &baender,
                     Lesen lesen)
{
    Fixture &f = F(int(state.range(0)));
    // Printed and checked at each call, with nothing kept in Fixture::boden, because here the
    // placement is part of what is timed.
    const Rpt::PageStream liste = PdfBoden::ListenSeiten(*f.project.system(), [&] { return print(f.project); });
    if (liste.pageCount() == 0) {
        state.SkipWithError("the list printed nothing");
        return;
    }
    PdfBoden::Rahmen rahmen = PdfBoden::RahmenAus(liste, baender);
    // The columns are chosen by the address of the bands object, not by its values. `baender`
    // therefore has to stay a reference to one of the two constants: a copy of kAdressBaender
    // would get the columns of the other list.
    const auto spalten = TeilnehmerSpalten(rahmen, &baender == &kAdressBaender);
    // Reads and places in one go. The check below and the timed loop both call it, so what is
    // measured is what was compared.
    const auto seiten = [&] {
        return PdfBoden::Platzieren(rahmen, baender, spalten, lesen(f), &TeilnehmerZeile::grpkrit, liste.title);
    };
    const std::string d = PdfBoden::Abweichung(seiten(), liste);
    if (!d.empty()) {
        state.SkipWithError(("the floor is not the list: " + d).c_str());
        return;
    }
    const QString file = f.pdf(name);
    // The whole work is inside the loop: query, formatting, page breaks, drawing and closing the
    // PDF.
    for (auto _ : state) {
        const PdfBoden::Seiten s = seiten();
        PdfBoden::Pdf pdf(file, s.titel);
        PdfBoden::Zeichnen(s, pdf);
        if (!pdf.Ende())
            state.SkipWithError("the floor's PDF was not written");
    }
    Behalten(file, name, state, "-floor");
}

// The print commands are constants used by both the list's benchmark and its floor, so a floor is
// checked against the very command it is measured against. The context is asked for inside the
// lambda, at each print, after F() has set the globals.
const Drucken kTeilnehmerliste = [](Rpt::ReportProject &p) {
    return PrintTeilnehmerlisteCommand(CurrentBefehlsKontext(), TTeilnehmerliste::MeldelisteNachVereinen, p);
};
void BM_Teilnehmerliste(benchmark::State &s) { Liste(s, "Teilnehmerliste", kTeilnehmerliste); }
void BM_TeilnehmerlisteBoden(benchmark::State &s)
{
    TeilnehmerBoden(s, "Teilnehmerliste", kTeilnehmerliste, kTeilnehmerBaender, [](const Fixture &f) {
        // The one bound value is the text for participants without a club. Key and order have to
        // give the same groups in the same sequence as the command, or the check fails.
        return TeilnehmerLesen(f, GroupedKey(QStringLiteral("verein")),
                               QStringLiteral("coalesce(GERMAN_KEY(verein), '') COLLATE GERMAN, nachname, vorname"),
                               {LoadStr(Msg::OhneAngabe)});
    });
}

const Drucken kAdressliste = [](Rpt::ReportProject &p) {
    return PrintTeilnehmerlisteCommand(CurrentBefehlsKontext(), TTeilnehmerliste::Adressliste, p);
};
void BM_Adressliste(benchmark::State &s) { Liste(s, "Adressliste", kAdressliste); }
void BM_AdresslisteBoden(benchmark::State &s)
{
    TeilnehmerBoden(s, "Adressliste", kAdressliste, kAdressBaender, [](const Fixture &f) {
        // Groups by the folded first letter of the surname. The fixture's names all begin with
        // "L", so this list has a single group.
        return TeilnehmerLesen(f, QStringLiteral("upper(substr(GERMAN_FOLD(nachname), 1, 1))"),
                               QStringLiteral("nachname, vorname"), {});
    });
}

// --- groups and classes --------------------------------------------------------------------------

struct GrpKlassZeile {
    // The two numbers come first here but are columns 3 and 4 of the query, so the reading below
    // takes them by number in the order 3, 4, 0, 1, 2.
    int bisJahrgang, id;
    QString grpname, klname, geschlecht;
};

const Drucken kGruppenKlassen = [](Rpt::ReportProject &p) {
    return PrintGruppenKlassen(CurrentBefehlsKontext(), true, p);
};
void BM_GruppenKlassen(benchmark::State &s) { Liste(s, "GruppenKlassen", kGruppenKlassen); }
void BM_GruppenKlassenBoden(benchmark::State &s)
{
    // A row is recognised by its year limit, "1962" for class 1, and by the group's name where
    // that limit is 0.
    Boden(
        s, "GruppenKlassen", kGruppenKlassen,
        [](const Fixture &f) {
            // The `true` has to match the one given to PrintGruppenKlassen, as it shapes the
            // query. The bound text, in brackets, is the name shown for a missing group.
            PdfBoden::Abfrage q(Handle(f), GrpKlassQuery(true),
                                {QLatin1Char('(') + LoadStr(Msg::OhneGruppe) + QLatin1Char(')')});
            std::vector<GrpKlassZeile> out;
            while (q.Naechste())
                out.push_back({q.Int(3), q.Int(4), q.Text(0), q.Text(1), q.Text(2)});
            return out;
        },
        [](const GrpKlassZeile &z) { return z.bisJahrgang ? QString::number(z.bisJahrgang) : z.grpname; });
}

// --- the quota list ------------------------------------------------------------------------------

struct QuoteZeile {
    // `pkte` has one place for each discipline, with -1 for no points, so that a missing value
    // differs from real points of 0.
    int id, stn;
    std::array<double, DisziplinCount> pkte;
    QString code, nachname, vorname, nation;
};

const Drucken kQuotenliste = [](Rpt::ReportProject &p) { return PrintQuotenliste(CurrentBefehlsKontext(), p); };
void BM_Quotenliste(benchmark::State &s) { Liste(s, "Quotenliste", kQuotenliste); }
void BM_QuotenlisteBoden(benchmark::State &s)
{
    Boden(
        s, "Quotenliste", kQuotenliste,
        [](const Fixture &f) {
            PdfBoden::Abfrage q(Handle(f), QuotenlisteQuery(2));
            const int cId = q.Spalte("id"), cStn = q.Spalte(StartnrColumns[2].toLatin1().constData()),
                      cCode = q.Spalte("code"), cName = q.Spalte("nachname"), cVor = q.Spalte("vorname"),
                      cNation = q.Spalte("nation");
            // The points columns are found by name for each discipline once, before the rows are
            // read. The Latin-1 text behind each name lives until the call ends, which is as long
            // as the lookup needs it.
            std::array<int, DisziplinCount> cPkte{};
            for (int i = 0; i < DisziplinCount; ++i)
                cPkte[size_t(i)] = q.Spalte(PunkteColumns[size_t(i)].toLatin1().constData());
            std::vector<QuoteZeile> out;
            while (q.Naechste()) {
                // The points start as zeros and are then all set by the loop, to the value read or
                // to -1.
                QuoteZeile z{q.Int(cId), q.Int(cStn), {}, q.Text(cCode), q.Text(cName), q.Text(cVor), q.Text(cNation)};
                for (int i = 0; i < DisziplinCount; ++i)
                    z.pkte[size_t(i)] = q.Null(cPkte[size_t(i)]) ? -1 : q.Zahl(cPkte[size_t(i)]);
                out.push_back(std::move(z));
            }
            return out;
        },
        [](const QuoteZeile &z) { return z.code; });
}

// --- labels and start cards ----------------------------------------------------------------------

struct EtikettZeile {
    int id, jahrgang;
    double punkte;
    QString startnr, code, nachname, vorname, verein, nation, klname, grpname;
};

// Serves labels and start cards alike; the grouping passed in must be the one their print command
// uses.
std::vector<EtikettZeile> EtikettenLesen(const Fixture &f, TGruppierung gruppierung)
{
    // Whether anyone has a start number above 0 decides how the query is built. In the fixture
    // everyone has one, so it is true. Naechste() has to come before Int(0), since there is no row
    // to read until the first step.
    PdfBoden::Abfrage n(Handle(f), QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE 0 < ") + StartnrColumns[2]);
    const bool nachStartnummer = n.Naechste() && n.Int(0) >= 1;
    PdfBoden::Abfrage q(Handle(f), EtikettenQuery(*f.bewerb, 2, gruppierung, nachStartnummer));
    const int cId = q.Spalte("id"), cCode = q.Spalte("code"), cName = q.Spalte("nachname"), cVor = q.Spalte("vorname"),
              cJg = q.Spalte("jahrgang"), cVerein = q.Spalte("verein"), cNation = q.Spalte("nation"),
              cKl = q.Spalte("klname"), cGrp = q.Spalte("grpname"), cStn = q.Spalte("startnr"),
              cPkte = q.Spalte("punkte");
    std::vector<EtikettZeile> out;
    while (q.Naechste())
        out.push_back({q.Int(cId), q.Int(cJg), q.Null(cPkte) ? -1 : q.Zahl(cPkte), q.Text(cStn), q.Text(cCode),
                       q.Text(cName), q.Text(cVor), q.Text(cVerein), q.Text(cNation), q.Text(cKl), q.Text(cGrp)});
    return out;
}

const Drucken kEtiketten = [](Rpt::ReportProject &p) {
    return PrintEtiketten(CurrentBefehlsKontext(), false, TGruppierung::Klasse, {}, p);
};
void BM_Etiketten(benchmark::State &s) { Liste(s, "Etiketten", kEtiketten); }
void BM_EtikettenBoden(benchmark::State &s)
{
    // The labels are recognised by surname and first name, joined as they are printed.
    Boden(
        s, "Etiketten", kEtiketten, [](const Fixture &f) { return EtikettenLesen(f, TGruppierung::Klasse); },
        [](const EtikettZeile &z) { return z.nachname + QLatin1Char(' ') + z.vorname; });
}

// The same command as for the labels, with `true` for start cards and no grouping; the floor
// therefore reads with TGruppierung::Keine.
const Drucken kStartkarten = [](Rpt::ReportProject &p) {
    return PrintEtiketten(CurrentBefehlsKontext(), true, TGruppierung::Keine, {}, p);
};
void BM_Startkarten(benchmark::State &s) { Liste(s, "Startkarten", kStartkarten); }
void BM_StartkartenBoden(benchmark::State &s)
{
    Boden(
        s, "Startkarten", kStartkarten, [](const Fixture &f) { return EtikettenLesen(f, TGruppierung::Keine); },
        [](const EtikettZeile &z) { return z.nachname + QLatin1Char(' ') + z.vorname; });
}

// --- entry-fee confirmations, by club ------------------------------------------------------------

struct NenngeldZeile {
    // `gruppe` is an index into Nenngeld::gruppen, and `nenngeld` is in ten-thousandths, so 12.50
    // is 125000.
    int startnr, gruppe;
    qint64 nenngeld;
    QString nachname, vorname, klasse;
};
struct NenngeldGruppe {
    QString name;
    qint64 summe = 0;
    int anzahl = 0;
};
// Rows and club totals in one result. data(), begin() and end() expose only the rows, which lets
// Boden() and BodenLauf() treat it like the plain vectors of the other floors.
struct Nenngeld {
    std::vector<NenngeldGruppe> gruppen;
    std::vector<NenngeldZeile> zeilen;
    const NenngeldZeile *data() const { return zeilen.data(); }
    auto begin() const { return zeilen.begin(); }
    auto end() const { return zeilen.end(); }
};

const Drucken kNenngeld = [](Rpt::ReportProject &p) {
    // Loaded at each print, so the query for the groups counts in the list's time. The floor runs
    // a groups query of its own in each pass to match.
    std::vector<TNenngeldGruppe> g = LadeNenngeldGruppen(DM1->cxnBewerb(), 2, TNenngeldArt::Verein);
    // Selects every group by its index. It is sized from `g` and so has to be built before `g` is
    // moved into the call.
    std::vector<int> alle(g.size());
    for (size_t i = 0; i < alle.size(); ++i)
        alle[i] = int(i);
    return PrintNenngeld(CurrentBefehlsKontext(), TNenngeldArt::Verein, std::move(g), alle, p);
};
void BM_Nenngeld(benchmark::State &s) { Liste(s, "Nenngeld", kNenngeld); }
void BM_NenngeldBoden(benchmark::State &s)
{
    Boden(
        s, "Nenngeld", kNenngeld,
        [](const Fixture &f) {
            Nenngeld n;
            const QString ohne = LoadStr(Msg::OhneAngabe);
            QHash<QString, int> gruppe; // by the name folded to one case, as the collation matches it
            {
                // The clubs come first, because the rows below need their indexes. The block ends
                // this statement before the next query starts. An empty or blank club is NULL here
                // and takes the same replacement text that the second query gives its rows.
                PdfBoden::Abfrage q(Handle(f),
                                    QStringLiteral("SELECT nullif(trim(verein), '') COLLATE GERMAN AS grp FROM "
                                                   "tblTeilnehmer AS t LEFT OUTER JOIN tblMannschaft AS m ON "
                                                   "t.mannschaft = m.id WHERE ")
                                        + AktivColumns[2] + QStringLiteral(" GROUP BY 1 ORDER BY 1"));
                while (q.Naechste()) {
                    const QString name = q.Null(0) ? ohne : q.Text(0);
                    // The index is the size before the group is appended, so this line has to stay
                    // above the push_back.
                    gruppe.insert(name.toCaseFolded(), int(n.gruppen.size()));
                    n.gruppen.push_back({name});
                }
            }
            // `id` is the start number here, in the sort order as well. `ohne` is bound twice,
            // once for a missing club and once for a missing class. A fee of -1 marks a
            // participant without a class.
            PdfBoden::Abfrage q(
                Handle(f),
                QStringLiteral("SELECT ") + StartnrColumns[2]
                    + QStringLiteral(
                        " AS id, nachname, vorname, CASE WHEN nullif(trim(verein), '') IS NULL "
                        "THEN ? ELSE trim(verein) END AS grp, CASE WHEN coalesce(klasse, 0) = 0 THEN ? ELSE "
                        "klname END AS klsname, CASE WHEN coalesce(klasse, 0) = 0 THEN -1 ELSE k.nenngeld END "
                        "AS betrag FROM tblTeilnehmer AS t LEFT OUTER JOIN tblKlasse AS k ON t.klasse = k.id "
                        "LEFT OUTER JOIN tblMannschaft AS m ON t.mannschaft = m.id WHERE ")
                    + AktivColumns[2] + QStringLiteral(" AND ") + StartnrColumns[2]
                    + QStringLiteral(" > 0 ORDER BY grp COLLATE GERMAN, id, nachname, vorname"),
                {ohne, ohne});
            // A negative standard fee counts as 0.
            const qint64 standard = std::max<qint64>(0, f.bewerb->nenngeld);
            while (q.Naechste()) {
                // A class fee of 12.5 gives 125000; the marker -1 gives the standard fee. Rounding
                // matters because a decimal fee may lie just below its exact value as a double,
                // and plain truncation would lose a unit.
                const qint64 fee = q.Zahl(5) < 0 ? standard : std::llround(q.Zahl(5) * 10000.0);
                // Folded in the same way as at the insert, so spellings that differ only in case
                // land in one group. A row whose club is not among the groups is left out.
                const auto g = gruppe.constFind(q.Text(3).toCaseFolded());
                if (g == gruppe.constEnd())
                    continue;
                // Whole numbers keep the totals exact: 25 members at 125000 make 3125000, which is
                // 312.50.
                n.gruppen[size_t(*g)].summe += fee;
                ++n.gruppen[size_t(*g)].anzahl;
                n.zeilen.push_back({q.Int(0), *g, fee, q.Text(1), q.Text(2), q.Text(4)});
            }
            return n;
        },
        [](const NenngeldZeile &z) { return z.nachname + QLatin1Char(' ') + z.vorname; });
}

// Applied to all benchmarks, so a list and its floor have the same sizes and repetitions, and the
// table in main() finds a pair for each size.
void Groessen(benchmark::internal::Benchmark *b)
{
    BenchZweiGroessen(b);
    b->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
}

// main() puts these names together from the list's name: "BM_" + name for the list, and "Boden"
// added for the floor. A new list has to keep to that pattern and be added to the names in main().
BENCHMARK(BM_TeilnehmerlisteBoden)->Apply(Groessen);
BENCHMARK(BM_Teilnehmerliste)->Apply(Groessen);
BENCHMARK(BM_AdresslisteBoden)->Apply(Groessen);
BENCHMARK(BM_Adressliste)->Apply(Groessen);
BENCHMARK(BM_GruppenKlassenBoden)->Apply(Groessen);
BENCHMARK(BM_GruppenKlassen)->Apply(Groessen);
BENCHMARK(BM_QuotenlisteBoden)->Apply(Groessen);
BENCHMARK(BM_Quotenliste)->Apply(Groessen);
BENCHMARK(BM_EtikettenBoden)->Apply(Groessen);
BENCHMARK(BM_Etiketten)->Apply(Groessen);
BENCHMARK(BM_StartkartenBoden)->Apply(Groessen);
BENCHMARK(BM_Startkarten)->Apply(Groessen);
BENCHMARK(BM_NenngeldBoden)->Apply(Groessen);
BENCHMARK(BM_Nenngeld)->Apply(Groessen);

} // namespace

int main(int argc, char **argv)
{
    // Has to stay the first statement, so that the heap is tuned before Qt and the fixtures
    // allocate from it.
    TuneHeapInTunedCopy();
    // Lets the benchmark run without a display, unless the caller has chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps referring to the argument count and array it is given. They live in `qt`,
    // which is declared first and so outlives `app`.
    TQtArgs qt(argc, argv);
    QApplication app(qt.argc, qt.argv.data());
    // The program always has its logo, and the lists print it.
    LogoImage = LoadJpeg(QStringLiteral(TORVANA_RESOURCES "/RKB_JPG.jpg"));
    benchmark::Initialize(&argc, argv);
    TimeReporter before, after;
    // On false there is no table to print in this process, but the cleanup is the same as at the
    // end.
    if (!RunBeforeAndAfterTuning(before, after)) {
        benchmark::Shutdown();
        // Cleared by hand while `app` still exists, so that the database connections are closed
        // before the application object goes.
        BenchFixtures<Fixture>().clear();
        return 0;
    }
    std::printf("\nEach list laid out and written to PDF, median of 3, against its floor of the same run:\n");
    // These have to be the sizes the benchmarks were registered with, as they are part of the
    // names looked up. At 40 participants the fixture has one club and 66 possible names.
    const std::vector<int> sizes = BenchSmoke() ? std::vector<int>{40} : std::vector<int>{kBenchKlein, kBenchGross};
    for (const TimeReporter *r : {&before, &after}) {
        // A pass without times gets no heading and no rows.
        if (r->ms.empty())
            continue;
        std::printf("%s\n", r == &before ? "untuned heap" : "tuned heap");
        for (const char *n : {"Teilnehmerliste", "Adressliste", "GruppenKlassen", "Quotenliste", "Etiketten",
                              "Startkarten", "Nenngeld"})
            for (const int size : sizes) {
                // The longest name, "BM_TeilnehmerlisteBoden/32000", has 29 characters. snprintf
                // would cut a longer one, and the lookup would then not find it.
                char list[64], floor[64], what[64];
                std::snprintf(list, sizeof list, "BM_%s/%d", n, size);
                std::snprintf(floor, sizeof floor, "BM_%sBoden/%d", n, size);
                std::snprintf(what, sizeof what, "%s, %d participants", n, size);
                // The factor is the goal: a floor of 100 ms allows the list 120 ms.
                PrintAgainstFloor(what, MsOf(*r, list), MsOf(*r, floor), 1.2);
            }
    }
    benchmark::Shutdown();
    BenchFixtures<Fixture>().clear();
    return 0;
}
