#pragma once

// The scenario language of the simulated host: one command a line, parsed in
// full before anything runs.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pluginsdk/structs.h"

namespace host {

enum class Op {
    Canvas,
    InGame,
    Online,
    ServerNull,
    ServerSeconds,
    ServerTeamsNull,
    ServerTeamsEmpty,
    ServerTeam,
    ServerPlayerNull,
    ServerPlayer,
    CarNone,
    CarNoBoost,
    CarBoost,
    Load,
    Unload,
    Cvar,
    Event,
    Frame,
    ExpectCvar,
    ExpectHooks,
    ExpectDrawables,
};

enum class Slot { Local, Online };

struct Command {
    int line = 0;
    std::string text;  // as written, without comment and outer blanks
    Op op = Op::Unload;
    Slot slot = Slot::Local;
    int number = 0;  // canvas width, seconds, team index, player team, expected count
    int height = 0;  // canvas height
    bool on = false;
    float amount = 0;  // boost
    std::optional<int> teamNumber;
    std::optional<int> teamScore;
    std::optional<LinearColor> teamColor;
    std::string name;   // cvar or event name, library or PNG path
    std::string value;  // cvar text
};

// "FILE:LINE: message"
class ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::vector<Command> parseScenario(std::string_view source, const std::string& fileName);
std::vector<Command> readScenario(const std::string& path);

}  // namespace host
