/*
 * Checks the overlay's arithmetic and text helpers against tables of inputs and exact results.
 * Truncation toward zero runs through much of it: shares of a length, text positions and colour
 * bytes depend on how a float becomes an int. The rows therefore lean on values where rounding,
 * overflow, NaN or a sign would change the answer.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "Layout.h"

using namespace overlay;

// Minutes and seconds are the quotient and remainder of a division by 60 that truncates toward
// zero, so both can be negative: -75 gives -1 and -15. A remainder from -9 to -1 keeps its sign in
// the tens place, while -15 shows as 15. The input -1 is a case of its own, with no colon.
TEST(ClockText, FollowsTheTableOfExamples) {
    // clang-format off
    const struct {
        int seconds;
        const char* text;
    } cases[] = {
        {300, "5:00"}, {65, "1:05"},   {59, "0:59"},   {9, "0:09"},     {0, "0:00"},
        {600, "10:00"}, {3600, "60:00"}, {-1, "-1"},    {-5, "0:-5"},    {-15, "0:15"},
        {-60, "-1:00"}, {-61, "-1:-1"}, {-75, "-1:15"}, {INT_MIN, "-35791394:-8"},
        {INT_MAX, "35791394:07"},
        // Where a tens digit takes the sign's place, and where it does not.
        {10, "0:10"},   {-9, "0:-9"},   {-10, "0:10"},  {-70, "-1:10"},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Starts with other text, so that formatClock must replace it and not append.
        std::string text = "stale";
        formatClock(c.seconds, text);
        EXPECT_EQ(text, c.text) << "seconds " << c.seconds;
    }
}

// Converting NaN or an out-of-range float to int is undefined in C++, so these inputs need defined
// results: 0 for NaN, the nearest limit for the rest.
TEST(Truncation, GoesTowardZeroAndSaturates) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // clang-format off
    const struct {
        float value;
        int truncated;
    } cases[] = {
        {-0.5f, 0}, {-1.9f, -1}, {229.9f, 229}, {nan, 0}, {inf, INT_MAX}, {-inf, INT_MIN},
        {3e9f, INT_MAX}, {-2147483648.0f, INT_MIN},
        {2147483648.0f, INT_MAX},                                    // 2^31, past the int range
        {2147483520.0f, 2147483520}, {-2147483520.0f, -2147483520},  // the floats next to it
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(truncToInt(c.value), c.truncated) << c.value;
}

// The float 2.6f lies slightly below 2.6. For a length of 1000 double precision keeps that gap,
// 25.999999, and truncates to 25, while single precision rounds up to 26. Changing the type of the
// arithmetic would move the layout by a pixel.
TEST(Percentages, AreSinglePrecision) {
    const struct {
        int length;
        float percent;
        int share;
    } cases[] = {
        {1500, 2.6f, 38},  // exact arithmetic gives 39
        {1000, 2.6f, 26},  // double precision gives 25
        {1920, 11.97f, 229},
        {1080, 8.33f, 89},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(percentOf(c.length, c.percent), c.share) << c.percent << "% of " << c.length;
    }
}

// Half the text size is taken off before truncating: 1749 - 18.5 = 1730.5 gives 1730, and 909 -
// 10.5 = 898.5 gives 898.
TEST(TextPlacement, TruncatesTowardZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        Vector2 reference;
        Vector2F textSize;
        int x, y;
    } cases[] = {
        {{20, 0}, {41.0f, 0.0f}, 0, 0},  // -0.5 gives 0, not -1
        {{1749, 909}, {37.0f, 21.0f}, 1730, 898},
        {{0, 0}, {nan, 1e30f}, 0, INT_MIN},
        {{0, 0}, {0.0f, 1e30f}, 0, INT_MIN},
    };
    for (const auto& c : cases) {
        const Vector2 placed = centredOn(c.reference, c.textSize);
        EXPECT_EQ(placed.X, c.x) << c.reference.X << " " << c.textSize.X;
        EXPECT_EQ(placed.Y, c.y) << c.reference.Y << " " << c.textSize.Y;
    }
}

// The fill changes at both thresholds, the text colour only at 81. Values outside 0 to 100 fall
// into the nearest band.
TEST(BoostBands, ChangeAt81And11) {
    const struct {
        int percent;
        Rgba8 fill;
        Rgba8 text;
    } cases[] = {
        {INT_MAX, {200, 55, 55, 235}, {255, 215, 180, 255}},
        {81, {200, 55, 55, 235}, {255, 215, 180, 255}},
        {80, {150, 90, 40, 200}, {255, 235, 130, 255}},
        {11, {150, 90, 40, 200}, {255, 235, 130, 255}},
        {10, {127, 127, 127, 200}, {255, 235, 130, 255}},
        {0, {127, 127, 127, 200}, {255, 235, 130, 255}},
        {-1, {127, 127, 127, 200}, {255, 235, 130, 255}},
    };
    auto same = [](Rgba8 a, Rgba8 b) {
        return a.red == b.red && a.green == b.green && a.blue == b.blue && a.opacity == b.opacity;
    };
    for (const auto& c : cases) {
        const BoostBand band = boostBand(c.percent);
        EXPECT_TRUE(same(band.fill, c.fill)) << c.percent;
        EXPECT_TRUE(same(band.text, c.text)) << c.percent;
    }
}

// The component times 255 is truncated to int, then cut to its low byte, so it wraps instead of
// clamping: 510 is 256 + 254 and gives 254, and -255 is -256 + 1 and gives 1. Infinity saturates
// to INT_MAX first, whose low byte is 255.
TEST(TeamColour, IsTheLowByteOfTheTruncatedProduct) {
    // clang-format off
    const struct {
        float component;
        int byte;
    } cases[] = {
        {1.0f, 255}, {0.5f, 127}, {0.2f, 51}, {0.0f, 0}, {-0.001f, 0},
        {0.996f, 253},       // 253.98
        {2.0f, 254},         // 510
        {-1.0f, 1},          // -255
        {8421504.0f, 128},   // 2147483520, the largest float below 2^31
        {-8421504.0f, 128},  // -2147483520
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 255},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(colorByte(c.component), c.byte) << c.component;
}

// INT_MIN has no positive counterpart in int, so it can't be negated to get its digits. The other
// rows sit where the number of digits changes.
TEST(Decimal, HasNoPaddingAndASign) {
    // clang-format off
    const struct {
        int value;
        const char* text;
    } cases[] = {
        {0, "0"}, {12, "12"}, {-1, "-1"}, {INT_MIN, "-2147483648"},
        {9, "9"}, {10, "10"}, {99, "99"}, {100, "100"}, {-10, "-10"}, {INT_MAX, "2147483647"},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(decimal(c.value), c.text) << c.value;
}
