// Fuzz target "match": the input bytes choose a random scenario (world
// changes, match and unknown events, console changes with any text, frames,
// loads and unloads), which runs on the in-process host with the real plugin
// library. After every command the invariants must hold; a broken one aborts
// with the rule, and the scenario that broke it is printed for replaying
// with korvane-host.

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Host.h"
#include "PluginNames.h"
#include "RandomScenario.h"
#include "RuleChecker.h"
#include "Library.h"
#include "Scenario.h"

namespace {

// Long enough for a match, short enough that one input stays quick.
constexpr std::size_t maxCommands = 256;

[[noreturn]] void abortWith(const std::string& what, const std::string& scenario) {
    std::fprintf(stderr, "match: %s\nmatch: the scenario:\n%s", what.c_str(), scenario.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // libFuzzer reads the plugin's coverage counters for the whole run, so the
    // plugin library must never really unload: the host's dlclose only drops
    // a reference to this pinned copy.
    if (!dlopen(host::defaultPluginPath().c_str(), RTLD_NOW | RTLD_NODELETE)) {
        std::fprintf(stderr, "match: cannot load %s: %s\n", host::defaultPluginPath().c_str(),
                     dlerror());
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    host::Choices choices(std::vector<std::uint8_t>(data, data + size));
    const std::string scenario = host::randomScenario(choices, maxCommands);
    std::vector<host::Command> commands;
    try {
        commands = host::parseScenario(scenario, "match.scenario");
    } catch (const host::ScenarioError& error) {
        abortWith(std::string("a random scenario does not parse: ") + error.what(), scenario);
    }
    host::Host host;
    host::RuleChecker checker(host, host::defaultPluginPath());
    const std::string broken = checker.runAll(commands);
    if (!broken.empty()) abortWith("match.scenario:" + broken, scenario);
    return 0;
}
