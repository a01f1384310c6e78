/*
 * Turns a snapshot of the open competition, the window mode and some flags into a caption and
 * command flags without touching a window. ComputeCommandState starts from a copy of the previous
 * state, corrects the discipline, builds the caption and then runs the steps of TRules on that
 * copy. The steps share the enabled and visible arrays and read what earlier ones wrote, so their
 * order is part of the rules. The read-only lock comes after the menu rules and the tool buttons
 * come last, so that buttons follow locked commands.
 */
#include "core/MainTitle.h"

#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/ResourceStrings.h"

#include <algorithm>
#include <initializer_list>

namespace {

// Built from the same list as TCmd and so in the same order, which lets int(cmd) index this array
// and kCmdVisible.
const char *const kCmdNames[] = {
#define TORVANA_CMD_NAME(name, visible) #name,
    TORVANA_COMMANDS(TORVANA_CMD_NAME)
#undef TORVANA_CMD_NAME
};

const bool kCmdVisible[] = {
#define TORVANA_CMD_VISIBLE(name, visible) visible,
    TORVANA_COMMANDS(TORVANA_CMD_VISIBLE)
#undef TORVANA_CMD_VISIBLE
};

bool inRange(int d) { return d >= 0 && d < 6; }

} // namespace

// Count_ or a number cast from outside the list gives an empty string instead of a read past the
// array.
QString CmdName(TCmd cmd)
{
    const int i = int(cmd);
    return i >= 0 && i < CmdCount ? QString::fromLatin1(kCmdNames[i]) : QString();
}

TCmd CmdByName(const QString &name)
{
    for (int i = 0; i < CmdCount; ++i)
        if (name == QLatin1String(kCmdNames[i]))
            return TCmd(i);
    return TCmd::Count_;
}

TTitleCompetition TTitleCompetition::From(const TBewerb *b)
{
    TTitleCompetition c;
    if (!b)
        return c;
    c.present = true;
    c.geladen = b->geladen;
    c.neu = b->neu;
    c.nennliste = b->nennliste;
    c.typ = b->typ;
    c.bname = b->bname;
    c.klassenwertung = b->klassenwertung;
    c.mannschaftswertung = b->mannschaftswertung;
    c.jahrgang_aktiv = b->jahrgang_aktiv;
    c.verein_aktiv = b->verein_aktiv;
    c.nation_aktiv = b->nation_aktiv;
    c.punktewertung = b->punktewertung;
    for (int d = 0; d < 6; ++d) {
        c.aktiv[size_t(d)] = b->disziplin[size_t(d)].aktiv;
        c.disziplinName[size_t(d)] = b->disziplin[size_t(d)].listenkopf[LkDisziplinName];
        c.bewerbsnummer[size_t(d)] = b->disziplin[size_t(d)].bewerbsnummer;
    }
    return c;
}

TCommandState TCommandState::Initial()
{
    TCommandState s;
    s.enabled.fill(true);
    for (int i = 0; i < CmdCount; ++i)
        s.visible[size_t(i)] = kCmdVisible[i];
    return s;
}

int CorrectedDiscipline(const TTitleInput &in)
{
    int d = in.currentDiscipline;
    if (!(in.passed.present && in.passed.geladen && in.bewerb.present))
        return d;
    if (inRange(d) && in.bewerb.aktiv[size_t(d)])
        return d;
    // With discipline 4 inactive and aktiv {0, 1, 0, 1, 0, 0} the loop returns 1: the lowest
    // active one, not the nearest.
    for (int i = 0; i < 6; ++i)
        if (in.bewerb.aktiv[size_t(i)])
            return i;
    return d;
}

QString TypText(int typ)
{
    switch (typ) {
    case BaFISDamen: return LoadStr(Msg::TypFISDamen);
    case BaFISHerren: return LoadStr(Msg::TypFISHerren);
    case BaAllgemeinMitPunkten: return LoadStr(Msg::TypRKBAllgemeinMitPunkten);
    case BaAllgemeinOhnePunkte: return LoadStr(Msg::TypRKBAllgemeinOhnePunkte);
    case BaSchuelerMitPunkten: return LoadStr(Msg::TypRKBSchuelerMitPunkten);
    case BaSchuelerOhnePunkte: return LoadStr(Msg::TypRKBSchuelerOhnePunkte);
    case BaBesterDGMitPunkten: return LoadStr(Msg::TypRKBBesterDGMitPunkten);
    case BaBesterDGOhnePunkte: return LoadStr(Msg::TypRKBBesterDGOhnePunkte);
    case BaVereinsBewerb: return LoadStr(Msg::TypVereinsBewerb);
    case BaRodelnMitPunkten: return LoadStr(Msg::TypRodelnMitPunkten);
    case BaRodelnOhnePunkte: return LoadStr(Msg::TypRodelnOhnePunkte);
    default: return LoadStr(Msg::TypUnbekannt);
    }
}

QString TitleCaption(const TTitleCompetition &passed, int discipline)
{
    const QString sep = QStringLiteral(" -- ");
    QString t = LoadStr(Msg::ProduktName) + LoadStr(Msg::ProduktSuffix) + sep;
    if (!passed.present)
        return t + LoadStr(Msg::KeinBewerbGeoeffnet);
    t += passed.geladen ? passed.bname : LoadStr(Msg::TitelNeu);
    t += QStringLiteral(" (") + LoadStr(passed.nennliste ? Msg::TitelNennliste : Msg::TitelBewerb)
        + QStringLiteral(", ") + TypText(passed.typ) + QStringLiteral(")");
    // A stored competition gives "name (kind, type) -- discipline"; a new one ends at the bracket.
    if (passed.geladen)
        t += sep + (inRange(discipline) ? passed.disziplinName[size_t(discipline)] : QString());
    return t;
}

namespace {

// The window's modes as a set, so that a rule names the modes it holds in.
using TModes = quint32;
// Bit n stands for mode n: Modes({1, 2, 7}) is 2 + 4 + 128 = 134. The modes listed must lie in
// 0..31, since a shift by 32 or more is undefined.
constexpr TModes Modes(std::initializer_list<int> modes)
{
    TModes set = 0;
    for (int m : modes)
        set |= TModes(1) << m;
    return set;
}
// The range is tested before the shift, so an unexpected mode belongs to no set instead of
// shifting by an invalid count.
bool InModes(int mode, TModes set) { return mode >= 0 && mode < 32 && ((set >> mode) & 1) != 0; }

// Commands enabled in some modes and nothing else.
struct TModeRule {
    TCmd cmd;
    TModes modes;
};
constexpr TModeRule kModeRules[] = {
    {TCmd::Neu1, Modes({0, 1})},
    {TCmd::Oeffnen1, Modes({0, 1})},
    {TCmd::KopierenNach, Modes({1})},
    {TCmd::SaveAs, Modes({1})},
    {TCmd::Importieren1, Modes({0, 1, 2})},
    {TCmd::Export1, Modes({1})},
    {TCmd::Schliessen1, Modes({1})},
    {TCmd::Adressliste1, Modes({1})},
    {TCmd::Bewerb2, Modes({1})},
    {TCmd::Vereinsliste1, Modes({0, 1})},
    {TCmd::Einstellungen1, Modes({0, 1})},
    {TCmd::DBRepair, Modes({0, 1})},
    {TCmd::TeilnehmernachIDNrdeaktivieren1, Modes({1})},
    {TCmd::AlleTeilnehmerOhneStartnummerDeaktivieren1, Modes({1})},
    {TCmd::AlleTeilnehmerAktivieren1, Modes({1})},
    {TCmd::Teilnehmer2, Modes({1})},
    {TCmd::DateiAnHotline1, Modes({1})},
};

// What a read-only competition refuses. Prints, exports, save-as and the program's own
// settings (the F-values among them) stay.
constexpr TCmd kAendernd[] = {
    TCmd::Nennliste4,
    TCmd::ausDatei1,
    TCmd::vonWebserver1,
    TCmd::DOSLindra1,
    TCmd::andereBewerbsdatei1,
    TCmd::Bewerb2,
    TCmd::Teilnehmer1,
    TCmd::KlassenGruppen1,
    TCmd::Kategorien1,
    TCmd::Mannschaften1,
    TCmd::Startnummern1,
    TCmd::manuelleVergabe1,
    TCmd::nachEingabereihenfolge1,
    TCmd::Automatisch1,
    TCmd::Loeschen1,
    TCmd::Sternchenfahrer1,
    TCmd::Listenkopf1,
    TCmd::Nenngeld1,
    TCmd::Zeiterfassung1,
    TCmd::Ausscheidung1,
    TCmd::ClassementEmpfang1,
    TCmd::Zeitenlschen1,
    TCmd::N1Durchgang1,
    TCmd::N2Durchgang1,
    TCmd::N3Durchgang1,
    TCmd::Sonderzeiterfassung1,
    TCmd::TeilnehmernachIDNrdeaktivieren1,
    TCmd::AlleTeilnehmerOhneStartnummerDeaktivieren1,
    TCmd::AlleTeilnehmerAktivieren1,
    TCmd::Teilnehmer2,
    TCmd::Disziplinbenennungen1,
};

// The participant list's orders, each offered while the competition keeps what it orders by.
struct TOrderRule {
    TCmd cmd;
    // A pointer to a bool member of the snapshot, so that a table row can name the switch it
    // reads; B.*r.kept then fetches that switch from the open competition.
    bool TTitleCompetition::*kept;
};
constexpr TOrderRule kOrderRules[] = {
    {TCmd::nachVereinen1, &TTitleCompetition::verein_aktiv},
    {TCmd::nachVerbandNation1, &TTitleCompetition::nation_aktiv},
    {TCmd::nachPunkten1, &TTitleCompetition::punktewertung},
    {TCmd::nachKlassen1, &TTitleCompetition::klassenwertung},
    {TCmd::nachStartgruppen1, &TTitleCompetition::klassenwertung},
};

// Tool buttons that take the state of their command.
struct TButtonRule {
    TCmd button, cmd;
};
constexpr TButtonRule kButtonRules[] = {
    {TCmd::btnEditBewerb, TCmd::Bewerb2},         {TCmd::btnTeilnehmer, TCmd::Teilnehmer1},
    {TCmd::btnGrpKlass, TCmd::KlassenGruppen1},   {TCmd::btnKateg, TCmd::Kategorien1},
    {TCmd::btnMannschaften, TCmd::Mannschaften1}, {TCmd::btnZeiterfassung, TCmd::Zeiterfassung1},
    {TCmd::btnAusscheidung, TCmd::Ausscheidung1}, {TCmd::btnUebersicht, TCmd::Uebersicht1},
};

// What the rules read, worked out once, and the state they write.
struct TRules {
    // Members are initialised in this declaration order: open needs B, and number needs open and
    // d. Moving one of them up would make it read others that are not set yet.
    const TTitleInput &in;
    TCommandState &s;
    const TTitleCompetition &B;
    int m;
    // Taken from the passed competition, unlike open, stored and notNew, which describe B. Without
    // a passed competition it is false, so !E alone does not prove that one is open.
    bool E;      // the passed competition is an entry list
    bool open;   // a competition is open
    bool stored; // ... and was stored before
    bool notNew;
    int d;
    QString number; // the open competition's number for the current discipline

    // d comes from the state and not from the input, so the discipline must be corrected before a
    // TRules is built.
    TRules(const TTitleInput &input, TCommandState &state)
        : in(input), s(state), B(input.bewerb), m(input.mode), E(input.passed.present && input.passed.nennliste),
          open(B.present), stored(B.present && B.geladen), notNew(B.present && !B.neu), d(state.currentDiscipline),
          number(open && inRange(d) ? B.bewerbsnummer[size_t(d)] : QString())
    { }

    void en(TCmd c, bool v) { s.enabled[size_t(c)] = v; }
    void vis(TCmd c, bool v) { s.visible[size_t(c)] = v; }
    bool isEn(TCmd c) const { return s.enabled[size_t(c)]; }
    bool isVis(TCmd c) const { return s.visible[size_t(c)]; }
    bool mIn(std::initializer_list<int> l) const { return InModes(m, Modes(l)); }

    void modeRules()
    {
        // Each listed command is written on every run, with false as well as true, so nothing of
        // an earlier mode remains in it.
        for (const TModeRule &r : kModeRules)
            en(r.cmd, InModes(m, r.modes));
    }

    void datei()
    {
        vis(TCmd::Nennliste4, open && !B.nennliste);
        // Reads back the visibility written just before; with the two swapped it would use the
        // previous run's value.
        en(TCmd::Nennliste4, isVis(TCmd::Nennliste4) && m == 1);
        en(TCmd::vonWebserver1, open && !IsFISArt(B.typ) && !number.isEmpty());
        vis(TCmd::eigenePunkteliste1, !in.austrian);
        vis(TCmd::DOSLindra1, open && (in.austrian ? IsVereinsart(B.typ) : B.typ == BaVereinsBewerb));
        en(TCmd::DOSLindra1, isVis(TCmd::DOSLindra1) && m == 1);
        vis(TCmd::andereBewerbsdatei1, m == 1);
        en(TCmd::andereBewerbsdatei1, isVis(TCmd::andereBewerbsdatei1));
        vis(TCmd::Nennliste3, open && B.nennliste);
        en(TCmd::Ergebnis1, open && !B.nennliste && B.typ <= BaVereinsBewerb);
        // Export1 was set by the mode rules, so this can hold in mode 1 only; ErgebnisFuerMasters1
        // then takes over the result.
        en(TCmd::ErgebnisanFIS1, isEn(TCmd::Export1) && open && !B.nennliste && IsFISArt(B.typ));
        en(TCmd::ErgebnisFuerMasters1, isEn(TCmd::ErgebnisanFIS1));
    }

    // The participant lists, which the other printing commands follow.
    void meldeliste()
    {
        en(TCmd::Meldeliste1, stored);
        en(TCmd::Bewerbslisten1, isEn(TCmd::Meldeliste1) && !E);
        // Meldeliste1 is on only for a stored competition, so B holds real switches here.
        // Otherwise the orders keep their previous flags.
        if (isEn(TCmd::Meldeliste1))
            for (const TOrderRule &r : kOrderRules)
                en(r.cmd, B.*r.kept);
        en(TCmd::nachMannschaft1, !E && notNew && B.mannschaftswertung);
    }

    void ausgabe()
    {
        vis(TCmd::QuotenlisteNachNation, open && IsFISArt(B.typ));
        vis(TCmd::Nennliste2, mIn({1, 2, 7}) && open && B.nennliste);
        en(TCmd::Online1, open && !IsFISArt(B.typ) && !number.isEmpty());
        // Nennliste2 must be set first: Online1 is shown only beside it, for an entry list in mode
        // 1, 2 or 7, and not when in.austrian is set.
        vis(TCmd::Online1, isVis(TCmd::Nennliste2) && !in.austrian);
        vis(TCmd::ErgebnislisteFuerJahrgang1, open && B.jahrgang_aktiv);
        en(TCmd::Uebersicht1, m != 0 && open);
        en(TCmd::GruppenKlassen1, m == 1 && open && B.klassenwertung);
        en(TCmd::GruppenMannschaften1, m == 1 && open && B.mannschaftswertung);
    }

    void ranglisten()
    {
        en(TCmd::Startliste1, mIn({1, 10}) && !E);
        en(TCmd::Rangliste1, isEn(TCmd::Startliste1));
        en(TCmd::Zwischenergebnisliste1, isEn(TCmd::Rangliste1));
        // Wider than Rangliste1, which needs mode 1 or 10: modes other than 0 and 2 qualify here,
        // for instance 7.
        en(TCmd::RanglisteFuerKlasse1, !E && !mIn({0, 2}) && open && B.klassenwertung);
        en(TCmd::Mannschaftswertung1, isEn(TCmd::Rangliste1) && open && B.mannschaftswertung);
        // Without a competition the count is 0. A combination needs at least two disciplines:
        // aktiv {1, 0, 1, 0, 0, 0} counts 2 and enables it.
        const auto active = open ? std::count(B.aktiv.begin(), B.aktiv.end(), true) : 0;
        en(TCmd::Kombinationswertung1, active >= 2);
    }

    // Confirmations, cards, labels and certificates print from the participant lists.
    void drucksachen()
    {
        // Bewerbslisten1 must already be set by meldeliste(); it stands for a stored competition
        // while the passed one is not an entry list.
        en(TCmd::Nenngeldbestaetigung1, m != 0 && isEn(TCmd::Bewerbslisten1));
        const bool printing = isEn(TCmd::Nenngeldbestaetigung1) && isEn(TCmd::Bewerbslisten1);
        for (TCmd c : {TCmd::Startkarten1, TCmd::Etiketten1, TCmd::Urkunden1})
            en(c, printing);
    }

    void bearbeiten()
    {
        en(TCmd::Disziplin1, mIn({1, 2}) && open);
        // While Disziplin1 is off, the items keep the flags and the tick they had when it was last
        // on.
        if (isEn(TCmd::Disziplin1)) {
            for (int i = 0; i < 6; ++i) {
                en(DisziplinItems[i], B.aktiv[size_t(i)]);
                s.checked[size_t(DisziplinItems[i])] = i == d;
            }
        }
        // F6 leaves every frame of the open competition for its participants; a dialog or an
        // import keeps it.
        en(TCmd::Teilnehmer1, m == 1 || (open && mIn({2, 8, 9, 10, 12, 13})));
        const bool masterData = !E && mIn({1, 2, 7}) && notNew;
        en(TCmd::KlassenGruppen1, masterData && B.klassenwertung);
        en(TCmd::Kategorien1, masterData && B.klassenwertung);
        en(TCmd::Mannschaften1, masterData && B.mannschaftswertung);
        en(TCmd::Startnummern1, m == 1 && !E);
        // Without an open competition the list-header dialog has nothing to edit.
        en(TCmd::Listenkopf1, !mIn({0, 2}) && open);
        en(TCmd::Nenngeld1, m != 0 && isEn(TCmd::Bewerbslisten1));
    }

    void zeiten()
    {
        en(TCmd::Zeiterfassung1, m == 1 && !E);
        en(TCmd::Ausscheidung1, isEn(TCmd::Zeiterfassung1) || m == 10);
        en(TCmd::ClassementEmpfang1, m == 1 && in.timeDeviceSet && !E);
        en(TCmd::Zeitenlschen1, m != 0 && isEn(TCmd::Bewerbslisten1));
        // Which runs have times is only known while the menu opens.
        if (in.runResultsKnown) {
            en(TCmd::N1Durchgang1, in.runHasResult[0]);
            en(TCmd::N2Durchgang1, in.runHasResult[1]);
            en(TCmd::N3Durchgang1, in.runHasResult[2]);
        }
        en(TCmd::Sonderzeiterfassung1, isEn(TCmd::Zeitenlschen1) && m == 1);
    }

    void optionenUndHilfe()
    {
        // Only the visibility is set here; the enabled flag comes from the mode rules, so both
        // must hold before the command can be used.
        vis(TCmd::TeilnehmernachIDNrdeaktivieren1, stored && IsFISArt(B.typ));
        vis(TCmd::HandbuchLesen1, in.manualPresent);
    }

    // Undone before the rules run again.
    void ohneNurLesen()
    {
        // Gives each locked command its flag from before the lock. Without this a second read-only
        // run would save the locked false as the rules' own value, and a command such as
        // ausDatei1, which no rule recomputes, would stay disabled for good.
        for (int i = 0; i < CmdCount; ++i)
            if (s.nurLesenGesperrt[size_t(i)])
                s.enabled[size_t(i)] = s.ohneSperre[size_t(i)];
        s.nurLesenGesperrt.fill(false);
    }

    void nurLesen()
    {
        if (!in.nurLesen || !open)
            return;
        for (TCmd c : kAendernd) {
            // Saved before en() clears it; the other order would record false for every command
            // and leave ohneNurLesen() nothing to restore.
            s.ohneSperre[size_t(c)] = isEn(c);
            s.nurLesenGesperrt[size_t(c)] = true;
            en(c, false);
        }
    }

    void toolButtons()
    {
        // Reads the flags after the lock, so btnEditBewerb goes off together with Bewerb2.
        for (const TButtonRule &r : kButtonRules)
            en(r.button, isEn(r.cmd));
        en(TCmd::btnStartliste, isEn(TCmd::Bewerbslisten1) && m != 13);
        en(TCmd::btnRangliste, isEn(TCmd::Bewerbslisten1) && m != 13);
        // The discipline buttons follow the passed competition, although the discipline menu items
        // follow B. For an unstored one they are all hidden and unticked.
        const bool passedStored = in.passed.present && in.passed.geladen;
        for (int i = 0; i < 6; ++i) {
            vis(DisziplinButtons[i], passedStored && in.passed.aktiv[size_t(i)]);
            s.checked[size_t(DisziplinButtons[i])] = passedStored && i == d;
        }
    }
};

} // namespace

TCommandState ComputeCommandState(const TTitleInput &in, const TCommandState &previous)
{
    TCommandState s = previous;
    // Must precede the caption, which names the discipline, and TRules, which reads it from s.
    s.currentDiscipline = CorrectedDiscipline(in);
    s.caption = TitleCaption(in.passed, s.currentDiscipline);
    if (in.passed.present && !in.alsoOpenOn.isEmpty())
        s.caption +=
            QStringLiteral(" -- ") + LoadStrFmt(Msg::TitelAuchGeoeffnet, {in.alsoOpenOn.join(QStringLiteral(", "))});
    if (in.nurLesen && in.bewerb.present)
        s.caption += QStringLiteral(" -- ") + LoadStr(Msg::TitelNurLesen);
    // Later steps read what the earlier ones enabled.
    TRules r(in, s);
    r.ohneNurLesen();
    r.modeRules();
    r.datei();
    r.meldeliste();
    r.ausgabe();
    r.ranglisten();
    r.drucksachen();
    r.bearbeiten();
    r.zeiten();
    r.optionenUndHilfe();
    r.nurLesen();
    r.toolButtons();
    return s;
}

// btnEditBewerb maps to Bewerb2 and gives true, btnUebersicht maps to Uebersicht1 and gives false.
// A button without a table row, like btnStartliste, is looked up itself and not found.
bool AendertBewerb(TCmd cmd)
{
    const auto aendernd = [](TCmd c) {
        return std::find(std::begin(kAendernd), std::end(kAendernd), c) != std::end(kAendernd);
    };
    // A tool button runs its menu command.
    for (const TButtonRule &r : kButtonRules)
        if (r.button == cmd)
            return aendernd(r.cmd);
    return aendernd(cmd);
}
