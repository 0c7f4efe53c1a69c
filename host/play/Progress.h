#pragma once

// A long run's progress, for a person watching standard error: after its
// first two seconds, one line rewritten in place a few times a second,
// "s.txt: line 52,341, step 41,000 of 208,305 (19 %), 40,120 frames". It is
// cleared before anything else is said there, and at the end. Nothing shows
// when standard error is not a terminal: scripts read what they always read.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace host {

class Progress {
public:
    // SHOWN: whether a person may watch it.
    Progress(std::string scenario, std::size_t commandCount, bool shown)
        : scenario_(std::move(scenario)), commandCount_(commandCount), shown_(shown) {}
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    ~Progress() { clear(); }

    // Each step as it starts.
    void step(std::int64_t line, bool frame);
    // Takes the line away, if it shows.
    void clear();

private:
    using Clock = std::chrono::steady_clock;

    std::string scenario_;
    std::size_t commandCount_;
    bool shown_;
    Clock::time_point started_ = Clock::now();
    Clock::time_point shownAt_{};
    std::int64_t steps_ = 0;
    std::int64_t frames_ = 0;
    std::size_t width_ = 0;  // of the line that shows
};

}  // namespace host
