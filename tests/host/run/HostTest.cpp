// The simulated host with the real plugin library loaded by path.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Host.h"
#include "PluginNames.h"
#include "Scenario.h"
#include "TestTexts.h"

using BakkesMod::Plugin::PluginDescriptor;

namespace {

// Taken from the host's table instead of being spelled out, so the unload test fires the same
// event before and after unloading.
const std::string startRound(host::matchEvents[0].name);

// The host's messages as korvane-host prints them for a scenario s.txt.
class Messages final : public host::RunObserver {
public:
    // The two callbacks that end a step bring no line number, so the line must be stored here
    // before either one reports.
    void stepStarted(const host::Step& step) override { line_ = step.line; }
    void stepEnded(std::string_view failure) override { say(failure); }
    void stepStopped(std::string_view reason) override { say(reason); }

    std::string text;

private:
    void say(std::string_view message) {
        if (!message.empty())
            text += "s.txt:" + std::to_string(line_) + ": " + std::string(message) + "\n";
    }

    std::int64_t line_ = 0;
};

// Drives one host in two ways: `run` goes through the host's own loop, with status and messages,
// while `runEach` executes the commands directly and leaves the plugin loaded for a test to look
// at.
class HostTest : public ::testing::Test {
protected:
    HostTest() {
        // The sink gets only a view, so each line is copied into `trace`.
        host.world.trace.setSink([this](std::string_view line) { trace.emplace_back(line); });
        host.observer = &messages;
    }

    // Messages are cleared first, so `errors` covers this run alone, while `trace` keeps growing
    // over several runs. The tests below expect 0 for success, 1 for failed expectations and 2 for
    // a library that cannot load.
    int run(const std::string& scenario) {
        messages.text.clear();
        const int status = host.run(host::CommandReader(scenario, "s.txt"));
        errors = messages.text;
        return status;
    }

    void runEach(const std::string& scenario) {
        // The whole scenario is parsed before its first command runs, so a malformed line would
        // keep all of them from running.
        for (const auto& command : host::parseScenario(scenario, "s.txt")) host.execute(command);
    }

    // The calls the plugin made, without markers and notes.
    std::vector<std::string> pluginCalls() const {
        std::vector<std::string> calls;
        for (const auto& line : trace) {
            if (!sim::Trace::isHostLine(line)) calls.push_back(line);
        }
        return calls;
    }

    // Declared before `host` and so destroyed after it, which keeps the host's observer pointer
    // valid for the host's whole life.
    Messages messages;
    host::Host host;
    std::vector<std::string> trace;
    std::string errors;
};

}  // namespace

TEST_F(HostTest, NothingOfThePluginRunsAfterUnload) {
    runEach("cvar overlayplugin_enabled 1\ningame on\nserver local team 1\n" +
            loadLine(KORVANE_PLUGIN_PATH) + "event \"" + startRound + "\"\nframe");
    // Hooks and a drawable must exist first, or finding none after the unload would prove nothing.
    ASSERT_EQ(host.world.hooks.size(), 6u);
    ASSERT_EQ(host.world.drawables.size(), 1u);
    runEach("unload");
    // The scenario has not set this variable itself, so a 1 here would be a leftover of the
    // plugin.
    EXPECT_EQ(host.world.findCvar("cl_rendering_scaleform_disabled")->text, "0");
    EXPECT_TRUE(host.world.hooks.empty());
    EXPECT_TRUE(host.world.drawables.empty());
    // The variables may stay, but a flag or callback still attached would lead back into the
    // unloaded plugin.
    for (const auto& [name, cvar] : host.world.cvars) {
        EXPECT_TRUE(cvar.boundFlags.empty()) << name;
        EXPECT_TRUE(cvar.changeCallbacks.empty()) << name;
    }

    // Drops the calls made while loading and unloading, so that only later ones count.
    trace.clear();
    // Sets off what a loaded plugin could react to: events, frames and variable changes. The
    // setting is 1 at this point, so going to 0 and back to 1 makes two real changes.
    runEach("event \"" + startRound + "\"\n" +
            "event \"Function TAGame.Ball_TA.EventExploded\"\n"
            "frame\n"
            "cvar overlayplugin_enabled 0\n"
            "cvar overlayplugin_enabled 1\n"
            "cvar cl_rendering_scaleform_disabled 1\n"
            "frame\n");
    // The host still writes its own markers for these steps, so the filtered calls are compared
    // and not `trace`.
    EXPECT_TRUE(pluginCalls().empty());
    // The setting outlives the plugin.
    EXPECT_EQ(host.world.findCvar("overlayplugin_enabled")->text, "1");
}

TEST_F(HostTest, UnloadLogsAndReloadStartsAfresh) {
    EXPECT_EQ(run("cvar overlayplugin_enabled 1\n" + loadLine(KORVANE_PLUGIN_PATH) +
                  "expect hooks 6\nunload\n" + loadLine(KORVANE_PLUGIN_PATH) +
                  "expect hooks 6\nunload\nexpect hooks 0\n"),
              0)
        << errors;
    int logs = 0;
    // Each match adds 1, so two rounds of loading and unloading must give 2.
    for (const auto& line : trace) logs += line == "CVarManagerWrapper::log \"mmmm yes despacito\"";
    EXPECT_EQ(logs, 2);
    EXPECT_EQ(trace[0], "# 1: cvar overlayplugin_enabled 1");
    // The trace shows just the file name of the source, although the descriptor holds a full path.
    EXPECT_EQ(trace[2],
              "## descriptor: api 95, source \"Korvane.cpp\", class \"Korvane\", name "
              "\"Korvane\", version \"2.0\", type 191");
}

TEST_F(HostTest, ShutsThePluginDownAtTheEnd) {
    // The scenario has no `unload`, so `run` itself has to unload the plugin before it returns.
    EXPECT_EQ(run(loadLine(KORVANE_PLUGIN_PATH)), 0);
    EXPECT_FALSE(host.loaded());
    EXPECT_EQ(trace.back(), "CVarWrapper::getIntValue \"cl_rendering_scaleform_disabled\" -> 0");
}

TEST_F(HostTest, FailedExpectationsAreReportedAndRunGoesOn) {
    EXPECT_EQ(
        run("expect hooks 1\nexpect cvar cl_rendering_scaleform_disabled \"1\"\n"
            "expect cvar nobody x\ncvar nobody y\nexpect cvar nobody y\nexpect drawables 0\n"),
        1);
    EXPECT_EQ(errors,
              "s.txt:1: expected hooks 1, got 0\n"
              "s.txt:2: expected cvar \"cl_rendering_scaleform_disabled\" \"1\", got \"0\"\n"
              "s.txt:3: expected cvar \"nobody\" \"x\", got no such variable\n");
}

TEST_F(HostTest, ALibraryThatCannotLoadStopsTheScenario) {
    EXPECT_EQ(run("load /nonexistent/libKorvane.so\nexpect hooks 1\n"), 2);
    // `rfind` from position 0 tests for a prefix; what follows is the system loader's own wording.
    EXPECT_EQ(errors.rfind("s.txt:1: cannot load /nonexistent/libKorvane.so: ", 0), 0u) << errors;
    EXPECT_FALSE(host.loaded());
}

TEST(Descriptor, IsRefusedUnlessItMatchesTheExports) {
    static char text[] = "x";
    // The unary plus turns a lambda without captures into a plain function pointer, as the
    // descriptor needs.
    auto getPlugin = +[]() -> std::uintptr_t { return 0; };
    auto deleteMe = +[]() {};
    // A body of its own, so that it is never folded into deleteMe.
    auto otherDeleteMe = +[]() {
        static int calls;
        ++calls;
    };
    // The accepted descriptor, from which each refused case departs in one point. The version 95 +
    // 2^32 has the same low 32 bits as 95, so a comparison cut to 32 bits would wrongly accept it.
    const PluginDescriptor good{95, text, text, text, text, 191, getPlugin, deleteMe};
    const struct {
        std::optional<PluginDescriptor> exports;  // none: the library has no descriptor
        std::uintptr_t (*exportedGetPlugin)();
        void (*exportedDeleteMe)();
        const char* refusal;
    } cases[] = {
        {good, getPlugin, deleteMe, ""},
        {std::nullopt, getPlugin, deleteMe, "no descriptor 'exports'"},
        {good, nullptr, deleteMe, "no function 'getPlugin'"},
        {good, getPlugin, nullptr, "no function 'deleteMe'"},
        {PluginDescriptor{94, text, text, text, text, 191, getPlugin, deleteMe}, getPlugin,
         deleteMe, "descriptor API version 94, expected 95"},
        {PluginDescriptor{95 + (std::uint64_t{1} << 32), text, text, text, text, 191, getPlugin,
                          deleteMe},
         getPlugin, deleteMe, "descriptor API version 4294967391, expected 95"},
        {PluginDescriptor{95, text, text, text, text, 191, getPlugin, otherDeleteMe}, getPlugin,
         deleteMe, "descriptor entry points differ from the exported 'getPlugin' and 'deleteMe'"},
        {PluginDescriptor{95, text, text, nullptr, text, 191, getPlugin, deleteMe}, getPlugin,
         deleteMe, "descriptor texts missing"},
    };
    for (const auto& c : cases) {
        // A null pointer stands for a library without the descriptor.
        const PluginDescriptor* exports = c.exports ? &*c.exports : nullptr;
        EXPECT_EQ(host::checkDescriptor(exports, c.exportedGetPlugin, c.exportedDeleteMe),
                  c.refusal);
    }
}
