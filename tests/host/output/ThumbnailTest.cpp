// Small copies for the page's strip: within their box, in the picture's
// proportion, each pixel the rounded mean of those it covers.

#include <gtest/gtest.h>

#include "Thumbnail.h"

namespace {

sim::Image filled(int width, int height, std::uint8_t value) {
    return {width, height,
            std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height) * 3u, value)};
}

TEST(Thumbnail, FitsItsBoxInThePicturesProportion) {
    struct Case {
        int width, height;            // the picture's
        int smallWidth, smallHeight;  // expected within 240 x 160
    };
    const Case cases[] = {
        {1920, 1080, 240, 135}, {1366, 768, 240, 134}, {1080, 1920, 90, 160},
        {240, 160, 240, 160},   {241, 161, 239, 160},  {100, 50, 100, 50},
        {16384, 1, 240, 1},     {1, 16384, 1, 160},    {1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        const sim::Image small = host::thumbnailOf(filled(c.width, c.height, 9), 240, 160);
        EXPECT_EQ(small.width, c.smallWidth) << c.width << "x" << c.height;
        EXPECT_EQ(small.height, c.smallHeight) << c.width << "x" << c.height;
        EXPECT_EQ(small.rgb.size(), std::size_t(small.width) * std::size_t(small.height) * 3u);
    }
    EXPECT_TRUE(host::thumbnailOf(sim::Image{}, 240, 160).rgb.empty());
}

TEST(Thumbnail, EachPixelIsTheRoundedMeanOfThoseItCovers) {
    // 4 x 2 pixels into 2 x 1: each small pixel covers a 2 x 2 square.
    sim::Image picture = filled(4, 2, 0);
    const std::uint8_t reds[8] = {0, 1, 10, 20, 1, 1, 30, 41};
    for (int i = 0; i < 8; ++i) picture.rgb[std::size_t(i) * 3u] = reds[i];
    const sim::Image small = host::thumbnailOf(picture, 2, 1);
    ASSERT_EQ(small.width, 2);
    ASSERT_EQ(small.height, 1);
    EXPECT_EQ(small.rgb[0], 1);   // 3 / 4 = 0.75
    EXPECT_EQ(small.rgb[3], 25);  // 101 / 4 = 25.25
    EXPECT_EQ(small.rgb[1], 0);
}

// However many rows a small pixel covers, their sum is not cut short.
TEST(Thumbnail, ASmallPixelOfManyBrightRowsStaysBright) {
    for (const int height : {257, 258, 1000, 16384}) {
        const sim::Image small = host::thumbnailOf(filled(2, height, 255), 1, 1);
        ASSERT_EQ(small.rgb.size(), 3u);
        EXPECT_EQ(small.rgb[0], 255) << height;
        EXPECT_EQ(small.rgb[2], 255) << height;
    }
}

// Each small pixel worked out plainly, the mean of the pixels it covers,
// against the small copy, for pictures of varied pixels: sides that divide
// evenly and that do not, and small pixels that cover more rows than 16 bits
// can add up at a time.
TEST(Thumbnail, EveryPixelIsTheMeanWorkedOutPlainly) {
    struct Case {
        int width, height, boxWidth, boxHeight;
    };
    const Case cases[] = {{1920, 1080, 240, 160}, {1366, 768, 240, 160}, {7, 5, 3, 2},
                          {2, 600, 1, 1},         {3, 1000, 2, 2},       {1000, 3, 240, 160},
                          {31, 17, 5, 4}};
    for (const Case& c : cases) {
        sim::Image picture = filled(c.width, c.height, 0);
        for (std::size_t i = 0; i < picture.rgb.size(); ++i) {
            picture.rgb[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
        }
        const sim::Image small = host::thumbnailOf(picture, c.boxWidth, c.boxHeight);
        std::size_t wrong = 0;
        for (int y = 0; y < small.height; ++y) {
            for (int x = 0; x < small.width; ++x) {
                const auto cut = [](int size, int parts, int i) {
                    return static_cast<int>(std::int64_t{size} * i / parts);
                };
                const int x0 = cut(c.width, small.width, x), x1 = cut(c.width, small.width, x + 1);
                const int y0 = cut(c.height, small.height, y);
                const int y1 = cut(c.height, small.height, y + 1);
                for (int channel = 0; channel < 3; ++channel) {
                    std::uint64_t sum = 0;
                    for (int row = y0; row < y1; ++row) {
                        for (int column = x0; column < x1; ++column) {
                            sum += picture.rgb[(std::size_t(row) * std::size_t(c.width) +
                                                std::size_t(column)) *
                                                   3u +
                                               std::size_t(channel)];
                        }
                    }
                    const std::uint64_t count = std::uint64_t(y1 - y0) * std::uint64_t(x1 - x0);
                    const std::size_t at =
                        (std::size_t(y) * std::size_t(small.width) + std::size_t(x)) * 3u +
                        std::size_t(channel);
                    wrong += small.rgb[at] != (sum + count / 2) / count;
                }
            }
        }
        EXPECT_EQ(wrong, 0u) << c.width << "x" << c.height;
    }
}

}  // namespace
