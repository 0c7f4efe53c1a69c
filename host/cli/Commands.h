#pragma once

// korvane-host's commands, each found in a table by what starts it: a
// scenario's run, the validator, the help; and the hidden commands of its
// child processes. A program built on the host (a test, a benchmark)
// calls runCommand from its own main so that it can be its own child.

namespace host {

// Whether the command line is a child process's: "--child HANDLES COMMAND...".
bool startedAsChild(int argc, char** argv);

// Runs the command the line asks for; returns its exit status.
int runCommand(int argc, char** argv);

}  // namespace host
