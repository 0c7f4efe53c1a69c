#include "Allocations.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace allocations {

namespace {

std::atomic<std::size_t> total{0};

bool attributing = false;
const void* pluginBase = nullptr;
const void* sdkBase = nullptr;
Origins origins;

const void* libraryBase(const void* code) {
    Dl_info info{};
    return dladdr(code, &info) ? info.dli_fbase : nullptr;
}

// The innermost frame in the plugin or the SDK decides: an allocation made
// inside a wrapper belongs to the SDK even when the plugin called it, and
// standard-library frames in between are skipped.
void attribute() {
    void* frames[64];
    const int depth = backtrace(frames, 64);
    for (int i = 0; i < depth; ++i) {
        const void* base = libraryBase(frames[i]);
        if (base == pluginBase) {
            ++origins.plugin;
            return;
        }
        if (base == sdkBase) {
            ++origins.sdk;
            return;
        }
    }
    ++origins.elsewhere;
}

}  // namespace

std::size_t count() { return total.load(std::memory_order_relaxed); }

void startAttributing(const void* pluginCode, const void* sdkCode) {
    pluginBase = libraryBase(pluginCode);
    sdkBase = libraryBase(sdkCode);
    origins = {};
    attributing = true;
}

Origins stopAttributing() {
    attributing = false;
    return origins;
}

}  // namespace allocations

// The benchmark runs on one thread; the count is atomic all the same, so
// that a stray thread cannot tear it.
void* operator new(std::size_t size) {
    allocations::total.fetch_add(1, std::memory_order_relaxed);
    if (allocations::attributing) allocations::attribute();
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }

void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
