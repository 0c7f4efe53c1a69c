// The soak's rule: memory or a count that grows from the second tenth of the
// rounds to the last is a leak; warm-up, noise and ups and downs are not.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Soak.h"

using host::SoakSample;

namespace {

constexpr std::size_t base = 300 * 1024;
constexpr std::size_t kib = 1024;

// A hundred rounds; the function gives each round's sample from its index.
std::vector<SoakSample> rounds(const std::function<SoakSample(std::size_t)>& at) {
    std::vector<SoakSample> samples;
    for (std::size_t i = 0; i < 100; ++i) samples.push_back(at(i));
    return samples;
}

SoakSample memory(std::size_t bytes) {
    SoakSample sample;
    sample.memory = bytes;
    sample.hooks = 6;
    sample.callbacks = 1;
    sample.bindings = 1;
    sample.variables = 2;
    return sample;
}

// The heap flat, one count at a value.
SoakSample with(std::size_t SoakSample::*count, std::size_t value) {
    SoakSample sample = memory(base);
    sample.*count = value;
    return sample;
}

struct Case {
    const char* what;
    std::function<SoakSample(std::size_t)> at;
    std::string growth;  // the start of the verdict; empty: nothing grows
};

const Case cases[] = {
    {"flat", [](std::size_t) { return memory(base); }, ""},
    {"noise within the bound", [](std::size_t i) { return memory(i % 2 ? base + 60 * kib : base); },
     ""},
    {"warm-up in the first tenth",
     [](std::size_t i) { return memory(base + std::min<std::size_t>(i, 9) * 100 * kib); }, ""},
    {"a leak of a kilobyte a round", [](std::size_t i) { return memory(base + i * kib); },
     "the heap in use grows with the matches: 319 KiB at most in matches 11 to 20, 390 KiB at "
     "least in matches 91 to 100 (more than 64 KiB apart)"},
    {"a leak below the bound over the rounds",
     [](std::size_t i) { return memory(base + i * kib / 2); }, ""},
    {"hooks up and down", [](std::size_t i) { return with(&SoakSample::hooks, i % 3 ? 6 : 0); },
     ""},
    {"a hook more each round", [](std::size_t i) { return with(&SoakSample::hooks, 6 + i); },
     "the number of event hooks grows with the matches: 25 at most in matches 11 to 20, 96 at "
     "least in matches 91 to 100"},
    {"one drawable more from the middle on",
     [](std::size_t i) { return with(&SoakSample::drawables, i < 50 ? 0 : 1); },
     "the number of drawables grows"},
    {"a value-changed callback more every ten rounds",
     [](std::size_t i) { return with(&SoakSample::callbacks, 1 + i / 10); },
     "the number of value-changed callbacks grows"},
    {"a binding more every ten rounds",
     [](std::size_t i) { return with(&SoakSample::bindings, 1 + i / 10); },
     "the number of console-variable bindings grows"},
    {"a console variable more each round",
     [](std::size_t i) { return with(&SoakSample::variables, 2 + i); },
     "the number of console variables grows"},
};

}  // namespace

TEST(SoakRule, GrowthIsALeakAndNothingElseIs) {
    for (const Case& c : cases) {
        const std::string verdict = host::describeGrowth(rounds(c.at), "matches");
        if (c.growth.empty()) {
            EXPECT_EQ(verdict, "") << c.what;
        } else {
            EXPECT_EQ(verdict.substr(0, c.growth.size()), c.growth) << c.what << ": " << verdict;
        }
    }
}

TEST(SoakRule, TooFewRoundsTellNothing) {
    // Fewer than ten rounds have no tenths to compare; nothing is read past them.
    std::vector<SoakSample> samples;
    for (std::size_t i = 0; i < 9; ++i) samples.push_back(memory(base + i * 1024 * kib));
    EXPECT_EQ(host::describeGrowth(samples, "matches"), "");
    EXPECT_EQ(host::describeGrowth({}, "matches"), "");
}
