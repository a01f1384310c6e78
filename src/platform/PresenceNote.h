#pragma once
// A note beside a file that a program has open: it names the PC, the user and the process, so
// that a program on another PC can say who else works on the file. It locks nothing: several
// programs may hold the file at once, each with a note of its own, which its holder rewrites
// every minute and removes when it lets go of the file. A note whose holder ended is stale and
// counts for nothing: on this PC, when its process is gone or is another process under the same
// id; on another PC, when it was not rewritten for some minutes by the medium's clock (the PCs'
// own clocks need not agree: a timing PC may set its clock from a device).
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

struct TPresence {
    QString host;
    QString user; // empty: not known
    qint64 pid = 0;
    QDateTime since;  // when the holder opened the file, by its own clock; invalid: not known
    qint64 start = 0; // the holder process's start in clock ticks since boot; 0: not known
    QString boot;     // the boot the holder runs in; empty: not known

    bool operator==(const TPresence &) const = default;
};

// What this process writes into its notes, opened now.
TPresence ThisPresence();

// The note's text, and the holder read back from it: also the three lines of the lock file of
// older versions. nullopt for a text that names no PC or process.
QByteArray PresenceText(const TPresence &p);
std::optional<TPresence> ReadPresenceText(const QByteArray &text);

// A process of this PC as far as it can be told.
struct TProcessState {
    bool runs = false;
    qint64 start = 0;  // clock ticks since boot; 0: not known
    QDateTime started; // by this PC's clock; invalid: not known
    QString boot;
};
TProcessState ProcessState(qint64 pid);

// All that the judgement of one note reads.
struct TNoteFacts {
    std::optional<TPresence> note; // nullopt: could not be read
    QDateTime written;             // the note's modification time
    QString host;                  // this PC
    TProcessState process;         // of the note's process, when the note is of this PC
    QDateTime mediumNow;           // a note this program just wrote on the same medium; invalid: none
    QDateTime now;                 // this PC's clock
};
constexpr int kPresenceStaleSeconds = 5 * 60;
bool PresenceStale(const TNoteFacts &facts);

struct TFoundNote {
    QString file;
    std::optional<TPresence> note;
    QDateTime written;
    bool stale = true;

    // The holder as the messages name it; the note's own time, or when it was written where it
    // does not say.
    QString host() const { return note ? note->host : QString(); }
    QString user() const { return note ? note->user : QString(); }
    QDateTime since() const { return note && note->since.isValid() ? note->since : written; }
};

// The notes beside `file` except `ownNote`, each judged against `mediumNow` (see TNoteFacts).
QList<TFoundNote> NotesBeside(const QString &file, const QString &ownNote, const QDateTime &mediumNow);

// The note of this process beside one file. Nothing is written until Write().
class TPresenceNote {
public:
    explicit TPresenceNote(const QString &file);
    ~TPresenceNote(); // removes the note
    TPresenceNote(const TPresenceNote &) = delete;
    TPresenceNote &operator=(const TPresenceNote &) = delete;

    // Writes the note and reads the others' notes; from then on both every minute. False when the
    // note cannot be written (a write-protected medium): the others are read all the same.
    bool Write();
    // What Write() does, once more: the minute's refresh.
    void Refresh();
    void Remove();
    bool IsWritten() const { return m_written; }

    QString FileName() const { return m_file; }
    QString NoteFileName() const { return m_note; }
    // The modification time of the note as last written: the medium's clock; invalid when not.
    QDateTime MediumNow() const { return m_mediumNow; }
    // The others' notes as of the last refresh, stale ones too.
    const QList<TFoundNote> &Others() const { return m_others; }
    // The PCs of the others' live notes, each once.
    QStringList LiveHosts() const;

    // "<file>.<host>-<pid>.lock" beside the file (its link followed): a listing of the folder
    // finds every holder's note.
    static QString NoteFileNameOf(const QString &file, const TPresence &holder);
    // "<file>.lock", the lock file of older versions.
    static QString LegacyNoteFileNameOf(const QString &file);

private:
    QString m_file;
    QString m_note;
    TPresence m_self;
    bool m_written = false;
    QDateTime m_mediumNow;
    QList<TFoundNote> m_others;
    QTimer m_refresh;
};
