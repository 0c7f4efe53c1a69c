#pragma once

// korvane-host --report DIR: one page that tells a run step by step.
// DIR/index.html holds the page; DIR/frames/line-N.png the picture of the
// frame at scenario line N, written as the run paints it. The page is plain
// HTML and CSS, readable offline and without scripts.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pluginsdk/plugin.h"
#include "OutputFolder.h"
#include "Paint.h"
#include "Scenario.h"
#include "Trace.h"

namespace host {

class Report {
public:
    Report(std::string directory, std::string scenarioName);

    // A file the report must never overwrite (the scenario, the trace).
    void keep(const std::string& path, std::string what) { folder_.keep(path, std::move(what)); }

    // Records every trace line from now on.
    void follow(sim::Trace& trace);

    // The host's account of its run, command by command.
    void stepStarted(const Command& command);
    void stepEnded(const std::string& failure);   // an expect's failure, or empty
    void stepStopped(const std::string& reason);  // the run cannot go on
    void pluginLoaded(const BakkesMod::Plugin::PluginDescriptor& descriptor);
    // The current step's frame, WIDTH x HEIGHT pixels, as PNG bytes (none
    // for an empty canvas). Throws OutputError when it cannot be written.
    void addPicture(int width, int height, std::string_view png);

    // The scenario could not be read or parsed: nothing ran.
    void scenarioRefused(const std::string& message);
    // The run went to its end, but what it wrote is incomplete (the trace).
    void outputFailed(const std::string& message) { outputProblem_ = message; }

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

    struct Step {
        int line = 0;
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

    void record(std::string_view line);
    static std::string entryBody(const Step& step);
    // verdict: "held", "failed", "stopped" or empty
    void finishStep(std::string_view verdict, const std::string& message);
    std::string summary(int status, std::size_t commandCount) const;

    OutputFolder folder_;
    std::string scenarioName_;
    std::string plugins_;  // "name version", as loaded
    std::string refusal_;
    std::string outputProblem_;
    int stoppedAt_ = 0;
    std::string stopReason_;
    bool inStep_ = false;
    Step step_;
    Step closing_;         // what runs after the last command: the host shutting down
    std::string entries_;  // the finished steps' markup
    std::size_t stepCount_ = 0;
    std::size_t frameCount_ = 0;
    std::size_t callCount_ = 0;
    std::size_t failedExpects_ = 0;
};

}  // namespace host
