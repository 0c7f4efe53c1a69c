// The run at a glance: a long match's strip holds its first and last
// pictures, every goal and pictures spread over the whole run, within its
// number; its timeline marks each goal, a link to its step.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "Painter.h"
#include "Report.h"
#include "TestFolder.h"
#include "TestTexts.h"
#include "Wording.h"

namespace fs = std::filesystem;

namespace {

// The HUD as the plugin draws it, on a small canvas: the clock between the
// two scores along the top edge, the boost bottom right.
sim::Drawing hud(int seconds, int left, int right, int boost) {
    constexpr sim::Rgba white{255, 255, 255, 255};
    sim::Drawing drawing({192, 108});
    const std::string clock = std::to_string(seconds / 60) + ":" + (seconds % 60 < 10 ? "0" : "") +
                              std::to_string(seconds % 60);
    drawing.box({72, 0}, {10, 9}, {25, 102, 255, 200});
    drawing.text({74, 1}, std::to_string(left), 1, 1, white);
    drawing.box({82, 0}, {28, 9}, {0, 0, 0, 200});
    drawing.text({84, 1}, clock, 1, 1, white);
    drawing.box({110, 0}, {10, 9}, {255, 127, 51, 200});
    drawing.text({112, 1}, std::to_string(right), 1, 1, white);
    drawing.box({164, 80}, {23, 23}, {150, 90, 40, 200});
    drawing.text({166, 82}, std::to_string(boost), 1, 1, white);
    return drawing;
}

struct Card {
    std::int64_t line;  // of its frame
    std::string markup;
};

std::vector<Card> cardsOf(const std::string& html) {
    std::vector<Card> cards;
    const std::regex card("<a class=\"card\"[^]*?</a>");
    const std::regex line("alt=\"the frame at line ([0-9]+)\"");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), card);
         it != std::sregex_iterator(); ++it) {
        std::smatch found;
        const std::string markup = it->str();
        if (std::regex_search(markup, found, line)) cards.push_back({std::stoll(found[1]), markup});
    }
    return cards;
}

TEST(Strip, ALongMatchIsSeenWholeWithEveryGoal) {
    TestFolder work;
    host::Painter painter;
    host::Report report((work / "report").string(), "long.txt", painter);
    // Past the picture limit: the clock changes every ten frames.
    constexpr int frames = 20000;
    int score[2] = {0, 2};
    std::vector<std::int64_t> goals;
    for (int i = 0; i < frames; ++i) {
        const std::int64_t line = i + 1;
        for (int goal = 1; goal <= 5; ++goal) {
            if (i == frames * goal / 6) {
                ++score[goal % 2 == 1 ? 0 : 1];
                goals.push_back(line);
            }
        }
        report.stepStarted({line, host::Op::Frame, "frame", {}});
        report.frameDrawn(hud(2000 - i / 10, score[0], score[1], i / 150 % 100));
        report.stepEnded({});
    }
    ASSERT_EQ(report.write(0, frames), "");
    const std::string html = readFile(work / "report/index.html");

    const std::vector<Card> cards = cardsOf(html);
    ASSERT_FALSE(cards.empty());
    EXPECT_LE(cards.size(), host::Strip::cards);
    for (std::size_t i = 1; i < cards.size(); ++i) {
        EXPECT_LT(cards[i - 1].line, cards[i].line) << "in the order of the run";
    }
    EXPECT_EQ(cards.front().line, 1);
    EXPECT_NE(cards.front().markup.find("the first picture"), std::string::npos);
    EXPECT_EQ(cards.back().line, frames);
    EXPECT_NE(cards.back().markup.find("<b>line 20,000</b> 0:01, 3-4, boost 33"), std::string::npos)
        << cards.back().markup;
    // Spread over the whole run: a picture in each tenth of it.
    for (int tenth = 0; tenth < 10; ++tenth) {
        EXPECT_TRUE(std::any_of(cards.begin(), cards.end(),
                                [&](const Card& card) {
                                    return card.line > frames * tenth / 10 &&
                                           card.line <= frames * (tenth + 1) / 10;
                                }))
            << "no picture in tenth " << tenth + 1;
    }
    // Each goal, and so the picture after the last goal.
    for (std::int64_t goal : goals) {
        const auto card =
            std::find_if(cards.begin(), cards.end(), [&](const Card& c) { return c.line == goal; });
        ASSERT_NE(card, cards.end()) << "no picture of the goal at line " << goal;
        EXPECT_NE(card->markup.find("the score changes"), std::string::npos);
        EXPECT_NE(card->markup.find("href=\"#line-" + std::to_string(goal) + "\""),
                  std::string::npos);
        EXPECT_NE(html.find("<a href=\"#line-" + std::to_string(goal) + "\"><title>line " +
                            host::grouped(goal) + ": the score changes to "),
                  std::string::npos)
            << "no mark of the goal at line " << goal << " in the timeline";
    }
    EXPECT_NE(cards.back().markup.find("3-4"), std::string::npos);
    // Each card's picture is on disk, its frame cut out of the full picture.
    const std::regex file("src=\"(frames/line-[0-9]+(-small)?\\.png)\"");
    for (const Card& card : cards) {
        for (auto it = std::sregex_iterator(card.markup.begin(), card.markup.end(), file);
             it != std::sregex_iterator(); ++it) {
            EXPECT_TRUE(fs::is_regular_file(work / ("report/" + (*it)[1].str()))) << (*it)[1];
        }
        EXPECT_NE(card.markup.find("alt=\"the top band of the frame at line "), std::string::npos);
        EXPECT_NE(card.markup.find("alt=\"the boost box of the frame at line "), std::string::npos);
    }
}

}  // namespace

namespace {

// A change of score on every frame past the picture limit keeps only the
// pictures the strip shows, a few more each time its share doubles: not one
// a frame.
TEST(Strip, AStormOfGoalsPastTheLimitWritesFewPictures) {
    TestFolder work;
    host::Painter painter;
    host::Report report((work / "report").string(), "goals.txt", painter);
    constexpr int limit = static_cast<int>(host::Pictures::limit);
    constexpr int goals = 20000;
    int line = 0;
    for (int i = 0; i < limit + goals; ++i) {
        report.stepStarted({++line, host::Op::Frame, "frame", {}});
        report.frameDrawn(i < limit ? hud(3000 - i, 0, 0, 0) : hud(60, i - limit + 1, 0, 0));
        report.stepEnded({});
    }
    ASSERT_EQ(report.write(0, static_cast<std::size_t>(line)), "");
    std::size_t pictures = 0;
    for (const auto& entry : fs::directory_iterator(work / "report/frames")) {
        pictures += entry.path().string().ends_with("-small.png") ? 1 : 0;
    }
    EXPECT_GT(pictures, host::Pictures::limit);
    EXPECT_LT(pictures, host::Pictures::limit + 300);
    const std::vector<Card> cards = cardsOf(readFile(work / "report/index.html"));
    ASSERT_FALSE(cards.empty());
    EXPECT_EQ(cards.back().line, line);
    EXPECT_LE(cards.size(), host::Strip::cards);
}

}  // namespace
