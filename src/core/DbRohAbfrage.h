#pragma once
// A SELECT on the connection's own SQLite handle, for the reads that run on every command over a
// whole field: a QSqlQuery makes a QVariant of every column of every row, most of such a read's
// time. Values read as VarToStrNull, VarToIntNull, VarToBoolNull and VarToFloatNull read them, a
// stored value of the wrong shape refused alike.
#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/ResourceStrings.h"
#include "platform/SqliteCollation.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The texts of a column whose values repeat from row to row (a category, a nation, a club): each
// distinct value is made once and shared by every row that holds it.
class TTextVorrat {
    friend class TDbRohAbfrage;
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_texte; // by UTF-8 bytes
};

class TDbRohAbfrage {
public:
    // Binds whole numbers as such, everything else as its text.
    TDbRohAbfrage(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {})
        : m_db(SqliteCollation::Handle(db))
    {
        if (!m_db)
            throw EDatabaseError(LoadStr(Msg::DatenbankverbindungNichtOffen));
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK)
            throw Fehler(); // nothing prepared: nothing to finalize
        m_letzte.resize(size_t(std::max(0, sqlite3_column_count(m_stmt))));
        for (int i = 0; i < int(binds.size()); ++i) {
            const QVariant &v = binds[i];
            int rc;
            if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
                rc = sqlite3_bind_int64(m_stmt, i + 1, v.toLongLong());
            } else {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text(m_stmt, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
            if (rc != SQLITE_OK) {
                // No destructor runs for a constructor that throws.
                const EDatabaseError e = Fehler();
                sqlite3_finalize(m_stmt);
                throw e;
            }
        }
    }
    ~TDbRohAbfrage() { sqlite3_finalize(m_stmt); }
    TDbRohAbfrage(const TDbRohAbfrage &) = delete;
    TDbRohAbfrage &operator=(const TDbRohAbfrage &) = delete;

    // The next row; a step that fails is an error, not the end of the rows.
    bool Weiter()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            throw Fehler();
        return false;
    }

    bool Null(int spalte) const { return sqlite3_value_type(Spalte(spalte)) == SQLITE_NULL; }
    QString Text(int spalte) const
    {
        sqlite3_value *v = Spalte(spalte);
        switch (sqlite3_value_type(v)) {
        case SQLITE_NULL: return QString();
        case SQLITE_TEXT: return Wiederholt(spalte, v);
        default: return VarToStrNull(Wert(v));
        }
    }
    // As Text, from the pool of the column's texts.
    QString Text(int spalte, TTextVorrat &vorrat) const
    {
        sqlite3_value *v = Spalte(spalte);
        const auto *t =
            sqlite3_value_type(v) == SQLITE_TEXT ? reinterpret_cast<const char *>(sqlite3_value_text(v)) : nullptr;
        if (!t)
            return Text(spalte);
        const std::string_view bytes(t, size_t(sqlite3_value_bytes(v)));
        auto it = vorrat.m_texte.find(bytes);
        if (it == vorrat.m_texte.end())
            it = vorrat.m_texte.emplace(std::string(bytes), QString::fromUtf8(t, qsizetype(bytes.size()))).first;
        return it->second;
    }
    int Ganzzahl(int spalte) const
    {
        sqlite3_value *v = Spalte(spalte);
        switch (sqlite3_value_type(v)) {
        case SQLITE_NULL: return 0;
        case SQLITE_INTEGER: {
            const sqlite3_int64 n = sqlite3_value_int64(v);
            if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
                return int(n);
            break;
        }
        default: break;
        }
        return VarToIntNull(Wert(v));
    }
    bool Wahr(int spalte) const
    {
        sqlite3_value *v = Spalte(spalte);
        switch (sqlite3_value_type(v)) {
        case SQLITE_NULL: return false;
        case SQLITE_INTEGER: return sqlite3_value_int64(v) != 0;
        case SQLITE_FLOAT: return sqlite3_value_double(v) != 0.0;
        default: return VarToBoolNull(Wert(v));
        }
    }
    double Zahl(int spalte) const
    {
        sqlite3_value *v = Spalte(spalte);
        switch (sqlite3_value_type(v)) {
        case SQLITE_NULL: return 0.0;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT: return sqlite3_value_double(v);
        default: return VarToFloatNull(Wert(v));
        }
    }

private:
    // The column's value of the current row, read by the sqlite3_value_… calls: each column call
    // takes the connection's lock and sets its error state anew, and a value read took three of
    // them. The value is not guarded by the lock; the reader runs on its connection's thread.
    sqlite3_value *Spalte(int spalte) const { return sqlite3_column_value(m_stmt, spalte); }

    // The text last read from a column: a club, a category or a team repeats over the rows that
    // follow, and those rows share its string instead of each making one.
    struct TLetzterText {
        std::string bytes;
        QString text; // null: none read yet
    };

    QString Wiederholt(int spalte, sqlite3_value *v) const
    {
        const auto *t = reinterpret_cast<const char *>(sqlite3_value_text(v));
        const std::string_view bytes(t, t ? size_t(sqlite3_value_bytes(v)) : 0);
        if (size_t(spalte) >= m_letzte.size())
            return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        TLetzterText &l = m_letzte[size_t(spalte)];
        if (l.text.isNull() || std::string_view(l.bytes) != bytes) {
            l.bytes.assign(bytes);
            l.text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        }
        return l.text;
    }
    // The value as the Qt driver gives it, for the conversions that check its shape.
    static QVariant Wert(sqlite3_value *v)
    {
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_value_int64(v)));
        case SQLITE_FLOAT: return QVariant(sqlite3_value_double(v));
        case SQLITE_TEXT: {
            const auto *t = reinterpret_cast<const char *>(sqlite3_value_text(v));
            return QVariant(QString::fromUtf8(t, t ? sqlite3_value_bytes(v) : 0));
        }
        case SQLITE_BLOB: {
            const auto *b = static_cast<const char *>(sqlite3_value_blob(v));
            return QVariant(QByteArray(b, sqlite3_value_bytes(v)));
        }
        default: return QVariant();
        }
    }
    EDatabaseError Fehler() const
    {
        const int code = sqlite3_errcode(m_db) & 0xFF;
        return EDatabaseError(SqliteErrorText(code, QString::fromUtf8(sqlite3_errmsg(m_db))), code);
    }

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
    mutable std::vector<TLetzterText> m_letzte; // by column
};
