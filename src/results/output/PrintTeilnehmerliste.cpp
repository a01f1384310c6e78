/*
 * Prints the participants of a competition as entry lists in several orders, as an address list or
 * as the formal list with a header. The command maps the chosen kind to a title, a group
 * expression and an ORDER BY text. These go into one SQL query, whose rows a query connection
 * converts to report columns. The group expression is evaluated inside the inner SELECT and the
 * order outside it, so the two texts see different column names. A group expression made by
 * GroupedKey contains one placeholder, and its caller has to pass the matching bind value along.
 */
#include "results/output/PrintTeilnehmerliste.h"

#include "core/BewerbUnit.h"
#include "core/BefehlsKontext.h"
#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/KlassenUtils.h"
#include "core/ListUtils.h"
#include "core/ResourceStrings.h"
#include "core/TimeUtils.h"
#include "core/WertListe.h"

#include <algorithm>
#include <memory>

using namespace Rpt;

TTeilnehmerConnection::TTeilnehmerConnection(const QSqlDatabase &db, const QString &query, const QVariantList &binds,
                                             const QString &textSpalte)
    : TQueryConnection(QStringLiteral("rvcxnTeilnehmer"))
{
    // Sixteen columns, written by position in writeRow. The enum and the name list `v` below
    // follow the same order, so a new column has to be entered in all four places.
    auto add = [this](const char *name, ColumnType type) {
        ColumnDef c;
        c.name = QLatin1String(name);
        c.type = type;
        columns.append(c);
    };
    add("id", ColumnType::Integer);
    for (const char *c : {"code", "nachname", "vorname", "jg", "verein", "nation"})
        add(c, ColumnType::Text);
    add("klasse", ColumnType::Integer);
    add("klname", ColumnType::Text);
    add("pkte", ColumnType::Text);
    add("aktiv", ColumnType::Boolean);
    for (const char *c : {"grpkrit", "strasse", "plz", "ort", "startnr"})
        add(c, ColumnType::Text);
    // The query is only stored here with copies of its text and binds; it runs when the report
    // opens the connection. The list of spellings below, in contrast, is created at once in this
    // constructor.
    openQuery = [db, query, binds] { return DbExec(db, query, binds); };
    enum {
        Id,
        Code,
        Nachname,
        Vorname,
        Jg,
        Verein,
        Nation,
        Klasse,
        Klname,
        Pkte,
        Aktiv,
        Grpkrit,
        Strasse,
        Plz,
        Ort,
        Startnr
    };
    const TSpalten v{"id",     "code", "nachname", "vorname", "jg",      "verein", "nation", "klasse",
                     "klname", "pkte", "aktiv",    "grpkrit", "strasse", "plz",    "ort",    "startnr"};
    // A club's or nation's heading in its one spelling, whichever its first row carries.
    std::shared_ptr<const TWertListe> werte;
    // Without a text column there is no list of spellings, and the headings are printed just as
    // the query returns them.
    if (!textSpalte.isEmpty())
        werte = std::make_shared<const TWertListe>(db, textSpalte);
    // A heading that the list does not know, position -1, is printed unchanged. The lambda shares
    // ownership of the list, which therefore lives as long as writeRow does.
    const auto gruppe = [werte](const QString &grpkrit) {
        const int pos = werte ? werte->Position(grpkrit) : -1;
        return pos < 0 ? grpkrit : werte->Text(pos);
    };
    writeRow = [v, gruppe](const QSqlRecord &r, RowWriter &w) {
        w.writeInteger(VarToIntNull(v(r, Id)));
        w.writeText(VarToStrNull(v(r, Code)));
        w.writeText(VarToStrNull(v(r, Nachname)));
        w.writeText(VarToStrNull(v(r, Vorname)));
        // The query has already cut the year to two digits and turned a missing or zero year into
        // NULL. So 2005 arrives as 5 and prints "05", 2000 arrives as 0 and prints "00", and NULL
        // prints nothing.
        const QVariant jg = v(r, Jg);
        w.writeText(jg.isNull() ? QString() : QStringLiteral("%1").arg(VarToIntNull(jg), 2, 10, QLatin1Char('0')));
        w.writeText(VarToStrNull(v(r, Verein)));
        w.writeText(VarToStrNull(v(r, Nation)));
        w.writeInteger(VarToIntNull(v(r, Klasse)));
        w.writeText(VarToStrNull(v(r, Klname)));
        w.writeText(ListenPunkteText(VarToFloatNull(v(r, Pkte))));
        w.writeBoolean(VarToBoolNull(v(r, Aktiv)));
        w.writeText(gruppe(VarToStrNull(v(r, Grpkrit))));
        w.writeText(AdressText(VarToStrNull(v(r, Strasse))));
        w.writeText(VarToStrNull(v(r, Plz)));
        w.writeText(AdressText(VarToStrNull(v(r, Ort))));
        w.writeText(StartnrText(v(r, Startnr)));
    };
}

// Builds the SQL text. `groupKey` may use the joined tables, such as kg.kname or sex, because it
// stands in the inner SELECT. `orderBy` stands outside and can name only what that SELECT returns,
// such as grpkrit, kgsort, pkte or bis_jahrgang. Both are inserted as they are, so they must be
// SQL written by the program, with values passed as binds.
QString TeilnehmerlisteQuery(const TBewerb &b, int disziplin, const QString &groupKey, const QString &orderBy)
{
    const size_t d = DisziplinSlot(disziplin);
    // What the column "verein" carries depends on the competition: the address on two lines for a
    // nennliste, the club when clubs are active or there is no team scoring, and otherwise the
    // team name.
    QString verein;
    if (b.nennliste)
        verein = QStringLiteral(
            "trim(coalesce(strasse, '') || char(13, 10) || coalesce(plz, '') || ' ' || coalesce(t.ort, ''))");
    else if (b.verein_aktiv || !b.mannschaftswertung)
        verein = QStringLiteral("verein");
    else
        verein = QStringLiteral("mname");
    // A super combined ranks by its own points column, whatever discipline was asked for.
    const QString punkte = b.supercombi ? QStringLiteral("pktesc") : PunkteColumns[d];
    // The outer SELECT lets WHERE and ORDER BY use aliases such as aktiv and pkte, whose source
    // columns change with the discipline. The outer joins keep participants who have no category,
    // class, group or team; an inner join would drop them from the list.
    return QStringLiteral("SELECT * FROM (SELECT ") + groupKey
        + QStringLiteral(" AS grpkrit, t.id, code, nachname, vorname, strasse, plz, t.ort, "
                         "CASE WHEN coalesce(jahrgang, 0) = 0 THEN NULL ELSE jahrgang % 100 END AS jg, ")
        + verein + QStringLiteral(" AS verein, mname, nation, klasse, klname, grpname, k.bis_jahrgang, k.geschlecht, ")
        + StartnrColumns[d] + QStringLiteral(" AS startnr, kg.sortpos AS kgsort, ") + punkte
        + QStringLiteral(" AS pkte, ") + AktivColumns[d]
        + QStringLiteral(" AS aktiv FROM tblTeilnehmer AS t"
                         " LEFT OUTER JOIN tblKategorie AS kg ON t.sex = kg.kat"
                         " LEFT OUTER JOIN tblKlasse AS k ON t.klasse = k.id"
                         " LEFT OUTER JOIN tblGruppe AS g ON k.gruppe = g.id"
                         " LEFT OUTER JOIN tblMannschaft AS m ON t.mannschaft = m.id)"
                         " WHERE aktiv ORDER BY ")
        + orderBy;
}

bool PrintTeilnehmerliste(const TBefehlsKontext &c, const QString &sortText, const QString &groupKey,
                          const QString &orderBy, ReportProject &project, const QVariantList &binds,
                          const QString &textSpalte)
{
    // The title "Adresse" doubles as the switch for the address report, so changing that text in
    // the command changes which report is printed. On paper the order is then named "Alphabet".
    const bool adressliste = sortText == QLatin1String("Adresse");
    const QString sortierung = adressliste ? QStringLiteral("Alphabet") : sortText;
    if (!CheckActiveParticipants(c))
        return false;
    TBewerb &b = *c.bewerb;
    const int d = DisziplinIndex(c.disziplin);
    const TDisziplin &dz = b.disziplin[size_t(d)];

    TCommonParamOptions common;
    common.which = cpAlle & ~cpBewerbsnrKurz;
    SetCommonReportParams(project, c, common);
    project.setParam(QStringLiteral("PKTEHEADER"),
                     b.supercombi ? QStringLiteral("SC-Pkt") : DisziplinPunkteKopf[size_t(d)]);
    project.setParam(QStringLiteral("SORTKRITERIUM"), sortierung);
    // The formal list needs further parameters and the list header. They are set only for it.
    if (b.nennliste) {
        // FIS numbers are cut to seven characters. Empty parts take their comma with them: number
        // "1234", name "Slalom" and place "Ort" give "1234, Slalom, Ort", and without a number the
        // text is "Slalom, Ort".
        QString nummer = IsFISArt(b.typ) ? dz.bewerbsnummer.left(7) : dz.bewerbsnummer;
        QString nrNameOrt = nummer;
        if (!nummer.isEmpty())
            nrNameOrt += QStringLiteral(", ");
        nrNameOrt += dz.bewerbsbezeichnung;
        if (!b.ort.isEmpty())
            nrNameOrt += QStringLiteral(", ") + b.ort;
        project.setParam(QStringLiteral("NRNAMEORT"), nrNameOrt);
        // Without a start-list date the sheet gets blanks to be filled in by hand.
        project.setParam(QStringLiteral("DATUM"),
                         dz.datum_startliste == 0 ? QStringLiteral("___.___.______") : DateToStr(dz.datum_startliste));
        RereadForPrint(b, c);
        SetListenkopfParams(project, c, false);
    }

    // The address list is tested first, so it keeps its own report even in a competition whose
    // nennliste flag is set.
    const QString report = adressliste ? QStringLiteral("rptAdressliste")
        : b.nennliste                  ? QStringLiteral("rptNennliste")
                                       : QStringLiteral("rptTeilnehmer");
    // The number of `binds` must equal the number of placeholders in the query, which come from
    // `groupKey`; a plain expression such as the initial goes with an empty list.
    TTeilnehmerConnection connection(c.dm->cxnBewerb(), TeilnehmerlisteQuery(b, d, groupKey, orderBy), binds,
                                     textSpalte);
    TReportRun run(report, project);
    run.addConnection(&connection);
    run.preparePages(c);
    return run.run();
}

// The result holds one "?" for the text shown when the value is missing. The column name is
// inserted twice, and a value that is present loses its outer blanks: " SC Ort " becomes "SC Ort".
QString GroupedKey(const QString &column)
{
    // A text of blanks only is no value, as NULL is.
    return QStringLiteral("CASE WHEN coalesce(GERMAN_KEY(%1), '') = '' THEN ? ELSE trim(%1) END").arg(column);
}

bool PrintTeilnehmerlisteCommand(const TBefehlsKontext &c, TTeilnehmerliste art, ReportProject &project)
{
    if (!c.bewerb)
        return false;
    // An imported empty text is as missing as NULL: both form the group "(ohne Angabe)".
    const QVariantList ohne = {LoadStr(Msg::OhneAngabe)};
    // When points sort in descending order, this leading key is 0 for entries with points and 1
    // for those without, which puts the latter at the end of their group. In ascending order no
    // such key is added.
    const QString p = PunkteAbsteigend(c, false) ? QStringLiteral("CASE WHEN ")
            + IstKeinePunkteSql(QStringLiteral("pkte")) + QStringLiteral(" THEN 1 ELSE 0 END, ")
                                                 : QString();
    const QString points = p + QStringLiteral("pkte") + PunkteSortSuffix(c, false);
    // A race without points orders by none: its title names the grouping alone.
    const auto nachPunkten = [&c](const QString &gruppe) {
        return c.bewerb->punktewertung ? QStringLiteral("Punkten / ") + gruppe : gruppe;
    };
    // Folded as the sort folds it: "Ärger" stands under "A", not under a heading of its own.
    const QString initial = QStringLiteral("upper(substr(GERMAN_FOLD(nachname), 1, 1))");
    switch (art) {
    case TTeilnehmerliste::MeldelisteNachIDNummer:
        // A constant empty key puts all rows into one group, leaving a plain list in the order of
        // the ids.
        return PrintTeilnehmerliste(c, QStringLiteral("ID-Nr."), QStringLiteral("''"), QStringLiteral("id"), project);
    case TTeilnehmerliste::MeldelisteNachAlphabet:
        return PrintTeilnehmerliste(c, QStringLiteral("Alphabet"), initial, QStringLiteral("nachname, vorname"),
                                    project);
    case TTeilnehmerliste::MeldelisteNachVereinen:
        // Sorts by the folded key, with NULL turned into an empty text. Missing and blank clubs
        // thus stand together under their one heading rather than in two places.
        return PrintTeilnehmerliste(
            c, QStringLiteral("Vereinen"), GroupedKey(QStringLiteral("verein")),
            QStringLiteral("coalesce(GERMAN_KEY(verein), '') COLLATE GERMAN, nachname, vorname"), project, ohne,
            QStringLiteral("verein"));
    case TTeilnehmerliste::MeldelisteNachVerbandNation:
        return PrintTeilnehmerliste(
            c, !IsFISArt(c.bewerb->typ) ? QStringLiteral("Verband") : QStringLiteral("Nation"),
            GroupedKey(QStringLiteral("nation")),
            QStringLiteral("coalesce(GERMAN_KEY(nation), '') COLLATE GERMAN, nachname, vorname"), project, ohne,
            QStringLiteral("nation"));
    case TTeilnehmerliste::MeldelisteNachGeschlecht:
    // Both kinds print the same list: by category, then by points, then by name.
    case TTeilnehmerliste::MeldelisteNachPunkten:
        return PrintTeilnehmerliste(c, nachPunkten(QStringLiteral("Kategorie")), GroupedKey(QStringLiteral("kg.kname")),
                                    QStringLiteral("kgsort, ") + points + QStringLiteral(", nachname, vorname"),
                                    project, ohne);
    case TTeilnehmerliste::MeldelisteNachKlassen:
        // Classes run from the latest bis_jahrgang to the earliest, and the category separates
        // classes that share a year.
        return PrintTeilnehmerliste(c, nachPunkten(QStringLiteral("Klasse")), GroupedKey(QStringLiteral("klname")),
                                    QStringLiteral("bis_jahrgang DESC, kgsort, ") + points
                                        + QStringLiteral(", nachname, vorname"),
                                    project, ohne);
    case TTeilnehmerliste::MeldelisteNachStartgruppen:
        // Orders by the finished heading, the alias grpkrit, so entries without a start group sort
        // under their replacement text.
        return PrintTeilnehmerliste(
            c, nachPunkten(QStringLiteral("Startgruppe")), GroupedKey(QStringLiteral("grpname")),
            QStringLiteral("grpkrit, ") + points + QStringLiteral(", nachname, vorname"), project, ohne);
    case TTeilnehmerliste::MeldelisteNachMannschaft:
        return PrintTeilnehmerliste(c, QStringLiteral("Mannschaft"), GroupedKey(QStringLiteral("mname")),
                                    QStringLiteral("mname, nachname, vorname"), project, ohne);
    case TTeilnehmerliste::Adressliste:
        return PrintTeilnehmerliste(c, QStringLiteral("Adresse"), initial, QStringLiteral("nachname, vorname"),
                                    project);
    case TTeilnehmerliste::Nennliste:
        // As with the start list, true means that there is no header to print with, and the
        // command ends without output.
        if (EnsureListHeader(c))
            return false;
        return PrintTeilnehmerliste(c, QStringLiteral("Alphabet"), QStringLiteral("lower(sex)"),
                                    QStringLiteral("nachname, vorname"), project);
    }
    // Reached only with a value outside the kinds handled above; nothing is printed.
    return false;
}
