/*
 * Takes a plain snapshot of two competitions and some flags and works out from it the window's
 * caption, the current discipline and three flags for each command. One macro list yields the TCmd
 * enumerators as well as the names and start-up visibility, so a command's number is its place in
 * that list. A caller fills TTitleInput, using TTitleCompetition::From for the records, and passes
 * it to ComputeCommandState with the state of the last call, or with TCommandState::Initial the
 * first time. That earlier state matters, because commands without a fitting rule keep their
 * values from it.
 */
#pragma once
// The main window's caption and the enabled, visible and checked state of every command, as a
// function of the mode, the competitions and a few flags, so that the rules can be checked
// without a window. The window (core/ui/Main.h) only applies the result.
#include <QString>
#include <QStringList>

#include <array>

// Only a pointer to it is passed to From, so this declaration is enough and users of the header
// need not include the record's definition.
class TBewerb;

// Every menu, menu item and tool button whose state the rules touch; the names are the object
// names of the window's actions. X(name, visible in the window definition)
// clang-format off
#define TORVANA_COMMANDS(X)                                                                                            \
    /* &Datei */                                                                                                       \
    X(Datei1, true)                                                                                                    \
    X(Neu1, true)                                                                                                      \
    X(Bewerb1, true)                                                                                                   \
    X(BewerbFIS1, true)                                                                                                \
    X(Damen1, true)                                                                                                    \
    X(Herren1, true)                                                                                                   \
    X(BewerbRKB1, true)                                                                                                \
    X(BewerbRKBAllgemein1, true)                                                                                       \
    X(mitPunkten1, true)                                                                                               \
    X(ohnePunkte1, true)                                                                                               \
    X(BewerbRKBSchueler1, true)                                                                                        \
    X(mitPunkten2, true)                                                                                               \
    X(ohnePunkte2, true)                                                                                               \
    X(BewerbRKBBester1, true)                                                                                          \
    X(mitPunkten3, true)                                                                                               \
    X(ohnePunkte3, true)                                                                                               \
    X(SchuelerOESV1, false)                                                                                            \
    X(Vereinsintern1, true)                                                                                            \
    X(VereinsBewerb1, false)                                                                                           \
    X(alpin1, true)                                                                                                    \
    X(Rodeln1, true)                                                                                                   \
    X(mitPunkten7, true)                                                                                               \
    X(ohnePunkte7, true)                                                                                               \
    X(Nennliste1, true)                                                                                                \
    X(FIS1, false)                                                                                                     \
    X(Damen2, true)                                                                                                    \
    X(Herren2, true)                                                                                                   \
    X(NennlisteRKB1, true)                                                                                             \
    X(NennlisteRKBAllgemein1, true)                                                                                    \
    X(mitPunkten5, true)                                                                                               \
    X(ohnePunkte5, true)                                                                                               \
    X(NennlisteRKBSchueler1, true)                                                                                     \
    X(mitPunkten4, true)                                                                                               \
    X(ohnePunkte4, true)                                                                                               \
    X(NennlisteRKBBester1, true)                                                                                       \
    X(mitPunkten6, true)                                                                                               \
    X(ohnePunkte6, true)                                                                                               \
    X(SchuelerOESV2, false)                                                                                            \
    X(Vereinsintern2, true)                                                                                            \
    X(VereinsBewerb2, false)                                                                                           \
    X(alpin2, true)                                                                                                    \
    X(Rodeln2, true)                                                                                                   \
    X(mitPunkten8, true)                                                                                               \
    X(ohnePunkte8, true)                                                                                               \
    X(Oeffnen1, true)                                                                                                  \
    X(KopierenNach, true)                                                                                              \
    X(SaveAs, true)                                                                                                    \
    X(Lschen1, true)                                                                                                   \
    X(Importieren1, true)                                                                                              \
    X(Nennliste4, true)                                                                                                \
    X(ausDatei1, true)                                                                                                 \
    X(vonWebserver1, true)                                                                                             \
    X(RKBPunkteliste1, true)                                                                                           \
    X(FISPunkteliste1, true)                                                                                           \
    X(eigenePunkteliste1, true)                                                                                        \
    X(DOSLindra1, true)                                                                                                \
    X(andereBewerbsdatei1, true)                                                                                       \
    X(Export1, true)                                                                                                   \
    X(Nennliste3, true)                                                                                                \
    X(Ergebnis1, true)                                                                                                 \
    X(ErgebnisanFIS1, true)                                                                                            \
    X(ErgebnisFuerMasters1, true)                                                                                      \
    X(Schliessen1, true)                                                                                               \
    X(Beenden1, true)                                                                                                  \
    /* &Bearbeiten */                                                                                                  \
    X(Bearbeiten1, true)                                                                                               \
    X(Bewerb2, true)                                                                                                   \
    X(Disziplin1, true)                                                                                                \
    X(Abfahrt1, true)                                                                                                  \
    X(SuperG1, true)                                                                                                   \
    X(Riesenslalom1, true)                                                                                             \
    X(Slalom1, true)                                                                                                   \
    X(KOSlalom1, true)                                                                                                 \
    X(Parallelslalom1, true)                                                                                           \
    X(Teilnehmer1, true)                                                                                               \
    X(KlassenGruppen1, true)                                                                                           \
    X(Kategorien1, true)                                                                                               \
    X(Mannschaften1, true)                                                                                             \
    X(Startnummern1, true)                                                                                             \
    X(manuelleVergabe1, true)                                                                                          \
    X(nachEingabereihenfolge1, true)                                                                                   \
    X(Automatisch1, true)                                                                                              \
    X(Loeschen1, true)                                                                                                 \
    X(Sternchenfahrer1, true)                                                                                          \
    X(vonDisziplin1, false)                                                                                            \
    X(vonDisziplinItem0, true)                                                                                         \
    X(vonDisziplinItem1, true)                                                                                         \
    X(vonDisziplinItem2, true)                                                                                         \
    X(vonDisziplinItem3, true)                                                                                         \
    X(vonDisziplinItem4, true)                                                                                         \
    X(vonDisziplinItem5, true)                                                                                         \
    X(Listenkopf1, true)                                                                                               \
    X(Nenngeld1, true)                                                                                                 \
    X(Punktetabelle1, true)                                                                                            \
    X(Vereinsliste1, true)                                                                                             \
    /* &Zeiten */                                                                                                      \
    X(Zeiten1, true)                                                                                                   \
    X(Zeiterfassung1, true)                                                                                            \
    X(Ausscheidung1, true)                                                                                             \
    X(ClassementEmpfang1, true)                                                                                        \
    X(Zeitenlschen1, true)                                                                                             \
    X(N1Durchgang1, true)                                                                                              \
    X(N2Durchgang1, true)                                                                                              \
    X(N3Durchgang1, true)                                                                                              \
    X(Sonderzeiterfassung1, true)                                                                                      \
    /* &Ausgabe */                                                                                                     \
    X(Druck1, true)                                                                                                    \
    X(Nennliste2, true)                                                                                                \
    X(drucken1, true)                                                                                                  \
    X(Online1, true)                                                                                                   \
    X(Meldeliste1, true)                                                                                               \
    X(nachIDNummer1, true)                                                                                             \
    X(nachAlphabet1, true)                                                                                             \
    X(nachGeschlecht1, true)                                                                                           \
    X(nachVereinen1, true)                                                                                             \
    X(nachVerbandNation1, true)                                                                                        \
    X(nachPunkten1, true)                                                                                              \
    X(nachKlassen1, true)                                                                                              \
    X(nachStartgruppen1, true)                                                                                         \
    X(nachMannschaft1, true)                                                                                           \
    X(QuotenlisteNachNation, true)                                                                                     \
    X(Adressliste1, true)                                                                                              \
    X(Bewerbslisten1, true)                                                                                            \
    X(Startliste1, true)                                                                                               \
    X(Rangliste1, true)                                                                                                \
    X(Zwischenergebnisliste1, true)                                                                                    \
    X(RanglisteFuerKlasse1, false)                                                                                     \
    X(ErgebnislisteFuerJahrgang1, true)                                                                                \
    X(Mannschaftswertung1, true)                                                                                       \
    X(Kombinationswertung1, true)                                                                                      \
    X(PerformanceAnalyse1, true)                                                                                       \
    X(Nenngeldbestaetigung1, true)                                                                                     \
    X(Startkarten1, true)                                                                                              \
    X(Etiketten1, true)                                                                                                \
    X(Urkunden1, true)                                                                                                 \
    X(GruppenKlassen1, true)                                                                                           \
    X(GruppenMannschaften1, true)                                                                                      \
    X(Uebersicht1, true)                                                                                               \
    /* &Optionen */                                                                                                    \
    X(Optionen1, true)                                                                                                 \
    X(Einstellungen1, true)                                                                                            \
    X(DBRepair, true)                                                                                                  \
    X(Stammdaten1, true)                                                                                               \
    X(Andere1, true)                                                                                                   \
    X(FWertMaximalpunkte1, true)                                                                                       \
    X(RKB3, true)                                                                                                      \
    X(FIS2, true)                                                                                                      \
    X(TeilnehmernachIDNrdeaktivieren1, true)                                                                           \
    X(AlleTeilnehmerOhneStartnummerDeaktivieren1, true)                                                                \
    X(AlleTeilnehmerAktivieren1, true)                                                                                 \
    X(Teilnehmer2, true)                                                                                               \
    X(Disziplinbenennungen1, true)                                                                                     \
    X(DateiAnHotline1, true)                                                                                           \
    /* &? */                                                                                                           \
    X(N1, true)                                                                                                        \
    X(Info1, true)                                                                                                     \
    X(HandbuchLesen1, true)                                                                                            \
    /* tool buttons */                                                                                                 \
    X(btnEditBewerb, true)                                                                                             \
    X(btnTeilnehmer, true)                                                                                             \
    X(btnGrpKlass, true)                                                                                               \
    X(btnKateg, true)                                                                                                  \
    X(btnMannschaften, true)                                                                                           \
    X(btnZeiterfassung, true)                                                                                          \
    X(btnAusscheidung, true)                                                                                           \
    X(btnStartliste, true)                                                                                             \
    X(btnRangliste, true)                                                                                              \
    X(btnUebersicht, true)                                                                                             \
    X(btnDH, false)                                                                                                    \
    X(btnSG, false)                                                                                                    \
    X(btnGS, false)                                                                                                    \
    X(btnSL, false)                                                                                                    \
    X(btnKO, false)                                                                                                    \
    X(btnNB, false)
// clang-format on

enum class TCmd : int {
// Each list entry becomes one enumerator; its visibility argument is dropped here. Numbering
// starts at 0 with Datei1, then Neu1 is 1 and Bewerb1 is 2. Inserting or moving an entry renumbers
// what follows it, so the numbers suit array indexes within one build but not stored data.
#define TORVANA_CMD_ENUM(name, visible) name,
    TORVANA_COMMANDS(TORVANA_CMD_ENUM)
#undef TORVANA_CMD_ENUM
        Count_
};

// The length of the per-command arrays and the bound of the loops over them. It grows by itself
// with the list. TCmd::Count_ has this same value and is therefore no valid index.
inline constexpr int CmdCount = int(TCmd::Count_);

// "Neu1"; the object name of the command's action.
QString CmdName(TCmd cmd);
// TCmd::Count_ for an unknown name.
TCmd CmdByName(const QString &name);

// The discipline menu items and the discipline tool buttons, by discipline index.
inline constexpr TCmd DisziplinItems[6] = {TCmd::Abfahrt1, TCmd::SuperG1,   TCmd::Riesenslalom1,
                                           TCmd::Slalom1,  TCmd::KOSlalom1, TCmd::Parallelslalom1};
// Same order as DisziplinItems and the six-element arrays of TTitleCompetition: index 3 is Slalom1
// there, btnSL here and aktiv[3] in the snapshot. Reordering one array alone would tick and show
// the wrong discipline.
inline constexpr TCmd DisziplinButtons[6] = {TCmd::btnDH, TCmd::btnSG, TCmd::btnGS,
                                             TCmd::btnSL, TCmd::btnKO, TCmd::btnNB};

// What the rules read of a competition record.
struct TTitleCompetition {
    // False stands for no competition at all, as From returns for a null pointer; the other fields
    // then hold their defaults. Rules have to test it before relying on a default such as
    // nennliste == false, which would otherwise read as an open competition that is not an entry
    // list.
    bool present = false;
    // The rules take it to mean that the record was stored before. Read from passed, it puts bname
    // and the discipline into the caption and permits the discipline correction; read from bewerb,
    // it enables Meldeliste1.
    bool geladen = false;
    // Copied from the record separately and not derived from geladen. nachMannschaft1,
    // KlassenGruppen1, Kategorien1 and Mannschaften1 need it to be false, whereas Meldeliste1
    // looks at geladen, so the two cannot be swapped.
    bool neu = false;
    // True for an entry list. Both snapshots are asked: the one in passed decides about start and
    // result lists, the one in bewerb about import and export entries, for example whether
    // Nennliste3 or Nennliste4 is visible.
    bool nennliste = false;
    // One of the Ba... type constants. Their numeric order counts as well: Ergebnis1 is enabled
    // for values up to and including BaVereinsBewerb, so the number given to a new type decides
    // whether it gets that command.
    int typ = 0;
    QString bname;
    // Gates the class and category commands, the class prints and two participant orders:
    // nachKlassen1 and also nachStartgruppen1, which has no switch of its own here.
    bool klassenwertung = false;
    // Needed for nachMannschaft1, Mannschaften1, GruppenMannschaften1 and Mannschaftswertung1.
    // Each of them adds further conditions, so true alone enables none of them.
    bool mannschaftswertung = false;
    // Decides the visibility of ErgebnislisteFuerJahrgang1 and leaves its enabled flag alone, so
    // the item vanishes rather than turning grey.
    bool jahrgang_aktiv = false;
    // Read through a member pointer in the order table, for nachVereinen1. A rename here must be
    // matched in that table, and the member has to stay a plain bool.
    bool verein_aktiv = false;
    bool nation_aktiv = false;
    // Switches nachPunkten1 and nothing else among the rules. It is independent of typ, so a type
    // with points does not enable that order by itself.
    bool punktewertung = false;
    // The index 0..5 is the discipline. Several can be true at once: {0, 1, 0, 1, 0, 0} offers
    // disciplines 1 and 3, and two active ones are enough for Kombinationswertung1. The empty
    // braces leave none active in a default snapshot.
    std::array<bool, 6> aktiv{};
    // The caption shows the current discipline's entry after the type, for a stored competition
    // only and after checking the index range.
    std::array<QString, 6> disziplinName; // list-header item 94
    // Held per discipline, so a change of discipline can change what is enabled: vonWebserver1 and
    // Online1 need a non-empty number for the current one. A discipline outside 0..5 counts as
    // having no number.
    std::array<QString, 6> bewerbsnummer;

    // Copies the fields instead of keeping the pointer, so the snapshot stays valid when the
    // record changes or is freed. A null pointer is allowed and gives present == false.
    static TTitleCompetition From(const TBewerb *bewerb);
};

// What the rules depend on, gathered by the caller beforehand. The computation asks neither the
// window nor the database, so a value that is out of date here gives an out-of-date command state
// until the next call.
struct TTitleInput {
    // Rules compare it with sets of the modes 0..31. A value outside that range is in none of the
    // sets, yet it still satisfies conditions of the form m != 0.
    int mode = 0;             // FMode
    // Drives the caption, the discipline buttons and the entry-list test of the printing commands.
    // It need not equal bewerb: with passed absent and bewerb present, the caption says that
    // nothing is open while the menu rules still see the open competition.
    TTitleCompetition passed; // the competition given to ShowTitle
    // When the discipline is corrected, it is this snapshot's aktiv flags that are searched,
    // although geladen of passed is what permits the correction.
    TTitleCompetition bewerb; // the open competition (Bewerb)
    // May be out of range or name a discipline that the open competition does not hold. The rules
    // use the corrected value in TCommandState instead of this one.
    int currentDiscipline = 0;
    // When true, eigenePunkteliste1 and Online1 are hidden and DOSLindra1 appears for the types
    // IsVereinsart accepts. When false, DOSLindra1 appears for BaVereinsBewerb alone.
    bool austrian = false;              // IsAustrian()
    // Needed for ClassementEmpfang1, together with mode 1 and a passed competition that is not an
    // entry list. Zeiterfassung1 does not ask for it.
    bool timeDeviceSet = false;         // TimeDevice and TimeInterface both set
    bool manualPresent = false;         // Torvana.pdf beside the program, not empty
    // False means unknown, not without results: N1Durchgang1 to N3Durchgang1 then keep their
    // previous flags and runHasResult is not read.
    bool runResultsKnown = false;       // runHasResult holds fresh values (delete-times menu opening)
    // Index 0 belongs to run 1, so {true, false, true} enables N1Durchgang1 and N3Durchgang1,
    // unless the read-only lock then takes them away.
    std::array<bool, 3> runHasResult{}; // runs 1..3 of the current discipline have a result
    // Joined with commas into a caption suffix when it is not empty and passed is present. It only
    // informs and disables no command; nurLesen does that.
    QStringList alsoOpenOn;             // the other PCs that have the passed competition's file open
    // Takes effect only while bewerb is present. The caption gets a suffix, and the changing
    // commands are switched off after the other menu rules have run, so that no rule can enable
    // them again.
    bool nurLesen = false;              // the open competition's file cannot be written here
};

// The result of one computation and the starting point of the next, so the caller has to keep it
// between calls. Starting from Initial each time would lose the flags that rules left untouched on
// purpose.
struct TCommandState {
    // A default-constructed state has every command disabled and hidden, whereas Initial enables
    // all of them. The first computation therefore needs Initial; commands without a rule would
    // stay off otherwise.
    std::array<bool, CmdCount> enabled{};
    // Stored separately from enabled, and a hidden command may well be enabled. Some rules tie the
    // two together: Nennliste4 is enabled only when it is visible as well.
    std::array<bool, CmdCount> visible{};
    // The rules write it just for the discipline menu items and the discipline buttons: the items
    // only while Disziplin1 is enabled, the buttons on every computation.
    std::array<bool, CmdCount> checked{};
    // Built anew on each computation, so the suffixes for other PCs and for read-only never pile
    // up from the previous state.
    QString caption;
    // The corrected index. The caller has to feed it back through TTitleInput, because the next
    // computation reads the value there and ignores the one in previous. It can still lie outside
    // 0..5 when the correction did not apply or found no active discipline.
    int currentDiscipline = 0;
    // The changing commands a read-only competition took, and the state the rules had left them
    // in: the next computation starts from that, so that a command no rule recomputes comes back.
    std::array<bool, CmdCount> nurLesenGesperrt{};
    // Meaningful only where nurLesenGesperrt is true at the same index. Elsewhere an old value may
    // remain, since lifting the lock clears just the lock flags.
    std::array<bool, CmdCount> ohneSperre{};

    // Everything enabled, visible as the window definition says, nothing checked.
    static TCommandState Initial();

    // The index is not checked here or in the two accessors below. TCmd::Count_, which CmdByName
    // returns for an unknown name, lies one past the end and must be ruled out first.
    bool isEnabled(TCmd c) const { return enabled[size_t(c)]; }
    bool isVisible(TCmd c) const { return visible[size_t(c)]; }
    bool isChecked(TCmd c) const { return checked[size_t(c)]; }
};

// The command (or the tool button running it) changes the open competition (its entries, numbers,
// times, parameters): refused when it starts while the competition is open for reading only, and
// disabled then.
bool AendertBewerb(TCmd cmd);

// The discipline correction: when the passed competition is stored and Bewerb is open, a
// CurrentDiscipline outside 0..5 or naming an inactive discipline of Bewerb becomes the lowest
// active one (unchanged when none is active).
int CorrectedDiscipline(const TTitleInput &in);

// "Torvana -- (kein Bewerb/Nennliste geöffnet)", "Torvana -- Neu (Bewerb, Vereins-Bewerb)", ...
// for the passed competition and the given discipline.
QString TitleCaption(const TTitleCompetition &passed, int discipline);
// A number that matches no known type gives the message for an unknown type, so callers need not
// check the value first.
QString TypText(int typ);

// The whole state after ShowTitle: the caption, the corrected discipline and every command.
// Commands whose rule says "only recomputed while ..." keep their value from `previous`, as do
// the delete-times items unless runResultsKnown.
TCommandState ComputeCommandState(const TTitleInput &in, const TCommandState &previous);
