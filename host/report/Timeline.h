#pragma once

// The run as a plot, whatever its length: the clock the HUD showed, the
// changes of score, the events, the plugin loaded and unloaded, the failures
// and the stop, from the first step to the last, each mark a link to its
// entry. Inline SVG: no script, nothing from elsewhere.
//
// It keeps a fixed number of columns: each holds a stretch of 2^k steps,
// and when the steps fill them, k grows by one and each two neighbours
// become one. A column keeps its first and last clock and the first mark of
// each kind in it, with how many there were.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Scenario.h"
#include "Shown.h"

namespace host {

// The clock's text ("4:59", "-1:05", "0:-5") as seconds, when it reads as
// a clock.
std::optional<std::int64_t> clockSeconds(std::string_view clock);

class Timeline {
public:
    static constexpr std::size_t columnCount = 200;

    // A step as the timeline takes it.
    struct Moment {
        std::int64_t line = 0;
        std::int64_t anchor = 0;  // the entry that shows it
        Op op = Op::Unload;
        std::string_view command;
        const ShownValues* shown = nullptr;  // what its frame showed
        bool scoreChanged = false;
        std::string_view failure;  // a failed expect's, a broken rule's
        std::string_view stop;     // why the run stopped there
    };

    // Each step, in the order run.
    void add(const Moment& moment);
    // The plot's markup, or an empty text before any step.
    std::string svg() const;

private:
    struct Mark {
        std::int64_t line = 0;
        std::int64_t anchor = 0;
        std::int64_t count = 0;
        std::string what;  // as a reader reads it
        void add(const Moment& moment, std::string what);
        void merge(Mark&& later);
    };
    struct Clock {
        std::int64_t seconds = 0;
        std::string text;
    };
    struct Column {
        std::int64_t firstLine = 0;
        std::int64_t lastLine = 0;
        std::optional<Clock> firstClock;
        std::optional<Clock> lastClock;
        bool clockless = false;  // a frame in it showed no clock
        std::string score;       // the last shown
        Mark goal, event, load, unload, failure, stop;
        bool used() const { return firstLine != 0; }
        void merge(Column&& later);
    };

    std::vector<Column> columns_ = std::vector<Column>(columnCount);
    int shift_ = 0;
    std::int64_t steps_ = 0;
    std::string firstScore_;
};

}  // namespace host
