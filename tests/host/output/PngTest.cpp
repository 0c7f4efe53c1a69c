// A frame's PNG, read back by libpng: exactly the pixels painted, at every
// size, and for every frame of a run in turn, whatever the frames before it
// drew and wherever their marks lie against the picture's rows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Painter.h"
#include "Png.h"
#include "PngDecoding.h"

namespace {

constexpr sim::Rgba red{200, 30, 30, 200};
constexpr sim::Rgba white{255, 255, 255, 255};
constexpr sim::Rgba clear{255, 255, 255, 0};

// A box and a text in the middle of the canvas, and a box over its corner.
sim::Drawing marked(int width, int height) {
    sim::Drawing drawing({width, height});
    drawing.box({width / 4, height / 3}, {width / 2 + 1, height / 3 + 1}, red);
    drawing.text({width / 5, height / 2}, "1:05", 1.5f, 2.0f, white);
    drawing.box({-3, height - 2}, {5, 9}, white);
    return drawing;
}

TEST(Png, DecodesToThePixelsPaintedAtEverySize) {
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{1, 1},   {1, 17},    {2, 15},     {3, 16},      {5, 33},   {17, 31},
                          {16, 32}, {200, 100}, {1366, 768}, {1920, 1080}, {3, 4099}, {4099, 3}};
    for (const Size& size : sizes) {
        host::Painter painter;
        const sim::Drawing drawing = marked(size.width, size.height);
        EXPECT_TRUE(decodesTo(painter.png(drawing), paintedAfresh(drawing)))
            << size.width << "x" << size.height;
        const sim::Drawing bare({size.width, size.height});
        EXPECT_TRUE(decodesTo(painter.png(bare), paintedAfresh(bare)))
            << size.width << "x" << size.height << " bare";
    }
}

// Whether the painter's picture of the frame, and its PNG, are the pixels
// painted afresh: a band of the PNG kept from an earlier frame may hide a
// fault of the picture.
::testing::AssertionResult framePaintedAsAfresh(host::Painter& painter,
                                                const sim::Drawing& drawing) {
    const sim::Image expected = paintedAfresh(drawing);
    if (painter.picture(drawing).rgb != expected.rgb) {
        return ::testing::AssertionFailure() << "the picture is not as painted afresh";
    }
    return decodesTo(painter.png(drawing), expected);
}

// One painter, frame after frame, as a run makes them: marks that come and
// go on every side of a group of sixteen rows, a mark that paints nothing,
// other canvases between, and frames seen before.
TEST(Png, EachFrameOfARunIsItsOwnPixels) {
    using Marks = void (*)(sim::Drawing&);
    const Marks marks[] = {
        [](sim::Drawing&) {},
        // One row: the 16th, the 17th, the first, the last.
        [](sim::Drawing& d) {
            d.box({3, 15}, {10, 1}, red);
        },
        [](sim::Drawing& d) {
            d.box({3, 16}, {10, 1}, red);
        },
        [](sim::Drawing& d) {
            d.box({0, 0}, {64, 1}, white);
        },
        [](sim::Drawing& d) {
            d.box({60, 69}, {9, 9}, white);
        },
        // Within the crowd's seats, which are six rows high.
        [](sim::Drawing& d) {
            d.box({3, 3}, {10, 2}, red);
        },
        // Across two groups of sixteen rows.
        [](sim::Drawing& d) {
            d.box({3, 31}, {10, 2}, red);
        },
        [](sim::Drawing& d) {
            d.box({3, 15}, {10, 1}, clear);
        },  // paints nothing
        [](sim::Drawing& d) {
            d.text({2, 12}, "8:88", 2.0f, 3.5f, white);
        },
        [](sim::Drawing& d) {
            d.text({2, 40}, "0", 1.0f, 0.5f, red);
        },
        [](sim::Drawing& d) {
            d.box({3, 15}, {10, 1}, red);
            d.text({2, 40}, "0", 1.0f, 0.5f, red);
        },
        [](sim::Drawing& d) {
            d.box({-100, -100}, {1000, 1000}, red);
        },
    };
    host::Painter painter;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < std::size(marks); ++i) {
            for (const Vector2 canvas :
                 {Vector2{64, 70}, Vector2{64, 70}, Vector2{70, 64}, Vector2{65, 70}}) {
                sim::Drawing drawing(canvas);
                marks[i](drawing);
                EXPECT_TRUE(framePaintedAsAfresh(painter, drawing))
                    << "pass " << pass << ", marks " << i << ", " << canvas.X << "x" << canvas.Y;
            }
            sim::Drawing drawing({64, 70});
            marks[(i * 7) % std::size(marks)](drawing);
            EXPECT_TRUE(framePaintedAsAfresh(painter, drawing))
                << "pass " << pass << ", marks " << (i * 7) % std::size(marks);
        }
    }
}

// The small copy of the report is written by the same encoder, straight
// from a picture.
TEST(Png, APictureWrittenDirectlyDecodesToItself) {
    const sim::Image picture = paintedAfresh(marked(240, 135));
    std::string png;
    host::writePng(picture, [&png](const void* data, std::size_t size) {
        png.append(static_cast<const char*>(data), size);
    });
    EXPECT_TRUE(decodesTo(png, picture));
}

}  // namespace
