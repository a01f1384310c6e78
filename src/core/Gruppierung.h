#pragma once
// The grouping of a start-number draw, a start list, time capture's ranking, special timing and
// every result list: by what the participants are divided into groups. The value travels from
// the dialog to the SQL; its German caption is made only for a combo box, and a stored form is
// converted where it is read or written, never compared as text elsewhere.
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

enum class TGruppierung {
    Keine,             // "keine Unterteilung": one group
    Klasse,            // the participant's class
    Gruppe,            // the group of the participant's class
    Kategorie,         // the category (tblKategorie, t.sex)
    Mannschaftsgruppe, // the team's group, the team within it
    Mannschaft,        // the team itself
    Verein,            // the club's name
    VerbandNation,     // the nation or association
};

// The caption of the combo boxes: "keine Unterteilung", "Klasse", "Gruppe", "Kategorie",
// "Mannschaftsgruppe", "Mannschaft", "Verein", "Verband/Nation".
QString GruppierungText(TGruppierung g);
// The grouping a caption names; none for any other text (a reader then says so).
std::optional<TGruppierung> GruppierungAusText(const QString &text);
QStringList GruppierungTexte(std::span<const TGruppierung> gruppierungen);

// Groups named by a free text of the participant, ordered by that text: they have no sort position.
constexpr bool IsNachNamen(TGruppierung g) { return g == TGruppierung::Verein || g == TGruppierung::VerbandNation; }

// The groupings one use knows, in the order its choice lists them (a dialog offers those its
// data has). A use asked for another refuses it (PruefeGruppierung).
using TGruppierungen = std::span<const TGruppierung>;

// The start-number draw, in the order of its radio buttons.
inline constexpr TGruppierung StartnrGruppierungen[] = {TGruppierung::Kategorie, TGruppierung::Gruppe,
                                                        TGruppierung::Klasse, TGruppierung::Mannschaftsgruppe,
                                                        TGruppierung::Keine};
// The start list and what is built from it (the printed list, the certificates from a start list).
inline constexpr TGruppierung StartlisteGruppierungen[] = {TGruppierung::Keine,
                                                           TGruppierung::Klasse,
                                                           TGruppierung::Gruppe,
                                                           TGruppierung::Kategorie,
                                                           TGruppierung::Mannschaftsgruppe,
                                                           TGruppierung::Verein,
                                                           TGruppierung::VerbandNation};
// The running ranking of time capture.
inline constexpr TGruppierung ZeiterfassungGruppierungen[] = {TGruppierung::Keine, TGruppierung::Klasse,
                                                              TGruppierung::Gruppe, TGruppierung::Kategorie,
                                                              TGruppierung::Mannschaftsgruppe};
// The kinds of division of a partial list (its "Auswahl").
inline constexpr TGruppierung TeillisteGruppierungen[] = {
    TGruppierung::Keine,      TGruppierung::Klasse, TGruppierung::Gruppe,       TGruppierung::Kategorie,
    TGruppierung::Mannschaft, TGruppierung::Verein, TGruppierung::VerbandNation};
// Special timing's group starts.
inline constexpr TGruppierung SZEGruppierungen[] = {TGruppierung::Keine, TGruppierung::Klasse, TGruppierung::Gruppe,
                                                    TGruppierung::Kategorie, TGruppierung::Mannschaft};

constexpr bool IsGruppierungIn(TGruppierungen erlaubt, TGruppierung g)
{
    for (TGruppierung e : erlaubt)
        if (e == g)
            return true;
    return false;
}

// The grouping the start-list and result-list dialogs preselect among those they offer: a FIS
// race none, an association race with points the category, any other race its classes' group
// or class (the team group only where neither is offered), else the first offered.
TGruppierung ListenGruppierungVorauswahl(int typ, TGruppierungen angeboten);

// Throws std::invalid_argument naming `wofuer` when `g` is not among `erlaubt`: a grouping a use
// does not know would otherwise build its list ungrouped without a word.
void PruefeGruppierung(TGruppierungen erlaubt, TGruppierung g, const char *wofuer);

// Special timing's stored form (list-header item 95): "-", "K", "G", "S", "M"; none for a
// grouping it does not store.
std::optional<QString> SZEGruppierungCode(TGruppierung g);
// The grouping of a stored code; none for "#" (device start), the empty item and any code not known.
std::optional<TGruppierung> GruppierungAusSZECode(const QString &code);
