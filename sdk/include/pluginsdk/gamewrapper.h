#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "actors.h"
#include "api.h"
#include "canvaswrapper.h"

// The host's view of the game: event hooks, drawables and game objects.
class SDK_API GameWrapper {
public:
    explicit GameWrapper(std::uintptr_t address = 0) : memory(address) {}

    // The callback runs, with the event's name, each time the game runs it.
    void HookEvent(std::string eventName, std::function<void(std::string eventName)> callback);
    void UnhookEvent(std::string eventName);
    // The callback runs once each frame the host draws.
    void RegisterDrawable(std::function<void(CanvasWrapper canvas)> callback);
    void UnregisterDrawables();

    bool IsInGame() const;
    bool IsInOnlineGame() const;
    ServerWrapper GetGameEventAsServer() const;
    ServerWrapper GetOnlineGame() const;
    CarWrapper GetLocalCar() const;

private:
    std::uintptr_t memory;
};
