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

// A failed soak's page plots what it measured, as it measured it: the heap
// with the stretches the rule compares and its limit, and the live objects.
TEST(SoakRule, ItsChartsAreWhatItMeasured) {
    const std::vector<SoakSample> matches =
        rounds([](std::size_t i) { return memory(base + i * kib); });
    const std::vector<SoakSample> cycles(20, memory(base));
    const std::vector<host::Chart> charts = host::soakCharts(host::measurementsOf(matches, cycles));
    ASSERT_EQ(charts.size(), 4u);

    const host::Chart& heap = charts[0];
    EXPECT_EQ(heap.title, "the heap in use after each match, as the soak measured it");
    EXPECT_EQ(heap.unit, "KiB");
    ASSERT_EQ(heap.lines.size(), 1u);
    ASSERT_EQ(heap.lines[0].values.size(), 100u);
    EXPECT_EQ(heap.lines[0].values[0], 300);
    EXPECT_EQ(heap.lines[0].values[99], 399);
    ASSERT_EQ(heap.stretches.size(), 2u);
    EXPECT_EQ(heap.stretches[0].first, 11u);
    EXPECT_EQ(heap.stretches[0].last, 20u);
    EXPECT_EQ(heap.stretches[1].first, 91u);
    EXPECT_EQ(heap.stretches[1].last, 100u);
    EXPECT_EQ(heap.stretches[1].name, "matches 91 to 100");
    // The most in the second tenth, 319 KiB, and the bound: as the rule has it.
    EXPECT_EQ(heap.limit, 319 + 64);
    EXPECT_EQ(heap.limitName, "the limit, the most in matches 11 to 20 and 64 KiB");

    const host::Chart& objects = charts[1];
    ASSERT_EQ(objects.lines.size(), 5u);
    EXPECT_EQ(objects.lines[0].name, "event hooks");
    EXPECT_EQ(objects.lines[0].values[50], 6);
    EXPECT_EQ(objects.lines[4].name, "console variables");
    EXPECT_EQ(objects.lines[4].values[50], 2);

    EXPECT_EQ(charts[2].title,
              "the heap in use after each load/unload cycle, as the soak measured it");
    EXPECT_EQ(charts[2].lines[0].values.size(), 20u);
    EXPECT_EQ(charts[3].stretches[1].name, "cycles 19 to 20");

    const std::string svg = host::chartMarkup(heap);
    EXPECT_NE(svg.find("<line class=\"limit\""), std::string::npos);
    EXPECT_NE(svg.find("the limit, the most in matches 11 to 20 and 64 KiB: 383 KiB"),
              std::string::npos);
    EXPECT_NE(svg.find("<polyline class=\"measure\""), std::string::npos);
    EXPECT_NE(svg.find("<figcaption>the heap in use after each match, as the soak measured "
                       "it</figcaption>"),
              std::string::npos);
    EXPECT_TRUE(host::soakCharts("").empty());
}
