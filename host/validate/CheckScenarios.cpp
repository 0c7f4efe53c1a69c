#include "CheckScenarios.h"

#include <vector>

namespace host {

namespace {

// A match on the local server: two teams, the player in team 0, a car.
constexpr std::string_view matchWorld =
    "ingame on\n"
    "server local seconds 300\n"
    "server local team 0 score 1 color 0.1 0.4 1 1\n"
    "server local team 1 score 2 color 1 0.5 0.2 1\n"
    "server local player 0\n"
    "car boost 0.5\n";

std::string frames(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += "frame\n";
    return text;
}

}  // namespace

std::string eventLine(Choices& choices, bool starts) {
    std::vector<std::string_view> names;
    for (const MatchEvent& event : matchEvents) {
        if (event.starts == starts) names.push_back(event.name);
    }
    return "event " + jsonQuoted(names[choices.below(names.size())]) + "\n";
}

std::string settingLine(std::string_view text) {
    return "cvar " + jsonQuoted(settingName) + " " + jsonQuoted(text) + "\n";
}

// A hundred loads and unloads in a row a level, the setting on or off,
// sometimes a start event and a frame between them, sometimes a load or
// unload twice.
std::string loadUnload(std::uint64_t seed, int strictness) {
    const int rounds = loadUnloadRounds * strictness;
    Choices choices = Choices::seeded(seed, 8 * static_cast<std::size_t>(rounds));
    std::string text(matchWorld);
    for (int round = 0; round < rounds; ++round) {
        text += settingLine(choices.below(2) != 0 ? "1" : "0");
        text += "load\n";
        if (choices.below(3) == 0) text += "load\n";
        if (choices.below(2) != 0) text += eventLine(choices, true) + "frame\n";
        text += "unload\n";
        if (choices.below(4) == 0) text += "unload\n";
    }
    return text;
}

// Twenty matches a level, each loaded with the setting on and started, then
// a hundred random commands a level (which may load and unload again
// themselves), then unloaded.
std::string randomMatches(std::uint64_t seed, int strictness) {
    const int matches = randomMatchCount * strictness;
    const std::size_t commands = randomCommandsPerMatch * static_cast<std::size_t>(strictness);
    // Enough for the longest commands: random lines end when choices run out.
    Choices choices = Choices::seeded(seed, 64 * matches * commands);
    std::string text;
    for (int match = 0; match < matches; ++match) {
        text += std::string(matchWorld) + settingLine("1") + "load\n";
        text += eventLine(choices, true);
        text += randomScenario(choices, commands) + "unload\n";
    }
    return text;
}

// Every pair of old and new setting texts, once a level, mostly in a match:
// only exactly "0" to on switches on, and anything else to off switches off.
std::string oddSettingTexts(std::uint64_t seed, int strictness) {
    std::vector<std::string_view> texts{"0", "1"};
    texts.insert(texts.end(), std::begin(ambiguousSettingTexts), std::end(ambiguousSettingTexts));
    Choices choices = Choices::seeded(seed, 4096 * static_cast<std::size_t>(strictness));
    std::string text = std::string(matchWorld) + "load\n";
    for (int round = 0; round < strictness; ++round) {
        for (std::string_view old : texts) {
            for (std::string_view now : texts) {
                text += choices.below(4) != 0 ? "ingame on\n" : "ingame off\n";
                text += settingLine(old);
                text += eventLine(choices, true);
                text += "frame\n" + settingLine(now) + "frame\n";
                if (choices.below(3) == 0) text += eventLine(choices, false);
            }
        }
    }
    return text + "unload\n";
}

// Sixty rounds a level of unloading between the frames of a running match,
// drawn or not; then frames and events with no plugin; then loading again.
std::string unloadMidFrames(std::uint64_t seed, int strictness) {
    const int rounds = unloadMidFrameRounds * strictness;
    Choices choices = Choices::seeded(seed, 16 * static_cast<std::size_t>(rounds));
    std::string text(matchWorld);
    for (int round = 0; round < rounds; ++round) {
        text += settingLine(choices.below(4) != 0 ? "1" : "0");
        text += "load\n";
        text += frames(choices.below(4));
        text += eventLine(choices, true);
        text += frames(choices.below(4));
        if (choices.below(3) == 0) text += settingLine(choices.below(2) != 0 ? "0" : "1");
        text += frames(1 + choices.below(3));
        text += "unload\n";
        text += frames(choices.below(3));
        if (choices.below(2) != 0) {
            text += eventLine(choices, true);
            text += eventLine(choices, false);
        }
        text += choices.below(3) == 0 ? "ingame off\nonline on\n" : "ingame on\nonline off\n";
    }
    return text;
}

// Twenty rounds a level of every callback the plugin has: loading with the
// setting on, each match event with frames after it, the setting switched
// off and on, unloading. After each command the host looks for a call the
// plugin made from another thread.
std::string everyCallback(std::uint64_t seed, int strictness) {
    const int rounds = everyCallbackRounds * strictness;
    Choices choices = Choices::seeded(seed, 8 * static_cast<std::size_t>(rounds));
    std::string text(matchWorld);
    for (int round = 0; round < rounds; ++round) {
        text += settingLine("1") + "load\n";
        for (const MatchEvent& event : matchEvents) {
            text += "event " + jsonQuoted(event.name) + "\n" + frames(1 + choices.below(3));
        }
        text += settingLine("0") + settingLine("1") + "frame\nunload\n";
    }
    return text;
}

std::string loadingPlugin(std::string_view scenario, const std::string& plugin) {
    const std::string load = "load " + jsonQuoted(plugin);
    std::string text;
    while (!scenario.empty()) {
        const std::size_t end = scenario.find('\n');
        const std::string_view line = scenario.substr(0, end);
        text += line == "load" ? std::string_view(load) : line;
        text += '\n';
        scenario.remove_prefix(end == std::string_view::npos ? scenario.size() : end + 1);
    }
    return text;
}

}  // namespace host
