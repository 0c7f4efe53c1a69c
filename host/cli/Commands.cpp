#include "Commands.h"

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "Channel.h"
#include "ChildRun.h"
#include "CommandLine.h"
#include "Descendants.h"
#include "Failure.h"
#include "OutputFolder.h"
#include "RuleChecker.h"
#include "StandardStreams.h"
#include "Validate.h"
#include "World.h"

namespace host {

namespace {

// Writes a text to standard output; exit status 0, or 2 when it cannot.
int print(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        return couldNotRun(cannotWrite("standard output"));
    }
    return 0;
}

// Frames written over the report's page or pictures, or pictures over
// frames, would show one run's files as another's.
std::string overlapProblem(const PlayOptions& options) {
    if (options.reportDirectory.empty()) return {};
    const bool framesGiven = !options.framesDirectory.empty();
    switch (placementOf(framesGiven ? options.framesDirectory : ".", options.reportDirectory)) {
    case Placement::Same: return "the frames folder and the report folder are one folder";
    case Placement::Inside: return "the frames folder lies inside the report folder";
    case Placement::Around:
        // The current folder holds the report in it as any other folder:
        // frames never go into it.
        if (framesGiven) return "the report folder lies inside the frames folder";
        return {};
    case Placement::Apart: return {};
    }
    return {};
}

int playCommandLine(CommandLine& line) {
    if (const std::string problem = overlapProblem(line.play); !problem.empty()) {
        return usageError(problem);
    }
    return play(line.play);
}

int validateCommandLine(CommandLine& line) { return validate(line.validate); }

int helpCommandLine(CommandLine&) { return print(usage() + "\n"); }

struct Subcommand {
    CommandLine::Command command;
    int (*run)(CommandLine& line);
};

constexpr Subcommand subcommands[] = {
    {CommandLine::Command::Play, playCommandLine},
    {CommandLine::Command::Validate, validateCommandLine},
    {CommandLine::Command::Help, helpCommandLine},
};

// The commands of child processes, after "--child HANDLES".
struct ChildCommand {
    std::string_view name;
    int (*run)(ParentChannel& channel, const std::vector<std::string_view>& arguments);
};

// A run's child, judged by the validator's rules when its parent asks (a
// failed check's replay).
int playAsChild(ParentChannel& channel, const std::vector<std::string_view>& arguments) {
    return runAsChild(channel, arguments, judgeByRules);
}

constexpr ChildCommand childCommands[] = {
    {playCommand, playAsChild},
    {checkCommand, checkAsChild},
    {probeCommand, probeAsChild},
};

int runChildCommand(int argc, char** argv) {
    if (argc < 4) return couldNotRun("a child process needs its channel and a command");
    std::optional<ParentChannel> channel;
    try {
        channel.emplace(argv[2]);
    } catch (const std::runtime_error& error) {
        return couldNotRun(error.what());
    }
    // A plugin's thread that calls the host is parked where it called; the
    // parent hears of it at once, whatever this process's own thread does.
    sim::onStrayCall([](const char* method) { ParentChannel::raiseAlarm(method); });
    const std::vector<std::string_view> arguments(argv + 3, argv + argc);
    for (const ChildCommand& command : childCommands) {
        if (arguments[0] == command.name) return command.run(*channel, arguments);
    }
    return couldNotRun("no child command " + std::string(arguments[0]));
}

}  // namespace

bool startedAsChild(int argc, char** argv) { return argc > 1 && argv[1] == childOption; }

int runCommand(int argc, char** argv) {
    const bool outputWasClosed = prepareStandardStreams();
    if (startedAsChild(argc, argv)) return runChildCommand(argc, argv);
    // What a plugin starts and leaves (a daemon, a helper in its own
    // session) comes to this process, to be ended with its run.
    adoptOrphans();
    CommandLine line;
    line.play.outputWasClosed = outputWasClosed;
    if (const std::string problem = readCommandLine(argc, argv, line); !problem.empty()) {
        return usageError(problem);
    }
    for (const Subcommand& subcommand : subcommands) {
        if (subcommand.command == line.command) return subcommand.run(line);
    }
    return 2;
}

}  // namespace host
