#pragma once
// The scoreboard's texts and what it shows when: pure functions for the bytes, and the display
// state that decides, pass by pass, which frame goes to the board. Nothing here touches a port, a
// clock or the settings; the driver thread feeds the time and a copy of the settings.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTime>

#include <deque>
#include <vector>

struct TSettings;

inline constexpr int ZielanzBreite = 12; // visible characters of the board

// One finish message, every field as it is to be shown.
struct TZielMeldung {
    QString StartNr;
    QString Rank; // may be empty
    QString RunTime;
    QString Speed; // without unit; may be empty
    QString Total;

    bool operator==(const TZielMeldung &) const = default;
};

// Points and colons light at the character before them: "." and "," become 239, ":" 159, moved in
// front of the character written last. Characters beyond Latin-1 become "?".
QByteArray ZielanzEncode(const QString &text);
// The characters the board shows: all but the bytes 159 and 239.
int ZielanzVisibleLength(const QByteArray &text);
// DLE "00" STX text ETX SOH and five blanks.
QByteArray ZielanzFrame(const QByteArray &text);
inline QByteArray ZielanzBlankFrame() { return ZielanzFrame({}); }

// The run display: the start number padded to 3 and a colon, the time right-aligned in what is
// left of the 12 characters. A longer number keeps all its digits (up to 6) and narrows the time.
QByteArray ZielanzRunText(const QString &startNr, const QString &timeText);
// One finish page (1 run time, 2 speed, 3 rank and total), encoded; empty for the speed page of
// a message without speed.
QByteArray ZielanzFinishText(const TZielMeldung &m, int page);
// A static line with the time of day in place of "$$TIME$$" (a line of only that is centred).
QString ZielanzStaticLine(const QString &line, const QTime &timeOfDay);

// The settings the display reads: copied once, when the driver starts.
struct TZielanzEinstellungen {
    bool staticDisplay = false;
    int staticDelayS = 0;
    QStringList staticLines; // split at CR, LF or CR LF
    int staticScrollDelayMs = 0;
    bool finishDisplay = false;
    int finishDelayS = 0;
    int runTimeDelayS = 0;
    bool alternateFinish = false;
    bool speedDisplay = false;

    static TZielanzEinstellungen Of(const TSettings &settings);
};

// What the main thread and the scoreboard thread share, guarded by the driver's lock.
struct TZielanzStand {
    QString runningStartnr;              // whose running time is wanted; empty: none
    QString runningName;                 // his name, looked up when he was announced
    QString shownStartnr;                // whose running time the board shows
    std::deque<TZielMeldung> finishList; // oldest first
    bool redrawFinish = false;           // the oldest message got new texts
    // Published by the main thread.
    bool captureOpen = false;
    bool onlineActive = false;
    int run = 1;
    QString laufzeitNr;   // the start number the running time below belongs to
    QString laufzeitText; // formatted; empty: not on course
};

// The board's display state, kept by the scoreboard thread.
class TZielanzAnzeige {
public:
    struct TPass {
        std::vector<QByteArray> frames; // to write, in order
        bool wrote = false;             // false: the loop may pause
    };

    explicit TZielanzAnzeige(TZielanzEinstellungen settings);

    // One pass of the loop, at `nowMs` on a steady clock; the caller holds the lock on `s`.
    TPass Pass(qint64 nowMs, const QTime &timeOfDay, TZielanzStand &s);
    // The board lost what it showed (port reopened): the next pass sends its text again.
    void Redraw();

    int Mode() const { return m_mode; }

private:
    bool StaticDisplay(bool restart);
    bool RunDisplay(bool restart);
    bool FinishDisplay(bool restart);
    void Send(const QByteArray &text);

    TZielanzEinstellungen m_e;
    // Valid during a pass only.
    TPass *m_pass = nullptr;
    TZielanzStand *m_s = nullptr;
    qint64 m_now = 0;
    QTime m_tod;

    int m_mode = 0;
    int m_prevMode = 0;
    // static text
    int m_lineIndex = -1;
    qint64 m_nextLine = 0;
    int m_scrollPos = 0;
    bool m_scrollForward = true;
    bool m_scrollFresh = false; // the line has not been shown yet
    qint64 m_nextScroll = 0;
    QString m_lastSeconds;
    bool m_forceStatic = false;
    // run display
    qint64 m_nextUpdate = 0;
    QByteArray m_lastRunText;
    QString m_name;
    qint64 m_nameUntil = 0;
    // finish display
    qint64 m_holdUntil = 0;
    int m_page = 0;
    qint64 m_pageEnd = 0;
    bool m_newMessage = false;
    bool m_redraw = false;
    size_t m_seen = 0;
};
