#include "ChildRun.h"

#include <algorithm>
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

// A host call's name as the SDK gives it: "ArrayWrapper<TeamWrapper>::Get".
bool isHostCallName(std::string_view name) {
    return !name.empty() && name.size() <= 64 && name.find("::") != std::string_view::npos &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ':' || c == '<' ||
                      c == '>';
           });
}

// What the parent reads of its child's run, handed on to the follower in
// the order it happened.
class Reading {
public:
    Reading(ChildProcess& child, RunFollower& follower) : child_(child), follower_(follower) {}

    // Hands on what came since: each record after the lines before it.
    // Returns why the run must stop now, or an empty text.
    std::string takeWhatCame() {
        // The lines before the last record seen: taken a large piece at a
        // time where nothing needs them sooner, and before any stop.
        std::uint64_t linesDue = 0;
        std::string stop = guarded([&] {
            child_.takeRecords(reader_.received());
            const std::uint64_t lines = child_.linesWritten();
            Record record;
            while (!verdict && reader_.next(record, lines)) {
                linesDue = record.lines;
                if (follower_.linesBeforeEachStep()) takeLines(linesDue);
                pluginSeen = pluginSeen || record.kind == RecordKind::PluginLoaded;
                verdict = replay(record, follower_);
            }
            return verdict ? std::string() : follower_.checkpoint();
        });
        const std::string lost = guarded([&] {
            takeLines(linesDue);
            return std::string();
        });
        if (stop.empty()) stop = lost;
        if (!stop.empty() || verdict) return stop;
        return guarded([&] {
            return strayCallElseLines(child_,
                                      [this](std::string_view text) { follower_.traceText(text); });
        });
    }

    // Once the child ended: every line it wrote, unless what it left was
    // written over. Returns why that failed, or an empty text.
    std::string takeTheRest() {
        if (damaged_) return {};
        return guarded([&] {
            takeLines(UINT64_MAX);
            return std::string();
        });
    }

    std::optional<int> verdict;  // the run's exit status, once the child told it
    bool pluginSeen = false;

private:
    // Runs one step of the reading; returns why the run must stop, or an
    // empty text.
    template <class Step>
    std::string guarded(Step step) {
        try {
            return step();
        } catch (const OutputError& error) {
            return error.what();
        } catch (const ring::Damaged& error) {
            damaged_ = true;
            return wroteOverTheChannel(error.what());
        } catch (const std::bad_alloc&) {  // painting a frame as large as memory
            return "out of memory";
        }
    }

    void takeLines(std::uint64_t end) {
        child_.takeLines(end, [this](std::string_view text) { follower_.traceText(text); });
    }

    ChildProcess& child_;
    RunFollower& follower_;
    RecordReader reader_;
    bool damaged_ = false;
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

std::string wroteOverTheChannel(std::string_view what) {
    return "the plugin's process wrote over the host's channel (" + std::string(what) + ")";
}

std::string strayCallElseLines(ChildProcess& child,
                               const std::function<void(std::string_view)>& use) {
    const std::string method = child.alarm();
    if (method.empty()) {
        child.takeLinesBeforeNextRecord(use);
        return {};
    }
    if (!isHostCallName(method)) throw ring::Damaged("an alarm no run raises");
    return calledFromAnotherThread(method);
}

std::string endAfterVerdictOf(const ChildEnd& end, bool pluginSeen, bool killed) {
    if (killed) {
        return "the plugin's process did not end within " +
               std::to_string(endAfterVerdict.count()) + " s of the run's end";
    }
    if (end.exited && end.status == 0) return {};
    return (pluginSeen ? "the plugin " : "the run's child process ") + end.howAtExit;
}

int runInChild(const ChildRunOptions& options, std::string_view source, RunFollower& follower) {
    ChildProcess child(
        {std::string(playCommand), options.scenarioPath, options.traced ? "traced" : "untraced",
         options.everyDrawing ? "every-drawing" : "named-drawings",
         options.judged ? "judged" : "unjudged"},
        {source, options.outputToErrors});
    Reading reading(child, follower);
    const TimeLimit limit(options.timeLimit);
    std::optional<Clock::time_point> endBy;
    bool killedAfterVerdict = false;
    while (child.wait(pollWait)) {
        std::string stop = reading.takeWhatCame();
        if (stop.empty() && !reading.verdict) stop = limit.passed();
        if (!stop.empty()) {
            // The trace up to the stop: every whole line the child made.
            child.kill();
            reading.takeTheRest();
            follower.stepStopped(stop);
            return 2;
        }
        if (reading.verdict && !killedAfterVerdict) {
            const auto now = Clock::now();
            if (!endBy) endBy = now + endAfterVerdict;
            if (now >= *endBy) {
                child.kill();
                killedAfterVerdict = true;
            }
        }
    }
    // What the follower heard meanwhile (a signal the plugin's process sent
    // this one, an interrupt) outweighs how the child then ended.
    if (std::string stop = follower.checkpoint(); !stop.empty()) {
        reading.takeTheRest();
        if (reading.verdict) {
            follower.stoppedAfterRun(stop);
        } else {
            follower.stepStopped(stop);
        }
        return 2;
    }
    if (reading.verdict) {
        // What the plugin's code does after the last command (static
        // destructors, exit handlers, threads) is part of its run.
        const std::string after =
            endAfterVerdictOf(child.end(), reading.pluginSeen, killedAfterVerdict);
        if (after.empty()) return *reading.verdict;
        follower.stoppedAfterRun(after);
        return 2;
    }
    if (std::string stop = reading.takeTheRest(); !stop.empty()) {
        follower.stepStopped(stop);
        return 2;
    }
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
