/*
 * Reads the start numbers of a discipline and presents them as a table in which each row is one
 * start number, taken or free. A caller fetches the highest number and the map of places and hands
 * both to Set. Edits are not stored here: the model asks Editierbar whether a place may be changed
 * and passes the new text to Bearbeitet.
 */
#include "registration/StartnrListe.h"

#include "core/BewerbUnit.h"
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ResourceStrings.h"

#include <QSqlQuery>

// textSql becomes part of the statement as the fifth column, so it must be an SQL expression that
// uses only the aliases joined here. The left joins keep participants who have no class, group or
// team.
std::map<int, TStartplatz> LeseStartplaetze(const QSqlDatabase &db, int d, const QString &textSql)
{
    const QString nr = QStringLiteral("t.") + StartnrColumns[size_t(d)];
    QSqlQuery q = DbExec(db,
                         QStringLiteral("SELECT t.id, ") + nr + QStringLiteral(", t.nachname, t.vorname, ") + textSql
                             + QStringLiteral(" FROM tblTeilnehmer t LEFT JOIN tblKlasse kl ON kl.id = t.klasse "
                                              "LEFT JOIN tblKategorie k ON k.kat = t.sex "
                                              "LEFT JOIN tblGruppe g ON g.id = kl.gruppe "
                                              "LEFT JOIN tblMannschaft m ON m.id = t.mannschaft "
                                              "LEFT JOIN tblGrpMannschaft gm ON gm.id = m.gruppe WHERE t.")
                             + AktivColumns[size_t(d)] + QStringLiteral(" <> 0 AND ") + nr
                             + QStringLiteral(" IS NOT NULL ORDER BY ") + nr);
    std::map<int, TStartplatz> out;
    while (DbNext(q)) {
        const int startnr = VarToIntNull(q.value(1));
        // The first holder of a number stands on its place, as a search from the first row finds it.
        if (out.count(startnr))
            continue;
        TStartplatz p;
        p.id = VarToIntNull(q.value(0));
        p.name = VarToStrNull(q.value(2)) + QStringLiteral(", ") + VarToStrNull(q.value(3));
        p.text = VarToStrNull(q.value(4));
        out.emplace(startnr, std::move(p));
    }
    return out;
}

// Takes the maximum over everybody in the file, active or not, while LeseStartplaetze reads active
// participants only. A number held by an inactive one therefore still has its row, shown as a free
// place.
int HoechsteStartnr(const QSqlDatabase &db, int d)
{
    return VarToIntNull(DbScalar(
        db, QStringLiteral("SELECT MAX(") + StartnrColumns[size_t(d)] + QStringLiteral(") FROM tblTeilnehmer")));
}

void TStartplatzModel::Set(int rows, std::map<int, TStartplatz> plaetze)
{
    // A reset makes attached views drop their selection, so callers have to select a row again
    // afterwards.
    beginResetModel();
    m_rows = std::max(0, rows);
    m_plaetze = std::move(plaetze);
    endResetModel();
}

void TStartplatzModel::SetRowCount(int rows)
{
    rows = std::max(0, rows);
    if (rows == m_rows)
        return;
    // Announces only the rows that change, so a selection elsewhere survives. Going from 10 to 12
    // rows inserts rows 10 and 11, and going back removes the same two. The places themselves stay
    // in the map.
    if (rows > m_rows) {
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    } else {
        beginRemoveRows({}, rows, m_rows - 1);
        m_rows = rows;
        endRemoveRows();
    }
}

void TStartplatzModel::SetViertesFeld(const QString &caption)
{
    m_viertes = caption;
    emit headerDataChanged(Qt::Horizontal, 3, 3);
}

// The pointer leads into the map and is valid only until the next Set; null means a free place.
const TStartplatz *TStartplatzModel::Platz(int startnr) const
{
    const auto it = m_plaetze.find(startnr);
    return it == m_plaetze.end() ? nullptr : &it->second;
}

QVariant TStartplatzModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    // Rows count from 0 and start numbers from 1, so row 0 is number 1. flags and setData convert
    // in the same way.
    const int startnr = index.row() + 1;
    if (role == Qt::TextAlignmentRole)
        return index.column() <= 1 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    // Editing gets the same text as the display, so an editor in the first column opens with the
    // present id, or empty on a free place.
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const TStartplatz *p = Platz(startnr);
    switch (index.column()) {
    case 0: return p ? QString::number(p->id) : QString();
    case 1: return QString::number(startnr);
    case 2: return p ? p->name : FreierPlatzText;
    default: return p ? p->text : QString();
    }
}

QVariant TStartplatzModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case 0: return LoadStr(Msg::SpalteIDNr);
    case 1: return LoadStr(Msg::SpalteStnr);
    case 2: return LoadStr(Msg::SpalteName);
    default: return m_viertes;
    }
}

Qt::ItemFlags TStartplatzModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only the id column can be edited, and only where Editierbar agrees; without that callback
    // the table is read-only.
    if (index.isValid() && index.column() == 0 && Editierbar && Editierbar(index.row() + 1))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TStartplatzModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !Bearbeitet)
        return false;
    // The start number and the raw text go to the callback. The model changes no place itself, and
    // true says only that the text was handed over.
    Bearbeitet(index.row() + 1, value.toString());
    return true;
}
