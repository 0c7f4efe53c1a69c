#pragma once

// The scenario language of the simulated host: one command a line, parsed in
// full before anything runs.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pluginsdk/structs.h"

namespace host {

// The longest side of a canvas: a picture of it still fits in memory.
inline constexpr int longestCanvasSide = 16384;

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

// An expect: the host checks what it holds, the plugin is not called.
inline bool isExpect(Op op) {
    return op == Op::ExpectCvar || op == Op::ExpectHooks || op == Op::ExpectDrawables;
}

enum class Slot { Local, Online };

// One scenario line. Each field holds one thing, for the commands that say
// it; the others keep their starting values.
struct Command {
    std::int64_t line = 0;
    std::string text;  // as written, without comment and outer blanks
    Op op = Op::Unload;

    Vector2 canvasSize;  // canvas
    bool on = false;     // ingame, online

    Slot slot = Slot::Local;  // server ...
    int seconds = 0;          // server SLOT seconds
    int teamIndex = 0;        // server SLOT team: which team
    std::optional<int> teamNumber;
    std::optional<int> teamScore;
    std::optional<LinearColor> teamColor;
    int playerTeam = 0;  // server SLOT player

    float boost = 0;  // car boost

    std::string libraryPath;  // load; empty: the plugin beside the program
    std::string cvarName;     // cvar, expect cvar
    std::string cvarText;     // cvar, expect cvar
    std::string eventName;    // event
    std::string frameName;    // frame; empty: the frame is drawn, not written
    int expectedCount = 0;    // expect hooks, expect drawables
};

// "FILE:LINE: message"
class ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The most of a scenario file that is read: someone else's file may be
// endless. A parsed command takes about 300 bytes, so a run reads its
// commands one at a time (CommandReader) rather than holding them all.
inline constexpr std::size_t maxScenarioBytes = std::size_t{16} << 20;

// A scenario's commands one by one, in order, parsed as they are taken.
class CommandReader {
public:
    // SOURCE must outlive the reader.
    CommandReader(std::string_view source, std::string fileName);

    // The next command, or nothing after the last. Throws ScenarioError
    // "FILE:LINE: message" for a malformed line.
    std::optional<Command> next();

private:
    std::string_view rest_;
    std::string fileName_;
    std::int64_t lineNumber_ = 0;
};

// Throw ScenarioError "FILE:LINE: message" for a malformed line.
std::vector<Command> parseScenario(std::string_view source, const std::string& fileName);
// Parses every line and keeps none: what the scenario holds, for its size.
std::size_t countCommands(std::string_view source, const std::string& fileName);

// The scenario file's text. Throws ScenarioError when it cannot be read or
// is larger than maxScenarioBytes.
std::string readScenarioText(const std::string& path);

// Why a frame's file name is refused, or an empty text. A name is a relative
// path inside the frames folder, '/' between folders, that means the same
// file on every platform.
std::string frameNameProblem(std::string_view name);

}  // namespace host
