#include "Korvane.h"

#include <cstdint>
#include <utility>

using BakkesMod::Plugin::BakkesModPlugin;
using BakkesMod::Plugin::PluginDescriptor;

extern "C" {
PLUGIN_EXPORT std::uintptr_t getPlugin();
PLUGIN_EXPORT void deleteMe();
PLUGIN_EXPORT extern const PluginDescriptor exports;
}

namespace {
// The library's own share of the one plugin object. It is typed as the base
// class because that is how the host reads it through getPlugin's address;
// it was made from a Korvane, so its control block destroys a Korvane.
std::shared_ptr<BakkesModPlugin> plugin;
}  // namespace

std::uintptr_t getPlugin() {
    // new Korvane() value-initialises: every field starts zeroed.
    if (!plugin) plugin = std::shared_ptr<BakkesModPlugin>(new Korvane());
    return reinterpret_cast<std::uintptr_t>(&plugin);
}

void deleteMe() {
    // Empty the singleton before the share goes, so the object's destructor
    // never sees a singleton still pointing at it.
    std::shared_ptr<BakkesModPlugin> released = std::move(plugin);
}

const PluginDescriptor exports = {
    BakkesMod::Plugin::pluginApiVersion,  __FILE__,  "Korvane", "Korvane", "2.0",
    BakkesMod::Plugin::pluginTypeOverlay, getPlugin, deleteMe,
};

void Korvane::onLoad() {
    enabled = std::make_shared<bool>(false);
    cvarManager
        ->registerCvar("overlayplugin_enabled", "0", "Enables the overlay plugin.", true, false,
                       0.0f, false, 0.0f, true)
        .bindTo(enabled);
    cvarManager->getCvar("overlayplugin_enabled")
        .addOnValueChanged([this](std::string oldValue, CVarWrapper cvar) {
            onEnabledChanged(std::move(oldValue), std::move(cvar));
        });
    if (*enabled) hookMatchEvents();
    // A previous session may have left the game's HUD hidden.
    setScaleformDisabled(false);
}

void Korvane::onUnload() {
    cvarManager->log("mmmm yes despacito");
    // The host drops our hooks now, so no stop event would ever show the
    // game's HUD again.
    setScaleformDisabled(false);
}
