#pragma once

// korvane-host --report DIR: one page that tells a run step by step, at a
// glance first: a plot of the whole run (Timeline.h) and a strip of
// pictures chosen across it (Strip.h), then each step. DIR/index.html holds
// the page, DIR/frames/ its pictures (Pictures.h). The steps go to a scratch
// file in DIR as the run tells them, runs of steps that change nothing the
// page shows folded into one (Fold.h), so that a run of any length takes the
// same memory; the page is made from it when the run ends. The page is plain
// HTML, CSS and SVG, readable offline and without scripts.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Chart.h"
#include "Drawing.h"
#include "Fold.h"
#include "OutputFolder.h"
#include "Painter.h"
#include "Pictures.h"
#include "RunObserver.h"
#include "StepEntry.h"
#include "Strip.h"
#include "Timeline.h"

namespace host {

class Report {
public:
    Report(std::string directory, std::string scenarioName, Painter& painter);
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // A file the report must never overwrite (the scenario, the trace).
    void keep(const std::string& path, std::string what) { folder_.keep(path, std::move(what)); }
    const OutputFolder& folder() const { return folder_; }
    // What the page says above the run, such as which check it replays.
    void preface(std::string text) { preface_ = std::move(text); }
    // The run replays a validator's check that failed, for WHY, having
    // measured what the charts show: the page's outcome is that failure
    // unless the run shows one of its own.
    void checkFailed(std::string check, std::string why, std::vector<Chart> charts);

    // The host's account of its run, command by command, and every line of
    // its trace.
    void traceLine(std::string_view line);
    void stepStarted(const host::Step& step);
    // An expect's failure, or empty. Throws OutputError.
    void stepEnded(std::string_view failure);
    // The run cannot go on.
    void stepStopped(std::string_view reason);
    // The step broke a rule of the validator's: the run stops there.
    void ruleBroken(std::string_view rule);
    void pluginLoaded(std::string_view name, std::string_view version);
    // What the current step's frame drew. Throws OutputError when its
    // picture cannot be written.
    void frameDrawn(const sim::Drawing& drawing);

    // The scenario could not be read or parsed: nothing ran.
    void scenarioRefused(const std::string& message) { refusal_ = message; }
    // The run went to its end, but failed after it: what it wrote is
    // incomplete (the trace), or the plugin crashed at exit.
    void failedAfterRun(const std::string& message) { afterRunProblem_ = message; }
    // The run was interrupted by a signal: SIGINT, SIGTERM, SIGHUP.
    void interrupted(std::string_view signal) { interruption_ = signal; }

    // Writes DIR/index.html saying the run has started and not finished:
    // the page in place while it runs, and after a run that never ended.
    // Returns "cannot write PATH: reason", or an empty text.
    std::string writeUnfinished() const;
    // Writes DIR/index.html. Returns "cannot write PATH: reason", or an
    // empty text.
    std::string write(int status, std::size_t commandCount);
    // The written page in one line, for the terminal: "ran, every expect
    // held (exit status 0): 12 steps, 5 frames, 3 pictures, 140 host calls;
    // the page: DIR/index.html".
    std::string oneLine(int status) const;

private:
    // A frame a later step may have to show: the one before a failed
    // expect, the last ones before a stop.
    struct RecentFrame {
        std::int64_t line;
        sim::Drawing drawing;
    };
    static constexpr std::size_t lastFramesShown = 3;

    // A frame the strip may show, once its entry is known.
    struct Candidate {
        Strip::Card card;
        std::int64_t frame = 0;  // among the frames with a picture
        bool first = false;
        bool even = false;
        std::optional<std::int64_t> marked;  // its number among the frames a reader must see
        bool scoreChanged = false;
    };

    // verdict: "held", "failed", "broke", "stopped" or empty
    void finishStep(std::string_view verdict, std::string_view message);
    bool foldable(std::string_view verdict, std::string_view message) const;
    // The step's place at a glance, in the entry at ANCHOR.
    void glance(std::int64_t anchor, std::string_view verdict, std::string_view message);
    // Adds markup to the steps. Throws OutputError.
    void append(const std::string& markup);
    // The last COUNT frames, small, their pictures kept whatever the limit.
    std::string lastFrames(std::size_t count, std::string_view what, std::int64_t shownAt);
    // A card of the frame, its picture kept whatever the limit; none for an
    // empty canvas. Throws OutputError.
    std::optional<Strip::Card> cardOf(const RecentFrame& frame, std::int64_t anchor,
                                      std::string why);
    std::pair<std::string, std::string_view> outcome(int status) const;
    std::string banners(std::size_t commandCount) const;
    std::string summary(int status, std::size_t commandCount) const;
    std::string counts() const;
    std::string heading() const;
    // Writes the page: TOP, the steps, BOTTOM within the document.
    std::string writePage(const std::string& top, const ScratchFile* steps = nullptr,
                          const std::string& bottom = {}) const;

    OutputFolder folder_;
    Pictures pictures_;
    std::string scenarioName_;
    std::string preface_;
    std::string plugins_;  // "name version", as loaded
    std::string refusal_;
    std::string afterRunProblem_;
    std::string interruption_;
    std::int64_t stoppedAt_ = 0;
    std::string stopReason_;
    std::int64_t brokenAt_ = 0;  // the step that broke a rule
    std::string brokenRule_;
    std::string failedCheck_;  // the check the run replays, when it failed
    std::string checkFailure_;
    std::vector<Chart> charts_;

    bool inStep_ = false;
    StepEntry step_;
    StepEntry closing_;  // what runs after the last command: the host shutting down
    Fold fold_;
    Look lastLook_;  // of the last frame that drew
    bool anyFrame_ = false;
    std::deque<RecentFrame> recentFrames_;
    Strip strip_;
    Timeline timeline_;
    std::optional<Candidate> candidate_;  // the current step's frame
    std::int64_t picturedFrames_ = 0;
    std::string lastScore_;  // the last the HUD showed
    std::int64_t lastFrameAnchor_ = 0;
    std::optional<ScratchFile> steps_;  // the finished steps' markup
    std::string stepsProblem_;          // why the steps could not all be written

    std::size_t stepCount_ = 0;
    std::size_t frameCount_ = 0;
    std::size_t callCount_ = 0;
    std::size_t failedExpects_ = 0;
};

}  // namespace host
