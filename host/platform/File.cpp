/*
 * Writes a whole block by repeated writeSome calls, moving past what each one took; an empty block
 * succeeds without a call.
 */
#include "File.h"

#include <cerrno>

namespace host {

bool writeAll(int descriptor, const char* data, std::size_t size) {
    while (size > 0) {
        const std::ptrdiff_t written = writeSome(descriptor, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written == 0) errno = ENOSPC;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace host
