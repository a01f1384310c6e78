/*
 * Reads the participants from the database for a given discipline and presents them to Qt views as
 * a flat table of name, a second column and code. Load fills m_rows and remembers the sort order
 * and the kind of second column, which ZweiteSpalteFuer can choose beforehand. Lookups and cell
 * texts then work on m_rows alone, while Veraltet queries again to tell whether those rows still
 * match the database.
 */
#include "registration/TeilnehmerModel.h"

#include "core/Bewerbsart.h"
#include "core/DM1Unit.h"
#include "core/DbRohAbfrage.h"
#include "core/ResourceStrings.h"
#include "platform/SqliteCollation.h"

TZweiteSpalte ZweiteSpalteFuer(const TBewerb &bewerb, bool mannschaftStattVerein)
{
    // Tested first, so mannschaftStattVerein has no effect on these competition types.
    if (IsFISArt(bewerb.typ))
        return TZweiteSpalte::Nation;
    return mannschaftStattVerein ? TZweiteSpalte::Mannschaft : TZweiteSpalte::Verein;
}

TTeilnehmerListModel::TTeilnehmerListModel(QObject *parent) : QAbstractTableModel(parent) { }

namespace {

std::vector<TTeilnehmerZeile> LeseTeilnehmerZeilen(const QSqlDatabase &db, int disziplin, bool byEntry)
{
    // The id as last sort key gives participants of the same name a fixed order; without it
    // Veraltet, which compares row by row, could report a change where there is none.
    const QString order =
        byEntry ? QStringLiteral("ORDER BY t.id") : QStringLiteral("ORDER BY t.nachname, t.vorname, t.id");
    std::vector<TTeilnehmerZeile> rows;
    TDbRohAbfrage q(db, TeilnehmerAbfrage(disziplin, order));
    while (q.Weiter()) {
        TTeilnehmerZeile z;
        TeilnehmerAusZeile(q, z.daten, z.zugewiesen, z.mname);
        rows.push_back(std::move(z));
    }
    return rows;
}

} // namespace

void TTeilnehmerListModel::Load(const QSqlDatabase &db, int disziplin, bool byEntry, TZweiteSpalte spalte)
{
    beginResetModel();
    m_rows.clear();
    m_byEntry = byEntry;
    m_spalte = spalte;
    try {
        m_rows = LeseTeilnehmerZeilen(db, disziplin, byEntry);
    } catch (...) {
        // A failed read leaves an empty list, and the reset is closed before the error goes on to
        // the caller, since attached views would otherwise stay in an unfinished reset.
        m_rows.clear();
        endResetModel();
        throw;
    }
    endResetModel();
}

// Rereads in the order of the last Load, so a changed order of rows counts as a difference too.
// The discipline is not remembered: pass the one given to Load. Database errors go on to the
// caller.
bool TTeilnehmerListModel::Veraltet(const QSqlDatabase &db, int disziplin) const
{
    return LeseTeilnehmerZeilen(db, disziplin, m_byEntry) != m_rows;
}

void TTeilnehmerListModel::Clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

int TTeilnehmerListModel::RowOfId(int id) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].daten.id == id)
            return int(i);
    return -1;
}

// The result depends on the loaded order: with Mayr, Huber, Maier by entry, "Ma" gives row 0;
// sorted by name, Huber comes first and it gives row 1.
int TTeilnehmerListModel::FindNachname(const QString &text) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (SqliteCollation::StartsWith(m_rows[i].daten.nachname, text))
            return int(i);
    return -1;
}

QString TTeilnehmerListModel::Caption(const TTeilnehmerZeile &z)
{
    return z.daten.nachname + QStringLiteral(", ") + z.daten.vorname;
}

int TTeilnehmerListModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent has none to report.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TTeilnehmerListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 3; }

QVariant TTeilnehmerListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= int(m_rows.size()))
        return QVariant();
    const TTeilnehmerZeile &z = m_rows[size_t(index.row())];
    switch (index.column()) {
    case 0: return Caption(z);
    case 1:
        switch (m_spalte) {
        case TZweiteSpalte::Nation: return z.daten.nation;
        case TZweiteSpalte::Mannschaft: return z.mname;
        case TZweiteSpalte::Verein: return z.daten.verein;
        }
        return QVariant();
    case 2: return z.daten.code;
    default: return QVariant();
    }
}

QVariant TTeilnehmerListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QVariant();
    switch (section) {
    case 0: return LoadStr(Msg::SpalteName);
    case 1:
        // Follows the same m_spalte as data, so caption and cells change together on a Load.
        switch (m_spalte) {
        case TZweiteSpalte::Nation: return LoadStr(Msg::SpalteNation);
        case TZweiteSpalte::Mannschaft: return LoadStr(Msg::Mannschaft);
        case TZweiteSpalte::Verein: return LoadStr(Msg::SpalteVerein);
        }
        return QVariant();
    case 2: return LoadStr(Msg::SpalteCode);
    default: return QVariant();
    }
}
