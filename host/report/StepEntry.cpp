/*
 * Builds a step's entry on the page from its trace lines. read is called once for each line, in
 * trace order, and gathers escaped call text, counts and changes; markup then wraps the command
 * and verdict around body, which lays out the changes, picture and calls. Text is escaped as it is
 * filed, so body inserts the stored details, calls and picture as they are, and anything put there
 * must already be markup.
 */
#include "StepEntry.h"

#include <algorithm>

#include "HtmlEscape.h"
#include "Wording.h"
#include "World.h"

namespace host {

namespace {

// The JSON string literal that starts text, quotes included, as the trace
// wrote it.
std::string_view leadingString(std::string_view text) {
    if (text.empty() || text[0] != '"') return {};
    for (std::size_t i = 1; i < text.size(); ++i) {
        // Skips the character after a backslash, so an escaped quote doesn't end the literal. A
        // literal that never closes yields the whole text.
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

// Names are matched whole against the first word of a trace line. Calls not listed still count and
// show among the calls, but make no change entry.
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
    // Steps over the name and the one character after it. The min matters because substr throws
    // when its start lies past the end, as it would when nothing follows the name.
    const std::string_view value = arguments.substr(std::min(arguments.size(), first.size() + 1));
    std::string details = escapeHtml(first) + " = " + escapeHtml(value);
    static const std::string hud = [] {
        std::string text;
        sim::appendJson(text, sim::hudVariable);
        return text;
    }();
    // first still has its quotes and escapes, so it is compared with the variable's name in JSON
    // form, built once.
    if (first == hud) {
        details +=
            sim::leadingInt(value) != 0 ? " (the game's HUD hidden)" : " (the game's HUD shown)";
    }
    return details;
}

}  // namespace

void StepEntry::read(std::string_view traceLine) {
    if (traceLine.starts_with(sim::Trace::markerPrefix)) return;
    appendEscaped(calls, traceLine);
    calls += '\n';
    auto addChange = [this](std::string_view kind, std::string details) {
        // Only neighbouring changes of one kind merge, which keeps the order of events: two hooks,
        // a log and another hook give "hooks installed" with count 2, "log", then "hooks
        // installed" with count 1.
        if (changes.empty() || changes.back().kind != kind) changes.push_back({kind, {}, 0});
        Change& change = changes.back();
        // A change without details still counts, but adds no stray comma.
        if (!details.empty()) {
            if (!change.details.empty()) change.details += ", ";
            change.details += details;
        }
        ++change.count;
    };
    // A note is already in calls by now, yet returns before callCount goes up, so a step with
    // notes alone still says it made no host calls.
    if (traceLine.starts_with(sim::Trace::notePrefix)) {
        addChange("host", escapeHtml(traceLine.substr(sim::Trace::notePrefix.size())));
        return;
    }
    ++callCount;
    // With no space in the line, find gives npos and the whole line is the method; the arguments
    // then come out empty.
    const std::string_view method = traceLine.substr(0, traceLine.find(' '));
    const std::string_view arguments =
        traceLine.substr(std::min(traceLine.size(), method.size() + 1));
    if (method == "CanvasWrapper::FillBox") ++boxes;
    if (method == "CanvasWrapper::DrawString") ++texts;
    for (const ChangingCall& call : changingCalls) {
        if (method == call.method) addChange(call.kind, changeDetails(method, arguments));
    }
}

namespace {

// How an entry marks its verdict: its class and its words.
struct Marking {
    std::string_view verdict;
    std::string_view mark;
    std::string_view words;
};

constexpr Marking markings[] = {
    {"held", "", "held"},
    {"failed", "failed", "failed"},
    {"broke", "failed", "a rule broke here"},
    {"stopped", "stopped", "the run stopped here"},
};

}  // namespace

std::string StepEntry::markup(std::string_view verdict, std::string_view message) const {
    const std::string at = std::to_string(line);
    const auto marking = std::find_if(std::begin(markings), std::end(markings),
                                      [&](const Marking& m) { return m.verdict == verdict; });
    // An empty or unlisted verdict matches no row, so the entry gets neither an extra class nor
    // verdict words.
    const bool marked = marking != std::end(markings);
    const std::string mark(marked ? marking->mark : "");
    // The id is the plain number, without digit grouping, because the strip's cards link to it in
    // the same form.
    std::string html = "<li class=\"step" + (mark.empty() ? "" : " " + mark) + "\" id=\"line-" +
                       at + "\">\n<p class=\"command\"><span class=\"line\">" + at +
                       "</span><code>" + escapeHtml(command) + "</code>";
    if (marked) {
        // "held" has an empty mark, so the list item stays plain, but its words still need a class
        // of their own.
        html += " <span class=\"verdict " + std::string(marking->mark.empty() ? "held" : mark) +
                "\">" + std::string(marking->words) + "</span>";
    }
    if (callCount == 0) html += " <span class=\"quiet\">no host calls</span>";
    html += "</p>\n";
    if (!message.empty()) html += "<p class=\"message\">" + escapeHtml(message) + "</p>\n";
    return html + body() + "</li>\n";
}

std::string StepEntry::body() const {
    std::string html;
    // Works on a copy, so the "drawn" item can be added last without changing the entry, and
    // calling body again doesn't add it twice.
    std::vector<Change> shown = changes;
    if (op == Op::Frame) {
        const std::string list = drawnMarkup(drawn);
        shown.push_back({"drawn",
                         boxes + texts == 0 ? "nothing over the game's own view"
                                            : counted(boxes, "box", "boxes") + " and " +
                                                  counted(texts, "text", "texts") +
                                                  (list.empty() ? "" : "\n" + list),
                         1});
    }
    if (!shown.empty()) {
        html += "<ul class=\"changes\">\n";
        for (const Change& change : shown) {
            html += "<li><span class=\"kind\">" + std::string(change.kind);
            if (change.count > 1) html += " (" + std::to_string(change.count) + ")";
            html += change.details.empty() ? "</span>" : ":</span> " + change.details;
            html += "</li>\n";
        }
        html += "</ul>\n";
    }
    html += picture;
    // Notes alone are shown above, as what the host said.
    if (callCount > 0) {
        html += "<details><summary>" + counted(callCount, "host call", "host calls") +
                "</summary><pre>" + calls + "</pre></details>\n";
    }
    return html;
}

}  // namespace host
