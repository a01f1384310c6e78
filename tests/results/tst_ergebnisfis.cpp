// The FIS XML result file of a two-run slalom: the whole document against the expected bytes,
// read back element by element; the masters prefix; texts that would break the XML or the
// declared character set; the name split, the points-list number and the refusals.
#include "core/BefehlsKontext.h"
#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbVer.h"
#include "core/FileUtils.h"
#include "core/GlobalVars.h"
#include "core/Settings.h"
#include "core/TimeUtils.h"
#include "results/export/ErgebnisFIS.h"

#include "TestSupport.h"

#include <QTest>
#include <QXmlStreamReader>

namespace {

// Turns seconds into a fraction of a day, the unit the ranking times are stored in; 45.12 s
// becomes about 0.000522. Passing plain seconds to Add would make them days.
double sec(double s) { return s / 86400.0; }

// Appends one entry and returns a reference to it. The list owns the entry through a unique_ptr,
// so the reference survives later growth of the list, but not removal of the entry. Run times and
// total are day fractions; rang 0 means the entry carries no rank of its own.
TPersonRang &Add(TRanglisteErgebnis &r, int rang, int startnr, const QString &code, const QString &nachname,
                 const QString &vorname, int status, double lauf1, double lauf2, double rpunkte, int jahrgang = 2004)
{
    auto e = std::make_unique<TPersonRang>();
    e->rang = rang;
    e->startnr = startnr;
    e->code = code;
    e->nachname = nachname;
    e->vorname = vorname;
    e->nation = QStringLiteral("AUT");
    e->jahrgang = jahrgang;
    // The packed status is 0 for a classified entry. Otherwise, as the fixture and the expected
    // document show, the tens digit is the run and the units digit the way out: 11 gives DNS in
    // run 1, 12 DNF in run 1, 23 DSQ in run 2 and 24 DNQ2 in run 2.
    e->status = TRangStatus::AusGepackt(status);
    e->lauf[0].netto = lauf1;
    e->lauf[1].netto = lauf2;
    // Only a status of 0 gets a total, the sum of the first two runs. An entry that went out in
    // run 2 keeps its first time but has no total.
    e->total = status == 0 ? lauf1 + lauf2 : RangKeineZeit;
    e->rpunkte = rpunkte;
    r.liste.push_back(std::move(e));
    return *r.liste.back();
}

// Six classified (a tie on rank 3) and one of each way out.
TRanglisteErgebnis Slalom()
{
    // Five entries have status 0 and come first, then four that are out. Tests address entries by
    // position (0 for the renamed one, 2 for bib 7, 3 for the tie, 5 for bib 3), so the order must
    // not change.
    TRanglisteErgebnis r;
    Add(r, 1, 4, QStringLiteral("54001"), QStringLiteral("Huber"), QStringLiteral("Anna"), 0, sec(45.12), sec(47.3), 0);
    Add(r, 2, 1, QStringLiteral("54002"), QStringLiteral("Berger"), QStringLiteral("Lea"), 0, sec(46), sec(47.05),
        5.27);
    Add(r, 3, 7, QStringLiteral("54003"), QStringLiteral("Gruber"), QStringLiteral("Eva"), 0, sec(47), sec(49.01),
        28.36);
    // The tie: 48.00 + 48.01 gives 96.01 s, the same as 47.00 + 49.01 of the entry before. The
    // entry has rang 0, yet the document must print rank 3. Its birth year of 0 must come out as
    // an empty Yearofbirth element.
    Add(r, 0, 2, QStringLiteral("54004"), QStringLiteral("Wagner"), QStringLiteral("Ida"), 0, sec(48), sec(48.01),
        28.36, 0);
    // The rank after a tie of two on 3 is 5. The times check the change of format at one minute:
    // 60 s is printed as 1:00.00, and the total of 125.37 s as 2:05.37.
    Add(r, 5, 9, QStringLiteral("54005"), QStringLiteral("Moser"), QStringLiteral("Pia"), 0, sec(60), sec(65.37),
        222.5);
    Add(r, 0, 3, QStringLiteral("54006"), QStringLiteral("Egger"), QStringLiteral("Mia"), 11, RangKeineZeit,
        RangKeineZeit, 0);
    Add(r, 0, 5, QStringLiteral("54007"), QStringLiteral("Pichler"), QStringLiteral("Zoe"), 12, RangKeineZeit,
        RangKeineZeit, 0);
    // The first run has a valid time, but the document must show no times for an entry that is not
    // classified, only the run it went out in.
    Add(r, 0, 6, QStringLiteral("54008"), QStringLiteral("Steiner"), QStringLiteral("Uta"), 23, sec(50), RangKeineZeit,
        0);
    Add(r, 0, 8, QStringLiteral("54009"), QStringLiteral("Hofer"), QStringLiteral("Ina"), 24, sec(51), RangKeineZeit,
        0);
    TZuschlagsBerechnung z;
    z.gruppe = QStringLiteral("Damen");
    // Three decimals on purpose: the document has to round 31.416 to 31.42, while the applied
    // value 30 is padded to 30.00.
    z.berechnet = 31.416;
    z.angewandt = 30;
    r.zuschlaege.push_back(z);
    // The F-value belongs to the ranking and not to the penalty record, so it is still printed
    // when zuschlaege is empty.
    r.fWert = 730;
    return r;
}

// Builds the race whose header data end up in ExpectedSlalom. Blanks around place and event name,
// and lower-case officials, are there to be trimmed and upper-cased. The caller has to keep the
// returned pointer, because Kontext stores only the raw address.
std::unique_ptr<TBewerb> SlalomBewerb()
{
    auto b = std::make_unique<TBewerb>(false, quint8(0));
    b->saison = 2027;
    b->ort = QStringLiteral("  Musterdorf ");
    // Slot 3 is the slalom, written as SL; Kontext selects the same index.
    TDisziplin &d = b->disziplin[3];
    d.aktiv = true;
    d.durchgaenge = 2;
    // One string feeds several elements: the digits after the country letters become Codex 0123,
    // and the part after the dot becomes Tdnumber 456.
    d.bewerbsnummer = QStringLiteral("AUT0123.456");
    d.bewerbsbezeichnung = QStringLiteral(" Slalom Damen ");
    // Half a day is added so that the stored date has a time part; the document must still show
    // 09, 01 and 2027.
    d.datum_rangliste = DateToDateTime(QDate(2027, 1, 9)) + 0.5;
    // Items 3 to 10 are pairs of name and nation: technical delegate, referee, assistant referee,
    // chief of race. The document lists the jury in another order, with the chief of race first.
    d.SetListenkopfItem(1, QStringLiteral("alge"));
    d.SetListenkopfItem(3, QStringLiteral("k.technik"));
    d.SetListenkopfItem(4, QStringLiteral("sui"));
    d.SetListenkopfItem(5, QStringLiteral("R.Richter"));
    d.SetListenkopfItem(6, QStringLiteral("GER"));
    d.SetListenkopfItem(7, QStringLiteral("A.Hilfe"));
    d.SetListenkopfItem(8, QStringLiteral("AUT"));
    d.SetListenkopfItem(9, QStringLiteral("C.Chef"));
    d.SetListenkopfItem(10, QStringLiteral("ita"));
    // This one homologation text, without its trailing blank, is repeated for the course of both
    // runs.
    d.SetListenkopfItem(20, QStringLiteral("12345/11/20 "));
    // Items 29 to 31 hold gates, turning gates and start time of run 1, items 40 to 42 the same
    // for run 2. The start time changes its separator on the way out: 10:30 becomes 10.30.
    d.SetListenkopfItem(29, QStringLiteral("55"));
    d.SetListenkopfItem(30, QStringLiteral("53"));
    d.SetListenkopfItem(31, QStringLiteral("10:30"));
    d.SetListenkopfItem(40, QStringLiteral("57"));
    d.SetListenkopfItem(41, QStringLiteral("54"));
    d.SetListenkopfItem(42, QStringLiteral("13:15"));
    // Item 43 is the weather and item 44 the snow, while the document writes snow before weather;
    // swapping the two items would show up as swapped texts.
    d.SetListenkopfItem(43, QStringLiteral("sonnig"));
    d.SetListenkopfItem(44, QStringLiteral("hart"));
    d.SetListenkopfItem(45, QStringLiteral("-5"));
    d.SetListenkopfItem(46, QStringLiteral("-2"));
    return b;
}

// Supplies what the document needs besides ranking and race. The result points into b, so b must
// outlive it.
TErgebnisFISKontext Kontext(const TBewerb &b, bool masters = false)
{
    TErgebnisFISKontext k;
    k.bewerb = &b;
    k.disziplin = 3;
    k.masters = masters;
    k.dezimalen = 2;
    k.usedFisList = 12;
    // A fixed day keeps the output independent of the clock. It is later than the race date, so a
    // document that falls back to it can be told apart.
    k.heute = QDate(2027, 2, 1);
    k.dataProcessingBy = QStringLiteral("Velkor Software, Torvana 1.0.0");
    return k;
}

// The text starts right behind the opening parenthesis, since the XML declaration must be the very
// first bytes, and ends with a line break. It holds bare line feeds and has to pass through
// WithCrLf before any comparison. It is pure ASCII, so the encoding of this source cannot alter
// it.
const char *const ExpectedSlalom = R"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<Fisresults>
<Raceheader Sector="AL" Sex="F">
<Season>2027</Season>
<Codex>0123</Codex>
<Nation>AUT</Nation>
<Discipline>SL</Discipline>
<Category>FIS</Category>
<Racedate>
<Day>09</Day>
<Month>01</Month>
<Year>2027</Year>
</Racedate>
<Eventname>Slalom Damen</Eventname>
<Place>Musterdorf</Place>
<TD Function="Delegate">
<Tdnumber>456</Tdnumber>
<Tdlastname>TECHNIK</Tdlastname>
<Tdfirstname>K.</Tdfirstname>
<Tdnation>SUI</Tdnation>
</TD>
</Raceheader>
<AL_race>
<Jury Function="Chiefrace">
<Jurylastname>CHEF</Jurylastname>
<Juryfirstname>C.</Juryfirstname>
<Jurynation>ITA</Jurynation>
</Jury>
<Jury Function="Referee">
<Jurylastname>RICHTER</Jurylastname>
<Juryfirstname>R.</Juryfirstname>
<Jurynation>GER</Jurynation>
</Jury>
<Jury Function="Assistant_Referee">
<Jurylastname>HILFE</Jurylastname>
<Juryfirstname>A.</Juryfirstname>
<Jurynation>AUT</Jurynation>
</Jury>
<Course Run="1">
<Homologation>12345/11/20</Homologation>
<Starttime>10.30</Starttime>
<Gates>55</Gates>
<Turninggates>53</Turninggates>
</Course>
<Course Run="2">
<Homologation>12345/11/20</Homologation>
<Starttime>13.15</Starttime>
<Gates>57</Gates>
<Turninggates>54</Turninggates>
</Course>
<AL_raceinfo>
<Snow>HART</Snow>
<Weather>SONNIG</Weather>
<Temperatureatstart>-5</Temperatureatstart>
<Temperatureatfinish>-2</Temperatureatfinish>
<Timingby>ALGE</Timingby>
<Dataprocessingby>Velkor Software, Torvana 1.0.0</Dataprocessingby>
<Usedfislist>12</Usedfislist>
<Appliedpenalty>30.00</Appliedpenalty>
<Calculatedpenalty>31.42</Calculatedpenalty>
<Fvalue>730</Fvalue>
</AL_raceinfo>
<AL_classified>
<AL_ranked Status="QLF">
<Rank>1</Rank>
<Bib>4</Bib>
<Competitor>
<Fiscode>54001</Fiscode>
<Lastname>Huber</Lastname>
<Firstname>Anna</Firstname>
<Sex Sex="F" />
<Nation>AUT</Nation>
<Yearofbirth>2004</Yearofbirth>
</Competitor>
<AL_result>
<Timerun1>45.12</Timerun1>
<Timerun2>47.30</Timerun2>
<Totaltime>1:32.42</Totaltime>
<Racepoints>0.00</Racepoints>
</AL_result>
</AL_ranked>
<AL_ranked Status="QLF">
<Rank>2</Rank>
<Bib>1</Bib>
<Competitor>
<Fiscode>54002</Fiscode>
<Lastname>Berger</Lastname>
<Firstname>Lea</Firstname>
<Sex Sex="F" />
<Nation>AUT</Nation>
<Yearofbirth>2004</Yearofbirth>
</Competitor>
<AL_result>
<Timerun1>46.00</Timerun1>
<Timerun2>47.05</Timerun2>
<Totaltime>1:33.05</Totaltime>
<Racepoints>5.27</Racepoints>
</AL_result>
</AL_ranked>
<AL_ranked Status="QLF">
<Rank>3</Rank>
<Bib>7</Bib>
<Competitor>
<Fiscode>54003</Fiscode>
<Lastname>Gruber</Lastname>
<Firstname>Eva</Firstname>
<Sex Sex="F" />
<Nation>AUT</Nation>
<Yearofbirth>2004</Yearofbirth>
</Competitor>
<AL_result>
<Timerun1>47.00</Timerun1>
<Timerun2>49.01</Timerun2>
<Totaltime>1:36.01</Totaltime>
<Racepoints>28.36</Racepoints>
</AL_result>
</AL_ranked>
<AL_ranked Status="QLF">
<Rank>3</Rank>
<Bib>2</Bib>
<Competitor>
<Fiscode>54004</Fiscode>
<Lastname>Wagner</Lastname>
<Firstname>Ida</Firstname>
<Sex Sex="F" />
<Nation>AUT</Nation>
<Yearofbirth />
</Competitor>
<AL_result>
<Timerun1>48.00</Timerun1>
<Timerun2>48.01</Timerun2>
<Totaltime>1:36.01</Totaltime>
<Racepoints>28.36</Racepoints>
</AL_result>
</AL_ranked>
<AL_ranked Status="QLF">
<Rank>5</Rank>
<Bib>9</Bib>
<Competitor>
<Fiscode>54005</Fiscode>
<Lastname>Moser</Lastname>
<Firstname>Pia</Firstname>
<Sex Sex="F" />
<Nation>AUT</Nation>
<Yearofbirth>2004</Yearofbirth>
</Competitor>
<AL_result>
<Timerun1>1:00.00</Timerun1>
<Timerun2>1:05.37</Timerun2>
<Totaltime>2:05.37</Totaltime>
<Racepoints>222.50</Racepoints>
</AL_result>
</AL_ranked>
</AL_classified>
<AL_notclassified>
<AL_notranked Status="DNS">
<Run>1</Run>
<Bib>3</Bib>
<Competitor>
<Fiscode>54006</Fiscode>
<Lastname>Egger</Lastname>
<Firstname>Mia</Firstname>
<Sex Sex="F" />
<Nation>AUT</Nation>
<Yearofbirth>2004</Yearofbirth>
</Competitor>
<Gate />
</AL_notranked>
<AL_notranked Status="DNF">
<Run>1</Run>
<Bib>5</Bib>
<Competitor>
<Fiscode>54007</Fiscode>
<Lastname>Pichler</Lastname>
<Firstname>Zoe</Firstname>
<Sex Sex="F" />
<Nation>AUT</Nation>
<Yearofbirth>2004</Yearofbirth>
</Competitor>
<Gate />
</AL_notranked>
<AL_notranked Status="DSQ">
<Run>2</Run>
<Bib>6</Bib>
<Competitor>
<Fiscode>54008</Fiscode>
<Lastname>Steiner</Lastname>
<Firstname>Uta</Firstname>
<Sex Sex="F" />
<Nation>AUT</Nation>
<Yearofbirth>2004</Yearofbirth>
</Competitor>
<Gate />
</AL_notranked>
<AL_notranked Status="DNQ2">
<Run>2</Run>
<Bib>8</Bib>
<Competitor>
<Fiscode>54009</Fiscode>
<Lastname>Hofer</Lastname>
<Firstname>Ina</Firstname>
<Sex Sex="F" />
<Nation>AUT</Nation>
<Yearofbirth>2004</Yearofbirth>
</Competitor>
<Gate />
</AL_notranked>
</AL_notclassified>
</AL_race>
</Fisresults>
)";

// Takes a copy because replace works in place. The input must contain bare line feeds only; an
// existing CR LF would turn into CR CR LF.
QByteArray WithCrLf(QByteArray text) { return text.replace("\n", "\r\n"); }

// Element paths and texts of a document, as QXmlStreamReader reads them; fails the test on an
// error. "Path=text" for text elements, "Path@attr=value" for attributes.
QStringList ReadBack(const QByteArray &doc)
{
    // The path works as a stack: a start tag pushes its name, an end tag pops it, so text is
    // recorded under its full path, as in Fisresults/Raceheader/Season=2027. Elements without text
    // leave no line.
    QXmlStreamReader reader(doc);
    QStringList path, out;
    // atEnd also becomes true on a parse error, so the loop stops on a broken document.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            path << reader.name().toString();
            for (const QXmlStreamAttribute &a : reader.attributes())
                out << path.join(u'/') + u'@' + a.name().toString() + u'=' + a.value().toString();
        } else if (reader.isEndElement()) {
            path.removeLast();
        } else if (reader.isCharacters() && !reader.isWhitespace()) {
            out << path.join(u'/') + u'=' + reader.text().toString();
        }
    }
    // An error becomes the last line of the list and nothing fails here; callers have to look at
    // back.last() themselves.
    if (reader.hasError())
        out << QStringLiteral("ERROR %1 at %2").arg(reader.errorString()).arg(reader.characterOffset());
    return out;
}

// Returns the text of the first matching element, so for a competitor path it is the first one in
// the document. The appended equals sign keeps a path from matching a longer element name. An
// empty element is not found and gives the marker text.
QString TextOf(const QStringList &readBack, const QString &path)
{
    for (const QString &line : readBack) {
        if (line.startsWith(path + u'='))
            return line.mid(path.size() + 1);
    }
    return QStringLiteral("<none>");
}

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row.
class TestErgebnisFIS : public QObject {
    Q_OBJECT
private slots:
    void twoRunSlalomDocument();
    void readBackElementByElement();
    void mastersPrefix();
    void textsThatBreakTheDocument_data();
    void textsThatBreakTheDocument();
    void headerAndFallbacks();
    void disciplineAndSex_data();
    void disciplineAndSex();
    void splitName_data();
    void splitName();
    void usedFisList_data();
    void usedFisList();
    void refusals_data();
    void refusals();
    void writesFileReadingTheMasterList();
};

void TestErgebnisFIS::twoRunSlalomDocument()
{
    const auto b = SlalomBewerb();
    const TRanglisteErgebnis r = Slalom();
    const QByteArray doc = ErgebnisFISDokument(r, Kontext(*b));
    const QList<QByteArray> got = doc.split('\n');
    const QList<QByteArray> want = WithCrLf(ExpectedSlalom).split('\n');
    // Comparing line by line first makes a failure show the one differing line. Only the common
    // length is covered, so the comparison of the whole document below is needed to catch missing
    // or extra lines.
    for (int i = 0; i < std::min(got.size(), want.size()); ++i)
        QCOMPARE(got[i], want[i]);
    QCOMPARE(doc, WithCrLf(ExpectedSlalom));
    // The entries stay as the ranking left them.
    QCOMPARE(r.liste[3]->rang, 0);
}

// Looks at the document through an XML parser instead of as bytes, so it checks that the text is
// well formed and that elements sit under the right parents.
void TestErgebnisFIS::readBackElementByElement()
{
    const auto b = SlalomBewerb();
    const QStringList back = ReadBack(ErgebnisFISDokument(Slalom(), Kontext(*b)));
    QVERIFY2(!back.last().startsWith(QLatin1String("ERROR")), qPrintable(back.last()));
    QStringList ranked, notRanked;
    for (const QString &line : back) {
        // Rank is a text line and Status an attribute line; in both, the value is what follows the
        // first equals sign.
        if (line.startsWith(QLatin1String("Fisresults/AL_race/AL_classified/AL_ranked/Rank=")))
            ranked << line.section(u'=', 1);
        if (line.startsWith(QLatin1String("Fisresults/AL_race/AL_notclassified/AL_notranked@Status=")))
            notRanked << line.section(u'=', 1);
    }
    QCOMPARE(ranked, QStringList({"1", "2", "3", "3", "5"}));
    QCOMPARE(notRanked, QStringList({"DNS", "DNF", "DSQ", "DNQ2"}));
    QCOMPARE(back.count(QStringLiteral("Fisresults/AL_race/Course@Run=1")), 1);
    QCOMPARE(back.count(QStringLiteral("Fisresults/AL_race/Course@Run=2")), 1);
    // Five classified entries give five Timerun2 elements; the four others have no AL_result. With
    // two runs set, a Timerun3 must not appear.
    QCOMPARE(back.filter(QStringLiteral("/AL_result/Timerun2=")).size(), 5);
    QCOMPARE(back.filter(QStringLiteral("/AL_result/Timerun3=")).size(), 0);
}

void TestErgebnisFIS::mastersPrefix()
{
    const auto b = SlalomBewerb();
    const QByteArray doc = ErgebnisFISDokument(Slalom(), Kontext(*b, true));
    QByteArray want = WithCrLf(ExpectedSlalom);
    // The element prefix and the sector need separate replacements, because the attribute value AL
    // has no underscore behind it. The rest of the document has to stay identical.
    want.replace("AL_", "MA_").replace("Sector=\"AL\"", "Sector=\"MA\"");
    QCOMPARE(doc, want);
    QVERIFY(!doc.contains("AL_"));
}

void TestErgebnisFIS::textsThatBreakTheDocument_data()
{
    QTest::addColumn<QString>("nachname");
    QTest::addColumn<QString>("eventname");
    QTest::addColumn<QByteArray>("bytes");     // what the file must hold
    QTest::addColumn<QString>("readNachname"); // what a reader gets
    QTest::addColumn<QString>("readEventname");

    // The bytes column covers only the event name here; the surname with the less-than sign is
    // checked by reading it back.
    QTest::newRow("ampersand and less-than")
        << "O<Brien"
        << "Ski & Spa <Cup>" << QByteArray("<Eventname>Ski &amp; Spa &lt;Cup&gt;</Eventname>") << "O<Brien"
        << "Ski & Spa <Cup>";
    // In ISO-8859-1 the letter ü is the single byte FC, not the two bytes of UTF-8.
    QTest::newRow("umlauts are ISO-8859-1 bytes") << QString::fromUtf8("Müller") << QString::fromUtf8("Großer Preis")
                                                  << QByteArray("<Lastname>M\xFCller</Lastname>")
                                                  << QString::fromUtf8("Müller") << QString::fromUtf8("Großer Preis");
    // Č is code point 268 and lies outside ISO-8859-1, so it must become a character reference,
    // while á fits and stays the byte E1. The euro sign is checked through the read-back.
    QTest::newRow("beyond ISO-8859-1: character references")
        << QString::fromUtf8("Čermák") << QString::fromUtf8("Coupe €")
        << QByteArray("<Lastname>&#268;erm\xE1k</Lastname>") << QString::fromUtf8("Čermák")
        << QString::fromUtf8("Coupe €");
    // The CR LF pair must collapse into one blank, and the control character, which XML 1.0
    // forbids, into a blank too. The surname literal is in two pieces because \x01c would be read
    // as one escape.
    QTest::newRow("two-line event name and a control character")
        << QStringLiteral("Ab\x01") + QStringLiteral("c") << QStringLiteral("FIS Slalom Damen\r\nOberstdorf Cup")
        << QByteArray("<Eventname>FIS Slalom Damen Oberstdorf Cup</Eventname>") << "Ab c"
        << "FIS Slalom Damen Oberstdorf Cup";
}

void TestErgebnisFIS::textsThatBreakTheDocument()
{
    QFETCH(QString, nachname);
    QFETCH(QString, eventname);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, readNachname);
    QFETCH(QString, readEventname);
    const auto b = SlalomBewerb();
    b->disziplin[3].bewerbsbezeichnung = eventname;
    TRanglisteErgebnis r = Slalom();
    // Entry 0 is the first classified one, which is where TextOf finds its Lastname.
    r.liste[0]->nachname = nachname;
    const QByteArray doc = ErgebnisFISDokument(r, Kontext(*b));
    QVERIFY2(doc.contains(bytes), doc.constData());
    const QStringList back = ReadBack(doc);
    QVERIFY2(!back.last().startsWith(QLatin1String("ERROR")), qPrintable(back.last()));
    QCOMPARE(TextOf(back, QStringLiteral("Fisresults/Raceheader/Eventname")), readEventname);
    QCOMPARE(TextOf(back, QStringLiteral("Fisresults/AL_race/AL_classified/AL_ranked/Competitor/Lastname")),
             readNachname);
    // After splitting at line feeds, a proper line still ends with CR. A bare line feed let
    // through from a text would leave a piece without it. The piece after the last line break is
    // empty and allowed.
    for (const QByteArray &line : doc.split('\n'))
        QVERIFY2(line.isEmpty() || line.endsWith('\r'), line.constData());
}

void TestErgebnisFIS::headerAndFallbacks()
{
    const auto b = SlalomBewerb();
    TDisziplin &d = b->disziplin[3];
    // Without a dot the whole text is the surname, and the first name is written as an empty pair
    // of tags.
    d.SetListenkopfItem(3, QStringLiteral("Technik"));
    d.SetListenkopfItem(31, QString());
    // A date of 0 stands for no date, so the document must take heute from Kontext, 1 February
    // 2027.
    d.datum_rangliste = 0;
    // The super combined flag must win over slot 3, which would otherwise give SL.
    b->supercombi = true;
    b->typ = 1;
    TRanglisteErgebnis r = Slalom();
    // With no penalty record both penalty elements stay in the document but empty, and Fvalue is
    // still 730.
    r.zuschlaege.clear();
    const QByteArray doc = ErgebnisFISDokument(r, Kontext(*b));
    // A surname alone; no start time; today for a list without a date; men; super combined.
    QVERIFY(doc.contains("<Tdlastname>TECHNIK</Tdlastname>\r\n<Tdfirstname></Tdfirstname>"));
    QVERIFY(doc.contains("<Course Run=\"1\">\r\n<Homologation>12345/11/20</Homologation>\r\n<Starttime></Starttime>"));
    QVERIFY(doc.contains("<Day>01</Day>\r\n<Month>02</Month>\r\n<Year>2027</Year>"));
    QVERIFY(doc.contains("<Raceheader Sector=\"AL\" Sex=\"M\">"));
    QVERIFY(doc.contains("<Sex Sex=\"M\" />"));
    QVERIFY(doc.contains("<Discipline>SC</Discipline>"));
    QVERIFY(doc.contains("<Appliedpenalty />\r\n<Calculatedpenalty />\r\n<Fvalue>730</Fvalue>"));

    // A third run takes the items of none of the first two.
    d.durchgaenge = 3;
    // For run 3 the expected text takes gates and start time from this item: Gates keeps 9:00 as
    // it is, Starttime turns it into 9.00.
    d.SetListenkopfItem(99, QStringLiteral("9:00"));
    // Only the first entry gets a third time. The others must still have the Timerun3 element,
    // with empty text.
    r.liste[0]->lauf[2].netto = sec(40);
    const QByteArray three = ErgebnisFISDokument(r, Kontext(*b));
    QVERIFY(
        three.contains("<Course Run=\"3\">\r\n<Homologation>12345/11/20</Homologation>\r\n<Starttime>9.00</Starttime>"
                       "\r\n<Gates>9:00</Gates>"));
    QVERIFY(three.contains("<Timerun3>40.00</Timerun3>"));
    QVERIFY(three.contains("<Timerun2>47.05</Timerun2>\r\n<Timerun3></Timerun3>"));
}

// Index 0 to 3 map to DH, SG, GS and SL, 4 and 5 to XX, and supercombi overrides the index. A typ
// of 0 gives F; 1 and 2 give M.
void TestErgebnisFIS::disciplineAndSex_data()
{
    QTest::addColumn<int>("disziplin");
    QTest::addColumn<int>("typ");
    QTest::addColumn<bool>("supercombi");
    QTest::addColumn<QByteArray>("discipline");
    QTest::addColumn<QByteArray>("sex");
    QTest::newRow("downhill, ladies") << 0 << 0 << false << QByteArray("DH") << QByteArray("F");
    QTest::newRow("super-G, men") << 1 << 1 << false << QByteArray("SG") << QByteArray("M");
    QTest::newRow("giant slalom") << 2 << 1 << false << QByteArray("GS") << QByteArray("M");
    QTest::newRow("knock-out slalom") << 4 << 0 << false << QByteArray("XX") << QByteArray("F");
    QTest::newRow("sixth discipline") << 5 << 1 << false << QByteArray("XX") << QByteArray("M");
    QTest::newRow("super combined") << 0 << 0 << true << QByteArray("SC") << QByteArray("F");
    QTest::newRow("an association type counts as men") << 3 << 2 << false << QByteArray("SL") << QByteArray("M");
}

void TestErgebnisFIS::disciplineAndSex()
{
    QFETCH(int, disziplin);
    QFETCH(int, typ);
    QFETCH(bool, supercombi);
    QFETCH(QByteArray, discipline);
    QFETCH(QByteArray, sex);
    const auto b = SlalomBewerb();
    // Copies the filled slalom slot to the tested index, so that the document finds a complete
    // header there. For index 3 it is a harmless self-assignment.
    b->disziplin[size_t(disziplin)] = b->disziplin[3];
    b->typ = quint8(typ);
    b->supercombi = supercombi;
    TErgebnisFISKontext k = Kontext(*b);
    k.disziplin = disziplin;
    const QByteArray doc = ErgebnisFISDokument(Slalom(), k);
    QVERIFY(doc.contains("<Discipline>" + discipline + "</Discipline>"));
    QVERIFY(doc.contains("<Raceheader Sector=\"AL\" Sex=\"" + sex + "\">"));
    // One Sex element per competitor, five classified plus four not. The Sex attribute of
    // Raceheader does not match this search text.
    QCOMPARE(doc.count("<Sex Sex=\"" + sex + "\" />"), 9);
}

// The first dot separates first name from surname. The dot stays with the first name, blanks
// around both parts go, and both are upper-cased, umlauts included: t.müller gives T. and MÜLLER.
void TestErgebnisFIS::splitName_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("nachname");
    QTest::addColumn<QString>("vorname");
    QTest::newRow("initial and surname") << QString::fromUtf8("t.müller") << QString::fromUtf8("MÜLLER") << "T.";
    QTest::newRow("blanks around") << " h. Maier "
                                   << "MAIER"
                                   << "H.";
    QTest::newRow("no dot") << "Technik"
                            << "TECHNIK"
                            << "";
    QTest::newRow("second dot stays in the surname") << "a.b.c"
                                                     << "B.C"
                                                     << "A.";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestErgebnisFIS::splitName()
{
    QFETCH(QString, item);
    const TFISName n = SplitFISName(item);
    // QTEST reads the expected value from the named column itself, so these columns need no
    // QFETCH.
    QTEST(n.nachname, "nachname");
    QTEST(n.vorname, "vorname");
}

// The last two digits are dropped: 1226 gives 12, and 0814 gives 8 without the leading zero. Two
// groups of digits with blanks between them are not taken as a number and give 0, like a text
// without digits.
void TestErgebnisFIS::usedFisList_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("expected");
    QTest::newRow("list number with text") << "FIS-Liste 1226" << 12;
    QTest::newRow("digits only") << "0814" << 8;
    QTest::newRow("blanks left inside") << "12. Liste 2026" << 0;
    QTest::newRow("no digits") << "neu" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestErgebnisFIS::usedFisList()
{
    QFETCH(QString, version);
    QTEST(UsedFisListAusVersion(version), "expected");
}

// fall selects the damage done in the switch of refusals; the two must be changed together. The
// message only has to match the beginning of the real one.
void TestErgebnisFIS::refusals_data()
{
    QTest::addColumn<int>("fall");
    QTest::addColumn<QString>("message"); // empty: nothing refused
    QTest::newRow("a complete ranking") << 0 << "";
    QTest::newRow("no entries") << 1 << "Die Ergebnisliste enthält keine Teilnehmer.";
    QTest::newRow("no F-value") << 2 << "Kein F-Wert gesetzt";
    QTest::newRow("race points not computed") << 3 << "Die Rennpunkte wurden nicht berechnet";
    QTest::newRow("missing race points of one") << 4 << "Startnummer 7 (Gruber Eva) hat keine Rennpunkte.";
    QTest::newRow("an entry without a run read") << 5 << "Startnummer 3 (Egger Mia) hat kein gültiges Ergebnis.";
    QTest::newRow("nobody classified") << 6 << "Kein Teilnehmer ist klassiert.";
}

void TestErgebnisFIS::refusals()
{
    QFETCH(int, fall);
    QFETCH(QString, message);
    TRanglisteErgebnis r = Slalom();
    switch (fall) {
    case 1: r.liste.clear(); break;
    case 2: r.fWert = 0; break;
    // One entry with 0 points is normal, as the winner has them in the fixture; only when the
    // whole list has 0 do they count as not computed. A single missing value is marked by
    // KeinePunkte instead, as in case 4.
    case 3:
        for (auto &e : r.liste)
            e->rpunkte = 0;
        break;
    case 4: r.liste[2]->rpunkte = KeinePunkte; break;
    case 5: r.liste[5]->status = TRangStatus::AusGepackt(RangStatusUngelesen); break;
    // Removes the five classified entries at the front and leaves the four that are out, so the
    // list is not empty as in case 1.
    case 6: r.liste.erase(r.liste.begin(), r.liste.begin() + 5); break;
    default: break;
    }
    const QStringList fehler = ErgebnisFISFehler(r);
    if (message.isEmpty()) {
        QVERIFY2(fehler.isEmpty(), qPrintable(fehler.join(u'|')));
        return;
    }
    // Exactly one message: an empty list must not also report that nobody is classified, and
    // points that were not computed must not be reported per entry.
    QCOMPARE(fehler.size(), 1);
    QVERIFY2(fehler.first().startsWith(message), qPrintable(fehler.first()));
    // The temporary race lives until the end of the full expression, so its raw pointer is valid
    // during the call. There is no database object in this context.
    QVERIFY_THROWS_EXCEPTION(EFileError,
                             ExportRanglisteFIS(QStringLiteral("/nonexistent/x.xml"), r,
                                                TBefehlsKontext{SlalomBewerb().get(), nullptr, 3, &Settings}, false));
}

// Runs the export with a real file and a real master database in a temporary directory. dm is
// declared after prog and is therefore destroyed first, while the directory still exists.
void TestErgebnisFIS::writesFileReadingTheMasterList()
{
    TempProgramDir prog;
    const QString stammdat = prog.file(QStringLiteral("STAMMDAT.db"));
    QVERIFY(CreateStammdatIfMissing(stammdat));
    TDM1 dm;
    dm.OpenStammdat(stammdat);
    // The document should then show list 15, from FIS 1527. UPDATE changes existing rows only, so
    // the freshly created database must already have a row with typ 0.
    DbExec(dm.cxnStammdat(), QStringLiteral("UPDATE tblListenVersion SET version=? WHERE typ=0"),
           {QStringLiteral("FIS 1527")});
    const auto b = SlalomBewerb();
    TRanglisteErgebnis r = Slalom();
    // The first letter is one code point outside ISO-8859-1. It has to survive as a character
    // reference, and the entry must be listed by ErgebnisFISZeichenreferenzen with bib, surname
    // and first name.
    r.liste[0]->nachname = QString::fromUtf8("Ǆuro");
    const QString file = prog.file(QStringLiteral("AUT0123.xml"));
    // The file exists beforehand, so the checks on its start and end show that the export replaces
    // the contents.
    QVERIFY(WriteFile(file, "old contents that must go"));
    ExportRanglisteFIS(file, r, TBefehlsKontext{b.get(), &dm, 3, &Settings}, false);
    const QByteArray doc = ReadFile(file);
    QVERIFY(doc.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<Fisresults>\r\n"));
    QVERIFY(doc.contains("<Usedfislist>15</Usedfislist>"));
    // Built from VersionInfo, so the test follows a change of the program version; the fixed text
    // in Kontext plays no part here.
    QVERIFY(doc.contains(QStringLiteral("<Dataprocessingby>Velkor Software, Torvana %1.%2.%3</Dataprocessingby>")
                             .arg(VersionInfo.Major)
                             .arg(VersionInfo.Minor)
                             .arg(VersionInfo.Release)
                             .toLatin1()));
    QVERIFY(doc.endsWith("</Fisresults>\r\n"));
    QCOMPARE(ErgebnisFISZeichenreferenzen(r), QStringList{QString::fromUtf8("4 Ǆuro Anna")});
    QCOMPARE(TextOf(ReadBack(doc), QStringLiteral("Fisresults/AL_race/AL_classified/AL_ranked/Competitor/Lastname")),
             QString::fromUtf8("Ǆuro"));

    // No version row of the list: 0.
    DbExec(dm.cxnStammdat(), QStringLiteral("DELETE FROM tblListenVersion WHERE typ=0"));
    QCOMPARE(UsedFisListe(dm.cxnStammdat(), 0), 0);
}

// Runs the tests without a GUI application object. The moc include after it is needed because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestErgebnisFIS)
#include "tst_ergebnisfis.moc"
