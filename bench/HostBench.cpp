// What the host costs where people wait: painting and writing one frame,
// against writing its raw pixels; and a long scenario with its trace,
// against the same run without. The files go to a private temporary folder.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "Host.h"
#include "MatchFrame.h"
#include "Png.h"
#include "Repetitions.h"
#include "Scenario.h"
#include "TraceFile.h"

namespace {

// Made on first use, removed when the program ends.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "korvane-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) match::fail("cannot make a temporary folder");
        path = pattern;
    }
    ~ScratchFolder() { std::filesystem::remove_all(path); }
    std::string path;
};

const std::string& scratch() {
    static ScratchFolder folder;
    return folder.path;
}

// One frame of the match, painted as `frame NAME` paints it.
sim::Image paintedFrame(host::Host& host) {
    sim::Image picture = sim::makeBackdrop(host.world.canvasSize.X, host.world.canvasSize.Y);
    host.world.drawFrame(&picture);
    return picture;
}

void BM_FrameToPng(benchmark::State& state) {
    host::Host host;
    match::playSetUp(host);
    const host::OutputFolder folder(scratch());
    for (auto _ : state) {
        const sim::Image picture = paintedFrame(host);
        folder.write("frame.png",
                     [&](const host::ByteWriter& out) { host::writePng(picture, out); });
    }
}
BENCHMARK(BM_FrameToPng)->Unit(benchmark::kMillisecond)->Apply(fastestAndLargest);

// The baseline: the same painting, the pixels written as they are.
void BM_FrameToRawPixels(benchmark::State& state) {
    host::Host host;
    match::playSetUp(host);
    const host::OutputFolder folder(scratch());
    for (auto _ : state) {
        const sim::Image picture = paintedFrame(host);
        folder.write("frame.rgb", [&](const host::ByteWriter& out) {
            out(picture.rgb.data(), picture.rgb.size());
        });
    }
}
BENCHMARK(BM_FrameToRawPixels)->Unit(benchmark::kMillisecond)->Apply(fastestAndLargest);

// The match, then 100,000 frames of it, run as korvane-host runs a scenario
// (parsed, then played); traced to a file, or not.
void BM_ScenarioOf100000Frames(benchmark::State& state, bool traced) {
    std::string text(match::setUpScenario);
    for (int i = 0; i < 100000; ++i) text += "frame\n";
    for (auto _ : state) {
        const std::vector<host::Command> commands = host::parseScenario(text, "frames.txt");
        host::Host host;
        host::TraceFile trace;
        if (traced) {
            const std::string problem = trace.open(scratch() + "/trace.txt", host.world.trace);
            if (!problem.empty()) match::fail(problem);
            host.traceFile = &trace;
        }
        std::string errors;
        if (host.run(commands, "frames.txt", errors) != 0) match::fail(errors);
        const std::string problem = trace.close();
        if (!problem.empty()) match::fail(problem);
    }
}
BENCHMARK_CAPTURE(BM_ScenarioOf100000Frames, untraced, false)
    ->Unit(benchmark::kMillisecond)
    ->Apply(fastestAndLargest);
BENCHMARK_CAPTURE(BM_ScenarioOf100000Frames, traced, true)
    ->Unit(benchmark::kMillisecond)
    ->Apply(fastestAndLargest);

}  // namespace
