#pragma once

// The validator's checks, and running one of them in this process: what a
// check's child process does, or the validator itself with --in-process.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "CheckFiles.h"

namespace host {

// How a check's play went: the rule the plugin broke, or an empty text; and
// what it measured, for a pass's report.
struct Played {
    std::string broken;
    std::string figures;
};

struct Check {
    std::string_view name;
    std::string_view description;
    // The default time limit is this times the strictness level: many times
    // what the sanitizer build takes on a busy machine, so that only a
    // plugin that never returns meets it.
    double secondsPerLevel;
    // Plays the check on a host of its own with the plugin at that path.
    // Throws WriteError.
    Played (*play)(std::uint64_t seed, int strictness, const std::string& plugin,
                   CheckOutput& output);
};

std::span<const Check> checks();
const Check* findCheck(std::string_view name);

}  // namespace host
