#pragma once

#include <memory>
#include <string>

#include "HostSdk.h"

// The whole plugin: a HUD drawn over the match (boost box bottom right, clock
// and team scores along the top) while the game's own HUD is hidden.
//
// Every callback handed to the host holds a plain pointer to this object;
// the host drops them before it releases the object.
class Korvane final : public BakkesMod::Plugin::BakkesModPlugin {
public:
    // Korvane.cpp: load and unload.
    void onLoad() override;
    void onUnload() override;

    // MatchTracking.cpp: when the overlay is on screen.
    void hookMatchEvents();
    void startOverlay(std::string eventName);
    void stopOverlay(std::string eventName);
    void setScaleformDisabled(bool disabled);
    void onEnabledChanged(std::string oldValue, CVarWrapper cvar);

    // Overlay.cpp: sampling the game and drawing.
    int secondsRemaining();
    TeamWrapper ownTeam();
    TeamWrapper opposingTeam();
    void sampleGameState();
    void render(CanvasWrapper canvas);

    bool eventsHooked = false;
    bool drawableRegistered = false;
    std::shared_ptr<bool> enabled;

    // Sampled each drawn frame.
    int boostPercent = 0;
    std::string clockText;
    LinearColor ownTeamColor{};
    LinearColor opposingTeamColor{};

    // Layout of the last drawn frame.
    Vector2 canvasSize{};
    Vector2 boostBoxSize{};
    Vector2 boostBoxPos{};
    Vector2F boostTextSize{};
    Vector2 boostTextPos{};
    Vector2 clockBoxSize{};
    Vector2 clockBoxPos{};
    Vector2F clockTextSize{};
    Vector2 clockTextPos{};
    Vector2 scoreBoxSize{};
    Vector2 ownScoreBoxPos{};
    Vector2F ownScoreTextSize{};
    Vector2 ownScoreTextPos{};
    Vector2 opposingScoreBoxPos{};
    Vector2F opposingScoreTextSize{};
    Vector2 opposingScoreTextPos{};
};
