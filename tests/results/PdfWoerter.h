#pragma once
// The words of a PDF with their boxes, as pdftotext -bbox reads them back: what a reader sees
// where, for tests of column headings and of what fits a field.
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <cmath>

#include <vector>

struct TPdfWort {
    int seite = 0;                         // from 1
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0; // points from the top left of the page
    QString text;
};

inline bool PdfWoerterMoeglich() { return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(); }

inline std::vector<TPdfWort> PdfWoerter(const QString &pdf)
{
    const auto unescape = [](QString t) {
        return t.replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
    };
    std::vector<TPdfWort> out;
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return out;
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression re(QStringLiteral(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    int seite = 0;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++seite;
            continue;
        }
        out.push_back({seite, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                       m.captured(4).toDouble(), unescape(m.captured(5))});
    }
    return out;
}

// The column headings of a page: the words on the line of `anker`, neighbours closer than a few
// points joined into one heading ("Mannschaft / Name").
inline std::vector<TPdfWort> PdfUeberschriften(const std::vector<TPdfWort> &woerter, int seite, const QString &anker)
{
    std::vector<TPdfWort> zeile;
    double y = -1;
    for (const TPdfWort &w : woerter)
        if (w.seite == seite && w.text == anker) {
            y = w.y0;
            break;
        }
    std::vector<TPdfWort> woerterDerZeile;
    for (const TPdfWort &w : woerter)
        if (w.seite == seite && std::abs(w.y0 - y) <= 0.5)
            woerterDerZeile.push_back(w);
    // The PDF draws in its own order: left to right first.
    std::sort(woerterDerZeile.begin(), woerterDerZeile.end(),
              [](const TPdfWort &a, const TPdfWort &b) { return a.x0 < b.x0; });
    for (const TPdfWort &w : woerterDerZeile) {
        if (!zeile.empty() && w.x0 - zeile.back().x1 < 3.0) {
            zeile.back().text += u' ' + w.text;
            zeile.back().x1 = w.x1;
        } else {
            zeile.push_back(w);
        }
    }
    return zeile;
}

// The heading above a word: the one its box overlaps most; empty when none does.
inline QString PdfUeberschriftUeber(const std::vector<TPdfWort> &ueberschriften, const TPdfWort &w)
{
    QString beste;
    double ueberlappung = 0;
    for (const TPdfWort &u : ueberschriften) {
        const double o = std::min(u.x1, w.x1) - std::max(u.x0, w.x0);
        if (u.y1 <= w.y0 && o > ueberlappung) {
            ueberlappung = o;
            beste = u.text;
        }
    }
    return beste;
}
