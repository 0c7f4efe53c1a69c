#pragma once

#include <cstddef>

namespace host {

// Writes all of it to the file descriptor, again after an interruption or a
// short write. Returns false with errno set when the system refuses (ENOSPC
// when it takes nothing and says no more).
bool writeAll(int descriptor, const char* data, std::size_t size);

}  // namespace host
