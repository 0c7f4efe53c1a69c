/*
 * Checks the plugin's frame drawing and its sampling of the game against tables of fixed expected
 * values. Tests set up a simulated world through inMatch and given, then act on the plugin:
 * renderAt draws one frame, sampleGameState refreshes the values taken from the game, and the team
 * lookups are called directly. Results are read from the plugin's own fields and from the recorded
 * host calls, which renderAt clears before drawing, so a list holds one frame only. The cases of a
 * table share one plugin object, so layout and sampled values carry over from case to case unless
 * the plugin rewrites them.
 */
#include <cstdlib>
#include <sstream>

#include "MatchFrameCalls.h"
#include "PluginFixture.h"

namespace {

// The two float arguments after the text of each GetStringSize call.
std::vector<float> measuredScales(const std::vector<std::string>& calls) {
    std::vector<float> scales;
    for (const auto& call : calls) {
        // rfind from position 0 can match only at the start, so this tests for a prefix.
        if (call.rfind("CanvasWrapper::GetStringSize ", 0) != 0) continue;
        // The inner find gives the opening quote and the outer one the closing quote. Reading
        // starts after that, so digits inside the text are not taken for a scale.
        std::istringstream words(call.substr(call.find('"', call.find('"') + 1) + 1));
        // Stays -1 when nothing follows the text, a scale that no table here expects.
        float scale = -1;
        // Only the first number is read: a call whose text is followed by 6 6 adds a single 6.
        words >> scale;
        scales.push_back(scale);
    }
    return scales;
}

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
        Vector2 canvas;
        // The boost box is square and keeps the same margin to the right and bottom edges. At
        // 1920x1080 that is 1920 - 229 - 1642 = 49 and 1080 - 229 - 802 = 49.
        Vector2 boostBox, boostPos, boostRef;
        // The clock box is centred at the top, each half truncated before the subtraction: 1920 /
        // 2 - 279 / 2 = 960 - 139 = 821, where (1920 - 279) / 2 would give 820.
        Vector2 clockBox, clockPos, clockRef;
        // The score boxes touch the clock box on either side: 821 - 100 = 721 for the own team and
        // 821 + 279 = 1100 for the opposing one.
        Vector2 scoreBox, ownPos, opposingPos, ownRef, opposingRef;
        // Scales are whole numbers and do not grow with height: 1000x2000 expects 4, 3, 3, less
        // than the 9, 6, 6 of the lower but wider 1920x1080.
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
        // Sizes whose percentages fall just below or just above a whole pixel,
        // where any other order or rounding of the arithmetic moves a box.
        {{3971, 2509},  // score 206.988, clock 578.97 by 208.9997
         {475, 475}, {3393, 1931}, {3615, 2153},
         {578, 208}, {1696, 0}, {1985, 104},
         {206, 208}, {1490, 0}, {2274, 0}, {1593, 104}, {2377, 104},
         19, 14, 12},
        {{518, 2497},  // score 27.0008, boost side 62.005, clock height 208.0001
         {62, 62}, {443, 2422}, {472, 2451},
         {75, 208}, {222, 0}, {259, 104},
         {27, 208}, {195, 0}, {297, 0}, {208, 104}, {310, 104},
         2, 1, 1},
        {{3450, 1440},  // boost side 412.965, clock 503.01 wide
         {412, 412}, {2949, 939}, {3141, 1131},
         {503, 119}, {1474, 0}, {1725, 59},
         {179, 119}, {1295, 0}, {1977, 0}, {1384, 59}, {2066, 59},
         17, 12, 11},
    };
    // clang-format on
    inMatch();
    // Each case changes the canvas under the same plugin, so a layout computed once and then kept
    // would fail from the second case on.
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
        // The order of measuring counts here: boost, clock, own score, opposing score. Both scores
        // share one expected scale.
        EXPECT_EQ(measuredScales(calls),
                  (std::vector<float>{c.boostScale, c.clockScale, c.scoreScale, c.scoreScale}));
    }
}

// The margin is the gap right of the boost box. The ratio that gives 26 at 1000 would give 39 at
// 1500, yet 38 is expected, so the pair catches a change in how the fraction is rounded before
// truncation.
TEST_F(OverlayTest, MarginIsSinglePrecision) {
    inMatch();
    for (auto [width, margin] : {std::pair{1500, 38}, std::pair{1000, 26}}) {
        renderAt(width, 1080);
        EXPECT_EQ(width - plugin.boostBoxSize.X - plugin.boostBoxPos.X, margin) << width;
    }
}

// Widths come in pairs around each step: 200 and 201 for the boost, 274 and 275 for the clock, 306
// and 307 for the scores. Below its step a text has scale 0 but is still measured, so the list
// keeps four entries.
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
    // The whole list is compared, so an added, missing or reordered canvas call fails.
    EXPECT_EQ(callsStartingWith("CanvasWrapper::"), matchFrameCanvasCalls);
    // Each score is looked up once to measure and once to draw.
    EXPECT_EQ(callsStartingWith("TeamInfoWrapper::GetScore").size(), 4u);
}

// The setting goes off only after inMatch, which turns it on. Even the question whether a game is
// running must not be asked.
TEST_F(OverlayTest, SwitchedOffMakesNoCallAtAll) {
    inMatch();
    *plugin.enabled = false;
    renderAt(1920, 1080);
    EXPECT_TRUE(calls.empty());
}

// The second frame has another canvas size on purpose: a layout updated before the game check
// would move the boost box from 1642 to 1168.
TEST_F(OverlayTest, OutsideAGameDrawsNothingAndKeepsTheLayout) {
    inMatch();
    renderAt(1920, 1080);
    // inMatch has already set online off, so now both game queries answer false.
    given("ingame off");
    renderAt(1366, 768);
    EXPECT_EQ(calls, (std::vector<std::string>{"GameWrapper::IsInOnlineGame -> false",
                                               "GameWrapper::IsInGame -> false"}));
    EXPECT_EQ(plugin.canvasSize.X, 1920);
    EXPECT_EQ(plugin.boostBoxPos.X, 1642);
}

// A true answer from IsInOnlineGame settles the check: the next call fetches the car, and IsInGame
// is not asked.
TEST_F(OverlayTest, AnOnlineGameIsEnoughForTheGuard) {
    inMatch("ingame off\nonline on\nserver online team 0\nserver online player 0");
    renderAt(1920, 1080);
    // Stops the test before the indexing below could read past a short list.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "GameWrapper::IsInOnlineGame -> true");
    EXPECT_EQ(calls[1], "GameWrapper::GetLocalCar");
}

TEST_F(OverlayTest, EachFrameDrawsTheGameAsItIs) {
    // clang-format off
    const struct {
        const char* what;
        const char* world;   // on top of the match
        const char* prefix;  // the calls looked at
        // The first case ends its frame with the expected calls, as 21 + 4 = 25. In the second,
        // index 4 is the own box's colour: 0.5 * 255 = 127.5 becomes 127, and the opacity stays
        // 200 despite the team's 0.01.
        std::size_t count;   // how many of them the frame makes
        std::size_t from;    // where `calls` begin among them
        std::vector<std::string> calls;
    } cases[] = {
        {"an empty opposing team gets a box without text",
         "server local teams empty\nserver local team 0 score 4", "CanvasWrapper::", 25, 21,
         {"CanvasWrapper::DrawString \"4\" 6 6", "CanvasWrapper::SetPosition 1100 0",
          "CanvasWrapper::SetColor 0 0 0 200", "CanvasWrapper::FillBox 100 89"}},
        {"a team colour ignores its opacity",
         "server local team 0 color 1.0 0.5 0.2 0.01", "CanvasWrapper::SetColor", 8, 4,
         {"CanvasWrapper::SetColor 255 127 51 200"}},
        {"scores are drawn in decimal",
         "server local team 0 score 0\nserver local team 1 score -12", "CanvasWrapper::DrawString",
         4, 2,
         {"CanvasWrapper::DrawString \"0\" 6 6", "CanvasWrapper::DrawString \"-12\" 6 6"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        inMatch(c.world);
        renderAt(1920, 1080);
        const auto found = callsStartingWith(c.prefix);
        EXPECT_EQ(found.size(), c.count);
        // Without this the iterators below could run past the end. Nothing is hidden, since each
        // count is at least from plus the number of expected calls, so a shorter list has already
        // failed.
        if (found.size() < c.from + c.calls.size()) continue;
        EXPECT_EQ(std::vector<std::string>(found.begin() + c.from,
                                           found.begin() + c.from + c.calls.size()),
                  c.calls);
    }
}

// With no opposing team there is no text to measure, so the fields keep the values of the frame
// before. The canvas stays the same to leave the rest of the layout unchanged.
TEST_F(OverlayTest, EmptyOpposingTeamKeepsItsLastTextPlace) {
    inMatch();
    renderAt(1920, 1080);
    const Vector2F sizeBefore = plugin.opposingScoreTextSize;
    const Vector2 positionBefore = plugin.opposingScoreTextPos;
    given("server local teams empty\nserver local team 0 score 4");
    renderAt(1920, 1080);
    EXPECT_EQ(plugin.opposingScoreTextSize.X, sizeBefore.X);
    EXPECT_EQ(plugin.opposingScoreTextPos.X, positionBefore.X);
    EXPECT_EQ(plugin.opposingScoreTextPos.Y, positionBefore.Y);
}

TEST_F(OverlayTest, ExtremeCanvasSizesStayDefined) {
    // Sums beyond the int range wrap as 32-bit arithmetic would; the 3% inset
    // and the score width keep their own arithmetic up to the widest canvas.
    // clang-format off
    const struct {
        Vector2 canvas;
        // With a height of INT_MIN the boost box top is -2147483648 - 257053792 - 55834572 =
        // -2460372012, and adding 2^32 gives the expected 1834595284. Fractions truncate toward
        // zero, so a canvas of -1 has boxes of size 0.
        Vector2 boostBox, boostPos, boostTextPos;
        Vector2 clockBox, clockPos;
        Vector2 scoreBox, ownPos, opposingPos;
    } cases[] = {
        {{0, 0},
         {0, 0}, {0, 0}, {0, 0},
         {0, 0}, {0, 0},
         {0, 0}, {0, 0}, {0, 0}},
        {{16384, 16384},
         {1961, 1961}, {13998, 13998}, {14427, 14589},
         {2388, 1364}, {6998, 0},
         {854, 1364}, {6144, 0}, {9386, 0}},
        {{INT_MAX, INT_MIN},
         {257053792, 257053792}, {1834595283, 1834595284}, {1890268800, 1911689984},
         {313103104, -178885392}, {917190271, 0},
         {111937592, -178885392}, {805252679, 0}, {1230293375, 0}},
        {{INT_MIN, INT_MAX},
         {-257053792, -257053792}, {-1834595284, -1834595285}, {-1890268800, -1911689984},
         {-313103104, 178885392}, {-917190272, 0},
         {-111937592, 178885392}, {-805252680, 0}, {-1230293376, 0}},
        {{2147483554, 1080},  // a float 3% inset would move the boost text 128 to the right
         {257053776, 257053776}, {1834595210, -312887264}, {1890268672, -235792608},
         {313103104, 89}, {917190225, 0},
         {111937568, 89}, {805252657, 0}, {1230293329, 0}},
        {{-1, -1},
         {0, 0}, {-1, -1}, {-1, -1},
         {0, 0}, {0, 0},
         {0, 0}, {0, 0}, {0, 0}},
    };
    // clang-format on
    inMatch();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.canvas.X) + "x" + std::to_string(c.canvas.Y));
        renderAt(c.canvas.X, c.canvas.Y);
        // Zero and negative sizes still get the full frame, four calls more than the 25 made when
        // the opposing team is missing.
        EXPECT_EQ(callsStartingWith("CanvasWrapper::").size(), 29u);
        EXPECT_VECTOR2(plugin.boostBoxSize, c.boostBox.X, c.boostBox.Y);
        EXPECT_VECTOR2(plugin.boostBoxPos, c.boostPos.X, c.boostPos.Y);
        EXPECT_VECTOR2(plugin.boostTextPos, c.boostTextPos.X, c.boostTextPos.Y);
        EXPECT_VECTOR2(plugin.clockBoxSize, c.clockBox.X, c.clockBox.Y);
        EXPECT_VECTOR2(plugin.clockBoxPos, c.clockPos.X, c.clockPos.Y);
        EXPECT_VECTOR2(plugin.scoreBoxSize, c.scoreBox.X, c.scoreBox.Y);
        EXPECT_VECTOR2(plugin.ownScoreBoxPos, c.ownPos.X, c.ownPos.Y);
        EXPECT_VECTOR2(plugin.opposingScoreBoxPos, c.opposingPos.X, c.opposingPos.Y);
    }
}

// Sampling.

TEST_F(OverlayTest, SamplingWhileSwitchedOffTouchesNothing) {
    inMatch();
    *plugin.enabled = false;
    // A planted value: the match has boost 0.335, so a sample taken by mistake would replace 7
    // with 33.
    plugin.boostPercent = 7;
    plugin.sampleGameState();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(plugin.boostPercent, 7);
    EXPECT_EQ(plugin.clockText, "");
}

// The fraction is multiplied by 100 and cut toward zero: 0.335 gives 33.5, then 33. Products
// outside the int range end at its limits and NaN becomes 0, while -1 is kept for a missing car or
// boost, apart from an empty tank's 0.
TEST_F(OverlayTest, BoostIsATruncatedSinglePrecisionPercentage) {
    const struct {
        const char* car;
        int percent;
    } cases[] = {
        // clang-format off
        {"car boost 0.335", 33},     {"car boost 0.999", 99}, {"car boost 1.0", 100},
        {"car boost 0", 0},          {"car boost -0.001", 0}, {"car none", -1},
        {"car noboost", -1},         {"car boost nan", 0},    {"car boost inf", INT_MAX},
        {"car boost -inf", INT_MIN},
        {"car boost 0.9995", 99},          // 99.95
        {"car boost 21474836", INT_MAX},   // the product rounds to 2^31
        {"car boost -21474836", INT_MIN},
        // clang-format on
    };
    inMatch();
    for (const auto& c : cases) {
        // Replaces the car alone; the match set up before the loop stays.
        given(c.car);
        plugin.sampleGameState();
        EXPECT_EQ(plugin.boostPercent, c.percent) << c.car;
    }
}

// Minutes and seconds fit a division that truncates toward zero, so -5 gives 0:-5. The text -1
// stands both for a missing server and for a clock at -1.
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

// Teams are matched by number, not index, and the first match wins: a third team numbered 0 does
// not displace the first. The opposing team is the first with another number, so player 7 still
// gets 10. Unlike the clock, teams come from the online server when the local one is null during a
// game.
TEST_F(OverlayTest, TeamLookupsSearchInOrder) {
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
        // The scores come first so that a case can override them.
        inMatch(std::string("server local team 0 score 10\nserver local team 1 score 11\n") +
                c.world);
        // The null check must precede GetScore, as several cases return an empty handle.
        auto score = [](TeamWrapper team) { return team.IsNull() ? none : team.GetScore(); };
        EXPECT_EQ(score(plugin.ownTeam()), c.own) << c.world;
        EXPECT_EQ(score(plugin.opposingTeam()), c.opposing) << c.world;
    }
}

// The first sample stores real colours, 0.1 red for the own team, so the zeros expected later must
// be written by the second sample and cannot be left from construction.
TEST_F(OverlayTest, AnEmptyTeamLeavesItsColourDefined) {
    inMatch();
    plugin.sampleGameState();
    EXPECT_EQ(plugin.opposingTeamColor.R, 1.0f);
    given("server local player 9");
    plugin.sampleGameState();
    EXPECT_EQ(plugin.ownTeamColor.R, 0.0f);
    EXPECT_EQ(plugin.ownTeamColor.A, 0.0f);
    EXPECT_EQ(plugin.opposingTeamColor.B, 1.0f);  // the team at index 0
}
