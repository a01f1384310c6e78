/*
 * Byte rules judge one byte at a time against the line collected so far, and the assembler carries
 * out their verdicts. The rules keep nothing between bytes: one that depends on the position in a
 * record reads it from the length of the line it is shown. Feed first lets Idle drop a stale
 * partial line, then runs the bytes through the rule, so a line may be spread over several calls.
 */
#include "timing/devices/LineAssembler.h"

#include <algorithm>
#include <vector>

TByteAction StandardByteAction(uchar byte, const QByteArray &, char terminator)
{
    // The cast matters where char is signed: a terminator above 127 would turn negative and equal
    // no byte.
    if (byte == uchar(terminator))
        return TByteAction::EndLine;
    return byte >= 32 && byte <= 126 ? TByteAction::Append : TByteAction::Drop;
}

TByteRule StandardByteRule(char terminator)
{
    return [terminator](uchar b, const QByteArray &current) { return StandardByteAction(b, current, terminator); };
}

TByteRule CrOrLfByteRule()
{
    return [](uchar b, const QByteArray &) {
        if (b == '\r' || b == '\n')
            return TByteAction::EndLine;
        return b == '\t' || (b >= 32 && b <= 126) ? TByteAction::Append : TByteAction::Drop;
    };
}

TByteRule StxRestartByteRule(char terminator)
{
    return [terminator](uchar b, const QByteArray &current) {
        return b == 2 ? TByteAction::Restart : StandardByteAction(b, current, terminator);
    };
}

TByteRule LeadByteRule(std::initializer_list<uchar> leadBytes, uchar lowest, char terminator)
{
    return [leads = std::vector<uchar>(leadBytes), lowest, terminator](uchar b, const QByteArray &current) {
        if (b == uchar(terminator))
            return TByteAction::EndLine;
        // An empty line means no record has begun. Inside one, a lead byte is data like the rest
        // and does not start a new record.
        if (current.isEmpty())
            return std::find(leads.begin(), leads.end(), b) != leads.end() ? TByteAction::StartWith : TByteAction::Drop;
        return b >= lowest ? TByteAction::Append : TByteAction::Drop;
    };
}

TByteRule FixedLengthLeadByteRule(std::initializer_list<uchar> leadBytes, qsizetype length, char terminator)
{
    return [leads = std::vector<uchar>(leadBytes), length, terminator](uchar b, const QByteArray &current) {
        if (current.isEmpty())
            return std::find(leads.begin(), leads.end(), b) != leads.end() ? TByteAction::StartWith : TByteAction::Drop;
        // With length 5, the lead byte and four more are taken unseen; the sixth byte is the first
        // that can end the record.
        if (current.size() < length)
            return TByteAction::Append;
        return b == uchar(terminator) ? TByteAction::EndLine : TByteAction::Append;
    };
}

TLineAssembler::TLineAssembler(TByteRule rule, std::chrono::milliseconds receiveTimeout, TDeviceClock::time_point now)
    : m_rule(std::move(rule)), m_timeout(receiveTimeout), m_lastByte(now)
{ }

void TLineAssembler::Idle(TDeviceClock::time_point now)
{
    // The last complete line outlives the silence, so a repeat after a pause is still held back.
    if (now - m_lastByte > m_timeout) {
        m_current.clear();
        m_overflowed = false;
        m_lastByte = now;
    }
}

void TLineAssembler::Feed(const char *data, qsizetype size, TDeviceClock::time_point now, const Handler &handler)
{
    if (size <= 0)
        return;
    // Bytes read in one go arrived together; the silence before them still ends a partial line.
    Idle(now);
    // Dropped bytes count as activity too and keep a partial line alive.
    m_lastByte = now;
    for (qsizetype i = 0; i < size; ++i) {
        const uchar b = uchar(data[i]);
        switch (m_rule(b, m_current)) {
        case TByteAction::Drop: break;
        case TByteAction::Append:
            if (m_current.size() < MaxLineLength)
                m_current.append(char(b));
            else
                m_overflowed = true;
            break;
        case TByteAction::Restart:
            m_current.clear();
            m_overflowed = false;
            break;
        case TByteAction::StartWith:
            m_current = QByteArray(1, char(b));
            m_overflowed = false;
            break;
        case TByteAction::EndLine:
            if (m_overflowed) {
                ++m_overlong;
                m_overflowed = false;
            } else if (!m_current.isEmpty() && m_current != m_last) {
                handler(m_current);
                // Set after the call, so that LastLine() still gives the line before while the
                // handler runs.
                m_last = m_current;
            }
            m_current.clear();
            break;
        }
    }
}
