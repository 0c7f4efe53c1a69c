/*
 * Reads the command line from one table of options, which also yields the usage text and the
 * guesses for mistyped names. The command is settled first by a scan of all the words, because it
 * decides which options are allowed and whether a bare word is a scenario or a plugin. Each
 * option's own function then stores its value in the CommandLine and judges it. The first problem
 * ends the reading, and its text goes back to the caller, so the CommandLine is only to be used
 * when that text is empty.
 */
#include "CommandLine.h"

#include <random>
#include <span>
#include <string_view>
#include <vector>

#include "Checks.h"
#include "Escape.h"
#include "Failure.h"
#include "OutputFolder.h"
#include "ReadNumber.h"

namespace host {

namespace {

using CommandKind = CommandLine::Command;

// An option: its name, the value it takes ("" for none) and what that value
// must be, the commands it goes with, what it does, how it is read
// (returning what is wrong with its value, or an empty text), and the short
// name it also goes by, as GNU programs have it.
struct Option {
    std::string_view name;
    // Decides whether the next word is consumed as the value; an option that sets it must also set
    // needs, which completes the message "--trace needs a file name".
    std::string_view value;
    std::string_view needs;
    bool forPlay;
    bool forValidate;
    std::string_view does;
    // A plain function pointer, which lambdas without captures convert to, so that the table can
    // be constexpr. It may store a value before refusing it.
    std::string (*take)(CommandLine& line, std::string_view value);
    std::string_view shortName = {};
};

// clang-format off
constexpr Option options[] = {
    {"--trace", "FILE", "a file name", true, false,
     "write every call the plugin makes to FILE (- for standard output)",
     [](CommandLine& line, std::string_view value) { line.play.tracePath = value; return std::string(); }},
    {"--frames", "DIR", "a folder name", true, false,
     "write the PNG files of 'frame' commands into DIR (default: here)",
     [](CommandLine& line, std::string_view value) { line.play.framesDirectory = value; return std::string(); }},
    {"--report", "DIR", "a folder name", true, false,
     "write DIR/index.html, a page of the run step by step, and its pictures",
     [](CommandLine& line, std::string_view value) { line.play.reportDirectory = value; return std::string(); }},
    {"--validate", "", "", true, true,
     "put the plugin (PLUGIN, else the one beside the program) through the validator's checks",
     [](CommandLine& line, std::string_view) { line.command = CommandKind::Validate; return std::string(); }},
    {"--seed", "N", "a number", false, true,
     "the seed of every check's choices (default: random, printed on every line)",
     [](CommandLine& line, std::string_view value) {
         if (readNumber(value, line.validate.seed)) return std::string();
         return "the seed is a whole number from 0, not " + echoed(value);
     }},
    {"--strictness", "1-10", "a level", false, true,
     "how hard the checks play (default 5; 1 for every change, 10 for a nightly run)",
     [](CommandLine& line, std::string_view value) {
         int& level = line.validate.strictness;
         // readNumber writes straight into the level, so 11 is stored and then refused; the
         // returned problem is what keeps it from being used.
         if (readNumber(value, level) && level >= 1 && level <= 10) return std::string();
         return "the strictness is a level from 1 to 10, not " + std::string(value);
     }},
    {"--timeout", "SECONDS", "a number of seconds", false, true,
     "one time limit for every check instead of each check's own",
     [](CommandLine& line, std::string_view value) {
         double& seconds = line.validate.timeout;
         // from_chars also reads "inf" and "nan" as doubles; the upper bound refuses the first,
         // and nan fails both comparisons.
         if (readNumber(value, seconds) && seconds > 0 && seconds <= longestTimeout) {
             return std::string();
         }
         return "the timeout is a number of seconds above 0, at most a day, not " +
                std::string(value);
     }},
    {"--check", "NAME", "a check's name", false, true, "run that check only",
     [](CommandLine& line, std::string_view value) {
         line.validate.onlyCheck = value;
         if (findCheck(value)) return std::string();
         return "unknown check " + echoed(value) + "; --list names them";
     }},
    {"--junit", "FILE", "a file name", false, true, "write the results to FILE as JUnit XML",
     [](CommandLine& line, std::string_view value) { line.validate.junitPath = value; return std::string(); }},
    {"--list", "", "", false, true, "name the checks, each with what it does",
     [](CommandLine& line, std::string_view) { line.validate.list = true; return std::string(); }},
    {"--in-process", "", "", true, true,
     "run the plugin in this process, not a child: for a debugger, with no time limit",
     [](CommandLine& line, std::string_view) {
         // The option goes with both commands, so it sets the flag of each and need not know which
         // one is running.
         line.play.inProcess = line.validate.inProcess = true;
         return std::string();
     }},
    {"--help", "", "", true, true, "print this and end",
     [](CommandLine& line, std::string_view) { line.command = CommandKind::Help; return std::string(); },
     "-h"},
};
// clang-format on

const Option* optionNamed(std::string_view name) {
    for (const Option& option : options) {
        if (option.name == name || (!option.shortName.empty() && option.shortName == name)) {
            return &option;
        }
    }
    return nullptr;
}

// How many letters to insert, delete, change or swap with their neighbour
// to turn one text into the other (optimal string alignment).
std::size_t editDistance(std::string_view from, std::string_view to) {
    // d[i][j] is the distance between the first i letters of from and the first j of to. Row 0 and
    // column 0 are the cases with an empty side: only inserts or only deletes.
    std::vector<std::vector<std::size_t>> d(from.size() + 1,
                                            std::vector<std::size_t>(to.size() + 1));
    for (std::size_t i = 0; i <= from.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= to.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= from.size(); ++i) {
        for (std::size_t j = 1; j <= to.size(); ++j) {
            const std::size_t changed = from[i - 1] == to[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + changed});
            // Two neighbouring letters that are crossed cost one step from the state before both.
            // For "--hlep" and "--help", at i = j = 5 the pair "le" meets "el", so d[5][5] is
            // d[3][3] + 1 = 1, where two changes would cost 2.
            if (i > 1 && j > 1 && from[i - 1] == to[j - 2] && from[i - 2] == to[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[from.size()][to.size()];
}

// "unknown option --hlep; did you mean --help?": a typo of two letters or
// fewer names the option meant.
std::string unknownOption(std::string_view name) {
    constexpr std::size_t typo = 2;
    const Option* closest = nullptr;
    // Starting one above the limit lets only distances of 0 to 2 win, and the strict comparison
    // keeps the earlier table entry on a tie. "--seed=5" is two deletions from "--seed", so that
    // name is offered.
    std::size_t distance = typo + 1;
    for (const Option& option : options) {
        if (const std::size_t d = editDistance(name, option.name); d < distance) {
            closest = &option;
            distance = d;
        }
    }
    std::string problem = "unknown option " + echoed(name);
    if (closest) problem += "; did you mean " + std::string(closest->name) + "?";
    return problem;
}

// Whether the command line is the validator's: --validate may stand anywhere.
CommandKind commandOf(std::span<char* const> arguments) {
    for (std::string_view argument : arguments) {
        if (argument == "--validate") return CommandKind::Validate;
    }
    return CommandKind::Play;
}

// The options of one command in the usage's first lines.
std::string synopsis(CommandKind command) {
    std::string text;
    for (const Option& option : options) {
        const bool goes = command == CommandKind::Play ? option.forPlay : option.forValidate;
        // The usage gives --help a line of its own, so it is left out of both synopses.
        if (!goes || option.name == "--help") continue;
        if (option.name == "--validate") {
            // Written without brackets, since this word is what selects the command and is not
            // optional there.
            if (command == CommandKind::Validate) text += " --validate";
            continue;
        }
        text += " [" + std::string(option.name);
        if (!option.value.empty()) text += " " + std::string(option.value);
        text += "]";
    }
    return text + (command == CommandKind::Play ? " SCENARIO" : " [PLUGIN]");
}

}  // namespace

std::string usage() {
    std::string text = "usage: korvane-host" + synopsis(CommandKind::Play) +
                       "\n       korvane-host" + synopsis(CommandKind::Validate) +
                       "\n       korvane-host -h|--help\n\n";
    for (const Option& option : options) {
        std::string name = (option.shortName.empty() ? "" : std::string(option.shortName) + ", ") +
                           std::string(option.name) + " " + std::string(option.value);
        // Pads the names to a column of 22, so "--trace FILE " with its 13 characters gets 9 more
        // blanks. The max keeps resize from cutting a name that is longer.
        name.resize(std::max<std::size_t>(name.size(), 22), ' ');
        text += "  " + name + std::string(option.does) + "\n";
    }
    return text +
           "A scenario is one command a line (load, cvar, event, frame, expect ...); "
           "docs/host.md lists them.\n"
           "Exit status: 0 ran and every expect held (every check passed), 1 an expect (a "
           "check) failed, 2 could not run.";
}

int usageError(std::string_view problem) {
    return couldNotRun(std::string(problem) + "\nTry 'korvane-host --help'.");
}

std::string readCommandLine(int argc, char** argv, CommandLine& line) {
    const std::span<char* const> arguments(argv + 1, argc > 0 ? argc - 1 : 0);
    line.command = commandOf(arguments);
    // Drawn before the options are read, so that a --seed among them replaces it.
    line.validate.seed = std::random_device{}();
    std::string* positional =
        line.command == CommandKind::Play ? &line.play.scenarioPath : &line.validate.plugin;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // A lone "-" or an empty word counts as a bare word, not an option. An empty one leaves
        // the target empty, so a later word can still fill it.
        if (argument.size() < 2 || argument[0] != '-') {
            if (!positional->empty()) return "an extra argument " + echoed(argument);
            *positional = argument;
            continue;
        }
        const Option* option = optionNamed(argument);
        if (!option) return unknownOption(argument);
        const bool goes = line.command == CommandKind::Play ? option->forPlay : option->forValidate;
        // Knowing the command beforehand makes this independent of word order: "--seed 5
        // --validate" is accepted, while "--seed 5 x" alone answers "--seed goes with --validate".
        if (!goes) {
            return std::string(argument) +
                   (option->forValidate ? " goes with --validate" : " does not go with --validate");
        }
        std::string_view value;
        if (!option->value.empty()) {
            // Only a missing or empty value is refused here. One that starts with a dash is taken
            // as it is, which lets "--trace -" name standard output.
            if (i + 1 == arguments.size() || *arguments[i + 1] == '\0') {
                return std::string(argument) + " needs " + std::string(option->needs);
            }
            value = arguments[++i];
        }
        if (std::string problem = option->take(line, value); !problem.empty()) return problem;
        // Help ends the reading at once: later words are not checked, a missing scenario is no
        // problem, and a --validate further on cannot set the command back.
        if (line.command == CommandKind::Help) return {};
    }
    // Only a play needs its bare word; for validation an empty plugin is allowed and stands for
    // the one beside the program.
    if (line.command == CommandKind::Play && line.play.scenarioPath.empty()) return "no scenario";
    return {};
}

}  // namespace host
