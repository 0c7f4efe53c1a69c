#pragma once

// korvane-host --report DIR: one page that tells a run step by step.
// DIR/index.html holds the page; DIR/frames/line-N.png the picture of the
// frame at scenario line N, written as the run paints it. The page is plain
// HTML and CSS, readable offline and without scripts.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OutputFolder.h"
#include "RunObserver.h"
#include "Scenario.h"

namespace host {

class Report {
public:
    Report(std::string directory, std::string scenarioName);

    // A file the report must never overwrite (the scenario, the trace).
    void keep(const std::string& path, std::string what) { folder_.keep(path, std::move(what)); }
    const OutputFolder& folder() const { return folder_; }

    // The host's account of its run, command by command, and every line of
    // its trace.
    void traceLine(std::string_view line);
    void stepStarted(const host::Step& step);
    void stepEnded(std::string_view failure);   // an expect's failure, or empty
    void stepStopped(std::string_view reason);  // the run cannot go on
    void pluginLoaded(std::string_view name, std::string_view version);
    // The current step's frame, WIDTH x HEIGHT pixels, as PNG bytes (none
    // for an empty canvas). Throws OutputError when it cannot be written.
    void addPicture(int width, int height, std::string_view png);

    // The scenario could not be read or parsed: nothing ran.
    void scenarioRefused(const std::string& message);
    // The run went to its end, but what it wrote is incomplete (the trace).
    void outputFailed(const std::string& message) { outputProblem_ = message; }
    // The run was interrupted by a signal: SIGINT, SIGTERM, SIGHUP.
    void interrupted(std::string_view signal) { interruption_ = signal; }

    // Writes DIR/index.html saying the run has started and not finished:
    // the page in place while it runs, and after a run that never ended.
    // Returns "cannot write PATH: reason", or an empty text.
    std::string writeUnfinished() const;
    // Writes DIR/index.html. Returns "cannot write PATH: reason", or an
    // empty text.
    std::string write(int status, std::size_t commandCount) const;

private:
    // What a step changed, as a person reads it: one kind of change with
    // the trace's own texts of each instance ("hooks installed", "\"A\"").
    struct Change {
        std::string_view kind;
        std::string details;  // escaped
        int count = 0;
    };

    struct Entry {
        std::int64_t line = 0;
        std::string command;  // as written
        Op op = Op::Unload;
        std::string frameName;
        std::vector<Change> changes;
        std::string calls;  // escaped trace lines
        int callCount = 0;
        int boxes = 0;
        int texts = 0;
        std::string picture;  // markup
    };

    static std::string entryBody(const Entry& entry);
    // verdict: "held", "failed", "stopped" or empty
    void finishStep(std::string_view verdict, const std::string& message);
    std::pair<std::string, std::string_view> outcome(int status) const;
    std::string banners(std::size_t commandCount) const;
    std::string summary(int status, std::size_t commandCount) const;
    std::string heading() const;
    std::string page(const std::string& body) const;
    std::string writePage(const std::string& html) const;

    OutputFolder folder_;
    std::string scenarioName_;
    std::string plugins_;  // "name version", as loaded
    std::string refusal_;
    std::string outputProblem_;
    std::string interruption_;
    std::int64_t stoppedAt_ = 0;
    std::string stopReason_;
    bool inStep_ = false;
    Entry step_;
    Entry closing_;        // what runs after the last command: the host shutting down
    std::string entries_;  // the finished steps' markup
    std::size_t stepCount_ = 0;
    std::size_t frameCount_ = 0;
    std::size_t callCount_ = 0;
    std::size_t failedExpects_ = 0;
};

}  // namespace host
