#pragma once
// What every printed list shares: the common report parameters taken from the open competition,
// the rules by which connection rows are written, the two kinds of data connection (over a query
// result, over an in-memory list) and one report run in its fixed order.
#include "core/BefehlsKontext.h"
#include "core/ListUtils.h"
#include "platform/report/ReportEngine.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

// --- common parameters ------------------------------------------------------------------------

enum TCommonParam : unsigned {
    cpBewerbsbezeichnung = 0x001,
    cpDisziplin = 0x002,
    cpDatumOrt = 0x004,
    cpDruckzeit = 0x008,
    cpBewerbsnummer = 0x010,
    cpBewerbsnrKurz = 0x020,
    cpBediener = 0x040,
    cpZeitmessung = 0x080,
    cpVbNatHeader = 0x100,
    cpCopyright = 0x200,
    cpAlle = 0x3FF,
};

enum class TListDatum { Start, Rangliste }; // datum_startliste or datum_rangliste
enum class TDatumNull { OhneDatum, Heute }; // a zero date: place alone, or today's date

struct TCommonParamOptions {
    unsigned which = cpAlle;
    TListDatum datum = TListDatum::Start;
    TDatumNull datumNull = TDatumNull::OhneDatum;
    bool bezeichnungEinzeilig = false; // certificates and labels: CR LF becomes one blank
    bool disziplinGross = false;       // labels and start cards: DISZIPLIN in capitals
};

// Sets the chosen common parameters from the context's competition and discipline. Without a
// competition nothing is set.
void SetCommonReportParams(Rpt::ReportProject &project, const TBefehlsKontext &c, const TCommonParamOptions &options,
                           const QDateTime &now = QDateTime::currentDateTime());

// LK0..LK99: all emptied, then the rows of tblListenkopf of the context's discipline. With
// `mitPunktreihen` the name items that are filled in get a line of 50 dots appended (start, result and split-time
// lists); the entry list takes them as they are.
void SetListenkopfParams(Rpt::ReportProject &project, const TBefehlsKontext &c, bool mitPunktreihen);
// The list-header items of run 1 or 2 a list does not show (course setter, start time,
// forerunners) set empty, after SetListenkopfParams: their captions and the run's heading go with
// them.
void ClearLaufListenkopfParams(Rpt::ReportProject &project, int lauf);

// "14.12.2026 / Musterdorf (GER)"; a zero date gives "Musterdorf (GER)".
QString DatumOrtText(double datum, const QString &ort, const QString &nation);
// "14.12.2026 / 09:05"
QString DruckzeitText(const QDateTime &now);
// The program's name and version, as printed at the foot of lists.
QString CopyrightText();

// --- row values -------------------------------------------------------------------------------

// Points that stand for "none" (IstKeinePunkte, and the older 999.99).
bool IsNoPoints(double punkte);
// "---   " for no points, else two decimals with the decimal comma.
QString ListenPunkteText(double punkte);
// A floating-point points column: null for no points, else the value with "0.00".
void WritePunkteFloat(Rpt::RowWriter &w, double punkte);
// Empty for 0 and NULL, else the number.
QString StartnrText(const QVariant &startnr);
// A line of 50 dots for an empty street or place.
QString AdressText(const QString &text);

// "Keine aktiven Teilnehmer ..." shown and false when the context's discipline has no active
// participant (or there is no competition).
bool CheckActiveParticipants(const TBefehlsKontext &c);

// A query row's values by column name, each name's position found once, in the first row asked:
// a record looks a name up among all its columns at every call, which over a long list's rows is
// a large part of writing them. The rows asked must share their columns (one query's rows).
class TSpalten {
public:
    TSpalten(std::initializer_list<const char *> namen);
    explicit TSpalten(std::vector<QString> namen) : m_namen(std::move(namen)) { }
    // The value of the `i`th name; an invalid value where the row has no such column.
    QVariant operator()(const QSqlRecord &r, int i) const;

private:
    std::vector<QString> m_namen;
    mutable std::vector<int> m_pos;
};

// --- data connections -------------------------------------------------------------------------

// Query-backed: OnOpen runs the query and keeps its rows; OnRestore lets them go.
class TQueryConnection : public Rpt::ReportConnection {
public:
    explicit TQueryConnection(const QString &name);

    QVector<Rpt::ColumnDef> columns;
    std::function<QSqlQuery()> openQuery;                               // runs the list's query
    std::function<void(const QSqlRecord &, Rpt::RowWriter &)> writeRow; // one value per column
    std::function<void()> closeQuery;                                   // after the rows are let go

    int rowCount() const { return int(m_rows.size()); }
    const QSqlRecord *current() const { return m_pos < m_rows.size() ? &m_rows[m_pos] : nullptr; }

private:
    QVector<QSqlRecord> m_rows;
    int m_pos = 0;
};

// List-backed: a row index into a list that the owner keeps.
class TListConnection : public Rpt::ReportConnection {
public:
    explicit TListConnection(const QString &name);

    QVector<Rpt::ColumnDef> columns;
    std::function<int()> count; // -1: there is no list
    std::function<void(int, Rpt::RowWriter &)> writeRow;
    std::function<void()> build;   // OnOpen, where the list is made for the run
    std::function<void()> release; // OnRestore

    int Zeile = 0;
};

// --- one run ----------------------------------------------------------------------------------

// Opens the project (parameters set before stay), lets the driver adjust components, prepares the
// pages and runs the report by name. The project is closed and the connections are removed when
// the run object goes, also after an error, so that nothing reaches the next run.
class TReportRun {
public:
    explicit TReportRun(const QString &reportName, Rpt::ReportProject &project = ravReport());
    ~TReportRun();
    TReportRun(const TReportRun &) = delete;
    TReportRun &operator=(const TReportRun &) = delete;

    Rpt::ReportProject &project() { return m_project; }
    QString reportName() const { return m_reportName; }
    Rpt::Component *page() const; // the report's first page

    void addConnection(Rpt::ReportConnection *connection);
    // PrepareReportPage for the report's first page and the extra pages named, for the context's
    // competition and settings.
    void preparePages(const TBefehlsKontext &c, const QStringList &extraPages = {});
    // Runs the report by name. false when the output set-up was cancelled. Rows that adapt the
    // page while they are written take it from page(), not from a global.
    bool run();

private:
    Rpt::ReportProject &m_project;
    QString m_reportName;
    QVector<Rpt::ReportConnection *> m_connections;
};

// A printed list from its parts, in the order every list needs: the common parameters and the
// list's own header parameters before the project opens, then the layout adjusted, the
// connections added, the pages prepared and the report run.
struct TReportAuftrag {
    QString report;
    TBefehlsKontext kontext;
    std::optional<TCommonParamOptions> common;
    QVector<QPair<QString, QString>> parameter;   // set after the common ones, in this order
    QVector<Rpt::ReportConnection *> connections; // not owned
    QStringList extraPages;
    std::function<void(TReportRun &)> anpassen; // components changed for this run only
};

// false when the output set-up was cancelled.
bool RunReport(const TReportAuftrag &auftrag, Rpt::ReportProject &project);
