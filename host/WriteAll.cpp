/*
 * Pushes a whole buffer through a descriptor by calling the platform's write until no bytes
 * remain.
 */
#include "WriteAll.h"

#include <algorithm>
#include <cerrno>

#if defined(_WIN32)
#  include <io.h>
#else
#  include <unistd.h>
#endif

namespace host {

namespace {

long writeSome(int descriptor, const char* data, std::size_t size) {
#if defined(_WIN32)
    // _write counts in unsigned and returns an int, so one call gets at most 2^30 bytes and the
    // caller's loop sends the rest.
    return _write(descriptor, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
#else
    return ::write(descriptor, data, size);
#endif
}

}  // namespace

bool writeAll(int descriptor, const char* data, std::size_t size) {
    while (size > 0) {
        const long written = writeSome(descriptor, data, size);
        if (written < 0 && errno == EINTR) continue;
        // Zero bytes taken is not an error to the system, so errno would be stale here.
        if (written == 0) errno = ENOSPC;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace host
