#pragma once
// Table surgery for schema steps: SQLite's ALTER TABLE cannot change a column's type or add a
// key to an existing table, so such a step rebuilds the table (create new, copy, drop, rename)
// from its stored CREATE TABLE text. Call inside the step's transaction with foreign keys off.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

namespace DbVerTable {

// "CREATE TABLE x ( a INTEGER, b TEXT, PRIMARY KEY (a) )" -> {"a INTEGER", "b TEXT",
// "PRIMARY KEY (a)"}: the top-level items between the outer parentheses, trimmed. Commas inside
// parentheses and quotes do not split. Empty list when the text has no parenthesised part.
QStringList SplitDefinition(const QString &createSql);

// The column name an item defines, unquoted; empty for a table constraint.
QString ColumnOfItem(const QString &item);

// Replaces the declared type of a column item, keeping its constraints:
// ("FISCODE TEXT COLLATE GERMAN", "VARCHAR(11)") -> "FISCODE VARCHAR(11) COLLATE GERMAN".
QString WithColumnType(const QString &item, const QString &type);

// The stored CREATE TABLE text; throws EDatabaseError when the table does not exist.
QString TableSql(const QSqlDatabase &db, const QString &table);

// Column names in table order.
QStringList ColumnNames(const QSqlDatabase &db, const QString &table);

// Rebuilds a table with the items `edit` leaves in the list: rows of the columns both forms have
// are copied, indexes and triggers are made again, and an AUTOINCREMENT counter never goes back.
void Rebuild(const QSqlDatabase &db, const QString &table, const std::function<void(QStringList &items)> &edit);

// A table constraint added to an existing table ("CONSTRAINT fk FOREIGN KEY ...").
void AddConstraint(const QSqlDatabase &db, const QString &table, const QString &constraint);

// New declared types for existing columns.
void ChangeColumnTypes(const QSqlDatabase &db, const QString &table, const QList<QPair<QString, QString>> &types);

// Throws EDatabaseError naming the first violation when PRAGMA foreign_key_check finds any.
void CheckForeignKeys(const QSqlDatabase &db);

} // namespace DbVerTable
