// The official result list of a two-run giant slalom with 2,000 and with 32,000 entries (one in
// twenty out, the others classified in two categories) printed through the shipped layout to a
// PDF file, as the command prints it: parameters, report choice, rows, layout and PDF. Its floor,
// in the same run: the same pages written by a hand-written loop, a QPdfWriter at the same
// resolution and a QPainter drawing every text the list draws, in its font and field, each row's
// texts formatted from the entry (checked against the list's pages before it is measured). Goal:
// the list within 1.2 times its floor. Beside them the start list of the same entries and a
// certificate for every classified entry (2,000 only). All run twice: with glibc's own heap
// thresholds and in a fresh process that tunes its heap at start, as the program runs.
#include "core/BefehlsKontext.h"
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/DbVer.h"
#include "core/GlobalVars.h"
#include "core/ListUtils.h"
#include "core/TimeUtils.h"
#include "platform/report/ReportRender.h"
#include "results/output/PrintRangliste.h"
#include "results/output/PrintStartliste.h"
#include "results/output/PrintUrkunden.h"
#include "results/output/ReportRun.h"

#include "BenchSupport.h"
#include "PdfBoden.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<TDM1> dm;
    std::unique_ptr<TBewerb> bewerb;
    TRanglisteErgebnis rangliste;
    TStartlisteList startliste;
    int zeilen, ausgeschieden;
    int seiten = 0; // pages of the printed result list
    explicit Fixture(int rows) : zeilen(rows), ausgeschieden(rows / 20)
    {
        const QString file = QDir(dir.path()).filePath(QStringLiteral("GS.db"));
        CreateBwbTemplate(file, 2);
        dm = std::make_unique<TDM1>();
        DM1 = dm.get();
        dm->OpenBewerb(file);
        bewerb = std::make_unique<TBewerb>(false, quint8(2));
        TBewerb &b = *bewerb;
        b.datei = file;
        b.neu = false;
        b.ort = QStringLiteral("Musterdorf");
        b.code_aktiv = b.verein_aktiv = b.nation_aktiv = b.jahrgang_aktiv = true;
        TDisziplin &d = b.disziplin[2];
        d.aktiv = true;
        d.durchgaenge = 2;
        d.bewerbsbezeichnung = QStringLiteral("Bezirkscup Riesentorlauf");
        d.SetListenkopfItem(3, QStringLiteral("K.Leiter"));
        d.SetListenkopfItem(94, QStringLiteral("Riesentorlauf"));
        Bewerb = bewerb.get();
        CurrentDiscipline = 2;
        b.WriteData(CurrentBefehlsKontext());
        ReportProjectFile = QStringLiteral(TORVANA_RESOURCES "/Torvana.rav");

        rangliste.options.Gruppierung = TGruppierung::Kategorie;
        for (int i = 0; i < zeilen; ++i) {
            auto e = std::make_unique<TPersonRang>();
            const bool aus = i >= zeilen - ausgeschieden;
            const bool damen = i < (zeilen - ausgeschieden) / 2;
            e->startnr = i + 1;
            e->code = QString::number(50001000 + i);
            e->nachname = QStringLiteral("MUSTERMANN%1").arg(i);
            e->vorname = damen ? QStringLiteral("Anna") : QStringLiteral("Jörg");
            e->jahrgang = 1970 + i % 40;
            e->verein = QStringLiteral("SC Musterdorf %1").arg(i % 80);
            e->nation = QStringLiteral("AUT");
            e->grp = aus ? QString() : damen ? QStringLiteral("Damen") : QStringLiteral("Herren");
            e->lauf[0] = {0, 0, 0, (60.0 + i / 100.0) / 86400.0, {}};
            e->lauf[1] = {aus ? 3 : 0, 0, 0, aus ? RangKeineZeit : (61.0 + i / 100.0) / 86400.0,
                          aus ? QStringLiteral("Tor 7") : QString()};
            e->status = TRangStatus::AusGepackt(aus ? 23 : 0);
            e->total = aus ? RangKeineZeit : e->lauf[0].netto + e->lauf[1].netto;
            e->rang = e->position = aus ? 0 : i % ((zeilen - ausgeschieden) / 2) + 1;
            rangliste.liste.push_back(std::move(e));
        }
        for (const auto &e : rangliste.liste) {
            TStartlistePerson p;
            p.startnr = e->startnr;
            p.code = e->code;
            p.nachname = e->nachname;
            p.vorname = e->vorname;
            p.jahrgang = e->jahrgang;
            p.verein = e->verein;
            p.nation = e->nation;
            p.grp = e->grp;
            startliste.push_back(p);
        }
    }
    QString pdf(const char *name) const { return QDir(dir.path()).filePath(QLatin1String(name)); }
};

// One competition at a time is the open one.
Fixture &F(int rows = BenchSize(kBenchKlein, 40))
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

void BM_RanglistePdf(benchmark::State &state)
{
    Fixture &f = F(int(state.range(0)));
    Rpt::ReportSystem &system = ReportSystem1();
    system.OverrideSetup = nullptr;
    system.OverridePreview = nullptr;
    system.output.destination = Rpt::Destination::File;
    system.output.format = Rpt::FileFormat::Pdf;
    system.output.fileName = f.pdf("rangliste.pdf");
    for (auto _ : state)
        if (!PrintRangliste(CurrentBefehlsKontext(), f.rangliste))
            state.SkipWithError("not printed");
    state.counters["bytes"] = double(QFile(system.output.fileName).size());
}

// --- the floor ---------------------------------------------------------------------------------
// The same pages the list prints, written by a hand-written loop: every text the list draws, in
// its font, at its field, each row's texts formatted from the entry, the page broken where the
// list breaks it; a QPdfWriter at the same resolution and one QPainter. Before it is measured it
// is checked against the list's own pages (texts, fields, fonts), so that it cannot drift into
// drawing less.

// The list's fonts, all Arial.
enum BodenSchrift { S7, S7Kursiv, S8, S8Fett, S9, S9Fett, S10, S10Fett, S12Fett, S14Fett, kBodenSchriften };
constexpr struct {
    double punkte;
    quint8 stil;
} kBodenSchrift[kBodenSchriften] = {{7, 0},
                                    {7, Rpt::PageItem::Italic},
                                    {8, 0},
                                    {8, Rpt::PageItem::Bold},
                                    {9, 0},
                                    {9, Rpt::PageItem::Bold},
                                    {10, 0},
                                    {10, Rpt::PageItem::Bold},
                                    {12, Rpt::PageItem::Bold},
                                    {14, Rpt::PageItem::Bold}};
enum BodenAusrichtung { Links, Mitte, Rechts, MitteUmbrochen };

struct BodenFeld {
    double x, y, w, h;
    BodenSchrift schrift;
    BodenAusrichtung ausrichtung;
    const char *text;
};

// The first page's heading and list header, as the fixture's competition fills them: the
// captions of what it leaves empty are left out.
constexpr BodenFeld kKopf[] = {
    {1.75, 0.40, 4.77, 0.50, S14Fett, MitteUmbrochen, "Bezirkscup Riesentorlauf"},
    {1.75, 0.92, 4.77, 0.22, S12Fett, Mitte, "Riesentorlauf"},
    {1.75, 1.16, 4.77, 0.20, S10, Mitte, nullptr}, // date and place, below
    {3.00, 1.38, 3.00, 0.16, S8, Links, " "},
    {0.45, 1.58, 7.37, 0.24, S12Fett, Mitte, "OFFIZIELLE ERGEBNISLISTE"},
    {0.45, 1.96, 1.20, 0.15, S8, Links, "Wettkampfleiter"},
    {1.65, 1.96, 2.40, 0.15, S8, Links, "K.Leiter.................................................. "},
    {5.40, 1.96, 2.40, 0.15, S8, Links, " "},
};
// The list header keeps the one row its official fills and its two rules.
constexpr double kKopfLinie = 1.92, kKopfEnde = 2.12, kKopfSpalten = 2.23; // first page

// The column heads on every page, from its top (y 0).
constexpr BodenFeld kSpalten[] = {
    {0.45, 0, 0.35, 0.18, S8Fett, Rechts, "Rg."},    {0.83, 0, 0.35, 0.18, S8Fett, Rechts, "StNr"},
    {1.23, 0, 0.60, 0.18, S8Fett, Links, "Code"},    {1.87, 0, 1.88, 0.18, S8Fett, Links, "Name / Verein"},
    {3.78, 0, 0.25, 0.18, S8Fett, Links, "JG"},      {4.05, 0, 0.35, 0.18, S8Fett, Links, "VB"},
    {4.43, 0, 0.62, 0.18, S8Fett, Rechts, "Zeit-1"}, {5.07, 0, 0.62, 0.18, S8Fett, Rechts, "Zeit-2"},
    {5.71, 0, 0.70, 0.18, S8Fett, Rechts, "Total"},  {6.43, 0, 0.60, 0.18, S8Fett, Rechts, "Diff"},
};
constexpr double kSpaltenOben = 0.46, kSpaltenLinie = 0.21, kSpaltenHoehe = 0.25;
// The short head above the column heads of every page after the first.
constexpr double kFolgeText = 0.42, kFolgeLinie = 0.62, kFolgeHoehe = 0.26;
constexpr double kGruppeText = 0.07, kGruppeHoehe = 0.30, kZeile = 0.34, kFuss = 11.05;
constexpr double kLinks = 0.45, kBreite = 7.37;

QFont BodenFont(int schrift, double punkte)
{
    QFont s(QStringLiteral("Arial"));
    s.setPointSizeF(punkte);
    s.setBold(kBodenSchrift[schrift].stil & Rpt::PageItem::Bold);
    s.setItalic(kBodenSchrift[schrift].stil & Rpt::PageItem::Italic);
    s.setHintingPreference(QFont::PreferNoHinting);
    return s;
}

// A text too wide for its field is set smaller, in quarter points down to 0.7 of its size, and
// moved down to keep its baseline, as the list sets it. Each distinct text is shaped once on the
// measuring pixels, measured by that shape and drawn from its glyphs, as the program does.
struct BodenSetzer {
    PdfBoden::Former former;
    std::map<int, QFontMetricsF> masse; // by font and quarter points

    const QFontMetricsF &Masse(int schrift, double punkte)
    {
        const int key = schrift * 1000 + int(punkte * 4);
        auto it = masse.find(key);
        if (it == masse.end())
            it = masse.emplace(key, QFontMetricsF(BodenFont(schrift, punkte), former.Geraet())).first;
        return it->second;
    }
    double Breite(int schrift, double punkte, const QString &t, const PdfBoden::Geformt *&form)
    {
        form = nullptr;
        if (!PdfBoden::EineZeile(t))
            return Masse(schrift, punkte).horizontalAdvance(t);
        form = &former.Form(PdfBoden::TextSchluessel{t, QString(), punkte, 0, schrift}, BodenFont(schrift, punkte));
        return form->breite;
    }
    // The size the text is set in, how far it moves down, and its shape (none when it wraps).
    PdfBoden::Gesetzt Setzen(const BodenFeld &k, const QString &t)
    {
        const double groesse = kBodenSchrift[k.schrift].punkte;
        if (k.ausrichtung == MitteUmbrochen || t.isEmpty())
            return {groesse, 0, nullptr};
        const double platz = (k.w > 4 * Rpt::kFieldGap ? k.w - Rpt::kFieldGap : k.w) * Rpt::kMeasureDpi;
        const PdfBoden::Geformt *form = nullptr;
        const double breite = Breite(k.schrift, groesse, t, form);
        if (breite <= platz)
            return {groesse, 0, form};
        for (double p = std::floor(groesse * platz / breite * 4) / 4; p >= groesse * Rpt::kFitFloor - 1e-9; p -= 0.25)
            if (Breite(k.schrift, p, t, form) <= platz)
                return {p, (Masse(k.schrift, groesse).ascent() - Masse(k.schrift, p).ascent()) / Rpt::kMeasureDpi,
                        form};
        Breite(k.schrift, groesse, t, form);
        return {groesse, 0, form}; // no list of the fixture's has it
    }
};

// Draws the floor's pages onto `out`: text(feld, text, points), line(x, y, width), page() before
// each page after the first.
template<typename Ausgabe>
void BodenSeiten(const Fixture &f, int seiten, const QString &druckzeit, Ausgabe &out)
{
    BodenSetzer setzer;
    auto setzen = [&](BodenFeld k, const QString &t) {
        const PdfBoden::Gesetzt g = setzer.Setzen(k, t);
        k.y += g.tiefer;
        out.text(k, t, g.punkte, g.form);
    };
    const QString copyright = CopyrightText();
    const QString datumOrt = QStringLiteral("Bewerbsnummer     DRHR,  Musterdorf (GER)");
    const QString folgeKopf =
        QStringLiteral("Bezirkscup Riesentorlauf – Riesentorlauf – OFFIZIELLE ERGEBNISLISTE – Musterdorf (GER)");
    int seite = 0;
    double y = 0;
    auto feld = [&](double x, double yy, double w, double h, BodenSchrift s, BodenAusrichtung a, const QString &t) {
        setzen(BodenFeld{x, yy, w, h, s, a, nullptr}, t);
    };
    auto neueSeite = [&] {
        if (seite > 0)
            out.page();
        ++seite;
        out.line(kLinks, kFuss, kBreite);
        feld(0.45, 11.25, 2.20, 0.14, S7, Links, druckzeit);
        feld(2.85, 11.25, 2.57, 0.14, S7, Mitte, copyright);
        feld(5.82, 11.25, 2.00, 0.16, S8, Rechts, QStringLiteral("Seite %1 von %2").arg(seite).arg(seiten));
        double oben = kSpaltenOben;
        if (seite > 1) {
            feld(kLinks, kFolgeText, kBreite, 0.16, S8Fett, Links, folgeKopf);
            out.line(kLinks, kFolgeLinie, kBreite);
            oben += kFolgeHoehe;
        }
        if (seite == 1) {
            for (const BodenFeld &k : kKopf)
                setzen(k, k.text ? QString::fromUtf8(k.text) : datumOrt);
            out.line(kLinks, kKopfLinie, kBreite);
            out.line(kLinks, kKopfEnde, kBreite);
            oben = kKopfSpalten;
        }
        for (const BodenFeld &k : kSpalten)
            setzen(BodenFeld{k.x, oben, k.w, k.h, k.schrift, k.ausrichtung, nullptr}, QString::fromUtf8(k.text));
        out.line(kLinks, oben + kSpaltenLinie, kBreite);
        y = oben + kSpaltenHoehe;
    };
    auto gruppe = [&](const QString &name) {
        feld(kLinks, y + kGruppeText, kBreite, 0.19, S10Fett, Links, name);
        y += kGruppeHoehe;
    };
    const QString aus = QStringLiteral("Disqualifiziert  2. Durchgang");
    QString offen; // the heading of the rows being printed
    const int dezimalen = 2;
    const TZeitGenauigkeit genauigkeit = ZeitGenauigkeit(*CurrentBefehlsKontext().settings);
    for (const auto &p : f.rangliste.liste) {
        const TPersonRang &e = *p;
        const QString heading = e.status.IsKlassiert() ? e.grp : aus;
        if (heading != offen && e.status.IsKlassiert()) { // each category on a page of its own
            neueSeite();
            gruppe(heading);
        } else if (heading != offen) {
            if (y + kGruppeHoehe + kZeile > kFuss)
                neueSeite();
            gruppe(heading);
        } else if (y + kZeile > kFuss) {
            neueSeite();
            gruppe(heading);
        }
        offen = heading;
        const QString jg = QStringLiteral("%1").arg(e.jahrgang % 100, 2, 10, QLatin1Char('0'));
        if (e.status.IsKlassiert()) {
            feld(0.45, y, 0.35, 0.17, S9, Rechts, QString::number(e.rang) + QLatin1Char('.'));
            feld(0.83, y, 0.35, 0.17, S9, Rechts, QString::number(e.startnr));
            feld(1.23, y, 0.60, 0.17, S9, Links, e.code);
            feld(1.87, y, 1.88, 0.17, S9, Links, e.nachname + QLatin1Char(' ') + e.vorname);
            feld(3.78, y, 0.25, 0.17, S9, Links, jg);
            feld(4.05, y, 0.35, 0.17, S9, Links, e.nation);
            feld(4.43, y, 0.62, 0.17, S9, Rechts, FormatZeit(e.lauf[0].netto, genauigkeit, 0, 0, dezimalen));
            feld(5.07, y, 0.62, 0.17, S9, Rechts, FormatZeit(e.lauf[1].netto, genauigkeit, 0, 0, dezimalen));
            feld(5.71, y, 0.70, 0.17, S9Fett, Rechts, FormatZeit(e.total, genauigkeit, 0, 0, dezimalen));
        } else {
            feld(0.83, y, 0.35, 0.17, S9, Rechts, QString::number(e.startnr));
            feld(1.23, y, 0.60, 0.17, S9, Links, e.code);
            feld(1.87, y, 1.88, 0.17, S9, Links, e.nachname + QLatin1Char(' ') + e.vorname);
            feld(3.78, y, 0.25, 0.17, S9, Links, jg);
            feld(4.05, y, 0.35, 0.17, S9, Links, e.nation);
            feld(4.43, y, 3.39, 0.17, S8, Links, e.lauf[1].disqualtext);
        }
        feld(1.87, y + 0.17, 2.50, 0.15, S7Kursiv, Links, e.verein);
        y += kZeile;
    }
    out.line(kLinks, y + 0.02, kBreite);
    const int klassiert = int(std::count_if(f.rangliste.liste.begin(), f.rangliste.liste.end(),
                                            [](const auto &e) { return e->status.IsKlassiert(); }));
    const int gelistet = int(f.rangliste.liste.size());
    feld(kLinks, y + 0.24, kBreite, 0.15, S8, Links,
         QStringLiteral("Teilnehmer: %1    klassiert: %2    nicht klassiert: %3")
             .arg(FormatZahl(gelistet), FormatZahl(klassiert), FormatZahl(gelistet - klassiert)));
}

// The floor's output: the PDF.
struct BodenPdf {
    QPdfWriter writer;
    QPainter painter;
    double dpi;
    std::map<int, std::pair<QFont, double>> schriften; // with its ascent, by font and quarter points
    int aktiv = -1;
    QPen linie;

    explicit BodenPdf(const QString &file) : writer(file)
    {
        writer.setResolution(int(Rpt::kMeasureDpi));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF());
        painter.begin(&writer);
        dpi = writer.resolution();
        linie = QPen(Qt::black);
        linie.setWidthF(0.5 / 72 * dpi);
    }
    void text(const BodenFeld &k, const QString &t, double punkte, const PdfBoden::Geformt *form)
    {
        if (form) {
            double x = k.x * dpi;
            if (k.ausrichtung == Rechts)
                x += k.w * dpi - form->breite;
            else if (k.ausrichtung == Mitte)
                x += (k.w * dpi - form->breite) / 2;
            for (const QGlyphRun &lauf : form->laeufe)
                painter.drawGlyphRun(QPointF(x, k.y * dpi), lauf);
            return;
        }
        const int key = k.schrift * 1000 + int(punkte * 4);
        auto it = schriften.find(key);
        if (it == schriften.end()) {
            QFont s = BodenFont(k.schrift, punkte);
            const double oben = QFontMetricsF(s, &writer).ascent();
            it = schriften.emplace(key, std::pair(s, oben)).first;
        }
        if (aktiv != key) {
            painter.setFont(it->second.first);
            aktiv = key;
        }
        if (k.ausrichtung == Links) {
            painter.drawText(QPointF(k.x * dpi, k.y * dpi + it->second.second), t);
            return;
        }
        const int flags = k.ausrichtung == Rechts ? Qt::AlignRight | Qt::AlignTop | Qt::TextDontClip
            : k.ausrichtung == Mitte              ? Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip
                                                  : Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
        painter.drawText(QRectF(k.x * dpi, k.y * dpi, k.w * dpi, k.h * dpi), flags, t);
    }
    void line(double x, double y, double w)
    {
        const QPen pen = painter.pen();
        painter.setPen(linie);
        painter.drawLine(QPointF(x * dpi, y * dpi), QPointF((x + w) * dpi, y * dpi));
        painter.setPen(pen);
    }
    void page() { writer.newPage(); }
};

// The floor's output for the check: each page's texts with field and font, as the list's page
// stream holds them.
struct BodenTexte {
    std::vector<std::vector<std::string>> seiten{1};
    static std::string Zeile(const QString &t, double x, double y, double w, double punkte, int stil)
    {
        char feld[96];
        std::snprintf(feld, sizeof feld, " @%.3f,%.3f w%.3f %.1fpt s%d", x, y, w, punkte, stil);
        return t.toStdString() + feld;
    }
    void text(const BodenFeld &k, const QString &t, double punkte, const PdfBoden::Geformt *)
    {
        seiten.back().push_back(Zeile(t, k.x, k.y, k.w, punkte, kBodenSchrift[k.schrift].stil));
    }
    void line(double, double, double) { }
    void page() { seiten.emplace_back(); }
};

// Empty when the floor draws the texts the list drew, else the first difference.
std::string BodenAbweichung(const Fixture &f, const Rpt::PageStream &liste, const QString &druckzeit)
{
    BodenTexte boden;
    BodenSeiten(f, liste.pageCount(), druckzeit, boden);
    if (int(boden.seiten.size()) != liste.pageCount())
        return "pages: floor " + std::to_string(boden.seiten.size()) + ", list " + std::to_string(liste.pageCount());
    for (int i = 0; i < liste.pageCount(); ++i) {
        std::vector<std::string> soll;
        for (const Rpt::PageItem &it : liste.pages[i].items)
            if (it.type == Rpt::PageItem::Text)
                soll.push_back(
                    BodenTexte::Zeile(it.text, it.rect.x(), it.rect.y(), it.rect.width(), it.fontSize, it.fontStyle));
        std::vector<std::string> ist = boden.seiten[size_t(i)];
        std::sort(soll.begin(), soll.end());
        std::sort(ist.begin(), ist.end());
        if (soll != ist) {
            const auto [a, b] = std::mismatch(soll.begin(), soll.end(), ist.begin(), ist.end());
            return "page " + std::to_string(i + 1) + ": list \"" + (a == soll.end() ? "" : *a) + "\", floor \""
                + (b == ist.end() ? "" : *b) + "\"";
        }
    }
    return {};
}

void BM_Boden(benchmark::State &state)
{
    Fixture &f = F(int(state.range(0)));
    // The print time the list shows, fixed for the check and the measured runs alike.
    const QString druckzeit = QStringLiteral("Gedruckt: ") + DruckzeitText(QDateTime::currentDateTime());
    if (f.seiten == 0) {
        Rpt::ReportSystem &system = ReportSystem1();
        system.OverrideSetup = nullptr;
        system.output.destination = Rpt::Destination::Preview;
        Rpt::PageStream liste;
        system.OverridePreview = [&liste](Rpt::ReportSystem &, const Rpt::PageStream &s) { liste = s; };
        PrintRangliste(CurrentBefehlsKontext(), f.rangliste);
        system.OverridePreview = nullptr;
        system.output.destination = Rpt::Destination::File;
        // A minute may turn between the list and this line.
        for (Rpt::Page &p : liste.pages)
            for (Rpt::PageItem &it : p.items)
                if (it.text.startsWith(QLatin1String("Gedruckt: ")))
                    it.text = druckzeit;
        if (const std::string d = BodenAbweichung(f, liste, druckzeit); !d.empty()) {
            state.SkipWithError(("the floor draws other texts than the list, " + d).c_str());
            return;
        }
        f.seiten = liste.pageCount();
    }
    const QString file = f.pdf("boden.pdf");
    for (auto _ : state) {
        BodenPdf pdf(file);
        BodenSeiten(f, f.seiten, druckzeit, pdf);
        pdf.painter.end();
    }
}

void BM_StartlistePdf(benchmark::State &state)
{
    TStartlisteParameter p;
    p.disziplin = 2;
    p.durchgang = 1;
    p.durchgaenge = 2;
    Rpt::ReportProject &project = ravReport();
    const QString pdf = F().pdf("startliste.pdf");
    for (auto _ : state) {
        TStartlisteConnection c(F().startliste, p,
                                ZeitDezimalen(p.disziplin, CurrentBefehlsKontext().settings->TimeDecimals),
                                ZeitGenauigkeit(*CurrentBefehlsKontext().settings));
        TReportRun run(QStringLiteral("rptStartliste"), project);
        run.addConnection(&c);
        run.preparePages(CurrentBefehlsKontext());
        Rpt::WritePdf(project.execute(QStringLiteral("rptStartliste")), pdf);
    }
}

// One page for each of the 2,850 classified, as the certificate command prints them.
void BM_UrkundenPdf(benchmark::State &state)
{
    Rpt::ReportSystem &system = ReportSystem1();
    system.OverrideSetup = nullptr;
    system.OverridePreview = nullptr;
    system.output.destination = Rpt::Destination::File;
    system.output.format = Rpt::FileFormat::Pdf;
    system.output.fileName = F().pdf("urkunden.pdf");
    TUrkundenAuswahl a;
    a.gruppierung = TGruppierung::Kategorie;
    a.sortierung = std::nullopt;
    a.anzahl = F().zeilen;
    const TRanglisteBuilder copy = [](const TBefehlsKontext &, const TRanglisteOptions &p) {
        TRanglisteErgebnis r;
        r.options = p;
        for (const auto &e : F().rangliste.liste)
            r.liste.push_back(std::make_unique<TPersonRang>(*e));
        return r;
    };
    for (auto _ : state)
        if (!PrintUrkunden(CurrentBefehlsKontext(), a, copy))
            state.SkipWithError("not printed");
}

BENCHMARK(BM_Boden)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_RanglistePdf)->Apply(BenchZweiGroessen)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_StartlistePdf)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));
BENCHMARK(BM_UrkundenPdf)->Unit(benchmark::kMillisecond)->Repetitions(BenchSize(3));

} // namespace

int main(int argc, char **argv)
{
    TuneHeapInTunedCopy();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TQtArgs qt(argc, argv);
    QGuiApplication app(qt.argc, qt.argv.data());
    // TORVANA_RANGLISTE_PDF_DIR: the result list of 2,000 written there twice, drawn from the
    // shaping its layout made (neu.pdf) and shaped anew for the PDF (anew.pdf), to be compared.
    if (const QString keep = qEnvironmentVariable("TORVANA_RANGLISTE_PDF_DIR"); !keep.isEmpty()) {
        Rpt::ReportSystem &system = ReportSystem1();
        system.OverrideSetup = nullptr;
        system.output.destination = Rpt::Destination::Preview;
        Rpt::PageStream stream;
        system.OverridePreview = [&stream](Rpt::ReportSystem &, const Rpt::PageStream &s) { stream = s; };
        const Fixture &f = F();
        PrintRangliste(CurrentBefehlsKontext(), f.rangliste);
        Rpt::WritePdf(stream, QDir(keep).filePath(QStringLiteral("neu.pdf")));
        Rpt::WritePdf(Rpt::PageStream::load(stream.save()), QDir(keep).filePath(QStringLiteral("anew.pdf")));
        std::printf("%d pages written to %s\n", stream.pageCount(), qPrintable(keep));
        BenchFixtures<Fixture>().clear();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    TimeReporter before, after;
    if (!RunBeforeAndAfterTuning(before, after)) {
        benchmark::Shutdown();
        BenchFixtures<Fixture>().clear();
        return 0;
    }
    std::printf("\nLaid out and written to PDF, median of 3, each against its floor of the same run:\n");
    for (const TimeReporter *r : {&before, &after}) {
        std::printf("%s\n", r == &before ? "untuned heap" : "tuned heap");
        for (int n : {BenchSize(kBenchKlein, 40), BenchSize(kBenchGross, 40)}) {
            const std::string arg = BenchArg(n), what = "result list, " + std::to_string(n) + " entries";
            PrintAgainstFloor(what.c_str(), MsOf(*r, "BM_RanglistePdf" + arg), MsOf(*r, "BM_Boden" + arg), 1.2);
        }
        std::printf("start list, %d entries %.0f ms; certificates %.0f ms\n", F().zeilen, MsOf(*r, "BM_StartlistePdf"),
                    MsOf(*r, "BM_UrkundenPdf"));
    }
    benchmark::Shutdown();
    BenchFixtures<Fixture>().clear();
    return 0;
}
