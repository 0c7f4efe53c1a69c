#pragma once

// korvane-host --validate: named checks that put a plugin under stress. Each
// check runs in a child process of its own (the same program, started with a
// hidden option) with a time limit, so that a crash or a hang fails that
// check alone and is reported with its seed, the last lines of its trace and
// the scenario to replay. Only a child that tells its verdict and ends has
// run its check to the end.

#include <string_view>
#include <vector>

#include "Channel.h"

namespace host {

inline constexpr std::string_view validationSynopsis =
    "korvane-host --validate [--seed N] [--strictness 1-10] [--timeout SECONDS]\n"
    "                               [--check NAME] [--junit FILE] [--in-process] [--list] "
    "[PLUGIN]";

// True when the command line asks for validation.
bool wantsValidation(int argc, char** argv);

// The command line of validationSynopsis. Returns the exit status: 0 when every check passed, 1
// when one failed, 2 when the validator could not do its work (usage, a plugin that cannot be
// loaded, no private folder, a report it could not write).
int validate(int argc, char** argv);

// The child's side of a check, or of the look at a plugin's library before
// the checks: "check NAME SEED STRICTNESS BASE PLUGIN" or "probe PLUGIN".
int validateAsChild(ParentChannel& channel, const std::vector<std::string_view>& arguments);

}  // namespace host
