// Plays frames of the benchmark match and nothing else, for callgrind to count
// their instructions: a run of 2N frames less a run of N frames is N frames,
// with start-up and shut-down cancelled out.
//
//   korvane-frames render|floor N

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "MatchFrame.h"

int main(int argc, char** argv) {
    const std::string_view kind = argc == 3 ? argv[1] : "";
    const int frames = argc == 3 ? std::atoi(argv[2]) : 0;
    if ((kind != "render" && kind != "floor") || frames <= 0) {
        std::fprintf(stderr, "usage: korvane-frames render|floor N\n");
        return 2;
    }
    match::checkFloorMatchesRender();
    host::Host host;
    match::playSetUp(host);
    if (kind == "render") {
        for (int i = 0; i < frames; ++i) host.world.drawFrame(nullptr);
    } else {
        sim::Canvas canvas = match::canvasOf(host);
        CanvasWrapper canvasWrapper(reinterpret_cast<std::uintptr_t>(&canvas));
        const match::FrameTexts texts;
        for (int i = 0; i < frames; ++i)
            match::makeHostCallsOfOneFrame(*host.gameWrapper, canvasWrapper, texts);
    }
    return 0;
}
