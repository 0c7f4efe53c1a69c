#pragma once

// The validator's checks, and running one of them in this process: what a
// check's child process does, or the validator itself with --in-process.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "CheckFiles.h"

namespace host {

struct Check {
    std::string_view name;
    std::string_view description;
    // The default time limit is this times the strictness level: many times
    // what the sanitizer build takes on a busy machine, so that only a
    // plugin that never returns meets it.
    double secondsPerLevel;
    // Plays the check on a host of its own with the plugin at that path;
    // returns the broken rule, or an empty text. Throws WriteError.
    std::string (*play)(std::uint64_t seed, int strictness, const std::string& plugin,
                        CheckFiles& files);
};

std::span<const Check> checks();
const Check* findCheck(std::string_view name);

// A check's exit status when the plugin broke a rule; the trace's last
// "## broken: " note says which. Not 1 or 2, which the host itself uses, nor
// 3, which abort() gives on Windows.
inline constexpr int brokenStatus = 10;

// Runs the check, writing BASE.scenario and BASE.trace. Returns 0, or
// brokenStatus, or 2 after printing "cannot write PATH: reason".
int runCheck(const Check& check, std::uint64_t seed, int strictness, const std::string& base,
             const std::string& plugin);

}  // namespace host
