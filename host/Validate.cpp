// korvane-host --validate: the command line, a child process for each check
// with its time limit, the report on standard output and the JUnit file.
//
// Index
//   Options        the command line
//   One check      running it and reading how it ended
//   The run        every chosen check, the summary, the JUnit file

#include "Validate.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ChildProcess.h"
#include "Checks.h"
#include "Host.h"
#include "JUnitReport.h"
#include "Fail.h"
#include "Library.h"
#include "PrivateFolder.h"

namespace host {

namespace {

//-----------------------------------------------------------------------------
// Options
//-----------------------------------------------------------------------------

const std::string usage = "usage: " + std::string(validationSynopsis);

// The hidden option that makes the program a check's child:
// --validate-check NAME SEED STRICTNESS BASE PLUGIN.
constexpr std::string_view childOption = "--validate-check";

constexpr int defaultStrictness = 5;
// Windows counts a wait in milliseconds in 32 bits: a day is far within.
constexpr double longestTimeout = 24 * 60 * 60;

// The command line after parsing. An empty string means the option was not given. The seed is
// drawn at random unless --seed replaces it, and each check's headline prints it so that a run can
// be repeated.
struct Options {
    std::uint64_t seed = std::random_device{}();
    int strictness = defaultStrictness;
    double timeout = 0;  // 0: each check's own
    std::string onlyCheck;
    std::string junitPath;
    std::string plugin;
    bool inProcess = false;
    bool list = false;
};

// Accepts the text only if the whole of it is one number: "12" passes, while "12x" stops
// from_chars before the end and is refused, as are an empty text and a value out of the type's
// range. The number may already be changed when a trailing character causes the refusal, so
// callers must not use it after false.
template <class Number>
bool readNumber(std::string_view text, Number& number) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Returns the usage error, or an empty text.
std::string readOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // An option that needs a value but comes last matches none of the valued branches and ends
        // up reported as an unknown option.
        const bool valued = i + 1 < argc;
        if (argument == "--validate") continue;
        if (argument == "--list") {
            options.list = true;
        } else if (argument == "--in-process") {
            options.inProcess = true;
        } else if (argument == "--seed" && valued) {
            if (!readNumber(argv[++i], options.seed)) return "bad seed " + std::string(argv[i]);
        } else if (argument == "--strictness" && valued) {
            int& level = options.strictness;
            if (!readNumber(argv[++i], level) || level < 1 || level > 10)
                return "the strictness is a level from 1 to 10, not " + std::string(argv[i]);
        } else if (argument == "--timeout" && valued) {
            double& seconds = options.timeout;
            // Written as a negated comparison so that NaN, which from_chars can parse, is refused
            // too; infinity fails the upper limit.
            if (!readNumber(argv[++i], seconds) || !(seconds > 0) || seconds > longestTimeout)
                return "the timeout is a number of seconds above 0, at most a day, not " +
                       std::string(argv[i]);
        } else if (argument == "--check" && valued) {
            options.onlyCheck = argv[++i];
            // Checked here so that a misspelt name is a usage error rather than a run that chooses
            // nothing.
            if (!findCheck(options.onlyCheck))
                return "unknown check " + options.onlyCheck + "; --list names them";
        } else if (argument == "--junit" && valued) {
            // The path is only stored here; runChecks opens it.
            options.junitPath = argv[++i];
        } else if (argument.starts_with("-") || !options.plugin.empty()) {
            return "unknown option or extra argument " + std::string(argument);
        } else {
            options.plugin = argument;
        }
    }
    return {};
}

// Goes over the checks twice: the first pass finds the longest name, the second pads each name to
// that width so that the descriptions line up.
void listChecks() {
    std::size_t width = 0;
    for (const Check& check : checks()) width = std::max(width, check.name.size());
    for (const Check& check : checks()) {
        std::printf("%-*s  %s\n", static_cast<int>(width), std::string(check.name).c_str(),
                    std::string(check.description).c_str());
    }
}

// The loader's reason when the plugin cannot be loaded or has no valid
// descriptor, as the host would refuse it.
std::string whyUnloadable(const std::string& path) {
    Library library;
    PluginExports exports;
    return openPlugin(library, path, exports);
}

//-----------------------------------------------------------------------------
// One check
//-----------------------------------------------------------------------------

std::string secondsText(double seconds, const char* format) {
    char text[32];
    std::snprintf(text, sizeof text, format, seconds);
    return text;
}

// A file that cannot be opened gives an empty list, which failureReport takes to mean there is no
// trace to show. Binary mode leaves the bytes of each line untranslated.
std::vector<std::string> traceLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream file(path, std::ios::binary);
    for (std::string line; std::getline(file, line);) lines.push_back(std::move(line));
    return lines;
}

// The texts of the trace's notes "## KIND: text".
std::vector<std::string> notes(const std::vector<std::string>& lines, std::string_view kind) {
    // For the kind "broken", the line "## broken: too many hooks" yields "too many hooks"; a line
    // must begin with the prefix to count.
    const std::string prefix = "## " + std::string(kind) + ": ";
    std::vector<std::string> texts;
    for (const std::string& line : lines) {
        if (line.starts_with(prefix)) texts.push_back(line.substr(prefix.size()));
    }
    return texts;
}

// The report of a failure: why, the last lines of the trace, the replay.
std::string failureReport(const std::string& why, const std::string& base,
                          const std::vector<std::string>& lines, const std::string& plugin) {
    std::string report = "  " + why + "\n";
    // Without trace lines the report is the reason alone, with neither an excerpt nor a replay
    // command.
    if (lines.empty()) return report;
    constexpr std::size_t shown = 20;
    report += "  the last lines of " + base + ".trace:\n";
    // The sizes are compared before subtracting because they are unsigned: 50 lines start at index
    // 30, while 5 lines start at 0 instead of wrapping round.
    for (std::size_t i = lines.size() > shown ? lines.size() - shown : 0; i < lines.size(); ++i) {
        report += "    " + lines[i] + "\n";
    }
    return report + "  replay: " + programPath() + " --trace - " + base +
           ".scenario  (its load lines name " + plugin + ")\n";
}

// The verdict on one check with its reason, which stays empty for a pass.
struct HowItEnded {
    CheckResult::Verdict verdict;
    std::string why;
    bool couldNotRun = false;  // the validator's fault, not the plugin's
};

// Turns the way a check ended into a verdict. Time-outs, crashes and errors in running the child
// are settled first, since the exit status is consulted only for a normal exit. The trace lines
// serve only to find the reason for a broken rule.
HowItEnded judge(const ChildEnd& end, double timeLimit, const std::vector<std::string>& lines) {
    using enum CheckResult::Verdict;
    switch (end.kind) {
    case ChildEnd::Kind::TimedOut:
        return {TimedOut, "did not end within its time limit of " + secondsText(timeLimit, "%g") +
                              " s (--timeout sets it) and was ended"};
    case ChildEnd::Kind::Crashed: return {Failed, end.description};
    case ChildEnd::Kind::Error: return {Failed, "the check " + end.description, true};
    case ChildEnd::Kind::Exited: break;
    }
    if (end.status == 0) return {Passed, {}};
    if (end.status == brokenStatus) {
        const std::vector<std::string> broken = notes(lines, "broken");
        // The last "broken" note gives the reason; a trace without one still fails, with a general
        // text.
        return {Failed, broken.empty() ? "the plugin broke a rule" : broken.back()};
    }
    // Status 2 means that the check itself could not run, so it is flagged apart from the plugin's
    // failures and later makes the whole run end with 2.
    if (end.status == 2) return {Failed, "the check could not run: exit status 2", true};
    return {Failed, "exited with status " + std::to_string(end.status)};
}

// Carries couldNotRun beside the result, because runChecks needs it for the exit status.
struct Outcome {
    CheckResult result;
    bool couldNotRun = false;
};

// Runs one check, in a child process or in this one, then reads its trace back and builds the
// headline and report. Both ways fill the same ChildEnd, so the judging does not depend on which
// was used.
Outcome runOne(const Check& check, const Options& options, const std::string& folder) {
    const std::string name(check.name);
    // The base is a path without extension, to which ".scenario" and ".trace" are added; the
    // check's name keeps the files of different checks apart in the shared folder.
    const std::string base = (std::filesystem::path(folder) / name).string();
    const std::string seed = std::to_string(options.seed);
    // A given --timeout replaces the check's own limit, which grows with the strictness: 6 seconds
    // per level at level 5 make 30 seconds.
    const double timeLimit =
        options.timeout > 0 ? options.timeout : check.secondsPerLevel * options.strictness;
    ChildEnd end;
    // In this mode the time limit is not applied, and a crash in the check ends the validator too,
    // since no child process stands between them.
    if (options.inProcess) {
        const auto started = std::chrono::steady_clock::now();
        end.kind = ChildEnd::Kind::Exited;
        end.status = runCheck(check, options.seed, options.strictness, base, options.plugin);
        end.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    } else {
        // The order of these arguments must match what validate reads back by position: option,
        // name, seed, strictness, base, plugin.
        end = runChild({programPath(), std::string(childOption), name, seed,
                        std::to_string(options.strictness), base, options.plugin},
                       timeLimit);
    }

    // Read only after the check has ended, when its trace has been written.
    const std::vector<std::string> lines = traceLines(base + ".trace");
    const HowItEnded ended = judge(end, timeLimit, lines);
    Outcome outcome{{name, ended.verdict, end.seconds, {}, {}}, ended.couldNotRun};
    CheckResult& result = outcome.result;
    const std::string took = secondsText(end.seconds, "%.2f") + " s";
    switch (ended.verdict) {
    case CheckResult::Verdict::Passed:
        result.headline = "PASS " + name + " seed " + seed + " " + took;
        // A passing check reports its "result" notes from the trace, one indented line for each.
        for (const std::string& figures : notes(lines, "result"))
            result.report += "  " + figures + "\n";
        break;
    case CheckResult::Verdict::TimedOut:
        result.headline = "TIMEOUT " + name + " seed " + seed + " after " +
                          secondsText(end.seconds, "%.1f") + " s";
        result.report = failureReport(ended.why, base, lines, options.plugin);
        break;
    default:
        result.headline = "FAIL " + name + " seed " + seed + " " + took;
        result.report = failureReport(ended.why, base, lines, options.plugin);
        break;
    }
    return outcome;
}

//-----------------------------------------------------------------------------
// The run
//-----------------------------------------------------------------------------

std::string cannotWrite(const std::string& what) {
    // Reads errno when called, so call it straight after the failed operation, before another
    // library call can change it.
    return "cannot write " + what + ": " + std::strerror(errno);
}

// The status, or 2 when the report did not reach standard output in full.
int endingOutput(int status) {
    // Output is buffered, so a full disk or a closed pipe may show only at the flush; ferror also
    // catches a failure from an earlier write.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return fail(cannotWrite("standard output"));
    return status;
}

// Runs the chosen checks in turn, prints each result, and writes the JUnit file at the end.
// Returns 0 when every chosen check passed, 1 when one failed, and 2 when something could not be
// run or written.
int runChecks(const Options& options) {
    // A plugin that cannot be loaded ends the run before a folder or file is made.
    if (const std::string problem = whyUnloadable(options.plugin); !problem.empty())
        return fail(problem);
    std::string folder;
    try {
        folder = makePrivateFolder();
    } catch (const std::runtime_error& error) {
        return fail(error.what());
    }
    // Opened before the checks, so that a file that cannot be made fails
    // before they run.
    std::FILE* junit = nullptr;
    if (!options.junitPath.empty()) {
        junit = std::fopen(options.junitPath.c_str(), "wb");
        if (!junit) {
            // The message is built before the clean-up, because remove_all could change the errno
            // it reports.
            const int status = fail(cannotWrite(options.junitPath));
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
            return status;
        }
    }

    std::vector<CheckResult> results;
    int passed = 0;
    int failed = 0;
    bool couldNotRun = false;
    for (const Check& check : checks()) {
        if (!options.onlyCheck.empty() && check.name != options.onlyCheck) {
            // Checks left out by --check still enter the results with only their name set, so the
            // JUnit file is given the full list; they count as neither passed nor failed.
            CheckResult notChosen;
            notChosen.name = check.name;
            results.push_back(notChosen);
            continue;
        }
        Outcome outcome = runOne(check, options, folder);
        const CheckResult& result = outcome.result;
        std::printf("%s\n%s", result.headline.c_str(), result.report.c_str());
        // Shows each result as soon as its check ends, even when standard output is a pipe or a
        // file.
        std::fflush(stdout);
        couldNotRun = couldNotRun || outcome.couldNotRun;
        if (result.verdict == CheckResult::Verdict::Passed) {
            ++passed;
            std::error_code ignored;
            // A passed check's files go at once, so that after a run with failures the folder
            // holds what the failure reports refer to.
            const std::filesystem::path base = std::filesystem::path(folder) / check.name;
            std::filesystem::remove(base.string() + ".scenario", ignored);
            std::filesystem::remove(base.string() + ".trace", ignored);
        } else {
            ++failed;
        }
        results.push_back(std::move(outcome.result));
    }
    std::printf("validate: %d passed, %d failed\n", passed, failed);
    // With a failure the folder stays, because the replay command names a scenario inside it.
    if (failed == 0) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // A check that could not run outweighs ordinary failures: one such check among three failures
    // gives 2, not 1.
    int status = couldNotRun ? 2 : failed == 0 ? 0 : 1;
    if (junit) {
        const std::string xml = junitXml(results, options.seed, options.strictness, options.plugin);
        const bool written = std::fwrite(xml.data(), 1, xml.size(), junit) == xml.size();
        // fclose stands first in the condition so that the file is closed even after a short
        // write; it also reports errors that appear only when the last buffer goes out.
        if (std::fclose(junit) != 0 || !written) status = fail(cannotWrite(options.junitPath));
    }
    return endingOutput(status);
}

}  // namespace

// The child option counts only as the first argument, where runOne puts it, while --validate may
// stand anywhere.
bool wantsValidation(int argc, char** argv) {
    if (argc > 1 && argv[1] == childOption) return true;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--validate") return true;
    }
    return false;
}

// Entry point for both roles of the program: a child runs a single check and returns its status,
// the parent reads the options and runs the chosen checks. It reads argv[1] without testing argc,
// so call it only after wantsValidation has returned true.
int validate(int argc, char** argv) {
    if (argv[1] == childOption) {
        std::uint64_t seed = 0;
        int strictness = 0;
        // Seven arguments are the program name, the option and its five values; another count
        // leaves the pointer null and ends in the usage message.
        const Check* check = argc == 7 ? findCheck(argv[2]) : nullptr;
        if (!check || !readNumber(argv[3], seed) || !readNumber(argv[4], strictness))
            return fail(usage);
        // This status becomes the child's exit status, which judge interprets in the parent.
        return runCheck(*check, seed, strictness, argv[5], argv[6]);
    }

    Options options;
    if (const std::string error = readOptions(argc, argv, options); !error.empty())
        return fail(error + "\n" + usage);
    if (options.list) {
        listChecks();
        return endingOutput(0);
    }
    // An absolute path still names the same plugin when a kept scenario is replayed from another
    // working directory.
    options.plugin = options.plugin.empty() ? defaultPluginPath()
                                            : std::filesystem::absolute(options.plugin).string();
    return runChecks(options);
}

}  // namespace host
