/*
 * Groundwork for list imports: dialogs shown over a busy cursor, conversion of list values to
 * column values, judging of database errors, and prepared statements run directly on SQLite.
 * TableColumns yields the kind that ToColumnValue converts to, and its result suits
 * TFastInsert::Bind. Both statement classes borrow the connection's handle and own only their
 * statement, so they must be destroyed before the connection closes. Their SQLite failures are
 * thrown as EDatabaseError with the primary result code, which IsFileError and EndsRun use to tell
 * a bad row from a lost run.
 */
#include "registration/import/ImportCommon.h"

#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ResourceStrings.h"
#include "core/ui/Progress.h"
#include "platform/Format.h"
#include "platform/SqliteCollation.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

namespace ImportCommon {

TNormalCursor::TNormalCursor()
{
    // Without a GUI application there is no cursor to change, and without an override the arrow is
    // not needed. m_set records the push, so the destructor pops exactly what was pushed here.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) && QGuiApplication::overrideCursor()) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
        m_set = true;
    }
}

TNormalCursor::~TNormalCursor()
{
    if (m_set)
        QGuiApplication::restoreOverrideCursor();
}

void ShowMessage(const QString &text, UserDialogs::Icon icon)
{
    // An import's progress window would stay in front of its closing message and look hung.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *progress = qobject_cast<TProgressForm *>(w); progress && progress->isVisible())
            progress->hide();
    TNormalCursor normal;
    UserDialogs::message(text, icon, UserDialogs::Ok, UserDialogs::NoButton, UserDialogs::productCaption());
}

void ReportError(const QString &tag, const QString &message)
{
    TNormalCursor normal;
    ReportDbError(tag, message, DbErrorStyle::Report, tag);
}

// Days since DayNumberEpoch as a double; an invalid date gives a null of type double, which binds
// as NULL.
QVariant DayNumber(const QDate &date)
{
    if (!date.isValid())
        return QVariant(QMetaType(QMetaType::Double));
    return double(DayNumberEpoch().daysTo(date));
}

QDate ParseListDate(const QString &text)
{
    const QString t = text.trimmed();
    // The first format that fits wins, and day comes before month except in the ISO form.
    // "3.4.2024" fails "dd.MM.yyyy" for lack of two digits and is read by "d.M.yyyy" as 3 April
    // 2024.
    static const char *const formats[] = {"yyyy-MM-dd", "dd.MM.yyyy", "d.M.yyyy", "dd-MM-yyyy", "dd/MM/yyyy"};
    for (const char *f : formats) {
        const QDate d = QDate::fromString(t, QLatin1String(f));
        if (d.isValid())
            return d;
    }
    return QDate();
}

bool IsFileError(const EDatabaseError &e)
{
    // The low byte is the primary code, so extended codes count too: SQLITE_IOERR_READ is 266, and
    // 266 & 0xff is 10, SQLITE_IOERR. These conditions concern the file and not one row, so the
    // next row would fare no better.
    switch (e.sqliteCode() & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return true;
    default: return false;
    }
}

bool EndsRun(const QSqlDatabase &db, const std::exception &e)
{
    if (const auto *d = dynamic_cast<const EDatabaseError *>(&e); d && IsFileError(*d))
        return true;
    // SQLite can roll back the whole transaction by itself on some errors. Going on would then
    // write the remaining rows outside it, with the earlier ones gone. A caller without an open
    // transaction gets true for any error.
    return !DbInTransaction(db);
}

// Meant for the end of a read loop: a query that stops yielding rows may have finished or failed,
// and only lastError tells which. A native code that is no number is passed on as 0.
void CheckReadDone(const QSqlQuery &query)
{
    const QSqlError e = query.lastError();
    if (e.isValid()) {
        bool ok = false;
        const int code = e.nativeErrorCode().toInt(&ok);
        const QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
        throw EDatabaseError(SqliteErrorText(ok ? code : 0, text), ok ? code & 0xff : 0);
    }
}

QList<TColumnInfo> TableColumns(const QSqlDatabase &db, const QString &table)
{
    QList<TColumnInfo> columns;
    QSqlQuery q = DbExec(db, QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {table});
    while (DbNext(q)) {
        TColumnInfo c;
        c.name = q.value(0).toString();
        // The order of the tests matters, as in SQLite: "INT" is looked for first, so a type such
        // as "POINT" counts as Integer. VARCHAR(20) becomes Text, while DOUBLE, NUMERIC and DATE
        // fall through to Real.
        const QString type = q.value(1).toString().toUpper();
        // SQLite's affinity rules, as far as they matter here.
        if (type.contains(QLatin1String("INT")))
            c.kind = TColumnKind::Integer;
        else if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("TEXT"))
                 || type.contains(QLatin1String("CLOB")))
            c.kind = TColumnKind::Text;
        else if (type.isEmpty() || type.contains(QLatin1String("BLOB")))
            c.kind = TColumnKind::Text;
        else
            c.kind = TColumnKind::Real;
        columns.append(c);
    }
    if (columns.isEmpty())
        throw EDatabaseError(QStringLiteral("no such table: %1").arg(table));
    return columns;
}

// Converts by the target kind first and the source type second. On false, out is left untouched
// and error, if given, holds the message; null and blank input are valid and become NULL.
bool ToColumnValue(const QVariant &value, TColumnKind kind, QVariant &out, QString *error)
{
    if (value.isNull()) {
        out = QVariant();
        return true;
    }
    const int type = value.metaType().id();
    if (kind == TColumnKind::Text) {
        if (type == QMetaType::QDate)
            out = value.toDate().toString(Qt::ISODate);
        else if (type == QMetaType::Bool)
            out = value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        else
            out = value.toString();
        return true;
    }
    if (type == QMetaType::QDate) {
        out = DayNumber(value.toDate());
        return true;
    }
    if (type == QMetaType::Bool) {
        out = value.toBool() ? 1 : 0;
        return true;
    }
    if (type == QMetaType::QString) {
        const QString s = value.toString().trimmed();
        if (s.isEmpty()) {
            out = QVariant();
            return true;
        }
        double d = 0;
        if (ParseDecimal(s, d)) {
            // A whole number becomes an integer in an Integer column, 3.0 giving 3; 3.5 stays a
            // double there and is not rounded.
            out = kind == TColumnKind::Integer && d == double(qint64(d)) ? QVariant(qint64(d)) : QVariant(d);
            return true;
        }
        // Dates are tried only after the number parse has failed, and are stored as day numbers
        // like real QDate values.
        const QDate date = ParseListDate(s);
        if (date.isValid()) {
            out = DayNumber(date);
            return true;
        }
        if (error)
            *error = Format(LoadStr(Msg::ImportKeinGleitkommawert), {s});
        return false;
    }
    out = value;
    return true;
}

TFastInsert::TFastInsert(const QSqlDatabase &db, const QString &sql) : m_db(SqliteCollation::Handle(db))
{
    if (!m_db)
        throw EDatabaseError(QStringLiteral("database not open"));
    if (sqlite3_prepare16_v2(m_db, sql.utf16(), int(sql.size() * 2), &m_stmt, nullptr) != SQLITE_OK) {
        const int rc = sqlite3_errcode(m_db);
        const QString why = SqliteErrorText(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
        // The destructor does not run when a constructor throws, so the statement is finalized
        // here. The message is fetched first, because later calls may replace it.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw EDatabaseError(why, rc & 0xff);
    }
}

TFastInsert::~TFastInsert() { sqlite3_finalize(m_stmt); }

// Takes a zero-based index, while SQLite counts from 1. SQLITE_STATIC makes SQLite keep the
// pointer without copying, so the text must stay alive and unchanged until Exec has run. A null
// QString is stored as empty text; NULL needs BindNull.
void TFastInsert::BindText(int index, const QString &text)
{
    static const char16_t empty = 0;
    const void *data = text.isNull() ? static_cast<const void *>(&empty) : static_cast<const void *>(text.utf16());
    sqlite3_bind_text16(m_stmt, index + 1, data, int(text.size() * 2), SQLITE_STATIC);
}

// The size is in bytes, and the buffer must outlive Exec as in BindText. A null data pointer
// stands for empty text and must come with size 0.
void TFastInsert::BindUtf8(int index, const char *data, size_t size)
{
    static const char empty = 0;
    sqlite3_bind_text(m_stmt, index + 1, data ? data : &empty, int(size), SQLITE_STATIC);
}

void TFastInsert::BindDouble(int index, double value) { sqlite3_bind_double(m_stmt, index + 1, value); }

void TFastInsert::BindInt(int index, qint64 value) { sqlite3_bind_int64(m_stmt, index + 1, value); }

void TFastInsert::BindNull(int index) { sqlite3_bind_null(m_stmt, index + 1); }

void TFastInsert::Bind(int index, const QVariant &value)
{
    if (value.isNull()) {
        BindNull(index);
        return;
    }
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: BindDouble(index, value.toDouble()); return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool: BindInt(index, value.toLongLong()); return;
    default: {
        const QString text = value.toString();
        if (text.isNull()) { // as the Qt driver binds it
            BindNull(index);
            return;
        }
        // The text is a local that dies before Exec, so SQLite must take its own copy, unlike in
        // BindText.
        sqlite3_bind_text16(m_stmt, index + 1, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
        return;
    }
    }
}

// Runs one row and makes the statement ready for the next. A reset keeps the bindings, so a
// parameter not bound again repeats the previous row's value. A statement that returns rows ends
// up in the error branch.
void TFastInsert::Exec()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_DONE) {
        sqlite3_reset(m_stmt);
        return;
    }
    const QString why = SqliteErrorText(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
    sqlite3_reset(m_stmt);
    throw EDatabaseError(why, rc & 0xff);
}

// Counts for the connection's latest completed write, so it has to be read directly after Exec.
int TFastInsert::Changes() const { return sqlite3_changes(m_db); }

TFastSelect::TFastSelect(const QSqlDatabase &db, const QString &sql) : m_db(SqliteCollation::Handle(db))
{
    if (!m_db)
        throw EDatabaseError(QStringLiteral("database not open"));
    if (sqlite3_prepare16_v2(m_db, sql.utf16(), int(sql.size() * 2), &m_stmt, nullptr) != SQLITE_OK) {
        const EDatabaseError e = Failure();
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw e;
    }
}

TFastSelect::~TFastSelect() { sqlite3_finalize(m_stmt); }

// Reads the connection's last error, so it must be called before another SQLite call on that
// connection.
EDatabaseError TFastSelect::Failure() const
{
    const int rc = sqlite3_errcode(m_db);
    return EDatabaseError(SqliteErrorText(rc, QString::fromUtf8(sqlite3_errmsg(m_db))), rc & 0xff);
}

void TFastSelect::Run(const QVariantList &binds)
{
    // SQLite refuses to bind to a statement that is still being stepped, so a previous read is
    // ended first.
    sqlite3_reset(m_stmt);
    // SQLite would treat missing values as NULL without complaint; the count check turns that into
    // an error.
    if (binds.size() != sqlite3_bind_parameter_count(m_stmt))
        throw EDatabaseError(QStringLiteral("Die Anweisung erwartet %1 Werte, nicht %2")
                                 .arg(sqlite3_bind_parameter_count(m_stmt))
                                 .arg(binds.size()));
    for (int i = 0; i < int(binds.size()); ++i) {
        const QVariant &v = binds.at(i);
        int rc;
        switch (v.isNull() ? QMetaType::UnknownType : v.metaType().id()) {
        case QMetaType::UnknownType: rc = sqlite3_bind_null(m_stmt, i + 1); break;
        case QMetaType::Double:
        case QMetaType::Float: rc = sqlite3_bind_double(m_stmt, i + 1, v.toDouble()); break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Bool: rc = sqlite3_bind_int64(m_stmt, i + 1, v.toLongLong()); break;
        default: {
            const QString text = v.toString();
            rc = text.isNull()
                ? sqlite3_bind_null(m_stmt, i + 1)
                : sqlite3_bind_text16(m_stmt, i + 1, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
            break;
        }
        }
        if (rc != SQLITE_OK)
            throw Failure();
    }
}

// Callers must stop at the first false: stepping a finished statement again makes SQLite start the
// query over.
bool TFastSelect::Next()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const QString why = SqliteErrorText(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
    sqlite3_reset(m_stmt);
    throw EDatabaseError(why, rc & 0xff);
}

// Ends a read before its last row, so that the open statement no longer holds its read lock; the
// bindings remain.
void TFastSelect::Finish() { sqlite3_reset(m_stmt); }

// Valid only after Next returned true. The type is that of the stored value, not of the column
// declaration, and text and blobs are copied, so the result survives the next step.
QVariant TFastSelect::Value(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT: {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return QVariant(QString::fromUtf8(t, t ? sqlite3_column_bytes(m_stmt, column) : 0));
    }
    case SQLITE_BLOB: {
        const auto *b = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
        return QVariant(QByteArray(b, sqlite3_column_bytes(m_stmt, column)));
    }
    default: return QVariant();
    }
}

} // namespace ImportCommon
