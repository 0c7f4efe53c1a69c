/*
 * Drives the overlay plugin through a scripted game world and checks two things: the host calls it
 * makes and the fields it leaves behind. A test first puts the world in place with inMatch, may
 * change parts of it with given, and then runs renderAt, sampleGameState or a team lookup. Results
 * are read from the recorded calls, whose order and exact text matter, and from the plugin's own
 * members. The rendering tests come first and the sampling and lookup tests after them; state left
 * by an earlier run in the same test is sometimes the very thing being checked.
 */
#include <cstdlib>
#include <sstream>

#include "PluginFixture.h"

namespace {

// The two float arguments after the text of each GetStringSize call.
std::vector<float> measuredScales(const std::vector<std::string>& calls) {
    std::vector<float> scales;
    for (const auto& call : calls) {
        // Searching backwards from position 0 can match only at the start, so this keeps just the
        // calls that begin with the prefix.
        if (call.rfind("CanvasWrapper::GetStringSize ", 0) != 0) continue;
        // Skips past the second quote, which is taken as the end of the measured text. From "33" 9
        // 9 -> 108 72 this leaves 9 9 -> 108 72, and only the first number is kept as the scale.
        std::istringstream words(call.substr(call.find('"', call.find('"') + 1) + 1));
        float scale = -1;
        words >> scale;
        scales.push_back(scale);
    }
    return scales;
}

// Works back from a text's top left corner to its centre, dropping fractions: a 108 x 72 text at
// 1695,873 has its middle at 1749,909.
Vector2 middleOf(Vector2 position, Vector2F size) {
    return {position.X + static_cast<int>(size.X) / 2, position.Y + static_cast<int>(size.Y) / 2};
}

}  // namespace

using OverlayTest = PluginFixture;

// clang-format off
#define EXPECT_VECTOR2(actual, x, y)    \
    do {                                \
        EXPECT_EQ((actual).X, x) << #actual; \
        EXPECT_EQ((actual).Y, y) << #actual; \
    } while (0)
// clang-format on

TEST_F(OverlayTest, LayoutFollowsTheCanvas) {
    // Text reference points are read back as the middle of each placed text;
    // the built-in font measures even sizes at whole scales.
    // clang-format off
    const struct {
        // Box positions are top left corners, while each Ref is the centre of a text. The three
        // top boxes touch: at 1920 wide the own score ends at 721 + 100 = 821, where the clock
        // starts, and the clock ends at 821 + 279 = 1100, where the opposing score starts.
        Vector2 canvas;
        Vector2 boostBox, boostPos, boostRef;
        Vector2 clockBox, clockPos, clockRef;
        Vector2 scoreBox, ownPos, opposingPos, ownRef, opposingRef;
        float boostScale, clockScale, scoreScale;
    } cases[] = {
        {{1920, 1080},
         {229, 229}, {1642, 802}, {1749, 909},
         {279, 89}, {821, 0}, {960, 44},
         {100, 89}, {721, 0}, {1100, 0}, {771, 44}, {1150, 44},
         9, 6, 6},
        {{1366, 768},
         {163, 163}, {1168, 570}, {1245, 647},
         {199, 63}, {584, 0}, {683, 31},
         {71, 63}, {513, 0}, {783, 0}, {548, 31}, {818, 31},
         6, 4, 4},
        {{1000, 2000},
         {119, 119}, {855, 1855}, {911, 1911},
         {145, 166}, {428, 0}, {500, 83},
         {52, 166}, {376, 0}, {573, 0}, {402, 83}, {599, 83},
         4, 3, 3},
    };
    // clang-format on
    inMatch();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.canvas.X) + "x" + std::to_string(c.canvas.Y));
        renderAt(c.canvas.X, c.canvas.Y);
        EXPECT_VECTOR2(plugin.canvasSize, c.canvas.X, c.canvas.Y);
        EXPECT_VECTOR2(plugin.boostBoxSize, c.boostBox.X, c.boostBox.Y);
        EXPECT_VECTOR2(plugin.boostBoxPos, c.boostPos.X, c.boostPos.Y);
        EXPECT_VECTOR2(middleOf(plugin.boostTextPos, plugin.boostTextSize), c.boostRef.X,
                       c.boostRef.Y);
        EXPECT_VECTOR2(plugin.clockBoxSize, c.clockBox.X, c.clockBox.Y);
        EXPECT_VECTOR2(plugin.clockBoxPos, c.clockPos.X, c.clockPos.Y);
        EXPECT_VECTOR2(middleOf(plugin.clockTextPos, plugin.clockTextSize), c.clockRef.X,
                       c.clockRef.Y);
        EXPECT_VECTOR2(plugin.scoreBoxSize, c.scoreBox.X, c.scoreBox.Y);
        EXPECT_VECTOR2(plugin.ownScoreBoxPos, c.ownPos.X, c.ownPos.Y);
        EXPECT_VECTOR2(plugin.opposingScoreBoxPos, c.opposingPos.X, c.opposingPos.Y);
        EXPECT_VECTOR2(middleOf(plugin.ownScoreTextPos, plugin.ownScoreTextSize), c.ownRef.X,
                       c.ownRef.Y);
        EXPECT_VECTOR2(middleOf(plugin.opposingScoreTextPos, plugin.opposingScoreTextSize),
                       c.opposingRef.X, c.opposingRef.Y);
        // The list must match in full, so calls has to hold this render alone. The score scale
        // appears twice because the two scores are measured separately.
        EXPECT_EQ(measuredScales(calls),
                  (std::vector<float>{c.boostScale, c.clockScale, c.scoreScale, c.scoreScale}));
    }
}

// The margin is the gap between the boost box and the right edge of the canvas. At 1000 wide, a
// box of 119 placed at 855 leaves 26.
TEST_F(OverlayTest, MarginIsSinglePrecision) {
    inMatch();
    for (auto [width, margin] : {std::pair{1500, 38}, std::pair{1000, 26}}) {
        renderAt(width, 1080);
        EXPECT_EQ(width - plugin.boostBoxSize.X - plugin.boostBoxPos.X, margin) << width;
    }
}

// Each threshold is pinned from both sides: 200 and 201 for the boost, 274 and 275 for the clock,
// 306 and 307 for the scores. A text whose scale is 0 is still measured, so every row has four
// entries.
TEST_F(OverlayTest, TextScalesReachOneAtTheirThresholds) {
    const struct {
        int width;
        std::vector<float> scales;  // boost, clock, own score, opposing score
    } cases[] = {
        {200, {0, 0, 0, 0}}, {201, {1, 0, 0, 0}}, {274, {1, 0, 0, 0}},
        {275, {1, 1, 0, 0}}, {306, {1, 1, 0, 0}}, {307, {1, 1, 1, 1}},
    };
    inMatch();
    for (const auto& c : cases) {
        renderAt(c.width, 100);
        EXPECT_EQ(measuredScales(calls), c.scales) << c.width;
    }
}

TEST_F(OverlayTest, DrawsTheBoxesThenTheirTextsInOrder) {
    inMatch();
    renderAt(1920, 1080);
    // After one GetSize, each of the four boxes takes seven calls: measure the text, then
    // position, colour and fill the box, then position, colour and draw the text. Later tests
    // index into this sequence, so a change of order here moves their indexes too.
    EXPECT_EQ(callsStartingWith("CanvasWrapper::"),
              (std::vector<std::string>{
                  "CanvasWrapper::GetSize -> 1920 1080",
                  "CanvasWrapper::GetStringSize \"33\" 9 9 -> 108 72",
                  "CanvasWrapper::SetPosition 1642 802",
                  "CanvasWrapper::SetColor 150 90 40 200",
                  "CanvasWrapper::FillBox 229 229",
                  "CanvasWrapper::SetPosition 1695 873",
                  "CanvasWrapper::SetColor 255 235 130 255",
                  "CanvasWrapper::DrawString \"33\" 9 9",
                  "CanvasWrapper::GetStringSize \"1:05\" 6 6 -> 144 48",
                  "CanvasWrapper::SetPosition 821 0",
                  "CanvasWrapper::SetColor 0 0 0 200",
                  "CanvasWrapper::FillBox 279 89",
                  "CanvasWrapper::SetPosition 888 20",
                  "CanvasWrapper::SetColor 255 255 255 255",
                  "CanvasWrapper::DrawString \"1:05\" 6 6",
                  "CanvasWrapper::GetStringSize \"2\" 6 6 -> 36 48",
                  "CanvasWrapper::SetPosition 721 0",
                  "CanvasWrapper::SetColor 25 102 255 200",
                  "CanvasWrapper::FillBox 100 89",
                  "CanvasWrapper::SetPosition 753 20",
                  "CanvasWrapper::SetColor 255 252 250 255",
                  "CanvasWrapper::DrawString \"2\" 6 6",
                  "CanvasWrapper::GetStringSize \"1\" 6 6 -> 36 48",
                  "CanvasWrapper::SetPosition 1100 0",
                  "CanvasWrapper::SetColor 255 127 51 200",
                  "CanvasWrapper::FillBox 100 89",
                  "CanvasWrapper::SetPosition 1132 20",
                  "CanvasWrapper::SetColor 255 252 250 255",
                  "CanvasWrapper::DrawString \"1\" 6 6",
              }));
    // Each score is looked up once to measure and once to draw.
    EXPECT_EQ(callsStartingWith("TeamInfoWrapper::GetScore").size(), 4u);
}

TEST_F(OverlayTest, SwitchedOffMakesNoCallAtAll) {
    inMatch();
    *plugin.enabled = false;
    renderAt(1920, 1080);
    EXPECT_TRUE(calls.empty());
}

TEST_F(OverlayTest, OutsideAGameDrawsNothingAndKeepsTheLayout) {
    inMatch();
    renderAt(1920, 1080);
    given("ingame off");
    renderAt(1366, 768);
    // The online check comes first and the local one second; when both say no, nothing else is
    // asked of the host. The layout fields below therefore still hold the values of the 1920 wide
    // render.
    EXPECT_EQ(calls, (std::vector<std::string>{"GameWrapper::IsInOnlineGame -> false",
                                               "GameWrapper::IsInGame -> false"}));
    EXPECT_EQ(plugin.canvasSize.X, 1920);
    EXPECT_EQ(plugin.boostBoxPos.X, 1642);
}

TEST_F(OverlayTest, AnOnlineGameIsEnoughForTheGuard) {
    inMatch("ingame off\nonline on\nserver online team 0\nserver online player 0");
    renderAt(1920, 1080);
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "GameWrapper::IsInOnlineGame -> true");
    // The car is looked up straight after the online check, with no IsInGame between them: one yes
    // is enough.
    EXPECT_EQ(calls[1], "GameWrapper::GetLocalCar");
}

TEST_F(OverlayTest, EmptyOpposingTeamGetsABoxWithoutText) {
    inMatch();
    renderAt(1920, 1080);
    // The first render fills in the opposing text's size and position, so that the second, which
    // has no opposing team, can be seen to leave them alone.
    const Vector2F sizeBefore = plugin.opposingScoreTextSize;
    const Vector2 positionBefore = plugin.opposingScoreTextPos;
    given("server local teams empty\nserver local team 0 score 4");
    renderAt(1920, 1080);
    const auto canvasCalls = callsStartingWith("CanvasWrapper::");
    // The full render makes 29 calls; without the opposing text, its measuring, positioning,
    // colouring and drawing drop out, which leaves 25. Index 21 is the last call of the own score,
    // and 22 to 24 are the opposing box alone, filled in black.
    ASSERT_EQ(canvasCalls.size(), 25u);
    EXPECT_EQ(canvasCalls[21], "CanvasWrapper::DrawString \"4\" 6 6");
    EXPECT_EQ(canvasCalls[22], "CanvasWrapper::SetPosition 1100 0");
    EXPECT_EQ(canvasCalls[23], "CanvasWrapper::SetColor 0 0 0 200");
    EXPECT_EQ(canvasCalls[24], "CanvasWrapper::FillBox 100 89");
    EXPECT_EQ(plugin.opposingScoreTextSize.X, sizeBefore.X);
    EXPECT_EQ(plugin.opposingScoreTextPos.X, positionBefore.X);
    EXPECT_EQ(plugin.opposingScoreTextPos.Y, positionBefore.Y);
}

TEST_F(OverlayTest, TeamColourIgnoresItsOpacity) {
    inMatch("server local team 0 color 1.0 0.5 0.2 0.01");
    renderAt(1920, 1080);
    // Index 4 is the own score box, after a box and a text colour each for the boost and the
    // clock. The components are truncated, 0.5 * 255 = 127.5 giving 127, and the opacity stays 200
    // whatever the team's 0.01 says.
    EXPECT_EQ(callsStartingWith("CanvasWrapper::SetColor")[4],
              "CanvasWrapper::SetColor 255 127 51 200");
}

TEST_F(OverlayTest, ScoresAreDrawnInDecimal) {
    inMatch("server local team 0 score 0\nserver local team 1 score -12");
    renderAt(1920, 1080);
    const auto drawn = callsStartingWith("CanvasWrapper::DrawString");
    ASSERT_EQ(drawn.size(), 4u);
    // The first two drawn texts are the boost and the clock, so the scores are at 2 and 3.
    EXPECT_EQ(drawn[2], "CanvasWrapper::DrawString \"0\" 6 6");
    EXPECT_EQ(drawn[3], "CanvasWrapper::DrawString \"-12\" 6 6");
}

TEST_F(OverlayTest, ExtremeCanvasSizesStayDefined) {
    inMatch();
    for (auto [width, height] :
         {std::pair{0, 0}, std::pair{16384, 16384}, std::pair{INT_MAX, INT_MIN},
          std::pair{INT_MIN, INT_MAX}, std::pair{-1, -1}}) {
        renderAt(width, height);
        // Only the number of calls is checked: one GetSize and seven for each of the four boxes,
        // so no canvas size makes the render skip a step.
        EXPECT_EQ(callsStartingWith("CanvasWrapper::").size(), 29u) << width << "x" << height;
    }
}

// Sampling.

TEST_F(OverlayTest, SamplingWhileSwitchedOffTouchesNothing) {
    inMatch();
    *plugin.enabled = false;
    // A value the sampling would overwrite if it ran, since a boost of 7 is not what the world
    // holds.
    plugin.boostPercent = 7;
    plugin.sampleGameState();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(plugin.boostPercent, 7);
    EXPECT_EQ(plugin.clockText, "");
}

// The fraction is cut off towards zero: 0.335 gives 33, 0.999 gives 99 and -0.001 gives 0. A
// missing car or boost component gives -1, NaN gives 0, and the infinities end at the limits of
// int.
TEST_F(OverlayTest, BoostIsATruncatedSinglePrecisionPercentage) {
    const struct {
        const char* car;
        int percent;
    } cases[] = {
        {"car boost 0.335", 33},     {"car boost 0.999", 99}, {"car boost 1.0", 100},
        {"car boost 0", 0},          {"car boost -0.001", 0}, {"car none", -1},
        {"car noboost", -1},         {"car boost nan", 0},    {"car boost inf", INT_MAX},
        {"car boost -inf", INT_MIN},
    };
    inMatch();
    for (const auto& c : cases) {
        given(c.car);
        plugin.sampleGameState();
        EXPECT_EQ(plugin.boostPercent, c.percent) << c.car;
    }
}

// While a local game is on, its server alone decides, even when it is null; the online server is
// asked only outside one. No server reads as "-1", and so does a time of -1 second, whereas -5 is
// formatted as "0:-5".
TEST_F(OverlayTest, ClockComesFromTheServerOfTheGame) {
    const struct {
        const char* world;
        const char* clock;
    } cases[] = {
        {"server local seconds -5", "0:-5"},
        {"server local seconds -1", "-1"},
        {"server local null\nonline on\nserver online seconds 30", "-1"},  // in game: local decides
        {"ingame off\nonline on\nserver online seconds 30", "0:30"},
        {"ingame off\nonline on\nserver online null", "-1"},
        {"ingame off", "-1"},
    };
    for (const auto& c : cases) {
        inMatch(c.world);
        plugin.sampleGameState();
        EXPECT_EQ(plugin.clockText, c.clock) << c.world;
    }
}

// Teams are matched by their number, not their index, and the first match wins. The opposing team
// is the first whose number differs from the player's, so player 7 has no own team but still faces
// team 0. Unlike the clock, the lookup goes on to the online server when the local one is null.
TEST_F(OverlayTest, TeamLookupsSearchInOrder) {
    // Must differ from every score in the rows, or a missing team would pass for a real one.
    constexpr int none = -1000;  // the empty team handle
    const struct {
        const char* world;
        int own, opposing;  // scores identify the teams
    } cases[] = {
        {"server local player 0", 10, 11},
        {"server local player 1", 11, 10},
        {"server local player 7", none, 10},
        {"server local player null", none, none},
        {"server local teams null", none, none},
        {"server local teams empty", none, none},
        {"server local teams empty\nserver local team 0 num 1 score 10\nserver local player 1", 10,
         none},
        {"server local team 2 num 0 score 12\nserver local player 0", 10, 11},
        {"server local null\nonline on\nserver online team 0 score 20\nserver online team 1 score "
         "21\n"
         "server online player 1",
         21, 20},
        {"ingame off\nonline on\nserver online team 0 score 20\nserver online player 0", 20, none},
        {"ingame off", none, none},
    };
    for (const auto& c : cases) {
        // Each row starts again from this base world, and its own lines come last so that they
        // override it.
        inMatch(std::string("server local team 0 score 10\nserver local team 1 score 11\n") +
                c.world);
        auto score = [](TeamWrapper team) { return team.IsNull() ? none : team.GetScore(); };
        EXPECT_EQ(score(plugin.ownTeam()), c.own) << c.world;
        EXPECT_EQ(score(plugin.opposingTeam()), c.opposing) << c.world;
    }
}

TEST_F(OverlayTest, AnEmptyTeamLeavesItsColourDefined) {
    inMatch();
    plugin.sampleGameState();
    EXPECT_EQ(plugin.opposingTeamColor.R, 1.0f);
    given("server local player 9");
    plugin.sampleGameState();
    // The own colour is set to zero when the team is gone, rather than keeping the one sampled
    // before.
    EXPECT_EQ(plugin.ownTeamColor.R, 0.0f);
    EXPECT_EQ(plugin.ownTeamColor.A, 0.0f);
    // Player 9 matches no team, so the first team in the list counts as the opposing one and its
    // blue replaces the earlier colour.
    EXPECT_EQ(plugin.opposingTeamColor.B, 1.0f);  // the team at index 0
}
