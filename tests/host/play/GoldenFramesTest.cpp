// Every picture the golden scenarios write, as korvane-host writes them with
// --frames and --report: each named frame, each report picture and its small
// copy, read back by libpng and compared with its drawing painted afresh.
// Between them the scenarios use every canvas size that matters, from 1 x 1
// to 16384 x 16384.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Host.h"
#include "Pictures.h"
#include "Play.h"
#include "PngDecoding.h"
#include "TestFolder.h"
#include "TestTexts.h"
#include "Thumbnail.h"

namespace fs = std::filesystem;

namespace {

// The drawing of every frame, by the line of its command.
class FrameDrawings : public host::RunObserver {
public:
    std::map<std::int64_t, std::string> drawings;
    std::map<std::string, std::int64_t> lineOfName;  // named frames

    void stepStarted(const host::Step& step) override {
        line_ = step.line;
        if (!step.frameName.empty()) lineOfName[std::string(step.frameName)] = step.line;
    }
    void frameDrawn(const sim::Drawing& drawing) override { drawings[line_] = drawing.bytes(); }

private:
    std::int64_t line_ = 0;
};

FrameDrawings drawingsOf(const fs::path& scenario) {
    const std::string source = readFile(scenario);
    FrameDrawings frames;
    host::Host host;
    host.observer = &frames;
    host.keepEveryDrawing = true;
    host.run(host::CommandReader(source, scenario.string()));
    return frames;
}

sim::Image painted(const std::string& drawingBytes) {
    return paintedAfresh(*sim::Drawing::read(drawingBytes));
}

// The line N of a report picture's file, line-N.png or line-N-small.png.
std::int64_t lineOfPicture(const std::string& file) {
    return std::stoll(file.substr(std::string("line-").size()));
}

class GoldenFramesTest : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenFramesTest, DecodeToTheirDrawingsPainted) {
    const fs::path scenario = fs::path(SCENARIOS_FOLDER) / (GetParam() + ".txt");
    TestFolder work;
    host::PlayOptions options;
    options.scenarioPath = scenario.string();
    options.framesDirectory = (work / "frames").string();
    options.reportDirectory = (work / "report").string();
    options.inProcess = true;
    ASSERT_EQ(host::play(options), 0);
    const FrameDrawings frames = drawingsOf(scenario);

    for (const auto& [name, line] : frames.lineOfName) {
        EXPECT_TRUE(decodesTo(readFile(work / "frames" / name), painted(frames.drawings.at(line))))
            << name;
    }
    int pictures = 0;
    fs::create_directories(work / "report/frames");  // none when nothing was drawn
    for (const auto& entry : fs::directory_iterator(work / "report/frames")) {
        const std::string file = entry.path().filename().string();
        if (file.ends_with("-small.png")) continue;
        ++pictures;
        const std::int64_t line = lineOfPicture(file);
        const sim::Image full = painted(frames.drawings.at(line));
        EXPECT_TRUE(decodesTo(readFile(entry.path()), full)) << file;
        const fs::path small =
            work / "report/frames" / ("line-" + std::to_string(line) + "-small.png");
        EXPECT_TRUE(decodesTo(readFile(small), host::thumbnailOf(full, host::Pictures::smallWidth,
                                                                 host::Pictures::smallHeight)))
            << small;
    }
    // Every distinct drawing with pixels has its picture.
    std::set<std::string> distinct;
    for (const auto& [line, drawing] : frames.drawings) {
        if (sim::Drawing::read(drawing)->hasPixels()) distinct.insert(drawing);
    }
    EXPECT_EQ(pictures, int(distinct.size()));
}

std::vector<std::string> goldenScenarios() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(SCENARIOS_FOLDER)) {
        if (entry.path().extension() == ".txt") names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, GoldenFramesTest, ::testing::ValuesIn(goldenScenarios()),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

}  // namespace
