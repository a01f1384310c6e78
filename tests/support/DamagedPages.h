#pragma once
// Damages one page of a table's b-tree in a closed SQLite file, the way a bad sector or a torn
// write does: the page is overwritten with garbage, everything else stays. Header only.
#include "core/DM1Unit.h"

#include <QByteArray>
#include <QFile>
#include <QString>

enum class TDamagedPage {
    Root,       // the table's root page: nothing of it can be read
    LastLeaf,   // the right-most leaf: the rows before it read, then the read breaks off
    MiddleLeaf, // a leaf in the middle: rows before and after it can be read
};

// The page's number, or 0 when the file or the table is not there.
inline int DamageTablePage(const QString &path, const QString &table, TDamagedPage which)
{
    int root = 0;
    {
        TScopedDatabase s(path, true);
        root = DbScalar(s.db(), QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type='table' AND name=?"),
                        {table})
                   .toInt();
    }
    QFile f(path);
    if (root <= 0 || !f.open(QIODevice::ReadWrite))
        return 0;
    QByteArray bytes = f.readAll();
    const auto byteAt = [&](qsizetype i) { return int(quint8(bytes.at(i))); };
    const int rawSize = byteAt(16) << 8 | byteAt(17);
    const qsizetype pageSize = rawSize == 1 ? 65536 : rawSize;
    int page = root;
    const auto int32At = [&](qsizetype i) {
        return byteAt(i) << 24 | byteAt(i + 1) << 16 | byteAt(i + 2) << 8 | byteAt(i + 3);
    };
    // An interior table page (flag 5) names its right-most child at byte 8 of its header and the
    // others in its cells, each starting with the child's number; the cells' offsets follow the
    // 12-byte header.
    while (which != TDamagedPage::Root) {
        const qsizetype pageStart = (page - 1) * pageSize;
        const qsizetype header = pageStart + (page == 1 ? 100 : 0);
        if (header + 12 > bytes.size() || byteAt(header) != 0x05)
            break;
        const int cells = byteAt(header + 3) << 8 | byteAt(header + 4);
        if (which == TDamagedPage::LastLeaf || cells == 0) {
            page = int32At(header + 8);
        } else {
            const qsizetype pointer = header + 12 + 2 * (cells / 2);
            page = int32At(pageStart + (byteAt(pointer) << 8 | byteAt(pointer + 1)));
        }
    }
    const qsizetype start = (page - 1) * pageSize;
    if (start + pageSize > bytes.size())
        return 0;
    bytes.replace(start, pageSize, QByteArray(pageSize, char(0xA5)));
    if (!f.seek(0) || f.write(bytes) != bytes.size())
        return 0;
    return page;
}
