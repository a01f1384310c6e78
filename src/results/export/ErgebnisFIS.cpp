/*
 * Turns a finished ranking into the bytes of the FIS XML file and writes them to disk.
 * ExportRanglisteFIS checks the ranking first and throws if it finds problems; WriteErgebnisFIS
 * then collects the context values and has ErgebnisFISDokument build the document. TFISWriter
 * produces the XML as Unicode text, and the document function afterwards adjusts its layout and
 * encodes it. The whole file exists in memory before the target is touched, so an error while
 * reading the database or building the text leaves the old file alone.
 */
#include "results/export/ErgebnisFIS.h"

#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/FileUtils.h"
#include "core/GlobalVars.h"
#include "core/ResourceStrings.h"
#include "core/BefehlsKontext.h"
#include "core/Settings.h"
#include "core/TimeUtils.h"
#include "platform/SafeFile.h"

#include <QFile>
#include <QLocale>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

namespace {

// Put in front by ErgebnisFISDokument as plain text, because TFISWriter starts directly with the
// root element. The encoding it names must match the byte encoding done there.
const QString Declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>");

// Stored texts may carry line breaks (a two-line event name) or stray control characters from
// imports; XML 1.0 has no place for the latter and the layout none for the former.
QString Clean(const QString &text)
{
    // Each bad character is replaced by one blank, so the length stays the same. Surrogates are
    // outside the tested ranges, which keeps characters beyond the basic plane intact.
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0xFFFE || u == 0xFFFF)
            c = QLatin1Char(' ');
    }
    return out;
}

QString Upper(const QString &text) { return QLocale(QLocale::German).toUpper(text).trimmed(); }

// asprintf writes a decimal point whatever the user's locale is, so 7.5 becomes "7.50" on a German
// system too.
QString Points(double value) { return QString::asprintf("%.2f", value); }

// Builds the document for one ranking. It keeps references to the ranking and the context, so both
// must outlive it, and the text accumulates in m_text, so an instance is good for one call of
// Text.
class TFISWriter {
public:
    TFISWriter(const TRanglisteErgebnis &r, const TErgebnisFISKontext &k)
        : m_r(r), m_k(k), m_b(*k.bewerb), m_d(k.bewerb->disziplin[size_t(k.disziplin)]),
          m_p(k.masters ? QStringLiteral("MA") : QStringLiteral("AL")),
          m_sex(k.bewerb->typ == BaFISDamen ? QStringLiteral("F") : QStringLiteral("M"))
    {
        m_w.setAutoFormatting(true);
        // Auto formatting supplies the line breaks between elements; an indent of 0 keeps them
        // from being followed by blanks.
        m_w.setAutoFormattingIndent(0);
        // Ties keep the rank of the entry before them; the entries themselves stay as they are.
        int kept = 0;
        m_rang.reserve(r.liste.size());
        for (const auto &e : r.liste) {
            // m_rang runs parallel to the list. Ranks 1, 2, 0, 4 become 1, 2, 2, 4: the 0 marks a
            // tie and takes the 2 before it. A 0 at the very start has no predecessor and stays 0.
            if (e->rang != 0 || kept == 0)
                kept = e->rang;
            m_rang.push_back(kept);
        }
    }

    QString Text()
    {
        WriteFISDocument();
        return m_text;
    }

private:
    QString Item(int n) const { return m_d.ListenkopfItem(n); }

    // Text content goes through Clean here, so callers need to clean beforehand only when they
    // trim or join the text themselves.
    void Element(const QString &name, const QString &text) { m_w.writeTextElement(name, Clean(text)); }
    void Empty(const QString &name) { m_w.writeEmptyElement(name); }

    QString Zeit(double t) const
    {
        // Values from half of RangKeineZeit upwards count as "no time" and give an empty text. The
        // negated comparison also catches NaN, which would pass a plain "t >= limit" test.
        if (!(t < RangKeineZeit / 2))
            return QString();
        // FormatZeit uses the program's decimal separator; the file takes a point.
        return FormatZeit(t, m_k.genauigkeit, 0, 0, m_k.dezimalen).replace(TimeDecimalSeparator, QLatin1Char('.'));
    }

    void WriteFISDocument()
    {
        m_w.writeStartElement(QStringLiteral("Fisresults"));
        WriteFISRaceheader();
        WriteFISRace();
        m_w.writeEndElement();
        m_w.writeEndDocument();
    }

    void WriteFISRaceheader()
    {
        // The competition number is read by position: a number of the form "ABC1234.567" gives
        // nation "ABC" and codex "1234" here, and WriteFISTD takes "567" from position 8, skipping
        // the character at position 7. A shorter number gives shorter or empty texts, since left
        // and mid stop at the end.
        const QString nr = m_d.bewerbsnummer;
        m_w.writeStartElement(QStringLiteral("Raceheader"));
        m_w.writeAttribute(QStringLiteral("Sector"), m_p);
        m_w.writeAttribute(QStringLiteral("Sex"), m_sex);
        Element(QStringLiteral("Season"), QString::number(m_b.saison));
        Element(QStringLiteral("Codex"), nr.mid(3, 4));
        Element(QStringLiteral("Nation"), nr.left(3));
        // Indexed by the discipline, so index 2 gives "GS"; indexes 4 and 5 have no code of their
        // own here. A super combined competition writes "SC" whatever the index.
        static const char *const codes[DisziplinCount] = {"DH", "SG", "GS", "SL", "XX", "XX"};
        Element(QStringLiteral("Discipline"),
                m_b.supercombi ? QStringLiteral("SC") : QString::fromLatin1(codes[m_k.disziplin]));
        Element(QStringLiteral("Category"), QStringLiteral("FIS"));
        WriteFISRacedate();
        // The name's two lines joined by one blank, not the two a line break leaves.
        Element(QStringLiteral("Eventname"), Clean(m_d.bewerbsbezeichnung).simplified());
        Element(QStringLiteral("Place"), Clean(m_b.ort).trimmed());
        WriteFISTD();
        m_w.writeEndElement();
    }

    void WriteFISRacedate()
    {
        // A stored 0 means that no date was set. It is caught before the conversion, and a value
        // that converts to an invalid date falls back to the context's day as well.
        QDate date = m_d.datum_rangliste == 0 ? QDate() : DateTimeToDate(m_d.datum_rangliste);
        if (!date.isValid())
            date = m_k.heute;
        m_w.writeStartElement(QStringLiteral("Racedate"));
        Element(QStringLiteral("Day"), date.toString(QStringLiteral("dd")));
        Element(QStringLiteral("Month"), date.toString(QStringLiteral("MM")));
        Element(QStringLiteral("Year"), date.toString(QStringLiteral("yyyy")));
        m_w.writeEndElement();
    }

    void WriteFISTD()
    {
        // Item 3 of the list header holds the delegate's name and item 4 the nation; the
        // delegate's number comes from the competition number instead.
        const TFISName td = SplitFISName(Item(3));
        m_w.writeStartElement(QStringLiteral("TD"));
        m_w.writeAttribute(QStringLiteral("Function"), QStringLiteral("Delegate"));
        Element(QStringLiteral("Tdnumber"), m_d.bewerbsnummer.mid(8, 3));
        Element(QStringLiteral("Tdlastname"), td.nachname);
        Element(QStringLiteral("Tdfirstname"), td.vorname);
        Element(QStringLiteral("Tdnation"), Upper(Item(4)));
        m_w.writeEndElement();
    }

    void WriteFISRace()
    {
        // The prefix m_p, "AL" or "MA", starts the names of the race, raceinfo, classified,
        // notclassified, ranked, notranked and result elements, so the masters file differs in its
        // tags and not just in the Sector attribute.
        m_w.writeStartElement(m_p + QStringLiteral("_race"));
        WriteFISJury(QStringLiteral("Chiefrace"), 9, 10);
        WriteFISJury(QStringLiteral("Referee"), 5, 6);
        WriteFISJury(QStringLiteral("Assistant_Referee"), 7, 8);
        for (int run = 1; run <= m_d.durchgaenge; ++run)
            WriteFISCourse(run);
        WriteFISRaceinfo();
        m_w.writeStartElement(m_p + QStringLiteral("_classified"));
        // Counted by index because the rank to write stands in m_rang at the same position, not in
        // the entry. The list is walked twice, once for each group, and both groups keep the order
        // of the ranking.
        for (size_t i = 0; i < m_r.liste.size(); ++i) {
            if (m_r.liste[i]->status.IsKlassiert())
                WriteFISRanked(*m_r.liste[i], m_rang[i]);
        }
        m_w.writeEndElement();
        m_w.writeStartElement(m_p + QStringLiteral("_notclassified"));
        for (const auto &e : m_r.liste) {
            if (!e->status.IsKlassiert())
                WriteFISNotRanked(*e);
        }
        m_w.writeEndElement();
        m_w.writeEndElement();
    }

    void WriteFISJury(const QString &function, int nameItem, int nationItem)
    {
        const TFISName name = SplitFISName(Item(nameItem));
        m_w.writeStartElement(QStringLiteral("Jury"));
        m_w.writeAttribute(QStringLiteral("Function"), function);
        Element(QStringLiteral("Jurylastname"), name.nachname);
        Element(QStringLiteral("Juryfirstname"), name.vorname);
        Element(QStringLiteral("Jurynation"), Upper(Item(nationItem)));
        m_w.writeEndElement();
    }

    void WriteFISCourse(int run)
    {
        // Items of run 1, run 2; any further run has none of its own.
        auto item = [&](int first, int second) { return Item(run == 1 ? first : run == 2 ? second : 99).trimmed(); };
        m_w.writeStartElement(QStringLiteral("Course"));
        m_w.writeAttribute(QStringLiteral("Run"), QString::number(run));
        Element(QStringLiteral("Homologation"), Item(20).trimmed());
        // The start time is written with points, so a stored "10:30" becomes "10.30".
        Element(QStringLiteral("Starttime"), item(31, 42).replace(QLatin1Char(':'), QLatin1Char('.')));
        Element(QStringLiteral("Gates"), item(29, 40));
        Element(QStringLiteral("Turninggates"), item(30, 41));
        m_w.writeEndElement();
    }

    void WriteFISRaceinfo()
    {
        m_w.writeStartElement(m_p + QStringLiteral("_raceinfo"));
        Element(QStringLiteral("Snow"), Upper(Item(44)));
        Element(QStringLiteral("Weather"), Upper(Item(43)));
        Element(QStringLiteral("Temperatureatstart"), Upper(Item(45)));
        Element(QStringLiteral("Temperatureatfinish"), Upper(Item(46)));
        Element(QStringLiteral("Timingby"), Upper(Item(1)));
        Element(QStringLiteral("Dataprocessingby"), m_k.dataProcessingBy);
        Element(QStringLiteral("Usedfislist"), QString::number(m_k.usedFisList));
        // Without a penalty entry both elements are written empty rather than as 0.00, which would
        // read as a calculated penalty. With several entries the first one counts.
        if (m_r.zuschlaege.empty()) {
            Empty(QStringLiteral("Appliedpenalty"));
            Empty(QStringLiteral("Calculatedpenalty"));
        } else {
            Element(QStringLiteral("Appliedpenalty"), Points(m_r.zuschlaege.front().angewandt));
            Element(QStringLiteral("Calculatedpenalty"), Points(m_r.zuschlaege.front().berechnet));
        }
        Element(QStringLiteral("Fvalue"), QString::number(m_r.fWert));
        m_w.writeEndElement();
    }

    void WriteFISRanked(const TPersonRang &e, int rang)
    {
        m_w.writeStartElement(m_p + QStringLiteral("_ranked"));
        m_w.writeAttribute(QStringLiteral("Status"), QStringLiteral("QLF"));
        Element(QStringLiteral("Rank"), QString::number(rang));
        Element(QStringLiteral("Bib"), QString::number(e.startnr));
        WriteFISCompetitor(e);
        m_w.writeStartElement(m_p + QStringLiteral("_result"));
        for (int run = 1; run <= m_d.durchgaenge; ++run) {
            // An entry may hold fewer runs than the discipline has. A missing run gets
            // RangKeineZeit, which Zeit turns into an empty text, so each ranked entry still has
            // one Timerun element for each run.
            const double netto = run <= int(e.lauf.size()) ? e.lauf[size_t(run - 1)].netto : RangKeineZeit;
            Element(QStringLiteral("Timerun%1").arg(run), Zeit(netto));
        }
        Element(QStringLiteral("Totaltime"), Zeit(e.total));
        Element(QStringLiteral("Racepoints"), Points(e.rpunkte));
        m_w.writeEndElement();
        m_w.writeEndElement();
    }

    void WriteFISNotRanked(const TPersonRang &e)
    {
        const int code = e.status.Code();
        const int run = e.status.Lauf();
        // The range check guards the table access: a code outside it takes the text at index 0.
        // The text is copied, so putting the run number in place of "%d" leaves the table
        // unchanged; a text "X%d" with run 2 becomes "X2".
        QString status =
            code >= ErgNichtAmStart && code <= ErgNichtQualifiziert ? AusscheidungFIS[code] : AusscheidungFIS[0];
        m_w.writeStartElement(m_p + QStringLiteral("_notranked"));
        m_w.writeAttribute(QStringLiteral("Status"), status.replace(QLatin1String("%d"), QString::number(run)));
        Element(QStringLiteral("Run"), QString::number(run));
        Element(QStringLiteral("Bib"), QString::number(e.startnr));
        WriteFISCompetitor(e);
        Empty(QStringLiteral("Gate"));
        m_w.writeEndElement();
    }

    void WriteFISCompetitor(const TPersonRang &e)
    {
        m_w.writeStartElement(QStringLiteral("Competitor"));
        Element(QStringLiteral("Fiscode"), e.code);
        Element(QStringLiteral("Lastname"), e.nachname);
        Element(QStringLiteral("Firstname"), e.vorname);
        Empty(QStringLiteral("Sex"));
        // The writer leaves an empty element's tag open until the next item is written, so this
        // attribute still belongs to the Sex element. Nothing may be written between the two
        // calls.
        m_w.writeAttribute(QStringLiteral("Sex"), m_sex);
        Element(QStringLiteral("Nation"), e.nation);
        // A year of 0 means unknown and gives an empty element instead of the number 0.
        if (e.jahrgang != 0)
            Element(QStringLiteral("Yearofbirth"), QString::number(e.jahrgang));
        else
            Empty(QStringLiteral("Yearofbirth"));
        m_w.writeEndElement();
    }

    const TRanglisteErgebnis &m_r;
    const TErgebnisFISKontext &m_k;
    const TBewerb &m_b;
    const TDisziplin &m_d;
    const QString m_p;
    const QString m_sex;
    std::vector<int> m_rang;
    QString m_text;
    // The writer holds the address of m_text. Declared after it, the writer is created later and
    // destroyed first, so the string exists for the writer's whole life.
    QXmlStreamWriter m_w{&m_text};
};

// Looks at UTF-16 units. Characters beyond the basic plane consist of surrogates, which lie above
// 0xFF, so they are found too.
bool BeyondLatin1(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; });
}

} // namespace

TFISName SplitFISName(const QString &item)
{
    // Only the first dot splits: "A.B.Nachname" gives the first name "A." and the surname
    // "B.NACHNAME".
    const qsizetype p = item.indexOf(QLatin1Char('.'));
    if (p < 0)
        return {Upper(item), QString()};
    return {Upper(item.mid(p + 1)), Upper(item.left(p + 1))};
}

int UsedFisListAusVersion(const QString &version)
{
    QString digits = version;
    for (QChar &c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            c = QLatin1Char(' ');
    }
    bool ok = false;
    // Blanks are trimmed at the ends only, so a text with two groups of digits, such as "2. Liste
    // 1226", keeps blanks between them, fails to convert and gives 0. A number below 100 also
    // gives 0 through the integer division.
    const int n = digits.trimmed().toInt(&ok);
    return ok ? n / 100 : 0;
}

int UsedFisListe(const QSqlDatabase &stammdat, int typ)
{
    const QVariant v = DbScalar(stammdat, QStringLiteral("SELECT version FROM tblListenVersion WHERE typ=?"), {typ});
    return v.isNull() ? 0 : UsedFisListAusVersion(v.toString());
}

QByteArray ErgebnisFISDokument(const TRanglisteErgebnis &r, const TErgebnisFISKontext &k)
{
    QString body = TFISWriter(r, k).Text();
    // A line break before the root element would leave an empty line after the declaration, which
    // is added separately.
    while (body.startsWith(QLatin1Char('\n')))
        body.remove(0, 1);
    // Only the writer's own line breaks remain (texts were cleaned), and ">" is always escaped in
    // names and values, so "/>" ends an empty element and nothing else.
    body.replace(QLatin1String("/>"), QLatin1String(" />"));
    if (!body.endsWith(QLatin1Char('\n')))
        body += QLatin1Char('\n');
    // Done after the last "\n" is ensured, so that the final line ends in CR LF like the others.
    body.replace(QLatin1Char('\n'), QLatin1String("\r\n"));

    QByteArray out = Declaration.toLatin1() + "\r\n";
    out.reserve(out.size() + body.size() + 64);
    // Working on whole code points makes a surrogate pair one reference instead of two invalid
    // ones. Up to 0xFF the code point equals its ISO-8859-1 byte; U+0160 is written as "&#352;".
    // The references are added after the XML writer has finished, because it would escape their
    // "&".
    for (const char32_t cp : body.toUcs4()) {
        if (cp <= 0xFF)
            out += char(cp);
        else
            out += "&#" + QByteArray::number(uint(cp)) + ';';
    }
    return out;
}

QStringList ErgebnisFISFehler(const TRanglisteErgebnis &r)
{
    QStringList out;
    // An empty list ends the checks here, since the later messages would only repeat the same
    // cause.
    if (r.liste.empty()) {
        out << QStringLiteral("Die Ergebnisliste enthält keine Teilnehmer.");
        return out;
    }
    if (r.fWert <= 0)
        out << QStringLiteral("Kein F-Wert gesetzt (FIS-F-Wert der Disziplin eingeben).");
    const int klassiert = r.Klassierte();
    if (klassiert == 0)
        out << QStringLiteral("Kein Teilnehmer ist klassiert.");
    // Suspects that the points were never calculated when several entries are classified. A single
    // classified entry is exempt, because a winner may rightly have 0 points.
    bool allesNull = klassiert > 1;
    // Reads the first entries of the list as the classified ones, so the ranking must place them
    // before the others.
    for (int i = 0; i < klassiert; ++i) {
        const TPersonRang &e = *r.liste[size_t(i)];
        // The negated comparison reports NaN as well as negative points. Such an entry also clears
        // allesNull, so the user is not told in addition that nothing was calculated.
        if (!(e.rpunkte >= 0) || IstKeinePunkte(e.rpunkte)) {
            out << QStringLiteral("Startnummer %1 (%2 %3) hat keine Rennpunkte.")
                       .arg(e.startnr)
                       .arg(e.nachname, e.vorname);
            allesNull = false;
        } else if (e.rpunkte != 0 && i > 0) {
            // Points other than 0 after the first entry show that a calculation took place: 0.00
            // and 5.32 pass, 0.00 and 0.00 lead to the message below.
            allesNull = false;
        }
    }
    if (allesNull)
        out << QStringLiteral("Die Rennpunkte wurden nicht berechnet (Ergebnisliste mit Rennpunkten erstellen).");
    for (const auto &e : r.liste) {
        const TRangStatus s = e->status;
        // An unclassified entry needs a known reason and a run from 1 upwards, because
        // WriteFISNotRanked writes both into the file.
        const bool bekannt = s.Code() >= ErgNichtAmStart && s.Code() <= ErgNichtQualifiziert && s.Lauf() >= 1;
        if (!s.IsKlassiert() && (s.IsUngelesen() || !bekannt))
            out << QStringLiteral("Startnummer %1 (%2 %3) hat kein gültiges Ergebnis.")
                       .arg(e->startnr)
                       .arg(e->nachname, e->vorname);
    }
    return out;
}

QStringList ErgebnisFISZeichenreferenzen(const TRanglisteErgebnis &r)
{
    QStringList out;
    for (const auto &e : r.liste) {
        if (BeyondLatin1(e->code) || BeyondLatin1(e->nachname) || BeyondLatin1(e->vorname) || BeyondLatin1(e->nation))
            out << QStringLiteral("%1 %2 %3").arg(e->startnr).arg(e->nachname, e->vorname);
    }
    return out;
}

void WriteErgebnisFIS(const QString &fileName, const TRanglisteErgebnis &r, const TBefehlsKontext &c, bool masters)
{
    // The context borrows the competition by pointer and is used only within this call. Without a
    // data module the list number stays 0, and no database is read.
    TErgebnisFISKontext k;
    k.bewerb = c.bewerb;
    k.disziplin = c.disziplin;
    k.masters = masters;
    k.dezimalen = ZeitDezimalen(c.disziplin, c.settings->TimeDecimals);
    k.genauigkeit = ZeitGenauigkeit(*c.settings);
    k.usedFisList = c.dm ? UsedFisListe(c.dm->cxnStammdat(), c.bewerb->typ) : 0;
    k.heute = QDate::currentDate();
    k.dataProcessingBy = QStringLiteral("Velkor Software, Torvana %1.%2.%3")
                             .arg(VersionInfo.Major)
                             .arg(VersionInfo.Minor)
                             .arg(VersionInfo.Release);
    const QByteArray data = ErgebnisFISDokument(r, k);
    QString error;
    if (!WriteFileSafely(fileName, data, &error))
        throw EFileError(QStringLiteral("%1: %2").arg(fileName, error));
}

void ExportRanglisteFIS(const QString &fileName, const TRanglisteErgebnis &r, const TBefehlsKontext &c, bool masters)
{
    // The problems are gathered into one exception, so the user sees them together.
    // WriteErgebnisFIS itself does not run these checks.
    const QStringList fehler = ErgebnisFISFehler(r);
    if (!fehler.isEmpty())
        throw EFileError(
            QStringLiteral("FIS-Ergebnisdatei nicht geschrieben:\r\n%1").arg(fehler.join(QStringLiteral("\r\n"))));
    WriteErgebnisFIS(fileName, r, c, masters);
}
