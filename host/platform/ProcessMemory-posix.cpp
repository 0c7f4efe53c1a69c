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

#if defined(KORVANE_ASAN_ALLOCATOR)
#  include <sanitizer/allocator_interface.h>
#else
#  include <malloc.h>
#endif

namespace host {

#if defined(KORVANE_ASAN_ALLOCATOR)

std::size_t memoryInUse() { return __sanitizer_get_current_allocated_bytes(); }

#else

std::size_t memoryInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

#endif

}  // namespace host
