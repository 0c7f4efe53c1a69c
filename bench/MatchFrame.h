#pragma once

// The benchmark match and one frame of it: render as the host calls it, and
// the floor under its cost, the same host calls made directly. Tracing is off,
// as in a match.

#include <string>
#include <string_view>
#include <vector>

#include "Host.h"

namespace match {

[[noreturn]] void fail(const std::string& message);

// The scenario playSetUp plays.
extern const std::string_view setUpScenario;

// Loads the plugin into a 1920x1080 match with two teams and a car with
// boost, the overlay switched on and started, so render is the drawable.
void playSetUp(host::Host& host);

// The texts are built once; passing them still copies them, as the
// wrappers take their texts by value.
struct FrameTexts {
    std::string boost = "33";
    std::string clock = "3:07";
    std::string ownScore = "2";
    std::string opposingScore = "3";
};

// Every host call one render of the match makes, in its order and with its
// values, and nothing else. checkFloorMatchesRender keeps it in step.
void makeHostCallsOfOneFrame(const GameWrapper& game, CanvasWrapper& canvas,
                             const FrameTexts& texts);

// A canvas of the match's size, as the host hands one to its drawables.
sim::Canvas canvasOf(const host::Host& host);

// The trace lines of what work() calls.
std::vector<std::string> traced(host::Host& host, auto&& work) {
    std::vector<std::string> lines;
    host.world.trace.setSink([&lines](std::string_view line) { lines.emplace_back(line); });
    work();
    host.world.trace.setSink({});
    return lines;
}

// The floor is only a floor while it makes exactly the calls of a render:
// compares the two traces of one frame and fails on the first difference.
void checkFloorMatchesRender();

}  // namespace match
