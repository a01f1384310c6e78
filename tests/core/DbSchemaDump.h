/*
 * Turns an SQLite schema into ordered lists of text lines, so that two schemas can be compared as
 * strings and a difference can be read directly. Columns, Indexes, ForeignKeys and Tables work on
 * a connection the caller has opened; Compare runs them against a list of TableExpect and reports
 * the first difference through Diff. Snapshot and Version open the file by path themselves, and
 * FileBytes reads it without SQLite.
 */
#pragma once
// Schema and content dumps for the schema tests: what PRAGMA table_info, index_list and
// foreign_key_list report, in one line per column, index and key, and a whole-file snapshot.
#include "core/DM1Unit.h"
#include "platform/SqliteCollation.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <sqlite3.h>

namespace SchemaDump {

// "name TYPE[ NOT NULL][ DEFAULT d][ COLLATE c][ PKn][ AUTOINCREMENT]"; COLLATE only when not BINARY.
inline QStringList Columns(const QSqlDatabase &db, const QString &table)
{
    QStringList out;
    sqlite3 *h = SqliteCollation::Handle(db);
    QSqlQuery q = DbExec(
        db, QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?) ORDER BY cid"),
        {table});
    while (q.next()) {
        const QString name = q.value(0).toString();
        QString line = name + QLatin1Char(' ') + q.value(1).toString();
        if (q.value(2).toInt())
            line += QStringLiteral(" NOT NULL");
        // The default is the SQL text as declared, so a string default keeps its quotes. NULL
        // means that no default was declared, which differs from DEFAULT NULL.
        if (!q.value(3).isNull())
            line += QStringLiteral(" DEFAULT ") + q.value(3).toString();
        const char *type = nullptr, *coll = nullptr;
        int notNull = 0, pk = 0, autoinc = 0;
        const QByteArray t = table.toUtf8(), c = name.toUtf8();
        if (h
            && sqlite3_table_column_metadata(h, "main", t.constData(), c.constData(), &type, &coll, &notNull, &pk,
                                             &autoinc)
                == SQLITE_OK) {
            if (coll && qstricmp(coll, "BINARY") != 0)
                line += QStringLiteral(" COLLATE ") + QString::fromUtf8(coll);
        }
        // pk is the column's place in the primary key, counted from 1, and 0 outside it; a key of
        // two columns gives PK1 and PK2.
        if (q.value(4).toInt())
            line += QStringLiteral(" PK") + q.value(4).toString();
        if (autoinc)
            line += QStringLiteral(" AUTOINCREMENT");
        out << line;
    }
    return out;
}

// Indexes made by CREATE INDEX: "name[ UNIQUE] (col, col)".
inline QStringList Indexes(const QSqlDatabase &db, const QString &table)
{
    QStringList out;
    // Origin c leaves out the indexes SQLite makes itself for UNIQUE and PRIMARY KEY constraints.
    QSqlQuery q =
        DbExec(db, QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list(?) WHERE origin='c' ORDER BY name"),
               {table});
    while (q.next()) {
        QStringList cols;
        QSqlQuery c = DbExec(db, QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"), {q.value(0)});
        while (c.next())
            cols << c.value(0).toString();
        out << q.value(0).toString() + (q.value(1).toInt() ? QStringLiteral(" UNIQUE") : QString())
                + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    return out;
}

// "col -> table.col ON UPDATE x ON DELETE y".
inline QStringList ForeignKeys(const QSqlDatabase &db, const QString &table)
{
    QStringList out;
    QSqlQuery q = DbExec(db,
                         QStringLiteral("SELECT \"from\", \"table\", \"to\", on_update, on_delete FROM "
                                        "pragma_foreign_key_list(?) ORDER BY id, seq"),
                         {table});
    // A key over several columns gives one line per column. The single arg call fills the places
    // in one go, so a percent sign in a name is not taken for a place.
    while (q.next())
        out << QStringLiteral("%1 -> %2.%3 ON UPDATE %4 ON DELETE %5")
                   .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                        q.value(4).toString());
    return out;
}

// Table names in binary order. The underscore is a wildcard in LIKE, hence the escape: only names
// that really begin with "sqlite_" are left out, such as sqlite_sequence.
inline QStringList Tables(const QSqlDatabase &db)
{
    QStringList out;
    QSqlQuery q = DbExec(db,
                         QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                                        "'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// What Compare expects of one table. The lists are compared in order, so the foreign keys must
// follow SQLite's key id, which need not be the order of declaration.
struct TableExpect {
    QString name;
    QStringList columns; // in table order
    QStringList indexes; // sorted by name
    QStringList foreignKeys;
};

// Empty when both lists agree in content and order; otherwise a message with both lists, which is
// not empty even if both names and lists are short.
inline QString Diff(const QString &what, const QStringList &expected, const QStringList &actual)
{
    if (expected == actual)
        return QString();
    return what + QStringLiteral(":\n  expected: ") + expected.join(QStringLiteral(" | "))
        + QStringLiteral("\n  actual:   ") + actual.join(QStringLiteral(" | "));
}

// Empty when the file holds exactly these tables with exactly these columns, indexes and keys.
inline QString Compare(const QSqlDatabase &db, const QList<TableExpect> &expected)
{
    QStringList names;
    for (const TableExpect &t : expected)
        names << t.name;
    // Tables returns sorted names, so the expected ones are sorted too and the caller may list the
    // tables in any order.
    names.sort();
    QString d = Diff(QStringLiteral("tables"), names, Tables(db));
    if (!d.isEmpty())
        return d;
    for (const TableExpect &t : expected) {
        for (const QString &x :
             {Diff(t.name + QStringLiteral(" columns"), t.columns, Columns(db, t.name)),
              Diff(t.name + QStringLiteral(" indexes"), t.indexes, Indexes(db, t.name)),
              Diff(t.name + QStringLiteral(" foreign keys"), t.foreignKeys, ForeignKeys(db, t.name))})
            if (!x.isEmpty())
                return x;
    }
    return QString();
}

// The whole file as text: its schema and every row of every table, in rowid order.
inline QString Snapshot(const QString &path)
{
    TScopedDatabase s(path, true);
    QStringList out;
    QStringList tables;
    // Unlike Tables, this keeps SQLite's own tables and automatic indexes; the latter have no SQL
    // and end in a blank.
    QSqlQuery m =
        DbExec(s.db(), QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name"));
    while (m.next()) {
        out << m.value(0).toString() + QLatin1Char(' ') + m.value(1).toString() + QLatin1Char(' ')
                + m.value(3).toString();
        if (m.value(0).toString() == QLatin1String("table"))
            tables << m.value(1).toString();
    }
    for (const QString &t : tables) {
        // The fixed order makes two snapshots comparable. It needs a rowid, so a table declared
        // WITHOUT ROWID cannot be read this way.
        QSqlQuery r = DbExec(s.db(), QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t));
        while (r.next()) {
            QStringList vals;
            // NULL is spelled out, as it would otherwise look like an empty text.
            for (int i = 0; i < r.record().count(); ++i)
                vals << (r.value(i).isNull() ? QStringLiteral("NULL") : r.value(i).toString());
            out << t + QStringLiteral(": ") + vals.join(QLatin1Char('|'));
        }
    }
    return out.join(QLatin1Char('\n'));
}

// The raw content, for comparing files byte by byte. A file that cannot be opened gives the same
// empty result as an empty file.
inline QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The version number stored in the file; a value that does not convert to a number gives 0.
inline int Version(const QString &path)
{
    TScopedDatabase s(path, true);
    return DbScalar(s.db(), QStringLiteral("SELECT version FROM tblVersion")).toInt();
}

} // namespace SchemaDump
