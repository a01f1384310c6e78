/*
 * Holds an editable two-level tree in memory, groups with classes or teams below them, and brings
 * its edits back to the database. Load fills it; the edit methods change names, positions, groups
 * and status without writing, and deleted entries stay in the vectors so that the save can still
 * handle them. Save passes three steps to StammSpeichern: Stand reads the rows now stored,
 * Abgleichen compares loaded, edited and stored values and leaves a decision on each entry, and
 * Schreiben carries those decisions out. Entry 0 of FGroups is the pseudo group for children
 * without a group, so loops over real groups start at 1.
 */
#include "registration/GruppenBaum.h"

#include "core/ResourceStrings.h"
#include "registration/import/ImportCommon.h"

#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/KlassenUtils.h"
#include "platform/Format.h"
#include "platform/SqliteCollation.h"
#include "platform/UserDialogs.h"

#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace {

// The names that are pasted into SQL text; values are bound as parameters instead. `zaehler` is
// the column of tblTeilnehmer that points at a class or team.
struct TTabellen {
    const char *gruppen, *elemente, *elementName, *zaehler;
};

const TTabellen &Tabellen(TGKArt art)
{
    static const TTabellen klassen{"tblGruppe", "tblKlasse", "klname", "klasse"};
    static const TTabellen teams{"tblGrpMannschaft", "tblMannschaft", "mname", "mannschaft"};
    return art == TGKArt::Klassen ? klassen : teams;
}

QString Sql(const char *text) { return QString::fromLatin1(text); }

// The tree's order: equal rounded positions keep the list order.
bool Vor(double a, double b) { return std::nearbyint(a - b) < 0; }

// The number behind a name's prefix ("Klasse 12" -> 12), 0 when there is none; false when the
// name does not begin with the prefix.
bool NummerNach(const QString &name, const QString &prefix, int &number)
{
    if (!name.startsWith(prefix, Qt::CaseInsensitive))
        return false;
    bool ok = false;
    // The whole rest must be a number: "Klasse 12b" matches the prefix but gives 0.
    number = name.mid(prefix.size()).trimmed().toInt(&ok);
    if (!ok)
        number = 0;
    return true;
}

// The longest name a column holds: team groups have a unique name of up to 80 characters, the
// other names are texts of up to 255.
int MaxNameLength(TGKArt art, bool gruppe) { return art == TGKArt::Mannschaften && gruppe ? 80 : 255; }

QString ZuLang(int max) { return LoadStrFmt(Msg::NameZuLang, {max}); }

// The tables of a save's stand.
enum { TabGruppen = 0, TabElemente = 1 };

// Ordered by id, which fixes the load order that entries with equal positions fall back on.
// GruppenZeile reads the columns by index.
QString GruppenSelect(const TTabellen &t)
{
    return QStringLiteral("SELECT id, grpname, sortpos FROM ") + Sql(t.gruppen) + QStringLiteral(" ORDER BY id");
}

QString ElementSelect(TGKArt art, const TTabellen &t)
{
    // Teams have neither column; the two NULLs keep the column count the same for both kinds.
    const QString columns =
        art == TGKArt::Klassen ? QStringLiteral("geschlecht, bis_jahrgang") : QStringLiteral("NULL, NULL");
    return QStringLiteral("SELECT id, ") + Sql(t.elementName) + QStringLiteral(", sortpos, gruppe, ") + columns
        + QStringLiteral(" FROM ") + Sql(t.elemente) + QStringLiteral(" ORDER BY id");
}

// A row's fields as the save compares them, read as the dialog loads them: the loaded state and
// the stored one come from the same reading.
QVariantList GruppenZeile(const QSqlQuery &q) { return {VarToStrNull(q.value(1)), VarToFloatNull(q.value(2))}; }

// The result starts at the name, so its indices are one below the query's columns: 0 name, 1
// position, 2 group, 3 category, 4 year. ElementWerte, the field names and the column list in
// Schreiben use the same order and must change together with it.
QVariantList ElementZeile(TGKArt art, const QSqlQuery &q)
{
    // A missing group stays null and does not become 0, so it compares equal to the null that
    // GruppeWert gives for the pseudo group.
    QVariantList r{VarToStrNull(q.value(1)), VarToFloatNull(q.value(2)),
                   q.value(3).isNull() ? QVariant() : QVariant(VarToIntNull(q.value(3)))};
    if (art == TGKArt::Klassen) {
        // A year of 0 or less becomes null, exactly as ElementWerte writes it; otherwise an
        // untouched class would look edited.
        const int jahrgang = VarToIntNull(q.value(5));
        r << StrToVarNull(VarToStrNull(q.value(4)).trimmed()) << (jahrgang > 0 ? QVariant(jahrgang) : QVariant());
    }
    return r;
}

// A group not stored yet has no id to compare: it stands for itself, never equal to a stored one.
const QChar NeueGruppe(u'\x1');

// Same order as GruppenZeile, so that Felder can pair the values by index.
QVariantList GruppenWerte(const TGKGruppe &g) { return {g.name, g.sortpos}; }

// The group as a comparable value. An element whose group was not found at load returns its loaded
// value and so counts as unchanged; the pseudo group gives null, a stored group its id, and a new
// one the marker followed by its name.
QVariant GruppeWert(const TGKElement &e)
{
    if (!e.gruppe)
        return e.geladen.value(2);
    if (e.gruppe->status == GkOhneGruppe)
        return {};
    if (e.gruppe->status == GkNeu || e.gruppe->id == 0)
        return QString(NeueGruppe) + e.gruppe->name;
    return e.gruppe->id;
}

QVariantList ElementWerte(TGKArt art, const TGKElement &e)
{
    QVariantList r{e.name, e.sortpos, GruppeWert(e)};
    if (art == TGKArt::Klassen)
        r << StrToVarNull(e.geschlecht) << (e.bis_jahrgang > 0 ? QVariant(e.bis_jahrgang) : QVariant());
    return r;
}

// A new row has an empty `geladen`; value(i) then yields an invalid QVariant where operator[]
// would read past the end.
std::vector<TFeldStand> Felder(const QStringList &namen, const QVariantList &geladen, const QVariantList &bearbeitet)
{
    std::vector<TFeldStand> out;
    for (qsizetype i = 0; i < namen.size(); ++i)
        out.push_back({namen[i], geladen.value(i), bearbeitet.value(i), {}});
    return out;
}

// Anything that is neither deleted nor new counts as stored. The pseudo group must not get here,
// and the loop in Abgleichen skips it.
TZeilenArt ZeilenArt(quint8 status)
{
    if (status == GkGeloescht)
        return TZeilenArt::Geloescht;
    return status == GkNeu ? TZeilenArt::Neu : TZeilenArt::Gespeichert;
}

} // namespace

// Describes the years a class covers, derived from the next lower limit in the same category. With
// limits 2008, 2010 and 2012, the class of 2012 finds 2010 and so covers 2011 to 2012, while the
// class of 2008 finds none and has no oldest year. `others` may contain null pointers and the
// class itself.
QString KlassenJahrgaenge(const TGKElement &klasse, const std::vector<const TGKElement *> &others)
{
    if (klasse.bis_jahrgang <= 0)
        return LoadStr(Msg::OhneJahrgangsgrenze);
    int older = 0;
    for (const TGKElement *o : others)
        if (o && o != &klasse && o->status != GkGeloescht
            && o->geschlecht.trimmed().compare(klasse.geschlecht.trimmed(), Qt::CaseInsensitive) == 0
            && o->bis_jahrgang > 0 && o->bis_jahrgang < klasse.bis_jahrgang)
            older = std::max(older, o->bis_jahrgang);
    const QString youngest = LoadStrFmt(Msg::JuengsterJahrgang, {klasse.bis_jahrgang});
    if (older == 0)
        return LoadStr(Msg::AeltesterJahrgangBeliebig) + youngest;
    return LoadStrFmt(Msg::AeltesterJahrgang, {older + 1}) + youngest;
}

// Turns a typed year into four digits; text that is no number, or a negative one, gives 0, meaning
// no limit. With 2025 as the current year, "12" becomes 2012, "985" becomes 1985, and "85" becomes
// first 2085 and then 1985.
int KlassenJahrgang(const QString &typed, int currentYear)
{
    bool ok = false;
    int y = typed.trimmed().toInt(&ok);
    if (!ok || y < 0)
        return 0;
    if (y < 100)
        y += 2000;
    else if (y <= 999)
        y += 1000;
    // The current year itself is moved back too: "25" typed in 2025 gives 1925.
    if (y >= currentYear)
        y -= 100;
    return y;
}

// The pseudo group exists from construction on and is not a row of the table. It has to stay at
// index 0, because Load keeps just that entry and the loops over real groups skip it.
TGruppenBaum::TGruppenBaum(TGKArt art) : m_art(art)
{
    auto pseudo = std::make_unique<TGKGruppe>();
    pseudo->status = GkOhneGruppe;
    pseudo->name = LoadStr(Msg::OhneGruppe);
    FGroups.push_back(std::move(pseudo));
}

void TGruppenBaum::Load(const QSqlDatabase &db)
{
    const TTabellen &t = Tabellen(m_art);
    // Cuts back to the pseudo group. This frees all other groups and then the elements, so
    // pointers obtained before a Load must not be used after it.
    FGroups.resize(1);
    FElements.clear();
    QSqlQuery q = DbExec(db, GruppenSelect(t));
    while (DbNext(q)) {
        auto g = std::make_unique<TGKGruppe>();
        g->id = VarToIntNull(q.value(0));
        // `geladen` keeps the values as read and is not touched by edits; the save compares
        // against it to see what was changed here.
        g->geladen = GruppenZeile(q);
        g->name = g->geladen[0].toString();
        g->sortpos = g->geladen[1].toDouble();
        FGroups.push_back(std::move(g));
    }
    // Read after the groups, since each element is linked to a group object that must already
    // exist.
    q = DbExec(db, ElementSelect(m_art, t));
    while (DbNext(q)) {
        auto e = std::make_unique<TGKElement>();
        e->id = VarToIntNull(q.value(0));
        e->geladen = ElementZeile(m_art, q);
        e->name = e->geladen[0].toString();
        e->sortpos = e->geladen[1].toDouble();
        // A null group reads as 0 here, while `geladen` keeps the null.
        const int gruppe = e->geladen[2].toInt();
        if (m_art == TGKArt::Klassen) {
            e->geschlecht = e->geladen[3].toString();
            e->bis_jahrgang = e->geladen[4].toInt();
        }
        // An id that matches no group leaves `gruppe` null. Such an element appears under no
        // group, not even the pseudo one, and the save leaves it alone unless it is deleted.
        for (const auto &g : FGroups) {
            if (g->id == gruppe) {
                e->gruppe = g.get();
                break;
            }
        }
        FElements.push_back(std::move(e));
    }
    FChanged = false;
    // Teams of older files all stand at 0: they are numbered in load order, and saving keeps it.
    if (m_art == TGKArt::Mannschaften && FElements.size() >= 2) {
        double m = -1;
        for (const auto &e : FElements)
            m = std::max(m, e->sortpos);
        // Three teams at 0, 0, 0 become 0, 1, 2. `geladen` still holds the zeros, so the save sees
        // the second and third as edited.
        if (m == 0) {
            int n = 0;
            for (const auto &e : FElements)
                e->sortpos = n++;
            FChanged = true;
        }
    }
}

std::vector<TGKGruppe *> TGruppenBaum::GroupsInOrder() const
{
    std::vector<TGKGruppe *> out;
    // Deleted groups are still in the vector and have to be filtered out.
    for (size_t i = 1; i < FGroups.size(); ++i)
        if (FGroups[i]->status != GkGeloescht)
            out.push_back(FGroups[i].get());
    // Stable, so groups that compare as equal stay in load order, with new ones behind.
    std::stable_sort(out.begin(), out.end(),
                     [](const TGKGruppe *a, const TGKGruppe *b) { return Vor(a->sortpos, b->sortpos); });
    // Added after the sort, so the pseudo group comes first whatever its position is.
    out.insert(out.begin(), Pseudo());
    return out;
}

// Pass the pseudo group to get the children without a group. Positions run across all elements, so
// those of one group can have gaps.
std::vector<TGKElement *> TGruppenBaum::ChildrenInOrder(const TGKGruppe *gruppe) const
{
    std::vector<TGKElement *> out;
    for (const auto &e : FElements)
        if (e->status != GkGeloescht && e->gruppe == gruppe)
            out.push_back(e.get());
    std::stable_sort(out.begin(), out.end(),
                     [](const TGKElement *a, const TGKElement *b) { return Vor(a->sortpos, b->sortpos); });
    return out;
}

// The pseudo group shows as a blank; Apply trims the choice and takes an empty text as "no group"
// again.
QStringList TGruppenBaum::GroupChoices() const
{
    QStringList out;
    for (const TGKGruppe *g : GroupsInOrder())
        out << (g->status == GkOhneGruppe ? QStringLiteral(" ") : g->name);
    return out;
}

// Counts up from a number already in use: the highest one, or that of the last matching name in
// `taken`. Names ending in 3, 7 and 5 give 8 with `largest` and 6 without.
QString TGruppenBaum::ProposedName(const QString &prefix, bool largest, const std::vector<const _TGKRoot *> &taken,
                                   const std::function<bool(const QString &)> &used) const
{
    int n = 0;
    for (const _TGKRoot *o : taken) {
        int number = 0;
        if (NummerNach(o->name, prefix, number))
            n = largest ? std::max(n, number) : number;
    }
    // The proposal is never a name in use: the dialog would refuse it on the first edit, and two
    // children of one name make a name lookup pick the wrong one.
    for (;;) {
        const QString name = prefix + QString::number(++n);
        if (!used(name))
            return name;
    }
}

// `self` is the group being renamed and may keep its own name; a new group passes null. The pseudo
// group is compared as well, so its caption cannot be given to a real group.
bool TGruppenBaum::GroupNameTaken(const TGKGruppe *self, const QString &name) const
{
    // Team-group names have a unique index, which compares without case and accents.
    const bool folded = m_art == TGKArt::Mannschaften;
    for (const auto &g : FGroups) {
        if (g.get() == self || g->status == GkGeloescht)
            continue;
        if (folded ? SqliteCollation::Compare(g->name, name) == 0 : g->name == name)
            return true;
    }
    return false;
}

TGKGruppe *TGruppenBaum::NewGroup()
{
    std::vector<const _TGKRoot *> taken;
    double s = -1;
    // Deleted groups still count for the numbering, but their position of -1 does not raise the
    // maximum. The new group goes one past the highest position, behind all others.
    for (const auto &g : FGroups) {
        taken.push_back(g.get());
        s = std::max(s, g->sortpos);
    }
    const QString name = ProposedName(LoadStr(Msg::GruppeVorgabename), true, taken,
                                      [this](const QString &n) { return GroupNameTaken(nullptr, n); });
    auto g = std::make_unique<TGKGruppe>();
    g->status = GkNeu;
    g->name = name;
    g->sortpos = s + 1;
    FGroups.push_back(std::move(g));
    FChanged = true;
    // FGroups owns the object; the pointer stays valid when the vector grows and ends with the
    // next Load.
    return FGroups.back().get();
}

// The position is one past the highest of all elements, not just of this group's. A null group
// means the pseudo group.
TGKElement *TGruppenBaum::NewElement(TGKGruppe *gruppe)
{
    std::vector<const _TGKRoot *> taken;
    double s = -1;
    for (const auto &e : FElements) {
        taken.push_back(e.get());
        s = std::max(s, e->sortpos);
    }
    const QString prefix = LoadStr(m_art == TGKArt::Klassen ? Msg::KlasseVorgabename : Msg::MannschaftVorgabename);
    auto e = std::make_unique<TGKElement>();
    e->status = GkNeu;
    e->name = ProposedName(prefix, false, taken, [this](const QString &n) {
        return std::any_of(FElements.begin(), FElements.end(),
                           [&](const auto &o) { return o->status != GkGeloescht && o->name == n; });
    });
    e->sortpos = s + 1;
    e->gruppe = gruppe ? gruppe : Pseudo();
    FElements.push_back(std::move(e));
    FChanged = true;
    return FElements.back().get();
}

// Returns the reason for a refusal, or an empty text when the element was deleted or there was
// nothing to delete.
QString TGruppenBaum::Delete(const QSqlDatabase &db, TGKElement *element)
{
    if (!element || element->status == GkGeloescht)
        return {};
    // Only a stored element can have participants in the database. Its row is removed at save
    // time, not here.
    if (element->status == GkGespeichert) {
        const TTabellen &t = Tabellen(m_art);
        const int n = DbScalar(db,
                               QStringLiteral("SELECT COUNT(*) FROM tblTeilnehmer WHERE ") + Sql(t.zaehler)
                                   + QStringLiteral("=?"),
                               {element->id})
                          .toInt();
        if (n > 0) {
            return LoadStrFmt(m_art == TGKArt::Klassen ? Msg::KlasseNichtLeer : Msg::MannschaftNichtLeer,
                              {element->name, n});
        }
    }
    element->status = GkGeloescht;
    // -1 keeps the element out of ElementEntries and out of the maximum for new positions.
    element->sortpos = -1;
    FChanged = true;
    return {};
}

// The group's children are not deleted: they move to the pseudo group, and the save then sees
// their group as null.
void TGruppenBaum::Delete(TGKGruppe *gruppe)
{
    if (!gruppe || gruppe->status == GkOhneGruppe || gruppe->status == GkGeloescht)
        return;
    gruppe->status = GkGeloescht;
    gruppe->sortpos = -1;
    for (const auto &e : FElements)
        if (e->gruppe == gruppe)
            e->gruppe = Pseudo();
    FChanged = true;
}

// An unchanged or blank name is no error: the default answer comes back and the old name stays.
// Quotes and outer blanks are removed before the length and duplicate checks, so these see the
// text that is stored.
TGKAntwort TGruppenBaum::Apply(TGKGruppe *gruppe, const QString &name)
{
    TGKAntwort a;
    if (!gruppe || gruppe->status == GkOhneGruppe || gruppe->status == GkGeloescht || name == gruppe->name)
        return a;
    const QString t = StripQuotes(name.trimmed());
    if (t.isEmpty() || t == gruppe->name)
        return a;
    if (t.size() > MaxNameLength(m_art, true))
        return {false, ZuLang(MaxNameLength(m_art, true)), TGKAntwort::Name};
    if (GroupNameTaken(gruppe, t))
        return {false, LoadStr(Msg::GruppennameExistiert), TGKAntwort::Name};
    gruppe->name = t;
    FChanged = true;
    return a;
}

// Takes the fields over one by one, in the order name, category, year, group. A refusal returns at
// once: the fields before it are already taken over, those after it are not.
TGKAntwort TGruppenBaum::Apply(TGKElement *element, const TGKEingabe &in, int currentYear)
{
    TGKAntwort a;
    if (!element || element->status == GkGeloescht)
        return a;
    const auto other = [&](const std::function<bool(const TGKElement &)> &match) {
        return std::any_of(FElements.begin(), FElements.end(),
                           [&](const auto &e) { return e.get() != element && e->status != GkGeloescht && match(*e); });
    };

    // Name: unique among all children, not per group.
    const QString t = StripQuotes(in.name.trimmed());
    if (!t.isEmpty() && t != element->name) {
        if (t.size() > MaxNameLength(m_art, false))
            return {false, ZuLang(MaxNameLength(m_art, false)), TGKAntwort::Name};
        if (other([&](const TGKElement &e) { return e.name == t; }))
            return {false,
                    LoadStr(m_art == TGKArt::Klassen ? Msg::KlassennameExistiert : Msg::MannschaftsnameExistiert),
                    TGKAntwort::Name};
        element->name = t;
        FChanged = true;
    }

    if (m_art == TGKArt::Klassen) {
        // A blank choice is no category, as an empty one. The pair of category and year is checked
        // when the class is left (PruefePaar), not here: the fields are filled one after the other.
        const QString c = in.geschlecht.trimmed();
        // The category is at most one character long. An empty one is allowed and means none.
        if (c != element->geschlecht) {
            if (c.size() > 1)
                return {false, LoadStr(Msg::KategorieEinzelnesZeichen), TGKAntwort::Geschlecht};
            element->geschlecht = c;
            FChanged = true;
        }
        // Text that gives no year becomes 0, which removes the limit.
        const int y = KlassenJahrgang(in.jahrgang, currentYear);
        if (y != element->bis_jahrgang) {
            element->bis_jahrgang = y;
            FChanged = true;
        }
    }

    // A blank choice, or a name that no live group has, puts the element into the pseudo group.
    TGKGruppe *target = Pseudo();
    const QString g = in.gruppe.trimmed();
    if (!g.isEmpty()) {
        for (size_t i = 1; i < FGroups.size(); ++i) {
            if (FGroups[i]->status != GkGeloescht && FGroups[i]->name == g) {
                target = FGroups[i].get();
                break;
            }
        }
    }
    // A row without a shown group keeps it: it has no node to move.
    if (element->gruppe && target != element->gruppe) {
        element->gruppe = target;
        FChanged = true;
    }
    return a;
}

// Two live classes may not share both category and year limit. An empty category and a limit of 0
// are compared like other values, so two classes with neither are a clash as well.
TGKAntwort TGruppenBaum::PruefePaar(const TGKElement *element) const
{
    if (m_art != TGKArt::Klassen || !element || element->status == GkGeloescht)
        return {};
    for (const auto &e : FElements)
        if (e.get() != element && e->status != GkGeloescht && e->geschlecht == element->geschlecht
            && e->bis_jahrgang == element->bis_jahrgang)
            return {false, LoadStr(Msg::KlasseExistiert), TGKAntwort::Geschlecht};
    return {};
}

// Input for the order dialog, which writes the new positions through the `source` pointers. They
// point into the group objects themselves, so they survive growth of FGroups but not a Load.
// Deleted groups drop out by their position of -1.
std::vector<TGKEntry> TGruppenBaum::GroupEntries()
{
    std::vector<TGKEntry> out;
    for (size_t i = 1; i < FGroups.size(); ++i)
        if (FGroups[i]->sortpos != -1)
            out.push_back({FGroups[i]->name, FGroups[i]->sortpos, &FGroups[i]->sortpos});
    return out;
}

// Takes the elements of all groups together, since their positions form one sequence.
std::vector<TGKEntry> TGruppenBaum::ElementEntries()
{
    std::vector<TGKEntry> out;
    for (const auto &e : FElements)
        if (e->sortpos != -1)
            out.push_back({e->name, e->sortpos, &e->sortpos});
    return out;
}

// Reads the present rows with the same queries and row functions as Load, keyed by table and id. A
// value that nobody changed therefore compares equal to `geladen`.
TStammStand TGruppenBaum::Stand(const QSqlDatabase &db) const
{
    const TTabellen &t = Tabellen(m_art);
    TStammStand stand;
    QSqlQuery q = DbExec(db, GruppenSelect(t));
    while (DbNext(q))
        stand[{TabGruppen, VarToIntNull(q.value(0))}] = GruppenZeile(q);
    q = DbExec(db, ElementSelect(m_art, t));
    while (DbNext(q))
        stand[{TabElemente, VarToIntNull(q.value(0))}] = ElementZeile(m_art, q);
    return stand;
}

// Decides for each entry what the save does with it, and may ask the user on the way. The decision
// goes into `entscheid`, which Schreiben reads; nothing is written here.
void TGruppenBaum::Abgleichen(const TStammStand &stand)
{
    const bool klassen = m_art == TGKArt::Klassen;
    // Null for a row that is no longer in the file and for id 0, which a row not yet stored has.
    const auto gespeichert = [&](int tabelle, int id) -> const QVariantList * {
        const auto it = stand.find({tabelle, id});
        return id != 0 && it != stand.end() ? &it->second : nullptr;
    };
    const QStringList gruppenFelder{LoadStr(Msg::FeldName), LoadStr(Msg::FeldReihenfolge)};
    QStringList elementFelder{LoadStr(Msg::FeldName), LoadStr(Msg::FeldReihenfolge), LoadStr(Msg::FeldGruppe)};
    if (klassen)
        elementFelder << LoadStr(Msg::SpalteKategorie) << LoadStr(Msg::FeldBisJahrgang);
    // A group shows by its name: as this dialog has it, else as the file has it.
    const auto gruppenName = [&](size_t feld, const QVariant &v) -> QVariant {
        // Field 2 is the group; the other fields are shown as they are.
        if (feld != 2)
            return v;
        if (v.isNull())
            return LoadStr(Msg::OhneGruppe);
        // A new group is shown without its leading marker character.
        if (v.typeId() == QMetaType::QString && v.toString().startsWith(NeueGruppe))
            return v.toString().mid(1);
        for (const auto &g : FGroups)
            if (g->status != GkOhneGruppe && g->id == v.toInt())
                return g->name;
        if (const QVariantList *row = gespeichert(TabGruppen, v.toInt()))
            return row->value(0);
        return v;
    };

    // A name this save writes that another row of the file has now, which this dialog did not
    // know there: both PCs made "U12". Team-group names are unique in the file: not written;
    // others are asked.
    const auto nameFrei = [&](int tabelle, const _TGKRoot &self, TZeilenEntscheid &entscheid, const QString &was) {
        // A clash matters only when this save writes the name: for a new row, or for a change that
        // includes field 0.
        const bool neu = entscheid.aktion == TZeilenEntscheid::Neu;
        if (!neu
            && (entscheid.aktion != TZeilenEntscheid::Aendern
                || std::find(entscheid.felder.begin(), entscheid.felder.end(), 0) == entscheid.felder.end()))
            return;
        const bool eindeutig = !klassen && tabelle == TabGruppen;
        // True when the other row already had this name at load time. The user has had that
        // duplicate in view, so it raises no question.
        const auto bekannt = [&](qint64 id, const QString &name) {
            if (tabelle == TabGruppen)
                return std::any_of(FGroups.begin(), FGroups.end(),
                                   [&](const auto &g) { return g->id == id && g->geladen.value(0) == name; });
            return std::any_of(FElements.begin(), FElements.end(),
                               [&](const auto &e) { return e->id == id && e->geladen.value(0) == name; });
        };
        // The first clash settles the matter: either the decision stands or the name is taken out
        // of it, and the search ends.
        for (const auto &[key, row] : stand) {
            const QString name = row.value(0).toString();
            if (key.first != tabelle || (!neu && key.second == self.id)
                || (eindeutig ? SqliteCollation::Compare(name, self.name) != 0 : name != self.name)
                || bekannt(key.second, name))
                continue;
            if (eindeutig)
                UserDialogs::showInfo(LoadStrFmt(Msg::NameAnderswoVergebenInfo, {was}));
            else if (UserDialogs::askYesNo(LoadStrFmt(Msg::NameAnderswoVergeben, {was}), true))
                return;
            // A new row is dropped altogether, while a changed one loses only its name field and
            // keeps the other edits.
            if (neu)
                entscheid = {};
            else
                entscheid.felder.erase(std::find(entscheid.felder.begin(), entscheid.felder.end(), 0));
            // Without fields left the change must become "nothing", or Schreiben would build an
            // UPDATE with an empty SET list.
            if (entscheid.aktion == TZeilenEntscheid::Aendern && entscheid.felder.empty())
                entscheid.aktion = TZeilenEntscheid::Nichts;
            return;
        }
    };

    for (size_t i = 1; i < FGroups.size(); ++i) {
        TGKGruppe &g = *FGroups[i];
        // One made and deleted here never was in the file.
        if (g.status == GkGeloescht && g.geladen.isEmpty()) {
            g.entscheid = {};
            continue;
        }
        const QString was = LoadStrFmt(klassen ? Msg::WasGruppe : Msg::WasMannschaftsgruppe, {g.name});
        g.entscheid = EntscheideZeile(ZeilenArt(g.status), was, Felder(gruppenFelder, g.geladen, GruppenWerte(g)),
                                      gespeichert(TabGruppen, g.id));
        nameFrei(TabGruppen, g, g.entscheid, was);
    }
    for (const auto &e : FElements) {
        // A row without a shown group was not shown: nothing of it was edited.
        if ((!e->gruppe && e->status != GkGeloescht) || (e->status == GkGeloescht && e->geladen.isEmpty())) {
            e->entscheid = {};
            continue;
        }
        const QString was = LoadStrFmt(klassen ? Msg::WasKlasse : Msg::WasMannschaft, {e->name});
        e->entscheid =
            EntscheideZeile(ZeilenArt(e->status), was, Felder(elementFelder, e->geladen, ElementWerte(m_art, *e)),
                            gespeichert(TabElemente, e->id), gruppenName);
        nameFrei(TabElemente, *e, e->entscheid, was);
    }
}

// The three steps depend on each other: Abgleichen needs the rows that Stand returns, and
// Schreiben acts on the decisions Abgleichen left on the entries.
bool TGruppenBaum::Save(const QSqlDatabase &db, const TBewerb &bewerb, bool reassign, const DbChangeOptions &options)
{
    const QString tag =
        m_art == TGKArt::Klassen ? QStringLiteral("GruppenKlassen.SaveData") : QStringLiteral("Mannschaften.SaveData");
    return StammSpeichern(db, tag, options,
                          {[&] { return Stand(db); }, [&](const TStammStand &stand) { Abgleichen(stand); },
                           [&] { Schreiben(db, bewerb, reassign); }});
}

// Works in a fixed order: delete elements, delete groups, write groups, write elements, then
// assign participants. Elements need the ids that new groups receive on insertion, and the
// assignment needs the finished classes.
void TGruppenBaum::Schreiben(const QSqlDatabase &db, const TBewerb &bewerb, bool reassign)
{
    const TTabellen &t = Tabellen(m_art);
    const QString gruppen = Sql(t.gruppen), elemente = Sql(t.elemente);
    const bool klassen = m_art == TGKArt::Klassen;
    using A = TZeilenEntscheid;

    // Deleted rows go first, so that their names are free for the rows written after them.
    for (const auto &e : FElements) {
        if (e->entscheid.aktion != A::Loeschen)
            continue;
        try {
            DbExec(db, QStringLiteral("DELETE FROM ") + elemente + QStringLiteral(" WHERE id=?"), {e->id});
        } catch (const EDatabaseError &ex) {
            // still used (the other PC gave it participants): it stays; a full disk ends the save
            if (ImportCommon::EndsRun(db, ex))
                throw;
        }
    }
    for (size_t i = 1; i < FGroups.size(); ++i) {
        const TGKGruppe &g = *FGroups[i];
        if (g.entscheid.aktion != A::Loeschen)
            continue;
        // The children that stay get their group below; none may point at the deleted row.
        DbExec(db, QStringLiteral("UPDATE ") + elemente + QStringLiteral(" SET gruppe=NULL WHERE gruppe=?"), {g.id});
        try {
            DbExec(db, QStringLiteral("DELETE FROM ") + gruppen + QStringLiteral(" WHERE id=?"), {g.id});
        } catch (const EDatabaseError &ex) {
            // As with the elements: an error that does not end the run leaves the group's row in
            // place and the save goes on.
            if (ImportCommon::EndsRun(db, ex))
                throw;
        }
    }

    // Only the chosen columns of a row; `werte` in the order of `spalten`.
    const auto aendern = [&](const QString &tabelle, const QStringList &spalten, const QVariantList &werte,
                             const std::vector<size_t> &felder, int id) {
        // `felder` holds indices into both lists and must not be empty. For a class, {0, 2} gives
        // "SET klname=?, gruppe=? WHERE id=?" with the name, the group and, last, the id bound.
        QStringList set;
        QVariantList binds;
        for (const size_t f : felder) {
            set << spalten[qsizetype(f)] + QStringLiteral("=?");
            binds << werte[qsizetype(f)];
        }
        DbExec(db,
               QStringLiteral("UPDATE ") + tabelle + QStringLiteral(" SET ") + set.join(QStringLiteral(", "))
                   + QStringLiteral(" WHERE id=?"),
               binds << id);
    };
    const auto einfuegen = [&](const QString &tabelle, const QStringList &spalten, const QVariantList &werte) {
        QStringList marks;
        for (qsizetype i = 0; i < spalten.size(); ++i)
            marks << QStringLiteral("?");
        QSqlQuery q = DbExec(db,
                             QStringLiteral("INSERT INTO ") + tabelle + QStringLiteral(" (") + spalten.join(u',')
                                 + QStringLiteral(") VALUES (") + marks.join(u',') + QStringLiteral(")"),
                             werte);
        // The new row's id; the caller stores it in the object, from where later statements take
        // it.
        return q.lastInsertId().toInt();
    };

    const QStringList gruppenSpalten{QStringLiteral("grpname"), QStringLiteral("sortpos")};
    for (size_t i = 1; i < FGroups.size(); ++i) {
        TGKGruppe &g = *FGroups[i];
        if (g.entscheid.aktion == A::Neu)
            g.id = einfuegen(gruppen, gruppenSpalten, GruppenWerte(g));
        else if (g.entscheid.aktion == A::Aendern)
            aendern(gruppen, gruppenSpalten, GruppenWerte(g), g.entscheid.felder, g.id);
    }
    // A group that is in the file after the writes above: its id, else none.
    const auto inDatei = [&](const TGKGruppe *g) -> QVariant {
        // A new group that was dropped in Abgleichen still has id 0, so its children are stored
        // without a group.
        if (!g || g->status == GkOhneGruppe || g->status == GkGeloescht || g->id == 0)
            return {};
        // Asks the file and not the object, because another PC may have deleted the group since it
        // was loaded.
        return DbScalar(db, QStringLiteral("SELECT id FROM ") + gruppen + QStringLiteral(" WHERE id=?"), {g->id});
    };

    QStringList elementSpalten{Sql(t.elementName), QStringLiteral("sortpos"), QStringLiteral("gruppe")};
    if (klassen)
        elementSpalten << QStringLiteral("geschlecht") << QStringLiteral("bis_jahrgang");
    for (const auto &e : FElements) {
        if (e->entscheid.aktion != A::Neu && e->entscheid.aktion != A::Aendern)
            continue;
        // The group value may still be the marker text of a new group or the id of a vanished one;
        // it is replaced before anything is bound.
        QVariantList werte = ElementWerte(m_art, *e);
        if (e->gruppe)
            werte[2] = inDatei(e->gruppe);
        if (e->entscheid.aktion == A::Neu)
            e->id = einfuegen(elemente, elementSpalten, werte);
        else
            aendern(elemente, elementSpalten, werte, e->entscheid.felder, e->id);
    }

    if (klassen && reassign) {
        struct Teilnehmer {
            int id;
            QString code;
            int jahrgang;
        };
        // All participants are read before the first update, so that the loop does not change the
        // table it is still reading.
        std::vector<Teilnehmer> alle;
        QSqlQuery q = DbExec(db, QStringLiteral("SELECT id, sex, jahrgang FROM tblTeilnehmer"));
        while (DbNext(q)) {
            // An empty category is looked up as a single blank.
            QString code = VarToStrNull(q.value(1));
            if (code.isEmpty())
                code = QStringLiteral(" ");
            alle.push_back({VarToIntNull(q.value(0)), code, KlassenJahrgang(q.value(2))});
        }
        // The search reads on the same connection, inside this transaction: it sees the classes
        // just written.
        TKlassenSuche suche(db, bewerb);
        // Prepared once and run for each participant, including those whose class stays the same.
        TDbStatement update(db, QStringLiteral("UPDATE tblTeilnehmer SET klasse=? WHERE id=?"));
        for (const Teilnehmer &p : alle)
            update.Run({suche.Find(p.code, p.jahrgang), p.id});
    }
}
