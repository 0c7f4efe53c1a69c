// What the host costs where people wait: a long scenario with its trace,
// against the same run without and the trace's bytes copied; and a run's
// start.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Host.h"
#include "MatchFrame.h"
#include "Play.h"
#include "Repetitions.h"
#include "Scratch.h"

namespace {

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
