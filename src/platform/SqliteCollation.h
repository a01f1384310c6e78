#pragma once
// The text order of every database connection: case-insensitive and German-aware. Umlauts sort
// with their base letters (ä as a, ß as ss, é as e, ...); where two texts differ only in accents
// the unaccented one comes first; texts that differ only in letter case are equal, so a unique
// index refuses "MEIER" beside "Meier".
#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

struct sqlite3;

namespace SqliteCollation {

// Name of the collation in SQL: "nachname TEXT COLLATE GERMAN", "ORDER BY nachname COLLATE GERMAN".
inline constexpr const char *kName = "GERMAN";

// <0, 0, >0 on UTF-8 bytes; the function SQLite calls.
int Compare(QByteArrayView a, QByteArrayView b);
int Compare(QStringView a, QStringView b);

// The text with case and accents folded away (the primary key of Compare): "Müller" -> "muller".
QString Fold(QStringView text);
// The key of a text that groups rows (a club, an association, a nation): the text in small
// letters, accents kept, the blanks around it dropped and a run of blanks inside read as one. Two
// texts are one group exactly when their keys are equal, which is when the collation holds them
// equal once their blanks are tidied; the SQL function GERMAN_KEY(text) is the same fold.
QString GroupKey(QStringView text);
// The text as typed with the blanks around it dropped and a run inside made one blank; case and
// accents stay. A group's printed spelling, never its key.
QString TidyBlanks(QStringView text);
// The same units appended to a buffer straight from UTF-8, for readers that fold many texts.
void AppendFolded(QByteArrayView utf8, std::u32string &out);
// The key whose plain order (std::u32string's compare) is Compare's order, appended: the primary
// units, a 0, then the accents' units, each unit one above its value so that only the 0 is 0.
// A sort over many texts builds each key once instead of folding both texts at every comparison.
void AppendSortKey(QByteArrayView utf8, std::u32string &out);
// The same of a text held as UTF-16; a short one, as names are, needs no buffer on the heap.
void AppendSortKey(QStringView text, std::u32string &out);
// A key's units as bytes whose plain order (memcmp, the shorter first) is the key's: UTF-8's forms
// stretched over all 32 bits, so a name's units, nearly all below 128, take a byte each.
void AppendKeyBytes(std::u32string_view key, std::string &out);
// Folded prefix and substring tests, the rule of the SQL functions GERMAN_PREFIX(text, prefix)
// and GERMAN_CONTAINS(text, part). The pattern is plain text: no character is a wildcard.
// An empty pattern matches everything; a NULL text matches nothing.
bool StartsWith(QStringView text, QStringView prefix);
bool Contains(QStringView text, QStringView part);

// Registers the collation and the functions on a raw handle / on an open QSQLITE connection.
bool Register(sqlite3 *handle);
bool Register(const QSqlDatabase &db);

// The sqlite3 handle of an open QSQLITE connection, or nullptr.
sqlite3 *Handle(const QSqlDatabase &db);

} // namespace SqliteCollation
