// The validator's scenarios grow with the strictness level: rounds with it,
// and the random commands of each match too.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "CheckScenarios.h"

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
