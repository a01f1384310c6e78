#pragma once
// A custom data connection: the program answers the engine's events with its columns and rows.
// The engine calls, for every data view that uses a connection: OnGetCols, OnOpen once, then per
// pass OnFirst and for each row OnEOF, OnValidateRow, OnGetRow, OnNext until OnEOF answers true,
// and OnRestore at the end of the run.
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>

namespace Rpt {

enum class ColumnType { Text, Integer, Boolean, Float };

struct ColumnDef {
    QString name;
    ColumnType type = ColumnType::Text;
    int width = 4;
    QString fullName{};
    QString description{};
};

class ColumnWriter {
public:
    void writeField(const QString &name, ColumnType type, int width = 4, const QString &fullName = QString(),
                    const QString &description = QString())
    {
        columns.append({name, type, width, fullName, description});
    }
    QVector<ColumnDef> columns;
};

struct FieldValue {
    QVariant value; // null QVariant: a null value
    QString format; // floats: "0.00" and the like
};

// One value per declared column, in declared order; the engine refuses a row with more or fewer.
class RowWriter {
public:
    void writeText(const QString &v) { values.append({v, {}}); }
    void writeInteger(qint64 v) { values.append({QVariant(v), {}}); }
    void writeBoolean(bool v) { values.append({QVariant(v), {}}); }
    void writeFloat(double v, const QString &format = QStringLiteral("0.00")) { values.append({QVariant(v), format}); }
    void writeNull() { values.append({QVariant(), {}}); }
    QVector<FieldValue> values;
};

class ReportConnection {
public:
    explicit ReportConnection(const QString &name = QString()) : name(name) { }
    virtual ~ReportConnection() = default;

    QString name;

    std::function<void(ColumnWriter &)> OnGetCols;
    std::function<void()> OnOpen;
    std::function<void()> OnFirst;
    std::function<bool()> OnEOF;         // unset: no rows
    std::function<bool()> OnValidateRow; // unset: every row is printed
    std::function<void(RowWriter &)> OnGetRow;
    std::function<void()> OnNext;
    std::function<void()> OnRestore;
};

// The text a value prints as: floats by their format with the German decimal comma, booleans
// as "True"/"False", null as empty text.
QString DisplayText(const FieldValue &v, ColumnType type);

// Delphi-style float pattern: "0.00", "0.0", "0", "#,##0.00"; decimal comma, thousands point.
QString FormatFloatPattern(const QString &pattern, double value);

} // namespace Rpt
