#pragma once

// What the host's checks know of the plugin they check, from outside it: the
// name of its setting and the texts it may be given, and the six match
// events it follows. (The display variable it sets is the host's own:
// sim::hudVariable.)

#include <string_view>

namespace host {

inline constexpr std::string_view settingName = "overlayplugin_enabled";

// Setting texts a person might mean as on or off, but that are not "0" or
// "1".
inline constexpr std::string_view ambiguousSettingTexts[] = {
    "00",          "1.0", "true", "false",    " 1",  "",   "2",          "-1",
    "01",          "+1",  "1 ",   "\t1",      "0x1", "-0", "2147483648", "-2147483649",
    "99999999999", "abc", "1abc", "\xc3\xa9", "\n1", "on",
};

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
