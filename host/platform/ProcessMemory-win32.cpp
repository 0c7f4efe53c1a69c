#include <malloc.h>

#include "ProcessMemory.h"

namespace host {

// The C runtime's heap, block by block (the commit charge grew by 160 KiB in
// 5000 matches with no leak, as the heap committed pages for itself).
std::size_t memoryInUse() {
    _HEAPINFO block{};
    std::size_t used = 0;
    while (_heapwalk(&block) == _HEAPOK) {
        if (block._useflag == _USEDENTRY) used += block._size;
    }
    return used;
}

}  // namespace host
