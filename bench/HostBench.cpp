// What the host costs where people wait: painting and writing one frame,
// against writing its raw pixels; a long scenario with its trace, against
// the same run without and the trace's bytes copied; and a run's start. The
// files go to a private temporary folder.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Host.h"
#include "MatchFrame.h"
#include "Play.h"
#include "Png.h"
#include "Repetitions.h"

namespace {

// Made on first use, removed when the program ends. In memory where the
// system has a memory file system: the disk's write-back of hundreds of
// megabytes would time the disk, not the host.
class ScratchFolder {
public:
    ScratchFolder() {
        const std::filesystem::path memory = "/dev/shm";
        std::string pattern =
            ((std::filesystem::is_directory(memory) ? memory
                                                    : std::filesystem::temp_directory_path()) /
             "korvane-bench-XXXXXX")
                .string();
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

// One frame of the match, drawn and painted as `frame NAME` paints it.
sim::Image paintedFrame(host::Host& host) {
    sim::Drawing drawing(host.world.canvasSize);
    host.world.drawFrame(&drawing);
    sim::Image picture = sim::makeBackdrop(host.world.canvasSize.X, host.world.canvasSize.Y);
    drawing.paintOnto(picture);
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

// A scenario file in the scratch folder: the match set up, then `frames`
// frames of it.
std::string matchScenario(int frames) {
    const std::string path = scratch() + "/frames-" + std::to_string(frames) + ".txt";
    if (!std::filesystem::exists(path)) {
        std::string text(match::setUpScenario);
        for (int i = 0; i < frames; ++i) text += "frame\n";
        std::ofstream(path, std::ios::binary) << text;
    }
    return path;
}

host::PlayOptions playing(int frames, bool traced, bool inProcess) {
    host::PlayOptions options;
    options.scenarioPath = matchScenario(frames);
    if (traced) options.tracePath = scratch() + "/trace.txt";
    options.inProcess = inProcess;
    return options;
}

// The match, then 100,000 frames of it, played as korvane-host plays a
// scenario (parsed, then run in a child process); traced to a file, or not.
// Wall-clock time: the child's work is not this process's.
void BM_ScenarioOf100000Frames(benchmark::State& state, bool traced) {
    const host::PlayOptions options = playing(100000, traced, false);
    for (auto _ : state) {
        // Into a new file, as the copy below: a file of the same size
        // truncated takes long to give its blocks back.
        state.PauseTiming();
        std::filesystem::remove(options.tracePath.empty() ? "" : options.tracePath);
        state.ResumeTiming();
        if (host::play(options) != 0) match::fail("the scenario of 100,000 frames did not run");
    }
}
BENCHMARK_CAPTURE(BM_ScenarioOf100000Frames, untraced, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(fastestAndLargest);
BENCHMARK_CAPTURE(BM_ScenarioOf100000Frames, traced, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(fastestAndLargest);

// The floor of tracing beyond an untraced run: that trace's bytes copied to
// a new file, a MiB at a time, as cp does.
void BM_CopyTraceBytes(benchmark::State& state) {
    const std::string trace = scratch() + "/trace.txt";
    if (host::play(playing(100000, true, false)) != 0) match::fail("the traced run did not run");
    const std::string copyPath = scratch() + "/copy.txt";
    std::vector<char> buffer(std::size_t{1} << 20);
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(copyPath);
        state.ResumeTiming();
        std::FILE* from = std::fopen(trace.c_str(), "rb");
        std::FILE* to = std::fopen(copyPath.c_str(), "wb");
        if (!from || !to) match::fail("cannot copy the trace");
        std::setvbuf(from, nullptr, _IONBF, 0);
        std::setvbuf(to, nullptr, _IONBF, 0);
        while (const std::size_t size = std::fread(buffer.data(), 1, buffer.size(), from)) {
            std::fwrite(buffer.data(), 1, size, to);
        }
        std::fclose(from);
        std::fclose(to);
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(trace));
}
BENCHMARK(BM_CopyTraceBytes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(fastestAndLargest);

// What a run costs before its first command: a scenario of one command,
// played in a child process, and in this process as before children.
void BM_StartUp(benchmark::State& state, bool inProcess) {
    const host::PlayOptions options = playing(0, false, inProcess);
    for (auto _ : state) {
        if (host::play(options) != 0) match::fail("the set-up did not run");
    }
}
BENCHMARK_CAPTURE(BM_StartUp, child, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(fastestAndLargest);
BENCHMARK_CAPTURE(BM_StartUp, in_process, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(fastestAndLargest);

}  // namespace
