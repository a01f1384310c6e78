/*
 * Changes SQLite tables in ways ALTER TABLE does not offer, by building them anew from their own
 * stored CREATE text. The text is split into column and constraint items, a callback edits the
 * items, and a new table is created from them, filled from the old one and renamed into its place.
 * Indexes, triggers and the AUTOINCREMENT counter are read beforehand and restored afterwards. The
 * small text scanner skips quoted runs and counts parentheses, so commas and keywords inside them
 * do not mislead it. A rebuild takes several statements and opens no transaction, so the caller
 * has to supply one.
 */
#include "core/DbVerTable.h"

#include "core/DM1Unit.h"

#include <QSqlQuery>

namespace DbVerTable {

namespace {

bool IsQuote(QChar c) { return c == u'"' || c == u'\'' || c == u'`' || c == u'['; }

QChar ClosingQuote(QChar open) { return open == u'[' ? QChar(u']') : open; }

// Index just past the quoted run that starts at i (doubled quotes stay inside).
qsizetype SkipQuoted(const QString &s, qsizetype i)
{
    const QChar close = ClosingQuote(s[i]);
    for (++i; i < s.size(); ++i) {
        if (s[i] == close) {
            // Doubling escapes the quote for all kinds but brackets. For 'a''b' starting at 0 the
            // pair in the middle is skipped and the result is 6.
            if (close != u']' && i + 1 < s.size() && s[i + 1] == close) {
                ++i;
                continue;
            }
            return i + 1;
        }
    }
    // An unclosed quote runs to the end of the text, which also ends the loops of the callers.
    return i;
}

QString Unquote(const QString &token)
{
    if (token.size() >= 2 && IsQuote(token[0]))
        return token.mid(1, token.size() - 2);
    return token;
}

// The first token of an item and where it ends.
QString FirstToken(const QString &item, qsizetype &end)
{
    // The token keeps its quotes, so callers can tell a quoted name from a keyword. An unquoted
    // one also ends at a parenthesis: "CHECK(x > 0)" gives CHECK.
    qsizetype i = 0;
    while (i < item.size() && item[i].isSpace())
        ++i;
    const qsizetype start = i;
    if (i < item.size() && IsQuote(item[i])) {
        end = SkipQuoted(item, i);
    } else {
        while (i < item.size() && !item[i].isSpace() && item[i] != u'(')
            ++i;
        end = i;
    }
    return item.mid(start, end - start);
}

// These words end the type of a column. They are in capitals because the scanned word is converted
// before comparing.
const char *const kColumnConstraintWords[] = {"CONSTRAINT", "PRIMARY", "NOT",        "NULL",      "UNIQUE", "CHECK",
                                              "DEFAULT",    "COLLATE", "REFERENCES", "GENERATED", "AS"};
const char *const kTableConstraintWords[] = {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"};

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Offset of the first column-constraint keyword at depth 0 after `from`, or the item's length.
qsizetype ConstraintStart(const QString &item, qsizetype from)
{
    // In "code VARCHAR(9) COLLATE GERMAN" the scan passes VARCHAR and the parentheses and returns
    // 16, where COLLATE starts. Words are compared whole, so NOTE is not taken for NOT.
    int depth = 0;
    for (qsizetype i = from; i < item.size();) {
        const QChar c = item[i];
        if (IsQuote(c)) {
            i = SkipQuoted(item, i);
            continue;
        }
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (depth == 0 && IsWordChar(c) && (i == 0 || !IsWordChar(item[i - 1]))) {
            qsizetype j = i;
            while (j < item.size() && IsWordChar(item[j]))
                ++j;
            const QString word = item.mid(i, j - i).toUpper();
            for (const char *w : kColumnConstraintWords)
                if (word == QLatin1String(w))
                    return i;
            i = j;
            continue;
        }
        ++i;
    }
    return item.size();
}

QString QuoteIdent(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

// "CREATE TABLE t (a INTEGER, b DECIMAL(10,2), PRIMARY KEY (a, b))" gives three items, since only
// commas at depth 1 separate. An empty list means that no definition could be read.
QStringList SplitDefinition(const QString &createSql)
{
    QStringList items;
    qsizetype open = -1;
    for (qsizetype i = 0; i < createSql.size();) {
        // A quoted table name may itself contain a parenthesis.
        if (IsQuote(createSql[i])) {
            i = SkipQuoted(createSql, i);
            continue;
        }
        if (createSql[i] == u'(') {
            open = i;
            break;
        }
        ++i;
    }
    if (open < 0)
        return items;
    int depth = 1;
    qsizetype itemStart = open + 1;
    for (qsizetype i = open + 1; i < createSql.size();) {
        const QChar c = createSql[i];
        if (IsQuote(c)) {
            i = SkipQuoted(createSql, i);
            continue;
        }
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (--depth == 0) {
                const QString last = createSql.mid(itemStart, i - itemStart).trimmed();
                if (!last.isEmpty())
                    items << last;
                return items;
            }
        } else if (c == u',' && depth == 1) {
            items << createSql.mid(itemStart, i - itemStart).trimmed();
            itemStart = i + 1;
        }
        ++i;
    }
    return {}; // unbalanced
}

// Returns an empty string for a table constraint. Only unquoted words count as keywords, so a
// column named "check" in quotes is still found.
QString ColumnOfItem(const QString &item)
{
    qsizetype end = 0;
    const QString token = FirstToken(item, end);
    if (!token.isEmpty() && !IsQuote(token[0])) {
        const QString upper = token.toUpper();
        for (const char *w : kTableConstraintWords)
            if (upper == QLatin1String(w))
                return QString();
    }
    return Unquote(token);
}

// Replaces what stands between the name and the first constraint, even if that is nothing; the
// name keeps its quotes.
QString WithColumnType(const QString &item, const QString &type)
{
    qsizetype nameEnd = 0;
    const QString name = FirstToken(item, nameEnd);
    const QString rest = item.mid(ConstraintStart(item, nameEnd)).trimmed();
    QString out = name + QLatin1Char(' ') + type;
    if (!rest.isEmpty())
        out += QLatin1Char(' ') + rest;
    return out;
}

// The comparison with sqlite_master is case-sensitive, so the table must be spelled as it was
// created.
QString TableSql(const QSqlDatabase &db, const QString &table)
{
    const QVariant sql =
        DbScalar(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name=?"), {table});
    if (sql.isNull())
        throw EDatabaseError(QStringLiteral("no such table: ") + table);
    return sql.toString();
}

QStringList ColumnNames(const QSqlDatabase &db, const QString &table)
{
    QStringList names;
    QSqlQuery q = DbExec(db, QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {table});
    while (DbNext(q))
        names << q.value(0).toString();
    return names;
}

// The callback edits the items in place. It runs before anything is written, so an exception from
// it leaves the table as it was.
void Rebuild(const QSqlDatabase &db, const QString &table, const std::function<void(QStringList &)> &edit)
{
    QStringList items = SplitDefinition(TableSql(db, table));
    if (items.isEmpty())
        throw EDatabaseError(QStringLiteral("Tabellendefinition nicht lesbar: ") + table);
    edit(items);

    // Collected before the table goes: dropping it drops its indexes and triggers with it.
    QStringList dependants;
    {
        // Indexes SQLite makes for UNIQUE or PRIMARY KEY have no SQL and return with the new
        // table. The block ends the query before the DROP, which an open read could block.
        QSqlQuery q = DbExec(db,
                             QStringLiteral("SELECT sql FROM sqlite_master WHERE type IN ('index','trigger') "
                                            "AND tbl_name=? AND sql IS NOT NULL ORDER BY type, name"),
                             {table});
        while (DbNext(q))
            dependants << q.value(0).toString();
    }
    // SQLite creates sqlite_sequence only with the first AUTOINCREMENT table; reading it earlier
    // would fail.
    const bool hasSequence =
        DbScalar(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name='sqlite_sequence'"))
            .toInt()
        > 0;
    // Read now because DROP TABLE also removes the counter row.
    const QVariant oldSeq = hasSequence
        ? DbScalar(db, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name=?"), {table})
        : QVariant();

    const QString temp = table + QStringLiteral("_neu");
    DbExec(db, QStringLiteral("DROP TABLE IF EXISTS ") + QuoteIdent(temp));
    const QString createSql = QStringLiteral("CREATE TABLE ") + QuoteIdent(temp) + QStringLiteral(" (\n  ")
        + items.join(QStringLiteral(",\n  ")) + QStringLiteral("\n)");
    DbExec(db, createSql);

    // Columns are matched by name, not position. New ones take their default, and those missing
    // from the new definition are not copied.
    const QStringList oldCols = ColumnNames(db, table);
    QStringList common;
    for (const QString &c : ColumnNames(db, temp))
        if (oldCols.contains(c, Qt::CaseInsensitive))
            common << QuoteIdent(c);
    if (!common.isEmpty()) {
        const QString cols = common.join(QStringLiteral(", "));
        DbExec(db,
               QStringLiteral("INSERT INTO ") + QuoteIdent(temp) + QStringLiteral(" (") + cols
                   + QStringLiteral(") SELECT ") + cols + QStringLiteral(" FROM ") + QuoteIdent(table));
    }
    DbExec(db, QStringLiteral("DROP TABLE ") + QuoteIdent(table));
    // Possible only once the old name is free. The saved index and trigger texts use that name, so
    // they follow after it.
    DbExec(db, QStringLiteral("ALTER TABLE ") + QuoteIdent(temp) + QStringLiteral(" RENAME TO ") + QuoteIdent(table));
    for (const QString &sql : dependants)
        DbExec(db, sql);

    // Ids given once are never given again, as with the counters of old.
    if (!oldSeq.isNull() && createSql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive)) {
        // The copy sets the counter to the highest id copied. If 10 was given out but only ids up
        // to 8 remain, max(8, 10) keeps 10 and the next id is 11.
        QSqlQuery q =
            DbExec(db, QStringLiteral("UPDATE sqlite_sequence SET seq=max(seq, ?) WHERE name=?"), {oldSeq, table});
        // No row to update means that nothing was copied, so the old counter is inserted.
        if (q.numRowsAffected() == 0)
            DbExec(db, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {table, oldSeq});
    }
}

// Appended last, as SQLite wants table constraints after the columns. Existing rows are checked
// during the copy, so one that breaks a new CHECK or UNIQUE makes the rebuild fail.
void AddConstraint(const QSqlDatabase &db, const QString &table, const QString &constraint)
{
    Rebuild(db, table, [&](QStringList &items) { items << constraint; });
}

// Applies all changes in a single rebuild. An unknown column throws while the items are edited,
// before the table is touched.
void ChangeColumnTypes(const QSqlDatabase &db, const QString &table, const QList<QPair<QString, QString>> &types)
{
    Rebuild(db, table, [&](QStringList &items) {
        for (const auto &[column, type] : types) {
            bool found = false;
            for (QString &item : items) {
                if (ColumnOfItem(item).compare(column, Qt::CaseInsensitive) == 0) {
                    item = WithColumnType(item, type);
                    found = true;
                    break;
                }
            }
            if (!found)
                throw EDatabaseError(QStringLiteral("no such column: ") + table + QLatin1Char('.') + column);
        }
    });
}

void CheckForeignKeys(const QSqlDatabase &db)
{
    QSqlQuery q = DbExec(db, QStringLiteral("PRAGMA foreign_key_check"));
    if (DbNext(q))
        throw EDatabaseError(QStringLiteral("FOREIGN KEY constraint failed: %1 (rowid %2) -> %3")
                                 .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString()));
}

} // namespace DbVerTable
