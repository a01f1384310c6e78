#pragma once
// The hourglass while long work runs. Nesting keeps one override cursor, so the outermost guard
// really resets it.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
    // Drops every override, as the shutdown does.
    static void resetAll();

private:
    static int s_depth;
};
