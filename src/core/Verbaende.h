#pragma once
// The regional associations (tblVG of the master database) come from a text file beside the
// program, which an office edits to its federation's numbering. One association a line: its id
// (the number the association points lists put at the front of a code), its abbreviation of at
// most three characters and its name, separated by blanks or a TAB; "#" begins a comment line.
// UTF-8 or Windows-1252.
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

struct TVerband {
    int id = 0;
    QString abkz;
    QString vgname; // empty: none
    bool operator==(const TVerband &) const = default;
};

// The associations of the text in their order. A line that is none (no number, an abbreviation
// too long, an id given twice) is left out with a note "Zeile n: why" in *notes.
QList<TVerband> ParseVerbaende(const QString &text, QStringList *notes = nullptr);

// Makes tblVG hold the file's associations, in one change and only when they differ. A missing
// file leaves the table as it is and gives false; so does a file that cannot be read or holds no
// association (both logged). Each line left out is logged. Throws EDatabaseError when the table cannot be written.
bool LoadVerbaende(const QSqlDatabase &stammdat, const QString &path);
