#pragma once

#include <cstdint>
#include <memory>

#include "cvarmanagerwrapper.h"
#include "gamewrapper.h"

// The plugin base class is compiled into every plugin library and exported
// from it, together with the descriptor and the two factory functions.
#if defined(_WIN32)
#  define PLUGIN_EXPORT __declspec(dllexport)
#else
#  define PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

namespace BakkesMod::Plugin {

// No virtual destructor: the library's shared pointer destroys the plugin as
// its own class.
class PLUGIN_EXPORT BakkesModPlugin {
public:
    BakkesModPlugin();
    BakkesModPlugin(const BakkesModPlugin& other);
    BakkesModPlugin(BakkesModPlugin&& other) noexcept;
    ~BakkesModPlugin();
    BakkesModPlugin& operator=(const BakkesModPlugin& other);
    BakkesModPlugin& operator=(BakkesModPlugin&& other) noexcept;

    virtual void onLoad();
    virtual void onUnload();

    // Filled by the host before onLoad.
    std::shared_ptr<CVarManagerWrapper> cvarManager;
    std::shared_ptr<GameWrapper> gameWrapper;
};

// The record the host reads first: eight 64-bit slots.
struct PluginDescriptor {
    std::uint64_t apiVersion;
    const char* sourceFile;
    const char* className;
    const char* pluginName;
    const char* pluginVersion;
    std::uint64_t pluginType;
    std::uintptr_t (*getPlugin)();
    void (*deleteMe)();
};
static_assert(sizeof(PluginDescriptor) == 64);

constexpr std::uint64_t pluginApiVersion = 95;
constexpr std::uint64_t pluginTypeOverlay = 191;

}  // namespace BakkesMod::Plugin
