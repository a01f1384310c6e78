/*
 * Builds a list of groups from one text column of the participants and translates between a text
 * and its group's position. The constructor does the work once: it counts spellings under their
 * group key, sorts the groups and picks one spelling for each. Later changes to the table do not
 * show in an existing list.
 */
#include "core/WertListe.h"

#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "platform/SqliteCollation.h"

#include <QSqlQuery>

#include <algorithm>
#include <map>

TWertListe::TWertListe(const QSqlDatabase &db, const QString &column)
{
    struct TGruppe {
        QString key;
        std::map<QString, int> schreibweisen; // tidied spelling -> participants
    };
    std::vector<TGruppe> gruppen;
    QHash<QString, size_t> nachKey;
    // Every spelling apart (the column's own collation would join case variants), counted. The
    // column name comes from a fixed list, never from input.
    QSqlQuery q =
        DbExec(db, QStringLiteral("SELECT %1, COUNT(*) FROM tblTeilnehmer GROUP BY %1 COLLATE BINARY").arg(column));
    while (DbNext(q)) {
        const QString text = VarToStrNull(q.value(0));
        const QString key = SqliteCollation::GroupKey(text);
        if (key.isEmpty())
            continue;
        auto it = nachKey.constFind(key);
        if (it == nachKey.constEnd()) {
            it = nachKey.insert(key, gruppen.size());
            gruppen.push_back({key, {}});
        }
        // Spellings that become equal when tidied are added up: two of them with 3 and 2
        // participants count as one with 5.
        gruppen[*it].schreibweisen[SqliteCollation::TidyBlanks(text)] += VarToIntNull(q.value(1));
    }
    std::sort(gruppen.begin(), gruppen.end(),
              [](const TGruppe &a, const TGruppe &b) { return SqliteCollation::Compare(a.key, b.key) < 0; });
    // Puts the spelling with more participants first. The plain comparison at the end decides
    // between texts that the collation holds equal.
    const auto vor = [](const std::pair<const QString, int> &a, const std::pair<const QString, int> &b) {
        if (a.second != b.second)
            return a.second > b.second;
        const int c = SqliteCollation::Compare(a.first, b.first);
        return c != 0 ? c < 0 : a.first < b.first;
    };
    // Positions are handed out after the sort. A group has at least one spelling, so min_element
    // finds one.
    for (const TGruppe &g : gruppen) {
        m_position.insert(g.key, int(m_texte.size()));
        m_texte.push_back(std::min_element(g.schreibweisen.begin(), g.schreibweisen.end(), vor)->first);
    }
}

int TWertListe::Position(const QString &v) const { return m_position.value(SqliteCollation::GroupKey(v), -1); }

QString TWertListe::Text(int position) const
{
    return position >= 0 && position < int(m_texte.size()) ? m_texte[size_t(position)] : QString();
}
