#include "registration/Namensliste.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/KlassenUtils.h"
#include "core/ResourceStrings.h"
#include "platform/Format.h"
#include "platform/SqliteCollation.h"

#include <QSqlQuery>

#include <cmath>
#include <map>

namespace {

// Points of a list row; a missing value is no points, never 0.00 (the best there is).
double ListenPunkte(const QVariant &v)
{
    return v.isNull() ? KeinePunkte : VarToFloatNull(v);
}

// The year of a stored day number; 0 for none.
int JahrAusTagesnummer(const QVariant &v)
{
    if (v.isNull())
        return 0;
    return DayNumberEpoch().addDays(qint64(std::floor(VarToFloatNull(v)))).year();
}

// The query of a source; every one delivers the columns in the order of LeseZeile.
QString ListenAbfrage(TNamenslisteQuelle quelle)
{
    switch (quelle) {
    case TNamenslisteQuelle::FISDamen:
    case TNamenslisteQuelle::FISHerren:
        return QStringLiteral("SELECT FISCODE, SURNAME, NAME, NAT, BIRTHDATE, NULL, NULL, NULL, NULL, NULL, "
                              "DHPOINTS, SLPOINTS, GSPOINTS, SGPOINTS, SCPOINTS FROM ")
            + (quelle == TNamenslisteQuelle::FISDamen ? QStringLiteral("tblFISalarl") : QStringLiteral("tblFISalarm"))
            + QStringLiteral(" ORDER BY SURNAME COLLATE GERMAN, NAME COLLATE GERMAN");
    case TNamenslisteQuelle::RKBAllgemein:
    case TNamenslisteQuelle::RKBSchueler:
        return QStringLiteral("SELECT code, nachname, vorname, verein, jahrgang, geschlecht, NULL, NULL, NULL, 'GER', "
                              "punkte, punkte, punkte, punkte, punkte FROM tblRKBPunkte WHERE typ=? "
                              "ORDER BY nachname COLLATE GERMAN, vorname COLLATE GERMAN");
    case TNamenslisteQuelle::Alternativ:
        // The regional association is looked up in memory: a code whose first two characters are
        // no number must not spoil the whole list.
        return QStringLiteral("SELECT code, nachname, vorname, verein, jahrgang, geschlecht, NULL, NULL, NULL, NULL, "
                              "punkte, punkte, punkte, punkte, punkte FROM tblAlternativPunkte WHERE typ=2 "
                              "ORDER BY nachname COLLATE GERMAN, vorname COLLATE GERMAN");
    case TNamenslisteQuelle::Lokal:
        return QStringLiteral("SELECT code, nachname, vorname, verein, jahrgang, geschlecht, strasse, plz, ort, nvg, "
                              "punkte, punkte, punkte, punkte, punkte FROM tblVerein "
                              "ORDER BY nachname COLLATE GERMAN, vorname COLLATE GERMAN, verein COLLATE GERMAN");
    }
    return QString();
}

bool IstFIS(TNamenslisteQuelle q)
{
    return q == TNamenslisteQuelle::FISDamen || q == TNamenslisteQuelle::FISHerren;
}

// The id that a code's first `stellen` characters name, or -1.
int VerbandsId(const QString &code, int stellen)
{
    bool ok = false;
    const int id = code.left(stellen).trimmed().toInt(&ok);
    return ok ? id : -1;
}

} // namespace

TNamenslisteArt NamenslisteFuer(int typ, bool alternativListe)
{
    TNamenslisteArt a;
    switch (typ) {
    case 0:
        a = {TNamenslisteQuelle::FISDamen, 0, true};
        break;
    case 1:
        a = {TNamenslisteQuelle::FISHerren, 1, true};
        break;
    case 2:
    case 3:
        a = {TNamenslisteQuelle::RKBAllgemein, 3, false};
        break;
    case 4:
    case 5:
    case 6:
    case 7:
        a = {TNamenslisteQuelle::RKBSchueler, 4, false};
        break;
    default:
        a = alternativListe ? TNamenslisteArt{TNamenslisteQuelle::Alternativ, 8, false}
                            : TNamenslisteArt{TNamenslisteQuelle::Lokal, -1, false};
        break;
    }
    return a;
}

QString NamenslisteTitel(const QSqlDatabase &stammdat, const TNamenslisteArt &art)
{
    if (art.quelle == TNamenslisteQuelle::Lokal)
        return LoadStr(Msg::NamenslisteLokal);
    const QVariant version = DbScalar(stammdat, QStringLiteral("SELECT version FROM tblListenVersion WHERE typ=?"),
                                      {art.versionTyp});
    if (version.isNull())
        return LoadStr(Msg::TabNamensliste);
    return Format(LoadStr(Msg::NamenslisteVersion), {version.toString()});
}

QString TNamenPerson::Caption() const
{
    return nachname + QStringLiteral(", ") + vorname;
}

std::vector<TNamenPerson> LeseNamensliste(const QSqlDatabase &stammdat, const TNamenslisteArt &art)
{
    QVariantList binds;
    if (art.quelle == TNamenslisteQuelle::RKBAllgemein || art.quelle == TNamenslisteQuelle::RKBSchueler)
        binds << (art.quelle == TNamenslisteQuelle::RKBAllgemein ? 0 : 1);

    std::map<int, QString> verbaende;
    if (art.quelle == TNamenslisteQuelle::Alternativ) {
        QSqlQuery vg = DbExec(stammdat, QStringLiteral("SELECT id, abkz FROM tblVG"));
        while (vg.next())
            verbaende[VarToIntNull(vg.value(0))] = VarToStrNull(vg.value(1));
    }

    const bool fis = IstFIS(art.quelle);
    const QString geschlecht = art.quelle == TNamenslisteQuelle::FISDamen ? QStringLiteral("W") : QStringLiteral("M");
    std::vector<TNamenPerson> out;
    QSqlQuery q = DbExec(stammdat, ListenAbfrage(art.quelle), binds);
    while (q.next()) {
        TNamenPerson p;
        p.code = VarToStrNull(q.value(0));
        p.nachname = VarToStrNull(q.value(1));
        p.vorname = VarToStrNull(q.value(2));
        p.verein = VarToStrNull(q.value(3));
        p.jahrgang = fis ? JahrAusTagesnummer(q.value(4)) : VarToIntNull(q.value(4));
        p.geschlecht = fis ? geschlecht : VarToStrNull(q.value(5));
        p.strasse = VarToStrNull(q.value(6));
        p.plz = VarToStrNull(q.value(7));
        p.ort = VarToStrNull(q.value(8));
        if (art.quelle == TNamenslisteQuelle::Alternativ) {
            const auto it = verbaende.find(VerbandsId(p.code, 2));
            if (it != verbaende.end())
                p.nation = it->second;
        } else {
            p.nation = VarToStrNull(q.value(9));
        }
        p.dh = ListenPunkte(q.value(10));
        p.sl = ListenPunkte(q.value(11));
        p.gs = ListenPunkte(q.value(12));
        p.sg = ListenPunkte(q.value(13));
        p.sc = ListenPunkte(q.value(14));
        out.push_back(std::move(p));
    }
    return out;
}

int NamenslisteCodeLaenge(int typ)
{
    if (typ == 0 || typ == 1)
        return 7;
    if (typ >= 2 && typ <= 7)
        return 8;
    return 9;
}

// ---- the list in memory ---------------------------------------------------------------------------

void TNamensliste::Laden(const QSqlDatabase &stammdat, const TNamenslisteArt &art)
{
    Leeren();
    m_art = art;
    Setzen(LeseNamensliste(stammdat, art), art);
}

void TNamensliste::Setzen(std::vector<TNamenPerson> personen, const TNamenslisteArt &art)
{
    m_art = art;
    m_personen = std::move(personen);
    m_zeilen.clear();
    Falten();
}

void TNamensliste::Leeren()
{
    m_personen.clear();
    m_schluessel.clear();
    m_zeilen.clear();
}

void TNamensliste::Falten()
{
    using SqliteCollation::Fold;
    m_schluessel.clear();
    m_schluessel.reserve(m_personen.size());
    for (const TNamenPerson &p : m_personen) {
        TSchluessel k{Fold(p.code), Fold(p.nachname), Fold(p.vorname), QString()};
        // Folding goes character by character, so the caption's key is made of the names' keys.
        k.caption = k.nachname + QStringLiteral(", ") + k.vorname;
        m_schluessel.push_back(std::move(k));
    }
}

void TNamensliste::Filtern(const QString &code, const QString &nachname, const QString &vorname, int codeLaenge)
{
    using SqliteCollation::Fold;
    const QString c = code.trimmed();
    const bool codeGanz = !c.isEmpty() && c.size() == codeLaenge;
    const QString fc = Fold(c), fn = Fold(nachname.trimmed()), fv = Fold(vorname.trimmed());

    m_zeilen.clear();
    for (size_t i = 0; i < m_schluessel.size(); ++i) {
        const TSchluessel &k = m_schluessel[i];
        if (codeGanz ? k.code != fc : !k.code.startsWith(fc))
            continue;
        if (!k.nachname.startsWith(fn) || !k.vorname.startsWith(fv))
            continue;
        m_zeilen.push_back(int(i));
    }
}

int TNamensliste::SucheCaption(const QString &text) const
{
    if (text.isEmpty())
        return -1;
    const QString f = SqliteCollation::Fold(text);
    // A linear scan: the first row in list order, whether or not the database's order agrees
    // with the folded captions at every comma.
    for (size_t i = 0; i < m_zeilen.size(); ++i)
        if (m_schluessel[size_t(m_zeilen[i])].caption.startsWith(f))
            return int(i);
    return -1;
}

int TNamensliste::UebernahmeZeile(int ausgewaehlt) const
{
    if (ausgewaehlt >= 0 && ausgewaehlt < Anzahl())
        return ausgewaehlt;
    return Anzahl() == 1 ? 0 : -1;
}

// ---- take-over ------------------------------------------------------------------------------------

QString VerbandAusCode(const QSqlDatabase &stammdat, const QString &code, bool austrian)
{
    const int id = VerbandsId(code, austrian ? 1 : 2);
    if (id < 0)
        return QString();
    return VarToStrNull(DbScalar(stammdat, QStringLiteral("SELECT abkz FROM tblVG WHERE id=?"), {id}));
}

int KlasseFuerPerson(const TBewerb &bewerb, const QString &kategorie, int jahrgang)
{
    if (!bewerb.klassenwertung || !bewerb.jahrgang_aktiv)
        return 0;
    // An empty birth year field searches the classes without a year limit.
    return FindKlasse(kategorie, jahrgang != 0 ? jahrgang : -1);
}

void UebernimmPerson(const TNamenPerson &person, const TBewerb &bewerb, const QSqlDatabase &stammdat, bool austrian,
                     TTeilnehmerDaten &rec)
{
    // Filled apart and put in at the end: a failed lookup leaves the entry as it was.
    TTeilnehmerDaten neu = rec;
    neu.code = person.code;
    neu.sex = person.geschlecht;
    neu.nachname = person.nachname;
    neu.vorname = person.vorname;
    if (bewerb.typ <= 1) {
        neu.nation = person.verein;
    } else if (bewerb.typ <= 7) {
        neu.verein = person.verein;
        neu.nation = VerbandAusCode(stammdat, person.code, austrian);
    } else {
        neu.verein = person.verein;
        neu.nation = person.nation;
    }
    neu.jahrgang = person.jahrgang;

    // Per discipline index (DisziplinKuerzel): the slalom value serves both slaloms and the
    // sixth discipline.
    neu.punkte = {person.dh, person.sg, person.gs, person.sl, person.sl, person.sl};
    neu.pktesc = person.sc;

    neu.strasse = person.strasse;
    neu.plz = person.plz;
    neu.ort = person.ort;
    neu.klasse = KlasseFuerPerson(bewerb, neu.sex, neu.jahrgang);
    rec = std::move(neu);
}

bool VereinFreiNachUebernahme(const TBewerb &bewerb)
{
    return bewerb.verein_aktiv && bewerb.typ != 2 && bewerb.typ != 4 && bewerb.typ != 6;
}
