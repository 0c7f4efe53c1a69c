#pragma once

#include <cstddef>

namespace host {

// The memory of this process that grows when a plugin leaks: on Linux the
// bytes the C allocator holds in live allocations (exact, so that a small
// leak shows), on Windows the process's private bytes.
std::size_t memoryInUse();

// What memoryInUse measures, for reports: "the heap in use".
extern const char* const memoryMeasure;

}  // namespace host
