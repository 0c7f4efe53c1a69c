#include "Checks.h"

#include "CheckScenarios.h"
#include "Host.h"
#include "RuleChecker.h"
#include "Soak.h"

namespace host {

namespace {

// A scenario played command by command, the rules checked after each.
template <std::string (*scenarioOf)(std::uint64_t seed, int strictness)>
Played playScenario(std::uint64_t seed, int strictness, const std::string& plugin,
                    CheckOutput& output) {
    const std::string scenario = loadingPlugin(scenarioOf(seed, strictness), plugin);
    output.startScenario(scenario);
    Host host;
    RuleChecker checker(host, plugin, [&output](std::string_view line) { output.traceLine(line); });
    std::string broken;
    try {
        for (const Command& command : parseScenario(scenario, output.scenarioName())) {
            broken = checker.run(command);
            output.throwIfFailed();
            if (!broken.empty()) break;
        }
    } catch (const ScenarioError& error) {
        broken = error.what();
    }
    if (!broken.empty()) host.world.trace.note("broken: " + broken);
    output.throwIfFailed();
    return {broken, {}};
}

constexpr Check table[] = {
    {"load-unload",
     "a hundred loads and unloads a level, the setting on or off, sometimes a match and a frame "
     "between",
     60, playScenario<loadUnload>},
    {"random-matches",
     "twenty matches a level, each followed by a hundred random commands a level like the "
     "fuzzer's",
     300, playScenario<randomMatches>},
    {"odd-setting-texts",
     "every pair of old and new setting texts (\"0\", \"00\", \"1.0\", \"true\", \" 1\", \"\", "
     "\"2\", \"-1\", ...), in and out of a match, once a level",
     60, playScenario<oddSettingTexts>},
    {"unload-mid-frames",
     "sixty rounds a level of unloading between the frames of a running match, then frames and "
     "events with no plugin, then loading again",
     60, playScenario<unloadMidFrames>},
    {"soak",
     "a million frames in a thousand matches and a hundred load/unload cycles a level; fails when "
     "memory or the host's live objects grow with them",
     300, soak},
};

}  // namespace

std::span<const Check> checks() { return table; }

const Check* findCheck(std::string_view name) {
    for (const Check& check : table) {
        if (check.name == name) return &check;
    }
    return nullptr;
}

}  // namespace host
