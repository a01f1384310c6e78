/*
 * Reads associations from a text and brings tblVG into line with them. The text is parsed into a
 * list, with a note for each rejected line; the list is sorted by id and compared with the rows of
 * the table, and the table is rewritten as a whole when the two differ. The parser touches no
 * database, so it can run on any text.
 */
#include "core/Verbaende.h"

#include "core/DM1Unit.h"
#include "core/DbValues.h"
#include "core/LogFile.h"
#include "platform/CodePage.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

namespace {

constexpr qsizetype kAbkzLaenge = 3;

// The order by id is what lets LoadVerbaende compare this list with its own sorted one.
QList<TVerband> TableVerbaende(const QSqlDatabase &db)
{
    QList<TVerband> out;
    QSqlQuery q = DbExec(db, QStringLiteral("SELECT id, abkz, vgname FROM tblVG ORDER BY id"));
    while (DbNext(q))
        out.append({VarToIntNull(q.value(0)), VarToStrNull(q.value(1)), VarToStrNull(q.value(2))});
    return out;
}

} // namespace

QList<TVerband> ParseVerbaende(const QString &text, QStringList *notes)
{
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    QList<TVerband> out;
    QSet<int> ids;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        auto note = [&](const QString &why) {
            if (notes)
                notes->append(QStringLiteral("Zeile %1: %2").arg(i + 1).arg(why));
        };
        const QStringList parts = line.split(blanks);
        bool ok = false;
        const int id = parts.at(0).toInt(&ok);
        if (!ok || id <= 0) {
            note(QStringLiteral("\"%1\" ist keine Nummer eines Verbands").arg(parts.at(0).left(20)));
            continue;
        }
        if (parts.size() < 2) {
            note(QStringLiteral("keine Abkürzung"));
            continue;
        }
        const QString abkz = parts.at(1);
        if (abkz.size() > kAbkzLaenge) {
            note(QStringLiteral("Abkürzung \"%1\" ist länger als %2 Zeichen").arg(abkz.left(20)).arg(kAbkzLaenge));
            continue;
        }
        // The first valid line with an id wins. An id is stored only after the other checks, so a
        // rejected line does not block a later good one with the same id.
        if (ids.contains(id)) {
            note(QStringLiteral("Nummer %1 steht schon weiter oben").arg(id));
            continue;
        }
        ids.insert(id);
        // The name is the rest of the line, with its own blanks.
        const qsizetype from = line.indexOf(abkz, parts.at(0).size()) + abkz.size();
        // The search for the abbreviation starts behind the id, so equal characters inside the id
        // are not found. For "12 ABC Nord  West" it finds ABC at 3; the name is taken from 6 on
        // and keeps its two inner blanks.
        out.append({id, abkz, line.mid(from).trimmed()});
    }
    return out;
}

bool LoadVerbaende(const QSqlDatabase &stammdat, const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly)) {
        LogLine(QStringLiteral("Verbände: %s: %s"), {path, file.errorString()});
        return false;
    }
    QStringList notes;
    QList<TVerband> verbaende = ParseVerbaende(CodePage::DecodeUtf8OrWindows1252(file.readAll()), &notes);
    for (const QString &n : std::as_const(notes))
        LogLine(QStringLiteral("Verbände: %s: %s"), {path, n});
    // Stops before the DELETE, so a file without a valid line cannot empty the table.
    if (verbaende.isEmpty())
        return false;
    std::sort(verbaende.begin(), verbaende.end(), [](const TVerband &a, const TVerband &b) { return a.id < b.id; });
    if (TableVerbaende(stammdat) == verbaende)
        return true;
    TDbTransaction tx(stammdat);
    DbExec(stammdat, QStringLiteral("DELETE FROM tblVG"));
    for (const TVerband &v : std::as_const(verbaende))
        DbExec(stammdat, QStringLiteral("INSERT INTO tblVG (id, abkz, vgname) VALUES (?, ?, ?)"),
               {v.id, v.abkz, StrToVarNull(v.vgname)});
    // Not reached when the DELETE or an INSERT throws.
    tx.Commit();
    return true;
}
