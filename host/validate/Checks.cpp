/*
 * Holds the table of checks and the code that plays them. Apart from soak, each entry instantiates
 * playScenario with a generator that turns a seed and a strictness level into scenario text, which
 * then runs against a fresh Host under a RuleChecker. Both kinds of outcome, a pass or a broken
 * rule, become a CheckResult through played.
 */
#include "Checks.h"

#include <utility>

#include "CheckScenarios.h"
#include "Host.h"
#include "RuleChecker.h"
#include "Soak.h"

namespace host {

namespace {

// A scenario played command by command, the rules checked after each.
template <std::string (*scenarioOf)(std::uint64_t seed, int strictness)>
CheckResult playScenario(std::uint64_t seed, int strictness, const std::string& plugin,
                         CheckOutput& output) {
    // Bare load lines get the plugin's path before the text is saved, so the saved scenario names
    // the same plugin when replayed.
    const std::string scenario = loadingPlugin(scenarioOf(seed, strictness), plugin);
    output.startScenario(scenario);
    Host host;
    RuleChecker checker(host, plugin, [&output](std::string_view line) { output.traceLine(line); });
    std::string broken;
    try {
        // The whole text is parsed before the first command runs, so a malformed line fails the
        // check with nothing played.
        for (const Command& command : parseScenario(scenario, output.scenarioName())) {
            broken = checker.run(command);
            // Comes before the test of broken: when a command both breaks a rule and loses trace
            // output, the WriteError wins and no result is returned.
            output.throwIfFailed();
            if (!broken.empty()) break;
        }
    } catch (const ScenarioError& error) {
        broken = error.what();
    }
    if (!broken.empty()) host.world.trace.note("broken: " + broken);
    // The loop's check does not cover what is traced after it, such as the note above.
    output.throwIfFailed();
    return played(broken, {});
}

// clang-format off
constexpr Check table[] = {
    {"load-unload", 60, {loadUnloadRounds},
     "{} loads and unloads a level, the setting on or off, sometimes a match and a frame between",
     true, playScenario<loadUnload>},
    {"random-matches", 300, {randomMatchCount, randomCommandsPerMatch},
     "{} matches a level, each followed by {} random commands a level like the fuzzer's",
     true, playScenario<randomMatches>},
    {"odd-setting-texts", 60, {},
     "every pair of old and new setting texts (\"0\", \"00\", \"1.0\", \"true\", \" 1\", \"\", "
     "\"2\", \"-1\", ...), in and out of a match, once a level",
     true, playScenario<oddSettingTexts>},
    {"unload-mid-frames", 60, {unloadMidFrameRounds},
     "{} rounds a level of unloading between the frames of a running match, then frames and "
     "events with no plugin, then loading again",
     true, playScenario<unloadMidFrames>},
    {"one-thread", 60, {everyCallbackRounds},
     "{} rounds a level of every callback the plugin has (loading, each match event, the "
     "setting switched off and on, frames, unloading), none calling the host from another thread",
     true, playScenario<everyCallback>},
    {"soak", 300, {soakMatches * framesPerMatch, soakMatches, soakCycles},
     "{} frames in {} matches and {} load/unload cycles a level; fails when memory or the "
     "host's live objects grow with them",
     false, soak},
};
// clang-format on

// A count as the descriptions say it.
std::string spelled(long long count) {
    // Exact matches only: 100 gives "a hundred", while 2000 falls through to "2000".
    constexpr std::pair<long long, std::string_view> words[] = {
        {20, "twenty"},       {60, "sixty"},          {100, "a hundred"},
        {1000, "a thousand"}, {1000000, "a million"},
    };
    for (const auto& [number, word] : words) {
        if (number == count) return std::string(word);
    }
    return std::to_string(count);
}

}  // namespace

std::span<const Check> checks() { return table; }

// An empty broken text means a pass. The verdict is set before broken is moved from; name, seconds
// and headline keep their defaults.
CheckResult played(std::string broken, std::string figures, std::string measurements) {
    CheckResult result;
    result.verdict = broken.empty() ? CheckResult::Verdict::Passed : CheckResult::Verdict::Failed;
    result.why = std::move(broken);
    result.figures = std::move(figures);
    result.measurements = std::move(measurements);
    return result;
}

// Fills each "{}" with the next count, in order: 20 and 100 make random-matches read "twenty
// matches a level, each followed by a hundred random commands". Counts beyond the last placeholder
// are ignored.
std::string description(const Check& check) {
    std::string text;
    std::string_view rest = check.describing;
    for (long long count : check.counts) {
        const std::size_t at = rest.find("{}");
        if (at == std::string_view::npos) break;
        text.append(rest.substr(0, at)).append(spelled(count));
        rest.remove_prefix(at + 2);
    }
    return text.append(rest);
}

// The name must match exactly; an unknown one gives null. The pointer goes into the static table,
// so the caller does not own it.
const Check* findCheck(std::string_view name) {
    for (const Check& check : table) {
        if (check.name == name) return &check;
    }
    return nullptr;
}

}  // namespace host
