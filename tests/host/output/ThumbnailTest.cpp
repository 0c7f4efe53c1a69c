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

}  // namespace
