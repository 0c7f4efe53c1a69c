// What one frame of the overlay costs: the plugin's render as the host calls
// it, against the bare host calls that render makes; and what loading and
// unloading the plugin costs. Tracing is off throughout, as in a match.

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Allocations.h"
#include "Commands.h"
#include "Repetitions.h"
#include "MatchFrame.h"

namespace {

// Frames after the first few, when everything that is made once is made.
constexpr int warmUpFrames = 16;
// The averages divide by this count, so an allocation made only now and then shows as a fraction:
// 100 of them in 1000 frames give 0.1 per frame.
constexpr int countedFrames = 1000;

// Runs after a benchmark's timed loop, on frames of its own, so that neither the warm-up nor the
// stack walks enter the time. The host must still have the plugin loaded.
void setAllocationCounters(benchmark::State& state, auto&& oneFrame) {
    // RTLD_NOLOAD gives a handle to the library already in memory and loads nothing. The handle
    // counts as one more reference, which the dlclose below gives back; kept, it would hold the
    // plugin in memory after the host lets go of it.
    void* plugin = dlopen(host::defaultPluginPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    for (int i = 0; i < warmUpFrames; ++i) oneFrame();
    const std::size_t before = allocations::count();
    // Any address inside a library will do, because it is reduced to the library's base address.
    // leadingInt is not called here; it only marks where the SDK is.
    allocations::startAttributing(dlsym(plugin, "getPlugin"),
                                  reinterpret_cast<void*>(&sim::leadingInt));
    for (int i = 0; i < countedFrames; ++i) oneFrame();
    // Attribution stops before the counters are filled, since that allocates too. Allocations from
    // neither library go to origins.elsewhere, which is not shown, so the two shares can add up to
    // less than the total.
    const allocations::Origins origins = allocations::stopAttributing();
    const std::size_t allocated = allocations::count() - before;
    dlclose(plugin);
    const double frames = countedFrames;
    state.counters["allocs_per_frame"] = static_cast<double>(allocated) / frames;
    state.counters["plugin_allocs_per_frame"] = static_cast<double>(origins.plugin) / frames;
    state.counters["sdk_allocs_per_frame"] = static_cast<double>(origins.sdk) / frames;
}

void BM_RenderFrame(benchmark::State& state) {
    host::Host host;
    match::playSetUp(host);
    for (auto _ : state) host.world.drawFrame(nullptr);
    setAllocationCounters(state, [&] { host.world.drawFrame(nullptr); });
}
BENCHMARK(BM_RenderFrame)->Apply(fastestAndLargest);

void BM_HostCallFloor(benchmark::State& state) {
    host::Host host;
    match::playSetUp(host);
    sim::Canvas canvas = match::canvasOf(host);
    // The wrapper is given the canvas as a bare integer address and cannot keep it alive, so
    // canvas has to be declared first and outlive it.
    CanvasWrapper canvasWrapper(reinterpret_cast<std::uintptr_t>(&canvas));
    const GameWrapper& game = *host.gameWrapper;
    const match::FrameTexts texts;
    for (auto _ : state) match::makeHostCallsOfOneFrame(game, canvasWrapper, texts);
    setAllocationCounters(state,
                          [&] { match::makeHostCallsOfOneFrame(game, canvasWrapper, texts); });
    // One more frame is traced only now, after timing and counting, because collecting its lines
    // builds strings that would show up in both.
    const auto calls =
        match::traced(host, [&] { match::makeHostCallsOfOneFrame(game, canvasWrapper, texts); });
    state.counters["host_calls_per_frame"] = static_cast<double>(calls.size());
}
BENCHMARK(BM_HostCallFloor)->Apply(fastestAndLargest);

void BM_LoadUnloadCycle(benchmark::State& state) {
    host::Host host;
    const std::string path = host::defaultPluginPath();
    // The first load registers the setting for good; later ones find it.
    host.load(path);
    host.unload();
    // Read after the first cycle, so that what is done only once does not count. Attribution stays
    // off: the figure covers loading and unloading together, whoever allocates. 600 allocations in
    // 200 iterations give 3 per cycle.
    const std::size_t before = allocations::count();
    for (auto _ : state) {
        host.load(path);
        host.unload();
    }
    state.counters["allocs_per_cycle"] = static_cast<double>(allocations::count() - before) /
                                         static_cast<double>(state.iterations());
}
BENCHMARK(BM_LoadUnloadCycle)->Unit(benchmark::kMicrosecond)->Apply(fastestAndLargest);

// One benchmark's figures: its CPU time per iteration (other work on the
// machine adds less to it than to the wall-clock time) and its counters.
struct Figures {
    double time = 0;
    // printSummary divides the times of different benchmarks without converting them, so those set
    // against each other have to be registered with the same unit.
    std::string unit;
    std::map<std::string, double> counters;
};

// Shows the runs as usual and keeps each benchmark's figures for the
// summary: the fastest repetition's time and the largest counters, or those
// of its one run.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter() : ConsoleReporter(OO_Tabular) {}

    // Keyed by function_name, which leaves out what the library appends for repetitions or real
    // time but keeps a capture's name, as in BM_ClockRun/none. printSummary relies on these fixed
    // names.
    std::map<std::string, Figures> figures;

    // The library calls this with batches of runs, single ones or aggregates. Aggregates other
    // than "min" and "max" are shown but not kept, and a later matching run overwrites an earlier
    // one.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            Figures& kept = figures[run.run_name.function_name];
            const bool single = run.run_type == Run::RT_Iteration;
            if (single || run.aggregate_name == "min") {
                // A run in a child process is timed by the clock: its CPU
                // time is the child's.
                kept.time = run.run_name.time_type == "real_time" ? run.GetAdjustedRealTime()
                                                                  : run.GetAdjustedCPUTime();
                kept.unit = benchmark::GetTimeUnitString(run.time_unit);
            }
            if (single || run.aggregate_name == "max") {
                for (const auto& [name, counter] : run.counters)
                    kept.counters[name] = counter.value;
            }
        }
    }
};

// A section appears only if the benchmarks it needs have run, as a filter on the command line may
// leave some out. The map is not const because operator[] does the lookups; a counter that was not
// set reads as 0.
void printSummary(std::map<std::string, Figures>& figures) {
    std::printf(
        "\nSummary (CPU time of the fastest repetition, wall-clock time for runs in a child "
        "process; largest allocation counts):\n");
    if (figures.contains("BM_RenderFrame")) {
        Figures& render = figures["BM_RenderFrame"];
        std::printf(
            "  render frame     %8.1f %s/frame, %g heap allocations/frame (plugin %g, SDK %g)\n",
            render.time, render.unit.c_str(), render.counters["allocs_per_frame"],
            render.counters["plugin_allocs_per_frame"], render.counters["sdk_allocs_per_frame"]);
    }
    if (figures.contains("BM_HostCallFloor")) {
        Figures& floor = figures["BM_HostCallFloor"];
        const double calls = floor.counters["host_calls_per_frame"];
        std::printf(
            "  host-call floor  %8.1f %s/frame, %g host calls (%.2f %s each), %g heap "
            "allocations/frame\n",
            floor.time, floor.unit.c_str(), calls, floor.time / calls, floor.unit.c_str(),
            floor.counters["allocs_per_frame"]);
    }
    if (figures.contains("BM_RenderFrame") && figures.contains("BM_HostCallFloor")) {
        std::printf("  render / floor   %8.2f\n",
                    figures["BM_RenderFrame"].time / figures["BM_HostCallFloor"].time);
    }
    if (figures.contains("BM_RawPixels")) {
        const Figures& raw = figures["BM_RawPixels"];
        std::printf("  a distinct 1920x1080 picture, against writing its raw pixels (%.2f %s):\n",
                    raw.time, raw.unit.c_str());
        const char* parts[][2] = {{"BM_Paint", "painted"},
                                  {"BM_Png", "its PNG, written"},
                                  {"BM_SmallCopy", "its small copy"},
                                  {"BM_SmallCopyPng", "the small copy's PNG, written"},
                                  {"BM_ReportPicture", "a report's picture: all four"}};
        for (const auto& [name, what] : parts) {
            if (!figures.contains(name)) continue;
            std::printf("    %-30s %7.2f %s, ratio %.2f\n", what, figures[name].time,
                        figures[name].unit.c_str(), figures[name].time / raw.time);
        }
        if (figures.contains("BM_Png")) {
            std::printf("    a PNG's bytes                  %7.0f\n",
                        figures["BM_Png"].counters["bytes"]);
        }
    }
    // Only what the outputs add is set against the raw frames, though the time printed is the
    // whole run's: 900 ms with outputs, 100 without and 400 for raw frames give (900 - 100) / 400
    // = 2.00.
    const char* none = "BM_ClockRun/none";
    if (figures.contains(none) && figures.contains("BM_RawFrames")) {
        const double raw = figures["BM_RawFrames"].time;
        std::printf(
            "  120 frames of a match, the clock changing: a run less the run without outputs "
            "(%.0f %s), against 120 raw frames written (%.1f):\n",
            figures[none].time, figures[none].unit.c_str(), raw);
        for (const char* outputs : {"frames", "report"}) {
            const std::string name = std::string("BM_ClockRun/") + outputs;
            if (!figures.contains(name)) continue;
            std::printf("    --%-8s %7.0f %s, ratio %.2f\n", outputs, figures[name].time,
                        figures[name].unit.c_str(),
                        (figures[name].time - figures[none].time) / raw);
        }
    }
    const char* traced = "BM_ScenarioOf100000Frames/traced";
    const char* untraced = "BM_ScenarioOf100000Frames/untraced";
    const char* copy = "BM_CopyTraceBytes";
    if (figures.contains(traced) && figures.contains(untraced) && figures.contains(copy)) {
        // The untraced run plus a copy of the trace stands for the least a traced run could cost:
        // 300 ms and 50 ms make 350, so 420 ms traced gives 1.20.
        const double floor = figures[untraced].time + figures[copy].time;
        std::printf(
            "  100,000 frames   %8.0f %s traced; untraced %.0f, its trace's bytes copied %.0f, "
            "traced / (untraced + copy) %.2f\n",
            figures[traced].time, figures[traced].unit.c_str(), figures[untraced].time,
            figures[copy].time, figures[traced].time / floor);
    }
    const char* child = "BM_StartUp/child";
    const char* inProcess = "BM_StartUp/in_process";
    if (figures.contains(child) && figures.contains(inProcess)) {
        std::printf("  a run's start    %8.2f %s in a child; %.2f in this process, ratio %.2f\n",
                    figures[child].time, figures[child].unit.c_str(), figures[inProcess].time,
                    figures[child].time / figures[inProcess].time);
    }
    if (figures.contains("BM_LoadUnloadCycle")) {
        Figures& cycle = figures["BM_LoadUnloadCycle"];
        std::printf("  load + unload    %8.1f %s/cycle, %g heap allocations/cycle\n", cycle.time,
                    cycle.unit.c_str(), cycle.counters["allocs_per_cycle"]);
    }
}

}  // namespace

// A child has to be recognised before anything else, since its arguments are a host command and
// not options of the benchmark library.
int main(int argc, char** argv) {
    // The runs this program plays start it again as their child.
    if (host::startedAsChild(argc, argv)) return host::runCommand(argc, argv);
    // Done before any timing: a floor whose calls differ from render's ends the program here with
    // status 2.
    match::checkFloorMatchesRender();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printSummary(reporter.figures);
    return 0;
}
