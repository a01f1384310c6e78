#pragma once
// The participant list, the address list and the entry list: one query over the active
// participants of the current discipline, one connection, three reports.
//
// Every printed list has a file like this one: its connection, the text of its query where it has
// one, and its run function, which sets the parameters, adds the connection to a TReportRun and
// runs it. The menu command only chooses the arguments.
#include "core/Services.h"
#include "results/output/ReportRun.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

class TBewerb;

// "rvcxnTeilnehmer": the rows of `query` (with `binds` for its placeholders) on `db` as they
// come, one value per column of the list. With `textSpalte` ("verein", "nation") grpkrit is that
// column's group and prints in the group's one spelling (TWertListe).
class TTeilnehmerConnection : public TQueryConnection {
public:
    TTeilnehmerConnection(const QSqlDatabase &db, const QString &query, const QVariantList &binds = {},
                          const QString &textSpalte = QString());
};

// The list's query (SQLite) for competition `b` and discipline `disziplin`: the group key as
// grpkrit, ordered by `orderBy`; the club column is the address for an entry-list file and the
// team name where the club field is off in a team competition.
QString TeilnehmerlisteQuery(const TBewerb &b, int disziplin, const QString &groupKey, const QString &orderBy);

// Prints the list of the context's competition and discipline. `sortText` is printed as the
// sort order; "Adresse" prints the address list (sorted "Alphabet"). `groupKey` and `orderBy` are
// SQL (SQLite) over the query's columns; `binds` fill the placeholders of `groupKey`. Shows "Keine aktiven Teilnehmer ..." and prints nothing
// when the discipline has no active participant. Database and report errors are thrown; the
// project is closed on the way out. false when nothing was printed.
bool PrintTeilnehmerliste(const TBefehlsKontext &c, const QString &sortText, const QString &groupKey,
                          const QString &orderBy, Rpt::ReportProject &project = ravReport(),
                          const QVariantList &binds = {}, const QString &textSpalte = QString());

// The group key of a list grouped by `column`: "(ohne Angabe)" (the one placeholder) where the
// column is NULL, empty or blanks, else the value trimmed.
QString GroupedKey(const QString &column);

// The participant, address and entry lists of the menu.
enum class TTeilnehmerliste {
    Nennliste, // "&drucken" of the entry list
    MeldelisteNachIDNummer,
    MeldelisteNachAlphabet,
    MeldelisteNachGeschlecht,
    MeldelisteNachVereinen,
    MeldelisteNachVerbandNation,
    MeldelisteNachPunkten,
    MeldelisteNachKlassen,
    MeldelisteNachStartgruppen,
    MeldelisteNachMannschaft,
    Adressliste,
};
// Prints list `art` with its sort order, group key and order. false when nothing was printed.
bool PrintTeilnehmerlisteCommand(const TBefehlsKontext &c, TTeilnehmerliste art,
                                 Rpt::ReportProject &project = ravReport());
