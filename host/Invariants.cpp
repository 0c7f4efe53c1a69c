/*
 * Turns a stream of choices into random scenario lines, and checks after each command that the
 * host's state and the plugin's traced calls follow the rules. Every random helper draws from the
 * same Choices cursor, so the order of draws decides the scenario. On the checking side, run
 * records the state, executes one command while the trace sink fills lines_, and hands both to
 * check. That function tests the standing rules first and then the rule for the kind of command. A
 * rule function returns an empty text when the rule holds and a description of the first breach
 * otherwise.
 */
#include "Invariants.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <limits>
#include <utility>

namespace host {

// Each round yields eight bytes, lowest first, and the inner loop stops at count. With count 10
// the second round supplies only two bytes. A count of 0 gives a stream that is done from the
// start.
Choices Choices::seeded(std::uint64_t seed, std::size_t count) {
    // splitmix64: the same bytes from the same seed on every platform.
    std::vector<std::uint8_t> bytes(count);
    std::uint64_t state = seed;
    for (std::size_t i = 0; i < count; i += 8) {
        std::uint64_t z = state += 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        for (std::size_t k = 0; k < 8 && i + k < count; ++k) {
            bytes[i + k] = static_cast<std::uint8_t>(z >> (8 * k));
        }
    }
    return Choices(std::move(bytes));
}

// The first byte drawn ends up highest: 1, 2, 3, 4 give 0x01020304. If the stream ends midway, the
// remaining low bytes are 0, so a last byte of 0x80 gives 0x80000000.
std::uint32_t Choices::word() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | byte();
    return value;
}

// Spends one byte for n up to 256 and four bytes above that, so moving a table past 256 entries
// would shift every later draw. The remainder favours low results slightly: for n = 3, byte 255
// gives 0. An exhausted stream gives 0, which makes pick return the first entry of its table.
std::size_t Choices::below(std::size_t n) { return (n <= 256 ? byte() : word()) % n; }

std::string quoted(std::string_view text) {
    std::string out;
    sim::appendJson(out, text);
    return out;
}

// Random lines. Each statement takes at most one choice outside a condition,
// so that every compiler draws them in the same order and a seed gives the
// same scenario everywhere.
namespace {

// Texts that a person might mean as on or off, but that are not "0" or "1".
constexpr std::string_view oddTexts[] = {
    "00",          "1.0", "true", "false",    " 1",  "",   "2",          "-1",
    "01",          "+1",  "1 ",   "\t1",      "0x1", "-0", "2147483648", "-2147483649",
    "99999999999", "abc", "1abc", "\xc3\xa9", "\n1", "on",
};

// Three times in four an entry of oddTexts, otherwise 0 to 7 arbitrary bytes, which may include
// zero bytes or invalid UTF-8. Callers pass the result through quoted before it goes into a line.
// With no choices left both draws are 0 and the text is empty.
std::string randomText(Choices& choices) {
    if (choices.below(4) != 0) return std::string(choices.pick(oddTexts));
    std::string text(choices.below(8), '\0');
    for (char& c : text) c = static_cast<char>(choices.byte());
    return text;
}

// The table is used when the draw is not 0, so an exhausted stream takes the other path and yields
// the number 0. That path covers the whole int range: a word of 0xFFFFFFFF becomes -1.
int randomInt(Choices& choices) {
    constexpr int notable[] = {0,   1,    -1, 2,   9,   59,  60,      61,      65,          300,
                               600, 3600, -5, -15, -60, -61, INT_MAX, INT_MIN, INT_MIN + 1, -75};
    if (choices.below(4) != 0) return choices.pick(notable);
    return static_cast<int>(choices.word());
}

float randomFloat(Choices& choices) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    // clang-format off
    constexpr float notable[] = {0.0f,   -0.0f,  1.0f,       0.5f,  0.335f, 0.999f,
                                 0.81f,  0.8f,   0.11f,      0.1f,  -1.0f,  2.0f,
                                 1e30f,  -1e30f, 3.4028235e38f, 1e-45f, 21474836.0f, 21474838.0f,
                                 inf,    -inf,   std::numeric_limits<float>::quiet_NaN()};
    // clang-format on
    if (choices.below(4) != 0) return choices.pick(notable);
    // Reinterprets the bits rather than converting the number, so subnormals, infinities and NaNs
    // with any payload can come up as well as ordinary values.
    return std::bit_cast<float>(choices.word());
}

// Canvas widths and heights around the places where the layout changes.
int randomLength(Choices& choices) {
    constexpr int notable[] = {0,   1,    2,    200,  201,  274,  275,  306,   307,
                               768, 1000, 1080, 1366, 1500, 1920, 2000, 16383, 16384};
    if (choices.below(2) != 0) return choices.pick(notable);
    // As 16385 is above 256, this draw takes four bytes. The result runs from 0 to 16384
    // inclusive.
    return static_cast<int>(choices.below(16385));
}

// Mostly the first few indexes and numbers, sometimes any of 0 to 255.
std::size_t randomTeamIndex(Choices& choices) {
    return choices.below(4) != 0 ? choices.below(3) : choices.byte();
}

// A quarter of the draws are meant to miss. The unknown names include near misses that differ from
// the first match event only in letter case or by a trailing space; findEvent compares exactly, so
// those must have no effect.
std::string randomEvent(Choices& choices) {
    if (choices.below(4) != 0) return std::string(choices.pick(matchEvents).name);
    constexpr std::string_view unknown[] = {
        "",
        "Function TAGame.Car_TA.OnJump",
        "function gameevent_soccar_ta.active.startround",
        "Function GameEvent_Soccar_TA.Active.StartRound ",
    };
    return choices.below(2) != 0 ? std::string(choices.pick(unknown)) : randomText(choices);
}

// The name is settled in full before the value is drawn, which fixes the order of draws. One time
// in four it is a variable other than the setting, so that changes the plugin should ignore also
// occur. Both parts are quoted because either may hold blanks, quotes or control characters.
std::string randomSetting(Choices& choices) {
    std::string name(settingName);
    if (choices.below(4) == 0) {
        constexpr std::string_view others[] = {displayName, "other_setting"};
        name = choices.below(2) != 0 ? std::string(choices.pick(others)) : randomText(choices);
    }
    const std::string value =
        choices.below(2) != 0 ? (choices.below(2) != 0 ? "1" : "0") : randomText(choices);
    return "cvar " + quoted(name) + " " + quoted(value);
}

std::string randomServerChange(Choices& choices) {
    std::string line = choices.below(2) != 0 ? "server local" : "server online";
    // Results 0 to 3 have one case each, while 4 and 5 both reach default, so a third of the
    // server lines describe a team.
    switch (choices.below(6)) {
    case 0: return line + " null";
    case 1: return line + " seconds " + std::to_string(randomInt(choices));
    case 2: return line + (choices.below(2) != 0 ? " teams null" : " teams empty");
    case 3:
        if (choices.below(5) == 0) return line + " player null";
        return line + " player " + std::to_string(randomTeamIndex(choices));
    default:
        line += " team " + std::to_string(randomTeamIndex(choices));
        // Each detail is optional and drawn on its own, so a line can be as short as "server local
        // team 0" or carry number, score and colour together, in this fixed order.
        if (choices.below(2) != 0) line += " num " + std::to_string(randomTeamIndex(choices));
        if (choices.below(2) != 0) line += " score " + std::to_string(randomInt(choices));
        if (choices.below(2) != 0) {
            line += " color";
            // Four separate statements, one per colour component, keep the draws in order.
            for (int i = 0; i < 4; ++i) {
                line += ' ';
                sim::appendValue(line, randomFloat(choices));
            }
        }
        return line;
    }
}

enum class Kind { Frame, Event, Setting, Game, Server, Car, Canvas, Load, Unload };

// How often each kind comes up: frames, events and settings drive the plugin.
constexpr Kind deck[] = {
    Kind::Frame,   Kind::Frame,   Kind::Frame,   Kind::Frame, Kind::Frame,  Kind::Frame,
    Kind::Event,   Kind::Event,   Kind::Event,   Kind::Event, Kind::Event,  Kind::Setting,
    Kind::Setting, Kind::Setting, Kind::Setting, Kind::Game,  Kind::Game,   Kind::Server,
    Kind::Server,  Kind::Server,  Kind::Server,  Kind::Car,   Kind::Canvas, Kind::Load,
    Kind::Load,    Kind::Unload,
};

}  // namespace

// The deck has 26 cards, so a frame comes up about 6 times in 26 and an unload once. A byte of 26
// wraps round to card 0, a frame, which is also what an exhausted stream gives.
std::string randomLine(Choices& choices) {
    switch (choices.pick(deck)) {
    case Kind::Frame: return "frame";
    case Kind::Event: return "event " + quoted(randomEvent(choices));
    case Kind::Setting: return randomSetting(choices);
    case Kind::Game: {
        const std::string what = choices.below(2) != 0 ? "ingame" : "online";
        return what + (choices.below(2) != 0 ? " on" : " off");
    }
    case Kind::Server: return randomServerChange(choices);
    case Kind::Car:
        switch (choices.below(4)) {
        case 0: return "car none";
        case 1: return "car noboost";
        default: {
            std::string line = "car boost ";
            sim::appendValue(line, randomFloat(choices));
            return line;
        }
        }
    case Kind::Canvas: {
        // The width needs its own statement. If both lengths were drawn inside the expression
        // below, the order of the two draws would be up to the compiler and one seed could give
        // swapped sizes.
        const int width = randomLength(choices);
        return "canvas " + std::to_string(width) + " " + std::to_string(randomLength(choices));
    }
    case Kind::Load: return "load";
    case Kind::Unload: return "unload";
    }
    // Each kind in the deck returns inside the switch, so this only gives the function a value on
    // the path after it.
    return "frame";
}

// The stream is tested between lines, not within one, so the last line may be completed with zero
// choices. Each line ends in a line break, and an empty stream gives an empty text.
std::string randomScenario(Choices& choices, std::size_t maxLines) {
    std::string text;
    for (std::size_t i = 0; i < maxLines && !choices.done(); ++i)
        text += randomLine(choices) + "\n";
    return text;
}

// The rules.
namespace {

// Returns null for a variable that is not registered. The pointer leads into world.cvars, so it
// must not outlive the entry.
const sim::CVar* findCvar(const sim::World& world, std::string_view name) {
    auto it = world.cvars.find(name);
    return it == world.cvars.end() ? nullptr : &it->second;
}

// An unregistered variable looks the same here as one with an empty text. Code that must tell them
// apart, such as the setting rule in check, uses findCvar.
std::string textOf(const sim::World& world, std::string_view name) {
    const sim::CVar* cvar = findCvar(world, name);
    return cvar ? cvar->text : std::string();
}

// Any non-zero result counts as on, so -1 and 2 are as good as 1.
bool readsOn(std::string_view text) { return sim::leadingInt(text) != 0; }

// Looks at every variable, not just the setting, so a binding left on an unexpected one is found
// too. A variable that merely stays registered does not count.
bool anyPluginCallback(const sim::World& world) {
    if (!world.hooks.empty() || !world.drawables.empty()) return true;
    return std::any_of(world.cvars.begin(), world.cvars.end(), [](const auto& entry) {
        return !entry.second.boundFlags.empty() || !entry.second.changeCallbacks.empty();
    });
}

// The comparison takes both ends of both ranges, so a missing, extra, repeated or reordered hook
// fails it. No hooks at all would fail as well, hence the early return.
bool hooksAreAllOrNone(const sim::World& world) {
    if (world.hooks.empty()) return true;
    return std::equal(world.hooks.begin(), world.hooks.end(), std::begin(matchEvents),
                      std::end(matchEvents), [](const sim::Hook& hook, const MatchEvent& event) {
                          return hook.eventName == event.name;
                      });
}

// Null means the name is not a match event. Otherwise the pointer leads into the constant table
// and stays valid.
const MatchEvent* findEvent(std::string_view name) {
    auto it = std::find_if(std::begin(matchEvents), std::end(matchEvents),
                           [&](const MatchEvent& event) { return event.name == name; });
    return it == std::end(matchEvents) ? nullptr : it;
}

// The plugin writes the display variable only when it reads otherwise: after
// asking for `wanted` it reads `wanted`, with the text it wrote or the one it
// had.
bool displayShows(const sim::World& world, const std::string& before, int wanted) {
    const std::string text = textOf(world, displayName);
    // With wanted 1, the text "1" always passes. Another text that leadingInt reads as 1, such as
    // "01", passes only if it was there before the command; newly written, it breaks the rule.
    return text == std::to_string(wanted) || (text == before && sim::leadingInt(text) == wanted);
}

std::string displayLeftAt(const sim::World& world) {
    return " left the display variable at " + quoted(textOf(world, displayName));
}

// The team a score box shows, found in the game as the host has it: the first
// whose number equals (or differs from) the local player's, or none.
const sim::Team* shownTeam(const sim::World& world, bool playersTeam) {
    const std::optional<sim::Server>* event = nullptr;
    // The local server comes first, and the online one is tried when the host is not in a game or
    // has no local server, even if both game flags are on.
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
        // With the player on team 0 and teams numbered 0 and 1, true finds the first and false the
        // second. If both are numbered 0, the opposing side has no team and the result is null, as
        // it is for an empty list.
        if ((team.teamNum == server.player->teamNum) == playersTeam) return &team;
    }
    return nullptr;
}

// A line without a blank is returned whole, since substr accepts the npos that find gives.
std::string_view methodOf(std::string_view line) { return line.substr(0, line.find(' ')); }

std::string_view argumentsOf(std::string_view line) {
    // The extra 1 drops the blank after the method. The minimum keeps the cut within a line that
    // has no arguments, which then gives an empty view.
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

// One drawing call with the overlay switched on: the guard, then, in a game,
// the boost, clock, own and opposing score boxes, each with its text but for
// an empty team; every text drawn as it was measured.
std::string checkRender(const sim::World& world, const std::vector<std::string>& lines) {
    auto answer = [](bool value) { return value ? std::string("true") : std::string("false"); };
    // The online question comes first, and the second is expected only when the answer was false.
    // In an online game the guard is therefore one line, otherwise two.
    std::vector<std::string> guard{"GameWrapper::IsInOnlineGame -> " + answer(world.inOnlineGame)};
    if (!world.inOnlineGame) guard.push_back("GameWrapper::IsInGame -> " + answer(world.inGame));
    for (std::size_t i = 0; i < guard.size(); ++i) {
        if (i >= lines.size() || lines[i] != guard[i])
            return "the frame does not begin with " + guard[i];
    }
    if (!world.inGame && !world.inOnlineGame) {
        if (lines.size() == guard.size()) return {};
        return "a frame outside a game went on past the guard: " + lines[guard.size()];
    }

    // These views point into lines, which must stay unchanged until the function returns.
    std::vector<std::string_view> canvas;
    for (const std::string& line : lines) {
        const std::string_view method = methodOf(line);
        // Checked for each line, guard included, so a frame that writes a variable or registers
        // something is reported even if its drawing is right.
        if (std::find(std::begin(renderCalls), std::end(renderCalls), method) ==
            std::end(renderCalls)) {
            return "a frame called " + line;
        }
        if (method.starts_with("CanvasWrapper::")) canvas.push_back(line);
    }

    const sim::Team* teams[] = {shownTeam(world, true), shownTeam(world, false)};
    // One size query plus seven calls for a box with text or three for a box alone: 29 calls with
    // both teams, 25 with one and 21 with none. Boxes 0 and 1 always have text; boxes 2 and 3 need
    // a team.
    std::vector<std::string_view> expected{"CanvasWrapper::GetSize"};
    for (int box = 0; box < 4; ++box) {
        const bool text = box < 2 || teams[box - 2];
        if (text) {
            expected.insert(expected.end(), std::begin(boxWithText), std::end(boxWithText));
        } else {
            expected.insert(expected.end(), std::begin(boxAlone), std::end(boxAlone));
        }
    }
    // Running to the longer length reports missing and surplus calls as well as wrong ones. Only
    // method names are compared here; once the loop ends, both lists match in length and order,
    // which the fixed offsets below rely on.
    for (std::size_t i = 0; i < std::max(expected.size(), canvas.size()); ++i) {
        const std::string number = "canvas call " + std::to_string(i + 1);
        if (i >= canvas.size()) return number + " is missing: expected " + std::string(expected[i]);
        if (i >= expected.size()) return number + " is one too many: " + std::string(canvas[i]);
        if (methodOf(canvas[i]) != expected[i]) {
            return number + " is " + std::string(canvas[i]) + ", expected " +
                   std::string(expected[i]);
        }
    }

    const std::string size = "CanvasWrapper::GetSize -> " + std::to_string(world.canvasSize.X) +
                             " " + std::to_string(world.canvasSize.Y);
    if (canvas[0] != size) return "the frame read " + std::string(canvas[0]) + ", expected " + size;
    // Starts past the size query and moves on by the length of each box, so it must take the same
    // text or no text decisions as the loop that built expected.
    std::size_t at = 1;
    for (int box = 0; box < 4; ++box) {
        const sim::Team* team = box < 2 ? nullptr : teams[box - 2];
        if (box >= 2 && !team) {
            at += std::size(boxAlone);
            continue;
        }
        const std::string_view measuring = canvas[at];
        const std::string_view drawing = canvas[at + std::size(boxWithText) - 1];
        // The measuring line ends in " -> " and its result, which the drawing line lacks.
        // Searching from the right removes just that, even if the measured text itself contains an
        // arrow.
        std::string_view measured = argumentsOf(measuring);
        measured = measured.substr(0, measured.rfind(" -> "));
        if (measured != argumentsOf(drawing)) {
            return std::string(drawing) + " after " + std::string(measuring);
        }
        // The closing quote keeps a score of 3 from matching a text of 30. The boost and clock
        // boxes have no team, so only their measured and drawn arguments are compared.
        if (team && !measured.starts_with(quoted(std::to_string(team->score)) + " ")) {
            return std::string(measuring) + " for a team whose score is " +
                   std::to_string(team->score);
        }
        at += std::size(boxWithText);
    }
    return {};
}

}  // namespace

// The sink captures this and the checker holds the host by reference, so the host must outlive the
// checker and the checker must stay at one address.
InvariantChecker::InvariantChecker(Host& host, std::string pluginPath, sim::Trace::Sink forward)
    : host_(host), pluginPath_(std::move(pluginPath)), forward_(std::move(forward)) {
    host_.world.trace.setSink([this](std::string_view line) {
        // Copied because the sink only receives a view, while the rules read the lines after the
        // command has ended.
        lines_.emplace_back(line);
        if (forward_) forward_(line);
    });
}

// The installed sink still points at this object, so it has to go before lines_ and forward_ do.
InvariantChecker::~InvariantChecker() { host_.world.trace.setSink({}); }

std::string InvariantChecker::run(const Command& command) {
    const sim::World& world = host_.world;
    // Taken before execution because the rules compare old with new: whether a frame should draw
    // or a change switches anything depends on the state the command met.
    const Before before{host_.loaded(), world.hooks.size(), world.drawables.size(),
                        textOf(world, displayName), textOf(world, settingName)};
    host_.world.trace.marker(command.line, command.text);
    // Cleared after the marker, so that anything the marker sends to the sink is forwarded but not
    // counted among the command's calls.
    lines_.clear();
    const std::string where = std::to_string(command.line) + " (" + command.text + "): ";
    std::string broken;
    try {
        // Works on a copy because the command is const. The message still quotes the text as the
        // scenario had it.
        if (command.op == Op::Load && command.name.empty()) {
            Command load = command;
            load.name = pluginPath_;
            broken = host_.execute(load);
        } else {
            broken = host_.execute(command);
        }
    } catch (const HostError& error) {
        return where + error.what();
    }
    // A problem reported by the host comes first; the rules are checked only when it reported
    // none.
    if (broken.empty()) broken = check(command, before);
    return broken.empty() ? broken : where + broken;
}

// All commands act on the same host, so each starts from the state the previous one left. After a
// breach the remaining commands are not executed.
std::string InvariantChecker::runAll(const std::vector<Command>& commands) {
    for (const Command& command : commands) {
        std::string broken = run(command);
        if (!broken.empty()) return broken;
    }
    return {};
}

// The standing rules depend on whether a plugin is loaded now, after the command. They come first
// because later rules build on them: once the hooks are known to be none or all six, a test for
// empty is enough.
std::string InvariantChecker::check(const Command& command, const Before& before) const {
    const sim::World& world = host_.world;
    if (!host_.loaded()) {
        if (anyPluginCallback(world)) {
            return "no plugin is loaded, yet a hook, drawable, binding or value-changed callback "
                   "remains";
        }
    } else {
        if (!hooksAreAllOrNone(world))
            return "the hooks are neither none nor the six match events in order";
        if (world.drawables.size() > 1) return "more than one drawable is registered";
        const sim::CVar* setting = findCvar(world, settingName);
        if (!setting || setting->boundFlags.size() != 1 || setting->changeCallbacks.size() != 1) {
            return "the setting is not bound once with one value-changed callback";
        }
    }

    switch (command.op) {
    case Op::Load:
        // A load while a plugin was already loaded has only the standing rules to meet.
        if (before.loaded) return {};
        if (!world.drawables.empty()) return "loading registered a drawable";
        // Equality is the breach: no hooks with the setting on, or hooks with it off.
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
    case Op::Cvar: return checkSettingChange(command, before);
    case Op::Event: return checkEvent(command, before);
    case Op::Frame:
        // Uses the state from before the frame. Without a drawable, or with the setting off, not a
        // single traced call is allowed.
        if (before.drawables == 0 || !readsOn(before.setting)) {
            if (lines_.empty()) return {};
            return "a frame with no drawable or with the overlay switched off called " + lines_[0];
        }
        return checkRender(world, lines_);
    // Changes to the game, server, car or canvas have no rule of their own beyond the standing
    // ones.
    default: return {};
    }
}

// Switching on is the old text "0" and a new value that reads on; switching
// off is any other old text and a new value that reads off. Anything else
// only reads the new value.
std::string InvariantChecker::checkSettingChange(const Command& command,
                                                 const Before& before) const {
    const sim::World& world = host_.world;
    if (!before.loaded || command.name != settingName) return {};
    const bool on = readsOn(command.value);
    // The old value is compared as text and the new one as a number. From "0" to "1" switches on,
    // but from "00" to "1" does not, because the old text is not exactly "0"; that change may only
    // read the value.
    if (before.setting == "0" && on) {
        if (world.hooks.empty()) return "switching on installed no hooks";
        // Outside a game the display variable is left unchecked, since switching on then only has
        // to install the hooks.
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
    // Reached by changes such as "0" to "0" or "1" to "2". The size test comes first, so lines_[0]
    // is not touched when nothing was traced.
    if (lines_.size() != 1 || !lines_[0].starts_with("CVarWrapper::getBoolValue ")) {
        return "a change from " + quoted(before.setting) + " to " + quoted(command.value) +
               " did more than read the new value";
    }
    return {};
}

std::string InvariantChecker::checkEvent(const Command& command, const Before& before) const {
    const sim::World& world = host_.world;
    const MatchEvent* event = findEvent(command.name);
    // The hook count from before the command decides whether the event could reach the plugin. If
    // it could not, the trace must be empty.
    if (!event || before.hooks == 0) {
        if (lines_.empty()) return {};
        return "an event no hook waits for called " + lines_[0];
    }
    if (event->starts) {
        if (world.inGame || world.inOnlineGame) {
            if (!displayShows(world, before.display, 1))
                return "a start event in a game" + displayLeftAt(world);
            return {};
        }
        // Both questions must be asked, in this order and with nothing after them. The frame guard
        // differs: there the online question comes first.
        const std::vector<std::string> asking{"GameWrapper::IsInGame -> false",
                                              "GameWrapper::IsInOnlineGame -> false"};
        if (lines_ != asking) return "a start event outside a game did more than ask for a game";
        return {};
    }
    // A stop event must clear the drawable and restore the display whether or not a game is on.
    // The hooks may stay, so that a later start event can be followed.
    if (!world.drawables.empty()) return "a stop event left the drawable";
    if (!displayShows(world, before.display, 0)) return "a stop event" + displayLeftAt(world);
    return {};
}

}  // namespace host
