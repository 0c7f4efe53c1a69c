// The validator's scenarios, drawn from a seed: the same seed gives the same
// text, so that a failure replays; they grow with the strictness level:
// rounds with it, and the random commands of each match too.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "CheckScenarios.h"
#include "RandomScenario.h"

namespace {

// Random lines as the fuzzer and random-matches draw them, here from bytes
// drawn from the seed: a hundred a level.
std::string randomLines(std::uint64_t seed, int strictness) {
    host::Choices choices =
        host::Choices::seeded(seed, 4096 * static_cast<std::size_t>(strictness));
    return host::randomScenario(choices, 100 * static_cast<std::size_t>(strictness));
}

}  // namespace

TEST(CheckScenarios, ASeedGivesOneText) {
    const struct {
        const char* what;
        std::string (*scenario)(std::uint64_t seed, int strictness);
        std::uint64_t seed, otherSeed;
        bool same;
    } cases[] = {
        {"random lines", randomLines, 7, 7, true},
        {"random lines", randomLines, 7, 8, false},
        {"load-unload", host::loadUnload, 7, 7, true},
        {"load-unload", host::loadUnload, 7, 8, false},
        {"random-matches", host::randomMatches, 7, 7, true},
        {"random-matches", host::randomMatches, 7, 8, false},
        {"odd-setting-texts", host::oddSettingTexts, 7, 7, true},
        {"odd-setting-texts", host::oddSettingTexts, 7, 8, false},
        {"unload-mid-frames", host::unloadMidFrames, 7, 7, true},
        {"unload-mid-frames", host::unloadMidFrames, 7, 8, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.scenario(c.seed, 1) == c.scenario(c.otherSeed, 1), c.same)
            << c.what << ", seeds " << c.seed << " and " << c.otherSeed;
    }
}

TEST(CheckScenarios, GrowWithTheLevel) {
    struct Case {
        const char* check;
        std::string (*scenario)(std::uint64_t seed, int strictness);
        double fromOneToThree;  // at least, in lines
    };
    const Case cases[] = {
        {"load-unload", host::loadUnload, 2.5},
        {"random-matches", host::randomMatches, 6},
        {"odd-setting-texts", host::oddSettingTexts, 2.5},
        {"unload-mid-frames", host::unloadMidFrames, 2.5},
    };
    for (const Case& c : cases) {
        const std::string one = c.scenario(7, 1);
        const std::string three = c.scenario(7, 3);
        const auto lines = [](const std::string& text) {
            return static_cast<double>(std::count(text.begin(), text.end(), '\n'));
        };
        EXPECT_GE(lines(three), c.fromOneToThree * lines(one)) << c.check;
    }
}
