// A library with a valid descriptor whose getPlugin hands over no plugin
// object at all: the host must refuse it, not read through a null address.

#include <cstdint>

#include "pluginsdk/plugin.h"

using BakkesMod::Plugin::PluginDescriptor;

extern "C" {
PLUGIN_EXPORT std::uintptr_t getPlugin() { return 0; }
PLUGIN_EXPORT void deleteMe() {}
PLUGIN_EXPORT extern const PluginDescriptor exports;
}

const PluginDescriptor exports = {
    BakkesMod::Plugin::pluginApiVersion,
    __FILE__,
    "NullFactoryPlugin",
    "NullFactoryPlugin",
    "1.0",
    BakkesMod::Plugin::pluginTypeOverlay,
    getPlugin,
    deleteMe,
};
