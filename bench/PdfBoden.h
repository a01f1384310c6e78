#pragma once
// The floor of a printed list: its pages written the plainest way, a QPdfWriter at the layout's
// resolution and one QPainter drawing every text in its font and field (each distinct text
// measured and shaped once and drawn from its glyphs wherever it comes again, as the program does,
// and set smaller where it does not fit, as the layout sets it), every line, frame and picture;
// and its rows read through the SQLite C API into plain structs. The pages it draws are either
// the list's own, taken once from a run of the list outside the timing (a lower bound that leaves
// out where the layout places each row's texts), or the rows placed by hand (Platzieren): the
// list's whole work.
#include "platform/SqliteCollation.h"
#include "platform/report/ReportRender.h"

#include <QAbstractTextDocumentLayout>
#include <QByteArray>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QTextDocument>
#include <QTextLayout>

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace PdfBoden {

// --- the rows ----------------------------------------------------------------------------------

// One prepared statement of a list's query, its columns found by name once.
class Abfrage {
public:
    Abfrage(sqlite3 *h, const QString &sql, const std::vector<QString> &binds = {}) : m_h(h)
    {
        const QByteArray u = sql.toUtf8();
        if (sqlite3_prepare_v2(h, u.constData(), int(u.size()), &m_s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(h));
        for (size_t i = 0; i < binds.size(); ++i) {
            const QByteArray b = binds[i].toUtf8();
            sqlite3_bind_text(m_s, int(i) + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        }
    }
    Abfrage(const QSqlDatabase &db, const QString &sql, const std::vector<QString> &binds = {})
        : Abfrage(SqliteCollation::Handle(db), sql, binds)
    { }
    ~Abfrage() { sqlite3_finalize(m_s); }
    Abfrage(const Abfrage &) = delete;
    Abfrage &operator=(const Abfrage &) = delete;

    bool Naechste()
    {
        const int rc = sqlite3_step(m_s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(m_h));
        return rc == SQLITE_ROW;
    }
    int Spalte(const char *name) const
    {
        for (int i = 0, n = sqlite3_column_count(m_s); i < n; ++i)
            if (qstricmp(sqlite3_column_name(m_s, i), name) == 0)
                return i;
        throw std::runtime_error(std::string("no column ") + name);
    }
    bool Null(int c) const { return sqlite3_column_type(m_s, c) == SQLITE_NULL; }
    int Int(int c) const { return sqlite3_column_int(m_s, c); }
    double Zahl(int c) const { return sqlite3_column_double(m_s, c); }
    QString Text(int c) const
    {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(m_s, c));
        return t ? QString::fromUtf8(t, sqlite3_column_bytes(m_s, c)) : QString();
    }

private:
    sqlite3 *m_h;
    sqlite3_stmt *m_s = nullptr;
};

// --- the pages ---------------------------------------------------------------------------------

struct Stueck {
    Rpt::PageItem::Type art;
    QString text;
    int schrift = -1; // into Seiten::schriften
    QRectF feld;      // inches
    quint32 flags = 0;
    QColor farbe, fuellung;
    double stift = 0; // points
    int bild = -1;
};
struct Seite {
    double breite, hoehe;
    std::vector<Stueck> stuecke;
};
struct Schrift {
    QString familie;
    double punkte;
    quint8 stil;
};
struct Seiten {
    QString titel;
    std::vector<Seite> seiten;
    std::vector<Schrift> schriften;
    std::vector<QImage> bilder;
};

// The pages a run of the list made, in plain form.
inline Seiten AusLayout(const Rpt::PageStream &s)
{
    Seiten out;
    out.titel = s.title;
    out.bilder.assign(s.images.begin(), s.images.end());
    std::map<std::tuple<QString, double, int>, int> index;
    for (const Rpt::Page &p : s.pages) {
        Seite seite{p.width, p.height, {}};
        for (const Rpt::PageItem &it : p.items) {
            Stueck st{it.type, it.text, -1, it.rect, it.flags, it.color, it.fill, it.penWidth, it.image};
            if (it.type == Rpt::PageItem::Text || it.type == Rpt::PageItem::RichText) {
                const auto key = std::tuple(it.fontFamily, it.fontSize, int(it.fontStyle));
                auto f = index.find(key);
                if (f == index.end()) {
                    f = index.emplace(key, int(out.schriften.size())).first;
                    out.schriften.push_back({it.fontFamily, it.fontSize, it.fontStyle});
                }
                st.schrift = f->second;
            }
            seite.stuecke.push_back(std::move(st));
        }
        out.seiten.push_back(std::move(seite));
    }
    return out;
}

inline QFont MachSchrift(const QString &familie, double punkte, quint8 stil)
{
    QFont f(familie);
    f.setPointSizeF(punkte);
    f.setBold(stil & Rpt::PageItem::Bold);
    f.setItalic(stil & Rpt::PageItem::Italic);
    f.setUnderline(stil & Rpt::PageItem::Underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

// A text in one font (and, for its measuring, one field width), as a hash key.
struct TextSchluessel {
    QString text, familie;
    double punkte, breite;
    int stil;
    bool operator==(const TextSchluessel &o) const
    {
        return text == o.text && punkte == o.punkte && breite == o.breite && stil == o.stil && familie == o.familie;
    }
};
inline size_t qHash(const TextSchluessel &k, size_t seed = 0)
{
    return qHashMulti(seed, k.text, k.familie, k.punkte, k.breite, k.stil);
}

// A one-line text shaped once on the layout's measuring pixels: its width there, and its glyphs,
// which the PDF (whose pixels are the measuring ones) draws wherever the text comes again.
struct Geformt {
    QList<QGlyphRun> laeufe; // from the line's top left corner
    double breite;           // measuring pixels
};

inline bool EineZeile(const QString &t)
{
    for (QChar c : t)
        if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    return true;
}

// One line of `text` shaped on `geraet` as QPainter::drawText lays it out.
inline Geformt FormAuf(const QString &text, const QFont &font, QPaintDevice *geraet)
{
    QTextLayout layout(text, font, geraet);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::ManualWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    return Geformt{line.glyphRuns(), line.horizontalAdvance()};
}

// Texts shaped on the layout's measuring pixels, each once: one met for the first time is shaped
// for that use alone, one met again is kept from then on (a list's unique texts, names and
// numbers, would only fill memory).
class Former {
public:
    Former()
    {
        const int dpm = qRound(Rpt::kMeasureDpi / 0.0254);
        m_geraet.setDotsPerMeterX(dpm);
        m_geraet.setDotsPerMeterY(dpm);
    }
    // Valid until the next call.
    const Geformt &Form(const TextSchluessel &key, const QFont &font)
    {
        auto it = m_behalten.find(key);
        if (it != m_behalten.end())
            return *it;
        if (!m_gesehen.contains(qHash(key))) {
            m_gesehen.insert(qHash(key));
            m_einmal = FormAuf(key.text, font, &m_geraet);
            return m_einmal;
        }
        return *m_behalten.insert(key, FormAuf(key.text, font, &m_geraet));
    }
    QPaintDevice *Geraet() { return &m_geraet; }

private:
    QImage m_geraet{8, 8, QImage::Format_ARGB32_Premultiplied};
    QHash<TextSchluessel, Geformt> m_behalten;
    QSet<size_t> m_gesehen;
    Geformt m_einmal;
};

// How a text is set: its size, how far (inches) it moves down, and its shape (none for a text
// that wraps or has more lines or is underlined), valid until the next text is set.
struct Gesetzt {
    double punkte, tiefer;
    const Geformt *form;
};

// A text too wide for its field is set smaller, in quarter points down to 0.7 of its size, and
// moved down to keep its baseline. Each text is measured by its shape, the one it is drawn from.
class Setzer {
public:
    Gesetzt Setzen(const Schrift &s, const Stueck &st)
    {
        if (st.flags & Rpt::PageItem::Wrap || st.text.isEmpty())
            return {s.punkte, 0, nullptr};
        const double w = st.feld.width();
        const double platz = (w > 4 * Rpt::kFieldGap ? w - Rpt::kFieldGap : w) * Rpt::kMeasureDpi;
        const Geformt *form = nullptr;
        const double breite = Breite(st.text, s, s.punkte, form);
        if (breite <= platz)
            return {s.punkte, 0, form};
        for (double p = std::floor(s.punkte * platz / breite * 4) / 4; p >= s.punkte * Rpt::kFitFloor - 1e-9; p -= 0.25)
            if (Breite(st.text, s, p, form) <= platz)
                return {p, (Masse(s, s.punkte).ascent() - Masse(s, p).ascent()) / Rpt::kMeasureDpi, form};
        const double kleinste = s.punkte * Rpt::kFitFloor;
        Breite(st.text, s, kleinste, form);
        return {kleinste, 0, form};
    }

private:
    double Breite(const QString &text, const Schrift &s, double punkte, const Geformt *&form)
    {
        form = nullptr;
        if (!EineZeile(text) || (s.stil & Rpt::PageItem::Underline))
            return Masse(s, punkte).horizontalAdvance(text);
        form = &m_former.Form(TextSchluessel{text, s.familie, punkte, 0, int(s.stil)},
                              MachSchrift(s.familie, punkte, s.stil));
        return form->breite;
    }
    const QFontMetricsF &Masse(const Schrift &s, double punkte)
    {
        const auto key = std::tuple(s.familie, int(punkte * 4), int(s.stil));
        auto it = m_masse.find(key);
        if (it == m_masse.end())
            it = m_masse.emplace(key, QFontMetricsF(MachSchrift(s.familie, punkte, s.stil), m_former.Geraet())).first;
        return it->second;
    }
    Former m_former;
    std::map<std::tuple<QString, int, int>, QFontMetricsF> m_masse;
};

// Draws the pages onto `out`: seite(seite) before each page, text(stueck, schrift, punkte, feld,
// form) with the one-line text's shape (or nothing), and linie / rahmen / bild / reich for the
// other items.
template<typename Ausgabe>
void Zeichnen(const Seiten &s, Ausgabe &out)
{
    Setzer setzer;
    for (const Seite &seite : s.seiten) {
        out.seite(seite);
        for (const Stueck &st : seite.stuecke)
            switch (st.art) {
            case Rpt::PageItem::Text: {
                const Schrift &f = s.schriften[size_t(st.schrift)];
                const Gesetzt g = setzer.Setzen(f, st);
                // the bottom stays, as the layout keeps it
                out.text(st, f, g.punkte, st.feld.adjusted(0, g.tiefer, 0, 0), g.form);
                break;
            }
            case Rpt::PageItem::RichText: out.reich(st, s.schriften[size_t(st.schrift)]); break;
            case Rpt::PageItem::Line: out.linie(st); break;
            case Rpt::PageItem::Rect: out.rahmen(st); break;
            case Rpt::PageItem::Image: out.bild(st, s.bilder); break;
            }
    }
}

// The floor's PDF.
class Pdf {
public:
    Pdf(const QString &file, const QString &titel) : m_writer(file)
    {
        m_writer.setResolution(int(Rpt::kMeasureDpi));
        m_writer.setTitle(titel);
        m_writer.setCreator(QStringLiteral("Torvana"));
        m_writer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
        m_dpi = Rpt::kMeasureDpi;
    }
    ~Pdf()
    {
        if (m_painter.isActive())
            m_painter.end();
    }
    void seite(const Seite &s)
    {
        const QPageLayout layout(QPageSize(QSizeF(std::min(s.breite, s.hoehe), std::max(s.breite, s.hoehe)),
                                           QPageSize::Inch, QString(), QPageSize::ExactMatch),
                                 s.breite > s.hoehe ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                                 QPageLayout::Inch);
        if (!m_painter.isActive()) {
            m_writer.setPageLayout(layout);
            m_painter.begin(&m_writer);
        } else {
            m_writer.setPageLayout(layout);
            m_writer.newPage();
        }
        m_textStift = false;
    }
    void text(const Stueck &st, const Schrift &s, double punkte, const QRectF &feld, const Geformt *form)
    {
        const Fertig &f = Font(s, punkte);
        Stift(st.farbe.isValid() ? st.farbe : QColor(Qt::black));
        const QRectF r = Px(feld);
        const quint32 a = st.flags & Rpt::PageItem::AlignMask;
        if (form) {
            double x = r.x();
            if (a == Rpt::PageItem::AlignCenter)
                x += (r.width() - form->breite) / 2;
            else if (a == Rpt::PageItem::AlignRight)
                x += r.width() - form->breite;
            const bool clip = (st.flags & Rpt::PageItem::Clip) && form->breite > r.width();
            if (clip) {
                m_painter.save();
                m_painter.setClipRect(r, Qt::IntersectClip);
            }
            for (const QGlyphRun &lauf : form->laeufe)
                m_painter.drawGlyphRun(QPointF(x, r.y()), lauf);
            if (clip) {
                m_painter.restore();
                m_aktiv = nullptr;
                m_textStift = false;
            }
            return;
        }
        if (m_aktiv != &f) {
            m_painter.setFont(f.font);
            m_aktiv = &f;
        }
        int flags = Qt::AlignTop;
        flags |= a == Rpt::PageItem::AlignCenter ? Qt::AlignHCenter
            : a == Rpt::PageItem::AlignRight     ? Qt::AlignRight
            : a == Rpt::PageItem::AlignJustify   ? Qt::AlignJustify
                                                 : Qt::AlignLeft;
        if (st.flags & Rpt::PageItem::Wrap)
            flags |= Qt::TextWordWrap;
        if (!(st.flags & Rpt::PageItem::Clip))
            flags |= Qt::TextDontClip;
        m_painter.drawText(r, flags, st.text);
    }
    void reich(const Stueck &st, const Schrift &s)
    {
        QTextDocument doc;
        doc.documentLayout()->setPaintDevice(&m_writer);
        doc.setDocumentMargin(0);
        doc.setDefaultFont(MachSchrift(s.familie, s.punkte, s.stil));
        doc.setHtml(st.text);
        const QRectF r = Px(st.feld);
        doc.setTextWidth(r.width());
        m_painter.save();
        m_painter.translate(r.topLeft());
        doc.drawContents(&m_painter);
        m_painter.restore();
        m_aktiv = nullptr;
        m_textStift = false;
    }
    void linie(const Stueck &st)
    {
        QPen pen(st.farbe.isValid() ? st.farbe : QColor(Qt::black));
        pen.setWidthF(std::max(0.0, st.stift) / 72.0 * m_dpi);
        m_painter.setPen(pen);
        m_textStift = false;
        const QRectF r = Px(st.feld);
        m_painter.drawLine(r.topLeft(), r.bottomRight());
    }
    void rahmen(const Stueck &st)
    {
        if (st.stift > 0) {
            QPen pen(st.farbe.isValid() ? st.farbe : QColor(Qt::black));
            pen.setWidthF(st.stift / 72.0 * m_dpi);
            m_painter.setPen(pen);
        } else {
            m_painter.setPen(Qt::NoPen);
        }
        m_textStift = false;
        m_painter.setBrush(st.fuellung.isValid() ? QBrush(st.fuellung) : QBrush(Qt::NoBrush));
        m_painter.drawRect(Px(st.feld));
        m_painter.setBrush(Qt::NoBrush);
    }
    void bild(const Stueck &st, const std::vector<QImage> &bilder)
    {
        if (st.bild >= 0 && size_t(st.bild) < bilder.size())
            m_painter.drawImage(Px(st.feld), bilder[size_t(st.bild)]);
    }
    bool Ende() { return m_painter.end(); }

private:
    struct Fertig {
        QFont font;
        double oben; // ascent in device pixels
    };
    const Fertig &Font(const Schrift &s, double punkte)
    {
        const auto key = std::tuple(s.familie, punkte, int(s.stil));
        auto it = m_fonts.find(key);
        if (it == m_fonts.end()) {
            QFont f = MachSchrift(s.familie, punkte, s.stil);
            const double oben = QFontMetricsF(f, &m_writer).ascent();
            it = m_fonts.emplace(key, Fertig{f, oben}).first;
        }
        return it->second;
    }
    void Stift(const QColor &c)
    {
        if (m_textStift && c == m_textFarbe)
            return;
        m_painter.setPen(c);
        m_textFarbe = c;
        m_textStift = true;
    }
    QRectF Px(const QRectF &r) const
    {
        return QRectF(r.x() * m_dpi, r.y() * m_dpi, r.width() * m_dpi, r.height() * m_dpi);
    }

    QPdfWriter m_writer;
    QPainter m_painter;
    double m_dpi;
    std::map<std::tuple<QString, double, int>, Fertig> m_fonts;
    const Fertig *m_aktiv = nullptr;
    QColor m_textFarbe;
    bool m_textStift = false;
};

// --- pages placed by hand ----------------------------------------------------------------------
// A list of rows in one region of an A4 page, placed as the layout places them: each row's
// texts in their columns, the group's heading before its first row and again at the top of a
// page it runs onto, the page broken where the next band no longer fits, the heading never
// alone at a page's foot, "Seite n von N" on every page. The fixed texts (title, the first and
// the continued page's head, column heads, footer) are taken once from a run of the list, as the
// layout reads them from the report and the competition.

struct Baender {
    double titel;     // above the first page's column heads
    double folge;     // above the column heads of every later page
    double kopf;      // the column heads
    double zeile;     // one row
    double vorne = 0; // a band of no texts before the first row
};
constexpr double kLinks = 0.45, kOben = 0.4, kUnten = 11.0, kBreite = 7.37, kGruppe = 0.3, kEnde = 0.1;

inline int SchriftIndex(Seiten &s, const QString &familie, double punkte, quint8 stil)
{
    for (size_t i = 0; i < s.schriften.size(); ++i)
        if (s.schriften[i].familie == familie && s.schriften[i].punkte == punkte && s.schriften[i].stil == stil)
            return int(i);
    s.schriften.push_back({familie, punkte, stil});
    return int(s.schriften.size()) - 1;
}

struct Rahmen {
    Seiten vorlage; // its fonts and pictures, no pages
    std::vector<Stueck> titel, folge, kopf, fuss;
    int gruppeSchrift = -1, seiteSchrift = -1, normal = -1;
};

inline Rahmen RahmenAus(const Rpt::PageStream &liste, const Baender &b)
{
    Rahmen r;
    r.vorlage = AusLayout(liste);
    const double kopfOben = kOben + b.titel, folgeKopf = kOben + b.folge;
    for (size_t p = 0; p < std::min<size_t>(2, r.vorlage.seiten.size()); ++p)
        for (const Stueck &st : r.vorlage.seiten[p].stuecke) {
            const double y = st.feld.y();
            if (y >= 11.05 - 1e-6) {
                if (p == 0 && !st.text.startsWith(QLatin1String("Seite ")))
                    r.fuss.push_back(st);
            } else if (p == 0 && y < kopfOben - 1e-6) {
                r.titel.push_back(st);
            } else if (p == 0 && y < kopfOben + b.kopf - 1e-6) {
                Stueck k = st;
                k.feld.translate(0, -kopfOben);
                r.kopf.push_back(k);
            } else if (p == 1 && y < folgeKopf - 1e-6) {
                r.folge.push_back(st);
            }
        }
    r.vorlage.seiten.clear();
    const QString arial = QStringLiteral("Arial");
    r.normal = SchriftIndex(r.vorlage, arial, 9, 0);
    r.gruppeSchrift = SchriftIndex(r.vorlage, arial, 10, Rpt::PageItem::Bold);
    r.seiteSchrift = SchriftIndex(r.vorlage, arial, 8, 0);
    return r;
}

// One column of a row: where it stands in its band, its font, and the row's text for it.
template<typename Zeile>
struct Spalte {
    double x, y, w, h;
    int schrift; // into the frame's fonts
    quint32 flags;
    QString Zeile::*text;
};

template<typename Zeile>
Seiten Platzieren(const Rahmen &r, const Baender &b, const std::vector<Spalte<Zeile>> &spalten,
                  const std::vector<Zeile> &zeilen, QString Zeile::*gruppeVon, const QString &titel)
{
    Seiten s;
    s.titel = titel;
    s.schriften = r.vorlage.schriften;
    s.bilder = r.vorlage.bilder;
    double y = 0;
    auto text = [&](double x, double yy, double w, double h, int schrift, quint32 flags, const QString &t) {
        if (!t.isEmpty())
            s.seiten.back().stuecke.push_back(
                {Rpt::PageItem::Text, t, schrift, QRectF(kLinks + x, yy, w, h), flags, {}, {}, 0, -1});
    };
    auto gruppe = [&](const QString &name) {
        text(0, y + 0.08, kBreite, 0.19, r.gruppeSchrift, Rpt::PageItem::AlignLeft, name);
        y += kGruppe;
    };
    auto neueSeite = [&] {
        s.seiten.push_back({8.2677, 11.6929, {}});
        auto &st = s.seiten.back().stuecke;
        st.insert(st.end(), r.fuss.begin(), r.fuss.end());
        const bool erste = s.seiten.size() == 1;
        st.insert(st.end(), erste ? r.titel.begin() : r.folge.begin(), erste ? r.titel.end() : r.folge.end());
        y = kOben + (erste ? b.titel : b.folge);
        for (Stueck k : r.kopf) {
            k.feld.translate(0, y);
            st.push_back(std::move(k));
        }
        y += b.kopf;
    };
    neueSeite();
    y += b.vorne;
    const QString *offen = nullptr;
    for (const Zeile &z : zeilen) {
        const QString &g = z.*gruppeVon;
        const bool neu = !offen || g != *offen;
        if (y + (neu && !g.isEmpty() ? kGruppe : 0) + b.zeile > kUnten + 1e-9) {
            neueSeite();
            if (!neu && !g.isEmpty())
                gruppe(g);
        }
        if (neu && !g.isEmpty())
            gruppe(g);
        offen = &g;
        for (const Spalte<Zeile> &c : spalten)
            text(c.x, y + c.y, c.w, c.h, c.schrift, c.flags, z.*c.text);
        y += b.zeile;
    }
    if (y + kEnde > kUnten + 1e-9)
        neueSeite();
    s.seiten.back().stuecke.push_back(
        {Rpt::PageItem::Line, {}, -1, QRectF(kLinks, y + 0.05, kBreite, 0), 0, {}, {}, 0.5, -1});
    const int n = int(s.seiten.size());
    for (int i = 0; i < n; ++i)
        s.seiten[size_t(i)].stuecke.push_back({Rpt::PageItem::Text,
                                               QStringLiteral("Seite %1 von %2").arg(i + 1).arg(n),
                                               r.seiteSchrift,
                                               QRectF(kLinks + 5.37, 11.25, 2, 0.16),
                                               Rpt::PageItem::AlignRight,
                                               {},
                                               {},
                                               0,
                                               -1});
    return s;
}

// The pages a run of the list printed, taken through the preview: empty when it printed none.
template<typename Drucken>
Rpt::PageStream ListenSeiten(Rpt::ReportSystem &system, Drucken drucken)
{
    Rpt::PageStream liste;
    const Rpt::Destination vorher = system.output.destination;
    system.output.destination = Rpt::Destination::Preview;
    system.OverridePreview = [&liste](Rpt::ReportSystem &, const Rpt::PageStream &s) { liste = s; };
    const bool printed = drucken();
    system.OverridePreview = nullptr;
    system.output.destination = vorher;
    return printed ? liste : Rpt::PageStream();
}

// --- the checks --------------------------------------------------------------------------------

inline std::string TextZeile(const QString &t, const QRectF &r, double punkte, int stil)
{
    char feld[112];
    std::snprintf(feld, sizeof feld, " @%.3f,%.3f w%.3f h%.3f %.2fpt s%d", r.x(), r.y(), r.width(), r.height(), punkte,
                  stil);
    return t.toStdString() + feld;
}
inline std::string AndereZeile(int art, const QRectF &r, int bild)
{
    char feld[112];
    std::snprintf(feld, sizeof feld, "#%d @%.3f,%.3f %.3fx%.3f i%d", art, r.x(), r.y(), r.width(), r.height(), bild);
    return feld;
}

// What the floor draws, page by page, in the form the check compares.
struct Texte {
    std::vector<std::vector<std::string>> seiten;
    void seite(const Seite &) { seiten.emplace_back(); }
    void text(const Stueck &st, const Schrift &s, double punkte, const QRectF &feld, const Geformt *)
    {
        seiten.back().push_back(TextZeile(st.text, feld, punkte, s.stil));
    }
    void reich(const Stueck &st, const Schrift &s)
    {
        seiten.back().push_back(TextZeile(st.text, st.feld, s.punkte, s.stil) + " rich");
    }
    void linie(const Stueck &st) { seiten.back().push_back(AndereZeile(st.art, st.feld, -1)); }
    void rahmen(const Stueck &st) { seiten.back().push_back(AndereZeile(st.art, st.feld, -1)); }
    void bild(const Stueck &st, const std::vector<QImage> &)
    {
        seiten.back().push_back(AndereZeile(st.art, st.feld, st.bild));
    }
};

// Empty when the floor draws what the list's pages hold (texts in their font, size and field,
// lines, frames and pictures), else the first difference.
inline std::string Abweichung(const Seiten &boden, const Rpt::PageStream &liste)
{
    Texte gezeichnet;
    Zeichnen(boden, gezeichnet);
    if (int(gezeichnet.seiten.size()) != liste.pageCount())
        return "pages: floor " + std::to_string(gezeichnet.seiten.size()) + ", list "
            + std::to_string(liste.pageCount());
    for (int i = 0; i < liste.pageCount(); ++i) {
        std::vector<std::string> soll;
        for (const Rpt::PageItem &it : liste.pages[i].items)
            if (it.type == Rpt::PageItem::Text)
                soll.push_back(TextZeile(it.text, it.rect, it.fontSize, it.fontStyle));
            else if (it.type == Rpt::PageItem::RichText)
                soll.push_back(TextZeile(it.text, it.rect, it.fontSize, it.fontStyle) + " rich");
            else
                soll.push_back(AndereZeile(it.type, it.rect, it.type == Rpt::PageItem::Image ? it.image : -1));
        std::vector<std::string> ist = gezeichnet.seiten[size_t(i)];
        std::sort(soll.begin(), soll.end());
        std::sort(ist.begin(), ist.end());
        if (soll != ist) {
            // What only one of the two draws.
            std::vector<std::string> nurListe, nurBoden;
            std::set_difference(soll.begin(), soll.end(), ist.begin(), ist.end(), std::back_inserter(nurListe));
            std::set_difference(ist.begin(), ist.end(), soll.begin(), soll.end(), std::back_inserter(nurBoden));
            return "page " + std::to_string(i + 1) + ": list \"" + (nurListe.empty() ? "" : nurListe.front())
                + "\", floor \"" + (nurBoden.empty() ? "" : nurBoden.front()) + "\"";
        }
    }
    return {};
}

// Empty when the texts `erwartet` (one or a few per row the floor read, in its order) stand on
// the list's pages in that order, else the first one missing: the floor reads the rows the list
// prints.
inline std::string ZeilenAbweichung(const std::vector<QString> &erwartet, const Rpt::PageStream &liste)
{
    size_t n = 0;
    for (const Rpt::Page &p : liste.pages)
        for (const Rpt::PageItem &it : p.items)
            if (n < erwartet.size() && it.type == Rpt::PageItem::Text && it.text == erwartet[n])
                ++n;
    if (n == erwartet.size())
        return {};
    return "row text " + std::to_string(n + 1) + " of " + std::to_string(erwartet.size()) + " (\""
        + erwartet[n].toStdString() + "\") not on the list's pages in the floor's order";
}

} // namespace PdfBoden
