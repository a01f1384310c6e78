#include "results/ranking/ErgebnisText.h"

#include "core/ListUtils.h"
#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/FileUtils.h"
#include "core/KlassenUtils.h"
#include "core/ResourceStrings.h"
#include "core/TimeUtils.h"
#include "platform/CodePage.h"
#include "platform/Format.h"
#include "platform/SafeFile.h"

#include <algorithm>

namespace {

const QByteArray CrLf("\r\n");

// A line break or TAB inside a stored name would split a line or a column: each becomes a blank.
QString Blanks(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
            c = QLatin1Char(' ');
    return out;
}

QByteArray Ansi(const QString &text) { return CodePage::FromUnicode(text, CodePage::TEncoding::Windows1252); }

// Left-aligned in `width` bytes, cut to it ("%-n.ns"). Cut after encoding, so that a character
// the code page lacks still takes exactly one byte.
QByteArray Left(const QString &text, int width) { return Ansi(Blanks(text)).left(width).leftJustified(width, ' '); }

// Right-aligned in `width` bytes; a longer value cannot stand in the field.
QByteArray Right(const QByteArray &text, int width, const QString &what)
{
    if (text.size() > width)
        throw EFileError(LoadStrFmt(Msg::ErgebnisFeldZuBreit, {what, QString::fromLatin1(text), width}));
    return text.rightJustified(width, ' ');
}

// printf's forms with "." whatever the machine's locale (the C library's printf follows it).
template<typename T>
QByteArray Number(const char *format, T value)
{
    return FormatArgs(QLatin1String(format), value).toLatin1();
}

bool HasTime(double t) { return t > 0 && t < RangKeineZeit; }

// The whole time, never cut at the left: a cut "10:05.43" would read as 0:05.43.
QByteArray PointTime(double t, int decimals, TZeitGenauigkeit genauigkeit)
{
    return FormatZeit(t, genauigkeit, 0, 4, decimals).replace(TimeDecimalSeparator, u'.').toLatin1();
}

// The time with as many of its decimals as `width` bytes hold, at least one: a run of ten
// minutes is "10:05.4" in a field of seven. Empty when not even that fits.
QByteArray FittingTime(double t, int decimals, int width, TZeitGenauigkeit genauigkeit)
{
    for (int d = std::max(decimals, 1); d >= 1; --d) {
        const QByteArray text = PointTime(t, d, genauigkeit);
        if (text.size() <= width)
            return text;
    }
    return QByteArray();
}

// Right-aligned in `width` bytes with the decimals that fit; the whole text in the refusal.
QByteArray TimeField(double t, int decimals, int width, const QString &what, TZeitGenauigkeit genauigkeit)
{
    const QByteArray text = FittingTime(t, decimals, width, genauigkeit);
    return Right(text.isEmpty() ? PointTime(t, decimals, genauigkeit) : text, width, what);
}

QString EntryName(const TPersonRang &p) { return p.nachname + u' ' + p.vorname; }

QByteArray ExtTime(double t, int decimals, const TPersonRang &p, const QString &field, TZeitGenauigkeit genauigkeit)
{
    if (!HasTime(t))
        return QByteArrayLiteral("   0.00");
    return TimeField(t, decimals, 7, LoadStrFmt(Msg::ErgebnisFeldVon, {field, EntryName(p), p.startnr}), genauigkeit);
}

QByteArray CheckLine(const QByteArray &lines)
{
    qint64 sum = 0;
    for (char c : lines)
        sum += uchar(c);
    return QByteArray::number(sum).rightJustified(10, ' ') + CrLf;
}

// Capitals letter by letter: the field widths count characters, and "ß" must not become "SS".
QString Capitals(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        c = c.toUpper();
    return out;
}

int HeaderNumber(const TDisziplin &d, int item)
{
    bool ok = false;
    const int n = d.listenkopf[size_t(item)].trimmed().toInt(&ok);
    return ok ? n : 0;
}

QByteArray BestzeitLine(double t, int decimals, const QString &what, TZeitGenauigkeit genauigkeit)
{
    if (!(t > 0))
        return QByteArrayLiteral("    0.00");
    return TimeField(t, decimals, 8, what, genauigkeit);
}

// The old file stays until the new one is whole: a failed export must not cost the last good one.
void WriteBytes(const QString &fileName, const QByteArray &bytes)
{
    QString error;
    if (!WriteFileSafely(fileName, bytes, &error))
        throw EFileError(LoadStrFmt(Msg::ErgebnisDateiNichtGeschrieben, {fileName, error}));
}

const TDisziplin &ErgebnisDisziplinOf(const TBewerb &b, int disziplin) { return b.disziplin.at(size_t(disziplin)); }

} // namespace

QByteArray ErgebnisTextBytes(const TRanglisteErgebnis &r, int disziplin, bool nation, TZeitGenauigkeit genauigkeit)
{
    const int decimals = ZeitDezimalen(disziplin);
    QByteArray lines;
    const int n = r.Klassierte();
    for (int i = 0; i < n; ++i) {
        const TPersonRang &p = *r.liste[size_t(i)];
        QByteArray line = Left(p.code, 8) + ' ' + Left(EntryName(p), 25) + ' ';
        if (nation)
            line += Left(p.nation, 4);
        line += (p.sex.isEmpty() ? QByteArray(" ") : Ansi(p.sex.left(1)).left(1)) + ' ';
        line += Number("%2d", p.jahrgang % 100) + "  ";
        line += ExtTime(p.lauf[0].netto, decimals, p, LoadStr(Msg::ErgebnisZeit1), genauigkeit) + ' ';
        line += ExtTime(p.lauf[1].netto, decimals, p, LoadStr(Msg::ErgebnisZeit2), genauigkeit) + ' ';
        line += ExtTime(p.total, decimals, p, LoadStr(Msg::ErgebnisGesamtzeit), genauigkeit) + ' ';
        line += Right(Number("%7.2f", p.rpunkte), 7, LoadStrFmt(Msg::ErgebnisRennpunkte, {EntryName(p)}));
        lines += line + CrLf;
    }
    return lines + CheckLine(lines);
}

QByteArray ListenkopfTextBytes(const TRanglisteErgebnis &r, const TBewerb &b, int disziplin, double datum,
                               TZeitGenauigkeit genauigkeit)
{
    const TDisziplin &d = ErgebnisDisziplinOf(b, disziplin);
    const int decimals = ZeitDezimalen(disziplin);

    QString nummer = d.bewerbsnummer;
    if (nummer.size() == 8)
        nummer = nummer.left(6) + u'/' + nummer.right(2);
    QString item5 = d.listenkopf[5];
    if (!item5.isEmpty())
        item5 = item5.left(2) + u' ' + item5.mid(2);

    const QByteArray values[] = {
        Left(nummer, 9),
        Left(DateTimeToDate(datum).toString(QStringLiteral("dd.MM.yy")), 8),
        Left(Capitals(b.ort) + QStringLiteral(" / ") + b.nation, 25),
        Left(Capitals(b.bname), 36),
        Left(item5, 24),
        Right(Number("%4d", r.fWert), 4, LoadStr(Msg::ErgebnisFWert)),
        BestzeitLine(r.bestzeitDamen, decimals, LoadStr(Msg::ErgebnisBestzeitDamen), genauigkeit),
        Right(Number("%7.2f", r.zuschlagDamen), 7, LoadStr(Msg::ErgebnisZuschlagDamen)),
        BestzeitLine(r.bestzeitHerren, decimals, LoadStr(Msg::ErgebnisBestzeitHerren), genauigkeit),
        Right(Number("%7.2f", r.zuschlagHerren), 7, LoadStr(Msg::ErgebnisZuschlagHerren)),
        Right(Number("%3d", HeaderNumber(d, 29)), 3, LoadStr(Msg::ErgebnisTore1)),
        Right(Number("%3d", HeaderNumber(d, 40)), 3, LoadStr(Msg::ErgebnisTore2)),
        Right(Number("%4d", HeaderNumber(d, 18)), 4, LoadStr(Msg::ErgebnisHoehenunterschied)),
        Right(Number("%4d", HeaderNumber(d, 19)), 4, LoadStr(Msg::ErgebnisStreckenlaenge)),
    };
    QByteArray lines;
    for (const QByteArray &v : values)
        lines += v + CrLf;
    return lines + CheckLine(lines);
}

QByteArray ErgebnisExportBytes(const TRanglisteErgebnis &r, const TBewerb &b, int disziplin, int maxRang,
                               TZeitGenauigkeit genauigkeit)
{
    const int decimals = ZeitDezimalen(disziplin);
    const int laeufe = ErgebnisDisziplinOf(b, disziplin).durchgaenge;
    const bool variante = r.schuelerSkalenwert || (r.austrian && IsRodelart(b.typ));
    const QString keineZeit = QStringLiteral("0,00").left(decimals + 2);

    QString out =
        QStringLiteral("code\tnachname\tvorname\tgeschlecht\tjahrgang\tklasse\tverein\tverband\trang\tzeit\r\n");
    const int n = r.Klassierte();
    int rang = 0;
    for (int i = 0; i < n; ++i) {
        const TPersonRang &p = *r.liste[size_t(i)];
        // A tied entry carries no rank of its own; it shares the one before it.
        rang = p.rang > 0 ? p.rang : (i == 0 ? 1 : rang);
        if (rang > maxRang)
            continue;
        bool alleGueltig = true;
        for (int l = 0; l < laeufe && l < int(p.lauf.size()); ++l)
            alleGueltig = alleGueltig && p.lauf[size_t(l)].ergcode == ErgGueltig;
        const QString zeit =
            (p.total <= 0 || (variante && !alleGueltig)) ? keineZeit : FormatZeit(p.total, genauigkeit, 0, 4, decimals);
        QStringList werte = {p.code,
                             p.nachname,
                             p.vorname,
                             p.sex,
                             QString::number(p.jahrgang),
                             p.grp,
                             p.verein,
                             p.nation,
                             QString::number(rang),
                             zeit};
        for (QString &w : werte)
            w = Blanks(w);
        out += werte.join(u'\t') + QStringLiteral("\r\n");
    }
    // A mail merge must get every letter of a name.
    return CodePage::Windows1252OrUtf8(out, CodePage::TUtf8Mark::Bom);
}

void WriteErgebnisText(const QString &fileName, const TRanglisteErgebnis &r, const TBewerb &, int disziplin,
                       bool nation, TZeitGenauigkeit genauigkeit)
{
    WriteBytes(fileName, ErgebnisTextBytes(r, disziplin, nation, genauigkeit));
}

void WriteListenkopfText(const QString &fileName, const TRanglisteErgebnis &r, TBewerb &b, const TBefehlsKontext &c,
                         int disziplin, TZeitGenauigkeit genauigkeit)
{
    TDisziplin &d = b.disziplin.at(size_t(disziplin));
    StampListDate(c, d.datum_rangliste);
    WriteBytes(fileName, ListenkopfTextBytes(r, b, disziplin, d.datum_rangliste, genauigkeit));
}

void ExportErgebnisText(const QString &fileName, const TRanglisteErgebnis &r, const TBewerb &b, int disziplin,
                        int maxRang, TZeitGenauigkeit genauigkeit)
{
    WriteBytes(fileName, ErgebnisExportBytes(r, b, disziplin, maxRang, genauigkeit));
}
