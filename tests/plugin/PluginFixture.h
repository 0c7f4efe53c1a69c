#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "Host.h"
#include "Korvane.h"
#include "Scenario.h"

// A Korvane object, value-initialised as the factory makes it, wired to a
// host whose world the test sets up in the scenario language. Every call
// the plugin makes is recorded in `calls`.
class PluginFixture : public ::testing::Test {
protected:
    PluginFixture() {
        plugin.cvarManager = host.cvarManager;
        plugin.gameWrapper = host.gameWrapper;
        host.world.trace.setSink([this](std::string_view line) { calls.emplace_back(line); });
    }

    ~PluginFixture() override { host.world.removePluginCallbacks(); }

    // Carries out scenario commands, then forgets the calls they caused.
    void given(std::string_view scenario) {
        for (const host::Command& command : host::parseScenario(scenario, "given")) {
            EXPECT_EQ(host.execute(command), "");
        }
        calls.clear();
    }

    void load() {
        plugin.onLoad();
        loaded = true;
        calls.clear();
    }

    // Loaded with the setting on, in a match: two teams, scores 2 and 1.
    // The whole world is set afresh, so a test may call it once a case.
    void inMatch(std::string_view more = {}) {
        given(
            "cvar overlayplugin_enabled 1\n"
            "ingame on\n"
            "online off\n"
            "server local null\n"
            "server online null\n"
            "server local seconds 65\n"
            "server local team 0 score 2 color 0.1 0.4 1.0 1\n"
            "server local team 1 score 1 color 1.0 0.5 0.2 1\n"
            "server local player 0\n"
            "car boost 0.335\n");
        if (!loaded) load();
        given(more);
    }

    // Draws one frame on a canvas of the given size, recording only its calls.
    void renderAt(int width, int height) {
        sim::Canvas canvas;
        canvas.size = {width, height};
        calls.clear();
        plugin.render(CanvasWrapper(reinterpret_cast<std::uintptr_t>(&canvas)));
    }

    std::vector<std::string> callsStartingWith(std::string_view prefix) const {
        std::vector<std::string> found;
        for (const auto& call : calls) {
            if (call.rfind(prefix, 0) == 0) found.push_back(call);
        }
        return found;
    }

    std::string text(std::string_view name) {
        const sim::CVar* cvar = host.world.findCvar(name);
        return cvar ? cvar->text : "<none>";
    }

    host::Host host;
    Korvane plugin{};
    bool loaded = false;
    std::vector<std::string> calls;
};
