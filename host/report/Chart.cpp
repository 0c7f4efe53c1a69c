/*
 * Draws a chart as inline SVG in two passes over the values. The first finds the number of rounds
 * and the range of values, which fix the two scales, x for rounds and y for values. The second
 * writes the markup from back to front: stretches, axis, limit, then each line with its legend
 * entry, so that the measured lines lie on top.
 */
#include "Chart.h"

#include <algorithm>
#include <cmath>

#include "HtmlEscape.h"
#include "Svg.h"
#include "Wording.h"

namespace host {

namespace {

// The plot's geometry, in the units of its view box.
constexpr double left = 90;
constexpr double right = 985;
constexpr double top = 34;
constexpr double bottom = 190;
// Past this many rounds a line shows the least and the most of each stretch
// of rounds one point wide.
constexpr std::size_t mostPoints = 900;

constexpr const char* colors[] = {"#1f5fbf", "#17692c", "#8a5a00", "#7a3fb0", "#0f7d86", "#5b606b"};

using svg::number;
using svg::text;

}  // namespace

std::string chartMarkup(const Chart& chart) {
    std::size_t rounds = 0;
    // A limit starts the range, so its line falls inside the plot even when no value comes near
    // it. Without one, the infinities give way to the first value.
    double least = chart.limit.value_or(INFINITY);
    double most = chart.limit.value_or(-INFINITY);
    for (const Chart::Line& line : chart.lines) {
        rounds = std::max(rounds, line.values.size());
        for (double value : line.values) {
            least = std::min(least, value);
            most = std::max(most, value);
        }
    }
    if (rounds == 0) return {};
    // A flat range would make y() divide by zero. Values all 5 get the range 4 to 6; values all 0
    // get 0 to 1.
    if (most == least) {
        most += 1;
        least = std::max(0.0, least - 1);
    }
    // Each round has a slot of its own: 10 rounds make slots 89.5 wide, the first from 90 to
    // 179.5.
    const double step = (right - left) / static_cast<double>(rounds);
    const auto x = [&](double round) { return left + round * step; };
    // SVG counts y downwards, so the least value lands on the bottom edge and the most on the top.
    // In a range of 0 to 100, 25 lands at 190 - 0.25 * 156 = 151.
    const auto y = [&](double value) {
        return bottom - (value - least) / (most - least) * (bottom - top);
    };
    const auto amount = [&](double value) {
        return grouped(std::llround(value)) + (chart.unit.empty() ? "" : " " + chart.unit);
    };

    std::string html =
        "<figure class=\"chart\"><svg viewBox=\"0 0 1000 220\" role=\"img\" "
        "aria-label=\"" +
        escapeHtml(chart.title) + "\">\n";
    for (const Chart::Stretch& stretch : chart.stretches) {
        // Rounds count from 1 and both ends are included: rounds 3 to 5 of 10 run from 269 to
        // 537.5, the left edge of slot 3 to the right edge of slot 5.
        const double from = x(stretch.first - 1.0);
        const double to = x(stretch.last);
        // Named from its left edge, or from its right in the plot's right half.
        const bool onTheRight = from + to > left + right;
        html += "<rect class=\"stretch\" x=\"" + number(from) + "\" y=\"" + number(top) +
                "\" width=\"" + number(to - from) + "\" height=\"" + number(bottom - top) +
                "\"/>\n" +
                text(onTheRight ? to - 3 : from + 3, top + 12, stretch.name,
                     onTheRight ? "end" : "start");
    }
    html += svg::line("axis", left, bottom, right, bottom) + "\n" +
            text(left - 6, top + 4, amount(most), "end") +
            text(left - 6, bottom + 4, amount(least), "end") +
            text(left, bottom + 18, chart.rounds + " 1") +
            text(right, bottom + 18,
                 chart.rounds + " " + grouped(static_cast<std::int64_t>(rounds)), "end");
    if (chart.limit) {
        const double at = y(*chart.limit);
        html += svg::line("limit", left, at, right, at) + "\n" +
                text(right - 4, at - 4, chart.limitName + ": " + amount(*chart.limit), "end");
    }
    double legendX = left;
    for (std::size_t i = 0; i < chart.lines.size(); ++i) {
        const Chart::Line& line = chart.lines[i];
        // Colors repeat from the seventh line on.
        const std::string color = colors[i % std::size(colors)];
        html += "<rect x=\"" + number(legendX) + "\" y=\"6\" width=\"10\" height=\"10\" fill=\"" +
                color + "\"/>\n" + text(legendX + 14, 15, line.name);
        // The text's width is only estimated, at 7 units a byte: a name of 4 bytes moves the next
        // entry by 52.
        legendX += 24 + 7.0 * static_cast<double>(line.name.size());
        // Each stretch of rounds a point wide shows its least and its most.
        const std::size_t perPoint = (line.values.size() + mostPoints - 1) / mostPoints;
        std::string points;
        // 900 values go one to a point; 901 go in twos, with the last alone. An empty line has a
        // perPoint of 0, but the loop never starts.
        for (std::size_t first = 0; first < line.values.size(); first += perPoint) {
            const auto end = line.values.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                       first + perPoint, line.values.size()));
            const auto [low, high] =
                std::minmax_element(line.values.begin() + static_cast<std::ptrdiff_t>(first), end);
            points += number(x(first + 0.5)) + "," + number(y(*low)) + " ";
            // Iterators are compared, so a single round gives one point. A wider stretch gives two
            // at the same x, which keeps a spike of one round visible.
            if (high != low) points += number(x(first + 0.5)) + "," + number(y(*high)) + " ";
        }
        html +=
            "<polyline class=\"measure\" stroke=\"" + color + "\" points=\"" + points + "\"/>\n";
    }
    return html + "</svg>\n<figcaption>" + escapeHtml(chart.title) + "</figcaption></figure>\n";
}

}  // namespace host
