/*
 * Turns a first ranking pass into a tree of teams and members, keeps the ticks in that tree
 * consistent, and turns them into the callbacks of a second pass. MannschaftErsterLauf prepares
 * the options of the first run, BuildMannschaftAuswahl makes the tree from its result, and
 * MannschaftZweiterLauf copies the ticks for the next run. Both runs go through the one function
 * object from MannschaftLaeufe, which holds the loaded rows between them. That function takes the
 * F-value from the settings without asking, so EnsureFWert has to come first.
 */
#include "results/ranking/Mannschaftswertung.h"

#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/KlassenUtils.h"
#include "core/ResourceStrings.h"
#include "core/TimeUtils.h"
#include "results/ranking/Rangliste.h"
#include "results/ranking/RanglisteCore.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>

int TMannschaftKnoten::Gezaehlt() const
{
    int n = 0;
    for (const TMannschaftMitglied &m : mitglieder)
        n += m.checked;
    return n;
}

// Teams that are too small or carry the text for no entry are passed over with their ticks
// unchanged. With n = 3 a team of five gets members 0 to 2 ticked and 3 and 4 cleared, while a
// team of two stays as it was.
void TMannschaftAuswahl::SelectFirst(int n)
{
    if (n <= 0)
        return;
    const QString ohneAngabe = LoadStr(Msg::OhneAngabe);
    for (TMannschaftKnoten &t : teams) {
        if (int(t.mitglieder.size()) < n || t.text == ohneAngabe)
            continue;
        t.checked = true;
        for (int i = 0; i < int(t.mitglieder.size()); ++i)
            t.mitglieder[size_t(i)].checked = i < n;
    }
}

// Expects the changed tick to be in the tree already and brings the rest of that team into line,
// so that a team with members ends up ticked exactly when one of them is.
void TMannschaftAuswahl::Klick(int team, int mitglied)
{
    if (team < 0 || team >= int(teams.size()))
        return;
    TMannschaftKnoten &t = teams[size_t(team)];
    if (mitglied >= int(t.mitglieder.size()))
        return;
    // Ticking a member pulls its team in; this comes before the test below, which would otherwise
    // clear the member again.
    if (mitglied >= 0 && t.mitglieder[size_t(mitglied)].checked)
        t.checked = true;
    const int i = t.Gezaehlt();
    if (!t.checked) {
        for (TMannschaftMitglied &m : t.mitglieder)
            m.checked = false;
    } else if (i == 0) {
        // A ticked team without a ticked member has two causes. If the team itself was clicked,
        // all its members are ticked; if its last ticked member was cleared, the team goes too.
        if (mitglied < 0)
            for (TMannschaftMitglied &m : t.mitglieder)
                m.checked = true;
        else
            t.checked = false;
    }
}

int TMannschaftAuswahl::UngleicheMannschaft() const
{
    // Below zero means that no ticked team has set the measure yet. With ticked teams counting 3,
    // 3 and 2 at positions 0, 2 and 3, the result is 3.
    int erste = -1;
    for (int i = 0; i < int(teams.size()); ++i) {
        const TMannschaftKnoten &t = teams[size_t(i)];
        if (!t.checked)
            continue;
        if (erste < 0)
            erste = t.Gezaehlt();
        else if (t.Gezaehlt() != erste)
            return i;
    }
    return -1;
}

bool TMannschaftAuswahl::IrgendeineMannschaft() const
{
    for (const TMannschaftKnoten &t : teams)
        if (t.checked)
            return true;
    return false;
}

QString MannschaftMitgliedText(const TPersonRang &e, int druckart, int dezimalen, TZeitGenauigkeit genauigkeit)
{
    // Written at its length in one go: the tree has a line for every classified member of the field.
    const QString wert =
        druckart == 1 ? FormatDecimal(e.rpunkte, 2) : FormatZeit(e.total, genauigkeit, 0, 0, dezimalen);
    // Sixteen characters hold any 32-bit number with its sign, so the conversion cannot run out of
    // room.
    char startnr[16];
    const qsizetype nr = e.code.isEmpty()
        ? 0
        : qsizetype(std::to_chars(std::begin(startnr), std::end(startnr), e.startnr).ptr - startnr);
    // Points are padded to seven characters so that they line up on the right: a value of five
    // characters gets two extra blanks besides the one that is written in any case.
    const qsizetype luecke = druckart == 1 ? std::max<qsizetype>(7 - wert.size(), 0) : 0;
    // Has to match the writes below character for character, since the string starts uninitialised
    // and is filled through a bare pointer. The constants are the separators: 2 for ", ", 2 for "
    // (", 3 for ", #" and 1 for the closing bracket.
    const qsizetype laenge = e.nachname.size() + 2 + e.vorname.size()
        + (e.code.isEmpty() ? 0 : 2 + e.code.size() + 3 + nr + 1) + 1 + luecke + wert.size();
    QString s(laenge, Qt::Uninitialized);
    QChar *p = s.data();
    const auto text = [&p](QStringView t) { p = std::copy(t.begin(), t.end(), p); };
    text(e.nachname);
    text(u", ");
    text(e.vorname);
    if (!e.code.isEmpty()) {
        text(u" (");
        text(e.code);
        text(u", #");
        for (qsizetype i = 0; i < nr; ++i)
            *p++ = QLatin1Char(startnr[i]);
        *p++ = u')';
    }
    p = std::fill_n(p, 1 + luecke, u' ');
    text(wert);
    Q_ASSERT(p == s.data() + s.size());
    return s;
}

TMannschaftAuswahl BuildMannschaftAuswahl(TRanglisteErgebnis &ersterLauf, int dezimalen, TZeitGenauigkeit genauigkeit)
{
    const TRangRegeln g = TRangRegeln::Aus(ersterLauf);
    const int druckart = ersterLauf.options.Druckart;
    // Reorders the caller's list in place. The loop below relies on this order, as it compares
    // each entry with the one before it.
    SortRangliste(ersterLauf.liste, druckart == 1 ? TRangOrdnung::Rennpunkte : TRangOrdnung::Zeit, g);
    TMannschaftAuswahl a;
    double vorher = -1.0;
    for (const auto &e : ersterLauf.liste) {
        // The test for an empty tree opens the first node even when its key equals the starting
        // value of -1.
        if (a.teams.empty() || e->gsort != vorher) {
            TMannschaftKnoten t;
            t.text = e->grp;
            t.key = std::llround(e->gsort);
            a.teams.push_back(std::move(t));
            vorher = e->gsort;
        }
        TMannschaftMitglied m;
        m.id = e->id;
        m.text = MannschaftMitgliedText(*e, druckart, dezimalen, genauigkeit);
        // Kept so that the second pass can hand these points back through GetRennpunkte.
        m.rpunkte = e->rpunkte;
        a.teams.back().mitglieder.push_back(std::move(m));
    }
    return a;
}

TRanglisteOptions MannschaftErsterLauf(TRanglisteOptions p)
{
    p.ModusMannschaftswertung = true;
    p.OhneRennpunkte = true;
    // An empty IsGewertet is also how MannschaftLaeufe recognises a first pass and reads the rows
    // anew.
    p.IsGewertet = nullptr;
    p.IsMannschaftChecked = nullptr;
    p.GetRennpunkte = nullptr;
    p.AlleAusgeben = false;
    return p;
}

namespace {
// Filled by position in MannschaftZweiterLauf, so the order of the fields matters.
struct TMarke {
    bool gewertet = false;
    bool teamChecked = false;
    double rpunkte = 0;
};
} // namespace

TRanglisteOptions MannschaftZweiterLauf(TRanglisteOptions p, const TMannschaftAuswahl &a, bool alleAusgeben)
{
    // Shared by the three callbacks below and by every copy of the options, and freed with the
    // last of them.
    auto marken = std::make_shared<std::unordered_map<int, TMarke>>();
    for (const TMannschaftKnoten &t : a.teams)
        for (const TMannschaftMitglied &m : t.mitglieder)
            (*marken)[m.id] = {m.checked, t.checked, m.rpunkte};
    // Resets the options first; AlleAusgeben and the callbacks must be set after it or they would
    // be cleared again.
    p = MannschaftErsterLauf(std::move(p));
    p.AlleAusgeben = alleAusgeben;
    // An id that is not in the tree counts as not ticked.
    p.IsGewertet = [marken](const TPersonRang &e) {
        const auto it = marken->find(e.id);
        return it != marken->end() && it->second.gewertet;
    };
    p.IsMannschaftChecked = [marken](const TPersonRang &e) {
        const auto it = marken->find(e.id);
        return it != marken->end() && it->second.teamChecked;
    };
    p.GetRennpunkte = [marken](int id) {
        const auto it = marken->find(id);
        return it != marken->end() ? it->second.rpunkte : -10000.0;
    };
    return p;
}

bool EnsureFWert(const TBefehlsKontext &c, int disziplin, const TRanglisteOptions &p, TRanglisteDialoge &dialoge)
{
    // Without a competition or settings the answer is the same false as for a cancelled prompt,
    // and BuildKombinationswertung reports it as cancelled.
    if (!c.bewerb || !c.settings)
        return false;
    const int typ = c.bewerb->typ;
    const bool schueler = c.austrian && IsSchuelerart(typ);
    if (p.Druckart != 1 || p.Durchgang != 0 || p.Berechnungsschema != 0 || schueler)
        return true;
    // The settings are read again after every prompt, so confirming without setting a value brings
    // the prompt back.
    while (FWertAusSettings(*c.settings, typ, disziplin).first == 0) {
        if (!dialoge.FWertMaxPunkte(!IsFISArt(typ)))
            return false;
    }
    return true;
}

// `dialoge` is captured by reference and must outlive the returned function. Copies of the
// function share one store of rows.
TRanglisteLauf MannschaftLaeufe(TRanglisteDialoge &dialoge)
{
    auto daten = std::make_shared<std::optional<TRanglisteDaten>>();
    return [daten, &dialoge](const TBefehlsKontext &c, const TRanglisteOptions &p) {
        if (!c.bewerb || !c.dm || !c.settings)
            throw EDatabaseError(LoadStr(Msg::KeinBewerbOffen));
        const bool tabelle = p.Druckart == 1 && p.Durchgang == 0 && p.Berechnungsschema == 1;
        // A pass without a selection reloads, and one with a selection reuses what is there. The
        // rows carry the discipline and group keys of the pass that loaded them, so later passes
        // must keep both the same.
        if (!p.IsGewertet || !*daten)
            *daten = LoadRanglisteDaten(c.dm->cxnBewerb(), tabelle ? c.dm->cxnStammdat() : QSqlDatabase(), *c.bewerb,
                                        c.disziplin, p, c.austrian);
        // Works on a copy, so the F-value is taken from the current settings in each pass and does
        // not stick to the stored rows.
        TRangKontext k = (*daten)->kontext;
        if (p.Druckart == 1 && p.Durchgang == 0 && !tabelle)
            std::tie(k.fWert, k.maxPunkte) = FWertAusSettings(*c.settings, c.bewerb->typ, c.disziplin);
        // The rows are passed without std::move, unlike in BuildRangliste, because the next pass
        // needs them again.
        return RankEntries((*daten)->teilnehmer, (*daten)->zeiten, k, p, dialoge);
    };
}
