#include "core/MainTitle.h"

#include "core/BewerbUnit.h"
#include "core/Bewerbsart.h"
#include "core/ResourceStrings.h"

namespace {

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
    if (passed.geladen)
        t += sep + (inRange(discipline) ? passed.disziplinName[size_t(discipline)] : QString());
    return t;
}

TCommandState ComputeCommandState(const TTitleInput &in, const TCommandState &previous)
{
    TCommandState s = previous;
    auto en = [&s](TCmd c, bool v) { s.enabled[size_t(c)] = v; };
    auto vis = [&s](TCmd c, bool v) { s.visible[size_t(c)] = v; };
    auto isEn = [&s](TCmd c) { return s.enabled[size_t(c)]; };
    auto isVis = [&s](TCmd c) { return s.visible[size_t(c)]; };

    const int m = in.mode;
    const TTitleCompetition &B = in.bewerb;
    const bool E = in.passed.present && in.passed.nennliste;
    const bool open = B.present;
    const bool stored = B.present && B.geladen;
    const bool notNew = B.present && !B.neu;
    auto mIn = [m](std::initializer_list<int> l) {
        for (int v : l)
            if (v == m)
                return true;
        return false;
    };

    s.currentDiscipline = CorrectedDiscipline(in);
    const int d = s.currentDiscipline;
    const QString number = open && inRange(d) ? B.bewerbsnummer[size_t(d)] : QString();
    s.caption = TitleCaption(in.passed, d);

    // &Datei
    en(TCmd::Neu1, mIn({0, 1}));
    en(TCmd::Oeffnen1, mIn({0, 1}));
    en(TCmd::KopierenNach, m == 1);
    en(TCmd::SaveAs, m == 1);
    en(TCmd::Importieren1, mIn({0, 1, 2}));
    vis(TCmd::Nennliste4, open && !B.nennliste);
    en(TCmd::Nennliste4, isVis(TCmd::Nennliste4) && m == 1);
    en(TCmd::vonWebserver1, open && !IsFISArt(B.typ) && !number.isEmpty());
    vis(TCmd::eigenePunkteliste1, !in.austrian);
    vis(TCmd::DOSLindra1, open && (in.austrian ? IsVereinsart(B.typ) : B.typ == BaVereinsBewerb));
    en(TCmd::DOSLindra1, isVis(TCmd::DOSLindra1) && m == 1);
    vis(TCmd::andereBewerbsdatei1, m == 1);
    en(TCmd::andereBewerbsdatei1, isVis(TCmd::andereBewerbsdatei1));
    en(TCmd::Export1, m == 1);
    vis(TCmd::Nennliste3, open && B.nennliste);
    en(TCmd::Ergebnis1, open && !B.nennliste && B.typ <= BaVereinsBewerb);
    en(TCmd::ErgebnisanFIS1, isEn(TCmd::Export1) && open && !B.nennliste && IsFISArt(B.typ));
    en(TCmd::ErgebnisFuerMasters1, isEn(TCmd::ErgebnisanFIS1));
    en(TCmd::Schliessen1, m == 1);

    // &Ausgabe, first the items that others depend on
    en(TCmd::Meldeliste1, stored);
    en(TCmd::Bewerbslisten1, isEn(TCmd::Meldeliste1) && !E);
    if (isEn(TCmd::Meldeliste1)) {
        en(TCmd::nachVereinen1, B.verein_aktiv);
        en(TCmd::nachVerbandNation1, B.nation_aktiv);
        en(TCmd::nachPunkten1, B.punktewertung);
        en(TCmd::nachKlassen1, B.klassenwertung);
        en(TCmd::nachStartgruppen1, B.klassenwertung);
    }
    en(TCmd::nachMannschaft1, !E && notNew && B.mannschaftswertung);
    vis(TCmd::QuotenlisteNachNation, open && IsFISArt(B.typ));
    vis(TCmd::Nennliste2, mIn({1, 2, 7}) && open && B.nennliste);
    en(TCmd::Online1, open && !IsFISArt(B.typ) && !number.isEmpty());
    vis(TCmd::Online1, isVis(TCmd::Nennliste2) && !in.austrian);
    en(TCmd::Adressliste1, m == 1);
    en(TCmd::Startliste1, mIn({1, 10}) && !E);
    en(TCmd::Rangliste1, isEn(TCmd::Startliste1));
    en(TCmd::Zwischenergebnisliste1, isEn(TCmd::Rangliste1));
    en(TCmd::RanglisteFuerKlasse1, !E && !mIn({0, 2}) && open && B.klassenwertung);
    vis(TCmd::ErgebnislisteFuerJahrgang1, open && B.jahrgang_aktiv);
    en(TCmd::Mannschaftswertung1, isEn(TCmd::Rangliste1) && open && B.mannschaftswertung);
    int active = 0;
    for (bool a : B.aktiv)
        active += open && a ? 1 : 0;
    en(TCmd::Kombinationswertung1, active >= 2);
    en(TCmd::Nenngeldbestaetigung1, m != 0 && isEn(TCmd::Bewerbslisten1));
    const bool printing = isEn(TCmd::Nenngeldbestaetigung1) && isEn(TCmd::Bewerbslisten1);
    en(TCmd::Startkarten1, printing);
    en(TCmd::Etiketten1, printing);
    en(TCmd::Urkunden1, printing);
    en(TCmd::Uebersicht1, m != 0 && open);
    en(TCmd::GruppenKlassen1, m == 1 && open && B.klassenwertung);
    en(TCmd::GruppenMannschaften1, m == 1 && open && B.mannschaftswertung);

    // &Bearbeiten
    en(TCmd::Bewerb2, m == 1);
    en(TCmd::Disziplin1, mIn({1, 2}) && open);
    if (isEn(TCmd::Disziplin1)) {
        for (int i = 0; i < 6; ++i) {
            en(DisziplinItems[i], B.aktiv[size_t(i)]);
            s.checked[size_t(DisziplinItems[i])] = i == d;
        }
    }
    // F6 leaves every frame of the open competition for its participants; a dialog or an import
    // keeps it.
    en(TCmd::Teilnehmer1, m == 1 || (open && mIn({2, 8, 9, 10, 12, 13})));
    const bool masterData = !E && mIn({1, 2, 7}) && notNew;
    en(TCmd::KlassenGruppen1, masterData && B.klassenwertung);
    en(TCmd::Kategorien1, masterData && B.klassenwertung);
    en(TCmd::Mannschaften1, masterData && B.mannschaftswertung);
    en(TCmd::Startnummern1, m == 1 && !E);
    // Without an open competition the list-header dialog has nothing to edit.
    en(TCmd::Listenkopf1, !mIn({0, 2}) && open);
    en(TCmd::Nenngeld1, m != 0 && isEn(TCmd::Bewerbslisten1));
    en(TCmd::Vereinsliste1, mIn({0, 1}));

    // &Zeiten
    en(TCmd::Zeiterfassung1, m == 1 && !E);
    en(TCmd::Ausscheidung1, isEn(TCmd::Zeiterfassung1) || m == 10);
    en(TCmd::ClassementEmpfang1, m == 1 && in.timeDeviceSet && !E);
    en(TCmd::Zeitenlschen1, m != 0 && isEn(TCmd::Bewerbslisten1));
    if (in.runResultsKnown) {
        en(TCmd::N1Durchgang1, in.runHasResult[0]);
        en(TCmd::N2Durchgang1, in.runHasResult[1]);
        en(TCmd::N3Durchgang1, in.runHasResult[2]);
    }
    en(TCmd::Sonderzeiterfassung1, isEn(TCmd::Zeitenlschen1) && m == 1);

    // &Optionen
    en(TCmd::Einstellungen1, mIn({0, 1}));
    en(TCmd::DBRepair, mIn({0, 1}));
    en(TCmd::TeilnehmernachIDNrdeaktivieren1, m == 1);
    vis(TCmd::TeilnehmernachIDNrdeaktivieren1, stored && IsFISArt(B.typ));
    en(TCmd::AlleTeilnehmerOhneStartnummerDeaktivieren1, m == 1);
    en(TCmd::AlleTeilnehmerAktivieren1, m == 1);
    en(TCmd::Teilnehmer2, m == 1);
    en(TCmd::DateiAnHotline1, m == 1);

    // &?
    vis(TCmd::HandbuchLesen1, in.manualPresent);

    // Tool buttons take the state of their commands.
    en(TCmd::btnEditBewerb, isEn(TCmd::Bewerb2));
    en(TCmd::btnTeilnehmer, isEn(TCmd::Teilnehmer1));
    en(TCmd::btnGrpKlass, isEn(TCmd::KlassenGruppen1));
    en(TCmd::btnKateg, isEn(TCmd::Kategorien1));
    en(TCmd::btnMannschaften, isEn(TCmd::Mannschaften1));
    en(TCmd::btnZeiterfassung, isEn(TCmd::Zeiterfassung1));
    en(TCmd::btnAusscheidung, isEn(TCmd::Ausscheidung1));
    en(TCmd::btnUebersicht, isEn(TCmd::Uebersicht1));
    en(TCmd::btnStartliste, isEn(TCmd::Bewerbslisten1) && m != 13);
    en(TCmd::btnRangliste, isEn(TCmd::Bewerbslisten1) && m != 13);

    const bool passedStored = in.passed.present && in.passed.geladen;
    for (int i = 0; i < 6; ++i) {
        vis(DisziplinButtons[i], passedStored && in.passed.aktiv[size_t(i)]);
        s.checked[size_t(DisziplinButtons[i])] = passedStored && i == d;
    }
    return s;
}
