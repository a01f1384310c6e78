#pragma once
// The pages of an SQLite file read straight from its bytes, for rescuing rows that the engine
// cannot reach any more: the leaves of a table under a damaged interior page hold whole rows
// still, but no tree leads to them. Only reads; knows nothing of the program's tables.
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <optional>

namespace SqlitePages {

struct TRow {
    qint64 rowid = 0;
    QVariantList values; // the record's fields in column order; an INTEGER PRIMARY KEY is null here
};

class TPageFile {
public:
    // Reads the whole file; isValid() is false when it has no readable SQLite header.
    explicit TPageFile(const QString &path);
    bool isValid() const { return m_pageSize > 0; }
    // Pages 1 to pageCount() make up the file.
    quint32 pageCount() const { return m_pages; }

    // The b-tree pages (interior and leaf, table or index) reachable from the root as far as
    // the pages can be read; a damaged page and what hangs below it are left out, and `whole`
    // then says so.
    QSet<quint32> treePages(quint32 root, bool *whole = nullptr) const;
    // The pages on the list of free pages: what they hold was deleted.
    QSet<quint32> freePages() const;
    // Every page that reads as a leaf of a table.
    QList<quint32> tableLeaves() const;
    // The rows of a table leaf; a cell that cannot be read whole is left out.
    QList<TRow> leafRows(quint32 page) const;

private:
    struct THeader {
        qsizetype start = 0; // the page's first byte in the file
        qsizetype header = 0;
        quint8 type = 0;
        int cells = 0;
    };
    std::optional<THeader> pageHeader(quint32 page) const;
    std::optional<qsizetype> cellOffset(const THeader &h, int cell) const;
    std::optional<QByteArray> payload(qsizetype at, qsizetype end, qint64 size, bool table) const;

    QByteArray m_bytes;
    qsizetype m_pageSize = 0;
    qsizetype m_usable = 0;
    quint32 m_pages = 0;
    int m_encoding = 1; // 1 UTF-8, 2 UTF-16le, 3 UTF-16be
};

// The fields of a record; none when its header does not fit its bytes.
std::optional<QVariantList> DecodeRecord(const QByteArray &record, int encoding = 1);

} // namespace SqlitePages
