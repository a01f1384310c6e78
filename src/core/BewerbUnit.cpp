/*
 * Keeps the settings of one competition in memory, along with the text and column name tables for
 * its disciplines. The tables and the disziplin array share one index, so position d means the
 * same discipline in all of them. A new record takes its switches from its type. Copying goes
 * through Assign, which leaves the contents to CopyFields and handles connection, file and state
 * itself. FussLogo and Seitenwechsel15 apply to the whole competition but are stored as text in
 * header items of discipline 0, so they travel with that array when it is copied or compared.
 */
#include "core/BewerbUnit.h"

#include "core/Bewerbsart.h"
#include "core/GlobalVars.h"
#include "core/ResourceStrings.h"
#include "core/TimeUtils.h"

#include <algorithm>
#include <cmath>

// This order fixes the index d: 0 is DH, 3 is SL, 5 is PS. The tables below must follow it entry
// by entry; an entry left out at the end would compile and leave an empty string there.
const std::array<QString, DisziplinCount> DisziplinKuerzel = {QStringLiteral("DH"), QStringLiteral("SG"),
                                                              QStringLiteral("GS"), QStringLiteral("SL"),
                                                              QStringLiteral("KS"), QStringLiteral("PS")};
const std::array<QString, DisziplinCount> AktivColumns = {QStringLiteral("dhaktiv"), QStringLiteral("sgaktiv"),
                                                          QStringLiteral("gsaktiv"), QStringLiteral("slaktiv"),
                                                          QStringLiteral("ksaktiv"), QStringLiteral("psaktiv")};
const std::array<QString, DisziplinCount> StartnrColumns = {QStringLiteral("startnrdh"), QStringLiteral("startnrsg"),
                                                            QStringLiteral("startnrgs"), QStringLiteral("startnrsl"),
                                                            QStringLiteral("startnrks"), QStringLiteral("startnrps")};
const std::array<QString, DisziplinCount> PunkteColumns = {QStringLiteral("pktedh"), QStringLiteral("pktesg"),
                                                           QStringLiteral("pktegs"), QStringLiteral("pktesl"),
                                                           QStringLiteral("pkteks"), QStringLiteral("pkteps")};
const std::array<QString, DisziplinCount> RPunkteColumns = {QStringLiteral("rpktedh"), QStringLiteral("rpktesg"),
                                                            QStringLiteral("rpktegs"), QStringLiteral("rpktesl"),
                                                            QStringLiteral("rpkteks"), QStringLiteral("rpkteps")};
const std::array<QString, DisziplinCount> SStartnrColumns = {
    QStringLiteral("sstartnrdh"), QStringLiteral("sstartnrsg"), QStringLiteral("sstartnrgs"),
    QStringLiteral("sstartnrsl"), QStringLiteral("sstartnrks"), QStringLiteral("sstartnrps")};
// The constructor puts one of these after four blanks to form a competition number, so d = 0 gives
// "    DAHA". SL, KS and PS share a suffix.
const std::array<QString, DisziplinCount> NummerSuffixAllgemein = {QStringLiteral("DAHA"), QStringLiteral("DGHG"),
                                                                   QStringLiteral("DRHR"), QStringLiteral("DSHS"),
                                                                   QStringLiteral("DSHS"), QStringLiteral("DSHS")};
const std::array<QString, DisziplinCount> NummerSuffixSchueler = {QStringLiteral("MRBR"), QStringLiteral("MRBR"),
                                                                  QStringLiteral("MRBR"), QStringLiteral("MSBS"),
                                                                  QStringLiteral("MSBS"), QStringLiteral("MSBS")};

namespace {

// The array reference fixes the length of the id table at compile time, so a table of another size
// is rejected. The loader is a parameter because the same ids are read once through BuiltInStr and
// later through LoadStr.
std::array<QString, DisziplinCount> textsOf(const Msg (&ids)[DisziplinCount], QString (*load)(Msg))
{
    std::array<QString, DisziplinCount> r;
    for (int d = 0; d < DisziplinCount; ++d)
        r[d] = load(ids[d]);
    return r;
}

} // namespace

// Filled during static initialisation, hence through BuiltInStr; LoadDisziplinTexts later
// overwrites both arrays in place. A copy taken before that call keeps the earlier texts.
std::array<QString, DisziplinCount> DisziplinSpaltenKopf = textsOf(DisziplinSpaltenKopfIds, BuiltInStr);
std::array<QString, DisziplinCount> DisziplinPunkteKopf = textsOf(DisziplinPunkteKopfIds, BuiltInStr);

void LoadDisziplinTexts()
{
    DisziplinSpaltenKopf = textsOf(DisziplinSpaltenKopfIds, LoadStr);
    DisziplinPunkteKopf = textsOf(DisziplinPunkteKopfIds, LoadStr);
}

// True for exactly three ASCII digits other than "000": "007" passes, "12" and "12a" do not. The
// explicit range also rejects digits of other scripts.
bool TDisziplin::HatFISTdNummer() const
{
    const QString n = FISTdNummer();
    return n.size() == 3 && n != QLatin1String("000")
        && std::all_of(n.begin(), n.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Works on a copy because replace changes its string in place. Only the pair CR LF becomes a
// blank; a lone line feed stays.
QString EinzeiligeBezeichnung(const QString &bewerbsbezeichnung)
{
    return QString(bewerbsbezeichnung).replace(QLatin1String("\r\n"), QLatin1String(" "));
}

QString TDisziplin::ListenkopfItem(int n) const
{
    // The free header has a field of its own, so its number must be caught before the range check
    // and never reaches the array. Other numbers outside the array give an empty string here and
    // are ignored by SetListenkopfItem.
    if (n == LkFreierListenkopf)
        return freier_listenkopf;
    if (n < 0 || n >= ListenkopfCount)
        return {};
    return listenkopf[n];
}

void TDisziplin::SetListenkopfItem(int n, const QString &text)
{
    if (n == LkFreierListenkopf)
        freier_listenkopf = text;
    else if (n >= 0 && n < ListenkopfCount)
        listenkopf[n] = text;
}

TBewerb::TBewerb(bool nennliste_, quint8 typ_) : neu(true), nennliste(nennliste_), typ(typ_)
{
    nation = LoadStr(Msg::StandardNation);
    saison = SeasonOfDate(NowDateTime());

    // Competition number of discipline d: 0 none, 1 FIS form, 2 and 3 association forms.
    int nummer = 0;
    // A switch that a case does not name keeps the value from its declaration. With nennliste set,
    // verein_aktiv goes on for the FIS types and the last group, while klassenwertung and
    // freien_lk_benutzen stay off where the other form turns them on.
    switch (typ) {
    case BaFISDamen:
    case BaFISHerren:
        punktewertung = code_aktiv = jahrgang_aktiv = nation_aktiv = true;
        verein_aktiv = nennliste;
        nummer = 1;
        break;
    case BaAllgemeinMitPunkten:
    case BaSchuelerMitPunkten:
    case BaBesterDGMitPunkten:
    case BaAllgemeinOhnePunkte:
    case BaSchuelerOhnePunkte:
    case BaBesterDGOhnePunkte:
        punktewertung = IsVerbandsartMitPunkten(typ);
        code_aktiv = jahrgang_aktiv = nation_aktiv = verein_aktiv = true;
        klassenwertung = !nennliste;
        // The types without points get 0, so their bewerbsnummer is left as declared.
        nummer = typ == BaAllgemeinMitPunkten                              ? 2
            : (typ == BaSchuelerMitPunkten || typ == BaBesterDGMitPunkten) ? 3
                                                                           : 0;
        break;
    case BaVereinsBewerb:
    case BaRodelnOhnePunkte:
    case BaRodelnMitPunkten:
        punktewertung = code_aktiv = typ == BaRodelnMitPunkten;
        verein_aktiv = nennliste;
        freien_lk_benutzen = !nennliste;
        break;
    default: // no such type: every switch off
        break;
    }

    for (int d = 0; d < DisziplinCount; ++d) {
        TDisziplin &dz = disziplin[d];
        // SL and KS start with two runs, the other disciplines with one.
        dz.durchgaenge = (d == 3 || d == 4) ? 2 : 1;
        dz.finalisten = 32;
        switch (nummer) {
        case 1: dz.bewerbsnummer = QStringLiteral("       .   "); break;
        case 2: dz.bewerbsnummer = QStringLiteral("    ") + NummerSuffixAllgemein[d]; break;
        case 3: dz.bewerbsnummer = QStringLiteral("    ") + NummerSuffixSchueler[d]; break;
        default: break;
        }
        // The name is copied, so Settings must be filled before a competition is created, and
        // later changes there do not reach this record.
        dz.listenkopf[LkDisziplinName] = Settings.DisziplinDefaultNamen[d];
    }
    // Writes an explicit "1" or "0", so a later change of typ no longer alters the setting.
    SetSeitenwechsel15(IsFISArt(typ));
}

std::unique_ptr<TBewerb> TBewerb::CreateCopy(const TBewerb &source)
{
    std::unique_ptr<TBewerb> b(new TBewerb);
    b->Assign(source);
    return b;
}

void TBewerb::Assign(const TBewerb &source)
{
    // Even self-assignment turns an empty Seitenwechsel15 item into an explicit one, as a real
    // copy does.
    if (&source == this) {
        SetSeitenwechsel15(GetSeitenwechsel15());
        return;
    }
    verbindung = source.verbindung;
    datei = source.datei;
    geladen = source.geladen;
    neu = source.neu;
    CopyFields(source);
    m_stand = source.m_stand;
    // Must follow CopyFields, which replaces the whole disziplin array and would overwrite the
    // item again. The source's getter resolves an empty item by the source's type.
    SetSeitenwechsel15(source.GetSeitenwechsel15());
}

// Leaves verbindung, datei, geladen, neu and m_stand alone, so the target keeps its own file and
// state. A new content field belongs both here and in IsEqual.
void TBewerb::CopyFields(const TBewerb &source)
{
    bname = source.bname;
    nennliste = source.nennliste;
    typ = source.typ;
    ort = source.ort;
    nation = source.nation;
    saison = source.saison;
    klassenwertung = source.klassenwertung;
    mannschaftswertung = source.mannschaftswertung;
    zwischenzeiterfassung = source.zwischenzeiterfassung;
    jahrgang_aktiv = source.jahrgang_aktiv;
    verein_aktiv = source.verein_aktiv;
    nation_aktiv = source.nation_aktiv;
    code_aktiv = source.code_aktiv;
    punktewertung = source.punktewertung;
    disziplin = source.disziplin;
    nenngeld = source.nenngeld;
    freien_lk_benutzen = source.freien_lk_benutzen;
    supercombi = source.supercombi;
}

// Compares contents plus geladen and neu, but not verbindung, datei or m_stand: records on
// different files can be equal.
bool TBewerb::IsEqual(const TBewerb &other) const
{
    if (geladen != other.geladen || neu != other.neu || bname != other.bname || nennliste != other.nennliste
        || typ != other.typ || punktewertung != other.punktewertung || ort != other.ort || nation != other.nation
        || saison != other.saison || klassenwertung != other.klassenwertung
        || mannschaftswertung != other.mannschaftswertung || zwischenzeiterfassung != other.zwischenzeiterfassung
        || jahrgang_aktiv != other.jahrgang_aktiv || verein_aktiv != other.verein_aktiv
        || nation_aktiv != other.nation_aktiv || code_aktiv != other.code_aktiv || nenngeld != other.nenngeld
        || freien_lk_benutzen != other.freien_lk_benutzen || supercombi != other.supercombi)
        return false;
    for (int d = 0; d < DisziplinCount; ++d) {
        const TDisziplin &a = disziplin[d];
        const TDisziplin &b = other.disziplin[d];
        // Dates count by whole days: 45000.25 and 45000.75 are equal, since trunc drops the time
        // of day.
        if (a.aktiv != b.aktiv || a.durchgaenge != b.durchgaenge || a.bewerbsnummer != b.bewerbsnummer
            || a.bewerbsbezeichnung != b.bewerbsbezeichnung || a.finalisten != b.finalisten
            || std::trunc(a.datum_startliste) != std::trunc(b.datum_startliste)
            || std::trunc(a.datum_rangliste) != std::trunc(b.datum_rangliste)
            || a.freier_listenkopf != b.freier_listenkopf || a.listenkopf != b.listenkopf)
            return false;
    }
    return true;
}

bool TBewerb::GetFussLogo(int &hoeheMm) const
{
    const QString &item = disziplin[0].listenkopf[LkFussLogo];
    bool ok = false;
    // The item reads "1,20": flag, comma, height. mid(2) leaves "20"; an empty or unreadable
    // height falls back to FussLogoMinHoehe, and a smaller one is raised to it. The height is
    // delivered even when the flag is off.
    const int h = item.mid(2).trimmed().toInt(&ok);
    hoeheMm = ok ? std::max(FussLogoMinHoehe, h) : FussLogoMinHoehe;
    return item.startsWith(u'1');
}

void TBewerb::SetFussLogo(bool on, int hoeheMm)
{
    // The height is stored with the flag off too, so "0,20" still knows 20 when the logo is
    // switched on again.
    disziplin[0].listenkopf[LkFussLogo] =
        QString(QChar(on ? u'1' : u'0')) + u',' + QString::number(std::max(FussLogoMinHoehe, hoeheMm));
}

bool TBewerb::GetSeitenwechsel15() const
{
    const QString &item = disziplin[0].listenkopf[LkSeitenwechsel15];
    // An empty item means nothing was ever set, and the type decides: on for FIS types, off
    // otherwise.
    if (item.isEmpty())
        return IsFISArt(typ);
    return item.startsWith(u'1');
}

void TBewerb::SetSeitenwechsel15(bool on)
{
    disziplin[0].listenkopf[LkSeitenwechsel15] = on ? QStringLiteral("1") : QStringLiteral("0");
}
