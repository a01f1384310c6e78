/*
 * Checks the rules that turn the state of the main window into its caption and into the enabled,
 * visible and checked flags of its commands. A test fills a TTitleInput with a mode, the
 * competition passed to the frame, the open competition and some switches, and ComputeCommandState
 * derives a new TCommandState from it and from the previous one. Most cases start from the initial
 * state through run; the tests about kept values feed one result into the next call, so there the
 * order of the calls matters. Fixtures and commands go by name, and an unknown name aborts the
 * program.
 */
#include "core/BewerbUnit.h"
#include "core/MainTitle.h"

#include <QTest>

namespace {

// A competition as the rules see it, built from a real record.
TTitleCompetition comp(const QString &kind)
{
    // The default-constructed value stands for "no competition"; From is not involved.
    if (kind == QLatin1String("none"))
        return {};
    bool nennliste = false;
    quint8 typ = 2;
    bool stored = true;
    // Nothing to change here: the defaults above, a stored competition of type 2 that is no entry
    // list, are this fixture.
    if (kind == QLatin1String("rkb")) {
    } else if (kind == QLatin1String("rkbNennliste")) {
        nennliste = true;
    } else if (kind == QLatin1String("rkb3Nennliste")) {
        nennliste = true;
        typ = 3;
    } else if (kind == QLatin1String("fis")) {
        typ = 0;
    } else if (kind == QLatin1String("club")) {
        typ = 8;
    } else if (kind == QLatin1String("clubNew")) {
        typ = 8;
        stored = false;
    } else if (kind == QLatin1String("rodeln")) {
        typ = 10;
    } else {
        // A misspelt kind in a data row ends the program at once, so it cannot pass as some other
        // competition.
        qFatal("unknown fixture %s", qPrintable(kind));
    }
    TBewerb b(nennliste, typ);
    // geladen and neu are kept opposite: a competition is either stored or new, and only clubNew
    // is new.
    b.geladen = stored;
    b.neu = !stored;
    b.bname = QStringLiteral("Winterlauf");
    b.mannschaftswertung = typ == 2;
    // Every fixture but "none" has just disciplines 2 and 3 active. The tests rely on it: index 2
    // reads Riesenslalom, index 3 Slalom, and the other four buttons are expected to be hidden.
    b.disziplin[2].aktiv = true;
    b.disziplin[3].aktiv = true;
    b.disziplin[2].listenkopf[LkDisziplinName] = QStringLiteral("Riesenslalom");
    b.disziplin[3].listenkopf[LkDisziplinName] = QStringLiteral("Slalom");
    return TTitleCompetition::From(&b);
}

// One refresh from the initial state. Tests that depend on what an earlier refresh left behind
// call ComputeCommandState themselves and pass that state in.
TCommandState run(const TTitleInput &in) { return ComputeCommandState(in, TCommandState::Initial()); }

// CmdByName answers an unknown name with Count_, which is no command and must not be used as an
// index into the flags. Stopping here also exposes typing errors in the long name lists of the
// data rows.
TCmd cmd(const QString &name)
{
    const TCmd c = CmdByName(name);
    if (c == TCmd::Count_)
        qFatal("unknown command %s", qPrintable(name));
    return c;
}

// Collects every deviation instead of stopping at the first, so one failing row shows all the
// commands that are wrong. The flag visible selects which property is compared; an empty list
// checks nothing.
QStringList mismatches(const TCommandState &s, const QStringList &on, const QStringList &off, bool visible)
{
    QStringList bad;
    for (const QString &n : on)
        if (!(visible ? s.isVisible(cmd(n)) : s.isEnabled(cmd(n))))
            bad << n + QStringLiteral(" should be on");
    for (const QString &n : off)
        if (visible ? s.isVisible(cmd(n)) : s.isEnabled(cmd(n)))
            bad << n + QStringLiteral(" should be off");
    return bad;
}

} // namespace

class TestMainTitle : public QObject {
    Q_OBJECT
private slots:
    void caption_data();
    void caption();
    void captionNamesTheOtherPCs_data();
    void captionNamesTheOtherPCs();
    void commandState_data();
    void commandState();
    void disciplineCorrection_data();
    void disciplineCorrection();
    void disciplineButtonsFollowThePassedCompetition();
    void rulesThatKeepTheirPreviousValue();
    void deleteTimesItemsFromRunResults();
    void readOnlyCompetitionTakesTheChangingCommandsForItsTime();
    void namesRoundTrip();
};

void TestMainTitle::caption_data()
{
    QTest::addColumn<QString>("kind");
    // -1 keeps the type the fixture brings; any value from 0 up replaces it.
    QTest::addColumn<int>("typ");
    QTest::addColumn<int>("discipline");
    QTest::addColumn<QString>("caption");

    QTest::newRow("none") << "none" << -1 << 0 << "Torvana -- (kein Bewerb/Nennliste geöffnet)";
    // A new competition shows "Neu" in place of its name, and no discipline follows although index
    // 3 is active in the fixture.
    QTest::newRow("new club competition") << "clubNew" << -1 << 3 << "Torvana -- Neu (Bewerb, Vereins-Bewerb)";
    QTest::newRow("stored entry list, Slalom")
        << "rkbNennliste" << -1 << 3 << "Torvana -- Winterlauf (Nennliste, RKB Allgemein, mit Punkten) -- Slalom";
    QTest::newRow("FIS ladies") << "fis" << -1 << 2 << "Torvana -- Winterlauf (Bewerb, FIS Damen) -- Riesenslalom";
    // The question marks are escaped because two of them followed by a closing parenthesis form a
    // trigraph, which a compiler that honours trigraphs would turn into a square bracket.
    QTest::newRow("type 9") << "rkb" << 9 << 2 << "Torvana -- Winterlauf (Bewerb, \?\?\?) -- Riesenslalom";
    QTest::newRow("type 11") << "rkb" << 11 << 2
                             << "Torvana -- Winterlauf (Bewerb, Rodeln, ohne Punkte) -- Riesenslalom";
    // Same record as in the row below, where type 2 reads "mit Punkten"; with only the type
    // changed to 7 the caption must say "ohne Punkte".
    QTest::newRow("type 7") << "rkb" << 7 << 3
                            << "Torvana -- Winterlauf (Bewerb, RKB Bester Durchgang, ohne Punkte) -- Slalom";
    // Index 9 lies beyond the six disciplines: the name comes out empty, but the separator before
    // it stays.
    QTest::newRow("discipline out of range")
        << "rkb" << -1 << 9 << "Torvana -- Winterlauf (Bewerb, RKB Allgemein, mit Punkten) -- ";
}

void TestMainTitle::caption()
{
    QFETCH(QString, kind);
    QFETCH(int, typ);
    QFETCH(int, discipline);
    QFETCH(QString, caption);
    TTitleCompetition c = comp(kind);
    // The type is replaced after From has run, so the other fields keep the values they got from
    // the fixture's own type. That allows types for which there is no fixture.
    if (typ >= 0)
        c.typ = typ;
    QCOMPARE(TitleCaption(c, discipline), caption);
}

// The other PCs that have the file open follow the caption; with no competition shown, none.
void TestMainTitle::captionNamesTheOtherPCs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("hosts");
    QTest::addColumn<QString>("caption");
    const QString shown = "Torvana -- Winterlauf (Bewerb, RKB Allgemein, mit Punkten) -- Slalom";
    QTest::newRow("alone") << "rkb" << QStringList() << shown;
    QTest::newRow("one other PC") << "rkb" << QStringList{"zeitnehmung"} << shown + " -- auch geöffnet auf zeitnehmung";
    QTest::newRow("two other PCs") << "rkb" << QStringList{"zeitnehmung", "buero-2"}
                                   << shown + " -- auch geöffnet auf zeitnehmung, buero-2";
    // The host name is given here too, and the row makes sure that it is left out when nothing is
    // open.
    QTest::newRow("no competition") << "none" << QStringList{"zeitnehmung"}
                                    << "Torvana -- (kein Bewerb/Nennliste geöffnet)";
}

void TestMainTitle::captionNamesTheOtherPCs()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, hosts);
    QFETCH(QString, caption);
    TTitleInput in;
    in.mode = 1;
    in.passed = in.bewerb = comp(kind);
    in.currentDiscipline = 3;
    in.alsoOpenOn = hosts;
    // Goes through the whole refresh and not through TitleCaption, because the host names are part
    // of TTitleInput and TitleCaption is not given them in the caption test.
    QCOMPARE(run(in).caption, caption);
}

// Each row is one situation: mode, the two competitions, the flags, and four lists of command
// names. The lists name only the commands that matter for the row; a command in none of them is
// not checked. Enabled and visible are separate properties, so a command can be visible and yet
// disabled, as Online1 is in one of the entry list rows.
void TestMainTitle::commandState_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("passed");
    QTest::addColumn<QString>("bewerb");
    QTest::addColumn<QString>("flags"); // a: Austrian, t: timing device set, h: manual present
    QTest::addColumn<QStringList>("enabledOn");
    QTest::addColumn<QStringList>("enabledOff");
    QTest::addColumn<QStringList>("visibleOn");
    QTest::addColumn<QStringList>("visibleOff");

    // With nothing open, what remains is creating, opening, importing and the commands that need
    // no competition. HandbuchLesen1 is hidden because the flag h is missing; the next row sets it
    // and expects the item to be visible.
    QTest::newRow("0 no competition") << 0 << "none"
                                      << "none"
                                      << "" << QStringList{"Neu1",          "Oeffnen1",       "Importieren1",
                                                           "Vereinsliste1", "Einstellungen1", "DBRepair",
                                                           "Beenden1",      "Punktetabelle1", "Info1"}
                                      << QStringList{"KopierenNach",
                                                     "SaveAs",
                                                     "Export1",
                                                     "Schliessen1",
                                                     "Bewerb2",
                                                     "Disziplin1",
                                                     "Teilnehmer1",
                                                     "KlassenGruppen1",
                                                     "Mannschaften1",
                                                     "Startnummern1",
                                                     "Listenkopf1",
                                                     "Nenngeld1",
                                                     "Zeiterfassung1",
                                                     "Ausscheidung1",
                                                     "ClassementEmpfang1",
                                                     "Zeitenlschen1",
                                                     "Sonderzeiterfassung1",
                                                     "Meldeliste1",
                                                     "Bewerbslisten1",
                                                     "Startliste1",
                                                     "Rangliste1",
                                                     "Uebersicht1",
                                                     "btnStartliste",
                                                     "btnEditBewerb",
                                                     "btnTeilnehmer",
                                                     "DateiAnHotline1",
                                                     "Teilnehmer2",
                                                     "Kombinationswertung1"}
                                      << QStringList{"eigenePunkteliste1"}
                                      << QStringList{"Nennliste4", "DOSLindra1",    "andereBewerbsdatei1",
                                                     "Nennliste2", "Nennliste3",    "HandbuchLesen1",
                                                     "btnDH",      "btnGS",         "TeilnehmernachIDNrdeaktivieren1",
                                                     "FIS1",       "SchuelerOESV1", "VereinsBewerb2"};

    // The reference row for mode 1, which several later rows vary. Slalom1 and Riesenslalom1 are
    // on and Abfahrt1 and SuperG1 off because the fixture has only disciplines 2 and 3 active.
    // ClassementEmpfang1 is off for want of a timing device.
    QTest::newRow("1 association competition")
        << 1 << "rkb"
        << "rkb"
        << "h"
        << QStringList{"Neu1",
                       "KopierenNach",
                       "SaveAs",
                       "Export1",
                       "Schliessen1",
                       "Bewerb2",
                       "Disziplin1",
                       "Teilnehmer1",
                       "KlassenGruppen1",
                       "Kategorien1",
                       "Mannschaften1",
                       "Startnummern1",
                       "Listenkopf1",
                       "Nenngeld1",
                       "Zeiterfassung1",
                       "Ausscheidung1",
                       "Zeitenlschen1",
                       "Sonderzeiterfassung1",
                       "Meldeliste1",
                       "Bewerbslisten1",
                       "Startliste1",
                       "Rangliste1",
                       "Zwischenergebnisliste1",
                       "Mannschaftswertung1",
                       "Kombinationswertung1",
                       "Nenngeldbestaetigung1",
                       "Urkunden1",
                       "Uebersicht1",
                       "GruppenKlassen1",
                       "GruppenMannschaften1",
                       "nachMannschaft1",
                       "btnStartliste",
                       "btnGrpKlass",
                       "Ergebnis1",
                       "Nennliste4",
                       "vonWebserver1",
                       "Slalom1",
                       "Riesenslalom1"}
        << QStringList{"ErgebnisanFIS1", "ClassementEmpfang1", "DOSLindra1", "Abfahrt1", "SuperG1"}
        << QStringList{"Nennliste4", "andereBewerbsdatei1",       "HandbuchLesen1", "btnGS",
                       "btnSL",      "ErgebnislisteFuerJahrgang1"}
        << QStringList{"Nennliste2",
                       "Nennliste3",
                       "DOSLindra1",
                       "QuotenlisteNachNation",
                       "TeilnehmernachIDNrdeaktivieren1",
                       "btnDH",
                       "btnNB",
                       "RanglisteFuerKlasse1"};

    // The same competition with t set: ClassementEmpfang1 changes from off to on.
    QTest::newRow("1 with a timing device")
        << 1 << "rkb"
        << "rkb"
        << "t" << QStringList{"ClassementEmpfang1"} << QStringList{} << QStringList{} << QStringList{};

    // The flag t is set here as well, yet ClassementEmpfang1 has to stay off: an entry list takes
    // no part in timing, whatever device is configured. The same holds for start numbers, start
    // list and ranking, while the participants and the entry reports remain.
    QTest::newRow("1 entry list")
        << 1 << "rkbNennliste"
        << "rkbNennliste"
        << "t" << QStringList{"Meldeliste1", "Listenkopf1", "Teilnehmer1", "Export1", "Online1", "Uebersicht1"}
        << QStringList{"Zeiterfassung1",  "Ausscheidung1",        "ClassementEmpfang1", "Startnummern1",
                       "Startliste1",     "Rangliste1",           "Bewerbslisten1",     "Nenngeld1",
                       "Zeitenlschen1",   "Sonderzeiterfassung1", "KlassenGruppen1",    "Mannschaften1",
                       "nachMannschaft1", "btnStartliste",        "Ergebnis1",          "Nenngeldbestaetigung1"}
        << QStringList{"Nennliste2", "Nennliste3", "Online1"} << QStringList{"Nennliste4", "DOSLindra1"};

    // Type 3 instead of 2: Online1 is still visible but no longer enabled.
    QTest::newRow("1 entry list without a number")
        << 1 << "rkb3Nennliste"
        << "rkb3Nennliste"
        << "" << QStringList{} << QStringList{"Online1"} << QStringList{"Online1"} << QStringList{};

    // Only the flag a differs from the entry list above apart from t, and it hides Online1
    // altogether, where type 3 merely disabled it.
    QTest::newRow("1 entry list, Austrian") << 1 << "rkbNennliste"
                                            << "rkbNennliste"
                                            << "a" << QStringList{} << QStringList{} << QStringList{"Nennliste2"}
                                            << QStringList{"Online1", "eigenePunkteliste1"};

    // Groups, classes and teams are off for this type, while the FIS result and the item for
    // deactivating by ID number come on. That last item is hidden in the association row, so it is
    // checked for both properties.
    QTest::newRow("1 FIS competition")
        << 1 << "fis"
        << "fis"
        << "" << QStringList{"ErgebnisanFIS1", "ErgebnisFuerMasters1", "Ergebnis1", "TeilnehmernachIDNrdeaktivieren1"}
        << QStringList{"KlassenGruppen1", "Kategorien1", "Mannschaften1", "GruppenKlassen1", "nachKlassen1"}
        << QStringList{"QuotenlisteNachNation", "TeilnehmernachIDNrdeaktivieren1"} << QStringList{};

    // DOSLindra1 is available here without the flag a; the two toboggan rows below need that flag
    // to get it.
    QTest::newRow("1 club competition") << 1 << "club"
                                        << "club"
                                        << "" << QStringList{"DOSLindra1", "Ergebnis1"}
                                        << QStringList{"ErgebnisanFIS1", "nachPunkten1", "nachVereinen1"}
                                        << QStringList{"DOSLindra1"} << QStringList{};
    QTest::newRow("1 toboggan") << 1 << "rodeln"
                                << "rodeln"
                                << "" << QStringList{} << QStringList{"DOSLindra1", "Ergebnis1"} << QStringList{}
                                << QStringList{"DOSLindra1"};
    // Differs from the row above in the flag a alone, which must switch DOSLindra1 on in both
    // properties.
    QTest::newRow("1 toboggan, Austrian")
        << 1 << "rodeln"
        << "rodeln"
        << "a" << QStringList{"DOSLindra1"} << QStringList{} << QStringList{"DOSLindra1"} << QStringList{};

    // The one row in which passed and bewerb differ: the frame edits a new competition while none
    // is open. The commands that need an open competition are off, and so are Neu1 and Oeffnen1.
    // The discipline buttons are hidden although the new record has active disciplines.
    QTest::newRow("2 new competition, none open")
        << 2 << "clubNew"
        << "none"
        << "" << QStringList{"Importieren1", "Punktetabelle1"}
        << QStringList{"Neu1",        "Oeffnen1",    "Listenkopf1",    "Disziplin1",
                       "Teilnehmer1", "Uebersicht1", "Einstellungen1", "Vereinsliste1"}
        << QStringList{} << QStringList{"btnDH", "btnSL", "Nennliste2"};

    // Same mode as above, but the competition is stored and open. Disziplin1, Teilnehmer1 and
    // Uebersicht1 turn on and btnSL becomes visible, so the mode alone does not decide these;
    // Listenkopf1 stays off in both rows.
    QTest::newRow("2 parameters of the open competition")
        << 2 << "rkb"
        << "rkb"
        << "" << QStringList{"Disziplin1",  "KlassenGruppen1", "Mannschaften1", "Importieren1",
                             "Uebersicht1", "Zeitenlschen1",   "Teilnehmer1",   "btnTeilnehmer"}
        << QStringList{"Listenkopf1", "Startliste1", "Sonderzeiterfassung1"} << QStringList{"btnSL"} << QStringList{};

    // A button and its menu item can part here: btnStartliste and btnRangliste are on while
    // Startliste1 and Rangliste1 are off. A change that derives one from the other in every mode
    // would break this row.
    QTest::newRow("7 participants") << 7 << "rkb"
                                    << "rkb"
                                    << ""
                                    << QStringList{"btnStartliste", "btnRangliste", "KlassenGruppen1", "Kategorien1",
                                                   "Mannschaften1", "Listenkopf1",  "Uebersicht1",     "Nenngeld1"}
                                    << QStringList{"Startliste1",          "Rangliste1",
                                                   "Teilnehmer1",          "Bewerb2",
                                                   "Disziplin1",           "Importieren1",
                                                   "Sonderzeiterfassung1", "GruppenKlassen1"}
                                    << QStringList{"Nennliste4"} << QStringList{"andereBewerbsdatei1"};

    // The command for time capture itself is off together with its button, while start list and
    // ranking stay within reach, unlike in mode 7.
    QTest::newRow("10 time capture") << 10 << "rkb"
                                     << "rkb"
                                     << "" << QStringList{"Ausscheidung1", "btnAusscheidung",     "Startliste1",
                                                          "Rangliste1",    "Mannschaftswertung1", "btnStartliste",
                                                          "Teilnehmer1"}
                                     << QStringList{"Zeiterfassung1", "btnZeiterfassung", "KlassenGruppen1",
                                                    "Sonderzeiterfassung1"}
                                     << QStringList{} << QStringList{};

    // Stricter than mode 10: start list, ranking and Ausscheidung1 are off too, and deleting times
    // remains possible.
    QTest::newRow("13 special timing") << 13 << "rkb"
                                       << "rkb"
                                       << "" << QStringList{"Zeitenlschen1", "Teilnehmer1"}
                                       << QStringList{"btnStartliste", "btnRangliste", "Startliste1", "Ausscheidung1",
                                                      "Sonderzeiterfassung1"}
                                       << QStringList{} << QStringList{};

    // Without a competition even the commands for header, overview and fees have nothing to work
    // on.
    QTest::newRow("12 name list without competition")
        << 12 << "none"
        << "none"
        << "" << QStringList{} << QStringList{"Listenkopf1", "Uebersicht1", "Nenngeld1", "Teilnehmer1"} << QStringList{}
        << QStringList{};
    // F6 leaves the draw for the participants; the other commands wait for the frame's close.
    QTest::newRow("9 automatic draw") << 9 << "fis"
                                      << "fis"
                                      << "" << QStringList{"Teilnehmer1", "btnTeilnehmer"}
                                      << QStringList{"Startnummern1", "Bewerb2", "Zeiterfassung1"} << QStringList{}
                                      << QStringList{};
    QTest::newRow("3 import without competition")
        << 3 << "none"
        << "none"
        << "" << QStringList{} << QStringList{"Listenkopf1", "Importieren1", "Neu1"} << QStringList{} << QStringList{};
    // An open competition gives Listenkopf1 back, which the row above expects to be off; a second
    // import cannot be started in either case.
    QTest::newRow("3 import with competition")
        << 3 << "rkb"
        << "rkb"
        << "" << QStringList{"Listenkopf1"} << QStringList{"Importieren1", "Teilnehmer1"} << QStringList{}
        << QStringList{};
}

void TestMainTitle::commandState()
{
    QFETCH(int, mode);
    QFETCH(QString, passed);
    QFETCH(QString, bewerb);
    QFETCH(QString, flags);
    QFETCH(QStringList, enabledOn);
    QFETCH(QStringList, enabledOff);
    QFETCH(QStringList, visibleOn);
    QFETCH(QStringList, visibleOff);

    TTitleInput in;
    in.mode = mode;
    in.passed = comp(passed);
    in.bewerb = comp(bewerb);
    // Discipline 3 is active in every fixture except "none", so no correction of the discipline
    // interferes with the rows.
    in.currentDiscipline = 3;
    in.austrian = flags.contains(QLatin1Char('a'));
    in.timeDeviceSet = flags.contains(QLatin1Char('t'));
    in.manualPresent = flags.contains(QLatin1Char('h'));
    const TCommandState s = run(in);

    // The member call binds tighter than the plus, so only the messages of the visibility check
    // are reworded: "btnDH should be off" becomes "btnDH visible should be off". Without that the
    // two kinds could not be told apart in the joined text.
    const QStringList bad = mismatches(s, enabledOn, enabledOff, false)
        + mismatches(s, visibleOn, visibleOff, true)
              .replaceInStrings(QStringLiteral(" should"), QStringLiteral(" visible should"));
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join(QStringLiteral(", "))));
}

// The string active is read by position, so "001010" means that disciplines 2 and 4 are active.
// The current discipline is replaced only if it is not active, and then by the lowest active one.
void TestMainTitle::disciplineCorrection_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("active"); // one character per discipline
    QTest::addColumn<bool>("passedStored");
    QTest::addColumn<bool>("bewerbOpen");
    QTest::addColumn<int>("expected");

    QTest::newRow("inactive 3 with 2 and 4") << 3 << "001010" << true << true << 2;
    QTest::newRow("active stays") << 4 << "001010" << true << true << 4;
    // An index outside 0 to 5 counts as inactive: 7 with "000011" gives 4, and -1 in the next row
    // gives 0.
    QTest::newRow("out of range") << 7 << "000011" << true << true << 4;
    QTest::newRow("negative") << -1 << "100000" << true << true << 0;
    // With no active discipline there is nothing to change to, so 3 stays even though it is
    // inactive.
    QTest::newRow("none active") << 3 << "000000" << true << true << 3;
    // This row and the next use the pattern that gave 2 in the first row. Here 3 must stay, since
    // the correction needs both a stored passed competition and an open one.
    QTest::newRow("passed not stored") << 3 << "001010" << false << true << 3;
    QTest::newRow("no Bewerb") << 3 << "001010" << true << false << 3;
}

void TestMainTitle::disciplineCorrection()
{
    QFETCH(int, current);
    QFETCH(QString, active);
    QFETCH(bool, passedStored);
    QFETCH(bool, bewerbOpen);
    QFETCH(int, expected);

    TTitleInput in;
    in.mode = 1;
    in.currentDiscipline = current;
    TTitleCompetition c = comp(QStringLiteral("rkb"));
    // Overwrites all six flags of the fixture, so each string needs at least six characters.
    for (int i = 0; i < 6; ++i)
        c.aktiv[size_t(i)] = active.at(i) == QLatin1Char('1');
    in.passed = c;
    // Cleared on the copy only: in.bewerb below is filled from c, which is still stored, so the
    // row tests this one condition alone.
    in.passed.geladen = passedStored;
    if (bewerbOpen)
        in.bewerb = c;
    QCOMPARE(CorrectedDiscipline(in), expected);
    // The refresh has to store the same result that the function gives on its own, or caption and
    // buttons could show different disciplines.
    QCOMPARE(run(in).currentDiscipline, expected);
}

void TestMainTitle::disciplineButtonsFollowThePassedCompetition()
{
    TTitleInput in;
    in.mode = 1;
    in.passed = in.bewerb = comp(QStringLiteral("rkb"));
    in.currentDiscipline = 3;
    TCommandState s = run(in);
    for (int i = 0; i < 6; ++i) {
        // Buttons and menu items are arrays in the order of the disciplines, so i serves for both.
        // Two buttons are visible, 2 and 3, but only the current one, 3, is checked.
        QCOMPARE(s.isVisible(DisziplinButtons[i]), i == 2 || i == 3);
        QCOMPARE(s.isChecked(DisziplinButtons[i]), i == 3);
        QCOMPARE(s.isChecked(DisziplinItems[i]), i == 3);
        QCOMPARE(s.isEnabled(DisziplinItems[i]), i == 2 || i == 3);
    }
    QVERIFY(s.caption.endsWith(QLatin1String(" -- Slalom")));

    // A new competition in the parameters frame hides all six.
    in.mode = 2;
    in.passed = comp(QStringLiteral("clubNew"));
    // Starts from s, in which two buttons are visible and one is checked, so the call has to take
    // these flags back actively. in.bewerb is still the old competition; the buttons must go by
    // in.passed.
    s = ComputeCommandState(in, s);
    for (TCmd b : DisziplinButtons) {
        QVERIFY(!s.isVisible(b));
        QVERIFY(!s.isChecked(b));
    }
}

// Some rules run only under a condition and otherwise leave what the previous state held. That is
// why ComputeCommandState takes a previous state, and why these steps pass on chosen states
// instead of calling run each time.
void TestMainTitle::rulesThatKeepTheirPreviousValue()
{
    TTitleInput in;
    in.mode = 1;
    in.passed = in.bewerb = comp(QStringLiteral("rkb"));
    in.currentDiscipline = 2;
    const TCommandState inMode1 = run(in);
    QVERIFY(inMode1.isChecked(TCmd::Riesenslalom1));

    // In mode 7 the discipline menu is disabled: its items keep marks and states.
    in.mode = 7;
    in.currentDiscipline = 3;
    // The current discipline is now 3, but the menu marks were set for 2 in mode 1. The marks must
    // still show 2 afterwards, whereas the button changes to 3.
    const TCommandState inMode7 = ComputeCommandState(in, inMode1);
    QVERIFY(!inMode7.isEnabled(TCmd::Disziplin1));
    QVERIFY(inMode7.isChecked(TCmd::Riesenslalom1));
    QVERIFY(!inMode7.isChecked(TCmd::Slalom1));
    QVERIFY(inMode7.isChecked(TCmd::btnSL)); // the buttons follow at once

    // The list-order items follow the switches only while the participant list is enabled.
    QCOMPARE(inMode1.isEnabled(TCmd::nachPunkten1), in.bewerb.punktewertung);
    in.mode = 0;
    in.passed = in.bewerb = TTitleCompetition{};
    TCommandState prev = TCommandState::Initial();
    // One item is turned off by hand and its neighbour left as Initial() gives it. They must come
    // out different, so a rule that ran after all and set both alike would be noticed.
    prev.enabled[size_t(TCmd::nachPunkten1)] = false;
    const TCommandState none = ComputeCommandState(in, prev);
    QVERIFY(!none.isEnabled(TCmd::Meldeliste1));
    QVERIFY(!none.isEnabled(TCmd::nachPunkten1));
    QVERIFY(none.isEnabled(TCmd::nachVereinen1));
}

// A read-only competition disables what would change it and says so in the caption; the next
// competition gets every command back as its rules give it, those no rule recomputes too.
void TestMainTitle::readOnlyCompetitionTakesTheChangingCommandsForItsTime()
{
    TTitleInput in;
    in.mode = 1;
    in.passed = in.bewerb = comp(QStringLiteral("rkb"));
    in.runResultsKnown = true;
    in.runHasResult = {true, false, true};
    // The three states form a chain, writable, readOnly, again, each computed from the one before.
    // Run results are supplied only for this first step.
    const TCommandState writable = run(in);
    QCOMPARE(writable.caption,
             QStringLiteral("Torvana -- Winterlauf (Bewerb, RKB Allgemein, mit Punkten) -- Riesenslalom"));
    in.nurLesen = true;
    // From here on no run results come in, so the items for deleting times can get their state
    // only from the previous one.
    in.runResultsKnown = false;
    const TCommandState readOnly = ComputeCommandState(in, writable);
    QCOMPARE(readOnly.caption, writable.caption + QStringLiteral(" -- nur zum Lesen"));
    // Goes through every command: exactly those for which AendertBewerb is true may be lost, and
    // none may be gained.
    for (int i = 0; i < CmdCount; ++i)
        QVERIFY2(readOnly.enabled[size_t(i)] == (writable.enabled[size_t(i)] && !AendertBewerb(TCmd(i))),
                 qPrintable(CmdName(TCmd(i))));
    QVERIFY(!readOnly.isEnabled(TCmd::btnTeilnehmer)); // its button follows
    // The loop takes its expectation from AendertBewerb, so it would also pass if that were true
    // for every command. This line and the one above name one command for each side.
    QVERIFY(readOnly.isEnabled(TCmd::Rangliste1));

    in.nurLesen = false;
    // Only readOnly is passed in, although commands are disabled in it. What they were before has
    // to come through that state, otherwise commands that no rule recomputes would stay off for
    // good.
    const TCommandState again = ComputeCommandState(in, readOnly);
    QCOMPARE(again.caption, writable.caption);
    for (int i = 0; i < CmdCount; ++i)
        QVERIFY2(again.enabled[size_t(i)] == writable.enabled[size_t(i)], qPrintable(CmdName(TCmd(i))));
    QVERIFY(again.isEnabled(TCmd::manuelleVergabe1));
    // Run 2 had no result in the first step, so its item has to come back disabled; returning to
    // writing must not simply enable everything.
    QVERIFY(!again.isEnabled(TCmd::N2Durchgang1));
    QVERIFY(again.isEnabled(TCmd::N3Durchgang1));
}

void TestMainTitle::deleteTimesItemsFromRunResults()
{
    TTitleInput in;
    in.mode = 1;
    in.passed = in.bewerb = comp(QStringLiteral("rkb"));
    in.runResultsKnown = true;
    in.runHasResult = {true, false, true};
    // Results in runs 1 and 3 but not in 2 give on, off, on: each item follows the flag of its own
    // run.
    const TCommandState s = run(in);
    QVERIFY(s.isEnabled(TCmd::N1Durchgang1));
    QVERIFY(!s.isEnabled(TCmd::N2Durchgang1));
    QVERIFY(s.isEnabled(TCmd::N3Durchgang1));

    // A later refresh without fresh run results keeps them.
    in.runResultsKnown = false;
    in.runHasResult = {false, false, false};
    // The flags are all false now but not marked as known. If they were read regardless, the item
    // for run 1 would go off here.
    const TCommandState t = ComputeCommandState(in, s);
    QVERIFY(t.isEnabled(TCmd::N1Durchgang1));
    QVERIFY(!t.isEnabled(TCmd::N2Durchgang1));

    // Results only in run 2: not even "all runs".
    in.runResultsKnown = true;
    in.runHasResult = {false, true, false};
    // Known again, and reversed for runs 1 and 2: both items have to change compared with t, which
    // shows that the kept values give way to fresh ones.
    const TCommandState u = ComputeCommandState(in, t);
    QVERIFY(!u.isEnabled(TCmd::N1Durchgang1));
    QVERIFY(u.isEnabled(TCmd::N2Durchgang1));
}

// Each index goes to its name and back. Two commands with the same name would fail, because the
// lookup can return only one of them.
void TestMainTitle::namesRoundTrip()
{
    for (int i = 0; i < CmdCount; ++i)
        QCOMPARE(int(CmdByName(CmdName(TCmd(i)))), i);
    // cmd() depends on this answer to recognise a misspelt name.
    QCOMPARE(CmdByName(QStringLiteral("Nonsense")), TCmd::Count_);
}

// Runs the slots without a GUI application, as the rules work on plain values and need no window.
// The moc output is included because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestMainTitle)
#include "tst_maintitle.moc"
