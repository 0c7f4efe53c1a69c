/*
 * Defines how the plugin base is made, copied and moved, with load hooks that do nothing, so a
 * plugin overrides just those it needs. Copies share the two host wrappers, while a move leaves
 * the source's pointers empty.
 */
#include "pluginsdk/plugin.h"

#include <utility>

namespace BakkesMod::Plugin {

// Both pointers start null, so a derived plugin's constructor can't use them yet.
BakkesModPlugin::BakkesModPlugin() = default;

BakkesModPlugin::BakkesModPlugin(const BakkesModPlugin& other)
    : cvarManager(other.cvarManager), gameWrapper(other.gameWrapper) {}

BakkesModPlugin::BakkesModPlugin(BakkesModPlugin&& other) noexcept
    : cvarManager(std::move(other.cvarManager)), gameWrapper(std::move(other.gameWrapper)) {}

// Members go in reverse order: gameWrapper, then cvarManager.
BakkesModPlugin::~BakkesModPlugin() = default;

BakkesModPlugin& BakkesModPlugin::operator=(const BakkesModPlugin& other) {
    cvarManager = other.cvarManager;
    gameWrapper = other.gameWrapper;
    return *this;
}

BakkesModPlugin& BakkesModPlugin::operator=(BakkesModPlugin&& other) noexcept {
    cvarManager = std::move(other.cvarManager);
    gameWrapper = std::move(other.gameWrapper);
    return *this;
}

void BakkesModPlugin::onLoad() {}

void BakkesModPlugin::onUnload() {}

}  // namespace BakkesMod::Plugin
