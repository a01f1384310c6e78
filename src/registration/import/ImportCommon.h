#pragma once
// Pieces the points-list imports share: messages shown with the normal pointer, the database
// error report, and values converted to what a master-database column holds.
#include "platform/UserDialogs.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <exception>
#include <string>

class EDatabaseError;
class QSqlQuery;
struct sqlite3;
struct sqlite3_stmt;

namespace ImportCommon {

// The normal pointer while it lives, also under an hourglass of the caller.
class TNormalCursor {
public:
    TNormalCursor();
    ~TNormalCursor();
    TNormalCursor(const TNormalCursor &) = delete;
    TNormalCursor &operator=(const TNormalCursor &) = delete;

private:
    bool m_set = false;
};

// A box captioned "Torvana", shown with the normal pointer.
void ShowMessage(const QString &text, UserDialogs::Icon icon);
// "DB-Error (tag): message" in the log and "DB-Fehler [tag]: message" in a box, normal pointer.
void ReportError(const QString &tag, const QString &message);

// An error of the database file itself (full, unwritable, damaged) rather than of the row: a
// run that stores row by row ends there, as every later row would fail too.
bool IsFileError(const EDatabaseError &e);
// After a row failed inside the caller's transaction: true when the run must end there and roll
// back, because the file failed or SQLite ended the transaction with the row (every later row
// would then commit on its own).
bool EndsRun(const QSqlDatabase &db, const std::exception &e);

// After a loop of next() over a file from outside: a read that stopped on an error (a damaged
// page) throws EDatabaseError instead of passing for the last row.
void CheckReadDone(const QSqlQuery &query);

// Day number of a date as the database stores it; NULL for an invalid date.
QVariant DayNumber(const QDate &date);
// "2024-06-01", "01.06.2024", "01-06-2024", "01/06/2024"; invalid when none fits.
QDate ParseListDate(const QString &text);

enum class TColumnKind { Text, Integer, Real };

struct TColumnInfo {
    QString name;
    TColumnKind kind = TColumnKind::Text;
};

// The columns of a table in their order, with the kind their declared type gives.
QList<TColumnInfo> TableColumns(const QSqlDatabase &db, const QString &table);

// A value of a file converted for a column: dates become day numbers in number columns, texts
// in number columns must read as numbers (or dates), numbers in text columns become text.
// false with a message when the value does not fit the column.
bool ToColumnValue(const QVariant &value, TColumnKind kind, QVariant &out, QString *error);

// One INSERT (or UPDATE) run many times on the connection's own SQLite handle: the tens of
// thousands of rows of a points list go in without the per-value overhead of the Qt SQL layer.
// Inside the caller's transaction like any other statement. Indexes of the bind calls count from 0.
class TFastInsert {
public:
    TFastInsert(const QSqlDatabase &db, const QString &sql); // throws EDatabaseError
    ~TFastInsert();
    TFastInsert(const TFastInsert &) = delete;
    TFastInsert &operator=(const TFastInsert &) = delete;

    // The text must stay unchanged until Exec: it is not copied. A null text is an empty text.
    void BindText(int index, const QString &text);
    // UTF-8 bytes, not copied either; never NULL.
    void BindUtf8(int index, const char *data, size_t size);
    void BindDouble(int index, double value);
    void BindInt(int index, qint64 value);
    void BindNull(int index);
    void Bind(int index, const QVariant &value); // copies; NULL for a null variant
    // Runs the statement and makes it ready for the next row. Throws EDatabaseError.
    void Exec();
    // The rows the last Exec changed.
    int Changes() const;

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};

// One SELECT run many times on the connection's own SQLite handle, line after line of an import:
// the Qt SQL layer rebuilt the record of every column at each run, most of the time of a read by
// key. The values are those the Qt driver gives (a whole number as qlonglong, a real as double,
// text as QString, NULL as a null value), for the VarTo... conversions.
class TFastSelect {
public:
    TFastSelect(const QSqlDatabase &db, const QString &sql); // throws EDatabaseError
    ~TFastSelect();
    TFastSelect(const TFastSelect &) = delete;
    TFastSelect &operator=(const TFastSelect &) = delete;

    // Starts a run with these values for the placeholders, in order; a count that does not match
    // them fails.
    void Run(const QVariantList &binds);
    // The next row of the run; a step that fails throws, as DbNext does, instead of ending it.
    bool Next();
    QVariant Value(int column) const;
    // Ends the run, so that it holds nothing open on the file.
    void Finish();

private:
    EDatabaseError Failure() const;

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace ImportCommon
