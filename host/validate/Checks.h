#pragma once

// The validator's checks, and running one of them in this process: what a
// check's child process does, or the validator itself with --in-process.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "CheckFiles.h"
#include "CheckResult.h"

namespace host {

struct Check {
    std::string_view name;
    // The default time limit is this times the strictness level: many times
    // what the sanitizer build takes on a busy machine, so that only a
    // plugin that never returns meets it.
    double secondsPerLevel;
    // What one level plays, as the check's scenario counts it, and the
    // description they stand in, each "{}" in turn.
    std::array<long long, 3> counts;
    std::string_view describing;
    // Whether it holds each command to the rules: a failure's replay is
    // judged by them too.
    bool judged;
    // Plays the check on a host of its own with the plugin at that path:
    // passed, or failed with the rule the plugin broke; what it measured.
    // Throws WriteError.
    CheckResult (*play)(std::uint64_t seed, int strictness, const std::string& plugin,
                        CheckOutput& output);
};

// How a check's play went: passed when the plugin broke no rule.
CheckResult played(std::string broken, std::string figures, std::string measurements = {});

std::span<const Check> checks();
// What the check plays at each level, in words: "a hundred loads and ...".
std::string description(const Check& check);
const Check* findCheck(std::string_view name);

}  // namespace host
