/*
 * Gathers a run's steps one at a time into a fixed row of columns, and turns what they hold into
 * SVG on request. A step's number shifted right by shift_ gives its column, and a full row is
 * folded to half before the step goes in. Drawing only reads this state, so it may be asked for
 * between steps. Steps must come in order, since first and last in a column mean order of arrival,
 * and with line numbers other than 0, which marks a column as unused.
 */
#include "Timeline.h"

#include <algorithm>
#include <charconv>

#include "HtmlEscape.h"
#include "Svg.h"
#include "Wording.h"

namespace host {

namespace {

// The plot's geometry, in the units of its view box: lanes one above the
// other, their names in the left margin.
constexpr double plotLeft = 70;
// The view box is 1000 wide, so 920 units are shared out among the columns in use.
constexpr double plotRight = 990;
constexpr double clockTop = 8;
constexpr double clockBottom = 58;
constexpr double scoreY = 80;
constexpr double eventY = 102;
constexpr double pluginY = 122;
// The baseline of the labels below the plot; the axis itself is drawn 12 above it, at 134.
constexpr double axisY = 146;
// Labels of scores closer than this to the one before are left out.
constexpr double labelGap = 34;

using svg::number;

// Only the title is escaped: the shape goes in as markup, so it must be well formed already. The
// title comes first inside the link, where SVG takes it as the tooltip.
std::string linked(const std::string& title, std::int64_t anchor, const std::string& shape) {
    return "<a href=\"#line-" + std::to_string(anchor) + "\"><title>" + escapeHtml(title) +
           "</title>" + shape + "</a>\n";
}

std::string verticalLine(double x, double top, double bottom, std::string_view kind) {
    return svg::line(kind, x, top, x, bottom);
}

}  // namespace

std::optional<std::int64_t> clockSeconds(std::string_view clock) {
    const std::size_t colon = clock.find(':');
    // Exactly two characters must follow the first colon, and at most nine may precede it, which
    // keeps the minutes times 60 far inside 64 bits.
    if (colon == std::string_view::npos || clock.size() != colon + 3 || colon > 9) return {};
    std::int64_t minutes = 0;
    const auto [end, error] = std::from_chars(clock.data(), clock.data() + colon, minutes);
    // The number must reach right up to the colon: "1a:00" stops early and ":05" has no digits, so
    // both are refused.
    if (error != std::errc() || end != clock.data() + colon) return {};
    const char tens = clock[colon + 1];
    const char units = clock[colon + 2];
    if (units < '0' || units > '9' || (tens != '-' && (tens < '0' || tens > '5'))) return {};
    // "0:-5" is five seconds below zero; below a minute the minutes carry the sign.
    if (tens == '-') return minutes * 60 - (units - '0');
    const std::int64_t seconds = (tens - '0') * 10 + (units - '0');
    // The sign is read from the text, not from the minutes, because "-0:05" parses to 0 minutes
    // and must still give -5. "-1:05" gives -60 - 5 = -65.
    return clock[0] == '-' ? minutes * 60 - seconds : minutes * 60 + seconds;
}

// Only the first moment sets the line, link and words; later ones just raise the count that the
// tooltip reports.
void Timeline::Mark::add(const Moment& moment, std::string text) {
    if (count++ > 0) return;
    line = moment.line;
    anchor = moment.anchor;
    what = std::move(text);
}

// The argument must cover later steps than this mark, so that the words kept are those of the
// earliest moment.
void Timeline::Mark::merge(Mark&& later) {
    if (count == 0) {
        *this = std::move(later);
    } else {
        count += later.count;
    }
}

void Timeline::Column::merge(Column&& later) {
    if (!later.used()) return;
    if (!used()) {
        *this = std::move(later);
        return;
    }
    // Both columns are in use here, so firstLine stays and the later column's last values win, but
    // only where it has any: a stretch without a clock or score must not wipe out the earlier one.
    lastLine = later.lastLine;
    if (!firstClock) firstClock = std::move(later.firstClock);
    if (later.lastClock) lastClock = std::move(later.lastClock);
    clockless = clockless || later.clockless;
    if (!later.score.empty()) score = std::move(later.score);
    goal.merge(std::move(later.goal));
    event.merge(std::move(later.event));
    load.merge(std::move(later.load));
    unload.merge(std::move(later.unload));
    failure.merge(std::move(later.failure));
    stop.merge(std::move(later.stop));
}

void Timeline::add(const Moment& moment) {
    const std::int64_t step = steps_++;
    // With 200 columns, step 200 is the first not to fit: the row folds into columns 0 to 99,
    // shift_ becomes 1 and the step goes to 200 >> 1 = 100. Step 400 brings the next fold.
    while ((step >> shift_) >= static_cast<std::int64_t>(columnCount)) {
        for (std::size_t i = 0; i < columnCount / 2; ++i) {
            // Folding in place works because column i is written only after 2i and 2i + 1 are
            // read. The local keeps pair 0 apart, where source and target are the same column.
            Column merged = std::move(columns_[2 * i]);
            merged.merge(std::move(columns_[2 * i + 1]));
            columns_[i] = std::move(merged);
        }
        // The upper half still holds line numbers after the moves; without this reset its columns
        // would count as used and keep a stale firstLine.
        for (std::size_t i = columnCount / 2; i < columnCount; ++i) columns_[i] = Column();
        ++shift_;
    }
    Column& column = columns_[static_cast<std::size_t>(step >> shift_)];
    if (!column.used()) column.firstLine = moment.line;
    column.lastLine = moment.line;
    if (moment.shown) {
        const ShownValues& shown = *moment.shown;
        if (const std::optional<std::int64_t> seconds = clockSeconds(shown.clock)) {
            if (!column.firstClock) column.firstClock = Clock{*seconds, shown.clock};
            column.lastClock = Clock{*seconds, shown.clock};
        } else {
            // Set only when a frame's text does not read as a clock. A step without a frame leaves
            // it alone, so it causes no break in the line.
            column.clockless = true;
        }
        if (!shown.score.empty()) {
            if (firstScore_.empty()) firstScore_ = shown.score;
            column.score = shown.score;
        }
        if (moment.scoreChanged) column.goal.add(moment, "the score changes to " + shown.score);
    }
    const std::string command(moment.command);
    // These tests are independent: one step can leave several marks, such as an event and a
    // failure.
    if (moment.op == Op::Event) column.event.add(moment, command);
    if (moment.op == Op::Load) column.load.add(moment, command);
    if (moment.op == Op::Unload) column.unload.add(moment, command);
    if (!moment.failure.empty()) column.failure.add(moment, std::string(moment.failure));
    if (!moment.stop.empty())
        column.stop.add(moment, "the run stopped: " + std::string(moment.stop));
}

std::string Timeline::svg() const {
    if (steps_ == 0) return {};
    // Steps are numbered from 0 without gaps, so every column up to the last step's holds
    // something. After 201 steps shift_ is 1 and (200 >> 1) + 1 = 101 columns share the width.
    const std::size_t used = static_cast<std::size_t>(((steps_ - 1) >> shift_) + 1);
    const double columnWidth = (plotRight - plotLeft) / static_cast<double>(used);
    // Takes a fraction, so that i is a column's left edge, i + 1 its right edge and i + 0.5 its
    // middle.
    const auto x = [&](double column) { return plotLeft + column * columnWidth; };
    const auto title = [](const Mark& mark) {
        std::string text = "line " + grouped(mark.line) + ": " + mark.what;
        if (mark.count > 1) text += ", the first of " + grouped(mark.count) + " here";
        return text;
    };

    std::string html =
        "<svg class=\"timeline\" viewBox=\"0 0 1000 150\" role=\"img\" aria-label=\"the run as a "
        "plot: the clock, the score, events, the plugin loaded and unloaded, failures\">\n" +
        svg::text(0, (clockTop + clockBottom) / 2 + 4, "clock") +
        svg::text(0, scoreY + 4, "score") + svg::text(0, eventY + 4, "events") +
        svg::text(0, pluginY + 4, "plugin") +
        svg::line("axis", plotLeft, axisY - 12, plotRight, axisY - 12) + "\n" +
        svg::text(plotLeft, axisY, "line " + grouped(columns_[0].firstLine)) +
        svg::text((plotLeft + plotRight) / 2, axisY, counted(steps_, "step", "steps"), "middle") +
        svg::text(plotRight, axisY, "line " + grouped(columns_[used - 1].lastLine), "end");

    // The clock, as the HUD showed it, from its least to its most: a line
    // through the frames that showed it, broken where one did not.
    std::int64_t least = INT64_MAX;
    std::int64_t most = INT64_MIN;
    for (std::size_t i = 0; i < used; ++i) {
        for (const std::optional<Clock>& clock : {columns_[i].firstClock, columns_[i].lastClock}) {
            if (!clock) continue;
            least = std::min(least, clock->seconds);
            most = std::max(most, clock->seconds);
        }
    }
    const auto clockY = [&](std::int64_t seconds) {
        // A clock that never moved has no range to divide by, so it is drawn halfway up, at 33.
        if (most == least) return (clockTop + clockBottom) / 2;
        // SVG's y grows downwards, so the greatest value lies at the top. With a range of 0 to 300
        // seconds, 150 gives 58 - 0.5 * 50 = 33.
        return clockBottom - static_cast<double>(seconds - least) /
                                 static_cast<double>(most - least) * (clockBottom - clockTop);
    };
    std::string points;
    const auto endLine = [&] {
        if (!points.empty()) html += "<polyline class=\"clock\" points=\"" + points + "\"/>\n";
        points.clear();
    };
    const Clock* firstClock = nullptr;
    const Clock* lastClock = nullptr;
    for (std::size_t i = 0; i < used; ++i) {
        const Column& column = columns_[i];
        if (!column.firstClock) {
            // A column whose frames all lacked a clock ends the line; one with no frames at all is
            // skipped, and the line runs straight across it.
            if (column.clockless) endLine();
            continue;
        }
        if (!firstClock) firstClock = &*column.firstClock;
        lastClock = &*column.lastClock;
        // Two points for each column, its first clock at the left edge and its last at the right,
        // so even a single column gives a visible line.
        points += number(x(i)) + "," + number(clockY(column.firstClock->seconds)) + " " +
                  number(x(i + 1)) + "," + number(clockY(column.lastClock->seconds)) + " ";
    }
    endLine();
    if (firstClock) {
        // Labels sit 3 above the line, but 12 below it at the greatest value, where there is no
        // room above.
        html += svg::text(plotLeft + 2,
                          clockY(firstClock->seconds) + (firstClock->seconds == most ? 12 : -3),
                          firstClock->text);
        html += svg::text(plotRight - 2,
                          clockY(lastClock->seconds) + (lastClock->seconds == most ? 12 : -3),
                          lastClock->text, "end");
    }

    // The score at the start, then each change of it, labelled where there is room.
    double labelledUpTo = plotLeft;
    if (!firstScore_.empty()) {
        html += svg::text(plotLeft, scoreY + 4, firstScore_);
        labelledUpTo = plotLeft + labelGap;
    }
    for (std::size_t i = 0; i < used; ++i) {
        const Column& column = columns_[i];
        const double at = x(i + 0.5);
        if (column.goal.count > 0) {
            html += linked(title(column.goal), column.goal.anchor,
                           verticalLine(at, scoreY - 9, scoreY + 7, "goal"));
            // The mark is drawn in any case; only its label needs room. At full width columns are
            // 4.6 apart, so after a first score at 70 the earliest label can come at column 7,
            // whose middle is 104.5. The label is the column's last score, which may be later than
            // the change its link names.
            if (at >= labelledUpTo) {
                html += svg::text(at + 3, scoreY - 1, column.score);
                labelledUpTo = at + labelGap;
            }
        }
        if (column.event.count > 0) {
            html += linked(title(column.event), column.event.anchor,
                           verticalLine(at, eventY - 6, eventY + 6, "event"));
        }
        if (column.load.count > 0) {
            // A triangle pointing up for a load; the one for an unload points down, so they differ
            // by shape as well as by class.
            html += linked(title(column.load), column.load.anchor,
                           "<path class=\"load\" d=\"M" + number(at - 5) + " " +
                               number(pluginY + 5) + "h10l-5-10z\"/>");
        }
        if (column.unload.count > 0) {
            html += linked(title(column.unload), column.unload.anchor,
                           "<path class=\"unload\" d=\"M" + number(at - 5) + " " +
                               number(pluginY - 5) + "h10l-5 10z\"/>");
        }
        if (column.failure.count > 0) {
            // Failures and stops cross all the lanes, so they line up with whatever else happened
            // at that point.
            html += linked(title(column.failure), column.failure.anchor,
                           verticalLine(at, clockTop, pluginY + 6, "failure"));
        }
        if (column.stop.count > 0) {
            html += linked(title(column.stop), column.stop.anchor,
                           verticalLine(at, clockTop, pluginY + 6, "stop"));
        }
    }
    return html + "</svg>\n";
}

}  // namespace host
