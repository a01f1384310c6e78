#pragma once

#include <QSqlDatabase>
#include <QString>

#include <vector>

// The sorted distinct texts of a column of every participant ("verein" or "nation"); the position
// of a text is its group key, as the grouping by club or nation orders them. Texts are compared
// without their leading and trailing blanks, as imports often carry them.
class TWertListe {
public:
    TWertListe(const QSqlDatabase &db, const QString &column);
    // -1 for an empty text or one not in the list.
    int Position(const QString &v) const;
    // The group's text at a position (its spelling without the blanks), empty for -1.
    QString Text(int position) const;

private:
    std::vector<QString> m_werte;
};
