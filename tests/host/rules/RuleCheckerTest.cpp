// The rule checker, judged: for each rule a fixture that breaks it, and the
// words the checker must say of it. Most fixtures are the world after one
// command, handed to brokenRule; the rest run a plugin library through
// RuleChecker.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Host.h"
#include "MatchFrameCalls.h"
#include "PluginNames.h"
#include "RuleChecker.h"
#include "Scenario.h"

namespace {

// The fixtures below use the first match event as a start event and the second as a stop event, so
// reordering host::matchEvents changes what they test.
const std::string startRound(host::matchEvents[0].name);
const std::string matchEnded(host::matchEvents[1].name);

// One frame of a match as the plugin draws it: the guard, then its canvas
// calls (the game queries between them left out).
const std::vector<std::string> matchFrame = [] {
    // These two guard lines take indexes 0 and 1, so canvas call n is at index n + 1. Fixtures
    // that edit lines by index depend on this.
    std::vector<std::string> lines{"GameWrapper::IsInOnlineGame -> false",
                                   "GameWrapper::IsInGame -> true"};
    lines.insert(lines.end(), matchFrameCanvasCalls.begin(), matchFrameCanvasCalls.end());
    return lines;
}();

// What the checker looks at after one command, to begin with as a plugin
// that kept every rule leaves it: loaded before and after, the setting "1"
// bound once with one value-changed callback, the six match events hooked,
// no drawable, the game's display shown, nothing traced.
struct Outcome {
    // The scenario line must hold a command, since at(0) throws on an empty list. Each fixture
    // then bends this rule-keeping state in as few places as it can, so that the answer names the
    // rule it is about.
    explicit Outcome(std::string_view scenarioLine)
        : command(host::parseScenario(scenarioLine, "s.txt").at(0)) {
        sim::CVar& setting = world.registerCvar(host::settingName, "1");
        setting.boundFlags.push_back(std::make_shared<bool>(true));
        setting.changeCallbacks.emplace_back([](std::string, CVarWrapper) {});
        // Pushed in the order of matchEvents, because the checker compares the order as well as
        // the number.
        for (const host::MatchEvent& event : host::matchEvents) {
            world.hooks.push_back({std::string(event.name), [](std::string) {}});
        }
    }

    // Writes the text directly, so no value-changed callback runs. The variable must be registered
    // already: the result of findCvar is dereferenced unchecked.
    void setText(std::string_view name, std::string text) { world.findCvar(name)->text = text; }
    void addDrawable() {
        world.drawables.push_back(
            std::make_shared<const std::function<void(CanvasWrapper)>>([](CanvasWrapper) {}));
    }
    // The plugin is gone and took everything of its own with it.
    void unloaded() {
        // Call this before adding a leftover, or the leftover would be removed with the rest. The
        // setting's variable itself stays registered, and a fixture below looks it up afterwards.
        // The state before the command still says loaded.
        loaded = false;
        world.removePluginCallbacks();
    }
    // In a match drawn by matchFrame: 1:05 left, 2 to 1 for the player's
    // team, the game's display hidden.
    void inMatch() {
        // World, state before and recorded lines must tell the same story: 65 seconds is the
        // "1:05" in matchFrame, and the scores 2 and 1 are the texts it draws. The drawable and
        // the hidden display are set on both sides of the command, as a frame in mid-match finds
        // them already there.
        world.inGame = true;
        sim::Server& server = world.localServer.emplace();
        server.seconds = 65;
        server.teams->resize(2);
        (*server.teams)[0].score = 2;
        (*server.teams)[1].teamNum = 1;
        (*server.teams)[1].score = 1;
        server.player.emplace().teamNum = 0;
        addDrawable();
        before.drawables = 1;
        before.display = "1";
        setText(sim::hudVariable, "1");
        lines = matchFrame;
    }
    void replaceLine(std::string_view from, std::string_view to) {
        // Replaces each line equal to the first argument. If none matches, nothing changes and the
        // fixture breaks no rule, so the text must be exactly as recorded.
        for (std::string& line : lines) {
            if (line == from) line = to;
        }
    }

    // Gives the bare words of the broken rule, or an empty string if every rule was kept.
    std::string checkerSays() const {
        return host::brokenRule(command, before, world, loaded, lines);
    }

    host::Command command;
    // In order: loaded, number of hooks, number of drawables, display variable, setting.
    host::StateBefore before{true, 6, 0, "0", "1"};
    sim::World world;
    bool loaded = true;
    std::vector<std::string> lines;
};

// What the checker says of a scenario run on a new host; a bare `load`
// loads `plugin`.
std::string checkerSays(const std::string& plugin, std::string_view scenario) {
    // A new host for each scenario, so nothing carries over between rows. It is declared before
    // the checker built on it and so is destroyed after it. Answers from here begin with the
    // command's place and text, as in "1 (load): ", which those of brokenRule lack.
    host::Host host;
    host::RuleChecker checker(host, plugin);
    return checker.runAll(host::parseScenario(scenario, "s.txt"));
}

// A round drawn at two canvas sizes and ended; the setting changed while on,
// then switched off and on; a second round, the plugin unloaded in it.
constexpr std::string_view shortMatch = R"(cvar overlayplugin_enabled 1
load
ingame on
server local seconds 65
server local team 0 score 2
server local team 1 score 1
server local player 0
car boost 0.335
event "Function GameEvent_Soccar_TA.Active.StartRound"
frame
canvas 1366 768
frame
cvar overlayplugin_enabled 7
event "Function TAGame.GameEvent_Soccar_TA.EventMatchEnded"
frame
cvar overlayplugin_enabled 0
cvar overlayplugin_enabled 1
event "Function GameEvent_Soccar_TA.Active.StartRound"
frame
unload
frame
)";

// A plain function pointer, so the lambdas in the table cannot capture. They run when the test
// calls them, not while the table is being built.
struct Case {
    const char* fixture;
    std::string (*checkerSays)();
    std::string expected;
};

// Must stay above the table, which copies it during initialization; within one file, globals are
// initialized in the order they are defined.
const std::string leftover =
    "no plugin is loaded, yet a hook, drawable, binding or value-changed callback remains";

// Rows go from fixtures that keep the rules, through those that hold for any command, to loading
// and unloading, the setting, events and frames, and end with what the host itself reports. An
// empty expected text means no rule is broken.
const Case cases[] = {
    // Fixtures that keep every rule, the plugin itself among them: what a row
    // below changes is all that breaks its rule.
    {"a command outside the plugin's business", [] { return Outcome("ingame on").checkerSays(); },
     ""},
    {"a frame of a match",
     [] {
         // The starting point of most frame fixtures below: if this row fails, their answers say
         // little about the rule they are named for.
         Outcome outcome("frame");
         outcome.inMatch();
         return outcome.checkerSays();
     },
     ""},
    {"a change of setting that only reads the new value",
     [] {
         // Both "1" and "2" count as on, so this is no switch, and the plugin may read the new
         // value but do nothing else.
         Outcome outcome("cvar overlayplugin_enabled 2");
         outcome.lines = {"CVarWrapper::getBoolValue \"overlayplugin_enabled\" -> true"};
         return outcome.checkerSays();
     },
     ""},
    {"the plugin in a short match", [] { return checkerSays(KORVANE_PLUGIN_PATH, shortMatch); },
     ""},

    // Whatever the command, with no plugin loaded nothing of it remains.
    {"a hook after unloading",
     [] {
         Outcome outcome("unload");
         outcome.unloaded();
         outcome.world.hooks.push_back({startRound, [](std::string) {}});
         return outcome.checkerSays();
     },
     leftover},
    {"a drawable after unloading",
     [] {
         Outcome outcome("unload");
         outcome.unloaded();
         outcome.addDrawable();
         return outcome.checkerSays();
     },
     leftover},
    {"a binding after unloading",
     [] {
         Outcome outcome("unload");
         outcome.unloaded();
         // The binding is what counts, not the flag's value, which is false here.
         outcome.world.findCvar(host::settingName)->boundFlags.push_back(std::make_shared<bool>());
         return outcome.checkerSays();
     },
     leftover},
    {"a value-changed callback on the display variable after unloading",
     [] {
         Outcome outcome("unload");
         outcome.unloaded();
         // The rule reaches beyond the plugin's own setting: a callback left on the game's display
         // variable counts too.
         outcome.world.findCvar(sim::hudVariable)
             ->changeCallbacks.emplace_back([](std::string, CVarWrapper) {});
         return outcome.checkerSays();
     },
     leftover},

    // Whatever the command, a loaded plugin keeps its hooks, drawable and
    // setting in shape.
    {"five of the six hooks",
     [] {
         Outcome outcome("ingame on");
         outcome.world.hooks.pop_back();
         return outcome.checkerSays();
     },
     "the hooks are neither none nor the six match events in order"},
    {"the six hooks out of order",
     [] {
         Outcome outcome("ingame on");
         // There are still six hooks, so a check of their number alone would miss this.
         std::swap(outcome.world.hooks[0], outcome.world.hooks[1]);
         return outcome.checkerSays();
     },
     "the hooks are neither none nor the six match events in order"},
    {"two drawables",
     [] {
         Outcome outcome("ingame on");
         // The state starts with no drawable and one is allowed, so it takes two calls to break
         // the rule.
         outcome.addDrawable();
         outcome.addDrawable();
         return outcome.checkerSays();
     },
     "more than one drawable is registered"},
    {"the setting bound twice",
     [] {
         Outcome outcome("ingame on");
         // With the binding from the constructor this makes two, while the value-changed callback
         // stays single.
         outcome.world.findCvar(host::settingName)->boundFlags.push_back(std::make_shared<bool>());
         return outcome.checkerSays();
     },
     "the setting is not bound once with one value-changed callback"},

    {"a drawable at loading",
     [] {
         Outcome outcome("load");
         // Before a load there is no plugin, hook or drawable, but the setting is already "1". A
         // single drawable is within the general limit, so the rule for loading has to catch it.
         outcome.before = {false, 0, 0, "0", "1"};
         outcome.addDrawable();
         return outcome.checkerSays();
     },
     "loading registered a drawable"},
    {"a plugin library that draws from its loading on",
     [] { return checkerSays(DRAWING_AT_LOAD_PLUGIN_PATH, "load"); },
     "1 (load): loading registered a drawable"},
    {"no hooks at loading with the setting on",
     [] {
         Outcome outcome("load");
         outcome.before = {false, 0, 0, "0", "1"};
         // No hooks at all passes the general rule of none or six; it is wrong here because the
         // setting is "1".
         outcome.world.hooks.clear();
         return outcome.checkerSays();
     },
     "after loading, the hooks are not installed exactly when the setting is on"},
    {"the game's display hidden at loading",
     [] {
         Outcome outcome("load");
         outcome.before = {false, 0, 0, "0", "1"};
         outcome.setText(sim::hudVariable, "1");
         return outcome.checkerSays();
     },
     "loading left the display variable at \"1\""},
    {"the game's display hidden at unloading",
     [] {
         Outcome outcome("unload");
         outcome.unloaded();
         // The callbacks are gone, so the rule on leftovers is kept and the display variable alone
         // is at fault.
         outcome.setText(sim::hudVariable, "1");
         return outcome.checkerSays();
     },
     "unloading left the display variable at \"1\""},

    {"no hooks after switching on",
     [] {
         Outcome outcome("cvar overlayplugin_enabled 1");
         // Makes the command a change from off to on. With the "1" set by default it would count
         // as a change from on to on, which has other rules.
         outcome.before.setting = "0";
         outcome.world.hooks.clear();
         return outcome.checkerSays();
     },
     "switching on installed no hooks"},
    {"the game's display shown after switching on in a game",
     [] {
         Outcome outcome("cvar overlayplugin_enabled 1");
         outcome.before.setting = "0";
         // The display variable still has the "0" it starts with, which in a game means the game's
         // own display was not hidden.
         outcome.world.inGame = true;
         return outcome.checkerSays();
     },
     "switching on in a game left the display variable at \"0\""},
    {"the hooks after switching off",
     [] {
         Outcome outcome("cvar overlayplugin_enabled 0");
         // The six hooks from the constructor remain in order, which the general rule accepts but
         // switching off does not.
         outcome.setText(host::settingName, "0");
         return outcome.checkerSays();
     },
     "switching off left the hooks"},
    {"the drawable after switching off",
     [] {
         Outcome outcome("cvar overlayplugin_enabled 0");
         outcome.setText(host::settingName, "0");
         // The hooks must go first, or the answer could be that switching off left them.
         outcome.world.hooks.clear();
         outcome.addDrawable();
         return outcome.checkerSays();
     },
     "switching off left the drawable"},
    {"the game's display hidden after switching off",
     [] {
         Outcome outcome("cvar overlayplugin_enabled 0");
         outcome.setText(host::settingName, "0");
         // With hooks cleared and no drawable added, the display variable is all that is left to
         // complain about.
         outcome.world.hooks.clear();
         outcome.setText(sim::hudVariable, "1");
         return outcome.checkerSays();
     },
     "switching off left the display variable at \"1\""},
    {"a drawable registered on a change from on to on",
     [] {
         Outcome outcome("cvar overlayplugin_enabled 2");
         // Reading the value is allowed; the registration after it is not. The "2" in the expected
         // words comes from the command, as the world's setting still says "1".
         outcome.lines = {"CVarWrapper::getBoolValue \"overlayplugin_enabled\" -> true",
                          "GameWrapper::RegisterDrawable"};
         return outcome.checkerSays();
     },
     "a change from \"1\" to \"2\" did more than read the new value"},

    {"a call on an event that is not hooked",
     [] {
         Outcome outcome("event \"Function TAGame.Car_TA.Demolish\"");
         // Even a mere question to the game breaks the rule, since without a hook the plugin has
         // no reason to run.
         outcome.lines = {"GameWrapper::IsInGame -> true"};
         return outcome.checkerSays();
     },
     "an event no hook waits for called GameWrapper::IsInGame -> true"},
    {"the game's display shown after a start event in a game",
     [] {
         Outcome outcome("event \"" + startRound + "\"");
         outcome.world.inGame = true;
         // With the drawable in place, the display variable still at "0" is what breaks the rule.
         outcome.addDrawable();
         return outcome.checkerSays();
     },
     "a start event in a game left the display variable at \"0\""},
    {"a drawable registered on a start event outside a game",
     [] {
         Outcome outcome("event \"" + startRound + "\"");
         // The two questions are the asking that is allowed outside a game; the third line goes
         // beyond it.
         outcome.lines = {"GameWrapper::IsInGame -> false", "GameWrapper::IsInOnlineGame -> false",
                          "GameWrapper::RegisterDrawable"};
         return outcome.checkerSays();
     },
     "a start event outside a game did more than ask for a game"},
    {"the drawable after a stop event",
     [] {
         Outcome outcome("event \"" + matchEnded + "\"");
         // The display variable is already back at "0", so the drawable alone breaks the rule.
         outcome.addDrawable();
         return outcome.checkerSays();
     },
     "a stop event left the drawable"},
    {"the game's display hidden after a stop event",
     [] {
         Outcome outcome("event \"" + matchEnded + "\"");
         outcome.setText(sim::hudVariable, "1");
         return outcome.checkerSays();
     },
     "a stop event left the display variable at \"1\""},

    {"a call on a frame with no drawable",
     [] {
         Outcome outcome("frame");
         // This would be the right first call of a drawn frame, but inMatch was not called, so no
         // drawable is there to make it.
         outcome.lines = {"GameWrapper::IsInOnlineGame -> false"};
         return outcome.checkerSays();
     },
     "a frame with no drawable or with the overlay switched off called "
     "GameWrapper::IsInOnlineGame -> false"},
    {"a frame that does not ask first whether it is online",
     [] {
         Outcome outcome("frame");
         outcome.inMatch();
         // Removes the first guard line, so the frame now begins with IsInGame.
         outcome.lines.erase(outcome.lines.begin());
         return outcome.checkerSays();
     },
     "the frame does not begin with GameWrapper::IsInOnlineGame -> false"},
    {"a frame that draws outside a game",
     [] {
         Outcome outcome("frame");
         outcome.inMatch();
         // World and recorded answer change together, so the guard was told the truth. The canvas
         // calls that follow it are the offence, and the answer quotes the first of them.
         outcome.world.inGame = false;
         outcome.replaceLine("GameWrapper::IsInGame -> true", "GameWrapper::IsInGame -> false");
         return outcome.checkerSays();
     },
     "a frame outside a game went on past the guard: CanvasWrapper::GetSize -> 1920 1080"},
    {"a frame that registers a drawable",
     [] {
         Outcome outcome("frame");
         outcome.inMatch();
         // Appended after a complete drawing, so the canvas calls are still all there and in
         // order.
         outcome.lines.push_back("GameWrapper::RegisterDrawable");
         return outcome.checkerSays();
     },
     "a frame called GameWrapper::RegisterDrawable"},
    {"a frame with no box for an opposing team that is not there",
     [] {
         Outcome outcome("frame");
         outcome.inMatch();
         // The opposing team leaves the world and the last seven canvas calls leave the frame. Of
         // 29 calls 22 remain, so number 23 is missing: the box is required even when there is no
         // such team.
         outcome.world.localServer->teams->pop_back();
         outcome.lines.resize(outcome.lines.size() - 7);
         return outcome.checkerSays();
     },
     "canvas call 23 is missing: expected CanvasWrapper::SetPosition"},
    {"a frame with a fifth box",
     [] {
         Outcome outcome("frame");
         outcome.inMatch();
         // A complete frame has 29 canvas calls, so this one is the thirtieth.
         outcome.lines.push_back("CanvasWrapper::FillBox 1 1");
         return outcome.checkerSays();
     },
     "canvas call 30 is one too many: CanvasWrapper::FillBox 1 1"},
    {"a frame that colours the boost box before placing it",
     [] {
         Outcome outcome("frame");
         outcome.inMatch();
         // Index 4 is the third canvas call, after two guard lines and two earlier calls; the swap
         // puts its SetColor ahead of its SetPosition.
         std::swap(outcome.lines[4], outcome.lines[5]);
         return outcome.checkerSays();
     },
     "canvas call 3 is CanvasWrapper::SetColor 150 90 40 200, expected "
     "CanvasWrapper::SetPosition"},
    {"a frame that reads a canvas size the game does not have",
     [] {
         Outcome outcome("frame");
         outcome.inMatch();
         // Only the world changes; the recorded lines still hold the 1920 by 1080 answer.
         outcome.world.canvasSize = {1366, 768};
         return outcome.checkerSays();
     },
     "the frame read CanvasWrapper::GetSize -> 1920 1080, expected CanvasWrapper::GetSize -> "
     "1366 768"},
    {"a frame that draws another clock than it measured",
     [] {
         Outcome outcome("frame");
         outcome.inMatch();
         // The measuring call keeps "1:05", so the text drawn no longer matches the text its size
         // was taken from.
         outcome.replaceLine("CanvasWrapper::DrawString \"1:05\" 6 6",
                             "CanvasWrapper::DrawString \"1:04\" 6 6");
         return outcome.checkerSays();
     },
     "CanvasWrapper::DrawString \"1:04\" 6 6 after CanvasWrapper::GetStringSize \"1:05\" 6 6 "
     "-> 144 48"},
    {"a frame that shows an old score",
     [] {
         Outcome outcome("frame");
         // The recorded frame shows 2, and the next line raises the team's score in the world to
         // 3, so the text measured is out of date.
         outcome.inMatch();
         (*outcome.world.localServer->teams)[0].score = 3;
         return outcome.checkerSays();
     },
     "CanvasWrapper::GetStringSize \"2\" 6 6 -> 36 48 for a team whose score is 3"},

    // What the host itself says of a command is the checker's answer too.
    {"a plugin that throws as it loads", [] { return checkerSays(THROWING_PLUGIN_PATH, "load"); },
     "1 (load): the plugin threw std::runtime_error: \"no \\u202ecanvas\""},
    {"an expect that fails", [] { return checkerSays(KORVANE_PLUGIN_PATH, "expect hooks 1"); },
     "1 (expect hooks 1): expected hooks 1, got 0"},
};

TEST(RuleChecker, SaysWhichRuleEachFixtureBreaks) {
    // EXPECT lets the remaining rows run after a failure, and the fixture's name tells which one
    // failed. The words are compared in full, so rewording an answer in the checker means changing
    // it here too.
    for (const Case& c : cases) EXPECT_EQ(c.checkerSays(), c.expected) << c.fixture;
}

}  // namespace
