#pragma once

// The command line of korvane-host: one table of options for its commands,
// so that the same mistake has the same words in each, and the usage is
// read off the same table.

#include <string>

#include "Play.h"
#include "Validate.h"

namespace host {

struct CommandLine {
    enum class Command { Play, Validate, Help };
    Command command = Command::Play;
    PlayOptions play;
    ValidateOptions validate;
};

// Reads ARGV into the command line. Returns what is wrong with it ("--trace
// needs a file name"), or an empty text.
std::string readCommandLine(int argc, char** argv, CommandLine& line);

// "usage: korvane-host ...", every option with what it does.
std::string usage();

// Says what is wrong with the command line, and where to read how it goes
// (not the whole usage, which would bury the one line that matters); returns
// the exit status, 2.
int usageError(std::string_view problem);

}  // namespace host
