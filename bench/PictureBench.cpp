// What a distinct picture costs, each part against writing the picture's raw
// pixels (a temporary file, then renamed, as every output is) in the same
// run: painting it, its PNG, its small copy and the small copy's PNG, and a
// report's picture, all of them together. The pictures are the demo's
// distinct 1920x1080 frames in the order played, so that no picture follows
// itself. Then korvane-host's run of 120 frames of a match whose clock
// changes every frame, with --frames, with --report and without outputs,
// against writing 120 raw frames.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Host.h"
#include "MatchFrame.h"
#include "Painter.h"
#include "Pictures.h"
#include "Play.h"
#include "Png.h"
#include "Repetitions.h"
#include "Scratch.h"
#include "Thumbnail.h"

namespace {

// The demo's distinct 1920x1080 drawings, each unlike the one before.
class DemoDrawings : public host::RunObserver {
public:
    std::vector<sim::Drawing> drawings;

    void frameDrawn(const sim::Drawing& drawing) override {
        const Vector2 size = drawing.canvasSize();
        if (size.X != 1920 || size.Y != 1080) return;
        if (!drawings.empty() && drawings.back().bytes() == drawing.bytes()) return;
        drawings.push_back(drawing);
    }
};

const std::vector<sim::Drawing>& demoDrawings() {
    static const std::vector<sim::Drawing> drawings = [] {
        std::ifstream file(DEMO_SCENARIO, std::ios::binary);
        const std::string source{std::istreambuf_iterator<char>(file), {}};
        DemoDrawings demo;
        host::Host host;
        host.observer = &demo;
        host.keepEveryDrawing = true;
        if (host.run(host::CommandReader(source, DEMO_SCENARIO)) != 0) {
            match::fail("the demo did not run");
        }
        if (demo.drawings.size() < 2) match::fail("the demo has too few distinct frames");
        return demo.drawings;
    }();
    return drawings;
}

// The demo's drawings one after another, round and round.
class NextDrawing {
public:
    const sim::Drawing& operator()() {
        const std::vector<sim::Drawing>& drawings = demoDrawings();
        return drawings[next_++ % drawings.size()];
    }

private:
    std::size_t next_ = 0;
};

sim::Image paintedDemoFrame() {
    host::Painter painter;
    return painter.picture(demoDrawings()[1]);
}

// The baseline: the picture's pixels written as they are.
void BM_RawPixels(benchmark::State& state) {
    const sim::Image picture = paintedDemoFrame();
    const host::OutputFolder folder(scratch());
    for (auto _ : state) {
        folder.write("frame.rgb", [&](const host::ByteWriter& out) {
            out(picture.rgb.data(), picture.rgb.size());
        });
    }
}
BENCHMARK(BM_RawPixels)->Unit(benchmark::kMillisecond)->Apply(fastestAndLargest);

void BM_Paint(benchmark::State& state) {
    host::Painter painter;
    NextDrawing next;
    for (auto _ : state) benchmark::DoNotOptimize(painter.picture(next()).rgb.data());
}
BENCHMARK(BM_Paint)->Unit(benchmark::kMillisecond)->Apply(fastestAndLargest);

// The PNG of a painted frame, encoded and written.
void BM_Png(benchmark::State& state) {
    host::Painter painter;
    NextDrawing next;
    const host::OutputFolder folder(scratch());
    for (auto _ : state) {
        state.PauseTiming();
        const sim::Drawing& drawing = next();
        painter.picture(drawing);
        state.ResumeTiming();
        const std::string& png = painter.png(drawing);
        folder.write("frame.png",
                     [&](const host::ByteWriter& out) { out(png.data(), png.size()); });
    }
    state.counters["bytes"] = static_cast<double>(painter.png(demoDrawings()[1]).size());
}
BENCHMARK(BM_Png)->Unit(benchmark::kMillisecond)->Apply(fastestAndLargest);

void BM_SmallCopy(benchmark::State& state) {
    const sim::Image picture = paintedDemoFrame();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            host::thumbnailOf(picture, host::Pictures::smallWidth, host::Pictures::smallHeight)
                .rgb.data());
    }
}
BENCHMARK(BM_SmallCopy)->Unit(benchmark::kMillisecond)->Apply(fastestAndLargest);

void BM_SmallCopyPng(benchmark::State& state) {
    const sim::Image small = host::thumbnailOf(paintedDemoFrame(), host::Pictures::smallWidth,
                                               host::Pictures::smallHeight);
    const host::OutputFolder folder(scratch());
    for (auto _ : state) {
        folder.write("small.png", [&](const host::ByteWriter& out) { host::writePng(small, out); });
    }
}
BENCHMARK(BM_SmallCopyPng)->Unit(benchmark::kMillisecond)->Apply(fastestAndLargest);

// A report's new picture: painted, its PNG and its small copy's written.
void BM_ReportPicture(benchmark::State& state) {
    const std::size_t count = demoDrawings().size();
    const host::OutputFolder folder(scratch() + "/report");
    host::Painter painter;
    std::unique_ptr<host::Pictures> pictures;
    std::size_t shown = 0;
    for (auto _ : state) {
        if (shown % count == 0) {
            state.PauseTiming();  // a new report, which has seen none of them
            pictures = std::make_unique<host::Pictures>(folder, painter);
            state.ResumeTiming();
        }
        const auto line = static_cast<std::int64_t>(shown % count + 1);
        pictures->show(demoDrawings()[shown % count], line, line, false);
        ++shown;
    }
}
BENCHMARK(BM_ReportPicture)->Unit(benchmark::kMillisecond)->Apply(fastestAndLargest);

// korvane-host's runs of the match, 120 frames, its clock changing before
// each: each frame a distinct picture.
constexpr int clockFrames = 120;

std::string clockScenario(bool named) {
    const std::string path = scratch() + (named ? "/clock-named.txt" : "/clock.txt");
    if (!std::filesystem::exists(path)) {
        std::string text(match::setUpScenario);
        for (int i = 0; i < clockFrames; ++i) {
            text += "server local seconds " + std::to_string(187 - i) + "\nframe";
            text += named ? " frame-" + std::to_string(i) + ".png\n" : "\n";
        }
        std::ofstream(path, std::ios::binary) << text;
    }
    return path;
}

enum class Outputs { None, Frames, Report };

void BM_ClockRun(benchmark::State& state, Outputs outputs) {
    host::PlayOptions options;
    options.scenarioPath = clockScenario(outputs == Outputs::Frames);
    const std::string folder = scratch() + "/run";
    if (outputs == Outputs::Frames) options.framesDirectory = folder;
    if (outputs == Outputs::Report) options.reportDirectory = folder;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
        if (host::play(options) != 0) match::fail("the match of 120 frames did not run");
    }
}
BENCHMARK_CAPTURE(BM_ClockRun, none, Outputs::None)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(fastestAndLargest);
BENCHMARK_CAPTURE(BM_ClockRun, frames, Outputs::Frames)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(fastestAndLargest);
BENCHMARK_CAPTURE(BM_ClockRun, report, Outputs::Report)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(fastestAndLargest);

// The baseline of those runs: 120 frames' raw pixels written, each to a
// file of its own.
void BM_RawFrames(benchmark::State& state) {
    const sim::Image picture = paintedDemoFrame();
    const std::string folder = scratch() + "/raw";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        const host::OutputFolder frames(folder);
        state.ResumeTiming();
        for (int i = 0; i < clockFrames; ++i) {
            frames.write("frame-" + std::to_string(i) + ".rgb", [&](const host::ByteWriter& out) {
                out(picture.rgb.data(), picture.rgb.size());
            });
        }
    }
}
BENCHMARK(BM_RawFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(fastestAndLargest);

}  // namespace
