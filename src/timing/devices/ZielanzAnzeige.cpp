/*
 * Turns race data into frames for a 12-character board and chooses, pass by pass, what it shows.
 * Pass picks static text (mode 1), running time (2) or finish messages (3); the chosen method
 * builds its text with the free functions and queues it through Send. A queued or not yet seen
 * finish message goes before the running time, which has to wait for the hold time. The display
 * methods work on the time and the state pointer that Pass sets, so they must run inside it.
 */
#include "timing/devices/ZielanzAnzeige.h"

#include "core/Settings.h"

#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace {

constexpr char PunktByte = char(239);
constexpr char DoppelpunktByte = char(159);
const QString TimePlaceholder = QStringLiteral("$$TIME$$");

// Its last n characters, or padded with blanks in front to n.
QString Fit(const QString &s, int n) { return s.size() > n ? s.right(n) : s.rightJustified(n, u' '); }

QByteArray Latin1(const QString &text) { return text.toLatin1(); }

} // namespace

QByteArray ZielanzEncode(const QString &text)
{
    const QByteArray in = Latin1(text);
    QByteArray out;
    out.reserve(in.size());
    for (const char c : in) {
        const bool point = c == '.' || c == ',';
        // "12:34.5" becomes 1, 159, 2, 3, 239, 4, 5. While nothing is written yet there is no
        // character to carry the mark, so a leading point or colon stays a character of its own.
        if ((point || c == ':') && !out.isEmpty())
            out.insert(out.size() - 1, point ? PunktByte : DoppelpunktByte);
        else
            out += c;
    }
    return out;
}

int ZielanzVisibleLength(const QByteArray &text)
{
    return int(std::count_if(text.begin(), text.end(), [](char c) { return c != PunktByte && c != DoppelpunktByte; }));
}

QByteArray ZielanzFrame(const QByteArray &text)
{
    return QByteArrayLiteral("\x10"
                             "00\x02")
        + text + QByteArrayLiteral("\x03\x01     ");
}

QByteArray ZielanzRunText(const QString &startNr, const QString &timeText)
{
    // A number wider than 3 takes room from the time, never from the board's 12 characters.
    const QByteArray nummer = ZielanzEncode(Fit(startNr, std::clamp(int(startNr.size()), 3, 6)) + u':');
    // Number 7 becomes two blanks, the colon byte and 7: three places used, nine left. 1234 leaves
    // eight. The time is not encoded, so its points and colons take places of their own.
    const int zeitBreite = ZielanzBreite - ZielanzVisibleLength(nummer);
    return nummer + Latin1(Fit(timeText, zeitBreite));
}

QByteArray ZielanzFinishText(const TZielMeldung &m, int page)
{
    QString text = Fit(m.StartNr, 3) + u':';
    switch (page) {
    case 1: text += QStringLiteral(" LZ=") + Fit(m.RunTime, 7); break;
    case 2:
        if (m.Speed.isEmpty())
            return {};
        text += Fit(m.Speed + QStringLiteral("km/h"), 10);
        break;
    default:
        // The widths count on the marks merging: 3 places for the number, 3 for the rank, 1 blank
        // and 5 for a total of 1:23.45 make 12. Without a rank the single blank keeps the total in
        // the same place.
        text += Fit(m.Rank, 3) + (m.Rank.isEmpty() ? QStringLiteral(" ") : QStringLiteral(". ")) + Fit(m.Total, 7);
        break;
    }
    return ZielanzEncode(text);
}

QString ZielanzStaticLine(const QString &line, const QTime &timeOfDay)
{
    QString out = line == TimePlaceholder ? QStringLiteral("  ") + TimePlaceholder + QStringLiteral("  ") : line;
    return out.replace(TimePlaceholder, timeOfDay.toString(QStringLiteral("hh:mm:ss")));
}

TZielanzEinstellungen TZielanzEinstellungen::Of(const TSettings &s)
{
    TZielanzEinstellungen e;
    e.staticDisplay = s.ZielanzStaticDisplay;
    e.staticDelayS = std::max(0, s.ZielanzStaticDelay);
    if (!s.ZielanzStaticText.isEmpty()) {
        // CR LF stands first in the pattern so that it counts as one break and leaves no empty
        // line between.
        e.staticLines = s.ZielanzStaticText.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        // The text's own last line break starts no empty line.
        if (e.staticLines.size() > 1 && e.staticLines.back().isEmpty())
            e.staticLines.removeLast();
    }
    e.staticScrollDelayMs = std::max(0, s.ZielanzStaticScrollDelayMs);
    e.finishDisplay = s.ZielanzFinishDisplay;
    e.finishDelayS = std::max(0, s.ZielanzFinishDelay);
    e.runTimeDelayS = std::max(0, s.ZielanzRunTimeDelay);
    e.alternateFinish = s.ZielanzAlternateFinishDisplay;
    e.speedDisplay = s.ZielanzSpeedDisplay;
    return e;
}

// --- the display state --------------------------------------------------------------------------

TZielanzAnzeige::TZielanzAnzeige(TZielanzEinstellungen settings) : m_e(std::move(settings)) { }

// Sends nothing itself. It marks the three displays as stale: static text by force, the run
// display by forgetting the text it compares with, the finish display by its redraw flag.
void TZielanzAnzeige::Redraw()
{
    m_forceStatic = true;
    m_lastRunText.clear();
    m_redraw = true;
}

void TZielanzAnzeige::Send(const QByteArray &text) { m_pass->frames.push_back(ZielanzFrame(text)); }

TZielanzAnzeige::TPass TZielanzAnzeige::Pass(qint64 nowMs, const QTime &timeOfDay, TZielanzStand &s)
{
    TPass pass;
    m_pass = &pass;
    m_s = &s;
    m_now = nowMs;
    m_tod = timeOfDay;
    bool wrote = false;
    if (m_e.finishDisplay && s.captureOpen) {
        // Capture has just opened. Both displays are reset, which also empties the shared queue
        // and the running number; the finish reset comes last and leaves mode 3.
        if (m_prevMode < 2) {
            wrote |= RunDisplay(true);
            wrote |= FinishDisplay(true);
        }
        // m_seen is the queue length after the last completed finish step, so a first message (0
        // to 1) is taken at once, and a queue of two or more keeps this display running until the
        // older ones are dropped.
        if (s.finishList.size() > 1 || s.finishList.size() != m_seen)
            wrote |= FinishDisplay(false);
        else if ((s.runningStartnr != s.shownStartnr || m_mode == 2) && m_now >= m_holdUntil)
            wrote |= RunDisplay(!s.onlineActive);
        else if (!s.finishList.empty() && m_mode == 3)
            wrote |= FinishDisplay(false);
    } else if (m_e.staticDisplay) {
        wrote |= StaticDisplay(m_prevMode != 1);
    } else if (m_mode != 0) {
        // Time capture closed and no static text: the last finish must not stay on the board, and
        // opening capture again starts afresh.
        Send({});
        m_mode = 0;
    }
    m_prevMode = m_mode;
    pass.wrote = wrote;
    m_pass = nullptr;
    m_s = nullptr;
    return pass;
}

bool TZielanzAnzeige::StaticDisplay(bool restart)
{
    m_mode = 1;
    if (restart) {
        Send({});
        m_lineIndex = -1;
        m_nextLine = m_now;
    }
    // A forced redraw sends the current line again where it stands; it does not go back to the
    // first line.
    restart |= std::exchange(m_forceStatic, false);
    if (m_e.staticLines.isEmpty())
        return false;
    bool forwardBefore = m_scrollForward;
    if (m_now >= m_nextLine) {
        m_lineIndex = int((m_lineIndex + 1) % m_e.staticLines.size());
        m_nextLine = m_now + qint64(m_e.staticDelayS) * 1000;
        m_scrollPos = 0;
        m_scrollForward = true;
        m_nextScroll = m_now;
        m_lastSeconds.clear();
        m_scrollFresh = true;
        // Counts a new line as a turn of the scroll, so its beginning is held three times as long.
        forwardBefore = false;
    }
    const QString &raw = m_e.staticLines.at(m_lineIndex);
    const QString seconds = m_tod.toString(QStringLiteral("ss"));
    if (!(m_now >= m_nextScroll || (raw.contains(TimePlaceholder) && seconds != m_lastSeconds) || restart))
        return false;
    m_lastSeconds = seconds;
    const QString line = ZielanzStaticLine(raw, m_tod);
    QString text;
    if (line.size() > ZielanzBreite) {
        if (m_now >= m_nextScroll) {
            // A new line shows its beginning first; the scroll turns where the line's first or
            // last character reaches the board's edge.
            if (std::exchange(m_scrollFresh, false)) {
                m_scrollPos = 0;
            } else if (m_scrollForward) {
                // A line of 15 characters starts at 0, 1, 2, 3; at 3 the window reaches the end (3
                // + 12 = 15) and the scroll turns, going back over 2 and 1 to 0.
                ++m_scrollPos;
                m_scrollForward = m_scrollPos + ZielanzBreite < line.size();
            } else {
                --m_scrollPos;
                m_scrollForward = m_scrollPos <= 0;
            }
            // A turn, at either end or with a new line, holds the text a little longer.
            m_nextScroll = m_now + qint64(m_e.staticScrollDelayMs) * (m_scrollForward != forwardBefore ? 3 : 1);
        }
        text = line.mid(m_scrollPos, ZielanzBreite).leftJustified(ZielanzBreite, u' ');
    } else {
        text = line.leftJustified(ZielanzBreite, u' ');
        m_nextScroll = m_nextLine;
    }
    Send(Latin1(text));
    return true;
}

bool TZielanzAnzeige::RunDisplay(bool restart)
{
    m_mode = 2;
    TZielanzStand &s = *m_s;
    if (restart) {
        s.runningStartnr.clear();
        s.runningName.clear();
        s.shownStartnr.clear();
        m_lastRunText.clear();
        m_name.clear();
        m_nameUntil = m_now;
    }
    if (s.runningStartnr != s.shownStartnr) {
        s.shownStartnr = s.runningStartnr;
        // A new runner does not wait out the update step of the one before.
        m_nextUpdate = m_now;
        m_name = s.runningName;
        m_nameUntil = m_name.isEmpty() ? m_now : m_now + qint64(m_e.staticDelayS) * 1000;
    }
    if (m_now < m_nextUpdate)
        return false;
    if (s.shownStartnr.isEmpty()) {
        m_nextUpdate = m_now + 1000;
        Send({});
        m_lastRunText.clear();
        return false;
    }
    QByteArray text;
    // While the name is up m_nextUpdate stays put, so each run step gets here and the comparison
    // with the last text keeps the name from being sent twice.
    if (m_nameUntil > m_now && !m_name.isEmpty()) {
        text = Latin1(m_name.left(ZielanzBreite));
    } else {
        m_nextUpdate = m_now + 100;
        // The main thread has not yet said how long this runner has been on course.
        if (s.laufzeitNr != s.shownStartnr)
            return false;
        text = ZielanzRunText(s.shownStartnr, s.laufzeitText.isEmpty() ? QStringLiteral("0:00.0") : s.laufzeitText);
    }
    if (text == m_lastRunText)
        return false;
    Send(text);
    m_lastRunText = text;
    return true;
}

bool TZielanzAnzeige::FinishDisplay(bool restart)
{
    m_mode = 3;
    TZielanzStand &s = *m_s;
    if (restart) {
        Send({});
        s.finishList.clear();
        m_holdUntil = m_now;
        m_newMessage = true;
        m_redraw = true;
        m_page = 0;
        m_pageEnd = m_now;
    }
    if (m_now >= m_holdUntil && s.finishList.size() > 1) {
        // The last message stays in the queue, because its pages go on being drawn from the front.
        s.finishList.pop_front();
        m_redraw = m_newMessage = true;
        m_page = 0;
        m_pageEnd = m_now;
    }
    if (std::exchange(s.redrawFinish, false))
        m_redraw = true;
    if (m_now >= m_pageEnd && !s.finishList.empty()) {
        int next;
        // In a second run with speed the pages go 1, 2, 3; in the first run 2, 3. After 3,
        // alternateFinish starts over, otherwise 3 stays.
        if (m_page == 1)
            next = m_e.speedDisplay ? 2 : 3;
        else if (m_page == 2)
            next = 3;
        else if (!m_e.alternateFinish && m_page == 3)
            next = 3;
        else
            next = s.run > 1 ? 1 : m_e.speedDisplay ? 2 : 3;
        if (next != m_page) {
            m_page = next;
            const qint64 runTimeMs = qint64(m_e.runTimeDelayS) * 1000;
            // With finishDelayS 10, runTimeDelayS 2 and speed on, pages 1 and 2 get 2 s each and
            // page 3 gets 10000 - 2 * 2000 = 6000 ms. The floor of 10 ms keeps page 3 from ending
            // in the pass that opens it.
            m_pageEnd = m_page < 3 ? m_now + runTimeMs
                                   : m_now
                    + std::max<qint64>(10, qint64(m_e.finishDelayS) * 1000 - (m_e.speedDisplay ? 2 : 1) * runTimeMs);
            // With a run time delay of 0, pages 1 and 2 are passed over unsent; true keeps the
            // loop from pausing before the next page.
            if (m_pageEnd <= m_now)
                return true;
            m_redraw = true;
        } else {
            m_pageEnd = m_now + qint64(m_e.finishDelayS) * 1000;
        }
    }
    bool wrote = false;
    if (!s.finishList.empty() && m_redraw) {
        const QByteArray text = ZielanzFinishText(s.finishList.front(), m_page);
        if (text.isEmpty()) {
            // No speed to show: the page ends now, and m_redraw stays set for the page that
            // follows.
            m_pageEnd = m_now;
            return true;
        }
        Send(text);
        wrote = true;
        if (m_newMessage) {
            // The hold time runs from the first page sent, not from the arrival of the message.
            m_holdUntil = m_now + qint64(m_e.finishDelayS) * 1000;
            m_newMessage = false;
        }
        m_redraw = false;
    }
    m_seen = s.finishList.size();
    return wrote;
}
