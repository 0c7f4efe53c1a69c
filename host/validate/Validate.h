#pragma once

// korvane-host --validate: named checks that put a plugin under stress. Each
// check runs in a child process of its own (the same program, started with a
// hidden option) with a time limit, so that a crash or a hang fails that
// check alone and is reported with its seed, the last lines of its trace and
// the scenario to replay. Only a child that tells its verdict and ends has
// run its check to the end.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Channel.h"

namespace host {

struct ValidateOptions {
    std::uint64_t seed = 0;
    int strictness = 5;     // 1 to 10
    double timeout = 0;     // seconds, 0: each check's own
    std::string onlyCheck;  // empty: every check
    std::string junitPath;  // empty: none
    std::string plugin;     // empty: the one beside the program
    bool inProcess = false;
    bool list = false;
};

// The longest time limit: Windows counts a wait in milliseconds in 32 bits,
// and a day is far within.
inline constexpr double longestTimeout = 24 * 60 * 60;

// Runs the checks, or lists them. Returns the exit status: 0 when every
// check passed, 1 when one failed, 2 when the validator could not do its
// work (a plugin that cannot be loaded, no private folder, a report it could
// not write).
int validate(ValidateOptions options);

// A check's child: "check NAME SEED STRICTNESS BASE PLUGIN", after the
// channel's handles.
inline constexpr std::string_view checkCommand = "check";
int checkAsChild(ParentChannel& channel, const std::vector<std::string_view>& arguments);

// The look at a plugin's library before the checks, in a child: "probe
// PLUGIN".
inline constexpr std::string_view probeCommand = "probe";
int probeAsChild(ParentChannel& channel, const std::vector<std::string_view>& arguments);

}  // namespace host
