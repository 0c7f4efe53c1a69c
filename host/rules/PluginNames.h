#pragma once

// What the host's checks know of the plugin they check, from outside it: the
// names of its setting, of the host's display variable, and of the six match
// events it follows.

#include <string_view>

namespace host {

inline constexpr std::string_view settingName = "overlayplugin_enabled";
inline constexpr std::string_view displayName = "cl_rendering_scaleform_disabled";

struct MatchEvent {
    std::string_view name;
    bool starts;  // otherwise it stops the overlay
};

// The six events the plugin follows, in the order it hooks them.
inline constexpr MatchEvent matchEvents[] = {
    {"Function GameEvent_Soccar_TA.Active.StartRound", true},
    {"Function TAGame.GameEvent_Soccar_TA.EventMatchEnded", false},
    {"Function TAGame.GameEvent_Soccar_TA.Destroyed", false},
    {"Function TAGame.Ball_TA.EventExploded", false},
    {"Function TAGame.GameEvent_Team_TA.AddPlayerToTeam", true},
    {"Function TAGame.GameEvent_Team_TA.RemovePlayerFromTeam", false},
};

}  // namespace host
