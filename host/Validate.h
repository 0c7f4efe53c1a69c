#pragma once

// korvane-host --validate: named checks that put the plugin under stress.
// Each check runs in a child process of its own (the same program, started
// with a hidden option), so that a crash fails that check alone and is
// reported with its seed and the last lines of its trace.

namespace host {

// True when the command line asks for validation, or is a check's child.
bool wantsValidation(int argc, char** argv);

// korvane-host --validate [--seed N] [--check NAME] [--list] [PLUGIN]
// Returns the exit status: 0 when every check passed, 1 when one failed, 2
// for a usage error.
int validate(int argc, char** argv);

}  // namespace host
