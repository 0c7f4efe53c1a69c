#pragma once

// The host's side of the SDK: the game world that stands behind the
// wrappers, the console, hooks and drawables, and the call trace. The host
// program drives it; plugins only ever see it through the wrappers.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pluginsdk/api.h"
#include "pluginsdk/canvaswrapper.h"
#include "pluginsdk/cvarwrapper.h"
#include "pluginsdk/structs.h"
#include "Drawing.h"
#include "Paint.h"
#include "Trace.h"

namespace sim {

struct Actor {
    std::uint8_t teamNum = 0;
};

struct Team : Actor {
    int score = 0;
    LinearColor color{0, 0, 0, 1};
};

struct Player : Actor {};

struct Boost : Actor {
    float amount = 0;
};

struct Car : Actor {
    std::optional<Boost> boost;
};

struct Server : Actor {
    int seconds = 300;
    std::optional<std::vector<Team>> teams = std::vector<Team>{};
    std::optional<Player> player;
};

struct CVar {
    std::string name;
    std::string text;
    bool registered = false;
    std::vector<std::shared_ptr<bool>> boundFlags;
    std::vector<std::function<void(std::string, CVarWrapper)>> changeCallbacks;
};

struct Hook {
    std::string eventName;
    std::function<void(std::string)> callback;
};

// State of the canvas a frame is drawn on.
struct Canvas {
    Vector2 size;
    Vector2 position;
    Rgba color{255, 255, 255, 255};
    Drawing* drawing = nullptr;  // kept when someone looks at the frame
};

// The host's own console variable, "1" while the game hides its HUD.
inline constexpr std::string_view hudVariable = "cl_rendering_scaleform_disabled";

// Reads the leading integer of a text: blanks, a sign, digits; saturated to
// the int range so that every platform reads the same value.
SDK_API int leadingInt(std::string_view text);

// The host calls the plugin on one thread, the world's, and the plugin may
// call the host only on the thread it was called on: the world is not made
// to be shared. A host call from any other thread touches nothing: its
// thread is parked there for good, and the call is noted for the host's
// thread to see.

// The first host call made from another thread, by name
// ("CVarManagerWrapper::log"), or null.
SDK_API const char* strayCall();
// What to do on the offending thread as it is parked, so that the host
// hears of it even when its own thread never comes back from the plugin (it
// may wait on a lock the parked thread holds). A plain function: it may run
// at any time.
SDK_API void onStrayCall(void (*tell)(const char* method));
// Makes the calling thread the host's, and forgets an earlier stray call:
// the world's, as it is made.
void enterHostThread();

class SDK_API World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world the wrappers of this process talk to.
    static World& current();

    // The game, as the host reports it.
    Vector2 canvasSize{1920, 1080};
    bool inGame = false;
    bool inOnlineGame = false;
    std::optional<Server> localServer;
    std::optional<Server> onlineServer;
    std::optional<Car> car;

    // The console. Entries are never erased, so their addresses are stable.
    std::map<std::string, CVar, std::less<>> cvars;

    std::vector<Hook> hooks;
    // Shared, so that a drawable running stays alive should it remove the
    // drawables; copying a share costs less than copying the function.
    std::vector<std::shared_ptr<const std::function<void(CanvasWrapper)>>> drawables;

    Trace trace;

    CVar* findCvar(std::string_view name);
    const CVar* findCvar(std::string_view name) const;
    CVar& registerCvar(std::string_view name, std::string_view defaultText);
    // Sets the text as the console does: bound flags first, then the
    // value-changed callbacks with the previous text. An unregistered name
    // keeps the text for its registration.
    void setCvar(std::string_view name, std::string text);
    void setCvar(CVar& cvar, std::string text);

    void fireEvent(const std::string& eventName);
    // Runs every drawable once; what they draw goes into the drawing when
    // one is given.
    void drawFrame(Drawing* drawing);

    // Forgets every hook, drawable, binding and value-changed callback a
    // plugin installed; nothing of it may run afterwards.
    void removePluginCallbacks();
};

}  // namespace sim
