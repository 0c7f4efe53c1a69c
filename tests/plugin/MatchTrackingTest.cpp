/*
 * Drives the plugin against a simulated host and checks three things together: the exact sequence
 * of host calls, the plugin's own flags, and the hooks, drawables and variables left in the host.
 * The flow under test runs from the setting to the event hooks, and from the events to the
 * drawable and the game's display variable. Expected call logs are joined from small helpers, so
 * their order matters as much as their content. Cases that share one plugin must reset both the
 * host and the plugin's flags in between.
 */
#include <functional>

#include "PluginNames.h"
#include "RandomScenario.h"

#include "PluginFixture.h"

namespace {

using host::matchEvents;

// The host's own list of the six events, in hooking order.
std::string eventName(std::size_t row) { return std::string(matchEvents[row].name); }

// Builds the log expected when the same host call is made once for each event, in table order. The
// names are quoted as the log quotes them.
std::vector<std::string> eachEvent(const char* call) {
    std::vector<std::string> calls;
    for (const auto& event : matchEvents)
        calls.push_back(std::string(call) + " " + host::jsonQuoted(event.name));
    return calls;
}

// Joins two stretches of an expected log; the operands' order is the order of the calls. Taking
// the first by value lets a chain of + extend a copy and leave the helpers' results alone.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A read of the display variable leaves two entries, the lookup and the value.
const std::string readDisplay = "CVarManagerWrapper::getCvar \"cl_rendering_scaleform_disabled\"";
std::vector<std::string> displayReads(int value) {
    return {readDisplay, "CVarWrapper::getIntValue \"cl_rendering_scaleform_disabled\" -> " +
                             std::to_string(value)};
}
// A change is a read followed by a second lookup and the write, so displaySet(0, 1) stands for
// four entries: lookup, read of 0, lookup, write of 1.
std::vector<std::string> displaySet(int from, int to) {
    return displayReads(from) +
           std::vector<std::string>{
               readDisplay,
               "CVarWrapper::setValue \"cl_rendering_scaleform_disabled\" " + std::to_string(to)};
}

}  // namespace

// Brings plugin and host to a chosen state before the call under test. The log is empty once start
// returns, so that a case sees only the calls it triggers itself.
class MatchTrackingTest : public PluginFixture {
protected:
    // The setting, the game and the display variable as a case starts them.
    void start(bool hooked, bool registered, bool on, const char* game, int display) {
        // The setting is in place before loading, since loading acts on it. The host is in a game
        // at this point because startOverlay does nothing outside one.
        given(std::string("ingame on\ncvar overlayplugin_enabled ") + (on ? "1" : "0"));
        load();
        if (hooked) plugin.hookMatchEvents();
        if (registered) plugin.startOverlay("");
        // The case's own game state and display value come last: startOverlay sets the display
        // variable to 1 and would overwrite an earlier value.
        given(std::string(game) + "\ncvar cl_rendering_scaleform_disabled " +
              std::to_string(display));
    }

    CVarWrapper setting() { return host.cvarManager->getCvar("overlayplugin_enabled"); }
};

// Starting asks for an online game only when IsInGame is false, and outside both it changes
// nothing, even with a drawable registered. With the setting off, a start in a game registers no
// drawable with the host but still sets drawableRegistered and the display variable, so the flag
// alone does not prove that the host holds a drawable. A stop corrects the display variable even
// when nothing was registered.
TEST_F(MatchTrackingTest, DrawableFollowsStartAndStop) {
    // clang-format off
    const struct {
        const char* name;
        bool registered, on;
        const char* game;
        int display;
        // A member pointer lets starts and stops share one table; both take the event's text,
        // which has no effect on the outcome.
        void (Korvane::*trigger)(std::string);
        std::vector<std::string> calls;
        bool nextRegistered;
        std::size_t drawables;
        const char* nextDisplay;
    } cases[] = {
        {"start outside a game", false, true, "ingame off\nonline off", 0, &Korvane::startOverlay,
         {"GameWrapper::IsInGame -> false", "GameWrapper::IsInOnlineGame -> false"}, false, 0, "0"},
        {"start outside a game, registered", true, true, "ingame off\nonline off", 1, &Korvane::startOverlay,
         {"GameWrapper::IsInGame -> false", "GameWrapper::IsInOnlineGame -> false"}, true, 1, "1"},
        {"start in a game", false, true, "ingame on", 0, &Korvane::startOverlay,
         std::vector<std::string>{"GameWrapper::IsInGame -> true", "GameWrapper::RegisterDrawable"} +
             displaySet(0, 1),
         true, 1, "1"},
        {"start in an online game", false, true, "ingame off\nonline on", 0, &Korvane::startOverlay,
         std::vector<std::string>{"GameWrapper::IsInGame -> false", "GameWrapper::IsInOnlineGame -> true",
                                  "GameWrapper::RegisterDrawable"} +
             displaySet(0, 1),
         true, 1, "1"},
        {"start in a game, switched off", false, false, "ingame on", 0, &Korvane::startOverlay,
         std::vector<std::string>{"GameWrapper::IsInGame -> true"} + displaySet(0, 1), true, 0, "1"},
        {"second start", true, true, "ingame on", 1, &Korvane::startOverlay,
         std::vector<std::string>{"GameWrapper::IsInGame -> true"} + displayReads(1), true, 1, "1"},
        {"second start, display 2", true, true, "ingame on", 2, &Korvane::startOverlay,
         std::vector<std::string>{"GameWrapper::IsInGame -> true"} + displaySet(2, 1), true, 1, "1"},
        {"stop", true, true, "ingame on", 1, &Korvane::stopOverlay,
         std::vector<std::string>{"GameWrapper::UnregisterDrawables"} + displaySet(1, 0), false, 0, "0"},
        {"stop with nothing registered", false, true, "ingame on", 0, &Korvane::stopOverlay,
         displayReads(0), false, 0, "0"},
        {"stop with nothing registered, display 1", false, true, "ingame off", 1, &Korvane::stopOverlay,
         displaySet(1, 0), false, 0, "0"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(true, c.registered, c.on, c.game, c.display);
        (plugin.*c.trigger)("any text");
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(plugin.drawableRegistered, c.nextRegistered);
        EXPECT_EQ(host.world.drawables.size(), c.drawables);
        EXPECT_EQ(text("cl_rendering_scaleform_disabled"), c.nextDisplay);
        // Removing the host's side leaves the plugin's flags as they are. Both must be cleared, or
        // the next case would find eventsHooked set and hook nothing.
        host.world.removePluginCallbacks();
        plugin.eventsHooked = plugin.drawableRegistered = false;
    }
}

// The flag eventsHooked makes the second call do nothing; without it each event would reach its
// handler twice.
TEST_F(MatchTrackingTest, HooksAreInstalledOnceInTableOrder) {
    start(false, false, false, "ingame off", 0);
    plugin.hookMatchEvents();
    EXPECT_EQ(calls, eachEvent("GameWrapper::HookEvent"));
    EXPECT_TRUE(plugin.eventsHooked);
    // Emptied so that any entry found below belongs to the second call.
    calls.clear();
    plugin.hookMatchEvents();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(host.world.hooks.size(), 6u);
}

TEST_F(MatchTrackingTest, EventsReachTheirHandlers) {
    start(true, false, true, "ingame on", 0);
    // The second round begins from the state the first one left, so a handler that works only once
    // would show up here. Start events that follow each other must still leave a single drawable.
    for (int round = 0; round < 2; ++round) {
        for (const auto& event : matchEvents) {
            const std::string name(event.name);
            const bool startEvent = event.starts;
            host.world.fireEvent(name);
            EXPECT_EQ(plugin.drawableRegistered, startEvent) << name;
            EXPECT_EQ(host.world.drawables.size(), startEvent ? 1u : 0u) << name;
            EXPECT_EQ(text("cl_rendering_scaleform_disabled"), startEvent ? "1" : "0") << name;
        }
    }
}

// Old text against new value: switching on only from exactly "0"; switching
// off from every other text, so that an odd text can never strand the hooks.
TEST_F(MatchTrackingTest, SettingChangesFollowTheOldText) {
    // What a change should do to the hooks, given the text before it and the value after it.
    enum Outcome { switchesOn, switchesOff, staysAsItWas };
    // clang-format off
    const struct {
        const char* oldText;
        bool nowOn;
        Outcome outcome;
    } cases[] = {
        {"0", true, switchesOn},       {"0", false, staysAsItWas},
        {"1", true, staysAsItWas},     {"1", false, switchesOff},
        {"00", true, staysAsItWas},    {"00", false, switchesOff},
        {"1.0", true, staysAsItWas},   {"1.0", false, switchesOff},
        {"true", true, staysAsItWas},  {"true", false, switchesOff},
        {" 1", true, staysAsItWas},    {" 1", false, switchesOff},
        {"", true, staysAsItWas},      {"", false, switchesOff},
        {"2", true, staysAsItWas},     {"2", false, switchesOff},
        {"-1", true, staysAsItWas},    {"-1", false, switchesOff},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("old \"") + c.oldText + "\", now " + (c.nowOn ? "on" : "off"));
        // In a game; from on, hooked with the overlay shown.
        given(std::string("ingame on\ncvar overlayplugin_enabled ") +
              (c.outcome == switchesOn ? "0" : "1"));
        load();
        // The first event is a start: it registers the drawable and sets the display variable to
        // 1, so that switching off has something to undo.
        if (c.outcome != switchesOn) host.world.fireEvent(eventName(0));
        // The host updates the text and the bound flag before it calls back.
        host.world.findCvar("overlayplugin_enabled")->text = c.nowOn ? "1" : "0";
        *plugin.enabled = c.nowOn;
        CVarWrapper cvar = setting();
        // The lookup above is the test's own and must not count as a call of the plugin.
        calls.clear();

        // Called directly, because this way the old text can be any string, whatever the host's
        // variable really held before.
        plugin.onEnabledChanged(c.oldText, cvar);

        ASSERT_FALSE(calls.empty());
        // The new value is read from the variable before anything else, in all three outcomes.
        EXPECT_EQ(calls[0], std::string("CVarWrapper::getBoolValue \"overlayplugin_enabled\" -> ") +
                                (c.nowOn ? "true" : "false"));
        switch (c.outcome) {
        case switchesOn:
            // Entry 0 is the read of the setting and entries 1 to 6 are the hooks. The overlay's
            // start, which follows because a game is running, is checked by its effects below.
            EXPECT_EQ(std::vector<std::string>(calls.begin() + 1, calls.begin() + 7),
                      eachEvent("GameWrapper::HookEvent"));
            EXPECT_TRUE(plugin.eventsHooked);
            EXPECT_TRUE(plugin.drawableRegistered);
            EXPECT_EQ(text("cl_rendering_scaleform_disabled"), "1");
            break;
        case switchesOff:
            // The hooks go before the drawable and the display variable are put back, and nothing
            // else may be called.
            EXPECT_EQ(calls, std::vector<std::string>{calls[0]} +
                                 eachEvent("GameWrapper::UnhookEvent") +
                                 std::vector<std::string>{"GameWrapper::UnregisterDrawables"} +
                                 displaySet(1, 0));
            EXPECT_FALSE(plugin.eventsHooked);
            EXPECT_FALSE(plugin.drawableRegistered);
            EXPECT_TRUE(host.world.hooks.empty());
            EXPECT_TRUE(host.world.drawables.empty());
            EXPECT_EQ(text("cl_rendering_scaleform_disabled"), "0");
            break;
        case staysAsItWas:
            // Reading the setting is the only call. For old text "0" and a new value of off, the
            // hooks made at the start of the case stay: the old text decides, not eventsHooked.
            EXPECT_EQ(calls.size(), 1u);
            EXPECT_TRUE(plugin.eventsHooked);
            break;
        }
        host.world.removePluginCallbacks();
        plugin.eventsHooked = plugin.drawableRegistered = false;
    }
}

// Switching on tries to start the overlay at once, but outside a game that ends before the display
// variable is touched, so its 1 survives.
TEST_F(MatchTrackingTest, SwitchingOnOutsideAGameOnlyHooks) {
    load();
    given("cvar cl_rendering_scaleform_disabled 1\ncvar overlayplugin_enabled 1");
    EXPECT_TRUE(plugin.eventsHooked);
    EXPECT_EQ(host.world.hooks.size(), 6u);
    EXPECT_FALSE(plugin.drawableRegistered);
    EXPECT_EQ(text("cl_rendering_scaleform_disabled"), "1");
}

TEST_F(MatchTrackingTest, SwitchingOffWithoutHooksStillStops) {
    start(false, true, true, "ingame on", 1);
    given("cvar overlayplugin_enabled 1");
    CVarWrapper cvar = setting();
    calls.clear();
    // The old text "1" alone must not switch anything off; the value read from the variable has to
    // be false as well.
    plugin.onEnabledChanged("1", cvar);
    // The setting reads true here: nothing happens.
    EXPECT_EQ(calls.size(), 1u);
    // This change goes through the host, which calls the plugin back with the old text "1".
    given("cvar overlayplugin_enabled 0");
    EXPECT_TRUE(host.world.drawables.empty());
    EXPECT_EQ(text("cl_rendering_scaleform_disabled"), "0");
}

TEST_F(MatchTrackingTest, OddTextThenOffLeavesNoHooks) {
    // "2" switches on from "0"; the next "0" must switch off although the
    // old text is not "1".
    given("ingame on");
    load();
    given("cvar overlayplugin_enabled 2");
    EXPECT_EQ(host.world.hooks.size(), 6u);
    EXPECT_EQ(text("cl_rendering_scaleform_disabled"), "1");
    given("cvar overlayplugin_enabled 0");
    EXPECT_TRUE(host.world.hooks.empty());
    EXPECT_TRUE(host.world.drawables.empty());
    EXPECT_EQ(text("cl_rendering_scaleform_disabled"), "0");
    // A start event that reaches no hook leaves the display variable at 0.
    host.world.fireEvent(eventName(0));
    EXPECT_EQ(text("cl_rendering_scaleform_disabled"), "0");
}

TEST_F(MatchTrackingTest, ScaleformWritesOnlyWhenItDiffers) {
    load();
    // The variable is compared as an integer with 1 or 0, not as true or false: 2 and -1 are both
    // rewritten, while "x" reads as 0 and needs no write for false.
    for (auto [held, wanted, writes] :
         {std::tuple{"1", true, false}, std::tuple{"2", true, true}, std::tuple{"0", false, false},
          std::tuple{"-1", false, true}, std::tuple{"x", false, false}}) {
        given(std::string("cvar cl_rendering_scaleform_disabled ") + held);
        plugin.setScaleformDisabled(wanted);
        EXPECT_EQ(callsStartingWith("CVarWrapper::setValue").size(), writes ? 1u : 0u) << held;
        // The write looks the variable up again, hence two lookups with a write and one without.
        EXPECT_EQ(callsStartingWith("CVarManagerWrapper::getCvar").size(), writes ? 2u : 1u)
            << held;
        if (writes) {
            EXPECT_EQ(text("cl_rendering_scaleform_disabled"), wanted ? "1" : "0");
        }
    }
}

// Loading.

TEST_F(MatchTrackingTest, LoadRegistersBindsAndShowsTheGameDisplay) {
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        // Both passes use the same plugin. What the first left in the host goes, and so does its
        // flag, or the pass with the setting off would still find eventsHooked true.
        host.world.removePluginCallbacks();
        plugin.eventsHooked = false;
        given(std::string("cvar overlayplugin_enabled ") + (on ? "1" : "0") +
              "\ncvar cl_rendering_scaleform_disabled 1");
        plugin.onLoad();
        std::vector<std::string> expected = {
            "CVarManagerWrapper::registerCvar \"overlayplugin_enabled\" \"0\" \"Enables the "
            "overlay "
            "plugin.\" true false 0 false 0 true",
            "CVarWrapper::bindTo \"overlayplugin_enabled\"",
            "CVarManagerWrapper::getCvar \"overlayplugin_enabled\"",
            "CVarWrapper::addOnValueChanged \"overlayplugin_enabled\""};
        // Hooks are made only when the setting is already on, and after the callback for its
        // changes is in place. The display variable goes back to 0 either way.
        if (on) expected = expected + eachEvent("GameWrapper::HookEvent");
        EXPECT_EQ(calls, expected + displaySet(1, 0));
        // Registering with the default "0" must keep a value the variable already has, so a
        // setting of 1 survives loading.
        EXPECT_EQ(*plugin.enabled, on);
        EXPECT_EQ(plugin.eventsHooked, on);
        EXPECT_FALSE(plugin.drawableRegistered);
        EXPECT_TRUE(host.world.drawables.empty());
    }
}

// Loading hooks the events but does not start the overlay, even in a running match, so the game's
// own display is given back until a start event arrives.
TEST_F(MatchTrackingTest, LoadedMidMatchDrawsNothingUntilTheNextStart) {
    inMatch("cvar cl_rendering_scaleform_disabled 1");
    plugin.onLoad();
    EXPECT_EQ(text("cl_rendering_scaleform_disabled"), "0");
    EXPECT_TRUE(host.world.drawables.empty());
    host.world.fireEvent(eventName(4));
    EXPECT_EQ(host.world.drawables.size(), 1u);
    EXPECT_EQ(text("cl_rendering_scaleform_disabled"), "1");
}

TEST_F(MatchTrackingTest, UnloadLogsAndGivesTheGameItsDisplayBack) {
    inMatch();
    // Starting the overlay sets the display variable to 1, which gives the unload something to put
    // back.
    host.world.fireEvent(eventName(0));
    calls.clear();
    plugin.onUnload();
    EXPECT_EQ(calls, std::vector<std::string>{"CVarManagerWrapper::log \"mmmm yes despacito\""} +
                         displaySet(1, 0));
    // Hooks, drawable and setting stay as they were: the host removes them.
    EXPECT_EQ(host.world.hooks.size(), 6u);
    EXPECT_EQ(host.world.drawables.size(), 1u);
    EXPECT_TRUE(*plugin.enabled);
}
