#pragma once

// The rules a plugin keeps whatever it is asked to do, checked after every
// command the host carries out: the fuzzer's and the validator's judge.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Host.h"
#include "Scenario.h"

namespace host {

// What the rules compare a command's outcome with, taken before it runs.
struct StateBefore {
    bool loaded = false;
    std::size_t hooks = 0;
    std::size_t drawables = 0;
    std::string display;  // the display variable's text
    std::string setting;  // the setting's text
};

// The rule a command broke, as "what" without its line, or an empty text:
// judged from the state before it, the world after it, whether a plugin is
// loaded after it and the trace lines it made.
std::string brokenRule(const Command& command, const StateBefore& before, const sim::World& world,
                       bool loaded, const std::vector<std::string>& lines);

// A rule checker as the judge of a host's own run (JudgeMaker).
std::unique_ptr<Judge> judgeByRules(Host& host, sim::Trace::Sink forward);

// Runs commands one at a time on a host and checks after each one that the
// plugin kept to its rules: its hooks, drawable, bindings and callbacks are
// gone whenever it is not loaded; stop events, switching off and unloading
// show the game's display and leave nothing drawn; a frame makes exactly the
// calls of one drawing call. The checker takes over the host's trace. It
// also judges a run the host makes itself (Host::judge), as a check's replay
// does.
class RuleChecker final : public Judge {
public:
    // A bare `load` loads pluginPath. Every trace line also goes to forward
    // when it is set.
    RuleChecker(Host& host, std::string pluginPath, sim::Trace::Sink forward = {});
    // Switches the trace off: the host may unload the plugin after the checker
    // is gone.
    ~RuleChecker() override;
    RuleChecker(const RuleChecker&) = delete;
    RuleChecker& operator=(const RuleChecker&) = delete;

    // Returns the rule the command broke, as "LINE (COMMAND): what", or an
    // empty text. A HostError counts as broken.
    std::string run(const Command& command);
    // Stops at the first broken rule.
    std::string runAll(const std::vector<Command>& commands);

    // As a judge: the state before the command, then the rule it broke, as
    // "what" without its line.
    void before(const Command& command) override;
    std::string after(const Command& command) override;

private:
    Host& host_;
    StateBefore before_;
    std::string pluginPath_;
    sim::Trace::Sink forward_;
    std::vector<std::string> lines_;  // the trace of the current command
};

}  // namespace host
