#pragma once

#include <cstddef>

// Every heap allocation made through operator new anywhere in the process:
// the benchmark executable replaces the global operator new, and the plugin
// and SDK libraries bind to it when they are loaded.
namespace allocations {

std::size_t count();

// Allocations since start(), by the innermost library on the stack that is
// the plugin's or the SDK's (the host's own world lives in the SDK).
struct Origins {
    std::size_t plugin = 0;
    std::size_t sdk = 0;
    std::size_t elsewhere = 0;
};

// Attribution walks the stack of each allocation: slow, so it is switched on
// only around frames that are counted, never around timed ones.
void startAttributing(const void* pluginCode, const void* sdkCode);
Origins stopAttributing();

}  // namespace allocations
