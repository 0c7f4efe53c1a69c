#pragma once

// A plugin library as the real host opens it: its exports found by name,
// its descriptor checked, nothing of the plugin run but the library's
// start-up.

#include <cstdint>
#include <string>

#include "pluginsdk/plugin.h"
#include "Library.h"

namespace host {

// What the host finds by name in a plugin library.
struct PluginExports {
    const BakkesMod::Plugin::PluginDescriptor* descriptor = nullptr;
    std::uintptr_t (*getPlugin)() = nullptr;
    void (*deleteMe)() = nullptr;
};

// Opens the plugin library at PATH and checks its exports, running nothing
// of the plugin but its library's start-up. Returns "cannot load PATH: why"
// or "refusing PATH: why" (the library closed again), or an empty text.
std::string openPlugin(Library& library, const std::string& path, PluginExports& exports);

// Checks what a plugin library exports; returns why it is refused, or an
// empty text.
std::string checkDescriptor(const BakkesMod::Plugin::PluginDescriptor* descriptor,
                            std::uintptr_t (*getPlugin)(), void (*deleteMe)());

// The descriptor as the trace notes it; the source path shrinks to its file
// name so that every checkout and platform notes the same line.
std::string describeDescriptor(const BakkesMod::Plugin::PluginDescriptor& descriptor);

}  // namespace host
