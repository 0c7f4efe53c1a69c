// A fold says what its steps held; frames shown without their pictures say
// from what to what the HUD's values went.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fold.h"

namespace {

using host::Look;
using host::Op;

struct Step {
    Op op;
    const char* command;
    host::ShownValues shown;
};

std::string summaryOf(Look look, const std::vector<Step>& steps) {
    host::Fold fold;
    std::int64_t line = 10;
    for (const Step& step : steps) fold.add(line++, step.command, step.op, look, step.shown, "x");
    const std::string html = fold.take();
    const std::size_t from = html.find("<summary>") + 9;
    return html.substr(from, html.find("</summary>") - from);
}

TEST(Fold, FramesWithoutTheirPicturesSayWhatTheyShowed) {
    const Look leftOut{Look::Kind::LeftOut};
    const Look picture{Look::Kind::Picture, 3};
    struct Case {
        Look look;
        std::vector<Step> steps;
        const char* summary;
    };
    const Case cases[] = {
        {leftOut,
         {{Op::Frame, "frame", {"4:59", "2-1", "33"}},
          {Op::ServerSeconds, "server local seconds 200", {}},
          {Op::Frame, "frame", {"3:20", "2-1", "40"}}},
         "lines 10–12: 2 frames, their pictures left out, and the clock changes between them; "
         "the clock goes from 4:59 to 3:20; the score stays 2-1; the boost goes from 33 to 40"},
        {leftOut,
         {{Op::Frame, "frame", {"1:00", "0-0", ""}},
          {Op::ServerTeam, "server local team 0 score 1", {}},
          {Op::Frame, "frame", {"1:00", "1-0", ""}}},
         "lines 10–12: 2 frames, their pictures left out, and the teams change between them; the "
         "clock stays 1:00; the score goes from 0-0 to 1-0"},
        // The HUD gone from a frame in the middle: first and last tell it.
        {leftOut,
         {{Op::Frame, "frame", {"1:00", "", ""}}, {Op::Frame, "frame", {"", "", ""}}},
         "lines 10–11: 2 frames, their pictures left out; the clock goes from 1:00 to nothing"},
        // Texts from the plugin come out as text.
        {leftOut,
         {{Op::Frame, "frame", {"<b>", "", ""}}, {Op::Frame, "frame", {"<i>", "", ""}}},
         "lines 10–11: 2 frames, their pictures left out; the clock goes from &lt;b&gt; to "
         "&lt;i&gt;"},
        // One picture shows the same values throughout.
        {picture,
         {{Op::Frame, "frame", {"4:59", "2-1", "33"}},
          {Op::ServerSeconds, "server local seconds 299", {}},
          {Op::Frame, "frame", {"4:59", "2-1", "33"}}},
         "lines 10–12: 2 frames, the same picture, and the clock changes between them"},
        {leftOut,
         {{Op::Frame, "frame", {}}, {Op::Frame, "frame", {}}},
         "lines 10–11: 2 frames, their pictures left out"},
    };
    for (const Case& c : cases) EXPECT_EQ(summaryOf(c.look, c.steps), c.summary);
}

}  // namespace
