// The run's report page.
//
// Index:
//   - Reading the trace: each line filed under its step, changes picked out
//   - Steps: the host's account of each command
//   - The page: header, entries, style, the file

#include "Report.h"

#include "HtmlEscape.h"
#include "World.h"

namespace host {

namespace {

//-----------------------------------------------------------------------------
// Reading the trace
//-----------------------------------------------------------------------------

// The JSON string literal that starts text, quotes included, as the trace
// wrote it.
std::string_view leadingString(std::string_view text) {
    if (text.empty() || text[0] != '"') return {};
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            return text.substr(0, i + 1);
        }
    }
    return text;
}

// The calls that change what the plugin has installed or what the console
// holds, and what the page calls each.
struct ChangingCall {
    std::string_view method;
    std::string_view kind;
};

constexpr ChangingCall changingCalls[] = {
    {"GameWrapper::HookEvent", "hooks installed"},
    {"GameWrapper::UnhookEvent", "hooks removed"},
    {"GameWrapper::RegisterDrawable", "drawable registered"},
    {"GameWrapper::UnregisterDrawables", "drawables removed"},
    {"CVarManagerWrapper::registerCvar", "console variable registered"},
    {"CVarWrapper::setValue", "console variable set"},
    {"CVarManagerWrapper::log", "log"},
};

// What the page shows of a changing call's arguments.
std::string changeDetails(std::string_view method, std::string_view arguments) {
    const std::string_view first = leadingString(arguments);
    if (method != "CVarWrapper::setValue") return escapeHtml(first);
    const std::string_view value = arguments.substr(std::min(arguments.size(), first.size() + 1));
    std::string details = escapeHtml(first) + " = " + escapeHtml(value);
    static const std::string hud = [] {
        std::string text;
        sim::appendJson(text, sim::hudVariable);
        return text;
    }();
    if (first == hud) {
        details +=
            sim::leadingInt(value) != 0 ? " (the game's HUD hidden)" : " (the game's HUD shown)";
    }
    return details;
}

}  // namespace

Report::Report(std::string directory, std::string scenarioName)
    : folder_(std::move(directory)), scenarioName_(std::move(scenarioName)) {}

void Report::traceLine(std::string_view line) {
    Entry& step = inStep_ ? step_ : closing_;
    // The marker: the entry shows its command.
    if (line.starts_with(sim::Trace::markerPrefix)) return;
    appendEscaped(step.calls, line);
    step.calls += '\n';
    auto addChange = [&step](std::string_view kind, std::string details) {
        if (step.changes.empty() || step.changes.back().kind != kind) {
            step.changes.push_back({kind, {}, 0});
        }
        Change& change = step.changes.back();
        if (!details.empty()) {
            if (!change.details.empty()) change.details += ", ";
            change.details += details;
        }
        ++change.count;
    };
    if (line.starts_with(sim::Trace::notePrefix)) {
        addChange("host", escapeHtml(line.substr(sim::Trace::notePrefix.size())));
        return;
    }
    ++step.callCount;
    ++callCount_;
    const std::string_view method = line.substr(0, line.find(' '));
    const std::string_view arguments = line.substr(std::min(line.size(), method.size() + 1));
    if (method == "CanvasWrapper::FillBox") ++step.boxes;
    if (method == "CanvasWrapper::DrawString") ++step.texts;
    for (const ChangingCall& call : changingCalls) {
        if (method == call.method) addChange(call.kind, changeDetails(method, arguments));
    }
}

//-----------------------------------------------------------------------------
// Steps
//-----------------------------------------------------------------------------

void Report::stepStarted(const host::Step& step) {
    step_ = Entry{};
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
    const bool expect = step_.op == Op::ExpectCvar || step_.op == Op::ExpectHooks ||
                        step_.op == Op::ExpectDrawables;
    if (!failure.empty()) {
        ++failedExpects_;
        finishStep("failed", std::string(failure));
    } else {
        finishStep(expect ? "held" : "", {});
    }
}

void Report::stepStopped(std::string_view reason) {
    stopReason_ = reason;
    if (!inStep_) return;  // after the last command, as the host shuts down
    stoppedAt_ = step_.line;
    finishStep("stopped", stopReason_);
}

void Report::pluginLoaded(std::string_view name, std::string_view version) {
    const std::string plugin = std::string(name) + " " + std::string(version);
    if (plugins_.find(plugin) != std::string::npos) return;
    if (!plugins_.empty()) plugins_ += ", ";
    plugins_ += plugin;
}

void Report::addPicture(int width, int height, std::string_view png) {
    if (png.empty()) {
        step_.picture = "<p>no picture: the canvas is empty</p>\n";
        return;
    }
    // Named after the line, never after the scenario's frame name: no name
    // in the report's folder comes from the scenario.
    const std::string name = "line-" + std::to_string(step_.line) + ".png";
    folder_.write("frames/" + name, [&](const ByteWriter& out) { out(png.data(), png.size()); });
    const std::string size = std::to_string(width) + "×" + std::to_string(height);
    step_.picture = "<figure><a href=\"frames/" + name + "\"><img src=\"frames/" + name +
                    "\" width=\"" + std::to_string(width) + "\" height=\"" +
                    std::to_string(height) + "\" alt=\"the frame at line " +
                    std::to_string(step_.line) + "\"></a>\n<figcaption>" + size;
    if (!step_.frameName.empty())
        step_.picture += ", also written to " + escapeHtml(step_.frameName);
    step_.picture += "</figcaption></figure>\n";
}

void Report::scenarioRefused(const std::string& message) { refusal_ = message; }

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
table.summary th { text-align: left; font-weight: normal; color: #5b606b; padding: 0 1em 0 0; }
.outcome-ok { color: #17692c; font-weight: bold; }
.outcome-failed, .outcome-stopped { color: #b3161b; font-weight: bold; }
.outcome-running { color: #8a5a00; font-weight: bold; }
.banner { border: 2px solid #b3161b; background: #fdecec; padding: .5em .8em; }
ol.steps { list-style: none; padding: 0; }
li.step, section.closing { background: #fff; border: 1px solid #d9dbe0; border-radius: 4px;
                           margin: 0 0 .3em; padding: .2em .8em; }
li.failed, li.stopped { border: 2px solid #b3161b; background: #fdecec; }
.command { margin: 0; }
.command code { display: inline-block; max-width: calc(100% - 4em); max-height: 6em; overflow: auto;
                vertical-align: top; }
.line { display: inline-block; min-width: 3em; color: #5b606b; }
.verdict { margin-left: 1em; font-weight: bold; }
.message { margin: .2em 0 .2em 3em; font-weight: bold; color: #b3161b; overflow-wrap: anywhere; }
.held { color: #17692c; }
.failed, .stopped { color: #b3161b; }
ul.changes { margin: .2em 0; padding-left: 1.4em; }
.kind { color: #5b606b; }
.quiet { color: #8a8f99; margin-left: 1em; }
figure { margin: .4em 0; }
img { max-width: min(100%, 720px); height: auto; border: 1px solid #d9dbe0; }
figcaption { color: #5b606b; font-size: .9em; overflow-wrap: anywhere; }
details { margin: .2em 0; }
summary { color: #5b606b; cursor: pointer; }
)";

}  // namespace

// What every entry shows below its command: the changes, the picture, the
// host calls folded away.
std::string Report::entryBody(const Entry& step) {
    std::string html;
    std::vector<Change> changes = step.changes;
    if (step.op == Op::Frame) {
        changes.push_back({"drawn",
                           step.boxes + step.texts == 0
                               ? "nothing over the game's own view"
                               : std::to_string(step.boxes) + " boxes and " +
                                     std::to_string(step.texts) + " texts",
                           1});
    }
    if (!changes.empty()) {
        html += "<ul class=\"changes\">\n";
        for (const Change& change : changes) {
            html += "<li><span class=\"kind\">" + std::string(change.kind);
            if (change.count > 1) html += " (" + std::to_string(change.count) + ")";
            html += change.details.empty() ? "</span>" : ":</span> " + change.details;
            html += "</li>\n";
        }
        html += "</ul>\n";
    }
    html += step.picture;
    if (!step.calls.empty()) {
        html += "<details><summary>" + std::to_string(step.callCount) +
                " host calls</summary><pre>" + step.calls + "</pre></details>\n";
    }
    return html;
}

void Report::finishStep(std::string_view verdict, const std::string& message) {
    inStep_ = false;
    const std::string line = std::to_string(step_.line);
    const std::string mark(verdict == "held" ? "" : verdict);
    entries_ += "<li class=\"step" + (mark.empty() ? "" : " " + mark) + "\" id=\"line-" + line +
                "\">\n<p class=\"command\"><span class=\"line\">" + line + "</span><code>" +
                escapeHtml(step_.command) + "</code>";
    if (!verdict.empty()) {
        entries_ += " <span class=\"verdict " + std::string(verdict) + "\">" +
                    std::string(verdict == "stopped" ? "the run stopped here" : verdict) +
                    "</span>";
    }
    if (step_.calls.empty()) entries_ += " <span class=\"quiet\">no host calls</span>";
    entries_ += "</p>\n";
    if (!message.empty()) entries_ += "<p class=\"message\">" + escapeHtml(message) + "</p>\n";
    entries_ += entryBody(step_) + "</li>\n";
}

// The outcome's words and its colour: "ok", "failed" or "stopped".
std::pair<std::string, std::string_view> Report::outcome(int status) const {
    if (!interruption_.empty()) return {"interrupted by " + interruption_, "stopped"};
    if (status == 0) return {"ran, every expect held", "ok"};
    if (status == 1) {
        return {"ran, " + std::to_string(failedExpects_) +
                    (failedExpects_ == 1 ? " expect failed" : " expects failed"),
                "failed"};
    }
    if (stepCount_ == 0) return {"could not run", "stopped"};
    if (stopReason_.empty() && !outputProblem_.empty())
        return {"ran, its output incomplete", "stopped"};
    return {"could not run to the end", "stopped"};
}

// What went wrong with the run as a whole, above its steps.
std::string Report::banners(std::size_t commandCount) const {
    std::string html;
    if (!refusal_.empty()) {
        html += "<p class=\"banner\">Nothing ran: " + escapeHtml(refusal_) + "</p>\n";
    }
    if (!outputProblem_.empty()) {
        html += "<p class=\"banner\">After the run: " + escapeHtml(outputProblem_) + "</p>\n";
    }
    if (stoppedAt_ != 0) {
        const std::size_t notRun = commandCount - stepCount_;
        const std::string line = "<a href=\"#line-" + std::to_string(stoppedAt_) + "\">line " +
                                 std::to_string(stoppedAt_) + "</a>";
        html += "<p class=\"banner\">" +
                (interruption_.empty()
                     ? "The run stopped at " + line + ": " + escapeHtml(stopReason_)
                     : "The run was interrupted by " + interruption_ + " at " + line) +
                ". This page shows what ran; " + std::to_string(notRun) +
                (notRun == 1 ? " command" : " commands") + " after it did not run.</p>\n";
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
                       ")</td></tr>\n<tr><th>steps</th><td>" + std::to_string(stepCount_);
    if (stepCount_ != commandCount) html += " of " + std::to_string(commandCount) + " commands";
    html += "</td></tr>\n<tr><th>frames</th><td>" + std::to_string(frameCount_) +
            "</td></tr>\n<tr><th>host calls</th><td>" + std::to_string(callCount_) +
            "</td></tr>\n</table>\n";
    return html + banners(commandCount) + "</header>\n";
}

// The page's top: the scenario and the plugins, up to the outcome.
std::string Report::heading() const {
    return "<header>\n<h1>Scenario <code>" + escapeHtml(scenarioName_) +
           "</code></h1>\n<table class=\"summary\">\n<tr><th>plugin</th><td>" +
           (plugins_.empty() ? "none loaded" : escapeHtml(plugins_)) + "</td></tr>\n";
}

std::string Report::page(const std::string& body) const {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width\">\n<title>" +
           escapeHtml(scenarioName_) + ", a korvane-host report</title>\n<style>" +
           std::string(style) + "</style>\n</head>\n<body>\n" + body + "</body>\n</html>\n";
}

std::string Report::writePage(const std::string& html) const {
    try {
        folder_.write("index.html", [&](const ByteWriter& out) { out(html.data(), html.size()); });
    } catch (const OutputError& error) {
        return error.what();
    }
    return {};
}

std::string Report::writeUnfinished() const {
    return writePage(page(heading() +
                          "<tr><th>outcome</th><td class=\"outcome-running\">running: the run "
                          "has not finished</td></tr>\n</table>\n<p class=\"banner\">This "
                          "page is replaced when the run ends. If it still says this, the run "
                          "never ended: korvane-host itself was killed.</p>\n</header>\n"));
}

std::string Report::write(int status, std::size_t commandCount) const {
    std::string body =
        summary(status, commandCount) + "<ol class=\"steps\">\n" + entries_ + "</ol>\n";
    if (!closing_.calls.empty()) {
        body += "<section class=\"closing\">\n<p class=\"command\">After the last command</p>\n" +
                entryBody(closing_) + "</section>\n";
    }
    return writePage(page(body));
}

}  // namespace host
