/*
 * Puts a host into a fixed match and repeats by hand, through the wrappers, the host calls that
 * drawing one frame of it makes. The positions, colours and texts are literals that fit only the
 * state the scenario leaves, so playSetUp has to come first. Most results are thrown away, because
 * only the calls themselves matter. checkFloorMatchesRender traces a drawn frame and the
 * handwritten one on the same host, and a change to the scenario or to the plugin's drawing shows
 * up there as a difference.
 */
#include "MatchFrame.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "Scenario.h"

namespace match {

namespace {}  // namespace

// 1920x1080 in a game, two teams with scores and colours, a car with boost;
// the overlay switched on first and started by the round's start event, so
// render is the registered drawable.
const std::string_view setUpScenario = R"(
load
cvar overlayplugin_enabled 1
canvas 1920 1080
ingame on
server local seconds 187
server local team 0 score 2 color 0.1 0.4 1 1
server local team 1 score 3 color 1 0.5 0.2 1
server local player 0
car boost 0.335
event "Function GameEvent_Soccar_TA.Active.StartRound"
expect drawables 1
)";

namespace {

// Channels run from 0 to 255 and are held as int, so that a literal such as 200 fits; the cast to
// char at the call keeps its eight bits, even where char is signed and reads it as -56.
struct Rgba8 {
    int red, green, blue, opacity;
};

// A box, then the position and colour of the text drawn over it.
void boxThenText(CanvasWrapper& canvas, Vector2 boxPos, Rgba8 fill, Vector2 boxSize,
                 Vector2 textPos, Rgba8 textColor) {
    canvas.SetPosition(boxPos);
    canvas.SetColor(static_cast<char>(fill.red), static_cast<char>(fill.green),
                    static_cast<char>(fill.blue), static_cast<char>(fill.opacity));
    canvas.FillBox(boxSize);
    // Drawing the text is left to the caller, because the score boxes look the score up again
    // between this colour and DrawString.
    canvas.SetPosition(textPos);
    canvas.SetColor(static_cast<char>(textColor.red), static_cast<char>(textColor.green),
                    static_cast<char>(textColor.blue), static_cast<char>(textColor.opacity));
}

// The calls of one team lookup that settles on the team at `found` of the
// local server's two teams.
TeamWrapper lookUpTeam(const GameWrapper& game, int found) {
    ServerWrapper localServer = game.GetGameEventAsServer();
    game.GetOnlineGame();
    game.IsInGame();
    localServer.IsNull();
    ArrayWrapper<TeamWrapper> teams = localServer.GetTeams();
    PlayerControllerWrapper player = localServer.GetLocalPrimaryPlayer();
    teams.IsNull();
    player.IsNull();
    teams.Count();
    TeamWrapper team;
    // Stops at the team wanted, so the number of calls depends on it: one round of three calls for
    // team 0, two rounds for team 1. found must be 0 or 1, as the scenario sets up two teams.
    for (int i = 0; i <= found; ++i) {
        team = teams.Get(i);
        team.GetTeamNum2();
        player.GetTeamNum2();
    }
    return team;
}

void scoreOf(const GameWrapper& game, int found) {
    TeamWrapper team = lookUpTeam(game, found);
    team.IsNull();
    team.GetScore();
}

}  // namespace

void fail(const std::string& message) {
    std::fprintf(stderr, "benchmark match: %s\n", message.c_str());
    // std::exit does not unwind the stack, so a host that is a caller's local variable is not
    // destroyed.
    std::exit(2);
}

void playSetUp(host::Host& host) {
    try {
        for (const host::Command& command : host::parseScenario(setUpScenario, "match set-up")) {
            // An empty string means that the command succeeded. The first failure ends the
            // program, since later commands build on earlier ones.
            std::string failure = host.execute(command);
            if (!failure.empty())
                fail("match set-up line " + std::to_string(command.line) + ": " + failure);
        }
    } catch (const std::exception& error) {
        fail(error.what());
    }
}

void makeHostCallsOfOneFrame(const GameWrapper& game, CanvasWrapper& canvas,
                             const FrameTexts& texts) {
    game.IsInOnlineGame();
    game.IsInGame();

    CarWrapper car = game.GetLocalCar();
    car.IsNull();
    BoostWrapper boost = car.GetBoostComponent();
    boost.IsNull();
    boost.GetCurrentBoostAmount();
    ServerWrapper localServer = game.GetGameEventAsServer();
    game.GetOnlineGame();
    game.IsInGame();
    localServer.IsNull();
    localServer.GetSecondsRemaining();
    TeamWrapper own = lookUpTeam(game, 0);
    own.IsNull();
    own.GetCurrentColorList().Get(0);
    TeamWrapper opposing = lookUpTeam(game, 1);
    opposing.IsNull();
    opposing.GetCurrentColorList().Get(0);

    canvas.GetSize();
    canvas.GetStringSize(texts.boost, 9, 9);
    boxThenText(canvas, {1642, 802}, {150, 90, 40, 200}, {229, 229}, {1695, 873},
                {255, 235, 130, 255});
    canvas.DrawString(texts.boost, 9, 9);

    // The scenario's 187 seconds are 3 * 60 + 7, hence the text "3:07"; changing one means
    // changing the other.
    canvas.GetStringSize(texts.clock, 6, 6);
    boxThenText(canvas, {821, 0}, {0, 0, 0, 200}, {279, 89}, {888, 20}, {255, 255, 255, 255});
    canvas.DrawString(texts.clock, 6, 6);

    scoreOf(game, 0);
    canvas.GetStringSize(texts.ownScore, 6, 6);
    // The fill is the team's colour from the scenario times 255, fractions dropped: 0.1, 0.4 and 1
    // give 25, 102 and 255.
    boxThenText(canvas, {721, 0}, {25, 102, 255, 200}, {100, 89}, {753, 20}, {255, 252, 250, 255});
    scoreOf(game, 0);
    canvas.DrawString(texts.ownScore, 6, 6);

    scoreOf(game, 1);
    canvas.GetStringSize(texts.opposingScore, 6, 6);
    boxThenText(canvas, {1100, 0}, {255, 127, 51, 200}, {100, 89}, {1132, 20},
                {255, 252, 250, 255});
    scoreOf(game, 1);
    canvas.DrawString(texts.opposingScore, 6, 6);
}

sim::Canvas canvasOf(const host::Host& host) {
    return sim::Canvas{host.world.canvasSize, {}, {255, 255, 255, 255}, nullptr};
}

void checkFloorMatchesRender() {
    host::Host host;
    playSetUp(host);
    sim::Canvas canvas = canvasOf(host);
    CanvasWrapper canvasWrapper(reinterpret_cast<std::uintptr_t>(&canvas));
    const FrameTexts texts;
    const auto render = traced(host, [&] { host.world.drawFrame(nullptr); });
    const auto floor =
        traced(host, [&] { makeHostCallsOfOneFrame(*host.gameWrapper, canvasWrapper, texts); });
    // Runs to the end of the longer trace, so that a surplus call is found too: with 50 calls
    // against 51, the last is compared with "(nothing)".
    for (std::size_t i = 0; i < render.size() || i < floor.size(); ++i) {
        const std::string rendered = i < render.size() ? render[i] : "(nothing)";
        const std::string made = i < floor.size() ? floor[i] : "(nothing)";
        if (rendered != made) {
            fail("the floor's host calls differ from render's at call " + std::to_string(i + 1) +
                 ": render made '" + rendered + "', the floor made '" + made + "'");
        }
    }
}

}  // namespace match
