// What one frame of the overlay costs: the plugin's render as the host calls
// it, against the bare host calls that render makes; and what loading and
// unloading the plugin costs. Tracing is off throughout, as in a match.

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Allocations.h"
#include "Host.h"
#include "Scenario.h"

namespace {

// 1920x1080 in a game, two teams with scores and colours, a car with boost;
// the overlay switched on first and started by the round's start event, so
// render is the registered drawable.
constexpr std::string_view matchScenario = R"(
load
cvar overlayplugin_enabled 1
canvas 1920 1080
ingame on
server local seconds 187
server local team 0 score 2 color 0.1 0.4 1 1
server local team 1 score 3 color 1 0.5 0.2 1
server local player 0
car boost 0.335
event "Function GameEvent_Soccar_TA.Active.StartRound"
expect drawables 1
)";

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "korvane-bench: %s\n", message.c_str());
    std::exit(2);
}

void playMatchSetUp(host::Host& host) {
    try {
        for (const host::Command& command : host::parseScenario(matchScenario, "match set-up")) {
            std::string failure = host.execute(command);
            if (!failure.empty())
                fail("match set-up line " + std::to_string(command.line) + ": " + failure);
        }
    } catch (const std::exception& error) {
        fail(error.what());
    }
}

struct Rgba8 {
    int red, green, blue, opacity;
};

// A box, then the position and colour of the text drawn over it.
void boxThenText(CanvasWrapper& canvas, Vector2 boxPos, Rgba8 fill, Vector2 boxSize,
                 Vector2 textPos, Rgba8 textColor) {
    canvas.SetPosition(boxPos);
    canvas.SetColor(static_cast<char>(fill.red), static_cast<char>(fill.green),
                    static_cast<char>(fill.blue), static_cast<char>(fill.opacity));
    canvas.FillBox(boxSize);
    canvas.SetPosition(textPos);
    canvas.SetColor(static_cast<char>(textColor.red), static_cast<char>(textColor.green),
                    static_cast<char>(textColor.blue), static_cast<char>(textColor.opacity));
}

// The calls of one team lookup that settles on the team at `found` of the
// local server's two teams.
TeamWrapper lookUpTeam(const GameWrapper& game, int found) {
    ServerWrapper localServer = game.GetGameEventAsServer();
    game.GetOnlineGame();
    game.IsInGame();
    localServer.IsNull();
    ArrayWrapper<TeamWrapper> teams = localServer.GetTeams();
    PlayerControllerWrapper player = localServer.GetLocalPrimaryPlayer();
    teams.IsNull();
    player.IsNull();
    teams.Count();
    TeamWrapper team;
    for (int i = 0; i <= found; ++i) {
        team = teams.Get(i);
        team.GetTeamNum2();
        player.GetTeamNum2();
    }
    return team;
}

void scoreOf(const GameWrapper& game, int found) {
    TeamWrapper team = lookUpTeam(game, found);
    team.IsNull();
    team.GetScore();
}

// The texts are built once; passing them still copies them, as the
// wrappers take their texts by value.
struct FrameTexts {
    std::string boost = "33";
    std::string clock = "3:07";
    std::string ownScore = "2";
    std::string opposingScore = "3";
};

// Every host call one render of the match makes, in its order and with its
// values, and nothing else: the floor under render's cost. The trace check
// in main() keeps it in step with the plugin.
void makeHostCallsOfOneFrame(const GameWrapper& game, CanvasWrapper& canvas,
                             const FrameTexts& texts) {
    game.IsInOnlineGame();
    game.IsInGame();

    CarWrapper car = game.GetLocalCar();
    car.IsNull();
    BoostWrapper boost = car.GetBoostComponent();
    boost.IsNull();
    boost.GetCurrentBoostAmount();
    ServerWrapper localServer = game.GetGameEventAsServer();
    game.GetOnlineGame();
    game.IsInGame();
    localServer.IsNull();
    localServer.GetSecondsRemaining();
    TeamWrapper own = lookUpTeam(game, 0);
    own.IsNull();
    own.GetCurrentColorList().Get(0);
    TeamWrapper opposing = lookUpTeam(game, 1);
    opposing.IsNull();
    opposing.GetCurrentColorList().Get(0);

    canvas.GetSize();
    canvas.GetStringSize(texts.boost, 9, 9);
    boxThenText(canvas, {1642, 802}, {150, 90, 40, 200}, {229, 229}, {1695, 873},
                {255, 235, 130, 255});
    canvas.DrawString(texts.boost, 9, 9);

    canvas.GetStringSize(texts.clock, 6, 6);
    boxThenText(canvas, {821, 0}, {0, 0, 0, 200}, {279, 89}, {888, 20}, {255, 255, 255, 255});
    canvas.DrawString(texts.clock, 6, 6);

    scoreOf(game, 0);
    canvas.GetStringSize(texts.ownScore, 6, 6);
    boxThenText(canvas, {721, 0}, {25, 102, 255, 200}, {100, 89}, {753, 20}, {255, 252, 250, 255});
    scoreOf(game, 0);
    canvas.DrawString(texts.ownScore, 6, 6);

    scoreOf(game, 1);
    canvas.GetStringSize(texts.opposingScore, 6, 6);
    boxThenText(canvas, {1100, 0}, {255, 127, 51, 200}, {100, 89}, {1132, 20},
                {255, 252, 250, 255});
    scoreOf(game, 1);
    canvas.DrawString(texts.opposingScore, 6, 6);
}

// A canvas of the match's size, as the host hands one to its drawables.
sim::Canvas matchCanvas(const host::Host& host) {
    return sim::Canvas{host.world.canvasSize, {}, {255, 255, 255, 255}, nullptr};
}

std::vector<std::string> traced(host::Host& host, auto&& work) {
    std::vector<std::string> lines;
    host.world.trace.setSink([&lines](std::string_view line) { lines.emplace_back(line); });
    work();
    host.world.trace.setSink({});
    return lines;
}

// Frames after the first few, when everything that is made once is made.
constexpr int warmUpFrames = 16;
constexpr int countedFrames = 1000;

void setAllocationCounters(benchmark::State& state, auto&& oneFrame) {
    void* plugin = dlopen(host::defaultPluginPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    for (int i = 0; i < warmUpFrames; ++i) oneFrame();
    const std::size_t before = allocations::count();
    allocations::startAttributing(dlsym(plugin, "getPlugin"),
                                  reinterpret_cast<void*>(&sim::leadingInt));
    for (int i = 0; i < countedFrames; ++i) oneFrame();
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
    playMatchSetUp(host);
    for (auto _ : state) host.world.drawFrame(nullptr);
    setAllocationCounters(state, [&] { host.world.drawFrame(nullptr); });
}
// Other work on the machine only ever adds time, so the fastest repetition is
// the figure; allocation counts take the largest.
void fastestAndLargest(benchmark::internal::Benchmark* benchmark) {
    benchmark->ComputeStatistics(
        "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
    benchmark->ComputeStatistics(
        "max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

BENCHMARK(BM_RenderFrame)->Apply(fastestAndLargest);

void BM_HostCallFloor(benchmark::State& state) {
    host::Host host;
    playMatchSetUp(host);
    sim::Canvas canvas = matchCanvas(host);
    CanvasWrapper canvasWrapper(reinterpret_cast<std::uintptr_t>(&canvas));
    const GameWrapper& game = *host.gameWrapper;
    const FrameTexts texts;
    for (auto _ : state) makeHostCallsOfOneFrame(game, canvasWrapper, texts);
    setAllocationCounters(state, [&] { makeHostCallsOfOneFrame(game, canvasWrapper, texts); });
    const auto calls = traced(host, [&] { makeHostCallsOfOneFrame(game, canvasWrapper, texts); });
    state.counters["host_calls_per_frame"] = static_cast<double>(calls.size());
}
BENCHMARK(BM_HostCallFloor)->Apply(fastestAndLargest);

void BM_LoadUnloadCycle(benchmark::State& state) {
    host::Host host;
    const std::string path = host::defaultPluginPath();
    // The first load registers the setting for good; later ones find it.
    host.load(path);
    host.unload();
    const std::size_t before = allocations::count();
    for (auto _ : state) {
        host.load(path);
        host.unload();
    }
    state.counters["allocs_per_cycle"] = static_cast<double>(allocations::count() - before) /
                                         static_cast<double>(state.iterations());
}
BENCHMARK(BM_LoadUnloadCycle)->Unit(benchmark::kMicrosecond)->Apply(fastestAndLargest);

// The floor is only a floor while it makes exactly the calls of a render:
// compare the two traces of one frame before measuring anything.
void checkFloorMatchesRender() {
    host::Host host;
    playMatchSetUp(host);
    sim::Canvas canvas = matchCanvas(host);
    CanvasWrapper canvasWrapper(reinterpret_cast<std::uintptr_t>(&canvas));
    const FrameTexts texts;
    const auto render = traced(host, [&] { host.world.drawFrame(nullptr); });
    const auto floor =
        traced(host, [&] { makeHostCallsOfOneFrame(*host.gameWrapper, canvasWrapper, texts); });
    for (std::size_t i = 0; i < render.size() || i < floor.size(); ++i) {
        const std::string rendered = i < render.size() ? render[i] : "(nothing)";
        const std::string made = i < floor.size() ? floor[i] : "(nothing)";
        if (rendered != made) {
            fail("the floor's host calls differ from render's at call " + std::to_string(i + 1) +
                 ": render made '" + rendered + "', the floor made '" + made + "'");
        }
    }
}

// One benchmark's figures: its CPU time per iteration (other work on the
// machine adds less to it than to the wall-clock time) and its counters.
struct Figures {
    double time = 0;
    std::string unit;
    std::map<std::string, double> counters;
};

// Shows the runs as usual and keeps each benchmark's figures for the
// summary: the fastest repetition's time and the largest counters, or those
// of its one run.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter() : ConsoleReporter(OO_Tabular) {}

    std::map<std::string, Figures> figures;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            Figures& kept = figures[run.run_name.function_name];
            const bool single = run.run_type == Run::RT_Iteration;
            if (single || run.aggregate_name == "min") {
                kept.time = run.GetAdjustedCPUTime();
                kept.unit = benchmark::GetTimeUnitString(run.time_unit);
            }
            if (single || run.aggregate_name == "max") {
                for (const auto& [name, counter] : run.counters)
                    kept.counters[name] = counter.value;
            }
        }
    }
};

void printSummary(std::map<std::string, Figures>& figures) {
    std::printf("\nSummary (CPU time of the fastest repetition; largest allocation counts):\n");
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
    if (figures.contains("BM_LoadUnloadCycle")) {
        Figures& cycle = figures["BM_LoadUnloadCycle"];
        std::printf("  load + unload    %8.1f %s/cycle, %g heap allocations/cycle\n", cycle.time,
                    cycle.unit.c_str(), cycle.counters["allocs_per_cycle"]);
    }
}

}  // namespace

int main(int argc, char** argv) {
    checkFloorMatchesRender();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printSummary(reporter.figures);
    return 0;
}
