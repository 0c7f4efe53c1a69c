#include "ProcessMemory.h"

// AddressSanitizer replaces the C allocator; freed blocks wait in its
// quarantine, which only its own count leaves out.
#if defined(__SANITIZE_ADDRESS__)
#  define KORVANE_ASAN_ALLOCATOR 1
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define KORVANE_ASAN_ALLOCATOR 1
#  endif
#endif

#if defined(_WIN32)
#  include <windows.h>
// After windows.h, which it needs.
#  include <psapi.h>
#elif defined(KORVANE_ASAN_ALLOCATOR)
#  include <sanitizer/allocator_interface.h>
#else
#  include <malloc.h>
#endif

namespace host {

#if defined(_WIN32)

const char* const memoryMeasure = "the private memory";

// The commit charge: what Windows shows as the process's private bytes
// (PagefileUsage, not PrivateUsage, which wine leaves at 0).
std::size_t memoryInUse() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PagefileUsage;
}

#elif defined(KORVANE_ASAN_ALLOCATOR)

const char* const memoryMeasure = "the heap in use";

std::size_t memoryInUse() { return __sanitizer_get_current_allocated_bytes(); }

#else

const char* const memoryMeasure = "the heap in use";

std::size_t memoryInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

#endif

}  // namespace host
