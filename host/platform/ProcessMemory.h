#pragma once

#include <cstddef>

namespace host {

// The heap in use: the bytes the C allocator holds in live allocations, the
// memory a leaking plugin grows. Exact to the byte, so that a small leak
// shows, where the process's resident or committed memory also moves with
// the allocator's own caching.
std::size_t memoryInUse();

}  // namespace host
