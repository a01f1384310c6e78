#include "platform/Allocator.h"

#include <cstdlib> // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Allocator {

bool Tune()
{
#if defined(__GLIBC__)
    // Setting them fixes them: glibc no longer moves the mmap threshold by itself.
    const bool mmap = mallopt(M_MMAP_THRESHOLD, int(kMmapThreshold)) == 1;
    const bool trim = mallopt(M_TRIM_THRESHOLD, int(kTrimThreshold)) == 1;
    return mmap && trim;
#else
    return false;
#endif
}

} // namespace Allocator
