#pragma once
// Read-only access to one dBase file (.dbf) through shapelib. Records marked as deleted are
// passed over by the cursor. Records are read one at a time as the cursor moves, so a large file
// opens at once; Open has checked that the file holds every record its header counts.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

class TDbfReader {
public:
    TDbfReader() = default;
    ~TDbfReader();
    TDbfReader(const TDbfReader &) = delete;
    TDbfReader &operator=(const TDbfReader &) = delete;

    // false with a message in *error when the file cannot be read as a dBase file.
    bool Open(const QString &path, QString *error = nullptr);
    // Set when Open refused a dBase file that is cut short or whose header does not fit what
    // follows, or when Next met a record that would not read: what is wrong, as a phrase for
    // "... ist unvollständig oder beschädigt: <phrase>". Empty otherwise.
    QString Damage() const { return m_damage; }
    void Close();
    bool IsOpen() const { return m_handle != nullptr; }

    // iconv name of the text encoding; taken from the file's language byte or its .cpg file when
    // they name one, else "CP1252". Can be set after Open.
    QByteArray Encoding() const { return m_encoding; }
    void SetEncoding(const QByteArray &iconvName) { m_encoding = iconvName; }
    // True when the language byte or the .cpg file named the encoding (CP1252 was not guessed).
    bool EncodingNamed() const { return m_encodingNamed; }

    int FieldCount() const { return int(m_fields.size()); }
    QString FieldName(int field) const;
    char FieldType(int field) const; // 'C', 'N', 'F', 'L', 'D', 'M', ...
    int FieldWidth(int field) const;
    int FieldDecimals(int field) const;
    int FieldIndex(const QString &name) const; // letter case ignored; -1 when absent

    // The records the header counts, deleted ones included.
    int RecordCount() const { return m_records; }

    // Record cursor over the records not deleted, in file order: Next() before the first.
    // Next is false at the end and at a record that does not read (then Damage() says so).
    void Rewind() { m_pos = -1; }
    bool Next();
    int RecordNumber() const; // physical number (0-based) of the current record, -1 before the first

    // Values of the current record. Blank fields are NULL; 'C' gives text (trimmed), 'N'/'F' a
    // qlonglong when the field has no decimals and fits, else a double, 'L' a bool, 'D' a QDate.
    bool IsNull(int field) const;
    QVariant Value(int field) const;
    QVariant Value(const QString &fieldName) const; // invalid QVariant for an unknown field
    QString Text(int field) const;                  // the value as text, "" when NULL

private:
    struct Field {
        QString name;
        char type;
        int width;
        int decimals;
    };
    bool ValidCell(int field) const;

    void *m_handle = nullptr; // DBFHandle
    QVector<Field> m_fields;
    int m_records = 0;
    int m_pos = -1; // physical number of the current record
    QString m_damage;
    QByteArray m_encoding = "CP1252";
    bool m_encodingNamed = false;
};
