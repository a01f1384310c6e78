#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>

#include <vector>

// The groups of a grouping text of every participant: the club ("verein") or the association or
// nation ("nation"). One group per key (SqliteCollation::GroupKey), so neither case nor blanks
// split a club; a group's position is its place in the collation's order, as the lists by
// club or nation sort them. A group prints in the spelling most of its participants carry, blanks
// tidied (on a tie the first in the collation's order); the stored texts stay as typed.
class TWertListe {
public:
    TWertListe(const QSqlDatabase &db, const QString &column);
    // -1 for an empty text or one not in the list.
    int Position(const QString &v) const;
    // The group's spelling at a position, empty for -1.
    QString Text(int position) const;

private:
    std::vector<QString> m_texte;   // by position
    QHash<QString, int> m_position; // group key -> position
};
