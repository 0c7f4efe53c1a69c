#include "ChildRun.h"

#include <chrono>
#include <new>
#include <optional>

#include "Failure.h"
#include "Host.h"
#include "OutputFolder.h"
#include "Records.h"
#include "RunRecords.h"
#include "Scenario.h"

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// What the parent reads of its child's run, handed on to the follower in
// the order it happened.
class Reading {
public:
    Reading(ChildProcess& child, RunFollower& follower) : child_(child), follower_(follower) {}

    // Hands on what came since: each record after the lines before it.
    // Returns why the run must stop now, or an empty text.
    std::string takeWhatCame() {
        std::string stop;
        // The lines before the last record seen: taken a large piece at a
        // time where nothing needs them sooner, and before any stop.
        std::uint64_t linesDue = 0;
        try {
            child_.takeRecords(reader_.received());
            Record record;
            while (!verdict && reader_.next(record)) {
                linesDue = record.lines;
                if (follower_.linesBeforeEachStep()) takeLines(linesDue);
                pluginSeen = pluginSeen || record.kind == RecordKind::PluginLoaded;
                verdict = replay(record, follower_);
            }
            if (!verdict) stop = follower_.checkpoint();
        } catch (const OutputError& error) {
            stop = error.what();
        } catch (const BadRecord& error) {
            stop = std::string("the run's child process sent a damaged record: ") + error.what();
        } catch (const std::bad_alloc&) {  // painting a frame as large as memory
            stop = "out of memory";
        }
        takeLines(linesDue);
        if (stop.empty() && !verdict) {
            child_.takeLinesBeforeNextRecord(
                [this](std::string_view text) { follower_.traceText(text); });
        }
        return stop;
    }

    // Once the child ended: every line it wrote.
    void takeTheRest() { takeLines(UINT64_MAX); }

    std::optional<int> verdict;  // the run's exit status, once the child told it
    bool pluginSeen = false;

private:
    void takeLines(std::uint64_t end) {
        child_.takeLines(end, [this](std::string_view text) { follower_.traceText(text); });
    }

    ChildProcess& child_;
    RunFollower& follower_;
    RecordReader reader_;
};

// A run's time limit from now, if it has one.
class TimeLimit {
public:
    explicit TimeLimit(double seconds) : seconds_(seconds) {}

    // Why the run must stop, once it is past its limit; else an empty text.
    std::string passed() const {
        if (seconds_ <= 0 || Clock::now() - started_ < std::chrono::duration<double>(seconds_)) {
            return {};
        }
        return "the run did not end within its time limit of " + secondsText(seconds_, "%g") + " s";
    }

private:
    double seconds_;
    Clock::time_point started_ = Clock::now();
};

}  // namespace

int runInChild(const ChildRunOptions& options, std::string_view source, RunFollower& follower) {
    ChildProcess child(
        {std::string(playCommand), options.scenarioPath, options.traced ? "traced" : "untraced",
         options.everyDrawing ? "every-drawing" : "named-drawings",
         options.judged ? "judged" : "unjudged"},
        {source, options.outputToErrors});
    Reading reading(child, follower);
    const TimeLimit limit(options.timeLimit);
    std::optional<Clock::time_point> endBy;
    while (child.wait(pollWait)) {
        std::string stop = reading.takeWhatCame();
        if (stop.empty() && !reading.verdict) stop = limit.passed();
        if (!stop.empty()) {
            child.kill();
            follower.stepStopped(stop);
            return 2;
        }
        if (reading.verdict) {
            // Whatever the child does after its verdict cannot change the run.
            const auto now = Clock::now();
            if (!endBy) endBy = now + endAfterVerdict;
            if (now >= *endBy) child.kill();
        }
    }
    if (reading.verdict) return *reading.verdict;
    reading.takeTheRest();
    follower.stepStopped((reading.pluginSeen ? "the plugin " : "the run's child process ") +
                         child.end().how);
    return 2;
}

int runAsChild(ParentChannel& channel, const std::vector<std::string_view>& arguments,
               JudgeMaker judging) {
    if (arguments.size() != 5 || arguments[0] != playCommand) {
        return couldNotRun(
            "a run's child takes: play SCENARIO traced|untraced every-drawing|named-drawings "
            "judged|unjudged");
    }
    const std::string scenarioPath(arguments[1]);
    Host host;
    RecordingObserver recorder(channel);
    host.observer = &recorder;
    host.keepEveryDrawing = arguments[3] == "every-drawing";
    sim::Trace::Sink traced;
    if (arguments[2] == "traced") {
        traced = [&channel](std::string_view line) { channel.writeLine(line); };
    }
    host.traceTo(std::move(traced), arguments[4] == "judged" ? judging : nullptr);
    int status = 2;
    try {
        status = host.run(CommandReader(channel.input(), scenarioPath));
    } catch (const ScenarioError& error) {  // the parent parsed it: not to happen
        recorder.stepStopped(error.what());
    } catch (const std::bad_alloc&) {
        recorder.stepStopped("out of memory");
    }
    recorder.verdict(status);
    return 0;
}

}  // namespace host
