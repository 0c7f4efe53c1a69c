#pragma once

// The soak: hours of play in a short time. At each strictness level it plays
// a thousand matches of a thousand frames each with the plugin loaded
// throughout (goals, the clock, boost, canvas sizes and the setting change
// between the frames), then a hundred load/unload cycles, and measures the
// process's memory and the host's live objects after every match and every
// cycle. Whatever grows with their number is a leak.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Chart.h"
#include "CheckFiles.h"
#include "Checks.h"
#include "World.h"

namespace host {

// What must not grow.
struct SoakSample {
    std::size_t memory = 0;     // memoryInUse()
    std::size_t hooks = 0;      // event hooks
    std::size_t drawables = 0;  // drawables
    std::size_t callbacks = 0;  // value-changed callbacks
    std::size_t bindings = 0;   // console-variable bindings
    std::size_t variables = 0;  // console variables
};

SoakSample sampleOf(const sim::World& world);

// What one strictness level of the soak plays; the level multiplies the
// matches and the cycles.
inline constexpr int soakMatches = 1000;
inline constexpr int framesPerMatch = 1000;
inline constexpr int soakCycles = 100;

// How far memory may grow from the second tenth of a soak to the last
// before it counts as a leak: allocator noise stays far below it, and a
// leak of 100 bytes a match goes past it in a thousand matches.
inline constexpr std::size_t memoryGrowthBound = 64 * 1024;

// The rule, over samples taken after each of at least ten rounds (rounds
// names them: "matches", "load/unload cycles"): memory or a count grows when
// the least it held in the last tenth of the rounds is more than the most it
// held in the second tenth, by more than memoryGrowthBound for memory and by
// anything for a count. The first tenth is left out: caches fill there.
// Returns how it grew, or an empty text.
std::string describeGrowth(const std::vector<SoakSample>& samples, std::string_view rounds);

// The samples as text, one line a round: 'm' for a match or 'c' for a
// load/unload cycle, then each measure. The soak's result carries them, for
// the page of its failure.
std::string measurementsOf(const std::vector<SoakSample>& matches,
                           const std::vector<SoakSample>& cycles);

// The page of a failed soak plots what it measured: the heap in use and the
// host's live objects against the matches, and the cycles when it got to
// them, with the stretches the rule compares and the heap's limit. No chart
// for text that holds no samples.
std::vector<Chart> soakCharts(std::string_view measurements);

// Plays the soak on a host of its own with the plugin at that path. The
// scenario holds the round in progress, loading the plugin first, and the
// trace that round's calls, frames left out. Returns the growth found as
// broken, and its figures, which also end the trace as a "## result: "
// note. Throws WriteError.
CheckResult soak(std::uint64_t seed, int strictness, const std::string& plugin,
                 CheckOutput& output);

}  // namespace host
