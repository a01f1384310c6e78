/*
 * Maps the distinct non-blank values of one tblTeilnehmer column to sort positions and back. The
 * constructor reads and orders them once; Position and Text then work on that list alone.
 */
#include "results/ranking/WertListe.h"

#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "platform/SqliteCollation.h"

#include <QSqlQuery>

#include <algorithm>

TWertListe::TWertListe(const QSqlDatabase &db, const QString &column)
{
    // The column name comes from a fixed list, never from input; both columns sort by the
    // program's collation.
    QSqlQuery q = DbExec(db, QStringLiteral("SELECT %1 FROM tblTeilnehmer GROUP BY %1 ORDER BY %1").arg(column));
    while (DbNext(q)) {
        const QString v = VarToStrNull(q.value(0)).trimmed();
        if (!v.isEmpty())
            m_werte.push_back(v);
    }
    // Trimming can move a value or make two equal, so the list is sorted again, by the comparison
    // Position searches with.
    const auto kleiner = [](const QString &a, const QString &b) { return SqliteCollation::Compare(a, b) < 0; };
    std::stable_sort(m_werte.begin(), m_werte.end(), kleiner);
    // Of values the collation holds equal, the first stays and gives Text its spelling.
    m_werte.erase(std::unique(m_werte.begin(), m_werte.end(),
                              [](const QString &a, const QString &b) { return SqliteCollation::Compare(a, b) == 0; }),
                  m_werte.end());
}

int TWertListe::Position(const QString &v) const
{
    const QString key = v.trimmed();
    if (key.isEmpty())
        return -1;
    const auto it = std::lower_bound(m_werte.begin(), m_werte.end(), key, [](const QString &a, const QString &b) {
        return SqliteCollation::Compare(a, b) < 0;
    });
    // For an absent key lower_bound stops at the next higher value or the end.
    if (it == m_werte.end() || SqliteCollation::Compare(*it, key) != 0)
        return -1;
    return int(it - m_werte.begin());
}

// Position's -1 gives an empty string.
QString TWertListe::Text(int position) const
{
    return position >= 0 && position < int(m_werte.size()) ? m_werte[size_t(position)] : QString();
}
