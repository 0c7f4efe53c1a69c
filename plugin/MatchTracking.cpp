/*
 * Decides when the overlay replaces the game's own HUD. Match events lead to startOverlay or
 * stopOverlay, which register or drop the draw callback and set the cvar that hides the game's
 * HUD. Two flags, eventsHooked and drawableRegistered, let these calls repeat without doubling a
 * hook or a drawable. Switching the plugin on or off takes the same two paths.
 */
#include "Korvane.h"

#include <utility>

namespace {

struct MatchEvent {
    const char* name;
    void (Korvane::*handler)(std::string eventName);
};

// Hooked and unhooked in this order.
constexpr MatchEvent matchEvents[] = {
    {"Function GameEvent_Soccar_TA.Active.StartRound", &Korvane::startOverlay},
    {"Function TAGame.GameEvent_Soccar_TA.EventMatchEnded", &Korvane::stopOverlay},
    {"Function TAGame.GameEvent_Soccar_TA.Destroyed", &Korvane::stopOverlay},
    {"Function TAGame.Ball_TA.EventExploded", &Korvane::stopOverlay},
    {"Function TAGame.GameEvent_Team_TA.AddPlayerToTeam", &Korvane::startOverlay},
    {"Function TAGame.GameEvent_Team_TA.RemovePlayerFromTeam", &Korvane::stopOverlay},
};

constexpr const char* scaleformDisabledCvar = "cl_rendering_scaleform_disabled";

}  // namespace

void Korvane::hookMatchEvents() {
    // Both onLoad and onEnabledChanged come here; a second pass would hook each event twice.
    if (eventsHooked) return;
    for (const MatchEvent& event : matchEvents) {
        auto handler = event.handler;
        gameWrapper->HookEvent(event.name, [this, handler](std::string eventName) {
            (this->*handler)(std::move(eventName));
        });
    }
    eventsHooked = true;
}

void Korvane::startOverlay(std::string) {
    // Outside a match nothing changes, so switching on in a menu only installs the hooks and a
    // later start event brings up the overlay.
    if (!gameWrapper->IsInGame() && !gameWrapper->IsInOnlineGame()) return;
    if (!drawableRegistered) {
        if (*enabled)
            gameWrapper->RegisterDrawable([this](CanvasWrapper canvas) { render(canvas); });
        // Set even when switched off: the next stop event clears it.
        drawableRegistered = true;
    }
    setScaleformDisabled(true);
}

void Korvane::stopOverlay(std::string) {
    if (drawableRegistered) {
        gameWrapper->UnregisterDrawables();
        drawableRegistered = false;
    }
    setScaleformDisabled(false);
}

void Korvane::setScaleformDisabled(bool disabled) {
    const int wanted = disabled ? 1 : 0;
    // Writes only on a change, so repeated start or stop events leave the cvar alone.
    if (cvarManager->getCvar(scaleformDisabledCvar).getIntValue() == wanted) return;
    cvarManager->getCvar(scaleformDisabledCvar).setValue(wanted);
}

void Korvane::onEnabledChanged(std::string oldValue, CVarWrapper cvar) {
    const bool nowOn = cvar.getBoolValue();
    // "0" to "1" switches on; "1" to "2" matches neither branch and changes nothing.
    if (oldValue == "0" && nowOn) {
        hookMatchEvents();
        startOverlay("Load");
        return;
    }
    // Any old text but "0" may have left the hooks installed (a "2", say),
    // so switching off always switches off.
    if (oldValue != "0" && !nowOn) {
        if (eventsHooked) {
            for (const MatchEvent& event : matchEvents) gameWrapper->UnhookEvent(event.name);
            eventsHooked = false;
        }
        stopOverlay("Destroy");
    }
}
