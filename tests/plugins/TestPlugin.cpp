/*
 * Keeps one shared plugin object for the library, made on the first getPlugin call and released by
 * deleteMe.
 */
#include "TestPlugin.h"

#include <cstdint>

using BakkesMod::Plugin::BakkesModPlugin;
using BakkesMod::Plugin::PluginDescriptor;

extern "C" {
PLUGIN_EXPORT std::uintptr_t getPlugin();
PLUGIN_EXPORT void deleteMe();
PLUGIN_EXPORT extern const PluginDescriptor exports;
}

namespace {
std::shared_ptr<BakkesModPlugin> plugin;
}  // namespace

std::uintptr_t getPlugin() {
    if (!plugin) plugin = newTestPlugin();
    // The caller gets the address of the static shared pointer, not of the plugin itself.
    return reinterpret_cast<std::uintptr_t>(&plugin);
}

void deleteMe() { plugin.reset(); }

const PluginDescriptor exports = {
    BakkesMod::Plugin::pluginApiVersion,  __FILE__,  "TestPlugin", "TestPlugin", "1.0",
    BakkesMod::Plugin::pluginTypeOverlay, getPlugin, deleteMe,
};
