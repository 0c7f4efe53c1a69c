#pragma once

// A plot of what a validator's check measured, round by round, for the page
// of its replay: lines of values against the rounds, the stretches of rounds
// the check compared, and the limit it held them to. Inline SVG.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct Chart {
    struct Line {
        std::string name;
        std::vector<double> values;  // one a round, from the first
    };
    // Rounds FIRST to LAST, counted from 1.
    struct Stretch {
        std::size_t first = 0;
        std::size_t last = 0;
        std::string name;
    };

    std::string title;   // "the heap in use after each match"
    std::string rounds;  // "match"
    std::string unit;    // "KiB", or none
    std::vector<Line> lines;
    std::vector<Stretch> stretches;
    // A value the last stretch must not pass, and what it is.
    std::optional<double> limit;
    std::string limitName;
};

// The chart's markup: a figure with its title, or an empty text when it has
// no values.
std::string chartMarkup(const Chart& chart);

}  // namespace host
