#pragma once
// Turns the bytes of a timing device into lines: printable bytes are collected up to the line end,
// a partial line is dropped after a silence, and a line equal to the one before is not handed on.
// Free of the port and of threads, so that every rule can be fed with bytes and a clock of its own.
#include <QByteArray>

#include <chrono>
#include <functional>
#include <initializer_list>

using TDeviceClock = std::chrono::steady_clock;

// What one byte does to the line being received.
enum class TByteAction {
    Append,    // the byte belongs to the line
    Drop,      // noise or a control byte
    EndLine,   // the line is complete; the byte is not part of it
    Restart,   // the line so far is thrown away; the byte is not part of it
    StartWith, // the line so far is thrown away; the byte begins a new one
};

// Decides for each byte, seeing the line collected so far.
using TByteRule = std::function<TByteAction(uchar byte, const QByteArray &current)>;

// The rule of almost every device: the terminator ends a line, bytes 32 to 126 are appended.
TByteAction StandardByteAction(uchar byte, const QByteArray &current, char terminator = '\r');
TByteRule StandardByteRule(char terminator = '\r');
// The variants some devices need on top of it: CR and LF both end a line, TAB counts as text.
TByteRule CrOrLfByteRule();
// STX (2) throws away what was collected so far.
TByteRule StxRestartByteRule(char terminator = '\r');
// A record begins only at one of the lead bytes; before it everything is dropped. Inside a record
// bytes from `lowest` up are appended (the lead bytes lie above 127).
TByteRule LeadByteRule(std::initializer_list<uchar> leadBytes, uchar lowest = 32, char terminator = '\r');
// Binary records of a fixed length that begin at a lead byte: inside the record every byte is data,
// the terminator too; only the terminator after the last byte ends it.
TByteRule FixedLengthLeadByteRule(std::initializer_list<uchar> leadBytes, qsizetype length, char terminator = '\r');

class TLineAssembler {
public:
    // The handler sees the complete new line and may rewrite it; the rewritten form is what the
    // next line is compared with.
    using Handler = std::function<void(QByteArray &line)>;

    TLineAssembler(TByteRule rule, std::chrono::milliseconds receiveTimeout, TDeviceClock::time_point now);

    // Feeds received bytes that arrived at `now`; calls the handler for every new line.
    void Feed(const char *data, qsizetype size, TDeviceClock::time_point now, const Handler &handler);
    void Feed(const QByteArray &bytes, TDeviceClock::time_point now, const Handler &handler)
    {
        Feed(bytes.constData(), bytes.size(), now, handler);
    }
    // Nothing arrived up to `now`: a partial line older than the time-out is dropped.
    void Idle(TDeviceClock::time_point now);

    const QByteArray &CurrentLine() const { return m_current; }
    const QByteArray &LastLine() const { return m_last; }
    // Lines whose bytes outran the limit; they are dropped whole, never handed on in pieces.
    int OverlongLines() const { return m_overlong; }

    // A line longer than this is no device line: every protocol's lines are far shorter.
    static constexpr qsizetype MaxLineLength = 512;

private:
    TByteRule m_rule;
    std::chrono::milliseconds m_timeout;
    TDeviceClock::time_point m_lastByte;
    QByteArray m_current;
    QByteArray m_last;
    bool m_overflowed = false;
    int m_overlong = 0;
};
