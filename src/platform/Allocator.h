#pragma once
// The C heap tuned for the program's large passing buffers. Qt's PDF writer takes some 10 MB per
// page and gives it back; glibc's own thresholds hand such blocks to the system and fetch them
// again on every page (trim, brk, page faults). Raised thresholds keep them in the heap, at the
// same peak. Called once at start, before anything is allocated in bulk; a no-op beside glibc.
namespace Allocator {

// The limits set: blocks below kMmapThreshold come from the heap, and free space at the heap's
// top is given back only beyond kTrimThreshold.
inline constexpr long kMmapThreshold = 32L * 1024 * 1024;
inline constexpr long kTrimThreshold = 256L * 1024 * 1024;

// True when the thresholds were set (glibc accepted both).
bool Tune();

} // namespace Allocator
