#pragma once
// What the groups-and-classes dialog and the teams dialog edit, without widgets: groups (start
// groups, or team groups) with their children (classes, or teams) as objects in memory, the
// pseudo group "Ohne Gruppe" for the children without one, and the save that writes back only
// what this user changed, settled against what the file holds now.
#include "core/DM1Unit.h"
#include "registration/GKReihenfolge.h"
#include "registration/StammAbgleich.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TBewerb;

// Edit states.
enum TGKStatus : quint8 {
    GkOhneGruppe = 0, // the pseudo group: id 0, never stored, never deleted
    GkGespeichert = 1,
    GkNeu = 2,      // id 0 until saved
    GkGeloescht = 3 // sortpos -1; stays in its list until the dialog closes
};

struct _TGKRoot {
    int id = 0;
    QString name;
    double sortpos = 0;
};

struct TGKGruppe : _TGKRoot {
    quint8 status = GkGespeichert;
    QVariantList geladen;       // the row as loaded: what this user's changes are told from
    TZeilenEntscheid entscheid; // the last save's settling
};

// A class (category code and latest birth year) or a team (neither).
struct TGKElement : _TGKRoot {
    quint8 status = GkGespeichert;
    QString geschlecht;   // category code, empty for none
    int bis_jahrgang = 0; // latest birth year, 0 open
    // The group it hangs under (the pseudo group for none); null for a row whose group does not
    // exist: it is not shown, and saving leaves it alone.
    TGKGruppe *gruppe = nullptr;
    QVariantList geladen;
    TZeilenEntscheid entscheid;
};

enum class TGKArt { Klassen, Mannschaften };

// What the fields of the selected child hold when they are applied.
struct TGKEingabe {
    QString name;
    QString geschlecht;
    QString jahrgang; // as typed
    QString gruppe;   // the chosen group's name; empty or " " for none
    bool jahrgangSichtbar = true;
};

// The answer to applying an edit: refused with a message, the named field to take the focus.
struct TGKAntwort {
    enum Feld { Keins, Name, Geschlecht, Jahrgang };
    bool ok = true;
    QString message;
    Feld feld = Keins;
};

// A latest birth year of a class as typed: empty or not a number gives 0 (open); below 100 the
// 2000s, 100 to 999 the 1000s; a year not before currentYear moves back a hundred years.
int KlassenJahrgang(const QString &typed, int currentYear);

// The birth years a class takes, as the class by birth year finds it: up to and including its
// latest year (the youngest), back to the year after the next older class of the same category
// among `others` (the oldest). "ohne Jahrgangsgrenze" for an open class.
QString KlassenJahrgaenge(const TGKElement &klasse, const std::vector<const TGKElement *> &others);

class TGruppenBaum {
public:
    explicit TGruppenBaum(TGKArt art);

    TGKArt Art() const { return m_art; }

    // Both tables into objects (the pseudo group first). Throws EDatabaseError.
    void Load(const QSqlDatabase &db);

    // Not deleted, in tree order: the pseudo group first, then by rounded position.
    std::vector<TGKGruppe *> GroupsInOrder() const;
    // The children shown under a group, in tree order.
    std::vector<TGKElement *> ChildrenInOrder(const TGKGruppe *gruppe) const;
    // " " for the pseudo group, then the other groups' names in tree order.
    QStringList GroupChoices() const;
    TGKGruppe *Pseudo() const { return FGroups.front().get(); }

    TGKGruppe *NewGroup();
    // A new child under `gruppe` (the pseudo group when null).
    TGKElement *NewElement(TGKGruppe *gruppe);

    // Empty when done, else the message why not (a stored child that participants still use).
    // Throws EDatabaseError when the count cannot be read.
    QString Delete(const QSqlDatabase &db, TGKElement *element);
    // Its children move to the pseudo group. Nothing for the pseudo group.
    void Delete(TGKGruppe *gruppe);

    // Applies the edited name of a group; nothing for the pseudo group.
    TGKAntwort Apply(TGKGruppe *gruppe, const QString &name);
    // Applies name, code, year and group of a child, step by step; the first refused step stops.
    TGKAntwort Apply(TGKElement *element, const TGKEingabe &eingabe, int currentYear);
    // A class whose category and latest birth year another class has already: refused, the
    // category to take the focus. Nothing for a team.
    TGKAntwort PruefePaar(const TGKElement *element) const;

    // The order dialog's entries: the groups but the pseudo group, or the children; never the
    // deleted ones.
    std::vector<TGKEntry> GroupEntries();
    std::vector<TGKEntry> ElementEntries();

    // Writes back what this user changed, in one change of its own (no transaction may be open):
    // each row's fields settled against the file as it is now (a field the other PC changed as
    // well is asked with both values; rows deleted on one side and changed on the other are asked
    // too; rows the other PC added stay); with `reassign` every participant gets the class that
    // fits its category and birth year in `bewerb` (classes only). False when nothing was written
    // (the error reported). New objects get their ids.
    bool Save(const QSqlDatabase &db, const TBewerb &bewerb, bool reassign, const DbChangeOptions &options = {});

    // The save's steps, for the tests: the stored rows, the settling against them (may ask), and
    // the writing in the caller's transaction (throws EDatabaseError).
    TStammStand Stand(const QSqlDatabase &db) const;
    void Abgleichen(const TStammStand &stand);
    void Schreiben(const QSqlDatabase &db, const TBewerb &bewerb, bool reassign);

    std::vector<std::unique_ptr<TGKGruppe>> FGroups;
    std::vector<std::unique_ptr<TGKElement>> FElements;
    bool FChanged = false;

private:
    QString ProposedName(const QString &prefix, bool largest, const std::vector<const _TGKRoot *> &taken,
                         const std::function<bool(const QString &)> &used) const;
    bool GroupNameTaken(const TGKGruppe *self, const QString &name) const;

    TGKArt m_art;
};
