/*
 * Gathers consecutive steps into one page entry. add() updates the counts, the parts changed and
 * the runs of equal commands, and keeps the first step's own entry in case no other follows.
 * take() gives back that entry for a lone step, or else builds an opening list headed by
 * summary(), and then resets the object for the next fold.
 */
#include "Fold.h"

#include <algorithm>

#include "HtmlEscape.h"
#include "Wording.h"

namespace host {

// The texts are literals, so the views that add() keeps in changed_ stay valid.
std::string_view changedPart(Op op) {
    switch (op) {
    case Op::Canvas: return "the canvas";
    case Op::InGame:
    case Op::Online: return "the game";
    case Op::ServerNull: return "the servers";
    case Op::ServerSeconds: return "the clock";
    case Op::ServerTeamsNull:
    case Op::ServerTeamsEmpty:
    case Op::ServerTeam: return "the teams";
    case Op::ServerPlayerNull:
    case Op::ServerPlayer: return "the player";
    case Op::CarNone:
    case Op::CarNoBoost:
    case Op::CarBoost: return "the car";
    default: return {};
    }
}

void Fold::add(std::int64_t line, std::string_view command, Op op, Look look,
               const ShownValues& shown, std::string entry) {
    // The first step supplies the look and the values the whole fold is described by, which is why
    // it has to be a frame.
    if (steps_ == 0) {
        first_ = line;
        look_ = look;
        firstShown_ = shown;
        loneEntry_ = std::move(entry);
    } else {
        // From the second step on, the fold's own markup replaces the lone entry.
        loneEntry_.clear();
    }
    ++steps_;
    last_ = line;
    if (op == Op::Frame) {
        ++frames_;
        lastShown_ = shown;
    } else if (isExpect(op)) {
        // Counted as held without a check: the caller passes no expect that failed.
        ++expectsHeld_;
    } else if (const std::string_view part = changedPart(op);
               !part.empty() &&
               std::find(changed_.begin(), changed_.end(), part) == changed_.end()) {
        changed_.push_back(part);
    }
    // Once a step has gone unlisted, the last listed run must not grow, even for an equal command:
    // its line range would stretch over the steps left out.
    if (unlisted_ == 0 && !runs_.empty() && runs_.back().command == command) {
        runs_.back().last = line;
        ++runs_.back().count;
    } else if (runs_.size() < listedRuns) {
        runs_.push_back({line, line, 1, std::string(command)});
    } else {
        ++unlisted_;
    }
}

namespace {

// "the clock goes from 4:59 to 3:20", "the score stays 2-1".
std::string range(std::string_view what, const std::string& first, const std::string& last) {
    // These values go into the page as markup, so they are escaped here; take() inserts the
    // summary as it is.
    const std::string from = first.empty() ? "nothing" : escapeHtml(first);
    const std::string to = last.empty() ? "nothing" : escapeHtml(last);
    if (first == last) return "; " + std::string(what) + " stays " + from;
    return "; " + std::string(what) + " goes from " + from + " to " + to;
}

}  // namespace

std::string Fold::summary() const {
    std::string text = "lines " + grouped(first_) + "–" + grouped(last_) + ": " +
                       counted(frames_, "frame", "frames");
    switch (look_.kind) {
    case Look::Kind::Picture: text += ", the same picture"; break;
    case Look::Kind::LeftOut: text += ", their pictures left out"; break;
    case Look::Kind::EmptyCanvas: text += ", the canvas empty"; break;
    }
    if (expectsHeld_ > 0) text += ", " + counted(expectsHeld_, "expect", "expects") + " held";
    if (!changed_.empty()) {
        text += ", and ";
        for (std::size_t i = 0; i < changed_.size(); ++i) {
            // Three parts read "the clock, the teams and the car".
            if (i > 0) text += i + 1 == changed_.size() ? " and " : ", ";
            text += changed_[i];
        }
        // Picks the verb: "the clock changes", but "the teams change" and "the clock and the car
        // change".
        const bool one =
            changed_.size() == 1 && changed_[0] != "the teams" && changed_[0] != "the servers";
        text += one ? " changes between them" : " change between them";
    }
    // Frames of one picture show the same values; frames without theirs
    // say what they showed.
    if (firstShown_ == lastShown_ && look_.kind != Look::Kind::LeftOut) return text;
    const std::pair<std::string_view, std::string ShownValues::*> values[] = {
        {"the clock", &ShownValues::clock},
        {"the score", &ShownValues::score},
        {"the boost", &ShownValues::boost},
    };
    for (const auto& [what, value] : values) {
        // A value missing from both frames is passed over; missing from one, it reads as
        // "nothing", as in "goes from nothing to 4:59".
        if (!(firstShown_.*value).empty() || !(lastShown_.*value).empty()) {
            text += range(what, firstShown_.*value, lastShown_.*value);
        }
    }
    return text;
}

std::string Fold::take() {
    std::string html;
    if (steps_ == 1) {
        html = std::move(loneEntry_);
    } else {
        // The id carries the first step's line alone; the lines folded after it get no id.
        html = "<li class=\"fold\" id=\"line-" + std::to_string(first_) + "\" data-steps=\"" +
               std::to_string(steps_) + "\">\n<details><summary>" + summary() +
               "</summary>\n<ol class=\"folded\">\n";
        for (const Run& run : runs_) {
            html += "<li><span class=\"line\">" + grouped(run.first);
            if (run.count > 1) html += "–" + grouped(run.last);
            html += "</span><code>" + escapeHtml(run.command) + "</code>";
            if (run.count > 1) html += " ×" + grouped(run.count);
            html += "</li>\n";
        }
        // This counts steps, not runs: after 50 listed runs, 10 more steps read "and 10 steps
        // more", whatever their commands.
        if (unlisted_ > 0) {
            html += "<li>and " + counted(unlisted_, "step", "steps") + " more, to line " +
                    grouped(last_) + "</li>\n";
        }
        html += "</ol>\n</details>\n</li>\n";
    }
    *this = Fold();
    return html;
}

}  // namespace host
