// korvane-host SCENARIO: the scenario parsed, the outputs fixed, the run in
// a child process (or this one), its account written as it comes.
//
// Index
//   Outputs      the trace file, the frames folder and the report, following the run
//   The run      in this process, for a debugger
//   play()       the whole command

#include "Play.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>

#include "ChildRun.h"
#include "Descendants.h"
#include "Failure.h"
#include "FatalSignals.h"
#include "Host.h"
#include "Interrupts.h"
#include "OutputFolder.h"
#include "Painter.h"
#include "Progress.h"
#include "Report.h"
#include "Scenario.h"
#include "StandardStreams.h"
#include "TraceFile.h"

namespace host {

namespace {

//-----------------------------------------------------------------------------
// Outputs
//-----------------------------------------------------------------------------

// Everything a run writes, fixed before it starts, and the messages it
// prints; it hears the run as its observer.
class Outputs final : public RunFollower {
public:
    // QUIET: messages go to the page alone, not to standard error.
    Outputs(const PlayOptions& options, std::size_t commandCount, bool quiet)
        : options_(options),
          commandCount_(commandCount),
          quiet_(quiet),
          // A trace on standard output shares the terminal: no progress there.
          progress_(options.scenarioPath, commandCount,
                    !quiet && options.tracePath != "-" && errorsGoToATerminal()),
          frames_(options.framesDirectory) {
        if (!options.reportDirectory.empty()) {
            report_.emplace(options.reportDirectory, options.scenarioPath, painter_);
            report_->preface(options.preface);
            if (!options.failedCheck.empty()) {
                report_->checkFailed(options.failedCheck, options.checkFailure, options.charts);
            }
            // Frames in the current folder never go into a report inside it.
            if (options.framesDirectory.empty()) {
                frames_.keepOut(report_->folder(), "the report folder");
            }
        }
    }

    bool traced() const { return trace_.isOpen() || report_.has_value(); }
    bool everyDrawing() const { return report_.has_value(); }
    // The report files each trace line under its step: the lines before a
    // step must come before it. The trace file alone takes them in any
    // pieces.
    bool linesBeforeEachStep() const override { return report_.has_value(); }

    // Opens the trace and puts the report's page in place. Returns why it
    // cannot, or an empty text.
    std::string open() {
        const std::string& scenario = options_.scenarioPath;
        const std::string& trace = options_.tracePath;
        frames_.keep(scenario, "the scenario");
        if (report_) report_->keep(scenario, "the scenario");
        if (!trace.empty()) {
            if (trace == "-" && options_.outputWasClosed) {
                return cannotWrite("standard output", std::strerror(EBADF));
            }
            if (trace != "-" && sameFile(trace, scenario)) {
                return cannotWrite(trace, "it is the scenario");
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
        tell(problem);
        if (report_) report_->scenarioRefused(problem);
    }

    void traceLine(std::string_view line) override {
        if (trace_.isOpen()) trace_.write(line);
        if (report_) report_->traceLine(line);
    }

    void traceText(std::string_view text) override {
        wholeLines_.take(text, [this](std::string_view lines) { traceLines(lines); });
    }

    void stepStarted(const Step& step) override {
        progress_.step(step.line, step.op == Op::Frame);
        line_ = step.line;
        frameName_ = step.frameName;
        if (report_) report_->stepStarted(step);
    }

    void stepEnded(std::string_view failure) override {
        if (!failure.empty()) tell(where() + std::string(failure));
        if (report_) report_->stepEnded(failure);
    }

    void stepStopped(std::string_view reason) override {
        stopped_ = true;
        tell(where() + std::string(reason));
        if (report_) report_->stepStopped(reason);
    }

    void ruleBroken(std::string_view rule) override {
        tell(where() + "a rule broke: " + std::string(rule));
        if (report_) report_->ruleBroken(rule);
    }

    void shutdownStarted() override { shuttingDown_ = true; }

    void stoppedAfterRun(std::string_view reason) override {
        stopped_ = true;
        tell(options_.scenarioPath + ": " + std::string(reason));
        if (report_) report_->failedAfterRun(std::string(reason));
    }

    void pluginLoaded(std::string_view name, std::string_view version) override {
        if (report_) report_->pluginLoaded(name, version);
    }

    void frameDrawn(const sim::Drawing& drawing) override {
        if (!frameName_.empty()) {
            if (!drawing.hasPixels()) {
                throw OutputError(cannotWrite(frames_.pathOf(frameName_), "the canvas is empty"));
            }
            const std::string& png = painter_.png(drawing);
            frames_.write(frameName_, [&](const ByteWriter& out) { out(png.data(), png.size()); });
        }
        if (report_) report_->frameDrawn(drawing);
    }

    std::string checkpoint() override {
        if (!trace_.problem().empty()) return trace_.problem();
        if (const int signal = signalFromWithin()) {
            return "the plugin sent korvane-host " + describeSignal(signal);
        }
        if (const int signal = interruptSignal()) {
            if (report_) report_->interrupted(interruptName(signal));
            return std::string("interrupted by ") + interruptName(signal);
        }
        return {};
    }

    bool stopped() const { return stopped_; }

    // The run is over with that status: the trace written out, the page
    // replaced. Returns the final status.
    int finish(int status) {
        progress_.clear();
        const std::string traceProblem = trace_.close();
        if (!traceProblem.empty() && !stopped_) {
            tell(traceProblem);
            status = 2;
            if (report_) report_->failedAfterRun(traceProblem);
        }
        if (report_ && pageProblem_.empty()) {
            pageProblem_ = report_->write(status, commandCount_);
            if (!pageProblem_.empty()) {
                tell(pageProblem_);
                status = 2;
            } else {
                tell(options_.scenarioPath + ": " + report_->oneLine(status));
            }
        }
        return status;
    }

    // Why the page could not be put in place or written, or an empty text.
    const std::string& pageProblem() const { return pageProblem_; }

private:
    void tell(const std::string& message) {
        progress_.clear();
        if (!quiet_) say(message);
    }

    void traceLines(std::string_view lines) {
        if (trace_.isOpen()) trace_.writeLines(lines);
        if (report_)
            forEachLine(lines, [this](std::string_view line) { report_->traceLine(line); });
    }

    std::string where() const {
        if (shuttingDown_) return options_.scenarioPath + ": at the end of the scenario: ";
        if (line_ == 0) return options_.scenarioPath + ": ";
        return options_.scenarioPath + ":" + std::to_string(line_) + ": ";
    }

    const PlayOptions& options_;
    std::size_t commandCount_;
    bool quiet_;
    Progress progress_;
    TraceFile trace_;
    Painter painter_;
    OutputFolder frames_;
    std::optional<Report> report_;
    WholeLines wholeLines_;
    std::int64_t line_ = 0;
    std::string frameName_;
    std::string pageProblem_;
    bool shuttingDown_ = false;
    bool stopped_ = false;
};

//-----------------------------------------------------------------------------
// The run
//-----------------------------------------------------------------------------

int runInThisProcess(CommandReader commands, Outputs& outputs, JudgeMaker judging) {
    Host host;
    host.observer = &outputs;
    host.keepEveryDrawing = outputs.everyDrawing();
    sim::Trace::Sink traced;
    if (outputs.traced()) {
        traced = [&outputs](std::string_view line) { outputs.traceLine(line); };
    }
    host.traceTo(std::move(traced), judging);
    return host.run(std::move(commands));
}

}  // namespace

//-----------------------------------------------------------------------------
// play()
//-----------------------------------------------------------------------------

namespace {

struct Played {
    int status = 2;
    std::string pageProblem;  // why the page was not written
};

// Nothing runs: the message, and the report's page saying so.
Played refused(const PlayOptions& options, bool quiet, const std::string& message) {
    if (!quiet) say(message);
    if (options.reportDirectory.empty()) return {};
    Painter painter;
    Report report(options.reportDirectory, options.scenarioPath, painter);
    report.keep(options.scenarioPath, "the scenario");
    report.preface(options.preface);
    report.scenarioRefused(message);
    Played played{2, report.write(2, 0)};
    if (!played.pageProblem.empty() && !quiet) say(played.pageProblem);
    return played;
}

// QUIET: messages go to the page alone.
Played playWithOutputs(const PlayOptions& options, bool quiet) {
    std::string source;
    std::size_t commandCount = 0;
    try {
        source = readScenarioText(options.scenarioPath);
        commandCount = countCommands(source, options.scenarioPath);
    } catch (const ScenarioError& error) {
        return refused(options, quiet, error.what());
    }

    Outputs outputs(options, commandCount, quiet);
    if (const std::string problem = outputs.open(); !problem.empty()) {
        outputs.refuse(problem);
        return {outputs.finish(2), outputs.pageProblem()};
    }
    int status = 2;
    try {
        status = options.inProcess ? runInThisProcess(CommandReader(source, options.scenarioPath),
                                                      outputs, options.judging)
                                   : runInChild({options.scenarioPath, outputs.traced(),
                                                 outputs.everyDrawing(), options.tracePath == "-",
                                                 options.timeLimit, options.judging != nullptr},
                                                source, outputs);
    } catch (const std::runtime_error& error) {  // no child process could be started
        outputs.stepStopped(error.what());
    }
    // Nothing the plugin started in this process outlives its run (a child
    // ends its own).
    if (options.inProcess) endDescendants();
    // Interrupted, the run ends as the signal would have ended it.
    const int signal = interruptSignal();
    status = outputs.finish(signal != 0 ? 128 + signal : status);
    return {status, outputs.pageProblem()};
}

}  // namespace

int play(const PlayOptions& options) {
    noteInterrupts();
    const int status = playWithOutputs(options, false).status;
    if (const int signal = interruptSignal(); signal != 0) endAsInterrupted(signal);
    // In this process the plugin's code at exit (static destructors, exit
    // handlers, threads) runs as the process ends, after the run was told.
    if (options.inProcess)
        onFatalSignalAtExit(options.scenarioPath + ": the plugin crashed at exit: ");
    return status;
}

std::string replayPage(const PlayOptions& options) {
    return playWithOutputs(options, true).pageProblem;
}

}  // namespace host
