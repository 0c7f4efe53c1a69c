#pragma once

// Steps that change nothing the page shows, told as one entry that opens to
// list them: frames that show the picture of the frame before them, and the
// commands of the game and the expects that held between them. "lines
// 120–7,340: 3,610 frames, the same picture, 2 expects held, and the clock
// changes between them". Frames past the picture limit, shown without their
// pictures, say from what to what the HUD's values went: "; the clock goes
// from 4:59 to 3:20; the score stays 2-1".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Pictures.h"
#include "Scenario.h"
#include "Shown.h"

namespace host {

class Fold {
public:
    // Runs of one command a fold lists before it only counts the rest.
    static constexpr std::size_t listedRuns = 50;

    bool empty() const { return steps_ == 0; }
    // The line of its first step: the entry's.
    std::int64_t firstLine() const { return first_; }

    // Takes the next step, and the entry it has should it stay alone; the
    // first step is a frame, each frame looks the same, and each expect
    // held. SHOWN: what a frame's HUD showed.
    void add(std::int64_t line, std::string_view command, Op op, Look look,
             const ShownValues& shown, std::string entry);
    // The fold's entry, or the lone step's own; the fold is empty after.
    std::string take();

private:
    struct Run {
        std::int64_t first = 0;
        std::int64_t last = 0;
        std::int64_t count = 0;
        std::string command;
    };

    std::string summary() const;

    std::int64_t steps_ = 0;
    std::int64_t first_ = 0;
    std::int64_t last_ = 0;
    std::int64_t frames_ = 0;
    std::int64_t expectsHeld_ = 0;
    Look look_;
    ShownValues firstShown_;                 // of its first frame
    ShownValues lastShown_;                  // of its last
    std::vector<std::string_view> changed_;  // the game's parts the commands change
    std::vector<Run> runs_;                  // the first listedRuns runs
    std::int64_t unlisted_ = 0;              // steps after them
    std::string loneEntry_;
};

// What a command of the game changes, as a fold names it ("the clock"), or
// nothing for a command that changes more than the game.
std::string_view changedPart(Op op);

}  // namespace host
