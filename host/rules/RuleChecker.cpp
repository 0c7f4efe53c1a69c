#include "RuleChecker.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "PluginNames.h"
#include "RandomScenario.h"
#include "World.h"

// Index
// - The world as the rules see it: settings, hooks, the display, the teams shown
// - One drawing call: guard, allowed calls, call shape, texts as measured
// - The rules after a command: invariants, then the command's own
// - The checker: a command run on the host, then the rules it must keep

namespace host {

// ---------------------------------------------------------------------------------------------
// The world as the rules see it

namespace {

std::string textOf(const sim::World& world, std::string_view name) {
    const sim::CVar* cvar = world.findCvar(name);
    return cvar ? cvar->text : std::string();
}

bool readsOn(std::string_view text) { return sim::leadingInt(text) != 0; }

bool anyPluginCallback(const sim::World& world) {
    if (!world.hooks.empty() || !world.drawables.empty()) return true;
    return std::any_of(world.cvars.begin(), world.cvars.end(), [](const auto& entry) {
        return !entry.second.boundFlags.empty() || !entry.second.changeCallbacks.empty();
    });
}

bool hooksAreAllOrNone(const sim::World& world) {
    if (world.hooks.empty()) return true;
    return std::equal(world.hooks.begin(), world.hooks.end(), std::begin(matchEvents),
                      std::end(matchEvents), [](const sim::Hook& hook, const MatchEvent& event) {
                          return hook.eventName == event.name;
                      });
}

const MatchEvent* findEvent(std::string_view name) {
    auto it = std::find_if(std::begin(matchEvents), std::end(matchEvents),
                           [&](const MatchEvent& event) { return event.name == name; });
    return it == std::end(matchEvents) ? nullptr : it;
}

// The plugin writes the display variable only when it reads otherwise: after
// asking for `wanted` it reads `wanted`, with the text it wrote or the one it
// had.
bool displayShows(const sim::World& world, const std::string& before, int wanted) {
    const std::string text = textOf(world, sim::hudVariable);
    return text == std::to_string(wanted) || (text == before && sim::leadingInt(text) == wanted);
}

std::string displayLeftAt(const sim::World& world) {
    return " left the display variable at " + jsonQuoted(textOf(world, sim::hudVariable));
}

// The team a score box shows, found in the game as the host has it: the first
// whose number equals (or differs from) the local player's, or none.
const sim::Team* shownTeam(const sim::World& world, bool playersTeam) {
    const std::optional<sim::Server>* event = nullptr;
    if (world.inGame && world.localServer) {
        event = &world.localServer;
    } else if (world.inOnlineGame && world.onlineServer) {
        event = &world.onlineServer;
    } else {
        return nullptr;
    }
    const sim::Server& server = **event;
    if (!server.teams || !server.player) return nullptr;
    for (const sim::Team& team : *server.teams) {
        if ((team.teamNum == server.player->teamNum) == playersTeam) return &team;
    }
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// One drawing call

namespace {

std::string_view methodOf(std::string_view line) { return line.substr(0, line.find(' ')); }

std::string_view argumentsOf(std::string_view line) {
    line.remove_prefix(std::min(line.size(), methodOf(line).size() + 1));
    return line;
}

// All that one drawing call may ask of the host: game queries and the canvas.
constexpr std::string_view renderCalls[] = {
    "GameWrapper::IsInGame",
    "GameWrapper::IsInOnlineGame",
    "GameWrapper::GetGameEventAsServer",
    "GameWrapper::GetOnlineGame",
    "GameWrapper::GetLocalCar",
    "ActorWrapper::IsNull",
    "ActorWrapper::GetTeamNum2",
    "ServerWrapper::GetSecondsRemaining",
    "TeamGameEventWrapper::GetTeams",
    "GameEventWrapper::GetLocalPrimaryPlayer",
    "ArrayWrapper<TeamWrapper>::IsNull",
    "ArrayWrapper<TeamWrapper>::Count",
    "ArrayWrapper<TeamWrapper>::Get",
    "TeamWrapper::GetCurrentColorList",
    "StructArrayWrapper<LinearColor>::Get",
    "TeamInfoWrapper::GetScore",
    "VehicleWrapper::GetBoostComponent",
    "BoostWrapper::GetCurrentBoostAmount",
    "CanvasWrapper::GetSize",
    "CanvasWrapper::GetStringSize",
    "CanvasWrapper::SetPosition",
    "CanvasWrapper::SetColor",
    "CanvasWrapper::FillBox",
    "CanvasWrapper::DrawString",
};

// The canvas calls of a box and its text, and of a box alone.
constexpr std::string_view boxWithText[] = {
    "CanvasWrapper::GetStringSize", "CanvasWrapper::SetPosition", "CanvasWrapper::SetColor",
    "CanvasWrapper::FillBox",       "CanvasWrapper::SetPosition", "CanvasWrapper::SetColor",
    "CanvasWrapper::DrawString",
};
constexpr std::string_view boxAlone[] = {"CanvasWrapper::SetPosition", "CanvasWrapper::SetColor",
                                         "CanvasWrapper::FillBox"};

// One drawing call with the overlay switched on, in four parts.

// The guard: IsInOnlineGame, then IsInGame only when that gave false.
// Returns what is wrong, or an empty text; `inGame` tells whether drawing
// may go on.
std::string checkGuard(const sim::World& world, const std::vector<std::string>& lines,
                       bool& inGame) {
    auto answer = [](bool value) { return value ? std::string("true") : std::string("false"); };
    std::vector<std::string> guard{"GameWrapper::IsInOnlineGame -> " + answer(world.inOnlineGame)};
    if (!world.inOnlineGame) guard.push_back("GameWrapper::IsInGame -> " + answer(world.inGame));
    for (std::size_t i = 0; i < guard.size(); ++i) {
        if (i >= lines.size() || lines[i] != guard[i]) {
            return "the frame does not begin with " + guard[i];
        }
    }
    inGame = world.inGame || world.inOnlineGame;
    if (inGame || lines.size() == guard.size()) return {};
    return "a frame outside a game went on past the guard: " + lines[guard.size()];
}

// Every call is a game query or a canvas call; the canvas calls are kept.
std::string checkAllowedCalls(const std::vector<std::string>& lines,
                              std::vector<std::string_view>& canvas) {
    for (const std::string& line : lines) {
        const std::string_view method = methodOf(line);
        if (std::find(std::begin(renderCalls), std::end(renderCalls), method) ==
            std::end(renderCalls)) {
            return "a frame called " + line;
        }
        if (method.starts_with("CanvasWrapper::")) canvas.push_back(line);
    }
    return {};
}

// The canvas calls come in the shape of the four boxes: the size, then the
// boost, clock, own and opposing score boxes, each with its text but for an
// empty team's.
std::string checkCallShape(const std::vector<std::string_view>& canvas,
                           const sim::Team* const (&teams)[2]) {
    std::vector<std::string_view> expected{"CanvasWrapper::GetSize"};
    for (int box = 0; box < 4; ++box) {
        const bool text = box < 2 || teams[box - 2];
        if (text) {
            expected.insert(expected.end(), std::begin(boxWithText), std::end(boxWithText));
        } else {
            expected.insert(expected.end(), std::begin(boxAlone), std::end(boxAlone));
        }
    }
    for (std::size_t i = 0; i < std::max(expected.size(), canvas.size()); ++i) {
        const std::string number = "canvas call " + std::to_string(i + 1);
        if (i >= canvas.size()) return number + " is missing: expected " + std::string(expected[i]);
        if (i >= expected.size()) return number + " is one too many: " + std::string(canvas[i]);
        if (methodOf(canvas[i]) != expected[i]) {
            return number + " is " + std::string(canvas[i]) + ", expected " +
                   std::string(expected[i]);
        }
    }
    return {};
}

// The canvas size read is the world's; each text is drawn as it was
// measured, and a score box shows its team's score. The calls have the
// shape checkCallShape wants.
std::string checkTextsMatchMeasurements(const sim::World& world,
                                        const std::vector<std::string_view>& canvas,
                                        const sim::Team* const (&teams)[2]) {
    const std::string size = "CanvasWrapper::GetSize -> " + std::to_string(world.canvasSize.X) +
                             " " + std::to_string(world.canvasSize.Y);
    if (canvas[0] != size) return "the frame read " + std::string(canvas[0]) + ", expected " + size;
    std::size_t at = 1;
    for (int box = 0; box < 4; ++box) {
        const sim::Team* team = box < 2 ? nullptr : teams[box - 2];
        if (box >= 2 && !team) {
            at += std::size(boxAlone);
            continue;
        }
        const std::string_view measuring = canvas[at];
        const std::string_view drawing = canvas[at + std::size(boxWithText) - 1];
        std::string_view measured = argumentsOf(measuring);
        measured = measured.substr(0, measured.rfind(" -> "));
        if (measured != argumentsOf(drawing)) {
            return std::string(drawing) + " after " + std::string(measuring);
        }
        if (team && !measured.starts_with(jsonQuoted(std::to_string(team->score)) + " ")) {
            return std::string(measuring) + " for a team whose score is " +
                   std::to_string(team->score);
        }
        at += std::size(boxWithText);
    }
    return {};
}

std::string checkRender(const sim::World& world, const std::vector<std::string>& lines) {
    bool inGame = false;
    std::string broken = checkGuard(world, lines, inGame);
    if (!broken.empty() || !inGame) return broken;
    std::vector<std::string_view> canvas;
    broken = checkAllowedCalls(lines, canvas);
    if (!broken.empty()) return broken;
    const sim::Team* const teams[] = {shownTeam(world, true), shownTeam(world, false)};
    broken = checkCallShape(canvas, teams);
    if (!broken.empty()) return broken;
    return checkTextsMatchMeasurements(world, canvas, teams);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The rules after a command

namespace {

// Switching on is the old text "0" and a new value that reads on; switching
// off is any other old text and a new value that reads off. Anything else
// only reads the new value.
std::string checkSettingChange(const Command& command, const StateBefore& before,
                               const sim::World& world, const std::vector<std::string>& lines) {
    if (!before.loaded || command.cvarName != settingName) return {};
    const bool on = readsOn(command.cvarText);
    if (before.setting == "0" && on) {
        if (world.hooks.empty()) return "switching on installed no hooks";
        if ((world.inGame || world.inOnlineGame) && !displayShows(world, before.display, 1)) {
            return "switching on in a game" + displayLeftAt(world);
        }
        return {};
    }
    if (before.setting != "0" && !on) {
        if (!world.hooks.empty()) return "switching off left the hooks";
        if (!world.drawables.empty()) return "switching off left the drawable";
        if (!displayShows(world, before.display, 0)) return "switching off" + displayLeftAt(world);
        return {};
    }
    if (lines.size() != 1 || !lines[0].starts_with("CVarWrapper::getBoolValue ")) {
        return "a change from " + jsonQuoted(before.setting) + " to " +
               jsonQuoted(command.cvarText) + " did more than read the new value";
    }
    return {};
}

std::string checkEvent(const Command& command, const StateBefore& before, const sim::World& world,
                       const std::vector<std::string>& lines) {
    const MatchEvent* event = findEvent(command.eventName);
    if (!event || before.hooks == 0) {
        if (lines.empty()) return {};
        return "an event no hook waits for called " + lines[0];
    }
    if (event->starts) {
        if (world.inGame || world.inOnlineGame) {
            if (!displayShows(world, before.display, 1))
                return "a start event in a game" + displayLeftAt(world);
            return {};
        }
        const std::vector<std::string> asking{"GameWrapper::IsInGame -> false",
                                              "GameWrapper::IsInOnlineGame -> false"};
        if (lines != asking) return "a start event outside a game did more than ask for a game";
        return {};
    }
    if (!world.drawables.empty()) return "a stop event left the drawable";
    if (!displayShows(world, before.display, 0)) return "a stop event" + displayLeftAt(world);
    return {};
}

}  // namespace

std::string brokenRule(const Command& command, const StateBefore& before, const sim::World& world,
                       bool loaded, const std::vector<std::string>& lines) {
    if (!loaded) {
        if (anyPluginCallback(world)) {
            return "no plugin is loaded, yet a hook, drawable, binding or value-changed callback "
                   "remains";
        }
    } else {
        if (!hooksAreAllOrNone(world))
            return "the hooks are neither none nor the six match events in order";
        if (world.drawables.size() > 1) return "more than one drawable is registered";
        const sim::CVar* setting = world.findCvar(settingName);
        if (!setting || setting->boundFlags.size() != 1 || setting->changeCallbacks.size() != 1) {
            return "the setting is not bound once with one value-changed callback";
        }
    }

    switch (command.op) {
    case Op::Load:
        if (before.loaded) return {};
        if (!world.drawables.empty()) return "loading registered a drawable";
        if (world.hooks.empty() == readsOn(textOf(world, settingName))) {
            return "after loading, the hooks are not installed exactly when the setting is on";
        }
        if (!displayShows(world, before.display, 0)) return "loading" + displayLeftAt(world);
        return {};
    case Op::Unload:
        if (before.loaded && !displayShows(world, before.display, 0)) {
            return "unloading" + displayLeftAt(world);
        }
        return {};
    case Op::Cvar: return checkSettingChange(command, before, world, lines);
    case Op::Event: return checkEvent(command, before, world, lines);
    case Op::Frame:
        if (before.drawables == 0 || !readsOn(before.setting)) {
            if (lines.empty()) return {};
            return "a frame with no drawable or with the overlay switched off called " + lines[0];
        }
        return checkRender(world, lines);
    default: return {};
    }
}

// ---------------------------------------------------------------------------------------------
// The checker

RuleChecker::RuleChecker(Host& host, std::string pluginPath, sim::Trace::Sink forward)
    : host_(host), pluginPath_(std::move(pluginPath)), forward_(std::move(forward)) {
    host_.world.trace.setSink([this](std::string_view line) {
        lines_.emplace_back(line);
        if (forward_) forward_(line);
    });
}

RuleChecker::~RuleChecker() { host_.world.trace.setSink({}); }

std::unique_ptr<Judge> judgeByRules(Host& host, sim::Trace::Sink forward) {
    return std::make_unique<RuleChecker>(host, std::string(), std::move(forward));
}

void RuleChecker::before(const Command&) {
    const sim::World& world = host_.world;
    before_ = {host_.loaded(), world.hooks.size(), world.drawables.size(),
               textOf(world, sim::hudVariable), textOf(world, settingName)};
    lines_.clear();
}

std::string RuleChecker::after(const Command& command) {
    return brokenRule(command, before_, host_.world, host_.loaded(), lines_);
}

std::string RuleChecker::run(const Command& command) {
    host_.world.trace.marker(command.line, command.text);
    before(command);
    const std::string where = std::to_string(command.line) + " (" + command.text + "): ";
    std::string broken;
    try {
        if (command.op == Op::Load && command.libraryPath.empty()) {
            Command load = command;
            load.libraryPath = pluginPath_;
            broken = host_.execute(load);
        } else {
            broken = host_.execute(command);
        }
    } catch (const HostError& error) {
        return where + error.what();
    }
    if (broken.empty()) broken = after(command);
    return broken.empty() ? broken : where + broken;
}

std::string RuleChecker::runAll(const std::vector<Command>& commands) {
    for (const Command& command : commands) {
        std::string broken = run(command);
        if (!broken.empty()) return broken;
    }
    return {};
}

}  // namespace host
