// The run's report page.
//
// Index:
//   - Steps: the host's account of each command, shown, folded or kept
//   - Frames: each step's picture, and those a failure needs
//   - The page: the summary, the strip, the style, the file

#include "Report.h"

#include "Failure.h"
#include "HtmlEscape.h"
#include "Trace.h"
#include "Wording.h"

namespace host {

Report::Report(std::string directory, std::string scenarioName, Painter& painter)
    : folder_(std::move(directory)),
      pictures_(folder_, painter),
      scenarioName_(std::move(scenarioName)) {}

//-----------------------------------------------------------------------------
// Steps
//-----------------------------------------------------------------------------

void Report::traceLine(std::string_view line) {
    if (!line.starts_with(sim::Trace::markerPrefix) && !line.starts_with(sim::Trace::notePrefix)) {
        ++callCount_;
    }
    (inStep_ ? step_ : closing_).read(line);
}

void Report::stepStarted(const host::Step& step) {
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
    step_.picture += lastFrames(1, "the frame before it", step_.line);
    finishStep("failed", failure);
}

void Report::stepStopped(std::string_view reason) {
    stopReason_ = reason;
    StepEntry& step = inStep_ ? step_ : closing_;
    try {
        step.picture += lastFrames(lastFramesShown, "the last frames before the stop", step.line);
    } catch (const OutputError&) {
        // The pictures cannot be written: the stop says why.
    }
    if (!inStep_) return;  // after the last command, as the host shuts down
    stoppedAt_ = step_.line;
    try {
        finishStep("stopped", stopReason_);
    } catch (const OutputError& error) {
        stepsProblem_ = error.what();
    }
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
    if ((!verdict.empty() && verdict != "held") || !message.empty() || !step_.changes.empty() ||
        !step_.frameName.empty()) {
        return false;
    }
    if (step_.op == Op::Frame) return step_.drew && anyFrame_ && step_.look == lastLook_;
    return !fold_.empty() && (verdict == "held" || !changedPart(step_.op).empty());
}

void Report::finishStep(std::string_view verdict, std::string_view message) {
    inStep_ = false;
    const bool folds = foldable(verdict, message);
    if (step_.drew) {
        lastLook_ = step_.look;
        anyFrame_ = true;
    }
    if (folds) {
        // Only the fold's first step may stand alone.
        fold_.add(step_.line, step_.command, step_.op, step_.look,
                  fold_.empty() ? step_.markup(verdict, message) : std::string());
        return;
    }
    if (!fold_.empty()) append(fold_.take());
    append(step_.markup(verdict, message));
}

void Report::append(const std::string& markup) {
    if (!stepsProblem_.empty()) throw OutputError(stepsProblem_);
    try {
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
    recentFrames_.push_back({step_.line, drawing});
    if (recentFrames_.size() > lastFramesShown) recentFrames_.pop_front();
    step_.drew = true;
    if (!drawing.hasPixels()) {
        step_.look = {Look::Kind::EmptyCanvas};
        step_.picture = "<p>no picture: the canvas is empty</p>\n";
        return;
    }
    const Pictures::Picture* picture =
        pictures_.show(drawing, step_.line, step_.line, !step_.frameName.empty());
    if (!picture) {
        step_.look = {Look::Kind::LeftOut};
        step_.picture = "<p class=\"quiet\">picture left out: past " + grouped(Pictures::limit) +
                        " pictures the page keeps only those a " + "reader must see</p>\n";
        return;
    }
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
    const std::size_t from = recentFrames_.size() - std::min(count, recentFrames_.size());
    for (std::size_t i = from; i < recentFrames_.size(); ++i) {
        const RecentFrame& frame = recentFrames_[i];
        if (!frame.drawing.hasPixels()) continue;
        figures += Pictures::smallFigure(*pictures_.show(frame.drawing, frame.line, shownAt, true));
    }
    if (figures.empty()) return {};
    return "<div class=\"last-frames\"><span class=\"kind\">" + std::string(what) + ":</span>\n" +
           figures + "</div>\n";
}

//-----------------------------------------------------------------------------
// The page
//-----------------------------------------------------------------------------

namespace {

constexpr std::string_view style = R"(
body { font: 15px/1.45 system-ui, sans-serif; margin: 0 auto; max-width: 1000px; padding: 1em;
       color: #1d1f23; background: #fafafa; }
code, pre { font: 13px/1.4 ui-monospace, monospace; white-space: pre-wrap;
            overflow-wrap: anywhere; }
h1 { font-size: 1.4em; margin: 0 0 .5em; overflow-wrap: anywhere; }
table.summary { border-collapse: collapse; margin-bottom: 1em; }
table.summary th { text-align: left; font-weight: normal; color: #5b606b; padding: 0 1em 0 0;
                   vertical-align: top; }
.outcome-ok { color: #17692c; font-weight: bold; }
.outcome-failed, .outcome-stopped { color: #b3161b; font-weight: bold; }
.outcome-running { color: #8a5a00; font-weight: bold; }
.banner { border: 2px solid #b3161b; background: #fdecec; padding: .5em .8em; }
.preface { border: 1px solid #d9dbe0; background: #fff; padding: .5em .8em; }
nav.strip { display: flex; flex-wrap: wrap; gap: .4em; max-height: 60vh; overflow: auto;
            margin: 0 0 1em; }
nav.strip a, a.small { display: inline-flex; flex-direction: column; align-items: center;
                       color: #5b606b; font-size: .8em; text-decoration: none; }
nav.strip img, a.small img { max-width: 160px; height: auto; }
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
    if (!interruption_.empty()) return {"interrupted by " + interruption_, "stopped"};
    if (status == 0) return {"ran, every expect held", "ok"};
    if (status == 1) {
        return {"ran, " + counted(failedExpects_, "expect", "expects") + " failed", "failed"};
    }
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
    if (stoppedAt_ != 0) {
        const std::size_t notRun = commandCount - stepCount_;
        const std::string line = "<a href=\"#line-" + std::to_string(stoppedAt_) + "\">line " +
                                 std::to_string(stoppedAt_) + "</a>";
        html += "<p class=\"banner\">" +
                (interruption_.empty()
                     ? "The run stopped at " + line + ": " + escapeHtml(stopReason_)
                     : "The run was interrupted by " + interruption_ + " at " + line) +
                ". This page shows what ran; " + counted(notRun, "command", "commands") +
                " after it did not run.</p>\n";
    } else if (!stopReason_.empty()) {
        html +=
            "<p class=\"banner\">The run stopped after the last command, as the host shut "
            "down: " +
            escapeHtml(stopReason_) + ".</p>\n";
    }
    return html;
}

std::string Report::summary(int status, std::size_t commandCount) const {
    const auto [words, mark] = outcome(status);
    std::string html = heading() + "<tr><th>outcome</th><td class=\"outcome-" + std::string(mark) +
                       "\">" + words + " (exit status " + std::to_string(status) +
                       ")</td></tr>\n<tr><th>steps</th><td>" + grouped(stepCount_);
    if (stepCount_ != commandCount) html += " of " + grouped(commandCount) + " commands";
    html += "</td></tr>\n<tr><th>frames</th><td>" + grouped(frameCount_) +
            "</td></tr>\n<tr><th>pictures</th><td>" +
            grouped(static_cast<std::int64_t>(pictures_.written())) +
            ", each written once however many frames show it";
    if (pictures_.leftOut() > 0) {
        html += "; past " + grouped(Pictures::limit) +
                " the page keeps only the pictures of named frames, of the frame before a "
                "failed expect and of the last frames before a stop: " +
                counted(pictures_.leftOut(), "frame", "frames") + " shown without theirs";
    }
    html +=
        "</td></tr>\n<tr><th>host calls</th><td>" + grouped(callCount_) + "</td></tr>\n</table>\n";
    if (!pictures_.strip().empty()) {
        html += "<nav class=\"strip\" aria-label=\"the distinct frames\">\n" + pictures_.strip() +
                "</nav>\n";
    }
    return html + banners(commandCount) + "</header>\n";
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
    const std::string head =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width\">\n<title>" +
        escapeHtml(scenarioName_) + ", a korvane-host report</title>\n<style>" +
        std::string(style) + "</style>\n</head>\n<body>\n" + top;
    const std::string tail = bottom + "</body>\n</html>\n";
    try {
        folder_.write("index.html", [&](const ByteWriter& out) {
            out(head.data(), head.size());
            if (steps) steps->copyTo(out);
            out(tail.data(), tail.size());
        });
    } catch (const OutputError& error) {
        return error.what();
    }
    return {};
}

std::string Report::writeUnfinished() const {
    return writePage(heading() +
                     "<tr><th>outcome</th><td class=\"outcome-running\">running: the run "
                     "has not finished</td></tr>\n</table>\n<p class=\"banner\">This "
                     "page is replaced when the run ends. If it still says this, the run "
                     "never ended: korvane-host itself was killed.</p>\n</header>\n");
}

std::string Report::write(int status, std::size_t commandCount) {
    try {
        if (!fold_.empty()) append(fold_.take());
    } catch (const OutputError&) {
        // stepsProblem_ says why.
    }
    if (!stepsProblem_.empty()) return stepsProblem_;
    std::string bottom = "</ol>\n";
    if (!closing_.calls.empty()) {
        bottom += "<section class=\"closing\">\n<p class=\"command\">After the last command</p>\n" +
                  closing_.body() + "</section>\n";
    }
    return writePage(summary(status, commandCount) + "<ol class=\"steps\">\n",
                     steps_ ? &*steps_ : nullptr, bottom);
}

}  // namespace host
