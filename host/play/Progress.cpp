#include "Progress.h"

#include <cstdio>

#include "Wording.h"

namespace host {

namespace {

// A run shorter than this shows nothing; a line shows at most this often.
constexpr std::chrono::seconds quietFor{2};
constexpr std::chrono::milliseconds shownEvery{250};
// The clock is read once in this many steps: a step may take a microsecond.
constexpr std::int64_t stepsBetweenLooks = 64;

void writeToErrors(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

void Progress::step(std::int64_t line, bool frame) {
    ++steps_;
    if (frame) ++frames_;
    if (!shown_ || steps_ % stepsBetweenLooks != 0) return;
    const Clock::time_point now = Clock::now();
    if (now - started_ < quietFor || now - shownAt_ < shownEvery) return;
    shownAt_ = now;
    const auto total = static_cast<std::int64_t>(commandCount_);
    std::string text = scenario_ + ": line " + grouped(line) + ", step " + grouped(steps_) +
                       " of " + grouped(total) + " (" +
                       std::to_string(total > 0 ? steps_ * 100 / total : 0) + " %), " +
                       counted(frames_, "frame", "frames");
    const std::size_t width = text.size();
    // Blanks over what is left of a longer line before it.
    if (width < width_) text.append(width_ - width, ' ');
    width_ = width;
    writeToErrors("\r" + text);
}

void Progress::clear() {
    if (width_ == 0) return;
    writeToErrors("\r" + std::string(width_, ' ') + "\r");
    width_ = 0;
}

}  // namespace host
