// korvane-host SCENARIO: the scenario parsed, the outputs fixed, the run in
// a child process (or this one), its account written as it comes.
//
// Index
//   Outputs      the trace file, the frames folder and the report, following the run
//   The run      in a child process, or in this one
//   play()       the whole command

#include "Play.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "Fail.h"
#include "Host.h"
#include "Interrupts.h"
#include "OutputFolder.h"
#include "Records.h"
#include "Report.h"
#include "RunRecords.h"
#include "Scenario.h"
#include "TraceFile.h"

namespace host {

namespace {

//-----------------------------------------------------------------------------
// Outputs
//-----------------------------------------------------------------------------

void say(std::string_view message) {
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
}

// Everything a run writes, fixed before it starts, and the messages it
// prints; it hears the run as its observer.
class Outputs final : public RunObserver {
public:
    Outputs(const PlayOptions& options, std::size_t commandCount)
        : options_(options), commandCount_(commandCount), frames_(options.framesDirectory) {
        if (!options.reportDirectory.empty()) {
            report_.emplace(options.reportDirectory, options.scenarioPath);
            // Frames in the current folder never go into a report inside it.
            if (options.framesDirectory.empty()) {
                frames_.keepOut(report_->folder(), "the report folder");
            }
        }
    }

    bool traced() const { return trace_.isOpen() || report_.has_value(); }
    bool painted() const { return report_.has_value(); }
    // The report files each trace line under its step: the lines before a
    // step must come before it. The trace file alone takes them in any
    // pieces.
    bool linesBeforeEachStep() const { return report_.has_value(); }

    // Opens the trace and puts the report's page in place. Returns why it
    // cannot, or an empty text.
    std::string open() {
        const std::string& scenario = options_.scenarioPath;
        const std::string& trace = options_.tracePath;
        frames_.keep(scenario, "the scenario");
        if (report_) report_->keep(scenario, "the scenario");
        if (!trace.empty()) {
            if (trace == "-" && options_.outputWasClosed) {
                return "cannot write standard output: " + std::string(std::strerror(EBADF));
            }
            if (trace != "-" && sameFile(trace, scenario)) {
                return "cannot write " + trace + ": it is the scenario";
            }
            if (std::string problem = trace_.open(trace); !problem.empty()) return problem;
            if (trace != "-") {
                frames_.keep(trace, "the trace");
                if (report_) report_->keep(trace, "the trace");
            }
        }
        if (!report_) return {};
        pageProblem_ = report_->writeUnfinished();
        return pageProblem_;
    }

    // The outputs could not be opened: nothing runs.
    void refuse(const std::string& problem) {
        say(problem);
        if (report_) report_->scenarioRefused(problem);
    }

    void traceLine(std::string_view line) override {
        if (trace_.isOpen()) trace_.write(line);
        if (report_) report_->traceLine(line);
    }

    // Lines as a child's channel hands them on, each ending in a newline,
    // cut anywhere. A line never finished is never written.
    void traceText(std::string_view text) {
        const std::size_t end = text.rfind('\n');
        if (end == std::string_view::npos) {
            unfinishedLine_ += text;
            return;
        }
        if (unfinishedLine_.empty()) {
            traceLines(text.substr(0, end + 1));
        } else {
            unfinishedLine_ += text.substr(0, end + 1);
            traceLines(unfinishedLine_);
        }
        unfinishedLine_.assign(text.substr(end + 1));
    }

    void stepStarted(const Step& step) override {
        line_ = step.line;
        frameName_ = step.frameName;
        if (report_) report_->stepStarted(step);
    }

    void stepEnded(std::string_view failure) override {
        if (!failure.empty()) say(where() + std::string(failure));
        if (report_) report_->stepEnded(failure);
    }

    void stepStopped(std::string_view reason) override {
        stopped_ = true;
        say(where() + std::string(reason));
        if (report_) report_->stepStopped(reason);
    }

    void shutdownStarted() override { shuttingDown_ = true; }

    void pluginLoaded(std::string_view name, std::string_view version) override {
        pluginSeen_ = true;
        if (report_) report_->pluginLoaded(name, version);
    }

    void framePainted(int width, int height, std::string_view png) override {
        if (!frameName_.empty()) {
            if (png.empty()) {
                throw OutputError("cannot write " + frames_.pathOf(frameName_) +
                                  ": the canvas is empty");
            }
            frames_.write(frameName_, [&](const ByteWriter& out) { out(png.data(), png.size()); });
        }
        if (report_) report_->addPicture(width, height, png);
    }

    std::string checkpoint() override {
        if (!trace_.problem().empty()) return trace_.problem();
        if (const int signal = interruptSignal()) {
            if (report_) report_->interrupted(interruptName(signal));
            return std::string("interrupted by ") + interruptName(signal);
        }
        return {};
    }

    bool stopped() const { return stopped_; }
    bool pluginSeen() const { return pluginSeen_; }

    // The run is over with that status: the trace written out, the page
    // replaced. Returns the final status.
    int finish(int status) {
        const std::string traceProblem = trace_.close();
        if (!traceProblem.empty() && !stopped_) {
            say(traceProblem);
            status = 2;
            if (report_) report_->outputFailed(traceProblem);
        }
        if (report_ && pageProblem_.empty()) {
            if (const std::string problem = report_->write(status, commandCount_);
                !problem.empty()) {
                say(problem);
                status = 2;
            }
        }
        return status;
    }

private:
    void traceLines(std::string_view lines) {
        if (trace_.isOpen()) trace_.writeLines(lines);
        if (!report_) return;
        while (!lines.empty()) {
            const std::size_t end = lines.find('\n');
            report_->traceLine(lines.substr(0, end));
            lines.remove_prefix(end + 1);
        }
    }

    std::string where() const {
        if (shuttingDown_) return options_.scenarioPath + ": at the end of the scenario: ";
        if (line_ == 0) return options_.scenarioPath + ": ";
        return options_.scenarioPath + ":" + std::to_string(line_) + ": ";
    }

    const PlayOptions& options_;
    std::size_t commandCount_;
    TraceFile trace_;
    OutputFolder frames_;
    std::optional<Report> report_;
    std::string unfinishedLine_;
    std::int64_t line_ = 0;
    std::string frameName_;
    std::string pageProblem_;  // the page could not be put in place
    bool shuttingDown_ = false;
    bool stopped_ = false;
    bool pluginSeen_ = false;
};

//-----------------------------------------------------------------------------
// The run
//-----------------------------------------------------------------------------

constexpr std::string_view playCommand = "play";
// How long the parent waits for the child's word before it looks again.
constexpr std::chrono::milliseconds pollWait{20};
// After its verdict a child has this long to end before it is ended.
constexpr std::chrono::seconds endAfterVerdict{10};

int runInThisProcess(const std::vector<Command>& commands, Outputs& outputs) {
    Host host;
    host.observer = &outputs;
    host.paintEveryFrame = outputs.painted();
    if (outputs.traced()) {
        host.world.trace.setSink([&outputs](std::string_view line) { outputs.traceLine(line); });
    }
    return host.run(commands);
}

int runInChild(const PlayOptions& options, std::string_view source, Outputs& outputs) {
    ChildProcess child(
        {std::string(playCommand), options.scenarioPath, outputs.traced() ? "traced" : "untraced",
         outputs.painted() ? "painted" : "unpainted"},
        {source, options.tracePath == "-"});
    const auto traceText = [&outputs](std::string_view text) { outputs.traceText(text); };
    const auto takeLines = [&](std::uint64_t end) { child.takeLines(end, traceText); };
    RecordReader reader;
    std::optional<int> verdict;
    std::optional<std::chrono::steady_clock::time_point> endBy;
    while (child.wait(pollWait)) {
        std::string stop;
        // The lines before the last record seen: taken a large piece at a
        // time where nothing needs them sooner, and before any stop.
        std::uint64_t linesDue = 0;
        try {
            child.takeRecords(reader.received());
            Record record;
            while (!verdict && reader.next(record)) {
                linesDue = record.lines;
                if (outputs.linesBeforeEachStep()) takeLines(linesDue);
                verdict = replay(record, outputs);
            }
            if (!verdict) stop = outputs.checkpoint();
        } catch (const OutputError& error) {
            stop = error.what();
        } catch (const BadRecord& error) {
            stop = std::string("the run's child process sent a damaged record: ") + error.what();
        }
        takeLines(linesDue);
        if (stop.empty() && !verdict) child.takeLinesBeforeNextRecord(traceText);
        if (!stop.empty()) {
            child.kill();
            outputs.stepStopped(stop);
            return 2;
        }
        if (verdict) {
            // Whatever the child does after its verdict cannot change the run.
            const auto now = std::chrono::steady_clock::now();
            if (!endBy) endBy = now + endAfterVerdict;
            if (now >= *endBy) child.kill();
        }
    }
    if (verdict) return *verdict;
    takeLines(UINT64_MAX);  // all it wrote before it ended
    outputs.stepStopped((outputs.pluginSeen() ? "the plugin " : "the run's child process ") +
                        child.end().how);
    return 2;
}

}  // namespace

//-----------------------------------------------------------------------------
// play()
//-----------------------------------------------------------------------------

int play(const PlayOptions& options) {
    noteInterrupts();
    std::string source;
    std::size_t commandCount = 0;
    try {
        source = readScenarioText(options.scenarioPath);
        commandCount = countCommands(source, options.scenarioPath);
    } catch (const ScenarioError& error) {
        // Nothing runs: the message, and the report's page saying so.
        say(error.what());
        if (!options.reportDirectory.empty()) {
            Report report(options.reportDirectory, options.scenarioPath);
            report.scenarioRefused(error.what());
            if (const std::string problem = report.write(2, 0); !problem.empty()) say(problem);
        }
        return 2;
    }

    Outputs outputs(options, commandCount);
    if (const std::string problem = outputs.open(); !problem.empty()) {
        outputs.refuse(problem);
        return outputs.finish(2);
    }
    int status = 2;
    try {
        status = options.inProcess
                     ? runInThisProcess(parseScenario(source, options.scenarioPath), outputs)
                     : runInChild(options, source, outputs);
    } catch (const std::runtime_error& error) {  // no child process could be started
        outputs.stepStopped(error.what());
    }
    // Interrupted, the run ends as the signal would have ended it.
    const int signal = interruptSignal();
    status = outputs.finish(signal != 0 ? 128 + signal : status);
    if (signal != 0) endAsInterrupted(signal);
    return status;
}

int playAsChild(ParentChannel& channel, const std::vector<std::string_view>& arguments) {
    if (arguments.size() != 4 || arguments[0] != playCommand) return fail("bad child arguments");
    const std::string scenarioPath(arguments[1]);
    Host host;
    RecordingObserver recorder(channel);
    host.observer = &recorder;
    host.paintEveryFrame = arguments[3] == "painted";
    if (arguments[2] == "traced") {
        host.world.trace.setSink([&channel](std::string_view line) { channel.writeLine(line); });
    }
    int status = 2;
    try {
        status = host.run(parseScenario(channel.input(), scenarioPath));
    } catch (const ScenarioError& error) {  // the parent parsed it: not to happen
        recorder.stepStopped(error.what());
    } catch (const std::bad_alloc&) {
        recorder.stepStopped("out of memory");
    }
    recorder.verdict(status);
    return 0;
}

}  // namespace host
