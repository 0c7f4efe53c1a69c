#pragma once

// What the fuzzer and the validation mode share: random matches drawn from a
// stream of choices, and the rules that must hold after every command the
// host carries out, whatever the plugin was asked to do.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Host.h"
#include "Scenario.h"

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

// The choices behind a random match: the fuzzer's input bytes, or bytes
// drawn from a seed. Past the end every choice is 0.
class Choices {
public:
    explicit Choices(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    static Choices seeded(std::uint64_t seed, std::size_t count);

    bool done() const { return next_ >= bytes_.size(); }
    std::uint8_t byte() { return done() ? 0 : bytes_[next_++]; }
    std::uint32_t word();
    // 0 to n - 1; n is at least 1.
    std::size_t below(std::size_t n);
    template <class T, std::size_t N>
    const T& pick(const T (&table)[N]) {
        return table[below(N)];
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t next_ = 0;
};

// A scenario text as JSON string literal.
std::string quoted(std::string_view text);

// One random scenario line: a frame, a match or unknown event, a console
// change with any text, a change of the game (odd canvas sizes, null
// servers, odd teams, any boost, colour or clock), a load or an unload.
std::string randomLine(Choices& choices);

// Random lines until the choices run out or there are maxLines of them.
std::string randomScenario(Choices& choices, std::size_t maxLines);

// Runs commands one at a time on a host and checks after each one that the
// plugin kept to its rules: its hooks, drawable, bindings and callbacks are
// gone whenever it is not loaded; stop events, switching off and unloading
// show the game's display and leave nothing drawn; a frame makes exactly the
// calls of one drawing call. The checker takes over the host's trace.
class InvariantChecker {
public:
    // A bare `load` loads pluginPath. Every trace line also goes to forward
    // when it is set.
    InvariantChecker(Host& host, std::string pluginPath, sim::Trace::Sink forward = {});
    // Switches the trace off: the host may unload the plugin after the checker
    // is gone.
    ~InvariantChecker();
    InvariantChecker(const InvariantChecker&) = delete;
    InvariantChecker& operator=(const InvariantChecker&) = delete;

    // Returns the rule the command broke, as "LINE (COMMAND): what", or an
    // empty text. A HostError counts as broken.
    std::string run(const Command& command);
    // Stops at the first broken rule.
    std::string runAll(const std::vector<Command>& commands);

private:
    struct Before {
        bool loaded = false;
        std::size_t hooks = 0;
        std::size_t drawables = 0;
        std::string display;
        std::string setting;
    };

    std::string check(const Command& command, const Before& before) const;
    std::string checkSettingChange(const Command& command, const Before& before) const;
    std::string checkEvent(const Command& command, const Before& before) const;

    Host& host_;
    std::string pluginPath_;
    sim::Trace::Sink forward_;
    std::vector<std::string> lines_;  // the trace of the current command
};

}  // namespace host
