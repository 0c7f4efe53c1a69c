// The run's report page.
//
// Index:
//   - Steps: the host's account of each command, shown, folded or kept
//   - Frames: each step's picture, and those a failure needs
//   - At a glance: the timeline and the strip, told of each step
//   - The page: the summary, the style, the file

#include "Report.h"

#include "Failure.h"
#include "HtmlEscape.h"
#include "Trace.h"
#include "Wording.h"

namespace host {

// pictures_ keeps a reference to folder_, so folder_ must be built first and the report cannot be
// copied. The painter is held by reference too and must outlive the report.
Report::Report(std::string directory, std::string scenarioName, Painter& painter)
    : folder_(std::move(directory)),
      pictures_(folder_, painter),
      scenarioName_(std::move(scenarioName)) {}

//-----------------------------------------------------------------------------
// Steps
//-----------------------------------------------------------------------------

void Report::traceLine(std::string_view line) {
    // Markers and notes are read into the entry like other lines but do not count as host calls. A
    // line that comes while no step is open goes to closing_.
    if (!line.starts_with(sim::Trace::markerPrefix) && !line.starts_with(sim::Trace::notePrefix)) {
        ++callCount_;
    }
    (inStep_ ? step_ : closing_).read(line);
}

void Report::stepStarted(const host::Step& step) {
    // A fresh entry, so that no picture, look or change of the step before shows up in this one.
    step_ = StepEntry{};
    step_.line = step.line;
    step_.command = step.text;
    step_.op = step.op;
    if (step.op == Op::Frame) {
        step_.frameName = step.frameName;
        ++frameCount_;
    }
    inStep_ = true;
    ++stepCount_;
}

void Report::stepEnded(std::string_view failure) {
    if (failure.empty()) {
        finishStep(isExpect(step_.op) ? "held" : "", {});
        return;
    }
    ++failedExpects_;
    // The picture has to be in the entry before finishStep, which turns the entry into markup.
    step_.picture += lastFrames(1, "the frame before it", step_.line);
    // The strip is asked for a number first; without one no card is made. The card shows the frame
    // before the expect but is anchored at the expect's own entry.
    if (const std::optional<std::int64_t> number = strip_.nextMarked();
        number && !recentFrames_.empty()) {
        if (auto card = cardOf(recentFrames_.back(), step_.line,
                               "before the failed expect at line " + grouped(step_.line))) {
            strip_.keepMarked(*number, std::move(*card));
        }
    }
    finishStep("failed", failure);
}

void Report::stepStopped(std::string_view reason) {
    // Set before anything that can throw, so that the page has the reason even when no picture can
    // be written. No OutputError leaves this method, unlike stepEnded.
    stopReason_ = reason;
    StepEntry& step = inStep_ ? step_ : closing_;
    try {
        step.picture += lastFrames(lastFramesShown, "the last frames before the stop", step.line);
        if (inStep_ && !recentFrames_.empty()) {
            if (auto card =
                    cardOf(recentFrames_.back(), step.line, "the last frame before the stop")) {
                strip_.keepStop(std::move(*card));
            }
        }
    } catch (const OutputError&) {
        // The pictures cannot be written: the stop says why.
    }
    // stoppedAt_ stays 0 here, which is how banners tells a stop during shutdown from a stop at a
    // command.
    if (!inStep_) return;  // after the last command, as the host shuts down
    stoppedAt_ = step_.line;
    try {
        finishStep("stopped", stopReason_);
    } catch (const OutputError& error) {
        stepsProblem_ = error.what();
    }
}

void Report::ruleBroken(std::string_view rule) {
    // Noted before finishStep, which can throw: outcome and banners take a brokenAt_ other than 0
    // as the sign that a rule broke.
    brokenAt_ = step_.line;
    brokenRule_ = rule;
    finishStep("broke", rule);
}

void Report::checkFailed(std::string check, std::string why, std::vector<Chart> charts) {
    // A name that is not empty marks the run as the replay of a failed check. outcome looks at it
    // only after an interruption and a broken rule, and only for exit status 0 or 1.
    failedCheck_ = std::move(check);
    checkFailure_ = std::move(why);
    charts_ = std::move(charts);
}

void Report::pluginLoaded(std::string_view name, std::string_view version) {
    const std::string plugin = std::string(name) + " " + std::string(version);
    if (plugins_.find(plugin) != std::string::npos) return;
    if (!plugins_.empty()) plugins_ += ", ";
    plugins_ += plugin;
}

// A step that changes nothing the page shows: a frame that looks as the
// frame before it, or, between such frames, a change of the game or an
// expect that held.
bool Report::foldable(std::string_view verdict, std::string_view message) const {
    // A failure, a stop, a message, a change to show or a named frame always gets an entry of its
    // own.
    if ((!verdict.empty() && verdict != "held") || !message.empty() || !step_.changes.empty() ||
        !step_.frameName.empty()) {
        return false;
    }
    // lastLook_ is still the look of the frame before, as finishStep updates it only after asking.
    // Two frames whose pictures were left out compare equal even if they drew different things,
    // since a look holds no more than its kind and a picture's line.
    if (step_.op == Op::Frame) return step_.drew && anyFrame_ && step_.look == lastLook_;
    return !fold_.empty() && (verdict == "held" || !changedPart(step_.op).empty());
}

void Report::finishStep(std::string_view verdict, std::string_view message) {
    // Cleared first, so that the step counts as closed even if append throws, and trace lines from
    // here on go to closing_.
    inStep_ = false;
    const bool folds = foldable(verdict, message);
    if (step_.drew) {
        lastLook_ = step_.look;
        anyFrame_ = true;
    }
    if (folds) {
        // Only the fold's first step may stand alone.
        fold_.add(step_.line, step_.command, step_.op, step_.look, step_.shown,
                  fold_.empty() ? step_.markup(verdict, message) : std::string());
        glance(fold_.firstLine(), verdict, message);
        return;
    }
    // The waiting fold goes out before the step that ends it, which keeps the entries in the order
    // of the run.
    if (!fold_.empty()) append(fold_.take());
    append(step_.markup(verdict, message));
    glance(step_.line, verdict, message);
}

void Report::append(const std::string& markup) {
    // After one failed write each later call throws the same problem again without trying, so the
    // scratch file never goes on past a gap.
    if (!stepsProblem_.empty()) throw OutputError(stepsProblem_);
    try {
        // Made with the first entry, so a run that finishes no step has no scratch file and write
        // passes a null pointer for it.
        if (!steps_) steps_.emplace(folder_.scratchFor("index.html"));
        steps_->append(markup);
    } catch (const FolderError& error) {
        stepsProblem_ = cannotWrite(folder_.pathOf("index.html"), error.what());
        throw OutputError(stepsProblem_);
    } catch (const OutputError& error) {
        stepsProblem_ = error.what();
        throw;
    }
}

//-----------------------------------------------------------------------------
// Frames
//-----------------------------------------------------------------------------

void Report::frameDrawn(const sim::Drawing& drawing) {
    // Compared before the push below, after which back() would be this very drawing.
    const bool newLook =
        recentFrames_.empty() || recentFrames_.back().drawing.bytes() != drawing.bytes();
    recentFrames_.push_back({step_.line, drawing});
    // At most three drawings are held, however long the run. Empty canvases take a place too, so
    // lastFrames can show fewer pictures than it was asked for.
    if (recentFrames_.size() > lastFramesShown) recentFrames_.pop_front();
    step_.drew = true;
    // An empty canvas leaves early: it gets no picture, no number among the pictured frames and no
    // place in the strip.
    if (!drawing.hasPixels()) {
        step_.look = {Look::Kind::EmptyCanvas};
        step_.picture = "<p>no picture: the canvas is empty</p>\n";
        return;
    }
    step_.drawn = readShown(drawing);
    const Shown& shown = step_.drawn;
    step_.shown = shown.values();

    // Whether the strip shows it, which keeps its picture whatever the limit.
    Candidate candidate;
    // Numbered from 0 and counted before the limit is applied, so a frame whose picture is left
    // out still uses up a number.
    candidate.frame = picturedFrames_++;
    candidate.first = candidate.frame == 0;
    candidate.even = strip_.wantsEven(candidate.frame, newLook);
    const std::string& score = step_.shown.score;
    // A change needs a score on both sides. The first score seen is no change, and a frame without
    // one leaves lastScore_ alone: with scores 0, none and 1 on three frames, the third is a
    // change from 0.
    candidate.scoreChanged = !score.empty() && !lastScore_.empty() && score != lastScore_;
    if (!score.empty()) lastScore_ = score;
    const bool hasName = !step_.frameName.empty();
    // A change of score keeps its picture when the strip keeps it, so that a
    // run of goals past the limit writes few pictures; a named frame always.
    if (candidate.scoreChanged || hasName) candidate.marked = strip_.nextMarked();

    // All the reasons to keep the picture must be settled by now, since past the limit show
    // decides at once whether to write it. The name counts by itself, for a named frame the strip
    // has no number for.
    const Pictures::Picture* picture =
        pictures_.show(drawing, step_.line, step_.line,
                       candidate.first || candidate.even || candidate.marked || hasName);
    // No candidate is left for glance, so the strip gets nothing from this frame.
    if (!picture) {
        step_.look = {Look::Kind::LeftOut};
        step_.picture = "<p class=\"quiet\">picture left out: past " + grouped(Pictures::limit) +
                        " pictures the page keeps only those a " + "reader must see</p>\n";
        return;
    }
    // The second line is the card's anchor and only provisional: the step may still be folded, and
    // glance then puts the fold's line there.
    candidate.card = {step_.line,
                      step_.line,
                      *picture,
                      shown.canvas,
                      shown.topBand(),
                      shown.boostBox(),
                      step_.shown,
                      step_.frameName,
                      candidate.scoreChanged ? "the score changes"
                      : candidate.first      ? "the first picture"
                                             : ""};
    candidate_ = std::move(candidate);
    step_.look = {Look::Kind::Picture, picture->line};
    const std::string named =
        step_.frameName.empty() ? "" : ", also written to " + escapeHtml(step_.frameName);
    if (picture->line == step_.line) {
        step_.picture = Pictures::figure(*picture, named);
    } else {
        step_.picture = "<p>the same picture as <a href=\"#line-" +
                        std::to_string(picture->shownAt) + "\">line " +
                        std::to_string(picture->line) + "</a>" + named + "</p>\n";
    }
}

std::string Report::lastFrames(std::size_t count, std::string_view what, std::int64_t shownAt) {
    std::string figures;
    // Never reaches below the first frame: with 2 frames held and 3 asked for it starts at 0, with
    // 3 held and 1 asked for at 2.
    const std::size_t from = recentFrames_.size() - std::min(count, recentFrames_.size());
    for (std::size_t i = from; i < recentFrames_.size(); ++i) {
        const RecentFrame& frame = recentFrames_[i];
        if (!frame.drawing.hasPixels()) continue;
        // show returns null only when its last argument is false, so the result can be used
        // directly. A picture left out earlier is written now, with shownAt as the entry that
        // shows it.
        figures += Pictures::smallFigure(*pictures_.show(frame.drawing, frame.line, shownAt, true));
    }
    if (figures.empty()) return {};
    return "<div class=\"last-frames\"><span class=\"kind\">" + std::string(what) + ":</span>\n" +
           figures + "</div>\n";
}

// The card keeps two lines apart: the frame's own and the entry it leads to. What the frame showed
// is read again from its drawing, because a RecentFrame holds nothing else of it.
std::optional<Strip::Card> Report::cardOf(const RecentFrame& frame, std::int64_t anchor,
                                          std::string why) {
    if (!frame.drawing.hasPixels()) return std::nullopt;
    const Shown shown = readShown(frame.drawing);
    const Pictures::Picture* picture = pictures_.show(frame.drawing, frame.line, anchor, true);
    return Strip::Card{frame.line,       anchor,         *picture, shown.canvas,  shown.topBand(),
                       shown.boostBox(), shown.values(), {},       std::move(why)};
}

//-----------------------------------------------------------------------------
// At a glance
//-----------------------------------------------------------------------------

void Report::glance(std::int64_t anchor, std::string_view verdict, std::string_view message) {
    // Runs once the step's entry is settled, as only then is its anchor known. A step whose markup
    // could not be appended never gets here.
    Timeline::Moment moment;
    moment.line = step_.line;
    moment.anchor = anchor;
    moment.op = step_.op;
    moment.command = step_.command;
    if (candidate_) {
        Candidate& candidate = *candidate_;
        candidate.card.anchor = anchor;
        // One frame can fill several places, such as the first and an even one, so the card is
        // passed on each time rather than moved.
        if (candidate.first) strip_.keepFirst(candidate.card);
        if (candidate.even) strip_.keepEven(candidate.frame, candidate.card);
        if (candidate.marked) strip_.keepMarked(*candidate.marked, candidate.card);
        moment.scoreChanged = candidate.scoreChanged;
    }
    // Without this the next step, which may draw nothing, would hand the same card to the strip
    // again.
    candidate_.reset();
    if (step_.op == Op::Frame && step_.drew) {
        // Kept for write, which anchors the last picture here. It is the fold's line if the frame
        // was folded.
        lastFrameAnchor_ = anchor;
        // Points into step_, which the next stepStarted overwrites.
        moment.shown = &step_.shown;
    }
    if (verdict == "failed" || verdict == "broke") moment.failure = message;
    if (verdict == "stopped") moment.stop = message;
    timeline_.add(moment);
}

//-----------------------------------------------------------------------------
// The page
//-----------------------------------------------------------------------------

namespace {

// The class names must match those in the markup. outcome-ok, outcome-failed and outcome-stopped
// are put together in summary from the second value of outcome, so a new value there needs a rule
// here; outcome-running is written by writeUnfinished alone.
constexpr std::string_view style = R"(
body { font: 15px/1.45 system-ui, sans-serif; margin: 0 auto; max-width: 1260px; padding: 1em;
       color: #1d1f23; background: #fafafa; }
code, pre { font: 13px/1.4 ui-monospace, monospace; white-space: pre-wrap;
            overflow-wrap: anywhere; }
h1 { font-size: 1.4em; margin: 0 0 .5em; overflow-wrap: anywhere; }
h2 { font-size: 1.1em; margin: .8em 0 .3em; }
table.summary { border-collapse: collapse; margin-bottom: 1em; }
table.summary th { text-align: left; font-weight: normal; color: #5b606b; padding: 0 1em 0 0;
                   vertical-align: top; white-space: nowrap; }
.outcome-ok { color: #17692c; font-weight: bold; }
.outcome-failed, .outcome-stopped { color: #b3161b; font-weight: bold; }
.outcome-running { color: #8a5a00; font-weight: bold; }
.banner { border: 2px solid #b3161b; background: #fdecec; padding: .5em .8em; }
.preface { border: 1px solid #d9dbe0; background: #fff; padding: .5em .8em; }
svg.timeline, figure.chart svg { display: block; width: 100%; height: auto; background: #fff;
                                 border: 1px solid #d9dbe0; }
svg.timeline { margin: .6em 0; }
svg text { font: 11px system-ui, sans-serif; fill: #5b606b; }
svg .clock, svg .measure { fill: none; stroke-width: 1.5; }
svg .clock { stroke: #1d1f23; }
svg .axis { stroke: #b9bcc4; }
svg .goal { stroke: #1f5fbf; stroke-width: 3; }
svg .event { stroke: #8a5a00; stroke-width: 2; }
svg .load { fill: #17692c; }
svg .unload { fill: #8a8f99; }
svg .failure { stroke: #b3161b; stroke-width: 2; }
svg .stop { stroke: #b3161b; stroke-width: 4; }
svg .limit { stroke: #b3161b; stroke-dasharray: 6 4; }
svg .stretch { fill: #eef1f6; }
nav.strip { display: flex; flex-wrap: wrap; gap: .6em; margin: 0 0 1em; }
a.card { display: flex; flex-direction: column; gap: 3px; width: 240px; color: #5b606b;
         font-size: .8em; line-height: 1.3; text-decoration: none; }
.crop { display: block; overflow: hidden; flex: none; border: 1px solid #d9dbe0; }
.crop img { display: block; max-width: none; border: 0; }
.row { display: flex; gap: 3px; align-items: flex-start; }
.caption b { color: #1d1f23; }
.why { color: #1f5fbf; }
a.small { display: inline-flex; flex-direction: column; align-items: center; color: #5b606b;
          font-size: .8em; text-decoration: none; }
a.small img { max-width: 160px; height: auto; }
ol.steps { list-style: none; padding: 0; }
li.step, li.fold, section.closing { background: #fff; border: 1px solid #d9dbe0;
                                    border-radius: 4px; margin: 0 0 .3em; padding: .2em .8em; }
li.fold { background: #f3f4f6; }
li.failed, li.stopped { border: 2px solid #b3161b; background: #fdecec; }
.command { margin: 0; }
.command code { display: inline-block; max-width: calc(100% - 4em); max-height: 6em; overflow: auto;
                vertical-align: top; }
.line { display: inline-block; min-width: 3em; color: #5b606b; margin-right: .5em; }
.verdict { margin-left: 1em; font-weight: bold; }
.message { margin: .2em 0 .2em 3em; font-weight: bold; color: #b3161b; overflow-wrap: anywhere; }
.held { color: #17692c; }
.failed, .stopped { color: #b3161b; }
ul.changes { margin: .2em 0; padding-left: 1.4em; }
ul.drawn { margin: 0; padding-left: 1.2em; }
.rgba { white-space: nowrap; color: #5b606b; }
.rgba i { display: inline-block; width: .8em; height: .8em; border: 1px solid #8a8f99;
          margin: 0 .25em 0 .15em; vertical-align: -1px; }
ol.folded { list-style: none; padding-left: 1em; margin: .2em 0; }
.kind { color: #5b606b; }
.quiet { color: #8a8f99; margin-left: 1em; }
.last-frames { display: flex; flex-wrap: wrap; gap: .4em; align-items: flex-start; margin: .4em 0; }
figure { margin: .4em 0; }
img { max-width: min(100%, 720px); height: auto; border: 1px solid #d9dbe0; }
figcaption { color: #5b606b; font-size: .9em; overflow-wrap: anywhere; }
details { margin: .2em 0; }
summary { color: #5b606b; cursor: pointer; }
)";

}  // namespace

// The outcome's words and its colour: "ok", "failed" or "stopped".
std::pair<std::string, std::string_view> Report::outcome(int status) const {
    // The first case that applies wins: an interruption hides a broken rule, and a broken rule
    // hides the exit status. The second value is a view of a literal, so it outlives the call.
    if (!interruption_.empty()) return {"interrupted by " + interruption_, "stopped"};
    if (brokenAt_ != 0) return {"a rule broke at line " + std::to_string(brokenAt_), "failed"};
    if (status == 0 || status == 1) {
        // With status 1 and two failed expects this reads "ran, 2 expects failed".
        const std::string ran =
            status == 0 ? "ran"
                        : "ran, " + counted(failedExpects_, "expect", "expects") + " failed";
        // A replay of a failed check never reads as a pass: the check's
        // failure comes first.
        if (!failedCheck_.empty()) {
            return {"the check " + failedCheck_ + " failed: " + checkFailure_ + "; its replay " +
                        (status == 0 ? "ran to its end" : ran),
                    "failed"};
        }
        return status == 0 ? std::pair{std::string("ran, every expect held"), "ok"}
                           : std::pair{ran, "failed"};
    }
    // From here on the status is neither 0 nor 1. A problem after the run decides the words only
    // if no stop was reported, since a stop means the run did not reach its end.
    if (stepCount_ == 0) return {"could not run", "stopped"};
    if (stopReason_.empty() && !afterRunProblem_.empty()) {
        return {"ran, its output incomplete", "stopped"};
    }
    return {"could not run to the end", "stopped"};
}

// What went wrong with the run as a whole, above its steps.
std::string Report::banners(std::size_t commandCount) const {
    std::string html;
    if (!refusal_.empty()) {
        html += "<p class=\"banner\">Nothing ran: " + escapeHtml(refusal_) + "</p>\n";
    }
    if (!afterRunProblem_.empty()) {
        html += "<p class=\"banner\">After the run: " + escapeHtml(afterRunProblem_) + "</p>\n";
    }
    const auto lineLink = [](std::int64_t line) {
        return "<a href=\"#line-" + std::to_string(line) + "\">line " + std::to_string(line) +
               "</a>";
    };
    // stepCount_ includes the step that stopped or broke: of 10 commands with the fourth stopping,
    // 6 did not run.
    const std::string notRun =
        counted(static_cast<std::int64_t>(commandCount - stepCount_), "command", "commands") +
        " after it did not run.</p>\n";
    // At most one of these three tells where the run ended, a broken rule before a stop. The two
    // banners above are independent of them and of each other.
    if (brokenAt_ != 0) {
        html += "<p class=\"banner\">A rule broke at " + lineLink(brokenAt_) + ": " +
                escapeHtml(brokenRule_) + ". The run stopped there, as the check did; " + notRun;
    } else if (stoppedAt_ != 0) {
        html +=
            "<p class=\"banner\">" +
            (interruption_.empty()
                 ? "The run stopped at " + lineLink(stoppedAt_) + ": " + escapeHtml(stopReason_)
                 : "The run was interrupted by " + interruption_ + " at " + lineLink(stoppedAt_)) +
            ". This page shows what ran; " + notRun;
    } else if (!stopReason_.empty()) {
        html +=
            "<p class=\"banner\">The run stopped after the last command, as the host shut "
            "down: " +
            escapeHtml(stopReason_) + ".</p>\n";
    }
    return html;
}

namespace {

// A count in a summary's cell: none rather than 0.
std::string amount(std::int64_t number) { return number == 0 ? "none" : grouped(number); }

}  // namespace

std::string Report::summary(int status, std::size_t commandCount) const {
    const auto [words, mark] = outcome(status);
    const auto written = static_cast<std::int64_t>(pictures_.written());
    // heading leaves its table and the header element open. The rows go on from there, and both
    // are closed further down.
    std::string html = heading() + "<tr><th>outcome</th><td class=\"outcome-" + std::string(mark) +
                       "\">" + escapeHtml(words) + " (exit status " + std::to_string(status) +
                       ")</td></tr>\n<tr><th>steps</th><td>" + amount(stepCount_);
    // Only a run that started fewer steps than it has commands says so, as in "4 of 10 commands".
    if (stepCount_ != commandCount) html += " of " + counted(commandCount, "command", "commands");
    html += "</td></tr>\n<tr><th>frames</th><td>" + amount(frameCount_) +
            "</td></tr>\n<tr><th>pictures</th><td>" + amount(written);
    if (written > 0) {
        html += written == 1 ? ", written once however many frames show it"
                             : ", each written once however many frames show it";
    }
    // Counts frames, not drawings: two frames with the same unwritten drawing count twice. A frame
    // stays counted even if a later failure has its picture written after all.
    if (pictures_.leftOut() > 0) {
        html += "; past " + grouped(Pictures::limit) +
                " the page keeps only the pictures a reader must see (of named frames, of the "
                "frame before a failed expect, of the last frames before a stop and of the run at "
                "a glance): " +
                counted(pictures_.leftOut(), "frame shown without its picture",
                        "frames shown without their pictures");
    }
    html += "</td></tr>\n<tr><th>host calls</th><td>" + amount(callCount_) +
            "</td></tr>\n</table>\n" + banners(commandCount);
    if (!charts_.empty()) {
        html += "<section class=\"measured\">\n<h2>What the check measured</h2>\n";
        for (const Chart& chart : charts_) html += chartMarkup(chart);
        html += "</section>\n";
    }
    return html + timeline_.svg() + strip_.html() + "</header>\n";
}

std::string Report::counts() const {
    return counted(stepCount_, "step", "steps") + ", " + counted(frameCount_, "frame", "frames") +
           ", " + counted(static_cast<std::int64_t>(pictures_.written()), "picture", "pictures") +
           ", " + counted(callCount_, "host call", "host calls");
}

std::string Report::oneLine(int status) const {
    // Takes its words from outcome, so it agrees with the page when given the same status. Call it
    // after write, which can still add a picture to the count.
    return outcome(status).first + " (exit status " + std::to_string(status) + "): " + counts() +
           "; the page: " + folder_.pathOf("index.html");
}

// The page's top: the scenario, what it replays, the plugins, up to the
// outcome.
std::string Report::heading() const {
    std::string html =
        "<header>\n<h1>Scenario <code>" + escapeHtml(scenarioName_) + "</code></h1>\n";
    if (!preface_.empty()) html += "<p class=\"preface\">" + escapeHtml(preface_) + "</p>\n";
    return html + "<table class=\"summary\">\n<tr><th>plugin</th><td>" +
           (plugins_.empty() ? "none loaded" : escapeHtml(plugins_)) + "</td></tr>\n";
}

std::string Report::writePage(const std::string& top, const ScratchFile* steps,
                              const std::string& bottom) const {
    // The style goes in as it is, while the scenario's name is escaped because it comes from
    // outside.
    const std::string head =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width\">\n<title>" +
        escapeHtml(scenarioName_) + ", a korvane-host report</title>\n<style>" +
        std::string(style) + "</style>\n</head>\n<body>\n" + top;
    const std::string tail = bottom + "</body>\n</html>\n";
    try {
        folder_.write("index.html", [&](const ByteWriter& out) {
            out(head.data(), head.size());
            // Copied from the scratch file straight to the output between head and tail. A null
            // pointer means a page without entries.
            if (steps) steps->copyTo(out);
            out(tail.data(), tail.size());
        });
    } catch (const OutputError& error) {
        // The error comes back as text, so callers test for an empty string and need no handler.
        return error.what();
    }
    return {};
}

std::string Report::writeUnfinished() const {
    // Closes the table and header that heading opened, as summary does. The plugins row lists
    // those loaded by the time of the call.
    return writePage(heading() +
                     "<tr><th>outcome</th><td class=\"outcome-running\">running: the run "
                     "has not finished</td></tr>\n</table>\n<p class=\"banner\">This "
                     "page is replaced when the run ends. If it still says this, the run "
                     "never ended: korvane-host itself was killed.</p>\n</header>\n");
}

std::string Report::write(int status, std::size_t commandCount) {
    try {
        // The last steps may still wait in the fold, as only a step that does not fit sends it
        // out.
        if (!fold_.empty()) append(fold_.take());
    } catch (const OutputError&) {
        // stepsProblem_ says why.
    }
    try {
        // A card for the stop already shows the last frame, so none is added then. An anchor of 0
        // means that no step with a drawn frame was finished, so there is no entry to link to.
        if (!strip_.hasStop() && !recentFrames_.empty() && lastFrameAnchor_ != 0) {
            if (auto card = cardOf(recentFrames_.back(), lastFrameAnchor_, "the last picture")) {
                strip_.keepLast(std::move(*card));
            }
        }
    } catch (const OutputError&) {
        // The strip shows what it has.
    }
    // With steps missing no page is written, and index.html stays as it was, such as the page from
    // writeUnfinished.
    if (!stepsProblem_.empty()) return stepsProblem_;
    // Ends the list that the page's top, put together below, opens around the steps.
    std::string bottom = "</ol>\n";
    if (!closing_.calls.empty()) {
        bottom += "<section class=\"closing\">\n<p class=\"command\">After the last command</p>\n" +
                  closing_.body() + "</section>\n";
    }
    // summary must come after the last card above, whose picture may be new and belongs in the
    // count and the strip.
    return writePage(summary(status, commandCount) + "<ol class=\"steps\">\n",
                     steps_ ? &*steps_ : nullptr, bottom);
}

}  // namespace host
