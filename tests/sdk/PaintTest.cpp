// Painting: the backdrop painted again over any rows is the backdrop, and a
// mark changes no pixel outside the rows it says it painted.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "Paint.h"

namespace {

// Each case scrambles a full copy of the backdrop, repaints only the given rows, then compares
// every row with the untouched original.
TEST(Paint, TheBackdropPaintedAgainOverAnyRowsIsTheBackdrop) {
    // 200 rows: the stands (rows of seats six high) end at row 22.
    const sim::Image backdrop = sim::makeBackdrop(64, 200);
    // Ranges are half-open, so {199, 200} is just the last row. The list also covers ranges that
    // hang over either edge, lie wholly outside, are empty ({50, 50}) or run backwards ({60, 40});
    // the last three kinds must paint nothing.
    const sim::Rows cases[] = {{0, 1},   {3, 5},     {7, 8},      {5, 13},   {20, 24},
                               {-5, 3},  {190, 250}, {0, 200},    {50, 50},  {60, 40},
                               {22, 23}, {199, 200}, {-100, -50}, {300, 400}};
    for (const sim::Rows rows : cases) {
        sim::Image picture = backdrop;
        // This changes every byte: b * 7 + 1 differs from b by 6b + 1, which is odd and so never a
        // multiple of 256. For example, 100 becomes 701, stored as 189. An unpainted row therefore
        // can't match the backdrop by chance.
        for (std::uint8_t& byte : picture.rgb) byte = static_cast<std::uint8_t>(byte * 7 + 1);
        sim::paintBackdrop(picture, rows);
        for (int y = 0; y < picture.height; ++y) {
            // Rows are packed at three bytes a pixel; the 64 must match the width given to
            // makeBackdrop.
            const std::size_t at = std::size_t(y) * 64u * 3u;
            const bool painted = y >= rows.first && y < rows.end;
            const bool same =
                std::equal(picture.rgb.begin() + at, picture.rgb.begin() + at + 64 * 3,
                           backdrop.rgb.begin() + at);
            // This checks both ways: rows inside the range are restored exactly, and rows outside
            // it are still scrambled.
            EXPECT_EQ(same, painted)
                << "rows " << rows.first << " to " << rows.end << ", row " << y;
        }
    }
}

constexpr sim::Rgba red{200, 30, 30, 200};

TEST(Paint, AMarkChangesNoPixelOutsideTheRowsItPainted) {
    const std::function<sim::Rows(sim::Image&)> marks[] = {
        [](sim::Image& p) {
            return sim::fillBox(p, {3, 5}, {10, 7}, red);
        },
        [](sim::Image& p) {
            return sim::fillBox(p, {-3, -5}, {10, 7}, red);
        },
        [](sim::Image& p) {
            return sim::fillBox(p, {3, 45}, {10, 70}, red);
        },
        [](sim::Image& p) {
            // With a fourth component of 0, this mark tests that the reported rows agree with
            // whether any pixel changed.
            return sim::fillBox(p, {3, 5}, {10, 7}, {1, 2, 3, 0});
        },
        [](sim::Image& p) {
            return sim::drawText(p, {2, 3}, "8:88", 1.5f, 2.25f, red);
        },
        [](sim::Image& p) {
            return sim::drawText(p, {2, 3}, "g_", 0.3f, 0.7f, red);
        },
        [](sim::Image& p) {
            return sim::drawText(p, {2, 40}, "|", 1.0f, 3.0f, red);
        },
        [](sim::Image& p) {
            return sim::drawText(p, {2, 3}, "1", 1.0f, -2.0f, red);
        },
        [](sim::Image& p) {
            return sim::drawText(p, {-20, -9}, "W", 7.0f, 2.0f, red);
        },
    };
    for (std::size_t i = 0; i < std::size(marks); ++i) {
        // A fresh picture for each mark keeps earlier marks out of the comparison.
        const sim::Image backdrop = sim::makeBackdrop(40, 48);
        sim::Image picture = backdrop;
        const sim::Rows rows = marks[i](picture);
        bool anyChanged = false;
        for (int y = 0; y < picture.height; ++y) {
            const std::size_t at = std::size_t(y) * 40u * 3u;
            const bool changed =
                !std::equal(picture.rgb.begin() + at, picture.rgb.begin() + at + 40 * 3,
                            backdrop.rgb.begin() + at);
            anyChanged = anyChanged || changed;
            if (changed) {
                // Reported rows may include unchanged ones; only a change outside them fails.
                EXPECT_TRUE(y >= rows.first && y < rows.end) << "mark " << i << ", row " << y;
            }
        }
        // The reported range must be empty exactly when no pixel changed, so a mark can't pass by
        // claiming rows it left alone entirely.
        EXPECT_EQ(anyChanged, !rows.empty()) << "mark " << i;
    }
}

}  // namespace
