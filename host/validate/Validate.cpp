// korvane-host --validate: the command line, a child process for each check
// with its time limit, the report on standard output and the JUnit file.
//
// Index
//   Listing        the checks
//   The child      a check or a look at the library, told as records
//   One check      running it and reading how it ended
//   The run        every chosen check, the summary, the JUnit file

#include "Validate.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <deque>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Channel.h"
#include "CheckFiles.h"
#include "Descendants.h"
#include "ChildRun.h"
#include "Checks.h"
#include "Failure.h"
#include "FatalSignals.h"
#include "Host.h"
#include "JUnitReport.h"
#include "Library.h"
#include "OutputFolder.h"
#include "Play.h"
#include "PrivateFolder.h"
#include "ReadNumber.h"
#include "Records.h"
#include "RuleChecker.h"
#include "Soak.h"
#include "File.h"

namespace host {

namespace {

//-----------------------------------------------------------------------------
// Listing the checks
//-----------------------------------------------------------------------------

void listChecks() {
    std::size_t width = 0;
    for (const Check& check : checks()) width = std::max(width, check.name.size());
    for (const Check& check : checks()) {
        std::printf("%-*s  %s\n", static_cast<int>(width), std::string(check.name).c_str(),
                    description(check).c_str());
    }
}

//-----------------------------------------------------------------------------
// The child
//-----------------------------------------------------------------------------

// A check's account as records to the validator, which writes the files.
class CheckRecorder final : public CheckOutput {
public:
    CheckRecorder(ParentChannel& channel, std::string base)
        : channel_(channel), scenarioName_(std::move(base) + ".scenario") {}
    const std::string& scenarioName() const override { return scenarioName_; }
    void startScenario(std::string_view text) override {
        channel_.writeRecord(
            writer_.record(RecordKind::CheckScenario, channel_.linesWritten(), text));
    }
    void traceLine(std::string_view line) override { channel_.writeLine(line); }
    void verdict(const CheckResult& result) {
        channel_.writeRecord(writer_.record(RecordKind::CheckVerdict, channel_.linesWritten(),
                                            result.why, result.figures, result.measurements));
    }

private:
    ParentChannel& channel_;
    std::string scenarioName_;
    RecordWriter writer_;
};

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point started) {
    return std::chrono::duration<double>(Clock::now() - started).count();
}

// A look at a library that takes longer than this is a start-up that hangs.
constexpr double defaultProbeSeconds = 60;

// What a child told before it ended, and how it ended.
struct ChildAccount {
    std::optional<CheckResult> verdict;  // the check's; a probe's refusal as a failure
    bool timedOut = false;
    bool endedAfterVerdict = false;  // for not ending in time after it
    ChildEnd end;
    // Why the validator ended it: its channel written over, a host call
    // from another thread.
    std::string stopped;
    double seconds = 0;

    // Whether it ended as a child should: its verdict told, then exit 0.
    bool clean() const {
        return verdict && stopped.empty() && !endedAfterVerdict && end.exited && end.status == 0;
    }
};

// Runs a child with the arguments for at most timeLimit seconds, handing
// what it writes to the files (none for a probe).
ChildAccount runChildOf(const std::vector<std::string>& arguments, double timeLimit,
                        CheckFiles* files) {
    ChildAccount run;
    const Clock::time_point started = Clock::now();
    Clock::time_point deadline = started + std::chrono::duration_cast<Clock::duration>(
                                               std::chrono::duration<double>(timeLimit));
    ChildProcess child(arguments, {});
    WholeLines wholeLines;
    const auto traceText = [&](std::string_view text) {
        wholeLines.take(text, [files](std::string_view lines) {
            if (files)
                forEachLine(lines, [files](std::string_view line) { files->traceLine(line); });
        });
    };
    const auto takeLines = [&](std::uint64_t end) { child.takeLines(end, traceText); };
    RecordReader reader;
    bool damaged = false;  // what it left was written over: nothing more of it is read
    while (child.wait(pollWait)) {
        try {
            child.takeRecords(reader.received());
            const std::uint64_t lines = child.linesWritten();
            Record record;
            while (!run.verdict && reader.next(record, lines)) {
                takeLines(record.lines);
                RecordFields& fields = record.fields;
                if (record.kind == RecordKind::CheckScenario && files) {
                    files->startScenario(fields.text());
                } else if (record.kind == RecordKind::CheckVerdict ||
                           record.kind == RecordKind::ProbeVerdict) {
                    const std::string_view broken = fields.text();
                    const bool check = record.kind == RecordKind::CheckVerdict;
                    const std::string_view figures = check ? fields.text() : std::string_view();
                    run.verdict = played(std::string(broken), std::string(figures),
                                         std::string(check ? fields.text() : std::string_view()));
                } else {
                    throw BadRecord("a record no check writes");
                }
            }
            if (!run.verdict) run.stopped = strayCallElseLines(child, traceText);
        } catch (const ring::Damaged& error) {
            run.stopped = wroteOverTheChannel(error.what());
            damaged = true;
        }
        if (!run.stopped.empty()) {
            child.kill();
            break;
        }
        if (Clock::now() >= deadline) {
            child.kill();
            run.timedOut = !run.verdict;
            run.endedAfterVerdict = run.verdict.has_value();
            break;
        }
        if (run.verdict && run.seconds == 0) {
            run.seconds = secondsSince(started);
            deadline = Clock::now() + endAfterVerdict;
        }
    }
    if (!run.verdict) {
        run.seconds = secondsSince(started);
        try {
            if (!damaged) takeLines(UINT64_MAX);  // all it wrote before it ended
        } catch (const ring::Damaged& error) {
            run.stopped = wroteOverTheChannel(error.what());
        }
    }
    run.end = child.end();
    return run;
}

// Opens the plugin's library in a child, as the host would, running nothing
// of the plugin but its library's start-up, which may do anything. Returns
// why it cannot be loaded, or an empty text.
std::string whyUnloadable(const ValidateOptions& options) {
    const double timeLimit = options.timeout > 0 ? options.timeout : defaultProbeSeconds;
    ChildAccount run;
    try {
        run = runChildOf({std::string(probeCommand), options.plugin}, timeLimit, nullptr);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    if (run.clean()) return run.verdict->why;
    const std::string library = "cannot load " + options.plugin + ": ";
    if (run.timedOut) {
        return library + "its start-up did not end within " + secondsText(timeLimit, "%g") + " s";
    }
    if (!run.stopped.empty()) return library + run.stopped;
    return library + (run.verdict ? "after it was opened, its process " : "its start-up ") +
           run.end.how;
}

//-----------------------------------------------------------------------------
// One check
//-----------------------------------------------------------------------------

std::string replayPageFolder(const std::string& base) { return base + ".report"; }

// The report of a failure: why, the last lines of the trace, the replay and
// its page.
std::string failureReport(const std::string& why, const std::string& base,
                          const std::deque<std::string>& lines, const std::string& plugin,
                          const std::string& page) {
    std::string report = "  " + why + "\n";
    if (lines.empty()) return report;
    report += "  the last lines of " + base + ".trace:\n";
    for (const std::string& line : lines) report += "    " + line + "\n";
    return report + "  replay: " + programPath() + " --trace - " + base +
           ".scenario  (its load lines name " + plugin + ")\n  page: " + page + "\n";
}

// A replay has the time its check took and a little more, to reach the same
// failure or hang, but never more than the check's limit nor a minute: the
// page of a hang need not wait as long as the check did.
constexpr double replayGrace = 10;
constexpr double longestReplay = 60;

// A failed check's page: its scenario played again, for a page beside the
// scenario and the trace. Returns why the page could not be written, or an
// empty text.
std::string writeReplayPage(const Check& check, const CheckResult& result,
                            const ValidateOptions& options, const std::string& base,
                            double timeLimit) {
    PlayOptions replay;
    replay.scenarioPath = base + ".scenario";
    replay.reportDirectory = replayPageFolder(base);
    // Frames the scenario names go beside it, never where the validator was started.
    replay.framesDirectory = std::filesystem::path(base).parent_path().string();
    replay.inProcess = options.inProcess;
    replay.timeLimit = std::min({timeLimit, result.seconds + replayGrace, longestReplay});
    const bool timedOut = result.verdict == CheckResult::Verdict::TimedOut;
    replay.preface = "The replay of the validator's check " + result.name + " (seed " +
                     std::to_string(options.seed) + ", strictness " +
                     std::to_string(options.strictness) + "), which " +
                     (timedOut ? "did not end within its time limit" : "failed: " + result.why);
    // The page shows the failure the check found: the rules judge the
    // replay as they judged the check, and what it measured is plotted.
    replay.failedCheck = result.name;
    replay.checkFailure = timedOut ? "it did not end within its time limit" : result.why;
    replay.charts = soakCharts(result.measurements);
    replay.judging = check.judged ? judgeByRules : nullptr;
    return replayPage(replay);
}

// A check played in a child process of its own, under its time limit.
CheckResult playInChild(const Check& check, const ValidateOptions& options, const std::string& base,
                        double timeLimit, CheckFiles& files) {
    const ChildAccount run = runChildOf(
        {std::string(checkCommand), std::string(check.name), std::to_string(options.seed),
         std::to_string(options.strictness), base, options.plugin},
        timeLimit, &files);
    CheckResult result = run.verdict.value_or(CheckResult{});
    result.seconds = run.seconds;
    if (run.timedOut) {
        result.verdict = CheckResult::Verdict::TimedOut;
        result.why = "did not end within its time limit of " + secondsText(timeLimit, "%g") +
                     " s (--timeout sets it) and was ended";
    } else if (!run.clean() && (!run.verdict || result.verdict == CheckResult::Verdict::Passed)) {
        // A broken rule the check told is why it failed, whatever came after.
        result.verdict = CheckResult::Verdict::Failed;
        result.why = !run.stopped.empty() ? run.stopped
                     : !run.verdict       ? "the plugin " + run.end.how
                                          : endAfterVerdictOf(run.end, true, run.endedAfterVerdict);
    }
    return result;
}

// A check played in this process, for a debugger: no time limit.
CheckResult playInProcess(const Check& check, const ValidateOptions& options, CheckFiles& files) {
    const Clock::time_point started = Clock::now();
    CheckResult result = check.play(options.seed, options.strictness, options.plugin, files);
    result.seconds = secondsSince(started);
    // Nothing the plugin started outlives its check.
    endDescendants();
    return result;
}

// A check that failed or timed out, played again for its page: the page's
// path, or why it could not be written (the check then could not run).
// Empty when there is nothing to replay.
std::string pageOfFailure(const Check& check, CheckResult& result, const ValidateOptions& options,
                          const std::string& base, double timeLimit, const CheckFiles& files) {
    if (result.verdict == CheckResult::Verdict::Passed || result.couldNotRun ||
        files.lastLines().empty()) {
        return {};
    }
    const std::string problem = writeReplayPage(check, result, options, base, timeLimit);
    result.couldNotRun = !problem.empty();
    return problem.empty() ? replayPageFolder(base) + "/index.html" : problem;
}

// What the validator prints of a check: its headline, then its figures or
// what a failure needs, with the PAGE of its replay.
void describe(CheckResult& result, const ValidateOptions& options, const std::string& base,
              const CheckFiles& files, const std::string& page) {
    using enum CheckResult::Verdict;
    const std::string named = result.name + " seed " + std::to_string(options.seed);
    const std::string took = secondsText(result.seconds, "%.2f") + " s";
    switch (result.verdict) {
    case Passed:
        result.headline = "PASS " + named + " " + took;
        if (!result.figures.empty()) result.report = "  " + result.figures + "\n";
        return;
    case TimedOut:
        result.headline =
            "TIMEOUT " + named + " after " + secondsText(result.seconds, "%.1f") + " s";
        break;
    default: result.headline = "FAIL " + named + " " + took; break;
    }
    result.report = failureReport(result.why, base, files.lastLines(), options.plugin, page);
}

CheckResult runOne(const Check& check, const ValidateOptions& options, const std::string& folder) {
    const std::string base = (std::filesystem::path(folder) / check.name).string();
    const double timeLimit =
        options.timeout > 0 ? options.timeout : check.secondsPerLevel * options.strictness;
    CheckFiles files(base);
    CheckResult result;
    try {
        result = options.inProcess ? playInProcess(check, options, files)
                                   : playInChild(check, options, base, timeLimit, files);
        files.finish();
    } catch (const std::runtime_error& error) {  // a file or a child the check needs
        result.verdict = CheckResult::Verdict::Failed;
        result.why = "the check could not run: " + std::string(error.what());
        result.couldNotRun = true;
    }
    result.name = check.name;
    const std::string page = pageOfFailure(check, result, options, base, timeLimit, files);
    describe(result, options, base, files, page);
    return result;
}

//-----------------------------------------------------------------------------
// The run
//-----------------------------------------------------------------------------

// The status, or 2 when the report did not reach standard output in full.
int endingOutput(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return couldNotRun(cannotWrite("standard output"));
    return status;
}

// Removes the private folder when it holds nothing to look at.
void removeFolder(const std::string& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// The JUnit file: opened before anything of the plugin runs, so that a
// file that cannot be made fails first and a plugin that cannot be loaded
// is told there; written at the end.
class JunitFile {
public:
    JunitFile() = default;
    JunitFile(const JunitFile&) = delete;
    JunitFile& operator=(const JunitFile&) = delete;
    ~JunitFile() {
        if (file_) std::fclose(file_);
    }

    // Returns "cannot write PATH: reason", or an empty text.
    std::string open(const std::string& path) {
        path_ = path;
        if (path.empty()) return {};
        file_ = openStream(path, "wb");
        return file_ ? std::string() : cannotWrite(path);
    }

    // Returns the status, or 2 when the file could not be written whole.
    int write(const std::vector<CheckResult>& results, const ValidateOptions& options,
              std::string_view error, int status) {
        if (!file_) return status;
        const std::string xml =
            junitXml(results, options.seed, options.strictness, options.plugin, error);
        const bool written = std::fwrite(xml.data(), 1, xml.size(), file_) == xml.size();
        const bool closed = std::fclose(std::exchange(file_, nullptr)) == 0;
        return written && closed ? status : couldNotRun(cannotWrite(path_));
    }

private:
    std::string path_;
    std::FILE* file_ = nullptr;
};

// A check that was not played, for its JUnit case.
CheckResult unplayed(const Check& check, CheckResult::Verdict verdict) {
    CheckResult result;
    result.name = check.name;
    result.verdict = verdict;
    return result;
}

struct Tally {
    int passed = 0;
    int failed = 0;
    bool couldNotRun = false;
    int status() const { return couldNotRun ? 2 : failed == 0 ? 0 : 1; }
};

// Runs each chosen check, printing it as it ends; a passed check's files go.
Tally runChosenChecks(const ValidateOptions& options, const std::string& folder,
                      std::vector<CheckResult>& results) {
    Tally tally;
    for (const Check& check : checks()) {
        if (!options.onlyCheck.empty() && check.name != options.onlyCheck) {
            results.push_back(unplayed(check, CheckResult::Verdict::NotChosen));
            continue;
        }
        CheckResult result = runOne(check, options, folder);
        std::printf("%s\n%s", result.headline.c_str(), result.report.c_str());
        std::fflush(stdout);
        tally.couldNotRun = tally.couldNotRun || result.couldNotRun;
        if (result.verdict == CheckResult::Verdict::Passed) {
            ++tally.passed;
            std::error_code ignored;
            const std::filesystem::path base = std::filesystem::path(folder) / check.name;
            std::filesystem::remove(base.string() + ".scenario", ignored);
            std::filesystem::remove(base.string() + ".trace", ignored);
        } else {
            ++tally.failed;
        }
        results.push_back(std::move(result));
    }
    return tally;
}

int runChecks(const ValidateOptions& options) {
    std::string folder;
    try {
        folder = makePrivateFolder();
    } catch (const std::runtime_error& error) {
        return couldNotRun(error.what());
    }
    JunitFile junit;
    if (const std::string problem = junit.open(options.junitPath); !problem.empty()) {
        removeFolder(folder);
        return couldNotRun(problem);
    }
    std::vector<CheckResult> results;
    if (const std::string unloadable = whyUnloadable(options); !unloadable.empty()) {
        for (const Check& check : checks()) {
            results.push_back(unplayed(check, CheckResult::Verdict::NotRun));
        }
        removeFolder(folder);
        return junit.write(results, options, unloadable, couldNotRun(unloadable));
    }
    const Tally tally = runChosenChecks(options, folder, results);
    std::printf("validate: %d passed, %d failed\n", tally.passed, tally.failed);
    if (tally.failed == 0) removeFolder(folder);
    const int status = endingOutput(junit.write(results, options, {}, tally.status()));
    // In this process the plugin's code at exit runs as the process ends.
    if (options.inProcess) onFatalSignalAtExit(options.plugin + ": the plugin crashed at exit: ");
    return status;
}

}  // namespace

int checkAsChild(ParentChannel& channel, const std::vector<std::string_view>& arguments) {
    std::uint64_t seed = 0;
    int strictness = 0;
    const Check* check = arguments.size() == 6 ? findCheck(arguments[1]) : nullptr;
    if (!check || !readNumber(arguments[2], seed) || !readNumber(arguments[3], strictness)) {
        return couldNotRun("a check's child takes: check NAME SEED STRICTNESS BASE PLUGIN");
    }
    CheckRecorder recorder(channel, std::string(arguments[4]));
    recorder.verdict(check->play(seed, strictness, std::string(arguments[5]), recorder));
    return 0;
}

int probeAsChild(ParentChannel& channel, const std::vector<std::string_view>& arguments) {
    if (arguments.size() != 2) return couldNotRun("a library's look takes: probe PLUGIN");
    Library library;
    PluginExports exports;
    const std::string refusal = openPlugin(library, std::string(arguments[1]), exports);
    RecordWriter writer;
    channel.writeRecord(writer.record(RecordKind::ProbeVerdict, channel.linesWritten(), refusal));
    // The look is at the library's start-up alone: what the plugin's code
    // does as a process ends (a pinned library's static destructors) is for
    // the checks to find, each in its own run.
    ParentChannel::endNow(0);
}

int validate(ValidateOptions options) {
    if (options.list) {
        listChecks();
        return endingOutput(0);
    }
    options.plugin = options.plugin.empty() ? defaultPluginPath()
                                            : std::filesystem::absolute(options.plugin).string();
    // The results go anywhere but over the plugin they judge.
    if (!options.junitPath.empty() && sameFile(options.junitPath, options.plugin)) {
        return couldNotRun(cannotWrite(options.junitPath, "it is the plugin under test"));
    }
    return runChecks(options);
}

}  // namespace host
